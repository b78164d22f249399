// The Validation tab: Auto Select, Remove, the tree's events and the toggle cascade.
#include "ContactDialogsSupport.h"
#include "LookupFirm.h"
#include "LookupGrid.h"
#include "ReadingStep.h"
#include "SelectionFixture.h"
#include "TestSettings.h"
#include "TreeNodes.h"
#include "TreeViewDriver.h"

#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <utility>

namespace {

// The local clock of the cases: appointments from 2004-12-28 to 2005-01-04 count.
const QDate Today(2004, 12, 28);

// The cases put rows into the firm's database, open the dialog, work its buttons or its tree, and
// then compare the tree, the Modified flag and the size. The sizes they expect add 194 for each
// client in the tree, 95 for each checked project, 98 for each checked task and 806 once, as long
// as the tree holds a client at all.
class ValidationTab : public SelectionFixture {
protected:
    // The driver refers to the dialog's own view, so it may be used only while that dialog lives.
    static TTreeViewDriver ViewOf(const TfrmSelection& dialog) {
        return TTreeViewDriver(Child<TfcTreeView>(dialog, "tvValidation"));
    }

    // The clock gives the same day on each call, so the appointments that count do not depend on
    // the day the tests run. Cases that never use Auto Select can call Open without it.
    std::unique_ptr<TfrmSelection> OpenWithClock() {
        auto dialog = Open([] { return Today; });
        dialog->show();
        return dialog;
    }

    // A1 from an appointment, D1 from a project and E1 from a task of the employee.
    void AddClientOfEachStatement() {
        AddClient(QStringLiteral("A1"));
        AddClient(QStringLiteral("D1"));
        AddClient(QStringLiteral("E1"));
        AddAppointment(QStringLiteral("A1"), QStringLiteral("2004-12-29"));
        AddProject(QStringLiteral("D1"), QStringLiteral("P4"), QStringLiteral("E001"));
        // P5 is added without an employee, so E1 can be found through its task alone.
        AddProject(QStringLiteral("E1"), QStringLiteral("P5"));
        AddTask(QStringLiteral("E1"), QStringLiteral("P5"), QStringLiteral("T5"),
                QStringLiteral("E001"));
    }

    // The defaults make an appointment that Auto Select takes if its date is within the days:
    // employee E001, not completed. With std::nullopt the completed flag has no value, which has
    // to count as not completed. The engagement is fixed, so these rows suit only clients of
    // engagement E1.
    void AddAppointment(const QString& client, const QString& date, const QString& project = {},
                        const QString& task = {}, std::optional<bool> completed = false,
                        const QString& empId = QStringLiteral("E001")) {
        firm.Db.AddAppointment({.EmpID = empId,
                                .ApptDate = date,
                                .ClientID = client,
                                .Engagement = QStringLiteral("E1"),
                                .ProjectID = project,
                                .TaskID = task,
                                .Completed = completed});
    }
};

// The tree as lines, each node by its key.
QStringList Lines(TCheckTree& tree) {
    // Two spaces stand for each level, then comes the box, if the node has one: [x] checked, [ ]
    // unchecked, [-] grey. The root's key is empty, so its line is the box and a space, or an
    // empty string where no project is in the tree and the root has no box.
    return TreeLines(tree, &TCheckTreeNode::Key1);
}

} // namespace

