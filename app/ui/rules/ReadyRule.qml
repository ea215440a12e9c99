import QtQuick
import Varnoke

// A ready-made rule's sentence and its "Turn on" button.
Item {
    id: ready
    objectName: "ReadyRule"
    property string text
    property int index: 0
    signal suggestion_added(int index)
    implicitHeight: Math.max(wording.implicitHeight, 30) + 12
    height: implicitHeight

    Text {
        id: wording
        x: 28
        y: 6
        width: Math.max(ready.width - 70 - button.width, 0)
        height: ready.height - 12
        text: ready.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: 13
        color: ThemeData.text_secondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    TextButton {
        id: button
        x: ready.width - 28 - width
        y: 6
        height: 30
        label: "Turn on"
        acts_on: ready.text
        onClicked: ready.suggestion_added(ready.index)
    }
}
