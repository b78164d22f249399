#pragma once

#include "dmLedgrove.h"

#include <QString>

// The folder of a demo firm with the given number of client records, generated once per
// process.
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
