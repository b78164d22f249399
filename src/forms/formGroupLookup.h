#pragma once

#include "LookupDialog.h"

#include <QString>

#include <memory>

namespace Ui {
class frmGroupLookup;
}

// Picks a group of the data module's group table, in name or ID order.
class TfrmGroupLookup : public TLookupDialog {
    Q_OBJECT
public:
    explicit TfrmGroupLookup(QWidget* parent = nullptr);
    ~TfrmGroupLookup() override;

    // After OK: the GroupID of the table's current row; empty when the list is empty.
    QString SelectedID() const;

private:
    void dbgLookupDblClick();

    std::unique_ptr<Ui::frmGroupLookup> ui;
};
