/*
 * Fills, trims and measures a tree with one root, clients at level 1, projects at level 2 and
 * tasks at level 3. The two selecting buttons work with busy_ set, which keeps the toggle handler
 * from answering each mark, and end by measuring the tree and calling Finish. A mark set by the
 * user goes through the toggle handler, which corrects the counters node by node instead of
 * counting again. CountEstimated has to run before ShowCountedSize, and OrderAndCountLoaded before
 * ShowLoadedSelection, as the second of each pair shows what the first has counted.
 */
#include "ValidationTab.h"

#include "AutoSelectStatements.h"
#include "Dialogs.h"
#include "FindText.h"
#include "HandlerGuard.h"
#include "HandlerSteps.h"
#include "ReadingStep.h"
#include "WaitCursor.h"
#include "dmLedgrove.h"
#include "fcTreeView.h"
#include "formClientLookup.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScopedValueRollback>

namespace {

// Estimated bytes in palm.dat.
constexpr int ClientBytes = 194;
constexpr int CheckedProjectBytes = 95;
constexpr int CheckedTaskBytes = 98;
// This and the work codes are added only when the tree holds more than its root.
constexpr int ValidationSectionBytes = 806;
constexpr int WorkcodeBytes = 74;

// The root and the clients can be removed by the button, projects and tasks cannot; no node at all
// gives false.
bool RemovableLevel(const TCheckTreeNode* node) {
    return node && (node->Level() == 0 || node->Level() == 1);
}

// "3 of 5 projects, 4 of 9 tasks" for a client node; for the root, what its box does.
QString ClientSelectionLine(const TCheckTreeNode& node) {
    if (node.Level() == 0)
        return QStringLiteral("Its box checks or unchecks every project and task, also those "
                              "that the find box hides.");
    // Projects and tasks get an empty line.
    if (node.Level() != 1)
        return {};
    TCheckCounts projects;
    TCheckCounts tasks;
    // Counted afresh at each call, including projects and tasks that are not checked: one
    // unchecked project with two of its three tasks checked gives "0 of 1 project, 2 of 3 tasks".
    for (int row = 0; row < node.ChildCount(); ++row) {
        const TCheckTreeNode* project = node.Child(row);
        ++projects.Total;
        projects.Checked += project->Checked() ? 1 : 0;
        for (int taskRow = 0; taskRow < project->ChildCount(); ++taskRow) {
            ++tasks.Total;
            tasks.Checked += project->Child(taskRow)->Checked() ? 1 : 0;
        }
    }
    return QStringLiteral("%1 of %2, %3 of %4")
        .arg(projects.Checked)
        .arg(TSelectionTab::Counted(projects.Total, QStringLiteral("project"),
                                    QStringLiteral("projects")))
        .arg(tasks.Checked)
        .arg(TSelectionTab::Counted(tasks.Total, QStringLiteral("task"), QStringLiteral("tasks")));
}

int WorkcodeCount(TCorvaModule& module) {
    TAdsQuery& query = module.qryWorkcodes;
    query.Open();
    // Closes the query after the number has been read for the return, and also when reading it
    // throws.
    const auto close = qScopeGuard([&] { query.Close(); });
    return query.FieldByName(QStringLiteral("NumRows")).AsInteger();
}

} // namespace

TValidationTab::TValidationTab(TCorvaModule& module, TControls controls, TClock clock)
    : TSelectionTab(module, controls.tvValidation), ui(controls), clock_(std::move(clock)) {
    ConnectGuardedClick(ui.btnValidationAutoSelect, *this,
                        [this] { btnValidationAutoSelectClick(); });
    ConnectGuardedClick(ui.btnValidationSelectClients, *this,
                        [this] { btnValidationSelectClientsClick(); });
    ConnectGuardedClick(ui.btnValidationRemove, *this, [this] { btnValidationRemoveClick(); });
    ConnectTree([this](TCheckTreeNode* node) { tvValidationChange(node); },
                [this](TCheckTreeNode* node) { tvValidationToggleCheckbox(node); });
    ui.tvValidation.SetToolTipLine(ClientSelectionLine);
    ConnectFind(ui.txtValidationFind);
}

