#pragma once

// A statement on the embedded engine under the reading monitor: SQLite calls back while it works,
// which serves the event loop and interrupts the engine when the step is cancelled or the
// statement runs past its limit.

#include "ReadingStep.h"

#include <QSqlDatabase>

struct sqlite3;

// For the guard's lifetime, the statements that run on db are watched.
class TSqliteWait {
public:
    TSqliteWait(const QSqlDatabase& db, TReadingMonitor& monitor);
    ~TSqliteWait();
    TSqliteWait(const TSqliteWait&) = delete;
    TSqliteWait& operator=(const TSqliteWait&) = delete;

    // After the engine failed: throws the cancel's or the limit's message when the failure was
    // the interrupt.
    void ThrowIfInterrupted() const;

private:
    static int Progress(void* wait);

    TStatementWait wait_;
    sqlite3* handle_ = nullptr;
    bool interrupted_ = false;
    bool cancelled_ = false;
};
