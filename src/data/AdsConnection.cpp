/*
 * Opens the firm's database through one of two engines and holds it until the disconnect.
 * SetIsConnected is the switch: Open takes PostgreSQL when the connect path yields a server
 * pointer and SQLite otherwise, while Drop makes the registered datasets release their statements
 * before it destroys the engine. TReadTransaction guards share a depth counter on the connection,
 * so nested guards run inside one engine transaction.
 */
#include "AdsConnection.h"

#include "AdsDataSet.h"
#include "Exception.h"
#include "PostgresEngine.h"
#include "SqliteEngine.h"

#include <QDir>

TAdsConnection::TAdsConnection() = default;

TAdsConnection::~TAdsConnection() {
    Drop();
}

void TAdsConnection::SetConnectPath(const QString& path) {
    if (IsConnected())
        throw EDatabaseError(QStringLiteral("The connection path cannot change while connected."));
    connectPath_ = path;
}

void TAdsConnection::SetIsConnected(bool connected) {
    // Asking for the present state returns before the idle check, so it is accepted even while a
    // reading runs.
    if (connected == IsConnected())
        return;
    reading_.RequireIdle();
    if (connected)
        Open();
    else
        Drop();
}

QString TAdsConnection::DatabaseFolderOf(const QString& connectPath) {
    const qsizetype length = connectPath.size();
    const bool namesDictionary =
        length > 4 && connectPath.at(length - 4) == QLatin1Char('.') &&
        connectPath.right(3).compare(QLatin1String("ADD"), Qt::CaseInsensitive) == 0;
    if (!namesDictionary)
        return connectPath;
    // "/firms/a/Ledgrove.ADD" becomes "/firms/a", without the separator; a bare "Ledgrove.ADD"
    // becomes the current folder.
    qsizetype cut = connectPath.lastIndexOf(QLatin1Char('/'));
    if (cut < 0)
        cut = connectPath.lastIndexOf(QLatin1Char('\\'));
    if (cut < 0)
        return QLatin1Char('.') + QDir::separator();
    return connectPath.left(cut);
}

TEngine& TAdsConnection::Engine() const {
    if (!engine_)
        throw EDatabaseError(QStringLiteral("The firm database is not connected."));
    return *engine_;
}

void TAdsConnection::Open() {
    if (const std::optional<QString> uri = ReadServerPointer(connectPath_))
        engine_ = std::make_unique<TPostgresEngine>(*uri, Username, Password, reading_);
    else
        engine_ = std::make_unique<TSqliteEngine>(connectPath_, ReadOnly, reading_);
}

void TAdsConnection::Drop() {
    readTransactionDepth_ = 0;
    if (!engine_)
        return;
    // The datasets' statements live on the engine.
    for (TAdsDataSet* dataSet : dataSets_)
        dataSet->ReleaseStatements();
    engine_.reset();
}

TReadTransaction::TReadTransaction(TAdsConnection& connection) {
    if (!connection.IsConnected())
        return;
    if (connection.readTransactionDepth_ == 0)
        connection.engine_->BeginReadTransaction();
    // Counted only once the transaction has begun: if BeginReadTransaction throws, the depth stays
    // 0 and the next guard tries again.
    ++connection.readTransactionDepth_;
    connection_ = &connection;
}

TReadTransaction::~TReadTransaction() {
    // A disconnect inside the guard has ended the transaction already.
    if (!connection_ || connection_->readTransactionDepth_ == 0)
        return;
    if (--connection_->readTransactionDepth_ > 0)
        return;
    connection_->engine_->EndReadTransaction();
}
