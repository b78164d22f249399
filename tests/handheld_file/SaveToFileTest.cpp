/*
 * Checks how TDataDocument saves to and loads from the file system: the bytes and mode of a saved
 * file, the error messages, and that a failed save leaves the old file and the document's own
 * state as they were. Failing saves are brought about by real conditions, such as a missing
 * folder, a folder without write permission or a limit on file size. Those that replace a file go
 * through FailToReplace with a document from SavedDocument. Dropped rights and size limits belong
 * to scoped objects, so the setup before a block and the checks after it run without them.
 */
#include "ContainerTestData.h"
#include "DataDocument.h"
#include "Exception.h"
#include "FileSizeLimit.h"
#include "ThrownMessage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class SaveToFile : public ::testing::Test {
protected:
    QString PathOf(const QString& name) const { return dir_.filePath(name); }

    static QByteArray ReadFile(const QString& path) {
        QFile file(path);
        // A file that cannot be opened gives a marker text instead of nothing, so it cannot be
        // mistaken for an empty file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    static mode_t ModeOf(const QString& path) {
        struct stat info {};
        // The mask keeps the permission bits together with the set-ID and sticky bits. A failed
        // stat gives 0, which matches none of the modes expected here.
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
    }

    static void ChangeMode(const QString& path, mode_t mode) {
        // A failed ASSERT returns from this helper only; the calling test is marked as failed but
        // goes on.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    }

    // A document whose last save succeeded, to a file since removed.
    TDataDocument SavedDocument() const {
        TDataDocument document = KnownAnswerDocument();
        document.SaveToFile(PathOf(QStringLiteral("earlier.dat")), "earlier");
        // Removed so that the folder holds only the test's own file when its entries are listed
        // later. The document still has the name and text of this save.
        QFile::remove(PathOf(QStringLiteral("earlier.dat")));
        return document;
    }

    // Saves `plain` over the file at `path` with a SavedDocument(), which must fail with
    // EFileError and leave `oldText` in place; returns the error's message. The document keeps
    // the name and text of its last save that succeeded.
    QString FailToReplace(TDataDocument document, const QString& path, const QByteArray& oldText,
                          const QByteArray& plain) {
        // Taken before the attempt, so that a save which sets the name or the text too early is
        // noticed. The document is a parameter by value, so the caller's object is not the one
        // being saved.
        const QString earlier = document.FileName();
        const QByteArray earlierText = document.Text();
        const QString message =
            ThrownMessage<EFileError>([&] { document.SaveToFile(path, plain); });
        EXPECT_EQ(ReadFile(path), oldText) << "the old file was changed";
        EXPECT_EQ(document.FileName(), earlier);
        EXPECT_EQ(document.Text(), earlierText);
        return message;
    }

    QTemporaryDir dir_;
};

// Drops the superuser's right to write anywhere for its lifetime; does nothing for others.
class TUnprivileged {
public:
    // Only the superuser has rights to give up. Just the effective user ID changes; the real one
    // stays 0, which lets the destructor switch back.
    TUnprivileged() : wasRoot_(::geteuid() == 0) {
        if (wasRoot_)
            dropped_ = ::seteuid(65534) == 0;
    }
    ~TUnprivileged() {
        if (dropped_)
            static_cast<void>(::seteuid(0));
    }
    // False in one case only: the superuser whose switch failed. A test must then be skipped,
    // since file permissions would not stop its writes.
    bool Unprivileged() const { return !wasRoot_ || dropped_; }

private:
    bool wasRoot_;
    bool dropped_ = false;
};

} // namespace

TEST_F(SaveToFile, WritesWhatEncodeGivesAndLoadsBack) {
    const QString path = PathOf(QStringLiteral("palm.dat"));
    const QByteArray plain = SamplePlaintext(300);
    TDataDocument writer = KnownAnswerDocument();
    writer.SaveToFile(path, plain);
    EXPECT_EQ(writer.FileName(), path);
    // A second, fresh KnownAnswerDocument has to encode the same plaintext to the same bytes; the
    // comparison rests on that.
    EXPECT_EQ(ReadFile(path), KnownAnswerDocument().Encode(plain));

    TDataDocument reader(TestPassphrase);
    reader.LoadFromFile(path);
    EXPECT_EQ(reader.FileName(), path);
    EXPECT_TRUE(reader.Valid());
    EXPECT_EQ(reader.Content(), plain);

    // Both know the file's size and digest prefix, which tell whether it still holds the text.
    const QByteArray text = ReadFile(path);
    for (const TDataDocument* document : {&writer, &reader}) {
        EXPECT_EQ(document->TextSize(), text.size());
        // The first 32 characters of the file's text are the digest prefix.
        EXPECT_EQ(document->TextDigest(), text.first(32));
    }
}

TEST_F(SaveToFile, NewFileIsForItsOwnerOnlyAndAReplacedOneKeepsItsMode) {
    const QString fresh = PathOf(QStringLiteral("new.dat"));
    KnownAnswerDocument().SaveToFile(fresh, "new");
    EXPECT_EQ(ModeOf(fresh), 0600u);

    const QString replaced = PathOf(QStringLiteral("old.dat"));
    WriteTestFile(replaced, "old");
    // 0640 differs from the 0600 of a new file and from the 0644 that a common umask gives, so
    // neither can pass for the kept mode.
    ChangeMode(replaced, 0640);
    KnownAnswerDocument().SaveToFile(replaced, "new");
    EXPECT_EQ(ModeOf(replaced), 0640u);
    EXPECT_EQ(ReadFile(replaced), KnownAnswerDocument().Encode("new"));
}

