// The Locked files and Report pages in the real offscreen window with the real handlers:
// children of this test that hold files, drags sent to the window, the pickers and the save
// dialog with injected answers, and the report built, saved and opened.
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

#include "accessibility_tree.h"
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
#include "window/shell/app_life.h"
#include "window/shell/ui_globals_holder.h"
#include "window/shared/ui_thread.h"
#include "window/shell/view.h"
#include "window/windows/windows_glue.h"

namespace {

// Whether the process has ended (gone, or a zombie waiting for this test).
bool ended(uint32_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// A spinner that holds `file` open (as its descriptor 3) for a minute.
std::unique_ptr<RunningChild> holding_child(const std::string& file) {
    const std::string script = "exec 3<\"$1\"; exec \"$2\" 60";
    return std::make_unique<RunningChild>("/bin/sh", std::vector<std::string>{"sh", "-c", script, "sh", file,
                                                                               spinner_path()});
}

// A child that holds the file open and works in the folder.
std::unique_ptr<RunningChild> holding_child_in(const std::string& file, const std::string& folder) {
    const std::string script = "cd \"$3\" && exec 3<\"$1\" && exec \"$2\" 60";
    return std::make_unique<RunningChild>("/bin/sh", std::vector<std::string>{"sh", "-c", script, "sh", file,
                                                                               spinner_path(), folder});
}

// The child as the sampler lists it, with its real start time.
ProcessInfo child_member(uint32_t pid, std::string name) {
    ProcessInfo member = sample_process(std::move(name), pid);
    member.start_time = started_identity(pid).start_time;
    return member;
}

// A lookup reader that stops before its nth batch until the test lets it go on, and keeps the
// paths it was asked about.
struct GatedReader {
    std::mutex lock;
    std::condition_variable changed;
    int hold_at = 0;  // the batch (1-based) that waits; 0: none
    int batches = 0;
    bool waiting = false;
    bool released = false;
    std::vector<std::string> paths;

    LockedReader reader(const std::shared_ptr<GatedReader>& self) {
        LockedReader r = system_locked_reader();
        const auto inner = r.restart_manager;
        const auto is_folder = r.path_is_folder;
        r.path_is_folder = [self, is_folder](const std::string& path) {
            std::lock_guard hold(self->lock);
            self->paths.push_back(path);
            return is_folder(path);
        };
        r.restart_manager = [self, inner](std::span<const std::string> files) {
            std::unique_lock hold(self->lock);
            if (++self->batches == self->hold_at) {
                self->waiting = true;
                self->changed.notify_all();
                self->changed.wait(hold, [&] { return self->released; });
                self->waiting = false;
            }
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
    void hold_again(int batch) {
        std::lock_guard hold(lock);
        batches = 0;
        hold_at = batch;
        released = false;
    }
    std::vector<std::string> asked() {
        std::lock_guard hold(lock);
        return paths;
    }
};

// Dialogs that answer as the test says and count the questions.
struct FakeDialogs : FileDialogs {
    std::vector<std::optional<std::string>> answers;  // taken in order
    std::vector<std::string> asked;                  // "pick file", "pick folder", "save <name>"
    void pick(bool folder, DialogAnswer answer) override {
        asked.push_back(folder ? "pick folder" : "pick file");
        answer(next());
    }
    void save(const std::string& name, DialogAnswer answer) override {
        asked.push_back("save " + name);
        answer(next());
    }
    std::optional<std::string> next() {
        if (answers.empty()) return std::nullopt;
        std::optional<std::string> a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
};

struct PagesWindow {
    ScratchFolder folder;
    UiGlobalsHolder holder;
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
    UiThread ui;
    std::shared_ptr<GatedReader> gate = std::make_shared<GatedReader>();
    std::shared_ptr<FakeDialogs> dialogs = std::make_shared<FakeDialogs>();
    std::vector<ShellExecuteArgs> launched;

    explicit PagesWindow(const std::vector<std::string>& args = {}) {
        take_qt_warnings();
        window = load_main_window(engine, holder);
        auto view = std::make_unique<View>();
        view->globals = &holder;
        view->own_pid = current_process_id();
        view->data_folder = folder.path();
        view->start = read_start_options(args);
        view->pending_start = view->start;
        view->locked.pending = view->start.locked;
        view->report.span = view->start.report_span;
        view->locked_reader = gate->reader(gate);
        view->file_dialogs = dialogs;
        view->launch = [this](const ShellExecuteArgs& a) { launched.push_back(a); };
        view->action_log = load_action_log(folder.file("actions.log"));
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
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window, 120'000));
    }
    ~PagesWindow() {
        gate->release();
        ui.close_posting();
        EXPECT_EQ(take_qt_warnings(), QStringList());
    }

    MainWindow& main() { return holder.main_window(); }
    LockedFilesPageData& locked() { return holder.locked_files_page_data(); }
    ReportPageData& report() { return holder.report_page_data(); }
    View& view() { return *ui.view_for_tests(); }
    void feed(Snapshot snapshot) {
        ASSERT_TRUE(ui.with_view([&](View& view) {
            SampleMessage message;
            message.snapshot = std::move(snapshot);
            message.not_first = true;
            apply_sample(view, std::move(message));
        }));
        settle();
    }
    void settle() {
        QCoreApplication::processEvents();
        QTest::qWait(20);
        window->grabWindow();
    }
    void show_page(int page) {
        main().set_current_page(page);
        emit main().page_changed(page);
        settle();
    }
    QQuickItem* item(const char* object_name, const QString& text = {}, QQuickItem* from = nullptr) {
        if (!from) from = window->contentItem();
        for (QQuickItem* child : from->childItems()) {
            if (!child->isVisible()) continue;
            if (child->objectName() == QLatin1String(object_name) &&
                (text.isEmpty() || (child->property("text").toString() == text || child->property("label").toString() == text)))
                return child;
            if (QQuickItem* found = item(object_name, text, child)) return found;
        }
        return nullptr;
    }
    QString text_of(const char* object_name) {
        QQuickItem* found = item(object_name);
        if (!found) return QStringLiteral("<none>");
        return found->property(found->property("label").isValid() ? "label" : "text").toString();
    }
    void click(const char* object_name, const QString& text = {}) {
        QQuickItem* target = item(object_name, text);
        ASSERT_NE(target, nullptr) << object_name << " " << text.toStdString();
        QMetaObject::invokeMethod(target, "clicked");
        settle();
    }
    std::vector<QQuickItem*> rows() {
        std::vector<QQuickItem*> found;
        collect("HolderRow", window->contentItem(), found);
        std::sort(found.begin(), found.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
        return found;
    }
    static void collect(const char* name, QQuickItem* from, std::vector<QQuickItem*>& out) {
        for (QQuickItem* child : from->childItems()) {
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
        for (QQuickItem* chip : chips)
            labels << chip->property("label").toString() + (chip->property("primary").toBool() ? "*" : "");
        return labels;
    }
    static QQuickItem* button(QQuickItem* row, const QString& label) {
        std::vector<QQuickItem*> chips;
        collect("TextButton", row, chips);
        for (QQuickItem* chip : chips)
            if (chip->property("label").toString() == label) return chip;
        return nullptr;
    }
    bool wait_for_batch() {
        std::unique_lock hold(gate->lock);
        return gate->changed.wait_for(hold, std::chrono::minutes(2), [&] { return gate->waiting; });
    }
    void drag(QEvent::Type type, const QList<QUrl>& urls, bool* accepted = nullptr) {
        QMimeData data;
        data.setUrls(urls);
        if (urls.size() == 1 && urls[0].scheme() == "https") data.setText(urls[0].toString());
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
            QDragLeaveEvent event;
            QCoreApplication::sendEvent(window, &event);
        }
        if (accepted) *accepted = taken;
        settle();
    }
};

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// A file typed with blanks and quotes, then Enter: checked as the plain path; its holder's
// "Show" and "End it" lead to its line and the card's End question, which ends that child only.
TEST(LockedFilesView, TypedPathShowAndEnd) {
    SKIP_UNDER_WINE("the test holds its files with a POSIX shell and reads the holders from /proc");
    PagesWindow w;
    const std::string file = w.folder.file("held.txt");
    std::ofstream(file) << "x";
    auto child = holding_child(file);
    RunningChild bystander(spinner_path(), {spinner_path(), "60"});
    ASSERT_NE(child->pid(), 0u);
    w.feed(sample_snapshot({sample_line("spinner", "Spinner", AppKind::Apps, {child_member(child->pid(), "spinner")}),
                            sample_line("other", "Other", AppKind::Apps, {child_member(bystander.pid(), "spinner")})}));
    // The child has opened the file once /proc lists it.
    ASSERT_TRUE(eventually([&] {
        return QFileInfo(QString("/proc/%1/fd/3").arg(child->pid())).symLinkTarget() == QString::fromStdString(file);
    }));
    w.show_page(8);
    EXPECT_EQ(w.text_of("PathPlaceholder"), "C:\\Users\\You\\Documents\\Report.docx");
    EXPECT_EQ(w.text_of("CheckButton"), "Check");

    w.gate->hold_again(1);
    QQuickItem* field = w.item("PathField");
    ASSERT_NE(field, nullptr);
    // Selected text reads as the field's own text on the pale (or deep) blue of the scheme.
    EXPECT_EQ(field->property("selectedTextColor").value<QColor>(), w.holder.theme_data().text());
    EXPECT_EQ(field->property("selectionColor").value<QColor>(), w.holder.theme_data().tint_blue());
    field->forceActiveFocus();
    for (const char c : "  \"" + file + "\" ") QTest::keyClick(w.window, c);
    EXPECT_EQ(w.locked().path(), QString::fromStdString("  \"" + file + "\" "));
    EXPECT_EQ(w.item("PathPlaceholder"), nullptr);
    QTest::keyClick(w.window, Qt::Key_Return);
    w.settle();
    ASSERT_TRUE(w.wait_for_batch());
    w.settle();
    EXPECT_EQ(field->property("text").toString(), QString::fromStdString(file));
    EXPECT_EQ(w.text_of("CheckButton"), "Stop");
    EXPECT_EQ(w.text_of("LockedStatus"), "Checking.");
    w.gate->release();
    ASSERT_TRUE(eventually([&] { return !w.locked().looking(); }));
    w.settle();
    EXPECT_EQ(w.text_of("LockedStatus"), "1 program holds this file open.");
    ASSERT_EQ(w.rows().size(), 1u);
    QQuickItem* row = w.rows()[0];
    EXPECT_EQ(w.item("HolderName", {}, row)->property("text").toString(), "Spinner");
    EXPECT_EQ(PagesWindow::buttons(row), (QStringList{"End it*", "Show"}));

    // "Show": the Monitor page with the child's line selected and its card open, also when the
    // Monitor's search still holds a text that leaves the line out.
    w.main().set_search_text("Other");
    emit w.main().search_changed("Other");
    w.settle();
    QMetaObject::invokeMethod(PagesWindow::button(row, "Show"), "clicked");
    w.settle();
    EXPECT_EQ(w.main().current_page(), 0);
    EXPECT_EQ(w.view().list.selected, (RowTarget{"spinner", 0}));
    EXPECT_FALSE(w.view().list.pending);
    EXPECT_EQ(w.main().search_text(), QString());
    EXPECT_EQ(w.view().list.search_text, "");
    EXPECT_TRUE(eventually([&] { return w.item("DetailCard") != nullptr; }));

    // "End it": the card's End question; confirming ends the child and nothing else.
    w.show_page(8);
    ASSERT_EQ(w.rows().size(), 1u);
    QMetaObject::invokeMethod(PagesWindow::button(w.rows()[0], "End it"), "clicked");
    w.settle();
    EXPECT_EQ(w.main().current_page(), 0);
    ASSERT_TRUE(w.view().list.pending);
    EXPECT_EQ(w.view().list.pending->kind, ActionKind::End);
    ASSERT_TRUE(eventually([&] { return w.item("ChipButton", "End it") != nullptr; }));
    w.click("ChipButton", "End it");
    EXPECT_TRUE(eventually([&] { return ended(child->pid()); }));
    EXPECT_FALSE(ended(bystander.pid()));
}

// A folder held by two children: a row for each with what it holds. A 3,000-file folder shows
// its progress, and "Stop" ends the check with the stopped wording.
TEST(LockedFilesView, FolderHoldersProgressAndStop) {
    SKIP_UNDER_WINE("the test holds its files with a POSIX shell and reads the holders from /proc");
    PagesWindow w;
    const std::string shared = w.folder.file("shared");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(shared)));
    std::ofstream(shared + "/a.txt") << "a";
    std::ofstream(shared + "/b.txt") << "b";
    // The first works in the folder too: that is named as the folder itself.
    auto first = holding_child_in(shared + "/a.txt", shared);
    auto second = holding_child(shared + "/b.txt");
    w.feed(sample_snapshot({sample_line("first", "First", AppKind::Apps, {child_member(first->pid(), "first")}),
                            sample_line("second", "Second", AppKind::Apps, {child_member(second->pid(), "second")})}));
    ASSERT_TRUE(eventually([&] {
        return QFileInfo(QString("/proc/%1/fd/3").arg(first->pid())).exists() &&
               QFileInfo(QString("/proc/%1/fd/3").arg(second->pid())).exists();
    }));
    w.show_page(8);
    emit w.locked().look_up_path(QString::fromStdString(shared));
    ASSERT_TRUE(eventually([&] { return !w.locked().looking(); }));
    w.settle();
    EXPECT_EQ(w.text_of("LockedStatus"), "2 programs hold this folder open.");
    ASSERT_EQ(w.rows().size(), 2u);
    QStringList holds;
    for (QQuickItem* row : w.rows()) {
        QQuickItem* line = w.item("HolderHolds", {}, row);
        ASSERT_NE(line, nullptr);
        holds << line->property("text").toString();
    }
    ASSERT_EQ(holds.size(), 2);
    EXPECT_EQ(holds.removeAll("Holds b.txt."), 1) << holds.join(" | ").toStdString();
    EXPECT_TRUE(holds.removeAll("Holds a.txt and the folder itself.") + holds.removeAll("Holds the folder itself and a.txt.") == 1)
        << holds.join(" | ").toStdString();

    const std::string big = w.folder.file("big");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(big)));
    for (int i = 0; i < 3000; ++i) std::ofstream(big + "/f" + std::to_string(i));
    w.gate->hold_again(3);
    emit w.locked().look_up_path(QString::fromStdString(big));
    ASSERT_TRUE(w.wait_for_batch());
    ASSERT_TRUE(eventually([&] { return w.text_of("LockedStatus") == "Checking. 500 of 3000 files so far."; }))
        << w.text_of("LockedStatus").toStdString();
    w.click("CheckButton", "Stop");
    w.gate->release();
    ASSERT_TRUE(eventually([&] { return !w.locked().looking(); }));
    w.settle();
    const QString stopped = w.text_of("LockedStatus");
    EXPECT_TRUE(stopped.startsWith("Nothing holds the files Varnoke looked at in this folder. Stopped after ")) << stopped.toStdString();
    EXPECT_TRUE(stopped.endsWith(" files; a program holding one of the others is not listed.")) << stopped.toStdString();
    EXPECT_EQ(w.text_of("CheckButton"), "Check");
}

// A holder whose pid now belongs to a process that started at another time: its button does
// nothing but take the buttons away.
TEST(LockedFilesView, ReusedPidOpensNothing) {
    SKIP_UNDER_WINE("the test holds its files with a POSIX shell and reads the holders from /proc");
    PagesWindow w;
    const std::string file = w.folder.file("held.txt");
    std::ofstream(file) << "x";
    auto child = holding_child(file);
    const ProcessInfo member = child_member(child->pid(), "spinner");
    w.feed(sample_snapshot({sample_line("spinner", "Spinner", AppKind::Apps, {member})}));
    ASSERT_TRUE(eventually([&] { return QFileInfo(QString("/proc/%1/fd/3").arg(child->pid())).exists(); }));
    w.show_page(8);
    emit w.locked().look_up_path(QString::fromStdString(file));
    ASSERT_TRUE(eventually([&] { return !w.locked().looking() && w.rows().size() == 1; }));
    EXPECT_EQ(PagesWindow::buttons(w.rows()[0]), (QStringList{"End it*", "Show"}));

    ProcessInfo other = member;
    other.start_time += 10'000'000;
    other.name = "game";
    ASSERT_TRUE(w.ui.with_view(
        [&](View& view) { view.latest = sample_snapshot({sample_line("game", "Game", AppKind::Apps, {other})}); }));
    emit w.locked().holder_action(static_cast<int>(child->pid()), 1);
    w.settle();
    EXPECT_EQ(w.main().current_page(), 8);
    EXPECT_FALSE(w.view().list.pending);
    EXPECT_FALSE(w.view().list.selected);
    ASSERT_EQ(w.rows().size(), 1u);
    EXPECT_EQ(PagesWindow::buttons(w.rows()[0]), QStringList());
    EXPECT_FALSE(ended(child->pid()));
}

// Drags over the window: enter and leave change the hint and border and put them back; a drop
// on another page shows Locked files and checks its first local path; a web link is refused.
TEST(LockedFilesView, FilesDraggedOntoTheWindow) {
    PagesWindow w;
    const std::string a = w.folder.file("a.txt"), b = w.folder.file("b.txt");
    std::ofstream(a) << "a";
    std::ofstream(b) << "b";
    w.show_page(8);
    const QString idle_hint = "Type or paste a path, or drop a file or folder anywhere on this page.";
    EXPECT_EQ(w.text_of("DropHint"), idle_hint);
    QQuickItem* box = w.item("DropBox");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->property("border").value<QObject*>()->property("width").toInt(), 1);

    bool accepted = false;
    w.drag(QEvent::DragEnter, {QUrl::fromLocalFile(QString::fromStdString(a))}, &accepted);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(w.text_of("DropHint"), "Let go to check it.");
    EXPECT_EQ(box->property("border").value<QObject*>()->property("width").toInt(), 2);
    w.drag(QEvent::DragLeave, {});
    EXPECT_EQ(w.text_of("DropHint"), idle_hint);
    EXPECT_EQ(box->property("border").value<QObject*>()->property("width").toInt(), 1);

    // A web link is refused and changes nothing.
    w.drag(QEvent::DragEnter, {QUrl("https://example.com/a.txt")}, &accepted);
    EXPECT_FALSE(accepted);
    EXPECT_FALSE(w.locked().dragging());
    w.drag(QEvent::Drop, {QUrl("https://example.com/a.txt")}, &accepted);
    EXPECT_FALSE(accepted);
    EXPECT_EQ(w.locked().path(), "");

    // Two files dropped on the Report page: the first is checked on the Locked files page.
    w.show_page(9);
    w.drag(QEvent::DragEnter, {QUrl::fromLocalFile(QString::fromStdString(a))});
    w.drag(QEvent::Drop, {QUrl::fromLocalFile(QString::fromStdString(a)), QUrl::fromLocalFile(QString::fromStdString(b))},
           &accepted);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(w.main().current_page(), 8);
    EXPECT_FALSE(w.locked().dragging());
    EXPECT_EQ(w.locked().path(), QString::fromStdString(a));
    ASSERT_TRUE(eventually([&] { return !w.locked().looking(); }));
    EXPECT_EQ(w.gate->asked(), std::vector<std::string>{a});
}

// The pickers: a file and a folder are checked, a cancel changes nothing; the toolkit's own
// dialog gives the file it was given.
TEST(LockedFilesView, Pickers) {
    PagesWindow w;
    const std::string file = w.folder.file("picked.txt");
    std::ofstream(file) << "x";
    w.show_page(8);
    w.dialogs->answers = {file, w.folder.path(), std::nullopt};
    w.click("ChooseFileButton");
    ASSERT_TRUE(eventually([&] { return !w.locked().looking(); }));
    EXPECT_EQ(w.locked().path(), QString::fromStdString(file));
    w.click("ChooseFolderButton");
    ASSERT_TRUE(eventually([&] { return !w.locked().looking(); }));
    EXPECT_EQ(w.locked().path(), QString::fromStdString(w.folder.path()));
    const QString status = w.locked().status_text();
    w.click("ChooseFileButton");
    EXPECT_EQ(w.dialogs->asked, (std::vector<std::string>{"pick file", "pick folder", "pick file"}));
    EXPECT_EQ(w.locked().path(), QString::fromStdString(w.folder.path()));
    EXPECT_EQ(w.locked().status_text(), status);
    EXPECT_FALSE(w.locked().picker_open());
    EXPECT_EQ(w.gate->asked(), (std::vector<std::string>{file, w.folder.path()}));

    std::optional<std::string> answer;
    int answers = 0;
    toolkit_file_dialogs()->pick(false, [&](std::optional<std::string> path) {
        answer = std::move(path);
        ++answers;
    });
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(eventually([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "PickDialog" && top->isVisible()) dialog = qobject_cast<QFileDialog*>(top);
        return dialog != nullptr;
    }));
    EXPECT_EQ(dialog->windowTitle(), "Choose a file to check");
    dialog->selectFile(QString::fromStdString(file));
    QMetaObject::invokeMethod(dialog, "accept");
    ASSERT_TRUE(eventually([&] { return answers == 1; }));
    EXPECT_EQ(answer, file);
    // The offscreen platform's note about the dialog window's size hints is not the page's.
    QStringList warnings = take_qt_warnings();
    warnings.removeAll(QStringLiteral("This plugin does not support propagateSizeHints()"));
    EXPECT_EQ(warnings, QStringList());
}

