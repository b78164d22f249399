#pragma once

#include <QStringView>
#include <QtGlobal>

#include <array>

// The order of keys: by character code (code point), case-sensitively, a string before every
// longer string that begins with it. Negative, zero or positive as a sorts before, equal to or
// after b. Unlike a comparison of UTF-16 units, a character above U+FFFF sorts after U+E000 to
// U+FFFF, as in SQLite's and PostgreSQL's binary order of UTF-8 text.
int CompareCodePoints(QStringView a, QStringView b);

// The order of key pairs: Key1 first, then Key2, each by CompareCodePoints.
int CompareKeys(QStringView key1a, QStringView key2a, QStringView key1b, QStringView key2b);

// The first eight UTF-16 units of a text by rank, padded with zeros. Where two prefixes differ,
// they compare as CompareCodePoints compares the texts; equal prefixes tell nothing.
using TCodePointPrefix = std::array<quint64, 2>;
TCodePointPrefix CodePointPrefix(QStringView text);
