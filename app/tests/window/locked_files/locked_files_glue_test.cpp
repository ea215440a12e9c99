// The Locked files page in the real offscreen window with the real handlers: children of this
// test that hold files, drags sent to the window, the pickers with injected answers; and what a
// screen reader finds on it and on the Report page.
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "accessibility_tree.h"
#include "locked_files/pages_window.h"

// A file typed with blanks and quotes, then Enter: checked as the plain path; its holder's
// "Show" and "End it" lead to its line and the card's End question, which ends that child only.
TEST(LockedFilesView, TypedPathShowAndEnd) {
    SKIP_UNDER_WINE("the test holds its files with a POSIX shell and reads the holders from /proc");
    PagesWindow w;
    const std::string file = w.folder.file("held.txt");
    std::ofstream(fs_path(file)) << "x";
    auto child = holding_child(file);
    RunningChild bystander(spinner_path(), {spinner_path(), "60"});
    ASSERT_NE(child->pid(), 0u);
    ProcessInfo holder = child_member(child->pid(), "spinner");
    holder.facts = std::make_shared<ProcessFacts>(ProcessFacts{"spinner", {}, "Test spinner", {}, {}, false});
    w.feed(sample_snapshot({sample_line("spinner", "Spinner", AppKind::Apps, {holder}),
                            sample_line("other", "Other", AppKind::Apps, {child_member(bystander.pid(), "spinner")})}));
    // The child has opened the file once /proc lists it.
    ASSERT_TRUE(eventually([&] {
        return QFileInfo(QString("/proc/%1/fd/3").arg(child->pid())).symLinkTarget() == QString::fromStdString(file);
    }));
    w.show_page(8);
    // The example path is spelt as this system spells paths.
    EXPECT_EQ(w.text_of("PathPlaceholder"), "/home/you/Documents/Report.docx");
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
    // The child is of no kind Linux can tell: its line names its program's file, not the file's
    // description.
    EXPECT_EQ(w.item("HolderRole", {}, row)->property("text").toString(), "spinner");
    const std::vector<AccessibleNode> tree = accessible_tree(*w.window);
    EXPECT_NE(find_accessible(tree, QAccessible::StaticText, "spinner"), nullptr);
    // Its empty "holds" line (a file, not a folder) is not read out.
    for (const AccessibleNode& node : tree)
        EXPECT_FALSE(node.role == QAccessible::StaticText && node.object_name.startsWith("Holder") && node.name.isEmpty())
            << node.object_name.toStdString();
    // Its buttons say in their names which program they act on.
    for (const QString label : {"End it", "Show"})
        EXPECT_NE(find_accessible(tree, QAccessible::Button, label + ": Spinner"), nullptr) << label.toStdString();
    for (const QString label : {"End it", "Show"})
        EXPECT_EQ(PagesWindow::button(row, label)->mapToItem(row, QPointF(0, 0)).y(), 15) << label.toStdString();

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

    // Back on the page after the act, the file is checked again: the ended holder is gone.
    w.feed(sample_snapshot({sample_line("other", "Other", AppKind::Apps, {child_member(bystander.pid(), "spinner")})}));
    w.show_page(8);
    ASSERT_TRUE(eventually([&] {
        w.settle();
        return !w.locked().looking() && w.text_of("LockedStatus").startsWith("Nothing holds this file open.");
    })) << w.text_of("LockedStatus").toStdString();
    EXPECT_TRUE(w.rows().empty());
    EXPECT_EQ(field->property("text").toString(), QString::fromStdString(file));

    // An emptied field shows no answer.
    field->forceActiveFocus();
    QTest::keyClick(w.window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w.window, Qt::Key_Backspace);
    w.settle();
    EXPECT_EQ(field->property("text").toString(), QString());
    EXPECT_EQ(w.item("LockedStatus"), nullptr);
    EXPECT_TRUE(w.rows().empty());
}

