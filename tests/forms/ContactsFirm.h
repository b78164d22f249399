#pragma once

#include "ModuleFixture.h"
#include "QtPrinting.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>
#include <stdexcept>
#include <string>

// A firm with three employees, offices and groups, connected as CorvaModule, with a local data
// folder of its own for the preferences.
class TContactsFirm {
public:
    TContactsFirm();
    ~TContactsFirm();

    TCorvaModule& Module() const { return **module_; }
    TFirmDatabase& Db() { return firm_.Db; }

private:
    QTemporaryDir local_;
    TTempFirm firm_;
    std::unique_ptr<TConnectedModule> module_;
};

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
