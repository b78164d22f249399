/*
 * Rewrites a local folder path into the name its network share has, using the mount table. The
 * folder is first made absolute, then the mount that holds it is looked up, and a network mount
 * has its mount point replaced by its source. Other folders come back as absolute paths with
 * native separators.
 */
#include "UniversalPath.h"

#include <QDir>
#include <QFile>
#include <QList>

namespace {

// mountinfo writes blanks, tabs, line ends and backslashes in paths as \ooo.
QString Unescaped(const QByteArray& field) {
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const auto isOctal = [&](qsizetype at) {
            return at < field.size() && field.at(at) >= '0' && field.at(at) <= '7';
        };
        // A blank arrives as \040, that is 0, 4 and 0, giving 4 << 3 = 32. A backslash without
        // three octal digits after it is copied as it stands. Bytes are collected before the
        // conversion to QString, since one character may span several of them.
        if (field.at(i) == '\\' && isOctal(i + 1) && isOctal(i + 2) && isOctal(i + 3)) {
            bytes.append(static_cast<char>(((field.at(i + 1) - '0') << 6) |
                                           ((field.at(i + 2) - '0') << 3) |
                                           (field.at(i + 3) - '0')));
            i += 3;
        } else {
            bytes.append(field.at(i));
        }
    }
    return QString::fromLocal8Bit(bytes);
}

bool IsNetworkFileSystem(const QString& type) {
    return type == QLatin1String("cifs") || type == QLatin1String("smb3") ||
           type == QLatin1String("nfs") || type == QLatin1String("nfs4");
}

// The mount point holds the path when it is the path itself or one of its parent folders.
bool Contains(const QString& mountPoint, const QString& path) {
    if (mountPoint == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    // The check after the prefix keeps /mnt/a from holding /mnt/ab. The index is in range because
    // a path that starts with the mount point and differs in size is longer.
    return path.startsWith(mountPoint) &&
           (path.size() == mountPoint.size() || path.at(mountPoint.size()) == QLatin1Char('/'));
}

QString Absolute(const QString& folder) {
    const QString absolute =
        QDir::isAbsolutePath(folder) ? folder : QDir::currentPath() + QLatin1Char('/') + folder;
    QString cleaned = QDir::cleanPath(absolute);
    // cleanPath drops a trailing separator, so it is put back when the folder had one. An empty
    // folder becomes the current one, without a separator.
    const QChar last = folder.isEmpty() ? QChar() : folder.back();
    if ((last == QLatin1Char('/') || last == QDir::separator()) &&
        !cleaned.endsWith(QLatin1Char('/')))
        cleaned += QLatin1Char('/');
    return cleaned;
}

} // namespace

std::vector<TMountEntry> ParseMountInfo(const QByteArray& text) {
    std::vector<TMountEntry> mounts;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // ID, parent, device, root, mount point, options, optional fields, "-", type, source.
        const qsizetype separator = fields.indexOf(QByteArrayLiteral("-"), 6);
        // The number of optional fields varies, so type and source are found from the "-". Lines
        // too short for them, such as the empty piece after the last line end, are skipped.
        if (fields.size() < 7 || separator < 0 || separator + 2 >= fields.size())
            continue;
        mounts.push_back({Unescaped(fields.at(3)), Unescaped(fields.at(4)),
                          Unescaped(fields.at(separator + 1)),
                          Unescaped(fields.at(separator + 2))});
    }
    return mounts;
}

QString UniversalFolder(const QString& folder, const std::vector<TMountEntry>& mounts) {
    const QString absolute = Absolute(folder);
    const TMountEntry* holder = nullptr;
    // The longest mount point is the innermost mount. On equal length the later entry wins, as a
    // later mount on the same point covers the earlier one.
    for (const TMountEntry& mount : mounts)
        if (Contains(mount.MountPoint, absolute) &&
            (!holder || mount.MountPoint.size() >= holder->MountPoint.size()))
            holder = &mount;
    if (!holder || !IsNetworkFileSystem(holder->FileSystemType))
        return QDir::toNativeSeparators(absolute);
    // With source //host/share mounted on /mnt/db, the folder /mnt/db/firm/ leaves /firm/ and
    // becomes //host/share/firm/. For the mount point "/" nothing is cut, which keeps the leading
    // slash.
    const QString inside =
        absolute.mid(holder->MountPoint == QLatin1String("/") ? 0 : holder->MountPoint.size());
    QString shared = holder->Source;
    if (holder->Root != QLatin1String("/"))
        shared += holder->Root;
    shared += inside;
    return shared;
}

QString UniversalFolder(const QString& folder) {
#ifdef Q_OS_LINUX
    QFile mountInfo(QStringLiteral("/proc/self/mountinfo"));
    if (mountInfo.open(QIODevice::ReadOnly))
        return UniversalFolder(folder, ParseMountInfo(mountInfo.readAll()));
#endif
    // Without a readable mount table no mount is found, so the result is the absolute folder.
    return UniversalFolder(folder, {});
}
