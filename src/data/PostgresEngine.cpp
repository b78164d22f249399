/*
 * Runs the library's queries and table reads on a PostgreSQL server through libpq, over one
 * connection that is opened anew when found lost outside a read transaction. A statement first
 * passes BeforeStatement, which checks the connection, then Run, and after success AfterStatement,
 * which restores session settings. The engine's session_ number grows with each connection, and a
 * prepared statement compares its own copy to learn that it must be prepared again. Index columns,
 * row identities and bookmarks are worked out here too, so that rows arrive in the order and with
 * the identities that the client-side searches count on.
 */
#include "PostgresEngine.h"

#include "Exception.h"
#include "NamedParameters.h"
#include "PostgresSession.h"
#include "PostgresWait.h"
#include "ReadingStep.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>
#include <libpq-fe.h>
#include <memory>
#include <poll.h>
#include <utility>

namespace {

// Caps what ReadServerPointer reads, so a large file of another kind is not loaded whole.
constexpr qint64 LongestPointer = 64 * 1024;

// Type identifiers of pg_type that are read as other than text.
enum : Oid { BoolOid = 16, ByteaOid = 17, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23, OidOid = 26 };

bool IsServerUri(const QString& line) {
    return line.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           line.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

// Values arrive in text format, as both execution calls ask for result format 0, and are parsed by
// column type. A NULL becomes a null byte array for bytea and a null string for every other type,
// integers included.
QVariant ValueOf(const PGresult* result, int row, int column, Oid type) {
    if (PQgetisnull(result, row, column)) {
        if (type == ByteaOid)
            return QVariant(QMetaType(QMetaType::QByteArray));
        return QVariant(QMetaType(QMetaType::QString));
    }
    const char* text = PQgetvalue(result, row, column);
    switch (type) {
    case BoolOid:
        return QVariant(text[0] == 't' ? 1 : 0);
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
    case OidOid:
        return QVariant(QByteArray(text).toLongLong());
    case ByteaOid: {
        size_t size = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
        if (!bytes)
            throw EDatabaseError(QStringLiteral("Out of memory reading a binary field."));
        // libpq allocated the buffer, so libpq must free it; the guard does so even if copying
        // into the QByteArray throws.
        const auto release = qScopeGuard([bytes] { PQfreemem(bytes); });
        return QVariant(
            QByteArray(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size)));
    }
    default:
        return QVariant(QString::fromUtf8(text, PQgetlength(result, row, column)));
    }
}

// With bookmarks, the first column is a row identity, numbered into Bookmarks.
TEngineRows RowsOf(const PGresult* result, TRowBookmarks* bookmarks = nullptr) {
    TEngineRows rows;
    // With bookmarks, column 0 goes to Bookmarks alone. A result of three columns then gives two
    // Columns and two values per row, and types[0] belongs to result column 1, hence the c - first
    // below.
    const int first = bookmarks ? 1 : 0;
    const int columns = PQnfields(result);
    std::vector<Oid> types;
    for (int c = first; c < columns; ++c) {
        rows.Columns.append(QString::fromUtf8(PQfname(result, c)));
        types.push_back(PQftype(result, c));
    }
    rows.RowCount = PQntuples(result);
    rows.Values.reserve(static_cast<size_t>(rows.RowCount) * types.size());
    if (bookmarks)
        rows.Bookmarks.reserve(static_cast<size_t>(rows.RowCount));
    for (int r = 0; r < rows.RowCount; ++r) {
        if (bookmarks)
            rows.Bookmarks.push_back(bookmarks->BookmarkOf(
                QByteArrayView(PQgetvalue(result, r, 0), PQgetlength(result, r, 0))));
        for (int c = first; c < columns; ++c)
            rows.Values.push_back(ValueOf(result, r, c, types[static_cast<size_t>(c - first)]));
    }
    return rows;
}

// The result of a statement that the server carried out; EDatabaseError with its failure, never
// an empty one, otherwise. The session is read only once the statement has run, which may have
// given it up.
TResult Succeeded(const TServerSession& session, TResult result) {
    // A null result reads as PGRES_FATAL_ERROR, so a statement that yielded no result at all also
    // ends in the exception.
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
        throw EDatabaseError(ServerFailure(session.get(), result.get()));
    return result;
}

// The parameters as libpq takes them: text, NULL for none.
struct TParamTexts {
    explicit TParamTexts(const std::vector<QString>& params) {
        for (const QString& param : params)
            utf8.push_back(param.toUtf8());
        // The pointers borrow from utf8, so this object must live until the statement has been
        // sent.
        for (const QByteArray& text : utf8)
            pointers.push_back(text.constData());
    }
    int Count() const { return static_cast<int>(pointers.size()); }
    std::vector<QByteArray> utf8;
    std::vector<const char*> pointers;
};

// Lowers A to Z only, as the server does with unquoted names: "ClientID" becomes "clientid", while
// a letter such as "Ä" stays as it is.
QString FoldedName(const QString& identifier) {
    QString folded = identifier;
    for (QChar& c : folded)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return folded;
}

} // namespace

