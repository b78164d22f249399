#include "FirmDatabase.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <stdexcept>

namespace {

const char* const Schema[] = {
    R"(CREATE TABLE CLIENT (ClientID TEXT NOT NULL, Engagement TEXT NOT NULL, NameSort TEXT,
       Name1 TEXT, Name2 TEXT, DroppedDate TEXT, Partner TEXT, Manager TEXT, OfficeID TEXT,
       GroupID TEXT, Accountant TEXT, Biller TEXT))",
    R"(CREATE TABLE STAFF (EmpID TEXT NOT NULL, FirstName TEXT, MiddleName TEXT, LastName TEXT))",
    R"(CREATE TABLE "GROUP" (GroupID TEXT NOT NULL, Name TEXT))",
    R"(CREATE TABLE OFFICE (OfficeID TEXT NOT NULL, Name1 TEXT))",
    R"(CREATE TABLE FIRM (Options BLOB))",
    R"(CREATE TABLE Project (ClientID TEXT, Engagement TEXT, Project TEXT, Name TEXT,
       Completed TEXT, InCharge TEXT, TeamLeader TEXT))",
    R"(CREATE TABLE Task (ClientID TEXT, Engagement TEXT, Project TEXT, TaskID TEXT, Name TEXT,
       Completed INTEGER, EmpID TEXT))",
    R"(CREATE TABLE Contact (ClientID TEXT, Engagement TEXT, ReferenceNumber TEXT,
       PrimaryContact TEXT, FirstName TEXT, MiddleName TEXT, LastName TEXT))",
    R"(CREATE TABLE Workcode (Workcode TEXT, Description TEXT))",
    R"(CREATE TABLE APPTMNT (EmpID TEXT, ApptDate TEXT, ClientID TEXT, Engagement TEXT,
       ProjectID TEXT, TaskID TEXT, Completed INTEGER))",
    R"(CREATE TABLE DDFIELDS (TableName TEXT, FieldName TEXT, FieldAlias TEXT))",
    R"(CREATE TABLE CLNTCUS (ClientID TEXT, Engagement TEXT))",
    R"(CREATE UNIQUE INDEX "CLIENT.PRIMARY" ON CLIENT (ClientID, Engagement))",
    R"(CREATE INDEX "CLIENT.BYNAME" ON CLIENT (NameSort COLLATE NOCASE, ClientID, Engagement))",
    R"(CREATE INDEX "STAFF.EMPID" ON STAFF (EmpID))",
    R"(CREATE INDEX "STAFF.BYNAME" ON STAFF (LastName COLLATE NOCASE, FirstName COLLATE NOCASE,
       MiddleName COLLATE NOCASE))",
    R"(CREATE UNIQUE INDEX "GROUP.PRIMARY" ON "GROUP" (GroupID))",
    R"(CREATE INDEX "GROUP.BYNAME" ON "GROUP" (Name COLLATE NOCASE))",
    R"(CREATE UNIQUE INDEX "OFFICE.PRIMARY" ON OFFICE (OfficeID))",
    R"(CREATE INDEX "Project.CLIENT" ON Project (ClientID, Engagement))",
    R"(CREATE INDEX "Project.INCHARGE" ON Project (InCharge))",
    R"(CREATE INDEX "Project.TEAMLEADER" ON Project (TeamLeader))",
    R"(CREATE INDEX "Task.PROJECT" ON Task (ClientID, Engagement, Project))",
    R"(CREATE INDEX "Task.EMPID" ON Task (EmpID))",
    R"(CREATE INDEX "Contact.CLIENT" ON Contact (ClientID, Engagement))",
    R"(CREATE INDEX "APPTMNT.EMPDATE" ON APPTMNT (EmpID, ApptDate))",
};

QVariant Text(const QString& value) {
    return value.isNull() ? QVariant() : QVariant(value);
}

QVariant Text(const std::optional<QString>& value) {
    return value ? QVariant(*value) : QVariant();
}

QString NewConnectionName() {
    static std::atomic<unsigned> counter{0};
    return QStringLiteral("firmdb-%1").arg(++counter);
}

[[noreturn]] void Fail(const QString& what, const QSqlError& error) {
    throw std::runtime_error(QString(what + QLatin1String(": ") + error.text()).toStdString());
}

} // namespace

TFirmDatabase::TFirmDatabase(QString path)
    : path_(std::move(path)), connectionName_(NewConnectionName()) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
    db.setDatabaseName(path_);
    if (!db.open())
        Fail(path_, db.lastError());
}

TFirmDatabase::TFirmDatabase(TFirmDatabase&& other) noexcept
    : path_(std::move(other.path_)), connectionName_(std::move(other.connectionName_)),
      customFields_(std::move(other.customFields_)), inserts_(std::move(other.inserts_)) {
    other.connectionName_.clear();
}

TFirmDatabase::~TFirmDatabase() {
    if (connectionName_.isEmpty())
        return;
    inserts_.clear();
    QSqlDatabase::database(connectionName_, false).close();
    QSqlDatabase::removeDatabase(connectionName_);
}

TFirmDatabase TFirmDatabase::Create(const QString& folder) {
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(FileName());
    QFile::remove(path);
    TFirmDatabase firm(path);
    for (const char* statement : Schema)
        firm.Exec(QString::fromUtf8(statement));
    firm.SetFirmOptions(QByteArray(256, '\1'));
    return firm;
}

