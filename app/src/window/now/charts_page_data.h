/*
 * Publishes the live charts to QML as one singleton: the chosen metric and whether it is memory,
 * the chart image and its axis labels, the legend, the verdict texts, the busy caption and level,
 * the memory breakdown and the metric tiles. Each scalar property has a setter that emits its
 * change signal only when store returns true. Each list is a RecordListModel owned by this object
 * and exposed twice: by reference, for the glue to rewrite, and as a QAbstractListModel pointer
 * behind a CONSTANT property. The user's metric pick comes back through metric_chosen.
 */
#pragma once
// The live charts of the Monitor page, their legend and axes, and the five metric tiles.

#include <QAbstractListModel>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "window/shared/record_list_model.h"
#include "window/shared/ui_global.h"

class QJSEngine;
class QQmlEngine;

class ChartsPageData : public UiGlobal {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool memory_chosen READ memory_chosen WRITE set_memory_chosen NOTIFY memory_chosenChanged)
    Q_PROPERTY(QAbstractListModel* memory_segments READ memory_segments_model CONSTANT)
    Q_PROPERTY(QString chart_notice READ chart_notice WRITE set_chart_notice NOTIFY chart_noticeChanged)
    Q_PROPERTY(QAbstractListModel* legend_entries READ legend_entries_model CONSTANT)
    Q_PROPERTY(double legend_height READ legend_height WRITE set_legend_height NOTIFY legend_heightChanged)
    Q_PROPERTY(int metric READ metric WRITE set_metric NOTIFY metricChanged)
    Q_PROPERTY(QString chart_verdict_note READ chart_verdict_note WRITE set_chart_verdict_note NOTIFY chart_verdict_noteChanged)
    Q_PROPERTY(QString chart_image READ chart_image WRITE set_chart_image NOTIFY chart_imageChanged)
    Q_PROPERTY(double axis_label_width READ axis_label_width WRITE set_axis_label_width NOTIFY axis_label_widthChanged)
    Q_PROPERTY(QString chart_verdict READ chart_verdict WRITE set_chart_verdict NOTIFY chart_verdictChanged)
    Q_PROPERTY(QString busy_caption READ busy_caption WRITE set_busy_caption NOTIFY busy_captionChanged)
    Q_PROPERTY(int busy_level READ busy_level WRITE set_busy_level NOTIFY busy_levelChanged)
    Q_PROPERTY(QAbstractListModel* value_axis_labels READ value_axis_labels_model CONSTANT)
    Q_PROPERTY(QAbstractListModel* tiles READ tiles_model CONSTANT)
    Q_PROPERTY(QAbstractListModel* memory_facts READ memory_facts_model CONSTANT)
    Q_PROPERTY(QString memory_advice READ memory_advice WRITE set_memory_advice NOTIFY memory_adviceChanged)
    Q_PROPERTY(QAbstractListModel* time_axis_labels READ time_axis_labels_model CONSTANT)

