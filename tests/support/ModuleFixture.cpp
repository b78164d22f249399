/*
 * Creates firm databases in a temporary folder, as an SQLite file or on the suite's PostgreSQL
 * server, and connects data modules to them. Both engines are reached through the same file name
 * in the firm's folder, so a module connects the same way to either.
 */
#include "ModuleFixture.h"

#include "ThrowawayCluster.h"

#include <QCoreApplication>
#include <QDir>

#include <atomic>
#include <stdexcept>

namespace {

TFirmDatabase CreateFirm(TFirmEngine engine, const QString& folder) {
    if (engine == TFirmEngine::Embedded)
        return TFirmDatabase::Create(folder);
    static std::atomic<unsigned> counter{0};
    // The process id keeps test processes that share the server apart, and the counter keeps the
    // firms of one process apart.
    const QString database =
        QStringLiteral("firm_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    return TFirmDatabase::CreateOnServer(folder, TestServerUri(database), TestServerPassword);
}

} // namespace

QString TestServerUri(const QString& database) {
    const QString socketFolder = qEnvironmentVariable("PDASELECT_TEST_SERVER");
    if (socketFolder.isEmpty())
        throw std::runtime_error("PDASELECT_TEST_SERVER names no PostgreSQL socket folder; run "
                                 "the tests through CTest, which starts the server");
    return ServerUri(database, socketFolder);
}

// Members are initialized in declaration order, so dir_ and folder_ must stay declared before Db,
// which is created inside them.
TTempFirm::TTempFirm(TFirmEngine engine)
    : folder_(QDir(dir_.path()).filePath(QStringLiteral("firm"))), Db(CreateFirm(engine, folder_)) {
}

QString TTempFirm::DictionaryPath() const {
    return QDir(folder_).filePath(TFirmDatabase::FileName());
}

TConnectedModule::TConnectedModule(const QString& firmFolder)
    : module_(std::make_unique<TCorvaModule>()) {
    // Password and path are set before connecting, and the options are read last, over the open
    // connection.
    module_->AdsConn.Password = TestServerPassword;
    module_->AdsConn.SetConnectPath(QDir(firmFolder).filePath(TFirmDatabase::FileName()));
    module_->AdsConn.SetIsConnected(true);
    module_->GetFirmOptions();
}

TConnectedModule::~TConnectedModule() = default;
