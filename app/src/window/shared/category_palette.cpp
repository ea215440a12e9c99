/*
 * Picks a category's colour from the theme, reading ThemeData's getters on every call rather than
 * keeping colours.
 */
#include "window/shared/category_palette.h"

#include <algorithm>
#include <cmath>

#include "window/shared/theme_data.h"

CategoryPalette::CategoryPalette(UiGlobalsParent* holder, ThemeData* theme) : UiGlobal(holder), theme_(theme) {}

QColor CategoryPalette::category_color(double category) const {
    const double whole = std::round(category);
    if (std::abs(category - whole) < 0.000001) {
        // Clamping before the cast keeps huge or infinite values inside int range; -1 and 6 fall
        // to default, as 0 does. For example, 2.0000004 gives series_2, while 2.4 and NaN miss the
        // tolerance test and give shade_g.
        switch (static_cast<int>(std::clamp(whole, -1.0, 6.0))) {
            case 1: return theme_->series_1();
            case 2: return theme_->series_2();
            case 3: return theme_->series_3();
            case 4: return theme_->series_4();
            case 5: return theme_->series_5();
            default: break;
        }
    }
    return theme_->shade_g();
}