void TValidationTab::ShowFound(const QString& folded) {
    TCheckTreeNode* root = Tree().FirstNode();
    if (!root)
        return;
    // Held until the function returns, so that it spans the whole loop over the clients.
    const auto gathered = ui.tvValidation.GatherRowChanges();
    for (int row = 0; row < root->ChildCount(); ++row) {
        TCheckTreeNode* client = root->Child(row);
        // Only the client's own text is searched, folded in the same way as the find text; an
        // empty find text shows every client.
        ui.tvValidation.ShowNode(client, folded.isEmpty() ||
                                             FoldedForFind(client->Text()).contains(folded));
    }
}

// The first half of taking over a loaded tree: it sorts and counts but sets no label, and leaves
// its results in validationCounts_ and the three counters for ShowLoadedSelection.
void TValidationTab::OrderAndCountLoaded() {
    TCheckTree& validation = Tree();
    if (validation.Count() == 0)
        return;
    CountValidationClients(validation, validationCounts_);
    validation.AlphaSort();
    CountEstimated();
}

void TValidationTab::ShowLoadedSelection() {
    TCheckTree& validation = Tree();
    if (validation.Count() == 0)
        return;
    UpdateValidationRoot(validation);
    // Relies on validationCounts_ as OrderAndCountLoaded left it.
    UpdateValidationRootState();
    validation.SetSelected(validation.FirstNode());
    validation.FirstNode()->Expand();
    ShowCountedSize();
}

void TValidationTab::CalcValidationSize() {
    // Only the counting goes through RunTreeWork, which may run it on another thread. Showing the
    // size runs a query and sets labels, so it stays on this one.
    RunTreeWork([this] { CountEstimated(); });
    ShowCountedSize();
}

// Sets the three counters from the tree as it stands. Every client counts, whether checked or not,
// but projects and tasks count only when checked. A checked task is counted whatever the mark of
// its project.
void TValidationTab::CountEstimated() {
    clientCount_ = 0;
    checkedProjectCount_ = 0;
    checkedTaskCount_ = 0;
    // Level by level: the clients, their projects and the projects' tasks.
    for (const TCheckTreeNode* top = Tree().FirstNode(); top; top = top->NextSibling()) {
        for (const TCheckTreeNode* client = top->FirstChild(); client;
             client = client->NextSibling()) {
            ++clientCount_;
            for (const TCheckTreeNode* project = client->FirstChild(); project;
                 project = project->NextSibling()) {
                checkedProjectCount_ += project->Checked() ? 1 : 0;
                for (const TCheckTreeNode* task = project->FirstChild(); task;
                     task = task->NextSibling())
                    checkedTaskCount_ += task->Checked() ? 1 : 0;
            }
        }
    }
}

void TValidationTab::ShowCountedSize() {
    // One client with 2 checked projects and 3 checked tasks gives 194 + 190 + 294 = 678 bytes.
    // With 10 work codes, 806 + 740 are added below, 2224 in all, which the label shows as 2 kb.
    validationSize_ = ClientBytes * clientCount_ + CheckedProjectBytes * checkedProjectCount_ +
                      CheckedTaskBytes * checkedTaskCount_;
    // A count of 1 is the root alone: nothing is selected then, and the query is spared.
    if (Tree().Count() > 1)
        validationSize_ += ValidationSectionBytes + WorkcodeBytes * WorkcodeCount(module_);
    ShowValidationSize();
}

// To be called after the mark has changed, since the new state decides the sign. Count and size
// move together, so the labels can be shown again without a walk through the tree or the work-code
// query. The root and the clients change nothing, as no size depends on their marks.
void TValidationTab::CountCheckMark(const TCheckTreeNode& node) {
    const int change = node.Checked() ? 1 : -1;
    if (node.Level() == 2) {
        checkedProjectCount_ += change;
        validationSize_ += change * CheckedProjectBytes;
    } else if (node.Level() == 3) {
        checkedTaskCount_ += change;
        validationSize_ += change * CheckedTaskBytes;
    }
}

