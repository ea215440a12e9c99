import QtQuick
import Varnoke

// A page's title, its description and a small second line; an empty line takes no room.
Column {
    id: header
    objectName: "PageHeader"
    property string title
    property string description
    property string second_line
    spacing: 4
    Text {
        width: header.width
        text: header.title
        textFormat: Text.PlainText
        font.family: ThemeData.display_font
        font.pixelSize: 26
        font.weight: Font.DemiBold
        color: ThemeData.text
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Text {
        width: header.width
        visible: text !== ""
        text: header.description
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.family: ThemeData.text_font
        font.pixelSize: 13
        color: ThemeData.text_secondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Text {
        objectName: "PageHeaderSecondLine"
        width: header.width
        visible: text !== ""
        text: header.second_line
        textFormat: Text.PlainText
        font.family: ThemeData.text_font
        font.pixelSize: 12
        color: ThemeData.text_muted
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
