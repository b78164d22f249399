/*
 * Builds a firm database and fills it with rows, either in a SQLite file through Qt SQL or on a
 * PostgreSQL server through libpq. Create and CreateOnServer lay down the tables and indexes and
 * return an open TFirmDatabase; the Add methods then turn row structs into value lists for Insert.
 * Whether server_ is set decides the engine: Exec and Insert branch on it, so the methods above
 * them are written once. Values go in by position, which ties the order in each Add method to the
 * column order of both schemas. Custom client fields widen CLNTCUS at run time, so they have to be
 * added before the values that fill them.
 */
#include "FirmDatabase.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <libpq-fe.h>
#include <stdexcept>

namespace {

// Each entry is one statement, and the tables come before the indexes that name them. Insert gives
// no column list, so a column added or moved here needs the same change in ServerSchema and in the
// matching Add method. Completed is not uniform: Project keeps 'T' or 'F' as text, Task and
// APPTMNT keep a number. CLNTCUS starts with its two key columns and grows through
// AddClientCustomField.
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
};

// The indexes of the product's own statements, the same on both engines.
const char* const StatementIndexes[] = {
    R"(CREATE INDEX "Project.CLIENT" ON Project (ClientID, Engagement))",
    R"(CREATE INDEX "Project.INCHARGE" ON Project (InCharge))",
    R"(CREATE INDEX "Project.TEAMLEADER" ON Project (TeamLeader))",
    R"(CREATE INDEX "Task.PROJECT" ON Task (ClientID, Engagement, Project))",
    R"(CREATE INDEX "Task.EMPID" ON Task (EmpID))",
    R"(CREATE INDEX "Contact.CLIENT" ON Contact (ClientID, Engagement))",
    R"(CREATE INDEX "APPTMNT.EMPDATE" ON APPTMNT (EmpID, ApptDate))",
};

// The same tables on PostgreSQL: names unquoted, so that the server folds them as it folds the
// product's statements; the name indexes fold the ASCII letters only, as SQLite's NOCASE does.
const char* const ServerSchema[] = {
    R"(CREATE FUNCTION fold_ascii_letters(text) RETURNS text LANGUAGE sql IMMUTABLE STRICT
       PARALLEL SAFE RETURN translate($1, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ',
       'abcdefghijklmnopqrstuvwxyz'))",
    R"(CREATE TABLE CLIENT (ClientID varchar(10) NOT NULL, Engagement varchar(5) NOT NULL,
       NameSort varchar(20), Name1 varchar(45), Name2 varchar(45), DroppedDate date,
       Partner varchar(5), Manager varchar(5), OfficeID varchar(5), GroupID varchar(10),
       Accountant varchar(5), Biller varchar(5)))",
    R"(CREATE TABLE STAFF (EmpID varchar(5) NOT NULL, FirstName varchar(15),
       MiddleName varchar(15), LastName varchar(20)))",
    R"(CREATE TABLE "group" (GroupID varchar(10) NOT NULL, Name varchar(45)))",
    R"(CREATE TABLE OFFICE (OfficeID varchar(5) NOT NULL, Name1 varchar(45)))",
    R"(CREATE TABLE FIRM (Options bytea))",
    R"(CREATE TABLE Project (ClientID varchar(10), Engagement varchar(5), Project varchar(10),
       Name varchar(45), Completed char(1), InCharge varchar(5), TeamLeader varchar(5)))",
    R"(CREATE TABLE Task (ClientID varchar(10), Engagement varchar(5), Project varchar(10),
       TaskID varchar(10), Name varchar(45), Completed boolean, EmpID varchar(5)))",
    R"(CREATE TABLE Contact (ClientID varchar(10), Engagement varchar(5),
       ReferenceNumber varchar(10), PrimaryContact varchar(1), FirstName varchar(15),
       MiddleName varchar(15), LastName varchar(20)))",
    R"(CREATE TABLE Workcode (Workcode varchar(10), Description varchar(45)))",
    R"(CREATE TABLE APPTMNT (EmpID varchar(5), ApptDate date, ClientID varchar(10),
       Engagement varchar(5), ProjectID varchar(10), TaskID varchar(10), Completed boolean))",
    R"(CREATE TABLE DDFIELDS (TableName text, FieldName text, FieldAlias text))",
    R"(CREATE TABLE CLNTCUS (ClientID varchar(10), Engagement varchar(5)))",
    R"(CREATE UNIQUE INDEX "CLIENT.PRIMARY" ON CLIENT (ClientID, Engagement))",
    R"(CREATE INDEX "CLIENT.BYNAME" ON CLIENT (fold_ascii_letters(NameSort), ClientID,
       Engagement))",
    R"(CREATE INDEX "STAFF.EMPID" ON STAFF (EmpID))",
    R"(CREATE INDEX "STAFF.BYNAME" ON STAFF (fold_ascii_letters(LastName),
       fold_ascii_letters(FirstName), fold_ascii_letters(MiddleName)))",
    R"(CREATE UNIQUE INDEX "GROUP.PRIMARY" ON "group" (GroupID))",
    R"(CREATE INDEX "GROUP.BYNAME" ON "group" (fold_ascii_letters(Name)))",
    R"(CREATE UNIQUE INDEX "OFFICE.PRIMARY" ON OFFICE (OfficeID))",
    // Reading only, for the library's user.
    R"(REVOKE ALL ON SCHEMA public FROM PUBLIC)",
    R"(GRANT USAGE ON SCHEMA public TO "ADSSYS")",
    R"(GRANT SELECT ON ALL TABLES IN SCHEMA public TO "ADSSYS")",
    R"(ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT SELECT ON TABLES TO "ADSSYS")",
    // Large objects are written by functions, even by a SELECT-only role in a read-only
    // session.
    R"(REVOKE EXECUTE ON FUNCTION lo_create(oid), lo_creat(integer), lo_from_bytea(oid, bytea),
       lo_put(oid, bigint, bytea), lo_import(text), lo_import(text, oid), lo_unlink(oid),
       lowrite(integer, bytea), lo_truncate(integer, integer), lo_truncate64(integer, bigint)
       FROM PUBLIC)",
};

