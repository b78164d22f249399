#pragma once

#include "SelectionTab.h"
#include "TreeFunctions.h"

#include <QDate>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

// The "Validation" tab of the selection dialog: the clients with their open projects and tasks
// that the handheld offers for time entry, filled automatically from the employee's
// appointments, projects and tasks or from the client lookup, with the size estimate of what
// is checked.
class TValidationTab : public TSelectionTab {
    Q_OBJECT
public:
    // The local clock's date, for the Auto Select date range.
    using TClock = std::function<QDate()>;

    // The tab's controls in the dialog's form.
    struct TControls {
        QLineEdit& txtValidationFind;
        TfcTreeView& tvValidation;
        QPushButton& btnValidationAutoSelect;
        QPushButton& btnValidationSelectClients;
        QPushButton& btnValidationRemove;
        QLabel& lblValidationSize;
        QLabel& lblValidationCounts;
    };

    TValidationTab(TCorvaModule& module, TControls controls, TClock clock);

    int ValidationSize() const { return validationSize_; }
    // While busy, the tree's toggle handler cascades nothing and shows nothing.
    bool Busy() const { return busy_; }
    void SetBusy(bool busy) { busy_ = busy; }

    // The part of bringing a loaded tree into shape that only reads and orders the tree: its
    // order and its counts. It fires no event and touches no widget, so it may run aside while
    // the contacts are read.
    void OrderAndCountLoaded();
    // Then the rest, here: the root's check box and state, the root selected and open, and the
    // estimate.
    void ShowLoadedSelection();
    void CalcValidationSize();

private:
    // A client stays, with all it holds, when its line (ID, engagement and name) holds the text.
    void ShowFound(const QString& folded) override;
    // The clients, and their checked projects and tasks, for the estimate.
    void CountEstimated();
    // The size from the counts, with the validation section and the work codes once the tree
    // holds a client, shown.
    void ShowCountedSize();
    // The size and the counts.
    void ShowValidationSize();
    // A project's or task's check mark, set or cleared, in the counts and the size.
    void CountCheckMark(const TCheckTreeNode& node);
    // The root's state from the counts of the loaded tree.
    void UpdateValidationRootState();

    void btnValidationAutoSelectClick();
    void btnValidationSelectClientsClick();
    void btnValidationRemoveClick();
    void tvValidationChange(TCheckTreeNode* node);
    void tvValidationToggleCheckbox(TCheckTreeNode* node);
    void AddAutoSelectRows(const QString& statement);

    const TControls ui;
    const TClock clock_;
    int validationSize_ = 0;
    // What the estimate counts: the clients, and the checked projects and tasks.
    int clientCount_ = 0;
    int checkedProjectCount_ = 0;
    int checkedTaskCount_ = 0;
    TCheckCounts validationCounts_;
    bool busy_ = false;
    // While busy, the check marks set or cleared are counted still: a step that began on an
    // empty tree then knows its counts without a walk of the tree.
    bool countingCheckMarks_ = false;
    // Nesting of the toggle handler: the size label is written once the outermost call has run
    // its whole cascade.
    int validationToggleDepth_ = 0;
};
