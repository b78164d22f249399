#pragma once

#include "DataDocument.h"
#include "QtPrinting.h"
#include "TickCounter.h"

#include <QByteArray>
#include <QString>

#include <ostream>

// The passphrase of the known answers.
extern const QByteArray TestPassphrase;

// A tick counter whose readings alternate between two values, so that every Encode gets
// `first` and then `second`.
TTickCounter TickReadings(quint32 first, quint32 second);

// The known-answer document: the test passphrase, ticks 0x01020304 then 0x05060708.
TDataDocument KnownAnswerDocument();

// Container text for raw ciphertext bytes, built with Qt alone: the digest of the Base64 body,
// then the body.
QByteArray ContainerText(const QByteArray& cipherBytes);
QByteArray ContainerTextForBody(const QByteArray& body);

// The ciphertext bytes of container text, decoded with Qt alone.
QByteArray CipherBytes(const QByteArray& containerText);

// Varied bytes, every fourth of them zero.
QByteArray SamplePlaintext(qsizetype length);

// Creates or replaces a file with the given bytes; a failure fails the test.
void WriteTestFile(const QString& path, const QByteArray& bytes);

// Readable failure messages for byte strings.
inline void PrintTo(const QByteArray& bytes, std::ostream* out) {
    *out << '"' << bytes.toPercentEncoding(" !#$&'()*+,/:;=?@[]{}<>^`|~").constData() << '"';
}
