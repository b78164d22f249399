/*
 * Tests the whole container path: Encode turns plaintext into an upper-case MD5 digest followed by
 * a Base64 body, and Decode or DecodeInPlace turns it back. The body holds a chaining block made
 * of two enciphered tick readings, then the whole plaintext blocks, then a final block whose last
 * byte counts the plaintext bytes in it. Fixed ticks make the output repeatable for the known
 * answers. The damaged texts usually get a fresh digest, so that they get past the digest check
 * and reach the later one they are meant for.
 */
#include "DataDocument.h"

#include "ContainerTestData.h"
#include "Exception.h"
#include "LbBlowfish.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QByteArray EmptyText = "202ADE33A5367E170BB369550069338DD1VC1I+H/ikEAwIBCAcGBQ==";
const QByteArray SevenText = "C8C641D2DC2F128199C00690BC48DA4ED1VC1I+H/ilFQUFFTUFBAg==";
const QByteArray EightText = "D7F003F686567B94EAD7B94110D50B78D1VC1I+H/ilFQUFFTUFBTU4XAZDKwblh";

// The texts are copied in here during initialisation, so they must be defined above this table.
// The lengths 0, 7 and 8 cover an empty final block, a full count of 7, and a whole block followed
// by a final block with count 0.
const struct {
    QByteArray plain;
    QByteArray text;
} KnownAnswers[] = {{"", EmptyText}, {"ABCDEFG", SevenText}, {"ABCDEFGH", EightText}};

// Decode and its form that deciphers in the memory of the text, which must read every text alike.
const struct {
    const char* name;
    void (*decode)(TDataDocument& document, const QByteArray& text);
} Decoders[] = {{"Decode",
                 [](TDataDocument& document, const QByteArray& text) {
                     document.Decode(text);
                 }},
                {"DecodeInPlace", [](TDataDocument& document, const QByteArray& text) {
                     document.DecodeInPlace(text);
                 }}};

// One block for chaining and one final block are added to the whole plaintext blocks, even when
// nothing is left over: 8 bytes give 24, and 21 bytes give 32.
qsizetype ExpectedCipherLength(qsizetype n) {
    return 8 * (n / 8 + 2);
}
// Base64 rounds up to groups of three bytes: 21 bytes of plaintext give 32 of ciphertext, 11
// groups, and 32 + 44 = 76 characters.
qsizetype ExpectedFileLength(qsizetype n) {
    return 32 + 4 * ((ExpectedCipherLength(n) + 2) / 3);
}

} // namespace

TEST(DataDocument, KnownAnswers) {
    for (const auto& c : KnownAnswers) {
        EXPECT_EQ(KnownAnswerDocument().Encode(c.plain), c.text) << c.plain.constData();
        // The reader has no fixed ticks, because deciphering takes the chaining block from the
        // text.
        TDataDocument reader(TestPassphrase);
        reader.Decode(c.text);
        EXPECT_TRUE(reader.Valid()) << c.plain.constData();
        EXPECT_EQ(reader.Content(), c.plain);
    }
}

TEST(DataDocument, StartsEmptyAndInvalid) {
    const TDataDocument document(TestPassphrase);
    EXPECT_FALSE(document.Valid());
    EXPECT_TRUE(document.Content().isEmpty());
    EXPECT_TRUE(document.FileName().isEmpty());
}

TEST(DataDocument, AnotherPassphraseGivesOtherBytesOrAnInvalidDocument) {
    for (const QByteArray& passphrase : {QByteArray("Ledgrove-handheld-test-phrase-0035"),
                                         QByteArray("another passphrase"), QByteArray()}) {
        for (const auto& c : KnownAnswers) {
            TDataDocument reader(passphrase);
            EXPECT_NO_THROW(reader.Decode(c.text));
            // The digest covers only the Base64 body, so it matches under any passphrase, and a
            // wrong one shows only in the deciphered bytes. Valid must be part of the check: for
            // the empty plaintext, a rejected text leaves Content empty and so equal to it.
            EXPECT_FALSE(reader.Valid() && reader.Content() == c.plain) << c.plain.constData();
        }
    }
}

