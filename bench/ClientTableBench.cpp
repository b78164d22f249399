// Opening the client table in name order and searching it by name, each beside its floor: the
// same rows read from the engine with nothing held, and the same searches over a plain sorted
// list of the names.
#include "BenchFirm.h"
#include "ModuleFixture.h"
#include "PostgresEngine.h"
#include "SqliteEngine.h"

#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

void OpenClientTable(benchmark::State& state, TFirmEngine engine) {
    // Connecting, and generating the firm if need be, happens before the timed loop.
    const TConnectedModule module(BenchFirmFolder(static_cast<int>(state.range(0)), engine));
    TAdsTable& clients = module->tblClients;
    for (auto _ : state) {
        OpenClientsByName(clients);
        benchmark::DoNotOptimize(clients.RecordCount());
        // Closing is part of the measured time, and lets the next iteration open the table afresh.
        clients.Close();
    }
}

void ClientTableOpen(benchmark::State& state) {
    OpenClientTable(state, TFirmEngine::Embedded);
}

void ClientTableOpenFloor(benchmark::State& state) {
    const TConnectedModule module(BenchFirmFolder(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        // The reference cast throws if the firm is not on SQLite, so this floor can only run on an
        // embedded firm.
        QSqlQuery query(dynamic_cast<TSqliteEngine&>(module->AdsConn.Engine()).Database());
        // Forward-only spares Qt from caching the rows already passed, so nothing is held.
        query.setForwardOnly(true);
        query.exec(QStringLiteral(
            "SELECT rowid, ClientID, Engagement, NameSort, Name1, Name2 FROM CLIENT WHERE "
            "DroppedDate IS NULL ORDER BY NameSort COLLATE NOCASE, ClientID, Engagement, rowid"));
        qsizetype characters = 0;
        // Column 0, the rowid, is selected but not converted; columns 1 to 5 are the fields from
        // ClientID to Name2.
        while (query.next())
            for (int i = 1; i < 6; ++i)
                characters += query.value(i).toString().size();
        benchmark::DoNotOptimize(characters);
    }
}

void ServerClientTableOpen(benchmark::State& state) {
    OpenClientTable(state, TFirmEngine::Server);
}

// The statement the table sends, run alone through the same session.
void ServerClientTableOpenFloor(benchmark::State& state) {
    const TConnectedModule module(
        BenchFirmFolder(static_cast<int>(state.range(0)), TFirmEngine::Server));
    auto& server = dynamic_cast<TPostgresEngine&>(module->AdsConn.Engine());
    const QString sql = QStringLiteral(
        "SELECT ROW(\"clientid\", \"engagement\")::text, \"clientid\", \"engagement\", "
        "\"namesort\", \"name1\", \"name2\" FROM \"client\" WHERE \"droppeddate\" IS NULL "
        "ORDER BY fold_ascii_letters(\"namesort\") COLLATE \"C\" NULLS FIRST, \"clientid\" "
        "COLLATE \"C\" NULLS FIRST, \"engagement\" COLLATE \"C\" NULLS FIRST, ctid");
    for (auto _ : state) {
        // Only the row count is used afterwards, so no field is turned into a QString here.
        const TEngineRows rows = server.Exec(sql);
        benchmark::DoNotOptimize(rows.RowCount);
    }
}

// What a user types into the find box: the first letters of names spread over the table.
QStringList TypedPrefixes(TAdsTable& clients) {
    QStringList prefixes;
    // Takes about a thousand rows at even distances: 50000 rows give a step of 50 and 1000
    // prefixes. Below 1000 rows the division yields 0, and the minimum of 1 keeps the loop
    // advancing.
    for (int row = 0; row < clients.RecordCount(); row += std::max(1, clients.RecordCount() / 1000))
        prefixes.append(clients.FieldAt(row, QStringLiteral("NameSort")).AsString().left(3));
    return prefixes;
}

void FindNearestByName(benchmark::State& state) {
    const TConnectedModule module(BenchFirmFolder(static_cast<int>(state.range(0))));
    TAdsTable& clients = module->tblClients;
    OpenClientsByName(clients);
    const QStringList prefixes = TypedPrefixes(clients);
    // One iteration runs through the whole list of prefixes, so the reported time is for all of
    // them together; divide it by the "searches" counter for the time of one.
    for (auto _ : state)
        for (const QString& prefix : prefixes) {
            clients.FindNearest(prefix);
            benchmark::DoNotOptimize(clients.RecNo());
        }
    state.counters["searches"] = static_cast<double>(prefixes.size());
}

void FindNearestByNameFloor(benchmark::State& state) {
    const TConnectedModule module(BenchFirmFolder(static_cast<int>(state.range(0))));
    TAdsTable& clients = module->tblClients;
    OpenClientsByName(clients);
    const QStringList prefixes = TypedPrefixes(clients);
    // The names are copied out before the timing, in the table's order. The binary search below
    // depends on that order agreeing with its comparison.
    std::vector<QString> names;
    for (int row = 0; row < clients.RecordCount(); ++row)
        names.push_back(clients.FieldAt(row, QStringLiteral("NameSort")).AsString());
    // Ignores case, as a typed prefix may differ in it. With Adams, Baker, Miller and Moore, "mil"
    // passes over Adams and Baker and stops at Miller, the first name not below it.
    const auto below = [](const QString& name, const QString& prefix) {
        return name.compare(prefix, Qt::CaseInsensitive) < 0;
    };
    for (auto _ : state)
        for (const QString& prefix : prefixes)
            benchmark::DoNotOptimize(std::lower_bound(names.begin(), names.end(), prefix, below));
    state.counters["searches"] = static_cast<double>(prefixes.size());
}

} // namespace

// The argument is the number of client records in the firm, not the number of rows opened, which
// leaves out dropped clients.
BENCHMARK(ClientTableOpen)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
// With the floor named under its benchmark, a name filter for ClientTableOpen selects both.
BENCHMARK(ClientTableOpenFloor)
    ->Name("ClientTableOpen/Floor")
    ->Arg(5000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ServerClientTableOpen)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(ServerClientTableOpenFloor)
    ->Name("ServerClientTableOpen/Floor")
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);
// Microseconds here, for a full pass over the prefixes.
BENCHMARK(FindNearestByName)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(FindNearestByNameFloor)
    ->Name("FindNearestByName/Floor")
    ->Arg(5000)
    ->Arg(50000)
    ->Unit(benchmark::kMicrosecond);
