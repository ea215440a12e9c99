// Chart pictures as drawing steps, and the three small graphs (see chart_drawing.h).
#include "history/chart_drawing.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A closed circle of eight quadratic arcs.
std::vector<PathStep> disc(DrawPoint centre, float radius) {
    // Each arc spans 45 degrees; a control point on the mid-angle at radius / cos(22.5°) is where
    // the circle's tangents at the arc's ends meet, so each arc touches the circle at both ends.
    // Radius 4.5 puts it about 4.87 out.
    constexpr double pi = 3.14159265358979323846;
    const double control = radius / std::cos(pi / 8);
    std::vector<PathStep> path;
    // The path starts at angle 0, the rightmost point, and the eighth arc ends back on it at 2π.
    path.push_back({PathVerb::Move, centre.x + radius, centre.y, 0, 0});
    for (int k = 1; k <= 8; ++k) {
        const double end = k * pi / 4, mid = end - pi / 8;
        path.push_back({PathVerb::Quad, static_cast<float>(centre.x + radius * std::cos(end)),
                        static_cast<float>(centre.y + radius * std::sin(end)),
                        static_cast<float>(centre.x + control * std::cos(mid)),
                        static_cast<float>(centre.y + control * std::sin(mid))});
    }
    path.push_back({PathVerb::Close, 0, 0, 0, 0});
    return path;
}

// Quadratic curves through the midpoints of the points, ending with a straight line to the last.
std::vector<PathStep> smooth_line(const std::vector<DrawPoint>& p) {
    // p must hold at least one point. For A, B, C the steps are Move A, a curve to the midpoint of
    // B and C bent towards B, then a line to C, so inner points are only leaned towards, not
    // passed through.
    std::vector<PathStep> path;
    path.push_back({PathVerb::Move, p[0].x, p[0].y, 0, 0});
    const size_t n = p.size();
    if (n >= 3) {
        for (size_t k = 1; k + 1 < n; ++k)
            path.push_back({PathVerb::Quad, (p[k].x + p[k + 1].x) / 2, (p[k].y + p[k + 1].y) / 2, p[k].x, p[k].y});
    }
    path.push_back({PathVerb::Line, p[n - 1].x, p[n - 1].y, 0, 0});
    return path;
}

// NaN and infinities draw at the bottom; 1.7 clamps to 1.
float unit_value(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

// The last `most` values in order; 75 values with most 60 give elements 15 to 74.
std::vector<float> newest(const std::vector<float>& values, size_t most) {
    const size_t n = std::min(values.size(), most);
    return {values.end() - static_cast<ptrdiff_t>(n), values.end()};
}

}  // namespace

DrawPaint solid_paint(PaintColour colour) {
    DrawPaint paint;
    paint.top = colour;
    paint.bottom = colour;
    return paint;
}

PaintColour with_alpha(PaintColour colour, uint8_t alpha) {
    colour.alpha = alpha;
    return colour;
}

// Anti-aliasing is off so grid lines cover whole pixels with no soft edges.
DrawStep pixel_rect(int32_t x, int32_t y, int32_t width, int32_t height, PaintColour colour) {
    DrawStep step;
    step.kind = DrawKind::FillRect;
    step.paint = solid_paint(colour);
    step.anti_alias = false;
    step.x = x;
    step.y = y;
    step.width = width;
    step.height = height;
    return step;
}

std::vector<PathStep> polyline(const std::vector<DrawPoint>& points) {
    std::vector<PathStep> path;
    path.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i)
        path.push_back({i == 0 ? PathVerb::Move : PathVerb::Line, points[i].x, points[i].y, 0, 0});
    return path;
}

DrawStep fill_path(std::vector<PathStep> path, DrawPaint paint, float scale) {
    DrawStep step;
    step.kind = DrawKind::FillPath;
    step.paint = paint;
    step.scale = scale;
    step.path = std::move(path);
    return step;
}

