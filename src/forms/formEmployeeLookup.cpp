/*
 * Configures the base lookup dialog for the staff table, with four columns and a choice between
 * two indexes. A double click on a row accepts the dialog, after which the opener reads the key
 * from the table's current row.
 */
#include "formEmployeeLookup.h"

#include "dmLedgrove.h"
#include "ui_formEmployeeLookup.h"

// CorvaModule is dereferenced before the body runs, so the data module must exist by then.
TfrmEmployeeLookup::TfrmEmployeeLookup(QWidget* parent)
    : TLookupDialog(CorvaModule->tblStaff, parent), ui(std::make_unique<Ui::frmEmployeeLookup>()) {
    ui->setupUi(this);
    connect(ui->dbgLookup, &QAbstractItemView::doubleClicked, this,
            &TfrmEmployeeLookup::dbgLookupDblClick);
    FormCreate(
        {.Find = ui->txtFind, .Grid = ui->dbgLookup, .OK = ui->btnOK, .Cancel = ui->btnCancel},
        {{.FieldName = QStringLiteral("EmpID"), .Width = 55},
         {.FieldName = QStringLiteral("FirstName"), .Width = 100},
         {.FieldName = QStringLiteral("MiddleName"), .Width = 100},
         {.FieldName = QStringLiteral("LastName"), .Width = 155}},
        TLookupOrder{.ByName = ui->rbByName,
                     .ByID = ui->rbByID,
                     .NameIndex = QStringLiteral("BYNAME"),
                     .IDIndex = QStringLiteral("EMPID"),
                     .Flag = &TPreferences::EmployeeLookupByName});
}

TfrmEmployeeLookup::~TfrmEmployeeLookup() = default;

QString TfrmEmployeeLookup::SelectedID() const {
    // Read at the time of the call, so ask before anything moves the table to another row.
    return Table().FieldByName(QStringLiteral("EmpID")).AsString();
}

void TfrmEmployeeLookup::dbgLookupDblClick() {
    accept();
}