// A field emptied while its check runs: the check stops and its answer never shows; the page
// shown again checks nothing, since no act was made.
TEST(LockedFilesView, AnEmptiedFieldDropsItsCheck) {
    SKIP_UNDER_WINE("the test holds its files with a POSIX shell and reads the holders from /proc");
    PagesWindow w;
    const std::string file = w.folder.file("held.txt");
    std::ofstream(fs_path(file)) << "x";
    auto child = holding_child(file);
    w.feed(sample_snapshot({sample_line("spinner", "Spinner", AppKind::Apps, {child_member(child->pid(), "spinner")})}));
    ASSERT_TRUE(eventually([&] { return QFileInfo(QString("/proc/%1/fd/3").arg(child->pid())).exists(); }));
    w.show_page(8);
    w.gate->hold_again(1);
    emit w.locked().look_up_path(QString::fromStdString(file));
    ASSERT_TRUE(w.wait_for_batch());
    w.settle();
    EXPECT_EQ(w.text_of("LockedStatus"), "Checking.");
    w.locked().set_path(QString());
    w.settle();
    EXPECT_FALSE(w.locked().looking());
    EXPECT_EQ(w.item("LockedStatus"), nullptr);
    // The one batch's report was posted before it waited; what comes after the gate is the answer.
    const uint64_t posted = w.ui.posted_for_tests();
    w.gate->release();
    ASSERT_TRUE(eventually([&] { return w.ui.posted_for_tests() > posted; }));
    w.settle();
    EXPECT_EQ(w.item("LockedStatus"), nullptr);
    EXPECT_TRUE(w.rows().empty());
    w.show_page(0);
    w.show_page(8);
    EXPECT_FALSE(w.locked().looking());
}

// A folder held by two children: a row for each with what it holds. A 3,000-file folder shows
// its progress, and "Stop" ends the check with the stopped wording.
TEST(LockedFilesView, FolderHoldersProgressAndStop) {
    SKIP_UNDER_WINE("the test holds its files with a POSIX shell and reads the holders from /proc");
    PagesWindow w;
    const std::string shared = w.folder.file("shared");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(shared)));
    std::ofstream(fs_path(shared + "/a.txt")) << "a";
    std::ofstream(fs_path(shared + "/b.txt")) << "b";
    // The first works in the folder too: that is named as the folder itself.
    auto first = holding_child_in(shared + "/a.txt", shared);
    auto second = holding_child(shared + "/b.txt");
    // The second's name is its program's file name: the line under it does not say it again.
    ProcessInfo second_member = child_member(second->pid(), "second");
    second_member.facts = std::make_shared<ProcessFacts>(ProcessFacts{"Second", {}, {}, {}, {}, false});
    w.feed(sample_snapshot({sample_line("first", "First", AppKind::Apps, {child_member(first->pid(), "first")}),
                            sample_line("second", "Second", AppKind::Apps, {second_member})}));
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
    for (QQuickItem* row : w.rows()) {
        if (w.item("HolderName", {}, row)->property("text").toString() == "Second") {
            // No empty line where the name would have been said again: what it holds comes next.
            EXPECT_EQ(w.item("HolderRole", {}, row), nullptr);
            QQuickItem* name = w.item("HolderName", {}, row);
            QQuickItem* holds_line = w.item("HolderHolds", {}, row);
            ASSERT_NE(holds_line, nullptr);
            const QPointF name_bottom = name->mapToItem(row, QPointF(0, name->height()));
            EXPECT_LE(holds_line->mapToItem(row, QPointF(0, 0)).y() - name_bottom.y(), 1.5);
        }
    }
    EXPECT_EQ(holds.removeAll("Holds b.txt."), 1) << holds.join(" | ").toStdString();
    EXPECT_TRUE(holds.removeAll("Holds a.txt and the folder itself.") + holds.removeAll("Holds the folder itself and a.txt.") == 1)
        << holds.join(" | ").toStdString();
    // A screen reader's list of buttons tells the two rows' buttons apart.
    const std::vector<AccessibleNode> tree = accessible_tree(*w.window);
    EXPECT_EQ(repeated_control_names(tree), QStringList{}) << accessible_lines(tree).toStdString();
    EXPECT_NE(find_accessible(tree, QAccessible::Button, "End it: Second"), nullptr);

    const std::string big = w.folder.file("big");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(big)));
    for (int i = 0; i < 3000; ++i) std::ofstream(fs_path(big + "/f" + std::to_string(i)));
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
    std::ofstream(fs_path(file)) << "x";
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

