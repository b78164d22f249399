#pragma once

#include "FirmDatabase.h"
#include "dmLedgrove.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

// A firm database of the test's own in a temporary folder, empty but for the schema and a FIRM
// row with every option on; the test adds the rows its case needs.
class TTempFirm {
    QTemporaryDir dir_;
    QString folder_;

public:
    TTempFirm();

    const QString& Folder() const { return folder_; }
    QString DictionaryPath() const;
    TFirmDatabase Db;
};

// A data module connected to a folder's firm database and published as CorvaModule for the
// fixture's lifetime, with its firm options read as a call reads them.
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
