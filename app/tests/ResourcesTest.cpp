// The program file's resources as Windows reads them: version information, the icon and the hand cursor.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

std::vector<char> OwnVersionInfo()
{
    wchar_t path[MAX_PATH];
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    DWORD ignored = 0;
    std::vector<char> data(::GetFileVersionInfoSizeW(path, &ignored));
    if (data.empty() || !::GetFileVersionInfoW(path, 0, static_cast<DWORD>(data.size()), data.data()))
        data.clear();
    return data;
}

struct StringCase {
    const wchar_t* key;
    const wchar_t* value;
};

class VersionStrings : public ::testing::TestWithParam<StringCase> {};

TEST_P(VersionStrings, HoldTheirValueInGermanWithCodePage1252)
{
    std::vector<char> info = OwnVersionInfo();
    ASSERT_FALSE(info.empty());
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040704E4\\") + GetParam().key;
    wchar_t* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueW(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &length))
        << "no string " << testing::PrintToString(std::wstring(GetParam().key));
    EXPECT_EQ(std::wstring(value), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Keys, VersionStrings,
                         ::testing::Values(StringCase{L"FileVersion", L"1.0.0.1"},
                                           StringCase{L"ProductVersion", L"1.0.0.0"}, StringCase{L"CompanyName", L""},
                                           StringCase{L"FileDescription", L""}, StringCase{L"InternalName", L""},
                                           StringCase{L"LegalCopyright", L""}, StringCase{L"LegalTrademarks", L""},
                                           StringCase{L"OriginalFilename", L""}, StringCase{L"ProductName", L""},
                                           StringCase{L"Comments", L""}),
                         [](const auto& info) {
                             std::string name;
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
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(0, 1));
    EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(1, 0));
    EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(0, 1));
    EXPECT_EQ(fixed->dwProductVersionLS, 0u);
    WORD* translation = nullptr;
    ASSERT_TRUE(
        ::VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length));
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(translation[0], 0x0407);
    EXPECT_EQ(translation[1], 1252);
}

TEST(ProgramResources, IconIs32By32In256Colours)
{
    HRSRC group = ::FindResourceW(nullptr, L"MAINICON", MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
    ASSERT_NE(group, nullptr);
    const auto* dir = static_cast<const BYTE*>(::LockResource(::LoadResource(nullptr, group)));
    ASSERT_NE(dir, nullptr);
    // GRPICONDIR: reserved, type, count, then per image width, height, colours, reserved, planes, bit count.
    EXPECT_EQ(*reinterpret_cast<const WORD*>(dir + 4), 1);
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
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 0u);
    EXPECT_EQ(info.yHotspot, 0u);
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
        ASSERT_GT(::SizeofResource(nullptr, res), 2u);
        EXPECT_EQ(bytes[0], 0xFF);
        EXPECT_EQ(bytes[1], 0xD8) << "a JPEG stream starts with its SOI marker";
    }
}

}  // namespace
