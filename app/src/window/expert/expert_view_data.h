/*
 * Holds the expert panel's state for QML as a singleton: list models exposed as constant
 * properties, and scalar properties whose setters notify only on a real change. write_expert_table
 * fills it from each changed ExpertTable, and set_nerd_out and the filter code also write to it.
 * The page raises its callback signals, and connect_expert_view gives each of them one handler.
 */
#pragma once
// The expert view ("Nerd out"): its tables, facts and buttons.

#include <QAbstractListModel>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "window/shared/record_list_model.h"
#include "window/shared/ui_global.h"

class QJSEngine;
class QQmlEngine;

// QML_SINGLETON makes QML obtain the single instance through create.
class ExpertViewData : public UiGlobal {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QAbstractListModel* buttons READ buttons_model CONSTANT)
    Q_PROPERTY(QString empty_text READ empty_text WRITE set_empty_text NOTIFY empty_textChanged)
    Q_PROPERTY(QString filter_text READ filter_text WRITE set_filter_text NOTIFY filter_textChanged)
    Q_PROPERTY(bool filtered READ filtered WRITE set_filtered NOTIFY filteredChanged)
    Q_PROPERTY(QAbstractListModel* columns READ columns_model CONSTANT)
    Q_PROPERTY(QAbstractListModel* rows READ rows_model CONSTANT)
    Q_PROPERTY(QString summary READ summary WRITE set_summary NOTIFY summaryChanged)
    Q_PROPERTY(bool nerd_out READ nerd_out WRITE set_nerd_out NOTIFY nerd_outChanged)
    Q_PROPERTY(bool idle READ idle WRITE set_idle NOTIFY idleChanged)
    Q_PROPERTY(QAbstractListModel* facts_left READ facts_left_model CONSTANT)
    Q_PROPERTY(QAbstractListModel* facts_right READ facts_right_model CONSTANT)
    Q_PROPERTY(QString table_note READ table_note WRITE set_table_note NOTIFY table_noteChanged)
    Q_PROPERTY(int sub_tab READ sub_tab WRITE set_sub_tab NOTIFY sub_tabChanged)
    Q_PROPERTY(QAbstractListModel* sub_tabs READ sub_tabs_model CONSTANT)
    Q_PROPERTY(QString table_caption READ table_caption WRITE set_table_caption NOTIFY table_captionChanged)
    Q_PROPERTY(QAbstractListModel* column_widths READ column_widths_model CONSTANT)

public:
    using UiGlobal::UiGlobal;
    // The instance of the holder the engine was given (never owned by the engine).
    static ExpertViewData* create(QQmlEngine* engine, QJSEngine*);

    // Each list has two accessors for the same model: a typed reference for C++ writes and a
    // QAbstractListModel pointer for QML.
    RecordListModel<RowAction>& buttons() { return buttons_; }
    QAbstractListModel* buttons_model() { return &buttons_; }
    const QString& empty_text() const { return empty_text_; }
    void set_empty_text(const QString& value) {
        // The change signal is emitted only when store reports that the value changed, so writing
        // an equal value notifies nothing. Every scalar setter here follows this rule.
        if (store(empty_text_, value)) emit empty_textChanged();
    }
    const QString& filter_text() const { return filter_text_; }
    // Written both from QML and from C++. This setter emits only filter_textChanged, never
    // expert_filter_changed.
    void set_filter_text(const QString& value) {
        if (store(filter_text_, value)) emit filter_textChanged();
    }
    bool filtered() const { return filtered_; }
    void set_filtered(bool value) {
        if (store(filtered_, value)) emit filteredChanged();
    }
    RecordListModel<std::string>& columns() { return columns_; }
    QAbstractListModel* columns_model() { return &columns_; }
    RecordListModel<ExpertTableRow>& rows() { return rows_; }
    QAbstractListModel* rows_model() { return &rows_; }
    const QString& summary() const { return summary_; }
    void set_summary(const QString& value) {
        if (store(summary_, value)) emit summaryChanged();
    }
    bool nerd_out() const { return nerd_out_; }
    void set_nerd_out(bool value) {
        if (store(nerd_out_, value)) emit nerd_outChanged();
    }
    bool idle() const { return idle_; }
    void set_idle(bool value) {
        if (store(idle_, value)) emit idleChanged();
    }
    RecordListModel<ExpertFact>& facts_left() { return facts_left_; }
    QAbstractListModel* facts_left_model() { return &facts_left_; }
    RecordListModel<ExpertFact>& facts_right() { return facts_right_; }
    QAbstractListModel* facts_right_model() { return &facts_right_; }
    const QString& table_note() const { return table_note_; }
    void set_table_note(const QString& value) {
        if (store(table_note_, value)) emit table_noteChanged();
    }
    int sub_tab() const { return sub_tab_; }
    // write_expert_table clamps the sub-tab index to INT32_MAX before it arrives here.
    void set_sub_tab(int value) {
        if (store(sub_tab_, value)) emit sub_tabChanged();
    }
    RecordListModel<std::string>& sub_tabs() { return sub_tabs_; }
    QAbstractListModel* sub_tabs_model() { return &sub_tabs_; }
    const QString& table_caption() const { return table_caption_; }
    void set_table_caption(const QString& value) {
        if (store(table_caption_, value)) emit table_captionChanged();
    }
    RecordListModel<double>& column_widths() { return column_widths_; }
    QAbstractListModel* column_widths_model() { return &column_widths_; }

signals:
    void empty_textChanged();
    void filter_textChanged();
    void filteredChanged();
    void summaryChanged();
    void nerd_outChanged();
    void idleChanged();
    void table_noteChanged();
    void sub_tabChanged();
    void table_captionChanged();

    // Callbacks the page raises; the app connects one handler to each.
    void expert_tab(int index);
    void expert_filter_changed(const QString& text);
    void pick_window();
    // A row key: on History a time in seconds, on Monitor and Now a process id.
    void expert_row_chosen(const QString& key);
    void expert_sort_chosen(int column);
    void expert_command(int code);

private:
    // Each model is built with this object, and the exposed pointers stay the same for the
    // object's lifetime, so these properties are CONSTANT.
    RecordListModel<RowAction> buttons_{this};
    QString empty_text_;
    QString filter_text_;
    // The scalars start empty, false or 0 until the first table is written.
    bool filtered_ = false;
    RecordListModel<std::string> columns_{this};
    RecordListModel<ExpertTableRow> rows_{this};
    QString summary_;
    bool nerd_out_ = false;
    bool idle_ = false;
    RecordListModel<ExpertFact> facts_left_{this};
    RecordListModel<ExpertFact> facts_right_{this};
    QString table_note_;
    int sub_tab_ = 0;
    RecordListModel<std::string> sub_tabs_{this};
    QString table_caption_;
    RecordListModel<double> column_widths_{this};
};
