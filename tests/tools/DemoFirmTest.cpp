/*
 * Checks the demo firm from three sides: the values in its SQLite file, its content as the data
 * module reads it, and the generator program run as a process of its own. Text dumps of the whole
 * database show whether two firms are equal. The content tests share one generated folder, while
 * each opens a module of its own; their expectations are mostly SQL counts with a lowest and a
 * highest value, evaluated through the module's qryGeneral. The program tests look at exit codes,
 * output and files, and at the end at the passwords a PostgreSQL server accepts.
 */
#include "DemoFirm.h"

#include "AdsConnection.h"
#include "Exception.h"
#include "FirmDatabase.h"
#include "ModuleFixture.h"
#include "ThrowawayCluster.h"
#include "ThrownMessage.h"
#include "dmLedgrove.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <memory>

namespace {

// A fixed day, so that neither the generated dates nor the ranges in the queries move with the
// clock.
const QDate Today(2024, 12, 28);

// The caller owns the directory, which has to outlive the use of the returned path. The same
// directory gives the same path each time, which lets a test write one firm over another.
QString Generated(const QTemporaryDir& dir, const TDemoFirmOptions& options) {
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("firm"));
    GenerateDemoFirm(folder, options);
    return folder;
}

// Every table's definition and rows in rowid order, each value with its storage class.
QStringList Dump(const QString& folder) {
    QStringList lines;
    const QString connection = QStringLiteral("demo-firm-dump");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(QDir(folder).filePath(TFirmDatabase::FileName()));
        // Read-only, so that a dump can neither create a missing file nor change the one it
        // compares.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        EXPECT_TRUE(db.open());
        // Sorted by name, so that the order in which tables and indexes were created does not
        // count. An index that SQLite makes by itself has no SQL text and would give an empty
        // line.
        QSqlQuery schema(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY name"),
                         db);
        QStringList tables;
        while (schema.next()) {
            lines.append(schema.value(2).toString());
            if (schema.value(0).toString() == QLatin1String("table"))
                tables.append(schema.value(1).toString());
        }
        for (const QString& table : tables) {
            // The quotes are needed because one table is called GROUP, a keyword of SQL.
            QSqlQuery rows(
                QLatin1String("SELECT * FROM \"") + table + QLatin1String("\" ORDER BY rowid"), db);
            while (rows.next()) {
                QString line = table;
                for (int i = 0; i < rows.record().count(); ++i) {
                    const QVariant value = rows.value(i);
                    // The type name keeps apart what would look alike as text: the integer 1
                    // becomes qlonglong:1 and the text 1 becomes QString:1. Likewise NULL differs
                    // from empty text, which is QString: with nothing after it. Blobs are written
                    // in hex, since their bytes need not be readable text.
                    line += QLatin1Char('|') +
                            (value.isNull()
                                 ? QStringLiteral("NULL")
                                 : QString::fromLatin1(value.typeName()) + QLatin1Char(':') +
                                       (value.typeId() == QMetaType::QByteArray
                                            ? QString::fromLatin1(value.toByteArray().toHex())
                                            : value.toString()));
                }
                lines.append(line);
            }
        }
    }
    // db and its queries have gone out of scope with the block above. Removing a connection that
    // is still in use makes Qt warn and leaves its queries unusable. Afterwards the name is free
    // for the next dump.
    QSqlDatabase::removeDatabase(connection);
    return lines;
}

} // namespace

TEST(DemoFirm, TheSameSeedAndDayGiveTheSameDatabaseAndOtherSeedsOrDaysDoNot) {
    const TDemoFirmOptions options{.Clients = 150, .Seed = 7, .Today = Today};
    QTemporaryDir first;
    const QStringList dump = Dump(Generated(first, options));
    // More than 1500 lines, so that the comparisons below cannot succeed on two dumps that are
    // nearly empty.
    ASSERT_GT(dump.size(), 150 * 10);

    // Written over another firm in the same folder, the database is replaced, not added to.
    QTemporaryDir again;
    // This firm differs in size, seed and day, so anything of it that survived the second
    // generation would show in the dump.
    Generated(again, {.Clients = 80, .Seed = 9, .Today = Today.addDays(3)});
    EXPECT_EQ(Dump(Generated(again, options)), dump);

    QTemporaryDir otherSeed;
    // Only the seed differs from the first options here, and only the day in the next comparison,
    // so each is shown to matter by itself.
    EXPECT_NE(Dump(Generated(otherSeed, {.Clients = 150, .Seed = 8, .Today = Today})), dump);
    QTemporaryDir otherDay;
    EXPECT_NE(Dump(Generated(otherDay, {.Clients = 150, .Seed = 7, .Today = Today.addDays(1)})),
              dump);
}

