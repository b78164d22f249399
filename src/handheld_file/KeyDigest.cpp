/*
 * Derives a 16-byte key by running the passphrase bytes into two states at once, a 256-byte table
 * and a small mixing register. The input is then padded until the register has just mixed, and the
 * register's four words become the key of a block cipher that enciphers the start of the table.
 * That order is fixed, because the cipher computes its subkeys from the register at the moment it
 * is built. Words are read and written with an explicit byte order, so the result does not depend
 * on the host.
 */
#include "KeyDigest.h"

#include <QtEndian>

namespace {

// The round constants of SHA-256, each written as four bytes, most significant first.
constexpr std::array<quint32, 64> InitialTableWords = {
    0x428A2F98, 0x71374491, 0xB5C0FBCF, 0xE9B5DBA5, 0x3956C25B, 0x59F111F1, 0x923F82A4, 0xAB1C5ED5,
    0xD807AA98, 0x12835B01, 0x243185BE, 0x550C7DC3, 0x72BE5D74, 0x80DEB1FE, 0x9BDC06A7, 0xC19BF174,
    0xE49B69C1, 0xEFBE4786, 0x0FC19DC6, 0x240CA1CC, 0x2DE92C6F, 0x4A7484AA, 0x5CB0A9DC, 0x76F988DA,
    0x983E5152, 0xA831C66D, 0xB00327C8, 0xBF597FC7, 0xC6E00BF3, 0xD5A79147, 0x06CA6351, 0x14292967,
    0x27B70A85, 0x2E1B2138, 0x4D2C6DFC, 0x53380D13, 0x650A7354, 0x766A0ABB, 0x81C2C92E, 0x92722C85,
    0xA2BFE8A1, 0xA81A664B, 0xC24B8B70, 0xC76C51A3, 0xD192E819, 0xD6990624, 0xF40E3585, 0x106AA070,
    0x19A4C116, 0x1E376C08, 0x2748774C, 0x34B0BCB5, 0x391C0CB3, 0x4ED8AA4A, 0x5B9CCA4F, 0x682E6FF3,
    0x748F82EE, 0x78A5636F, 0x84C87814, 0x8CC70208, 0x90BEFFFA, 0xA4506CEB, 0xBEF9A3F7, 0xC67178F2};

constexpr quint32 InitialWord = 0x6A09E667;

constexpr std::array<quint32, 4> MixingSetupConstants = {0xBB67AE85, 0x3C6EF372, 0xA54FF53A,
                                                         0x510E527F};

// Round r takes subkeys 2r and 2r + 1, so the 32 subkeys allow at most 16 rounds.
constexpr int MixingRounds = 8;

struct TWords4 {
    quint32 a, b, c, d;
};

// One line per step of the mix.
// clang-format off
void WordMix(TWords4& w) {
    // Additions wrap modulo 2^32, and each statement reads words that earlier ones have just
    // changed, so the order of the statements is part of the result.
    w.a += w.d; w.d += w.a; w.a ^= w.a >> 7;
    w.b += w.a; w.a += w.b; w.b ^= w.b << 13;
    w.c += w.b; w.b += w.c; w.c ^= w.c >> 17;
    w.d += w.c; w.c += w.d; w.d ^= w.d << 9;
    w.a += w.d; w.d += w.a; w.a ^= w.a >> 3;
    w.b += w.a; w.a += w.b; w.b ^= w.b << 7;
    w.c += w.b; w.b += w.c; w.c ^= w.d >> 15; // d, not c
    w.d += w.c; w.c += w.d; w.d ^= w.d << 11;
}

// The initialisation mix of the ISAAC generator.
void EightWordMix(std::array<quint32, 8>& w) {
    // The eight names are references into w, so the mix happens in place.
    auto& [a, b, c, d, e, f, g, h] = w;
    a ^= b << 11; d += a; b += c;
    b ^= c >> 2;  e += b; c += d;
    c ^= d << 8;  f += c; d += e;
    d ^= e >> 16; g += d; e += f;
    e ^= f << 10; h += e; f += g;
    f ^= g >> 4;  a += f; g += h;
    g ^= h << 8;  b += g; h += a;
    h ^= a >> 9;  c += h; a += b;
}
// clang-format on

// The register of the digest: 16 bytes, of which only the first 8 take input.
class TRegister {
public:
    TRegister() {
        for (int i = 0; i < 4; ++i)
            qToLittleEndian(InitialWord, bytes_.data() + 4 * i);
    }

