// The check-box tree view beside its floor: the same change of the tree with no view attached.
#include "TreeFunctions.h"
#include "fcTreeView.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {

// A validation tree of about nodes nodes: the root, then clients (no box) of three projects of
// two tasks each.
TCheckTreeNode* AddValidationTree(TCheckTree& tree, int nodes) {
    const TTreeUpdate update(tree);
    TCheckTreeNode* root = tree.AddTopNode(QStringLiteral("All Selected Clients"));
    root->SetShowCheckbox(true);
    root->Expand();
    for (int client = 0; tree.Count() + 10 <= nodes; ++client) {
        TCheckTreeNode* clientNode =
            tree.AddChild(root, QStringLiteral("C%1 - E - Client %1").arg(client));
        clientNode->Expand();
        for (int project = 0; project < 3; ++project) {
            TCheckTreeNode* projectNode =
                tree.AddChild(clientNode, QStringLiteral("P%1 - Project").arg(project));
            projectNode->SetShowCheckbox(true);
            for (int task = 0; task < 2; ++task)
                tree.AddChild(projectNode, QStringLiteral("T%1 - Task").arg(task))
                    ->SetShowCheckbox(true);
        }
    }
    return root;
}

// Stands for the selection dialog's tvValidationToggleCheckbox as far as the root's cascade
// needs it: the root's toggle sets every box through SetAllClientsChecked, and every project and
// task toggled meanwhile runs the handler again, here with a trivial stand-in for its size
// arithmetic. Switch it to the dialog's real handler once the dialog exists.
void ToggleLikeTheValidationTab(TCheckTree& tree, std::int64_t& size) {
    tree.OnToggleCheckbox = [&tree, &size](TCheckTreeNode* node) {
        if (node->Level() == 0) {
            node->SetGrayed(false);
            SetAllClientsChecked(tree, node->Checked());
            return;
        }
        size += node->Checked() ? 95 : -95;
    };
}

// The user's click on the root's box, checking or unchecking everything in turn, with the
// events that the view posted meanwhile.
void ToggleRoot(benchmark::State& state, TCheckTree& tree, TCheckTreeNode* root) {
    std::int64_t size = 0;
    ToggleLikeTheValidationTab(tree, size);
    for (auto _ : state) {
        tree.ToggleCheckbox(root);
        QCoreApplication::processEvents();
    }
    benchmark::DoNotOptimize(size);
    state.counters["nodes"] = tree.Count();
}

// The view lays out what the notifications ask for but does not paint: one repaint of the rows
// on screen costs the same whatever the notifications were, about as much as the whole cascade
// on this size of view (measure it by leaving updates on).
void ValidationRootCascade(benchmark::State& state) {
    TfcTreeView view;
    TCheckTreeNode* root = AddValidationTree(view.Tree(), static_cast<int>(state.range(0)));
    view.resize(519, 391);
    view.show();
    QCoreApplication::processEvents();
    view.setUpdatesEnabled(false);
    ToggleRoot(state, view.Tree(), root);
}

void ValidationRootCascadeFloor(benchmark::State& state) {
    TCheckTree tree;
    TCheckTreeNode* root = AddValidationTree(tree, static_cast<int>(state.range(0)));
    ToggleRoot(state, tree, root);
}

} // namespace

BENCHMARK(ValidationRootCascade)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ValidationRootCascadeFloor)
    ->Name("ValidationRootCascade/Floor")
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
