// The contact selection criteria dialog: its opening state and keys, the range edits, the mode
// buttons, the lookups behind the edits' buttons and its help topic.
#include "ContactDialogsSupport.h"
#include "HelpHook.h"
#include "LookupFirm.h"
#include "ModalAnswerer.h"
#include "RangeEdit.h"
#include "formContactSelect.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Start comes before stop, row by row, the same order in which the criteria test lists the eight
// range members. That test compares typed texts with the members by position, so a name moved here
// must move there too.
const char* const RangeEdits[] = {"txtPartnerStart", "txtPartnerStop", "txtManagerStart",
                                  "txtManagerStop",  "txtOfficeStart", "txtOfficeStop",
                                  "txtGroupStart",   "txtGroupStop"};

class ContactSelect : public ::testing::Test {
protected:
    TRangeEdit& Edit(const char* name) const { return Child<TRangeEdit>(dialog, name); }
    // A click near the left end, where a radio button has its circle.
    void Click(const char* name) const {
        QWidget& button = Child(dialog, name);
        // Qt takes a click on a radio button only within its circle and text, so a click at the
        // centre of a wide button could miss.
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(6, button.height() / 2));
    }
    // Shows the dialog as its opener does and runs the steps while it is up; then closes it
    // with its close box unless a step has ended it.
    int Run(const std::function<void()>& steps) {
        // The steps run inside exec(), from the answerer's callback. A lookup opened by a step is
        // modal too and must not start the steps again, so anything but this dialog is left to the
        // step's own TLookupAnswer.
        TModalAnswerer answerer({}, [&](QDialog& shown) {
            if (&shown != &dialog)
                return;
            // A widget has the focus only in the active window, so steps that ask hasFocus() would
            // fail before this.
            EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
            steps();
            // A step that pressed OK or Cancel has already hidden the dialog and set its result.
            // Only a dialog still up is closed here, which makes the result Rejected.
            if (dialog.isVisible())
                dialog.close();
        });
        return dialog.exec();
    }

    // The firm is declared before the dialog because the dialog is built from its module; members
    // are destroyed in reverse order, so the module outlives the dialog.
    TLookupFirm firm;
    TfrmContactSelect dialog{firm.Module()};
};

// Answers the next lookup that comes up while it lives: OK on the row whose field holds the
// value, or Cancel when there is no value.
class TLookupAnswer {
public:
    // Must exist before the lookup is opened, since the call that opens it returns only after it
    // is closed. The row is chosen by moving the table, not through the lookup's widgets, so the
    // table has to be the one the lookup picks from.
    TLookupAnswer(TAdsTable& table, const char* field, QString value = {})
        : answerer_({}, [&table, field, value](QDialog& lookup) {
              if (value.isEmpty()) {
                  lookup.close();
                  return;
              }
              MoveToRowWith(table, field, value);
              lookup.accept();
          }) {}

    const QStringList& Dialogs() const { return answerer_.Dialogs(); }

private:
    TModalAnswerer answerer_;
};

} // namespace

// The dialog is never shown here. The button is an action with a visibility flag of its own, so
// isVisible() tells whether it is switched off even while the dialog is hidden.
TEST_F(ContactSelect, OpensInSelectAllWithEveryBoundEmptyDisabledAndWithoutItsButton) {
    EXPECT_EQ(dialog.objectName(), QStringLiteral("frmContactSelect"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select Contacts"));
    EXPECT_EQ(Child<QGroupBox>(dialog, "GroupBox1").title(),
              QStringLiteral(" Selection Criteria "));
    EXPECT_TRUE(Child<QRadioButton>(dialog, "rbSelectAll").isChecked());
    EXPECT_FALSE(Child<QRadioButton>(dialog, "rbSameAsValidation").isChecked());
    EXPECT_FALSE(Child<QRadioButton>(dialog, "rbRanges").isChecked());
    for (const char* name : RangeEdits) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Edit(name).text().isEmpty());
        EXPECT_FALSE(Edit(name).isEnabled());
        EXPECT_FALSE(Edit(name).Button()->isVisible());
    }
    const Qt::WindowFlags flags = dialog.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
}

