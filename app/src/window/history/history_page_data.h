/*
 * Exposes the History page's chart figures to QML as a singleton. It holds list models for tiles,
 * legend rows, axis and event labels, cursor markers and moment shares, plus plain values for
 * sizes, the chart image and the moment texts. C++ writes through the typed accessors, in
 * history_glue's write_page and write_moment, and QML reads through the properties. Each setter
 * emits its signal only when store returns true, so an unchanged write notifies nothing.
 */
#pragma once
// The History page's chart and figures. It has no callbacks: the History page reaches the app
// through MainWindow.

#include <QAbstractListModel>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "window/shared/record_list_model.h"
#include "window/shared/ui_global.h"

// Forward declarations are enough for create's pointer parameters.
class QJSEngine;
class QQmlEngine;

class HistoryPageData : public UiGlobal {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QAbstractListModel* cursor_markers READ cursor_markers_model CONSTANT)
    Q_PROPERTY(QAbstractListModel* event_labels READ event_labels_model CONSTANT)
    Q_PROPERTY(QAbstractListModel* legend_entries READ legend_entries_model CONSTANT)
    Q_PROPERTY(double legend_height READ legend_height WRITE set_legend_height NOTIFY legend_heightChanged)
    Q_PROPERTY(QString chart_image READ chart_image WRITE set_chart_image NOTIFY chart_imageChanged)
    Q_PROPERTY(double plot_bottom READ plot_bottom WRITE set_plot_bottom NOTIFY plot_bottomChanged)
    Q_PROPERTY(double axis_label_width READ axis_label_width WRITE set_axis_label_width NOTIFY axis_label_widthChanged)
    Q_PROPERTY(double plot_width READ plot_width WRITE set_plot_width NOTIFY plot_widthChanged)
    Q_PROPERTY(QAbstractListModel* moment_shares READ moment_shares_model CONSTANT)
    Q_PROPERTY(bool moment_shown READ moment_shown WRITE set_moment_shown NOTIFY moment_shownChanged)
    Q_PROPERTY(QString moment_readout READ moment_readout WRITE set_moment_readout NOTIFY moment_readoutChanged)
    Q_PROPERTY(QString moment_sentence READ moment_sentence WRITE set_moment_sentence NOTIFY moment_sentenceChanged)
    Q_PROPERTY(bool has_selection READ has_selection WRITE set_has_selection NOTIFY has_selectionChanged)
    Q_PROPERTY(QAbstractListModel* value_axis_labels READ value_axis_labels_model CONSTANT)
    Q_PROPERTY(QAbstractListModel* tiles READ tiles_model CONSTANT)
    Q_PROPERTY(QAbstractListModel* time_axis_labels READ time_axis_labels_model CONSTANT)

public:
    using UiGlobal::UiGlobal;
    // The instance of the holder the engine was given (never owned by the engine).
    static HistoryPageData* create(QQmlEngine* engine, QJSEngine*);

    // Each list has two accessors to the same object: the typed RecordListModel, which C++
    // rewrites, and a QAbstractListModel for the CONSTANT property. QML keeps one model while its
    // rows change.
    RecordListModel<CursorMarker>& cursor_markers() { return cursor_markers_; }
    QAbstractListModel* cursor_markers_model() { return &cursor_markers_; }
    RecordListModel<MarkerLabel>& event_labels() { return event_labels_; }
    QAbstractListModel* event_labels_model() { return &event_labels_; }
    RecordListModel<LegendRow>& legend_entries() { return legend_entries_; }
    QAbstractListModel* legend_entries_model() { return &legend_entries_; }
    double legend_height() const { return legend_height_; }
    void set_legend_height(double value) {
        if (store(legend_height_, value)) emit legend_heightChanged();
    }
    // Holds the string publish returned for the main chart drawing.
    const QString& chart_image() const { return chart_image_; }
    void set_chart_image(const QString& value) {
        if (store(chart_image_, value)) emit chart_imageChanged();
    }
    // Plot bottom, axis label width and plot width come from the same full build as the chart
    // image; a cursor move never changes them.
    double plot_bottom() const { return plot_bottom_; }
    void set_plot_bottom(double value) {
        if (store(plot_bottom_, value)) emit plot_bottomChanged();
    }
    double axis_label_width() const { return axis_label_width_; }
    void set_axis_label_width(double value) {
        if (store(axis_label_width_, value)) emit axis_label_widthChanged();
    }
    double plot_width() const { return plot_width_; }
    void set_plot_width(double value) {
        if (store(plot_width_, value)) emit plot_widthChanged();
    }
    // Shares are written only while moment_shown is true, so while it is false they may still hold
    // an earlier moment's rows.
    RecordListModel<MomentShare>& moment_shares() { return moment_shares_; }
    QAbstractListModel* moment_shares_model() { return &moment_shares_; }
    bool moment_shown() const { return moment_shown_; }
    void set_moment_shown(bool value) {
        if (store(moment_shown_, value)) emit moment_shownChanged();
    }
    // Like the shares, the readout keeps its last text while no moment shows; the sentence is
    // written on every moment build.
    const QString& moment_readout() const { return moment_readout_; }
    void set_moment_readout(const QString& value) {
        if (store(moment_readout_, value)) emit moment_readoutChanged();
    }
    const QString& moment_sentence() const { return moment_sentence_; }
    void set_moment_sentence(const QString& value) {
        if (store(moment_sentence_, value)) emit moment_sentenceChanged();
    }
    // Set on each full build, never on a cursor move alone.
    bool has_selection() const { return has_selection_; }
    void set_has_selection(bool value) {
        if (store(has_selection_, value)) emit has_selectionChanged();
    }
    RecordListModel<ChartTick>& value_axis_labels() { return value_axis_labels_; }
    QAbstractListModel* value_axis_labels_model() { return &value_axis_labels_; }
    // Each tile row's chart field holds the name its image was published under.
    RecordListModel<ChartCardRow>& tiles() { return tiles_; }
    QAbstractListModel* tiles_model() { return &tiles_; }
    RecordListModel<TimeLabel>& time_axis_labels() { return time_axis_labels_; }
    QAbstractListModel* time_axis_labels_model() { return &time_axis_labels_; }

signals:
    void legend_heightChanged();
    void chart_imageChanged();
    void plot_bottomChanged();
    void axis_label_widthChanged();
    void plot_widthChanged();
    void moment_shownChanged();
    void moment_readoutChanged();
    void moment_sentenceChanged();
    void has_selectionChanged();

private:
    // Every model is constructed with this object.
    RecordListModel<CursorMarker> cursor_markers_{this};
    RecordListModel<MarkerLabel> event_labels_{this};
    RecordListModel<LegendRow> legend_entries_{this};
    // Scalars start at zero, false or empty until the first write.
    double legend_height_ = 0;
    QString chart_image_;
    double plot_bottom_ = 0;
    double axis_label_width_ = 0;
    double plot_width_ = 0;
    RecordListModel<MomentShare> moment_shares_{this};
    bool moment_shown_ = false;
    QString moment_readout_;
    QString moment_sentence_;
    bool has_selection_ = false;
    RecordListModel<ChartTick> value_axis_labels_{this};
    RecordListModel<ChartCardRow> tiles_{this};
    RecordListModel<TimeLabel> time_axis_labels_{this};
};
