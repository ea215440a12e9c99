#pragma once
// The base of every UI global and of MainWindow: one object per window, owned by the
// UiGlobalsHolder, written by the app on the window's thread.

#include <QObject>
#include <QPointer>
#include <QQuickWindow>

// The owner of a window's globals as they see it: the window they show in. Once that window is
// gone, every write to them is skipped.
class UiGlobalsParent : public QObject {
    Q_OBJECT

public:
    void attach_window(QQuickWindow* window) {
        window_ = window;
        window_attached_ = window != nullptr;
    }
    QQuickWindow* window() const { return window_; }
    bool window_gone() const { return window_attached_ && window_.isNull(); }

private:
    QPointer<QQuickWindow> window_;
    bool window_attached_ = false;
};

// Whether the globals may be written: there are some, and their window is not gone.
inline bool window_live(const UiGlobalsParent* globals) { return globals && !globals->window_gone(); }

class UiGlobal : public QObject {
    Q_OBJECT

public:
    explicit UiGlobal(UiGlobalsParent* holder);

    // Whether a write may go ahead: only on the window's thread, and not once the window is gone.
    bool writable() const;

protected:
    // Stores value in field and says whether it changed. Equal values are skipped (a real that
    // is not a number always counts as a change), as is every write writable() refuses.
    template <class T>
    bool store(T& field, const T& value) {
        if (!writable() || field == value) return false;
        field = value;
        return true;
    }

private:
    UiGlobalsParent* holder_;
};
