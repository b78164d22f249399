// "HandheldCapacityKb" as the settings file holds it.
#include "Exception.h"
#include "Settings.h"
#include "TestSettings.h"
#include "ThrownMessage.h"

#include <QVariant>

#include <gtest/gtest.h>

// A missing setting and a stored 0 both give 0, which means no limit. Blanks around the number are
// ignored, so " 64 " reads as 64.
TEST(HandheldCapacitySetting, IsReadInWholeKilobytesWithNoLimitWhenMissing) {
    const struct {
        QVariant value;
        int kilobytes;
    } cases[] = {
        {QVariant(), 0},
        {QVariant(QStringLiteral("4096")), 4096},
        {QVariant(QStringLiteral(" 64 ")), 64},
        {QVariant(QStringLiteral("0")), 0},
    };
    for (const auto& c : cases) {
        // An invalid variant leaves the key out of the settings altogether, so the first case
        // tests a missing setting and not a stored null.
        WriteTestSettings(c.value.isValid()
                              ? QVariantMap{{QStringLiteral("HandheldCapacityKb"), c.value}}
                              : QVariantMap{});
        EXPECT_EQ(ReadHandheldCapacityKb(), c.kilobytes) << c.value.toString().toStdString();
    }
    WriteTestSettings({});
}

// A sign, a fraction or a unit is refused outright: "2.5" is not rounded and "4 MB" is not
// converted.
TEST(HandheldCapacitySetting, AValueThatIsNoWholeNumberOfKilobytesIsRefusedNamingTheSetting) {
    for (const char* value : {"-1", "2.5", "4 MB", ""}) {
        WriteTestSettings({{QStringLiteral("HandheldCapacityKb"), QString::fromUtf8(value)}});
        const QString message = ThrownMessage<EConfigError>([] { ReadHandheldCapacityKb(); });
        EXPECT_TRUE(message.contains(QLatin1String("\"HandheldCapacityKb\""))) << value;
        EXPECT_TRUE(message.contains(QLatin1String("kilobytes"))) << value;
    }
    // Empties the settings again, so the last refused value does not reach a later test.
    WriteTestSettings({});
}
