/*
 * Covers the order, filter, searches, bookmarks and field access of the table class, on both
 * engines where a test is parameterised. A test names an index, opens the table, and walks or
 * searches it; opening takes in the rows in index order, and the searches then work on those held
 * rows and not on the database. They must therefore compare exactly as the index sorts: names fold
 * the case of ASCII letters, IDs do not. What another program writes shows after the next opening,
 * and a disconnect or a failed opening leaves the table closed.
 */
#include "AdsTable.h"

#include "DamagedFile.h"
#include "Exception.h"
#include "ModuleFixture.h"
#include "ThrownMessage.h"

#include <gtest/gtest.h>

namespace {

// The six clients sort differently by ID and by name, and case matters in both: C1 and c1 are
// different IDs, while SMITH and smith are equal names.
class ClientTableTest : public ::testing::TestWithParam<TFirmEngine> {
protected:
    void SetUp() override {
        AddClient("C3", "E1", "smith", "Smith & Co", std::nullopt);
        AddClient("C1", "E2", "ADAMS", "Adams", std::nullopt);
        AddClient("C1", "E1", "SMYTHE", "Smythe", QStringLiteral("2020-01-31"));
        AddClient("c1", "E1", "Baker", "Baker", std::nullopt);
        AddClient("C2", "E1", "SMITH", "Smith", std::nullopt);
        // A client without a sort name stands before every name, as NULLs sort first.
        AddClient("C4", "E1", nullptr, "Nameless", std::nullopt);
    }

    // Takes UTF-8 text. A null nameSort becomes a null QString, which Qt can tell from an empty
    // one, and dropped has no value for a client without a dropped date.
    void AddClient(const char* id, const char* engagement, const char* nameSort, const char* name1,
                   std::optional<QString> dropped) {
        firm.Db.AddClient({.ClientID = QString::fromUtf8(id),
                           .Engagement = QString::fromUtf8(engagement),
                           .NameSort = QString::fromUtf8(nameSort),
                           .Name1 = QString::fromUtf8(name1),
                           .DroppedDate = std::move(dropped)});
    }

    // Walks the whole table in its current order and leaves it at the end, so a test that needs a
    // certain row has to move again afterwards.
    static QStringList Keys(TAdsTable& table) {
        QStringList keys;
        for (table.First(); !table.Eof(); table.Next())
            keys.append(table.FieldByName(QStringLiteral("ClientID")).AsString() +
                        QLatin1Char('/') +
                        table.FieldByName(QStringLiteral("Engagement")).AsString());
        return keys;
    }

    static QString Current(const TAdsTable& table) {
        return table.FieldByName(QStringLiteral("ClientID")).AsString() + QLatin1Char('/') +
               table.FieldByName(QStringLiteral("Engagement")).AsString();
    }

