/*
 * Checks how mounts become drives, from the text of the mount table to the letters and the list of
 * roots to search. The first tests hand in made-up mounts and probe results, so they do not depend
 * on the machine. Others install a table for the whole process with ReplaceDriveTable and must
 * call RestoreDriveTable afterwards, or later tests would see the false drives. The last ones ask
 * the real machine, and two of them make mounts in a private namespace and skip where that is not
 * allowed.
 */
#include "Drives.h"
#include "MountTable.h"

#include "PrivateMounts.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;
using namespace winapi;

// ---- the mount table ----

TEST(MountTable, ParsesLinesWithOptionalFieldsAndEscapes)
{
    // The number of optional fields before the " - " varies: none in the first line, two in the
    // second (master:1 shared:2). The file system type must therefore be found from the separator,
    // not by counting fields. "\040" is the octal escape for a space. The garbage line is dropped
    // without stopping the parse, which leaves three entries of four lines.
    const std::string text =
        "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
        "36 35 98:0 /mnt1 /mnt/with\\040blank rw,noatime master:1 shared:2 - ext3 /dev/root rw,errors=continue\n"
        "garbage line\n"
        "21 27 0:20 / /proc rw,relatime - proc proc rw\n";
    const auto m = ParseMountInfo(text);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].mountPoint, "/");
    EXPECT_EQ(m[0].fsType, "ext4");
    EXPECT_EQ(m[0].source, "/dev/vda");
    EXPECT_EQ(m[0].major, 254u);
    EXPECT_EQ(m[1].mountPoint, "/mnt/with blank");
    EXPECT_EQ(m[1].root, "/mnt1");
    EXPECT_EQ(m[1].fsType, "ext3");
    EXPECT_EQ(m[1].source, "/dev/root");
    EXPECT_EQ(m[1].minor, 0u);
    EXPECT_EQ(m[2].mountPoint, "/proc");
    EXPECT_EQ(m[2].fsType, "proc");
}

// A bind mount made read-only says so in the mount's own options; a file system mounted read-only in its
// super block's options, the last field.
TEST(MountTable, ReadOnlyFromEitherOptionList)
{
    // "/bind" is read-only by its mount options, "/img" by those of its super block. "/opts" holds
    // "errors=remount-ro", which contains "ro" but is not that option, so options must be compared
    // whole. "/nosuper" lacks the last field and still counts as a writable mount.
    const auto m = ParseMountInfo(
        "30 1 8:1 / /rw rw,relatime - ext4 /dev/sda1 rw\n"
        "31 1 8:1 /x /bind ro,relatime - ext4 /dev/sda1 rw\n"
        "32 1 7:0 / /img rw,relatime - squashfs /dev/loop0 ro,errors=continue\n"
        "33 1 8:2 / /opts rw,relatime - ext4 /dev/sda2 rw,errors=remount-ro\n"
        "34 1 8:3 / /nosuper rw - ext4 /dev/sda3\n");
    ASSERT_EQ(m.size(), 5u);
    EXPECT_EQ((std::vector<bool>{m[0].readOnly, m[1].readOnly, m[2].readOnly, m[3].readOnly, m[4].readOnly}),
              (std::vector<bool>{false, true, true, false, false}));
}

TEST(MountTable, MountPointsBelowAreSpelledFromTheStart)
{
    const fs::path dir = fs::temp_directory_path() / ("mounttable-" + std::to_string(::getpid()));
    fs::create_directories(dir / "real");
    fs::create_directory_symlink(dir / "real", dir / "link");
    // The temporary folder may itself be reached through a link, while a mount table holds
    // resolved paths, so the made-up entries use the resolved one.
    const std::string real = fs::canonical(dir / "real").string();
    std::vector<TMountEntry> mounts(4);
    mounts[0].mountPoint = real;             // the start itself: not below it
    mounts[1].mountPoint = real + "/a b/c";  // below
    mounts[2].mountPoint = real + "x";       // a sibling that merely shares the prefix
    mounts[3].mountPoint = "/";
    EXPECT_EQ(MountPointsBelow(real + "/", mounts), (std::unordered_set<std::string>{real + "/a b/c"}));
    // The entries lie under the resolved folder, yet the answer must begin with the start as it
    // was given. A search that walks down from the link can then compare its own paths with the
    // set directly.
    const std::string viaLink = (dir / "link").string() + "/";
    EXPECT_EQ(MountPointsBelow(viaLink, mounts), (std::unordered_set<std::string>{viaLink + "a b/c"}));
    // A start that does not exist gives an empty set, not an error.
    EXPECT_TRUE(MountPointsBelow(real + "/missing/", mounts).empty());
    fs::remove_all(dir);
}

