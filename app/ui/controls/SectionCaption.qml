import QtQuick
import Varnoke

// A section's small heading: the title upper-cased.
Text {
    objectName: "SectionCaption"
    property string title
    text: title.toUpperCase()
    textFormat: Text.PlainText
    font.pixelSize: 11
    font.weight: 700
    font.letterSpacing: 0.9
    color: ThemeData.text_secondary
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
