#include <QGuiApplication>
#include <QQmlApplicationEngine>

#include "sys/env.h"
#include "window/window.h"
#include "window/window_setup.h"

int run_window(int argc, char** argv, const std::vector<std::string>&) {
    choose_renderer(env_var("VARNOKE_RENDERER"));
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Varnoke"));
    QQmlApplicationEngine engine;
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app,
                     [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(main_window_url());
    if (engine.rootObjects().isEmpty()) return 1;
    return app.exec();
}