// ---- kinds of drive ----

struct KindCase {
    const char* name;
    const char* mountPoint;
    const char* fsType;
    // Going by the rows below, the four flags say in order that the mount point is a folder, that
    // a disk is behind it, that the disk is removable, and that it is an optical drive.
    TMountProbe probe;
    unsigned type;
    friend void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }
};

class DriveKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(DriveKind, OfMount)
{
    TMountEntry m;
    m.mountPoint = GetParam().mountPoint;
    m.fsType = GetParam().fsType;
    EXPECT_EQ(DriveTypeOfMount(m, GetParam().probe), GetParam().type);
}

// Several rows settle which sign wins. An iso9660 disk that is also removable is a CD-ROM, and an
// optical device is one whatever its type says. "/" stays a fixed drive even with no disk behind
// it, as in a container on overlay. A file mounted over "/etc/hosts" is no drive, although its
// ext4 file system lies on a disk.
INSTANTIATE_TEST_SUITE_P(
    Rows, DriveKind,
    ::testing::Values(KindCase{"diskIsFixed", "/home", "ext4", {true, true, false, false}, DRIVE_FIXED},
                      KindCase{"removableDisk", "/media/stick", "vfat", {true, true, true, false}, DRIVE_REMOVABLE},
                      KindCase{"opticalByType", "/media/cd", "iso9660", {true, true, true, false}, DRIVE_CDROM},
                      KindCase{"opticalByDevice", "/media/cd", "auto", {true, true, false, true}, DRIVE_CDROM},
                      KindCase{"network", "/srv/share", "nfs4", {true, false, false, false}, DRIVE_REMOTE},
                      KindCase{"sshOverFuse", "/srv/ssh", "fuse.sshfs", {true, false, false, false}, DRIVE_REMOTE},
                      KindCase{"tmpfs", "/tmp", "tmpfs", {true, false, false, false}, DRIVE_RAMDISK},
                      KindCase{"ramfs", "/r", "ramfs", {true, false, false, false}, DRIVE_RAMDISK},
                      KindCase{"pseudo", "/proc", "proc", {true, false, false, false}, DRIVE_NO_ROOT_DIR},
                      KindCase{"rootWithoutDevice", "/", "overlay", {true, false, false, false}, DRIVE_FIXED},
                      KindCase{"fileBindMount", "/etc/hosts", "ext4", {false, true, false, false}, DRIVE_NO_ROOT_DIR}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// Leaves the other fields at their defaults, so a test that needs a read-only mount sets that flag
// itself.
TMountEntry Mount(const std::string& point, const std::string& type)
{
    TMountEntry m;
    m.mountPoint = point;
    m.fsType = type;
    return m;
}

// Takes the place of looking at the real device: ext4 has a disk behind it, other types have none.
TMountProbe DiskIfExt4(const TMountEntry& m)
{
    return {true, m.fsType == "ext4", false, false};
}

}  // namespace

TEST(DriveTable, LettersInMountOrder)
{
    // Five mounts give four entries, because the two on "/mnt" share one. That entry keeps a
    // single letter and takes the type of the later mount, so it is a fixed drive and not a RAM
    // disk. "/proc" holds a letter here although it is no drive, since there are letters enough.
    const auto table = DriveTableOf({Mount("/proc", "proc"), Mount("/", "ext4"), Mount("/home", "ext4"),
                                     Mount("/mnt", "tmpfs"), Mount("/mnt", "ext4")},
                                    DiskIfExt4);
    ASSERT_EQ(table.size(), 4u);
    EXPECT_EQ((std::vector<std::string>{table[0].root, table[1].root, table[2].root, table[3].root}),
              (std::vector<std::string>{"/proc/", "/", "/home/", "/mnt/"}));
    EXPECT_EQ((std::vector<char>{table[0].letter, table[1].letter, table[2].letter, table[3].letter}),
              (std::vector<char>{'A', 'B', 'C', 'D'}));
    EXPECT_EQ((std::vector<unsigned>{table[0].type, table[1].type, table[2].type, table[3].type}),
              (std::vector<unsigned>{DRIVE_NO_ROOT_DIR, DRIVE_FIXED, DRIVE_FIXED, DRIVE_FIXED}))
        << "a mount point mounted over takes the kind of the mount on top";
}

TEST(DriveTable, PseudoFileSystemsNeverCrowdOutADisk)
{
    std::vector<TMountEntry> mounts{Mount("/", "ext4")};
    // With these there are 32 mounts for 26 letters. The pseudo file systems are then left out
    // altogether, and "/home" gets B instead of falling past Z.
    for (int i = 0; i < 30; ++i)
        mounts.push_back(Mount("/sys/p" + std::to_string(i), "sysfs"));
    mounts.push_back(Mount("/home", "ext4"));
    const auto table = DriveTableOf(mounts, DiskIfExt4);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[1].root, "/home/");
    EXPECT_EQ(table[1].letter, 'B');
}

