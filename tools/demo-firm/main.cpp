// demo-firm: writes a demo firm database for the host program, the tests and the benchmarks.
#include "DemoFirm.h"
#include "FirmDatabase.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <exception>
#include <stdexcept>

namespace {

// Holds the parser together with its option objects, which double as keys: the constructor
// registers them and Options() looks values up through the same members. Values can be read only
// after main() has run Parser.process().
struct TCommandLine {
    QCommandLineParser Parser;
    QCommandLineOption Folder{QStringLiteral("folder"),
                              QStringLiteral("The folder to write Ledgrove.ADD into; it is created "
                                             "when missing and an old database in it is replaced."),
                              QStringLiteral("F")};
    // The default is taken from a default-constructed TDemoFirmOptions, so the help text and the
    // struct cannot drift apart. When the option is absent, value() returns that default as text,
    // here "200", and Options() parses it like typed input.
    QCommandLineOption Clients{
        QStringLiteral("clients"),
        QStringLiteral(
            "How many client records (a client ID with one engagement) to make, 0 to %1.")
            .arg(MaxDemoFirmClients),
        QStringLiteral("N"), QString::number(TDemoFirmOptions{}.Clients)};
    QCommandLineOption Seed{QStringLiteral("seed"),
                            QStringLiteral("The seed of the content; the same seed and today give "
                                           "the same database."),
                            QStringLiteral("S"), QString::number(TDemoFirmOptions{}.Seed)};
    // It has no default value, so Options() asks isSet() and otherwise leaves the date invalid,
    // which stands for the local date.
    QCommandLineOption Today{QStringLiteral("today"),
                             QStringLiteral("The day the demo employee's week of appointments "
                                            "starts (default: the local date)."),
                             QStringLiteral("YYYY-MM-DD")};
    QCommandLineOption EmpID{QStringLiteral("emp-id"), QStringLiteral("The demo employee's ID."),
                             QStringLiteral("ID"), TDemoFirmOptions{}.DemoEmpID};
    QCommandLineOption Server{
        QStringLiteral("server"),
        QStringLiteral(
            "A PostgreSQL database URI (postgresql://host/dbname): the firm is written there by "
            "the superuser postgres, and Ledgrove.ADD points at it. It creates the database "
            "(libc C collation) with the firm's tables, indexes and rights, and the cluster's "
            "login role ADSSYS, which may only read, when it is missing. A database of that name "
            "is refused unless --replace, and an existing role keeps its password unless "
            "--set-password."),
        QStringLiteral("URI")};
    // Taking the password from a file keeps it out of the process list and the shell history.
    QCommandLineOption PasswordFile{
        QStringLiteral("password-file"),
        QStringLiteral("With --server: the file whose first line is the password of the "
                       "role ADSSYS, for a role that is created or with --set-password."),
        QStringLiteral("F")};
    // Without a value name this is a plain switch, read with isSet() alone; the same holds for
    // --set-password.
    QCommandLineOption Replace{
        QStringLiteral("replace"),
        QStringLiteral("With --server: drop a database of that name, and all in it, first.")};
    QCommandLineOption SetPassword{
        QStringLiteral("set-password"),
        QStringLiteral("With --server: give an existing role ADSSYS the password of "
                       "--password-file; every firm of the cluster is then reached with it.")};

    TCommandLine() {
        Parser.setApplicationDescription(QStringLiteral(
            "Writes a demo firm database (Ledgrove.ADD) with offices, groups, staff, "
            "clients, their contacts, projects and tasks, work codes, the demo "
            "employee's appointments, custom client fields and the firm options."));
        Parser.addHelpOption();
        Parser.addOptions(
            {Folder, Clients, Seed, Today, EmpID, Server, PasswordFile, Replace, SetPassword});
    }

    // Throws std::invalid_argument with a text that names the option.
    TDemoFirmOptions Options() const {
        // The tool takes options only, so a stray word, such as a value whose option name was
        // forgotten, stops the run instead of being ignored.
        if (!Parser.positionalArguments().isEmpty())
            throw std::invalid_argument("Unexpected argument: " +
                                        Parser.positionalArguments().constFirst().toStdString());
        TDemoFirmOptions options;
        bool ok = false;
        // toInt() refuses text that is no number or does not fit an int. The limits 0 to
        // MaxDemoFirmClients are not tested here: "-5" passes this step and is left to
        // GenerateDemoFirm, which throws for options out of range.
        options.Clients = Parser.value(Clients).toInt(&ok);
        if (!ok)
            throw std::invalid_argument("--clients needs a whole number.");
        // toUInt() itself enforces the range in the message: "-1" and "4294967296" both clear ok.
        options.Seed = Parser.value(Seed).toUInt(&ok);
        if (!ok)
            throw std::invalid_argument("--seed needs a whole number from 0 to 4294967295.");
        // A date that does not exist, such as 2025-02-30, parses to an invalid QDate. It has to be
        // refused here, because further on an invalid date means "use the local date".
        if (Parser.isSet(Today)) {
            options.Today = QDate::fromString(Parser.value(Today), Qt::ISODate);
            if (!options.Today.isValid())
                throw std::invalid_argument("--today needs a date written YYYY-MM-DD.");
        }
        options.DemoEmpID = Parser.value(EmpID);
        options.ServerUri = Parser.value(Server);
        // The two flags differ exactly when one option is given without the other, so this accepts
        // both or neither.
        if (Parser.isSet(PasswordFile) != Parser.isSet(Server))
            throw std::invalid_argument("--server and --password-file go together.");
        // Both switches act on a server's database or role and would have no effect on a SQLite
        // file, so they are refused rather than silently dropped.
        if ((Parser.isSet(Replace) || Parser.isSet(SetPassword)) && !Parser.isSet(Server))
            throw std::invalid_argument("--replace and --set-password go with --server.");
        options.ReplaceDatabase = Parser.isSet(Replace);
        options.SetRolePassword = Parser.isSet(SetPassword);
        if (Parser.isSet(PasswordFile)) {
            // Only the first line counts. readLine() keeps the line ending, which trimmed() takes
            // off together with blanks at either end, so a password cannot begin or end with a
            // space.
            QFile file(Parser.value(PasswordFile));
            if (!file.open(QIODevice::ReadOnly))
                throw std::invalid_argument("--password-file cannot be read.");
            options.ServerPassword = QString::fromUtf8(file.readLine()).trimmed();
        }
        return options;
    }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("demo-firm"));
    TCommandLine commandLine;
    // process() deals with --help and unknown options itself by printing a text and ending the
    // program, so the code below sees only options that were registered.
    commandLine.Parser.process(app);
    QTextStream err(stderr);
    // The parser has no notion of a required option, hence the separate test.
    if (!commandLine.Parser.isSet(commandLine.Folder)) {
        err << "demo-firm: --folder is missing; see --help.\n";
        return 1;
    }
    // Bad options and failed writes both arrive as exceptions, so one handler turns them into a
    // message on stderr and exit code 1. The success line is printed only once GenerateDemoFirm
    // has returned.
    try {
        const QString folder = commandLine.Parser.value(commandLine.Folder);
        const TDemoFirmOptions options = commandLine.Options();
        GenerateDemoFirm(folder, options);
        QTextStream(stdout) << "Wrote " << QDir(folder).filePath(TFirmDatabase::FileName())
                            << " with " << options.Clients << " clients.\n";
        return 0;
    } catch (const std::exception& error) {
        // The texts were built with toStdString(), which yields UTF-8, so they are decoded the
        // same way.
        err << "demo-firm: " << QString::fromUtf8(error.what()) << '\n';
        return 1;
    }
}
