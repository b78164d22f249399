/*
 * Reads a table's rows into memory in index order and lets callers step through, search, bookmark
 * and read them there. A change of name, index, filter or field list closes the table and reopens
 * it if it was open. Open builds one SELECT and keeps its values as a flat list, row after row,
 * beside the row identities. The binary searches depend on that order. Calculated fields are
 * filled row by row at the first read, and observers hear of openings, closings and moves unless
 * controls are disabled.
 */
#include "AdsTable.h"

#include "AdsConnection.h"
#include "Engine.h"
#include "Exception.h"

#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QTextBoundaryFinder>
#include <QVarLengthArray>

#include <algorithm>

namespace {

// The filter language compares a field with NULL to test for an empty field.
QString FilterCondition(const QString& expression, const TEngine& engine) {
    // The whole expression must be one name compared with NULL, in any letter case. Just the
    // captured name goes on into the SQL, quoted by the engine.
    static const QRegularExpression isNull(QStringLiteral(R"(^\s*(\w+)\s*=\s*NULL\s*$)"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = isNull.match(expression);
    if (!match.hasMatch())
        throw EDatabaseError(QStringLiteral("Unsupported filter expression: %1").arg(expression));
    return engine.QuotedName(match.captured(1)) + QLatin1String(" IS NULL");
}

// At most `size` UTF-16 units of the text, never cutting through what a reader sees as one
// character: a surrogate pair, a letter and its combining marks, an emoji sequence.
QString CutToSize(const QString& text, int size) {
    if (text.size() <= size)
        return text;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    graphemes.setPosition(size);
    qsizetype end = size;
    if (!graphemes.isAtBoundary()) {
        // For size 5, with a letter at 4 and its combining mark at 5, position 5 is no boundary;
        // the previous one, 4, becomes the end and the letter goes with its mark.
        const qsizetype boundary = graphemes.toPreviousBoundary();
        // A "character" longer than the whole field is cut, but not through a surrogate pair.
        end = boundary > 0 ? boundary : size - (text.at(size - 1).isHighSurrogate() ? 1 : 0);
    }
    return text.left(end);
}

// A held value against a key's text: NULL is below every text and equal to none, as in SQL; a
// number sorts before text and a blob after it.
int CompareKeyValue(const TValueList& values, std::size_t i, QStringView key,
                    TKeyCollation collation) {
    if (values.IsText(i))
        return CompareInCollation(values.TextAt(i), key, collation);
    if (values.IsNull(i) || values.TypeAt(i) == QMetaType::QString)
        return -1;
    return values.TypeAt(i) == QMetaType::QByteArray ? 1 : -1;
}

} // namespace

TAdsTable::TAdsTable(TAdsConnection& connection) : TAdsDataSet(connection) {}

TAdsTable::~TAdsTable() = default;

void TAdsTable::RequireClosedOrReopen(const std::function<void()>& change) {
    Connection().Reading().RequireIdle();
    const bool wasActive = active_;
    // Observers hear of a reopen once, as rows read anew.
    TControlsDisabledGuard quiet(*this);
    // The change is made on a closed table. If the reopening then throws, the new setting stays
    // and the table remains closed.
    Close();
    change();
    if (wasActive)
        Open();
}

void TAdsTable::SetTableName(const QString& name) {
    RequireClosedOrReopen([&] { tableName_ = name; });
}

void TAdsTable::SetIndexName(const QString& name) {
    RequireClosedOrReopen([&] { indexName_ = name; });
}

void TAdsTable::SetFilter(const QString& expression) {
    RequireClosedOrReopen([&] { filter_ = expression; });
}

void TAdsTable::SetFiltered(bool filtered) {
    RequireClosedOrReopen([&] { filtered_ = filtered; });
}

void TAdsTable::SetFieldList(const QStringList& fields) {
    RequireClosedOrReopen([&] { fieldList_ = fields; });
}

void TAdsTable::AddCalcField(const QString& name, int size) {
    RequireClosedOrReopen([&] { calcFields_.push_back({name, size}); });
}

void TAdsTable::SetCalcField(const QString& name, const QString& value) {
    for (size_t i = 0; i < calcFields_.size(); ++i)
        if (SameFieldName(calcFields_[i].Name, name)) {
            // An empty table has no row to set, but an unknown name still throws.
            if (rowCount_ > 0) {
                const qsizetype row = CurrentRow();
                // Set before the first read: the hook must not overwrite it later.
                CalculateRow(row);
                // Calculated values lie row after row: with 2 calculated fields, the second one of
                // row 3 is at 3 * 2 + 1 = 7.
                calcValues_[static_cast<size_t>(row) * calcFields_.size() + i] =
                    CutToSize(value, calcFields_[i].Size);
            }
            return;
        }
    throw EDatabaseError(QStringLiteral("Field '%1' not found.").arg(name));
}

QString TAdsTable::SelectStatement(const std::vector<TIndexColumn>& indexColumns,
                                   TEngine& engine) const {
    // Selected first: what names each row for its bookmark.
    const QString rowIdentity = engine.RowIdentity(tableName_);
    // Listed fields come first and the index's missing fields after them; Open counts on this
    // order to tell readable columns from those held for searches. Without a list, * brings them
    // all.
    QStringList selected;
    for (const QString& field : fieldList_)
        selected.append(engine.QuotedName(field));
    // The index's fields are held for the searches, readable by name or not.
    if (!fieldList_.isEmpty())
        for (const TIndexColumn& column : indexColumns)
            if (!fieldList_.contains(column.Name, Qt::CaseInsensitive))
                selected.append(engine.QuotedName(column.Name));
    QStringList conditions;
    if (filtered_ && !filter_.isEmpty())
        conditions.append(FilterCondition(filter_, engine));
    QStringList order;
    for (const TIndexColumn& column : indexColumns)
        order.append(column.OrderTerm);
    // The engine's own term follows the index's terms; without an index it is the whole ORDER BY.
    order.append(engine.LastOrderTerm());
    return QLatin1String("SELECT ") + rowIdentity + QLatin1String(", ") +
           (fieldList_.isEmpty() ? QStringLiteral("*") : selected.join(QLatin1String(", "))) +
           QLatin1String(" FROM ") + engine.QuotedName(tableName_) +
           (conditions.isEmpty() ? QString() : QLatin1String(" WHERE ") + conditions.first()) +
           QLatin1String(" ORDER BY ") + order.join(QLatin1String(", "));
}

void TAdsTable::Open() {
    if (active_)
        return;
    TEngine& engine = Connection().Engine();
    std::vector<TIndexColumn> indexColumns;
    if (!indexName_.isEmpty())
        indexColumns = engine.ReadIndexColumns(tableName_, indexName_);
    const QString sql = SelectStatement(indexColumns, engine);
    if (!prepared_ || preparedText_ != sql) {
        // If preparing throws, prepared_ is left empty, so the next Open tries again even though
        // preparedText_ still holds the former text.
        prepared_.reset();
        prepared_ = engine.PrepareTableRows(tableName_, sql);
        preparedText_ = sql;
    }
    TEngineRows rows = prepared_->Run({});
    QStringList names = std::move(rows.Columns);
    TValueList values = std::move(rows.Values);
    std::vector<qint64> rowIds = std::move(rows.Bookmarks);

    // names holds the stored columns, without the row identity.
    const qsizetype stored = names.size();
    // With A and B listed and an index on B and C, the result holds A, B, C: stored is 3 and
    // readable 2. C then serves the searches but is not among the readable columns.
    const qsizetype readable = fieldList_.isEmpty() ? stored : fieldList_.size();
    QStringList columns = names.first(readable);
    // For each index column, in index order, its place among the stored columns; CompareKey finds
    // the key values of a row through it.
    std::vector<qsizetype> keyColumns;
    for (const TIndexColumn& column : indexColumns)
        for (qsizetype i = 0; i < stored; ++i)
            if (SameFieldName(names.at(i), column.Name)) {
                keyColumns.push_back(i);
                break;
            }
    if (keyColumns.size() != indexColumns.size())
        throw EDatabaseError(
            QStringLiteral("Index '%1' of table '%2' names a column the table lacks.")
                .arg(indexName_, tableName_));

    // The last check that can throw is behind, so a failed opening leaves the table closed and
    // empty rather than half filled.
    indexColumns_ = std::move(indexColumns);
    keyColumns_ = std::move(keyColumns);
    columns_ = std::move(columns);
    storedColumns_ = stored;
    rowCount_ = static_cast<qsizetype>(rowIds.size());
    values_ = std::move(values);
    rowIds_ = std::move(rowIds);
    active_ = true;
    position_ = 0;
    eof_ = rowCount_ == 0;
    // Reported last, when observers can already read the new rows.
    ReportRowsRead();
}

void TAdsTable::CalculateRow(qsizetype row) const {
    // Close empties this list, so the first calculation after an opening sizes both. Values start
    // out null and read as empty if no hook sets them.
    if (calculationBegun_.empty()) {
        calculationBegun_.assign(static_cast<size_t>(rowCount_), false);
        calcValues_.assign(static_cast<size_t>(rowCount_) * calcFields_.size(), QVariant());
    }
    if (calculationBegun_[static_cast<size_t>(row)])
        return;
    // Marked first: a read of the row's calculated fields from within the hook ends here.
    calculationBegun_[static_cast<size_t>(row)] = true;
    if (!OnCalcFields)
        return;
    // calculatedRow_ names the row only while the hook runs. The rollback restores the former
    // value, also on a throw, so the calculation of one row may start that of another.
    const QScopedValueRollback calculating(calculatedRow_, row);
    try {
        // Reading is const to the caller; the hook sets the row's calculated fields only.
        OnCalcFields(const_cast<TAdsTable&>(*this));
    } catch (...) {
        // The row stays marked as begun, so the hook does not run for it again; ValueAt throws
        // this kept error at later reads of its calculated fields until the table closes.
        calculationErrors_.insert(row, std::current_exception());
        throw;
    }
}

void TAdsTable::Close() {
    // Just the closing of an open table is reported; a repeated Close is silent. The prepared
    // statement stays for the next Open.
    const bool wasActive = active_;
    active_ = false;
    eof_ = true;
    position_ = 0;
    rowCount_ = 0;
    storedColumns_ = 0;
    values_.clear();
    calcValues_.clear();
    calculationBegun_.clear();
    calculationErrors_.clear();
    rowIds_.clear();
    rowOfRowId_.clear();
    columns_.clear();
    indexColumns_.clear();
    keyColumns_.clear();
    if (wasActive)
        ReportRowsRead();
}

void TAdsTable::ReleaseStatements() {
    // The connection calls this before it destroys the engine. Name, index, filter and fields are
    // kept, so a later Open can prepare the same text afresh.
    Close();
    prepared_.reset();
    preparedText_.clear();
}

void TAdsTable::RequireActive() const {
    if (!active_)
        throw EDatabaseError(QStringLiteral("Table '%1' is not open.").arg(tableName_));
}

void TAdsTable::RequireRow(int row) const {
    RequireActive();
    if (row < 0 || row >= rowCount_)
        throw EDatabaseError(QStringLiteral("Table '%1' has no row %2 (it has %3).")
                                 .arg(tableName_)
                                 .arg(row)
                                 .arg(rowCount_));
}

void TAdsTable::MoveTo(qsizetype row) {
    // The caller has checked the range. Landing on the same row still clears eof_, but observers
    // are told only of a real change.
    const bool moved = row != position_;
    position_ = row;
    eof_ = false;
    if (moved && !ControlsDisabled())
        Notify([row](TAdsTableObserver& observer) {
            observer.CurrentRowChanged(static_cast<int>(row));
        });
}

void TAdsTable::First() {
    if (rowCount_ == 0)
        eof_ = true;
    else
        MoveTo(0);
}

void TAdsTable::Next() {
    if (eof_)
        return;
    // Stepping past the last row sets eof_ alone: position_ stays on that row and observers hear
    // nothing.
    if (position_ + 1 < rowCount_)
        MoveTo(position_ + 1);
    else
        eof_ = true;
}

void TAdsTable::Last() {
    if (rowCount_ == 0)
        eof_ = true;
    else
        MoveTo(rowCount_ - 1);
}

int TAdsTable::RecNo() const {
    // Rows count from 0; -1 means that the table is closed or empty.
    return active_ && rowCount_ > 0 ? static_cast<int>(CurrentRow()) : -1;
}

void TAdsTable::SetRecNo(int row) {
    RequireRow(row);
    MoveTo(row);
}

qsizetype TAdsTable::FieldIndex(const QString& name) const {
    for (qsizetype i = 0; i < columns_.size(); ++i)
        if (SameFieldName(columns_.at(i), name))
            return i;
    // Calculated fields are numbered after the readable columns, which is how ValueAt tells them
    // apart: with 3 columns, the second calculated field is 4. A column hides a calculated field
    // of the same name.
    for (size_t i = 0; i < calcFields_.size(); ++i)
        if (SameFieldName(calcFields_[i].Name, name))
            return columns_.size() + static_cast<qsizetype>(i);
    throw EDatabaseError(QStringLiteral("Field '%1' not found.").arg(name));
}

QVariant TAdsTable::ValueAt(qsizetype row, qsizetype field) const {
    // The row width is the stored count, not the readable one: with 3 stored columns of which 2
    // are readable, field 1 of row 4 is at 4 * 3 + 1 = 13.
    if (field < columns_.size())
        return values_[static_cast<size_t>(row * storedColumns_ + field)];
    CalculateRow(row);
    if (const auto failed = calculationErrors_.constFind(row); failed != calculationErrors_.cend())
        std::rethrow_exception(failed.value());
    return calcValues_[static_cast<size_t>(row) * calcFields_.size() +
                       static_cast<size_t>(field - columns_.size())];
}

TField TAdsTable::FieldByName(const QString& name) const {
    RequireActive();
    // Looked up before the row count is tested, so a wrong name throws on an empty table too.
    const qsizetype field = FieldIndex(name);
    return rowCount_ == 0 ? TField() : TField(ValueAt(CurrentRow(), field));
}

TField TAdsTable::FieldAt(int row, const QString& name) const {
    RequireRow(row);
    return TField(ValueAt(row, FieldIndex(name)));
}

int TAdsTable::CompareKey(qsizetype row, const QStringView* key, qsizetype size) const {
    const auto first = static_cast<size_t>(row * storedColumns_);
    // Only the first `size` index columns are compared, so a short key equals every row that
    // begins with it.
    for (qsizetype i = 0; i < size; ++i) {
        const TIndexColumn& column = indexColumns_[static_cast<size_t>(i)];
        int order = CompareKeyValue(
            values_, first + static_cast<size_t>(keyColumns_[static_cast<size_t>(i)]), key[i],
            column.Collation);
        // A descending column runs from high to low, so the sign is turned to make "below" mean
        // "earlier in the index": "B" against the key "A" gives -1 here.
        if (column.Descending)
            order = -order;
        if (order != 0)
            return order;
    }
    return 0;
}

// The held rows are in index order, so a binary search finds the first one at or above the key.
qsizetype TAdsTable::FirstRowNotBelow(const QStringView* key, qsizetype size) const {
    qsizetype low = 0;
    qsizetype high = rowCount_;
    // Rows before low are below the key and rows from high on are not. With 5 rows and the answer
    // at 3, middle 2 sets low to 3, middle 4 sets high to 4 and middle 3 sets high to 3. If all
    // rows are below, the result is rowCount_.
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        if (CompareKey(middle, key, size) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

bool TAdsTable::FindKey(const QStringList& values) {
    RequireActive();
    if (values.isEmpty() || values.size() > static_cast<qsizetype>(indexColumns_.size()))
        throw EDatabaseError(
            QStringLiteral("A key of table '%1' needs 1 to %2 values in index order.")
                .arg(tableName_)
                .arg(indexColumns_.size()));
    // Holds views into the caller's strings, not copies; they are used only during this call.
    QVarLengthArray<QStringView, 8> key;
    for (const QString& value : values)
        key.append(value);
    const qsizetype row = FirstRowNotBelow(key.constData(), key.size());
    // The search may stop at a greater row, so equality is tested separately. Among duplicates the
    // first is found; on a miss the current row and eof_ stay as they were.
    if (row == rowCount_ || CompareKey(row, key.constData(), key.size()) != 0)
        return false;
    MoveTo(row);
    return true;
}

void TAdsTable::FindNearest(const QString& value) {
    RequireActive();
    if (indexColumns_.empty())
        throw EDatabaseError(QStringLiteral("Table '%1' has no active index.").arg(tableName_));
    if (value.isEmpty()) {
        First();
        return;
    }
    const QStringView key(value);
    // Only the index's first column is compared. In an ascending index of B, D and F, "C" lands on
    // D, while "G" finds no row and so goes to the last, F.
    const qsizetype row = FirstRowNotBelow(&key, 1);
    // NULL meets no comparison: a descending index keeps its empty fields at the end.
    if (row < rowCount_ &&
        !values_.IsNull(static_cast<size_t>(row * storedColumns_ + keyColumns_.front())))
        MoveTo(row);
    else
        Last();
}

TBookmark TAdsTable::GetBookmark() const {
    if (!active_ || rowCount_ == 0)
        throw EDatabaseError(QStringLiteral("Table '%1' has no current row.").arg(tableName_));
    // A bookmark is the row's identity from the engine, not its position, so it can find the row
    // again after a reopen in another order.
    return rowIds_[static_cast<size_t>(CurrentRow())];
}

void TAdsTable::GotoBookmark(TBookmark bookmark) {
    const int row = RowOfBookmark(bookmark);
    if (row < 0)
        throw EDatabaseError(QStringLiteral("The row is no longer in table '%1'.").arg(tableName_));
    MoveTo(row);
}

TBookmark TAdsTable::BookmarkAt(int row) const {
    RequireRow(row);
    return rowIds_[static_cast<size_t>(row)];
}

int TAdsTable::RowOfBookmark(TBookmark bookmark) const {
    // Built at the first need: many openings never look a bookmark up.
    if (rowOfRowId_.isEmpty() && rowCount_ > 0) {
        // Close empties the map, so positions from an earlier opening are never looked up.
        rowOfRowId_.reserve(rowCount_);
        for (qsizetype row = 0; row < rowCount_; ++row)
            rowOfRowId_.insert(rowIds_[static_cast<size_t>(row)], row);
    }
    const auto found = rowOfRowId_.constFind(bookmark);
    return found == rowOfRowId_.constEnd() ? -1 : static_cast<int>(found.value());
}

void TAdsTable::DisableControls() {
    // Calls nest: the first one notes the row, and the last matching EnableControls reports.
    if (controlsDisabled_++ == 0) {
        rowsReadWhileDisabled_ = false;
        rowWhenDisabled_ = RecNo();
    }
}

void TAdsTable::EnableControls() {
    // A call without a matching DisableControls is ignored, which keeps the counter from going
    // below 0.
    if (controlsDisabled_ == 0 || --controlsDisabled_ > 0)
        return;
    // Rows read anew outweigh a move and give one report of the final state. Otherwise only the
    // net move counts: from row 2 to 5 and back to 2 tells nothing.
    if (rowsReadWhileDisabled_) {
        rowsReadWhileDisabled_ = false;
        ReportRowsRead();
    } else if (const int row = RecNo(); row != rowWhenDisabled_ && row >= 0) {
        Notify([row](TAdsTableObserver& observer) { observer.CurrentRowChanged(row); });
    }
}

void TAdsTable::ReportRowsRead() {
    if (ControlsDisabled()) {
        // A flag is enough: EnableControls calls this again, and active_ then decides between
        // opened and closed.
        rowsReadWhileDisabled_ = true;
        return;
    }
    if (active_)
        Notify([](TAdsTableObserver& observer) { observer.TableOpened(); });
    else
        Notify([](TAdsTableObserver& observer) { observer.TableClosed(); });
}

// An observer may remove itself (or another) while it is told.
template <class Report>
void TAdsTable::Notify(Report report) {
    // The loop runs over a copy and looks each pointer up in the live list before using it. One
    // removed meanwhile is skipped; one added meanwhile waits for the next report.
    const QVarLengthArray<TAdsTableObserver*, 4> observers(observers_.begin(), observers_.end());
    for (TAdsTableObserver* observer : observers)
        if (std::find(observers_.begin(), observers_.end(), observer) != observers_.end())
            report(*observer);
}

void TAdsTable::AddObserver(TAdsTableObserver* observer) {
    // A second registration is ignored, so no report comes twice. The table does not own its
    // observers: each must be removed before it is destroyed.
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void TAdsTable::RemoveObserver(TAdsTableObserver* observer) {
    std::erase(observers_, observer);
}
