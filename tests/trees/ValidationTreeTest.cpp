/*
 * Checks how a validation tree is built and kept: one root, the clients below it, their open
 * projects below them and the open tasks at the bottom. The ValidationTree fixture fills a
 * temporary firm, connects a module to it and logs the toggles of its tree. Adding a client reads
 * its rows at once and fires the toggle handler while nodes are still being created, so errors and
 * handlers that interfere in the middle of building have tests of their own. The root's check box
 * follows the clients only when UpdateValidationRoot is called after a change.
 */
#include "BrokenQueries.h"
#include "Exception.h"
#include "ModuleFixture.h"
#include "TreeFunctions.h"
#include "TreeText.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// One client with open and completed projects and tasks, and a second engagement of the same
// client ID whose rows must not show under the first.
class ValidationTree : public ::testing::Test {
protected:
    ValidationTree() {
        // The last field marks a row as completed, so P3 and T3 must not show. T8 belongs to
        // project P1 of engagement E2; a task query that left out the engagement would list it
        // under the P1 of E1.
        Firm.Db.AddProject({u"C1"_qs, u"E1"_qs, u"P1"_qs, u"Audit"_qs, false});
        Firm.Db.AddProject({u"C1"_qs, u"E1"_qs, u"P2"_qs, u"Tax"_qs, false});
        Firm.Db.AddProject({u"C1"_qs, u"E1"_qs, u"P3"_qs, u"Old"_qs, true});
        Firm.Db.AddProject({u"C1"_qs, u"E2"_qs, u"P9"_qs, u"Other"_qs, false});
        Firm.Db.AddTask({u"C1"_qs, u"E1"_qs, u"P1"_qs, u"T1"_qs, u"Plan"_qs, false});
        Firm.Db.AddTask({u"C1"_qs, u"E1"_qs, u"P1"_qs, u"T2"_qs, u"Field"_qs, false});
        Firm.Db.AddTask({u"C1"_qs, u"E1"_qs, u"P1"_qs, u"T3"_qs, u"Done"_qs, true});
        Firm.Db.AddTask({u"C1"_qs, u"E2"_qs, u"P1"_qs, u"T8"_qs, u"Elsewhere"_qs, false});
        Tree.OnToggleCheckbox = [this](TCheckTreeNode* node) {
            Toggled << node->Text() + (node->Checked() ? u" on"_qs : u" off"_qs);
        };
    }

    TTempFirm Firm;
    TConnectedModule Module{Firm.Folder()};
    TCheckTree Tree;
    QStringList Toggled;
};

TEST_F(ValidationTree, NewClientComesWithItsOpenProjectsAndTasks) {
    TCheckTreeNode* client =
        AddValidationClient(*Module, Tree, u"Acme"_qs, u"C1"_qs, u"E1"_qs, true);

    EXPECT_EQ(TreeText(Tree), (QStringList{
                                  u"All Selected Clients {|} [x]"_qs,
                                  u"  C1 - E1 Acme {C1|E1} +"_qs,
                                  u"    P1 - Audit {P1|} [x]"_qs,
                                  u"      T1 - Plan {T1|} [x]"_qs,
                                  u"      T2 - Field {T2|} [x]"_qs,
                                  u"    P2 - Tax {P2|} [x]"_qs,
                              }));
    EXPECT_EQ(client, Tree.FirstNode()->FirstChild());
    // Each node created checked fires once, the root too.
    EXPECT_EQ(Toggled, (QStringList{u"All Selected Clients on"_qs, u"P1 - Audit on"_qs,
                                    u"T1 - Plan on"_qs, u"T2 - Field on"_qs, u"P2 - Tax on"_qs}));
}

TEST_F(ValidationTree, UncheckedClientFiresOnlyForTheRoot) {
    AddValidationClient(*Module, Tree, u"Acme"_qs, u"C1"_qs, u"E1"_qs, false);
    AddValidationClient(*Module, Tree, u"Beta"_qs, u"C2"_qs, u"E1"_qs, false);

    // The root is created checked with the first client whatever that client's state is, and the
    // second client finds it in place.
    EXPECT_EQ(Toggled, QStringList{u"All Selected Clients on"_qs});
    // The root, two clients and the four nodes P1, T1, T2 and P2 of the first client make 7. C2
    // has no rows and stays a leaf.
    EXPECT_EQ(Tree.Count(), 7);
}

