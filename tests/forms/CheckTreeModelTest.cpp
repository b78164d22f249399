/*
 * Changes a check tree in many ways and compares the list model laid over it with what the tree
 * then holds: its rows, its signals and the data of its roles. Mismatch walks tree and model side
 * by side, while the last test builds its expected rows itself because hidden nodes have to be
 * left out. Some tests take both tree and model from a TfcTreeView; the others build a TCheckTree
 * and then a TCheckTreeModel over it. A TTreeUpdate makes a bracket that lasts until the object
 * leaves its scope, so the finished tree is compared after the closing brace.
 */
#include "CheckTreeModel.h"

#include "QtPrinting.h"
#include "SampleTree.h"
#include "TreeFunctions.h"
#include "fcTreeView.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Empty when the model lists exactly the rows of the tree, each node below open nodes in
// pre-order, at the top level and found by IndexOf at its row; else the first node where it does
// not.
QString Mismatch(const TCheckTreeModel& model, const TCheckTree& tree) {
    int row = 0;
    // After the loop, row holds the number of rows the tree should show, because it steps together
    // with node.
    for (TCheckTreeNode* node = tree.FirstNode(); node; node = NextRowNode(node), ++row) {
        const QModelIndex index = model.index(row, 0);
        if (TCheckTreeModel::NodeOf(index) != node || index.data().toString() != node->Text() ||
            model.parent(index).isValid() || model.rowCount(index) != 0 ||
            model.IndexOf(node) != index)
            return node->Text();
    }
    // The walk cannot see surplus rows: with three nodes and four listed rows the three match, and
    // only 3 against 4 tells the difference.
    if (model.rowCount() != row)
        return u"rows after the last node"_qs;
    return {};
}

// For the model as a view hands it out. The cast to a reference throws std::bad_cast for a model
// of another type, so the test fails there and no null pointer goes on.
QString Mismatch(const QAbstractItemModel& model, const TCheckTree& tree) {
    return Mismatch(dynamic_cast<const TCheckTreeModel&>(model), tree);
}

void OpenAll(TCheckTree& tree) {
    // The walk goes by NextNode and not by NextRowNode, so it does not depend on which nodes are
    // open already.
    for (TCheckTreeNode* node = tree.FirstNode(); node; node = node->NextNode())
        node->Expand();
}

// A model with no view lists its rows again right after a reset.
void ListAfterResets(TCheckTreeModel& model) {
    // The model is also the context object, so the connection ends with the model that the lambda
    // refers to.
    QObject::connect(&model, &TCheckTreeModel::TreeStateChanged, &model, [&model] {
        // ListRows is asked again for as long as it returns false and the rows are still withheld.
        while (model.Withheld() && !model.ListRows([] {})) {
        }
    });
}

// A node without a row gives an invalid index and so an invalid QVariant, which equals no check
// state.
QVariant CheckStateOf(const TCheckTreeModel& model, TCheckTreeNode* node) {
    return model.IndexOf(node).data(Qt::CheckStateRole);
}

// The cascade of the validation tree's root: its toggle sets every box.
void CheckAllWithTheRoot(TCheckTree& tree, const TSampleTree& sample) {
    // Assigning replaces the handler set before. The root pointer is copied, so the handler does
    // not need sample to live on; the tree is held by reference.
    tree.OnToggleCheckbox = [&tree, root = sample.Root](TCheckTreeNode* node) {
        if (node == root)
            SetAllClientsChecked(tree, node->Checked());
    };
}

