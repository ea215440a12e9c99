import QtQuick
import Varnoke

// One privacy statement with its dot.
Item {
    id: row
    objectName: "PrivacyPointRow"
    property string text
    implicitHeight: Math.max(statement.implicitHeight, 12)
    Rectangle { y: 6; width: 6; height: 6; radius: 3; color: ThemeData.success }
    Text {
        id: statement
        x: 16
        width: row.width - 16
        text: row.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 13
        color: ThemeData.text
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
