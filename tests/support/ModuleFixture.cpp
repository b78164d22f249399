#include "ModuleFixture.h"

#include <QDir>

TTempFirm::TTempFirm()
    : folder_(QDir(dir_.path()).filePath(QStringLiteral("firm"))),
      Db(TFirmDatabase::Create(folder_)) {}

QString TTempFirm::DictionaryPath() const {
    return QDir(folder_).filePath(TFirmDatabase::FileName());
}

TConnectedModule::TConnectedModule(const QString& firmFolder)
    : module_(std::make_unique<TCorvaModule>()) {
    module_->AdsConn.SetConnectPath(QDir(firmFolder).filePath(TFirmDatabase::FileName()));
    module_->AdsConn.SetIsConnected(true);
    module_->GetFirmOptions();
    CorvaModule = module_.get();
}

TConnectedModule::~TConnectedModule() {
    CorvaModule = nullptr;
}
