#pragma once

#include "AdsDataSet.h"
#include "EngineIndex.h"
#include "ValueList.h"

#include <QHash>
#include <QStringList>
#include <QVariant>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class TEngine;
class TEngineStatement;

// A row held for returning to it later (the row's identity in the engine).
using TBookmark = qint64;

// Told of a table's changes, for a view that shows its rows. While the table's display updates
// are held back (DisableControls) nothing is reported; at the outermost EnableControls one
// TableOpened comes if the rows were read anew meanwhile (TableClosed if the table ended up
// closed), else one CurrentRowChanged if the current row is another than before.
class TAdsTableObserver {
public:
    virtual ~TAdsTableObserver() = default;
    // The rows were read anew: the table opened, or reopened in another order or filter.
    virtual void TableOpened() = 0;
    // The table closed: it has no rows.
    virtual void TableClosed() = 0;
    // The current row moved (First, Next, Last, FindKey, FindNearest, GotoBookmark, SetRecNo).
    virtual void CurrentRowChanged(int row) = 0;
};

// A table opened in the order of one of its named indexes, optionally filtered. Opening reads
// every row at once and holds them until the table closes: moves, searches and bookmarks work on
// the held rows, whatever others write to the firm meanwhile. A row's calculated fields are
// computed at the first read of one of them.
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
    // A text field filled by OnCalcFields for each row, cut to at most size UTF-16 units
    // without splitting a character.
    void AddCalcField(const QString& name, int size);
    // Called once for each row, at the first read of one of the row's calculated fields, with
    // that row as the current row. What it throws is thrown at that read and at every later read
    // of the row's calculated fields; a read of them from within the hook gets what it has set.
    std::function<void(TAdsTable&)> OnCalcFields;
    // For OnCalcFields: sets a calculated field of the current row.
    void SetCalcField(const QString& name, const QString& value);

    // Throws EDatabaseError with the engine's message when the table, an index or a column is
    // missing, or when the rows cannot be read to the end; the table then stays closed.
    void Open();
    void Close();
    bool Active() const { return active_; }

    void First();
    void Next();
    void Last();
    bool Eof() const { return eof_; }
    // Rows of the open table (0 when closed).
    int RecordCount() const { return static_cast<int>(rowCount_); }
    // The current row, 0-based; -1 when closed or empty.
    int RecNo() const;
    // Throws EDatabaseError outside 0..RecordCount()-1.
    void SetRecNo(int row);

    // Throws EDatabaseError for a name that is neither in the field list nor calculated.
    TField FieldByName(const QString& name) const;
    // A field of row `row`, the current row unchanged; throws like FieldByName, and for a row
    // outside the table.
    TField FieldAt(int row, const QString& name) const;

    // The first row whose index fields equal the values (the first ones, when fewer are given),
    // compared in the index's collations; false leaves the current row as it was.
    bool FindKey(const QStringList& values);
    // The first row whose first index field is greater than or equal to the value in the
    // index's collation; the last row when none is. An empty value goes to the first row.
    void FindNearest(const QString& value);

    TBookmark GetBookmark() const;
    // Throws EDatabaseError when the open table does not hold the row.
    void GotoBookmark(TBookmark bookmark);
    // Throws EDatabaseError for a row outside the table.
    TBookmark BookmarkAt(int row) const;
    // -1 when the open table does not hold that row (filtered out, or gone).
    int RowOfBookmark(TBookmark bookmark) const;

    // Display updates of views over this table are held back while disabled; calls nest.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return controlsDisabled_ > 0; }

    // The observer must be removed before it or the table goes.
    void AddObserver(TAdsTableObserver* observer);
    void RemoveObserver(TAdsTableObserver* observer);

private:
    struct TCalcField {
        QString Name;
        int Size = 0;
    };

    void ReleaseStatements() override;
    void RequireClosedOrReopen(const std::function<void()>& change);
    void RequireActive() const;
    void RequireRow(int row) const;
    QString SelectStatement(const std::vector<TIndexColumn>& indexColumns, TEngine& engine) const;
    // The row that field reads go to: the one being calculated while OnCalcFields runs.
    qsizetype CurrentRow() const { return calculatedRow_ >= 0 ? calculatedRow_ : position_; }
    void CalculateRow(qsizetype row) const;
    // Throws EDatabaseError for a name that is neither in the field list nor calculated.
    qsizetype FieldIndex(const QString& name) const;
    QVariant ValueAt(qsizetype row, qsizetype field) const;
    int CompareKey(qsizetype row, const QStringView* key, qsizetype size) const;
    qsizetype FirstRowNotBelow(const QStringView* key, qsizetype size) const;
    void MoveTo(qsizetype row);
    void ReportRowsRead();
    template <class Report>
    void Notify(Report report);

    QString tableName_;
    QString indexName_;
    QString filter_;
    bool filtered_ = false;
    QStringList fieldList_;
    std::vector<TCalcField> calcFields_;

    // The held rows: row r's stored column c at values_[r * storedColumns_ + c]; the first
    // columns_.size() are the readable fields, the rest index fields outside the field list.
    bool active_ = false;
    std::vector<TIndexColumn> indexColumns_;
    std::vector<qsizetype> keyColumns_;
    QStringList columns_;
    qsizetype storedColumns_ = 0;
    qsizetype rowCount_ = 0;
    TValueList values_;
    // Filled row by row at the first read: row r's calculated field f at
    // calcValues_[r * calcFields_.size() + f], once calculationBegun_[r] is set.
    mutable std::vector<QVariant> calcValues_;
    mutable std::vector<bool> calculationBegun_;
    mutable QHash<qsizetype, std::exception_ptr> calculationErrors_;
    mutable qsizetype calculatedRow_ = -1;
    std::vector<qint64> rowIds_;
    mutable QHash<qint64, qsizetype> rowOfRowId_;
    qsizetype position_ = 0;
    bool eof_ = true;

    // The engine's statement for the last opening, reused while its text stays.
    std::unique_ptr<TEngineStatement> prepared_;
    QString preparedText_;

    std::vector<TAdsTableObserver*> observers_;
    int controlsDisabled_ = 0;
    bool rowsReadWhileDisabled_ = false;
    int rowWhenDisabled_ = -1;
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
