#include "accessibility_tree.h"

#include <QAccessibleInterface>
#include <QQuickWindow>

namespace {

QStringList state_names(const QAccessible::State& state) {
    QStringList names;
    if (state.checkable) names.append(QStringLiteral("checkable"));
    if (state.checked) names.append(QStringLiteral("checked"));
    if (state.selectable) names.append(QStringLiteral("selectable"));
    if (state.selected) names.append(QStringLiteral("selected"));
    if (state.expandable) names.append(QStringLiteral("expandable"));
    if (state.expanded) names.append(QStringLiteral("expanded"));
    if (state.readOnly) names.append(QStringLiteral("readonly"));
    if (state.invisible) names.append(QStringLiteral("invisible"));
    return names;
}

void walk(QAccessibleInterface* element, int depth, std::vector<AccessibleNode>& nodes) {
    if (!element || !element->isValid()) return;
    AccessibleNode node;
    node.role = element->role();
    node.name = element->text(QAccessible::Name);
    node.description = element->text(QAccessible::Description);
    if (const QObject* object = element->object()) node.object_name = object->objectName();
    node.states = state_names(element->state());
    if (QAccessibleActionInterface* actions = element->actionInterface()) node.actions = actions->actionNames();
    node.depth = depth;
    nodes.push_back(node);
    for (int i = 0; i < element->childCount(); ++i) walk(element->child(i), depth + 1, nodes);
}

QAccessibleInterface* find_element(QAccessibleInterface* element, QAccessible::Role role, const QString& name) {
    // What is hidden cannot be reached, as with a screen reader: kept pages hold their elements.
    if (!element || !element->isValid() || element->state().invisible) return nullptr;
    if (element->role() == role && element->text(QAccessible::Name) == name) return element;
    for (int i = 0; i < element->childCount(); ++i) {
        if (QAccessibleInterface* found = find_element(element->child(i), role, name)) return found;
    }
    return nullptr;
}

}  // namespace

std::vector<AccessibleNode> accessible_tree(QQuickWindow& window) {
    QAccessible::setActive(true);
    std::vector<AccessibleNode> nodes;
    walk(QAccessible::queryAccessibleInterface(&window), 0, nodes);
    return nodes;
}

QString role_word(QAccessible::Role role) {
    switch (role) {
        case QAccessible::Button: return QStringLiteral("button");
        case QAccessible::CheckBox: return QStringLiteral("check box");
        case QAccessible::PageTab: return QStringLiteral("tab");
        case QAccessible::PageTabList: return QStringLiteral("tab list");
        case QAccessible::StaticText: return QStringLiteral("text");
        case QAccessible::EditableText: return QStringLiteral("text input");
        case QAccessible::List: return QStringLiteral("list");
        case QAccessible::ListItem: return QStringLiteral("list item");
        case QAccessible::Graphic: return QStringLiteral("image");
        case QAccessible::ComboBox: return QStringLiteral("combo box");
        case QAccessible::RadioButton: return QStringLiteral("radio button");
        default: return QStringLiteral("role %1").arg(static_cast<int>(role));
    }
}

QString accessible_lines(const std::vector<AccessibleNode>& nodes) {
    // A tab or line break inside a name would split its line.
    const auto one_line = [](QString text) { return text.replace('\t', ' ').replace('\n', ' '); };
    QString lines;
    for (const AccessibleNode& node : nodes) {
        lines += role_word(node.role) + '\t' + one_line(node.name) + '\t' + one_line(node.description) + '\t' +
                 node.states.join(',') + '\n';
    }
    return lines;
}

const AccessibleNode* find_accessible(const std::vector<AccessibleNode>& nodes, QAccessible::Role role,
                                      const QString& name) {
    for (const AccessibleNode& node : nodes) {
        if (node.role == role && node.name == name) return &node;
    }
    return nullptr;
}

QStringList repeated_control_names(const std::vector<AccessibleNode>& nodes) {
    QStringList seen, repeated;
    for (const AccessibleNode& node : nodes) {
        if (node.states.contains("invisible")) continue;
        if (node.role != QAccessible::Button && node.role != QAccessible::CheckBox) continue;
        if (seen.contains(node.name)) {
            if (!repeated.contains(node.name)) repeated << node.name;
        } else {
            seen << node.name;
        }
    }
    return repeated;
}

bool do_accessible_default_action(QQuickWindow& window, QAccessible::Role role, const QString& name) {
    QAccessible::setActive(true);
    QAccessibleInterface* element = find_element(QAccessible::queryAccessibleInterface(&window), role, name);
    QAccessibleActionInterface* actions = element ? element->actionInterface() : nullptr;
    if (!actions) return false;
    // A checkable element's default action is its toggle; any other's is its press.
    const QString toggle = QAccessibleActionInterface::toggleAction();
    const QString press = QAccessibleActionInterface::pressAction();
    const bool checkable = element->state().checkable;
    for (const QString& action : {checkable ? toggle : press, checkable ? press : toggle}) {
        if (actions->actionNames().contains(action)) {
            actions->doAction(action);
            return true;
        }
    }
    return false;
}
