#pragma once
// Replays a chart drawing onto a transparent premultiplied RGBA image.

#include <QImage>

#include "history/chart_drawing.h"

// An image of the drawing's size in Format_RGBA8888_Premultiplied, transparent where no step
// paints; a null image for a drawing without pixels.
QImage paint_chart(const ChartDrawing& drawing);
