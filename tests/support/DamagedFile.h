#pragma once

#include <QByteArray>
#include <QString>

// Overwrites every page of an SQLite file that holds `marker` with bytes that form no page, as a
// failing disk or a broken network copy leaves a file: the rows on those pages cannot be read,
// the others still can. Returns how many pages it overwrote.
int DamagePagesHolding(const QString& databasePath, const QByteArray& marker);