// The first line that is neither blank nor a # comment decides: it is returned if it is a server
// URI, and otherwise the file is no pointer, even if a URI follows further down.
std::optional<QString> ReadServerPointer(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = file.read(LongestPointer);
    for (const QString& rawLine : QString::fromUtf8(head).split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        return IsServerUri(line) ? std::optional<QString>(line) : std::nullopt;
    }
    return std::nullopt;
}

// The statement keeps a reference to the engine and a pointer to its bookmarks, so it must be
// destroyed before the engine. BeforeStatement runs first because preparing needs a living
// session.
TPostgresStatement::TPostgresStatement(TPostgresEngine& server, const QString& sql,
                                       TRowBookmarks* bookmarks)
    : server_(server), sql_(sql.toUtf8()), bookmarks_(bookmarks),
      maySetSettings_(MaySetSettings(sql_)) {
    server_.BeforeStatement();
    Prepare();
}

TPostgresStatement::~TPostgresStatement() {
    // A session that cannot free a statement frees it when it ends.
    if (session_ == server_.session_ && PQstatus(server_.connection_.get()) == CONNECTION_OK)
        PQclear(PQexec(server_.connection_.get(), QByteArray("DEALLOCATE " + name_).constData()));
}

// Also called by Execute after a reconnection. The session number is stored only once the server
// has accepted the text, so after a failure here the numbers still differ and the next Execute
// prepares again.
void TPostgresStatement::Prepare() {
    name_ = server_.NextStatementName();
    Succeeded(server_.connection_, server_.Run([&](PGconn* connection) {
        // No parameter types are given; the server infers each from its place in the text.
        return PQsendPrepare(connection, name_.constData(), sql_.constData(), 0, nullptr);
    }));
    session_ = server_.session_;
}

// The order matters: BeforeStatement may connect anew and so change the engine's session number,
// which must happen before it is compared.
TResult TPostgresStatement::Execute(int count, const char* const* params) {
    server_.BeforeStatement();
    // A session connected anew knows none of the statements of the one it replaced.
    if (session_ != server_.session_)
        Prepare();
    TResult result = Succeeded(server_.connection_, server_.Run([&](PGconn* connection) {
        return PQsendQueryPrepared(connection, name_.constData(), count, params, nullptr, nullptr,
                                   0);
    }));
    // This can throw, and the result is then freed without its rows being handed out.
    server_.AfterStatement(maySetSettings_);
    return result;
}

TEngineRows TPostgresStatement::Run(const std::vector<QString>& params) {
    const TParamTexts texts(params);
    // RowsOf copies everything while the temporary result is alive; it is freed at the end of this
    // statement.
    return RowsOf(Execute(texts.Count(), texts.pointers.data()).get(), bookmarks_);
}

