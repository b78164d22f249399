/*
 * Configures the base lookup dialog for the group table, with the ID and name columns and a choice
 * between two indexes. OK and a double click on a row both lead to the ID in the table's current
 * row.
 */
#include "formGroupLookup.h"

#include "dmLedgrove.h"
#include "ui_formGroupLookup.h"

TfrmGroupLookup::TfrmGroupLookup(QWidget* parent)
    : TLookupDialog(CorvaModule->tblGroup, parent), ui(std::make_unique<Ui::frmGroupLookup>()) {
    // Creates the controls, so it must precede the connection and FormCreate, which use them.
    ui->setupUi(this);
    connect(ui->dbgLookup, &QAbstractItemView::doubleClicked, this,
            &TfrmGroupLookup::dbgLookupDblClick);
    FormCreate(
        {.Find = ui->txtFind, .Grid = ui->dbgLookup, .OK = ui->btnOK, .Cancel = ui->btnCancel},
        {{.FieldName = QStringLiteral("GroupID"), .Width = 75},
         {.FieldName = QStringLiteral("Name"), .Width = 335}},
        TLookupOrder{.ByName = ui->rbByName,
                     .ByID = ui->rbByID,
                     .NameIndex = QStringLiteral("BYNAME"),
                     .IDIndex = QStringLiteral("PRIMARY"),
                     .Flag = &TPreferences::GroupLookupByName});
}

TfrmGroupLookup::~TfrmGroupLookup() = default;

QString TfrmGroupLookup::SelectedID() const {
    return Table().FieldByName(QStringLiteral("GroupID")).AsString();
}

void TfrmGroupLookup::dbgLookupDblClick() {
    accept();
}
