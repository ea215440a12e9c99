#include <QGuiApplication>
#include <QQmlApplicationEngine>

#include "console/start_options.h"
#include "sys/env.h"
#include "window/main_window.h"
#include "window/ui_globals_holder.h"
#include "window/window.h"
#include "window/window_setup.h"

int run_window(int argc, char** argv, const std::vector<std::string>& args) {
    choose_renderer(env_var("VARNOKE_RENDERER"));
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Varnoke"));
    // The globals exist before Main.qml loads and outlive the engine that shows them.
    UiGlobalsHolder globals;
    QQmlApplicationEngine engine;
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app,
                     [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    if (!load_main_window(engine, globals)) return 1;
    globals.main_window().set_app_name(QStringLiteral("Varnoke"));
    apply_start_theme(globals, read_start_options(args));
    return app.exec();
}
