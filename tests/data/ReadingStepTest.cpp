// The work of a step between its statements: one long call runs aside while the event loop is
// served, and its error, or the observer's, is thrown once it has ended.
#include "ReadingStep.h"

#include "AdsConnection.h"
#include "Exception.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <stdexcept>

namespace {

// Serves the event loop as the dialog's observer does; then the test's own check.
class TServingObserver : public TReadingObserver {
public:
    std::function<void()> OnReading;
    int Served = 0;

    void Reading(const TReadingProgress&) override {
        ++Served;
        QCoreApplication::processEvents();
        if (OnReading)
            OnReading();
    }
    void ReadingEnded() override {}
};

// Waits on the worker until the flag is set; a generous bound turns a fault into a failure
// instead of a hang.
void WaitFor(const std::atomic<bool>& flag) {
    const QDeadlineTimer failSafe(60000);
    while (!flag && !failSafe.hasExpired())
        QThread::msleep(1);
}

class RunWhileServingTest : public ::testing::Test {
protected:
    void SetUp() override { connection.Reading().Observer = &observer; }

    TServingObserver observer;
    TAdsConnection connection;
};

} // namespace

TEST_F(RunWhileServingTest, ALongCallInAStepRunsAsideAndTheEventLoopIsServedUntilItEnds) {
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(1);
    std::atomic<bool> timerServed{false};
    observer.OnReading = [&] {
        timerServed = ticks > 0;
    };
    const TReadingStep step(connection, QStringLiteral("Auto Select: sorting"));
    const QThread* ranOn = nullptr;
    RunWhileServing(connection.Reading(), [&] {
        ranOn = QThread::currentThread();
        WaitFor(timerServed);
    });
    EXPECT_TRUE(timerServed);
    EXPECT_NE(ranOn, QThread::currentThread());
}

TEST_F(RunWhileServingTest, OutsideAnyStepTheWorkRunsHereAndServesNothing) {
    const QThread* ranOn = nullptr;
    RunWhileServing(connection.Reading(), [&] {
        ranOn = QThread::currentThread();
        connection.Reading().Serve();
    });
    EXPECT_EQ(ranOn, QThread::currentThread());
    EXPECT_EQ(observer.Served, 0);
}

TEST_F(RunWhileServingTest, TheErrorOfTheWorkOrOfTheObserverIsThrownOnceTheWorkHasEnded) {
    const TReadingStep step(connection, QStringLiteral("Auto Select: sorting"));
    EXPECT_THROW(
        RunWhileServing(connection.Reading(), [] { throw std::runtime_error("out of memory"); }),
        std::runtime_error);

    std::atomic<bool> thrown{false};
    bool ended = false;
    observer.OnReading = [&] {
        thrown = true;
        throw EDatabaseError(QStringLiteral("The window went."));
    };
    EXPECT_THROW(RunWhileServing(connection.Reading(),
                                 [&] {
                                     WaitFor(thrown);
                                     ended = true;
                                 }),
                 EDatabaseError);
    EXPECT_TRUE(ended);
}

TEST_F(RunWhileServingTest, WorkAsideRunsWhileTheCallerGoesOnAndItsWaitThrowsItsError) {
    for (const bool inStep : {true, false}) {
        SCOPED_TRACE(inStep ? "in a step" : "outside any step");
        std::optional<TReadingStep> step;
        if (inStep)
            step.emplace(connection, QStringLiteral("Loading the selection"));
        observer.Served = 0;
        std::atomic<bool> callerWentOn{false};
        std::atomic<bool> servedMeanwhile{false};
        observer.OnReading = [&] {
            servedMeanwhile = true;
        };
        const QThread* ranOn = nullptr;
        TWorkAside aside([&] {
            ranOn = QThread::currentThread();
            // It ends only after the caller's own work; in a step, after the event loop was served.
            WaitFor(callerWentOn);
            if (inStep)
                WaitFor(servedMeanwhile);
            throw std::runtime_error("out of memory");
        });
        callerWentOn = true;
        EXPECT_THROW(aside.Wait(connection.Reading()), std::runtime_error);
        EXPECT_NE(ranOn, QThread::currentThread());
        EXPECT_EQ(observer.Served > 0, inStep);
    }
}
