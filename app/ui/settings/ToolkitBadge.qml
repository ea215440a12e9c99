import QtQuick
import Varnoke

// Names the toolkit the window is built with and links its home page; the link opens in the
// browser only when clicked.
Column {
    id: badge
    objectName: "ToolkitBadge"
    width: 200
    spacing: 2
    ToolkitVersion { id: qt }
    Text {
        width: badge.width
        text: "Built with Qt " + qt.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: ThemeData.text_secondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Text {
        id: link
        text: "qt.io"
        textFormat: Text.PlainText
        font.pixelSize: 12
        font.underline: true
        color: ThemeData.accent
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: AboutPageData.toolkit_home_opened()
        }
        Accessible.role: Accessible.Link
        Accessible.name: "Qt's home page"
        Accessible.onPressAction: AboutPageData.toolkit_home_opened()
    }
}
