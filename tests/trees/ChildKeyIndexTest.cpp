/*
 * Checks CompareKeys, and the key searches of TCheckTree, against plain reference versions written
 * here. A fixed table of key pairs covers the comparison. For the searches, TRandomTree makes
 * seeded random changes to a tree, and after a change the test asks the tree and the linear walks
 * the same questions and expects the same node pointers. A last test uses a small fixed tree to
 * search below a node, where a parent of nullptr means the top level.
 */
#include "CheckTree.h"
#include "KeyOrder.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <random>

namespace {

TEST(CompareKeys, OrdersOrdinallyByKey1ThenKey2) {
    struct TCase {
        QString key1a, key2a, key1b, key2b;
        int sign;
    };
    const TCase cases[] = {
        {u"10"_qs, u""_qs, u"9"_qs, u""_qs, -1},    // by character, not by number
        {u"B"_qs, u""_qs, u"a"_qs, u""_qs, -1},     // every upper-case letter before lower case
        {u"ab"_qs, u""_qs, u"a"_qs, u""_qs, 1},     // a prefix first
        {u""_qs, u"z"_qs, u"a"_qs, u""_qs, -1},     // the empty key first
        {u"a"_qs, u"2"_qs, u"a"_qs, u"10"_qs, 1},   // Key2 decides when Key1 is equal
        {u"a "_qs, u""_qs, u"a"_qs, u" "_qs, 1},    // blanks are kept, not trimmed
        {u"A"_qs, u"x"_qs, u"A"_qs, u"x"_qs, 0},    //
        {u"\u00e9"_qs, u""_qs, u"z"_qs, u""_qs, 1}, // character codes, not the locale
        // Characters above U+FFFF sort after U+E000..U+FFFF, whatever their UTF-16 units say.
        {u"\U0001F600"_qs, u""_qs, u"\uFF5E"_qs, u""_qs, 1},
        {u"\uE000"_qs, u""_qs, u"\U00010000"_qs, u""_qs, -1},
        {u"a"_qs, u"\U00010000"_qs, u"a"_qs, u"\uFFFF"_qs, 1},
        {u"\U0001F600"_qs, u""_qs, u"\U0001F601"_qs, u""_qs, -1},
        {u"\uD7FF"_qs, u""_qs, u"\U00010000"_qs, u""_qs, -1},
    };
    for (const TCase& c : cases) {
        const int result = CompareKeys(c.key1a, c.key2a, c.key1b, c.key2b);
        // Only the sign of the result counts, so it is reduced to -1, 0 or 1 first: a result of 7
        // becomes 1 - 0 = 1.
        EXPECT_EQ((result > 0) - (result < 0), c.sign)
            << c.key1a.toStdString() << " " << c.key2a.toStdString();
    }
}

// Key order computed from the characters themselves.
bool KeysBefore(const TCheckTreeNode* node, const QString& key1, const QString& key2) {
    // UCS-4 gives one number per character, so the vectors compare by code point. U+1F600 is D83D
    // DE00 in UTF-16 and would come before U+FF5E by units, but 1F600 is greater than FF5E here.
    const auto node1 = node->Key1().toUcs4(), other1 = key1.toUcs4();
    return node1 < other1 || (node1 == other1 && node->Key2().toUcs4() < key2.toUcs4());
}

// The searches answered without an index, one child after the other.
TCheckTreeNode* WalkFind(const TCheckTree& tree, const QString& key1, const QString& key2) {
    // With duplicate keys the first sibling in list order is the answer, whether or not the list
    // is sorted.
    for (TCheckTreeNode* node = tree.FirstNode(); node; node = node->NextSibling()) {
        if (node->Key1() == key1 && node->Key2() == key2)
            return node;
    }
    return nullptr;
}

TCheckTreeNode* WalkFindAfter(const TCheckTree& tree, int from, const QString& key1,
                              const QString& key2) {
    // Looks for a key strictly after the given one, so equal keys are passed over as well as
    // lesser ones. A start row at or past the count gives nullptr.
    for (int row = from; row < tree.TopCount(); ++row) {
        TCheckTreeNode* node = tree.TopNode(row);
        if (!KeysBefore(node, key1, key2) && (node->Key1() != key1 || node->Key2() != key2))
            return node;
    }
    return nullptr;
}

// Owns a tree and the generator that drives it. Keys come from two short lists, 12 by 6 or 72
// pairs, so duplicates and successful searches come up often.
class TRandomTree {
public:
    explicit TRandomTree(unsigned seed) : random_(seed) {}

