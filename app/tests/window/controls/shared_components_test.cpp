// The small shared components in a real offscreen window: status marks, tags, the choice chip
// row and panel, the focus ring, and the program icon provider.
#include <QCoreApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "component_host.h"
#include "qt_test_support.h"
#include "window/shared/color_scheme_data.h"
#include "window/shared/main_window.h"
#include "window/shared/main_window_handle.h"
#include "window/shared/program_icons.h"
#include "window/shared/theme_data.h"
#include "window/shell/ui_globals_holder.h"
#include "window/shell/view.h"

namespace {

// Values handed to set_color_scheme; every expected colour in the tables below is tied to one of
// these two numbers, so they must match what the colour scheme data accepts.
constexpr int dark_scheme = 1;
constexpr int light_scheme = 2;

// The shared host with the colour scheme to switch and items found visible or not.
struct Components : ComponentHost {
    // Settling after the switch lets every binding that depends on the scheme re-evaluate before a
    // test reads a colour; reading straight after set_color_scheme could see the old scheme.
    void scheme(int value) {
        holder.color_scheme_data().set_color_scheme(value);
        settle();
    }
    // Depth-first, pre-order search over visual children (childItems) that returns the first item
    // with that objectName, hidden or not, or nullptr. A match deep inside the first child's
    // subtree wins over a direct match in a later child. Because visibility is not checked,
    // nullptr here means no such item exists at all, not merely that it is hidden.
    static QQuickItem* child(QQuickItem* from, const char* object_name) {
        for (QQuickItem* item : from->childItems()) {
            if (item->objectName() == QLatin1String(object_name)) return item;
            if (QQuickItem* found = child(item, object_name)) return found;
        }
        return nullptr;
    }
    // Collects matches in pre-order, keeping only those that report isVisible, so the counts and
    // positions the tests read are of what is shown. The search still descends into every child,
    // whether or not that child matched.
    static std::vector<QQuickItem*> all(QQuickItem* from, const char* object_name) {
        std::vector<QQuickItem*> out;
        for (QQuickItem* item : from->childItems()) {
            if (item->objectName() == QLatin1String(object_name) && item->isVisible()) out.push_back(item);
            for (QQuickItem* inner : all(item, object_name)) out.push_back(inner);
        }
        return out;
    }
};

// Reads the QML "color" property; an item without one gives a default, invalid QColor rather than
// failing.
QColor color_of(QObject* item) { return item->property("color").value<QColor>(); }

}  // namespace

