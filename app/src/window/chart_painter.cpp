/*
 * Replays a ChartDrawing's steps with QPainter onto a zeroed premultiplied RGBA image. Each step
 * picks its own antialiasing. Rectangles are filled in device pixels. Paths are scaled by the
 * step's factor, then filled or stroked. Colours come from a solid or a vertical two-stop gradient
 * brush built for each step.
 */
#include "window/chart_painter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstring>

namespace {

QColor to_color(const PaintColour& c) { return QColor(c.red, c.green, c.blue, c.alpha); }

QBrush to_brush(const DrawPaint& paint) {
    // Without a gradient only the top colour is used; bottom, top_y and bottom_y are ignored.
    if (!paint.gradient) return QBrush(to_color(paint.top));
    // The gradient runs straight down from top_y to bottom_y, so every column gets the same
    // colours.
    QLinearGradient gradient(0, paint.top_y, 0, paint.bottom_y);
    gradient.setColorAt(0, to_color(paint.top));
    gradient.setColorAt(1, to_color(paint.bottom));
    return QBrush(gradient);
}

QPainterPath to_path(const std::vector<PathStep>& steps) {
    QPainterPath path;
    // Winding fill makes overlapping or self-crossing subpaths fill solid instead of leaving
    // holes.
    path.setFillRule(Qt::WindingFill);
    for (const PathStep& s : steps) {
        switch (s.verb) {
            case PathVerb::Move: path.moveTo(s.x, s.y); break;
            case PathVerb::Line: path.lineTo(s.x, s.y); break;
            case PathVerb::Quad: path.quadTo(s.cx, s.cy, s.x, s.y); break;
            case PathVerb::Close: path.closeSubpath(); break;
        }
    }
    return path;
}

}  // namespace

QImage paint_chart(const ChartDrawing& drawing) {
    // A zero or negative side gives a null image rather than a QImage that cannot be painted.
    if (drawing.width <= 0 || drawing.height <= 0) return {};
    QImage image(drawing.width, drawing.height, QImage::Format_RGBA8888_Premultiplied);
    // Zeroed directly: QImage::fill hands large images to worker threads, which costs more here.
    std::memset(image.bits(), 0, static_cast<size_t>(image.sizeInBytes()));
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (const DrawStep& step : drawing.steps) {
        // Set on every step because a step leaves the hint for the next one.
        painter.setRenderHint(QPainter::Antialiasing, step.anti_alias);
        if (step.kind == DrawKind::FillRect) {
            // Rectangles are in device pixels, so any scale left by an earlier path step is
            // cleared first.
            painter.resetTransform();
            painter.fillRect(QRect(step.x, step.y, step.width, step.height), to_brush(step.paint));
            continue;
        }
        // Path coordinates are logical units; for example a scale of 2 turns a path point at (10,
        // 5) into pixel (20, 10).
        painter.setTransform(QTransform::fromScale(step.scale, step.scale));
        const QPainterPath path = to_path(step.path);
        if (step.kind == DrawKind::FillPath) {
            painter.fillPath(path, to_brush(step.paint));
            continue;
        }
        // Only LineCap::Round and LineJoin::Round are mapped; any other value becomes a flat cap
        // or a miter join.
        QPen pen(to_brush(step.paint), step.line_width, Qt::SolidLine,
                 step.cap == LineCap::Round ? Qt::RoundCap : Qt::FlatCap,
                 step.join == LineJoin::Round ? Qt::RoundJoin : Qt::MiterJoin);
        pen.setMiterLimit(step.miter_limit);
        painter.strokePath(path, pen);
    }
    return image;
}
