/*
 * Fills and edits the tree of contact clients and keeps an estimate of the size of its checked
 * entries. The top level holds the fixed nodes, one for each contact type, and then the clients,
 * with their entries at level 1. The handlers that add or remove clients change the tree within a
 * TTreeUpdate bracket, recount, and end with Finish on the TSelectionChange made at their start. A
 * single toggle adjusts the totals by one entry, while CountEstimated rebuilds them from the whole
 * tree. For a loaded tree, CountLoaded must run before ShowLoadedSelection, which reads its
 * counts.
 */
#include "ContactsTab.h"

#include "Dialogs.h"
#include "FindText.h"
#include "HandlerGuard.h"
#include "HandlerSteps.h"
#include "WaitCursor.h"
#include "dmLedgrove.h"
#include "fcTreeView.h"
#include "formClientLookup.h"
#include "formContactOptions.h"
#include "formContactSelect.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace {

// Estimated bytes in palm.dat.
constexpr int CheckedContactEntryBytes = 1000;

// The contact type whose entries a fixed node's box checks; none for any other node. The fixed
// nodes are the three top-level nodes before the first client, whatever a contact is called.
std::optional<TContactType> FixedNodeType(const TCheckTreeNode& node) {
    if (node.Level() != 0 || node.Row() >= static_cast<int>(std::size(FixedContactCaptions)))
        return std::nullopt;
    // The row itself becomes the enum value, so the fixed nodes must stand in the order of
    // TContactType: the node at row 1 is the type with value 1.
    return static_cast<TContactType>(node.Row());
}

bool IsContactClient(const TCheckTreeNode* node) {
    // Accepts null, so a missing selection can be passed straight in; an entry at level 1 is no
    // client either.
    return node && node->Level() == 0 && !FixedNodeType(*node);
}

// "4 of 5 contacts" for a client node; for a fixed node, what its box does.
QString ClientSelectionLine(const TCheckTreeNode& node) {
    if (FixedNodeType(node))
        return QStringLiteral("Its box checks or unchecks every entry of its type, also those "
                              "that the find box hides.");
    if (!IsContactClient(&node))
        return {};
    int checked = 0;
    // Goes through the tree and not the view's rows, so entries hidden by the find box count as
    // well.
    for (int row = 0; row < node.ChildCount(); ++row)
        checked += node.Child(row)->Checked() ? 1 : 0;
    return QStringLiteral("%1 of %2")
        .arg(checked)
        .arg(TSelectionTab::Counted(node.ChildCount(), QStringLiteral("contact"),
                                    QStringLiteral("contacts")));
}

} // namespace

// The controls and the validation tree are held by reference and must outlive the tab.
TContactsTab::TContactsTab(TCorvaModule& module, TControls controls, TCheckTree& validationTree)
    : TSelectionTab(module, controls.tvContacts), ui(controls), validationTree_(validationTree) {
    ConnectGuardedClick(ui.btnContactsAutoSelect, *this, [this] { btnContactsAutoSelectClick(); });
    ConnectGuardedClick(ui.btnContactsSelectClient, *this,
                        [this] { btnContactsSelectClientClick(); });
    ConnectGuardedClick(ui.btnContactsOptions, *this, [this] { btnContactsOptionsClick(); });
    ConnectGuardedClick(ui.btnContactsRemove, *this, [this] { btnContactsRemoveClick(); });
    ConnectTree([this](TCheckTreeNode* node) { tvContactsChange(node); },
                [this](TCheckTreeNode* node) { tvContactsToggleCheckbox(node); });
    ui.tvContacts.SetToolTipLine(ClientSelectionLine);
    ConnectFind(ui.txtContactsFind);
}

void TContactsTab::ShowFound(const QString& folded) {
    TCheckTree& tree = Tree();
    TfcTreeView& view = ui.tvContacts;
    // Must live until the loop is done: the rows shown, hidden and opened below are listed in one
    // go when the guard goes, not once for each node.
    const auto gathered = view.GatherRowChanges();
    for (int row = 0; row < tree.TopCount(); ++row) {
        TCheckTreeNode* client = tree.TopNode(row);
        if (FixedNodeType(*client))
            continue;
        // An empty search text finds every client, and through clientFound every entry, which is
        // how clearing the find box brings all rows back.
        const bool clientFound = folded.isEmpty() || FoldedForFind(client->Text()).contains(folded);
        bool entryFound = false;
        for (int entryRow = 0; entryRow < client->ChildCount(); ++entryRow) {
            TCheckTreeNode* entry = client->Child(entryRow);
            const bool found = clientFound || FoldedForFind(entry->Text()).contains(folded);
            view.ShowNode(entry, found);
            entryFound = entryFound || found;
        }
        view.ShowNode(client, clientFound || entryFound);
        // A client whose own line matches keeps its open or closed state; only one kept for its
        // entries' sake is opened. Nothing here closes it again when the text is cleared.
        if (!clientFound && entryFound)
            client->Expand();
    }
}

