/*
 * Checks how a connection derives its folder, reports a path it cannot open, refuses to write and
 * holds a snapshot. Most tests make a temporary firm whose Db writes to the same file that a
 * TAdsConnection reads, so each side's effect on the other can be seen. The connection needs its
 * path before it is switched on, and a query or read transaction works on the connection it was
 * given.
 */
#include "AdsConnection.h"

#include "AdsQuery.h"
#include "Exception.h"
#include "ModuleFixture.h"
#include "ThrownMessage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Covers every byte of the file, so a change outside the rows, such as in the database header,
// shows as well.
QByteArray FileDigest(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5);
}

} // namespace

TEST(DatabaseFolder, RemovesAFinalDataDictionaryName) {
    // The expected folder of a bare file name is "." and the platform's own separator, so it
    // differs between systems.
    const QString sep = QDir::separator();
    struct Case {
        QString path;
        QString folder;
    } cases[] = {
        {QStringLiteral("C:\\Data\\Ledgrove.ADD"), QStringLiteral("C:\\Data")},
        {QStringLiteral("/srv/firm/Ledgrove.ADD"), QStringLiteral("/srv/firm")},
        {QStringLiteral("/srv/firm/ledgrove.add"), QStringLiteral("/srv/firm")},
        {QStringLiteral("/srv/firm/Ledgrove.aDd"), QStringLiteral("/srv/firm")},
        // With both separators the last "/" decides.
        {QStringLiteral("C:\\Data/sub\\Ledgrove.ADD"), QStringLiteral("C:\\Data")},
        // A doubled separator before the name leaves one behind.
        {QStringLiteral("C:\\Data\\\\Ledgrove.ADD"), QStringLiteral("C:\\Data\\")},
        {QStringLiteral("\\Ledgrove.ADD"), QString()},
        {QStringLiteral("Ledgrove.ADD"), QLatin1Char('.') + sep},
        {QStringLiteral("a.ADD"), QLatin1Char('.') + sep},
        // Four characters or fewer, or no ".ADD" ending: unchanged.
        {QStringLiteral(".ADD"), QStringLiteral(".ADD")},
        {QStringLiteral("/srv/firm/Ledgrove.DAT"), QStringLiteral("/srv/firm/Ledgrove.DAT")},
        {QStringLiteral("/srv/firm/LedgroveADD"), QStringLiteral("/srv/firm/LedgroveADD")},
        {QStringLiteral("/srv/firm/"), QStringLiteral("/srv/firm/")},
        {QString(), QString()},
    };
    // A failed EXPECT does not end the loop, so the path is printed to tell which case it was.
    for (const Case& c : cases)
        EXPECT_EQ(TAdsConnection::DatabaseFolderOf(c.path), c.folder) << c.path.toStdString();
}

TEST(AdsConnection, OpensTheDictionaryAndReportsItsFolder) {
    TTempFirm firm;
    TAdsConnection connection;
    connection.SetConnectPath(firm.DictionaryPath());
    connection.SetIsConnected(true);
    EXPECT_TRUE(connection.IsConnected());
    EXPECT_EQ(connection.DatabaseFolder(), firm.Folder());
    // The path is fixed while the connection is open; the same call is accepted after the
    // disconnect below.
    EXPECT_THROW(connection.SetConnectPath(QStringLiteral("/elsewhere/Ledgrove.ADD")),
                 EDatabaseError);
    connection.SetIsConnected(false);
    EXPECT_FALSE(connection.IsConnected());
    // Nothing needs to exist at this path: setting it only stores it, and opening waits for
    // SetIsConnected.
    connection.SetConnectPath(QStringLiteral("/elsewhere/Ledgrove.ADD"));
    EXPECT_EQ(connection.ConnectPath(), QStringLiteral("/elsewhere/Ledgrove.ADD"));
}

