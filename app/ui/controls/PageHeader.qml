import QtQuick
import Varnoke

// A tool page's heading block: the title, then a description, wrapped onto as many lines as it
// needs, and a small second line, each left out while empty. The host places it and lays its
// page out below it.
Column {
    id: header
    objectName: "PageHeader"
    property string title
    property string description
    property string second_line
    spacing: 4
    Text {
        objectName: "pageTitle"
        width: Math.max(header.width, implicitWidth)
        text: header.title
        textFormat: Text.PlainText
        font.family: "Segoe UI Variable Display"
        font.pixelSize: 28
        font.weight: Font.DemiBold
        color: ThemeData.text
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Loader {
        active: header.description !== ""
        visible: active
        width: header.width
        sourceComponent: Text {
            objectName: "pageDescription"
            verticalAlignment: Text.AlignVCenter
            // A reason may name a long path: every word of it shows, at any window size.
            wrapMode: Text.Wrap
            text: header.description
            textFormat: Text.PlainText
            font.pixelSize: 14
            color: ThemeData.text_secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    Loader {
        active: header.second_line !== ""
        visible: active
        width: header.width
        sourceComponent: Text {
            objectName: "pageSecondLine"
            text: header.second_line
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: ThemeData.text_muted
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
