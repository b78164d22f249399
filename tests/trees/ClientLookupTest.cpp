/*
 * Runs random adds, deletes, sorts and clears over a tree and, after each step, compares the
 * lookups with plain linear walks that state the expected answer. Both sides must give the same
 * node pointer or both null, so a lookup is held to the walk in whatever state the steps have left
 * the tree. TKeys draws the steps and the keys from one seeded generator, and a failure names the
 * seed and the step that led to it. One test does this on the top level of a contacts tree, the
 * other below the root of a validation tree.
 */
#include "ModuleFixture.h"
#include "TreeFunctions.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <random>

namespace {

// The lookups as plain walks over the siblings, one after the other.
TCheckTreeNode* WalkClientNode(TCheckTree& tree, const QString& clientID, const QString& engagement,
                               int clientLevel) {
    TCheckTreeNode* node = tree.FirstNode();
    // Level 1 means the children of the first top-level node, where a validation tree keeps its
    // clients. With an empty tree node stays null and the loop below does not run.
    if (clientLevel == 1 && node)
        node = node->FirstChild();
    for (; node; node = node->NextSibling()) {
        if (node->Key1() == clientID && node->Key2() == engagement)
            return node;
    }
    return nullptr;
}

TCheckTreeNode* WalkContactInsertPoint(TCheckTree& tree, const QString& clientID,
                                       const QString& engagement) {
    // Up to three nodes there is no client behind the fixed ones to insert before, so the answer
    // is null, which stands for the end of the list.
    if (tree.Count() <= 3)
        return nullptr;
    TCheckTreeNode* node = tree.FirstNode();
    // The first three are passed over by position, not by text, so this also holds after a sort
    // has moved the nodes.
    for (int skipped = 0; skipped < 3 && node; ++skipped)
        node = node->NextSibling();
    for (; node; node = node->NextSibling()) {
        if (QString::compare(node->Key1(), clientID, Qt::CaseSensitive) > 0)
            return node;
        if (node->Key1() == clientID && QString::compare(node->Key2(), engagement) > 0)
            return node;
    }
    return nullptr;
}

class TKeys {
public:
    explicit TKeys(unsigned seed) : random_(seed) {}

    QString ClientID() { return Pick(ids_); }
    QString Engagement() { return Pick(engagements_); }
    // Both bounds of the distribution are inclusive, so the result lies in 0 to n - 1. n must be
    // at least 1, which is why callers check that there is something to choose from.
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

private:
    QString Pick(const QStringList& list) { return list[Below(static_cast<int>(list.size()))]; }

    std::mt19937 random_;
    // The 15 IDs and 6 engagements make 90 pairs, few enough that 300 steps often hit a client
    // already present. Many differ only in case, in a blank or in length, and "10" sorts before
    // "9" as text.
    const QStringList ids_{u""_qs,  u"1"_qs,   u"10"_qs, u"9"_qs,  u"9 "_qs,
                           u"A"_qs, u"a"_qs,   u"ab"_qs, u"AB"_qs, u"B"_qs,
                           u"b"_qs, u"C 1"_qs, u"C1"_qs, u"c1"_qs, u"\u00c4"_qs};
    const QStringList engagements_{u""_qs, u"E"_qs, u"e"_qs, u"E1"_qs, u"E10"_qs, u"E2"_qs};
};

// Trees changed the ways the dialog changes them: clients added, removed one by one or all
// at once, and the tree sorted, which a contacts tree never is but a validation tree always.
class ClientLookups : public ::testing::Test {
protected:
    TTempFirm Firm;
    TConnectedModule Module{Firm.Folder()};
};

TEST_F(ClientLookups, ContactsTreeAnswersAsTheWalksDo) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        TKeys keys(seed);
        TCheckTree tree;
        for (int step = 0; step < 300; ++step) {
            const int choice = keys.Below(100);
            if (choice < 70) {
                AddContactClient(*Module, tree, u"n"_qs, keys.ClientID(), keys.Engagement(), false);
            } else if (choice < 92 && tree.TopCount() > 3) {
                // With five top-level nodes this picks row 3 or 4. When there is nothing behind
                // the first three, a draw from 70 to 91 falls through to the sort instead.
                tree.Delete(tree.TopNode(3 + keys.Below(tree.TopCount() - 3)));
                if (tree.Count() <= 3)
                    tree.Clear();
            } else if (choice < 97) {
                tree.AlphaSort();
            } else {
                tree.Clear();
            }
            for (int probe = 0; probe < 5; ++probe) {
                const QString id = keys.ClientID(), engagement = keys.Engagement();
                // The probes draw from the same pool as the adds, so they meet both present and
                // absent clients. ASSERT ends the test at the first difference, as later steps
                // would only repeat it.
                ASSERT_EQ(FindClientNode(tree, id, engagement, 0),
                          WalkClientNode(tree, id, engagement, 0))
                    << "seed " << seed << " step " << step;
                ASSERT_EQ(FindContactInsertPoint(tree, id, engagement),
                          WalkContactInsertPoint(tree, id, engagement))
                    << "seed " << seed << " step " << step;
            }
        }
    }
}

TEST_F(ClientLookups, ValidationTreeAnswersAsTheWalkDoes) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        TKeys keys(seed);
        TCheckTree tree;
        for (int step = 0; step < 300; ++step) {
            const int choice = keys.Below(100);
            // The root is fetched again in each step, because a clear in the step before may have
            // taken it away.
            TCheckTreeNode* root = tree.FirstNode();
            if (choice < 70) {
                AddValidationClient(*Module, tree, u"n"_qs, keys.ClientID(), keys.Engagement(),
                                    false);
            } else if (choice < 90 && root && root->HasChildren()) {
                // Only children of the root are deleted. The root may be left without any, a state
                // in which the level 1 lookup must answer null.
                tree.Delete(root->Child(keys.Below(root->ChildCount())));
            } else if (choice < 98) {
                tree.AlphaSort();
            } else {
                tree.Clear();
            }
            for (int probe = 0; probe < 5; ++probe) {
                const QString id = keys.ClientID(), engagement = keys.Engagement();
                ASSERT_EQ(FindClientNode(tree, id, engagement, 1),
                          WalkClientNode(tree, id, engagement, 1))
                    << "seed " << seed << " step " << step;
            }
        }
    }
}

} // namespace