void TContactsTab::CountLoaded() {
    TCheckTree& contacts = Tree();
    if (contacts.Count() == 0)
        return;
    CountContactsByType(contacts, generalCounts_, primaryCounts_, otherCounts_);
    CountEstimated();
}

void TContactsTab::ShowLoadedSelection() {
    TCheckTree& contacts = Tree();
    // An empty tree has no first node to select and open below.
    if (contacts.Count() == 0)
        return;
    UpdateContactRootStates();
    contacts.SetSelected(contacts.FirstNode());
    contacts.FirstNode()->Expand();
    ShowContactSize();
}

void TContactsTab::CalcContactSize() {
    // Only the count goes through RunTreeWork; writing the labels touches widgets and stays
    // outside it.
    RunTreeWork([this] { CountEstimated(); });
    ShowContactSize();
}

void TContactsTab::CountEstimated() {
    // Starts from zero, so a recount also replaces totals that single toggles have adjusted.
    contactSize_ = 0;
    checkedEntryCount_ = 0;
    clientCount_ = 0;
    // Fixed nodes match neither branch, and a client counts even with nothing checked. Two clients
    // with three checked entries between them give 3000 bytes and "3 entries of 2 clients".
    for (const TCheckTreeNode* node = Tree().FirstNode(); node; node = node->NextNode()) {
        if (node->Level() == 1 && node->Checked()) {
            contactSize_ += CheckedContactEntryBytes;
            ++checkedEntryCount_;
        } else if (IsContactClient(node)) {
            ++clientCount_;
        }
    }
}

void TContactsTab::ShowContactSize() {
    ui.lblContactSize.setText(SizeText(contactSize_));
    ui.lblContactCounts.setText(
        QStringLiteral("%1 of %2")
            .arg(Counted(checkedEntryCount_, QStringLiteral("entry"), QStringLiteral("entries")),
                 Counted(clientCount_, QStringLiteral("client"), QStringLiteral("clients"))));
    Q_EMIT SizeShown();
}

void TContactsTab::UpdateContactRootStates() {
    TCheckTree& tree = Tree();
    const TCheckCounts* counts[] = {&generalCounts_, &primaryCounts_, &otherCounts_};
    // The order of counts[] must match the rows of the fixed nodes; the second bound covers a tree
    // with fewer top-level nodes.
    for (int row = 0; row < 3 && row < tree.TopCount(); ++row) {
        TCheckTreeNode* fixedNode = tree.TopNode(row);
        const TCheckCounts& count = *counts[row];
        // Partly checked is grayed: 2 of 5. With 5 of 5 the box is checked, with 0 of 5 unchecked,
        // and a type with no entries (0 of 0) ends unchecked too.
        if (count.Checked != 0 && count.Checked != count.Total) {
            fixedNode->SetGrayed(true);
        } else {
            fixedNode->SetChecked(count.Checked != 0);
            fixedNode->SetGrayed(false);
        }
    }
}

void TContactsTab::btnContactsAutoSelectClick() {
    TCheckTree& tree = Tree();
    const TSelectionChange change(*this);
    THandlerSteps steps(module_.AdsConn);
    Discarding([&] {
        TfrmContactSelect criteria(module_);
        // The return leaves only the lambda, so ShowFailures and Finish below still run after a
        // cancel.
        if (ExecModal(criteria) != QDialog::Accepted)
            return;
        TWaitCursor waitCursor;
        // Lets waiting events, such as the repaint where the dialog stood, run before the bracket
        // opens and the long step begins.
        QCoreApplication::processEvents();
        TTreeUpdate update(tree);
        const TContactCriteria mode = criteria.Criteria();
        {
            // The snapshot ends before the bracket does, and no modal loop runs inside it.
            std::optional<TReadTransaction> snapshot;
            const auto run = [&](const QString& name, const std::function<void()>& add) {
                steps.Run(name, [&] {
                    // Opened inside the step but held by the optional outside it, so the
                    // transaction outlives the step and ends at the inner block's closing brace,
                    // before the recount.
                    snapshot.emplace(module_.AdsConn);
                    add();
                });
            };
            if (mode.Mode == TContactSelectMode::SelectAll) {
                run(QStringLiteral("Auto Select: all clients"),
                    [&] { AddAllContactClients(module_, tree); });
            } else if (mode.Mode == TContactSelectMode::SameAsValidation) {
                run(QStringLiteral("Auto Select: clients of the Validation tab"),
                    [&] { CopyValidationClientsToContacts(module_, validationTree_, tree); });
            } else if (mode.Mode == TContactSelectMode::Ranges) {
                run(QStringLiteral("Auto Select: clients in the ranges"),
                    [&] { AddContactClientsByRanges(module_, tree, mode.Ranges); });
            }
        }
        // The entries' toggles kept the estimate; a recount makes sure of it after a failure.
        CalcContactSize();
    });
    steps.ShowFailures();
    Finish(change);
}

