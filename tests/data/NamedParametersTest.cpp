/*
 * Checks how a statement with named parameters is turned into the two forms the engines take.
 * ToPositionalStatement gives one text with question marks, a list of distinct names and, for each
 * question mark, the index of its name. It also gives a text with numbered parameters, in which
 * the sort keys state where nulls go. Both tests compare whole texts, so everything outside the
 * parameters and sort keys must come through unchanged.
 */
#include "NamedParameters.h"

#include <gtest/gtest.h>

// Names match without regard to case and the first spelling is kept: :Id, :id and :ID share entry
// 0. A double colon, as in a::text, and a colon with no name after it stay as they are. A literal
// or comment that is never closed runs to the end of the text, so nothing in it counts as a
// parameter.
TEST(NamedParameters, BecomePositionalOutsideLiteralsIdentifiersAndComments) {
    const struct {
        QString sql;
        QString text;
        QStringList names;
        // One index into names per question mark, in text order. For ":a, :b, :a" it is 0, 1, 0,
        // so a caller can bind one value in several places.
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
        // A name given twice before another keeps one entry; the other comes second.
        {QStringLiteral(":a, :a, :b"),
         QStringLiteral("?, ?, ?"),
         {QStringLiteral("a"), QStringLiteral("b")},
         {0, 0, 1}},
        {QStringLiteral(":a, :b, :a"),
         QStringLiteral("?, ?, ?"),
         {QStringLiteral("a"), QStringLiteral("b")},
         {0, 1, 0}},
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

// Ascending keys get NULLS FIRST and descending ones NULLS LAST, so nulls count as the smallest
// value either way. A key that already says where its nulls go is left alone. The comma inside
// f(c, d) does not end a key, and the addition goes before a trailing comment, LIMIT or semicolon.
TEST(NamedParameters, TheServerTextOrdersNullsAsTheEmbeddedEngine) {
    const struct {
        QString sql;
        QString serverText;
    } cases[] = {
        {QStringLiteral("SELECT a FROM t WHERE c = :C ORDER BY a, b DESC, f(c, d) ASC"),
         QStringLiteral("SELECT a FROM t WHERE c = $1 ORDER BY a NULLS FIRST, b DESC NULLS LAST, "
                        "f(c, d) ASC NULLS FIRST")},
        {QStringLiteral("SELECT a FROM t\nORDER BY a COLLATE \"C\"  -- by a\n LIMIT 3"),
         QStringLiteral(
             "SELECT a FROM t\nORDER BY a COLLATE \"C\" NULLS FIRST  -- by a\n LIMIT 3")},
        {QStringLiteral("SELECT a FROM t order   by t.a nulls last, :P;"),
         QStringLiteral("SELECT a FROM t order   by t.a nulls last, $1 NULLS FIRST;")},
        // Ordering inside parentheses and words in quotes are no sort keys of the statement.
        {QStringLiteral("SELECT string_agg(a, ',' ORDER BY a) FROM (SELECT a FROM t ORDER BY a) s"),
         QStringLiteral(
             "SELECT string_agg(a, ',' ORDER BY a) FROM (SELECT a FROM t ORDER BY a) s")},
        {QStringLiteral("SELECT 'ORDER BY a' FROM t WHERE (x) ORDER BY (a + 1) DESC"),
         QStringLiteral("SELECT 'ORDER BY a' FROM t WHERE (x) ORDER BY (a + 1) DESC NULLS LAST")},
        {QStringLiteral("SELECT COUNT(*) AS NumRows FROM t"),
         QStringLiteral("SELECT COUNT(*) AS NumRows FROM t")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToPositionalStatement(c.sql).NumberedText.toStdString(),
                  c.serverText.toStdString());
}
