#include "NamedParameters.h"

#include <gtest/gtest.h>

TEST(NamedParameters, BecomePositionalOutsideLiteralsIdentifiersAndComments) {
    const struct {
        QString sql;
        QString text;
        QStringList names;
        std::vector<qsizetype> placeholders;
    } cases[] = {
        {QStringLiteral("WHERE a = :A AND b = :b_2"),
         QStringLiteral("WHERE a = ? AND b = ?"),
         {QStringLiteral("A"), QStringLiteral("b_2")},
         {0, 1}},
        {QStringLiteral(":Id OR :id OR :ID OR :Other"),
         QStringLiteral("? OR ? OR ? OR ?"),
         {QStringLiteral("Id"), QStringLiteral("Other")},
         {0, 0, 0, 1}},
        {QStringLiteral("'it''s :no' \"a:\"\"no\" [x:no] `y:no` :yes"),
         QStringLiteral("'it''s :no' \"a:\"\"no\" [x:no] `y:no` ?"),
         {QStringLiteral("yes")},
         {0}},
        {QStringLiteral("-- :no\n:yes /* :no */ a::text :"),
         QStringLiteral("-- :no\n? /* :no */ a::text :"),
         {QStringLiteral("yes")},
         {0}},
        {QStringLiteral("'open :no"), QStringLiteral("'open :no"), {}, {}},
        {QStringLiteral("/* open :no"), QStringLiteral("/* open :no"), {}, {}},
        {QStringLiteral(":\u00c9t\u00e9"),
         QStringLiteral("?"),
         {QStringLiteral("\u00c9t\u00e9")},
         {0}},
    };
    for (const auto& c : cases) {
        const TPositionalStatement statement = ToPositionalStatement(c.sql);
        EXPECT_EQ(statement.Text.toStdString(), c.text.toStdString());
        EXPECT_EQ(statement.Names, c.names) << c.sql.toStdString();
        EXPECT_EQ(statement.Placeholders, c.placeholders) << c.sql.toStdString();
    }
}
