// The Contacts tab: Auto Select by each mode, Select by Client, Options, Remove and the toggle
// cascade of the fixed nodes, through the dialog's widgets and the modal seam.
#include "ContactDialogsSupport.h"
#include "LookupFirm.h"
#include "LookupGrid.h"
#include "SelectionFixture.h"
#include "TreeViewDriver.h"
#include "fcTreeView.h"
#include "formContactOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

namespace {

// The three clients differ in their contacts: C1 has a primary and another one, C2 has one without
// a primary mark, C3 has none. With a General entry for each client that makes six entries, and at
// 1000 bytes each the sizes expected below follow from counting the checked ones. AutoSelect and
// SelectByClient press a button and answer the modal dialog it opens, leaving the texts of the
// message boxes in texts.
class ContactsTab : public SelectionFixture {
protected:
    void SetUp() override {
        SelectionFixture::SetUp();
        AddPartneredClient(QStringLiteral("C1"), QStringLiteral("Able"), QStringLiteral("E01"));
        AddPartneredClient(QStringLiteral("C2"), QStringLiteral("Baker"), QStringLiteral("E02"));
        // The quote in the partner ID has to survive into the range comparison; the range test
        // asks for exactly E'3.
        AddPartneredClient(QStringLiteral("C3"), QStringLiteral("O'Hara"), QStringLiteral("E'3"));
        AddContact(QStringLiteral("C1"), QStringLiteral("R1"), QStringLiteral("Ann"), "P");
        // The mark is compared by case: a capital P makes a primary contact, while Bob with a
        // small p is listed among the others.
        AddContact(QStringLiteral("C1"), QStringLiteral("R2"), QStringLiteral("Bob"), "p");
        AddContact(QStringLiteral("C2"), QStringLiteral("R3"), QStringLiteral("Cy"), nullptr);
    }

    void AddPartneredClient(const QString& id, const QString& name, const QString& partner) {
        firm.Db.AddClient({.ClientID = id,
                           .Engagement = QStringLiteral("E1"),
                           .NameSort = name.toUpper(),
                           .Name1 = name,
                           .Partner = partner});
    }
    void AddContact(const QString& client, const QString& reference, const QString& first,
                    const char* primary) {
        firm.Db.AddContact(
            {.ClientID = client,
             .Engagement = QStringLiteral("E1"),
             .ReferenceNumber = reference,
             .PrimaryContact = primary ? std::optional(QString::fromLatin1(primary)) : std::nullopt,
             .FirstName = first,
             .LastName = QStringLiteral("Doe")});
    }

    std::unique_ptr<TfrmSelection> OpenShown() {
        auto dialog = Open();
        dialog->show();
        return dialog;
    }
    // Presses Auto Select... and answers the criteria dialog with the steps, then OK; no steps
    // and cancel: Cancel.
    void AutoSelect(const TfrmSelection& dialog, const std::function<void(QDialog&)>& steps = {},
                    bool cancel = false) {
        // PressOK is for the message boxes, while the callback answers the criteria dialog. Click
        // returns only when the button's handler has finished, so the texts read after it are
        // complete; each call replaces those of the one before.
        TModalAnswerer answerer(PressOK, [&](QDialog& criteria) {
            EXPECT_EQ(criteria.objectName(), QStringLiteral("frmContactSelect"));
            if (steps)
                steps(criteria);
            cancel ? criteria.reject() : criteria.accept();
        });
        Click(dialog, "btnContactsAutoSelect");
        texts = answerer.Texts();
    }
    // Presses Select by Client... and picks the clients in the lookup with Ctrl, then OK.
    void SelectByClient(const TfrmSelection& dialog, const QStringList& clientIDs) {
        TModalAnswerer answerer(PressOK, [&](QDialog& lookup) {
            auto* grid = lookup.findChild<TLookupGrid*>();
            ASSERT_NE(grid, nullptr);
            for (const QString& id : clientIDs) {
                const int row = RowWith((*module)->tblClients, "ClientID", id);
                const QModelIndex index = grid->model()->index(row, 0);
                // The visualRect of a row scrolled out of view lies outside the viewport, and a
                // click there would miss.
                grid->scrollTo(index);
                // Ctrl adds each row to the selection; with plain clicks only the last one would
                // stay picked.
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier,
                                  grid->visualRect(index).center());
            }
            lookup.accept();
        });
        Click(dialog, "btnContactsSelectClient");
        texts = answerer.Texts();
    }