TEST_F(ContactSelect, NoButtonIsDefaultAndEveryControlHasItsNameLabelAndTabPlace) {
    const QList<QPushButton*> buttons = dialog.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 3);
    for (const QPushButton* button : buttons) {
        SCOPED_TRACE(button->objectName().toStdString());
        // Push buttons in a QDialog are auto-default unless told otherwise, and Return in an edit
        // could then press one of them.
        EXPECT_FALSE(button->autoDefault());
        EXPECT_FALSE(button->isDefault());
    }
    const struct {
        const char* Label;
        const char* Text;
        const char* Buddy;
    } labels[] = {
        {"lblPartner", "Partner:", "txtPartnerStart"}, {"lblPartnerTo", "to", "txtPartnerStop"},
        {"lblManager", "Manager:", "txtManagerStart"}, {"lblManagerTo", "to", "txtManagerStop"},
        {"lblOffice", "Office:", "txtOfficeStart"},    {"lblOfficeTo", "to", "txtOfficeStop"},
        {"lblGroup", "Group:", "txtGroupStart"},       {"lblGroupTo", "to", "txtGroupStop"}};
    for (const auto& label : labels) {
        SCOPED_TRACE(label.Label);
        EXPECT_EQ(Child<QLabel>(dialog, label.Label).text(), QString::fromLatin1(label.Text));
        EXPECT_EQ(Child<QLabel>(dialog, label.Label).buddy(), &Edit(label.Buddy));
    }
    // The label beside a stop edit says only "to", so the accessible name has to tell which row
    // the edit belongs to.
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(&Edit("txtManagerStop"))->text(QAccessible::Name),
        QStringLiteral("Manager stop"));
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(&Child(dialog, "btnHelp"))->text(QAccessible::Name),
        QStringLiteral("Help"));

    QStringList order;
    QWidget* widget = &Child(dialog, "rbSelectAll");
    // The focus chain is a ring that also holds widgets Tab does not stop at, so these are
    // filtered out by their policy. The policy does not depend on being enabled, which is why the
    // disabled edits are listed. The 14 places are three radio buttons, eight edits and three
    // buttons; with fewer, the walk would come round to rbSelectAll again and the comparison would
    // fail.
    for (; order.size() < 14; widget = widget->nextInFocusChain()) {
        if (widget->focusPolicy() & Qt::TabFocus)
            order.append(widget->objectName());
    }
    EXPECT_EQ(order,
              (QStringList{QStringLiteral("rbSelectAll"), QStringLiteral("rbSameAsValidation"),
                           QStringLiteral("rbRanges"), QStringLiteral("txtPartnerStart"),
                           QStringLiteral("txtPartnerStop"), QStringLiteral("txtManagerStart"),
                           QStringLiteral("txtManagerStop"), QStringLiteral("txtOfficeStart"),
                           QStringLiteral("txtOfficeStop"), QStringLiteral("txtGroupStart"),
                           QStringLiteral("txtGroupStop"), QStringLiteral("btnOK"),
                           QStringLiteral("btnCancel"), QStringLiteral("btnHelp")}));
}

// A plain QDialog closes on Escape and passes Return to its default button. Here Escape must do
// nothing and Return must act only through the focused button.
TEST_F(ContactSelect, EnterPressesOnlyTheFocusedButtonEscapeNothingAndTheCloseBoxCancels) {
    EXPECT_EQ(Run([&] {
                  Click("rbRanges");
                  Edit("txtPartnerStart").setFocus();
                  QTest::keyClick(&Edit("txtPartnerStart"), Qt::Key_Return);
                  QTest::keyClick(&Edit("txtPartnerStart"), Qt::Key_Escape);
                  Child(dialog, "rbSelectAll").setFocus();
                  QTest::keyClick(&Child(dialog, "rbSelectAll"), Qt::Key_Enter);
                  // One check covers the three keys before it, since a dialog closed by any of
                  // them would stay hidden.
                  EXPECT_TRUE(dialog.isVisible());
                  Child(dialog, "btnOK").setFocus();
                  QTest::keyClick(&Child(dialog, "btnOK"), Qt::Key_Return);
              }),
              QDialog::Accepted);
    EXPECT_EQ(Run([&] {
                  Child(dialog, "btnCancel").setFocus();
                  QTest::keyClick(&Child(dialog, "btnCancel"), Qt::Key_Return);
              }),
              QDialog::Rejected);
    // Run closes the dialog with its close box.
    EXPECT_EQ(Run([] {}), QDialog::Rejected);
}

