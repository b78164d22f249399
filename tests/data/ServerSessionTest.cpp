// The library's session on a firm's server: its settings stay as the library's statements need
// them whatever a condition or the environment says, its parameters come from the pointer and
// the settings alone, a lost session is mended, and a firm that does not sort by character code
// is refused.
#include "AdsConnection.h"
#include "AdsQuery.h"
#include "AdsTable.h"
#include "Exception.h"
#include "ModuleFixture.h"
#include "PostgresSession.h"
#include "ThrownMessage.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <functional>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Gives a test a server firm with one client and one task, and a connection that is set up but not
// open. Read runs a statement through the library's session, while firm.Db works through a session
// of its own, so a test can change or end things from outside.
class ServerSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The accented letters in the key and the name would come back altered, or fail to match,
        // if the session used another encoding than the one the library expects.
        firm.Db.AddClient(
            {.ClientID = u"C\u00c908"_qs, .Engagement = u"E1"_qs, .Name1 = u"\u00c9cole"_qs});
        firm.Db.AddTask({.ClientID = u"C\u00c908"_qs,
                         .Engagement = u"E1"_qs,
                         .Project = u"P1"_qs,
                         .TaskID = u"T1"_qs});
        connection.Username = u"ADSSYS"_qs;
        connection.Password = TestServerPassword;
        connection.SetConnectPath(firm.DictionaryPath());
    }

    // The rows of a statement, each as the columns' text joined by "|".
    QStringList Read(const QString& sql, const QStringList& columns = {u"TaskID"_qs}) {
        TAdsQuery query(connection);
        query.SetSQL({sql});
        query.Open();
        QStringList rows;
        for (; !query.Eof(); query.Next()) {
            QStringList values;
            for (const QString& column : columns)
                values.append(query.FieldByName(column).AsString());
            rows.append(values.join(QLatin1Char('|')));
        }
        return rows;
    }

    // What every statement of the library relies on: the text as stored, literals as written,
    // dates in ISO order and the firm's own tables.
    void ExpectTheSessionReadsAsHeld(const char* when) {
        // Each column depends on one setting. The accented letters need the right client_encoding.
        // The doubled backslash is one backslash in SQL, which with standard_conforming_strings
        // off would escape the closing quote. The date reads 2026-01-05 only in ISO style, and the
        // unqualified table names are found only through the right search_path.
        EXPECT_EQ(Read(u"SELECT c.ClientID, c.Name1, '\\' AS Backslash, DATE '2026-01-05' AS Day, "
                       u"t.TaskID FROM Client c JOIN Task t ON t.ClientID = c.ClientID"_qs,
                       {u"ClientID"_qs, u"Name1"_qs, u"Backslash"_qs, u"Day"_qs, u"TaskID"_qs}),
                  QStringList{u"C\u00c908|\u00c9cole|\\|2026-01-05|T1"_qs})
            << when;
    }

    QString ConnectFailure() {
        return ThrownMessage<EDatabaseError>([&] { connection.SetIsConnected(true); });
    }

    void WritePointer(const QString& uri) const {
        QFile file(firm.DictionaryPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(uri.toUtf8() + '\n');
    }

    // Takes the second line, where the firm writes the URI. WritePointer puts its URI on the first
    // line, so this must be called before it: afterwards the second line is empty.
    QString FirmUri() const {
        QFile file(firm.DictionaryPath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')).at(1);
    }

    // Ends the library's session from the firm writer's own, and waits until it has ended.
    void TerminateTheLibrarysSession() {
        // The 10000 is a time limit in milliseconds: the function waits up to that long for the
        // backend to go and returns true once it has. Expecting exactly one row also proves that
        // the library had one session open, neither none nor two.
        EXPECT_EQ(
            firm.Db.QueryOnServer(u"SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity "
                                  u"WHERE usename = 'ADSSYS' AND datname = current_database()"_qs),
            TFirmDatabase::TTextRows{{u"t"_qs}});
    }

    TTempFirm firm{TFirmEngine::Server};
    TAdsConnection connection;
};

// The environment variables for the scope's lifetime, as they were afterwards.
class TEnvironment {
public:
    // Notes the old value before setting the new one. A name may be listed only once: a second
    // entry would note the first one's new value, and the destructor, restoring in list order,
    // would leave that behind.
    explicit TEnvironment(const std::vector<std::pair<const char*, QByteArray>>& values) {
        for (const auto& [name, value] : values) {
            saved_.emplace_back(name, qEnvironmentVariableIsSet(name)
                                          ? std::optional<QByteArray>(qgetenv(name))
                                          : std::nullopt);
            qputenv(name, value);
        }
    }
    ~TEnvironment() {
        for (const auto& [name, value] : saved_)
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
    }
    TEnvironment(const TEnvironment&) = delete;
    TEnvironment& operator=(const TEnvironment&) = delete;

private:
    // No value means that the variable was not set, which is kept apart from one set to an empty
    // text.
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_;
};

// A TCP port on a loopback address that takes connections into its backlog and never answers.
class TSilentHost {
public:
    // The address is given by the caller so that several hosts can be silent at once. Port 0 lets
    // the system choose a free port, which getsockname then reads back.
    explicit TSilentHost(const char* address) : address_(QString::fromLatin1(address)) {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in bound{};
        bound.sin_family = AF_INET;
        EXPECT_EQ(::inet_pton(AF_INET, address, &bound.sin_addr), 1);
        socklen_t size = sizeof bound;
        auto* generic = reinterpret_cast<sockaddr*>(&bound);
        EXPECT_EQ(::bind(socket_, generic, size), 0);
        EXPECT_EQ(::listen(socket_, 4), 0);
        EXPECT_EQ(::getsockname(socket_, generic, &size), 0);
        port_ = ntohs(bound.sin_port);
    }
    ~TSilentHost() { ::close(socket_); }
    TSilentHost(const TSilentHost&) = delete;
    TSilentHost& operator=(const TSilentHost&) = delete;

    QString HostAndPort() const { return address_ + QLatin1Char(':') + QString::number(port_); }

private:
    QString address_;
    int socket_ = -1;
    int port_ = 0;
};

} // namespace

