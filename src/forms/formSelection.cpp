#include "formSelection.h"

#include "CentreOnScreen.h"
#include "Dialogs.h"
#include "HandlerGuard.h"
#include "HelpHook.h"
#include "ReadingProgress.h"
#include "ReadingStep.h"
#include "WaitCursor.h"
#include "dmLedgrove.h"
#include "dmXml.h"

// The generated setup code names its parameter after the form, which is also the name of the
// call's reference to it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include "ui_formSelection.h"
#pragma GCC diagnostic pop

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QScopeGuard>
#include <QShortcut>

#include <optional>
#include <utility>

TfrmSelection* frmSelection = nullptr;

namespace {

constexpr int ValidationHelpContext = 100;
constexpr int ContactsHelpContext = 200;

// The client area at the platform's default dialog font; a font that needs more room makes it
// larger.
constexpr QSize DesignedClientSize(519, 391);

} // namespace

TfrmSelection::TfrmSelection(TCorvaModule& module, TXmlModule& xml, QWidget* parent,
                             TValidationTab::TClock clock)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmSelection>()), module_(module), xml_(xml) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // No button is the dialog's default: Enter presses only the button that has the focus
    // (keyPressEvent).
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAutoDefault(false);
    FitToContents();
    validationTab_ = std::make_unique<TValidationTab>(
        module_,
        TValidationTab::TControls{*ui->txtValidationFind, *ui->tvValidation,
                                  *ui->btnValidationAutoSelect, *ui->btnValidationSelectClients,
                                  *ui->btnValidationRemove, *ui->lblValidationSize,
                                  *ui->lblValidationCounts},
        std::move(clock));
    contactsTab_ = std::make_unique<TContactsTab>(
        module_,
        TContactsTab::TControls{*ui->txtContactsFind, *ui->tvContacts, *ui->btnContactsAutoSelect,
                                *ui->btnContactsSelectClient, *ui->btnContactsRemove,
                                *ui->btnContactsOptions, *ui->lblContactSize,
                                *ui->lblContactCounts},
        ValidationTree());
    ConnectHandlers();
    FormCreate();
}

TfrmSelection::~TfrmSelection() {
    FormDestroy();
}

TCheckTree& TfrmSelection::ValidationTree() const {
    return validationTab_->Tree();
}

TCheckTree& TfrmSelection::ContactsTree() const {
    return contactsTab_->Tree();
}

void TfrmSelection::FitToContents() {
    // The size labels keep one width whatever they show, right-aligned.
    const int sizeWidth = fontMetrics().horizontalAdvance(QStringLiteral("000000 kb"));
    ui->lblValidationSize->setFixedWidth(sizeWidth);
    ui->lblContactSize->setFixedWidth(sizeWidth);
    // The counts of a large firm are read whole at the smallest size.
    ui->lblValidationCounts->setMinimumWidth(fontMetrics().horizontalAdvance(
        QStringLiteral("000000 clients, 000000 projects, 000000 tasks")));
    // Resizable from there; the trees take the room.
    const QSize smallest = layout()->totalMinimumSize().expandedTo(DesignedClientSize);
    setMinimumSize(smallest);
    resize(smallest);
}

void TfrmSelection::ConnectHandlers() {
    ConnectGuardedClick(*ui->btnSave, *this, [this] { btnSaveClick(); });
    ConnectGuardedClick(*ui->btnClose, *this, [this] { btnCloseClick(); });
    ConnectGuardedClick(*ui->btnHelp, *this, [this] { btnHelpClick(); });
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this,
            [this] { Guarded([this] { THelpHook::RequestHelp(HelpContext()); }); });
    connect(validationTab_.get(), &TSelectionTab::Changed, this, [this] { SetModified(true); });
    connect(contactsTab_.get(), &TSelectionTab::Changed, this, [this] { SetModified(true); });
    connect(validationTab_.get(), &TSelectionTab::SizeShown, this, &TfrmSelection::ShowCapacity);
    connect(contactsTab_.get(), &TSelectionTab::SizeShown, this, &TfrmSelection::ShowCapacity);
}

