#pragma once
// The list model behind every list property of the UI globals and MainWindow: rows of one
// record type, one role per field. A model is made once with its global and never replaced;
// the app refills it with rewrite() (rows changed in place, added or removed at the end) or,
// where a list is "replaced whole", with replace().

#include <QAbstractListModel>
#include <QThread>

#include <utility>
#include <vector>

#include "window/shared/row_fields.h"
#include "window/shared/ui_global.h"

// The Qt side of every RecordListModel (a template cannot carry Q_OBJECT).
class RecordListModelBase : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

protected:
    // The global that owns the model decides (the window's thread, the window still there); a
    // model of its own takes writes from its thread.
    bool writable() const {
        const auto* owner = qobject_cast<const UiGlobal*>(parent());
        return owner ? owner->writable() : QThread::currentThread() == thread();
    }
};

template <class Row>
class RecordListModel final : public RecordListModelBase {
public:
    explicit RecordListModel(QObject* parent = nullptr) : RecordListModelBase(parent) {}

    const std::vector<Row>& rows() const { return rows_; }

    // Brings the model to rows: a row equal to the one at its place is left untouched and not
    // announced, a different one is stored and announced as changed; then rows are appended,
    // or removed from the end, one at a time.
    void rewrite(const std::vector<Row>& rows) {
        if (!writable()) return;
        const size_t common = std::min(rows_.size(), rows.size());
        for (size_t i = 0; i < common; ++i) {
            if (rows_[i] == rows[i]) continue;
            rows_[i] = rows[i];
            const QModelIndex at = index(static_cast<int>(i));
            emit dataChanged(at, at);
        }
        while (rows_.size() < rows.size()) {
            const int at = static_cast<int>(rows_.size());
            beginInsertRows({}, at, at);
            rows_.push_back(rows[rows_.size()]);
            endInsertRows();
        }
        while (rows_.size() > rows.size()) {
            const int at = static_cast<int>(rows_.size()) - 1;
            beginRemoveRows({}, at, at);
            rows_.pop_back();
            endRemoveRows();
        }
    }

    // Replaces every row at once (a model reset); the same rows change nothing.
    void replace(std::vector<Row> rows) {
        if (!writable() || rows == rows_) return;
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        const auto& fields = row_fields<Row>();
        const int field = role - first_role;
        if (!index.isValid() || index.row() < 0 || static_cast<size_t>(index.row()) >= rows_.size() || field < 0 ||
            static_cast<size_t>(field) >= fields.size()) {
            return {};
        }
        return fields[static_cast<size_t>(field)].value(rows_[static_cast<size_t>(index.row())]);
    }

    QHash<int, QByteArray> roleNames() const override {
        QHash<int, QByteArray> names;
        const auto& fields = row_fields<Row>();
        for (size_t i = 0; i < fields.size(); ++i) names.insert(first_role + static_cast<int>(i), fields[i].name);
        return names;
    }

private:
    static constexpr int first_role = Qt::UserRole + 1;
    std::vector<Row> rows_;
};
