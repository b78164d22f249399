#pragma once

#include "QtPrinting.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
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

// A folder on PATH alone, holding a CHM viewer that writes its arguments, one call a line.
class TFakeViewer {
public:
    TFakeViewer();
    ~TFakeViewer();
    TFakeViewer(const TFakeViewer&) = delete;
    TFakeViewer& operator=(const TFakeViewer&) = delete;

    // The arguments of the calls so far, once there are count of them.
    QStringList WaitForArguments(int count) const;
    // The arguments that open the host's help file at the context.
    static QString HostTopic(int context);

private:
    QString Calls() const { return QDir(dir_.path()).filePath(QStringLiteral("calls")); }

    QTemporaryDir dir_;
    QByteArray oldPath_;
};
