#include "Exceptions.h"
#include "FileIO.h"
#include "LineLists.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace testfiles;

namespace {

unsigned ModeOf(const fs::path& p)
{
    struct stat st{};
    ::lstat(p.c_str(), &st);
    return st.st_mode & 07777;
}

class FileIO : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = FreshTestFolder("fileio");
    }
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
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string socketPath = dir_ / "sock";
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    socketPath.copy(addr.sun_path, sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    for (const std::string& path : {missing, folder, fifo, socketPath, std::string("/dev/zero")}) {
        TMemoLines memo;
        memo.SetText("before");
        EXPECT_EQ(MessageOf<EFOpenError>([&] { memo.LoadFromFile(path); }), "Cannot open file " + path);
        EXPECT_EQ(memo.Text(), "before");
    }
    ::close(sock);
}

TEST_F(FileIO, SaveCreatesAnewTruncatesInPlaceAndKeepsTheFilesMode)
{
    const fs::path file = dir_ / "prefs.js";
    WriteRaw(file, "a much longer old content than the new one");
    fs::permissions(file, fs::perms(0640));
    const fs::path link = dir_ / "hardlink";
    fs::create_hard_link(file, link);

    WriteFileBytes(file, "new");
    EXPECT_EQ(ReadRaw(file), "new");
    EXPECT_EQ(ReadRaw(link), "new") << "rewritten in place, so every name of the file sees it";
    EXPECT_EQ(ModeOf(file), 0640u);

    WriteFileBytes(dir_ / "fresh", std::string("\0\r\n\xff", 4));
    EXPECT_EQ(ReadRaw(dir_ / "fresh"), std::string("\0\r\n\xff", 4));
}

TEST_F(FileIO, SaveWithAccessGivesTheCopyExactlyTheFilesBits)
{
    const fs::path file = dir_ / "prefs.js";
    WriteRaw(file, "x");
    fs::permissions(file, fs::perms(0600));
    const auto access = FileAccessOf(file);
    ASSERT_TRUE(access.has_value());
    EXPECT_EQ(access->mode, 0600u);

    const fs::path copy = dir_ / "prefs.js.bak";
    WriteRaw(copy, "old wide-open copy");
    fs::permissions(copy, fs::perms(0666));
    WriteFileBytes(copy, "x", access);
    EXPECT_EQ(ModeOf(copy), 0600u) << "an old copy never keeps wider access than the file";
    WriteFileBytes(dir_ / "new.bak", "x", access);
    EXPECT_EQ(ModeOf(dir_ / "new.bak"), 0600u);
    EXPECT_FALSE(FileAccessOf(dir_ / "absent").has_value());
}

TEST_F(FileIO, SaveNeverWritesThroughALinkOrIntoAnythingButARegularFile)
{
    const fs::path target = dir_ / "victim";
    WriteRaw(target, "untouched");
    const std::string link = dir_ / "prefs.js.bak";
    fs::create_symlink(target, link);
    const std::string fifo = dir_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = dir_ / "folder";
    fs::create_directory(folder);
    const std::string noFolder = dir_ / "no" / "such.js";

    for (const std::string& path : {link, fifo, folder, noFolder})
        EXPECT_EQ(MessageOf<EFCreateError>([&] { WriteFileBytes(path, "evil"); }), "Cannot create file " + path);
    EXPECT_EQ(ReadRaw(target), "untouched");
    EXPECT_TRUE(fs::is_symlink(link));
}

TEST_F(FileIO, AFullDiskIsAStreamWriteError)
{
    const fs::path mnt = dir_ / "small";
    SmallDisk disk(mnt, "64k");
    if (!disk.Mounted())
        GTEST_SKIP() << disk.WhyNot();
    const std::string file = mnt / "prefs.js";
    WriteFileBytes(file, "old content");
    EXPECT_EQ(MessageOf<EWriteError>([&] { WriteFileBytes(file, std::string(1 << 20, 'x')); }), "Stream write error");
    EXPECT_EQ(ReadRaw(file), "old content") << "a full disk is found before the file is touched";
    const std::string fresh = mnt / "fresh";
    EXPECT_EQ(MessageOf<EWriteError>([&] { WriteFileBytes(fresh, std::string(1 << 20, 'x')); }), "Stream write error");
}
