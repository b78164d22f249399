#pragma once

#include <QByteArray>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <optional>

struct pg_conn;

// Rows of the firm database's tables. Text left empty is stored as NULL unless a row says
// otherwise, as the host product leaves unset text.
struct TClientRow {
    QString ClientID;
    QString Engagement;
    QString NameSort;
    QString Name1;
    QString Name2;
    std::optional<QString> DroppedDate;
    QString Partner;
    QString Manager;
    QString OfficeID;
    QString GroupID;
    QString Accountant;
    QString Biller;
};

struct TStaffRow {
    QString EmpID;
    QString FirstName;
    QString MiddleName;
    QString LastName;
};

struct TGroupRow {
    QString GroupID;
    QString Name;
};

struct TOfficeRow {
    QString OfficeID;
    QString Name1;
};

struct TProjectRow {
    QString ClientID;
    QString Engagement;
    QString Project;
    QString Name;
    bool Completed = false;
    QString InCharge;
    QString TeamLeader;
};

struct TTaskRow {
    QString ClientID;
    QString Engagement;
    QString Project;
    QString TaskID;
    QString Name;
    bool Completed = false;
    QString EmpID;
};

struct TContactRow {
    QString ClientID;
    QString Engagement;
    QString ReferenceNumber;
    std::optional<QString> PrimaryContact;
    QString FirstName;
    QString MiddleName;
    QString LastName;
};

struct TWorkcodeRow {
    QString Workcode;
    QString Description;
};

struct TAppointmentRow {
    QString EmpID;
    QString ApptDate;
    QString ClientID;
    QString Engagement;
    QString ProjectID;
    QString TaskID;
    std::optional<bool> Completed;
};

// How TFirmDatabase::CreateOnServer treats what the cluster holds already.
struct TServerFirmOptions {
    bool ReplaceDatabase = false;
    bool SetRolePassword = false;
    QString AdminUser = QStringLiteral("postgres");
};

// A writable firm database ("Ledgrove.ADD" in a folder) with the product's schema and indexes,
// for the demo firm, the tests and the benchmarks. The library itself never writes one.
class TFirmDatabase {
public:
    // Creates the folder when needed and a new, empty database in it (replacing an old one).
    static TFirmDatabase Create(const QString& folder);
    // A new, empty database on a PostgreSQL server, created by the options' AdminUser: the
    // libc C collation, the schema, the named indexes, a SELECT-only login role "ADSSYS" and no
    // large-object functions that write. The role is the cluster's: it gets the password when
    // it is created, and an existing one only with SetRolePassword. A database of the name that
    // serverUri gives is refused unless ReplaceDatabase. The folder's "Ledgrove.ADD" points at
    // it with serverUri. Throws std::runtime_error.
    static TFirmDatabase CreateOnServer(const QString& folder, const QString& serverUri,
                                        const QString& password,
                                        const TServerFirmOptions& options = {});
    ~TFirmDatabase();
    TFirmDatabase(TFirmDatabase&& other) noexcept;
    TFirmDatabase& operator=(TFirmDatabase&&) = delete;
    TFirmDatabase(const TFirmDatabase&) = delete;

    static QString FileName() { return QStringLiteral("Ledgrove.ADD"); }
    const QString& Path() const { return path_; }

    void AddClient(const TClientRow& row);
    void AddStaff(const TStaffRow& row);
    void AddGroup(const TGroupRow& row);
    void AddOffice(const TOfficeRow& row);
    void AddProject(const TProjectRow& row);
    void AddTask(const TTaskRow& row);
    void AddContact(const TContactRow& row);
    void AddWorkcode(const TWorkcodeRow& row);
    void AddAppointment(const TAppointmentRow& row);
    // The FIRM row's Options; nullopt stores NULL.
    void SetFirmOptions(const std::optional<QByteArray>& options);
    // A client custom field: a DDFIELDS row and a CLNTCUS column.
    void AddClientCustomField(const QString& fieldName, const QString& alias);
    void SetClientCustomValues(const QString& clientId, const QString& engagement,
                               const QStringList& values);

    // Any other statement, for cases the rows above do not cover (a missing table, odd data).
    void Exec(const QString& sql);
    // A statement's rows as text, on a server's database.
    using TTextRows = QList<QStringList>;
    TTextRows QueryOnServer(const QString& sql);
    // The same with values bound to $1, $2, ...
    TTextRows RowsOnServer(const QString& sql, const QVariantList& values);

    // Bulk loading: everything between the two goes to the file in one transaction.
    void BeginBulk();
    void EndBulk();

private:
    explicit TFirmDatabase(QString path);
    TFirmDatabase(QString path, pg_conn* server);
    static QString QuotedName(const QString& identifier);
    void Insert(const QString& table, const QVariantList& values);
    // A failure names `what`, the statement itself when that is empty.
    void ExecOnServer(const QString& sql, const QVariantList& values = {},
                      const QString& what = {});

    QString path_;
    QString connectionName_;
    QStringList customFields_;
    QHash<QString, QSqlQuery> inserts_;
    pg_conn* server_ = nullptr;
};
