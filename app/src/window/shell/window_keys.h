#pragma once
// The window-wide keys, run before the focused item sees them: Ctrl+F goes to the process
// list's search box; Escape backs out one step (the question, the search, the selection, the
// focus).

#include <QObject>

class MainWindow;
class QQuickWindow;

class WindowKeys : public QObject {
    Q_OBJECT

public:
    WindowKeys(QQuickWindow& window, MainWindow& main_window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QQuickWindow& window_;
    MainWindow& main_;
};