TEST_F(ValidationTree, PresentClientIsReturnedUnchangedWithoutAQuery) {
    // Both values are tried because the argument must not matter for a client already in the tree:
    // true must not check its nodes, and false must not clear the one checked here.
    for (const bool checked : {false, true}) {
        TCheckTree tree;
        TCheckTreeNode* client =
            AddValidationClient(*Module, tree, u"Acme"_qs, u"C1"_qs, u"E1"_qs, false);
        client->FirstChild()->SetChecked(true);
        const QStringList before = TreeText(tree);
        // With the queries broken, the second call can succeed only by finding the client in the
        // tree. The object goes at the end of each pass, before the next pass has to read again.
        const TBrokenQueries broken(*Module);

        EXPECT_EQ(AddValidationClient(*Module, tree, u"Renamed"_qs, u"C1"_qs, u"E1"_qs, checked),
                  client);
        EXPECT_EQ(TreeText(tree), before) << checked;
    }
}

TEST_F(ValidationTree, ClientIdsDifferingInCaseAreDifferentClients) {
    TCheckTreeNode* lower = AddValidationClient(*Module, Tree, u"x"_qs, u"abc"_qs, u"E"_qs, false);
    TCheckTreeNode* upper = AddValidationClient(*Module, Tree, u"y"_qs, u"ABC"_qs, u"E"_qs, false);
    TCheckTreeNode* otherEngagement =
        AddValidationClient(*Module, Tree, u"z"_qs, u"abc"_qs, u"e"_qs, false);

    // Case separates clients in either key: ABC from abc, and engagement e from E.
    EXPECT_NE(lower, upper);
    EXPECT_NE(lower, otherEngagement);
    EXPECT_EQ(FindClientNode(Tree, u"ABC"_qs, u"E"_qs, 1), upper);
    EXPECT_EQ(FindClientNode(Tree, u"abc"_qs, u"E"_qs, 1), lower);
    // A trailing blank in the ID is part of the key, so it finds nothing.
    EXPECT_EQ(FindClientNode(Tree, u"abc "_qs, u"E"_qs, 1), nullptr);
    EXPECT_EQ(FindClientNode(Tree, u"Abc"_qs, u"E"_qs, 1), nullptr);
}

TEST_F(ValidationTree, FindClientNodeOnAnEmptyTreeOrAtAnotherLevel) {
    EXPECT_EQ(FindClientNode(Tree, u""_qs, u""_qs, 1), nullptr);
    EXPECT_EQ(FindClientNode(Tree, u""_qs, u""_qs, 0), nullptr);
    AddValidationClient(*Module, Tree, u"Acme"_qs, u"C1"_qs, u"E1"_qs, false);
    // Level 0 searches the top level, where only the root stands.
    EXPECT_EQ(FindClientNode(Tree, u"C1"_qs, u"E1"_qs, 0), nullptr);
    // The root has two empty keys, so a search for empty keys at level 0 returns it.
    EXPECT_EQ(FindClientNode(Tree, u""_qs, u""_qs, 0), Tree.FirstNode());
}

