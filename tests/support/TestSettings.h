#pragma once

#include <QString>
#include <QVariantMap>

// A secret for the tests that look for leaks: distinctive enough that any trace of it in a message
// or an output is one.
inline const QString LeakTestSecret = QStringLiteral("Quartz-fjord-vexing-nymph-0034-x9");

// Replaces the process's Ledgrove settings with the given values, in a file readable by its
// owner only. Returns the settings file's path.
QString WriteTestSettings(const QVariantMap& values);

// The Ledgrove settings file of a process whose XDG_CONFIG_HOME is `configHome`.
QString SettingsFileIn(const QString& configHome);

// Writes a settings file by hand as the README shows it, every value in double quotes, readable
// by its owner only (its folder is made if need be).
void WriteSettingsFile(const QString& fileName, const QVariantMap& values);
