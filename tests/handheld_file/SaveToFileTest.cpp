#include "ContainerTestData.h"
#include "DataDocument.h"
#include "Exception.h"
#include "ThrownMessage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class SaveToFile : public ::testing::Test {
protected:
    QString PathOf(const QString& name) const { return dir_.filePath(name); }

    static QByteArray ReadFile(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    static mode_t ModeOf(const QString& path) {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
    }

    static void ChangeMode(const QString& path, mode_t mode) {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    }

    // Saves `plain` over the file at `path`, which must fail with EFileError and leave `oldText`
    // in place; returns the error's message.
    QString FailToReplace(const QString& path, const QByteArray& oldText, const QByteArray& plain) {
        TDataDocument document = KnownAnswerDocument();
        const QString message =
            ThrownMessage<EFileError>([&] { document.SaveToFile(path, plain); });
        EXPECT_EQ(ReadFile(path), oldText) << "the old file was changed";
        EXPECT_EQ(document.FileName(), path);
        return message;
    }

    QTemporaryDir dir_;
};

// Drops the superuser's right to write anywhere for its lifetime; does nothing for others.
class TUnprivileged {
public:
    TUnprivileged() : wasRoot_(::geteuid() == 0) {
        if (wasRoot_)
            dropped_ = ::seteuid(65534) == 0;
    }
    ~TUnprivileged() {
        if (dropped_)
            static_cast<void>(::seteuid(0));
    }
    bool Unprivileged() const { return !wasRoot_ || dropped_; }

private:
    bool wasRoot_;
    bool dropped_ = false;
};

// Lets the process write files of at most `bytes` bytes; writes beyond fail with EFBIG.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        active_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~TFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    bool Active() const { return active_; }

private:
    rlimit old_{};
    void (*oldHandler_)(int);
    bool active_ = false;
};

} // namespace

TEST_F(SaveToFile, WritesWhatEncodeGivesAndLoadsBack) {
    const QString path = PathOf(QStringLiteral("palm.dat"));
    const QByteArray plain = SamplePlaintext(300);
    TDataDocument writer = KnownAnswerDocument();
    writer.SaveToFile(path, plain);
    EXPECT_EQ(writer.FileName(), path);
    EXPECT_EQ(ReadFile(path), KnownAnswerDocument().Encode(plain));

    TDataDocument reader(TestPassphrase);
    reader.LoadFromFile(path);
    EXPECT_EQ(reader.FileName(), path);
    EXPECT_TRUE(reader.Valid());
    EXPECT_EQ(reader.Content(), plain);
}

TEST_F(SaveToFile, NewFileIsForItsOwnerOnlyAndAReplacedOneKeepsItsMode) {
    const QString fresh = PathOf(QStringLiteral("new.dat"));
    KnownAnswerDocument().SaveToFile(fresh, "new");
    EXPECT_EQ(ModeOf(fresh), 0600u);

    const QString replaced = PathOf(QStringLiteral("old.dat"));
    WriteTestFile(replaced, "old");
    ChangeMode(replaced, 0640);
    KnownAnswerDocument().SaveToFile(replaced, "new");
    EXPECT_EQ(ModeOf(replaced), 0640u);
    EXPECT_EQ(ReadFile(replaced), KnownAnswerDocument().Encode("new"));
}

TEST_F(SaveToFile, CannotCreateNamesThePath) {
    WriteTestFile(PathOf(QStringLiteral("plain-file")), "not a folder");
    for (const QString& path : {PathOf(QStringLiteral("plain-file/palm.dat")),
                                PathOf(QStringLiteral("missing-folder/palm.dat"))}) {
        TDataDocument document = KnownAnswerDocument();
        EXPECT_EQ(ThrownMessage<EFileError>([&] { document.SaveToFile(path, "x"); }),
                  QStringLiteral("Cannot create file %1").arg(path))
            << path.toStdString();
        EXPECT_EQ(document.FileName(), path);
    }
}

TEST_F(SaveToFile, FolderThatCannotBeWrittenKeepsTheOldFile) {
    const QString folder = PathOf(QStringLiteral("locked"));
    const QString path = folder + QStringLiteral("/palm.dat");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QByteArray oldText = KnownAnswerDocument().Encode("old selection");
    WriteTestFile(path, oldText);
    // Only the folder forbids the save: the file itself may be written by anyone.
    ChangeMode(path, 0666);
    ChangeMode(dir_.path(), 0755);
    ChangeMode(folder, 0555);

    QString message;
    {
        const TUnprivileged unprivileged;
        if (!unprivileged.Unprivileged())
            GTEST_SKIP() << "cannot give up the superuser's rights";
        message = FailToReplace(path, oldText, "new selection");
    }
    EXPECT_EQ(message, QStringLiteral("Cannot create file %1").arg(path));
    ChangeMode(folder, 0755);
}

TEST_F(SaveToFile, WriteFailingMidwayKeepsTheOldFileAndLeavesNothingBehind) {
    const QString path = PathOf(QStringLiteral("palm.dat"));
    const QByteArray oldText = KnownAnswerDocument().Encode("old selection");
    WriteTestFile(path, oldText);

    // A text that fits Qt's write buffer fails when flushed, a larger one while written.
    for (const qsizetype plainSize : {300, 64 * 1024}) {
        QString message;
        {
            const TFileSizeLimit limit(128);
            ASSERT_TRUE(limit.Active());
            message = FailToReplace(path, oldText, SamplePlaintext(plainSize));
        }
        EXPECT_EQ(message, QStringLiteral("Cannot write file %1: %2. Nothing was changed.")
                               .arg(path, QString::fromLocal8Bit(std::strerror(EFBIG))));
        EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("palm.dat")});
    }
}

TEST(LoadFromFile, MissingFileNamesThePath) {
    TDataDocument document(TestPassphrase);
    const QString path = QStringLiteral("/nonexistent/folder/palm.dat");
    EXPECT_EQ(ThrownMessage<EFileError>([&] { document.LoadFromFile(path); }),
              QStringLiteral("Cannot open file %1").arg(path));
    EXPECT_EQ(document.FileName(), path);
    EXPECT_FALSE(document.Valid());
}
