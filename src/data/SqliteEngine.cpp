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

// SQLite connects to an empty or foreign file without a word and fails only at the first
// statement, or reads from a FIFO without end: such a file is refused before the engine sees it.
void RequireSqliteFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return; // the engine reports it
    const QString expected = QStringLiteral("; an SQLite database was expected.");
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
    throw EDatabaseError(QStringLiteral("\"%1\" holds %2 bytes beginning with \"%3\"")
                             .arg(info.fileName())
                             .arg(file.size())
                             .arg(ShownBytes(header)) +
                         expected);
}

TSqliteCollation CollationOf(const QString& name, const QString& index, const QString& table) {
    if (name.compare(QLatin1String("BINARY"), Qt::CaseInsensitive) == 0)
        return TSqliteCollation::Binary;
    if (name.compare(QLatin1String("NOCASE"), Qt::CaseInsensitive) == 0)
        return TSqliteCollation::NoCase;
    if (name.compare(QLatin1String("RTRIM"), Qt::CaseInsensitive) == 0)
        return TSqliteCollation::RTrim;
    throw EDatabaseError(
        QStringLiteral("Index '%1' of table '%2' uses the collation %3, which cannot be searched.")
            .arg(index, table, name));
}

// UTF-16 units in code point order: a surrogate (part of a character above U+FFFF) sorts after
// U+E000..U+FFFF.
char16_t CodePointOrder(char16_t unit) {
    if (unit < 0xD800)
        return unit;
    return unit >= 0xE000 ? static_cast<char16_t>(unit - 0x800)
                          : static_cast<char16_t>(unit + 0x2000);
}

char16_t FoldAscii(char16_t unit) {
    return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + (u'a' - u'A')) : unit;
}

QStringView WithoutTrailingBlanks(QStringView text) {
    qsizetype size = text.size();
    while (size > 0 && text.at(size - 1) == QLatin1Char(' '))
        --size;
    return text.first(size);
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

std::vector<TSqliteIndexColumn> ReadSqliteIndexColumns(const QSqlDatabase& db, const QString& table,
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
        throw EDatabaseError(
            QStringLiteral("Index '%1' of table '%2' not found.").arg(index, table));
    }
    QSqlQuery info = PrepareStatement(
        db, QStringLiteral("PRAGMA index_xinfo(%1)").arg(QuotedIdentifier(stored)));
    ExecStatement(info);
    std::vector<TSqliteIndexColumn> columns;
    ReadEveryRow(info, [&] {
        if (info.value(QStringLiteral("key")).toInt() != 1)
            return;
        TSqliteIndexColumn column;
        column.Name = info.value(QStringLiteral("name")).toString();
        column.CollationName = info.value(QStringLiteral("coll")).toString();
        column.Descending = info.value(QStringLiteral("desc")).toInt() != 0;
        if (column.Name.isEmpty())
            throw EDatabaseError(
                QStringLiteral("Index '%1' of table '%2' orders by an expression, which cannot "
                               "be searched.")
                    .arg(index, table));
        column.Collation = CollationOf(column.CollationName, index, table);
        columns.push_back(std::move(column));
    });
    return columns;
}

int CompareInCollation(QStringView a, QStringView b, TSqliteCollation collation) {
    if (collation == TSqliteCollation::RTrim) {
        a = WithoutTrailingBlanks(a);
        b = WithoutTrailingBlanks(b);
    }
    const bool fold = collation == TSqliteCollation::NoCase;
    const qsizetype common = std::min(a.size(), b.size());
    const char16_t* x = a.utf16();
    const char16_t* y = b.utf16();
    for (qsizetype i = 0; i < common; ++i) {
        char16_t left = x[i];
        char16_t right = y[i];
        if (fold) {
            left = FoldAscii(left);
            right = FoldAscii(right);
        }
        if (left != right)
            return CodePointOrder(left) < CodePointOrder(right) ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}