void TfrmSelection::FormCreate() {
    helpHook_ = std::make_unique<THelpHook>(THelpHook::HostHelpFile());
    readingProgress_ = std::make_unique<TReadingProgressObserver>(module_.AdsConn);
    ui->pcSelections->setCurrentWidget(ui->tabValidation);
    ui->btnClose->setText(QStringLiteral("Cancel"));
    SetModified(false);
    ShowCapacity();
}

void TfrmSelection::LoadStoredSelection() {
    if (std::exchange(selectionLoaded_, true))
        return;
    std::optional<TUnreadableFile> unreadable;
    Guarded([&] {
        TWaitCursor waitCursor;
        TContactOptions contactOptions;
        validationTab_->SetBusy(true);
        const auto closing = qScopeGuard([&] {
            contactsTab_->SetContactOptions(contactOptions);
            validationTab_->SetBusy(false);
            SetModified(false);
            ShowCapacity();
            EndWaiting();
        });

        TCheckTree& validation = ValidationTree();
        TCheckTree& contacts = ContactsTree();
        const TReadingStep step(module_.AdsConn, QStringLiteral("Loading the selection"));
        // The views read the loaded trees once, not node by node.
        std::optional<TTreeUpdate> validationUpdate(std::in_place, validation);
        std::optional<TTreeUpdate> contactsUpdate(std::in_place, contacts);
        // The validation tree is whole before the contacts are read: it is ordered and counted
        // aside meanwhile.
        std::optional<TWorkAside> validationWork;
        try {
            unreadable = xml_.LoadSelection(
                module_, module_.AdsConn.DatabaseFolder(), validation, contacts, contactOptions,
                [&] { validationWork.emplace([this] { validationTab_->OrderAndCountLoaded(); }); });
        } catch (...) {
            // The reading's error is the one told. The work aside is still waited for with the
            // event loop served, as a large tree takes a while to sort; an error of its own
            // would come second and is not told.
            if (validationWork) {
                try {
                    validationWork->Wait(module_.AdsConn.Reading());
                } catch (...) {
                }
            }
            throw;
        }
        if (validationWork)
            validationWork->Wait(module_.AdsConn.Reading());
        // The contacts are counted aside while the validation tree is shown.
        TWorkAside contactsWork([this] { contactsTab_->CountLoaded(); });
        module_.AdsConn.Reading().Serve();
        validationTab_->ShowLoadedSelection();
        // One view after the other, with the event loop served between them.
        validationUpdate.reset();
        contactsWork.Wait(module_.AdsConn.Reading());
        contactsTab_->ShowLoadedSelection();
        module_.AdsConn.Reading().Serve();
        contactsUpdate.reset();
    });
    if (unreadable)
        Guarded([&] { TellUnreadableFile(*unreadable); });
}

void TfrmSelection::EndWaiting() {
    if (isEnabled())
        return;
    setEnabled(true);
    // A window activated while it waited has given no control the focus yet.
    if (isActiveWindow() && !focusWidget())
        focusNextChild();
}

void TfrmSelection::TellUnreadableFile(const TUnreadableFile& file) {
    AskQuestion(windowTitle(),
                QStringLiteral("The stored selection in %1 could not be read: %2.\n\nThe dialog "
                               "opens without it. When you save, that file is kept whole as %3 "
                               "beside the new one.")
                    .arg(QDir::toNativeSeparators(file.File), file.Reason,
                         QFileInfo(file.KeptAs).fileName()),
                QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok);
}