TEST(DataDocument, RoundTripsEveryShortLengthWithTheLayoutsLengths) {
    for (const auto& decoder : Decoders) {
        // One document does all the encoding and decoding, so state left over from one length
        // would show up in the next.
        TDataDocument document = KnownAnswerDocument();
        for (qsizetype n = 0; n <= 70; ++n) {
            const QByteArray plain = SamplePlaintext(n);
            const QByteArray text = document.Encode(plain);
            EXPECT_EQ(text.size(), ExpectedFileLength(n)) << n;
            EXPECT_EQ(CipherBytes(text).size(), ExpectedCipherLength(n)) << n;
            EXPECT_EQ(ContainerTextForBody(text.mid(32)), text) << n;
            decoder.decode(document, text);
            ASSERT_TRUE(document.Valid()) << decoder.name << " " << n;
            EXPECT_EQ(document.Content(), plain) << decoder.name << " " << n;
        }
    }
}

TEST(DataDocument, DecodingInPlaceLeavesTheCallersTextAsItWas) {
    const QByteArray plain = SamplePlaintext(100);
    const QByteArray text = KnownAnswerDocument().Encode(plain);
    // Built from pointer and size to force a deep copy. A plain QByteArray copy would share its
    // memory with text, and a stray write would change both alike.
    const QByteArray copy(text.constData(), text.size());
    TDataDocument document(TestPassphrase);
    document.DecodeInPlace(text);
    ASSERT_TRUE(document.Valid());
    EXPECT_EQ(document.Content(), plain);
    EXPECT_EQ(text, copy);
}

TEST(DataDocument, RoundTripsLargePlaintexts) {
    // Among them ciphertexts of exactly 48 KiB and of one block more, where the writer's Base64
    // slices end.
    for (const qsizetype n : {1000, 4096, 48 * 1024 - 16, 48 * 1024 - 8, 65536 + 5, 1024 * 1024}) {
        // This document uses its default ticks, so the text can differ from run to run; only its
        // length, its digest and the round trip are checked.
        TDataDocument document(TestPassphrase);
        const QByteArray plain = SamplePlaintext(n);
        const QByteArray text = document.Encode(plain);
        EXPECT_EQ(text.size(), ExpectedFileLength(n)) << n;
        EXPECT_EQ(ContainerTextForBody(text.mid(32)), text) << n;
        for (const auto& decoder : Decoders) {
            decoder.decode(document, text);
            ASSERT_TRUE(document.Valid()) << decoder.name << " " << n;
            EXPECT_EQ(document.Content(), plain) << decoder.name << " " << n;
        }
    }
}

TEST(DataDocument, DifferentTicksChangeEveryBlockAndBothDecode) {
    const QByteArray plain = SamplePlaintext(45);
    const QByteArray first = TDataDocument(TestPassphrase, TickReadings(1, 2)).Encode(plain);
    // Only the second reading differs, 2 against 3, which changes one byte of the chaining block.
    // Chaining carries that difference into each later block; 45 bytes of plaintext give seven
    // blocks to compare.
    const QByteArray second = TDataDocument(TestPassphrase, TickReadings(1, 3)).Encode(plain);
    const QByteArray firstCipher = CipherBytes(first);
    const QByteArray secondCipher = CipherBytes(second);
    ASSERT_EQ(firstCipher.size(), secondCipher.size());
    for (qsizetype at = 0; at < firstCipher.size(); at += 8)
        EXPECT_NE(firstCipher.mid(at, 8), secondCipher.mid(at, 8)) << "block " << at / 8;
    for (const QByteArray& text : {first, second}) {
        TDataDocument reader(TestPassphrase);
        reader.Decode(text);
        EXPECT_TRUE(reader.Valid());
        EXPECT_EQ(reader.Content(), plain);
    }
}

