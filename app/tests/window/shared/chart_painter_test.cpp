// The chart painter replays drawings onto premultiplied RGBA images; the image store hands out
// the newest picture per name.
#include <QImage>
#include <gtest/gtest.h>

#include "history/charts.h"
#include "window/shared/chart_images.h"
#include "window/shared/chart_painter.h"

namespace {

ChartPalette test_palette() {
    ChartPalette p{};
    for (size_t i = 1; i < p.size(); ++i) p[i] = static_cast<uint8_t>(40 + i * 6);
    return p;
}

// The RGBA bytes of a pixel as stored.
std::array<uint8_t, 4> pixel(const QImage& image, int x, int y) {
    const uchar* p = image.constScanLine(y) + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

bool row_transparent(const QImage& image, int y, int from_x, int to_x) {
    for (int x = from_x; x < to_x; ++x)
        if (pixel(image, x, y)[3] != 0) return false;
    return true;
}

}  // namespace

TEST(ChartPainter, GridRowsAndTransparency) {
    for (const float scale : {1.0f, 1.5f}) {
        const StackedChart chart = render_stacked_chart({}, ChartMetric::Processor, 300, 178, scale, test_palette(), 60);
        ASSERT_TRUE(chart.drawing);
        const QImage image = paint_chart(*chart.drawing);
        ASSERT_EQ(image.format(), QImage::Format_RGBA8888_Premultiplied);
        ASSERT_EQ(image.width(), chart.drawing->width);
        std::set<int> grid_rows;
        for (const DrawStep& step : chart.drawing->steps)
            for (int y = step.y; y < step.y + step.height; ++y) grid_rows.insert(y);
        const int mid = image.width() / 2;
        for (int y = 0; y < image.height(); ++y) {
            const auto p = pixel(image, mid, y);
            EXPECT_EQ(p[3], grid_rows.contains(y) ? 255 : 0) << "row " << y << " at scale " << scale;
        }
        // Left of the plot: nothing.
        for (int y = 0; y < image.height(); ++y) EXPECT_TRUE(row_transparent(image, y, 0, static_cast<int>(chart.plot_left * scale) - 1));
        // The baseline in its own colour.
        const auto base = pixel(image, mid, chart.drawing->steps.front().y);
        const PaintColour expected = palette_colour(test_palette(), 8);
        EXPECT_EQ(base, (std::array<uint8_t, 4>{expected.red, expected.green, expected.blue, 255}));
    }
}

TEST(ChartPainter, BandInsideIsPremultipliedAt230) {
    // A flat band at half the scale, one colour; no edge line (the stroke is tested apart).
    ChartSeries band{"a", "a", std::vector<float>(60, 0.025f), 1};
    StackedChart chart = render_stacked_chart({band}, ChartMetric::Processor, 400, 178, 1, test_palette(), 60);
    ASSERT_TRUE(chart.drawing);
    std::erase_if(chart.drawing->steps, [](const DrawStep& s) { return s.kind != DrawKind::FillPath; });
    const QImage image = paint_chart(*chart.drawing);
    const int x = static_cast<int>(chart.plot_left + chart.plot_width / 2);
    const int y = static_cast<int>(6 + chart.plot_height * 0.75);  // inside the band's lower half
    const auto p = pixel(image, x, y);
    const PaintColour c = palette_colour(test_palette(), 1);
    EXPECT_EQ(p[3], 230);
    EXPECT_NEAR(p[0], c.red * 230 / 255, 1);
    EXPECT_NEAR(p[1], c.green * 230 / 255, 1);
    EXPECT_NEAR(p[2], c.blue * 230 / 255, 1);
    // Above the band: transparent.
    EXPECT_EQ(pixel(image, x, static_cast<int>(6 + chart.plot_height * 0.25))[3], 0);
}

TEST(ChartPainter, GradientAndStroke) {
    const auto graph = render_area_graph_image(std::vector<float>(60, 0.3f), 64, 40, 1, 0x0000FFull | (0x808080ull << 24));
    ASSERT_TRUE(graph);
    const QImage image = paint_chart(*graph);
    // The shade fades towards the bottom, the line is opaque blue.
    const auto upper = pixel(image, 32, 29), lower = pixel(image, 32, 38);
    EXPECT_GT(upper[3], lower[3]);
    EXPECT_GT(lower[3], 0);
    const int line_y = static_cast<int>(39 - 0.3 * 37);
    const auto line = pixel(image, 32, line_y);
    EXPECT_GE(line[3], 200);
    EXPECT_GE(line[0], line[2] + 100);  // red channel: 0x0000FF packs red in byte 0
    EXPECT_TRUE(paint_chart(ChartDrawing{}).isNull());
}

TEST(ChartImages, NewGenerationOnlyWhenPixelsDiffer) {
    ChartImageStore store;
    QImage a(8, 8, QImage::Format_RGBA8888_Premultiplied);
    a.fill(Qt::red);
    const QString first = store.publish(QStringLiteral("now-tile-0"), a);
    EXPECT_TRUE(first.startsWith(QStringLiteral("image://charts/now-tile-0/")));
    QImage same = a.copy();
    EXPECT_EQ(store.publish(QStringLiteral("now-tile-0"), same), first);
    QImage b = a.copy();
    b.setPixelColor(3, 3, Qt::blue);
    const QString second = store.publish(QStringLiteral("now-tile-0"), b);
    EXPECT_NE(second, first);

    ChartImageProvider provider{std::shared_ptr<const ChartImageStore>(&store, [](const ChartImageStore*) {})};
    QSize size;
    const QImage served = provider.requestImage(second.mid(QStringLiteral("image://charts/").size()), &size, {});
    EXPECT_EQ(served, b);
    EXPECT_EQ(size, QSize(8, 8));
    // The newest picture whatever generation the address names; none for an unknown name.
    EXPECT_EQ(provider.requestImage(QStringLiteral("now-tile-0/1"), nullptr, {}), b);
    EXPECT_TRUE(provider.requestImage(QStringLiteral("now-chart/1"), nullptr, {}).isNull());
    EXPECT_EQ(store.publish(QStringLiteral("now-tile-0"), QImage()), QString());
    EXPECT_TRUE(store.image(QStringLiteral("now-tile-0")).isNull());
}

// Pictures published from drawings: an equal drawing is not painted again, a new one is painted
// over the pixels the name showed two pictures ago (when nothing else holds them) and must then
// look exactly like a fresh paint, and an image someone still holds is never painted over.
TEST(ChartImages, PublishedDrawingsMatchAFreshPaint) {
    auto square = [](int32_t x, int32_t y, int32_t side, PaintColour colour) {
        DrawStep step;
        step.anti_alias = false;
        step.x = x;
        step.y = y;
        step.width = step.height = side;
        step.paint.top = step.paint.bottom = colour;
        return ChartDrawing{12, 12, {step}};
    };
    const ChartDrawing a = square(0, 0, 6, {255, 0, 0, 255});
    const ChartDrawing b = square(6, 6, 6, {0, 0, 255, 200});
    const ChartDrawing c = square(3, 3, 2, {0, 255, 0, 255});
    ChartDrawing c_again = c;  // another drawing with the same pixels
    c_again.steps.push_back(square(0, 0, 0, {0, 0, 0, 255}).steps.front());
    const ChartDrawing empty{0, 12, {}};

    struct Case {
        const ChartDrawing* drawing;
        bool new_address;
    };
    const Case cases[] = {{&a, true}, {&a, false}, {&b, true}, {&c, true}, {&c_again, false}, {&a, true}, {&b, true}};
    ChartImageStore store;
    const QString name = QStringLiteral("now-chart");
    QString last;
    const QImage held = [&] {
        store.publish_drawings({{name, &a}});
        return store.image(name);  // as the scene graph keeps a loaded picture
    }();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const qint64 key = store.image(name).cacheKey();
        const QString address = store.publish_drawings({{name, cases[i].drawing}}).front();
        EXPECT_EQ(address != last, cases[i].new_address || i == 0) << i;
        EXPECT_EQ(store.image(name), paint_chart(*cases[i].drawing)) << i;
        if (!cases[i].new_address && i > 0) {
            EXPECT_EQ(store.image(name).cacheKey(), key) << i;  // not painted again
        }
        last = address;
    }
    EXPECT_EQ(held, paint_chart(a));

    // Several names in one call; no drawing or one without pixels forgets its name.
    const std::vector<QString> addresses =
        store.publish_drawings({{name, nullptr}, {QStringLiteral("now-tile-0"), &c}, {QStringLiteral("now-tile-1"), &empty}});
    EXPECT_EQ(addresses[0], QString());
    EXPECT_TRUE(store.image(name).isNull());
    EXPECT_TRUE(addresses[1].startsWith(QStringLiteral("image://charts/now-tile-0/")));
    EXPECT_EQ(store.image(QStringLiteral("now-tile-0")), paint_chart(c));
    EXPECT_EQ(addresses[2], QString());
    EXPECT_TRUE(store.image(QStringLiteral("now-tile-1")).isNull());
}
