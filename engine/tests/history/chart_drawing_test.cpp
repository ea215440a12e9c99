/*
 * Checks the chart renderers, which turn value series into a list of DrawStep records.
 * render_stacked_chart draws stacked bands over a tick grid; render_mini_graph, render_graph_image
 * and render_area_graph_image draw small single-series pictures. Tests pick steps out by kind and
 * compare their positions, paints and flags. This pins the pixel geometry, the palette lookup and
 * the size limits beyond which no picture is made. NaN marks a missing value throughout.
 */
#include "history/chart_drawing.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "history/charts.h"

namespace {

constexpr float no_value = std::numeric_limits<float>::quiet_NaN();

// Palette bytes rise in steps of 8 from index 1, with byte 0 left at 0, so each colour index
// yields a distinct colour that can be checked.
ChartPalette drawing_palette() {
    ChartPalette p{};
    for (size_t i = 1; i < p.size(); ++i) p[i] = static_cast<uint8_t>(i * 8);
    return p;
}

// Series share a fixed name and id; only the values and colour vary.
ChartSeries series_of(std::vector<float> values, uint32_t colour) { return {"s", "s", std::move(values), colour}; }

// Returns the steps of one kind, in drawing order.
std::vector<const DrawStep*> steps_of(const ChartDrawing& d, DrawKind kind) {
    std::vector<const DrawStep*> out;
    for (const DrawStep& s : d.steps)
        if (s.kind == kind) out.push_back(&s);
    return out;
}

// The x positions a band's upper edge passes through.
std::vector<float> upper_xs(const DrawStep& band, size_t points) {
    std::vector<float> xs;
    // The first points of a band's path form its upper edge, so the first few steps give those x
    // positions.
    for (size_t i = 0; i < points; ++i) xs.push_back(band.path[i].x);
    return xs;
}

}  // namespace

TEST(StackedChartDrawing, GridRowsInWholePixels) {
    // Each grid row is a filled rectangle in whole pixels, as thick as the rounded scale but at
    // least 1. It is centred on its tick and spans the plot; the first row uses colour 8, the rest
    // colour 7.
    for (const float scale : {1.0f, 1.5f}) {
        const StackedChart chart =
            render_stacked_chart({series_of({0.03f, 0.03f}, 1)}, ChartMetric::Processor, 400, 178, scale, drawing_palette(), 60);
        ASSERT_TRUE(chart.drawing);
        EXPECT_EQ(chart.drawing->width, std::lround(400 * scale));
        EXPECT_EQ(chart.drawing->height, std::lround(178 * scale));
        const auto rects = steps_of(*chart.drawing, DrawKind::FillRect);
        ASSERT_EQ(rects.size(), chart.ticks.size());
        const int32_t thickness = std::max<int32_t>(static_cast<int32_t>(std::lround(scale)), 1);
        for (size_t m = 0; m < rects.size(); ++m) {
            const DrawStep& r = *rects[m];
            EXPECT_FALSE(r.anti_alias);
            EXPECT_EQ(r.height, thickness);
            EXPECT_EQ(r.y, std::lround(chart.ticks[m].y * scale - static_cast<float>(thickness) / 2)) << m;
            EXPECT_EQ(r.x, std::lround(chart.plot_left * scale));
            EXPECT_EQ(r.width, std::lround(chart.plot_width * scale));
            EXPECT_EQ(r.paint.top, palette_colour(drawing_palette(), m == 0 ? 8 : 7));
        }
    }
    // Scale 1, plot 150 high: ticks at 0%..5% every 30 pixels from y 156 up.
    const StackedChart chart =
        render_stacked_chart({series_of({0.03f}, 1)}, ChartMetric::Processor, 300, 178, 1, drawing_palette(), 60);
    std::vector<int32_t> rows;
    for (const DrawStep* r : steps_of(*chart.drawing, DrawKind::FillRect)) rows.push_back(r->y);
    EXPECT_EQ(rows, (std::vector<int32_t>{156, 126, 96, 66, 36, 6}));
}

