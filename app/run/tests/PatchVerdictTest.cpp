// The dry run and the run on files at the edges of what may be changed: read-only file systems, folders
// and files this user may not write, owners that cannot be kept, access lists, other drives. Each case is
// set up in a mount namespace of its own, the dry run and then the run are made (as root or as an ordinary
// user), and afterwards the file is either patched once with its copy beside it, carrying exactly the
// original's owner, group, bits and access list, or everything is as it was, byte for byte.
#include "Exceptions.h"
#include "FileIO.h"
#include "prefspatch.h"

#include "PrivateMounts.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>

namespace fs = std::filesystem;
using namespace testfiles;
using namespace privatemounts;

namespace {

const std::string Line(StartPageOffLine);
const std::string Before = "# Mozilla User Preferences\nuser_pref(\"a\", 1);\n";
const std::string Patched = "# Mozilla User Preferences\r\nuser_pref(\"a\", 1);\r\n" + Line + "\r\n";
constexpr uid_t Nobody = 65534;

// What the patch routines answered: their result, or the error they raised.
std::string Outcome(const std::function<uint8_t()>& call)
{
    try {
        switch (call()) {
        case PrefsPatched:
            return "patch";
        case PrefsAlreadyUnblurbed:
            return "already";
        case PrefsNotPreferences:
            return "not preferences";
        case PrefsInUse:
            return "in use";
        default:
            return "unknown result";
        }
    } catch (const ECannotChange& e) {
        return "cannot change: " + e.Message;
    } catch (const Exception& e) {
        return "error: " + e.Message;
    }
}

// Runs `call` in a child process as `uid` (root stays root) and gives its outcome.
std::string OutcomeAs(uid_t uid, const std::function<uint8_t()>& call)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string outcome = "could not become the user";
        if (uid == 0 || (::setgroups(0, nullptr) == 0 && ::setgid(uid) == 0 && ::setuid(uid) == 0))
            outcome = Outcome(call);
        ::_exit(::write(fds[1], outcome.data(), outcome.size()) == static_cast<ssize_t>(outcome.size()) ? 0 : 1);
    }
    ::close(fds[1]);
    std::string outcome;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        outcome.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? outcome : outcome + " (ended by a signal)";
}

std::string AccessListOf(const fs::path& p)
{
    char value[1024];
    const ssize_t n = ::lgetxattr(p.c_str(), "system.posix_acl_access", value, sizeof value);
    return n < 0 ? "none" : std::string(value, static_cast<size_t>(n));
}

// Who may do what with an entry: kind, bits, owner, group and access list.
std::string AccessOf(const fs::path& p)
{
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid) + " " +
           AccessListOf(p);
}

// Every entry under a folder with its access, its bytes or link target and its modification time; mounts
// below it are walked too.
using Snapshot = std::map<std::string, std::string>;

Snapshot SnapshotOf(const fs::path& root)
{
    Snapshot s;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string name = e.path().lexically_relative(root).string();
        std::string state = AccessOf(e.path());
        if (e.is_symlink()) {
            state += " link " + fs::read_symlink(e.path()).string();
        } else if (e.is_regular_file()) {
            struct stat st {};
            ::lstat(e.path().c_str(), &st);
            state += " file " + ReadRaw(e.path()) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                     std::to_string(st.st_mtim.tv_nsec);
        }
        s[name] = state;
    }
    return s;
}

std::string Differences(const Snapshot& before, const Snapshot& after)
{
    std::string d;
    for (const auto& [name, state] : before)
        if (!after.contains(name))
            d += " gone: " + name + ";";
        else if (after.at(name) != state)
            d += " changed: " + name + ";";
    for (const auto& [name, state] : after)
        if (!before.contains(name))
            d += " new: " + name + ";";
    return d;
}

// One case as its setup leaves it: the file, the drive the search started on, and who runs.
struct TEdge {
    fs::path top;   // a folder of the test's own; the setup mounts what it needs below it
    fs::path root;  // the searched folder: every change is looked for below it
    fs::path prefs;
    std::optional<TVolumeId> drive;
    uid_t user = 0;
};

