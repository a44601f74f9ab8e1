// The run as root over folders other users own and change: each test lists the tree with the main window's
// finder settings, then acts as that user would between the listing and the patch of the file found.
#include "Exceptions.h"
#include "FileIO.h"
#include "FindFile.h"
#include "prefspatch.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;
using namespace testfiles;

namespace {

const std::string Line(StartPageOffLine);
constexpr uid_t Nobody = 65534;

bool IsRoot()
{
    return ::geteuid() == 0;
}

struct stat LstatOf(const fs::path& p)
{
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st;
}

// Runs `body` in a child process and gives its exit code (or 128 + the signal that ended it).
int InChild(const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 99;
        try {
            code = body();
        } catch (...) {
            code = 98;
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Gives up root for the ordinary user `uid` (group the same number), for good.
bool BecomeUser(uid_t uid)
{
    return ::setgroups(0, nullptr) == 0 && ::setgid(uid) == 0 && ::setuid(uid) == 0;
}

// A work list whose append, which comes between the load and the saves, runs what the user does then.
class TWorkWithAMove : public TMemoLines {
public:
    explicit TWorkWithAMove(std::function<void()> move) : move_(std::move(move)) {}
    void Add(const std::string& s) override
    {
        if (move_)
            std::exchange(move_, nullptr)();
        TMemoLines::Add(s);
    }

private:
    std::function<void()> move_;
};

class HostileTree : public ::testing::Test {
protected:
    void SetUp() override { dir_ = FreshTestFolder("hostile"); }
    void TearDown() override { fs::remove_all(dir_); }

    // The paths the main window's finder lists below `top`.
    static std::vector<std::string> Search(const fs::path& top)
    {
        TzkFindFile finder(nullptr);
        finder.Attributes = {ffHidden, ffSysFile};
        finder.Filter = "prefs.js";
        finder.Recurse = true;
        finder.StrictRO = true;
        finder.Directory = top.string();
        finder.Execute();
        std::vector<std::string> found;
        for (int i = 0; i < finder.Files->Count(); ++i)
            found.push_back(finder.Files->Strings(i));
        return found;
    }

    fs::path dir_;
};

}  // namespace

// ---- names swapped after the search ----

TEST_F(HostileTree, FileSwappedForALinkAtTheLoadIsNeverRead)
{
    const fs::path secret = dir_ / "rootonly" / "secret";
    WriteRaw(secret, "root-only bytes\n");
    fs::permissions(secret, fs::perms(0600));
    const fs::path prefs = dir_ / "home" / "profile" / "prefs.js";
    WriteRaw(prefs, "user_pref(\"a\", 1);\n");
    ASSERT_EQ(Search(dir_ / "home"), std::vector<std::string>{prefs.string()});

    // The link is there when the load starts; the real file is back before the copy is written.
    fs::rename(prefs, prefs.string() + ".real");
    fs::create_symlink(secret, prefs);
    TWorkWithAMove work([&] {
        fs::remove(prefs);
        fs::rename(prefs.string() + ".real", prefs);
    });
    EXPECT_EQ(MessageOf<EFOpenError>([&] { PatchPrefsLines(work, prefs); }), "Cannot open file " + prefs.string());
    EXPECT_EQ(work.Text().find("root-only"), std::string::npos);
    EXPECT_FALSE(fs::exists(prefs.string() + ".bak"));
    EXPECT_EQ(ReadRaw(secret), "root-only bytes\n");
}

TEST_F(HostileTree, FolderSwappedForALinkIsNeverFollowed)
{
    const fs::path elsewhere = dir_ / "rootonly" / "profile";
    WriteRaw(elsewhere / "prefs.js", "user_pref(\"root\", 1);\n");
    const fs::path profile = dir_ / "home" / "user" / "profile";
    WriteRaw(profile / "prefs.js", "user_pref(\"a\", 1);\n");
    const auto found = Search(dir_ / "home");
    ASSERT_EQ(found, std::vector<std::string>{(profile / "prefs.js").string()});

    fs::rename(profile, profile.string() + ".moved");
    fs::create_directory_symlink(elsewhere, profile);
    TMemoLines work;
    EXPECT_EQ(MessageOf<EFOpenError>([&] { PatchPrefsLines(work, found[0]); }), "Cannot open file " + found[0]);
    EXPECT_EQ(ReadRaw(elsewhere / "prefs.js"), "user_pref(\"root\", 1);\n");
    EXPECT_FALSE(fs::exists(elsewhere / "prefs.js.bak"));
}

TEST_F(HostileTree, FolderSwappedBeforeTheSaveGetsNothingWritten)
{
    const fs::path elsewhere = dir_ / "rootonly";
    fs::create_directories(elsewhere);
    const fs::path profile = dir_ / "home" / "profile";
    WriteRaw(profile / "prefs.js", "user_pref(\"a\", 1);\n");
    ASSERT_EQ(Search(dir_ / "home").size(), 1u);

    // The file is read from the folder the search found; the copy and the file go there, or nowhere.
    TWorkWithAMove work([&] {
        fs::rename(profile, profile.string() + ".moved");
        fs::create_directory_symlink(elsewhere, profile);
    });
    EXPECT_EQ(PatchPrefsLines(work, profile / "prefs.js"), PrefsPatched);
    EXPECT_TRUE(fs::is_empty(elsewhere));
    EXPECT_EQ(ReadRaw(profile.string() + ".moved/prefs.js"), "user_pref(\"a\", 1);\r\n" + Line + "\r\n");
    EXPECT_EQ(ReadRaw(profile.string() + ".moved/prefs.js.bak"), ReadRaw(profile.string() + ".moved/prefs.js"));
}

TEST_F(HostileTree, HardLinkPlantedAtTheCopyIsReplacedNotWrittenThrough)
{
    const fs::path victim = dir_ / "victim";
    WriteRaw(victim, "precious");
    fs::permissions(victim, fs::perms(0666));
    if (IsRoot()) {
        ASSERT_EQ(::chown(victim.c_str(), 1234, 1234), 0);
    }
    const fs::path prefs = dir_ / "profile" / "prefs.js";
    WriteRaw(prefs, "user_pref(\"a\", 1);\n");
    fs::permissions(prefs, fs::perms(0600));
    if (IsRoot()) {
        ASSERT_EQ(::chown(prefs.c_str(), Nobody, Nobody), 0);
    }
    ASSERT_EQ(Search(dir_ / "profile").size(), 1u);
    fs::create_hard_link(victim, prefs.string() + ".bak");

    TMemoLines work;
    ASSERT_EQ(PatchPrefsLines(work, prefs), PrefsPatched);
    EXPECT_EQ(ReadRaw(victim), "precious");
    const struct stat v = LstatOf(victim), copy = LstatOf(prefs.string() + ".bak"), file = LstatOf(prefs);
    EXPECT_EQ(v.st_mode & 07777, 0666u);
    EXPECT_EQ(v.st_nlink, 1u);
    if (IsRoot()) {
        EXPECT_EQ(v.st_uid, 1234u);
    }
    EXPECT_NE(copy.st_ino, v.st_ino);
    EXPECT_EQ(copy.st_mode & 07777, 0600u);
    EXPECT_EQ(copy.st_uid, file.st_uid);
    EXPECT_EQ(copy.st_gid, file.st_gid);
    EXPECT_EQ(ReadRaw(prefs.string() + ".bak"), "user_pref(\"a\", 1);\r\n" + Line + "\r\n");
}

// ---- depth ----

TEST_F(HostileTree, FileDeeperThanThePathLimitIsPatched)
{
    fs::path deep = dir_;
    std::string relative;
    for (int i = 0; i < 70; ++i)
        relative += std::string(99, 'a' + i % 26) + std::to_string(i % 10) + "/";
    // Made from inside, as a path this long cannot be named to the system in one piece.
    const int top = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
    int at = ::dup(top);
    for (size_t start = 0; start < relative.size();) {
        const size_t slash = relative.find('/', start);
        const std::string name = relative.substr(start, slash - start);
        ASSERT_EQ(::mkdirat(at, name.c_str(), 0755), 0);
        const int next = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(at);
        at = next;
        start = slash + 1;
    }
    const int fd = ::openat(at, "prefs.js", O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(::write(fd, "a\n", 2), 2);
    ::close(fd);
    ::close(at);
    ::close(top);

    const std::string path = dir_.string() + "/" + relative + "prefs.js";
    ASSERT_GT(path.size(), 4096u);
    ASSERT_EQ(Search(dir_), std::vector<std::string>{path});
    TMemoLines work;
    EXPECT_EQ(PlanPrefsLines(work, path), PrefsPatched) << "the dry run goes by the open folder too";
    EXPECT_EQ(PatchPrefsLines(work, path), PrefsPatched);
    work.LoadFromFile(path);
    EXPECT_EQ(work.Text(), "a\r\n" + Line + "\r\n");
    work.LoadFromFile(path + ".bak");
    EXPECT_EQ(work.Text(), "a\r\n" + Line + "\r\n");
    // fs::remove_all works by full paths: take the chain apart from inside first.
    EXPECT_EQ(std::system(("cd '" + dir_.string() + "' && rm -rf a*").c_str()), 0);
}

// ---- size ----

TEST_F(HostileTree, FileLargerThanTheWorkListIsRefusedBeforeItIsRead)
{
    const fs::path prefs = dir_ / "prefs.js";
    {
        const int fd = ::open(prefs.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_EQ(::ftruncate(fd, off_t{300} << 20), 0);  // 300 MB, sparse
        ::close(fd);
    }
    // The child's peak memory says whether the file was read: the work list itself allows only 1 MB.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const int code = InChild([&] {
        TMemoLines work(size_t{1} << 20);
        const std::string message = MessageOf<EInvalidOperation>([&] { PatchPrefsLines(work, prefs); });
        struct rusage usage {};
        ::getrusage(RUSAGE_SELF, &usage);
        const long peakKb = usage.ru_maxrss;
        (void)!::write(pipeFds[1], &peakKb, sizeof peakKb);
        return message == "Text exceeds memo capacity" ? 0 : 1;
    });
    long peakKb = 0;
    ASSERT_EQ(::read(pipeFds[0], &peakKb, sizeof peakKb), static_cast<ssize_t>(sizeof peakKb));
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    EXPECT_EQ(code, 0) << "\"Text exceeds memo capacity\" expected";
    EXPECT_LT(peakKb, 100 * 1024) << "peak memory " << peakKb << " KB: the file was read";
    EXPECT_FALSE(fs::exists(prefs.string() + ".bak"));
}

// ---- a kill part-way through ----

namespace {

// The temporary files of this program in a folder.
std::vector<std::string> TemporaryFilesIn(const fs::path& dir)
{
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".unblurbed-") != std::string::npos)
            found.push_back(e.path().string());
    std::sort(found.begin(), found.end());
    return found;
}

class KilledSave : public HostileTree, public ::testing::WithParamInterface<bool> {
protected:
    void TearDown() override
    {
        SetNamedTemporaryFilesOnly(false);
        HostileTree::TearDown();
    }
};

}  // namespace

