/*
 * Builds the parameter list for a libpq session, opens it, and compares or resets the settings it
 * must keep. ServerLoginFor merges the URI, the caller's login and the library's own values into
 * two parallel lists, which ConnectToServer hands to libpq. One table, ReportedSettings, serves
 * both the check for a changed setting and the statement that sets them back, so the two cannot
 * disagree. Failures leave as EDatabaseError, with ServerFailure choosing the text when a
 * connection fails.
 */
#include "PostgresSession.h"

#include "Exception.h"
#include "Settings.h"

#include <QScopeGuard>
#include <QStringList>

#include <algorithm>
#include <libpq-fe.h>
#include <memory>

namespace {

constexpr int DefaultTimeoutSeconds = 10;
// libpq waits at least this long for each address it tries.
constexpr int ShortestHostTimeout = 2;

// The settings that the library's statements rely on, as the server reports them.
struct THeldSetting {
    const char* Name;
    const char* Value;
};
// Values are compared as exact text, so each must be spelled as the server reports it. DateStyle
// carries the field order too: "ISO, DMY" counts as changed. Names and values also go unescaped
// into SQL literals by SessionSettingsStatement, so neither may hold a single quote.
constexpr THeldSetting ReportedSettings[] = {
    {"client_encoding", "UTF8"},
    {"standard_conforming_strings", "on"},
    {"DateStyle", "ISO, MDY"},
};

QString Trimmed(const char* message) {
    return QString::fromUtf8(message).trimmed();
}

// libpq's sentence about a URI it cannot read quotes the URI, which may hold a secret typed
// into it by mistake: every quoted part longer than one character is left out.
QString WithoutQuotedParts(const QString& message) {
    // Splitting at the quotes puts quoted text at the odd indexes: a "b" c "secret" gives b at 1,
    // which stays, and secret at 3, which is replaced. After an unclosed quote the rest of the
    // message is at an odd index too, and so is left out as well.
    QStringList parts = message.split(QLatin1Char('"'));
    for (qsizetype i = 1; i < parts.size(); i += 2)
        if (parts.at(i).size() > 1)
            parts[i] = QStringLiteral("…");
    return parts.join(QLatin1Char('"'));
}

// The keyword values that only the settings or the library may give.
bool IsRefusedInUri(const QByteArray& keyword) {
    return keyword == "user" || keyword == "password" || keyword == "passfile" ||
           keyword == "service";
}

int HostCount(const char* hosts) {
    // "a,b,c" has two commas, hence three hosts; a value without a comma is one.
    return static_cast<int>(QByteArrayView(hosts).count(',')) + 1;
}

// Keywords and Values stay in step because Add appends to both. Add does not look for a duplicate;
// libpq takes the last value of a repeated keyword, so what is added later wins.
class TLoginBuilder {
public:
    bool Has(const QByteArray& keyword) const {
        return std::find(login.Keywords.begin(), login.Keywords.end(), keyword) !=
               login.Keywords.end();
    }
    void Add(const QByteArray& keyword, const QByteArray& value) {
        login.Keywords.push_back(keyword);
        login.Values.push_back(value);
    }
    TServerLogin login;
};

} // namespace

