// How long a statement on the server may take: the client's limit, which no condition lifts, the
// server's lock limit, and the waits in which the event loop is served and the user may cancel.
#include "AdsConnection.h"
#include "AdsQuery.h"
#include "ModuleFixture.h"
#include "ReadingStep.h"
#include "ThrownMessage.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/types.h>

namespace {

// Serves the event loop as the dialog's observer does, and counts what it was told.
class TCountingObserver : public TReadingObserver {
public:
    std::function<void(const TReadingProgress&)> OnReading;
    int Readings = 0;
    int Endings = 0;
    QString LastStep;

    void Reading(const TReadingProgress& progress) override {
        ++Readings;
        LastStep = progress.Step;
        QCoreApplication::processEvents();
        if (OnReading)
            OnReading(progress);
    }
    void ReadingEnded() override { ++Endings; }
};

class ServerStatementLimitTest : public ::testing::Test {
protected:
    void Connect(int limitSeconds) {
        connection.Username = QStringLiteral("ADSSYS");
        connection.Password = TestServerPassword;
        connection.Reading().StatementTimeoutSeconds = limitSeconds;
        connection.Reading().Observer = &observer;
        connection.SetConnectPath(firm.DictionaryPath());
        connection.SetIsConnected(true);
    }

    // The statement's column "v" in its first row, or the message it fails with.
    QString Run(const QString& sql) {
        TAdsQuery query(connection);
        try {
            query.SetSQL({sql});
            query.Open();
            return query.FieldByName(QStringLiteral("v")).AsString();
        } catch (const EDatabaseError& e) {
            return e.Message();
        }
    }

    TTempFirm firm{TFirmEngine::Server};
    TCountingObserver observer;
    TAdsConnection connection;
};

// Each statement that should be stopped sleeps longer than any limit here.
constexpr char TimedOut[] = "ran longer than the limit of 1 seconds (the setting "
                            "DatabaseStatementTimeout) and was stopped";

} // namespace

TEST_F(ServerStatementLimitTest, AStatementPastTheLimitIsStoppedAndTheSessionGoesOn) {
    Connect(1);
    EXPECT_TRUE(Run(QStringLiteral("SELECT pg_sleep(30) IS NOT NULL AS v"))
                    .contains(QLatin1String(TimedOut)));
    EXPECT_EQ(Run(QStringLiteral("SELECT 'after' AS v")), QStringLiteral("after"));
}

TEST_F(ServerStatementLimitTest, NoConditionLiftsTheLimit) {
    Connect(1);
    // What a condition may try, in the statement before the long one or in the long one itself.
    const struct {
        const char* before;
        const char* statement;
    } cases[] = {
        {"SELECT set_config('statement_timeout', '0', false) AS v",
         "SELECT pg_sleep(30) IS NOT NULL AS v"},
        {nullptr, "SELECT set_config('statement_timeout', '0', false) IS NOT NULL AND "
                  "pg_sleep(30) IS NOT NULL AS v"},
        {"SELECT set_config('statement_timeout', '1h', false) AS v",
         "SELECT set_config('statement_timeout', '0', true) IS NOT NULL AND "
         "pg_sleep(30) IS NOT NULL AS v"},
    };
    for (const auto& c : cases) {
        if (c.before)
            Run(QString::fromUtf8(c.before));
        EXPECT_TRUE(Run(QString::fromUtf8(c.statement)).contains(QLatin1String(TimedOut)))
            << c.statement;
    }
    // The server's own limits, which end a statement whose client has died, are back after
    // a statement that changed them.
    Run(QStringLiteral("SELECT set_config('statement_timeout', '0', false) || "
                       "set_config('lock_timeout', '0', false) AS v"));
    EXPECT_EQ(Run(QStringLiteral("SELECT current_setting('statement_timeout') || ' ' || "
                                 "current_setting('lock_timeout') AS v")),
              QStringLiteral("2s 500ms"));
}

TEST_F(ServerStatementLimitTest, ALockHeldElsewhereEndsInTheServersMessage) {
    Connect(2);
    firm.Db.Exec(QStringLiteral("BEGIN"));
    firm.Db.Exec(QStringLiteral("LOCK TABLE task IN ACCESS EXCLUSIVE MODE"));
    EXPECT_EQ(Run(QStringLiteral("SELECT count(*) AS v FROM Task")),
              QStringLiteral("canceling statement due to lock timeout"));
    firm.Db.Exec(QStringLiteral("ROLLBACK"));
    EXPECT_EQ(Run(QStringLiteral("SELECT count(*) AS v FROM Task")), QStringLiteral("0"));
}

TEST_F(ServerStatementLimitTest, TheEventLoopIsServedWhileAStatementRunsAndACancelEndsIt) {
    // Only the served timer's ticks can end the statement before its limit.
    Connect(20);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    observer.OnReading = [&](const TReadingProgress&) {
        if (ticks >= 5)
            connection.Reading().RequestCancel();
    };
    {
        const TReadingStep step(connection, QStringLiteral("Auto Select: tasks"));
        EXPECT_EQ(Run(QStringLiteral("SELECT pg_sleep(30) IS NOT NULL AS v")),
                  QStringLiteral("Reading the firm database was cancelled (Auto Select: tasks)."));
        EXPECT_EQ(observer.LastStep, QStringLiteral("Auto Select: tasks"));
        // The rest of a cancelled step fails at once.
        EXPECT_EQ(Run(QStringLiteral("SELECT 'more' AS v")),
                  QStringLiteral("Reading the firm database was cancelled (Auto Select: tasks)."));
    }
    EXPECT_GE(ticks, 5);
    observer.OnReading = nullptr;
    EXPECT_EQ(Run(QStringLiteral("SELECT 'next step' AS v")), QStringLiteral("next step"));
}

TEST_F(ServerStatementLimitTest, AStatementStartedWhileAnotherWaitsIsRefused) {
    Connect(20);
    QString refused;
    observer.OnReading = [&](const TReadingProgress&) {
        if (!refused.isEmpty())
            return;
        refused = Run(QStringLiteral("SELECT 'inner' AS v"));
        connection.Reading().RequestCancel();
    };
    EXPECT_EQ(Run(QStringLiteral("SELECT pg_sleep(30) IS NOT NULL AS v")),
              QStringLiteral("Reading the firm database was cancelled."));
    EXPECT_EQ(refused, QStringLiteral("The firm database is still busy with the step in "
                                      "progress; try again when it has ended."));
}

TEST_F(ServerStatementLimitTest, ABackendThatStopsAnsweringEndsAtTheLimitAndTheNextConnectsAnew) {
    Connect(1);
    const auto backend =
        static_cast<pid_t>(Run(QStringLiteral("SELECT pg_backend_pid()::text AS v")).toLongLong());
    ASSERT_GT(backend, 0);
    ASSERT_EQ(::kill(backend, SIGSTOP), 0);
    // The backend goes on whatever this test comes to, so that the shared server is not held.
    const auto resume = qScopeGuard([backend] { ::kill(backend, SIGCONT); });
    // Neither the statement nor the cancel request gets an answer.
    const QString stopped = Run(QStringLiteral("SELECT 'never' AS v"));
    EXPECT_TRUE(stopped.contains(QLatin1String(TimedOut))) << stopped.toStdString();
    // The session that did not answer is given up, and the next statement has one of its own.
    EXPECT_EQ(Run(QStringLiteral("SELECT 'next' AS v")), QStringLiteral("next"));
    EXPECT_NE(Run(QStringLiteral("SELECT pg_backend_pid()::text AS v")).toLongLong(), backend);
}
