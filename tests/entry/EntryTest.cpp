// The export as a host reaches it: the real shared library, loaded at run time.
#include "CallLifecycle.h"
#include "DemoFirm.h"
#include "FileContent.h"
#include "FirmDatabase.h"
#include "HandheldExport.h"
#include "ModalAnswerer.h"
#include "ModuleFixture.h"
#include "TestSettings.h"
#include "ThrowawayCluster.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

namespace {

// The preferences file of a call whose local data path is `local`.
QString PrefFileIn(const QTemporaryDir& local) {
    // Both fixtures in this file use this, each with a local data folder of its own.
    return QDir(local.path()).filePath(QStringLiteral("PDA/pref.dat"));
}

// Calls the export inside the test process. Each test gets an empty local folder and a full set of
// settings; a test that needs a value to be missing writes the settings again, since each write
// replaces the former ones.
class EntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteTestSettings({{QStringLiteral("LocalDataPath"), local.path()},
                           {QStringLiteral("HandheldPassphrase"), QStringLiteral("entry-phrase")},
                           {QStringLiteral("DatabasePassword"), TestServerPassword}});
    }
    void TearDown() override { WriteTestSettings({}); }

    QString PrefFile() const { return PrefFileIn(local); }

    void Call(const QString& dataPath) {
        // The export gets only a pointer, so the bytes must outlive the call. E001 is the employee
        // whom the tests name in InCharge and EmpID, and the condition 1 = 1 holds for every row.
        const QByteArray path = dataPath.toLocal8Bit();
        Export()(path.constData(), "E001", "1 = 1", "1 = 1");
    }

    QTemporaryDir local;
};

} // namespace

// With "/" as separator, /data and /data/ both give /data/Ledgrove.ADD. Of the two at the end of
// /data// one is kept, which gives /data//Ledgrove.ADD.
TEST(ConnectionPath, OneTrailingSeparatorIsDropped) {
    const QString sep = QDir::separator();
    const QString dictionary = sep + QStringLiteral("Ledgrove.ADD");
    const struct {
        QString dataPath;
        QString connectionPath;
    } cases[] = {
        {sep + QStringLiteral("data"), sep + QStringLiteral("data") + dictionary},
        {sep + QStringLiteral("data") + sep, sep + QStringLiteral("data") + dictionary},
        {sep + QStringLiteral("data") + sep + sep, sep + QStringLiteral("data") + sep + dictionary},
        {QString(), dictionary},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConnectionPathFor(c.dataPath), c.connectionPath) << c.dataPath.toStdString();
}

TEST_F(EntryTest, AReachableFirmShowsNoMessageAndWritesThePreferences) {
    TTempFirm firm;
    // The dialog is closed as its close box would close it.
    TModalAnswerer answerer({}, [](QDialog& dialog) { dialog.close(); });
    Call(firm.Folder());
    // The same firm with a trailing separator, which must reach the same dictionary. It also shows
    // that a second call in one process works after the first has ended.
    Call(firm.Folder() + QDir::separator());
    EXPECT_EQ(answerer.Texts(), QStringList());
    // Each call shows the selection dialog modally.
    EXPECT_EQ(answerer.Dialogs(),
              (QStringList{QStringLiteral("frmSelection"), QStringLiteral("frmSelection")}));
    EXPECT_EQ(ReadAll(PrefFile()), QByteArray::fromHex("010101"));
}

TEST_F(EntryTest, AMissingPassphraseIsSaidOnceAndEndsTheCall) {
    TTempFirm firm;
    // Replaces the settings from SetUp, so the passphrase is now missing while the local data path
    // is still known.
    WriteTestSettings({{QStringLiteral("LocalDataPath"), local.path()}});
    TModalAnswerer answerer(PressOK);
    Call(firm.Folder());
    // Checked with ASSERT because first() on an empty list is not allowed.
    ASSERT_EQ(answerer.Texts().size(), 1);
    EXPECT_TRUE(answerer.Texts().first().contains(QStringLiteral("\"HandheldPassphrase\"")))
        << answerer.Texts().first().toStdString();
    // The preferences are written although the call ended early.
    EXPECT_EQ(ReadAll(PrefFile()), QByteArray::fromHex("010101"));
}

