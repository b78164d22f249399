// The container's Encode and Decode beside the floor that neither can go below.
#include "DataDocument.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

namespace {

const QByteArray Passphrase = QByteArrayLiteral("benchmark passphrase");

QByteArray RandomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(42);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

qsizetype CipherLength(qsizetype plainLength) {
    return 8 * (plainLength / 8 + 2);
}

void Encode(benchmark::State& state) {
    const QByteArray plain = RandomBytes(state.range(0));
    const TDataDocument document(Passphrase);
    for (auto _ : state)
        benchmark::DoNotOptimize(document.Encode(plain));
    state.SetBytesProcessed(state.iterations() * plain.size());
}

// What both directions have to do at least: Qt's Base64 of ciphertext-sized data and the MD5 of
// that text. (Qt's own Base64 decoder is several times slower than this, so it is no floor.)
void Floor(benchmark::State& state) {
    const QByteArray cipher = RandomBytes(CipherLength(state.range(0)));
    for (auto _ : state) {
        const QByteArray text = cipher.toBase64();
        benchmark::DoNotOptimize(QCryptographicHash::hash(text, QCryptographicHash::Md5));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void Decode(benchmark::State& state) {
    TDataDocument document(Passphrase);
    const QByteArray text = document.Encode(RandomBytes(state.range(0)));
    for (auto _ : state) {
        document.Decode(text);
        benchmark::DoNotOptimize(document.Content());
    }
    if (!document.Valid())
        state.SkipWithError("the text did not decode");
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(Encode)->Arg(1 << 20)->Arg(1 << 24)->Unit(benchmark::kMillisecond);
BENCHMARK(Floor)->Name("Encode/Floor")->Arg(1 << 20)->Arg(1 << 24)->Unit(benchmark::kMillisecond);
BENCHMARK(Decode)->Arg(1 << 20)->Arg(1 << 24)->Unit(benchmark::kMillisecond);
BENCHMARK(Floor)->Name("Decode/Floor")->Arg(1 << 20)->Arg(1 << 24)->Unit(benchmark::kMillisecond);
