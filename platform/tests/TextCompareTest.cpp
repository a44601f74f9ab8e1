/*
 * Checks that texts compare in the expected order and that the ways of getting at that order
 * agree. Each pair is compared directly, the other way round and through sort keys, and the three
 * signs must fit together. The locale test changes LC_ALL and puts it back. The last test takes
 * the first level of the full key as the truth and holds the two appending functions to it, byte
 * for byte.
 */
#include "TextCompare.h"

#include <gtest/gtest.h>

namespace {

int Sign(int v)
{
    // Brings a result of any size to -1, 0 or 1: 5 gives 1 - 0, and -5 gives 0 - 1.
    return (v > 0) - (v < 0);
}

struct CompareCase {
    const char* name;
    std::string a;
    std::string b;
    int expected;  // -1, 0, 1; 2 means "not equal, either order"
    friend void PrintTo(const CompareCase& c, std::ostream* os) { *os << c.name; }
};

class TextOrder : public ::testing::TestWithParam<CompareCase> {};

}  // namespace

TEST_P(TextOrder, CompareTextAndSortKeysAgree)
{
    const auto& c = GetParam();
    const int direct = Sign(CompareText(c.a, c.b));
    const int reverse = Sign(CompareText(c.b, c.a));
    const int byKeys = Sign(CompareTextSortKeys(MakeTextSortKey(c.a), MakeTextSortKey(c.b)));
    // For these pairs the direction is left open, but the checks below still hold it to be
    // opposite when swapped and the same by keys.
    if (c.expected == 2)
        EXPECT_NE(direct, 0);
    else
        EXPECT_EQ(direct, c.expected);
    EXPECT_EQ(reverse, -direct) << "the order is antisymmetric";
    EXPECT_EQ(byKeys, direct) << "keys order as the texts do";
}

// "B.txt" must come after "a.txt" although the byte of 'B' (0x42) is below that of 'a' (0x61), so
// plain byte order would fail here. A stray 0xff must differ from 0xfe and from a real U+FFFD, so
// invalid bytes may not all be folded into the replacement character. The strings with a nul give
// their length, as the literal alone would end at the nul.
INSTANTIATE_TEST_SUITE_P(Pairs, TextOrder,
                         ::testing::Values(CompareCase{"caseOnlyIsEqual", "prefs.js", "PREFS.JS", 0},
                                           CompareCase{"caseOfAccentedLetters", "\xc3\x84pfel", "\xc3\xa4PFEL", 0},
                                           CompareCase{"identical", "a", "a", 0},
                                           CompareCase{"lettersBeforeCase", "B.txt", "a.txt", 1},
                                           CompareCase{"alphabetic", "a.txt", "b.txt", -1},
                                           CompareCase{"prefixFirst", "abc", "abcd", -1},
                                           CompareCase{"accentCounts", "\xc3\xa9t\xc3\xa9", "ete", 2},
                                           CompareCase{"invalidBytesDistinct", "\xff", "\xfe", 2},
                                           CompareCase{"invalidVersusReplacementChar", "\xff", "\xef\xbf\xbd", 2},
                                           CompareCase{"truncatedSequence", "a\xc3", "a", 1},
                                           CompareCase{"nulInside", std::string("a\0b", 3), std::string("a\0c", 3), 2},
                                           CompareCase{"emptyFirst", "", "a", -1}),
                         [](const auto& info) { return std::string(info.param.name); });

#if !defined(_WIN32)
TEST(TextOrder, LocaleComesFromTheEnvironment)
{
    const char* saved = std::getenv("LC_ALL");
    // Copied, because setenv may invalidate the text getenv points to; after that, saved only
    // tells whether the variable was set.
    const std::string restore = saved ? saved : "";
    ::setenv("LC_ALL", "de_DE.UTF-8@euro", 1);
    // The codeset and the modifier are both dropped from the name.
    EXPECT_EQ(CollationLocaleName(), "de_DE");
    ::setenv("LC_ALL", "C", 1);
    EXPECT_EQ(CollationLocaleName(), "");
    // A variable that was set but empty is set to empty again, and one that was not set is
    // removed, so later tests see the environment they started with.
    if (saved)
        ::setenv("LC_ALL", restore.c_str(), 1);
    else
        ::unsetenv("LC_ALL");
}
#endif

