import QtQuick
import Varnoke

// A small bold caption in the case it is given ("DOWNLOAD, AVERAGE", "EARLIER").
Text {
    objectName: "CaptionLabel"
    textFormat: Text.PlainText
    font.family: ThemeData.text_font
    font.pixelSize: 11
    font.weight: Font.Bold
    font.letterSpacing: 0.9
    color: ThemeData.text_secondary
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
