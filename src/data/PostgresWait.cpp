#include "PostgresWait.h"

#include "Exception.h"
#include "ReadingStep.h"

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <libpq-fe.h>
#include <poll.h>
#include <system_error>
#include <thread>

namespace {

// How long a server is given to answer a cancel request with the statement's end before the
// session is given up.
constexpr int CancelAnswerMs = 2000;
// A lock held elsewhere ends a statement after at most this long, or half the limit if shorter.
constexpr int LongestLockWaitMs = 10000;
// How much longer the server lets a statement run than the client waits for it.
constexpr int ServerLimitMarginMs = 1000;
// The keepalives' timing when statements have no limit.
constexpr int UnlimitedKeepaliveSeconds = 120;
// The statement that puts the session's limits back.
constexpr char RestoreStatement[] = "pdaselect_limits";
// SQLSTATE query_canceled: the server's answer to a cancel request.
constexpr char QueryCanceled[] = "57014";

QString SessionMessage(const PGconn* connection) {
    const QString message =
        connection ? QString::fromUtf8(PQerrorMessage(connection)).trimmed() : QString();
    return message.isEmpty() ? QStringLiteral("The connection to the firm database was lost.")
                             : message;
}

// Ends a session that can only fail from here on: one that could not send, or whose server
// answers neither the statement nor the request to cancel it.
void GiveUp(TServerSession& session) {
    session.reset();
}

// The statement's result is its first error, else its last result.
void Keep(TResult& kept, TResult result) {
    const ExecStatusType status = PQresultStatus(kept.get());
    if (!kept || (status != PGRES_FATAL_ERROR && status != PGRES_NONFATAL_ERROR))
        kept = std::move(result);
}

bool WasCancelled(const PGresult* result) {
    const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    return state && qstrcmp(state, QueryCanceled) == 0;
}

// Waits until the socket has something to read or the time is up; throws when the session broke.
void AwaitSocket(PGconn* connection, int timeoutMs) {
    pollfd socket{PQsocket(connection), POLLIN, 0};
    const int ready = ::poll(&socket, 1, timeoutMs);
    if (ready < 0 && errno != EINTR)
        throw EDatabaseError(SessionMessage(connection));
    if (ready > 0 && PQconsumeInput(connection) == 0)
        throw EDatabaseError(SessionMessage(connection));
}

} // namespace

TCancelRequests::~TCancelRequests() {
    for (std::thread& thread : threads_)
        thread.join();
}

bool TCancelRequests::Send(PGconn* connection) {
    std::unique_ptr<PGcancel, decltype(&PQfreeCancel)> cancel(PQgetCancel(connection),
                                                              &PQfreeCancel);
    if (!cancel)
        return false;
    ++pending_;
    try {
        threads_.emplace_back([this, request = std::move(cancel)] {
            char error[256] = {};
            PQcancel(request.get(), error, sizeof error);
            --pending_;
        });
    } catch (const std::system_error&) {
        --pending_;
        return false;
    }
    return true;
}

TResult RunOnServer(TServerSession& session, TReadingMonitor& monitor, TSessionLimits& limits,
                    TCancelRequests& cancels, const std::function<int(PGconn*)>& send) {
    TStatementWait wait(monitor);
    if (PQstatus(session.get()) != CONNECTION_OK || PQenterPipelineMode(session.get()) != 1)
        throw EDatabaseError(SessionMessage(session.get()));
    if (send(session.get()) != 1 || limits.SendRestore(session.get()) != 1 ||
        PQpipelineSync(session.get()) != 1) {
        const QString message = SessionMessage(session.get());
        GiveUp(session);
        throw EDatabaseError(message);
    }
    // The restoring statement's results follow the statement's, after an empty one, and the
    // pipeline's end after those.
    TResult kept(nullptr, &PQclear);
    bool statementDone = false;
    bool stopping = false;
    bool cancelledByUser = false;
    QElapsedTimer sinceStopped;
    for (;;) {
        if (!PQisBusy(session.get())) {
            TResult result(PQgetResult(session.get()), &PQclear);
            if (!result) {
                statementDone = true;
                continue;
            }
            if (PQresultStatus(result.get()) == PGRES_PIPELINE_SYNC)
                break;
            if (!statementDone)
                Keep(kept, std::move(result));
            continue;
        }
        qint64 sliceMs = ReadingServiceMs;
        if (!stopping && wait.RemainingMs() >= 0)
            sliceMs = std::min(sliceMs, wait.RemainingMs());
        AwaitSocket(session.get(), static_cast<int>(sliceMs));
        wait.Serve();
        if (!stopping && (wait.CancelRequested() || wait.TimedOut())) {
            stopping = true;
            cancelledByUser = wait.CancelRequested();
            sinceStopped.start();
            if (!cancels.Send(session.get()))
                sinceStopped = QElapsedTimer();
        }
        if (stopping && (!sinceStopped.isValid() || sinceStopped.elapsed() >= CancelAnswerMs)) {
            GiveUp(session);
            break;
        }
    }
    // Only a statement that asked to stop waits for its request: an earlier one still on its
    // way says nothing of this one.
    while (stopping && session && cancels.Pending()) {
        if (sinceStopped.elapsed() >= CancelAnswerMs) {
            GiveUp(session);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(ReadingServiceMs));
        wait.Serve();
    }
    if (session)
        PQexitPipelineMode(session.get());
    if (stopping && (!kept || WasCancelled(kept.get()) || cancelledByUser)) {
        if (cancelledByUser)
            wait.ThrowCancelled();
        wait.ThrowTimedOut();
    }
    if (!kept)
        throw EDatabaseError(SessionMessage(session.get()));
    return kept;
}

TSessionLimits::TSessionLimits(int seconds)
    // The server's limit is a moment longer than the client's, which ends a statement with its
    // own message while the client lives.
    : statementMs_(seconds > 0 ? qint64{seconds} * 1000 + ServerLimitMarginMs : 0),
      lockMs_(seconds > 0 ? std::min(LongestLockWaitMs, seconds * 500) : LongestLockWaitMs) {}

QByteArray TSessionLimits::Options() const {
    return "-c statement_timeout=" + QByteArray::number(statementMs_) +
           " -c lock_timeout=" + QByteArray::number(lockMs_);
}

int TSessionLimits::SendRestore(PGconn* connection) {
    // Prepared once for each backend the session has had.
    const int backend = PQbackendPID(connection);
    if (preparedFor_ != backend) {
        const QByteArray sql =
            "SELECT set_config('statement_timeout', '" + QByteArray::number(statementMs_) +
            "', false), set_config('lock_timeout', '" + QByteArray::number(lockMs_) + "', false)";
        if (PQsendPrepare(connection, RestoreStatement, sql.constData(), 0, nullptr) != 1)
            return 0;
        preparedFor_ = backend;
    }
    return PQsendQueryPrepared(connection, RestoreStatement, 0, nullptr, nullptr, nullptr, 0);
}

std::vector<std::pair<QByteArray, QByteArray>> KeepaliveParameters(int seconds) {
    const int limit = seconds > 0 ? seconds : UnlimitedKeepaliveSeconds;
    // Idle for a quarter of the limit, then three probes an eighth apart: found dead by 5/8.
    return {{"keepalives", "1"},
            {"keepalives_idle", QByteArray::number(std::max(1, limit / 4))},
            {"keepalives_interval", QByteArray::number(std::max(1, limit / 8))},
            {"keepalives_count", "3"},
            {"tcp_user_timeout", QByteArray::number(qint64{limit} * 1000)}};
}
