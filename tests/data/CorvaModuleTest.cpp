/*
 * Checks what a data module holds once it is created and once it is connected. The parameterized
 * tests build a temporary firm for one engine, change its database through firm.Db and only then
 * connect a module to the firm's folder, because the flags are compared right after connecting.
 * The last test needs no firm: settings and preference bytes are written first, and the module
 * must pick them up on creation alone.
 */
#include "ModuleFixture.h"
#include "TestSettings.h"
#include "dmLedgrove.h"

#include <QDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

class DataModule : public ::testing::TestWithParam<TFirmEngine> {};

} // namespace

// The printed engine becomes the test name's suffix, so an engine added here needs a printed form
// that is unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Engines, DataModule,
                         ::testing::Values(TFirmEngine::Embedded, TFirmEngine::Server),
                         ::testing::PrintToStringParamName());

// Bytes count from zero: 000001 gives projects 0 and tasks 1. A flag keeps its byte as an unsigned
// number, so FF reads as 255, and a flag whose byte is missing stays at 1.
TEST_P(DataModule, ProjectAndTaskFlagsComeFromBytesOneAndTwo) {
    const struct {
        const char* name;
        std::optional<QByteArray> options;
        int projects;
        int tasks;
    } cases[] = {
        {"projects off", QByteArray::fromHex("000001") + QByteArray(253, '\0'), 0, 1},
        {"tasks off", QByteArray::fromHex("000100") + QByteArray(253, '\0'), 1, 0},
        {"both off", QByteArray(256, '\0'), 0, 0},
        {"other nonzero values", QByteArray::fromHex("00FF07"), 0xFF, 7},
        {"NULL keeps the defaults", std::nullopt, 1, 1},
        {"two bytes keep the default of the third", QByteArray::fromHex("0000"), 0, 1},
        {"one byte keeps both defaults", QByteArray::fromHex("00"), 1, 1},
        {"a longer value is cut", QByteArray::fromHex("000000") + QByteArray(500, '\1'), 0, 0},
    };
    for (const auto& c : cases) {
        TTempFirm firm(GetParam());
        firm.Db.SetFirmOptions(c.options);
        TConnectedModule module(firm.Folder());
        EXPECT_EQ(module->ProjectsEnabled, c.projects) << c.name;
        EXPECT_EQ(module->TasksEnabled, c.tasks) << c.name;
    }
}

TEST_P(DataModule, AFirmWithoutReadableOptionsKeepsBothOn) {
    const char* damage[] = {"DROP TABLE FIRM", "DELETE FROM FIRM",
                            "ALTER TABLE FIRM RENAME COLUMN Options TO Other"};
    for (const char* statement : damage) {
        TTempFirm firm(GetParam());
        // Zeros are stored first, so a flag of 1 after the damage can only be the default, not a
        // value read.
        firm.Db.SetFirmOptions(QByteArray(256, '\0'));
        firm.Db.Exec(QString::fromUtf8(statement));
        TConnectedModule module(firm.Folder());
        EXPECT_EQ(module->ProjectsEnabled, 1) << statement;
        EXPECT_EQ(module->TasksEnabled, 1) << statement;
        // The query must end up closed also after the DELETE, where the table is still there but
        // holds no row.
        EXPECT_FALSE(module->qryGeneral.Active()) << statement;
    }
}

TEST_P(DataModule, CalculatedClientNameJoinsBothNamesAndCutsBetweenCharacters) {
    TTempFirm firm(GetParam());
    const QString long45 = QString(45, QLatin1Char('x'));
    const auto a = [](int count) {
        return QString(count, QLatin1Char('a'));
    };
    // Each name fits its 45-character column; joined, the cut at 90 falls inside the second.
    const QString first = a(45) + QStringLiteral(" - ");
    // Lengths are UTF-16 units. A first name of 45 plus the separator takes 48, leaving 42. In E,
    // 41 letters reach 89 and the pair would end at 91, so it goes whole; in F it ends at exactly
    // 90 and stays. The flag in H would fill 88 to 91, so the name stops at 87. An empty second
    // name drops the separator, an empty first name does not.
    const struct {
        QString id, name1, name2, name;
    } cases[] = {
        {QStringLiteral("A"), QStringLiteral("Acme"), QString(), QStringLiteral("Acme")},
        {QStringLiteral("B"), QStringLiteral("Acme"), QStringLiteral("Tax"),
         QStringLiteral("Acme - Tax")},
        {QStringLiteral("C"), QString(), QStringLiteral("Tax"), QStringLiteral(" - Tax")},
        {QStringLiteral("D"), long45, long45,
         QString(long45 + QStringLiteral(" - ") + long45).left(90)},
        // The cut never splits a character: a surrogate pair, a letter and its accent, a flag.
        {QStringLiteral("E"), a(45), a(41) + QStringLiteral("\U0001F600\U0001F600"), first + a(41)},
        {QStringLiteral("F"), a(45), a(40) + QStringLiteral("\U0001F600b"),
         first + a(40) + QStringLiteral("\U0001F600")},
        {QStringLiteral("G"), a(45), a(41) + QStringLiteral("e\u0301x"), first + a(41)},
        {QStringLiteral("H"), a(45), a(39) + QStringLiteral("\U0001F1E9\U0001F1EAx"),
         first + a(39)},
    };
    for (const auto& c : cases)
        firm.Db.AddClient({.ClientID = c.id,
                           .Engagement = QStringLiteral("E"),
                           .Name1 = c.name1,
                           .Name2 = c.name2});
    TConnectedModule module(firm.Folder());
    module->tblClients.Open();
    for (const auto& c : cases) {
        // Stops the test when the key is not found, since the field would then not belong to this
        // client.
        ASSERT_TRUE(module->tblClients.FindKey({c.id, QStringLiteral("E")}));
        const QString name = module->tblClients.FieldByName(QStringLiteral("Name")).AsString();
        EXPECT_EQ(name, c.name) << c.id.toStdString();
        EXPECT_LE(name.size(), 90);
    }
}

TEST(CorvaModule, CreationReadsTheLocalDataPathAndPreferencesWithoutTheDatabase) {
    QTemporaryDir local;
    QDir(local.path()).mkdir(QStringLiteral("PDA"));
    QFile pref(QDir(local.path()).filePath(QStringLiteral("PDA/pref.dat")));
    ASSERT_TRUE(pref.open(QIODevice::WriteOnly));
    pref.write(QByteArray::fromHex("0002"));
    // Closing flushes the two bytes to disk before the module reads them. They set client to 0 and
    // employee to 2; the absent third byte leaves group at 1.
    pref.close();
    WriteTestSettings({{QStringLiteral("LocalDataPath"), local.path()}});

    TCorvaModule module;
    EXPECT_EQ(module.LocalDataPath, local.path());
    EXPECT_FALSE(module.AdsConn.IsConnected());
    EXPECT_EQ(module.Preferences->ClientLookupByName, 0);
    EXPECT_EQ(module.Preferences->EmployeeLookupByName, 2);
    EXPECT_EQ(module.Preferences->GroupLookupByName, 1);
    // The table is still closed here, yet its index is already chosen.
    EXPECT_FALSE(module.tblClients.Active());
    EXPECT_EQ(module.tblClients.IndexName(), QStringLiteral("PRIMARY"));
    EXPECT_FALSE(module.tblClients.Filtered());
    WriteTestSettings({});
}
