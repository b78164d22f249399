#include "ContactDialogsSupport.h"

#include "AdsTable.h"
#include "HelpHook.h"
#include "LookupFirm.h"

#include <QFile>
#include <QTest>

void MoveToRowWith(TAdsTable& table, const char* field, const QString& value) {
    const int row = RowWith(table, field, value);
    if (row < 0)
        throw std::runtime_error("no row with " + value.toStdString());
    table.SetRecNo(row);
}

TFakeViewer::TFakeViewer() : oldPath_(qgetenv("PATH")) {
    QFile file(QDir(dir_.path()).filePath(QStringLiteral("xchm")));
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the fake viewer");
    file.write("#!/bin/sh\necho \"$*\" >> '" + Calls().toLocal8Bit() + "'\n");
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("PATH", dir_.path().toLocal8Bit());
}

TFakeViewer::~TFakeViewer() {
    qputenv("PATH", oldPath_);
}

QStringList TFakeViewer::WaitForArguments(int count) const {
    QStringList lines;
    static_cast<void>(QTest::qWaitFor(
        [&] {
            QFile file(Calls());
            lines = file.open(QIODevice::ReadOnly)
                        ? QString::fromLocal8Bit(file.readAll())
                              .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                        : QStringList();
            return lines.size() >= count;
        },
        10000));
    return lines;
}

QString TFakeViewer::HostTopic(int context) {
    return QStringLiteral("--contextid=%1 ").arg(context) + THelpHook::HostHelpFile();
}
