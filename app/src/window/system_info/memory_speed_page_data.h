/*
 * Publishes three BenchView records, for the drive, memory and stress panels, as read-only QML
 * properties. C++ replaces a whole record through its setter, which emits the change signal only
 * when store returns true. QML then re-reads the property, and record_map rebuilds it into a fresh
 * QVariantMap on each read. The page's choices and clicks come back through the three callback
 * signals, each carrying a kind string.
 */
#pragma once
// The memory, drive and stress test panels, one record per test.

#include <QAbstractListModel>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "window/shared/record_list_model.h"
#include "window/shared/ui_global.h"

class QJSEngine;
class QQmlEngine;

class MemorySpeedPageData : public UiGlobal {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantMap drive_test READ drive_test_map NOTIFY drive_testChanged)
    Q_PROPERTY(QVariantMap memory_test READ memory_test_map NOTIFY memory_testChanged)
    Q_PROPERTY(QVariantMap stress_test READ stress_test_map NOTIFY stress_testChanged)

public:
    using UiGlobal::UiGlobal;
    // The instance of the holder the engine was given (never owned by the engine).
    static MemorySpeedPageData* create(QQmlEngine* engine, QJSEngine*);

    const BenchView& drive_test() const { return drive_test_; }
    // QML sees a map built by value from the record, so anything QML changes in that map never
    // reaches drive_test_; only set_drive_test changes the stored record.
    QVariantMap drive_test_map() const { return record_map(drive_test_); }
    // The whole record goes to store at once, so one drive_testChanged covers every field that
    // changed in it.
    void set_drive_test(const BenchView& value) {
        if (store(drive_test_, value)) emit drive_testChanged();
    }
    const BenchView& memory_test() const { return memory_test_; }
    QVariantMap memory_test_map() const { return record_map(memory_test_); }
    void set_memory_test(const BenchView& value) {
        if (store(memory_test_, value)) emit memory_testChanged();
    }
    const BenchView& stress_test() const { return stress_test_; }
    QVariantMap stress_test_map() const { return record_map(stress_test_); }
    void set_stress_test(const BenchView& value) {
        if (store(stress_test_, value)) emit stress_testChanged();
    }

signals:
    void drive_testChanged();
    void memory_testChanged();
    void stress_testChanged();

    // Callbacks the page raises; the app connects one handler to each.
    void test_option_chosen(const QString& kind, int index);
    void test_start_clicked(const QString& kind);
    void test_stop_clicked(const QString& kind);

private:
    BenchView drive_test_;
    BenchView memory_test_;
    BenchView stress_test_;
};
