/*
 * Checks how a contacts tree is built, searched, checked and counted: three fixed top-level nodes
 * come first, then the clients in key order, each with a General entry and its contacts. The
 * ContactsTree fixture joins a temporary firm, a module connected to it and a tree whose toggles
 * are logged. Contacts are read when their client is added, so a test writes its rows through
 * Firm.Db before it calls the tree functions. The later tests cover the bulk ways of adding
 * clients, from the table, from a validation tree and by ranges, and the helpers that turn ranges
 * into a condition.
 */
#include "BrokenQueries.h"
#include "Exception.h"
#include "ModuleFixture.h"
#include "TreeFunctions.h"
#include "TreeText.h"

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <utility>

namespace {

// These texts stand in the order of rows 0 to 2, the rows that ClientKeys and the mid(3) calls
// pass over.
const QStringList FixedNodes{u"All General Contacts"_qs, u"All Primary Contacts"_qs,
                             u"All Other Contacts"_qs};

// Lists the clients as "ID/Engagement" from row 3 on, behind the fixed nodes. An empty tree gives
// an empty list, since the loop never starts.
QStringList ClientKeys(const TCheckTree& tree) {
    QStringList keys;
    for (int row = 3; row < tree.TopCount(); ++row)
        keys << tree.TopNode(row)->Key1() + QLatin1Char('/') + tree.TopNode(row)->Key2();
    return keys;
}

class ContactsTree : public ::testing::Test {
protected:
    ContactsTree() {
        // The state is read when the handler runs, after the change, so "on" means that the node
        // has just become checked. A node that keeps its state leaves no entry, which lets the
        // tests count real changes.
        Tree.OnToggleCheckbox = [this](TCheckTreeNode* node) {
            Toggled << node->Text() + (node->Checked() ? u" on"_qs : u" off"_qs);
        };
    }

    void AddContacts() {
        // The fourth field is null, "P", "p" and "" for the four contacts of C1/E1, and only "P"
        // makes a primary contact. They are written as R3, R1, R2, R4 but expected in the tree as
        // R3, R4, R1, R2, so plain insertion order would fail. The last row belongs to another
        // engagement and must stay out.
        Firm.Db.AddContact(
            {u"C1"_qs, u"E1"_qs, u"R3"_qs, std::nullopt, u"Zed"_qs, u"Q"_qs, u"Adams"_qs});
        Firm.Db.AddContact(
            {u"C1"_qs, u"E1"_qs, u"R1"_qs, u"P"_qs, u"Mary"_qs, u"J"_qs, u"Smith"_qs});
        Firm.Db.AddContact({u"C1"_qs, u"E1"_qs, u"R2"_qs, u"p"_qs, u"Bob"_qs, u""_qs, u"Jones"_qs});
        Firm.Db.AddContact({u"C1"_qs, u"E1"_qs, u"R4"_qs, u""_qs, u"Al"_qs, u""_qs, u"Brown"_qs});
        Firm.Db.AddContact(
            {u"C1"_qs, u"E2"_qs, u"R9"_qs, u"P"_qs, u"Other"_qs, u""_qs, u"Engagement"_qs});
    }

    TCheckCounts General, Primary, Other;
    // The three counts are overwritten, not added to, so a test may call this again after each
    // change.
    void Count() { CountContactsByType(Tree, General, Primary, Other); }

