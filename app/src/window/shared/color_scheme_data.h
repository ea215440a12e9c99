#pragma once
// Whether the window is dark or light. color_scheme follows the scheme the window reports
// (0 unknown, 1 dark, 2 light) until the app sets one from --theme; dark takes the reported
// scheme while color_scheme is 0. Every colour tests color_scheme == 1, so unknown is light.
// Read-only to QML.

#include <QColor>
#include <QtQml/qqmlregistration.h>

#include "window/shared/ui_global.h"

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
    bool dark() const { return (color_scheme_ != 0 ? color_scheme_ : reported_) == 1; }
    QColor foreground() const { return color_scheme_ == 1 ? QColor(0xFF, 0xFF, 0xFF) : QColor(0, 0, 0, 0xE6); }
    QColor background() const { return color_scheme_ == 1 ? QColor(0, 0, 0) : QColor(0xFF, 0xFF, 0xFF); }

    // The app's write (0, 1 or 2; any other value is ignored): kept from then on, the reported
    // scheme no longer moves it.
    void set_color_scheme(int scheme);
    // The scheme the window reports (0 unknown, 1 dark, 2 light), which color_scheme follows
    // until the app has written it.
    void set_reported_scheme(int scheme);

signals:
    void color_schemeChanged();
    void darkChanged();
    void foregroundChanged();
    void backgroundChanged();

private:
    // Stores both schemes and announces what changed.
    void update(int color_scheme, int reported);

    int color_scheme_ = 0;
    int reported_ = 0;
    bool chosen_ = false;
};