// PQerrorMessage() reports on the connection's most recent operation, so call this directly after
// the failed one and before the connection is closed. The server ends its message with a line
// break, which trimmed() removes.
[[noreturn]] void FailOnServer(const QString& what, pg_conn* server) {
    throw std::runtime_error(
        QString(what + QLatin1String(": ") + QString::fromUtf8(PQerrorMessage(server)).trimmed())
            .toStdString());
}

// A session on serverUri's server as adminUser, in database (or the URI's own when empty).
pg_conn* ConnectAsAdmin(const QString& serverUri, const QString& adminUser,
                        const QString& database) {
    // These arrays own the bytes that the pointers below refer to, so they have to live until the
    // connection call returns.
    const QByteArray uri = serverUri.toUtf8();
    const QByteArray user = adminUser.toUtf8();
    const QByteArray name = database.toUtf8();
    const char* keywords[] = {"dbname", "user", database.isEmpty() ? nullptr : "dbname", nullptr};
    const char* values[] = {uri.constData(), user.constData(), name.constData(), nullptr};
    pg_conn* server = PQconnectdbParams(keywords, values, 1);
    if (PQstatus(server) != CONNECTION_OK) {
        // The message belongs to the connection, so it is copied before PQfinish() frees it. A
        // connection that failed must be finished too.
        const std::string message = PQerrorMessage(server);
        PQfinish(server);
        throw std::runtime_error(serverUri.toStdString() + ": " + message);
    }
    // "Skipping" notices of DROP ... IF EXISTS say nothing a writer needs to hear.
    PQsetNoticeProcessor(
        server, [](void*, const char*) {}, nullptr);
    // The caller owns the session; both calls in CreateOnServer hand it straight to a
    // TFirmDatabase, whose destructor ends it.
    return server;
}

