import QtQuick
import Varnoke

// The strip over the bottom of the content area that tells what just happened and offers the
// next steps. The window creates it while a notice is shown; a new notice reuses it. It takes no
// clicks itself; it only tells whether the pointer is on it, its buttons included.
MouseArea {
    id: bar
    objectName: "NoticeBar"
    hoverEnabled: true
    acceptedButtons: Qt.NoButton
    property string message
    property string detail
    property int level: 1
    property var buttons
    signal closed()
    signal button_clicked(int code)
    // The pointer is on the bar.
    readonly property bool pointed: containsMouse

    readonly property bool dark: ColorSchemeData.dark
    readonly property real inner_height: Math.max(14, texts.implicitHeight, choices.count > 0 ? 30 : 26)
    implicitHeight: inner_height + 24
    height: Math.max(implicitHeight, 0)

    Rectangle {
        width: bar.width
        height: 1
        color: bar.dark ? "#1F2832" : "#E4DFD5"
    }
    Item {
        id: dot_cell
        x: 18
        y: 12
        width: 8
        height: bar.height - 24
        Rectangle {
            objectName: "NoticeDot"
            y: 6
            width: 8
            height: 8
            radius: 4
            color: bar.level === 3 ? (bar.dark ? "#EF7070" : "#C83737")
                 : bar.level === 2 ? (bar.dark ? "#E0B050" : "#8F5D00")
                                   : (bar.dark ? "#5CC28A" : "#1E8A52")
        }
    }
    Column {
        id: texts
        x: dot_cell.x + 8 + 12
        width: Math.max(actions.x - 12 - x, 0)
        y: 12 + Math.max(bar.height - 24 - implicitHeight, 0) / 2
        spacing: 3
        Text {
            objectName: "NoticeMessage"
            width: texts.width
            text: bar.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: bar.dark ? "#ECEFF3" : "#18212C"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Loader {
            active: bar.detail !== ""
            visible: active
            width: texts.width
            sourceComponent: Text {
                objectName: "NoticeDetail"
                width: texts.width
                text: bar.detail
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: bar.dark ? "#AAB4C0" : "#465260"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
    Row {
        id: actions
        x: bar.width - 12 - width
        y: 12
        height: bar.height - 24
        spacing: 8
        Repeater {
            id: choices
            model: bar.buttons
            Item {
                width: choice.width
                height: actions.height
                TextButton {
                    id: choice
                    objectName: "NoticeButton"
                    y: Math.max(actions.height - height, 0) / 2
                    label: model.label
                    primary: model.suggested
                    onClicked: bar.button_clicked(model.code)
                }
            }
        }
        Item {
            width: 26
            height: actions.height
            CloseButton {
                objectName: "NoticeClose"
                y: Math.max(actions.height - 26, 0) / 2
                width: 26
                height: 26
                onClicked: bar.closed()
            }
        }
    }
}
