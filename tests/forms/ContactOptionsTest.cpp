// The contact options dialog: its controls and keys, the lists of client columns and custom
// fields from the field dictionary, choosing by reference, a dictionary that cannot be read, and
// its help topic.
#include "ContactDialogsSupport.h"
#include "HelpHook.h"
#include "LookupFirm.h"
#include "ModalAnswerer.h"
#include "formContactOptions.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace {

// The object names of the four lists in the order of their slots: slot 1 is at index 0.
const char* const Lists[] = {"ddCustom1", "ddCustom2", "ddCustom3", "ddCustom4"};

// The seven fixed items that start each list, at index 0 to 6; custom fields follow from index 7.
// The order must match ClientColumnReferences.
const QStringList ClientColumnCaptions{QStringLiteral("<None>"),  QStringLiteral("Accountant"),
                                       QStringLiteral("Biller"),  QStringLiteral("Group"),
                                       QStringLiteral("Manager"), QStringLiteral("Office"),
                                       QStringLiteral("Partner")};
// Paired with the captions by index: Group, at 3, stands for CLIENT.GROUPID. The first is empty
// because the none item has no container.
const QStringList ClientColumnReferences{QString(),
                                         QStringLiteral("CLIENT.ACCOUNTANT"),
                                         QStringLiteral("CLIENT.BILLER"),
                                         QStringLiteral("CLIENT.GROUPID"),
                                         QStringLiteral("CLIENT.MANAGER"),
                                         QStringLiteral("CLIENT.OFFICEID"),
                                         QStringLiteral("CLIENT.PARTNER")};

QStringList Captions(const QComboBox& list) {
    QStringList captions;
    for (int i = 0; i < list.count(); ++i)
        captions.append(list.itemText(i));
    return captions;
}

// The items' references; an item without a container gives an empty one.
QStringList References(const QComboBox& list) {
    QStringList references;
    for (int i = 0; i < list.count(); ++i) {
        const TCustomContainer* container = TfrmContactOptions::ContainerOf(list, i);
        references.append(container ? container->Value : QString());
    }
    return references;
}

// GoogleTest builds the fixture anew for each test, so every test starts with its own firm.
// Dictionary rows are added before the dialog is built, because its constructor fills the lists.
class ContactOptions : public ::testing::Test {
protected:
    // Child throws when no list has the name, so a wrong name fails the test at once and no null
    // reference arises.
    QComboBox& List(const TfrmContactOptions& dialog, const char* name) const {
        return Child<QComboBox>(dialog, name);
    }
    // Adds one field to the dictionary. The values are put between the quotes as they are, so they
    // must not hold an apostrophe.
    void AddDictionaryRow(const QString& table, const QString& field, const QString& alias) {
        firm.Db().Exec(QStringLiteral("INSERT INTO DDFIELDS VALUES ('%1', '%2', '%3')")
                           .arg(table, field, alias));
    }

    TLookupFirm firm;
};

} // namespace

