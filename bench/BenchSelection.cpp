#include "BenchSelection.h"

#include "BenchFirm.h"
#include "Reaper.h"
#include "TreeFunctions.h"

#include <malloc.h>
#include <memory>

TBenchSelection::TBenchSelection(int clients) : Module(BenchFirmFolder(clients)) {
    Module->LocalDataPath = Local.path();
    Module->UserEmpID = QStringLiteral("E001");

    TAdsTable& table = Module->tblClients;
    table.Open();
    bool check = false;
    for (table.First(); !table.Eof(); table.Next()) {
        const QString name = table.FieldByName(QStringLiteral("Name")).AsString();
        const QString id = table.FieldByName(QStringLiteral("ClientID")).AsString();
        const QString engagement = table.FieldByName(QStringLiteral("Engagement")).AsString();
        TCheckTreeNode* client =
            AddValidationClient(*Module, Validation, name, id, engagement, false);
        for (TCheckTreeNode* project = client->FirstChild(); project;
             project = project->NextSibling()) {
            project->SetChecked(check = !check);
            for (TCheckTreeNode* task = project->FirstChild(); task; task = task->NextSibling())
                task->SetChecked(check = !check);
        }
        TCheckTreeNode* contacts = AddContactClient(*Module, Contacts, name, id, engagement, false);
        for (TCheckTreeNode* entry = contacts->FirstChild(); entry; entry = entry->NextSibling())
            entry->SetChecked(check = !check);
    }
    table.Close();
    Options.Custom1 = QStringLiteral("CLIENT.PARTNER");
}

int LoadSelectionIntoNewTrees(benchmark::State& state, TCorvaModule& module, TXmlModule& xml,
                              const QString& folder) {
    int nodes = 0;
    malloc_trim(0);
    for (auto _ : state) {
        auto validation = std::make_unique<TCheckTree>();
        auto contacts = std::make_unique<TCheckTree>();
        TContactOptions options;
        xml.LoadSelection(module, folder, *validation, *contacts, options);
        nodes = validation->Count() + contacts->Count();
        state.PauseTiming();
        validation.reset();
        contacts.reset();
        // What the load left to the reaper is freed before the next load, as before a call.
        Reaper().Wait();
        // Freed trees leave glibc's fast bins full of their small blocks, which the next large
        // allocation, in the next load, would gather inside the timing: a cost that a load at the
        // start of a call never has. So also before the first.
        malloc_trim(0);
        state.ResumeTiming();
    }
    return nodes;
}
