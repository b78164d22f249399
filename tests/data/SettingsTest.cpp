/*
 * Checks how settings come back from the settings file. Most tests put values in as a map through
 * WriteTestSettings or WriteSettingsFile, while WriteSettingsText writes raw bytes where the exact
 * spelling in the file is the point. A test first writes the file and then calls ReadLocalDataPath
 * or ReadSecretSetting, so what it sees depends on the last write before the read. Refusals are
 * checked through the text of the EConfigError, which has to help the user without containing the
 * secret.
 */
#include "Settings.h"

#include "Exception.h"
#include "TestSettings.h"
#include "ThrownMessage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The process's settings file with exactly this text, readable by its owner only.
void WriteSettingsText(const QByteArray& text) {
    // QFile creates a missing file but not its folders, so the folder has to be there first.
    QDir().mkpath(QFileInfo(SettingsLocation()).path());
    QFile file(SettingsLocation());
    // A failed ASSERT leaves this helper but not the test that called it; it also needs a function
    // that returns void.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    // Secrets in a file others can read are refused too, so without this step a secret case could
    // be refused for its permissions instead of for the text under test.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

TEST(Settings, MissingValuesReadAsEmpty) {
    WriteTestSettings({});
    // Qt compares a null and an empty QString as equal, so either passes here; a missing secret is
    // told apart by having no value at all.
    EXPECT_EQ(ReadLocalDataPath(), QString());
    EXPECT_FALSE(ReadSecretSetting(QStringLiteral("HandheldPassphrase")).has_value());
}

TEST(Settings, ReadsTheLedgroveClientFile) {
    const QString file =
        WriteTestSettings({{QStringLiteral("LocalDataPath"), QStringLiteral("/srv/local")},
                           {QStringLiteral("HandheldPassphrase"), QStringLiteral("phrase")}});
    // Only the end of the path is fixed; the folder it starts from may differ from run to run.
    EXPECT_TRUE(file.endsWith(QStringLiteral("/Kestrelon/Norvane/Ledgrove/Ledgrove Client.conf")))
        << file.toStdString();
    EXPECT_EQ(ReadLocalDataPath(), QStringLiteral("/srv/local"));
    EXPECT_EQ(ReadSecretSetting(QStringLiteral("HandheldPassphrase")), QStringLiteral("phrase"));
}

TEST(Settings, QuotedValuesArriveWholeWithTheirSemicolonsAndCommas) {
    // The two values hold characters that could cut or split a value in the file, so both the
    // writing and the reading side have to treat them as plain text.
    const QString path = QStringLiteral("/srv/firm a, b; c");
    const QString passphrase = QStringLiteral("Quartz;fjord, vex \"nymph\" \\ #34;");
    WriteSettingsFile(SettingsLocation(), {{QStringLiteral("LocalDataPath"), path},
                                           {QStringLiteral("HandheldPassphrase"), passphrase}});
    EXPECT_EQ(ReadLocalDataPath(), path);
    EXPECT_EQ(ReadSecretSetting(QStringLiteral("HandheldPassphrase")), passphrase);
}

TEST(Settings, AValueTheFileReadsAsAListIsRefusedWithoutShowingIt) {
    // Wrapped to drop the result, so that the table can hold both readers under one type.
    const std::function<void()> readLocalDataPath = [] {
        ReadLocalDataPath();
    };
    const auto readSecret = [](const char* name) {
        return std::function<void()>([name] { ReadSecretSetting(QString::fromLatin1(name)); });
    };
    const struct {
        const char* name;
        std::function<void()> read;
    } cases[] = {
        {"LocalDataPath", readLocalDataPath},
        {"HandheldPassphrase", readSecret("HandheldPassphrase")},
        {"DatabasePassword", readSecret("DatabasePassword")},
    };
    for (const auto& c : cases) {
        // An unquoted comma: the reader makes two values of it.
        WriteSettingsText("[General]\n" + QByteArray(c.name) + '=' +
                          LeakTestSecret.left(12).toUtf8() + ", " +
                          LeakTestSecret.mid(12).toUtf8() + '\n');
        const QString message = ThrownMessage<EConfigError>(c.read);
        EXPECT_TRUE(message.contains(u'"' + QString::fromLatin1(c.name) + u'"'))
            << message.toStdString();
        EXPECT_TRUE(message.contains(SettingsLocation())) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("double quotes"))) << message.toStdString();
        // The file holds the secret in two pieces, cut after 12 characters, so a message that
        // showed either piece would give part of it away. Looking for the whole secret would not
        // notice that.
        EXPECT_FALSE(message.contains(LeakTestSecret.left(12)) ||
                     message.contains(LeakTestSecret.mid(12)))
            << message.toStdString();
    }
}

TEST(Settings, RefusesASecretInAFileOthersCanRead) {
    const QString file = WriteTestSettings({{QStringLiteral("DatabasePassword"), LeakTestSecret}});
    // Reading by the group is already enough for a refusal; others need not have access.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ReadGroup);
    const QString message =
        ThrownMessage<EConfigError>([] { ReadSecretSetting(QStringLiteral("DatabasePassword")); });
    EXPECT_TRUE(message.contains(file));
    EXPECT_FALSE(message.contains(LeakTestSecret));
    // Without a secret in it, the same file is fine for the local data path.
    WriteTestSettings({{QStringLiteral("LocalDataPath"), QStringLiteral("/x")}});
    // The path from the first write is used again, which relies on WriteTestSettings writing to
    // the same place each time.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ReadOther);
    EXPECT_EQ(ReadLocalDataPath(), QStringLiteral("/x"));
}
