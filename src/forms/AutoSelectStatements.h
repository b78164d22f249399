#pragma once

#include <QDate>
#include <QString>

// The three statements of Auto Select, filled in. An employee ID goes in as an SQL string
// literal (its quotes doubled); a host condition goes in as the host wrote it, in the
// statement's parentheses, and an empty or blank one as a condition that every row meets.

// The employee's open appointments from today to seven days after today, both included.
QString AppointmentStatement(const QString& empId, QDate today);
// The projects that the employee is in charge of or leads, under the host's condition.
QString ProjectStatement(const QString& empId, const QString& projectCondition);
// The employee's tasks, under the host's condition.
QString TaskStatement(const QString& empId, const QString& taskCondition);
