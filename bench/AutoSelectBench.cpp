// The Validation tab's Auto Select through the dialog's handler, with the dialog shown, beside
// its floor: every statement the handler runs, alone in one read transaction, rows read and
// dropped.
#include "AutoSelectStatements.h"
#include "BenchCall.h"
#include "BenchFirm.h"
#include "Reaper.h"
#include "StallMeter.h"
#include "dmLedgrove.h"
#include "dmXml.h"
#include "formSelection.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

void AutoSelect(benchmark::State& state) {
    TBenchCall call(static_cast<int>(state.range(0)));
    int nodes = 0;
    double maxStallMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto dialog = std::make_unique<TfrmSelection>(call.Module(), call.Xml());
        dialog->show();
        QCoreApplication::processEvents();
        auto* autoSelect =
            dialog->findChild<QPushButton*>(QStringLiteral("btnValidationAutoSelect"));
        state.ResumeTiming();
        TStallMeter stalls;
        autoSelect->click();
        QCoreApplication::processEvents();
        maxStallMs = std::max(maxStallMs, stalls.Stop());
        state.PauseTiming();
        nodes = dialog->ValidationTree().Count();
        dialog.reset();
        // The dialog's trees are freed aside; the next call waits for them first, as this does.
        Reaper().Wait();
        state.ResumeTiming();
    }
    state.counters["nodes"] = nodes;
    state.counters["max_stall_ms"] = maxStallMs;
}

qsizetype ReadAutoSelectRows(TCorvaModule& module, const QString& statement,
                             QSet<QString>& clients) {
    qsizetype characters = 0;
    TAdsQuery& query = module.qryGeneral;
    query.SetSQL({statement});
    query.Open();
    const auto close = qScopeGuard([&] { query.Close(); });
    const bool hasTaskID = query.HasField(QStringLiteral("TaskID"));
    for (query.First(); !query.Eof(); query.Next()) {
        const QString clientID = query.FieldByName(QStringLiteral("ClientID")).AsString();
        if (clientID.isEmpty())
            continue;
        const QString engagement = query.FieldByName(QStringLiteral("Engagement")).AsString();
        characters += query.FieldByName(QStringLiteral("Name1")).AsString().size() +
                      query.FieldByName(QStringLiteral("Name2")).AsString().size() +
                      query.FieldByName(QStringLiteral("Project")).AsString().size();
        if (hasTaskID)
            characters += query.FieldByName(QStringLiteral("TaskID")).AsString().size();
        // A client's projects and tasks are read when it first comes up.
        const QString client = clientID + QLatin1Char('\t') + engagement;
        if (!clients.contains(client)) {
            clients.insert(client);
            characters += ReadClientProjects(module, clientID, engagement);
        }
    }
    return characters;
}

void AutoSelectFloor(benchmark::State& state) {
    TBenchCall call(static_cast<int>(state.range(0)));
    TCorvaModule& module = call.Module();
    const QString& empId = module.UserEmpID;
    for (auto _ : state) {
        qsizetype characters = 0;
        QSet<QString> clients;
        {
            const TReadTransaction snapshot(module.AdsConn);
            for (const QString& statement : {AppointmentStatement(empId, QDate::currentDate()),
                                             ProjectStatement(empId, module.ProjectCondition),
                                             TaskStatement(empId, module.TaskCondition)})
                characters += ReadAutoSelectRows(module, statement, clients);
            // The size estimate's count of work codes.
            TAdsQuery& workcodes = module.qryWorkcodes;
            workcodes.Open();
            characters += workcodes.FieldByName(QStringLiteral("NumRows")).AsInteger();
            workcodes.Close();
        }
        benchmark::DoNotOptimize(characters);
        state.PauseTiming();
        clients = {};
        state.ResumeTiming();
    }
}

} // namespace

// Steps of seconds: the first iteration of a repetition is long enough to be its measure.
BENCHMARK(AutoSelectFloor)
    ->Name("AutoSelect/Floor")
    ->Arg(50000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(AutoSelect)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);