    TCheckTree Tree;

    QString Key1() { return Pick(key1s_); }
    QString Key2() { return Pick(key2s_); }
    // Gives 0 to n - 1, so n must be at least 1; callers check for an empty tree before picking a
    // row.
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    // One random change. Most inserts go to their key place; the other changes put nodes out
    // of key order, which deletes then repair, so that the list is in key order about half of
    // the time, as a contacts tree always is.
    void Change() {
        // Taken before the change. When it is 0, choices 53 to 79 fall through to the repair loop,
        // which then has nothing to do.
        const int top = Tree.TopCount();
        const int choice = Below(100);
        if (choice < 50) {
            const QString key1 = Key1(), key2 = Key2();
            // The search yields the first node that sorts after the new keys, so the new one lands
            // behind its equals: adding A to 1, A, b puts it before b. The node is already in the
            // tree when its keys are set, so the searches must also follow later key changes.
            TCheckTreeNode* node =
                Tree.InsertBefore(Tree.FindChildAfterKeys(nullptr, 0, key1, key2), Key1());
            node->SetKey1(key1);
            node->SetKey2(key2);
        } else if (choice < 53) {
            // Ignores key order: three times in four the place is a random existing node,
            // otherwise nullptr.
            TCheckTreeNode* node = Tree.InsertBefore(
                top > 0 && Below(4) > 0 ? Tree.TopNode(Below(top)) : nullptr, Key1());
            node->SetKey1(Key1());
            node->SetKey2(Key2());
        } else if (choice < 75 && top > 0) {
            Tree.Delete(Tree.TopNode(Below(top)));
        } else if (choice < 80 && top > 0) {
            TCheckTreeNode* node = Tree.TopNode(Below(top));
            if (Below(2))
                node->SetKey1(Key1());
            else
                node->SetKey2(Key2());
        } else if (choice < 98) {
            for (int row = 1; row < Tree.TopCount(); ++row) {
                // After a deletion the next node moves up into this row, so row steps back and the
                // loop compares that node with the same predecessor. With 1, B, 9, a, the 9 goes
                // and a is then checked against B.
                if (!InKeyOrder(row - 1, row))
                    Tree.Delete(Tree.TopNode(row--));
            }
        } else if (choice < 99) {
            Tree.AlphaSort();
        } else {
            Tree.Clear();
        }
    }

    bool InKeyOrder(int a, int b) const {
        const TCheckTreeNode* first = Tree.TopNode(a);
        const TCheckTreeNode* second = Tree.TopNode(b);
        // Equal keys count as in order, so duplicates don't make a list unsorted.
        return !KeysBefore(second, first->Key1(), first->Key2());
    }

    bool Sorted() const {
        // Comparing neighbours is enough, and a list of no or one node is sorted.
        for (int row = 1; row < Tree.TopCount(); ++row) {
            if (!InKeyOrder(row - 1, row))
                return false;
        }
        return true;
    }

private:
    QString Pick(const QStringList& list) {
        return list[static_cast<int>(random_() % static_cast<unsigned>(list.size()))];
    }

