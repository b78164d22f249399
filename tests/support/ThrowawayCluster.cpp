/*
 * Starts and stops a PostgreSQL server by running a shell script, with the folder name as the link
 * between the runs. The constructor runs start; Stop and the destructor both run stop, so after an
 * explicit Stop the script gets that command once more. Stop does not rely on the exit code alone:
 * it also looks for the process in /proc and for the folder.
 */
#include "ThrowawayCluster.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <stdexcept>

namespace {

// The process id in the first line of the server's lock file, or 0 when there is none.
qint64 ServerPid(const QString& folder) {
    QFile lock(QDir(folder).filePath(QStringLiteral("data/postmaster.pid")));
    if (!lock.open(QIODevice::ReadOnly))
        return 0;
    return lock.readLine().trimmed().toLongLong();
}

// Whether the process runs still: it exists and has not exited (a zombie has).
bool Runs(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray fields = stat.readAll();
    // The command name before the state may itself hold spaces or parentheses, so the last ')'
    // counts: "12 (a b) S" gives S.
    const QByteArray state = fields.mid(fields.lastIndexOf(')') + 2, 1);
    return state != "Z" && state != "X";
}

} // namespace

QString ServerUri(const QString& database, const QString& socketFolder) {
    return QStringLiteral("postgresql:///%1?host=%2").arg(database, socketFolder);
}

TThrowawayCluster::TThrowawayCluster(const QString& purpose)
    : folder_(QStringLiteral("/tmp/pdaselect-%1-pg-%2")
                  .arg(purpose)
                  .arg(QCoreApplication::applicationPid())) {
    if (Run(QStringLiteral("start")) != 0)
        throw std::runtime_error("the PostgreSQL cluster in " + folder_.toStdString() +
                                 " did not start");
}

TThrowawayCluster::~TThrowawayCluster() {
    Run(QStringLiteral("stop"));
}

bool TThrowawayCluster::Stop() {
    // Read before stopping, because the lock file goes with the folder.
    const qint64 pid = ServerPid(folder_);
    const bool stopped = Run(QStringLiteral("stop")) == 0;
    return pid != 0 && stopped && !Runs(pid) && !QFileInfo::exists(folder_);
}

QString TThrowawayCluster::Uri(const QString& database) const {
    return ServerUri(database, folder_);
}

int TThrowawayCluster::Run(const QString& command) const {
    return QProcess::execute(QStringLiteral("bash"),
                             {QStringLiteral(PG_CLUSTER_SCRIPT), command, folder_});
}
