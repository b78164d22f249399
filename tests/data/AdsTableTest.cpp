#include "AdsTable.h"

#include "Exception.h"
#include "ModuleFixture.h"
#include "ThrownMessage.h"

#include <gtest/gtest.h>

namespace {

class ClientTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        AddClient("C3", "E1", "smith", "Smith & Co", std::nullopt);
        AddClient("C1", "E2", "ADAMS", "Adams", std::nullopt);
        AddClient("C1", "E1", "SMYTHE", "Smythe", QStringLiteral("2020-01-31"));
        AddClient("c1", "E1", "Baker", "Baker", std::nullopt);
        AddClient("C2", "E1", "SMITH", "Smith", std::nullopt);
    }

    void AddClient(const char* id, const char* engagement, const char* nameSort, const char* name1,
                   std::optional<QString> dropped) {
        firm.Db.AddClient({.ClientID = QString::fromUtf8(id),
                           .Engagement = QString::fromUtf8(engagement),
                           .NameSort = QString::fromUtf8(nameSort),
                           .Name1 = QString::fromUtf8(name1),
                           .DroppedDate = std::move(dropped)});
    }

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

    TTempFirm firm;
};

} // namespace

TEST_F(ClientTableTest, OrdersByTheNamedIndexWithItsCollation) {
    TConnectedModule module(firm.Folder());
    TAdsTable& clients = module->tblClients;
    clients.Open();
    EXPECT_EQ(Keys(clients), (QStringList{QStringLiteral("C1/E1"), QStringLiteral("C1/E2"),
                                          QStringLiteral("C2/E1"), QStringLiteral("C3/E1"),
                                          QStringLiteral("c1/E1")}));
    clients.SetIndexName(QStringLiteral("byname"));
    EXPECT_TRUE(clients.Active());
    // NameSort folds case; ties go by client ID and engagement.
    EXPECT_EQ(Keys(clients), (QStringList{QStringLiteral("C1/E2"), QStringLiteral("c1/E1"),
                                          QStringLiteral("C2/E1"), QStringLiteral("C3/E1"),
                                          QStringLiteral("C1/E1")}));
}

TEST_F(ClientTableTest, NearestKeySearchLandsOnTheFirstRowNotBelowTheText) {
    TConnectedModule module(firm.Folder());
    TAdsTable& clients = module->tblClients;
    clients.SetIndexName(QStringLiteral("BYNAME"));
    clients.Open();
    const struct {
        QString text;
        QString row;
    } byName[] = {
        {QStringLiteral("sm"), QStringLiteral("C2/E1")},
        {QStringLiteral("SMI"), QStringLiteral("C2/E1")},
        {QStringLiteral("smy"), QStringLiteral("C1/E1")},
        {QStringLiteral("b"), QStringLiteral("c1/E1")},
        {QStringLiteral("zzz"), QStringLiteral("C1/E1")},
        {QString(), QStringLiteral("C1/E2")},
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
        {QStringLiteral("C4"), QStringLiteral("c1/E1")},
        // The ID index compares exactly: lower case sorts after every upper-case ID.
        {QStringLiteral("c"), QStringLiteral("c1/E1")},
    };
    for (const auto& c : byId) {
        clients.FindNearest(c.text);
        EXPECT_EQ(Current(clients), c.row) << c.text.toStdString();
    }
}

TEST_F(ClientTableTest, FilterShowsOnlyClientsWithoutADroppedDate) {
    TConnectedModule module(firm.Folder());
    TAdsTable& clients = module->tblClients;
    clients.SetFiltered(true);
    clients.Open();
    EXPECT_EQ(Keys(clients), (QStringList{QStringLiteral("C1/E2"), QStringLiteral("C2/E1"),
                                          QStringLiteral("C3/E1"), QStringLiteral("c1/E1")}));
    EXPECT_FALSE(clients.FindKey({QStringLiteral("C1"), QStringLiteral("E1")}));
    clients.SetFiltered(false);
    EXPECT_EQ(clients.RecordCount(), 5);
    EXPECT_TRUE(clients.FindKey({QStringLiteral("C1"), QStringLiteral("E1")}));
}

TEST_F(ClientTableTest, ExactKeySearchAndBookmarks) {
    TConnectedModule module(firm.Folder());
    TAdsTable& clients = module->tblClients;
    clients.Open();
    ASSERT_TRUE(clients.FindKey({QStringLiteral("c1"), QStringLiteral("E1")}));
    EXPECT_EQ(clients.FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("Baker"));
    const TBookmark baker = clients.GetBookmark();
    EXPECT_FALSE(clients.FindKey({QStringLiteral("C1"), QStringLiteral("e1")}));
    EXPECT_EQ(Current(clients), QStringLiteral("c1/E1")) << "a failed search keeps the row";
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

TEST_F(ClientTableTest, OnlyTheFieldListIsReadableByName) {
    TConnectedModule module(firm.Folder());
    TAdsTable& clients = module->tblClients;
    clients.Open();
    EXPECT_NO_THROW(clients.FieldByName(QStringLiteral("NameSort")));
    EXPECT_THROW(clients.FieldByName(QStringLiteral("Partner")), EDatabaseError);
    EXPECT_THROW(clients.FieldByName(QStringLiteral("DroppedDate")), EDatabaseError);
}

TEST(AdsTable, KeywordTableNamesAndMissingObjects) {
    TTempFirm firm;
    firm.Db.AddGroup({.GroupID = QStringLiteral("G2"), .Name = QStringLiteral("beta")});
    firm.Db.AddGroup({.GroupID = QStringLiteral("G1"), .Name = QStringLiteral("Alpha")});
    TConnectedModule module(firm.Folder());
    TAdsTable& groups = module->tblGroup;
    groups.SetIndexName(QStringLiteral("BYNAME"));
    groups.Open();
    EXPECT_EQ(groups.FieldByName(QStringLiteral("GroupID")).AsString(), QStringLiteral("G1"));
    groups.Close();

    groups.SetIndexName(QStringLiteral("NOSUCH"));
    EXPECT_TRUE(
        ThrownMessage<EDatabaseError>([&] { groups.Open(); }).contains(QStringLiteral("NOSUCH")));
    TAdsTable missing(module->AdsConn);
    missing.SetTableName(QStringLiteral("NOWHERE"));
    EXPECT_EQ(ThrownMessage<EDatabaseError>([&] { missing.Open(); }),
              QStringLiteral("no such table: NOWHERE"));
}

TEST(AdsTable, DisplaySuspensionNests) {
    TTempFirm firm;
    TConnectedModule module(firm.Folder());
    TAdsTable& clients = module->tblClients;
    {
        TControlsDisabledGuard outer(clients);
        { TControlsDisabledGuard inner(clients); }
        EXPECT_TRUE(clients.ControlsDisabled());
    }
    EXPECT_FALSE(clients.ControlsDisabled());
}
