/*
 * Holds the internet speed test panel's state as a QML singleton: the start button text, the live
 * readouts while a test runs, the download, upload and delay results, and two list models for
 * earlier results and notes. C++ sets each property through its setter, which emits the matching
 * change signal only when store returns true. QML reads the properties and raises
 * speed_start_clicked and speed_stop_clicked back to the app. progress is the one setter defined
 * out of line, because it cleans the value before storing it.
 */
#pragma once
// The internet speed test panel.

#include <QAbstractListModel>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "window/shared/record_list_model.h"
#include "window/shared/ui_global.h"

class QJSEngine;
class QQmlEngine;

class SpeedTestPageData : public UiGlobal {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString start_text READ start_text WRITE set_start_text NOTIFY start_textChanged)
    Q_PROPERTY(QString latest_summary READ latest_summary WRITE set_latest_summary NOTIFY latest_summaryChanged)
    Q_PROPERTY(QString servers_text READ servers_text WRITE set_servers_text NOTIFY servers_textChanged)
    Q_PROPERTY(QString download_value READ download_value WRITE set_download_value NOTIFY download_valueChanged)
    Q_PROPERTY(QString download_detail READ download_detail WRITE set_download_detail NOTIFY download_detailChanged)
    Q_PROPERTY(QString download_range READ download_range WRITE set_download_range NOTIFY download_rangeChanged)
    Q_PROPERTY(QString download_chart READ download_chart WRITE set_download_chart NOTIFY download_chartChanged)
    Q_PROPERTY(QAbstractListModel* earlier_results READ earlier_results_model CONSTANT)
    Q_PROPERTY(bool has_result READ has_result WRITE set_has_result NOTIFY has_resultChanged)
    Q_PROPERTY(QString duration_text READ duration_text WRITE set_duration_text NOTIFY duration_textChanged)
    Q_PROPERTY(QString running_status READ running_status WRITE set_running_status NOTIFY running_statusChanged)
    Q_PROPERTY(QString live_text READ live_text WRITE set_live_text NOTIFY live_textChanged)
    Q_PROPERTY(QString live_chart READ live_chart WRITE set_live_chart NOTIFY live_chartChanged)
    Q_PROPERTY(QString live_unit READ live_unit WRITE set_live_unit NOTIFY live_unitChanged)
    Q_PROPERTY(QString phase_text READ phase_text WRITE set_phase_text NOTIFY phase_textChanged)
    Q_PROPERTY(bool test_running READ test_running WRITE set_test_running NOTIFY test_runningChanged)
    Q_PROPERTY(QString data_used_text READ data_used_text WRITE set_data_used_text NOTIFY data_used_textChanged)
    Q_PROPERTY(int phase READ phase WRITE set_phase NOTIFY phaseChanged)
    Q_PROPERTY(double progress READ progress WRITE set_progress NOTIFY progressChanged)
    Q_PROPERTY(QString upload_value READ upload_value WRITE set_upload_value NOTIFY upload_valueChanged)
    Q_PROPERTY(QString upload_detail READ upload_detail WRITE set_upload_detail NOTIFY upload_detailChanged)
    Q_PROPERTY(QString upload_range READ upload_range WRITE set_upload_range NOTIFY upload_rangeChanged)
    Q_PROPERTY(QString upload_chart READ upload_chart WRITE set_upload_chart NOTIFY upload_chartChanged)
    Q_PROPERTY(QString fitness_text READ fitness_text WRITE set_fitness_text NOTIFY fitness_textChanged)
    Q_PROPERTY(QString latest_text READ latest_text WRITE set_latest_text NOTIFY latest_textChanged)
    Q_PROPERTY(QString delay_value READ delay_value WRITE set_delay_value NOTIFY delay_valueChanged)
    Q_PROPERTY(QString delay_note READ delay_note WRITE set_delay_note NOTIFY delay_noteChanged)
    Q_PROPERTY(QAbstractListModel* notes READ notes_model CONSTANT)

