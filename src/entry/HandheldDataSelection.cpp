// The library's one export. A host calls it on its user-interface thread; the call shows the
// PDA Data Selection and returns when the user has closed it.
#include "CallLifecycle.h"
#include "Dialogs.h"

#include <QApplication>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

std::atomic<bool> callRunning{false};
std::atomic<QThread*> callThread{nullptr};

// Only one call at a time: the call's objects are module-level.
class TCallSlot {
public:
    TCallSlot() {
        bool expected = false;
        acquired_ = callRunning.compare_exchange_strong(expected, true);
        if (acquired_)
            callThread = QThread::currentThread();
    }
    ~TCallSlot() {
        if (!acquired_)
            return;
        callThread = nullptr;
        callRunning = false;
    }
    TCallSlot(const TCallSlot&) = delete;
    TCallSlot& operator=(const TCallSlot&) = delete;

    bool Acquired() const { return acquired_; }

private:
    bool acquired_ = false;
};

// The host's QApplication when it has one; otherwise one of the library's own for this call.
class TApplicationScope {
public:
    TApplicationScope() {
        if (QCoreApplication::instance())
            return;
        static int argc = 1;
        static char name[] = "pdaselect";
        static char* argv[] = {name, nullptr};
        own_ = std::make_unique<QApplication>(argc, argv);
    }
    TApplicationScope(const TApplicationScope&) = delete;
    TApplicationScope& operator=(const TApplicationScope&) = delete;

    // Widgets need a QApplication, on its own thread.
    static bool CanShowWindows() {
        const auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        return app && app->thread() == QThread::currentThread();
    }

private:
    std::unique_ptr<QApplication> own_;
};

QString FromHost(const char* text) {
    return QString::fromLocal8Bit(text ? text : "");
}

} // namespace

extern "C" Q_DECL_EXPORT void HandheldDataSelection(const char* DataPath, const char* EmpID,
                                                    const char* ProjectCondition,
                                                    const char* TaskCondition) noexcept {
    try {
        TCallSlot slot;
        if (!slot.Acquired()) {
            // A call from another thread cannot show anything and must not disturb the
            // running call.
            if (callThread == QThread::currentThread())
                ShowMessage(QStringLiteral("The PDA Data Selection is already open. Close it "
                                           "before you start another one."));
            return;
        }
        TApplicationScope application;
        if (!TApplicationScope::CanShowWindows())
            return;
        RunHandheldDataSelection({FromHost(DataPath), FromHost(EmpID), FromHost(ProjectCondition),
                                  FromHost(TaskCondition)});
    } catch (...) {
        // Nothing crosses into the host.
    }
}