TEST_F(ServerSessionTest, AConditionCannotChangeHowTheLibrarysStatementsRead) {
    // The entries without a reported setting change search_path; their statement must succeed, and
    // the change must still have no effect on later ones. The last two spell the function
    // differently, in capitals with its schema and with \0073 for the letter "s", so looking for
    // the text "set_config" would not find them.
    const struct {
        const char* condition;
        // The setting the server reports changed; the statement then fails.
        const char* reported;
    } cases[] = {
        {"set_config('client_encoding', 'LATIN1', false) IS NOT NULL", "client_encoding"},
        {"set_config('standard_conforming_strings', 'off', false) IS NOT NULL",
         "standard_conforming_strings"},
        {"set_config('DateStyle', 'German', false) IS NOT NULL", "DateStyle"},
        {"set_config('search_path', 'pg_catalog', false) IS NOT NULL", nullptr},
        {"pg_catalog.SET_CONFIG('search_path', '', true) IS NOT NULL", nullptr},
        {"U&\"\\0073et_config\"('search_path', 'pg_catalog', false) IS NOT NULL", nullptr},
    };
    connection.SetIsConnected(true);
    // Both ways are needed because a setting's life depends on the transaction: one made with true
    // ends with it, and one made with false outlasts a commit.
    for (const bool inReadTransaction : {false, true}) {
        for (const auto& c : cases) {
            const QString statement =
                u"SELECT TaskID FROM Task WHERE ("_qs + QString::fromUtf8(c.condition) + u")"_qs;
            // Held in an optional so that the transaction can be ended in the middle of the round,
            // between the two checks below.
            std::optional<TReadTransaction> transaction;
            if (inReadTransaction)
                transaction.emplace(connection);
            if (c.reported)
                EXPECT_TRUE(ThrownMessage<EDatabaseError>([&] {
                                Read(statement);
                            }).contains(QLatin1String(c.reported)))
                    << c.condition;
            else
                EXPECT_EQ(Read(statement), QStringList{u"T1"_qs}) << c.condition;
            // Checked first while the transaction, if there is one, is still open, so even a
            // statement that failed must leave it able to read. The check after the reset shows
            // that nothing takes effect once it has ended.
            ExpectTheSessionReadsAsHeld(c.condition);
            transaction.reset();
            ExpectTheSessionReadsAsHeld(c.condition);
        }
    }
}

