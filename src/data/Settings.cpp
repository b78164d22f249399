#include "Settings.h"

#include "Exception.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace {

#ifdef Q_OS_UNIX
bool OthersCanRead(const QString& fileName) {
    const QFileDevice::Permissions permissions = QFile::permissions(fileName);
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

std::optional<QString> ReadSecretSetting(const QString& name) {
    const QSettings settings = LedgroveSettings();
    if (!settings.contains(name))
        return std::nullopt;
#ifdef Q_OS_UNIX
    if (OthersCanRead(settings.fileName()))
        throw EConfigError(QStringLiteral("The settings file %1 holds the secret \"%2\" but other "
                                          "users can read it. Make it readable by its owner only "
                                          "(chmod 600) and try again.")
                               .arg(settings.fileName(), name));
#endif
    return ReadText(settings, name);
}
