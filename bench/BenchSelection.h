#pragma once

#include "CheckTree.h"
#include "ModuleFixture.h"
#include "dmXml.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// Both trees of a selection of every client of a bench firm, about half of the entries checked,
// with the firm connected as CorvaModule and a local data folder of its own.
struct TBenchSelection {
    explicit TBenchSelection(int clients);

    QString Folder() const { return Module->AdsConn.DatabaseFolder(); }

    void Save(TXmlModule& xml) const { xml.SaveSelection(Folder(), Validation, Contacts, Options); }

    TConnectedModule Module;
    QTemporaryDir Local;
    TCheckTree Validation;
    TCheckTree Contacts;
    TContactOptions Options;
};

// The benchmark's iterations: each loads the stored selection of the folder into two new trees,
// freed outside the timing. Returns the number of nodes loaded.
int LoadSelectionIntoNewTrees(benchmark::State& state, TXmlModule& xml, const QString& folder);
