#include "Settings.h"

#include "Exception.h"
#include "TestSettings.h"

#include <QFile>

#include <gtest/gtest.h>

TEST(Settings, MissingValuesReadAsEmpty) {
    WriteTestSettings({});
    EXPECT_EQ(ReadLocalDataPath(), QString());
    EXPECT_FALSE(ReadSecretSetting(QStringLiteral("HandheldPassphrase")).has_value());
}

TEST(Settings, ReadsTheLedgroveClientFile) {
    const QString file =
        WriteTestSettings({{QStringLiteral("LocalDataPath"), QStringLiteral("/srv/local")},
                           {QStringLiteral("HandheldPassphrase"), QStringLiteral("phrase")}});
    EXPECT_TRUE(file.endsWith(QStringLiteral("/Kestrelon/Norvane/Ledgrove/Ledgrove Client.conf")))
        << file.toStdString();
    EXPECT_EQ(ReadLocalDataPath(), QStringLiteral("/srv/local"));
    EXPECT_EQ(ReadSecretSetting(QStringLiteral("HandheldPassphrase")), QStringLiteral("phrase"));
}

TEST(Settings, RefusesASecretInAFileOthersCanRead) {
    const QString file =
        WriteTestSettings({{QStringLiteral("DatabasePassword"), QStringLiteral("pw")}});
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ReadGroup);
    try {
        ReadSecretSetting(QStringLiteral("DatabasePassword"));
        FAIL() << "a group-readable secret was accepted";
    } catch (const EConfigError& e) {
        EXPECT_TRUE(e.Message().contains(file));
        EXPECT_FALSE(e.Message().contains(QStringLiteral("pw=")));
    }
    // Without a secret in it, the same file is fine for the local data path.
    WriteTestSettings({{QStringLiteral("LocalDataPath"), QStringLiteral("/x")}});
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ReadOther);
    EXPECT_EQ(ReadLocalDataPath(), QStringLiteral("/x"));
}

TEST(Settings, MissingOrEmptyHandheldPassphraseIsAConfigurationError) {
    for (const QVariantMap& settings :
         {QVariantMap{}, QVariantMap{{QStringLiteral("HandheldPassphrase"), QString()}}}) {
        WriteTestSettings(settings);
        try {
            ReadHandheldPassphrase();
            FAIL() << "a passphrase was read where there is none";
        } catch (const EConfigError& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("\"HandheldPassphrase\""))) << e.what();
            EXPECT_TRUE(e.Message().contains(SettingsLocation())) << e.what();
        }
    }
}
