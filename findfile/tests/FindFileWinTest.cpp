// The finder over Windows folders: backslash paths, the real hidden, system and read-only attributes,
// the orders of a walk, a path past 260 characters, reparse points, and a drive letter as the start.
#include "FindFile.h"
#include "OpenFolders.h"

#include "TestFiles.h"
#include "WinText.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace testfiles;

namespace {

// A temporary folder with a tree described as a list of entries: "a\\" makes a folder, "a\\f" a file
// holding its own name; a suffix sets attributes: "+h" hidden, "+s" system, "+r" read-only ("+hs" both).
class WinTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        // What an earlier run left behind (read-only files, paths past 260 characters) is beyond
        // std::filesystem here, so it goes first.
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const fs::path leftover = fs::temp_directory_path() / ("findwin-" + std::to_string(ProcessId()) + "-" + test);
        RemoveTree(ExtendedPathOf(Utf8Of(leftover.wstring())));
        R = Utf8Of(FreshTestFolder("findwin").wstring()) + "\\";
        SetReadAheadUse(TReadAheadUse::Always);  // as a large tree is walked
    }
    void TearDown() override
    {
        SetReadAheadUse(TReadAheadUse::WhenItPays);
        RemoveTree(ExtendedPathOf(R.substr(0, R.size() - 1)));
    }

    // Entries are made strictly in the order given, and CreateDirectoryW makes one level only, so
    // a parent must come before what it holds: "a\\" before "a\\z\\".
    void Make(std::initializer_list<std::string> entries)
    {
        for (std::string e : entries) {
            DWORD attrs = 0;
            // The first plus starts the suffix, so a name cannot contain one. "f+hs" becomes the
            // name "f" with the hidden and system bits; any letter other than h or s means
            // read-only.
            if (const size_t plus = e.find('+'); plus != std::string::npos) {
                for (char c : e.substr(plus + 1))
                    attrs |= c == 'h'   ? FILE_ATTRIBUTE_HIDDEN
                             : c == 's' ? FILE_ATTRIBUTE_SYSTEM
                                        : FILE_ATTRIBUTE_READONLY;
                e.resize(plus);
            }
            // The extended form lets the tree go deeper than the usual path limit.
            const std::wstring path = ExtendedPathOf(R + e);
            if (e.back() == '\\') {
                ::CreateDirectoryW(path.c_str(), nullptr);
            } else {
                HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
                // A failed assertion leaves Make only; the calling test carries on with a partly
                // built tree.
                ASSERT_NE(h, INVALID_HANDLE_VALUE) << e;
                DWORD written = 0;
                ::WriteFile(h, e.data(), static_cast<DWORD>(e.size()), &written, nullptr);
                ::CloseHandle(h);
            }
            // Attributes go on last, once the content is written and the handle closed.
            if (attrs)
                ::SetFileAttributesW(path.c_str(), attrs | (e.back() == '\\' ? FILE_ATTRIBUTE_DIRECTORY : 0));
        }
    }

    // Takes a path without a trailing backslash and empties each folder before removing it, since
    // RemoveDirectoryW refuses a folder that still holds something. Failures are ignored, so a
    // missing folder is no error.
    static void RemoveTree(const std::wstring& dir)
    {
        WIN32_FIND_DATAW data;
        HANDLE find = ::FindFirstFileW((dir + L"\\*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = data.cFileName, path = dir + L"\\" + name;
                // Following these two would recurse into the same folder or climb out of the tree.
                // The continue still evaluates the loop condition, so the search moves on.
                if (name == L"." || name == L"..")
                    continue;
                ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                // The test uses the attributes read by the search, not the ones just reset. A
                // folder link is removed as a link, without entering it, so its target keeps its
                // contents.
                if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                    !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                    RemoveTree(path);
                else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    ::RemoveDirectoryW(path.c_str());
                else
                    ::DeleteFileW(path.c_str());
            } while (::FindNextFileW(find, &data));
            ::FindClose(find);
        }
        ::RemoveDirectoryW(dir.c_str());
    }

    // Runs the finder on `start` and returns the visited folders and the matches, in their order.
    std::vector<std::string> Run(TzkFindFile& f, const std::string& start)
    {
        visited_.clear();
        f.Directory = start;
        f.OnNewPath = [this](TObject*, const std::string& path, bool&) { visited_.push_back(path); };
        f.Execute();
        std::vector<std::string> files;
        for (int i = 0; i < f.Files->Count(); ++i)
            files.push_back(f.Files->Strings(i));
        return files;
    }

    // An empty name gives the root itself with its backslash, which is how the walk reports its
    // starting folder.
    std::vector<std::string> Prefixed(std::initializer_list<std::string> names) const
    {
        std::vector<std::string> out;
        for (const std::string& n : names)
            out.push_back(R + n);
        return out;
    }

    std::string R;  // the tree's root, ending with a backslash
    std::vector<std::string> visited_;
};

