#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A folder on PATH alone, holding a CHM viewer of the given name that writes its process id and
// its arguments, one call a line, and then either ends or waits to be ended.
class TFakeViewer {
public:
    explicit TFakeViewer(const QString& name = QStringLiteral("xchm"), bool stays = false);
    ~TFakeViewer();
    TFakeViewer(const TFakeViewer&) = delete;
    TFakeViewer& operator=(const TFakeViewer&) = delete;

    // The lines written so far, once there are count of them (or after ten seconds); for a viewer
    // that ends, once the viewers have ended too, so that a topic asked for again is opened again.
    QStringList WaitForCalls(int count) const;
    // The arguments of each call, without the process id.
    QStringList WaitForArguments(int count) const;
    // The arguments that open the host's help file at the context.
    static QString HostTopic(int context);
    // The processes this test process started that still exist, on every thread.
    static int ChildProcesses();

private:
    QString Calls() const { return QDir(dir_.path()).filePath(QStringLiteral("calls")); }

    QTemporaryDir dir_;
    QByteArray oldPath_;
    bool stays_;
    int childrenBefore_;
};
