#include "fcTreeView.h"

#include "QtPrinting.h"
#include "SampleTree.h"
#include "TreeFunctions.h"
#include "TreeViewDriver.h"
#include "ui_PromotedTreeView.h"

#include <QAccessible>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// A shown view of the sample tree with its root and clients expanded, recording the tree's
// events.
class TfcTreeViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        view.resize(320, 240);
        sample = AddSampleTree(tree, {u"Alpha"_qs, u"Bravo"_qs, u"Charlie"_qs});
        sample.Root->Expand();
        for (TCheckTreeNode* client : sample.Clients)
            client->Expand();
        tree.OnToggleCheckbox = [this](TCheckTreeNode* node) {
            Toggled << node->Text() + (node->Checked() ? u" +"_qs : u" -"_qs) +
                           (node->Grayed() ? u" grey"_qs : QString());
        };
        tree.OnChange = [this](TCheckTreeNode* node) {
            Changed << (node ? node->Text() : u"-"_qs);
        };
        view.show();
        view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        // The focus made the first row current, as a tree view does that has no selection.
        ASSERT_EQ(tree.Selected(), sample.Root);
        Changed.clear();
    }

    TCheckTreeNode* Task() const { return sample.Clients[0]->Child(1)->Child(0); }

    TfcTreeView view;
    TCheckTree& tree = view.Tree();
    TTreeViewDriver driver{view};
    TSampleTree sample{};
    QStringList Toggled;
    QStringList Changed;
};

TEST_F(TfcTreeViewTest, AClickOnTheBoxIsTheTreesToggle) {
    TCheckTreeNode* project = sample.Clients[0]->Child(0);
    project->SetChecked(true);
    project->SetGrayed(true);
    Toggled.clear();

    driver.ClickBox(project);
    // The box showed partly checked, which a view would turn into checked: the tree inverts
    // Checked instead, and clears Grayed after the event.
    EXPECT_EQ(Toggled, QStringList{u"Alpha P1 - grey"_qs});
    EXPECT_FALSE(project->Checked());
    EXPECT_FALSE(project->Grayed());
    EXPECT_EQ(driver.IndexOf(project).data(Qt::CheckStateRole), Qt::Unchecked);

    driver.ClickBox(project);
    EXPECT_TRUE(project->Checked());
    EXPECT_EQ(driver.IndexOf(project).data(Qt::CheckStateRole), Qt::Checked);
    EXPECT_EQ(Toggled.size(), 2);
}

TEST_F(TfcTreeViewTest, SpaceTogglesTheSelectedNodeOnlyWhereItShowsABox) {
    tree.SetSelected(Task());
    Task()->SetGrayed(true);

    driver.Press(Qt::Key_Space);
    EXPECT_EQ(Toggled, QStringList{u"Alpha P2 T1 + grey"_qs});
    EXPECT_FALSE(Task()->Grayed());

    tree.SetSelected(sample.Clients[1]);
    driver.Press(Qt::Key_Space);
    driver.ClickText(sample.Clients[2]);
    EXPECT_EQ(Toggled.size(), 1);
    EXPECT_FALSE(sample.Clients[1]->Checked());
}

TEST_F(TfcTreeViewTest, TheCurrentRowIsTheTreesSelectionBothWays) {
    driver.ClickText(sample.Clients[1]);
    EXPECT_EQ(tree.Selected(), sample.Clients[1]);
    EXPECT_EQ(Changed, QStringList{u"Bravo"_qs});

    driver.Press(Qt::Key_Down);
    EXPECT_EQ(tree.Selected(), sample.Clients[1]->Child(0));
    EXPECT_EQ(Changed, (QStringList{u"Bravo"_qs, u"Bravo P1"_qs}));

    driver.ClickText(sample.Clients[1]->Child(0));
    EXPECT_EQ(Changed.size(), 2);

    tree.SetSelected(sample.Clients[2]);
    EXPECT_EQ(view.currentIndex(), driver.IndexOf(sample.Clients[2]));
    EXPECT_TRUE(view.selectionModel()->isSelected(driver.IndexOf(sample.Clients[2])));

    // The tree chooses the next selection when the selected node goes.
    tree.Delete(sample.Clients[2]);
    EXPECT_EQ(tree.Selected(), sample.Clients[1]);
    EXPECT_EQ(view.currentIndex(), driver.IndexOf(sample.Clients[1]));

    tree.SetSelected(nullptr);
    EXPECT_FALSE(view.currentIndex().isValid());
    EXPECT_EQ(Changed,
              (QStringList{u"Bravo"_qs, u"Bravo P1"_qs, u"Charlie"_qs, u"Bravo"_qs, u"-"_qs}));
}