public:
    using UiGlobal::UiGlobal;
    // The instance of the holder the engine was given (never owned by the engine).
    static ChartsPageData* create(QQmlEngine* engine, QJSEngine*);

    // The glue sets this from whether the chosen metric is Memory. While it is true, the glue
    // writes the memory segments, facts and advice and leaves chart_image, the axis labels and
    // chart_notice as they were.
    bool memory_chosen() const { return memory_chosen_; }
    void set_memory_chosen(bool value) {
        if (store(memory_chosen_, value)) emit memory_chosenChanged();
    }
    RecordListModel<MemorySegment>& memory_segments() { return memory_segments_; }
    QAbstractListModel* memory_segments_model() { return &memory_segments_; }
    const QString& chart_notice() const { return chart_notice_; }
    void set_chart_notice(const QString& value) {
        if (store(chart_notice_, value)) emit chart_noticeChanged();
    }
    // The chart build and the memory view both rewrite the legend and its height, so the legend
    // shows whichever of the two was written last.
    RecordListModel<LegendRow>& legend_entries() { return legend_entries_; }
    QAbstractListModel* legend_entries_model() { return &legend_entries_; }
    double legend_height() const { return legend_height_; }
    void set_legend_height(double value) {
        if (store(legend_height_, value)) emit legend_heightChanged();
    }
    // The index of the chosen ChartMetric. The glue maps any choice outside 0..4 to 0 before it
    // writes this value.
    int metric() const { return metric_; }
    void set_metric(int value) {
        if (store(metric_, value)) emit metricChanged();
    }
    const QString& chart_verdict_note() const { return chart_verdict_note_; }
    void set_chart_verdict_note(const QString& value) {
        if (store(chart_verdict_note_, value)) emit chart_verdict_noteChanged();
    }
    // The address the image store returned when it published the chart's drawing.
    const QString& chart_image() const { return chart_image_; }
    void set_chart_image(const QString& value) {
        if (store(chart_image_, value)) emit chart_imageChanged();
    }
    double axis_label_width() const { return axis_label_width_; }
    void set_axis_label_width(double value) {
        if (store(axis_label_width_, value)) emit axis_label_widthChanged();
    }
    // The chart build and the memory view both write the verdict. The memory view also clears
    // chart_verdict_note, which the chart build fills.
    const QString& chart_verdict() const { return chart_verdict_; }
    void set_chart_verdict(const QString& value) {
        if (store(chart_verdict_, value)) emit chart_verdictChanged();
    }
    const QString& busy_caption() const { return busy_caption_; }
    void set_busy_caption(const QString& value) {
        if (store(busy_caption_, value)) emit busy_captionChanged();
    }
    int busy_level() const { return busy_level_; }
    void set_busy_level(int value) {
        if (store(busy_level_, value)) emit busy_levelChanged();
    }
    RecordListModel<ChartTick>& value_axis_labels() { return value_axis_labels_; }
    QAbstractListModel* value_axis_labels_model() { return &value_axis_labels_; }
    // In each tile row, the chart field holds the address of the tile's picture, published under
    // the name now-tile- followed by the tile's index.
    RecordListModel<ChartCardRow>& tiles() { return tiles_; }
    QAbstractListModel* tiles_model() { return &tiles_; }
    RecordListModel<MemoryFact>& memory_facts() { return memory_facts_; }
    QAbstractListModel* memory_facts_model() { return &memory_facts_; }
    const QString& memory_advice() const { return memory_advice_; }
    void set_memory_advice(const QString& value) {
        if (store(memory_advice_, value)) emit memory_adviceChanged();
    }
    RecordListModel<TimeLabel>& time_axis_labels() { return time_axis_labels_; }
    QAbstractListModel* time_axis_labels_model() { return &time_axis_labels_; }

signals:
    void memory_chosenChanged();
    void chart_noticeChanged();
    void legend_heightChanged();
    void metricChanged();
    void chart_verdict_noteChanged();
    void chart_imageChanged();
    void axis_label_widthChanged();
    void chart_verdictChanged();
    void busy_captionChanged();
    void busy_levelChanged();
    void memory_adviceChanged();

    // Callbacks the page raises; the app connects one handler to each.
    void metric_chosen(int metric);

private:
    bool memory_chosen_ = false;
    // Like every list model here, it is parented to this object, which owns it; only its contents
    // are rewritten.
    RecordListModel<MemorySegment> memory_segments_{this};
    QString chart_notice_;
    RecordListModel<LegendRow> legend_entries_{this};
    double legend_height_ = 0;
    int metric_ = 0;
    QString chart_verdict_note_;
    QString chart_image_;
    double axis_label_width_ = 0;
    QString chart_verdict_;
    QString busy_caption_;
    int busy_level_ = 0;
    RecordListModel<ChartTick> value_axis_labels_{this};
    RecordListModel<ChartCardRow> tiles_{this};
    RecordListModel<MemoryFact> memory_facts_{this};
    QString memory_advice_;
    RecordListModel<TimeLabel> time_axis_labels_{this};
};