namespace {

// The ranges below are worked out from this number in integer arithmetic: Clients * 2 / 100 is 8.
constexpr int Clients = 400;
// An upper limit that no int can exceed, for counts that only need a lowest value.
constexpr int Any = std::numeric_limits<int>::max();

// A number the firm's content gives, with the range it has to be in.
struct TCountCase {
    const char* What;
    // Has to be a single SELECT without a semicolon, since Number puts it in parentheses inside
    // another one.
    const char* Sql;
    // Both limits are included. Equal limits ask for an exact number, and 0, 0 says that no row
    // breaks the rule.
    int Min;
    int Max;
};
const QString DemoEmpID = QStringLiteral("E005");

// One demo firm for the checks of its content, read through the library's read-only
// connection. The demo employee is not the first staff ID, so that the roster has to make room.
class DemoFirmContent : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. The tests share what it generates, so none of
    // them may change the firm.
    static void SetUpTestSuite() {
        dir_ = std::make_unique<QTemporaryDir>();
        folder_ = Generated(
            *dir_, {.Clients = Clients, .Seed = 42, .Today = Today, .DemoEmpID = DemoEmpID});
    }
    // Removes the folder with the firm. By then the fixture of the last test is destroyed, and its
    // module with it.
    static void TearDownTestSuite() { dir_.reset(); }

    // A new module for each test, so that a filter, index name or parameter set in one does not
    // reach the next.
    void SetUp() override { module_ = std::make_unique<TConnectedModule>(folder_); }

    // The first column of the statement's first row; {today}, {weekEnd} and {demo} stand for the
    // day, seven days on and the demo employee.
    int Number(QString sql) const {
        // The values go in without quotes, which the statement has to supply: '{today}' becomes
        // '2024-12-28' and '{weekEnd}' becomes '2025-01-04'. Dates in this form sort as text in
        // the order of the days, so < and >= compare them rightly.
        sql.replace(QLatin1String("{today}"), Today.toString(Qt::ISODate))
            .replace(QLatin1String("{weekEnd}"), Today.addDays(7).toString(Qt::ISODate))
            .replace(QLatin1String("{demo}"), DemoEmpID);
        // The tests use this same query object directly too. A caller has to be done with its own
        // result before calling Number, which replaces the statement.
        TAdsQuery& query = (*module_)->qryGeneral;
        // As a subquery with a name of its own, the value can be read as Value whatever the inner
        // column is called.
        query.SetSQL({QStringLiteral("SELECT (%1) AS Value").arg(sql)});
        query.Open();
        const int value = query.FieldByName(QStringLiteral("Value")).AsInteger();
        query.Close();
        return value;
    }

    void ExpectCounts(std::initializer_list<TCountCase> cases) const {
        for (const TCountCase& c : cases) {
            const int value = Number(QString::fromUtf8(c.Sql));
            // EXPECT rather than ASSERT, so that one run reports each count that is out of range,
            // not just the first.
            EXPECT_GE(value, c.Min) << c.What;
            EXPECT_LE(value, c.Max) << c.What;
        }
    }

    // The first star reaches the TConnectedModule, the second the module it holds.
    TCorvaModule& Module() const { return **module_; }

    // Static because the suite's set-up has no fixture object. folder_ lies inside this directory
    // and is of use only until the tear-down.
    static inline std::unique_ptr<QTemporaryDir> dir_;
    static inline QString folder_;
    std::unique_ptr<TConnectedModule> module_;
};

} // namespace