void TValidationTab::ShowValidationSize() {
    ui.lblValidationSize.setText(SizeText(validationSize_));
    ui.lblValidationCounts.setText(
        QStringLiteral("%1, %2, %3")
            .arg(Counted(clientCount_, QStringLiteral("client"), QStringLiteral("clients")),
                 Counted(checkedProjectCount_, QStringLiteral("project"),
                         QStringLiteral("projects")),
                 Counted(checkedTaskCount_, QStringLiteral("task"), QStringLiteral("tasks"))));
    Q_EMIT SizeShown();
}

// Needs a root and up-to-date validationCounts_. With 0 of 5 checked the root is unchecked, with 3
// of 5 it is grey, with 5 of 5 it is checked; an empty total of 0 counts as unchecked.
void TValidationTab::UpdateValidationRootState() {
    TCheckTreeNode* root = Tree().FirstNode();
    if (validationCounts_.Checked == 0) {
        root->SetChecked(false);
        root->SetGrayed(false);
    } else if (validationCounts_.Checked < validationCounts_.Total) {
        // The root's own mark stays as it was; only the grey state is set.
        root->SetGrayed(true);
    } else {
        root->SetChecked(true);
        root->SetGrayed(false);
    }
}

void TValidationTab::btnValidationAutoSelectClick() {
    TCheckTree& tree = Tree();
    // Taken before the first row is added, so that Finish compares with the tree the user saw.
    const TSelectionChange change(*this);
    THandlerSteps steps(module_.AdsConn);
    // From an empty tree, the check marks that the rows set are counted as they are set.
    const bool startsEmpty = tree.Count() == 0;
    // The counters must start at zero here, because CountCheckMark only adds to them or takes from
    // them while the rows come in.
    if (startsEmpty) {
        clientCount_ = 0;
        checkedProjectCount_ = 0;
        checkedTaskCount_ = 0;
    }
    {
        TWaitCursor waitCursor;
        // Both flags go back to their old values at the end of the block, also when an error
        // leaves it.
        const QScopedValueRollback busy(busy_, true);
        const QScopedValueRollback counting(countingCheckMarks_, startsEmpty);
        TTreeUpdate update(tree);
        {
            // The reading and the sort go on as one step under the steps' names: the progress
            // window stays up from one to the next, and the event loop is served across them.
            // The size estimate is a step of its own, which a cancel of these leaves to run.
            const TReadingStep reading(module_.AdsConn, QStringLiteral("Auto Select"));
            {
                // Optional, so that the transaction can be begun inside the first step, where an
                // error in beginning it belongs to that step, and still last over all three. It
                // ends with this inner block, before the sort.
                std::optional<TReadTransaction> snapshot;
                const QString& empId = module_.UserEmpID;
                steps.Run(QStringLiteral("Auto Select: appointments"), [&] {
                    snapshot.emplace(module_.AdsConn);
                    AddAutoSelectRows(AppointmentStatement(empId, clock_()));
                });
                steps.Run(QStringLiteral("Auto Select: projects"), [&] {
                    AddAutoSelectRows(ProjectStatement(empId, module_.ProjectCondition));
                });
                steps.Run(QStringLiteral("Auto Select: tasks"),
                          [&] { AddAutoSelectRows(TaskStatement(empId, module_.TaskCondition)); });
            }
            // The engine lets go of what the transaction read, which takes a while too.
            module_.AdsConn.Reading().Serve();
            if (tree.Count() > 0) {
                UpdateValidationRoot(tree);
                SortTree(QStringLiteral("Auto Select: sorting"));
            }
        }
        if (tree.Count() > 0) {
            TCheckTreeNode* root = tree.FirstNode();
            tree.SetSelected(root);
            tree.SetTopItem(root);
            root->Expand();
            root->SetGrayed(true);
            steps.RunAlways(QStringLiteral("Auto Select: size estimate"), [&] {
                // The tree had nodes before, so their marks were not counted on the way and
                // everything is counted anew.
                if (!startsEmpty) {
                    CalcValidationSize();
                    return;
                }
                // Projects and tasks were counted as they were checked, but CountCheckMark leaves
                // clients out; they are the root's children. ShowCountedSize works the size out
                // from the counters, whatever validationSize_ held.
                clientCount_ = root->ChildCount();
                ShowCountedSize();
            });
        }
    }
    // Comes after the block, so that the wait cursor and the update of the tree have ended when
    // the messages show.
    steps.ShowFailures();
    Finish(change);
}

