#include "LookupGridPicks.h"

#include <gtest/gtest.h>

TEST(LookupGridPicks, KeepThePickOrderThroughTakeBacksPicksAgainAndRemovals) {
    TLookupGridPicks picks;
    EXPECT_TRUE(picks.InOrder().isEmpty());
    for (const TBookmark row : {30, 10, 20, 40})
        EXPECT_TRUE(picks.Toggle(row));
    EXPECT_FALSE(picks.Toggle(10));
    EXPECT_EQ(picks.InOrder(), (QList<TBookmark>{30, 20, 40}));
    // Picked again, a row comes last.
    EXPECT_TRUE(picks.Toggle(10));
    EXPECT_FALSE(picks.Toggle(30));
    EXPECT_EQ(picks.InOrder(), (QList<TBookmark>{20, 40, 10}));

    QList<TBookmark> asked;
    picks.RemoveIf([&](TBookmark row) {
        asked.append(row);
        return row == 40;
    });
    EXPECT_EQ(asked, (QList<TBookmark>{20, 40, 10}));
    EXPECT_EQ(picks.InOrder(), (QList<TBookmark>{20, 10}));
    // A row removed is picked anew by the next toggle.
    EXPECT_TRUE(picks.Toggle(40));
    EXPECT_EQ(picks.InOrder(), (QList<TBookmark>{20, 10, 40}));
    picks.Clear();
    EXPECT_TRUE(picks.InOrder().isEmpty());
    EXPECT_TRUE(picks.Toggle(20));
    EXPECT_EQ(picks.InOrder(), QList<TBookmark>{20});
}

// Many take-backs in a row make the picks drop the places left behind, which must not change
// what is picked nor its order.
TEST(LookupGridPicks, ManyTakeBacksKeepTheOthersInOrder) {
    TLookupGridPicks picks;
    QList<TBookmark> expected;
    for (TBookmark row = 0; row < 200; ++row)
        picks.Toggle(row);
    for (TBookmark row = 0; row < 200; ++row)
        if (row % 7 != 3) {
            EXPECT_FALSE(picks.Toggle(row)) << row;
        }
    for (TBookmark row = 3; row < 200; row += 7)
        expected.append(row);
    EXPECT_EQ(picks.InOrder(), expected);
    for (const TBookmark row : {5, 3, 199, 24}) {
        EXPECT_EQ(picks.Toggle(row), !expected.contains(row)) << row;
        if (!expected.removeOne(row))
            expected.append(row);
    }
    EXPECT_EQ(picks.InOrder(), expected);
}
