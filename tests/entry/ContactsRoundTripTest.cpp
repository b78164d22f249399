// A whole selection through the export: both tabs and the contact options filled, saved, and
// shown again by the next call; palm.dat read back with the shared reference passphrase.
#include "DataDocument.h"
#include "FirmDatabase.h"
#include "HandheldExport.h"
#include "ModalAnswerer.h"
#include "ModuleFixture.h"
#include "TestSettings.h"
#include "dmXml.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// The shared reference passphrase of the handheld data file.
constexpr char ReferencePassphrase[] = "Ledgrove-handheld-test-phrase-0034";

// Finds a descendant by type and object name. A miss is recorded as a failure and null is
// returned, since a function with a result cannot use ASSERT; callers that may go on without the
// control test for null.
template <class T = QWidget>
T* Control(const QWidget& parent, const char* name) {
    T* control = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

// A missing button is skipped here because Control has already reported it.
void Click(const QWidget& parent, const char* name) {
    if (auto* button = Control<QPushButton>(parent, name))
        button->click();
}

// A tree view's rows once its menu has opened every node, as lines: the check state (0, 1
// partly, 2) and the text.
QStringList TreeLines(const QWidget& dialog, const char* name) {
    auto* view = Control<QTreeView>(dialog, name);
    if (!view)
        return {};
    // The nodes are opened through the view's own action because the walk below steps from one
    // visible row to the next. The children of a closed node would be left out of the lines.
    const QList<QAction*> actions = view->actions();
    const auto expandAll = std::find_if(actions.begin(), actions.end(), [](const QAction* action) {
        return action->text() == QStringLiteral("Expand all");
    });
    if (expandAll == actions.end()) {
        ADD_FAILURE() << name << " has no Expand all";
        return {};
    }
    (*expandAll)->trigger();
    QStringList lines;
    for (QModelIndex index = view->model()->index(0, 0); index.isValid();
         index = view->indexBelow(index)) {
        // A row without a check box gives its bare text, while an unchecked one starts with 0, as
        // in "0 Bob Roe".
        const QVariant check = index.data(Qt::CheckStateRole);
        lines.append(
            (check.isValid() ? QString::number(check.toInt()) + QLatin1Char(' ') : QString()) +
            index.data().toString());
    }
    return lines;
}

// What the user sees of the selection: both trees and the contact options.
QStringList SelectionSeen(QWidget& dialog) {
    // The order is fixed: validation rows, contact rows, then the six option lines. This lets two
    // results be compared line by line and lets a position found in one be used in the other.
    QStringList seen = TreeLines(dialog, "tvValidation") + TreeLines(dialog, "tvContacts");
    // The answerer has to exist before the button is clicked, because the click does not return
    // until the modal options dialog has closed.
    TModalAnswerer options({}, [&](QDialog& shown) {
        for (const char* box : {"cbIncludeNote", "cbUseClientInfo"})
            seen.append(QString::fromLatin1(box) + QLatin1Char(' ') +
                        QString::number(Control<QCheckBox>(shown, box)->isChecked()));
        for (const char* list : {"ddCustom1", "ddCustom2", "ddCustom3", "ddCustom4"})
            seen.append(QString::fromLatin1(list) + QLatin1Char(' ') +
                        Control<QComboBox>(shown, list)->currentText());
        // Rejected rather than accepted, so that looking at the options is not taken as a change
        // to them.
        shown.reject();
    });
    Click(dialog, "btnContactsOptions");
    return seen;
}

// Runs the export on a firm with two clients: C1 has a project and the contact Ann Doe, marked as
// primary, and C2 has the contact Bob Roe without that mark. The settings, the local folder and
// the firm are the same for all calls within a test, which is how a second call finds what the
// first one saved.
class ContactsRoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        WriteTestSettings(
            {{QStringLiteral("LocalDataPath"), local.path()},
             {QStringLiteral("HandheldPassphrase"), QString::fromLatin1(ReferencePassphrase)}});
        for (const char* id : {"C1", "C2"})
            firm.Db.AddClient({.ClientID = QString::fromLatin1(id),
                               .Engagement = QStringLiteral("E1"),
                               .NameSort = QString::fromLatin1(id),
                               .Name1 = QStringLiteral("Client ") + QString::fromLatin1(id)});
        firm.Db.AddProject({.ClientID = QStringLiteral("C1"),
                            .Engagement = QStringLiteral("E1"),
                            .Project = QStringLiteral("P1"),
                            .Name = QStringLiteral("Audit")});
        firm.Db.AddContact({.ClientID = QStringLiteral("C1"),
                            .Engagement = QStringLiteral("E1"),
                            .ReferenceNumber = QStringLiteral("R1"),
                            .PrimaryContact = QStringLiteral("P"),
                            .FirstName = QStringLiteral("Ann"),
                            .LastName = QStringLiteral("Doe")});
        firm.Db.AddContact({.ClientID = QStringLiteral("C2"),
                            .Engagement = QStringLiteral("E1"),
                            .ReferenceNumber = QStringLiteral("R2"),
                            .FirstName = QStringLiteral("Bob"),
                            .LastName = QStringLiteral("Roe")});
        // The field's key and its title differ, so the test can tell where each is used: the
        // option list is set by "Year end", and the saved file holds CLNTCUS.Year.
        firm.Db.AddClientCustomField(QStringLiteral("Year"), QStringLiteral("Year end"));
    }
    void TearDown() override { WriteTestSettings({}); }

    // One call of the export; while the selection dialog is up, the steps run with an answerer
    // of their own for the dialogs and boxes they open.
    void Call(const std::function<void(QDialog& selection)>& steps) {
        const THandheldDataSelection call = Export();
        ASSERT_NE(call, nullptr);
        // The steps run inside a callback, so a call that returned without its dialog would skip
        // every check in them. This flag turns that case into a failure.
        bool shown = false;
        TModalAnswerer answerer({}, [&](QDialog& dialog) {
            // A failed ASSERT leaves only this callback; the flag then stays false and the check
            // after the call fails as well.
            ASSERT_EQ(dialog.objectName(), QStringLiteral("frmSelection"));
            shown = true;
            steps(dialog);
            Click(dialog, "btnClose");
        });
        // The export receives a bare pointer, so the bytes are kept in a variable that lives until
        // the call returns.
        const QByteArray path = firm.Folder().toLocal8Bit();
        call(path.constData(), "E001", "1 = 1", "1 = 1");
        EXPECT_TRUE(shown);
    }

    QTemporaryDir local;
    TTempFirm firm;
};

} // namespace

