#pragma once

#include <QString>

#include <cstdint>

// The lookup dialogs' order flags of this workstation, kept in the three bytes of "pref.dat".
// 1 opens a lookup in name order; any other value in ID order. Values are kept as read.
class TPreferences {
public:
    explicit TPreferences(const QString& localDataPath);

    std::uint8_t ClientLookupByName = 1;
    std::uint8_t EmployeeLookupByName = 1;
    std::uint8_t GroupLookupByName = 1;
    QString PreferencesFile;

    // A missing file keeps the defaults; a short one sets only the flags it holds.
    // Throws EFileError when an existing file cannot be read.
    void LoadPreferences();
    // Creates the file's folder (one level) when missing and writes the three bytes.
    // Throws EFileError when the file cannot be written.
    void SavePreferences() const;

    static QString PreferencesFileFor(const QString& localDataPath);
};
