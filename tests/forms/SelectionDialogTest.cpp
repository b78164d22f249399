// The selection dialog as a whole: creation with the stored selection, the size estimates,
// saving, the ways of closing and their question, help.
#include "DataDocument.h"
#include "FileContent.h"
#include "HelpHook.h"
#include "PugiAllocations.h"
#include "Reaper.h"
#include "SelectionFixture.h"
#include "TreeNodes.h"
#include "fcTreeView.h"
#include "formReadingProgress.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

// The tests here follow one order: rows go into the firm's database, StoreSelection writes
// palm.dat, and then the dialog is opened, since it reads both once its window is up.
class SelectionDialog : public SelectionFixture {
protected:
    // A stored selection of client C1 with its project P1 checked, and the firm's options read.
    void StoreOneCheckedProject() {
        AddClient(QStringLiteral("C1"));
        AddProject(QStringLiteral("C1"), QStringLiteral("P1"));
        // The stored selection names the project by the same client and project keys as the rows
        // above, so the load finds a row for each stored key.
        StoreSelection({{QStringLiteral("C1"), {QStringLiteral("P1")}}});
        (*module)->GetFirmOptions();
    }
};

// The first project of the first client, unchecked: a user's change.
void ToggleFirstProject(const TfrmSelection& dialog) {
    // The path {0, 0, 0} is the root, its first client and that client's first project, so the
    // tree must already be loaded with at least one project. The toggle flips the box: a project
    // stored as checked becomes unchecked, one stored as unchecked becomes checked, and a second
    // call puts the first state back.
    TCheckTree& tree = dialog.ValidationTree();
    tree.ToggleCheckbox(NodeAt(tree, {0, 0, 0}));
}

} // namespace

TEST_F(SelectionDialog, OpenedAndClosedWithoutChangeAsksNothingAndWritesNothing) {
    // It stands before Open so that a box shown during the load would be recorded too. The empty
    // list of texts at the end therefore covers the load as well as the closing.
    TModalAnswerer answerer;
    auto dialog = Open();
    dialog->show();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("PDA Data Selection"));
    EXPECT_EQ(dialog->findChild<QTabWidget*>(QStringLiteral("pcSelections"))->currentWidget(),
              dialog->findChild<QWidget*>(QStringLiteral("tabValidation")));
    EXPECT_EQ(LabelText(*dialog, "lblValidationSize"), QStringLiteral("0 kb"));
    EXPECT_EQ(LabelText(*dialog, "lblContactSize"), QStringLiteral("0 kb"));
    // With nothing stored there is no change to save and no node to remove, so these three buttons
    // start disabled.
    EXPECT_FALSE(Button(*dialog, "btnSave")->isEnabled());
    EXPECT_FALSE(Button(*dialog, "btnValidationRemove")->isEnabled());
    EXPECT_FALSE(Button(*dialog, "btnContactsRemove")->isEnabled());
    // The caption stays Cancel until a save has succeeded in this dialog; the save tests below
    // check the change to Close.
    EXPECT_EQ(Button(*dialog, "btnClose")->text(), QStringLiteral("Cancel"));
    EXPECT_FALSE(dialog->ValidationTab().Busy());
    const TContactOptions& options = dialog->ContactsTab().ContactOptions();
    EXPECT_FALSE(options.IncludeNote || options.UseClientInfo);

    Click(*dialog, "btnClose");
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(answerer.Texts(), QStringList());
    // This test stores no selection, so the file's absence is enough to show that neither opening
    // nor closing wrote one.
    EXPECT_FALSE(QFile::exists(PalmFile()));
}

TEST_F(SelectionDialog, TheStoredSelectionIsLoadedSortedWithRootStatesAndSizes) {
    for (int i = 0; i < 10; ++i)
        firm.Db.AddWorkcode({.Workcode = QStringLiteral("W%1").arg(i)});
    // C2 is added and stored ahead of C1. Finding C1 in the first place below therefore shows that
    // the load sorts, and does not just keep the stored order.
    AddClient(QStringLiteral("C2"));
    AddClient(QStringLiteral("C1"));
    AddProject(QStringLiteral("C1"), QStringLiteral("P1"));
    AddProject(QStringLiteral("C1"), QStringLiteral("P2"));
    firm.Db.AddContact({.ClientID = QStringLiteral("C1"),
                        .Engagement = QStringLiteral("E1"),
                        .ReferenceNumber = QStringLiteral("7"),
                        .PrimaryContact = QStringLiteral("P"),
                        .FirstName = QStringLiteral("Ann"),
                        .LastName = QStringLiteral("Lee")});
    // C1 has projects P1 and P2 but only P1 is stored, which makes the root grey. C2 has no
    // project and adds its client bytes alone. The second argument lists the clients whose
    // contacts are selected.
    StoreSelection({{QStringLiteral("C2"), {}}, {QStringLiteral("C1"), {QStringLiteral("P1")}}},
                   {QStringLiteral("C1")});

    auto dialog = Open();
    TCheckTree& tree = dialog->ValidationTree();
    TCheckTreeNode* root = NodeAt(tree, {0});
    // An assert, because the paths below go through the root's children.
    ASSERT_EQ(root->ChildCount(), 2);
    EXPECT_EQ(NodeAt(tree, {0, 0})->Key1(), QStringLiteral("C1"));
    EXPECT_EQ(tree.Selected(), root);
    EXPECT_TRUE(root->Expanded());
    // One of two projects checked: grey.
    EXPECT_TRUE(root->Grayed());
    // 2 clients, one checked project, the section with 10 work codes.
    EXPECT_EQ(dialog->ValidationTab().ValidationSize(), 2 * 194 + 95 + 806 + 740);
    // The sum is 388 + 95 + 806 + 740 = 2029 bytes. That is just under 2048, so the label rounds
    // down to 1 kb.
    EXPECT_EQ(LabelText(*dialog, "lblValidationSize"), QStringLiteral("1 kb"));
    // General and Ann Lee checked: 2000 bytes.
    EXPECT_EQ(dialog->ContactsTab().ContactSize(), 2000);
    TCheckTree& contacts = dialog->ContactsTree();
    EXPECT_EQ(contacts.Selected(), contacts.FirstNode());
    // The three nodes read below must exist before TopNode is asked for them.
    ASSERT_GE(contacts.TopCount(), 3);
    EXPECT_TRUE(contacts.TopNode(0)->Checked());
    EXPECT_TRUE(contacts.TopNode(1)->Checked());
    // No other contacts at all: unchecked, not grey.
    EXPECT_FALSE(contacts.TopNode(2)->Checked() || contacts.TopNode(2)->Grayed());
    // Filling the trees and setting their checks from the file does not count as a user's change.
    // If it did, closing an untouched dialog would ask to save.
    EXPECT_FALSE(dialog->Modified());
    // The root is selected after the load, so there is something to remove; with the empty tree of
    // the first test this button is disabled.
    EXPECT_TRUE(Button(*dialog, "btnValidationRemove")->isEnabled());
}

