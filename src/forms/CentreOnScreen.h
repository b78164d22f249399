#pragma once

#include <QRect>
#include <QScreen>
#include <QWidget>

// Moves the window, frame included, to the middle of its screen's available area.
inline void CentreOnScreen(QWidget& window) {
    if (const QScreen* screen = window.screen()) {
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
}
