#include "Exceptions.h"
#include "FileIO.h"
#include "LineLists.h"

#include "PrivateMounts.h"
#include "SaveTrace.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace testfiles;

namespace {

// Looks at the name itself, not at what a link points to. The mask 07777 drops the file type and
// keeps the set-ID and sticky bits beside the permissions.
unsigned ModeOf(const fs::path& p)
{
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_mode & 07777;
}

// Sorted, because a folder lists its names in no fixed order.
std::vector<std::string> NamesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

class FileIO : public ::testing::Test {
protected:
    void SetUp() override { dir_ = FreshTestFolder("fileio"); }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
};

}  // namespace

TEST_F(FileIO, LoadRefusesWhatIsNotARegularFile)
{
    const std::string missing = dir_ / "missing.js";
    const std::string folder = dir_ / "folder";
    const std::string fifo = dir_ / "fifo";
    fs::create_directory(folder);
    // Nobody writes to this FIFO, so a load that simply opened it and waited would hang the test
    // instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string socketPath = dir_ / "sock";
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // One byte less than the array, so the zeroed last byte still ends the path.
    socketPath.copy(addr.sun_path, sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    // "/dev/zero" opens and reads without error but never ends, so the refusal must come from the
    // kind of file and not from a failed read.
    for (const std::string& path : {missing, folder, fifo, socketPath, std::string("/dev/zero")}) {
        TMemoLines memo;
        memo.SetText("before");
        EXPECT_EQ(MessageOf<EFOpenError>([&] { memo.LoadFromFile(path); }), "Cannot open file " + path);
        // A failed load must not clear the text that was there.
        EXPECT_EQ(memo.Text(), "before");
    }
    ::close(sock);
}

// Whatever was at the name before (a hard link, a symbolic link, a FIFO) is replaced as a name: nothing
// behind it is written, and every other name of the old file keeps the old bytes.
TEST_F(FileIO, SaveReplacesTheNameAndNeverWritesThroughIt)
{
    const fs::path file = dir_ / "prefs.js";
    // Longer than the new content on purpose: writing over the old bytes without replacing the
    // file would leave a tail behind.
    WriteRaw(file, "a much longer old content than the new one");
    const fs::path hardLink = dir_ / "hardlink";
    fs::create_hard_link(file, hardLink);
    const fs::path target = dir_ / "victim";
    WriteRaw(target, "untouched");
    const fs::path link = dir_ / "link";
    fs::create_symlink(target, link);
    const fs::path fifo = dir_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    for (const fs::path& name : {file, link, fifo}) {
        // The length is given because the text starts with a zero byte, which would otherwise end
        // it at once.
        WriteFileBytes(name, std::string("\0\r\n\xff", 4));
        EXPECT_EQ(ReadRaw(name), std::string("\0\r\n\xff", 4)) << name;
        // symlink_status does not follow links, so this fails if the link is still there and
        // merely points to a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name))) << name;
    }
    EXPECT_EQ(ReadRaw(hardLink), "a much longer old content than the new one");
    EXPECT_EQ(ReadRaw(target), "untouched");
    WriteFileBytes(dir_ / "fresh", "new");
    EXPECT_EQ(ReadRaw(dir_ / "fresh"), "new");
}

TEST_F(FileIO, SaveLikeAFileGivesItsBitsOwnerAndAttributes)
{
    const fs::path file = dir_ / "prefs.js";
    WriteRaw(file, "x");
    fs::permissions(file, fs::perms(0640));
    // Not every file system takes user attributes, so the result decides whether the copy is
    // checked for one.
    const bool hasAttribute = ::setxattr(file.c_str(), "user.origin", "profile", 7, 0) == 0;
    // An ordinary user cannot give a file away. Without root the owner check below compares the
    // user's own files.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    }
    const TFileSpot spot = LocateFile(file);
    const TReadFile like = OpenForReading(spot);
    EXPECT_EQ(like.Access.mode, 0640u);
    EXPECT_EQ(like.Size, 1u);

    const fs::path copy = dir_ / "prefs.js.bak";
    // The old copy starts out with mode 0666, so the check for 0640 fails if its bits are carried
    // over to the new one.
    WriteRaw(copy, "old wide-open copy");
    fs::permissions(copy, fs::perms(0666));
    ReplaceFile(spot.WithSuffix(".bak"), "x", &like);
    EXPECT_EQ(ModeOf(copy), 0640u) << "an old copy never keeps wider access than the file";
    struct stat st {};
    ::lstat(copy.c_str(), &st);
    EXPECT_EQ(st.st_uid, like.Access.uid);
    EXPECT_EQ(st.st_gid, like.Access.gid);
    if (hasAttribute) {
        char value[16] = {};
        // The attribute was stored without an ending zero, hence length 7; the zeroed buffer
        // supplies the end for the string comparison.
        EXPECT_EQ(::getxattr(copy.c_str(), "user.origin", value, sizeof value), 7);
        EXPECT_STREQ(value, "profile");
    }
}

// A link or anything but a folder anywhere on the way is a file that has gone, however long the path.
TEST_F(FileIO, PathsAreFollowedFolderByFolderWithoutLinks)
{
    WriteRaw(dir_ / "real" / "prefs.js", "x");
    fs::create_directory_symlink(dir_ / "real", dir_ / "link");
    WriteRaw(dir_ / "file", "x");
    // One path leads through a link to a folder that does exist, one through a regular file, and
    // one through nothing. Loading and saving refuse all three with the plain message for a file
    // that cannot be opened or created.
    for (const std::string& path : {(dir_ / "link" / "prefs.js").string(), (dir_ / "file" / "prefs.js").string(),
                                    (dir_ / "gone" / "prefs.js").string()}) {
        EXPECT_EQ(MessageOf<EFOpenError>([&] { ReadFileBytes(path); }), "Cannot open file " + path);
        EXPECT_EQ(MessageOf<EFCreateError>([&] { WriteFileBytes(path, "y"); }), "Cannot create file " + path);
    }
    // Neither the refused load nor the refused save reached the real file behind the link.
    EXPECT_EQ(ReadRaw(dir_ / "real" / "prefs.js"), "x");
    EXPECT_EQ(ReadFileBytes((dir_ / "." / "real" / "" / "prefs.js").string()), "x");
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
    EXPECT_EQ(ReadFileBytes("real/prefs.js"), "x") << "a relative path starts at the current folder";
    // The current folder belongs to the whole process, so it is moved out of the test folder
    // before TearDown deletes that.
    ASSERT_EQ(::chdir("/"), 0);
}

// A save that the machine's crash may interrupt anywhere: the space is reserved before the first byte is
// written, the new file's bytes are on disk before its name replaces the old one, and the folder holding
// the new name is flushed last, so that the name holds the old content or the new, never an empty file.
TEST_F(FileIO, SaveFlushesTheNewFileBeforeItsRenameAndTheFolderAfter)
{
    const fs::path file = dir_ / "prefs.js";
    for (const size_t size : {size_t{5}, size_t{3} << 20}) {
        WriteRaw(file, "old");
        const std::string bytes(size, 'n');
        savetrace::Start();
        WriteFileBytes(file, bytes);
        const std::vector<std::string> calls = savetrace::Stop();
        EXPECT_EQ(calls, (std::vector<std::string>{"reserve [1] 0+" + std::to_string(size), "write [1]", "flush [1]",
                                                   "rename [1] to [2]/prefs.js", "flush [2]"}))
            << size << " bytes";
        EXPECT_EQ(ReadRaw(file), bytes);
    }
    savetrace::Start();
    WriteFileBytes(file, "");
    EXPECT_EQ(savetrace::Stop(), (std::vector<std::string>{"flush [1]", "rename [1] to [2]/prefs.js", "flush [2]"}))
        << "an empty file needs no space";
}

// Whatever sits at the name the new file would take (here a hard link to another file, which someone who
// may write the folder can place there) is never opened and written: the save takes another name.
TEST_F(FileIO, SaveNeverTakesOverAFileAtItsTemporaryName)
{
    const fs::path file = dir_ / "prefs.js";
    WriteRaw(file, "old");
    const std::string sameBytes(16, '\x07');
    savetrace::GiveRandomBytes({sameBytes});
    savetrace::Start();
    WriteFileBytes(file, "first");
    savetrace::Stop();
    const std::vector<std::string> names = savetrace::RenamedFrom();
    ASSERT_EQ(names.size(), 1u);
    const fs::path victim = dir_ / "victim";
    WriteRaw(victim, "precious");
    fs::create_hard_link(victim, dir_ / names[0]);

    savetrace::GiveRandomBytes({sameBytes});  // the same name again first
    WriteFileBytes(file, "second");
    EXPECT_EQ(ReadRaw(victim), "precious");
    EXPECT_EQ(ReadRaw(file), "second");
    EXPECT_EQ(fs::hard_link_count(victim), 2u);
    EXPECT_EQ(NamesIn(dir_), (std::vector<std::string>{names[0], "prefs.js", "victim"}));
    savetrace::GiveRandomBytes({});
}

// The names left in a folder after a failed save: the temporary file never stays behind.
TEST_F(FileIO, AFailedSaveLeavesNoTemporaryFile)
{
    // A folder has the name, and a file cannot take the place of a folder.
    fs::create_directory(dir_ / "prefs.js");
    const std::string path = dir_ / "prefs.js";
    EXPECT_EQ(MessageOf<EFCreateError>([&] { WriteFileBytes(path, "x"); }), "Cannot create file " + path);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_))
        names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"prefs.js"});
}

