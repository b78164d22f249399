#pragma once

#include "AdsDataSet.h"

#include <QHash>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

// A row held for returning to it later (the row's identity in the engine).
using TBookmark = qint64;

class TAdsTableObserver {
public:
    virtual ~TAdsTableObserver() = default;
    virtual void TableOpened() = 0;
    virtual void TableClosed() = 0;
    virtual void CurrentRowChanged(int row) = 0;
};

// A table opened in the order of one of its named indexes, optionally filtered. The rows of an
// open table are read once at opening; searches run in the engine with the index's own
// collations and land on the matching row.
class TAdsTable : public TAdsDataSet {
public:
    explicit TAdsTable(TAdsConnection& connection);
    ~TAdsTable() override;

    // Changing a setting of an open table reopens it on its first row.
    const QString& TableName() const { return tableName_; }
    void SetTableName(const QString& name);
    const QString& IndexName() const { return indexName_; }
    void SetIndexName(const QString& name);
    void SetFilter(const QString& expression);
    bool Filtered() const { return filtered_; }
    void SetFiltered(bool filtered);
    // The columns that can be read by name; empty: all columns of the table.
    void SetFieldList(const QStringList& fields);
    // A text field filled by OnCalcFields for each row read, cut to size characters.
    void AddCalcField(const QString& name, int size);
    std::function<void(TAdsTable&)> OnCalcFields;
    // For OnCalcFields: sets a calculated field of the current row.
    void SetCalcField(const QString& name, const QString& value);

    // Throws EDatabaseError with the engine's message when the table, an index or a column is
    // missing.
    void Open();
    void Close();
    bool Active() const { return active_; }

    void First();
    void Next();
    void Last();
    bool Eof() const { return eof_; }
    int RecordCount() const { return static_cast<int>(rows_.size()); }

    int RecNo() const { return active_ && !rows_.empty() ? static_cast<int>(position_) : -1; }
    void SetRecNo(int row);
    TField FieldAt(int row, const QString& name) const;
    TBookmark BookmarkAt(int row) const { return rowIds_[static_cast<size_t>(row)]; }
    int RowOfBookmark(TBookmark bookmark) const {
        return static_cast<int>(positionOfRowId_.value(bookmark, -1));
    }
    void AddObserver(TAdsTableObserver* observer) { observers_.push_back(observer); }
    void RemoveObserver(TAdsTableObserver* observer) { std::erase(observers_, observer); }

    // Throws EDatabaseError for a name that is neither in the field list nor calculated.
    TField FieldByName(const QString& name) const;

    // The row whose index fields equal the values (the first ones, when fewer are given);
    // false leaves the current row as it was.
    bool FindKey(const QStringList& values);
    // The first row whose first index field is greater than or equal to the value; the last row
    // when none is. An empty value goes to the first row.
    void FindNearest(const QString& value);

    TBookmark GetBookmark() const;
    // Throws EDatabaseError when the row is no longer in the open table.
    void GotoBookmark(TBookmark bookmark);

    // Display updates of views over this table are held back while disabled; calls nest.
    void DisableControls() { ++controlsDisabled_; }
    void EnableControls();
    bool ControlsDisabled() const { return controlsDisabled_ > 0; }

private:
    struct TIndexColumn {
        QString Name;
        QString Collation;
        bool Descending = false;
    };
    struct TCalcField {
        QString Name;
        int Size = 0;
        QString Value;
    };

    void ReleaseStatements() override;
    void RequireClosedOrReopen(const std::function<void()>& change);
    std::vector<TIndexColumn> ReadIndexColumns() const;
    QString WhereClause(const QString& condition) const;
    QString OrderClause() const;
    QSqlQuery& SearchStatement(std::optional<QSqlQuery>& statement, const QString& condition);
    bool MoveToRowId(qint64 rowId);
    void MoveTo(qsizetype position);
    void Calculate();

    QString tableName_;
    QString indexName_;
    QString filter_;
    bool filtered_ = false;
    QStringList fieldList_;
    std::vector<TCalcField> calcFields_;

    bool active_ = false;
    std::vector<TIndexColumn> indexColumns_;
    QStringList columns_;
    std::vector<QVariantList> rows_;
    std::vector<qint64> rowIds_;
    QHash<qint64, qsizetype> positionOfRowId_;
    qsizetype position_ = 0;
    bool eof_ = true;
    std::optional<QSqlQuery> findKeyStatement_;
    qsizetype findKeyArity_ = 0;
    std::optional<QSqlQuery> findNearestStatement_;
    int controlsDisabled_ = 0;
    std::vector<TAdsTableObserver*> observers_;
    std::vector<QStringList> calcRows_;
    bool pendingOpened_ = false;
    bool pendingMoved_ = false;
    void NotifyOpened();
    void NotifyClosed();
    void NotifyMoved();
};

// Holds a table's display updates back for the guard's lifetime.
class TControlsDisabledGuard {
public:
    explicit TControlsDisabledGuard(TAdsTable& table) : table_(table) { table_.DisableControls(); }
    ~TControlsDisabledGuard() { table_.EnableControls(); }
    TControlsDisabledGuard(const TControlsDisabledGuard&) = delete;
    TControlsDisabledGuard& operator=(const TControlsDisabledGuard&) = delete;

private:
    TAdsTable& table_;
};