TEST_F(WinTree, SortedWalkVisitsFoldersInOrderAndListsWithBackslashes)
{
    // The entries are deliberately out of order, so the expected order cannot come from creation
    // order. The start is passed without its backslash, yet the results must carry it, and the
    // capital PREFS.JS must match the lower-case filter.
    Make({"b\\", "a\\", "a\\z\\", "b\\c\\", "b\\c\\prefs.js", "a\\z\\PREFS.JS", "prefs.js", "a\\other.txt"});
    TzkFindFile f(nullptr);
    f.Filter = "prefs.js";
    f.Recurse = true;
    EXPECT_EQ(Run(f, R.substr(0, R.size() - 1)), Prefixed({"prefs.js", "a\\z\\PREFS.JS", "b\\c\\prefs.js"}));
    EXPECT_EQ(visited_, Prefixed({"", "a\\", "a\\z\\", "b\\", "b\\c\\"}));
}

TEST_F(WinTree, MainWindowSettingsWithRealAttributes)
{
    // Six files match the filter and five are expected: with StrictRO set and read-only not among
    // the wanted attributes, the one in "locked" drops out. The hidden and system folders must
    // still be walked.
    Make({"plain\\", "plain\\prefs.js", "hidden\\+h", "hidden\\prefs.js+h", "system\\", "system\\prefs.js+s", "both\\",
          "both\\prefs.js+hs", "locked\\", "locked\\prefs.js+r", "sys\\+s", "sys\\deeper\\", "sys\\deeper\\prefs.js"});
    TzkFindFile f(nullptr);
    f.Attributes = {ffHidden, ffSysFile};
    f.Filter = "prefs.js";
    f.Recurse = true;
    f.StrictRO = true;
    EXPECT_EQ(Run(f, R), Prefixed({"both\\prefs.js", "hidden\\prefs.js", "plain\\prefs.js", "sys\\deeper\\prefs.js",
                                   "system\\prefs.js"}));
    EXPECT_EQ(f.DirCount, 0);
}

// One row of the listing table. The name also becomes part of the test's name, so it may hold only
// letters and digits; PrintTo shows it in failure messages.
struct AttributeCase {
    const char* name;
    const char* entry;
    TAttrOptions attributes;
    bool listed;
    friend void PrintTo(const AttributeCase& c, std::ostream* os) { *os << c.name; }
};

class WinListingRule : public WinTree, public ::testing::WithParamInterface<AttributeCase> {};

TEST_P(WinListingRule, SpecialBitsMustBeWanted)
{
    Make({GetParam().entry});
    TzkFindFile f(nullptr);
    f.Attributes = GetParam().attributes;
    // The pattern fits the single entry in every row, so only its attributes decide between one
    // match and none.
    f.Filter = "f*";
    EXPECT_EQ(Run(f, R).size(), GetParam().listed ? 1u : 0u);
}

