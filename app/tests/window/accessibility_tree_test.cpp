#include "accessibility_tree.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include <memory>

#include "qt_test_support.h"

namespace {

const char* const fixture = R"(
    import QtQuick
    Window {
        width: 200; height: 100
        property int presses: 0
        property bool on: false
        Text {
            objectName: "caption"
            text: "Pages"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Rectangle {
            objectName: "closeButton"
            y: 30; width: 40; height: 20
            Accessible.role: Accessible.Button
            Accessible.name: "Close"
            Accessible.description: "Closes the card"
            Accessible.onPressAction: presses += 1
        }
        Rectangle {
            objectName: "nerdSwitch"
            y: 60; width: 40; height: 20
            Accessible.role: Accessible.CheckBox
            Accessible.name: "Nerd out"
            Accessible.checkable: true
            Accessible.checked: on
            Accessible.onToggleAction: on = !on
        }
    })";

}  // namespace

TEST(AccessibilityTree, ListsRolesNamesStatesAndActions) {
    take_qt_warnings();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(fixture, QUrl(QStringLiteral("qrc:/accessibility_test.qml")));
    std::unique_ptr<QObject> object(component.create());
    auto* window = qobject_cast<QQuickWindow*>(object.get());
    ASSERT_NE(window, nullptr) << component.errorString().toStdString();
    window->show();

    const std::vector<AccessibleNode> nodes = accessible_tree(*window);
    ASSERT_FALSE(nodes.empty());
    EXPECT_EQ(nodes.front().depth, 0);

    const AccessibleNode* caption = find_accessible(nodes, QAccessible::StaticText, QStringLiteral("Pages"));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->role_name, "StaticText");
    EXPECT_EQ(caption->object_name, "caption");

    const AccessibleNode* close = find_accessible(nodes, QAccessible::Button, QStringLiteral("Close"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->description, "Closes the card");
    EXPECT_TRUE(close->actions.contains(QStringLiteral("Press")));

    const AccessibleNode* nerd = find_accessible(nodes, QAccessible::CheckBox, QStringLiteral("Nerd out"));
    ASSERT_NE(nerd, nullptr);
    EXPECT_TRUE(nerd->states.contains(QStringLiteral("checkable")));
    EXPECT_FALSE(nerd->states.contains(QStringLiteral("checked")));
    EXPECT_EQ(find_accessible(nodes, QAccessible::Button, QStringLiteral("Open")), nullptr);

    EXPECT_TRUE(do_accessible_default_action(*window, QAccessible::Button, QStringLiteral("Close")));
    EXPECT_EQ(window->property("presses").toInt(), 1);
    EXPECT_TRUE(do_accessible_default_action(*window, QAccessible::CheckBox, QStringLiteral("Nerd out")));
    EXPECT_TRUE(window->property("on").toBool());
    const std::vector<AccessibleNode> after = accessible_tree(*window);
    EXPECT_TRUE(find_accessible(after, QAccessible::CheckBox, QStringLiteral("Nerd out"))
                    ->states.contains(QStringLiteral("checked")));
    EXPECT_FALSE(do_accessible_default_action(*window, QAccessible::StaticText, QStringLiteral("Pages")));

    const QJsonArray json = accessible_tree_json(nodes);
    EXPECT_EQ(json.size(), static_cast<qsizetype>(nodes.size()));

    object.reset();
    const QStringList warnings = take_qt_warnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}
