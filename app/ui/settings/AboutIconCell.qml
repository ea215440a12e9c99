import QtQuick

// The program's icon in the About page's header, 48 x 48.
Item {
    objectName: "AboutIconCell"
    property string source
    implicitWidth: 48
    implicitHeight: 48
    Image {
        y: Math.max(parent.height - 48, 0) / 2
        width: 48
        height: 48
        source: parent.source
        fillMode: Image.PreserveAspectFit
        Accessible.role: Accessible.Graphic
    }
}
