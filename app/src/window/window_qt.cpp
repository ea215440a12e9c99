/*
 * Runs the windowed program: it picks the renderer, builds the globals and the QML engine, loads
 * the main window and runs the event loop. It returns 1 when loading fails.
 */
#include <QGuiApplication>
#include <QQmlApplicationEngine>

#include "console/start_options.h"
#include "sys/env.h"
#include "window/ui_globals_holder.h"
#include "window/window.h"
#include "window/window_setup.h"

int run_window(int argc, char** argv, const std::vector<std::string>& args) {
    // The graphics API has to be set before QGuiApplication and any window exist.
    choose_renderer(env_var("VARNOKE_RENDERER"));
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Varnoke"));
    // The globals exist before Main.qml loads and outlive the engine that shows them.
    UiGlobalsHolder globals;
    QQmlApplicationEngine engine;
    // The exit is queued so it takes effect inside the event loop, which makes app.exec() return
    // 1.
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app,
                     [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    if (!start_main_window(engine, globals, read_start_options(args))) return 1;
    return app.exec();
}