TEST(StackedChartDrawing, BandsStackAndNewestSitsOnTheRightEdge) {
    // Two series of three values on 60 slots: the newest value sits on the plot's right edge, and
    // the oldest at 57 of the 59 gaps.
    const StackedChart chart = render_stacked_chart({series_of({0.01f, 0.02f, 0.03f}, 2), series_of({0.01f, 0.01f, 0.01f}, 9)},
                                                    ChartMetric::Processor, 400, 178, 2, drawing_palette(), 60);
    ASSERT_TRUE(chart.drawing);
    const auto bands = steps_of(*chart.drawing, DrawKind::FillPath);
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_EQ(bands[0]->paint.top, (PaintColour{32, 40, 48, 230}));  // colour 2 at alpha 230
    EXPECT_EQ(bands[1]->paint.top, (PaintColour{104, 112, 120, 230}));  // any other number: colour 5
    EXPECT_TRUE(bands[0]->anti_alias);
    EXPECT_FLOAT_EQ(bands[0]->scale, 2);
    EXPECT_FLOAT_EQ(bands[0]->path[2].x, chart.plot_left + chart.plot_width);
    EXPECT_FLOAT_EQ(bands[0]->path[0].x, chart.plot_left + chart.plot_width * 57 / 59);
    // The second band's lower edge is the first band's upper edge.
    EXPECT_FLOAT_EQ(bands[1]->path[3].y, bands[0]->path[2].y);
    EXPECT_EQ(bands[1]->path.back().verb, PathVerb::Close);
    const auto edges = steps_of(*chart.drawing, DrawKind::StrokePath);
    ASSERT_EQ(edges.size(), 2u);
    // Edges are stroked at a width equal to the scale.
    EXPECT_FLOAT_EQ(edges[0]->line_width, 2);
    EXPECT_EQ(edges[0]->cap, LineCap::Butt);
    EXPECT_EQ(edges[0]->join, LineJoin::Round);
    EXPECT_EQ(edges[0]->paint.top, palette_colour(drawing_palette(), 6));
}

TEST(StackedChartDrawing, RunsGapsAndStrips) {
    struct Case {
        const char* what;
        std::vector<ChartSeries> series;
        size_t bands;  // filled paths
        size_t edges;  // stroked upper lines
    };
    // One NaN cuts both series into two runs each. A shorter series ends its band early. An edge
    // rising less than half a pixel is filled but not stroked.
    const Case cases[] = {
        {"a NaN in one series cuts every band",
         {series_of({0.02f, 0.02f, no_value, 0.02f, 0.02f}, 1), series_of({0.02f, 0.02f, 0.02f, 0.02f, 0.02f}, 2)}, 4, 4},
        {"an index beyond a series' end is a gap",
         {series_of({0.02f, 0.02f, 0.02f}, 1), series_of({0.02f, 0.02f}, 2)}, 2, 2},
        {"an edge under half a pixel is not stroked", {series_of({0.02f, 0.02f}, 1), series_of({0, 0.0001f}, 2)}, 2, 1},
        {"an empty first series draws the grid only", {series_of({}, 1)}, 0, 0},
        {"no series", {}, 0, 0},
    };
    for (const Case& c : cases) {
        const StackedChart chart = render_stacked_chart(c.series, ChartMetric::Processor, 400, 178, 1, drawing_palette(), 60);
        ASSERT_TRUE(chart.drawing) << c.what;
        EXPECT_EQ(steps_of(*chart.drawing, DrawKind::FillPath).size(), c.bands) << c.what;
        EXPECT_EQ(steps_of(*chart.drawing, DrawKind::StrokePath).size(), c.edges) << c.what;
        // The grid is drawn in every case, even with no bands.
        EXPECT_EQ(steps_of(*chart.drawing, DrawKind::FillRect).size(), chart.ticks.size()) << c.what;
    }

    // A lone drawable index is a strip one slot wide, clipped to the plot.
    const StackedChart chart = render_stacked_chart({series_of({0.02f, no_value, 0.02f, no_value, 0.02f}, 1)}, ChartMetric::Processor,
                                                    400, 178, 1, drawing_palette(), 5);
    const auto bands = steps_of(*chart.drawing, DrawKind::FillPath);
    ASSERT_EQ(bands.size(), 3u);
    // Five slots span four gaps, so a lone value spreads half a gap each way; the first and last
    // strips are cut at the plot edges.
    const float left = chart.plot_left, width = chart.plot_width, half = width / 4 / 2;
    EXPECT_EQ(upper_xs(*bands[0], 2), (std::vector<float>{left, left + half}));
    EXPECT_EQ(upper_xs(*bands[1], 2), (std::vector<float>{left + width / 2 - half, left + width / 2 + half}));
    EXPECT_EQ(upper_xs(*bands[2], 2), (std::vector<float>{left + width - half, left + width}));
    // A strip's upper edge is flat.
    EXPECT_FLOAT_EQ(bands[1]->path[0].y, bands[1]->path[1].y);

    // One slot and one value: no band.
    const StackedChart single = render_stacked_chart({series_of({0.02f}, 1)}, ChartMetric::Processor, 400, 178, 1, drawing_palette(), 1);
    EXPECT_TRUE(steps_of(*single.drawing, DrawKind::FillPath).empty());
}

