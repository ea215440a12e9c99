/*
 * Holds the Report page's five shown values as properties of a QML singleton and declares the
 * page's four requests as signals; report_glue writes the values and connects one handler to each
 * request. Each setter emits its change signal only when store returns true, so writing unchanged
 * values on every refresh sends no notifications.
 */
#pragma once
// The troubleshooting report page.

#include <QAbstractListModel>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "window/shared/record_list_model.h"
#include "window/shared/ui_global.h"

class QJSEngine;
class QQmlEngine;

class ReportPageData : public UiGlobal {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool saved READ saved WRITE set_saved NOTIFY savedChanged)
    Q_PROPERTY(bool busy READ busy WRITE set_busy NOTIFY busyChanged)
    Q_PROPERTY(QString report_text READ report_text WRITE set_report_text NOTIFY report_textChanged)
    Q_PROPERTY(QString notice READ notice WRITE set_notice NOTIFY noticeChanged)
    Q_PROPERTY(int span READ span WRITE set_span NOTIFY spanChanged)

public:
    using UiGlobal::UiGlobal;
    // The instance of the holder the engine was given (never owned by the engine).
    static ReportPageData* create(QQmlEngine* engine, QJSEngine*);

    bool saved() const { return saved_; }
    void set_saved(bool value) {
        if (store(saved_, value)) emit savedChanged();
    }
    bool busy() const { return busy_; }
    void set_busy(bool value) {
        if (store(busy_, value)) emit busyChanged();
    }
    const QString& report_text() const { return report_text_; }
    void set_report_text(const QString& value) {
        if (store(report_text_, value)) emit report_textChanged();
    }
    const QString& notice() const { return notice_; }
    void set_notice(const QString& value) {
        if (store(notice_, value)) emit noticeChanged();
    }
    int span() const { return span_; }
    void set_span(int value) {
        if (store(span_, value)) emit spanChanged();
    }

signals:
    void savedChanged();
    void busyChanged();
    void report_textChanged();
    void noticeChanged();
    void spanChanged();

    // Callbacks the page raises; the app connects one handler to each.
    void open_saved();
    void show_saved();
    void save_report();
    // Carries the tab picked; the glue clamps it to 0..2 before storing it.
    void span_chosen(int span);

private:
    // Defaults shown before the first refresh: not saved, not busy, empty texts and span 0.
    bool saved_ = false;
    bool busy_ = false;
    QString report_text_;
    QString notice_;
    int span_ = 0;
};
