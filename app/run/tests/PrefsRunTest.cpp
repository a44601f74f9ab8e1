// The one run behind the window and the command line: the result of every kind of file over real trees,
// the rule for "not found", a run's stop at a failed file, each file once however the folders overlap, the
// drive each file is held to, and the texts and JSON the results are given in.
#include "Drives.h"
#include "Exceptions.h"
#include "fileargument.h"
#include "Folders.h"
#include "jsonreport.h"
#include "prefspatch.h"
#include "prefsrun.h"
#include "runtexts.h"

#include "TestFiles.h"
#if !defined(_WIN32)
#include "ProfileHolder.h"
#else
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace testfiles;

namespace {

const std::string Line(StartPageOffLine);
const std::string PrefsText = "user_pref(\"browser.startup.page\", 1);\n";

#if defined(_WIN32)
// A running browser on Windows keeps parent.lock open and shares it with no one.
class RunningBrowser {
public:
    explicit RunningBrowser(const fs::path& profile)
        : h_(::CreateFileW((profile / "parent.lock").wstring().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr))
    {}
    ~RunningBrowser() { ::CloseHandle(h_); }
    RunningBrowser(const RunningBrowser&) = delete;
    RunningBrowser& operator=(const RunningBrowser&) = delete;

private:
    HANDLE h_;
};
#else
// A running browser holds the lock on its profile's .parentlock.
class RunningBrowser {
public:
    explicit RunningBrowser(const fs::path& profile) : holder_((profile / ".parentlock").string()) {}

private:
    ProfileHolder holder_;
};
#endif

// What a folder of the tree holds.
enum FileKind {
    fkPrefs,        // a preference file without the line
    fkDone,         // one holding the line
    fkCode,         // another program's prefs.js
    fkInUse,        // a preference file in a profile a running browser holds
    fkCannot,       // a preference file the core refuses to change (ECannotChange)
    fkBlockedCopy,  // a preference file whose copy cannot be made: a folder stands at its name
};

struct TreeFile {
    const char* folder;
    FileKind kind;
};

struct Expected {
    TResultKind kind;
    const char* folder;
};

struct RunCase {
    const char* name;
    std::vector<TreeFile> tree;
    bool dryRun;
    std::vector<Expected> results;
    bool netscapeFound;
    int notReached;
};

void PrintTo(const RunCase& c, std::ostream* os)
{
    *os << c.name;
}

struct RunOutcome {
    std::vector<TFileResult> results;
    bool netscapeFound = false;
    int notReached = 0;
    std::vector<std::string> roots;
};

// The patch routines as the command line calls them; a file in a folder named "cannot..." is refused as
// the core refuses a file on a read-only file system.
uint8_t HandleLikeTheCommandLine(TMemoLines& work, bool dryRun, const std::string& path,
                                 const std::optional<TVolumeId>& drive)
{
    if (path.find("cannot") != std::string::npos)
        throw ECannotChange("read-only file system");
    return dryRun ? PlanPrefsLines(work, path, drive) : PatchPrefsLines(work, path, drive);
}

class RunTree : public ::testing::Test {
protected:
    void SetUp() override { dir_ = FreshTestFolder("prefsrun"); }
    void TearDown() override
    {
        browsers_.clear();
        fs::remove_all(dir_);
    }

    std::string PathOf(const std::string& folder) const
    {
        return (dir_ / fs::path(folder).make_preferred() / "prefs.js").string();
    }

    void Make(const TreeFile& f)
    {
        const std::string path = PathOf(f.folder);
        WriteRaw(path, f.kind == fkDone   ? Line + "\r\n"
                       : f.kind == fkCode ? "export default class Prefs {}\n"
                                          : PrefsText);
        if (f.kind == fkInUse)
            browsers_.push_back(std::make_unique<RunningBrowser>(dir_ / f.folder));
        if (f.kind == fkBlockedCopy)
            fs::create_directories(path + ".bak");
    }

