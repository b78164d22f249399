#include "TestSettings.h"

#include "Settings.h"

#include <QFile>

QString WriteTestSettings(const QVariantMap& values) {
    QSettings settings = LedgroveSettings();
    settings.clear();
    for (auto it = values.begin(); it != values.end(); ++it)
        settings.setValue(it.key(), it.value());
    settings.sync();
    QFile::setPermissions(settings.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return settings.fileName();
}
