#pragma once

// How long reading from the firm database may take, and who is told while it takes long: every
// statement of a connection runs under its TReadingMonitor, which bounds it by the statement
// limit, carries the user's request to cancel, and hands the waits to an observer that keeps the
// window answering and shows what is being read.

#include <QElapsedTimer>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QThread;
class TAdsConnection;

// What is being read, for a window that shows it.
struct TReadingProgress {
    // The user's name of the step ("Auto Select: tasks"); empty for a statement outside any step.
    QString Step;
    // How far the step is: Done of Total; Total 0 when that is not known.
    int Done = 0;
    int Total = 0;
    // Since the outermost step (or the lone statement) began.
    qint64 ElapsedMs = 0;
};

// Told while the firm database is read. Implemented above the data layer by whatever shows it.
class TReadingObserver {
public:
    virtual ~TReadingObserver() = default;
    // Called while a statement is waited for, at least every 50 ms, and between the statements of
    // a step. Serves the event loop; may ask the monitor to cancel. Must not itself read from the
    // connection; an error it throws cancels the step.
    virtual void Reading(const TReadingProgress& progress) = 0;
    // The outermost step (or the lone statement) is over.
    virtual void ReadingEnded() = 0;
};

// The reading of one connection: its steps, its statement limit and the cancel request.
class TReadingMonitor {
public:
    // The longest one statement may run, in seconds; 0 for no limit.
    int StatementTimeoutSeconds = 120;
    TReadingObserver* Observer = nullptr;

    // For the observer: the step in progress ends, failing, as soon as its engine can stop.
    void RequestCancel() { cancelRequested_ = true; }
    bool CancelRequested() const { return cancelRequested_; }
    // A step or a statement is in progress.
    bool InStep() const { return depth_ > 0; }
    // Throws EDatabaseError while a statement is being waited for: nothing may run another
    // statement on the connection or let go of the one that waits.
    void RequireIdle() const;

    // Within a step: tells the observer when 50 ms have passed since it was last told, so that
    // the work of a step between its statements serves the event loop too. Outside any step it
    // does nothing.
    void Serve();

private:
    friend class TReadingStep;
    friend class TStatementWait;

    void BeginReading();
    void EndReading();

    int depth_ = 0;
    std::vector<QString> steps_;
    int done_ = 0;
    int total_ = 0;
    QElapsedTimer clock_;
    QElapsedTimer sinceServed_;
    bool cancelRequested_ = false;
    bool statementRunning_ = false;
};

// A step of the dialog that reads the firm database, named as the user knows it, for the guard's
// lifetime. Steps nest; the innermost name shows, the outermost one's clock counts, and a cancel
// ends the whole outermost step.
class TReadingStep {
public:
    TReadingStep(TAdsConnection& connection, const QString& name);
    ~TReadingStep();
    TReadingStep(const TReadingStep&) = delete;
    TReadingStep& operator=(const TReadingStep&) = delete;

    // How far the step is, where that is known.
    void SetProgress(int done, int total);

private:
    TReadingMonitor& monitor_;
};

// One statement of an engine, from sending to its last row, for the guard's lifetime. Throws
// EDatabaseError when another statement is being waited for on the connection (a handler run by
// the served event loop), or when the step has been cancelled already.
class TStatementWait {
public:
    explicit TStatementWait(TReadingMonitor& monitor);
    ~TStatementWait();
    TStatementWait(const TStatementWait&) = delete;
    TStatementWait& operator=(const TStatementWait&) = delete;

    // Tells the observer, when 50 ms have passed since it was last told.
    void Serve() { monitor_.Serve(); }
    bool CancelRequested() const { return monitor_.CancelRequested(); }
    bool TimedOut() const;
    // Milliseconds until the statement's limit; -1 without a limit.
    qint64 RemainingMs() const;

    [[noreturn]] void ThrowCancelled() const;
    [[noreturn]] void ThrowTimedOut() const;

private:
    TReadingMonitor& monitor_;
    QElapsedTimer started_;
};

// The time between two services of the event loop while the firm database is waited for.
inline constexpr int ReadingServiceMs = 50;

// Runs work of a step that is one long call (sorting a large tree) on a thread of its own and
// serves the event loop meanwhile, as a statement's wait does; outside any step it runs here.
// The work must read nothing of the firm and touch nothing that the served event loop can reach;
// its error is thrown here once it has ended.
void RunWhileServing(TReadingMonitor& monitor, const std::function<void()>& work);

// Work begun on a thread of its own, under the same terms, while the caller goes on with other
// work (reading the firm); Wait joins it.
class TWorkAside {
public:
    explicit TWorkAside(std::function<void()> work);
    // Waits for the work; its error is dropped.
    ~TWorkAside();
    TWorkAside(const TWorkAside&) = delete;
    TWorkAside& operator=(const TWorkAside&) = delete;

    // Returns once the work has ended, serving the event loop meanwhile when within a step, and
    // throws its error, or the observer's.
    void Wait(TReadingMonitor& monitor);

private:
    std::function<void()> work_;
    std::exception_ptr failure_;
    std::unique_ptr<QThread> worker_;
};
