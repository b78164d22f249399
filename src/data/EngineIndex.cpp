/*
 * Compares index key texts on the client in the order the engine's collations give them, and words
 * the errors for indexes whose order cannot be followed that way.
 */
#include "EngineIndex.h"

#include <algorithm>

namespace {

char16_t FoldAscii(char16_t unit) {
    return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + (u'a' - u'A')) : unit;
}

QStringView WithoutTrailingBlanks(QStringView text) {
    qsizetype size = text.size();
    while (size > 0 && text.at(size - 1) == QLatin1Char(' '))
        --size;
    return text.first(size);
}

} // namespace

int CompareInCollation(QStringView a, QStringView b, TKeyCollation collation) {
    if (collation == TKeyCollation::RTrim) {
        a = WithoutTrailingBlanks(a);
        b = WithoutTrailingBlanks(b);
    }
    const bool fold = collation == TKeyCollation::NoCase;
    const qsizetype common = std::min(a.size(), b.size());
    const char16_t* x = a.utf16();
    const char16_t* y = b.utf16();
    for (qsizetype i = 0; i < common; ++i) {
        char16_t left = x[i];
        char16_t right = y[i];
        if (fold) {
            left = FoldAscii(left);
            right = FoldAscii(right);
        }
        // Units are ranked, not compared raw, because surrogates lie below U+E000: U+FF5E ranks
        // 0xF75E while 0xD83D, the first unit of U+1F600, ranks 0xF83D, so the latter sorts after
        // it, as in UTF-8 bytes.
        if (left != right)
            return CodePointRank(left) < CodePointRank(right) ? -1 : 1;
    }
    // The common part is equal here, so the shorter text comes first: "ab" before "abc". Under
    // RTrim "ab " equals "ab", its blank being cut already.
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

EDatabaseError IndexNotFound(const QString& index, const QString& table) {
    return EDatabaseError(QStringLiteral("Index '%1' of table '%2' not found.").arg(index, table));
}

EDatabaseError IndexOrdersByAnExpression(const QString& index, const QString& table) {
    return EDatabaseError(
        QStringLiteral("Index '%1' of table '%2' orders by an expression, which cannot be "
                       "searched.")
            .arg(index, table));
}

EDatabaseError IndexUsesAnUnsearchableCollation(const QString& index, const QString& table,
                                                const QString& collation) {
    return EDatabaseError(
        QStringLiteral("Index '%1' of table '%2' uses the collation %3, which cannot be searched.")
            .arg(index, table, collation));
}
