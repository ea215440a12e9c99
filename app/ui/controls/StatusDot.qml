import QtQuick
import Varnoke

// A coloured circle for a status level: 1 good, 2 caution, 3 bad, anything else neutral.
Rectangle {
    objectName: "StatusDot"
    property int level: 0
    width: 8
    height: 8
    radius: 4
    color: level === 1 ? ThemeData.success : level === 2 ? ThemeData.warning
                              : level === 3 ? ThemeData.danger : ThemeData.text_muted
    Accessible.ignored: true
}
