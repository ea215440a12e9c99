// The notification-area icon against a real tray host on the session bus: a watcher and a
// notification service run in a child copy of this program (--host), the window on xcb. Run
// under dbus-run-session and xvfb-run.
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <vector>

#include "console/start_options.h"
#include "processes/snapshot.h"
#include "window/shell/navigation.h"
#include "window/disk_and_network/traffic_glue.h"
#include "window/settings/settings_glue.h"
#include "window/settings/settings_page_data.h"
#include "window/shared/main_window.h"
#include "window/shell/app_life.h"
#include "window/shell/tray_icon.h"
#include "window/shell/ui_globals_holder.h"
#include "window/shared/ui_thread.h"
#include "window/shell/view.h"
#include "window/shell/window_setup.h"
#include "window/system_info/system_info_glue.h"

// The host's side: a status-notifier watcher that says a host is there, and a notification
// service; each call is written to standard output as one line.
class Watcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ host_registered)
    Q_PROPERTY(int ProtocolVersion READ protocol_version)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
    bool host_registered() const { return true; }
    int protocol_version() const { return 0; }
    QStringList items() const { return items_; }

public slots:
    void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message) {
        const QString name = service.startsWith(QLatin1Char('/')) ? message.service() : service;
        items_.append(name);
        std::printf("item %s\n", qPrintable(name));
        std::fflush(stdout);
        emit StatusNotifierItemRegistered(name);
    }
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    QStringList items_;
};

class Notifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public slots:
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString&, const QStringList&,
                const QVariantMap&, int) {
        std::printf("notify %s\n", qPrintable(summary));
        std::fflush(stdout);
        return ++id_;
    }
    QStringList GetCapabilities() { return {QStringLiteral("body"), QStringLiteral("actions")}; }
    void CloseNotification(uint) {}

signals:
    void NotificationClosed(uint id, uint reason);
    void ActionInvoked(uint id, const QString& action);

private:
    uint id_ = 0;
};

namespace {

QProcess* g_host = nullptr;
QStringList g_host_lines;

int run_host(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    Watcher watcher;
    Notifications notifications;
    const auto all = QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                     QDBusConnection::ExportAllProperties;
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher, all) ||
        !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")) ||
        !bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &notifications, all) ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications")))
        return 2;
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

// Reads the host's lines until one starts with prefix; its rest, or empty after two minutes.
QString host_line(const QString& prefix) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 120'000) {
        if (g_host->bytesAvailable() || g_host->waitForReadyRead(50)) {
            while (g_host->canReadLine()) g_host_lines.append(QString::fromUtf8(g_host->readLine()).trimmed());
        }
        for (qsizetype k = 0; k < g_host_lines.size(); ++k) {
            if (g_host_lines[k].startsWith(prefix)) {
                const QString rest = g_host_lines[k].mid(prefix.size());
                g_host_lines.removeAt(k);
                return rest;
            }
        }
        QCoreApplication::processEvents();
    }
    return {};
}

// A call to an object of the tray item, which lives in this process: waits with the event loop
// running, so it can answer.
QDBusMessage bus_call(const QDBusMessage& call) {
    QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(call, 120'000);
    if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 120'000)) return {};
    return pending.reply();
}

QDBusMessage item_property(const QString& service, const QString& name) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierItem"),
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    call << QStringLiteral("org.kde.StatusNotifierItem") << name;
    return bus_call(call);
}

