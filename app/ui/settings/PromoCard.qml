import QtQuick
import Varnoke

// The note about the maker's other product, with a close button.
Item {
    id: card
    objectName: "PromoCard"
    property string text
    signal close_clicked()
    implicitHeight: 6 + Math.max(note.implicitHeight, 26)
    Text {
        id: note
        y: 6
        width: card.width - 34
        height: card.height - 6
        text: card.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: 12
        color: ThemeData.text_muted
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    CloseButton {
        x: card.width - 26
        y: 6
        width: 26
        height: 26
        onClicked: card.close_clicked()
    }
}
