/*
 * Exercises a tree of checkable nodes through its public calls: structure and rows, events to the
 * program, reports to an observer, sorting by locale, and the life of nodes removed during an
 * event. Two recorders turn events and reports into short texts, which the tests compare with
 * exact lists, so order and number count as well as content. The random tests keep plain vectors
 * of node pointers or texts beside the tree and compare them with a walk of it. Tests that change
 * the default locale set it back to the system's, since it is shared by the whole process.
 */
#include "CheckTree.h"

#include <QCollator>
#include <QLocale>
#include <QScopeGuard>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <stdexcept>
#include <utility>

namespace {

// The tree's shape by texts: siblings separated by commas, children in brackets.
QString Shape(const TCheckTreeNode* first) {
    // Goes down only where a node has children, so a leaf gets no brackets: a node a with the
    // children a1 and a2, the latter with a child a2x, gives "a(a1,a2(a2x))". A null first node
    // gives an empty text, which ends the recursion and covers an empty tree.
    QStringList parts;
    for (const TCheckTreeNode* node = first; node; node = node->NextSibling()) {
        QString part = node->Text();
        if (node->HasChildren())
            part += u'(' + Shape(node->FirstChild()) + u')';
        parts << part;
    }
    return parts.join(u',');
}

QString Shape(const TCheckTree& tree) {
    return Shape(tree.FirstNode());
}

// Follows NextNode alone, while Shape follows siblings and children, so comparing both checks two
// separate ways through the same tree.
QStringList PreOrder(const TCheckTree& tree) {
    QStringList texts;
    for (const TCheckTreeNode* node = tree.FirstNode(); node; node = node->NextNode())
        texts << node->Text();
    return texts;
}

// Writes each notification as a short text.
class TRecordingObserver : public TCheckTreeObserver {
public:
    // Public so that a test can clear what its preparations reported and compare only what comes
    // after.
    QStringList Log;
    // Lets a test look at the tree at the very moment a reset begins. It may stay empty.
    std::function<void()> OnResetBegun;

    // The new node does not exist for the observer yet, so the report names its place: "insert -
    // 0" is row 0 of the top level, "insert b 0" the first child of b.
    void NodeAboutToBeInserted(TCheckTreeNode* parent, int row) override {
        Log << u"insert %1 %2"_qs.arg(Name(parent)).arg(row);
    }
    void NodeInserted(TCheckTreeNode* node) override { Log << u"inserted "_qs + node->Text(); }
    void NodeAboutToBeRemoved(TCheckTreeNode* node) override {
        Log << u"remove "_qs + node->Text();
    }
    // By now the node is gone from its list, so only its former parent and row are written. Its
    // text stands in the "remove" entry before.
    void NodeRemoved(TCheckTreeNode* parent, int row) override {
        Log << u"removed %1 %2"_qs.arg(Name(parent)).arg(row);
    }
    void NodeChanged(TCheckTreeNode* node, TNodeChanges what) override {
        QString line = u"changed "_qs + node->Text();
        // One report may carry several flags. They are written in the order of this table,
        // whatever order they were set in, which keeps the expected texts fixed.
        const std::pair<TNodeChange, const char*> names[] = {{TNodeChange::Text, "text"},
                                                             {TNodeChange::Checked, "checked"},
                                                             {TNodeChange::Grayed, "grayed"},
                                                             {TNodeChange::ShowCheckbox, "box"}};
        for (const auto& [change, name] : names) {
            if (what.testFlag(change))
                line += u' ' + QLatin1String(name);
        }
        Log << line;
    }
    void NodeExpandedChanged(TCheckTreeNode* node) override {
        Log << u"expanded "_qs + node->Text();
    }
    void SelectionChanged(TCheckTreeNode* node) override { Log << u"selected "_qs + Name(node); }
    void TopItemSet(TCheckTreeNode* node) override { Log << u"top "_qs + node->Text(); }
    void OrderAboutToChange() override { Log << u"order"_qs; }
    void OrderChanged() override { Log << u"ordered"_qs; }
    void ResetBegun() override {
        Log << u"reset"_qs;
        // Called after "reset" has been logged, so a callback that reads the log already finds
        // that entry.
        if (OnResetBegun)
            OnResetBegun();
    }
    void ResetEnded() override { Log << u"reset done"_qs; }
    void DataChanged() override { Log << u"data"_qs; }
    void ChangesEnded() override { Log << u"end"_qs; }

private:
    // A null node is written as "-": as a parent it means the top level, as a selection it means
    // none.
    static QString Name(const TCheckTreeNode* node) { return node ? node->Text() : u"-"_qs; }
};

// Counts the events of a tree by node text.
struct TEventLog {
    QStringList Toggled;
    QStringList Changed;

