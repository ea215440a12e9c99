import QtQuick
import Varnoke

// The About page: who makes Varnoke, what it does with your data, the open-source parts.
StandardScrollView {
    id: page
    objectName: "AboutPage"
    property string app_name
    property bool has_icon: false
    property string icon_source
    readonly property real content_width: Math.max(flick.width - 56, 0)

    component Divider: Rectangle { width: page.content_width; height: 1; color: ThemeData.panel_background }

    Flickable {
        id: flick
        contentWidth: width
        contentHeight: column.implicitHeight + 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            x: 28
            width: page.content_width
            spacing: 14

            Item {
                objectName: "AboutHeader"
                width: page.content_width
                height: Math.max(page.has_icon ? 48 : 0, head_texts.implicitHeight) + 44
                Divider {}
                Loader {
                    active: page.has_icon
                    x: 22
                    y: 22
                    width: 48
                    height: parent.height - 44
                    sourceComponent: AboutIconCell { source: page.icon_source; width: 48; height: parent ? parent.height : 48 }
                }
                Column {
                    id: head_texts
                    x: page.has_icon ? 88 : 22
                    y: 22 + Math.max(parent.height - 44 - implicitHeight, 0) / 2
                    spacing: 3
                    Repeater {
                        model: [
                            {text: page.app_name, size: 20, weight: 600, strong: true},
                            {text: AboutPageData.version_text, size: 13, weight: 400, strong: false},
                            {text: AboutPageData.maker_text, size: 13, weight: 400, strong: false}
                        ]
                        Text {
                            text: modelData.text
                            textFormat: Text.PlainText
                            font.pixelSize: modelData.size
                            font.weight: modelData.weight
                            color: modelData.strong ? ThemeData.text : ThemeData.text_secondary
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                }
            }

            Item {
                width: page.content_width
                height: privacy.implicitHeight + 36
                Divider {}
                Column {
                    id: privacy
                    x: 18
                    y: 18
                    // Statements wrap inside the card, clear of a vertical scroll bar.
                    width: page.content_width - 36
                    spacing: 8
                    Text {
                        text: "Your privacy"
                        textFormat: Text.PlainText
                        font.pixelSize: 14
                        font.weight: 600
                        color: ThemeData.text
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Repeater {
                        model: AboutPageData.privacy_notes
                        PrivacyPointRow { width: privacy.width; text: modelData }
                    }
                }
            }

            Item {
                width: page.content_width
                height: open_source.implicitHeight + 36
                Divider {}
                Column {
                    id: open_source
                    x: 18
                    y: 18
                    width: page.content_width - 36
                    spacing: 12
                    Text {
                        text: "Built with open-source parts"
                        textFormat: Text.PlainText
                        font.pixelSize: 14
                        font.weight: 600
                        color: ThemeData.text
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Text {
                        width: open_source.width
                        text: AboutPageData.credit_text
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 13
                        color: ThemeData.text_secondary
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Row {
                        spacing: 18
                        height: Math.max(badge.implicitHeight, 30)
                        ToolkitBadge { id: badge }
                        TextButton {
                            y: Math.max(parent.height - 30, 0) / 2
                            height: 30
                            label: "Show the licences"
                            onClicked: {
                                AboutPageData.licences_shown = true
                                AboutPageData.show_licences(true)
                            }
                        }
                    }
                }
            }

            Loader {
                active: AboutPageData.promo_text !== ""
                visible: active
                width: page.content_width
                sourceComponent: PromoCard {
                    width: page.content_width
                    text: AboutPageData.promo_text
                    onClose_clicked: AboutPageData.dismiss_promo()
                }
            }
            Item { width: page.content_width; height: 0 }
        }
    }
}