void TValidationTab::AddAutoSelectRows(const QString& statement) {
    TAdsQuery& query = module_.qryGeneral;
    query.SetSQL({statement});
    query.Open();
    // For a row that throws: the ordinary path closes the query itself at the end.
    const auto close = qScopeGuard([&] { query.Close(); });
    // Asked once for the whole result, as not every statement selects the field. Without it the
    // task key stays empty for every row.
    const bool hasTaskID = query.HasField(QStringLiteral("TaskID"));
    TReadingMonitor& monitor = module_.AdsConn.Reading();
    // The client of the row before: a client's rows mostly come together, and the tree gives
    // back the node it has for a client, so it is not searched for again.
    TCheckTreeNode* client = nullptr;
    for (query.First(); !query.Eof(); query.Next()) {
        // Rows of clients already added run no statement, which would serve the event loop.
        monitor.Serve();
        const QString clientID = query.FieldByName(QStringLiteral("ClientID")).AsString();
        // A row without a client has no node to go under.
        if (clientID.isEmpty())
            continue;
        const QString engagement = query.FieldByName(QStringLiteral("Engagement")).AsString();
        const QString project = query.FieldByName(QStringLiteral("Project")).AsString();
        const QString taskID =
            hasTaskID ? query.FieldByName(QStringLiteral("TaskID")).AsString() : QString();
        // The remembered node is used again only while it is still in the tree and both keys
        // match. For rows of clients A, A, B, A the tree is asked three times, for the first,
        // third and fourth row.
        if (!client || !client->InTree() || client->Key1() != clientID ||
            client->Key2() != engagement)
            client = AddValidationClient(
                module_, Tree(),
                JoinClientName(query.FieldByName(QStringLiteral("Name1")).AsString(),
                               query.FieldByName(QStringLiteral("Name2")).AsString()),
                clientID, engagement, false);
        // Runs for every row, also for a client that was there before, so a row can check more
        // under a node that already exists.
        CheckChildrenByKey(client, project, taskID);
    }
    // A large result takes a while to free: it goes while the event loop is served, and the
    // allocator's tidying up after it is served as well.
    RunWhileServing(monitor, [&] { query.Close(); });
    monitor.Serve();
}

void TValidationTab::btnValidationSelectClientsClick() {
    TCheckTree& tree = Tree();
    const TSelectionChange change(*this);
    THandlerSteps steps(module_.AdsConn);
    Discarding([&] {
        TfrmClientLookup lookup(module_, ui.tvValidation.window());
        // Leaves the lambda only: Finish still runs, gives the tree the focus and, with nothing
        // changed, does not emit Changed.
        if (ExecModal(lookup) != QDialog::Accepted)
            return;
        // Set once the lookup is closed, so it covers just the work on the tree. The marks made
        // meanwhile are not counted, which is why the full recount follows.
        const QScopedValueRollback busy(busy_, true);
        TWaitCursor waitCursor;
        TTreeUpdate update(tree);
        // Must start as null: AddPickedClients puts the first client it adds here, and it is
        // scrolled to after the sort.
        TCheckTreeNode* selected = nullptr;
        const QString step = QStringLiteral("Select by Client: clients picked");
        steps.Run(step, [&] {
            AddPickedClients(lookup.SelectedBookmarks(), AddValidationClient, selected, step);
        });
        UpdateValidationRoot(tree);
        SortTree(QStringLiteral("Select by Client: sorting"));
        tree.SetTopItem(selected);
        steps.RunAlways(QStringLiteral("Select by Client: size estimate"),
                        [this] { CalcValidationSize(); });
    });
    steps.ShowFailures();
    Finish(change);
}

