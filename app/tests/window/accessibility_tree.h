#pragma once
// What a screen reader sees of a window: its accessible elements in tree order, with role,
// name, description and states, for the UI tests and the probe.

#include <QAccessible>
#include <QString>
#include <QStringList>

#include <vector>

class QQuickWindow;

struct AccessibleNode {
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QString description;
    QString object_name;  // of the item behind the element
    QStringList states;   // among "checkable", "checked", "selectable", "selected", "expandable",
                          // "expanded", "readonly", "invisible", in that order
    QStringList actions;  // the action names offered: "Press", "Toggle" …
    int depth = 0;        // 0 for the window itself
};

// Every accessible element of window, the window first, children in their order. Turns
// accessibility on for the application.
std::vector<AccessibleNode> accessible_tree(QQuickWindow& window);

// The word for a role: "button", "check box", "tab", "tab list", "text", "text input", "list",
// "list item", "image", "combo box", "radio button", else "role N".
QString role_word(QAccessible::Role role);

// One line per element: role word, name, description and the states joined by commas,
// separated by tabs.
QString accessible_lines(const std::vector<AccessibleNode>& nodes);

// The first element with that role and name, or null.
const AccessibleNode* find_accessible(const std::vector<AccessibleNode>& nodes, QAccessible::Role role,
                                      const QString& name);

// The names that more than one shown button or switch carries, each once: a screen reader's
// list of controls cannot tell such controls apart.
QStringList repeated_control_names(const std::vector<AccessibleNode>& nodes);

// Runs the default action of the first element with that role and name, as a screen reader
// does: toggle for a checkable element, press otherwise, the other one when only it is offered.
// False when there is no such element or it offers neither action.
bool do_accessible_default_action(QQuickWindow& window, QAccessible::Role role, const QString& name);
