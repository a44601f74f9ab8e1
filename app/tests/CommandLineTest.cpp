// The program started from a terminal: help and version without a window, the hint without a display,
// the dry run (--list) and the run without a window (--patch) over a tree holding every kind of file.
#include "TestFiles.h"
#include "aboutunit.h"
#include "hauptunit.h"
#include "prefspatch.h"
#include "startup.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testfiles::ReadRaw;
using testfiles::WriteRaw;

struct Outcome {
    int status = -1;
    std::string out, err;
};

std::string ReadAll(int fd)
{
    std::string s;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        s.append(buffer, size_t(n));
    return s;
}

// Runs the program with the arguments, without any display in its environment (as over ssh), and
// collects what it prints. Output is small, so reading stdout then stderr cannot block it.
Outcome RunProgram(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& env = {})
{
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::close(out[0]);
        ::close(err[0]);
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            ::unsetenv(name);
        for (const auto& [name, value] : env)
            ::setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(UNBLURBED_PROGRAM)};
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(UNBLURBED_PROGRAM, argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    Outcome o;
    o.out = ReadAll(out[0]);
    o.err = ReadAll(err[0]);
    ::close(out[0]);
    ::close(err[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return o;
}

// ---- options that need no window ----

struct NoWindowCase {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string outStart;  // what standard output begins with
    std::string err;       // standard error, exactly
};

void PrintTo(const NoWindowCase& c, std::ostream* os)
{
    *os << c.name;
}

class NoWindowTest : public ::testing::TestWithParam<NoWindowCase> {};

TEST_P(NoWindowTest, AnswersWithoutDisplay)
{
    const NoWindowCase& c = GetParam();
    const Outcome o = RunProgram(c.arguments);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.out.substr(0, c.outStart.size()), c.outStart) << o.out;
    if (c.outStart.empty()) {
        EXPECT_EQ(o.out, "");
    }
    EXPECT_EQ(o.err, c.err);
}

const std::string Hint =
    "unblurbed: no display found; use --list to see what a run would do, or --patch to run without a window\n";

INSTANTIATE_TEST_SUITE_P(
    Options, NoWindowTest,
    ::testing::Values(
        NoWindowCase{"version", {"--version"}, 0, "unblurbed 1.1\n", ""},
        NoWindowCase{"version_short", {"-v"}, 0, "unblurbed 1.1\n", ""},
        NoWindowCase{"help", {"--help"}, 0, "Usage: " UNBLURBED_PROGRAM " [options] [FOLDER...]\n", ""},
        NoWindowCase{"help_short_before_other_options", {"-h", "--patch"}, 0, "Usage: ", ""},
        NoWindowCase{"no_display", {}, 2, "", Hint},
        NoWindowCase{
            "unknown_option", {"--lsit"}, 2, "", "unblurbed: Unknown option 'lsit'.\nTry 'unblurbed --help'.\n"},
        NoWindowCase{"both_runs",
                     {"--list", "--patch"},
                     2,
                     "",
                     "unblurbed: --list and --patch cannot be combined\nTry 'unblurbed --help'.\n"},
        NoWindowCase{"missing_folder",
                     {"--list", "/nonexistent/folder"},
                     1,
                     "",
                     "unblurbed: /nonexistent/folder: not a folder that can be searched\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NoWindowTest, HelpNamesEveryOption)
{
    const Outcome o = RunProgram({"--help"});
    for (const char* option : {"--help", "--version", "--list", "--patch", "FOLDER"})
        EXPECT_NE(o.out.find(option), std::string::npos) << option;
}

// ---- parsing ----

struct ParseCase {
    const char* name;
    std::vector<std::string> arguments;  // after the program's path
    TCommandLine::TMode mode;
    std::vector<std::string> folders;
};

void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.name;
}

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, ReadsModeAndFolders)
{
    std::vector<std::string> arguments{"unblurbed"};
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    const TCommandLine c = ParseCommandLine(arguments);
    EXPECT_EQ(c.Mode, GetParam().mode) << c.Error;
    if (c.Mode != TCommandLine::mdError) {
        EXPECT_EQ(c.Folders, GetParam().folders);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, ParseTest,
    ::testing::Values(
        ParseCase{"nothing", {}, TCommandLine::mdWindow, {}},
        ParseCase{"list_everywhere", {"--list"}, TCommandLine::mdList, {}},
        ParseCase{"list_folders_in_order", {"--list", "b", "a"}, TCommandLine::mdList, {"b", "a"}},
        ParseCase{"folders_before_option", {"x", "--patch", "y"}, TCommandLine::mdPatch, {"x", "y"}},
        ParseCase{"folder_like_option_after_dashes", {"--patch", "--", "-odd"}, TCommandLine::mdPatch, {"-odd"}},
        // a name that is not UTF-8 reaches the search byte for byte
        ParseCase{"folder_bytes_kept", {"--list", "caf\xe9"}, TCommandLine::mdList, {"caf\xe9"}},
        ParseCase{"help_wins", {"--list", "--help"}, TCommandLine::mdHelp, {}},
        ParseCase{"both", {"--patch", "--list"}, TCommandLine::mdError, {}},
        ParseCase{"unknown", {"--force"}, TCommandLine::mdError, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the dry run and the run without a window over one tree ----

const std::string Line(StartPageOffLine);

// Every entry under the folder with its bytes and its modification and change times.
std::map<std::string, std::string> Snapshot(const fs::path& root)
{
    std::map<std::string, std::string> snapshot;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        struct stat st {};
        ::lstat(entry.path().c_str(), &st);
        std::string state = std::to_string(st.st_mode) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                            std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(st.st_ctim.tv_sec) + "." +
                            std::to_string(st.st_ctim.tv_nsec);
        if (entry.is_regular_file())
            state += " " + ReadRaw(entry.path());
        snapshot[entry.path().string()] = state;
    }
    return snapshot;
}

class TreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = testfiles::FreshTestFolder("unblurbed-cli");
        WriteRaw(root / "a" / "prefs.js", "a\nb");                       // patched
        WriteRaw(root / "b" / "prefs.js", "  " + Line + " // off\r\n");  // holds the line already
        WriteRaw(root / "c" / "prefs.js", "export const x = 1;\n");      // program code
        WriteRaw(root / "d" / "prefs.js", "d\n");                        // its copy cannot be written
        fs::create_directories(root / "d" / "prefs.js.bak");
        WriteRaw(root / "e" / "prefs.js", "");     // patched, after the error
        WriteRaw(root / "f" / "prefs.js", "f\n");  // read-only: not even listed
        fs::permissions(root / "f" / "prefs.js", fs::perms::owner_read | fs::perms::group_read);
    }
    void TearDown() override { fs::remove_all(root); }

    std::string P(const char* folder) const { return (root / folder / "prefs.js").string(); }

    fs::path root;
};

TEST_F(TreeTest, ListSaysWhatARunWouldDoAndWritesNothing)
{
    const auto before = Snapshot(root);
    const Outcome o = RunProgram({"--list", root.string()});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "patch: " + P("a") + "\n" + "already unblurbed: " + P("b") + "\n" +
                         "program code, left alone: " + P("c") + "\n" + "error: " + P("d") + ": Cannot create file " +
                         P("d") + ".bak.\n" + "patch: " + P("e") + "\n");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(Snapshot(root), before);
}

TEST_F(TreeTest, PatchReportsEachFileAndStopsAtTheError)
{
    const auto untouched = ReadRaw(P("e"));
    const Outcome o = RunProgram({"--patch", root.string()});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "File " + P("a") + " is now unblurbed!\nNetscape is already unblurbed\n");
    EXPECT_EQ(o.err, "Cannot create file " + P("d") + ".bak.\n");
    const std::string patched = "a\r\nb\r\n" + Line;
    EXPECT_EQ(ReadRaw(P("a")), patched);
    EXPECT_EQ(ReadRaw(P("a") + ".bak"), patched);
    EXPECT_EQ(ReadRaw(P("d")), "d\n");
    EXPECT_EQ(ReadRaw(P("e")), untouched);
    EXPECT_FALSE(fs::exists(P("e") + ".bak"));
    EXPECT_FALSE(fs::exists(P("f") + ".bak"));
}

TEST_F(TreeTest, PatchWithoutErrorEndsReadyAndASecondRunFindsAllDone)
{
    fs::remove_all(root / "d");
    Outcome o = RunProgram({"--patch", root.string()});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "File " + P("a") + " is now unblurbed!\n" + "Netscape is already unblurbed\n" + "File " + P("e") +
                         " is now unblurbed!\n" + "Ready !\n");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(ReadRaw(P("e")), Line + "\r\n");

    o = RunProgram({"--list", root.string()});
    EXPECT_EQ(o.out, "already unblurbed: " + P("a") + "\n" + "already unblurbed: " + P("b") + "\n" +
                         "program code, left alone: " + P("c") + "\n" + "already unblurbed: " + P("e") + "\n");
}

TEST_F(TreeTest, FoldersAreSearchedInTheOrderGivenAndNothingFoundIsSaid)
{
    Outcome o = RunProgram({"--list", (root / "e").string(), (root / "a").string()});
    EXPECT_EQ(o.out, "patch: " + P("e") + "\n" + "patch: " + P("a") + "\n");

    o = RunProgram({"--patch", (root / "c").string()});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "Netscape was not found.\nReady !\n");
}

TEST_F(TreeTest, RelativeFolderIsListedWithFullPaths)
{
    const fs::path here = fs::current_path();
    fs::current_path(root);
    const Outcome relative = RunProgram({"--list", "./a/"});
    fs::current_path(here);
    EXPECT_EQ(relative.out, "patch: " + P("a") + "\n");
}

// ---- the caption and --version tell the same version ----

TEST(VersionTest, CaptionShowsTheVersionThatVersionPrints)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    char name[] = "unblurbed";
    TApplication application(name);
    Application->Initialize();
    Application->CreateForm(MainForm);
    const std::string version = VersionLine().substr(std::string("unblurbed ").size());
    EXPECT_EQ(MainForm->Caption(), "Netscape - unblurbed ! V" + version);
}

}  // namespace
