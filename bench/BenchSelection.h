#pragma once

#include "CheckTree.h"
#include "ModuleFixture.h"
#include "dmXml.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

// Both trees of a selection of every client of a bench firm, about half of the entries checked,
// with the firm connected and a local data folder of its own.
struct TBenchSelection {
    explicit TBenchSelection(int clients);

    QString Folder() const { return Module->AdsConn.DatabaseFolder(); }
    QString PalmFile() const { return TXmlModule::PalmFile(Local.path()); }

    // An XML module of a call on this selection's local data folder.
    std::unique_ptr<TXmlModule> XmlModule() const {
        return std::make_unique<TXmlModule>(Local.path(), QStringLiteral("E001"), Passphrase);
    }

    static inline const QByteArray Passphrase = "benchmark-passphrase-of-34-letters";

    void Save(TXmlModule& xml) const { xml.SaveSelection(Folder(), Validation, Contacts, Options); }

    TConnectedModule Module;
    QTemporaryDir Local;
    TCheckTree Validation;
    TCheckTree Contacts;
    TContactOptions Options;
};

// The benchmark's iterations: each loads the stored selection of the folder into two new trees,
// freed outside the timing. Returns the number of nodes loaded.
int LoadSelectionIntoNewTrees(benchmark::State& state, TCorvaModule& module, TXmlModule& xml,
                              const QString& folder);

// One T per size for the whole run, made at its first use: a large one takes longer to make than
// to measure, and repetitions that each made their own ran far apart in time, beside a machine
// whose speed changes by up to half for seconds at a time. They go while the application still
// exists, since their connections need it.
template <typename T>
T& MadeOncePerSize(int clients) {
    static std::map<int, std::unique_ptr<T>> made;
    if (made.empty())
        qAddPostRoutine([] { made.clear(); });
    std::unique_ptr<T>& one = made[clients];
    if (!one)
        one = std::make_unique<T>(clients);
    return *one;
}
