// Room to read: the selection dialog grows and its trees with it, never beyond the screen; a long
// name is read by scrolling sideways; every node opens and closes from the tree's menu.
#include "CentreOnScreen.h"
#include "ContactDialogsSupport.h"
#include "SelectionFixture.h"
#include "TreeNodes.h"
#include "TreeViewDriver.h"
#include "fcTreeView.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>

#include <stdexcept>
#include <string>

namespace {

class RoomToRead : public SelectionFixture {
protected:
    void SetUp() override {
        SelectionFixture::SetUp();
        AddClient(QStringLiteral("A1"), QString(300, QLatin1Char('W')));
        AddProject(QStringLiteral("A1"), QStringLiteral("P1"));
        AddTask(QStringLiteral("A1"), QStringLiteral("P1"), QStringLiteral("T1"));
        AddClient(QStringLiteral("B1"), QStringLiteral("Baker"));
        AddProject(QStringLiteral("B1"), QStringLiteral("P2"));
        StoreSelection({{QStringLiteral("A1"), {}}, {QStringLiteral("B1"), {}}});
        dialog = Open();
        dialog->show();
    }
    // The dialog goes before the modules it works on.
    void TearDown() override {
        dialog.reset();
        SelectionFixture::TearDown();
    }

    QAction& Action(TfcTreeView& view, const char* text) {
        for (QAction* action : view.actions()) {
            if (action->text() == QLatin1String(text))
                return *action;
        }
        throw std::runtime_error(std::string("no action ") + text);
    }

    std::unique_ptr<TfrmSelection> dialog;
};

} // namespace

TEST_F(RoomToRead, TheTreesTakeTheRoomTheDialogIsGiven) {
    TfcTreeView& validation = Child<TfcTreeView>(*dialog, "tvValidation");
    const QSize before = validation.size();
    const QSize smallest = dialog->size();
    dialog->resize(smallest + QSize(200, 150));
    QCoreApplication::processEvents();
    EXPECT_EQ(validation.size(), before + QSize(200, 150));
    // Never smaller than it opens.
    dialog->resize(smallest - QSize(100, 100));
    EXPECT_EQ(dialog->size(), smallest);
}

TEST_F(RoomToRead, TheCountsOfALargeFirmAreReadWholeAtTheSmallestSize) {
    const auto& counts = Child<QLabel>(*dialog, "lblValidationCounts");
    dialog->resize(dialog->minimumSize());
    QCoreApplication::processEvents();
    EXPECT_GE(counts.width(), counts.fontMetrics().horizontalAdvance(
                                  u"154248 clients, 191077 projects, 113757 tasks"_qs));
    EXPECT_TRUE(dialog->rect().contains(
        counts.geometry().translated(counts.parentWidget()->mapTo(dialog.get(), QPoint()))));
}

TEST_F(RoomToRead, ANameLongerThanTheTreeIsReadByScrollingSideways) {
    TfcTreeView& view = Child<TfcTreeView>(*dialog, "tvValidation");
    QCoreApplication::processEvents();
    ASSERT_GT(view.horizontalScrollBar()->maximum(), 0);
    // The long client's row is as wide as its text, not cut at the view's edge.
    TCheckTreeNode* longClient = NodeAt(dialog->ValidationTree(), {0, 0});
    const QModelIndex index = TTreeViewDriver(view).IndexOf(longClient);
    ASSERT_EQ(index.data().toString(), longClient->Text());
    EXPECT_GE(view.columnWidth(0),
              view.fontMetrics().horizontalAdvance(longClient->Text()) + view.indentation());
}

TEST_F(RoomToRead, TheDialogNeverOpensLargerThanTheScreen) {
    const QRect room = dialog->screen()->availableGeometry();
    EXPECT_TRUE(room.contains(dialog->frameGeometry()));
    // A window whose contents ask for more than the screen has is brought within it, its
    // minimum too.
    QWidget huge;
    huge.setMinimumSize(room.size() * 2);
    huge.resize(room.size() * 2);
    KeepWithinScreen(huge);
    EXPECT_LE(huge.width(), room.width());
    EXPECT_LE(huge.height(), room.height());
    EXPECT_LE(huge.minimumWidth(), room.width());
}

TEST_F(RoomToRead, TheTreesMenuExpandsAndCollapsesEveryNode) {
    TfcTreeView& view = Child<TfcTreeView>(*dialog, "tvValidation");
    TCheckTree& tree = dialog->ValidationTree();
    const auto expandedNodes = [&] {
        QStringList lines;
        for (TCheckTreeNode* node = tree.FirstNode(); node; node = node->NextNode()) {
            if (node->Expanded())
                lines << node->Key1();
        }
        return lines;
    };
    ASSERT_EQ(view.contextMenuPolicy(), Qt::ActionsContextMenu);
    Action(view, "Expand all").trigger();
    EXPECT_EQ(expandedNodes(), (QStringList{QString(), QStringLiteral("A1"), QStringLiteral("P1"),
                                            QStringLiteral("B1")}));
    // The view shows the project open under its client.
    const TTreeViewDriver driver(view);
    EXPECT_TRUE(driver.ShowsOpen(NodeAt(tree, {0, 0, 0})));
    Action(view, "Collapse all").trigger();
    EXPECT_EQ(expandedNodes(), QStringList());
    EXPECT_FALSE(driver.ShowsOpen(tree.FirstNode()));
    // The Contacts tree has the same menu.
    TfcTreeView& contacts = Child<TfcTreeView>(*dialog, "tvContacts");
    EXPECT_EQ(Action(contacts, "Collapse all").text(), QStringLiteral("Collapse all"));
}