// With 400 clients the limits are 40 to 200 IDs with several engagements, 80 to 200 records with
// Name2 NULL, 1 to 80 with it empty, and 8 to 40 dropped. A client record is a pair of ClientID
// and Engagement, so 400 counts the pairs and not the different IDs. The template client comes on
// top and is left out where its row would upset a rule.
TEST_F(DemoFirmContent, ClientsStaffAndTheirReferencesAreShapedLikeAFirm) {
    // NOT IN gives NULL, not true, for a NULL reference, so the check of references passes over an
    // Accountant, Biller or GroupID that is not set. Partner, Manager and OfficeID must be set,
    // which the case before it checks. COUNT(*) - COUNT(DISTINCT EmpID) gives the surplus rows: 20
    // rows with 19 different IDs give 1. A NULL ID would be noticed as well, because
    // COUNT(DISTINCT) skips it.
    ExpectCounts({
        {"client records", "SELECT COUNT(*) FROM CLIENT WHERE ClientID <> 'TEMPLATE'", Clients,
         Clients},
        {"the template client",
         "SELECT COUNT(*) FROM CLIENT WHERE ClientID = 'TEMPLATE' AND Engagement = 'TEMPL'", 1, 1},
        {"client IDs with several engagements",
         "SELECT COUNT(*) FROM (SELECT ClientID FROM CLIENT GROUP BY ClientID "
         "HAVING COUNT(*) > 1)",
         Clients / 10, Clients / 2},
        {"client IDs not like C00001",
         "SELECT COUNT(*) FROM CLIENT WHERE ClientID <> 'TEMPLATE' "
         "AND ClientID NOT GLOB 'C[0-9][0-9][0-9][0-9][0-9]'",
         0, 0},
        {"sort names missing, not upper case or longer than 20",
         "SELECT COUNT(*) FROM CLIENT WHERE NameSort IS NULL OR NameSort <> UPPER(NameSort) "
         "OR LENGTH(NameSort) > 20 OR Name1 IS NULL",
         0, 0},
        {"Name2 NULL", "SELECT COUNT(*) FROM CLIENT WHERE Name2 IS NULL", Clients / 5, Clients / 2},
        {"Name2 empty text", "SELECT COUNT(*) FROM CLIENT WHERE Name2 = ''", 1, Clients / 5},
        {"dropped", "SELECT COUNT(*) FROM CLIENT WHERE DroppedDate IS NOT NULL", Clients * 2 / 100,
         Clients * 10 / 100},
        {"dropped dates that are not ISO dates before today",
         "SELECT COUNT(*) FROM CLIENT WHERE DroppedDate IS NOT NULL AND NOT (DroppedDate GLOB "
         "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]' AND DroppedDate < '{today}')",
         0, 0},
        {"clients without partner, manager or office",
         "SELECT COUNT(*) FROM CLIENT WHERE ClientID <> 'TEMPLATE' "
         "AND (Partner IS NULL OR Manager IS NULL OR OfficeID IS NULL)",
         0, 0},
        {"staff, office and group references that lead nowhere",
         "SELECT COUNT(*) FROM CLIENT WHERE Partner NOT IN (SELECT EmpID FROM STAFF) "
         "OR Manager NOT IN (SELECT EmpID FROM STAFF) "
         "OR Accountant NOT IN (SELECT EmpID FROM STAFF) "
         "OR Biller NOT IN (SELECT EmpID FROM STAFF) "
         "OR OfficeID NOT IN (SELECT OfficeID FROM OFFICE) "
         "OR GroupID NOT IN (SELECT GroupID FROM \"GROUP\")",
         0, 0},
        {"clients the demo employee manages",
         "SELECT COUNT(*) FROM CLIENT WHERE Manager = '{demo}'", 1, Clients / 4},
        {"offices", "SELECT COUNT(*) FROM OFFICE", 2, 8},
        {"groups", "SELECT COUNT(*) FROM \"GROUP\"", 3, 12},
        {"staff", "SELECT COUNT(*) FROM STAFF", 15, 25},
        {"staff IDs used twice", "SELECT COUNT(*) - COUNT(DISTINCT EmpID) FROM STAFF", 0, 0},
        {"staff without first or last name",
         "SELECT COUNT(*) FROM STAFF WHERE FirstName IS NULL OR LastName IS NULL", 0, 0},
        {"staff with a middle name", "SELECT COUNT(*) FROM STAFF WHERE MiddleName <> ''", 1, Any},
        {"the demo employee", "SELECT COUNT(*) FROM STAFF WHERE EmpID = '{demo}'", 1, 1},
        {"work codes", "SELECT COUNT(DISTINCT Workcode) FROM Workcode", 25, 35},
    });
}

