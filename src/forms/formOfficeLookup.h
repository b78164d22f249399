#pragma once

#include "LookupDialog.h"

#include <QString>

#include <memory>

namespace Ui {
class frmOfficeLookup;
}

// Picks an office of the data module's office table, always in ID order.
class TfrmOfficeLookup : public TLookupDialog {
    Q_OBJECT
public:
    explicit TfrmOfficeLookup(QWidget* parent = nullptr);
    ~TfrmOfficeLookup() override;

    // After OK: the OfficeID of the table's current row; empty when the list is empty.
    QString SelectedID() const;

private:
    void dbgLookupDblClick();

    std::unique_ptr<Ui::frmOfficeLookup> ui;
};