    void Absorb(quint8 byte) {
        // Between calls index_ stays within 0 to 7; the eighth byte triggers the mix and resets
        // it.
        bytes_[index_++] ^= byte;
        if (index_ == 8) {
            // The words go in reversed but come back in order: word 3 enters as a, and a is stored
            // as word 0. The half that took no input thus moves to where the next input lands.
            TWords4 w{Word(3), Word(2), Word(1), Word(0)};
            for (int i = 0; i < 4; ++i)
                WordMix(w);
            SetWords({w.a, w.b, w.c, w.d});
            index_ = 0;
        }
    }

    int Index() const { return index_; }
    quint32 Word(int i) const { return qFromLittleEndian<quint32>(bytes_.data() + 4 * i); }

private:
    void SetWords(const std::array<quint32, 4>& words) {
        for (int i = 0; i < 4; ++i)
            qToLittleEndian(words[i], bytes_.data() + 4 * i);
    }

    std::array<quint8, 16> bytes_{};
    int index_ = 0;
};

// The 128-bit block cipher that finishes the digest.
class TMixingCipher {
public:
    explicit TMixingCipher(const std::array<quint32, 4>& key) {
        for (int i = 0; i < 4; ++i) {
            const quint32 c = MixingSetupConstants[i];
            // The key words take the even places and the constant the odd ones. Each constant
            // yields eight subkeys; i = 2 fills subkeys 16 to 23.
            std::array<quint32, 8> w = {key[0], c, key[1], c, key[2], c, key[3], c};
            for (int round = 0; round < 8; ++round)
                EightWordMix(w);
            std::copy(w.begin(), w.end(), subkeys_.begin() + 8 * i);
        }
    }

    void EncipherBlock(quint8* block) const {
        quint32 l0 = qFromLittleEndian<quint32>(block);
        quint32 l1 = qFromLittleEndian<quint32>(block + 4);
        quint32 r0 = qFromLittleEndian<quint32>(block + 8);
        quint32 r1 = qFromLittleEndian<quint32>(block + 12);
        for (int r = 0; r < MixingRounds; ++r) {
            // The left half is mixed with two subkeys and folded into two words, which are XORed
            // into the right half; then the halves trade places.
            TWords4 w{l0, subkeys_[2 * r], l1, subkeys_[2 * r + 1]};
            WordMix(w);
            w = {w.c, w.d, w.a, w.b};
            WordMix(w);
            const quint32 t0 = w.a ^ w.b ^ r0;
            const quint32 t1 = w.c ^ w.d ^ r1;
            r0 = l0;
            r1 = l1;
            l0 = t0;
            l1 = t1;
        }
        // Writing the right half first undoes the exchange of the last round.
        qToLittleEndian(r0, block);
        qToLittleEndian(r1, block + 4);
        qToLittleEndian(l0, block + 8);
        qToLittleEndian(l1, block + 12);
    }

private:
    std::array<quint32, 32> subkeys_{};
};

} // namespace

TLbKey128 KeyDigest(QByteArrayView passphrase) {
    std::array<quint8, 256> table;
    for (int i = 0; i < 64; ++i)
        qToBigEndian(InitialTableWords[i], table.data() + 4 * i);
    quint8 tableIndex = 0; // wraps after 255
    TRegister reg;
    const auto absorb = [&](quint8 byte) {
        table[tableIndex++] ^= byte;
        reg.Absorb(byte);
    };

    for (const char c : passphrase)
        absorb(static_cast<quint8>(c));
    const std::array<quint8, 8> finish = {1, 0, 0, 0, 0, 0, 0, 0};
    // The count is taken once, before absorb moves the index. A passphrase of 3 bytes gets 1, 0,
    // 0, 0, 0; one of 8 bytes, or an empty one, gets all eight. The register therefore ends
    // freshly mixed, and the 1 also changes the table just after the last passphrase byte.
    for (int i = 0, n = 8 - reg.Index(); i < n; ++i)
        absorb(finish[i]);

    // The table is enciphered as sixteen independent blocks; the key is the first of them.
    const TMixingCipher cipher({reg.Word(0), reg.Word(1), reg.Word(2), reg.Word(3)});
    // Passphrase bytes 16 to 255 fall on the table beyond this block, so they reach the key
    // through the register alone.
    cipher.EncipherBlock(table.data());
    TLbKey128 key;
    std::copy_n(table.begin(), key.size(), key.begin());
    return key;
}