TEST_F(TfcTreeViewTest, ExpansionFollowsBothWays) {
    TCheckTreeNode* project = sample.Clients[0]->Child(0);

    driver.DoubleClickText(project);
    EXPECT_TRUE(project->Expanded());
    EXPECT_TRUE(driver.ShowsOpen(project));

    driver.Press(Qt::Key_Left);
    EXPECT_FALSE(project->Expanded());

    driver.ClickExpandButton(project);
    EXPECT_TRUE(project->Expanded());
    driver.ClickExpandButton(project);
    EXPECT_FALSE(project->Expanded());
    EXPECT_EQ(Toggled.size(), 0);

    sample.Clients[1]->SetExpanded(false);
    EXPECT_FALSE(driver.ShowsOpen(sample.Clients[1]));

    // Selecting a hidden node shows it, as the tree now knows.
    sample.Clients[2]->SetExpanded(false);
    tree.SetSelected(sample.Clients[2]->Child(1)->Child(1));
    EXPECT_TRUE(sample.Clients[2]->Expanded());
    EXPECT_TRUE(sample.Clients[2]->Child(1)->Expanded());
}

TEST_F(TfcTreeViewTest, AnOpenNodeWithoutChildrenShowsOpenOnceItHasSome) {
    TCheckTreeNode* client = tree.AddChild(sample.Root, u"Delta"_qs);
    client->Expand();
    tree.AddChild(client, u"Delta P1"_qs);

    EXPECT_TRUE(driver.ShowsOpen(client));
}

TEST_F(TfcTreeViewTest, EachRowsToolTipIsItsFullText) {
    TCheckTreeNode* task = Task();
    task->SetText(u"A task whose text is far too long for the narrow view it is shown in"_qs);
    tree.SetSelected(task);

    EXPECT_EQ(driver.ToolTipOver(task), task->Text());
    EXPECT_EQ(driver.ToolTipOver(sample.Clients[0]), u"Alpha"_qs);
}

TEST_F(TfcTreeViewTest, APartlyCheckedBoxSaysSoToScreenReaders) {
    sample.Root->SetGrayed(true);

    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->tableInterface(), nullptr);
    QAccessibleInterface* root = table->tableInterface()->cellAt(0, 0);
    QAccessibleInterface* client = table->tableInterface()->cellAt(1, 0);
    ASSERT_NE(root, nullptr);
    ASSERT_NE(client, nullptr);

    EXPECT_EQ(root->text(QAccessible::Description), u"partly checked"_qs);
    EXPECT_EQ(client->text(QAccessible::Description), QString());
    EXPECT_EQ(driver.IndexOf(sample.Root).data(Qt::CheckStateRole), Qt::PartiallyChecked);
}

TEST_F(TfcTreeViewTest, ACascadeKeepsEveryRowInPlaceAndALayoutThatWasDue) {
    tree.OnToggleCheckbox = [this](TCheckTreeNode* node) {
        if (node == sample.Root)
            SetAllClientsChecked(tree, node->Checked());
    };
    TCheckTreeNode* zulu = sample.Clients[0];
    zulu->SetText(u"Zulu"_qs);
    // The view lays its rows out in the new order later; the cascade comes first.
    tree.AlphaSort();
    tree.ToggleCheckbox(sample.Root);
    QCoreApplication::processEvents();

    const QRect zuluRow = view.visualRect(driver.IndexOf(zulu));
    EXPECT_GT(zuluRow.top(), view.visualRect(driver.IndexOf(sample.Clients[2])).top());
    EXPECT_EQ(view.indexAt(zuluRow.center()), driver.IndexOf(zulu));
    EXPECT_TRUE(driver.ShowsOpen(zulu));
    EXPECT_EQ(driver.IndexOf(zulu->Child(1)).data(Qt::CheckStateRole), Qt::Checked);

    driver.ClickBox(zulu->Child(1));
    EXPECT_FALSE(zulu->Child(1)->Checked());
}

