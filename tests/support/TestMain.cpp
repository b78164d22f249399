// Main of every test binary: a headless QApplication and settings of the process's own,
// so that no test reads or writes the user's real Ledgrove settings; the suite's PostgreSQL
// server, which CTest starts, unless the environment names another.
#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("PDASELECT_TEST_SERVER"))
        qputenv("PDASELECT_TEST_SERVER", PDASELECT_TEST_SERVER);
    QTemporaryDir settingsDir;
    qputenv("XDG_CONFIG_HOME", settingsDir.path().toLocal8Bit());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
