/*
 * Decides whether a UI global may be written: owner thread, live window.
 */
#include "window/shared/ui_global.h"

#include <QThread>

UiGlobal::UiGlobal(UiGlobalsParent* holder) : QObject(holder), holder_(holder) {}

bool UiGlobal::writable() const {
    return QThread::currentThread() == thread() && !(holder_ && holder_->window_gone());
}
