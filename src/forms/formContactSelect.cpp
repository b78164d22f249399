/*
 * Takes the choice of all clients, those of the validation or those within ranges, and hands the
 * mode and eight bounds back through Criteria. The range edits follow the ranges button:
 * FormCreate sets them to match it at the start, and its toggled signal does so from then on. Each
 * range row ties two edits to one lookup, whose result goes into the edit before the focus moves
 * on.
 */
#include "formContactSelect.h"

#include "Dialogs.h"
#include "HandlerGuard.h"
#include "RangeEdit.h"
#include "formKeyLookup.h"
#include "ui_formContactSelect.h"

namespace {

constexpr int ContactSelectHelpContext = 300;

// Shows a lookup of one ID; on OK the ID becomes the edit's text. An error is discarded, and the
// result still says whether the user had pressed OK.
bool LookupInto(TCorvaModule& module, const TKeyLookupKind& kind, QLineEdit& edit) {
    bool accepted = false;
    Discarding([&] {
        TfrmKeyLookup lookup(module, kind);
        if (ExecModal(lookup) != QDialog::Accepted)
            return;
        // Set before the ID is read, so if reading it fails the result is true although the edit
        // keeps its old text.
        accepted = true;
        edit.setText(lookup.SelectedID());
    });
    return accepted;
}

} // namespace

TfrmContactSelect::TfrmContactSelect(TCorvaModule& module, QWidget* parent)
    : THelpedDialog(ContactSelectHelpContext, parent),
      ui(std::make_unique<Ui::TfrmContactSelect>()), module_(module) {
    ui->setupUi(this);
    FinishLayout(*ui->btnOK, *ui->btnCancel, *ui->btnHelp);

    // Leaving "Based on ranges" for either other mode disables the bounds, keeping their text.
    connect(ui->rbRanges, &QRadioButton::toggled, this,
            [this](bool checked) { checked ? EnableRanges() : DisableRanges(); });

    // Partner and manager are both employees, so their rows share a lookup.
    const TRangeRow rows[] = {
        {ui->txtPartnerStart, ui->txtPartnerStop, &TfrmContactSelect::LookupEmployee},
        {ui->txtManagerStart, ui->txtManagerStop, &TfrmContactSelect::LookupEmployee},
        {ui->txtOfficeStart, ui->txtOfficeStop, &TfrmContactSelect::LookupOffice},
        {ui->txtGroupStart, ui->txtGroupStop, &TfrmContactSelect::LookupGroup},
    };
    for (const TRangeRow& row : rows) {
        // The row is captured by value because the array ends with the constructor, while the
        // connections last as long as the form.
        connect(row.Start, &TRangeEdit::ButtonClick, this,
                [this, row] { Guarded([&] { StartButtonClick(row); }); });
        connect(row.Stop, &TRangeEdit::ButtonClick, this,
                [this, row] { Guarded([&] { StopButtonClick(row); }); });
    }
    FormCreate();
}

TfrmContactSelect::~TfrmContactSelect() {
    FormDestroy();
}

void TfrmContactSelect::FormCreate() {
    InstallHelp();
    // The buttons got their first state in setupUi, before toggled was connected, so that state
    // has to be applied here.
    if (ui->rbSelectAll->isChecked() || ui->rbSameAsValidation->isChecked())
        DisableRanges();
    else
        EnableRanges();
}

void TfrmContactSelect::FormDestroy() {
    RemoveHelp();
}

TContactCriteria TfrmContactSelect::Criteria() const {
    // One of the exclusive mode buttons is always checked.
    const TContactSelectMode mode = ui->rbSelectAll->isChecked() ? TContactSelectMode::SelectAll
                                    : ui->rbSameAsValidation->isChecked()
                                        ? TContactSelectMode::SameAsValidation
                                        : TContactSelectMode::Ranges;
    // The bounds are given in every mode, also from disabled edits, as start and stop for partner,
    // manager, office and group in turn.
    return {mode,
            {ui->txtPartnerStart->text(), ui->txtPartnerStop->text(), ui->txtManagerStart->text(),
             ui->txtManagerStop->text(), ui->txtOfficeStart->text(), ui->txtOfficeStop->text(),
             ui->txtGroupStart->text(), ui->txtGroupStop->text()}};
}

void TfrmContactSelect::EnableRanges() {
    // The search goes through all depths of the group box but finds range edits only, so the mode
    // buttons are left alone.
    for (QWidget* edit : ui->GroupBox1->findChildren<TRangeEdit*>())
        edit->setEnabled(true);
}

void TfrmContactSelect::DisableRanges() {
    for (QWidget* edit : ui->GroupBox1->findChildren<TRangeEdit*>())
        edit->setEnabled(false);
}

bool TfrmContactSelect::LookupEmployee(QLineEdit& edit) {
    return LookupInto(module_, EmployeeLookup, edit);
}

bool TfrmContactSelect::LookupOffice(QLineEdit& edit) {
    return LookupInto(module_, OfficeLookup, edit);
}

bool TfrmContactSelect::LookupGroup(QLineEdit& edit) {
    return LookupInto(module_, GroupLookup, edit);
}

void TfrmContactSelect::StartButtonClick(const TRangeRow& row) {
    if (!(this->*row.Lookup)(*row.Start))
        return;
    // An empty upper bound takes the lower one's text: picking "JB" with no stop gives the range
    // JB to JB. A stop already filled in is kept, even if it sorts before the new start.
    if (row.Stop->text().isEmpty())
        row.Stop->setText(row.Start->text());
    FocusNextAfter(*row.Start);
}

void TfrmContactSelect::StopButtonClick(const TRangeRow& row) {
    if ((this->*row.Lookup)(*row.Stop))
        FocusNextAfter(*row.Stop);
}

void TfrmContactSelect::FocusNextAfter(QWidget& control) {
    // The focus chain is a ring, so coming back to the control ends the search; the focus then
    // stays where it was. Disabled and hidden controls are passed over, as are those that Tab does
    // not reach.
    for (QWidget* next = control.nextInFocusChain(); next && next != &control;
         next = next->nextInFocusChain()) {
        if ((next->focusPolicy() & Qt::TabFocus) && next->isEnabled() && next->isVisible()) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}
