/*
 * Exercises the SQL query class against a temporary firm database; the parameterised tests run
 * once on the embedded engine and once on the server. The fixture seeds two contacts and connects;
 * a test then sets the text, fills named parameters, opens, walks the rows with First, Eof and
 * Next, and reads fields by name. Together the tests pin down that opening reads the whole result,
 * so errors surface there and later writes do not disturb the rows, and that a new text or a
 * disconnect closes the query.
 */
#include "AdsQuery.h"

#include "AdsConnection.h"
#include "DamagedFile.h"
#include "Exception.h"
#include "ModuleFixture.h"
#include "ThrownMessage.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The contacts differ in what they leave out: O'Brien has a first name and a primary contact, C2
// has neither and so supplies the NULL columns. The quote in O'Brien would end an SQL string
// literal early if a value were pasted into the text.
class AdsQueryTest : public ::testing::TestWithParam<TFirmEngine> {
protected:
    void SetUp() override {
        firm.Db.AddContact({.ClientID = QStringLiteral("O'Brien"),
                            .Engagement = QStringLiteral("E1"),
                            .ReferenceNumber = QStringLiteral("7"),
                            .PrimaryContact = QStringLiteral("P"),
                            .FirstName = QStringLiteral("Ann")});
        firm.Db.AddContact({.ClientID = QStringLiteral("C2"),
                            .Engagement = QStringLiteral("E1"),
                            .ReferenceNumber = QStringLiteral("8")});
        connection.Username = QStringLiteral("ADSSYS");
        connection.Password = TestServerPassword;
        connection.SetConnectPath(firm.DictionaryPath());
        connection.SetIsConnected(true);
    }

    TTempFirm firm{GetParam()};
    TAdsConnection connection;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, AdsQueryTest,
                         ::testing::Values(TFirmEngine::Embedded, TFirmEngine::Server),
                         ::testing::PrintToStringParamName());

TEST_P(AdsQueryTest, NamedParametersAreComparedAsTyped) {
    TAdsQuery query(connection);
    query.SetSQL({QStringLiteral("SELECT ReferenceNumber, FirstName, PrimaryContact"),
                  QStringLiteral("FROM Contact"), QStringLiteral("WHERE ClientID = :ClientID"),
                  QStringLiteral("AND Engagement = :Engagement")});
    // One query object serves the four cases, so a value left over from the turn before would
    // show. The second client ID would match both contacts if it became part of the SQL; as a
    // value it equals no ID and gives no rows. The third differs from the stored ID in case alone
    // and finds nothing.
    struct Case {
        QString clientId;
        QStringList refs;
    } cases[] = {
        {QStringLiteral("O'Brien"), {QStringLiteral("7")}},
        {QStringLiteral("' OR '1' = '1"), {}},
        {QStringLiteral("o'brien"), {}},
        {QStringLiteral("C2"), {QStringLiteral("8")}},
    };
    for (const Case& c : cases) {
        query.Close();
        query.ParamByName(QStringLiteral("ClientID")).AsString = c.clientId;
        query.ParamByName(QStringLiteral("Engagement")).AsString = QStringLiteral("E1");
        query.Open();
        QStringList refs;
        // The column is asked for in another case than the SELECT list uses, so the lookup has to
        // ignore case.
        for (query.First(); !query.Eof(); query.Next())
            refs.append(query.FieldByName(QStringLiteral("referencenumber")).AsString());
        query.Close();
        EXPECT_EQ(refs, c.refs) << c.clientId.toStdString();
    }
}

TEST_P(AdsQueryTest, NullReadsAsEmptyAndMissingColumnsFail) {
    TAdsQuery query(connection);
    query.SetSQL({QStringLiteral("SELECT FirstName, PrimaryContact, 42 AS Answer, NULL AS Absent"),
                  QStringLiteral("FROM Contact WHERE ClientID = 'C2'")});
    query.Open();
    ASSERT_FALSE(query.Eof());
    EXPECT_EQ(query.FieldByName(QStringLiteral("FirstName")).AsString(), QString());
    // A NULL converts to the empty value of the type asked for, 0 or no bytes, while the literal
    // 42 shows that the integer conversion itself yields real values.
    EXPECT_EQ(query.FieldByName(QStringLiteral("Absent")).AsInteger(), 0);
    EXPECT_TRUE(query.FieldByName(QStringLiteral("Absent")).AsBytes().isEmpty());
    EXPECT_EQ(query.FieldByName(QStringLiteral("Answer")).AsInteger(), 42);
    EXPECT_TRUE(query.HasField(QStringLiteral("answer")));
    EXPECT_FALSE(query.HasField(QStringLiteral("TaskID")));
    EXPECT_THROW(query.FieldByName(QStringLiteral("TaskID")), EDatabaseError);
    query.Next();
    EXPECT_TRUE(query.Eof());
    query.First();
    EXPECT_FALSE(query.Eof());
}

