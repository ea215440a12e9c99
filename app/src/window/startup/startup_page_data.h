/*
 * Holds the Startup page's state as a QML singleton: a reading flag, the windows_own label and
 * flags, a notice and count text, and a list of StartupRow entries. Every setter hands the new
 * value to store and emits its change signal only when store returns true, so QML bindings refresh
 * only on those writes. The signals after the change signals carry the page's requests back to the
 * app, which answers by calling these setters and rewriting entries.
 */
#pragma once
// The Startup page: what starts with Windows.

#include <QAbstractListModel>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "window/shared/record_list_model.h"
#include "window/shared/ui_global.h"

class QJSEngine;
class QQmlEngine;

class StartupPageData : public UiGlobal {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool reading READ reading WRITE set_reading NOTIFY readingChanged)
    Q_PROPERTY(QString windows_own_label READ windows_own_label WRITE set_windows_own_label NOTIFY windows_own_labelChanged)
    Q_PROPERTY(bool windows_own_offered READ windows_own_offered WRITE set_windows_own_offered NOTIFY windows_own_offeredChanged)
    Q_PROPERTY(QAbstractListModel* entries READ entries_model CONSTANT)
    Q_PROPERTY(bool show_windows_own READ show_windows_own WRITE set_show_windows_own NOTIFY show_windows_ownChanged)
    Q_PROPERTY(QString notice READ notice WRITE set_notice NOTIFY noticeChanged)
    Q_PROPERTY(QString count_text READ count_text WRITE set_count_text NOTIFY count_textChanged)

public:
    using UiGlobal::UiGlobal;
    // The instance of the holder the engine was given (never owned by the engine).
    static StartupPageData* create(QQmlEngine* engine, QJSEngine*);

    bool reading() const { return reading_; }
    void set_reading(bool value) {
        if (store(reading_, value)) emit readingChanged();
    }
    const QString& windows_own_label() const { return windows_own_label_; }
    void set_windows_own_label(const QString& value) {
        if (store(windows_own_label_, value)) emit windows_own_labelChanged();
    }
    bool windows_own_offered() const { return windows_own_offered_; }
    void set_windows_own_offered(bool value) {
        if (store(windows_own_offered_, value)) emit windows_own_offeredChanged();
    }
    // C++ writers change rows through this reference, while entries_model hands QML a pointer to
    // the same member, which is why the entries property can be declared CONSTANT.
    RecordListModel<StartupRow>& entries() { return entries_; }
    QAbstractListModel* entries_model() { return &entries_; }
    bool show_windows_own() const { return show_windows_own_; }
    void set_show_windows_own(bool value) {
        if (store(show_windows_own_, value)) emit show_windows_ownChanged();
    }
    const QString& notice() const { return notice_; }
    void set_notice(const QString& value) {
        if (store(notice_, value)) emit noticeChanged();
    }
    const QString& count_text() const { return count_text_; }
    void set_count_text(const QString& value) {
        if (store(count_text_, value)) emit count_textChanged();
    }

signals:
    void readingChanged();
    void windows_own_labelChanged();
    void windows_own_offeredChanged();
    void show_windows_ownChanged();
    void noticeChanged();
    void count_textChanged();

    // Callbacks the page raises; the app connects one handler to each.
    void switch_entry(const QString& id, bool on);
    void switch_entry_confirmed(const QString& id, bool yes);
    void show_windows_own_changed(bool shown);

private:
    // reading_ starts false, so the page does not read as busy until the app says so.
    bool reading_ = false;
    QString windows_own_label_;
    // Starts true while the other flags start false, so the windows_own option reads as offered
    // before the app sets any value.
    bool windows_own_offered_ = true;
    RecordListModel<StartupRow> entries_{this};
    bool show_windows_own_ = false;
    QString notice_;
    QString count_text_;
};
