// A bulk handler whose statement fails: one box names the step with the engine's own text, what
// came before stays, later statements do not run, and the closing steps run all the same.
#include "ContactDialogsSupport.h"
#include "DamagedFile.h"
#include "LookupFirm.h"
#include "LookupGrid.h"
#include "SelectionFixture.h"

#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>

#include <functional>
#include <ostream>

namespace {

// The local clock of the cases: A1's appointment is today.
const QDate Today(2004, 12, 28);

// Each value stands for one button press together with the answer given to the dialog it opens.
// ContactsSelectAll, ContactsSameAsValidation and ContactsRanges share one button and differ in
// the radio button that Press sets, so a new value needs a branch there and, for a validation
// handler, in OnContactsTab too.
enum class THandler {
    ValidationAutoSelect,
    ValidationSelectByClient,
    ContactsSelectAll,
    ContactsSameAsValidation,
    ContactsRanges,
    ContactsSelectByClient,
};

// Declared ahead because the two types need each other: the step holds a callable that takes the
// fixture, and the fixture takes the step as its test parameter.
class FailedSteps;

// One row of the table at the end: what to break, which handler to run, and what has to be seen
// afterwards. The rows are aggregates filled by position, so a new field belongs at the end with a
// default, as CanRecount has.
struct TFailingStep {
    const char* Name;
    THandler Handler;
    // Runs after the dialog is open and shown, so the damage meets the handler and not the loading
    // of the dialog.
    std::function<void(FailedSteps&)> Fault;
    // The step the box names, and a part of the engine's own text.
    const char* Step;
    // Looked for anywhere in the box's text and without regard to letter case, whereas Step has to
    // open the text and be followed by a space.
    const char* EngineText;
    // The client keys in the handler's tree afterwards, in order.
    QStringList Kept;
    // Whether the firm can still count what the size estimate needs.
    bool CanRecount = true;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name; without it a
// failing case would be shown as a dump of the struct's bytes.
void PrintTo(const TFailingStep& step, std::ostream* out) {
    *out << step.Name;
}

// A1 has an appointment today, D1 a project of the employee's, E1 a task of the employee's;
// A1 and D1 have a contact each.
class FailedSteps : public SelectionFixture, public ::testing::WithParamInterface<TFailingStep> {
protected:
    // Each client is found by a different statement of Auto Select, so the clients left in the
    // tree tell how far the handler came: A1 alone means the projects failed, A1 and D1 mean the
    // tasks failed.
    void SetUp() override {
        SelectionFixture::SetUp();
        for (const char* client : {"A1", "D1", "E1"})
            AddClient(QLatin1String(client));
        // The date has to equal the clock that the test passes to Open, or Auto Select would not
        // find A1.
        firm.Db.AddAppointment({.EmpID = QStringLiteral("E001"),
                                .ApptDate = Today.toString(Qt::ISODate),
                                .ClientID = QStringLiteral("A1"),
                                .Engagement = QStringLiteral("E1")});
        AddProject(QStringLiteral("D1"), QStringLiteral("P4"), QStringLiteral("E001"));
        // P5 is added without an employee, unlike P4, so E1 is reached through its task T5 and
        // must be missing whenever the task statement fails.
        AddProject(QStringLiteral("E1"), QStringLiteral("P5"));
        AddTask(QStringLiteral("E1"), QStringLiteral("P5"), QStringLiteral("T5"),
                QStringLiteral("E001"));
        // The reference numbers come out as RA1 and RD1.
        for (const char* client : {"A1", "D1"})
            firm.Db.AddContact({.ClientID = QLatin1String(client),
                                .Engagement = QStringLiteral("E1"),
                                .ReferenceNumber = QStringLiteral("R") + QLatin1String(client),
                                .FirstName = QStringLiteral("Ann"),
                                .LastName = QStringLiteral("Lee")});
    }

public:
    // Many more tasks of the employee's, some of them on pages of the file that can no longer be
    // read: the task statement fails, reading other clients' tasks does not.
    void DamageTheEmployeesTasks() {
        // The IDs run from F0000 to F2999. The ten rows F1500 to F1509 carry the marker text by
        // which the pages to damage are found; they lie in the middle of the rows added, away from
        // T5, which was stored before them.
        firm.Db.BeginBulk();
        for (int i = 0; i < 3000; ++i)
            firm.Db.AddTask({.ClientID = QStringLiteral("E1"),
                             .Engagement = QStringLiteral("E1"),
                             .Project = QStringLiteral("P5"),
                             .TaskID = QStringLiteral("F%1").arg(i, 4, 10, QLatin1Char('0')),
                             .Name = i >= 1500 && i < 1510 ? QStringLiteral("damaged-row")
                                                           : QStringLiteral("Filler"),
                             .EmpID = QStringLiteral("E001")});
        firm.Db.EndBulk();
        // The open dialog keeps the data module it was made with; its connection lets go of the
        // file while the pages are damaged.
        (*module)->AdsConn.SetIsConnected(false);
        // The guard reconnects on every way out, also when the assertion below returns early, so
        // the dialog's module is not left disconnected.
        const auto reconnect = qScopeGuard([this] { (*module)->AdsConn.SetIsConnected(true); });
        // With no page found the file would be intact and the case would prove nothing. The
        // assertion leaves this method alone; the test body notices it through
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_GE(DamagePagesHolding(firm.DictionaryPath(), "damaged-row"), 1);
    }
    // The name goes into the statement unquoted, so it has to be a plain identifier.
    void Drop(const char* table) {
        firm.Db.Exec(QStringLiteral("DROP TABLE %1").arg(QLatin1String(table)));
    }
    // Both conditions are replaced on every call. A case that breaks one passes "1 = 1" for the
    // other, which keeps that statement valid and true for every row, so the failure stays with
    // the step under test.
    void SetConditions(const char* project, const char* task) {
        (*module)->ProjectCondition = QLatin1String(project);
        (*module)->TaskCondition = QLatin1String(task);
    }
    // Has to run before the dialog opens, since the stored selection is what fills the Validation
    // tab that ContactsSameAsValidation starts from. The empty lists mean that no projects are
    // stored with the clients.
    void StoreValidationClients() {
        StoreSelection({{QStringLiteral("A1"), {}}, {QStringLiteral("D1"), {}}});
    }

protected:
    // Presses the handler's button and answers its dialog; returns the boxes shown.
    QStringList Press(TfrmSelection& dialog, THandler handler) {
        // Picks two clients in the lookup as a user would. D1 is clicked before A1, against key
        // order, and the two pick cases expect D1 alone to be kept, so they also pin down that the
        // picks are worked through in the order clicked.
        const auto pickClients = [&](QDialog& lookup) {
            auto* grid = lookup.findChild<TLookupGrid*>();
            ASSERT_NE(grid, nullptr);
            for (const char* id : {"D1", "A1"}) {
                // The row found in tblClients is used as the row of the grid's model, which holds
                // as long as the grid shows the table's rows in the same order.
                const QModelIndex index = grid->model()->index(
                    RowWith((*module)->tblClients, "ClientID", QLatin1String(id)), 0);
                // visualRect gives a place inside the viewport that can be clicked only once the
                // row is scrolled into view.
                grid->scrollTo(index);
                // Control adds the row to those already picked; a plain click would drop D1 when
                // A1 is clicked.
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier,
                                  grid->visualRect(index).center());
            }
            lookup.accept();
        };
        // Builds the answer for the criteria dialog. The inner lambda copies the pointer to the
        // mode's name, because it is called after this one has returned.
        const auto criteria = [&](const char* mode) {
            return [mode](QDialog& shown) {
                Child<QRadioButton>(shown, mode).setChecked(true);
                shown.accept();
            };
        };
        // Stays empty for ValidationAutoSelect, which has no dialog to answer before its work.
        std::function<void(QDialog&)> answer;
        const char* button = nullptr;
        switch (handler) {
        case THandler::ValidationAutoSelect:
            button = "btnValidationAutoSelect";
            break;
        case THandler::ValidationSelectByClient:
            button = "btnValidationSelectClients";
            answer = pickClients;
            break;
        case THandler::ContactsSelectAll:
            button = "btnContactsAutoSelect";
            answer = criteria("rbSelectAll");
            break;
        case THandler::ContactsSameAsValidation:
            button = "btnContactsAutoSelect";
            answer = criteria("rbSameAsValidation");
            break;
        // The range mode is accepted with no range filled in. That is the fault of this case, so
        // its Fault callable does nothing.
        case THandler::ContactsRanges:
            button = "btnContactsAutoSelect";
            answer = criteria("rbRanges");
            break;
        case THandler::ContactsSelectByClient:
            button = "btnContactsSelectClient";
            answer = pickClients;
            break;
        }
        // Has to exist before the click, because the handler's dialog and the message box are
        // answered while Click is still running. Message boxes go to the first callable, the
        // handler's own dialog to the second.
        TModalAnswerer answerer(
            [&](QMessageBox& box, qsizetype) {
                // Noted here because the return value of Press carries the texts alone.
                icons.append(box.icon());
                // The box waits outside the handler's work: no bracket, no busy state, no
                // wait cursor, no read transaction holding back the firm's writers.
                EXPECT_FALSE(dialog.ValidationTree().Updating());
                EXPECT_FALSE(dialog.ContactsTree().Updating());
                EXPECT_FALSE(dialog.ValidationTab().Busy());
                EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
                box.accept();
            },
            answer);
        Click(dialog, button);
        return answerer.Texts();
    }