TEST_P(AdsQueryTest, EngineErrorsReachTheCallerWithTheEngineText) {
    TAdsQuery query(connection);
    const struct {
        QString sql;
        QString message;
        QString serverMessage;
    } cases[] = {
        {QStringLiteral("SELECT Options FROM Nowhere"), QStringLiteral("no such table: Nowhere"),
         QStringLiteral("relation \"nowhere\" does not exist")},
        {QStringLiteral("SELECT Missing FROM Contact"), QStringLiteral("no such column: Missing"),
         QStringLiteral("column \"missing\" does not exist")},
        {QStringLiteral("SELECT ClientID FROM Client WHERE  "), QStringLiteral("incomplete input"),
         QStringLiteral("syntax error at end of input")},
    };
    // A failed Open leaves the query inactive and ready for the next text. The server folds
    // unquoted names to lower case and reports them so, which is one reason why the engines need
    // separate expectations.
    for (const auto& c : cases) {
        query.SetSQL({c.sql});
        EXPECT_EQ(ThrownMessage<EDatabaseError>([&] { query.Open(); }),
                  GetParam() == TFirmEngine::Embedded ? c.message : c.serverMessage)
            << c.sql.toStdString();
        EXPECT_FALSE(query.Active());
    }
}

TEST_P(AdsQueryTest, ChangingTheTextReplacesStatementAndParameters) {
    TAdsQuery query(connection);
    query.SetSQL(
        {QStringLiteral("SELECT ReferenceNumber FROM Contact WHERE ClientID = :ClientID")});
    query.ParamByName(QStringLiteral("ClientID")).AsString = QStringLiteral("C2");
    query.Open();
    EXPECT_EQ(query.FieldByName(QStringLiteral("ReferenceNumber")).AsString(), QStringLiteral("8"));
    // Setting a text closes the open query and drops its parameter: the count runs with no value
    // for ClientID and sees both contacts, 2, not the one row of C2.
    query.SetSQL({QStringLiteral("SELECT count(*) AS N FROM Contact")});
    EXPECT_FALSE(query.Active());
    query.Open();
    EXPECT_EQ(query.FieldByName(QStringLiteral("N")).AsInteger(), 2);
    EXPECT_FALSE(query.HasField(QStringLiteral("ReferenceNumber")));
}

TEST_P(AdsQueryTest, DisconnectingReleasesStatementsAndReconnectingWorks) {
    TAdsQuery query(connection);
    query.SetSQL({QStringLiteral("SELECT count(*) AS N FROM Contact")});
    query.Open();
    // The query is closed through its connection, not by a call of its own. Its text survives, so
    // the last Open needs no second SetSQL.
    connection.SetIsConnected(false);
    EXPECT_FALSE(query.Active());
    EXPECT_THROW(query.Open(), EDatabaseError);
    connection.SetIsConnected(true);
    query.Open();
    EXPECT_EQ(query.FieldByName(QStringLiteral("N")).AsInteger(), 2);
}

