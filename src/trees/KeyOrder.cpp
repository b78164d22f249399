/*
 * Sorts keys by code point straight from UTF-16: units are compared through CodePointRank, so no
 * text is converted first.
 */
#include "KeyOrder.h"

#include "EngineIndex.h"

#include <algorithm>

int CompareCodePoints(QStringView a, QStringView b) {
    const auto [inA, inB] =
        std::mismatch(a.utf16(), a.utf16() + a.size(), b.utf16(), b.utf16() + b.size());
    if (inA != a.utf16() + a.size() && inB != b.utf16() + b.size())
        return CodePointRank(*inA) - CodePointRank(*inB);
    // No unit differs over the shorter length, so length decides: "AB" against "ABC" gives 0 - 1 =
    // -1.
    return (a.size() > b.size()) - (a.size() < b.size());
}

int CompareKeys(QStringView key1a, QStringView key2a, QStringView key1b, QStringView key2b) {
    const int first = CompareCodePoints(key1a, key1b);
    return first != 0 ? first : CompareCodePoints(key2a, key2b);
}

TCodePointPrefix CodePointPrefix(QStringView text) {
    TCodePointPrefix prefix{};
    constexpr qsizetype UnitsPerWord = 4;
    // Earlier units take higher bits: unit 5 lands in word 1, shifted by 16 * (3 - 1) = 32.
    for (qsizetype i = 0; i < std::min<qsizetype>(text.size(), 2 * UnitsPerWord); ++i)
        prefix[static_cast<std::size_t>(i / UnitsPerWord)] |=
            quint64{CodePointRank(text[i].unicode())}
            << (16 * (UnitsPerWord - 1 - i % UnitsPerWord));
    return prefix;
}