// Levels 1, 2 and 3 each have their own colour per scheme, while 0, 4 and -1 all fall to the same
// muted colour. Out-of-range levels, on either side, are therefore expected to look like level 0.
TEST(SharedComponents, StatusMarksFollowLevelToneAndScheme) {
    Components c;
    QQuickItem* dot = c.make("StatusDot {}");
    QQuickItem* line = c.make("StatusLine {}");
    QQuickItem* tag = c.make("Tag { text: \"New\" }");
    // All three items are built once; each case below only changes properties, so the same
    // instances must follow every change of scheme and level.
    ASSERT_TRUE(dot && line && tag);
    struct Case {
        int scheme;
        int level;
        const char* color;
    };
    // Each case sets the scheme first and the level second; the two light-scheme rows for levels 1
    // to 3 differ from the dark ones, while level 0 has a muted colour in each scheme.
    const Case cases[] = {
        {dark_scheme, 1, "#5cc28a"},  {dark_scheme, 2, "#e0b050"},  {dark_scheme, 3, "#ef7070"},  {dark_scheme, 0, "#8b95a1"},
        {dark_scheme, 4, "#8b95a1"},  {dark_scheme, -1, "#8b95a1"}, {light_scheme, 1, "#1e8a52"}, {light_scheme, 2, "#8f5d00"},
        {light_scheme, 3, "#c83737"}, {light_scheme, 0, "#5e6772"},
    };
    for (const Case& k : cases) {
        c.scheme(k.scheme);
        dot->setProperty("level", k.level);
        line->setProperty("level", k.level);
        // One settle after both setProperty calls, so the dot and the line are both re-coloured
        // before either is read.
        c.settle();
        // name() gives #rrggbb without alpha, so only the RGB part of the colour is compared.
        EXPECT_EQ(color_of(dot).name(), k.color) << k.scheme << " " << k.level;
        // The status line's own colour is not checked; its first child item carries the level
        // colour.
        EXPECT_EQ(color_of(line->childItems().at(0)).name(), k.color) << k.scheme << " " << k.level;
    }
    // An empty status line still shows its circle and is 23 px wide.
    EXPECT_EQ(line->implicitWidth(), 23);
    // The status line is 22 high even with no text, so rows holding it keep a fixed height.
    EXPECT_EQ(line->height(), 22);

    // Only tone 1 gives the caution colour; the border and the text share it.
    c.scheme(dark_scheme);
    // Tones 0 and 2 both give the theme's accent, so only tone 1 is special; the scheme is fixed
    // to dark so the caution colour can be written out.
    for (const int tone : {0, 1, 2}) {
        tag->setProperty("tone", tone);
        c.settle();
        // border is a grouped property, reached as a QObject whose own color property is then
        // read.
        const QColor border = tag->property("border").value<QObject*>()->property("color").value<QColor>();
        const QColor expected = tone == 1 ? QColor("#e0b050") : c.holder.theme_data().accent();
        EXPECT_EQ(border, expected) << tone;
        EXPECT_EQ(color_of(tag->childItems().at(0)), expected) << tone;
    }
    EXPECT_EQ(tag->height(), 18);
    // The tag's width is its text's implicit width rounded up, plus 14 of padding; for example,
    // text 30.2 wide gives 31 + 14 = 45.
    EXPECT_EQ(tag->width(), std::ceil(tag->childItems().at(0)->implicitWidth()) + 14);
}