// Gives equal identities the same number across reads. Say A, B, C got 1, 2, 3. On the next read
// lastGiven_ is 3, beyond the list, so A is found in the hash as 1; then identities_[1] is B,
// which returns 2 without hashing, and C follows as 3.
qint64 TRowBookmarks::BookmarkOf(QByteArrayView identity) {
    // A table read again in the same order meets its rows in the order they were numbered.
    const auto next = static_cast<size_t>(lastGiven_);
    if (next < identities_.size() && identities_[next] == identity)
        return ++lastGiven_;
    auto known = bookmarks_.constFind(identity);
    if (known == bookmarks_.constEnd()) {
        const QByteArrayView kept = Keep(identity);
        identities_.push_back(kept);
        // The size is taken after the append, so bookmark n belongs to identities_[n - 1]. The
        // shortcut above relies on this: lastGiven_ used as an index points at the identity
        // numbered next.
        known = bookmarks_.insert(kept, static_cast<qint64>(identities_.size()));
    }
    lastGiven_ = known.value();
    return lastGiven_;
}

// Copies the bytes into a block that stays in place, because identities_ and the hash keys are
// mere views of them; a growing blocks_ moves only the pointers. With 100 bytes left, a 120-byte
// identity opens a new block of 65536, leaving 65416, and the old 100 stay unused. An identity
// larger than a block gets one of its own size.
QByteArrayView TRowBookmarks::Keep(QByteArrayView identity) {
    if (blockLeft_ < identity.size()) {
        constexpr qsizetype BlockSize = 64 * 1024;
        blockLeft_ = std::max(BlockSize, identity.size());
        blocks_.push_back(std::make_unique<char[]>(static_cast<size_t>(blockLeft_)));
        blockFree_ = blocks_.back().get();
    }
    const QByteArrayView kept(blockFree_, identity.size());
    std::copy(identity.begin(), identity.end(), blockFree_);
    blockFree_ += identity.size();
    blockLeft_ -= identity.size();
    return kept;
}

// The login is built once and kept, since Connect uses it again after a lost connection. The
// monitor is held by reference and must outlive the engine.
TPostgresEngine::TPostgresEngine(const QString& uri, const QString& user, const QString& password,
                                 TReadingMonitor& monitor)
    : monitor_(monitor), limits_(monitor.StatementTimeoutSeconds),
      login_(ServerLoginFor(uri, user, password,
                            KeepaliveParameters(monitor.StatementTimeoutSeconds),
                            limits_.Options())) {
    Connect();
}

TPostgresEngine::~TPostgresEngine() = default;

void TPostgresEngine::Connect() {
    // The old session is dropped first. If connecting then throws, connection_ stays null, which
    // PQstatus reports as bad, so the next statement tries again.
    connection_.reset();
    connection_ = ConnectToServer(login_);
    ++session_;
    // The server's notices are no business of the host's output; the last one, which may say
    // why the server is about to end the session, goes into the message of a lost connection.
    PQsetNoticeReceiver(
        connection_.get(),
        [](void* server, const PGresult* notice) {
            // The receiver holds this engine's address, so the engine must not move while the
            // connection lives.
            static_cast<TPostgresEngine*>(server)->lastNotice_ = ServerFailure(nullptr, notice);
        },
        this);
    try {
        // Settings the environment sends at the start (PGDATESTYLE) outweigh the options.
        if (SessionSettingsDrifted(connection_.get()))
            HoldSessionSettings();
        RequireByteOrder();
    } catch (...) {
        // A session that failed its checks is not kept: otherwise the next BeforeStatement would
        // find it in order and use it.
        connection_.reset();
        throw;
    }
}

// Uses PQexec directly, not Exec: Exec ends in AfterStatement, which calls this method and could
// recurse.
void TPostgresEngine::HoldSessionSettings() {
    const TResult result(PQexec(connection_.get(), SessionSettingsStatement().constData()),
                         &PQclear);
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK)
        throw EDatabaseError(ServerFailure(connection_.get(), result.get()));
}

