// The sensor sections of the System info page: their geometry from rows the test writes, every
// driver state through the real page model into the real window, the footer's button and the
// live refresh that keeps every instance.
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "component_host.h"
#include "hardware/sensor_sections.h"
#include "hardware/system_info_page.h"
#include "qt_test_support.h"
#include "window/shared/color_scheme_data.h"
#include "window/shared/main_window.h"
#include "window/shared/ui_thread.h"
#include "window/shell/view.h"
#include "window/system_info/summary_page_data.h"
#include "window/system_info/system_info_glue.h"

namespace {

// The scale's band spans 0.2 to 0.6 of the bar, and the negative mark draws no warning zone, as
// MeterForms checks.
OverviewMeter scaled_meter(const char* label, double now_pos) {
    OverviewMeter meter;
    meter.label = label;
    meter.now = "42 %";
    meter.has_stats = true;
    meter.stats = {"lowest 10 %", "highest 90 %", "10", "90", now_pos, 0.2, 0.6, -1};
    return meter;
}

// Each core has only one bar because its last field is false; the busiest note goes beside or
// below the columns depending on the core count.
OverviewSection cores_section(size_t cores) {
    OverviewSection section;
    section.busiest = "Core 2 is the busiest.";
    for (size_t i = 0; i < cores; ++i) section.cores.push_back({"3.0", 0.5, 0.25, false});
    return section;
}

// A section row as QML sees it, written into the page's model and shown by one section.
struct SectionHost {
    // Owns the window and the holder whose page model the QML frames read.
    ComponentHost host;
    QQuickItem* section = nullptr;

    // Replaces the model's rows with this one row, so the new frame shows exactly one section,
    // then finds that section inside the frame. Returns null and leaves section null when the
    // frame could not be made.
    QQuickItem* show(const OverviewSection& row, double width = 700) {
        host.holder.summary_page_data().part_sensors().rewrite({row});
        host.made.clear();
        QQuickItem* frame = host.make(
            QStringLiteral("SensorSectionFrame { width: %1; model: SummaryPageData.part_sensors }").arg(width));
        section = frame ? find_child(frame, "SensorSection") : nullptr;
        return section;
    }
    // Wraps the meter in an otherwise empty section, so its width is the whole row width and no
    // caption sits above it.
    QQuickItem* meter(const OverviewMeter& row, double row_width) {
        OverviewSection section;
        section.meters = {row};
        show(section, row_width);
        return find_child(this->section, "SensorMeter");
    }
};

// Maps the item's origin into the ancestor, so offsets of every level in between add up.
double y_in(QQuickItem* item, QQuickItem* ancestor) { return item->mapToItem(ancestor, {0, 0}).y(); }

}  // namespace

