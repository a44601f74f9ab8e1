// The program started from a terminal: help and version without a window, the hint without a display, the
// dry run (--list) and the run without a window (--patch) over trees holding every kind of file, as tables of
// command lines with their exit status, standard output and standard error; the JSON report read back by
// Python's own parser; a report that cannot be written; folders the walk leaves out.
#include "PrivateMounts.h"
#include "ProfileHolder.h"
#include "ProgramRun.h"
#include "RefusedCalls.h"
#include "TestFiles.h"
#include "aboutunit.h"
#include "batchrun.h"
#include "hauptunit.h"
#include "prefspatch.h"
#include "startup.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/fanotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testfiles::ReadRaw;
using testfiles::WriteRaw;
using namespace programrun;

// ---- options that need no window ----

struct NoWindowCase {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string outStart;  // what standard output begins with
    std::string err;       // standard error, exactly
};

// GoogleTest finds this overload through the type's namespace and shows the row's name when a test
// fails; without it the struct would be printed as raw bytes.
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
    // substr stops at the end of a shorter output, so a missing text shows up as a failed
    // comparison and not as an exception.
    EXPECT_EQ(o.out.substr(0, c.outStart.size()), c.outStart) << o.out;
    // An empty prefix matches every output in the comparison above, so rows that expect silence on
    // standard output need this check of their own.
    if (c.outStart.empty()) {
        EXPECT_EQ(o.out, "");
    }
    EXPECT_EQ(o.err, c.err);
}

// The version, then the copyright and the licence, as the GNU coding standards lay them out.
const std::string VersionOutput =
    "unblurbed 1.1\n"
    "Copyright (C) 2026 The unblurbed developers\n"
    "License MIT: <https://opensource.org/license/mit>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// Expected when the program is started with no arguments and finds no display: it exits with
// status 2 and names the two modes that can do without one.
const std::string Hint =
    "unblurbed: no display found; use --list to see what a run would do, or --patch to run without a window\n";

INSTANTIATE_TEST_SUITE_P(
    Options, NoWindowTest,
    ::testing::Values(
        NoWindowCase{"version", {"--version"}, 0, VersionOutput, ""},
        NoWindowCase{"version_short", {"-v"}, 0, VersionOutput, ""},
        NoWindowCase{"help", {"--help"}, 0, "Usage: " UNBLURBED_PROGRAM " [options] [FOLDER|FILE...]\n", ""},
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
                     "unblurbed: /nonexistent/folder: not a folder that can be searched\n"},
        NoWindowCase{"file_as_folder",
                     {"--patch", "/proc/self/status"},
                     2,
                     "",
                     "unblurbed: /proc/self/status: refused: not a file named prefs.js\n"},
        NoWindowCase{
            "folder_without_a_run",
            {"/tmp"},
            2,
            "",
            "unblurbed: folders and files are taken only with --list, --patch or --unpatch\nTry 'unblurbed --help'.\n"},
        NoWindowCase{"json_without_a_run",
                     {"--json"},
                     2,
                     "",
                     "unblurbed: --json is taken only with --list, --patch or --unpatch\nTry 'unblurbed --help'.\n"},
        // Qt's options go with the window alone.
        NoWindowCase{"qt_option_with_a_run",
                     {"--list", "-style", "fusion"},
                     2,
                     "",
                     "unblurbed: Unknown option 'style'.\nTry 'unblurbed --help'.\n"},
        NoWindowCase{"option_with_control_characters",
                     {"--\x1b[2J"},
                     2,
                     "",
                     "unblurbed: Unknown option '\\x1b[2J'.\nTry 'unblurbed --help'.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NoWindowTest, HelpNamesEveryOptionAndTheExitStatus)
{
    const Outcome o = RunProgram({"--help"});
    for (const char* option :
         {"--help", "--version", "--list", "--patch", "--json", "--quiet", "FOLDER", "Exit status"})
        EXPECT_NE(o.out.find(option), std::string::npos) << option;
    // Last, where to report bugs and the home page, the addresses of the About window.
    EXPECT_TRUE(
        o.out.ends_with("\n\nReport bugs to: info@pellinor.net\n"
                        "unblurbed home page: <https://www.pellinor.net/>\n"))
        << o.out;
}

// Qt takes its own options before the program reads the rest: -platform reaches Qt, and what is left is
// judged as ever (here a folder without a run).
TEST(NoWindowTest, QtOptionsReachQt)
{
    const Outcome o = RunProgram({"-platform", "offscreen", "/tmp"});
    EXPECT_EQ(o.status, 2);
    EXPECT_TRUE(o.err.ends_with(
        "unblurbed: folders and files are taken only with --list, --patch or --unpatch\nTry 'unblurbed --help'.\n"))
        << o.err;
}

// ---- the dry run and the run without a window over trees ----

const std::string Line(StartPageOffLine);
// An ordinary preference file without the line that a run adds, so a run has something to patch.
const std::string PrefsText = "user_pref(\"a\", 1);\n";

// Every entry under the folder with its bytes and its modification and change times.
std::map<std::string, std::string> Snapshot(const fs::path& root)
{
    // Two snapshots are equal only if the same paths exist with the same state, so files that were
    // added or removed show up as well as changed ones.
    std::map<std::string, std::string> snapshot;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        struct stat st {};
        ::lstat(entry.path().c_str(), &st);
        // The change time is included because programs cannot set it as they can the modification
        // time: a file rewritten with its old bytes and its old modification time would still
        // differ. Access times are left out, since reading is allowed. For a folder these times
        // also reveal a file that was created in it and deleted again.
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
        WriteRaw(root / "f" / "prefs.js", "f\n");  // read-only: named, and left alone
        fs::permissions(root / "f" / "prefs.js", fs::perms::owner_read | fs::perms::group_read);
    }
    void TearDown() override { fs::remove_all(root); }

    std::string P(const char* folder) const { return (root / folder / "prefs.js").string(); }
    // The read-only file, named as the search finds it, before the files it hands on are handled.
    std::string ReadOnly() const { return "read-only, left alone: " + P("f") + "\n"; }

    fs::path root;
};

TEST_F(TreeTest, ListSaysWhatARunWouldDoAndWritesNothing)
{
    const auto before = Snapshot(root);
    const Outcome o = RunProgram({"--list", root.string()});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, ReadOnly() + "patch: " + P("a") + "\n" + "already unblurbed: " + P("b") + "\n" +
                         "not changed (not a preference file): " + P("c") + "\n" + "patch: " + P("e") + "\n");
    EXPECT_EQ(o.err, "error: " + P("d") + ": Cannot create file " + P("d") + ".bak.\n");
    EXPECT_EQ(Snapshot(root), before);
}

TEST_F(TreeTest, PatchReportsEachFileAndGoesOnPastTheError)
{
    const Outcome o = RunProgram({"--patch", root.string()});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, ReadOnly() + "patched: " + P("a") + "\nalready unblurbed: " + P("b") +
                         "\nnot changed (not a preference file): " + P("c") + "\npatched: " + P("e") + "\n");
    EXPECT_EQ(o.err, "error: " + P("d") + ": Cannot create file " + P("d") + ".bak.\n");
    const std::string patched = "a\r\nb\r\n" + Line;
    EXPECT_EQ(ReadRaw(P("a")), patched);
    EXPECT_EQ(ReadRaw(P("a") + ".bak"), patched);
    EXPECT_EQ(ReadRaw(P("d")), "d\n");
    EXPECT_EQ(ReadRaw(P("e")), Line + "\r\n");
    EXPECT_EQ(ReadRaw(P("e") + ".bak"), Line + "\r\n");
    EXPECT_FALSE(fs::exists(P("f") + ".bak"));
}

