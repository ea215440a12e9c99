/*
 * Builds the real main window offscreen and wires it to the app's glue, with test doubles placed
 * in the View. A GatedReader stands in for the locked-file lookup, FakeDialogs stands in for file
 * dialogs, and a launch hook records each open instead of starting a program. Helpers start shell
 * children that hold a file open on descriptor 3, which gives the Locked files page real holders
 * to find. PagesWindow owns the scratch data folder, the QML engine and the UiThread. Tests feed
 * samples, click or drag, then settle so posted work is done before they read items or page data.
 */
#pragma once
// The real offscreen window driven with the app's glue for the Locked files and Report pages:
// children of the test that hold files, a gated lookup, and file dialogs with injected answers.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "component_host.h"
#include "child_process.h"
#include "console/start_options.h"
#include "qt_test_support.h"
#include "sample_lines.h"
#include "scratch_folder.h"
#include "window/acting/action_glue.h"
#include "window/action_log/action_log_glue.h"
#include "window/locked_files/locked_files_glue.h"
#include "window/locked_files/locked_files_page_data.h"
#include "window/processes/process_list_glue.h"
#include "window/report/report_glue.h"
#include "window/report/report_page_data.h"
#include "window/shared/file_dialogs.h"
#include "window/shared/main_window.h"
#include "window/shared/theme_data.h"
#include "window/shared/ui_thread.h"
#include "window/shell/app_life.h"
#include "window/shell/ui_globals_holder.h"
#include "window/shell/view.h"
#include "window/shell/window_setup.h"
#include "window/windows/windows_glue.h"