    // One run over the folders with a finder of its own, as the command line makes it.
    RunOutcome Run(const std::vector<std::string>& folders, bool dryRun, const TFileHandler& handler = {})
    {
        TStringList found;
        TzkFindFile finder(nullptr);
        SetPrefsSearch(finder);
        TPrefsRun run(found, dryRun);
        finder.AfterExecute = [&](TObject*) { run.Collect(finder); };
        std::vector<TSearchRoot> roots;
        for (const std::string& folder : folders)
            roots.push_back({folder, false, std::nullopt});
        run.SearchRoots(roots, [&](const std::string& root) {
            finder.Directory = root;
            finder.Execute();
        });
        TMemoLines work;
        RunOutcome o;
        run.Pass(
            handler ? handler
                    : [&](const std::string& path,
                          const std::optional<TVolumeId>&
                              drive) { return HandleLikeTheCommandLine(work, dryRun, path, drive); },
            [&](const TFileResult& r) { o.results.push_back(r); });
        o.netscapeFound = run.NetscapeFound();
        o.notReached = run.NotReached();
        o.roots = run.Roots();
        return o;
    }

    fs::path dir_;
    std::vector<std::unique_ptr<RunningBrowser>> browsers_;
};

class RunResults : public RunTree, public ::testing::WithParamInterface<RunCase> {};

// Every kind of file, in the finder's order, with the reason each result carries.
TEST_P(RunResults, EachFileGetsItsResult)
{
    const RunCase& c = GetParam();
    for (const TreeFile& f : c.tree)
        Make(f);
    const RunOutcome o = Run({dir_.string()}, c.dryRun);

    ASSERT_EQ(o.results.size(), c.results.size());
    for (size_t i = 0; i < c.results.size(); ++i) {
        const TFileResult& r = o.results[i];
        const std::string path = PathOf(c.results[i].folder);
        EXPECT_EQ(r.Kind, c.results[i].kind) << i;
        EXPECT_EQ(r.Path, path);
        const std::string reason = r.Kind == rkNotPreferences ? "not a preference file"
                                   : r.Kind == rkNotChanged   ? "read-only file system"
                                   : r.Kind == rkFailed       ? "Cannot create file " + path + ".bak"
                                                              : "";
        EXPECT_EQ(r.Reason, reason) << i;
        EXPECT_EQ(r.Error != nullptr, r.Kind == rkFailed) << i;
    }
    EXPECT_EQ(o.netscapeFound, c.netscapeFound);
    EXPECT_EQ(o.notReached, c.notReached);
}

const std::vector<TreeFile> EveryKind = {
    {"1patch", fkPrefs},   {"2done", fkDone},           {"3code", fkCode},   {"4held", fkInUse},
    {"5cannot", fkCannot}, {"6blocked", fkBlockedCopy}, {"7after", fkPrefs},
};

INSTANTIATE_TEST_SUITE_P(
    Trees, RunResults,
    ::testing::Values(
        // A run stops at the failed file; a file it cannot change is no failure and does not stop it.
        RunCase{"RunStopsAtTheFailedFile",
                EveryKind,
                false,
                {{rkPatched, "1patch"},
                 {rkAlready, "2done"},
                 {rkNotPreferences, "3code"},
                 {rkInUse, "4held"},
                 {rkNotChanged, "5cannot"},
                 {rkFailed, "6blocked"}},
                true,
                1},
        // The dry run says of every file what a run would do, a profile in use included, and goes on.
        RunCase{"DryRunGoesOnPastEverything",
                EveryKind,
                true,
                {{rkPatch, "1patch"},
                 {rkAlready, "2done"},
                 {rkNotPreferences, "3code"},
                 {rkInUse, "4held"},
                 {rkNotChanged, "5cannot"},
                 {rkFailed, "6blocked"},
                 {rkPatch, "7after"}},
                true,
                0},
        RunCase{"NothingFound", {}, false, {}, false, 0},
        RunCase{"OnlyProgramCodeIsNotNetscape", {{"a", fkCode}}, false, {{rkNotPreferences, "a"}}, false, 0},
        RunCase{"AProfileInUseIsNetscapeFound", {{"a", fkInUse}}, false, {{rkInUse, "a"}}, true, 0},
        RunCase{"AFileNotChangedIsNetscapeFound", {{"cannot", fkCannot}}, true, {{rkNotChanged, "cannot"}}, true, 0},
        RunCase{"AFailedFileIsNetscapeFound",
                {{"a", fkBlockedCopy}, {"b", fkCode}, {"c", fkPrefs}},
                false,
                {{rkFailed, "a"}},
                true,
                2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunTree, FilesAfterTheFailedOneAreUntouched)
{
    for (const TreeFile& f : EveryKind)
        Make(f);
    Run({dir_.string()}, false);
    EXPECT_EQ(ReadRaw(PathOf("1patch")), "user_pref(\"browser.startup.page\", 1);\r\n" + Line + "\r\n");
    EXPECT_EQ(ReadRaw(PathOf("7after")), PrefsText);
    EXPECT_FALSE(fs::exists(PathOf("7after") + ".bak"));
}

// The window's boxes rest on it: the next file is read only once the result before has been shown.
TEST_F(RunTree, NextFileIsTouchedOnlyAfterTheResultBeforeIsShown)
{
    for (const char* folder : {"a", "b", "c"})
        Make({folder, fkPrefs});
    std::vector<std::string> nextAtResult;
    TStringList found;
    for (const char* folder : {"a", "b", "c"})
        found.Add(PathOf(folder));
    TPrefsRun run(found, false);
    TMemoLines work;
    run.Pass([&](const std::string& p, const std::optional<TVolumeId>& d) { return PatchPrefsLines(work, p, d); },
             [&](const TFileResult&) {
                 const size_t next = nextAtResult.size() + 1;
                 nextAtResult.push_back(next < 3 ? ReadRaw(found.Strings(int(next))) : "");
             });
    EXPECT_EQ(nextAtResult, (std::vector<std::string>{PrefsText, PrefsText, ""}));
}

// --list /srv /srv/profiles: the inner folder's files are handled once, under the first folder that found them.
TEST_F(RunTree, OverlappingFoldersHandleEachFileOnce)
{
    Make({"outer", fkPrefs});
    Make({"outer/inner", fkPrefs});
    const RunOutcome o = Run({(dir_ / "outer").string(), (dir_ / "outer" / "inner").string(), dir_.string()}, true);
    ASSERT_EQ(o.results.size(), 2u);
    EXPECT_EQ(o.results[0].Path, PathOf("outer"));
    EXPECT_EQ(o.results[1].Path, PathOf("outer/inner"));
}

// Two drives that reach one file (two mounts of one disk): the list is taken line by line, and the second
// meeting finds the file patched already.
TEST_F(RunTree, SamePathTwiceInTheDrivesListIsPatchedThenAlreadyUnblurbed)
{
    Make({"a", fkPrefs});
    TStringList found;
    found.Add(PathOf("a"));
    found.Add(PathOf("a"));
    TPrefsRun run(found, false);
    TMemoLines work;
    std::vector<TResultKind> kinds;
    run.Pass([&](const std::string& p, const std::optional<TVolumeId>& d) { return PatchPrefsLines(work, p, d); },
             [&](const TFileResult& r) { kinds.push_back(r.Kind); });
    EXPECT_EQ(kinds, (std::vector<TResultKind>{rkPatched, rkAlready}));
}

#if !defined(_WIN32)
// A hard link in another folder is another file to patch (the patch replaces a name, so the link keeps its
// text): only the same folder reached twice is one.
TEST_F(RunTree, HardLinkInAnotherFolderIsHandledToo)
{
    Make({"a", fkPrefs});
    fs::create_directories(dir_ / "b");
    fs::create_hard_link(PathOf("a"), PathOf("b"));
    const RunOutcome o = Run({dir_.string()}, false);
    ASSERT_EQ(o.results.size(), 2u);
    EXPECT_EQ(o.results[0].Kind, rkPatched);
    EXPECT_EQ(o.results[1].Kind, rkPatched);
    EXPECT_EQ(ReadRaw(PathOf("b")), ReadRaw(PathOf("a")));
}
#endif

// Each file is held to the drive of the root it was found under, as the walk opened it.
TEST_F(RunTree, EachFileIsHandedTheDriveOfItsRoot)
{
    Make({"one", fkPrefs});
    Make({"two", fkPrefs});
    std::vector<std::optional<TVolumeId>> drives;
    const TFileHandler record = [&](const std::string&, const std::optional<TVolumeId>& drive) -> uint8_t {
        drives.push_back(drive);
        return PrefsAlreadyUnblurbed;
    };
    const std::string one = (dir_ / "one").string(), two = (dir_ / "two").string();
    const RunOutcome o = Run({one, two}, false, record);
    EXPECT_EQ(o.roots, (std::vector<std::string>{one, two}));
    ASSERT_EQ(drives.size(), 2u);
    ASSERT_TRUE(drives[0] && drives[1]);
    EXPECT_EQ(*drives[0], *VolumeOfFolder(one));
    EXPECT_EQ(*drives[1], *VolumeOfFolder(two));
}

// Folders and a file given alone, in the order given: the file goes to the shown list between the folders'
// files, with the drive of the folder its checks opened; a line the list held before the run has none.
TEST_F(RunTree, RootsGivenKeepTheirOrderAndAFileAloneItsDrive)
{
    Make({"one", fkPrefs});
    Make({"two", fkPrefs});
    Make({"three", fkPrefs});
    const std::string one = (dir_ / "one").string(), three = (dir_ / "three").string();
#if defined(_WIN32)
    // Under Wine the fixtures' drive is not one the checks accept: the file is taken as they would give it.
    const std::string given = PathOf("two");
#else
    const TFileArgumentCheck check = CheckFileArgument(PathOf("two"));
    ASSERT_TRUE(check.File) << check.Refusal;
    EXPECT_EQ(check.File->Drive, VolumeOfFolder((dir_ / "two").string()));
    const std::string given = check.File->Path;
#endif
    TStringList found;
    found.Add("earlier");
    TzkFindFile finder(nullptr);
    SetPrefsSearch(finder);
    TPrefsRun run(found, true);
    finder.AfterExecute = [&](TObject*) { run.Collect(finder); };
    const TSearchRoot file{given, true, VolumeOfFolder(three)};  // any drive: it is handed on
    run.SearchRoots({{one, false, std::nullopt}, file, {three, false, std::nullopt}}, [&](const std::string& root) {
        finder.Directory = root;
        finder.Execute();
    });
    std::vector<std::string> paths;
    std::vector<std::optional<TVolumeId>> drives;
    run.Pass(
        [&](const std::string& path, const std::optional<TVolumeId>& drive) -> uint8_t {
            paths.push_back(path);
            drives.push_back(drive);
            return PrefsAlreadyUnblurbed;
        },
        [](const TFileResult&) {});
    const std::vector<std::string> expected = {"earlier", PathOf("one"), given, PathOf("three")};
    EXPECT_EQ(paths, expected);
    ASSERT_EQ(found.Count(), 4);
    for (int i = 0; i < found.Count(); ++i)
        EXPECT_EQ(found.Strings(i), expected[size_t(i)]);
    EXPECT_EQ(drives, (std::vector<std::optional<TVolumeId>>{std::nullopt, VolumeOfFolder(one), file.Drive,
                                                             VolumeOfFolder(three)}));
    EXPECT_EQ(run.Roots(), (std::vector<std::string>{one, three}));
    EXPECT_EQ(run.Files(), std::vector<std::string>{given});
}

#if !defined(_WIN32)
// Two roots on two file systems: the drive is each root's own, not the first one's.
TEST_F(RunTree, RootsOnTwoDrivesGiveTwoDrives)
{
    if (!fs::is_directory("/dev/shm") || VolumeOfFolder("/dev/shm") == VolumeOfFolder(dir_.string()))
        GTEST_SKIP() << "no second file system beside the temporary folder";
    const fs::path shm = fs::path("/dev/shm") / dir_.filename();
    fs::remove_all(shm);
    WriteRaw(shm / "prefs.js", PrefsText);
    Make({"disk", fkPrefs});
    std::vector<std::optional<TVolumeId>> drives;
    const RunOutcome o = Run({shm.string(), (dir_ / "disk").string()}, false,
                             [&](const std::string&, const std::optional<TVolumeId>& drive) -> uint8_t {
                                 drives.push_back(drive);
                                 return PrefsAlreadyUnblurbed;
                             });
    fs::remove_all(shm);
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_NE(*drives[0], *drives[1]);
    EXPECT_EQ(*drives[0], *VolumeOfFolder("/dev/shm"));
}
#endif

// A folder argument is made a full path to the folder it names, on either system.
TEST_F(RunTree, RealFolderNamesTheSameFolder)
{
    Make({"a", fkPrefs});
    const std::optional<std::string> real = RealFolder((dir_ / "a" / ".." / "a").string());
    ASSERT_TRUE(real);
    EXPECT_TRUE(fs::path(*real).is_absolute()) << *real;
    EXPECT_FALSE(real->starts_with("\\\\?\\")) << *real;
    const auto idOf = [](const std::string& folder) {
        return FolderIdOf(LocateFile((fs::path(folder) / "prefs.js").string()).Folder->Native());
    };
    ASSERT_TRUE(idOf(*real));
    EXPECT_EQ(idOf(*real), idOf((dir_ / "a").string()));
    EXPECT_EQ(RealFolder(PathOf("a")), std::nullopt);
    EXPECT_EQ(RealFolder((dir_ / "missing").string()), std::nullopt);
}

#if !defined(_WIN32)
// The fixed drives of the drive table, in letter order; other kinds are never searched. (Windows has the
// drive letters of its own: the window tests run the same over Wine's drives.)
TEST_F(RunTree, FixedDrivesAreSearchedInLetterOrder)
{
    Make({"C", fkPrefs});
    Make({"D", fkPrefs});
    Make({"E", fkPrefs});
    const auto root = [&](const char* letter) { return (dir_ / letter).string() + "/"; };
    ReplaceDriveTable({{'E', root("E"), winapi::DRIVE_FIXED},
                       {'C', root("C"), winapi::DRIVE_FIXED},
                       {'D', root("D"), winapi::DRIVE_REMOVABLE}});
    TStringList found;
    TPrefsRun run(found, true);
    std::vector<std::string> searched;
    run.SearchFixedDrives([&](const std::string& r) { searched.push_back(r); });
    RestoreDriveTable();
    EXPECT_EQ(searched, (std::vector<std::string>{root("C"), root("E")}));
    EXPECT_EQ(run.Roots(), searched);
}

// /home -> var/home: the folder argument is made the real folder once, so that the walk, which follows no
// link, can reach the files below it.
TEST_F(RunTree, RealFolderFollowsALinkOnceAndRefusesWhatIsNoFolder)
{
    Make({"var/home/ann", fkPrefs});
    fs::create_directory_symlink("var/home", dir_ / "home");
    fs::create_directory_symlink("nowhere", dir_ / "dangling");
    const std::string real = fs::canonical(dir_ / "var" / "home").string();
    EXPECT_EQ(RealFolder((dir_ / "home").string()), real);
    EXPECT_EQ(RealFolder((dir_ / "home").string() + "/"), real);
    EXPECT_EQ(RealFolder((dir_ / "var" / "." / "home" / "ann" / "..").string()), real);
    EXPECT_EQ(RealFolder(PathOf("var/home/ann")), std::nullopt);
    EXPECT_EQ(RealFolder((dir_ / "dangling").string()), std::nullopt);
    EXPECT_EQ(RealFolder((dir_ / "missing").string()), std::nullopt);

    const RunOutcome o = Run({*RealFolder((dir_ / "home").string())}, false);
    ASSERT_EQ(o.results.size(), 1u);
    EXPECT_EQ(o.results[0].Kind, rkPatched);
    EXPECT_EQ(o.results[0].Path, real + "/ann/prefs.js");
}
#endif

// ---- the texts ----

struct PrintableCase {
    const char* name;
    std::string text;
    std::string shown;
};

void PrintTo(const PrintableCase& c, std::ostream* os)
{
    *os << c.name;
}

class PrintableText : public ::testing::TestWithParam<PrintableCase> {};

TEST_P(PrintableText, EscapesWhatCouldActOnATerminalAndNothingElse)
{
    EXPECT_EQ(Printable(GetParam().text), GetParam().shown);
}

#if defined(_WIN32)
const std::string ShownBackslash = "C:\\a\\b";
#else
const std::string ShownBackslash = "C:\\\\a\\\\b";
#endif

INSTANTIATE_TEST_SUITE_P(
    Texts, PrintableText,
    ::testing::Values(PrintableCase{"Plain", "/home/ann/.netscape/prefs.js", "/home/ann/.netscape/prefs.js"},
                      PrintableCase{"Escape", "/a\x1b[2Jb", "/a\\x1b[2Jb"},
                      PrintableCase{"LineBreaks", "/a\nerror: x\r\tb", "/a\\nerror: x\\r\\tb"},
                      PrintableCase{"OtherControls", std::string("/a\0b\x07\x7f", 6), "/a\\x00b\\x07\\x7f"},
                      // U+009B is a terminal's CSI, as ESC [ is
                      PrintableCase{"C1Control",
                                    "/a\xc2\x9b"
                                    "2J",
                                    "/a\\xc2\\x9b2J"},
                      PrintableCase{"NotUtf8", "/caf\xe9/x", "/caf\\xe9/x"},
                      // A right-to-left override turns the rest of the line around on the screen
                      PrintableCase{"BidiOverride", "/a\xe2\x80\xaesj.b", "/a\\xe2\\x80\\xaesj.b"},
                      PrintableCase{"BidiEmbeddingsAndIsolates", "\xe2\x80\xaa\xe2\x80\xac\xe2\x81\xa6\xe2\x81\xa9",
                                    "\\xe2\\x80\\xaa\\xe2\\x80\\xac\\xe2\\x81\\xa6\\xe2\\x81\\xa9"},
                      PrintableCase{"LineAndParagraphSeparators",
                                    "/a\xe2\x80\xa8"
                                    "b\xe2\x80\xa9",
                                    "/a\\xe2\\x80\\xa8"
                                    "b\\xe2\\x80\\xa9"},
                      // Their neighbours are letters and punctuation, shown as they are
                      PrintableCase{"NeighboursStay", "\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
                                    "\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"},
                      PrintableCase{"Utf8StaysAsItIs", "/caf\xc3\xa9/\xe6\x97\xa5/\xf0\x9f\x98\x80",
                                    "/caf\xc3\xa9/\xe6\x97\xa5/\xf0\x9f\x98\x80"},
                      PrintableCase{"BackslashReadsOneWay", "C:\\a\\b", ShownBackslash}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowTexts, NameTheFileEscaped)
{
    EXPECT_EQ(PatchedBoxText("/x/prefs.js"), "File /x/prefs.js is now unblurbed!");
    EXPECT_EQ(InUseBoxText("/a\nb/prefs.js"),
              "File /a\\nb/prefs.js is in use: close Netscape, then press the button again.");
    EXPECT_EQ(NotChangedBoxText("/x/prefs.js", "read-only file system"),
              "File /x/prefs.js cannot be changed: read-only file system.");
    EXPECT_EQ(SearchingStatus("/media/\x1b[1m/"), "Searching... /media/\\x1b[1m/");
    EXPECT_EQ(NotChangedBoxText("/a\xe2\x80\xae/prefs.js", "x"),
              "File /a\\xe2\\x80\\xae/prefs.js cannot be changed: x.");
}

TEST(WindowTexts, LeftOutBoxCountsInWords)
{
    EXPECT_EQ(LeftOutBoxText(1, 0), "1 folder could not be searched.");
    EXPECT_EQ(LeftOutBoxText(0, 1), "1 read-only prefs.js file was left alone.");
    EXPECT_EQ(LeftOutBoxText(2, 3), "2 folders could not be searched; 3 read-only prefs.js files were left alone.");
}

TEST(ReportLines, NameTheFileForEveryResult)
{
    EXPECT_EQ(PatchLine("/p"), "patch: /p");
    EXPECT_EQ(PatchedLine("/p"), "patched: /p");
    EXPECT_EQ(AlreadyLine("/p"), "already unblurbed: /p");
    EXPECT_EQ(InUseLine("/p", true), "in use: /p");
    EXPECT_EQ(InUseLine("/p", false), "in use, not changed: /p");
    EXPECT_EQ(NotChangedLine("/p", "folder not writable"), "not changed (folder not writable): /p");
    // The error's text as the window's report gives it, with its full stop.
    EXPECT_EQ(ErrorLine("/p\x1b/prefs.js", "Cannot open file /p\x1b/prefs.js"),
              "error: /p\\x1b/prefs.js: Cannot open file /p\\x1b/prefs.js.");
}

// ---- JSON ----

struct JsonCase {
    const char* name;
    std::string text;
    std::string json;
    bool lossless;
};

void PrintTo(const JsonCase& c, std::ostream* os)
{
    *os << c.name;
}

class JsonText : public ::testing::TestWithParam<JsonCase> {};

TEST_P(JsonText, IsValidJsonAndSaysWhenBytesWereLost)
{
    bool lossless = true;
    EXPECT_EQ(JsonString(GetParam().text, &lossless), GetParam().json);
    EXPECT_EQ(lossless, GetParam().lossless);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, JsonText,
    ::testing::Values(JsonCase{"Plain", "/a/prefs.js", "\"/a/prefs.js\"", true},
                      JsonCase{"QuoteAndBackslash", "C:\\a \"b\"", "\"C:\\\\a \\\"b\\\"\"", true},
                      JsonCase{"Controls", "a\nb\x1b\x7f\xc2\x9b", "\"a\\nb\\u001b\\u007f\\u009b\"", true},
                      JsonCase{"Utf8", "caf\xc3\xa9 \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xf0\x9f\x98\x80\"", true},
                      JsonCase{"NotUtf8", "caf\xe9", "\"caf\xef\xbf\xbd\"", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonLines, CarryTheBytesOfAPathThatIsNotUtf8)
{
    EXPECT_EQ(JsonResultLine("/a/prefs.js", "patched", ""),
              R"({"path": "/a/prefs.js", "result": "patched", "reason": null})");
    EXPECT_EQ(JsonResultLine("/caf\xe9/prefs.js", "not-changed", "read-only file system"),
              "{\"path\": \"/caf\xef\xbf\xbd/prefs.js\", \"path_bytes\": \"2f636166e92f70726566732e6a73\", "
              "\"result\": \"not-changed\", \"reason\": \"read-only file system\"}");
    EXPECT_EQ(JsonSummaryLine({{{"patched", 2}, {"failed", 0}}, true, {"/srv", "/x\xff"}, 0, "", {}}),
              "{\"summary\": {\"patched\": 2, \"failed\": 0, \"found\": true, \"folders\": [{\"path\": \"/srv\"}, "
              "{\"path\": \"/x\xef\xbf\xbd\", \"path_bytes\": \"2f78ff\"}], \"status\": 0}}");
}

}  // namespace
