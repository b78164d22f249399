/*
 * Reads the client's settings, opening them afresh for each call. Text goes through ReadText,
 * which refuses a value split into a list; limits and secrets add their own checks on top. A
 * missing value gives a default, an empty result or nullopt, except for the handheld passphrase,
 * which is required; a malformed one raises EConfigError with the setting's name.
 */
#include "Settings.h"

#include "Exception.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace {

#ifdef Q_OS_UNIX
bool OthersCanRead(const QString& fileName) {
    const QFileDevice::Permissions permissions = QFile::permissions(fileName);
    // Either bit is enough: mode 640 gives true, 600 gives false.
    return permissions & (QFileDevice::ReadGroup | QFileDevice::ReadOther);
}
#endif

// A text value as the settings hold it. In a settings file an unquoted comma makes the value a
// list, and an unquoted semicolon cuts it short; only the list can be seen here.
QString ReadText(const QSettings& settings, const QString& name) {
    const QVariant value = settings.value(name);
    if (value.typeId() == QMetaType::QStringList)
        throw EConfigError(QStringLiteral("The setting \"%1\" in %2 is read as a list of values. "
                                          "Put its whole value in double quotes, so that a comma "
                                          "or a semicolon in it is kept, and try again.")
                               .arg(name, settings.fileName()));
    return value.toString();
}

} // namespace

QSettings LedgroveSettings() {
    // QSettings cannot be copied or moved; returning it works because the object is built directly
    // in the caller's place.
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kestrelon"),
                     QStringLiteral("Norvane/Ledgrove/Ledgrove Client"));
}

QString SettingsLocation() {
    return LedgroveSettings().fileName();
}

QString PdaFolder(const QString& localDataPath) {
    return localDataPath + QDir::separator() + QLatin1String("PDA");
}

QString ReadLocalDataPath() {
    return ReadText(LedgroveSettings(), QStringLiteral("LocalDataPath"));
}

namespace {

// A whole number from 0 up, in the unit named (0 for no limit); the default when it is missing.
int ReadLimit(const QString& name, const QString& unit, int defaultValue) {
    const QSettings settings = LedgroveSettings();
    // Asked first, so that only an absent setting takes the default; one that is present but empty
    // fails below.
    if (!settings.contains(name))
        return defaultValue;
    bool valid = false;
    // toInt fails on stray text and on overflow alike: " 30 " gives 30, while "30s" and
    // "3000000000" are refused.
    const int value = ReadText(settings, name).trimmed().toInt(&valid);
    if (!valid || value < 0)
        throw EConfigError(QStringLiteral("The setting \"%1\" in %2 must be a whole number of "
                                          "%3 (0 for no limit). Correct it and try again.")
                               .arg(name, settings.fileName(), unit));
    return value;
}

} // namespace

int ReadStatementTimeout() {
    return ReadLimit(QStringLiteral("DatabaseStatementTimeout"), QStringLiteral("seconds"), 120);
}

int ReadHandheldCapacityKb() {
    return ReadLimit(QStringLiteral("HandheldCapacityKb"), QStringLiteral("kilobytes"), 0);
}

std::optional<QString> ReadSecretSetting(const QString& name) {
    const QSettings settings = LedgroveSettings();
    if (!settings.contains(name))
        return std::nullopt;
#ifdef Q_OS_UNIX
    // Checked before the value is read, and only when the secret is present, so that a file
    // without it may stay readable by others.
    if (OthersCanRead(settings.fileName()))
        throw EConfigError(QStringLiteral("The settings file %1 holds the secret \"%2\" but other "
                                          "users can read it. Make it readable by its owner only "
                                          "(chmod 600) and try again.")
                               .arg(settings.fileName(), name));
#endif
    return ReadText(settings, name);
}

QByteArray ReadHandheldPassphrase() {
    const QString name = QStringLiteral("HandheldPassphrase");
    const std::optional<QString> passphrase = ReadSecretSetting(name);
    if (!passphrase || passphrase->isEmpty())
        throw EConfigError(QStringLiteral("The handheld data file cannot be read or written "
                                          "because the setting \"%1\" is missing or empty. Set "
                                          "it in %2.")
                               .arg(name, SettingsLocation()));
    // The bytes depend on the system's encoding, so a passphrase with characters outside ASCII can
    // differ between workstations.
    return passphrase->toLocal8Bit();
}