TEST_F(ContactOptions, WithoutCustomFieldsEveryListHoldsNoneAndTheSixClientColumns) {
    // Stands before the dialog, because a dictionary error would be reported from the dialog's
    // constructor. The empty Texts at the end show that no message came up.
    TModalAnswerer answerer;
    TfrmContactOptions dialog(firm.Module());
    EXPECT_EQ(dialog.objectName(), QStringLiteral("frmContactOptions"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Contact Options"));
    // The blanks around the group titles are part of the captions and are compared too.
    EXPECT_EQ(Child<QGroupBox>(dialog, "GroupBox1").title(), QStringLiteral(" Options "));
    EXPECT_EQ(Child<QGroupBox>(dialog, "GroupBox2").title(), QStringLiteral(" General Contacts "));
    EXPECT_EQ(Child<QCheckBox>(dialog, "cbIncludeNote").text(), QStringLiteral("Include note"));
    EXPECT_EQ(Child<QCheckBox>(dialog, "cbUseClientInfo").text(),
              QStringLiteral("Use client information if primary is blank"));
    for (const char* name : Lists) {
        SCOPED_TRACE(name);
        QComboBox& list = List(dialog, name);
        EXPECT_FALSE(list.isEditable());
        EXPECT_EQ(list.currentText(), QStringLiteral("<None>"));
        EXPECT_EQ(Captions(list), ClientColumnCaptions);
        EXPECT_EQ(References(list), ClientColumnReferences);
        EXPECT_EQ(TfrmContactOptions::ContainerOf(list, 0), nullptr);
    }
    EXPECT_TRUE(answerer.Texts().isEmpty());
}

TEST_F(ContactOptions, NoButtonIsDefaultAndEachListHasItsLabelAndName) {
    TfrmContactOptions dialog(firm.Module());
    const QList<QPushButton*> buttons = dialog.findChildren<QPushButton*>();
    // Without this count the loop below would pass for a dialog without buttons.
    ASSERT_EQ(buttons.size(), 3);
    for (const QPushButton* button : buttons) {
        // Qt makes the push buttons of a dialog autoDefault unless told otherwise, and Enter in
        // another control would then press one of them.
        EXPECT_FALSE(button->autoDefault()) << button->objectName().toStdString();
        EXPECT_FALSE(button->isDefault()) << button->objectName().toStdString();
    }
    for (int slot = 1; slot <= 4; ++slot) {
        // Kept in a variable because constData points into it. Slot 1 gives lblCustom1, which
        // belongs to the first name in Lists.
        const QByteArray label = "lblCustom" + QByteArray::number(slot);
        QComboBox& list = List(dialog, Lists[slot - 1]);
        EXPECT_EQ(Child<QLabel>(dialog, label.constData()).text(),
                  QStringLiteral("Custom %1:").arg(slot));
        // The buddy is what moves the focus to the list when the label's shortcut is pressed.
        EXPECT_EQ(Child<QLabel>(dialog, label.constData()).buddy(), &list);
        // Qt reports the chosen item as a list's name; assistive technology reads the label.
        const auto relations =
            QAccessible::queryAccessibleInterface(&list)->relations(QAccessible::Label);
        QObjectList labels;
        for (const auto& relation : relations)
            labels.append(relation.first->object());
        EXPECT_TRUE(labels.contains(&Child<QLabel>(dialog, label.constData())));
    }
    const Qt::WindowFlags flags = dialog.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
}

TEST_F(ContactOptions, CustomFieldsFollowByAliasWithoutTheKeysAndEachItemHasItsOwnContainer) {
    // Names and aliases sort differently, so the order tells which one was used: by alias the
    // fields come as Mid, Alpha, Zeta, by name they would come as Alpha, Mid, Zeta.
    firm.Db().AddClientCustomField(QStringLiteral("Zeta"), QStringLiteral("Year end"));
    firm.Db().AddClientCustomField(QStringLiteral("Alpha"), QStringLiteral("Referred by"));
    firm.Db().AddClientCustomField(QStringLiteral("Mid"), QStringLiteral("Industry"));
    // The key columns in mixed spellings. The query compares them in upper case, so none of the
    // three reaches the lists.
    AddDictionaryRow(QStringLiteral("CLNTCUS"), QStringLiteral("clientID"), QStringLiteral("Key"));
    AddDictionaryRow(QStringLiteral("CLNTCUS"), QStringLiteral("ENGAGEMENT"),
                     QStringLiteral("Key"));
    AddDictionaryRow(QStringLiteral("CLNTCUS"), QStringLiteral("Engagement"),
                     QStringLiteral("Key"));
    // A field of another table, which the condition on TableName leaves out.
    AddDictionaryRow(QStringLiteral("CLIENT"), QStringLiteral("Name1"), QStringLiteral("Name"));

    TfrmContactOptions dialog(firm.Module());
    // The statement is compared to the letter, the three blanks before each AND included. The
    // module's general query still holds it after the constructor.
    EXPECT_EQ(firm.Module().qryGeneral.SQL(),
              QStringList{QStringLiteral(
                  "SELECT FieldName, FieldAlias FROM DDFIELDS WHERE TableName = 'CLNTCUS'   AND "
                  "UPPER(FieldName) <> 'CLIENTID'   AND UPPER(FieldName) <> 'ENGAGEMENT' ORDER BY "
                  "FieldAlias")});
    std::set<const TCustomContainer*> containers;
    for (const char* name : Lists) {
        SCOPED_TRACE(name);
        QComboBox& list = List(dialog, name);
        EXPECT_EQ(Captions(list), (ClientColumnCaptions + QStringList{QStringLiteral("Industry"),
                                                                      QStringLiteral("Referred by"),
                                                                      QStringLiteral("Year end")}));
        EXPECT_EQ(References(list),
                  (ClientColumnReferences + QStringList{QStringLiteral("CLNTCUS.Mid"),
                                                        QStringLiteral("CLNTCUS.Alpha"),
                                                        QStringLiteral("CLNTCUS.Zeta")}));
        // Starts at 1 because the none item has no container; a null pointer in the set would
        // spoil the count.
        for (int i = 1; i < list.count(); ++i)
            containers.insert(TfrmContactOptions::ContainerOf(list, i));
    }
    // Four lists with six client columns and three custom fields each make 36 containers. One
    // shared between two lists or items would be counted once and make the set smaller.
    EXPECT_EQ(containers.size(), 4u * 9u);
}

// A row without a field name would store "CLNTCUS.", which names no column, and is left out; an
// alias that another item also shows is told apart by the field's name.
TEST_F(ContactOptions, OddDictionaryRowsAreLeftOutOrToldApart) {
    AddDictionaryRow(QStringLiteral("CLNTCUS"), QString(), QStringLiteral("No name"));
    // Field name and alias are both NULL here, which must be treated like the empty name above.
    firm.Db().Exec(QStringLiteral("INSERT INTO DDFIELDS VALUES ('CLNTCUS', NULL, NULL)"));
    AddDictionaryRow(QStringLiteral("CLNTCUS"), QStringLiteral("YearEnd"),
                     QStringLiteral("Year end"));
    AddDictionaryRow(QStringLiteral("CLNTCUS"), QStringLiteral("FiscalEnd"),
                     QStringLiteral("Year end"));
    // A field with a name but no alias stays in the list, with an empty caption.
    AddDictionaryRow(QStringLiteral("CLNTCUS"), QStringLiteral("NoAlias"), QString());
    AddDictionaryRow(QStringLiteral("CLNTCUS"), QStringLiteral("Odd"), QStringLiteral("<None>"));
    // The alias of a fixed client column: the custom field gets its name added, as Partner (Lead),
    // and the client column stays Partner.
    AddDictionaryRow(QStringLiteral("CLNTCUS"), QStringLiteral("Lead"), QStringLiteral("Partner"));
    const TModalAnswerer answerer;
    TfrmContactOptions dialog(firm.Module());
    for (const char* name : Lists) {
        SCOPED_TRACE(name);
        QComboBox& list = List(dialog, name);
        // Equal aliases come in no order of their own.
        QStringList items;
        // The fixed items take index 0 to 6, so the custom fields begin at 7. Caption and
        // reference are joined to check that they belong together.
        for (int i = 7; i < list.count(); ++i)
            items.append(Captions(list).at(i) + u'=' + References(list).at(i));
        // Sorting makes the result independent of the order of equal aliases. The character <
        // sorts before =, and both before letters, so the item without a caption comes second.
        items.sort();
        EXPECT_EQ(items, (QStringList{QStringLiteral("<None> (Odd)=CLNTCUS.Odd"),
                                      QStringLiteral("=CLNTCUS.NoAlias"),
                                      QStringLiteral("Partner (Lead)=CLNTCUS.Lead"),
                                      QStringLiteral("Year end (FiscalEnd)=CLNTCUS.FiscalEnd"),
                                      QStringLiteral("Year end (YearEnd)=CLNTCUS.YearEnd")}));
        // The fixed items keep their captions.
        EXPECT_EQ(Captions(list).mid(0, 7), ClientColumnCaptions);
    }
}

TEST_F(ContactOptions, AReferenceSelectsItsItemExactlyAndAnythingElseSelectsNone) {
    firm.Db().AddClientCustomField(QStringLiteral("Year"), QStringLiteral("Year end"));
    // An alias that reads like the none item is a field like any other.
    AddDictionaryRow(QStringLiteral("CLNTCUS"), QStringLiteral("Odd"), QStringLiteral("<None>"));
    TfrmContactOptions dialog(firm.Module());
    QComboBox& list = List(dialog, "ddCustom2");
    // The match is exact: lower case or a trailing blank is enough to select the none item, and so
    // is a field that the dictionary does not hold.
    const struct {
        const char* Reference;
        const char* Selected;
    } cases[] = {
        {"CLIENT.PARTNER", "Partner"},       {"client.partner", "<None>"},
        {"CLIENT.PARTNER ", "<None>"},       {"", "<None>"},
        {"CLNTCUS.Year", "Year end"},        {"CLNTCUS.Gone", "<None>"},
        {"CLIENT.ACCOUNTANT", "Accountant"}, {"CLNTCUS.Odd", "<None> (Odd)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Reference);
        // Starts from Group, which none of the cases expects, so a call that left the selection
        // alone would be noticed.
        list.setCurrentIndex(3);
        TfrmContactOptions::SelectItemByReference(list, QString::fromLatin1(c.Reference));
        EXPECT_EQ(list.currentText(), QString::fromLatin1(c.Selected));
        // The caption alone is not enough here: the none item must be the one at index 0 and not a
        // field whose alias reads the same.
        if (QString::fromLatin1(c.Selected) == QStringLiteral("<None>")) {
            EXPECT_EQ(list.currentIndex(), 0);
        }
    }
}

TEST_F(ContactOptions, OpensOnTheOptionsGivenAndReturnsTheOnesChosen) {
    firm.Db().AddClientCustomField(QStringLiteral("Year"), QStringLiteral("Year end"));
    // The two flags differ so that mixing them up would show, and the four references cover a
    // client column, nothing, a custom field and a field that does not exist.
    const TContactOptions given{.IncludeNote = true,
                                .UseClientInfo = false,
                                .Custom1 = QStringLiteral("CLIENT.PARTNER"),
                                .Custom2 = QString(),
                                .Custom3 = QStringLiteral("CLNTCUS.Year"),
                                .Custom4 = QStringLiteral("CLNTCUS.Gone")};
    TfrmContactOptions dialog(firm.Module(), given);
    EXPECT_TRUE(Child<QCheckBox>(dialog, "cbIncludeNote").isChecked());
    EXPECT_FALSE(Child<QCheckBox>(dialog, "cbUseClientInfo").isChecked());
    QStringList shown;
    for (const char* name : Lists)
        shown.append(List(dialog, name).currentText());
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Partner"), QStringLiteral("<None>"),
                                  QStringLiteral("Year end"), QStringLiteral("<None>")}));

    // A reference that no item holds comes back empty.
    TContactOptions chosen = dialog.Options();
    EXPECT_TRUE(chosen.IncludeNote);
    EXPECT_FALSE(chosen.UseClientInfo);
    EXPECT_EQ((QStringList{chosen.Custom1, chosen.Custom2, chosen.Custom3, chosen.Custom4}),
              (QStringList{QStringLiteral("CLIENT.PARTNER"), QString(),
                           QStringLiteral("CLNTCUS.Year"), QString()}));

    Child<QCheckBox>(dialog, "cbIncludeNote").setChecked(false);
    Child<QCheckBox>(dialog, "cbUseClientInfo").setChecked(true);
    List(dialog, "ddCustom1").setCurrentIndex(0);
    // The list is not editable, so setCurrentText selects the item with this text and changes
    // nothing if there is none.
    List(dialog, "ddCustom2").setCurrentText(QStringLiteral("Biller"));
    // The third list still holds the same field: two lists may choose one reference, and both
    // return it.
    List(dialog, "ddCustom4").setCurrentText(QStringLiteral("Year end"));
    chosen = dialog.Options();
    EXPECT_FALSE(chosen.IncludeNote);
    EXPECT_TRUE(chosen.UseClientInfo);
    EXPECT_EQ((QStringList{chosen.Custom1, chosen.Custom2, chosen.Custom3, chosen.Custom4}),
              (QStringList{QString(), QStringLiteral("CLIENT.BILLER"),
                           QStringLiteral("CLNTCUS.Year"), QStringLiteral("CLNTCUS.Year")}));
}

