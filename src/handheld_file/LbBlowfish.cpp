/*
 * Reduces a passphrase to one 64-bit mask and enciphers by XORing that mask into 8-byte blocks.
 * GenerateKey has to run first, since the block methods only read the mask it leaves behind. The
 * chaining value stays with the caller, so a long text can be processed in several calls that pass
 * the same chain on.
 */
#include "LbBlowfish.h"

#include "KeyDigest.h"

#include <QtEndian>

namespace {

// Published Blowfish's initial P-array: the hexadecimal fraction of pi.
constexpr std::array<quint32, 18> InitialPArray = {
    0x243F6A88, 0x85A308D3, 0x13198A2E, 0x03707344, 0xA4093822, 0x299F31D0,
    0x082EFA98, 0xEC4E6C89, 0x452821E6, 0x38D01377, 0xBE5466CF, 0x34E90C6C,
    0xC0AC29B7, 0xC97C5097, 0x3F84D5B5, 0xB5470917, 0x9216D5D9, 0x8979FB1B};

using TPArray = std::array<quint32, 18>;

quint64 BlockMask(const TPArray& p) {
    quint32 left = 0;
    quint32 right = 0;
    for (std::size_t i = 0; i < p.size(); i += 2) {
        // The left word gathers p[0], p[2] up to p[16], the right word p[1], p[3] up to p[17].
        left ^= p[i];
        right ^= p[i + 1];
    }
    return quint64{right} << 32 | left;
}

quint64 ScheduleMask(const TLbKey128& key) {
    TPArray p = InitialPArray;
    // The four key words repeat along the array, so p[4] and p[16] take word 0 again.
    for (std::size_t i = 0; i < p.size(); ++i)
        p[i] ^= qFromBigEndian<quint32>(key.data() + 4 * (i % 4));
    quint64 block = 0;
    for (std::size_t i = 0; i < p.size(); i += 2) {
        // The mask is computed anew on each turn because the turn before replaced two entries of
        // p.
        block ^= BlockMask(p);
        p[i] = static_cast<quint32>(block);
        p[i + 1] = static_cast<quint32>(block >> 32);
    }
    return BlockMask(p);
}

quint64 Load(const quint8* bytes) {
    return qFromLittleEndian<quint64>(bytes);
}
void Store(quint64 value, quint8* bytes) {
    qToLittleEndian(value, bytes);
}

} // namespace

void TLbBlowfish::GenerateKey(QByteArrayView passphrase) {
    mask_ = ScheduleMask(KeyDigest(passphrase));
}

void TLbBlowfish::EncryptBlock(quint8* block) const {
    Store(Load(block) ^ mask_, block);
}

void TLbBlowfish::Encrypt(const quint8* in, quint8* out, qsizetype count, TLbBlock& chain) const {
    quint64 previous = Load(chain.data());
    for (qsizetype i = 0; i < count; ++i) {
        quint64 block = Load(in + 8 * i);
        if (CipherMode == cmCBC)
            block ^= previous;
        previous = block ^ mask_;
        Store(previous, out + 8 * i);
    }
    Store(previous, chain.data());
}

void TLbBlowfish::Decrypt(const quint8* in, quint8* out, qsizetype count, TLbBlock& chain) const {
    quint64 previous = Load(chain.data());
    for (qsizetype i = 0; i < count; ++i) {
        // Kept in a variable because Store overwrites the input when out is in, and the next block
        // still needs this ciphertext.
        const quint64 cipher = Load(in + 8 * i);
        quint64 block = cipher ^ mask_;
        if (CipherMode == cmCBC)
            block ^= previous;
        Store(block, out + 8 * i);
        previous = cipher;
    }
    Store(previous, chain.data());
}