TEST(SharedComponents, ChoiceChipRowPacksChipsAndReportsCodes) {
    Components c;
    // The QML side reads this model as MainWindow.detail_actions_a, so it is filled before the row
    // is made and the row is built with three choices. Each record gives a label, then the code
    // that chosen reports, then a flag.
    RecordListModel<RowAction>& model = c.holder.main_window().detail_actions_a();
    model.replace({{"End", 1, true}, {"Make a rule", 40, false}, {"Disk and network", 42, false}});
    QQuickItem* row = c.make("ChoiceChipRow { width: 600; choices: MainWindow.detail_actions_a }");
    ASSERT_NE(row, nullptr);
    // Only visible chips count, so three means one chip per record.
    std::vector<QQuickItem*> chips = Components::all(row, "ChipButton");
    ASSERT_EQ(chips.size(), 3u);
    // The row is as tall as a single chip, which shows that all three chips fit on one line at
    // width 600.
    EXPECT_EQ(row->height(), 30);
    EXPECT_EQ(chips[0]->x(), 0);
    // Each chip starts 8 px after the right edge of the one before it; for example, chip 0 at 0
    // and 50 wide puts chip 1 at 58.
    for (size_t i = 1; i < chips.size(); ++i) EXPECT_EQ(chips[i]->x(), chips[i - 1]->x() + chips[i - 1]->width() + 8);
    for (QQuickItem* chip : chips) EXPECT_EQ(chip->height(), 30);

    // A string-based spy on the QML signal, so it needs the exact SIGNAL signature.
    QSignalSpy chosen(row, SIGNAL(chosen(int)));
    // Clicks 5 px in and halfway down the second chip, mapped to scene coordinates because QTest
    // works in window coordinates.
    QTest::mouseClick(c.window, Qt::LeftButton, {}, chips[1]->mapToScene(QPointF(5, 15)).toPoint());
    ASSERT_EQ(chosen.count(), 1);
    // The signal carries the record's code, 40, not the chip's index, 1.
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 40);

    // Removing the first choice moves the others left; an empty model leaves no height.
    const double second_width = chips[1]->width();
    model.replace({{"Make a rule", 40, false}, {"Disk and network", 42, false}});
    c.settle();
    chips = Components::all(row, "ChipButton");
    ASSERT_EQ(chips.size(), 2u);
    // The row places its chips when it is next polished.
    EXPECT_TRUE(QTest::qWaitFor([&] { return chips[1]->x() == second_width + 8; }, 120'000));
    EXPECT_EQ(chips[0]->x(), 0);
    EXPECT_EQ(chips[1]->x(), second_width + 8);
    model.replace({});
    c.settle();
    // With no choices the row gives no height at all, so a panel holding it does not keep an empty
    // band.
    EXPECT_EQ(row->height(), 0);
}

TEST(SharedComponents, ChoicePanelPlacesItsTitleByTheDot) {
    Components c;
    // Two choices with codes 100 and 0, set before the panel is made so it is built with them.
    c.holder.main_window().detail_actions_b().replace({{"End it", 100, true}, {"Cancel", 0, false}});
    QQuickItem* panel =
        c.make("ChoicePanel { width: 400; title: \"End Mail?\"; choices: MainWindow.detail_actions_b }");
    ASSERT_NE(panel, nullptr);
    QQuickItem* title = Components::child(panel, "panelTitle");
    ASSERT_NE(title, nullptr);
    struct Case {
        bool attention;
        double x;
        double width;
        bool dot;
    };
    // The right margin is the same in both cases: 400 - 17 - 357 = 26 and 400 - 0 - 374 = 26. The
    // dot only takes 17 px at the left, and the title shrinks by the same 17.
    for (const Case& k : {Case{true, 17, 357, true}, Case{false, 0, 374, false}}) {
        panel->setProperty("attention", k.attention);
        c.settle();
        EXPECT_EQ(title->x(), k.x) << k.attention;
        EXPECT_EQ(title->width(), k.width) << k.attention;
        // child() ignores visibility, so a missing StatusDot means the dot is not created at all
        // without attention, rather than hidden.
        EXPECT_EQ(Components::child(panel, "StatusDot") != nullptr, k.dot) << k.attention;
    }
    const double one_line = panel->height();
    // With one line of title, the panel is the title, a further 35 px and a 30 px chip row.
    EXPECT_EQ(one_line, title->height() + 35 + 30);
    QSignalSpy chosen(panel, SIGNAL(chosen(int)));
    const std::vector<QQuickItem*> chips = Components::all(panel, "ChipButton");
    ASSERT_EQ(chips.size(), 2u);
    QTest::mouseClick(c.window, Qt::LeftButton, {}, chips[0]->mapToScene(QPointF(5, 15)).toPoint());
    ASSERT_EQ(chosen.count(), 1);
    // The first chip reports its record's code, 100.
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 100);

    // A longer title wraps and the panel grows by its lines; no choices leave the title + 35.
    panel->setProperty("title", QString("Ending it closes every window it has open. ").repeated(4));
    c.settle();
    EXPECT_GT(panel->height(), one_line);
    c.holder.main_window().detail_actions_b().replace({});
    c.settle();
    // With the choices gone the chip row adds nothing, leaving the title plus 35.
    EXPECT_EQ(panel->height(), title->height() + 35);
}

TEST(SharedComponents, FocusRingComesByTabAndActivatesOnSpaceAndReturn) {
    Components c;
    QQuickItem* chip = c.make("ChipButton { x: 20; y: 20; text: \"Stop\" }");
    ASSERT_NE(chip, nullptr);
    // The focus handling sits in a child named FocusRingArea, not in the chip itself, so focus is
    // checked on that child.
    QQuickItem* area = Components::child(chip, "FocusRingArea");
    ASSERT_NE(area, nullptr);
    QSignalSpy clicked(chip, SIGNAL(clicked()));

    // A click acts but takes no focus, so no ring shows.
    QTest::mouseClick(c.window, Qt::LeftButton, {}, chip->mapToScene(QPointF(10, 10)).toPoint());
    c.settle();
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_FALSE(area->hasActiveFocus());
    // The ring item does not exist at all while unfocused, since child() would also find a hidden
    // one.
    EXPECT_EQ(Components::child(area, "focusRing"), nullptr);

    EXPECT_TRUE(area->property("activeFocusOnTab").toBool());
    // TabFocusReason stands in for pressing Tab; the ring is expected to appear for that reason of
    // focus.
    area->forceActiveFocus(Qt::TabFocusReason);
    c.settle();
    QQuickItem* ring = Components::child(area, "focusRing");
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->property("border").value<QObject*>()->property("width").toInt(), 2);
    // Space and Return each act as a click while the letter A does not, so the one mouse click
    // plus two keys give 3.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_A}) QTest::keyClick(c.window, key);
    EXPECT_EQ(clicked.count(), 3);

    // Focus is dropped from both the chip and its area, then handed to the content item, so
    // nothing in the chip keeps active focus and the ring must be gone again.
    chip->setFocus(false);
    area->setFocus(false);
    c.window->contentItem()->forceActiveFocus();
    c.settle();
    EXPECT_EQ(Components::child(area, "focusRing"), nullptr);
}