    // Firm must be declared before Module, whose initializer asks it for the folder. In reverse
    // order of destruction the module then goes before the firm it is connected to.
    TTempFirm Firm;
    TConnectedModule Module{Firm.Folder()};
    TCheckTree Tree;
    QStringList Toggled;
};

TEST_F(ContactsTree, FirstClientBringsTheFixedNodesAndItsContacts) {
    AddContacts();

    const TCheckTreeNode* client =
        AddContactClient(*Module, Tree, u"Acme"_qs, u"C1"_qs, u"E1"_qs, true);

    // Query order; "P" alone makes a primary contact; the middle name is not shown.
    EXPECT_EQ(TreeText(Tree), (QStringList{
                                  u"All General Contacts {|} [x]"_qs,
                                  u"All Primary Contacts {|} [x]"_qs,
                                  u"All Other Contacts {|} [x]"_qs,
                                  u"C1 - E1 Acme {C1|E1} +"_qs,
                                  u"  General {0|0} [x]"_qs,
                                  u"  Zed Adams {R3|2} [x]"_qs,
                                  u"  Al Brown {R4|2} [x]"_qs,
                                  u"  Primary - Mary Smith {R1|1} [x]"_qs,
                                  u"  Bob Jones {R2|2} [x]"_qs,
                              }));
    // Row 3 is the first place behind the fixed nodes, and the function returns the client's node,
    // not one of its contacts.
    EXPECT_EQ(client, Tree.TopNode(3));
    EXPECT_EQ(Toggled.mid(0, 3),
              (QStringList{u"All General Contacts on"_qs, u"All Primary Contacts on"_qs,
                           u"All Other Contacts on"_qs}));
    // Three fixed nodes, the General entry and four contacts make 8. The client node has no check
    // box and fires nothing.
    EXPECT_EQ(Toggled.size(), 8);
}

TEST_F(ContactsTree, ClientWithoutContactsGetsOnlyItsGeneralEntry) {
    AddContactClient(*Module, Tree, u"Lone"_qs, u"C7"_qs, u"E1"_qs, false);

    EXPECT_EQ(TreeText(Tree).mid(3),
              (QStringList{u"C7 - E1 Lone {C7|E1} +"_qs, u"  General {0|0} [ ]"_qs}));
    // The fixed nodes are created checked even when the client is added unchecked, so they account
    // for the three toggles. The unchecked General entry adds none.
    EXPECT_EQ(Toggled.size(), 3);
}

TEST_F(ContactsTree, ClientsStandInOrdinalKeyOrder) {
    // The keys come in mixed order so that each insertion has to find its place. Comparison goes
    // by character code: "!" before digits, digits before capitals, capitals before small letters,
    // and "10" before "9". Equal IDs are ordered by engagement, as B/D, B/E, B/e.
    const char* const added[][2] = {{"9", "E"},  {"10", "E"}, {"a", "E"},  {"B", "E"},
                                    {"ab", "E"}, {"A", "E"},  {"B", "D"},  {"a", ""},
                                    {"B", "e"},  {"9 ", "E"}, {"zz", "E"}, {"!", "E"}};
    for (const auto& key : added)
        AddContactClient(*Module, Tree, u"n"_qs, QString::fromLatin1(key[0]),
                         QString::fromLatin1(key[1]), false);

    EXPECT_EQ(TopTexts(Tree).mid(0, 3), FixedNodes);
    EXPECT_EQ(ClientKeys(Tree),
              (QStringList{u"!/E"_qs, u"10/E"_qs, u"9/E"_qs, u"9 /E"_qs, u"A/E"_qs, u"B/D"_qs,
                           u"B/E"_qs, u"B/e"_qs, u"a/"_qs, u"a/E"_qs, u"ab/E"_qs, u"zz/E"_qs}));
}

TEST_F(ContactsTree, ClientsAboveUFFFFStandAfterTheOtherCharacters) {
    // U+10000 is stored as the UTF-16 units D800 DC00, which are lower than E000. A comparison
    // unit by unit would therefore put it before U+E000, while the order expected here goes by
    // whole characters.
    for (const QString& id :
         {u"\U0001F600"_qs, u"\uFF5E"_qs, u"\U00010000"_qs, u"\uE000"_qs, u"\uD7FF"_qs})
        AddContactClient(*Module, Tree, u"n"_qs, id, u"E"_qs, false);

    EXPECT_EQ(ClientKeys(Tree), (QStringList{u"\uD7FF/E"_qs, u"\uE000/E"_qs, u"\uFF5E/E"_qs,
                                             u"\U00010000/E"_qs, u"\U0001F600/E"_qs}));
}

TEST_F(ContactsTree, InsertPointIsTheFirstClientAfterTheKeys) {
    // In an empty tree there is no node to insert before, so the answer is null.
    EXPECT_EQ(FindContactInsertPoint(Tree, u"C1"_qs, u"E1"_qs), nullptr);
    AddContactClient(*Module, Tree, u"n"_qs, u"C2"_qs, u"E1"_qs, false);
    TCheckTreeNode* c4 = AddContactClient(*Module, Tree, u"n"_qs, u"C4"_qs, u"E1"_qs, false);

    EXPECT_EQ(FindContactInsertPoint(Tree, u"C1"_qs, u"E9"_qs), Tree.TopNode(3));
    // A client with equal keys does not count as standing after them, so the answer moves on from
    // C2/E1 to C4.
    EXPECT_EQ(FindContactInsertPoint(Tree, u"C2"_qs, u"E1"_qs), c4);
    // With the same ID the engagement decides: E1 comes after E0, so the C2 node itself is the
    // insert point.
    EXPECT_EQ(FindContactInsertPoint(Tree, u"C2"_qs, u"E0"_qs), Tree.TopNode(3));
    // Null for keys at or beyond the last client means that a new client goes to the end.
    EXPECT_EQ(FindContactInsertPoint(Tree, u"C4"_qs, u"E1"_qs), nullptr);
    EXPECT_EQ(FindContactInsertPoint(Tree, u"C9"_qs, u""_qs), nullptr);
}

TEST_F(ContactsTree, PresentClientIsReturnedUnchangedWithoutAQuery) {
    AddContacts();
    TCheckTreeNode* client = AddContactClient(*Module, Tree, u"Acme"_qs, u"C1"_qs, u"E1"_qs, false);
    // Child 0 is the General entry, so this checks the second contact, Al Brown. The mark would be
    // lost or joined by others if the second call rebuilt or checked the client.
    client->Child(2)->SetChecked(true);
    const QStringList before = TreeText(Tree);
    // From here on a query would fail, so the call below can succeed only if it finds the client
    // in the tree before it turns to the database.
    const TBrokenQueries broken(*Module);

    EXPECT_EQ(AddContactClient(*Module, Tree, u"Renamed"_qs, u"C1"_qs, u"E1"_qs, true), client);
    EXPECT_EQ(TreeText(Tree), before);
}

TEST_F(ContactsTree, AddAllContactClientsTakesTheTablesFilterAndReadsInKeyOrder) {
    // The NameSort values A, B, C belong to C2, C1, C3, so reading by name would give C2 first.
    // That makes the two orders distinguishable in the expectations below.
    Firm.Db.AddClient({.ClientID = u"C2"_qs,
                       .Engagement = u"E1"_qs,
                       .NameSort = u"A"_qs,
                       .Name1 = u"Beta"_qs,
                       .Name2 = u"Tax"_qs});
    Firm.Db.AddClient(
        {.ClientID = u"C1"_qs, .Engagement = u"E1"_qs, .NameSort = u"B"_qs, .Name1 = u"Acme"_qs});
    // The dropped date is what the table's filter acts on: C3 appears in the unfiltered pass and
    // is missing from the filtered one.
    Firm.Db.AddClient({.ClientID = u"C3"_qs,
                       .Engagement = u"E1"_qs,
                       .NameSort = u"C"_qs,
                       .Name1 = u"Gone"_qs,
                       .DroppedDate = u"2020-01-31"_qs});
    TAdsTable& clients = Module->tblClients;
    clients.SetIndexName(u"BYNAME"_qs);

    for (const bool filtered : {false, true}) {
        TCheckTree tree;
        // The order in which the clients came: each client's General contact is toggled on.
        QStringList read;
        // None of these clients has contacts, so its General entry is its one node at level 1 and
        // each client is recorded once. The position in the tree would not show the reading order,
        // because insertion sorts the clients anyway.
        tree.OnToggleCheckbox = [&](TCheckTreeNode* node) {
            if (node->Level() == 1)
                read << node->Parent()->Key1();
        };
        clients.SetFiltered(filtered);

        AddAllContactClients(*Module, tree);

        QStringList expected{u"C1 - E1 Acme"_qs, u"C2 - E1 Beta - Tax"_qs};
        if (!filtered)
            expected << u"C3 - E1 Gone"_qs;
        EXPECT_EQ(TopTexts(tree).mid(3), expected) << filtered;
        // In key order, not in the table's name order.
        EXPECT_EQ(read, filtered ? (QStringList{u"C1"_qs, u"C2"_qs})
                                 : (QStringList{u"C1"_qs, u"C2"_qs, u"C3"_qs}))
            << filtered;
        EXPECT_TRUE(tree.TopNode(3)->FirstChild()->Checked());
        // The table is left closed, with the filter and the index it had before. A caller that
        // shows the table by name depends on the index not staying on the key order used for
        // reading.
        EXPECT_FALSE(clients.Active());
        EXPECT_EQ(clients.Filtered(), filtered);
        EXPECT_EQ(clients.IndexName(), u"BYNAME"_qs);
    }
}

TEST_F(ContactsTree, CopyValidationClientsToContacts) {
    TCheckTree validation;
    // An empty source adds nothing at all, not even the three fixed nodes.
    CopyValidationClientsToContacts(*Module, validation, Tree);
    EXPECT_EQ(Tree.Count(), 0);

    AddValidationClient(*Module, validation, u"Beta"_qs, u"C2"_qs, u"E1"_qs, false);
    // Blanks in the keys move the cut of the name, as it is cut from the node's text.
    AddValidationClient(*Module, validation, u"Acme"_qs, u"C 1"_qs, u"E1"_qs, false);
    CopyValidationClientsToContacts(*Module, validation, Tree);

    // The source text is "C 1 - E1 Acme". Its third blank is the one after the hyphen, so the name
    // is taken as "E1 Acme" and the new text becomes "C 1 - E1 E1 Acme". The keys are copied
    // correctly as C 1 and E1. The General entries are checked although the source clients were
    // added unchecked.
    EXPECT_EQ(TreeText(Tree).mid(3), (QStringList{
                                         u"C 1 - E1 E1 Acme {C 1|E1} +"_qs,
                                         u"  General {0|0} [x]"_qs,
                                         u"C2 - E1 Beta {C2|E1} +"_qs,
                                         u"  General {0|0} [x]"_qs,
                                     }));
}

// Calls OnInserted for every node inserted while the tree reports node by node.
class TInsertionProbe : public TCheckTreeObserver {
public:
    // This must be set before the probe is attached, since calling an empty std::function throws.
    std::function<void(TCheckTreeNode*)> OnInserted;

