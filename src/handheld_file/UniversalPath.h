#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// One line of /proc/self/mountinfo, unescaped.
struct TMountEntry {
    QString Root;
    QString MountPoint;
    QString FileSystemType;
    QString Source;
};

std::vector<TMountEntry> ParseMountInfo(const QByteArray& text);

// The form of a database folder under which every workstation finds the same section of the
// handheld file: the folder made absolute (a trailing separator kept) and, for a folder on a
// network mount (cifs, smb3, nfs, nfs4), the mount's source in place of its mount point.
QString UniversalFolder(const QString& folder, const std::vector<TMountEntry>& mounts);

// The same with the mounts of this process.
QString UniversalFolder(const QString& folder);
