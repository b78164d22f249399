/*
 * Sets up a connected data module and an XML module on a temporary firm, and gives tests the means
 * to fill that firm, save a selection and open the dialog on it. A test adds its clients, projects
 * and tasks first, then calls StoreSelection, then Open: the selection is built from the firm's
 * rows, and Open loads what was saved. Both work through the shared module and xml members, which
 * exist only between SetUp and TearDown.
 */
#include "SelectionFixture.h"

#include "TestSettings.h"
#include "TreeFunctions.h"

#include <QLabel>
#include <QTest>

void SelectionFixture::SetUp() {
    // The path is written before the module is made, so that settings read from then on point to
    // the test's own folder.
    WriteTestSettings({{QStringLiteral("LocalDataPath"), local.path()}});
    module = std::make_unique<TConnectedModule>(firm.Folder());
    (*module)->UserEmpID = QStringLiteral("E001");
    (*module)->ProjectCondition = QStringLiteral("1 = 1");
    (*module)->TaskCondition = QStringLiteral("1 = 1");
    xml = std::make_unique<TXmlModule>(local.path(), (*module)->UserEmpID, Passphrase.toUtf8());
}

void SelectionFixture::TearDown() {
    // Taken down in the reverse order of SetUp. The settings are emptied at the end, so that the
    // path of this test's folder does not stay behind for the next one.
    xml.reset();
    module.reset();
    WriteTestSettings({});
}

std::unique_ptr<TfrmSelection> SelectionFixture::Open(TValidationTab::TClock clock) {
    // Options read as the call reads them, after the test has filled the firm.
    (*module)->GetFirmOptions();
    auto dialog = std::make_unique<TfrmSelection>(**module, *xml, nullptr, std::move(clock));
    dialog->LoadStoredSelection();
    return dialog;
}

void SelectionFixture::StoreSelection(
    const QList<std::pair<QString, QStringList>>& validationClients,
    const QStringList& contactClients) {
    (*module)->GetFirmOptions();
    TCheckTree validation;
    TCheckTree contacts;
    for (const auto& [client, projects] : validationClients) {
        // The client comes in with nothing checked (false), and the loop then checks just the
        // projects named. The contact clients below get true and need no such loop.
        TCheckTreeNode* node = AddValidationClient(**module, validation, QStringLiteral("Client"),
                                                   client, QStringLiteral("E1"), false);
        for (const QString& project : projects)
            CheckChildrenByKey(node, project, QString());
    }
    for (const QString& client : contactClients)
        AddContactClient(**module, contacts, QStringLiteral("Client"), client, QStringLiteral("E1"),
                         true);
    xml->SaveSelection((*module)->AdsConn.DatabaseFolder(), validation, contacts,
                       TContactOptions());
}

void SelectionFixture::AddClient(const QString& id, const QString& name) {
    // The engagement is E1 in each of these helpers and in StoreSelection, so a test can name a
    // client by its ID alone.
    firm.Db.AddClient({.ClientID = id, .Engagement = QStringLiteral("E1"), .Name1 = name});
}

void SelectionFixture::AddProject(const QString& client, const QString& project,
                                  const QString& inCharge) {
    firm.Db.AddProject({.ClientID = client,
                        .Engagement = QStringLiteral("E1"),
                        .Project = project,
                        .Name = QStringLiteral("Audit"),
                        .InCharge = inCharge});
}

void SelectionFixture::AddTask(const QString& client, const QString& project, const QString& task,
                               const QString& empId) {
    firm.Db.AddTask({.ClientID = client,
                     .Engagement = QStringLiteral("E1"),
                     .Project = project,
                     .TaskID = task,
                     .Name = QStringLiteral("Work"),
                     .EmpID = empId});
}

QPushButton* SelectionFixture::Button(const TfrmSelection& dialog, const char* name) {
    // A name that is not found fails the test but does not stop it; the caller then gets null.
    auto* button = dialog.findChild<QPushButton*>(QLatin1String(name));
    EXPECT_NE(button, nullptr) << name;
    return button;
}

QString SelectionFixture::LabelText(const TfrmSelection& dialog, const char* name) {
    const auto* label = dialog.findChild<QLabel*>(QLatin1String(name));
    EXPECT_NE(label, nullptr) << name;
    return label ? label->text() : QString();
}

void SelectionFixture::Click(const TfrmSelection& dialog, const char* name) {
    QTest::mouseClick(Button(dialog, name), Qt::LeftButton);
}

QStringList TreeLines(const TCheckTree& tree, const QString& (TCheckTreeNode::*label)() const) {
    QStringList lines;
    for (const TCheckTreeNode* node = tree.FirstNode(); node; node = node->NextNode()) {
        QString box;
        // Grey is asked before checked, so a partly checked node shows "[-]" whatever Checked()
        // says.
        if (node->ShowCheckbox())
            box = node->Grayed()    ? QStringLiteral("[-] ")
                  : node->Checked() ? QStringLiteral("[x] ")
                                    : QStringLiteral("[ ] ");
        // A checked node P1 at level 2 gives four blanks and then "[x] P1".
        lines.append(QString(node->Level() * 2, QLatin1Char(' ')) + box + (node->*label)());
    }
    return lines;
}