// CompareInCollation orders key texts by code point, which for UTF-8 is byte order, so the server
// must sort the same way or searches in the held rows would miss. The database's own collation is
// checked first, then columns that name another.
void TPostgresEngine::RequireByteOrder() {
    const TEngineRows database = Exec(QStringLiteral(
        "SELECT datname::text, datlocprovider::text, datcollate, coalesce(daticulocale, '') "
        "FROM pg_database WHERE datname = current_database()"));
    if (database.RowCount == 0)
        return;
    const QString provider = database.Values[1].toString();
    const QString collate = database.Values[2].toString();
    if (provider != QLatin1String("c") || !IsByteOrder(collate))
        throw EDatabaseError(
            QStringLiteral("The firm database \"%1\" sorts by the %2 locale \"%3\", not by "
                           "character code as the library reads it. Create it with LOCALE_PROVIDER "
                           "libc LC_COLLATE 'C' LC_CTYPE 'C'.")
                .arg(database.Values[0].toString(),
                     provider == QLatin1String("i") ? QStringLiteral("ICU")
                                                    : QStringLiteral("libc"),
                     provider == QLatin1String("i") ? database.Values[3].toString() : collate));
    // Finds the first offending column of the public schema by table name and position. Columns
    // with the default collation pass, as the database's was checked above, and so does a libc
    // collation of any name whose locale is C or POSIX.
    const TEngineRows columns = Exec(QStringLiteral(
        "SELECT t.relname::text, a.attname::text, c.collname::text FROM pg_attribute a "
        "JOIN pg_class t ON t.oid = a.attrelid JOIN pg_collation c ON c.oid = a.attcollation "
        "WHERE t.relkind IN ('r', 'p', 'v', 'm') AND t.relnamespace = 'public'::regnamespace "
        "AND a.attnum > 0 AND NOT a.attisdropped AND c.collname <> 'default' "
        "AND NOT (c.collprovider = 'c' AND c.collcollate IN ('C', 'POSIX')) "
        "ORDER BY t.relname, a.attnum LIMIT 1"));
    if (columns.RowCount > 0)
        throw EDatabaseError(
            QStringLiteral("The column %1.%2 of the firm database sorts by the collation %3, not "
                           "by character code as the library reads it. Give it the database's "
                           "own collation or \"C\".")
                .arg(columns.Values[0].toString(), columns.Values[1].toString(),
                     columns.Values[2].toString()));
}

bool TPostgresEngine::IsByteOrder(const QString& collation) {
    return collation == QLatin1String("C") || collation == QLatin1String("POSIX");
}

// A lost session is replaced silently between steps but not inside a read transaction: a new
// session would read another snapshot, and rows of two states would be mixed.
void TPostgresEngine::BeforeStatement() {
    if (PQstatus(connection_.get()) == CONNECTION_OK && !FoundLost())
        return;
    if (inReadTransaction_) {
        lostInReadTransaction_ = true;
        throw EDatabaseError(
            QStringLiteral("The connection to the firm's server was lost while this step read "
                           "from it (%1). What was read before stays; the next step connects "
                           "again.")
                .arg(LostReason()));
    }
    Connect();
}

bool TPostgresEngine::FoundLost() {
    // An idle session that the server has ended has its last words and the end of the stream
    // waiting on the socket.
    lastNotice_.clear();
    // The poll does not wait. One read may bring only the server's last message and a later one
    // the end of the stream that marks the connection bad, hence several rounds; the limit ends
    // the loop if data keeps coming.
    for (int reads = 0; reads < 4; ++reads) {
        pollfd waiting{PQsocket(connection_.get()), POLLIN, 0};
        if (::poll(&waiting, 1, 0) <= 0)
            break;
        if (!PQconsumeInput(connection_.get()))
            break;
    }
    if (PQstatus(connection_.get()) == CONNECTION_OK)
        return false;
    // Reads what came before the end of the stream, the server's last words among it, into the
    // notice receiver.
    PQclear(PQgetResult(connection_.get()));
    return true;
}

