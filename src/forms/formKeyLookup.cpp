/*
 * Describes three lookups as data and builds one dialog from whichever description it is given.
 * The constructor creates the controls, writes the labels, takes out the order buttons where the
 * kind has no order, and then passes what is left to FormCreate. The key is read later from the
 * table's current row, by the field name the kind supplied.
 */
#include "formKeyLookup.h"

#include "UpperCaseEntry.h"
#include "dmLedgrove.h"
#include "ui_formKeyLookup.h"

// Table and Flag are pointers to members, so a kind is tied to no particular module; the
// constructor applies Table to the module it receives.
const TKeyLookupKind EmployeeLookup{
    .FormName = QStringLiteral("frmEmployeeLookup"),
    .Caption = QStringLiteral("Employee Lookup"),
    .FindLabel = QStringLiteral("&Find Employee:"),
    .Table = &TCorvaModule::tblStaff,
    .KeyField = QStringLiteral("EmpID"),
    .Columns = {{.FieldName = QStringLiteral("EmpID"), .Width = 55},
                {.FieldName = QStringLiteral("FirstName"), .Width = 100},
                {.FieldName = QStringLiteral("MiddleName"), .Width = 100},
                {.FieldName = QStringLiteral("LastName"), .Width = 155}},
    .Order = TLookupOrder{.NameIndex = QStringLiteral("BYNAME"),
                          .IDIndex = QStringLiteral("EMPID"),
                          .Flag = &TPreferences::EmployeeLookupByName},
};

const TKeyLookupKind OfficeLookup{
    .FormName = QStringLiteral("frmOfficeLookup"),
    .Caption = QStringLiteral("Office Lookup"),
    .FindLabel = QStringLiteral("&Find Office:"),
    .Table = &TCorvaModule::tblOffice,
    .KeyField = QStringLiteral("OfficeID"),
    .Columns = {{.FieldName = QStringLiteral("OfficeID"), .Width = 55},
                {.FieldName = QStringLiteral("Name1"), .Width = 270}},
    .RowLines = true,
};

const TKeyLookupKind GroupLookup{
    .FormName = QStringLiteral("frmGroupLookup"),
    .Caption = QStringLiteral("Group Lookup"),
    .FindLabel = QStringLiteral("&Find Group:"),
    .Table = &TCorvaModule::tblGroup,
    .KeyField = QStringLiteral("GroupID"),
    .Columns = {{.FieldName = QStringLiteral("GroupID"), .Width = 75},
                {.FieldName = QStringLiteral("Name"), .Width = 335}},
    .Order = TLookupOrder{.NameIndex = QStringLiteral("BYNAME"),
                          .IDIndex = QStringLiteral("PRIMARY"),
                          .Flag = &TPreferences::GroupLookupByName},
};

// The key field's name is copied, so SelectedID does not depend on the kind still being there.
TfrmKeyLookup::TfrmKeyLookup(TCorvaModule& module, const TKeyLookupKind& kind, QWidget* parent)
    : TLookupDialog(module.*kind.Table, *module.Preferences, parent),
      ui(std::make_unique<Ui::frmKeyLookup>()), keyField_(kind.KeyField) {
    ui->setupUi(this);
    ShowKind(kind);
    if (kind.RowLines)
        ui->dbgLookup->ShowRowLines();
    // Has to come before FormCreate: the removal sets rbByName and rbByID to null, and the call
    // below copies those pointers. In the other order it would be given buttons that are then
    // deleted.
    if (!kind.Order) {
        RemoveOrderChoice();
        TUpperCaseEntry::Set(*ui->txtFind, true);
    }
    connect(ui->dbgLookup, &QAbstractItemView::doubleClicked, this,
            &TfrmKeyLookup::dbgLookupDblClick);
    FormCreate({.Find = ui->txtFind,
                .Grid = ui->dbgLookup,
                .OK = ui->btnOK,
                .Cancel = ui->btnCancel,
                .ByName = ui->rbByName,
                .ByID = ui->rbByID},
               kind.Columns, kind.Order);
}

TfrmKeyLookup::~TfrmKeyLookup() = default;

QString TfrmKeyLookup::SelectedID() const {
    return Table().FieldByName(keyField_).AsString();
}

void TfrmKeyLookup::ShowKind(const TKeyLookupKind& kind) {
    setObjectName(kind.FormName);
    setWindowTitle(kind.Caption);
    setAccessibleName(kind.Caption);
    ui->lblFind->setText(kind.FindLabel);
    // The accelerator mark is not to be read aloud: "&Find Office:" becomes "Find Office:" for the
    // label and, without its colon, "Find Office" for the edit.
    QString spoken = kind.FindLabel;
    spoken.remove(u'&');
    ui->lblFind->setAccessibleName(spoken);
    if (spoken.endsWith(u':'))
        spoken.chop(1);
    ui->txtFind->setAccessibleName(spoken);
}

// Without a choice of order the list starts directly under the find box.
void TfrmKeyLookup::RemoveOrderChoice() {
    // A widget deletes its children, so the buttons in the group go with it and their pointers are
    // cleared as well.
    delete ui->RadioGroup1;
    ui->RadioGroup1 = nullptr;
    ui->rbByName = nullptr;
    ui->rbByID = nullptr;
    delete ui->lblLookupList;
    ui->lblLookupList = nullptr;
    // removeItem takes the layout out without deleting it, so the delete must follow.
    ui->layMain->removeItem(ui->layList);
    delete ui->layList;
    ui->layList = nullptr;
}

void TfrmKeyLookup::dbgLookupDblClick() {
    accept();
}
