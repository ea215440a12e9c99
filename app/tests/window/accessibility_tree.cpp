#include "accessibility_tree.h"

#include <QAccessibleInterface>
#include <QJsonObject>
#include <QMetaEnum>
#include <QQuickWindow>


namespace {

QStringList state_names(const QAccessible::State& state) {
    QStringList names;
    if (state.checkable) names.append(QStringLiteral("checkable"));
    if (state.checked) names.append(QStringLiteral("checked"));
    if (state.selectable) names.append(QStringLiteral("selectable"));
    if (state.selected) names.append(QStringLiteral("selected"));
    if (state.focusable) names.append(QStringLiteral("focusable"));
    if (state.focused) names.append(QStringLiteral("focused"));
    if (state.disabled) names.append(QStringLiteral("disabled"));
    if (state.readOnly) names.append(QStringLiteral("readonly"));
    return names;
}

QString value_of(QAccessibleInterface& element) {
    if (QAccessibleValueInterface* value = element.valueInterface()) return value->currentValue().toString();
    if (QAccessibleTextInterface* text = element.textInterface()) return text->text(0, text->characterCount());
    return element.text(QAccessible::Value);
}

void walk(QAccessibleInterface* element, int depth, std::vector<AccessibleNode>& nodes) {
    if (!element || !element->isValid()) return;
    AccessibleNode node;
    node.role = element->role();
    node.role_name = QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(node.role));
    node.name = element->text(QAccessible::Name);
    node.description = element->text(QAccessible::Description);
    node.value = value_of(*element);
    if (const QObject* object = element->object()) node.object_name = object->objectName();
    node.states = state_names(element->state());
    if (QAccessibleActionInterface* actions = element->actionInterface()) node.actions = actions->actionNames();
    node.depth = depth;
    nodes.push_back(node);
    for (int i = 0; i < element->childCount(); ++i) walk(element->child(i), depth + 1, nodes);
}

QAccessibleInterface* find_element(QAccessibleInterface* element, QAccessible::Role role, const QString& name) {
    if (!element || !element->isValid()) return nullptr;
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

const AccessibleNode* find_accessible(const std::vector<AccessibleNode>& nodes, QAccessible::Role role,
                                      const QString& name) {
    for (const AccessibleNode& node : nodes) {
        if (node.role == role && node.name == name) return &node;
    }
    return nullptr;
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

QJsonArray accessible_tree_json(const std::vector<AccessibleNode>& nodes) {
    QJsonArray array;
    for (const AccessibleNode& node : nodes) {
        array.append(QJsonObject{{"role", node.role_name},
                                 {"name", node.name},
                                 {"description", node.description},
                                 {"value", node.value},
                                 {"object_name", node.object_name},
                                 {"states", QJsonArray::fromStringList(node.states)},
                                 {"actions", QJsonArray::fromStringList(node.actions)},
                                 {"depth", node.depth}});
    }
    return array;
}