QString TPostgresEngine::LostReason() const {
    return lastNotice_.isEmpty() ? ServerFailure(connection_.get(), nullptr) : lastNotice_;
}

void TPostgresEngine::AfterStatement(bool maySetSettings) {
    // A session given up after its statement answered has nothing left to hold; the next
    // statement connects anew.
    if (!connection_)
        return;
    // Three outcomes: a reported drift is set back and thrown; a statement that merely may have
    // changed settings is followed by setting them back, and its rows are kept; otherwise nothing
    // is done. In a failed transaction the server would refuse the setting statement, so it is
    // left to the rollback.
    const bool drifted = SessionSettingsDrifted(connection_.get());
    // The server does not report the search path: a statement that may have set it (by
    // set_config, spelt out or in Unicode escapes) is followed by setting it back.
    if ((!drifted && !maySetSettings) || PQtransactionStatus(connection_.get()) == PQTRANS_INERROR)
        return;
    // Must be read before the settings are restored, after which no setting differs any more.
    const QString changed = DriftedSetting(connection_.get());
    HoldSessionSettings();
    if (drifted)
        throw EDatabaseError(
            QStringLiteral("The statement changed the session setting %1, which the library's "
                           "statements rely on; it is set back, and the statement's rows are not "
                           "read.")
                .arg(changed));
}

// Settings are restored before the transaction starts, so the closing ROLLBACK does not undo them.
// The flag is set only after the start succeeds; until then a lost connection is simply replaced.
// REPEATABLE READ gives every statement up to the end one snapshot.
void TPostgresEngine::BeginReadTransaction() {
    BeforeStatement();
    // Whatever changed the search path since the last step, this one reads the firm's own.
    HoldSessionSettings();
    Exec(QStringLiteral("START TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"));
    inReadTransaction_ = true;
    lostInReadTransaction_ = false;
}

void TPostgresEngine::EndReadTransaction() {
    // Cleared before the early return, so that after a loss the next BeforeStatement may connect
    // again.
    inReadTransaction_ = false;
    if (std::exchange(lostInReadTransaction_, false) ||
        PQstatus(connection_.get()) != CONNECTION_OK)
        return;
    // Nothing was written; rolling back also undoes what a condition set in the session. A
    // session that has lost its server has no transaction left to end.
    PQclear(PQexec(connection_.get(), "ROLLBACK"));
}

// The counter is not reset on reconnecting, so a name is not reused within the engine's life. The
// name goes unquoted into DEALLOCATE, so it must stay lower-case letters, digits and underscores.
QByteArray TPostgresEngine::NextStatementName() {
    return "pdaselect_" + QByteArray::number(++statementCount_);
}

// For one-off statements, with the same checks before and after as a prepared one. Parameters go
// as untyped text, which is why a query that needs another type casts it, as in $1::oid.
TEngineRows TPostgresEngine::Exec(const QString& sql, const std::vector<QString>& params) {
    BeforeStatement();
    const TParamTexts texts(params);
    const QByteArray text = sql.toUtf8();
    const TResult result =
        Succeeded(connection_, Run([&](PGconn* connection) {
                      return PQsendQueryParams(connection, text.constData(), texts.Count(), nullptr,
                                               texts.pointers.data(), nullptr, nullptr, 0);
                  }));
    AfterStatement(MaySetSettings(text));
    return RowsOf(result.get());
}

TResult TPostgresEngine::Run(const std::function<int(PGconn*)>& send) {
    return RunOnServer(connection_, monitor_, limits_, cancels_, send);
}

