// libFuzzer target for the XML module: each input is the content of a palm.dat that a save
// builds on. Whatever the content, the save must not be much larger than it (escapes and the
// indentation of the levels we write at most six times, plus our own section), and saving over
// what was saved must write the same bytes again.
#include "CheckTree.h"
#include "DataDocument.h"
#include "Exception.h"
#include "Settings.h"
#include "dmXml.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

const QByteArray Passphrase = QByteArrayLiteral("xml-load-fuzzer-passphrase");
constexpr qsizetype GrowthFactor = 6;
constexpr qsizetype SectionAllowance = 1024;

[[noreturn]] void Fail(const char* why, qsizetype loaded, qsizetype saved) {
    std::fprintf(stderr, "%s (loaded %lld bytes, saved %lld)\n", why,
                 static_cast<long long>(loaded), static_cast<long long>(saved));
    std::abort();
}

struct TWorkstation {
    TWorkstation() {
        QDir(Local.path()).mkdir(QStringLiteral("PDA"));
        File = TXmlModule::PalmFile(Local.path());
    }

    // Saves an empty selection over a palm.dat of the given content; returns the saved content.
    QByteArray SaveOver(const QByteArray& content) const {
        const QString folder = PdaFolder(Local.path());
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(folder + QDir::separator() + name);
        TDataDocument(Passphrase).SaveToFile(File, content);
        TXmlModule xml(Local.path(), QStringLiteral("E001"), Passphrase);
        const TCheckTree validation, contacts;
        xml.SaveSelection(QStringLiteral("/firm"), validation, contacts, {});
        TDataDocument saved(Passphrase);
        saved.LoadFromFile(File);
        if (!saved.Valid())
            std::abort();
        return saved.Content();
    }

    QTemporaryDir Local;
    QString File;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TWorkstation workstation;
    const QByteArray content(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QByteArray saved;
    try {
        saved = workstation.SaveOver(content);
    } catch (const Exception&) {
        // A value XML cannot hold refuses the save; nothing was written.
        return 0;
    }
    if (saved.size() > GrowthFactor * content.size() + SectionAllowance)
        Fail("the save grew the file", content.size(), saved.size());
    if (workstation.SaveOver(saved) != saved)
        Fail("a second save changed what the first wrote", content.size(), saved.size());
    return 0;
}
