#pragma once
// Window components made from a line of QML in a real offscreen window, finding their visible
// items by objectName, and the steps every window fixture takes.

#include <QAccessible>
#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "window/shell/app_life.h"
#include "window/shell/ui_globals_holder.h"
#include "window/shell/window_setup.h"

// Runs the queued work, then draws a frame: the lists make the items of new rows when the frame
// is prepared, so the items are there however slow the machine is.
inline void settle_window(QQuickWindow& window, int wait_ms = 20) {
    QCoreApplication::processEvents();
    QTest::qWait(wait_ms);
    window.grabWindow();
}

// Applies a snapshot as the sampler's next message (not its first) would.
inline void apply_later_sample(View& view, Snapshot snapshot) {
    SampleMessage message;
    message.snapshot = std::move(snapshot);
    message.not_first = true;
    apply_sample(view, std::move(message));
}

// The first item below `from`, shown with all its parents, with that object name and, when text
// is given, that text or label.
inline QQuickItem* shown_item(QQuickItem* from, const char* object_name, const QString& text = {}) {
    for (QQuickItem* child : from->childItems()) {
        if (!child->isVisible()) continue;
        if (child->objectName() == QLatin1String(object_name) &&
            (text.isEmpty() || child->property("text").toString() == text || child->property("label").toString() == text))
            return child;
        if (QQuickItem* found = shown_item(child, object_name, text)) return found;
    }
    return nullptr;
}

// The label of the push button (a chip too) that holds keyboard focus; empty when none does.
inline QString focused_button(QQuickWindow& window) {
    for (QQuickItem* at = window.activeFocusItem(); at; at = at->parentItem())
        if (at->objectName() == QLatin1String("TextButton") || at->objectName() == QLatin1String("ChipButton"))
            return at->property("label").toString();
    return {};
}

// Components of the page made from a line of QML in a real window.
struct ComponentHost {
    UiGlobalsHolder holder;
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
    std::vector<std::unique_ptr<QQuickItem>> made;

    ComponentHost() {
        window = load_main_window(engine, holder);
        window->resize(1600, 900);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window, 120'000));
    }
    QQuickItem* make(const QString& qml) {
        QQmlComponent component(&engine);
        component.setData(("import QtQuick\nimport Varnoke\n" + qml).toUtf8(), QUrl("qrc:/Varnoke/Inline.qml"));
        auto* item = qobject_cast<QQuickItem*>(component.create());
        EXPECT_NE(item, nullptr) << component.errorString().toStdString();
        if (!item) return nullptr;
        item->setParentItem(window->contentItem());
        made.emplace_back(item);
        settle();
        return item;
    }
    void settle() {
        settle_window(*window, 10);
    }
};

inline QQuickItem* find_child(QQuickItem* from, const char* name) {
    for (QQuickItem* item : from->childItems()) {
        if (item->objectName() == QLatin1String(name) && item->isVisible()) return item;
        if (QQuickItem* found = find_child(item, name)) return found;
    }
    return nullptr;
}

inline std::vector<QQuickItem*> find_all(QQuickItem* from, const char* name) {
    std::vector<QQuickItem*> out;
    for (QQuickItem* item : from->childItems()) {
        if (!item->isVisible()) continue;
        if (item->objectName() == QLatin1String(name)) out.push_back(item);
        for (QQuickItem* inner : find_all(item, name)) out.push_back(inner);
    }
    return out;
}

inline QString accessible_name(QQuickItem* item) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item);
    return face ? face->text(QAccessible::Name) : QString();
}

