/*
 * Puts a small shell script on PATH in place of a real help viewer and reads back the calls it
 * logs in its own temporary folder. The constructor saves PATH and counts the child processes
 * before anything is started; the waiting methods poll the log and, for a script that ends, that
 * count, and the destructor puts PATH back.
 */
#include "FakeHelpViewer.h"

#include "HelpHook.h"

#include <QDirIterator>
#include <QFile>
#include <QTest>

#include <stdexcept>

TFakeViewer::TFakeViewer(const QString& name, bool stays)
    : oldPath_(qgetenv("PATH")), stays_(stays), childrenBefore_(ChildProcesses()) {
    QFile file(QDir(dir_.path()).filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the fake viewer");
    // The exec keeps the logged process id valid for the sleeping process, and sleep needs its
    // full path because PATH no longer leads to it.
    file.write("#!/bin/sh\necho \"$$ $*\" >> '" + Calls().toLocal8Bit() + "'\n" +
               (stays ? QByteArray("exec /bin/sleep 60\n") : QByteArray()));
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("PATH", dir_.path().toLocal8Bit());
}

TFakeViewer::~TFakeViewer() {
    qputenv("PATH", oldPath_);
}

QStringList TFakeViewer::WaitForCalls(int count) const {
    QStringList lines;
    static_cast<void>(QTest::qWaitFor(
        [&] {
            QFile file(Calls());
            lines = file.open(QIODevice::ReadOnly)
                        ? QString::fromLocal8Bit(file.readAll())
                              .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                        : QStringList();
            // Children older than this object are allowed for by the baseline.
            return lines.size() >= count && (stays_ || ChildProcesses() <= childrenBefore_);
        },
        10000));
    return lines;
}

QStringList TFakeViewer::WaitForArguments(int count) const {
    QStringList arguments;
    for (const QString& line : WaitForCalls(count))
        arguments.append(line.section(QLatin1Char(' '), 1));
    return arguments;
}

QString TFakeViewer::HostTopic(int context) {
    return QStringLiteral("--contextid=%1 ").arg(context) + THelpHook::HostHelpFile();
}

// The kernel lists children by the thread that started them, so the threads are summed.
int TFakeViewer::ChildProcesses() {
    int count = 0;
    QDirIterator tasks(QStringLiteral("/proc/self/task"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (tasks.hasNext()) {
        QFile children(tasks.next() + QStringLiteral("/children"));
        if (children.open(QIODevice::ReadOnly))
            count += static_cast<int>(
                QString::fromLatin1(children.readAll()).split(u' ', Qt::SkipEmptyParts).size());
    }
    return count;
}
