#include "AutoSelectStatements.h"

#include <QStringList>
#include <QStringView>

namespace {

// The statements as the firm product keeps them, runs of blanks included; each %s is one
// placeholder.
constexpr char16_t AppointmentTemplate[] =
    u"SELECT DISTINCT    APPTMNT.ClientID, APPTMNT.Engagement, "
    u"APPTMNT.ProjectID AS Project,    APPTMNT.TaskID, CLIENT.Name1, "
    u"CLIENT.Name2  FROM    APPTMNT    LEFT JOIN CLIENT ON    (          "
    u"(APPTMNT.ClientID = Client.ClientID)     AND  (APPTMNT.Engagement = "
    u"Client.Engagement)    ) WHERE       (APPTMNT.EmpID = '%s')   AND "
    u"(APPTMNT.ApptDate >= '%s')   AND (APPTMNT.ApptDate <= '%s')   AND "
    u"((APPTMNT.Completed = False) OR (APPTMNT.Completed IS NULL))";
constexpr char16_t ProjectTemplate[] =
    u"SELECT DISTINCT    CLIENT.Name1, CLIENT.Name2,    PROJECT.ClientID, "
    u"PROJECT.Engagement, PROJECT.Project FROM    Project    LEFT JOIN Client "
    u"ON    (          (PROJECT.ClientID = CLIENT.ClientID)      AND "
    u"(PROJECT.Engagement = CLIENT.Engagement)    ) WHERE       "
    u"(PROJECT.ClientID <> 'TEMPLATE' AND PROJECT.Engagement <> 'TEMPL') AND   "
    u"(             (PROJECT.InCharge = '%s' OR PROJECT.TeamLeader = '%s')       "
    u") AND   (%s) ";
constexpr char16_t TaskTemplate[] =
    u"SELECT    CLIENT.Name1, CLIENT.Name2,    TASK.ClientID, "
    u"TASK.Engagement, TASK.Project, TASK.TaskID FROM    Task    LEFT JOIN "
    u"Client ON    (          (TASK.ClientID = CLIENT.ClientID)      AND "
    u"(TASK.Engagement = CLIENT.Engagement)    )WHERE         (TASK.EmpID = "
    u"'%s')   AND   (Task.ClientID <> 'TEMPLATE' AND Task.Engagement <> "
    u"'TEMPL')   AND   (%s) ";

// The value as the content of one SQL string literal.
QString Quoted(const QString& value) {
    QString quoted = value;
    return quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
}

// A host condition as it goes into the statement's parentheses: an empty or blank one means no
// condition, which "()" would not.
QString Condition(const QString& hostCondition) {
    return hostCondition.trimmed().isEmpty() ? QStringLiteral("1 = 1") : hostCondition;
}

QString DateText(QDate date) {
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// The statement with its "%s" placeholders replaced by the values in order; a value is never
// searched for placeholders itself.
QString FillPlaceholders(QStringView statement, const QStringList& values) {
    static constexpr QStringView Placeholder = u"%s";
    QString filled;
    qsizetype from = 0;
    for (const QString& value : values) {
        const qsizetype at = statement.indexOf(Placeholder, from);
        if (at < 0)
            break;
        filled += statement.mid(from, at - from);
        filled += value;
        from = at + Placeholder.size();
    }
    filled += statement.mid(from);
    return filled;
}

} // namespace

QString AppointmentStatement(const QString& empId, QDate today) {
    return FillPlaceholders(AppointmentTemplate,
                            {Quoted(empId), DateText(today), DateText(today.addDays(7))});
}

QString ProjectStatement(const QString& empId, const QString& projectCondition) {
    return FillPlaceholders(ProjectTemplate,
                            {Quoted(empId), Quoted(empId), Condition(projectCondition)});
}

QString TaskStatement(const QString& empId, const QString& taskCondition) {
    return FillPlaceholders(TaskTemplate, {Quoted(empId), Condition(taskCondition)});
}