TEST(DataDocument, ChainingBlockHoldsTwoReadingsOfTheSystemTickCount) {
    const quint32 before = SystemTickCount();
    const QByteArray text = TDataDocument(TestPassphrase).Encode("x");
    const quint32 after = SystemTickCount();

    TLbBlowfish cipher;
    cipher.GenerateKey(TestPassphrase);
    QByteArray chaining = CipherBytes(text).first(8);
    // The block transform is its own inverse, so EncryptBlock also deciphers the chaining block
    // back to the two readings, each stored low byte first.
    cipher.EncryptBlock(reinterpret_cast<quint8*>(chaining.data()));
    const quint32 first = qFromLittleEndian<quint32>(chaining.constData());
    const quint32 second = qFromLittleEndian<quint32>(chaining.constData() + 4);
    // Differences, so that a counter wrapping in between does not matter.
    EXPECT_LE(first - before, after - before);
    // The second reading must lie between the first and `after`; if it came before the first, the
    // unsigned difference would be huge.
    EXPECT_LE(second - first, after - first);
}

TEST(DataDocument, SystemTickCountCountsMilliseconds) {
    const quint32 start = SystemTickCount();
    QElapsedTimer timer;
    timer.start();
    QThread::msleep(50);
    const qint64 elapsed = timer.elapsed();
    const quint32 ticks = SystemTickCount() - start;
    // The ticks are read outside the timer's span, so they should cover it, with one tick of
    // tolerance. For 50 ms the accepted range is 49 to 500, which rules out a counter in seconds
    // or microseconds.
    EXPECT_GE(ticks + 1, elapsed);
    EXPECT_LE(ticks, 10 * elapsed);
}

TEST(DataDocument, IgnoresBytesAfterTheLastWholeBlock) {
    const QByteArray cipher = CipherBytes(KnownAnswerDocument().Encode("ABCDEFGHIJ"));
    // Ten bytes of plaintext give 24 of ciphertext, so these bodies have 25 to 31 bytes. Eight
    // extra bytes would form another block, and that would be taken as the final one.
    for (int extra = 1; extra < 8; ++extra) {
        TDataDocument reader(TestPassphrase);
        reader.Decode(ContainerText(cipher + QByteArray(extra, '\x5A')));
        EXPECT_TRUE(reader.Valid()) << extra;
        EXPECT_EQ(reader.Content(), "ABCDEFGHIJ") << extra;
    }
}

namespace {

// The valid text that each case damages: 21 bytes of plaintext, four blocks of ciphertext.
QByteArray ValidText() {
    return KnownAnswerDocument().Encode("twenty-one bytes long");
}

QByteArray WithBodyCharacter(qsizetype at, char c) {
    QByteArray body = ValidText().mid(32);
    body[at] = c;
    // The digest is computed again over the damaged body, so that the bad character itself is what
    // gets rejected.
    return ContainerTextForBody(body);
}

QByteArray WithFinalCount(quint8 count) {
    // Deciphering is linear, so flipping ciphertext bits flips the same plaintext bits.
    QByteArray cipher = CipherBytes(ValidText());
    // The count of the valid text is 21 % 8 = 5, so XOR with 5 and then with `count` leaves
    // `count` in the deciphered byte. No block follows the last one, so nothing else changes.
    cipher[cipher.size() - 1] = static_cast<char>(cipher.back() ^ (21 % 8) ^ count);
    return ContainerText(cipher);
}

// The text is a function so that it is built when the test runs. ValidText needs TestPassphrase, a
// global of another source file, and the order of initialisation between source files is not
// fixed.
struct TInvalidCase {
    const char* name;
    std::function<QByteArray()> text;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const TInvalidCase& invalidCase, std::ostream* out) {
    *out << invalidCase.name;
}

class DataDocumentInvalid : public ::testing::TestWithParam<TInvalidCase> {};

} // namespace

