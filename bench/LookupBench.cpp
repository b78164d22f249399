// The client lookup on a large firm, each beside its floor: opening the dialog beside opening its
// table in the same order and filter, and a find-box keystroke beside a bare line edit's
// keystroke with the table's own search.
#include "BenchFirm.h"
#include "ModuleFixture.h"
#include "formClientLookup.h"

#include <QLineEdit>
#include <QTest>

#include <benchmark/benchmark.h>

namespace {

void OpenClientLookup(benchmark::State& state) {
    const TConnectedModule module(BenchFirmFolder(static_cast<int>(state.range(0))));
    int rows = 0;
    for (auto _ : state) {
        TfrmClientLookup lookup(*module);
        lookup.show();
        const QPixmap firstPaint = lookup.grab();
        benchmark::DoNotOptimize(firstPaint.cacheKey());
        rows = module->tblClients.RecordCount();
    }
    state.counters["rows"] = rows;
}

// The table as the lookup opens it: name order, dropped clients hidden, every row's name.
void OpenClientTable(benchmark::State& state) {
    const TConnectedModule module(BenchFirmFolder(static_cast<int>(state.range(0))));
    TAdsTable& clients = module->tblClients;
    int rows = 0;
    for (auto _ : state) {
        OpenClientsByName(clients);
        rows = clients.RecordCount();
        clients.Close();
    }
    state.counters["rows"] = rows;
}

// A key that lands in the middle of the list, and one letter more.
QString MiddleKey(TAdsTable& clients) {
    return clients.FieldAt(clients.RecordCount() / 2, QStringLiteral("NameSort"))
        .AsString()
        .left(3);
}

// Each iteration types one letter and deletes it again: two searches, each of which moves the
// list farther than a page on this firm.
void FindInClientLookup(benchmark::State& state) {
    const TConnectedModule module(BenchFirmFolder(static_cast<int>(state.range(0))));
    TfrmClientLookup lookup(*module);
    lookup.show();
    auto* find = lookup.findChild<QLineEdit*>(QStringLiteral("txtFindClient"));
    find->setText(MiddleKey(module->tblClients));
    for (auto _ : state) {
        QTest::keyClick(find, Qt::Key_M);
        QTest::keyClick(find, Qt::Key_Backspace);
    }
    benchmark::DoNotOptimize(module->tblClients.RecNo());
    state.SetItemsProcessed(2 * state.iterations());
}

// The widgets' least: the same two keystrokes into a bare find box of its own window, shown at
// the lookup's size, and the same two searches of the table.
void FindInClientTable(benchmark::State& state) {
    const TConnectedModule module(BenchFirmFolder(static_cast<int>(state.range(0))));
    TAdsTable& clients = module->tblClients;
    QSize lookupSize;
    {
        TfrmClientLookup lookup(*module);
        lookup.show();
        lookupSize = lookup.size();
    }
    OpenClientsByName(clients);
    const QString key = MiddleKey(clients);
    const QString longer = key + QLatin1Char('m');
    QLineEdit find;
    find.resize(lookupSize);
    find.show();
    find.setText(key);
    for (auto _ : state) {
        QTest::keyClick(&find, Qt::Key_M);
        clients.FindNearest(longer);
        QTest::keyClick(&find, Qt::Key_Backspace);
        clients.FindNearest(key);
    }
    benchmark::DoNotOptimize(clients.RecNo());
    state.SetItemsProcessed(2 * state.iterations());
}

} // namespace

BENCHMARK(OpenClientLookup)->Name("ClientLookupOpen")->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenClientTable)
    ->Name("ClientLookupOpen/Floor")
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(FindInClientLookup)->Name("ClientLookupFind")->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(FindInClientTable)
    ->Name("ClientLookupFind/Floor")
    ->Arg(50000)
    ->Unit(benchmark::kMicrosecond);