TEST_F(ValidationTab, AutoSelectAddsTheEightDaysOfAppointmentsAndTheEmployeesProjectsAndTasks) {
    // F1 and G1 have no row that names them, and C1 has only rows that must be passed over, so
    // these three have to stay out of the tree.
    for (const char* client : {"A1", "B1", "C1", "D1", "E1", "F1", "G1"})
        AddClient(QLatin1String(client));
    AddProject(QStringLiteral("A1"), QStringLiteral("P1"));
    AddTask(QStringLiteral("A1"), QStringLiteral("P1"), QStringLiteral("T1"));
    AddTask(QStringLiteral("A1"), QStringLiteral("P1"), QStringLiteral("T2"));
    // This appointment and B1's below stand on the first and the last of the eight days, 28
    // December and 4 January, so both ends are shown to count. The two of C1 on 27 December and 5
    // January are each one day outside.
    AddAppointment(QStringLiteral("A1"), QStringLiteral("2004-12-28"), QStringLiteral("P1"),
                   QStringLiteral("T2"));
    AddAppointment(QStringLiteral("B1"), QStringLiteral("2005-01-04"), {}, {}, std::nullopt);
    // Outside the days, completed, another employee's: none of them.
    AddAppointment(QStringLiteral("C1"), QStringLiteral("2004-12-27"));
    AddAppointment(QStringLiteral("C1"), QStringLiteral("2005-01-05"));
    AddAppointment(QStringLiteral("C1"), QStringLiteral("2004-12-30"), {}, {}, true);
    AddAppointment(QStringLiteral("C1"), QStringLiteral("2004-12-30"), {}, {}, false,
                   QStringLiteral("E002"));
    // A project the employee is in charge of, its task untouched; a task of the employee.
    AddProject(QStringLiteral("D1"), QStringLiteral("P4"), QStringLiteral("E001"));
    AddTask(QStringLiteral("D1"), QStringLiteral("P4"), QStringLiteral("T4"));
    AddProject(QStringLiteral("E1"), QStringLiteral("P5"));
    AddTask(QStringLiteral("E1"), QStringLiteral("P5"), QStringLiteral("T5"),
            QStringLiteral("E001"));
    // T6 has no employee. It still comes into the tree, since a project is added with all of its
    // tasks, but it must stay unchecked beside T5.
    AddTask(QStringLiteral("E1"), QStringLiteral("P5"), QStringLiteral("T6"));

    auto dialog = OpenWithClock();
    Click(*dialog, "btnValidationAutoSelect");
    EXPECT_EQ(
        Lines(dialog->ValidationTree()),
        (QStringList{QStringLiteral("[-] "), QStringLiteral("  A1"), QStringLiteral("    [x] P1"),
                     QStringLiteral("      [ ] T1"), QStringLiteral("      [x] T2"),
                     QStringLiteral("  B1"), QStringLiteral("  D1"), QStringLiteral("    [x] P4"),
                     QStringLiteral("      [ ] T4"), QStringLiteral("  E1"),
                     QStringLiteral("    [x] P5"), QStringLiteral("      [x] T5"),
                     QStringLiteral("      [ ] T6")}));
    // The run ends with the root selected, not with the client that was added last.
    EXPECT_EQ(dialog->ValidationTree().Selected(), dialog->ValidationTree().FirstNode());
    EXPECT_TRUE(dialog->Modified());
    EXPECT_FALSE(dialog->ValidationTab().Busy());
    // Four clients, three projects and two tasks checked, the section without work codes.
    EXPECT_EQ(dialog->ValidationTab().ValidationSize(), 4 * 194 + 3 * 95 + 2 * 98 + 806);
    // The override cursor is the application's, not the dialog's: one left behind would show over
    // every window and carry over into the next case.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(ValidationTab, AutoSelectWithNothingToFindLeavesTheDialogUnmodified) {
    AddClient(QStringLiteral("A1"));
    auto dialog = OpenWithClock();
    Click(*dialog, "btnValidationAutoSelect");
    // A1 is in the database, but no row of the employee names it. A count of 0 shows that not even
    // a root is added for an empty result.
    EXPECT_EQ(dialog->ValidationTree().Count(), 0);
    EXPECT_FALSE(dialog->Modified());
}

