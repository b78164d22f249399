#pragma once

#include <QRect>
#include <QScreen>
#include <QWidget>

// Makes the window, frame included, no larger than its screen's available area, its minimum too.
inline void KeepWithinScreen(QWidget& window) {
    if (const QScreen* screen = window.screen()) {
        const QSize frame = window.frameGeometry().size() - window.size();
        const QSize room = screen->availableGeometry().size() - frame;
        window.setMinimumSize(window.minimumSize().boundedTo(room));
        window.resize(window.size().boundedTo(room));
    }
}

// Moves the window, frame included, to the middle of its screen's available area.
inline void CentreOnScreen(QWidget& window) {
    if (const QScreen* screen = window.screen()) {
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
}