// The same parts as in the sum of the test above, but with one client and no checked project: 194
// + 806 + 740 = 1740 bytes. An unchecked project adds nothing, although it is shown in the tree.
TEST_F(SelectionDialog, OneClientWithoutCheckedProjectIs1740BytesWithTenWorkcodes) {
    for (int i = 0; i < 10; ++i)
        firm.Db.AddWorkcode({.Workcode = QStringLiteral("W%1").arg(i)});
    AddClient(QStringLiteral("C1"));
    AddProject(QStringLiteral("C1"), QStringLiteral("P1"));
    // The client is stored with an empty project list. P1 still comes into the tree from the
    // firm's database, unchecked.
    StoreSelection({{QStringLiteral("C1"), {}}});
    auto dialog = Open();
    EXPECT_EQ(dialog->ValidationTab().ValidationSize(), 1740);
    EXPECT_EQ(LabelText(*dialog, "lblValidationSize"), QStringLiteral("1 kb"));
    // Nothing checked: the root is unchecked and not grey.
    EXPECT_FALSE(NodeAt(dialog->ValidationTree(), {0})->Checked());
    EXPECT_FALSE(NodeAt(dialog->ValidationTree(), {0})->Grayed());
}

// Both contacts have the same client, engagement and name and differ in the reference number
// alone. They must count as two entries: with General that makes 3 * 1000 = 3000 bytes, and 3000 /
// 1024 rounds down to 2 kb.
TEST_F(SelectionDialog, ContactEntriesCountAThousandBytesEach) {
    AddClient(QStringLiteral("C1"));
    for (const char* reference : {"1", "2"})
        firm.Db.AddContact({.ClientID = QStringLiteral("C1"),
                            .Engagement = QStringLiteral("E1"),
                            .ReferenceNumber = QLatin1String(reference),
                            .FirstName = QStringLiteral("Bo"),
                            .LastName = QStringLiteral("Ray")});
    StoreSelection({}, {QStringLiteral("C1")});
    auto dialog = Open();
    EXPECT_EQ(dialog->ContactsTab().ContactSize(), 3000);
    EXPECT_EQ(LabelText(*dialog, "lblContactSize"), QStringLiteral("2 kb"));
}

// The size is divided by 1024 and the rest dropped, so 2047 gives 1 and 3071 gives 2. Sizes from 1
// to 1023 would give 0 that way and are raised to 1, so that "0 kb" is kept for an empty
// selection.
TEST(SelectionSizeText, KilobytesRoundTowardZeroButAnythingIsOne) {
    const struct {
        int Bytes;
        const char* Text;
    } cases[] = {{0, "0 kb"},    {1, "1 kb"},    {1023, "1 kb"}, {1024, "1 kb"},
                 {2047, "1 kb"}, {2048, "2 kb"}, {3071, "2 kb"}, {3072, "3 kb"}};
    for (const auto& c : cases)
        EXPECT_EQ(TSelectionTab::SizeText(c.Bytes), QLatin1String(c.Text)) << c.Bytes;
}

TEST_F(SelectionDialog, SaveDataConfirmsThenAChangeEnablesSaveAgainUnderClose) {
    AddClient(QStringLiteral("C1"));
    AddProject(QStringLiteral("C1"), QStringLiteral("P1"));
    StoreSelection({{QStringLiteral("C1"), {QStringLiteral("P1")}}});
    // The file's bytes before the change. Comparing them after the save shows that the file was
    // really rewritten, not just that the message appeared.
    const QByteArray stored = ReadAll(PalmFile());
    TModalAnswerer answerer(PressOK);
    auto dialog = Open();
    dialog->show();
    // P1 is stored checked, so this toggle unchecks it.
    ToggleFirstProject(*dialog);
    EXPECT_TRUE(Button(*dialog, "btnSave")->isEnabled());

    Click(*dialog, "btnSave");
    EXPECT_EQ(answerer.Texts(), QStringList{QStringLiteral("Data saved and ready for hot sync.")});
    EXPECT_NE(ReadAll(PalmFile()), stored);
    EXPECT_FALSE(dialog->Modified());
    EXPECT_FALSE(Button(*dialog, "btnSave")->isEnabled());
    // Once data is saved the button can no longer cancel everything done in the dialog, so its
    // caption changes.
    EXPECT_EQ(Button(*dialog, "btnClose")->text(), QStringLiteral("Close"));
    // No accessible name is set on the button itself. Qt then takes the name from the caption, so
    // a screen reader follows the change from Cancel to Close; a name set by hand would go stale.
    EXPECT_EQ(Button(*dialog, "btnClose")->accessibleName(), QString());

    // This brings back the check that was stored at first. It still counts as a change, because it
    // differs from what was saved a moment ago.
    ToggleFirstProject(*dialog);
    EXPECT_TRUE(Button(*dialog, "btnSave")->isEnabled());
    // A new change enables Save again but does not bring Cancel back, as the earlier save stays
    // done.
    EXPECT_EQ(Button(*dialog, "btnClose")->text(), QStringLiteral("Close"));
}