// The order of the steps matters: the URI's parameters go in first, the library's after them so
// that they prevail, and the environment is looked at last, when Has can tell which keywords are
// already settled.
TServerLogin ServerLoginFor(const QString& uri, const QString& user, const QString& password,
                            const std::vector<std::pair<QByteArray, QByteArray>>& parameters,
                            const QByteArray& sessionOptions) {
    char* parseError = nullptr;
    PQconninfoOption* parsed = PQconninfoParse(uri.toUtf8().constData(), &parseError);
    if (!parsed) {
        // The message is copied before PQfreemem releases the text it comes from.
        const QString message =
            parseError ? WithoutQuotedParts(Trimmed(parseError)) : QStringLiteral("out of memory");
        PQfreemem(parseError);
        throw EDatabaseError(QStringLiteral("The server's URI cannot be read: ") + message);
    }
    // The loop below can throw, so the parsed list is freed by a guard rather than at its end.
    const auto freeParsed = qScopeGuard([parsed] { PQconninfoFree(parsed); });
    if (password.isEmpty())
        throw EDatabaseError(QStringLiteral("The firm database is on a server, and the password of "
                                            "its user \"%1\" is missing: set \"DatabasePassword\" "
                                            "in %2.")
                                 .arg(user, SettingsLocation()));
    TLoginBuilder builder;
    QByteArray options;
    int hosts = 1;
    int timeout = DefaultTimeoutSeconds;
    for (const PQconninfoOption* option = parsed; option->keyword; ++option) {
        // The parsed list has an entry for every parameter libpq knows; those the URI does not
        // give have no value.
        if (!option->val)
            continue;
        const QByteArray keyword(option->keyword);
        if (IsRefusedInUri(keyword))
            throw EDatabaseError(
                QStringLiteral("The server's URI names a %1; the firm database is reached as "
                               "the user \"%2\" with the password of the protected settings "
                               "only.")
                    .arg(QString::fromLatin1(keyword), user));
        if (keyword == "options") {
            // Held back to be joined with the library's options below, since a second "options"
            // entry would replace the first. The space separates the two.
            options = QByteArray(option->val) + ' ';
            continue;
        }
        if (keyword == "connect_timeout") {
            // toInt gives 0 for text that is no number. Zero or less would let libpq wait without
            // end, so the default takes its place.
            const int given = QByteArray(option->val).toInt();
            timeout = given > 0 ? given : DefaultTimeoutSeconds;
            continue;
        }
        // host and hostaddr may list the same servers in parallel, so the longer list counts, not
        // the sum. With 10 s, three hosts get 3 s each; eight would get 1 s, raised to 2.
        if (keyword == "host" || keyword == "hostaddr")
            hosts = std::max(hosts, HostCount(option->val));
        builder.Add(keyword, option->val);
    }
    // libpq's timeout holds for each address it tries: the hosts share the attempt's time.
    builder.Add("connect_timeout",
                QByteArray::number(std::max(ShortestHostTimeout, timeout / hosts)));
    for (const auto& [keyword, value] : parameters)
        builder.Add(keyword, value);
    // The server applies these from left to right, so the library's settings override the same
    // ones in the URI's options.
    builder.Add("options", options +
                               "-c default_transaction_read_only=on "
                               "-c standard_conforming_strings=on -c datestyle=ISO "
                               "-c search_path=public " +
                               sessionOptions);
    builder.Add("client_encoding", "UTF8");
    builder.Add("user", user.toUtf8());
    builder.Add("password", password.toUtf8());
    // libpq reads no password file while it has a password; none is named all the same.
    builder.Add("passfile", "/dev/null");
    // The user's name is libpq's own default as well; giving it here keeps PGDATABASE from
    // choosing another database.
    if (!builder.Has("dbname"))
        builder.Add("dbname", user.toUtf8());
    if (!builder.Has("application_name"))
        builder.Add("application_name", "pdaselect");
    // libpq fills every parameter not given from its environment variable: each one the
    // environment sets is given its built-in value here, or refused where it has none.
    PQconninfoOption* defaults = PQconndefaults();
    if (!defaults)
        throw EDatabaseError(QStringLiteral("Out of memory connecting to the server."));
    const auto freeDefaults = qScopeGuard([defaults] { PQconninfoFree(defaults); });
    for (const PQconninfoOption* option = defaults; option->keyword; ++option) {
        const QByteArray keyword(option->keyword);
        // An empty variable is treated like an unset one. With PGPORT set and no port in the URI,
        // the built-in port is added; a keyword already in the list needs nothing.
        if (!option->envvar || builder.Has(keyword) || qEnvironmentVariableIsEmpty(option->envvar))
            continue;
        if (!option->compiled)
            throw EDatabaseError(
                QStringLiteral("The environment variable %1 is set, and would change where or "
                               "how the library reaches the firm's server. Give \"%2\" in the "
                               "server's URI in the data dictionary instead, or clear the "
                               "variable.")
                    .arg(QString::fromLatin1(option->envvar), QString::fromLatin1(keyword)));
        builder.Add(keyword, option->compiled);
    }
    return builder.login;
}