QString DatabaseOf(const QString& serverUri) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(serverUri.toUtf8().constData(), &error);
    if (!options) {
        // On a parse failure libpq allocates the message, except when memory ran out, and then the
        // pointer stays null.
        const std::string message = error ? error : "out of memory";
        PQfreemem(error);
        throw std::runtime_error(serverUri.toStdString() + ": " + message);
    }
    QString database;
    // The array ends at an entry with a null keyword. Options that the URI does not mention are
    // listed too, with a null val.
    for (const PQconninfoOption* option = options; option->keyword; ++option)
        if (qstrcmp(option->keyword, "dbname") == 0 && option->val)
            database = QString::fromUtf8(option->val);
    PQconninfoFree(options);
    // libpq would fall back to a database named after the user. Since the name decides what
    // CreateOnServer drops and creates, it has to be spelled out.
    if (database.isEmpty())
        throw std::runtime_error(serverUri.toStdString() + ": the URI names no database");
    return database;
}

// Used where a statement such as CREATE ROLE takes no bound values. The result already includes
// its quotes: O'Hara becomes 'O''Hara'.
QString Literal(pg_conn* server, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    char* quoted = PQescapeLiteral(server, utf8.constData(), static_cast<size_t>(utf8.size()));
    if (!quoted)
        FailOnServer(QStringLiteral("quoting a text for the server"), server);
    const QString result = QString::fromUtf8(quoted);
    PQfreemem(quoted);
    return result;
}

// The role's password as the server keeps it (a SCRAM verifier), so that neither the statement
// that sets it nor the server's log holds it in the clear.
QString EncryptedPassword(pg_conn* server, const QString& role, const QString& password) {
    // The null algorithm makes libpq ask the server which password encryption it is set to, so
    // this needs a live connection. The role name is passed because some methods mix it into the
    // result.
    char* encrypted = PQencryptPasswordConn(server, password.toUtf8().constData(),
                                            role.toUtf8().constData(), nullptr);
    if (!encrypted)
        FailOnServer(QStringLiteral("encrypting the password of ") + role, server);
    const QString result = QString::fromUtf8(encrypted);
    PQfreemem(encrypted);
    return result;
}

using TServerResult = std::unique_ptr<PGresult, decltype(&PQclear)>;

// Runs one statement with its values bound (a byte array in binary, NULL for a null value);
// throws std::runtime_error naming `what` with the server's message.
TServerResult RunOnServer(pg_conn* server, const QString& sql, const QVariantList& values,
                          const QString& what) {
    // These lists run in parallel, one entry per value. texts owns the bytes that pointers refers
    // to, so it must outlive the PQexecParams call.
    std::vector<QByteArray> texts;
    std::vector<const char*> pointers;
    std::vector<int> lengths;
    std::vector<int> formats;
    texts.reserve(static_cast<size_t>(values.size()));
    for (const QVariant& value : values) {
        // Only byte arrays travel in binary. Everything else goes as text and the server infers
        // the type from the target column, so the integer 1 arrives as "1", which a boolean column
        // accepts as true.
        const bool bytes = value.typeId() == QMetaType::QByteArray;
        texts.push_back(bytes ? value.toByteArray() : value.toString().toUtf8());
        // A null pointer is SQL NULL, while an empty string gives a pointer to an empty text and
        // is stored as ''.
        pointers.push_back(value.isNull() ? nullptr : texts.back().constData());
        formats.push_back(bytes ? 1 : 0);
        // libpq needs the length for binary values, which may contain zero bytes; for text it goes
        // by the terminator and ignores this entry.
        lengths.push_back(static_cast<int>(texts.back().size()));
    }
    // PQexecParams accepts a single statement per call. The final 0 asks for results as text,
    // which RowsOnServer relies on. Ownership passes to the smart pointer at once, so the result
    // is also released when the check below throws.
    TServerResult result(PQexecParams(server, sql.toUtf8().constData(),
                                      static_cast<int>(values.size()), nullptr, pointers.data(),
                                      lengths.data(), formats.data(), 0),
                         &PQclear);
    // Statements that return rows end in PGRES_TUPLES_OK, the others in PGRES_COMMAND_OK.
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
        FailOnServer(what, server);
    return result;
}