TEST_F(SelectionDialog, AFailedSaveIsShownAndLeavesTheDialogModified) {
    AddClient(QStringLiteral("C1"));
    AddProject(QStringLiteral("C1"), QStringLiteral("P1"));
    StoreSelection({{QStringLiteral("C1"), {}}});
    TModalAnswerer answerer(PressOK);
    auto dialog = Open();
    dialog->show();
    // Without a change the Save button would stay disabled and the click below would do nothing.
    ToggleFirstProject(*dialog);
    // palm.dat cannot be replaced by a file when a folder stands in its place.
    QFile::remove(PalmFile());
    // The folder has the file's own path, so the save fails at the file system while the dialog
    // and its trees are in order.
    QDir().mkpath(PalmFile());
    Click(*dialog, "btnSave");
    // The assert guards the call of first() below. The one box must be the error, not the
    // confirmation.
    ASSERT_EQ(answerer.Texts().size(), 1);
    EXPECT_NE(answerer.Texts().first(), QStringLiteral("Data saved and ready for hot sync."));
    EXPECT_TRUE(dialog->Modified());
    // Nothing is done yet: the button keeps its caption.
    EXPECT_EQ(Button(*dialog, "btnClose")->text(), QStringLiteral("Cancel"));

    // Once the save succeeds, it says so.
    QDir().rmdir(PalmFile());
    // The dialog stayed modified after the failure, so the button is still enabled and the same
    // change can be saved without another edit.
    Click(*dialog, "btnSave");
    EXPECT_FALSE(dialog->Modified());
    EXPECT_EQ(Button(*dialog, "btnClose")->text(), QStringLiteral("Close"));
}

