#include "DataDocument.h"

#include "Base64Reader.h"
#include "CipherException.h"
#include "Exception.h"
#include "LbBlowfish.h"
#include "LbMD5.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <array>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr qsizetype DigestLength = TDataDocument::DigestLength;
constexpr qsizetype BlockSize = 8;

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

// Turns ciphertext into the file text in one pass: the ciphertext is collected in slices of whole
// 3-byte groups, which Qt's Base64 turns into the same text as encoding it all at once, and each
// slice is digested while it is still in the cache.
class TBodyWriter {
public:
    explicit TBodyWriter(qsizetype cipherLength) {
        text_.reserve(DigestLength + 4 * ((cipherLength + 2) / 3));
        text_.resize(DigestLength);
    }

    // Room for FreeBlocks() blocks; Commit(n) takes the first n of them.
    quint8* Space() { return slice_.data() + used_; }
    qsizetype FreeBlocks() const { return (SliceLength - used_) / BlockSize; }
    void Commit(qsizetype blocks) {
        used_ += BlockSize * blocks;
        if (used_ == SliceLength)
            Flush();
    }

    QByteArray Finish() {
        Flush();
        const QByteArray prefix = digest_.HexDigest();
        std::copy(prefix.begin(), prefix.end(), text_.begin());
        return std::move(text_);
    }

private:
    static constexpr qsizetype SliceLength = 3 * BlockSize * 2048;

    void Flush() {
        const QByteArray base64 =
            QByteArray::fromRawData(reinterpret_cast<const char*>(slice_.data()), used_).toBase64();
        digest_.Add(base64);
        text_.append(base64);
        used_ = 0;
    }

    std::array<quint8, SliceLength> slice_;
    qsizetype used_ = 0;
    TLbMD5 digest_;
    QByteArray text_;
};

} // namespace

TDataDocument::TDataDocument(QByteArray passphrase, TTickCounter tickCount)
    : passphrase_(std::move(passphrase)), tickCount_(std::move(tickCount)) {}

QByteArray TDataDocument::Encode(QByteArrayView plain) const {
    const TLbBlowfish cipher = ContainerCipher(passphrase_);
    const qsizetype fullBlocks = plain.size() / BlockSize;
    const qsizetype rest = plain.size() % BlockSize;
    TBodyWriter body(BlockSize * (fullBlocks + 2));

    // The chaining block: two successive tick readings, enciphered alone.
    const quint32 firstTick = tickCount_();
    const quint32 secondTick = tickCount_();
    TLbBlock chain;
    qToLittleEndian(firstTick, chain.data());
    qToLittleEndian(secondTick, chain.data() + 4);
    cipher.EncryptBlock(chain.data());
    std::copy(chain.begin(), chain.end(), body.Space());
    body.Commit(1);

    const auto* in = reinterpret_cast<const quint8*>(plain.data());
    for (qsizetype done = 0; done < fullBlocks;) {
        const qsizetype blocks = std::min(fullBlocks - done, body.FreeBlocks());
        cipher.Encrypt(in + BlockSize * done, body.Space(), blocks, chain);
        body.Commit(blocks);
        done += blocks;
    }

    // The final block: the remaining bytes, zero fill, their count in byte 7.
    TLbBlock last{};
    std::copy_n(in + BlockSize * fullBlocks, rest, last.begin());
    last[7] = static_cast<quint8>(rest);
    cipher.Encrypt(last.data(), body.Space(), 1, chain);
    body.Commit(1);
    return body.Finish();
}

bool TDataDocument::CheckDigest(QByteArrayView data) {
    valid_ = false;
    const QByteArrayView prefix = data.first(std::min(DigestLength, data.size()));
    TLbMD5 digest;
    digest.Add(data.sliced(prefix.size()));
    digestMatched_ = digest.HexDigest() == prefix;
    return digestMatched_;
}

void TDataDocument::Decode(QByteArrayView data) {
    if (!CheckDigest(data))
        return;
    try {
        Decipher(ReadBase64(data.sliced(DigestLength)));
    } catch (const ECipherException&) {
        // Bad content: the document stays invalid and keeps its content.
    }
}

void TDataDocument::DecodeInPlace(QByteArray data) {
    if (!CheckDigest(data))
        return;
    try {
        ReadBase64InPlace(data, DigestLength);
        Decipher(std::move(data));
    } catch (const ECipherException&) {
        // As in Decode.
    }
}

void TDataDocument::Decipher(QByteArray bytes) {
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
}

namespace {

// Opens a regular file for reading. A pipe is opened without waiting for a writer, so that it is
// refused at once rather than waited for.
bool OpenRegularFile(QFile& file) {
#ifdef Q_OS_UNIX
    const int fd =
        ::open(QFile::encodeName(file.fileName()).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
#else
    return QFileInfo(file.fileName()).isFile() && file.open(QIODevice::ReadOnly);
#endif
}

} // namespace

QByteArray ReadWholeFile(const QString& path) {
    QFile file(path);
    if (!OpenRegularFile(file))
        throw EFileError(QStringLiteral("Cannot open file %1").arg(path));
    // Read at its size, since readAll makes room for more than a large file holds; a file that
    // grew meanwhile gets the rest appended.
    QByteArray bytes(file.size(), Qt::Uninitialized);
    const qint64 count = file.read(bytes.data(), bytes.size());
    if (count >= 0) {
        bytes.truncate(count);
        bytes.append(file.readAll());
    }
    if (count < 0 || file.error() != QFileDevice::NoError)
        throw EFileError(QStringLiteral("Cannot read file %1: %2").arg(path, file.errorString()));
    return bytes;
}

void TDataDocument::LoadFromFile(const QString& path) {
    fileName_ = path;
    QByteArray text = ReadWholeFile(path);
    text_.clear();
    Remember(text);
    DecodeInPlace(std::move(text));
}

void TDataDocument::Remember(const QByteArray& text) {
    textSize_ = text.size();
    textDigest_ = text.first(std::min(DigestLength, text.size()));
}

void TDataDocument::SaveToFile(const QString& path, QByteArrayView plain) {
    QByteArray text = Encode(plain);

    // QSaveFile writes a temporary file beside the target, flushes it to disk and renames it over
    // the target, so that readers and crashes see either the whole old file or the whole new one.
    const bool replacing = QFileInfo::exists(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        (!replacing && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)))
        throw EFileError(QStringLiteral("Cannot create file %1: %2").arg(path, file.errorString()));
    if (!WriteAll(file, text) || !file.commit())
        throw EFileError(QStringLiteral("Cannot write file %1: %2. Nothing was changed.")
                             .arg(path, file.errorString()));
    fileName_ = path;
    Remember(text);
    text_ = std::move(text);
}