// For 400 clients the totals have to be 1000 to 1400 contacts, 1400 to 1800 projects, 160 to 640
// of them completed, and 4000 to 5600 tasks. These totals take in whatever rows the template has,
// while the checks made for each client record leave the template out.
TEST_F(DemoFirmContent, EveryClientRecordHasContactsProjectsAndTasksInRange) {
    // The checks for each client record start from CLIENT and count in a subquery, so a record
    // with no contacts or projects counts as 0 and is caught; grouping Contact or Project would
    // miss it. Tasks are grouped instead, since a project may have none, which a case of its own
    // even requires. The marks NULL, 'p' and other letters do not overlap, because NOT IN skips
    // NULL. Completed is text, 'T' or 'F', in Project but a number, 0 or 1, in Task.
    ExpectCounts({
        {"client records with fewer than 1 or more than 5 contacts",
         "SELECT COUNT(*) FROM CLIENT c WHERE ClientID <> 'TEMPLATE' AND (SELECT COUNT(*) "
         "FROM Contact k WHERE k.ClientID = c.ClientID AND k.Engagement = c.Engagement) "
         "NOT BETWEEN 1 AND 5",
         0, 0},
        {"client records without exactly one primary contact",
         "SELECT COUNT(*) FROM CLIENT c WHERE ClientID <> 'TEMPLATE' AND (SELECT COUNT(*) "
         "FROM Contact k WHERE k.ClientID = c.ClientID AND k.Engagement = c.Engagement "
         "AND k.PrimaryContact = 'P') <> 1",
         0, 0},
        {"contacts", "SELECT COUNT(*) FROM Contact", Clients * 5 / 2, Clients * 7 / 2},
        {"other contacts without a mark",
         "SELECT COUNT(*) FROM Contact WHERE PrimaryContact IS NULL", 1, Any},
        {"other contacts marked lower-case p",
         "SELECT COUNT(*) FROM Contact WHERE PrimaryContact = 'p'", 1, Any},
        {"other contacts marked with other letters",
         "SELECT COUNT(*) FROM Contact WHERE PrimaryContact NOT IN ('P', 'p')", 1, Any},
        {"contact references used twice",
         "SELECT COUNT(*) - COUNT(DISTINCT ReferenceNumber) FROM Contact", 0, 0},
        {"client records with fewer than 2 or more than 6 projects",
         "SELECT COUNT(*) FROM CLIENT c WHERE ClientID <> 'TEMPLATE' AND (SELECT COUNT(*) "
         "FROM Project p WHERE p.ClientID = c.ClientID AND p.Engagement = c.Engagement) "
         "NOT BETWEEN 2 AND 6",
         0, 0},
        {"projects", "SELECT COUNT(*) FROM Project", Clients * 7 / 2, Clients * 9 / 2},
        {"projects whose key is used twice",
         "SELECT COUNT(*) FROM (SELECT 1 FROM Project GROUP BY ClientID, Engagement, Project "
         "HAVING COUNT(*) > 1)",
         0, 0},
        {"completed projects", "SELECT COUNT(*) FROM Project WHERE Completed = 'T'",
         Clients * 4 / 10, Clients * 4 * 4 / 10},
        {"projects neither 'T' nor 'F'",
         "SELECT COUNT(*) FROM Project WHERE Completed IS NULL OR Completed NOT IN ('T', 'F')", 0,
         0},
        {"projects of nobody's or of no client",
         "SELECT COUNT(*) FROM Project p WHERE InCharge NOT IN (SELECT EmpID FROM STAFF) "
         "OR InCharge IS NULL OR TeamLeader NOT IN (SELECT EmpID FROM STAFF) "
         "OR NOT EXISTS (SELECT 1 FROM CLIENT c WHERE c.ClientID = p.ClientID "
         "AND c.Engagement = p.Engagement)",
         0, 0},
        {"open projects the demo employee is in charge of",
         "SELECT COUNT(*) FROM Project WHERE InCharge = '{demo}' AND Completed = 'F' "
         "AND ClientID <> 'TEMPLATE'",
         1, Clients},
        {"projects with more than 6 tasks",
         "SELECT COUNT(*) FROM (SELECT 1 FROM Task GROUP BY ClientID, Engagement, Project "
         "HAVING COUNT(*) > 6)",
         0, 0},
        {"projects without tasks",
         "SELECT COUNT(*) FROM Project p WHERE NOT EXISTS (SELECT 1 FROM Task t WHERE "
         "t.ClientID = p.ClientID AND t.Engagement = p.Engagement AND t.Project = p.Project)",
         1, Clients},
        {"tasks", "SELECT COUNT(*) FROM Task", Clients * 4 * 5 / 2, Clients * 4 * 7 / 2},
        {"tasks whose key is used twice",
         "SELECT COUNT(*) FROM (SELECT 1 FROM Task GROUP BY ClientID, Engagement, Project, "
         "TaskID HAVING COUNT(*) > 1)",
         0, 0},
        {"tasks of no project or of nobody on the staff",
         "SELECT COUNT(*) FROM Task t WHERE EmpID NOT IN (SELECT EmpID FROM STAFF) OR NOT "
         "EXISTS (SELECT 1 FROM Project p WHERE p.ClientID = t.ClientID AND p.Engagement = "
         "t.Engagement AND p.Project = t.Project)",
         0, 0},
        {"tasks neither 0 nor 1",
         "SELECT COUNT(*) FROM Task WHERE Completed IS NULL OR Completed NOT IN (0, 1)", 0, 0},
        {"completed tasks", "SELECT COUNT(*) FROM Task WHERE Completed = true", 1, Any},
        {"open tasks of the demo employee",
         "SELECT COUNT(*) FROM Task WHERE EmpID = '{demo}' AND Completed = false "
         "AND ClientID <> 'TEMPLATE'",
         1, Any},
    });
}

