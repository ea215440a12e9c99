/*
 * A QML singleton whose colour getters are computed on each read. Most getters call pick with a
 * dark and a light value, and pick consults dark(), which asks the ColorSchemeData given at
 * construction. Only the four raw accents and the icon font are stored; accent and accent_strong
 * choose between the stored pairs. Writes go through the UiGlobal store rule, scheme_changed
 * broadcasts a scheme change, and the two fonts marked CONSTANT never notify.
 */
#pragma once
// The window's colours and fonts: 54 values in the order the app's palette readers expect. A
// scheme-dependent colour takes its dark value when ColorSchemeData.color_scheme is 1, its
// light value otherwise (also while the scheme is unknown). Read-only to QML; the app writes
// only the four accent colours and the icon font, once at start.

#include <QColor>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "window/shared/ui_global.h"

class ColorSchemeData;
class QJSEngine;
class QQmlEngine;

// Each NOTIFY signal must fire whenever its getter's result can change: for pick-based colours
// that is a scheme change, and for the accents it is also their setters.
class ThemeData : public UiGlobal {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor accent READ accent NOTIFY accentChanged)
    Q_PROPERTY(QColor accent_dark_scheme READ accent_dark_scheme NOTIFY accent_dark_schemeChanged)
    Q_PROPERTY(QColor accent_strong_dark_scheme READ accent_strong_dark_scheme NOTIFY accent_strong_dark_schemeChanged)
    Q_PROPERTY(QColor accent_light_scheme READ accent_light_scheme NOTIFY accent_light_schemeChanged)
    Q_PROPERTY(QColor accent_strong_light_scheme READ accent_strong_light_scheme NOTIFY accent_strong_light_schemeChanged)
    Q_PROPERTY(QColor accent_strong READ accent_strong NOTIFY accent_strongChanged)
    Q_PROPERTY(QColor shade_a READ shade_a NOTIFY shade_aChanged)
    Q_PROPERTY(QColor danger READ danger NOTIFY dangerChanged)
    Q_PROPERTY(QColor window_background READ window_background NOTIFY window_backgroundChanged)
    Q_PROPERTY(QColor shade_b READ shade_b NOTIFY shade_bChanged)
    Q_PROPERTY(QColor control_off READ control_off NOTIFY control_offChanged)
    Q_PROPERTY(QColor shade_c READ shade_c NOTIFY shade_cChanged)
    Q_PROPERTY(QColor chart_background READ chart_background NOTIFY chart_backgroundChanged)
    Q_PROPERTY(QColor border READ border NOTIFY borderChanged)
    Q_PROPERTY(QColor chart_shade_strong READ chart_shade_strong NOTIFY chart_shade_strongChanged)
    Q_PROPERTY(QColor chart_shade_soft READ chart_shade_soft NOTIFY chart_shade_softChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)
    Q_PROPERTY(QColor orange READ orange NOTIFY orangeChanged)
    Q_PROPERTY(QString display_font READ display_font CONSTANT)
    Q_PROPERTY(QColor panel_background READ panel_background NOTIFY panel_backgroundChanged)
    Q_PROPERTY(QString text_font READ text_font CONSTANT)
    Q_PROPERTY(QColor contrast READ contrast NOTIFY contrastChanged)
    Q_PROPERTY(QColor success READ success NOTIFY successChanged)
    Q_PROPERTY(QColor teal READ teal NOTIFY tealChanged)
    Q_PROPERTY(QColor hover_background READ hover_background NOTIFY hover_backgroundChanged)
    Q_PROPERTY(QString icon_font READ icon_font NOTIFY icon_fontChanged)
    Q_PROPERTY(QColor ink_dark READ ink_dark NOTIFY ink_darkChanged)
    Q_PROPERTY(QColor ink_light READ ink_light NOTIFY ink_lightChanged)
    Q_PROPERTY(QColor purple READ purple NOTIFY purpleChanged)
    Q_PROPERTY(QColor grey READ grey NOTIFY greyChanged)
    Q_PROPERTY(QColor pink READ pink NOTIFY pinkChanged)
    Q_PROPERTY(QColor text_on_accent READ text_on_accent NOTIFY text_on_accentChanged)
    Q_PROPERTY(QColor shade_d READ shade_d NOTIFY shade_dChanged)
    Q_PROPERTY(QColor sidebar_background READ sidebar_background NOTIFY sidebar_backgroundChanged)
    Q_PROPERTY(QColor sidebar_fill_strong READ sidebar_fill_strong NOTIFY sidebar_fill_strongChanged)
    Q_PROPERTY(QColor sidebar_fill_soft READ sidebar_fill_soft NOTIFY sidebar_fill_softChanged)
    Q_PROPERTY(QColor sidebar_text_strong READ sidebar_text_strong NOTIFY sidebar_text_strongChanged)
    Q_PROPERTY(QColor sidebar_text READ sidebar_text NOTIFY sidebar_textChanged)
    Q_PROPERTY(QColor sidebar_shade READ sidebar_shade NOTIFY sidebar_shadeChanged)
    Q_PROPERTY(QColor shade_e READ shade_e NOTIFY shade_eChanged)
    Q_PROPERTY(QColor shade_f READ shade_f NOTIFY shade_fChanged)
    Q_PROPERTY(QColor highlight_background READ highlight_background NOTIFY highlight_backgroundChanged)
    Q_PROPERTY(QColor series_1 READ series_1 NOTIFY series_1Changed)
    Q_PROPERTY(QColor series_2 READ series_2 NOTIFY series_2Changed)
    Q_PROPERTY(QColor series_3 READ series_3 NOTIFY series_3Changed)
    Q_PROPERTY(QColor series_4 READ series_4 NOTIFY series_4Changed)
    Q_PROPERTY(QColor series_5 READ series_5 NOTIFY series_5Changed)
    Q_PROPERTY(QColor text READ text NOTIFY textChanged)
    Q_PROPERTY(QColor text_secondary READ text_secondary NOTIFY text_secondaryChanged)
    Q_PROPERTY(QColor text_muted READ text_muted NOTIFY text_mutedChanged)
    Q_PROPERTY(QColor tint_blue READ tint_blue NOTIFY tint_blueChanged)
    Q_PROPERTY(QColor shade_g READ shade_g NOTIFY shade_gChanged)
    Q_PROPERTY(QColor amber READ amber NOTIFY amberChanged)
    Q_PROPERTY(QColor warning READ warning NOTIFY warningChanged)

