#include "EngineIndex.h"

#include <algorithm>

namespace {

// UTF-16 units in code point order: a surrogate (part of a character above U+FFFF) sorts after
// U+E000..U+FFFF.
char16_t CodePointOrder(char16_t unit) {
    if (unit < 0xD800)
        return unit;
    return unit >= 0xE000 ? static_cast<char16_t>(unit - 0x800)
                          : static_cast<char16_t>(unit + 0x2000);
}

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
        if (left != right)
            return CodePointOrder(left) < CodePointOrder(right) ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}
