#include "Base64Reader.h"

#include "CipherException.h"

#include <array>

namespace {

constexpr quint8 Padding = 0x40;
constexpr quint8 NotBase64 = 0x80;

constexpr std::array<quint8, 256> DecodingTable = [] {
    std::array<quint8, 256> table{};
    table.fill(NotBase64);
    constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (quint8 value = 0; value < 64; ++value)
        table[static_cast<quint8>(alphabet[value])] = value;
    table['='] = Padding;
    return table;
}();

// Decodes four characters into three bytes; returns their table entries ORed together.
quint8 DecodeGroup(const quint8* in, quint8* out) {
    const quint8 a = DecodingTable[in[0]];
    const quint8 b = DecodingTable[in[1]];
    const quint8 c = DecodingTable[in[2]];
    const quint8 d = DecodingTable[in[3]];
    const quint32 bits = quint32{a & 0x3Fu} << 18 | quint32{b & 0x3Fu} << 12 |
                         quint32{c & 0x3Fu} << 6 | quint32{d & 0x3Fu};
    out[0] = static_cast<quint8>(bits >> 16);
    out[1] = static_cast<quint8>(bits >> 8);
    out[2] = static_cast<quint8>(bits);
    return a | b | c | d;
}

} // namespace

namespace {

// Decodes `text` into `out`, which may be the memory of `text` itself or any memory before it,
// since each group is read whole before its bytes are written; returns the count of bytes.
qsizetype DecodeBase64(QByteArrayView text, quint8* out) {
    if (text.size() % 4 != 0)
        throw ECipherException(QStringLiteral("Invalid Base64 Length"));
    if (text.isEmpty())
        return 0;

    const qsizetype groups = text.size() / 4;
    const auto* in = reinterpret_cast<const quint8*>(text.data());

    // Every group but the last must be four letters; checking the flags once at the end keeps the
    // loop free of branches.
    quint8 flags = 0;
    for (qsizetype g = 0; g < groups - 1; ++g, in += 4, out += 3)
        flags |= DecodeGroup(in, out);

    // The last group: "xx==" gives one byte, "xxx=" two, "xxxx" three. With its padding
    // read as "A" (zero bits), it must be four letters too.
    const int padding = in[3] != '=' ? 0 : in[2] != '=' ? 1 : 2;
    std::array<quint8, 4> last = {in[0], in[1], in[2], in[3]};
    std::fill(last.end() - padding, last.end(), 'A');
    flags |= DecodeGroup(last.data(), out);

    if (flags & (Padding | NotBase64))
        throw ECipherException(QStringLiteral("Invalid Base64 Character"));
    return 3 * groups - padding;
}

} // namespace

QByteArray ReadBase64(QByteArrayView text) {
    QByteArray bytes(3 * (text.size() / 4), Qt::Uninitialized);
    bytes.truncate(DecodeBase64(text, reinterpret_cast<quint8*>(bytes.data())));
    return bytes;
}

void ReadBase64InPlace(QByteArray& text, qsizetype from) {
    auto* memory = reinterpret_cast<quint8*>(text.data());
    text.truncate(DecodeBase64(QByteArrayView(text).sliced(from), memory));
    text.squeeze();
}