TEST_F(ValidationTab, AnEmptyOrBlankHostConditionIsNoCondition) {
    AddClientOfEachStatement();
    // "1 = 1" holds for every row, so it takes nothing away from the result. All four pairs must
    // therefore find the same three clients, whether the project's condition is blank, the task's,
    // both or neither.
    const struct {
        const char* ProjectCondition;
        const char* TaskCondition;
    } cases[] = {{"", "1 = 1"}, {"1 = 1", ""}, {"  ", " \t "}, {"1 = 1", "1 = 1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ProjectCondition << " / " << c.TaskCondition);
        (*module)->ProjectCondition = QLatin1String(c.ProjectCondition);
        (*module)->TaskCondition = QLatin1String(c.TaskCondition);
        // A message box would stop the case, since it is modal. The answerer deals with it and
        // keeps its text, so the empty list below shows that none came up.
        TModalAnswerer answerer;
        auto dialog = OpenWithClock();
        Click(*dialog, "btnValidationAutoSelect");
        EXPECT_EQ(answerer.Texts(), QStringList());
        QStringList clients;
        TCheckTreeNode* root = dialog->ValidationTree().FirstNode();
        // The test for a null root lets an empty tree end in a failed comparison instead of a
        // crash.
        for (int row = 0; root && row < root->ChildCount(); ++row)
            clients.append(root->Child(row)->Key1());
        EXPECT_EQ(clients,
                  (QStringList{QStringLiteral("A1"), QStringLiteral("D1"), QStringLiteral("E1")}));
        EXPECT_TRUE(dialog->Modified());
        EXPECT_NE(LabelText(*dialog, "lblValidationSize"), QStringLiteral("0 kb"));
    }
}

// The progress window goes at the end of a reading: Auto Select's reading ends only with the
// tree read and sorted, so the window stays from one statement to the next; its size estimate
// reads on its own, as after a cancel of the others.
TEST_F(ValidationTab, AutoSelectEndsItsReadingOnlyWithTheWholeTree) {
    AddClientOfEachStatement();
    auto dialog = OpenWithClock();
    // The nodes of the tree as each reading ends.
    struct TEndings : TReadingObserver {
        // It keeps a reference and not a count, so that each ending reads the size the tree has at
        // that moment.
        explicit TEndings(const TCheckTree& tree) : Tree(tree) {}
        void Reading(const TReadingProgress&) override {}
        void ReadingEnded() override { Counts.append(Tree.Count()); }
        const TCheckTree& Tree;
        QList<int> Counts;
    } endings(dialog->ValidationTree());
    TReadingMonitor& monitor = (*module)->AdsConn.Reading();
    // The monitor has one place for an observer, so the one it had hears nothing during this case.
    // The guard is declared after endings and so runs before endings is destroyed; the monitor is
    // never left pointing at a dead object, even if the case ends early.
    TReadingObserver* const shown = std::exchange(monitor.Observer, &endings);
    const auto restore = qScopeGuard([&] { monitor.Observer = shown; });

    // The full tree is 1 + 3 + 2 + 1 = 7 nodes. Had a reading ended between two statements, a
    // smaller count would come first in the list, or the list would be longer than two.
    Click(*dialog, "btnValidationAutoSelect");

    // The root, three clients, two projects and a task: the reading, then the size estimate.
    EXPECT_EQ(endings.Counts, (QList<int>{7, 7}));
}

// Rows of one client come together or between another's, of the same ID and another
// engagement among them: each row checks its own client's project and task.
TEST_F(ValidationTab, AutoSelectChecksEachRowsProjectAndTaskUnderItsOwnClient) {
    // The two clients differ in nothing but the engagement. P1 and T1 are then added under both,
    // so a lookup by client ID alone would find the wrong client's nodes.
    for (const char* engagement : {"E1", "E2"})
        firm.Db.AddClient({.ClientID = QStringLiteral("C1"),
                           .Engagement = QLatin1String(engagement),
                           .Name1 = QStringLiteral("Client")});
    const struct {
        const char* Engagement;
        const char* Project;
        const char* InCharge;
    } projects[] = {{"E1", "P1", "E001"}, {"E2", "P1", "E001"}, {"E1", "P2", ""}};
    for (const auto& p : projects)
        firm.Db.AddProject({.ClientID = QStringLiteral("C1"),
                            .Engagement = QLatin1String(p.Engagement),
                            .Project = QLatin1String(p.Project),
                            .Name = QStringLiteral("Audit"),
                            .InCharge = QLatin1String(p.InCharge)});
    // P2 has nobody in charge, so it gets its check mark only through T2, which is the employee's.
    // T3 is nobody's and must stay unchecked although its project and the task beside it are
    // checked.
    const struct {
        const char* Engagement;
        const char* Project;
        const char* Task;
        const char* EmpID;
    } tasks[] = {{"E1", "P1", "T1", "E001"},
                 {"E2", "P1", "T1", "E001"},
                 {"E1", "P2", "T2", "E001"},
                 {"E1", "P2", "T3", ""}};
    for (const auto& t : tasks)
        firm.Db.AddTask({.ClientID = QStringLiteral("C1"),
                         .Engagement = QLatin1String(t.Engagement),
                         .Project = QLatin1String(t.Project),
                         .TaskID = QLatin1String(t.Task),
                         .Name = QStringLiteral("Work"),
                         .EmpID = QLatin1String(t.EmpID)});
    auto dialog = OpenWithClock();

    Click(*dialog, "btnValidationAutoSelect");

    EXPECT_EQ(
        TreeLines(dialog->ValidationTree()),
        (QStringList{QStringLiteral("[-] All Selected Clients"), QStringLiteral("  C1 - E1 Client"),
                     QStringLiteral("    [x] P1 - Audit"), QStringLiteral("      [x] T1 - Work"),
                     QStringLiteral("    [x] P2 - Audit"), QStringLiteral("      [x] T2 - Work"),
                     QStringLiteral("      [ ] T3 - Work"), QStringLiteral("  C1 - E2 Client"),
                     QStringLiteral("    [x] P1 - Audit"), QStringLiteral("      [x] T1 - Work")}));
}

TEST_F(ValidationTab, WithProjectsOffAutoSelectAddsBareClients) {
    // With these options the module has projects switched off, which the assertion below confirms
    // before the case relies on it. They are set before the dialog opens.
    firm.Db.SetFirmOptions(QByteArray(3, '\0'));
    AddClient(QStringLiteral("A1"));
    AddProject(QStringLiteral("A1"), QStringLiteral("P1"));
    // The appointment names a project that exists, so only the switched-off projects can be the
    // reason that P1 is not in the tree.
    AddAppointment(QStringLiteral("A1"), QStringLiteral("2004-12-29"), QStringLiteral("P1"));
    auto dialog = OpenWithClock();
    ASSERT_EQ((*module)->ProjectsEnabled, 0);
    Click(*dialog, "btnValidationAutoSelect");
    EXPECT_EQ(Lines(dialog->ValidationTree()), (QStringList{QString(), QStringLiteral("  A1")}));
}

TEST_F(ValidationTab, AClientAlreadyThereIsCheckedInPlace) {
    AddClient(QStringLiteral("A1"));
    AddProject(QStringLiteral("A1"), QStringLiteral("P1"));
    AddProject(QStringLiteral("A1"), QStringLiteral("P2"));
    AddAppointment(QStringLiteral("A1"), QStringLiteral("2004-12-29"), QStringLiteral("P2"));
    // Only P1 is stored, so P2 is in the tree from the start, unchecked. Auto Select then has no
    // node to add and only P2's check mark to set.
    StoreSelection({{QStringLiteral("A1"), {QStringLiteral("P1")}}});
    auto dialog = OpenWithClock();
    Click(*dialog, "btnValidationAutoSelect");
    // The root is grey after Auto Select although both projects below it are checked. A grey root
    // therefore does not prove that something is unchecked; the next case shows [x] for a tree
    // loaded with everything checked.
    EXPECT_EQ(Lines(dialog->ValidationTree()),
              (QStringList{QStringLiteral("[-] "), QStringLiteral("  A1"),
                           QStringLiteral("    [x] P1"), QStringLiteral("    [x] P2")}));
    // Same nodes as before, but P2's check mark changed: that is a change to save.
    EXPECT_TRUE(dialog->Modified());
    EXPECT_TRUE(Button(*dialog, "btnSave")->isEnabled());
}

TEST_F(ValidationTab, AProjectUncheckedSavedAndCheckedAgainByAutoSelectIsAChangeToSave) {
    AddClient(QStringLiteral("A1"));
    AddProject(QStringLiteral("A1"), QStringLiteral("P1"));
    AddAppointment(QStringLiteral("A1"), QStringLiteral("2004-12-29"), QStringLiteral("P1"));
    StoreSelection({{QStringLiteral("A1"), {QStringLiteral("P1")}}});
    auto dialog = OpenWithClock();
    TCheckTree& tree = dialog->ValidationTree();
    // The path counts from 0 at each level: the first top node, its first client, that client's
    // first project.
    TCheckTreeNode* project = NodeAt(tree, {0, 0, 0});
    tree.ToggleCheckbox(project);
    {
        // The block takes this answerer away again before the one that has to press Yes is set up.
        TModalAnswerer answerer(PressOK);
        Click(*dialog, "btnSave");
    }
    ASSERT_FALSE(dialog->Modified());
    // Auto Select brings P1 back to the state it had when the dialog opened. Only a comparison
    // with what was saved last, where P1 is unchecked, finds a change here.
    Click(*dialog, "btnValidationAutoSelect");
    EXPECT_TRUE(project->Checked());
    EXPECT_TRUE(dialog->Modified());
    // The close asks, and Yes stores the project checked again.
    TModalAnswerer answerer([](QMessageBox& box, qsizetype) { Press(box, QMessageBox::Yes); });
    Click(*dialog, "btnClose");
    EXPECT_EQ(answerer.Texts(), QStringList{QStringLiteral("Save changes to data selection?")});
    // A second dialog loads its tree from the database, so its check marks show what the close
    // stored and not what the first dialog still holds.
    auto reopened = OpenWithClock();
    EXPECT_EQ(Lines(reopened->ValidationTree()),
              (QStringList{QStringLiteral("[x] "), QStringLiteral("  A1"),
                           QStringLiteral("    [x] P1")}));
}

TEST_F(ValidationTab, AnEmployeeIdWithAQuoteIsComparedAsItself) {
    (*module)->UserEmpID = QStringLiteral("O'B");
    AddClient(QStringLiteral("A1"));
    AddClient(QStringLiteral("B1"));
    AddAppointment(QStringLiteral("A1"), QStringLiteral("2004-12-29"), {}, {}, false,
                   QStringLiteral("O'B"));
    // "O" is what would be left of the employee's ID if the quote ended it. B1 must stay out,
    // which shows that the whole ID is compared.
    AddAppointment(QStringLiteral("B1"), QStringLiteral("2004-12-29"), {}, {}, false,
                   QStringLiteral("O"));
    auto dialog = OpenWithClock();
    Click(*dialog, "btnValidationAutoSelect");
    EXPECT_EQ(Lines(dialog->ValidationTree()), (QStringList{QString(), QStringLiteral("  A1")}));
}

TEST_F(ValidationTab, RemoveTakesOutAClientAndWithTheLastOneTheRoot) {
    for (const char* client : {"A1", "B1"}) {
        AddClient(QLatin1String(client));
        AddProject(QLatin1String(client), QStringLiteral("P1"));
    }
    // Both clients are stored with an empty project list, so their projects load unchecked and add
    // nothing to the size.
    StoreSelection({{QStringLiteral("A1"), {}}, {QStringLiteral("B1"), {}}});
    auto dialog = Open();
    dialog->show();
    TCheckTree& tree = dialog->ValidationTree();
    QPushButton* remove = Button(*dialog, "btnValidationRemove");
    TTreeViewDriver view = ViewOf(*dialog);

    // A project cannot be removed by itself: on its row the button is off, on a client's row it is
    // on.
    view.ClickText(NodeAt(tree, {0, 0, 0}));
    EXPECT_FALSE(remove->isEnabled());
    view.ClickText(NodeAt(tree, {0, 0}));
    ASSERT_TRUE(remove->isEnabled());
    Click(*dialog, "btnValidationRemove");
    EXPECT_EQ(Lines(tree), (QStringList{QStringLiteral("[ ] "), QStringLiteral("  B1"),
                                        QStringLiteral("    [ ] P1")}));
    EXPECT_TRUE(dialog->Modified());
    // One client is left and its project is unchecked: 194 + 806 = 1000.
    EXPECT_EQ(dialog->ValidationTab().ValidationSize(), 194 + 806);

    // B1 has moved up into A1's place, so the same path now leads to it. The node is looked up
    // again because the one used before went with A1.
    view.ClickText(NodeAt(tree, {0, 0}));
    Click(*dialog, "btnValidationRemove");
    EXPECT_EQ(tree.Count(), 0);
    EXPECT_FALSE(remove->isEnabled());
    // The root goes with its last client, and the fixed 806 goes with them: an empty tree counts
    // as 0, not as 806.
    EXPECT_EQ(dialog->ValidationTab().ValidationSize(), 0);
    EXPECT_EQ(LabelText(*dialog, "lblValidationSize"), QStringLiteral("0 kb"));
}

// The removal stands and is a change to save even when the recount of the size fails.
TEST_F(ValidationTab, ARemovalWhoseRecountFailsStillMarksTheDialogModified) {
    for (const char* client : {"A1", "B1"})
        AddClient(QLatin1String(client));
    StoreSelection({{QStringLiteral("A1"), {}}, {QStringLiteral("B1"), {}}});
    auto dialog = Open();
    dialog->show();
    TCheckTree& tree = dialog->ValidationTree();
    // The table is dropped only once the dialog is open, so that loading succeeds and the count
    // after the removal is what fails.
    firm.Db.Exec(QStringLiteral("DROP TABLE Workcode"));
    ViewOf(*dialog).ClickText(NodeAt(tree, {0, 0}));
    TModalAnswerer answerer(PressOK);
    Click(*dialog, "btnValidationRemove");
    // Exactly one message: the failure is reported, and not a second time.
    EXPECT_EQ(answerer.Texts().size(), 1);
    EXPECT_EQ(Lines(tree), (QStringList{QString(), QStringLiteral("  B1")}));
    EXPECT_TRUE(dialog->Modified());
}

TEST_F(ValidationTab, RemoveOnTheRootAsksAndClearsOnlyOnYes) {
    AddClient(QStringLiteral("A1"));
    StoreSelection({{QStringLiteral("A1"), {}}});
    // Neither round saves anything, so the second dialog loads A1 again and starts from the same
    // tree as the first.
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        SCOPED_TRACE(answer);
        TModalAnswerer answerer([&](QMessageBox& box, qsizetype) {
            EXPECT_EQ(box.windowTitle(), QStringLiteral("Remove Clients"));
            EXPECT_EQ(box.icon(), QMessageBox::NoIcon);
            EXPECT_EQ(box.standardButtons(), QMessageBox::Yes | QMessageBox::No);
            box.button(answer)->click();
        });
        auto dialog = Open();
        dialog->show();
        TCheckTree& tree = dialog->ValidationTree();
        // A loaded tree has its root selected from the start, so the case needs no click on it
        // before Remove.
        ASSERT_EQ(tree.Selected(), tree.FirstNode());
        Click(*dialog, "btnValidationRemove");
        EXPECT_EQ(answerer.Texts(),
                  QStringList{QStringLiteral(
                      "This will remove all items in the listbox. Do you want to continue?")});
        // The 2 nodes left after No are the root and A1.
        EXPECT_EQ(tree.Count(), answer == QMessageBox::Yes ? 0 : 2);
        EXPECT_EQ(dialog->Modified(), answer == QMessageBox::Yes);
        EXPECT_EQ(Button(*dialog, "btnValidationRemove")->isEnabled(), answer == QMessageBox::No);
    }
}

