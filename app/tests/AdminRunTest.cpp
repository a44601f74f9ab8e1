// The administrator's run of the real program: the way back (--unpatch and its dry run), a prefs.js given
// alone as an argument, and the system log's line for every file changed. Every tree is a tmpfs in a
// private mount namespace; the system log is a socket of the test's own at /dev/log there.
#include "PrivateMounts.h"
#include "ProfileHolder.h"
#include "ProgramRun.h"
#include "SystemLogForTests.h"
#include "TestFiles.h"
#include "Exceptions.h"
#include "prefspatch.h"
#include "prefsrun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testfiles::ReadRaw;
using testfiles::WriteRaw;
using namespace programrun;

const std::string Line(StartPageOffLine);

std::string Expect(bool holds, const std::string& what)
{
    return holds ? "" : what + "; ";
}

// The body in a child with private mounts and a tmpfs at Root; skipped where there can be none.
class PrivateTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string why = privatemounts::WhyNoPrivateMounts(); !why.empty())
            GTEST_SKIP() << why;
        root_ = testfiles::FreshTestFolder("unblurbed-admin");
    }
    void TearDown() override
    {
        if (!root_.empty())
            fs::remove_all(root_);
    }

    void InTree(const std::function<std::string(const fs::path& root)>& body) const
    {
        const fs::path root = root_;
        EXPECT_EQ(privatemounts::InPrivateMounts([&] {
                      privatemounts::MountTmpfs(root, "size=4m");
                      return body(root);
                  }),
                  "");
    }

    fs::path root_;
};

// ---- the way back over a tree ----

TEST_F(PrivateTree, UnpatchTakesOutTheLineAndItsDryRunWritesNothing)
{
    InTree([](const fs::path& root) {
        WriteRaw(root / "a" / "prefs.js", "a\n" + Line + "\nb\r\n");  // taken out, breaks as they were
        WriteRaw(root / "b" / "prefs.js", "// " + Line + "\n");       // inside a comment: kept, reported
        WriteRaw(root / "c" / "prefs.js", "user_pref(\"x\", 1);\n");  // nothing to take out
        WriteRaw(root / "d" / "prefs.js", "export let y;\n" + Line);  // program code
        WriteRaw(root / "e" / "prefs.js", Line + "\n");               // in use
        WriteRaw(root / "e" / ".parentlock", "");
        ProfileHolder browser((root / "e" / ".parentlock").string());
        const std::string rest =
            "not patched (setting inside other text left as it is): @/b/prefs.js\n"
            "not patched: @/c/prefs.js\n"
            "not changed (not a preference file): @/d/prefs.js\n";
        std::string d = Differs(RunProgram({"--list", "--unpatch", root.string()}), 3,
                                "unpatch: @/a/prefs.js\n" + rest + "in use: @/e/prefs.js\n", "", root);
        d += Expect(!fs::exists(root / "a" / "prefs.js.bak"), "the dry run wrote a copy");
        d += Differs(RunProgram({"--unpatch", root.string()}), 3,
                     "unpatched: @/a/prefs.js\n" + rest + "in use, not changed: @/e/prefs.js\n", "", root);
        d += Expect(ReadRaw(root / "a" / "prefs.js") == "a\nb\r\n", "a's bytes: " + ReadRaw(root / "a" / "prefs.js"));
        d += Expect(ReadRaw(root / "a" / "prefs.js.bak") == "a\n" + Line + "\nb\r\n", "a's copy");
        d += Expect(ReadRaw(root / "b" / "prefs.js") == "// " + Line + "\n", "b changed");
        d += Expect(ReadRaw(root / "e" / "prefs.js") == Line + "\n", "the profile in use changed");
        for (const char* folder : {"b", "c", "d", "e"})
            d += Expect(!fs::exists(root / folder / "prefs.js.bak"), std::string(folder) + " got a copy");
        browser.Exit();
        // The browser gone, a quiet run takes the last line out; a run after it finds nothing to take out.
        d += Differs(RunProgram({"--unpatch", "-q", root.string()}), 0, "", "", root);
        d += Expect(ReadRaw(root / "e" / "prefs.js").empty(), "e's line is still there");
        d += Differs(RunProgram({"--unpatch", "--json", (root / "a").string(), (root / "e").string()}), 0,
                     "{\"path\": \"@/a/prefs.js\", \"result\": \"not-patched\", \"reason\": null}\n"
                     "{\"path\": \"@/e/prefs.js\", \"result\": \"not-patched\", \"reason\": null}\n"
                     "{\"summary\": {\"patch\": 0, \"patched\": 0, \"already\": 0, \"in-use\": 0, \"not-changed\": 0, "
                     "\"failed\": 0, \"read-only\": 0, \"unpatch\": 0, \"unpatched\": 0, \"not-patched\": 2, "
                     "\"not-reached\": 0, "
                     "\"unreadable-folders\": 0, \"found\": true, \"folders\": [{\"path\": \"@/a\"}, {\"path\": "
                     "\"@/e\"}], \"status\": 0}}\n",
                     "", root);
        return d;
    });
}

