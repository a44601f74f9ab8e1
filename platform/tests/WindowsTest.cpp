// The Windows twins where they meet the system: names through the wide calls, long paths, saves swapped
// in, links never followed, the drive types of the letters that make windows maps in its Wine prefix, and
// the standard streams on a pipe and on a console.
#include "Console.h"
#include "Drives.h"
#include "Exceptions.h"
#include "FileIO.h"
#include "OwnConsole.h"
#include "TestFiles.h"
#include "WinOpen.h"
#include "WinText.h"

#include <gtest/gtest.h>

#include <windows.h>
// <windows.h> names its own ReplaceFileW so; ours is the one meant here.
#undef ReplaceFile

#include <cstdlib>
#include <cwchar>
#include <iostream>
#include <stdexcept>

using namespace testfiles;

namespace {

struct NameCase {
    const char* name;
    std::string utf8;
};

class WideNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(WideNames, SurviveTheWayOutAndBack)
{
    EXPECT_EQ(Utf8Of(WideOf(GetParam().utf8)), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(Texts, WideNames,
                         ::testing::Values(NameCase{"ascii", "prefs.js"}, NameCase{"umlaut", "M\xc3\xbcller"},
                                           NameCase{"outsideBmp", "\xf0\x9f\x93\xa7.js"},
                                           NameCase{"notUtf8", "caf\xe9 \xff\xfe"}, NameCase{"empty", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WideNames, LoneSurrogateFromTheSystemIsKeptAsItsOwnForm)
{
    const std::wstring odd = {L'a', static_cast<wchar_t>(0xD800), L'b'};
    EXPECT_EQ(Utf8Of(odd),
              "a\xed\xa0\x80"
              "b");
}

TEST(ExtendedPaths, TakeTheLongForm)
{
    EXPECT_EQ(ExtendedPathOf("C:\\a\\..\\b/c.txt"), L"\\\\?\\C:\\b\\c.txt");
    EXPECT_EQ(ExtendedPathOf("\\\\server\\share\\x"), L"\\\\?\\UNC\\server\\share\\x");
    EXPECT_EQ(ExtendedPathOf("\\\\?\\C:\\x"), L"\\\\?\\C:\\x");
}

// The names in a folder, for a test to say what it found there.
std::string NamesIn(const fs::path& dir)
{
    std::string names;
    for (const auto& e : fs::directory_iterator(dir))
        names += Utf8Of(e.path().filename().wstring()) + " ";
    return names;
}

// Removes a tree whose paths may pass 260 characters, which std::filesystem here cannot.
void RemoveLongTree(const std::wstring& dir)
{
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((dir + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            if (name == L"." || name == L"..")
                continue;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveLongTree(dir + L"\\" + name);
            else
                ::DeleteFileW((dir + L"\\" + name).c_str());
        } while (::FindNextFileW(find, &data));
        ::FindClose(find);
    }
    ::RemoveDirectoryW(dir.c_str());
}

class WindowsFiles : public ::testing::Test {
protected:
    void SetUp() override { dir_ = FreshTestFolder("winfiles"); }
    void TearDown() override { RemoveLongTree(ExtendedPathOf(Utf8Of(dir_.wstring()))); }
    std::string PathOf(const std::string& name) const { return Utf8Of((dir_ / WideOf(name)).wstring()); }

    fs::path dir_;
};

TEST_F(WindowsFiles, NonAsciiNamesAreWrittenAndReadUnderTheirOwnName)
{
    const std::string path = PathOf("\xc3\x84rger \xf0\x9f\x93\xa7 prefs.js");
    WriteFileBytes(path, "a\r\n");
    EXPECT_TRUE(fs::exists(fs::path(WideOf(path))));
    EXPECT_EQ(ReadFileBytes(path), "a\r\n");
}

TEST_F(WindowsFiles, PathPast260CharactersIsWrittenAndRead)
{
    std::wstring folder = ExtendedPathOf(Utf8Of(dir_.wstring()));
    for (int i = 0; i < 8; ++i) {
        folder += L"\\" + std::wstring(40, static_cast<wchar_t>(L'a' + i));
        ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr)) << ::GetLastError();
    }
    const std::string path = Utf8Of(folder.substr(4)) + "\\prefs.js";
    ASSERT_GT(path.size(), 260u);
    WriteFileBytes(path, "old");
    WriteFileBytes(path, "new\r\n");
    EXPECT_EQ(ReadFileBytes(path), "new\r\n");
}

// As the patch pass does: the file stays open for reading while the copy and the file are replaced; both
// get the file's hidden, system and archive attributes, each of them.
TEST_F(WindowsFiles, SaveIsSwappedInWhileTheFileIsOpenAndKeepsItsAttributes)
{
    const std::string path = PathOf("prefs.js");
    WriteRaw(path, "old");
    constexpr DWORD userSet = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
    ASSERT_TRUE(::SetFileAttributesW(WideOf(path).c_str(), userSet));
    ASSERT_EQ(::GetFileAttributesW(WideOf(path).c_str()) & userSet, userSet);
    {
        const TFileSpot spot = LocateFile(path);
        const TReadFile file = OpenForReading(spot);
        EXPECT_EQ(ReadAll(file, path, 100), "old");
        ReplaceFile(spot.WithSuffix(".bak"), "patched", &file);
        ReplaceFile(spot, "patched", &file);
    }
    for (const std::string& p : {path, path + ".bak"}) {
        EXPECT_EQ(ReadRaw(p), "patched") << p;
        EXPECT_EQ(::GetFileAttributesW(WideOf(p).c_str()) & userSet, userSet) << p;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2)
        << "no work file left: " << NamesIn(dir_);
}

// A save stopped at any step (a crash, a full disk) leaves the old text or the new one, and no work file.
TEST_F(WindowsFiles, SaveStoppedAtAnyStepLeavesOldOrNewAndNoWorkFile)
{
    const std::string path = PathOf("prefs.js");
    for (int stop = 0;; ++stop) {
        WriteRaw(path, "old");
        int step = 0;
        SetSaveStepHook([&] {
            if (step++ == stop)
                throw std::runtime_error("stopped");
        });
        bool stopped = false;
        try {
            WriteFileBytes(path, "new");
        } catch (const std::runtime_error&) {
            stopped = true;
        }
        SetSaveStepHook(nullptr);
        const std::string text = ReadRaw(path);
        EXPECT_TRUE(text == "old" || text == "new") << "stopped at step " << stop << ": " << text;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1)
            << "stopped at step " << stop << ": " << NamesIn(dir_);
        if (!stopped) {
            EXPECT_EQ(text, "new");
            EXPECT_GT(stop, 1) << "the write, the flush and the move each count as a step";
            break;
        }
    }
}

TEST_F(WindowsFiles, FileHeldOpenByAnotherProgramIsLeftWholeAndReported)
{
    const std::string path = PathOf("prefs.js");
    WriteRaw(path, "old");
    HANDLE other = ::CreateFileW(WideOf(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    EXPECT_EQ(MessageOf<EFCreateError>([&] { WriteFileBytes(path, "new"); }), "Cannot create file " + path);
    EXPECT_EQ(MessageOf<EFOpenError>([&] { ReadFileBytes(path); }), "Cannot open file " + path);
    ::CloseHandle(other);
    EXPECT_EQ(ReadRaw(path), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1)
        << "no work file left: " << NamesIn(dir_);
}

TEST_F(WindowsFiles, LinkIsNeitherReadNorWrittenThroughButReplacedAsAName)
{
    const std::string target = PathOf("target.js");
    const std::string link = PathOf("prefs.js");
    WriteRaw(target, "secret");
    // Wine 8 answers CreateSymbolicLinkW with success but makes nothing: the case needs a real link.
    if (!::CreateSymbolicLinkW(WideOf(link).c_str(), WideOf(target).c_str(), 0) ||
        ::GetFileAttributesW(WideOf(link).c_str()) == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "this system makes no symbolic links here";
    EXPECT_EQ(MessageOf<EFOpenError>([&] { ReadFileBytes(link); }), "Cannot open file " + link);
    WriteFileBytes(link, "x");
    EXPECT_EQ(ReadRaw(target), "secret");
    EXPECT_EQ(::GetFileAttributesW(WideOf(link).c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
}

// make windows puts a Unix link to a folder on N:, which Wine shows as a reparse point: a file below it is
// out of reach, for reading and for saving alike, and the file it leads to stays as it was.
TEST(MappedDriveFiles, FileBelowAFolderLinkIsNeitherReadNorWritten)
{
    if (!std::getenv("UNBLURBED_WINE_DRIVES"))
        GTEST_SKIP() << "the fixture drives are mapped by make windows only";
    const std::string through = "N:\\walk\\linked\\prefs.js";
    const std::string before = ReadFileBytes("N:\\walk\\real\\prefs.js");
    EXPECT_FALSE(LocateFile(through).Folder->IsOpen());
    EXPECT_EQ(MessageOf<EFOpenError>([&] { ReadFileBytes(through); }), "Cannot open file " + through);
    EXPECT_EQ(MessageOf<EFCreateError>([&] { WriteFileBytes(through, "x"); }), "Cannot create file " + through);
    EXPECT_EQ(ReadFileBytes("N:\\walk\\real\\prefs.js"), before);
}

// The walk's decision on an entry as the listing reports it: its attributes and, for a reparse point, its tag
// in dwReserved0. Wine cannot make a junction, so the entries are made here as Windows reports them.
struct ReparseCase {
    const char* name;
    DWORD attributes;
    DWORD tag;  // dwReserved0
    bool leftOut;
};

class ListedEntries : public ::testing::TestWithParam<ReparseCase> {};

TEST_P(ListedEntries, JunctionsAndLinksAreLeftOut)
{
    WIN32_FIND_DATAW entry{};
    entry.dwFileAttributes = GetParam().attributes;
    entry.dwReserved0 = GetParam().tag;
    std::wcscpy(entry.cFileName, L"prefs.js");
    EXPECT_EQ(LeftOutAsReparsePoint(entry), GetParam().leftOut);
}

constexpr DWORD Reparse = FILE_ATTRIBUTE_REPARSE_POINT;
constexpr DWORD Folder = FILE_ATTRIBUTE_DIRECTORY;

INSTANTIATE_TEST_SUITE_P(
    Rows, ListedEntries,
    ::testing::Values(
        ReparseCase{"PlainFolder", Folder, 0, false}, ReparseCase{"PlainFile", FILE_ATTRIBUTE_ARCHIVE, 0, false},
        ReparseCase{"HiddenSystemFolder", Folder | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, 0, false},
        // dwReserved0 means nothing without the attribute
        ReparseCase{"TagWithoutTheAttribute", Folder, IO_REPARSE_TAG_MOUNT_POINT, false},
        ReparseCase{"Junction", Folder | Reparse, IO_REPARSE_TAG_MOUNT_POINT, true},
        ReparseCase{"HiddenSystemJunction", Folder | Reparse | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
                    IO_REPARSE_TAG_MOUNT_POINT, true},
        ReparseCase{"FolderLink", Folder | Reparse, IO_REPARSE_TAG_SYMLINK, true},
        ReparseCase{"FileLink", FILE_ATTRIBUTE_ARCHIVE | Reparse, IO_REPARSE_TAG_SYMLINK, true},
        ReparseCase{"ReadOnlyFileLink", FILE_ATTRIBUTE_READONLY | Reparse, IO_REPARSE_TAG_SYMLINK, true},
        // kinds the walk does not know are left out as well: a deduplicated file, a cloud placeholder
        ReparseCase{"DeduplicatedFile", FILE_ATTRIBUTE_ARCHIVE | Reparse, 0x80000013, true},
        ReparseCase{"CloudPlaceholderFolder", Folder | Reparse, 0x9000601A, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The link that make windows puts on N: comes out of Wine's listing as a reparse point, and the decision
// leaves it out from what the listing reports.
TEST(ListedEntries, FolderLinkOnAMappedDriveAsTheListingReportsIt)
{
    if (!std::getenv("UNBLURBED_WINE_DRIVES"))
        GTEST_SKIP() << "the fixture drives are mapped by make windows only";
    WIN32_FIND_DATAW entry{};
    HANDLE find =
        ::FindFirstFileExW(L"\\\\?\\N:\\walk\\linked", FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    ::FindClose(find);
    EXPECT_TRUE(LeftOutAsReparsePoint(entry)) << std::hex << entry.dwFileAttributes << " " << entry.dwReserved0;
    find = ::FindFirstFileExW(L"\\\\?\\N:\\walk\\real", FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    ::FindClose(find);
    EXPECT_FALSE(LeftOutAsReparsePoint(entry));
}

// make windows maps these letters in its Wine prefix and sets their types in that prefix's registry.
// DRIVE_* here are the system's own macros, with the values of ours.
struct DriveCase {
    const char* root;
    unsigned type;
};

class MappedDrives : public ::testing::TestWithParam<DriveCase> {};

TEST_P(MappedDrives, ReportTheirTypes)
{
    if (!std::getenv("UNBLURBED_WINE_DRIVES"))
        GTEST_SKIP() << "the drive letters are mapped by make windows only";
    EXPECT_EQ(winapi::GetDriveTypeA(GetParam().root), GetParam().type) << GetParam().root;
}

INSTANTIATE_TEST_SUITE_P(Letters, MappedDrives,
                         ::testing::Values(DriveCase{"M:\\", DRIVE_FIXED}, DriveCase{"N:\\", DRIVE_FIXED},
                                           DriveCase{"O:\\", DRIVE_CDROM}, DriveCase{"P:\\", DRIVE_REMOTE},
                                           DriveCase{"Q:\\", DRIVE_REMOVABLE}, DriveCase{"R:\\", DRIVE_RAMDISK},
                                           DriveCase{"S:\\", DRIVE_NO_ROOT_DIR}, DriveCase{"M:", DRIVE_NO_ROOT_DIR},
                                           DriveCase{"m:\\", DRIVE_FIXED}),
                         [](const auto& info) {
                             return std::string(1, info.param.root[0]) + (info.param.root[2] ? "root" : "bare");
                         });

TEST(MappedDrives, RootIsTheLetterColonBackslash)
{
    EXPECT_EQ(DriveRootOf('C'), "C:\\");
    EXPECT_EQ(DriveRootOf('Z'), "Z:\\");
}

}  // namespace

// ---- the standard streams ----

// Standard output, for as long as it lives, goes to the handle given.
class StandardOutputTo {
public:
    explicit StandardOutputTo(HANDLE handle) : before_(::GetStdHandle(STD_OUTPUT_HANDLE))
    {
        std::cout.flush();
        ::SetStdHandle(STD_OUTPUT_HANDLE, handle);
    }
    ~StandardOutputTo() { ::SetStdHandle(STD_OUTPUT_HANDLE, before_); }
    StandardOutputTo(const StandardOutputTo&) = delete;
    StandardOutputTo& operator=(const StandardOutputTo&) = delete;

private:
    HANDLE before_;
};

// A report longer than the stream's buffer, with a character of two bytes across the buffer's end, one of
// four bytes, and a byte that is no UTF-8.
const std::string LongReport = std::string(4095, 'x') + "\xc3\xa9 \xe7\x94\xb0\xe4\xb8\xad \xf0\x9f\x98\x80\n";

TEST(StandardText, PipeGetsTheUtf8BytesUnchanged)
{
    HANDLE read = nullptr, write = nullptr;
    ASSERT_TRUE(::CreatePipe(&read, &write, nullptr, 1 << 16));
    {
        const StandardOutputTo pipe(write);
        const TStandardText text;
        std::cout << LongReport << "\xff" << std::flush;
        EXPECT_TRUE(std::cout.good());
    }
    ::CloseHandle(write);
    std::string bytes(LongReport.size() + 16, '\0');
    DWORD got = 0, total = 0;
    while (::ReadFile(read, bytes.data() + total, DWORD(bytes.size() - total), &got, nullptr) && got > 0)
        total += got;
    ::CloseHandle(read);
    bytes.resize(total);
    EXPECT_EQ(bytes, LongReport + "\xff");
}

TEST(StandardText, ClosedPipeFailsTheStream)
{
    HANDLE read = nullptr, write = nullptr;
    ASSERT_TRUE(::CreatePipe(&read, &write, nullptr, 0));
    ::CloseHandle(read);
    bool good = true;
    {
        const StandardOutputTo pipe(write);
        const TStandardText text;
        std::cout << "patched: C:\\x\\prefs.js" << std::endl;
        good = std::cout.good();
        std::cout.clear();
    }
    ::CloseHandle(write);
    EXPECT_FALSE(good) << "a report that could not be written is not taken for written";
}

// On a console the characters are the ones written, a character split over two writes among them. The case
// runs where the system lets this test open a console of its own.
TEST(StandardText, ConsoleShowsTheCharacters)
{
    std::wstring shown;
    {
        const TOwnConsole console;
        if (!console.Available())
            GTEST_SKIP() << "no console to be had here";
        {
            const StandardOutputTo standardOutput(console.Screen());
            const TStandardText text;
            std::cout << LongReport << std::flush;
        }
        shown = console.Shown();
    }
    const size_t after = shown.find_first_not_of(L'x');
    ASSERT_NE(after, std::wstring::npos) << "the console shows no more than the x's";
    EXPECT_EQ(after, 4095u);
    EXPECT_EQ(shown.substr(after, 5), L"\u00e9 \u7530\u4e2d ");
    EXPECT_EQ(shown.find(L'\ufffd'), std::wstring::npos) << "no character was broken on the way";
}