TEST_F(ContactSelect, BoundsStayThroughModeChangesAndComeBackEnabled) {
    Run([&] {
        Click("rbRanges");
        for (const char* name : RangeEdits)
            EXPECT_TRUE(Edit(name).isEnabled()) << name;
        QTest::keyClicks(&Edit("txtPartnerStart"), QStringLiteral("e01"));
        // Only the letter may change: g'%[ comes back as G'%[, with the quote, the percent sign
        // and the bracket kept as plain characters.
        QTest::keyClicks(&Edit("txtGroupStop"), QStringLiteral("g'%["));
        for (const char* mode : {"rbSelectAll", "rbSameAsValidation"}) {
            // Back to the ranges first, so that each mode is entered with the edits enabled.
            // Without this the second round would go from one disabled state to another and prove
            // nothing about switching them off.
            Click("rbRanges");
            Click(mode);
            for (const char* name : RangeEdits)
                EXPECT_FALSE(Edit(name).isEnabled()) << name;
            EXPECT_EQ(Edit("txtPartnerStart").text(), QStringLiteral("E01"));
        }
        Click("rbRanges");
        EXPECT_TRUE(Edit("txtGroupStop").isEnabled());
        EXPECT_EQ(Edit("txtPartnerStart").text(), QStringLiteral("E01"));
        EXPECT_EQ(Edit("txtGroupStop").text(), QStringLiteral("G'%["));
    });
}

// Each bound goes to its own place in the criteria, whatever mode is checked.
TEST_F(ContactSelect, TheCriteriaAreTheCheckedModeAndTheEightBoundsAsTheyStand) {
    const struct {
        const char* Button;
        TContactSelectMode Mode;
    } cases[] = {
        {"rbSelectAll", TContactSelectMode::SelectAll},
        {"rbSameAsValidation", TContactSelectMode::SameAsValidation},
        {"rbRanges", TContactSelectMode::Ranges},
    };
    EXPECT_EQ(dialog.Criteria().Mode, TContactSelectMode::SelectAll);
    Run([&] {
        Click("rbRanges");
        QStringList typed;
        for (const char* name : RangeEdits) {
            // Each edit gets a text of its own, made from its name: txtPartnerStart gives
            // PARTNERSTART. Two members swapped in the criteria would therefore show. Upper case
            // is needed because the edits turn typed letters into capitals and the comparison is
            // exact.
            typed.append(QString::fromLatin1(name).mid(3).toUpper());
            QTest::keyClicks(&Edit(name), typed.last());
        }
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Button);
            Click(c.Button);
            const TContactCriteria criteria = dialog.Criteria();
            EXPECT_EQ(criteria.Mode, c.Mode);
            const TContactRanges& r = criteria.Ranges;
            EXPECT_EQ((QStringList{r.PartnerStart, r.PartnerStop, r.ManagerStart, r.ManagerStop,
                                   r.OfficeStart, r.OfficeStop, r.GroupStart, r.GroupStop}),
                      typed);
        }
    });
}

TEST_F(ContactSelect, LettersTurnUpperCaseAsTypedOrPastedAndTheCursorStays) {
    Run([&] {
        Click("rbRanges");
        TRangeEdit& edit = Edit("txtOfficeStart");
        edit.setFocus();
        QTest::keyClicks(&edit, QStringLiteral("ab1"));
        // With the cursor at 1, typing æ turns AB1 into AÆB1 and leaves the cursor at 2. An edit
        // that wrote the capitals back with a bare setText() would put it at the end, at 4. The
        // letter lies outside ASCII, so an ASCII-only conversion would not pass either.
        edit.setCursorPosition(1);
        QTest::keyClicks(&edit, QStringLiteral("æ"));
        EXPECT_EQ(edit.text(), QStringLiteral("AÆB1"));
        EXPECT_EQ(edit.cursorPosition(), 2);
        // Pasting sends no key events. The four characters go in at 2, giving AÆNY CB1 with the
        // cursor at 6.
        QApplication::clipboard()->setText(QStringLiteral("ny c"));
        edit.paste();
        EXPECT_EQ(edit.text(), QStringLiteral("AÆNY CB1"));
        EXPECT_EQ(edit.cursorPosition(), 6);
    });
}