// Both switch forms: who moves checked, the outline only while off, the knob's place, the
// ring by Tab and Space or Return acting like a click.
TEST(SharedComponents, ToggleSwitchFormsFlipOrAsk) {
    // One case per switch form: its QML, the signal it sends on use, and whether it changes
    // checked itself.
    struct Case {
        const char* qml;
        const char* signal;
        bool flips;
    };
    // ToggleSwitch changes checked and reports the new value through toggled(bool).
    // ControlledToggleSwitch only sends toggle_requested() and leaves checked to its host.
    const Case cases[] = {
        {"ToggleSwitch { x: 20; y: 20; label: \"Keep\" }", SIGNAL(toggled(bool)), true},
        {"ControlledToggleSwitch { x: 20; y: 20; label: \"Keep\" }", SIGNAL(toggle_requested()), false},
    };
    for (const Case& k : cases) {
        // A fresh host per form, so pointer position, focus and checked state do not carry over
        // from the other form.
        Components c;
        QQuickItem* toggle = c.make(k.qml);
        ASSERT_NE(toggle, nullptr);
        QSignalSpy asked(toggle, k.signal);
        QObject* track = Components::child(toggle, "switchTrack");
        QQuickItem* knob = Components::child(toggle, "switchKnob");
        ASSERT_NE(track, nullptr);
        ASSERT_NE(knob, nullptr);
        // Read live each time, so later calls see the border width for the current checked state.
        auto border = [&] { return track->property("border").value<QObject*>()->property("width").toInt(); };
        EXPECT_EQ(border(), 1);
        // Off: a 1 px outline, with the knob 4 px from the left.
        EXPECT_EQ(knob->x(), 4);

        // The toggle sits at (20, 20), so window point (30, 30) is 10 px inside it, on the track.
        QTest::mouseClick(c.window, Qt::LeftButton, {}, QPoint(30, 30));
        c.settle();
        EXPECT_EQ(asked.count(), 1) << k.qml;
        // After one click, only the self-flipping form is checked; the controlled one stays off
        // until its host sets it.
        EXPECT_EQ(toggle->property("checked").toBool(), k.flips) << k.qml;
        EXPECT_EQ(Components::child(toggle, "focusRing"), nullptr);  // a click takes no focus

        // For the self-flipping form this is already true; for the controlled form it plays the
        // host's part.
        toggle->setProperty("checked", true);  // the host's binding, for the controlled form
        c.settle();
        EXPECT_EQ(border(), 0);
        // On: no outline, and the knob at 22, 18 px right of its off place.
        EXPECT_EQ(knob->x(), 22);
        // The pointer is still at (30, 30) from the click, over the track, so the hovered
        // accent_strong colour is expected instead of the idle one.
        EXPECT_EQ(color_of(track), c.holder.theme_data().accent_strong());  // the pointer is over it

        QQuickItem* area = Components::child(toggle, "FocusRingArea");
        ASSERT_NE(area, nullptr);
        area->forceActiveFocus(Qt::TabFocusReason);
        c.settle();
        QQuickItem* ring = Components::child(area, "focusRing");
        ASSERT_NE(ring, nullptr);
        // The ring takes the switch's rounded shape, radius 10.
        EXPECT_EQ(ring->property("radius").toDouble(), 10);
        // Space and Return act while Left does not, so the one click plus two keys give 3 signals.
        for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Left}) QTest::keyClick(c.window, key);
        EXPECT_EQ(asked.count(), 3) << k.qml;
        if (k.flips) {
            // The self-flipping form went on by the click, off by Space and on again by Return, so
            // the last toggled carries true.
            EXPECT_EQ(asked.back().at(0).toBool(), true);  // on, off, on
        }
        // Both forms end checked, so the outline stays at 0.
        EXPECT_EQ(border(), 0);
    }
}

