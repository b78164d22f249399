#include "PostgresEngine.h"

#include "EngineStatement.h"
#include "Exception.h"
#include "PostgresWait.h"
#include "ReadingStep.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>
#include <libpq-fe.h>
#include <memory>

namespace {

constexpr qint64 LongestPointer = 64 * 1024;

// Type identifiers of pg_type that are read as other than text.
enum : Oid { BoolOid = 16, ByteaOid = 17, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23, OidOid = 26 };

bool IsServerUri(const QString& line) {
    return line.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           line.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

QString Trimmed(const char* message) {
    return QString::fromUtf8(message).trimmed();
}

// The server's own sentence for a failed statement, without its severity and position; libpq's
// text where the server said nothing (a lost connection).
QString ResultMessage(const PGresult* result) {
    const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
    return primary ? Trimmed(primary) : Trimmed(PQresultErrorMessage(result));
}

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

TResult Succeeded(TResult result) {
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
        throw EDatabaseError(ResultMessage(result.get()));
    return result;
}

// The parameters as libpq takes them: text, NULL for none.
struct TParamTexts {
    explicit TParamTexts(const std::vector<QString>& params) {
        for (const QString& param : params)
            utf8.push_back(param.toUtf8());
        for (const QByteArray& text : utf8)
            pointers.push_back(text.constData());
    }
    int Count() const { return static_cast<int>(pointers.size()); }
    std::vector<QByteArray> utf8;
    std::vector<const char*> pointers;
};

QString FoldedName(const QString& identifier) {
    QString folded = identifier;
    for (QChar& c : folded)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return folded;
}

} // namespace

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

TPostgresStatement::TPostgresStatement(TPostgresServer& server, const QString& sql)
    : server_(server), name_(server.NextStatementName()) {
    const QByteArray text = sql.toUtf8();
    Succeeded(server_.Run([&](PGconn* connection) {
        return PQsendPrepare(connection, name_.constData(), text.constData(), 0, nullptr);
    }));
}

TPostgresStatement::~TPostgresStatement() {
    if (PQstatus(server_.connection_) != CONNECTION_OK)
        return;
    try {
        server_.Exec(QLatin1String("DEALLOCATE ") + QString::fromLatin1(name_));
    } catch (const Exception&) {
        // A session that cannot free a statement frees it when it ends.
    }
}

TEngineRows TPostgresStatement::Run(const std::vector<QString>& params) {
    const TParamTexts texts(params);
    return RowsOf(Succeeded(server_.Run([&](PGconn* connection) {
                      return PQsendQueryPrepared(connection, name_.constData(), texts.Count(),
                                                 texts.pointers.data(), nullptr, nullptr, 0);
                  })).get());
}

TEngineRows TPostgresStatement::RunNumberingRows(TRowBookmarks& bookmarks) {
    return RowsOf(Succeeded(server_.Run([&](PGconn* connection) {
                      return PQsendQueryPrepared(connection, name_.constData(), 0, nullptr, nullptr,
                                                 nullptr, 0);
                  })).get(),
                  &bookmarks);
}

qint64 TRowBookmarks::BookmarkOf(QByteArrayView identity) {
    // A table read again in the same order meets its rows in the order they were numbered.
    const auto next = static_cast<size_t>(lastGiven_);
    if (next < identities_.size() && identities_[next] == identity)
        return ++lastGiven_;
    auto known = bookmarks_.constFind(identity);
    if (known == bookmarks_.constEnd()) {
        const QByteArrayView kept = Keep(identity);
        identities_.push_back(kept);
        known = bookmarks_.insert(kept, static_cast<qint64>(identities_.size()));
    }
    lastGiven_ = known.value();
    return lastGiven_;
}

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

TPostgresServer::TPostgresServer(const QString& uri, const QString& user, const QString& password,
                                 TReadingMonitor& monitor)
    : monitor_(monitor), limits_(monitor.StatementTimeoutSeconds) {
    char* parseError = nullptr;
    PQconninfoOption* parsed = PQconninfoParse(uri.toUtf8().constData(), &parseError);
    if (!parsed) {
        const QString message = parseError ? Trimmed(parseError) : QStringLiteral("out of memory");
        PQfreemem(parseError);
        throw EDatabaseError(QStringLiteral("The server's URI cannot be read: ") + message);
    }
    const auto freeParsed = qScopeGuard([parsed] { PQconninfoFree(parsed); });
    std::vector<QByteArray> keywords;
    std::vector<QByteArray> values;
    bool hasTimeout = false;
    QByteArray options;
    for (const PQconninfoOption* option = parsed; option->keyword; ++option) {
        if (!option->val)
            continue;
        const QByteArray keyword(option->keyword);
        if (keyword == "user" || keyword == "password" || keyword == "passfile")
            throw EDatabaseError(
                QStringLiteral("The server's URI names a %1; the firm database is reached as "
                               "the user \"%2\" with the password of the protected settings "
                               "only.")
                    .arg(QString::fromLatin1(keyword), user));
        if (keyword == "options") {
            options = option->val;
            continue;
        }
        hasTimeout = hasTimeout || keyword == "connect_timeout";
        keywords.push_back(keyword);
        values.emplace_back(option->val);
    }
    if (!hasTimeout) {
        keywords.emplace_back("connect_timeout");
        values.emplace_back("10");
    }
    for (auto& [keyword, value] : KeepaliveParameters(monitor_.StatementTimeoutSeconds)) {
        keywords.push_back(std::move(keyword));
        values.push_back(std::move(value));
    }
    keywords.emplace_back("options");
    values.push_back(options + (options.isEmpty() ? "" : " ") +
                     "-c default_transaction_read_only=on " + limits_.Options());
    keywords.emplace_back("user");
    values.push_back(user.toUtf8());
    keywords.emplace_back("password");
    values.push_back(password.toUtf8());
    keywords.emplace_back("fallback_application_name");
    values.emplace_back("pdaselect");
    std::vector<const char*> keywordPointers;
    std::vector<const char*> valuePointers;
    for (size_t i = 0; i < keywords.size(); ++i) {
        keywordPointers.push_back(keywords[i].constData());
        valuePointers.push_back(values[i].constData());
    }
    keywordPointers.push_back(nullptr);
    valuePointers.push_back(nullptr);
    connection_ = PQconnectdbParams(keywordPointers.data(), valuePointers.data(), 0);
    if (!connection_)
        throw EDatabaseError(QStringLiteral("Out of memory connecting to the server."));
    // The server's notices (a shutdown warning among them) are no business of the host's output.
    PQsetNoticeProcessor(
        connection_, [](void*, const char*) {}, nullptr);
    if (PQstatus(connection_) != CONNECTION_OK) {
        const QString message = Trimmed(PQerrorMessage(connection_));
        PQfinish(connection_);
        connection_ = nullptr;
        throw EDatabaseError(message);
    }
    try {
        const TEngineRows collation = Exec(QStringLiteral(
            "SELECT datcollate FROM pg_database WHERE datname = current_database()"));
        const QString name =
            collation.RowCount > 0 ? collation.Values.front().toString() : QString();
        defaultCollationIsC_ = name == QLatin1String("C") || name == QLatin1String("POSIX");
    } catch (...) {
        PQfinish(connection_);
        connection_ = nullptr;
        throw;
    }
}

TPostgresServer::~TPostgresServer() {
    PQfinish(connection_);
}

QByteArray TPostgresServer::NextStatementName() {
    return "pdaselect_" + QByteArray::number(++statementCount_);
}

TEngineRows TPostgresServer::Exec(const QString& sql, const std::vector<QString>& params) {
    const TParamTexts texts(params);
    const QByteArray text = sql.toUtf8();
    return RowsOf(Succeeded(Run([&](PGconn* connection) {
                      return PQsendQueryParams(connection, text.constData(), texts.Count(), nullptr,
                                               texts.pointers.data(), nullptr, nullptr, 0);
                  })).get());
}

TResult TPostgresServer::Run(const std::function<int(PGconn*)>& send) {
    return RunOnServer(connection_, monitor_, limits_, cancels_, send);
}

QString TPostgresServer::QuotedName(const QString& identifier) {
    return QuotedIdentifier(FoldedName(identifier));
}

std::vector<TIndexColumn> TPostgresServer::ReadIndexColumns(const QString& table,
                                                            const QString& index) {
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
        throw EDatabaseError(QStringLiteral("Table '%1' not found.").arg(table));
    }
    if (found.Values[1].toString().isEmpty())
        throw IndexNotFound(index, table);
    const TEngineRows keys = Exec(
        QStringLiteral("SELECT coalesce(a.attname::text, ''), pg_get_indexdef(i.indexrelid, k.n, "
                       "true), coalesce(c.collname::text, ''), (i.indoption[k.n - 1] & 1) <> 0 "
                       "FROM pg_index i CROSS JOIN generate_series(1, i.indnkeyatts) AS k(n) "
                       "LEFT JOIN pg_attribute a ON a.attrelid = i.indrelid "
                       "AND a.attnum = i.indkey[k.n - 1] AND a.attnum > 0 "
                       "LEFT JOIN pg_collation c ON c.oid = i.indcollation[k.n - 1] "
                       "WHERE i.indexrelid = $1::oid ORDER BY k.n"),
        {found.Values[1].toString()});
    static const QRegularExpression foldedColumn(
        QStringLiteral(R"(^(?:\w+\.)?fold_ascii_letters\(\(?(\w+)\)?(?:::[\w ]+)?\)$)"));
    std::vector<TIndexColumn> columns;
    for (qsizetype row = 0; row < keys.RowCount; ++row) {
        const auto value = [&](qsizetype column) {
            return keys.Values[static_cast<size_t>(row * 4 + column)];
        };
        TIndexColumn column;
        column.Name = value(0).toString();
        column.CollationName = value(2).toString();
        column.Descending = value(3).toInt() != 0;
        const QString definition = value(1).toString();
        const bool cOrder =
            column.CollationName.isEmpty() || column.CollationName == QLatin1String("C") ||
            column.CollationName == QLatin1String("POSIX") ||
            (column.CollationName == QLatin1String("default") && defaultCollationIsC_);
        const QRegularExpressionMatch folded = foldedColumn.match(definition);
        if (column.Name.isEmpty() && folded.hasMatch()) {
            column.Name = folded.captured(1);
            column.Collation = TKeyCollation::NoCase;
        } else if (column.Name.isEmpty()) {
            throw IndexOrdersByAnExpression(index, table);
        }
        if (!cOrder)
            throw IndexUsesAnUnsearchableCollation(index, table, column.CollationName);
        const QString term = QuotedIdentifier(column.Name);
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

QString TPostgresServer::RowIdentity(const QString& table) {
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
    const QString identity = columns.isEmpty()
                                 ? QStringLiteral("ctid::text")
                                 : QLatin1String("ROW(") + columns + QLatin1String(")::text");
    rowIdentities_.insert(folded, identity);
    return identity;
}

TRowBookmarks& TPostgresServer::BookmarksOf(const QString& table) {
    return bookmarks_[FoldedName(table)];
}
