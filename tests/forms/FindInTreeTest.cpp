// The find boxes above the trees: what stays shown for a text, that nothing of the selection
// changes, Escape, and the selected node across filtering.
#include "ContactDialogsSupport.h"
#include "FindText.h"
#include "SelectionFixture.h"
#include "TreeNodes.h"
#include "TreeViewDriver.h"
#include "fcTreeView.h"

#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

namespace {

// Four clients whose names test accents and letter case. The tree orders them by ID as A1, B1, K1,
// Z1, not in the order added, so Zürich is the fourth child of the validation root.
class FindInTree : public SelectionFixture {
protected:
    void SetUp() override {
        SelectionFixture::SetUp();
        AddClient(QStringLiteral("A1"), QStringLiteral("Able"));
        AddClient(QStringLiteral("B1"), QStringLiteral("Baker"));
        AddClient(QStringLiteral("Z1"), QStringLiteral("Zürich Ltd"));
        AddClient(QStringLiteral("K1"), QStringLiteral("Çafé Noir"));
        // Each client has a project P1, but the stored selection below names it for A1 and Z1
        // alone, which gives the tree a mixed start.
        for (const char* client : {"A1", "B1", "Z1", "K1"})
            AddProject(QLatin1String(client), QStringLiteral("P1"));
        firm.Db.AddContact({.ClientID = QStringLiteral("A1"),
                            .Engagement = QStringLiteral("E1"),
                            .ReferenceNumber = QStringLiteral("R1"),
                            .FirstName = QStringLiteral("Ann"),
                            .LastName = QStringLiteral("Lee")});
        firm.Db.AddContact({.ClientID = QStringLiteral("B1"),
                            .Engagement = QStringLiteral("E1"),
                            .ReferenceNumber = QStringLiteral("R2"),
                            .FirstName = QStringLiteral("Cy"),
                            .LastName = QStringLiteral("Müller")});
        StoreSelection({{QStringLiteral("A1"), {QStringLiteral("P1")}},
                        {QStringLiteral("B1"), {}},
                        {QStringLiteral("Z1"), {QStringLiteral("P1")}},
                        {QStringLiteral("K1"), {}}},
                       {QStringLiteral("A1"), QStringLiteral("B1")});
        // Opened after the clients and the selection are stored, since the trees are filled from
        // them.
        dialog = Open();
        dialog->show();
    }
    // The dialog goes first, while what the base fixture set up for it still exists.
    void TearDown() override {
        dialog.reset();
        SelectionFixture::TearDown();
    }

    // The clients shown and their contact entries, in pre-order: the clients by their ID, the
    // entries by their text.
    QStringList Shown(const char* viewName) const {
        TfcTreeView& view = Child<TfcTreeView>(*dialog, viewName);
        // The tree is recognised by its address, because the levels mean different things: clients
        // are at level 1 under the validation root, but at level 0 in the contacts tree, with
        // their entries at level 1.
        const bool contacts = &view == &Child<TfcTreeView>(*dialog, "tvContacts");
        QStringList shown;
        for (TCheckTreeNode* node = view.Tree().FirstNode(); node; node = node->NextNode()) {
            // The walk visits hidden nodes too, so each is checked for being shown. Projects lie
            // deeper than level 1, and nodes without a first key, such as the validation root, are
            // not clients.
            if (!view.NodeShown(node) || node->Level() > 1 || node->Key1().isEmpty())
                continue;
            const bool entry = contacts && node->Level() == 1;
            shown << (entry ? node->Text() : node->Key1());
        }
        return shown;
    }
    // The text is typed key by key, so the filter also passes through the shorter texts on the
    // way. An empty text leaves just the clearing.
    void Find(const char* boxName, const QString& text) {
        QLineEdit& box = Child<QLineEdit>(*dialog, boxName);
        box.clear();
        QTest::keyClicks(&box, text);
    }

    std::unique_ptr<TfrmSelection> dialog;
};

} // namespace

// Both sides are folded, the text searched and the text typed, so a typed accent matches as well
// as a plain letter.
TEST(FindText, IgnoresLetterCaseAndAccents) {
    EXPECT_TRUE(FoldedForFind(QStringLiteral("Zürich")).contains(FoldedForFind(u"ZUR"_qs)));
    EXPECT_TRUE(FoldedForFind(QStringLiteral("Çafé")).contains(FoldedForFind(u"cafe"_qs)));
    EXPECT_FALSE(FoldedForFind(QStringLiteral("Baker")).contains(FoldedForFind(u"cafe"_qs)));
}

