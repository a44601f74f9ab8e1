#include "Exceptions.h"
#include "FileIO.h"
#include "prefspatch.h"

#include "TestFiles.h"
#if !defined(_WIN32)
#include "ProfileHolder.h"
#else
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <memory>
#include <sstream>
#include <vector>
#if !defined(_WIN32)
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using namespace testfiles;

namespace {

const std::string Line(StartPageOffLine);

class PrefsDir : public ::testing::Test {
protected:
    void SetUp() override { dir_ = FreshTestFolder("prefspatch"); }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Prefs(const std::string& bytes, const std::string& name = "prefs.js")
    {
        const fs::path p = dir_ / name;
        fs::create_directories(p.parent_path());
        WriteRaw(p, bytes);
        return p.string();
    }

    fs::path dir_;
    TMemoLines work_;
};

}  // namespace

// ---- the bytes written ----

struct BytesCase {
    const char* name;
    std::string before;
    std::string after;
    friend void PrintTo(const BytesCase& c, std::ostream* os) { *os << c.name; }
};

class PatchedBytes : public PrefsDir, public ::testing::WithParamInterface<BytesCase> {};

TEST_P(PatchedBytes, FileAndCopyHoldTheSamePatchedText)
{
    const std::string path = Prefs(GetParam().before);
    ASSERT_EQ(PatchPrefsLines(work_, path), PrefsPatched);
    EXPECT_EQ(ReadRaw(path), GetParam().after);
    EXPECT_EQ(ReadRaw(path + ".bak"), GetParam().after);
}

const std::string LongLine(20000, 'p');