// Letters are only names on Linux: a machine with more disks than letters has every one of them searched.
TEST(DriveTable, DisksPastZAreKeptWithoutALetterAndAllSearched)
{
    std::vector<TMountEntry> disks;
    for (int i = 0; i < 30; ++i)
        disks.push_back(Mount("/d" + std::to_string(i), "ext4"));
    const auto full = DriveTableOf(disks, DiskIfExt4);
    ASSERT_EQ(full.size(), 30u);
    // Index 25 is the 26th disk and gets the last letter; index 26 gets none but stays in the
    // table.
    EXPECT_EQ(full[25].letter, 'Z');
    EXPECT_EQ(full[25].root, "/d25/");
    EXPECT_EQ(full[26].letter, '\0');
    EXPECT_EQ(full[29].root, "/d29/");

    ReplaceDriveTable(full);
    std::vector<std::string> searched;
    for (const std::string& root : FixedDriveRoots())
        searched.push_back(root);
    // Restored before the checks, because a failing ASSERT leaves the test at once and would leave
    // the false table in place.
    RestoreDriveTable();
    ASSERT_EQ(searched.size(), 30u);
    EXPECT_EQ(searched.front(), "/d0/");
    EXPECT_EQ(searched.back(), "/d29/");
}

TEST(DriveTable, FixedDrivesAreSearchedInLetterOrder)
{
    // The table is deliberately out of order. A missing letter is '\0', which is smaller than 'A',
    // so a plain sort by letter would put "/past/" first; it has to come last. The CD-ROM at B is
    // not searched.
    ReplaceDriveTable({{'\0', "/past/", DRIVE_FIXED},
                       {'D', "/d/", DRIVE_FIXED},
                       {'B', "/b/", DRIVE_CDROM},
                       {'A', "/a/", DRIVE_FIXED}});
    const std::vector<std::string> roots = FixedDriveRoots();
    RestoreDriveTable();
    EXPECT_EQ(roots, (std::vector<std::string>{"/a/", "/d/", "/past/"}));
}

// A read-only file system is no drive to patch: it takes no letter, so a writable disk after it keeps its place.
TEST(DriveTable, ReadOnlyFileSystemsTakeNoLetter)
{
    std::vector<TMountEntry> mounts{Mount("/", "ext4")};
    // The read-only flag stays unset on these, so the type alone has to keep them out.
    for (const char* type : {"squashfs", "iso9660", "erofs", "udf", "cramfs", "romfs"})
        mounts.push_back(Mount(std::string("/ro/") + type, type));
    TMountEntry roBind = Mount("/srv/ro", "ext4");
    roBind.readOnly = true;
    mounts.push_back(roBind);
    TMountEntry remountedRo = Mount("/home", "ext4");
    // The vector holds copies, so setting the flag afterwards changes the second "/home" entry and
    // not this one.
    mounts.push_back(remountedRo);
    remountedRo.readOnly = true;
    mounts.push_back(remountedRo);  // mounted over by a read-only mount: the one on top counts
    // The reverse of "/home": read-only below and writable on top, so it counts as a drive.
    TMountEntry writableOverRo = Mount("/data", "ext4");
    writableOverRo.readOnly = true;
    mounts.push_back(writableOverRo);
    writableOverRo.readOnly = false;
    mounts.push_back(writableOverRo);
    const auto table = DriveTableOf(mounts, DiskIfExt4);
    std::vector<std::string> roots;
    for (const TDriveEntry& e : table)
        roots.push_back(std::string(1, e.letter) + e.root);
    // Of all these mounts "/" and "/data" remain, and "/data" gets B directly after A: what was
    // left out leaves no gap in the letters.
    EXPECT_EQ(roots, (std::vector<std::string>{"A/", "B/data/"}));
}

TEST(DriveTable, ReplacedTableAnswersUntilRestored)
{
    ReplaceDriveTable({{'C', "/data/", DRIVE_FIXED}, {'D', "/media/cd/", DRIVE_CDROM}});
    EXPECT_EQ(DriveRootOf('C'), "/data/");
    // A letter that is not in the table gives an empty root.
    EXPECT_EQ(DriveRootOf('A'), "");
    EXPECT_EQ(GetDriveTypeA("/data/"), DRIVE_FIXED);
    EXPECT_EQ(GetDriveTypeA("/media/cd/"), DRIVE_CDROM);
    EXPECT_EQ(GetDriveTypeA("/data"), DRIVE_NO_ROOT_DIR) << "a root ends with its separator";
    EXPECT_EQ(GetDriveTypeA(""), DRIVE_NO_ROOT_DIR);
    RestoreDriveTable();
    EXPECT_NE(DriveRootOf('C'), "/data/");
}