TEST_F(FindInTree, TheValidationTreeKeepsTheClientsWhoseLineHoldsTheText) {
    TCheckTree& tree = dialog->ValidationTree();
    // Taken before any filter, so that each case is compared with the untouched tree and not with
    // what the case before left.
    const QStringList marks = TreeLines(tree);
    const QString counts = LabelText(*dialog, "lblValidationCounts");
    // The texts cover a name without its accent, upper case with the accent, an ID, and a piece
    // from inside a word. "e1" is in none of the IDs or names, yet it keeps all four clients, so
    // the search covers the client's whole line.
    const struct {
        const char* Text;
        QStringList Shown;
    } cases[] = {
        {"zur", {QStringLiteral("Z1")}},
        {"ZÜR", {QStringLiteral("Z1")}},
        {"cafe", {QStringLiteral("K1")}},
        {"b1", {QStringLiteral("B1")}},
        {"ble", {QStringLiteral("A1")}},
        {"e1",
         {QStringLiteral("A1"), QStringLiteral("B1"), QStringLiteral("K1"), QStringLiteral("Z1")}},
        {"nowhere", {}},
        {"",
         {QStringLiteral("A1"), QStringLiteral("B1"), QStringLiteral("K1"), QStringLiteral("Z1")}},
    };
    // The cases share one dialog, so each filter replaces the one before; the empty text at the
    // end has to bring back all four after "nowhere" has hidden them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        Find("txtValidationFind", QString::fromUtf8(c.Text));
        EXPECT_EQ(Shown("tvValidation"), c.Shown);
        // Nothing of the selection changes.
        EXPECT_EQ(TreeLines(tree), marks);
        EXPECT_EQ(LabelText(*dialog, "lblValidationCounts"), counts);
        EXPECT_FALSE(dialog->Modified());
    }
    // A client's projects stay with it.
    Find("txtValidationFind", QStringLiteral("zur"));
    // The path reads root, then fourth child. The filter hides the other clients but does not
    // renumber the nodes, so the index is the same as without it.
    TCheckTreeNode* zurich = NodeAt(tree, {0, 3});
    ASSERT_EQ(zurich->Key1(), QStringLiteral("Z1"));
    EXPECT_TRUE(Child<TfcTreeView>(*dialog, "tvValidation").NodeShown(zurich->Child(0)));
}

TEST_F(FindInTree, TheRootActsOnEveryNodeAlsoTheHiddenOnes) {
    TCheckTree& tree = dialog->ValidationTree();
    TTreeViewDriver view(Child<TfcTreeView>(*dialog, "tvValidation"));
    EXPECT_TRUE(view.ToolTipOver(tree.FirstNode()).contains(u"also those that the find box hides"));
    Find("txtValidationFind", QStringLiteral("zur"));
    // The selection starts mixed, so one click may settle it either way; after the second, all
    // nodes have to be checked, although Z1 is the one client shown.
    view.ClickBox(tree.FirstNode());
    view.ClickBox(tree.FirstNode());
    // Looks at the project of each client through the tree, not the view, as three of the four are
    // hidden.
    for (int row = 0; row < 4; ++row)
        EXPECT_TRUE(NodeAt(tree, {0, row, 0})->Checked()) << row;
    EXPECT_EQ(LabelText(*dialog, "lblValidationCounts"),
              QStringLiteral("4 clients, 4 projects, 0 tasks"));
}