// Both ends of the week count, so 2024-12-28 to 2025-01-04 makes 8 days, and each of them needs an
// appointment.
TEST_F(DemoFirmContent, TheDemoEmployeeHasAWeekOfAppointmentsOnRealWork) {
    // An appointment whose Completed is NULL is open. Completed = false alone would drop it, as a
    // comparison with NULL is not true, so the first case names both forms and the second makes
    // sure that such rows exist. An appointment may stop at the client, the project or the task;
    // the last case therefore looks up each level only where it is set, and always by the whole
    // key, so that a project of another client does not pass.
    ExpectCounts({
        {"open appointments of the coming week",
         "SELECT COUNT(*) FROM APPTMNT WHERE EmpID = '{demo}' AND ApptDate >= '{today}' "
         "AND ApptDate <= '{weekEnd}' AND (Completed = false OR Completed IS NULL)",
         12, Any},
        {"open ones of the week without a recorded state",
         "SELECT COUNT(*) FROM APPTMNT WHERE EmpID = '{demo}' AND ApptDate >= '{today}' "
         "AND ApptDate <= '{weekEnd}' AND Completed IS NULL",
         1, Any},
        {"days of the week with an appointment",
         "SELECT COUNT(DISTINCT ApptDate) FROM APPTMNT WHERE EmpID = '{demo}' "
         "AND ApptDate >= '{today}' AND ApptDate <= '{weekEnd}'",
         8, 8},
        {"completed ones of the week",
         "SELECT COUNT(*) FROM APPTMNT WHERE EmpID = '{demo}' AND ApptDate >= '{today}' "
         "AND ApptDate <= '{weekEnd}' AND Completed = true",
         1, Any},
        {"before the week",
         "SELECT COUNT(*) FROM APPTMNT WHERE EmpID = '{demo}' AND ApptDate < '{today}'", 1, Any},
        {"after the week",
         "SELECT COUNT(*) FROM APPTMNT WHERE EmpID = '{demo}' AND ApptDate > '{weekEnd}'", 1, Any},
        {"with a client but no project",
         "SELECT COUNT(*) FROM APPTMNT WHERE EmpID = '{demo}' AND ClientID IS NOT NULL "
         "AND ProjectID IS NULL",
         1, Any},
        {"with a project but no task",
         "SELECT COUNT(*) FROM APPTMNT WHERE EmpID = '{demo}' AND ProjectID IS NOT NULL "
         "AND TaskID IS NULL",
         1, Any},
        {"with a task", "SELECT COUNT(*) FROM APPTMNT WHERE EmpID = '{demo}' AND TaskID <> ''", 1,
         Any},
        {"of the other staff", "SELECT COUNT(*) FROM APPTMNT WHERE EmpID <> '{demo}'", 1, Any},
        {"on a client, project or task that is not there",
         "SELECT COUNT(*) FROM APPTMNT a WHERE (ClientID IS NOT NULL AND NOT EXISTS (SELECT 1 "
         "FROM CLIENT c WHERE c.ClientID = a.ClientID AND c.Engagement = a.Engagement)) "
         "OR (ProjectID IS NOT NULL AND NOT EXISTS (SELECT 1 FROM Project p WHERE "
         "p.ClientID = a.ClientID AND p.Engagement = a.Engagement AND p.Project = "
         "a.ProjectID)) OR (TaskID IS NOT NULL AND NOT EXISTS (SELECT 1 FROM Task t WHERE "
         "t.ClientID = a.ClientID AND t.Engagement = a.Engagement AND t.Project = a.ProjectID "
         "AND t.TaskID = a.TaskID)) OR EmpID NOT IN (SELECT EmpID FROM STAFF)",
         0, 0},
    });
}

// For 400 clients, 280 to 400 rows of custom values are expected, so some client records may have
// none.
TEST_F(DemoFirmContent, CustomClientFieldsAndFirmOptionsAreThere) {
    // UPPER finds the two key rows however they are spelled, and the second case requires both to
    // be spelled otherwise than the columns. Code that reads DDFIELDS thus has to compare names
    // without regard to case, or it would take the keys for custom fields.
    ExpectCounts({
        {"custom field rows of CLNTCUS",
         "SELECT COUNT(*) FROM DDFIELDS WHERE TableName = 'CLNTCUS' "
         "AND UPPER(FieldName) NOT IN ('CLIENTID', 'ENGAGEMENT')",
         3, 3},
        {"key rows of CLNTCUS in another letter case than the columns",
         "SELECT COUNT(*) FROM DDFIELDS WHERE TableName = 'CLNTCUS' "
         "AND UPPER(FieldName) IN ('CLIENTID', 'ENGAGEMENT') "
         "AND FieldName NOT IN ('ClientID', 'Engagement')",
         2, 2},
        {"rows of other tables", "SELECT COUNT(*) FROM DDFIELDS WHERE TableName <> 'CLNTCUS'", 1,
         Any},
        {"custom values", "SELECT COUNT(*) FROM CLNTCUS", Clients * 7 / 10, Clients},
        {"custom values of no client record",
         "SELECT COUNT(*) FROM CLNTCUS u WHERE NOT EXISTS (SELECT 1 FROM CLIENT c WHERE "
         "c.ClientID = u.ClientID AND c.Engagement = u.Engagement)",
         0, 0},
        {"firm rows", "SELECT COUNT(*) FROM FIRM", 1, 1},
    });

    // Each custom field DDFIELDS names is a column of CLNTCUS with values in it.
    TAdsQuery& fields = Module().qryGeneral;
    fields.SetSQL({QStringLiteral("SELECT FieldName FROM DDFIELDS WHERE TableName = 'CLNTCUS' "
                                  "AND UPPER(FieldName) NOT IN ('CLIENTID', 'ENGAGEMENT')")});
    // The names are collected and the query closed before any counting, because Number runs on the
    // same qryGeneral and would replace the result in the middle of the loop.
    QStringList names;
    for (fields.Open(); !fields.Eof(); fields.Next())
        names.append(fields.FieldByName(QStringLiteral("FieldName")).AsString());
    fields.Close();
    // COUNT of a column skips NULL, so more than 100 rows need a value in each of these fields.
    for (const QString& name : names)
        EXPECT_GT(Number(QStringLiteral("SELECT COUNT(\"%1\") FROM CLNTCUS").arg(name)),
                  Clients / 4)
            << name.toStdString();

    TAdsQuery& firm = Module().qryGeneral;
    firm.SetSQL({QStringLiteral("SELECT Options FROM FIRM")});
    firm.Open();
    const QByteArray options = firm.FieldByName(QStringLiteral("Options")).AsBytes();
    firm.Close();
    // ASSERT, because reading the bytes below from a shorter array would go past its end.
    ASSERT_EQ(options.size(), 256);
    EXPECT_EQ(options.at(1), 1);
    EXPECT_EQ(options.at(2), 1);
}