TEST_F(EntryTest, AnUnreachableFirmShowsTheTwoMessagesAndStillWritesThePreferences) {
    // The folder is made by hand because QFile would not create it, and the test needs a
    // preferences file that exists before the call.
    QDir(local.path()).mkdir(QStringLiteral("PDA"));
    QFile pref(PrefFile());
    ASSERT_TRUE(pref.open(QIODevice::WriteOnly));
    pref.write(QByteArray::fromHex("00"));
    pref.close();

    // A name inside the test's own new folder, so that nothing can be there.
    const QString missing = QDir(local.path()).filePath(QStringLiteral("no-firm"));
    TModalAnswerer answerer(PressOK);
    Call(missing);
    EXPECT_EQ(answerer.Texts(),
              (QStringList{QStringLiteral("Unable to connect to datapath: ") + missing +
                               QDir::separator() + QStringLiteral("Ledgrove.ADD"),
                           QStringLiteral("unable to open database file")}));
    // The file held one byte, 00, before the call. That byte is kept and the two that were missing
    // are added, while a call without an earlier file writes 010101.
    EXPECT_EQ(ReadAll(PrefFile()), QByteArray::fromHex("000101"));
}

TEST_F(EntryTest, NullArgumentsReadAsEmptyStrings) {
    // The empty data path names the dictionary at the root, which the call only tries to open
    // for reading; whatever it would resolve against the working folder stays in the test's own.
    const QString root = QDir::separator() + QStringLiteral("Ledgrove.ADD");
    // Without this check an existing file there could let the call connect, and the test at the
    // end that the call created nothing would mean little.
    ASSERT_FALSE(QFile::exists(root));
    const QString working = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(local.path()));
    // The working folder belongs to the whole process, so it is put back on every way out, a
    // failed ASSERT included.
    const auto back = qScopeGuard([&] { QDir::setCurrent(working); });
    TModalAnswerer answerer(PressOK);
    Export()(nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(answerer.Texts().size(), 2);
    EXPECT_EQ(answerer.Texts().first(), QStringLiteral("Unable to connect to datapath: ") + root);
    EXPECT_TRUE(QFile::exists(PrefFile()));
    EXPECT_FALSE(QFile::exists(root));
    // A file created under a relative name would have landed in this folder, so finding the PDA
    // folder alone shows that there was none.
    EXPECT_EQ(QDir(local.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("PDA")});
}

// The refusal arises while the call connects, so it takes the usual form of two boxes: first the
// data path that could not be reached, then the reason, which here names the settings file.
TEST_F(EntryTest, ASecretInASettingsFileOthersCanReadIsRefused) {
    TTempFirm firm;
    const QString settings =
        WriteTestSettings({{QStringLiteral("LocalDataPath"), local.path()},
                           {QStringLiteral("DatabasePassword"), LeakTestSecret}});
    QFile::setPermissions(settings, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ReadOther);
    TModalAnswerer answerer(PressOK);
    Call(firm.Folder());
    ASSERT_EQ(answerer.Texts().size(), 2);
    EXPECT_TRUE(
        answerer.Texts().first().startsWith(QStringLiteral("Unable to connect to datapath: ")));
    EXPECT_TRUE(answerer.Texts().last().contains(settings));
    // All the boxes are searched together, so the secret may not turn up in either of them.
    EXPECT_FALSE(answerer.Texts().join(u'\n').contains(LeakTestSecret));
}

