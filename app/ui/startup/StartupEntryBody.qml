import QtQuick
import Varnoke
import "../controls/bindings.js" as Bindings

// One startup entry: its program's icon, name and what it is, how and where it starts, whether
// it runs now, and its switch (or "On"/"Off" while it cannot be switched from here). The switch
// only asks the app; it shows what the next model says.
Item {
    id: body
    objectName: "StartupEntryBody"
    property var entry
    property int row_height: 54
    readonly property bool on: entry ? entry.on : false
    readonly property Item entry_switch: switch_loader.item && switch_loader.item.objectName === "ControlledToggleSwitch"
                                         ? switch_loader.item : null
    signal switch_focused()

    Item {
        objectName: "StartupIconLayer"
        x: 28
        y: (body.row_height - 20) / 2
        width: 20
        height: 20
        opacity: body.on ? 1.0 : 0.55
        RowIcon {
            source: body.entry ? body.entry.icon : ""
            has_icon: body.entry ? body.entry.has_icon : false
            initial: body.entry ? body.entry.initial : ""
        }
    }

    Item {
        id: text_column
        x: 60
        width: Math.max((running_loader.active ? running_loader.x : switch_cell.x) - 12 - x, 0)
        height: name_line.height + 1 + starts.height
        y: (body.row_height - height) / 2

        // As high as the taller of its two texts. Their laid-out heights are read, not their
        // implicit ones: Qt leaves an elided text's natural size unworked while its cell is empty
        // (a crowded row, or one still being made) and works it out when first asked, so asking
        // here would change the value in the middle of this binding.
        Item {
            id: name_line
            width: text_column.width
            height: Bindings.larger_of_two(name.height, description_loader.item ? description_loader.item.height : 0)
            Text {
                id: name
                objectName: "StartupEntryName"
                width: Math.min(Math.ceil(implicitWidth), name_line.width)
                elide: Text.ElideRight
                text: body.entry ? body.entry.name : ""
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: body.on ? ThemeData.text : ThemeData.text_secondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Loader {
                id: description_loader
                active: body.entry ? body.entry.maker !== "" : false
                x: name.width + 8
                width: Math.max(name_line.width - x, 0)
                sourceComponent: Text {
                    objectName: "StartupDescription"
                    elide: Text.ElideRight
                    text: body.entry ? body.entry.maker : ""
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: ThemeData.text_secondary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
        Text {
            id: starts
            objectName: "StartupLocation"
            y: name_line.height + 1
            width: text_column.width
            elide: Text.ElideRight
            text: body.entry ? body.entry.location : ""
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: ThemeData.text_muted
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    Loader {
        id: running_loader
        active: body.entry ? body.entry.running !== "" : false
        x: switch_cell.x - 12 - width
        sourceComponent: Text {
            objectName: "StartupRunning"
            height: body.row_height
            verticalAlignment: Text.AlignVCenter
            text: body.entry ? body.entry.running : ""
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: ThemeData.text_secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    Item {
        id: switch_cell
        x: body.width - 28 - 38
        width: 38
        height: body.row_height
        Loader {
            id: switch_loader
            width: 38
            y: (switch_cell.height - height) / 2
            height: item ? item.height : 0
            sourceComponent: body.entry && body.entry.switchable ? entry_switch_component : state_text_component
        }
    }
    Component {
        id: entry_switch_component
        ControlledToggleSwitch {
            checked: body.on
            label: body.entry ? body.entry.name : ""
            onToggle_requested: StartupPageData.switch_entry(body.entry.id, !body.entry.on)
            onActiveFocusChanged: if (activeFocus) body.switch_focused()
        }
    }
    Component {
        id: state_text_component
        Text {
            objectName: "StartupStateText"
            width: 38
            height: Math.ceil(implicitHeight)
            horizontalAlignment: Text.AlignHCenter
            text: body.on ? "On" : "Off"
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: ThemeData.text_muted
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
