#pragma once

#include "LookupDialog.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace Ui {
class frmKeyLookup;
}
class TCorvaModule;

// What sets one lookup of a single key apart from the others of its kind.
struct TKeyLookupKind {
    // The form's name and caption, and the find box's label with its accelerator.
    QString FormName;
    QString Caption;
    QString FindLabel;
    // The data module's table that the list shows, and the field that the opener is given.
    TAdsTable TCorvaModule::*Table = nullptr;
    QString KeyField;
    QList<TLookupColumn> Columns;
    // Without a choice of order the list keeps the table's own index, which is by ID, and the
    // find box turns letters to upper case.
    std::optional<TLookupOrder> Order;
    // Lines drawn between the rows.
    bool RowLines = false;
};

// The employee lookup (frmEmployeeLookup) over the staff table, in name or ID order.
extern const TKeyLookupKind EmployeeLookup;
// The office lookup (frmOfficeLookup) over the office table, always in ID order.
extern const TKeyLookupKind OfficeLookup;
// The group lookup (frmGroupLookup) over the group table, in name or ID order.
extern const TKeyLookupKind GroupLookup;

// Picks one row of a table of the data module and gives its key; a double-click on a row is OK.
class TfrmKeyLookup : public TLookupDialog {
    Q_OBJECT
public:
    TfrmKeyLookup(TCorvaModule& module, const TKeyLookupKind& kind, QWidget* parent = nullptr);
    ~TfrmKeyLookup() override;

    // After OK: the key of the table's current row; empty when the list is empty.
    QString SelectedID() const;

private:
    void ShowKind(const TKeyLookupKind& kind);
    void RemoveOrderChoice();
    void dbgLookupDblClick();

    std::unique_ptr<Ui::frmKeyLookup> ui;
    const QString keyField_;
};
