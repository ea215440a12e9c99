/*
 * Holds the System info page's state as a QML singleton: which section is shown and its title,
 * hardware and sensor status texts, and five list models for the navigation list, the section's
 * overview, facts and sensor meters, and the summary tiles. build_system_info_page in the glue
 * fills it from each built SystemInfoPage, writing most scalars on every build and each list only
 * when the page carries it. The page answers through section_chosen and set_up_sensors, which
 * connect_system_info forwards to choose_part and set_up_sensors through with_view_or_later.
 */
#pragma once
// The System info page: one section of the PC at a time, and the sensor state.

#include <QAbstractListModel>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "window/shared/record_list_model.h"
#include "window/shared/ui_global.h"

class QJSEngine;
class QQmlEngine;

class SummaryPageData : public UiGlobal {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString section_title READ section_title WRITE set_section_title NOTIFY section_titleChanged)
    Q_PROPERTY(QString hardware_status READ hardware_status WRITE set_hardware_status NOTIFY hardware_statusChanged)
    Q_PROPERTY(QString part_detail_note READ part_detail_note WRITE set_part_detail_note NOTIFY part_detail_noteChanged)
    Q_PROPERTY(QAbstractListModel* part_facts READ part_facts_model CONSTANT)
    Q_PROPERTY(bool reading_hardware READ reading_hardware WRITE set_reading_hardware NOTIFY reading_hardwareChanged)
    Q_PROPERTY(QString section READ section WRITE set_section NOTIFY sectionChanged)
    Q_PROPERTY(QAbstractListModel* part_list READ part_list_model CONSTANT)
    Q_PROPERTY(QAbstractListModel* part_sensors READ part_sensors_model CONSTANT)
    Q_PROPERTY(QString sensors_text READ sensors_text WRITE set_sensors_text NOTIFY sensors_textChanged)
    Q_PROPERTY(int sensors_state READ sensors_state WRITE set_sensors_state NOTIFY sensors_stateChanged)
    Q_PROPERTY(QString sensors_detail READ sensors_detail WRITE set_sensors_detail NOTIFY sensors_detailChanged)
    Q_PROPERTY(QAbstractListModel* part_overview READ part_overview_model CONSTANT)
    Q_PROPERTY(QAbstractListModel* summary_rows READ summary_rows_model CONSTANT)

public:
    using UiGlobal::UiGlobal;
    // The instance of the holder the engine was given (never owned by the engine).
    static SummaryPageData* create(QQmlEngine* engine, QJSEngine*);

    const QString& section_title() const { return section_title_; }
    void set_section_title(const QString& value) {
        if (store(section_title_, value)) emit section_titleChanged();
    }
    const QString& part_detail_note() const { return part_detail_note_; }
    void set_part_detail_note(const QString& value) {
        if (store(part_detail_note_, value)) emit part_detail_noteChanged();
    }
    const QString& hardware_status() const { return hardware_status_; }
    void set_hardware_status(const QString& value) {
        if (store(hardware_status_, value)) emit hardware_statusChanged();
    }
    // Each list model has a reference accessor for C++ and a QAbstractListModel pointer for QML
    // naming the same member, so the QML properties can be CONSTANT while their rows change.
    RecordListModel<PartSection>& part_facts() { return part_facts_; }
    QAbstractListModel* part_facts_model() { return &part_facts_; }
    bool reading_hardware() const { return reading_hardware_; }
    void set_reading_hardware(bool value) {
        if (store(reading_hardware_, value)) emit reading_hardwareChanged();
    }
    const QString& section() const { return section_; }
    void set_section(const QString& value) {
        if (store(section_, value)) emit sectionChanged();
    }
    RecordListModel<SummaryNavRow>& part_list() { return part_list_; }
    QAbstractListModel* part_list_model() { return &part_list_; }
    RecordListModel<OverviewSection>& part_sensors() { return part_sensors_; }
    QAbstractListModel* part_sensors_model() { return &part_sensors_; }
    const QString& sensors_text() const { return sensors_text_; }
    void set_sensors_text(const QString& value) {
        if (store(sensors_text_, value)) emit sensors_textChanged();
    }
    // sensors_state is the int from page.sensors->state; it and the two sensors texts are written
    // together and only when the built page has sensors, so otherwise all three keep their last
    // values.
    int sensors_state() const { return sensors_state_; }
    void set_sensors_state(int value) {
        if (store(sensors_state_, value)) emit sensors_stateChanged();
    }
    const QString& sensors_detail() const { return sensors_detail_; }
    void set_sensors_detail(const QString& value) {
        if (store(sensors_detail_, value)) emit sensors_detailChanged();
    }
    RecordListModel<SummaryPartRow>& part_overview() { return part_overview_; }
    QAbstractListModel* part_overview_model() { return &part_overview_; }
    RecordListModel<SummaryRow>& summary_rows() { return summary_rows_; }
    QAbstractListModel* summary_rows_model() { return &summary_rows_; }

signals:
    void section_titleChanged();
    void hardware_statusChanged();
    void part_detail_noteChanged();
    void reading_hardwareChanged();
    void sectionChanged();
    void sensors_textChanged();
    void sensors_stateChanged();
    void sensors_detailChanged();

    // Callbacks the page raises; the app connects one handler to each.
    void set_up_sensors(int code);
    // The key goes through parse_part_name; a key that returns 255 there leaves the chosen part as
    // it was, though the page is still rebuilt.
    void section_chosen(const QString& key);

private:
    QString section_title_;
    QString hardware_status_;
    QString part_detail_note_;
    RecordListModel<PartSection> part_facts_{this};
    bool reading_hardware_ = false;
    // Starts at "summary" and is overwritten from page.section on every build while the window is
    // live.
    QString section_ = QStringLiteral("summary");
    RecordListModel<SummaryNavRow> part_list_{this};
    RecordListModel<OverviewSection> part_sensors_{this};
    QString sensors_text_;
    int sensors_state_ = 0;
    QString sensors_detail_;
    RecordListModel<SummaryPartRow> part_overview_{this};
    RecordListModel<SummaryRow> summary_rows_{this};
};