// Starts two more calls while the first one is waiting in its message box. The one from the same
// thread is refused with a message, the one from another thread without any, and the first call
// then goes on to its second message.
TEST_F(EntryTest, ANestedCallIsRefusedAndTheRunningCallGoesOn) {
    const QString missing = QDir(local.path()).filePath(QStringLiteral("no-firm"));
    TModalAnswerer answerer(
        [&](QMessageBox& box, qsizetype index) {
            // The index counts the boxes. Only the first one starts the nested calls; the later
            // ones, among them the box of the nested call itself, are simply confirmed, or the
            // nesting would repeat.
            if (index != 0) {
                Press(box, QMessageBox::Ok);
                return;
            }
            // While the running call shows its first message: once from its own thread (the
            // host's timer), once from another thread.
            QTimer::singleShot(0, [&] {
                // This returns once its own refusal box has been answered, so the other thread
                // starts only after that.
                Call(missing);
                std::thread other([&] { Call(missing); });
                // The waiting thread serves no events here, so the call on the other thread has to
                // return without needing it.
                other.join();
                // The first box stays open until both nested calls are over, which keeps the
                // running call active all that time.
                Press(box, QMessageBox::Ok);
            });
        },
        [](QDialog& dialog) { dialog.close(); });
    Call(missing);
    // Two messages come from the running call and one from the refused call on its own thread. A
    // fourth would mean that the other thread's call had shown something.
    ASSERT_EQ(answerer.Texts().size(), 3);
    EXPECT_TRUE(answerer.Texts().at(0).startsWith(QStringLiteral("Unable to connect")));
    EXPECT_EQ(answerer.Texts().at(1),
              QStringLiteral("The PDA Data Selection is already open. Close it before you start "
                             "another one."));
    EXPECT_EQ(answerer.Texts().at(2), QStringLiteral("unable to open database file"));
    // The slot is free again afterwards.
    TTempFirm firm;
    // This firm can be reached, so a call that is let in adds no message and the count stays at 3.
    // A refusal would make it 4.
    Call(firm.Folder());
    EXPECT_EQ(answerer.Texts().size(), 3);
}

namespace {

// Every item of a view's model with its check state, depth first.
// Every node of a tree view, as its rows show them once its menu has opened them all: the text
// with the check state.
QStringList CheckedItems(QTreeView& view) {
    const QList<QAction*> actions = view.actions();
    const auto expandAll = std::find_if(actions.begin(), actions.end(), [](const QAction* action) {
        return action->text() == QStringLiteral("Expand all");
    });
    if (expandAll == actions.end()) {
        ADD_FAILURE() << "the tree has no Expand all";
        return {};
    }
    (*expandAll)->trigger();
    QStringList items;
    // The walk follows visible rows, hence the expanding first. A row without a check state ends
    // in a bare equals sign, as in "C1 - E1 Acme=", while a checked one ends in "=2".
    for (QModelIndex index = view.model()->index(0, 0); index.isValid();
         index = view.indexBelow(index))
        items.append(index.data().toString() + QLatin1Char('=') +
                     index.data(Qt::CheckStateRole).toString());
    return items;
}

// Adds the engine as a parameter to the settings and the local folder of EntryTest, so the same
// test body runs against an embedded firm and one on the server.
class EngineCallTest : public EntryTest, public ::testing::WithParamInterface<TFirmEngine> {};

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, EngineCallTest,
                         ::testing::Values(TFirmEngine::Embedded, TFirmEngine::Server),
                         ::testing::PrintToStringParamName());

// The first call selects by button and saves, and the second one only looks. Both use the same
// local folder, so what the second dialog shows has come from the saved file.
TEST_P(EngineCallTest, AutoSelectSavedThroughTheExportReadsBackTheSame) {
    TTempFirm firm(GetParam());
    firm.Db.AddClient({.ClientID = QStringLiteral("C1"),
                       .Engagement = QStringLiteral("E1"),
                       .NameSort = QStringLiteral("ACME"),
                       .Name1 = QStringLiteral("Acme")});
    // This client has no project or task for E001, so Auto Select must leave it out.
    firm.Db.AddClient({.ClientID = QStringLiteral("C2"),
                       .Engagement = QStringLiteral("E1"),
                       .NameSort = QStringLiteral("OTHER"),
                       .Name1 = QStringLiteral("Other")});
    firm.Db.AddProject({.ClientID = QStringLiteral("C1"),
                        .Engagement = QStringLiteral("E1"),
                        .Project = QStringLiteral("P1"),
                        .Name = QStringLiteral("Audit"),
                        .InCharge = QStringLiteral("E001")});
    firm.Db.AddTask({.ClientID = QStringLiteral("C1"),
                     .Engagement = QStringLiteral("E1"),
                     .Project = QStringLiteral("P1"),
                     .TaskID = QStringLiteral("T1"),
                     .Name = QStringLiteral("Fieldwork"),
                     .EmpID = QStringLiteral("E001")});
    QStringList selected;
    {
        // The buttons are pressed from the event loop, so that the boxes they show are answered.
        TModalAnswerer answerer(PressOK, [&](QDialog& dialog) {
            // The dialog is the timer's context, so the steps are dropped if it is gone before
            // they are due.
            QTimer::singleShot(0, &dialog, [&] {
                dialog.findChild<QPushButton*>(QStringLiteral("btnValidationAutoSelect"))->click();
                selected =
                    CheckedItems(*dialog.findChild<QTreeView*>(QStringLiteral("tvValidation")));
                dialog.findChild<QPushButton*>(QStringLiteral("btnSave"))->click();
                // Closed after saving, because closing with unsaved changes brings up a question.
                dialog.close();
            });
        });
        Call(firm.Folder());
        // A single dialog shows that neither Auto Select nor saving opened another one.
        EXPECT_EQ(answerer.Dialogs(), QStringList{QStringLiteral("frmSelection")});
    }
    // The same finds on both engines: the employee's project and task, not the other client.
    EXPECT_EQ(selected.mid(1),
              (QStringList{QStringLiteral("C1 - E1 Acme="), QStringLiteral("P1 - Audit=2"),
                           QStringLiteral("T1 - Fieldwork=2")}));
    EXPECT_TRUE(QFile::exists(QDir(local.path()).filePath(QStringLiteral("PDA/palm.dat"))));
    QStringList loaded;
    TModalAnswerer answerer({}, [&](QDialog& dialog) {
        // Read directly in the callback, without a timer, since no button is pressed here and so
        // no further box has to be answered.
        loaded = CheckedItems(*dialog.findChild<QTreeView*>(QStringLiteral("tvValidation")));
        dialog.close();
    });
    Call(firm.Folder());
    // Below the root, whose mark the loading dialog works out anew.
    EXPECT_EQ(loaded.mid(1), selected.mid(1));
}

