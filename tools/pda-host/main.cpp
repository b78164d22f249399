// A host of the library: loads libpdaselect and calls HandheldDataSelection the way the firm
// application does, with the data path, employee and conditions given on the command line.
#include <QApplication>
#include <QByteArray>
#include <QCommandLineParser>
#include <QDialog>
#include <QDir>
#include <QLibrary>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <filesystem>

namespace {

using THandheldDataSelection = void (*)(const char*, const char*, const char*, const char*);

// The library beside this program.
QString DefaultLibrary(const char* argv0) {
    std::error_code error;
    std::filesystem::path program = std::filesystem::canonical("/proc/self/exe", error);
    if (error)
        program = std::filesystem::absolute(argv0);
    return QDir(QString::fromStdString(program.parent_path().string()))
        .filePath(QStringLiteral("libpdaselect.so"));
}

// The library's switch for a host that no one watches: its message boxes go to standard error
// with their default answers.
constexpr char UnattendedProperty[] = "pdaselectUnattended";

// Once the selection dialog is on screen: presses the named buttons, saves a picture of the
// dialog and closes it as its close box would. Lives as long as the application it watches.
class TScreenshot : public QObject {
public:
    TScreenshot(QString file, QStringList buttons, QObject* application)
        : QObject(application), file_(std::move(file)), buttons_(std::move(buttons)) {
        connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
        timer_.start(50);
    }

private:
    void Poll();

    QString file_;
    QStringList buttons_;
    QTimer timer_;
    QPointer<QDialog> done_;
};

struct TScreenshotRequest {
    QString File;
    QStringList Buttons;
    bool Failed = false;
};
TScreenshotRequest screenshotRequest;

void TScreenshot::Poll() {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || dialog == done_ || dialog->objectName() != QLatin1String("frmSelection") ||
        !dialog->windowHandle() || !dialog->windowHandle()->isExposed())
        return;
    done_ = dialog;
    for (const QString& name : buttons_) {
        auto* button = dialog->findChild<QPushButton*>(name);
        if (!button) {
            std::fprintf(stderr, "The dialog has no button %s.\n", qPrintable(name));
            screenshotRequest.Failed = true;
            continue;
        }
        button->click();
    }
    QApplication::processEvents();
    if (!dialog->grab().save(file_)) {
        std::fprintf(stderr, "Cannot write the picture %s.\n", qPrintable(file_));
        screenshotRequest.Failed = true;
    }
    dialog->windowHandle()->close();
}

// Runs in the constructor of each application the library makes for a call.
void WatchForTheDialog() {
    QCoreApplication* application = QCoreApplication::instance();
    application->setProperty(UnattendedProperty, true);
    new TScreenshot(screenshotRequest.File, screenshotRequest.Buttons, application);
}

} // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Calls HandheldDataSelection of the PDA data selection library, as the "
                       "firm application does, and returns when the dialog is closed."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    const QCommandLineOption dataPath(QStringLiteral("data-path"),
                                      QStringLiteral("Folder of the firm database (Ledgrove.ADD)."),
                                      QStringLiteral("folder"));
    const QCommandLineOption empId(QStringLiteral("emp-id"),
                                   QStringLiteral("Employee ID of the signed-in user."),
                                   QStringLiteral("id"));
    const QCommandLineOption projectCondition(
        QStringLiteral("project-condition"),
        QStringLiteral("SQL condition for the automatic project selection."),
        QStringLiteral("sql"));
    const QCommandLineOption taskCondition(
        QStringLiteral("task-condition"),
        QStringLiteral("SQL condition for the automatic task selection."), QStringLiteral("sql"));
    const QCommandLineOption library(QStringLiteral("library"),
                                     QStringLiteral("The library to load (default: the one "
                                                    "beside this program)."),
                                     QStringLiteral("file"));
    const QCommandLineOption repeat(QStringLiteral("repeat"),
                                    QStringLiteral("Call the export this many times (default 1)."),
                                    QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption screenshot(
        QStringLiteral("screenshot"),
        QStringLiteral("Once the dialog is on screen, save a picture of it to this PNG file and "
                       "close it as its close box would. Message boxes are then written to "
                       "standard error and answered with their default button."),
        QStringLiteral("file"));
    const QCommandLineOption press(
        QStringLiteral("press"),
        QStringLiteral("With --screenshot: press this button of the dialog (its object name, "
                       "for example btnValidationAutoSelect) before the picture; may be given "
                       "more than once."),
        QStringLiteral("button"));
    parser.addOptions({help, dataPath, empId, projectCondition, taskCondition, library, repeat,
                       screenshot, press});

    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "%s\n\n%s", qPrintable(parser.errorText()),
                     qPrintable(parser.helpText()));
        return 2;
    }
    if (parser.isSet(help)) {
        std::printf("%s", qPrintable(parser.helpText()));
        return 0;
    }
    bool repeatOk = false;
    const int calls = parser.value(repeat).toInt(&repeatOk);
    if (!repeatOk || calls < 1) {
        std::fprintf(stderr, "--repeat needs a whole number of at least 1.\n");
        return 2;
    }

    QLibrary pdaselect(parser.isSet(library) ? parser.value(library) : DefaultLibrary(argv[0]));
    const auto handheldDataSelection =
        reinterpret_cast<THandheldDataSelection>(pdaselect.resolve("HandheldDataSelection"));
    if (!handheldDataSelection) {
        std::fprintf(stderr, "Cannot load HandheldDataSelection: %s\n",
                     qPrintable(pdaselect.errorString()));
        return 1;
    }

    if (parser.isSet(screenshot)) {
        screenshotRequest.File = parser.value(screenshot);
        screenshotRequest.Buttons = parser.values(press);
        qAddPreRoutine(WatchForTheDialog);
    }

    const QByteArray path = parser.value(dataPath).toLocal8Bit();
    const QByteArray emp = parser.value(empId).toLocal8Bit();
    const QByteArray projects = parser.value(projectCondition).toLocal8Bit();
    const QByteArray tasks = parser.value(taskCondition).toLocal8Bit();
    for (int i = 0; i < calls; ++i)
        handheldDataSelection(path.constData(), emp.constData(), projects.constData(),
                              tasks.constData());
    return screenshotRequest.Failed ? 1 : 0;
}
