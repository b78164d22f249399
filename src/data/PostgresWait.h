#pragma once

// How a statement travels to the server and back: sent without blocking, waited for on the
// session's socket in short slices between which the reading monitor serves the event loop, and
// cancelled on the server when the user asks or the statement limit passes. Also the session's
// own limits, so that the server ends what the client can no longer stop.

#include "PostgresSession.h"

#include <QByteArray>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

struct pg_conn;
struct pg_result;
class TReadingMonitor;

using TResult = std::unique_ptr<pg_result, void (*)(pg_result*)>;

// The session's limits on the server: statement_timeout, so that a statement whose client has
// died ends too, and lock_timeout, so that a lock held elsewhere ends in the server's message
// instead of a wait. They are put back after every statement, in the same round trip, so that a
// condition's set_config lasts no longer than its own statement, which the server's timer, set
// as the statement begins, bounds all the same.
class TSessionLimits {
public:
    // Under a statement limit of `seconds` (0: none).
    explicit TSessionLimits(int seconds);
    // For the connection's "options".
    QByteArray Options() const;
    // Sends the statement that puts them back, in pipeline mode; 1 when it was sent.
    int SendRestore(pg_conn* connection);

private:
    qint64 statementMs_;
    int lockMs_;
    int preparedFor_ = 0;
};

// Requests to cancel the session's statement, each sent on a thread of its own, since PQcancel
// waits while it connects to a server that may not answer; the threads end by themselves and are
// joined when this goes, with the session.
class TCancelRequests {
public:
    TCancelRequests() = default;
    ~TCancelRequests();
    TCancelRequests(const TCancelRequests&) = delete;
    TCancelRequests& operator=(const TCancelRequests&) = delete;

    // Starts a request for the statement that runs; false when the session cannot make one.
    bool Send(pg_conn* connection);
    // Whether a request is still on its way: until it has reached the server, it could end a
    // later statement of the session instead.
    bool Pending() const { return pending_ > 0; }

private:
    std::vector<std::thread> threads_;
    std::atomic<int> pending_{0};
};

// Runs what send puts on the session (a PQsend... call that returns 1 when it was sent), with
// the limits put back after it, and returns its result, which may be an error the server
// reported. Throws EDatabaseError when the session cannot send or has broken, when the step was
// cancelled and when the statement ran past the monitor's limit; in the last two cases the
// server is asked to cancel the statement first. A server that does not answer that request
// either, or a session that cannot send, is given up: the session is ended and connection set
// to null.
TResult RunOnServer(TServerSession& connection, TReadingMonitor& monitor, TSessionLimits& limits,
                    TCancelRequests& cancels, const std::function<int(pg_conn*)>& send);

// Connection parameters under which a server that stops answering is found within the limit:
// TCP keepalives and the user timeout.
std::vector<std::pair<QByteArray, QByteArray>> KeepaliveParameters(int seconds);
