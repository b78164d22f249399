#include "Base64Reader.h"

#include "CipherException.h"
#include "ContainerTestData.h"

#include <gtest/gtest.h>

TEST(Base64Reader, ReadsEverythingTheWriterProduces) {
    QByteArray allBytes;
    for (int i = 0; i < 256; ++i)
        allBytes.append(static_cast<char>(i));
    // Every byte value in every position of a group, and each padding length.
    for (int shift = 0; shift < 3; ++shift) {
        for (qsizetype tail = 0; tail < 3; ++tail) {
            const QByteArray bytes = allBytes.mid(shift) + allBytes.first(tail);
            EXPECT_EQ(ReadBase64(bytes.toBase64()), bytes) << "shift " << shift << " tail " << tail;
        }
    }
    EXPECT_EQ(ReadBase64(""), QByteArray());
    EXPECT_EQ(ReadBase64("QQ=="), "A");
    EXPECT_EQ(ReadBase64("QUI="), "AB");
    EXPECT_EQ(ReadBase64("QUJD"), "ABC");
}

TEST(Base64Reader, RejectsWhatTheWriterCannotProduce) {
    const char* const bodies[] = {
        // The length is not a multiple of four.
        "QUJ", "QUJDR",
        // Characters below "+", above "z", and between them that are not letters.
        "QU*D", "QU{D", "QU[D", "QU:D", "QU@D", "QU`D", "QU D", "QU\nD", "QUJD\r\n\r\n", "QUJ\x80",
        // Padding anywhere but at the end of the last group.
        "QQ==QUJD", "QU=D", "Q===", "====", "=QUJ"};
    for (const char* body : bodies)
        EXPECT_THROW(ReadBase64(body), ECipherException) << body;
    EXPECT_THROW(ReadBase64(QByteArrayView("QU\0D", 4)), ECipherException);
}
