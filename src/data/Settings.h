#pragma once

#include <QSettings>
#include <QString>

#include <optional>

// The workstation's settings of the Ledgrove client: on Windows the registry key
// HKCU\Software\Kestrelon\Norvane\Ledgrove\Ledgrove Client, elsewhere the native QSettings file
// of that organisation and application. The library only reads them.

// The settings themselves, for reading.
QSettings LedgroveSettings();

// Where the settings live (a file path on Linux, the registry key on Windows).
QString SettingsLocation();

// The folder of pref.dat and palm.dat: the local data path, a separator and "PDA", joined as
// they stand.
QString PdaFolder(const QString& localDataPath);

// "LocalDataPath"; empty when the value is missing. Throws EConfigError when the value reads as a
// list (an unquoted comma in a settings file).
QString ReadLocalDataPath();

// A secret value ("DatabasePassword", "HandheldPassphrase"); nullopt when it is missing.
// Throws EConfigError when the value is present in a settings file that group or others can read,
// or when it reads as a list. No message holds the value.
std::optional<QString> ReadSecretSetting(const QString& name);