    // Takes over both handlers of the tree, replacing any set before, and records only what
    // happens from here on, so tests often create it after their setup. The handlers keep a
    // pointer to this object: it must stay in place for as long as the tree fires events.
    explicit TEventLog(TCheckTree& tree) {
        tree.OnToggleCheckbox = [this](TCheckTreeNode* node) {
            // The sign is read inside the event, so it shows the state after the change: "p+"
            // means p has just become checked.
            Toggled << node->Text() + (node->Checked() ? u"+"_qs : u"-"_qs);
        };
        tree.OnChange = [this](TCheckTreeNode* node) {
            Changed << (node ? node->Text() : u"-"_qs);
        };
    }
};

TEST(CheckTreeStructure, AddsInsertsAndWalksInPreOrder) {
    TCheckTree tree;
    TCheckTreeNode* a = tree.AddTopNode(u"a"_qs);
    TCheckTreeNode* c = tree.AddTopNode(u"c"_qs);
    tree.InsertBefore(c, u"b"_qs);
    // Without a node to insert before, the new one goes to the end of the top level.
    tree.InsertBefore(nullptr, u"d"_qs);
    TCheckTreeNode* a2 = tree.AddChild(a, u"a2"_qs);
    // The parent comes from the node given: a1 lands under a, and a2 moves from row 0 to row 1.
    tree.InsertBefore(a2, u"a1"_qs);
    TCheckTreeNode* a2x = tree.AddChild(a2, u"a2x"_qs);
    tree.AddChild(c, u"c1"_qs);

    EXPECT_EQ(Shape(tree), u"a(a1,a2(a2x)),b,c(c1),d"_qs);
    EXPECT_EQ(PreOrder(tree).join(u' '), u"a a1 a2 a2x b c c1 d"_qs);
    // Count covers every level: a, a1, a2, a2x, b, c, c1 and d make 8.
    EXPECT_EQ(tree.Count(), 8);
    EXPECT_EQ(a2x->Level(), 2);
    EXPECT_EQ(a2x->Parent(), a2);
    EXPECT_EQ(a->Parent(), nullptr);
    EXPECT_TRUE(a2->HasChildren());
    EXPECT_FALSE(a2x->HasChildren());
    EXPECT_EQ(c->Row(), 2);
    EXPECT_EQ(a2->Row(), 1);
}

// A new node has no check box, so a test of the user's toggle has to call SetShowCheckbox first.
// Adding a node does not select it either.
TEST(CheckTreeStructure, NewNodeStartsEmptyUncheckedAndCollapsed) {
    TCheckTree tree;
    const TCheckTreeNode* node = tree.AddTopNode(u"n"_qs);
    EXPECT_TRUE(node->Key1().isEmpty());
    EXPECT_TRUE(node->Key2().isEmpty());
    EXPECT_FALSE(node->Checked());
    EXPECT_FALSE(node->ShowCheckbox());
    EXPECT_FALSE(node->Grayed());
    EXPECT_FALSE(node->Expanded());
    EXPECT_EQ(tree.Selected(), nullptr);
}

TEST(CheckTreeStructure, DeleteRemovesTheSubtreeAndClearEverything) {
    TCheckTree tree;
    TCheckTreeNode* a = tree.AddTopNode(u"a"_qs);
    tree.AddChild(tree.AddChild(a, u"a1"_qs), u"a1x"_qs);
    TCheckTreeNode* b = tree.AddTopNode(u"b"_qs);
    tree.AddChild(b, u"b1"_qs);

    // Takes a, a1 and a1x in one call: of five nodes b and b1 remain, and b moves up from row 1 to
    // row 0.
    tree.Delete(a);
    EXPECT_EQ(Shape(tree), u"b(b1)"_qs);
    EXPECT_EQ(tree.Count(), 2);
    EXPECT_EQ(b->Row(), 0);

    tree.Clear();
    EXPECT_EQ(tree.Count(), 0);
    EXPECT_EQ(tree.FirstNode(), nullptr);
}

TEST(CheckTreeStructure, RowsStayRightAfterInsertsAndDeletesInTheMiddle) {
    TCheckTree tree;
    std::vector<TCheckTreeNode*> nodes;
    for (int i = 0; i < 6; ++i)
        nodes.push_back(tree.AddTopNode(QString::number(i)));
    // The node pointers stay good while rows shift around them. The list becomes 0,1,x,2,3,4,5,
    // then loses 4, then gets y in front, which gives the seven rows checked below.
    tree.InsertBefore(nodes[2], u"x"_qs);
    tree.Delete(nodes[4]);
    tree.InsertBefore(nodes[0], u"y"_qs);
    EXPECT_EQ(Shape(tree), u"y,0,1,x,2,3,5"_qs);
    for (int row = 0; row < tree.TopCount(); ++row)
        EXPECT_EQ(tree.TopNode(row)->Row(), row);
}

// A long list changed at random rows, against a plain vector of the same nodes: the tree keeps
// long lists in chunks, which split and go as nodes come and go.
TEST(CheckTreeStructure, LongListsStayInOrderWhereverTheyChange) {
    // A fixed seed makes a failing run repeatable.
    std::mt19937 random(7);
    // Gives a number from 0 to n - 1. n must not be 0, because n - 1 would wrap round to the
    // largest value, so callers test for an empty list or add one.
    const auto below = [&random](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    TCheckTree tree;
    TCheckTreeNode* parent = tree.AddTopNode(u"parent"_qs);
    std::vector<TCheckTreeNode*> expected;
    // An ASSERT inside a lambda leaves only the lambda, so each call is wrapped in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well. The check compares three views of the
    // list: lookup by row, a node's own row, and the walk from sibling to sibling.
    const auto check = [&] {
        ASSERT_EQ(parent->ChildCount(), static_cast<int>(expected.size()));
        const TCheckTreeNode* walked = parent->FirstChild();
        for (std::size_t row = 0; row < expected.size(); ++row) {
            ASSERT_EQ(parent->Child(static_cast<int>(row)), expected[row]) << row;
            ASSERT_EQ(expected[row]->Row(), static_cast<int>(row));
            ASSERT_EQ(walked, expected[row]) << row;
            walked = walked->NextSibling();
        }
        ASSERT_EQ(walked, nullptr);
        // The extra one is the parent itself.
        ASSERT_EQ(tree.Count(), static_cast<int>(expected.size()) + 1);
    };
    for (int step = 0; step < 6000; ++step) {
        // Grows to about a thousand nodes, shrinks to none, grows again.
        const bool growing = (step / 1500) % 2 == 0;
        const std::size_t choice = below(10);
        // An empty list always gets a node, whatever the draw, because there is no row to delete.
        if (expected.empty() || (growing ? choice < 7 : choice < 3)) {
            // One more than the size, so that the place behind the last node can be drawn too. No
            // node stands there to insert before, so AddChild appends instead.
            const std::size_t row = below(expected.size() + 1);
            // Of one length, so that every collation sorts them as numbers.
            const QString text = u"%1"_qs.arg(step, 5, 10, QChar(u'0'));
            TCheckTreeNode* node = row == expected.size() ? tree.AddChild(parent, text)
                                                          : tree.InsertBefore(expected[row], text);
            expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(row), node);
        } else {
            const std::size_t row = below(expected.size());
            // The tree goes first, as it needs the pointer that the next line drops from the
            // vector.
            tree.Delete(expected[row]);
            expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(row));
        }
        // A check walks the whole list, so it runs only at steps 0, 97, 194 and so on, and once
        // more after the loop.
        if (step % 97 == 0) {
            ASSERT_NO_FATAL_FAILURE(check()) << "step " << step;
        }
    }
    ASSERT_NO_FATAL_FAILURE(check());

    // The texts are step numbers padded to five digits, such as 00042, each used once. Sorting
    // thus brings nodes from random rows back into the order of their creation, and no ties are
    // left to decide.
    tree.AlphaSort();
    std::stable_sort(
        expected.begin(), expected.end(),
        [](const TCheckTreeNode* a, const TCheckTreeNode* b) { return a->Text() < b->Text(); });
    ASSERT_NO_FATAL_FAILURE(check());
}

// Setting a state the node already has fires nothing, so four calls give two events. Checking the
// parent does not reach the child: the tree does not cascade by itself and leaves that to the
// handler.
TEST(CheckTreeEvents, CheckedFiresOnlyWhenItChanges) {
    TCheckTree tree;
    TEventLog events(tree);
    TCheckTreeNode* parent = tree.AddTopNode(u"p"_qs);
    TCheckTreeNode* child = tree.AddChild(parent, u"c"_qs);

    parent->SetChecked(true);
    parent->SetChecked(true);
    parent->SetChecked(false);
    child->SetChecked(false);

    EXPECT_EQ(events.Toggled, (QStringList{u"p+"_qs, u"p-"_qs}));
    EXPECT_FALSE(child->Checked());
}

