#include "TestSettings.h"

#include "Settings.h"

#include <QFile>
#include <QSettings>

QString WriteTestSettings(const QVariantMap& values) {
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kestrelon"),
                       QStringLiteral("Norvane/Ledgrove/Ledgrove Client"));
    settings.clear();
    for (auto it = values.begin(); it != values.end(); ++it)
        settings.setValue(it.key(), it.value());
    settings.sync();
    QFile::setPermissions(settings.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return settings.fileName();
}