// Stops the save at every one of its write and flush steps in turn: each name then holds its old or its
// new text, never a mix, and the next run gives the exact patched bytes. An unnamed new file leaves nothing
// behind; a named one (a file system without unnamed files) is removed by the next run, which says so.
TEST_P(KilledSave, AKillAtAnyStepOfTheSaveLeavesOldOrNewText)
{
    const bool named = GetParam();
    std::string before;
    for (int i = 0; before.size() < (size_t{3} << 20); ++i)
        before += "user_pref(\"browser.some.setting." + std::to_string(i) + "\", \"value\");\n";
    std::string patched;
    for (size_t i = 0; i < before.size(); ++i)
        patched += before[i] == '\n' ? std::string("\r\n") : std::string(1, before[i]);
    patched += Line + "\r\n";
    ASSERT_GT(patched.size(), size_t{3} << 20) << "large enough for several writes per save";
    const fs::path prefs = dir_ / "prefs.js";
    const std::string bak = prefs.string() + ".bak";

    int steps = 0;
    for (int stopAt = 1;; ++stopAt) {
        WriteRaw(prefs, before);
        fs::remove(bak);
        const int code = InChild([&] {
            SetNamedTemporaryFilesOnly(named);
            int step = 0;
            SetSaveStepHook([&] {
                if (++step == stopAt)
                    ::_exit(42);
            });
            TMemoLines work;
            return PatchPrefsLines(work, prefs) == PrefsPatched ? 0 : 1;
        });
        const std::string file = ReadRaw(prefs);
        EXPECT_TRUE(file == before || file == patched) << "mixed text after a stop at step " << stopAt;
        if (fs::exists(bak)) {
            EXPECT_TRUE(ReadRaw(bak) == patched) << "the copy is whole, or not there, at step " << stopAt;
        }
        if (file == patched) {
            EXPECT_TRUE(fs::exists(bak)) << "the copy is written before the file";
        }
        const std::vector<std::string> left = TemporaryFilesIn(dir_);
        if (!named) {
            EXPECT_TRUE(left.empty()) << "an unnamed file left a name at step " << stopAt;
        }
        std::vector<std::string> removed;
        TMemoLines again;
        const uint8_t second =
            PatchPrefsLines(again, prefs, std::nullopt, [&](const std::string& p) { removed.push_back(p); });
        std::sort(removed.begin(), removed.end());
        EXPECT_EQ(second, file == patched ? PrefsAlreadyUnblurbed : PrefsPatched) << "at step " << stopAt;
        if (second == PrefsPatched) {
            EXPECT_EQ(removed, left) << "the next run removes what the killed one left, at step " << stopAt;
        }
        EXPECT_TRUE(TemporaryFilesIn(dir_).empty()) << "at step " << stopAt;
        EXPECT_TRUE(ReadRaw(prefs) == patched) << "second run after a stop at step " << stopAt;
        EXPECT_TRUE(ReadRaw(bak) == patched) << "second run after a stop at step " << stopAt;
        if (code == 0)
            break;
        ASSERT_EQ(code, 42);
        ++steps;
        ASSERT_LT(stopAt, 100) << "the save never ends";
    }
    EXPECT_GE(steps, 8) << "each save has several writes, a flush of the file and one of its folder";
}

