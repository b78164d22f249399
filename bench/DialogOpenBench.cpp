// Opening the selection dialog on a stored selection beside its floor: loading the same file
// into bare trees.
#include "BenchSelection.h"
#include "formSelection.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int Clients = 5000;

// A stored selection of every client of the firm in both trees, and the XML module of a call.
struct TStoredSelection {
    explicit TStoredSelection(int clients) : Selection(clients), Xml(Selection.XmlModule()) {
        Selection.Save(*Xml);
    }

    TBenchSelection Selection;
    std::unique_ptr<TXmlModule> Xml;
};

void DialogOpen(benchmark::State& state) {
    TStoredSelection stored(static_cast<int>(state.range(0)));
    int nodes = 0;
    for (auto _ : state) {
        auto dialog = std::make_unique<TfrmSelection>(*stored.Selection.Module, *stored.Xml);
        nodes = dialog->ValidationTree().Count() + dialog->ContactsTree().Count();
        state.PauseTiming();
        dialog.reset();
        state.ResumeTiming();
    }
    state.counters["nodes"] = nodes;
}

void DialogOpenFloor(benchmark::State& state) {
    TStoredSelection stored(static_cast<int>(state.range(0)));
    LoadSelectionIntoNewTrees(state, *stored.Selection.Module, *stored.Xml,
                              stored.Selection.Folder());
}

} // namespace

// The floor first: it runs in a process that no dialog has used yet.
BENCHMARK(DialogOpenFloor)->Name("DialogOpen/Floor")->Arg(Clients)->Unit(benchmark::kMillisecond);
BENCHMARK(DialogOpen)->Arg(Clients)->Unit(benchmark::kMillisecond);