// Compares what the module's own tables and statements deliver with plain SQL counts of the same
// rows.
TEST_F(DemoFirmContent, TheDataModuleReadsItWithItsTablesIndexesAndStatements) {
    TCorvaModule& module = Module();
    // A table stands here once for each index to try. The number of records has to be the same
    // through any of its indexes, so one that left rows out would be noticed.
    const struct {
        TAdsTable* Table;
        const char* Index;
        const char* Count;
    } tables[] = {
        {&module.tblClients, "PRIMARY", "SELECT COUNT(*) FROM CLIENT WHERE DroppedDate IS NULL"},
        {&module.tblClients, "BYNAME", "SELECT COUNT(*) FROM CLIENT WHERE DroppedDate IS NULL"},
        {&module.tblStaff, "EMPID", "SELECT COUNT(*) FROM STAFF"},
        {&module.tblStaff, "BYNAME", "SELECT COUNT(*) FROM STAFF"},
        {&module.tblGroup, "PRIMARY", "SELECT COUNT(*) FROM \"GROUP\""},
        {&module.tblGroup, "BYNAME", "SELECT COUNT(*) FROM \"GROUP\""},
        {&module.tblOffice, "PRIMARY", "SELECT COUNT(*) FROM OFFICE"},
    };
    // The expected counts of clients leave out those with a DroppedDate, and the filter has to do
    // the same.
    module.tblClients.SetFiltered(true);
    for (const auto& t : tables) {
        // Each round sets the index before it opens the table and closes the table at the end, so
        // the next round can take the same table with another index.
        t.Table->SetIndexName(QString::fromUtf8(t.Index));
        t.Table->Open();
        EXPECT_EQ(t.Table->RecordCount(), Number(QString::fromUtf8(t.Count)))
            << t.Table->TableName().toStdString() << ' ' << t.Index;
        t.Table->Close();
    }

    // A client record with the most projects, through the module's own statements.
    TAdsQuery& pick = module.qryGeneral;
    // Grouping Project picks only among records that have projects. Sorting by the key after the
    // count settles ties, so the same record is chosen in each run.
    pick.SetSQL({QStringLiteral("SELECT ClientID, Engagement FROM Project "
                                "WHERE ClientID <> 'TEMPLATE' GROUP BY ClientID, Engagement "
                                "ORDER BY COUNT(*) DESC, ClientID, Engagement LIMIT 1")});
    pick.Open();
    const QString clientId = pick.FieldByName(QStringLiteral("ClientID")).AsString();
    const QString engagement = pick.FieldByName(QStringLiteral("Engagement")).AsString();
    pick.Close();
    // Walks through the result instead of asking for a count, so the statement has to deliver its
    // rows. It sets only the two client parameters; qryTasks also needs Project, which the caller
    // has to set first.
    const auto rows = [&](TAdsQuery& query) {
        query.ParamByName(QStringLiteral("ClientID")).AsString = clientId;
        query.ParamByName(QStringLiteral("Engagement")).AsString = engagement;
        int count = 0;
        for (query.Open(); !query.Eof(); query.Next())
            ++count;
        query.Close();
        return count;
    };
    // Begins with WHERE, so further conditions are added with AND.
    const QString ofClient =
        QStringLiteral(" WHERE ClientID = '%1' AND Engagement = '%2'").arg(clientId, engagement);
    // qryProjects is expected to give open projects only, hence the added condition. The contacts
    // below are compared without one.
    EXPECT_EQ(rows(module.qryProjects), Number(QLatin1String("SELECT COUNT(*) FROM Project") +
                                               ofClient + QLatin1String(" AND Completed = 'F'")));
    EXPECT_EQ(rows(module.qryContacts),
              Number(QLatin1String("SELECT COUNT(*) FROM Contact") + ofClient));
    int openTasks = 0;
    module.qryProjects.ParamByName(QStringLiteral("ClientID")).AsString = clientId;
    module.qryProjects.ParamByName(QStringLiteral("Engagement")).AsString = engagement;
    // qryProjects stays open during the loop, while rows opens and closes qryTasks once for each
    // project.
    for (module.qryProjects.Open(); !module.qryProjects.Eof(); module.qryProjects.Next()) {
        module.qryTasks.ParamByName(QStringLiteral("Project")).AsString =
            module.qryProjects.FieldByName(QStringLiteral("Project")).AsString();
        openTasks += rows(module.qryTasks);
    }
    module.qryProjects.Close();
    // The loop reached tasks through open projects only. An open task of a completed project was
    // therefore not counted, and EXISTS leaves it out here too; without that condition the two
    // numbers could differ.
    EXPECT_EQ(openTasks, Number(QLatin1String("SELECT COUNT(*) FROM Task t") + ofClient +
                                QLatin1String(" AND Completed = 0 AND EXISTS (SELECT 1 FROM "
                                              "Project p WHERE p.ClientID = t.ClientID AND "
                                              "p.Engagement = t.Engagement AND p.Project = "
                                              "t.Project AND p.Completed = 'F')")));

    module.qryWorkcodes.Open();
    // Compared with all rows of Workcode, not with the different codes that the staff test counts.
    EXPECT_EQ(module.qryWorkcodes.FieldByName(QStringLiteral("NumRows")).AsInteger(),
              Number(QStringLiteral("SELECT COUNT(*) FROM Workcode")));
    module.qryWorkcodes.Close();
}

