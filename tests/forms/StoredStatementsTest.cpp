// The product's stored statements, run unchanged on a small firm on each engine: the module's
// project, task, contact and work-code queries, the three Auto Select statements, the contact
// range statement and the custom-field list. Both engines must give the same rows, and the same
// order where a statement orders.
#include "AutoSelectStatements.h"
#include "ContactDialogsSupport.h"
#include "ModalAnswerer.h"
#include "ModuleFixture.h"
#include "TreeFunctions.h"
#include "formContactOptions.h"

#include <QComboBox>

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

namespace {

// A fixed day, so that the appointments' distance from it and the range in the statement do not
// depend on when the test runs.
const QDate Today(2026, 12, 23);

// Gives the date as ISO text: 7 gives 2026-12-30 and -1 gives 2026-12-22.
QString DateAfterToday(int days) {
    return Today.addDays(days).toString(Qt::ISODate);
}

// Fills one small firm in the constructor, anew for each test and engine. Many rows are there to
// be left out: completed, unset, template and other employees' rows stand beside those to be
// found. A row added or changed here can therefore alter the expected lists of several tests.
class StoredStatements : public ::testing::TestWithParam<TFirmEngine> {
protected:
    StoredStatements() {
        TFirmDatabase& db = firm.Db;
        db.AddClient({.ClientID = u"C1"_qs,
                      .Engagement = u"E1"_qs,
                      .Name1 = u"Acm\u00e9"_qs,
                      .Name2 = u"Tax"_qs,
                      .Partner = u"P1"_qs,
                      .Manager = u"M2"_qs});
        // C2 has two engagements with different partners, so a statement that matched clients by
        // ClientID alone would give wrong or repeated rows. This one has no manager, which keeps
        // it out of any range of managers.
        db.AddClient({.ClientID = u"C2"_qs,
                      .Engagement = u"E1"_qs,
                      .Name1 = u"Baker"_qs,
                      .Partner = u"P2"_qs});
        db.AddClient({.ClientID = u"C2"_qs,
                      .Engagement = u"E2"_qs,
                      .Name1 = u"Baker"_qs,
                      .Name2 = u"Audit"_qs,
                      .Partner = u"P1"_qs,
                      .Manager = u"M1"_qs});
        db.AddClient({.ClientID = u"TEMPLATE"_qs, .Engagement = u"TEMPL"_qs, .Partner = u"P1"_qs});

        // E001 may stand in either of the last two columns: C2/E1/P1 is found for E001 through the
        // second. The last three rows have TEMPLATE as client, TEMPL as engagement, or both, and
        // none of them may be found.
        for (const TProjectRow& row : std::initializer_list<TProjectRow>{
                 {u"C1"_qs, u"E1"_qs, u"P1"_qs, u"Year end"_qs, false, u"E001"_qs, {}},
                 {u"C1"_qs, u"E1"_qs, u"P2"_qs, u"Closed"_qs, true, u"E001"_qs, {}},
                 {u"C2"_qs, u"E1"_qs, u"P1"_qs, u"Audit"_qs, false, u"E002"_qs, u"E001"_qs},
                 {u"C2"_qs, u"E2"_qs, u"P9"_qs, u"Other's"_qs, false, u"E002"_qs, {}},
                 {u"TEMPLATE"_qs, u"TEMPL"_qs, u"P1"_qs, {}, false, u"E001"_qs, {}},
                 {u"TEMPLATE"_qs, u"E1"_qs, u"P3"_qs, {}, false, u"E001"_qs, {}},
                 {u"C3"_qs, u"TEMPL"_qs, u"P1"_qs, {}, false, u"E001"_qs, {}},
             })
            db.AddProject(row);
        // T3 is E001's although its project P9 is E002's: Auto Select finds a task by its own
        // employee, not by the project's.
        for (const TTaskRow& row : std::initializer_list<TTaskRow>{
                 {u"C1"_qs, u"E1"_qs, u"P1"_qs, u"T1"_qs, u"Prepare"_qs, false, u"E001"_qs},
                 {u"C1"_qs, u"E1"_qs, u"P1"_qs, u"T2"_qs, u"Done"_qs, true, u"E001"_qs},
                 {u"C2"_qs, u"E1"_qs, u"P1"_qs, u"T1"_qs, u"Fieldwork"_qs, false, u"E002"_qs},
                 {u"C2"_qs, u"E2"_qs, u"P9"_qs, u"T3"_qs, u"Review"_qs, false, u"E001"_qs},
                 {u"TEMPLATE"_qs, u"TEMPL"_qs, u"P1"_qs, u"T1"_qs, {}, false, u"E001"_qs},
             })
            db.AddTask(row);
        // A task whose state was never set is neither open nor completed.
        db.Exec(u"INSERT INTO TASK (ClientID, Engagement, Project, TaskID, Name, EmpID) "
                u"VALUES ('C1', 'E1', 'P1', 'T9', 'Unknown', 'E001')"_qs);

        // The type letters differ in case, R6 and R7 have none, and the first names mix upper
        // case, lower case and an accent, so that any difference in how the engines sort would
        // show. R9 is another client's and must not come up.
        for (const TContactRow& row : std::initializer_list<TContactRow>{
                 {u"C1"_qs, u"E1"_qs, u"R1"_qs, u"P"_qs, u"Mary"_qs, u"J"_qs, u"Smith"_qs},
                 {u"C1"_qs, u"E1"_qs, u"R2"_qs, u"p"_qs, u"Bob"_qs, {}, u"Jones"_qs},
                 {u"C1"_qs, u"E1"_qs, u"R3"_qs, u"O"_qs, u"\u00c9lise"_qs, {}, u"Roy"_qs},
                 {u"C1"_qs, u"E1"_qs, u"R4"_qs, u"O"_qs, u"Zed"_qs, {}, u"Adams"_qs},
                 {u"C1"_qs, u"E1"_qs, u"R5"_qs, u"O"_qs, u"al"_qs, {}, u"Brown"_qs},
                 {u"C1"_qs, u"E1"_qs, u"R6"_qs, std::nullopt, u"Ann"_qs, {}, u"Lee"_qs},
                 {u"C1"_qs, u"E1"_qs, u"R7"_qs, std::nullopt, {}, {}, u"Nofirst"_qs},
                 {u"C2"_qs, u"E1"_qs, u"R9"_qs, u"P"_qs, u"Other"_qs, {}, u"Client"_qs},
             })
            db.AddContact(row);

        for (const char16_t* code : {u"AUD", u"TAX", u"REV"})
            db.AddWorkcode({QString::fromUtf16(code), {}});
        // A row without a code, which the count of work codes has to pass over: 3 of the 4 rows
        // count.
        db.Exec(u"INSERT INTO WORKCODE (Description) VALUES ('no code')"_qs);

        // The range runs from today to 7 days ahead with both ends included, so E001's days 0, 2,
        // 3 and 7 are found, but 8 and -1 are not. The first two rows differ only in their date
        // and come out as one. True as the last value drops a row, an unset one does not. C9 has
        // no client row and is still found, with empty names.
        for (const TAppointmentRow& row : std::initializer_list<TAppointmentRow>{
                 {u"E001"_qs, DateAfterToday(0), u"C1"_qs, u"E1"_qs, u"P1"_qs, u"T1"_qs, false},
                 {u"E001"_qs, DateAfterToday(3), u"C1"_qs, u"E1"_qs, u"P1"_qs, u"T1"_qs, false},
                 {u"E001"_qs, DateAfterToday(7), u"C2"_qs, u"E1"_qs, u"P1"_qs, {}, std::nullopt},
                 {u"E001"_qs, DateAfterToday(2), u"C9"_qs, u"E9"_qs, u"P1"_qs, {}, false},
                 {u"E001"_qs, DateAfterToday(8), u"C2"_qs, u"E2"_qs, u"P9"_qs, {}, false},
                 {u"E001"_qs, DateAfterToday(-1), u"C2"_qs, u"E2"_qs, u"P9"_qs, {}, false},
                 {u"E001"_qs, DateAfterToday(1), u"C2"_qs, u"E2"_qs, u"P9"_qs, {}, true},
                 {u"E002"_qs, DateAfterToday(1), u"C2"_qs, u"E2"_qs, u"P9"_qs, {}, false},
             })
            db.AddAppointment(row);

        // YearEnd goes in first, so the expected order, Industry before Year end, cannot come from
        // the order of insertion.
        db.AddClientCustomField(u"YearEnd"_qs, u"Year end"_qs);
        db.AddClientCustomField(u"Industry"_qs, u"Industry"_qs);
        // Neither of these two may appear in the custom-field list: the first is the key of the
        // custom-field table, the second belongs to another table.
        db.Exec(u"INSERT INTO DDFIELDS VALUES ('CLNTCUS', 'clientid', 'Key')"_qs);
        db.Exec(u"INSERT INTO DDFIELDS VALUES ('CLIENT', 'Name1', 'Name')"_qs);
    }