    // Save Data, its notice answered.
    static void Save(const TfrmSelection& dialog) {
        TModalAnswerer answerer(PressOK);
        Click(dialog, "btnSave");
    }

    // Returns the first node with the text, so it cannot tell apart texts that occur more than
    // once, such as General under each client. Those are reached by position instead.
    static TCheckTreeNode* Node(TCheckTree& tree, const QString& text) {
        for (TCheckTreeNode* node = tree.FirstNode(); node; node = node->NextNode())
            if (node->Text() == text)
                return node;
        ADD_FAILURE() << "no node " << text.toStdString();
        return nullptr;
    }

    // The boxes shown while a handler ran.
    QStringList texts;
};

// The tree after everything is added, as TreeLines writes it: [x] is checked, [-] greyed, and
// clients have no box. The first ten lines are the fixed nodes, C1 and C2, which the Select by
// Client test cuts out with mid(0, 10).
const QStringList AllClientsAdded{QStringLiteral("[-] All General Contacts"),
                                  QStringLiteral("[-] All Primary Contacts"),
                                  QStringLiteral("[-] All Other Contacts"),
                                  QStringLiteral("C1 - E1 Able"),
                                  QStringLiteral("  [x] General"),
                                  QStringLiteral("  [x] Primary - Ann Doe"),
                                  QStringLiteral("  [x] Bob Doe"),
                                  QStringLiteral("C2 - E1 Baker"),
                                  QStringLiteral("  [x] General"),
                                  QStringLiteral("  [x] Cy Doe"),
                                  QStringLiteral("C3 - E1 O'Hara"),
                                  QStringLiteral("  [x] General")};

} // namespace

TEST_F(ContactsTab, SelectAllAddsEveryClientCheckedAndGreysTheFixedNodesInOneRebuild) {
    auto dialog = OpenShown();
    QAbstractItemModel* model =
        dialog->findChild<TfcTreeView*>(QStringLiteral("tvContacts"))->model();
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(model, &QAbstractItemModel::rowsInserted);
    AutoSelect(*dialog);
    EXPECT_EQ(TreeLines(dialog->ContactsTree()), AllClientsAdded);
    // One reset withholds the rows while the step runs, one shows them again.
    EXPECT_EQ(resets.size(), 2);
    // The rows arrive through the resets alone; inserts would mean that the view was updated while
    // the tree was being filled.
    EXPECT_EQ(inserts.size(), 0);
    // Every client open, as the step leaves it.
    EXPECT_EQ(model->rowCount(), AllClientsAdded.size());
    // Six checked entries, three General and three contacts, give 6000 bytes. The label counts
    // 1024 bytes to the kb and drops the fraction: 5.86 becomes 5, and further down 4000 bytes
    // show as 3 and 2000 as 1.
    EXPECT_EQ(dialog->ContactsTab().ContactSize(), 6000);
    EXPECT_EQ(LabelText(*dialog, "lblContactSize"), QStringLiteral("5 kb"));
    EXPECT_TRUE(dialog->Modified());
    EXPECT_TRUE(Button(*dialog, "btnSave")->isEnabled());
    EXPECT_TRUE(texts.isEmpty());

    // The next opening shows the fixed nodes recounted.
    Save(*dialog);
    dialog.reset();
    // The greyed state is not carried over: with every entry checked, the new count gives [x] for
    // all three.
    auto reopened = Open();
    EXPECT_EQ(TreeLines(reopened->ContactsTree()).mid(0, 3),
              (QStringList{QStringLiteral("[x] All General Contacts"),
                           QStringLiteral("[x] All Primary Contacts"),
                           QStringLiteral("[x] All Other Contacts")}));
}