// What a call on the demo firm selects: Auto Select on both tabs (all clients for the contacts),
// saved; then what the next call loads. Each as both trees' items with their marks.
struct TDemoSelection {
    QStringList Selected;
    QStringList Loaded;
    // Taken from the first of the two calls, the one that selects and saves.
    QStringList Messages;
};

// Runs the given call twice, so it has to reach the same firm and the same local folder each time;
// otherwise the second run would not load what the first one saved.
TDemoSelection SelectOnDemoFirm(const std::function<void()>& call) {
    const auto trees = [](const QDialog& dialog) {
        return CheckedItems(*dialog.findChild<QTreeView*>(QStringLiteral("tvValidation"))) +
               CheckedItems(*dialog.findChild<QTreeView*>(QStringLiteral("tvContacts")));
    };
    TDemoSelection selection;
    {
        TModalAnswerer answerer(PressOK, [&](QDialog& dialog) {
            // The contacts' Auto Select opens this dialog from within its click, so the callback
            // is entered again while the steps below are still running. Returning early keeps
            // those steps from being queued a second time.
            if (dialog.objectName() == QLatin1String("frmContactSelect")) {
                dialog.findChild<QRadioButton*>(QStringLiteral("rbSelectAll"))->setChecked(true);
                dialog.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
                return;
            }
            QTimer::singleShot(0, &dialog, [&] {
                dialog.findChild<QPushButton*>(QStringLiteral("btnValidationAutoSelect"))->click();
                dialog.findChild<QPushButton*>(QStringLiteral("btnContactsAutoSelect"))->click();
                // Taken after both Auto Selects and before saving, so it is the state that goes
                // into the file.
                selection.Selected = trees(dialog);
                dialog.findChild<QPushButton*>(QStringLiteral("btnSave"))->click();
                dialog.close();
            });
        });
        call();
        // Copied while the answerer still exists; the end of the scope destroys it together with
        // its texts.
        selection.Messages = answerer.Texts();
    }
    TModalAnswerer answerer({}, [&](QDialog& dialog) {
        selection.Loaded = trees(dialog);
        dialog.close();
    });
    call();
    return selection;
}