// The program gets events for the checked state and the selection only. Changes of text, gray
// state, check box and expansion go to the observer.
TEST(CheckTreeEvents, ShowCheckboxGrayedAndExpandedFireNothing) {
    TCheckTree tree;
    TEventLog events(tree);
    TCheckTreeNode* node = tree.AddTopNode(u"n"_qs);

    node->SetShowCheckbox(true);
    node->SetGrayed(true);
    node->SetExpanded(true);
    node->SetText(u"m"_qs);

    EXPECT_TRUE(events.Toggled.isEmpty());
    EXPECT_TRUE(events.Changed.isEmpty());
    EXPECT_FALSE(node->Checked());
}

TEST(CheckTreeEvents, UserToggleInvertsFiresAndThenClearsGrayed) {
    TCheckTree tree;
    TCheckTreeNode* node = tree.AddTopNode(u"n"_qs);
    node->SetShowCheckbox(true);
    node->SetChecked(true);
    node->SetGrayed(true);
    QStringList seen;
    tree.OnToggleCheckbox = [&seen](TCheckTreeNode* toggled) {
        // Both flags are read during the event: "0 1" says that Checked has already been inverted
        // while Grayed still stands. A handler can therefore tell that the node was gray before
        // the toggle.
        seen << u"%1 %2"_qs.arg(toggled->Checked()).arg(toggled->Grayed());
    };

    tree.ToggleCheckbox(node);

    EXPECT_EQ(seen, QStringList{u"0 1"_qs});
    EXPECT_FALSE(node->Checked());
    EXPECT_FALSE(node->Grayed());
}

// Without a check box the user's toggle does nothing at all, so even the gray state stays.
// SetChecked, the program's own way, needs no check box.
TEST(CheckTreeEvents, UserCannotToggleANodeWithoutCheckbox) {
    TCheckTree tree;
    TEventLog events(tree);
    TCheckTreeNode* node = tree.AddTopNode(u"n"_qs);
    node->SetGrayed(true);

    tree.ToggleCheckbox(node);

    EXPECT_FALSE(node->Checked());
    EXPECT_TRUE(node->Grayed());
    EXPECT_TRUE(events.Toggled.isEmpty());
}

// Selecting a twice counts once, while dropping the selection is a change of its own and fires
// with a null node.
TEST(CheckTreeEvents, SelectionFiresOnChangeOnlyWhenItChanges) {
    TCheckTree tree;
    TEventLog events(tree);
    TCheckTreeNode* a = tree.AddTopNode(u"a"_qs);
    TCheckTreeNode* b = tree.AddTopNode(u"b"_qs);

    tree.SetSelected(a);
    tree.SetSelected(a);
    tree.SetSelected(b);
    tree.SetSelected(nullptr);

    EXPECT_EQ(events.Changed, (QStringList{u"a"_qs, u"b"_qs, u"-"_qs}));
    EXPECT_EQ(tree.Selected(), nullptr);
}

TEST(CheckTreeEvents, ClearDropsTheSelectionWithoutOnChange) {
    TCheckTree tree;
    tree.SetSelected(tree.AddTopNode(u"a"_qs));
    // Attached after the selection was made, so that only an event from Clear itself could appear
    // in the log.
    TEventLog events(tree);

    tree.Clear();

    EXPECT_EQ(tree.Selected(), nullptr);
    EXPECT_TRUE(events.Changed.isEmpty());
}

// Deleting the selected node (or its ancestor) moves the selection like a tree view does.
TEST(CheckTreeEvents, DeletingTheSelectionMovesIt) {
    // A null in "expected" means that the selection must stay where it is and no event may fire.
    struct TCase {
        const char* deleted;
        const char* selected;
        const char* expected;
    };
    const TCase cases[] = {
        {"a2", "a2", "a3"},   // next sibling
        {"a3", "a3", "a2"},   // previous sibling when last
        {"b1", "b1", "b"},    // parent when alone
        {"a", "a2", "b"},     // the selection lies inside the deleted subtree
        {"c", "c", "b"},      // top level, last
        {"a3", "a2", nullptr} // not affected: no OnChange
    };
    for (const TCase& c : cases) {
        TCheckTree tree;
        std::map<QString, TCheckTreeNode*> nodes;
        // With a null parent AddChild adds at the top level. The calls below build
        // a(a1,a2,a3),b(b1),c, where each text is also the key in the map.
        auto add = [&](TCheckTreeNode* parent, const char* text) {
            nodes[QString::fromLatin1(text)] = tree.AddChild(parent, QString::fromLatin1(text));
        };
        add(nullptr, "a");
        add(nodes[u"a"_qs], "a1");
        add(nodes[u"a"_qs], "a2");
        add(nodes[u"a"_qs], "a3");
        add(nullptr, "b");
        add(nodes[u"b"_qs], "b1");
        add(nullptr, "c");
        // Where a is deleted with a2 selected, the search for a new selection starts from the
        // deleted node: it goes to b, the sibling of a, and not to a3, which leaves the tree as
        // well.
        tree.SetSelected(nodes[QString::fromLatin1(c.selected)]);
        TEventLog events(tree);

        tree.Delete(nodes[QString::fromLatin1(c.deleted)]);

        SCOPED_TRACE(c.deleted);
        if (c.expected) {
            EXPECT_EQ(events.Changed, QStringList{QString::fromLatin1(c.expected)});
            EXPECT_EQ(tree.Selected()->Text(), QString::fromLatin1(c.expected));
        } else {
            EXPECT_TRUE(events.Changed.isEmpty());
            // Compares pointers, which is possible because in this case the selected node was not
            // deleted.
            EXPECT_EQ(tree.Selected(), nodes[QString::fromLatin1(c.selected)]);
        }
    }
}

// With no sibling and no parent to move to, the selection ends, and the program hears of it
// through one event with a null node.
TEST(CheckTreeEvents, DeletingTheOnlyNodeSelectsNone) {
    TCheckTree tree;
    TCheckTreeNode* only = tree.AddTopNode(u"only"_qs);
    tree.SetSelected(only);
    TEventLog events(tree);

    tree.Delete(only);

    EXPECT_EQ(events.Changed, QStringList{u"-"_qs});
    EXPECT_EQ(tree.Selected(), nullptr);
}

