/*
 * Replays ChartDrawing steps into premultiplied RGBA images with QPainter, reusing an image's
 * pixels when the size, format and sharing allow it. paint_charts paints a whole batch, either on
 * one pool thread while the caller waits, or on the calling thread. window_legend_text_width
 * returns a measuring function for legend texts.
 */
#include "window/shared/chart_painter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <cstring>

namespace {

QColor to_color(const PaintColour& c) { return QColor(c.red, c.green, c.blue, c.alpha); }

// A gradient runs vertically from top_y (top colour) to bottom_y (bottom colour); with no
// gradient, only the top colour is used.
QBrush to_brush(const DrawPaint& paint) {
    if (!paint.gradient) return QBrush(to_color(paint.top));
    QLinearGradient gradient(0, paint.top_y, 0, paint.bottom_y);
    gradient.setColorAt(0, to_color(paint.top));
    gradient.setColorAt(1, to_color(paint.bottom));
    return QBrush(gradient);
}

QPainterPath to_path(const std::vector<PathStep>& steps) {
    QPainterPath path;
    // Winding fill, so overlapping subpaths fill as one shape instead of cancelling.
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

void replay(const ChartDrawing& drawing, QImage& image) {
    if (drawing.width <= 0 || drawing.height <= 0) {
        image = QImage();
        return;
    }
    // A new buffer is allocated only when the size or format differs, or when another QImage
    // shares the pixels; otherwise the canvas passed in is painted over.
    constexpr QImage::Format format = QImage::Format_RGBA8888_Premultiplied;
    if (image.width() != drawing.width || image.height() != drawing.height || image.format() != format ||
        !image.isDetached())
        image = QImage(drawing.width, drawing.height, format);
    // Zeroed directly: QImage::fill hands large images to worker threads, which costs more here.
    std::memset(image.bits(), 0, static_cast<size_t>(image.sizeInBytes()));
    // Drawn over fully transparent pixels, so the first step blends against nothing.
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (const DrawStep& step : drawing.steps) {
        painter.setRenderHint(QPainter::Antialiasing, step.anti_alias);
        if (step.kind == DrawKind::FillRect) {
            // Rectangles are in pixels with no scale; paths below are drawn with step.scale
            // applied to both axes.
            painter.resetTransform();
            painter.fillRect(QRect(step.x, step.y, step.width, step.height), to_brush(step.paint));
            continue;
        }
        painter.setTransform(QTransform::fromScale(step.scale, step.scale));
        const QPainterPath path = to_path(step.path);
        if (step.kind == DrawKind::FillPath) {
            painter.fillPath(path, to_brush(step.paint));
            continue;
        }
        // Any cap other than Round is flat and any join other than Round is a miter, limited by
        // miter_limit.
        QPen pen(to_brush(step.paint), step.line_width, Qt::SolidLine,
                 step.cap == LineCap::Round ? Qt::RoundCap : Qt::FlatCap,
                 step.join == LineJoin::Round ? Qt::RoundJoin : Qt::MiterJoin);
        pen.setMiterLimit(step.miter_limit);
        painter.strokePath(path, pen);
    }
}

}  // namespace

QImage paint_chart(const ChartDrawing& drawing) {
    QImage image;
    // A one-job batch, so it follows the same thread choice as paint_charts.
    paint_charts({{&drawing, &image}});
    return image;
}

void paint_charts(const std::vector<std::pair<const ChartDrawing*, QImage*>>& jobs) {
    auto paint_all = [&jobs] {
        for (const auto& [drawing, image] : jobs) replay(*drawing, *image);
    };
    // Qt's raster engine hands each large fill to the global pool's threads unless it already
    // runs on one of them; for pictures this small the hand-offs cost more than the blending, so
    // the whole batch is painted on one pool thread when one is free.
    QThreadPool* pool = QThreadPool::globalInstance();
    QSemaphore done;
    // When the pool is missing, the caller already runs on a pool thread, or tryStart finds no
    // free thread, the batch is painted right here. Otherwise the caller blocks on done until the
    // pool thread finishes, which keeps jobs and done, captured by reference, in scope.
    if (!jobs.empty() && pool && !pool->contains(QThread::currentThread()) && pool->tryStart([&] {
            paint_all();
            done.release();
        })) {
        done.acquire();
        return;
    }
    paint_all();
}

// Names are measured in the default family and figures (strong) in the named family, demibold,
// both at 13 pixels; the metrics are built once and captured by the returned function.
LegendTextWidth window_legend_text_width() {
    QFont name_font;
    name_font.setPixelSize(13);
    QFont figure_font(QStringLiteral("Segoe UI"));
    figure_font.setPixelSize(13);
    figure_font.setWeight(QFont::DemiBold);
    return [names = QFontMetricsF(name_font), figures = QFontMetricsF(figure_font)](std::string_view text, bool strong) {
        // The size is passed along, so the text need not be null-terminated.
        const QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        return static_cast<float>((strong ? figures : names).horizontalAdvance(shown));
    };
}
