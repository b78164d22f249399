#pragma once

// What the connection's queries and tables ask of the engine that holds the firm's data. Each
// engine reads under the connection's reading monitor, and throws EDatabaseError with its own
// message for every failure.

#include "EngineIndex.h"
#include "EngineStatement.h"

#include <QString>

#include <memory>
#include <vector>

struct TPositionalStatement;

class TEngine {
public:
    virtual ~TEngine() = default;

    // The statement of a query, with its parameters in the order of statement.Names. Throws
    // when it does not compile (a missing table or column among others).
    virtual std::unique_ptr<TEngineStatement> Prepare(const TPositionalStatement& statement) = 0;
    // A statement without parameters over one table whose first selected column is
    // RowIdentity(table): its rows come with their bookmarks.
    virtual std::unique_ptr<TEngineStatement> PrepareTableRows(const QString& table,
                                                               const QString& sql) = 0;

    // The key columns of a table's named index; throws naming the table or the index missing.
    virtual std::vector<TIndexColumn> ReadIndexColumns(const QString& table,
                                                       const QString& index) = 0;
    // A table's or column's name in the engine's SQL.
    virtual QString QuotedName(const QString& identifier) const = 0;
    // An expression that names a row of the table for as long as the row exists.
    virtual QString RowIdentity(const QString& table) = 0;
    // Ordered by last, so that rows of equal keys keep one order.
    virtual QString LastOrderTerm() const = 0;

    // One snapshot for every statement between the two. Begin throws.
    virtual void BeginReadTransaction() = 0;
    virtual void EndReadTransaction() = 0;
};
