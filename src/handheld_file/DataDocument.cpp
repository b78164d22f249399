#include "DataDocument.h"

#include "Base64Reader.h"
#include "CipherException.h"
#include "Exception.h"
#include "LbBlowfish.h"
#include "LbMD5.h"
#include "Settings.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <optional>

namespace {

constexpr qsizetype DigestLength = 32;
constexpr qsizetype BlockSize = 8;

// Ciphertext is turned into Base64 in slices of whole 3-byte groups, which gives the same text as
// encoding it at once, and each slice's text is digested while it is still in the cache.
constexpr qsizetype Base64Slice = 3 * 16 * 1024;

QByteArray ReadHandheldPassphrase() {
    const QString name = QStringLiteral("HandheldPassphrase");
    const std::optional<QString> passphrase = ReadSecretSetting(name);
    if (!passphrase || passphrase->isEmpty())
        throw EConfigError(QStringLiteral("The handheld data file cannot be read or written "
                                          "because the setting \"%1\" is missing or empty. Set "
                                          "it in %2.")
                               .arg(name, SettingsLocation()));
    return passphrase->toLocal8Bit();
}

// Retries a short write, which Qt reports without a reason, so that a failure has its reason.
bool WriteAll(QIODevice& device, const QByteArray& bytes) {
    for (qsizetype written = 0; written < bytes.size();) {
        const qint64 count = device.write(bytes.constData() + written, bytes.size() - written);
        if (count <= 0)
            return false;
        written += count;
    }
    return true;
}

TLbBlowfish ContainerCipher(const QByteArray& passphrase) {
    TLbBlowfish cipher;
    cipher.CipherMode = cmCBC;
    cipher.GenerateKey(passphrase);
    return cipher;
}

} // namespace

TDataDocument::TDataDocument() : TDataDocument(ReadHandheldPassphrase()) {}

TDataDocument::TDataDocument(QByteArray passphrase, TTickCounter tickCount)
    : passphrase_(std::move(passphrase)), tickCount_(std::move(tickCount)) {}

QByteArray TDataDocument::Encode(QByteArrayView plain) const {
    const TLbBlowfish cipher = ContainerCipher(passphrase_);
    const qsizetype fullBlocks = plain.size() / BlockSize;
    const qsizetype rest = plain.size() % BlockSize;

    QByteArray cipherText(BlockSize * (fullBlocks + 2), Qt::Uninitialized);
    auto* out = reinterpret_cast<quint8*>(cipherText.data());

    // The chaining block: two successive tick readings, enciphered alone.
    const quint32 firstTick = tickCount_();
    const quint32 secondTick = tickCount_();
    qToLittleEndian(firstTick, out);
    qToLittleEndian(secondTick, out + 4);
    cipher.EncryptBlock(out);
    TLbBlock chain;
    std::copy_n(out, BlockSize, chain.begin());

    cipher.Encrypt(reinterpret_cast<const quint8*>(plain.data()), out + BlockSize, fullBlocks,
                   chain);

    // The final block: the remaining bytes, zero fill, their count in byte 7.
    TLbBlock last{};
    std::copy_n(plain.data() + BlockSize * fullBlocks, rest, last.begin());
    last[7] = static_cast<quint8>(rest);
    cipher.Encrypt(last.data(), out + BlockSize * (fullBlocks + 1), 1, chain);

    QByteArray text;
    text.reserve(DigestLength + 4 * ((cipherText.size() + 2) / 3));
    text.resize(DigestLength);
    TLbMD5 digest;
    for (qsizetype at = 0; at < cipherText.size(); at += Base64Slice) {
        const qsizetype length = std::min(Base64Slice, cipherText.size() - at);
        const QByteArray base64 =
            QByteArray::fromRawData(cipherText.constData() + at, length).toBase64();
        digest.Add(base64);
        text.append(base64);
    }
    const QByteArray prefix = digest.HexDigest();
    std::copy(prefix.begin(), prefix.end(), text.begin());
    return text;
}

void TDataDocument::Decode(QByteArrayView data) {
    valid_ = false;
    const QByteArrayView prefix = data.first(std::min(DigestLength, data.size()));
    const QByteArrayView body = data.sliced(prefix.size());
    TLbMD5 digest;
    digest.Add(body);
    if (digest.HexDigest() != prefix)
        return;

    try {
        QByteArray bytes = ReadBase64(body);
        if (bytes.size() < 2 * BlockSize)
            throw ECipherException(QStringLiteral("Invalid file format"));

        // Bytes after the last whole block are ignored. The plaintext is written in place, one
        // block behind the ciphertext being read.
        const qsizetype blocks = bytes.size() / BlockSize;
        auto* buffer = reinterpret_cast<quint8*>(bytes.data());
        TLbBlock chain;
        std::copy_n(buffer, BlockSize, chain.begin());
        ContainerCipher(passphrase_).Decrypt(buffer + BlockSize, buffer, blocks - 1, chain);

        const qsizetype finalBlock = BlockSize * (blocks - 2);
        const quint8 count = buffer[finalBlock + 7];
        if (count >= BlockSize)
            throw ECipherException(QStringLiteral("Invalid file format"));
        bytes.truncate(finalBlock + count);
        content_ = std::move(bytes);
        valid_ = true;
    } catch (const ECipherException&) {
        // Bad content: the document stays invalid and keeps its content.
    }
}

void TDataDocument::LoadFromFile(const QString& path) {
    fileName_ = path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot open file %1").arg(path));
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EFileError(QStringLiteral("Cannot read file %1: %2").arg(path, file.errorString()));
    Decode(text);
}

void TDataDocument::SaveToFile(const QString& path, QByteArrayView plain) {
    fileName_ = path;
    const QByteArray text = Encode(plain);

    // QSaveFile writes a temporary file beside the target, flushes it to disk and renames it over
    // the target, so that readers and crashes see either the whole old file or the whole new one.
    const bool replacing = QFileInfo::exists(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw EFileError(QStringLiteral("Cannot create file %1").arg(path));
    if (!replacing && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw EFileError(QStringLiteral("Cannot create file %1").arg(path));
    if (!WriteAll(file, text) || !file.commit())
        throw EFileError(QStringLiteral("Cannot write file %1: %2. Nothing was changed.")
                             .arg(path, file.errorString()));
}
