/*
 * A QML singleton that holds the Windows page's state: text and flag properties, plus two list
 * models for the window rows and the selected window's actions. Each setter emits its change
 * signal only when store reports a new value. The app fills it from its refresh and connects one
 * handler to each callback signal that QML raises.
 */
#pragma once
// The Windows page: the top-level windows and the actions on the selected one.

#include <QAbstractListModel>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "window/shared/record_list_model.h"
#include "window/shared/ui_global.h"

class QJSEngine;
class QQmlEngine;

class WindowsPageData : public UiGlobal {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString window_detail READ window_detail WRITE set_window_detail NOTIFY window_detailChanged)
    Q_PROPERTY(QAbstractListModel* actions READ actions_model CONSTANT)
    Q_PROPERTY(QString hidden_label READ hidden_label WRITE set_hidden_label NOTIFY hidden_labelChanged)
    Q_PROPERTY(QString counts_text READ counts_text WRITE set_counts_text NOTIFY counts_textChanged)
    Q_PROPERTY(QString action_message READ action_message WRITE set_action_message NOTIFY action_messageChanged)
    Q_PROPERTY(bool action_failed READ action_failed WRITE set_action_failed NOTIFY action_failedChanged)
    Q_PROPERTY(QAbstractListModel* windows READ windows_model CONSTANT)
    Q_PROPERTY(bool show_hidden READ show_hidden WRITE set_show_hidden NOTIFY show_hiddenChanged)

public:
    using UiGlobal::UiGlobal;
    // The instance of the holder the engine was given (never owned by the engine).
    static WindowsPageData* create(QQmlEngine* engine, QJSEngine*);

    const QString& window_detail() const { return window_detail_; }
    void set_window_detail(const QString& value) {
        // store returning false skips the signal, so rewriting the same value does not re-evaluate
        // QML bindings.
        if (store(window_detail_, value)) emit window_detailChanged();
    }
    // Both models have two accessors: a typed one for the C++ writers and a QAbstractListModel
    // pointer for the property.
    RecordListModel<RowAction>& actions() { return actions_; }
    QAbstractListModel* actions_model() { return &actions_; }
    const QString& hidden_label() const { return hidden_label_; }
    void set_hidden_label(const QString& value) {
        if (store(hidden_label_, value)) emit hidden_labelChanged();
    }
    const QString& counts_text() const { return counts_text_; }
    void set_counts_text(const QString& value) {
        if (store(counts_text_, value)) emit counts_textChanged();
    }
    const QString& action_message() const { return action_message_; }
    void set_action_message(const QString& value) {
        if (store(action_message_, value)) emit action_messageChanged();
    }
    bool action_failed() const { return action_failed_; }
    void set_action_failed(bool value) {
        if (store(action_failed_, value)) emit action_failedChanged();
    }
    RecordListModel<WindowRow>& windows() { return windows_; }
    QAbstractListModel* windows_model() { return &windows_; }
    bool show_hidden() const { return show_hidden_; }
    void set_show_hidden(bool value) {
        if (store(show_hidden_, value)) emit show_hiddenChanged();
    }

signals:
    void window_detailChanged();
    void hidden_labelChanged();
    void counts_textChanged();
    void action_messageChanged();
    void action_failedChanged();
    void show_hiddenChanged();

    // Callbacks the page raises; the app connects one handler to each.
    void window_action(int code);
    // Unlike show_hiddenChanged, QML raises this one. The app's handler updates the page state,
    // and the refresh then writes show_hidden back.
    void show_hidden_changed(bool on);
    void window_selected(const QString& key);

private:
    QString window_detail_;
    // The models are parented to this object.
    RecordListModel<RowAction> actions_{this};
    QString hidden_label_;
    QString counts_text_;
    QString action_message_;
    bool action_failed_ = false;
    RecordListModel<WindowRow> windows_{this};
    bool show_hidden_ = false;
};
