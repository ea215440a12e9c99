// varnoke-probe: starts the window as the program does, with the program's window options, on
// the offscreen platform unless QT_QPA_PLATFORM names another, and once the first frame is
// drawn writes into the folder VARNOKE_PROBE_DIR names:
//   contract.json   the window's title and size; every property (type and value), callback and
//                   invokable method of MainWindow and the fifteen globals
//   objects.txt     every item with an objectName, depth first: name, then shown or hidden
//   accessible.txt  the accessible elements, depth first: role, name, description, states
//   window.png      the window's pixels
//   tray.txt        "added" when the notification-area icon is there (unless --no-tray), else "none"
// With VARNOKE_PROBE_PAGES=all it then shows every page and Monitor tab in turn and writes each
// one's pixels as page-<name>.png.
// Each page is written once what it reads in the background (the Startup list, the hardware,
// the History load) has arrived, in a frame the probe asks for then.
// Exits 0 once written; 1 when the window did not load; 2 without the folder or when it cannot
// be written; 3 when 60 seconds pass with no sample applied, no page data arriving and no frame.

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryFile>
#include <QTimer>

#include <cstdio>
#include <functional>

#include "accessibility_tree.h"
#include "base/text.h"
#include "cards/cards.h"
#include "console/arguments.h"
#include "console/start_options.h"
#include "page_data.h"
#include "settings/data_folder.h"
#include "sys/console.h"
#include "sys/env.h"
#include "sys/instance.h"
#include "window/history/history_glue.h"
#include "window/settings/settings_glue.h"
#include "window/shared/main_window.h"
#include "window/shell/app_life.h"
#include "window/shell/tray_icon.h"
#include "window/shell/window_application.h"
#include "window/shell/ui_globals_holder.h"
#include "window/shell/window_setup.h"
#include "window/system_info/system_info_glue.h"

namespace {

constexpr int exit_loaded_nothing = 1;
constexpr int exit_no_folder = 2;
constexpr int exit_no_frame = 3;

QString type_word(QMetaType type) {
    if (type == QMetaType::fromType<bool>()) return QStringLiteral("bool");
    if (type == QMetaType::fromType<int>()) return QStringLiteral("int");
    if (type == QMetaType::fromType<double>()) return QStringLiteral("real");
    if (type == QMetaType::fromType<QString>()) return QStringLiteral("string");
    if (type == QMetaType::fromType<QColor>()) return QStringLiteral("color");
    if (type == QMetaType::fromType<QUrl>()) return QStringLiteral("url");
    if (type == QMetaType::fromType<QAbstractListModel*>()) return QStringLiteral("list");
    if (type == QMetaType::fromType<QVariantMap>()) return QStringLiteral("record");
    return QString::fromLatin1(type.name());
}

QString color_text(const QColor& color) {
    return color.name(color.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb).toUpper();
}

// A list as its rows: objects of their roles, or the bare values of a one-role list.
QJsonArray list_json(const QAbstractItemModel& model) {
    const QHash<int, QByteArray> roles = model.roleNames();
    const bool plain = roles.size() == 1 && roles.begin().value() == "modelData";
    QJsonArray rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, 0);
        if (plain) {
            rows.append(QJsonValue::fromVariant(model.data(index, roles.begin().key())));
            continue;
        }
        QJsonObject fields;
        for (auto role = roles.begin(); role != roles.end(); ++role) {
            fields.insert(QString::fromLatin1(role.value()), QJsonValue::fromVariant(model.data(index, role.key())));
        }
        rows.append(fields);
    }
    return rows;
}

QJsonValue value_json(const QVariant& value) {
    if (auto* model = value.value<QAbstractListModel*>()) return list_json(*model);
    if (value.metaType() == QMetaType::fromType<QColor>()) return color_text(value.value<QColor>());
    if (value.metaType() == QMetaType::fromType<QUrl>()) return value.toUrl().toString();
    return QJsonValue::fromVariant(value);
}

QJsonArray argument_types(const QMetaMethod& method) {
    QJsonArray types;
    for (int i = 0; i < method.parameterCount(); ++i) types.append(type_word(method.parameterMetaType(i)));
    return types;
}

QJsonObject global_json(const QObject& global) {
    const QMetaObject& meta = *global.metaObject();
    QJsonObject properties;
    QList<int> notifications;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        properties.insert(QString::fromLatin1(property.name()),
                          QJsonObject{{"type", type_word(property.metaType())}, {"value", value_json(property.read(&global))}});
        if (property.hasNotifySignal()) notifications.append(property.notifySignalIndex());
    }
    QJsonObject signals_json;
    QJsonObject methods;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        const QString name = QString::fromLatin1(method.name());
        if (method.methodType() == QMetaMethod::Signal && !notifications.contains(i)) {
            signals_json.insert(name, argument_types(method));
        } else if (method.methodType() == QMetaMethod::Method && method.access() == QMetaMethod::Public) {
            methods.insert(name, QJsonObject{{"args", argument_types(method)}, {"result", type_word(method.returnMetaType())}});
        }
    }
    return {{"properties", properties}, {"signals", signals_json}, {"methods", methods}};
}

