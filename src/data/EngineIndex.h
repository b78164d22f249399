#pragma once

// A named index's key columns and how they compare, as every engine describes them.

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