TEST_F(ContactOptions, ADictionaryThatCannotBeReadIsReportedAndTheDialogOpensWithTheClientColumns) {
    // The query needs both the table and its FieldAlias column, so it fails in either case. The
    // second one replaces the table by one with two columns.
    const struct {
        const char* Case;
        const char* Change;
    } cases[] = {
        {"no table", "DROP TABLE DDFIELDS"},
        {"no alias column",
         "CREATE TABLE D2 (TableName TEXT, FieldName TEXT); DROP TABLE DDFIELDS; "
         "ALTER TABLE D2 RENAME TO DDFIELDS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        // A firm of its own for each case, because the statements destroy its dictionary.
        TLookupFirm broken;
        // Each statement goes to Exec separately: the second text splits into CREATE, DROP and
        // ALTER.
        for (const QString& statement : QString::fromLatin1(c.Change).split(QStringLiteral("; ")))
            broken.Db().Exec(statement);
        QStringList icons;
        // Must exist before the dialog, whose constructor shows the message box and waits in it
        // until Ok is pressed.
        TModalAnswerer answerer([&](QMessageBox& box, qsizetype) {
            icons.append(box.icon() == QMessageBox::Critical ? QStringLiteral("critical")
                                                             : QStringLiteral("other"));
            Press(box, QMessageBox::Ok);
        });
        TfrmContactOptions dialog(broken.Module());
        // One message for the dialog and not one for each of its four lists. The ASSERT also
        // protects the calls of first() below.
        ASSERT_EQ(answerer.Texts().size(), 1);
        // The wording comes from the database: it may name the missing table or the missing
        // column.
        EXPECT_TRUE(answerer.Texts().first().contains(QStringLiteral("DDFIELDS")) ||
                    answerer.Texts().first().contains(QStringLiteral("FieldAlias")))
            << answerer.Texts().first().toStdString();
        EXPECT_EQ(icons, QStringList{QStringLiteral("critical")});
        for (const char* name : Lists)
            EXPECT_EQ(Captions(List(dialog, name)), ClientColumnCaptions) << name;
    }
}

TEST_F(ContactOptions, EnterPressesOnlyTheFocusedButtonEscapeNothingAndTheCloseBoxCancels) {
    TfrmContactOptions dialog(firm.Module());
    // Runs the dialog modally and carries out the steps while it is shown. Returns what exec
    // gives, so one dialog can be run several times.
    const auto run = [&](const std::function<void()>& steps) {
        TModalAnswerer answerer({}, [&](QDialog& shown) {
            // Focus and keys work reliably only once the window is active.
            EXPECT_TRUE(QTest::qWaitForWindowActive(&shown));
            steps();
            // If the steps have left the dialog open, this closes it as the close box would; exec
            // would not return otherwise.
            if (shown.isVisible())
                shown.close();
        });
        return dialog.exec();
    };
    EXPECT_EQ(run([&] {
                  QComboBox& list = List(dialog, "ddCustom1");
                  list.setFocus();
                  // Neither Return nor Escape in a list may end the dialog, nor Enter on the check
                  // box; the check of isVisible below covers the three keys.
                  QTest::keyClick(&list, Qt::Key_Return);
                  QTest::keyClick(&list, Qt::Key_Escape);
                  QTest::keyClick(&Child(dialog, "cbIncludeNote"), Qt::Key_Enter);
                  EXPECT_TRUE(dialog.isVisible());
                  // With the focus on the button, Return presses it, and the run ends as Accepted.
                  Child(dialog, "btnOK").setFocus();
                  QTest::keyClick(&Child(dialog, "btnOK"), Qt::Key_Return);
              }),
              QDialog::Accepted);
    // Without any steps the dialog is just closed, which must count as Rejected.
    EXPECT_EQ(run([] {}), QDialog::Rejected);
}

TEST_F(ContactOptions, ManyOpeningsLeaveNothingBehind) {
    firm.Db().AddClientCustomField(QStringLiteral("Year"), QStringLiteral("Year end"));
    for (int i = 0; i < 50; ++i) {
        TfrmContactOptions dialog(firm.Module());
        TfrmContactOptions::SelectItemByReference(List(dialog, "ddCustom4"),
                                                  QStringLiteral("CLNTCUS.Year"));
        // The custom field follows the seven fixed items, so its index is 7.
        ASSERT_EQ(List(dialog, "ddCustom4").currentIndex(), 7);
    }
    // A container that outlives its dialog fails the sanitizer run as a leak.
}

TEST(ContactOptionsHelp, Topic400ByF1AndHelpAndTheOpenersHelpBackAfterwards) {
    TLookupFirm firm;
    TFakeViewer viewer;
    // The hook of the form that opens the dialog, with a help file of its own. It is made first,
    // so the dialog's hook comes after it and ends before it.
    THelpHook opener(QStringLiteral("opener.chm"));
    {
        TfrmContactOptions dialog(firm.Module());
        TModalAnswerer answerer({}, [&](QDialog& shown) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(&shown));
            QTest::keyClick(&shown, Qt::Key_F1);
            // The first viewer has ended before the button asks for the topic again.
            EXPECT_EQ(viewer.WaitForArguments(1), QStringList{TFakeViewer::HostTopic(400)});
            QTest::mouseClick(&Child(shown, "btnHelp"), Qt::LeftButton);
            // The viewers end with the dialog's hook.
            EXPECT_EQ(viewer.WaitForArguments(2),
                      (QStringList{TFakeViewer::HostTopic(400), TFakeViewer::HostTopic(400)}));
            shown.close();
        });
        dialog.exec();
    }
    // The dialog ended with the block above, so this request must reach the opener's hook: topic
    // 200 in opener.chm.
    THelpHook::RequestHelp(200);
    EXPECT_EQ(viewer.WaitForArguments(3),
              (QStringList{TFakeViewer::HostTopic(400), TFakeViewer::HostTopic(400),
                           QStringLiteral("--contextid=200 opener.chm")}));
}