TEST_F(EntryTest, TheSameFirmOnEitherEngineGivesTheSameSelection) {
    // The demo firm, arranged around today's week as the call's Auto Select reads it.
    TDemoFirmOptions options{.Clients = 120, .Seed = 11, .Today = QDate::currentDate()};
    QTemporaryDir embedded;
    GenerateDemoFirm(embedded.path(), options);
    // Seed and day stay as they were, so both firms are generated from the same input and differ
    // only in the engine. The process number in the name keeps test runs that go on at the same
    // time apart.
    options.ServerUri =
        TestServerUri(QStringLiteral("demo_%1_both").arg(QCoreApplication::applicationPid()));
    options.ServerPassword = TestServerPassword;
    QTemporaryDir server;
    GenerateDemoFirm(server.path(), options);

    const TDemoSelection onFile = SelectOnDemoFirm([&] { Call(embedded.path()); });
    const TDemoSelection onServer = SelectOnDemoFirm([&] { Call(server.path()); });
    // The demo's week finds projects and tasks, and every client comes with its contacts.
    ASSERT_GT(onFile.Selected.size(), 120 * 3);
    // Compared as one text rather than as lists, because GoogleTest then prints a line-by-line
    // difference, which is far easier to read for hundreds of rows.
    const auto lines = [](const QStringList& items) {
        return items.join(QLatin1Char('\n')).toStdString();
    };
    EXPECT_EQ(lines(onServer.Selected), lines(onFile.Selected));
    EXPECT_EQ(onServer.Messages, onFile.Messages);
    // The marks of the validation root and of the fixed contact nodes are worked out anew by
    // the loading dialog; all else reads back as it was saved.
    const auto stored = [](QStringList items) {
        // Cuts the mark but keeps the name, so "All Primary Contacts=1" becomes "All Primary
        // Contacts". A missing or moved row would therefore still be noticed.
        for (QString& item : items)
            if (item.startsWith(QLatin1String("All ")))
                item = item.section(QLatin1Char('='), 0, 0);
        return items;
    };
    EXPECT_EQ(lines(stored(onFile.Loaded)), lines(stored(onFile.Selected)));
    // Here the marks are compared in full, because both sides were worked out by a loading dialog.
    EXPECT_EQ(lines(onServer.Loaded), lines(onFile.Loaded));
}

// Stops the database server between two steps of the open dialog. The failure has to arrive as a
// message box while the call still ends in the normal way, and the selection file from before must
// stay byte for byte the same.
TEST_F(EntryTest, AServerStoppedDuringTheCallIsAnErrorBoxAndLeavesPalmDatAsItWas) {
    // A cluster of the test's own, which it stops while the call runs.
    TThrowawayCluster cluster(QStringLiteral("stopped"));
    QTemporaryDir firmFolder;
    {
        TFirmDatabase firm = TFirmDatabase::CreateOnServer(
            firmFolder.path(), cluster.Uri(QStringLiteral("firm")), TestServerPassword);
        // Each client has a project in the charge of E001, so Auto Select puts rows into the tree
        // and there is a client to remove once the server is down.
        for (const QString& client : {QStringLiteral("C1"), QStringLiteral("C2")}) {
            firm.AddClient({.ClientID = client, .Engagement = QStringLiteral("E1")});
            firm.AddProject({.ClientID = client,
                             .Engagement = QStringLiteral("E1"),
                             .Project = QStringLiteral("P1"),
                             .InCharge = QStringLiteral("E001")});
        }
    }
    const QString palm = QDir(local.path()).filePath(QStringLiteral("PDA/palm.dat"));
    QDir(local.path()).mkdir(QStringLiteral("PDA"));
    {
        QFile file(palm);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Plain text that no save would produce, so any write to the file during the call shows up
        // in the comparison at the end.
        file.write("the selection saved before");
    }
    // Nothing is saved on the way out.
    TModalAnswerer answerer(
        [](QMessageBox& box, qsizetype) {
            // button() gives null when a box has no such button. The question about saving is
            // answered with No, so that an ordinary save cannot replace the file; the other boxes
            // get OK.
            QAbstractButton* no = box.button(QMessageBox::No);
            if (no && box.text().startsWith(QLatin1String("Save changes")))
                no->click();
            else
                Press(box, QMessageBox::Ok);
        },
        [&](QDialog& dialog) {
            QTimer::singleShot(0, &dialog, [&] {
                dialog.findChild<QPushButton*>(QStringLiteral("btnValidationAutoSelect"))->click();
                // Stopped after Auto Select has filled the tree, so the call already has a working
                // connection, and the next step that needs data is the one to fail.
                EXPECT_TRUE(cluster.Stop());
                // Removing a client counts the firm's work codes anew.
                auto* view = dialog.findChild<QTreeView*>(QStringLiteral("tvValidation"));
                // The remove button works on the current row. Row 0 is the root, so row 1 is
                // taken, which is a client.
                view->setCurrentIndex(view->model()->index(1, 0));
                dialog.findChild<QPushButton*>(QStringLiteral("btnValidationRemove"))->click();
                dialog.close();
            });
        });
    Call(firmFolder.path());
    // The server's failure is told in a message box and opens no further dialog.
    EXPECT_EQ(answerer.Dialogs(), QStringList{QStringLiteral("frmSelection")});
    ASSERT_FALSE(answerer.Texts().isEmpty());
    // The exact wording is left open; it is enough that the messages speak of the server.
    EXPECT_TRUE(answerer.Texts().join(QLatin1Char('\n')).contains(QLatin1String("server")))
        << answerer.Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ReadAll(palm), QByteArray("the selection saved before"));
}

