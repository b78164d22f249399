#pragma once

#include "TickCounter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <utility>

// One text document in a file protected against casual reading and checked for damage: 32
// hexadecimal digits of the MD5 digest of the rest, then the document enciphered and written in
// Base64. The handheld synchronisation component reads the same format with the same passphrase.
class TDataDocument {
public:
    explicit TDataDocument(QByteArray passphrase, TTickCounter tickCount = SystemTickCount);

    // A file's text begins with the hex MD5 digest of the rest, this many characters long.
    static constexpr qsizetype DigestLength = 32;

    // The plaintext of the last successful Decode; empty before, unchanged by a failed one.
    const QByteArray& Content() const { return content_; }
    // The content, moved out of the document, which is left with none.
    QByteArray TakeContent() { return std::exchange(content_, {}); }
    // Whether the last Decode succeeded; false before the first.
    bool Valid() const { return valid_; }
    // Whether the last Decode found the text's digest prefix right, so that any fault lies in
    // the deciphering; false before the first.
    bool DigestMatched() const { return digestMatched_; }
    // The path last given to LoadFromFile, or of the last SaveToFile that succeeded.
    const QString& FileName() const { return fileName_; }
    // The file text written by the last SaveToFile that succeeded; LoadFromFile deciphers the
    // text it reads in its own memory and so keeps none.
    const QByteArray& Text() const { return text_; }
    // The size and the digest prefix of the file text last read by LoadFromFile or written by a
    // SaveToFile that succeeded; -1 and empty before.
    qsizetype TextSize() const { return textSize_; }
    const QByteArray& TextDigest() const { return textDigest_; }

    // Checks and deciphers container text. Bad content only sets Valid to false.
    void Decode(QByteArrayView data);
    // The same, with the content made in the memory of `data`.
    void DecodeInPlace(QByteArray data);
    QByteArray Encode(QByteArrayView plain) const;

    // Throws EFileError when the file cannot be opened or read, or is not a regular file; bad
    // content only sets Valid.
    void LoadFromFile(const QString& path);
    // Replaces the file atomically: on any failure the old file stays as it was and EFileError
    // says why. A new file is readable by its owner only; a replaced one keeps its permissions.
    void SaveToFile(const QString& path, QByteArrayView plain);

private:
    // Sets DigestMatched for the text and Valid to false; returns DigestMatched.
    bool CheckDigest(QByteArrayView data);
    // Deciphers the decoded body in its own memory into Content; throws ECipherException when
    // it cannot be.
    void Decipher(QByteArray bytes);
    void Remember(const QByteArray& text);

    QByteArray passphrase_;
    TTickCounter tickCount_;
    QByteArray content_;
    bool valid_ = false;
    bool digestMatched_ = false;
    QString fileName_;
    QByteArray text_;
    qsizetype textSize_ = -1;
    QByteArray textDigest_;
};

// The whole file; throws EFileError when it cannot be opened or read, or is not a regular file
// (a folder, a pipe or a device, or a link to one), which would never end or never come.
QByteArray ReadWholeFile(const QString& path);
