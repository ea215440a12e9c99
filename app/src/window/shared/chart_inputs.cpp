/*
 * Derives the inputs that chart pictures are painted with, from the theme and from the window, if
 * one exists.
 */
#include "window/shared/chart_inputs.h"

#include <QColor>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>

#include "window/shared/main_window.h"
#include "window/shared/theme_data.h"
#include "window/shared/ui_global.h"

ChartPalette chart_palette(const ThemeData& theme) {
    ChartPalette palette{};
    // Byte 0 holds the dark flag; then come ten colours of three bytes each at bytes 1 to 30, with
    // alpha dropped. For example, series_3 (k = 2) lands at bytes 7, 8 and 9.
    palette[0] = theme.dark() ? 1 : 0;
    const QColor colours[] = {theme.series_1(),         theme.series_2(),        theme.series_3(),
                              theme.series_4(),         theme.series_5(),        theme.chart_background(),
                              theme.chart_shade_soft(), theme.chart_shade_strong(), theme.accent(),
                              theme.text_muted()};
    for (size_t k = 0; k < 10; ++k) {
        palette[3 * k + 1] = static_cast<uint8_t>(colours[k].red());
        palette[3 * k + 2] = static_cast<uint8_t>(colours[k].green());
        palette[3 * k + 3] = static_cast<uint8_t>(colours[k].blue());
    }
    return palette;
}

float chart_scale(const UiGlobalsParent* globals) {
    const QQuickWindow* window = globals ? globals->window() : nullptr;
    // A window ratio of 0.25 is raised to 0.5; with no holder or no window the scale is 1.
    return std::max(window ? static_cast<float>(window->effectiveDevicePixelRatio()) : 1.0f, 0.5f);
}

void update_window_height(const UiGlobalsParent* globals, MainWindow& main) {
    if (!window_live(globals) || !globals->window()) return;
    const QQuickWindow& window = *globals->window();
    const double scale = std::max(window.devicePixelRatio(), 0.5);
    // Divides by the same floored scale as chart_scale. At ratios of 0.5 and above this is just
    // the window's height; at 0.25, a height of 800 gives 400.
    const double height = std::round(window.height() * window.devicePixelRatio() / scale);
    // Changes smaller than a pixel, and heights of 0 or less, leave the stored height untouched.
    if (height > 0 && std::fabs(height - main.window_height()) >= 1) main.set_window_height(height);
}
