/*
 * Sets up a lookup over the client table in which several rows can be picked and a check box
 * switches the table's filter. The constructor hands controls, columns and the two indexes to the
 * base class through FormCreate. After that the check box alone holds the filter state, read when
 * the table is prepared, when the form is shown and at each click.
 */
#include "formClientLookup.h"

#include "HandlerGuard.h"
#include "dmLedgrove.h"
#include "ui_formClientLookup.h"

TfrmClientLookup::TfrmClientLookup(TCorvaModule& module, QWidget* parent)
    : TLookupDialog(module.tblClients, *module.Preferences, parent),
      ui(std::make_unique<Ui::frmClientLookup>()) {
    ui->setupUi(this);
    ui->dbgClients->AllowSeveralRows();
    ui->dbgClients->SetRowIndicator(true);
    // clicked comes from the user's action and not from setChecked, so setting the box in code
    // does not reopen the table.
    connect(ui->cbExcludeDropped, &QCheckBox::clicked, this,
            [this] { Guarded([this] { cbExcludeDroppedClick(); }); });
    FormCreate({.Find = ui->txtFindClient,
                .Grid = ui->dbgClients,
                .OK = ui->btnOK,
                .Cancel = ui->btnCancel,
                .ByName = ui->rbByName,
                .ByID = ui->rbByID},
               {{.FieldName = QStringLiteral("ClientID"), .Width = 15, .WidthInCharacters = true},
                {.FieldName = QStringLiteral("Engagement"), .Width = 8, .WidthInCharacters = true},
                {.FieldName = QStringLiteral("Name"), .Width = 43, .WidthInCharacters = true}},
               TLookupOrder{.NameIndex = QStringLiteral("BYNAME"),
                            .IDIndex = QStringLiteral("PRIMARY"),
                            .Flag = &TPreferences::ClientLookupByName});
}

TfrmClientLookup::~TfrmClientLookup() = default;

QList<TBookmark> TfrmClientLookup::SelectedBookmarks() const {
    return ui->dbgClients->SelectedBookmarks();
}

void TfrmClientLookup::PrepareTableForShow() {
    TLookupDialog::PrepareTableForShow();
    // Set after the base class has prepared the table, so that the check box has the last word.
    Table().SetFiltered(ui->cbExcludeDropped->isChecked());
}

void TfrmClientLookup::FormShow() {
    ui->dbgClients->ClearSelectedRows();
    TLookupDialog::FormShow();
    SetTableFilter(ui->cbExcludeDropped->isChecked());
}

void TfrmClientLookup::cbExcludeDroppedClick() {
    SetTableFilter(ui->cbExcludeDropped->isChecked());
}

void TfrmClientLookup::SetTableFilter(bool exclude) {
    // Passing the table's present index name keeps the row order; only the filter changes.
    ReopenTable(Table().IndexName(), exclude);
}
