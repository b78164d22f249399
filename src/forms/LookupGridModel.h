#pragma once

#include "AdsTable.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>

// A column of a lookup grid: the table's field it shows and its width on screen.
struct TLookupColumn {
    QString FieldName;
    int Width = 0;
    // Width counts characters of the grid's font when true, else pixels.
    bool WidthInCharacters = false;
};

// The rows of an open table as a read-only list, one column per field shown. Follows the table:
// a new reading of its rows resets the model, a move of its current row is passed on.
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

Q_SIGNALS:
    // The table's current row moved to row (-1: none), by the program or by the view.
    void CurrentRowMoved(int row);

private:
    void TableOpened() override;
    void TableClosed() override;
    void CurrentRowChanged(int row) override;
    void Reset();

    TAdsTable& table_;
    QList<TLookupColumn> columns_;
    int rows_ = 0;
};
