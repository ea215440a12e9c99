// The list rewrite: only rows that differ are announced, and a list grows or shrinks at its end.

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <limits>

#include "window/record_list_model.h"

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

// The spies connect on construction and count only signals sent after that, which is why each test
// builds them after the first rewrite.
struct Announcements {
    explicit Announcements(QAbstractItemModel& model)
        : changed(&model, &QAbstractItemModel::dataChanged),
          inserted(&model, &QAbstractItemModel::rowsInserted),
          removed(&model, &QAbstractItemModel::rowsRemoved),
          reset(&model, &QAbstractItemModel::modelReset) {}

    QSignalSpy changed;
    QSignalSpy inserted;
    QSignalSpy removed;
    QSignalSpy reset;
};

}  // namespace

TEST(RecordListModel, SameRowsAnnounceNothing) {
    RecordListModel<HistoryRow> model;
    model.rewrite(history_rows({"a", "b", "c"}));
    Announcements seen(model);
    model.rewrite(history_rows({"a", "b", "c"}));
    EXPECT_EQ(seen.changed.count() + seen.inserted.count() + seen.removed.count() + seen.reset.count(), 0);
}

TEST(RecordListModel, OnlyTheRowThatDiffersIsRewritten) {
    RecordListModel<HistoryRow> model;
    model.rewrite(history_rows({"a", "b", "c"}));
    Announcements seen(model);
    std::vector<HistoryRow> rows = history_rows({"a", "b", "c"});
    rows[1].selected = true;
    model.rewrite(rows);
    ASSERT_EQ(seen.changed.count(), 1);
    EXPECT_EQ(seen.changed.at(0).at(0).value<QModelIndex>().row(), 1);
    EXPECT_TRUE(model.rows()[1].selected);
}

// NaN never compares equal to itself, so an unchanged row with a NaN level still differs each
// time: two rewrites, two dataChanged signals.
TEST(RecordListModel, ARowWithANanLevelIsRewrittenEveryTime) {
    RecordListModel<ProcessRow> model;
    ProcessRow row;
    row.cpu_level = std::numeric_limits<double>::quiet_NaN();
    model.rewrite({row});
    Announcements seen(model);
    model.rewrite({row});
    model.rewrite({row});
    EXPECT_EQ(seen.changed.count(), 2);
}

// Inserts are announced one row at a time at the end, 3 then 4; removals run backwards from the
// last row, 4, 3, 2, and rows still in place are not announced as changed.
TEST(RecordListModel, GrowsAndShrinksAtTheEndOneRowAtATime) {
    RecordListModel<HistoryRow> model;
    model.rewrite(history_rows({"a", "b", "c"}));
    {
        Announcements seen(model);
        model.rewrite(history_rows({"a", "b", "c", "d", "e"}));
        ASSERT_EQ(seen.inserted.count(), 2);
        // Argument 1 of rowsInserted is the first row inserted.
        EXPECT_EQ(seen.inserted.at(0).at(1).toInt(), 3);
        EXPECT_EQ(seen.inserted.at(1).at(1).toInt(), 4);
        EXPECT_EQ(seen.changed.count(), 0);
    }
    Announcements seen(model);
    model.rewrite(history_rows({"a", "b"}));
    ASSERT_EQ(seen.removed.count(), 3);
    EXPECT_EQ(seen.removed.at(0).at(1).toInt(), 4);
    EXPECT_EQ(seen.removed.at(1).at(1).toInt(), 3);
    EXPECT_EQ(seen.removed.at(2).at(1).toInt(), 2);
    EXPECT_EQ(seen.changed.count(), 0);
    EXPECT_EQ(model.rowCount(), 2);
}

// The second replace with equal rows sends no reset, so only one is counted.
TEST(RecordListModel, ReplaceResetsOnlyWhenTheRowsDiffer) {
    RecordListModel<SpeedVerdictRow> model;
    Announcements seen(model);
    model.replace({{"Good for 4K video.", 1}});
    model.replace({{"Good for 4K video.", 1}});
    EXPECT_EQ(seen.reset.count(), 1);
    EXPECT_EQ(model.rowCount(), 1);
}

TEST(RecordListModel, RolesAreTheFieldNames) {
    RecordListModel<LockedHolderRow> model;
    LockedHolderRow row;
    row.pid = 42;
    row.name = "Notepad";
    row.actions = {{"Close it", 9, true}, {"End it", 1, false}};
    model.rewrite({row});

    const QHash<int, QByteArray> roles = model.roleNames();
    QList<QByteArray> names;
    // Roles are numbered consecutively from Qt::UserRole + 1 in field order, and the loop stops at
    // the first gap.
    for (int role = Qt::UserRole + 1; roles.contains(role); ++role) names.append(roles.value(role));
    EXPECT_EQ(names, (QList<QByteArray>{"has_icon", "pid", "actions", "holds", "icon", "initial", "name", "role"}));

    const QModelIndex first = model.index(0);
    EXPECT_EQ(model.data(first, roles.key("pid")).toInt(), 42);
    EXPECT_EQ(model.data(first, roles.key("name")).toString(), "Notepad");
    const QVariantList actions = model.data(first, roles.key("actions")).toList();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0].toMap().value("label").toString(), "Close it");
    EXPECT_EQ(actions[0].toMap().value("code").toInt(), 9);
    EXPECT_TRUE(actions[0].toMap().value("suggested").toBool());
    // Asking for a row past the end gives an invalid QVariant rather than a default value.
    EXPECT_FALSE(model.data(model.index(1), roles.key("pid")).isValid());
}

// A list of plain values gets the single role modelData at Qt::UserRole + 1, for strings and
// doubles alike.
TEST(RecordListModel, PlainListsHaveTheSingleRoleModelData) {
    RecordListModel<std::string> texts;
    texts.rewrite({"Reading", "Writing"});
    EXPECT_EQ(texts.roleNames().values(), (QList<QByteArray>{"modelData"}));
    EXPECT_EQ(texts.data(texts.index(1), Qt::UserRole + 1).toString(), "Writing");

    RecordListModel<double> shares;
    shares.rewrite({0.25, 0.75});
    EXPECT_EQ(shares.data(shares.index(0), Qt::UserRole + 1).toDouble(), 0.25);
}