TEST(CheckTreeObserver, ReportsEachChangeOutsideAnUpdate) {
    TCheckTree tree;
    TRecordingObserver observer;
    tree.SetObserver(&observer);
    TEventLog events(tree);

    TCheckTreeNode* a = tree.AddTopNode(u"a"_qs);
    TCheckTreeNode* b = tree.InsertBefore(a, u"b"_qs);
    TCheckTreeNode* b1 = tree.AddChild(b, u"b1"_qs);
    b1->SetChecked(true);
    b1->SetChecked(true);
    // A key is not something the observer is told about, so this call leaves no entry, not even an
    // "end".
    b1->SetKey1(u"key"_qs);
    b->SetExpanded(true);
    tree.SetSelected(b1);
    tree.SetTopItem(b);
    // Brings the top level from b,a to a,b. That is why b, inserted at row 0, is removed from row
    // 1 below.
    tree.AlphaSort();
    // The selected b1 goes with its parent b. As b is last in its list, the selection moves to the
    // sibling before it, a, and this is reported only after the removal is complete.
    tree.Delete(b);

    // Each call of the program ends its reports; a call that changes nothing reports nothing.
    EXPECT_EQ(observer.Log, (QStringList{u"insert - 0"_qs,
                                         u"inserted a"_qs,
                                         u"end"_qs, //
                                         u"insert - 0"_qs,
                                         u"inserted b"_qs,
                                         u"end"_qs, //
                                         u"insert b 0"_qs,
                                         u"inserted b1"_qs,
                                         u"end"_qs, //
                                         u"changed b1 checked"_qs,
                                         u"end"_qs,
                                         u"expanded b"_qs,
                                         u"end"_qs, //
                                         u"selected b1"_qs,
                                         u"end"_qs,
                                         u"top b"_qs,
                                         u"end"_qs, //
                                         u"order"_qs,
                                         u"ordered"_qs,
                                         u"end"_qs, //
                                         u"remove b"_qs,
                                         u"removed - 1"_qs,
                                         u"selected a"_qs,
                                         u"end"_qs})); //
    // The top item was b, and deleting the node clears it.
    EXPECT_EQ(tree.TopItem(), nullptr);
}

TEST(CheckTreeObserver, ReportsOnlyTheOutermostUpdateBracket) {
    TCheckTree tree;
    TRecordingObserver observer;
    tree.SetObserver(&observer);

    // Two brackets are nested here. Inserts, a sort and a clear inside them shrink to one reset,
    // and its end is reported only when the outer bracket closes.
    tree.BeginUpdate();
    {
        TTreeUpdate inner(tree);
        TCheckTreeNode* a = tree.AddTopNode(u"a"_qs);
        a->SetChecked(true);
        tree.AlphaSort();
        tree.Clear();
        tree.AddTopNode(u"b"_qs);
    }
    EXPECT_TRUE(tree.Updating());
    tree.EndUpdate();
    // One EndUpdate too many is ignored. The Clear that follows is reported at once, which shows
    // that the nesting count did not go below zero.
    tree.EndUpdate();
    tree.Clear();

    EXPECT_FALSE(tree.Updating());
    EXPECT_EQ(observer.Log, (QStringList{u"reset"_qs, u"reset done"_qs, u"end"_qs, //
                                         u"reset"_qs, u"reset done"_qs, u"end"_qs}));
}

// A root with the children b, a and c that show their check boxes, and an observer.
struct TObservedTree {
    // The observer is attached last, so building the tree leaves its log empty.
    TObservedTree() {
        Root = Tree.AddTopNode(u"root"_qs);
        for (const char* text : {"b", "a", "c"}) {
            TCheckTreeNode* child = Tree.AddChild(Root, QString::fromLatin1(text));
            child->SetShowCheckbox(true);
        }
        Tree.SetObserver(&Observer);
    }

    // Looks the node up by its present row, so the same call can give another node after a delete:
    // once a is gone, Child(1) is c.
    TCheckTreeNode* Child(int row) const { return Root->Child(row); }

    TCheckTree Tree;
    TRecordingObserver Observer;
    TCheckTreeNode* Root;
};

// Inherits the tree, the observer and the root, so tests use them by name. TObservedTree stays a
// type of its own because some tests need a fresh one for each case.
class CheckTreeObserverTest : public ::testing::Test, public TObservedTree {};

TEST_F(CheckTreeObserverTest, NodeChangedSaysWhatChanged) {
    const std::pair<void (*)(TCheckTreeNode*), const char*> cases[] = {
        {[](TCheckTreeNode* node) { node->SetText(u"x"_qs); }, "changed x text"},
        {[](TCheckTreeNode* node) { node->SetChecked(true); }, "changed b checked"},
        {[](TCheckTreeNode* node) { node->SetGrayed(true); }, "changed b grayed"},
        {[](TCheckTreeNode* node) { node->SetShowCheckbox(false); }, "changed b box"},
    };
    for (const auto& [change, expected] : cases) {
        // A new tree for each change keeps earlier changes out of its log. Reports come after the
        // change, which is why the first case names the new text x and not b.
        TObservedTree fresh;
        change(fresh.Child(0));
        EXPECT_EQ(fresh.Observer.Log, (QStringList{QString::fromLatin1(expected), u"end"_qs}));
    }
}

TEST_F(CheckTreeObserverTest, UserToggleEndsOnceAfterEveryEventItSetOff) {
    Child(0)->SetGrayed(true);
    Observer.Log.clear();
    // A cascade as the dialog's handler runs one: it changes, selects and removes other nodes.
    Tree.OnToggleCheckbox = [this](TCheckTreeNode* node) {
        // SetChecked on a and c fires this handler again. Without this line those inner calls
        // would run the cascade once more.
        if (node != Child(0))
            return;
        Child(1)->SetChecked(node->Checked());
        Child(2)->SetChecked(node->Checked());
        Tree.SetSelected(Child(2));
        Tree.Delete(Child(1));
    };

    Tree.ToggleCheckbox(Child(0));

    // Nested calls add their reports in the order they happen but no "end" of their own: the
    // single one belongs to the outermost call. The gray state of b is cleared after the handler
    // returns, so it comes last before that end.
    EXPECT_EQ(Observer.Log, (QStringList{u"changed b checked"_qs, u"changed a checked"_qs,
                                         u"changed c checked"_qs, u"selected c"_qs, u"remove a"_qs,
                                         u"removed root 1"_qs, u"changed b grayed"_qs, u"end"_qs}));
}

// The exception passes through SetChecked to the caller, yet "end" is still reported, and the
// check and the new text both stay.
TEST_F(CheckTreeObserverTest, ChangeEndsWhenAHandlerThrows) {
    Tree.OnToggleCheckbox = [this](TCheckTreeNode*) {
        Child(2)->SetText(u"d"_qs);
        throw std::runtime_error("handler failed");
    };

    EXPECT_THROW(Child(0)->SetChecked(true), std::runtime_error);

    EXPECT_EQ(Observer.Log,
              (QStringList{u"changed b checked"_qs, u"changed d text"_qs, u"end"_qs}));
    // A later change gets its report and its own "end", so the interrupted call left no nesting
    // behind. mid(3) skips the three entries compared above.
    Child(1)->SetText(u"e"_qs);
    EXPECT_EQ(Observer.Log.mid(3), (QStringList{u"changed e text"_qs, u"end"_qs}));
}

