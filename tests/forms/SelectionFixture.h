#pragma once

#include "ModalAnswerer.h"
#include "ModuleFixture.h"
#include "QtPrinting.h"
#include "dmXml.h"
#include "formSelection.h"

#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A tree as lines in pre-order: indented two blanks a level, "[x] " checked, "[ ] " unchecked,
// "[-] " grey where a box is shown, then the node's label (its Text, or another of its strings).
QStringList TreeLines(const TCheckTree& tree,
                      const QString& (TCheckTreeNode::*label)() const = &TCheckTreeNode::Text);

// A firm of the test's own with its settings, a connected data module and the XML module, as a
// call has them when it creates the selection dialog.
class SelectionFixture : public ::testing::Test {
protected:
    static inline const QString Passphrase = QStringLiteral("selection-test-passphrase");

    void SetUp() override;
    void TearDown() override;

    // The dialog as the call has it once it is up: the stored selection loaded. The clock gives
    // the date of today.
    std::unique_ptr<TfrmSelection> Open(TValidationTab::TClock clock = QDate::currentDate);
    // Saves a selection for the user: the clients with the given checked projects, the
    // contact clients with every entry checked.
    void StoreSelection(const QList<std::pair<QString, QStringList>>& validationClients,
                        const QStringList& contactClients = {});

    void AddClient(const QString& id, const QString& name = QStringLiteral("Client"));
    void AddProject(const QString& client, const QString& project,
                    const QString& inCharge = QString());
    void AddTask(const QString& client, const QString& project, const QString& task,
                 const QString& empId = QString());

    QString PalmFile() const { return TXmlModule::PalmFile(local.path()); }

    static QPushButton* Button(const TfrmSelection& dialog, const char* name);
    static QString LabelText(const TfrmSelection& dialog, const char* name);
    static void Click(const TfrmSelection& dialog, const char* name);

    QTemporaryDir local;
    TTempFirm firm;
    std::unique_ptr<TConnectedModule> module;
    std::unique_ptr<TXmlModule> xml;
};
