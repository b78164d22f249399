/*
 * Checks what happens to message boxes, questions and modal dialogs: with nobody to see them they
 * become lines on standard error and return a default answer or a rejection, while a test that
 * answers gets real windows. Each test sets up the situation with an application property, a
 * TModalAnswerer or nothing at all, makes the calls, then compares returned answers, caught text
 * and Show events. The tests share process-wide state: descriptor 2, the properties of qApp and
 * the display name. Scoped helpers put back the first two, so their lifetimes matter; the display
 * name stays set for later tests.
 */
#include "Dialogs.h"

#include "ModalAnswerer.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace {

// This process's standard error, caught in a file while the object lives.
class TCapturedStandardError {
public:
    // The flush sends text already buffered to the old destination before descriptor 2 is
    // switched. Working on the descriptor, not on a stream object, catches whatever this process
    // writes there by any route. The file has to be open first, or it has no handle to duplicate.
    TCapturedStandardError() {
        EXPECT_TRUE(file_.open());
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(file_.handle(), STDERR_FILENO);
    }
    ~TCapturedStandardError() { Restore(); }
    TCapturedStandardError(const TCapturedStandardError&) = delete;
    TCapturedStandardError& operator=(const TCapturedStandardError&) = delete;

    // What was written, up to now; nothing is caught after.
    QString Text() {
        // Restoring comes first because it flushes the last buffered text into the file.
        // Descriptor 2 shared its file position with `file_`, so reading must then start over from
        // 0.
        Restore();
        file_.seek(0);
        return QString::fromLocal8Bit(file_.readAll());
    }

private:
    // Runs from both Text() and the destructor; a negative `saved_` means there is nothing to put
    // back, which makes the second call do nothing.
    void Restore() {
        if (saved_ < 0)
            return;
        // Must happen while descriptor 2 still points to the file, or the buffered rest would land
        // on the real standard error and be missing from Text().
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }

    QTemporaryFile file_;
    int saved_ = -1;
};

// Counts the times a widget is shown.
class TShowCounter : public QObject {
public:
    // Declare the counter after its widget, as the tests do; it keeps no pointer to the widget,
    // and Qt drops the filter when either object dies.
    explicit TShowCounter(QWidget& widget) { widget.installEventFilter(this); }
    int Count() const { return count_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show)
            ++count_;
        // False lets the event go on to the widget, so counting doesn't change how it behaves.
        return false;
    }

private:
    int count_ = 0;
};

// Accepts `dialog` once the event loop shows it modally.
void AcceptWhenShown(QDialog& dialog) {
    // Being a child of the dialog, the timer dies with it, so the captured reference can't outlive
    // its target.
    auto* timer = new QTimer(&dialog);
    QObject::connect(timer, &QTimer::timeout, &dialog, [&dialog] {
        // The timer repeats because it starts before the dialog is run. Ticks that come too early,
        // or for a dialog that is never shown, find another modal widget or none and do nothing.
        if (QApplication::activeModalWidget() == &dialog)
            dialog.accept();
    });
    timer->start(5);
}

// The boxes of a typical call: a notice, an error and a question; returns the answer.
QMessageBox::StandardButton ShowTheBoxesOfACall(QMessageBox::StandardButton defaultAnswer) {
    // Callers rely on this order, both in the expected lines of standard error and in the indexes
    // of the boxes seen.
    ShowMessage(QStringLiteral("Data saved and ready for hot sync."));
    ShowErrorBox(QStringLiteral("no such table: Contact"));
    return AskQuestion(QStringLiteral("Confirm"), QStringLiteral("Save changes to data selection?"),
                       QMessageBox::Question,
                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, defaultAnswer);
}

// Turns a switch of the application object on until the returned guard ends (none for null).
auto SwitchOn(const char* property) {
    if (property)
        qApp->setProperty(property, true);
    // The guard must be kept in a named variable, as a discarded one would end the switch at once.
    // An invalid QVariant removes the dynamic property altogether. The lambda keeps the pointer,
    // not the text, so the name has to outlive the guard.
    return qScopeGuard([property] {
        if (property)
            qApp->setProperty(property, QVariant());
    });
}

} // namespace

