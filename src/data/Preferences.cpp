/*
 * Loads and saves three one-byte flags in a small binary file under the local data path. The
 * constructor fixes the file's path and loads at once, so a new object already holds the stored
 * flags; saving happens only when a caller asks. Both directions go by position: client, employee,
 * group.
 */
#include "Preferences.h"

#include "Exception.h"
#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

TPreferences::TPreferences(const QString& localDataPath)
    : PreferencesFile(PreferencesFileFor(localDataPath)) {
    LoadPreferences();
}

QString TPreferences::PreferencesFileFor(const QString& localDataPath) {
    QString path = localDataPath;
    // One trailing separator is dropped because PdaFolder adds its own: "/srv/data/" and
    // "/srv/data" both give "/srv/data/PDA/pref.dat".
    if (path.endsWith(QDir::separator()))
        path.chop(1);
    return PdaFolder(path) + QDir::separator() + QLatin1String("pref.dat");
}

void TPreferences::LoadPreferences() {
    QFile file(PreferencesFile);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot open file %1: %2")
                             .arg(QDir::toNativeSeparators(PreferencesFile), file.errorString()));
    // At most three bytes are read, so the loop below stays inside flags even when the file is
    // longer.
    const QByteArray bytes = file.read(3);
    std::uint8_t* flags[] = {&ClientLookupByName, &EmployeeLookupByName, &GroupLookupByName};
    for (qsizetype i = 0; i < bytes.size(); ++i)
        *flags[i] = static_cast<std::uint8_t>(bytes.at(i));
}

void TPreferences::SavePreferences() const {
    const QString folder = PreferencesFile.left(PreferencesFile.lastIndexOf(QDir::separator()));
    if (!QDir(folder).exists())
        QDir().mkdir(folder);
    // Written beside the file and renamed over it, so that a crash or a full disk leaves the old
    // file whole. Unbuffered, because a commit does not see a failure of the buffer's last flush.
    QSaveFile file(PreferencesFile);
    // The order must match flags in LoadPreferences, or a saved value would come back in another
    // flag.
    const char bytes[] = {static_cast<char>(ClientLookupByName),
                          static_cast<char>(EmployeeLookupByName),
                          static_cast<char>(GroupLookupByName)};
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw EFileError(QStringLiteral("Cannot create file %1: %2")
                             .arg(QDir::toNativeSeparators(PreferencesFile), file.errorString()));
    if (file.write(bytes, sizeof bytes) != qint64{sizeof bytes} || !file.commit())
        throw EFileError(QStringLiteral("Cannot write file %1: %2")
                             .arg(QDir::toNativeSeparators(PreferencesFile), file.errorString()));
}