// Enough clients to scroll, the view scrolled half-way down.
class TfcTreeViewScrollTest : public TfcTreeViewTest {
protected:
    void SetUp() override {
        TfcTreeViewTest::SetUp();
        for (int i = 0; i < 60; ++i)
            tree.AddChild(sample.Root, u"Client %1"_qs.arg(i, 2, 10, QChar(u'0')));
        QCoreApplication::processEvents();
    }

    // Below the selected row, which the view scrolled to when the program selected it.
    void ScrollHalfWay() {
        QCoreApplication::processEvents();
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
        scrolled = view.verticalScrollBar()->value();
        ASSERT_GT(scrolled, 0);
    }

    int scrolled = 0;
};

TEST_F(TfcTreeViewScrollTest, AResetKeepsTheScrollPositionExpansionAndSelection) {
    tree.SetSelected(sample.Clients[1]->Child(0));
    ScrollHalfWay();
    QSignalSpy reset(view.model(), &QAbstractItemModel::modelReset);
    {
        const TTreeUpdate update(tree);
        tree.AddChild(sample.Root, u"Client 99"_qs);
        tree.AlphaSort();
    }
    QCoreApplication::processEvents();

    // One reset withholds the rows during the bracket, one shows them again.
    EXPECT_EQ(reset.count(), 2);
    EXPECT_EQ(view.verticalScrollBar()->value(), scrolled);
    EXPECT_TRUE(driver.ShowsOpen(sample.Clients[0]));
    EXPECT_FALSE(driver.ShowsOpen(sample.Clients[0]->Child(0)));
    EXPECT_EQ(view.currentIndex(), driver.IndexOf(sample.Clients[1]->Child(0)));
    EXPECT_EQ(Changed.size(), 1);
}

TEST_F(TfcTreeViewScrollTest, TheExpansionAfterAResetServesTheEventLoopWithNoRowLaidOut) {
    view.SetListingServiceMs(0);
    // A tick of the served event loop sees no row laid out yet; its first removes a client,
    // which the expansion must not walk into.
    int ticks = 0;
    int rowsLaidOut = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (view.visualRect(driver.IndexOf(sample.Clients[0]->Child(0))).isValid())
            ++rowsLaidOut;
        if (++ticks == 1)
            tree.Delete(sample.Clients[1]);
    });
    ticker.start();
    {
        const TTreeUpdate update(tree);
        tree.AddChild(sample.Root, u"Client 99"_qs);
        tree.AlphaSort();
    }
    ticker.stop();

    EXPECT_GT(ticks, 0);
    EXPECT_EQ(rowsLaidOut, 0);
    EXPECT_TRUE(driver.ShowsOpen(sample.Root));
    EXPECT_TRUE(driver.ShowsOpen(sample.Clients[0]));
    EXPECT_TRUE(driver.ShowsOpen(sample.Clients[2]));
    EXPECT_TRUE(view.visualRect(driver.IndexOf(sample.Clients[2]->Child(0))).isValid());
}

namespace {

// The rows the view shows, from the top down by the view's own layout, against the nodes of
// the tree in pre-order below open nodes; and each node with children open in the view as it is
// in the tree.
void ExpectViewShowsTree(TfcTreeView& view, const TTreeViewDriver& driver) {
    const TCheckTree& tree = view.Tree();
    QStringList expected;
    for (TCheckTreeNode* node = tree.FirstNode(); node; node = NextRowNode(node)) {
        expected << node->Text();
        if (node->HasChildren()) {
            EXPECT_EQ(driver.ShowsOpen(node), node->Expanded()) << node->Text().toStdString();
        }
    }
    QStringList shown;
    for (QModelIndex row = view.model()->index(0, 0); row.isValid(); row = view.indexBelow(row))
        shown << row.data().toString();
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(view.currentIndex(), driver.IndexOf(tree.Selected()));
    EXPECT_TRUE(view.selectionModel()->isSelected(view.currentIndex()) || !tree.Selected());
}

// A change of the tree's structure made by one tick of the event loop that the expansion after a
// reset serves; false once it has made all of its changes.
using TServedChange = std::function<bool(TCheckTree& tree, const TSampleTree& sample, int tick)>;

struct TServedChangeCase {
    const char* Name;
    TServedChange Change;
};

void PrintTo(const TServedChangeCase& changeCase, std::ostream* out) {
    *out << changeCase.Name;
}

TCheckTreeNode* AddOpenClient(TCheckTree& tree, TCheckTreeNode* root, const QString& name) {
    TCheckTreeNode* client = tree.AddChild(root, name);
    AddSampleProjects(tree, client);
    client->Expand();
    client->Child(1)->Expand();
    return client;
}

} // namespace

