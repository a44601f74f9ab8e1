// The order in which the work list gives out queued folders, over names alone: no folder is made on disk.
#include "CurrentPath.h"
#include "FolderTree.h"
#include "TextCompare.h"
#include "WorkList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A tree as its folders' paths below the start ("a", "a/b", ...), each folder's subfolders in the order a
// search of it would list them, and the order in which a walk must visit the folders.
struct TOrderCase {
    const char* name;
    std::vector<std::string> folders;
    std::vector<std::string> visits;
    bool sorted = true;
    size_t piece = 0;  // when set, the subfolders of a folder are queued in pieces of this many
};

std::string Subfolder(const std::string& folder, const std::string& path)
{
    const std::string prefix = folder.empty() ? "" : folder + "/";
    if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0)
        return {};
    const std::string rest = path.substr(prefix.size());
    return rest.find('/') == std::string::npos ? rest : std::string();
}

// The folders of `c` as a walk visits them, the work list fed as the walk feeds it.
std::vector<std::string> Visits(const TOrderCase& c)
{
    const std::string start = "/start/";
    TWorkList list({});
    TCurrentPath path;
    list.Add(nullptr, start, false);
    std::vector<std::string> visits;
    for (uint64_t serial = 1; !list.Empty(); ++serial) {
        const std::shared_ptr<TFolderNode> folder = NewFolder(list.Take(), serial);
        path.Enter(*folder);
        std::string here = path.Text().substr(start.size());
        if (!here.empty())
            here.pop_back();  // the separator
        visits.push_back(here);
        size_t queued = 0;
        for (const std::string& f : c.folders)
            if (const std::string name = Subfolder(here, f); !name.empty()) {
                if (c.piece && queued && queued % c.piece == 0)
                    list.EndPiece(c.sorted);
                list.Add(folder, name, c.sorted);
                ++queued;
            }
        list.Settle(c.sorted);
    }
    visits.erase(visits.begin());  // the start
    return visits;
}

class WorkListOrder : public ::testing::TestWithParam<TOrderCase> {};

TEST_P(WorkListOrder, VisitsFoldersInOrder)
{
    const TOrderCase& c = GetParam();
    const std::string locale = CollationLocaleName();
    if (c.sorted && !locale.empty() && locale.rfind("en", 0) != 0)
        GTEST_SKIP() << "the expected orders are the root locale's and English's, not " << locale << "'s";
    EXPECT_EQ(Visits(c), c.visits);
    if (c.sorted) {
        // The table itself is the comparison's order of the folders' whole paths (without their closing
        // separator, as they are queued), ties in the order of their bytes.
        std::vector<std::string> paths = c.visits;
        std::stable_sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
            const int r = CompareText("/start/" + a, "/start/" + b);
            return r != 0 ? r < 0 : a < b;
        });
        EXPECT_EQ(paths, c.visits);
    }
}

// Twenty names, so that one folder's subfolders are more than a run sorted by their text and are keyed.
std::vector<std::string> Many(const std::string& below, bool accented)
{
    std::vector<std::string> names;
    for (int i = 19; i >= 0; --i)
        names.push_back(below + (accented && i % 3 == 0 ? "\xc3\xa9t\xc3\xa9" : "ete") + std::to_string(i));
    return names;
}

std::vector<std::string> SortedMany(const std::string& below, bool accented)
{
    std::vector<std::string> names = Many(below, accented);
    std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        const int r = CompareText(a, b);
        return r != 0 ? r < 0 : a < b;
    });
    return names;
}

// Two chains twelve folders deep, a folder beside each link of them: runs at many depths compete, so
// that the nearest common folder of two is found up jump pointers of every length.
std::vector<std::string> Deep()
{
    std::vector<std::string> folders;
    for (const char* top : {"b", "a"}) {
        std::string link = top;
        folders.push_back(link);
        for (int depth = 0; depth < 12; ++depth) {
            folders.push_back(link + "/z" + std::to_string(depth));
            folders.push_back(link + "/\xc3\xa9");
            link += "/c";
            folders.push_back(link);
        }
    }
    return folders;
}

std::vector<std::string> InOrder(std::vector<std::string> paths)
{
    std::sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
        const int r = CompareText(a, b);
        return r != 0 ? r < 0 : a < b;
    });
    return paths;
}