TEST(CheckTreeModel, PassesTheModelTesterThroughEveryKindOfChange) {
    TfcTreeView view;
    view.resize(300, 400);
    view.show();
    QAbstractItemModel& model = *view.model();
    // In Fatal mode the tester ends the process at the first broken rule of the model contract. It
    // is attached before the sample is added so that it follows the filling as well.
    const QAbstractItemModelTester tester(&model,
                                          QAbstractItemModelTester::FailureReportingMode::Fatal);
    TCheckTree& tree = view.Tree();

    // The clients are out of order on purpose. With the two inserted below they stand as Bravo,
    // Delta, Charlie, Alpha, Echo, so the sort has rows to move.
    const TSampleTree sample = AddSampleTree(tree, {u"Delta"_qs, u"Alpha"_qs, u"Echo"_qs});
    EXPECT_EQ(Mismatch(model, tree), QString());
    OpenAll(tree);
    EXPECT_EQ(Mismatch(model, tree), QString());

    TCheckTreeNode* charlie = tree.InsertBefore(sample.Clients[1], u"Charlie"_qs);
    AddSampleProjects(tree, charlie);
    {
        // The same kind of insertion as Charlie's, but inside a bracket, which ends before the
        // rows are compared.
        const TTreeUpdate update(tree);
        AddSampleProjects(tree, tree.InsertBefore(sample.Clients[0], u"Bravo"_qs));
    }
    EXPECT_EQ(Mismatch(model, tree), QString());

    // The root is at level 0, clients at 1, projects at 2 and tasks at 3. This leaves root and
    // clients open and closes the projects, so tasks have no rows.
    for (TCheckTreeNode* node = tree.FirstNode(); node; node = node->NextNode())
        node->SetExpanded(node->Level() < 2);
    EXPECT_EQ(Mismatch(model, tree), QString());
    CheckAllWithTheRoot(tree, sample);
    tree.ToggleCheckbox(sample.Root);
    // Charlie's second project has a row because its client is open, so the state set by the
    // cascade can be read through the model.
    EXPECT_EQ(CheckStateOf(dynamic_cast<TCheckTreeModel&>(model), charlie->Child(1)), Qt::Checked);

    tree.AlphaSort();
    EXPECT_EQ(Mismatch(model, tree), QString());
    EXPECT_EQ(sample.Root->Child(0)->Text(), u"Alpha"_qs);

    // The pointer charlie must not be used after this.
    tree.Delete(charlie);
    // A handler that takes out the project of the task the user unchecks.
    tree.OnToggleCheckbox = [&tree](TCheckTreeNode* node) {
        // Level 3 is a task, so its parent is a project. Deleting that takes the toggled node away
        // while its own toggle is still under way.
        if (node->Level() == 3)
            tree.Delete(node->Parent());
    };
    // The cascade has checked this box, so the toggle unchecks it. The client had two projects and
    // keeps one.
    tree.ToggleCheckbox(sample.Clients[0]->Child(0)->Child(1));
    EXPECT_EQ(Mismatch(model, tree), QString());
    EXPECT_EQ(sample.Clients[0]->ChildCount(), 1);

    {
        const TTreeUpdate update(tree);
        sample.Clients[1]->SetText(u"Alpha renamed"_qs);
        sample.Root->SetGrayed(true);
    }
    EXPECT_EQ(dynamic_cast<TCheckTreeModel&>(model).IndexOf(sample.Clients[1]).data(),
              u"Alpha renamed"_qs);

    tree.Clear();
    EXPECT_EQ(model.rowCount(), 0);
}

// What the model sends its views for one change of the tree.
struct TSentSignals {
    // The cases give their counts in the order of these fields: {0, 0, 2} means two resets and
    // neither of the other signals.
    int DataChanged;
    int LayoutChanged;
    int Reset;
};

struct TSignalCase {
    const char* Name;
    // Runs on a tree with two clients whose nodes have been opened. A bracket made inside it has
    // ended by the time it returns, so the signals sent at the bracket's end are counted.
    std::function<void(TCheckTree&, const TSampleTree&)> Change;
    TSentSignals Expected;
};