TEST_F(ContactSelect, TheButtonShowsOnlyWhileItsEditHasTheFocusAndNeverWhenDisabled) {
    Run([&] {
        TRangeEdit& start = Edit("txtManagerStart");
        TRangeEdit& stop = Edit("txtManagerStop");
        // The edit is still disabled in the opening mode, and a disabled widget does not take the
        // focus.
        start.setFocus();
        EXPECT_FALSE(start.hasFocus());
        EXPECT_FALSE(start.Button()->isVisible());

        Click("rbRanges");
        start.setFocus();
        EXPECT_TRUE(start.Button()->isVisible());
        EXPECT_FALSE(stop.Button()->isVisible());
        QTest::keyClick(&start, Qt::Key_Tab);
        ASSERT_TRUE(stop.hasFocus());
        EXPECT_FALSE(start.Button()->isVisible());
        EXPECT_TRUE(stop.Button()->isVisible());

        // Leaving the mode while the edit has the focus takes its button away too.
        Child<QRadioButton>(dialog, "rbSelectAll").setChecked(true);
        // The mode was switched by setChecked() and not by a click, which could have moved the
        // focus to the radio button first and hidden the stop's button for that reason.
        EXPECT_FALSE(stop.isEnabled());
        EXPECT_FALSE(stop.Button()->isVisible());
    });
}

using ContactSelectLookup = ContactSelect;

// Runs one dialog through all four rows. Each row's stop must still be empty when its turn comes,
// so a pick that spilled into another row would show as well.
TEST_F(ContactSelectLookup, AStartFillsAnEmptyStopAndMovesTheFocusToIt) {
    TCorvaModule& module = firm.Module();
    // Partner and Manager share the staff table, so they use different values: E01 in the second
    // row cannot be left over from E03 in the first.
    const struct {
        const char* Start;
        const char* Stop;
        TAdsTable* Table;
        const char* Field;
        const char* Value;
        const char* Lookup;
    } rows[] = {
        {"txtPartnerStart", "txtPartnerStop", &module.tblStaff, "EmpID", "E03",
         "frmEmployeeLookup"},
        {"txtManagerStart", "txtManagerStop", &module.tblStaff, "EmpID", "E01",
         "frmEmployeeLookup"},
        {"txtOfficeStart", "txtOfficeStop", &module.tblOffice, "OfficeID", "NYC",
         "frmOfficeLookup"},
        {"txtGroupStart", "txtGroupStop", &module.tblGroup, "GroupID", "G2", "frmGroupLookup"},
    };
    Run([&] {
        Click("rbRanges");
        for (const auto& row : rows) {
            SCOPED_TRACE(row.Start);
            Edit(row.Start).setFocus();
            TLookupAnswer answer(*row.Table, row.Field, QString::fromLatin1(row.Value));
            Edit(row.Start).Button()->trigger();
            EXPECT_EQ(answer.Dialogs(), QStringList{QString::fromLatin1(row.Lookup)});
            EXPECT_EQ(Edit(row.Start).text(), QString::fromLatin1(row.Value));
            EXPECT_EQ(Edit(row.Stop).text(), QString::fromLatin1(row.Value));
            // focusWidget() names the child that will have the focus once the window is active, so
            // the check holds even before the activation has come back from the closed lookup;
            // hasFocus() might not.
            EXPECT_EQ(dialog.focusWidget(), &Edit(row.Stop));
        }
    });
}

