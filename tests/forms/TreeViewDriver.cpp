/*
 * Turns a tree node into real mouse, key and help events on a tree view, so that a test passes
 * through the view's own hit testing and not through the tree's methods. A gesture aimed at a node
 * maps it to its model index, takes that row's rectangle from the view and sends the event to a
 * point worked out from it. The place is worked out anew on each call, so a driver stays usable
 * while the tree changes. It holds only a reference: the view must outlive it.
 */
#include "TreeViewDriver.h"

#include <QApplication>
#include <QHelpEvent>
#include <QStyledItemDelegate>
#include <QTest>
#include <QToolTip>

namespace {

// Lays out an item as the view's delegate does, for the place of its check box.
class TItemLayout : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::initStyleOption;
};

} // namespace

TTreeViewDriver::TTreeViewDriver(TfcTreeView& view) : view_(view) {}

QModelIndex TTreeViewDriver::IndexOf(TCheckTreeNode* node) const {
    // The cast gives null for a model of another class, so the view must have a TCheckTreeModel
    // set.
    return qobject_cast<const TCheckTreeModel*>(view_.model())->IndexOf(node);
}

bool TTreeViewDriver::ShowsOpen(TCheckTreeNode* node) const {
    // A closed or childless node has a sibling, a row further up the tree or nothing below it;
    // each of these gives false.
    const QModelIndex row = IndexOf(node);
    const TCheckTreeNode* below = TCheckTreeModel::NodeOf(view_.indexBelow(row));
    return row.isValid() && below && below->Parent() == node;
}

void TTreeViewDriver::ClickBox(TCheckTreeNode* node) {
    const QModelIndex index = IndexOf(node);
    QStyleOptionViewItem option;
    option.initFrom(view_.viewport());
    option.widget = &view_;
    option.rect = view_.ItemRect(index);
    // This takes over the index's check state; without it the style would set no place aside for a
    // box.
    TItemLayout().initStyleOption(&option, index);
    const QRect box =
        view_.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &view_);
    QTest::mouseClick(view_.viewport(), Qt::LeftButton, {}, box.center());
}

QPoint TTreeViewDriver::TextPoint(TCheckTreeNode* node) const {
    const QRect row = view_.visualRect(IndexOf(node));
    // With a row from 20 to 319, x is 317: at the row's far end, not over the letters.
    return {row.right() - 2, row.center().y()};
}

void TTreeViewDriver::ClickText(TCheckTreeNode* node) {
    QTest::mouseClick(view_.viewport(), Qt::LeftButton, {}, TextPoint(node));
}

void TTreeViewDriver::DoubleClickText(TCheckTreeNode* node) {
    // QTest sends a widget the double click alone; a user's comes after a click.
    const QPoint point = TextPoint(node);
    QTest::mouseClick(view_.viewport(), Qt::LeftButton, {}, point);
    QTest::mouseDClick(view_.viewport(), Qt::LeftButton, {}, point);
    QTest::mouseRelease(view_.viewport(), Qt::LeftButton, {}, point);
}

void TTreeViewDriver::ClickExpandButton(TCheckTreeNode* node) {
    const QRect row = view_.ItemRect(IndexOf(node));
    // The button is centred in the indentation left of the item: a row starting at 40 with an
    // indentation of 20 gives x 30.
    const QPoint button(row.left() - view_.indentation() / 2, row.center().y());
    QTest::mouseClick(view_.viewport(), Qt::LeftButton, {}, button);
}

void TTreeViewDriver::Press(Qt::Key key) {
    QTest::keyClick(&view_, key);
}

QString TTreeViewDriver::ToolTipOver(TCheckTreeNode* node) {
    const QPoint point = TextPoint(node);
    QHelpEvent event(QEvent::ToolTip, point, view_.viewport()->mapToGlobal(point));
    // sendEvent returns after the view has handled the event, so the text can be read at once.
    QApplication::sendEvent(view_.viewport(), &event);
    const QString text = QToolTip::text();
    QToolTip::hideText();
    return text;
}