// The text of the item's ToolTip: (icon name, icon pixmaps, title, text).
QString bus_tooltip(const QString& service) {
    const QDBusMessage reply = item_property(service, QStringLiteral("ToolTip"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    const QDBusArgument arg = reply.arguments().first().value<QDBusVariant>().variant().value<QDBusArgument>();
    QString icon, title, text;
    arg.beginStructure();
    arg >> icon;
    arg.beginArray();
    while (!arg.atEnd()) {
        int w = 0, h = 0;
        QByteArray bytes;
        arg.beginStructure();
        arg >> w >> h >> bytes;
        arg.endStructure();
    }
    arg.endArray();
    arg >> title >> text;
    arg.endStructure();
    return title + QLatin1Char('|') + text;
}

// One entry of the item's menu as the menu service lays it out: its label, "-" for a separator.
struct MenuEntry {
    int id = 0;
    QString label;
};

// A layout node is (id, properties, children as variants of nodes); the root itself is no entry.
void read_menu_node(const QDBusArgument& arg, std::vector<MenuEntry>& out, bool root) {
    int id = 0;
    QVariantMap properties;
    arg.beginStructure();
    arg >> id >> properties;
    if (!root) {
        const bool separator = properties.value(QStringLiteral("type")).toString() == QStringLiteral("separator");
        out.push_back({id, separator ? QStringLiteral("-") : properties.value(QStringLiteral("label")).toString()});
    }
    arg.beginArray();
    while (!arg.atEnd()) {
        QDBusVariant child;
        arg >> child;
        read_menu_node(child.variant().value<QDBusArgument>(), out, false);
    }
    arg.endArray();
    arg.endStructure();
}

struct ItemMenu {
    QString service;
    QString path;

    static ItemMenu of(const QString& service) {
        const QDBusMessage reply = item_property(service, QStringLiteral("Menu"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {service, {}};
        return {service, reply.arguments().first().value<QDBusVariant>().variant().value<QDBusObjectPath>().path()};
    }
    QDBusMessage call(const QString& method) const {
        return QDBusMessage::createMethodCall(service, path, QStringLiteral("com.canonical.dbusmenu"), method);
    }
    std::vector<MenuEntry> entries() const {
        QDBusMessage get = call(QStringLiteral("GetLayout"));
        get << 0 << -1 << QStringList();
        const QDBusMessage reply = bus_call(get);
        std::vector<MenuEntry> out;
        if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 2)
            read_menu_node(reply.arguments()[1].value<QDBusArgument>(), out, true);
        return out;
    }
    // What the host sends when the user clicks an entry.
    bool click(int id) const {
        QDBusMessage event = call(QStringLiteral("Event"));
        event << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
        return bus_call(event).type() == QDBusMessage::ReplyMessage;
    }
};

struct TrayWindow {
    QTemporaryDir dir;
    UiGlobalsHolder holder;
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
    UiThread ui;
    bool quit_asked = false;

    explicit TrayWindow(bool keep_running, bool shown = true) {
        window = load_main_window(engine, holder);
        auto view = std::make_unique<View>();
        view->globals = &holder;
        view->data_folder = dir.path().toStdString();
        view->prefs = load_settings_state(view->data_folder, {}, std::nullopt);
        view->prefs.settings.keep_running = keep_running;
        give_tray(*view, ui, StartOptions{});
        view->quit = [this] { quit_asked = true; };
        view->show_window = [this] { window->show(); };
        ui.set_view(std::move(view));
        ui.open_posting();
        install_close_filter(ui, *window);
        if (!shown) return;
        show_window_then_tray(ui, *window);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window, 120'000));
    }
    ~TrayWindow() {
        ui.close_posting();
        ui.with_view(remove_tray);
    }
    View& view() { return *ui.view_for_tests(); }
    void feed(float cpu) {
        Snapshot snapshot;
        snapshot.cpu_busy = cpu;
        snapshot.mem_total = 8ull << 30;
        snapshot.mem_used = 2ull << 30;
        ui.with_view([&](View& v) {
            SampleMessage message;
            message.snapshot = snapshot;
            message.not_first = true;
            apply_sample(v, std::move(message));
        });
        QCoreApplication::processEvents();
    }
    // The user's close: the window goes off screen at once and is never torn down; true when it
    // hid into the tray.
    bool close() {
        window->close();
        QCoreApplication::processEvents();
        EXPECT_FALSE(window->isVisible());
        EXPECT_NE(window->handle(), nullptr);
        return view().window_hidden;
    }
};

}  // namespace

TEST(TrayHost, IconTooltipClicksBalloonAndClose) {
    TrayWindow w(true);
    ASSERT_NE(w.view().tray, nullptr);
    const QString service = host_line(QStringLiteral("item "));
    ASSERT_FALSE(service.isEmpty());

    for (int i = 0; i < 35; ++i) w.feed(0.5f);
    const std::string tip = tray_tooltip_shown(w.view());
    EXPECT_TRUE(tip.starts_with("Varnoke\nProcessor 50%")) << tip;
    const QString tip_line = QString::fromStdString(tip).section(QLatin1Char('\n'), 1, 1);
    QString shown;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (shown = bus_tooltip(service)).contains(tip_line); }, 120'000))
        << shown.toStdString();
    // An equal sample changes neither the pixels nor the text.
    const std::string pixels = tray_pixels_shown(w.view());
    w.feed(0.5f);
    EXPECT_EQ(tray_pixels_shown(w.view()), pixels);
    EXPECT_EQ(tray_tooltip_shown(w.view()), tip);

    // The first close hides, shows the balloon once and remembers it; the second says nothing.
    // The hardware reader of the System info page stops at once.
    w.ui.with_view(start_summary_thread);
    ASSERT_TRUE(w.view().system_info.reader_stop != nullptr);
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(w.view().system_info.reader_stop == nullptr);
    w.ui.with_view(join_hardware_readers);
    EXPECT_EQ(host_line(QStringLiteral("notify ")), "Varnoke is still running");
    EXPECT_TRUE(w.view().prefs.settings.told_tray);
    QFile file(QString::fromStdString(w.view().data_folder) + QStringLiteral("/settings.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("told_tray=1\n"));
    EXPECT_FALSE(w.window->isVisible());

    // A click on the icon brings the window back.
    QDBusMessage activate = QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierItem"),
                                                           QStringLiteral("org.kde.StatusNotifierItem"),
                                                           QStringLiteral("Activate"));
    activate << 0 << 0;
    QDBusConnection::sessionBus().asyncCall(activate);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.window->isVisible(); }, 120'000));
    EXPECT_FALSE(w.view().window_hidden);
    EXPECT_TRUE(w.close());
    // No balloon: the icon answers a call only after what it sent before it, and the host takes
    // a notification the test sends after that answer after any balloon of the icon.
    bus_tooltip(service);
    QDBusMessage marker = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    marker << QStringLiteral("test") << 0u << QString() << QStringLiteral("the test's own") << QString()
           << QStringList() << QVariantMap() << 0;
    EXPECT_EQ(bus_call(marker).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(host_line(QStringLiteral("notify ")).toStdString(), "the test's own");

    // The menu's entries as tray events: Open shows, Quit ends.
    w.ui.with_view([](View& v) { tray_event(v, TrayEvent::Open); });
    EXPECT_TRUE(w.window->isVisible());
    w.ui.with_view([](View& v) { tray_event(v, TrayEvent::Quit); });
    EXPECT_TRUE(w.quit_asked);
}

// The tooltip as the window's state makes it: the series skip a sample without rates, the
// busiest line is named as it is mentioned outside the list and shortened, and the hardware
// reader's fresh temperatures make the last line.
TEST(TrayHost, TooltipFromRatesBusiestLineAndTemperatures) {
    TrayWindow w(true);
    ASSERT_NE(w.view().tray, nullptr);
    ASSERT_FALSE(host_line(QStringLiteral("item ")).isEmpty());
    w.ui.with_view([](View& v) {
        v.system_info.reader_env = [] {
            HardwareReaderEnv env;
            env.collect_inventory = [] { return std::pair<HardwareInfo, HardwareKeys>{}; };
            env.refresh = [](HardwareInfo&, const HardwareKeys&, CounterQuery*) {};
            env.read_facts = [] { return WindowsFacts{}; };
            env.sample = [](HardwareMonitor&, const HardwareInfo&, const HardwareKeys&) {
                HardwareSample sample;
                sample.cpu_temp = 61.4f;
                sample.gpus.resize(3);
                sample.gpus[0].temperature = 55.0f;
                sample.gpus[2].temperature = 70.2f;
                return sample;
            };
            return env;
        };
        start_summary_thread(v);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.view().system_info.sample.has_value(); }, 120'000));

    const auto line = [](std::string name, std::optional<std::string> subtitle, AppKind kind, float cpu, uint32_t pid) {
        AppGroup group;
        group.key = name;
        group.name = std::move(name);
        group.subtitle = std::move(subtitle);
        group.kind = kind;
        group.cpu_share = cpu;
        ProcessInfo process;
        process.pid = pid;
        process.name = group.subtitle.value_or(group.name);
        group.members = {process};
        return group;
    };
    const auto sample = [&](float cpu, bool rates) {
        SampleMessage message;
        message.snapshot.cpu_busy = cpu;
        message.snapshot.mem_total = 8ull << 30;
        message.snapshot.mem_used = 2ull << 30;
        message.snapshot.apps = {line("Notes", "notes.exe", AppKind::Apps, 0.02f, 10),
                                 line("Microsoft Edge WebView2", "msedgewebview2.exe", AppKind::Background, 0.3f, 11),
                                 line("Microsoft Teams", "ms-teams.exe", AppKind::Apps, 0.3f, 12)};
        message.not_first = rates;
        w.ui.with_view([&](View& v) { apply_sample(v, std::move(message)); });
    };
    // Without rates a full processor counts for nothing; equal shares go to the later line, an
    // app by its own name.
    sample(1.0f, false);
    sample(0.5f, true);
    std::string tip = tray_tooltip_shown(w.view());
    EXPECT_TRUE(tip.starts_with("Varnoke\nProcessor 50%. Busiest: Teams 30%\n")) << tip;
    EXPECT_TRUE(tip.ends_with("\nProcessor 61 \u00b0C. GPU 70 \u00b0C")) << tip;

    // A background line is named by its second name; a stopped reader's readings say nothing.
    w.ui.with_view([](View& v) { stop_summary_thread(v); });
    SampleMessage busier;
    busier.snapshot.cpu_busy = 0.5f;
    busier.snapshot.apps = {line("Service Host", "svchost.exe", AppKind::Background, 0.4f, 13)};
    busier.not_first = true;
    w.ui.with_view([&](View& v) { apply_sample(v, std::move(busier)); });
    tip = tray_tooltip_shown(w.view());
    EXPECT_NE(tip.find("Busiest: svchost.exe 40%"), std::string::npos) << tip;
    EXPECT_EQ(tip.find("\u00b0C"), std::string::npos) << tip;
    w.ui.with_view(join_hardware_readers);
}

// Hiding into the tray stops the Disk and network page's watching and forgets what it gathered.
TEST(TrayHost, HidingForgetsTheDiskAndNetworkData) {
    TrayWindow w(true);
    ASSERT_NE(w.view().tray, nullptr);
    ASSERT_FALSE(host_line(QStringLiteral("item ")).isEmpty());
    w.ui.with_view([](View& v) {
        v.start.traffic_demo = true;
        v.start.traffic_tab = 1;
        apply_traffic_start(v);
        switch_page(v, PageId::DiskAndNetwork);
    });
    w.feed(0.2f);
    EXPECT_TRUE(w.view().traffic.state.data_view.has_value());
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.view().traffic.state.data_view.has_value());
    EXPECT_FALSE(w.view().traffic.state.wanted.has_value());
}

TEST(TrayHost, MenuEntriesClickedOverTheBus) {
    TrayWindow w(true);
    ASSERT_NE(w.view().tray, nullptr);
    const QString service = host_line(QStringLiteral("item "));
    ASSERT_FALSE(service.isEmpty());
    const ItemMenu menu = ItemMenu::of(service);
    ASSERT_FALSE(menu.path.isEmpty());
    const std::vector<MenuEntry> entries = menu.entries();
    QStringList labels;
    for (const MenuEntry& e : entries) labels.append(e.label);
    ASSERT_EQ(labels, (QStringList{QStringLiteral("Open Varnoke"), QStringLiteral("-"), QStringLiteral("Quit Varnoke")}));

    // "Open Varnoke" brings a hidden window back; on a shown one it stays shown.
    EXPECT_TRUE(w.close());
    ASSERT_FALSE(w.window->isVisible());
    for (int round = 0; round < 2; ++round) {
        // The click reaches the window as a posted event: once that has run, the window shows.
        const uint64_t posted = w.ui.posted_for_tests();
        EXPECT_TRUE(menu.click(entries[0].id));
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.ui.posted_for_tests() > posted; }, 120'000)) << round;
        QCoreApplication::processEvents();
        EXPECT_TRUE(w.window->isVisible()) << round;
        EXPECT_FALSE(w.view().window_hidden) << round;
        EXPECT_FALSE(w.quit_asked) << round;
    }

    // "Quit Varnoke" asks the program to end, also from the tray with the window hidden.
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(menu.click(entries[2].id));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.quit_asked; }, 120'000));
    EXPECT_FALSE(w.window->isVisible());
}

