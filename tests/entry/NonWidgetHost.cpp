// A host whose application object cannot show widgets: a QCoreApplication or a QGuiApplication.
// non-widget-host core|gui LIBRARY DATA_PATH
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibrary>
#include <QString>

#include <cstring>
#include <memory>
#include <pdaselect/pdaselect.h>

int main(int argc, char** argv) {
    if (argc != 4)
        return 2;
    std::unique_ptr<QCoreApplication> application;
    if (std::strcmp(argv[1], "gui") == 0)
        application = std::make_unique<QGuiApplication>(argc, argv);
    else
        application = std::make_unique<QCoreApplication>(argc, argv);
    QLibrary library(QString::fromLocal8Bit(argv[2]));
    const auto call =
        reinterpret_cast<THandheldDataSelection>(library.resolve("HandheldDataSelection"));
    if (!call)
        return 1;
    call(argv[3], "E001", "1 = 1", "1 = 1");
    return 0;
}
