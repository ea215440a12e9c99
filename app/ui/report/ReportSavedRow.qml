import QtQuick
import Varnoke

// Where the last save went: "Saved as …" with "Open it" and "Show in its folder", or why it
// could not be saved (no buttons).
Item {
    id: saved_row
    objectName: "ReportSavedRow"
    readonly property bool dark: ColorSchemeData.dark
    implicitHeight: Math.max(outcome.implicitHeight, buttons.visible ? 30 : 0)

    Text {
        id: outcome
        objectName: "SavedNotice"
        width: Math.max(saved_row.width - (buttons.visible ? buttons.width + 10 : 0), 0)
        height: saved_row.height
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
        text: ReportPageData.notice
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: saved_row.dark ? "#ECEFF3" : "#18212C"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Row {
        id: buttons
        visible: ReportPageData.saved
        x: saved_row.width - width
        y: 0
        spacing: 10
        Loader {
            active: ReportPageData.saved
            sourceComponent: TextButton { label: "Open it"; onClicked: ReportPageData.open_saved() }
        }
        Loader {
            active: ReportPageData.saved
            sourceComponent: TextButton { label: "Show in its folder"; onClicked: ReportPageData.show_saved() }
        }
    }
}