void Chown(const fs::path& p, uid_t uid, gid_t gid)
{
    if (::lchown(p.c_str(), uid, gid) != 0)
        throw std::runtime_error("chown " + p.string());
}

// A tmpfs as the searched drive, with a profile folder holding prefs.js (0644, root's).
void Drive(TEdge& e, const std::string& options = "")
{
    e.root = e.top / "drive";
    MountTmpfs(e.root, options);
    e.prefs = e.root / "profile" / "prefs.js";
    WriteRaw(e.prefs, Before);
    fs::permissions(e.prefs, fs::perms(0644));
}

void Ext4Drive(TEdge& e)
{
    e.root = e.top / "drive";
    MountExt4Image(e.top / "drive.img", e.root, 8);
    e.prefs = e.root / "profile" / "prefs.js";
    WriteRaw(e.prefs, Before);
    fs::permissions(e.prefs, fs::perms(0644));
}

// `from` mounted over the file `at` (which is made when missing).
void BindFile(const fs::path& from, const fs::path& at)
{
    if (!fs::exists(at))
        WriteRaw(at, "");
    if (::mount(from.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) != 0)
        throw std::runtime_error("bind mount of the file " + from.string());
}

// The profile and its file are the ordinary user's.
void UsersProfile(TEdge& e)
{
    e.user = Nobody;
    Chown(e.prefs.parent_path(), Nobody, Nobody);
    Chown(e.prefs, Nobody, Nobody);
}

struct EdgeCase {
    const char* name;
    std::function<void(TEdge&)> setup;
    std::string expected;  // the outcome of both the dry run and the run; "{prefs}" stands for the file's path
    friend void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }
};

std::string Expected(std::string text, const fs::path& prefs)
{
    const size_t at = text.find("{prefs}");
    return at == std::string::npos ? text : text.replace(at, 7, prefs.string());
}

// What is wrong after the run of one case, or "" when all is well.
std::string CheckEdge(const EdgeCase& c, const fs::path& top)
{
    TEdge e;
    e.top = top;
    c.setup(e);
    const Snapshot before = SnapshotOf(e.root);
    const std::string expected = Expected(c.expected, e.prefs);

    const std::string planned = OutcomeAs(e.user, [&] {
        TMemoLines work;
        return PlanPrefsLines(work, e.prefs.string(), e.drive);
    });
    if (planned != expected)
        return "the dry run says \"" + planned + "\", expected \"" + expected + "\"";
    if (const std::string d = Differences(before, SnapshotOf(e.root)); !d.empty())
        return "the dry run changed something:" + d;

    const std::string done = OutcomeAs(e.user, [&] {
        TMemoLines work;
        return PatchPrefsLines(work, e.prefs.string(), e.drive);
    });
    if (done != expected)
        return "the run says \"" + done + "\", expected \"" + expected + "\"";
    Snapshot after = SnapshotOf(e.root);
    Snapshot unchanged = before;
    if (expected == "patch") {
        const std::string file = e.prefs.lexically_relative(e.root).string();
        const std::string copy = file + ".bak";
        if (!after.contains(copy) || ReadRaw(e.prefs) != Patched || ReadRaw(e.prefs.string() + ".bak") != Patched)
            return "not patched once with its copy";
        const std::string access = before.at(file).substr(0, before.at(file).find(" file "));
        for (const std::string& name : {file, copy})
            if (after.at(name).substr(0, after.at(name).find(" file ")) != access)
                return "other access than the original's: " + name;
        for (Snapshot* s : {&after, &unchanged}) {
            s->erase(file);
            s->erase(copy);
        }
    }
    if (const std::string d = Differences(unchanged, after); !d.empty())
        return "the run changed more than it should:" + d;
    return "";
}

class PatchVerdict : public ::testing::TestWithParam<EdgeCase> {
protected:
    void SetUp() override
    {
        if (const std::string why = WhyNoPrivateMounts(); !why.empty())
            GTEST_SKIP() << why;
        top_ = FreshTestFolder("verdict");
    }
    void TearDown() override
    {
        if (!top_.empty())
            fs::remove_all(top_);
    }

