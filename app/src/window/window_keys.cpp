/*
 * Filters key presses on the main window before QML sees them. Ctrl+F switches to page 0 and
 * focuses the search input. Escape backs out one level per press: it answers a pending
 * confirmation, else clears the search, else clears the selection, else moves focus to the key
 * scope. Both keys are consumed; every other event passes through.
 */
#include "window/window_keys.h"

#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

#include "window/main_window.h"

WindowKeys::WindowKeys(QQuickWindow& window, MainWindow& main_window)
    : QObject(&window), window_(window), main_(main_window) {
    window.installEventFilter(this);
}

bool WindowKeys::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &window_ || event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_F && key->modifiers().testFlag(Qt::ControlModifier)) {
        // page_changed is emitted only when the page really changes.
        if (main_.current_page() != 0) {
            main_.set_current_page(0);
            emit main_.page_changed(0);
        }
        if (auto* input = window_.contentItem()->findChild<QQuickItem*>(QStringLiteral("searchInput")))
            input->forceActiveFocus(Qt::ShortcutFocusReason);
        return true;
    }
    // The first matching case below wins. Escape is consumed even when no case applies.
    if (key->key() != Qt::Key_Escape) return false;
    if (main_.process_detail().confirming) {
        emit main_.action_requested(0);
    } else if (!main_.search_text().isEmpty()) {
        main_.set_search_text(QString());
        emit main_.search_changed(QString());
    } else if (main_.has_selection()) {
        emit main_.clear_selection();
    } else if (auto* scope = window_.contentItem()->findChild<QQuickItem*>(QStringLiteral("keyScope"))) {
        scope->forceActiveFocus(Qt::OtherFocusReason);
    }
    return true;
}
