import QtQuick
import Varnoke

// The line of advice at the top of a Monitor tab.
Text {
    objectName: "HintLine"
    height: 44
    leftPadding: 28
    rightPadding: 28
    verticalAlignment: Text.AlignVCenter
    textFormat: Text.PlainText
    elide: Text.ElideRight
    font.pixelSize: 12
    color: ThemeData.text_muted
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    Accessible.ignored: text === ""
}
