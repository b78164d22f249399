#pragma once

#include <QString>
#include <QVariantMap>

// Replaces the process's Ledgrove settings with the given values, in a file readable by its
// owner only. Returns the settings file's path.
QString WriteTestSettings(const QVariantMap& values);

// The Ledgrove settings file of a process whose XDG_CONFIG_HOME is `configHome`.
QString SettingsFileIn(const QString& configHome);

// Writes a settings file by hand as the README shows it, every value in double quotes, readable
// by its owner only (its folder is made if need be).
void WriteSettingsFile(const QString& fileName, const QVariantMap& values);
