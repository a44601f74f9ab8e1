#include "FindFile.h"
#include "OpenFolders.h"
#include "ReadAhead.h"

#include "DirSearch.h"
#include "Processors.h"
#include "TextCompare.h"

#include "PrivateMounts.h"
#include "RefusedCalls.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <tuple>
#include <mutex>
#include <condition_variable>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using namespace testfiles;

namespace {

// A temporary folder with a tree described as a list of entries: "a/b/" makes a folder, "a/f" a file
// holding its own name, "a/f=123" a file of 123 bytes, "a/f!" a read-only file.
class Tree : public ::testing::Test {
protected:
    // Every walk here reads ahead on a second thread from its first folder on, as a large one does.
    void SetUp() override
    {
        root_ = FreshTestFolder("findfile");
        R = root_.string();
        SetReadAheadUse(TReadAheadUse::Always);
    }
    void TearDown() override
    {
        SetReadAheadUse(TReadAheadUse::WhenItPays);
        fs::remove_all(root_);
    }

    void Make(std::initializer_list<std::string> entries)
    {
        for (std::string e : entries) {
            if (e.back() == '/') {
                fs::create_directories(root_ / e);
                continue;
            }
            bool readOnly = false;
            size_t size = std::string::npos;
            if (e.back() == '!') {
                readOnly = true;
                e.pop_back();
            }
            if (const size_t eq = e.find('='); eq != std::string::npos) {
                size = std::stoul(e.substr(eq + 1));
                e.resize(eq);
            }
            fs::create_directories((root_ / e).parent_path());
            std::ofstream(root_ / e) << (size == std::string::npos ? e : std::string(size, 'x'));
            if (readOnly)
                fs::permissions(root_ / e, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        }
    }

    // The names of a folder in the order the file system gives them.
    std::vector<std::string> SearchOrder(const std::string& dir)
    {
        std::vector<std::string> names;
        DIR* d = ::opendir((root_ / dir).c_str());
        while (dirent* e = ::readdir(d))
            if (std::string n = e->d_name; n != "." && n != "..")
                names.push_back(n);
        ::closedir(d);
        return names;
    }

    // Lines of expected output with "R" standing for the tree's root.
    std::vector<std::string> Rooted(std::initializer_list<std::string> lines)
    {
        std::vector<std::string> out;
        for (const std::string& l : lines)
            out.push_back(R + l.substr(1));
        return out;
    }

    static std::vector<std::string> Items(const TStringList& list)
    {
        std::vector<std::string> out;
        for (int i = 0; i < list.Count(); ++i)
            out.push_back(list.Strings(i));
        return out;
    }

    // Records the events of a run in order: "before", each NewPath, "after".
    void Record(TzkFindFile& f)
    {
        f.BeforeExecute = [this](TObject*) { events_.push_back("before"); };
        f.OnNewPath = [this](TObject*, const std::string& p, bool&) { events_.push_back(p); };
        f.AfterExecute = [this](TObject*) { events_.push_back("after"); };
    }
    std::vector<std::string> Visited() const
    {
        std::vector<std::string> v;
        for (const std::string& e : events_)
            if (e != "before" && e != "after")
                v.push_back(e);
        return v;
    }

    fs::path root_;
    std::string R;
    std::vector<std::string> events_;
};

}  // namespace

// ---- construction and ownership ----

TEST(FindFileComponent, DefaultsAfterConstruction)
{
    TzkFindFile f(nullptr);
    EXPECT_EQ(f.Attributes, (TAttrOptions{ffReadOnly, ffHidden, ffSysFile}));
    EXPECT_EQ(f.Attributes.Bits(), 7);
    EXPECT_EQ(f.Filter, "*.*");
    EXPECT_EQ(f.Directory, "");
    EXPECT_FALSE(f.Recurse);
    EXPECT_TRUE(f.Sorted);
    EXPECT_FALSE(f.StrictRO);
    EXPECT_FALSE(f.Aborted);
    EXPECT_FALSE(f.BeforeExecute || f.AfterExecute || f.OnNewPath);
    ASSERT_NE(f.Files, nullptr);
    EXPECT_EQ(f.Files->Count(), 0);
    EXPECT_EQ(f.TotalSize + f.DirCount + f.FileCount, 0u);
}

TEST(FindFileComponent, OwnerFreesTheFinder)
{
    struct Watched : TzkFindFile {
        Watched(TComponent* owner, bool& gone) : TzkFindFile(owner), gone_(gone) {}
        ~Watched() override { gone_ = true; }
        bool& gone_;
    };
    bool gone = false;
    auto* owner = new TComponent(nullptr);
    auto* f = new Watched(owner, gone);
    EXPECT_EQ(f->Name, "");
    EXPECT_EQ(f->Tag, 0);
    f->Name = "zkFindFile1";
    f->Tag = 7;
    // Name and Tag are the component base's own: what a window definition sets is what its owner reads.
    const TComponent* asComponent = f;
    EXPECT_EQ(asComponent->Name, "zkFindFile1");
    EXPECT_EQ(asComponent->Tag, 7);
    EXPECT_EQ(owner->ComponentCount(), 1);
    EXPECT_EQ(f->Owner(), owner);
    delete owner;
    EXPECT_TRUE(gone);
}

// ---- visiting orders ----

TEST_F(Tree, SortedVisitsPathsInAscendingOrder)
{
    Make({"b/c/", "a/z/"});
    TzkFindFile f(nullptr);
    f.Directory = R;
    f.Recurse = true;
    Record(f);
    f.Execute();
    EXPECT_EQ(Visited(), Rooted({"R/", "R/a/", "R/a/z/", "R/b/", "R/b/c/"}));
}

// The order follows whole paths, not folder after folder: "é" and "e" differ only by the accent, which
// weighs less than any letter after them.
TEST_F(Tree, SortedOrderComparesWholePaths)
{
    Make({"e/z/", "\xc3\xa9/a/"});
    ASSERT_LT(CompareText(R + "/e", R + "/\xc3\xa9"), 0);
    ASSERT_LT(CompareText(R + "/\xc3\xa9/a", R + "/e/z"), 0);
    TzkFindFile f(nullptr);
    f.Directory = R;
    f.Recurse = true;
    Record(f);
    f.Execute();
    EXPECT_EQ(Visited(), Rooted({"R/", "R/e/", "R/\xc3\xa9/", "R/\xc3\xa9/a/", "R/e/z/"}));
}

// A folder with no subfolders of its own between a folder and that folder's subfolders: its next sibling
// still comes after them.
TEST_F(Tree, SortedOrderHoldsAfterAFolderWithoutSubfolders)
{
    Make({"e/z/", "\xc3\xa9/", "f/"});
    ASSERT_LT(CompareText(R + "/\xc3\xa9", R + "/e/z"), 0);
    TzkFindFile f(nullptr);
    f.Directory = R;
    f.Recurse = true;
    Record(f);
    f.Execute();
    EXPECT_EQ(Visited(), Rooted({"R/", "R/e/", "R/\xc3\xa9/", "R/e/z/", "R/f/"}));
}

// The same past the length where paths are compared from their last folder in common.
TEST_F(Tree, SortedOrderComparesWholePathsAlsoWhenLong)
{
    const std::string deep(250, 'x');
    Make({deep + "/e/z/", deep + "/\xc3\xa9/a/", deep + "/E/", deep + "/d/"});
    TzkFindFile f(nullptr);
    f.Directory = R + "/" + deep;
    f.Recurse = true;
    Record(f);
    f.Execute();
    const std::string D = "R/" + deep;
    // "E" and "e" compare equal and come in the order of their bytes.
    EXPECT_EQ(Visited(),
              Rooted({D + "/", D + "/d/", D + "/E/", D + "/e/", D + "/\xc3\xa9/", D + "/\xc3\xa9/a/", D + "/e/z/"}));
}

// The names a branching tree is made of.
struct BranchNames {
    const char* label;
    std::vector<std::string> names;
};
std::ostream& operator<<(std::ostream& os, const BranchNames& n)
{
    return os << n.label;
}
class Branching : public Tree, public ::testing::WithParamInterface<BranchNames> {};

// Branches at every depth of a deep tree: folders queued at different depths are compared through their
// nearest common folder, however far up it is, and the walk still visits the whole paths in sorted order.
// Long names that begin alike are told apart only past the first bytes of their keys.
TEST_P(Branching, SortedOrderHoldsAcrossBranchesAtEveryDepth)
{
    const std::vector<std::string>& names = GetParam().names;
    std::vector<std::string> folders{""};
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int i = 0; i < 400; ++i) {
        // Mostly below one of the last few folders made, so that the tree grows deep and branches all the way.
        const size_t back = std::min<size_t>(folders.size(), i % 5 == 0 ? folders.size() : 4);
        const std::string& parent = folders[folders.size() - 1 - next(static_cast<uint32_t>(back))];
        const std::string folder = parent + names[next(static_cast<uint32_t>(names.size()))] + "/";
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
            fs::create_directories(root_ / folder);
            folders.push_back(folder);
        }
    }
    ASSERT_GT(std::max_element(folders.begin(), folders.end(),
                               [](const auto& a, const auto& b) {
                                   return std::count(a.begin(), a.end(), '/') < std::count(b.begin(), b.end(), '/');
                               })
                  ->size(),
              60u)
        << "deep enough";
    std::vector<std::string> expected;
    for (const std::string& folder : folders)
        expected.push_back(R + "/" + folder);
    std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
        const std::string x = a.substr(0, a.size() - 1), y = b.substr(0, b.size() - 1);
        const int r = CompareText(x, y);
        return r != 0 ? r < 0 : x < y;
    });
    TzkFindFile f(nullptr);
    f.Directory = R;
    f.Recurse = true;
    Record(f);
    f.Execute();
    EXPECT_EQ(Visited(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, Branching,
    ::testing::Values(BranchNames{"Short", {"a", "A", "ab", "a-b", "a.b", "b", "\xc3\xa9", "e", "_", "z9", "Z10"}},
                      BranchNames{
                          "LongAlike",
                          {"backup-2024-01-01", "backup-2024-01-01-a", "Backup-2024-01-01-A", "backup-2024-01-01 b",
                           "backup-2024-01-011", "backup-2024-01-0", "backup-2024-01-01-\xc3\xa9", "backup_2024_01_01",
                           "restore-2024-01-01-a", "zzzzzzzzzzzzzzzzzzzzzzzzz"}},
                      // Bytes that are no UTF-8 beside private-use characters and the replacement character:
                      // a few of them in one folder are still ordered as the collation orders them, not as a
                      // comparison made for valid UTF-8 would.
                      BranchNames{"NotUtf8",
                                  {"\xff", "\377a", "a\xff", "\xc3", "\xc3(", "\xee\x80\x80", "\xef\xa3\xbf",
                                   "\xef\xbf\xbd", "\xf4\x8f\xbf\xbd", "a", "\xc3\xa9", "\xe9"}}),
    [](const ::testing::TestParamInfo<BranchNames>& info) { return std::string(info.param.label); });

TEST_F(Tree, UnsortedWalksBreadthFirstInSearchOrder)
{
    Make({"b/c/", "a/z/", "a/z/deep/"});
    TzkFindFile f(nullptr);
    f.Directory = R;
    f.Recurse = true;
    f.Sorted = false;
    Record(f);
    f.Execute();
    const auto top = SearchOrder("");
    ASSERT_EQ(top.size(), 2u);
    if (top[0] == "b")
        EXPECT_EQ(Visited(), Rooted({"R/", "R/b/", "R/a/", "R/b/c/", "R/a/z/", "R/a/z/deep/"}));
    else
        EXPECT_EQ(Visited(), Rooted({"R/", "R/a/", "R/b/", "R/a/z/", "R/b/c/", "R/a/z/deep/"}));
}

TEST_F(Tree, MatchesFollowVisitsAndSortWithinAFolder)
{
    Make({"b.txt", "A.txt", "a/z/n.txt", "a/y.txt", "a/X.txt"});
    TzkFindFile f(nullptr);
    f.Directory = R;
    f.Recurse = true;
    f.Filter = "*.txt";
    f.Execute();
    EXPECT_EQ(Items(*f.Files), Rooted({"R/A.txt", "R/b.txt", "R/a/X.txt", "R/a/y.txt", "R/a/z/n.txt"}));
    EXPECT_EQ(f.FileCount, 5);
    EXPECT_EQ(f.DirCount, 0);
}

TEST_F(Tree, UnsortedListsMatchesInSearchOrder)
{
    Make({"b.txt", "A.txt", "c.txt"});
    TzkFindFile f(nullptr);
    f.Directory = R;
    f.Sorted = false;
    f.Execute();
    std::vector<std::string> expected;
    for (const std::string& n : SearchOrder(""))
        expected.push_back(R + "/" + n);
    EXPECT_EQ(Items(*f.Files), expected);
}

// Wide enough that a breadth-first walk cannot keep every parent folder open.
TEST_F(Tree, WideTreeReachesEveryFolder)
{
    std::vector<std::string> expected;
    for (int i = 0; i < 150; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "d%03d", i);
        fs::create_directories(root_ / name / "sub");
        std::ofstream(root_ / name / "sub" / "prefs.js") << "x";
        expected.push_back(R + "/" + name + "/sub/prefs.js");
    }
    for (bool sorted : {true, false}) {
        TzkFindFile f(nullptr);
        f.Directory = R;
        f.Recurse = true;
        f.Sorted = sorted;
        f.Filter = "prefs.js";
        f.Execute();
        auto items = Items(*f.Files);
        if (!sorted)
            std::sort(items.begin(), items.end());
        EXPECT_EQ(items, expected) << "sorted " << sorted;
    }
}

