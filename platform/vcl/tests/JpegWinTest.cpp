// The two pictures as the Windows program carries them, decoded by libjpeg built from Debian's source.
#include "Jpeg.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

// Reads JPEG pictures out of the program's own raw-data resources and checks them at two levels:
// the header fields alone, then a full decode to three bytes a pixel. The parameterised cases pair
// a resource with its expected size, and a separate test reloads a good image from half a stream.
// An absent resource comes back as an empty string, which stops a test before it touches the
// bytes.
std::string PictureResource(const wchar_t* name)
{
    HRSRC res = ::FindResourceW(nullptr, name, MAKEINTRESOURCEW(10));  // RT_RCDATA
    if (!res)
        return {};
    const auto* bytes = static_cast<const char*>(::LockResource(::LoadResource(nullptr, res)));
    return std::string(bytes, ::SizeofResource(nullptr, res));
}

struct PictureCase {
    const wchar_t* resource;
    const char* name;
    int width;
    int height;
};

class Pictures : public ::testing::TestWithParam<PictureCase> {};

TEST_P(Pictures, AreBaselineJfifAndDecodeToTheirSize)
{
    const std::string bytes = PictureResource(GetParam().resource);
    ASSERT_FALSE(bytes.empty());
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const TJPEGHeader header = ReadJPEGHeader(data, bytes.size());
    EXPECT_TRUE(header.HasJFIF);
    EXPECT_EQ(header.JFIFMajor, 1);
    EXPECT_EQ(header.JFIFMinor, 1);
    EXPECT_FALSE(header.Progressive);
    EXPECT_EQ(header.Components, 3);
    EXPECT_EQ(header.BitsPerSample, 8);
    // Horizontal and vertical factors by component: the first is stored at full resolution, the
    // other two at half of it each way.
    EXPECT_EQ(header.Sampling, (std::vector<std::pair<int, int>>{{2, 2}, {1, 1}, {1, 1}}));

    TJPEGImage image;
    image.LoadFromBytes(data, bytes.size());
    EXPECT_EQ(image.Width(), GetParam().width);
    EXPECT_EQ(image.Height(), GetParam().height);
    // Rows follow each other without padding: 184 x 157 x 3 gives 86664 bytes for the first case.
    EXPECT_EQ(image.Pixels().size(), static_cast<size_t>(GetParam().width * GetParam().height * 3));
}

INSTANTIATE_TEST_SUITE_P(Program, Pictures,
                         ::testing::Values(PictureCase{L"NETSCAPE_JPG", "netscape", 184, 157},
                                           PictureCase{L"PELLINOR_JPG", "pellinor", 150, 35}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Pictures, StreamCutShortIsRefusedAndTheOldPictureStays)
{
    const std::string bytes = PictureResource(L"PELLINOR_JPG");
    ASSERT_GT(bytes.size(), 1000u);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    TJPEGImage image;
    image.LoadFromBytes(data, bytes.size());
    EXPECT_THROW(image.LoadFromBytes(data, bytes.size() / 2), EJPEG);
    EXPECT_EQ(image.Width(), 150);
    EXPECT_EQ(image.Height(), 35);
}

}  // namespace