// Turns a null string into an empty QVariant so that it is written as NULL. In Qt 6 a QVariant
// holding a null QString does not count as null itself, and RunOnServer would send it as ''.
QVariant Text(const QString& value) {
    return value.isNull() ? QVariant() : QVariant(value);
}

QVariant Text(const std::optional<QString>& value) {
    return value ? QVariant(*value) : QVariant();
}

// Qt keeps connections in a process-wide table by name, and adding a name twice replaces the
// earlier connection. The atomic counter gives every SQLite object its own name, even across
// threads: firmdb-1, firmdb-2 and so on.
QString NewConnectionName() {
    static std::atomic<unsigned> counter{0};
    return QStringLiteral("firmdb-%1").arg(++counter);
}

[[noreturn]] void Fail(const QString& what, const QSqlError& error) {
    throw std::runtime_error(QString(what + QLatin1String(": ") + error.text()).toStdString());
}

} // namespace

// Opens the SQLite file, which SQLite creates when it is missing. A connection name that is not
// empty is what tells the destructor there is a Qt connection to remove.
TFirmDatabase::TFirmDatabase(QString path)
    : path_(std::move(path)), connectionName_(NewConnectionName()) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
    db.setDatabaseName(path_);
    if (!db.open())
        Fail(path_, db.lastError());
}

// Takes ownership of the session. connectionName_ stays empty, as no Qt connection is involved.
TFirmDatabase::TFirmDatabase(QString path, pg_conn* server)
    : path_(std::move(path)), server_(server) {}

// The session and the connection name must each end up with one owner. The source is left with a
// null session and an empty name, so its destructor closes nothing that the new object still uses.
TFirmDatabase::TFirmDatabase(TFirmDatabase&& other) noexcept
    : path_(std::move(other.path_)), connectionName_(std::move(other.connectionName_)),
      customFields_(std::move(other.customFields_)), inserts_(std::move(other.inserts_)),
      server_(std::exchange(other.server_, nullptr)) {
    other.connectionName_.clear();
}

TFirmDatabase::~TFirmDatabase() {
    // PQfinish() does nothing for a null pointer, which is the SQLite case.
    PQfinish(server_);
    if (connectionName_.isEmpty())
        return;
    // The prepared statements hold on to the connection, so they go first; removeDatabase()
    // expects that no query or handle still uses it.
    inserts_.clear();
    // The false keeps Qt from reopening a closed connection. The handle is a temporary that is
    // gone by the end of this statement, before the removal below.
    QSqlDatabase::database(connectionName_, false).close();
    QSqlDatabase::removeDatabase(connectionName_);
}

TFirmDatabase TFirmDatabase::Create(const QString& folder) {
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(FileName());
    // An old file would already contain the tables, and the CREATE statements would fail on them.
    QFile::remove(path);
    TFirmDatabase firm(path);
    for (const char* statement : Schema)
        firm.Exec(QString::fromUtf8(statement));
    for (const char* statement : StatementIndexes)
        firm.Exec(QString::fromUtf8(statement));
    // Gives FIRM its single row, which a later SetFirmOptions call replaces. It comes after the
    // schema because the table must exist.
    firm.SetFirmOptions(QByteArray(256, '\1'));
    return firm;
}

