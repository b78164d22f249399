/*
 * Supplies fixed inputs for the container tests, and builds or takes apart container text with
 * Qt's own MD5 and Base64, so that expected values do not come from the reader under test.
 */
#include "ContainerTestData.h"

#include "DataDocument.h"

#include <QCryptographicHash>
#include <QFile>

#include <gtest/gtest.h>

const QByteArray TestPassphrase = QByteArrayLiteral("Ledgrove-handheld-test-phrase-0034");

TTickCounter TickReadings(quint32 first, quint32 second) {
    // The count lives in the closure, so an odd number of readings in one Encode would make the
    // next start with `second`.
    return [first, second, readings = 0]() mutable {
        return readings++ % 2 == 0 ? first : second;
    };
}

TDataDocument KnownAnswerDocument() {
    return TDataDocument(TestPassphrase, TickReadings(0x01020304, 0x05060708));
}

QByteArray ContainerTextForBody(const QByteArray& body) {
    return QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex().toUpper() + body;
}

QByteArray ContainerText(const QByteArray& cipherBytes) {
    return ContainerTextForBody(cipherBytes.toBase64());
}

QByteArray CipherBytes(const QByteArray& containerText) {
    return QByteArray::fromBase64(containerText.mid(32));
}

QByteArray SamplePlaintext(qsizetype length) {
    QByteArray bytes(length, Qt::Uninitialized);
    // The product wraps at 256: index 38 gives 266, stored as 10.
    for (qsizetype i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(i % 4 == 1 ? 0 : i * 7);
    return bytes;
}

void WriteTestFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size()) << path.toStdString();
}
