/*
 * Runs the command-line program at PALMDAT_PATH as a child process and checks its exit codes, its
 * two output streams and the file it writes. The fixture gives each test a temporary folder with a
 * passphrase file; a test puts a data file there, through TDataDocument or as raw bytes, starts
 * the program through Run or RunWithPassphrase and compares the TRun it gets back. Exit code 0
 * means success, 1 a file that is not valid under the passphrase, and 2 a file that cannot be
 * opened or created, an unusable passphrase or wrong usage.
 */
#include "ContainerTestData.h"
#include "DataDocument.h"
#include "TestSettings.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

// The exit code stays at -1 when the process does not end normally, so a later comparison with 0,
// 1 or 2 fails as well and no test passes on a run that never finished.
struct TRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

class PalmDat : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        passphraseFile_ = PathOf(QStringLiteral("passphrase"));
        WriteTestFile(passphraseFile_, TestPassphrase + '\n');
    }

    QString PathOf(const QString& name) const { return dir_.filePath(name); }

    static TRun Run(const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral(PALMDAT_PATH), arguments);
        TRun run;
        // Waits at most 60,000 ms. The wait also fails when the program could not be started, and
        // a crash is ruled out separately, because the exit code means nothing after one.
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
            // Records the failure without leaving the test: the fatal ASSERT macros can only be
            // used in functions that return void.
            ADD_FAILURE() << "palmdat did not finish: " << process.errorString().toStdString();
            return run;
        }
        run.exitCode = process.exitCode();
        run.out = process.readAllStandardOutput();
        run.err = process.readAllStandardError();
        // Checked here, so that it covers each command line that finishes, the failing ones
        // included.
        EXPECT_FALSE(run.out.contains(TestPassphrase) || run.err.contains(TestPassphrase))
            << "palmdat printed the passphrase";
        return run;
    }

    // palmdat with the test passphrase file.
    TRun RunWithPassphrase(QStringList arguments) const {
        // Prepended in reverse: the path goes in first and the option before it, so "check FILE"
        // becomes "--passphrase-file PATH check FILE".
        arguments.prepend(passphraseFile_);
        arguments.prepend(QStringLiteral("--passphrase-file"));
        return Run(arguments);
    }

    // Encodes with TestPassphrase itself, not with what the passphrase file holds, so a test may
    // rewrite that file without touching the container. The name is fixed: a second call in one
    // test replaces the first file.
    QString ValidFile(const QByteArray& plain) const {
        const QString path = PathOf(QStringLiteral("palm.dat"));
        TDataDocument(TestPassphrase).SaveToFile(path, plain);
        return path;
    }

    QTemporaryDir dir_;
    QString passphraseFile_;
};

} // namespace

TEST_F(PalmDat, DecodeWritesTheDocumentsBytes) {
    // The two bytes of an accented letter and the CR LF would come out changed if the program
    // treated its output as text to convert.
    const QByteArray plain = SamplePlaintext(1000) + "\xC3\xA9\r\n";
    const TRun run = RunWithPassphrase({QStringLiteral("decode"), ValidFile(plain)});
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(run.out, plain);
    EXPECT_TRUE(run.err.isEmpty()) << run.err.constData();
}

TEST_F(PalmDat, InvalidFileExitsWithOneAndNamesIt) {
    const QString path = PathOf(QStringLiteral("damaged.dat"));
    WriteTestFile(path, "202ADE33A5367E170BB369550069338DD1VC1I+H/ikEAwIBCAcGBQ=A");

    const TRun decode = RunWithPassphrase({QStringLiteral("decode"), path});
    EXPECT_EQ(decode.exitCode, 1);
    EXPECT_TRUE(decode.out.isEmpty());
    // For decode, standard output is the document, so the verdict goes to the error stream and the
    // output stays empty. For check below, the verdict is the result and goes to standard output.
    EXPECT_EQ(decode.err, QFile::encodeName(path) + " is not a valid handheld data file.\n");

    const TRun check = RunWithPassphrase({QStringLiteral("check"), path});
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_EQ(check.out, QFile::encodeName(path) + " is not a valid handheld data file.\n");
}

TEST_F(PalmDat, CheckOfAValidFileExitsWithZero) {
    const QString path = ValidFile("<palmdata/>");
    const TRun run = RunWithPassphrase({QStringLiteral("check"), path});
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(run.out, QFile::encodeName(path) + " is a valid handheld data file.\n");
}

TEST_F(PalmDat, WrongPassphraseIsAnInvalidFileNotAnError) {
    const QString path = ValidFile("<palmdata/>");
    // Only the passphrase file changes; the container was already written with TestPassphrase. The
    // mismatch must end with 1, like damage, and not with 2.
    WriteTestFile(passphraseFile_, "some other passphrase\n");
    EXPECT_EQ(RunWithPassphrase({QStringLiteral("check"), path}).exitCode, 1);
}

TEST_F(PalmDat, FileThatCannotBeOpenedExitsWithTwo) {
    const QString path = PathOf(QStringLiteral("missing.dat"));
    for (const QString& command : {QStringLiteral("decode"), QStringLiteral("check")}) {
        const TRun run = RunWithPassphrase({command, path});
        EXPECT_EQ(run.exitCode, 2) << command.toStdString();
        EXPECT_EQ(run.err, "Cannot open file " + QFile::encodeName(path) + '\n');
    }
}

