#include "Base64Reader.h"

#include "CipherException.h"
#include "ContainerTestData.h"

#include <gtest/gtest.h>

namespace {

// ReadBase64 and its in-place form, the text given after a prefix of `from` characters, which
// must read every text alike.
QByteArray ReadInPlace(QByteArrayView text, qsizetype from) {
    QByteArray memory = QByteArray(from, '0') + text.toByteArray();
    ReadBase64InPlace(memory, from);
    return memory;
}

const struct {
    const char* name;
    QByteArray (*read)(QByteArrayView text);
} Readers[] = {{"ReadBase64",
                [](QByteArrayView text) {
                    return ReadBase64(text);
                }},
               {"InPlace",
                [](QByteArrayView text) {
                    return ReadInPlace(text, 0);
                }},
               {"InPlaceAfterAPrefix", [](QByteArrayView text) {
                    return ReadInPlace(text, 32);
                }}};

} // namespace

TEST(Base64Reader, ReadsEverythingTheWriterProduces) {
    QByteArray allBytes;
    for (int i = 0; i < 256; ++i)
        allBytes.append(static_cast<char>(i));
    for (const auto& reader : Readers) {
        // Every byte value in every position of a group, and each padding length.
        for (int shift = 0; shift < 3; ++shift) {
            for (qsizetype tail = 0; tail < 3; ++tail) {
                const QByteArray bytes = allBytes.mid(shift) + allBytes.first(tail);
                EXPECT_EQ(reader.read(bytes.toBase64()), bytes)
                    << reader.name << " shift " << shift << " tail " << tail;
            }
        }
        EXPECT_EQ(reader.read(""), QByteArray()) << reader.name;
        EXPECT_EQ(reader.read("QQ=="), "A") << reader.name;
        EXPECT_EQ(reader.read("QUI="), "AB") << reader.name;
        EXPECT_EQ(reader.read("QUJD"), "ABC") << reader.name;
    }
}

TEST(Base64Reader, RejectsWhatTheWriterCannotProduce) {
    const char* const bodies[] = {
        // The length is not a multiple of four.
        "QUJ", "QUJDR",
        // Characters below "+", above "z", and between them that are not letters.
        "QU*D", "QU{D", "QU[D", "QU:D", "QU@D", "QU`D", "QU D", "QU\nD", "QUJD\r\n\r\n", "QUJ\x80",
        // Padding anywhere but at the end of the last group.
        "QQ==QUJD", "QU=D", "Q===", "====", "=QUJ"};
    for (const auto& reader : Readers) {
        for (const char* body : bodies)
            EXPECT_THROW(reader.read(body), ECipherException) << reader.name << " " << body;
        EXPECT_THROW(reader.read(QByteArrayView("QU\0D", 4)), ECipherException) << reader.name;
    }
}
