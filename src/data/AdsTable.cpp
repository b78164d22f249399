#include "AdsTable.h"

#include "AdsConnection.h"
#include "EngineError.h"
#include "Exception.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>

#include <utility>

namespace {

QString Quoted(const QString& identifier) {
    QString escaped = identifier;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QSqlQuery Run(TAdsConnection& connection, const QString& sql, const QVariantList& values = {}) {
    QSqlQuery query(connection.Database());
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw EDatabaseError(EngineMessage(query.lastError()));
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw EDatabaseError(EngineMessage(query.lastError()));
    return query;
}

// The filter language compares a field with NULL to test for an empty field.
QString FilterCondition(const QString& expression) {
    static const QRegularExpression isNull(QStringLiteral(R"(^\s*(\w+)\s*=\s*NULL\s*$)"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = isNull.match(expression);
    if (!match.hasMatch())
        throw EDatabaseError(QStringLiteral("Unsupported filter expression: %1").arg(expression));
    return Quoted(match.captured(1)) + QLatin1String(" IS NULL");
}

} // namespace

TAdsTable::TAdsTable(TAdsConnection& connection) : TAdsDataSet(connection) {}

TAdsTable::~TAdsTable() = default;

void TAdsTable::RequireClosedOrReopen(const std::function<void()>& change) {
    const bool wasActive = active_;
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
    calcFields_.push_back({name, size, QString()});
}

void TAdsTable::SetCalcField(const QString& name, const QString& value) {
    for (TCalcField& field : calcFields_)
        if (field.Name.compare(name, Qt::CaseInsensitive) == 0) {
            field.Value = value.left(field.Size);
            return;
        }
    throw EDatabaseError(QStringLiteral("Field '%1' not found.").arg(name));
}

std::vector<TAdsTable::TIndexColumn> TAdsTable::ReadIndexColumns() const {
    std::vector<TIndexColumn> columns;
    if (indexName_.isEmpty())
        return columns;
    QSqlQuery found = Run(Connection(),
                          QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' "
                                         "AND name = ? COLLATE NOCASE"),
                          QVariantList{QString(tableName_ + QLatin1Char('.') + indexName_)});
    if (!found.next())
        throw EDatabaseError(
            QStringLiteral("Index '%1' of table '%2' not found.").arg(indexName_, tableName_));
    QSqlQuery info =
        Run(Connection(),
            QStringLiteral("PRAGMA index_xinfo(%1)").arg(Quoted(found.value(0).toString())));
    while (info.next()) {
        if (info.value(QStringLiteral("key")).toInt() != 1)
            continue;
        columns.push_back({info.value(QStringLiteral("name")).toString(),
                           info.value(QStringLiteral("coll")).toString(),
                           info.value(QStringLiteral("desc")).toInt() != 0});
    }
    return columns;
}

QString TAdsTable::WhereClause(const QString& condition) const {
    QStringList parts;
    if (filtered_ && !filter_.isEmpty())
        parts.append(FilterCondition(filter_));
    if (!condition.isEmpty())
        parts.append(condition);
    return parts.isEmpty() ? QString()
                           : QLatin1String(" WHERE ") + parts.join(QLatin1String(" AND "));
}

QString TAdsTable::OrderClause() const {
    QStringList terms;
    for (const TIndexColumn& column : indexColumns_)
        terms.append(Quoted(column.Name) + QLatin1String(" COLLATE ") + column.Collation +
                     (column.Descending ? QLatin1String(" DESC") : QLatin1String("")));
    terms.append(QStringLiteral("rowid"));
    return QLatin1String(" ORDER BY ") + terms.join(QLatin1String(", "));
}

void TAdsTable::Open() {
    if (active_)
        return;
    indexColumns_ = ReadIndexColumns();
    QStringList selected;
    for (const QString& field : fieldList_)
        selected.append(Quoted(field));
    const QString sql =
        QLatin1String("SELECT rowid, ") +
        (selected.isEmpty() ? QStringLiteral("*") : selected.join(QLatin1String(", "))) +
        QLatin1String(" FROM ") + Quoted(tableName_) + WhereClause(QString()) + OrderClause();
    QSqlQuery query = Run(Connection(), sql);
    const QSqlRecord record = query.record();
    columns_.clear();
    for (int i = 1; i < record.count(); ++i)
        columns_.append(record.fieldName(i));
    const int columnCount = static_cast<int>(columns_.size());
    while (query.next()) {
        const qint64 rowId = query.value(0).toLongLong();
        positionOfRowId_.insert(rowId, static_cast<qsizetype>(rowIds_.size()));
        rowIds_.push_back(rowId);
        QVariantList row;
        row.reserve(columnCount);
        for (int i = 1; i <= columnCount; ++i)
            row.append(query.value(i));
        rows_.push_back(std::move(row));
    }
    active_ = true;
    for (position_ = 0; position_ < static_cast<qsizetype>(rows_.size()); ++position_) {
        Calculate();
        QStringList values;
        for (const TCalcField& field : calcFields_)
            values.append(field.Value);
        calcRows_.push_back(values);
    }
    position_ = 0;
    const int disabled = controlsDisabled_;
    controlsDisabled_ = 1;
    First();
    controlsDisabled_ = disabled;
    NotifyOpened();
}

void TAdsTable::NotifyOpened() {
    if (controlsDisabled_ > 0) {
        pendingOpened_ = true;
        return;
    }
    for (TAdsTableObserver* observer : observers_)
        observer->TableOpened();
}

void TAdsTable::NotifyClosed() {
    if (controlsDisabled_ > 0) {
        pendingOpened_ = true;
        return;
    }
    for (TAdsTableObserver* observer : observers_)
        observer->TableClosed();
}

void TAdsTable::NotifyMoved() {
    if (controlsDisabled_ > 0) {
        pendingMoved_ = true;
        return;
    }
    for (TAdsTableObserver* observer : observers_)
        observer->CurrentRowChanged(RecNo());
}

void TAdsTable::SetRecNo(int row) {
    if (row < 0 || row >= RecordCount())
        throw EDatabaseError(QStringLiteral("Row out of range."));
    MoveTo(row);
}

TField TAdsTable::FieldAt(int row, const QString& name) const {
    for (qsizetype i = 0; i < columns_.size(); ++i)
        if (columns_.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return TField(rows_[static_cast<size_t>(row)].at(i));
    for (size_t i = 0; i < calcFields_.size(); ++i)
        if (calcFields_[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return TField(calcRows_[static_cast<size_t>(row)].at(static_cast<qsizetype>(i)));
    throw EDatabaseError(QStringLiteral("Field '%1' not found.").arg(name));
}

void TAdsTable::Close() {
    const bool wasActive = active_;
    calcRows_.clear();
    active_ = false;
    eof_ = true;
    position_ = 0;
    rows_.clear();
    rowIds_.clear();
    positionOfRowId_.clear();
    columns_.clear();
    findKeyStatement_.reset();
    findNearestStatement_.reset();
    if (wasActive)
        NotifyClosed();
}

void TAdsTable::ReleaseStatements() {
    Close();
}

void TAdsTable::MoveTo(qsizetype position) {
    const bool moved = position_ != position || eof_;
    position_ = position;
    eof_ = false;
    for (size_t i = 0;
         i < calcFields_.size() && position_ < static_cast<qsizetype>(calcRows_.size()); ++i)
        calcFields_[i].Value =
            calcRows_[static_cast<size_t>(position_)].at(static_cast<qsizetype>(i));
    if (moved)
        NotifyMoved();
}

void TAdsTable::Calculate() {
    for (TCalcField& field : calcFields_)
        field.Value.clear();
    if (OnCalcFields && !rows_.empty())
        OnCalcFields(*this);
}

void TAdsTable::First() {
    if (rows_.empty())
        eof_ = true;
    else
        MoveTo(0);
}

void TAdsTable::Next() {
    if (eof_)
        return;
    if (position_ + 1 < static_cast<qsizetype>(rows_.size()))
        MoveTo(position_ + 1);
    else
        eof_ = true;
}

void TAdsTable::Last() {
    if (rows_.empty())
        eof_ = true;
    else
        MoveTo(static_cast<qsizetype>(rows_.size()) - 1);
}

TField TAdsTable::FieldByName(const QString& name) const {
    if (!active_)
        throw EDatabaseError(QStringLiteral("Table '%1' is not open.").arg(tableName_));
    for (qsizetype i = 0; i < columns_.size(); ++i)
        if (columns_.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return rows_.empty() ? TField() : TField(rows_[position_].at(i));
    for (const TCalcField& field : calcFields_)
        if (field.Name.compare(name, Qt::CaseInsensitive) == 0)
            return rows_.empty() ? TField() : TField(field.Value);
    throw EDatabaseError(QStringLiteral("Field '%1' not found.").arg(name));
}

QSqlQuery& TAdsTable::SearchStatement(std::optional<QSqlQuery>& statement,
                                      const QString& condition) {
    if (!statement) {
        QSqlQuery query(Connection().Database());
        query.setForwardOnly(true);
        const QString sql = QLatin1String("SELECT rowid FROM ") + Quoted(tableName_) +
                            WhereClause(condition) + OrderClause() + QLatin1String(" LIMIT 1");
        if (!query.prepare(sql))
            throw EDatabaseError(EngineMessage(query.lastError()));
        statement = std::move(query);
    }
    return *statement;
}

bool TAdsTable::MoveToRowId(qint64 rowId) {
    const auto found = positionOfRowId_.constFind(rowId);
    if (found == positionOfRowId_.constEnd())
        return false;
    MoveTo(found.value());
    return true;
}

bool TAdsTable::FindKey(const QStringList& values) {
    if (!active_)
        throw EDatabaseError(QStringLiteral("Table '%1' is not open.").arg(tableName_));
    if (values.isEmpty() || values.size() > static_cast<qsizetype>(indexColumns_.size()))
        throw EDatabaseError(
            QStringLiteral("A key of table '%1' needs 1 to %2 values in index order.")
                .arg(tableName_)
                .arg(indexColumns_.size()));
    if (findKeyArity_ != values.size())
        findKeyStatement_.reset();
    findKeyArity_ = values.size();
    QStringList terms;
    for (qsizetype i = 0; i < values.size(); ++i)
        terms.append(Quoted(indexColumns_[static_cast<size_t>(i)].Name) +
                     QLatin1String(" = ? COLLATE ") +
                     indexColumns_[static_cast<size_t>(i)].Collation);
    QSqlQuery& query = SearchStatement(findKeyStatement_, terms.join(QLatin1String(" AND ")));
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(static_cast<int>(i), values.at(i));
    if (!query.exec())
        throw EDatabaseError(EngineMessage(query.lastError()));
    const bool found = query.next() && MoveToRowId(query.value(0).toLongLong());
    query.finish();
    return found;
}

void TAdsTable::FindNearest(const QString& value) {
    if (!active_)
        throw EDatabaseError(QStringLiteral("Table '%1' is not open.").arg(tableName_));
    if (indexColumns_.empty())
        throw EDatabaseError(QStringLiteral("Table '%1' has no active index.").arg(tableName_));
    if (value.isEmpty()) {
        First();
        return;
    }
    const TIndexColumn& first = indexColumns_.front();
    QSqlQuery& query = SearchStatement(
        findNearestStatement_,
        Quoted(first.Name) +
            (first.Descending ? QLatin1String(" <= ? COLLATE ") : QLatin1String(" >= ? COLLATE ")) +
            first.Collation);
    query.bindValue(0, value);
    if (!query.exec())
        throw EDatabaseError(EngineMessage(query.lastError()));
    const bool found = query.next() && MoveToRowId(query.value(0).toLongLong());
    query.finish();
    if (!found)
        Last();
}

TBookmark TAdsTable::GetBookmark() const {
    if (!active_ || rows_.empty())
        throw EDatabaseError(QStringLiteral("Table '%1' has no current row.").arg(tableName_));
    return rowIds_[static_cast<size_t>(position_)];
}

void TAdsTable::GotoBookmark(TBookmark bookmark) {
    if (!MoveToRowId(bookmark))
        throw EDatabaseError(QStringLiteral("The row is no longer in table '%1'.").arg(tableName_));
}

void TAdsTable::EnableControls() {
    if (controlsDisabled_ > 0)
        --controlsDisabled_;
    if (controlsDisabled_ > 0)
        return;
    const bool opened = std::exchange(pendingOpened_, false);
    const bool moved = std::exchange(pendingMoved_, false);
    if (opened) {
        for (TAdsTableObserver* observer : observers_)
            active_ ? observer->TableOpened() : observer->TableClosed();
    } else if (moved) {
        NotifyMoved();
    }
}
