// The firm database that docs/firm-database-postgresql.md tells an administrator to build, from
// its SQL blocks alone: it is the database the tools build, and the library reads it.
#include "FirmDatabase.h"
#include "ModuleFixture.h"
#include "ThrowawayCluster.h"
#include "dmLedgrove.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <libpq-fe.h>
#include <memory>

namespace {

// The statements of the page's ```sql blocks in order, each psql command (\connect, \password)
// as a line of its own.
QStringList DocumentedStatements() {
    // FIRM_DATABASE_DOC must expand to a string literal, since QStringLiteral takes nothing else.
    // A page that cannot be opened fails the test here, and the loop below then finds no
    // statement.
    QFile page(QStringLiteral(FIRM_DATABASE_DOC));
    EXPECT_TRUE(page.open(QIODevice::ReadOnly));
    QStringList statements;
    QString statement;
    bool inSql = false;
    for (const QString& line : QString::fromUtf8(page.readAll()).split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!inSql) {
            inSql = trimmed == QLatin1String("```sql");
            continue;
        }
        // The closing fence is the one place where a forgotten semicolon shows: text still
        // gathered here would otherwise run into the first statement of the next block.
        if (trimmed == QLatin1String("```")) {
            inSql = false;
            EXPECT_TRUE(statement.trimmed().isEmpty()) << "a statement without its ;";
            continue;
        }
        if (trimmed.startsWith(QLatin1Char('\\'))) {
            statements.append(trimmed);
            continue;
        }
        // Lines are joined with a newline, not a space, so that an SQL comment opened with -- ends
        // where it does on the page.
        statement += trimmed + QLatin1Char('\n');
        // Only a semicolon at the end of a line closes a statement. Two statements on one line are
        // therefore sent together, and a line inside a function body that ends in a semicolon
        // would cut the body there.
        if (trimmed.endsWith(QLatin1Char(';'))) {
            statements.append(statement.trimmed());
            statement.clear();
        }
    }
    return statements;
}

using TSession = std::unique_ptr<PGconn, decltype(&PQfinish)>;

// The last argument, 1, lets libpq expand the URI given as dbname into its parts. Later keywords
// override earlier ones, so "user" has to stand after "dbname" to replace a user named in the URI.
// A failed connection is recorded as a test failure but still returned, and statements sent over
// it fail in turn.
TSession ConnectAsSuperuser(const TThrowawayCluster& cluster, const QString& database) {
    // Kept in a variable because the values array holds a bare pointer into these bytes until the
    // connection is made.
    const QByteArray uri = cluster.Uri(database).toUtf8();
    const char* keywords[] = {"dbname", "user", nullptr};
    const char* values[] = {uri.constData(), "postgres", nullptr};
    TSession session(PQconnectdbParams(keywords, values, 1), &PQfinish);
    EXPECT_EQ(PQstatus(session.get()), CONNECTION_OK) << PQerrorMessage(session.get());
    // "Skipping" notices of DROP ... IF EXISTS say nothing the test needs.
    PQsetNoticeProcessor(
        session.get(), [](void*, const char*) {}, nullptr);
    return session;
}

