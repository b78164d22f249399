// Opening the selection dialog on a stored selection, as the call opens it, beside its floor:
// loading the same file into bare trees. And closing it with both trees full.
#include "BenchSelection.h"
#include "Reaper.h"
#include "StallMeter.h"
#include "formSelection.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

// A stored selection of every client of the firm in both trees, and the XML module of a call.
struct TStoredSelection {
    explicit TStoredSelection(int clients) : Selection(clients), Xml(Selection.XmlModule()) {
        Selection.Save(*Xml);
    }

    TBenchSelection Selection;
    std::unique_ptr<TXmlModule> Xml;
};

double MsSince(const QElapsedTimer& clock) {
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// The call's opening: the dialog is created and shown, and the event loop runs until it has
// nothing left to do.
std::unique_ptr<TfrmSelection> OpenShown(TStoredSelection& stored, double& shownMs) {
    QElapsedTimer clock;
    clock.start();
    auto dialog = std::make_unique<TfrmSelection>(*stored.Selection.Module, *stored.Xml);
    dialog->show();
    shownMs = MsSince(clock);
    QCoreApplication::processEvents();
    return dialog;
}

void DialogOpen(benchmark::State& state) {
    TStoredSelection& stored = MadeOncePerSize<TStoredSelection>(static_cast<int>(state.range(0)));
    int nodes = 0;
    double shownMs = 0;
    double maxStallMs = 0;
    for (auto _ : state) {
        TStallMeter stalls;
        double shown = 0;
        auto dialog = OpenShown(stored, shown);
        maxStallMs = std::max(maxStallMs, stalls.Stop());
        shownMs = std::max(shownMs, shown);
        nodes = dialog->ValidationTree().Count() + dialog->ContactsTree().Count();
        state.PauseTiming();
        dialog.reset();
        // The dialog's trees are freed aside; the next call waits for them first, as this does.
        Reaper().Wait();
        state.ResumeTiming();
    }
    state.counters["nodes"] = nodes;
    state.counters["shown_ms"] = shownMs;
    state.counters["max_stall_ms"] = maxStallMs;
}

void DialogOpenFloor(benchmark::State& state) {
    TStoredSelection& stored = MadeOncePerSize<TStoredSelection>(static_cast<int>(state.range(0)));
    LoadSelectionIntoNewTrees(state, *stored.Selection.Module, *stored.Xml,
                              stored.Selection.Folder());
}

// Closing the opened dialog unchanged until it is gone, as the call ends it.
void DialogClose(benchmark::State& state) {
    TStoredSelection& stored = MadeOncePerSize<TStoredSelection>(static_cast<int>(state.range(0)));
    int nodes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // As a call does, the next one begins once what the last one left is freed.
        Reaper().Wait();
        double shown = 0;
        auto dialog = OpenShown(stored, shown);
        nodes = dialog->ValidationTree().Count() + dialog->ContactsTree().Count();
        state.ResumeTiming();
        // The call holds the reaper until its own teardown is done.
        const TReaper::THold hold(Reaper());
        dialog->close();
        QCoreApplication::processEvents();
        dialog.reset();
    }
    state.counters["nodes"] = nodes;
}

} // namespace

// The floor first: it runs in a process that no dialog has used yet.
BENCHMARK(DialogOpenFloor)->Name("DialogOpen/Floor")->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(DialogOpenFloor)
    ->Name("DialogOpen/Floor")
    ->Arg(200000)

    ->Unit(benchmark::kMillisecond);
BENCHMARK(DialogOpen)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(DialogOpen)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(DialogClose)->Arg(200000)->Unit(benchmark::kMillisecond);