TEST_P(AdsQueryTest, ParametersAreNamedInAnyCaseAndOnlyAsTheStatementHoldsThem) {
    TAdsQuery query(connection);
    // The lines must be joined with line breaks: the comment in the second would otherwise swallow
    // the third, and Engagement would be no parameter. Colon names inside the string literal and
    // the comment do not count, while :ClientID and :clientid are one parameter, so a single value
    // fills both places.
    query.SetSQL({QStringLiteral("SELECT ReferenceNumber, ':Engagement' AS Text FROM Contact"),
                  QStringLiteral("WHERE ClientID = :ClientID -- or :Other"),
                  QStringLiteral("AND Engagement = :Engagement AND :clientid = ClientID")});
    query.ParamByName(QStringLiteral("clientid")).AsString = QStringLiteral("C2");
    query.ParamByName(QStringLiteral("ENGAGEMENT")).AsString = QStringLiteral("E1");
    EXPECT_EQ(&query.ParamByName(QStringLiteral("ClientID")),
              &query.ParamByName(QStringLiteral("CLIENTID")));
    // Other stands in the comment, Client is just the beginning of a parameter's name, and Text is
    // a column alias.
    for (const char* absent : {"Other", "Client", "Text"})
        EXPECT_EQ(
            ThrownMessage<EDatabaseError>([&] { query.ParamByName(QString::fromUtf8(absent)); }),
            QStringLiteral("Parameter '%1' not found.").arg(QString::fromUtf8(absent)));
    query.Open();
    ASSERT_FALSE(query.Eof());
    EXPECT_EQ(query.FieldByName(QStringLiteral("ReferenceNumber")).AsString(), QStringLiteral("8"));
    EXPECT_EQ(query.FieldByName(QStringLiteral("Text")).AsString(), QStringLiteral(":Engagement"));

    // Reopening runs the statement afresh with the new values.
    query.Reopen({{QStringLiteral("clientid"), QStringLiteral("O'Brien")}});
    // Engagement was not passed to Reopen and still holds E1, without which this row would not
    // match.
    EXPECT_EQ(query.FieldByName(QStringLiteral("ReferenceNumber")).AsString(), QStringLiteral("7"));
    EXPECT_THROW(query.Reopen({{QStringLiteral("Nowhere"), QString()}}), EDatabaseError);
    query.SetSQL({QStringLiteral("SELECT 1")});
    EXPECT_THROW(query.ParamByName(QStringLiteral("ClientID")), EDatabaseError);
}

TEST_P(AdsQueryTest, AnOpenQueryHoldsBackNoWriterEvenWhenItsReaderThrows) {
    // The timeout is in milliseconds: if the open query held a lock, the write below would give up
    // after 50 ms instead of waiting longer.
    if (GetParam() == TFirmEngine::Embedded)
        firm.Db.Exec(QStringLiteral("PRAGMA busy_timeout = 50"));
    TAdsQuery query(connection);
    query.SetSQL({QStringLiteral("SELECT ReferenceNumber FROM Contact ORDER BY ReferenceNumber")});
    query.Open();
    try {
        for (; !query.Eof(); query.Next())
            throw std::runtime_error("a handler failed on the first row");
    } catch (const std::runtime_error&) {
    }
    // The query was never closed, and the firm product can still write.
    EXPECT_NO_THROW(firm.Db.AddContact({.ClientID = QStringLiteral("C3"),
                                        .Engagement = QStringLiteral("E1"),
                                        .ReferenceNumber = QStringLiteral("9")}));
    // The rows were taken at Open, so the walk goes on from 7 to 8 and ends there, without the
    // contact 9 written meanwhile.
    EXPECT_EQ(query.FieldByName(QStringLiteral("ReferenceNumber")).AsString(), QStringLiteral("7"));
    query.Next();
    EXPECT_EQ(query.FieldByName(QStringLiteral("ReferenceNumber")).AsString(), QStringLiteral("8"));
    query.Next();
    EXPECT_TRUE(query.Eof());
}

TEST(AdsQuery, ARowThatCannotBeReadFailsTheOpeningWithTheEngineMessage) {
    TTempFirm firm;
    firm.Db.BeginBulk();
    // Rows 1500 to 1509 carry the marker text, so the damage lies well behind the 100 rows that
    // the first query reads.
    for (int i = 0; i < 3000; ++i)
        firm.Db.AddContact({.ClientID = QStringLiteral("C%1").arg(i % 10),
                            .Engagement = QStringLiteral("E1"),
                            .ReferenceNumber = QString::number(i),
                            .LastName = i >= 1500 && i < 1510 ? QStringLiteral("damaged-row")
                                                              : QStringLiteral("Contact")});
    firm.Db.EndBulk();
    ASSERT_GE(DamagePagesHolding(firm.DictionaryPath(), "damaged-row"), 1);
    TAdsConnection connection;
    connection.SetConnectPath(firm.DictionaryPath());
    connection.SetIsConnected(true);
    TAdsQuery query(connection);
    // The first rows can be read: the damage is in the middle of the result.
    query.SetSQL({QStringLiteral("SELECT ReferenceNumber FROM Contact LIMIT 100")});
    query.Open();
    int rows = 0;
    for (; !query.Eof(); query.Next())
        ++rows;
    EXPECT_EQ(rows, 100);
    query.SetSQL({QStringLiteral("SELECT ReferenceNumber, LastName FROM Contact")});
    // The second attempt shows that a failed Open keeps nothing: it fails with the same message
    // and does not offer the rows that precede the damage.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(ThrownMessage<EDatabaseError>([&] { query.Open(); }),
                  QStringLiteral("database disk image is malformed"));
        EXPECT_FALSE(query.Active());
        EXPECT_TRUE(query.Eof());
    }
}
