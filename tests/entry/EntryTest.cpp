// The export as a host reaches it: the real shared library, loaded at run time.
#include "CallLifecycle.h"
#include "FirmDatabase.h"
#include "ModalAnswerer.h"
#include "ModuleFixture.h"
#include "TestSettings.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLibrary>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

namespace {

using THandheldDataSelection = void (*)(const char*, const char*, const char*, const char*);

THandheldDataSelection Export() {
    static QLibrary library(QStringLiteral(PDASELECT_LIBRARY));
    const auto symbol =
        reinterpret_cast<THandheldDataSelection>(library.resolve("HandheldDataSelection"));
    EXPECT_NE(symbol, nullptr) << library.errorString().toStdString();
    return symbol;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class EntryTest : public ::testing::Test {
protected:
    void SetUp() override { WriteTestSettings({{QStringLiteral("LocalDataPath"), local.path()}}); }
    void TearDown() override { WriteTestSettings({}); }

    QString PrefFile() const { return QDir(local.path()).filePath(QStringLiteral("PDA/pref.dat")); }

    void Call(const QString& dataPath) {
        const QByteArray path = dataPath.toLocal8Bit();
        Export()(path.constData(), "E001", "1 = 1", "1 = 1");
    }

    QTemporaryDir local;
};

} // namespace

TEST(ConnectionPath, OneTrailingSeparatorIsDropped) {
    const QString sep = QDir::separator();
    const QString dictionary = sep + QStringLiteral("Ledgrove.ADD");
    const struct {
        QString dataPath;
        QString connectionPath;
    } cases[] = {
        {sep + QStringLiteral("data"), sep + QStringLiteral("data") + dictionary},
        {sep + QStringLiteral("data") + sep, sep + QStringLiteral("data") + dictionary},
        {sep + QStringLiteral("data") + sep + sep, sep + QStringLiteral("data") + sep + dictionary},
        {QString(), dictionary},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConnectionPathFor(c.dataPath), c.connectionPath) << c.dataPath.toStdString();
}

TEST_F(EntryTest, AReachableFirmShowsNoMessageAndWritesThePreferences) {
    TTempFirm firm;
    TModalAnswerer answerer;
    Call(firm.Folder());
    Call(firm.Folder() + QDir::separator());
    EXPECT_EQ(answerer.Texts(), QStringList());
    // Each call shows the selection dialog modally and frees it before it returns.
    EXPECT_EQ(answerer.Dialogs(),
              (QStringList{QStringLiteral("frmSelection"), QStringLiteral("frmSelection")}));
    EXPECT_EQ(ReadAll(PrefFile()), QByteArray::fromHex("010101"));
}

TEST_F(EntryTest, AnUnreachableFirmShowsTheTwoMessagesAndStillWritesThePreferences) {
    QDir(local.path()).mkdir(QStringLiteral("PDA"));
    QFile pref(PrefFile());
    ASSERT_TRUE(pref.open(QIODevice::WriteOnly));
    pref.write(QByteArray::fromHex("00"));
    pref.close();

    const QString missing = QDir(local.path()).filePath(QStringLiteral("no-firm"));
    TModalAnswerer answerer;
    Call(missing);
    EXPECT_EQ(answerer.Texts(),
              (QStringList{QStringLiteral("Unable to connect to datapath: ") + missing +
                               QDir::separator() + QStringLiteral("Ledgrove.ADD"),
                           QStringLiteral("unable to open database file")}));
    EXPECT_EQ(ReadAll(PrefFile()), QByteArray::fromHex("000101"));
}

TEST_F(EntryTest, NullArgumentsReadAsEmptyStrings) {
    TModalAnswerer answerer;
    Export()(nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(answerer.Texts().size(), 2);
    EXPECT_EQ(answerer.Texts().first(), QStringLiteral("Unable to connect to datapath: ") +
                                            QDir::separator() + QStringLiteral("Ledgrove.ADD"));
    EXPECT_TRUE(QFile::exists(PrefFile()));
}

TEST_F(EntryTest, ASecretInASettingsFileOthersCanReadIsRefused) {
    TTempFirm firm;
    const QString settings =
        WriteTestSettings({{QStringLiteral("LocalDataPath"), local.path()},
                           {QStringLiteral("DatabasePassword"), QStringLiteral("pw")}});
    QFile::setPermissions(settings, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ReadOther);
    TModalAnswerer answerer;
    Call(firm.Folder());
    ASSERT_EQ(answerer.Texts().size(), 2);
    EXPECT_TRUE(
        answerer.Texts().first().startsWith(QStringLiteral("Unable to connect to datapath: ")));
    EXPECT_TRUE(answerer.Texts().last().contains(settings));
    EXPECT_FALSE(answerer.Texts().last().contains(QStringLiteral("pw")));
}

TEST_F(EntryTest, ANestedCallIsRefusedAndTheRunningCallGoesOn) {
    const QString missing = QDir(local.path()).filePath(QStringLiteral("no-firm"));
    TModalAnswerer answerer([&](QMessageBox& box, qsizetype index) {
        if (index != 0) {
            box.accept();
            return;
        }
        // While the running call shows its first message: once from its own thread (the
        // host's timer), once from another thread.
        QTimer::singleShot(0, [&] {
            Call(missing);
            std::thread other([&] { Call(missing); });
            other.join();
            box.accept();
        });
    });
    Call(missing);
    ASSERT_EQ(answerer.Texts().size(), 3);
    EXPECT_TRUE(answerer.Texts().at(0).startsWith(QStringLiteral("Unable to connect")));
    EXPECT_EQ(answerer.Texts().at(1),
              QStringLiteral("The PDA Data Selection is already open. Close it before you start "
                             "another one."));
    EXPECT_EQ(answerer.Texts().at(2), QStringLiteral("unable to open database file"));
    // The slot is free again afterwards.
    TTempFirm firm;
    Call(firm.Folder());
    EXPECT_EQ(answerer.Texts().size(), 3);
}

TEST(HostProgram, CallsTheExportTwiceInOneProcessWithTheLibrarysOwnApplication) {
    TTempFirm firm;
    QTemporaryDir config;
    QTemporaryDir local;
    const QString settingsFile =
        QDir(config.path())
            .filePath(QStringLiteral("Kestrelon/Norvane/Ledgrove/Ledgrove Client.conf"));
    QDir().mkpath(QFileInfo(settingsFile).path());
    QFile settings(settingsFile);
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[General]\nLocalDataPath=" + local.path().toLocal8Bit() + "\n");
    settings.close();

    QProcess host;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    host.setProcessEnvironment(environment);
    const QString picture = QDir(local.path()).filePath(QStringLiteral("selection.png"));
    host.start(QStringLiteral(PDA_HOST),
               {QStringLiteral("--data-path"), firm.Folder(), QStringLiteral("--emp-id"),
                QStringLiteral("E001"), QStringLiteral("--repeat"), QStringLiteral("2"),
                QStringLiteral("--screenshot"), picture});
    ASSERT_TRUE(host.waitForFinished(60000));
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit) << host.readAllStandardError().toStdString();
    EXPECT_EQ(host.exitCode(), 0) << host.readAllStandardError().toStdString();
    EXPECT_EQ(ReadAll(QDir(local.path()).filePath(QStringLiteral("PDA/pref.dat"))),
              QByteArray::fromHex("010101"));
    EXPECT_FALSE(QImage(picture).isNull());
}
