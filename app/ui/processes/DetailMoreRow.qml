import QtQuick
import Varnoke

// The longer word about the selected program in the detail card, wrapped to its column.
Text {
    objectName: "DetailMoreRow"
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    font.pixelSize: 13
    color: ThemeData.text_secondary
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
