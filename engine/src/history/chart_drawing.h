#pragma once
// A chart picture as a plain list of drawing steps (filled pixel rectangles, filled and stroked
// paths) that the window replays onto a transparent premultiplied RGBA image, and the three
// small graphs every page draws: the sparkline with a dot, the smooth line with a dot and the
// smooth line over a shaded area.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// Straight (not premultiplied) RGBA, one byte per channel.
struct PaintColour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 255;
    bool operator==(const PaintColour&) const = default;
};

// A solid colour, or a vertical two-stop gradient from `top` at y = top_y to `bottom` at
// y = bottom_y (in the step's own coordinates, before its scale).
struct DrawPaint {
    PaintColour top;
    PaintColour bottom;
    float top_y = 0;
    float bottom_y = 0;
    bool gradient = false;
    bool operator==(const DrawPaint&) const = default;
};

enum class PathVerb : uint8_t { Move, Line, Quad, Close };

// One path step; a quadratic curve runs to (x, y) with (cx, cy) as its control point.
struct PathStep {
    PathVerb verb = PathVerb::Move;
    float x = 0;
    float y = 0;
    float cx = 0;
    float cy = 0;
    bool operator==(const PathStep&) const = default;
};

enum class DrawKind : uint8_t { FillRect, FillPath, StrokePath };
enum class LineCap : uint8_t { Butt, Round };
enum class LineJoin : uint8_t { Miter, Round };

struct DrawStep {
    DrawKind kind = DrawKind::FillRect;
    DrawPaint paint;
    bool anti_alias = true;
    float scale = 1;  // uniform transform applied to the path and the line width
    // FillRect: a pixel rectangle.
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    // FillPath and StrokePath.
    std::vector<PathStep> path;
    float line_width = 1;
    LineCap cap = LineCap::Butt;
    LineJoin join = LineJoin::Miter;
    float miter_limit = 4;
    bool operator==(const DrawStep&) const = default;
};

// A picture of width × height pixels, transparent where no step paints.
struct ChartDrawing {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<DrawStep> steps;
    bool operator==(const ChartDrawing&) const = default;
};

// Byte 0 the dark-scheme flag, then colours 1 to 10 as RGB triples (colour k in bytes 3k − 2 to
// 3k): 1..5 the bands, 6 the separator, 7 the grid, 8 the baseline, 9 and 10 the pages' own.
using ChartPalette = std::array<uint8_t, 31>;

// Colour k (1 to 10) of the palette, opaque.
PaintColour palette_colour(const ChartPalette& palette, int k);

// A colour packed as byte 0 red, byte 1 green, byte 2 blue; the fourth byte is ignored.
PaintColour packed_colour(uint32_t rgb);

// ---- Steps, for the pictures here and the stacked chart (charts.h) ----

struct DrawPoint {
    float x;
    float y;
};

// One colour from top to bottom.
DrawPaint solid_paint(PaintColour colour);
PaintColour with_alpha(PaintColour colour, uint8_t alpha);
// A rectangle of whole pixels, not anti-aliased.
DrawStep pixel_rect(int32_t x, int32_t y, int32_t width, int32_t height, PaintColour colour);
// Straight lines through the points, not closed.
std::vector<PathStep> polyline(const std::vector<DrawPoint>& points);
DrawStep fill_path(std::vector<PathStep> path, DrawPaint paint, float scale);
// Round joins, miter limit 4.
DrawStep stroke_path(std::vector<PathStep> path, PaintColour colour, float width, LineCap cap, float scale);

// The tiles' sparkline: round(64 × scale) by round(30 × scale) pixels; none when either size is
// outside 8 to 1024. Values at or below 0 or not finite draw at 0; the top of the scale is at
// least `floor`.
std::optional<ChartDrawing> render_mini_graph(const std::vector<float>& values, size_t slot_count, float scale,
                                              uint32_t line_colour, float line_opacity, uint32_t halo_colour,
                                              float floor);

// A smooth line with a dot on the newest of the last 60 values (0 bottom, 1 top); none when the
// width is outside 8 to 1024 or the height outside 8 to 512.
std::optional<ChartDrawing> render_graph_image(const std::vector<float>& values, int32_t width, int32_t height,
                                               float scale, uint32_t line_colour, uint32_t halo_colour);

// A smooth line over a shaded area and three grid lines; `colours` holds the line colour in
// bytes 0-2 and the grid colour in bytes 3-5. None when a size is outside 8 to 4096.
std::optional<ChartDrawing> render_area_graph_image(const std::vector<float>& values, int32_t width, int32_t height,
                                                    float scale, uint64_t colours);