TEST_F(ValidationTab, ATaskCheckedUnderAnUncheckedProjectChecksTheProjectAndGreysTheRoot) {
    AddClient(QStringLiteral("A1"));
    AddProject(QStringLiteral("A1"), QStringLiteral("P1"));
    AddProject(QStringLiteral("A1"), QStringLiteral("P2"));
    for (const char* task : {"T1", "T2"})
        AddTask(QStringLiteral("A1"), QStringLiteral("P1"), QLatin1String(task));
    StoreSelection({{QStringLiteral("A1"), {}}});
    auto dialog = OpenWithClock();
    TCheckTree& tree = dialog->ValidationTree();
    TTreeViewDriver view = ViewOf(*dialog);
    // T2 has a row to click on only while its project is open.
    NodeAt(tree, {0, 0, 0})->Expand();
    // Nothing is checked yet, so this is one client and the fixed part, 194 + 806 = 1000. The
    // steps below are measured against it: 1193 with P1 and T2, 1000 again once P1 is unchecked,
    // then 1291 with P1 and both tasks.
    const int before = dialog->ValidationTab().ValidationSize();
    view.ClickBox(NodeAt(tree, {0, 0, 0, 1}));
    EXPECT_EQ(Lines(tree),
              (QStringList{QStringLiteral("[-] "), QStringLiteral("  A1"),
                           QStringLiteral("    [x] P1"), QStringLiteral("      [ ] T1"),
                           QStringLiteral("      [x] T2"), QStringLiteral("    [ ] P2")}));
    // The click was on the task alone; the 95 is for the project that was checked along with it.
    EXPECT_EQ(dialog->ValidationTab().ValidationSize(), before + 95 + 98);
    EXPECT_TRUE(dialog->Modified());

    // Unchecking the project takes its checked task out as well.
    view.ClickBox(NodeAt(tree, {0, 0, 0}));
    EXPECT_EQ(dialog->ValidationTab().ValidationSize(), before);
    // A project none of whose tasks is checked brings all of them.
    view.ClickBox(NodeAt(tree, {0, 0, 0}));
    EXPECT_EQ(dialog->ValidationTab().ValidationSize(), before + 95 + 2 * 98);
    // SizeText gives the expected text, so this ties the label to the size without fixing how a
    // size is written.
    EXPECT_EQ(LabelText(*dialog, "lblValidationSize"),
              TSelectionTab::SizeText(before + 95 + 2 * 98));
}