// The key's first level appended in one block is that of the full key, for ASCII names (taken without the
// general conversion) and for others, in whatever locale the run has: the test is run again under several
// (CMakeLists.txt).
TEST(CollationKey, AppendedFirstLevelIsTheSortKeys)
{
    // Pairs such as "ch", "ll" and "aa" sort as one letter in some locales, so a key put together
    // letter by letter would go wrong there. The 300 letters make a first level longer than the
    // limits tried below.
    const std::string names[] = {"prefs.js",
                                 "PREFS.JS",
                                 "ch",
                                 "cha",
                                 "chata",
                                 "hrad",
                                 "ll",
                                 "lla",
                                 "luz",
                                 "aa",
                                 "aab",
                                 "\xc3\xa5",
                                 "zz",
                                 "Z",
                                 "co\xc3\xb4t\xc3\xa9",
                                 "c\xc3\xb4te",
                                 "cote",
                                 "-x",
                                 "_x",
                                 ".mozilla",
                                 "a b",
                                 "a~b",
                                 "0",
                                 "10",
                                 "9",
                                 "\xe0\xb9\x80\xe0\xb8\x81",
                                 "\xe0\xb8\x81",
                                 "",
                                 std::string("a\0b", 3),
                                 "\xff",
                                 "a\xc3",
                                 "~",
                                 "@",
                                 std::string(300, 'q'),
                                 "chalupa-chata-hrachovina-chlum",
                                 "Documents_1234567890abcdef",
                                 "Profiles",
                                 "d\xc3\xa9j\xc3\xa0",
                                 "x.default-release"};
    for (const std::string& name : names) {
        const std::string full = MakeTextSortKey(name).collation;
        // The byte 1 ends the first level; where there is none, find gives npos and the whole key
        // is taken.
        const std::string first = full.substr(0, full.find('\x01'));
        std::string out = "lead";
        EXPECT_EQ(AppendTextPrimaryKey(name, out), first.size()) << "name \"" << name << "\"";
        EXPECT_EQ(out, "lead" + first) << "name \"" << name << "\"";
        // Its start: the first bytes of the same level, and whether they are all of it.
        for (const size_t most : {size_t{1}, size_t{3}, size_t{16}}) {
            std::string start = "lead";
            const TPrimaryKeyStart part = AppendTextPrimaryKeyStart(name, start, most);
            EXPECT_EQ(start, "lead" + first.substr(0, part.size)) << "name \"" << name << "\", most " << most;
            // The limit is a least amount, not a cap. With a first level of 10 bytes and most 3,
            // the start is either all 10 and whole, or at least 4 and not whole; with one of 2
            // bytes it is both and whole.
            EXPECT_TRUE(part.whole ? part.size == first.size() : part.size > most)
                << "name \"" << name << "\", most " << most;
            EXPECT_GE(part.size, std::min(most, first.size())) << "name \"" << name << "\", most " << most;
        }
    }
    // A name read from the block it is appended to.
    std::string block = "chata";
    // The view points into the string that grows, and growing may move its storage, so the name
    // has to be read before that or it would dangle.
    AppendTextPrimaryKey(std::string_view(block), block);
    const std::string full = MakeTextSortKey("chata").collation;
    EXPECT_EQ(block, "chata" + full.substr(0, full.find('\x01')));
    std::string partBlock = "chata";
    // The same overlap for the start, with a limit small enough that the key may be cut.
    const TPrimaryKeyStart part = AppendTextPrimaryKeyStart(std::string_view(partBlock), partBlock, 2);
    EXPECT_EQ(partBlock, "chata" + full.substr(0, part.size));
}