namespace {

// The outcome of one run of the program: how it ended and what it printed.
struct TRun {
    int ExitCode = -1;
    QString Output;
};

TRun RunProgram(const QStringList& arguments) {
    QProcess program;
    // Errors and ordinary output arrive as one text, so a test can look for a message without
    // knowing which channel carried it.
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QString::fromUtf8(DEMO_FIRM_PROGRAM), arguments);
    // Waits up to 60 seconds. EXPECT does not leave the function, so the output is still returned
    // for the caller's failure message.
    EXPECT_TRUE(program.waitForFinished(60000));
    // An exit code means something only after a normal exit; a crash is reported as -1, which no
    // test takes for success.
    return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
            QString::fromLocal8Bit(program.readAll())};
}

} // namespace

// Passes each option on the command line and expects the firm that the generator makes from the
// same values in this process.
TEST(DemoFirmProgram, WritesTheFirmOfItsOptions) {
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("by-program"));
    const TRun run = RunProgram(
        {QStringLiteral("--folder"), folder, QStringLiteral("--clients"), QStringLiteral("60"),
         QStringLiteral("--seed"), QStringLiteral("3"), QStringLiteral("--today"),
         QStringLiteral("2024-12-28"), QStringLiteral("--emp-id"), QStringLiteral("E002")});
    ASSERT_EQ(run.ExitCode, 0) << run.Output.toStdString();
    EXPECT_TRUE(run.Output.contains(QDir(folder).filePath(TFirmDatabase::FileName())))
        << run.Output.toStdString();

    QTemporaryDir inProcess;
    // The dumps hold all definitions and values, so a seed or day that was lost or misread on its
    // way through the command line would show.
    EXPECT_EQ(Dump(folder), Dump(Generated(inProcess, {.Clients = 60,
                                                       .Seed = 3,
                                                       .Today = Today,
                                                       .DemoEmpID = QStringLiteral("E002")})));
}

TEST(DemoFirmProgram, RefusesBadOptionsWithoutWritingAnything) {
    // The message tells which check refused the option. "many" is no number and is refused under
    // the option's name, whereas -1 and MaxDemoFirmClients + 1 are numbers outside the range and
    // are refused as a number of clients. In the same way, 2024-13-01 has the form of a date but
    // no such month exists.
    const struct {
        QStringList Arguments;
        const char* Message;
    } cases[] = {
        {{}, "--folder"},
        {{QStringLiteral("--clients"), QStringLiteral("many")}, "--clients"},
        {{QStringLiteral("--clients"), QStringLiteral("-1")}, "number of clients"},
        {{QStringLiteral("--clients"), QString::number(MaxDemoFirmClients + 1)},
         "number of clients"},
        {{QStringLiteral("--seed"), QStringLiteral("-5")}, "--seed"},
        {{QStringLiteral("--today"), QStringLiteral("2024-13-01")}, "--today"},
        {{QStringLiteral("--emp-id"), QStringLiteral("E00001")}, "employee ID"},
        {{QStringLiteral("--emp-id"), QString()}, "employee ID"},
        {{QStringLiteral("stray")}, "stray"},
        {{QStringLiteral("--replace")}, "--replace and --set-password go with --server"},
        {{QStringLiteral("--set-password")}, "--replace and --set-password go with --server"},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString folder = QDir(dir.path()).filePath(QStringLiteral("firm"));
        QStringList arguments = c.Arguments;
        // The case without arguments stays as it is, since the missing --folder is what it tests.
        // The others get a usable folder, so that the bad option alone is the reason for the
        // refusal.
        if (!arguments.isEmpty())
            arguments << QStringLiteral("--folder") << folder;
        const TRun run = RunProgram(arguments);
        EXPECT_NE(run.ExitCode, 0) << c.Message;
        // A failing exit code could have another cause; the message ties it to the option under
        // test.
        EXPECT_TRUE(run.Output.contains(QString::fromUtf8(c.Message))) << run.Output.toStdString();
        EXPECT_FALSE(QFile::exists(QDir(folder).filePath(TFirmDatabase::FileName()))) << c.Message;
    }
}

