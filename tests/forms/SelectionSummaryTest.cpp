// What the selection dialog tells of the selection beside the sizes: the counts after each
// handler, a client's share in its tool tip, and what screen readers learn of the size labels,
// the check marks and the client lookup's grid.
#include "ContactDialogsSupport.h"
#include "LookupFirm.h"
#include "LookupGrid.h"
#include "SelectionFixture.h"
#include "TreeNodes.h"
#include "TreeViewDriver.h"
#include "formClientLookup.h"

#include <QAccessible>
#include <QLabel>

#include <functional>
#include <stdexcept>
#include <vector>

namespace {

// Opens the dialog on a firm of two clients: Able (A1) with project P1, which holds tasks T1 and
// T2, and project P2 without tasks, and Baker (B1) with project P3. Each test starts with P1 as
// the one checked project, no task checked and every contact entry checked, so the expected counts
// all build on 1 project, 0 tasks and 5 entries.
class SelectionSummary : public SelectionFixture {
protected:
    void SetUp() override {
        SelectionFixture::SetUp();
        AddClient(QStringLiteral("A1"), QStringLiteral("Able"));
        AddClient(QStringLiteral("B1"), QStringLiteral("Baker"));
        AddProject(QStringLiteral("A1"), QStringLiteral("P1"));
        AddTask(QStringLiteral("A1"), QStringLiteral("P1"), QStringLiteral("T1"));
        AddTask(QStringLiteral("A1"), QStringLiteral("P1"), QStringLiteral("T2"));
        AddProject(QStringLiteral("A1"), QStringLiteral("P2"));
        AddProject(QStringLiteral("B1"), QStringLiteral("P3"));
        for (const char* reference : {"R1", "R2"})
            firm.Db.AddContact({.ClientID = QStringLiteral("A1"),
                                .Engagement = QStringLiteral("E1"),
                                .ReferenceNumber = QLatin1String(reference),
                                .FirstName = QStringLiteral("Ann"),
                                .LastName = QLatin1String(reference)});
        firm.Db.AddContact({.ClientID = QStringLiteral("B1"),
                            .Engagement = QStringLiteral("E1"),
                            .ReferenceNumber = QStringLiteral("R3"),
                            .FirstName = QStringLiteral("Cy"),
                            .LastName = QStringLiteral("Doe")});
        // Naming P1 does not check its tasks. On the contact side A1 has a General entry beside R1
        // and R2, and B1 has one beside R3, which makes 3 + 2 = 5 entries.
        StoreSelection({{QStringLiteral("A1"), {QStringLiteral("P1")}}, {QStringLiteral("B1"), {}}},
                       {QStringLiteral("A1"), QStringLiteral("B1")});
        dialog = Open();
        // Shown because the tests click on rows and ask for the tool tips over them.
        dialog->show();
    }
    // The dialog goes before the modules it works on.
    void TearDown() override {
        dialog.reset();
        SelectionFixture::TearDown();
    }

    TTreeViewDriver View(const char* name) const {
        return TTreeViewDriver(Child<TfcTreeView>(*dialog, name));
    }

    std::unique_ptr<TfrmSelection> dialog;
};

// One step of a handler table: a name for the failure trace, the action, and the label's text
// after it. The steps of a table run on one dialog in turn, so each count builds on what the steps
// before have left. Moving or dropping a step means counting again for those below it.
struct TCountsStep {
    const char* What;
    std::function<void(TfrmSelection&, TTreeViewDriver&)> Do;
    const char* Counts;
};

} // namespace

