// Saving and loading a selection of a large firm, each beside its floor: for saving, the same
// document serialised by pugixml and written through the container; for loading, the engine
// work of the same clients through the same data layer in one read transaction, with no
// document and no tree.
#include "AdsConnection.h"
#include "BenchFirm.h"
#include "BenchSelection.h"
#include "CheckTree.h"
#include "DataDocument.h"
#include "HeapPeak.h"
#include "PugiText.h"
#include "Reaper.h"
#include "dmXml.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <pugixml.hpp>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

double FileBytes(const TBenchSelection& selection) {
    return static_cast<double>(QFileInfo(selection.PalmFile()).size());
}

// The bytes that the module holds, freed with it.
std::int64_t KeptBytes(const THeapPeak& heap, std::unique_ptr<TXmlModule>& xml) {
    const std::int64_t before = heap.Live();
    xml.reset();
    return before - heap.Live();
}

void SaveSelection(benchmark::State& state) {
    TBenchSelection selection(static_cast<int>(state.range(0)));
    std::unique_ptr<TXmlModule> xml = selection.XmlModule();
    // The file a save replaces holds the same selection, as after the user's previous save.
    selection.Save(*xml);
    for (auto _ : state)
        selection.Save(*xml);
    // One save more, untimed, with the heap counted, and what the module keeps after it.
    const THeapPeak heap;
    selection.Save(*xml);
    state.counters["peak_bytes"] = static_cast<double>(heap.Peak());
    state.counters["kept_bytes"] = static_cast<double>(KeptBytes(heap, xml));
    state.counters["file_bytes"] = FileBytes(selection);
}

// Every client's part written afresh, as in a call's first save: each client changed since the
// last save (a check set and cleared again).
void SaveSelectionAllChanged(benchmark::State& state) {
    TBenchSelection selection(static_cast<int>(state.range(0)));
    const std::unique_ptr<TXmlModule> xml = selection.XmlModule();
    selection.Save(*xml);
    const auto changeEveryClient = [](TCheckTreeNode* first) {
        for (TCheckTreeNode* client = first; client; client = client->NextSibling()) {
            if (TCheckTreeNode* child = client->FirstChild()) {
                child->SetChecked(!child->Checked());
                child->SetChecked(!child->Checked());
            }
        }
    };
    for (auto _ : state) {
        state.PauseTiming();
        changeEveryClient(selection.Validation.FirstNode()->FirstChild());
        changeEveryClient(selection.Contacts.FirstNode());
        state.ResumeTiming();
        selection.Save(*xml);
    }
    changeEveryClient(selection.Validation.FirstNode()->FirstChild());
    changeEveryClient(selection.Contacts.FirstNode());
    // One save more, untimed, with the heap counted: the texts kept with the nodes are made anew.
    const THeapPeak heap;
    selection.Save(*xml);
    state.counters["peak_bytes"] = static_cast<double>(heap.Peak());
    state.counters["file_bytes"] = FileBytes(selection);
}

void SaveSelectionFloor(benchmark::State& state) {
    TBenchSelection selection(static_cast<int>(state.range(0)));
    selection.Save(*selection.XmlModule());
    TDataDocument saved(TBenchSelection::Passphrase);
    saved.LoadFromFile(selection.PalmFile());
    pugi::xml_document document;
    document.load_buffer(saved.Content().constData(), static_cast<size_t>(saved.Content().size()),
                         pugi::parse_full);
    // A parse makes no node of an empty text; the document as built holds one.
    for (pugi::xml_node option : document.child("palmdata")
                                     .child("database")
                                     .child("settings")
                                     .child("contacts")
                                     .children())
        if (!option.first_child())
            option.append_child(pugi::node_pcdata);
    if (PugiText(document) != saved.Content())
        state.SkipWithError("pugixml writes the document otherwise");
    for (auto _ : state) {
        TDataDocument container(TBenchSelection::Passphrase);
        container.SaveToFile(selection.PalmFile(), PugiText(document));
    }
}