TEST_F(TreeTest, PatchWithoutErrorEndsWithStatusZeroAndASecondRunFindsAllDone)
{
    fs::remove_all(root / "d");
    Outcome o = RunProgram({"--patch", root.string()});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, ReadOnly() + "patched: " + P("a") + "\n" + "already unblurbed: " + P("b") + "\n" +
                         "not changed (not a preference file): " + P("c") + "\n" + "patched: " + P("e") + "\n");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(ReadRaw(P("e")), Line + "\r\n");

    o = RunProgram({"--list", root.string()});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, ReadOnly() + "already unblurbed: " + P("a") + "\n" + "already unblurbed: " + P("b") + "\n" +
                         "not changed (not a preference file): " + P("c") + "\n" + "already unblurbed: " + P("e") +
                         "\n");
}

TEST_F(TreeTest, FoldersAreSearchedInTheOrderGivenAndNothingFoundIsSaid)
{
    // The order given wins over the order of names: e comes out before a.
    Outcome o = RunProgram({"--list", (root / "e").string(), (root / "a").string()});
    EXPECT_EQ(o.out, "patch: " + P("e") + "\n" + "patch: " + P("a") + "\n");

    o = RunProgram({"--patch", (root / "c").string()});
    EXPECT_EQ(o.status, 0);
    // A prefs.js that is not a preference file gets its line in the report but does not count as a
    // find, so the closing message still appears, with status 0.
    EXPECT_EQ(o.out, "not changed (not a preference file): " + P("c") + "\nNetscape was not found.\n");
}

TEST_F(TreeTest, RelativeFolderIsListedWithFullPaths)
{
    const fs::path here = fs::current_path();
    // The child inherits the working folder, which is how "./a/" gets its meaning. It belongs to
    // the whole test process, so it is put back at once; otherwise TearDown would remove the
    // folder the process is standing in.
    fs::current_path(root);
    const Outcome relative = RunProgram({"--list", "./a/"});
    fs::current_path(here);
    EXPECT_EQ(relative.out, "patch: " + P("a") + "\n");
}

// --list /srv /srv/profiles: every file once, whatever the folders given.
TEST_F(TreeTest, OverlappingFoldersReportEachFileOnce)
{
    fs::remove_all(root / "d");
    const Outcome o = RunProgram({"--list", (root / "a").string(), root.string(), (root / "e").string()});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, ReadOnly() + "patch: " + P("a") + "\n" + "already unblurbed: " + P("b") + "\n" +
                         "not changed (not a preference file): " + P("c") + "\n" + "patch: " + P("e") + "\n");
}

// /home -> var/home, as on some desktops: the link given is followed once, and the files are named by the
// real folder they are in.
TEST_F(TreeTest, LinkedFolderArgumentIsSearchedAsTheFolderItNames)
{
    // The target is relative, and a link's target is resolved from the folder holding the link, so
    // this points to root/a.
    fs::create_directory_symlink("a", root / "linked");
    // Resolved as a whole, because the test folder itself may be reached through a link.
    const std::string real = fs::canonical(root / "a").string();
    const Outcome o = RunProgram({"--patch", (root / "linked").string()});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "patched: " + real + "/prefs.js\n");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(ReadRaw(P("a")), "a\r\nb\r\n" + Line);
}

// The report goes to a full disk: that is an error, said on standard error.
TEST_F(TreeTest, ReportThatCannotBeWrittenIsAnError)
{
    for (const char* mode : {"--list", "--patch"}) {
        // Opening /dev/full works, but each write to it fails for lack of space. The file in b
        // already holds the line, so --patch has nothing to change and the report is the only
        // thing that can fail.
        const Outcome o = RunCommand(UNBLURBED_PROGRAM, {mode, (root / "b").string()}, {}, "", "/dev/full");
        EXPECT_EQ(o.status, 1) << mode;
        EXPECT_EQ(o.err, "unblurbed: the report could not be written: No space left on device\n") << mode;
    }
    const Outcome json =
        RunCommand(UNBLURBED_PROGRAM, {"--list", "--json", (root / "c").string()}, {}, "", "/dev/full");
    EXPECT_EQ(json.status, 1);
}

// ---- exit status and report lines for every kind of tree ----

enum TreeFile { tfPrefs, tfDone, tfCode, tfInUse, tfBlockedCopy, tfReadOnly };

// Describes a small tree and what a run over it must print. The root differs from run to run, so
// the expected texts carry "@" in its place and WithRoot fills it in.
struct StatusCase {
    const char* name;
    std::vector<std::pair<std::string, TreeFile>> tree;  // folder and what its prefs.js is
    std::vector<std::string> options;                    // the tree's root is given after them
    int status;
    std::string out;  // "@" stands for the tree's root
    std::string err;
};

void PrintTo(const StatusCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExitStatus : public ::testing::TestWithParam<StatusCase> {
protected:
    void SetUp() override { root_ = testfiles::FreshTestFolder("unblurbed-status"); }
    void TearDown() override
    {
        // The holders go first, because the .parentlock files they were given lie in the tree that
        // is removed next.
        browsers_.clear();
        fs::remove_all(root_);
    }

    void Make(const std::string& folder, TreeFile kind)
    {
        const fs::path path = root_ / folder / "prefs.js";
        WriteRaw(path, kind == tfDone ? Line + "\r\n" : kind == tfCode ? "function f() {}\n" : PrefsText);
        if (kind == tfInUse)
            browsers_.push_back(std::make_unique<ProfileHolder>((root_ / folder / ".parentlock").string()));
        if (kind == tfBlockedCopy)
            fs::create_directories(path.string() + ".bak");
        if (kind == tfReadOnly)
            fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
    }

    std::string WithRoot(const std::string& text) const { return programrun::WithRoot(text, root_); }

    fs::path root_;
    std::vector<std::unique_ptr<ProfileHolder>> browsers_;
};

TEST_P(ExitStatus, SaysWhatIsLeftToDo)
{
    const StatusCase& c = GetParam();
    for (const auto& [folder, kind] : c.tree)
        Make(folder, kind);
    std::vector<std::string> arguments = c.options;
    arguments.push_back(root_.string());
    const Outcome o = RunProgram(arguments);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.out, WithRoot(c.out));
    EXPECT_EQ(o.err, WithRoot(c.err));
}

// The wording of a real run; the dry run says just "in use:", since it would not have changed the
// file anyway.
const std::string Held = "in use, not changed: @/held/prefs.js\n";

