#include "SqliteEngine.h"

#include "Exception.h"
#include "NamedParameters.h"
#include "SqliteWait.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <atomic>

namespace {

QString NewConnectionName() {
    static std::atomic<unsigned> counter{0};
    return QStringLiteral("pdaselect-%1").arg(++counter);
}

// The engine's own text for a failure, as the user should see it.
QString EngineMessage(const QSqlError& error) {
    const QString engine = error.databaseText();
    return engine.isEmpty() ? error.text() : engine;
}

// A forward-only statement; throws EDatabaseError with the engine's message when it does not
// compile (a missing table or column among others).
QSqlQuery PrepareStatement(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw EDatabaseError(EngineMessage(query.lastError()));
    return query;
}

void ExecStatement(QSqlQuery& query) {
    if (!query.exec())
        throw EDatabaseError(EngineMessage(query.lastError()));
}

// Steps through the whole result, calling onRow on each row. The engine reports a failure to
// read on (a damaged page, a busy or vanished file) as the end of the rows: that is thrown as
// EDatabaseError with the engine's message, so that a result is never silently cut short.
template <class OnRow>
void ReadEveryRow(QSqlQuery& query, OnRow&& onRow) {
    while (query.next())
        onRow();
    if (query.lastError().isValid())
        throw EDatabaseError(EngineMessage(query.lastError()));
}

// A prepared statement, bound and run afresh each time; finished after each run, so that it
// holds back none of the firm product's writers.
class TSqliteStatement : public TEngineStatement {
public:
    // With namesRows, the first column is the rowid, each row's bookmark.
    TSqliteStatement(const QSqlDatabase& db, const QString& sql,
                     std::vector<qsizetype> placeholders, bool namesRows, TReadingMonitor& monitor)
        : db_(db), query_(PrepareStatement(db, sql)), placeholders_(std::move(placeholders)),
          namesRows_(namesRows), monitor_(monitor) {}

    TEngineRows Run(const std::vector<QString>& params) override {
        // Refused first while another statement waits, before the query is bound or reset.
        const TSqliteWait wait(db_, monitor_);
        for (size_t i = 0; i < placeholders_.size(); ++i)
            query_.bindValue(static_cast<int>(i), params[static_cast<size_t>(placeholders_[i])]);
        const auto release = qScopeGuard([this] { query_.finish(); });
        TEngineRows rows;
        try {
            ExecStatement(query_);
            // A table's "*" is read anew each time, since the table may have changed meanwhile.
            if (columns_.isEmpty() || namesRows_) {
                const QSqlRecord record = query_.record();
                columns_.clear();
                for (int i = namesRows_ ? 1 : 0; i < record.count(); ++i)
                    columns_.append(record.fieldName(i));
            }
            rows.Columns = columns_;
            const int first = namesRows_ ? 1 : 0;
            const int end = first + static_cast<int>(columns_.size());
            // The engine cannot tell the rows ahead; the last run's count spares most regrowth.
            rows.Values.reserve(static_cast<size_t>(rowsLastRun_ * columns_.size()));
            if (namesRows_)
                rows.Bookmarks.reserve(static_cast<size_t>(rowsLastRun_));
            ReadEveryRow(query_, [&] {
                if (namesRows_)
                    rows.Bookmarks.push_back(query_.value(0).toLongLong());
                for (int i = first; i < end; ++i)
                    rows.Values.push_back(query_.value(i));
                ++rows.RowCount;
            });
            rowsLastRun_ = rows.RowCount;
        } catch (const EDatabaseError&) {
            wait.ThrowIfInterrupted();
            throw;
        }
        return rows;
    }

private:
    QSqlDatabase db_;
    QSqlQuery query_;
    // For each "?" of the statement in order, its parameter's index.
    std::vector<qsizetype> placeholders_;
    bool namesRows_;
    TReadingMonitor& monitor_;
    QStringList columns_;
    qsizetype rowsLastRun_ = 0;
};

const QByteArray SqliteHeader("SQLite format 3\0", 16);

// Shows the bytes as text where they are printable ASCII, else as \xNN.
QString ShownBytes(const QByteArray& bytes) {
    QString shown;
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        if (code >= 0x20 && code < 0x7f && code != '\\')
            shown += QLatin1Char(byte);
        else
            shown += QStringLiteral("\\x%1").arg(code, 2, 16, QLatin1Char('0'));
    }
    return shown;
}

bool IsText(const QByteArray& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char byte) {
        const auto code = static_cast<unsigned char>(byte);
        return code >= 0x20 || code == '\t' || code == '\n' || code == '\r';
    });
}

