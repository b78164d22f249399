#pragma once

#include <QString>
#include <QVariantMap>

// Replaces the process's Ledgrove settings with the given values, in a file readable by its
// owner only. Returns the settings file's path.
QString WriteTestSettings(const QVariantMap& values);
