#include "AdsConnection.h"

#include "AdsDataSet.h"
#include "EngineError.h"
#include "Exception.h"
#include "PostgresEngine.h"
#include "SqliteEngine.h"

#include <QDir>
#include <QSqlError>

#include <atomic>

namespace {

QString NewConnectionName() {
    static std::atomic<unsigned> counter{0};
    return QStringLiteral("pdaselect-%1").arg(++counter);
}

} // namespace

TAdsConnection::TAdsConnection() : connectionName_(NewConnectionName()) {}

TAdsConnection::~TAdsConnection() {
    Drop();
}

void TAdsConnection::SetConnectPath(const QString& path) {
    if (connected_)
        throw EDatabaseError(QStringLiteral("The connection path cannot change while connected."));
    connectPath_ = path;
}

void TAdsConnection::SetIsConnected(bool connected) {
    if (connected == connected_)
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
    qsizetype cut = connectPath.lastIndexOf(QLatin1Char('/'));
    if (cut < 0)
        cut = connectPath.lastIndexOf(QLatin1Char('\\'));
    if (cut < 0)
        return QLatin1Char('.') + QDir::separator();
    return connectPath.left(cut);
}

QSqlDatabase TAdsConnection::Database() const {
    if (!connected_)
        throw EDatabaseError(QStringLiteral("The firm database is not connected."));
    if (server_)
        throw EDatabaseError(QStringLiteral("The firm database is on a server."));
    return QSqlDatabase::database(connectionName_, false);
}

void TAdsConnection::Open() {
    if (const std::optional<QString> uri = ReadServerPointer(connectPath_)) {
        server_ = std::make_unique<TPostgresServer>(*uri, Username, Password, reading_);
        connected_ = true;
        return;
    }
    try {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
        OpenSqliteDatabase(db, connectPath_, ReadOnly);
    } catch (const EDatabaseError&) {
        QSqlDatabase::database(connectionName_, false).close();
        QSqlDatabase::removeDatabase(connectionName_);
        throw;
    }
    connected_ = true;
}

void TAdsConnection::Drop() {
    readTransactionDepth_ = 0;
    if (server_) {
        for (TAdsDataSet* dataSet : dataSets_)
            dataSet->ReleaseStatements();
        server_.reset();
        connected_ = false;
        return;
    }
    if (!QSqlDatabase::contains(connectionName_))
        return;
    for (TAdsDataSet* dataSet : dataSets_)
        dataSet->ReleaseStatements();
    QSqlDatabase::database(connectionName_, false).close();
    QSqlDatabase::removeDatabase(connectionName_);
    connected_ = false;
}

TReadTransaction::TReadTransaction(TAdsConnection& connection) {
    if (!connection.IsConnected())
        return;
    if (connection.readTransactionDepth_ == 0 && connection.Server()) {
        connection.Server()->BeginReadTransaction();
    } else if (connection.readTransactionDepth_ == 0) {
        QSqlDatabase db = connection.Database();
        if (!db.transaction())
            throw EDatabaseError(EngineMessage(db.lastError()));
    }
    ++connection.readTransactionDepth_;
    connection_ = &connection;
}

TReadTransaction::~TReadTransaction() {
    // A disconnect inside the guard has ended the transaction already.
    if (!connection_ || connection_->readTransactionDepth_ == 0)
        return;
    if (--connection_->readTransactionDepth_ > 0)
        return;
    if (TPostgresServer* server = connection_->Server()) {
        server->EndReadTransaction();
        return;
    }
    // Nothing was written, so a failed commit loses nothing; rolling back still ends it.
    QSqlDatabase db = connection_->Database();
    if (!db.commit())
        db.rollback();
}
