// varnoke-probe: starts the window as the program does, with the program's own arguments, on
// the offscreen platform, and once the first frame is drawn writes what it shows into the
// folder VARNOKE_PROBE_OUT names (the current folder without it):
//   window.png          the window's pixels
//   state.json          every property of MainWindow and the fifteen globals; lists as arrays
//   accessibility.json  the accessible elements in tree order
// Exits 0, or 1 when the window did not load, no frame came, or Qt logged a warning (the
// warnings are in state.json).

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaProperty>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>

#include <unistd.h>

#include "accessibility_tree.h"
#include "console/arguments.h"
#include "console/start_options.h"
#include "sys/console.h"
#include "sys/env.h"
#include "window/ui_globals_holder.h"
#include "window/window_setup.h"

namespace {

QStringList g_warnings;

void record_message(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtDebugMsg && type != QtInfoMsg) g_warnings.append(text);
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

QJsonValue list_json(const QAbstractItemModel& model) {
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

QJsonObject properties_json(const QObject& global) {
    const QMetaObject& meta = *global.metaObject();
    QJsonObject properties;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        const QVariant value = property.read(&global);
        QJsonValue json;
        if (auto* model = value.value<QAbstractItemModel*>()) {
            json = list_json(*model);
        } else if (value.metaType() == QMetaType::fromType<QColor>()) {
            json = value.value<QColor>().name(QColor::HexArgb).toUpper();
        } else {
            json = QJsonValue::fromVariant(value);
        }
        properties.insert(QString::fromLatin1(property.name()), json);
    }
    return properties;
}

bool write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Writes the three files; false when one could not be written.
bool write_probe_files(const QDir& folder, QQuickWindow& window, const UiGlobalsHolder& holder) {
    const QImage pixels = window.grabWindow();
    QJsonObject state;
    for (const QObject* global : holder.children()) {
        state.insert(QString::fromLatin1(global->metaObject()->className()), properties_json(*global));
    }
    state.insert(QStringLiteral("warnings"), QJsonArray::fromStringList(g_warnings));
    const QJsonArray accessible = accessible_tree_json(accessible_tree(window));
    return pixels.save(folder.filePath(QStringLiteral("window.png"))) &&
           write_file(folder.filePath(QStringLiteral("state.json")), QJsonDocument(state).toJson()) &&
           write_file(folder.filePath(QStringLiteral("accessibility.json")), QJsonDocument(accessible).toJson());
}

}  // namespace

int main(int argc, char** argv) {
    if (!env_var("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without a runtime folder Qt warns that it makes one; the probe makes it quietly.
    if (!env_var("XDG_RUNTIME_DIR")) {
        const QString runtime = QDir::temp().filePath(QStringLiteral("varnoke-probe-runtime-%1").arg(getuid()));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    }
    qInstallMessageHandler(record_message);
    const std::vector<std::string> args = launch_arguments(program_arguments(argc, argv));

    choose_renderer(env_var("VARNOKE_RENDERER"));
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Varnoke"));
    const QDir folder(QString::fromStdString(env_var("VARNOKE_PROBE_OUT").value_or(".")));
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "varnoke-probe: cannot make the folder %s\n", qPrintable(folder.path()));
        return 1;
    }

    UiGlobalsHolder globals;
    QQmlApplicationEngine engine;
    QQuickWindow* window = start_main_window(engine, globals, read_start_options(args));
    if (!window) return 1;

    bool written = false;
    QObject::connect(window, &QQuickWindow::frameSwapped, &app, [&] {
        if (written) return;
        written = true;
        const bool ok = write_probe_files(folder, *window, globals);
        QCoreApplication::exit(ok && g_warnings.isEmpty() ? 0 : 1);
    }, Qt::QueuedConnection);
    QTimer::singleShot(10'000, &app, [] {
        std::fputs("varnoke-probe: no frame was drawn within 10 seconds.\n", stderr);
        QCoreApplication::exit(1);
    });
    window->show();
    return app.exec();
}