TEST(StackedChartDrawing, ValuesAboveTheTopFlatten) {
    const StackedChart chart = render_stacked_chart({series_of({2.0f, 2.0f}, 1)}, ChartMetric::Processor, 400, 178, 1,
                                                    drawing_palette(), 60);
    const auto bands = steps_of(*chart.drawing, DrawKind::FillPath);
    ASSERT_EQ(bands.size(), 1u);
    // A value of 2 is held at y 6, the top grid row, not drawn above it.
    EXPECT_FLOAT_EQ(bands[0]->path[0].y, 6);
}

TEST(StackedChartDrawing, NoPictureOutsideTheSizeLimits) {
    struct Case {
        float width, height, scale;
        bool drawn;
    };
    // The label column of 0..5% is 28 wide, with 4 of margin: the plot needs more than 1.
    const Case cases[] = {{33, 178, 1, false}, {34, 178, 1, true},   {400, 29, 1, false}, {400, 30, 1, true},
                          {8193, 178, 1, false}, {8192, 178, 1, true}, {400, 4097, 1, false}, {400, 178, 0.001f, false}};
    for (const Case& c : cases) {
        const StackedChart chart = render_stacked_chart({}, ChartMetric::Processor, c.width, c.height, c.scale, drawing_palette(), 60);
        EXPECT_EQ(chart.drawing.has_value(), c.drawn) << c.width << " x " << c.height << " at " << c.scale;
        EXPECT_FALSE(chart.ticks.empty());
    }
}

TEST(MiniGraph, SizesAndShape) {
    // Scales of 0.1 and 16.1 are refused.
    EXPECT_FALSE(render_mini_graph({1}, 60, 0.1f, 0, 1, 0, 0));
    EXPECT_FALSE(render_mini_graph({1}, 60, 16.1f, 0, 1, 0, 0));
    const auto empty = render_mini_graph({}, 60, 1.5f, 0, 1, 0, 0);
    ASSERT_TRUE(empty);
    // An empty graph at scale 1.5 is 96 by 45, which is 64 by 30 scaled, with no steps.
    EXPECT_EQ(empty->width, 96);
    EXPECT_EQ(empty->height, 45);
    EXPECT_TRUE(empty->steps.empty());

    // All zero with a floor of 0: a flat line at y 28 ending in the dot at the right end.
    const auto flat = render_mini_graph(std::vector<float>(60, 0), 60, 1, 0x0000FF, 0.8f, 0x00FF00, 0);
    ASSERT_TRUE(flat);
    ASSERT_EQ(flat->steps.size(), 3u);
    const DrawStep& line = flat->steps[0];
    EXPECT_EQ(line.kind, DrawKind::StrokePath);
    // Colour 0x0000FF comes out with 255 in the first channel, and the opacity of 0.8 becomes
    // alpha 204.
    EXPECT_EQ(line.paint.top, (PaintColour{255, 0, 0, 204}));
    EXPECT_FLOAT_EQ(line.path.front().x, 1.5f);
    EXPECT_FLOAT_EQ(line.path.back().x, 59);
    for (const PathStep& p : line.path) EXPECT_FLOAT_EQ(p.y, 28);
    EXPECT_EQ(flat->steps[1].paint.top, (PaintColour{0, 255, 0, 255}));
    EXPECT_FLOAT_EQ(flat->steps[2].path[0].x, 59 + 2.5f);  // the dot's rightmost point

    // Values under the floor stay low; a single value draws only the dot, at the right.
    const auto low = render_mini_graph({0.01f, 0.02f, no_value, -1}, 60, 1, 0, 1, 0, 0.1f);
    // With a floor of 0.1, the value 0.02 sits a fifth of the way up a 23 pixel span that starts
    // at y 5; NaN drops to the bottom at 28.
    EXPECT_FLOAT_EQ(low->steps[0].path[1].y, (1 - 0.2f) * 23 + 5);
    EXPECT_FLOAT_EQ(low->steps[0].path[2].y, 28);
    const auto one = render_mini_graph({0.5f}, 60, 1, 0, 1, 0, 0);
    // One value draws only the dot's two steps.
    EXPECT_EQ(one->steps.size(), 2u);
}