// Works in two sessions, because a database cannot be dropped or created from inside itself: the
// first, in postgres, makes the database and the role, the second fills the new database. The
// pointer file comes last, so a failure on the server leaves whatever the folder held untouched.
TFirmDatabase TFirmDatabase::CreateOnServer(const QString& folder, const QString& serverUri,
                                            const QString& password,
                                            const TServerFirmOptions& options) {
    // Parsed first, so that a URI without a database name fails before anything on the server is
    // changed.
    const QString database = DatabaseOf(serverUri);
    const QString& adminUser = options.AdminUser;
    {
        // The enclosing block limits this session: its end closes the connection and with it
        // releases the advisory lock taken below.
        TFirmDatabase admin(QString(),
                            ConnectAsAdmin(serverUri, adminUser, QStringLiteral("postgres")));
        // Statements such as CREATE DATABASE cannot take the name as a bound value, so it is
        // quoted into the text. The lookup in pg_database binds the plain name instead, since
        // there it is compared as data.
        const QString name = QuotedName(database);
        // FORCE ends other sessions in that database, which would otherwise block the drop. IF
        // EXISTS lets a replacing run succeed when there is nothing to replace.
        if (options.ReplaceDatabase)
            admin.ExecOnServer(QLatin1String("DROP DATABASE IF EXISTS ") + name +
                               QLatin1String(" WITH (FORCE)"));
        else if (!admin
                      .RowsOnServer(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = $1"),
                                    {database})
                      .isEmpty())
            throw std::runtime_error("the database \"" + database.toStdString() +
                                     "\" exists on the server already; it is dropped and "
                                     "written anew only when asked to (demo-firm --replace)");
        // The libc provider: with ICU, a cluster's default, LC_COLLATE 'C' would not sort by
        // character code.
        admin.ExecOnServer(QLatin1String("CREATE DATABASE ") + name +
                           QLatin1String(" TEMPLATE template0 ENCODING 'UTF8' LOCALE_PROVIDER libc "
                                         "LC_COLLATE 'C' LC_CTYPE 'C'"));
        // PostgreSQL lets every role connect to a new database by default. With that withdrawn,
        // ADSSYS depends on the explicit GRANT CONNECT further down.
        admin.ExecOnServer(QLatin1String("REVOKE ALL ON DATABASE ") + name +
                           QLatin1String(" FROM PUBLIC"));
        // The role is the cluster's: firms made side by side set it up one at a time.
        admin.QueryOnServer(QStringLiteral("SELECT pg_advisory_lock(1179797828)"));
        // Has to be read after the lock is taken: when two firms are made at once, the second
        // waits and then finds the role that the first one created, instead of trying to create it
        // again.
        const bool roleExists =
            !admin.QueryOnServer(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = 'ADSSYS'"))
                 .isEmpty();
        // A missing role is created with the password, an existing one gets it only on request,
        // and otherwise the password goes unused. The separate description replaces the SQL in an
        // error message, which would otherwise carry the password verifier.
        if (!roleExists || options.SetRolePassword)
            admin.ExecOnServer(
                (roleExists ? QStringLiteral("ALTER ROLE \"ADSSYS\" LOGIN PASSWORD ")
                            : QStringLiteral("CREATE ROLE \"ADSSYS\" LOGIN PASSWORD ")) +
                    Literal(admin.server_,
                            EncryptedPassword(admin.server_, QStringLiteral("ADSSYS"), password)),
                {}, QStringLiteral("setting the password of ADSSYS"));
        // A role made here gets the settings that the docs give it.
        if (!roleExists)
            for (const char* setting :
                 {"default_transaction_read_only = on",
                  "idle_in_transaction_session_timeout = '5min'", "idle_session_timeout = 0"})
                admin.ExecOnServer(QLatin1String("ALTER ROLE \"ADSSYS\" SET ") +
                                   QString::fromLatin1(setting));
        // Needed for an existing role as well, because the database is new and grants no one
        // access by default.
        admin.ExecOnServer(QLatin1String("GRANT CONNECT ON DATABASE ") + name +
                           QLatin1String(" TO \"ADSSYS\""));
    }
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(FileName());
    // The empty name selects the URI's own database, the one just created. The role already exists
    // by now, which the GRANT statements in ServerSchema require.
    TFirmDatabase firm(path, ConnectAsAdmin(serverUri, adminUser, QString()));
    // The order inside the list matters: the folding function precedes the indexes that call it,
    // and GRANT SELECT ON ALL TABLES covers only tables that exist when it runs.
    for (const char* statement : ServerSchema)
        firm.Exec(QString::fromUtf8(statement));
    for (const char* statement : StatementIndexes)
        firm.Exec(QString::fromUtf8(statement));
    firm.SetFirmOptions(QByteArray(256, '\1'));
    // Takes the place of any earlier Ledgrove.ADD, whether database or pointer. The content is a
    // comment line followed by the URI on a line of its own.
    QFile pointer(path);
    if (!pointer.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        pointer.write(QByteArray("# The firm database on its server\n") + serverUri.toUtf8() +
                      '\n') < 0)
        throw std::runtime_error("cannot write " + path.toStdString());
    return firm;
}

// Wraps a name in double quotes and doubles the ones inside, so a"b becomes "a""b". PostgreSQL
// does not fold a quoted name, so its letter case has to match exactly.
QString TFirmDatabase::QuotedName(const QString& identifier) {
    QString quoted = identifier;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

TFirmDatabase::TTextRows TFirmDatabase::QueryOnServer(const QString& sql) {
    return RowsOnServer(sql, {});
}

// Returns every value as text. NULL and an empty string both come back as an empty string, and a
// query without matches gives an empty list, which CreateOnServer reads as "does not exist".
TFirmDatabase::TTextRows TFirmDatabase::RowsOnServer(const QString& sql,
                                                     const QVariantList& values) {
    const TServerResult result = RunOnServer(server_, sql, values, sql);
    TTextRows rows;
    for (int r = 0; r < PQntuples(result.get()); ++r) {
        QStringList row;
        for (int c = 0; c < PQnfields(result.get()); ++c)
            row.append(QString::fromUtf8(PQgetvalue(result.get(), r, c)));
        rows.append(row);
    }
    return rows;
}

// Discards the result. Pass what when the SQL holds something that must not show up in an error
// text; when it is empty, the SQL itself names the failure.
void TFirmDatabase::ExecOnServer(const QString& sql, const QVariantList& values,
                                 const QString& what) {
    RunOnServer(server_, sql, values, what.isEmpty() ? sql : what);
}

// The common path for statements without values; libpq or Qt SQL runs them depending on server_.
void TFirmDatabase::Exec(const QString& sql) {
    if (server_) {
        ExecOnServer(sql);
        return;
    }
    QSqlQuery query(QSqlDatabase::database(connectionName_, false));
    if (!query.exec(sql))
        Fail(sql, query.lastError());
}

// Opens one transaction for the rows that follow, sparing a commit per row. It has to be matched
// by EndBulk: if the connection closes first, the rows are rolled back.
void TFirmDatabase::BeginBulk() {
    Exec(QStringLiteral("BEGIN"));
}

void TFirmDatabase::EndBulk() {
    Exec(QStringLiteral("COMMIT"));
}

// Expects a value for each column in table order, and at least one value, since the placeholder
// list starts with the first one already in place.
void TFirmDatabase::Insert(const QString& table, const QVariantList& values) {
    if (server_) {
        // Numbered from 1 in PostgreSQL's style: three values give "$1, $2, $3".
        QString placeholders = QStringLiteral("$1");
        for (qsizetype i = 1; i < values.size(); ++i)
            placeholders += QLatin1String(", $") + QString::number(i + 1);
        // The server folded the unquoted names of ServerSchema to lower case, so a quoted name
        // must be lower case to match. The quotes cannot be dropped, because group is a reserved
        // word.
        ExecOnServer(QLatin1String("INSERT INTO ") + QuotedName(table.toLower()) +
                         QLatin1String(" VALUES (") + placeholders + QLatin1Char(')'),
                     values);
        return;
    }
    // Each table's statement is prepared once and reused. Its number of placeholders is fixed by
    // the first row, so a table that gains a column must have its entry removed, as
    // AddClientCustomField does.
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
    // Every position is bound again for each row, so nothing carries over from the row before.
    for (qsizetype i = 0; i < values.size(); ++i)
        statement->bindValue(static_cast<int>(i), values.at(i));
    if (!statement->exec())
        Fail(table, statement->lastError());
}

// The unique index on ClientID and Engagement makes a repeated pair throw. DroppedDate is a date
// column on the server, where an empty text is rejected, so a client without one needs a null
// value.
void TFirmDatabase::AddClient(const TClientRow& r) {
    Insert(QStringLiteral("CLIENT"),
           {Text(r.ClientID), Text(r.Engagement), Text(r.NameSort), Text(r.Name1), Text(r.Name2),
            Text(r.DroppedDate), Text(r.Partner), Text(r.Manager), Text(r.OfficeID),
            Text(r.GroupID), Text(r.Accountant), Text(r.Biller)});
}

// The index on EmpID is not unique, so a second row with the same ID is accepted.
void TFirmDatabase::AddStaff(const TStaffRow& r) {
    Insert(QStringLiteral("STAFF"),
           {Text(r.EmpID), Text(r.FirstName), Text(r.MiddleName), Text(r.LastName)});
}

// A repeated GroupID fails on the table's unique index.
void TFirmDatabase::AddGroup(const TGroupRow& r) {
    Insert(QStringLiteral("GROUP"), {Text(r.GroupID), Text(r.Name)});
}

void TFirmDatabase::AddOffice(const TOfficeRow& r) {
    Insert(QStringLiteral("OFFICE"), {Text(r.OfficeID), Text(r.Name1)});
}

// Completed is a letter here, 'T' or 'F', unlike the number that AddTask writes.
void TFirmDatabase::AddProject(const TProjectRow& r) {
    Insert(QStringLiteral("Project"),
           {Text(r.ClientID), Text(r.Engagement), Text(r.Project), Text(r.Name),
            r.Completed ? QStringLiteral("T") : QStringLiteral("F"), Text(r.InCharge),
            Text(r.TeamLeader)});
}

// The 1 or 0 is stored as an integer by SQLite and read as a boolean by PostgreSQL, so one value
// serves both.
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

// Completed has three states: an unset optional is written as NULL, which stays distinct from 0.
// ApptDate is passed as text and becomes a date on the server.
void TFirmDatabase::AddAppointment(const TAppointmentRow& r) {
    Insert(QStringLiteral("APPTMNT"), {Text(r.EmpID), Text(r.ApptDate), Text(r.ClientID),
                                       Text(r.Engagement), Text(r.ProjectID), Text(r.TaskID),
                                       r.Completed ? QVariant(*r.Completed ? 1 : 0) : QVariant()});
}

// Deleting first keeps FIRM at a single row however often this is called. Without options the row
// is still written, holding NULL.
void TFirmDatabase::SetFirmOptions(const std::optional<QByteArray>& options) {
    Exec(QStringLiteral("DELETE FROM FIRM"));
    // The null keeps its byte array type, so RunOnServer treats it like any other binary value.
    Insert(QStringLiteral("FIRM"),
           {options ? QVariant(*options) : QVariant(QMetaType(QMetaType::QByteArray))});
}

void TFirmDatabase::AddClientCustomField(const QString& fieldName, const QString& alias) {
    // Records the field and its alias in DDFIELDS; the column itself is added to CLNTCUS below.
    Insert(QStringLiteral("DDFIELDS"), {QStringLiteral("CLNTCUS"), fieldName, alias});
    // A cached insert for CLNTCUS would have one placeholder too few after the change; the next
    // row prepares a new one. On the server the cache is empty and this has no effect.
    inserts_.remove(QStringLiteral("CLNTCUS"));
    // Quoting keeps the field name's letter case on the server, whereas the unquoted columns were
    // folded. Rows already in the table get NULL in the new column.
    Exec(QLatin1String("ALTER TABLE CLNTCUS ADD COLUMN ") + QuotedName(fieldName) +
         QLatin1String(" TEXT"));
    // Appended only after the column exists. New columns go to the end of the table, so this list
    // stays in column order, which SetClientCustomValues depends on.
    customFields_.append(fieldName);
}

// Adds a row rather than updating one, so a second call for the same client gives a second row.
void TFirmDatabase::SetClientCustomValues(const QString& clientId, const QString& engagement,
                                          const QStringList& values) {
    QVariantList row{clientId, engagement};
    // Pads or cuts the values to the number of custom fields. With three fields and the single
    // value "a", the row ends in "a", NULL, NULL; values beyond the last field are dropped.
    for (qsizetype i = 0; i < customFields_.size(); ++i)
        row.append(i < values.size() ? QVariant(values.at(i)) : QVariant());
    Insert(QStringLiteral("CLNTCUS"), row);
}
