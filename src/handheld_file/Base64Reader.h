#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Decodes the Base64 body of a handheld data file. Accepts exactly what the writer produces:
// whole groups of four characters of the standard alphabet, with "=" only as the padding of the
// last group. Throws ECipherException for anything else.
QByteArray ReadBase64(QByteArrayView text);
// The same for the text of `text` from `from` on, decoded into the memory of `text`, which then
// holds the bytes alone; what it held is lost when it throws.
void ReadBase64InPlace(QByteArray& text, qsizetype from);