namespace {

// A host program in a process of its own, with settings of its own, under the offscreen
// platform unless a test says otherwise.
class HostProgram : public ::testing::Test {
protected:
    // The values at the start are those of a failed run, so a result that was never filled in
    // cannot pass for a good one.
    struct TRun {
        bool finished = false;
        QProcess::ExitStatus status = QProcess::CrashExit;
        int exitCode = -1;
        QString out;
        QString err;
    };

    void SetUp() override {
        // The file lies in a folder of the fixture's own, and XDG_CONFIG_HOME sends the child
        // process there. The settings of the test process itself are neither used nor changed.
        WriteSettingsFile(SettingsFileIn(config_.path()),
                          {{QStringLiteral("LocalDataPath"), local_.path()},
                           {QStringLiteral("HandheldPassphrase"), QStringLiteral("host-phrase")}});
        environment_.insert(QStringLiteral("XDG_CONFIG_HOME"), config_.path());
        environment_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }

    TRun Run(const QString& program, const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(environment_);
        process.start(program, arguments);
        TRun run;
        // Waits for at most a minute. The result is also false when the program could not be
        // started.
        run.finished = process.waitForFinished(60000);
        if (!run.finished) {
            // A host that hangs is ended, and the second wait lets the process finish before its
            // output and exit code are read and the QProcess is destroyed.
            process.kill();
            process.waitForFinished();
        }
        run.status = process.exitStatus();
        run.exitCode = process.exitCode();
        run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
        run.err = QString::fromLocal8Bit(process.readAllStandardError());
        return run;
    }

    TRun RunHost(const QStringList& arguments) { return Run(QStringLiteral(PDA_HOST), arguments); }

    // A run that ended by itself, normally and with exit code 0.
    static void ExpectReturned(const TRun& run) {
        EXPECT_TRUE(run.finished) << "still running after a minute: " << run.err.toStdString();
        EXPECT_EQ(run.status, QProcess::NormalExit) << run.err.toStdString();
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    }

    QString PrefFile() const { return PrefFileIn(local_); }

    // A data path that holds no firm, inside the test's own folder.
    QString Unreachable() const { return QDir(local_.path()).filePath(QStringLiteral("no-firm")); }
    // The two messages of a call on the unreachable data path, as written to standard error
    // under the application's name.
    QString UnreachableMessages(const QString& application) const {
        // The two messages are built as one text with line breaks, so a search for it also shows
        // that they come in this order with nothing between them.
        return application + QStringLiteral(": Unable to connect to datapath: ") + Unreachable() +
               QStringLiteral("/Ledgrove.ADD\n") + application +
               QStringLiteral(": unable to open database file\n");
    }

    // Starts as a copy of the test's own environment, to which SetUp and the tests add or remove
    // single variables before they run a program.
    QProcessEnvironment environment_ = QProcessEnvironment::systemEnvironment();
    QTemporaryDir local_;

private:
    QTemporaryDir config_;
};

} // namespace

// Both calls happen in one host process, so whatever the library sets up for the first must still
// work, or be set up again, for the second.
TEST_F(HostProgram, CallsTheExportTwiceInOneProcessWithTheLibrarysOwnApplication) {
    TTempFirm firm;
    const TRun run =
        RunHost({QStringLiteral("--data-path"), firm.Folder(), QStringLiteral("--emp-id"),
                 QStringLiteral("E001"), QStringLiteral("--repeat"), QStringLiteral("2")});
    ExpectReturned(run);
    EXPECT_EQ(ReadAll(PrefFile()), QByteArray::fromHex("010101"));
}