TEST(Dialogs, UnseenBoxesGoToStandardErrorWithTheirDefaultAnswer) {
    // No switch is set in this test, so the platform is what makes the boxes unseen; on another
    // one the expectations below would have no basis.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    // This name starts the lines of the notice and the error, whereas questions and dialogs use
    // their own titles.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Host"));
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Select Clients"));
    const TShowCounter shown(dialog);
    int rejected = 0;
    QObject::connect(&dialog, &QDialog::rejected, [&] { ++rejected; });

    TCapturedStandardError standardError;
    EXPECT_EQ(ShowTheBoxesOfACall(QMessageBox::Cancel), QMessageBox::Cancel);
    EXPECT_EQ(AskQuestion(QStringLiteral("Confirm"), QStringLiteral("Replace?"),
                          QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No,
                          QMessageBox::Yes),
              QMessageBox::Yes);
    EXPECT_EQ(ExecModal(dialog), QDialog::Rejected);

    // Read after the last call, since Text() ends the capture. The answer in brackets follows the
    // default passed in: Cancel for the first question, Yes for the second.
    EXPECT_EQ(standardError.Text().toStdString(),
              "Host: Data saved and ready for hot sync.\n"
              "Host: no such table: Contact\n"
              "Confirm: Save changes to data selection? (answered Cancel)\n"
              "Confirm: Replace? (answered Yes)\n"
              "Select Clients: (not shown, cancelled)\n");
    EXPECT_EQ(shown.Count(), 0);
    // A dialog that is never shown still emits rejected(), once, so code connected to that signal
    // hears of the outcome.
    EXPECT_EQ(rejected, 1);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// On the offscreen platform only a test that answers sees the selection dialog: an unattended
// host that watches it by other means would wait for it forever there.
TEST(Dialogs, TheSelectionDialogIsShownToWhoeverWatches) {
    const struct {
        const char* property;
        int result;
        int shown;
    } cases[] = {
        {nullptr, QDialog::Rejected, 0},
        {UnattendedProperty, QDialog::Rejected, 0},
        {AnsweredByTestProperty, QDialog::Accepted, 1},
    };
    for (const auto& c : cases) {
        const char* name = c.property ? c.property : "none";
        // Declared first in the loop body and so destroyed last: the switch is off again before
        // the next case starts.
        const auto switched = SwitchOn(c.property);
        QDialog dialog;
        dialog.setWindowTitle(QStringLiteral("PDA Data Selection"));
        const TShowCounter shown(dialog);
        // Armed in all three cases, so a dialog shown against expectation would be accepted and
        // fail the comparison instead of blocking.
        AcceptWhenShown(dialog);
        TCapturedStandardError standardError;
        EXPECT_EQ(ExecSelectionDialog(dialog), c.result) << name;
        EXPECT_EQ(shown.Count(), c.shown) << name;
        const QString written = standardError.Text();
        // Tests both directions at once: the explanation has to be there when `shown` is 0 and
        // absent when it is 1.
        EXPECT_EQ(written.contains(QStringLiteral("PDA Data Selection: not shown: no one can see a "
                                                  "window on the platform \"offscreen\"")),
                  c.shown == 0)
            << name << ": " << written.toStdString();
    }
}

TEST(Dialogs, AnUnattendedHostGetsEveryOtherBoxAndDialogOnStandardError) {
    const auto switched = SwitchOn(UnattendedProperty);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Select Clients"));
    const TShowCounter shown(dialog);
    TCapturedStandardError standardError;
    // The default is No here and Yes in the similar question above, which shows that the answer
    // follows the argument and not a fixed button.
    EXPECT_EQ(AskQuestion(QStringLiteral("Confirm"), QStringLiteral("Replace?"),
                          QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No,
                          QMessageBox::No),
              QMessageBox::No);
    EXPECT_EQ(ExecModal(dialog), QDialog::Rejected);
    EXPECT_EQ(standardError.Text().toStdString(), "Confirm: Replace? (answered No)\n"
                                                  "Select Clients: (not shown, cancelled)\n");
    EXPECT_EQ(shown.Count(), 0);
}

TEST(Dialogs, ATestThatAnswersSeesTheRealBoxes) {
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Host"));
    struct TSeen {
        QString title;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
    };
    QList<TSeen> seen;
    // The first callback gets message boxes, the second other dialogs. Both run inside the calls
    // below, and the first writes to `seen`, which therefore has to be declared before the
    // answerer.
    const TModalAnswerer answerer(
        [&](QMessageBox& box, qsizetype) {
            seen.append({box.windowTitle(), box.icon(), box.standardButtons(),
                         box.standardButton(box.defaultButton())});
            // The user picks the button that is not the default.
            Press(box, box.standardButtons().testFlag(QMessageBox::No) ? QMessageBox::No
                                                                       : QMessageBox::Ok);
        },
        [](QDialog& dialog) { dialog.accept(); });
    TCapturedStandardError standardError;
    // The default is Yes but the callback presses No, so getting No proves that the answer came
    // from the button and not from the default.
    EXPECT_EQ(ShowTheBoxesOfACall(QMessageBox::Yes), QMessageBox::No);
    QDialog dialog;
    EXPECT_EQ(ExecModal(dialog), QDialog::Accepted);

    const QString written = standardError.Text();
    // Looks for the box texts alone, so unrelated output on standard error doesn't fail the test.
    EXPECT_FALSE(written.contains(QStringLiteral("Data saved"))) << written.toStdString();
    EXPECT_FALSE(written.contains(QStringLiteral("Contact"))) << written.toStdString();
    EXPECT_EQ(answerer.Texts(), (QStringList{QStringLiteral("Data saved and ready for hot sync."),
                                             QStringLiteral("no such table: Contact"),
                                             QStringLiteral("Save changes to data selection?")}));
    // Stops here on a wrong count, because the lines below index up to 2. The plain dialog went to
    // the other callback and adds no entry.
    ASSERT_EQ(seen.size(), 3);
    const QMessageBox::StandardButtons yesNoCancel =
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    EXPECT_EQ(seen[0].title, QStringLiteral("Host"));
    EXPECT_EQ(seen[0].icon, QMessageBox::NoIcon);
    EXPECT_EQ(seen[0].buttons, QMessageBox::Ok);
    EXPECT_EQ(seen[1].title, QStringLiteral("Host"));
    EXPECT_EQ(seen[1].icon, QMessageBox::Critical);
    EXPECT_EQ(seen[1].buttons, QMessageBox::Ok);
    EXPECT_EQ(seen[2].title, QStringLiteral("Confirm"));
    EXPECT_EQ(seen[2].icon, QMessageBox::Question);
    EXPECT_EQ(seen[2].buttons, yesNoCancel);
    EXPECT_EQ(seen[2].defaultButton, QMessageBox::Yes);
}

TEST(Dialogs, TheTestsSwitchEndsWithItsAnswerer) {
    { const TModalAnswerer answerer; }
    TCapturedStandardError standardError;
    ShowMessage(QStringLiteral("after"));
    // Compares just the end, as the prefix depends on the display name that an earlier test may
    // have left.
    EXPECT_TRUE(standardError.Text().endsWith(QStringLiteral(": after\n")));
}

TEST(Dialogs, AVeryLongTextIsCutInItsMiddleKeepingItsStartAndEnd) {
    const QString start = QStringLiteral("Unable to connect to datapath: /") + QString(500, u'a');
    const QString end = QString(500, u'z') + QStringLiteral("/Ledgrove.ADD");
    const QString ofLength2001 = QString(2001, u'm');
    const QString megabyte = start + QString(1 << 20, u'm') + end;
    // A character outside the basic plane across the cut is kept whole or dropped whole.
    const QString surrogates = u'a' + QString::fromUcs4(U"\U0001F600").repeated(1200) + u'b';
    // The limits are in UTF-16 units: 2001 pass uncut. The last text has 1 + 2 * 1200 + 1 = 2402,
    // and its leading 'a' puts the pairs at 1-2, 3-4 and so on. Keeping 1000 units at the start
    // would split the pair at 999-1000, while 999 end exactly after a pair; the same holds from
    // the end.
    const struct {
        QString text;
        bool cut;
    } cases[] = {{QStringLiteral("Data saved and ready for hot sync."), false},
                 {ofLength2001, false},
                 {megabyte, true},
                 {surrogates, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        const TModalAnswerer answerer(PressOK);
        ShowMessage(c.text);
        AskQuestion(QStringLiteral("Confirm"), c.text, QMessageBox::Question,
                    QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
        // Both the notice and the question must have arrived; with an empty list the loop below
        // would pass without checking anything.
        ASSERT_EQ(answerer.Texts().size(), 2);
        for (const QString& shown : answerer.Texts()) {
            if (!c.cut) {
                EXPECT_EQ(shown, c.text);
                continue;
            }
            // With 999 units kept on either side and one for the ellipsis, a cut text has at least
            // 1999 units, so there is room for one more on each side where no pair is split.
            EXPECT_LE(shown.size(), 2001);
            EXPECT_TRUE(shown.startsWith(c.text.left(999)));
            EXPECT_TRUE(shown.endsWith(c.text.right(999)));
            EXPECT_TRUE(shown.contains(QChar(0x2026)));
            EXPECT_TRUE(shown.isValidUtf16()) << "half a character";
        }
    }
}

// A box or dialog that the test did not expect fails it and goes away, instead of waiting for the
// test's time limit.
TEST(Dialogs, TheAnswererFailsAndRejectsWhatNoOneAnswers) {
    // Passes when the block raises exactly one non-fatal failure containing the given text. The
    // answerer lives inside the block so that its failure is caught there.
    EXPECT_NONFATAL_FAILURE(
        {
            const TModalAnswerer answerer;
            ShowMessage(QStringLiteral("an unexpected notice"));
        },
        "an unexpected notice");
    // The box has no OK button for PressOK to press. The result is No although the default is Yes,
    // so the box was rejected and not answered by default. The inner expectation must hold too, or
    // a second failure would break the outer one.
    EXPECT_NONFATAL_FAILURE(
        {
            const TModalAnswerer answerer(PressOK);
            EXPECT_EQ(AskQuestion(QStringLiteral("Confirm"), QStringLiteral("Replace?"),
                                  QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
                                  QMessageBox::Yes),
                      QMessageBox::No);
        },
        "Replace?");
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Select Clients"));
    // This answerer was given a callback for boxes but none for dialogs, so the dialog counts as
    // unexpected.
    EXPECT_NONFATAL_FAILURE(
        {
            const TModalAnswerer answerer(PressOK);
            EXPECT_EQ(ExecModal(dialog), QDialog::Rejected);
        },
        "Select Clients");
}

// An answerer started while a dialog is up (a lookup's answerer in the steps of the dialog that
// opens it) answers what comes up after it. Once those have gone the dialog is the modal window
// again, and the answerer leaves it alone however long the test then waits.
TEST(Dialogs, AnAnswererLeavesAloneTheDialogThatWasUpBeforeIt) {
    QDialog opener;
    opener.setObjectName(QStringLiteral("opener"));
    const TModalAnswerer openerAnswerer({}, [&](QDialog& shown) {
        // This answerer is still alive while the lookup is up, so the check keeps it from running
        // these steps for any dialog but the opener.
        if (&shown != &opener)
            return;
        {
            QDialog lookup;
            lookup.setObjectName(QStringLiteral("lookup"));
            // Rejects whatever dialog it is handed, so if the answerer wrongly took up the opener,
            // the opener would close and the visibility check below would fail.
            const TModalAnswerer lookupAnswerer({}, [](QDialog& dialog) { dialog.reject(); });
            EXPECT_EQ(ExecModal(lookup), QDialog::Rejected);
            // The answerer's own timer is due before this one, so it looks again meanwhile.
            bool lookedAgain = false;
            QTimer::singleShot(50, Qt::PreciseTimer, [&] { lookedAgain = true; });
            // Keeps the event loop running with the opener as the modal window, which gives the
            // lookup's answerer its chance to pick the wrong dialog.
            EXPECT_TRUE(QTest::qWaitFor([&] { return lookedAgain; }));
            EXPECT_EQ(lookupAnswerer.Dialogs(), QStringList{QStringLiteral("lookup")});
        }
        EXPECT_TRUE(opener.isVisible());
        // Ends the outer ExecModal() with Accepted; this is reached after the lookup and its
        // answerer are gone.
        opener.accept();
    });
    EXPECT_EQ(ExecModal(opener), QDialog::Accepted);
}
