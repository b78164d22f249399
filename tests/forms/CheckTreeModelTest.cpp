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

// Empty when the model holds exactly the nodes of the tree in their order, else the first node
// where it does not.
QString Mismatch(const QAbstractItemModel& model, const QModelIndex& parent,
                 const TCheckTreeNode* parentNode, const TCheckTree& tree) {
    const int rows = parentNode ? parentNode->ChildCount() : tree.TopCount();
    if (model.rowCount(parent) != rows)
        return u"rows below "_qs + (parentNode ? parentNode->Text() : u"the top"_qs);
    for (int row = 0; row < rows; ++row) {
        const TCheckTreeNode* node = parentNode ? parentNode->Child(row) : tree.TopNode(row);
        const QModelIndex index = model.index(row, 0, parent);
        if (TCheckTreeModel::NodeOf(index) != node || index.data().toString() != node->Text() ||
            model.parent(index) != parent)
            return node->Text();
        if (QString below = Mismatch(model, index, node, tree); !below.isEmpty())
            return below;
    }
    return {};
}

QString Mismatch(const QAbstractItemModel& model, const TCheckTree& tree) {
    return Mismatch(model, {}, nullptr, tree);
}

QVariant CheckStateOf(const TCheckTreeModel& model, TCheckTreeNode* node) {
    return model.IndexOf(node).data(Qt::CheckStateRole);
}

// The cascade of the validation tree's root: its toggle sets every box.
void CheckAllWithTheRoot(TCheckTree& tree, const TSampleTree& sample) {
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
    const QAbstractItemModelTester tester(&model,
                                          QAbstractItemModelTester::FailureReportingMode::Fatal);
    TCheckTree& tree = view.Tree();

    const TSampleTree sample = AddSampleTree(tree, {u"Delta"_qs, u"Alpha"_qs, u"Echo"_qs});
    EXPECT_EQ(Mismatch(model, tree), QString());

    TCheckTreeNode* charlie = tree.InsertBefore(sample.Clients[1], u"Charlie"_qs);
    AddSampleProjects(tree, charlie);
    {
        const TTreeUpdate update(tree);
        AddSampleProjects(tree, tree.InsertBefore(sample.Clients[0], u"Bravo"_qs));
    }
    EXPECT_EQ(Mismatch(model, tree), QString());

    for (TCheckTreeNode* node = tree.FirstNode(); node; node = node->NextNode())
        node->SetExpanded(node->Level() < 2);
    CheckAllWithTheRoot(tree, sample);
    tree.ToggleCheckbox(sample.Root);
    EXPECT_EQ(CheckStateOf(dynamic_cast<TCheckTreeModel&>(model), charlie->Child(1)->Child(1)),
              Qt::Checked);

    tree.AlphaSort();
    EXPECT_EQ(Mismatch(model, tree), QString());
    EXPECT_EQ(sample.Root->Child(0)->Text(), u"Alpha"_qs);

    tree.Delete(charlie);
    // A handler that takes out the project of the task the user unchecks.
    tree.OnToggleCheckbox = [&tree](TCheckTreeNode* node) {
        if (node->Level() == 3)
            tree.Delete(node->Parent());
    };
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
    int DataChanged;
    int LayoutChanged;
    int Reset;
};

struct TSignalCase {
    const char* Name;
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
             tree.OnToggleCheckbox = [root = sample.Root](TCheckTreeNode*) {
                 root->SetGrayed(true);
             };
             tree.ToggleCheckbox(sample.Clients[0]->Child(0)->Child(0));
         },
         {2, 0, 0}},
        {"the root's toggle checks every box",
         [](TCheckTree& tree, const TSampleTree& sample) {
             CheckAllWithTheRoot(tree, sample);
             tree.ToggleCheckbox(sample.Root);
         },
         {0, 1, 0}},
        {"a bracket that changes only data",
         [](TCheckTree& tree, const TSampleTree& sample) {
             const TTreeUpdate update(tree);
             SetAllClientsChecked(tree, true);
             sample.Clients[0]->SetExpanded(true);
             tree.SetSelected(sample.Clients[1]);
         },
         {0, 1, 0}},
        // One reset withholds the rows at the first change of structure, one brings them back.
        {"a bracket that adds a node",
         [](TCheckTree& tree, const TSampleTree& sample) {
             const TTreeUpdate update(tree);
             sample.Clients[0]->Child(0)->SetChecked(true);
             tree.AddChild(sample.Clients[0], u"new"_qs);
         },
         {0, 0, 2}},
        {"a bracket that changes nothing",
         [](TCheckTree& tree, const TSampleTree&) { const TTreeUpdate update(tree); },
         {0, 0, 0}},
    };
    for (const TSignalCase& signalCase : cases) {
        SCOPED_TRACE(signalCase.Name);
        TCheckTree tree;
        const TSampleTree sample = AddSampleTree(tree, {u"Alpha"_qs, u"Bravo"_qs});
        TCheckTreeModel model(tree);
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
        EXPECT_EQ(model.rowCount(), 1) << "a change of data leaves every node readable";
        tree.Delete(sample.Clients[0]);
        // What a view that paints meanwhile reads: nothing of the half-changed tree.
        EXPECT_EQ(model.rowCount(), 0);
        EXPECT_FALSE(model.hasChildren());
        EXPECT_FALSE(model.index(0, 0).isValid());
        EXPECT_EQ(view.indexAt(QPoint(5, 5)), QModelIndex());
        view.repaint();
        tree.AddChild(sample.Root, u"Charlie"_qs);
    }
    EXPECT_EQ(Mismatch(model, tree), QString());
}