// --locked at start shows Locked files first and checks it; a second launch's path while that
// check runs waits for it: each is checked once, in order.
TEST(LockedFilesView, PathsFromOutside) {
    ScratchFolder files;
    const std::string first = files.file("first.txt"), second = files.file("second.txt");
    std::ofstream(first) << "1";
    std::ofstream(second) << "2";
    PagesWindow w({"--page", "report", "--locked", first});
    w.gate->hold_again(1);
    w.feed(sample_snapshot({sample_line("other", "Other", AppKind::Apps, {sample_process("Other", 7)})}));
    EXPECT_EQ(w.main().current_page(), 8);
    ASSERT_TRUE(w.wait_for_batch());
    ASSERT_TRUE(w.ui.with_view([&](View& view) { apply_open_request(view, {std::nullopt, second, std::nullopt}); }));
    w.settle();
    EXPECT_EQ(w.locked().path(), QString::fromStdString(first));
    w.gate->release();
    ASSERT_TRUE(eventually([&] { return w.gate->asked().size() == 2 && !w.locked().looking(); }));
    // A later sample checks nothing again: a check it started would wait at the gate, looking.
    w.gate->hold_again(1);
    w.feed(sample_snapshot({sample_line("other", "Other", AppKind::Apps, {sample_process("Other", 7)})}));
    EXPECT_FALSE(w.locked().looking());
    w.gate->release();
    EXPECT_EQ(w.gate->asked(), (std::vector<std::string>{first, second}));
    EXPECT_EQ(w.locked().path(), QString::fromStdString(second));
}