INSTANTIATE_TEST_SUITE_P(NewFiles, KilledSave, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "named" : "unnamed"; });

// ---- an ordinary user's run ----

TEST_F(HostileTree, OrdinaryUserSkipsOtherPeoplesFilesAndPatchesTheirOwn)
{
    if (!IsRoot())
        GTEST_SKIP() << "handing files to another user needs root";
    // "a" sorts before "b": the other user's file would come first.
    const fs::path theirs = dir_ / "a" / "prefs.js";
    const fs::path own = dir_ / "b" / "prefs.js";
    WriteRaw(theirs, "user_pref(\"root\", 1);\n");
    fs::permissions(theirs, fs::perms(0644));
    WriteRaw(own, "user_pref(\"mine\", 1);\n");
    ASSERT_EQ(::chown(own.parent_path().c_str(), Nobody, Nobody), 0);
    ASSERT_EQ(::chown(own.c_str(), Nobody, Nobody), 0);
    fs::permissions(dir_, fs::perms(0755));

    const int code = InChild([&] {
        if (!BecomeUser(Nobody))
            return 2;
        const auto found = Search(dir_);
        if (found != std::vector<std::string>{own.string()})
            return 3;
        TMemoLines work;
        return PatchPrefsLines(work, found[0]) == PrefsPatched ? 0 : 4;
    });
    EXPECT_EQ(code, 0) << "2: could not drop root, 3: the other user's file was listed, 4: not patched";
    EXPECT_EQ(ReadRaw(theirs), "user_pref(\"root\", 1);\n");
    EXPECT_FALSE(fs::exists(theirs.string() + ".bak"));
    EXPECT_EQ(ReadRaw(own), "user_pref(\"mine\", 1);\r\n" + Line + "\r\n");
    EXPECT_EQ(LstatOf(own).st_uid, Nobody);
}
