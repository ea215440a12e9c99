#pragma once
// Replays a chart drawing onto a transparent premultiplied RGBA image.

#include <QImage>

#include <utility>
#include <vector>

#include "history/chart_drawing.h"

// An image of the drawing's size in Format_RGBA8888_Premultiplied, transparent where no step
// paints; a null image for a drawing without pixels.
QImage paint_chart(const ChartDrawing& drawing);

// Paints each drawing into the image beside it, as paint_chart does. An image that already has
// the drawing's size and format and no other holder is painted over in place.
void paint_charts(const std::vector<std::pair<const ChartDrawing*, QImage*>>& jobs);
