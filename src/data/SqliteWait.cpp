#include "SqliteWait.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

namespace {

// SQLite calls back after this many of its virtual machine's instructions: often enough for the
// event loop, rarely enough to cost nothing that counts.
constexpr int InstructionsBetweenCalls = 10000;

sqlite3* HandleOf(const QSqlDatabase& db) {
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

} // namespace

TSqliteWait::TSqliteWait(const QSqlDatabase& db, TReadingMonitor& monitor)
    : wait_(monitor), handle_(HandleOf(db)) {
    if (handle_)
        sqlite3_progress_handler(handle_, InstructionsBetweenCalls, &TSqliteWait::Progress, this);
}

TSqliteWait::~TSqliteWait() {
    if (handle_)
        sqlite3_progress_handler(handle_, 0, nullptr, nullptr);
}

int TSqliteWait::Progress(void* wait) {
    auto& self = *static_cast<TSqliteWait*>(wait);
    self.wait_.Serve();
    if (self.wait_.CancelRequested() || self.wait_.TimedOut()) {
        self.interrupted_ = true;
        self.cancelled_ = self.wait_.CancelRequested();
        return 1;
    }
    return 0;
}

void TSqliteWait::ThrowIfInterrupted() const {
    if (!interrupted_)
        return;
    if (cancelled_)
        wait_.ThrowCancelled();
    wait_.ThrowTimedOut();
}
