#pragma once

// The embedded engine: the firm's data dictionary is an SQLite file, opened through Qt's
// "QSQLITE" driver. Its tables' named indexes are stored as "TABLE.NAME" (any letter case), and
// every row is named by its rowid.

#include "Engine.h"

#include <QSqlDatabase>
#include <QString>

class TReadingMonitor;

class TSqliteEngine : public TEngine {
public:
    // Opens the SQLite file at path and reads its schema; read-only, no statement can change it.
    // Throws EDatabaseError when it cannot: with the engine's message, or, for a file that is
    // not an SQLite database (an empty one included), with a message saying what the file holds.
    TSqliteEngine(const QString& path, bool readOnly, TReadingMonitor& monitor);
    ~TSqliteEngine() override;
    TSqliteEngine(const TSqliteEngine&) = delete;
    TSqliteEngine& operator=(const TSqliteEngine&) = delete;

    // The engine's own handle, for measuring it without the tables in between.
    const QSqlDatabase& Database() const { return db_; }

    std::unique_ptr<TEngineStatement> Prepare(const TPositionalStatement& statement) override;
    std::unique_ptr<TEngineStatement> PrepareTableRows(const QString& table,
                                                       const QString& sql) override;
    // Throws with the engine's message when the table is missing, and naming the index when only
    // the index is.
    std::vector<TIndexColumn> ReadIndexColumns(const QString& table, const QString& index) override;
    QString QuotedName(const QString& identifier) const override;
    QString RowIdentity(const QString& table) override;
    QString LastOrderTerm() const override;
    void BeginReadTransaction() override;
    // Nothing was written, so a failed commit loses nothing; rolling back still ends it.
    void EndReadTransaction() override;

private:
    void RemoveConnection();

    TReadingMonitor& monitor_;
    QString connectionName_;
    QSqlDatabase db_;
};