    fs::path top_;
};

}  // namespace

TEST_P(PatchVerdict, DryRunAndRunAgreeAndTheFileIsPatchedWholeOrLeftAlone)
{
    EXPECT_EQ(InPrivateMounts([&] { return CheckEdge(GetParam(), top_); }), "");
}

INSTANTIATE_TEST_SUITE_P(
    Edges, PatchVerdict,
    ::testing::Values(EdgeCase{"writableFile", [](TEdge& e) { Drive(e); }, "patch"},
                      // A folder whose default access list grants more than the private original: the new files are
                      // made there, yet carry the original's bits and no entry of their own.
                      EdgeCase{"folderWithDefaultAccessList",
                               [](TEdge& e) {
                                   Drive(e);
                                   UsersProfile(e);
                                   fs::permissions(e.prefs, fs::perms(0600));
                                   Run("setfacl -d -m u::rwx,g::rx,o::r,u:root:rw " +
                                       Quoted(e.prefs.parent_path().string()));
                               },
                               "patch"},
                      EdgeCase{"fileWithItsOwnAccessList",
                               [](TEdge& e) {
                                   Drive(e);
                                   Run("setfacl -d -m o::r " + Quoted(e.prefs.parent_path().string()));
                                   Run("setfacl -m u:" + std::to_string(Nobody) + ":r,o::- " +
                                       Quoted(e.prefs.string()));
                               },
                               "patch"},
                      EdgeCase{"fileSystemWithoutAccessLists",
                               [](TEdge& e) {
                                   e.root = e.top / "drive";
                                   fs::create_directories(e.root);
                                   Run("mount -t ramfs ramfs " + Quoted(e.root.string()));
                                   e.prefs = e.root / "profile" / "prefs.js";
                                   WriteRaw(e.prefs, Before);
                                   fs::permissions(e.prefs, fs::perms(0640));
                                   Chown(e.prefs, Nobody, 0);
                               },
                               "patch"},
                      EdgeCase{"readOnlyBindMount",
                               [](TEdge& e) {
                                   Drive(e);
                                   BindMount(e.prefs.parent_path(), e.root / "readonly", true);
                                   e.prefs = e.root / "readonly" / "prefs.js";
                               },
                               "cannot change: read-only file system"},
                      EdgeCase{"readOnlyFileSystem",
                               [](TEdge& e) {
                                   Drive(e);
                                   Run("mount -o remount,ro " + Quoted(e.root.string()));
                               },
                               "cannot change: read-only file system"},
                      // No name can be removed from an append-only folder: a temporary file made there would stay.
                      EdgeCase{"appendOnlyFolder",
                               [](TEdge& e) {
                                   Ext4Drive(e);
                                   Run("chattr +a " + Quoted(e.prefs.parent_path().string()));
                               },
                               "cannot change: folder not writable"},
                      EdgeCase{"someoneElsesWritableFileInAFolderTheUserMayNotWrite",
                               [](TEdge& e) {
                                   Drive(e);
                                   fs::permissions(e.prefs, fs::perms(0666));
                                   e.user = Nobody;
                               },
                               "cannot change: folder not writable"},
                      // The user's own file, in a folder of root's: nothing but the folder stops the new files.
                      EdgeCase{"usersOwnFileInAFolderTheUserMayNotWrite",
                               [](TEdge& e) {
                                   Drive(e);
                                   Chown(e.prefs, Nobody, Nobody);
                                   e.user = Nobody;
                               },
                               "cannot change: folder not writable"},
                      EdgeCase{"usersOwnFile",
                               [](TEdge& e) {
                                   Drive(e);
                                   UsersProfile(e);
                               },
                               "patch"},
                      // A folder anyone may write, no sticky bit: the user could swap root's files for their own.
                      EdgeCase{"someoneElsesFileInAFolderAnyoneMayWrite",
                               [](TEdge& e) {
                                   Drive(e);
                                   fs::permissions(e.prefs.parent_path(), fs::perms(0777));
                                   fs::permissions(e.prefs, fs::perms(0666));
                                   WriteRaw(e.prefs.string() + ".bak", "root's copy");
                                   fs::permissions(e.prefs.string() + ".bak", fs::perms(0644));
                                   e.user = Nobody;
                               },
                               "cannot change: owner cannot be kept"},
                      EdgeCase{"someoneElsesCopyInAFolderAnyoneMayWrite",
                               [](TEdge& e) {
                                   Drive(e);
                                   fs::permissions(e.prefs.parent_path(), fs::perms(0777));
                                   Chown(e.prefs, Nobody, Nobody);
                                   WriteRaw(e.prefs.string() + ".bak", "root's copy");
                                   fs::permissions(e.prefs.string() + ".bak", fs::perms(0644));
                                   e.user = Nobody;
                               },
                               "error: Cannot create file {prefs}.bak"},
                      EdgeCase{"someoneElsesWritableCopyInAStickyFolder",
                               [](TEdge& e) {
                                   Drive(e);
                                   fs::permissions(e.prefs.parent_path(), fs::perms(01777));
                                   Chown(e.prefs, Nobody, Nobody);
                                   WriteRaw(e.prefs.string() + ".bak", "root's copy");
                                   fs::permissions(e.prefs.string() + ".bak", fs::perms(0666));
                                   e.user = Nobody;
                               },
                               "error: Cannot create file {prefs}.bak"},
                      EdgeCase{"groupTheUserIsNotIn",
                               [](TEdge& e) {
                                   Drive(e);
                                   UsersProfile(e);
                                   Chown(e.prefs, Nobody, 0);
                                   fs::permissions(e.prefs, fs::perms(0664));
                               },
                               "cannot change: owner cannot be kept"},
                      EdgeCase{"immutableFile",
                               [](TEdge& e) {
                                   Ext4Drive(e);
                                   Run("chattr +i " + Quoted(e.prefs.string()));
                               },
                               "cannot change: immutable"},
                      EdgeCase{"appendOnlyFile",
                               [](TEdge& e) {
                                   Ext4Drive(e);
                                   Run("chattr +a " + Quoted(e.prefs.string()));
                               },
                               "cannot change: append-only"},
                      // UTF-16, say: no browser reads it, and making its line breaks CR LF would spoil it.
                      EdgeCase{"textWithNulBytes",
                               [](TEdge& e) {
                                   Drive(e);
                                   WriteRaw(e.prefs, std::string("u\0s\0e\0r\0\n\0", 10));
                               },
                               "cannot change: not a text file"},
                      EdgeCase{"copyIsAFolder",
                               [](TEdge& e) {
                                   Drive(e);
                                   fs::create_directory(e.prefs.string() + ".bak");
                               },
                               "error: Cannot create file {prefs}.bak"},
                      // A link at the copy's name is replaced as a name, never written through; the dry run agrees.
                      EdgeCase{"copyIsALink",
                               [](TEdge& e) {
                                   Drive(e);
                                   WriteRaw(e.root / "victim", "precious");
                                   fs::create_symlink(e.root / "victim", e.prefs.string() + ".bak");
                               },
                               "patch"},
                      // A drive mounted on the profile folder after the search: its file is not the searched drive's.
                      EdgeCase{"folderMountedOverAfterTheSearch",
                               [](TEdge& e) {
                                   Drive(e);
                                   e.drive = VolumeOfFolder(e.root.string());
                                   MountTmpfs(e.prefs.parent_path());
                                   WriteRaw(e.prefs, Before);
                               },
                               "cannot change: not on the searched drive"},
                      EdgeCase{"fileMountedOverPrefsAfterTheSearch",
                               [](TEdge& e) {
                                   Drive(e);
                                   e.drive = VolumeOfFolder(e.root.string());
                                   MountTmpfs(e.top / "other");
                                   WriteRaw(e.top / "other" / "prefs.js", Before);
                                   BindFile(e.top / "other" / "prefs.js", e.prefs);
                               },
                               "cannot change: not on the searched drive"},
                      // Without a drive to hold it to, a file mounted over a name still cannot be replaced by a rename.
                      EdgeCase{"fileMountedOverPrefs",
                               [](TEdge& e) {
                                   Drive(e);
                                   WriteRaw(e.root / "other.js", Before);
                                   BindFile(e.root / "other.js", e.prefs);
                               },
                               "error: Cannot create file {prefs}"},
                      EdgeCase{"fileMountedOverTheCopy",
                               [](TEdge& e) {
                                   Drive(e);
                                   WriteRaw(e.root / "other.bak", "a copy");
                                   BindFile(e.root / "other.bak", e.prefs.string() + ".bak");
                               },
                               "error: Cannot create file {prefs}.bak"},
                      EdgeCase{"onTheSearchedDrive",
                               [](TEdge& e) {
                                   Drive(e);
                                   e.drive = VolumeOfFolder(e.root.string());
                               },
                               "patch"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- after the decision ----

namespace {

// A work list whose append, which comes between the decision and the first write, runs what happens then.
class TWorkWithAnEvent : public TMemoLines {
public:
    explicit TWorkWithAnEvent(std::function<void()> event) : event_(std::move(event)) {}
    void Add(const std::string& s) override
    {
        if (event_)
            std::exchange(event_, nullptr)();
        TMemoLines::Add(s);
    }

private:
    std::function<void()> event_;
};

}  // namespace

// The file system turns read-only between the decision and the write: the same reason, and nothing left.
TEST(PatchAfterTheDecision, ReadOnlyFileSystemMeanwhileIsStillCannotChange)
{
    if (const std::string why = WhyNoPrivateMounts(); !why.empty())
        GTEST_SKIP() << why;
    const fs::path top = FreshTestFolder("verdict");
    const std::string failure = InPrivateMounts([&]() -> std::string {
        TEdge e;
        e.top = top;
        Drive(e);
        const Snapshot before = SnapshotOf(e.root);
        TWorkWithAnEvent work([&] { privatemounts::Run("mount -o remount,ro " + Quoted(e.root.string())); });
        const std::string outcome = Outcome([&] { return PatchPrefsLines(work, e.prefs.string()); });
        if (outcome != "cannot change: read-only file system")
            return "the run says " + outcome;
        return Differences(before, SnapshotOf(e.root));
    });
    EXPECT_EQ(failure, "");
    fs::remove_all(top);
}

// ---- time stamps ----

// A dry run reads every file, yet leaves its access time as it was, even where every read would set it.
TEST(DryRun, LeavesTheAccessTimeAsItWas)
{
    if (const std::string why = WhyNoPrivateMounts(); !why.empty())
        GTEST_SKIP() << why;
    const fs::path top = FreshTestFolder("verdict");
    const std::string failure = InPrivateMounts([&]() -> std::string {
        TEdge e;
        e.top = top;
        Ext4Drive(e);
        privatemounts::Run("mount -o remount,strictatime " + Quoted(e.root.string()));
        const fs::path done = e.root / "done" / "prefs.js";
        WriteRaw(done, Line + "\n");
        const fs::path users = e.root / "users" / "prefs.js";
        WriteRaw(users, Before);
        Chown(users, Nobody, Nobody);
        std::string failures;
        for (const auto& reader :
             std::vector<std::pair<fs::path, uid_t>>{{e.prefs, 0}, {done, 0}, {users, 0}, {users, Nobody}}) {
            const fs::path& path = reader.first;
            const uid_t uid = reader.second;
            const struct timespec old[2] = {{1000000000, 0}, {UTIME_OMIT, 0}};
            ::utimensat(AT_FDCWD, path.c_str(), old, 0);
            const std::string outcome = OutcomeAs(uid, [&] {
                TMemoLines work;
                return PlanPrefsLines(work, path.string());
            });
            struct stat st {};
            ::stat(path.c_str(), &st);
            if (st.st_atim.tv_sec != 1000000000)
                failures += " " + path.string() + " as " + std::to_string(uid) + " (" + outcome + ");";
        }
        return failures.empty() ? "" : "access time changed:" + failures;
    });
    EXPECT_EQ(failure, "");
    fs::remove_all(top);
}