TEST(SensorView, SectionShapes) {
    // Drains warnings left by earlier tests, so the check at the end sees only this test's
    // warnings.
    take_qt_warnings();
    SectionHost h;
    // Nothing but the divider.
    ASSERT_NE(h.show(OverviewSection{}), nullptr);
    // An empty section is 21 px: the divider and its spacing.
    EXPECT_EQ(h.section->height(), 21);

    // Caption only: 13, the caption, the 8 px gap, 8.
    OverviewSection caption;
    caption.title = "Processor";
    h.show(caption);
    QQuickItem* label = find_child(h.section, "CaptionLabel");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->property("text").toString(), "Processor");
    EXPECT_EQ(y_in(label, h.section), 13);
    // For example, a 17.3 px label rounds up to 18, giving 13 + 18 + 8 + 8 = 47.
    EXPECT_EQ(h.section->height(), 13 + std::ceil(label->height()) + 8 + 8);

    // The memory shape: caption, one meter, the meters note with its divider 7 px above it.
    OverviewSection memory = caption;
    memory.title = "Memory";
    memory.meters = {scaled_meter("In use", 0.4)};
    memory.note = "6.0 of 16 GB in use";
    h.show(memory);
    QQuickItem* note = find_child(h.section, "MetersNote");
    ASSERT_NE(note, nullptr);
    const QQuickItem* meter = find_child(h.section, "SensorMeter");
    EXPECT_EQ(meter->height(), 34);
    // The note begins right where the 34 px meter ends.
    EXPECT_EQ(y_in(note, h.section), y_in(find_child(h.section, "SensorMeter"), h.section) + 34);
    EXPECT_EQ(note->childItems().front()->height(), 1);   // the divider
    EXPECT_EQ(note->childItems().back()->y(), 7);         // the note

    // Ten meters take 340 px.
    OverviewSection ten;
    ten.meters.assign(10, scaled_meter("Load", 0.5));
    h.show(ten);
    // Each meter is 34 px, so ten add 340 to the 21 px base.
    EXPECT_EQ(h.section->height(), 21 + 340);

    // Bars: 10 cores give 9 px columns 8 apart with the note beside; 11 give 5 px, 4 apart, note below.
    const struct {
        size_t cores;
        double bar_width, gap;
        bool beside;
    } bars[] = {{10, 9, 8, true}, {11, 5, 4, false}};
    for (const auto& b : bars) {
        h.show(cores_section(b.cores));
        const auto columns = find_all(h.section, "SensorBarColumn");
        ASSERT_EQ(columns.size(), b.cores);
        // The gap is measured from the first column's right edge to the second column's left edge.
        EXPECT_EQ(columns[1]->x() - columns[0]->x() - columns[0]->width(), b.gap) << b.cores;
        EXPECT_EQ(find_child(columns[0], "SensorBarTrack")->width(), b.bar_width) << b.cores;
        // The beside and below notes exclude each other, so exactly one of them exists for any
        // core count that has bars.
        EXPECT_EQ(find_child(h.section, "BarsNoteBeside") != nullptr, b.beside) << b.cores;
        EXPECT_EQ(find_child(h.section, "BarsNoteBelow") != nullptr, !b.beside) << b.cores;
    }
    // A bar note without bars shows nowhere.
    OverviewSection lone_note;
    lone_note.busiest = "Core 2 is the busiest.";
    h.show(lone_note);
    EXPECT_EQ(find_child(h.section, "BarsNoteBeside"), nullptr);
    EXPECT_EQ(find_child(h.section, "BarsNoteBelow"), nullptr);
    // Without columns, the note adds nothing, and the section stays at its empty height.
    EXPECT_EQ(h.section->height(), 21);
    const QStringList warnings = take_qt_warnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST(SensorView, BarsAreHeldToTheirTrack) {
    take_qt_warnings();
    SectionHost h;
    const struct {
        double value;
        double fill;
    } cases[] = {{0, 2}, {0.5, 20}, {1, 40}, {1.7, 40}, {-0.3, 2}, {std::nan(""), 2}};
    for (const auto& c : cases) {
        OverviewSection section;
        // The first core carries the value as its only bar; the second carries it as its second
        // bar, so both bars go through the same clamping.
        section.cores = {{"3.0", c.value, 0, false}, {"3.1", 0.5, c.value, true}};
        h.show(section);
        const auto columns = find_all(h.section, "SensorBarColumn");
        ASSERT_EQ(columns.size(), 2u);
        const auto first = find_all(columns[0], "SensorBarFill");
        const auto second = find_all(columns[1], "SensorBarFill");
        ASSERT_EQ(first.size(), 1u) << "a second bar only with has_second_value";
        ASSERT_EQ(second.size(), 2u);
        EXPECT_EQ(first[0]->height(), c.fill) << c.value;
        // Fills rise from the bottom: 0.5 gives a 20 px fill at y 20.
        EXPECT_EQ(first[0]->y(), 40 - c.fill) << c.value;
        EXPECT_EQ(second[1]->height(), c.fill) << c.value;
    }
    EXPECT_TRUE(take_qt_warnings().isEmpty());
}