INSTANTIATE_TEST_SUITE_P(
    Files, PatchedBytes,
    ::testing::Values(BytesCase{"lfThreeBytesGive54", "a\nb", "a\r\nb\r\n" + Line},
                      BytesCase{"crlfFinalBreakGives53", "a\r\n", "a\r\n" + Line + "\r\n"},
                      BytesCase{"emptyGives50", "", Line + "\r\n"},
                      BytesCase{"lfThroughout", "a\nb\n", "a\r\nb\r\n" + Line + "\r\n"},
                      BytesCase{"loneCr", "a\rb\r", "a\r\nb\r\n" + Line + "\r\n"},
                      BytesCase{"lfcrIsTwoBreaks", "a\n\rb", "a\r\n\r\nb\r\n" + Line},
                      BytesCase{"crcrlfIsTwoBreaks", "a\r\r\nb", "a\r\n\r\nb\r\n" + Line},
                      BytesCase{"noFinalBreak", "user_pref(\"x\", 1);", "user_pref(\"x\", 1);\r\n" + Line},
                      BytesCase{"highBytesKept", "\xe4\xf6\xfc\xff\n", "\xe4\xf6\xfc\xff\r\n" + Line + "\r\n"},
                      BytesCase{"longLine", LongLine + "\n", LongLine + "\r\n" + Line + "\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsDir, ByteCountsOfTheExamples)
{
    EXPECT_EQ(Line.size(), 48u);
    for (const auto& [before, size] :
         std::vector<std::pair<std::string, size_t>>{{"a\nb", 54}, {"a\r\n", 53}, {"", 50}}) {
        const std::string path = Prefs(before);
        PatchPrefsLines(work_, path);
        EXPECT_EQ(fs::file_size(path), size);
        EXPECT_EQ(fs::file_size(path + ".bak"), size);
    }
}

// ---- recognising the line ----

struct PresenceCase {
    const char* name;
    std::string content;
    uint8_t result;
    friend void PrintTo(const PresenceCase& c, std::ostream* os) { *os << c.name; }
};

class LinePresence : public PrefsDir, public ::testing::WithParamInterface<PresenceCase> {};

TEST_P(LinePresence, OnlyTheExactLineCountsAndAPresentLineWritesNothing)
{
    const std::string path = Prefs(GetParam().content);
    WriteRaw(path + ".bak", "older copy");
    const auto fileTime = fs::last_write_time(path);
    const auto copyTime = fs::last_write_time(path + ".bak");
    ASSERT_EQ(PatchPrefsLines(work_, path), GetParam().result);
    if (GetParam().result == PrefsAlreadyUnblurbed) {
        EXPECT_EQ(ReadRaw(path), GetParam().content);
        EXPECT_EQ(ReadRaw(path + ".bak"), "older copy");
        EXPECT_EQ(fs::last_write_time(path), fileTime);
        EXPECT_EQ(fs::last_write_time(path + ".bak"), copyTime);
    } else {
        EXPECT_TRUE(ReadRaw(path).ends_with("\r\n" + Line));
        EXPECT_EQ(ReadRaw(path + ".bak"), ReadRaw(path));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LinePresence,
    ::testing::Values(PresenceCase{"exact", "a\n" + Line + "\n", PrefsAlreadyUnblurbed},
                      PresenceCase{"blanksBefore", "  \t" + Line, PrefsAlreadyUnblurbed},
                      PresenceCase{"commentMarkerBefore", "// " + Line + "\n", PrefsAlreadyUnblurbed},
                      PresenceCase{"textAfter", Line + " // off\n", PrefsAlreadyUnblurbed},
                      PresenceCase{"inAFileThatAlsoHoldsCode", "let x = 1;\n" + Line + "\n", PrefsAlreadyUnblurbed},
                      PresenceCase{"otherSpacing", "user_pref(\"mailnews.start_page.enabled\",false);", PrefsPatched},
                      PresenceCase{"trueInstead", "user_pref(\"mailnews.start_page.enabled\", true);", PrefsPatched},
                      PresenceCase{"otherCase", "user_pref(\"mailnews.start_page.enabled\", FALSE);", PrefsPatched},
                      PresenceCase{"splitOverTwoLines", "user_pref(\"mailnews.start_page.enabled\",\n false);",
                                   PrefsPatched}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- files that are not browser preferences ----

struct CodeCase {
    const char* name;
    std::string text;
    bool code;
    friend void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.name; }
};

class ProgramCode : public ::testing::TestWithParam<CodeCase> {};

TEST_P(ProgramCode, KeywordsCountOnlyOutsideStringsAndComments)
{
    EXPECT_EQ(HoldsProgramCode(GetParam().text), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ProgramCode,
    ::testing::Values(
        CodeCase{"gnomeExtensionPrefs", "import Gtk from 'gi://Gtk';\nexport default class P {}\n", true},
        CodeCase{"functionDecl", "function init() {}\n", true}, CodeCase{"constDecl", "const x = 1;", true},
        CodeCase{"letDecl", "let x = 1;", true}, CodeCase{"varDecl", "var x = 1;", true},
        CodeCase{"commonJs", "module.exports = require('./x');", true},
        CodeCase{"browserPrefs",
                 "# Mozilla User Preferences\n/* Do not edit this file. function var let */\n"
                 "// import export class\nuser_pref(\"browser.startup.homepage\", \"about:function\");\n"
                 "user_pref(\"a.b\", 'const var');\nuser_pref(\"x\", `let ${module}`);\nuser_pref(\"n\", 3);\n",
                 false},
        CodeCase{"hashLineComments",
                 "# Mozilla User Preferences\n# let the browser write this file, do not edit it\n"
                 "user_pref(\"a\", 1); # var function\n",
                 false},
        CodeCase{"hashCommentEndsAtTheLineBreak", "# comment\rlet x = 1;", true},
        CodeCase{"hashInsideAStringIsNoComment", "user_pref(\"a\", \"#\"); const x = 1;", true},
        CodeCase{"wordsInsideLongerWords", "user_pref(\"x\", functional_classes_letter);\nvariable imported;", false},
        CodeCase{"escapedQuoteStaysInString", "user_pref(\"a\", \"say \\\"function\\\" here\");", false},
        CodeCase{"unterminatedStringEndsAtLineBreak", "user_pref(\"a\n);\nfunction f(){}", true},
        CodeCase{"plainText", "a\nb", false}, CodeCase{"empty", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsDir, ProgramCodeFileIsLeftUntouched)
{
    const std::string content = "import Gtk from 'gi://Gtk';\nexport default class Prefs {}\n";
    const std::string path = Prefs(content);
    EXPECT_EQ(PatchPrefsLines(work_, path), PrefsNotPreferences);
    EXPECT_EQ(ReadRaw(path), content);
    EXPECT_FALSE(fs::exists(path + ".bak"));
}

// ---- profiles held by a running browser ----

// A browser on POSIX holds a record lock on .parentlock, tried here with a child process; the Windows one
// holds parent.lock open, shared with no one, tried at the end of this file.
#if !defined(_WIN32)

namespace {

// Every entry under a folder with its kind, bytes or link target and modification time, and the folder's own
// time: equal snapshots mean nothing was written, created, removed or replaced there.
using Snapshot = std::map<std::string, std::string>;

std::string TimeOf(const fs::path& p)
{
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

Snapshot SnapshotOf(const fs::path& root)
{
    Snapshot s{{".", "dir " + TimeOf(root)}};
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(e.path(), root).string();
        if (e.is_symlink())
            s[name] = "link " + fs::read_symlink(e.path()).string();
        else if (e.is_regular_file())
            s[name] = "file " + ReadRaw(e.path()) + " " + TimeOf(e.path());
        else
            s[name] = (e.is_directory() ? "dir " : "other ") + TimeOf(e.path());
    }
    return s;
}

class ProfileDir : public PrefsDir {
protected:
    void SetUp() override
    {
        PrefsDir::SetUp();
        profile_ = dir_ / "profile";
        prefs_ = Prefs("user_pref(\"a\", 1);\n", "profile/prefs.js");
        WriteRaw(profile_ / ".parentlock", "");
    }

    fs::path profile_;
    std::string prefs_;
};

std::string LockTarget(const std::string& address, const std::string& pidText)
{
    return address + ":" + pidText;
}

}  // namespace

TEST_F(ProfileDir, LockedParentLockKeepsTheProfileUntouchedUntilTheBrowserHasExited)
{
    ProfileHolder browser((profile_ / ".parentlock").string());
    work_.Add("the file handled before");
    const Snapshot before = SnapshotOf(dir_);
    EXPECT_EQ(PatchPrefsLines(work_, prefs_), PrefsInUse);
    EXPECT_EQ(SnapshotOf(dir_), before);
    EXPECT_EQ(work_.Text(), "the file handled before\r\n");  // the file was not even loaded

    browser.Exit();
    EXPECT_EQ(PatchPrefsLines(work_, prefs_), PrefsPatched);
    EXPECT_EQ(ReadRaw(prefs_), "user_pref(\"a\", 1);\r\n" + Line + "\r\n");
    EXPECT_EQ(ReadRaw(prefs_ + ".bak"), ReadRaw(prefs_));
    EXPECT_EQ(ReadRaw(profile_ / ".parentlock"), "");
}

// What stands under the lock names in the profile folder, and whether the profile counts as in use. A
// setup may return the stand-in browser that has to keep running while the file is handled.
struct LockCase {
    const char* name;
    std::function<std::unique_ptr<ProfileHolder>(const fs::path& profile, const fs::path& elsewhere)> setup;
    bool inUse;
    friend void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }
};

class LockFiles : public ProfileDir, public ::testing::WithParamInterface<LockCase> {};

TEST_P(LockFiles, OnlyALiveLockKeepsTheFileFromBeingPatchedAndNoLockIsFollowedOrChanged)
{
    const fs::path elsewhere = dir_ / "elsewhere";
    WriteRaw(elsewhere / "victim", "precious");
    const auto browser = GetParam().setup(profile_, elsewhere);
    Snapshot before = SnapshotOf(dir_);

    const uint8_t result = PatchPrefsLines(work_, prefs_);
    Snapshot after = SnapshotOf(dir_);
    if (GetParam().inUse) {
        EXPECT_EQ(result, PrefsInUse);
        EXPECT_EQ(after, before);
        return;
    }
    EXPECT_EQ(result, PrefsPatched);
    EXPECT_TRUE(ReadRaw(prefs_).ends_with(Line + "\r\n"));
    EXPECT_EQ(ReadRaw(prefs_ + ".bak"), ReadRaw(prefs_));
    // Everything but the patched file, its new copy and the profile folder's time stays as it was.
    for (Snapshot* s : {&before, &after})
        for (const char* changed : {".", "profile", "profile/prefs.js", "profile/prefs.js.bak"})
            s->erase(changed);
    EXPECT_EQ(after, before);
}

const auto Self = [] { return std::to_string(::getpid()); };

INSTANTIATE_TEST_SUITE_P(
    Profiles, LockFiles,
    ::testing::Values(LockCase{"noLockHeld", [](auto&, auto&) { return nullptr; }, false},
                      LockCase{"lockLinkToLiveProcess",
                               [](const fs::path& p, auto&) {
                                   fs::create_symlink(LockTarget("127.0.0.1", "+" + Self()), p / "lock");
                                   return nullptr;
                               },
                               true},
                      LockCase{"olderLockLinkWithoutPlus",
                               [](const fs::path& p, auto&) {
                                   fs::create_symlink(LockTarget("192.168.1.4", Self()), p / "lock");
                                   return nullptr;
                               },
                               true},
                      // Pid 1 always exists; for a user other than root it is someone else's process (EPERM).
                      LockCase{"lockLinkToProcessOfAnotherUser",
                               [](const fs::path& p, auto&) {
                                   fs::create_symlink(LockTarget("127.0.0.1", "+1"), p / "lock");
                                   return nullptr;
                               },
                               true},
                      LockCase{"staleLockLinkToReapedProcess",
                               [](const fs::path& p, auto&) {
                                   fs::create_symlink(LockTarget("127.0.0.1", "+" + std::to_string(ReapedPid())),
                                                      p / "lock");
                                   return nullptr;
                               },
                               false},
                      // 0 and -1 would ask about whole process groups, which always answer.
                      LockCase{"lockLinkToPidZero",
                               [](const fs::path& p, auto&) {
                                   fs::create_symlink(LockTarget("127.0.0.1", "+0"), p / "lock");
                                   return nullptr;
                               },
                               false},
                      LockCase{"lockLinkToNegativePid",
                               [](const fs::path& p, auto&) {
                                   fs::create_symlink(LockTarget("127.0.0.1", "-1"), p / "lock");
                                   return nullptr;
                               },
                               false},
                      LockCase{"lockLinkWithPidThatIsNoNumber",
                               [](const fs::path& p, auto&) {
                                   fs::create_symlink(LockTarget("127.0.0.1", "+" + Self() + "x"), p / "lock");
                                   return nullptr;
                               },
                               false},
                      LockCase{"lockLinkToAFileElsewhere",
                               [](const fs::path& p, const fs::path& e) {
                                   fs::create_symlink(e / "victim", p / "lock");
                                   return nullptr;
                               },
                               false},
                      LockCase{"lockAsRegularFileNamingLiveProcess",
                               [](const fs::path& p, auto&) {
                                   WriteRaw(p / "lock", LockTarget("127.0.0.1", "+" + Self()));
                                   return nullptr;
                               },
                               false},
                      LockCase{"parentLockLinkToALockedFileElsewhere",
                               [](const fs::path& p, const fs::path& e) {
                                   auto browser = std::make_unique<ProfileHolder>((e / ".parentlock").string());
                                   fs::remove(p / ".parentlock");
                                   fs::create_symlink(e / ".parentlock", p / ".parentlock");
                                   return browser;
                               },
                               false},
                      LockCase{"parentLockAsFifoDoesNotHang",
                               [](const fs::path& p, auto&) {
                                   fs::remove(p / ".parentlock");
                                   ::mkfifo((p / ".parentlock").c_str(), 0644);
                                   return nullptr;
                               },
                               false},
                      LockCase{"noLockFilesAtAll",
                               [](const fs::path& p, auto&) {
                                   fs::remove(p / ".parentlock");
                                   return nullptr;
                               },
                               false}),
    [](const auto& info) { return std::string(info.param.name); });

#endif

// ---- failures ----

TEST_F(PrefsDir, LoadFailuresWriteNothing)
{
    const std::string missing = (dir_ / "gone" / "prefs.js").string();
    EXPECT_EQ(MessageOf<EFOpenError>([&] { PatchPrefsLines(work_, missing); }), "Cannot open file " + missing);
    EXPECT_FALSE(fs::exists(missing + ".bak"));

    const std::string big = Prefs(std::string(200, 'x'));
    TMemoLines small(100);
    EXPECT_EQ(MessageOf<EInvalidOperation>([&] { PatchPrefsLines(small, big); }), "Text exceeds memo capacity");
    EXPECT_EQ(ReadRaw(big), std::string(200, 'x'));
    EXPECT_FALSE(fs::exists(big + ".bak"));
}

TEST_F(PrefsDir, CopyThatCannotBeCreatedLeavesTheFileUnchanged)
{
    const std::string path = Prefs("a\n");
    fs::create_directory(path + ".bak");
    EXPECT_EQ(MessageOf<EFCreateError>([&] { PatchPrefsLines(work_, path); }), "Cannot create file " + path + ".bak");
    EXPECT_EQ(ReadRaw(path), "a\n");
}

// Links, immutable files, small disks and permission bits as POSIX has them; the Windows twin's own
// cases are in the platform's tests.
#if !defined(_WIN32)
TEST_F(PrefsDir, PlantedLinkAsCopyIsReplacedNotWrittenThrough)
{
    const std::string path = Prefs("a\n");
    const std::string victim = Prefs("precious", "elsewhere/victim");
    fs::create_symlink(victim, path + ".bak");
    EXPECT_EQ(PatchPrefsLines(work_, path), PrefsPatched);
    EXPECT_EQ(ReadRaw(victim), "precious");
    EXPECT_FALSE(fs::is_symlink(path + ".bak"));
    EXPECT_EQ(ReadRaw(path + ".bak"), "a\r\n" + Line + "\r\n");
}

TEST_F(PrefsDir, FileBehindALinkIsNeverRead)
{
    const std::string real = Prefs("a\n", "real/prefs.js");
    const std::string link = dir_ / "prefs.js";
    fs::create_symlink(real, link);
    EXPECT_EQ(MessageOf<EFOpenError>([&] { PatchPrefsLines(work_, link); }), "Cannot open file " + link);
    EXPECT_EQ(ReadRaw(real), "a\n");
    EXPECT_FALSE(fs::exists(link + ".bak"));
}

// That the file cannot be replaced is known before anything is written: no copy is made for nothing.
TEST_F(PrefsDir, FileThatCannotBeReplacedKeepsItsTextAndGetsNoCopy)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a file immutable needs root";
    const std::string path = Prefs("a\n");
    if (std::system(("chattr +i '" + path + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "this file system has no immutable flag";
    const std::string planned = MessageOf<ECannotChange>([&] { PlanPrefsLines(work_, path); });
    const std::string message = MessageOf<ECannotChange>([&] { PatchPrefsLines(work_, path); });
    std::system(("chattr -i '" + path + "'").c_str());
    EXPECT_EQ(planned, "immutable");
    EXPECT_EQ(message, "immutable");
    EXPECT_EQ(ReadRaw(path), "a\n");
    EXPECT_FALSE(fs::exists(path + ".bak"));
}

// A disk that fails while the file is read gives an error, never a shorter text: not "already" for a file
// whose line lies past the failure, and no patch of a file read only in part.
TEST_F(PrefsDir, AReadErrorIsAnErrorNeverAShorterFile)
{
    const std::string filler = "user_pref(\"filler\", \"" + std::string(100000, 'f') + "\");\n";
    const std::string done = Prefs(filler + Line + "\n", "done/prefs.js");
    const std::string open = Prefs(filler, "open/prefs.js");
    for (const std::string& path : {done, open}) {
        for (const bool dryRun : {true, false}) {
            int reads = 0;
            SetReadFaultHook([&] { return ++reads == 2 ? EIO : 0; });
            const std::string message =
                MessageOf<EFOpenError>([&] { dryRun ? PlanPrefsLines(work_, path) : PatchPrefsLines(work_, path); });
            SetReadFaultHook(nullptr);
            EXPECT_EQ(message, "Cannot open file " + path) << (dryRun ? "dry run" : "run");
            EXPECT_FALSE(fs::exists(path + ".bak"));
        }
    }
    EXPECT_EQ(ReadRaw(open), filler);
}

TEST_F(PrefsDir, FullDiskIsAStreamWriteErrorAndTheFileStaysWhole)
{
    const fs::path mnt = dir_ / "small";
    SmallDisk disk(mnt, "64k");
    if (!disk.Mounted())
        GTEST_SKIP() << disk.WhyNot();
    const std::string content = std::string(40000, 'x') + "\n";
    const std::string path = mnt / "prefs.js";
    WriteRaw(path, content);
    const std::string message = MessageOf<EWriteError>([&] { PatchPrefsLines(work_, path); });
    EXPECT_EQ(message, "Stream write error");
    EXPECT_EQ(ReadRaw(path), content);
}

TEST_F(PrefsDir, CopyNeverHasWiderAccessThanTheFile)
{
    const std::string path = Prefs("a\n");
    fs::permissions(path, fs::perms(0600));
    WriteRaw(path + ".bak", "old");
    fs::permissions(path + ".bak", fs::perms(0644));
    ASSERT_EQ(PatchPrefsLines(work_, path), PrefsPatched);
    struct stat file {
    }, copy{};
    ::stat(path.c_str(), &file);
    ::stat((path + ".bak").c_str(), &copy);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(copy.st_mode & 0777, 0600u);
    EXPECT_EQ(copy.st_uid, file.st_uid);
    EXPECT_EQ(copy.st_gid, file.st_gid);
}
#endif

#if defined(_WIN32)
// A running browser on Windows keeps parent.lock open and shares it with no one.
class HeldParentLock {
public:
    explicit HeldParentLock(const fs::path& profile)
        : h_(::CreateFileW((profile / "parent.lock").wstring().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr))
    {}
    ~HeldParentLock() { Release(); }
    void Release()
    {
        if (h_ != INVALID_HANDLE_VALUE)
            ::CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
    }
    bool Held() const { return h_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE h_;
};

TEST_F(PrefsDir, ProfileWithItsParentLockHeldIsNeitherReadNorWritten)
{
    const std::string path = Prefs("user_pref(\"a\", 1);\n", "profile/prefs.js");
    HeldParentLock browser(dir_ / "profile");
    ASSERT_TRUE(browser.Held());
    EXPECT_EQ(PatchPrefsLines(work_, path), PrefsInUse);
    EXPECT_EQ(ReadRaw(path), "user_pref(\"a\", 1);\n");
    EXPECT_FALSE(fs::exists(path + ".bak"));

    // A lock left behind by a browser that has ended is no longer held: the file is patched.
    browser.Release();
    EXPECT_EQ(PatchPrefsLines(work_, path), PrefsPatched);
    EXPECT_TRUE(ReadRaw(path).ends_with(Line + "\r\n"));
}
#endif

// ---- a file changed while the run reads or replaces it ----

namespace {

enum class ChangeAt { Piece, BeforeCopy, BeforeFile };
enum class Change { ShrunkInPlace, RewrittenInPlace, ReplacedByRename };

struct ChangeCase {
    const char* name;
    ChangeAt at;
    Change change;
    bool always;  // at every such point (the file keeps changing), or at the first one only
    friend void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }
};

// What the patch writes for a file that holds `text`.
std::string PatchedText(const std::string& text)
{
    const std::string lines = NormalizeLineBreaks(text);
    return lines.empty() || lines.ends_with("\r\n") ? lines + Line + "\r\n" : lines + "\r\n" + Line;
}

// Another program at work on the file: each change leaves a text the file never held before.
class TOtherWriter {
public:
    TOtherWriter(fs::path path, Change change) : path_(std::move(path)), change_(change) {}

    // Whether the change could be made: Windows refuses writers while the run holds the file open.
    bool Make()
    {
        ++made_;
        Before = ReadRaw(path_);
        std::error_code failed;
        switch (change_) {
        case Change::ShrunkInPlace:
            fs::resize_file(path_, Before.size() - 1, failed);
            break;
        case Change::RewrittenInPlace: {
            std::fstream f(path_, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(static_cast<std::streamoff>(Before.size() / 2));
            f << std::string(100, static_cast<char>('A' + made_ % 26));
            f.close();
            if (!f)
                failed = std::make_error_code(std::errc::permission_denied);
            break;
        }
        case Change::ReplacedByRename:
            ReplaceByRename(failed);
            break;
        }
        After = ReadRaw(path_);
        return !failed && After != Before;
    }

    std::string Before, After;  // the file's text before and after the last change

private:
    // As a browser saves: a new file renamed over the name. Windows lets no file be renamed over one that is
    // open, so there the open one is moved aside first, as this program's own replace does.
    void ReplaceByRename(std::error_code& failed)
    {
        const fs::path fresh = path_.string() + ".new";
        WriteRaw(fresh, "user_pref(\"saved\", " + std::to_string(made_) + ");\n");
        fs::rename(fresh, path_, failed);
        if (failed) {
            const fs::path aside = path_.string() + ".old" + std::to_string(made_);
            fs::rename(path_, aside, failed);
            if (!failed)
                fs::rename(fresh, path_, failed);
        }
    }

    fs::path path_;
    Change change_;
    int made_ = 0;
};

class ChangedFile : public PrefsDir, public ::testing::WithParamInterface<ChangeCase> {
protected:
    void TearDown() override
    {
        SetChangePointHook(nullptr);
        PrefsDir::TearDown();
    }
};

}  // namespace

// The file is read again from its start after a change, and patched from the text it holds at one moment;
// one that keeps changing is left as the other program left it, with no copy made from a text it no longer
// had (a copy made from a text it had before its last change is fine: it was the file's).
TEST_P(ChangedFile, IsReadAgainOrLeftAloneNeverPatchedFromAMix)
{
    const ChangeCase& c = GetParam();
    const std::string original = "user_pref(\"a\", \"" + std::string(150000, 'x') + "\");\n";  // three pieces
    const std::string path = Prefs(original);
    TOtherWriter other(path, c.change);
    int renames = 0;  // in this try: every try reads the file anew, then saves the copy, then the file
    int changes = 0;
    SetChangePointHook([&](TChangePoint point) {
        renames = point == TChangePoint::BetweenPieces ? 0 : renames + 1;
        const bool copy = renames == 1;
        const ChangeAt here = point == TChangePoint::BetweenPieces ? ChangeAt::Piece
                              : copy                               ? ChangeAt::BeforeCopy
                                                                   : ChangeAt::BeforeFile;
        if (here == c.at && (c.always || changes == 0))
            changes += other.Make() ? 1 : 0;
    });
    std::string outcome = "patched";
    try {
        PatchPrefsLines(work_, path);
    } catch (const ECannotChange& e) {
        outcome = e.Message;
    }
    SetChangePointHook(nullptr);

    if (changes == 0) {  // the system refused the other program's change: the file read is the file
        EXPECT_EQ(outcome, "patched");
        EXPECT_EQ(ReadRaw(path), PatchedText(original));
    } else if (!c.always) {
        EXPECT_EQ(outcome, "patched");
        EXPECT_EQ(ReadRaw(path), PatchedText(other.After));
        EXPECT_EQ(ReadRaw(path + ".bak"), PatchedText(other.After));
    } else {
        EXPECT_EQ(outcome, "changed while read");
        EXPECT_EQ(ReadRaw(path), other.After);
        if (c.at == ChangeAt::BeforeFile)
            EXPECT_EQ(ReadRaw(path + ".bak"), PatchedText(other.Before));
        else
            EXPECT_FALSE(fs::exists(path + ".bak"));
    }
    for (const auto& e : fs::directory_iterator(dir_))
        EXPECT_TRUE(e.path().filename().string().find(".unblurbed-") == std::string::npos) << e.path();
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangedFile,
    ::testing::Values(
        ChangeCase{"shrunkWhileRead", ChangeAt::Piece, Change::ShrunkInPlace, false},
        ChangeCase{"rewrittenWhileRead", ChangeAt::Piece, Change::RewrittenInPlace, false},
        ChangeCase{"replacedWhileRead", ChangeAt::Piece, Change::ReplacedByRename, false},
        ChangeCase{"rewrittenBeforeTheCopy", ChangeAt::BeforeCopy, Change::RewrittenInPlace, false},
        ChangeCase{"replacedBeforeTheCopy", ChangeAt::BeforeCopy, Change::ReplacedByRename, false},
        ChangeCase{"shrunkBeforeTheFile", ChangeAt::BeforeFile, Change::ShrunkInPlace, false},
        ChangeCase{"replacedBeforeTheFile", ChangeAt::BeforeFile, Change::ReplacedByRename, false},
        ChangeCase{"keepsShrinkingWhileRead", ChangeAt::Piece, Change::ShrunkInPlace, true},
        ChangeCase{"keepsBeingRewrittenWhileRead", ChangeAt::Piece, Change::RewrittenInPlace, true},
        ChangeCase{"keepsBeingReplacedWhileRead", ChangeAt::Piece, Change::ReplacedByRename, true},
        ChangeCase{"keepsBeingReplacedBeforeTheCopy", ChangeAt::BeforeCopy, Change::ReplacedByRename, true},
        ChangeCase{"keepsBeingRewrittenBeforeTheFile", ChangeAt::BeforeFile, Change::RewrittenInPlace, true},
        ChangeCase{"keepsBeingReplacedBeforeTheFile", ChangeAt::BeforeFile, Change::ReplacedByRename, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- what a run killed outright left behind ----

// Only names of the program's own pattern, for the file or its copy, that are plain files go; the run that
// removes them says which.
TEST_F(PrefsDir, LeftoversOfAKilledRunAreRemovedAndNamed)
{
    const std::string path = Prefs("user_pref(\"a\", 1);\n");
    for (const char* name :
         {".prefs.js.unblurbed-Ab3xYz", ".prefs.js.bak.unblurbed-0Qw9ZZ", ".prefs.js.unblurbed-Ab3xY",
          ".prefs.js.unblurbed-Ab3xY!", ".other.js.unblurbed-Ab3xYz", "prefs.js.unblurbed-Ab3xYz"})
        WriteRaw(dir_ / name, "half a text");
    fs::create_directory(dir_ / ".prefs.js.unblurbed-Folder");
    std::vector<std::string> removed;
    ASSERT_EQ(PatchPrefsLines(work_, path, std::nullopt, [&](const std::string& p) { removed.push_back(p); }),
              PrefsPatched);
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (std::vector<std::string>{(dir_ / ".prefs.js.bak.unblurbed-0Qw9ZZ").string(),
                                                 (dir_ / ".prefs.js.unblurbed-Ab3xYz").string()}));
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(dir_))
        left.insert(e.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"prefs.js", "prefs.js.bak", ".prefs.js.unblurbed-Ab3xY",
                                           ".prefs.js.unblurbed-Ab3xY!", ".other.js.unblurbed-Ab3xYz",
                                           "prefs.js.unblurbed-Ab3xYz", ".prefs.js.unblurbed-Folder"}));
}

// ---- the way back: the line taken out ----

struct UnpatchCase {
    const char* name;
    std::string before;
    uint8_t result;
    std::string after;  // the file's bytes after the unpatch
    friend void PrintTo(const UnpatchCase& c, std::ostream* os) { *os << c.name; }
};

class UnpatchedBytes : public PrefsDir, public ::testing::WithParamInterface<UnpatchCase> {};

// The dry run and the run decide alike; only a file with a line to take out is written, its copy holding
// the text before; a second unpatch finds nothing to do.
TEST_P(UnpatchedBytes, OnlyTheExactLineGoesWithItsOwnBreak)
{
    const UnpatchCase& c = GetParam();
    const std::string path = Prefs(c.before);
    EXPECT_EQ(PlanUnpatchPrefsLines(work_, path), c.result);
    EXPECT_EQ(ReadRaw(path), c.before);
    EXPECT_FALSE(fs::exists(path + ".bak"));
    EXPECT_EQ(UnpatchPrefsLines(work_, path), c.result);
    EXPECT_EQ(ReadRaw(path), c.after);
    const bool written = c.result == PrefsUnpatched || c.result == PrefsUnpatchedKept;
    EXPECT_EQ(fs::exists(path + ".bak"), written);
    if (written) {
        EXPECT_EQ(ReadRaw(path + ".bak"), c.before);
        const uint8_t again = UnpatchPrefsLines(work_, path);
        EXPECT_EQ(again, c.result == PrefsUnpatched ? PrefsNotPatched : PrefsNotPatchedKept);
        EXPECT_EQ(ReadRaw(path), c.after);
        EXPECT_EQ(ReadRaw(path + ".bak"), c.before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnpatchedBytes,
    ::testing::Values(
        UnpatchCase{"inTheMiddle", "a\r\n" + Line + "\r\nb\r\n", PrefsUnpatched, "a\r\nb\r\n"},
        UnpatchCase{"atTheEndWithoutBreak", "a\r\n" + Line, PrefsUnpatched, "a\r\n"},
        UnpatchCase{"atTheEndWithCrLf", "a\r\n" + Line + "\r\n", PrefsUnpatched, "a\r\n"},
        UnpatchCase{"lfKept", "a\n" + Line + "\nb\n", PrefsUnpatched, "a\nb\n"},
        UnpatchCase{"loneCrKept", "a\r" + Line + "\rb", PrefsUnpatched, "a\rb"},
        UnpatchCase{"mixedBreaksKept", "a\nb\r\n" + Line + "\r\nc\rd\n\r", PrefsUnpatched, "a\nb\r\nc\rd\n\r"},
        UnpatchCase{"twice", Line + "\r\na\n" + Line + "\n", PrefsUnpatched, "a\n"},
        UnpatchCase{"alone", Line, PrefsUnpatched, ""},
        UnpatchCase{"otherBytesKept", std::string("\xff\0x\n", 4) + Line + "\n", PrefsUnpatched,
                    std::string("\xff\0x\n", 4)},
        UnpatchCase{"insideAComment", "// " + Line + "\n", PrefsNotPatchedKept, "// " + Line + "\n"},
        UnpatchCase{"withTrailingText", Line + " // mine\r\n", PrefsNotPatchedKept, Line + " // mine\r\n"},
        UnpatchCase{"withBlankBefore", " " + Line + "\n", PrefsNotPatchedKept, " " + Line + "\n"},
        UnpatchCase{"exactAndInAComment", "# " + Line + "\n" + Line + "\n", PrefsUnpatchedKept, "# " + Line + "\n"},
        UnpatchCase{"otherValueIsNotTheLine", "user_pref(\"mailnews.start_page.enabled\", true);\n", PrefsNotPatched,
                    "user_pref(\"mailnews.start_page.enabled\", true);\n"},
        UnpatchCase{"none", "a\n", PrefsNotPatched, "a\n"}, UnpatchCase{"empty", "", PrefsNotPatched, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Patched and unpatched, a file with CR LF breaks is what it was, whether its last line had a break or not.
TEST_F(PrefsDir, UnpatchUndoesThePatch)
{
    for (const std::string before : {"a\r\nb\r\n", "a\r\nb", ""}) {
        const std::string path = Prefs(before);
        ASSERT_EQ(PatchPrefsLines(work_, path), PrefsPatched);
        ASSERT_EQ(UnpatchPrefsLines(work_, path), PrefsUnpatched);
        EXPECT_EQ(ReadRaw(path), before == "a\r\nb" ? "a\r\nb\r\n" : before) << before;
    }
}

// The patch's checks hold for the way back: program code, a copy that cannot be made, a profile in use.
TEST_F(PrefsDir, UnpatchLeavesWhatThePatchLeaves)
{
    const std::string code = Prefs("const x = 1;\n" + Line + "\n", "code/prefs.js");
    EXPECT_EQ(UnpatchPrefsLines(work_, code), PrefsNotPreferences);
    EXPECT_EQ(ReadRaw(code), "const x = 1;\n" + Line + "\n");
    EXPECT_FALSE(fs::exists(code + ".bak"));

    const std::string blocked = Prefs(Line + "\n", "blocked/prefs.js");
    fs::create_directory(blocked + ".bak");
    EXPECT_EQ(MessageOf<EFCreateError>([&] { PlanUnpatchPrefsLines(work_, blocked); }),
              "Cannot create file " + blocked + ".bak");
    EXPECT_EQ(MessageOf<EFCreateError>([&] { UnpatchPrefsLines(work_, blocked); }),
              "Cannot create file " + blocked + ".bak");
    EXPECT_EQ(ReadRaw(blocked), Line + "\n");

    const std::string big = Prefs(Line + std::string(200, 'x'), "big/prefs.js");
    TMemoLines small(100);
    EXPECT_EQ(MessageOf<EInvalidOperation>([&] { UnpatchPrefsLines(small, big); }), "Text exceeds memo capacity");
}

#if !defined(_WIN32)
TEST_F(ProfileDir, UnpatchLeavesAProfileInUseAlone)
{
    WriteRaw(prefs_, Line + "\n");
    ProfileHolder browser((profile_ / ".parentlock").string());
    EXPECT_EQ(PlanUnpatchPrefsLines(work_, prefs_), PrefsInUse);
    EXPECT_EQ(UnpatchPrefsLines(work_, prefs_), PrefsInUse);
    EXPECT_EQ(ReadRaw(prefs_), Line + "\n");
    EXPECT_FALSE(fs::exists(prefs_ + ".bak"));
}

// The copy and the file keep the file's owner, group and bits, as a patch's do.
TEST_F(PrefsDir, UnpatchKeepsOwnerGroupAndBits)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file another owner needs root";
    const std::string path = Prefs("a\n" + Line + "\n");
    ASSERT_EQ(::chown(path.c_str(), 1234, 5678), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_EQ(UnpatchPrefsLines(work_, path), PrefsUnpatched);
    for (const std::string& p : {path, path + ".bak"}) {
        struct stat st {};
        ASSERT_EQ(::stat(p.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 1234u) << p;
        EXPECT_EQ(st.st_gid, 5678u) << p;
        EXPECT_EQ(st.st_mode & 07777, 0640u) << p;
    }
}
#endif
