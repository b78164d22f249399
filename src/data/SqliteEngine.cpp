#include "SqliteEngine.h"

#include "EngineStatement.h"
#include "Exception.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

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

void OpenSqliteDatabase(QSqlDatabase& db, const QString& path, bool readOnly) {
    RequireSqliteFile(path);
    db.setDatabaseName(path);
    if (readOnly)
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!db.open())
        throw EDatabaseError(EngineMessage(db.lastError()));
    // SQLite opens lazily: reading the schema is what shows a damaged file.
    QSqlQuery probe = PrepareStatement(db, QStringLiteral("SELECT count(*) FROM sqlite_master"));
    ExecStatement(probe);
    ReadEveryRow(probe, [] {});
}

std::vector<TIndexColumn> ReadSqliteIndexColumns(const QSqlDatabase& db, const QString& table,
                                                 const QString& index) {
    QSqlQuery found =
        PrepareStatement(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' "
                                            "AND name = ? COLLATE NOCASE"));
    found.addBindValue(QString(table + QLatin1Char('.') + index));
    ExecStatement(found);
    QString stored;
    ReadEveryRow(found, [&] { stored = found.value(0).toString(); });
    if (stored.isEmpty()) {
        // A missing table is reported as the engine reports it, not as a missing index.
        PrepareStatement(db, QLatin1String("SELECT * FROM ") + QuotedIdentifier(table));
        throw IndexNotFound(index, table);
    }
    QSqlQuery info = PrepareStatement(
        db, QStringLiteral("PRAGMA index_xinfo(%1)").arg(QuotedIdentifier(stored)));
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