DrawStep stroke_path(std::vector<PathStep> path, PaintColour colour, float width, LineCap cap, float scale) {
    DrawStep step;
    step.kind = DrawKind::StrokePath;
    step.paint = solid_paint(colour);
    step.scale = scale;
    step.path = std::move(path);
    step.line_width = width;
    step.cap = cap;
    step.join = LineJoin::Round;
    step.miter_limit = 4;
    return step;
}


PaintColour palette_colour(const ChartPalette& palette, int k) {
    // Colour k sits in bytes 3k − 2 to 3k, so k must be 1 to 10: k = 10 reads bytes 28 to 30, the
    // last of the 31.
    const size_t at = static_cast<size_t>(3 * k - 2);
    return {palette[at], palette[at + 1], palette[at + 2], 255};
}

PaintColour packed_colour(uint32_t rgb) {
    // Red is the low byte: 0x3366CC gives red 0xCC, green 0x66, blue 0x33.
    return {static_cast<uint8_t>(rgb), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb >> 16), 255};
}

std::optional<ChartDrawing> render_mini_graph(const std::vector<float>& values, size_t slot_count, float scale,
                                              uint32_t line_colour, float line_opacity, uint32_t halo_colour,
                                              float floor) {
    // Points below use a 64 by 30 layout that each step scales by `scale`; scale 1.5 gives a 96 by
    // 45 picture.
    const long width = std::lround(64 * scale), height = std::lround(30 * scale);
    if (width < 8 || width > 1024 || height < 8 || height > 1024) return std::nullopt;
    ChartDrawing drawing{static_cast<int32_t>(width), static_cast<int32_t>(height), {}};
    if (values.empty()) return drawing;
    float largest = 0;
    std::vector<float> clean(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        clean[i] = std::isfinite(values[i]) && values[i] > 0 ? values[i] : 0.0f;
        largest = std::max(largest, clean[i]);
    }
    // The 15% headroom puts the largest value near 87% of the height; a NaN floor means no floor,
    // and the float minimum keeps the division finite when every value is 0.
    float top = largest * 1.15f;
    if (!std::isnan(floor)) top = std::max(top, floor);
    top = std::max(top, std::numeric_limits<float>::min());
    const size_t n = clean.size();
    // Points sit right-aligned in k slots, newest at x = 59; k of at least 2 keeps k − 1 from
    // being 0. With 30 slots and 10 values the first point is in slot 20, at x ≈ 41.2; y runs from
    // 28 for zero up to 5.
    const size_t k = std::max({slot_count, n, size_t{2}});
    std::vector<DrawPoint> points(n);
    for (size_t i = 0; i < n; ++i)
        points[i] = {static_cast<float>(i + k - n) * 57.5f / static_cast<float>(k - 1) + 1.5f,
                     (1 - std::clamp(clean[i] / top, 0.0f, 1.0f)) * 23 + 5};
    const PaintColour line = packed_colour(line_colour);
    if (n >= 2) {
        // An opacity of 0.5 gives alpha lround(127.5) = 128; a single value gets no line, only the
        // dot.
        const auto alpha = static_cast<uint8_t>(std::lround(std::clamp(line_opacity, 0.0f, 1.0f) * 255));
        drawing.steps.push_back(stroke_path(polyline(points), with_alpha(line, alpha), 1.5f, LineCap::Round, scale));
    }
    // The halo goes first so the smaller dot, in the opaque line colour, is painted over it.
    drawing.steps.push_back(fill_path(disc(points.back(), 4.5f), solid_paint(packed_colour(halo_colour)), scale));
    drawing.steps.push_back(fill_path(disc(points.back(), 2.5f), solid_paint(line), scale));
    return drawing;
}

