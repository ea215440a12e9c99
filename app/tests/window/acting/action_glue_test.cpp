// Acting from the real offscreen window on children of this test: the card's buttons, the
// notice bar and its buttons, and the Action log page with its undo.
#ifdef _WIN32
#include <windows.h>
#endif
#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QJSValue>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#endif

#include <bit>
#include <filesystem>
#include <functional>
#include <memory>

#include "accessibility_tree.h"
#include "acting/action_window.h"
#include "actions/action_log_page.h"
#include "actions/log_memory.h"
#include "actions/pauses.h"
#include "child_process.h"
#include "qt_test_support.h"
#include "sample_lines.h"
#include "scratch_folder.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/process_control.h"
#include "sys/process_facts.h"
#include "sys/process_list.h"
#include "window/acting/action_glue.h"
#include "window/processes/process_list_glue.h"
#include "window/shared/color_scheme_data.h"
#include "window/shared/main_window.h"
#include "window/shell/app_life.h"
#include "window/shell/ui_globals_holder.h"
#include "window/shared/ui_thread.h"
#include "window/shell/view.h"

namespace {

// The process as the sampler's process list reads it.
ProcessReading listed_process(uint32_t pid) {
    ProcessListBuffer buffer;
    for (const ProcessReading& process : read_process_list(buffer, std::nullopt).processes)
        if (process.pid == pid) return process;
    return {};
}

// A spinner started with "--append <file>" adds a line to the file every few milliseconds while
// it runs, so the file tells whether it runs on Linux and under Wine alike.
uint64_t file_size(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(fs_path(path), error);
    return error ? 0 : size;
}

// It runs: the file grows.
bool ticks_on(const std::string& ticks) {
    const uint64_t before = file_size(ticks);
    return eventually([&] { return file_size(ticks) > before; });
}

// It is stopped: a second spinner, left running, is the clock. While the clock writes 20 lines
// the stopped one writes none; a line of the stopped one (a write under way when it stopped)
// starts the count again.
bool ticks_stopped(const std::string& ticks) {
    const std::string clock = ticks + ".clock";
    RunningChild clock_child(spinner_path(), {spinner_path(), "60", "--append", clock});
    if (clock_child.pid() == 0 || !ticks_on(clock)) return false;
    constexpr uint64_t twenty_lines = 20 * 5;  // "tick\n"
    uint64_t frozen = file_size(ticks);
    uint64_t clock_from = file_size(clock);
    return eventually([&] {
        const uint64_t now = file_size(ticks);
        if (now != frozen) {
            frozen = now;
            clock_from = file_size(clock);
            return false;
        }
        return file_size(clock) >= clock_from + twenty_lines;
    });
}

// The child as the sampler would list it: its real identity, file and command line, and
// whether it is suspended. Where the list reads that, it must agree with what the test saw;
// Wine's list reads no thread's state, and the window goes by its log.
ProcessInfo child_member(uint32_t pid, bool seen_stopped = false) {
    const ProcessId id = started_identity(pid);
    ProcessInfo member = sample_process("Spinner", pid);
    member.start_time = id.start_time;
    const ProcessReading listed = listed_process(pid);
    member.suspended = listed.suspended;
    member.suspended_known = listed.suspended_known;
    if (member.suspended_known) {
        EXPECT_EQ(member.suspended, seen_stopped);
    }
    auto facts = std::make_shared<ProcessFacts>();
    const ProcessHandle process = open_process_for_query(pid);
    facts->name = "spinner";
    facts->image_path = spinner_path();
    if (process) facts->command_line = process_command_line(process);
    member.facts = facts;
    return member;
}

Snapshot child_sample(uint32_t pid, bool seen_stopped = false) {
    ProcessInfo member = child_member(pid, seen_stopped);
    AppGroup line = sample_line("spinner", "Spinner", AppKind::Apps, {member});
    line.facts = member.facts;
    line.start_time = member.start_time;
    return sample_snapshot({line, sample_line("other", "Other", AppKind::Apps, {sample_process("Other", 7)})});
}

bool not_blank(const QImage& pixels) {
    QSet<QRgb> colours;
    for (int y = 0; y < pixels.height(); y += 5)
        for (int x = 0; x < pixels.width(); x += 5) colours.insert(pixels.pixel(x, y));
    return colours.size() > 8;
}

}  // namespace

