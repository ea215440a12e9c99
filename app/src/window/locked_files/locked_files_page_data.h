/*
 * Holds the Locked files page's state as properties of one QML singleton: whether a lookup or a
 * picker is open, the path, the holders list, the status line, the drag state and the example
 * path. The app writes these properties and the page binds to them. Each setter emits its change
 * signal only when store returns true, so writing an equal value raises nothing. The page's own
 * requests come back through the four callback signals below.
 */
#pragma once
// The Locked files page: what holds a file or folder open.

#include <QAbstractListModel>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "window/shared/record_list_model.h"
#include "window/shared/ui_global.h"

class QJSEngine;
class QQmlEngine;

class LockedFilesPageData : public UiGlobal {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool looking READ looking WRITE set_looking NOTIFY lookingChanged)
    Q_PROPERTY(bool picker_open READ picker_open WRITE set_picker_open NOTIFY picker_openChanged)
    Q_PROPERTY(QString path READ path WRITE set_path NOTIFY pathChanged)
    Q_PROPERTY(QAbstractListModel* holders READ holders_model CONSTANT)
    Q_PROPERTY(QString status_text READ status_text WRITE set_status_text NOTIFY status_textChanged)
    Q_PROPERTY(bool dragging READ dragging WRITE set_dragging NOTIFY draggingChanged)
    // The path the empty field shows as an example, spelt as this system spells paths.
    Q_PROPERTY(QString example_path READ example_path WRITE set_example_path NOTIFY example_pathChanged)

public:
    using UiGlobal::UiGlobal;
    // The instance of the holder the engine was given (never owned by the engine).
    static LockedFilesPageData* create(QQmlEngine* engine, QJSEngine*);

    bool looking() const { return looking_; }
    void set_looking(bool value) {
        if (store(looking_, value)) emit lookingChanged();
    }
    bool picker_open() const { return picker_open_; }
    void set_picker_open(bool value) {
        if (store(picker_open_, value)) emit picker_openChanged();
    }
    const QString& path() const { return path_; }
    void set_path(const QString& value) {
        if (store(path_, value)) emit pathChanged();
    }
    // The typed model the app rewrites with holder rows; holders_model hands QML the same object
    // as its base class, so the holders property never changes and is CONSTANT.
    RecordListModel<LockedHolderRow>& holders() { return holders_; }
    QAbstractListModel* holders_model() { return &holders_; }
    const QString& example_path() const { return example_path_; }
    void set_example_path(const QString& value) {
        if (store(example_path_, value)) emit example_pathChanged();
    }
    const QString& status_text() const { return status_text_; }
    void set_status_text(const QString& value) {
        if (store(status_text_, value)) emit status_textChanged();
    }
    bool dragging() const { return dragging_; }
    void set_dragging(bool value) {
        if (store(dragging_, value)) emit draggingChanged();
    }

signals:
    void lookingChanged();
    void picker_openChanged();
    void pathChanged();
    void status_textChanged();
    void example_pathChanged();
    void draggingChanged();

    // Callbacks the page raises; the app connects one handler to each.
    void holder_action(int pid, int action);
    // Carries the path the page asks about; the path property is a separate value that the app
    // writes.
    void look_up_path(const QString& path);
    // The parameter tells the handler whether the picker should choose a folder.
    void pick_path(bool folder);
    void cancel_lookup();

private:
    bool looking_ = false;
    bool picker_open_ = false;
    QString path_;
    // Parented to this object, so the page data owns the model for its whole life.
    RecordListModel<LockedHolderRow> holders_{this};
    QString status_text_;
    QString example_path_;
    bool dragging_ = false;
};
