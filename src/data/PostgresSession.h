#pragma once

// How the library's session on the firm's server is opened and kept: every connection
// parameter from the pointer's URI and the settings alone, the whole attempt bounded in time,
// and the session settings that the library's statements rely on held in place.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

struct pg_conn;
struct pg_result;

// Ends a session on the server (PQfinish).
struct TServerSessionEnd {
    void operator()(pg_conn* connection) const;
};
// One session on the server, ended when it goes.
using TServerSession = std::unique_ptr<pg_conn, TServerSessionEnd>;

// The connection parameters of one session, as PQconnectdbParams takes them.
struct TServerLogin {
    std::vector<QByteArray> Keywords;
    std::vector<QByteArray> Values;
};

// The parameters for uri, logging in as user with password, with the session's own parameters
// and server options added to the URI's; the URI's connect_timeout (10 s when it has none) is
// shared among its hosts. Throws EDatabaseError when the URI
// cannot be read (without quoting it), names a user, password, password file or service, when
// the password is empty, or when an environment variable of libpq would change where or how the
// library connects.
TServerLogin ServerLoginFor(const QString& uri, const QString& user, const QString& password,
                            const std::vector<std::pair<QByteArray, QByteArray>>& parameters,
                            const QByteArray& options);

// A new session, or EDatabaseError with libpq's or the server's message.
TServerSession ConnectToServer(const TServerLogin& login);

// Whether the server reports a session setting that differs from the one the library holds
// the session to (the encoding, the literal rules, the date style).
bool SessionSettingsDrifted(const pg_conn* connection);
// The session setting that the server reports changed, with its value, for a message.
QString DriftedSetting(const pg_conn* connection);
// One statement that sets every held session setting back, the search path included, which
// the server does not report.
QByteArray SessionSettingsStatement();

// Whether a statement may set a session setting: it names set_config, or spells a name in
// Unicode escapes.
bool MaySetSettings(QByteArrayView sql);

// The text of a failure, never empty: the server's sentence, else libpq's, else a sentence of
// the library's own.
QString ServerFailure(const pg_conn* connection, const pg_result* result);
