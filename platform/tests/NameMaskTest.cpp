// The name mask on every system: the match is shared, the upper case is each system's own.
#include "NameMask.h"

#include <gtest/gtest.h>

#include <ostream>

struct MaskCase {
    const char* mask;
    const char* name;
    bool matches;
    friend void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.mask << " ~ " << c.name; }
};

// ICU upper-cases the long s to S; the invariant rules of Windows' own name comparison leave it as it is.
#if defined(_WIN32)
constexpr bool LongSIsS = false;
#else
constexpr bool LongSIsS = true;
#endif

class NameMask : public ::testing::TestWithParam<MaskCase> {};

TEST_P(NameMask, Matches)
{
    EXPECT_EQ(MatchesMask(GetParam().name, GetParam().mask), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, NameMask,
    ::testing::Values(MaskCase{"prefs.js", "prefs.js", true}, MaskCase{"prefs.js", "PREFS.JS", true},
                      MaskCase{"prefs.js", "Prefs.Js", true}, MaskCase{"prefs.js", "prefs.jsx", false},
                      MaskCase{"prefs.js", "xprefs.js", false}, MaskCase{"prefs.js", "prefs.j", false},
                      MaskCase{"*.*", "noext", true}, MaskCase{"*.*", ".hidden", true}, MaskCase{"*.*", "a.b.c", true},
                      MaskCase{"*", "anything", true}, MaskCase{"*.txt", "A.TXT", true},
                      MaskCase{"*.txt", "a.txt.bak", false}, MaskCase{"?.js", "a.js", true},
                      MaskCase{"?.js", "ab.js", false}, MaskCase{"pr?fs.js", "PREFS.js", true},
                      MaskCase{"a*b*c", "aXXbYYc", true}, MaskCase{"a*b*c", "aXXbYY", false},
                      MaskCase{"a*b", "ab", true}, MaskCase{"*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
                      MaskCase{"\xc3\x84pfel.txt", "\xc3\xa4PFEL.txt", true},
                      MaskCase{"?pfel.txt", "\xc3\xa4pfel.txt", true}, MaskCase{"caf\xc3\xa9", "CAFE", false},
                      MaskCase{"bad\xff", "BAD\xff", true}, MaskCase{"bad\xff", "bad\xfe", false},
                      // a plain mask and a name of other lengths in bytes
                      MaskCase{"prefs.js", "pref\xc5\xbf.js", LongSIsS}, MaskCase{"\xc3\x84pfel", "\xc3\xa4pfel", true},
                      MaskCase{"\xc3\x84pfel", "apfel", false},
                      MaskCase{"ab", "\xf0\x9f\x98\x80\xf0\x9f\x98\x80", false}));
