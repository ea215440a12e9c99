#pragma once
// The colour of a category number: 1 to 5 give ThemeData's series_1 to series_5, any other
// number shade_g, in the current scheme.

#include <QColor>
#include <QtQml/qqmlregistration.h>

#include "window/shared/ui_global.h"

class QJSEngine;
class QQmlEngine;
class ThemeData;

class CategoryPalette : public UiGlobal {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    CategoryPalette(UiGlobalsParent* holder, ThemeData* theme);
    // The instance of the holder the engine was given (never owned by the engine).
    static CategoryPalette* create(QQmlEngine* engine, QJSEngine*);

    // A category is taken as a whole number when it lies within 0.000001 of one. QML does not
    // see what a call reads: a binding that calls this also reads ColorSchemeData.color_scheme,
    // so that it follows a change of scheme.
    Q_INVOKABLE QColor category_color(double category) const;

private:
    ThemeData* theme_;
};
