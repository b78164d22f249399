#include "BenchFirm.h"

#include "DemoFirm.h"
#include "FirmDatabase.h"

#include <QDir>
#include <QTemporaryDir>

#include <map>

QString BenchFirmFolder(int clients) {
    static QTemporaryDir root;
    static std::map<int, QString> built;
    auto found = built.find(clients);
    if (found == built.end()) {
        const QString folder = QDir(root.path()).filePath(QString::number(clients));
        GenerateDemoFirm(folder, {.Clients = clients, .Seed = 1});
        found = built.emplace(clients, folder).first;
    }
    return found->second;
}

TBenchModule::TBenchModule(const QString& folder) {
    Module.AdsConn.SetConnectPath(QDir(folder).filePath(TFirmDatabase::FileName()));
    Module.AdsConn.SetIsConnected(true);
    Module.GetFirmOptions();
    CorvaModule = &Module;
}

TBenchModule::~TBenchModule() {
    CorvaModule = nullptr;
}