    TTempFirm firm{GetParam()};
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, ClientTableTest,
                         ::testing::Values(TFirmEngine::Embedded, TFirmEngine::Server),
                         ::testing::PrintToStringParamName());

TEST_P(ClientTableTest, OrdersByTheNamedIndexWithItsCollation) {
    TConnectedModule module(firm.Folder());
    TAdsTable& clients = module->tblClients;
    clients.Open();
    EXPECT_EQ(Keys(clients), (QStringList{QStringLiteral("C1/E1"), QStringLiteral("C1/E2"),
                                          QStringLiteral("C2/E1"), QStringLiteral("C3/E1"),
                                          QStringLiteral("C4/E1"), QStringLiteral("c1/E1")}));
    // The index name is found in any case, and the change reorders the open table without a new
    // Open. SMITH and smith tie once folded, which puts C2 before C3 below.
    clients.SetIndexName(QStringLiteral("byname"));
    EXPECT_TRUE(clients.Active());
    // NameSort folds case; ties go by client ID and engagement.
    EXPECT_EQ(Keys(clients), (QStringList{QStringLiteral("C4/E1"), QStringLiteral("C1/E2"),
                                          QStringLiteral("c1/E1"), QStringLiteral("C2/E1"),
                                          QStringLiteral("C3/E1"), QStringLiteral("C1/E1")}));
}

TEST_P(ClientTableTest, NearestKeySearchLandsOnTheFirstRowNotBelowTheText) {
    TConnectedModule module(firm.Folder());
    TAdsTable& clients = module->tblClients;
    clients.SetIndexName(QStringLiteral("BYNAME"));
    clients.Open();
    // The search text is a lower bound: "smy" passes both Smiths and stops at SMYTHE. Beyond the
    // last name, as with "zzz", the search stays on the last row. The empty text lands on the
    // first row, the client without a sort name, while "a" is already above that one.
    const struct {
        QString text;
        QString row;
    } byName[] = {
        {QStringLiteral("sm"), QStringLiteral("C2/E1")},
        {QStringLiteral("SMI"), QStringLiteral("C2/E1")},
        {QStringLiteral("smy"), QStringLiteral("C1/E1")},
        {QStringLiteral("b"), QStringLiteral("c1/E1")},
        {QStringLiteral("zzz"), QStringLiteral("C1/E1")},
        {QString(), QStringLiteral("C4/E1")},
        {QStringLiteral("a"), QStringLiteral("C1/E2")},
    };
    for (const auto& c : byName) {
        clients.FindNearest(c.text);
        EXPECT_EQ(Current(clients), c.row) << c.text.toStdString();
    }
    clients.SetIndexName(QStringLiteral("PRIMARY"));
    const struct {
        QString text;
        QString row;
    } byId[] = {
        {QStringLiteral("C2"), QStringLiteral("C2/E1")},
        {QStringLiteral("C"), QStringLiteral("C1/E1")},
        {QStringLiteral("C4"), QStringLiteral("C4/E1")},
        {QStringLiteral("C5"), QStringLiteral("c1/E1")},
        // The ID index compares exactly: lower case sorts after every upper-case ID.
        {QStringLiteral("c"), QStringLiteral("c1/E1")},
    };
    for (const auto& c : byId) {
        clients.FindNearest(c.text);
        EXPECT_EQ(Current(clients), c.row) << c.text.toStdString();
    }
}

TEST_P(ClientTableTest, FilterShowsOnlyClientsWithoutADroppedDate) {
    TConnectedModule module(firm.Folder());
    TAdsTable& clients = module->tblClients;
    // The filter can be set before opening or switched while open; C1/E1 is the one client with a
    // dropped date. Searches see the filtered rows alone, so its key is not found until the filter
    // is off.
    clients.SetFiltered(true);
    clients.Open();
    EXPECT_EQ(Keys(clients), (QStringList{QStringLiteral("C1/E2"), QStringLiteral("C2/E1"),
                                          QStringLiteral("C3/E1"), QStringLiteral("C4/E1"),
                                          QStringLiteral("c1/E1")}));
    EXPECT_FALSE(clients.FindKey({QStringLiteral("C1"), QStringLiteral("E1")}));
    clients.SetFiltered(false);
    EXPECT_EQ(clients.RecordCount(), 6);
    EXPECT_TRUE(clients.FindKey({QStringLiteral("C1"), QStringLiteral("E1")}));
}

TEST_P(ClientTableTest, ExactKeySearchAndBookmarks) {
    TConnectedModule module(firm.Folder());
    TAdsTable& clients = module->tblClients;
    clients.Open();
    ASSERT_TRUE(clients.FindKey({QStringLiteral("c1"), QStringLiteral("E1")}));
    EXPECT_EQ(clients.FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("Baker"));
    const TBookmark baker = clients.GetBookmark();
    EXPECT_FALSE(clients.FindKey({QStringLiteral("C1"), QStringLiteral("e1")}));
    EXPECT_EQ(Current(clients), QStringLiteral("c1/E1")) << "a failed search keeps the row";
    // A key may give the leading index field alone; here it is the client ID without the
    // engagement.
    ASSERT_TRUE(clients.FindKey({QStringLiteral("C3")}));
    EXPECT_EQ(clients.FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("Smith & Co"));
    clients.GotoBookmark(baker);
    EXPECT_EQ(Current(clients), QStringLiteral("c1/E1"));
    // A bookmark survives a change of order.
    clients.SetIndexName(QStringLiteral("BYNAME"));
    clients.GotoBookmark(baker);
    EXPECT_EQ(clients.FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("Baker"));
    EXPECT_THROW(clients.GotoBookmark(-5), EDatabaseError);
}

TEST_P(ClientTableTest, OnlyTheFieldListIsReadableByName) {
    TConnectedModule module(firm.Folder());
    TAdsTable& clients = module->tblClients;
    clients.Open();
    // NameSort can be read because this table lists it. DroppedDate cannot, though the filter
    // depends on it: use inside the table does not make a column readable.
    EXPECT_NO_THROW(clients.FieldByName(QStringLiteral("NameSort")));
    EXPECT_THROW(clients.FieldByName(QStringLiteral("Partner")), EDatabaseError);
    EXPECT_THROW(clients.FieldByName(QStringLiteral("DroppedDate")), EDatabaseError);
}

class EngineTableTest : public ::testing::TestWithParam<TFirmEngine> {};

INSTANTIATE_TEST_SUITE_P(Engines, EngineTableTest,
                         ::testing::Values(TFirmEngine::Embedded, TFirmEngine::Server),
                         ::testing::PrintToStringParamName());

TEST_P(EngineTableTest, KeywordTableNamesAndMissingObjects) {
    TTempFirm firm(GetParam());
    firm.Db.AddGroup({.GroupID = QStringLiteral("G2"), .Name = QStringLiteral("beta")});
    firm.Db.AddGroup({.GroupID = QStringLiteral("G1"), .Name = QStringLiteral("Alpha")});
    TConnectedModule module(firm.Folder());
    TAdsTable& groups = module->tblGroup;
    groups.SetIndexName(QStringLiteral("BYNAME"));
    groups.Open();
    EXPECT_EQ(groups.FieldByName(QStringLiteral("GroupID")).AsString(), QStringLiteral("G1"));
    groups.Close();

    // On a closed table the index name is not checked when it is set, just at Open, and the
    // message has to say which index is missing.
    groups.SetIndexName(QStringLiteral("NOSUCH"));
    EXPECT_TRUE(
        ThrownMessage<EDatabaseError>([&] { groups.Open(); }).contains(QStringLiteral("NOSUCH")));
    // A missing table is the table's fault, not its index's, in the engine's own words.
    const QString noTable = GetParam() == TFirmEngine::Embedded
                                ? QStringLiteral("no such table: NOWHERE")
                                : QStringLiteral("relation \"nowhere\" does not exist");
    // The table is opened without an index name and then with one, and both times the text about
    // the missing table must come first. It is compared as a beginning, so more may follow it. The
    // server reports the name in lower case, the embedded engine as written.
    TAdsTable missing(module->AdsConn);
    missing.SetTableName(QStringLiteral("NOWHERE"));
    EXPECT_TRUE(ThrownMessage<EDatabaseError>([&] { missing.Open(); }).startsWith(noTable));
    missing.SetIndexName(QStringLiteral("PRIMARY"));
    EXPECT_TRUE(ThrownMessage<EDatabaseError>([&] { missing.Open(); }).startsWith(noTable));
}

TEST(AdsTable, DisplaySuspensionNests) {
    TTempFirm firm;
    TConnectedModule module(firm.Folder());
    TAdsTable& clients = module->tblClients;
    {
        // Suspensions add up: the inner guard ends within its own braces and must not switch the
        // controls on again while the outer one lives.
        TControlsDisabledGuard outer(clients);
        { TControlsDisabledGuard inner(clients); }
        EXPECT_TRUE(clients.ControlsDisabled());
    }
    EXPECT_FALSE(clients.ControlsDisabled());
}

TEST_P(ClientTableTest, SearchesLandOnTheHeldRowsWhateverTheFirmProductWritesMeanwhile) {
    firm.Db.Exec(QStringLiteral("DELETE FROM CLIENT"));
    AddClient("C1", "E1", "ADAMS", "Adams", std::nullopt);
    AddClient("C2", "E1", "LOWER", "Lower", std::nullopt);
    AddClient("C3", "E1", "ZURICH", "Zurich", std::nullopt);
    TConnectedModule module(firm.Folder());
    TAdsTable& clients = module->tblClients;
    clients.SetIndexName(QStringLiteral("BYNAME"));
    clients.Open();
    // The firm product writes while the table is open.
    AddClient("C0", "E1", "LOWA", "Lowa", std::nullopt);
    AddClient("A0", "E1", "lower", "Lower too", std::nullopt);
    firm.Db.Exec(QStringLiteral("DELETE FROM CLIENT WHERE ClientID = 'C1'"));

    // In the database LOWA now has an exact match, and "lower" would reach A0 ahead of C2, since
    // ties go by ID. The held rows contain neither newcomer, so both searches land on C2. ADAMS is
    // still found although its row was deleted, and the count stays at 3.
    clients.FindNearest(QStringLiteral("LOWA"));
    EXPECT_EQ(Current(clients), QStringLiteral("C2/E1"));
    EXPECT_TRUE(clients.FindKey({QStringLiteral("lower")}));
    EXPECT_EQ(Current(clients), QStringLiteral("C2/E1"));
    EXPECT_TRUE(clients.FindKey({QStringLiteral("ADAMS")}));
    EXPECT_EQ(Current(clients), QStringLiteral("C1/E1"));
    EXPECT_FALSE(clients.FindKey({QStringLiteral("LOWA")}));
    EXPECT_EQ(clients.RecordCount(), 3);
}

TEST_P(ClientTableTest, EachOpeningReadsAnewAndADisconnectLetsGoOfTheStatement) {
    TConnectedModule module(firm.Folder());
    TAdsTable& clients = module->tblClients;
    clients.SetIndexName(QStringLiteral("BYNAME"));
    clients.Open();
    EXPECT_EQ(clients.RecordCount(), 6);
    // The same statement again, after the firm product wrote.
    clients.Close();
    AddClient("C5", "E1", "ZURICH", "Zurich", std::nullopt);
    clients.Open();
    EXPECT_EQ(clients.RecordCount(), 7);
    clients.Last();
    EXPECT_EQ(Current(clients), QStringLiteral("C5/E1"));

    module->AdsConn.SetIsConnected(false);
    EXPECT_FALSE(clients.Active());
    EXPECT_EQ(ThrownMessage<EDatabaseError>([&] { clients.Open(); }),
              QStringLiteral("The firm database is not connected."));
    // The index chosen at the start outlives closing and reconnecting: the key is again taken as a
    // name, and finds C5.
    module->AdsConn.SetIsConnected(true);
    clients.Open();
    EXPECT_EQ(clients.RecordCount(), 7);
    EXPECT_TRUE(clients.FindKey({QStringLiteral("ZURICH")}));
    EXPECT_EQ(Current(clients), QStringLiteral("C5/E1"));
}

TEST_P(ClientTableTest, SearchesCompareInTheIndexCollation) {
    firm.Db.Exec(QStringLiteral("DELETE FROM CLIENT"));
    // NOCASE folds the ASCII letters only; BINARY orders by code point, so U+FF5E comes
    // before U+1F600 although its UTF-16 unit is the greater.
    AddClient("C1", "E1", "_under", "", std::nullopt);
    AddClient("C2", "E1", "apple", "", std::nullopt);
    AddClient("C3", "E1", "Zeta", "", std::nullopt);
    AddClient("C4", "E1", "\u00c9mile", "", std::nullopt);
    AddClient("C5", "E1", "\u00e9mile", "", std::nullopt);
    // The short escape takes four hex digits and the long one eight, so the 1 behind them is a
    // character of its own and these IDs are the symbol followed by 1.
    AddClient("\uff5e1", "E1", "\uff5e", "", std::nullopt);
    AddClient("\U0001F6001", "E1", "\U0001F600", "", std::nullopt);
    TConnectedModule module(firm.Folder());
    TAdsTable& clients = module->tblClients;
    const QStringList byId{QStringLiteral("C1/E1"),         QStringLiteral("C2/E1"),
                           QStringLiteral("C3/E1"),         QStringLiteral("C4/E1"),
                           QStringLiteral("C5/E1"),         QStringLiteral("\uff5e1/E1"),
                           QStringLiteral("\U0001F6001/E1")};
    clients.Open();
    EXPECT_EQ(Keys(clients), byId);
    // Folded, "Zeta" follows "_under" and "apple", as the IDs do; unfolded it would lead.
    clients.SetIndexName(QStringLiteral("BYNAME"));
    // The underscore (0x5F) lies between the upper-case letters (0x41 to 0x5A) and the lower-case
    // ones (0x61 to 0x7A). It sorts ahead of apple when letters fold to lower case; folded to
    // upper case, APPLE would come first.
    EXPECT_EQ(Keys(clients), byId);
    // The accented names show the limits of folding: the ASCII letters of MILE match in either
    // case, but the accented capital finds C4, the small one C5, and a plain EMILE neither. With
    // APPLE and c2 the name matches but the ID part compares exactly, so the key is not found.
    // U+FFFF lies above U+FF5E and below U+1F600 by code point, so that search lands on the last
    // row.
    const struct {
        const char* index;
        QStringList key;
        bool nearest;
        const char* row; // empty: not found
    } cases[] = {
        {"BYNAME", {QStringLiteral("A")}, true, "C2/E1"},
        {"BYNAME", {QStringLiteral("_")}, true, "C1/E1"},
        {"BYNAME", {QStringLiteral("zeta")}, true, "C3/E1"},
        {"BYNAME", {QStringLiteral("\u00e9")}, true, "C5/E1"},
        {"BYNAME", {QStringLiteral("\u00c9m")}, true, "C4/E1"},
        {"BYNAME", {QStringLiteral("\U0001F600")}, true, "\U0001F6001/E1"},
        {"BYNAME", {QStringLiteral("\uffff")}, true, "\U0001F6001/E1"},
        {"BYNAME", {QStringLiteral("ZETA")}, false, "C3/E1"},
        {"BYNAME", {QStringLiteral("\u00c9MILE")}, false, "C4/E1"},
        {"BYNAME", {QStringLiteral("\u00e9MILE")}, false, "C5/E1"},
        {"BYNAME", {QStringLiteral("EMILE")}, false, ""},
        {"BYNAME",
         {QStringLiteral("APPLE"), QStringLiteral("C2"), QStringLiteral("E1")},
         false,
         "C2/E1"},
        {"BYNAME", {QStringLiteral("APPLE"), QStringLiteral("c2")}, false, ""},
        {"PRIMARY", {QStringLiteral("\uff5e")}, true, "\uff5e1/E1"},
        {"PRIMARY", {QStringLiteral("\ue000")}, true, "\uff5e1/E1"},
        {"PRIMARY", {QStringLiteral("c")}, true, "\uff5e1/E1"},
        {"PRIMARY", {QStringLiteral("\U0001F600")}, true, "\U0001F6001/E1"},
        {"PRIMARY", {QStringLiteral("\U0001F6001")}, false, "\U0001F6001/E1"},
        {"PRIMARY", {QStringLiteral("\uff5e1"), QStringLiteral("E1")}, false, "\uff5e1/E1"},
        {"PRIMARY", {QStringLiteral("c1")}, false, ""},
    };
    for (const auto& c : cases) {
        clients.SetIndexName(QString::fromUtf8(c.index));
        clients.Open();
        // Starts from the last row, so that a search for another row has to move, and a failed
        // exact search has a known row to stay on.
        clients.Last();
        const QString before = Current(clients);
        QString landed;
        if (c.nearest) {
            clients.FindNearest(c.key.first());
            landed = Current(clients);
        } else if (clients.FindKey(c.key)) {
            landed = Current(clients);
        } else {
            EXPECT_EQ(Current(clients), before);
        }
        EXPECT_EQ(landed.toStdString(), c.row)
            << c.index << " " << c.key.join(QLatin1Char(',')).toStdString();
    }
}

TEST(AdsTable, ARowThatCannotBeReadFailsTheOpeningWithTheEngineMessage) {
    TTempFirm firm;
    firm.Db.BeginBulk();
    // The IDs are padded to four digits, C0000 to C0999, so text order equals number order and the
    // marked rows 500 to 519 stand in the middle by ID.
    for (int i = 0; i < 1000; ++i)
        firm.Db.AddClient({.ClientID = QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0')),
                           .Engagement = QStringLiteral("E1"),
                           .NameSort = QStringLiteral("N%1").arg(i),
                           .Name1 = i >= 500 && i < 520 ? QStringLiteral("damaged-row")
                                                        : QStringLiteral("Client %1").arg(i)});
    firm.Db.EndBulk();
    // If no page held the marker, the openings below would have no reason to fail, so the test
    // stops here.
    ASSERT_GE(DamagePagesHolding(firm.DictionaryPath(), "damaged-row"), 1);
    TConnectedModule module(firm.Folder());
    TAdsTable& clients = module->tblClients;
    // Either order has to read the damaged rows, so neither Open may succeed. The first failure
    // leaves the table closed, and naming the other index does not open it.
    for (const char* index : {"PRIMARY", "BYNAME"}) {
        clients.SetIndexName(QString::fromUtf8(index));
        EXPECT_EQ(ThrownMessage<EDatabaseError>([&] { clients.Open(); }),
                  QStringLiteral("database disk image is malformed"))
            << index;
        // No part of the rows is kept for the searches to land on.
        EXPECT_FALSE(clients.Active());
        EXPECT_EQ(clients.RecordCount(), 0);
        // On a closed table a search throws; false would mean that the key was looked for and not
        // held.
        EXPECT_THROW(clients.FindKey({QStringLiteral("C0001")}), EDatabaseError);
        EXPECT_THROW(clients.FindNearest(QStringLiteral("N1")), EDatabaseError);
    }
}
