// How long a statement on the embedded engine may take: its limit, and the waits in which the
// event loop is served and the user may cancel.
#include "AdsConnection.h"
#include "AdsQuery.h"
#include "ModuleFixture.h"
#include "ReadingStep.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Serves the event loop as the dialog's observer does; then the test's own check.
class TServingObserver : public TReadingObserver {
public:
    std::function<void()> OnReading;

    void Reading(const TReadingProgress&) override {
        QCoreApplication::processEvents();
        if (OnReading)
            OnReading();
    }
    void ReadingEnded() override {}
};

// A statement that keeps the engine busy far longer than any limit here.
const QString LongStatement = QStringLiteral(
    "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 300000000) "
    "SELECT count(*) AS v FROM c");

class EmbeddedStatementLimitTest : public ::testing::Test {
protected:
    void Connect(int limitSeconds) {
        connection.Reading().StatementTimeoutSeconds = limitSeconds;
        connection.Reading().Observer = &observer;
        connection.SetConnectPath(firm.DictionaryPath());
        connection.SetIsConnected(true);
    }

    // The statement's column "v", or the message it fails with.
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

    TTempFirm firm;
    TServingObserver observer;
    TAdsConnection connection;
};

} // namespace

TEST_F(EmbeddedStatementLimitTest, AStatementPastTheLimitIsInterruptedAndTheConnectionGoesOn) {
    Connect(1);
    EXPECT_EQ(Run(LongStatement),
              QStringLiteral("A statement on the firm database ran longer than the limit of 1 "
                             "seconds (the setting DatabaseStatementTimeout) and was stopped."));
    EXPECT_EQ(Run(QStringLiteral("SELECT 'after' AS v")), QStringLiteral("after"));
}

TEST_F(EmbeddedStatementLimitTest, TheEventLoopIsServedWhileTheEngineWorksAndACancelStopsIt) {
    Connect(20);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    observer.OnReading = [&] {
        if (ticks >= 5)
            connection.Reading().RequestCancel();
    };
    const TReadingStep step(connection, QStringLiteral("Select by Client..."));
    EXPECT_EQ(Run(LongStatement),
              QStringLiteral("Reading the firm database was cancelled (Select by Client...)."));
    EXPECT_GE(ticks, 5);
}
