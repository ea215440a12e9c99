/*
 * Follows ColorSchemeData and re-announces every colour that flips with the scheme. The four
 * accent setters write through store, which drops equal values and refuses writes off the window's
 * thread or after the window is gone. On a real change, each setter announces both its raw value
 * and the combined accent that reads it.
 */
#include "window/shared/theme_data.h"

#include "window/shared/color_scheme_data.h"

// scheme must be non-null here and for every later read, since both this connection and dark()
// dereference it.
ThemeData::ThemeData(UiGlobalsParent* holder, ColorSchemeData* scheme) : UiGlobal(holder), scheme_(scheme) {
    connect(scheme_, &ColorSchemeData::color_schemeChanged, this, &ThemeData::scheme_changed);
}

// Asked on every colour read rather than cached, so getters are right even before scheme_changed
// has fired once.
bool ThemeData::dark() const { return scheme_->color_scheme() == 1; }

// accentChanged goes out even while the light scheme shows and accent() is unchanged; bindings
// then only re-read the same colour.
void ThemeData::set_accent_dark_scheme(const QColor& value) {
    if (store(accent_dark_scheme_, value)) {
        emit accent_dark_schemeChanged();
        emit accentChanged();
    }
}

void ThemeData::set_accent_strong_dark_scheme(const QColor& value) {
    if (store(accent_strong_dark_scheme_, value)) {
        emit accent_strong_dark_schemeChanged();
        emit accent_strongChanged();
    }
}

void ThemeData::set_accent_light_scheme(const QColor& value) {
    if (store(accent_light_scheme_, value)) {
        emit accent_light_schemeChanged();
        emit accentChanged();
    }
}

void ThemeData::set_accent_strong_light_scheme(const QColor& value) {
    if (store(accent_strong_light_scheme_, value)) {
        emit accent_strong_light_schemeChanged();
        emit accent_strongChanged();
    }
}

// A change between unknown (0) and light (2) changes no colour, but the bindings are cheap and
// the change is rare, so every scheme-dependent value is announced on any change.
void ThemeData::scheme_changed() {
    // ink_dark, ink_light and sidebar_text_strong are left out because each passes the same value
    // to pick for both schemes, so no scheme change can alter them.
    emit accentChanged();
    emit accent_strongChanged();
    emit shade_aChanged();
    emit dangerChanged();
    emit window_backgroundChanged();
    emit shade_bChanged();
    emit control_offChanged();
    emit shade_cChanged();
    emit chart_backgroundChanged();
    emit borderChanged();
    emit chart_shade_strongChanged();
    emit chart_shade_softChanged();
    emit darkChanged();
    emit orangeChanged();
    emit panel_backgroundChanged();
    emit contrastChanged();
    emit successChanged();
    emit tealChanged();
    emit hover_backgroundChanged();
    emit purpleChanged();
    emit greyChanged();
    emit pinkChanged();
    emit text_on_accentChanged();
    emit shade_dChanged();
    emit sidebar_backgroundChanged();
    emit sidebar_fill_strongChanged();
    emit sidebar_fill_softChanged();
    emit sidebar_textChanged();
    emit sidebar_shadeChanged();
    emit shade_eChanged();
    emit shade_fChanged();
    emit highlight_backgroundChanged();
    emit series_1Changed();
    emit series_2Changed();
    emit series_3Changed();
    emit series_4Changed();
    emit series_5Changed();
    emit textChanged();
    emit text_secondaryChanged();
    emit text_mutedChanged();
    emit tint_blueChanged();
    emit shade_gChanged();
    emit amberChanged();
    emit warningChanged();
}