// The report: built on the first visit, only the newest of two builds shown, saved through the
// dialog, again without asking, and opened; a failed save shows why and no buttons.
TEST(ReportView, BuildSaveAndOpen) {
    PagesWindow w;
    w.feed(sample_snapshot({sample_line("other", "Other", AppKind::Apps, {sample_process("Other", 7)})}));
    // The page is made first, then entered, so every text it shows is seen.
    w.main().set_current_page(9);
    w.settle();
    QQuickItem* text = w.item("ReportText");
    ASSERT_NE(text, nullptr);
    QStringList shown;
    QObject::connect(&w.report(), &ReportPageData::busyChanged, text,
                     [&] { shown << text->property("text").toString(); });
    QObject::connect(&w.report(), &ReportPageData::report_textChanged, text,
                     [&] { shown << text->property("text").toString(); });
    emit w.main().page_changed(9);
    ASSERT_TRUE(eventually([&] { return !w.report().busy(); }));
    w.settle();
    ASSERT_GE(shown.size(), 2);
    EXPECT_EQ(shown.first(), "Putting it together.");
    EXPECT_TRUE(w.text_of("ReportText").contains("THE PC OVER THE LAST 30 MINUTES")) << w.text_of("ReportText").toStdString();

    // Two spans in a row: the tabs follow at once, and only the newest build is shown.
    QQuickItem* spans = w.item("SpanChoice");
    ASSERT_NE(spans, nullptr);
    const uint64_t posted = w.ui.posted_for_tests();
    QMetaObject::invokeMethod(spans, "choose", Q_ARG(QVariant, 1));
    QMetaObject::invokeMethod(spans, "choose", Q_ARG(QVariant, 2));
    EXPECT_EQ(spans->property("current_index").toInt(), 2);
    // Both builds have answered, the older one too, and the answers have been taken.
    ASSERT_TRUE(eventually([&] { return w.ui.posted_for_tests() >= posted + 2 && !w.report().busy(); }));
    w.settle();
    EXPECT_TRUE(w.report().report_text().contains("THE PC OVER THE LAST DAY"));
    EXPECT_EQ(w.view().report.span, 2);

    // A click that finds the app busy is dropped, and the tabs go back to the stored span.
    ASSERT_TRUE(w.ui.with_view([&](View&) { QMetaObject::invokeMethod(spans, "choose", Q_ARG(QVariant, 0)); }));
    w.settle();
    EXPECT_EQ(spans->property("current_index").toInt(), 2);
    EXPECT_FALSE(w.report().busy());

    // Saved where the dialog says; the file is what users send: a byte-order mark and CR LF.
    const std::string path = w.folder.file("report.txt");
    w.dialogs->answers = {std::nullopt, path};
    w.click("SaveReportButton");
    EXPECT_EQ(w.item("ReportSavedRow"), nullptr);  // cancelled: nothing changes
    w.click("SaveReportButton");
    ASSERT_TRUE(eventually([&] { return w.item("ReportSavedRow") != nullptr; }));
    ASSERT_EQ(w.dialogs->asked.size(), 2u);
    EXPECT_TRUE(QString::fromStdString(w.dialogs->asked[1])
                    .contains(QRegularExpression("^save Varnoke report \\d{4}-\\d\\d-\\d\\d \\d{4}\\.txt$")))
        << w.dialogs->asked[1];
    EXPECT_EQ(w.text_of("SavedNotice"), QString::fromStdString("Saved as " + path));
    const std::string written = read_all(path);
    EXPECT_EQ(written.rfind("\xEF\xBB\xBF", 0), 0u);
    EXPECT_NE(written.find("\r\n"), std::string::npos);
    for (size_t at = written.find('\n'); at != std::string::npos; at = written.find('\n', at + 1))
        ASSERT_EQ(written[at - 1], '\r') << at;
    w.click("TextButton", "Open it");
    w.click("TextButton", "Show in its folder");
    ASSERT_EQ(w.launched.size(), 2u);
    EXPECT_EQ(w.launched[0], shell_open_arguments(path, false));
    EXPECT_EQ(w.launched[1].parameters, "/select,\"" + path + "\"");

    // A second save writes there again without asking.
    std::remove(path.c_str());
    w.click("SaveReportButton");
    ASSERT_TRUE(eventually([&] { return !read_all(path).empty(); }));
    EXPECT_EQ(w.dialogs->asked.size(), 2u);
}