public:
    using UiGlobal::UiGlobal;
    // The instance of the holder the engine was given (never owned by the engine).
    static SpeedTestPageData* create(QQmlEngine* engine, QJSEngine*);

    // Starts as the text given to start_text_ below, so the button has a label before the app
    // writes one.
    const QString& start_text() const { return start_text_; }
    void set_start_text(const QString& value) {
        if (store(start_text_, value)) emit start_textChanged();
    }
    // latest_summary and latest_text are separate properties with separate signals; setting one
    // leaves the other untouched.
    const QString& latest_summary() const { return latest_summary_; }
    void set_latest_summary(const QString& value) {
        if (store(latest_summary_, value)) emit latest_summaryChanged();
    }
    const QString& servers_text() const { return servers_text_; }
    void set_servers_text(const QString& value) {
        if (store(servers_text_, value)) emit servers_textChanged();
    }
    // download_value, download_detail, download_range and download_chart are set one call at a
    // time, so a binding may briefly see a new value beside an old detail until the app has
    // written all four.
    const QString& download_value() const { return download_value_; }
    void set_download_value(const QString& value) {
        if (store(download_value_, value)) emit download_valueChanged();
    }
    const QString& download_detail() const { return download_detail_; }
    void set_download_detail(const QString& value) {
        if (store(download_detail_, value)) emit download_detailChanged();
    }
    const QString& download_range() const { return download_range_; }
    void set_download_range(const QString& value) {
        if (store(download_range_, value)) emit download_rangeChanged();
    }
    // Charts travel as strings like the other values; the class stores whatever string the app
    // passes and does no checking of it.
    const QString& download_chart() const { return download_chart_; }
    void set_download_chart(const QString& value) {
        if (store(download_chart_, value)) emit download_chartChanged();
    }
    // C++ rewrites earlier results through this reference; earlier_results_model hands QML the
    // same object, which is why that property can be CONSTANT.
    RecordListModel<SpeedResultRow>& earlier_results() { return earlier_results_; }
    QAbstractListModel* earlier_results_model() { return &earlier_results_; }
    bool has_result() const { return has_result_; }
    void set_has_result(bool value) {
        if (store(has_result_, value)) emit has_resultChanged();
    }
    const QString& duration_text() const { return duration_text_; }
    void set_duration_text(const QString& value) {
        if (store(duration_text_, value)) emit duration_textChanged();
    }
    // live_text, live_chart and live_unit are the running readouts; like every text here except
    // start_text they start empty until the app writes them.
    const QString& live_text() const { return live_text_; }
    void set_live_text(const QString& value) {
        if (store(live_text_, value)) emit live_textChanged();
    }
    const QString& live_chart() const { return live_chart_; }
    void set_live_chart(const QString& value) {
        if (store(live_chart_, value)) emit live_chartChanged();
    }
    const QString& live_unit() const { return live_unit_; }
    void set_live_unit(const QString& value) {
        if (store(live_unit_, value)) emit live_unitChanged();
    }
    const QString& phase_text() const { return phase_text_; }
    void set_phase_text(const QString& value) {
        if (store(phase_text_, value)) emit phase_textChanged();
    }
    bool test_running() const { return test_running_; }
    void set_test_running(bool value) {
        if (store(test_running_, value)) emit test_runningChanged();
    }
    const QString& data_used_text() const { return data_used_text_; }
    void set_data_used_text(const QString& value) {
        if (store(data_used_text_, value)) emit data_used_textChanged();
    }
    // phase is a bare int starting at 0 with phase_text carrying its text; nothing in this class
    // ties the two together, so each has to be set on its own.
    int phase() const { return phase_; }
    void set_phase(int value) {
        if (store(phase_, value)) emit phaseChanged();
    }
    // Reads back the cleaned value: set_progress(1.4) stores 1.0, set_progress(-0.2) or a NaN
    // stores 0.0, and 0.35 is kept as it is.
    double progress() const { return progress_; }
    void set_progress(double value);  // stored within 0 to 1
    // upload_value, upload_detail, upload_range and upload_chart mirror the four download
    // properties, each with its own signal, so a binding on one field refreshes only when that
    // field is stored anew.
    const QString& upload_value() const { return upload_value_; }
    void set_upload_value(const QString& value) {
        if (store(upload_value_, value)) emit upload_valueChanged();
    }
    const QString& upload_detail() const { return upload_detail_; }
    void set_upload_detail(const QString& value) {
        if (store(upload_detail_, value)) emit upload_detailChanged();
    }
    const QString& upload_range() const { return upload_range_; }
    void set_upload_range(const QString& value) {
        if (store(upload_range_, value)) emit upload_rangeChanged();
    }
    const QString& upload_chart() const { return upload_chart_; }
    void set_upload_chart(const QString& value) {
        if (store(upload_chart_, value)) emit upload_chartChanged();
    }
    const QString& latest_text() const { return latest_text_; }
    void set_latest_text(const QString& value) {
        if (store(latest_text_, value)) emit latest_textChanged();
    }
    // delay_value and delay_note are a pair written by separate calls, in the same way as the
    // download and upload fields.
    const QString& delay_value() const { return delay_value_; }
    void set_delay_value(const QString& value) {
        if (store(delay_value_, value)) emit delay_valueChanged();
    }
    const QString& delay_note() const { return delay_note_; }
    void set_delay_note(const QString& value) {
        if (store(delay_note_, value)) emit delay_noteChanged();
    }
    // Same split as earlier_results: notes for C++ writers, notes_model for QML, both naming the
    // one notes_ member.
    RecordListModel<SpeedVerdictRow>& notes() { return notes_; }
    QAbstractListModel* notes_model() { return &notes_; }
    const QString& running_status() const { return running_status_; }
    void set_running_status(const QString& value) {
        if (store(running_status_, value)) emit running_statusChanged();
    }
    const QString& fitness_text() const { return fitness_text_; }
    void set_fitness_text(const QString& value) {
        if (store(fitness_text_, value)) emit fitness_textChanged();
    }

