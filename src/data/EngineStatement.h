#pragma once

#include "ValueList.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

// An identifier quoted for SQL, so that keywords ("GROUP") and odd names can be used.
inline QString QuotedIdentifier(const QString& identifier) {
    QString escaped = identifier;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// A result read whole: row r's column c at Values[r * Columns.size() + c], each value as its
// engine reads it, NULL as a null value.
struct TEngineRows {
    QStringList Columns;
    TValueList Values;
    qsizetype RowCount = 0;
    // Each row's bookmark, when the result's first column named the rows (that column is then
    // neither among Columns nor in Values).
    std::vector<qint64> Bookmarks;
};

// A statement prepared on an engine, run again with new parameters until it goes.
class TEngineStatement {
public:
    virtual ~TEngineStatement() = default;
    // Runs the statement with its parameters as text, in the order of the statement's names,
    // under the connection's reading monitor, and reads its whole result; the engine holds
    // nothing of it afterwards. Throws EDatabaseError with the engine's message, or the monitor's
    // when the step was cancelled or the statement ran past its limit.
    virtual TEngineRows Run(const std::vector<QString>& params) = 0;
};
