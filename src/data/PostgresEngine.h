#pragma once

// Everything the engine layer knows of PostgreSQL, the firm's server: the pointer file that
// names the server, the read-only session through libpq, statements prepared on the server,
// where a table's named index is found and how its columns compare.

#include "Engine.h"
#include "PostgresSession.h"
#include "PostgresWait.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

struct pg_conn;
class TReadingMonitor;

// The connection URI that a pointer file names: its first line that is neither blank nor a
// "#" comment, when that is a postgresql:// or postgres:// URI; nullopt for anything else, which
// the embedded engine then describes.
std::optional<QString> ReadServerPointer(const QString& path);

// A table's bookmarks by row identity, so that the same row has the same bookmark on every
// reading; a new identity takes the next number, from 1. The identities' bytes are kept in a few
// large blocks rather than one allocation each, which would stay scattered among the memory of
// every later reading.
class TRowBookmarks {
public:
    qint64 BookmarkOf(QByteArrayView identity);

private:
    QByteArrayView Keep(QByteArrayView identity);

    // Bookmark b's identity at identities_[b - 1].
    std::vector<QByteArrayView> identities_;
    QHash<QByteArrayView, qint64> bookmarks_;
    qint64 lastGiven_ = 0;
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* blockFree_ = nullptr;
    qsizetype blockLeft_ = 0;
};

class TPostgresEngine;

// A statement prepared on the server and run with its parameters as text; prepared again when
// the server's session has been connected anew.
class TPostgresStatement : public TEngineStatement {
public:
    // With bookmarks, the statement's first column is a row identity, numbered through them
    // into the result's Bookmarks.
    TPostgresStatement(TPostgresEngine& server, const QString& sql,
                       TRowBookmarks* bookmarks = nullptr);
    ~TPostgresStatement() override;
    TPostgresStatement(const TPostgresStatement&) = delete;
    TPostgresStatement& operator=(const TPostgresStatement&) = delete;

    TEngineRows Run(const std::vector<QString>& params) override;

private:
    void Prepare();
    TResult Execute(int count, const char* const* params);

    TPostgresEngine& server_;
    QByteArray sql_;
    TRowBookmarks* bookmarks_ = nullptr;
    bool maySetSettings_ = false;
    QByteArray name_;
    unsigned session_ = 0;
};

// One read-only session on the server as the user "ADSSYS", its settings held in place. A
// session found lost at the start of a statement is connected anew, the same way, unless a
// read transaction was under way: that statement fails, and the next one outside it connects.
class TPostgresEngine : public TEngine {
public:
    // Throws EDatabaseError with the server's message (never the password), or refusing a
    // URI that carries a user name or password of its own, or a database whose text does not
    // sort by character code. Every statement of the session runs under the monitor's limit,
    // cancel and observer.
    TPostgresEngine(const QString& uri, const QString& user, const QString& password,
                    TReadingMonitor& monitor);
    ~TPostgresEngine() override;
    TPostgresEngine(const TPostgresEngine&) = delete;
    TPostgresEngine& operator=(const TPostgresEngine&) = delete;

    // One command through the extended protocol, which refuses several; throws EDatabaseError.
    TEngineRows Exec(const QString& sql, const std::vector<QString>& params = {});

    std::unique_ptr<TEngineStatement> Prepare(const TPositionalStatement& statement) override;
    std::unique_ptr<TEngineStatement> PrepareTableRows(const QString& table,
                                                       const QString& sql) override;
    std::vector<TIndexColumn> ReadIndexColumns(const QString& table, const QString& index) override;
    // Identifiers as the server folds unquoted ones, quoted.
    QString QuotedName(const QString& identifier) const override;
    // The columns of the table's primary index when it has one, else the row's place.
    QString RowIdentity(const QString& table) override;
    QString LastOrderTerm() const override;
    // Whatever a statement set in the session between the two is undone at the end.
    void BeginReadTransaction() override;
    void EndReadTransaction() override;

private:
    friend class TPostgresStatement;
    void Connect();
    void HoldSessionSettings();
    // Refuses a database or column whose text does not sort by character code.
    void RequireByteOrder();
    static bool IsByteOrder(const QString& collation);
    void BeforeStatement();
    bool FoundLost();
    QString LostReason() const;
    // Sets back what the statement changed of the held settings, and fails it when the server
    // reports a change.
    void AfterStatement(bool maySetSettings);
    QByteArray NextStatementName();
    // One statement that send puts on the session, waited for under the monitor.
    TResult Run(const std::function<int(pg_conn*)>& send);
    // A table's bookmarks, kept for the session.
    TRowBookmarks& BookmarksOf(const QString& table);

    TReadingMonitor& monitor_;
    TSessionLimits limits_;
    TCancelRequests cancels_;
    TServerLogin login_;
    TServerSession connection_;
    // Counts the connections made, so that a statement knows whether it was prepared in this one.
    unsigned session_ = 0;
    bool inReadTransaction_ = false;
    bool lostInReadTransaction_ = false;
    QString lastNotice_;
    unsigned statementCount_ = 0;
    QHash<QString, QString> rowIdentities_;
    std::map<QString, TRowBookmarks> bookmarks_;
};