QByteArray contract_json(const QQuickWindow& window, const UiGlobalsHolder& holder) {
    QJsonObject globals;
    for (const QObject* global : holder.children()) {
        globals.insert(QString::fromLatin1(global->metaObject()->className()), global_json(*global));
    }
    const QJsonObject shown{{"title", window.title()}, {"width", window.width()}, {"height", window.height()}};
    return QJsonDocument(QJsonObject{{"window", shown}, {"globals", globals}}).toJson();
}

void list_objects(const QQuickItem& item, QString& lines) {
    if (!item.objectName().isEmpty()) {
        lines += item.objectName() + (item.isVisible() ? QStringLiteral(" shown\n") : QStringLiteral(" hidden\n"));
    }
    for (const QQuickItem* child : item.childItems()) list_objects(*child, lines);
}

bool write_file(const QDir& folder, const QString& name, const QByteArray& bytes) {
    QFile file(folder.filePath(name));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool write_probe_files(const QDir& folder, QQuickWindow& window, const UiGlobalsHolder& holder) {
    // Drawn first: the grab lays the scene out (a list makes its rows), so the files that list
    // the items describe what the picture shows, not a frame drawn before the data arrived.
    const QImage picture = window.grabWindow();
    QString objects;
    list_objects(*window.contentItem(), objects);
    return write_file(folder, QStringLiteral("contract.json"), contract_json(window, holder)) &&
           write_file(folder, QStringLiteral("objects.txt"), objects.toUtf8()) &&
           write_file(folder, QStringLiteral("accessible.txt"), accessible_lines(accessible_tree(window)).toUtf8()) &&
           picture.save(folder.filePath(QStringLiteral("window.png")));
}

struct PageShot {
    int page;
    const char* name;
};

constexpr PageShot page_shots[] = {
    {0, "processes"}, {12, "now"},         {1, "history"},       {2, "disk-and-network"}, {3, "rules"},
    {4, "action-log"}, {5, "windows"},     {6, "startup"},       {7, "system-info"},      {8, "locked-files"},
    {9, "report"},     {10, "settings"},   {11, "about"},
};

// What the probe waits for before it writes: enough applied samples and the shown page's data.
// It asks for a frame once they are there and writes at that frame; a run that makes no progress
// for 60 seconds ends with exit_no_frame.
class FrameWait {
public:
    explicit FrameWait(QQuickWindow& window) : window_(window) {
        poll_.setInterval(50);
        QObject::connect(&poll_, &QTimer::timeout, &window_, [this] { check(); });
        stall_.setSingleShot(true);
        stall_.setInterval(60'000);
        QObject::connect(&stall_, &QTimer::timeout, &window_, [] {
            std::fputs("varnoke-probe: the window drew no frame within 60 seconds.\n", stderr);
            QCoreApplication::exit(exit_no_frame);
        });
        QObject::connect(&window_, &QQuickWindow::frameSwapped, &window_, [this] { swapped(); }, Qt::QueuedConnection);
    }
    // Something moved on (a sample applied): the 60 seconds start again.
    void progressed() {
        if (waiting_) stall_.start();
    }
    // Calls done at the first frame drawn once ready() holds.
    void wait(std::function<bool()> ready, std::function<void()> done) {
        ready_ = std::move(ready);
        done_ = std::move(done);
        asked_ = false;
        waiting_ = true;
        stall_.start();
        poll_.start();
        check();
    }

private:
    void check() {
        if (!waiting_ || asked_ || !ready_()) return;
        asked_ = true;
        poll_.stop();
        stall_.start();
        window_.update();
    }
    void swapped() {
        if (!waiting_ || !asked_) return;
        waiting_ = false;
        stall_.stop();
        done_();
    }

    QQuickWindow& window_;
    QTimer poll_;
    QTimer stall_;
    std::function<bool()> ready_;
    std::function<void()> done_;
    bool waiting_ = false;
    bool asked_ = false;
};

// Whether the page the window shows has its background data.
bool shown_page_ready(UiThread& ui) {
    bool ready = false;
    ui.with_view([&](View& view) { ready = page_data_arrived(view, view.current_page); });
    return ready;
}

// Shows the page shot at `index` as the shell does and, once the page has its data, writes its
// pixels and goes on with the next; exits once all are written.
void write_page_shots(const QDir& folder, QQuickWindow& window, MainWindow& main_window, FrameWait& frames, UiThread& ui,
                      size_t index) {
    if (index == std::size(page_shots)) {
        QCoreApplication::exit(0);
        return;
    }
    const PageShot& shot = page_shots[index];
    main_window.set_current_page(shot.page);
    emit main_window.page_changed(shot.page);
    frames.wait([&ui] { return shown_page_ready(ui); },
                [&folder, &window, &main_window, &frames, &ui, index] {
                    const QString name = QStringLiteral("page-%1.png").arg(QLatin1String(page_shots[index].name));
                    if (!window.grabWindow().save(folder.filePath(name))) {
                        std::fputs("varnoke-probe: a page picture cannot be written.\n", stderr);
                        QCoreApplication::exit(exit_no_folder);
                        return;
                    }
                    write_page_shots(folder, window, main_window, frames, ui, index + 1);
                });
}

bool can_write_into(const QDir& folder) {
    if (!folder.exists()) return false;
    QTemporaryFile trial(folder.filePath(QStringLiteral("probe-XXXXXX")));
    return trial.open();
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<std::string> folder_variable = env_var("VARNOKE_PROBE_DIR");
    if (!folder_variable || folder_variable->empty()) {
        std::fputs("varnoke-probe: VARNOKE_PROBE_DIR does not name a folder to write into.\n", stderr);
        return exit_no_folder;
    }
    const QDir folder(QString::fromStdString(*folder_variable));
    if (!can_write_into(folder)) {
        std::fprintf(stderr, "varnoke-probe: the folder %s cannot be written.\n", folder_variable->c_str());
        return exit_no_folder;
    }

    if (!env_var("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::vector<std::string> args = launch_arguments(program_arguments(argc, argv));
    choose_renderer(env_var("VARNOKE_RENDERER"));
    keep_plugins_to_own_folders();
    WindowApplication app(argc, argv);
    keep_plugins_to_own_folders();
    WindowApplication::setApplicationName(QStringLiteral("Varnoke"));

    UiGlobalsHolder globals;
    QQmlApplicationEngine engine;
    const StartOptions options = read_start_options(args);
    QQuickWindow* window = start_main_window(engine, globals, options);
    if (!window) return exit_loaded_nothing;

    // With VARNOKE_PROBE_SAMPLES=N the sampler runs as in the program, and the files are written
    // once the refresh of the Nth applied sample has been drawn.
    const std::optional<std::string> samples_variable = env_var("VARNOKE_PROBE_SAMPLES");
    const int wanted = samples_variable ? parse_whole_number<int>(*samples_variable).value_or(0) : 0;
    int applied = 0;
    // VARNOKE_PROBE_HARDWARE_SAMPLES=N waits as well for the Nth applied hardware sample.
    const std::optional<std::string> hardware_variable = env_var("VARNOKE_PROBE_HARDWARE_SAMPLES");
    const int hardware_wanted = hardware_variable ? parse_whole_number<int>(*hardware_variable).value_or(0) : 0;
    int hardware_applied = 0;
    // The View as the program makes it, so the files show the window's start values; the
    // sampler runs only when samples are asked for.
    AppLife life;
    life.own_pid = own_process_id();
    const std::shared_ptr<const CardLibrary> cards = load_card_library();
    if (!cards) return exit_loaded_nothing;
    std::unique_ptr<View> view =
        start_view(globals, args, data_folder(args), cards, life.sampler_control, life.own_pid, std::nullopt);
    FrameWait frames(*window);
    view->sample_applied = [&] {
        ++applied;
        frames.progressed();
    };
    view->system_info.sample_applied = [&] {
        ++hardware_applied;
        frames.progressed();
    };
    give_tray(*view, life.ui, options);
    life.ui.set_view(std::move(view));
    connect_pages(life.ui, globals);
    life.ui.with_view([window](View& view) { size_images_by_scale(view, window->devicePixelRatio(), icon_pixels); });
    life.ui.open_posting();
    const bool sampling = wanted > 0 || hardware_wanted > 0;
    if (sampling && !start_sampler(life, system_sampler_sources(cards, *life.sampler_control))) return exit_loaded_nothing;

    frames.wait([&] { return applied >= wanted && hardware_applied >= hardware_wanted && shown_page_ready(life.ui); },
                [&] {
                    bool tray_added = false;
                    life.ui.with_view([&](View& view) { tray_added = tray_icon_added(view); });
                    if (write_probe_files(folder, *window, globals) &&
                        write_file(folder, QStringLiteral("tray.txt"), tray_added ? "added\n" : "none\n")) {
                        if (env_var("VARNOKE_PROBE_PAGES") == std::optional<std::string>("all"))
                            write_page_shots(folder, *window, globals.main_window(), frames, life.ui, 0);
                        else
                            QCoreApplication::exit(0);
                        return;
                    }
                    std::fprintf(stderr, "varnoke-probe: the folder %s cannot be written.\n", folder_variable->c_str());
                    QCoreApplication::exit(exit_no_folder);
                });
    show_window_then_tray(life.ui, *window);
    const int code = app.exec();
    life.ui.close_posting();
    life.ui.with_view([](View& view) {
        stop_traffic_trace(view);
        close_for_exit(view);
    });
    life.sampler_control->stop();
    if (sampling) life.sampler_thread.join();
    life.ui.run_leftovers();
    life.ui.with_view(close_history_recorder);
    return code;
}
