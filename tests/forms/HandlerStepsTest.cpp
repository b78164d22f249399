// The step runner of the bulk handlers: the first failure is shown once under the step's name,
// later steps do not run, closing steps do, and no box is ever empty.
#include "HandlerSteps.h"

#include "AdsConnection.h"
#include "Exception.h"
#include "ModalAnswerer.h"
#include "QtPrinting.h"

#include <gtest/gtest.h>

#include <stdexcept>

// Each step adds its name to the list as its body runs, so the list shows which bodies were
// entered. Step two is in it because it adds its name before it throws; step three is not, because
// its body was never called.
TEST(HandlerSteps, TheFirstFailureIsShownOnceAndOnlyClosingStepsRunAfterIt) {
    TModalAnswerer answerer(PressOK);
    QStringList ran;
    TAdsConnection connection;
    THandlerSteps steps(connection);
    EXPECT_TRUE(steps.Run(QStringLiteral("Step one"), [&] { ran << QStringLiteral("one"); }));
    EXPECT_FALSE(steps.Failed());
    EXPECT_FALSE(steps.Run(QStringLiteral("Step two"), [&] {
        ran << QStringLiteral("two");
        throw EDatabaseError(QStringLiteral("no such table: Task"));
    }));
    // A skipped step returns false just as a failed one does, so the return value alone does not
    // tell the two apart.
    EXPECT_FALSE(steps.Run(QStringLiteral("Step three"), [&] { ran << QStringLiteral("three"); }));
    // The closing step's own success is reported as true, but it does not clear the failure the
    // runner already holds.
    EXPECT_TRUE(
        steps.RunAlways(QStringLiteral("Closing step"), [&] { ran << QStringLiteral("closing"); }));
    EXPECT_TRUE(steps.Failed());
    // Nothing is shown while the steps run.
    EXPECT_EQ(answerer.Texts(), QStringList());
    // The second call must add nothing: the check of the texts below expects one box for both
    // calls.
    steps.ShowFailures();
    steps.ShowFailures();
    EXPECT_EQ(ran, (QStringList{QStringLiteral("one"), QStringLiteral("two"),
                                QStringLiteral("closing")}));
    EXPECT_EQ(answerer.Texts(), QStringList{QStringLiteral(
                                    "Step two did not complete.\n\nno such table: Task\n\nWhat "
                                    "was added before it stays in the selection.")});
}

TEST(HandlerSteps, AnErrorWithoutTextStillSaysWhatWasBeingDone) {
    const struct {
        const char* Case;
        std::function<void()> Step;
        const char* Reason;
    } cases[] = {
        {"engine error without text", [] { throw EDatabaseError(QString()); },
         "The database engine stopped it without giving a reason."},
        {"engine error of blanks", [] { throw EDatabaseError(QStringLiteral(" \n")); },
         "The database engine stopped it without giving a reason."},
        {"standard exception", [] { throw std::runtime_error("out of room"); }, "out of room"},
    };
    // Each case needs a runner of its own, because a runner that has failed would skip the next
    // case's step. The text of a space and a newline must count as no text, so it gets the same
    // sentence as the empty one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        TModalAnswerer answerer(PressOK);
        TAdsConnection connection;
        THandlerSteps steps(connection);
        EXPECT_FALSE(steps.Run(QStringLiteral("Auto Select: tasks"), c.Step));
        steps.ShowFailures();
        // Stops here when no box came up, since first() below needs a list that is not empty.
        ASSERT_EQ(answerer.Texts().size(), 1);
        EXPECT_EQ(answerer.Texts().first(),
                  QStringLiteral("Auto Select: tasks did not complete.\n\n%1\n\nWhat was added "
                                 "before it stays in the selection.")
                      .arg(QLatin1String(c.Reason)));
    }
}
