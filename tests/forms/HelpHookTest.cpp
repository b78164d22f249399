// Help: the hook's viewer, its stacking and its viewers' end; the dialog's contexts by tab,
// button and F1.
#include "HelpHook.h"

#include "FakeHelpViewer.h"
#include "ModalAnswerer.h"
#include "SelectionFixture.h"

#include <QTabWidget>
#include <QTest>

#include <csignal>

TEST(HelpHook, XchmOpensTheFileAtTheContextId) {
    TFakeViewer viewer(QStringLiteral("xchm"));
    THelpHook hook(QStringLiteral("/opt/host/zebpdate.chm"));
    THelpHook::RequestHelp(200);
    EXPECT_EQ(viewer.WaitForArguments(1),
              QStringList{QStringLiteral("--contextid=200 /opt/host/zebpdate.chm")});
}

TEST(HelpHook, KchmviewerOpensTheFileAtItsStart) {
    TFakeViewer viewer(QStringLiteral("kchmviewer"));
    THelpHook hook(QStringLiteral("/opt/host/zebpdate.chm"));
    THelpHook::RequestHelp(100);
    EXPECT_EQ(viewer.WaitForArguments(1), QStringList{QStringLiteral("/opt/host/zebpdate.chm")});
}

TEST(HelpHook, WithoutAViewerTheUserIsTold) {
    TFakeViewer noViewer(QStringLiteral("not-a-viewer"));
    TModalAnswerer answerer(PressOK);
    THelpHook hook(QStringLiteral("zebpdate.chm"));
    THelpHook::RequestHelp(100);
    EXPECT_EQ(answerer.Texts(),
              QStringList{QStringLiteral("MS Html Help is not installed on this PC.")});
}

TEST(HelpHook, HooksStackAndTheViewersEndWithTheirHook) {
    TFakeViewer viewer(QStringLiteral("xchm"), true);
    THelpHook outer(QStringLiteral("outer.chm"));
    qint64 innerViewer = 0;
    {
        THelpHook inner(QStringLiteral("inner.chm"));
        THelpHook::RequestHelp(300);
        const QStringList calls = viewer.WaitForCalls(1);
        ASSERT_EQ(calls.size(), 1);
        EXPECT_TRUE(calls.first().endsWith(QStringLiteral("--contextid=300 inner.chm")));
        innerViewer = calls.first().section(QLatin1Char(' '), 0, 0).toLongLong();
        ASSERT_EQ(::kill(static_cast<pid_t>(innerViewer), 0), 0);
    }
    // The inner hook's viewer went with it; the outer hook has the requests again.
    EXPECT_NE(::kill(static_cast<pid_t>(innerViewer), 0), 0);
    THelpHook::RequestHelp(100);
    const QStringList calls = viewer.WaitForCalls(2);
    ASSERT_EQ(calls.size(), 2);
    EXPECT_TRUE(calls.last().endsWith(QStringLiteral("--contextid=100 outer.chm")));
}

TEST(HelpHook, TheHelpFileIsBesideTheHostProgram) {
    EXPECT_EQ(
        THelpHook::HostHelpFile(),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("zebpdate.chm")));
}

using SelectionHelp = SelectionFixture;

TEST_F(SelectionHelp, ContextsByTabThroughTheButtonAndF1) {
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
    const auto expectViewerAt = [&](int context) {
        expected.append(QStringLiteral("--contextid=%1 ").arg(context) + file);
        EXPECT_EQ(viewer.WaitForArguments(static_cast<int>(expected.size())), expected);
    };
    QTest::keyClick(dialog.get(), Qt::Key_F1);
    expectViewerAt(100);
    Click(*dialog, "btnHelp");
    expectViewerAt(100);
    pages->setCurrentIndex(1);
    Click(*dialog, "btnHelp");
    expectViewerAt(200);
    QTest::keyClick(dialog.get(), Qt::Key_F1);
    expectViewerAt(200);
    pages->setCurrentIndex(0);
    QTest::keyClick(dialog.get(), Qt::Key_F1);
    expectViewerAt(100);
}