TEST_F(SelectionDialog, YesToTheCloseQuestionWithAFailedSaveKeepsTheDialogOpenAndModified) {
    AddClient(QStringLiteral("C1"));
    AddProject(QStringLiteral("C1"), QStringLiteral("P1"));
    StoreSelection({{QStringLiteral("C1"), {}}});
    // The answers in the order the boxes come: Yes to the first close question, Ok to the error of
    // the failed save, No to the second close question.
    QList<QMessageBox::StandardButton> answers{QMessageBox::Yes, QMessageBox::Ok, QMessageBox::No};
    TModalAnswerer answerer([&](QMessageBox& box, qsizetype index) {
        // The index is the box's running number. A fourth box has no answer in the list and is
        // reported here instead of being read from past its end.
        ASSERT_LT(index, answers.size());
        box.button(answers[index])->click();
    });
    auto dialog = Open();
    dialog->show();
    ToggleFirstProject(*dialog);
    QFile::remove(PalmFile());
    QDir().mkpath(PalmFile());
    Click(*dialog, "btnClose");
    // The question and the error. Closing must stop at the failed save, otherwise the user's
    // change would be lost with the window.
    ASSERT_EQ(answerer.Texts().size(), 2);
    EXPECT_EQ(answerer.Texts().first(), QStringLiteral("Save changes to data selection?"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->Modified());
    EXPECT_TRUE(Button(*dialog, "btnSave")->isEnabled());
    ASSERT_NE(dialog->ValidationTree().FirstNode(), nullptr);
    // The root, client C1 and project P1: the failed save has not emptied or rebuilt the tree.
    EXPECT_EQ(dialog->ValidationTree().Count(), 3);

    // Asked again, No closes it.
    Click(*dialog, "btnClose");
    // The folder still stands in the file's place, but No closes without saving, so no further
    // error box follows the third one.
    EXPECT_EQ(answerer.Texts().size(), 3);
    EXPECT_FALSE(dialog->isVisible());
}

// Three ways of closing times three answers make nine rounds, each with its own stored file and
// its own dialog, so that no round sees the changes of the one before.
TEST_F(SelectionDialog, EveryWayOfClosingAsksAndFollowsTheAnswer) {
    AddClient(QStringLiteral("C1"));
    AddProject(QStringLiteral("C1"), QStringLiteral("P1"));
    const struct {
        const char* Way;
        std::function<void(TfrmSelection&)> Close;
    } ways[] = {
        {"Cancel",
         [](TfrmSelection& d) {
             Click(d, "btnClose");
         }},
        {"close box",
         [](TfrmSelection& d) {
             // This closes the native window, as the system's close box does. The handle exists
             // because the dialog has been shown by then.
             d.windowHandle()->close();
         }},
        {"Escape",
         [](TfrmSelection& d) {
             QTest::keyClick(&d, Qt::Key_Escape);
         }},
    };
    const struct {
        // The answer pressed, and what must follow from it: whether the window goes, and whether
        // the file's bytes change. Cancel does neither.
        QMessageBox::StandardButton Answer;
        bool Closed;
        bool Saved;
    } answers[] = {
        {QMessageBox::Yes, true, true},
        {QMessageBox::No, true, false},
        {QMessageBox::Cancel, false, false},
    };
    for (const auto& way : ways) {
        for (const auto& answer : answers) {
            SCOPED_TRACE(testing::Message() << way.Way << " answered " << answer.Answer);
            // A round answered Yes leaves a changed file behind, so the selection is stored anew,
            // with P1 unchecked. The toggle below therefore checks it in every round.
            StoreSelection({{QStringLiteral("C1"), {}}});
            const QByteArray stored = ReadAll(PalmFile());
            QString title;
            TModalAnswerer answerer([&](QMessageBox& box, qsizetype) {
                // The box has to be looked at in here, while it is open; the answerer keeps its
                // text for later, but the title is copied out for the check below.
                title = box.windowTitle();
                EXPECT_EQ(box.icon(), QMessageBox::Question);
                EXPECT_EQ(box.defaultButton(), box.button(QMessageBox::Yes));
                box.button(answer.Answer)->click();
            });
            auto dialog = Open();
            dialog->show();
            ToggleFirstProject(*dialog);
            way.Close(*dialog);
            // Comparing the whole list also shows that the question came just once, even where
            // closing passes through more than one event.
            EXPECT_EQ(answerer.Texts(),
                      QStringList{QStringLiteral("Save changes to data selection?")});
            EXPECT_EQ(title, QStringLiteral("Norvane Handheld"));
            EXPECT_EQ(dialog->isVisible(), !answer.Closed);
            // The test compares bytes rather than looking for the file, since palm.dat exists
            // beforehand with each answer.
            EXPECT_EQ(ReadAll(PalmFile()) != stored, answer.Saved);
            // Refused: every check as it was, still modified.
            if (!answer.Closed) {
                EXPECT_TRUE(NodeAt(dialog->ValidationTree(), {0, 0, 0})->Checked());
                EXPECT_TRUE(dialog->Modified());
            }
        }
    }
}

TEST_F(SelectionDialog, ALoadThatFailsShowsTheErrorAndStillOpensWithWhatWasLoaded) {
    // C1 has no projects, so nothing of it needs the Task table. C2 sorts after it and has a
    // project, so the load fails at the second client, with the first already in the tree.
    AddClient(QStringLiteral("C1"));
    AddClient(QStringLiteral("C2"));
    AddProject(QStringLiteral("C2"), QStringLiteral("P1"));
    StoreSelection({{QStringLiteral("C1"), {}}, {QStringLiteral("C2"), {QStringLiteral("P1")}}});
    // The second client's tasks cannot be read any more.
    module.reset();
    // The module is gone while the table is dropped and is created afresh afterwards, so it holds
    // no connection to the database during the change. The new module needs the user's ID set
    // again.
    firm.Db.Exec(QStringLiteral("DROP TABLE Task"));
    module = std::make_unique<TConnectedModule>(firm.Folder());
    (*module)->UserEmpID = QStringLiteral("E001");

    QList<QMessageBox::Icon> icons;
    TModalAnswerer answerer([&](QMessageBox& box, qsizetype) {
        icons.append(box.icon());
        Press(box, QMessageBox::Ok);
    });
    auto dialog = Open();
    ASSERT_EQ(answerer.Texts().size(), 1);
    EXPECT_EQ(icons, QList<QMessageBox::Icon>{QMessageBox::Critical});
    // The engine's own message names the table; its case is left open.
    EXPECT_TRUE(answerer.Texts().first().contains(QStringLiteral("Task"), Qt::CaseInsensitive));
    // The first client came in before the error; the labels were not brought up to date.
    TCheckTree& tree = dialog->ValidationTree();
    EXPECT_EQ(NodeAt(tree, {0, 0})->Key1(), QStringLiteral("C1"));
    EXPECT_EQ(LabelText(*dialog, "lblValidationSize"), QStringLiteral("0 kb"));
    // The busy state has to end on the error path as well as after a good load.
    EXPECT_FALSE(dialog->ValidationTab().Busy());
    EXPECT_FALSE(dialog->Modified());
    EXPECT_FALSE(Button(*dialog, "btnSave")->isEnabled());
    EXPECT_EQ(Button(*dialog, "btnClose")->text(), QStringLiteral("Cancel"));
    // Override cursors belong to the whole application. One left behind by the failed load would
    // stay over every window, and over the tests that follow.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(SelectionDialog, TheWindowIsUpBeforeTheStoredSelectionIsReadAndReadOnce) {
    StoreOneCheckedProject();
    TModalAnswerer answerer;
    // Built directly, not through Open, so that the states between construction, show and load can
    // be looked at one at a time.
    TfrmSelection dialog(**module, *xml);
    EXPECT_EQ(dialog.ValidationTree().Count(), 0) << "read before the window was up";
    dialog.show();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.ValidationTree().Count(), 0) << "read before the window was shown";
    EXPECT_FALSE(dialog.isEnabled()) << "the window takes input before the load";

    // The event loop of the shown window reads it.
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.SelectionLoaded());
    EXPECT_EQ(TreeLines(dialog.ValidationTree()),
              QStringList({u"[x] All Selected Clients"_qs, u"  C1 - E1 Client"_qs,
                           u"    [x] P1 - Audit"_qs}));
    EXPECT_NE(LabelText(dialog, "lblValidationSize"), QStringLiteral("0 kb"));
    EXPECT_TRUE(dialog.isEnabled());

    // Shown again, it reads nothing again.
    dialog.ValidationTree().Clear();
    dialog.hide();
    dialog.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.ValidationTree().Count(), 0);
    EXPECT_EQ(answerer.Texts(), QStringList());
}

