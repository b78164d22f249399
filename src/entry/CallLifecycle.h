#pragma once

#include <QString>

struct THostArguments {
    QString DataPath;
    QString EmpID;
    QString ProjectCondition;
    QString TaskCondition;
};

// The data dictionary in the host's data path: one trailing separator of the path is dropped.
QString ConnectionPathFor(const QString& dataPath);

// One whole call: connect, read the firm options, show the selection, tear down in order.
// Every error is shown to the user here; nothing is thrown.
void RunHandheldDataSelection(const THostArguments& arguments) noexcept;