// With the icon in the notification area both "Keep recording when closed" switches work and
// show the stored choice, and the History page adds no note.
TEST(TrayHost, WithTheIconTheSwitchesShowTheChoice) {
    TrayWindow w(true);
    ASSERT_FALSE(host_line(QStringLiteral("item ")).isEmpty());
    EXPECT_TRUE(w.view().notification_area);
    w.ui.with_view(refresh_settings_page);
    const SettingsPageData& settings = w.holder.settings_page_data();
    EXPECT_TRUE(settings.keep_running());
    EXPECT_TRUE(settings.keep_running_switchable());
    EXPECT_EQ(settings.keep_running_note(), QStringLiteral("Closing leaves Varnoke in the notification area."));
    const MainWindow& main = w.holder.main_window();
    EXPECT_TRUE(main.keep_running_checked());
    EXPECT_TRUE(main.keep_running_switchable());
    EXPECT_EQ(main.keep_running_note(), QString());
}

TEST(TrayHost, WithKeepRunningOffClosingEnds) {
    TrayWindow w(false);
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.quit_asked);
}

// Started at sign-in: the window shows, then hides into the notification area when the user
// keeps recording when closed, and is minimised otherwise.
TEST(TrayHost, StartAtSignInShowsThenHidesOrMinimises) {
    for (const bool keep_running : {true, false}) {
        SCOPED_TRACE(keep_running);
        TrayWindow w(keep_running);
        ASSERT_NE(w.view().tray, nullptr);
        ASSERT_FALSE(host_line(QStringLiteral("item ")).isEmpty());
        EXPECT_TRUE(w.window->isVisible());
        arm_sign_in_timer(w.ui, *w.window);
        const auto settled = [&] {
            return keep_running ? !w.window->isVisible() : (w.window->windowStates() & Qt::WindowMinimized) != 0;
        };
        EXPECT_TRUE(QTest::qWaitFor(settled, 120'000));
        EXPECT_EQ(w.view().window_hidden, keep_running);
    }
}

// The icon reaches the notification area once the window shows, and at exit it leaves before a
// staged update is put in place.
TEST(TrayHost, TheIconFollowsTheWindowInAndLeavesBeforeAnUpdate) {
    TrayWindow w(true, false);
    ASSERT_NE(w.view().tray, nullptr);
    EXPECT_FALSE(tray_icon_added(w.view()));
    show_window_then_tray(w.ui, *w.window);
    EXPECT_TRUE(w.window->isVisible());
    EXPECT_TRUE(tray_icon_added(w.view()));
    EXPECT_FALSE(host_line(QStringLiteral("item ")).isEmpty());

    View& view = w.view();
    view.prefs.settings.updates = UpdatesMode::Auto;
    view.prefs.updates.state.kind = UpdateStateKind::Staged;
    view.prefs.updates.found_release = UpdateRelease{"2.0.0", "", "varnoke-2.0.0.exe", 1, std::string(64, 'a')};
    std::optional<bool> icon_gone_at_apply;
    view.prefs.update_env.apply = [&](const UpdateConfig&, const UpdateRelease&, bool restart) {
        EXPECT_FALSE(restart);
        icon_gone_at_apply = !tray_icon_added(view);
        return std::optional<UpdateError>();
    };
    w.ui.with_view(close_for_exit);
    EXPECT_EQ(icon_gone_at_apply, true);
}

int main(int argc, char** argv) {
    if (argc > 1 && QByteArray(argv[1]) == "--host") return run_host(argc, argv);
    qputenv("QT_QPA_PLATFORM", "xcb");
    choose_renderer(std::nullopt);
    QProcess host;
    host.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--host")});
    g_host = &host;
    QApplication app(argc, argv);
    if (host_line(QStringLiteral("ready")).isNull() && !g_host_lines.isEmpty()) return 3;
    ::testing::InitGoogleTest(&argc, argv);
    const int code = RUN_ALL_TESTS();
    host.kill();
    host.waitForFinished();
    return code;
}

#include "tray_host_test.moc"
