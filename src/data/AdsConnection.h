#pragma once

#include "ReadingStep.h"

#include <QFlags>
#include <QString>

#include <memory>
#include <vector>

class TAdsDataSet;
class TEngine;

enum class TAdsServerType { stREMOTE = 0x1, stLOCAL = 0x2 };
Q_DECLARE_FLAGS(TAdsServerTypes, TAdsServerType)
Q_DECLARE_OPERATORS_FOR_FLAGS(TAdsServerTypes)

// The connection to a firm's data dictionary. On the embedded engine the data dictionary is the
// SQLite file itself; a read-only connection opens it read-only, so no statement can change it.
// A data dictionary that is a text file naming a PostgreSQL URI points at the firm's server,
// reached as Username with Password in a read-only session.
class TAdsConnection {
public:
    TAdsConnection();
    ~TAdsConnection();
    TAdsConnection(const TAdsConnection&) = delete;
    TAdsConnection& operator=(const TAdsConnection&) = delete;

    TAdsServerTypes AdsServerTypes = TAdsServerType::stLOCAL;
    bool LoginPrompt = false;
    // For the server; the embedded engine has no users.
    QString Username;
    QString Password;
    bool ReadOnly = true;

    const QString& ConnectPath() const { return connectPath_; }
    // Throws EDatabaseError while connected.
    void SetConnectPath(const QString& path);

    bool IsConnected() const { return engine_ != nullptr; }
    // Connecting opens the data dictionary or throws EDatabaseError with the engine's message.
    void SetIsConnected(bool connected);

    // The connect path without a final data dictionary file name.
    QString DatabaseFolder() const { return DatabaseFolderOf(connectPath_); }
    static QString DatabaseFolderOf(const QString& connectPath);

    // The engine that holds the firm's data, for the connection's queries and tables. Throws
    // EDatabaseError while disconnected.
    TEngine& Engine() const;
    // The limit, cancel and observer of every statement on this connection.
    TReadingMonitor& Reading() { return reading_; }

private:
    friend class TAdsDataSet;
    void Open();
    void Drop();

    friend class TReadTransaction;

    TReadingMonitor reading_;
    QString connectPath_;
    int readTransactionDepth_ = 0;
    // Set while connected; the engine reads under reading_.
    std::unique_ptr<TEngine> engine_;
    std::vector<TAdsDataSet*> dataSets_;
};

// One read transaction for the guard's lifetime: every statement inside it reads the same
// snapshot of the firm, without a transaction of its own. Guards nest and join the outermost.
// Hold one around a bulk operation, never across a modal loop or a user's wait: the snapshot
// holds back the firm product's writers. Does nothing while the connection is down.
class TReadTransaction {
public:
    // Throws EDatabaseError when the engine cannot begin the transaction.
    explicit TReadTransaction(TAdsConnection& connection);
    ~TReadTransaction();
    TReadTransaction(const TReadTransaction&) = delete;
    TReadTransaction& operator=(const TReadTransaction&) = delete;

private:
    TAdsConnection* connection_ = nullptr;
};
