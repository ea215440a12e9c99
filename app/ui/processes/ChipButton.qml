import QtQuick
import Varnoke

// One choice of a row of chips: the push button's look, with the chosen chip drawn in the
// accent colour.
TextButton {
    objectName: "ChipButton"
    property string text
    property bool selected: false
    label: text
    primary: selected
}