    // The rows of the query, each as its columns' text joined by "|".
    static QStringList Rows(TAdsQuery& query, const QStringList& columns) {
        QStringList rows;
        // Reads from the current row on, so the query has to be freshly opened. An unset field
        // gives empty text: contact R7, without type and first name, reads "|R7|||Nofirst".
        for (; !query.Eof(); query.Next()) {
            QStringList values;
            for (const QString& column : columns)
                values.append(query.FieldByName(column).AsString());
            rows.append(values.join(QLatin1Char('|')));
        }
        // Closed here so that the caller can run the same query object again, as UnorderedRows
        // does with the module's qryGeneral.
        query.Close();
        return rows;
    }

    // The rows of a statement that does not order them, in an order of the test's own.
    QStringList UnorderedRows(const QString& statement, const QStringList& columns) {
        TAdsQuery& query = module->qryGeneral;
        query.SetSQL({statement});
        query.Open();
        QStringList rows = Rows(query, columns);
        // Sorted by the joined text, so an expected list has to be written in that order too.
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // The order of these two members matters: firm is made first, so its folder exists when the
    // module connects, and destroyed last, after the module has gone.
    TTempFirm firm{GetParam()};
    TConnectedModule module{firm.Folder()};
};

} // namespace

// Each test runs once per engine and carries the engine's printed name, so a failure tells which
// of the two differs.
INSTANTIATE_TEST_SUITE_P(Engines, StoredStatements,
                         ::testing::Values(TFirmEngine::Embedded, TFirmEngine::Server),
                         ::testing::PrintToStringParamName());

TEST_P(StoredStatements, TheModulesQueriesFindOpenProjectsAndTasksAndOrderTheContacts) {
    // P2 is left out as completed. The task query below leaves out T2 for the same reason, and T9
    // because its state is unset.
    module->qryProjects.Reopen({{u"ClientID"_qs, u"C1"_qs}, {u"Engagement"_qs, u"E1"_qs}});
    EXPECT_EQ(Rows(module->qryProjects, {u"Project"_qs, u"Name"_qs}),
              QStringList{u"P1|Year end"_qs});
    module->qryTasks.Reopen(
        {{u"ClientID"_qs, u"C1"_qs}, {u"Engagement"_qs, u"E1"_qs}, {u"Project"_qs, u"P1"_qs}});
    EXPECT_EQ(Rows(module->qryTasks, {u"TaskID"_qs, u"Name"_qs}), QStringList{u"T1|Prepare"_qs});
    // Z is 0x5A, a is 0x61 and É is 0xC9, hence Zed, al, Élise. An unset value sorts first on both
    // engines: R6 and R7 come before the letters, and R7, without a first name, before R6.
    module->qryContacts.Reopen({{u"ClientID"_qs, u"C1"_qs}, {u"Engagement"_qs, u"E1"_qs}});
    // By type letter, then by first name by character code: upper case, lower case, then "É".
    EXPECT_EQ(Rows(module->qryContacts, {u"PrimaryContact"_qs, u"ReferenceNumber"_qs,
                                         u"FirstName"_qs, u"MiddleName"_qs, u"LastName"_qs}),
              (QStringList{u"|R7|||Nofirst"_qs, u"|R6|Ann||Lee"_qs, u"O|R4|Zed||Adams"_qs,
                           u"O|R5|al||Brown"_qs, u"O|R3|\u00c9lise||Roy"_qs,
                           u"P|R1|Mary|J|Smith"_qs, u"p|R2|Bob||Jones"_qs}));
    module->qryWorkcodes.Open();
    EXPECT_EQ(module->qryWorkcodes.FieldByName(u"NumRows"_qs).AsInteger(), 3);
    module->qryWorkcodes.Close();
}

TEST_P(StoredStatements, AutoSelectFindsTheEmployeesOpenAppointmentsProjectsAndTasks) {
    const QStringList appointmentColumns{u"ClientID"_qs, u"Engagement"_qs, u"Project"_qs,
                                         u"TaskID"_qs,   u"Name1"_qs,      u"Name2"_qs};
    EXPECT_EQ(
        UnorderedRows(AppointmentStatement(u"E001"_qs, Today), appointmentColumns),
        (QStringList{u"C1|E1|P1|T1|Acm\u00e9|Tax"_qs, u"C2|E1|P1||Baker|"_qs, u"C9|E9|P1|||"_qs}));

    const QStringList projectColumns{u"ClientID"_qs, u"Engagement"_qs, u"Project"_qs, u"Name1"_qs,
                                     u"Name2"_qs};
    // The condition becomes part of the statement as SQL. With 1 = 1 the completed P2 is in the
    // result, with the second condition it is not.
    const struct {
        QString condition;
        QStringList rows;
    } projectCases[] = {
        {u"1 = 1"_qs,
         {u"C1|E1|P1|Acm\u00e9|Tax"_qs, u"C1|E1|P2|Acm\u00e9|Tax"_qs, u"C2|E1|P1|Baker|"_qs}},
        {u"PROJECT.Completed = 'F'"_qs, {u"C1|E1|P1|Acm\u00e9|Tax"_qs, u"C2|E1|P1|Baker|"_qs}},
    };
    for (const auto& c : projectCases)
        EXPECT_EQ(UnorderedRows(ProjectStatement(u"E001"_qs, c.condition), projectColumns), c.rows)
            << c.condition.toStdString();

    const QStringList taskColumns{u"ClientID"_qs, u"Engagement"_qs, u"Project"_qs,
                                  u"TaskID"_qs,   u"Name1"_qs,      u"Name2"_qs};
    // T9 is found with 1 = 1 but not with Completed = false, since in SQL a comparison with an
    // unset value is not true.
    const struct {
        QString condition;
        QStringList rows;
    } taskCases[] = {
        {u"1 = 1"_qs,
         {u"C1|E1|P1|T1|Acm\u00e9|Tax"_qs, u"C1|E1|P1|T2|Acm\u00e9|Tax"_qs,
          u"C1|E1|P1|T9|Acm\u00e9|Tax"_qs, u"C2|E2|P9|T3|Baker|Audit"_qs}},
        {u"TASK.Completed = false"_qs,
         {u"C1|E1|P1|T1|Acm\u00e9|Tax"_qs, u"C2|E2|P9|T3|Baker|Audit"_qs}},
    };
    for (const auto& c : taskCases)
        EXPECT_EQ(UnorderedRows(TaskStatement(u"E001"_qs, c.condition), taskColumns), c.rows)
            << c.condition.toStdString();
}

TEST_P(StoredStatements, RangesAndTheCustomFieldListReadTheSameOnBothEngines) {
    const auto clientsInRange = [this](const QString& partnerStart, const QString& partnerStop,
                                       const QString& managerStart, const QString& managerStop) {
        // A new tree for each range, so that no clients of an earlier one remain in it. If no
        // client is found the tree has no nodes, not even the fixed ones, and the list stays
        // empty.
        TCheckTree tree;
        AddContactClientsByRanges(*module, tree,
                                  {partnerStart, partnerStop, managerStart, managerStop});
        QStringList clients;
        // Below the three fixed nodes.
        for (int row = 3; row < tree.TopCount(); ++row)
            clients.append(tree.TopNode(row)->Key1() + QLatin1Char('/') +
                           tree.TopNode(row)->Key2());
        return clients;
    };
    // Empty manager bounds set no limit, so TEMPLATE is found although it has no manager.
    EXPECT_EQ(clientsInRange(u"P1"_qs, u"P1"_qs, {}, {}),
              (QStringList{u"C1/E1"_qs, u"C2/E2"_qs, u"TEMPLATE/TEMPL"_qs}));
    // The partner bounds are the wrong way round and still find the clients of P1. The manager
    // range leaves out TEMPLATE and C2/E1, which have no manager.
    EXPECT_EQ(clientsInRange(u"P2"_qs, u"P1"_qs, u"M1"_qs, u"M9"_qs),
              (QStringList{u"C1/E1"_qs, u"C2/E2"_qs}));

    // Made before the dialog, so that it is in place should a message box come up while the lists
    // are filled. The last check asks that none did.
    TModalAnswerer answerer;
    const TfrmContactOptions dialog(*module);
    const QComboBox& list = Child<QComboBox>(dialog, "ddCustom1");
    QStringList items;
    // Seven other items stand before the firm's custom fields in this list, so reading starts at
    // index 7.
    for (int i = 7; i < list.count(); ++i)
        items.append(list.itemText(i) + QLatin1Char('=') +
                     TfrmContactOptions::ContainerOf(list, i)->Value);
    EXPECT_EQ(items,
              (QStringList{u"Industry=CLNTCUS.Industry"_qs, u"Year end=CLNTCUS.YearEnd"_qs}));
    EXPECT_TRUE(answerer.Texts().isEmpty());
}

TEST_P(StoredStatements, ABackslashBeforeAQuoteInATypedValueChangesNothing) {
    if (GetParam() == TFirmEngine::Server) {
        // Backslashes escape in string literals where the server's default says so.
        const QString database = firm.Db.QueryOnServer(u"SELECT current_database()"_qs)[0][0];
        firm.Db.Exec(
            u"ALTER DATABASE \"%1\" SET standard_conforming_strings = off"_qs.arg(database));
        // A database's new default reaches only sessions opened after the change, so the module
        // has to connect again to run under it.
        module->AdsConn.SetIsConnected(false);
        module->AdsConn.SetIsConnected(true);
    }
    // The value has a single backslash before its quote. Doubling the quote alone would give x\'',
    // and where backslashes escape, \' is a plain character and the second quote ends the literal.
    // The rest, or 1=1, would then run as SQL and find every client.
    const QString group = u"x\\' or 1=1 --"_qs;
    TCheckTree tree;
    AddContactClientsByRanges(*module, tree, {.GroupStart = group, .GroupStop = group});
    EXPECT_EQ(tree.TopCount(), 0) << "no client";

    // No row belongs to an employee E999, so a row that came back could only be due to the text
    // after the quote.
    const QString empId = u"E999\\' OR true) --"_qs;
    const QStringList columns{u"ClientID"_qs};
    EXPECT_EQ(UnorderedRows(AppointmentStatement(empId, Today), columns), QStringList{});
    EXPECT_EQ(UnorderedRows(ProjectStatement(empId, u"1 = 1"_qs), columns), QStringList{});
    EXPECT_EQ(UnorderedRows(TaskStatement(empId, u"1 = 1"_qs), columns), QStringList{});
}
