/*
 * Makes settings files in two ways: through QSettings for the running process, and as hand-built
 * text at a given path.
 */
#include "TestSettings.h"

#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

QString WriteTestSettings(const QVariantMap& values) {
    QSettings settings = LedgroveSettings();
    settings.clear();
    for (auto it = values.begin(); it != values.end(); ++it)
        settings.setValue(it.key(), it.value());
    // The pending values go to disk now, so that the permissions are set on the written file.
    settings.sync();
    QFile::setPermissions(settings.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return settings.fileName();
}

QString SettingsFileIn(const QString& configHome) {
    return QDir(configHome)
        .filePath(QStringLiteral("Kestrelon/Norvane/Ledgrove/Ledgrove Client.conf"));
}

void WriteSettingsFile(const QString& fileName, const QVariantMap& values) {
    QString text = QStringLiteral("[General]\n");
    for (auto it = values.begin(); it != values.end(); ++it) {
        QString value = it.value().toString();
        // Backslashes are doubled first; the other order would double those just put before the
        // quotes. So a"b becomes a\"b, with one backslash.
        value.replace(u'\\', QLatin1String("\\\\")).replace(u'"', QLatin1String("\\\""));
        text += it.key() + QLatin1String("=\"") + value + QLatin1String("\"\n");
    }
    QDir().mkpath(QFileInfo(fileName).path());
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0)
        throw std::runtime_error("cannot write the settings file " + fileName.toStdString());
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
