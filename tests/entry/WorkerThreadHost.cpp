// A host that calls HandheldDataSelection first from a worker thread, then from its main thread:
// worker-thread-host LIBRARY DATA_PATH
#include <QLibrary>
#include <QString>

#include <pdaselect/pdaselect.h>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    QLibrary library(QString::fromLocal8Bit(argv[1]));
    const auto call =
        reinterpret_cast<THandheldDataSelection>(library.resolve("HandheldDataSelection"));
    if (!call)
        return 1;
    std::thread worker([&] { call(argv[2], "E001", "1 = 1", "1 = 1"); });
    worker.join();
    call(argv[2], "E001", "1 = 1", "1 = 1");
    return 0;
}
