#include "window/window_setup.h"

#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(VarnokePlugin)

void choose_renderer(const std::optional<std::string>& renderer_variable) {
    if (renderer_variable && *renderer_variable == "opengl") {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    } else {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
}

QUrl main_window_url() { return QUrl(QStringLiteral("qrc:/Varnoke/Main.qml")); }