TEST_F(ValidationTab, TheRootsBoxChecksAndUnchecksEveryProjectAndTask) {
    AddClient(QStringLiteral("A1"));
    AddClient(QStringLiteral("B1"));
    AddProject(QStringLiteral("A1"), QStringLiteral("P1"));
    AddTask(QStringLiteral("A1"), QStringLiteral("P1"), QStringLiteral("T1"));
    AddProject(QStringLiteral("B1"), QStringLiteral("P2"));
    // P1 is stored as checked and P2 is not, which gives the grey root that the case starts from.
    StoreSelection({{QStringLiteral("A1"), {QStringLiteral("P1")}}, {QStringLiteral("B1"), {}}});
    auto dialog = OpenWithClock();
    TCheckTree& tree = dialog->ValidationTree();
    TTreeViewDriver view = ViewOf(*dialog);
    ASSERT_TRUE(NodeAt(tree, {0})->Grayed());
    // Clients count whether or not their projects are checked, so 2 * 194 + 806 = 1194 is the
    // least this tree can come to.
    const int sizeWithout = 2 * 194 + 806;

    // The grey root is checked underneath: its box unchecks first.
    view.ClickBox(tree.FirstNode());
    EXPECT_EQ(Lines(tree),
              (QStringList{QStringLiteral("[ ] "), QStringLiteral("  A1"),
                           QStringLiteral("    [ ] P1"), QStringLiteral("      [ ] T1"),
                           QStringLiteral("  B1"), QStringLiteral("    [ ] P2")}));
    EXPECT_EQ(dialog->ValidationTab().ValidationSize(), sizeWithout);
    EXPECT_EQ(LabelText(*dialog, "lblValidationSize"), TSelectionTab::SizeText(sizeWithout));
    view.ClickBox(tree.FirstNode());
    EXPECT_EQ(Lines(tree),
              (QStringList{QStringLiteral("[x] "), QStringLiteral("  A1"),
                           QStringLiteral("    [x] P1"), QStringLiteral("      [x] T1"),
                           QStringLiteral("  B1"), QStringLiteral("    [x] P2")}));
    // Everything is checked now, T1 included: 1194 + 190 + 98 = 1482.
    EXPECT_EQ(dialog->ValidationTab().ValidationSize(), sizeWithout + 2 * 95 + 98);
}

