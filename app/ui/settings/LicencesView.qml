import QtQuick
import Varnoke

// The open-source notices: "Back", the credit line and one row per section.
Item {
    id: view
    objectName: "LicencesView"

    // The header row: "Back" and the credit line, as high as the line needs when it wraps.
    Item {
        id: header_row
        objectName: "LicencesHeaderRow"
        x: 28
        width: Math.max(view.width - 56, 0)
        height: Math.max(30, Math.ceil(credit.implicitHeight))
        TextButton {
            id: back
            height: 30
            label: "Back"
            onClicked: {
                AboutPageData.licences_shown = false
                AboutPageData.show_licences(false)
            }
        }
        Text {
            id: credit
            objectName: "LicencesCredit"
            x: back.width + 12
            width: Math.max(header_row.width - x, 0)
            height: header_row.height
            text: AboutPageData.credit_text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 12
            color: ThemeData.text_secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    StandardScrollView {
        x: 28
        y: header_row.height + 10
        width: Math.max(view.width - 56, 50)
        height: Math.max(view.height - y - 16, 50)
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
