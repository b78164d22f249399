/*
 * Builds a small firm database with fixed rows and connects a module to it, so that lookup tests
 * can rely on known data. The constructor writes the settings, fills the tables and connects last.
 * Tests then work on the module's tables, and the free functions read cells of those tables as
 * text.
 */
#include "LookupFirm.h"

#include "TestSettings.h"

#include <QDir>

TLookupFirm::TLookupFirm() {
    // Written before the module is created below, so that the local folder is already set when it
    // starts.
    WriteTestSettings({{QStringLiteral("LocalDataPath"), local_.path()}});
    struct TClient {
        const char* ID;
        const char* NameSort;
        const char* Name1;
        const char* Name2;
        bool Dropped;
    };
    // ID order and name order differ: A100 is BAKER, B200 is ADAMS. A100 and a100 differ by case
    // alone.
    const TClient clients[] = {
        {"A100", "BAKER", "Baker", "", false},      {"B200", "ADAMS", "Adams", "Tax", false},
        {"C300", "BARNES", "Barnes", "", true},     {"D400", "DAVIS", "Davis", "", false},
        {"E500", "EVANS", "Evans", "", false},      {"F600", "O'BRIEN", "O'Brien", "", false},
        {"G700", "A%C", "A%C Holdings", "", false}, {"H800", "A_B", "A_B", "", false},
        {"I900", "[X]", "[X] Ltd", "", false},      {"J000", "ÆRØ", "Ærø Shipping", "", false},
        {"a100", "ZULU", "Zulu", "", false},
    };
    for (const TClient& client : clients)
        firm_.Db.AddClient({.ClientID = QString::fromUtf8(client.ID),
                            .Engagement = QStringLiteral("001"),
                            .NameSort = QString::fromUtf8(client.NameSort),
                            .Name1 = QString::fromUtf8(client.Name1),
                            .Name2 = QString::fromUtf8(client.Name2),
                            .DroppedDate = client.Dropped
                                               ? std::optional(QStringLiteral("2020-01-31"))
                                               : std::nullopt});
    // Staff go in neither by ID nor by last name, so a list in either order must have been sorted.
    firm_.Db.AddStaff(
        {QStringLiteral("E02"), QStringLiteral("Ann"), QString(), QStringLiteral("Smith")});
    firm_.Db.AddStaff({QStringLiteral("E01"), QStringLiteral("Bob"), QStringLiteral("J"),
                       QStringLiteral("Young")});
    firm_.Db.AddStaff(
        {QStringLiteral("E03"), QStringLiteral("Cy"), QString(), QStringLiteral("Adler")});
    firm_.Db.AddOffice({QStringLiteral("NYC"), QStringLiteral("New York")});
    firm_.Db.AddOffice({QStringLiteral("BOS"), QStringLiteral("Boston")});
    firm_.Db.AddOffice({QStringLiteral("CHI"), QStringLiteral("Chicago")});
    firm_.Db.AddGroup({QStringLiteral("G2"), QStringLiteral("Audit")});
    firm_.Db.AddGroup({QStringLiteral("G1"), QStringLiteral("Tax")});
    firm_.Db.AddGroup({QStringLiteral("G3"), QStringLiteral("Consulting")});
    module_ = std::make_unique<TConnectedModule>(firm_.Folder());
}

// Members go in reverse order of declaration: the module first, then the firm, then the local
// folder.
TLookupFirm::~TLookupFirm() = default;

QString TLookupFirm::PreferencesFile() const {
    return Module().Preferences->PreferencesFile;
}

QString Current(const TAdsTable& table, const char* field) {
    return table.FieldByName(QString::fromLatin1(field)).AsString();
}

// Compares text exactly, case included, and stops at the first match, so a100 does not find A100.
int RowWith(const TAdsTable& table, const char* field, const QString& value) {
    for (int row = 0; row < table.RecordCount(); ++row)
        if (table.FieldAt(row, QString::fromLatin1(field)).AsString() == value)
            return row;
    return -1;
}