TEST(GraphImages, LineWithDot) {
    // Widths above 1024 and heights above 512 are refused.
    EXPECT_FALSE(render_graph_image({1}, 1025, 30, 1, 0, 0));
    EXPECT_FALSE(render_graph_image({1}, 60, 513, 1, 0, 0));
    const auto empty = render_graph_image({}, 56, 26, 1, 0, 0);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->steps.empty());

    std::vector<float> hundred(100, 0.5f);
    hundred[40] = 2;
    hundred[41] = -1;
    hundred[42] = no_value;
    // Only the newest 60 of 100 values are drawn; 2 is clipped to the top inset of 4.5, and -1 and
    // NaN to the bottom.
    const auto g = render_graph_image(hundred, 120, 40, 1, 0, 0);
    ASSERT_TRUE(g);
    const DrawStep& line = g->steps[0];
    EXPECT_FLOAT_EQ(line.path[0].x, 0);  // the oldest of the newest 60
    EXPECT_FLOAT_EQ(line.path[0].y, 4.5f);  // 2 is drawn at the top
    EXPECT_FLOAT_EQ(line.path[1].cy, 40 - 4.5f);  // -1 at the bottom (a control point)
    EXPECT_FLOAT_EQ(line.path[2].cy, 40 - 4.5f);  // NaN too
    EXPECT_EQ(line.path.size(), 60u);            // move, 58 curves, the last line
    EXPECT_EQ(line.path.back().verb, PathVerb::Line);
    EXPECT_EQ(line.cap, LineCap::Round);

    const auto ten = render_graph_image(std::vector<float>(10, 0.5f), 120, 40, 1, 0, 0);
    // Ten values end at the right inset and step back by right/59 per value.
    const float right = 120 - 4.5f;
    EXPECT_FLOAT_EQ(ten->steps[0].path[0].x, right - 9 * right / 59);
}

TEST(GraphImages, AreaGraph) {
    EXPECT_FALSE(render_area_graph_image({1, 1}, 4097, 30, 1, 0));
    // Two 24-bit colours are packed side by side; their hex digits come out in reverse channel
    // order.
    const uint64_t colours = 0x112233ull | (0x445566ull << 24);
    const auto one = render_area_graph_image({0.5f}, 200, 60, 1, colours);
    ASSERT_TRUE(one);
    // One value draws three rectangles in the upper packed colour.
    ASSERT_EQ(one->steps.size(), 3u);
    for (const DrawStep& s : one->steps) {
        EXPECT_EQ(s.kind, DrawKind::FillRect);
        EXPECT_EQ(s.paint.top, (PaintColour{0x66, 0x55, 0x44, 255}));
    }
    const auto two = render_area_graph_image({0.0f, 1.0f}, 200, 60, 1, colours);
    // Two values add a gradient area, from alpha 84 at y 2 down to 6 at the bottom, and a line
    // ending at the right edge at y 2.
    ASSERT_EQ(two->steps.size(), 5u);
    const DrawStep& area = two->steps[3];
    EXPECT_TRUE(area.paint.gradient);
    EXPECT_EQ(area.paint.top, (PaintColour{0x33, 0x22, 0x11, 84}));
    EXPECT_EQ(area.paint.bottom.alpha, 6);
    EXPECT_FLOAT_EQ(area.paint.top_y, 2);
    EXPECT_FLOAT_EQ(area.paint.bottom_y, 60);
    EXPECT_FLOAT_EQ(two->steps[4].path.back().x, 200);
    EXPECT_FLOAT_EQ(two->steps[4].path.back().y, 59 - 57);
}
