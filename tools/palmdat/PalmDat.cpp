// palmdat: reads, writes and checks handheld data files (palm.dat) for support staff and for the
// synchronisation side.
#include "DataDocument.h"
#include "Exception.h"
#include "Settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

// Run keeps the last two apart: a file that loads but is not valid ends in 1, while usage errors
// and a caught Exception end in 2, so a script can tell a bad file from a failed run.
enum TExitCode { ExitSuccess = 0, ExitInvalid = 1, ExitError = 2 };

const char* const Description =
    "Reads, writes and checks handheld data files (palm.dat).\n"
    "\n"
    "Commands:\n"
    "  decode FILE    write the document in FILE to standard output\n"
    "  encode IN OUT  write the bytes of IN as a handheld data file OUT, replacing it atomically\n"
    "  check FILE     tell whether FILE is a valid handheld data file\n"
    "\n"
    "The passphrase is the setting \"HandheldPassphrase\" of the Ledgrove client, or the first\n"
    "line of the file given with --passphrase-file.\n"
    "\n"
    "Exit status: 0 success (check: valid), 1 not a valid handheld data file, 2 any other error.";

// The converted bytes are a temporary that lives until the end of the statement, so the pointer
// from constData holds throughout fputs.
void PrintLine(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().append('\n').constData(), stream);
}

QByteArray ReadPassphraseFile(const QString& path) {
    QByteArray passphrase = ReadWholeFile(path);
    // Cuts at the first newline, then drops a carriage return left by a Windows line end:
    // "secret\r\nnote" becomes "secret\r", then "secret". Without a newline the whole file counts
    // as the first line. Spaces are kept as part of the passphrase.
    const qsizetype lineEnd = passphrase.indexOf('\n');
    if (lineEnd >= 0)
        passphrase.truncate(lineEnd);
    if (passphrase.endsWith('\r'))
        passphrase.chop(1);
    // An empty first line is refused even when later lines hold text.
    if (passphrase.isEmpty())
        throw EConfigError(QStringLiteral("The passphrase file %1 has no passphrase on its first "
                                          "line.")
                               .arg(path));
    return passphrase;
}

// Loads the file; when it is not a valid handheld data file, says so on `stream`.
bool LoadValid(TDataDocument& document, const QString& path, std::FILE* stream) {
    document.LoadFromFile(path);
    // An invalid file is reported through the document's state after loading, not by an exception,
    // so the callers can answer with ExitInvalid.
    if (!document.Valid())
        PrintLine(stream, QStringLiteral("%1 is not a valid handheld data file.").arg(path));
    return document.Valid();
}

// The complaint goes to stderr because standard output is reserved for the decoded content, which
// may be piped to a file.
int Decode(TDataDocument& document, const QString& path) {
    if (!LoadValid(document, path, stderr))
        return ExitInvalid;
    QFile out;
    // Comparing the written count with the content's size catches a short write. The explicit
    // flush brings out errors of buffered data while they can still be reported; left to the
    // destructor, they would be lost.
    if (!out.open(stdout, QIODevice::WriteOnly) ||
        out.write(document.Content()) != document.Content().size() || !out.flush())
        throw EFileError(
            QStringLiteral("Cannot write to standard output: %1").arg(out.errorString()));
    return ExitSuccess;
}

int Encode(TDataDocument& document, const QString& inPath, const QString& outPath) {
    // The argument is evaluated before the call, so the input is read whole before SaveToFile
    // starts on the output.
    document.SaveToFile(outPath, ReadWholeFile(inPath));
    return ExitSuccess;
}

// Here the verdict is the result asked for, so both outcomes go to stdout, unlike in Decode.
int Check(TDataDocument& document, const QString& path) {
    if (!LoadValid(document, path, stdout))
        return ExitInvalid;
    PrintLine(stdout, QStringLiteral("%1 is a valid handheld data file.").arg(path));
    return ExitSuccess;
}

// Returns the exit status so that Run can report the mistake and leave in one statement.
int UsageError(const QCommandLineParser& parser, const QString& message) {
    PrintLine(stderr, message);
    std::fputs(parser.helpText().toLocal8Bit().constData(), stderr);
    return ExitError;
}

int Run(const QCoreApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(Description));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption passphraseFile(
        QStringLiteral("passphrase-file"),
        QStringLiteral("Read the passphrase from the first line of <file>."),
        QStringLiteral("file"));
    parser.addOption(passphraseFile);
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("decode FILE | encode IN OUT | check FILE"));

    // parse() leaves errors to the caller. process() would end the program itself with status 1,
    // which here means an invalid file.
    if (!parser.parse(app.arguments()))
        return UsageError(parser, parser.errorText());
    // showHelp ends the process and does not return. It comes before the command checks so that
    // --help works without a command.
    if (parser.isSet(helpOption))
        parser.showHelp(ExitSuccess);

    const QStringList arguments = parser.positionalArguments();
    // value(0) gives an empty string when there are no arguments, which then falls through to a
    // file count of 0.
    const QString command = arguments.value(0);
    // The number of file names the command takes; 0 marks a missing or unknown command.
    const qsizetype fileCount = command == QStringLiteral("encode")   ? 2
                                : command == QStringLiteral("decode") ? 1
                                : command == QStringLiteral("check")  ? 1
                                                                      : 0;
    if (fileCount == 0)
        return UsageError(parser, arguments.isEmpty()
                                      ? QStringLiteral("No command given.")
                                      : QStringLiteral("Unknown command: %1").arg(command));
    // The command itself is counted too: "encode IN OUT" has 2 + 1 = 3 arguments. This check is
    // what makes the indexes 1 and 2 below valid.
    if (arguments.size() != fileCount + 1)
        return UsageError(parser,
                          QStringLiteral("Wrong number of file names for %1.").arg(command));

    // Just one source is read: with the option given, the setting is not consulted. This waits
    // until the command line is known to be well formed.
    TDataDocument document(parser.isSet(passphraseFile)
                               ? ReadPassphraseFile(parser.value(passphraseFile))
                               : ReadHandheldPassphrase());
    if (command == QStringLiteral("decode"))
        return Decode(document, arguments[1]);
    if (command == QStringLiteral("encode"))
        return Encode(document, arguments[1], arguments[2]);
    // The file count check let three commands through, so what remains here is "check".
    return Check(document, arguments[1]);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("palmdat"));
    try {
        // The application object must exist before Run, which takes its arguments from it. File
        // and passphrase errors thrown as Exception become one line on stderr and status 2.
        return Run(app);
    } catch (const Exception& e) {
        PrintLine(stderr, e.Message());
        return ExitError;
    }
}