TEST_F(PalmDat, EncodeWritesAContainerForTheInputsBytes) {
    const QString in = PathOf(QStringLiteral("selection.xml"));
    const QString out = PathOf(QStringLiteral("palm.dat"));
    const QByteArray plain = SamplePlaintext(77);
    WriteTestFile(in, plain);
    const TRun run = RunWithPassphrase({QStringLiteral("encode"), in, out});
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();

    TDataDocument reader(TestPassphrase);
    reader.LoadFromFile(out);
    EXPECT_TRUE(reader.Valid());
    EXPECT_EQ(reader.Content(), plain);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(out).constData(), &info), 0);
    // The mask drops the file type bits, leaving the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(PalmDat, EncodeFailuresExitWithTwo) {
    const QString in = PathOf(QStringLiteral("selection.xml"));
    WriteTestFile(in, "<palmdata/>");
    // The parent folder does not exist, which gives ENOENT; the expected message is built from the
    // same error number.
    const QString out = PathOf(QStringLiteral("missing-folder/palm.dat"));
    const TRun unwritable = RunWithPassphrase({QStringLiteral("encode"), in, out});
    EXPECT_EQ(unwritable.exitCode, 2);
    EXPECT_EQ(unwritable.err,
              "Cannot create file " + QFile::encodeName(out) + ": " + std::strerror(ENOENT) + '\n');

    const QString missing = PathOf(QStringLiteral("missing.xml"));
    const TRun unreadable =
        RunWithPassphrase({QStringLiteral("encode"), missing, PathOf(QStringLiteral("x.dat"))});
    EXPECT_EQ(unreadable.exitCode, 2);
    EXPECT_EQ(unreadable.err, "Cannot open file " + QFile::encodeName(missing) + '\n');
    // An input that cannot be read must not leave an output file behind.
    EXPECT_FALSE(QFile::exists(PathOf(QStringLiteral("x.dat"))));
}

TEST_F(PalmDat, PassphraseFileGivesItsFirstLineWithoutTheLineEnd) {
    const QString path = ValidFile("<palmdata/>");
    // No line end, a CR LF that must be cut off whole, and a second line that must be ignored:
    // each gives the same passphrase.
    const QByteArray passphraseFiles[] = {TestPassphrase, TestPassphrase + "\r\n",
                                          TestPassphrase + "\nsecond line\n"};
    for (const QByteArray& contents : passphraseFiles) {
        WriteTestFile(passphraseFile_, contents);
        // Percent-encoding makes the line ends visible in a failure message.
        EXPECT_EQ(RunWithPassphrase({QStringLiteral("check"), path}).exitCode, 0)
            << contents.toPercentEncoding().constData();
    }
    // The passphrase stands on the second line here. The empty first line is neither skipped nor
    // used as an empty passphrase: the run ends with 2 and names the passphrase file.
    WriteTestFile(passphraseFile_, "\n" + TestPassphrase);
    const TRun empty = RunWithPassphrase({QStringLiteral("check"), path});
    EXPECT_EQ(empty.exitCode, 2);
    EXPECT_TRUE(empty.err.contains(QFile::encodeName(passphraseFile_))) << empty.err.constData();
}

TEST_F(PalmDat, PassphraseComesFromTheSettingsWithoutTheOption) {
    const QString path = ValidFile("<palmdata/>");
    WriteTestSettings(
        {{QStringLiteral("HandheldPassphrase"), QString::fromLatin1(TestPassphrase)}});
    // Run is called directly, so no --passphrase-file is passed and the passphrase has to come
    // from the settings just written.
    const TRun configured = Run({QStringLiteral("check"), path});
    EXPECT_EQ(configured.exitCode, 0) << configured.err.constData();

    WriteTestSettings({});
    const TRun missing = Run({QStringLiteral("check"), path});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_TRUE(missing.err.contains("\"HandheldPassphrase\"")) << missing.err.constData();
}

TEST_F(PalmDat, HelpListsTheCommands) {
    const TRun run = Run({QStringLiteral("--help")});
    EXPECT_EQ(run.exitCode, 0);
    for (const char* text : {"decode FILE", "encode IN OUT", "check FILE", "--passphrase-file"})
        EXPECT_TRUE(run.out.contains(text)) << text;
}

TEST_F(PalmDat, UsageErrorsExitWithTwo) {
    // In order: no arguments, an unknown command, too few arguments for decode, too many for
    // check, one of the two for encode, and a passphrase given on the command line itself.
    const QList<QStringList> usages = {
        {},
        {QStringLiteral("frobnicate"), QStringLiteral("x")},
        {QStringLiteral("decode")},
        {QStringLiteral("check"), QStringLiteral("a"), QStringLiteral("b")},
        {QStringLiteral("encode"), QStringLiteral("a")},
        {QStringLiteral("--passphrase"), QStringLiteral("secret")}};
    for (const QStringList& arguments : usages) {
        const TRun run = Run(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(run.err.isEmpty());
    }
}
