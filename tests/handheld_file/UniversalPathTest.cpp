/*
 * Checks ParseMountInfo, which turns Linux mountinfo text into TMountEntry values, and
 * UniversalFolder, which rewrites a folder on a network mount as the mount's source followed by
 * the rest of the path. The mount table is passed in as text or as an empty list, so the results
 * do not depend on the machine's own mounts; only the test of relative folders uses the real
 * current folder. The order of the entries matters, because a later mount on the same point hides
 * an earlier one.
 */
#include "UniversalPath.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// Nine mount lines and one that is none, hence nine entries. A space inside a field is written as
// the octal escape \040. Between the mount options and the lone "-" stand zero, one or two
// optional fields, as in the lines numbered 43, 40 and 42.
const QByteArray MountInfo =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "40 22 0:38 / /mnt/firm rw,relatime shared:20 - cifs //fileserver/ledgrove rw,vers=3.1.1\n"
    "41 22 0:39 / /mnt/smb rw,relatime - smb3 //nas/Accounts rw\n"
    "42 22 0:40 / /net/nfs rw,relatime shared:22 master:3 - nfs dataserver:/export/firms rw\n"
    "43 22 0:41 / /net/nfs4 rw - nfs4 [fd00::1]:/srv rw\n"
    "44 40 8:2 / /mnt/firm/local rw - ext4 /dev/sdb1 rw\n"
    "45 22 0:42 / /mnt/Firm\\040Data rw - cifs //server/firm\\040data rw\n"
    "46 22 0:43 /clients/2024 /mnt/bound rw - nfs archive:/vol rw\n"
    "47 22 0:44 / /mnt/firmware rw - ext4 /dev/sdc1 rw\n"
    "not a mount line\n";

} // namespace

TEST(UniversalPath, ParsesMountInfoWithEscapes) {
    const std::vector<TMountEntry> mounts = ParseMountInfo(MountInfo);
    // Fatal on purpose: the indexes below would run past the end of a shorter vector. They count
    // from 0, so mounts[6] is the line numbered 45.
    ASSERT_EQ(mounts.size(), 9u);
    EXPECT_EQ(mounts[2].MountPoint, QStringLiteral("/mnt/smb"));
    EXPECT_EQ(mounts[2].FileSystemType, QStringLiteral("smb3"));
    EXPECT_EQ(mounts[2].Source, QStringLiteral("//nas/Accounts"));
    // Optional fields of any number come before the separator.
    EXPECT_EQ(mounts[3].FileSystemType, QStringLiteral("nfs"));
    EXPECT_EQ(mounts[6].MountPoint, QStringLiteral("/mnt/Firm Data"));
    EXPECT_EQ(mounts[6].Source, QStringLiteral("//server/firm data"));
    // The fourth field: the folder inside the source that is mounted, "/" when it is the whole
    // source.
    EXPECT_EQ(mounts[7].Root, QStringLiteral("/clients/2024"));
}

TEST(UniversalPath, NetworkFoldersAreNamedByTheirSource) {
    const std::vector<TMountEntry> mounts = ParseMountInfo(MountInfo);
    // The path below the mount point is appended to the source: "/mnt/smb/2024" loses "/mnt/smb"
    // and becomes "//nas/Accounts" plus "/2024". A root other than "/" goes in between, as in
    // "archive:/vol" + "/clients/2024" + "/data". A trailing slash is kept, and "." and ".." are
    // resolved first, so "/mnt/firm/./a/../b" is treated as "/mnt/firm/b".
    const struct {
        const char* folder;
        const char* universal;
    } cases[] = {
        {"/mnt/firm/ledgrove", "//fileserver/ledgrove/ledgrove"},
        {"/mnt/firm/ledgrove/", "//fileserver/ledgrove/ledgrove/"},
        {"/mnt/firm", "//fileserver/ledgrove"},
        {"/mnt/smb/2024", "//nas/Accounts/2024"},
        {"/net/nfs/acme", "dataserver:/export/firms/acme"},
        {"/net/nfs4/acme/", "[fd00::1]:/srv/acme/"},
        {"/mnt/Firm Data/ledgrove", "//server/firm data/ledgrove"},
        {"/mnt/bound/data", "archive:/vol/clients/2024/data"},
        // The longest mount point wins: a local disk inside a share stays local.
        {"/mnt/firm/local/data", "/mnt/firm/local/data"},
        // A mount point is a whole folder name, not a prefix of one.
        {"/mnt/firmware/data", "/mnt/firmware/data"},
        {"/mnt/firms/data", "/mnt/firms/data"},
        {"/home/user/firm/", "/home/user/firm/"},
        {"/mnt/firm/./a/../b", "//fileserver/ledgrove/b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UniversalFolder(QString::fromUtf8(c.folder), mounts),
                  QString::fromUtf8(c.universal))
            << c.folder;
}

// A mount on a mount point that is already in use hides the earlier one; mountinfo lists the
// later one after it.
TEST(UniversalPath, OfTwoMountsOnOneMountPointTheLaterIsInUse) {
    // Both orders of disk and share are here, so a rule that prefers network mounts, or one that
    // prefers local ones, fails a case. The last case has two shares, which leaves only their
    // order to decide.
    const struct {
        const char* Case;
        QByteArray Mounts;
        const char* universal;
    } cases[] = {
        {"a share over a local disk",
         "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
         "50 22 8:4 / /srv/firm rw - ext4 /dev/sdd1 rw\n"
         "51 50 0:45 / /srv/firm rw - cifs //later/share rw\n",
         "//later/share/data"},
        {"a local disk over a share",
         "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
         "50 22 0:45 / /srv/firm rw - cifs //earlier/share rw\n"
         "51 50 8:4 / /srv/firm rw - ext4 /dev/sdd1 rw\n",
         "/srv/firm/data"},
        {"one share over another",
         "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
         "50 22 0:45 / /srv/firm rw - nfs earlier:/vol rw\n"
         "51 50 0:46 / /srv/firm rw - nfs later:/vol rw\n",
         "later:/vol/data"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UniversalFolder(QStringLiteral("/srv/firm/data"), ParseMountInfo(c.Mounts)),
                  QString::fromUtf8(c.universal))
            << c.Case;
}

TEST(UniversalPath, RelativeFoldersAreMadeAbsolute) {
    // With no mounts the result is a local path. "./" names the current folder and keeps its
    // slash; "firm" gets none added.
    const QString current = QDir::currentPath();
    EXPECT_EQ(UniversalFolder(QStringLiteral("./"), {}),
              QDir::toNativeSeparators(current + QLatin1Char('/')));
    EXPECT_EQ(UniversalFolder(QStringLiteral("firm"), {}),
              QDir::toNativeSeparators(current + QStringLiteral("/firm")));
}