// An event handler that switches Sorted off takes effect from the next step: the work list as it then
// stands (the folders just queued in search order at its front) is used first in, first out.
// A folder large enough to have its room reserved at once, with and without subfolders of its own.
TEST_F(Tree, LargeFoldersAreWalkedWithOrWithoutSubfolders)
{
    fs::create_directories(root_ / "files");
    fs::create_directories(root_ / "mixed");
    const auto touch = [](const fs::path& file) { std::ofstream{file}.close(); };
    for (int i = 0; i < 5000; ++i) {
        touch(root_ / "files" / ("f" + std::to_string(i)));
        if (i % 2 == 0)
            touch(root_ / "mixed" / ("f" + std::to_string(i)));
        else
            fs::create_directory(root_ / "mixed" / ("d" + std::to_string(i)));
    }
    Make({"files/prefs.js", "mixed/d4999/prefs.js", "z/prefs.js"});
    TzkFindFile f(nullptr);
    f.Directory = R;
    f.Recurse = true;
    f.Filter = "prefs.js";
    Record(f);
    f.Execute();
    EXPECT_EQ(Visited().size(), 2504u);
    EXPECT_EQ(Visited().back(), R + "/z/");
    EXPECT_EQ(Items(*f.Files), Rooted({"R/files/prefs.js", "R/mixed/d4999/prefs.js", "R/z/prefs.js"}));
}

TEST_F(Tree, SortedSwitchedOffDuringAWalk)
{
    Make({"a/x/x1/", "a/y/", "b/c/"});
    TzkFindFile f(nullptr);
    f.Directory = R;
    f.Recurse = true;
    Record(f);
    f.OnNewPath = [&](TObject*, const std::string& p, bool&) {
        events_.push_back(p);
        if (p == R + "/a/")
            f.Sorted = false;
    };
    f.Execute();
    if (SearchOrder("a").front() == "x")
        EXPECT_EQ(Visited(), Rooted({"R/", "R/a/", "R/a/x/", "R/a/y/", "R/b/", "R/a/x/x1/", "R/b/c/"}));
    else
        EXPECT_EQ(Visited(), Rooted({"R/", "R/a/", "R/a/y/", "R/a/x/", "R/b/", "R/a/x/x1/", "R/b/c/"}));
}

// ---- folders read in pieces ----

namespace {

struct PieceCase {
    size_t bytes;  // what one read of a folder may give; 0 for the default, which reads these folders whole
    friend void PrintTo(const PieceCase& c, std::ostream* os) { *os << "pieces of " << c.bytes << " bytes"; }
};

// A folder of a few hundred entries, read in pieces of a dozen or so: names that differ only in letter
// case, by an accent or by punctuation, so that the order of one piece's subfolders against another's
// needs more than their first letters; some of the subfolders hold a match and a subfolder of their own.
class Pieces : public Tree, public ::testing::WithParamInterface<PieceCase> {
protected:
    void SetUp() override
    {
        Tree::SetUp();
        SetListingPieceForTests(GetParam().bytes);
        const char* stems[] = {"a", "A", "ab", "a-b", "a.b", "\xc3\xa9", "e", "E", "_", "z9", "Z10"};
        for (int i = 0; i < 300; ++i) {
            const std::string name = std::string(stems[i % std::size(stems)]) + std::to_string(i / 7);
            if (i % 3 == 0) {
                if (fs::create_directory(root_ / name) && i % 2 == 0)
                    Make({name + "/sub/", name + "/m.js"});
            } else if (!fs::exists(root_ / (name + ".js"))) {
                Make({name + ".js"});
            }
        }
    }
    void TearDown() override
    {
        SetListingPieceForTests(0);
        Tree::TearDown();
    }

    // The walk's folders and matches as the order of whole paths gives them, computed here on its own.
    std::pair<std::vector<std::string>, std::vector<std::string>> SortedOutcome()
    {
        const auto before = [](const std::string& a, const std::string& b) {
            const int r = CompareText(a, b);
            return r != 0 ? r < 0 : a < b;
        };
        std::vector<std::string> folders{""}, visited, files;
        for (const auto& e : fs::recursive_directory_iterator(root_))
            if (e.is_directory())
                folders.push_back(e.path().string().substr(R.size() + 1));
        std::sort(folders.begin(), folders.end(), before);
        for (const std::string& folder : folders) {
            const std::string dir = folder.empty() ? R + "/" : R + "/" + folder + "/";
            visited.push_back(dir);
            std::vector<std::string> matches;
            for (const auto& e : fs::directory_iterator(dir))
                if (e.is_regular_file() && e.path().extension() == ".js")
                    matches.push_back(dir + e.path().filename().string());
            std::sort(matches.begin(), matches.end(), before);
            files.insert(files.end(), matches.begin(), matches.end());
        }
        return {visited, files};
    }
};

}  // namespace

