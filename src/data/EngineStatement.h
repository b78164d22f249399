#pragma once

#include "EngineError.h"
#include "Exception.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// An identifier quoted for SQL, so that keywords ("GROUP") and odd names can be used.
inline QString QuotedIdentifier(const QString& identifier) {
    QString escaped = identifier;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// A forward-only statement; throws EDatabaseError with the engine's message when it does not
// compile (a missing table or column among others).
inline QSqlQuery PrepareStatement(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw EDatabaseError(EngineMessage(query.lastError()));
    return query;
}

inline void ExecStatement(QSqlQuery& query) {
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
