/*
 * Checks that upper-case entry on a line edit changes what is typed or pasted and not the text
 * already there, and that switching it off leaves nothing of it on the edit.
 */
#include "UpperCaseEntry.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

TEST(UpperCaseEntry, TurnsOnlyWhatIsTypedOrPastedToUpperCase) {
    struct TCase {
        const char* Before;
        int Cursor;
        int SelectedLength;
        const char* Typed;
        const char* Pasted;
        const char* After;
    };
    // In the "smith" case the paste replaces the selected "it"; "sm" and "h" stay in lower case
    // around it.
    const TCase cases[] = {
        {"ab", 2, 0, "c", nullptr, "abC"},
        // Typed between two equal letters: the new one is the one before the cursor.
        {"ab", 1, 0, "b", nullptr, "aBb"},
        {"ab", 0, 2, "x", nullptr, "X"},
        {"smith", 2, 2, nullptr, "o'brien & co", "smO'BRIEN & COh"},
        {"", 0, 0, "æøß_%[", nullptr, "ÆØß_%["},
    };
    for (const TCase& c : cases) {
        QLineEdit edit;
        edit.setText(QString::fromUtf8(c.Before));
        TUpperCaseEntry::Set(edit, true);
        edit.setSelection(c.Cursor, c.SelectedLength);
        // setCursorPosition drops a selection, so it is called only for the cases that have none.
        if (!c.SelectedLength)
            edit.setCursorPosition(c.Cursor);
        if (c.Typed) {
            QTest::keyClicks(&edit, QString::fromUtf8(c.Typed));
        } else {
            QApplication::clipboard()->setText(QString::fromUtf8(c.Pasted));
            edit.paste();
        }
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.After)) << c.Before;
    }
}

TEST(UpperCaseEntry, SwitchedOffLeavesTypingAlone) {
    QLineEdit edit;
    TUpperCaseEntry::Set(edit, true);
    // Set a second time on purpose: the single switch-off below must still leave neither a
    // validator nor a child object behind.
    TUpperCaseEntry::Set(edit, true);
    QTest::keyClicks(&edit, QStringLiteral("a"));
    TUpperCaseEntry::Set(edit, false);
    QTest::keyClicks(&edit, QStringLiteral("b"));
    EXPECT_EQ(edit.text(), QStringLiteral("Ab"));
    EXPECT_EQ(edit.validator(), nullptr);
    EXPECT_EQ(edit.findChild<TUpperCaseEntry*>(), nullptr);
}