TEST(SharedComponents, ProgramIconsServedByKey) {
    Components c;
    // Two pixels, red then half-transparent blue: the address names the lower-cased path.
    const std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 0, 255, 128};
    const QString address = keep_program_icon("c:\\program files\\mail app\\mail.exe", rgba, 2, 1);
    ASSERT_TRUE(address.startsWith("image://icons/"));
    // A width of 3 would need 12 bytes but only 8 are given, and the call returns an empty
    // address.
    EXPECT_TRUE(keep_program_icon("c:\\bad.exe", rgba, 3, 1).isEmpty());

    QQuickItem* image = c.make(QString("Image { source: \"%1\" }").arg(address));
    ASSERT_NE(image, nullptr);
    // Status 1 is Image.Ready in the QML enum, so the address resolved through the registered
    // provider.
    EXPECT_EQ(image->property("status").toInt(), 1) << "Ready";
    EXPECT_EQ(image->property("sourceSize").toSize(), QSize(2, 1));

    ProgramIconProvider provider;
    QSize size;
    const QImage served = provider.requestImage(address.mid(QString("image://icons/").size()), &size, {});
    ASSERT_EQ(size, QSize(2, 1));
    EXPECT_EQ(served.pixelColor(0, 0), QColor(255, 0, 0, 255));
    // Alpha 128 survives, so the stored pixels keep their transparency.
    EXPECT_EQ(served.pixelColor(1, 0).alpha(), 128);
    // An id never passed to keep_program_icon gives a null image rather than a placeholder.
    EXPECT_TRUE(provider.requestImage("c%3A%5Cnone.exe", &size, {}).isNull());
}

TEST(SharedComponents, NoNativeWindowHandleOnLinux) {
    Components c;
    View view;
    // No handle is returned, whether View's globals are left as constructed or pointed at the
    // holder.
    EXPECT_EQ(main_window_hwnd(view.globals), std::nullopt);
    view.globals = &c.holder;
    EXPECT_EQ(main_window_hwnd(view.globals), std::nullopt);
}

TEST(SharedComponents, DetailCardFactsColumnWidth) {
    Components c;
    QQuickItem* card = c.make("DetailCard {}");
    ASSERT_NE(card, nullptr);
    // The list's width W gives the card W - 24.
    for (const auto& [list_width, facts] : {std::pair{400.0, 260.0}, {1000.0, 399.28}, {700.0, 261.28}}) {
        card->setWidth(list_width - 24);
        c.settle();
        EXPECT_NEAR(card->property("facts_width").toDouble(), facts, 1e-4) << list_width;
    }
}