TEST_F(ValidationTree, FirmOptionsDecideWhatComesBelowAClient) {
    const struct {
        const char* name;
        std::uint8_t projects, tasks;
        QStringList below;
        bool rootCheckbox;
        TCheckCounts counts;
    } cases[] = {
        {"all on",
         1,
         1,
         {u"    P1 - Audit {P1|} [x]"_qs, u"      T1 - Plan {T1|} [x]"_qs,
          u"      T2 - Field {T2|} [x]"_qs, u"    P2 - Tax {P2|} [x]"_qs},
         true,
         {4, 4}},
        {"tasks off",
         1,
         0,
         {u"    P1 - Audit {P1|} [x]"_qs, u"    P2 - Tax {P2|} [x]"_qs},
         true,
         {2, 2}},
        {"projects off", 0, 1, {}, false, {0, 0}},
        {"any nonzero byte is on",
         7,
         0xFF,
         {u"    P1 - Audit {P1|} [x]"_qs, u"      T1 - Plan {T1|} [x]"_qs,
          u"      T2 - Field {T2|} [x]"_qs, u"    P2 - Tax {P2|} [x]"_qs},
         true,
         {4, 4}},
    };
    for (const auto& c : cases) {
        // The module is shared by the cases, so both options are set in each pass. Tasks hang
        // below projects, so with projects off none appear even though tasks are on.
        Module->ProjectsEnabled = c.projects;
        Module->TasksEnabled = c.tasks;
        TCheckTree tree;
        AddValidationClient(*Module, tree, u"Acme"_qs, u"C1"_qs, u"E1"_qs, true);
        // Adding a client does not settle the root's check box. This call hides it when no client
        // has anything below it, as in the case with projects off.
        UpdateValidationRoot(tree);
        TCheckCounts counts;
        CountValidationClients(tree, counts);

        const QStringList lines = TreeText(tree);
        // The first two lines are the root and the client, which are the same in each case. The
        // counts leave both out as well: "all on" gives two projects and two tasks, 4 in total.
        EXPECT_EQ(lines.mid(2), c.below) << c.name;
        EXPECT_EQ(tree.FirstNode()->ShowCheckbox(), c.rootCheckbox) << c.name;
        EXPECT_EQ(counts.Total, c.counts.Total) << c.name;
        EXPECT_EQ(counts.Checked, c.counts.Checked) << c.name;
    }
}

TEST_F(ValidationTree, EmptyClientNameLeavesATrailingBlank) {
    const TCheckTreeNode* client =
        AddValidationClient(*Module, Tree, u""_qs, u"C1"_qs, u"E1"_qs, false);
    // The blank before the name is written even when no name follows. It is the third blank of the
    // text, so ExtractClientName still finds its cut and returns an empty name.
    EXPECT_EQ(client->Text(), u"C1 - E1 "_qs);
}

TEST_F(ValidationTree, CheckChildrenByKeyChecksEveryMatch) {
    // A second project row with the ID P1 gets P1's tasks as well; empty IDs must not match
    // an empty key.
    Firm.Db.AddProject({u"C1"_qs, u"E1"_qs, u"P1"_qs, u"Audit again"_qs, false});
    Firm.Db.AddProject({u"C1"_qs, u"E1"_qs, u""_qs, u"Unnamed"_qs, false});
    // The task ID T1 now exists under P1 and P2, so a match on the task alone would check too
    // much. The case P2/T1 must reach Review and leave Plan unchecked.
    Firm.Db.AddTask({u"C1"_qs, u"E1"_qs, u"P2"_qs, u"T1"_qs, u"Review"_qs, false});
    Firm.Db.AddTask({u"C1"_qs, u"E1"_qs, u"P1"_qs, u""_qs, u"Untitled"_qs, false});
    // The key is compared with the projects and the subkey with the tasks of matching projects
    // only. So P2/TX checks just the project, PX/T1 checks nothing, and T1 as a key finds nothing
    // because it names a task. An empty key or subkey matches nothing, although a project and a
    // task with empty IDs exist.
    const struct {
        QString key, subKey;
        QStringList checked;
    } cases[] = {
        {u""_qs, u"T1"_qs, {}},
        {u"P1"_qs, u""_qs, {u"P1 - Audit"_qs, u"P1 - Audit again"_qs}},
        {u"P1"_qs,
         u"T1"_qs,
         {u"P1 - Audit"_qs, u"T1 - Plan"_qs, u"P1 - Audit again"_qs, u"T1 - Plan"_qs}},
        {u"P2"_qs, u"T1"_qs, {u"P2 - Tax"_qs, u"T1 - Review"_qs}},
        {u"P2"_qs, u"TX"_qs, {u"P2 - Tax"_qs}},
        {u"PX"_qs, u"T1"_qs, {}},
        {u"T1"_qs, u""_qs, {}},
        {u"p1"_qs, u""_qs, {}},
    };
    for (const auto& c : cases) {
        TCheckTree tree;
        TCheckTreeNode* client =
            AddValidationClient(*Module, tree, u"Acme"_qs, u"C1"_qs, u"E1"_qs, false);

        CheckChildrenByKey(client, c.key, c.subKey);

        QStringList checked;
        // The client is the only one in its tree, so following NextNode from its first child to
        // the end visits just its own projects and tasks.
        for (const TCheckTreeNode* node = client->FirstChild(); node; node = node->NextNode())
            if (node->Checked())
                checked << node->Text();
        EXPECT_EQ(checked, c.checked) << c.key.toStdString() << "/" << c.subKey.toStdString();
    }
}