TEST_F(ValidationTab, SelectByClientAddsTheRowsPickedInTheLookupChecked) {
    for (const char* client : {"A1", "B1", "C1", "D1"}) {
        AddClient(QLatin1String(client), QStringLiteral("Name ") + QLatin1String(client));
        AddProject(QLatin1String(client), QStringLiteral("P1"));
    }
    // Only C1 gets a task, so a picked client is seen both with a task and without one.
    AddTask(QStringLiteral("C1"), QStringLiteral("P1"), QStringLiteral("T1"));
    auto dialog = OpenWithClock();
    TAdsTable& clients = (*module)->tblClients;
    QStringList lookups;
    // The lookup is modal: this runs while the Click further down is still waiting for it, and the
    // checks after that Click see the tree once the lookup has closed. A failed ASSERT in here
    // leaves only this function, not the whole test.
    TModalAnswerer answerer({}, [&](QDialog& lookup) {
        lookups.append(lookup.objectName());
        // Three rows picked with Ctrl, the first of them C1; the grid is the table's view.
        auto* grid = lookup.findChild<TLookupGrid*>();
        ASSERT_NE(grid, nullptr);
        // The order matters: C1 is picked before A1, so the selected node can be told apart from
        // the first client in the tree, which is sorted by then.
        for (const char* id : {"C1", "A1", "D1"}) {
            const QModelIndex index =
                grid->model()->index(RowWith(clients, "ClientID", QLatin1String(id)), 0);
            // A click lands only on a row inside the viewport, so each row is scrolled there
            // before its rectangle is taken.
            grid->scrollTo(index);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              grid->visualRect(index).center());
        }
        QTest::mouseClick(lookup.findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    });
    Click(*dialog, "btnValidationSelectClients");
    EXPECT_EQ(lookups, QStringList{QStringLiteral("frmClientLookup")});
    TCheckTree& tree = dialog->ValidationTree();
    // B1 was not picked and is missing. The picked clients come with all of their projects and
    // tasks checked, where Auto Select checks only those that its rows point to.
    EXPECT_EQ(Lines(tree),
              (QStringList{QStringLiteral("[x] "), QStringLiteral("  A1"),
                           QStringLiteral("    [x] P1"), QStringLiteral("  C1"),
                           QStringLiteral("    [x] P1"), QStringLiteral("      [x] T1"),
                           QStringLiteral("  D1"), QStringLiteral("    [x] P1")}));
    // The first client picked is the selected node, and the view's current row.
    ASSERT_NE(tree.Selected(), nullptr);
    EXPECT_EQ(tree.Selected()->Key1(), QStringLiteral("C1"));
    EXPECT_TRUE(dialog->Modified());
    EXPECT_FALSE(dialog->ValidationTab().Busy());
    // All that was added is checked: 582 for the clients, 285 for the projects, 98 for C1's task
    // and 806 make 1771.
    EXPECT_EQ(dialog->ValidationTab().ValidationSize(), 3 * 194 + 3 * 95 + 98 + 806);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(ValidationTab, SelectByClientCancelledChangesNothing) {
    AddClient(QStringLiteral("A1"));
    auto dialog = OpenWithClock();
    TModalAnswerer answerer({}, [](QDialog& lookup) {
        QTest::mouseClick(lookup.findChild<QPushButton*>(QStringLiteral("btnCancel")),
                          Qt::LeftButton);
    });
    Click(*dialog, "btnValidationSelectClients");
    // No node at all, not even a root, is made before the lookup has been confirmed.
    EXPECT_EQ(dialog->ValidationTree().Count(), 0);
    EXPECT_FALSE(dialog->Modified());
}

TEST_F(ValidationTab, AutoSelectScrollsTheRootItSelectsIntoView) {
    QList<std::pair<QString, QStringList>> stored;
    for (int i = 0; i < 60; ++i) {
        // Two digits with a leading zero, C00 to C59, keep the order by text the same as the order
        // by number.
        const QString client = QStringLiteral("C%1").arg(i, 2, 10, QLatin1Char('0'));
        AddClient(client);
        stored.append({client, {}});
    }
    StoreSelection(stored);
    // C30 is in the tree already, so Auto Select has a row to work on but no client to add.
    AddAppointment(QStringLiteral("C30"), QStringLiteral("2004-12-29"));
    auto dialog = OpenWithClock();
    auto* view = dialog->findChild<TfcTreeView*>(QStringLiteral("tvValidation"));
    ASSERT_NE(view, nullptr);
    TCheckTree& tree = dialog->ValidationTree();
    // The root is selected before Auto Select as well as after it. The selection does not change,
    // so the scrolling must not depend on a change of it.
    ASSERT_EQ(tree.Selected(), tree.FirstNode());
    const QModelIndex root = ViewOf(*dialog).IndexOf(tree.FirstNode());
    view->scrollToBottom();
    // Before the click not even a part of the root's row may be in sight; afterwards the whole row
    // has to be. Without this check a view tall enough for all 61 rows would pass with no
    // scrolling at all.
    ASSERT_FALSE(view->viewport()->rect().intersects(view->visualRect(root)));

    Click(*dialog, "btnValidationAutoSelect");
    EXPECT_EQ(tree.Selected(), tree.FirstNode());
    // The root's index is asked for again, since a model index is good only until the model
    // changes.
    EXPECT_TRUE(view->viewport()->rect().contains(
        view->visualRect(ViewOf(*dialog).IndexOf(tree.FirstNode()))));
}