    // Anything but the two validation handlers counts as the Contacts tab; the test picks the
    // tree, the size label and the recount by this.
    static bool OnContactsTab(THandler handler) {
        return handler != THandler::ValidationAutoSelect &&
               handler != THandler::ValidationSelectByClient;
    }

    // One entry for each box, in the order shown. Nothing empties the list, so the comparison in
    // the test relies on a single Press in each case.
    QList<QMessageBox::Icon> icons;
};

// Reads the client keys in tree order. The two trees are built differently: validation clients are
// the children of one root, contact clients are top nodes themselves. A validation tree without a
// root gives an empty list, as the case with the missing appointments expects.
QStringList ClientKeys(const TCheckTree& tree, bool contacts) {
    QStringList keys;
    if (contacts) {
        // The first three top nodes are not clients, so a contacts tree with three nodes or fewer
        // gives an empty list.
        for (int row = 3; row < tree.TopCount(); ++row)
            keys.append(tree.TopNode(row)->Key1());
    } else if (const TCheckTreeNode* root = tree.FirstNode()) {
        for (const TCheckTreeNode* client = root->FirstChild(); client;
             client = client->NextSibling())
            keys.append(client->Key1());
    }
    return keys;
}

} // namespace

// The order matters: store the selection, open the dialog, break the data, press. A fault made
// before the opening could stop the dialog itself from loading.
TEST_P(FailedSteps, OneBoxNamesTheStepWhatCameBeforeStaysAndTheClosingStepsRun) {
    const TFailingStep& c = GetParam();
    if (c.Handler == THandler::ContactsSameAsValidation)
        StoreValidationClients();
    auto dialog = Open([] { return Today; });
    dialog->show();
    // A fatal assertion inside Fault returns from that function alone; this wrapper ends the test
    // too, instead of pressing the button against data that was not damaged.
    ASSERT_NO_FATAL_FAILURE(c.Fault(*this));

    const QStringList texts = Press(*dialog, c.Handler);
    // A second box would mean that a later statement ran into trouble of its own, or that the same
    // failure was told twice.
    ASSERT_EQ(texts.size(), 1) << texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(icons, QList<QMessageBox::Icon>{QMessageBox::Critical});
    const QString& text = texts.first();
    EXPECT_TRUE(text.startsWith(QLatin1String(c.Step) + QLatin1Char(' '))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String(c.EngineText), Qt::CaseInsensitive))
        << text.toStdString();

    const bool contacts = OnContactsTab(c.Handler);
    TCheckTree& tree = contacts ? dialog->ContactsTree() : dialog->ValidationTree();
    EXPECT_EQ(ClientKeys(tree, contacts), c.Kept);
    // Clients that were added before the failure are an unsaved change. With nothing kept the
    // dialog has to stay unmodified, and the selection stored for ContactsSameAsValidation does
    // not count as a change.
    EXPECT_EQ(dialog->Modified(), !c.Kept.isEmpty());
    EXPECT_FALSE(dialog->ValidationTab().Busy());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // The size labels are what a full recount gives.
    if (!c.CanRecount) {
        // Here the estimate itself is what fails, so the label reads zero although three clients
        // were added, and a recount for comparison would fail as well.
        EXPECT_EQ(LabelText(*dialog, "lblValidationSize"), QStringLiteral("0 kb"));
    } else if (contacts) {
        // The shown values are taken before the recount overwrites them. Had the handler skipped
        // its closing count after the failure, the two would differ.
        const int shown = dialog->ContactsTab().ContactSize();
        const QString label = LabelText(*dialog, "lblContactSize");
        dialog->ContactsTab().CalcContactSize();
        EXPECT_EQ(shown, dialog->ContactsTab().ContactSize());
        EXPECT_EQ(label, LabelText(*dialog, "lblContactSize"));
    } else {
        const int shown = dialog->ValidationTab().ValidationSize();
        const QString label = LabelText(*dialog, "lblValidationSize");
        dialog->ValidationTab().CalcValidationSize();
        EXPECT_EQ(shown, dialog->ValidationTab().ValidationSize());
        EXPECT_EQ(label, LabelText(*dialog, "lblValidationSize"));
        // The closing steps of Auto Select also select and expand the root. With no client kept
        // there is no root to look at, hence the second condition.
        if (c.Handler == THandler::ValidationAutoSelect && !c.Kept.isEmpty()) {
            const TCheckTreeNode* root = tree.FirstNode();
            EXPECT_EQ(tree.Selected(), root);
            EXPECT_TRUE(root->Expanded());
            EXPECT_TRUE(root->Grayed());
        }
    }
}

