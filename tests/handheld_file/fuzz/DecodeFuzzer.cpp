// libFuzzer target for TDataDocument::Decode. Each input is tried as whole container text and as
// a body behind its own correct digest, so that the Base64 reader and the decipherer see it too.
// A document that decodes must encode and decode back to the same content.
#include "DataDocument.h"
#include "LbMD5.h"

#include <cstdint>
#include <cstdlib>

namespace {

void DecodeAndRoundTrip(QByteArrayView text) {
    const QByteArray passphrase = QByteArrayLiteral("Ledgrove-handheld-test-phrase-0034");
    TDataDocument document(passphrase, [] { return 0x01020304u; });
    document.Decode(text);
    if (!document.Valid())
        return;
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
