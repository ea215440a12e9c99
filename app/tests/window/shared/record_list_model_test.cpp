// The list rewrite: only rows that differ are announced, a list grows or shrinks at its end, a
// reset replaces it whole; every model is checked by QAbstractItemModelTester as it changes.

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "qt_test_support.h"
#include "row_names.h"
#include "window/shared/record_list_model.h"

namespace {

HistoryRow history_row(const char* key) {
    HistoryRow row;
    row.key = key;
    row.name = key;
    return row;
}

std::vector<HistoryRow> history_rows(std::initializer_list<const char*> keys) {
    std::vector<HistoryRow> rows;
    for (const char* key : keys) rows.push_back(history_row(key));
    return rows;
}

// What a model announced while it was watched, checked throughout by Qt's model tester, which
// reports a broken rule as a warning.
class Watched {
public:
    explicit Watched(QAbstractItemModel& model)
        : tester_(&model, QAbstractItemModelTester::FailureReportingMode::Warning),
          changed(&model, &QAbstractItemModel::dataChanged),
          inserted(&model, &QAbstractItemModel::rowsInserted),
          removed(&model, &QAbstractItemModel::rowsRemoved),
          reset(&model, &QAbstractItemModel::modelReset) {
        take_qt_warnings();
    }
    ~Watched() {
        const QStringList warnings = take_qt_warnings();
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    }

    int total() const { return changed.count() + inserted.count() + removed.count() + reset.count(); }

private:
    QAbstractItemModelTester tester_;

public:
    QSignalSpy changed;
    QSignalSpy inserted;
    QSignalSpy removed;
    QSignalSpy reset;
};

// first and last row of each announcement
std::vector<std::pair<int, int>> spans(const QSignalSpy& spy, int first_argument) {
    std::vector<std::pair<int, int>> found;
    for (const QList<QVariant>& call : spy) {
        found.emplace_back(call.at(first_argument).toInt(), call.at(first_argument + 1).toInt());
    }
    return found;
}

template <class Row>
std::string role_names() {
    RecordListModel<Row> model;
    const QHash<int, QByteArray> roles = model.roleNames();
    std::string names;
    for (int role = Qt::UserRole + 1; roles.contains(role); ++role) {
        if (!names.empty()) names += ' ';
        names += roles.value(role).toStdString();
    }
    return names;
}

}  // namespace

// Rewriting with rows equal to the current ones emits no dataChanged, rowsInserted, rowsRemoved or
// modelReset, so the total stays at zero.
TEST(RecordListModel, SameRowsAnnounceNothing) {
    RecordListModel<HistoryRow> model;
    model.rewrite(history_rows({"a", "b", "c"}));
    Watched seen(model);
    model.rewrite(history_rows({"a", "b", "c"}));
    EXPECT_EQ(seen.total(), 0);
}

TEST(RecordListModel, OnlyTheRowThatDiffersIsRewritten) {
    RecordListModel<HistoryRow> model;
    model.rewrite(history_rows({"a", "b", "c"}));
    Watched seen(model);
    std::vector<HistoryRow> rows = history_rows({"a", "b", "c"});
    // Only row 1 now differs, so the rewrite must announce one dataChanged whose top-left and
    // bottom-right indices are both row 1, and no other signal.
    rows[1].selected = true;
    model.rewrite(rows);
    ASSERT_EQ(seen.changed.count(), 1);
    EXPECT_EQ(seen.changed.at(0).at(0).value<QModelIndex>().row(), 1);
    EXPECT_EQ(seen.changed.at(0).at(1).value<QModelIndex>().row(), 1);
    EXPECT_EQ(seen.total(), 1);
    EXPECT_TRUE(model.rows()[1].selected);
}

TEST(RecordListModel, GrowsAndShrinksAtTheEnd) {
    RecordListModel<HistoryRow> model;
    model.rewrite(history_rows({"a", "b", "c"}));
    {
        Watched seen(model);
        model.rewrite(history_rows({"a", "b", "c", "d", "e"}));
        // Growing from three rows to five announces each new row on its own, {3,3} then {4,4},
        // rather than one span {3,4}.
        EXPECT_EQ(spans(seen.inserted, 1), (std::vector<std::pair<int, int>>{{3, 3}, {4, 4}}));
        EXPECT_EQ(seen.total(), 2);
    }
    Watched seen(model);
    model.rewrite(history_rows({"a", "b"}));
    // Shrinking from five rows to two removes one row at a time from the end, 4 then 3 then 2, so
    // each removal keeps the rows before it in place.
    EXPECT_EQ(spans(seen.removed, 1), (std::vector<std::pair<int, int>>{{4, 4}, {3, 3}, {2, 2}}));
    EXPECT_EQ(seen.total(), 3);
    EXPECT_EQ(model.rows(), history_rows({"a", "b"}));
}

// NaN never compares equal to itself, so this row counts as changed on every rewrite: two rewrites
// give two dataChanged signals.
TEST(RecordListModel, ARowWithANanRealIsRewrittenEveryTime) {
    RecordListModel<ProcessRow> model;
    ProcessRow row;
    row.cpu_level = std::numeric_limits<double>::quiet_NaN();
    model.rewrite({row});
    Watched seen(model);
    model.rewrite({row});
    model.rewrite({row});
    EXPECT_EQ(seen.changed.count(), 2);
}

