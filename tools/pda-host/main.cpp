// A host of the library: loads libpdaselect and calls HandheldDataSelection the way the firm
// application does, with the data path, employee and conditions given on the command line.
#include <QApplication>
#include <QByteArray>
#include <QCommandLineParser>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <pdaselect/pdaselect.h>

namespace {

// The library beside this program (in the build), otherwise in the library folder of the
// install this program belongs to.
QString DefaultLibrary(const char* argv0) {
    // The error_code overload reports failure through the variable instead of throwing. If the
    // link to the running program cannot be resolved, argv[0], taken relative to the current
    // folder, stands in.
    std::error_code error;
    std::filesystem::path program = std::filesystem::canonical("/proc/self/exe", error);
    if (error)
        program = std::filesystem::absolute(argv0);
    const QDir folder(QString::fromStdString(program.parent_path().string()));
    const QString beside = folder.filePath(QStringLiteral(PDASELECT_LIBRARY_NAME));
    if (QFileInfo::exists(beside))
        return beside;
    // This path is returned without checking that it exists; a missing library shows up in main,
    // when resolve fails.
    return QDir::cleanPath(folder.filePath(
        QStringLiteral(PDASELECT_INSTALLED_LIBRARY_FOLDER "/" PDASELECT_LIBRARY_NAME)));
}

// The help text. Its usage line names the program only while an application object exists,
// and this program makes one only when it must (the library makes its own otherwise).
QString HelpText(const QCommandLineParser& parser, int argc, char** argv) {
    // Qt allows one application object at a time. This one is gone when the function returns, and
    // main exits right after printing the text, so it never meets the QApplication made further
    // down. argc is this function's own copy, which outlives the object that refers to it.
    const QCoreApplication application(argc, argv);
    return parser.helpText();
}

// Once the selection dialog is on screen and takes input (it waits while it loads the stored
// selection): presses the named buttons, saves a picture of the dialog and closes it as its
// close box would.
class TScreenshot {
public:
    // Polls every 50 ms. main is blocked inside the library's call while the dialog is open, so
    // the timer fires from the dialog's own event loop. Construct this after the QApplication and
    // before the first call. The timer is a member, so no poll can come after this object is
    // destroyed.
    TScreenshot(QString file, QStringList buttons)
        : file_(std::move(file)), buttons_(std::move(buttons)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start(50);
    }

    // A call that never showed the dialog took no picture: that fails too.
    bool Failed() const { return failed_ || !shown_; }
    // Lets main tell a dialog that never appeared, which nothing has reported yet, from the
    // failures that Poll has already printed.
    bool Shown() const { return shown_; }

private:
    void Poll() {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // Any other modal widget, or a dialog still disabled or not yet exposed, is left for a
        // later tick. The comparison with done_ keeps a dialog from being handled twice.
        if (!dialog || dialog == done_ || dialog->objectName() != QLatin1String("frmSelection") ||
            !dialog->isEnabled() || !dialog->windowHandle() || !dialog->windowHandle()->isExposed())
            return;
        // Set before the clicks: a click or processEvents can run the event loop, and the timer
        // would then enter Poll again for the same dialog.
        done_ = dialog;
        shown_ = true;
        // Buttons are pressed in the order given on the command line, and a name given twice is
        // pressed twice.
        for (const QString& name : buttons_) {
            auto* button = dialog->findChild<QPushButton*>(name);
            if (!button) {
                std::fprintf(stderr, "The dialog has no button %s.\n", qPrintable(name));
                failed_ = true;
                // A missing button makes the run fail, but the rest still happens; returning here
                // would leave the dialog open, since done_ stops later polls from closing it.
                continue;
            }
            // click() runs directly connected slots before it returns, and does nothing on a
            // disabled button.
            button->click();
        }
        // Lets events queued by the clicks take effect before the picture is taken.
        QApplication::processEvents();
        if (!dialog->grab().save(file_)) {
            std::fprintf(stderr, "Cannot write the picture %s.\n", qPrintable(file_));
            failed_ = true;
        }
        // Reached even when the picture could not be saved, so that the library's call can return.
        // With --repeat, the next dialog is handled afresh and its picture goes to the same file.
        dialog->windowHandle()->close();
    }

    QString file_;
    QStringList buttons_;
    QTimer timer_;
    // A QPointer becomes null when the dialog is deleted, so a later dialog created at the same
    // address is not mistaken for the one already handled.
    QPointer<QDialog> done_;
    // Neither flag is reset between calls: one dialog shown is enough for shown_, and one failure
    // is enough for failed_.
    bool shown_ = false;
    bool failed_ = false;
};

} // namespace

