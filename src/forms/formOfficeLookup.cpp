/*
 * Configures the base lookup dialog for the office table, with lines between the rows and a find
 * box that turns letters to upper case. FormCreate gets neither order buttons nor an order, and
 * the ID comes from the table's current row.
 */
#include "formOfficeLookup.h"

#include "UpperCaseEntry.h"
#include "dmLedgrove.h"
#include "ui_formOfficeLookup.h"

TfrmOfficeLookup::TfrmOfficeLookup(QWidget* parent)
    : TLookupDialog(CorvaModule->tblOffice, parent), ui(std::make_unique<Ui::frmOfficeLookup>()) {
    ui->setupUi(this);
    ui->dbgLookup->ShowRowLines();
    // Typed letters become capitals, so "ny1" is searched as "NY1".
    TUpperCaseEntry::Set(*ui->txtFind, true);
    connect(ui->dbgLookup, &QAbstractItemView::doubleClicked, this,
            &TfrmOfficeLookup::dbgLookupDblClick);
    FormCreate(
        {.Find = ui->txtFind, .Grid = ui->dbgLookup, .OK = ui->btnOK, .Cancel = ui->btnCancel},
        {{.FieldName = QStringLiteral("OfficeID"), .Width = 55},
         {.FieldName = QStringLiteral("Name1"), .Width = 270}},
        std::nullopt);
}

TfrmOfficeLookup::~TfrmOfficeLookup() = default;

QString TfrmOfficeLookup::SelectedID() const {
    return Table().FieldByName(QStringLiteral("OfficeID")).AsString();
}

void TfrmOfficeLookup::dbgLookupDblClick() {
    accept();
}
