#pragma once

#include "ContactsTab.h"
#include "Settings.h"
#include "ValidationTab.h"
#include "dmXml.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmSelection;
}
class THelpHook;
class TReadingProgressObserver;

// "PDA Data Selection": the validation and contacts selections of the signed-in employee for
// the handheld, loaded from and saved to palm.dat. Created by the entry point with the call's
// data module and XML module, which outlive it. It loads the stored selection once it is up, so
// that its window shows at once on any firm while the progress window tells how the load goes.
// Each tab works on its own tree and tells the dialog when the selection changed; the dialog
// loads, saves, closes and gives help.
class TfrmSelection : public QDialog {
    Q_OBJECT
public:
    TfrmSelection(TCorvaModule& module, TXmlModule& xml, QWidget* parent = nullptr,
                  TValidationTab::TClock clock = QDate::currentDate);
    ~TfrmSelection() override;

    // The selection or the contact options changed since they were loaded or last saved.
    bool Modified() const { return modified_; }
    TValidationTab& ValidationTab() const { return *validationTab_; }
    TContactsTab& ContactsTab() const { return *contactsTab_; }
    TCheckTree& ValidationTree() const;
    TCheckTree& ContactsTree() const;

    // Loads the stored selection into the trees and tells what stood in the way, once: the dialog
    // does it by itself just after it is first shown. An error or a cancel stops the load, keeping
    // what was loaded before it, and is shown in the standard error box.
    void LoadStoredSelection();
    bool SelectionLoaded() const { return selectionLoaded_; }

    // True when the selection was written. A selection larger than the handheld can hold is
    // written only when the user says so.
    bool SaveData(bool confirm);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

public:
    // Escape closes the dialog like its close box.
    void reject() override;

private:
    void FormCreate();
    // The window waited for the load: it takes input again.
    void EndWaiting();
    // Tells the user, once, that the stored selection could not be read, and what a save does
    // with the file.
    void TellUnreadableFile(const TUnreadableFile& file);
    // True when the dialog may close.
    bool FormClose();
    void FormDestroy();
    void btnSaveClick();
    void btnCloseClick();
    void btnHelpClick();
    void SetModified(bool value);
    // The two estimates together, against the handheld's capacity.
    qint64 SelectionBytes() const;
    bool OverCapacity() const;
    // The size labels in the palette's highlight and the line under them, while over capacity.
    void ShowCapacity();

    void ConnectHandlers();
    void FitToContents();
    // The help topic of the tab in view, for F1 and the Help button.
    int HelpContext() const;

    std::unique_ptr<Ui::TfrmSelection> ui;
    TCorvaModule& module_;
    TXmlModule& xml_;
    std::unique_ptr<THelpHook> helpHook_;
    std::unique_ptr<TReadingProgressObserver> readingProgress_;
    std::unique_ptr<TValidationTab> validationTab_;
    std::unique_ptr<TContactsTab> contactsTab_;
    bool modified_ = false;
    bool selectionLoaded_ = false;
    // What the handheld can hold, in kilobytes; 0 for no limit.
    const int capacityKb_ = ReadHandheldCapacityKb();
};

// The selection dialog of the running call, or null.
extern TfrmSelection* frmSelection;