TEST_F(HostProgram, AScreenshotPicturesTheDialogAndClosesItWithItsQuestionAnswered) {
    TTempFirm firm;
    firm.Db.AddClient({.ClientID = QStringLiteral("C1"),
                       .Engagement = QStringLiteral("E1"),
                       .Name1 = QStringLiteral("Acme")});
    // An appointment of E001 for today gives Auto Select something to find. Without a change to
    // the selection, closing the dialog would not ask whether to save.
    firm.Db.AddAppointment({.EmpID = QStringLiteral("E001"),
                            .ApptDate = QDate::currentDate().toString(Qt::ISODate),
                            .ClientID = QStringLiteral("C1"),
                            .Engagement = QStringLiteral("E1"),
                            .Completed = false});
    // A shown window loads the input method plugin, which the host unloads with its application;
    // LeakSanitizer cannot read that plugin's thread-local storage afterwards and stops the
    // process at exit. The test needs no input method.
    environment_.insert(QStringLiteral("QT_IM_MODULE"), QStringLiteral("none"));
    // A platform whose windows someone could watch, as the picture's taker does.
    environment_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("vnc:port=0"));
    QTemporaryDir pictures;
    const QString picture = QDir(pictures.path()).filePath(QStringLiteral("selection.png"));
    const TRun run =
        RunHost({QStringLiteral("--data-path"), firm.Folder(), QStringLiteral("--emp-id"),
                 QStringLiteral("E001"), QStringLiteral("--screenshot"), picture,
                 QStringLiteral("--press"), QStringLiteral("btnValidationAutoSelect")});
    ExpectReturned(run);
    const QImage image(picture);
    // Lower bounds, since the style and fonts may make the window larger. A picture that is
    // missing or cannot be read loads as an image of width 0 and fails here too.
    EXPECT_GE(image.width(), 519);
    EXPECT_GE(image.height(), 391);
    // Auto Select changed the selection; closing asked, and its default answer saved it.
    EXPECT_TRUE(run.err.contains(
        QStringLiteral("Norvane Handheld: Save changes to data selection? (answered Yes)")))
        << run.err.toStdString();
    // Yes saved the selection.
    EXPECT_TRUE(QFile::exists(QFileInfo(PrefFile()).dir().filePath(QStringLiteral("palm.dat"))))
        << run.err.toStdString();
}

// The data path cannot be reached, so the call ends before any dialog is there to be pictured.
TEST_F(HostProgram, AScreenshotOfADialogThatNeverCameUpIsAFailure) {
    QTemporaryDir pictures;
    const QString picture = QDir(pictures.path()).filePath(QStringLiteral("selection.png"));
    const TRun run = RunHost(
        {QStringLiteral("--data-path"), Unreachable(), QStringLiteral("--screenshot"), picture});
    ASSERT_TRUE(run.finished);
    // Checked one by one instead of with ExpectReturned, because this host should end by itself
    // but with exit code 1.
    EXPECT_EQ(run.status, QProcess::NormalExit) << run.err.toStdString();
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(
        run.err.contains(QStringLiteral("The dialog was never shown, so no picture was taken.")))
        << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(picture));
}

TEST_F(HostProgram, MessagesThatNoOneCanSeeGoToStandardErrorAndTheCallReturns) {
    for (const char* platform : {"offscreen", "minimal"}) {
        environment_.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(platform));
        // Removed before each run, or the file from the first platform would satisfy the check for
        // the second.
        QFile::remove(PrefFile());
        const TRun run = RunHost({QStringLiteral("--data-path"), Unreachable()});
        ExpectReturned(run);
        // The messages carry the application's name, which is pdaselect here and pda-host when the
        // host runs unattended, as in the next test.
        EXPECT_TRUE(run.err.contains(UnreachableMessages(QStringLiteral("pdaselect"))))
            << platform << ": " << run.err.toStdString();
        EXPECT_EQ(ReadAll(PrefFile()), QByteArray::fromHex("010101")) << platform;
    }
}

