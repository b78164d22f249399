#pragma once

#include "AdsConnection.h"
#include "AdsQuery.h"
#include "AdsTable.h"
#include "Preferences.h"

#include <QString>

#include <cstdint>
#include <memory>

// The firm data of one call: the connection, the tables and queries that the dialogs and the
// tree functions read, the values the host passed in and the firm's option flags.
class TCorvaModule {
public:
    TCorvaModule();
    ~TCorvaModule();
    TCorvaModule(const TCorvaModule&) = delete;
    TCorvaModule& operator=(const TCorvaModule&) = delete;

    QString UserEmpID;
    QString LocalDataPath;
    QString ProjectCondition;
    QString TaskCondition;
    std::unique_ptr<TPreferences> Preferences;
    std::uint8_t ProjectsEnabled = 1;
    std::uint8_t TasksEnabled = 1;

    TAdsConnection AdsConn;
    TAdsTable tblClients{AdsConn};
    TAdsTable tblStaff{AdsConn};
    TAdsTable tblGroup{AdsConn};
    TAdsTable tblOffice{AdsConn};
    TAdsQuery qryProjects{AdsConn};
    TAdsQuery qryTasks{AdsConn};
    TAdsQuery qryContacts{AdsConn};
    TAdsQuery qryWorkcodes{AdsConn};
    TAdsQuery qryGeneral{AdsConn};

    // Sets ProjectsEnabled and TasksEnabled from the firm's options; a firm whose options
    // cannot be read keeps both on.
    void GetFirmOptions();

private:
    void DataModuleCreate();
    void DataModuleDestroy();
    void tblClientsCalcFields(TAdsTable& table);
};

// A client's name from its two name fields: Name1, then " - " and Name2 when Name2 is not empty.
QString JoinClientName(const QString& name1, const QString& name2);

// The firm data module of the running call, or null between calls.
extern TCorvaModule* CorvaModule;