// "End it" on a holder far down a long list: the Monitor opens on the card with its title and
// question in sight, so the user sees which program the confirmation ends.
TEST(LockedFilesView, EndItShowsTheCardsTitle) {
    SKIP_UNDER_WINE("the test holds its files with a POSIX shell and reads the holders from /proc");
    PagesWindow w;
    const std::string file = w.folder.file("held.txt");
    std::ofstream(fs_path(file)) << "x";
    auto child = holding_child(file);
    std::vector<AppGroup> lines;
    for (int i = 0; i < 60; ++i)
        lines.push_back(sample_line(fmt::format("app{:02}", i), fmt::format("Program {:02}", i), AppKind::Apps,
                                    {sample_process("Worker", static_cast<uint32_t>(100'000 + i))}));
    lines.push_back(sample_line("spinner", "Spinner", AppKind::Background, {child_member(child->pid(), "spinner")}));
    w.feed(sample_snapshot(std::move(lines)));
    ASSERT_TRUE(eventually([&] { return QFileInfo(QString("/proc/%1/fd/3").arg(child->pid())).exists(); }));
    w.show_page(8);
    emit w.locked().look_up_path(QString::fromStdString(file));
    ASSERT_TRUE(eventually([&] { return !w.locked().looking() && w.rows().size() == 1; }));
    QMetaObject::invokeMethod(PagesWindow::button(w.rows()[0], "End it"), "clicked");
    w.settle();
    ASSERT_EQ(w.main().current_page(), 0);
    ASSERT_TRUE(eventually([&] { return w.item("ChipButton", "End it") != nullptr; }));
    QQuickItem* list = w.item("ProcessList");
    ASSERT_NE(list, nullptr);
    // Once the list has followed the selection, the whole card lies in the list's visible band.
    EXPECT_TRUE(eventually([&] { return !w.main().follow_selection(); }));
    w.settle();
    QQuickItem* card = w.item("DetailCard");
    ASSERT_NE(card, nullptr);
    const double top = card->mapToItem(list, QPointF(0, 0)).y();
    EXPECT_GE(top, 0.0);
    EXPECT_LE(top + card->height(), list->height());
    EXPECT_EQ(w.item("DetailTitle")->property("text").toString(), "Spinner");
}

// Drags over the window: enter and leave change the hint and border and put them back; a drop
// on another page shows Locked files and checks its first local path; a web link is refused.
TEST(LockedFilesView, FilesDraggedOntoTheWindow) {
    PagesWindow w;
    const std::string a = w.folder.file("a.txt"), b = w.folder.file("b.txt");
    std::ofstream(fs_path(a)) << "a";
    std::ofstream(fs_path(b)) << "b";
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

// The pickers: a file and a folder are checked, a cancel changes nothing; off Windows, the
// toolkit's own dialog gives the file it was given (Windows has only the shell's).
TEST(LockedFilesView, Pickers) {
    PagesWindow w;
    const std::string file = w.folder.file("picked.txt");
    std::ofstream(fs_path(file)) << "x";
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

#ifndef _WIN32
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
#endif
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
    std::ofstream(fs_path(first)) << "1";
    std::ofstream(fs_path(second)) << "2";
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
    for (const char* text : {"Saved where you pick, sent nowhere.", "About", "What it says",
                             "Choose a span above again to make a new report."})
        EXPECT_NE(find_accessible(tree, QAccessible::StaticText, text), nullptr) << text;
}