TEST_F(ContactSelectLookup, AStartReplacesOnlyItselfWhenTheStopHasText) {
    Run([&] {
        Click("rbRanges");
        QTest::keyClicks(&Edit("txtPartnerStart"), QStringLiteral("x"));
        // That the stop has any text is what protects it: the picked E02 replaces the X in the
        // start, and E09 stays.
        QTest::keyClicks(&Edit("txtPartnerStop"), QStringLiteral("e09"));
        Edit("txtPartnerStart").setFocus();
        TLookupAnswer answer(firm.Module().tblStaff, "EmpID", QStringLiteral("E02"));
        Edit("txtPartnerStart").Button()->trigger();
        EXPECT_EQ(Edit("txtPartnerStart").text(), QStringLiteral("E02"));
        EXPECT_EQ(Edit("txtPartnerStop").text(), QStringLiteral("E09"));
        EXPECT_EQ(dialog.focusWidget(), &Edit("txtPartnerStop"));
    });
}

TEST_F(ContactSelectLookup, AStopChangesOnlyItselfAndMovesTheFocusOnToTheNextRowOrOK) {
    Run([&] {
        Click("rbRanges");
        {
            Edit("txtManagerStop").setFocus();
            TLookupAnswer answer(firm.Module().tblStaff, "EmpID", QStringLiteral("E02"));
            Edit("txtManagerStop").Button()->trigger();
        }
        EXPECT_EQ(Edit("txtManagerStop").text(), QStringLiteral("E02"));
        EXPECT_TRUE(Edit("txtManagerStart").text().isEmpty());
        // From a stop the focus goes on to the start of the row below, here from Manager to
        // Office.
        EXPECT_EQ(dialog.focusWidget(), &Edit("txtOfficeStart"));
        {
            Edit("txtGroupStop").setFocus();
            TLookupAnswer answer(firm.Module().tblGroup, "GroupID", QStringLiteral("G1"));
            Edit("txtGroupStop").Button()->trigger();
        }
        EXPECT_EQ(Edit("txtGroupStop").text(), QStringLiteral("G1"));
        EXPECT_TRUE(Edit("txtGroupStart").text().isEmpty());
        // Group is the last row, with no start after it, so OK comes next.
        EXPECT_EQ(dialog.focusWidget(), &Child(dialog, "btnOK"));
    });
}

TEST_F(ContactSelectLookup, ACancelledLookupChangesNothingAndTheFocusStays) {
    Run([&] {
        Click("rbRanges");
        // Gives the loop an empty edit and a filled one; after each Cancel they must still read
        // empty and BOS.
        QTest::keyClicks(&Edit("txtOfficeStop"), QStringLiteral("bos"));
        for (const char* name : {"txtOfficeStart", "txtOfficeStop"}) {
            SCOPED_TRACE(name);
            Edit(name).setFocus();
            TLookupAnswer cancel(firm.Module().tblOffice, "OfficeID");
            Edit(name).Button()->trigger();
            EXPECT_EQ(cancel.Dialogs(), QStringList{QStringLiteral("frmOfficeLookup")});
            // As the window system gives the dialog its activation back; asked again until it
            // comes, since a request made while the lookup is still going is refused.
            ASSERT_TRUE(QTest::qWaitFor([&] {
                dialog.activateWindow();
                return QApplication::activeWindow() == &dialog;
            }));
            EXPECT_TRUE(Edit("txtOfficeStart").text().isEmpty());
            EXPECT_EQ(Edit("txtOfficeStop").text(), QStringLiteral("BOS"));
            EXPECT_EQ(dialog.focusWidget(), &Edit(name));
            EXPECT_TRUE(Edit(name).Button()->isVisible());
        }
    });
}