TEST_F(ServerSessionTest, TheServersOwnDefaultsDoNotChangeHowTheStatementsRead) {
    const QString database = firm.Db.QueryOnServer(u"SELECT current_database()"_qs)[0][0];
    // ALTER DATABASE ... SET applies to sessions that start later, so the library connects only
    // after all four defaults are in place.
    for (const char* setting : {"standard_conforming_strings = off", "client_encoding = 'LATIN1'",
                                "search_path = pg_catalog", "DateStyle = 'SQL, DMY'"})
        firm.Db.Exec(u"ALTER DATABASE \"%1\" SET "_qs.arg(database) + QString::fromUtf8(setting));
    connection.SetIsConnected(true);
    ExpectTheSessionReadsAsHeld("with the database's defaults");
}

TEST_F(ServerSessionTest, OnlyTheSettingsPasswordLogsInAndTheEnvironmentChangesNothing) {
    const QTemporaryDir home;
    const QString passfile = QDir(home.path()).filePath(u".pgpass"_qs);
    const QString servicefile = QDir(home.path()).filePath(u"services.conf"_qs);
    {
        // The inner block closes both files, which writes out their buffered text before a
        // connection might look for them.
        QFile file(passfile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The four stars match any host, port, database and user, so this line would supply the
        // password if the file were consulted.
        file.write("*:*:*:*:" + TestServerPassword.toUtf8() + '\n');
        // libpq ignores a password file that its group or others may read. Without these rights
        // the file would have no effect, and the cases using it would prove nothing.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile services(servicefile);
        ASSERT_TRUE(services.open(QIODevice::WriteOnly));
        services.write("[firm]\ndbname=postgres\npassword=" + TestServerPassword.toUtf8() + '\n');
    }
    const QByteArray secret = TestServerPassword.toUtf8();
    // With no password in the settings, the right one is offered through a variable, a named file
    // and the .pgpass in the home folder, and the library must still ask for its own setting. A
    // wrong password in the settings must also win over a right one outside. The variables for
    // service, host address and root certificate are refused by name; those for database, user,
    // port, options and the like must have no effect.
    const struct {
        std::vector<std::pair<const char*, QByteArray>> environment;
        QString password;
        // Empty: the library connects to the pointer's database and reads as it should.
        const char* refusal;
    } cases[] = {
        {{{"PGPASSWORD", secret}}, {}, "\"DatabasePassword\""},
        {{{"PGPASSFILE", passfile.toUtf8()}}, {}, "\"DatabasePassword\""},
        {{{"HOME", home.path().toUtf8()}}, {}, "\"DatabasePassword\""},
        {{{"PGPASSFILE", passfile.toUtf8()}, {"PGPASSWORD", secret}},
         u"wrong"_qs,
         "password authentication failed"},
        {{{"PGSERVICE", "firm"}, {"PGSERVICEFILE", servicefile.toUtf8()}},
         TestServerPassword,
         "PGSERVICE"},
        {{{"PGHOSTADDR", "127.0.0.9"}}, TestServerPassword, "PGHOSTADDR"},
        {{{"PGSSLROOTCERT", "/nowhere/root.crt"}}, TestServerPassword, "PGSSLROOTCERT"},
        {{{"PGDATABASE", "postgres"}, {"PGUSER", "postgres"}, {"PGPORT", "1"}},
         TestServerPassword,
         nullptr},
        {{{"PGCLIENTENCODING", "LATIN1"}, {"PGDATESTYLE", "German"}}, TestServerPassword, nullptr},
        {{{"PGOPTIONS", "-c search_path=pg_catalog -c standard_conforming_strings=off"}},
         TestServerPassword,
         nullptr},
        {{{"PGTARGETSESSIONATTRS", "standby"}, {"PGCONNECT_TIMEOUT", "1"}},
         TestServerPassword,
         nullptr},
    };
    const QString database = firm.Db.QueryOnServer(u"SELECT current_database()"_qs)[0][0];
    for (const auto& c : cases) {
        // Lives until the end of the round, also when continue leaves it early, so no variable
        // leaks into the next case.
        const TEnvironment environment(c.environment);
        const char* name = c.environment.front().first;
        connection.Password = c.password;
        if (c.refusal) {
            const QString message = ConnectFailure();
            EXPECT_TRUE(message.contains(QLatin1String(c.refusal)))
                << name << ": " << message.toStdString();
            EXPECT_FALSE(message.contains(TestServerPassword)) << name;
            EXPECT_FALSE(connection.IsConnected()) << name;
            continue;
        }
        connection.SetIsConnected(true);
        // PGDATABASE and PGUSER would show up here as another database or user.
        EXPECT_EQ(
            Read(u"SELECT current_database() AS Db, current_user AS Usr"_qs, {u"Db"_qs, u"Usr"_qs}),
            QStringList{database + u"|ADSSYS"_qs})
            << name;
        ExpectTheSessionReadsAsHeld(name);
        connection.SetIsConnected(false);
    }
}

TEST_F(ServerSessionTest, SilentHostsShareTheConnectTimeout) {
    const TSilentHost first("127.0.0.1"), second("127.0.0.2"), third("127.0.0.3");
    const QString uri = u"postgresql://%1,%2,%3/firm?connect_timeout=6"_qs.arg(
        first.HostAndPort(), second.HostAndPort(), third.HostAndPort());
    // libpq's own timeout holds for each host: the three share the six seconds.
    const TServerLogin login = ServerLoginFor(uri, u"ADSSYS"_qs, u"secret"_qs, {}, {});
    // Keywords and Values run in parallel, so the position found in one is the index into the
    // other. Six seconds over three hosts must give "2" for each; the assertion keeps a missing
    // keyword from being used as an index.
    const auto timeout = std::find(login.Keywords.begin(), login.Keywords.end(), "connect_timeout");
    ASSERT_NE(timeout, login.Keywords.end());
    EXPECT_EQ(login.Values[static_cast<size_t>(timeout - login.Keywords.begin())], "2");
    WritePointer(uri);
    const QString message = ConnectFailure();
    EXPECT_TRUE(message.contains(QLatin1String("timeout"))) << message.toStdString();
}

TEST_F(ServerSessionTest, ASessionTheServerEndedIsConnectedAnewAtTheNextStep) {
    connection.SetIsConnected(true);
    TAdsQuery tasks(connection);
    tasks.SetSQL({u"SELECT TaskID FROM Task WHERE ClientID = :ClientID"_qs});
    TAdsTable clients(connection);
    clients.SetTableName(u"CLIENT"_qs);
    clients.SetIndexName(u"PRIMARY"_qs);
    // Closing and opening again runs the same query object with its parameter set anew, so a
    // statement prepared earlier is used again if the session still has it.
    const auto tasksOf = [&](const QString& client) {
        tasks.Close();
        tasks.ParamByName(u"ClientID"_qs).AsString = client;
        tasks.Open();
        return tasks.FieldByName(u"TaskID"_qs).AsString();
    };
    const auto openClients = [&] {
        clients.Close();
        clients.Open();
        return clients.FindKey({u"C\u00c908"_qs, u"E1"_qs});
    };
    // Each operation ran once in the ended session, so that its statement was prepared there.
    EXPECT_EQ(tasksOf(u"C\u00c908"_qs), u"T1"_qs);
    EXPECT_TRUE(openClients());
    // The operations differ in what meets the lost session first: a statement prepared in the old
    // session, a table with its index search, a statement not run before in this form, or the
    // start of a transaction.
    const std::pair<const char*, std::function<void()>> operations[] = {
        {"a prepared query run again",
         [&] {
             EXPECT_EQ(tasksOf(u"C\u00c908"_qs), u"T1"_qs);
         }},
        {"a table opened again",
         [&] {
             EXPECT_TRUE(openClients());
         }},
        {"a new statement",
         [&] {
             ExpectTheSessionReadsAsHeld("a new statement");
         }},
        {"a read transaction",
         [&] {
             const TReadTransaction transaction(connection);
             EXPECT_EQ(tasksOf(u"C\u00c908"_qs), u"T1"_qs);
         }},
    };
    for (const auto& [name, operation] : operations) {
        // The server ends the session without the library taking part, so the loss is first
        // noticed inside the operation, which must still give its normal result.
        TerminateTheLibrarysSession();
        operation();
        EXPECT_TRUE(connection.IsConnected()) << name;
    }
}

TEST_F(ServerSessionTest, ASessionLostInsideAReadTransactionFailsThatStepOnly) {
    connection.SetIsConnected(true);
    TAdsQuery tasks(connection);
    tasks.SetSQL({u"SELECT TaskID FROM Task"_qs});
    {
        const TReadTransaction transaction(connection);
        // Reading once first makes sure that the transaction is under way when the session ends. A
        // new session could not go on with the same snapshot, so here the loss must surface as an
        // error instead of being mended quietly.
        tasks.Open();
        tasks.Close();
        TerminateTheLibrarysSession();
        const QString message = ThrownMessage<EDatabaseError>([&] { tasks.Open(); });
        // The message has to hold both the library's statement that the session was lost and the
        // server's own reason.
        EXPECT_TRUE(message.contains(u"lost"_qs)) << message.toStdString();
        EXPECT_TRUE(message.contains(u"administrator command"_qs)) << message.toStdString();
        // The step's later statements fail with a message too.
        EXPECT_FALSE(ThrownMessage<EDatabaseError>([&] { tasks.Open(); }).isEmpty());
    }
    // With the transaction object gone, the same query may connect anew and succeed, without an
    // explicit reconnect.
    tasks.Open();
    EXPECT_EQ(tasks.FieldByName(u"TaskID"_qs).AsString(), u"T1"_qs);
}

TEST_F(ServerSessionTest, AReadTransactionReadsOneSnapshot) {
    connection.SetIsConnected(true);
    const auto clients = [&] {
        return Read(u"SELECT count(*) AS N FROM Client"_qs, {u"N"_qs});
    };
    {
        const TReadTransaction transaction(connection);
        // Reading before the insert makes sure that the snapshot dates from before it. The count
        // stays 1 within the transaction although the new client is committed, and becomes 2 after
        // it.
        EXPECT_EQ(clients(), QStringList{u"1"_qs});
        // The firm's writer does not wait for a reader on the server: it commits at once.
        firm.Db.AddClient({.ClientID = u"NEW"_qs, .Engagement = u"E1"_qs});
        EXPECT_EQ(clients(), QStringList{u"1"_qs});
    }
    EXPECT_EQ(clients(), QStringList{u"2"_qs});
}

TEST_F(ServerSessionTest, AFirmThatDoesNotSortByCharacterCodeIsRefused) {
    const QString icuDatabase =
        firm.Db.QueryOnServer(u"SELECT current_database()"_qs)[0][0] + u"_icu"_qs;
    // PostgreSQL allows another locale than the template's only when copying template0. LC_COLLATE
    // is "C" here although the ICU provider decides the order, so a check of LC_COLLATE alone
    // would take this database for one sorted by character code.
    firm.Db.Exec(u"CREATE DATABASE \"%1\" TEMPLATE template0 ENCODING 'UTF8' LOCALE_PROVIDER icu "
                 u"ICU_LOCALE 'und' LC_COLLATE 'C' LC_CTYPE 'C'"_qs.arg(icuDatabase));
    // Drops the database on any way out of the test. FORCE ends sessions still connected to it,
    // which would otherwise block the drop.
    const auto dropIcu = qScopeGuard(
        [&] { firm.Db.Exec(u"DROP DATABASE \"%1\" WITH (FORCE)"_qs.arg(icuDatabase)); });
    // Makes sure that the role may connect, so that the refusal is about the sort order and not
    // about access.
    firm.Db.Exec(u"GRANT CONNECT ON DATABASE \"%1\" TO \"ADSSYS\""_qs.arg(icuDatabase));
    // Read before the loop, whose first round overwrites the pointer file.
    const QString firmUri = FirmUri();
    const struct {
        QString pointer;
        const char* change;
        // Empty: the firm is read.
        QString refusal;
    } cases[] = {
        {TestServerUri(icuDatabase), "",
         u"The firm database \"%1\" sorts by the ICU locale \"und\""_qs.arg(icuDatabase)},
        {firmUri,
         "ALTER TABLE contact ALTER COLUMN lastname TYPE varchar(20) COLLATE \"und-x-icu\"",
         u"The column contact.lastname of the firm database sorts by the collation und-x-icu"_qs},
        {firmUri, "ALTER TABLE contact ALTER COLUMN lastname TYPE varchar(20) COLLATE \"C\"", {}},
        {firmUri,
         "ALTER TABLE contact ALTER COLUMN lastname TYPE varchar(20) COLLATE \"POSIX\"",
         {}},
    };
    // The cases build on each other: the second leaves the ICU collation on the column, and the
    // third must replace it before the firm can be read again. "POSIX" is accepted just as "C" is.
    for (const auto& c : cases) {
        WritePointer(c.pointer);
        if (*c.change)
            firm.Db.Exec(QString::fromUtf8(c.change));
        if (c.refusal.isEmpty()) {
            connection.SetIsConnected(true);
            connection.SetIsConnected(false);
            continue;
        }
        const QString message = ConnectFailure();
        EXPECT_TRUE(message.startsWith(c.refusal)) << message.toStdString();
    }
}
