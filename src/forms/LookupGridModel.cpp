/*
 * Presents the table to a view by position: every cell is read from the table when the view asks
 * for it, and only the row count is kept. The table calls the observer methods; opening and
 * closing both end in Reset, which takes the new count and then announces the current row. Errors
 * in reading take one of two ways, thrown to the caller by ReadRow or told once from the event
 * loop by data, and errorTold_ is the state they share.
 */
#include "LookupGridModel.h"

#include "HandlerGuard.h"

#include <QMetaObject>

#include <exception>
#include <utility>

TLookupGridModel::TLookupGridModel(TAdsTable& table, QList<TLookupColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), table_(table), columns_(std::move(columns)),
      rows_(table.RecordCount()) {
    table_.AddObserver(this);
}

TLookupGridModel::~TLookupGridModel() {
    table_.RemoveObserver(this);
}

int TLookupGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int TLookupGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TLookupGridModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // The row is checked against the table as well, since rows_ dates from the last reset and the
    // table may hold fewer rows by now.
    if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || index.row() >= table_.RecordCount())
        return {};
    try {
        return table_.FieldAt(index.row(), columns_.at(index.column()).FieldName).AsString();
    } catch (...) {
        // A cell that cannot be read shows nothing; the user is told from the event loop, not
        // from inside the painting.
        TellOnce(std::current_exception());
        return {};
    }
}

void TLookupGridModel::ReadRow(int row) const {
    if (row >= table_.RecordCount())
        return;
    try {
        // The values are dropped; the reading is done for the errors it may throw.
        for (const TLookupColumn& column : columns_)
            table_.FieldAt(row, column.FieldName);
    } catch (...) {
        // The caller shows it.
        errorTold_ = true;
        throw;
    }
}

void TLookupGridModel::TellOnce(std::exception_ptr error) const {
    // The exchange sets the flag and gives its old value, so a second failing cell returns here
    // even before the first message has been shown.
    if (std::exchange(errorTold_, true))
        return;
    // Queued to the model itself, so that it is dropped should the model go first.
    QMetaObject::invokeMethod(
        const_cast<TLookupGridModel*>(this),
        [error = std::move(error)] { Guarded([&] { std::rethrow_exception(error); }); },
        Qt::QueuedConnection);
}

QVariant TLookupGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < columns_.size())
        return columns_.at(section).FieldName;
    return {};
}

Qt::ItemFlags TLookupGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void TLookupGridModel::Reset() {
    beginResetModel();
    rows_ = table_.RecordCount();
    endResetModel();
    // Sent after the reset has ended, because a reset clears the view's current row and would undo
    // a move made earlier.
    Q_EMIT CurrentRowMoved(table_.RecNo());
}

void TLookupGridModel::TableOpened() {
    Reset();
}

void TLookupGridModel::TableClosed() {
    Reset();
}

void TLookupGridModel::CurrentRowChanged(int row) {
    Q_EMIT CurrentRowMoved(row);
}
