// Main of the benchmarks: a Qt application for the database driver and settings of the
// process's own, so that no benchmark reads the user's real Ledgrove settings. Benchmarks of
// widgets build it with PDASELECT_BENCH_WIDGETS and run them on the offscreen platform.
#include "Reaper.h"

#include <QSettings>
#include <QTemporaryDir>

#ifdef PDASELECT_BENCH_WIDGETS
#include <QApplication>
using TBenchApplication = QApplication;
#else
#include <QCoreApplication>
using TBenchApplication = QCoreApplication;
#endif

#include <benchmark/benchmark.h>

#include <memory>

int main(int argc, char** argv) {
    QTemporaryDir settingsDir;
    qputenv("XDG_CONFIG_HOME", settingsDir.path().toLocal8Bit());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
#ifdef PDASELECT_BENCH_WIDGETS
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    TBenchApplication app(argc, argv);
    // A call's process has threads from its start, and a single-threaded one is spared the
    // allocator's and the database engine's locks: every benchmark and floor runs with the
    // reaper's thread started, whichever runs first.
    Reaper().Free(std::make_unique<int>(0));
    Reaper().Wait();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
