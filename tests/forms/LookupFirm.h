#pragma once

#include "ModuleFixture.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

// A firm with a few clients (one of them dropped, several with quotes, wildcards, brackets and
// non-ASCII letters in their names), staff, offices and groups, connected, with the preferences
// file in a local data folder of its own.
class TLookupFirm {
public:
    TLookupFirm();
    ~TLookupFirm();

    TCorvaModule& Module() const { return **module_; }
    QString PreferencesFile() const;
    TFirmDatabase& Db() { return firm_.Db; }

private:
    QTemporaryDir local_;
    TTempFirm firm_;
    std::unique_ptr<TConnectedModule> module_;
};

// The value of a field of the table's current row.
QString Current(const TAdsTable& table, const char* field);
// The row of the open table whose field holds value; -1 when none does.
int RowWith(const TAdsTable& table, const char* field, const QString& value);
