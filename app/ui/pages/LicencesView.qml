import QtQuick
import Varnoke
import "../components"

// The open-source notices: "Back", the credit line and one row per section.
Item {
    id: view
    objectName: "LicencesView"

    TextButton {
        id: back
        x: 28
        y: 26
        height: 30
        label: "Back"
        onClicked: {
            AboutPageData.licences_shown = false
            AboutPageData.show_licences(false)
        }
    }
    Text {
        x: back.x + back.width + 12
        y: back.y
        width: view.width - 28 - x
        height: 30
        text: AboutPageData.credit_text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: 12
        color: ThemeData.text_secondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    StandardScrollView {
        x: 28
        y: back.y + 30 + 12
        width: Math.max(view.width - 56, 50)
        height: view.height - y
        ListView {
            id: list
            objectName: "LicenceList"
            model: AboutPageData.licences
            Accessible.role: Accessible.List
            delegate: LicenceRow {
                required property var model
                width: list.width
                heading: model.heading
                subheading: model.subheading
                body: model.body
            }
        }
    }
}
