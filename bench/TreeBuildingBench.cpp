// Building the selection trees for a whole firm, each beside its floor: the same engine work
// through the same data layer, reading every field the tree functions read, with no tree.
#include "AdsConnection.h"
#include "BenchFirm.h"
#include "ModuleFixture.h"
#include "TreeFunctions.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Stands for the dialog's toggle handler, which runs for every node created checked.
void CountChecks(TCheckTree& tree, std::int64_t& checks) {
    tree.OnToggleCheckbox = [&checks](const TCheckTreeNode* node) {
        checks += node->Checked();
    };
}

template <typename Build>
void BenchTree(benchmark::State& state, Build build, TFirmEngine engine = TFirmEngine::Embedded) {
    const TConnectedModule module(BenchFirmFolder(static_cast<int>(state.range(0)), engine));
    int nodes = 0;
    for (auto _ : state) {
        auto tree = std::make_unique<TCheckTree>();
        std::int64_t checks = 0;
        CountChecks(*tree, checks);
        {
            const TTreeUpdate update(*tree);
            build(*module, *tree);
        }
        nodes = tree->Count();
        benchmark::DoNotOptimize(checks);
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
    state.counters["nodes"] = nodes;
}

// The characters read are summed, so that no read can be left out.
template <typename Read>
void BenchFloor(benchmark::State& state, Read read, TFirmEngine engine = TFirmEngine::Embedded) {
    const TConnectedModule module(BenchFirmFolder(static_cast<int>(state.range(0)), engine));
    for (auto _ : state) {
        qsizetype characters = 0;
        read(*module, characters);
        benchmark::DoNotOptimize(characters);
    }
}

// Every client of the client table, with the row's name and keys.
template <typename PerClient>
void ForEachClient(TCorvaModule& module, PerClient perClient) {
    TAdsTable& table = module.tblClients;
    table.Open();
    for (table.First(); !table.Eof(); table.Next())
        perClient(table.FieldByName(QStringLiteral("Name")).AsString(),
                  table.FieldByName(QStringLiteral("ClientID")).AsString(),
                  table.FieldByName(QStringLiteral("Engagement")).AsString());
    table.Close();
}

// The contacts of every client, in the one read transaction that AddAllContactClients holds.
void ReadAllClientContacts(TCorvaModule& module, qsizetype& characters) {
    const TReadTransaction transaction(module.AdsConn);
    ForEachClient(module, [&](const QString& name, const QString& id, const QString& engagement) {
        characters += name.size() + ReadClientContacts(module, id, engagement);
    });
}

void AddAllContactClientsTree(benchmark::State& state) {
    BenchTree(state, AddAllContactClients);
}

void AddAllContactClientsFloor(benchmark::State& state) {
    BenchFloor(state, ReadAllClientContacts);
}

void ServerAddAllContactClientsTree(benchmark::State& state) {
    BenchTree(state, AddAllContactClients, TFirmEngine::Server);
}

void ServerAddAllContactClientsFloor(benchmark::State& state) {
    BenchFloor(state, ReadAllClientContacts, TFirmEngine::Server);
}

// The client table in name order, as a by-name client lookup leaves it: the clients come in an
// order unrelated to the tree's.
void OrderClientsByName(TCorvaModule& module) {
    module.tblClients.SetIndexName(QStringLiteral("BYNAME"));
}

void AddAllContactClientsByNameTree(benchmark::State& state) {
    BenchTree(state, [](TCorvaModule& module, TCheckTree& tree) {
        OrderClientsByName(module);
        AddAllContactClients(module, tree);
    });
}

// The same statements in the order that the least work takes them: key order, where each
// client's contacts lie beside the last one's.
void AddAllContactClientsByNameFloor(benchmark::State& state) {
    BenchFloor(state, [](TCorvaModule& module, qsizetype& characters) {
        OrderClientsByName(module);
        module.tblClients.SetIndexName(QStringLiteral("PRIMARY"));
        ReadAllClientContacts(module, characters);
    });
}

void AddValidationClientTree(benchmark::State& state) {
    BenchTree(state, [](TCorvaModule& module, TCheckTree& tree) {
        ForEachClient(module,
                      [&](const QString& name, const QString& id, const QString& engagement) {
                          AddValidationClient(module, tree, name, id, engagement, true);
                      });
    });
}

void AddValidationClientFloor(benchmark::State& state) {
    BenchFloor(state, [](TCorvaModule& module, qsizetype& characters) {
        ForEachClient(module,
                      [&](const QString& name, const QString& id, const QString& engagement) {
                          characters += name.size() + ReadClientProjects(module, id, engagement);
                      });
    });
}

} // namespace

