#pragma once
// What a screen reader sees of a window: its accessible elements in tree order, with role,
// name, description, value, states and actions, for the UI tests and the probe.

#include <QAccessible>
#include <QJsonArray>
#include <QString>
#include <QStringList>

#include <vector>

class QQuickWindow;

struct AccessibleNode {
    QAccessible::Role role = QAccessible::NoRole;
    QString role_name;    // the role's enumerator name: "Button", "CheckBox", "StaticText" …
    QString name;
    QString description;
    QString value;        // a value interface's current value, else a text interface's text
    QString object_name;  // of the item behind the element
    QStringList states;   // "checkable", "checked", "selectable", "selected", "focusable", "focused", "disabled"
    QStringList actions;  // the action names offered: "Press", "Toggle" …
    int depth = 0;        // 0 for the window itself
};

// Every accessible element of window, the window first, children in their order. Turns
// accessibility on for the application.
std::vector<AccessibleNode> accessible_tree(QQuickWindow& window);

// The first element with that role and name, or null.
const AccessibleNode* find_accessible(const std::vector<AccessibleNode>& nodes, QAccessible::Role role,
                                      const QString& name);

// Runs the default action of the first element with that role and name, as a screen reader
// does: toggle for a checkable element, press otherwise, the other one when only it is offered.
// False when there is no such element or it offers neither action.
bool do_accessible_default_action(QQuickWindow& window, QAccessible::Role role, const QString& name);

// The elements as JSON objects, for files a person reads.
QJsonArray accessible_tree_json(const std::vector<AccessibleNode>& nodes);