// The first six cases follow Auto Select through its steps, and each later step leaves one client
// more: none when appointments fail, A1 for projects, A1 and D1 for tasks, all three for the size
// estimate. Where the Contact table is missing, the first client is still kept, because its node
// is added before its contacts are read. The last lambda turns Name into part of the test's name,
// so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Steps, FailedSteps,
    ::testing::Values(
        TFailingStep{"AppointmentsTableMissing",
                     THandler::ValidationAutoSelect,
                     [](FailedSteps& f) { f.Drop("APPTMNT"); },
                     "Auto Select: appointments",
                     "no such table",
                     {}},
        TFailingStep{"ProjectConditionRefused",
                     THandler::ValidationAutoSelect,
                     [](FailedSteps& f) { f.SetConditions("garbage(", "1 = 1"); },
                     "Auto Select: projects",
                     "incomplete input",
                     {QStringLiteral("A1")}},
        TFailingStep{"TaskConditionRefused",
                     THandler::ValidationAutoSelect,
                     [](FailedSteps& f) { f.SetConditions("1 = 1", "garbage("); },
                     "Auto Select: tasks",
                     "incomplete input",
                     {QStringLiteral("A1"), QStringLiteral("D1")}},
        TFailingStep{"TaskColumnMissing",
                     THandler::ValidationAutoSelect,
                     [](FailedSteps& f) { f.SetConditions("1 = 1", "TASK.NoSuchColumn = 1"); },
                     "Auto Select: tasks",
                     "no such column",
                     {QStringLiteral("A1"), QStringLiteral("D1")}},
        TFailingStep{"TaskPagesDamaged",
                     THandler::ValidationAutoSelect,
                     [](FailedSteps& f) { f.DamageTheEmployeesTasks(); },
                     "Auto Select: tasks",
                     "malformed",
                     {QStringLiteral("A1"), QStringLiteral("D1")}},
        TFailingStep{"WorkcodesMissing",
                     THandler::ValidationAutoSelect,
                     [](FailedSteps& f) { f.Drop("Workcode"); },
                     "Auto Select: size estimate",
                     "no such table",
                     {QStringLiteral("A1"), QStringLiteral("D1"), QStringLiteral("E1")},
                     false},
        TFailingStep{"ValidationPickProjectsMissing",
                     THandler::ValidationSelectByClient,
                     [](FailedSteps& f) { f.Drop("Project"); },
                     "Select by Client: clients picked",
                     "no such table",
                     {QStringLiteral("D1")}},
        TFailingStep{"SelectAllContactsMissing",
                     THandler::ContactsSelectAll,
                     [](FailedSteps& f) { f.Drop("Contact"); },
                     "Auto Select: all clients",
                     "no such table",
                     {QStringLiteral("A1")}},
        TFailingStep{"SameAsValidationContactsMissing",
                     THandler::ContactsSameAsValidation,
                     [](FailedSteps& f) { f.Drop("Contact"); },
                     "Auto Select: clients of the Validation tab",
                     "no such table",
                     {QStringLiteral("A1")}},
        TFailingStep{"RangesWithoutACompletePair",
                     THandler::ContactsRanges,
                     [](FailedSteps&) {},
                     "Auto Select: clients in the ranges",
                     "incomplete input",
                     {}},
        TFailingStep{"ContactPickContactsMissing",
                     THandler::ContactsSelectByClient,
                     [](FailedSteps& f) { f.Drop("Contact"); },
                     "Select by Client: contact clients picked",
                     "no such table",
                     {QStringLiteral("D1")}}),
    [](const ::testing::TestParamInfo<TFailingStep>& step) { return step.param.Name; });
