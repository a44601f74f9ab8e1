// The program file's resources as Windows reads them: version information, the icon and the hand cursor.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

// Reads resources back through the Windows API and compares them with fixed expectations. The
// version tests take a path, from OwnPath or built beside it, and VersionInfoOf turns it into one
// raw block of bytes. Strings, numbers and translation are then queried inside that block, while
// the shipped programs are compared with it as a whole. The icon, cursor and picture tests look in
// the running module instead, so they need no path.
std::wstring OwnPath()
{
    wchar_t path[MAX_PATH];
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

// An empty vector stands for failure of either call, so callers need only check empty().
std::vector<char> VersionInfoOf(const std::wstring& path)
{
    DWORD ignored = 0;
    std::vector<char> data(::GetFileVersionInfoSizeW(path.c_str(), &ignored));
    // The size is 0 when there is no version information, and the read is then skipped. A read
    // that fails would leave a buffer of zeros, hence the clear.
    if (data.empty() || !::GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(data.size()), data.data()))
        data.clear();
    return data;
}

std::vector<char> OwnVersionInfo()
{
    return VersionInfoOf(OwnPath());
}

struct StringCase {
    const wchar_t* key;
    const wchar_t* value;
};

class VersionStrings : public ::testing::TestWithParam<StringCase> {};

TEST_P(VersionStrings, HoldTheirValueInGermanWithCodePage1252)
{
    // VerQueryValueW hands out pointers into this block, not copies, so the block has to outlive
    // them.
    std::vector<char> info = OwnVersionInfo();
    ASSERT_FALSE(info.empty());
    // The string table is named by language and code page in hex: 0407 is German, 04E4 is 4*256 +
    // 14*16 + 4 = 1252.
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040704E4\\") + GetParam().key;
    wchar_t* value = nullptr;
    UINT length = 0;
    // Keys expected to be empty must still be present, as the query fails for a missing one.
    ASSERT_TRUE(::VerQueryValueW(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &length))
        << "no string " << testing::PrintToString(std::wstring(GetParam().key));
    EXPECT_EQ(std::wstring(value), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, VersionStrings,
    ::testing::Values(StringCase{L"FileVersion", L"1.0.0.1"}, StringCase{L"ProductVersion", L"1.0.0.0"},
                      StringCase{L"ProductName", L"unblurbed"}, StringCase{L"CompanyName", L"Pellinor"},
                      StringCase{L"FileDescription", L"unblurbed"},
                      StringCase{L"LegalCopyright", L"Copyright \u00A9 2026 The unblurbed developers"},
                      StringCase{L"InternalName", L""}, StringCase{L"LegalTrademarks", L""},
                      StringCase{L"OriginalFilename", L""}, StringCase{L"Comments", L""}),
    [](const auto& info) {
        std::string name;
        // Test names must be plain ASCII; the keys are, so narrowing each character loses nothing.
        for (const wchar_t* c = info.param.key; *c; ++c)
            name.push_back(static_cast<char>(*c));
        return name;
    });

TEST(VersionInfo, FixedPartAndTranslation)
{
    std::vector<char> info = OwnVersionInfo();
    ASSERT_FALSE(info.empty());
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // MAKELONG takes the low word first: (0, 1) is 1.0 and (1, 0) below is 0.1, together 1.0.0.1.
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(0, 1));
    EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(1, 0));
    EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(0, 1));
    EXPECT_EQ(fixed->dwProductVersionLS, 0u);
    WORD* translation = nullptr;
    ASSERT_TRUE(
        ::VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length));
    // One translation is two WORDs, so 4 bytes mean exactly one language and make both reads below
    // valid.
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(translation[0], 0x0407);
    EXPECT_EQ(translation[1], 1252);
}

// The shipped programs, the window program and its console form, stripped of their debugging information,
// keep the very version information that this test program's resources are read for above: Explorer shows
// it in the file's properties.
class ShippedProgram : public ::testing::TestWithParam<const wchar_t*> {};

TEST_P(ShippedProgram, CarriesTheSameVersionInfo)
{
    const std::wstring own = OwnPath();
    // The + 1 keeps the backslash, so the program is sought in this test's own folder.
    const std::wstring program = own.substr(0, own.find_last_of(L'\\') + 1) + GetParam();
    const std::vector<char> shipped = VersionInfoOf(program);
    // Checked first because two empty blocks would compare equal.
    ASSERT_FALSE(shipped.empty()) << "no version information in " << testing::PrintToString(std::wstring(GetParam()));
    EXPECT_EQ(shipped, OwnVersionInfo());
}

INSTANTIATE_TEST_SUITE_P(Programs, ShippedProgram, ::testing::Values(L"unblurbed.exe", L"unblurbed.com"),
                         [](const auto& info) {
                             // Compared as a wstring, since == on the bare pointers would compare
                             // addresses. The file names cannot serve as test names because of
                             // their full stop.
                             return std::wstring(info.param) == L"unblurbed.exe" ? "Window" : "Console";
                         });

TEST(ProgramResources, IconIs32By32In256Colours)
{
    HRSRC group = ::FindResourceW(nullptr, L"MAINICON", MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
    ASSERT_NE(group, nullptr);
    const auto* dir = static_cast<const BYTE*>(::LockResource(::LoadResource(nullptr, group)));
    ASSERT_NE(dir, nullptr);
    // GRPICONDIR: reserved, type, count, then per image width, height, colours, reserved, planes, bit count.
    EXPECT_EQ(*reinterpret_cast<const WORD*>(dir + 4), 1);
    // The header is three WORDs, so the first image's entry starts at byte 6 and its bit count
    // lies at 6 + 6 = 12.
    EXPECT_EQ(dir[6], 32);
    EXPECT_EQ(dir[7], 32);
    EXPECT_EQ(*reinterpret_cast<const WORD*>(dir + 12), 8) << "bits per pixel";
    HICON icon = static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON, 32, 32, 0));
    EXPECT_NE(icon, nullptr);
}

TEST(ProgramResources, HandCursorHasItsHotSpotAtTheTopLeft)
{
    HCURSOR hand = ::LoadCursorW(::GetModuleHandleW(nullptr), L"URLHAND");
    ASSERT_NE(hand, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(::GetIconInfo(hand, &info));
    // GetIconInfo accepts icons too; only for a cursor is fIcon false and the hot spot its own.
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 0u);
    EXPECT_EQ(info.yHotspot, 0u);
    // GetIconInfo creates these bitmaps for the caller, who must delete them; a black and white
    // cursor has no colour bitmap.
    if (info.hbmMask)
        ::DeleteObject(info.hbmMask);
    if (info.hbmColor)
        ::DeleteObject(info.hbmColor);
}

TEST(ProgramResources, PicturesAreCarriedAsTheirJpegStreams)
{
    for (const wchar_t* name : {L"NETSCAPE_JPG", L"PELLINOR_JPG"}) {
        HRSRC res = ::FindResourceW(nullptr, name, MAKEINTRESOURCEW(10));  // RT_RCDATA
        ASSERT_NE(res, nullptr);
        const auto* bytes = static_cast<const unsigned char*>(::LockResource(::LoadResource(nullptr, res)));
        // Makes sure that both bytes read below lie within the resource.
        ASSERT_GT(::SizeofResource(nullptr, res), 2u);
        EXPECT_EQ(bytes[0], 0xFF);
        EXPECT_EQ(bytes[1], 0xD8) << "a JPEG stream starts with its SOI marker";
    }
}

}  // namespace