TEST(SharedComponents, DetailCardTwoColumnsAndBody) {
    Components c;
    QQuickItem* card = c.make(
        "DetailCard { width: 976; detail: ({ title: \"Notepad\", what: \"Edits plain text files.\", "
        "verdict: 2, verdict_word: \"End with care\", if_ended: \"Unsaved text is lost.\" }) }");
    ASSERT_NE(card, nullptr);
    // Columns place their children when the next frame is made.
    const auto settle_frame = [&] {
        c.settle();
        QSignalSpy swapped(c.window, &QQuickWindow::frameSwapped);
        c.window->update();
        swapped.wait(120'000);
    };
    settle_frame();
    QQuickItem* left = Components::child(card, "DetailCardLeft");
    QQuickItem* facts = Components::child(card, "DetailFacts");
    QQuickItem* body = Components::child(card, "DetailCardBody");
    ASSERT_TRUE(left && facts && body);
    // W 1000: facts 399.28 wide at the right less 50, the left column gets the rest less 108.
    EXPECT_NEAR(facts->width(), 399.28, 1e-3);
    // The left column gets the card width less the facts column and 108: 976 - 399.28 - 108 =
    // 468.72.
    EXPECT_NEAR(left->width(), 468.72, 1e-3);
    // 976 - 50 - 399.28 = 526.72.
    EXPECT_NEAR(facts->x(), 976 - 50 - 399.28, 1e-3);
    EXPECT_EQ(left->x(), 22);
    // With no blocks the body is 29 high; the card is the top section, the hairline and the body.
    EXPECT_EQ(body->implicitHeight(), 29);
    // The card height is the top section (left column plus 32), a 1 px hairline and a 29 px empty
    // body.
    EXPECT_EQ(card->height(), left->implicitHeight() + 32 + 1 + 29);

    // The verdict dot by verdict; any other value is muted.
    c.scheme(dark_scheme);
    QQuickItem* verdict = Components::child(card, "DetailVerdict");
    ASSERT_NE(verdict, nullptr);
    // Verdicts 1 to 3 have their own colours; 0 and an unknown 7 both give the muted colour.
    for (const auto& [value, color] : {std::pair{1, "#5cc28a"}, {2, "#e0b050"}, {3, "#ef7070"}, {0, "#8b95a1"}, {7, "#8b95a1"}}) {
        // property() returns a copy of the map, so the whole map is written back after each
        // change; only the write makes the card see the new verdict.
        QVariantMap detail = card->property("detail").toMap();
        detail["verdict"] = value;
        card->setProperty("detail", detail);
        settle_frame();
        EXPECT_EQ(color_of(verdict->childItems().at(0)).name(), color) << value;
    }

    // Notes add one row 6 px from its neighbours; a long name wraps and makes the card taller, not wider.
    const double plain = card->height();
    QVariantMap detail = card->property("detail").toMap();
    detail["notes"] = "New since this morning.";
    card->setProperty("detail", detail);
    settle_frame();
    QQuickItem* notes = Components::child(card, "DetailNotes");
    ASSERT_NE(notes, nullptr);
    // The notes row adds its own height plus a 6 px gap.
    EXPECT_EQ(card->height(), plain + notes->height() + 6);
    const double with_notes = card->height();
    detail["title"] = QString("A very long program name ").repeated(8);
    card->setProperty("detail", detail);
    settle_frame();
    EXPECT_GT(card->height(), with_notes);
    // The width stays at 976, so a long title wraps rather than widening the card.
    EXPECT_EQ(card->width(), 976);

    // Body blocks: observations and the outcome line, 11 apart, inside 13 above and 16 below.
    detail["state_notes"] = "Varnoke lowered its priority.";
    detail["outcome"] = "Ended.";
    card->setProperty("detail", detail);
    settle_frame();
    QQuickItem* observations = Components::child(body, "DetailObservations");
    QQuickItem* outcome = Components::child(body, "outcomeLine");
    ASSERT_TRUE(observations && outcome);
    // 29 = 13 above + 16 below, with 11 px between the observations and the outcome line.
    EXPECT_EQ(body->implicitHeight(), observations->height() + 11 + outcome->height() + 29);
    // The body starts 1 px below the top section, leaving room for the hairline.
    EXPECT_EQ(body->y(), card->property("top_height").toDouble() + 1);

    // The close button asks once.
    QSignalSpy closed(card, SIGNAL(close_requested()));
    QQuickItem* close = Components::child(card, "CloseButton");
    ASSERT_NE(close, nullptr);
    // 976 - 36 = 940 from the left and 10 down; the click lands at (13, 13) inside it.
    EXPECT_EQ(close->x(), 976 - 36);
    EXPECT_EQ(close->y(), 10);
    QTest::mouseClick(c.window, Qt::LeftButton, {}, close->mapToScene(QPointF(13, 13)).toPoint());
    // One click reports once.
    EXPECT_EQ(closed.count(), 1);
}
