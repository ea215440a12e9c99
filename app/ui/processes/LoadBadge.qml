import QtQuick
import Varnoke

// The busy word beside the load sentence: the shared status piece, a dot and its word;
// level 1 calm, 2 busy, 3 very busy.
Item {
    id: badge
    objectName: "LoadBadge"
    property string text
    property int level: 1
    implicitWidth: piece.implicitWidth
    implicitHeight: 22
    StatusLine {
        id: piece
        y: Math.max((badge.height - 22) / 2, 0)
        width: badge.width
        text: badge.text
        level: badge.level
    }
}