TEST_F(SelectionSummary, TheValidationCountsFollowEveryHandler) {
    TCheckTree& tree = dialog->ValidationTree();
    // A click on the box of the node at the rows, its parents opened first.
    const auto box = [&](std::initializer_list<int> rows) {
        // The rows are copied into a vector because the step runs later, when the array behind the
        // initializer list is gone. The node too is looked up only when the step runs, in the tree
        // as the earlier steps left it.
        return [&tree, path = std::vector<int>(rows)](TfrmSelection&, TTreeViewDriver& view) {
            TCheckTreeNode* node = nullptr;
            for (const int row : path) {
                // Each parent is opened on the way down: {0, 0, 0, 0} opens the root, Able and P1
                // and ends on T1, which is not opened itself.
                if (node)
                    node->Expand();
                // The first row counts among the top nodes, the later ones among the children of
                // the node reached so far. A row past the end throws, so the test fails with a
                // message instead of going on with a node that does not exist.
                if (row >= (node ? node->ChildCount() : tree.TopCount()))
                    throw std::runtime_error("no node at those rows");
                node = node ? node->Child(row) : tree.TopNode(row);
            }
            view.ClickBox(node);
        };
    };
    // T1 checked under P1 gives 1 project and 1 task. The root's box, grey while only some are
    // checked, first clears everything and then checks P1, P2, P3, T1 and T2. Unchecking P1 takes
    // T1 and T2 with it and leaves P2 and P3. Removing Baker takes P3 away, so P2 of Able is left.
    const TCountsStep steps[] = {
        {"loaded", [](TfrmSelection&, TTreeViewDriver&) {}, "2 clients, 1 project, 0 tasks"},
        {"a task under a checked project", box({0, 0, 0, 0}), "2 clients, 1 project, 1 task"},
        {"the grey root unchecks all", box({0}), "2 clients, 0 projects, 0 tasks"},
        {"the root checks all", box({0}), "2 clients, 3 projects, 2 tasks"},
        {"a project takes its tasks out", box({0, 0, 0}), "2 clients, 2 projects, 0 tasks"},
        {"Remove on a client",
         [&](TfrmSelection& shown, TTreeViewDriver& view) {
             // Remove works on the selected node, so Baker's text is clicked; a client has no box
             // in this tree.
             view.ClickText(NodeAt(tree, {0, 1}));
             Click(shown, "btnValidationRemove");
         },
         "1 client, 1 project, 0 tasks"},
    };
    TTreeViewDriver view = View("tvValidation");
    for (const TCountsStep& step : steps) {
        SCOPED_TRACE(step.What);
        step.Do(*dialog, view);
        EXPECT_EQ(LabelText(*dialog, "lblValidationCounts"), QLatin1String(step.Counts));
    }
}

TEST_F(SelectionSummary, TheContactCountsFollowEveryHandler) {
    TCheckTree& tree = dialog->ContactsTree();
    // The fixed nodes take rows 0 to 2, so Able is row 3 and Baker row 4. Row 0 is asked for here
    // as well, as the node All General Contacts.
    const auto clientAt = [&](int row) {
        return NodeAt(tree, {row});
    };
    // The entry at {3, 1} is one of Able's contacts and not its General entry, so it stays
    // unchecked while row 0 is clicked twice: 4 - 2 = 2, then 2 + 2 = 4. Removing Baker takes out
    // its General entry and R3, which leaves 2 entries of Able.
    const TCountsStep steps[] = {
        {"loaded", [](TfrmSelection&, TTreeViewDriver&) {}, "5 entries of 2 clients"},
        {"an entry unchecked",
         [&](TfrmSelection&, TTreeViewDriver& view) {
             clientAt(3)->Expand();
             view.ClickBox(NodeAt(tree, {3, 1}));
         },
         "4 entries of 2 clients"},
        // The clients' "General" entries are the general ones here.
        {"All General Contacts unchecks the general entries",
         [&](TfrmSelection&, TTreeViewDriver& view) { view.ClickBox(clientAt(0)); },
         "2 entries of 2 clients"},
        {"All General Contacts checks them again",
         [&](TfrmSelection&, TTreeViewDriver& view) { view.ClickBox(clientAt(0)); },
         "4 entries of 2 clients"},
        {"Remove on a client",
         [&](TfrmSelection& shown, TTreeViewDriver& view) {
             view.ClickText(clientAt(4));
             Click(shown, "btnContactsRemove");
         },
         "2 entries of 1 client"},
    };
    // The contacts tree is on the second page, which has to be in front before its rows are
    // clicked.
    Child<QTabWidget>(*dialog, "pcSelections").setCurrentIndex(1);
    TTreeViewDriver view = View("tvContacts");
    for (const TCountsStep& step : steps) {
        SCOPED_TRACE(step.What);
        step.Do(*dialog, view);
        EXPECT_EQ(LabelText(*dialog, "lblContactCounts"), QLatin1String(step.Counts));
    }
}

