#include "Settings.h"

#include "Exception.h"
#include "TestSettings.h"
#include "ThrownMessage.h"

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
    const QString message =
        ThrownMessage<EConfigError>([] { ReadSecretSetting(QStringLiteral("DatabasePassword")); });
    EXPECT_TRUE(message.contains(file));
    EXPECT_FALSE(message.contains(QStringLiteral("pw=")));
    // Without a secret in it, the same file is fine for the local data path.
    WriteTestSettings({{QStringLiteral("LocalDataPath"), QStringLiteral("/x")}});
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ReadOther);
    EXPECT_EQ(ReadLocalDataPath(), QStringLiteral("/x"));
}
