import QtQuick
import Varnoke

// The small bold caption over a section or a figure; it keeps the case it is given.
Text {
    objectName: "CaptionLabel"
    textFormat: Text.PlainText
    wrapMode: Text.NoWrap
    font.pixelSize: 11
    font.weight: 700
    font.letterSpacing: 0.9
    color: ThemeData.text_secondary
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