// Checks, texts, gray state, check boxes, expansion and selection all count as data, not
// structure. Seven such calls in nested brackets therefore give no reset and no single reports,
// only one "data" when the outer bracket closes.
TEST_F(CheckTreeObserverTest, BracketThatChangedOnlyDataEndsWithOneDataChanged) {
    Tree.BeginUpdate();
    {
        const TTreeUpdate inner(Tree);
        Child(0)->SetChecked(true);
        Child(1)->SetText(u"x"_qs);
        Child(1)->SetGrayed(true);
        Child(2)->SetShowCheckbox(false);
        Root->SetExpanded(true);
        Tree.SetSelected(Child(2));
        Tree.ToggleCheckbox(Child(1));
    }
    EXPECT_TRUE(Observer.Log.isEmpty());
    Tree.EndUpdate();

    EXPECT_EQ(Observer.Log, (QStringList{u"data"_qs, u"end"_qs}));
}

TEST_F(CheckTreeObserverTest, ResetBeginsJustBeforeTheBracketsFirstChangeOfStructure) {
    const std::pair<void (*)(TObservedTree&), const char*> changes[] = {
        {[](TObservedTree& t) { t.Tree.AddChild(t.Child(0), u"new"_qs); }, "insert"},
        {[](TObservedTree& t) { t.Tree.InsertBefore(t.Root, u"new"_qs); }, "insert before"},
        {[](TObservedTree& t) { t.Tree.Delete(t.Child(1)); }, "delete"},
        {[](TObservedTree& t) { t.Tree.AlphaSort(); }, "sort"},
        {[](TObservedTree& t) { t.Tree.Clear(); }, "clear"},
    };
    for (const auto& [change, name] : changes) {
        SCOPED_TRACE(name);
        TObservedTree t;
        QStringList seenAtReset;
        // Records the tree as an observer would find it during ResetBegun. It must still have its
        // old structure, since an observer may need to read it before the nodes change.
        t.Observer.OnResetBegun = [&t, &seenAtReset] {
            seenAtReset = PreOrder(t.Tree);
        };
        const QStringList before = PreOrder(t.Tree);
        const TTreeUpdate update(t.Tree);
        // Changes of data alone must not start a reset, so the log is still empty after these two
        // calls.
        t.Child(0)->SetChecked(true);
        t.Tree.SetSelected(t.Child(0));
        EXPECT_TRUE(t.Observer.Log.isEmpty());

        change(t);
        EXPECT_EQ(t.Observer.Log, QStringList{u"reset"_qs});
        EXPECT_EQ(seenAtReset, before);
        // Further changes of structure in the same bracket belong to the reset already begun and
        // add no second one.
        t.Tree.AddTopNode(u"more"_qs);
        t.Tree.Clear();
        // Closes the bracket of the guard by hand, so that the end can be checked while the guard
        // still lives. The BeginUpdate after the check gives the guard's destructor a bracket to
        // close.
        t.Tree.EndUpdate();
        EXPECT_EQ(t.Observer.Log, (QStringList{u"reset"_qs, u"reset done"_qs, u"end"_qs}));
        t.Tree.BeginUpdate();
    }
}

TEST_F(CheckTreeObserverTest, ChangesOfNothingReportNothing) {
    { const TTreeUpdate update(Tree); }
    // Each call here asks for what already holds: b is unchecked and has this text, nothing is
    // selected, and the root shows no check box to toggle.
    Child(0)->SetChecked(false);
    Child(0)->SetText(u"b"_qs);
    Tree.SetSelected(nullptr);
    Tree.ToggleCheckbox(Root);
    // A second tree shares the observer to show that clearing or sorting a tree without nodes is
    // silent too.
    TCheckTree empty;
    empty.SetObserver(&Observer);
    empty.Clear();
    empty.AlphaSort();

    EXPECT_TRUE(Observer.Log.isEmpty());
}

TEST_F(CheckTreeObserverTest, TopItemSetInABracketFollowsItsEnd) {
    {
        const TTreeUpdate update(Tree);
        // The request is held back until the bracket closes. It comes after "reset done" where
        // there is a reset, and alone it causes neither a reset nor a "data" entry.
        Tree.SetTopItem(Child(2));
    }
    EXPECT_EQ(Observer.Log, (QStringList{u"top c"_qs, u"end"_qs}));
    Observer.Log.clear();
    {
        const TTreeUpdate update(Tree);
        Tree.SetTopItem(Child(1));
        Tree.AddTopNode(u"new"_qs);
    }
    EXPECT_EQ(Observer.Log, (QStringList{u"reset"_qs, u"reset done"_qs, u"top a"_qs, u"end"_qs}));
    Observer.Log.clear();
    {
        // The node set as top item went again before the end.
        const TTreeUpdate update(Tree);
        // The held request must be dropped with its node, or the observer would be handed a node
        // that is no longer in the tree.
        Tree.SetTopItem(Child(1));
        Tree.Delete(Child(1));
    }
    EXPECT_EQ(Observer.Log, (QStringList{u"reset"_qs, u"reset done"_qs, u"end"_qs}));
}

// Unlike Delete, Clear reports no removals and no selection change. The one reset stands for the
// loss of all nodes and of the selection with them.
TEST_F(CheckTreeObserverTest, ClearIsOneResetWithoutSelectionReports) {
    Tree.SetSelected(Child(1));
    Observer.Log.clear();

    Tree.Clear();

    EXPECT_EQ(Observer.Log, (QStringList{u"reset"_qs, u"reset done"_qs, u"end"_qs}));
}

TEST_F(CheckTreeObserverTest, BracketInsideAToggleHandlerEndsWithTheToggle) {
    Tree.OnToggleCheckbox = [this](TCheckTreeNode* node) {
        // Checking the children fires the handler for each of them, and they must not open
        // brackets of their own.
        if (node != Root)
            return;
        const TTreeUpdate update(Tree);
        for (int row = 0; row < Root->ChildCount(); ++row)
            Child(row)->SetChecked(node->Checked());
    };
    Root->SetShowCheckbox(true);
    Observer.Log.clear();

    Tree.ToggleCheckbox(Root);

    // The toggle of the root is reported before the handler opens its bracket. Closing that
    // bracket reports "data", while "end" waits for the toggle, which is still the outermost call.
    EXPECT_EQ(Observer.Log, (QStringList{u"changed root checked"_qs, u"data"_qs, u"end"_qs}));
}

// A bracket holds back only the reports to the observer. The program's own events fire at once, so
// its handlers can rely on them during an update.
TEST(CheckTreeObserver, EventsStillFireInsideAnUpdate) {
    TCheckTree tree;
    TEventLog events(tree);
    TTreeUpdate update(tree);

    TCheckTreeNode* node = tree.AddTopNode(u"n"_qs);
    node->SetChecked(true);
    tree.SetSelected(node);

    EXPECT_EQ(events.Toggled, QStringList{u"n+"_qs});
    EXPECT_EQ(events.Changed, QStringList{u"n"_qs});
}

