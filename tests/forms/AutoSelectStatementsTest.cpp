/*
 * Pins the exact SQL text that AppointmentStatement, ProjectStatement and TaskStatement build from
 * an employee, a date or a host's condition. Whole statements are compared character by character,
 * spacing included, so a change in layout fails here as much as a change in meaning. The later
 * tests look only at the part that varies: the closing condition and the two date bounds.
 */
#include "AutoSelectStatements.h"

#include <gtest/gtest.h>

namespace {

// The apostrophe makes the quoting visible: inside the SQL literals it must appear doubled, as
// 'O''Brien'.
const QString EmpID = QStringLiteral("O'Brien");

} // namespace

// Both bounds are inclusive, so eight days end seven after the start: 2004-12-28 gives 2005-01-04,
// which also crosses a year.
TEST(AutoSelectStatements, AppointmentsOfEightDaysForTheEmployeeAsOneLiteral) {
    EXPECT_EQ(AppointmentStatement(EmpID, QDate(2004, 12, 28)),
              QString::fromUtf16(
                  u"SELECT DISTINCT    APPTMNT.ClientID, APPTMNT.Engagement, APPTMNT.ProjectID A"
                  u"S Project,    APPTMNT.TaskID, CLIENT.Name1, CLIENT.Name2  FROM    APPTMNT   "
                  u" LEFT JOIN CLIENT ON    (          (APPTMNT.ClientID = Client.ClientID)     "
                  u"AND  (APPTMNT.Engagement = Client.Engagement)    ) WHERE       (APPTMNT.EmpI"
                  u"D = 'O''Brien')   AND (APPTMNT.ApptDate >= '2004-12-28')   AND (APPTMNT.Appt"
                  u"Date <= '2005-01-04')   AND ((APPTMNT.Completed = False) OR (APPTMNT.Complet"
                  u"ed IS NULL))"));
}

TEST(AutoSelectStatements, ProjectsWithTheHostsConditionUnchanged) {
    // A placeholder inside the host's condition is the host's text, not filled again.
    EXPECT_EQ(ProjectStatement(EmpID, QStringLiteral("Project.Kind = 'A%s'")),
              QString::fromUtf16(
                  u"SELECT DISTINCT    CLIENT.Name1, CLIENT.Name2,    PROJECT.ClientID, PROJECT."
                  u"Engagement, PROJECT.Project FROM    Project    LEFT JOIN Client ON    (     "
                  u"     (PROJECT.ClientID = CLIENT.ClientID)      AND (PROJECT.Engagement = CLI"
                  u"ENT.Engagement)    ) WHERE       (PROJECT.ClientID <> 'TEMPLATE' AND PROJECT"
                  u".Engagement <> 'TEMPL') AND   (             (PROJECT.InCharge = 'O''Brien' O"
                  u"R PROJECT.TeamLeader = 'O''Brien')       ) AND   (Project.Kind = 'A%s') "));
}

TEST(AutoSelectStatements, AnEmptyOrBlankConditionIsNoCondition) {
    // A null QString; the loop below adds the empty and the whitespace-only ones. The condition's
    // place is filled with 1 = 1, which holds for every row.
    EXPECT_EQ(TaskStatement(EmpID, QString()),
              QString::fromUtf16(
                  u"SELECT    CLIENT.Name1, CLIENT.Name2,    TASK.ClientID, TASK.Engagement, TAS"
                  u"K.Project, TASK.TaskID FROM    Task    LEFT JOIN Client ON    (          (TA"
                  u"SK.ClientID = CLIENT.ClientID)      AND (TASK.Engagement = CLIENT.Engagement"
                  u")    )WHERE         (TASK.EmpID = 'O''Brien')   AND   (Task.ClientID <> 'TEM"
                  u"PLATE' AND Task.Engagement <> 'TEMPL')   AND   (1 = 1) "));
    for (const char* blank : {"", " ", "  \t\r\n "}) {
        const QString condition = QLatin1String(blank);
        for (const QString& statement :
             {ProjectStatement(EmpID, condition), TaskStatement(EmpID, condition)}) {
            EXPECT_TRUE(statement.endsWith(QStringLiteral("AND   (1 = 1) ")))
                << statement.toStdString();
            // Empty parentheses would be a syntax error in the SQL.
            EXPECT_FALSE(statement.contains(QStringLiteral("()")));
        }
    }
}

// Each upper bound is the start plus seven days. From 2024-02-25 that is 2024-03-03, because 29
// February counts; in a common year it would be 4 March. Year 999 shows that years are padded to
// four digits.
TEST(AutoSelectStatements, DatesAcrossMonthAndLeapDay) {
    const struct {
        QDate Today;
        const char* From;
        const char* To;
    } cases[] = {
        {QDate(2005, 1, 31), "'2005-01-31'", "'2005-02-07'"},
        {QDate(2024, 2, 25), "'2024-02-25'", "'2024-03-03'"},
        {QDate(999, 3, 4), "'0999-03-04'", "'0999-03-11'"},
    };
    for (const auto& c : cases) {
        const QString statement = AppointmentStatement(QStringLiteral("E1"), c.Today);
        EXPECT_TRUE(statement.contains(QStringLiteral("ApptDate >= ") + QLatin1String(c.From)))
            << c.From;
        EXPECT_TRUE(statement.contains(QStringLiteral("ApptDate <= ") + QLatin1String(c.To)))
            << c.To;
    }
}
