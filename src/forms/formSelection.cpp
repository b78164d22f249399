#include "formSelection.h"

#include "AutoSelectStatements.h"
#include "CentreOnScreen.h"
#include "Dialogs.h"
#include "HandlerGuard.h"
#include "HandlerSteps.h"
#include "HelpHook.h"
#include "ReadingProgress.h"
#include "WaitCursor.h"
#include "dmLedgrove.h"
#include "dmXml.h"
#include "formClientLookup.h"
#include "formContactOptions.h"
#include "formContactSelect.h"
#include "ui_formContactOptions.h"
#include "ui_formContactSelect.h"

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
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QShortcut>

TfrmSelection* frmSelection = nullptr;

namespace {

constexpr int ValidationHelpContext = 100;
constexpr int ContactsHelpContext = 200;

// The client area at the platform's default dialog font; a font that needs more room makes it
// larger.
constexpr QSize DesignedClientSize(519, 391);

// Estimated bytes in palm.dat.
constexpr int ClientBytes = 194;
constexpr int CheckedProjectBytes = 95;
constexpr int CheckedTaskBytes = 98;
constexpr int ValidationSectionBytes = 806;
constexpr int WorkcodeBytes = 74;
constexpr int CheckedContactEntryBytes = 1000;

bool RemovableLevel(const TCheckTreeNode* node) {
    return node && (node->Level() == 0 || node->Level() == 1);
}

// Adds the clients picked in the client lookup, in the order picked, with a tree function
// (AddValidationClient or AddContactClient) and their entries checked. The first one becomes the
// selected node, kept in `selected` also when a later one fails. How far it is shows under the
// step's name.
void AddPickedClients(const TfrmClientLookup& lookup, TCheckTree& tree,
                      TCheckTreeNode* (*add)(TCheckTree&, QString, QString, QString, bool),
                      TCheckTreeNode*& selected, const QString& stepName) {
    TAdsTable& clients = CorvaModule->tblClients;
    const TReadTransaction snapshot(CorvaModule->AdsConn);
    TReadingStep step(CorvaModule->AdsConn, stepName);
    const TControlsDisabledGuard held(clients);
    const QList<TBookmark> bookmarks = lookup.SelectedBookmarks();
    int done = 0;
    for (const TBookmark bookmark : bookmarks) {
        step.SetProgress(done++, static_cast<int>(bookmarks.size()));
        clients.GotoBookmark(bookmark);
        const QString engagement = clients.FieldByName(QStringLiteral("Engagement")).AsString();
        const QString clientID = clients.FieldByName(QStringLiteral("ClientID")).AsString();
        const QString name = clients.FieldByName(QStringLiteral("Name")).AsString();
        TCheckTreeNode* node = add(tree, name, clientID, engagement, true);
        if (!selected) {
            selected = node;
            tree.SetSelected(node);
        }
    }
}

int WorkcodeCount() {
    TAdsQuery& query = CorvaModule->qryWorkcodes;
    query.Open();
    const auto close = qScopeGuard([&] { query.Close(); });
    return query.FieldByName(QStringLiteral("NumRows")).AsInteger();
}

} // namespace

TfrmSelection::TfrmSelection(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmSelection>()),
      clock_([] { return QDate::currentDate(); }) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // No button is the dialog's default: Enter presses only the button that has the focus
    // (keyPressEvent).
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAutoDefault(false);
    FitToContents();
    ConnectHandlers();
    FormCreate();
}

TfrmSelection::~TfrmSelection() {
    FormDestroy();
    // The trees' events must not reach a dialog that is going.
    for (TCheckTree* tree : {&ValidationTree(), &ContactsTree()}) {
        tree->OnToggleCheckbox = nullptr;
        tree->OnChange = nullptr;
    }
}

TCheckTree& TfrmSelection::ValidationTree() const {
    return ui->tvValidation->Tree();
}

TCheckTree& TfrmSelection::ContactsTree() const {
    return ui->tvContacts->Tree();
}

void TfrmSelection::FitToContents() {
    // The size labels keep one width whatever they show, right-aligned.
    const int sizeWidth = fontMetrics().horizontalAdvance(QStringLiteral("000000 kb"));
    ui->lblValidationSize->setFixedWidth(sizeWidth);
    ui->lblContactSize->setFixedWidth(sizeWidth);
    setFixedSize(layout()->totalMinimumSize().expandedTo(DesignedClientSize));
}

