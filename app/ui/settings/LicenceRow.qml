import QtQuick
import Varnoke

// One section of the open-source notices: its parts, its licence line and the licence text.
Column {
    id: row
    objectName: "LicenceRow"
    property string heading
    property string subheading
    property string body
    topPadding: 10
    bottomPadding: 10
    spacing: 4
    Text {
        width: row.width - 12
        text: row.heading
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 13
        font.weight: 600
        color: ThemeData.text
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Text {
        width: row.width - 12
        visible: row.subheading !== ""
        text: row.subheading
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: ThemeData.text_secondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.ignored: !visible
    }
    Text {
        width: row.width - 12
        visible: row.body !== ""
        text: row.body
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 11
        color: ThemeData.text_muted
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.ignored: !visible
    }
}
