#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <array>

using TLbKey128 = std::array<quint8, 16>;

// The 16-byte cipher key of the handheld data file for a passphrase. The synchronisation
// component derives the same key, so every step and constant is part of the file format.
TLbKey128 KeyDigest(QByteArrayView passphrase);