TEST_F(SaveToFile, CannotCreateNamesThePathAndTheReason) {
    // A regular file in the place of a folder gives ENOTDIR and an absent folder gives ENOENT, so
    // the message must carry the system's actual reason and not a fixed one.
    WriteTestFile(PathOf(QStringLiteral("plain-file")), "not a folder");
    const struct {
        QString path;
        int reason;
    } cases[] = {{PathOf(QStringLiteral("plain-file/palm.dat")), ENOTDIR},
                 {PathOf(QStringLiteral("missing-folder/palm.dat")), ENOENT}};
    for (const auto& c : cases) {
        TDataDocument document = KnownAnswerDocument();
        EXPECT_EQ(ThrownMessage<EFileError>([&] { document.SaveToFile(c.path, "x"); }),
                  QStringLiteral("Cannot create file %1: %2")
                      .arg(c.path, QString::fromLocal8Bit(std::strerror(c.reason))))
            << c.path.toStdString();
        // This document never saved anything, so its name and text must still be empty after the
        // failure.
        EXPECT_EQ(document.FileName(), QString());
        EXPECT_EQ(document.Text(), QByteArray());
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
    // Lets the user ID taken on below pass through the temporary folder. Otherwise reading the old
    // file back would fail too, and the save would fail for another reason than the locked folder.
    ChangeMode(dir_.path(), 0755);
    ChangeMode(folder, 0555);

    QString message;
    // Made while the rights are still there: its own successful save writes into the temporary
    // folder, which the lowered user ID could not do.
    TDataDocument saved = SavedDocument();
    {
        const TUnprivileged unprivileged;
        if (!unprivileged.Unprivileged())
            GTEST_SKIP() << "cannot give up the superuser's rights";
        message = FailToReplace(saved, path, oldText, "new selection");
    }
    EXPECT_EQ(message, QStringLiteral("Cannot create file %1: %2")
                           .arg(path, QString::fromLocal8Bit(std::strerror(EACCES))));
    // Write permission on the folder is needed again to delete the file in it when the temporary
    // folder is cleaned up.
    ChangeMode(folder, 0755);
}

TEST_F(SaveToFile, WriteFailingMidwayKeepsTheOldFileAndLeavesNothingBehind) {
    const QString path = PathOf(QStringLiteral("palm.dat"));
    const QByteArray oldText = KnownAnswerDocument().Encode("old selection");
    WriteTestFile(path, oldText);

    // A text that fits Qt's write buffer fails when flushed, a larger one while written.
    for (const qsizetype plainSize : {300, 64 * 1024}) {
        QString message;
        TDataDocument saved = SavedDocument();
        {
            // 128 bytes is less than the text of either size, so both saves start writing and then
            // fail with EFBIG.
            const TFileSizeLimit limit(128);
            ASSERT_TRUE(limit.Active());
            message = FailToReplace(saved, path, oldText, SamplePlaintext(plainSize));
        }
        EXPECT_EQ(message, QStringLiteral("Cannot write file %1: %2. Nothing was changed.")
                               .arg(path, QString::fromLocal8Bit(std::strerror(EFBIG))));
        // Hidden entries are listed too, so a leftover temporary file whose name starts with a dot
        // would be found.
        EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("palm.dat")});
    }
}

TEST(LoadFromFile, MissingFileNamesThePath) {
    TDataDocument document(TestPassphrase);
    const QString path = QStringLiteral("/nonexistent/folder/palm.dat");
    EXPECT_EQ(ThrownMessage<EFileError>([&] { document.LoadFromFile(path); }),
              QStringLiteral("Cannot open file %1").arg(path));
    // Unlike a failed save, a failed load leaves the document with the new name.
    EXPECT_EQ(document.FileName(), path);
    EXPECT_FALSE(document.Valid());
}

// A folder, a pipe, a device or a link to one is no file to read: reading one would never end
// or never come.
TEST(LoadFromFile, WhatIsNotARegularFileCannotBeOpened) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString linkToFifo = dir.filePath(QStringLiteral("link-to-fifo"));
    ASSERT_TRUE(QFile::link(fifo, linkToFifo));
    const QString linkToDevice = dir.filePath(QStringLiteral("link-to-null"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), linkToDevice));
    // The links show that the type of the target decides, not that of the link. Opening a pipe
    // without a writer would block the test, so the load has to refuse it by its type.
    for (const QString& path :
         {dir.path(), fifo, linkToFifo, QStringLiteral("/dev/null"), linkToDevice}) {
        TDataDocument document(TestPassphrase);
        EXPECT_EQ(ThrownMessage<EFileError>([&] { document.LoadFromFile(path); }),
                  QStringLiteral("Cannot open file %1").arg(path));
    }
    // A link to a regular file is read as that file.
    const QString file = dir.filePath(QStringLiteral("palm.dat"));
    KnownAnswerDocument().SaveToFile(file, "linked");
    const QString linkToFile = dir.filePath(QStringLiteral("link-to-file"));
    ASSERT_TRUE(QFile::link(file, linkToFile));
    TDataDocument document(TestPassphrase);
    document.LoadFromFile(linkToFile);
    EXPECT_EQ(document.Content(), "linked");
}
