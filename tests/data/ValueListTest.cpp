/*
 * Puts QVariants of mixed types into one TValueList and reads them back by index, both as whole
 * values and through IsText, TextAt and IsNull.
 */
#include "ValueList.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

// Each value as a result may hold it comes back equal, of the same type and null as it went in,
// wherever it lies among the others.
TEST(ValueList, GivesBackEachValueAsItWasWithItsTypeAndNull) {
    // The null forms differ in Qt 6: a variant holding a null QString is not null itself, one made
    // from a bare QMetaType is null but typed, and QVariant() has no type. The number 1 << 40
    // needs more than 32 bits.
    const QVariant values[] = {
        QVariant(QStringLiteral("Acme Ltd")),
        QVariant(QString(QLatin1StringView(""))),
        QVariant(QString()),
        QVariant(QMetaType(QMetaType::QString)),
        QVariant(QMetaType(QMetaType::QByteArray)),
        QVariant(),
        QVariant(42),
        QVariant(qlonglong(1) << 40),
        QVariant(true),
        QVariant(2.5),
        QVariant(QByteArray("\x00\x01", 2)),
        QVariant(QDate(2026, 12, 26)),
        QVariant(QStringLiteral("Ünïcödé – text")),
    };
    TValueList list;
    for (const QVariant& value : values)
        list.push_back(value);

    // Stops here on a wrong size, since the loop would otherwise index past the end.
    ASSERT_EQ(list.size(), std::size(values));
    for (std::size_t i = 0; i < std::size(values); ++i) {
        SCOPED_TRACE(i);
        const QVariant kept = list[i];
        EXPECT_EQ(kept.typeId(), values[i].typeId());
        EXPECT_EQ(kept.isNull(), values[i].isNull());
        EXPECT_EQ(kept, values[i]);
        // The equality above does not tell a null string from an empty one, so that is compared
        // apart. IsText holds only when neither the variant nor its string is null.
        if (values[i].typeId() == QMetaType::QString) {
            EXPECT_EQ(kept.toString().isNull(), values[i].toString().isNull());
            EXPECT_EQ(list.IsText(i), !values[i].isNull() && !values[i].toString().isNull());
        }
        if (list.IsText(i)) {
            EXPECT_EQ(list.TextAt(i), values[i].toString());
        }
        EXPECT_EQ(list.IsNull(i), values[i].isNull());
    }
    list.clear();
    EXPECT_TRUE(list.empty());
}

} // namespace
