/*
 * Sets up what the contact dialogs' tests run against: a small firm in a test database and a fake
 * help viewer. TContactsFirm fills the tables before it connects the module, adding the IDs out of
 * sorted order. TFakeViewer replaces PATH with its own folder while it lives, and its script
 * appends each call to a file that WaitForArguments polls.
 */
#include "ContactsFirm.h"

#include "HelpHook.h"
#include "TestSettings.h"

#include <QTest>

TContactsFirm::TContactsFirm() {
    WriteTestSettings({{QStringLiteral("LocalDataPath"), local_.path()}});
    firm_.Db.AddStaff(
        {QStringLiteral("E02"), QStringLiteral("Ann"), QString(), QStringLiteral("Smith")});
    firm_.Db.AddStaff(
        {QStringLiteral("E01"), QStringLiteral("Bob"), QString(), QStringLiteral("Young")});
    firm_.Db.AddStaff(
        {QStringLiteral("E03"), QStringLiteral("Cy"), QString(), QStringLiteral("Adler")});
    firm_.Db.AddOffice({QStringLiteral("NYC"), QStringLiteral("New York")});
    firm_.Db.AddOffice({QStringLiteral("BOS"), QStringLiteral("Boston")});
    firm_.Db.AddGroup({QStringLiteral("G2"), QStringLiteral("Audit")});
    firm_.Db.AddGroup({QStringLiteral("G1"), QStringLiteral("Tax")});
    module_ = std::make_unique<TConnectedModule>(firm_.Folder());
}

TContactsFirm::~TContactsFirm() = default;

void MoveToRowWith(TAdsTable& table, const char* field, const QString& value) {
    for (int row = 0; row < table.RecordCount(); ++row) {
        if (table.FieldAt(row, QString::fromLatin1(field)).AsString() == value) {
            table.SetRecNo(row);
            return;
        }
    }
    throw std::runtime_error("no row with " + value.toStdString());
}

TFakeViewer::TFakeViewer() : oldPath_(qgetenv("PATH")) {
    QFile file(QDir(dir_.path()).filePath(QStringLiteral("xchm")));
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the fake viewer");
    // The script needs no other program, as echo is built into the shell; PATH no longer leads to
    // any system tool.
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
    // The wait's result is dropped on purpose: after ten seconds the lines found so far are
    // returned, and the caller's comparison shows what is lacking.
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
