#pragma once

// Everything the engine layer knows of SQLite, its embedded engine: how the firm's file is
// recognised and opened, where a table's named index is found, and how the index's collations
// compare text. Another engine stands beside these with its own.

#include "EngineIndex.h"

#include <QSqlDatabase>
#include <QString>

#include <vector>

// Opens the SQLite file at path on db, a connection of the "QSQLITE" driver, and reads its
// schema. Throws EDatabaseError when it cannot: with the engine's message, or, for a file that
// is not an SQLite database (an empty one included), with a message saying what the file holds.
void OpenSqliteDatabase(QSqlDatabase& db, const QString& path, bool readOnly);

// The column that names a row of a table for as long as the row exists: the table's bookmark,
// and the last key of every order, so that rows of equal keys keep one order.
inline QString SqliteRowIdColumn() {
    return QStringLiteral("rowid");
}

// The key columns of a table's named index, stored in SQLite as "TABLE.NAME" (any letter case).
// Throws EDatabaseError with the engine's message when the table is missing, and naming the
// index when only the index is.
std::vector<TIndexColumn> ReadSqliteIndexColumns(const QSqlDatabase& db, const QString& table,
                                                 const QString& index);
