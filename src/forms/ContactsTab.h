#pragma once

#include "AppTypes.h"
#include "SelectionTab.h"
#include "TreeFunctions.h"

class QLabel;
class QLineEdit;
class QPushButton;

// The "Contacts" tab of the selection dialog: the contact people of clients that go to the
// handheld, added for all clients, the Validation tab's clients, clients within ranges or
// clients from the lookup, with the contact options and the size estimate of what is checked.
class TContactsTab : public TSelectionTab {
    Q_OBJECT
public:
    // The tab's controls in the dialog's form.
    struct TControls {
        QLineEdit& txtContactsFind;
        TfcTreeView& tvContacts;
        QPushButton& btnContactsAutoSelect;
        QPushButton& btnContactsSelectClient;
        QPushButton& btnContactsRemove;
        QPushButton& btnContactsOptions;
        QLabel& lblContactSize;
        QLabel& lblContactCounts;
    };

    // "Select same as validation clients" copies the clients of the validation tree.
    TContactsTab(TCorvaModule& module, TControls controls, TCheckTree& validationTree);

    int ContactSize() const { return contactSize_; }
    const TContactOptions& ContactOptions() const { return contactOptions_; }
    void SetContactOptions(const TContactOptions& options) { contactOptions_ = options; }

    // The part of bringing a loaded tree into shape that only reads the tree: its counts. It
    // fires no event and touches no widget, so it may run aside.
    void CountLoaded();
    // Then the rest, here: the fixed nodes' states, the first node selected and open, and the
    // estimate.
    void ShowLoadedSelection();
    void CalcContactSize();

private:
    // A client stays, with all its entries, when its line holds the text, and with the entries
    // that hold it (opened to show them) when only they do.
    void ShowFound(const QString& folded) override;
    // The checked entries and the clients, for the estimate.
    void CountEstimated();
    // The size and the counts.
    void ShowContactSize();
    // The fixed nodes' states from the counts of the loaded tree.
    void UpdateContactRootStates();

    void btnContactsAutoSelectClick();
    void btnContactsSelectClientClick();
    void btnContactsOptionsClick();
    void btnContactsRemoveClick();
    void tvContactsChange(TCheckTreeNode* node);
    void tvContactsToggleCheckbox(TCheckTreeNode* node);

    const TControls ui;
    TCheckTree& validationTree_;
    int contactSize_ = 0;
    // What the estimate counts: the checked entries, and the clients.
    int checkedEntryCount_ = 0;
    int clientCount_ = 0;
    TCheckCounts generalCounts_;
    TCheckCounts primaryCounts_;
    TCheckCounts otherCounts_;
    TContactOptions contactOptions_;
};