TEST(SensorView, MeterForms) {
    take_qt_warnings();
    SectionHost h;
    // The bar is the row less 268 px.
    const auto bar_of = [&](const OverviewMeter& row, double bar_width) {
        QQuickItem* meter = h.meter(row, bar_width + 268);
        return meter ? find_child(meter, "ScaleBar") : nullptr;
    };
    // The marker never leaves the bar by more than 2 px.
    for (const auto& [now, x] : {std::pair{0.0, -2.0}, {1.0, 188.0}, {0.5, 93.0}, {1.4, 188.0}}) {
        QQuickItem* bar = bar_of(scaled_meter("Load", now), 200);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(find_child(bar, "ScaleMarker")->x(), x) << now;
    }
    // Wide labels from 150 px on.
    for (double width : {149.9, 150.0}) {
        QQuickItem* bar = bar_of(scaled_meter("Load", 0.5), width);
        EXPECT_EQ(find_child(bar, "ScaleLowText")->property("text").toString(), width >= 150 ? "lowest 10 %" : "10");
        EXPECT_EQ(find_child(bar, "ScaleHighText")->property("text").toString(), width >= 150 ? "highest 90 %" : "90");
    }
    // The band is at least 2 px; the zone from its mark to the end; none below 0.
    OverviewMeter band = scaled_meter("Load", 0.5);
    // Swapped ends: the band still comes out 2 px wide, placed at 0.6 × 200 = 120.
    band.stats.min_pos = 0.6;
    band.stats.max_pos = 0.2;
    QQuickItem* bar = bar_of(band, 200);
    EXPECT_EQ(find_child(bar, "ScaleBand")->width(), 2);
    EXPECT_EQ(find_child(bar, "ScaleBand")->x(), 120);
    // A mark of -1 gives no zone. Mark 0 fills the whole 200 px; mark 0.8 starts at 160 and is 40
    // px wide. A near-comparison absorbs floating-point error from the position product.
    for (const auto& [mark, x] : {std::pair{-1.0, -1.0}, {0.0, 0.0}, {0.8, 160.0}}) {
        OverviewMeter zone = scaled_meter("Temperature", 0.5);
        zone.stats.mark_pos = mark;
        QQuickItem* warn = find_child(bar_of(zone, 200), "ScaleWarnZone");
        EXPECT_EQ(warn != nullptr, mark >= 0) << mark;
        if (warn) {
            EXPECT_NEAR(warn->x(), x, 1e-9);
            EXPECT_NEAR(warn->width(), 200 - x, 1e-9);
        }
    }
    // A position that is not a number hides what it places.
    OverviewMeter none = scaled_meter("Load", std::nan(""));
    none.stats.mark_pos = std::nan("");
    bar = bar_of(none, 200);
    EXPECT_EQ(find_child(bar, "ScaleMarker"), nullptr);
    EXPECT_EQ(find_child(bar, "ScaleWarnZone"), nullptr);

    // The value's colour by level (dark scheme).
    h.host.holder.color_scheme_data().set_color_scheme(1);
    // Only levels 2 and 3 change the value's colour; levels 0, 1 and 4 keep the plain text colour
    // of the dark scheme.
    for (const auto& [level, colour] : {std::pair{0, "#eceff3"}, {1, "#eceff3"}, {2, "#e0b050"}, {3, "#ef7070"}, {4, "#eceff3"}}) {
        OverviewMeter row = scaled_meter("Temperature", 0.5);
        row.level = level;
        QQuickItem* meter = h.meter(row, 500);
        EXPECT_EQ(find_child(meter, "MeterBoldValue")->property("color").value<QColor>().name(), colour) << level;
    }
    // Note form, plain form; the trend cell keeps its 64 px without a graph.
    OverviewMeter gap;
    gap.label = "Temperature";
    gap.note = "Needs the sensor driver. Windows shows it only to drivers.";
    gap.has_stats = true;
    QQuickItem* meter = h.meter(gap, 500);
    EXPECT_EQ(find_child(meter, "MeterNote")->property("text").toString(), QString::fromStdString(gap.note));
    EXPECT_EQ(find_child(meter, "ScaleBar"), nullptr);
    OverviewMeter plain;
    plain.label = "Link";
    plain.now = "1 Gbit/s";
    meter = h.meter(plain, 500);
    EXPECT_EQ(find_child(meter, "MeterValue")->property("text").toString(), "1 Gbit/s");
    // The trend cell keeps its 64 px at the row's right end (x 436 of 500) even though an empty
    // graph leaves no MeterTrend in it.
    meter = h.meter(scaled_meter("Load", 0.5), 500);
    QQuickItem* trend_cell = find_child(meter, "MeterTrendCell");
    ASSERT_NE(trend_cell, nullptr);
    EXPECT_EQ(trend_cell->width(), 64);
    EXPECT_EQ(trend_cell->mapToItem(meter, {0, 0}).x(), 500 - 64);
    EXPECT_EQ(find_child(meter, "MeterTrend"), nullptr);

    // The first meter has no rule when nothing stands above it.
    const auto rule_of = [](QQuickItem* m) { return m->childItems().front()->isVisible(); };
    // This is the lone meter of an uncaptioned section, so nothing stands above it.
    EXPECT_FALSE(rule_of(meter));
    OverviewSection captioned;
    captioned.title = "Processor";
    captioned.meters = {scaled_meter("Load", 0.5), scaled_meter("Clock", 0.5)};
    h.show(captioned);
    const auto meters = find_all(h.section, "SensorMeter");
    ASSERT_EQ(meters.size(), 2u);
    // With a caption above, even the first meter draws its rule.
    EXPECT_TRUE(rule_of(meters[0]));
    EXPECT_TRUE(rule_of(meters[1]));
    const QStringList warnings = take_qt_warnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST(SensorView, FooterAndItsButton) {
    take_qt_warnings();
    SectionHost h;
    OverviewSection board;
    board.status = "Board sensors need the PawnIO driver.";
    board.action_label = "Set up sensors (downloads from GitHub)";
    board.action = 1;
    h.show(board);
    QQuickItem* footer = find_child(h.section, "SensorFooter");
    ASSERT_NE(footer, nullptr);
    // A status alone makes a 48 px footer, with no divider because nothing precedes it.
    EXPECT_EQ(footer->height(), 48);
    EXPECT_EQ(find_child(footer, "SensorFooterDivider"), nullptr) << "nothing above it";

    // Each way of pressing sends the row's code once, 0 included.
    QSignalSpy presses(&h.host.holder.summary_page_data(), &SummaryPageData::set_up_sensors);
    // Code 0 is included to show it is still sent, not taken as "no action".
    for (int code : {1, 0, 2}) {
        board.action = code;
        h.show(board);
        QQuickItem* button = find_child(h.section, "TextButton");
        ASSERT_NE(button, nullptr);
        // Cleared after show, so only the three presses below are counted.
        presses.clear();
        // A mouse press at the button's centre, converted to scene coordinates.
        QTest::mouseClick(h.host.window, Qt::LeftButton, {},
                          button->mapToScene({button->width() / 2, button->height() / 2}).toPoint());
        QQuickItem* ring = find_child(button, "FocusRingArea");
        // Keyboard press: the focus ring area takes tab focus, then Space activates it.
        ring->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(h.host.window, Qt::Key_Space);
        // The third press goes through the accessibility press action.
        QAccessible::queryAccessibleInterface(button)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // Lets queued signals arrive before they are counted.
        h.host.settle();
        ASSERT_EQ(presses.size(), 3) << code;
        for (const auto& press : presses) EXPECT_EQ(press.at(0).toInt(), code);
    }

    // Without a status there is no footer, even with a button label.
    board.status.clear();
    h.show(board);
    EXPECT_EQ(find_child(h.section, "SensorFooter"), nullptr);
    // Under a meter the footer has its divider.
    board.status = "Board sensors need the PawnIO driver.";
    board.meters = {scaled_meter("Load", 0.5)};
    h.show(board);
    EXPECT_NE(find_child(h.section, "SensorFooterDivider"), nullptr);
    const QStringList warnings = take_qt_warnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

namespace {

// Four cores, matching the four cores that sample_with gives, so readings and inventory line up.
HardwareInfo sensor_inventory() {
    HardwareInfo info;
    ProcessorInfo processor;
    processor.name = "Test Processor 8000";
    processor.performance_cores = 4;
    processor.threads = 8;
    info.processor = processor;
    info.total_memory = 16ull << 30;
    return info;
}

// The page model of the window fed with readings the test sets, on the part it picks.
struct StateWindow {
    ComponentHost host;
    // Owns the view that build_system_info_page reads and fills.
    UiThread ui;

    StateWindow() {
        auto view = std::make_unique<View>();
        // Points the view at the host's holder, so the page build writes into the same models the
        // window shows.
        view->globals = &host.holder;
        view->current_page = PageId::SystemInfo;
        view->system_info.inventory = sensor_inventory();
        ui.set_view(std::move(view));
        host.holder.main_window().set_current_page(7);
        // Lets the window load the page before any test writes into it.
        host.settle();
    }
    View& view() { return *ui.view_for_tests(); }
    // Records the sample's readings and shows the part.
    void show(const HardwareSample& sample, PartKind part, bool elevated = false) {
        View& v = view();
        v.elevated = elevated;
        v.system_part = static_cast<uint8_t>(part);
        v.system_info.sample = sample;
        record_sensor_readings(v.system_info.history, sensor_readings(sample, *v.system_info.inventory));
        build_system_info_page(v);
        host.settle();
    }
    const OverviewSection& last_section() { return host.holder.summary_page_data().part_sensors().rows().back(); }
    // The last SensorSection anywhere in the window, or null when none is shown.
    QQuickItem* last_shown() {
        const auto sections = find_all(host.window->contentItem(), "SensorSection");
        return sections.empty() ? nullptr : sections.back();
    }
};

HardwareSample sample_with(DriverStatus::Kind driver, SuperIoStatus superio = {}) {
    HardwareSample sample;
    sample.driver.kind = driver;
    // Only a refused driver carries a reason, the text the refused case looks for in the status.
    if (driver == DriverStatus::Kind::Refused) sample.driver.reason = "its library would not load";
    sample.superio = superio;
    sample.cpu_load = 0.3f;
    sample.cpu_clock = 3000;
    sample.cpu_effective_clock = 2800;
    sample.cores.resize(4, CoreFigures{{0.3f, 0.1f}, 3000, 2900});
    sample.mem_total = 16ull << 30;
    sample.mem_used = 6ull << 30;
    return sample;
}

}  // namespace

TEST(SensorView, DriverStatesAsTheWindowShowsThem) {
    take_qt_warnings();
    StateWindow w;
    // With the modules present, the board section can offer setting up the driver.
    w.view().system_info.modules = true;  // a build that carries the driver's modules
    using D = DriverStatus::Kind;
    using S = SuperIoStatus::Kind;
    const struct {
        const char* name;
        HardwareSample sample;
        bool elevated;
        const char* in_status;  // a part of the board section's sentence
        const char* button;
        int action;
    } cases[] = {
        {"unknown", sample_with(D::Unknown), false, "", "", 0},
        {"not installed", sample_with(D::NotInstalled), false, "", "Set up sensors (downloads from GitHub)", 1},
        {"needs admin", sample_with(D::NeedsAdmin), false, "", "Restart as administrator", 2},
        {"needs admin, elevated", sample_with(D::NeedsAdmin), true, "", "Restart as administrator", 2},
        {"refused", sample_with(D::Refused), false, "its library would not load", "", 0},
        {"ready, no chip", sample_with(D::Ready, {S::NoChip, 0, ""}), true, "", "", 0},
        {"ready, unknown chip", sample_with(D::Ready, {S::UnknownChip, 0xD42A, ""}), true, "(ID D42A)", "", 0},
        {"ready, failed", sample_with(D::Ready, {S::Failed, 0, "the chip did not answer"}), true, "", "", 0},
    };
    // An empty in_status is always found at position 0, so those cases check only the button and
    // its action code. The codes in the table are 1 for setting up, 2 for restarting as
    // administrator, and 0 for none.
    for (const auto& c : cases) {
        w.show(c.sample, PartKind::Board, c.elevated);
        const OverviewSection& row = w.last_section();
        QQuickItem* shown = w.last_shown();
        ASSERT_NE(shown, nullptr) << c.name;
        EXPECT_NE(row.status.find(c.in_status), std::string::npos) << c.name << ": " << row.status;
        EXPECT_EQ(row.action_label, c.button) << c.name;
        EXPECT_EQ(row.action, c.action) << c.name;
        // The window shows the row as given.
        QQuickItem* footer = find_child(shown, "SensorFooter");
        EXPECT_EQ(footer != nullptr, !row.status.empty()) << c.name;
        QQuickItem* button = find_child(shown, "TextButton");
        EXPECT_EQ(button ? button->property("label").toString().toStdString() : std::string(), row.action_label) << c.name;
        EXPECT_EQ(find_all(shown, "SensorMeter").size(), row.meters.size()) << c.name;
    }

    // A set-up under way: its line, no button, no board meters; a failed one offers the button again.
    w.view().system_info.setup = {SensorSetupLine::Kind::Progress, downloading_driver_text, false};
    w.show(sample_with(D::NotInstalled), PartKind::Board);
    EXPECT_EQ(w.last_section().status, downloading_driver_text);
    EXPECT_EQ(find_child(w.last_shown(), "TextButton"), nullptr);
    EXPECT_TRUE(find_all(w.last_shown(), "SensorMeter").empty());
    // A not-started line brings the button back.
    w.view().system_info.setup = setup_not_started_line();
    w.show(sample_with(D::NotInstalled), PartKind::Board);
    EXPECT_NE(find_child(w.last_shown(), "TextButton"), nullptr);
    // Cleared so the processor check below sees no set-up line.
    w.view().system_info.setup = {};

    // The processor without the driver: its meters, then two gap lines in place of values.
    w.show(sample_with(D::NotInstalled), PartKind::Processor);
    std::vector<std::string> labels;
    std::map<std::string, std::string> notes;
    // Collects labels across every row; the map keeps one note per label, so a repeated label
    // would keep the last one.
    for (const OverviewSection& section : w.host.holder.summary_page_data().part_sensors().rows())
        for (const OverviewMeter& meter : section.meters) {
            labels.push_back(meter.label);
            notes[meter.label] = meter.note;
        }
    for (const char* label : {"Clock", "Effective clock", "Load"})
        EXPECT_NE(std::find(labels.begin(), labels.end(), label), labels.end()) << label;
    EXPECT_EQ(notes["Temperature"], "Needs the sensor driver. Windows shows it only to drivers.");
    EXPECT_EQ(notes["Power"], "Needs the sensor driver.");
    std::vector<QString> shown_notes;
    for (QQuickItem* note : find_all(w.host.window->contentItem(), "MeterNote"))
        shown_notes.push_back(note->property("text").toString());
    // The Power gap note also reaches the window as a MeterNote item.
    EXPECT_NE(std::find(shown_notes.begin(), shown_notes.end(), "Needs the sensor driver."), shown_notes.end());
    const QStringList warnings = take_qt_warnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST(SensorView, ABuildWithoutTheDriverModulesOffersNoDriver) {
    take_qt_warnings();
    StateWindow w;
    w.view().system_info.modules = false;
    std::vector<std::string> started;
    // Any attempt to start a download thread is recorded and made to fail, so `started` shows
    // whether one was tried.
    w.view().system_info.start_thread = [&](std::string name, std::function<void()>) -> Result<NamedThread> {
        started.push_back(std::move(name));
        return Error{"The system refused the thread.", 8};
    };
    using D = DriverStatus::Kind;
    const struct {
        const char* name;
        HardwareSample sample;
        PartKind part;
    } cases[] = {
        {"processor, not installed", sample_with(D::NotInstalled), PartKind::Processor},
        {"processor, installed", sample_with(D::Ready, {SuperIoStatus::Kind::Failed, 0, "its module is not in this build"}),
         PartKind::Processor},
        {"board, not installed", sample_with(D::NotInstalled), PartKind::Board},
        {"board, needs admin", sample_with(D::NeedsAdmin), PartKind::Board},
        {"board, installed", sample_with(D::Ready, {SuperIoStatus::Kind::Failed, 0, "its module is not in this build"}),
         PartKind::Board},
    };
    // Whatever the driver state and part, the result is one row with the same status, no meter
    // notes, a footer and no button.
    for (const auto& c : cases) {
        w.show(c.sample, c.part);
        const auto& rows = w.host.holder.summary_page_data().part_sensors().rows();
        ASSERT_EQ(rows.size(), 1u) << c.name;
        EXPECT_EQ(rows[0].status, "This copy of Varnoke cannot read processor or board sensors.") << c.name;
        for (const OverviewMeter& meter : rows[0].meters) EXPECT_EQ(meter.note, "") << c.name << ": " << meter.label;
        QQuickItem* shown = w.last_shown();
        ASSERT_NE(shown, nullptr) << c.name;
        EXPECT_NE(find_child(shown, "SensorFooter"), nullptr) << c.name;
        EXPECT_EQ(find_child(shown, "TextButton"), nullptr) << c.name;
        EXPECT_TRUE(find_all(shown, "MeterNote").empty()) << c.name;
    }
    // Asked anyway, nothing is downloaded.
    set_up_sensors(w.view(), 1);
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(w.view().system_info.setup, SensorSetupLine{});
    const QStringList warnings = take_qt_warnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST(SensorView, ALiveSampleKeepsEveryInstance) {
    StateWindow w;
    HardwareSample sample = sample_with(DriverStatus::Kind::NotInstalled);
    // A full minute of equal readings: only a new value changes a trend's pixels from here on.
    for (size_t i = 0; i <= SensorRing::capacity; ++i) w.show(sample, PartKind::Processor);
    // Item pointers of all three kinds in window order, so equality means no item was recreated.
    const auto instances = [&] {
        std::vector<QQuickItem*> all;
        for (const char* name : {"SensorSection", "SensorMeter", "SensorBarColumn"})
            for (QQuickItem* item : find_all(w.host.window->contentItem(), name)) all.push_back(item);
        return all;
    };
    const std::vector<QQuickItem*> before = instances();
    ASSERT_FALSE(before.empty());
    const auto trends = [&] {
        std::map<std::string, std::string> by_label;
        for (const OverviewSection& section : w.host.holder.summary_page_data().part_sensors().rows())
            for (const OverviewMeter& meter : section.meters) by_label[meter.label] = meter.graph;
        return by_label;
    };
    const auto trends_before = trends();
    EXPECT_FALSE(trends_before.at("Load").empty());

    // One reading changes: the same instances, one row announced, one new trend.
    QSignalSpy changed(w.host.holder.summary_page_data().part_sensors_model(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(w.host.holder.summary_page_data().part_sensors_model(), &QAbstractItemModel::modelReset);
    sample.cpu_load = 0.9f;
    w.show(sample, PartKind::Processor);
    // The same items stay in place: the row is updated in place, not rebuilt.
    EXPECT_EQ(instances(), before);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(reset.size(), 0);
    const auto trends_after = trends();
    // Only the Load trend differs; every other label's graph is unchanged.
    for (const auto& [label, graph] : trends_after)
        EXPECT_EQ(graph != trends_before.at(label), label == "Load") << label;
}