// An entry with both bits needs both wanted: "f+hs" fails with ffHidden alone. The last row leaves
// StrictRO untouched, and there a read-only file is listed without being asked for.
INSTANTIATE_TEST_SUITE_P(Rows, WinListingRule,
                         ::testing::Values(AttributeCase{"hiddenUnwanted", "f+h", {ffSysFile}, false},
                                           AttributeCase{"hiddenWanted", "f+h", {ffHidden}, true},
                                           AttributeCase{"systemUnwanted", "f+s", {ffHidden}, false},
                                           AttributeCase{"bothNeedBoth", "f+hs", {ffHidden}, false},
                                           AttributeCase{"bothWithBoth", "f+hs", {ffHidden, ffSysFile}, true},
                                           AttributeCase{"folderUnwanted", "f\\", {ffHidden}, false},
                                           AttributeCase{"folderWanted", "f\\", {ffDirectory}, true},
                                           AttributeCase{"readOnlyWithoutStrict", "f+r", {}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WinTree, MatchPastThe260CharacterLimitIsFound)
{
    std::string deep;
    for (int i = 0; i < 7; ++i) {
        // Each level adds 40 letters and a backslash, so seven levels give 287 characters before
        // the root and file name are counted. Each level is made at once because the next one
        // needs it.
        deep += std::string(40, static_cast<char>('a' + i)) + "\\";
        Make({deep});
    }
    Make({deep + "prefs.js"});
    ASSERT_GT((R + deep + "prefs.js").size(), 260u);
    TzkFindFile f(nullptr);
    f.Filter = "prefs.js";
    f.Recurse = true;
    EXPECT_EQ(Run(f, R), Prefixed({deep + "prefs.js"}));
}

// Wide enough that a breadth-first walk cannot keep every parent folder open: the folders closed on the
// way are reopened inside their nearest open ancestor.
TEST_F(WinTree, WideTreeReachesEveryFolder)
{
    std::vector<std::string> expected;
    for (int i = 0; i < 150; ++i) {
        char name[8];
        // Padding to three digits makes text order equal number order, so the expected list is
        // already sorted. "d149" and its terminator fit the buffer.
        std::snprintf(name, sizeof name, "d%03d", i);
        Make({std::string(name) + "\\", std::string(name) + "\\sub\\", std::string(name) + "\\sub\\prefs.js"});
        expected.push_back(R + name + "\\sub\\prefs.js");
    }
    for (bool sorted : {true, false}) {
        TzkFindFile f(nullptr);
        f.Filter = "prefs.js";
        f.Recurse = true;
        f.Sorted = sorted;
        auto files = Run(f, R);
        // Without sorting, the order of the walk is not part of the check, only the set of files
        // found.
        if (!sorted)
            std::sort(files.begin(), files.end());
        EXPECT_EQ(files, expected) << "sorted " << sorted;
    }
}

TEST_F(WinTree, NonAsciiNamesComeBackAsUtf8)
{
    // A hex escape runs on through every hex digit, so the letter after one must not be 0-9 or
    // a-f; the "l" here ends it. By plain byte order "M" would come first, so the expectation
    // below tells the two orders apart.
    Make({"M\xc3\xbcller\\", "M\xc3\xbcller\\prefs.js", "\xe2\x9c\x89\\", "\xe2\x9c\x89\\prefs.js"});
    TzkFindFile f(nullptr);
    f.Filter = "prefs.js";
    f.Recurse = true;
    const auto files = Run(f, R);
    // The locale's order puts a symbol before letters.
    EXPECT_EQ(files, Prefixed({"\xe2\x9c\x89\\prefs.js", "M\xc3\xbcller\\prefs.js"}));
}

TEST_F(WinTree, LinksAndJunctionsAreNeitherWalkedNorListed)
{
    Make({"real\\", "real\\prefs.js", "file.js"});
    // The file link bears the name the filter looks for, and the folder link leads to a second
    // path to a matching file, so following or listing either would add a result.
    const std::wstring dirLink = ExtendedPathOf(R + "linked"), fileLink = ExtendedPathOf(R + "prefs.js");
    const bool made =
        ::CreateSymbolicLinkW(dirLink.c_str(), ExtendedPathOf(R + "real").c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) &&
        ::CreateSymbolicLinkW(fileLink.c_str(), ExtendedPathOf(R + "file.js").c_str(), 0) &&
        ::GetFileAttributesW(dirLink.c_str()) != INVALID_FILE_ATTRIBUTES;
    // Wine 8 answers CreateSymbolicLinkW with success but makes nothing: the case needs real links.
    if (!made)
        GTEST_SKIP() << "this system makes no symbolic links here";
    TzkFindFile f(nullptr);
    f.Filter = "prefs.js";
    f.Recurse = true;
    EXPECT_EQ(Run(f, R), Prefixed({"real\\prefs.js"}));
    EXPECT_EQ(visited_, Prefixed({"", "real\\"}));
}

// make windows puts a Unix link to a folder on N:, which Wine shows as a reparse point.
TEST_F(WinTree, FolderLinkOnAMappedDriveIsNeitherWalkedNorListed)
{
    if (!std::getenv("UNBLURBED_WINE_DRIVES"))
        GTEST_SKIP() << "the fixture drives are mapped by make windows only";
    ASSERT_NE(::GetFileAttributesW(L"N:\\walk\\linked") & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    TzkFindFile f(nullptr);
    // Folders are wanted and the filter takes everything, so neither setting can be what keeps the
    // link out. A listed folder has no trailing backslash, while a visited one does.
    f.Attributes = {ffHidden, ffSysFile, ffDirectory};
    f.Filter = "*";
    f.Recurse = true;
    EXPECT_EQ(Run(f, "N:\\walk"), (std::vector<std::string>{"N:\\walk\\real", "N:\\walk\\real\\prefs.js"}));
    EXPECT_EQ(visited_, (std::vector<std::string>{"N:\\walk\\", "N:\\walk\\real\\"}));
}

// make windows maps M: to a fixture folder of its own, as a fixed drive.
TEST_F(WinTree, DriveRootIsSearchedWithItsOneBackslash)
{
    if (!std::getenv("UNBLURBED_WINE_DRIVES"))
        GTEST_SKIP() << "the drive letters are mapped by make windows only";
    // Make and Prefixed work from R, so pointing it at the drive builds the tree there.
    R = "M:\\";
    Make({"finder\\", "finder\\prefs.js"});
    TzkFindFile f(nullptr);
    f.Filter = "prefs.js";
    f.Recurse = true;
    const auto files = Run(f, "M:\\");
    // Only the folder made here is removed, and before the checks, so the drive is cleaned
    // whatever they find.
    RemoveTree(ExtendedPathOf("M:\\finder"));
    EXPECT_EQ(files, std::vector<std::string>{"M:\\finder\\prefs.js"});
    EXPECT_EQ(visited_.front(), "M:\\");
    // R must leave the drive before TearDown, which would otherwise delete everything on it.
    R = Utf8Of(FreshTestFolder("findwin").wstring()) + "\\";
}

}  // namespace
