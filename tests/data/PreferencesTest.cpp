/*
 * Checks where the preferences file lies, how its three bytes become the lookup settings, and what
 * saving does to the disk. A TPreferences object works out its path and reads the file when it is
 * constructed; later changes reach the disk only through SavePreferences. The tests therefore
 * prepare the folder and file around that moment, then compare the raw bytes after a save. Failed
 * saves must name the file and leave the disk as it was.
 */
#include "Preferences.h"

#include "Exception.h"
#include "FileContent.h"
#include "FileSizeLimit.h"
#include "ThrownMessage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The file is closed on return, so the bytes are on disk for the next reader. A failed ASSERT_TRUE
// leaves only this helper; the calling test goes on.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(Preferences, FileSitsInThePdaFolderOfTheLocalDataPath) {
    const QString sep = QDir::separator();
    const QString expected = sep + QStringLiteral("data") + sep + QStringLiteral("PDA") + sep +
                             QStringLiteral("pref.dat");
    EXPECT_EQ(TPreferences::PreferencesFileFor(sep + QStringLiteral("data")), expected);
    EXPECT_EQ(TPreferences::PreferencesFileFor(sep + QStringLiteral("data") + sep), expected);
    // Only one trailing separator goes.
    EXPECT_EQ(TPreferences::PreferencesFileFor(sep + QStringLiteral("data") + sep + sep),
              sep + QStringLiteral("data") + sep + sep + QStringLiteral("PDA") + sep +
                  QStringLiteral("pref.dat"));
    // No local data path: the PDA folder at the root.
    EXPECT_EQ(TPreferences::PreferencesFileFor(QString()),
              sep + QStringLiteral("PDA") + sep + QStringLiteral("pref.dat"));
}

// The bytes are client, employee and group in that order, and each missing one reads as 1. Values
// are unsigned and not reduced to 0 or 1, so 0207FF gives 2, 7 and 255 and is written back the
// same. Saving replaces the file: six stored bytes become three.
TEST(Preferences, ReadsWhatTheFileHoldsAndWritesThreeBytes) {
    const struct {
        const char* name;
        std::optional<QByteArray> stored;
        int client, employee, group;
        QByteArray written;
    } cases[] = {
        {"no file", std::nullopt, 1, 1, 1, QByteArray::fromHex("010101")},
        {"empty file", QByteArray(), 1, 1, 1, QByteArray::fromHex("010101")},
        {"one byte of 0", QByteArray::fromHex("00"), 0, 1, 1, QByteArray::fromHex("000101")},
        {"two bytes", QByteArray::fromHex("0100"), 1, 0, 1, QByteArray::fromHex("010001")},
        {"odd values kept", QByteArray::fromHex("0207FF"), 2, 7, 255,
         QByteArray::fromHex("0207FF")},
        {"longer file cut", QByteArray::fromHex("000000010101"), 0, 0, 0,
         QByteArray::fromHex("000000")},
    };
    for (const auto& c : cases) {
        QTemporaryDir local;
        const QString file = TPreferences::PreferencesFileFor(local.path());
        // With no stored file the PDA folder is not made either, so the later save has to create
        // it.
        if (c.stored) {
            QDir(local.path()).mkdir(QStringLiteral("PDA"));
            WriteAll(file, *c.stored);
        }
        TPreferences preferences(local.path());
        EXPECT_EQ(preferences.PreferencesFile, file);
        EXPECT_EQ(preferences.ClientLookupByName, c.client) << c.name;
        EXPECT_EQ(preferences.EmployeeLookupByName, c.employee) << c.name;
        EXPECT_EQ(preferences.GroupLookupByName, c.group) << c.name;
        preferences.SavePreferences();
        EXPECT_EQ(ReadAll(file), c.written) << c.name;
    }
}

// Saving may add the PDA folder but not the folders above it. Here both "missing" and "local" are
// absent, so the save fails and must not leave "missing" behind.
TEST(Preferences, SavingCreatesOnlyOneFolderLevelAndReportsFailure) {
    QTemporaryDir root;
    TPreferences preferences(QDir(root.path()).filePath(QStringLiteral("missing/local")));
    EXPECT_TRUE(ThrownMessage<EFileError>([&] {
                    preferences.SavePreferences();
                }).contains(QDir::toNativeSeparators(preferences.PreferencesFile)));
    EXPECT_FALSE(QDir(root.path()).exists(QStringLiteral("missing")));
}

TEST(Preferences, AFailedSaveLeavesTheOldFileWhole) {
    QTemporaryDir local;
    QDir(local.path()).mkdir(QStringLiteral("PDA"));
    TPreferences preferences(local.path());
    // Written after construction, so the object still holds its defaults of 1. A save that got
    // through would write 010101, which differs from these zeros.
    WriteAll(preferences.PreferencesFile, QByteArray::fromHex("000000"));
    preferences.ClientLookupByName = 1;
    {
        // Room for two of the three bytes.
        const TFileSizeLimit limit(2);
        // Without a working limit the save would succeed and the test would prove nothing.
        ASSERT_TRUE(limit.Active());
        EXPECT_TRUE(ThrownMessage<EFileError>([&] {
                        preferences.SavePreferences();
                    }).contains(QDir::toNativeSeparators(preferences.PreferencesFile)));
    }
    EXPECT_EQ(ReadAll(preferences.PreferencesFile), QByteArray::fromHex("000000"));
    // No partly written file may stay beside the old one.
    EXPECT_EQ(QDir(local.filePath(QStringLiteral("PDA"))).entryList(QDir::Files),
              QStringList{QStringLiteral("pref.dat")});
}