// --report-to is written without asking; into a missing folder the page says why, without
// the buttons.
TEST(ReportView, ReportToIsUsedWithoutAsking) {
    ScratchFolder out;
    const struct {
        std::string path;
        std::string notice;
        bool buttons;
    } cases[] = {
        {out.file("given.txt"), "Saved as " + out.file("given.txt"), true},
        {out.file("missing/report.txt"), "It could not be saved there. That folder is not there.", false},
    };
    for (const auto& c : cases) {
        PagesWindow w({"--report-to", c.path, "--report-span", "120"});
        w.show_page(9);
        ASSERT_TRUE(eventually([&] { return !w.report().busy(); }));
        EXPECT_TRUE(w.report().report_text().contains("THE PC OVER THE LAST 2 HOURS"));
        w.click("SaveReportButton");
        ASSERT_TRUE(eventually([&] { return w.item("SavedNotice") != nullptr; })) << c.path;
        EXPECT_EQ(w.text_of("SavedNotice"), QString::fromStdString(c.notice));
        EXPECT_EQ(w.item("TextButton", "Open it") != nullptr, c.buttons);
        EXPECT_EQ(w.item("TextButton", "Show in its folder") != nullptr, c.buttons);
        EXPECT_TRUE(w.dialogs->asked.empty());
        EXPECT_EQ(read_all(c.path).empty(), !c.buttons);
    }
}

