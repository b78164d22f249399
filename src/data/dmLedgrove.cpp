/*
 * Sets up the connection, tables and queries for one call, and derives the two feature flags and
 * the display name of a client. Construction only configures and reads local settings; the caller
 * then sets the path, connects, and calls GetFirmOptions, which queries the firm's data.
 */
#include "dmLedgrove.h"

#include "Exception.h"
#include "Settings.h"

#include <QByteArray>
#include <QStringBuilder>

#include <algorithm>

// Set once the constructor has returned, so code run during construction still finds it null.
TCorvaModule* CorvaModule = nullptr;

namespace {

constexpr int FirmOptionsSize = 256;

// Bytes 1 and 2 are the project and task flags that GetFirmOptions reads; both start as on.
QByteArray DefaultFirmOptions() {
    QByteArray options(FirmOptionsSize, '\0');
    options[1] = 1;
    options[2] = 1;
    return options;
}

} // namespace

TCorvaModule::TCorvaModule() {
    AdsConn.AdsServerTypes = TAdsServerType::stREMOTE | TAdsServerType::stLOCAL;
    AdsConn.LoginPrompt = false;
    AdsConn.Username = QStringLiteral("ADSSYS");
    AdsConn.ReadOnly = true;

    tblClients.SetTableName(QStringLiteral("CLIENT"));
    tblClients.SetIndexName(QStringLiteral("PRIMARY"));
    // Name1 and Name2 must stay in this list, since the calculated Name is built from them.
    tblClients.SetFieldList({QStringLiteral("ClientID"), QStringLiteral("Engagement"),
                             QStringLiteral("NameSort"), QStringLiteral("Name1"),
                             QStringLiteral("Name2")});
    tblClients.AddCalcField(QStringLiteral("Name"), 90);
    tblClients.SetFilter(QStringLiteral("DroppedDate = NULL"));
    // The handler keeps a pointer to this module, which holds because the module can be neither
    // copied nor moved.
    tblClients.OnCalcFields = [this](TAdsTable& table) {
        tblClientsCalcFields(table);
    };
    tblStaff.SetTableName(QStringLiteral("STAFF"));
    tblGroup.SetTableName(QStringLiteral("GROUP"));
    tblOffice.SetTableName(QStringLiteral("OFFICE"));
    tblOffice.SetIndexName(QStringLiteral("PRIMARY"));

    qryProjects.SetSQL({QStringLiteral("SELECT Project, Name"), QStringLiteral("FROM Project"),
                        QStringLiteral("WHERE ClientID = :ClientID"),
                        QStringLiteral("AND Engagement = :Engagement"),
                        QStringLiteral("AND Completed = 'F'")});
    qryTasks.SetSQL({QStringLiteral("SELECT TaskID, Name"), QStringLiteral("FROM Task"),
                     QStringLiteral("WHERE ClientID = :ClientID"),
                     QStringLiteral("AND Engagement = :Engagement"),
                     QStringLiteral("AND Project = :Project"),
                     QStringLiteral("AND Completed = false")});
    qryContacts.SetSQL(
        {QStringLiteral("SELECT PrimaryContact, ReferenceNumber, FirstName, MiddleName, LastName"),
         QStringLiteral("FROM Contact"), QStringLiteral("WHERE ClientID = :ClientID"),
         QStringLiteral("AND Engagement = :Engagement"),
         QStringLiteral("ORDER BY PrimaryContact, FirstName, MiddleName, LastName")});
    qryWorkcodes.SetSQL(
        {QStringLiteral("SELECT COUNT(workcode) AS NumRows"), QStringLiteral("FROM Workcode")});

    DataModuleCreate();
}

TCorvaModule::~TCorvaModule() {
    DataModuleDestroy();
}

void TCorvaModule::DataModuleCreate() {
    LocalDataPath.clear();
    // Must come before Preferences is built, which takes this path.
    LocalDataPath = ReadLocalDataPath();
    AdsConn.Reading().StatementTimeoutSeconds = ReadStatementTimeout();
    Preferences = std::make_unique<TPreferences>(LocalDataPath);
}

void TCorvaModule::DataModuleDestroy() {
    // Runs before the members are destroyed, so the connection is closed while the tables and
    // queries that refer to it still exist.
    AdsConn.SetIsConnected(false);
}

void TCorvaModule::GetFirmOptions() {
    QByteArray options = DefaultFirmOptions();
    try {
        qryGeneral.SetSQL({QStringLiteral("SELECT Options FROM Firm")});
        qryGeneral.Open();
        qryGeneral.First();
        const QByteArray stored = qryGeneral.FieldByName(QStringLiteral("Options")).AsBytes();
        // Lays the stored bytes over the defaults, at most 256 of them, so a short value leaves
        // the remaining flags on. Stored bytes 0, 1, 0 give ProjectsEnabled 1 and TasksEnabled 0;
        // stored bytes 0, 0 switch projects off and leave tasks at 1.
        std::copy_n(stored.constBegin(), std::min<qsizetype>(stored.size(), FirmOptionsSize),
                    options.begin());
        qryGeneral.Close();
    } catch (const Exception&) {
        // A firm without readable options keeps the defaults.
    }
    ProjectsEnabled = static_cast<std::uint8_t>(options.at(1));
    TasksEnabled = static_cast<std::uint8_t>(options.at(2));
}

void TCorvaModule::tblClientsCalcFields(TAdsTable& table) {
    table.SetCalcField(QStringLiteral("Name"),
                       JoinClientName(table.FieldByName(QStringLiteral("Name1")).AsString(),
                                      table.FieldByName(QStringLiteral("Name2")).AsString()));
}

QString JoinClientName(const QString& name1, const QString& name2) {
    // The explicit QString gives both branches one type and builds the text at once, since %
    // yields a lazy builder. "Ann" and "Bob" give "Ann - Bob"; an empty Name1 still gets the
    // separator, as in " - Bob".
    return name2.isEmpty() ? name1 : QString(name1 % QLatin1String(" - ") % name2);
}
