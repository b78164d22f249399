#pragma once

#include "AdsTable.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QLineEdit;
class TCheckTree;
class TCheckTreeNode;
class TCorvaModule;
class TfcTreeView;

// What the two tabs of the selection dialog share: the tree view each one works on, the data
// module it reads, and how it tells the dialog that the selection changed. A tab's handlers
// run guarded: an error is shown in the standard error box and the dialog goes on.
class TSelectionTab : public QObject {
    Q_OBJECT
public:
    ~TSelectionTab() override;

    TCheckTree& Tree() const;

    // The size label's text for an estimate in bytes.
    static QString SizeText(int bytes);
    // "1 client", "2 clients": a count with its noun.
    static QString Counted(int count, const QString& singular, const QString& plural);

Q_SIGNALS:
    // The selection or the contact options changed: a check mark, the nodes of the tree after a
    // button, or confirmed options.
    void Changed();
    // The size label shows a new estimate.
    void SizeShown();

protected:
    TSelectionTab(TCorvaModule& module, TfcTreeView& view);

    // Whether a handler changed the selection: the tree's node count, or any check mark.
    class TSelectionChange {
    public:
        explicit TSelectionChange(const TSelectionTab& tab);
        bool Changed() const;

    private:
        const TSelectionTab& tab_;
        const int nodeCount_;
        const int checkMarkChanges_;
    };
    // The end of a handler that adds or removes nodes: the tree gets the focus, and the dialog
    // hears of a change.
    void Finish(const TSelectionChange& change);

    // The find box filters the tree as the user types (ShowFound); Escape in it clears it when
    // it holds text, and does what it does elsewhere when it is empty.
    void ConnectFind(QLineEdit& find);
    // Shows the nodes that hold the folded text (FoldedForFind; empty: every node) and hides the
    // others, leaving every check mark as it is.
    virtual void ShowFound(const QString& folded) = 0;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Runs work on the tree alone, reading nothing of the firm and touching no widget (a sort, a
    // count): while a step rebuilds the tree and the view shows none of it, on a thread of its
    // own with the event loop served meanwhile; else right here.
    void RunTreeWork(const std::function<void()>& work);
    // AlphaSort as a step of that name, which a large tree takes a while for.
    void SortTree(const QString& stepName);

    // The tree's OnChange and OnToggleCheckbox run the handlers, guarded.
    void ConnectTree(std::function<void(TCheckTreeNode*)> change,
                     std::function<void(TCheckTreeNode*)> toggleCheckbox);

    // Adds the clients picked in the client lookup (bookmarks of the client table), in the order
    // picked, with a tree function (AddValidationClient or AddContactClient) and their entries
    // checked. The first one becomes the selected node, kept in `selected` also when a later one
    // fails. How far it is shows under the step's name.
    void AddPickedClients(const QList<TBookmark>& picked,
                          TCheckTreeNode* (*add)(TCorvaModule&, TCheckTree&, QString, QString,
                                                 QString, bool),
                          TCheckTreeNode*& selected, const QString& stepName);

    TCorvaModule& module_;
    TfcTreeView& view_;

private:
    // Filters the tree by the find box's text; the selected node stays in view.
    void ApplyFind();

    // Every change of a check mark in the tree, counted also while a handler ignores it.
    int checkMarkChanges_ = 0;
    QLineEdit* find_ = nullptr;
};