TEST_F(ContactsTab, SameAsValidationCopiesTheValidationClientsAndWithNoneAddsNothing) {
    {
        // First with no validation clients stored. Not even the fixed nodes may be added then, and
        // an empty copy is no change to save.
        auto dialog = OpenShown();
        AutoSelect(*dialog, [](QDialog& criteria) {
            Child<QRadioButton>(criteria, "rbSameAsValidation").setChecked(true);
        });
        EXPECT_EQ(dialog->ContactsTree().Count(), 0);
        EXPECT_FALSE(dialog->Modified());
    }
    // Stored after the first dialog is gone and before the second opens. The first argument holds
    // the validation clients, the second, left out here, the contact clients.
    StoreSelection({{QStringLiteral("C2"), {}}});
    auto dialog = OpenShown();
    AutoSelect(*dialog, [](QDialog& criteria) {
        Child<QRadioButton>(criteria, "rbSameAsValidation").setChecked(true);
    });
    EXPECT_EQ(TreeLines(dialog->ContactsTree()).mid(3),
              (QStringList{QStringLiteral("C2 - E1 Baker"), QStringLiteral("  [x] General"),
                           QStringLiteral("  [x] Cy Doe")}));
    EXPECT_TRUE(dialog->Modified());
}

TEST_F(ContactsTab, RangesAddTheClientsInTheCompletePairsComparedAsTyped) {
    // The partners are E01 for C1, E02 for C2 and E'3 for C3. A pair works in either order, so E02
    // to E01 takes C1 and C2, while a pair with only one bound selects nothing.
    const struct {
        const char* Case;
        std::vector<const char*> Bounds;
        std::vector<const char*> Clients;
    } cases[] = {
        {"reversed partner pair", {"E02", "E01"}, {"C1 - E1 Able", "C2 - E1 Baker"}},
        {"a quote in a bound", {"E'3", "E'3"}, {"C3 - E1 O'Hara"}},
        {"a pair with one bound", {"E01", ""}, {}},
        {"nothing typed", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        auto dialog = OpenShown();
        AutoSelect(*dialog, [&](QDialog& criteria) {
            // Bounds of another mode's showing stay in the edits but are not used.
            QTest::mouseClick(&Child(criteria, "rbRanges"), Qt::LeftButton, {}, QPoint(6, 6));
            // This start has no stop, so the group pair is incomplete in every case and must not
            // affect which clients are found.
            Child<QLineEdit>(criteria, "txtGroupStart").setText(QStringLiteral("G1"));
            for (std::size_t i = 0; i < c.Bounds.size(); ++i)
                Child<QLineEdit>(criteria, i == 0 ? "txtPartnerStart" : "txtPartnerStop")
                    .setText(QString::fromLatin1(c.Bounds[i]));
        });
        QStringList clients;
        TCheckTree& tree = dialog->ContactsTree();
        for (int row = 3; row < tree.TopCount(); ++row)
            clients.append(tree.TopNode(row)->Text());
        QStringList expected;
        for (const char* client : c.Clients)
            expected.append(QString::fromLatin1(client));
        EXPECT_EQ(clients, expected);
        EXPECT_EQ(dialog->Modified(), !expected.isEmpty());
        // Without a complete pair the engine refuses the statement, and the user is told.
        if (expected.isEmpty()) {
            ASSERT_EQ(texts.size(), 1);
            EXPECT_TRUE(texts.first().startsWith(
                QStringLiteral("Auto Select: clients in the ranges did not complete.")));
        } else {
            EXPECT_TRUE(texts.isEmpty());
        }
    }
}

TEST_F(ContactsTab, ACancelledCriteriaDialogChangesNothingAndAFailingReadSaysWhichStepFailed) {
    auto dialog = OpenShown();
    AutoSelect(*dialog, {}, true);
    EXPECT_EQ(dialog->ContactsTree().Count(), 0);
    EXPECT_FALSE(dialog->Modified());
    EXPECT_TRUE(texts.isEmpty());

    // Without the table the clients can still be read but their contacts cannot, so the step fails
    // after C1 has been added and before it has entries.
    firm.Db.Exec(QStringLiteral("DROP TABLE Contact"));
    AutoSelect(*dialog);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(
        texts.first().startsWith(QStringLiteral("Auto Select: all clients did not complete.")));
    EXPECT_TRUE(texts.first().contains(QStringLiteral("Contact")));
    // The fixed nodes and the first client came before the failure, and stay.
    EXPECT_EQ(
        TreeLines(dialog->ContactsTree()),
        (QStringList{QStringLiteral("[x] All General Contacts"),
                     QStringLiteral("[x] All Primary Contacts"),
                     QStringLiteral("[x] All Other Contacts"), QStringLiteral("C1 - E1 Able")}));
    // What was added before the failure is kept, so there is something to save.
    EXPECT_TRUE(dialog->Modified());
}

TEST_F(ContactsTab, SelectByClientAddsThePickedClientsOnceKeepingTheirChecks) {
    auto dialog = OpenShown();
    // C2 is clicked first. The tree still lists C1 above it, while the tree's selection goes to
    // C2.
    SelectByClient(*dialog, {QStringLiteral("C2"), QStringLiteral("C1")});
    TCheckTree& tree = dialog->ContactsTree();
    EXPECT_EQ(TreeLines(tree), AllClientsAdded.mid(0, 10));
    EXPECT_EQ(tree.Selected(), Node(tree, QStringLiteral("C2 - E1 Baker")));
    EXPECT_TRUE(Button(*dialog, "btnContactsRemove")->isEnabled());
    // C1 has three entries and C2 two, so five times 1000.
    EXPECT_EQ(dialog->ContactsTab().ContactSize(), 5000);
    EXPECT_TRUE(dialog->Modified());

    Save(*dialog);
    // Cy is unchecked and saved first. If picking C2 again added it anew, that would show as a box
    // checked again or as a modified dialog.
    tree.ToggleCheckbox(Node(tree, QStringLiteral("Cy Doe")));
    const QStringList before = TreeLines(tree);
    Save(*dialog);
    SelectByClient(*dialog, {QStringLiteral("C2")});
    EXPECT_EQ(TreeLines(tree), before);
    EXPECT_FALSE(dialog->Modified());
}

TEST_F(ContactsTab, TheFixedNodesCheckTheirTypeAndAnEntryGreysItsType) {
    // The second list holds the clients of the contact selection. Opening it checks all five
    // entries and does not count as a change.
    StoreSelection({}, {QStringLiteral("C1"), QStringLiteral("C2")});
    auto dialog = OpenShown();
    TCheckTree& tree = dialog->ContactsTree();
    ASSERT_EQ(dialog->ContactsTab().ContactSize(), 5000);
    ASSERT_FALSE(dialog->Modified());

    // Ann is the only primary contact, so the size falls by 1000 and comes back with the second
    // toggle.
    tree.ToggleCheckbox(Node(tree, QStringLiteral("All Primary Contacts")));
    EXPECT_EQ(dialog->ContactsTab().ContactSize(), 4000);
    tree.ToggleCheckbox(Node(tree, QStringLiteral("All Primary Contacts")));
    EXPECT_EQ(dialog->ContactsTab().ContactSize(), 5000);
    EXPECT_EQ(TreeLines(tree).mid(0, 3), (QStringList{QStringLiteral("[x] All General Contacts"),
                                                      QStringLiteral("[x] All Primary Contacts"),
                                                      QStringLiteral("[x] All Other Contacts")}));
    EXPECT_TRUE(dialog->Modified());

    // Top node 4 is C2: the fixed nodes are 0 to 2 and C1 is 3. Its child 0 is General, taken by
    // position because C1 has an entry of the same text. C1's stays checked, so the fixed node is
    // greyed and not cleared.
    tree.ToggleCheckbox(tree.TopNode(4)->Child(0));
    EXPECT_EQ(TreeLines(tree).mid(0, 3), (QStringList{QStringLiteral("[-] All General Contacts"),
                                                      QStringLiteral("[x] All Primary Contacts"),
                                                      QStringLiteral("[x] All Other Contacts")}));
    EXPECT_EQ(dialog->ContactsTab().ContactSize(), 4000);
    EXPECT_EQ(LabelText(*dialog, "lblContactSize"), QStringLiteral("3 kb"));

    // Bob and Cy are unchecked, which takes 4000 down to 2000; what is left is C1's General and
    // Ann. Toggling one type leaves the greyed node of another as it is.
    tree.ToggleCheckbox(Node(tree, QStringLiteral("All Other Contacts")));
    EXPECT_EQ(
        TreeLines(tree),
        (QStringList{QStringLiteral("[-] All General Contacts"),
                     QStringLiteral("[x] All Primary Contacts"),
                     QStringLiteral("[ ] All Other Contacts"), QStringLiteral("C1 - E1 Able"),
                     QStringLiteral("  [x] General"), QStringLiteral("  [x] Primary - Ann Doe"),
                     QStringLiteral("  [ ] Bob Doe"), QStringLiteral("C2 - E1 Baker"),
                     QStringLiteral("  [ ] General"), QStringLiteral("  [ ] Cy Doe")}));
    EXPECT_EQ(dialog->ContactsTab().ContactSize(), 2000);
}

TEST_F(ContactsTab, RemoveTakesOutAClientAndWithTheLastOneTheFixedNodes) {
    StoreSelection({}, {QStringLiteral("C1"), QStringLiteral("C2")});
    auto dialog = OpenShown();
    TCheckTree& tree = dialog->ContactsTree();
    EXPECT_FALSE(Button(*dialog, "btnContactsRemove")->isEnabled());
    tree.SetSelected(Node(tree, QStringLiteral("C1 - E1 Able")));
    ASSERT_TRUE(Button(*dialog, "btnContactsRemove")->isEnabled());
    // Takes out C1 with its three entries and leaves two of the five: 2000 bytes, shown as 1 kb.
    Click(*dialog, "btnContactsRemove");
    EXPECT_EQ(TreeLines(tree).mid(3),
              (QStringList{QStringLiteral("C2 - E1 Baker"), QStringLiteral("  [x] General"),
                           QStringLiteral("  [x] Cy Doe")}));
    EXPECT_EQ(LabelText(*dialog, "lblContactSize"), QStringLiteral("1 kb"));
    EXPECT_TRUE(dialog->Modified());

    tree.SetSelected(Node(tree, QStringLiteral("C2 - E1 Baker")));
    Click(*dialog, "btnContactsRemove");
    EXPECT_EQ(tree.Count(), 0);
    EXPECT_FALSE(Button(*dialog, "btnContactsRemove")->isEnabled());
    EXPECT_EQ(LabelText(*dialog, "lblContactSize"), QStringLiteral("0 kb"));

    // A fixed node is never removable.
    tree.SetSelected(nullptr);
    SelectByClient(*dialog, {QStringLiteral("C1")});
    tree.SetSelected(tree.TopNode(1));
    EXPECT_FALSE(Button(*dialog, "btnContactsRemove")->isEnabled());
}

// A custom field whose alias reads "<None>" is stored like any other; the none item stores
// nothing.
TEST_F(ContactsTab, AFieldAliasedLikeTheNoneItemIsStoredAsItsField) {
    firm.Db.AddClientCustomField(QStringLiteral("Odd"), QStringLiteral("<None>"));
    auto dialog = OpenShown();
    const auto options = [&](const std::function<void(QComboBox&)>& steps) {
        TModalAnswerer answerer({}, [&](QDialog& shown) {
            steps(Child<QComboBox>(shown, "ddCustom1"));
            shown.accept();
        });
        Click(*dialog, "btnContactsOptions");
    };
    options([](QComboBox& list) {
        for (int index = 0; index < list.count(); ++index) {
            // The two items read the same, so the field is found by its container's value and not
            // by its text. The pointer is checked because an item may have no container.
            const TCustomContainer* container = TfrmContactOptions::ContainerOf(list, index);
            if (container && container->Value == QStringLiteral("CLNTCUS.Odd"))
                list.setCurrentIndex(index);
        }
        // Index 0 is the none item; staying there would mean the field was not found in the list.
        EXPECT_NE(list.currentIndex(), 0);
    });
    EXPECT_EQ(dialog->ContactsTab().ContactOptions().Custom1, QStringLiteral("CLNTCUS.Odd"));
    options([](QComboBox& list) {
        // The stored field must come up as the field. Matching by text could land on the none
        // item, which reads the same.
        EXPECT_NE(list.currentIndex(), 0);
        list.setCurrentIndex(0);
    });
    EXPECT_EQ(dialog->ContactsTab().ContactOptions().Custom1, QString());
}

TEST_F(ContactsTab, OptionsTakeTheDialogsChoicesOnOkEvenUnchangedAndNothingOnCancel) {
    firm.Db.AddClientCustomField(QStringLiteral("Year"), QStringLiteral("Year end"));
    auto dialog = OpenShown();
    const auto options = [&](const std::function<void(QDialog&)>& steps, bool ok) {
        TModalAnswerer answerer({}, [&](QDialog& shown) {
            steps(shown);
            ok ? shown.accept() : shown.reject();
        });
        Click(*dialog, "btnContactsOptions");
    };
    options([](QDialog&) {}, true);
    EXPECT_TRUE(dialog->Modified());
    EXPECT_TRUE(dialog->ContactsTab().ContactOptions().Custom1.isEmpty());

    Save(*dialog);
    options(
        [](QDialog& shown) {
            Child<QCheckBox>(shown, "cbUseClientInfo").setChecked(true);
            Child<QComboBox>(shown, "ddCustom2").setCurrentText(QStringLiteral("Partner"));
            Child<QComboBox>(shown, "ddCustom4").setCurrentText(QStringLiteral("Year end"));
        },
        true);
    // A reference to the tab's live options: the checks after the later dialogs read it again and
    // see the state of that moment.
    const TContactOptions& chosen = dialog->ContactsTab().ContactOptions();
    EXPECT_FALSE(chosen.IncludeNote);
    EXPECT_TRUE(chosen.UseClientInfo);
    // The list shows a caption, but a table and column are stored: Partner becomes CLIENT.PARTNER
    // and Year end becomes CLNTCUS.Year.
    EXPECT_EQ(chosen.Custom2, QStringLiteral("CLIENT.PARTNER"));
    EXPECT_EQ(chosen.Custom4, QStringLiteral("CLNTCUS.Year"));
    EXPECT_TRUE(dialog->Modified());

    Save(*dialog);
    options(
        [](QDialog& shown) {
            // The stored choices come up selected.
            EXPECT_TRUE(Child<QCheckBox>(shown, "cbUseClientInfo").isChecked());
            EXPECT_EQ(Child<QComboBox>(shown, "ddCustom2").currentText(),
                      QStringLiteral("Partner"));
            EXPECT_EQ(Child<QComboBox>(shown, "ddCustom4").currentText(),
                      QStringLiteral("Year end"));
            Child<QComboBox>(shown, "ddCustom2").setCurrentIndex(0);
            Child<QCheckBox>(shown, "cbIncludeNote").setChecked(true);
        },
        false);
    EXPECT_FALSE(dialog->Modified());
    EXPECT_EQ(chosen.Custom2, QStringLiteral("CLIENT.PARTNER"));
    EXPECT_FALSE(chosen.IncludeNote);

    // Clears one list only; the other has to keep its choice.
    options([](QDialog& shown) { Child<QComboBox>(shown, "ddCustom2").setCurrentIndex(0); }, true);
    EXPECT_TRUE(chosen.Custom2.isEmpty());
    EXPECT_EQ(chosen.Custom4, QStringLiteral("CLNTCUS.Year"));
}

TEST_F(ContactsTab, AContactNamedLikeAFixedNodeIsAnEntryLikeAnyOther) {
    for (const QString& caption : FixedContactCaptions) {
        SCOPED_TRACE(caption.toStdString());
        // Removes the contact of the pass before, so C1 has just one lookalike at a time. The
        // first pass finds nothing to delete.
        firm.Db.Exec(QStringLiteral("DELETE FROM Contact WHERE ReferenceNumber = 'R9'"));
        // "All" and "General Contacts": the entry's text is the fixed node's caption.
        AddContact(QStringLiteral("C1"), QStringLiteral("R9"), QStringLiteral("All"), nullptr);
        // mid(4) drops "All " from the caption: All General Contacts leaves General Contacts as
        // the last name, and with the first name All the entry reads like the fixed node.
        firm.Db.Exec(QStringLiteral("UPDATE Contact SET LastName = '%1' WHERE ReferenceNumber = "
                                    "'R9'")
                         .arg(caption.mid(4)));
        StoreSelection({}, {QStringLiteral("C1"), QStringLiteral("C2")});
        auto dialog = OpenShown();
        TCheckTree& tree = dialog->ContactsTree();
        ASSERT_EQ(tree.TopCount(), 5);
        TCheckTreeNode* lookalike = nullptr;
        // Searches only among C1's entries. Node would return the fixed node, which comes first
        // and has the same text.
        for (TCheckTreeNode* entry = tree.TopNode(3)->FirstChild(); entry;
             entry = entry->NextSibling())
            if (entry->Text() == caption)
                lookalike = entry;
        ASSERT_NE(lookalike, nullptr);
        ASSERT_EQ(dialog->ContactsTab().ContactSize(), 6000);
        const QStringList before = TreeLines(tree);

        tree.ToggleCheckbox(lookalike);
        // Only the entry itself changes, by its own 1000 bytes, and greys "All Other Contacts".
        QStringList expected = before;
        // The contact has no primary mark, so it belongs to the others whichever caption it
        // copies. Code that went by the text would toggle a whole type instead.
        expected[2] = QStringLiteral("[-] All Other Contacts");
        // The indent and the box tell the entry's line from the fixed node's, which starts at the
        // margin.
        const qsizetype entry = before.indexOf(QStringLiteral("  [x] ") + caption);
        ASSERT_GE(entry, 0) << "no checked entry " << caption.toStdString();
        expected[entry] = QStringLiteral("  [ ] ") + caption;
        EXPECT_EQ(TreeLines(tree), expected);
        EXPECT_EQ(dialog->ContactsTab().ContactSize(), 5000);
        tree.SetSelected(lookalike);
        EXPECT_FALSE(Button(*dialog, "btnContactsRemove")->isEnabled());
    }
}

TEST_F(ContactsTab, SelectByClientScrollsTheFirstClientPickedIntoView) {
    QStringList stored;
    // Makes Z00 to Z39; arg pads the number to two digits, so 7 gives Z07. The first 39 are
    // stored, and Z39 is left for the pick, which puts it at the bottom of the tree.
    for (int i = 0; i < 40; ++i) {
        const QString client = QStringLiteral("Z%1").arg(i, 2, 10, QLatin1Char('0'));
        AddPartneredClient(client, QStringLiteral("Zed"), QStringLiteral("E09"));
        if (i < 39)
            stored.append(client);
    }
    StoreSelection({}, stored);
    auto dialog = OpenShown();
    // A tree on a page that is not in front is hidden, and its row positions cannot be relied on,
    // so its page comes to the front first.
    Child<QTabWidget>(*dialog, "pcSelections").setCurrentIndex(1);
    auto* view = dialog->findChild<TfcTreeView*>(QStringLiteral("tvContacts"));
    ASSERT_NE(view, nullptr);
    view->scrollToTop();
    // The last row must start out of view, or the check at the end could pass without any
    // scrolling.
    ASSERT_FALSE(view->viewport()->rect().intersects(
        view->visualRect(view->model()->index(view->model()->rowCount() - 1, 0))));

    SelectByClient(*dialog, {QStringLiteral("Z39")});
    TCheckTree& tree = dialog->ContactsTree();
    TCheckTreeNode* picked = Node(tree, QStringLiteral("Z39 - E1 Zed"));
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(tree.Selected(), picked);
    const QModelIndex index = TTreeViewDriver(*view).IndexOf(picked);
    // This asks for contains and not intersects: the whole row has to be in view.
    EXPECT_TRUE(view->viewport()->rect().contains(view->visualRect(index)));
}
