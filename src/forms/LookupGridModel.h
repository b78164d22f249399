#pragma once

#include "AdsTable.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include <exception>

// A column of a lookup grid: the table's field it shows and its width on screen.
struct TLookupColumn {
    QString FieldName;
    int Width = 0;
    // Width counts characters of the grid's font when true, else pixels.
    bool WidthInCharacters = false;
};

// The rows of an open table as a read-only list, one column per field shown. Follows the table:
// a new reading of its rows resets the model, a move of its current row is passed on. A cell that
// cannot be read (an error in a calculated field's hook) shows nothing, and the first such error
// is shown in the standard error box from the event loop, once for the model's lifetime.
class TLookupGridModel : public QAbstractTableModel, private TAdsTableObserver {
    Q_OBJECT
public:
    TLookupGridModel(TAdsTable& table, QList<TLookupColumn> columns, QObject* parent = nullptr);
    ~TLookupGridModel() override;

    TAdsTable& Table() const { return table_; }
    const QList<TLookupColumn>& Columns() const { return columns_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Horizontal: the field names; rows have no titles.
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Reads the row's shown fields now, its calculated ones computed, and throws what that
    // throws, for the caller to show: the model then tells no error of its own. Nothing for a
    // row the table does not hold.
    void ReadRow(int row) const;

Q_SIGNALS:
    // The table's current row moved to row (-1: none), by the program or by the view.
    void CurrentRowMoved(int row);

private:
    void TableOpened() override;
    void TableClosed() override;
    void CurrentRowChanged(int row) override;
    void Reset();
    void TellOnce(std::exception_ptr error) const;

    TAdsTable& table_;
    QList<TLookupColumn> columns_;
    int rows_ = 0;
    // The user knows of an error reading the rows, or is about to.
    mutable bool errorTold_ = false;
};