// SQLite connects to an empty or foreign file without a word and fails only at the first
// statement, or reads from a FIFO without end: such a file is refused before the engine sees it.
void RequireSqliteFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return; // the engine reports it
    const QString expected = QStringLiteral(
        "; an SQLite database or a PostgreSQL connection URI (postgresql://host/database) "
        "was expected.");
    if (info.isDir())
        throw EDatabaseError(QStringLiteral("\"%1\" is a folder").arg(info.fileName()) + expected);
    if (!info.isFile())
        throw EDatabaseError(QStringLiteral("\"%1\" is not a regular file").arg(info.fileName()) +
                             expected);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return; // the engine reports it
    const QByteArray header = file.read(SqliteHeader.size());
    if (header == SqliteHeader)
        return;
    if (file.size() == 0)
        throw EDatabaseError(QStringLiteral("\"%1\" is empty (0 bytes)").arg(info.fileName()) +
                             expected);
    // A text file may hold a password typed into it by mistake: its bytes are not shown.
    if (IsText(header))
        throw EDatabaseError(QStringLiteral("\"%1\" holds %2 bytes of text without a PostgreSQL "
                                            "connection URI on its first line that is neither "
                                            "blank nor a \"#\" comment")
                                 .arg(info.fileName())
                                 .arg(file.size()) +
                             expected);
    throw EDatabaseError(QStringLiteral("\"%1\" holds %2 bytes beginning with \"%3\"")
                             .arg(info.fileName())
                             .arg(file.size())
                             .arg(ShownBytes(header)) +
                         expected);
}

TKeyCollation CollationOf(const QString& name, const QString& index, const QString& table) {
    if (name.compare(QLatin1String("BINARY"), Qt::CaseInsensitive) == 0)
        return TKeyCollation::Binary;
    if (name.compare(QLatin1String("NOCASE"), Qt::CaseInsensitive) == 0)
        return TKeyCollation::NoCase;
    if (name.compare(QLatin1String("RTRIM"), Qt::CaseInsensitive) == 0)
        return TKeyCollation::RTrim;
    throw IndexUsesAnUnsearchableCollation(index, table, name);
}

} // namespace

TSqliteEngine::TSqliteEngine(const QString& path, bool readOnly, TReadingMonitor& monitor)
    : monitor_(monitor), connectionName_(NewConnectionName()) {
    auto removeOnFailure = qScopeGuard([this] { RemoveConnection(); });
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
    RequireSqliteFile(path);
    db_.setDatabaseName(path);
    if (readOnly)
        db_.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!db_.open())
        throw EDatabaseError(EngineMessage(db_.lastError()));
    {
        // SQLite opens lazily: reading the schema is what shows a damaged file.
        QSqlQuery probe =
            PrepareStatement(db_, QStringLiteral("SELECT count(*) FROM sqlite_master"));
        ExecStatement(probe);
        ReadEveryRow(probe, [] {});
    }
    removeOnFailure.dismiss();
}

TSqliteEngine::~TSqliteEngine() {
    RemoveConnection();
}

void TSqliteEngine::RemoveConnection() {
    db_.close();
    // Qt lets go of a connection only once no handle of it is left.
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName_);
}

std::unique_ptr<TEngineStatement> TSqliteEngine::Prepare(const TPositionalStatement& statement) {
    return std::make_unique<TSqliteStatement>(db_, statement.Text, statement.Placeholders, false,
                                              monitor_);
}

std::unique_ptr<TEngineStatement> TSqliteEngine::PrepareTableRows(const QString& /*table*/,
                                                                  const QString& sql) {
    return std::make_unique<TSqliteStatement>(db_, sql, std::vector<qsizetype>(), true, monitor_);
}

QString TSqliteEngine::QuotedName(const QString& identifier) const {
    return QuotedIdentifier(identifier);
}

QString TSqliteEngine::RowIdentity(const QString& /*table*/) {
    return QStringLiteral("rowid");
}

QString TSqliteEngine::LastOrderTerm() const {
    return QStringLiteral("rowid");
}

void TSqliteEngine::BeginReadTransaction() {
    if (!db_.transaction())
        throw EDatabaseError(EngineMessage(db_.lastError()));
}

void TSqliteEngine::EndReadTransaction() {
    if (!db_.commit())
        db_.rollback();
}

std::vector<TIndexColumn> TSqliteEngine::ReadIndexColumns(const QString& table,
                                                          const QString& index) {
    QSqlQuery found =
        PrepareStatement(db_, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' "
                                             "AND name = ? COLLATE NOCASE"));
    found.addBindValue(QString(table + QLatin1Char('.') + index));
    ExecStatement(found);
    QString stored;
    ReadEveryRow(found, [&] { stored = found.value(0).toString(); });
    if (stored.isEmpty()) {
        // A missing table is reported as the engine reports it, not as a missing index.
        PrepareStatement(db_, QLatin1String("SELECT * FROM ") + QuotedIdentifier(table));
        throw IndexNotFound(index, table);
    }
    QSqlQuery info = PrepareStatement(
        db_, QStringLiteral("PRAGMA index_xinfo(%1)").arg(QuotedIdentifier(stored)));
    ExecStatement(info);
    std::vector<TIndexColumn> columns;
    ReadEveryRow(info, [&] {
        if (info.value(QStringLiteral("key")).toInt() != 1)
            return;
        TIndexColumn column;
        column.Name = info.value(QStringLiteral("name")).toString();
        column.CollationName = info.value(QStringLiteral("coll")).toString();
        column.Descending = info.value(QStringLiteral("desc")).toInt() != 0;
        if (column.Name.isEmpty())
            throw IndexOrdersByAnExpression(index, table);
        column.Collation = CollationOf(column.CollationName, index, table);
        column.OrderTerm = QuotedIdentifier(column.Name) + QLatin1String(" COLLATE ") +
                           column.CollationName +
                           (column.Descending ? QLatin1String(" DESC") : QLatin1String(""));
        columns.push_back(std::move(column));
    });
    return columns;
}