TEST_F(FileIO, AFullDiskIsAStreamWriteError)
{
    const fs::path mnt = dir_ / "small";
    SmallDisk disk(mnt, "64k");
    if (!disk.Mounted())
        GTEST_SKIP() << disk.WhyNot();
    const std::string file = mnt / "prefs.js";
    WriteFileBytes(file, "old content");
    // 1 << 20 bytes are 1 MiB, sixteen times the 64 KiB the disk holds, so the write itself runs
    // out of room while the old file still has its name.
    EXPECT_EQ(MessageOf<EWriteError>([&] { WriteFileBytes(file, std::string(1 << 20, 'x')); }), "Stream write error");
    EXPECT_EQ(ReadRaw(file), "old content") << "nothing is replaced";
    const std::string fresh = mnt / "fresh";
    // With no old file, the failed save must not leave the new name behind either.
    EXPECT_EQ(MessageOf<EWriteError>([&] { WriteFileBytes(fresh, std::string(1 << 20, 'x')); }), "Stream write error");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(mnt))
        names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"prefs.js"}) << "the temporary file is removed";
}

// The limit is the largest file read, not the first refused, whether the file had its size when opened or
// reached it while it was read.
TEST_F(FileIO, AFileOfTheLimitIsReadAndOneByteMoreIsRefused)
{
    struct Row {
        const char* name;
        size_t atOpen, grown;  // the file's size when opened, and what is appended before it is read
        const char* raised;
    };
    constexpr uint64_t limit = 70000;  // more than one read
    for (const Row& row : {Row{"exactly the limit", limit, 0, "(nothing raised)"},
                           Row{"one byte more", limit + 1, 0, "Text exceeds memo capacity"},
                           // Grown after the open: the bytes read are not the file of any one moment.
                           Row{"grows to the limit", 10, limit - 10, "changed while read"},
                           Row{"grows one byte past it", 10, limit - 9, "Text exceeds memo capacity"}}) {
        const fs::path file = dir_ / "prefs.js";
        WriteRaw(file, std::string(row.atOpen, 'x'));
        const TReadFile opened = OpenForReading(LocateFile(file));
        std::ofstream(file, std::ios::binary | std::ios::app) << std::string(row.grown, 'y');
        std::string read;
        const std::string raised = MessageOf<Exception>([&] { read = ReadAll(opened, file, limit); });
        EXPECT_EQ(raised, row.raised) << row.name;
        EXPECT_EQ(read.size(), std::string(row.raised) == "(nothing raised)" ? row.atOpen : 0) << row.name;
    }
}

