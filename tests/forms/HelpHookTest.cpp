// Help: the hook's viewer, its stacking and its viewers' end; the dialog's contexts by tab,
// button and F1.
#include "HelpHook.h"

#include "FakeHelpViewer.h"
#include "ModalAnswerer.h"
#include "SelectionFixture.h"

#include <QTabWidget>
#include <QTest>

#include <csignal>
#include <memory>

// The recorded line is the viewer's arguments joined by a blank, so it shows both the context
// option and its place before the file name. RequestHelp is static: it takes no hook and goes to
// the newest one.
TEST(HelpHook, XchmOpensTheFileAtTheContextId) {
    TFakeViewer viewer(QStringLiteral("xchm"));
    THelpHook hook(QStringLiteral("/opt/host/zebpdate.chm"));
    THelpHook::RequestHelp(200);
    EXPECT_EQ(viewer.WaitForArguments(1),
              QStringList{QStringLiteral("--contextid=200 /opt/host/zebpdate.chm")});
}

// Context 100 is asked for, but the expected line holds the file alone: this viewer gets no
// context option.
TEST(HelpHook, KchmviewerOpensTheFileAtItsStart) {
    TFakeViewer viewer(QStringLiteral("kchmviewer"));
    THelpHook hook(QStringLiteral("/opt/host/zebpdate.chm"));
    THelpHook::RequestHelp(100);
    EXPECT_EQ(viewer.WaitForArguments(1), QStringList{QStringLiteral("/opt/host/zebpdate.chm")});
}

TEST(HelpHook, WithoutAViewerTheUserIsTold) {
    // A fake under a name the hook does not look for leaves it with no viewer to start.
    TFakeViewer noViewer(QStringLiteral("not-a-viewer"));
    TModalAnswerer answerer(PressOK);
    THelpHook hook(QStringLiteral("zebpdate.chm"));
    THelpHook::RequestHelp(100);
    EXPECT_EQ(answerer.Texts(),
              QStringList{QStringLiteral("MS Html Help is not installed on this PC.")});
}

TEST(HelpHook, HooksStackAndTheViewersEndWithTheirHook) {
    // With true the fake keeps running after it has written its line, so that its end can be put
    // down to the hook.
    TFakeViewer viewer(QStringLiteral("xchm"), true);
    THelpHook outer(QStringLiteral("outer.chm"));
    qint64 innerViewer = 0;
    {
        THelpHook inner(QStringLiteral("inner.chm"));
        THelpHook::RequestHelp(300);
        const QStringList calls = viewer.WaitForCalls(1);
        ASSERT_EQ(calls.size(), 1);
        EXPECT_TRUE(calls.first().endsWith(QStringLiteral("--contextid=300 inner.chm")));
        // With this fake a line starts with the viewer's process id: "4711 --contextid=300
        // inner.chm" gives 4711.
        innerViewer = calls.first().section(QLatin1Char(' '), 0, 0).toLongLong();
        // Signal 0 sends nothing and only asks whether the process exists. A process that has
        // ended but has not been waited for still exists in this sense, so the check after the
        // block also needs the hook to have collected its viewer.
        ASSERT_EQ(::kill(static_cast<pid_t>(innerViewer), 0), 0);
    }
    // The inner hook's viewer went with it; the outer hook has the requests again.
    EXPECT_NE(::kill(static_cast<pid_t>(innerViewer), 0), 0);
    THelpHook::RequestHelp(100);
    const QStringList calls = viewer.WaitForCalls(2);
    ASSERT_EQ(calls.size(), 2);
    EXPECT_TRUE(calls.last().endsWith(QStringLiteral("--contextid=100 outer.chm")));
}

TEST(HelpHook, ATopicWhoseViewerStillRunsIsNotOpenedAgain) {
    TFakeViewer viewer(QStringLiteral("xchm"), true);
    // Counts are compared with this starting value, so other child processes of the test program
    // do not matter.
    const int before = TFakeViewer::ChildProcesses();
    THelpHook hook(QStringLiteral("zebpdate.chm"));
    for (int press = 0; press < 5; ++press)
        THelpHook::RequestHelp(300);
    EXPECT_EQ(TFakeViewer::ChildProcesses(), before + 1);
    // Another topic has a viewer of its own.
    THelpHook::RequestHelp(400);
    EXPECT_EQ(TFakeViewer::ChildProcesses(), before + 2);
    const QStringList calls = viewer.WaitForCalls(2);
    ASSERT_EQ(calls.size(), 2);
    // Counted again after both viewers have written their lines, so a viewer started late would
    // show here too.
    EXPECT_EQ(TFakeViewer::ChildProcesses(), before + 2);

    // Once the user has closed the viewer, asking again opens the topic again.
    const qint64 first = calls.first().section(u' ', 0, 0).toLongLong();
    ASSERT_EQ(::kill(static_cast<pid_t>(first), SIGTERM), 0);
    // The wait runs the event loop until the ended viewer is no longer counted as a child; until
    // then the hook could still take it for a running one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return TFakeViewer::ChildProcesses() == before + 1; }));
    // Two viewers started one after the other may write their lines in either order, so the first
    // line can belong to topic 300 or 400. The request has to name the topic of the viewer that
    // was just ended.
    THelpHook::RequestHelp(
        calls.first().endsWith(QStringLiteral("--contextid=300 zebpdate.chm")) ? 300 : 400);
    EXPECT_EQ(TFakeViewer::ChildProcesses(), before + 2);
    EXPECT_EQ(viewer.WaitForCalls(3).size(), 3);
}