// The expected orders depend on the collation of the default locale, so it is fixed to US English
// for each test and set back to the system's afterwards.
class CheckTreeSort : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

TEST_F(CheckTreeSort, SortsEveryLevelByTextInLocaleOrder) {
    TCheckTree tree;
    TCheckTreeNode* b = tree.AddTopNode(u"Banana"_qs);
    tree.AddTopNode(u"cherry"_qs);
    TCheckTreeNode* a = tree.AddTopNode(u"apple"_qs);
    tree.AddChild(b, u"z"_qs);
    tree.AddChild(b, u"Y"_qs);
    tree.AddChild(b, u"x"_qs);
    tree.AddChild(a, u"\u00e9t\u00e9"_qs);
    tree.AddChild(a, u"ete"_qs);
    tree.AddChild(a, u"f"_qs);

    // Sorts the children of every node as well as the top level. Case decides only between texts
    // that are otherwise alike, so Y falls between x and z.
    tree.AlphaSort();

    // Ordinal order would put "Banana" first and "f" before "été".
    EXPECT_EQ(Shape(tree), u"apple(ete,\u00e9t\u00e9,f),Banana(x,Y,z),cherry"_qs);
    for (int row = 0; row < tree.TopCount(); ++row)
        EXPECT_EQ(tree.TopNode(row)->Row(), row);
}

TEST_F(CheckTreeSort, NodesOfEqualTextKeepTheirOrder) {
    TCheckTree tree;
    // The keys are given out of order, so a sort that looked at them would be noticed. The
    // expected result starts with an empty key, that of "before", which sorts ahead of "same".
    for (const char* key : {"3", "1", "2"}) {
        TCheckTreeNode* node = tree.AddTopNode(u"same"_qs);
        node->SetKey1(QString::fromLatin1(key));
    }
    tree.AddTopNode(u"before"_qs);

    tree.AlphaSort();

    QStringList keys;
    for (const TCheckTreeNode* node = tree.FirstNode(); node; node = node->NextSibling())
        keys << node->Key1();
    EXPECT_EQ(keys, (QStringList{QString(), u"3"_qs, u"1"_qs, u"2"_qs}));
}

// Between sorts nodes come, go and change their text, in long lists and short: each sort leaves
// every list as a stable sort of it by the current locale's collation would, also when the
// locale changed between sorts.
TEST_F(CheckTreeSort, EverySortLeavesWhatAStableSortOfEachListLeaves) {
    std::mt19937 random(11);
    const auto below = [&random](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    // Equal texts, texts equal but for case and accents, and one that Swedish sorts after "z".
    const QString texts[] = {u"apple"_qs, u"Apple"_qs,         u"\u00e4pple"_qs, u"banana"_qs,
                             u"ete"_qs,   u"\u00e9t\u00e9"_qs, u"zebra"_qs,      u"f"_qs};
    const auto text = [&] {
        return texts[below(std::size(texts))];
    };
    TCheckTree tree;
    std::vector<TCheckTreeNode*> nodes;
    // Remembers every node it adds, so that later rounds can pick one at random. A null parent
    // puts it at the top level.
    const auto add = [&](TCheckTreeNode* parent) {
        nodes.push_back(tree.AddChild(parent, text()));
        return nodes.back();
    };
    // Makes one long list of 300 top nodes and many short ones, as each top node gets 0 to 3
    // children.
    for (int i = 0; i < 300; ++i) {
        TCheckTreeNode* node = add(nullptr);
        for (std::size_t child = below(4); child > 0; --child)
            add(node);
    }
    // The order of every list, and of the lists below it.
    std::function<void(const TCheckTreeNode* first,
                       std::vector<std::vector<const TCheckTreeNode*>>&)>
        lists = [&](const TCheckTreeNode* first, auto& all) {
            // A list is filled completely before the second loop goes down, because the recursion
            // appends lists of its own and all.back() would then mean another one.
            all.emplace_back();
            for (const TCheckTreeNode* node = first; node; node = node->NextSibling())
                all.back().push_back(node);
            for (const TCheckTreeNode* node = first; node; node = node->NextSibling())
                if (node->HasChildren())
                    lists(node->FirstChild(), all);
        };
    for (int round = 0; round < 40; ++round) {
        // Halfway through, the locale changes to Swedish, where the text that begins with a-umlaut
        // moves behind "zebra". Lists untouched since the last sort must be ordered again too.
        if (round == 20)
            QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden));
        // Draws 0 to 11 changes, so some rounds sort again with nothing changed in between.
        for (std::size_t change = below(12); change > 0 && !nodes.empty(); --change) {
            TCheckTreeNode* node = nodes[below(nodes.size())];
            switch (below(4)) {
            case 0:
                add(below(2) ? node : nullptr);
                break;
            case 1:
                nodes.push_back(tree.InsertBefore(node, text()));
                break;
            case 2:
                node->SetText(text());
                break;
            default:
                // Forgets the node and all its descendants before the delete, because the climb
                // over Parent needs nodes that still exist. The climb starts at n itself, so the
                // deleted node is dropped too.
                std::erase_if(nodes, [&](const TCheckTreeNode* n) {
                    for (const TCheckTreeNode* up = n; up; up = up->Parent())
                        if (up == node)
                            return true;
                    return false;
                });
                tree.Delete(node);
            }
        }
        std::vector<std::vector<const TCheckTreeNode*>> expected;
        // Taken before the sort, since a stable result depends on the order in which equal texts
        // stood until then, including what earlier rounds left.
        lists(tree.FirstNode(), expected);
        tree.AlphaSort();
        // Made anew in each round so that it follows the default locale of that round.
        const QCollator collator;
        for (auto& list : expected)
            std::stable_sort(list.begin(), list.end(),
                             [&](const TCheckTreeNode* a, const TCheckTreeNode* b) {
                                 return collator.compare(a->Text(), b->Text()) < 0;
                             });
        for (const auto& list : expected) {
            std::vector<const TCheckTreeNode*> actual;
            const TCheckTreeNode* parent = list.front()->Parent();
            // The sort leaves nodes in their lists, so the parent of any member leads to the
            // list's present first node. No parent means the top level.
            for (const TCheckTreeNode* node = parent ? parent->FirstChild() : tree.FirstNode();
                 node; node = node->NextSibling())
                actual.push_back(node);
            ASSERT_EQ(actual, list) << "round " << round;
        }
    }
}