// Subfolders of several pieces are visited in the one order of whole paths, and the matches of a folder
// are sorted together, whichever piece each came in.
TEST_P(Pieces, SortedOrderSpansPieces)
{
    TzkFindFile f(nullptr);
    f.Directory = R;
    f.Recurse = true;
    f.Filter = "*.js";
    Record(f);
    f.Execute();
    const auto [visited, files] = SortedOutcome();
    ASSERT_GT(visited.size(), 100u);
    EXPECT_EQ(Visited(), visited);
    EXPECT_EQ(Items(*f.Files), files);
    EXPECT_EQ(f.FileCount, static_cast<int32_t>(files.size()));
}

// Unsorted, the pieces keep the order the file system gives; and a folder where sorting is switched off
// hands on its subfolders of every piece in that order.
TEST_P(Pieces, SearchOrderSpansPieces)
{
    for (const bool switchedOff : {false, true}) {
        SCOPED_TRACE(switchedOff ? "switched off in the folder's OnNewPath" : "unsorted");
        events_.clear();
        TzkFindFile f(nullptr);
        f.Directory = R;
        f.Recurse = true;
        f.Sorted = switchedOff;
        f.Filter = "*.js";
        f.OnNewPath = [&](TObject*, const std::string& p, bool&) {
            events_.push_back(p);
            f.Sorted = false;
        };
        f.Execute();
        std::vector<std::string> top{R + "/"}, files;
        for (const std::string& n : SearchOrder("")) {
            if (fs::is_directory(root_ / n))
                top.push_back(R + "/" + n + "/");
            else
                files.push_back(R + "/" + n);
        }
        const std::vector<std::string> visited = Visited();
        ASSERT_GE(visited.size(), top.size());
        EXPECT_EQ(std::vector<std::string>(visited.begin(), visited.begin() + static_cast<ptrdiff_t>(top.size())), top);
        const std::vector<std::string> listed = Items(*f.Files);
        ASSERT_GE(listed.size(), files.size());
        EXPECT_EQ(std::vector<std::string>(listed.begin(), listed.begin() + static_cast<ptrdiff_t>(files.size())),
                  files);
    }
}

// ---- depth ----

