/*
 * Keeps count of nested steps and statements on a connection, and lets an observer run while they
 * take long. Step and statement guards raise and lower one depth counter in the monitor; the
 * outermost one resets the clocks, the progress and the cancel request. A cancel only sets a flag,
 * which the statement guard checks before it starts and the code that waits must poll. Long work
 * without a statement goes to a thread, while the caller keeps calling Serve.
 */
#include "ReadingStep.h"

#include "AdsConnection.h"
#include "Exception.h"

#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QThread>

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

void TReadingMonitor::BeginReading() {
    if (depth_++ > 0)
        return;
    cancelRequested_ = false;
    done_ = 0;
    total_ = 0;
    clock_.start();
    sinceServed_.start();
}

void TReadingMonitor::EndReading() {
    if (--depth_ > 0)
        return;
    // Cleared only at the outermost level, so that one cancel fails every later statement of the
    // same step.
    cancelRequested_ = false;
    if (Observer)
        Observer->ReadingEnded();
}

void TReadingMonitor::Serve() {
    if (!Observer || depth_ == 0 || sinceServed_.elapsed() < ReadingServiceMs)
        return;
    // Restarted before the call, so that the time Reading takes counts towards the next interval.
    sinceServed_.start();
    Observer->Reading(
        {steps_.empty() ? QString() : steps_.back(), done_, total_, clock_.elapsed()});
}

TReadingStep::TReadingStep(TAdsConnection& connection, const QString& name)
    : monitor_(connection.Reading()) {
    monitor_.BeginReading();
    monitor_.steps_.push_back(name);
}

TReadingStep::~TReadingStep() {
    monitor_.steps_.pop_back();
    monitor_.EndReading();
}

void TReadingStep::SetProgress(int done, int total) {
    monitor_.done_ = done;
    monitor_.total_ = total;
    monitor_.Serve();
}

void TReadingMonitor::RequireIdle() const {
    if (statementRunning_)
        throw EDatabaseError(QStringLiteral("The firm database is still busy with the step in "
                                            "progress; try again when it has ended."));
}

TStatementWait::TStatementWait(TReadingMonitor& monitor) : monitor_(monitor) {
    monitor_.RequireIdle();
    monitor_.BeginReading();
    if (monitor_.cancelRequested_) {
        // The destructor does not run when a constructor throws, so the depth is lowered here.
        monitor_.EndReading();
        ThrowCancelled();
    }
    monitor_.statementRunning_ = true;
    started_.start();
    Serve();
}

TStatementWait::~TStatementWait() {
    monitor_.statementRunning_ = false;
    monitor_.EndReading();
}

bool TStatementWait::TimedOut() const {
    return monitor_.StatementTimeoutSeconds > 0 &&
           started_.elapsed() >= qint64{monitor_.StatementTimeoutSeconds} * 1000;
}

qint64 TStatementWait::RemainingMs() const {
    if (monitor_.StatementTimeoutSeconds <= 0)
        return -1;
    // Held at 0, since a limit of 120 seconds with 120001 ms elapsed would give -1, which means no
    // limit.
    return std::max<qint64>(0,
                            qint64{monitor_.StatementTimeoutSeconds} * 1000 - started_.elapsed());
}

void TStatementWait::ThrowCancelled() const {
    const QString step = monitor_.steps_.empty() ? QString() : monitor_.steps_.back();
    throw EDatabaseError(
        step.isEmpty() ? QStringLiteral("Reading the firm database was cancelled.")
                       : QStringLiteral("Reading the firm database was cancelled (%1).").arg(step));
}

void TStatementWait::ThrowTimedOut() const {
    throw EDatabaseError(
        QStringLiteral("A statement on the firm database ran longer than the limit of %1 seconds "
                       "(the setting DatabaseStatementTimeout) and was stopped.")
            .arg(monitor_.StatementTimeoutSeconds));
}

void RunWhileServing(TReadingMonitor& monitor, const std::function<void()>& work) {
    if (!monitor.Observer || !monitor.InStep()) {
        work();
        return;
    }
    TWorkAside aside(work);
    aside.Wait(monitor);
}

TWorkAside::TWorkAside(std::function<void()> work) : work_(std::move(work)) {
    worker_.reset(QThread::create([this] {
        try {
            work_();
        } catch (...) {
            // An exception that left the thread's function would end the process; it is kept for
            // Wait.
            failure_ = std::current_exception();
        }
    }));
    worker_->start();
}

TWorkAside::~TWorkAside() {
    worker_->wait();
}

void TWorkAside::Wait(TReadingMonitor& monitor) {
    {
        // An error of the observer leaves only once the work has ended.
        const auto joined = qScopeGuard([&] { worker_->wait(); });
        while (!worker_->wait(QDeadlineTimer(ReadingServiceMs)))
            monitor.Serve();
    }
    // Read only after the join, so no lock is needed; the exchange empties it, so a second Wait
    // does not throw it again.
    if (failure_)
        std::rethrow_exception(std::exchange(failure_, {}));
}