// NumberedText is used because a name occurring twice, as :ID and :id, is $1 in both places, so
// the values can be passed just in the order of Names.
std::unique_ptr<TEngineStatement> TPostgresEngine::Prepare(const TPositionalStatement& statement) {
    return std::make_unique<TPostgresStatement>(*this, statement.NumberedText);
}

std::unique_ptr<TEngineStatement> TPostgresEngine::PrepareTableRows(const QString& table,
                                                                    const QString& sql) {
    return std::make_unique<TPostgresStatement>(*this, sql, &BookmarksOf(table));
}

// Quoting alone would make the server look for the exact case. Folding first turns OrderID into
// "orderid", the name it has when created unquoted.
QString TPostgresEngine::QuotedName(const QString& identifier) const {
    return QuotedIdentifier(FoldedName(identifier));
}

// The row's physical place differs for every row of a table, so it settles ties. An update gives a
// row a new one, so rows of equal keys may change order between openings.
QString TPostgresEngine::LastOrderTerm() const {
    return QStringLiteral("ctid");
}

std::vector<TIndexColumn> TPostgresEngine::ReadIndexColumns(const QString& table,
                                                            const QString& index) {
    // An index is stored under the table's name, a dot and its own: ByDate of Orders is
    // "orders.bydate", compared without case. The left join tells two failures apart: no row means
    // no such table, a row with a NULL index means the table lacks that index.
    const TEngineRows found = Exec(
        QStringLiteral("SELECT t.oid::text, i.indexrelid::text FROM pg_class t "
                       "LEFT JOIN pg_index i ON i.indrelid = t.oid AND EXISTS (SELECT 1 FROM "
                       "pg_class x WHERE x.oid = i.indexrelid AND lower(x.relname) = lower($2)) "
                       "WHERE t.relname = $1 AND t.relkind IN ('r', 'p', 'v', 'm') "
                       "AND pg_table_is_visible(t.oid)"),
        {FoldedName(table), table + QLatin1Char('.') + index});
    if (found.RowCount == 0) {
        // A missing table is reported as the server reports it.
        Exec(QLatin1String("SELECT * FROM ") + QuotedName(table) + QLatin1String(" LIMIT 0"));
        // Reached only when the server could read the name after all, as with a relation of a kind
        // the query above does not list.
        throw EDatabaseError(QStringLiteral("Table '%1' not found.").arg(table));
    }
    if (found.Values[1].toString().isEmpty())
        throw IndexNotFound(index, table);
    // One row per key column in index order; included columns are left out by indnkeyatts. An
    // expression has no attribute and so comes with an empty name, which the loop below tests.
    const TEngineRows keys = Exec(
        QStringLiteral("SELECT coalesce(a.attname::text, ''), pg_get_indexdef(i.indexrelid, k.n, "
                       "true), coalesce(c.collname::text, ''), (i.indoption[k.n - 1] & 1) <> 0 "
                       "FROM pg_index i CROSS JOIN generate_series(1, i.indnkeyatts) AS k(n) "
                       "LEFT JOIN pg_attribute a ON a.attrelid = i.indrelid "
                       "AND a.attnum = i.indkey[k.n - 1] AND a.attnum > 0 "
                       "LEFT JOIN pg_collation c ON c.oid = i.indcollation[k.n - 1] "
                       "WHERE i.indexrelid = $1::oid ORDER BY k.n"),
        {found.Values[1].toString()});
    // Accepts the folding function over a single plain column, such as
    // public.fold_ascii_letters((name)::text), and captures name. Anything more complex does not
    // match and is refused as an expression.
    static const QRegularExpression foldedColumn(
        QStringLiteral(R"(^(?:\w+\.)?fold_ascii_letters\(\(?(\w+)\)?(?:::[\w ]+)?\)$)"));
    std::vector<TIndexColumn> columns;
    for (qsizetype row = 0; row < keys.RowCount; ++row) {
        const auto value = [&](qsizetype column) {
            // The 4 is the number of columns selected above and must change with them: row 1,
            // column 2 is value 6, the second key's collation.
            return keys.Values[static_cast<size_t>(row * 4 + column)];
        };
        TIndexColumn column;
        column.Name = value(0).toString();
        column.CollationName = value(2).toString();
        column.Descending = value(3).toInt() != 0;
        const QString definition = value(1).toString();
        const bool cOrder = column.CollationName.isEmpty() ||
                            column.CollationName == QLatin1String("C") ||
                            column.CollationName == QLatin1String("POSIX") ||
                            // The connection has refused a database whose own collation is another.
                            column.CollationName == QLatin1String("default");
        const QRegularExpressionMatch folded = foldedColumn.match(definition);
        // Such a key is searched as NoCase, whose comparison folds the same ASCII letters on the
        // client.
        if (column.Name.isEmpty() && folded.hasMatch()) {
            column.Name = folded.captured(1);
            column.Collation = TKeyCollation::NoCase;
        } else if (column.Name.isEmpty()) {
            throw IndexOrdersByAnExpression(index, table);
        }
        if (!cOrder)
            throw IndexUsesAnUnsearchableCollation(index, table, column.CollationName);
        // The name comes from the catalog in its exact case, so it is quoted without folding.
        const QString term = QuotedIdentifier(column.Name);
        // A folded ascending text key gives fold_ascii_letters("name") COLLATE "C" NULLS FIRST; a
        // descending integer gives "id" DESC NULLS LAST, without COLLATE, which the server refuses
        // for types that have no collation.
        column.OrderTerm =
            (column.Collation == TKeyCollation::NoCase
                 ? QLatin1String("fold_ascii_letters(") + term + QLatin1String(")")
                 : term) +
            (column.CollationName.isEmpty() ? QString() : QStringLiteral(" COLLATE \"C\"")) +
            // NULLs where the embedded engine orders them, below every value.
            (column.Descending ? QLatin1String(" DESC NULLS LAST") : QLatin1String(" NULLS FIRST"));
        columns.push_back(std::move(column));
    }
    return columns;
}

