/*
 * Does the work around a tree that its tabs have in common: filtering it by the find box, sorting
 * it, passing on its events and adding picked clients. A handler makes a TSelectionChange before
 * it touches the tree and gives it to Finish at the end, which compares the two states. Check
 * marks are counted in the wrapper that ConnectTree puts around the toggle handler, so the
 * comparison needs no walk through the nodes.
 */
#include "SelectionTab.h"

#include "CheckTreeModel.h"
#include "FindText.h"
#include "HandlerGuard.h"
#include "ReadingStep.h"
#include "dmLedgrove.h"
#include "fcTreeView.h"

#include <QKeyEvent>
#include <QLineEdit>

TSelectionTab::TSelectionTab(TCorvaModule& module, TfcTreeView& view)
    : module_(module), view_(view) {}

TSelectionTab::~TSelectionTab() {
    // The tree lives on with its view; its events must not reach a tab that is going.
    Tree().OnToggleCheckbox = nullptr;
    Tree().OnChange = nullptr;
}

TCheckTree& TSelectionTab::Tree() const {
    return view_.Tree();
}

QString TSelectionTab::SizeText(int bytes) {
    // Rounds down, except that a size from 1 to 1023 bytes shows as 1 kb: 0 gives 0, 500 gives 1,
    // 2047 gives 1 and 2048 gives 2.
    const int kilobytes = bytes > 0 && bytes < 1024 ? 1 : bytes / 1024;
    return QString::number(kilobytes) + QStringLiteral(" kb");
}

QString TSelectionTab::Counted(int count, const QString& singular, const QString& plural) {
    return QString::number(count) + QLatin1Char(' ') + (count == 1 ? singular : plural);
}

TSelectionTab::TSelectionChange::TSelectionChange(const TSelectionTab& tab)
    : tab_(tab), nodeCount_(tab.Tree().Count()), checkMarkChanges_(tab.checkMarkChanges_) {}

bool TSelectionTab::TSelectionChange::Changed() const {
    // The mark counter only grows, so a mark set and taken back within one handler still counts as
    // a change.
    return tab_.Tree().Count() != nodeCount_ || tab_.checkMarkChanges_ != checkMarkChanges_;
}

void TSelectionTab::Finish(const TSelectionChange& change) {
    // Nodes a handler added are filtered as the others are.
    if (find_ && !find_->text().isEmpty())
        ApplyFind();
    view_.setFocus();
    if (change.Changed())
        Q_EMIT Changed();
}

void TSelectionTab::ConnectFind(QLineEdit& find) {
    find_ = &find;
    connect(&find, &QLineEdit::textChanged, this, [this] { Guarded([this] { ApplyFind(); }); });
    find.installEventFilter(this);
}

bool TSelectionTab::eventFilter(QObject* watched, QEvent* event) {
    if (watched == find_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !find_->text().isEmpty()) {
        // Clearing emits textChanged, which runs ApplyFind with an empty text and so shows every
        // node again. The key is then swallowed, or it would go on to the dialog and could close
        // it.
        find_->clear();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void TSelectionTab::ApplyFind() {
    ShowFound(FoldedForFind(find_->text()));
    TCheckTreeNode* selected = Tree().Selected();
    if (selected && view_.NodeShown(selected))
        view_.scrollTo(view_.currentIndex());
    else if (selected)
        // Remove acts on the selected node: never on one the user cannot see.
        Tree().SetSelected(nullptr);
}

void TSelectionTab::RunTreeWork(const std::function<void()>& work) {
    const auto* model = qobject_cast<const TCheckTreeModel*>(view_.model());
    // Work may leave this thread only while the view shows nothing of the tree; otherwise painting
    // could read nodes that are being moved.
    if (model && model->Withheld())
        RunWhileServing(module_.AdsConn.Reading(), work);
    else
        work();
}

void TSelectionTab::SortTree(const QString& stepName) {
    const TReadingStep step(module_.AdsConn, stepName);
    RunTreeWork([this] { Tree().AlphaSort(); });
}

void TSelectionTab::ConnectTree(std::function<void(TCheckTreeNode*)> change,
                                std::function<void(TCheckTreeNode*)> toggleCheckbox) {
    Tree().OnChange = [change = std::move(change)](TCheckTreeNode* node) {
        Guarded([&] { change(node); });
    };
    Tree().OnToggleCheckbox = [this,
                               toggleCheckbox = std::move(toggleCheckbox)](TCheckTreeNode* node) {
        // Counted before the handler runs, so the count holds when the handler returns early or
        // throws.
        ++checkMarkChanges_;
        Guarded([&] { toggleCheckbox(node); });
    };
}

void TSelectionTab::AddPickedClients(const QList<TBookmark>& picked,
                                     TCheckTreeNode* (*add)(TCorvaModule&, TCheckTree&, QString,
                                                            QString, QString, bool),
                                     TCheckTreeNode*& selected, const QString& stepName) {
    TCheckTree& tree = Tree();
    TAdsTable& clients = module_.tblClients;
    const TReadTransaction snapshot(module_.AdsConn);
    TReadingStep step(module_.AdsConn, stepName);
    const TControlsDisabledGuard held(clients);
    int done = 0;
    for (const TBookmark bookmark : picked) {
        // Reports the clients finished so far: for three picks 0, 1 and 2 of 3.
        step.SetProgress(done++, static_cast<int>(picked.size()));
        clients.GotoBookmark(bookmark);
        const QString engagement = clients.FieldByName(QStringLiteral("Engagement")).AsString();
        const QString clientID = clients.FieldByName(QStringLiteral("ClientID")).AsString();
        const QString name = clients.FieldByName(QStringLiteral("Name")).AsString();
        TCheckTreeNode* node = add(module_, tree, name, clientID, engagement, true);
        // Expects null from the caller on the first pick; a node already in `selected` would be
        // kept and nothing selected here.
        if (!selected) {
            selected = node;
            tree.SetSelected(node);
        }
    }
}