namespace {

// Folders nested `depth` deep, each named by `name`(level), made from inside since a path past the
// system's limit cannot be named in one piece; `alsoAt`(folder, level) adds to each folder of the chain.
// Gives the chain's relative path, each folder followed by "/".
std::string MakeChain(const fs::path& top, int depth, const std::function<std::string(int)>& name,
                      const std::function<void(int, int)>& alsoAt = {})
{
    std::string relative;
    int at = ::open(top.c_str(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; level < depth; ++level) {
        if (alsoAt)
            alsoAt(at, level);
        const std::string n = name(level);
        if (::mkdirat(at, n.c_str(), 0755) != 0)
            throw std::runtime_error("mkdirat " + n);
        const int next = ::openat(at, n.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(at);
        at = next;
        relative += n + "/";
    }
    if (alsoAt)
        alsoAt(at, depth);
    ::close(at);
    return relative;
}

void MakeFileAt(int folder, const char* name)
{
    ::close(::openat(folder, name, O_WRONLY | O_CREAT, 0644));
}

// fs::remove_all names each entry by its full path, which fails past the system's limit.
void RemoveDeep(const fs::path& top)
{
    if (std::system(("rm -rf '" + top.string() + "'").c_str()) != 0)
        throw std::runtime_error("rm -rf failed");
}

}  // namespace

struct OpenLimitCase {
    size_t limit;  // folders the walk may keep open besides its start; 0 for its default
    friend void PrintTo(const OpenLimitCase& c, std::ostream* os) { *os << "open folder limit " << c.limit; }
};

class DeepChain : public Tree, public ::testing::WithParamInterface<OpenLimitCase> {
protected:
    void TearDown() override
    {
        SetOpenFolderLimitForTests(0);
        Tree::TearDown();
    }
};

// 70 folders of 100 characters, each with a sibling holding a prefs.js: 141 folders, paths far past 4096
// bytes. Under a small limit on the folders kept open, each sibling's parent has been closed by the time
// it is visited: it must be reopened from the nearest open ancestor, one name at a time (its whole path is
// too long to open), and the walk must hold no more folders open than its limit allows.
TEST_P(DeepChain, WithSiblingsIsWalkedWholeWithinTheOpenLimit)
{
    const size_t limit = GetParam().limit;
    SetOpenFolderLimitForTests(limit);
    const auto chain = [](int level) { return "c" + std::string(97, 'a' + level % 26) + std::to_string(10 + level); };
    const auto sibling = [](int level) { return "s" + std::to_string(level); };
    const std::string relative = MakeChain(root_, 70, chain, [&](int at, int level) {
        if (level == 70) {
            MakeFileAt(at, "prefs.js");
            return;
        }
        ::mkdirat(at, sibling(level).c_str(), 0755);
        const int s = ::openat(at, sibling(level).c_str(), O_RDONLY | O_DIRECTORY);
        MakeFileAt(s, "prefs.js");
        ::close(s);
    });
    // Sorted: down the chain first ("c" before "s"), then the siblings from the deepest up.
    std::vector<std::string> folders{R + "/"}, files;
    std::vector<std::string> prefixes{R + "/"};
    for (int level = 0; level < 70; ++level)
        prefixes.push_back(prefixes.back() + chain(level) + "/");
    for (int level = 1; level <= 70; ++level)
        folders.push_back(prefixes[static_cast<size_t>(level)]);
    files.push_back(prefixes[70] + "prefs.js");
    for (int level = 69; level >= 0; --level) {
        folders.push_back(prefixes[static_cast<size_t>(level)] + sibling(level) + "/");
        files.push_back(folders.back() + "prefs.js");
    }
    ASSERT_EQ(folders.size(), 141u);
    ASSERT_GT(files.front().size(), 7000u);

    for (const auto& [sorted, readAhead] : {std::pair{true, true}, {false, true}, {true, false}, {false, false}}) {
        SetReadAheadUse(readAhead ? TReadAheadUse::Always : TReadAheadUse::Never);
        TzkFindFile f(nullptr);
        f.Directory = R;
        f.Recurse = true;
        f.Sorted = sorted;
        f.Filter = "prefs.js";
        Record(f);
        int mostOpen = 0;
        const TNewPathEvent record = f.OnNewPath;
        f.OnNewPath = [&](TObject* sender, const std::string& p, bool& abort) {
            mostOpen = std::max(mostOpen, TDirHandle::Live());
            record(sender, p, abort);
        };
        events_.clear();
        f.Execute();
        auto visited = Visited();
        auto items = Items(*f.Files);
        if (!sorted) {
            // Breadth first: the folders come level by level.
            for (size_t i = 1; i < visited.size(); ++i)
                EXPECT_LE(std::count(visited[i - 1].begin(), visited[i - 1].end(), '/'),
                          std::count(visited[i].begin(), visited[i].end(), '/'));
            std::sort(visited.begin(), visited.end());
            std::sort(items.begin(), items.end());
            std::sort(folders.begin(), folders.end());
            std::sort(files.begin(), files.end());
        }
        // Compared whole, but reported by count: each path is over 7000 bytes.
        EXPECT_TRUE(visited == folders) << visited.size() << " of 141 folders visited, sorted " << sorted;
        EXPECT_TRUE(items == files) << items.size() << " of 71 files listed, sorted " << sorted;
        EXPECT_EQ(TDirHandle::Live(), 0) << "sorted " << sorted << ", read ahead " << readAhead;
        if (limit != 0) {  // the kept ones, the start and the folder being listed, and the reader's
            const size_t reader = readAhead ? 2 * ReadAheadFolders : 0;
            EXPECT_LE(mostOpen, static_cast<int>(limit + 2 + reader))
                << "sorted " << sorted << ", read ahead " << readAhead;
        }
    }
    RemoveDeep(root_ / relative.substr(0, relative.find('/')));
}

INSTANTIATE_TEST_SUITE_P(Limits, DeepChain, ::testing::Values(OpenLimitCase{0}, OpenLimitCase{4}, OpenLimitCase{1}));

// A chain far deeper than the walk keeps folders open, in both orders.
TEST_F(Tree, ChainOfThousandsOfFoldersReachesTheBottom)
{
    const std::string relative = MakeChain(
        root_, 3000, [](int) { return std::string("d"); },
        [](int at, int level) {
            if (level == 3000)
                MakeFileAt(at, "prefs.js");
        });
    for (bool sorted : {true, false}) {
        TzkFindFile f(nullptr);
        f.Directory = R;
        f.Recurse = true;
        f.Sorted = sorted;
        f.Filter = "prefs.js";
        int visits = 0;
        f.OnNewPath = [&](TObject*, const std::string&, bool&) { ++visits; };
        f.Execute();
        EXPECT_EQ(visits, 3001);
        EXPECT_EQ(Items(*f.Files), std::vector<std::string>{R + "/" + relative + "prefs.js"});
    }
    RemoveDeep(root_ / "d");
}

// ---- the starting directory ----

struct StartCase {
    const char* name;
    std::string suffix;  // appended to the tree's root
    bool recurse;
    friend void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }
};

class StartSpelling : public Tree, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartSpelling, OneTrailingSeparatorWhateverTheSpelling)
{
    Make({"Data/prefs.js", "Data/sub/s.txt"});
    TzkFindFile f(nullptr);
    f.Directory = R + GetParam().suffix;
    f.Recurse = GetParam().recurse;
    Record(f);
    f.Execute();
    EXPECT_EQ(f.Directory, R + GetParam().suffix) << "the caller's text is left as it is";
    if (GetParam().recurse) {
        EXPECT_EQ(Visited(), Rooted({"R/Data/", "R/Data/sub/"}));
        EXPECT_EQ(Items(*f.Files), Rooted({"R/Data/prefs.js", "R/Data/sub/s.txt"}));
    } else {
        EXPECT_EQ(Visited(), Rooted({"R/Data/"}));
        EXPECT_EQ(Items(*f.Files), Rooted({"R/Data/prefs.js"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Spellings, StartSpelling,
                         ::testing::Values(StartCase{"withoutSeparator", "/Data", false},
                                           StartCase{"withSeparator", "/Data/", false},
                                           StartCase{"treeWithoutSeparator", "/Data", true},
                                           StartCase{"treeWithSeparator", "/Data/", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FindFileRoot, RootKeepsItsOneSeparator)
{
    TzkFindFile f(nullptr);
    f.Directory = "/";
    f.Filter = "tmp";
    f.Attributes = {ffDirectory};
    std::vector<std::string> visited;
    f.OnNewPath = [&](TObject*, const std::string& p, bool&) { visited.push_back(p); };
    f.Execute();
    EXPECT_EQ(visited, std::vector<std::string>{"/"});
    ASSERT_EQ(f.Files->Count(), 1);
    EXPECT_EQ(f.Files->Strings(0), "/tmp");
}

TEST_F(Tree, EmptyDirectorySearchesNothing)
{
    Make({"prefs.js"});
    ASSERT_EQ(::chdir(R.c_str()), 0);
    for (bool recurse : {false, true}) {
        TzkFindFile f(nullptr);
        f.Recurse = recurse;
        Record(f);
        events_.clear();
        f.Execute();
        EXPECT_EQ(events_, (std::vector<std::string>{"before", "after"}));
        EXPECT_EQ(f.Files->Count(), 0);
        EXPECT_EQ(f.TotalSize + f.DirCount + f.FileCount, 0u);
    }
    ASSERT_EQ(::chdir("/"), 0);
}

TEST_F(Tree, DirectoryThatCannotBeSearchedYieldsNothing)
{
    Make({"afile"});
    for (const std::string& target : {R + "/missing", R + "/afile"}) {
        for (bool recurse : {false, true}) {
            TzkFindFile f(nullptr);
            f.Directory = target;
            f.Recurse = recurse;
            Record(f);
            events_.clear();
            EXPECT_NO_THROW(f.Execute());
            EXPECT_EQ(events_, (std::vector<std::string>{"before", target + "/", "after"}));
            EXPECT_EQ(f.Files->Count(), 0);
        }
    }
}

// ---- what is listed ----

TEST_F(Tree, MainWindowSettings)
{
    Make({"prefs.js", "Users/.mozilla/p1/PREFS.JS", "Users/.mozilla/p2/Prefs.Js", "Users/locked/prefs.js!",
          "Users/dir/prefs.js/inner.txt", "Users/prefs.js.bak", "Users/xprefs.js", ".hidden/deeper/prefs.js"});
    TzkFindFile f(nullptr);
    f.Attributes = {ffHidden, ffSysFile};
    f.Filter = "prefs.js";
    f.Recurse = true;
    f.StrictRO = true;
    f.Directory = R;
    f.Execute();
    EXPECT_EQ(Items(*f.Files), Rooted({"R/prefs.js", "R/.hidden/deeper/prefs.js", "R/Users/.mozilla/p1/PREFS.JS",
                                       "R/Users/.mozilla/p2/Prefs.Js"}));
    EXPECT_EQ(f.DirCount, 0);
    EXPECT_EQ(f.FileCount, 4);
}

struct ReadOnlyCase {
    bool strictRO;
    bool ffReadOnlyWanted;
    bool entryReadOnly;
    bool listed;
    friend void PrintTo(const ReadOnlyCase& c, std::ostream* os)
    {
        *os << "StrictRO " << c.strictRO << ", ffReadOnly " << c.ffReadOnlyWanted << ", entry read-only "
            << c.entryReadOnly;
    }
};

class ReadOnlyRule : public Tree, public ::testing::WithParamInterface<ReadOnlyCase> {};

TEST_P(ReadOnlyRule, Table)
{
    const ReadOnlyCase& c = GetParam();
    if (c.entryReadOnly)
        Make({"f.txt!"});
    else
        Make({"f.txt"});
    TzkFindFile f(nullptr);
    f.Directory = R;
    f.StrictRO = c.strictRO;
    f.Attributes = c.ffReadOnlyWanted ? TAttrOptions{ffReadOnly} : TAttrOptions{};
    f.Execute();
    EXPECT_EQ(f.Files->Count(), c.listed ? 1 : 0);
    EXPECT_EQ(f.FileCount, c.listed ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, ReadOnlyRule,
                         ::testing::Values(ReadOnlyCase{false, false, false, true},
                                           ReadOnlyCase{false, false, true, true},
                                           ReadOnlyCase{false, true, true, true}, ReadOnlyCase{true, true, false, true},
                                           ReadOnlyCase{true, true, true, true}, ReadOnlyCase{true, false, false, true},
                                           ReadOnlyCase{true, false, true, false}));

struct AttributeCase {
    const char* name;
    TAttrOptions attributes;
    std::vector<std::string> listed;  // names in the tree's root
    friend void PrintTo(const AttributeCase& c, std::ostream* os) { *os << c.name; }
};

class ListingRule : public Tree, public ::testing::WithParamInterface<AttributeCase> {};

TEST_P(ListingRule, HiddenAndDirectoryBitsMustBeWanted)
{
    Make({"plain", ".hidden", "dir/", ".hiddendir/"});
    TzkFindFile f(nullptr);
    f.Directory = R;
    f.Attributes = GetParam().attributes;
    f.Execute();
    std::vector<std::string> expected;
    for (const std::string& n : GetParam().listed)
        expected.push_back(R + "/" + n);
    EXPECT_EQ(Items(*f.Files), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ListingRule,
    ::testing::Values(AttributeCase{"none", {}, {"plain"}}, AttributeCase{"hidden", {ffHidden}, {".hidden", "plain"}},
                      AttributeCase{"directory", {ffDirectory}, {"dir", "plain"}},
                      AttributeCase{
                          "hiddenAndDirectory", {ffHidden, ffDirectory}, {".hidden", ".hiddendir", "dir", "plain"}},
                      AttributeCase{"systemAndVolumeChangeNothing", {ffSysFile, ffVolumeID}, {"plain"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Tree, FilterStarDotStarListsNamesWithoutDot)
{
    Make({"noext", "with.ext"});
    TzkFindFile f(nullptr);
    f.Directory = R;
    f.Execute();
    EXPECT_EQ(Items(*f.Files), Rooted({"R/noext", "R/with.ext"}));
}

TEST_F(Tree, DirectoryOptionWithRecurseListsAndWalks)
{
    Make({"sub/inner/", "sub/f"});
    TzkFindFile f(nullptr);
    f.Directory = R;
    f.Recurse = true;
    f.Attributes = {ffDirectory};
    Record(f);
    f.Execute();
    EXPECT_EQ(Visited(), Rooted({"R/", "R/sub/", "R/sub/inner/"}));
    EXPECT_EQ(Items(*f.Files), Rooted({"R/sub", "R/sub/f", "R/sub/inner"}));
    EXPECT_EQ(f.DirCount, 2);
    EXPECT_EQ(f.FileCount, 1);
}

// Names that differ only in letter case compare equal, yet each is a file of its own to handle: all are
// listed, those that compare equal in the order of their bytes.
TEST_F(Tree, CaseVariantsInOneFolderAreAllListed)
{
    Make({"prefs.js=10", "PREFS.JS=20", "Prefs.js=5", "a.js", "z.js"});
    for (bool sorted : {true, false}) {
        TzkFindFile f(nullptr);
        f.Directory = R;
        f.Filter = "*.js";
        f.Sorted = sorted;
        f.Execute();
        auto items = Items(*f.Files);
        if (!sorted)
            std::sort(items.begin(), items.end(), [](const std::string& a, const std::string& b) {
                return CompareText(a, b) != 0 ? CompareText(a, b) < 0 : a < b;
            });
        EXPECT_EQ(items, Rooted({"R/a.js", "R/PREFS.JS", "R/Prefs.js", "R/prefs.js", "R/z.js"})) << "sorted " << sorted;
        EXPECT_EQ(f.FileCount, 5);
        EXPECT_EQ(f.TotalSize, 35u + 2 * 4);
    }
}

// Folders whose paths compare equal are visited in the order of their bytes, so that a walk's order never
// depends on the order the file system gives.
TEST_F(Tree, CaseVariantsOfFoldersAreVisitedInByteOrder)
{
    Make({"sub/x/", "Sub/", "SUB/y/"});
    TzkFindFile f(nullptr);
    f.Directory = R;
    f.Recurse = true;
    Record(f);
    f.Execute();
    EXPECT_EQ(Visited(), Rooted({"R/", "R/SUB/", "R/Sub/", "R/sub/", "R/sub/x/", "R/SUB/y/"}));
}

TEST_F(Tree, SizeAddsItsLow32Bits)
{
    Make({"small=5"});
    {
        std::ofstream big(root_ / "big");
    }
    fs::resize_file(root_ / "big", (uint64_t{1} << 32) + 7);  // sparse: no disk space taken
    TzkFindFile f(nullptr);
    f.Directory = R;
    f.Execute();
    EXPECT_EQ(f.FileCount, 2);
    EXPECT_EQ(f.TotalSize, 12u);
}

// ---- runs, events and errors ----

TEST_F(Tree, AbortInFirstNewPath)
{
    Make({"prefs.js", "a/prefs.js"});
    TzkFindFile f(nullptr);
    f.Directory = R;
    f.Recurse = true;
    Record(f);
    f.OnNewPath = [this](TObject*, const std::string& p, bool& abort) {
        events_.push_back(p);
        abort = true;
    };
    f.Execute();
    EXPECT_EQ(events_, (std::vector<std::string>{"before", R + "/", "after"}));
    EXPECT_TRUE(f.Aborted);
    EXPECT_EQ(f.Files->Count(), 0);
    EXPECT_EQ(f.TotalSize + f.DirCount + f.FileCount, 0u);
}

TEST_F(Tree, AbortInLaterNewPathKeepsEarlierMatches)
{
    Make({"prefs.js", "a/prefs.js", "a/deep/prefs.js", "b/prefs.js"});
    TzkFindFile f(nullptr);
    f.Directory = R;
    f.Recurse = true;
    Record(f);
    f.OnNewPath = [this](TObject*, const std::string& p, bool& abort) {
        events_.push_back(p);
        abort = p == R + "/a/";
    };
    f.Execute();
    EXPECT_EQ(events_, (std::vector<std::string>{"before", R + "/", R + "/a/", "after"}));
    EXPECT_EQ(Items(*f.Files), Rooted({"R/prefs.js"}));
    EXPECT_TRUE(f.Aborted);
    f.OnNewPath = nullptr;
    f.Execute();
    EXPECT_FALSE(f.Aborted) << "each run starts unaborted";
    EXPECT_EQ(f.Files->Count(), 4);
}

TEST_F(Tree, SecondRunStartsEmpty)
{
    Make({"one/x.txt=3", "two/y.txt=4", "two/z.txt=5"});
    TzkFindFile f(nullptr);
    f.Directory = R + "/one";
    f.Execute();
    EXPECT_EQ(Items(*f.Files), Rooted({"R/one/x.txt"}));
    f.Directory = R + "/two";
    f.Execute();
    EXPECT_EQ(Items(*f.Files), Rooted({"R/two/y.txt", "R/two/z.txt"}));
    EXPECT_EQ(f.FileCount, 2);
    EXPECT_EQ(f.TotalSize, 9u);
}

TEST_F(Tree, BeforeExecuteChangesAttributesForTheNextRunOnly)
{
    Make({".hidden", "plain"});
    TzkFindFile f(nullptr);
    f.Directory = R;
    f.Attributes = {};
    f.BeforeExecute = [&f](TObject*) { f.Attributes = {ffHidden}; };
    f.Execute();
    EXPECT_EQ(Items(*f.Files), Rooted({"R/plain"}));
    f.Execute();
    EXPECT_EQ(Items(*f.Files), Rooted({"R/.hidden", "R/plain"}));
}

TEST_F(Tree, BeforeExecuteChangesOtherSettingsForThisRun)
{
    Make({"sub/prefs.js", "other.txt"});
    TzkFindFile f(nullptr);
    f.BeforeExecute = [&](TObject*) {
        f.Directory = R;
        f.Recurse = true;
        f.Filter = "prefs.js";
    };
    f.Execute();
    EXPECT_EQ(Items(*f.Files), Rooted({"R/sub/prefs.js"}));
}

// The mask is one value for every finder: a run from inside a handler leaves the outer run with its own.
TEST_F(Tree, NestedRunReplacesTheSharedMask)
{
    Make({"a/.h1", "b/.h2"});
    TzkFindFile outer(nullptr), inner(nullptr);
    outer.Directory = R;
    outer.Recurse = true;
    outer.Attributes = {ffHidden};
    inner.Attributes = {};
    inner.Directory = R + "/nothing";
    outer.OnNewPath = [&](TObject*, const std::string& p, bool&) {
        if (p == R + "/a/")
            inner.Execute();
    };
    outer.Execute();
    EXPECT_EQ(Items(*outer.Files), Rooted({}));
    outer.OnNewPath = nullptr;
    outer.Execute();
    EXPECT_EQ(Items(*outer.Files), Rooted({"R/a/.h1", "R/b/.h2"}));
}

TEST_F(Tree, HandlerExceptionPassesOutWithoutAfterExecute)
{
    Make({"prefs.js", "a/prefs.js"});
    TzkFindFile f(nullptr);
    f.Directory = R;
    f.Recurse = true;
    Record(f);
    f.OnNewPath = [this](TObject*, const std::string& p, bool&) {
        events_.push_back(p);
        if (p == R + "/a/")
            throw std::runtime_error("handler failed");
    };
    EXPECT_THROW(f.Execute(), std::runtime_error);
    EXPECT_EQ(events_, (std::vector<std::string>{"before", R + "/", R + "/a/"}));
    EXPECT_EQ(Items(*f.Files), Rooted({"R/prefs.js"}));
    EXPECT_EQ(f.FileCount, 1);
}

// ---- what the Linux file system needs ----

TEST_F(Tree, SymbolicLinksAreNeitherFollowedNorListed)
{
    Make({"real/prefs.js", "target.txt"});
    fs::create_directory_symlink("..", root_ / "real" / "loop");
    fs::create_directory_symlink(root_ / "real", root_ / "linkdir");
    fs::create_symlink(root_ / "target.txt", root_ / "real" / "Prefs.js");
    fs::create_symlink(root_ / "nowhere", root_ / "prefs.js");
    TzkFindFile f(nullptr);
    f.Directory = R;
    f.Recurse = true;
    f.Filter = "*.*";
    f.Attributes = {ffDirectory, ffHidden};
    Record(f);
    f.Execute();
    EXPECT_EQ(Visited(), Rooted({"R/", "R/real/"}));
    EXPECT_EQ(Items(*f.Files), Rooted({"R/real", "R/target.txt", "R/real/prefs.js"}));
}

TEST_F(Tree, StartingThroughALinkIsTheCallersChoice)
{
    Make({"real/prefs.js"});
    fs::create_directory_symlink(root_ / "real", root_ / "link");
    TzkFindFile f(nullptr);
    f.Directory = R + "/link";
    f.Recurse = true;
    f.Execute();
    EXPECT_EQ(Items(*f.Files), Rooted({"R/link/prefs.js"}));
}

TEST_F(Tree, SpecialFilesAreNeverListed)
{
    Make({"d/"});
    ASSERT_EQ(::mkfifo((root_ / "prefs.js").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((root_ / "d" / "PREFS.JS").c_str(), 0644), 0);
    TzkFindFile f(nullptr);
    f.Directory = R;
    f.Recurse = true;
    f.Filter = "prefs.js";
    f.Execute();
    EXPECT_EQ(f.Files->Count(), 0);
    EXPECT_EQ(f.FileCount, 0);
}

TEST_F(Tree, NamesWithLineBreaksAreNeverListedNorWalked)
{
    Make({"a\nb/prefs.js", "c\rd/prefs.js", "x\nprefs.js", "ok/prefs.js"});
    TzkFindFile f(nullptr);
    f.Directory = R;
    f.Recurse = true;
    f.Filter = "*";
    f.Attributes = {ffDirectory};
    Record(f);
    f.Execute();
    EXPECT_EQ(Visited(), Rooted({"R/", "R/ok/"}));
    EXPECT_EQ(Items(*f.Files), Rooted({"R/ok", "R/ok/prefs.js"}));
}

TEST_F(Tree, OtherNamesKeepTheirBytes)
{
    Make({"caf\xc3\xa9/prefs.js", "bad\xff/prefs.js", "blank name/prefs.js"});
    TzkFindFile f(nullptr);
    f.Directory = R;
    f.Recurse = true;
    f.Filter = "prefs.js";
    f.Execute();
    auto items = Items(*f.Files);
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, Rooted({"R/bad\xff/prefs.js", "R/blank name/prefs.js", "R/caf\xc3\xa9/prefs.js"}));
}

// ---- trust at the edges: other drives, unreadable folders, few handles ----

namespace {

using privatemounts::InPrivateMounts;
using privatemounts::WhyNoPrivateMounts;

// What a walk did, its paths relative to the tree's root ("R/a/"): the folders visited, the entries
// listed, and the folders and entries left out with their kind and reason.
struct Outcome {
    std::vector<std::string> visited, files, skipped;
    bool operator==(const Outcome&) const = default;
};

std::string Show(const Outcome& o)
{
    std::string s;
    for (const auto& [title, lines] :
         {std::pair{"visited", &o.visited}, {"files", &o.files}, {"skipped", &o.skipped}}) {
        s += std::string(title) + ":";
        for (const std::string& l : *lines)
            s += " [" + l + "]";
        s += "\n";
    }
    return s;
}

// Runs the finder over `root` with the main window's settings, `duringStart` called from the OnNewPath
// of the start folder (its subfolders are queued by then), or of the folder `at` ("R/a/").
Outcome Walk(const fs::path& root, bool sorted, const std::function<void()>& duringStart = {},
             const std::string& at = "R/")
{
    const std::string R = root.string();
    const auto relative = [&](const std::string& p) { return "R" + p.substr(R.size()); };
    Outcome o;
    TzkFindFile f(nullptr);
    f.Directory = R;
    f.Recurse = true;
    f.Sorted = sorted;
    f.Filter = "prefs.js";
    f.Attributes = {ffHidden, ffSysFile};
    f.StrictRO = true;
    f.OnNewPath = [&](TObject*, const std::string& p, bool&) {
        o.visited.push_back(relative(p));
        if (relative(p) == at && duringStart)
            duringStart();
    };
    f.OnSkipPath = [&](TObject* sender, const std::string& p, TSkipKind kind, const std::string& reason) {
        EXPECT_EQ(sender, &f);
        o.skipped.push_back(relative(p) +
                            (kind == skOtherDrive ? " other drive: "
                             : kind == skChanged  ? " changed: "
                                                  : " unreadable: ") +
                            reason);
    };
    f.Execute();
    for (int i = 0; i < f.Files->Count(); ++i)
        o.files.push_back(relative(f.Files->Strings(i)));
    return o;
}

// "" when the walk did what was expected, else both.
std::string Compare(const Outcome& got, const Outcome& expected)
{
    return got == expected ? "" : "got\n" + Show(got) + "expected\n" + Show(expected);
}

void Touch(const fs::path& p, const std::string& text = "x")
{
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

}  // namespace

// Mount points the mount table names when the walk begins are other drives by design: left out quietly.
// A mount point named as the start is that drive, and is walked.
TEST_F(Tree, MountPointsInsideTheTreeAreNotEntered)
{
    if (const std::string why = WhyNoPrivateMounts(); !why.empty())
        GTEST_SKIP() << why;
    Make({"prefs.js", "data/prefs.js", "other/"});
    const std::string failure = InPrivateMounts([&] {
        privatemounts::MountTmpfs(root_ / "tmp mnt");
        Touch(root_ / "tmp mnt" / "prefs.js", "on another file system");
        privatemounts::BindMount(root_ / "data", root_ / "other" / "bound");
        std::string s =
            Compare(Walk(root_, true), {{"R/", "R/data/", "R/other/"}, {"R/prefs.js", "R/data/prefs.js"}, {}});
        const Outcome inside = Walk(root_ / "tmp mnt", true);
        if (inside.files != std::vector<std::string>{"R/prefs.js"})
            s += "start at the mount point:\n" + Show(inside);
        return s;
    });
    EXPECT_EQ(failure, "");
}

// Another drive that appears in the tree while the walk runs: each folder is opened without leaving its
// parent's mount, or where the system cannot open so, the handle of each folder opened is asked which volume
// it is on, before anything in it is read. Both ways are tried.
struct MidWalkCase {
    const char* name;
    std::vector<std::string> tree;                // made before the walk, as Make takes them
    std::function<void(const fs::path&)> before;  // in the child, before the walk
    std::function<void(const fs::path&)> during;  // from the OnNewPath of `at`
    Outcome expected;
    std::string at = "R/";
    size_t openLimit = 0;  // as SetOpenFolderLimitForTests takes it
    TReadAheadUse readAhead = TReadAheadUse::Always;
    friend void PrintTo(const MidWalkCase& c, std::ostream* os) { *os << c.name; }
};

// How the walk's folders are opened: onto their parent's mount alone; with a plain open and the volume
// asked after it, as where the system has no such open; or tried the first way and refused by the system
// as something it cannot do (EINVAL), after which the walk must go on the second way.
enum class TOpenWay { OnMount, CheckedAfterOpen, OnMountRefused };
void PrintTo(TOpenWay way, std::ostream* os)
{
    *os << (way == TOpenWay::OnMount            ? "on its mount"
            : way == TOpenWay::CheckedAfterOpen ? "checked after the open"
                                                : "on its mount, refused");
}

class MidWalk : public Tree, public ::testing::WithParamInterface<std::tuple<MidWalkCase, TOpenWay>> {
protected:
    void TearDown() override
    {
        SetOpenFolderLimitForTests(0);
        UseOpenOnMountForTests(true);
        Tree::TearDown();
    }
};

TEST_P(MidWalk, AnotherDriveIsNeitherListedNorWalked)
{
    if (const std::string why = WhyNoPrivateMounts(); !why.empty())
        GTEST_SKIP() << why;
    const MidWalkCase& c = std::get<0>(GetParam());
    const TOpenWay way = std::get<1>(GetParam());
    if (way == TOpenWay::OnMountRefused && !refusedcalls::WhyNoRefusals().empty())
        GTEST_SKIP() << refusedcalls::WhyNoRefusals();
    UseOpenOnMountForTests(way != TOpenWay::CheckedAfterOpen);
    SetOpenFolderLimitForTests(c.openLimit);
    SetReadAheadUse(c.readAhead);
    for (const std::string& e : c.tree)
        Make({e});
    const std::string failure = InPrivateMounts([&] {
        if (c.before)
            c.before(root_);
        // Only the walk meets the refusal: the mounts above are made by programs that open as they like.
        if (way == TOpenWay::OnMountRefused && !refusedcalls::Refuse({SYS_openat2}, EINVAL))
            return std::string("cannot refuse openat2");
        return Compare(Walk(
                           root_, true, [&] { c.during(root_); }, c.at),
                       c.expected);
    });
    EXPECT_EQ(failure, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MidWalk,
    ::testing::Combine(
        ::testing::Values(
            // An automounted disk or a network share mounted below the searched folder during the walk.
            MidWalkCase{"tmpfsMountedDuringTheWalk",
                        {"a/prefs.js", "b/"},
                        {},
                        [](const fs::path& root) {
                            privatemounts::MountTmpfs(root / "b");
                            Touch(root / "b" / "prefs.js");
                            Touch(root / "b" / "inner" / "prefs.js");
                        },
                        {{"R/", "R/a/"}, {"R/a/prefs.js"}, {"R/b/ other drive: not on the searched drive"}}},
            // The same file system shown again: another mount, so another drive.
            MidWalkCase{"bindMountDuringTheWalk",
                        {"a/prefs.js", "b/"},
                        {},
                        [](const fs::path& root) { privatemounts::BindMount(root / "a", root / "b"); },
                        {{"R/", "R/a/"}, {"R/a/prefs.js"}, {"R/b/ other drive: not on the searched drive"}}},
            // x is replaced by y, which holds a mount point: the walk reaches the mount point by a path the
            // mount table does not name.
            MidWalkCase{"folderRenamedAboveAMountPoint",
                        {"x/", "y/prefs.js", "y/m/"},
                        [](const fs::path& root) {
                            privatemounts::MountTmpfs(root / "y" / "m");
                            Touch(root / "y" / "m" / "prefs.js");
                        },
                        [](const fs::path& root) {
                            fs::rename(root / "x", root / "x-old");
                            fs::rename(root / "y", root / "x");
                        },
                        {{"R/", "R/x/", "R/y/"}, {"R/x/prefs.js"}, {"R/x/m/ other drive: not on the searched drive"}}},
            // p's handle closed for the open limit once q is entered, and a drive mounted over p then: p is
            // opened again from the start, to reach r, and must not be the other drive's. Nothing is read
            // ahead: r read through p's handle before the mount would be as good as any listing.
            MidWalkCase{"mountedOverAFolderClosedMeanwhile",
                        {"p/q/", "p/r/"},
                        {},
                        [](const fs::path& root) {
                            privatemounts::MountTmpfs(root / "p");
                            Touch(root / "p" / "r" / "prefs.js");
                        },
                        {{"R/", "R/p/", "R/p/q/"}, {}, {"R/p/r/ other drive: not on the searched drive"}},
                        "R/p/q/",
                        1,
                        TReadAheadUse::Never}),
        ::testing::Values(TOpenWay::OnMount, TOpenWay::CheckedAfterOpen, TOpenWay::OnMountRefused)),
    [](const auto& info) {
        const TOpenWay way = std::get<1>(info.param);
        return std::string(std::get<0>(info.param).name) + (way == TOpenWay::OnMount            ? ""
                                                            : way == TOpenWay::CheckedAfterOpen ? "_checkedAfterOpen"
                                                                                                : "_onMountRefused");
    });

// ---- the folders read ahead ----

// Holds the reader before it reads a folder of the name given, until let go, and tells when it has read
// one: a test then orders the reader's read and a change of the tree as it likes.
class ReaderGate {
public:
    ReaderGate(std::string name, bool open) : name_(std::move(name)), open_(open)
    {
        SetReadAheadHookForTests([this](std::string_view n, bool done) { Reached(n, done); });
    }
    // The walk has ended and joined the reader by now.
    ~ReaderGate() { SetReadAheadHookForTests({}); }
    ReaderGate(const ReaderGate&) = delete;
    ReaderGate& operator=(const ReaderGate&) = delete;

    void LetGo()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Waits for the reader to have read such a folder (or failed to); false when it has not within 10 s.
    bool AwaitRead()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return read_; });
    }

private:
    void Reached(std::string_view name, bool done)
    {
        if (name != name_)
            return;
        std::unique_lock<std::mutex> lock(mutex_);
        if (done) {
            read_ = true;
            changed_.notify_all();
        } else {
            changed_.wait_for(lock, std::chrono::seconds(10), [this] { return open_; });
        }
    }

    const std::string name_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_;
    bool read_ = false;
};

// A folder asked for ahead and changed before the walk comes to it. Read before the change, the walk uses
// what was read (as good as a listing read a moment before, through the same open folder); read after it,
// the reader finds the change as the walk would, and the walk reads the folder itself. Either way no link is
// followed and nothing of another drive is listed.
struct ChangedCase {
    const char* name;
    std::function<void(const fs::path&)> change;  // from the OnNewPath of R/a/, where b is asked for
    Outcome readFirst;                            // the reader read b before the change
    Outcome changedFirst;                         // b changed before the reader came to it
    friend void PrintTo(const ChangedCase& c, std::ostream* os) { *os << c.name; }
};

class ChangedAfterReadAhead : public Tree, public ::testing::WithParamInterface<std::tuple<ChangedCase, bool>> {};

TEST_P(ChangedAfterReadAhead, NoLinkFollowedNorOtherDriveListed)
{
    if (const std::string why = WhyNoPrivateMounts(); !why.empty())
        GTEST_SKIP() << why;
    const ChangedCase& c = std::get<0>(GetParam());
    const bool readFirst = std::get<1>(GetParam());
    Make({"a/prefs.js", "b/prefs.js", "b/under/prefs.js", "c/prefs.js", "z/linked/prefs.js"});
    const std::string failure = InPrivateMounts([&] {
        ReaderGate gate("b", readFirst);
        bool read = true;
        const Outcome o = Walk(
            root_, true,
            [&] {
                // The start's step has asked for b and c.
                if (readFirst)
                    read = gate.AwaitRead();
                c.change(root_);
                if (!readFirst) {
                    gate.LetGo();
                    read = gate.AwaitRead();
                }
            },
            "R/a/");
        return !read ? "b was never read ahead" : Compare(o, readFirst ? c.readFirst : c.changedFirst);
    });
    EXPECT_EQ(failure, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangedAfterReadAhead,
    ::testing::Combine(
        ::testing::Values(
            // b moved away and a link to z put in its place.
            ChangedCase{"swappedForALink",
                        [](const fs::path& root) {
                            fs::rename(root / "b", root / "b-moved");
                            fs::create_directory_symlink(root / "z", root / "b");
                        },
                        {{"R/", "R/a/", "R/b/", "R/b/under/", "R/c/", "R/z/", "R/z/linked/"},
                         {"R/a/prefs.js", "R/b/prefs.js", "R/b/under/prefs.js", "R/c/prefs.js", "R/z/linked/prefs.js"},
                         {}},
                        {{"R/", "R/a/", "R/c/", "R/z/", "R/z/linked/"},
                         {"R/a/prefs.js", "R/c/prefs.js", "R/z/linked/prefs.js"},
                         {"R/b/ changed: changed during the search"}}},
            // Another drive mounted over b: read before, the listing is of the folder below the mount.
            ChangedCase{"mountedOver",
                        [](const fs::path& root) {
                            privatemounts::MountTmpfs(root / "b");
                            Touch(root / "b" / "prefs.js");
                            Touch(root / "b" / "mounted" / "prefs.js");
                        },
                        {{"R/", "R/a/", "R/b/", "R/b/under/", "R/c/", "R/z/", "R/z/linked/"},
                         {"R/a/prefs.js", "R/b/prefs.js", "R/b/under/prefs.js", "R/c/prefs.js", "R/z/linked/prefs.js"},
                         {}},
                        {{"R/", "R/a/", "R/c/", "R/z/", "R/z/linked/"},
                         {"R/a/prefs.js", "R/c/prefs.js", "R/z/linked/prefs.js"},
                         {"R/b/ other drive: not on the searched drive"}}}),
        ::testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_readFirst" : "_changedFirst");
    });

// A listing read ahead goes to the folder it was read for, and to no other of the same name: here p's
// subfolder q is named like p's sibling q, which the reader has read by the time the walk comes to p/q.
TEST_F(Tree, ReadAheadListingGoesToItsOwnFolderAlone)
{
    Make({"p/q/prefs.js", "q/x/prefs.js"});
    ReaderGate gate("q", true);
    bool read = true;
    const Outcome o = Walk(
        root_, true, [&] { read = gate.AwaitRead(); }, "R/p/");
    EXPECT_TRUE(read) << "q was never read ahead";
    EXPECT_EQ(Compare(o, {{"R/", "R/p/", "R/p/q/", "R/q/", "R/q/x/"}, {"R/p/q/prefs.js", "R/q/x/prefs.js"}, {}}), "");
}

// However a run ends, it raises nothing after its end, and every folder the reader opened is closed
// by the time Execute returns.
struct RunEndCase {
    const char* name;
    int stopAt;  // the OnNewPath that aborts (> 0) or throws (< 0); 0: the run is walked whole
    friend void PrintTo(const RunEndCase& c, std::ostream* os) { *os << c.name; }
};

class RunEnd : public Tree, public ::testing::WithParamInterface<RunEndCase> {};

TEST_P(RunEnd, NothingAfterItAndNoFolderLeftOpen)
{
    const RunEndCase& c = GetParam();
    for (int i = 0; i < 60; ++i)
        Make({"d" + std::to_string(i) + "/prefs.js", "d" + std::to_string(i) + "/sub/prefs.js"});
    TzkFindFile f(nullptr);
    f.Directory = R;
    f.Recurse = true;
    f.Filter = "prefs.js";
    Record(f);
    int paths = 0;
    f.OnNewPath = [&](TObject*, const std::string& p, bool& abort) {
        events_.push_back(p);
        ++paths;
        if (paths == c.stopAt)
            abort = true;
        if (paths == -c.stopAt)
            throw std::runtime_error("handler failed");
    };
    int skips = 0;
    f.OnSkipPath = [&](TObject*, const std::string&, TSkipKind, const std::string&) { ++skips; };
    if (c.stopAt < 0)
        EXPECT_THROW(f.Execute(), std::runtime_error);
    else
        f.Execute();
    EXPECT_EQ(TDirHandle::Live(), 0);
    EXPECT_EQ(skips, 0);
    const int visited = c.stopAt == 0 ? 121 : std::abs(c.stopAt);
    EXPECT_EQ(paths, visited);
    EXPECT_EQ(events_.size(), static_cast<size_t>(visited) + (c.stopAt < 0 ? 1 : 2));
    EXPECT_EQ(f.Files->Count(), c.stopAt == 0 ? 120 : visited - 2);  // none in the start, nor in the last
    EXPECT_EQ(f.Aborted, c.stopAt > 0);
}

INSTANTIATE_TEST_SUITE_P(Ends, RunEnd,
                         ::testing::Values(RunEndCase{"whole", 0}, RunEndCase{"abortedEarly", 3},
                                           RunEndCase{"abortedLate", 90}, RunEndCase{"handlerThrows", -40}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// Overwrites block `index` of the folder `name` at the top of the ext4 image `image` with what a bad block
// of a disk reads as; empty when done, else why not.
std::string DamageBlock(const fs::path& image, const std::string& name, int index)
{
    using privatemounts::Quoted;
    const std::string bmap = "debugfs -R 'bmap /" + name + " " + std::to_string(index) + "' " + Quoted(image);
    FILE* out = ::popen((bmap + " 2>/dev/null").c_str(), "r");
    long block = -1;
    const bool found = out && std::fscanf(out, "%ld", &block) == 1 && block > 0;
    if (out)
        ::pclose(out);
    if (!found)
        return "no block for " + name;
    std::fstream disk(image, std::ios::in | std::ios::out | std::ios::binary);
    disk.seekp(block * 4096);
    disk << std::string(4096, '\xaa');
    return {};
}

}  // namespace

// A damaged file system, as a disk with bad blocks gives one: a folder whose entries cannot be read, one
// that cannot be opened, a prefs.js that cannot be looked at. Each is named, and the rest is walked.
TEST_F(Tree, UnreadableFoldersAndEntriesAreNamed)
{
    if (const std::string why = WhyNoPrivateMounts(); !why.empty())
        GTEST_SKIP() << why;
    const std::string failure = InPrivateMounts([&] {
        using privatemounts::Quoted;
        using privatemounts::Run;
        const fs::path image = root_ / "disk.img", at = root_ / "disk";
        fs::create_directories(at);
        Run("truncate -s 8M " + Quoted(image) + " && mkfs.ext4 -q -F -b 4096 " + Quoted(image));
        Run("mount -o loop,errors=continue " + Quoted(image) + " " + Quoted(at));
        for (const char* f : {"ok/prefs.js", "badlist/prefs.js", "closed/prefs.js", "files/prefs.js", "files/a.txt"})
            Touch(at / f);
        // Enough entries that the folder is indexed, so that a damaged block fails the read.
        for (int i = 0; i < 300; ++i)
            Touch(at / "badlist" / ("an entry with a rather long name " + std::to_string(i)));
        Run("umount " + Quoted(at));
        Run("debugfs -w -R 'sif /closed mode 0' " + Quoted(image));
        Run("debugfs -w -R 'sif /files/prefs.js mode 0' " + Quoted(image));
        if (std::string why = DamageBlock(image, "badlist", 1); !why.empty())
            return why;
        Run("mount -o loop,errors=continue " + Quoted(image) + " " + Quoted(at));
        return Compare(Walk(at, true),
                       {{"R/", "R/badlist/", "R/closed/", "R/files/", "R/lost+found/", "R/ok/"},
                        {"R/ok/prefs.js"},
                        {"R/badlist/ unreadable: Bad message", "R/closed/ unreadable: Structure needs cleaning",
                         "R/files/prefs.js unreadable: Structure needs cleaning"}});
    });
    EXPECT_EQ(failure, "");
}

namespace {

// How many subfolders whose names begin with `prefix` the reads of `folder` into a buffer of `bytes` give
// before one of them fails; -1 when none fails.
int SubfoldersBeforeAFailedRead(const fs::path& folder, const std::string& prefix, size_t bytes)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    std::vector<char> buf(bytes);
    int seen = 0;
    for (;;) {
        const ssize_t n = ::getdents64(fd, buf.data(), buf.size());
        if (n <= 0) {
            ::close(fd);
            return n < 0 ? seen : -1;
        }
        for (ssize_t pos = 0; pos < n;) {
            const auto* d = reinterpret_cast<const struct dirent64*>(buf.data() + pos);
            pos += d->d_reclen;
            seen += d->d_type == DT_DIR && std::string_view(d->d_name).starts_with(prefix);
        }
    }
}

}  // namespace

// A folder whose later piece cannot be read is left out whole: neither the subfolders nor the matches of
// its earlier pieces are walked or listed, as if its first read had failed. An entry that cannot be looked
// at in a later piece is named like one in the first.
TEST_P(Pieces, ReadFailingInALaterPieceLeavesTheFolderOut)
{
    if (GetParam().bytes == 0)
        GTEST_SKIP() << "the default piece holds these folders whole";
    if (const std::string why = WhyNoPrivateMounts(); !why.empty())
        GTEST_SKIP() << why;
    const std::string failure = InPrivateMounts([&] {
        using privatemounts::Quoted;
        using privatemounts::Run;
        const fs::path image = root_ / "disk.img", at = root_ / "disk";
        fs::create_directories(at);
        Run("truncate -s 8M " + Quoted(image) + " && mkfs.ext4 -q -F -b 4096 " + Quoted(image));
        Run("mount -o loop,errors=continue " + Quoted(image) + " " + Quoted(at));
        Touch(at / "ok" / "prefs.js");
        Touch(at / "big" / "prefs.js");
        // An indexed folder of several blocks: its first block of entries is read first, the damaged
        // second one after it.
        for (int i = 0; i < 300; ++i) {
            const std::string name = "an entry with a rather long name " + std::to_string(i);
            if (i % 10 == 0)
                Touch(at / "big" / name / "prefs.js");
            else
                Touch(at / "big" / name);
        }
        for (int i = 0; i < 100; ++i)
            Touch(at / "files" / ("a file " + std::to_string(i)));
        Touch(at / "files" / "prefs.js");
        Run("umount " + Quoted(at));
        Run("debugfs -w -R 'sif /files/prefs.js mode 0' " + Quoted(image));
        if (std::string why = DamageBlock(image, "big", 2); !why.empty())
            return why;
        Run("mount -o loop,errors=continue " + Quoted(image) + " " + Quoted(at));
        if (SubfoldersBeforeAFailedRead(at / "big", "an entry", GetParam().bytes) <= 0)
            return std::string("big gives no subfolder before its damaged block");
        return Compare(Walk(at, true),
                       {{"R/", "R/big/", "R/files/", "R/lost+found/", "R/ok/"},
                        {"R/ok/prefs.js"},
                        {"R/big/ unreadable: Bad message", "R/files/prefs.js unreadable: Structure needs cleaning"}});
    });
    EXPECT_EQ(failure, "");
}

INSTANTIATE_TEST_SUITE_P(Sizes, Pieces, ::testing::Values(PieceCase{0}, PieceCase{512}, PieceCase{2048}));

namespace {

// Runs `body` in a child process and gives what it returns ("" when all is well).
std::string InChild(const std::function<std::string()>& body)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const std::string failure = body();
        const ssize_t n = ::write(fds[1], failure.data(), failure.size());
        ::_exit(n == static_cast<ssize_t>(failure.size()) ? 0 : 1);
    }
    ::close(fds[1]);
    std::string failure;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        failure.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? failure : failure + " (child ended by a signal)";
}

int OpenDescriptors()
{
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd"))
        ++n;
    return n - 1;  // the iterator's own
}

}  // namespace

struct HandlesCase {
    int spare;  // descriptors left to the walk beyond those already open
    bool sorted;
    bool everythingFound;
    friend void PrintTo(const HandlesCase& c, std::ostream* os) { *os << c.spare << " spare, sorted " << c.sorted; }
};

class FewHandles : public Tree, public ::testing::WithParamInterface<HandlesCase> {};

// With a low limit on open files the walk closes the folders it keeps open and reopens them as needed;
// a folder it still cannot open is named, never silently missing.
TEST_P(FewHandles, EveryFileIsFoundOrItsFolderNamed)
{
    const HandlesCase& c = GetParam();
    std::vector<std::string> all;
    for (int i = 0; i < 20; ++i) {
        const std::string top = "d" + std::to_string(i);
        for (const std::string& f : {top + "/prefs.js", top + "/x/y/z/prefs.js", top + "/x/prefs.js"}) {
            Touch(root_ / f);
            all.push_back("R/" + f);
        }
    }
    for (int i = 0; i < 150; ++i) {
        Touch(root_ / "wide" / ("w" + std::to_string(i)) / "prefs.js");
        all.push_back("R/wide/w" + std::to_string(i) + "/prefs.js");
    }
    const std::string failure = InChild([&] {
        rlimit low{};
        ::getrlimit(RLIMIT_NOFILE, &low);
        low.rlim_cur = static_cast<rlim_t>(OpenDescriptors()) + static_cast<rlim_t>(c.spare);
        if (::setrlimit(RLIMIT_NOFILE, &low) != 0)
            return std::string("setrlimit failed");
        const Outcome o = Walk(root_, c.sorted);
        std::string s;
        for (const std::string& skipped : o.skipped)
            if (skipped.find(" unreadable: Too many open files") == std::string::npos)
                s += "skipped for another reason: " + skipped + "\n";
        if (c.everythingFound && !o.skipped.empty())
            s += "skipped although the walk had handles enough\n";
        std::multiset<std::string> found(o.files.begin(), o.files.end());
        for (const std::string& file : all) {
            const bool named = std::any_of(o.skipped.begin(), o.skipped.end(), [&](const std::string& skipped) {
                return file.compare(0, skipped.find(' '), skipped, 0, skipped.find(' ')) == 0;
            });
            if (found.count(file) != 1 && !named)
                s += file + " neither found once nor its folder named\n";
        }
        return s;
    });
    EXPECT_EQ(failure, "");
}

INSTANTIATE_TEST_SUITE_P(Limits, FewHandles,
                         ::testing::Values(HandlesCase{1, true, false}, HandlesCase{2, true, false},
                                           HandlesCase{2, false, false}, HandlesCase{3, true, true},
                                           HandlesCase{3, false, true}, HandlesCase{8, false, true}));

// A walk large enough for the reader ahead starts it only where the walk's thread may run on a second
// processor: allowed one, a reader would take the processor the walk needs. The threads of the process are
// counted while the walk is at its last folders.
class ReadAheadProcessors : public Tree, public ::testing::WithParamInterface<int> {};

TEST_P(ReadAheadProcessors, StartsTheReaderOnlyWhereASecondIsFree)
{
    const int processors = GetParam();
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    if (CPU_COUNT(&allowed) < processors || static_cast<int>(UsableProcessors()) < processors)
        GTEST_SKIP() << "fewer than " << processors << " processors free for this process";
    SetReadAheadUse(TReadAheadUse::WhenItPays);
    for (int i = 0; i < 60; ++i)
        for (int j = 0; j < 100; ++j)
            fs::create_directories(root_ / ("d" + std::to_string(i)) / ("e" + std::to_string(j)));
    const auto threads = [] {
        return std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator{});
    };
    long before = 0, during = 0;
    std::thread([&] {
        cpu_set_t some;
        CPU_ZERO(&some);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < processors; ++cpu)
            if (CPU_ISSET(cpu, &allowed)) {
                CPU_SET(cpu, &some);
                ++taken;
            }
        ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
        TzkFindFile f(nullptr);
        f.Directory = R;
        f.Recurse = true;
        f.OnNewPath = [&](TObject*, const std::string& path, bool&) {
            if (path.find("/d59/") != std::string::npos)
                during = std::max<long>(during, threads());
        };
        before = threads();
        f.Execute();
    }).join();
    if (processors == 1)
        EXPECT_EQ(during, before);
    else
        EXPECT_GT(during, before);
}

INSTANTIATE_TEST_SUITE_P(Allowed, ReadAheadProcessors, ::testing::Values(1, 2));