// After a lookup, picked or cancelled, and once the window system gives the dialog its
// activation back, only the edit with the focus shows its button.
TEST_F(ContactSelectLookup, AfterAnyLookupOnlyTheEditWithTheFocusShowsItsButton) {
    TCorvaModule& module = firm.Module();
    // Focused names the edit that must show its button afterwards; it is empty where the focus
    // goes to a control that is not a range edit. An empty Value cancels the lookup.
    const struct {
        const char* Case;
        const char* Edit;
        TAdsTable* Table;
        const char* Field;
        const char* Value;
        const char* Focused;
    } lookups[] = {
        {"start picked", "txtPartnerStart", &module.tblStaff, "EmpID", "E03", "txtPartnerStop"},
        {"stop picked", "txtPartnerStop", &module.tblStaff, "EmpID", "E01", "txtManagerStart"},
        {"cancelled", "txtOfficeStart", &module.tblOffice, "OfficeID", "", "txtOfficeStart"},
        {"group stop picked", "txtGroupStop", &module.tblGroup, "GroupID", "G2", ""},
    };
    Run([&] {
        Click("rbRanges");
        // The cases share one dialog and run in order, so a button that one case leaves showing
        // would also turn up in the next.
        for (const auto& lookup : lookups) {
            SCOPED_TRACE(lookup.Case);
            Edit(lookup.Edit).setFocus();
            {
                TLookupAnswer answer(*lookup.Table, lookup.Field,
                                     QString::fromLatin1(lookup.Value));
                Edit(lookup.Edit).Button()->trigger();
                ASSERT_EQ(answer.Dialogs().size(), 1);
            }
            ASSERT_TRUE(QTest::qWaitFor([&] {
                dialog.activateWindow();
                return QApplication::activeWindow() == &dialog;
            }));
            // Collects from all eight edits and not just those involved, so a second visible
            // button anywhere fails the comparison.
            QStringList shown;
            for (const char* name : RangeEdits)
                if (Edit(name).Button()->isVisible())
                    shown.append(QString::fromLatin1(name));
            const QString focused = QString::fromLatin1(lookup.Focused);
            EXPECT_EQ(shown, focused.isEmpty() ? QStringList() : QStringList{focused});
        }
    });
}

// F4 in a range edit opens its lookup as the three-dots button does.
TEST_F(ContactSelectLookup, F4InARangeEditOpensItsLookup) {
    Run([&] {
        Click("rbRanges");
        Edit("txtOfficeStart").setFocus();
        TLookupAnswer answer(firm.Module().tblOffice, "OfficeID", QStringLiteral("NYC"));
        // The key click returns only after the lookup has been answered, so the results can be
        // read at once. They match those of a pick by the button: NYC in the empty stop too, and
        // the focus on it.
        QTest::keyClick(&Edit("txtOfficeStart"), Qt::Key_F4);
        EXPECT_EQ(answer.Dialogs(), QStringList{QStringLiteral("frmOfficeLookup")});
        EXPECT_EQ(Edit("txtOfficeStart").text(), QStringLiteral("NYC"));
        EXPECT_EQ(Edit("txtOfficeStop").text(), QStringLiteral("NYC"));
        EXPECT_EQ(dialog.focusWidget(), &Edit("txtOfficeStop"));
    });
}

TEST(ContactSelectHelp, Topic300ByF1AndHelpAndTheOpenersHelpBackAfterwards) {
    TLookupFirm firm;
    TFakeViewer viewer;
    THelpHook opener(QStringLiteral("opener.chm"));
    {
        // The block matters: the dialog has to be destroyed, and its hook with it, before the last
        // request.
        TfrmContactSelect dialog{firm.Module()};
        TModalAnswerer answerer({}, [&](QDialog& shown) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(&shown));
            QTest::keyClick(&shown, Qt::Key_F1);
            // The first viewer has ended before the button asks for the topic again.
            EXPECT_EQ(viewer.WaitForArguments(1), QStringList{TFakeViewer::HostTopic(300)});
            QTest::mouseClick(&Child(shown, "btnHelp"), Qt::LeftButton);
            // The viewers end with the dialog's hook.
            EXPECT_EQ(viewer.WaitForArguments(2),
                      (QStringList{TFakeViewer::HostTopic(300), TFakeViewer::HostTopic(300)}));
            shown.close();
        });
        dialog.exec();
    }
    // Sent with no dialog left, so the call names opener.chm and not the host's help file. The
    // viewer counts calls from its construction, which makes this the third.
    THelpHook::RequestHelp(200);
    EXPECT_EQ(viewer.WaitForArguments(3),
              (QStringList{TFakeViewer::HostTopic(300), TFakeViewer::HostTopic(300),
                           QStringLiteral("--contextid=200 opener.chm")}));
}