// The rows of a statement as text, one line each; fails the test when it fails.
QStringList Rows(PGconn* session, const QString& sql) {
    const std::unique_ptr<PGresult, decltype(&PQclear)> result(
        PQexec(session, sql.toUtf8().constData()), &PQclear);
    // libpq reports a null result as a fatal error, so a lost connection fails the check below
    // like a bad statement does.
    const ExecStatusType status = PQresultStatus(result.get());
    EXPECT_TRUE(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        << sql.toStdString() << ": " << PQresultErrorMessage(result.get());
    QStringList rows;
    // A command that returns no rows leaves the list empty, and so does a failed one. Columns are
    // joined by a space, and an SQL NULL comes out as empty text, the same as an empty string.
    for (int r = 0; r < PQntuples(result.get()); ++r) {
        QStringList values;
        for (int c = 0; c < PQnfields(result.get()); ++c)
            values.append(QString::fromUtf8(PQgetvalue(result.get(), r, c)));
        rows.append(values.join(QLatin1Char(' ')));
    }
    return rows;
}

// Runs the page's script as psql would; a SELECT in it is a check that must give no row.
void BuildFromThePage(const TThrowawayCluster& cluster) {
    // The script starts in the "postgres" database, and every statement runs in the session opened
    // last, so the order of the page's \connect lines decides where its objects are created.
    TSession session = ConnectAsSuperuser(cluster, QStringLiteral("postgres"));
    for (const QString& statement : DocumentedStatements()) {
        if (statement.startsWith(QLatin1String("\\connect "))) {
            // section(' ', 1) is everything after the first space: "\connect ledgrove" gives
            // "ledgrove". The assignment closes the previous session.
            session = ConnectAsSuperuser(cluster, statement.section(QLatin1Char(' '), 1));
        } else if (statement.startsWith(QLatin1String("\\password "))) {
            // What psql sends: the verifier, never the password.
            const QString role = statement.section(QLatin1Char(' '), 1).remove(QLatin1Char('"'));
            // With a null algorithm libpq asks the server for its password_encryption setting, so
            // this needs the live session. The text it returns belongs to libpq and must be freed
            // with PQfreemem.
            const std::unique_ptr<char, decltype(&PQfreemem)> verifier(
                PQencryptPasswordConn(session.get(), TestServerPassword.toUtf8().constData(),
                                      role.toUtf8().constData(), nullptr),
                &PQfreemem);
            ASSERT_TRUE(verifier) << PQerrorMessage(session.get());
            Rows(session.get(), QStringLiteral("ALTER ROLE \"%1\" PASSWORD '%2'")
                                    .arg(role, QString::fromUtf8(verifier.get())));
        } else if (statement.startsWith(QLatin1String("SELECT"))) {
            EXPECT_EQ(Rows(session.get(), statement), QStringList()) << statement.toStdString();
        } else {
            // Any other psql command stops the build, because the server would not understand it.
            // A new kind of backslash command on the page needs its own branch above.
            ASSERT_TRUE(!statement.startsWith(QLatin1Char('\\'))) << statement.toStdString();
            Rows(session.get(), statement);
        }
    }
}

// What the library and its user meet in a database: columns, indexes, functions, rights,
// collation and extensions.
QStringList Catalogue(PGconn* session) {
    // Each part of the union yields one text column with a prefix for its kind, and ORDER BY 1
    // makes the result independent of the order of creation. The coalesce calls matter:
    // concatenating a NULL access list or collation would turn the whole line into NULL and hide
    // the object. The pattern for large object functions takes lo_ names, lowrite and loread, but
    // not lower or log.
    return Rows(session, QStringLiteral(R"(
SELECT 'column ' || c.relname || '.' || a.attname || ' ' || format_type(a.atttypid, a.atttypmod)
  || CASE WHEN a.attnotnull THEN ' not null' ELSE '' END || ' ' || coalesce(co.collname, '')
FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid
LEFT JOIN pg_collation co ON co.oid = a.attcollation
WHERE c.relnamespace = 'public'::regnamespace AND c.relkind = 'r' AND a.attnum > 0
  AND NOT a.attisdropped
UNION ALL SELECT 'index ' || indexdef FROM pg_indexes WHERE schemaname = 'public'
UNION ALL SELECT 'function ' || pg_get_functiondef(p.oid) || coalesce(p.proacl::text, '')
FROM pg_proc p WHERE p.pronamespace = 'public'::regnamespace
UNION ALL SELECT 'rights on ' || c.relname || ' ' || coalesce(c.relacl::text, '')
FROM pg_class c WHERE c.relnamespace = 'public'::regnamespace AND c.relkind = 'r'
UNION ALL SELECT 'schema ' || coalesce(nspacl::text, '') FROM pg_namespace
WHERE nspname = 'public'
UNION ALL SELECT 'default rights ' || defaclacl::text FROM pg_default_acl
UNION ALL SELECT 'rights on ' || p.oid::regprocedure::text || ' ' || coalesce(p.proacl::text, '')
FROM pg_proc p WHERE p.pronamespace = 'pg_catalog'::regnamespace AND p.proname ~ '^lo(_|write$|read$)'
UNION ALL SELECT 'database ' || datlocprovider::text || ' ' || datcollate || ' ' || datctype || ' '
  || pg_encoding_to_char(encoding) || ' ' || coalesce(datacl::text, '')
FROM pg_database WHERE datname = current_database()
UNION ALL SELECT 'extension ' || extname FROM pg_extension
ORDER BY 1)"));
}

} // namespace

// Two databases are built in one cluster, "ledgrove" by the page and "tool" by CreateOnServer, and
// their catalogues are compared line by line. The library then opens the page's database, so a
// difference the catalogue does not list can still show up as a failed read.
TEST(DocsDatabase, ThePagesSqlBuildsTheToolsDatabaseAndTheLibraryReadsIt) {
    TThrowawayCluster cluster(QStringLiteral("docs"));
    BuildFromThePage(cluster);
    QTemporaryDir toolFolder;
    TFirmDatabase::CreateOnServer(toolFolder.path(), cluster.Uri(QStringLiteral("tool")),
                                  TestServerPassword);
    const QStringList fromThePage =
        Catalogue(ConnectAsSuperuser(cluster, QStringLiteral("ledgrove")).get());
    // Two empty catalogues would be equal, so the comparison means something only after this
    // check. Joining the lines into one string lets GoogleTest print a line-by-line difference.
    ASSERT_FALSE(fromThePage.isEmpty());
    EXPECT_EQ(fromThePage.join(QLatin1Char('\n')).toStdString(),
              Catalogue(ConnectAsSuperuser(cluster, QStringLiteral("tool")).get())
                  .join(QLatin1Char('\n'))
                  .toStdString());
    // The role's settings, cluster-wide, are the page's.
    EXPECT_EQ(Rows(ConnectAsSuperuser(cluster, QStringLiteral("postgres")).get(),
                   QStringLiteral("SELECT array_to_string(setconfig, ', ') FROM "
                                  "pg_db_role_setting WHERE setrole = '\"ADSSYS\"'::regrole")),
              QStringList{QStringLiteral("default_transaction_read_only=on, "
                                         "idle_in_transaction_session_timeout=5min, "
                                         "idle_session_timeout=0")});

    // The library reads the page's firm through every named index and stored statement.
    QTemporaryDir firmFolder;
    {
        // The inner scope closes the file, and so writes it out, before the module opens the
        // folder.
        QFile pointer(QDir(firmFolder.path()).filePath(TFirmDatabase::FileName()));
        ASSERT_TRUE(pointer.open(QIODevice::WriteOnly));
        pointer.write(cluster.Uri(QStringLiteral("ledgrove")).toUtf8() + '\n');
    }
    const TSession writer = ConnectAsSuperuser(cluster, QStringLiteral("ledgrove"));
    // Sent as one string, the three inserts run in a single implicit transaction: either all rows
    // are there for the library or none.
    Rows(writer.get(),
         QStringLiteral("INSERT INTO client (clientid, engagement, namesort) VALUES ('C1', 'E1', "
                        "'Acme'); INSERT INTO contact (clientid, engagement, referencenumber) "
                        "VALUES ('C1', 'E1', 'R1'); INSERT INTO staff (empid) VALUES ('E1')"));
    TConnectedModule module(firmFolder.path());
    // The expected counts follow from the inserts above: one client and one staff row, and nothing
    // in groups or offices. A row must be found through each index of its table, also where the
    // indexed column was left out of the insert, as with the staff name.
    const struct {
        TAdsTable* table;
        const char* index;
        int rows;
    } tables[] = {
        {&module->tblClients, "PRIMARY", 1}, {&module->tblClients, "BYNAME", 1},
        {&module->tblStaff, "EMPID", 1},     {&module->tblStaff, "BYNAME", 1},
        {&module->tblGroup, "PRIMARY", 0},   {&module->tblGroup, "BYNAME", 0},
        {&module->tblOffice, "PRIMARY", 0},
    };
    for (const auto& t : tables) {
        // The same table comes up again under another index, so it is closed first and Open runs
        // afresh with the new name.
        t.table->Close();
        t.table->SetIndexName(QString::fromLatin1(t.index));
        EXPECT_NO_THROW(t.table->Open()) << t.index;
        EXPECT_EQ(t.table->RecordCount(), t.rows) << t.index;
    }
    module->qryContacts.Reopen({{QStringLiteral("ClientID"), QStringLiteral("C1")},
                                {QStringLiteral("Engagement"), QStringLiteral("E1")}});
    EXPECT_EQ(module->qryContacts.FieldByName(QStringLiteral("ReferenceNumber")).AsString(),
              QStringLiteral("R1"));
    module->qryProjects.Reopen({{QStringLiteral("ClientID"), QStringLiteral("C1")},
                                {QStringLiteral("Engagement"), QStringLiteral("E1")}});
    EXPECT_TRUE(module->qryProjects.Eof());
    module->qryWorkcodes.Open();
    EXPECT_EQ(module->qryWorkcodes.FieldByName(QStringLiteral("NumRows")).AsInteger(), 0);
}
