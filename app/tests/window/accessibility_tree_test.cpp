/*
 * Checks the accessibility helpers against a small QML window built in memory. accessible_tree
 * flattens the window into nodes that carry a depth. accessible_lines renders each node as its
 * role word, name, description and comma-joined states, separated by tabs. find_accessible looks a
 * node up by role and name, and do_accessible_default_action runs a node's default action. A
 * second test pins the word role_word gives each role, including the fallback for a role without a
 * word.
 */
#include "accessibility_tree.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include <memory>

#include "qt_test_support.h"

namespace {

// A caption, a button, a switch, a tab bar and a list, exposed as the components do: tabs and
// list items are selectable, so that a screen reader reads which one is selected.
const char* const fixture = R"(
    import QtQuick
    Window {
        width: 300; height: 200
        property int presses: 0
        property bool on: false
        property int tab: 1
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
        Row {
            y: 90
            Accessible.role: Accessible.PageTabList
            Accessible.name: "Views"
            Repeater {
                model: ["Processes", "Now"]
                Rectangle {
                    width: 60; height: 20
                    Accessible.role: Accessible.PageTab
                    Accessible.name: modelData
                    Accessible.selectable: true
                    Accessible.selected: index === tab
                }
            }
        }
        ListView {
            y: 120; width: 200; height: 60
            Accessible.role: Accessible.List
            Accessible.name: "Programs"
            model: ["Notepad", "Paint"]
            delegate: Rectangle {
                width: 200; height: 20
                Accessible.role: Accessible.ListItem
                Accessible.name: modelData
                Accessible.selectable: true
                Accessible.selected: index === 0
            }
        }
    })";

}  // namespace

TEST(AccessibilityTree, ListsRolesNamesStatesAndActions) {
    // Drains warnings left by earlier tests, so that the check at the end sees only this test's
    // own.
    take_qt_warnings();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // The URL gives the in-memory QML a location; the component's text comes from fixture.
    component.setData(fixture, QUrl(QStringLiteral("qrc:/accessibility_test.qml")));
    std::unique_ptr<QObject> object(component.create());
    auto* window = qobject_cast<QQuickWindow*>(object.get());
    // On a QML error, create returns null and the cast stays null, so the component's error text
    // is printed before the test stops.
    ASSERT_NE(window, nullptr) << component.errorString().toStdString();
    window->show();

    const std::vector<AccessibleNode> nodes = accessible_tree(*window);
    ASSERT_FALSE(nodes.empty());
    EXPECT_EQ(nodes.front().depth, 0);
    const QStringList lines = accessible_lines(nodes).split('\n', Qt::SkipEmptyParts);
    // Empty fields stay as empty tab-separated slots: the caption has no description, so its line
    // has two tabs in a row before readonly. Now is selected because tab starts at 1, and Notepad
    // because its index is 0.
    for (const char* line : {"text\tPages\t\treadonly", "button\tClose\tCloses the card\t", "check box\tNerd out\t\tcheckable",
                             "tab list\tViews\t\t", "tab\tProcesses\t\tselectable", "tab\tNow\t\tselectable,selected",
                             "list\tPrograms\t\t", "list item\tNotepad\t\tselectable,selected",
                             "list item\tPaint\t\tselectable"}) {
        // contains matches whole lines, so a line with an extra or missing state fails; the full
        // dump is printed to show what was read.
        EXPECT_TRUE(lines.contains(QString::fromUtf8(line))) << line << "\n" << accessible_lines(nodes).toStdString();
    }

    const AccessibleNode* caption = find_accessible(nodes, QAccessible::StaticText, QStringLiteral("Pages"));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->object_name, "caption");
    // A name that no node has gives null, not the nearest match.
    EXPECT_EQ(find_accessible(nodes, QAccessible::Button, QStringLiteral("Open")), nullptr);

    // The button's default action runs its onPressAction handler, so presses goes from 0 to 1.
    EXPECT_TRUE(do_accessible_default_action(*window, QAccessible::Button, QStringLiteral("Close")));
    EXPECT_EQ(window->property("presses").toInt(), 1);
    // For the check box the default action is the toggle, which flips on from false to true.
    EXPECT_TRUE(do_accessible_default_action(*window, QAccessible::CheckBox, QStringLiteral("Nerd out")));
    EXPECT_TRUE(window->property("on").toBool());
    // Moving tab to 0 moves the selection from Now to Processes; nodes holds what was read before,
    // so the tree is read again.
    window->setProperty("tab", 0);
    const std::vector<AccessibleNode> after = accessible_tree(*window);
    EXPECT_EQ(find_accessible(after, QAccessible::CheckBox, QStringLiteral("Nerd out"))->states,
              (QStringList{"checkable", "checked"}));
    EXPECT_EQ(find_accessible(after, QAccessible::PageTab, QStringLiteral("Processes"))->states,
              (QStringList{"selectable", "selected"}));
    // Static text declares no action handler, so the call reports false.
    EXPECT_FALSE(do_accessible_default_action(*window, QAccessible::StaticText, QStringLiteral("Pages")));

    // Destroying the window before collecting warnings also catches any raised while it is torn
    // down.
    object.reset();
    const QStringList warnings = take_qt_warnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST(AccessibilityTree, RoleWords) {
    struct Case {
        QAccessible::Role role;
        const char* word;
    };
    const Case cases[] = {
        {QAccessible::Button, "button"},      {QAccessible::CheckBox, "check box"},
        {QAccessible::PageTab, "tab"},        {QAccessible::PageTabList, "tab list"},
        {QAccessible::StaticText, "text"},    {QAccessible::EditableText, "text input"},
        {QAccessible::List, "list"},          {QAccessible::ListItem, "list item"},
        {QAccessible::Graphic, "image"},      {QAccessible::ComboBox, "combo box"},
        {QAccessible::RadioButton, "radio button"}, {QAccessible::Window, "role 9"},
    };
    // Window has no word of its own, so it falls back to "role" followed by its numeric value, 9;
    // streaming the word names the failing case.
    for (const Case& c : cases) EXPECT_EQ(role_word(c.role), c.word) << c.word;
}