public:
    // Connects to the scheme's change signal at once, so the object tracks the scheme from
    // construction on. scheme must stay alive as long as this object reads it.
    ThemeData(UiGlobalsParent* holder, ColorSchemeData* scheme);
    // The instance of the holder the engine was given (never owned by the engine).
    static ThemeData* create(QQmlEngine* engine, QJSEngine*);

    // Example: with color_scheme 1 this returns the stored dark accent, and with 0 or 2 the light
    // one. Setting only accent_dark_scheme therefore leaves a light window's accent as it was.
    QColor accent() const { return dark() ? accent_dark_scheme_ : accent_light_scheme_; }
    QColor accent_dark_scheme() const { return accent_dark_scheme_; }
    // The value is kept only if writable() allows it and it differs from the stored one; a refused
    // write emits nothing.
    void set_accent_dark_scheme(const QColor& value);
    QColor accent_strong_dark_scheme() const { return accent_strong_dark_scheme_; }
    void set_accent_strong_dark_scheme(const QColor& value);
    QColor accent_light_scheme() const { return accent_light_scheme_; }
    void set_accent_light_scheme(const QColor& value);
    QColor accent_strong_light_scheme() const { return accent_strong_light_scheme_; }
    void set_accent_strong_light_scheme(const QColor& value);
    // Same choice as accent(), but over the stronger pair, which has its own setters and signal.
    QColor accent_strong() const { return dark() ? accent_strong_dark_scheme_ : accent_strong_light_scheme_; }
    // pick builds an opaque colour from the 24-bit value, so 0x222C37 is used in the dark scheme
    // and 0xE6E1D6 otherwise. Alpha cannot be set this way, because QColor(QRgb) ignores it.
    QColor shade_a() const { return pick(0x222C37, 0xE6E1D6); }
    QColor danger() const { return pick(0xEF7070, 0xC83737); }
    QColor window_background() const { return pick(0x0E1318, 0xF4F2EC); }
    QColor shade_b() const { return pick(0x1B232C, 0xEFEBE3); }
    QColor control_off() const { return pick(0x2A3541, 0xD8D2C5); }
    QColor shade_c() const { return pick(0x242E39, 0xE5E0D5); }
    // Takes the same pair as window_background, yet each has its own property and signal, so QML
    // bound to one re-reads independently of the other.
    QColor chart_background() const { return pick(0x0E1318, 0xF4F2EC); }
    QColor border() const { return pick(0x222C37, 0xE2DDD2); }
    QColor chart_shade_strong() const { return pick(0x2C3845, 0xCFC9BC); }
    QColor chart_shade_soft() const { return pick(0x1F2A35, 0xE8E3D8); }
    // Defined in the .cpp from ColorSchemeData and exposed as a property so QML can branch on the
    // scheme itself.
    bool dark() const;
    QColor orange() const { return pick(0xE9A46A, 0xC0631E); }
    // Fixed family names marked CONSTANT, so QML binds once and never re-reads them.
    QString display_font() const { return QStringLiteral("Segoe UI Variable Display"); }
    QColor panel_background() const { return pick(0x1F2832, 0xE4DFD5); }
    QString text_font() const { return QStringLiteral("Segoe UI"); }
    QColor contrast() const { return pick(0xFFFFFF, 0x000000); }
    QColor success() const { return pick(0x5CC28A, 0x1E8A52); }
    QColor teal() const { return pick(0x4CC9A4, 0x11876A); }
    QColor hover_background() const { return pick(0x1A222B, 0xEBE7DE); }
    // Returned by reference to the stored member. Unlike the other two fonts it can change, and
    // icon_fontChanged tells QML.
    const QString& icon_font() const { return icon_font_; }
    // Has no scheme dependence: scheme_changed never emits icon_fontChanged, only this setter
    // does.
    void set_icon_font(const QString& value) {
        if (store(icon_font_, value)) emit icon_fontChanged();
    }
    // Both arguments are equal, so the value is the same in either scheme. The same holds for
    // ink_light and sidebar_text_strong.
    QColor ink_dark() const { return pick(0x18212C, 0x18212C); }
    QColor ink_light() const { return pick(0xFFFFFF, 0xFFFFFF); }
    QColor purple() const { return pick(0xB592F5, 0x7A4DD8); }
    QColor grey() const { return pick(0x78828E, 0x7D8590); }
    QColor pink() const { return pick(0xE88FBC, 0xB23C78); }
    QColor text_on_accent() const { return pick(0x0C1420, 0xFFFFFF); }
    QColor shade_d() const { return pick(0x222C37, 0xE8E4DA); }
    QColor sidebar_background() const { return pick(0x162130, 0x2E4760); }
    QColor sidebar_fill_strong() const { return pick(0x253549, 0x45607C); }
    QColor sidebar_fill_soft() const { return pick(0x1E2B3B, 0x37526D); }
    QColor sidebar_text_strong() const { return pick(0xFFFDF7, 0xFFFDF7); }
    QColor sidebar_text() const { return pick(0xA9B6C4, 0xC3CCD6); }
    QColor sidebar_shade() const { return pick(0x0F1823, 0x233A51); }
    QColor shade_e() const { return pick(0x2A3542, 0xFFFDF8); }
    QColor shade_f() const { return pick(0x0F151B, 0xE8E4DA); }
    QColor highlight_background() const { return pick(0x1E2935, 0xE2E8EF); }
    QColor series_1() const { return pick(0x3987E5, 0x2A78D6); }
    QColor series_2() const { return pick(0xD95926, 0xEB6834); }
    QColor series_3() const { return pick(0x199E70, 0x1BAF7A); }
    QColor series_4() const { return pick(0xC98500, 0xEDA100); }
    QColor series_5() const { return pick(0x3D4957, 0xC4BFB3); }
    QColor text() const { return pick(0xECEFF3, 0x18212C); }
    QColor text_secondary() const { return pick(0xAAB4C0, 0x465260); }
    QColor text_muted() const { return pick(0x8B95A1, 0x5E6772); }
    QColor tint_blue() const { return pick(0x2B4766, 0xC9D8EA); }
    QColor shade_g() const { return pick(0x222C37, 0xE7E3D9); }
    // Same pair as series_4; both are announced on every scheme change.
    QColor amber() const { return pick(0xC98500, 0xEDA100); }
    QColor warning() const { return pick(0xE0B050, 0x8F5D00); }