    void NodeAboutToBeInserted(TCheckTreeNode*, int) override {}
    void NodeInserted(TCheckTreeNode* node) override { OnInserted(node); }
    void NodeAboutToBeRemoved(TCheckTreeNode*) override {}
    void NodeRemoved(TCheckTreeNode*, int) override {}
    void NodeChanged(TCheckTreeNode*, TNodeChanges) override {}
    void NodeExpandedChanged(TCheckTreeNode*) override {}
    void SelectionChanged(TCheckTreeNode*) override {}
    void TopItemSet(TCheckTreeNode*) override {}
    void OrderAboutToChange() override {}
    void OrderChanged() override {}
    void ResetBegun() override {}
    void ResetEnded() override {}
    void DataChanged() override {}
    void ChangesEnded() override {}
};

// Each bulk operation reads one snapshot of the firm: between two clients, when no statement of
// its own is open, the firm's writers still wait for it.
TEST_F(ContactsTree, BulkOperationsReadOneSnapshot) {
    Firm.Db.AddClient(
        {.ClientID = u"K1"_qs, .Engagement = u"E"_qs, .Name1 = u"Kilo"_qs, .Partner = u"P1"_qs});
    Firm.Db.AddClient(
        {.ClientID = u"K2"_qs, .Engagement = u"E"_qs, .Name1 = u"Lima"_qs, .Partner = u"P1"_qs});
    TCheckTree validation;
    // The validation tree is filled before the loop, so its own queries are over when the copy
    // operation is watched.
    AddValidationClient(*Module, validation, u"Kilo"_qs, u"K1"_qs, u"E"_qs, false);
    AddValidationClient(*Module, validation, u"Lima"_qs, u"K2"_qs, u"E"_qs, false);
    // A writer that meets a lock gives up after 50 milliseconds and reports an error. This keeps
    // the test short and turns the waiting into something that can be caught.
    Firm.Db.Exec(u"PRAGMA busy_timeout = 50"_qs);

    const std::pair<const char*, std::function<void(TCheckTree&)>> operations[] = {
        {"AddAllContactClients",
         [this](TCheckTree& tree) {
             AddAllContactClients(*Module, tree);
         }},
        {"CopyValidationClientsToContacts",
         [this, &validation](TCheckTree& tree) {
             CopyValidationClientsToContacts(*Module, validation, tree);
         }},
        {"AddContactClientsByRanges",
         [this](TCheckTree& tree) {
             AddContactClientsByRanges(*Module, tree,
                                       {.PartnerStart = u"P1"_qs, .PartnerStop = u"P1"_qs});
         }},
    };
    int written = 0;
    for (const auto& [name, operation] : operations) {
        TCheckTree tree;
        TInsertionProbe probe;
        bool writerWaited = false;
        probe.OnInserted = [&](const TCheckTreeNode* node) {
            // Rows 0 to 2 are the fixed nodes and row 3 is the first client, so level 0 and row 4
            // mean the second client. At that moment the first client is finished and the contacts
            // of the second are still to be read, which is the gap between statements that the
            // snapshot has to cover.
            if (node->Level() != 0 || node->Row() != 4)
                return;
            try {
                // The number rises with each attempt, so each operation tries a new client ID. A
                // failure then comes from the lock and not from a duplicate key.
                Firm.Db.AddClient({.ClientID = u"W%1"_qs.arg(++written), .Engagement = u"E"_qs});
            } catch (const std::exception&) {
                writerWaited = true;
            }
        };
        tree.SetObserver(&probe);

        operation(tree);

        // The flag stays false if the write went through, and also if no second client was
        // inserted and the write was never tried.
        EXPECT_TRUE(writerWaited) << name;
        EXPECT_EQ(ClientKeys(tree), (QStringList{u"K1/E"_qs, u"K2/E"_qs})) << name;
    }
}

TEST_F(ContactsTree, SetAndCountContactsByType) {
    Count();
    EXPECT_EQ(General.Total + Primary.Total + Other.Total, 0);
    AddContacts();
    AddContactClient(*Module, Tree, u"Acme"_qs, u"C1"_qs, u"E1"_qs, false);
    AddContactClient(*Module, Tree, u"Lone"_qs, u"C7"_qs, u"E1"_qs, false);
    // Building the clients has already logged the toggles of the fixed nodes, so the log is
    // emptied before the part under test.
    Toggled.clear();

    SetContactsOfTypeChecked(Tree, true, 2);
    Count();
    // Type 2 covers the three contacts of C1 that are not primary. Client C7 has just a General
    // entry and contributes nothing.
    EXPECT_EQ(Toggled, (QStringList{u"Zed Adams on"_qs, u"Al Brown on"_qs, u"Bob Jones on"_qs}));
    EXPECT_EQ(std::tie(General.Total, General.Checked), std::make_tuple(2, 0));
    EXPECT_EQ(std::tie(Primary.Total, Primary.Checked), std::make_tuple(1, 0));
    EXPECT_EQ(std::tie(Other.Total, Other.Checked), std::make_tuple(3, 3));

    Toggled.clear();
    // The type 2 contacts are checked already, so this repeated call must fire nothing. The two
    // entries expected below come from the General entries of the two clients in the next call.
    SetContactsOfTypeChecked(Tree, true, 2);
    SetContactsOfTypeChecked(Tree, true, 0);
    Count();
    EXPECT_EQ(Toggled, (QStringList{u"General on"_qs, u"General on"_qs}));
    EXPECT_EQ(General.Checked, 2);
    // The fixed nodes are level 0 and are left alone.
    SetContactsOfTypeChecked(Tree, false, 0);
    EXPECT_TRUE(Tree.FirstNode()->Checked());
}

TEST_F(ContactsTree, CountsSkipTypesOtherThanTheThree) {
    TCheckTreeNode* client = AddContactClient(*Module, Tree, u"Acme"_qs, u"C1"_qs, u"E1"_qs, true);
    // Each node is created as a General one with type 0 and then gets its second key overwritten,
    // because the type is read from that key when counting.
    for (const char* type : {"3", "x", "", "01"})
        AddContactNode(Tree, client, u"odd"_qs, u"R"_qs, 0, true)
            ->SetKey2(QString::fromLatin1(type));

    Count();

    // "01" reads as the number 1.
    EXPECT_EQ(std::tie(General.Total, General.Checked), std::make_tuple(1, 1));
    EXPECT_EQ(std::tie(Primary.Total, Primary.Checked), std::make_tuple(1, 1));
    EXPECT_EQ(Other.Total, 0);
}

TEST_F(ContactsTree, OnlyTheFixedNodesCountNothing) {
    AddContactClient(*Module, Tree, u"Acme"_qs, u"C1"_qs, u"E1"_qs, true);
    // Deleting the last client leaves the fixed nodes standing, a state that differs from an empty
    // tree and must count as nothing too.
    Tree.Delete(Tree.TopNode(3));
    ASSERT_EQ(Tree.Count(), 3);
    // The counts start at 5 so that the zeros below prove that they are written even when there is
    // nothing to count.
    General = Primary = Other = TCheckCounts{5, 5};

    Count();

    for (const TCheckCounts& counts : {General, Primary, Other}) {
        EXPECT_EQ(counts.Total, 0);
        EXPECT_EQ(counts.Checked, 0);
    }
}

TEST(RangeCondition, OrderRangeExchangesAReversedPairOrdinally) {
    // Comparison is by character, not by number or alphabet: "10".."9" stays as it is because "1"
    // comes before "9", and "a".."B" is exchanged because capitals come first. An empty bound
    // sorts before everything, so "A".."" becomes "".."A" and is still an incomplete pair.
    const struct {
        QString start, stop, orderedStart, orderedStop;
    } cases[] = {
        {u"B"_qs, u"A"_qs, u"A"_qs, u"B"_qs},
        {u"a"_qs, u"B"_qs, u"B"_qs, u"a"_qs},
        {u"A"_qs, u"A"_qs, u"A"_qs, u"A"_qs},
        {u""_qs, u"A"_qs, u""_qs, u"A"_qs},
        {u"A"_qs, u""_qs, u""_qs, u"A"_qs},
        {u"10"_qs, u"9"_qs, u"10"_qs, u"9"_qs},
        {u"ab"_qs, u"a"_qs, u"a"_qs, u"ab"_qs},
        // By character code: U+1F600 after U+FF5E, although its first UTF-16 unit is lower.
        {u"\U0001F600"_qs, u"\uFF5E"_qs, u"\uFF5E"_qs, u"\U0001F600"_qs},
        {u"\uFF5E"_qs, u"\U0001F600"_qs, u"\uFF5E"_qs, u"\U0001F600"_qs},
    };
    for (const auto& c : cases) {
        // OrderRange exchanges its arguments in place, so it works on copies and the originals
        // stay available for the failure message.
        QString start = c.start, stop = c.stop;
        OrderRange(start, stop);
        EXPECT_EQ(start, c.orderedStart) << c.start.toStdString() << ".." << c.stop.toStdString();
        EXPECT_EQ(stop, c.orderedStop) << c.start.toStdString() << ".." << c.stop.toStdString();
    }
}

TEST(RangeCondition, AppendRangeConditionWritesLiteralsForCompletePairs) {
    // A pair with one empty bound leaves the condition as it was. A complete pair is joined with
    // AND only when something stands before it. Quotes are doubled inside the literal, so O'Neil
    // is written as 'O''Neil' and a single quote as ''''.
    const struct {
        QString column, start, stop, before, after;
    } cases[] = {
        {u"Partner"_qs, u"A"_qs, u"C"_qs, u""_qs, u"Partner >= 'A' AND Partner <= 'C'"_qs},
        {u"Manager"_qs, u"A"_qs, u"C"_qs, u"X"_qs, u"X AND Manager >= 'A' AND Manager <= 'C'"_qs},
        {u"Partner"_qs, u""_qs, u"C"_qs, u""_qs, u""_qs},
        {u"Partner"_qs, u"A"_qs, u""_qs, u"X"_qs, u"X"_qs},
        {u"GroupID"_qs, u"O'Neil"_qs, u"'"_qs, u""_qs,
         u"GroupID >= 'O''Neil' AND GroupID <= ''''"_qs},
    };
    for (const auto& c : cases) {
        QString condition = c.before;
        AppendRangeCondition(c.column, c.start, c.stop, condition);
        EXPECT_EQ(condition, c.after);
    }
}

class ContactRanges : public ContactsTree {
protected:
    // The five clients are chosen so that each field splits them differently. K4 has the partner
    // "p1", which differs from P1 only in case, and K5 has a partner above U+FFFF and no manager,
    // office or group. The base class constructor has run by now, so Firm can take the rows.
    ContactRanges() {
        const QString e = u"E"_qs;
        Firm.Db.AddClient({.ClientID = u"K1"_qs,
                           .Engagement = e,
                           .Name1 = u"Kilo"_qs,
                           .Name2 = u"Tax"_qs,
                           .Partner = u"P1"_qs,
                           .Manager = u"M1"_qs,
                           .OfficeID = u"O1"_qs,
                           .GroupID = u"G1"_qs});
        Firm.Db.AddClient({.ClientID = u"K2"_qs,
                           .Engagement = e,
                           .Name1 = u"Lima"_qs,
                           .Partner = u"P2"_qs,
                           .Manager = u"M2"_qs,
                           .OfficeID = u"O1"_qs,
                           .GroupID = u"G2"_qs});
        Firm.Db.AddClient({.ClientID = u"K3"_qs,
                           .Engagement = e,
                           .Name1 = u"Mike"_qs,
                           .Partner = u"P3"_qs,
                           .Manager = u"M1"_qs,
                           .OfficeID = u"O2"_qs,
                           .GroupID = u"O'Neil"_qs});
        Firm.Db.AddClient({.ClientID = u"K4"_qs,
                           .Engagement = e,
                           .Name1 = u"Nova"_qs,
                           .Partner = u"p1"_qs,
                           .Manager = u"M3"_qs,
                           .OfficeID = u"O3"_qs,
                           .GroupID = u"G3"_qs});
        Firm.Db.AddClient({.ClientID = u"K5"_qs,
                           .Engagement = e,
                           .Name1 = u"Math"_qs,
                           .Partner = u"\U0001D400"_qs});
    }
};

TEST_F(ContactRanges, AddsTheClientsWithinTheCompletePairs) {
    // The bounds are start and stop for partner, manager, office and group, in this order. Each
    // list needs all eight entries, because the loop reads them by index. With two pairs, P1 to P3
    // selects K1, K2 and K3, and M1 to M1 then leaves K1 and K3. In the last case the bounds are
    // reversed by character code, and K5's U+1D400 lies between U+FF5E and U+1F600; ordering by
    // UTF-16 units would leave the pair reversed and find nothing.
    const struct {
        const char* name;
        QStringList bounds;
        QStringList clients;
    } cases[] = {
        {"one pair", {u"P1"_qs, u"P2"_qs, {}, {}, {}, {}, {}, {}}, {u"K1/E"_qs, u"K2/E"_qs}},
        {"reversed pair", {u"P2"_qs, u"P1"_qs, {}, {}, {}, {}, {}, {}}, {u"K1/E"_qs, u"K2/E"_qs}},
        {"one bound empty", {u"P1"_qs, {}, {}, {}, {}, {}, u"G2"_qs, u"G2"_qs}, {u"K2/E"_qs}},
        {"two pairs",
         {u"P1"_qs, u"P3"_qs, u"M1"_qs, u"M1"_qs, {}, {}, {}, {}},
         {u"K1/E"_qs, u"K3/E"_qs}},
        {"all four pairs",
         {u"P1"_qs, u"P3"_qs, u"M1"_qs, u"M2"_qs, u"O1"_qs, u"O1"_qs, u"G1"_qs, u"G2"_qs},
         {u"K1/E"_qs, u"K2/E"_qs}},
        {"a quote in a bound", {{}, {}, {}, {}, {}, {}, u"O'Neil"_qs, u"O'Neil"_qs}, {u"K3/E"_qs}},
        {"case counts", {u"P1"_qs, u"P1"_qs, {}, {}, {}, {}, {}, {}}, {u"K1/E"_qs}},
        {"characters above U+FFFF",
         {u"\U0001F600"_qs, u"\uFF5E"_qs, {}, {}, {}, {}, {}, {}},
         {u"K5/E"_qs}},
    };
    for (const auto& c : cases) {
        TCheckTree tree;
        const QStringList& b = c.bounds;
        AddContactClientsByRanges(*Module, tree, {b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]});
        EXPECT_EQ(ClientKeys(tree), c.clients) << c.name;
    }
}

