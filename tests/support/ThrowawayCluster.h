#pragma once

#include <QString>

// A PostgreSQL cluster of the process's own for its lifetime, made afresh in a folder under /tmp
// named after the purpose and the process, reached only through its Unix socket there.
class TThrowawayCluster {
public:
    // Throws std::runtime_error when the cluster does not start.
    explicit TThrowawayCluster(const QString& purpose);
    ~TThrowawayCluster();
    TThrowawayCluster(const TThrowawayCluster&) = delete;
    TThrowawayCluster& operator=(const TThrowawayCluster&) = delete;

    // Stops the server and removes the cluster; returns whether that went well.
    bool Stop();
    QString Uri(const QString& database) const;

private:
    int Run(const QString& command) const;

    QString folder_;
};