TEST_F(ValidationTree, CheckChildrenByKeyOnALeafDoesNothing) {
    TCheckTreeNode* client =
        AddValidationClient(*Module, Tree, u"Acme"_qs, u"C1"_qs, u"E1"_qs, false);
    // The task's own key is T1, the key searched for below. Only the children of the given node
    // are compared, so the node itself must stay as it is.
    TCheckTreeNode* task = client->FirstChild()->FirstChild();
    Toggled.clear();

    CheckChildrenByKey(task, u"T1"_qs, u""_qs);

    EXPECT_TRUE(Toggled.isEmpty());
}

TEST_F(ValidationTree, SetAllClientsCheckedChangesOnlyCheckboxNodesThatDiffer) {
    AddValidationClient(*Module, Tree, u"Acme"_qs, u"C1"_qs, u"E1"_qs, false);
    AddValidationClient(*Module, Tree, u"Beta"_qs, u"C2"_qs, u"E1"_qs, false);
    TCheckCounts counts;
    CountValidationClients(Tree, counts);
    // The four are the projects and tasks of C1. The root and the clients do not count, and C2 has
    // nothing below it.
    EXPECT_EQ(counts.Total, 4);
    EXPECT_EQ(counts.Checked, 0);
    Toggled.clear();

    SetAllClientsChecked(Tree, true);
    CountValidationClients(Tree, counts);
    // The root was created checked and fires nothing; clients have no check box.
    EXPECT_EQ(Toggled.size(), 4);
    EXPECT_EQ(counts.Checked, 4);
    EXPECT_FALSE(Tree.FirstNode()->FirstChild()->Checked());

    Toggled.clear();
    SetAllClientsChecked(Tree, false);
    CountValidationClients(Tree, counts);
    // This time the root changes too, so it adds one toggle to the four of the projects and tasks.
    EXPECT_EQ(Toggled.size(), 5);
    EXPECT_EQ(counts.Total, 4);
    EXPECT_EQ(counts.Checked, 0);
    EXPECT_FALSE(Tree.FirstNode()->Checked());
}

TEST_F(ValidationTree, UpdateValidationRootFollowsTheClients) {
    // Without a root there is nothing to update, and the call must not create one.
    UpdateValidationRoot(Tree);
    EXPECT_EQ(Tree.Count(), 0);
    // The counts start at 7 so that the zeros below show that an empty tree overwrites them.
    TCheckCounts counts{7, 7};
    CountValidationClients(Tree, counts);
    EXPECT_EQ(counts.Total, 0);
    EXPECT_EQ(counts.Checked, 0);

    AddValidationClient(*Module, Tree, u"Leaf"_qs, u"C2"_qs, u"E1"_qs, false);
    UpdateValidationRoot(Tree);
    // C2 has no projects, so there is nothing to check and the box is hidden. The checked state
    // behind it is kept, as the next line shows.
    EXPECT_FALSE(Tree.FirstNode()->ShowCheckbox());
    EXPECT_TRUE(Tree.FirstNode()->Checked());

    AddValidationClient(*Module, Tree, u"Acme"_qs, u"C1"_qs, u"E1"_qs, false);
    UpdateValidationRoot(Tree);
    EXPECT_TRUE(Tree.FirstNode()->ShowCheckbox());
}

TEST_F(ValidationTree, EngineErrorLeavesTheNodesAddedBeforeIt) {
    // The project query still works without this table, so the failure comes only when the tasks
    // of the first project are read.
    Firm.Db.Exec(u"DROP TABLE Task"_qs);

    EXPECT_THROW(AddValidationClient(*Module, Tree, u"Acme"_qs, u"C1"_qs, u"E1"_qs, false),
                 EDatabaseError);

    EXPECT_EQ(TopTexts(Tree), QStringList{u"All Selected Clients"_qs});
    // The root, the client and P1 remain, and P2 is missing. Projects are thus added one at a time
    // with their tasks read in between, and nothing is rolled back on an error, so a caller has to
    // expect a partly built client.
    EXPECT_EQ(Tree.Count(), 3);
    EXPECT_EQ(Tree.FirstNode()->FirstChild()->FirstChild()->Text(), u"P1 - Audit"_qs);
}