// Four runs on one server, each building on the state the one before left, so their order matters.
// Roles belong to a PostgreSQL server as a whole and not to one database, so a password set in one
// run also decides who can connect to the databases of the others.
TEST(DemoFirmProgram, OnAServerItRefusesAnExistingDatabaseAndKeepsAnExistingRolesPassword) {
    // A cluster of the test's own, whose role no other test reaches with its password.
    TThrowawayCluster cluster(QStringLiteral("demo-firm"));
    QTemporaryDir dir;
    // Gives back the path once the file is closed, which happens when written goes out of scope,
    // so the program finds the content on disk.
    const auto file = [&](const QString& name, const QByteArray& content) {
        const QString path = QDir(dir.path()).filePath(name);
        QFile written(path);
        EXPECT_TRUE(written.open(QIODevice::WriteOnly));
        written.write(content);
        return path;
    };
    // The file ends in a line break, but the tests connect without it: it must not become part of
    // the password.
    const QString first = file(QStringLiteral("first"), "first-secret\n");
    const QString second = file(QStringLiteral("second"), "second-secret\n");
    // The folder and the database are chosen separately, so that a run can aim at an existing
    // database from a folder that is still empty.
    const auto write = [&](const QString& folder, const QString& database, const QString& password,
                           const QStringList& flags) {
        return RunProgram(QStringList{QStringLiteral("--folder"), QDir(dir.path()).filePath(folder),
                                      QStringLiteral("--clients"), QStringLiteral("3"),
                                      QStringLiteral("--server"), cluster.Uri(database),
                                      QStringLiteral("--password-file"), password} +
                          flags);
    };
    // The message of connecting to the folder's firm with the password; empty when it connects.
    const auto connectFailure = [&](const QString& folder, const QString& password) {
        // A new connection for each call, so that the server checks the password again each time.
        TAdsConnection connection;
        connection.Username = QStringLiteral("ADSSYS");
        connection.Password = password;
        // The path names the file in the folder although the data is on the server, so what the
        // program left there has to lead to the right database.
        connection.SetConnectPath(
            QDir(QDir(dir.path()).filePath(folder)).filePath(TFirmDatabase::FileName()));
        try {
            // Only an EDatabaseError becomes a result; any other exception passes through and
            // fails the test.
            connection.SetIsConnected(true);
        } catch (const EDatabaseError& error) {
            return error.Message();
        }
        return QString();
    };

    TRun run = write(QStringLiteral("a"), QStringLiteral("firm"), first, {});
    ASSERT_EQ(run.ExitCode, 0) << run.Output.toStdString();
    // An empty message means connected, so the new role has taken its password from the file.
    EXPECT_EQ(connectFailure(QStringLiteral("a"), QStringLiteral("first-secret")), QString());

    // Folder b is new, but the database is the one the first run made. The refusal has to name the
    // flag that would allow it and must leave no file in the folder.
    run = write(QStringLiteral("b"), QStringLiteral("firm"), second, {});
    EXPECT_NE(run.ExitCode, 0);
    EXPECT_TRUE(run.Output.contains(QLatin1String("--replace"))) << run.Output.toStdString();
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("b/Ledgrove.ADD"))));

    // A database that does not exist yet needs no --replace. The run is given the second password,
    // but the role exists already and keeps the first, so both firms still open with that one.
    run = write(QStringLiteral("c"), QStringLiteral("other"), second, {});
    ASSERT_EQ(run.ExitCode, 0) << run.Output.toStdString();
    EXPECT_EQ(connectFailure(QStringLiteral("a"), QStringLiteral("first-secret")), QString());
    EXPECT_EQ(connectFailure(QStringLiteral("c"), QStringLiteral("first-secret")), QString());

    // Each flag permits one change: --replace that of the database, --set-password that of the
    // role.
    run = write(QStringLiteral("a"), QStringLiteral("firm"), second,
                {QStringLiteral("--replace"), QStringLiteral("--set-password")});
    ASSERT_EQ(run.ExitCode, 0) << run.Output.toStdString();
    EXPECT_EQ(connectFailure(QStringLiteral("a"), QStringLiteral("second-secret")), QString());
    // Folder c was not written again, yet its old password now fails, because its database uses
    // the same role. Looking for the server's own words makes sure that the password is the cause
    // and not, say, a missing database.
    EXPECT_TRUE(connectFailure(QStringLiteral("c"), QStringLiteral("first-secret"))
                    .contains(QLatin1String("password authentication failed")));
}