void TValidationTab::btnValidationRemoveClick() {
    TCheckTree& tree = Tree();
    TCheckTreeNode* selected = tree.Selected();
    // The question comes before the update bracket, so that no modal loop runs inside it.
    const bool clearAll =
        selected && selected->Level() == 0 &&
        AskQuestion(QStringLiteral("Remove Clients"),
                    QStringLiteral("This will remove all items in the listbox. Do you want to "
                                   "continue?"),
                    QMessageBox::NoIcon, QMessageBox::Yes | QMessageBox::No,
                    QMessageBox::No) == QMessageBox::Yes;
    // Taken after the question has been answered, so only what the removal itself does is
    // compared.
    const TSelectionChange change(*this);
    {
        TTreeUpdate update(tree);
        if (selected && selected->Level() != 0) {
            tree.Delete(selected);
            // One node left is the root without clients; it goes too, so that an empty selection
            // is an empty tree.
            if (tree.Count() == 1) {
                tree.Clear();
                ui.btnValidationRemove.setEnabled(false);
            } else {
                // Deleting may have moved the selection, so the button follows the node selected
                // now.
                ui.btnValidationRemove.setEnabled(RemovableLevel(tree.Selected()));
            }
        } else if (clearAll) {
            tree.Clear();
            ui.btnValidationRemove.setEnabled(false);
        }
        UpdateValidationRoot(tree);
    }
    // The removal is a change even when the recount's work-code query fails.
    const auto finish = qScopeGuard([&] { Finish(change); });
    CalcValidationSize();
}

void TValidationTab::tvValidationChange(TCheckTreeNode* node) {
    ui.btnValidationRemove.setEnabled(RemovableLevel(node));
}

void TValidationTab::tvValidationToggleCheckbox(TCheckTreeNode* node) {
    if (!node)
        return;
    if (busy_) {
        // Set during an Auto Select that began with an empty tree; in other busy work the marks
        // are left to the recount at its end.
        if (countingCheckMarks_)
            CountCheckMark(*node);
        return;
    }
    // Setting another node's mark below can bring this handler in again. The depth lets only the
    // outermost call show the size and emit Changed, once for one click however many marks it
    // moves.
    ++validationToggleDepth_;
    const auto outermost = qScopeGuard([this] {
        if (--validationToggleDepth_ > 0)
            return;
        ShowValidationSize();
        Q_EMIT Changed();
    });
    TCheckTreeNode* root = Tree().FirstNode();
    switch (node->Level()) {
    case 0:
        node->SetGrayed(false);
        SetAllClientsChecked(Tree(), node->Checked());
        break;
    case 2: {
        // Read before any task is touched, as the tasks' own calls can set this project's mark.
        const bool checked = node->Checked();
        if (node->HasChildren()) {
            bool anyTaskChecked = false;
            for (int row = 0; row < node->ChildCount(); ++row)
                anyTaskChecked = anyTaskChecked || node->Child(row)->Checked();
            // Unchecking a project unchecks all its tasks. Checking it checks them all only if
            // none was checked: with 1 of 4 checked the others stay as they are. That is what
            // keeps a task that checks its project from checking its neighbours as well.
            if (!checked || !anyTaskChecked) {
                for (int row = 0; row < node->ChildCount(); ++row)
                    node->Child(row)->SetChecked(checked);
            }
        }
        CountCheckMark(*node);
        // A single mark leaves the root grey without a recount of the others.
        root->SetGrayed(true);
        break;
    }
    case 3:
        // A checked task needs a checked project, while unchecking a task leaves the project
        // alone. Checking a task under an unchecked project enters the handler again for the
        // project, adding 95 bytes there and 98 here, 193 together.
        if (node->Checked())
            node->Parent()->SetChecked(true);
        CountCheckMark(*node);
        root->SetGrayed(true);
        break;
    // A client's own mark changes no counter, but the labels are still shown and Changed is
    // emitted.
    default:
        break;
    }
}
