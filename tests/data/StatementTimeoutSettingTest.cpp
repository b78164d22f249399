// "DatabaseStatementTimeout" as the settings file holds it, and the data module's connection
// that takes it.
#include "Exception.h"
#include "Settings.h"
#include "TestSettings.h"
#include "ThrownMessage.h"
#include "dmLedgrove.h"

#include <QVariant>

#include <gtest/gtest.h>

// Each case is read twice, directly and through a module's connection, so that the two cannot
// drift apart.
TEST(StatementTimeoutSetting, IsReadInWholeSecondsWithTwoMinutesWhenMissing) {
    const struct {
        QVariant value;
        int seconds;
    } cases[] = {
        {QVariant(), 120},
        {QVariant(QStringLiteral("30")), 30},
        {QVariant(QStringLiteral(" 5 ")), 5},
        {QVariant(QStringLiteral("0")), 0},
    };
    // An invalid QVariant stands for a missing setting and leaves the key out of the file, which
    // gives 120. A "0" that is present stays 0 and is not replaced by the default.
    for (const auto& c : cases) {
        WriteTestSettings(c.value.isValid()
                              ? QVariantMap{{QStringLiteral("DatabaseStatementTimeout"), c.value}}
                              : QVariantMap{});
        EXPECT_EQ(ReadStatementTimeout(), c.seconds) << c.value.toString().toStdString();
        // The module is built after the file is written, because nothing else here tells it of the
        // new value.
        TCorvaModule module;
        EXPECT_EQ(module.AdsConn.Reading().StatementTimeoutSeconds, c.seconds);
    }
    // Leaves no timeout behind for tests that run later in the same process.
    WriteTestSettings({});
}

TEST(StatementTimeoutSetting, AValueThatIsNoWholeNumberOfSecondsIsRefusedNamingTheSetting) {
    for (const char* value : {"-1", "2.5", "two minutes", ""}) {
        WriteTestSettings({{QStringLiteral("DatabaseStatementTimeout"), QString::fromUtf8(value)}});
        const QString message = ThrownMessage<EConfigError>([] { ReadStatementTimeout(); });
        EXPECT_TRUE(message.contains(QLatin1String("\"DatabaseStatementTimeout\""))) << value;
    }
    WriteTestSettings({});
}
