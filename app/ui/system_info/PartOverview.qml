import QtQuick
import Varnoke

// One part's card on the summary: its title, name line and status line, a note with a dot
// when it needs attention, and a chevron. The whole card is one button.
Item {
    id: card
    objectName: "PartOverview"
    property var row: ({})
    property bool is_first: false
    property real row_width: 0
    signal clicked()
    readonly property bool has_note: (row.note ?? "") !== ""
    readonly property bool has_status: (row.headline ?? "") !== ""
    readonly property real note_width: has_note ? Math.min(Math.ceil(note_text.implicitWidth) + 14, 260) : 0
    readonly property real value_width: Math.max(row_width - 32 - 104 - 12 - 28 - (has_note ? note_width + 14 : 0), 0)
    readonly property real content_height: Math.max(value_column.implicitHeight, has_note ? Math.max(7, note_text.implicitHeight) : 0,
                                                    title.implicitHeight)
    width: row_width
    implicitHeight: Math.ceil(content_height) + 16
    height: implicitHeight
    readonly property color primary: ColorSchemeData.dark ? "#ECEFF3" : "#18212C"
    readonly property color secondary: ColorSchemeData.dark ? "#8B95A1" : "#5E6772"
    readonly property color muted: ColorSchemeData.dark ? "#AAB4C0" : "#465260"

    Accessible.role: Accessible.Button
    Accessible.name: (row.title ?? "") + ": " + (row.detail ?? "") + ". " + (row.headline ?? "")
                     + (has_note ? ". " + row.note : "")
    Accessible.onPressAction: card.clicked()

    Rectangle {
        anchors.fill: parent
        color: touch.containsMouse ? (ColorSchemeData.dark ? "#1A222B" : "#EBE7DE") : "transparent"
    }
    Rectangle {
        visible: !card.is_first
        x: 16
        width: Math.max(card.row_width - 32, 0)
        height: 1
        color: ColorSchemeData.dark ? "#1F2832" : "#E4DFD5"
    }
    Text {
        id: title
        x: 16
        y: 8
        width: 104
        height: card.height - 16
        clip: true
        verticalAlignment: Text.AlignVCenter
        text: card.row.title ?? ""
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: card.secondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Column {
        id: value_column
        x: 16 + 104 + 14
        y: 8 + Math.max((card.height - 16 - implicitHeight) / 2, 0)
        width: card.value_width
        spacing: 1
        Text {
            width: parent.width
            elide: Text.ElideRight
            text: card.row.detail ?? ""
            textFormat: Text.PlainText
            font.pixelSize: 13
            font.weight: 600
            color: card.primary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            visible: card.has_status
            width: parent.width
            elide: Text.ElideRight
            text: card.row.headline ?? ""
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: card.muted
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: !visible
        }
    }
    Item {
        visible: card.has_note
        x: value_column.x + card.value_width + 14
        y: 8
        width: card.note_width
        height: card.height - 16
        Rectangle {
            objectName: "PartOverviewDot"
            y: Math.max((parent.height - 7) / 2, 0)
            width: 7
            height: 7
            radius: 3.5
            color: (card.row.level ?? 0) > 2 ? (ColorSchemeData.dark ? "#EF7070" : "#C83737")
                                             : (ColorSchemeData.dark ? "#E0B050" : "#8F5D00")
        }
        Text {
            id: note_text
            x: 14
            width: Math.max(parent.width - 14, 0)
            height: parent.height
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            text: card.row.note ?? ""
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: card.muted
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: !card.has_note
        }
    }
    Text {
        x: card.row_width - 16 - 12
        y: 8
        width: 12
        height: card.height - 16
        horizontalAlignment: Text.AlignRight
        verticalAlignment: Text.AlignVCenter
        text: "\ue76c"
        textFormat: Text.PlainText
        font.family: "Segoe MDL2 Assets"
        font.pixelSize: 9
        color: touch.containsMouse ? card.muted : card.secondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    FocusRingArea {
        anchors.fill: parent
        onActivated: card.clicked()
    }
    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: card.clicked()
    }
}