TEST_F(HostProgram, AnUnattendedHostGetsTheMessagesOnStandardErrorOnAnyPlatform) {
    // A platform that shows windows (to a VNC viewer, on a port of its own choosing).
    environment_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("vnc:port=0"));
    const TRun run =
        RunHost({QStringLiteral("--unattended"), QStringLiteral("--data-path"), Unreachable()});
    ExpectReturned(run);
    EXPECT_TRUE(run.err.contains(UnreachableMessages(QStringLiteral("pda-host"))))
        << run.err.toStdString();
}

// The firm can be reached here, so the call would go on to show its dialog and wait for a user who
// cannot see it. It has to return and say so on standard error instead; a call that waited would
// run into the time limit of Run.
TEST_F(HostProgram, AnUnattendedHostOnAPlatformNoOneCanSeeIsNotLeftWaiting) {
    TTempFirm firm;
    for (const char* platform : {"offscreen", "minimal"}) {
        environment_.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(platform));
        const TRun run =
            RunHost({QStringLiteral("--unattended"), QStringLiteral("--data-path"), firm.Folder(),
                     QStringLiteral("--emp-id"), QStringLiteral("E001")});
        ExpectReturned(run);
        EXPECT_TRUE(run.err.contains(QStringLiteral("PDA Data Selection: not shown: no one can see "
                                                    "a window on the platform \"%1\"")
                                         .arg(QString::fromLatin1(platform))))
            << platform << ": " << run.err.toStdString();
    }
}

TEST_F(HostProgram, WithoutADisplayTheCallReturnsAndSaysWhy) {
    // QT_QPA_PLATFORM has to go as well, since SetUp chose the offscreen platform, which needs no
    // display.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment_.remove(QString::fromLatin1(name));
    const TRun run = RunHost({QStringLiteral("--data-path"), Unreachable()});
    ExpectReturned(run);
    EXPECT_TRUE(run.err.contains(
        QStringLiteral("pdaselect: the PDA Data Selection cannot be shown: no display could be "
                       "opened with the platform \"xcb\"")))
        << run.err.toStdString();
    // The call gives up before it tries the data path, so the missing display is the one reason
    // given.
    EXPECT_FALSE(run.err.contains(QStringLiteral("Unable to connect"))) << run.err.toStdString();
}

TEST_F(HostProgram, OnlyTheThreadOfTheFirstApplicationIsServed) {
    // Both threads would name the unreachable path if they were served, so the count of that
    // message tells the cases apart: 2 if both were, 0 if neither was.
    const TRun run =
        Run(QStringLiteral(WORKER_THREAD_HOST), {QStringLiteral(PDASELECT_LIBRARY), Unreachable()});
    ExpectReturned(run);
    // The worker's call is shown; the main thread's is refused without a word.
    EXPECT_EQ(run.err.count(QStringLiteral("Unable to connect to datapath")), 1)
        << run.err.toStdString();
}

TEST_F(HostProgram, AHostWithoutAQApplicationIsToldWhyNothingWasShown) {
    // Kind is the argument that chooses the application object in the host program, and
    // Application is the class name expected in the message.
    const struct {
        const char* Kind;
        const char* Application;
    } hosts[] = {{"core", "QCoreApplication"}, {"gui", "QGuiApplication"}};
    for (const auto& host : hosts) {
        const TRun run =
            Run(QStringLiteral(NON_WIDGET_HOST),
                {QString::fromLatin1(host.Kind), QStringLiteral(PDASELECT_LIBRARY), Unreachable()});
        ExpectReturned(run);
        // Other lines on standard error, such as warnings from Qt, are left out. What remains must
        // be exactly one line, so a message given twice fails too.
        const QStringList lines = run.err.split(u'\n').filter(QStringLiteral("pdaselect"));
        EXPECT_EQ(lines,
                  QStringList{QStringLiteral("pdaselect: the PDA Data Selection cannot be shown: "
                                             "the host's application object is a %1, not a "
                                             "QApplication, which windows with controls need.")
                                  .arg(QLatin1String(host.Application))})
            << run.err.toStdString();
    }
}

TEST_F(HostProgram, HelpNamesTheProgram) {
    const TRun run = RunHost({QStringLiteral("--help")});
    ExpectReturned(run);
    // The help goes to standard output, unlike the messages, and names the program by the path it
    // was started with.
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("Usage: ") + QStringLiteral(PDA_HOST) +
                                   QStringLiteral(" [options]\n")))
        << run.out.toStdString();
}