TEST(DriveTable, MachineRootIsAFixedDrive)
{
    RestoreDriveTable();
    bool rootSeen = false;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const std::string root = DriveRootOf(letter);
        // A letter without a drive is passed over, not taken as the end, so the loop relies on no
        // order of the letters.
        if (root.empty())
            continue;
        EXPECT_EQ(root.back(), '/');
        rootSeen = rootSeen || root == "/";
    }
    EXPECT_TRUE(rootSeen);
    EXPECT_EQ(GetDriveTypeA("/"), DRIVE_FIXED);
    EXPECT_EQ(GetDriveTypeA("/proc/"), DRIVE_NO_ROOT_DIR) << "a pseudo file system is no drive";
}

// A file system mounted while the program is open is a drive at the next question, and no drive once it
// is unmounted again: the machine's table is not kept from the first question on.
TEST(DriveTable, FollowsMountsMadeWhileTheProgramRuns)
{
    RestoreDriveTable();
    // The mount stays in a namespace of this test's own, so nothing else on the machine sees it.
    if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "mounting in a private namespace needs root and a sandbox that allows it";
    const fs::path at = testfiles::FreshTestFolder("drives") / "stick";
    const std::string root = at.string() + "/";
    // Asks again for each letter at each call, so it shows the table as it is now; '-' stands for
    // no letter.
    const auto letterOf = [&root] {
        for (char letter = 'A'; letter <= 'Z'; ++letter)
            if (DriveRootOf(letter) == root)
                return letter;
        return '-';
    };
    if (!DriveRootOf('Z').empty())
        GTEST_SKIP() << "every letter is taken: a new mount would get none";
    // Asking before the mount matters: a table kept from this first question would lack the new
    // disk and fail the check below.
    EXPECT_EQ(letterOf(), '-');
    EXPECT_EQ(GetDriveTypeA(root), DRIVE_NO_ROOT_DIR);
    {
        // The disk lives as long as this block; leaving it unmounts the file system, which the
        // checks after the block depend on.
        testfiles::SmallDisk disk(at, "1m");
        if (!disk.Mounted())
            GTEST_SKIP() << disk.WhyNot();
        EXPECT_NE(letterOf(), '-') << "a mount made after the first question has no letter";
        EXPECT_EQ(GetDriveTypeA(root), DRIVE_RAMDISK);
    }
    EXPECT_EQ(letterOf(), '-') << "an unmounted file system keeps its letter";
    EXPECT_EQ(GetDriveTypeA(root), DRIVE_NO_ROOT_DIR);
    // Comes after the unmount, since a folder that is still a mount point cannot be removed.
    fs::remove_all(at.parent_path());
}

// The machine's own table, read from mountinfo: a disk mounted read-only, or shown again through a
// read-only bind mount, is no fixed drive and takes no letter.
TEST(DriveTable, MachineTableLeavesOutReadOnlyMounts)
{
    using namespace privatemounts;
    if (const std::string why = WhyNoPrivateMounts(); !why.empty())
        GTEST_SKIP() << why;
    const fs::path dir = testfiles::FreshTestFolder("drives");
    // The body hands back its failure as text, with an empty string for success, and the check is
    // made outside it.
    const std::string failure = InPrivateMounts([&]() -> std::string {
        RestoreDriveTable();
        MountExt4Image(dir / "disk.img", dir / "disk", 8);
        BindMount(dir / "disk", dir / "readonly", true);
        // Fetches the roots anew at each call, so the remount further down is seen.
        const auto searched = [](const fs::path& at) {
            const std::vector<std::string> roots = FixedDriveRoots();
            return std::find(roots.begin(), roots.end(), at.string() + "/") != roots.end();
        };
        // Shows first that the writable disk is found; without this, the later checks would also
        // pass if no disk were ever searched.
        if (!searched(dir / "disk"))
            return "a writable disk is not searched";
        if (searched(dir / "readonly") || GetDriveTypeA((dir / "readonly").string() + "/") != DRIVE_NO_ROOT_DIR)
            return "a read-only bind mount is a drive";
        // Changes the mount that was just found writable, so the answer has to follow a change of
        // options and not just new mount points.
        privatemounts::Run("mount -o remount,ro " + Quoted((dir / "disk").string()));
        if (searched(dir / "disk"))
            return "a disk remounted read-only is still searched";
        return "";
    });
    fs::remove_all(dir);
    EXPECT_EQ(failure, "");
}
