// The check-box tree view beside its floor: the same change of the tree, through the selection
// dialog's handler, with no view attached.
#include "TreeFunctions.h"
#include "dmLedgrove.h"
#include "dmXml.h"
#include "fcTreeView.h"
#include "formSelection.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>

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

// A selection dialog of a call with nothing stored, whose validation tree is then filled.
class TBenchDialog {
public:
    explicit TBenchDialog(int nodes) {
        module_.LocalDataPath = local_.path();
        dialog_ = std::make_unique<TfrmSelection>(module_, xml_);
        root_ = AddValidationTree(dialog_->ValidationTree(), nodes);
    }
    TfrmSelection& Dialog() const { return *dialog_; }

    // The user's click on the root's box, checking or unchecking everything in turn through the
    // dialog's toggle handler, with the events that the view posted meanwhile.
    void ToggleRoot(benchmark::State& state) {
        TCheckTree& tree = dialog_->ValidationTree();
        for (auto _ : state) {
            tree.ToggleCheckbox(root_);
            QCoreApplication::processEvents();
        }
        benchmark::DoNotOptimize(dialog_->ValidationTab().ValidationSize());
        state.counters["nodes"] = tree.Count();
    }

private:
    QTemporaryDir local_;
    TCorvaModule module_;
    TXmlModule xml_{local_.path(), QStringLiteral("E001"),
                    QByteArrayLiteral("benchmark-passphrase")};
    std::unique_ptr<TfrmSelection> dialog_;
    TCheckTreeNode* root_ = nullptr;
};

// The view lays out what the notifications ask for but does not paint: one repaint of the rows
// on screen costs the same whatever the notifications were, about as much as the whole cascade
// on this size of view (measure it by leaving updates on).
void ValidationRootCascade(benchmark::State& state) {
    TBenchDialog bench(static_cast<int>(state.range(0)));
    bench.Dialog().show();
    QCoreApplication::processEvents();
    bench.Dialog()
        .findChild<TfcTreeView*>(QStringLiteral("tvValidation"))
        ->setUpdatesEnabled(false);
    bench.ToggleRoot(state);
}

// The same cascade through the same handler, with no view following the tree.
void ValidationRootCascadeFloor(benchmark::State& state) {
    TBenchDialog bench(static_cast<int>(state.range(0)));
    bench.Dialog().ValidationTree().SetObserver(nullptr);
    bench.ToggleRoot(state);
}

// Each keystroke of a three-letter find, and the box cleared, over a validation tree shown in
// the view.
const QString FindKeystrokes[] = {QStringLiteral("C"), QStringLiteral("C1"), QStringLiteral("C12"),
                                  QString()};

void TreeFilter(benchmark::State& state) {
    TBenchDialog bench(static_cast<int>(state.range(0)));
    bench.Dialog().show();
    QCoreApplication::processEvents();
    auto* find = bench.Dialog().findChild<QLineEdit*>(QStringLiteral("txtValidationFind"));
    for (auto _ : state) {
        for (const QString& text : FindKeystrokes) {
            find->setText(text);
            QCoreApplication::processEvents();
        }
    }
    state.counters["nodes"] = bench.Dialog().ValidationTree().Count();
}

// The same keystrokes the stock way: a recursive filter over an item model of the same texts,
// shown in a tree view of the same size, opened as far.
void TreeFilterFloor(benchmark::State& state) {
    TBenchDialog bench(static_cast<int>(state.range(0)));
    QStandardItemModel items;
    const auto copy = [](const TCheckTreeNode* node, auto& self) -> QStandardItem* {
        auto* item = new QStandardItem(node->Text());
        for (int row = 0; row < node->ChildCount(); ++row)
            item->appendRow(self(node->Child(row), self));
        return item;
    };
    items.appendRow(copy(bench.Dialog().ValidationTree().FirstNode(), copy));
    QSortFilterProxyModel filter;
    filter.setRecursiveFilteringEnabled(true);
    filter.setFilterCaseSensitivity(Qt::CaseInsensitive);
    filter.setSourceModel(&items);
    QTreeView view;
    view.setHeaderHidden(true);
    view.setUniformRowHeights(true);
    view.setModel(&filter);
    view.resize(bench.Dialog().findChild<TfcTreeView*>(QStringLiteral("tvValidation"))->size());
    view.expandRecursively(filter.index(0, 0), 1);
    view.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        for (const QString& text : FindKeystrokes) {
            filter.setFilterFixedString(text);
            QCoreApplication::processEvents();
        }
    }
    state.counters["nodes"] = bench.Dialog().ValidationTree().Count();
}

} // namespace

BENCHMARK(TreeFilter)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(TreeFilterFloor)->Name("TreeFilter/Floor")->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ValidationRootCascade)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ValidationRootCascadeFloor)
    ->Name("ValidationRootCascade/Floor")
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
