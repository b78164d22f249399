#pragma once

#include <QByteArray>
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

// "DatabaseStatementTimeout": the longest any statement on the firm database may run, in seconds;
// 120 when the value is missing, 0 for no limit. Throws EConfigError naming the setting when the
// value is not a whole number of seconds from 0 up.
int ReadStatementTimeout();

// "HandheldCapacityKb": what the handheld can hold, in kilobytes; 0 (no limit) when the value is
// missing. Throws EConfigError naming the setting when the value is not a whole number from 0 up.
int ReadHandheldCapacityKb();

// A secret value ("DatabasePassword", "HandheldPassphrase"); nullopt when it is missing.
// Throws EConfigError when the value is present in a settings file that group or others can read,
// or when it reads as a list. No message holds the value.
std::optional<QString> ReadSecretSetting(const QString& name);

// The passphrase of the handheld data file, "HandheldPassphrase", in the system's 8-bit code page.
// Throws EConfigError when it is missing, empty or kept in a settings file that others can read.
QByteArray ReadHandheldPassphrase();
