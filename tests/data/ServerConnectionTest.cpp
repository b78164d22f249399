// What only a firm database on a PostgreSQL server can meet: the pointer file, the secret, an
// unreachable or refusing server, and writes that a host's condition might try.
#include "AdsConnection.h"
#include "AdsQuery.h"
#include "Exception.h"
#include "ModuleFixture.h"
#include "ThrownMessage.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Gives a test a firm on the server with one task, and a connection that is set up but not yet
// open. A test may thus rewrite the pointer file or the password first, and then connect through
// ConnectFailure or SetIsConnected.
class ServerConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        firm.Db.AddTask({.ClientID = QStringLiteral("C1"),
                         .Engagement = QStringLiteral("E1"),
                         .Project = QStringLiteral("P1"),
                         .TaskID = QStringLiteral("T1")});
        // The pointer file as the firm writes it has the URI on its second line, so index 1 is
        // taken.
        uri_ = QString::fromUtf8(ReadPointer()).split(QLatin1Char('\n')).at(1);
        connection.Username = QStringLiteral("ADSSYS");
        connection.Password = TestServerPassword;
        connection.SetConnectPath(firm.DictionaryPath());
    }

    // Returns a value, so it must use EXPECT_TRUE: the ASSERT macros return without one and
    // compile only in void functions such as WritePointer.
    QByteArray ReadPointer() const {
        QFile file(firm.DictionaryPath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    void WritePointer(const QByteArray& text) const {
        QFile file(firm.DictionaryPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    QString ConnectFailure() {
        return ThrownMessage<EDatabaseError>([&] { connection.SetIsConnected(true); });
    }

    // Counted through the writer's own session.
    QString Count(const QString& sql) { return firm.Db.QueryOnServer(sql).value(0).value(0); }

    // Declared before the connection, so the connection is destroyed first, while its firm still
    // exists.
    TTempFirm firm{TFirmEngine::Server};
    TAdsConnection connection;
    QString uri_;
};

// A TCP port that takes connections into its backlog and never answers them.
class TSilentServer {
public:
    TSilentServer() {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        auto* generic = reinterpret_cast<sockaddr*>(&address);
        EXPECT_EQ(::bind(socket_, generic, size), 0);
        // The kernel completes the TCP handshake for a listening socket without an accept. A
        // client therefore connects at once and then waits for a reply to its first message that
        // never comes.
        EXPECT_EQ(::listen(socket_, 4), 0);
        // The address was bound with port 0, which lets the system choose a free port; the chosen
        // one has to be read back.
        EXPECT_EQ(::getsockname(socket_, generic, &size), 0);
        port_ = ntohs(address.sin_port);
    }
    ~TSilentServer() { ::close(socket_); }
    // A copy would close the same descriptor a second time, so copying is ruled out.
    TSilentServer(const TSilentServer&) = delete;
    TSilentServer& operator=(const TSilentServer&) = delete;

    int Port() const { return port_; }

private:
    int socket_ = -1;
    int port_ = 0;
};

} // namespace

TEST_F(ServerConnectionTest, EveryFormOfTheUriThatLibpqReadsReachesTheServer) {
    const QString database = uri_.section(QLatin1Char('/'), 3).section(QLatin1Char('?'), 0, 0);
    const QString socketFolder = qEnvironmentVariable("PDASELECT_TEST_SERVER");
    // In order: the URI as the firm wrote it; the same between blank lines and comments, with
    // trailing spaces; the short scheme with the socket folder as host; and an empty host with the
    // folder in the query. As a host the folder must be percent-encoded, since its first slash
    // would otherwise end the host part.
    const QByteArray pointers[] = {
        uri_.toUtf8(),
        "\n  # the firm's server\n\n" + uri_.toUtf8() + "  \n# more\n",
        "postgres://" + QUrl::toPercentEncoding(socketFolder) + "/" + database.toUtf8(),
        "postgresql:///" + database.toUtf8() + "?host=" + socketFolder.toUtf8() +
            "&sslmode=disable",
    };
    for (const QByteArray& pointer : pointers) {
        WritePointer(pointer);
        EXPECT_NO_THROW(connection.SetIsConnected(true)) << pointer.toStdString();
        EXPECT_TRUE(connection.IsConnected());
        // Closed again so that the next round really connects through the pointer it has just
        // written.
        connection.SetIsConnected(false);
    }
}

TEST_F(ServerConnectionTest, ASecretOrAUserInTheUriIsRefused) {
    const QString folder = qEnvironmentVariable("PDASELECT_TEST_SERVER");
    const QString database = uri_.section(QLatin1Char('/'), 3).section(QLatin1Char('?'), 0, 0);
    // The text in named must follow "names a " in the message. The cases that append "&..." rely
    // on uri_ already having a "?" part. The second case holds both a user and a password, and the
    // user is the one reported.
    const struct {
        QString pointer;
        const char* named;
    } cases[] = {
        {uri_ + QLatin1String("&password=") + TestServerPassword, "password"},
        {QLatin1String("postgresql://ADSSYS:") + TestServerPassword + QLatin1String("@") +
             QString::fromUtf8(QUrl::toPercentEncoding(folder)) + QLatin1Char('/') + database,
         "user"},
        {uri_ + QLatin1String("&user=postgres"), "user"},
        {uri_ + QLatin1String("&passfile=/tmp/pgpass"), "passfile"},
    };
    for (const auto& c : cases) {
        WritePointer(c.pointer.toUtf8());
        const QString message = ConnectFailure();
        EXPECT_TRUE(message.contains(QLatin1String("names a ") + QLatin1String(c.named)))
            << message.toStdString();
        // The refusal may name the parameter but must not repeat its value, as the message can
        // reach a screen or a log.
        EXPECT_FALSE(message.contains(TestServerPassword)) << message.toStdString();
        EXPECT_FALSE(connection.IsConnected());
    }
}

TEST_F(ServerConnectionTest, AWrongPasswordGetsTheServersRefusal) {
    // The user name stays right, so the server itself turns the login down and its own words must
    // come through.
    connection.Password = QStringLiteral("not-the-password");
    const QString message = ConnectFailure();
    EXPECT_TRUE(message.contains(QLatin1String("password authentication failed for user "
                                               "\"ADSSYS\"")))
        << message.toStdString();
    EXPECT_FALSE(message.contains(QLatin1String("not-the-password")));
}

TEST_F(ServerConnectionTest, AServerThatNeverAnswersEndsInAnError) {
    const TSilentServer silent;
    // The connection is accepted at once, so the error comes from waiting for the server's reply
    // and not from a refused port.
    WritePointer(QStringLiteral("postgresql://127.0.0.1:%1/firm?connect_timeout=1")
                     .arg(silent.Port())
                     .toUtf8());
    const QString message = ConnectFailure();
    EXPECT_TRUE(message.contains(QLatin1String("timeout"))) << message.toStdString();
    EXPECT_FALSE(connection.IsConnected());
}

TEST_F(ServerConnectionTest, APointerToNothingKnownSaysWhatTheFileHoldsButNeverItsText) {
    const QByteArray secret = TestServerPassword.toUtf8();
    // All but the first place the password where a parser's error might quote it: as the whole
    // line, behind a misspelt scheme, as a parameter's value, in an unclosed bracket and after a
    // bad percent escape.
    const QByteArray pointers[] = {
        "# the server\nmysql://host/firm\n",
        secret + "\n",
        "postgresq://ADSSYS:" + secret + "@host/firm\n",
        "postgresql://host/firm?sslmode=" + secret + "&x\n",
        "postgresql://[" + secret + "/firm\n",
        "postgresql://host/firm?%zz" + secret + "\n",
    };
    for (const QByteArray& pointer : pointers) {
        WritePointer(pointer);
        const QString message = ConnectFailure();
        EXPECT_FALSE(message.isEmpty());
        EXPECT_FALSE(message.contains(TestServerPassword)) << message.toStdString();
    }
    WritePointer(pointers[0]);
    // The first line with its newline is 13 bytes and the second 18, which makes the 31 bytes
    // reported. The message gives the size and what was expected, and leaves out the line itself.
    EXPECT_EQ(ConnectFailure(), QStringLiteral("\"Ledgrove.ADD\" holds 31 bytes of text without a "
                                               "PostgreSQL connection URI on its first line that "
                                               "is neither blank nor a \"#\" comment; an SQLite "
                                               "database or a PostgreSQL connection URI "
                                               "(postgresql://host/database) was expected."));
}

TEST_F(ServerConnectionTest, AWriteThroughAConditionFailsWithTheServersErrorAndChangesNothing) {
    connection.SetIsConnected(true);
    // An empty message marks a condition that must run. It closes the bracket the statement opened
    // and opens another for the statement to close, giving WHERE (1=1) AND 0 < (SELECT count(*)
    // FROM Task). In the first case the trailing "--" turns the statement's own closing bracket
    // into a comment, so the text parses as several commands, which a prepared statement does not
    // accept.
    const struct {
        QString condition;
        QString message;
    } cases[] = {
        {QStringLiteral("1=1); DELETE FROM Task; --"),
         QStringLiteral("cannot insert multiple commands into a prepared statement")},
        {QStringLiteral("1=1 AND EXISTS (SELECT 1 FROM (WITH d AS (DELETE FROM Task RETURNING 1) "
                        "SELECT * FROM d) x)"),
         QStringLiteral("WITH clause containing a data-modifying statement must be at the top "
                        "level")},
        {QStringLiteral("1=1) AND 0 < (SELECT count(*) FROM Task"), QString()},
        {QStringLiteral("lo_from_bytea(0, 'x') IS NOT NULL"),
         QStringLiteral("permission denied for function lo_from_bytea")},
        {QStringLiteral("lo_create(0) > 0"),
         QStringLiteral("permission denied for function lo_create")},
    };
    for (const auto& c : cases) {
        TAdsQuery query(connection);
        query.SetSQL(
            {QStringLiteral("SELECT TaskID FROM Task WHERE (") + c.condition + QLatin1Char(')')});
        if (c.message.isEmpty())
            EXPECT_NO_THROW(query.Open()) << "a condition that only reads runs";
        else
            EXPECT_EQ(ThrownMessage<EDatabaseError>([&] { query.Open(); }), c.message);
    }
    // The session refuses a write in a statement of its own too.
    const struct {
        // A DELETE in a top-level WITH is valid SQL, unlike the nested one above, so it gets past
        // the parser and is stopped by the read-only transaction. The server then names the outer
        // SELECT as the command it refuses.
        const char* sql;
        const char* message;
    } writes[] = {
        {"DELETE FROM Task", "cannot execute DELETE in a read-only transaction"},
        {"WITH d AS (DELETE FROM Task RETURNING 1) SELECT count(*) FROM d",
         "cannot execute SELECT in a read-only transaction"},
    };
    for (const auto& w : writes) {
        TAdsQuery direct(connection);
        direct.SetSQL({QString::fromUtf8(w.sql)});
        EXPECT_EQ(ThrownMessage<EDatabaseError>([&] { direct.Open(); }),
                  QString::fromUtf8(w.message))
            << w.sql;
    }
    // The single task is the one from SetUp. The large objects are counted as well, because the
    // lo_ functions would leave their traces there and not in a table of the firm.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Task")), QStringLiteral("1"));
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM pg_largeobject_metadata")),
              QStringLiteral("0"));
}

TEST_F(ServerConnectionTest, TheRoleMaySelectOnly) {
    // With the session's read-only default lifted, the role's rights still refuse the write.
    connection.SetIsConnected(true);
    TAdsQuery query(connection);
    // The last argument, false, makes the setting last for the session instead of ending with the
    // current transaction. The DELETE that follows then runs in a transaction that may write,
    // which leaves the role's rights as the only barrier.
    query.SetSQL({QStringLiteral("SELECT set_config('default_transaction_read_only', 'off', "
                                 "false)")});
    query.Open();
    TAdsQuery write(connection);
    write.SetSQL({QStringLiteral("DELETE FROM Task")});
    EXPECT_EQ(ThrownMessage<EDatabaseError>([&] { write.Open(); }),
              QStringLiteral("permission denied for table task"));
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Task")), QStringLiteral("1"));
}

TEST_F(ServerConnectionTest, WithoutATimeoutOfItsOwnTheUriGetsTenSeconds) {
    const TSilentServer silent;
    // This pointer has no connect_timeout, and libpq alone would then wait without limit. The
    // timeout error shows that the library put in a limit of its own.
    WritePointer(QStringLiteral("postgresql://127.0.0.1:%1/firm").arg(silent.Port()).toUtf8());
    const QString message = ConnectFailure();
    EXPECT_TRUE(message.contains(QLatin1String("timeout"))) << message.toStdString();
    EXPECT_FALSE(connection.IsConnected());
}

TEST_F(ServerConnectionTest, AnIndexTheLibraryCannotSearchIsRefusedWhenTheTableOpens) {
    // The first index sorts its column by an ICU collation and the second sorts by an expression.
    // The third has both, yet is refused for its collation: the message does not object to
    // fold_ascii_letters as an expression.
    const struct {
        const char* definition;
        const char* message;
    } cases[] = {
        {"(namesort COLLATE \"und-x-icu\")",
         "Index 'BYNAME' of table 'CLIENT' uses the collation und-x-icu, which cannot be "
         "searched."},
        {"(lower(namesort))",
         "Index 'BYNAME' of table 'CLIENT' orders by an expression, which cannot be searched."},
        {"(fold_ascii_letters(namesort) COLLATE \"und-x-icu\")",
         "Index 'BYNAME' of table 'CLIENT' uses the collation und-x-icu, which cannot be "
         "searched."},
    };
    for (const auto& c : cases) {
        // The quoted name is a single identifier that contains a dot, not an index BYNAME in a
        // schema CLIENT. Each round replaces the index left by the round before.
        firm.Db.Exec(QStringLiteral("DROP INDEX \"CLIENT.BYNAME\""));
        firm.Db.Exec(QStringLiteral("CREATE INDEX \"CLIENT.BYNAME\" ON client ") +
                     QString::fromUtf8(c.definition));
        // A new module for each case, made after the index was replaced, so nothing learnt about
        // the previous index can be reused.
        TConnectedModule module(firm.Folder());
        module->tblClients.SetIndexName(QStringLiteral("BYNAME"));
        EXPECT_EQ(ThrownMessage<EDatabaseError>([&] { module->tblClients.Open(); }),
                  QString::fromUtf8(c.message))
            << c.definition;
        EXPECT_FALSE(module->tblClients.Active());
    }
}
