/*
 * Checks that TRowBookmarks numbers distinct identities 1, 2, 3 in the order they first appear,
 * and gives a known identity its old number again. Identities are compared by their bytes, and the
 * numbers last as long as the object.
 */
#include "PostgresEngine.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<qint64> Read(TRowBookmarks& bookmarks, const std::vector<QByteArray>& identities) {
    std::vector<qint64> numbers;
    for (const QByteArray& identity : identities)
        numbers.push_back(bookmarks.BookmarkOf(identity));
    return numbers;
}

} // namespace

TEST(RowBookmarks, EachIdentityKeepsItsNumberOverReadingsInAnyOrder) {
    // Near misses: b shares its first five bytes with a, and c is a plus a trailing space, yet
    // they get the numbers 1, 2 and 3.
    const QByteArray a("(C1,1)");
    const QByteArray b("(C1,10)");
    const QByteArray c("(C1,1) ");
    const QByteArray d("(C2,1)");
    const QByteArray longer(100 * 1024, 'x');
    const struct {
        const char* reading;
        std::vector<QByteArray> identities;
        std::vector<qint64> bookmarks;
    } readings[] = {
        {"first", {a, b, c}, {1, 2, 3}},
        {"same order", {a, b, c}, {1, 2, 3}},
        {"reversed", {c, b, a}, {3, 2, 1}},
        {"one gone, one new", {a, c, d}, {1, 3, 4}},
        {"all again", {a, b, c, d}, {1, 2, 3, 4}},
        {"longer than a block", {d, longer, a, longer}, {4, 5, 1, 5}},
        {"after it", {b, c, d, longer}, {2, 3, 4, 5}},
    };
    TRowBookmarks bookmarks;
    for (const auto& r : readings)
        EXPECT_EQ(Read(bookmarks, r.identities), r.bookmarks) << r.reading;
}

TEST(RowBookmarks, KeepTheirOwnCopyOfTheIdentity) {
    TRowBookmarks bookmarks;
    QByteArray buffer("(C1,1)");
    EXPECT_EQ(bookmarks.BookmarkOf(buffer), 1);
    // The buffer is not shared, so this writes in place and would alter an identity kept only as a
    // pointer.
    buffer[1] = 'X';
    EXPECT_EQ(bookmarks.BookmarkOf(buffer), 2);
    EXPECT_EQ(bookmarks.BookmarkOf(QByteArray("(C1,1)")), 1);
    EXPECT_EQ(bookmarks.BookmarkOf(QByteArray("(X1,1)")), 2);
}
