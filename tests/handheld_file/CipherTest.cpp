/*
 * Checks the key digest and the block cipher that the container format rests on, against fixed
 * answers and by the cipher's own properties. A passphrase is digested to a 128-bit key, or given
 * to GenerateKey, which yields two 32-bit mask words; enciphering a block XORs it with them.
 * Encrypt works on whole blocks and takes a chaining block owned by the caller, which matters only
 * in CBC mode.
 */
#include "ContainerTestData.h"
#include "KeyDigest.h"
#include "LbBlowfish.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace {

QByteArray Hex(const TLbKey128& key) {
    return QByteArray(reinterpret_cast<const char*>(key.data()), key.size()).toHex().toUpper();
}

TLbBlowfish TestCipher(TLbCipherMode mode) {
    TLbBlowfish cipher;
    cipher.CipherMode = mode;
    cipher.GenerateKey(TestPassphrase);
    return cipher;
}

} // namespace

TEST(KeyDigest, KnownAnswer) {
    EXPECT_EQ(Hex(KeyDigest(TestPassphrase)), "BCD4EB3078D1F39311F635CC700FD575");
}

TEST(KeyDigest, PassphraseLengthsAtTheEdgesOfItsState) {
    // Computed by an independent implementation of the format: no input, a register one byte short
    // of mixing, a register mixed exactly (the finish then absorbs a whole 8 bytes), and more than
    // 256 bytes, so that the table index wraps.
    QByteArray long320;
    for (int i = 0; i < 256; ++i)
        long320.append(static_cast<char>(i));
    for (int i = 0; i < 8; ++i)
        long320.append("Ledgrove");
    const struct {
        QByteArray passphrase;
        const char* key;
    } cases[] = {
        {"", "420BE3948FC50C7066BE7E1AACB0B9CF"},
        {"1234567", "C1D542FBE683F59871166A2148A38ABC"},
        {"12345678", "5FED84130413D890E59CCC73CFE16756"},
        {long320, "0F3C10E07DBAB7BC4F76B6BD187DD296"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Hex(KeyDigest(c.passphrase)), c.key) << "length " << c.passphrase.size();
}

TEST(LbBlowfish, KeyScheduleGivesTheKnownMaskWords) {
    const TLbBlowfish cipher = TestCipher(cmCBC);
    EXPECT_EQ(cipher.MaskL(), 0xD540560Bu);
    EXPECT_EQ(cipher.MaskR(), 0x2CF88087u);

    TLbBlowfish empty;
    empty.GenerateKey("");
    EXPECT_EQ(empty.MaskL(), 0x2BBE9DE9u);
    EXPECT_EQ(empty.MaskR(), 0x01226554u);
}

TEST(LbBlowfish, BlockTransformXorsTheLittleEndianHalves) {
    const TLbBlowfish cipher = TestCipher(cmCBC);
    TLbBlock block = {0x04, 0x03, 0x02, 0x01, 0x08, 0x07, 0x06, 0x05};
    cipher.EncryptBlock(block.data());
    // The masks apply low byte first: MaskL 0xD540560B gives 0B 56 40 D5 for the first half, and
    // MaskR 0x2CF88087 gives 87 80 F8 2C for the second.
    const TLbBlock expected = {0x04 ^ 0x0B, 0x03 ^ 0x56, 0x02 ^ 0x40, 0x01 ^ 0xD5,
                               0x08 ^ 0x87, 0x07 ^ 0x80, 0x06 ^ 0xF8, 0x05 ^ 0x2C};
    EXPECT_EQ(block, expected);
    // XOR with the same mask twice cancels out, so enciphering again restores the block.
    cipher.EncryptBlock(block.data());
    EXPECT_EQ(block, (TLbBlock{4, 3, 2, 1, 8, 7, 6, 5}));
}

TEST(LbBlowfish, CbcChainsAndEcbDoesNot) {
    const QByteArray plain(24, 'x'); // three equal blocks
    const auto* in = reinterpret_cast<const quint8*>(plain.data());
    const TLbBlock iv = {1, 2, 3, 4, 5, 6, 7, 8};

    QByteArray ecb(24, '\0');
    TLbBlock chain = iv;
    TestCipher(cmECB).Encrypt(in, reinterpret_cast<quint8*>(ecb.data()), 3, chain);
    EXPECT_EQ(ecb.mid(0, 8), ecb.mid(8, 8));
    EXPECT_EQ(ecb.mid(8, 8), ecb.mid(16, 8));

    QByteArray cbc(24, '\0');
    chain = iv;
    const TLbBlowfish cipher = TestCipher(cmCBC);
    cipher.Encrypt(in, reinterpret_cast<quint8*>(cbc.data()), 3, chain);
    // Only neighbours are compared. With equal plain blocks, plaintext and mask cancel out over
    // two steps, so the third block equals the first.
    EXPECT_NE(cbc.mid(0, 8), cbc.mid(8, 8));
    EXPECT_NE(cbc.mid(8, 8), cbc.mid(16, 8));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(chain.data()), 8), cbc.mid(16, 8));

    // Deciphered in place, one block behind, as the container reader does.
    QByteArray buffer = QByteArray(reinterpret_cast<const char*>(iv.data()), 8) + cbc;
    auto* bytes = reinterpret_cast<quint8*>(buffer.data());
    // Encrypt left the last ciphertext block in chain, so it must be reset first.
    chain = iv;
    // Each plaintext block overwrites the ciphertext block before it, so ciphertext still to be
    // read stays intact.
    cipher.Decrypt(bytes + 8, bytes, 3, chain);
    EXPECT_EQ(buffer.first(24), plain);
}