// The heap of loads by a new module, as at the start of a call, counted once per size: the
// counts do not change, and loading again in every repetition kept the repetitions of a load
// and of its floor seconds apart, beside a machine whose speed changes for seconds at a time.
// The first load fills new trees: its peak with them, and what they hold. The last loads the
// same into those trees, which already hold every client and so do not grow: the peak of the
// load itself, what the bound on memory is about. Then what the module keeps.
struct TLoadHeap {
    explicit TLoadHeap(int clients) {
        TBenchSelection& selection = MadeOncePerSize<TBenchSelection>(clients);
        std::unique_ptr<TXmlModule> fresh = selection.XmlModule();
        TCheckTree validation;
        TCheckTree contacts;
        TContactOptions options;
        // What the load leaves to the reaper counts as the load's until it is freed.
        const auto load = [&] {
            fresh->LoadSelection(*selection.Module, selection.Folder(), validation, contacts,
                                 options);
            Reaper().Wait();
        };
        {
            const THeapPeak heap;
            load();
            TotalPeakBytes = static_cast<double>(heap.Peak());
            fresh = selection.XmlModule();
            TreesBytes = static_cast<double>(heap.Live());
        }
        // The first search of a tree for a key out of order orders its keys: a part of the
        // trees, made before the count.
        load();
        const THeapPeak heap;
        load();
        PeakBytes = static_cast<double>(heap.Peak());
        KeptBytes = static_cast<double>(::KeptBytes(heap, fresh));
        FileBytes = ::FileBytes(selection);
    }

    double TotalPeakBytes = 0;
    double TreesBytes = 0;
    double PeakBytes = 0;
    double KeptBytes = 0;
    double FileBytes = 0;
};

void LoadSelection(benchmark::State& state) {
    const int clients = static_cast<int>(state.range(0));
    TBenchSelection& selection = MadeOncePerSize<TBenchSelection>(clients);
    const std::unique_ptr<TXmlModule> xml = selection.XmlModule();
    selection.Save(*xml);
    state.counters["nodes"] =
        LoadSelectionIntoNewTrees(state, *selection.Module, *xml, selection.Folder());
    const TLoadHeap& heap = MadeOncePerSize<TLoadHeap>(clients);
    state.counters["total_peak_bytes"] = heap.TotalPeakBytes;
    state.counters["trees_bytes"] = heap.TreesBytes;
    state.counters["peak_bytes"] = heap.PeakBytes;
    state.counters["kept_bytes"] = heap.KeptBytes;
    state.counters["file_bytes"] = heap.FileBytes;
}

// Per saved client: its row by key with its projects and tasks, then its row by key again with
// its contacts.
void LoadSelectionFloor(benchmark::State& state) {
    TBenchSelection& selection = MadeOncePerSize<TBenchSelection>(static_cast<int>(state.range(0)));
    QList<std::pair<QString, QString>> keys;
    for (TCheckTreeNode* client = selection.Validation.FirstNode()->FirstChild(); client;
         client = client->NextSibling())
        keys.append({client->Key1(), client->Key2()});
    TAdsTable& clients = selection.Module->tblClients;
    for (auto _ : state) {
        qsizetype characters = 0;
        const TReadTransaction transaction(selection.Module->AdsConn);
        clients.SetIndexName(QStringLiteral("PRIMARY"));
        clients.Open();
        for (const auto& [id, engagement] : keys) {
            clients.FindKey({id, engagement});
            characters += clients.FieldByName(QStringLiteral("Name")).AsString().size() +
                          ReadClientProjects(*selection.Module, id, engagement);
        }
        for (const auto& [id, engagement] : keys) {
            clients.FindKey({id, engagement});
            characters += clients.FieldByName(QStringLiteral("Name")).AsString().size() +
                          ReadClientContacts(*selection.Module, id, engagement);
        }
        clients.Close();
        benchmark::DoNotOptimize(characters);
    }
}

} // namespace

BENCHMARK(SaveSelection)
    ->Name("SaveSelection")
    ->Arg(5000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SaveSelectionFloor)
    ->Name("SaveSelection/Floor")
    ->Arg(5000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SaveSelectionAllChanged)
    ->Name("SaveSelectionAllChanged")
    ->Arg(5000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SaveSelectionFloor)
    ->Name("SaveSelectionAllChanged/Floor")
    ->Arg(5000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(LoadSelection)
    ->Name("LoadSelection")
    ->Arg(5000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(LoadSelectionFloor)
    ->Name("LoadSelection/Floor")
    ->Arg(5000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);
