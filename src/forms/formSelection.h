#pragma once

#include "AppTypes.h"
#include "TreeFunctions.h"
#include "dmXml.h"

#include <QDate>
#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class TfrmSelection;
}
class QComboBox;
class QPushButton;
class THelpHook;
class TReadingProgressObserver;
class TCheckTree;
class TCheckTreeNode;

// "PDA Data Selection": the validation and contacts selections of the signed-in employee for
// the handheld, loaded from and saved to palm.dat. Created by the entry point once the data
// module and the XML module exist; its creation loads the stored selection.
class TfrmSelection : public QDialog {
    Q_OBJECT
public:
    // The local clock's date, for the Auto Select date range.
    using TClock = std::function<QDate()>;

    explicit TfrmSelection(QWidget* parent = nullptr);
    ~TfrmSelection() override;

    void SetClock(TClock clock) { clock_ = std::move(clock); }

    int ValidationSize = 0;
    int ContactSize = 0;
    bool Modified = false;
    TCheckCounts ValidationCounts;
    TCheckCounts GeneralCounts;
    TCheckCounts PrimaryCounts;
    TCheckCounts OtherCounts;
    bool Busy = false;
    TContactOptions ContactOptions;
    // The help context that F1 asks for.
    int HelpContext = 0;

    TCheckTree& ValidationTree() const;
    TCheckTree& ContactsTree() const;

    void SetModified(bool value);
    void CalcValidationSize();
    void ShowValidationSize();
    void CalcContactSize();
    void ShowContactSize();
    void UpdateValidationRootState(bool recount);
    void UpdateContactRootStates(bool recount);
    // True when the selection was written.
    bool SaveData(bool confirm);

    // The size label's text for an estimate in bytes.
    static QString SizeText(int bytes);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

public:
    // Escape closes the dialog like its close box.
    void reject() override;

private:
    void FormCreate();
    // Tells the user, once, that the stored selection could not be read, and what a save does
    // with the file.
    void TellUnreadableFile(const TUnreadableFile& file);
    void FormShow();
    // True when the dialog may close.
    bool FormClose();
    void FormDestroy();
    void pcSelectionsChange();
    void btnSaveClick();
    void btnCloseClick();
    void btnHelpClick();

    void btnValidationAutoSelectClick();
    void btnValidationSelectClientsClick();
    void btnValidationRemoveClick();
    void tvValidationChange(TCheckTreeNode* node);
    void tvValidationToggleCheckbox(TCheckTreeNode* node);
    void AddAutoSelectRows(const QString& statement);
    // Whether a handler changed the selection: a tree's node count, or any check mark.
    class TSelectionChange;

    void ConnectContactsHandlers();
    void btnContactsAutoSelectClick();
    void btnContactsSelectClientClick();
    void btnContactsOptionsClick();
    void btnContactsRemoveClick();
    void tvContactsChange(TCheckTreeNode* node);
    void tvContactsToggleCheckbox(TCheckTreeNode* node);
    // The field reference chosen in one of the contact options dialog's lists; empty for none.
    static QString GetCustomReference(const QComboBox& list);

    void ConnectHandlers();
    // The button's click runs the handler, guarded.
    void ConnectClick(QPushButton* button, void (TfrmSelection::*handler)());
    void FitToContents();
    int TabHelpContext() const;

    std::unique_ptr<Ui::TfrmSelection> ui;
    std::unique_ptr<THelpHook> helpHook_;
    std::unique_ptr<TReadingProgressObserver> readingProgress_;
    TClock clock_;
    // Nesting of the validation toggle handler: the size label is written once the outermost
    // call has run its whole cascade.
    int validationToggleDepth_ = 0;
    // Every change of a check mark in either tree, counted also while Busy silences the
    // validation tree's handler.
    int checkMarkChanges_ = 0;
};

// The selection dialog of the running call, or null.
extern TfrmSelection* frmSelection;
