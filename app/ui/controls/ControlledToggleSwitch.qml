import QtQuick
import Varnoke

// A 38 x 20 switch that only asks to be flipped: checked moves when its binding does; disabled,
// it is faded and asks nothing.
FocusScope {
    id: toggle
    objectName: "ControlledToggleSwitch"
    property bool checked: false
    property string label
    signal toggle_requested()
    // What a click, Space, Return or the accessible action does.
    function activate() {
        if (enabled) toggle_requested()
    }
    width: 38
    height: 20
    implicitWidth: 38
    implicitHeight: 20
    opacity: enabled ? 1 : 0.45

    SwitchTrack { checked: toggle.checked; onActivated: toggle.activate() }
    Accessible.role: Accessible.CheckBox
    Accessible.name: label
    Accessible.checkable: true
    Accessible.checked: checked
    Accessible.onPressAction: activate()
    Accessible.onToggleAction: activate()
}
