#pragma once
// What every chart picture is drawn with: the theme's colours, the window's scale, and the
// window's height the charts size themselves by.

#include "history/chart_drawing.h"

class MainWindow;
class ThemeData;
class UiGlobalsParent;

// The chart colours of the theme's current scheme.
ChartPalette chart_palette(const ThemeData& theme);

// The window's scale factor for chart pictures, at least 0.5 (1 without a window).
float chart_scale(const UiGlobalsParent* globals);

// Writes the main window's height in logical pixels when it moved by a pixel or more; nothing
// without a window or once it is gone.
void update_window_height(const UiGlobalsParent* globals, MainWindow& main);