TEST_F(SelectionDialog, TheStoredSelectionIsParsedAsideWhileTheWindowWaitsAndTakesNoInput) {
    StoreOneCheckedProject();
    TModalAnswerer answerer;
    TfrmSelection dialog(**module, *xml);
    // The parse waits on its thread until the window has been looked at meanwhile.
    TPugiAllocations allocations;
    bool served = false;
    bool waited = false;
    QTimer watcher;
    // The timer can fire during the parse only if the load keeps the event loop turning. That is
    // what served shows at the end.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        // Nothing is done until the parse has asked for memory on another thread, and nothing
        // again after the first look.
        if (!allocations.TakenAside() || served)
            return;
        served = true;
        // Both are read before Release. Afterwards the parse may finish and the window be enabled,
        // and the look would come too late.
        waited = !dialog.isEnabled() && dialog.isVisible();
        // The window is disabled at this moment, so the key must have no effect; it must not close
        // the window later either.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        allocations.Release();
    });
    watcher.start(1);
    dialog.show();
    QCoreApplication::processEvents();
    watcher.stop();

    EXPECT_TRUE(served) << "the parse ran here, or the event loop waited for it";
    EXPECT_TRUE(waited) << "the window took input while the stored selection was parsed";
    EXPECT_TRUE(dialog.isVisible()) << "Escape pressed during the parse closed the window";
    EXPECT_EQ(TreeLines(dialog.ValidationTree()),
              QStringList({u"[x] All Selected Clients"_qs, u"  C1 - E1 Client"_qs,
                           u"    [x] P1 - Audit"_qs}));
    EXPECT_TRUE(dialog.isEnabled());
    EXPECT_EQ(answerer.Texts(), QStringList());
    // The parsed document is freed aside with the watch's functions.
    Reaper().Wait();
}

// Here the file cannot be opened at all, because a folder has its name. A file that opens but
// holds unusable content is told in another way, tested further below.
TEST_F(SelectionDialog, AFileThatCannotBeReadAtAllIsShownAndTheDialogStillOpens) {
    QDir().mkpath(PalmFile());
    TModalAnswerer answerer(PressOK);
    TfrmSelection dialog(**module, *xml);
    dialog.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(answerer.Texts().size(), 1);
    // The message shows the path with the platform's separators, so the expected path is converted
    // as well.
    EXPECT_TRUE(answerer.Texts().first().contains(QDir::toNativeSeparators(PalmFile())))
        << answerer.Texts().first().toStdString();
    // This says that the load is over, not that it succeeded; the window must become usable either
    // way.
    EXPECT_TRUE(dialog.SelectionLoaded());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.isEnabled());
    EXPECT_EQ(dialog.ValidationTree().Count(), 0);
}

// The validation tree is ordered aside while the contacts are read; a failure there ends both.
TEST_F(SelectionDialog, ALoadThatFailsAtTheContactsKeepsTheWholeValidationTreeAndShowsTheError) {
    constexpr int Clients = 40;
    QList<std::pair<QString, QStringList>> stored;
    QStringList contactClients;
    // The index runs from 39 down to 0, so the clients are added and stored in reverse and the
    // ordering of the tree has real work to do.
    for (int i = Clients; i-- > 0;) {
        // Two digits with a leading zero, such as C07, make the order of the texts the same as the
        // order of the numbers.
        const QString client = QStringLiteral("C%1").arg(i, 2, 10, QLatin1Char('0'));
        AddClient(client);
        AddProject(client, QStringLiteral("P1"));
        stored.append({client, {QStringLiteral("P1")}});
        contactClients.append(client);
    }
    StoreSelection(stored, contactClients);
    module.reset();
    // Only the contacts lose their table. The validation part can be read to its end, so all 40
    // clients are expected below in spite of the error.
    firm.Db.Exec(QStringLiteral("DROP TABLE Contact"));
    module = std::make_unique<TConnectedModule>(firm.Folder());
    (*module)->UserEmpID = QStringLiteral("E001");

    TModalAnswerer answerer(PressOK);
    auto dialog = Open();
    ASSERT_EQ(answerer.Texts().size(), 1);
    EXPECT_TRUE(answerer.Texts().first().contains(QStringLiteral("Contact"), Qt::CaseInsensitive))
        << answerer.Texts().first().toStdString();
    const TCheckTreeNode* root = dialog->ValidationTree().FirstNode();
    ASSERT_NE(root, nullptr);
    // All clients must be there before they are indexed. The loop then checks that ordering has
    // left each with its project.
    ASSERT_EQ(root->ChildCount(), Clients);
    for (int row = 0; row < Clients; ++row)
        EXPECT_EQ(root->Child(row)->ChildCount(), 1) << row;
    EXPECT_TRUE(dialog->isEnabled());
    EXPECT_FALSE(dialog->ValidationTab().Busy());
    EXPECT_FALSE(dialog->Modified());
}