// A list in order stays, a short one is sorted by comparing texts, a long one by their sort keys:
// in every locale, the C locale too, each ends as a stable sort by the collator's sort keys puts
// it. In the C locale the keys order by code point (U+10000 after U+FF00), which a comparison
// of UTF-16 units would not, also past the first units that a long list is sorted by first.
TEST(CheckTreeSortByLocale, EveryListEndsAsAStableSortBySortKeys) {
    // The first unit of U+10000 in UTF-16 is D800, which is less than FF00, although the code
    // point is greater. Texts with these two thus tell an order by code point from an order by
    // units.
    const QString texts[] = {u"b"_qs, u"B"_qs, u"a"_qs, u"\u00e1"_qs, u"\uff00"_qs,
                             u"\U00010000"_qs, u"a "_qs, u"ab"_qs, u"\U00010000x"_qs, u"\uff00x"_qs,
                             u"10"_qs, u"9"_qs,
                             // Alike in their first eight units, apart after them.
                             u"abcdefgh"_qs, u"abcdefgh\U00010000"_qs, u"abcdefgh\uff00"_qs,
                             u"abcdefghi"_qs, u"abcdefgH"_qs};
    const QLocale locales[] = {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates),
                               QLocale(QLocale::Swedish, QLocale::Sweden)};
    std::mt19937 random(7);
    for (const QLocale& locale : locales) {
        QLocale::setDefault(locale);
        // Runs on every way out of the loop body, also when an ASSERT ends the test, so no later
        // test inherits this locale.
        const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::system()); });
        const QCollator collator;
        // There are 17 texts to draw from, so the lists of 40 are sure to hold equal ones, whose
        // order only a stable sort keeps.
        for (const int size : {2, 3, 15, 16, 17, 40}) {
            // Texts with their first places, in random order and in the order sought.
            std::vector<std::pair<QString, int>> shuffled;
            for (int i = 0; i < size; ++i)
                shuffled.emplace_back(texts[std::uniform_int_distribution<std::size_t>(
                                          0, std::size(texts) - 1)(random)],
                                      i);
            std::vector<std::pair<QString, int>> sorted = shuffled;
            std::stable_sort(sorted.begin(), sorted.end(), [&](const auto& a, const auto& b) {
                return collator.sortKey(a.first).compare(collator.sortKey(b.first)) < 0;
            });
            // The same result is sought from both starts: the shuffled list must be sorted, and
            // the sorted one must come through unchanged, equal texts included.
            for (const auto* added : {&shuffled, &sorted}) {
                TCheckTree tree;
                TCheckTreeNode* parent = tree.AddTopNode(u"parent"_qs);
                // The place travels in Key1, so that nodes with equal texts can be told apart when
                // the pairs are compared.
                for (const auto& [text, place] : *added)
                    tree.AddChild(parent, text)->SetKey1(QString::number(place));

                tree.AlphaSort();

                std::vector<std::pair<QString, int>> actual;
                for (const TCheckTreeNode* node = parent->FirstChild(); node;
                     node = node->NextSibling())
                    actual.emplace_back(node->Text(), node->Key1().toInt());
                ASSERT_EQ(actual, sorted) << locale.name().toStdString() << ", " << size
                                          << (added == &sorted ? " in order" : "");
            }
        }
    }
}

// A large tree, as Auto Select builds one, is searched for lists out of order by several threads
// at once: each list of every level still ends as a stable sort by the collator's sort keys puts
// it, in the C locale and under a collation.
TEST(CheckTreeSortByLocale, EveryListOfALargeTreeEndsAsAStableSortBySortKeys) {
    const QString texts[] = {u"b"_qs,  u"B"_qs,  u"a"_qs,          u"\u00e1"_qs,
                             u"ab"_qs, u"10"_qs, u"\U00010000"_qs, u"\uff00"_qs};
    std::mt19937 random(3);
    const auto text = [&] {
        return texts[std::uniform_int_distribution<std::size_t>(0, std::size(texts) - 1)(random)];
    };
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        QLocale::setDefault(locale);
        const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::system()); });
        TCheckTree tree;
        TCheckTreeNode* root = tree.AddTopNode(u"root"_qs);
        // Each client brings 1 + 2 + 2 nodes, so with the root there are 7000 * 5 + 1 = 35001.
        // That makes one list of 7000, 7000 lists of two and 14000 lists of one.
        for (int client = 0; client < 7000; ++client) {
            TCheckTreeNode* clientNode = tree.AddChild(root, text());
            for (int project = 0; project < 2; ++project)
                tree.AddChild(tree.AddChild(clientNode, text()), text());
        }
        // Every list as it was added, in the order that a stable sort by sort keys gives it.
        std::vector<std::vector<const TCheckTreeNode*>> expected;
        // Visits every node in pre-order and takes the list below it. The top level, where the
        // root stands alone, is left out, so each list collected has a parent and the comparison
        // below can use it unchecked.
        for (const TCheckTreeNode* owner = root; owner; owner = owner->NextNode()) {
            if (!owner->HasChildren())
                continue;
            auto& list = expected.emplace_back();
            for (const TCheckTreeNode* node = owner->FirstChild(); node; node = node->NextSibling())
                list.push_back(node);
        }
        const QCollator collator;
        for (auto& list : expected)
            std::stable_sort(list.begin(), list.end(), [&](const auto* a, const auto* b) {
                return collator.sortKey(a->Text()).compare(collator.sortKey(b->Text())) < 0;
            });

        tree.AlphaSort();

        for (const auto& list : expected) {
            std::vector<const TCheckTreeNode*> actual;
            for (const TCheckTreeNode* node = list.front()->Parent()->FirstChild(); node;
                 node = node->NextSibling())
                actual.push_back(node);
            ASSERT_EQ(actual, list)
                << locale.name().toStdString() << ", below " << list.front()->Parent()->Level();
        }
    }
}

// Handlers that take nodes out of the tree while an event runs: the code up the stack still
// holds those nodes, so they must stay valid (AddressSanitizer watches this).
TEST(CheckTreeRemovalInEvents, HandlerDeletesTheToggledNode) {
    TCheckTree tree;
    TCheckTreeNode* node = tree.AddTopNode(u"n"_qs);
    tree.AddChild(node, u"child"_qs);
    node->SetShowCheckbox(true);
    node->SetGrayed(true);
    tree.OnToggleCheckbox = [&tree](TCheckTreeNode* toggled) {
        tree.Delete(toggled);
    };

    // The handler removes the node while this call is still at work on it, and the call then
    // clears its gray state. That works only because nodes removed during an event are not freed
    // at once.
    tree.ToggleCheckbox(node);

    EXPECT_EQ(tree.Count(), 0);
    EXPECT_FALSE(node->InTree());
    // The removed subtree keeps its inner links, so the child can still be reached from its
    // parent.
    EXPECT_FALSE(node->FirstChild()->InTree());
    EXPECT_TRUE(node->Checked());
    EXPECT_FALSE(node->Grayed());
    EXPECT_EQ(node->NextSibling(), nullptr);
}

