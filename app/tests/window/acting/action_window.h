#pragma once
// The real offscreen window driven with the app's glue for acting, the Action log page and the
// Windows page: the acting tests and the Windows page's tests share it.
#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "actions/action_log_page.h"
#include "component_host.h"
#include "qt_test_support.h"
#include "scratch_folder.h"
#include "sys/system.h"
#include "window/acting/action_glue.h"
#include "window/action_log/action_log_glue.h"
#include "window/processes/process_list_glue.h"
#include "window/shared/main_window.h"
#include "window/shared/ui_thread.h"
#include "window/shell/app_life.h"
#include "window/shell/ui_globals_holder.h"
#include "window/shell/view.h"
#include "window/shell/window_setup.h"
#include "window/windows/windows_glue.h"

struct ActionWindow {
    ScratchFolder folder;
    UiGlobalsHolder holder;
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
    UiThread ui;
    int notice_timer_runs = 0;  // the fake clock: the notice timer is started, never fires alone

    explicit ActionWindow(std::shared_ptr<const CardLibrary> cards = nullptr) {
        window = load_main_window(engine, holder);
        auto view = std::make_unique<View>();
        view->globals = &holder;
        view->own_pid = current_process_id();
        view->cards = std::move(cards);
        view->action_log = load_action_log(log_path());
        view->action_log.lock_wait = window_log_lock_wait;
        ui.set_view(std::move(view));
        ui.open_posting();
        connect_process_list(ui, holder.main_window());
        connect_actions(ui, holder.main_window());
        connect_action_log_page(ui, holder.main_window());
        connect_windows_page(ui, holder.windows_page_data());
        with_view([&](View& v) {
            v.action_timers.notice = [this](bool run) { notice_timer_runs = run ? 1 : 0; };
        });
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window, 120'000));
    }
    ~ActionWindow() { ui.close_posting(); }

    std::string log_path() const { return folder.file("actions.log"); }
    MainWindow& main() { return holder.main_window(); }
    void with_view(const std::function<void(View&)>& f) { ASSERT_TRUE(ui.with_view(f)); }
    View& view() { return *ui.view_for_tests(); }
    void feed(Snapshot snapshot) {
        with_view([&](View& view) { apply_later_sample(view, std::move(snapshot)); });
        settle();
    }
    void settle() { settle_window(*window); }
    // Shows the page as the sidebar does; its list is made by the next frame and laid out by
    // the one after.
    void show_page(int page) {
        main().set_current_page(page);
        emit main().page_changed(page);
        settle();
        window->grabWindow();
    }
    QQuickItem* item(const char* object_name, const QString& text = {}, QQuickItem* from = nullptr) {
        return shown_item(from ? from : window->contentItem(), object_name, text);
    }
    void click(const char* object_name, const QString& text = {}) {
        QQuickItem* target = item(object_name, text);
        ASSERT_NE(target, nullptr) << object_name << " " << text.toStdString();
        // A button is pressed through its own signal: the list may still be scrolling the card
        // into view, so its place on the screen can move under a mouse click.
        if (target->metaObject()->indexOfSignal("clicked()") >= 0) {
            QMetaObject::invokeMethod(target, "clicked");
            settle();
            return;
        }
        const QPointF at = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, at.toPoint());
        settle();
    }
    // Selects the line; a moment later the list brings the card into view.
    void open_card(const std::string& key) {
        QSignalSpy scrolled(&main(), &MainWindow::clamp_scroll_offset);
        emit main().line_selected(QString::fromStdString(key), 0);
        EXPECT_TRUE(eventually([&] { return !scrolled.isEmpty(); }));
        settle();
    }
    const std::vector<ActionLogRow>& log_rows() { return main().action_log_rows().rows(); }
};