// The way back meets the same wall as the patch: a read-only file system is reported, nothing written.
TEST_F(PrivateTree, UnpatchOnAReadOnlyFileSystemChangesNothing)
{
    InTree([](const fs::path& root) {
        WriteRaw(root / "ro" / "p" / "prefs.js", Line + "\n");
        privatemounts::BindMount(root / "ro", root / "ro", true);
        std::string d;
        for (const char* mode : {"--list", "--unpatch"})
            d += Differs(RunProgram({mode, "--unpatch", (root / "ro").string()}), 1, "",
                         "not changed (read-only file system): @/ro/p/prefs.js\n", root);
        return d + Expect(ReadRaw(root / "ro" / "p" / "prefs.js") == Line + "\n", "the file changed");
    });
}

// ---- a prefs.js given alone ----

struct FileCase {
    const char* name;
    std::function<void(const fs::path& root)> make;
    std::vector<std::string> arguments;  // "@" stands for the root
    int status;
    std::string out;
    std::string err;
};

void PrintTo(const FileCase& c, std::ostream* os)
{
    *os << c.name;
}

class FileArgument : public PrivateTree, public ::testing::WithParamInterface<FileCase> {};

TEST_P(FileArgument, IsHandledAloneOrRefused)
{
    const FileCase& c = GetParam();
    InTree([&c](const fs::path& root) {
        WriteRaw(root / "a" / "prefs.js", "a\n");
        WriteRaw(root / "b" / "prefs.js", "b\n");
        c.make(root);
        std::vector<std::string> arguments;
        for (const std::string& a : c.arguments)
            arguments.push_back(WithRoot(a, root));
        return Differs(RunProgram(arguments), c.status, c.out, c.err, root);
    });
}