void TServerSessionEnd::operator()(pg_conn* connection) const {
    PQfinish(connection);
}

TServerSession ConnectToServer(const TServerLogin& login) {
    std::vector<const char*> keywords;
    std::vector<const char*> values;
    // The pointers borrow the login's bytes, so the login must stay unchanged until the connection
    // call returns. The null entries added after the loop mark the end of both arrays for libpq.
    for (size_t i = 0; i < login.Keywords.size(); ++i) {
        keywords.push_back(login.Keywords[i].constData());
        values.push_back(login.Values[i].constData());
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    // The final 0 makes libpq take dbname as a plain name; otherwise a dbname written as a
    // connection string would be expanded into further parameters.
    TServerSession connection(PQconnectdbParams(keywords.data(), values.data(), 0));
    if (!connection)
        throw EDatabaseError(QStringLiteral("Out of memory connecting to the server."));
    // A failed attempt still returns a connection object, which holds the error text and must be
    // finished; the owner above does that after the message has been read.
    if (PQstatus(connection.get()) != CONNECTION_OK)
        throw EDatabaseError(ServerFailure(connection.get(), nullptr));
    return connection;
}

bool SessionSettingsDrifted(const pg_conn* connection) {
    return std::any_of(std::begin(ReportedSettings), std::end(ReportedSettings),
                       [connection](const THeldSetting& setting) {
                           // A null means that the server has not reported the setting, which
                           // counts as changed.
                           const char* value = PQparameterStatus(connection, setting.Name);
                           return !value || qstrcmp(value, setting.Value) != 0;
                       });
}

QString DriftedSetting(const pg_conn* connection) {
    for (const THeldSetting& setting : ReportedSettings) {
        const char* value = PQparameterStatus(connection, setting.Name);
        if (!value || qstrcmp(value, setting.Value) != 0)
            return QStringLiteral("%1 = %2").arg(QString::fromLatin1(setting.Name),
                                                 QString::fromUtf8(value));
    }
    return QString();
}

QByteArray SessionSettingsStatement() {
    // The false makes each value last for the session rather than the current transaction. The
    // pg_catalog prefix finds the function whatever the search path has become.
    QByteArray statement = "SELECT pg_catalog.set_config('search_path', 'public', false)";
    for (const THeldSetting& setting : ReportedSettings)
        statement += QByteArray(", pg_catalog.set_config('") + setting.Name + "', '" +
                     setting.Value + "', false)";
    return statement;
}

bool MaySetSettings(QByteArrayView sql) {
    // A plain text search, so it also answers yes for a match inside a literal or a comment. "u&"
    // covers names such as U&"set\005fconfig", which the first search would miss.
    const QByteArray folded = sql.toByteArray().toLower();
    return folded.contains("set_config") || folded.contains("u&");
}

QString ServerFailure(const pg_conn* connection, const pg_result* result) {
    // The result may be null, as when connecting failed; the connection's message is then the
    // first one tried. Each source is passed over when its text is blank after trimming.
    if (result) {
        if (const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY))
            if (const QString text = Trimmed(primary); !text.isEmpty())
                return text;
        if (const QString text = Trimmed(PQresultErrorMessage(result)); !text.isEmpty())
            return text;
    }
    if (const QString text = Trimmed(PQerrorMessage(connection)); !text.isEmpty())
        return text;
    return QStringLiteral("The firm's server gave no answer; the connection to it may be lost.");
}
