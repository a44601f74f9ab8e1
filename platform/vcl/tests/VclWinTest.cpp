// The Win32 window layer inside one process: colours, pictures and titles as the system sees them.
#include "Forms.h"
#include "WinBridge.h"

#include <gtest/gtest.h>

namespace {

struct ColorCase {
    const char* name;
    TColor color;
    COLORREF expected;  // for a system colour: looked up when the case runs
    int systemIndex;    // -1 for a fixed colour
};

class Colors : public ::testing::TestWithParam<ColorCase> {};

// A system colour is the scheme's entry at the low byte, never the number itself read as RGB; a fixed
// one is 0x00BBGGRR, so red is the low byte.
TEST_P(Colors, ResolveAsTheSystemHasThem)
{
    const ColorCase& c = GetParam();
    const COLORREF expected = c.systemIndex >= 0 ? GetSysColor(c.systemIndex) : c.expected;
    EXPECT_EQ(ColorRefOf(c.color), expected);
    if (c.systemIndex >= 0)
        EXPECT_EQ(BrushOf(c.color), GetSysColorBrush(c.systemIndex));
    else
        EXPECT_EQ(BrushOf(c.color), BrushOf(c.color));  // made once and kept
}

INSTANTIATE_TEST_SUITE_P(Scheme, Colors,
                         ::testing::Values(ColorCase{"BtnFace", clBtnFace, 0, COLOR_BTNFACE},
                                           ColorCase{"InactiveBorder", clInactiveBorder, 0, COLOR_INACTIVEBORDER},
                                           ColorCase{"WindowText", clWindowText, 0, COLOR_WINDOWTEXT},
                                           ColorCase{"Red", clRed, RGB(255, 0, 0), -1},
                                           ColorCase{"Blue", clBlue, RGB(0, 0, 255), -1},
                                           ColorCase{"Mixed", 0x00336699, RGB(0x99, 0x66, 0x33), -1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
