#pragma once
// Whether the window is dark or light. color_scheme follows the scheme the window reports
// (0 unknown, 1 dark, 2 light) until the app sets one from --theme. Read-only to QML.

#include <QColor>
#include <QtQml/qqmlregistration.h>

#include "window/ui_global.h"

class QJSEngine;
class QQmlEngine;

class ColorSchemeData : public UiGlobal {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int color_scheme READ color_scheme NOTIFY color_schemeChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)
    Q_PROPERTY(QColor foreground READ foreground NOTIFY foregroundChanged)
    Q_PROPERTY(QColor background READ background NOTIFY backgroundChanged)

public:
    using UiGlobal::UiGlobal;
    // The instance of the holder the engine was given (never owned by the engine).
    static ColorSchemeData* create(QQmlEngine* engine, QJSEngine*);

    int color_scheme() const { return color_scheme_; }
    bool dark() const { return color_scheme_ == 1; }
    QColor foreground() const { return dark() ? QColor(0xFF, 0xFF, 0xFF) : QColor(0, 0, 0, 0xE6); }
    QColor background() const { return dark() ? QColor(0, 0, 0) : QColor(0xFF, 0xFF, 0xFF); }

    // The app's choice: 1 dark or 2 light, kept from then on; any other value is ignored and the
    // scheme goes on following the window.
    void set_color_scheme(int scheme);
    // The scheme the window reports, followed until the app has set one.
    void set_reported_scheme(int scheme);

signals:
    void color_schemeChanged();
    void darkChanged();
    void foregroundChanged();
    void backgroundChanged();

private:
    void apply(int scheme);

    int color_scheme_ = 0;
    bool chosen_ = false;
};
