#pragma once

#include <QDate>
#include <QString>

// What a demo firm is made of. The same options give the same database, row for row.
struct TDemoFirmOptions {
    // Client records (one client ID with one engagement), the TEMPLATE client not counted.
    int Clients = 200;
    quint32 Seed = 1;
    // The day the demo employee's coming week starts; an invalid date means the local date.
    QDate Today;
    // The employee whose appointments, projects and tasks the demo is arranged around.
    QString DemoEmpID = QStringLiteral("E001");
    // A PostgreSQL database URI: the firm goes there, with the role "ADSSYS" of this password,
    // and the folder's "Ledgrove.ADD" points at it. Empty: the folder holds the SQLite file.
    QString ServerUri;
    QString ServerPassword;
    // A database of that name is dropped and written anew; else it is refused.
    bool ReplaceDatabase = false;
    // An existing role "ADSSYS" gets ServerPassword; else it keeps its own.
    bool SetRolePassword = false;
};

constexpr int MaxDemoFirmClients = 1000000;

// Writes a new demo firm database ("Ledgrove.ADD") into the folder, replacing one that is
// there, or onto the server with a pointer in the folder.
// Throws std::invalid_argument for options out of range and std::runtime_error when the
// database cannot be written.
void GenerateDemoFirm(const QString& folder, const TDemoFirmOptions& options);