bool TfrmSelection::FormClose() {
    if (!modified_)
        return true;
    switch (AskQuestion(QStringLiteral("Norvane Handheld"),
                        QStringLiteral("Save changes to data selection?"), QMessageBox::Question,
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                        QMessageBox::Yes)) {
    case QMessageBox::Yes:
        // A failed save keeps the dialog open with its changes: the user may answer again.
        return SaveData(false);
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

void TfrmSelection::FormDestroy() {
    // The hook ends the help viewers it started.
    helpHook_.reset();
}

int TfrmSelection::HelpContext() const {
    return ui->pcSelections->currentWidget() == ui->tabContacts ? ContactsHelpContext
                                                                : ValidationHelpContext;
}

void TfrmSelection::btnHelpClick() {
    THelpHook::RequestHelp(HelpContext());
}

void TfrmSelection::SetModified(bool value) {
    modified_ = value;
    ui->btnSave->setEnabled(value);
}

qint64 TfrmSelection::SelectionBytes() const {
    return qint64(validationTab_->ValidationSize()) + contactsTab_->ContactSize();
}

bool TfrmSelection::OverCapacity() const {
    return capacityKb_ > 0 && SelectionBytes() > qint64(capacityKb_) * 1024;
}

void TfrmSelection::ShowCapacity() {
    const bool over = OverCapacity();
    // The highlight pair reads well in every theme, dark ones too.
    for (QLabel* label : {ui->lblValidationSize, ui->lblContactSize}) {
        label->setAutoFillBackground(over);
        label->setBackgroundRole(over ? QPalette::Highlight : QPalette::Window);
        label->setForegroundRole(over ? QPalette::HighlightedText : QPalette::WindowText);
    }
    ui->lblCapacity->setVisible(over);
    if (over)
        ui->lblCapacity->setText(QStringLiteral("Over the handheld's capacity of %1 kb by %2")
                                     .arg(QString::number(capacityKb_),
                                          TSelectionTab::SizeText(static_cast<int>(
                                              SelectionBytes() - qint64(capacityKb_) * 1024))));
}

bool TfrmSelection::SaveData(bool confirm) {
    if (OverCapacity() &&
        AskQuestion(QStringLiteral("Save Data"),
                    QStringLiteral("The selection is larger than the handheld can hold. Save it "
                                   "anyway?"),
                    QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No,
                    QMessageBox::No) != QMessageBox::Yes)
        return false;
    bool saved = false;
    ShowingErrors(ShowMessage, [&] {
        {
            TWaitCursor waitCursor;
            xml_.SaveSelection(module_.AdsConn.DatabaseFolder(), ValidationTree(), ContactsTree(),
                               contactsTab_->ContactOptions());
        }
        SetModified(false);
        saved = true;
        if (confirm)
            AskQuestion(QStringLiteral("Save Data"),
                        QStringLiteral("Data saved and ready for hot sync."), QMessageBox::NoIcon,
                        QMessageBox::Ok, QMessageBox::Ok);
    });
    return saved;
}

void TfrmSelection::btnSaveClick() {
    // "Close" says the work is done, which only a save that succeeded does.
    if (SaveData(true))
        ui->btnClose->setText(QStringLiteral("Close"));
}

void TfrmSelection::btnCloseClick() {
    close();
}

void TfrmSelection::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    KeepWithinScreen(*this);
    CentreOnScreen(*this);
    // The window comes up first; the load runs from the event loop that shows it, and the window
    // waits for it: nothing in it can be pressed before it has ended. Its close box cancels it.
    if (!selectionLoaded_ && isEnabled()) {
        setEnabled(false);
        QMetaObject::invokeMethod(this, &TfrmSelection::LoadStoredSelection, Qt::QueuedConnection);
    }
}

void TfrmSelection::closeEvent(QCloseEvent* event) {
    // A close whose question or save went wrong keeps the dialog, and its changes, open.
    bool mayClose = false;
    Guarded([&] { mayClose = FormClose(); });
    if (!mayClose) {
        event->ignore();
        return;
    }
    event->accept();
    done(QDialog::Rejected);
}

void TfrmSelection::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()); button && button->isEnabled())
            button->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmSelection::reject() {
    close();
}
