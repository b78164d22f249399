#pragma once

#include "LookupDialog.h"

#include <QString>

#include <memory>

namespace Ui {
class frmEmployeeLookup;
}

// Picks an employee of the data module's staff table, in name or ID order.
class TfrmEmployeeLookup : public TLookupDialog {
    Q_OBJECT
public:
    explicit TfrmEmployeeLookup(QWidget* parent = nullptr);
    ~TfrmEmployeeLookup() override;

    // After OK: the EmpID of the table's current row; empty when the list is empty.
    QString SelectedID() const;

private:
    void dbgLookupDblClick();

    std::unique_ptr<Ui::frmEmployeeLookup> ui;
};
