#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QCryptographicHash>

// The MD5 digest of the bytes added so far.
class TLbMD5 {
public:
    void Add(QByteArrayView data) { hash_.addData(data); }

    // The 16 digest bytes as 32 upper-case hexadecimal digits.
    QByteArray HexDigest() const;

private:
    QCryptographicHash hash_{QCryptographicHash::Md5};
};