// Whatever order the dialogs free their hooks in, help goes to the newest hook still there.
TEST(HelpHook, HooksReleasedInAnyOrderLeaveTheStackSound) {
    const struct {
        const char* Case;
        // Indexes into the hooks below, where 0 is the oldest. For "middle first", releasing 1
        // leaves requests with 2 (inner.chm), releasing 2 leaves them with 0 (base.chm), and
        // releasing 0 leaves none.
        int Releases[3];
    } cases[] = {
        {"newest first", {2, 1, 0}},
        {"middle first", {1, 2, 0}},
        {"oldest first", {0, 2, 1}},
        {"oldest, then middle", {0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        TFakeViewer viewer(QStringLiteral("xchm"));
        const QStringList files{QStringLiteral("base.chm"), QStringLiteral("outer.chm"),
                                QStringLiteral("inner.chm")};
        std::unique_ptr<THelpHook> hooks[3];
        for (int i = 0; i < 3; ++i)
            hooks[i] = std::make_unique<THelpHook>(files[i]);
        QStringList expected;
        int context = 100;
        for (const int released : c.Releases) {
            hooks[released].reset();
            // Works out the expected receiver separately from the hook's own stack: the highest
            // index still filled is the newest hook left.
            int newest = 2;
            while (newest >= 0 && !hooks[newest])
                --newest;
            if (newest < 0)
                break;
            // A new context each time makes every line distinct, and no request can be taken for a
            // topic whose viewer still runs.
            THelpHook::RequestHelp(++context);
            expected.append(QStringLiteral("--contextid=%1 ").arg(context) + files[newest]);
            EXPECT_EQ(viewer.WaitForArguments(static_cast<int>(expected.size())), expected);
        }
        // With every hook gone, help asks for nothing.
        const TModalAnswerer noBox;
        THelpHook::RequestHelp(++context);
    }
}

TEST(HelpHook, TheHelpFileIsBesideTheHostProgram) {
    EXPECT_EQ(
        THelpHook::HostHelpFile(),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("zebpdate.chm")));
}

using SelectionHelp = SelectionFixture;

TEST_F(SelectionHelp, ContextsByTabThroughTheButtonAndF1) {
    // This fake does not stay open, which the test relies on: context 100 is asked for twice in a
    // row, and a viewer still running would keep the second request from starting another.
    TFakeViewer viewer(QStringLiteral("xchm"));
    auto dialog = Open();
    dialog->show();
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    auto* pages = dialog->findChild<QTabWidget*>(QStringLiteral("pcSelections"));
    const QString file = THelpHook::HostHelpFile();
    // Each request's viewer has written its line before the next request, so that the lines of
    // processes started one after another cannot change places.
    QStringList expected;
    // The whole list is compared each time, so an extra or repeated viewer started by an earlier
    // request fails here as well.
    const auto expectViewerAt = [&](int context) {
        expected.append(QStringLiteral("--contextid=%1 ").arg(context) + file);
        EXPECT_EQ(viewer.WaitForArguments(static_cast<int>(expected.size())), expected);
    };
    QTest::keyClick(dialog.get(), Qt::Key_F1);
    expectViewerAt(100);
    Click(*dialog, "btnHelp");
    expectViewerAt(100);
    // The context follows the tab shown at the moment of the request: the second tab gives 200,
    // and going back to the first gives 100 again, by button or by F1.
    pages->setCurrentIndex(1);
    Click(*dialog, "btnHelp");
    expectViewerAt(200);
    QTest::keyClick(dialog.get(), Qt::Key_F1);
    expectViewerAt(200);
    pages->setCurrentIndex(0);
    QTest::keyClick(dialog.get(), Qt::Key_F1);
    expectViewerAt(100);
}