// Whether the process has ended (gone, or a zombie waiting for this test).
inline bool ended(uint32_t pid) {
    // Reads /proc/<pid>/stat. A file that can't be read, or whose first line is empty, means the
    // process is gone, so the result is true.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    // The state letter comes after the last ')', because the command name in parentheses may
    // itself hold ')'. For "42 (sh) Z 1 ..." the character two places after ')' is 'Z'. A line too
    // short to reach that character counts as not ended.
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// A spinner that holds `file` open (as its descriptor 3) for a minute.
inline std::unique_ptr<RunningChild> holding_child(const std::string& file) {
    // $0 is filled by "sh", $1 is the file and $2 the spinner. exec 3< opens the file on the
    // shell's descriptor 3. The next exec replaces the shell with the spinner, which keeps the
    // same pid and inherits the descriptor.
    const std::string script = "exec 3<\"$1\"; exec \"$2\" 60";
    return std::make_unique<RunningChild>("/bin/sh", std::vector<std::string>{"sh", "-c", script, "sh", file,
                                                                               spinner_path()});
}

// A child that holds the file open and works in the folder.
inline std::unique_ptr<RunningChild> holding_child_in(const std::string& file, const std::string& folder) {
    // The && chain stops before opening the file or starting the spinner if the cd into $3 fails.
    // Otherwise the spinner both holds the file and has $3 as its working folder.
    const std::string script = "cd \"$3\" && exec 3<\"$1\" && exec \"$2\" 60";
    return std::make_unique<RunningChild>("/bin/sh", std::vector<std::string>{"sh", "-c", script, "sh", file,
                                                                               spinner_path(), folder});
}

// The child as the sampler lists it, with its real start time.
inline ProcessInfo child_member(uint32_t pid, std::string name) {
    ProcessInfo member = sample_process(std::move(name), pid);
    // Overwrites the start time that sample_process set with the one read for the live pid, so the
    // member carries the running child's own start time.
    member.start_time = started_identity(pid).start_time;
    return member;
}

// A lookup reader that stops before its nth batch until the test lets it go on, and keeps the
// paths it was asked about.
struct GatedReader {
    // Guards every field below. The condition variable signals both the reader reaching the held
    // batch and the test releasing it.
    std::mutex lock;
    std::condition_variable changed;
    int hold_at = 0;  // the batch (1-based) that waits; 0: none
    // Counts restart_manager calls since construction or since the last hold_again. It is compared
    // with hold_at after each increment, so a hold_at of 0 never matches.
    int batches = 0;
    // True only while a call is blocked at the held batch; wait_for_batch waits on it.
    bool waiting = false;
    // Once set, it stays set until hold_again. So a release that comes before the batch is reached
    // lets that batch pass without blocking.
    bool released = false;
    // Every path handed to path_is_folder, in call order, with duplicates kept.
    std::vector<std::string> paths;

    // Starts from the system reader and wraps two of its functions. The lambdas capture the shared
    // pointer, so the gate lives as long as any copy of the returned reader.
    LockedReader reader(const std::shared_ptr<GatedReader>& self) {
        LockedReader r = system_locked_reader();
        const auto inner = r.restart_manager;
        const auto is_folder = r.path_is_folder;
        // Records the path under the lock, then answers with the system's own folder check.
        r.path_is_folder = [self, is_folder](const std::string& path) {
            std::lock_guard hold(self->lock);
            self->paths.push_back(path);
            return is_folder(path);
        };
        r.restart_manager = [self, inner](std::span<const std::string> files) {
            std::unique_lock hold(self->lock);
            // With hold_at 2, the first batch passes. The second sets waiting, wakes
            // wait_for_batch and blocks until release. The third and later batches pass, because
            // batches has moved past hold_at.
            if (++self->batches == self->hold_at) {
                self->waiting = true;
                self->changed.notify_all();
                self->changed.wait(hold, [&] { return self->released; });
                self->waiting = false;
            }
            // The lock is dropped before the real lookup, so release, asked and path recording
            // aren't held up while the lookup runs.
            hold.unlock();
            return inner(files);
        };
        return r;
    }
    void release() {
        std::lock_guard hold(lock);
        released = true;
        changed.notify_all();
    }
    // Arms a new hold. Counting restarts from zero and the earlier release is cleared, so the
    // given batch of the next run waits again.
    void hold_again(int batch) {
        std::lock_guard hold(lock);
        batches = 0;
        hold_at = batch;
        released = false;
    }
    // Returns a copy taken under the lock, so the caller can read it while lookups keep appending.
    std::vector<std::string> asked() {
        std::lock_guard hold(lock);
        return paths;
    }
};

// Dialogs that answer as the test says and count the questions.
struct FakeDialogs : FileDialogs {
    std::vector<std::optional<std::string>> answers;  // taken in order
    std::vector<std::string> asked;                  // "pick file", "pick folder", "save <name>"
    std::vector<std::string> save_folders;           // where each save dialog opens; empty: Documents
    // Records the question, then answers at once, inside the call, with the next queued answer.
    void pick(bool folder, DialogAnswer answer) override {
        asked.push_back(folder ? "pick folder" : "pick file");
        answer(next());
    }
    void save(const std::string& name, const std::string& start_folder, DialogAnswer answer) override {
        asked.push_back("save " + name);
        save_folders.push_back(start_folder);
        answer(next());
    }
    // Takes answers front first. Once the list is used up, every further question gets nullopt.
    std::optional<std::string> next() {
        if (answers.empty()) return std::nullopt;
        std::optional<std::string> a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
};

// Members are destroyed in reverse order: ui goes before the engine and holder, and the scratch
// folder goes last.
struct PagesWindow {
    ScratchFolder folder;
    UiGlobalsHolder holder;
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
    UiThread ui;
    std::shared_ptr<GatedReader> gate = std::make_shared<GatedReader>();
    std::shared_ptr<FakeDialogs> dialogs = std::make_shared<FakeDialogs>();
    // Each call to the view's launch hook, in order, as the kind and the target.
    std::vector<std::pair<OpenKind, std::string>> launched;
    std::optional<Error> launch_fails;  // what every open gives instead of a started program

    explicit PagesWindow(const std::vector<std::string>& args = {}) {
        // Drops warnings logged before this window, so the destructor's check sees only this
        // test's warnings.
        take_qt_warnings();
        window = load_main_window(engine, holder);
        auto view = std::make_unique<View>();
        view->globals = &holder;
        view->own_pid = current_process_id();
        view->data_folder = folder.path();
        view->start = read_start_options(args);
        // The pending start, the Locked files page's pending choice and the Report span all begin
        // from what read_start_options parsed out of args.
        view->pending_start = view->start;
        view->locked.pending = view->start.locked;
        view->report.span = view->start.report_span;
        view->locked_reader = gate->reader(gate);
        view->file_dialogs = dialogs;
        // Records every open. With launch_fails set, each open returns that error; otherwise it
        // reports pid 1 as a started program.
        view->launch = [this](OpenKind kind, const std::string& target) -> Result<uint32_t> {
            launched.emplace_back(kind, target);
            if (launch_fails) return *launch_fails;
            return 1;
        };
        // The action log is read from actions.log inside the scratch folder.
        view->action_log = load_action_log(folder.file("actions.log"));
        view->action_log.lock_wait = window_log_lock_wait;
        // The view is handed to ui before posting opens and before any page is connected to it.
        ui.set_view(std::move(view));
        ui.open_posting();
        connect_process_list(ui, holder.main_window());
        connect_actions(ui, holder.main_window());
        connect_action_log_page(ui, holder.main_window());
        connect_windows_page(ui, holder.windows_page_data());
        connect_locked_page(ui, locked());
        connect_report_page(ui, report());
        install_file_drop_filter(ui, *window);
        window->show();
        // Waits up to two minutes for the window to be exposed. If it never is, the test is marked
        // failed but does not stop here.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window, 120'000));
    }
    ~PagesWindow() {
        // Releases the gate first, so no lookup is left blocked on it while posting closes.
        gate->release();
        ui.close_posting();
        // Any Qt warning logged during the test fails it here.
        EXPECT_EQ(take_qt_warnings(), QStringList());
    }

    MainWindow& main() { return holder.main_window(); }
    LockedFilesPageData& locked() { return holder.locked_files_page_data(); }
    ReportPageData& report() { return holder.report_page_data(); }
    View& view() { return *ui.view_for_tests(); }
    void feed(Snapshot snapshot) {
        // Applies the snapshot as a later sample on the UI thread's view, failing the test if
        // with_view reports false. It then settles so the pages show the sample.
        ASSERT_TRUE(ui.with_view([&](View& view) { apply_later_sample(view, std::move(snapshot)); }));
        settle();
    }
    void settle() { settle_window(*window); }
    void show_page(int page) {
        main().set_current_page(page);
        // Sets the page and emits page_changed by hand, then settles.
        emit main().page_changed(page);
        settle();
    }
    QQuickItem* item(const char* object_name, const QString& text = {}, QQuickItem* from = nullptr) {
        return shown_item(from ? from : window->contentItem(), object_name, text);
    }
    QString text_of(const char* object_name) {
        QQuickItem* found = item(object_name);
        if (!found) return QStringLiteral("<none>");
        return found->property(found->property("label").isValid() ? "label" : "text").toString();
    }
    void click(const char* object_name, const QString& text = {}) {
        QQuickItem* target = item(object_name, text);
        ASSERT_NE(target, nullptr) << object_name << " " << text.toStdString();
        // Emits the item's clicked signal through the meta-object instead of pressing the mouse,
        // so the item's position and anything covering it don't matter.
        QMetaObject::invokeMethod(target, "clicked");
        settle();
    }
    std::vector<QQuickItem*> rows() {
        std::vector<QQuickItem*> found;
        collect("HolderRow", window->contentItem(), found);
        // Sorting by y returns the rows top to bottom, as they are shown.
        std::sort(found.begin(), found.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
        return found;
    }
    static void collect(const char* name, QQuickItem* from, std::vector<QQuickItem*>& out) {
        for (QQuickItem* child : from->childItems()) {
            // An invisible item is skipped along with everything under it.
            if (!child->isVisible()) continue;
            if (child->objectName() == QLatin1String(name)) out.push_back(child);
            collect(name, child, out);
        }
    }
    // The labels of a row's buttons, the suggested one marked with "*".
    static QStringList buttons(QQuickItem* row) {
        std::vector<QQuickItem*> chips;
        collect("TextButton", row, chips);
        QStringList labels;
        // A row with a primary "Stop" chip and a plain "Open" chip gives {"Stop*", "Open"}, in
        // tree order.
        for (QQuickItem* chip : chips)
            labels << chip->property("label").toString() + (chip->property("primary").toBool() ? "*" : "");
        return labels;
    }
    static QQuickItem* button(QQuickItem* row, const QString& label) {
        std::vector<QQuickItem*> chips;
        collect("TextButton", row, chips);
        // The first visible chip whose label matches exactly, or nullptr if none does.
        for (QQuickItem* chip : chips)
            if (chip->property("label").toString() == label) return chip;
        return nullptr;
    }
    bool wait_for_batch() {
        std::unique_lock hold(gate->lock);
        // Uses the gate's own mutex and condition variable. Returns false if no batch reaches the
        // hold within two minutes.
        return gate->changed.wait_for(hold, std::chrono::minutes(2), [&] { return gate->waiting; });
    }
    void drag(QEvent::Type type, const QList<QUrl>& urls, bool* accepted = nullptr) {
        QMimeData data;
        data.setUrls(urls);
        // A single https link also goes in as text.
        if (urls.size() == 1 && urls[0].scheme() == "https") data.setText(urls[0].toString());
        // Every event lands at the same fixed point in the window.
        const QPoint at(600, 400);
        bool taken = false;
        if (type == QEvent::DragEnter) {
            QDragEnterEvent event(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(window, &event);
            taken = event.isAccepted();
        } else if (type == QEvent::Drop) {
            QDropEvent event(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(window, &event);
            taken = event.isAccepted();
        } else {
            // Any other type sends a leave event, which has no acceptance to report, so accepted
            // is set to false.
            QDragLeaveEvent event;
            QCoreApplication::sendEvent(window, &event);
        }
        if (accepted) *accepted = taken;
        settle();
    }
};

inline std::string read_all(const std::string& path) {
    // Reads the whole file into one string.
    std::ifstream in = open_for_reading(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