TEST_F(ContactsRoundTrip, TheSavedSelectionComesBackWithItsChecksAndOptions) {
    QStringList saved;
    // The first call changes the selection and saves it, then notes what the dialog shows. The
    // second call changes nothing and notes the same, so any difference comes from saving and
    // loading.
    Call([&](QDialog& selection) {
        {
            // Answers what the buttons below open while the selection dialog stays up. Its scope
            // ends before SelectionSeen installs an answerer of its own for the options dialog.
            TModalAnswerer nested(PressOK, [](QDialog& dialog) {
                if (dialog.objectName() == QStringLiteral("frmClientLookup")) {
                    auto* grid = dialog.findChild<QTableView*>();
                    ASSERT_NE(grid, nullptr);
                    // Item views receive mouse events on their viewport, so the click goes there,
                    // to the middle of the first row's first cell.
                    const QModelIndex first = grid->model()->index(0, 0);
                    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                                      grid->visualRect(first).center());
                } else if (dialog.objectName() == QStringLiteral("frmContactOptions")) {
                    Control<QCheckBox>(dialog, "cbIncludeNote")->setChecked(true);
                    Control<QComboBox>(dialog, "ddCustom3")
                        ->setCurrentText(QStringLiteral("Year end"));
                    Control<QComboBox>(dialog, "ddCustom1")
                        ->setCurrentText(QStringLiteral("Partner"));
                }
                // Dialogs of other names get no special treatment and are accepted as they come
                // up.
                dialog.accept();
            });
            Click(selection, "btnValidationSelectClients");
            Click(selection, "btnContactsAutoSelect");
            // The user unchecks Bob Roe with the Space key.
            auto* contacts = Control<QTreeView>(selection, "tvContacts");
            // The search starts at top-level row 4 and descends into children without wrapping
            // round, so rows 0 to 3 are not looked at. It stops at the first hit.
            const QModelIndexList bob =
                contacts->model()->match(contacts->model()->index(4, 0), Qt::DisplayRole,
                                         QStringLiteral("Bob Roe"), 1, Qt::MatchRecursive);
            ASSERT_EQ(bob.size(), 1);
            // The Space key acts on the current item, so the item has to be made current before
            // the key is sent.
            contacts->setCurrentIndex(bob.first());
            QTest::keyClick(contacts, Qt::Key_Space);
            Click(selection, "btnContactsOptions");
            Click(selection, "btnSave");
            EXPECT_EQ(nested.Texts(),
                      QStringList{QStringLiteral("Data saved and ready for hot sync.")});
        }
        saved = SelectionSeen(selection);
    });
    // Without these two checks the comparison below could also pass if neither the unchecking nor
    // the option had taken effect.
    ASSERT_TRUE(saved.contains(QStringLiteral("0 Bob Roe"))) << saved.join(u'\n').toStdString();
    ASSERT_TRUE(saved.contains(QStringLiteral("ddCustom3 Year end")));

    QStringList loaded;
    Call([&](QDialog& selection) { loaded = SelectionSeen(selection); });
    // After the bulk add the fixed nodes showed partly checked; the next opening recounts them.
    const QStringList fixedSaved{QStringLiteral("1 All General Contacts"),
                                 QStringLiteral("1 All Primary Contacts"),
                                 QStringLiteral("1 All Other Contacts")};
    const QStringList fixedLoaded{QStringLiteral("2 All General Contacts"),
                                  QStringLiteral("2 All Primary Contacts"),
                                  QStringLiteral("0 All Other Contacts")};
    // The position is looked up in the saved lines and used for both lists, which works because
    // the rows before it are the same in both. The three fixed rows follow one another, so three
    // lines from there cover them.
    const qsizetype fixedAt = saved.indexOf(fixedSaved.first());
    ASSERT_GE(fixedAt, 0);
    EXPECT_EQ(saved.mid(fixedAt, 3), fixedSaved);
    EXPECT_EQ(loaded.mid(fixedAt, 3), fixedLoaded);
    // With the recounted rows taken out of both lists, all the remaining lines must match exactly,
    // the options included.
    saved.remove(fixedAt, 3);
    loaded.remove(fixedAt, 3);
    EXPECT_EQ(loaded, saved);

    TDataDocument document{QByteArray(ReferencePassphrase)};
    document.LoadFromFile(TXmlModule::PalmFile(local.path()));
    ASSERT_TRUE(document.Valid());
    const QString xml = QString::fromUtf8(document.Content());
    // The file names the custom fields by their source and key, not by the titles chosen in the
    // dialog: "Partner" is stored as CLIENT.PARTNER. R1 is the reference number of Ann Doe, who
    // stayed checked.
    for (const char* part : {"<includenote>1</includenote>", "<custom1>CLIENT.PARTNER</custom1>",
                             "<custom3>CLNTCUS.Year</custom3>", "R1"})
        EXPECT_TRUE(xml.contains(QString::fromLatin1(part))) << part << "\n" << xml.toStdString();
}