// A read error is an error wherever it comes, the last read that finds the end included: never a shorter
// file, and the text loaded before stays.
TEST_F(FileIO, AReadErrorIsNeverTheEndOfTheFile)
{
    const fs::path file = dir_ / "prefs.js";
    WriteRaw(file, std::string(200000, 'x'));  // a few reads, then one that finds the end
    // The first, second, fourth and fifth read fail in turn. The file must be long enough for a
    // fifth read to happen, or that round would raise nothing.
    for (const int failAt : {1, 2, 4, 5}) {
        int reads = 0;
        // The hook gives the error for the next read, or 0 for none. The count runs on after the
        // failed load, so it has passed failAt when ReadFileBytes reads the same file, and that
        // read succeeds.
        SetReadFaultHook([&] { return ++reads == failAt ? EIO : 0; });
        TMemoLines memo;
        memo.SetText("before");
        EXPECT_EQ(MessageOf<EFOpenError>([&] { memo.LoadFromFile(file); }), "Cannot open file " + file.string())
            << "read " << failAt;
        EXPECT_EQ(memo.Text(), "before");
        EXPECT_EQ(MessageOf<EFOpenError>([&] { ReadFileBytes(file); }), "(nothing raised)")
            << "the fault is made once: " << failAt;
    }
    // The hook refers to variables of a loop round that has ended, so it must be gone before
    // anything else reads a file.
    SetReadFaultHook(nullptr);
}