    std::mt19937 random_;
    const QStringList key1s_{u""_qs,  u"1"_qs,      u"10"_qs,     u"9"_qs,
                             u"A"_qs, u"a"_qs,      u"ab"_qs,     u"B"_qs,
                             u"b"_qs, u"\u00e9"_qs, u"\uFF5E"_qs, u"\U0001F600"_qs};
    const QStringList key2s_{u""_qs, u"0"_qs, u"00"_qs, u"1"_qs, u"x"_qs, u"X"_qs};
};

TEST(ChildKeyIndex, AnswersAsTheWalksDoOnRandomTrees) {
    int sortedSearches = 0;
    int unsortedSearches = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        TRandomTree random(seed);
        // Some trees are first searched only after many changes, when the index is built.
        const int quietChanges = seed % 3 == 0 ? 150 : 0;
        for (int step = 0; step < 400; ++step) {
            random.Change();
            if (step < quietChanges)
                continue;
            TCheckTree& tree = random.Tree;
            // Counts steps, not single queries. The 27 seeds without quiet changes give 400 steps
            // each and the other 13 give 250, so the two counters add up to 14050.
            ++(random.Sorted() ? sortedSearches : unsortedSearches);
            for (int query = 0; query < 4; ++query) {
                const QString key1 = random.Key1(), key2 = random.Key2();
                // Can be up to 5, beyond the end of a short list, which must give nullptr as the
                // walk does.
                const int from = random.Below(6);
                ASSERT_EQ(tree.FindChildByKeys(nullptr, key1, key2), WalkFind(tree, key1, key2))
                    << "seed " << seed << " step " << step;
                ASSERT_EQ(tree.FindChildAfterKeys(nullptr, from, key1, key2),
                          WalkFindAfter(tree, from, key1, key2))
                    << "seed " << seed << " step " << step << " from " << from;
            }
            // Inserts and deletes shift the nodes behind them, so each node's own Row() must still
            // match its position.
            for (int row = 0; row < tree.TopCount(); ++row)
                ASSERT_EQ(tree.TopNode(row)->Row(), row) << "seed " << seed << " step " << step;
        }
    }
    // Guards the test itself: if a change to the odds in Change() left the tree nearly always
    // sorted, or nearly never, one kind of list would go almost unchecked.
    EXPECT_GT(sortedSearches, 2000);
    EXPECT_GT(unsortedSearches, 2000);
}

TEST(ChildKeyIndex, SearchesTheChildrenOfANode) {
    TCheckTree tree;
    TCheckTreeNode* root = tree.AddTopNode(u"root"_qs);
    TCheckTreeNode* top = tree.AddTopNode(u"top"_qs);
    // Shares its key with two children of root, so a search that mixed up the two levels would
    // return the wrong node.
    top->SetKey1(u"c"_qs);
    for (const char* key : {"a", "c", "b", "c"}) {
        TCheckTreeNode* child = tree.AddChild(root, QString::fromLatin1(key));
        child->SetKey1(QString::fromLatin1(key));
    }

    EXPECT_EQ(tree.FindChildByKeys(root, u"c"_qs, u""_qs), root->Child(1));
    EXPECT_EQ(tree.FindChildByKeys(nullptr, u"c"_qs, u""_qs), top);
    // Out of key order: the first later child that sorts after "a", not the least such key.
    EXPECT_EQ(tree.FindChildAfterKeys(root, 0, u"a"_qs, u""_qs), root->Child(1));
    // Leaves a, b, c: the remaining c is now Child(2) and the first key after a is b at Child(1),
    // so answers from before the deletion no longer hold.
    tree.Delete(root->Child(1));
    EXPECT_EQ(tree.FindChildByKeys(root, u"c"_qs, u""_qs), root->Child(2));
    EXPECT_EQ(tree.FindChildAfterKeys(root, 0, u"a"_qs, u""_qs), root->Child(1));
    // The children go with root, and the top-level search must still find top, now in the first
    // row.
    tree.Delete(root);
    EXPECT_EQ(tree.FindChildByKeys(nullptr, u"c"_qs, u""_qs), top);
}

} // namespace
