import QtQuick
import Varnoke

// The offer of a new version: title, body, the release notes when there are any (with a button
// to their page when they name one), and the buttons of its kind (0 ready to install, 1 downloaded, anything else none).
Item {
    id: prompt
    objectName: "UpdatePrompt"
    property string title
    property string body
    property int kind: 0
    property string notes_heading
    property string notes
    property string notes_link
    signal install_clicked()
    signal notes_opened()
    signal later_clicked()
    signal skip_clicked()
    // 18 px above and below the content.
    implicitHeight: column.implicitHeight + 36

    Rectangle { width: prompt.width; height: 1; color: ThemeData.panel_background }
    Column {
        id: column
        x: 18
        y: 18
        width: prompt.width - 36
        spacing: 12
        Column {
            width: column.width
            spacing: 3
            Text {
                objectName: "UpdatePromptTitle"
                width: column.width
                text: prompt.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 15
                font.weight: 600
                color: ThemeData.text
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                objectName: "UpdatePromptBody"
                width: column.width
                text: prompt.body
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: ThemeData.text_secondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Loader {
            active: prompt.notes_heading !== ""
            visible: active
            width: column.width
            sourceComponent: Column {
                objectName: "UpdatePromptNotes"
                width: column.width
                spacing: 6
                SectionCaption {
                    width: column.width
                    title: prompt.notes_heading
                    color: ThemeData.text_muted
                }
                Text {
                    width: column.width
                    text: prompt.notes
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    color: ThemeData.text
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                TextButton {
                    objectName: "ReleaseNotesButton"
                    visible: prompt.notes_link !== ""
                    height: 30
                    label: "Open the release notes (goes online)"
                    onClicked: prompt.notes_opened()
                }
            }
        }
        Loader {
            active: prompt.kind === 0
            visible: active
            sourceComponent: Row {
                objectName: "UpdatePromptOfferRow"
                spacing: 8
                height: 30
                TextButton { height: 30; label: "Install and restart"; primary: true; onClicked: prompt.install_clicked() }
                TextButton { height: 30; label: "Later"; onClicked: prompt.later_clicked() }
                TextButton { height: 30; label: "Skip this version"; onClicked: prompt.skip_clicked() }
            }
        }
        Loader {
            active: prompt.kind === 1
            visible: active
            sourceComponent: Row {
                objectName: "UpdatePromptRestartRow"
                height: 30
                TextButton { height: 30; label: "Restart now"; onClicked: prompt.install_clicked() }
            }
        }
    }
}
