/*
 * Turns a row record into a QVariantMap for QML. Each record type has a table from row_fields<Row>
 * that pairs a role name with a function reading one member and wrapping it through a field_value
 * overload. record_map walks that table. field_value on a vector of records calls record_map on
 * each element, so nested records and lists of them go through the same path. A type with no
 * row_fields specialization compiles but fails to link, because the primary template is only
 * declared.
 */
#pragma once
// How a row record reaches QML: one role per field, named as the field. Texts become strings,
// lists of texts string lists, nested records maps of their fields and lists of them lists of
// maps.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <string>
#include <vector>

#include "base/ui_rows.h"

// One column of a record's table: the role name handed to QML and a plain function pointer, so an
// entry can hold a free function or a captureless lambda. row_fields returns a reference, so each
// table must outlive every caller.
template <class Row>
struct RowField {
    // Read with QString::fromLatin1, so it must be Latin-1 text, and it must stay valid as long as
    // the table is used.
    const char* name;
    QVariant (*value)(const Row& row);
};

// The fields of a record, in its declaration order. Defined for every record of ui_rows.h and
// for the plain lists: a text or a real is one role named "modelData".
template <class Row>
const std::vector<RowField<Row>>& row_fields();

template <>
const std::vector<RowField<std::string>>& row_fields<std::string>();
template <>
const std::vector<RowField<double>>& row_fields<double>();
template <>
const std::vector<RowField<RowAction>>& row_fields<RowAction>();
template <>
const std::vector<RowField<ProcessRow>>& row_fields<ProcessRow>();
template <>
const std::vector<RowField<DetailPanel>>& row_fields<DetailPanel>();
template <>
const std::vector<RowField<DetailFactRow>>& row_fields<DetailFactRow>();
template <>
const std::vector<RowField<ActionLogRow>>& row_fields<ActionLogRow>();
template <>
const std::vector<RowField<WindowRow>>& row_fields<WindowRow>();
template <>
const std::vector<RowField<HistoryRow>>& row_fields<HistoryRow>();
template <>
const std::vector<RowField<LockedHolderRow>>& row_fields<LockedHolderRow>();
template <>
const std::vector<RowField<SummaryRow>>& row_fields<SummaryRow>();
template <>
const std::vector<RowField<SummaryPartRow>>& row_fields<SummaryPartRow>();
template <>
const std::vector<RowField<SummaryNavRow>>& row_fields<SummaryNavRow>();
template <>
const std::vector<RowField<PartRow>>& row_fields<PartRow>();
template <>
const std::vector<RowField<PartSection>>& row_fields<PartSection>();
template <>
const std::vector<RowField<CoreBar>>& row_fields<CoreBar>();
template <>
const std::vector<RowField<MeterStats>>& row_fields<MeterStats>();
template <>
const std::vector<RowField<OverviewMeter>>& row_fields<OverviewMeter>();
template <>
const std::vector<RowField<OverviewSection>>& row_fields<OverviewSection>();
template <>
const std::vector<RowField<SpeedResultRow>>& row_fields<SpeedResultRow>();
template <>
const std::vector<RowField<SpeedVerdictRow>>& row_fields<SpeedVerdictRow>();
template <>
const std::vector<RowField<BenchTile>>& row_fields<BenchTile>();
template <>
const std::vector<RowField<BenchHistoryRow>>& row_fields<BenchHistoryRow>();
template <>
const std::vector<RowField<BenchNote>>& row_fields<BenchNote>();
template <>
const std::vector<RowField<BenchView>>& row_fields<BenchView>();
template <>
const std::vector<RowField<StartupRow>>& row_fields<StartupRow>();
template <>
const std::vector<RowField<TrafficRow>>& row_fields<TrafficRow>();
template <>
const std::vector<RowField<RuleRow>>& row_fields<RuleRow>();
template <>
const std::vector<RowField<ChartCardRow>>& row_fields<ChartCardRow>();
template <>
const std::vector<RowField<LegendRow>>& row_fields<LegendRow>();
template <>
const std::vector<RowField<ChartTick>>& row_fields<ChartTick>();
template <>
const std::vector<RowField<TimeLabel>>& row_fields<TimeLabel>();
template <>
const std::vector<RowField<MemorySegment>>& row_fields<MemorySegment>();
template <>
const std::vector<RowField<MemoryFact>>& row_fields<MemoryFact>();
template <>
const std::vector<RowField<CursorMarker>>& row_fields<CursorMarker>();
template <>
const std::vector<RowField<MarkerLabel>>& row_fields<MarkerLabel>();
template <>
const std::vector<RowField<MomentShare>>& row_fields<MomentShare>();
template <>
const std::vector<RowField<ExpertTableRow>>& row_fields<ExpertTableRow>();
template <>
const std::vector<RowField<ExpertFact>>& row_fields<ExpertFact>();
template <>
const std::vector<RowField<NavItem>>& row_fields<NavItem>();
template <>
const std::vector<RowField<LicenceSection>>& row_fields<LicenceSection>();


template <class Row>
QVariantMap record_map(const Row& row) {
    QVariantMap map;
    // QVariantMap sorts by key, so the table's order does not carry into the map, and two entries
    // with the same name leave only the later value. Example: a table listing pid then key gives a
    // map that lists key first.
    for (const RowField<Row>& field : row_fields<Row>()) map.insert(QString::fromLatin1(field.name), field.value(row));
    return map;
}

// Scalars pass straight through as QVariant. Texts become QString decoded from UTF-8 by
// fromStdString.
inline QVariant field_value(const std::string& text) { return QString::fromStdString(text); }
inline QVariant field_value(int32_t number) { return number; }
inline QVariant field_value(double number) { return number; }
inline QVariant field_value(bool flag) { return flag; }
// A nested MeterStats becomes a map of its own fields, built from its own row_fields table.
inline QVariant field_value(const MeterStats& stats) { return record_map(stats); }

// Chosen over the template below for a vector of texts, because a non-template overload wins an
// equal match, so QML receives a string list rather than a list of maps. An empty vector gives an
// empty list.
inline QVariant field_value(const std::vector<std::string>& texts) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(texts.size()));
    for (const std::string& text : texts) list.append(QString::fromStdString(text));
    return list;
}

// Each element becomes its record_map, and reserve sizes the list once. An empty vector yields an
// empty QVariantList, not a null variant.
template <class Row>
QVariant field_value(const std::vector<Row>& rows) {
    QVariantList list;
    list.reserve(static_cast<qsizetype>(rows.size()));
    for (const Row& row : rows) list.append(record_map(row));
    return list;
}
