#pragma once

// How a statement travels to the server and back: sent without blocking, waited for on the
// session's socket in short slices between which the reading monitor serves the event loop, and
// cancelled on the server when the user asks or the statement limit passes. Also the session's
// own limits, so that the server ends what the client can no longer stop.

#include <QByteArray>

#include <functional>
#include <libpq-fe.h>
#include <memory>
#include <utility>
#include <vector>

class TReadingMonitor;

using TResult = std::unique_ptr<PGresult, decltype(&PQclear)>;

// Runs what send puts on the session (a PQsend... call that returns 1 when it was sent) and
// returns its result, which may be an error the server reported. Throws EDatabaseError when the
// session cannot send or has broken, when the step was cancelled and when the statement ran past
// the monitor's limit; in the last two cases the server is asked to cancel the statement first.
// A server that does not answer that request either is given up: the session is finished and
// *connection set to null.
TResult RunOnServer(PGconn*& connection, TReadingMonitor& monitor,
                    const std::function<int(PGconn*)>& send);

// The server settings of a session under a statement limit of `seconds` (0: none), for the
// connection's "options": statement_timeout, so that a statement whose client has died ends too,
// and lock_timeout, so that a lock held elsewhere ends in the server's message instead of a wait.
QByteArray SessionLimitOptions(int seconds);

// Connection parameters under which a server that stops answering is found within the limit:
// TCP keepalives and the user timeout.
std::vector<std::pair<QByteArray, QByteArray>> KeepaliveParameters(int seconds);
