#pragma once

#include "FakeHelpViewer.h"
#include "QtPrinting.h"

#include <QString>
#include <QWidget>

#include <stdexcept>
#include <string>

class TAdsTable;

// Moves the table to the row whose field holds value; throws when no row does.
void MoveToRowWith(TAdsTable& table, const char* field, const QString& value);

template <class T = QWidget>
T& Child(const QWidget& parent, const char* name) {
    T* child = parent.findChild<T*>(QString::fromLatin1(name));
    if (!child)
        throw std::runtime_error(std::string("no control ") + name);
    return *child;
}
