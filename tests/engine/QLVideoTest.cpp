// Frame capture: sampling a surface bottom row first into 15-bit values,
// plain and filtered, inside the buffer whatever the surface's size.
#include <gtest/gtest.h>

#include <vector>

#include "DrawTestSupport.h"
#include "engine/QLVideo.h"

namespace {

// A distinct RGB565 value per pixel: red from the row, blue from the column.
uint16_t Marked(int x, int y) { return static_cast<uint16_t>(((y % 32) << 11) | (x % 32)); }

// Row by row, top row first, without padding. The colours repeat every 32 rows and columns, so
// columns 31 and 639 look alike and a capture shifted by exactly 32 would still match.
std::vector<uint16_t> MarkedPixels(int width, int height) {
    std::vector<uint16_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels[static_cast<size_t>(y) * width + x] = Marked(x, y);
    return pixels;
}

// Blue keeps its five bits in place, red moves down one bit to bits 10 to 14, and of green only
// the top four bits survive, in bits 6 to 9. Bit 5 is therefore 0, and white, 0xFFFF, gives 0x7FDF
// rather than 0x7FFF.
uint16_t To15(uint16_t v) { return static_cast<uint16_t>((v & 0x1F) | ((v >> 1) & 0x7FC0)); }

TEST_F(DrawTest, CaptureWalksRowsBottomUpAtTheFactor) {
    Write(1, MarkedPixels(640, 480));
    QLVideo video;
    ASSERT_EQ(video.InitializeVideoStream("Vardello.avi", QLVideoCompressionMode::Default, 0, 1), 1);
    ASSERT_EQ(video.GetBufferWidth() * video.GetBufferHeight(), 307200);
    ASSERT_EQ(video.CompressFrame(), 1);
    // At factor 1, output row r holds surface row 479 - r, so index 0 is the bottom-left pixel and
    // index 307199 (row 479, column 639) the top-right one. The buffer has to be read before
    // EndVideoStream, which leaves the pointer null.
    EXPECT_EQ(video.mpBuffer[0], To15(Marked(0, 479)));
    EXPECT_EQ(video.mpBuffer[7], To15(Marked(7, 479)));
    EXPECT_EQ(video.mpBuffer[640 + 3], To15(Marked(3, 478)));
    EXPECT_EQ(video.mpBuffer[307199], To15(Marked(639, 0)));
    EXPECT_EQ(video.EndVideoStream(), 1);
    EXPECT_EQ(video.mpBuffer, nullptr);

    // The same object starts again after its end. At factor 2, output pixel (x, r) is surface
    // pixel (2x, 479 - 2r): row 1 reads 477 and column 2 reads 4.
    ASSERT_EQ(video.InitializeVideoStream("Vardello.avi", QLVideoCompressionMode::Default, 0, 2), 1);
    ASSERT_EQ(video.GetBufferWidth(), 320);
    ASSERT_EQ(video.CompressFrame(), 1);
    EXPECT_EQ(video.mpBuffer[320 + 0], To15(Marked(0, 477))) << "output row 1 is surface row height - 3";
    EXPECT_EQ(video.mpBuffer[320 + 2], To15(Marked(4, 477)));
    video.EndVideoStream();
}

TEST_F(DrawTest, WhiteSamplesToTheSameValueInBothVariants) {
    const uint32_t surface = Solid(4, 4, 0);
    mManager.Fill(surface, nullptr, 0xFFFF, 0);  // drawn on the GPU: the capture reads it back
    QLVideo video;
    video.InitializeVideoStream("", QLVideoCompressionMode::Default, surface, 1);
    video.CompressFrame();
    EXPECT_EQ(std::vector<uint16_t>(video.mpBuffer, video.mpBuffer + 16), std::vector<uint16_t>(16, 0x7FDF));
    video.FilterAndCompressFrame();
    EXPECT_EQ(std::vector<uint16_t>(video.mpBuffer, video.mpBuffer + 16), std::vector<uint16_t>(16, 0x7FDF));
}

// The surface has a and b above c and d, and the output starts with the bottom row: c, d, a, b.
// The first red is (5 + 15 + 1 + 3) / 4 = 6.
TEST_F(DrawTest, FilterAveragesTheBlockAndRepeatsTheEdgeAtTheTopAndRight) {
    const uint16_t a = 0x0800, b = 0x1800, c = 0x2800, d = 0x7800;  // reds 1, 3, 5, 15
    const uint32_t surface = mManager.CreateSurface(2, 2, 0);
    Write(surface, {a, b, c, d});
    QLVideo video;
    video.InitializeVideoStream("", QLVideoCompressionMode::Default, surface, 1);
    video.FilterAndCompressFrame();
    // Bit 15 of a sample is clear, so the shift leaves just the five bits of red.
    auto red = [&](int i) { return video.mpBuffer[i] >> 10; };
    EXPECT_EQ(red(0), (5 + 15 + 1 + 3) / 4) << "bottom row: the pixel, its right one and the two above";
    EXPECT_EQ(red(1), (15 + 15 + 3 + 3) / 4) << "rightmost column repeats itself";
    EXPECT_EQ(red(2), (1 + 3 + 1 + 3) / 4) << "top row repeats itself";
    EXPECT_EQ(red(3), 3);
    const uint16_t greens = 0x07E0;  // green 63: (S & 0xF0) << 2 of four 62s
    Write(surface, std::vector<uint16_t>(4, greens));
    // The stream is not restarted: each capture takes the surface's contents of that moment.
    video.FilterAndCompressFrame();
    EXPECT_EQ(video.mpBuffer[0], 0x03C0);
}

// 641 / 2 and 481 / 2 drop their remainders, giving 320 x 240. The walk starts at row 480, so the
// last output pixel is column 2 * 319 = 638 of row 480 - 2 * 239 = 2.
TEST_F(DrawTest, CaptureOfASizeNotAMultipleOfTheFactorStaysInside) {
    const uint32_t surface = mManager.CreateSurface(641, 481, 0);
    Write(surface, MarkedPixels(641, 481));
    QLVideo video;
    ASSERT_EQ(video.InitializeVideoStream("", QLVideoCompressionMode::Default, surface, 2), 1);
    EXPECT_EQ(video.GetBufferWidth(), 320);
    EXPECT_EQ(video.GetBufferHeight(), 240);
    video.CompressFrame();
    EXPECT_EQ(video.mpBuffer[0], To15(Marked(0, 480)));
    EXPECT_EQ(video.mpBuffer[239 * 320 + 319], To15(Marked(638, 2)));
    video.FilterAndCompressFrame();

    // A screen switched smaller after the start is sampled only where it is.
    QLVideo screen;
    screen.InitializeVideoStream("", QLVideoCompressionMode::Default, 0, 1);
    // The buffer keeps the size it got at the start and is now larger than the screen.
    mManager.SwitchScreen(100, 50);
    EXPECT_EQ(screen.CompressFrame(), 1);
    EXPECT_EQ(screen.FilterAndCompressFrame(), 1);
    // Started twice: the first buffer is freed (the leak checker would say).
    screen.InitializeVideoStream("", QLVideoCompressionMode::Default, 0, 0);
    // A factor of 0 is taken as 1, and the width of 100 shows that the second start measured the
    // switched screen.
    EXPECT_EQ(screen.musFactor, 1);
    EXPECT_EQ(screen.GetBufferWidth(), 100);
}

// The return value is 1 even without a surface or a stream; only the null buffer tells that
// nothing is captured.
TEST_F(DrawTest, CaptureOfAMissingSurfaceSamplesNothing) {
    QLVideo video;
    EXPECT_EQ(video.CompressFrame(), 1) << "no stream yet";
    EXPECT_EQ(video.InitializeVideoStream("", QLVideoCompressionMode::Default, 42, 1), 1);
    EXPECT_EQ(video.mpBuffer, nullptr);
    EXPECT_EQ(video.CompressFrame(), 1);
    EXPECT_EQ(video.FilterAndCompressFrame(), 1);
}

}  // namespace
