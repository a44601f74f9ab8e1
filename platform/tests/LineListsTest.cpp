#include "Exceptions.h"
#include "LineLists.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace fs = std::filesystem;
using namespace testfiles;

namespace {

class TempDir : public ::testing::Test {
protected:
    // Each test starts from a folder of its own making and removes it with everything inside, so
    // files such as "big" or "split" need no cleanup in the test body.
    void SetUp() override { dir_ = FreshTestFolder("linelists"); }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

}  // namespace

// ---- the memo's lines over one text ----

struct MemoTextCase {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
    // GoogleTest finds this by argument lookup and prints the case name in place of a dump of the
    // struct's bytes.
    friend void PrintTo(const MemoTextCase& c, std::ostream* os) { *os << c.name; }
};

class MemoLinesOfText : public ::testing::TestWithParam<MemoTextCase> {};

TEST_P(MemoLinesOfText, CountsAndItems)
{
    TMemoLines memo;
    memo.SetText(GetParam().text);
    // Fatal on purpose: with a wrong count the loop below could index past the end of the expected
    // lines.
    ASSERT_EQ(memo.Count(), static_cast<int>(GetParam().lines.size()));
    for (int i = 0; i < memo.Count(); ++i)
        EXPECT_EQ(memo.Strings(i), GetParam().lines[static_cast<size_t>(i)]) << "line " << i;
}

// A break ends a line and does not start another, so "a" and "a\r\n" both hold one line, while
// "\r\n" holds one empty line and "" holds none. The text with a NUL is built with an explicit
// length of 7, since a plain literal would stop at the NUL.
INSTANTIATE_TEST_SUITE_P(Texts, MemoLinesOfText,
                         ::testing::Values(MemoTextCase{"empty", "", {}}, MemoTextCase{"oneLineNoBreak", "a", {"a"}},
                                           MemoTextCase{"oneLineWithBreak", "a\r\n", {"a"}},
                                           MemoTextCase{"twoLines", "a\r\nb", {"a", "b"}},
                                           MemoTextCase{"onlyABreak", "\r\n", {""}},
                                           MemoTextCase{"emptyLineInside", "a\r\n\r\nb\r\n", {"a", "", "b"}},
                                           MemoTextCase{"emptyLineAtEnd", "a\r\n\r\n", {"a", ""}},
                                           MemoTextCase{"nulAndHighBytes",
                                                        std::string("x\0y\r\n\xff\xfe", 7),
                                                        {std::string("x\0y", 3), "\xff\xfe"}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct MemoAddCase {
    const char* name;
    std::string before;
    std::string item;
    std::string after;
    friend void PrintTo(const MemoAddCase& c, std::ostream* os) { *os << c.name; }
};

class MemoAdd : public ::testing::TestWithParam<MemoAddCase> {};

TEST_P(MemoAdd, AppendsAtTheVeryEnd)
{
    TMemoLines memo;
    memo.SetText(GetParam().before);
    const int count = memo.Count();
    memo.Add(GetParam().item);
    EXPECT_EQ(memo.Text(), GetParam().after);
    // Left out is an empty item added to an unfinished line: "a" followed by a break reads as
    // "a\r\n", still one line, so the count would not grow. In the other cases the new item is the
    // line at the old count.
    if (!GetParam().item.empty() || GetParam().before.empty() || GetParam().before.ends_with("\r\n")) {
        ASSERT_EQ(memo.Count(), count + 1);
        EXPECT_EQ(memo.Strings(count), GetParam().item);
    }
}

// An added item normally brings its own closing break, but after an unfinished line the break goes
// in front: "a" plus "x" gives "a\r\nx", which stays unfinished.
INSTANTIATE_TEST_SUITE_P(Texts, MemoAdd,
                         ::testing::Values(MemoAddCase{"toEmpty", "", "x", "x\r\n"},
                                           MemoAddCase{"afterBreak", "a\r\n", "x", "a\r\nx\r\n"},
                                           MemoAddCase{"afterUnfinishedLine", "a", "x", "a\r\nx"},
                                           MemoAddCase{"emptyItemToEmpty", "", "", "\r\n"},
                                           MemoAddCase{"afterEmptyLine", "a\r\n\r\n", "x", "a\r\n\r\nx\r\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MemoLines, ManyAddsKeepEveryItemAndClearEmpties)
{
    TMemoLines memo;
    for (int i = 0; i < 1000; ++i)
        memo.Add("/path/" + std::to_string(i) + "/prefs.js");
    ASSERT_EQ(memo.Count(), 1000);
    EXPECT_EQ(memo.Strings(0), "/path/0/prefs.js");
    EXPECT_EQ(memo.Strings(999), "/path/999/prefs.js");
    // With 1000 items the last index is 999, so the count itself is already out of range.
    EXPECT_THROW(memo.Strings(1000), EStringListError);
    memo.Clear();
    EXPECT_EQ(memo.Count(), 0);
    EXPECT_EQ(memo.Text(), "");
}

// ---- line breaks on load ----

struct BreakCase {
    const char* name;
    std::string file;
    std::string text;
    friend void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.name; }
};

// TempDir already derives from testing::Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class LoadNormalizesBreaks : public TempDir, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(LoadNormalizesBreaks, EveryBreakBecomesCRLF)
{
    const fs::path file = dir_ / "prefs.js";
    WriteRaw(file, GetParam().file);
    TMemoLines memo;
    memo.LoadFromFile(file.string());
    EXPECT_EQ(memo.Text(), GetParam().text);
    memo.SaveToFile((dir_ / "copy").string());
    EXPECT_EQ(ReadRaw(dir_ / "copy"), GetParam().text) << "a save writes the text as it stands";
}

// Only CR directly followed by LF counts as a pair. "\n\r" is therefore two breaks, and in
// "\r\r\n" the first CR stands alone while the second pairs with the LF. A missing final break is
// not added, and bytes other than breaks pass unchanged, NUL included: 7 bytes with one LF become
// 8.
INSTANTIATE_TEST_SUITE_P(Files, LoadNormalizesBreaks,
                         ::testing::Values(BreakCase{"lf", "a\nb\n", "a\r\nb\r\n"}, BreakCase{"cr", "a\rb", "a\r\nb"},
                                           BreakCase{"crlfUnchanged", "a\r\nb\r\n", "a\r\nb\r\n"},
                                           BreakCase{"lfcrIsTwoBreaks", "a\n\rb", "a\r\n\r\nb"},
                                           BreakCase{"crcrlfIsTwoBreaks", "a\r\r\nb", "a\r\n\r\nb"},
                                           BreakCase{"mixed", "1\n2\r3\r\n4\n\n5", "1\r\n2\r\n3\r\n4\r\n\r\n5"},
                                           BreakCase{"empty", "", ""},
                                           BreakCase{"nulAndHighBytesKept", std::string("\0\x80\xff\n\xc3\xa4\0", 7),
                                                     std::string("\0\x80\xff\r\n\xc3\xa4\0", 8)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TempDir, LongLinesAreReadWhole)
{
    const std::string longLine(100000, 'x');
    WriteRaw(dir_ / "long", "short\n" + longLine + "\nend");
    TMemoLines memo;
    memo.LoadFromFile((dir_ / "long").string());
    ASSERT_EQ(memo.Count(), 3);
    EXPECT_EQ(memo.Strings(1), longLine);
    EXPECT_EQ(memo.Strings(2), "end");
}

// A file is read in pieces: a CR LF split between two of them is one line break, a CR that ends one
// piece before a byte that is no LF is a break of its own, wherever the pieces end.
TEST_F(TempDir, LineBreaksAcrossTheReadsOfALargeFile)
{
    // Offsets around multiples of 64 KiB: at 65536 the first tail's CR is the last byte of the
    // first 64 KiB and its LF the first byte of the next. The tail "\r" ends the file right after
    // a CR, which must still come out as a full break.
    for (const size_t at : {size_t{65535}, size_t{65536}, size_t{65537}, size_t{131072}}) {
        const std::string head(at - 1, 'x');  // the CR is byte `at` - 1
        for (const auto& [tail, text] : std::vector<std::pair<std::string, std::string>>{
                 {"\r\ny\n", "\r\ny\r\n"}, {"\rz", "\r\nz"}, {"\r", "\r\n"}, {"\n\r", "\r\n\r\n"}}) {
            WriteRaw(dir_ / "split", head + tail);
            TMemoLines memo;
            memo.LoadFromFile((dir_ / "split").string());
            // Compared as a bool so that a failure prints only what follows the head, not tens of
            // thousands of x.
            EXPECT_TRUE(memo.Text() == head + text) << "break at " << at << ": " << memo.Text().substr(head.size());
        }
    }
}

TEST_F(TempDir, CapacityIsEnforcedOnLoadAndAdd)
{
    WriteRaw(dir_ / "big", std::string(100, 'x') + "\n");  // 102 bytes once normalised
    // The file itself has 101 bytes and would fit; its LF becomes CR LF, and the resulting 102
    // bytes exceed the limit by one.
    TMemoLines memo(101);
    memo.SetText("kept");
    // Written out instead of EXPECT_THROW because the message is checked too.
    try {
        memo.LoadFromFile((dir_ / "big").string());
        FAIL() << "load past the capacity";
    } catch (const EInvalidOperation& e) {
        EXPECT_STREQ(e.what(), "Text exceeds memo capacity");
    }
    EXPECT_EQ(memo.Text(), "kept") << "a refused load leaves the text as it was";

    // A text exactly as long as the capacity is accepted, which leaves no room for the Add that
    // follows; that Add must leave the line count alone.
    memo.SetCapacity(102);
    memo.LoadFromFile((dir_ / "big").string());
    EXPECT_EQ(memo.Count(), 1);
    EXPECT_THROW(memo.Add("y"), EInvalidOperation);
    EXPECT_EQ(memo.Count(), 1);
    EXPECT_GE(TMemoLines::DefaultCapacity, size_t{256} << 20);
}

// Every way a text comes into a memo meets the same boundary: a text of exactly the capacity is taken, one
// byte more is refused and leaves the text as it was.
TEST_F(TempDir, CapacityBoundaryIsTheSameForEveryWayIn)
{
    constexpr size_t capacity = 64;
    const std::string full = std::string(capacity - 2, 'x') + "\r\n";
    const std::string over = std::string(capacity - 1, 'x') + "\r\n";
    WriteRaw(dir_ / "full", full);
    WriteRaw(dir_ / "over", over);
    const struct {
        const char* way;
        std::function<void(TMemoLines&, bool fits)> put;
    } ways[] = {
        {"SetText", [&full, &over](TMemoLines& m, bool fits) { m.SetText(fits ? full : over); }},
        {"LoadFromFile",
         [this](TMemoLines& m, bool fits) { m.LoadFromFile((dir_ / (fits ? "full" : "over")).string()); }},
        {"Add", [](TMemoLines& m, bool fits) { m.Add(std::string(fits ? capacity - 2 : capacity - 1, 'x')); }},
    };
    for (const auto& w : ways) {
        TMemoLines memo(capacity);
        EXPECT_NO_THROW(w.put(memo, true)) << w.way << ": a text of exactly the capacity";
        EXPECT_EQ(memo.Text(), full) << w.way;
        memo.SetText("kept");
        EXPECT_THROW(w.put(memo, false), EInvalidOperation) << w.way << ": one byte past the capacity";
        EXPECT_EQ(memo.Text(), "kept") << w.way << ": a refused text leaves the memo as it was";
    }
}

// ---- the plain string list ----

TEST(StringList, UnsortedOperationsKeepOrderAndCheckIndexes)
{
    TStringList list;
    list.Add("b");
    list.Add("a");
    list.Add("B");
    list.Insert(0, "first");
    // Index 4 equals the count at this point, so the insert appends. The next one, at 2, pushes
    // "a", "B" and "last" back by one.
    list.Insert(4, "last");
    list.Insert(2, "middle");
    std::vector<std::string> items;
    for (int i = 0; i < list.Count(); ++i)
        items.push_back(list.Strings(i));
    EXPECT_EQ(items, (std::vector<std::string>{"first", "b", "middle", "a", "B", "last"}));

    list.Delete(0);
    list.Delete(list.Count() - 1);
    EXPECT_EQ(list.Strings(0), "b");
    EXPECT_EQ(list.Count(), 4);
    EXPECT_THROW(list.Strings(4), EStringListError);
    EXPECT_THROW(list.Delete(-1), EStringListError);
    // Four items remain, so 4 would be the append position and 6 lies beyond it.
    EXPECT_THROW(list.Insert(6, "x"), EStringListError);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(StringList, SortIgnoresCaseAndSortedAddRefusesCaseEqualItems)
{
    TStringList list;
    for (const char* s : {"b.txt", "A.txt", "c", "B.TXT", "a.txt"})
        list.Add(s);
    list.Sort();
    ASSERT_EQ(list.Count(), 5);
    // Items equal but for case may land in either order, so these positions are compared with
    // CompareText and not by exact spelling.
    EXPECT_EQ(CompareText(list.Strings(0), "a.txt"), 0);
    EXPECT_EQ(CompareText(list.Strings(1), "a.txt"), 0);
    EXPECT_EQ(CompareText(list.Strings(2), "b.txt"), 0);
    EXPECT_EQ(CompareText(list.Strings(3), "b.txt"), 0);
    EXPECT_EQ(list.Strings(4), "c");

    TStringList sorted;
    // Set before anything is added, so each Add finds its own place. The first spelling wins:
    // "Alpha" stays, and "ALPHA" and "alpha" are dropped without an exception. "beta" comes before
    // "Beta2" as its prefix.
    sorted.SetSorted(true);
    for (const char* s : {"zeta", "Alpha", "ALPHA", "beta", "alpha", "Beta2"})
        sorted.Add(s);
    std::vector<std::string> items;
    for (int i = 0; i < sorted.Count(); ++i)
        items.push_back(sorted.Strings(i));
    EXPECT_EQ(items, (std::vector<std::string>{"Alpha", "beta", "Beta2", "zeta"}));
    // A sorted list chooses positions itself, so an insert at a given index is refused even when
    // the index is valid.
    EXPECT_THROW(sorted.Insert(0, "x"), EStringListError);
}