// What a screen reader finds on both pages.
TEST(LockedReportView, Accessibility) {
    PagesWindow w;
    w.show_page(8);
    std::vector<AccessibleNode> tree = accessible_tree(*w.window);
    for (const char* label : {"Check", "Choose a file", "Choose a folder"})
        EXPECT_NE(find_accessible(tree, QAccessible::Button, label), nullptr) << label;
    EXPECT_NE(find_accessible(tree, QAccessible::StaticText,
                              "Type or paste a path, or drop a file or folder anywhere on this page."),
              nullptr);
    const auto has_role = [&](QAccessible::Role role) {
        return std::any_of(tree.begin(), tree.end(), [&](const AccessibleNode& n) { return n.role == role; });
    };
    EXPECT_TRUE(has_role(QAccessible::EditableText));
    EXPECT_TRUE(has_role(QAccessible::List));

    w.show_page(9);
    tree = accessible_tree(*w.window);
    EXPECT_NE(find_accessible(tree, QAccessible::Button, "Save the report"), nullptr);
    for (const char* span : {"The last 30 minutes", "The last 2 hours", "The last day"})
        EXPECT_NE(find_accessible(tree, QAccessible::PageTab, span), nullptr) << span;
    for (const char* text : {"Saved where you pick, sent nowhere.", "About", "What it says"})
        EXPECT_NE(find_accessible(tree, QAccessible::StaticText, text), nullptr) << text;
}
