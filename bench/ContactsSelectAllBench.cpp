// "Select all" on the Contacts tab, through the selection dialog with its tree shown and the
// criteria dialog answered OK in its default mode, beside adding all clients to a bare tree.
#include "BenchCall.h"
#include "BenchFirm.h"
#include "Dialogs.h"
#include "Reaper.h"
#include "TreeFunctions.h"
#include "dmXml.h"
#include "formSelection.h"

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Accepts every modal dialog as soon as it is up, for its lifetime; the seam shows them to it.
class TAcceptDialogs {
public:
    TAcceptDialogs() {
        qApp->setProperty(AnsweredByTestProperty, true);
        QObject::connect(&timer_, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->accept();
        });
        timer_.start(0);
    }
    ~TAcceptDialogs() { qApp->setProperty(AnsweredByTestProperty, QVariant()); }
    TAcceptDialogs(const TAcceptDialogs&) = delete;
    TAcceptDialogs& operator=(const TAcceptDialogs&) = delete;

private:
    QTimer timer_;
};

void ContactsSelectAll(benchmark::State& state) {
    TBenchCall call(static_cast<int>(state.range(0)));
    int nodes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto dialog = std::make_unique<TfrmSelection>(call.Module(), call.Xml());
        dialog->show();
        auto* tabs = dialog->findChild<QTabWidget*>(QStringLiteral("pcSelections"));
        tabs->setCurrentWidget(dialog->findChild<QWidget*>(QStringLiteral("tabContacts")));
        QCoreApplication::processEvents();
        auto* autoSelect = dialog->findChild<QPushButton*>(QStringLiteral("btnContactsAutoSelect"));
        state.ResumeTiming();
        {
            TAcceptDialogs accept;
            autoSelect->click();
        }
        QCoreApplication::processEvents();
        state.PauseTiming();
        nodes = dialog->ContactsTree().Count();
        dialog.reset();
        // The dialog's trees are freed aside; the next call waits for them first, as this does.
        Reaper().Wait();
        state.ResumeTiming();
    }
    state.counters["nodes"] = nodes;
}

void ContactsSelectAllFloor(benchmark::State& state) {
    TBenchCall call(static_cast<int>(state.range(0)));
    int nodes = 0;
    for (auto _ : state) {
        auto tree = std::make_unique<TCheckTree>();
        AddAllContactClients(call.Module(), *tree);
        state.PauseTiming();
        nodes = tree->Count();
        tree.reset();
        state.ResumeTiming();
    }
    state.counters["nodes"] = nodes;
}

} // namespace

BENCHMARK(ContactsSelectAllFloor)
    ->Name("ContactsSelectAll/Floor")
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ContactsSelectAll)->Arg(20000)->Unit(benchmark::kMillisecond);