signals:
    void start_textChanged();
    void latest_summaryChanged();
    void servers_textChanged();
    void download_valueChanged();
    void download_detailChanged();
    void download_rangeChanged();
    void download_chartChanged();
    void has_resultChanged();
    void duration_textChanged();
    void live_textChanged();
    void live_chartChanged();
    void live_unitChanged();
    void phase_textChanged();
    void test_runningChanged();
    void data_used_textChanged();
    void phaseChanged();
    void progressChanged();
    void upload_valueChanged();
    void upload_detailChanged();
    void upload_rangeChanged();
    void upload_chartChanged();
    void latest_textChanged();
    void delay_valueChanged();
    void delay_noteChanged();
    void running_statusChanged();
    void fitness_textChanged();

    // Callbacks the page raises; the app connects one handler to each.
    void speed_start_clicked();
    void speed_stop_clicked();

private:
    // The one text member with a non-empty starting value; every other text waits for the app.
    QString start_text_ = QStringLiteral("Test the internet speed (goes online)");
    QString latest_summary_;
    QString servers_text_;
    QString download_value_;
    QString download_detail_;
    QString download_range_;
    QString download_chart_;
    RecordListModel<SpeedResultRow> earlier_results_{this};
    bool has_result_ = false;
    QString duration_text_;
    QString live_text_;
    QString live_chart_;
    QString live_unit_;
    QString phase_text_;
    bool test_running_ = false;
    QString data_used_text_;
    // 0 before any test is set up; the setter accepts any int without a range check.
    int phase_ = 0;
    // 0 is the lower end of the range set_progress keeps, so an untouched panel shows no progress.
    double progress_ = 0;
    QString upload_value_;
    QString upload_detail_;
    QString upload_range_;
    QString upload_chart_;
    QString latest_text_;
    QString delay_value_;
    QString delay_note_;
    RecordListModel<SpeedVerdictRow> notes_{this};
    QString running_status_;
    QString fitness_text_;
};