TEST_F(SelectionSummary, AClientsToolTipSaysWhatOfItIsSelected) {
    TCheckTree& validation = dialog->ValidationTree();
    TTreeViewDriver validationView = View("tvValidation");
    TCheckTreeNode* able = NodeAt(validation, {0, 0});
    // What is checked is counted against all that the client has: P1 out of P1 and P2, and neither
    // of T1 and T2. Checking T2 below raises the second figure only.
    EXPECT_EQ(validationView.ToolTipOver(able), able->Text() + u"\n1 of 2 projects, 0 of 2 tasks");
    able->Expand();
    NodeAt(validation, {0, 0, 0})->Expand();
    validationView.ClickBox(NodeAt(validation, {0, 0, 0, 1}));
    EXPECT_EQ(validationView.ToolTipOver(able), able->Text() + u"\n1 of 2 projects, 1 of 2 tasks");
    // Projects and tasks have their text alone.
    TCheckTreeNode* project = NodeAt(validation, {0, 0, 0});
    EXPECT_EQ(validationView.ToolTipOver(project), project->Text());

    Child<QTabWidget>(*dialog, "pcSelections").setCurrentIndex(1);
    TCheckTree& contacts = dialog->ContactsTree();
    TTreeViewDriver contactsView = View("tvContacts");
    TCheckTreeNode* contactClient = NodeAt(contacts, {3});
    contactClient->Expand();
    // Able starts with its 3 entries checked, the General one counting as a contact here, so
    // unchecking one leaves 2 of 3.
    contactsView.ClickBox(NodeAt(contacts, {3, 2}));
    EXPECT_EQ(contactsView.ToolTipOver(contactClient),
              contactClient->Text() + u"\n2 of 3 contacts");
    // A fixed node says what its box does instead.
    EXPECT_EQ(contactsView.ToolTipOver(NodeAt(contacts, {0})),
              NodeAt(contacts, {0})->Text() +
                  u"\nIts box checks or unchecks every entry of its type, also those that the "
                  u"find box hides.");
}

TEST_F(SelectionSummary, TheSizeLabelsAreLabelledByTheirCaptions) {
    for (const auto& [caption, size] : {std::pair{"lblValidation", "lblValidationSize"},
                                        std::pair{"lblContact", "lblContactSize"}}) {
        SCOPED_TRACE(size);
        // Every labelling object is gathered and the whole list compared, so a missing caption
        // fails and so does a second one.
        QObjectList labels;
        for (const auto& relation :
             QAccessible::queryAccessibleInterface(&Child<QLabel>(*dialog, size))
                 ->relations(QAccessible::Label))
            labels.append(relation.first->object());
        EXPECT_EQ(labels, QObjectList{&Child<QLabel>(*dialog, caption)});
    }
}

TEST_F(SelectionSummary, ScreenReadersLearnWhichRowsAreCheckableAndTheirState) {
    TCheckTree& tree = dialog->ValidationTree();
    TfcTreeView& view = Child<TfcTreeView>(*dialog, "tvValidation");
    // The rows of a closed branch are not in the table, so both clients are opened to get the row
    // numbers 0 to 5 used below.
    NodeAt(tree, {0, 0})->Expand();
    NodeAt(tree, {0, 1})->Expand();
    // Rows as shown: the grey root, Able, P1 checked, P2, Baker, P3.
    QAccessibleTableInterface* table =
        QAccessible::queryAccessibleInterface(&view)->tableInterface();
    ASSERT_NE(table, nullptr);
    // The clients in rows 1 and 4 have no box, so they are neither checkable nor checked. The root
    // has one, but with only P1 checked below it, it does not count as checked, and it is the one
    // row with a description.
    const struct {
        int Row;
        bool Checkable;
        bool Checked;
        const char* Description;
    } rows[] = {{0, true, false, "partly checked"},
                {1, false, false, ""},
                {2, true, true, ""},
                {3, true, false, ""},
                {4, false, false, ""},
                {5, true, false, ""}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Row);
        QAccessibleInterface* cell = table->cellAt(row.Row, 0);
        ASSERT_NE(cell, nullptr);
        const QAccessible::State state = cell->state();
        // The flags are bit fields of an integer type; as bool they compare with the table's
        // columns.
        EXPECT_EQ(bool(state.checkable), row.Checkable);
        EXPECT_EQ(bool(state.checked), row.Checked);
        // Qt reports no mixed state for a cell; the description says it.
        EXPECT_EQ(cell->text(QAccessible::Description), QLatin1String(row.Description));
    }
}

TEST(ClientLookupAccessibility, TheGridReportsThatSeveralRowsMayBeSelected) {
    TLookupFirm firm;
    TfrmClientLookup lookup(firm.Module());
    lookup.show();
    TLookupGrid& grid = Child<TLookupGrid>(lookup, "dbgClients");
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&grid);
    // The first cell speaks for the grid, so the firm needs at least one client in the list;
    // without a cell the test stops at the next check.
    QAccessibleInterface* cell = accessible->tableInterface()->cellAt(0, 0);
    ASSERT_NE(cell, nullptr);
    // Qt reports the selection mode on the rows' cells, not on the table itself.
    EXPECT_TRUE(cell->state().selectable);
    // This flag is the one that tells of several rows; selectable alone would also hold for a grid
    // that lets the user pick just one.
    EXPECT_TRUE(cell->state().extSelectable);
}
