/*
 * Reads the whole database into memory, fills the pages where the marker begins with 0xFF bytes
 * and writes the same length back, so no other page moves.
 */
#include "DamagedFile.h"

#include <QFile>

#include <stdexcept>

int DamagePagesHolding(const QString& databasePath, const QByteArray& marker) {
    QFile file(databasePath);
    if (!file.open(QIODevice::ReadWrite))
        throw std::runtime_error("cannot open the database to damage it");
    QByteArray content = file.readAll();
    // The page size is stored big-endian at offset 16; 1 stands for 65536.
    const int stored = (static_cast<unsigned char>(content.at(16)) << 8) |
                       static_cast<unsigned char>(content.at(17));
    const qsizetype pageSize = stored == 1 ? 65536 : stored;
    int damaged = 0;
    qsizetype lastPage = -1;
    for (qsizetype at = content.indexOf(marker); at >= 0; at = content.indexOf(marker, at + 1)) {
        const qsizetype page = at / pageSize;
        // Page 0 holds the file header with the page size, so it stays whole. With 4096-byte
        // pages, a match at 9000 falls in page 2, bytes 8192 to 12287.
        if (page == 0 || page == lastPage)
            continue;
        content.replace(page * pageSize, pageSize, QByteArray(pageSize, '\xff'));
        lastPage = page;
        ++damaged;
    }
    file.seek(0);
    file.write(content);
    return damaged;
}