TEST(CheckTreeRemovalInEvents, HandlerClearsTheTreeDuringAWalk) {
    TCheckTree tree;
    for (int i = 0; i < 3; ++i) {
        TCheckTreeNode* node = tree.AddTopNode(QString::number(i));
        tree.AddChild(node, u"child"_qs);
    }
    int toggles = 0;
    tree.OnToggleCheckbox = [&](TCheckTreeNode*) {
        ++toggles;
        tree.Clear();
    };

    int visited = 0;
    // The first SetChecked clears the tree, yet the walk goes on to the child of node 0, since the
    // removed nodes keep their links. It ends there: a removed node leads to no sibling in the old
    // list, so nodes 1 and 2 are not visited.
    for (TCheckTreeNode* node = tree.FirstNode(); node; node = node->NextNode()) {
        node->SetChecked(true);
        ++visited;
    }

    // The walk goes on inside the removed first subtree, where nothing fires any more.
    EXPECT_EQ(toggles, 1);
    EXPECT_EQ(visited, 2);
    EXPECT_EQ(tree.Count(), 0);
}

TEST(CheckTreeRemovalInEvents, BuildingGoesOnHarmlesslyBelowARemovedNode) {
    TCheckTree tree;
    TRecordingObserver observer;
    tree.SetObserver(&observer);
    TCheckTreeNode* client = tree.AddTopNode(u"client"_qs);
    // Removes the client together with the project whose event is running, as a handler may do
    // while the calling code is still adding nodes below that project.
    tree.OnToggleCheckbox = [&tree](TCheckTreeNode* node) {
        tree.Delete(node->Parent());
    };
    TCheckTreeNode* project = tree.AddChild(client, u"project"_qs);
    observer.Log.clear();

    project->SetChecked(true);
    // Adding to a removed node, or inserting before one, still returns a usable node, so the
    // caller need not test for removal. That node is outside the tree too: checking it fires
    // nothing, and none of these calls is reported.
    TCheckTreeNode* task = tree.AddChild(project, u"task"_qs);
    task->SetChecked(true);
    TCheckTreeNode* earlier = tree.InsertBefore(project, u"earlier"_qs);

    EXPECT_FALSE(task->InTree());
    EXPECT_FALSE(earlier->InTree());
    // The level is counted within the removed branch: client 0, project 1, task 2.
    EXPECT_EQ(task->Level(), 2);
    EXPECT_EQ(tree.Count(), 0);
    EXPECT_EQ(observer.Log, (QStringList{u"changed project checked"_qs, u"remove client"_qs,
                                         u"removed - 0"_qs, u"end"_qs}));

    // Outside any event the removed nodes are freed at last.
    tree.Delete(tree.AddTopNode(u"other"_qs));
    EXPECT_EQ(tree.Count(), 0);
}

TEST(CheckTreeRemovalInEvents, HandlerOfOnChangeDeletesNodes) {
    TCheckTree tree;
    TCheckTreeNode* a = tree.AddTopNode(u"a"_qs);
    tree.AddTopNode(u"b"_qs);
    tree.SetSelected(a);
    // Deleting a moves the selection to b, whose event deletes b in turn. Nothing is left then,
    // and the last event comes with a null node, which the test for null stops.
    tree.OnChange = [&tree](TCheckTreeNode* selected) {
        if (selected)
            tree.Delete(selected);
    };

    tree.Delete(a);

    EXPECT_EQ(tree.Count(), 0);
    EXPECT_EQ(tree.Selected(), nullptr);
}

TEST(CheckTreeRemovalInEvents, RemovedNodeCannotBeSelected) {
    TCheckTree tree;
    TCheckTreeNode* a = tree.AddTopNode(u"a"_qs);
    tree.OnToggleCheckbox = [&tree](TCheckTreeNode* node) {
        tree.Delete(node);
        // Both calls name a node that has already left the tree and must be ignored, or the tree
        // would go on pointing to it after it is freed.
        tree.SetSelected(node);
        tree.SetTopItem(node);
    };

    a->SetChecked(true);

    EXPECT_EQ(tree.Selected(), nullptr);
    EXPECT_EQ(tree.TopItem(), nullptr);
}

#ifdef PDASELECT_POOL_POISONS
// Reads the node's content, which is the access that AddressSanitizer must catch once the node is
// freed.
qsizetype TextSize(const TCheckTreeNode* node) {
    return node->Text().size();
}

// A tree makes the room of its removed nodes again, but AddressSanitizer still reports a use of
// a node once it is freed; a node removed during an event lives on until the next removal
// outside one.
TEST(CheckTreeRemovalDeathTest, AUseOfAFreedNodeIsReported) {
    // In this style the child process runs the test binary again from the start instead of going
    // on from a fork, which suits a process that may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* name;
        // Each function returns a pointer to a node that has been freed by then. The caller may
        // only use it inside the death test.
        std::function<TCheckTreeNode*(TCheckTree& tree)> remove;
    } removals[] = {
        {"deleted",
         [](TCheckTree& tree) {
             TCheckTreeNode* node = tree.AddTopNode(u"a"_qs);
             tree.Delete(node);
             return node;
         }},
        {"below a deleted node",
         [](TCheckTree& tree) {
             TCheckTreeNode* parent = tree.AddTopNode(u"a"_qs);
             TCheckTreeNode* child = tree.AddChild(parent, u"b"_qs);
             tree.Delete(parent);
             return child;
         }},
        {"cleared",
         [](TCheckTree& tree) {
             TCheckTreeNode* node = tree.AddChild(tree.AddTopNode(u"a"_qs), u"b"_qs);
             tree.Clear();
             return node;
         }},
        {"deleted in an event, then freed by the next delete",
         [](TCheckTree& tree) {
             TCheckTreeNode* node = tree.AddTopNode(u"a"_qs);
             tree.OnToggleCheckbox = [&tree](TCheckTreeNode* toggled) {
                 tree.Delete(toggled);
             };
             node->SetChecked(true);
             tree.OnToggleCheckbox = nullptr;
             // The event is over, but nothing has been removed outside one since, so the node can
             // still be read. The delete on the next line is what frees it.
             EXPECT_EQ(node->Text(), u"a"_qs);
             tree.Delete(tree.AddTopNode(u"other"_qs));
             return node;
         }},
    };
    for (const auto& [name, remove] : removals) {
        SCOPED_TRACE(name);
        TCheckTree tree;
        TCheckTreeNode* freed = remove(tree);
        // The read happens in a child process, and the test passes only if that process dies with
        // this message in its error output.
        EXPECT_DEATH(TextSize(freed), "AddressSanitizer: use-after-poison");
    }
}
#endif

} // namespace
