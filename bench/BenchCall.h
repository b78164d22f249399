#pragma once

#include "BenchFirm.h"
#include "ModuleFixture.h"
#include "dmLedgrove.h"
#include "dmXml.h"

#include <QTemporaryDir>

// A call's modules on a bench firm of clients, with nothing stored for the demo employee, who is
// on about three quarters of the clients; the automatic conditions take every open project and
// task.
class TBenchCall {
public:
    explicit TBenchCall(int clients) : module_(BenchFirmFolder(clients)) {
        module_->LocalDataPath = local_.path();
        module_->UserEmpID = QStringLiteral("E001");
        module_->ProjectCondition = QStringLiteral("1 = 1");
        module_->TaskCondition = QStringLiteral("1 = 1");
        module_->GetFirmOptions();
    }

    TCorvaModule& Module() const { return *module_; }
    TXmlModule& Xml() { return xml_; }

private:
    TConnectedModule module_;
    QTemporaryDir local_;
    TXmlModule xml_{local_.path(), QStringLiteral("E001"),
                    QByteArrayLiteral("benchmark-passphrase")};
};
