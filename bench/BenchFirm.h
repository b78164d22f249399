#pragma once

#include "dmLedgrove.h"

#include <QString>

// The folder of a generated firm with the given number of clients, built once per process:
// each client has three contacts (one of them primary) and four open projects with three open
// tasks each, besides a completed project and a completed task that the queries pass over.
QString BenchFirmFolder(int clients);

// A data module connected to a folder's firm and published as CorvaModule while it lives.
class TBenchModule {
public:
    explicit TBenchModule(const QString& folder);
    ~TBenchModule();
    TBenchModule(const TBenchModule&) = delete;
    TBenchModule& operator=(const TBenchModule&) = delete;

    TCorvaModule Module;
};