// The view scrolled half-way with a task selected, reset by a bracket while every serving of the
// expansion that follows is a tick of a timer that may change the tree.
class TfcTreeViewServedChangeTest : public TfcTreeViewScrollTest {
protected:
    // False when the change still had changes to make as the expansion ended.
    bool ResetWhileServing(const TServedChange& change) {
        view.SetListingServiceMs(0);
        sample.Clients[1]->Child(0)->Expand();
        tree.SetSelected(sample.Clients[1]->Child(0)->Child(1));
        ScrollHalfWay();
        int ticks = 0;
        bool changing = true;
        QTimer ticker;
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (changing)
                changing = change(tree, sample, ++ticks);
        });
        ticker.start();
        {
            const TTreeUpdate update(tree);
            tree.AddChild(sample.Root, u"Client 99"_qs);
            tree.AlphaSort();
        }
        return !changing;
    }

    // Where a reset leaves it, unless the tree has become too short for it.
    void ExpectScrollPositionKept() {
        EXPECT_EQ(view.verticalScrollBar()->value(),
                  std::min(scrolled, view.verticalScrollBar()->maximum()));
    }
};

class TfcTreeViewServedChangesTest : public TfcTreeViewServedChangeTest,
                                     public ::testing::WithParamInterface<TServedChangeCase> {};

// The expansion after a reset serves the event loop after every open node here; a change of the
// tree's structure meanwhile starts it again, and the view ends showing the tree as it is then.
TEST_P(TfcTreeViewServedChangesTest, TheViewEndsShowingTheTreeAsItIsThen) {
    EXPECT_TRUE(ResetWhileServing(GetParam().Change)) << "fewer servings than changes";
    ExpectViewShowsTree(view, driver);
    ExpectScrollPositionKept();
    QCoreApplication::processEvents();
    ExpectViewShowsTree(view, driver);
    ExpectScrollPositionKept();
}

// Another reset inside a serving of the expansion shows the tree again as it is then.
TEST_F(TfcTreeViewServedChangeTest, ABracketEndingMeanwhileKeepsTheScrollPosition) {
    EXPECT_TRUE(ResetWhileServing([](TCheckTree& changed, const TSampleTree& nodes, int) {
        const TTreeUpdate update(changed);
        AddOpenClient(changed, nodes.Root, u"Client 98"_qs);
        changed.AlphaSort();
        return false;
    }));
    ExpectViewShowsTree(view, driver);
    QCoreApplication::processEvents();
    ExpectViewShowsTree(view, driver);
    ExpectScrollPositionKept();
}