TEST(CheckTreeModel, SendsOneSignalPerChangeOfTheTree) {
    const TSignalCase cases[] = {
        {"the user toggles a task",
         [](TCheckTree& tree, const TSampleTree& sample) {
             tree.ToggleCheckbox(sample.Clients[0]->Child(0)->Child(0));
         },
         {1, 0, 0}},
        {"the program renames a client",
         [](TCheckTree&, const TSampleTree& sample) { sample.Clients[1]->SetText(u"x"_qs); },
         {1, 0, 0}},
        {"a handler grays the root when a task is toggled",
         [](TCheckTree& tree, const TSampleTree& sample) {
             // Task and root change one after the other without a bracket, and two dataChanged are
             // expected, one for either node.
             tree.OnToggleCheckbox = [root = sample.Root](TCheckTreeNode*) {
                 root->SetGrayed(true);
             };
             tree.ToggleCheckbox(sample.Clients[0]->Child(0)->Child(0));
         },
         {2, 0, 0}},
        {"the root's toggle checks every box",
         [](TCheckTree& tree, const TSampleTree& sample) {
             // This handler sets many boxes. The whole toggle, the root's own box included, is
             // expected as a single layoutChanged with no dataChanged beside it.
             CheckAllWithTheRoot(tree, sample);
             tree.ToggleCheckbox(sample.Root);
         },
         {0, 1, 0}},
        {"a bracket that changes only data",
         [](TCheckTree& tree, const TSampleTree& sample) {
             const TTreeUpdate update(tree);
             SetAllClientsChecked(tree, true);
             // OpenAll has opened this client already, so the call changes no rows and the bracket
             // stays one of data only.
             sample.Clients[0]->SetExpanded(true);
             tree.SetSelected(sample.Clients[1]);
         },
         {0, 1, 0}},
        // One reset withholds the rows at the first change of structure, one brings them back.
        {"a bracket that adds a node",
         [](TCheckTree& tree, const TSampleTree& sample) {
             const TTreeUpdate update(tree);
             // A change of data ahead of the change of structure sends nothing of its own: the two
             // resets cover it.
             sample.Clients[0]->Child(0)->SetChecked(true);
             tree.AddChild(sample.Clients[0], u"new"_qs);
         },
         {0, 0, 2}},
        // Rows come and go with their node: the button beside it changes too.
        {"a client closed",
         [](TCheckTree&, const TSampleTree& sample) { sample.Clients[0]->SetExpanded(false); },
         {1, 0, 0}},
        {"a bracket that closes a client",
         [](TCheckTree& tree, const TSampleTree& sample) {
             // The same closing as in the case before, but in a bracket it is expected as a
             // layoutChanged in place of the dataChanged.
             const TTreeUpdate update(tree);
             sample.Clients[0]->SetExpanded(false);
         },
         {0, 1, 0}},
        {"a bracket that changes nothing",
         [](TCheckTree& tree, const TSampleTree&) { const TTreeUpdate update(tree); },
         {0, 0, 0}},
    };
    for (const TSignalCase& signalCase : cases) {
        SCOPED_TRACE(signalCase.Name);
        TCheckTree tree;
        const TSampleTree sample = AddSampleTree(tree, {u"Alpha"_qs, u"Bravo"_qs});
        OpenAll(tree);
        // Declared after the tree, so the model is destroyed first and does not outlive the tree
        // it refers to.
        TCheckTreeModel model(tree);
        // No view is attached here, so this handler does the calling of ListRows.
        ListAfterResets(model);
        // The spies start after the sample is built and opened, so they count the signals of
        // Change alone. Inserted and removed rows are not counted, which is why closing a client
        // shows here just as the change of its own row.
        QSignalSpy dataChanged(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy layoutChanged(&model, &QAbstractItemModel::layoutChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

        signalCase.Change(tree, sample);

        EXPECT_EQ(dataChanged.count(), signalCase.Expected.DataChanged);
        EXPECT_EQ(layoutChanged.count(), signalCase.Expected.LayoutChanged);
        EXPECT_EQ(reset.count(), signalCase.Expected.Reset);
    }
}

TEST(CheckTreeModel, ShowsNoRowsFromABracketsFirstChangeOfStructureToItsEnd) {
    TfcTreeView view;
    view.resize(300, 400);
    view.show();
    const QAbstractItemModel& model = *view.model();
    TCheckTree& tree = view.Tree();
    const TSampleTree sample = AddSampleTree(tree, {u"Alpha"_qs, u"Bravo"_qs});
    {
        const TTreeUpdate update(tree);
        sample.Clients[0]->SetChecked(true);
        // Nothing has been opened in this test, so the root is the one row.
        EXPECT_EQ(model.rowCount(), 1) << "a change of data leaves every node readable";
        // The first change of structure in the bracket: from here to its end the model answers as
        // if it were empty.
        tree.Delete(sample.Clients[0]);
        // What a view that paints meanwhile reads: nothing of the half-changed tree.
        EXPECT_EQ(model.rowCount(), 0);
        EXPECT_FALSE(model.hasChildren());
        EXPECT_FALSE(model.index(0, 0).isValid());
        EXPECT_EQ(view.indexAt(QPoint(5, 5)), QModelIndex());
        // repaint paints at once, without waiting for the event loop, so the view really reads the
        // model while the bracket is open.
        view.repaint();
        tree.AddChild(sample.Root, u"Charlie"_qs);
    }
    // The bracket has ended, so the rows are back and hold both the removal and the new client.
    EXPECT_EQ(Mismatch(model, tree), QString());
}

TEST(CheckTreeModel, ADataChangeNamesItsNodeAndOnlyTheRolesThatChanged) {
    TCheckTree tree;
    const TSampleTree sample = AddSampleTree(tree, {u"Alpha"_qs});
    OpenAll(tree);
    TCheckTreeModel model(tree);
    QSignalSpy dataChanged(&model, &QAbstractItemModel::dataChanged);
    TCheckTreeNode* task = sample.Clients[0]->Child(1)->Child(0);

    tree.ToggleCheckbox(task);
    sample.Clients[0]->SetText(u"Alpha 2"_qs);

    // An ASSERT, because the lines below index into the recorded signals and would read past their
    // end if there were fewer.
    ASSERT_EQ(dataChanged.count(), 2);
    const QModelIndex taskIndex = model.IndexOf(task);
    // The arguments of dataChanged are the first index, the last index and the roles. Equal first
    // and last indexes mean that one row was named.
    EXPECT_EQ(dataChanged[0][0].toModelIndex(), taskIndex);
    EXPECT_EQ(dataChanged[0][1].toModelIndex(), taskIndex);
    // The lists are compared in order, so the order in which the model names its roles counts too.
    EXPECT_EQ(dataChanged[0][2].value<QList<int>>(),
              (QList<int>{Qt::CheckStateRole, Qt::AccessibleDescriptionRole}));
    EXPECT_EQ(dataChanged[1][0].toModelIndex(), model.IndexOf(sample.Clients[0]));
    // The tool tip shows the node's text, so a new text changes both roles.
    EXPECT_EQ(dataChanged[1][2].value<QList<int>>(),
              (QList<int>{Qt::DisplayRole, Qt::ToolTipRole}));
}

struct TCheckStateCase {
    bool ShowCheckbox;
    bool Checked;
    bool Grayed;
    // The last two fields are the values expected for the check state and the accessible
    // description; an invalid QVariant stands for a role without a value.
    QVariant CheckState;
    QVariant Description;
};

TEST(CheckTreeModel, ShowsTheBoxAndItsStateOnlyWhereTheNodeShowsIt) {
    const QVariant none;
    // Without a box neither role has a value, whatever the flags say. With one, grayed goes before
    // checked: checked and grayed gives PartiallyChecked, the same as grayed alone.
    const TCheckStateCase cases[] = {
        {false, false, false, none, none},
        {false, true, true, none, none},
        {true, false, false, Qt::Unchecked, none},
        {true, true, false, Qt::Checked, none},
        {true, false, true, Qt::PartiallyChecked, u"partly checked"_qs},
        {true, true, true, Qt::PartiallyChecked, u"partly checked"_qs},
    };
    TCheckTree tree;
    TCheckTreeModel model(tree);
    for (const TCheckStateCase& stateCase : cases) {
        SCOPED_TRACE(testing::Message() << "box " << stateCase.ShowCheckbox << ", checked "
                                        << stateCase.Checked << ", grayed " << stateCase.Grayed);
        // The nodes pile up in the one tree, so from the second case on the node has to be found
        // below the earlier ones.
        TCheckTreeNode* node = tree.AddTopNode(u"A node with a long text"_qs);
        node->SetShowCheckbox(stateCase.ShowCheckbox);
        node->SetChecked(stateCase.Checked);
        node->SetGrayed(stateCase.Grayed);
        const QModelIndex index = model.IndexOf(node);

        EXPECT_EQ(index.data(Qt::CheckStateRole), stateCase.CheckState);
        EXPECT_EQ(index.data(Qt::AccessibleDescriptionRole), stateCase.Description);
        EXPECT_EQ(index.data(Qt::ToolTipRole), node->Text());
    }
}

// Each change of which rows there are, made outside a bracket, keeps the list as the tree is.
struct TRowsCase {
    const char* Name;
    std::function<void(TCheckTree&, TCheckTreeModel&, const TSampleTree&)> Change;
};

// Each case gets a new view with the clients Charlie, Bravo and Alpha, fully opened. The expected
// rows are then worked out from the tree and NodeShown and compared with the listed ones.
TEST(CheckTreeModel, ListsTheRowsAsTheTreeIsThroughEveryChangeOfRows) {
    const TRowsCase cases[] = {
        {"a client closed and opened again",
         [](TCheckTree&, TCheckTreeModel&, const TSampleTree& sample) {
             sample.Clients[1]->SetExpanded(false);
             sample.Clients[1]->SetExpanded(true);
         }},
        {"a closed project opened below a closed client",
         [](TCheckTree&, TCheckTreeModel&, const TSampleTree& sample) {
             sample.Clients[0]->SetExpanded(false);
             sample.Clients[0]->Child(0)->SetExpanded(true);
         }},
        {"a client inserted first, and a project added to an open client",
         [](TCheckTree& tree, TCheckTreeModel&, const TSampleTree& sample) {
             // Aaron moves the rows of the clients after it down, and the new projects get rows at
             // once because their client is open.
             tree.InsertBefore(sample.Clients[0], u"Aaron"_qs);
             AddSampleProjects(tree, sample.Clients[2]);
         }},
        {"an open node without children gains one",
         [](TCheckTree& tree, TCheckTreeModel&, const TSampleTree& sample) {
             TCheckTreeNode* task = sample.Clients[1]->Child(1)->Child(0);
             // The node is opened before the child exists, so the child comes in below a node that
             // is already open.
             task->Expand();
             tree.AddChild(task, u"below a task"_qs);
         }},
        {"an open client removed, and the last task of a project",
         [](TCheckTree& tree, TCheckTreeModel&, const TSampleTree& sample) {
             tree.Delete(sample.Clients[1]);
             TCheckTreeNode* project = sample.Clients[0]->Child(0);
             // FirstChild is asked for again on each round because the node it gave before is
             // gone. The project ends open but without children.
             while (project->HasChildren())
                 tree.Delete(project->FirstChild());
         }},
        {"a sort",
         [](TCheckTree& tree, TCheckTreeModel&, const TSampleTree&) {
             // The clients were added in descending order, so the sort turns them round.
             tree.AlphaSort();
         }},
        {"clients hidden and shown again, closed meanwhile",
         [](TCheckTree&, TCheckTreeModel& model, const TSampleTree& sample) {
             model.ShowNode(sample.Clients[0], false);
             model.ShowNode(sample.Clients[2], false);
             // Closed while hidden: when it is shown again, the client must come back as a single
             // row without its projects.
             sample.Clients[0]->SetExpanded(false);
             EXPECT_FALSE(model.IndexOf(sample.Clients[0]->Child(0)).isValid());
             EXPECT_FALSE(model.NodeShown(sample.Clients[0]->Child(0)));
             // The one client after Bravo is Alpha, which is hidden, so no shown sibling follows.
             EXPECT_FALSE(model.ShownSiblingFollows(sample.Clients[1]));
             // Alpha stays hidden, so the comparison at the end also covers a subtree that is left
             // out.
             model.ShowNode(sample.Clients[0], true);
         }},
        {"a hidden client's project removed, and the client",
         [](TCheckTree& tree, TCheckTreeModel& model, const TSampleTree& sample) {
             model.ShowNode(sample.Clients[1]->Child(0), false);
             tree.Delete(sample.Clients[1]->Child(0));
             model.ShowNode(sample.Clients[2], false);
             tree.Delete(sample.Clients[2]);
             // A node made in the freed memory shows.
             AddSampleProjects(tree, tree.AddChild(sample.Root, u"Zulu"_qs));
         }},
        {"many changes gathered into one listing",
         [](TCheckTree& tree, TCheckTreeModel& model, const TSampleTree& sample) {
             QSignalSpy layoutChanged(&model, &QAbstractItemModel::layoutChanged);
             {
                 // The guard needs a name: it gathers until it is destroyed at the closing brace,
                 // and an unnamed one would be gone at the end of this statement.
                 const auto gathered = model.GatherRowChanges();
                 // Closes the clients, at level 1, and keeps the other nodes open.
                 for (TCheckTreeNode* node = tree.FirstNode(); node; node = node->NextNode())
                     node->SetExpanded(node->Level() != 1);
                 model.ShowNode(sample.Clients[1], false);
             }
             // Counted after the guard's end: closing three clients and hiding one makes a single
             // signal.
             EXPECT_EQ(layoutChanged.count(), 1);
         }},
    };
    for (const TRowsCase& rowsCase : cases) {
        SCOPED_TRACE(rowsCase.Name);
        TfcTreeView view;
        view.resize(300, 400);
        view.show();
        TCheckTree& tree = view.Tree();
        const TSampleTree sample = AddSampleTree(tree, {u"Charlie"_qs, u"Bravo"_qs, u"Alpha"_qs});
        OpenAll(tree);
        auto& model = dynamic_cast<TCheckTreeModel&>(*view.model());
        // Attached after the tree is filled and opened, so it watches the rows change under the
        // case itself.
        const QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::Fatal);

        rowsCase.Change(tree, model, sample);

        // The hidden nodes are left out with their subtrees.
        QStringList listed;
        for (int row = 0; row < model.rowCount(); ++row)
            listed << model.index(row, 0).data().toString();
        QStringList expected;
        // The loop header has no step because the next node depends on whether this one shows: for
        // a hidden node NextRowNode is told to pass over its subtree.
        for (TCheckTreeNode* node = tree.FirstNode(); node;) {
            const bool shows = model.NodeShown(node);
            if (shows)
                expected << node->Text();
            node = NextRowNode(node, shows);
        }
        EXPECT_EQ(listed, expected);
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex index = model.index(row, 0);
            // Index to node and back must give the same row, for otherwise a change of a node
            // would be reported on the wrong one.
            EXPECT_EQ(model.IndexOf(TCheckTreeModel::NodeOf(index)), index);
            // The list is flat, and the flag tells views that they need not look for children.
            EXPECT_TRUE(index.flags().testFlag(Qt::ItemNeverHasChildren));
        }
    }
}

} // namespace