void Nothing(const fs::path&) {}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileArgument,
    ::testing::Values(FileCase{"alone", Nothing, {"--list", "@/a/prefs.js"}, 0, "patch: @/a/prefs.js\n", ""},
                      FileCase{"anyLetterCase",
                               [](const fs::path& r) { fs::rename(r / "a" / "prefs.js", r / "a" / "Prefs.JS"); },
                               {"--patch", "@/a/Prefs.JS"},
                               0,
                               "patched: @/a/Prefs.JS\n",
                               ""},
                      FileCase{"throughALinkedFolder",
                               [](const fs::path& r) { fs::create_directory_symlink("a", r / "l"); },
                               {"--list", "@/l/prefs.js"},
                               0,
                               "patch: @/a/prefs.js\n",
                               ""},
                      FileCase{"amongFoldersOnce",
                               Nothing,
                               {"--list", "@/b", "@/a/prefs.js", "@/a"},
                               0,
                               "patch: @/b/prefs.js\npatch: @/a/prefs.js\n",
                               ""},
                      FileCase{"unpatched",
                               [](const fs::path& r) { WriteRaw(r / "a" / "prefs.js", "a\n" + Line + "\r\n"); },
                               {"--unpatch", "@/a/prefs.js"},
                               0,
                               "unpatched: @/a/prefs.js\n",
                               ""},
                      FileCase{"otherName",
                               [](const fs::path& r) { WriteRaw(r / "a" / "prefs.js.bak", ""); },
                               {"--patch", "@/a/prefs.js.bak"},
                               2,
                               "",
                               "unblurbed: @/a/prefs.js.bak: refused: not a file named prefs.js\n"},
                      FileCase{"linkToAFile",
                               [](const fs::path& r) {
                                   fs::create_directories(r / "l");
                                   fs::create_symlink("../a/prefs.js", r / "l" / "prefs.js");
                               },
                               {"--patch", "@/l/prefs.js"},
                               2,
                               "",
                               "unblurbed: @/l/prefs.js: refused: not a regular file (a link is not followed)\n"},
                      FileCase{"fifo",
                               [](const fs::path& r) {
                                   fs::create_directories(r / "f");
                                   ::mkfifo((r / "f" / "prefs.js").c_str(), 0644);
                               },
                               {"--list", "@/f/prefs.js"},
                               2,
                               "",
                               "unblurbed: @/f/prefs.js: refused: not a regular file (a link is not followed)\n"},
                      FileCase{"readOnlyFile",
                               [](const fs::path& r) { fs::permissions(r / "a" / "prefs.js", fs::perms::owner_read); },
                               {"--patch", "@/a/prefs.js"},
                               2,
                               "",
                               "unblurbed: @/a/prefs.js: refused: read-only, left alone as a search would leave it\n"},
                      FileCase{"readOnlyFileSystem",
                               [](const fs::path& r) { privatemounts::BindMount(r / "a", r / "a", true); },
                               {"--patch", "@/a/prefs.js"},
                               2,
                               "",
                               "unblurbed: @/a/prefs.js: refused: on a read-only file system\n"},
                      FileCase{"missing",
                               Nothing,
                               {"--patch", "@/gone/prefs.js"},
                               1,
                               "",
                               "unblurbed: @/gone/prefs.js: not a folder that can be searched\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the system log ----

// A socket of the test's own at /dev/log, over a /dev of its own in this mount namespace, which keeps the
// few devices a program may open.
int OwnSystemLog(const fs::path& root)
{
    const fs::path old = root / "dev";
    privatemounts::BindMount("/dev", old);
    privatemounts::MountTmpfs("/dev");
    for (const char* device : {"null", "zero", "full", "random", "urandom"}) {
        const fs::path at = fs::path("/dev") / device;
        WriteRaw(at, "");
        if (::mount((old / device).c_str(), at.c_str(), nullptr, MS_BIND, nullptr) != 0)
            throw std::runtime_error("bind " + at.string());
    }
    const int log = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "/dev/log");
    if (log < 0 || ::bind(log, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("no socket at /dev/log");
    privatemounts::ProgramHasOwnSystemLog() = true;
    return log;
}

// The lines the log got since last asked, without what syslog(3) puts before the message: it is checked
// once here to say facility LOG_USER, level notice and the ident "unblurbed" with the process id.
std::vector<std::string> LoggedLines(int log, std::string& failure)
{
    std::vector<std::string> lines;
    char buffer[8192];
    for (ssize_t n; (n = ::recv(log, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;) {
        const std::string line(buffer, size_t(n));
        const size_t ident = line.find(" unblurbed[");
        const size_t message = line.find("]: ", ident);
        if (!line.starts_with("<13>") || ident == std::string::npos || message == std::string::npos)
            failure += "not the program's notice: [" + line + "]; ";
        else
            lines.push_back(line.substr(message + 3));
    }
    return lines;
}

TEST_F(PrivateTree, EveryFileChangedIsNamedInTheSystemLogAndADryRunLogsNothing)
{
    InTree([](const fs::path& root) {
        const int log = OwnSystemLog(root);
        WriteRaw(root / "a" / "prefs.js", "a\n");
        WriteRaw(root / "b\x1b[31m" / "prefs.js", "");
        WriteRaw(root / "c" / "prefs.js", Line + "\n");  // already: only read
        std::string d;
        RunProgram({"--list", root.string()});
        RunProgram({"--list", "--unpatch", root.string()});
        if (const auto lines = LoggedLines(log, d); !lines.empty())
            d += "a dry run logged " + lines.front() + "; ";
        RunProgram({"--patch", "-q", root.string()});
        const std::vector<std::string> patched = LoggedLines(log, d);
        const std::vector<std::string> expected = {WithRoot("patched: @/a/prefs.js", root),
                                                   WithRoot("patched: @/b\\x1b[31m/prefs.js", root)};
        d += Expect(patched == expected, "patched lines: " + std::to_string(patched.size()));
        RunProgram({"--unpatch", "--json", root.string()});
        const std::vector<std::string> unpatched = LoggedLines(log, d);
        d += Expect(unpatched == std::vector<std::string>{WithRoot("unpatched: @/a/prefs.js", root),
                                                          WithRoot("unpatched: @/b\\x1b[31m/prefs.js", root),
                                                          WithRoot("unpatched: @/c/prefs.js", root)},
                    "unpatched lines: " + std::to_string(unpatched.size()));
        ::close(log);
        return d;
    });
}

// The window's run and the command line's share the pass that logs: each file changed by it, and only those.
TEST_F(PrivateTree, ThePassBothFrontEndsShareLogsEachFileItChanged)
{
    InTree([](const fs::path& root) {
        const int log = OwnSystemLog(root);
        const TRealSystemLog realLog;  // the in-process pass writes to it, as the programs do
        TStringList found;
        for (const char* name : {"patched", "already", "unpatched", "inuse", "failed"})
            found.Add((root / name / "prefs.js").string());
        const auto outcome = [](const std::string& path, const std::optional<TVolumeId>&) -> uint8_t {
            if (path.find("/failed/") != std::string::npos)
                throw EFCreateError(path);
            return path.find("/patched/") != std::string::npos     ? PrefsPatched
                   : path.find("/already/") != std::string::npos   ? PrefsAlreadyUnblurbed
                   : path.find("/unpatched/") != std::string::npos ? PrefsUnpatchedKept
                                                                   : PrefsInUse;
        };
        std::string d;
        TPrefsRun(found, true).Pass(outcome, [](const TFileResult&) {});
        if (const auto lines = LoggedLines(log, d); !lines.empty())
            d += "a dry run logged " + lines.front() + "; ";
        TPrefsRun(found, false).Pass(outcome, [](const TFileResult&) {});
        const std::vector<std::string> expected = {
            WithRoot("patched: @/patched/prefs.js", root),
            WithRoot("unpatched (setting inside other text left as it is): @/unpatched/prefs.js", root)};
        d += Expect(LoggedLines(log, d) == expected, "not the lines of the files changed");
        ::close(log);
        return d;
    });
}

// A test changes nothing on the machine: a run in the test's own process, and the program a test starts,
// reach no system log (here the test's own socket stands for the machine's) unless the test is one of the log.
TEST_F(PrivateTree, TestsOtherThanThoseOfTheLogLogNothing)
{
    InTree([](const fs::path& root) {
        const int log = OwnSystemLog(root);
        privatemounts::ProgramHasOwnSystemLog() = false;  // as in every other test
        WriteRaw(root / "a" / "prefs.js", "a\n");
        TStringList found;
        found.Add((root / "a" / "prefs.js").string());
        TPrefsRun(found, false)
            .Pass([](const std::string&, const std::optional<TVolumeId>&) -> uint8_t { return PrefsPatched; },
                  [](const TFileResult&) {});
        std::string d = Differs(RunProgram({"--patch", root.string()}), 0, "patched: @/a/prefs.js\n", "", root);
        if (const auto lines = LoggedLines(log, d); !lines.empty())
            d += "logged " + lines.front() + "; ";
        ::close(log);
        return d;
    });
}

// ---- a real Thunderbird reads the line, and after the way back its default ----

// Thunderbird started headless on a profile of its own, stopped when this goes.
class Thunderbird {
public:
    Thunderbird(const fs::path& profile, const fs::path& home)
    {
        pid_ = ::fork();
        if (pid_ == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::setenv("HOME", home.c_str(), 1);
            for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
                ::unsetenv(name);
            ::execlp("thunderbird", "thunderbird", "--headless", "--no-remote", "--profile", profile.c_str(), nullptr);
            ::_exit(127);
        }
    }
    ~Thunderbird() { Stop(); }
    Thunderbird(const Thunderbird&) = delete;
    Thunderbird& operator=(const Thunderbird&) = delete;

    // Asks it to end as a desktop's logout does, and waits until it has.
    void Stop()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

// Waits until the condition holds, at most a minute; says whether it came.
bool Within(const std::function<bool()>& condition)
{
    for (int i = 0; i < 600; ++i) {
        if (condition())
            return true;
        ::usleep(100'000);
    }
    return false;
}

bool ThunderbirdInstalled()
{
    return std::system("command -v thunderbird >/dev/null 2>&1") == 0;
}

// Thunderbird writes prefs.js anew from the preferences it holds, each with a value of the user's own:
// after the patch it keeps the line (it read the setting as false), after the way back the setting is not
// there (it holds its default). The stale version of the start page it meets each time makes sure that it
// writes the file both times.
TEST_F(PrivateTree, ThunderbirdReadsTheSettingAndAfterUnpatchItsDefault)
{
    if (!ThunderbirdInstalled())
        GTEST_SKIP() << "thunderbird is not installed";
    InTree([](const fs::path& root) {
        privatemounts::MountTmpfs(root / "home", "size=256m");
        const fs::path profile = root / "home" / "profile";
        const fs::path prefs = profile / "prefs.js";
        const std::string stale = "user_pref(\"mailnews.start_page_override.mstone\", \"0\");\n";
        // Written by Thunderbird after it has read the file and set the start page's version to its own.
        const auto rewritten = [&] {
            const std::string text = ReadRaw(prefs);
            return text.starts_with("// Mozilla User Preferences") &&
                   text.find("\"mailnews.start_page_override.mstone\", \"0\"") == std::string::npos;
        };
        WriteRaw(prefs, stale);
        std::string d =
            Differs(RunProgram({"--patch", prefs.string()}), 0, "patched: " + prefs.string() + "\n", "", "");
        {
            Thunderbird thunderbird(profile, root / "home");
            d += Expect(Within(rewritten), "Thunderbird did not write prefs.js");
            d += Expect(Within([&] { return fs::is_symlink(profile / "lock"); }), "Thunderbird took no lock");
            d += Differs(RunProgram({"--list", "--unpatch", prefs.string()}), 3, "in use: " + prefs.string() + "\n", "",
                         "");
        }
        d += Expect(ReadRaw(prefs).find("\n" + Line + "\n") != std::string::npos, "Thunderbird dropped the line");
        d += Differs(RunProgram({"--unpatch", prefs.string()}), 0, "unpatched: " + prefs.string() + "\n", "", "");
        std::string withStale = stale;
        std::istringstream lines(ReadRaw(prefs));
        for (std::string line; std::getline(lines, line);)
            if (line.find("mailnews.start_page_override.mstone") == std::string::npos && !line.starts_with("//"))
                withStale += line + "\n";
        WriteRaw(prefs, withStale);
        {
            Thunderbird thunderbird(profile, root / "home");
            d += Expect(Within(rewritten), "Thunderbird did not write prefs.js again");
        }
        const std::string after = ReadRaw(prefs);
        d += Expect(after.find("mailnews.start_page.enabled") == std::string::npos, "the setting is back: " + after);
        return d;
    });
}

}  // namespace
