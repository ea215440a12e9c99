import QtQuick
import QtQuick.Window
import Varnoke

Window {
    id: root
    objectName: "mainWindow"
    title: "Varnoke"
    width: 1000
    height: 580
    minimumWidth: 1000
    minimumHeight: 580
    color: ThemeData.window_background

    Text {
        objectName: "appName"
        anchors.centerIn: parent
        text: "Varnoke"
        textFormat: Text.PlainText
        font.family: ThemeData.text_font
        font.pixelSize: 24
        color: ThemeData.text
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