INSTANTIATE_TEST_SUITE_P(
    Trees, ExitStatus,
    ::testing::Values(
        StatusCase{"NothingThere", {}, {"--patch"}, 0, "Netscape was not found.\n", ""},
        StatusCase{"AllDone", {{"a", tfDone}}, {"--patch"}, 0, "already unblurbed: @/a/prefs.js\n", ""},
        StatusCase{"PatchedAndDone",
                   {{"a", tfPrefs}, {"b", tfDone}},
                   {"--patch"},
                   0,
                   "patched: @/a/prefs.js\nalready unblurbed: @/b/prefs.js\n",
                   ""},
        // Come back later: the profile in use is all that is left.
        StatusCase{"OnlyAProfileInUseLeft",
                   {{"a", tfPrefs}, {"held", tfInUse}},
                   {"--patch"},
                   3,
                   "patched: @/a/prefs.js\n" + Held,
                   ""},
        // The dry run gives the verdict a run would reach, and the status it would end with.
        StatusCase{"DryRunOfAProfileInUse",
                   {{"a", tfPrefs}, {"held", tfInUse}},
                   {"--list"},
                   3,
                   "patch: @/a/prefs.js\nin use: @/held/prefs.js\n",
                   ""},
        StatusCase{"AnErrorOutweighsAProfileInUse",
                   {{"held", tfInUse}, {"x", tfBlockedCopy}},
                   {"--patch"},
                   1,
                   Held,
                   "error: @/x/prefs.js: Cannot create file @/x/prefs.js.bak.\n"},
        StatusCase{
            "QuietSaysNothingButTheStatus", {{"a", tfPrefs}, {"held", tfInUse}}, {"--patch", "--quiet"}, 3, "", ""},
        StatusCase{"QuietNotFound", {{"c", tfCode}}, {"-q", "--list"}, 0, "", ""},
        StatusCase{"QuietStillGivesErrors",
                   {{"a", tfDone}, {"x", tfBlockedCopy}},
                   {"--list", "-q"},
                   1,
                   "",
                   "error: @/x/prefs.js: Cannot create file @/x/prefs.js.bak.\n"},
        // A read-only prefs.js is how some administrators lock a profile: named, left alone, no error, and
        // never "not found".
        StatusCase{"OnlyAReadOnlyFile",
                   {{"locked", tfReadOnly}},
                   {"--patch"},
                   0,
                   "read-only, left alone: @/locked/prefs.js\n",
                   ""},
        StatusCase{"ReadOnlyInJson",
                   {{"locked", tfReadOnly}},
                   {"--list", "--json"},
                   0,
                   "{\"path\": \"@/locked/prefs.js\", \"result\": \"read-only\", \"reason\": null}\n"
                   "{\"summary\": {\"patch\": 0, \"patched\": 0, \"already\": 0, \"in-use\": 0, \"not-changed\": 0, "
                   "\"failed\": 0, \"read-only\": 1, \"not-reached\": 0, \"unreadable-folders\": 0, \"found\": true, "
                   "\"folders\": [{\"path\": \"@\"}], \"status\": 0}}\n",
                   ""},
        StatusCase{"QuietLeavesReadOnlyOut", {{"locked", tfReadOnly}}, {"--patch", "-q"}, 0, "", ""},
        // A name can neither move the terminal's cursor nor forge a line of its own.
        StatusCase{"ControlCharactersInAPathAreEscaped",
                   {{"x\x1b[2J\tpatched: \\y", tfPrefs}},
                   {"--list"},
                   0,
                   "patch: @/x\\x1b[2J\\tpatched: \\\\y/prefs.js\n",
                   ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the JSON report, read back by Python's own parser ----

// Each JSON line as Python reads it: the result, the path from its exact bytes, the reason; and the summary.
const char* const ReadJson = R"(
import json, sys
for line in sys.stdin.buffer.read().decode("utf-8").splitlines():
    o = json.loads(line)
    if "summary" in o:
        s = o["summary"]
        print("summary", " ".join(k + "=" + json.dumps(v) for k, v in s.items() if k != "folders"))
        for f in s["folders"]:
            print("folder", f["path"])
        continue
    path = bytes.fromhex(o["path_bytes"]) if "path_bytes" in o else o["path"].encode()
    print(o["result"], path.decode("utf-8", "backslashreplace"), o["reason"], sorted(o))
)";

TEST(JsonReport, EveryFileAndTheSummaryReadBackByPython)
{
    const fs::path root = testfiles::FreshTestFolder("unblurbed-json");
    WriteRaw(root / "a" / "prefs.js", PrefsText);
    WriteRaw(root / "b" / "prefs.js", Line + "\r\n");
    WriteRaw(root / "c" / "prefs.js", "var x;\n");
    WriteRaw(root / "caf\xe9" / "prefs.js", PrefsText);  // a name that is not UTF-8
    WriteRaw(root / "held" / "prefs.js", PrefsText);
    WriteRaw(root / "quote\"\t\x1b" / "prefs.js", PrefsText);
    WriteRaw(root / "x" / "prefs.js", PrefsText);
    fs::create_directories(root / "x" / "prefs.js.bak");
    WriteRaw(root / "y" / "prefs.js", PrefsText);  // after the failed file: reached all the same
    auto browser = std::make_unique<ProfileHolder>((root / "held" / ".parentlock").string());
    const Outcome program = RunProgram({"--patch", "--json", root.string()});
    browser.reset();
    const Outcome python = RunCommand("python3", {"-c", ReadJson}, {}, program.out);
    const std::string r = root.string();
    fs::remove_all(root);

    EXPECT_EQ(program.status, 1);
    EXPECT_EQ(program.err, "error: " + r + "/x/prefs.js: Cannot create file " + r + "/x/prefs.js.bak.\n");
    EXPECT_EQ(python.err, "");
    const std::string keys = " ['path', 'reason', 'result']\n";
    EXPECT_EQ(python.out,
              "patched " + r + "/a/prefs.js None" + keys +      //
                  "already " + r + "/b/prefs.js None" + keys +  //
                  "not-changed " + r + "/c/prefs.js not a preference file" + keys + "patched " + r +
                  "/caf\\xe9/prefs.js None ['path', 'path_bytes', 'reason', 'result']\n" + "in-use " + r +
                  "/held/prefs.js None" + keys +                            //
                  "patched " + r + "/quote\"\t\x1b/prefs.js None" + keys +  //
                  "failed " + r + "/x/prefs.js Cannot create file " + r + "/x/prefs.js.bak" + keys + "patched " + r +
                  "/y/prefs.js None" + keys +
                  "summary patch=0 patched=4 already=1 in-use=1 not-changed=1 failed=1 read-only=0 not-reached=0 "
                  "unreadable-folders=0 found=true status=1\n"
                  "folder " +
                  r + "\n");
}

TEST(JsonReport, DryRunOfNothingFound)
{
    const fs::path root = testfiles::FreshTestFolder("unblurbed-json");
    const Outcome o = RunProgram({"--list", "--json", root.string(), root.string()});
    fs::remove_all(root);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out,
              "{\"summary\": {\"patch\": 0, \"patched\": 0, \"already\": 0, \"in-use\": 0, \"not-changed\": 0, "
              "\"failed\": 0, \"read-only\": 0, \"not-reached\": 0, \"unreadable-folders\": 0, \"found\": false, "
              "\"folders\": "
              "[{\"path\": \"" +
                  root.string() + "\"}, {\"path\": \"" + root.string() + "\"}], \"status\": 0}}\n");
}

// ---- folders the walk leaves out ----

// A finder whose walk meets, besides the tree, a folder of another drive and one it cannot read.
class FinderWithSkips : public TzkFindFile {
public:
    FinderWithSkips(std::vector<TSkipKind> kinds) : TzkFindFile(nullptr), kinds_(std::move(kinds)) {}
    // Reports the prepared folders through OnSkipPath first and then runs the real search.
    // Directory must be set by then, since the reported paths are built from it. The reason is
    // passed for both kinds, but the expected note about another drive does not show it.
    void Execute() override
    {
        for (const TSkipKind kind : kinds_)
            if (OnSkipPath)
                OnSkipPath(this, Directory + (kind == skOtherDrive ? "/media/usb/" : "/broken/"), kind,
                           "Input/output error");
        TzkFindFile::Execute();
    }

private:
    std::vector<TSkipKind> kinds_;
};

struct SkipCase {
    const char* name;
    std::vector<TSkipKind> kinds;
    bool quiet;
    int status;
    std::string out;  // "@" stands for the tree's root
    std::string err;
};

void PrintTo(const SkipCase& c, std::ostream* os)
{
    *os << c.name;
}

class SkippedFolders : public ::testing::TestWithParam<SkipCase> {};

TEST_P(SkippedFolders, AreNamedOnStandardError)
{
    const SkipCase& c = GetParam();
    const fs::path root = testfiles::FreshTestFolder("unblurbed-skip");
    FinderWithSkips finder(c.kinds);
    std::ostringstream out, err;
    // Called inside the test process, since a finder of the test's own can be handed over only
    // this way; the two string streams stand in for standard output and standard error.
    const int status = RunWithoutWindow({true, false, c.quiet, {root.string()}}, out, err, finder);
    // Has to come before the tree is removed, because fs::canonical fails for a path that does not
    // exist. The messages name the real folder, so the expected texts need the resolved path.
    const std::string r = fs::canonical(root).string();
    fs::remove_all(root);
    const auto withRoot = [&](std::string text) {
        for (size_t at; (at = text.find('@')) != std::string::npos;)
            text.replace(at, 1, r);
        return text;
    };
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(out.str(), withRoot(c.out));
    EXPECT_EQ(err.str(), withRoot(c.err));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SkippedFolders,
    ::testing::Values(SkipCase{"AnotherDriveIsANote",
                               {skOtherDrive},
                               false,
                               0,
                               "Netscape was not found.\n",
                               "not searched (another drive): @/media/usb/\n"},
                      SkipCase{"QuietLeavesTheNoteOut", {skOtherDrive}, true, 0, "", ""},
                      // A folder that could not be read may have held Netscape: not found is not said then.
                      SkipCase{"AnUnreadableFolderIsAnError",
                               {skUnreadable},
                               false,
                               1,
                               "",
                               "error: @/broken/: cannot be searched: Input/output error\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- drives that fail the run, and the traces a run leaves: never "not found" or "done" when it is not ----

// Each case mounts a drive of its own in a private mount namespace, makes its tree there and runs the
// program over it, with standard output and error read back.
// The sanitizers' run-time needs file handles of its own: it tests whether memory may be read through a
// pipe, and takes an object for broken where it cannot make one. A limit of a few handles then stops a
// sanitized program in its run-time, before the walk has anything to show.
#if defined(__SANITIZE_ADDRESS__)
constexpr int FewestOpenFilesOfTheRunTime = 8;
#else
constexpr int FewestOpenFilesOfTheRunTime = 0;
#endif

struct EdgeRunCase {
    const char* name;
    std::function<void(const fs::path& drive)> setup;  // the drive is mounted; the case makes its tree
    std::string mount;                                 // "tmpfs", or "ext4" (1 KiB blocks, damage allowed)
    std::vector<std::string> options;                  // the drive's root is given after them
    int openFiles;                                     // the limit on open files, or 0 for none
    std::function<std::string(const Outcome& o, const fs::path& drive)> check;  // "" when all is well
};

void PrintTo(const EdgeRunCase& c, std::ostream* os)
{
    *os << c.name;
}

// The output of a debugfs request on the image of a drive that is not mounted.
std::string Debugfs(const std::string& request, const fs::path& image)
{
    FILE* pipe = ::popen(
        ("debugfs -R " + privatemounts::Quoted(request) + " " + privatemounts::Quoted(image.string()) + " 2>/dev/null")
            .c_str(),
        "r");
    std::string out;
    char buffer[4096];
    for (size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    if (pipe)
        ::pclose(pipe);
    return out;
}

// The image a drive of ext4 is mounted from.
fs::path ImageOf(const fs::path& drive)
{
    return drive.string() + ".img";
}

// Unmounts the drive, overwrites the block `blockOf` finds in its image as a failing disk would give it
// back, and mounts it again, to go on past the errors it gives.
void DamageBlock(const fs::path& drive, const std::function<long(const fs::path& image)>& blockOf)
{
    using privatemounts::Quoted;
    privatemounts::Run("umount " + Quoted(drive.string()));
    const long block = blockOf(ImageOf(drive));
    if (block <= 0)
        throw std::runtime_error("no block to damage");
    {
        std::fstream disk(ImageOf(drive), std::ios::in | std::ios::out | std::ios::binary);
        disk.seekp(block * 1024);
        disk << std::string(1024, '\xaa');
    }
    privatemounts::Run("mount -o loop,errors=continue " + Quoted(ImageOf(drive).string()) + " " +
                       Quoted(drive.string()));
}

// A folder of many entries, so that its listing takes several blocks, the second of them damaged.
void DamagedFolder(const fs::path& drive, const std::string& name)
{
    for (int i = 0; i < 100; ++i)
        WriteRaw(drive / name / ("an entry with a rather long name " + std::to_string(i)), "");
    WriteRaw(drive / name / "prefs.js", PrefsText);
    DamageBlock(drive,
                [&](const fs::path& image) { return std::atol(Debugfs("bmap /" + name + " 1", image).c_str()); });
}

// A prefs.js written in pieces between the pieces of another file, so that its blocks lie apart and their
// list takes a block of its own; that block is damaged, and the file's text can no longer be read.
void DamagedFile(const fs::path& drive, const std::string& folder)
{
    const fs::path file = drive / folder / "prefs.js", filler = drive / folder / "filler";
    WriteRaw(file, "");
    const int a = ::open(file.c_str(), O_WRONLY), b = ::open(filler.c_str(), O_WRONLY | O_CREAT, 0644);
    std::string piece;
    while (piece.size() < 1100)
        piece += PrefsText;
    for (int i = 0; i < 40; ++i) {
        const bool written = ::write(a, piece.data(), piece.size()) == ssize_t(piece.size()) && ::fsync(a) == 0 &&
                             ::write(b, piece.data(), 1024) == 1024 && ::fsync(b) == 0;
        if (!written)
            throw std::runtime_error("cannot write the pieces");
    }
    ::close(a);
    ::close(b);
    fs::remove(filler);
    DamageBlock(drive, [&](const fs::path& image) {
        const std::string stat = Debugfs("stat /" + folder + "/prefs.js", image);
        const size_t at = stat.find("(ETB0):");
        return at == std::string::npos ? 0 : std::atol(stat.c_str() + at + 7);
    });
}

// Thirty profiles, each with a prefs.js at the top and one six folders down.
void ManyProfiles(const fs::path& drive)
{
    for (int i = 0; i < 30; ++i) {
        WriteRaw(drive / ("d" + std::to_string(i)) / "prefs.js", PrefsText);
        WriteRaw(drive / ("d" + std::to_string(i)) / "x/y/z/w/v/prefs.js", PrefsText);
    }
}

// Each prefs.js of ManyProfiles is on standard output, else a folder it is in is named on standard error
// as one that could not be opened; "not found" is never said, and the status is 1.
std::string EachFileListedOrItsFolderNamed(const Outcome& o, const fs::path& drive)
{
    std::string d = o.status == 1 ? "" : "status " + std::to_string(o.status) + "; ";
    if (o.out.find("Netscape was not found.") != std::string::npos)
        d += "says not found; ";
    for (int i = 0; i < 30; ++i) {
        for (const std::string below : {"", "x/y/z/w/v/"}) {
            const std::string folder = drive.string() + "/d" + std::to_string(i) + "/" + below;
            if (o.out.find("patch: " + folder + "prefs.js\n") != std::string::npos)
                continue;
            bool named = false;
            for (size_t cut = folder.find('/', drive.string().size() + 1); cut != std::string::npos;
                 cut = folder.find('/', cut + 1))
                named = named || o.err.find("error: " + folder.substr(0, cut + 1) +
                                            ": cannot be searched: Too many open files\n") != std::string::npos;
            if (!named)
                d += folder + "prefs.js neither listed nor its folder named; ";
        }
    }
    return d;
}

struct stat StatOf(const fs::path& p)
{
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st;
}

// The folders and files of the access time case, named rather than listed: a listing would read the folders.
std::vector<fs::path> TracedEntries(const fs::path& drive)
{
    return {drive,
            drive / "p",
            drive / "p" / "prefs.js",
            drive / "q",
            drive / "q" / "deeper",
            drive / "q" / "deeper" / "prefs.js"};
}

class EdgeRun : public ::testing::TestWithParam<EdgeRunCase> {
protected:
    void SetUp() override
    {
        if (const std::string why = privatemounts::WhyNoPrivateMounts(); !why.empty())
            GTEST_SKIP() << why;
        top_ = testfiles::FreshTestFolder("unblurbed-edge");
    }
    void TearDown() override
    {
        if (!top_.empty())
            fs::remove_all(top_);
    }

    fs::path top_;
};

TEST_P(EdgeRun, SaysWhatHappenedAndNothingElse)
{
    const EdgeRunCase& c = GetParam();
    if (c.openFiles > 0 && c.openFiles < FewestOpenFilesOfTheRunTime)
        GTEST_SKIP() << "a sanitized program needs more than " << c.openFiles << " open files for its run-time";
    const std::string failure = privatemounts::InPrivateMounts([&] {
        const fs::path drive = top_ / "drive";
        if (c.mount == "tmpfs") {
            // Every read sets the access time there, as on a file system mounted strictatime.
            privatemounts::MountTmpfs(drive);
            privatemounts::Run("mount -o remount,strictatime " + privatemounts::Quoted(drive.string()));
        } else {
            fs::create_directories(drive);
            const std::string image = privatemounts::Quoted(ImageOf(drive).string());
            privatemounts::Run("truncate -s 16M " + image + " && mkfs.ext4 -q -F -b 1024 " + image);
            privatemounts::Run("mount -o loop " + image + " " + privatemounts::Quoted(drive.string()));
        }
        c.setup(drive);
        std::vector<std::string> arguments = c.options;
        arguments.push_back(drive.string());
        if (c.openFiles == 0)
            return c.check(RunProgram(arguments), drive);
        // The limit is set by a shell that then becomes the program.
        arguments.insert(
            arguments.begin(),
            {"-c", "ulimit -n " + std::to_string(c.openFiles) + " && exec \"$0\" \"$@\"", UNBLURBED_PROGRAM});
        return c.check(RunCommand("/bin/sh", arguments), drive);
    });
    EXPECT_EQ(failure, "");
}

INSTANTIATE_TEST_SUITE_P(
    Drives, EdgeRun,
    ::testing::Values(
        // Twenty open files are enough for a whole run: the walk closes the folders it keeps and opens them
        // again when it needs them.
        EdgeRunCase{"twentyOpenFilesAreEnough",
                    ManyProfiles,
                    "tmpfs",
                    {"--list"},
                    20,
                    [](const Outcome& o, const fs::path& drive) {
                        size_t listed = 0;
                        for (size_t at = 0; (at = o.out.find("patch: ", at)) != std::string::npos; ++at)
                            ++listed;
                        return o.status == 0 && o.err.empty() && listed == 60
                                   ? std::string()
                                   : Differs(o, 0, std::to_string(listed) + " of 60 files listed", "", drive);
                    }},
        // Fewer than any walk can do with: a folder that cannot be opened is named, never taken for empty.
        EdgeRunCase{"tooFewOpenFilesIsAnErrorNeverNotFound",
                    ManyProfiles,
                    "tmpfs",
                    {"--list"},
                    5,
                    EachFileListedOrItsFolderNamed},
        // The only preference file is in a folder that cannot be read: no "not found" then.
        EdgeRunCase{"folderThatCannotBeReadIsAnError",
                    [](const fs::path& drive) {
                        WriteRaw(drive / "ok" / "prefs.js", "export const x = 1;\n");
                        DamagedFolder(drive, "damaged");
                    },
                    "ext4",
                    {"--patch"},
                    0,
                    [](const Outcome& o, const fs::path& drive) {
                        const std::string start = drive.string() + "/damaged/: cannot be searched: ";
                        return o.err.starts_with("error: " + start) && o.err.find('\n') == o.err.size() - 1
                                   ? Differs(o, 1, "not changed (not a preference file): @/ok/prefs.js\n", o.err, drive)
                                   : Differs(o, 1, "", "error: " + start + "...", drive);
                    }},
        EdgeRunCase{"fileThatCannotBeReadIsAnError",
                    [](const fs::path& drive) { DamagedFile(drive, "profile"); },
                    "ext4",
                    {"--patch"},
                    0,
                    [](const Outcome& o, const fs::path& drive) {
                        return Differs(o, 1, "", "error: @/profile/prefs.js: Cannot open file @/profile/prefs.js.\n",
                                       drive) +
                               (fs::exists(drive / "profile" / "prefs.js.bak") ? "a copy was made" : "");
                    }},
        // Root's run over every user: a file too large to hold and a folder where the copy goes are each
        // an error of that file alone; the run goes on, and the file after them is patched.
        EdgeRunCase{"oneUsersFileNeverStopsTheRun",
                    [](const fs::path& drive) {
                        WriteRaw(drive / "a" / "prefs.js", "");
                        fs::resize_file(drive / "a" / "prefs.js", (std::uintmax_t{1} << 30) + 1);
                        WriteRaw(drive / "b" / "prefs.js", PrefsText);
                        fs::create_directories(drive / "b" / "prefs.js.bak");
                        WriteRaw(drive / "c" / "prefs.js", PrefsText);
                    },
                    "tmpfs",
                    {"--patch"},
                    0,
                    [](const Outcome& o, const fs::path& drive) {
                        std::string d = Differs(o, 1, "patched: @/c/prefs.js\n",
                                                "error: @/a/prefs.js: Text exceeds memo capacity.\n"
                                                "error: @/b/prefs.js: Cannot create file @/b/prefs.js.bak.\n",
                                                drive);
                        if (fs::file_size(drive / "a" / "prefs.js") != (std::uintmax_t{1} << 30) + 1 ||
                            fs::exists(drive / "a" / "prefs.js.bak"))
                            d += "the large file was touched; ";
                        if (ReadRaw(drive / "b" / "prefs.js") != PrefsText ||
                            !fs::is_empty(drive / "b" / "prefs.js.bak"))
                            d += "the file beside the folder was touched; ";
                        for (const std::string file : {"prefs.js", "prefs.js.bak"})
                            if (ReadRaw(drive / "c" / file) != "user_pref(\"a\", 1);\r\n" + Line + "\r\n")
                                d += "c/" + file + " is not the patched text; ";
                        return d;
                    }},
        // A name holding a line break cannot be a line of the found-file list: the folder is named, escaped,
        // and the files beside it are patched.
        EdgeRunCase{"nameWithALineBreakIsNamed",
                    [](const fs::path& drive) {
                        WriteRaw(drive / "a\nb" / "prefs.js", PrefsText);
                        WriteRaw(drive / "c\r" / "prefs.js", PrefsText);
                        WriteRaw(drive / "d" / "prefs.js", PrefsText);
                        WriteRaw(drive / "d" / "notes\n.txt", "");  // neither a folder nor a match
                    },
                    "tmpfs",
                    {"--patch"},
                    0,
                    [](const Outcome& o, const fs::path& drive) {
                        std::string d = Differs(o, 1, "patched: @/d/prefs.js\n",
                                                "not searched: the name holds a line break: @/a\\nb\n"
                                                "not searched: the name holds a line break: @/c\\r\n",
                                                drive);
                        if (o.err.size() > 1 && ReadRaw(drive / "a\nb" / "prefs.js") != PrefsText)
                            d += "the file below the name was touched; ";
                        return d;
                    }},
        // prefs.js and Prefs.js are two files of one folder: each is patched, each with its own copy.
        EdgeRunCase{"namesThatDifferOnlyInCaseAreEachPatched",
                    [](const fs::path& drive) {
                        WriteRaw(drive / "p" / "prefs.js", PrefsText);
                        WriteRaw(drive / "p" / "Prefs.js", "user_pref(\"b\", 2);\n");
                    },
                    "tmpfs",
                    {"--patch"},
                    0,
                    [](const Outcome& o, const fs::path& drive) {
                        std::string d = Differs(o, 0, "patched: @/p/Prefs.js\npatched: @/p/prefs.js\n", "", drive);
                        for (const auto& [name, text] :
                             {std::pair<std::string, std::string>{"prefs.js", "user_pref(\"a\", 1);\r\n"},
                              {"Prefs.js", "user_pref(\"b\", 2);\r\n"}})
                            for (const std::string& file : {name, name + ".bak"})
                                if (ReadRaw(drive / "p" / file) != text + Line + "\r\n")
                                    d += file + " is not its own patched text; ";
                        return d;
                    }},
        // A dry run reads every folder and every file, and leaves their access times as they were.
        EdgeRunCase{"dryRunLeavesTheAccessTimes",
                    [](const fs::path& drive) {
                        WriteRaw(drive / "p" / "prefs.js", PrefsText);
                        WriteRaw(drive / "q" / "deeper" / "prefs.js", Line + "\n");
                        const struct timespec old[2] = {{1000000000, 0}, {UTIME_OMIT, 0}};
                        for (const fs::path& p : TracedEntries(drive))
                            ::utimensat(AT_FDCWD, p.c_str(), old, 0);
                    },
                    "tmpfs",
                    {"--list"},
                    0,
                    [](const Outcome& o, const fs::path& drive) {
                        std::string d =
                            Differs(o, 0, "patch: @/p/prefs.js\nalready unblurbed: @/q/deeper/prefs.js\n", "", drive);
                        for (const fs::path& p : TracedEntries(drive))
                            if (StatOf(p).st_atim.tv_sec != 1000000000)
                                d += p.string() + " was read with its access time set; ";
                        return d;
                    }},
        // Locked by its administrator: left alone with its reason, like a file on a read-only drive.
        EdgeRunCase{"appendOnlyFileIsLeftAlone",
                    [](const fs::path& drive) {
                        WriteRaw(drive / "p" / "prefs.js", PrefsText);
                        privatemounts::Run("chattr +a " + privatemounts::Quoted((drive / "p" / "prefs.js").string()));
                    },
                    "ext4",
                    {"--patch"},
                    0,
                    [](const Outcome& o, const fs::path& drive) {
                        const std::string d = Differs(o, 1, "", "not changed (append-only): @/p/prefs.js\n", drive);
                        return ReadRaw(drive / "p" / "prefs.js") == PrefsText &&
                                       !fs::exists(drive / "p" / "prefs.js.bak")
                                   ? d
                                   : d + "the file was changed; ";
                    }},
        EdgeRunCase{
            "textWithNulBytesIsLeftAlone",
            [](const fs::path& drive) { WriteRaw(drive / "p" / "prefs.js", std::string("u\0s\0e\0r\0\n\0", 10)); },
            "tmpfs",
            {"--patch"},
            0,
            [](const Outcome& o, const fs::path& drive) {
                const std::string d = Differs(o, 1, "", "not changed (not a text file): @/p/prefs.js\n", drive);
                return ReadRaw(drive / "p" / "prefs.js") == std::string("u\0s\0e\0r\0\n\0", 10) &&
                               !fs::exists(drive / "p" / "prefs.js.bak")
                           ? d
                           : d + "the file was changed; ";
            }},
        // What a run killed outright left beside the file it was patching: its own pattern and owner only.
        EdgeRunCase{"leftoverOfAKilledRunIsRemovedAndNamed",
                    [](const fs::path& drive) {
                        WriteRaw(drive / "p" / "prefs.js", PrefsText);
                        WriteRaw(drive / "p" / ".prefs.js.unblurbed-Ab3xYz", "half a text");
                        WriteRaw(drive / "p" / ".prefs.js.bak.unblurbed-0Qw9ZZ", "half a copy");
                        WriteRaw(drive / "p" / ".prefs.js.unblurbed-Ab3xY", "not of the pattern");
                        WriteRaw(drive / "p" / ".prefs.js.unblurbed-nobody", "another user's");
                        if (::chown((drive / "p" / ".prefs.js.unblurbed-nobody").c_str(), 65534, 65534) != 0)
                            throw std::runtime_error("chown");
                        fs::create_symlink("prefs.js", drive / "p" / ".prefs.js.unblurbed-linked");
                    },
                    "tmpfs",
                    {"--patch"},
                    0,
                    [](const Outcome& o, const fs::path& drive) {
                        const std::set<std::string> err = {
                            "removed a leftover temporary file: @/p/.prefs.js.unblurbed-Ab3xYz",
                            "removed a leftover temporary file: @/p/.prefs.js.bak.unblurbed-0Qw9ZZ"};
                        std::set<std::string> said;
                        std::istringstream lines(o.err);
                        for (std::string line; std::getline(lines, line);)
                            said.insert(line);
                        std::string d = Differs(o, 0, "patched: @/p/prefs.js\n", o.err, drive);
                        for (const std::string& line : err)
                            if (!said.contains(WithRoot(line, drive)))
                                d += "not said: " + line + "; ";
                        if (said.size() != err.size())
                            d += "standard error \"" + o.err + "\"; ";
                        std::set<std::string> left;
                        for (const auto& e : fs::directory_iterator(drive / "p"))
                            left.insert(e.path().filename().string());
                        if (left != std::set<std::string>{"prefs.js", "prefs.js.bak", ".prefs.js.unblurbed-Ab3xY",
                                                          ".prefs.js.unblurbed-nobody", ".prefs.js.unblurbed-linked"})
                            d += "other files left than the patched ones and those not the run's own; ";
                        return d;
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a browser that saves while the run reads ----

// Holds the first read of `prefs` by another process (fanotify's permission events) until a new file has
// been renamed over its name, as a browser saves its preferences: the run then reads a file that is no
// longer at the name, every time, with no race to win.
class TSaveDuringRead {
public:
    TSaveDuringRead(const fs::path& prefs, const std::string& saved)
        : prefs_(prefs),
          saved_(saved),
          events_(::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY)),
          stop_(::eventfd(0, EFD_CLOEXEC))
    {
        if (events_ < 0 || stop_ < 0 ||
            ::fanotify_mark(events_, FAN_MARK_ADD, FAN_ACCESS_PERM, AT_FDCWD, prefs.c_str()) != 0)
            throw std::runtime_error(std::string("fanotify: ") + std::strerror(errno));
        thread_ = std::thread([this] { Serve(); });
    }
    ~TSaveDuringRead()
    {
        const uint64_t one = 1;
        (void)!::write(stop_, &one, sizeof one);
        thread_.join();
        ::close(events_);
        ::close(stop_);
    }
    TSaveDuringRead(const TSaveDuringRead&) = delete;
    TSaveDuringRead& operator=(const TSaveDuringRead&) = delete;

    bool Saved() const { return done_; }

private:
    void Serve()
    {
        for (;;) {
            pollfd fds[2] = {{events_, POLLIN, 0}, {stop_, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN))
                return;
            alignas(fanotify_event_metadata) char buf[4096];
            ssize_t n = ::read(events_, buf, sizeof buf);
            for (auto* m = reinterpret_cast<fanotify_event_metadata*>(buf); FAN_EVENT_OK(m, n);
                 m = FAN_EVENT_NEXT(m, n)) {
                if (!done_ && m->pid != ::getpid()) {
                    WriteRaw(prefs_.string() + ".saving", saved_);
                    fs::rename(prefs_.string() + ".saving", prefs_);
                    done_ = true;
                }
                const fanotify_response allow{m->fd, FAN_ALLOW};
                (void)!::write(events_, &allow, sizeof allow);
                ::close(m->fd);
            }
        }
    }

    fs::path prefs_;
    std::string saved_;
    int events_;
    int stop_;
    bool done_ = false;  // written by the thread only, read after it has ended
    std::thread thread_;
};

// The browser's new save is what gets patched: the run reads the file again instead of renaming the patched
// text of the old one over the save.
TEST(SaveDuringRead, TheSaveIsPatchedNeverOverwritten)
{
    if (const std::string why = privatemounts::WhyNoPrivateMounts(); !why.empty())
        GTEST_SKIP() << why;
    const fs::path top = testfiles::FreshTestFolder("unblurbed-save");
    const std::string failure = privatemounts::InPrivateMounts([&]() -> std::string {
        const fs::path drive = top / "drive";
        privatemounts::MountTmpfs(drive);
        const fs::path prefs = drive / "p" / "prefs.js";
        WriteRaw(prefs, PrefsText);
        const std::string saved = "user_pref(\"saved\", 2);\n";
        Outcome o;
        bool savedDuringRead = false;
        {
            TSaveDuringRead browser(prefs, saved);
            o = RunProgram({"--patch", drive.string()});
            savedDuringRead = browser.Saved();
        }
        const std::string patched = "user_pref(\"saved\", 2);\r\n" + Line + "\r\n";
        std::string d = Differs(o, 0, "patched: @/p/prefs.js\n", "", drive);
        if (!savedDuringRead)
            d += "the run never read the file; ";
        if (ReadRaw(prefs) != patched || ReadRaw(prefs.string() + ".bak") != patched)
            d += "the file holds \"" + ReadRaw(prefs) + "\", not the patched save; ";
        return d;
    });
    fs::remove_all(top);
    EXPECT_EQ(failure, "");
}

// ---- folders changed while the search goes on ----

struct SwapCase {
    const char* name;
    std::function<void(const fs::path& folder, const fs::path& elsewhere)> swap;  // puts something else there
};

void PrintTo(const SwapCase& c, std::ostream* os)
{
    *os << c.name;
}

class SwappedFolder : public ::testing::TestWithParam<SwapCase> {};

// The profile folder q is a folder when its parent is read, and something else when the walk comes to it:
// the walk's visit to its sibling a, between the two, makes the swap. What q held is never searched
// through what stands there now, and the run says so instead of "not found".
TEST_P(SwappedFolder, IsNamedAndTheRunIsAnError)
{
    if (const std::string why = privatemounts::WhyNoPrivateMounts(); !why.empty())
        GTEST_SKIP() << why;
    const fs::path top = testfiles::FreshTestFolder("unblurbed-swap");
    const std::string failure = privatemounts::InPrivateMounts([&] {
        const fs::path drive = top / "drive";
        privatemounts::MountTmpfs(drive);
        const fs::path q = drive / "home" / "p" / "q", elsewhere = drive / "elsewhere";
        fs::create_directories(drive / "home" / "p" / "a");
        WriteRaw(q / "prefs.js", PrefsText);
        WriteRaw(elsewhere / "prefs.js", PrefsText);
        TzkFindFile finder(nullptr);
        finder.OnNewPath = [&](TObject*, const std::string& path, bool&) {
            if (path == (drive / "home" / "p" / "a").string() + "/")
                GetParam().swap(q, elsewhere);
        };
        std::ostringstream out, err;
        const int status = RunWithoutWindow({false, true, false, {(drive / "home").string()}}, out, err, finder);
        std::string d = Differs(
            {status, out.str(), err.str()}, 1,
            "{\"summary\": {\"patch\": 0, \"patched\": 0, \"already\": 0, \"in-use\": 0, "
            "\"not-changed\": 0, \"failed\": 0, \"read-only\": 0, \"not-reached\": 0, \"unreadable-folders\": 1, "
            "\"found\": false, \"folders\": [{\"path\": \"@/home\"}], \"status\": 1}}\n",
            "not searched: changed during the search: @/home/p/q/\n", drive);
        if (ReadRaw(elsewhere / "prefs.js") != PrefsText || fs::exists(elsewhere / "prefs.js.bak"))
            d += "the file elsewhere was touched; ";
        return d;
    });
    fs::remove_all(top);
    EXPECT_EQ(failure, "");
}

INSTANTIATE_TEST_SUITE_P(Swaps, SwappedFolder,
                         ::testing::Values(SwapCase{"forALink",
                                                    [](const fs::path& folder, const fs::path& elsewhere) {
                                                        fs::rename(folder, folder.string() + ".moved");
                                                        fs::create_directory_symlink(elsewhere, folder);
                                                    }},
                                           SwapCase{"forAFile",
                                                    [](const fs::path& folder, const fs::path&) {
                                                        fs::rename(folder, folder.string() + ".moved");
                                                        WriteRaw(folder, PrefsText);
                                                    }}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a run told to stop ----

struct StopCase {
    const char* name;
    int signal;
    bool json;
    std::string out;  // what the program wrote after the test's filler ("@" for the drive)
    std::string err;
};

void PrintTo(const StopCase& c, std::ostream* os)
{
    *os << c.name;
}

// Whether the process is blocked in a write to its standard output.
bool WritingToStandardOutput(pid_t pid)
{
    std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    std::string fd;
    syscall >> number >> fd;
    return number == SYS_write && fd == "0x1";
}

// The program patches the first of three files, and its report of it waits on a full pipe: the signal
// comes there, between the first file and the second, at the same point every time.
std::string RunStoppedAfterTheFirstFile(const StopCase& c, const fs::path& drive)
{
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0)
        return "no pipe";
    ::fcntl(out[1], F_SETPIPE_SZ, 4096);
    ::fcntl(out[1], F_SETFL, O_NONBLOCK);
    std::string filler;
    while (::write(out[1], "#", 1) == 1)
        filler += '#';
    ::fcntl(out[1], F_SETFL, 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::close_range(3, ~0U, 0);
        ::alarm(30);
        privatemounts::QuietSystemLogForProgram();
        if (c.json)
            ::execl(UNBLURBED_PROGRAM, UNBLURBED_PROGRAM, "--patch", "--json", drive.c_str(), nullptr);
        else
            ::execl(UNBLURBED_PROGRAM, UNBLURBED_PROGRAM, "--patch", drive.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    for (int i = 0; i < 100000 && !WritingToStandardOutput(pid); ++i)
        ::usleep(100);
    ::kill(pid, c.signal);
    const std::string written = ReadAll(out[0]), errors = ReadAll(err[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::string d;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 128 + c.signal)
        d += "ended with " + std::to_string(status) + "; ";
    if (written != filler + WithRoot(c.out, drive))
        d += "standard output \"" + written.substr(std::min(written.size(), filler.size())) + "\"; ";
    if (errors != c.err)
        d += "standard error \"" + errors + "\"; ";
    return d;
}

class StoppedRun : public ::testing::TestWithParam<StopCase> {
protected:
    void SetUp() override
    {
        if (const std::string why = privatemounts::WhyNoPrivateMounts(); !why.empty())
            GTEST_SKIP() << why;
        top_ = testfiles::FreshTestFolder("unblurbed-stop");
    }
    void TearDown() override
    {
        if (!top_.empty())
            fs::remove_all(top_);
    }

    fs::path top_;
};

TEST_P(StoppedRun, EndsAfterTheFileAtHandWithItsReport)
{
    const StopCase& c = GetParam();
    const std::string failure = privatemounts::InPrivateMounts([&] {
        const fs::path drive = top_ / "drive";
        privatemounts::MountTmpfs(drive);
        for (const char* folder : {"a", "b", "c"})
            WriteRaw(drive / folder / "prefs.js", PrefsText);
        std::string d = RunStoppedAfterTheFirstFile(c, drive);
        // The first file patched with its copy, the others as they were; no temporary file anywhere.
        for (const char* folder : {"a", "b", "c"}) {
            std::vector<std::string> names;
            for (const auto& entry : fs::directory_iterator(drive / folder))
                names.push_back(entry.path().filename().string());
            std::sort(names.begin(), names.end());
            const bool first = folder[0] == 'a';
            if (names !=
                (first ? std::vector<std::string>{"prefs.js", "prefs.js.bak"} : std::vector<std::string>{"prefs.js"}))
                d += std::string(folder) + " holds other files; ";
            const std::string text = first ? "user_pref(\"a\", 1);\r\n" + Line + "\r\n" : PrefsText;
            if (ReadRaw(drive / folder / "prefs.js") != text)
                d += std::string(folder) + "/prefs.js is not as it should be; ";
        }
        return d;
    });
    EXPECT_EQ(failure, "");
}

const std::string StoppedSummary =
    "{\"summary\": {\"patch\": 0, \"patched\": 1, \"already\": 0, \"in-use\": 0, \"not-changed\": 0, \"failed\": 0, "
    "\"read-only\": 0, \"not-reached\": 2, \"unreadable-folders\": 0, \"found\": true, \"folders\": [{\"path\": "
    "\"@\"}], ";

INSTANTIATE_TEST_SUITE_P(
    Signals, StoppedRun,
    ::testing::Values(
        StopCase{"sigterm", SIGTERM, false, "patched: @/a/prefs.js\n", "stopped by SIGTERM: 2 files not reached\n"},
        StopCase{"sigint", SIGINT, false, "patched: @/a/prefs.js\n", "stopped by SIGINT: 2 files not reached\n"},
        StopCase{"sighupWithJson", SIGHUP, true,
                 "{\"path\": \"@/a/prefs.js\", \"result\": \"patched\", \"reason\": null}\n" + StoppedSummary +
                     "\"stopped\": \"SIGHUP\", \"status\": 129}}\n",
                 "stopped by SIGHUP: 2 files not reached\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- files a run may not change ----

// A file left alone for a reason of its own (its file system, its folder, its owner) is no fault of the run
// but still left to do: it is named on standard error, the run goes on to the next file, and the status is
// 1. The dry run reaches the same verdict wherever it can be known without writing. "@" is the drive.
struct LeftAloneCase {
    const char* name;
    std::function<std::string(const fs::path& drive)> makeUnchangeable;  // "" when done, else why it cannot
    int dryStatus;
    std::string dryOut, dryErr;
    std::string runOut, runErr;  // --patch ends with status 1
};

void PrintTo(const LeftAloneCase& c, std::ostream* os)
{
    *os << c.name;
}

class LeftAlone : public ::testing::TestWithParam<LeftAloneCase> {
protected:
    void SetUp() override
    {
        if (const std::string why = privatemounts::WhyNoPrivateMounts(); !why.empty())
            GTEST_SKIP() << why;
        top_ = testfiles::FreshTestFolder("unblurbed-left-alone");
    }
    void TearDown() override
    {
        if (!top_.empty())
            fs::remove_all(top_);
    }

    fs::path top_;
};

TEST_P(LeftAlone, IsNamedOnStandardErrorAndEndsWithStatusOne)
{
    const LeftAloneCase& c = GetParam();
    const std::string failure = privatemounts::InPrivateMounts([&] {
        const fs::path drive = top_ / "drive";
        privatemounts::MountTmpfs(drive);
        WriteRaw(drive / "p" / "prefs.js", PrefsText);
        WriteRaw(drive / "q" / "prefs.js", PrefsText);
        if (std::string why = c.makeUnchangeable(drive); !why.empty())
            return why;
        std::string d = Differs(RunProgram({"--list", drive.string()}), c.dryStatus, c.dryOut, c.dryErr, drive);
        d += Differs(RunProgram({"--patch", drive.string()}), 1, c.runOut, c.runErr, drive);
        // Left exactly as it was: no copy, and no new file half made beside it.
        if (ReadRaw(drive / "p" / "prefs.js") != PrefsText)
            d += "p/prefs.js was changed; ";
        for (const auto& entry : fs::directory_iterator(drive / "p"))
            if (entry.path().filename() != "prefs.js")
                d += "p/" + entry.path().filename().string() + " was left; ";
        return d;
    });
    EXPECT_EQ(failure, "");
}

// Every way of handing a file to an owner fails from now on, with EPERM.
bool RefuseOwnerChanges()
{
#if defined(SYS_fchown)
    return refusedcalls::Refuse({SYS_fchown, SYS_fchownat}, EPERM);
#else
    return refusedcalls::Refuse({SYS_fchownat}, EPERM);
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, LeftAlone,
    ::testing::Values(
        LeftAloneCase{"readOnlyFileSystem",
                      [](const fs::path& drive) {
                          privatemounts::Run("mount -o remount,ro " + privatemounts::Quoted(drive.string()));
                          return std::string();
                      },
                      1, "",
                      "not changed (read-only file system): @/p/prefs.js\n"
                      "not changed (read-only file system): @/q/prefs.js\n",
                      "",
                      "not changed (read-only file system): @/p/prefs.js\n"
                      "not changed (read-only file system): @/q/prefs.js\n"},
        LeftAloneCase{"folderNotWritable",
                      [](const fs::path& drive) {
                          privatemounts::Run("chattr +i " + privatemounts::Quoted((drive / "p").string()));
                          return std::string();
                      },
                      1, "patch: @/q/prefs.js\n", "not changed (folder not writable): @/p/prefs.js\n",
                      "patched: @/q/prefs.js\n", "not changed (folder not writable): @/p/prefs.js\n"},
        // A network folder that squashes root, or a user namespace, refuses the owner's hand-over only when
        // it is made: the copy's new file cannot be given the owner, so nothing is replaced. The dry run
        // cannot know.
        LeftAloneCase{"ownerRefusedWhenHandedOver",
                      [](const fs::path&) {
                          if (std::string why = refusedcalls::WhyNoRefusals(); !why.empty())
                              return why;
                          return RefuseOwnerChanges() ? std::string() : std::string("cannot refuse fchown");
                      },
                      0, "patch: @/p/prefs.js\npatch: @/q/prefs.js\n", "", "",
                      "not changed (owner cannot be kept): @/p/prefs.js\n"
                      "not changed (owner cannot be kept): @/q/prefs.js\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the caption and --version tell the same version ----

TEST(VersionTest, CaptionShowsTheVersionThatVersionPrints)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    char name[] = "unblurbed";
    // The platform is chosen in the line above because Qt reads the variable when the application
    // is constructed; set later, it would have no effect on a machine without a display.
    TApplication application(name);
    Application->Initialize();
    Application->CreateForm(MainForm);
    // Cuts off the ten characters of "unblurbed ", so "unblurbed 1.1" leaves "1.1" and the caption
    // has to end in "V1.1".
    const std::string version = VersionLine().substr(std::string("unblurbed ").size());
    EXPECT_EQ(MainForm->Caption(), "Netscape - unblurbed ! V" + version);
}

}  // namespace