void TfrmSelection::ConnectClick(QPushButton* button, void (TfrmSelection::*handler)()) {
    connect(button, &QPushButton::clicked, this,
            [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
}

void TfrmSelection::ConnectHandlers() {
    ConnectClick(ui->btnSave, &TfrmSelection::btnSaveClick);
    ConnectClick(ui->btnClose, &TfrmSelection::btnCloseClick);
    ConnectClick(ui->btnHelp, &TfrmSelection::btnHelpClick);
    ConnectClick(ui->btnValidationAutoSelect, &TfrmSelection::btnValidationAutoSelectClick);
    ConnectClick(ui->btnValidationSelectClients, &TfrmSelection::btnValidationSelectClientsClick);
    ConnectClick(ui->btnValidationRemove, &TfrmSelection::btnValidationRemoveClick);
    connect(ui->pcSelections, &QTabWidget::currentChanged, this,
            [this] { Guarded([this] { pcSelectionsChange(); }); });
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this,
            [this] { Guarded([this] { THelpHook::RequestHelp(HelpContext); }); });

    ValidationTree().OnChange = [this](TCheckTreeNode* node) {
        Guarded([&] { tvValidationChange(node); });
    };
    ValidationTree().OnToggleCheckbox = [this](TCheckTreeNode* node) {
        ++checkMarkChanges_;
        Guarded([&] { tvValidationToggleCheckbox(node); });
    };
    ConnectContactsHandlers();
}

void TfrmSelection::FormCreate() {
    helpHook_ = std::make_unique<THelpHook>(THelpHook::HostHelpFile());
    readingProgress_ = std::make_unique<TReadingProgressObserver>(CorvaModule->AdsConn);
    std::optional<TUnreadableFile> unreadable;
    Guarded([&] {
        TWaitCursor waitCursor;
        ui->pcSelections->setCurrentWidget(ui->tabValidation);
        ContactOptions = TContactOptions();
        ValidationSize = 0;
        ContactSize = 0;
        ValidationCounts = TCheckCounts();
        Busy = true;
        const auto closing = qScopeGuard([this] {
            Busy = false;
            ui->btnClose->setText(QStringLiteral("Cancel"));
            SetModified(false);
        });

        TCheckTree& validation = ValidationTree();
        TCheckTree& contacts = ContactsTree();
        // The views read the loaded trees once, not node by node.
        const TTreeUpdate validationUpdate(validation);
        const TTreeUpdate contactsUpdate(contacts);
        const TReadingStep step(CorvaModule->AdsConn, QStringLiteral("Loading the selection"));
        unreadable = XmlModule->LoadSelection(CorvaModule->AdsConn.DatabaseFolder(), validation,
                                              contacts, ContactOptions);
        if (validation.Count() > 0) {
            UpdateValidationRoot(validation);
            UpdateValidationRootState(true);
            validation.AlphaSort();
            validation.SetSelected(validation.FirstNode());
            validation.FirstNode()->Expand();
            CalcValidationSize();
        }
        if (contacts.Count() > 0) {
            UpdateContactRootStates(true);
            contacts.SetSelected(contacts.FirstNode());
            contacts.FirstNode()->Expand();
            CalcContactSize();
        }
    });
    if (unreadable)
        Guarded([&] { TellUnreadableFile(*unreadable); });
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

void TfrmSelection::FormShow() {
    HelpContext = ValidationHelpContext;
}

bool TfrmSelection::FormClose() {
    if (!Modified)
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

int TfrmSelection::TabHelpContext() const {
    return ui->pcSelections->currentWidget() == ui->tabContacts ? ContactsHelpContext
                                                                : ValidationHelpContext;
}

void TfrmSelection::pcSelectionsChange() {
    HelpContext = TabHelpContext();
}

void TfrmSelection::btnHelpClick() {
    THelpHook::RequestHelp(TabHelpContext());
}

void TfrmSelection::SetModified(bool value) {
    Modified = value;
    ui->btnSave->setEnabled(value);
}

void TfrmSelection::CalcValidationSize() {
    ValidationSize = 0;
    TCheckTree& tree = ValidationTree();
    for (TCheckTreeNode* node = tree.FirstNode(); node; node = node->NextNode()) {
        switch (node->Level()) {
        case 1:
            ValidationSize += ClientBytes;
            break;
        case 2:
            if (node->Checked())
                ValidationSize += CheckedProjectBytes;
            break;
        case 3:
            if (node->Checked())
                ValidationSize += CheckedTaskBytes;
            break;
        default:
            break;
        }
    }
    if (tree.Count() > 1)
        ValidationSize += ValidationSectionBytes + WorkcodeBytes * WorkcodeCount();
    ShowValidationSize();
}

QString TfrmSelection::SizeText(int bytes) {
    const int kilobytes = bytes > 0 && bytes < 1024 ? 1 : bytes / 1024;
    return QString::number(kilobytes) + QStringLiteral(" kb");
}

void TfrmSelection::ShowValidationSize() {
    ui->lblValidationSize->setText(SizeText(ValidationSize));
}

void TfrmSelection::CalcContactSize() {
    ContactSize = 0;
    for (TCheckTreeNode* node = ContactsTree().FirstNode(); node; node = node->NextNode()) {
        if (node->Level() == 1 && node->Checked())
            ContactSize += CheckedContactEntryBytes;
    }
    ShowContactSize();
}

void TfrmSelection::ShowContactSize() {
    ui->lblContactSize->setText(SizeText(ContactSize));
}

void TfrmSelection::UpdateValidationRootState(bool recount) {
    TCheckTree& tree = ValidationTree();
    TCheckTreeNode* root = tree.FirstNode();
    if (recount)
        CountValidationClients(tree, ValidationCounts);
    if (ValidationCounts.Checked == 0) {
        root->SetChecked(false);
        root->SetGrayed(false);
    } else if (ValidationCounts.Checked < ValidationCounts.Total) {
        root->SetGrayed(true);
    } else {
        root->SetChecked(true);
        root->SetGrayed(false);
    }
}

void TfrmSelection::UpdateContactRootStates(bool recount) {
    TCheckTree& tree = ContactsTree();
    if (recount)
        CountContactsByType(tree, GeneralCounts, PrimaryCounts, OtherCounts);
    const TCheckCounts* counts[] = {&GeneralCounts, &PrimaryCounts, &OtherCounts};
    for (int row = 0; row < 3 && row < tree.TopCount(); ++row) {
        TCheckTreeNode* fixedNode = tree.TopNode(row);
        const TCheckCounts& count = *counts[row];
        if (count.Checked != 0 && count.Checked != count.Total) {
            fixedNode->SetGrayed(true);
        } else {
            fixedNode->SetChecked(count.Checked != 0);
            fixedNode->SetGrayed(false);
        }
    }
}

bool TfrmSelection::SaveData(bool confirm) {
    bool saved = false;
    ShowingErrors(ShowMessage, [&] {
        {
            TWaitCursor waitCursor;
            XmlModule->SaveSelection(CorvaModule->AdsConn.DatabaseFolder(), ValidationTree(),
                                     ContactsTree(), ContactOptions);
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
    CentreOnScreen(*this);
    Guarded([this] { FormShow(); });
}

void TfrmSelection::closeEvent(QCloseEvent* event) {
    bool mayClose = true;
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

// Validation tab

class TfrmSelection::TSelectionChange {
public:
    TSelectionChange(const TfrmSelection& dialog, const TCheckTree& tree)
        : dialog_(dialog), tree_(tree), nodeCount_(tree.Count()),
          checkMarkChanges_(dialog.checkMarkChanges_) {}
    bool Changed() const {
        return tree_.Count() != nodeCount_ || dialog_.checkMarkChanges_ != checkMarkChanges_;
    }

private:
    const TfrmSelection& dialog_;
    const TCheckTree& tree_;
    const int nodeCount_;
    const int checkMarkChanges_;
};

void TfrmSelection::btnValidationAutoSelectClick() {
    TCheckTree& tree = ValidationTree();
    const TSelectionChange change(*this, tree);
    THandlerSteps steps(CorvaModule->AdsConn);
    {
        TWaitCursor waitCursor;
        const QScopedValueRollback busy(Busy, true);
        TTreeUpdate update(tree);
        {
            std::optional<TReadTransaction> snapshot;
            const QString& empId = CorvaModule->UserEmpID;
            steps.Run(QStringLiteral("Auto Select: appointments"), [&] {
                snapshot.emplace(CorvaModule->AdsConn);
                AddAutoSelectRows(AppointmentStatement(empId, clock_()));
            });
            steps.Run(QStringLiteral("Auto Select: projects"), [&] {
                AddAutoSelectRows(ProjectStatement(empId, CorvaModule->ProjectCondition));
            });
            steps.Run(QStringLiteral("Auto Select: tasks"),
                      [&] { AddAutoSelectRows(TaskStatement(empId, CorvaModule->TaskCondition)); });
        }
        if (tree.Count() > 0) {
            UpdateValidationRoot(tree);
            tree.AlphaSort();
            TCheckTreeNode* root = tree.FirstNode();
            tree.SetSelected(root);
            tree.SetTopItem(root);
            root->Expand();
            root->SetGrayed(true);
            steps.RunAlways(QStringLiteral("Auto Select: size estimate"),
                            [this] { CalcValidationSize(); });
        }
    }
    steps.ShowFailures();
    ui->tvValidation->setFocus();
    if (change.Changed())
        SetModified(true);
}

void TfrmSelection::AddAutoSelectRows(const QString& statement) {
    TAdsQuery& query = CorvaModule->qryGeneral;
    query.SetSQL({statement});
    query.Open();
    const auto close = qScopeGuard([&] { query.Close(); });
    const bool hasTaskID = query.HasField(QStringLiteral("TaskID"));
    for (query.First(); !query.Eof(); query.Next()) {
        const QString clientID = query.FieldByName(QStringLiteral("ClientID")).AsString();
        if (clientID.isEmpty())
            continue;
        const QString name = JoinClientName(query.FieldByName(QStringLiteral("Name1")).AsString(),
                                            query.FieldByName(QStringLiteral("Name2")).AsString());
        const QString engagement = query.FieldByName(QStringLiteral("Engagement")).AsString();
        const QString project = query.FieldByName(QStringLiteral("Project")).AsString();
        const QString taskID =
            hasTaskID ? query.FieldByName(QStringLiteral("TaskID")).AsString() : QString();
        TCheckTreeNode* node =
            AddValidationClient(ValidationTree(), name, clientID, engagement, false);
        CheckChildrenByKey(node, project, taskID);
    }
}

void TfrmSelection::btnValidationSelectClientsClick() {
    TCheckTree& tree = ValidationTree();
    const TSelectionChange change(*this, tree);
    THandlerSteps steps(CorvaModule->AdsConn);
    Discarding([&] {
        TfrmClientLookup lookup(this);
        if (ExecModal(lookup) != QDialog::Accepted)
            return;
        const QScopedValueRollback busy(Busy, true);
        TWaitCursor waitCursor;
        TTreeUpdate update(tree);
        TCheckTreeNode* selected = nullptr;
        const QString step = QStringLiteral("Select by Client: clients picked");
        steps.Run(step,
                  [&] { AddPickedClients(lookup, tree, AddValidationClient, selected, step); });
        UpdateValidationRoot(tree);
        tree.AlphaSort();
        tree.SetTopItem(selected);
        steps.RunAlways(QStringLiteral("Select by Client: size estimate"),
                        [this] { CalcValidationSize(); });
    });
    steps.ShowFailures();
    ui->tvValidation->setFocus();
    if (change.Changed())
        SetModified(true);
}

void TfrmSelection::btnValidationRemoveClick() {
    TCheckTree& tree = ValidationTree();
    TCheckTreeNode* selected = tree.Selected();
    // The question comes before the update bracket, so that no modal loop runs inside it.
    const bool clearAll =
        selected && selected->Level() == 0 &&
        AskQuestion(QStringLiteral("Remove Clients"),
                    QStringLiteral("This will remove all items in the listbox. Do you want to "
                                   "continue?"),
                    QMessageBox::NoIcon, QMessageBox::Yes | QMessageBox::No,
                    QMessageBox::No) == QMessageBox::Yes;
    const int nodeCount = tree.Count();
    {
        TTreeUpdate update(tree);
        if (selected && selected->Level() != 0) {
            tree.Delete(selected);
            if (tree.Count() == 1) {
                tree.Clear();
                ui->btnValidationRemove->setEnabled(false);
            } else {
                ui->btnValidationRemove->setEnabled(RemovableLevel(tree.Selected()));
            }
        } else if (clearAll) {
            tree.Clear();
            ui->btnValidationRemove->setEnabled(false);
        }
        UpdateValidationRoot(tree);
    }
    CalcValidationSize();
    if (tree.Count() != nodeCount)
        SetModified(true);
    ui->tvValidation->setFocus();
}

void TfrmSelection::tvValidationChange(TCheckTreeNode* node) {
    ui->btnValidationRemove->setEnabled(RemovableLevel(node));
}

void TfrmSelection::tvValidationToggleCheckbox(TCheckTreeNode* node) {
    if (Busy || !node)
        return;
    ++validationToggleDepth_;
    const auto outermost = qScopeGuard([this] {
        if (--validationToggleDepth_ > 0)
            return;
        ShowValidationSize();
        SetModified(true);
    });
    TCheckTreeNode* root = ValidationTree().FirstNode();
    switch (node->Level()) {
    case 0:
        node->SetGrayed(false);
        SetAllClientsChecked(ValidationTree(), node->Checked());
        break;
    case 2: {
        const bool checked = node->Checked();
        if (node->HasChildren()) {
            bool anyTaskChecked = false;
            for (int row = 0; row < node->ChildCount(); ++row)
                anyTaskChecked = anyTaskChecked || node->Child(row)->Checked();
            if (!checked || !anyTaskChecked) {
                for (int row = 0; row < node->ChildCount(); ++row)
                    node->Child(row)->SetChecked(checked);
            }
        }
        ValidationSize += checked ? CheckedProjectBytes : -CheckedProjectBytes;
        root->SetGrayed(true);
        break;
    }
    case 3:
        if (node->Checked()) {
            node->Parent()->SetChecked(true);
            ValidationSize += CheckedTaskBytes;
        } else {
            ValidationSize -= CheckedTaskBytes;
        }
        root->SetGrayed(true);
        break;
    default:
        break;
    }
}

// Contacts tab

namespace {

// The contact type whose entries a fixed node's box checks; none for any other node. The fixed
// nodes are the three top-level nodes before the first client, whatever a contact is called.
std::optional<TContactType> FixedNodeType(const TCheckTreeNode& node) {
    if (node.Level() != 0 || node.Row() >= static_cast<int>(std::size(FixedContactCaptions)))
        return std::nullopt;
    return static_cast<TContactType>(node.Row());
}

bool IsContactClient(const TCheckTreeNode* node) {
    return node && node->Level() == 0 && !FixedNodeType(*node);
}

} // namespace

void TfrmSelection::ConnectContactsHandlers() {
    ConnectClick(ui->btnContactsAutoSelect, &TfrmSelection::btnContactsAutoSelectClick);
    ConnectClick(ui->btnContactsSelectClient, &TfrmSelection::btnContactsSelectClientClick);
    ConnectClick(ui->btnContactsOptions, &TfrmSelection::btnContactsOptionsClick);
    ConnectClick(ui->btnContactsRemove, &TfrmSelection::btnContactsRemoveClick);
    ContactsTree().OnChange = [this](TCheckTreeNode* node) {
        Guarded([&] { tvContactsChange(node); });
    };
    ContactsTree().OnToggleCheckbox = [this](TCheckTreeNode* node) {
        ++checkMarkChanges_;
        Guarded([&] { tvContactsToggleCheckbox(node); });
    };
}

void TfrmSelection::btnContactsAutoSelectClick() {
    TCheckTree& tree = ContactsTree();
    const TSelectionChange change(*this, tree);
    THandlerSteps steps(CorvaModule->AdsConn);
    Discarding([&] {
        TfrmContactSelect criteria;
        if (ExecModal(criteria) != QDialog::Accepted)
            return;
        TWaitCursor waitCursor;
        QCoreApplication::processEvents();
        TTreeUpdate update(tree);
        const Ui::TfrmContactSelect& mode = criteria.Controls();
        {
            // The snapshot ends before the bracket does, and no modal loop runs inside it.
            std::optional<TReadTransaction> snapshot;
            const auto run = [&](const QString& name, const std::function<void()>& add) {
                steps.Run(name, [&] {
                    snapshot.emplace(CorvaModule->AdsConn);
                    add();
                });
            };
            if (mode.rbSelectAll->isChecked()) {
                run(QStringLiteral("Auto Select: all clients"),
                    [&] { AddAllContactClients(tree); });
            } else if (mode.rbSameAsValidation->isChecked()) {
                run(QStringLiteral("Auto Select: clients of the Validation tab"),
                    [&] { CopyValidationClientsToContacts(ValidationTree(), tree); });
            } else if (mode.rbRanges->isChecked()) {
                run(QStringLiteral("Auto Select: clients in the ranges"), [&] {
                    AddContactClientsByRanges(
                        tree, mode.txtPartnerStart->text(), mode.txtPartnerStop->text(),
                        mode.txtManagerStart->text(), mode.txtManagerStop->text(),
                        mode.txtOfficeStart->text(), mode.txtOfficeStop->text(),
                        mode.txtGroupStart->text(), mode.txtGroupStop->text());
                });
            }
        }
        // The entries' toggles kept the estimate; a recount makes sure of it after a failure.
        CalcContactSize();
    });
    steps.ShowFailures();
    ShowContactSize();
    ui->tvContacts->setFocus();
    if (change.Changed())
        SetModified(true);
}

void TfrmSelection::btnContactsSelectClientClick() {
    TCheckTree& tree = ContactsTree();
    const TSelectionChange change(*this, tree);
    THandlerSteps steps(CorvaModule->AdsConn);
    Discarding([&] {
        TfrmClientLookup lookup;
        if (ExecModal(lookup) != QDialog::Accepted)
            return;
        TWaitCursor waitCursor;
        TTreeUpdate update(tree);
        TCheckTreeNode* selected = nullptr;
        const QString step = QStringLiteral("Select by Client: contact clients picked");
        steps.Run(step, [&] { AddPickedClients(lookup, tree, AddContactClient, selected, step); });
        tree.SetTopItem(selected);
        CalcContactSize();
    });
    steps.ShowFailures();
    ui->tvContacts->setFocus();
    if (change.Changed())
        SetModified(true);
}

void TfrmSelection::btnContactsOptionsClick() {
    Discarding([&] {
        TfrmContactOptions options;
        Ui::TfrmContactOptions& controls = options.Controls();
        QComboBox* const lists[] = {controls.ddCustom1, controls.ddCustom2, controls.ddCustom3,
                                    controls.ddCustom4};
        QString* const references[] = {&ContactOptions.Custom1, &ContactOptions.Custom2,
                                       &ContactOptions.Custom3, &ContactOptions.Custom4};
        controls.cbIncludeNote->setChecked(ContactOptions.IncludeNote);
        controls.cbUseClientInfo->setChecked(ContactOptions.UseClientInfo);
        for (int slot = 0; slot < 4; ++slot)
            TfrmContactOptions::SelectItemByReference(*lists[slot], *references[slot]);
        if (ExecModal(options) != QDialog::Accepted)
            return;
        ContactOptions.IncludeNote = controls.cbIncludeNote->isChecked();
        ContactOptions.UseClientInfo = controls.cbUseClientInfo->isChecked();
        for (int slot = 0; slot < 4; ++slot)
            *references[slot] = GetCustomReference(*lists[slot]);
        SetModified(true);
    });
}

void TfrmSelection::btnContactsRemoveClick() {
    TCheckTree& tree = ContactsTree();
    const int nodeCount = tree.Count();
    {
        TTreeUpdate update(tree);
        // The button is enabled only for a client; the fixed nodes stay while clients do.
        if (TCheckTreeNode* selected = tree.Selected(); IsContactClient(selected))
            tree.Delete(selected);
        if (tree.Count() <= 3) {
            tree.Clear();
            ui->btnContactsRemove->setEnabled(false);
        }
    }
    CalcContactSize();
    if (tree.Count() != nodeCount)
        SetModified(true);
    ui->tvContacts->setFocus();
}

void TfrmSelection::tvContactsChange(TCheckTreeNode* node) {
    ui->btnContactsRemove->setEnabled(IsContactClient(node));
}

void TfrmSelection::tvContactsToggleCheckbox(TCheckTreeNode* node) {
    if (!node)
        return;
    TCheckTree& tree = ContactsTree();
    if (const std::optional<TContactType> fixedType = FixedNodeType(*node)) {
        SetContactsOfTypeChecked(tree, node->Checked(), static_cast<std::uint8_t>(*fixedType));
    } else if (node->Level() == 1) {
        ContactSize += node->Checked() ? CheckedContactEntryBytes : -CheckedContactEntryBytes;
        // Inside a bulk change the label is written once the change has ended.
        if (!tree.Updating())
            ShowContactSize();
        const std::optional<TContactType> type = ContactTypeOfKey(node->Key2());
        if (type && static_cast<int>(*type) < tree.TopCount())
            tree.TopNode(static_cast<int>(*type))->SetGrayed(true);
    }
    SetModified(true);
}

QString TfrmSelection::GetCustomReference(const QComboBox& list) {
    if (list.currentText() == TfrmContactOptions::NoneCaption)
        return QString();
    const TCustomContainer* container = TfrmContactOptions::ContainerOf(list, list.currentIndex());
    return container ? container->Value : QString();
}