TEST(AdsConnection, FailuresSayWhatIsWrong) {
    QTemporaryDir dir;
    const auto file = [&](const QString& name, const QByteArray& content) {
        const QString path = QDir(dir.path()).filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        // The file is closed, and its content flushed, when out goes out of scope on return,
        // before a connection reads it.
        out.write(content);
        return path;
    };
    // The common ending of the messages for content that is not recognised. Errors that come from
    // SQLite itself are expected without it.
    const QString expected = QStringLiteral(
        "; an SQLite database or a PostgreSQL connection URI (postgresql://host/database) "
        "was expected.");
    QDir(dir.path()).mkdir(QStringLiteral("folder.ADD"));
    QTemporaryDir damagedFolder;
    TTempFirm firm;
    // A copy of a real database keeps a valid header, so the failure comes from reading the schema
    // and not from an unknown file type.
    QFile::copy(firm.DictionaryPath(),
                QDir(damagedFolder.path()).filePath(QStringLiteral("d.ADD")));
    {
        // A damaged schema page (page 1 past the file header).
        QFile damaged(QDir(damagedFolder.path()).filePath(QStringLiteral("d.ADD")));
        // Opened for reading as well, because QFile empties a file that is opened with WriteOnly
        // alone.
        EXPECT_TRUE(damaged.open(QIODevice::ReadWrite));
        // The SQLite header takes the first 100 bytes and is kept; 100 + 3996 = 4096, so the rest
        // of the first 4096 bytes is overwritten.
        damaged.seek(100);
        damaged.write(QByteArray(3996, '\xff'));
    }

    // Short.ADD is built with an explicit length, since its content would otherwise end at the
    // zero byte: six letters, 00, 01 and a backslash make 9 bytes. The message shows the last
    // three as hexadecimal escapes.
    struct Case {
        QString path;
        QString message;
    } cases[] = {
        {QDir(dir.path()).filePath(QStringLiteral("missing/Ledgrove.ADD")),
         QStringLiteral("unable to open database file")},
        {QDir(dir.path()).filePath(QStringLiteral("Missing.ADD")),
         QStringLiteral("unable to open database file")},
        {file(QStringLiteral("Empty.ADD"), {}),
         QStringLiteral("\"Empty.ADD\" is empty (0 bytes)") + expected},
        {file(QStringLiteral("Other.ADD"), QByteArray(4096, 'x')),
         QStringLiteral("\"Other.ADD\" holds 4096 bytes of text without a PostgreSQL connection "
                        "URI on its first line that is neither blank nor a \"#\" comment") +
             expected},
        {file(QStringLiteral("Short.ADD"), QByteArray("SQLite\0\x01\\", 9)),
         QStringLiteral("\"Short.ADD\" holds 9 bytes beginning with \"SQLite\\x00\\x01\\x5c\"") +
             expected},
        {QDir(dir.path()).filePath(QStringLiteral("folder.ADD")),
         QStringLiteral("\"folder.ADD\" is a folder") + expected},
        {QDir(damagedFolder.path()).filePath(QStringLiteral("d.ADD")),
         QStringLiteral("database disk image is malformed")},
    };
    for (const Case& c : cases) {
        // A new connection for each case, so that one failure cannot influence the next.
        TAdsConnection connection;
        connection.SetConnectPath(c.path);
        EXPECT_EQ(ThrownMessage<EDatabaseError>([&] { connection.SetIsConnected(true); }),
                  c.message)
            << c.path.toStdString();
        // A failed open must leave the connection reporting that it is closed.
        EXPECT_FALSE(connection.IsConnected());
    }
    // Reading never creates the file it was pointed at.
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("Missing.ADD"))));
}

