import QtQuick
import Varnoke

// A 38 x 20 switch that flips itself, then raises toggled with the new state; disabled, it is
// faded and stays as it is.
FocusScope {
    id: toggle
    objectName: "ToggleSwitch"
    property bool checked: false
    property string label
    signal toggled(bool on)
    // What a click, Space, Return or the accessible action does.
    function activate() {
        if (!enabled) return
        checked = !checked
        toggled(checked)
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