TEST(CheckTreeModel, ADataChangeNamesItsNodeAndOnlyTheRolesThatChanged) {
    TCheckTree tree;
    const TSampleTree sample = AddSampleTree(tree, {u"Alpha"_qs});
    TCheckTreeModel model(tree);
    QSignalSpy dataChanged(&model, &QAbstractItemModel::dataChanged);
    TCheckTreeNode* task = sample.Clients[0]->Child(1)->Child(0);

    tree.ToggleCheckbox(task);
    sample.Clients[0]->SetText(u"Alpha 2"_qs);

    ASSERT_EQ(dataChanged.count(), 2);
    const QModelIndex taskIndex = model.IndexOf(task);
    EXPECT_EQ(dataChanged[0][0].toModelIndex(), taskIndex);
    EXPECT_EQ(dataChanged[0][1].toModelIndex(), taskIndex);
    EXPECT_EQ(dataChanged[0][2].value<QList<int>>(),
              (QList<int>{Qt::CheckStateRole, Qt::AccessibleDescriptionRole}));
    EXPECT_EQ(dataChanged[1][0].toModelIndex(), model.IndexOf(sample.Clients[0]));
    EXPECT_EQ(dataChanged[1][2].value<QList<int>>(),
              (QList<int>{Qt::DisplayRole, Qt::ToolTipRole}));
}

struct TCheckStateCase {
    bool ShowCheckbox;
    bool Checked;
    bool Grayed;
    QVariant CheckState;
    QVariant Description;
};

TEST(CheckTreeModel, ShowsTheBoxAndItsStateOnlyWhereTheNodeShowsIt) {
    const QVariant none;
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
        TCheckTreeNode* node = tree.AddTopNode(u"A node with a long text"_qs);
        node->SetShowCheckbox(stateCase.ShowCheckbox);
        node->SetChecked(stateCase.Checked);
        node->SetGrayed(stateCase.Grayed);
        const QModelIndex index = model.IndexOf(node);

        EXPECT_EQ(index.data(Qt::CheckStateRole), stateCase.CheckState);
        EXPECT_EQ(index.data(Qt::AccessibleDescriptionRole), stateCase.Description);
        EXPECT_EQ(index.flags().testFlag(Qt::ItemIsUserCheckable), stateCase.ShowCheckbox);
        EXPECT_EQ(index.data(Qt::ToolTipRole), node->Text());
    }
}

TEST(CheckTreeModel, OnlyALeafSaysItNeverHasChildren) {
    TCheckTree tree;
    TCheckTreeModel model(tree);
    AddSampleTree(tree, {u"Alpha"_qs});
    tree.AddTopNode(u"A top node alone"_qs);
    for (TCheckTreeNode* node = tree.FirstNode(); node; node = node->NextNode()) {
        EXPECT_EQ(model.IndexOf(node).flags().testFlag(Qt::ItemNeverHasChildren),
                  !node->HasChildren())
            << node->Text().toStdString();
    }
}

struct TStructureChangeCase {
    const char* Name;
    std::function<void(TCheckTree&, TCheckTreeNode* root)> Change;
};

TEST(CheckTreeModel, FindsTheNextRowAfterAChangeOfStructureBetweenLookups) {
    const TStructureChangeCase cases[] = {
        {"an insert before the row looked up",
         [](TCheckTree& tree, TCheckTreeNode* root) {
             tree.InsertBefore(root->Child(0), u"Aaron"_qs);
         }},
        {"a sort",
         [](TCheckTree& tree, TCheckTreeNode*) {
             tree.AlphaSort();
         }},
        {"the removal of the row looked up",
         [](TCheckTree& tree, TCheckTreeNode* root) {
             tree.Delete(root->Child(0));
         }},
    };
    for (const TStructureChangeCase& changeCase : cases) {
        SCOPED_TRACE(changeCase.Name);
        TCheckTree tree;
        TCheckTreeModel model(tree);
        const TSampleTree sample = AddSampleTree(tree, {u"Charlie"_qs, u"Bravo"_qs, u"Alpha"_qs});
        const QModelIndex root = model.IndexOf(sample.Root);
        ASSERT_EQ(TCheckTreeModel::NodeOf(model.index(0, 0, root)), sample.Root->Child(0));

        changeCase.Change(tree, sample.Root);

        EXPECT_EQ(TCheckTreeModel::NodeOf(model.index(1, 0, root)), sample.Root->Child(1));
        EXPECT_EQ(Mismatch(model, tree), QString());
    }
}

} // namespace