TEST_F(ContactRanges, StatementIsTheTemplateWithTheCondition) {
    // The partner bounds are given in reverse and must appear as P1 to P2 in the statement.
    // Manager and office are left empty and must not appear at all.
    AddContactClientsByRanges(*Module, Tree,
                              {.PartnerStart = u"P2"_qs,
                               .PartnerStop = u"P1"_qs,
                               .GroupStart = u"G1"_qs,
                               .GroupStop = u"G1"_qs});

    // The text stays in the query after the call and is compared exactly, including the doubled
    // blanks and the one at the end.
    EXPECT_EQ(Module->qryGeneral.SQL(),
              QStringList{u"SELECT ClientID, Engagement, Name1, Name2 FROM   Client WHERE  "
                          "Partner >= 'P1' AND Partner <= 'P2' AND GroupID >= 'G1' AND "
                          "GroupID <= 'G1' "_qs});
    EXPECT_EQ(TreeText(Tree).mid(3, 2),
              (QStringList{u"K1 - E Kilo - Tax {K1|E} +"_qs, u"  General {0|0} [x]"_qs}));
}

TEST_F(ContactRanges, WithoutACompletePairTheEngineErrorComesBeforeAnyClient) {
    // Both values are single bounds of different pairs, so neither pair is complete and the
    // condition stays empty. The statement then ends after WHERE, which the engine rejects.
    EXPECT_THROW(AddContactClientsByRanges(*Module, Tree,
                                           {.PartnerStart = u"P1"_qs, .ManagerStop = u"M1"_qs}),
                 EDatabaseError);
    // The error comes before the tree is touched, so even the fixed nodes are missing.
    EXPECT_EQ(Tree.Count(), 0);
}

} // namespace
