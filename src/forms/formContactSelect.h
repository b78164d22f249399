#pragma once

#include "AppTypes.h"
#include "HelpedDialog.h"

#include <memory>

namespace Ui {
class TfrmContactSelect;
}
class QLineEdit;
class TCorvaModule;
class TRangeEdit;

// "Select Contacts": which clients' contacts Auto Select adds on the Contacts tab: all clients,
// those of the Validation tab, or those whose partner, manager, office and group lie in ranges
// typed or picked from the lookups. The opener reads the choice after OK.
class TfrmContactSelect : public THelpedDialog {
    Q_OBJECT
public:
    // The lookups show the tables of the data module.
    explicit TfrmContactSelect(TCorvaModule& module, QWidget* parent = nullptr);
    ~TfrmContactSelect() override;

    // The mode checked and the eight bounds as they stand.
    TContactCriteria Criteria() const;

    void EnableRanges();
    void DisableRanges();
    // Each shows its lookup; on OK the picked ID becomes the edit's whole text and the result is
    // true. An error on the way is discarded; the result then says whether OK had been pressed.
    bool LookupEmployee(QLineEdit& edit);
    bool LookupOffice(QLineEdit& edit);
    bool LookupGroup(QLineEdit& edit);

private:
    // One range row: its two edits and the lookup that serves both.
    struct TRangeRow {
        TRangeEdit* Start;
        TRangeEdit* Stop;
        bool (TfrmContactSelect::*Lookup)(QLineEdit& edit);
    };

    void FormCreate();
    void FormDestroy();
    void StartButtonClick(const TRangeRow& row);
    void StopButtonClick(const TRangeRow& row);
    void FocusNextAfter(QWidget& control);

    std::unique_ptr<Ui::TfrmContactSelect> ui;
    TCorvaModule& module_;
};