TEST_F(FindInTree, TheContactsTreeKeepsAClientForItsLineOrForTheEntriesThatHoldTheText) {
    Child<QTabWidget>(*dialog, "pcSelections").setCurrentIndex(1);
    const QStringList marks = TreeLines(dialog->ContactsTree());
    // "muller" is found in one entry, so B1 keeps that entry and loses General. "able" is found in
    // the client's own line, so A1 keeps all its entries, whether they hold the text or not.
    const struct {
        const char* Text;
        QStringList Shown;
    } cases[] = {
        {"muller", {QStringLiteral("B1"), QStringLiteral("Cy Müller")}},
        {"able", {QStringLiteral("A1"), QStringLiteral("General"), QStringLiteral("Ann Lee")}},
        {"nowhere", {}},
        {"",
         {QStringLiteral("A1"), QStringLiteral("General"), QStringLiteral("Ann Lee"),
          QStringLiteral("B1"), QStringLiteral("General"), QStringLiteral("Cy Müller")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        Find("txtContactsFind", QString::fromUtf8(c.Text));
        QStringList shown = Shown("tvContacts");
        EXPECT_EQ(shown, c.Shown);
        EXPECT_EQ(TreeLines(dialog->ContactsTree()), marks);
        // The count stays at General and one contact for each of the two clients, whatever the
        // filter hides.
        EXPECT_EQ(LabelText(*dialog, "lblContactCounts"), QStringLiteral("4 entries of 2 clients"));
    }
}

TEST_F(FindInTree, TheFindBoxesAreNamedAndEscapeClearsAFilledOneOnly) {
    QLineEdit& box = Child<QLineEdit>(*dialog, "txtValidationFind");
    EXPECT_EQ(box.accessibleName(), QStringLiteral("Find client"));
    EXPECT_FALSE(box.placeholderText().isEmpty());
    EXPECT_EQ(Child<QLineEdit>(*dialog, "txtContactsFind").accessibleName(),
              QStringLiteral("Find contact"));
    box.setFocus();
    QTest::keyClicks(&box, QStringLiteral("zur"));
    // The first Escape must be used up by the filled box; were it passed on to the dialog as well,
    // the dialog would close and the selection work would be lost.
    QTest::keyClick(&box, Qt::Key_Escape);
    EXPECT_EQ(box.text(), QString());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Shown("tvValidation").size(), 4);
    // Empty, Escape closes the dialog as it does elsewhere.
    QTest::keyClick(&box, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
}

// Zürich matches both "z" and "zu", so it is never hidden while the text is being typed, and
// clearing the box must not move the selection either.
TEST_F(FindInTree, TheSelectedNodeStaysSelectedAndInViewWhileItMatches) {
    TCheckTree& tree = dialog->ValidationTree();
    TfcTreeView& view = Child<TfcTreeView>(*dialog, "tvValidation");
    TCheckTreeNode* zurich = NodeAt(tree, {0, 3});
    tree.SetSelected(zurich);
    Find("txtValidationFind", QStringLiteral("zu"));
    EXPECT_EQ(tree.Selected(), zurich);
    // An intersection is enough: the row may be partly cut off, but must not be scrolled out of
    // sight.
    EXPECT_TRUE(view.viewport()->rect().intersects(view.visualRect(view.currentIndex())));
    Find("txtValidationFind", QString());
    EXPECT_EQ(tree.Selected(), zurich);
}

// Remove acts on the selected node: a filter that hides it leaves nothing selected for it.
TEST_F(FindInTree, AClientTheFilterHidesIsNoLongerSelectedForRemove) {
    // ClientLevel is needed because a client lies one level deeper in the validation tree, under
    // its root, than in the contacts tree.
    const struct {
        const char* Tree;
        const char* Box;
        const char* Button;
        int ClientLevel;
    } tabs[] = {{"tvValidation", "txtValidationFind", "btnValidationRemove", 1},
                {"tvContacts", "txtContactsFind", "btnContactsRemove", 0}};
    for (const auto& tab : tabs) {
        SCOPED_TRACE(tab.Tree);
        // Wrapped in std::string to compare the characters; two plain pointers would be compared
        // by address.
        TCheckTree& tree = std::string(tab.Tree) == "tvValidation" ? dialog->ValidationTree()
                                                                   : dialog->ContactsTree();
        // The level is checked with the key, so that a node below the client with the same first
        // key is not taken for it.
        TCheckTreeNode* baker = nullptr;
        for (TCheckTreeNode* node = tree.FirstNode(); node; node = node->NextNode())
            if (node->Key1() == QStringLiteral("B1") && node->Level() == tab.ClientLevel)
                baker = node;
        ASSERT_NE(baker, nullptr);
        tree.SetSelected(baker);
        // Makes sure that Remove was enabled for the selected client, so that its being disabled
        // further down is the filter's doing.
        ASSERT_TRUE(Child(*dialog, tab.Button).isEnabled());
        Find(tab.Box, QStringLiteral("able"));
        EXPECT_EQ(tree.Selected(), nullptr);
        EXPECT_FALSE(Child(*dialog, tab.Button).isEnabled());
    }
}
