#pragma once
// The base of every UI global and of MainWindow: one object per window, owned by the
// UiGlobalsHolder, written by the app on the window's thread.

#include <QObject>

class UiGlobalsHolder;

class UiGlobal : public QObject {
    Q_OBJECT

public:
    explicit UiGlobal(UiGlobalsHolder* holder);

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
    UiGlobalsHolder* holder_;
};
