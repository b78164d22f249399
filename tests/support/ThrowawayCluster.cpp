#include "ThrowawayCluster.h"

#include <QCoreApplication>
#include <QProcess>

#include <stdexcept>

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
    return Run(QStringLiteral("stop")) == 0;
}

QString TThrowawayCluster::Uri(const QString& database) const {
    return QStringLiteral("postgresql:///%1?host=%2").arg(database, folder_);
}

int TThrowawayCluster::Run(const QString& command) const {
    return QProcess::execute(QStringLiteral("bash"),
                             {QStringLiteral(PG_CLUSTER_SCRIPT), command, folder_});
}