std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Names, WorkListOrder,
    ::testing::Values(
        TOrderCase{"Letters", {"c", "a", "b"}, {"a", "b", "c"}},
        // Equal but for letter case: both, upper case first (the order of their bytes), and what lies below
        // each after both, since a name comes before every longer path that begins with it.
        TOrderCase{"LetterCase", {"a", "A", "b", "a/z", "A/z", "B"}, {"A", "a", "A/z", "a/z", "B", "b"}},
        // Names that begin others: the shorter first; a blank and a full stop before the separator, the
        // separator before letters, so "a"'s subfolder comes between them.
        TOrderCase{"Prefixes", {"abc", "ab", "a.b", "a", "a b", "a/x"}, {"a", "a b", "a.b", "a/x", "ab", "abc"}},
        TOrderCase{"DigitsAsText", {"file9", "file10", "file1"}, {"file1", "file10", "file9"}},
        // The accent weighs less than the letters after it: "é"'s subfolder before "e"'s.
        TOrderCase{"AccentBelowLetters",
                   {"\xc3\xa9", "e", "f", "e/z", "\xc3\xa9/a"},
                   {"e", "\xc3\xa9", "\xc3\xa9/a", "e/z", "f"}},
        // Letters with marks after the bare letter, the ring before the diaeresis; "ß" as "ss".
        TOrderCase{"NonAsciiLetters",
                   {"\xc3\x9f", "s", "t", "\xc3\x85", "a", "z", "\xc3\xa4"},
                   {"a", "\xc3\x85", "\xc3\xa4", "s", "\xc3\x9f", "t", "z"}},
        // Long names alike in their first bytes, in two folders: told apart past the start of their keys.
        TOrderCase{"LongNamesAlikeAtTheStart",
                   {"x", "y", "x/configuration_beta", "y/configuration_alpha", "x/configuration_alpha",
                    "y/Configuration_alpha"},
                   {"x", "x/configuration_alpha", "x/configuration_beta", "y", "y/Configuration_alpha",
                    "y/configuration_alpha"}},
        // Many subfolders, some of them accented, whole and in pieces of three.
        TOrderCase{"ManyKeyed", With({"m"}, Many("m/", true)), With({"m"}, SortedMany("m/", true))},
        TOrderCase{"ManyInPieces", With({"m", "n"}, Many("m/", true)), With({"m"}, With(SortedMany("m/", true), {"n"})),
                   true, 3},
        TOrderCase{"ManyAsciiInPieces", With({"n", "m"}, Many("m/", false)),
                   With({"m"}, With(SortedMany("m/", false), {"n"})), true, 3},
        TOrderCase{"DeepBranches", Deep(), InOrder(Deep())},
        // Unsorted: level by level, each folder's subfolders in the order they were listed.
        TOrderCase{"SearchOrder", {"c", "a", "c/z", "c/y", "a/x", "b"}, {"c", "a", "b", "c/z", "c/y", "a/x"}, false}),
    [](const ::testing::TestParamInfo<TOrderCase>& info) { return std::string(info.param.name); });

// The reader ahead is asked for the first few folders the list names as coming after the next one. A
// large folder is queued in pieces, each a run of its own, and the heap merges them: the folder after
// the next is then as often another piece's first as the next one's sibling in its own piece. Asking
// for the rest of one piece alone asked for folders a long way off, and the one that came next was
// read by the walk itself.
class WorkListUpcoming : public ::testing::TestWithParam<size_t> {};

TEST_P(WorkListUpcoming, NamesTheFolderAfterTheNext)
{
    constexpr size_t Asked = 4;  // what the reader ahead is asked for after each step, at most
    constexpr size_t Count = 480;
    constexpr size_t Piece = 24;  // more than a run sorted by text alone, so that each piece keeps its keys
    const std::string start = "/start/";
    TWorkList list({});
    list.Add(nullptr, start, false);
    const std::shared_ptr<TFolderNode> top = NewFolder(list.Take(), 1);
    // With a stride, names in the order a hashed folder lists them (every piece holds names from all over
    // the range); with a stride of 1, each piece is a block of its own.
    for (size_t i = 0; i < Count; ++i) {
        if (i != 0 && i % Piece == 0)
            list.EndPiece(true);
        list.Add(top, "d" + std::to_string(1000 + (i * GetParam()) % Count), true);
    }
    list.Settle(true);
    std::vector<std::vector<std::string>> upcoming;
    std::vector<std::string> taken;
    while (!list.Empty()) {
        std::vector<std::string> names;
        list.Upcoming([&](const std::shared_ptr<TFolderNode>&, std::string_view name) {
            names.emplace_back(name);
            return names.size() < Asked;
        });
        upcoming.push_back(std::move(names));
        taken.push_back(list.Take().name);
        list.Settle(true);
    }
    ASSERT_EQ(taken.size(), Count);
    EXPECT_TRUE(std::is_sorted(taken.begin(), taken.end()));
    for (size_t i = 0; i + 1 < taken.size(); ++i)
        EXPECT_NE(std::find(upcoming[i].begin(), upcoming[i].end(), taken[i + 1]), upcoming[i].end())
            << "after " << taken[i];
}

INSTANTIATE_TEST_SUITE_P(Pieces, WorkListUpcoming, ::testing::Values(1, 37, 479));

}  // namespace