// The answer is kept per folded name for the engine's life, so a key changed later is not noticed.
QString TPostgresEngine::RowIdentity(const QString& table) {
    const QString folded = FoldedName(table);
    if (const auto known = rowIdentities_.constFind(folded); known != rowIdentities_.constEnd())
        return known.value();
    // The primary key, or else the first unique index without expressions.
    const TEngineRows key = Exec(
        QStringLiteral("SELECT string_agg(quote_ident(a.attname), ', ' ORDER BY k.n) FROM "
                       "pg_class t JOIN pg_index i ON i.indrelid = t.oid "
                       "CROSS JOIN LATERAL generate_subscripts(i.indkey, 1) AS k(n) "
                       "JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = i.indkey[k.n] "
                       "WHERE t.relname = $1 AND pg_table_is_visible(t.oid) AND i.indisunique "
                       "AND k.n < i.indnkeyatts AND 0 <> ALL (i.indkey::int2[]) "
                       "GROUP BY i.indexrelid, i.indisprimary "
                       "ORDER BY i.indisprimary DESC, i.indexrelid LIMIT 1"),
        {folded});
    const QString columns = key.RowCount > 0 ? key.Values.front().toString() : QString();
    // A key of two columns holding 7 and 2 yields the text (7,2), one string for BookmarkOf to
    // number. The names were already quoted by quote_ident in the query.
    const QString identity = columns.isEmpty()
                                 ? QStringLiteral("ctid::text")
                                 : QLatin1String("ROW(") + columns + QLatin1String(")::text");
    rowIdentities_.insert(folded, identity);
    return identity;
}

// One numbering per table, created at first use and shared by its statements, so a bookmark still
// names its row after reopening in another order. Statements keep a pointer to the entry, so
// adding other tables must not move it.
TRowBookmarks& TPostgresEngine::BookmarksOf(const QString& table) {
    return bookmarks_[FoldedName(table)];
}
