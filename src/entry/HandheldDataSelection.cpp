// The library's one export. A host calls it on its user-interface thread; the call shows the
// PDA Data Selection and returns when the user has closed it.
#include "CallLifecycle.h"
#include "Dialogs.h"

#include <QApplication>
#include <QScopeGuard>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <pdaselect/pdaselect.h>

namespace {

// Only one call at a time: the call's objects are module-level.
std::atomic<bool> callRunning{false};
std::atomic<QThread*> callThread{nullptr};

// Qt keeps the thread of the process's first QApplication as its main thread for good; a
// QApplication made later on another thread corrupts its state. That thread is the first one
// that reaches a QApplication here.
std::atomic<bool> applicationThreadTaken{false};
thread_local bool onApplicationThread = false;

bool ClaimApplicationThread() {
    bool expected = false;
    if (applicationThreadTaken.compare_exchange_strong(expected, true))
        onApplicationThread = true;
    return onApplicationThread;
}

// The platforms that Qt would try for an application of the library's own; empty where the
// system's own is the only one.
QString RequestedPlatforms() {
    const QString platforms = qEnvironmentVariable("QT_QPA_PLATFORM");
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    if (platforms.isEmpty())
        return QStringLiteral("xcb");
#endif
    return platforms;
}

bool Asked(const QString& platforms, const QString& platform) {
    const QStringList entries = platforms.split(u';', Qt::SkipEmptyParts);
    return std::any_of(entries.begin(), entries.end(),
                       [&](const QString& entry) { return entry.section(u':', 0, 0) == platform; });
}

// The host's QApplication when it has one; otherwise one of the library's own for this call.
// Ready() says whether the call can show windows: on the application's own thread only.
class TApplicationScope {
public:
    TApplicationScope() {
        if (const QCoreApplication* host = QCoreApplication::instance()) {
            if (!qobject_cast<const QApplication*>(host)) {
                std::fprintf(stderr,
                             "pdaselect: the PDA Data Selection cannot be shown: the host's "
                             "application object is a %s, not a QApplication, which windows "
                             "with controls need.\n",
                             qobject_cast<const QGuiApplication*>(host) ? "QGuiApplication"
                                                                        : "QCoreApplication");
                return;
            }
            ready_ = host->thread() == QThread::currentThread();
            if (ready_)
                ClaimApplicationThread();
            return;
        }
        ready_ = ClaimApplicationThread() && StartOwnApplication();
    }
    TApplicationScope(const TApplicationScope&) = delete;
    TApplicationScope& operator=(const TApplicationScope&) = delete;

    bool Ready() const { return ready_; }

private:
    bool StartOwnApplication() {
        const QString requested = RequestedPlatforms();
        if (requested.isEmpty()) {
            own_ = std::make_unique<QApplication>(argc_, argv_);
            return true;
        }
        // Qt aborts the process when none of the platforms it tries can start; "offscreen"
        // always can, and tells that none of the others could.
        const QLatin1String offscreen("offscreen");
        platforms_ = (requested + u';' + offscreen).toLocal8Bit();
        argv_[1] = platformOption_;
        argv_[2] = platforms_.data();
        argc_ = 3;
        own_ = std::make_unique<QApplication>(argc_, argv_);
        if (QGuiApplication::platformName() != offscreen || Asked(requested, offscreen))
            return true;
        own_.reset();
        std::fprintf(stderr,
                     "pdaselect: the PDA Data Selection cannot be shown: no display could be "
                     "opened with the platform \"%s\" (is DISPLAY or WAYLAND_DISPLAY set to a "
                     "running display?).\n",
                     qPrintable(requested));
        return false;
    }

    // The arguments of the library's own application, which Qt keeps for its lifetime.
    char programName_[10] = "pdaselect";
    char platformOption_[10] = "-platform";
    QByteArray platforms_;
    int argc_ = 1;
    char* argv_[4] = {programName_, nullptr, nullptr, nullptr};
    std::unique_ptr<QApplication> own_;
    bool ready_ = false;
};

QString FromHost(const char* text) {
    return QString::fromLocal8Bit(text ? text : "");
}

} // namespace

PDASELECT_API void PDASELECT_CALL HandheldDataSelection(const char* DataPath, const char* EmpID,
                                                        const char* ProjectCondition,
                                                        const char* TaskCondition) noexcept {
    try {
        bool idle = false;
        if (!callRunning.compare_exchange_strong(idle, true)) {
            // A call from another thread cannot show anything and must not disturb the
            // running call.
            if (callThread == QThread::currentThread())
                ShowMessage(QStringLiteral("The PDA Data Selection is already open. Close it "
                                           "before you start another one."));
            return;
        }
        callThread = QThread::currentThread();
        const auto freeTheSlot = qScopeGuard([] {
            callThread = nullptr;
            callRunning = false;
        });
        const TApplicationScope application;
        if (!application.Ready())
            return;
        RunHandheldDataSelection({FromHost(DataPath), FromHost(EmpID), FromHost(ProjectCondition),
                                  FromHost(TaskCondition)});
    } catch (...) {
        // Nothing crosses into the host.
    }
}