BENCHMARK(AddAllContactClientsTree)
    ->Name("AddAllContactClients")
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(AddAllContactClientsFloor)
    ->Name("AddAllContactClients/Floor")
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ServerAddAllContactClientsTree)
    ->Name("ServerAddAllContactClients")
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ServerAddAllContactClientsFloor)
    ->Name("ServerAddAllContactClients/Floor")
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(AddAllContactClientsByNameTree)
    ->Name("AddAllContactClientsByName")
    ->Arg(20000)
    ->Arg(80000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(AddAllContactClientsByNameFloor)
    ->Name("AddAllContactClientsByName/Floor")
    ->Arg(20000)
    ->Arg(80000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(AddValidationClientTree)
    ->Name("AddValidationClient")
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(AddValidationClientFloor)
    ->Name("AddValidationClient/Floor")
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);

namespace {

// Both trees of a dialog on every client of a firm, as a save leaves them: each client's text
// kept with it.
struct TFirmTrees {
    TFirmTrees(TCorvaModule& module) {
        ForEachClient(module,
                      [&](const QString& name, const QString& id, const QString& engagement) {
                          AddValidationClient(module, Validation, name, id, engagement, true);
                          AddContactClient(module, Contacts, name, id, engagement, true);
                      });
        for (TCheckTree* tree : {&Validation, &Contacts})
            for (TCheckTreeNode* node = tree->FirstNode(); node; node = node->NextNode())
                if (node->Level() == 1)
                    node->SetMemo(node->Key1().toUtf8());
    }

    TCheckTree Validation;
    TCheckTree Contacts;
};

void FreeTrees(benchmark::State& state) {
    const TConnectedModule module(BenchFirmFolder(static_cast<int>(state.range(0))));
    int nodes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto trees = std::make_unique<TFirmTrees>(*module);
        nodes = trees->Validation.Count() + trees->Contacts.Count();
        state.ResumeTiming();
        trees.reset();
    }
    state.counters["nodes"] = nodes;
}

// The blocks that the trees' nodes hold apart from the nodes: their texts and keys, and the
// kept texts, freed without a tree.
void FreeTreesFloor(benchmark::State& state) {
    const TConnectedModule module(BenchFirmFolder(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        state.PauseTiming();
        auto strings = std::make_unique<std::vector<QString>>();
        auto memos = std::make_unique<std::vector<QByteArray>>();
        {
            const TFirmTrees trees(*module);
            for (const TCheckTree* tree : {&trees.Validation, &trees.Contacts})
                for (TCheckTreeNode* node = tree->FirstNode(); node; node = node->NextNode()) {
                    for (const QString* text : {&node->Text(), &node->Key1(), &node->Key2()})
                        if (!text->isEmpty())
                            strings->push_back(QString(text->constData(), text->size()));
                    if (node->Memo())
                        memos->push_back(
                            QByteArray(node->Memo()->constData(), node->Memo()->size()));
                }
        }
        state.ResumeTiming();
        strings.reset();
        memos.reset();
    }
}

// A sort after a step added every fiftieth client to a sorted tree of the others, beside a sort
// of a tree of the added clients alone.
void SortAfterAdding(benchmark::State& state) {
    const TConnectedModule module(BenchFirmFolder(static_cast<int>(state.range(0))));
    TCheckTree tree;
    int row = 0;
    std::vector<std::array<QString, 3>> added;
    ForEachClient(*module, [&](const QString& name, const QString& id, const QString& engagement) {
        if (row++ % 50 == 0)
            added.push_back({name, id, engagement});
        else
            AddValidationClient(*module, tree, name, id, engagement, true);
    });
    tree.AlphaSort();
    std::vector<TCheckTreeNode*> nodes;
    for (auto _ : state) {
        state.PauseTiming();
        nodes.clear();
        for (const auto& [name, id, engagement] : added)
            nodes.push_back(AddValidationClient(*module, tree, name, id, engagement, true));
        state.ResumeTiming();
        tree.AlphaSort();
        state.PauseTiming();
        for (TCheckTreeNode* node : nodes)
            tree.Delete(node);
        state.ResumeTiming();
    }
    state.counters["nodes"] = tree.Count();
}

void SortAfterAddingFloor(benchmark::State& state) {
    const TConnectedModule module(BenchFirmFolder(static_cast<int>(state.range(0))));
    int row = 0;
    std::vector<std::array<QString, 3>> added;
    ForEachClient(*module, [&](const QString& name, const QString& id, const QString& engagement) {
        if (row++ % 50 == 0)
            added.push_back({name, id, engagement});
    });
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = std::make_unique<TCheckTree>();
        for (const auto& [name, id, engagement] : added)
            AddValidationClient(*module, *tree, name, id, engagement, true);
        state.ResumeTiming();
        tree->AlphaSort();
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(FreeTrees)->Name("FreeTrees")->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(FreeTreesFloor)->Name("FreeTrees/Floor")->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(SortAfterAdding)->Name("SortAfterAdding")->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(SortAfterAddingFloor)
    ->Name("SortAfterAdding/Floor")
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);