TEST(ActionView, PauseUndoEndAndStartAgain) {
    take_qt_warnings();
    ActionWindow w;
    const std::string ticks = w.folder.file("ticks.txt");
    RunningChild child(spinner_path(), {spinner_path(), "60", "--append", ticks});
    ASSERT_NE(child.pid(), 0u);
    ASSERT_TRUE(ticks_on(ticks));
    w.feed(child_sample(child.pid()));

    // Search for it, open its card and pause it for five minutes.
    QTest::keyClick(w.window, Qt::Key_F, Qt::ControlModifier);
    for (Qt::Key key : {Qt::Key_S, Qt::Key_P, Qt::Key_I, Qt::Key_N}) QTest::keyClick(w.window, key);
    w.settle();
    EXPECT_EQ(w.main().list_summary(), "1 of 2 processes");
    w.open_card("spinner");
    w.click("ChipButton", "Pause");
    w.click("ChipButton", "For 5 minutes");
    ASSERT_TRUE(eventually([&] { return w.view().action_log.entries.size() == 1; }));
    EXPECT_TRUE(ticks_stopped(ticks));
    const LogEntry paused = w.view().action_log.entries.back();
    EXPECT_NE(paused.until, 0u);
    ASSERT_NE(w.item("DetailOutcome"), nullptr);
    EXPECT_FALSE(w.item("DetailOutcome")->property("text").toString().isEmpty());

    // Once a sample lists it paused (under Wine, whose list reads no state, as the log says), the
    // card offers Resume instead of Pause, and says once that it resumes by itself: in the note
    // with its time.
    w.feed(child_sample(child.pid(), true));
    EXPECT_NE(w.item("ChipButton", "Resume"), nullptr);
    EXPECT_EQ(w.item("ChipButton", "Pause"), nullptr);
    const QString card = w.item("DetailObservations")->property("text").toString() + "\n" +
                         w.item("DetailOutcome")->property("text").toString();
    EXPECT_EQ(card.count("It resumes by itself."), 1) << card.toStdString();
    EXPECT_TRUE(card.contains("Paused for 5 minutes.")) << card.toStdString();

    // The Action log lists it with its undo; the undo lets the child run again.
    w.show_page(4);
    ASSERT_EQ(w.log_rows().size(), 2u);
    EXPECT_EQ(w.log_rows()[0].text, "Today");
    EXPECT_EQ(w.log_rows()[1].text, paused.text);
    EXPECT_EQ(w.log_rows()[1].undo_label, "Resume");
    EXPECT_EQ(w.main().action_log_note(), QString::fromStdString(action_log_note(ActionLog{})));
    w.click("ActionLogUndoButton", "Resume");
    ASSERT_TRUE(eventually([&] { return w.view().action_log.entries.size() == 2; }));
    EXPECT_TRUE(ticks_on(ticks));
    EXPECT_EQ(w.log_rows()[1].undo_label, "");
    EXPECT_EQ(w.log_rows()[2].status.rfind("\nUndone at ", 0), 0u) << w.log_rows()[2].status;
    // A second undo of the same entry changes nothing.
    emit w.main().undo_requested(static_cast<int>(paused.id));
    w.settle();
    EXPECT_EQ(w.view().action_log.entries.size(), 2u);
    EXPECT_TRUE(ticks_on(ticks));

    // Back on its card the pause's result line is gone with the pause, and Pause is offered.
    w.show_page(0);
    w.feed(child_sample(child.pid()));
    const QQuickItem* outcome = w.item("DetailOutcome");
    EXPECT_TRUE(!outcome || outcome->property("text").toString().isEmpty())
        << outcome->property("text").toString().toStdString();
    EXPECT_NE(w.item("ChipButton", "Pause"), nullptr);
    EXPECT_EQ(w.item("ChipButton", "Resume"), nullptr);

    // End it: the notice offers "Start again", which starts a new copy.
    w.click("ChipButton", "End");
    w.click("ChipButton", "End it");
    EXPECT_NE(child.wait(), -1);
    EXPECT_TRUE(w.main().safe_stop_waiting());
    ASSERT_NE(w.item("NoticeBar"), nullptr);
    EXPECT_EQ(w.item("NoticeMessage")->property("text").toString(),
              QString::fromStdString(w.view().action_log.entries.back().text));
    EXPECT_NE(w.item("NoticeButton", "Action log"), nullptr);
    EXPECT_EQ(w.notice_timer_runs, 1);
#ifdef _WIN32
    // Wine's desktop has no shell window to start a program under (the display tests stand one
    // in), and its files let the user's own rights change everything: Start again refuses there.
    if (!GetShellWindow()) {
        const QStringList warnings = take_qt_warnings();
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
        return;
    }
#endif
    w.click("NoticeButton", "Start again");
    const LogEntry started = w.view().action_log.entries.back();
    ASSERT_EQ(started.action, (LogAction{ActionKind::StartAgain, 0}));
    ASSERT_EQ(started.pids.size(), 1u);
    const uint32_t new_pid = started.pids.front().pid;
    EXPECT_NE(new_pid, child.pid());
    w.feed(child_sample(new_pid));
    EXPECT_TRUE(std::any_of(w.main().process_rows().rows().begin(), w.main().process_rows().rows().end(),
                            [&](const ProcessRow& row) { return row.key == "spinner"; }));
    EXPECT_EQ(w.view().latest->apps.front().members.front().pid, new_pid);
    if (const CheckedProcess started_again = open_process_checked(new_pid, 0, process_terminate))
        (void)terminate_process(started_again.handle, 1);
#ifndef _WIN32
    waitpid(static_cast<pid_t>(new_pid), nullptr, 0);  // the test process is its parent
#endif

    const QStringList warnings = take_qt_warnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// The keyboard alone: Return opens the card, Tab reaches Pause, Return asks, and the question
// holds the focus on its default answer, so the next Return pauses it; a question a click
// asked takes the focus too, and Escape drops it.
TEST(ActionView, KeysAloneAnswerTheCardsQuestions) {
    take_qt_warnings();
    ActionWindow w;
    const std::string ticks = w.folder.file("ticks.txt");
    RunningChild child(spinner_path(), {spinner_path(), "60", "--append", ticks});
    ASSERT_NE(child.pid(), 0u);
    ASSERT_TRUE(ticks_on(ticks));
    w.feed(child_sample(child.pid()));
    const auto key = [&](Qt::Key pressed) {
        QTest::keyClick(w.window, pressed);
        w.settle();
    };
    const auto tab_until = [&](const std::function<bool()>& reached) {
        for (int i = 0; i < 60 && !reached(); ++i) key(Qt::Key_Tab);
        return reached();
    };

    QTest::keyClick(w.window, Qt::Key_F, Qt::ControlModifier);
    for (Qt::Key typed : {Qt::Key_S, Qt::Key_P, Qt::Key_I, Qt::Key_N}) QTest::keyClick(w.window, typed);
    w.settle();
    QQuickItem* list = w.item("ProcessList");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(tab_until([&] { return list->hasActiveFocus(); }));
    key(Qt::Key_Return);
    ASSERT_TRUE(w.main().has_selection());
    w.settle();

    // A click asks: the question takes the focus on its default; Escape drops it, ends nothing,
    // leaves the card open and gives the focus back to the chip that asked.
    w.click("ChipButton", "End");
    ASSERT_TRUE(w.view().list.pending.has_value());
    EXPECT_EQ(focused_button(*w.window), "End it");
    key(Qt::Key_Escape);
    EXPECT_FALSE(w.view().list.pending.has_value());
    EXPECT_EQ(w.item("ChoicePanel"), nullptr);
    EXPECT_TRUE(w.main().has_selection());
    EXPECT_TRUE(ticks_on(ticks));
    EXPECT_EQ(focused_button(*w.window), "End");

    // Return while the question waits answers it with its default, not the list behind.
    ASSERT_TRUE(tab_until([&] { return focused_button(*w.window) == "Pause"; }));
    key(Qt::Key_Return);
    ASSERT_TRUE(w.view().list.pending.has_value());
    EXPECT_EQ(focused_button(*w.window), "Until I resume it");
    key(Qt::Key_Return);
    ASSERT_TRUE(eventually([&] { return w.view().action_log.entries.size() == 1; }));
    const LogEntry paused = w.view().action_log.entries.back();
    EXPECT_EQ(paused.action, (LogAction{ActionKind::Pause, 0}));
    EXPECT_EQ(paused.until, 0u);
    EXPECT_TRUE(ticks_stopped(ticks));
    EXPECT_TRUE(w.main().has_selection());
    EXPECT_FALSE(w.view().list.pending.has_value());

    // Once a sample lists it paused, the card says once that it stays paused.
    w.feed(child_sample(child.pid(), true));
    const QString card = w.item("DetailObservations")->property("text").toString() + "\n" +
                         w.item("DetailOutcome")->property("text").toString();
    EXPECT_EQ(card.count("It stays paused until you resume it"), 1) << card.toStdString();
    EXPECT_TRUE(card.contains("Paused by Varnoke")) << card.toStdString();

    // The question asked again while the list itself holds the focus: Return there goes to the
    // question's default, never to the list, and Escape drops it.
    w.click("ChipButton", "End");
    ASSERT_TRUE(w.view().list.pending.has_value());
    ASSERT_NE(w.window->activeFocusItem(), nullptr);
    w.window->activeFocusItem()->setFocus(false);
    list->forceActiveFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(list->hasActiveFocus());
    key(Qt::Key_Return);
    EXPECT_TRUE(w.main().has_selection());
    EXPECT_EQ(w.view().action_log.entries.size(), 1u);
    EXPECT_EQ(focused_button(*w.window), "End it");
    key(Qt::Key_Escape);
    EXPECT_FALSE(w.view().list.pending.has_value());
    EXPECT_EQ(w.view().action_log.entries.size(), 1u);
    const QStringList warnings = take_qt_warnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// A program the user started held to fewer cores: on one core the card offers no limit; on two
// it offers only "1 core", which limits it.
TEST(ActionView, LimitCoresOffersOnlyFewerCoresThanTheProgramMayUse) {
    take_qt_warnings();
    ActionWindow w;
    RunningChild child(spinner_path(), {spinner_path(), "60"});
    ASSERT_NE(child.pid(), 0u);
    const ProcessId id = started_identity(child.pid());
    ASSERT_NE(hold_to_cores(id, 1), 0u);
    Snapshot sample = child_sample(child.pid());
    sample.cpu_count = 8;
    w.feed(sample);
    w.open_card("spinner");
    EXPECT_NE(w.item("ChipButton", "Pause"), nullptr);
    EXPECT_EQ(w.item("ChipButton", "Limit cores"), nullptr);

    if (std::popcount(hold_to_cores(id, 2)) < 2) GTEST_SKIP() << "this test may use one core only";
    w.feed(sample);
    w.click("ChipButton", "Limit cores");
    EXPECT_NE(w.item("ChipButton", "1 core"), nullptr);
    EXPECT_EQ(w.item("ChipButton", "2 cores"), nullptr);
    EXPECT_EQ(w.item("ChipButton", "4 cores, half"), nullptr);
    w.click("ChipButton", "1 core");
    ASSERT_TRUE(eventually([&] { return w.view().action_log.entries.size() == 1; }));
    const LogEntry limited = w.view().action_log.entries.back();
    EXPECT_EQ(limited.action, (LogAction{ActionKind::LimitCores, 1}));
    EXPECT_EQ(limited.text, "Limited Spinner to 1 core at most.");
    const CheckedProcess opened = open_process_checked(id.pid, id.start_time, process_query_limited_information);
    ASSERT_TRUE(opened);
    const std::optional<AffinityMasks> masks = read_affinity(opened.handle);
    ASSERT_TRUE(masks.has_value());
    EXPECT_EQ(std::popcount(masks->process & masks->system), 1);
    const QStringList warnings = take_qt_warnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST(ActionView, CardThatSaysNeverAsksTwice) {
    Result<CardLibrary> cards = parse_card_text(
        "[[card]]\nexe = [\"spinner\"]\nname = \"Spinner\"\nwhat = \"A test program.\"\nend = \"never\"\n"
        "if_ended = \"Nothing happens.\"\n");
    ASSERT_TRUE(cards) << cards.error().message;
    ActionWindow w(std::make_shared<const CardLibrary>(std::move(*cards)));
    RunningChild child(spinner_path(), {spinner_path(), "60"});
    ASSERT_NE(child.pid(), 0u);
    w.feed(child_sample(child.pid()));
    w.open_card("spinner");

    // The first press arms and asks, with the focus on "Cancel": the advice is against it, so
    // Return drops the question and ends nothing.
    w.click("ChipButton", "End");
    w.click("ChipButton", "End it");
    ASSERT_TRUE(w.view().list.pending.has_value());
    EXPECT_TRUE(w.view().list.pending->armed);
    EXPECT_NE(w.item("ChipButton", "End it anyway"), nullptr);
    EXPECT_EQ(focused_button(*w.window), "Cancel");
    QTest::keyClick(w.window, Qt::Key_Return);
    w.settle();
    EXPECT_FALSE(w.view().list.pending.has_value());
    EXPECT_TRUE(w.view().action_log.entries.empty());

    w.click("ChipButton", "End");
    w.click("ChipButton", "End it");
    w.click("ChipButton", "Cancel");
    EXPECT_FALSE(w.view().list.pending.has_value());
    EXPECT_TRUE(w.view().action_log.entries.empty());

    w.click("ChipButton", "End");
    w.click("ChipButton", "End it");
    w.click("ChipButton", "End it anyway");
    EXPECT_NE(child.wait(), -1);
    ASSERT_EQ(w.view().action_log.entries.size(), 1u);
}

TEST(ActionView, AStaleActionDoesNotActOnAnotherProcess) {
    ActionWindow w;
    const std::string first_ticks = w.folder.file("first.txt");
    const std::string second_ticks = w.folder.file("second.txt");
    RunningChild first(spinner_path(), {spinner_path(), "60", "--append", first_ticks});
    RunningChild second(spinner_path(), {spinner_path(), "60", "--append", second_ticks});
    // One line of the two children; pause is picked for the first.
    Snapshot both = child_sample(first.pid());
    both.apps.front().members.push_back(child_member(second.pid()));
    w.feed(both);
    emit w.main().group_toggled("spinner");
    w.settle();
    emit w.main().detail_tab_opened("spinner", static_cast<int>(first.pid()), 3);
    w.settle();
    ASSERT_TRUE(w.view().list.pending.has_value());
    // Before the answer the first has gone; the second now leads the line, at the same row.
    w.with_view([&](View& view) { view.latest = child_sample(second.pid()); });
    emit w.main().action_requested(205);
    w.settle();
    EXPECT_TRUE(ticks_on(second_ticks));
    EXPECT_TRUE(ticks_on(first_ticks));
    EXPECT_TRUE(w.view().action_log.entries.empty());
    EXPECT_FALSE(w.view().list.pending.has_value());
    EXPECT_FALSE(w.main().safe_stop_waiting());
}

TEST(ActionView, NoticeTimerReplacementAndSafeStopDismiss) {
    ActionWindow w;
    w.with_view([](View& view) { show_notice(view, Notice{"First", "", tone_done, {{"Action log", 5, false}}, 1, false}); });
    w.settle();
    QQuickItem* bar = w.item("NoticeBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(w.notice_timer_runs, 1);

    // A new notice replaces the old one in the same bar.
    w.with_view([](View& view) { show_notice(view, Notice{"Second", "Why", tone_failed, {}, std::nullopt, false}); });
    w.settle();
    EXPECT_EQ(w.item("NoticeBar"), bar);
    EXPECT_EQ(w.item("NoticeMessage")->property("text").toString(), "Second");
    EXPECT_EQ(w.item("NoticeDetail")->property("text").toString(), "Why");
    EXPECT_EQ(w.item("NoticeButton"), nullptr);

    // While the pointer is on it, the timer does not hide it but runs again; once the pointer
    // has left, the timer hides it.
    const QPoint on_bar = bar->mapToScene(QPointF(bar->width() / 2, bar->height() / 2)).toPoint();
    QTest::mouseMove(w.window, on_bar);
    ASSERT_TRUE(eventually([&] { return w.main().notice_hovered(); }));
    w.notice_timer_runs = 0;  // it fired: a single shot has stopped
    w.with_view(notice_timer_fired);
    w.settle();
    EXPECT_TRUE(w.main().safe_stop_waiting());
    EXPECT_EQ(w.item("NoticeBar"), bar);
    EXPECT_EQ(w.notice_timer_runs, 1);
    QTest::mouseMove(w.window, QPoint(on_bar.x(), 5));
    ASSERT_TRUE(eventually([&] { return !w.main().notice_hovered(); }));

    // Twelve seconds later the timer fires and hides it; a persistent one stays.
    w.with_view(notice_timer_fired);
    w.settle();
    EXPECT_FALSE(w.main().safe_stop_waiting());
    EXPECT_EQ(w.item("NoticeBar"), nullptr);
    w.with_view([](View& view) { show_notice(view, Notice{"Stays", "", tone_waiting, {}, std::nullopt, true}); });
    EXPECT_EQ(w.notice_timer_runs, 0);
    w.with_view(notice_timer_fired);
    EXPECT_TRUE(w.main().safe_stop_waiting());

    // During a safe-stop wait the notice never hides by itself, and dismissing it is "Leave it
    // running", logged.
    RunningChild child(spinner_path(), {spinner_path(), "60"});
    const ProcessId id = started_identity(child.pid());
    w.with_view([&](View& view) {
        SafeStopWait wait;
        wait.label = "Spinner";
        wait.image = "spinner";
        wait.targets = {id};
        view.actions.wait = wait;
        show_notice(view, Notice{"Asked Spinner to close.", "", tone_waiting, {{"Stop waiting", 6, false}}, std::nullopt,
                                 false});
    });
    EXPECT_EQ(w.notice_timer_runs, 0);
    w.with_view(notice_timer_fired);
    EXPECT_TRUE(w.main().safe_stop_waiting());
    w.click("NoticeClose");
    EXPECT_FALSE(w.main().safe_stop_waiting());
    EXPECT_FALSE(w.view().actions.wait.has_value());
    ASSERT_EQ(w.view().action_log.entries.size(), 1u);
    EXPECT_EQ(w.view().action_log.entries.back().action, (LogAction{ActionKind::SafeStop, 0}));
}

TEST(ActionView, AnotherCopysEntryShowsAfterReload) {
    ActionWindow w;
    w.show_page(4);
    EXPECT_NE(w.item("ActionLogList"), nullptr);
    EXPECT_NE(w.item("LogEmptyNote", QString::fromStdString(std::string(action_log_empty_text))), nullptr);
    ActionLog other = load_action_log(w.log_path());
    LogEntry entry;
    entry.when = file_time_now();
    entry.text = "Ended Elsewhere.";
    entry.undo = UndoStart{"/bin/true", "/bin/true", std::nullopt, true};
    log_append(other, entry);
    w.feed(sample_snapshot({}));
    ASSERT_EQ(w.log_rows().size(), 2u);
    EXPECT_EQ(w.log_rows()[1].text, "Ended Elsewhere.");
    EXPECT_EQ(w.log_rows()[1].undo_label, "Start again");
    EXPECT_EQ(w.item("LogEmptyNote"), nullptr);
    EXPECT_NE(w.item("ActionLogSentence", "Ended Elsewhere."), nullptr);

    // The page and the notice bar in both colour schemes.
    w.with_view([](View& view) {
        show_notice(view, Notice{"Ended Elsewhere.", "", tone_done, {{"Action log", 5, false}}, 1, false});
    });
    for (int scheme : {1, 2}) {
        w.holder.color_scheme_data().set_color_scheme(scheme);
        w.settle();
        const QImage pixels = w.window->grabWindow();
        pixels.save(QCoreApplication::applicationDirPath() + QStringLiteral("/action_log_%1.png").arg(scheme));
        EXPECT_TRUE(not_blank(pixels)) << scheme;
    }

    const std::vector<AccessibleNode> nodes = accessible_tree(*w.window);
    // The undo button says which entry it undoes.
    const QString start_again = "Start again: " + QString::fromStdString(w.log_rows()[1].time) + ", Ended Elsewhere.";
    EXPECT_NE(find_accessible(nodes, QAccessible::Button, start_again), nullptr) << accessible_lines(nodes).toStdString();
    EXPECT_NE(find_accessible(nodes, QAccessible::StaticText, "Today"), nullptr);
    EXPECT_NE(find_accessible(nodes, QAccessible::StaticText, "Ended Elsewhere."), nullptr);
    EXPECT_NE(find_accessible(nodes, QAccessible::Button, "Action log"), nullptr);
    EXPECT_NE(find_accessible(nodes, QAccessible::Button, "Close"), nullptr);

    // Its "Start again" asks for administrator rights, but the entry comes from another copy:
    // even an elevated window starts it as the user.
    std::vector<bool> this_run;
    w.with_view([&](View& view) {
        view.elevated = true;
        view.action_ops.start = [&](const UndoStart&, const std::optional<std::string>&, bool ours) {
            this_run.push_back(ours);
            return StartAgainOutcome{4242u, AdminWithheld::NotThisRun};
        };
    });
    w.click("ActionLogUndoButton", "Start again");
    EXPECT_EQ(this_run, std::vector<bool>{false});
}

// An actions.log grown past the size Varnoke reads: the page names it with why in full, never
// "Nothing yet"; once it reads again its entries show.
TEST(ActionView, AnOversizedLogIsNamedOnThePage) {
    take_qt_warnings();
    ActionWindow w;
    w.show_page(4);
    const std::string line = "id=3\twhen=134417919787206890\taction=end\tname=Elsewhere\ttext=Ended Elsewhere.\n";
    write_bytes(w.log_path(), line);
    std::filesystem::resize_file(fs_path(w.log_path()), 5 << 20);
    w.feed(sample_snapshot({}));
    const QString note = w.main().action_log_note();
    EXPECT_EQ(note.toStdString(), "Everything Varnoke did, newest first. Could not read " + w.log_path() +
                                      ": it holds 5.0 MB, more than the 4.0 MB Varnoke reads of such a file. It is "
                                      "left as it is. Move it out of its folder so that Varnoke starts a new one, or "
                                      "delete lines from it. What Varnoke does now is kept only until it closes.");
    QQuickItem* header = w.item("PageHeader");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->property("description").toString(), note);
    EXPECT_NE(w.item("LogEmptyNote", QStringLiteral("Nothing to show: the action log could not be read.")), nullptr);

    write_bytes(w.log_path(), line);
    w.feed(sample_snapshot({}));
    ASSERT_EQ(w.log_rows().size(), 2u);
    EXPECT_EQ(w.log_rows()[1].text, "Ended Elsewhere.");
    EXPECT_EQ(w.main().action_log_note(), QString::fromStdString(action_log_note(ActionLog{})));
    EXPECT_TRUE(take_qt_warnings().isEmpty()) << take_qt_warnings().join('\n').toStdString();
}

// Lines of actions.log that give no entry are counted on the page, with the file named, and the
// entries that read still show.
TEST(ActionView, UnreadableLogLinesAreSaidOnThePage) {
    take_qt_warnings();
    ActionWindow w;
    w.show_page(4);
    write_bytes(w.log_path(), "id=3\twhen=134417919787206890\taction=end\tname=Elsewhere\ttext=Ended Elsewhere.\n"
                              "id=4\twhen=134417919787206890\ttext=\n");
    w.feed(sample_snapshot({}));
    const QString note = w.main().action_log_note();
    EXPECT_EQ(note.toStdString(), "Everything Varnoke did, newest first. Kept on this PC, the last 500 actions. A line "
                                  "of " + w.log_path() + " could not be read as an action (damaged, with the number "
                                  "of a line above it, or with a part longer than Varnoke reads). Varnoke leaves it in the file as it is.");
    QQuickItem* header = w.item("PageHeader");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->property("description").toString(), note);
    ASSERT_EQ(w.log_rows().size(), 2u);
    EXPECT_EQ(w.log_rows()[1].text, "Ended Elsewhere.");
    EXPECT_TRUE(take_qt_warnings().isEmpty()) << take_qt_warnings().join('\n').toStdString();
}

// An entry the data folder does not take: the page says why and that Varnoke tries again, which
// it does once a minute, not at every sample; once the entry is in the file the page says the
// log is kept.
TEST(ActionView, AnEntryTheFolderRefusesIsSaidAndTriedOnceAMinute) {
    struct Case {
        const char* what;
        std::function<std::function<void()>(const ScratchFolder&)> refuse;  // gives what lets it write again; null: not here
        const char* reason;  // what the reason holds
    };
    const Case cases[] = {
        {"another writer's lock",
         [](const ScratchFolder& folder) -> std::function<void()> {
             auto lock = std::make_shared<Result<FileLock>>(try_lock_file(folder.file("actions.lock")));
             if (!*lock) return nullptr;
             return [lock] { (*lock)->release(); };
         },
         "another process holds it."},
#ifndef _WIN32
        {"a folder that takes no file",
         [](const ScratchFolder& folder) -> std::function<void()> {
             if (::chmod(folder.path().c_str(), 0555) != 0) return nullptr;
             // Root writes there all the same.
             if (write_file_atomically(folder.file("probe.txt"), "x")) {
                 ::chmod(folder.path().c_str(), 0755);
                 return nullptr;
             }
             return [&folder] { ::chmod(folder.path().c_str(), 0755); };
         },
         "(error 13)"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        take_qt_warnings();
        ActionWindow w;
        uint64_t now = file_time_now();
        w.with_view([&](View& view) { view.action_ops.now = [&now] { return now; }; });
        const std::function<void()> release = c.refuse(w.folder);
        if (!release) continue;
        RunningChild child(spinner_path(), {spinner_path(), "60"});
        ASSERT_NE(child.pid(), 0u);
        w.feed(child_sample(child.pid()));
        w.open_card("spinner");
        w.click("ChipButton", "Pause");
        w.click("ChipButton", "For 5 minutes");
        ASSERT_TRUE(eventually([&] { return w.view().action_log.entries.size() == 1; }));
        w.feed(child_sample(child.pid(), true));
        const std::string refused = w.main().action_log_note().toStdString();
        const std::string lead = "Everything Varnoke did, newest first. It could not be saved on this PC, so it lasts "
                                 "until Varnoke closes. Could not ";
        EXPECT_TRUE(refused.starts_with(lead)) << refused;
        EXPECT_NE(refused.find(w.folder.file("actions.lock")), std::string::npos) << refused;
        EXPECT_NE(refused.find(c.reason), std::string::npos) << refused;
        EXPECT_TRUE(refused.ends_with(" Varnoke tries again every minute, and when it closes.")) << refused;
        // The Action log page shows the whole reason, wrapped, at the usual size and at the
        // smallest, and lays its list out below it.
        w.show_page(4);
        for (const QSize size : {QSize(1200, 800), QSize(1000, 700), w.window->minimumSize()}) {
            w.window->resize(size);
            w.settle();
            w.window->grabWindow();
            QQuickItem* reason = w.item("pageDescription");
            ASSERT_NE(reason, nullptr) << size.width();
            EXPECT_EQ(reason->property("text").toString().toStdString(), refused);
            EXPECT_FALSE(reason->property("truncated").toBool()) << size.width();
            EXPECT_GT(reason->property("lineCount").toInt(), 1) << size.width();
            QQuickItem* body = w.item("pageBody4");
            ASSERT_NE(body, nullptr);
            EXPECT_GE(body->mapToScene({0, 0}).y(), reason->mapToScene({0, reason->height()}).y()) << size.width();
        }
        w.show_page(0);

        // The folder takes files again: a sample within the minute leaves the entry waiting.
        release();
        constexpr uint64_t second = 10'000'000;
        now += 59 * second;
        w.feed(child_sample(child.pid(), true));
        EXPECT_EQ(path_kind(w.log_path()), PathKind::Missing);
        EXPECT_EQ(w.main().action_log_note().toStdString(), refused);
        now += second;
        w.feed(child_sample(child.pid(), true));
        const std::vector<LogEntry> saved = read_log_text(read_bytes(w.log_path())).entries;
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(saved.front().pids.front().pid, child.pid());
        EXPECT_EQ(w.main().action_log_note(), QString::fromStdString(action_log_note(ActionLog{})));
        const QStringList warnings = take_qt_warnings();
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    }
}

TEST(ActionView, ActionMenuFollowsItsOwnLine) {
    ActionWindow w;
    QQmlComponent component(&w.engine);
    component.setData("import QtQuick\nimport Varnoke\nProcessActionMenu {}",
                     QUrl("qrc:/Varnoke/menu_test.qml"));
    std::unique_ptr<QObject> menu(component.create());
    ASSERT_NE(menu, nullptr) << component.errorString().toStdString();
    menu->setProperty("parent", QVariant::fromValue(w.window->contentItem()));
    menu->setProperty("key", "app");
    menu->setProperty("pid", 0);
    QSignalSpy sent(menu.get(), SIGNAL(request_action(QString, int, int)));
    const auto entries = [&] {
        QStringList texts;
        auto* content = menu->property("contentItem").value<QQuickItem*>();
        for (QQuickItem* child : content->childItems())
            if (child->isVisible() && child->objectName() == "MenuEntry") texts << child->property("text").toString();
        return texts;
    };
    struct Case {
        QVariantMap row;
        QStringList texts;
        double height;
    };
    const Case cases[] = {
        {{{"key", "app"}, {"kind", 1}}, {"End", "Pause", "Limit cores", "Lower priority"}, 128},
        {{{"key", "app"}, {"kind", 1}, {"has_children", true}, {"has_window", true}},
         {"End", "Pause", "Limit cores", "Lower priority", "Safe stop"}, 158},
        {{{"key", "app"}, {"pid", 0}, {"kind", 2}, {"has_children", true}, {"has_window", true}, {"paused", true},
          {"limited", true}, {"lowered", true}},
         {"End", "End with what it started", "Resume", "Restore cores", "Restore priority", "Safe stop"}, 188},
    };
    QMetaObject::invokeMethod(menu.get(), "open");
    for (const Case& c : cases) {
        menu->setProperty("r", c.row);
        w.settle();
        EXPECT_EQ(entries(), c.texts);
        EXPECT_EQ(menu->property("height").toDouble(), c.height);
    }
    // An entry sends the code of what it shows now, with the menu's own line.
    QMetaObject::invokeMethod(menu.get(), "choose", Q_ARG(QVariant, 6));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.front(), (QVariantList{"app", 0, 6}));

    // The row now shows another line: the menu closes and never sends that line's identity.
    QMetaObject::invokeMethod(menu.get(), "open");
    menu->setProperty("r", QVariantMap{{"key", "other"}, {"kind", 1}});
    w.settle();
    EXPECT_FALSE(menu->property("opened").toBool());
    QMetaObject::invokeMethod(menu.get(), "choose", Q_ARG(QVariant, 1));
    EXPECT_EQ(sent.size(), 1);
}

TEST(ActionView, RightClickPicksAnActionForTheLine) {
    ActionWindow w;
    RunningChild child(spinner_path(), {spinner_path(), "60"});
    w.feed(child_sample(child.pid()));
    QQuickItem* line = nullptr;
    const std::function<void(QQuickItem*)> find = [&](QQuickItem* from) {
        for (QQuickItem* child : from->childItems()) {
            if (child->isVisible() && child->objectName() == "ProcessListRow") {
                const QVariant r = child->property("r");
                QString key = r.toMap().value("key").toString();
                if (key.isEmpty() && r.canConvert<QJSValue>()) key = r.value<QJSValue>().property("key").toString();
                if (key.isEmpty()) {
                    if (auto* object = r.value<QObject*>()) key = object->property("key").toString();
                }
                if (key == "spinner") line = child;
            }
            find(child);
        }
    };
    find(w.window->contentItem());
    ASSERT_NE(line, nullptr);
    QTest::mouseClick(w.window, Qt::RightButton, {}, line->mapToScene(QPointF(100, 19)).toPoint());
    w.settle();
    w.click("MenuEntry", "Pause");
    ASSERT_TRUE(w.view().list.pending.has_value());
    EXPECT_EQ(w.view().list.pending->key, "spinner");
    EXPECT_EQ(w.view().list.pending->kind, ActionKind::Pause);
    EXPECT_NE(w.item("ChipButton", "For 5 minutes"), nullptr);
}

// A rule that tells: the notice names the app, "Show it" selects its line on the Monitor page,
// "Rules" opens the Rules page; a notice about the whole PC has no "Show it".
TEST(ActionView, RuleNoticeShowsItsAppOrTheRules) {
    ActionWindow w;
    w.feed(sample_snapshot({sample_line("spinner", "Spinner", AppKind::Apps, {sample_process("Spinner", 41)}),
                            sample_line("other", "Other", AppKind::Apps, {sample_process("Other", 7)})}));
    w.show_page(4);
    const RuleNotice told{"Spinner used more than a lot of the processor for 5 minutes.",
                          "A rule asked Varnoke to tell you. Click to see it.", "From your rule \u201cx\u201d", "spinner"};
    w.with_view([&](View& view) { show_rule_notice(view, told); });
    w.settle();
    EXPECT_EQ(w.item("NoticeMessage")->property("text").toString().toStdString(), told.title);
    EXPECT_EQ(w.notice_timer_runs, 1);
    ASSERT_NE(w.item("NoticeButton", "Show it"), nullptr);
    w.click("NoticeButton", "Show it");
    EXPECT_FALSE(w.main().safe_stop_waiting());
    EXPECT_EQ(w.main().current_page(), 0);
    ASSERT_TRUE(w.view().list.selected.has_value());
    EXPECT_EQ(w.view().list.selected->key, "spinner");

    const RuleNotice pc{"The PC used more than a lot of memory for 5 minutes.", told.balloon, told.body, "::pc"};
    w.with_view([&](View& view) { show_rule_notice(view, pc); });
    w.settle();
    EXPECT_EQ(w.item("NoticeButton", "Show it"), nullptr);
    EXPECT_FALSE(w.view().alert_app_key.has_value());
    w.click("NoticeButton", "Rules");
    EXPECT_EQ(w.main().current_page(), 3);
}

// A "pause it" rule on a child: the pause it sets ends by itself once the clock passes its
// end, whichever way the window learnt of it.
TEST(ActionView, ARulesPauseEndsByItself) {
    ActionWindow w;
    const std::string ticks = w.folder.file("ticks.txt");
    RunningChild child(spinner_path(), {spinner_path(), "60", "--append", ticks});
    ASSERT_NE(child.pid(), 0u);
    constexpr uint64_t seconds = 10'000'000;  // file-time units
    uint64_t clock = file_time_now();
    std::optional<uint64_t> armed;
    w.with_view([&](View& view) {
        view.action_ops.now = [&clock] { return clock; };
        // The spinner runs with the test's own rights: elevated under Wine, where a rule rightly
        // leaves it alone. This test is about the pause's timer, so it counts as in reach.
        view.action_ops.reach = [](const ProcessId&) { return Reach{}; };
        view.action_timers.pause = [&armed](std::optional<uint64_t> ms) { armed = ms; };
        Rule rule;
        rule.id = 1;
        rule.who = RuleWho{RuleWho::App, "spinner", "Spinner"};
        rule.amount = 1;
        rule.minutes = 1;
        rule.act = RuleAct::Pause;
        rule.on = true;
        view.rules.path = w.folder.file("rules.txt");
        view.rules.rules.push_back(rule);
    });
    const auto busy = [&] {
        Snapshot snapshot = child_sample(child.pid());
        snapshot.apps.front().cpu_share = 0.9f;
        snapshot.apps.front().members.front().cpu_share = 0.9f;
        return snapshot;
    };
    for (int i = 0; i < 3; ++i) {
        w.feed(busy());
        clock += 31 * seconds;
    }
    ASSERT_TRUE(eventually([&] { return !w.view().action_log.entries.empty(); }));
    EXPECT_TRUE(ticks_stopped(ticks));
    const LogEntry paused = w.view().action_log.entries.back();
    ASSERT_EQ(paused.rule, 1u);
    ASSERT_NE(paused.until, 0u);
    // Armed for the pause's end, not left idle.
    ASSERT_TRUE(armed.has_value());
    EXPECT_GE(*armed, (paused.until - clock) / 10'000);

    clock = paused.until + seconds;
    const size_t logged = w.view().action_log.entries.size();
    w.with_view(pause_timer_fired);
    ASSERT_TRUE(eventually([&] { return w.view().action_log.entries.size() == logged + 1; }));
    EXPECT_TRUE(ticks_on(ticks));
    const LogEntry resumed = w.view().action_log.entries.back();
    EXPECT_EQ(resumed.note, pause_over_note);
    const std::optional<LogEntry> undone_by = log_undone_by(w.view().action_log, paused.id);
    ASSERT_TRUE(undone_by.has_value());
    EXPECT_EQ(undone_by->id, resumed.id);
    EXPECT_FALSE(armed.has_value());

    // A timed pause that another copy wrote (the --act command) arms it at the next sample.
    {
        ActionLog other = load_action_log(w.log_path());
        LogEntry entry;
        entry.when = clock;
        entry.action = LogAction{ActionKind::Pause, 5};
        entry.text = "Paused Elsewhere.";
        entry.until = clock + 300 * seconds;
        log_append(other, entry);
    }
    w.feed(child_sample(child.pid()));
    ASSERT_TRUE(armed.has_value());
    EXPECT_GE(*armed, 300'000u);
}
