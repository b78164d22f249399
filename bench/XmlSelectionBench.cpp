// Saving and loading a selection of a large firm, each beside its floor: for saving, the same
// document serialised and written through the container; for loading, the engine work of the
// same clients through the same data layer, with no document and no tree.
#include "BenchFirm.h"
#include "BenchSelection.h"
#include "CheckTree.h"
#include "DataDocument.h"
#include "dmXml.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void SaveSelection(benchmark::State& state) {
    TBenchSelection selection(static_cast<int>(state.range(0)));
    TXmlModule xml;
    // The file a save replaces holds the same selection, as after the user's previous save.
    selection.Save(xml);
    for (auto _ : state)
        selection.Save(xml);
    state.counters["bytes"] = static_cast<double>(xml.DocumentText().size());
}

void SaveSelectionFloor(benchmark::State& state) {
    TBenchSelection selection(static_cast<int>(state.range(0)));
    TXmlModule xml;
    selection.Save(xml);
    const QString file = TXmlModule::PalmFile(selection.Local.path());
    for (auto _ : state) {
        TDataDocument document;
        document.SaveToFile(file, xml.DocumentText());
    }
}

void LoadSelection(benchmark::State& state) {
    TBenchSelection selection(static_cast<int>(state.range(0)));
    TXmlModule xml;
    selection.Save(xml);
    state.counters["nodes"] = LoadSelectionIntoNewTrees(state, xml, selection.Folder());
}

// Per saved client: its row by key with its projects and tasks, then its row by key again with
// its contacts.
void LoadSelectionFloor(benchmark::State& state) {
    TBenchSelection selection(static_cast<int>(state.range(0)));
    QList<std::pair<QString, QString>> keys;
    for (TCheckTreeNode* client = selection.Validation.FirstNode()->FirstChild(); client;
         client = client->NextSibling())
        keys.append({client->Key1(), client->Key2()});
    TAdsTable& clients = selection.Module->tblClients;
    for (auto _ : state) {
        qsizetype characters = 0;
        clients.SetIndexName(QStringLiteral("PRIMARY"));
        clients.Open();
        for (const auto& [id, engagement] : keys) {
            clients.FindKey({id, engagement});
            characters += clients.FieldByName(QStringLiteral("Name")).AsString().size() +
                          ReadClientProjects(id, engagement);
        }
        for (const auto& [id, engagement] : keys) {
            clients.FindKey({id, engagement});
            characters += clients.FieldByName(QStringLiteral("Name")).AsString().size() +
                          ReadClientContacts(id, engagement);
        }
        clients.Close();
        benchmark::DoNotOptimize(characters);
    }
}

} // namespace

BENCHMARK(SaveSelection)->Name("SaveSelection")->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveSelectionFloor)
    ->Name("SaveSelection/Floor")
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(LoadSelection)->Name("LoadSelection")->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadSelectionFloor)
    ->Name("LoadSelection/Floor")
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond);
