// libFuzzer target for TDataDocument::Decode. Each input is tried as whole container text and as
// a body behind its own correct digest, so that the Base64 reader and the decipherer see it too.
// A document that decodes must have the container's shape, checked here with Qt alone, and must
// encode and decode back to the same content.
#include "DataDocument.h"
#include "LbMD5.h"

#include <QCryptographicHash>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr qsizetype DigestLength = 32;

[[noreturn]] void Fail(const char* why) {
    std::fprintf(stderr, "accepted a text that is no container: %s\n", why);
    std::abort();
}

bool IsBase64Letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

// What the writer can produce: the upper-case digest of the body; a body of whole groups of
// four Base64 characters, padded only at its end; at least two 8-byte blocks; and a content whose
// size is that of the blocks before the final one and the count (0 to 7) the final one holds.
void RequireContainerShape(QByteArrayView text, const QByteArray& content) {
    if (text.size() < DigestLength)
        Fail("shorter than the digest");
    const QByteArrayView body = text.sliced(DigestLength);
    if (text.first(DigestLength) !=
        QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex().toUpper())
        Fail("the digest differs");
    if (body.size() % 4 != 0)
        Fail("the body is not whole groups of four");
    qsizetype padding = 0;
    while (padding < body.size() && padding < 2 && body[body.size() - 1 - padding] == '=')
        ++padding;
    for (qsizetype i = 0; i < body.size() - padding; ++i)
        if (!IsBase64Letter(body[i]))
            Fail("a character that is no Base64 letter, or padding before the end");
    const qsizetype decoded = body.size() / 4 * 3 - padding;
    if (decoded < 16)
        Fail("fewer than 16 bytes");
    const qsizetype before = 8 * (decoded / 8 - 2);
    if (content.size() < before || content.size() > before + 7)
        Fail("the content's size is not what a count byte below 8 gives");
}

void DecodeAndRoundTrip(QByteArrayView text) {
    const QByteArray passphrase = QByteArrayLiteral("Ledgrove-handheld-test-phrase-0034");
    TDataDocument document(passphrase, [] { return 0x01020304u; });
    document.Decode(text);
    if (!document.Valid())
        return;
    RequireContainerShape(text, document.Content());
    TDataDocument again(passphrase);
    again.Decode(document.Encode(document.Content()));
    if (!again.Valid() || again.Content() != document.Content())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView input(data, static_cast<qsizetype>(size));
    DecodeAndRoundTrip(input);

    TLbMD5 digest;
    digest.Add(input);
    QByteArray text = digest.HexDigest();
    text.append(input);
    DecodeAndRoundTrip(text);
    return 0;
}
