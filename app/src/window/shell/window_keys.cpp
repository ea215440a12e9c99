#include "window/shell/window_keys.h"

#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

#include "window/shared/main_window.h"

namespace {

// The first item of the visual tree below `from` with that object name.
QQuickItem* find_item(QQuickItem* from, const QString& name) {
    for (QQuickItem* child : from->childItems()) {
        if (child->objectName() == name) return child;
        if (QQuickItem* found = find_item(child, name)) return found;
    }
    return nullptr;
}

}  // namespace

WindowKeys::WindowKeys(QQuickWindow& window, MainWindow& main_window)
    : QObject(&window), window_(window), main_(main_window) {
    window.installEventFilter(this);
}

bool WindowKeys::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &window_ || event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_F && key->modifiers().testFlag(Qt::ControlModifier)) {
        if (main_.current_page() != 0) {
            main_.set_current_page(0);
            emit main_.page_changed(0);
        }
        if (auto* input = find_item(window_.contentItem(), QStringLiteral("searchInput")))
            input->forceActiveFocus(Qt::ShortcutFocusReason);
        return true;
    }
    if (key->key() != Qt::Key_Escape) return false;
    // Escape in an open popup list belongs to the list: it closes it.
    for (QQuickItem* item = window_.activeFocusItem(); item; item = item->parentItem())
        if (item->inherits("QQuickOverlay")) return false;
    // Escape in a question that holds the focus answers it with its safe choice.
    for (QQuickItem* item = window_.activeFocusItem(); item; item = item->parentItem())
        if (item->metaObject()->indexOfMethod("cancel_question()") >= 0) {
            QMetaObject::invokeMethod(item, "cancel_question");
            return true;
        }
    if (main_.process_detail().confirming) {
        emit main_.action_requested(0);
    } else if (!main_.search_text().isEmpty()) {
        main_.set_search_text(QString());
        emit main_.search_changed(QString());
    } else if (main_.has_selection()) {
        emit main_.clear_selection();
    } else if (auto* scope = find_item(window_.contentItem(), QStringLiteral("keyScope"))) {
        // Nothing inside keeps the focus: the scope takes it itself.
        for (QQuickItem* item = window_.activeFocusItem(); item && item != scope; item = item->parentItem())
            if (item->hasFocus()) item->setFocus(false);
        scope->forceActiveFocus(Qt::OtherFocusReason);
    }
    return true;
}