TEST(AdsConnection, CannotChangeTheDatabaseWhateverTheStatement) {
    TTempFirm firm;
    firm.Db.AddClient({.ClientID = QStringLiteral("C1"), .Engagement = QStringLiteral("E1")});
    // Taken after the client is added and before the connection opens, so any difference later
    // comes from the connection or its statements.
    const QByteArray before = FileDigest(firm.DictionaryPath());

    TAdsConnection connection;
    connection.SetConnectPath(firm.DictionaryPath());
    connection.SetIsConnected(true);
    const QString statements[] = {
        QStringLiteral("DELETE FROM CLIENT"),
        QStringLiteral("INSERT INTO CLIENT (ClientID, Engagement) VALUES ('X', 'Y')"),
        QStringLiteral("UPDATE CLIENT SET Name1 = 'changed'"),
        QStringLiteral("DROP TABLE CLIENT"),
        QStringLiteral("CREATE TABLE Extra (A TEXT)"),
        QStringLiteral("PRAGMA journal_mode = DELETE; DELETE FROM CLIENT"),
    };
    for (const QString& sql : statements) {
        TAdsQuery query(connection);
        query.SetSQL({sql});
        EXPECT_THROW(query.Open(), EDatabaseError) << sql.toStdString();
    }
    // Disconnecting first means that anything written on closing would also show in the second
    // digest.
    connection.SetIsConnected(false);
    EXPECT_EQ(FileDigest(firm.DictionaryPath()), before);
}

TEST(ReadTransaction, HoldsOneSnapshotUntilTheOutermostGuardEnds) {
    TTempFirm firm;
    firm.Db.AddClient({.ClientID = QStringLiteral("C1"), .Engagement = QStringLiteral("E1")});
    TAdsConnection connection;
    connection.SetConnectPath(firm.DictionaryPath());
    connection.SetIsConnected(true);
    TAdsQuery count(connection);
    count.SetSQL({QStringLiteral("SELECT COUNT(*) AS NumRows FROM CLIENT")});
    const auto readCount = [&] {
        count.Close();
        count.Open();
        const int rows = count.FieldByName(QStringLiteral("NumRows")).AsInteger();
        // Closed again after each read, so that it is the guards and not an open query that hold
        // the snapshot.
        count.Close();
        return rows;
    };
    // The firm's writer gives up on a lock at once instead of after Qt's five seconds.
    firm.Db.Exec(QStringLiteral("PRAGMA busy_timeout = 50"));
    const auto addClient = [&](const QString& id) {
        firm.Db.AddClient({.ClientID = id, .Engagement = QStringLiteral("E1")});
    };

    {
        TReadTransaction outer(connection);
        EXPECT_EQ(readCount(), 1);
        {
            TReadTransaction inner(connection);
            // A nested guard joins the transaction already running and sees the same single row.
            EXPECT_EQ(readCount(), 1);
        }
        // The inner guard's end leaves the snapshot in place, so the firm's writer still waits.
        EXPECT_ANY_THROW(addClient(QStringLiteral("C2")));
        // Still 1: C2 was refused, and the outer guard goes on reading its snapshot.
        EXPECT_EQ(readCount(), 1);
    }
    // With the outermost guard gone the writer gets its lock, so this call must succeed.
    addClient(QStringLiteral("C3"));
    // The two rows are C1 and C3; C2 was not stored.
    EXPECT_EQ(readCount(), 2);
}

TEST(ReadTransaction, OutlivesADisconnectAndDoesNothingWithoutAConnection) {
    TTempFirm firm;
    // Not connected yet, so the guard in the block below has no transaction to begin or end.
    TAdsConnection connection;
    { TReadTransaction unconnected(connection); }
    connection.SetConnectPath(firm.DictionaryPath());
    connection.SetIsConnected(true);
    {
        TReadTransaction guard(connection);
        // Disconnecting ends the transaction while its guard is still alive. The guard's own end
        // then comes after the reconnect and must leave the new connection alone.
        connection.SetIsConnected(false);
        connection.SetIsConnected(true);
    }
    // The transaction ended with the first connection; the new one is in none.
    TAdsQuery query(connection);
    query.SetSQL({QStringLiteral("SELECT COUNT(*) FROM CLIENT")});
    // Shows that the new connection can be read after the old guard has ended.
    query.Open();
    query.Close();
    // A new guard must be able to begin here. Declared last, it is destroyed before the query and
    // the connection it refers to.
    TReadTransaction fresh(connection);
}
