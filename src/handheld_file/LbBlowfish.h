#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <array>

enum TLbCipherMode { cmECB, cmCBC };

// One cipher block, and the chaining value of cmCBC.
using TLbBlock = std::array<quint8, 8>;

// The block cipher of the handheld data file: the Blowfish key schedule and network, except that
// every round function is fed from the block as it was on entry. The rounds then cancel out, and
// a block transform XORs the left half with one word of the key schedule and the right half with
// another. Deciphering a block is the same operation as enciphering it.
class TLbBlowfish {
public:
    TLbCipherMode CipherMode = cmECB;

    // The key digest of the passphrase, then the key schedule.
    void GenerateKey(QByteArrayView passphrase);

    // The words that the block transform XORs into the left and into the right half.
    quint32 MaskL() const { return static_cast<quint32>(mask_); }
    quint32 MaskR() const { return static_cast<quint32>(mask_ >> 32); }

    void EncryptBlock(quint8* block) const;

    // Transform `count` blocks from `in` to `out`, which may be `in` itself or lie before it.
    // In cmCBC each block is XORed with the chaining value (before the transform when
    // enciphering, after it when deciphering), and the ciphertext block becomes the next
    // chaining value; `chain` ends as the last ciphertext block.
    void Encrypt(const quint8* in, quint8* out, qsizetype count, TLbBlock& chain) const;
    void Decrypt(const quint8* in, quint8* out, qsizetype count, TLbBlock& chain) const;

private:
    // The left word in the low half, the right word in the high half: the block's
    // little-endian reading.
    quint64 mask_ = 0;
};
