#pragma once

#include "FirmDatabase.h"
#include "dmLedgrove.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <ostream>

// Where a test firm's database lives: the SQLite file itself, or a database on the suite's
// PostgreSQL server (its socket folder in PDASELECT_TEST_SERVER) that "Ledgrove.ADD" points at.
enum class TFirmEngine { Embedded, Server };

inline void PrintTo(TFirmEngine engine, std::ostream* out) {
    *out << (engine == TFirmEngine::Embedded ? "Embedded" : "Server");
}

// The password of the server's user "ADSSYS" in every test firm.
inline const QString TestServerPassword = QStringLiteral("test-server-secret");

// The URI of a database named `database` on the suite's server; throws when the suite has none.
QString TestServerUri(const QString& database);

// A firm database of the test's own in a temporary folder, empty but for the schema and a FIRM
// row with every option on; the test adds the rows its case needs.
class TTempFirm {
    QTemporaryDir dir_;
    QString folder_;

public:
    explicit TTempFirm(TFirmEngine engine = TFirmEngine::Embedded);

    const QString& Folder() const { return folder_; }
    QString DictionaryPath() const;
    TFirmDatabase Db;
};

// A data module connected to a folder's firm database (with the test server's password), with
// its firm options read as a call reads them.
class TConnectedModule {
public:
    explicit TConnectedModule(const QString& firmFolder);
    ~TConnectedModule();
    TConnectedModule(const TConnectedModule&) = delete;
    TConnectedModule& operator=(const TConnectedModule&) = delete;

    TCorvaModule& operator*() const { return *module_; }
    TCorvaModule* operator->() const { return module_.get(); }

private:
    std::unique_ptr<TCorvaModule> module_;
};