TEST_P(DataDocumentInvalid, LeavesTheDocumentInvalidAndItsContentUnchanged) {
    for (const auto& decoder : Decoders) {
        TDataDocument document = KnownAnswerDocument();
        // A successful decode first gives the document content to lose, so the test shows that a
        // rejected text resets Valid but does not touch Content.
        document.Decode(EightText);
        ASSERT_TRUE(document.Valid());
        EXPECT_NO_THROW(decoder.decode(document, GetParam().text())) << decoder.name;
        EXPECT_FALSE(document.Valid()) << decoder.name;
        EXPECT_EQ(document.Content(), "ABCDEFGH") << decoder.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DataDocumentInvalid,
    ::testing::Values(TInvalidCase{"LowerCasePrefix",
                                   []() -> QByteArray {
                                       const QByteArray text = ValidText();
                                       // The digest value is the same, so this fails only because
                                       // the comparison is case-sensitive.
                                       return text.first(32).toLower() + text.mid(32);
                                   }},
                      TInvalidCase{"Empty",
                                   [] {
                                       return QByteArray();
                                   }},
                      TInvalidCase{"ShorterThanThePrefix",
                                   [] {
                                       return ValidText().first(31);
                                   }},
                      TInvalidCase{"PrefixAlone",
                                   [] {
                                       return ValidText().first(32);
                                   }},
                      TInvalidCase{"DigestOfNothingAlone",
                                   [] {
                                       // The digest is right here, unlike in PrefixAlone, but an
                                       // empty body is below the 16 bytes that even an empty
                                       // plaintext needs.
                                       return ContainerTextForBody("");
                                   }},
                      TInvalidCase{"BodyOfEightBytes",
                                   [] {
                                       // Room for the chaining block but not for a final block.
                                       return ContainerText(QByteArray(8, 'c'));
                                   }},
                      TInvalidCase{"BodyOfFifteenBytes",
                                   [] {
                                       // One byte short of the smallest body, so only one whole
                                       // block is left.
                                       return ContainerText(CipherBytes(ValidText()).first(15));
                                   }},
                      TInvalidCase{"CountByteEight",
                                   [] {
                                       // The first value out of range, as a final block holds 0 to
                                       // 7 bytes of plaintext.
                                       return WithFinalCount(8);
                                   }},
                      TInvalidCase{"CountByte255",
                                   [] {
                                       return WithFinalCount(255);
                                   }},
                      TInvalidCase{"CharacterBelowPlus",
                                   [] {
                                       return WithBodyCharacter(5, '*');
                                   }},
                      TInvalidCase{"CharacterAboveZ",
                                   [] {
                                       return WithBodyCharacter(5, '{');
                                   }},
                      TInvalidCase{"NonLetterBetween",
                                   [] {
                                       return WithBodyCharacter(5, '[');
                                   }},
                      TInvalidCase{"PaddingInside",
                                   [] {
                                       return WithBodyCharacter(5, '=');
                                   }},
                      TInvalidCase{"LineBreakAtTheEnd",
                                   [] {
                                       return ContainerTextForBody(ValidText().mid(32) + '\n');
                                   }},
                      TInvalidCase{"BodyLengthNotMultipleOfFour",
                                   [] {
                                       // The valid body has 44 characters, the last of them
                                       // padding; without it, 43 remain.
                                       return ContainerTextForBody(ValidText().mid(32).chopped(1));
                                   }},
                      TInvalidCase{"BodyWithOneMoreCharacter",
                                   [] {
                                       return ContainerTextForBody(ValidText().mid(32) + 'A');
                                   }}),
    [](const ::testing::TestParamInfo<TInvalidCase>& testCase) { return testCase.param.name; });

TEST(DataDocument, AnyChangedCharacterMakesTheTextInvalid) {
    const QByteArray valid = ValidText();
    for (qsizetype at = 0; at < valid.size(); ++at) {
        for (const char replacement : {'A', 'B', 'a', '0', '/'}) {
            // Putting the same character back would leave the text valid.
            if (valid[at] == replacement)
                continue;
            // Writing to text detaches it from the shared memory, so valid stays as it was for the
            // next replacement.
            QByteArray text = valid;
            text[at] = replacement;
            TDataDocument document(TestPassphrase);
            document.Decode(text);
            EXPECT_FALSE(document.Valid()) << "position " << at << " '" << replacement << "'";
        }
    }
}
