#pragma once
// Replays a chart drawing onto a transparent premultiplied RGBA image, and measures legend
// texts in the fonts the window draws them with.

#include <QImage>

#include <utility>
#include <vector>

#include "history/chart_drawing.h"
#include "history/charts.h"

// An image of the drawing's size in Format_RGBA8888_Premultiplied, transparent where no step
// paints; a null image for a drawing without pixels.
QImage paint_chart(const ChartDrawing& drawing);

// Paints each drawing into the image beside it, as paint_chart does. An image that already has
// the drawing's size and format and no other holder is painted over in place.
void paint_charts(const std::vector<std::pair<const ChartDrawing*, QImage*>>& jobs);

// The legend's texts as its entries draw them: names in the window's default font, figures in
// "Segoe UI" semibold, both 13 px; whatever font stands in for them on this system.
LegendTextWidth window_legend_text_width();
