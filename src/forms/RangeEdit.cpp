#include "RangeEdit.h"

#include "UpperCaseEntry.h"

#include <QAction>
#include <QFocusEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>

namespace {

// Three dots in the text colour, for a line edit's action button (which draws icons only).
QIcon ThreeDotsIcon(const QPalette& palette) {
    constexpr int Size = 16;
    constexpr qreal Radius = 1.5;
    QPixmap pixmap(Size, Size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.color(QPalette::Active, QPalette::Text));
    for (const qreal x : {3.5, 8.0, 12.5})
        painter.drawEllipse(QPointF(x, 11.0), Radius, Radius);
    return QIcon(pixmap);
}

} // namespace

TRangeEdit::TRangeEdit(QWidget* parent)
    : QLineEdit(parent),
      button_(new QAction(ThreeDotsIcon(palette()), QStringLiteral("..."), this)) {
    button_->setToolTip(QStringLiteral("..."));
    addAction(button_, QLineEdit::TrailingPosition);
    button_->setVisible(false);
    connect(button_, &QAction::triggered, this, &TRangeEdit::ButtonClick);
    TUpperCaseEntry::Set(*this, true);
    // A disabled bound reads grey on the colour of a button face.
    QPalette disabled = palette();
    disabled.setColor(QPalette::Disabled, QPalette::Base, disabled.color(QPalette::Button));
    setPalette(disabled);
}

void TRangeEdit::ShowButton(bool shown) {
    button_->setVisible(shown && isEnabled());
}

bool TRangeEdit::event(QEvent* event) {
    // The window coming back after a lookup gives the focus to its focus widget, which may have
    // changed meanwhile without this edit being told that it lost the focus.
    if (event->type() == QEvent::WindowActivate)
        ShowButton(window()->focusWidget() == this);
    return QLineEdit::event(event);
}

void TRangeEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier) {
        if (button_->isVisible())
            button_->trigger();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TRangeEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    ShowButton(true);
}

void TRangeEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Another window coming up (the lookup the button opened, a menu) leaves the focus in the
    // dialog with this edit.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        ShowButton(false);
}

void TRangeEdit::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        ShowButton(hasFocus());
}