std::optional<ChartDrawing> render_graph_image(const std::vector<float>& values, int32_t width, int32_t height,
                                               float scale, uint32_t line_colour, uint32_t halo_colour) {
    if (width < 8 || width > 1024 || height < 8 || height > 512) return std::nullopt;
    ChartDrawing drawing{width, height, {}};
    if (values.empty()) return drawing;
    const std::vector<float> drawn = newest(values, 60);
    const size_t n = drawn.size();
    // Points are already in pixels, so steps use scale 1; the pad equals the halo radius so the
    // newest dot at x = right is not cut off.
    const float pad = 4.5f * scale;
    const float right = static_cast<float>(width) - pad;
    // Sixty values span x = 0 to right in 59 steps; fewer stay right-aligned. Width 200 at scale 1
    // gives right 195.5 and a step near 3.31, so ten values start near 165.7.
    const float step = right / 59;
    const float plot = std::max(static_cast<float>(height) - 2 * pad, 1.0f);
    std::vector<DrawPoint> points(n);
    for (size_t i = 0; i < n; ++i)
        points[i] = {right - static_cast<float>(n - 1 - i) * step,
                     (static_cast<float>(height) - pad) - unit_value(drawn[i]) * plot};
    const PaintColour line = packed_colour(line_colour);
    if (n >= 2) drawing.steps.push_back(stroke_path(smooth_line(points), line, 1.2f * scale, LineCap::Round, 1));
    drawing.steps.push_back(fill_path(disc(points.back(), 4.5f * scale), solid_paint(packed_colour(halo_colour)), 1));
    drawing.steps.push_back(fill_path(disc(points.back(), 3 * scale), solid_paint(line), 1));
    return drawing;
}

std::optional<ChartDrawing> render_area_graph_image(const std::vector<float>& values, int32_t width, int32_t height,
                                                    float scale, uint64_t colours) {
    if (width < 8 || width > 4096 || height < 8 || height > 4096) return std::nullopt;
    ChartDrawing drawing{width, height, {}};
    const auto w = static_cast<float>(width), h = static_cast<float>(height);
    // Height 100 at scale 1 gives bottom 99 and plot 97, so the grid lines at a quarter, half and
    // three quarters land on rows 75, 51 and 26.
    const float bottom = h - std::ceil(scale);
    const float plot = bottom - std::ceil(2 * scale);
    const auto t = static_cast<int32_t>(std::max(std::lround(scale), 1L));
    // Shifting by 24 brings bytes 3-5 down to 0-2; packed_colour ignores what lands in byte 3.
    const PaintColour grid = packed_colour(static_cast<uint32_t>(colours >> 24));
    for (int k = 1; k <= 3; ++k)
        drawing.steps.push_back(pixel_rect(0, static_cast<int32_t>(std::lround(bottom - plot * static_cast<float>(k) / 4)),
                                           width, t, grid));
    // The grid is already added, so fewer than two values still give a picture with grid lines.
    if (values.size() < 2) return drawing;
    const std::vector<float> drawn = newest(values, 60);
    const size_t n = drawn.size();
    std::vector<DrawPoint> points(n);
    for (size_t i = 0; i < n; ++i)
        points[i] = {w - static_cast<float>(n - 1 - i) * w / 59, bottom - unit_value(drawn[i]) * plot};
    const PaintColour line = packed_colour(static_cast<uint32_t>(colours & 0xFFFFFF));
    std::vector<PathStep> area = smooth_line(points);
    area.push_back({PathVerb::Line, points.back().x, h, 0, 0});
    area.push_back({PathVerb::Line, points.front().x, h, 0, 0});
    area.push_back({PathVerb::Close, 0, 0, 0, 0});
    DrawPaint shade;
    shade.gradient = true;
    // The shade fades from alpha 84 at the plot's top, ceil(2 × scale), to 6 at the picture's
    // bottom edge.
    shade.top = with_alpha(line, 84);
    shade.bottom = with_alpha(line, 6);
    shade.top_y = std::ceil(2 * scale);
    shade.bottom_y = h;
    drawing.steps.push_back(fill_path(std::move(area), shade, 1));
    // Stroked after the fill so the line lies on top of the shade.
    drawing.steps.push_back(stroke_path(smooth_line(points), line, 1.7f * scale, LineCap::Round, 1));
    return drawing;
}
