// The Windows program's windows, driven from another process with window messages only, as a user would:
// the main window as it starts, runs over the fixture drives that make windows maps (M and N fixed, O to R of
// other kinds) with every message box read and answered, and the About window opened through the menu.
#include "RemoteWindows.h"
#include "WindowsFiles.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace remote;

namespace {

constexpr const char* MainCaption = "Netscape - unblurbed ! V1.1";
constexpr const char* AboutCaption = "About Pellinor";
constexpr const char* ButtonCaption = "Make Netscape unblurbed !";
// The boxes' caption is the program file's name up to its first full stop, the first letter as it is and the
// rest in lower case: unblurbed.exe gives unblurbed.
constexpr const char* ApplicationTitle = "unblurbed";
const std::string Line = "user_pref(\"mailnews.start_page.enabled\", false);";
const std::string LastDriveSearched = "Searching... N:\\";

std::wstring FolderOfThisProgram()
{
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

// The test programs sit in BUILD_DIR\cross\app beside the program.
std::wstring ProgramPath()
{
    return FolderOfThisProgram() + L"unblurbed.exe";
}

// The folder that holds the fixture drives' folders: a temporary one that make windows makes, names in
// UNBLURBED_WINE_FIXTURES and removes when the tests are done. Empty where there is none.
std::wstring FixturesFolder()
{
    const char* folder = std::getenv("UNBLURBED_WINE_FIXTURES");
    return folder && *folder ? Wide(folder) + L"\\" : std::wstring();
}

bool Exists(const std::wstring& path)
{
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::wstring> EntriesOf(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry;
    HANDLE find = ::FindFirstFileW((folder + L"*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (::FindNextFileW(find, &entry));
    ::FindClose(find);
    return names;
}

// The letters make windows maps, each to a folder of its own; M and N are the fixed ones.
constexpr wchar_t FixtureLetters[] = L"MNOPQR";

// For as long as it lives, the fixture drives hold only what a case writes there: what make windows keeps
// there for the other tests is moved aside beside them and put back afterwards, and the case's files go.
class FixtureDrives {
public:
    FixtureDrives()
    {
        for (const wchar_t* letter = FixtureLetters; *letter; ++letter) {
            const std::wstring root = L"\\\\?\\" + std::wstring(1, *letter) + L":\\";
            const std::wstring aside = Aside(*letter);
            RemoveTree(aside.substr(0, aside.size() - 1));
            ::CreateDirectoryW(aside.c_str(), nullptr);
            for (const std::wstring& name : EntriesOf(root))
                ::MoveFileExW((root + name).c_str(), (aside + name).c_str(), 0);
        }
    }
    ~FixtureDrives()
    {
        for (const wchar_t* letter = FixtureLetters; *letter; ++letter) {
            const std::wstring root = L"\\\\?\\" + std::wstring(1, *letter) + L":\\";
            const std::wstring aside = Aside(*letter);
            for (const std::wstring& name : EntriesOf(root))
                RemoveTree(root + name);
            for (const std::wstring& name : EntriesOf(aside))
                ::MoveFileExW((aside + name).c_str(), (root + name).c_str(), 0);
            ::RemoveDirectoryW(aside.substr(0, aside.size() - 1).c_str());
        }
    }
    FixtureDrives(const FixtureDrives&) = delete;
    FixtureDrives& operator=(const FixtureDrives&) = delete;

    static bool Mapped()
    {
        return std::getenv("UNBLURBED_WINE_DRIVES") && !FixturesFolder().empty() &&
               Exists(FixturesFolder() + L"drive-m");
    }

    // The fixed drives besides M and N. A run searches every fixed drive, and C: (the Wine prefix) or Z: (the
    // whole Unix file system) would put other files into it, so a run is not even started while there are any.
    static std::string OtherFixedDrives()
    {
        std::string others;
        for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) {
            const std::wstring root = std::wstring(1, letter) + L":\\";
            if (::GetDriveTypeW(root.c_str()) == DRIVE_FIXED && letter != L'M' && letter != L'N')
                others += Narrow(root) + " ";
        }
        return others;
    }

private:
    static std::wstring Aside(wchar_t letter)
    {
        return FixturesFolder() + L"aside-" + std::wstring(1, wchar_t(::towlower(letter))) + L"\\";
    }
};

// A parent.lock held open and shared with no one, as a running browser holds its profile's.
class HeldLock {
public:
    explicit HeldLock(const std::string& path)
    {
        MakeFolders(path);
        handle_ = ::CreateFileW(OnDisk(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    ~HeldLock()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle_);
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// ---- the program's windows ----

struct MainWindow {
    HWND form = nullptr, panel = nullptr, button = nullptr, bar = nullptr, status = nullptr;

    explicit MainWindow(HWND window) : form(window)
    {
        button = FindDescendant(form, "Button", ButtonCaption);
        panel = button ? ::GetParent(button) : nullptr;
        for (HWND child : DescendantsOf(form)) {
            if (ClassOf(child) == "msctls_progress32")
                bar = child;
            else if (ClassOf(child) == "msctls_statusbar32")
                status = child;
        }
    }
    bool Complete() const { return form && panel && button && bar && status; }
    bool Idle() const { return ::IsWindowVisible(button) && !::IsWindowVisible(bar); }
    bool Running() const { return !::IsWindowVisible(button) && ::IsWindowVisible(bar); }
    int BarPosition() const { return int(Ask(bar, PBM_GETPOS)); }
    std::string Status() const { return StatusTextOf(status); }
};

// Every case starts the program afresh and ends it as a user would, also when the case fails.
class ProgramWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Exists(ProgramPath())) << "unblurbed.exe is built beside the tests";
        program_ = std::make_unique<Program>(ProgramPath());
        ASSERT_TRUE(program_->Started());
        HWND form = program_->WaitForWindow(MainCaption);
        ASSERT_NE(form, nullptr) << "the main window never showed";
        main_ = std::make_unique<MainWindow>(form);
        ASSERT_TRUE(main_->Complete()) << "the main window lacks the button, its panel, the bar or the status line";
    }
    void TearDown() override
    {
        if (program_) {
            EXPECT_EQ(program_->End(), 0) << "closing the main window ends the program with code 0";
        }
    }

    std::unique_ptr<Program> program_;
    std::unique_ptr<MainWindow> main_;
};

// The centre of a window against the centre of the work area of its screen.
void ExpectCentred(HWND window)
{
    RECT r{};
    ::GetWindowRect(window, &r);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    EXPECT_LE(std::abs((r.left + r.right) - (work.left + work.right)), 2) << "centred across";
    EXPECT_LE(std::abs((r.top + r.bottom) - (work.top + work.bottom)), 2) << "centred down";
    EXPECT_GE(r.left, work.left);
    EXPECT_GE(r.top, work.top);
}

LONG StyleOf(HWND window)
{
    return ::GetWindowLongW(window, GWL_STYLE);
}

// ---- the main window as it starts ----

TEST_F(ProgramWindows, MainWindowStartsAsDefined)
{
    HWND form = main_->form;
    EXPECT_EQ(TextOf(form), MainCaption);
    const SIZE client = ClientSizeOf(form);
    EXPECT_EQ(client.cx, 354);
    EXPECT_EQ(client.cy, 374) << "the client area below the menu bar";
    ExpectCentred(form);
    EXPECT_TRUE(program_->Windows({}, AboutCaption).empty()) << "the About window is made hidden";
    EXPECT_NE(::GetMenu(form), nullptr) << "a menu bar";

    // The panel fills the client area above the status line, which runs along the bottom.
    EXPECT_EQ(PlaceOf(main_->panel), (Place{0, 0, 354, 355}));
    EXPECT_EQ(PlaceOf(main_->status), (Place{0, 355, 354, 19}));
    EXPECT_TRUE(::IsWindowVisible(main_->status));
    EXPECT_EQ(main_->Status(), "");

    EXPECT_TRUE(::IsWindowVisible(main_->button));
    EXPECT_TRUE(::IsWindowEnabled(main_->button));
    EXPECT_EQ(::GetParent(main_->bar), main_->panel);
    EXPECT_EQ(PlaceOf(main_->button), (Place{80, 320, 185, 25}));
    EXPECT_EQ(PlaceOf(main_->bar), (Place{21, 325, 313, 20}));
    EXPECT_FALSE(::IsWindowVisible(main_->bar));
    EXPECT_EQ(Ask(main_->bar, PBM_GETRANGE, TRUE), 0);
    EXPECT_EQ(Ask(main_->bar, PBM_GETRANGE, FALSE), 10000);
    EXPECT_EQ(main_->BarPosition(), 0);

    // The explanatory text: eight centred lines without border or scroll bars.
    const std::string text =
        "This small tool removes the\r\n"
        "advertisment while opening the email service\r\n"
        "in Netscape. \r\n"
        "\r\n"
        "By clicking on the button below Netscape will\r\n"
        "be searched for on this computer and the\r\n"
        "advertisment screen will be turned off\r\n"
        "permanently.";
    HWND memo = FindDescendant(main_->panel, "Edit", text);
    ASSERT_NE(memo, nullptr) << "no text box holds the eight lines";
    EXPECT_TRUE(::IsWindowVisible(memo));
    EXPECT_EQ(PlaceOf(memo), (Place{25, 180, 304, 133}));
    const LONG style = StyleOf(memo);
    EXPECT_TRUE(style & ES_MULTILINE);
    EXPECT_TRUE(style & ES_CENTER);
    EXPECT_FALSE(style & (WS_VSCROLL | WS_HSCROLL | WS_BORDER));
    EXPECT_FALSE(::GetWindowLongW(memo, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);

    // What shows: the panel with the picture, the text and the button, and the status line. The found-file
    // list and the work buffer stay hidden.
    std::vector<std::string> shown;
    for (HWND child : DescendantsOf(form))
        if (::IsWindowVisible(child))
            shown.push_back(ClassOf(child) + " " + std::to_string(PlaceOf(child).left) + "," +
                            std::to_string(PlaceOf(child).top));
    std::sort(shown.begin(), shown.end());
    const std::vector<std::string> expected{"Button 80,320", "Edit 25,180", ClassOf(main_->panel) + " 0,0",
                                            "Static 85,16", "msctls_statusbar32 0,355"};
    std::vector<std::string> sortedExpected = expected;
    std::sort(sortedExpected.begin(), sortedExpected.end());
    EXPECT_EQ(shown, sortedExpected);
    HWND picture = nullptr;
    for (HWND child : DescendantsOf(main_->panel))
        if (ClassOf(child) == "Static" && PlaceOf(child).left == 85)
            picture = child;
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(PlaceOf(picture), (Place{85, 16, 184, 157})) << "the picture at its own size";
}

// A second start while the window is open brings that window back to the front and ends by itself, so that
// two runs never race over the same files.
TEST_F(ProgramWindows, SecondStartBringsTheOpenWindowBack)
{
    ::ShowWindow(main_->form, SW_MINIMIZE);
    ASSERT_TRUE(WaitUntil([&] { return ::IsIconic(main_->form) != FALSE; }, 5000));
    Program second(ProgramPath());
    ASSERT_TRUE(second.Started());
    ASSERT_TRUE(second.Ended(20000)) << "the second start ends by itself";
    DWORD code = 99;
    ::GetExitCodeProcess(second.Process(), &code);
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(WaitUntil([&] { return !::IsIconic(main_->form); }, 5000)) << "the open window is shown again";
    EXPECT_EQ(program_->Windows({}, MainCaption).size(), 1u);
}

// ---- runs over the fixture drives ----

// A file a case writes, and what the run leaves there. A file the run patches gets a copy with the same
// bytes; every other file keeps its bytes and gets no copy.
struct CaseFile {
    std::string path;
    std::string bytes;
    DWORD attributes = 0;
    std::string after;  // the patched bytes; empty when the file is to be left as it is
    int box = -1;       // the box that reports it, counting from 0
};

CaseFile Left(std::string path, std::string bytes, DWORD attributes = 0, int box = -1)
{
    return {std::move(path), std::move(bytes), attributes, {}, box};
}

CaseFile Patched(std::string path, std::string bytes, std::string after, int box, DWORD attributes = 0)
{
    return {std::move(path), std::move(bytes), attributes, std::move(after), box};
}

struct ExpectedBox {
    std::string text;
    bool error = false;  // the error report, with the stop icon, after the window is idle again
};

struct RunCase {
    const char* name;
    std::vector<CaseFile> files;
    std::vector<std::string> folders;  // folders made besides the files' own
    std::vector<std::string> locks;    // parent.lock files held open while the run goes on
    std::vector<ExpectedBox> boxes;
    std::string statusAfter;
    int foldersListed = -1;  // the bar's position while the boxes come: one step for every folder listed
};

// Twelve folders of 24 letters below M:\: the path of a file there is over 300 characters long.
const std::string LongFolder = [] {
    std::string path = "M:";
    for (int depth = 0; depth < 12; ++depth)
        path += "\\folder-" + std::string(1, char('a' + depth)) + "-with-a-long-name";
    return path;
}();

// Cases are named by their names, not their bytes, in test listings.
void PrintTo(const RunCase& c, std::ostream* out)
{
    *out << c.name;
}

const std::string Prefs = "user_pref(\"browser.startup.homepage\", \"about:blank\");";

std::vector<RunCase> RunCases()
{
    return {
        {"PatchesWhatLacksTheLineOnBothFixedDrives",
         {
             // Folders in the locale's order, letter case ignored: apps, Beta, hidden.
             Patched("M:\\apps\\prefs.js", Prefs + "\n" + Prefs, Prefs + "\r\n" + Prefs + "\r\n" + Line, 0),
             Left("M:\\Beta\\Profile\\prefs.js", "// set\r\n  " + Line + " // off\r\n", 0, 1),
             Left("M:\\Beta\\locked\\prefs.js", Prefs + "\r\n", FILE_ATTRIBUTE_READONLY),
             Patched("M:\\hidden\\prefs.js", Prefs + "\r\n", Prefs + "\r\n" + Line + "\r\n", 2, FILE_ATTRIBUTE_HIDDEN),
             Left("M:\\hidden\\prefs.js.bak.old", "x"),
             Patched("N:\\Users\\me\\prefs.js", "", Line + "\r\n", 3),
             Left("O:\\cd\\prefs.js", Prefs),
             Left("P:\\share\\prefs.js", Prefs),
             Left("Q:\\prefs.js", Prefs),
             Left("R:\\ram\\prefs.js", Prefs),
         },
         {},
         {},
         {{"File M:\\apps\\prefs.js is now unblurbed!"},
          {"Netscape is already unblurbed"},
          {"File M:\\hidden\\prefs.js is now unblurbed!"},
          {"File N:\\Users\\me\\prefs.js is now unblurbed!"},
          {"1 read-only prefs.js file was left alone."}},  // Beta\locked
         "Ready !",
         9},  // M:\ apps Beta Beta\locked Beta\Profile hidden, N:\ Users Users\me
        {"FindsNothingOnTheFixedDrives",
         {
             Left("M:\\docs\\prefs.js.bak", Prefs),
             Left("M:\\docs\\prefs.jsx", Prefs),
             Left("N:\\ro\\prefs.js", Prefs, FILE_ATTRIBUTE_READONLY),
             Left("O:\\prefs.js", Prefs),
             Left("R:\\prefs.js", Prefs),
         },
         {"N:\\prefs.js"},
         {},
         {{"1 read-only prefs.js file was left alone."}},  // ro, never "not found"
         "Ready !",
         5},  // M:\ docs, N:\ prefs.js ro
        // Names outside any one code page, in the folders and in the boxes that name the files.
        {"PatchesFilesInFoldersOfAnyName",
         {
             Patched("M:\\J\xc3\xb6rg\\prefs.js", Prefs + "\r\n", Prefs + "\r\n" + Line + "\r\n", 0),
             Patched("N:\\\xe7\x94\xb0\xe4\xb8\xad\\\xf0\x9f\x98\x80\\prefs.js", Prefs + "\r\n",
                     Prefs + "\r\n" + Line + "\r\n", 1),
         },
         {},
         {},
         {{"File M:\\J\xc3\xb6rg\\prefs.js is now unblurbed!"},
          {"File N:\\\xe7\x94\xb0\xe4\xb8\xad\\\xf0\x9f\x98\x80\\prefs.js is now unblurbed!"}},
         "Ready !",
         5},  // M:\ and its folder, N:\ and its two
        {"PatchesAFileWhosePathPasses260Characters",
         {
             Patched(LongFolder + "\\prefs.js", Prefs + "\r\n", Prefs + "\r\n" + Line + "\r\n", 0),
         },
         {},
         {},
         {{"File " + LongFolder + "\\prefs.js is now unblurbed!"}},
         "Ready !",
         14},  // M:\ and the 12 folders below it, N:\ alone
        {"ReportsAProfileInUseAndPatchesTheOthers",
         {
             Patched("M:\\a\\prefs.js", Prefs, Prefs + "\r\n" + Line, 0),
             Left("M:\\b\\prefs.js", Prefs, 0, 1),
             Patched("N:\\c\\prefs.js", Prefs + "\r", Prefs + "\r\n" + Line + "\r\n", 2),
         },
         {},
         {"M:\\b\\parent.lock"},
         {{"File M:\\a\\prefs.js is now unblurbed!"},
          {"File M:\\b\\prefs.js is in use: close Netscape, then press the button again."},
          {"File N:\\c\\prefs.js is now unblurbed!"}},
         "Ready !",
         5},  // M:\ a b, N:\ c
        {"ErrorEndsTheRunWithItsReport",
         {
             Patched("M:\\a\\prefs.js", Prefs + "\n", Prefs + "\r\n" + Line + "\r\n", 0),
             Left("M:\\b\\prefs.js", Prefs, 0, 1),
             Left("M:\\c\\prefs.js", Prefs),
             Left("N:\\d\\prefs.js", Prefs),
         },
         {"M:\\b\\prefs.js.bak"},  // a folder where the copy would go
         {},
         {{"File M:\\a\\prefs.js is now unblurbed!"}, {"Cannot create file M:\\b\\prefs.js.bak.", true}},
         LastDriveSearched,
         7},  // M:\ a b b\prefs.js.bak c, N:\ d
    };
}

// What the user saw while a box was up.
struct SeenBox {
    Box box;
    std::string status;
    bool running = false, idle = false;
    int bar = -1;
    std::vector<std::string> copies;  // the case's copies present by then
};

std::vector<std::string> CopiesPresent(const RunCase& c)
{
    std::vector<std::string> present;
    for (const CaseFile& f : c.files)
        if (const DWORD a = ::GetFileAttributesW(OnDisk(f.path + ".bak").c_str());
            a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY))
            present.push_back(f.path + ".bak");
    return present;
}

// Whether the window shows, while box i is up, what the case expects of it then.
bool ShowsWhatTheCaseExpects(const SeenBox& seen, const RunCase& c, size_t i)
{
    if (i >= c.boxes.size())
        return !seen.box.text.empty();
    const ExpectedBox& expected = c.boxes[i];
    if (seen.box.text != expected.text || seen.status != LastDriveSearched)
        return false;
    if (expected.error)
        return seen.idle && seen.bar == 0;
    return seen.running && (c.foldersListed < 0 || seen.bar == c.foldersListed);
}

// The window as the user sees it while box i is up. The bar shows a new position at most every 40 ms, so it
// may still catch up when the box shows: the window is read until it shows what the case expects, or the
// time is up (then the case fails on what it showed last).
SeenBox SeeWhileUp(HWND box, const MainWindow& window, const RunCase& c, size_t i)
{
    SeenBox seen;
    WaitUntil([&] {
        seen = {ReadBox(box), window.Status(), window.Running(), window.Idle(), window.BarPosition(), CopiesPresent(c)};
        return ShowsWhatTheCaseExpects(seen, c, i);
    });
    return seen;
}

// Presses the button and answers every box with OK, noting what each showed, until the window is idle with
// the status the case ends with; a box the case does not expect is read and answered too.
std::vector<SeenBox> RunAndAnswer(Program& program, const MainWindow& window, const RunCase& c)
{
    std::vector<SeenBox> seen;
    Click(window.button);
    for (size_t i = 0; i < c.boxes.size(); ++i) {
        HWND box = program.WaitForBox(30000);
        if (!box) {
            ADD_FAILURE() << "box " << i << " never came";
            return seen;
        }
        seen.push_back(SeeWhileUp(box, window, c, i));
        Click(::GetDlgItem(box, IDOK));
        EXPECT_TRUE(WaitUntil([&] { return !::IsWindowVisible(box); })) << "box " << i << " stays open";
    }
    WaitUntil(
        [&] { return !program.Windows("#32770").empty() || (window.Idle() && window.Status() == c.statusAfter); });
    // A box after that is one too many: it is looked for a moment longer, and read and answered too.
    while (HWND extra = program.WaitForBox(300)) {
        seen.push_back(SeeWhileUp(extra, window, c, seen.size()));
        Click(::GetDlgItem(extra, IDOK));
        WaitUntil([&] { return !::IsWindowVisible(extra); });
    }
    return seen;
}

class Runs : public ProgramWindows, public ::testing::WithParamInterface<RunCase> {
protected:
    void SetUp() override
    {
        if (!FixtureDrives::Mapped())
            GTEST_SKIP() << "the fixture drives are mapped by make windows only";
        ASSERT_EQ(FixtureDrives::OtherFixedDrives(), "") << "fixed drives a run would search too";
        drives_ = std::make_unique<FixtureDrives>();
        for (const std::string& folder : GetParam().folders)
            MakeFolders(folder + "\\");
        for (const CaseFile& f : GetParam().files)
            WriteBytes(f.path, f.bytes, f.attributes);
        for (const std::string& lock : GetParam().locks)
            locks_.push_back(std::make_unique<HeldLock>(lock));
        ProgramWindows::SetUp();
    }
    void TearDown() override
    {
        ProgramWindows::TearDown();
        locks_.clear();
        drives_.reset();
    }

    std::unique_ptr<FixtureDrives> drives_;
    std::vector<std::unique_ptr<HeldLock>> locks_;
};

TEST_P(Runs, BoxesInOrderAndTheFilesAfterwards)
{
    const RunCase& c = GetParam();
    const std::vector<SeenBox> seen = RunAndAnswer(*program_, *main_, c);

    std::vector<std::string> texts;
    for (const SeenBox& s : seen)
        texts.push_back(s.box.text);
    std::vector<std::string> expectedTexts;
    for (const ExpectedBox& b : c.boxes)
        expectedTexts.push_back(b.text);
    EXPECT_EQ(texts, expectedTexts);

    for (size_t i = 0; i < std::min(seen.size(), c.boxes.size()); ++i) {
        const SeenBox& s = seen[i];
        EXPECT_EQ(s.box.caption, ApplicationTitle) << "box " << i;
        EXPECT_EQ(s.box.icon, c.boxes[i].error) << "box " << i << ": only the error report shows an icon";
        // The status line still names the last fixed drive searched: no drive of another kind came after N.
        EXPECT_EQ(s.status, LastDriveSearched) << "box " << i;
        if (c.boxes[i].error) {
            EXPECT_TRUE(s.idle) << "the window is ready for another run before the error report shows";
            EXPECT_EQ(s.bar, 0);
        } else {
            EXPECT_TRUE(s.running) << "box " << i << ": button hidden, bar shown while the boxes come";
            // The bar counts the folders of both drives: it is not reset when the search moves on to N.
            if (c.foldersListed >= 0) {
                EXPECT_EQ(s.bar, c.foldersListed) << "box " << i;
            }
        }
        // Each file is read only once the box before has been closed: by then only the copies of the files
        // reported so far exist.
        std::vector<std::string> copiesSoFar;
        for (const CaseFile& f : c.files)
            if (!f.after.empty() && f.box <= int(i))
                copiesSoFar.push_back(f.path + ".bak");
        EXPECT_EQ(s.copies, copiesSoFar) << "box " << i;
    }

    EXPECT_TRUE(main_->Idle());
    EXPECT_EQ(main_->Status(), c.statusAfter);
    EXPECT_EQ(main_->BarPosition(), 0);
    for (const CaseFile& f : c.files) {
        const bool patched = !f.after.empty();
        EXPECT_EQ(ReadBytes(f.path), patched ? f.after : f.bytes) << f.path;
        const std::string copy = ReadBytes(f.path + ".bak");
        const bool folderInTheWay = std::find(c.folders.begin(), c.folders.end(), f.path + ".bak") != c.folders.end();
        if (patched) {
            EXPECT_EQ(copy, f.after) << f.path << ".bak";
        } else if (!folderInTheWay) {
            EXPECT_EQ(copy, "(missing)") << f.path << ".bak";
        }
        if (f.attributes) {
            EXPECT_EQ(::GetFileAttributesW(OnDisk(f.path).c_str()) & f.attributes, f.attributes)
                << f.path << " keeps its attributes";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FixtureDrives, Runs, ::testing::ValuesIn(RunCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A second run starts from an empty found-file list: the files the first one patched are reported once each,
// now as unblurbed already, and are not written again.
TEST_F(ProgramWindows, SecondRunFindsTheFilesUnblurbed)
{
    if (!FixtureDrives::Mapped())
        GTEST_SKIP() << "the fixture drives are mapped by make windows only";
    ASSERT_EQ(FixtureDrives::OtherFixedDrives(), "") << "fixed drives a run would search too";
    const FixtureDrives drives;
    const RunCase first{"first",
                        {Patched("M:\\one\\prefs.js", Prefs, Prefs + "\r\n" + Line, 0),
                         Patched("N:\\two\\prefs.js", Prefs, Prefs + "\r\n" + Line, 1)},
                        {},
                        {},
                        {{"File M:\\one\\prefs.js is now unblurbed!"}, {"File N:\\two\\prefs.js is now unblurbed!"}},
                        "Ready !"};
    for (const CaseFile& f : first.files)
        WriteBytes(f.path, f.bytes, 0);
    EXPECT_EQ(RunAndAnswer(*program_, *main_, first).size(), 2u);

    RunCase second = first;
    second.boxes = {{"Netscape is already unblurbed"}, {"Netscape is already unblurbed"}};
    std::vector<std::string> texts;
    for (const SeenBox& s : RunAndAnswer(*program_, *main_, second))
        texts.push_back(s.box.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Netscape is already unblurbed", "Netscape is already unblurbed"}));
    for (const CaseFile& f : first.files) {
        EXPECT_EQ(ReadBytes(f.path), f.after) << f.path;
        EXPECT_EQ(ReadBytes(f.path + ".bak"), f.after) << f.path << ".bak";
    }
    EXPECT_EQ(main_->Status(), "Ready !");
    EXPECT_EQ(main_->BarPosition(), 0);
}

// ---- the About window ----

class About : public ProgramWindows {
protected:
    // Info -> pellinor, through the letters the captions underline.
    HWND Open()
    {
        if (!ChooseMenuItem(main_->form, L'i', 'P'))
            return nullptr;
        HWND about = program_->WaitForWindow(AboutCaption, 10000);
        if (about)
            WaitUntil([&] { return FocusIn(about) != nullptr && ::GetParent(FocusIn(about)) == about; }, 2000);
        return about;
    }
    HWND OkButton(HWND about) const { return FindDescendant(about, "Button", "OK"); }
    // Keys go to the control with the focus, as the keyboard's do.
    static void Press(HWND about, WORD key)
    {
        HWND focus = FocusIn(about);
        PressKey(focus ? focus : about, key);
    }
    bool Closed(HWND about) const
    {
        return WaitUntil([&] { return !::IsWindowVisible(about) && ::IsWindowEnabled(main_->form); }, 5000);
    }
};

struct AboutText {
    const char* text;
    int left, top;
};

// The About window's texts and their places at 96 DPI, as its definition has them.
const AboutText AboutTexts[] = {
    {"Webdesign for small prices. ", 81, 59},
    {"If you liked this little program,", 79, 84},
    {"please visit our website on the internet:", 52, 108},
    {"www.pellinor.net", 102, 133},
    {"info@pellinor.net", 102, 157},
    {"Author :", 54, 156},
};

TEST_F(About, OpensThroughTheMenuAsDefined)
{
    HWND about = Open();
    ASSERT_NE(about, nullptr) << "Alt, I, P (Info, pellinor) opened no About window";
    EXPECT_FALSE(::IsWindowEnabled(main_->form)) << "the About window is modal";
    const SIZE client = ClientSizeOf(about);
    EXPECT_EQ(client.cx, 330);
    EXPECT_EQ(client.cy, 229);
    ExpectCentred(about);

    const auto& texts = AboutTexts;
    const auto placesOfTexts = [&] {
        std::vector<std::string> places;
        for (const AboutText& t : texts) {
            HWND label = FindDescendant(about, "Static", t.text);
            const Place p = label ? PlaceOf(label) : Place{-1, -1, 0, 0};
            places.push_back(std::string(t.text) + " at " + std::to_string(p.left) + "," + std::to_string(p.top));
            EXPECT_TRUE(label && ::IsWindowVisible(label)) << t.text;
            EXPECT_LE(p.left + p.width, client.cx) << t.text << " shows whole";
        }
        return places;
    };
    std::vector<std::string> expected;
    for (const AboutText& t : texts)
        expected.push_back(std::string(t.text) + " at " + std::to_string(t.left) + "," + std::to_string(t.top));
    EXPECT_EQ(placesOfTexts(), expected);

    HWND picture = nullptr;
    for (HWND child : DescendantsOf(about))
        if (ClassOf(child) == "Static" && PlaceOf(child).top == 16)
            picture = child;
    ASSERT_NE(picture, nullptr) << "no picture at the top";
    EXPECT_EQ(PlaceOf(picture), (Place{91, 16, 150, 35}));

    HWND ok = OkButton(about);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(PlaceOf(ok), (Place{129, 192, 75, 25}));
    EXPECT_EQ(FocusIn(about), ok) << "the button first in the tab order has the focus";
    EXPECT_EQ(StyleOf(ok) & BS_TYPEMASK, BS_DEFPUSHBUTTON) << "OK is the default button";

    // A larger window moves none of its controls.
    ::SetWindowPos(about, nullptr, 0, 0, 500, 400, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(placesOfTexts(), expected);
    EXPECT_EQ(PlaceOf(ok), (Place{129, 192, 75, 25}));
}

enum class Ending { OkButton, Enter, CloseButton, Escape };

struct EndingCase {
    const char* name;
    Ending ending;
    bool closes;
};

void PrintTo(const EndingCase& c, std::ostream* out)
{
    *out << c.name;
}

class AboutEndings : public About, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(AboutEndings, CloseTheWindowOrNot)
{
    HWND about = Open();
    ASSERT_NE(about, nullptr);
    HWND ok = OkButton(about);
    switch (GetParam().ending) {
    case Ending::OkButton:
        Click(ok);
        break;
    case Ending::Enter:
        Press(about, VK_RETURN);
        break;
    case Ending::CloseButton:
        ::PostMessageW(about, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case Ending::Escape:
        Press(about, VK_ESCAPE);
        break;
    }
    if (GetParam().closes) {
        EXPECT_TRUE(Closed(about));
    } else {
        EXPECT_FALSE(WaitUntil([&] { return !::IsWindowVisible(about); }, 1000)) << "the window has no cancel button";
        Click(ok);
        EXPECT_TRUE(Closed(about));
    }
    EXPECT_TRUE(::IsWindow(about)) << "closing only hides the window";
    EXPECT_TRUE(main_->Idle()) << "the main window is as it was";
    EXPECT_EQ(main_->Status(), "");
}

INSTANTIATE_TEST_SUITE_P(Keys, AboutEndings,
                         ::testing::Values(EndingCase{"OkButton", Ending::OkButton, true},
                                           EndingCase{"Enter", Ending::Enter, true},
                                           EndingCase{"CloseButton", Ending::CloseButton, true},
                                           EndingCase{"Escape", Ending::Escape, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every opening shows the one window made at start-up, where the last one left it.
TEST_F(About, OpensAgainWhereItWasLeft)
{
    HWND first = Open();
    ASSERT_NE(first, nullptr);
    ::SetWindowPos(first, nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    const Place moved = PlaceOf(first);
    Click(OkButton(first));
    ASSERT_TRUE(Closed(first));

    HWND second = Open();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second, first);
    EXPECT_EQ(PlaceOf(second), moved);
    EXPECT_NE(FindDescendant(second, "Static", "www.pellinor.net"), nullptr);
    Press(second, VK_RETURN);
    EXPECT_TRUE(Closed(second));
}

// ---- the keyboard alone ----

HWND ShownMemo(HWND panel)
{
    for (HWND child : DescendantsOf(panel))
        if (ClassOf(child) == "Edit" && ::IsWindowVisible(child))
            return child;
    return nullptr;
}

// Tab after Tab from where the focus is; the windows that had the focus after each.
std::vector<HWND> TabStops(HWND window, int presses)
{
    std::vector<HWND> stops;
    for (int i = 0; i < presses; ++i) {
        HWND before = FocusIn(window);
        PressKey(before ? before : window, VK_TAB);
        WaitUntil([&] { return FocusIn(window) != before; }, 2000);
        stops.push_back(FocusIn(window));
    }
    return stops;
}

// The text of the main window is no trap for Tab, Ctrl+A selects all of it, and Escape in it closes nothing.
TEST_F(ProgramWindows, KeyboardMovesThroughTheMainWindow)
{
    HWND memo = ShownMemo(main_->panel);
    ASSERT_NE(memo, nullptr);
    const std::string text = TextOf(memo);
    ASSERT_TRUE(WaitUntil([&] { return FocusIn(main_->form) == main_->button; }, 5000)) << "the button has the focus";
    EXPECT_EQ(TabStops(main_->form, 3), (std::vector<HWND>{memo, main_->button, memo}));
    EXPECT_EQ(TextOf(memo), text) << "Tab typed nothing into the text";

    ::PostMessageW(memo, WM_CHAR, 1, 0);  // Ctrl+A as the keyboard types it
    const LRESULT length = Ask(memo, WM_GETTEXTLENGTH);
    EXPECT_TRUE(WaitUntil([&] { return Ask(memo, EM_GETSEL) == MAKELONG(0, length); }, 2000)) << "all selected";

    PressKey(memo, VK_ESCAPE);
    EXPECT_FALSE(WaitUntil([&] { return !::IsWindow(main_->panel) || !::IsWindowVisible(main_->form); }, 1000))
        << "Escape in the text closed the panel or the window";
    EXPECT_EQ(TextOf(memo), text);
    EXPECT_TRUE(main_->Idle());
}

// For as long as it lives, the shell's "open" of web and mail addresses writes the address into a file of
// the temporary folder instead of starting a browser or mail program.
class ShellOpenRecorder {
public:
    ShellOpenRecorder()
    {
        wchar_t temp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, temp);
        file_ = std::wstring(temp) + L"opened-addresses.txt";
        ::DeleteFileW(file_.c_str());
        const std::wstring command = L"C:\\windows\\system32\\cmd.exe /c echo %1>>\"" + file_ + L"\"";
        for (const wchar_t* scheme : {L"https", L"mailto"}) {
            const std::wstring key = std::wstring(scheme) + L"\\shell\\open\\command";
            Saved saved{key, false, {}};
            wchar_t before[1024] = {};
            DWORD size = sizeof before;
            if (::RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, before, &size) ==
                ERROR_SUCCESS) {
                saved.existed = true;
                saved.value = before;
            }
            saved_.push_back(saved);
            SetDefault(key, command);
        }
    }
    ~ShellOpenRecorder()
    {
        for (const Saved& s : saved_) {
            if (s.existed)
                SetDefault(s.key, s.value);
            else
                ::RegDeleteKeyValueW(HKEY_CLASSES_ROOT, s.key.c_str(), nullptr);
        }
        ::DeleteFileW(file_.c_str());
    }
    ShellOpenRecorder(const ShellOpenRecorder&) = delete;
    ShellOpenRecorder& operator=(const ShellOpenRecorder&) = delete;

    // The addresses opened so far, one a line, without quotes or blanks.
    std::vector<std::string> Addresses() const
    {
        std::vector<std::string> addresses;
        std::string line;
        for (char c : ReadBytes(Narrow(file_))) {
            if (c == '\n' || c == '\r') {
                if (!line.empty())
                    addresses.push_back(line);
                line.clear();
            } else if (c != '"' && c != ' ') {
                line += c;
            }
        }
        if (!line.empty() && line != "(missing)")
            addresses.push_back(line);
        return addresses;
    }

private:
    struct Saved {
        std::wstring key;
        bool existed;
        std::wstring value;
    };
    static void SetDefault(const std::wstring& key, const std::wstring& value)
    {
        HKEY handle = nullptr;
        if (::RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle,
                              nullptr) != ERROR_SUCCESS)
            return;
        ::RegSetValueExW(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         DWORD((value.size() + 1) * sizeof(wchar_t)));
        ::RegCloseKey(handle);
    }

    std::wstring file_;
    std::vector<Saved> saved_;
};

// A window's pixels as the screen shows them, row after row.
std::vector<DWORD> PixelsOf(HWND window)
{
    RECT r{};
    ::GetWindowRect(window, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    HDC screen = ::GetDC(nullptr);
    HDC copy = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
    const HGDIOBJ before = ::SelectObject(copy, bitmap);
    ::BitBlt(copy, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
    ::SelectObject(copy, before);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<DWORD> pixels(size_t(width) * size_t(height));
    ::GetDIBits(copy, bitmap, 0, UINT(height), pixels.data(), &info, DIB_RGB_COLORS);
    ::DeleteObject(bitmap);
    ::DeleteDC(copy);
    ::ReleaseDC(nullptr, screen);
    return pixels;
}

struct LinkKey {
    const char* name;
    WORD key;
};

void PrintTo(const LinkKey& k, std::ostream* out)
{
    *out << k.name;
}

class AboutKeyboard : public About, public ::testing::WithParamInterface<LinkKey> {};

// Tab goes from OK to the web link, the mail link and back to OK; the key opens the link that has the
// focus, and the window stays open.
TEST_P(AboutKeyboard, TabReachesBothLinksAndTheKeyOpensThem)
{
    const ShellOpenRecorder opened;
    HWND about = Open();
    ASSERT_NE(about, nullptr);
    HWND ok = OkButton(about);
    HWND web = FindDescendant(about, "Static", "www.pellinor.net");
    HWND mail = FindDescendant(about, "Static", "info@pellinor.net");
    ASSERT_TRUE(ok && web && mail);
    ASSERT_EQ(FocusIn(about), ok);
    EXPECT_TRUE(StyleOf(web) & WS_TABSTOP);
    EXPECT_TRUE(StyleOf(mail) & WS_TABSTOP);

    const std::vector<DWORD> webUnfocused = PixelsOf(web);
    std::vector<std::string> expected;
    for (const auto& [link, address] :
         {std::pair{web, "https://www.pellinor.net"}, std::pair{mail, "mailto:info@pellinor.net"}}) {
        EXPECT_EQ(TabStops(about, 1), std::vector<HWND>{link});
        if (link == web) {
            EXPECT_TRUE(WaitUntil([&] { return PixelsOf(web) != webUnfocused; }, 3000)) << "no focus frame shows";
        } else {
            EXPECT_TRUE(WaitUntil([&] { return PixelsOf(web) == webUnfocused; }, 3000)) << "the frame stays";
        }
        PressKey(link, GetParam().key);
        expected.push_back(address);
        EXPECT_TRUE(WaitUntil([&] { return opened.Addresses() == expected; }, 10000))
            << "opened: " << ::testing::PrintToString(opened.Addresses());
        EXPECT_TRUE(::IsWindowVisible(about)) << "the key on a link does not close the window";
        // The program the shell started may have taken the activation: back to the window, as a user would
        // come back, where the link has the focus again.
        if (FocusIn(about) != link)
            ::SetForegroundWindow(about);
        EXPECT_TRUE(WaitUntil([&] { return FocusIn(about) == link; }, 5000));
    }
    EXPECT_EQ(TabStops(about, 1), std::vector<HWND>{ok});
    Press(about, VK_RETURN);
    EXPECT_TRUE(Closed(about));
}

INSTANTIATE_TEST_SUITE_P(Keys, AboutKeyboard,
                         ::testing::Values(LinkKey{"Enter", VK_RETURN}, LinkKey{"Space", VK_SPACE}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the screen's resolution ----

// For as long as it lives, programs started meanwhile see this many pixels per inch: Wine takes the
// system's resolution from LogPixels, in the user's desktop settings and in the current hardware profile.
class LogPixels {
public:
    explicit LogPixels(DWORD dpi)
    {
        for (auto [root, key] : Keys()) {
            Saved saved{root, key, false, 0};
            DWORD size = sizeof saved.value;
            saved.existed = ::RegGetValueW(root, key, L"LogPixels", RRF_RT_REG_DWORD, nullptr, &saved.value, &size) ==
                            ERROR_SUCCESS;
            saved_.push_back(saved);
            Set(root, key, dpi);
        }
    }
    ~LogPixels()
    {
        for (const Saved& s : saved_) {
            if (s.existed)
                Set(s.root, s.key, s.value);
            else
                ::RegDeleteKeyValueW(s.root, s.key, L"LogPixels");
        }
    }
    LogPixels(const LogPixels&) = delete;
    LogPixels& operator=(const LogPixels&) = delete;

private:
    struct Saved {
        HKEY root;
        const wchar_t* key;
        bool existed;
        DWORD value;
    };
    static std::vector<std::pair<HKEY, const wchar_t*>> Keys()
    {
        return {{HKEY_CURRENT_USER, L"Control Panel\\Desktop"},
                {HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Hardware Profiles\\Current\\Software\\Fonts"}};
    }
    static void Set(HKEY root, const wchar_t* key, DWORD dpi)
    {
        HKEY handle = nullptr;
        if (::RegCreateKeyExW(root, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr) != ERROR_SUCCESS)
            return;
        ::RegSetValueExW(handle, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);
        ::RegCloseKey(handle);
    }

    std::vector<Saved> saved_;
};

// The width a text takes in the windows' font face at a character height, as a label measures it.
int TextWidth(const std::string& text, int height, bool bold = false)
{
    HDC dc = ::CreateCompatibleDC(nullptr);
    HFONT font = ::CreateFontW(-height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                               OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                               L"MS Sans Serif");
    const HGDIOBJ before = ::SelectObject(dc, font);
    RECT extent{0, 0, 0, 0};
    const std::wstring wide = Wide(text);
    ::DrawTextW(dc, wide.c_str(), -1, &extent, DT_CALCRECT | DT_LEFT | DT_EXPANDTABS);
    ::SelectObject(dc, before);
    ::DeleteObject(font);
    ::DeleteDC(dc);
    return extent.right - extent.left;
}

class Resolutions : public About, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        pixels_ = std::make_unique<LogPixels>(DWORD(GetParam()));
        About::SetUp();
    }
    void TearDown() override
    {
        About::TearDown();
        pixels_.reset();
    }
    // Pixels of the window definitions, which are laid out at 96 per inch, on this screen.
    int S(int pixels) const { return ::MulDiv(pixels, GetParam(), 96); }
    Place S(Place p) const { return {S(p.left), S(p.top), S(p.width), S(p.height)}; }

private:
    std::unique_ptr<LogPixels> pixels_;
};

// Both windows scale with the screen's resolution: client sizes, places and fonts, with every text still
// fitting its control.
TEST_P(Resolutions, WindowsScaleWithTheScreen)
{
    HWND form = main_->form;
    const SIZE client = ClientSizeOf(form);
    EXPECT_EQ(client.cx, S(354));
    EXPECT_EQ(client.cy, S(374));
    EXPECT_EQ(PlaceOf(main_->status).height, S(19));
    EXPECT_EQ(PlaceOf(main_->panel), (Place{0, 0, S(354), S(374) - S(19)}));
    EXPECT_EQ(PlaceOf(main_->button), S(Place{80, 320, 185, 25}));
    EXPECT_EQ(PlaceOf(main_->bar), S(Place{21, 325, 313, 20}));
    HWND memo = ShownMemo(main_->panel);
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(PlaceOf(memo), S(Place{25, 180, 304, 133}));
    for (HWND child : DescendantsOf(main_->panel)) {
        if (ClassOf(child) == "Static" && ::IsWindowVisible(child)) {
            EXPECT_EQ(PlaceOf(child), S(Place{85, 16, 184, 157})) << "the picture at its size on this screen";
        }
    }
    EXPECT_LT(TextWidth(ButtonCaption, S(13), true), S(185)) << "the caption fits the button";
    EXPECT_LE(TextWidth("advertisment while opening the email service", S(13)), S(304)) << "the longest line fits";

    HWND about = Open();
    ASSERT_NE(about, nullptr);
    const SIZE aboutClient = ClientSizeOf(about);
    EXPECT_EQ(aboutClient.cx, S(330));
    EXPECT_EQ(aboutClient.cy, S(229));
    const auto& texts = AboutTexts;
    for (const AboutText& t : texts) {
        HWND label = FindDescendant(about, "Static", t.text);
        ASSERT_NE(label, nullptr) << t.text;
        const Place p = PlaceOf(label);
        EXPECT_EQ(p.left, S(t.left)) << t.text;
        EXPECT_EQ(p.top, S(t.top)) << t.text;
        EXPECT_NEAR(p.width, TextWidth(t.text, S(13)), 2) << t.text << ": the label's font is scaled";
        EXPECT_GE(p.height, S(13)) << t.text;
        EXPECT_LE(p.left + p.width, aboutClient.cx) << t.text << " shows whole";
    }
    EXPECT_EQ(PlaceOf(OkButton(about)), S(Place{129, 192, 75, 25}));
    Press(about, VK_RETURN);
    EXPECT_TRUE(Closed(about));
}

INSTANTIATE_TEST_SUITE_P(LogPixels, Resolutions, ::testing::Values(96, 144),
                         [](const auto& info) { return std::to_string(info.param) + "dpi"; });

}  // namespace