signals:
    void accentChanged();
    void accent_dark_schemeChanged();
    void accent_strong_dark_schemeChanged();
    void accent_light_schemeChanged();
    void accent_strong_light_schemeChanged();
    void accent_strongChanged();
    void shade_aChanged();
    void dangerChanged();
    void window_backgroundChanged();
    void shade_bChanged();
    void control_offChanged();
    void shade_cChanged();
    void chart_backgroundChanged();
    void borderChanged();
    void chart_shade_strongChanged();
    void chart_shade_softChanged();
    void darkChanged();
    void orangeChanged();
    void panel_backgroundChanged();
    void contrastChanged();
    void successChanged();
    void tealChanged();
    void hover_backgroundChanged();
    // Emitted only from set_icon_font after store accepts a different value.
    void icon_fontChanged();
    void ink_darkChanged();
    void ink_lightChanged();
    void purpleChanged();
    void greyChanged();
    void pinkChanged();
    void text_on_accentChanged();
    void shade_dChanged();
    void sidebar_backgroundChanged();
    void sidebar_fill_strongChanged();
    void sidebar_fill_softChanged();
    void sidebar_text_strongChanged();
    void sidebar_textChanged();
    void sidebar_shadeChanged();
    void shade_eChanged();
    void shade_fChanged();
    void highlight_backgroundChanged();
    void series_1Changed();
    void series_2Changed();
    void series_3Changed();
    void series_4Changed();
    void series_5Changed();
    void textChanged();
    void text_secondaryChanged();
    void text_mutedChanged();
    void tint_blueChanged();
    void shade_gChanged();
    void amberChanged();
    void warningChanged();

private:
    // Called by every scheme-dependent getter. Because dark() is re-read on each call, a getter
    // always matches the current scheme, even between a scheme change and the signals that follow
    // it.
    QColor pick(QRgb dark_value, QRgb light_value) const { return QColor(dark() ? dark_value : light_value); }
    // Slot for ColorSchemeData's change signal, connected in the constructor.
    void scheme_changed();

    // Not owned here; dark() reads it on every colour access.
    ColorSchemeData* scheme_;
    // Start values used until the app sets its own. The dark and light members are independent, so
    // each scheme keeps its own accent whichever one is showing.
    QColor accent_dark_scheme_ = QColor(QRgb(0x6AA7FF));
    QColor accent_strong_dark_scheme_ = QColor(QRgb(0x82B6FF));
    QColor accent_light_scheme_ = QColor(QRgb(0x2C6BE0));
    QColor accent_strong_light_scheme_ = QColor(QRgb(0x245EC8));
    // Stored rather than computed, so it is the one font the app can replace, through
    // set_icon_font.
    QString icon_font_ = QStringLiteral("Segoe MDL2 Assets");
};