// The nested actions compare element by element, so a rebuilt vector with the same entries
// announces nothing, while flipping one action's suggested flag announces exactly one change.
TEST(RecordListModel, ANestedListEqualByContentIsNotRewritten) {
    RecordListModel<LockedHolderRow> model;
    LockedHolderRow row;
    row.pid = 42;
    row.actions = {{"Close it", 9, true}, {"End it", 1, false}};
    model.rewrite({row});
    Watched seen(model);
    LockedHolderRow rebuilt = row;
    rebuilt.actions = std::vector<RowAction>{{"Close it", 9, true}, {"End it", 1, false}};
    model.rewrite({rebuilt});
    EXPECT_EQ(seen.total(), 0);
    rebuilt.actions[1].suggested = true;
    model.rewrite({rebuilt});
    EXPECT_EQ(seen.changed.count(), 1);
}

// The rewrite before watching is not counted; the first replace resets, and the second replace
// with the same rows emits no further reset, so only one announcement is seen.
TEST(RecordListModel, AResetReplacesTheRowsWhole) {
    RecordListModel<SpeedVerdictRow> model;
    model.rewrite({{"Slow for video calls.", 2}, {"Fine for browsing.", 1}});
    Watched seen(model);
    model.replace({{"Good for 4K video.", 1}});
    model.replace({{"Good for 4K video.", 1}});
    EXPECT_EQ(seen.reset.count(), 1);
    EXPECT_EQ(seen.total(), 1);
    EXPECT_EQ(model.rows(), (std::vector<SpeedVerdictRow>{{"Good for 4K video.", 1}}));
}

// Each record's role names, joined by spaces, must equal the field list fields_of gives for that
// record name.
TEST(RecordListModel, RolesAreTheFieldNames) {
    const std::pair<const char*, std::string> records[] = {
        {"ProcessRow", role_names<ProcessRow>()},         {"DetailPanel", role_names<DetailPanel>()},
        {"DetailFactRow", role_names<DetailFactRow>()},   {"RowAction", role_names<RowAction>()},
        {"NavItem", role_names<NavItem>()},               {"LicenceSection", role_names<LicenceSection>()},
        {"HistoryRow", role_names<HistoryRow>()},         {"TrafficRow", role_names<TrafficRow>()},
        {"ActionLogRow", role_names<ActionLogRow>()},     {"RuleRow", role_names<RuleRow>()},
        {"WindowRow", role_names<WindowRow>()},           {"StartupRow", role_names<StartupRow>()},
        {"LockedHolderRow", role_names<LockedHolderRow>()}, {"SummaryRow", role_names<SummaryRow>()},
        {"SummaryPartRow", role_names<SummaryPartRow>()}, {"SummaryNavRow", role_names<SummaryNavRow>()},
        {"PartSection", role_names<PartSection>()},       {"PartRow", role_names<PartRow>()},
        {"OverviewSection", role_names<OverviewSection>()}, {"OverviewMeter", role_names<OverviewMeter>()},
        {"MeterStats", role_names<MeterStats>()},         {"CoreBar", role_names<CoreBar>()},
        {"SpeedResultRow", role_names<SpeedResultRow>()}, {"SpeedVerdictRow", role_names<SpeedVerdictRow>()},
        {"BenchView", role_names<BenchView>()},           {"BenchTile", role_names<BenchTile>()},
        {"BenchHistoryRow", role_names<BenchHistoryRow>()}, {"BenchNote", role_names<BenchNote>()},
        {"ChartCardRow", role_names<ChartCardRow>()},     {"LegendRow", role_names<LegendRow>()},
        {"ChartTick", role_names<ChartTick>()},           {"TimeLabel", role_names<TimeLabel>()},
        {"MemorySegment", role_names<MemorySegment>()},   {"MemoryFact", role_names<MemoryFact>()},
        {"CursorMarker", role_names<CursorMarker>()},     {"MarkerLabel", role_names<MarkerLabel>()},
        {"MomentShare", role_names<MomentShare>()},       {"ExpertTableRow", role_names<ExpertTableRow>()},
        {"ExpertFact", role_names<ExpertFact>()},
    };
    // The count must match row_names, so a record listed there without a line here fails the test.
    ASSERT_EQ(std::size(records), std::size(row_names));
    for (const auto& [record, roles] : records) {
        ASSERT_NE(fields_of(record), nullptr) << record;
        EXPECT_EQ(roles, fields_of(record)) << record;
    }
}

// Data is fetched by role name through roles.key. The nested vector of RowAction arrives as a list
// of maps keyed by field name. A row past the end gives an invalid QVariant.
TEST(RecordListModel, RowsReachQmlAsValues) {
    RecordListModel<LockedHolderRow> model;
    LockedHolderRow row;
    row.pid = 42;
    row.name = "Notepad";
    row.actions = {{"Close it", 9, true}};
    model.rewrite({row});
    const QHash<int, QByteArray> roles = model.roleNames();
    const QModelIndex first = model.index(0);
    EXPECT_EQ(model.data(first, roles.key("pid")).toInt(), 42);
    EXPECT_EQ(model.data(first, roles.key("name")).toString(), "Notepad");
    const QVariantMap action = model.data(first, roles.key("actions")).toList().value(0).toMap();
    EXPECT_EQ(action, (QVariantMap{{"label", "Close it"}, {"code", 9}, {"suggested", true}}));
    EXPECT_FALSE(model.data(model.index(1), roles.key("pid")).isValid());
}

// A list of plain values has the single role modelData at Qt::UserRole + 1, which returns the
// element itself.
TEST(RecordListModel, PlainListsHaveTheSingleRoleModelData) {
    RecordListModel<std::string> texts;
    texts.rewrite({"Reading", "Writing"});
    EXPECT_EQ(texts.roleNames().values(), (QList<QByteArray>{"modelData"}));
    EXPECT_EQ(texts.data(texts.index(1), Qt::UserRole + 1).toString(), "Writing");

    RecordListModel<double> widths;
    widths.rewrite({120, 80.5});
    EXPECT_EQ(widths.data(widths.index(1), Qt::UserRole + 1).toDouble(), 80.5);
}
