#include "Reaper.h"
#include "ReaperGate.h"
#include "fcTreeView.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A view that goes hands its tree to the reaper: the tree still holds the node's text after the
// view is gone, until the reaper has run.
TEST(TreeViewFreeing, AViewThatGoesLeavesItsTreeToTheReaper) {
    QString text = QStringLiteral("Client");
    text.detach();
    auto view = std::make_unique<TfcTreeView>();
    view->show();
    view->Tree().AddChild(view->Tree().AddTopNode(text), text);
    ASSERT_FALSE(text.isDetached());

    TReaperGate gate(Reaper());
    view.reset();
    EXPECT_FALSE(text.isDetached()) << "the tree was freed with its view";
    gate.Open();
    Reaper().Wait();
    EXPECT_TRUE(text.isDetached()) << "the reaper has not freed the tree";
}

} // namespace
