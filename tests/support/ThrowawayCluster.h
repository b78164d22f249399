#pragma once

#include <QString>

// The URI of a database on the PostgreSQL server whose Unix socket is in `socketFolder`.
QString ServerUri(const QString& database, const QString& socketFolder);

// A PostgreSQL cluster of the process's own for its lifetime, made afresh in a folder under /tmp
// named after the purpose and the process, reached only through its Unix socket there.
class TThrowawayCluster {
public:
    // Throws std::runtime_error when the cluster does not start.
    explicit TThrowawayCluster(const QString& purpose);
    ~TThrowawayCluster();
    TThrowawayCluster(const TThrowawayCluster&) = delete;
    TThrowawayCluster& operator=(const TThrowawayCluster&) = delete;

    // Stops the server and removes the cluster; returns whether the server that ran has exited
    // and the folder with its socket is gone.
    bool Stop();
    QString Uri(const QString& database) const;

private:
    int Run(const QString& command) const;

    QString folder_;
};
