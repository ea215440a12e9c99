#include "window/shared/ui_global.h"

#include <QThread>

#include "window/shell/ui_globals_holder.h"

UiGlobal::UiGlobal(UiGlobalsHolder* holder) : QObject(holder), holder_(holder) {}

bool UiGlobal::writable() const {
    return QThread::currentThread() == thread() && !(holder_ && holder_->window_gone());
}