INSTANTIATE_TEST_SUITE_P(
    Changes, TfcTreeViewServedChangesTest,
    ::testing::Values(
        // The first serving comes inside the first client's projects.
        TServedChangeCase{"TheClientBeingExpandedGoes",
                          [](TCheckTree& tree, const TSampleTree& sample, int) {
                              tree.Delete(sample.Clients[0]);
                              return false;
                          }},
        TServedChangeCase{"TheSelectedNodeGoes",
                          [](TCheckTree& tree, const TSampleTree&, int tick) {
                              if (tick == 2)
                                  tree.Delete(tree.Selected());
                              return tick < 2;
                          }},
        TServedChangeCase{"AnOpenClientComesBeforeTheOthers",
                          [](TCheckTree& tree, const TSampleTree& sample, int) {
                              tree.Delete(sample.Clients[2]);
                              AddOpenClient(tree, sample.Root, u"Aardvark"_qs);
                              tree.AlphaSort();
                              return false;
                          }},
        TServedChangeCase{"AClosedNodeGainsChildrenAndAnOpenOneLosesThem",
                          [](TCheckTree& tree, const TSampleTree& sample, int tick) {
                              if (tick == 1) {
                                  TCheckTreeNode* plain = sample.Root->Child(10);
                                  plain->Expand();
                                  AddSampleProjects(tree, plain);
                              } else if (tick == 3) {
                                  TCheckTreeNode* project = sample.Clients[1]->Child(1);
                                  while (project->HasChildren())
                                      tree.Delete(project->FirstChild());
                              }
                              return tick < 3;
                          }},
        TServedChangeCase{"EveryServingChangesItUntilTheSixth",
                          [](TCheckTree& tree, const TSampleTree& sample, int tick) {
                              if (tick % 2 == 1)
                                  AddOpenClient(tree, sample.Root, u"Extra %1"_qs.arg(tick));
                              else
                                  tree.Delete(sample.Root->Child(sample.Root->ChildCount() - 2));
                              return tick < 6;
                          }},
        TServedChangeCase{"TheTreeIsEmptied",
                          [](TCheckTree& tree, const TSampleTree&, int) {
                              tree.Clear();
                              return false;
                          }}),
    [](const auto& change) { return std::string(change.param.Name); });

TEST_F(TfcTreeViewScrollTest, ABracketJumpsOnlyToATopItemThatItSet) {
    ScrollHalfWay();
    {
        const TTreeUpdate update(tree);
        tree.AddChild(sample.Root, u"Client 99"_qs);
        tree.SetTopItem(sample.Clients[2]);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(view.indexAt(QPoint(1, 1)), driver.IndexOf(sample.Clients[2]));

    view.verticalScrollBar()->setValue(scrolled);
    {
        const TTreeUpdate update(tree);
        tree.AddChild(sample.Root, u"Client 98"_qs);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(view.verticalScrollBar()->value(), scrolled);
}

TEST_F(TfcTreeViewScrollTest, ACascadeKeepsTheScrollPositionAndSelection) {
    tree.OnToggleCheckbox = [this](TCheckTreeNode* node) {
        if (node == sample.Root)
            SetAllClientsChecked(tree, node->Checked());
    };
    tree.SetSelected(sample.Clients[1]);
    ScrollHalfWay();

    // The root's row is scrolled away.
    tree.ToggleCheckbox(sample.Root);
    QCoreApplication::processEvents();

    EXPECT_TRUE(sample.Clients[2]->Child(1)->Child(1)->Checked());
    EXPECT_EQ(view.verticalScrollBar()->value(), scrolled);
    EXPECT_EQ(view.currentIndex(), driver.IndexOf(sample.Clients[1]));
    EXPECT_TRUE(driver.ShowsOpen(sample.Clients[2]));
}

TEST_F(TfcTreeViewScrollTest, ABracketOfDataOnlyIsNoReset) {
    tree.SetSelected(sample.Clients[0]);
    ScrollHalfWay();
    QSignalSpy reset(view.model(), &QAbstractItemModel::modelReset);
    {
        const TTreeUpdate update(tree);
        sample.Clients[1]->SetExpanded(false);
        sample.Clients[0]->Child(0)->SetChecked(true);
        tree.SetSelected(sample.Clients[2]);
    }
    QCoreApplication::processEvents();

    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(view.verticalScrollBar()->value(), scrolled);
    EXPECT_FALSE(driver.ShowsOpen(sample.Clients[1]));
    EXPECT_EQ(view.currentIndex(), driver.IndexOf(sample.Clients[2]));
    EXPECT_EQ(driver.IndexOf(sample.Clients[0]->Child(0)).data(Qt::CheckStateRole), Qt::Checked);
}

TEST(TfcTreeViewInDesigner, APromotedViewComesWithItsTree) {
    QWidget form;
    Ui::PromotedTreeView ui;
    ui.setupUi(&form);

    ui.tvValidation->Tree().AddTopNode(u"All Selected Clients"_qs);

    EXPECT_EQ(ui.tvValidation->parentWidget(), &form);
    EXPECT_EQ(ui.tvValidation->model()->rowCount(), 1);
}

} // namespace
