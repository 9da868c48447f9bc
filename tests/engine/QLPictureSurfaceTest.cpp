// Pictures to and from draw surfaces, and screenshots taken from the screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "DrawTestSupport.h"
#include "PictureTestSupport.h"
#include "engine/QLPicture.h"
#include "engine/QLPictureTarga.h"
#include "platform/zarsdlfw.h"

namespace {

using P = QLPicturePixel;
using PictureSurfaceTest = DrawTest;

// The pixels come back by two ways, read straight from the surface and loaded from a second
// surface it was blitted to, and both must give the same 15 values.
TEST_F(PictureSurfaceTest, PictureRoundTripsThroughASurface) {
    const std::vector<uint16_t> values = Ramp(5 * 3);
    QLPicture picture;
    SetPixels16(picture, 5, 3, values);
    const uint32_t surface = mManager.CreateSurface(5, 3, 0);
    ASSERT_TRUE(picture.SaveToSurface(&mManager, surface));
    EXPECT_EQ(Read(surface), values);

    // Taken back through the GPU: drawn into, then read.
    const uint32_t copy = mManager.CreateSurface(5, 3, 0);
    mManager.Blit(surface, nullptr, copy, nullptr, 0);
    QLPicture back(&mManager, copy);
    EXPECT_EQ(back.GetPixelFormat(), P::RGB16);
    EXPECT_EQ(back.GetWidth(), 5);
    EXPECT_EQ(back.GetHeight(), 3);
    EXPECT_EQ(back.GetPitch(), 5) << "pictures from surfaces count their pitch in pixels";
    EXPECT_EQ(back.GetSize(), 30u);
    EXPECT_EQ(Pixels16(back), values);
}

TEST_F(PictureSurfaceTest, SaveToSurfaceConvertsFifteenAndTwentyFourBitPictures) {
    const uint32_t surface = mManager.CreateSurface(2, 1, 0);
    QLPicture rgb24;
    // Three bytes a pixel, red first, so 2 pixels make the pitch of 6. Saving converts the picture
    // itself, which is why it is RGB16 afterwards.
    SetBytes(rgb24, 2, 1, 6, {255, 0, 0, 255, 255, 255}, P::RGB24);
    ASSERT_TRUE(rgb24.SaveToSurface(&mManager, surface));
    EXPECT_EQ(Read(surface), (std::vector<uint16_t>{0xF800, 0xFFFF}));
    EXPECT_EQ(rgb24.GetPixelFormat(), P::RGB16);

    QLPicture rgb15;
    // Green has 5 bits here and 6 on the surface, so it shifts up and its lowest bit stays clear:
    // 0x7FFF arrives as 0xFFDF, while blue 0x001F is the same in both.
    SetPixels16(rgb15, 2, 1, {0x7FFF, 0x001F}, P::RGB15);
    ASSERT_TRUE(rgb15.SaveToSurface(&mManager, surface));
    EXPECT_EQ(Read(surface), (std::vector<uint16_t>{0xFFDF, 0x001F}));
}

TEST_F(PictureSurfaceTest, SaveToSurfaceRefusesWithoutTouchingTheSurface) {
    // The surface is read once after all the refusals, so a write by any of them would show.
    const uint32_t surface = Solid(4, 4, 0x1234);
    QLPicture wrongSize;
    SetPixels16(wrongSize, 4, 3, std::vector<uint16_t>(12, 0xFFFF));
    EXPECT_FALSE(wrongSize.SaveToSurface(&mManager, surface));
    // An 8-bit picture holds half the bytes a surface row copy would read.
    QLPicture indexed;
    SetBytes(indexed, 4, 4, 4, std::vector<uint8_t>(16, 0xAB), P::Indexed8);
    EXPECT_FALSE(indexed.SaveToSurface(&mManager, surface));
    QLPicture empty;
    EXPECT_FALSE(empty.SaveToSurface(&mManager, surface));
    EXPECT_FALSE(wrongSize.SaveToSurface(nullptr, surface));
    EXPECT_EQ(Read(surface), std::vector<uint16_t>(16, 0x1234));

    // A 32-bit picture holds enough bytes: it goes over as it is.
    QLPicture wide;
    // 64 bytes against the 32 of the surface. With every byte 0x11, a pixel reads 0x1111 whichever
    // pair of bytes it came from.
    SetBytes(wide, 4, 4, 16, std::vector<uint8_t>(64, 0x11), P::Bits32);
    EXPECT_TRUE(wide.SaveToSurface(&mManager, surface));
    EXPECT_EQ(Read(surface), std::vector<uint16_t>(16, 0x1111));
}

// An unknown surface and a null manager must both be noticed before the old pixels are given up.
TEST_F(PictureSurfaceTest, LoadFromAMissingSurfaceKeepsThePicture) {
    QLPicture picture;
    SetPixels16(picture, 2, 2, {1, 2, 3, 4});
    EXPECT_FALSE(picture.LoadFromSurface(&mManager, 999));
    EXPECT_FALSE(picture.LoadFromSurface(nullptr, 1));
    EXPECT_EQ(Pixels16(picture), (std::vector<uint16_t>{1, 2, 3, 4}));
}

// A 640 x 480 screen makes a 614,418-byte TGA: its 18-byte header, then the
// rows top-down in opaque 5-5-5 colour.
TEST_F(PictureSurfaceTest, ScreenshotTakesTheScreenTopRowFirst) {
    namespace fs = std::filesystem;
    const fs::path previous = fs::current_path();
    std::random_device seed;
    const fs::path folder = fs::temp_directory_path() / ("vardello-shot-" + std::to_string(seed()));
    fs::create_directories(folder);
    fs::current_path(folder);
    QLFile::AddAlternatePath("");
    // This global outlives the test, so its value is kept and put back below. The new path ends in
    // a slash because the file name is appended to it directly.
    const std::string pref = zarsdlfw_pref_path;
    zarsdlfw_pref_path = (folder / "Prefs").string() + "/";
    fs::create_directories(folder / "Prefs");

    mManager.Fill(1, nullptr, 0xF800, 0);
    const QLDrawBox lastRow(0, 479, 640, 480);
    mManager.Fill(1, &lastRow, 0x001F, 0);
    QLPictureTarga shot;
    std::string name;
    const bool taken = shot.TakeScreenshot(&mManager, false, &name);
    // The stream closes when the lambda returns, so the file is no longer open when its folder is
    // removed.
    const std::string bytes = [&] {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    const std::string expected = zarsdlfw_pref_path + "screen000.tga";
    // Everything is restored before the first ASSERT, which returns from the test on failure and
    // would skip the clean-up.
    zarsdlfw_pref_path = pref;
    QLFile::mvectorAlternatePath.clear();
    fs::current_path(previous);
    fs::remove_all(folder);

    ASSERT_TRUE(taken);
    EXPECT_EQ(name, expected) << "in the preferences folder";
    ASSERT_EQ(bytes.size(), 614418u);
    EXPECT_EQ(bytes[2], 2) << "uncompressed true colour";
    EXPECT_EQ(bytes[16], 16);
    EXPECT_EQ(bytes[17], 0x21) << "the top-left origin and one attribute bit";
    auto pixel = [&](size_t index) {
        // Pixels are stored low byte first. The casts to uint8_t keep a signed char such as 0xFC
        // from spreading its sign over the other bits.
        return static_cast<uint16_t>(static_cast<uint8_t>(bytes[18 + 2 * index]) |
                                     static_cast<uint8_t>(bytes[19 + 2 * index]) << 8);
    };
    // Red 0xF800 is 0x7C00 in 5-5-5, and the attribute bit 0x8000 makes it 0xFC00.
    EXPECT_EQ(pixel(0), 0xFC00) << "the screen's red top row comes first, in 5-5-5, opaque";
    // The last pixel of row 478, just before the blue row starts.
    EXPECT_EQ(pixel(640 * 479 - 1), 0xFC00);
    EXPECT_EQ(pixel(640 * 479), 0x801F) << "the blue last row comes last";
}

}  // namespace