// No temporary file stays behind: none is made in a folder that would keep it (append-only), and one made
// is removed when the rename over the name is refused (an immutable file there).
TEST_F(FileIO, NoTemporaryFileStaysBehind)
{
    using namespace privatemounts;
    if (const std::string why = WhyNoPrivateMounts(); !why.empty())
        GTEST_SKIP() << why;
    const std::string failure = InPrivateMounts([&]() -> std::string {
        const fs::path disk = dir_ / "disk";
        MountExt4Image(dir_ / "disk.img", disk, 8);
        const fs::path appendOnly = disk / "appendonly" / "prefs.js";
        const fs::path immutable = disk / "immutable" / "prefs.js";
        // Written before the marks are set, since an immutable file can no longer be written.
        for (const fs::path& p : {appendOnly, immutable})
            WriteRaw(p, "old");
        // An append-only folder accepts new names but lets none be removed or renamed, so a
        // temporary file made there could not be cleared away.
        privatemounts::Run("chattr +a " + Quoted(appendOnly.parent_path().string()));
        privatemounts::Run("chattr +i " + Quoted(immutable.string()));
        std::string failures;
        // The two refusals differ in kind. The folder is recognised before anything is made and
        // gives a reason, while the immutable file shows up as a failed creation.
        const std::string kept = MessageOf<ECannotChange>([&] { WriteFileBytes(appendOnly.string(), "new"); });
        if (kept != "folder not writable")
            failures += " append-only folder: " + kept + ";";
        const std::string refused = MessageOf<EFCreateError>([&] { WriteFileBytes(immutable.string(), "new"); });
        if (refused != "Cannot create file " + immutable.string())
            failures += " immutable file: " + refused + ";";
        // Checks both folders for leftover names and both files for their old bytes.
        for (const fs::path& p : {appendOnly, immutable})
            if (NamesIn(p.parent_path()) != std::vector<std::string>{"prefs.js"} || ReadRaw(p) != "old")
                failures += " left behind in " + p.parent_path().string() + ";";
        return failures;
    });
    EXPECT_EQ(failure, "");
}

// On a read-only file system the save says so, as the reason the file cannot be changed.
TEST_F(FileIO, AReadOnlyFileSystemIsAReasonNotAnError)
{
    using namespace privatemounts;
    if (const std::string why = WhyNoPrivateMounts(); !why.empty())
        GTEST_SKIP() << why;
    const std::string failure = InPrivateMounts([&]() -> std::string {
        const fs::path disk = dir_ / "disk";
        MountTmpfs(disk);
        // Written through the writable mount, before the same folder is shown again read-only, so
        // the save finds an existing file.
        WriteRaw(disk / "prefs.js", "old");
        BindMount(disk, dir_ / "readonly", true);
        const std::string reason =
            MessageOf<ECannotChange>([&] { WriteFileBytes((dir_ / "readonly" / "prefs.js").string(), "new"); });
        // On a mismatch the text that did come is handed back, so the failed check shows it.
        return reason == "read-only file system" ? "" : reason;
    });
    EXPECT_EQ(failure, "");
}