TEST_F(SelectionDialog, ACancelledLoadKeepsWhatWasReadAndSaysSoWhileTheWindowWaits) {
    constexpr int Clients = 30;
    QList<std::pair<QString, QStringList>> stored;
    for (int i = 0; i < Clients; ++i) {
        const QString client = QStringLiteral("C%1").arg(i, 2, 10, QLatin1Char('0'));
        AddClient(client);
        AddProject(client, QStringLiteral("P1"));
        stored.append({client, {QStringLiteral("P1")}});
    }
    StoreSelection(stored);
    // Each client's projects now take the engine a while to read.
    module.reset();
    firm.Db.Exec(QStringLiteral("ALTER TABLE Project RENAME TO ProjectRows"));
    // The view takes the table's name, so the program's queries run against it unchanged. Its
    // condition counts to 400000 and then compares 400000 > 0, which holds, so the view gives the
    // same rows as the table but takes longer.
    firm.Db.Exec(QStringLiteral(
        "CREATE VIEW Project AS SELECT * FROM ProjectRows WHERE (WITH RECURSIVE c(n) AS "
        "(SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 400000) SELECT count(*) FROM c) > 0"));
    module = std::make_unique<TConnectedModule>(firm.Folder());
    (*module)->UserEmpID = QStringLiteral("E001");
    (*module)->GetFirmOptions();

    TModalAnswerer answerer(PressOK);
    TfrmSelection dialog(**module, *xml);
    bool waited = false;
    int cancels = 0;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        TfrmReadingProgress* progress = nullptr;
        // The load creates the progress window itself, so the test finds it among the
        // application's top-level windows. One that exists but is not visible yet is passed over.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* shown = qobject_cast<TfrmReadingProgress*>(window);
                shown && shown->isVisible())
                progress = shown;
        // The timer may fire again while the progress window is still up after the click; the
        // count keeps the test to a single press.
        if (!progress || cancels > 0)
            return;
        waited = !dialog.isEnabled() && dialog.isVisible();
        // Counted before the click, so that a timer event handled during the click finds the press
        // already made.
        ++cancels;
        QTest::mouseClick(progress->findChild<QPushButton*>(QStringLiteral("btnCancel")),
                          Qt::LeftButton);
    });
    watcher.start(5);
    dialog.show();
    QCoreApplication::processEvents();
    watcher.stop();

    EXPECT_EQ(cancels, 1) << "the load served the event loop and showed its progress";
    EXPECT_TRUE(waited) << "the dialog waits for the load";
    ASSERT_EQ(answerer.Texts().size(), 1);
    EXPECT_TRUE(answerer.Texts().first().contains(QStringLiteral("cancelled")))
        << answerer.Texts().first().toStdString();
    // The clients read before the cancel stay, each with its project; the rest is not read.
    const TCheckTreeNode* root = dialog.ValidationTree().FirstNode();
    ASSERT_NE(root, nullptr);
    EXPECT_GT(root->ChildCount(), 0);
    // Some clients but not all 30: the cancel took effect in the middle of the read, and what had
    // been read was kept.
    EXPECT_LT(root->ChildCount(), Clients);
    // The last client is left out, since the cancel may have come after it was added and before
    // its project was. With 12 clients, rows 0 to 10 are checked.
    for (int row = 0; row + 1 < root->ChildCount(); ++row)
        EXPECT_EQ(root->Child(row)->ChildCount(), 1) << row;
    EXPECT_TRUE(dialog.isEnabled());
    EXPECT_FALSE(dialog.Modified());
}

TEST_F(SelectionDialog, AnUnreadableStoredSelectionIsToldOnceWithWhyAndWhereItWillBeKept) {
    AddClient(QStringLiteral("C1"));
    // Writes an intact selection and returns its bytes, from which the cases below make their
    // damaged copies.
    const auto stored = [&] {
        StoreSelection({{QStringLiteral("C1"), {}}});
        return ReadAll(PalmFile());
    };
    const struct {
        const char* Name;
        // A function rather than ready bytes, because making them writes palm.dat, and the loop
        // empties the folder before each case.
        std::function<QByteArray()> Text;
        const char* Reason;
    } cases[] = {
        {"another passphrase",
         [&] {
             // A complete document, saved under a passphrase other than the dialog's own. The
             // reason given must be the passphrase, not damage.
             TDataDocument(QByteArrayLiteral("another passphrase"), [] {
                 return 7u;
             }).SaveToFile(PalmFile(), "<palmdata version=\"5.3\"/>");
             return ReadAll(PalmFile());
         },
         "passphrase"},
        {"damaged",
         [&] {
             QByteArray text = stored();
             // One character is exchanged for a different one: an A becomes B, anything else
             // becomes A. The length stays the same, so this case is told apart from the file that
             // is cut short.
             text[40] = text[40] == 'A' ? 'B' : 'A';
             return text;
         },
         "damaged"},
        {"cut short", [&] { return stored().left(60); }, "cut short"},
        {"not a palm.dat", [] { return QByteArrayLiteral("PK\x03\x04 an archive"); },
         "not a handheld data file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // This also removes the palm.dat.unreadable kept by the case before, so that the copy
        // checked below comes from this case.
        QDir(local.path()).removeRecursively();
        QDir().mkpath(local.path() + QStringLiteral("/PDA"));
        const QByteArray before = c.Text();
        {
            // The inner block closes the file, and so writes out its bytes, before the dialog
            // reads it.
            QFile file(PalmFile());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(before);
        }
        QString title;
        QList<QMessageBox::Icon> icons;
        TModalAnswerer answerer([&](QMessageBox& box, qsizetype) {
            title = box.windowTitle();
            icons.append(box.icon());
            Press(box, QMessageBox::Ok);
        });
        auto dialog = Open();
        dialog->show();
        ASSERT_EQ(answerer.Texts().size(), 1);
        const QString& text = answerer.Texts().first();
        EXPECT_EQ(title, QStringLiteral("PDA Data Selection"));
        EXPECT_EQ(icons, QList<QMessageBox::Icon>{QMessageBox::Warning});
        EXPECT_TRUE(text.startsWith(QStringLiteral("The stored selection in ") +
                                    QDir::toNativeSeparators(PalmFile()) +
                                    QStringLiteral(" could not be read: ")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String(c.Reason))) << text.toStdString();
        // The message already names the file under which the unreadable one will be kept, although
        // it is moved there only by a later save.
        EXPECT_TRUE(text.contains(QStringLiteral(" palm.dat.unreadable "))) << text.toStdString();
        EXPECT_EQ(dialog->ValidationTree().Count(), 0);
        EXPECT_FALSE(dialog->Modified());

        // The save keeps the file whole beside the new one, and says nothing of it again.
        ASSERT_TRUE(dialog->SaveData(false));
        // Still one box, so SaveData(false) shows no confirmation. It is called directly because
        // Save is disabled in an unmodified dialog.
        EXPECT_EQ(answerer.Texts().size(), 1);
        EXPECT_EQ(ReadAll(PalmFile() + QStringLiteral(".unreadable")), before);
        // The old dialog is gone before the new one opens. The new one reads the file just saved,
        // which is intact, so the warning does not come again.
        dialog.reset();
        auto reopened = Open();
        EXPECT_EQ(answerer.Texts().size(), 1);
    }
}

TEST_F(SelectionDialog, EveryControlHasAnAccessibleNameThatFollowsItsCaption) {
    auto dialog = Open();
    dialog->show();
    for (QWidget* control : dialog->findChildren<QWidget*>()) {
        // Only buttons, labels, item views and tab widgets need a name; plain containers and other
        // helper widgets are passed over.
        if (!qobject_cast<QAbstractButton*>(control) && !qobject_cast<QLabel*>(control) &&
            !qobject_cast<QAbstractItemView*>(control) && !qobject_cast<QTabWidget*>(control))
            continue;
        // The tab bar's scroll buttons, hidden while every tab fits.
        if (!control->isVisibleTo(control->parentWidget()))
            continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(accessible, nullptr);
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty())
            << control->objectName().toStdString();
    }
    // It asks afresh at each call, so it gives the name as it is after the caption has changed.
    const auto name = [&](const char* objectName) {
        return QAccessible::queryAccessibleInterface(
                   dialog->findChild<QWidget*>(QLatin1String(objectName)))
            ->text(QAccessible::Name);
    };
    EXPECT_EQ(name("btnHelp"), QStringLiteral("Help"));
    EXPECT_EQ(name("tvValidation"), QStringLiteral("Validation"));
    EXPECT_EQ(name("tvContacts"), QStringLiteral("Contacts"));
    Button(*dialog, "btnClose")->setText(QStringLiteral("Close"));
    EXPECT_EQ(name("btnClose"), QStringLiteral("Close"));
}

