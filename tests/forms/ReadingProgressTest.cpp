// A step that reads the firm database for long: the progress window shows it, the other windows
// wait, and each way to cancel ends the step while the dialog stays as it was before it.
#include "ModalAnswerer.h"
#include "ModuleFixture.h"
#include "SelectionFixture.h"
#include "TestSettings.h"
#include "dmXml.h"
#include "formReadingProgress.h"
#include "formSelection.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using TCancel = std::function<void(TfrmSelection& selection, TfrmReadingProgress& progress)>;

void PressCancel(TfrmSelection&, TfrmReadingProgress& progress) {
    auto* cancel = progress.findChild<QPushButton*>(QStringLiteral("btnCancel"));
    if (!cancel) {
        // Ended all the same, so that the step returns and the test fails instead of hanging.
        ADD_FAILURE() << "the progress window has no btnCancel";
        progress.reject();
        return;
    }
    QTest::mouseClick(cancel, Qt::LeftButton);
}

// How the user cancels, on which engine.
struct TCancelCase {
    const char* name;
    TFirmEngine engine;
    TCancel cancel;
};

void PrintTo(const TCancelCase& c, std::ostream* out) {
    *out << c.name;
}

const TCancelCase CancelCases[] = {
    {"TheCancelButton", TFirmEngine::Server, &PressCancel},
    {"TheSelectionDialogsCloseBox", TFirmEngine::Server,
     [](TfrmSelection& selection, TfrmReadingProgress&) {
         selection.close();
     }},
    {"TheProgressWindowsCloseBox", TFirmEngine::Server,
     [](TfrmSelection&, TfrmReadingProgress& progress) {
         progress.close();
     }},
    {"TheEscapeKey", TFirmEngine::Server,
     [](TfrmSelection&, TfrmReadingProgress& progress) {
         QTest::keyClick(&progress, Qt::Key_Escape);
     }},
    {"TheCancelButtonOnTheEmbeddedEngine", TFirmEngine::Embedded, &PressCancel},
};

// A task condition that keeps the engine busy far longer than the test.
QString EndlessCondition(TFirmEngine engine) {
    return engine == TFirmEngine::Server
               ? QStringLiteral("pg_sleep(30) IS NOT NULL")
               : QStringLiteral("(WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c "
                                "WHERE n < 300000000) SELECT count(*) FROM c) > 0");
}

TfrmReadingProgress* ShownProgressWindow() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* progress = qobject_cast<TfrmReadingProgress*>(window);
            progress && progress->isVisible())
            return progress;
    return nullptr;
}

// The call's objects over a firm whose task condition runs longer than the test.
class ReadingProgress : public ::testing::TestWithParam<TCancelCase> {
protected:
    void SetUp() override {
        WriteTestSettings({{QStringLiteral("LocalDataPath"), local.path()},
                           {QStringLiteral("DatabaseStatementTimeout"), 20}});
        firm.Db.AddClient({.ClientID = QStringLiteral("C1"),
                           .Engagement = QStringLiteral("E1"),
                           .Name1 = QStringLiteral("Acme")});
        firm.Db.AddProject({.ClientID = QStringLiteral("C1"),
                            .Engagement = QStringLiteral("E1"),
                            .Project = QStringLiteral("P1"),
                            .Name = QStringLiteral("Audit"),
                            .InCharge = QStringLiteral("E001")});
        // The task statement's condition is met only on a row.
        firm.Db.AddTask({.ClientID = QStringLiteral("C1"),
                         .Engagement = QStringLiteral("E1"),
                         .Project = QStringLiteral("P1"),
                         .TaskID = QStringLiteral("T1"),
                         .Name = QStringLiteral("Work"),
                         .EmpID = QStringLiteral("E001")});
        module = std::make_unique<TConnectedModule>(firm.Folder());
        (*module)->UserEmpID = QStringLiteral("E001");
        (*module)->ProjectCondition = QStringLiteral("1 = 1");
        (*module)->TaskCondition = EndlessCondition(GetParam().engine);
        xml = std::make_unique<TXmlModule>(local.path(), (*module)->UserEmpID, "passphrase");
    }
    void TearDown() override {
        xml.reset();
        module.reset();
        WriteTestSettings({});
    }

    QTemporaryDir local;
    TTempFirm firm{GetParam().engine};
    std::unique_ptr<TConnectedModule> module;
    std::unique_ptr<TXmlModule> xml;
};

} // namespace

TEST_P(ReadingProgress, ALongAutoSelectShowsItsStepAndEndsWhenCancelledKeepingWhatCameBefore) {
    TModalAnswerer answerer(PressOK);
    TfrmSelection dialog(**module, *xml);
    dialog.show();
    // Its buttons work once the window is up and the stored selection read.
    QCoreApplication::processEvents();
    QString shownStep;
    bool othersWaited = false;
    int cancels = 0;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        TfrmReadingProgress* progress = ShownProgressWindow();
        if (!progress || cancels > 0)
            return;
        if (const auto* step = progress->findChild<QLabel*>(QStringLiteral("lblStep")))
            shownStep = step->text();
        othersWaited = !dialog.isEnabled();
        ++cancels;
        GetParam().cancel(dialog, *progress);
    });
    watcher.start(5);
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("btnValidationAutoSelect")),
                      Qt::LeftButton);

    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(shownStep, QStringLiteral("Auto Select: tasks"));
    EXPECT_TRUE(othersWaited);
    EXPECT_EQ(ShownProgressWindow(), nullptr);
    EXPECT_TRUE(dialog.isEnabled());
    EXPECT_TRUE(dialog.isVisible()) << "a close box while reading cancels and closes nothing";
    // The cancelled step ends as a failed one does: one box that says so.
    ASSERT_EQ(answerer.Texts().size(), 1);
    EXPECT_TRUE(answerer.Texts().first().startsWith(
        QStringLiteral("Auto Select: tasks did not complete.\n\nReading the firm database was "
                       "cancelled")))
        << answerer.Texts().first().toStdString();
    // The project statement ran before the cancelled one; its client stays.
    EXPECT_EQ(TreeLines(dialog.ValidationTree()).mid(1),
              QStringList({QStringLiteral("  C1 - E1 Acme"), QStringLiteral("    [x] P1 - Audit"),
                           QStringLiteral("      [ ] T1 - Work")}));
}

INSTANTIATE_TEST_SUITE_P(Ways, ReadingProgress, ::testing::ValuesIn(CancelCases),
                         [](const auto& c) { return std::string(c.param.name); });