void TContactsTab::btnContactsSelectClientClick() {
    TCheckTree& tree = Tree();
    const TSelectionChange change(*this);
    THandlerSteps steps(module_.AdsConn);
    Discarding([&] {
        TfrmClientLookup lookup(module_);
        if (ExecModal(lookup) != QDialog::Accepted)
            return;
        TWaitCursor waitCursor;
        TTreeUpdate update(tree);
        // Handed to AddPickedClients and then used as the top item; it stays null unless that call
        // sets it.
        TCheckTreeNode* selected = nullptr;
        const QString step = QStringLiteral("Select by Client: contact clients picked");
        steps.Run(step, [&] {
            AddPickedClients(lookup.SelectedBookmarks(), AddContactClient, selected, step);
        });
        tree.SetTopItem(selected);
        CalcContactSize();
    });
    steps.ShowFailures();
    Finish(change);
}

void TContactsTab::btnContactsOptionsClick() {
    Discarding([&] {
        TfrmContactOptions options(module_, contactOptions_);
        if (ExecModal(options) != QDialog::Accepted)
            return;
        // Only an accepted dialog replaces the stored options and reports a change.
        contactOptions_ = options.Options();
        Q_EMIT Changed();
    });
}

void TContactsTab::btnContactsRemoveClick() {
    TCheckTree& tree = Tree();
    const TSelectionChange change(*this);
    {
        TTreeUpdate update(tree);
        // The button is enabled only for a client; the fixed nodes stay while clients do.
        if (TCheckTreeNode* selected = tree.Selected(); IsContactClient(selected))
            tree.Delete(selected);
        // Once the last client is gone only the three fixed nodes are left, and they go too. With
        // one client remaining the count is at least 4 and the tree stays.
        if (tree.Count() <= 3) {
            tree.Clear();
            ui.btnContactsRemove.setEnabled(false);
        }
    }
    // The inner block has closed the bracket by now, so the count and the labels follow the
    // finished removal.
    CalcContactSize();
    Finish(change);
}

void TContactsTab::tvContactsChange(TCheckTreeNode* node) {
    // Disabled for a fixed node, an entry and no selection alike.
    ui.btnContactsRemove.setEnabled(IsContactClient(node));
}

void TContactsTab::tvContactsToggleCheckbox(TCheckTreeNode* node) {
    if (!node)
        return;
    TCheckTree& tree = Tree();
    if (const std::optional<TContactType> fixedType = FixedNodeType(*node)) {
        // The totals are not touched in this branch: the entries adjust them through their own
        // toggles, in the branch below.
        SetContactsOfTypeChecked(tree, node->Checked(), static_cast<std::uint8_t>(*fixedType));
    } else if (node->Level() == 1) {
        // Checked() already gives the new state here: checking an entry adds 1000 bytes and 1 to
        // the count, unchecking takes the same away.
        contactSize_ += node->Checked() ? CheckedContactEntryBytes : -CheckedContactEntryBytes;
        checkedEntryCount_ += node->Checked() ? 1 : -1;
        // Inside a bulk change the label is written once the change has ended.
        if (!tree.Updating())
            ShowContactSize();
        const std::optional<TContactType> type = ContactTypeOfKey(node->Key2());
        // One toggled entry grays its type's fixed node without counting the others; the bound
        // above keeps the type's value within the top-level rows.
        if (type && static_cast<int>(*type) < tree.TopCount())
            tree.TopNode(static_cast<int>(*type))->SetGrayed(true);
    }
    // A client's own toggle reaches neither branch and only reports the change.
    Q_EMIT Changed();
}
