#pragma once

// A named index's key columns and how they compare, as every engine describes them.

#include "Exception.h"

#include <QString>
#include <QStringView>

enum class TKeyCollation { Binary, NoCase, RTrim };

struct TIndexColumn {
    QString Name;
    QString CollationName;
    TKeyCollation Collation = TKeyCollation::Binary;
    bool Descending = false;
    // The column, its collation and direction as the engine orders by it.
    QString OrderTerm;
};

// Compares two texts in a key collation: BINARY compares UTF-8 bytes, that is code
// points (not UTF-16 units); NOCASE folds the ASCII letters only; RTRIM ignores trailing
// blanks. Negative, zero or positive.
int CompareInCollation(QStringView a, QStringView b, TKeyCollation collation);

// A UTF-16 unit's rank in code point order: a surrogate (part of a character above U+FFFF)
// ranks after U+E000..U+FFFF.
inline char16_t CodePointRank(char16_t unit) {
    if (unit < 0xD800)
        return unit;
    return unit >= 0xE000 ? static_cast<char16_t>(unit - 0x800)
                          : static_cast<char16_t>(unit + 0x2000);
}

// Why a table cannot be opened in the order of its named index, in every engine's words.
EDatabaseError IndexNotFound(const QString& index, const QString& table);
EDatabaseError IndexOrdersByAnExpression(const QString& index, const QString& table);
EDatabaseError IndexUsesAnUnsearchableCollation(const QString& index, const QString& table,
                                                const QString& collation);