void TFirmDatabase::Exec(const QString& sql) {
    QSqlQuery query(QSqlDatabase::database(connectionName_, false));
    if (!query.exec(sql))
        Fail(sql, query.lastError());
}

void TFirmDatabase::BeginBulk() {
    Exec(QStringLiteral("BEGIN"));
}

void TFirmDatabase::EndBulk() {
    Exec(QStringLiteral("COMMIT"));
}

void TFirmDatabase::Insert(const QString& table, const QVariantList& values) {
    auto statement = inserts_.find(table);
    if (statement == inserts_.end()) {
        QString placeholders = QStringLiteral("?");
        for (qsizetype i = 1; i < values.size(); ++i)
            placeholders += QLatin1String(", ?");
        const QString sql = QLatin1String("INSERT INTO \"") + table + QLatin1String("\" VALUES (") +
                            placeholders + QLatin1Char(')');
        QSqlQuery query(QSqlDatabase::database(connectionName_, false));
        if (!query.prepare(sql))
            Fail(sql, query.lastError());
        statement = inserts_.insert(table, std::move(query));
    }
    for (qsizetype i = 0; i < values.size(); ++i)
        statement->bindValue(static_cast<int>(i), values.at(i));
    if (!statement->exec())
        Fail(table, statement->lastError());
}

void TFirmDatabase::AddClient(const TClientRow& r) {
    Insert(QStringLiteral("CLIENT"),
           {Text(r.ClientID), Text(r.Engagement), Text(r.NameSort), Text(r.Name1), Text(r.Name2),
            Text(r.DroppedDate), Text(r.Partner), Text(r.Manager), Text(r.OfficeID),
            Text(r.GroupID), Text(r.Accountant), Text(r.Biller)});
}

void TFirmDatabase::AddStaff(const TStaffRow& r) {
    Insert(QStringLiteral("STAFF"),
           {Text(r.EmpID), Text(r.FirstName), Text(r.MiddleName), Text(r.LastName)});
}

void TFirmDatabase::AddGroup(const TGroupRow& r) {
    Insert(QStringLiteral("GROUP"), {Text(r.GroupID), Text(r.Name)});
}

void TFirmDatabase::AddOffice(const TOfficeRow& r) {
    Insert(QStringLiteral("OFFICE"), {Text(r.OfficeID), Text(r.Name1)});
}

void TFirmDatabase::AddProject(const TProjectRow& r) {
    Insert(QStringLiteral("Project"),
           {Text(r.ClientID), Text(r.Engagement), Text(r.Project), Text(r.Name),
            r.Completed ? QStringLiteral("T") : QStringLiteral("F"), Text(r.InCharge),
            Text(r.TeamLeader)});
}

void TFirmDatabase::AddTask(const TTaskRow& r) {
    Insert(QStringLiteral("Task"),
           {Text(r.ClientID), Text(r.Engagement), Text(r.Project), Text(r.TaskID), Text(r.Name),
            r.Completed ? 1 : 0, Text(r.EmpID)});
}

void TFirmDatabase::AddContact(const TContactRow& r) {
    Insert(QStringLiteral("Contact"),
           {Text(r.ClientID), Text(r.Engagement), Text(r.ReferenceNumber), Text(r.PrimaryContact),
            Text(r.FirstName), Text(r.MiddleName), Text(r.LastName)});
}

void TFirmDatabase::AddWorkcode(const TWorkcodeRow& r) {
    Insert(QStringLiteral("Workcode"), {Text(r.Workcode), Text(r.Description)});
}

void TFirmDatabase::AddAppointment(const TAppointmentRow& r) {
    Insert(QStringLiteral("APPTMNT"), {Text(r.EmpID), Text(r.ApptDate), Text(r.ClientID),
                                       Text(r.Engagement), Text(r.ProjectID), Text(r.TaskID),
                                       r.Completed ? QVariant(*r.Completed ? 1 : 0) : QVariant()});
}

void TFirmDatabase::SetFirmOptions(const std::optional<QByteArray>& options) {
    Exec(QStringLiteral("DELETE FROM FIRM"));
    Insert(QStringLiteral("FIRM"),
           {options ? QVariant(*options) : QVariant(QMetaType(QMetaType::QByteArray))});
}

void TFirmDatabase::AddClientCustomField(const QString& fieldName, const QString& alias) {
    Insert(QStringLiteral("DDFIELDS"), {QStringLiteral("CLNTCUS"), fieldName, alias});
    QString quoted = fieldName;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    inserts_.remove(QStringLiteral("CLNTCUS"));
    Exec(QLatin1String("ALTER TABLE CLNTCUS ADD COLUMN \"") + quoted + QLatin1String("\" TEXT"));
    customFields_.append(fieldName);
}

void TFirmDatabase::SetClientCustomValues(const QString& clientId, const QString& engagement,
                                          const QStringList& values) {
    QVariantList row{clientId, engagement};
    for (qsizetype i = 0; i < customFields_.size(); ++i)
        row.append(i < values.size() ? QVariant(values.at(i)) : QVariant());
    Insert(QStringLiteral("CLNTCUS"), row);
}