TEST_F(SelectionDialog, AResizableDialogWithTheSystemMenuAndCloseBoxOnly) {
    auto dialog = Open();
    const Qt::WindowFlags flags = dialog->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    // It opens at its smallest size, and may grow.
    EXPECT_EQ(dialog->size(), dialog->minimumSize());
    // With the smallest size as the opening size, a maximum above it is what makes the dialog
    // resizable.
    EXPECT_GT(dialog->maximumWidth(), dialog->width());
    EXPECT_GT(dialog->maximumHeight(), dialog->height());
    // Lower bounds and not exact values, because the layout may need more room for its texts, as
    // the last check allows.
    EXPECT_GE(dialog->minimumWidth(), 519);
    EXPECT_GE(dialog->minimumHeight(), 391);
    // Room for every control's text.
    EXPECT_TRUE(dialog->size().expandedTo(dialog->layout()->totalMinimumSize()) == dialog->size());
}

TEST_F(SelectionDialog, TheKeyboardWalksTheControlsAndEnterPressesOnlyTheFocusedButton) {
    AddClient(QStringLiteral("C1"));
    AddProject(QStringLiteral("C1"), QStringLiteral("P1"));
    StoreSelection({{QStringLiteral("C1"), {}}});
    // What Auto Select would add, were Enter to press it.
    AddClient(QStringLiteral("C2"));
    // An appointment of the module's user for today with C2, a client that is in the database but
    // not in the stored selection. If Auto Select were pressed, the tree would grow.
    firm.Db.AddAppointment({.EmpID = QStringLiteral("E001"),
                            .ApptDate = QDate::currentDate().toString(Qt::ISODate),
                            .ClientID = QStringLiteral("C2"),
                            .Engagement = QStringLiteral("E1")});
    TModalAnswerer answerer;
    auto dialog = Open();
    dialog->show();
    dialog->activateWindow();
    // Qt reports a focused widget for the application only while one of its windows is active, so
    // the walk has to wait for that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    auto* tree = dialog->findChild<TfcTreeView*>(QStringLiteral("tvValidation"));
    tree->setFocus();
    // Save Data is left out while it is disabled; after Help the tabs come round again.
    QStringList walk;
    for (int i = 0; i < 7; ++i) {
        // The name is noted before Tab is pressed, so the list starts with the tree, and the
        // seventh entry is where the sixth Tab led.
        walk.append(QApplication::focusWidget()->objectName());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(walk, (QStringList{
                        QStringLiteral("tvValidation"), QStringLiteral("btnValidationAutoSelect"),
                        QStringLiteral("btnValidationSelectClients"),
                        QStringLiteral("btnValidationRemove"), QStringLiteral("btnClose"),
                        QStringLiteral("btnHelp"), QStringLiteral("qt_tabwidget_tabbar")}));
    // Enter in the tree presses nothing; on the focused Cancel it closes the dialog.
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    // The root, C1 and P1, as loaded: Enter has not reached Auto Select as a default button would
    // let it.
    EXPECT_EQ(tree->Tree().Count(), 3);
    Button(*dialog, "btnClose")->setFocus();
    QTest::keyClick(Button(*dialog, "btnClose"), Qt::Key_Return);
    EXPECT_FALSE(dialog->isVisible());
    // Nothing was changed, so closing with Enter asks no question.
    EXPECT_EQ(answerer.Texts(), QStringList());
}

namespace {

// Which window is active when the stored selection's load ends.
enum class TActiveAtLoadEnd { TheDialog, None, AnotherWindow };

// One case of the parameterized test below. The name ends the test's name and is also what is
// printed for the parameter.
struct TLoadEndCase {
    const char* Name;
    TActiveAtLoadEnd Active;
};

// GoogleTest finds this function by its name and parameter types, and calls it to print a case;
// without it the raw bytes of the struct would be shown.
void PrintTo(const TLoadEndCase& loadEndCase, std::ostream* out) {
    *out << loadEndCase.Name;
}

class SelectionDialogLoadEnd : public SelectionFixture,
                               public ::testing::WithParamInterface<TLoadEndCase> {};

} // namespace

// Whether its window was active or not when the load ended, the dialog has a control with the
// focus once it is active, and the keyboard moves on from there.
TEST_P(SelectionDialogLoadEnd, TheKeyboardWorksOnceTheWindowIsActive) {
    AddClient(QStringLiteral("C1"));
    AddProject(QStringLiteral("C1"), QStringLiteral("P1"));
    AddClient(QStringLiteral("C2"));
    AddProject(QStringLiteral("C2"), QStringLiteral("P1"));
    StoreSelection({{QStringLiteral("C1"), {QStringLiteral("P1")}}, {QStringLiteral("C2"), {}}});
    (*module)->GetFirmOptions();
    TModalAnswerer answerer;
    // A second top-level window of the same application, which takes the activation away from the
    // dialog in the third case.
    QWidget other;
    other.setObjectName(QStringLiteral("other"));
    TfrmSelection dialog(**module, *xml);
    dialog.show();
    ASSERT_FALSE(dialog.isEnabled());
    // The load the window queued for itself runs below, once the windows are as the case says.
    QCoreApplication::removePostedEvents(&dialog, QEvent::MetaCall);
    switch (GetParam().Active) {
    // The waits below run the event loop. The queued load was removed before them, as it would
    // otherwise run here, before the windows are in their places.
    case TActiveAtLoadEnd::TheDialog:
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        break;
    case TActiveAtLoadEnd::None:
        break;
    case TActiveAtLoadEnd::AnotherWindow:
        other.show();
        other.activateWindow();
        QCoreApplication::processEvents();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        break;
    }
    // Confirms the starting state, since a window system may activate windows on its own.
    ASSERT_EQ(dialog.isActiveWindow(), GetParam().Active == TActiveAtLoadEnd::TheDialog);
    EXPECT_EQ(dialog.focusWidget(), nullptr) << "a disabled window has no control to focus";
    // Called by hand in place of the queued call that was removed. It enables the window again at
    // its end, which is the moment this test is about.
    dialog.LoadStoredSelection();
    ASSERT_TRUE(dialog.isEnabled());
    // The root, two clients and their two projects.
    ASSERT_EQ(dialog.ValidationTree().Count(), 5);

    // The application has a focused widget only while a window is active, so just this case can
    // expect one already. In the other two the focus is checked after the activation below.
    if (GetParam().Active == TActiveAtLoadEnd::TheDialog) {
        EXPECT_NE(QApplication::focusWidget(), nullptr) << "active at the end of the load";
    }
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // The dialog's focusWidget is the control that has the focus or would get it on activation,
    // the application's is the one that has it now. Once the window is active they must agree.
    QWidget* const first = dialog.focusWidget();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), first);
    EXPECT_TRUE(first->isEnabled() && first->isVisible());

    // Tab walks the controls in their order until the tree, where the arrows move the
    // selection.
    auto* tree = dialog.findChild<TfcTreeView*>(QStringLiteral("tvValidation"));
    // The limit of ten ends the loop if Tab does not lead to the tree, and the assert after it
    // then fails instead of the test hanging.
    for (int i = 0; i < 10 && QApplication::focusWidget() != tree; ++i) {
        QWidget* before = QApplication::focusWidget();
        QTest::keyClick(before, Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), before);
    }
    ASSERT_EQ(QApplication::focusWidget(), tree);
    const QModelIndex top = tree->model()->index(0, 0);
    // The root is made current first, so that Down has a known start. The root is open after the
    // load, so the next row is its first child, C1.
    tree->setCurrentIndex(top);
    QTest::keyClick(tree, Qt::Key_Down);
    EXPECT_EQ(TCheckTreeModel::NodeOf(tree->currentIndex())->Parent(),
              TCheckTreeModel::NodeOf(top));
    // The view's current row and the tree's own selected node must move together, since the
    // keyboard changes the one and the dialog's code reads the other.
    EXPECT_EQ(dialog.ValidationTree().Selected(), NodeAt(dialog.ValidationTree(), {0, 0}));
    EXPECT_EQ(answerer.Texts(), QStringList());
}

// The last argument makes each test's name from its case. GoogleTest wants these names unique and
// made of letters, digits or underscores, so a new case needs such a name too.
INSTANTIATE_TEST_SUITE_P(
    Windows, SelectionDialogLoadEnd,
    ::testing::Values(TLoadEndCase{"TheDialogActive", TActiveAtLoadEnd::TheDialog},
                      TLoadEndCase{"NoWindowActive", TActiveAtLoadEnd::None},
                      TLoadEndCase{"AnotherWindowActive", TActiveAtLoadEnd::AnotherWindow}),
    [](const auto& loadEnd) { return std::string(loadEnd.param.Name); });