int main(int argc, char** argv) {
    // Collected by hand because no application object exists yet to supply them. The program name
    // stays first, as parse() expects.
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
                                                    "beside this program, else the one "
                                                    "installed with it)."),
                                     QStringLiteral("file"));
    // The default value lets the conversion below treat an absent option like "--repeat 1".
    const QCommandLineOption repeat(QStringLiteral("repeat"),
                                    QStringLiteral("Call the export this many times (default 1)."),
                                    QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption unattended(
        QStringLiteral("unattended"),
        QStringLiteral("No one watches the screen: the library writes its messages to standard "
                       "error and takes the default answer of each question. This program then "
                       "makes the application object, not the library."));
    const QCommandLineOption screenshot(
        QStringLiteral("screenshot"),
        QStringLiteral("Once the dialog is on screen, save a picture of it to this PNG file and "
                       "close it as its close box would. Implies --unattended."),
        QStringLiteral("file"));
    const QCommandLineOption press(
        QStringLiteral("press"),
        QStringLiteral("With --screenshot: press this button of the dialog (its object name, "
                       "such as btnValidationAutoSelect) before the picture; may be repeated."),
        QStringLiteral("button"));
    parser.addOptions({help, dataPath, empId, projectCondition, taskCondition, library, repeat,
                       unattended, screenshot, press});

    // Status 2 stands for a command line mistake; 1 is kept for a library that cannot be loaded or
    // a picture that failed.
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "%s\n\n%s", qPrintable(parser.errorText()),
                     qPrintable(HelpText(parser, argc, argv)));
        return 2;
    }
    if (parser.isSet(help)) {
        std::printf("%s", qPrintable(HelpText(parser, argc, argv)));
        return 0;
    }
    bool repeatOk = false;
    const int calls = parser.value(repeat).toInt(&repeatOk);
    // Both tests are needed: "abc" fails the conversion, while "0" and "-3" convert but are below
    // 1.
    if (!repeatOk || calls < 1) {
        std::fprintf(stderr, "--repeat needs a whole number of at least 1.\n");
        return 2;
    }

    // Nothing is loaded here yet; resolve() below loads the library and then looks up the export.
    QLibrary pdaselect(parser.isSet(library) ? parser.value(library) : DefaultLibrary(argv[0]));
    const auto handheldDataSelection =
        reinterpret_cast<THandheldDataSelection>(pdaselect.resolve("HandheldDataSelection"));
    // Null covers both a library that did not load and one without this export; errorString tells
    // which.
    if (!handheldDataSelection) {
        std::fprintf(stderr, "Cannot load HandheldDataSelection: %s\n",
                     qPrintable(pdaselect.errorString()));
        return 1;
    }

    // Declared in this order so that the picture and its timer are destroyed before the
    // application they depend on.
    std::unique_ptr<QApplication> application;
    std::unique_ptr<TScreenshot> picture;
    // Without either option no application object is made here, which leaves that to the library.
    if (parser.isSet(unattended) || parser.isSet(screenshot)) {
        application = std::make_unique<QApplication>(argc, argv);
        // The library's switch for a host whose screen no one watches (see the README).
        application->setProperty(PDASELECT_UNATTENDED_PROPERTY, true);
    }
    if (parser.isSet(screenshot))
        picture = std::make_unique<TScreenshot>(parser.value(screenshot), parser.values(press));

    // The named arrays keep the bytes alive for all the calls; pointers into temporaries would
    // dangle after the statement. An option not given yields an empty string, not a null pointer.
    const QByteArray path = parser.value(dataPath).toLocal8Bit();
    const QByteArray emp = parser.value(empId).toLocal8Bit();
    const QByteArray projects = parser.value(projectCondition).toLocal8Bit();
    const QByteArray tasks = parser.value(taskCondition).toLocal8Bit();
    for (int i = 0; i < calls; ++i)
        handheldDataSelection(path.constData(), emp.constData(), projects.constData(),
                              tasks.constData());
    // Checked once after all calls, so a failure in any of them makes the whole run return 1.
    if (picture && picture->Failed()) {
        if (!picture->Shown())
            std::fprintf(stderr, "The dialog was never shown, so no picture was taken.\n");
        return 1;
    }
    return 0;
}