// A handler that takes the client or the project out of the tree while it is being built ends
// the building below it: no further query runs for it (the queries break at the removal), and
// nothing more is added under it.
TEST_F(ValidationTree, BuildingStopsBelowANodeThatAHandlerRemoved) {
    // The trigger is the text of the node whose toggle starts the removal, and removedLevel says
    // which node goes: 1 is the client, 2 the project. Removing at P1 happens before its tasks are
    // read, so no task is in the removed part. Removing at T1 leaves out T2, and in the last case
    // building goes on with P2.
    const struct {
        const char* trigger;
        int removedLevel;
        QStringList removedSubtree;
        QStringList leftInTree;
    } cases[] = {
        {"P1 - Audit", 1, {u"C1 - E1 Acme"_qs, u"P1 - Audit"_qs}, {u"All Selected Clients"_qs}},
        {"T1 - Plan",
         1,
         {u"C1 - E1 Acme"_qs, u"P1 - Audit"_qs, u"T1 - Plan"_qs},
         {u"All Selected Clients"_qs}},
        {"T1 - Plan",
         2,
         {u"P1 - Audit"_qs, u"T1 - Plan"_qs},
         {u"All Selected Clients"_qs, u"C1 - E1 Acme"_qs, u"P2 - Tax"_qs}},
    };
    for (const auto& c : cases) {
        TCheckTree tree;
        std::optional<TBrokenQueries> broken;
        TCheckTreeNode* removed = nullptr;
        tree.OnToggleCheckbox = [&](TCheckTreeNode* node) {
            // The handler acts once, on the first node with the trigger text, and ignores the
            // toggles that follow.
            if (node->Text() != QString::fromLatin1(c.trigger) || removed)
                return;
            removed = node;
            // Climbs from the triggering node to the one to remove. From T1 at level 3 it is one
            // step to the project or two to the client; from P1 at level 2 it is one step to the
            // client.
            while (removed->Level() > c.removedLevel)
                removed = removed->Parent();
            tree.Delete(removed);
            // After the client is removed no query may run for it, so breaking them exposes one
            // that does. When only the project goes they must keep working, because building
            // continues with the client's other projects.
            if (c.removedLevel == 1)
                broken.emplace(*Module);
        };

        AddValidationClient(*Module, tree, u"Acme"_qs, u"C1"_qs, u"E1"_qs, true);

        SCOPED_TRACE(c.trigger);
        ASSERT_TRUE(removed);
        QStringList subtree;
        // The removed part is walked on its own after the deletion. A node added below it later
        // would show up here, and one added to the tree would show up in the second list.
        for (const TCheckTreeNode* node = removed; node; node = node->NextNode())
            subtree << node->Text();
        EXPECT_EQ(subtree, c.removedSubtree);
        QStringList inTree;
        for (const TCheckTreeNode* node = tree.FirstNode(); node; node = node->NextNode())
            inTree << node->Text();
        EXPECT_EQ(inTree, c.leftInTree);
    }
}

TEST(ExtractClientName, CutsThroughTheThirdBlank) {
    // In "C1 - E1 Acme Ltd - Tax" the blanks after C1, the hyphen and E1 are the first three, so
    // the rest is the name with its own blanks intact. In "C1 - E1 " the third blank is the last
    // character, which leaves an empty name. Without any blank the whole text is returned.
    const struct {
        QString text, name;
    } cases[] = {
        {u"C1 - E1 Acme Ltd - Tax"_qs, u"Acme Ltd - Tax"_qs},
        {u"C1 - E1 "_qs, u""_qs},
        {u"C 1 - E1 Acme"_qs, u"E1 Acme"_qs}, // a blank in the ID moves the cut
        {u"a  b c"_qs, u"c"_qs},              // blanks are counted, not fields
        {u"a b"_qs, u"b"_qs},                 // fewer blanks: the part after the last one
        {u"ab"_qs, u"ab"_qs},
        {u""_qs, u""_qs},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtractClientName(c.text), c.name) << c.text.toStdString();
}

} // namespace
