/*
 * Builds small pictures from literal pixel values, runs one operation on them and compares the
 * whole pixel array, covering format changes, resizes, crops, the median filter, brightness order
 * and copies. Format changes, resizes, OperatorCrop and FilterMedian work on the picture in place
 * and return whether they did, while GetCroppedPicture hands back a new picture that the caller
 * owns. The unit of the pitch matters: conversions and crops leave it in bytes, but a resize reads
 * and leaves it in pixels. That is why musPitch is set to the width before each resize that is
 * meant to succeed.
 */
#include "engine/QLPicture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "PictureTestSupport.h"

namespace {

using P = QLPicturePixel;

// Green goes from 6 bits to 5 and back: 0x07E0 holds 63, becomes 31 in 0x03E0 and returns as 62 in
// 0x07C0. Red and blue have 5 bits in both formats and survive unchanged.
TEST(QLPictureTest, SixteenToFifteenAndBackLosesOnlyTheLowestGreenBit) {
    QLPicture picture;
    SetPixels16(picture, 3, 1, {0xFFFF, 0xF800, 0x07E0});
    ASSERT_TRUE(picture.SetPixelFormat(P::RGB15));
    EXPECT_EQ(picture.GetPixelFormat(), P::RGB15);
    EXPECT_EQ(Pixels16(picture), (std::vector<uint16_t>{0x7FFF, 0x7C00, 0x03E0}));
    ASSERT_TRUE(picture.SetPixelFormat(P::RGB16));
    EXPECT_EQ(Pixels16(picture), (std::vector<uint16_t>{0xFFDF, 0xF800, 0x07C0}));
}

TEST(QLPictureTest, ConversionsToAndFromTwentyFourBits) {
    struct Case {
        P from;
        uint16_t value;
        uint8_t red, green, blue;
    };
    // Each field moves to the top of its byte and the low bits stay zero, so full intensity falls
    // short of 0xFF: 31 << 3 is 0xF8, and the 6-bit green 63 << 2 is 0xFC.
    const Case cases[] = {
        {P::RGB16, 0xF800, 0xF8, 0x00, 0x00},
        {P::RGB16, 0x07E0, 0x00, 0xFC, 0x00},
        {P::RGB16, 0x001F, 0x00, 0x00, 0xF8},
        {P::RGB15, 0x7C00, 0xF8, 0x00, 0x00},
        {P::RGB15, 0x03E0, 0x00, 0xF8, 0x00},
    };
    for (const Case& c : cases) {
        QLPicture picture;
        SetPixels16(picture, 1, 1, {c.value}, c.from);
        ASSERT_TRUE(picture.SetPixelFormat(P::RGB24));
        EXPECT_EQ(PixelBytes(picture), (std::vector<uint8_t>{c.red, c.green, c.blue})) << std::hex << c.value;
        EXPECT_EQ(picture.GetPitch(), 3);
    }

    QLPicture white;
    SetBytes(white, 2, 1, 6, {255, 255, 255, 0, 0, 0}, P::RGB24);
    // The copy is taken before the conversion, because SetPixelFormat replaces the 24-bit pixels
    // and the second conversion needs them as well.
    QLPicture copy;
    copy = white;
    ASSERT_TRUE(white.SetPixelFormat(P::RGB16));
    EXPECT_EQ(Pixels16(white), (std::vector<uint16_t>{0xFFFF, 0x0000}));
    // Bytes again: 2 pixels of 2 bytes.
    EXPECT_EQ(white.GetPitch(), 4);
    ASSERT_TRUE(copy.SetPixelFormat(P::RGB15));
    EXPECT_EQ(Pixels16(copy), (std::vector<uint16_t>{0x7FFF, 0x0000}));
}

// Asking for the format the picture already has counts as a refusal too, so false does not mean
// that the picture is in another format.
TEST(QLPictureTest, UnsupportedFormatChangesAreRefusedAndChangeNothing) {
    QLPicture picture;
    SetPixels16(picture, 2, 1, {0x1234, 0x5678});
    EXPECT_FALSE(picture.SetPixelFormat(P::RGB16));
    EXPECT_FALSE(picture.SetPixelFormat(P::Indexed8));
    EXPECT_FALSE(picture.SetPixelFormat(P::Bits32));
    EXPECT_EQ(picture.GetPixelFormat(), P::RGB16);
    EXPECT_EQ(Pixels16(picture), (std::vector<uint16_t>{0x1234, 0x5678}));

    QLPicture fresh;
    EXPECT_EQ(fresh.GetPixelFormat(), P::None);
    EXPECT_FALSE(fresh.IsValid());
    EXPECT_FALSE(fresh.SetPixelFormat(P::RGB16));
}

// A conversion to 24 bits sizes its buffer from width x height; a buffer
// holding fewer values than that is read only as far as it goes.
TEST(QLPictureTest, TwentyFourBitConversionStaysInsideAShortBuffer) {
    QLPicture picture;
    // Two values for 16 pixels: the picture claims 4 x 4, but its buffer ends after 4 bytes.
    SetPixels16(picture, 4, 4, {0xFFFF, 0xFFFF});
    ASSERT_TRUE(picture.SetPixelFormat(P::RGB24));
    // 4 x 4 pixels of 3 bytes. This is an ASSERT because the next lines read through the raw
    // pointer.
    ASSERT_EQ(picture.GetSize(), 48u);
    // Byte 5 is the blue of the second pixel, the last one with a source value. Byte 6 starts the
    // third pixel, which has none and must be zero.
    EXPECT_EQ(picture.GetDataPointer()[5], 0xF8);
    EXPECT_EQ(picture.GetDataPointer()[6], 0x00);
}

TEST(QLPictureTest, SmoothResizeAveragesEachBlock) {
    // 4 x 4 -> 2 x 2: each 2 x 2 block averages; a block of 0xFFFF gives
    // 0xFFDF (green is averaged without its lowest bit).
    const uint16_t r = 0xF800, b = 0x001F, w = 0xFFFF;
    QLPicture picture;
    SetPixels16(picture, 4, 4, {w, w, r, 0, w, w, 0, r, b, b, 0, 0, b, b, 0, 0});
    picture.musPitch = 4;  // as taken from a surface: stride in pixels
    ASSERT_TRUE(picture.OperatorSetSize(2.0f, 2.0f, QLPictureReSizeHint::Nice));
    EXPECT_EQ(picture.GetWidth(), 2);
    EXPECT_EQ(picture.GetHeight(), 2);
    EXPECT_EQ(picture.GetPitch(), 2);
    EXPECT_EQ(picture.GetSize(), 8u);
    // The top right block holds red twice and black twice: (31 + 31) / 4 is 15.5, and the fraction
    // is dropped.
    EXPECT_EQ(Pixels16(picture), (std::vector<uint16_t>{0xFFDF, 15 << 11, 0x001F, 0}));

    QLPicture fifteen;
    // Red is 31 in all four pixels, but green and blue only in the upper two, so they average 62 /
    // 4 = 15.
    SetPixels16(fifteen, 2, 2, {0x7FFF, 0x7FFF, 0x7C00, 0x7C00}, P::RGB15);
    fifteen.musPitch = 2;
    ASSERT_TRUE(fifteen.OperatorSetSize(1.0f, 1.0f, QLPictureReSizeHint::Nice));
    EXPECT_EQ(Pixels16(fifteen), (std::vector<uint16_t>{(31 << 10) | (15 << 5) | 15}));
}

// 64 x 64 = 4096 values: 16-bit sums of the green field wrap there.
TEST(QLPictureTest, SmoothResizeOfLargeBlocksDoesNotWrap) {
    QLPicture picture;
    SetPixels16(picture, 64, 64, std::vector<uint16_t>(64 * 64, 0xFFFF));
    picture.musPitch = 64;
    ASSERT_TRUE(picture.OperatorSetSize(1.0f, 1.0f, QLPictureReSizeHint::Nice));
    EXPECT_EQ(Pixels16(picture), (std::vector<uint16_t>{0xFFDF}));
    // The temporary vector lives until the end of the full expression, so its pointer is valid
    // throughout the call.
    EXPECT_EQ(QLPicture::ComputeArrayOfPixelRGB16(std::vector<uint16_t>(64 * 64, 0xFFFF).data(), 64, 64, 64), 0xFFDF);
}

TEST(QLPictureTest, FastResizeMapsSourcePixelsForward) {
    QLPicture picture;
    SetPixels16(picture, 4, 2, {1, 2, 3, 4, 5, 6, 7, 8});
    picture.musPitch = 4;
    ASSERT_TRUE(picture.OperatorSetSize(2.0f, 1.0f, QLPictureReSizeHint::Fast));
    // Later source pixels overwrite earlier ones.
    EXPECT_EQ(Pixels16(picture), (std::vector<uint16_t>{6, 8}));

    QLPicture grow;
    SetPixels16(grow, 2, 1, {1, 2});
    grow.musPitch = 2;
    ASSERT_TRUE(grow.OperatorSetSize(4.0f, 2.0f, QLPictureReSizeHint::Fast));
    EXPECT_EQ(grow.GetSize(), 16u);
    // When growing, source column 1 lands at 1 * 4 / 2 = 2. The columns between have no source
    // pixel, so their contents are not checked.
    EXPECT_EQ(Pixels16(grow)[0], 1);
    EXPECT_EQ(Pixels16(grow)[2], 2);
}

// Fractional sizes made both resizes write (and the smooth one read) past
// their buffers; the size must also be the buffer's.
TEST(QLPictureTest, ResizesToFractionalSizesStayInsideTheirBuffers) {
    for (QLPictureReSizeHint hint : {QLPictureReSizeHint::Fast, QLPictureReSizeHint::Nice}) {
        for (float size : {2.5f, 2.7f, 0.5f, 7.9f}) {
            QLPicture picture;
            SetPixels16(picture, 5, 5, Ramp(25));
            picture.musPitch = 5;
            ASSERT_TRUE(picture.OperatorSetSize(size, size, hint));
            // The buffer is sized from the fractional product, the picture from whole pixels. For
            // 2.7 the product 7.29 gives 7 values, which 2 x 2 pixels fit but 3 x 3 would overrun.
            // For 0.5 nothing is left at all.
            const uint64_t values = static_cast<uint64_t>(static_cast<double>(size) * size);
            EXPECT_EQ(picture.GetSize(), values * 2);
            EXPECT_LE(uint64_t{picture.GetWidth()} * picture.GetHeight(), values);
        }
    }
}

TEST(QLPictureTest, ResizeRefusesOtherFormatsHintsAndSizes) {
    QLPicture picture;
    SetBytes(picture, 1, 1, 3, {1, 2, 3}, P::RGB24);
    EXPECT_FALSE(picture.OperatorSetSize(2.0f, 2.0f, QLPictureReSizeHint::Fast));
    SetPixels16(picture, 1, 1, {7});
    EXPECT_FALSE(picture.OperatorSetSize(2.0f, 2.0f, static_cast<QLPictureReSizeHint>(2)));
    // 70000 is beyond the 65535 that 16 bits can hold, and a negative size has no unsigned form.
    // Both must be refused before any conversion to an integer.
    EXPECT_FALSE(picture.OperatorSetSize(70000.0f, 2.0f, QLPictureReSizeHint::Nice));
    EXPECT_FALSE(picture.OperatorSetSize(-5.0f, 2.0f, QLPictureReSizeHint::Fast));
    EXPECT_EQ(Pixels16(picture), (std::vector<uint16_t>{7}));
}

// Geometry values (x, y members) are taken as they are.
TEST(QLPictureTest, TakesSizesAndOriginsAsPointsAndVectors) {
    struct XY {
        float x, y;
    };
    QLPicture picture;
    SetPixels16(picture, 4, 4, Ramp(16));
    std::unique_ptr<QLPicture> cut(picture.GetCroppedPicture(XY{1, 1}, XY{2, 2}));
    EXPECT_EQ(cut->GetWidth(), 2);
    EXPECT_TRUE(picture.OperatorCrop(XY{0, 0}, XY{2, 2}));
    // The crop left the pitch in bytes, and the resize needs it in pixels.
    picture.musPitch = 2;
    EXPECT_TRUE(picture.OperatorSetSize(XY{1, 1}, QLPictureReSizeHint::Nice));
    EXPECT_FALSE(picture.OperatorExpand(XY{8, 8}, QLPictureExpandHint::Default));
}

TEST(QLPictureTest, CroppedPictureCopiesTheRectangle) {
    std::vector<uint16_t> values(10 * 10);
    // Each value is its own index, so the pixel at column x and row y is 10 * y + x and shows
    // where it was copied from.
    for (uint16_t i = 0; i < values.size(); ++i) values[i] = i;
    QLPicture picture;
    SetPixels16(picture, 10, 10, values);
    picture.mInfo.musWidth = 10;

    std::unique_ptr<QLPicture> cut(picture.GetCroppedPicture(2.0f, 3.0f, 4.0f, 5.0f));
    EXPECT_EQ(cut->GetPixelFormat(), P::RGB16);
    EXPECT_EQ(cut->GetWidth(), 4);
    EXPECT_EQ(cut->GetHeight(), 5);
    EXPECT_EQ(cut->GetPitch(), 8);
    EXPECT_EQ(cut->GetSize(), 40u);
    // The cut remembers the size of the picture it came from; the crop in place further down
    // leaves this at zero.
    EXPECT_EQ(cut->mvecSourceSize.x, 10.0f);
    EXPECT_EQ(cut->mvecSourceSize.y, 10.0f);
    EXPECT_EQ(cut->mInfo.musWidth, 10);
    const std::vector<uint16_t> got = Pixels16(*cut);
    // Column 2 of row 3 is 32. The next cut row starts 10 higher at 42, and the last pixel is
    // column 5 of row 7, so 75.
    EXPECT_EQ(got[0], 32);
    EXPECT_EQ(got[3], 35);
    EXPECT_EQ(got[4], 42);
    EXPECT_EQ(got[19], 75);
    EXPECT_EQ(picture.GetSize(), 200u);  // the source is unchanged

    ASSERT_TRUE(picture.OperatorCrop(2.0f, 3.0f, 4.0f, 5.0f));
    EXPECT_EQ(Pixels16(picture), got);
    EXPECT_EQ(picture.GetPitch(), 8);
    EXPECT_EQ(picture.mvecSourceSize.x, 0.0f);
}

// Rectangles reaching outside the picture are clipped to it.
TEST(QLPictureTest, CropsClampTheRectangleToThePicture) {
    std::vector<uint16_t> values(10 * 10);
    for (uint16_t i = 0; i < values.size(); ++i) values[i] = i;
    struct Case {
        float x, y, w, h;
        uint16_t width, height;
        uint16_t first;
    };
    // Clipping moves the edges, not the whole rectangle: x -2 with width 5 spans -2 to 3, of which
    // 0 to 3 remains, and y 8 to 13 ends at 10. That leaves 3 x 2 pixels starting at 8 * 10 + 0 =
    // 80.
    const Case cases[] = {
        {-2, 8, 5, 5, 3, 2, 80},    // left and bottom
        {7, -1, 10, 3, 3, 2, 7},    // right and top
        {-5, -5, 30, 30, 10, 10, 0},
        {12, 2, 3, 3, 0, 3, 0},     // wholly outside: nothing left
    };
    for (const Case& c : cases) {
        QLPicture picture;
        SetPixels16(picture, 10, 10, values);
        std::unique_ptr<QLPicture> cut(picture.GetCroppedPicture(c.x, c.y, c.w, c.h));
        EXPECT_EQ(cut->GetWidth(), c.width) << c.x << "," << c.y;
        EXPECT_EQ(cut->GetHeight(), c.height) << c.x << "," << c.y;
        EXPECT_EQ(cut->GetSize(), uint32_t{c.width} * c.height * 2);
        // The rectangle wholly outside leaves no pixels, so there is no first one to look at.
        if (cut->IsValid()) {
            EXPECT_EQ(Pixels16(*cut)[0], c.first);
        }
        ASSERT_TRUE(picture.OperatorCrop(c.x, c.y, c.w, c.h));
        EXPECT_EQ(Pixels16(picture), Pixels16(*cut));
    }
}

// The middle of 9 sorted values is the fifth. At a corner 5 positions are outside and black, so
// black wins; at an edge only 3 are, so white does.
TEST(QLPictureTest, MedianCountsPositionsOutsideAsBlack) {
    QLPicture white;
    SetPixels16(white, 4, 4, std::vector<uint16_t>(16, 0xFFFF));
    ASSERT_TRUE(white.FilterMedian(3, 3));
    const std::vector<uint16_t> got = Pixels16(white);
    EXPECT_EQ(got[0], 0);       // corner: 4 of 9 inside
    EXPECT_EQ(got[1], 0xFFFF);  // edge: 6 of 9 inside
    EXPECT_EQ(got[5], 0xFFFF);

    // A lone bright pixel disappears; the window reads the old pixels.
    std::vector<uint16_t> dark(25, 0x0841);
    dark[12] = 0xFFFF;
    QLPicture noisy;
    SetPixels16(noisy, 5, 5, dark, P::RGB15);
    ASSERT_TRUE(noisy.FilterMedian(3, 3));
    EXPECT_EQ(Pixels16(noisy)[12], 0x0841);

    QLPicture other;
    SetBytes(other, 1, 1, 3, {1, 2, 3}, P::RGB24);
    EXPECT_FALSE(other.FilterMedian(3, 3));
    EXPECT_FALSE(white.FilterMedian(0, 3));
}

// The order is strict: a pair with equal keys gives false, as sorting with it requires.
TEST(QLPictureTest, CompareOrdersByTheBrightnessKey) {
    EXPECT_TRUE(QLPicture::CompareRGB16(0x0000, 0xFFFF));
    EXPECT_FALSE(QLPicture::CompareRGB16(0xFFFF, 0x0000));
    EXPECT_FALSE(QLPicture::CompareRGB16(0x0001, 0x0002));  // same key: (1 / 3) == (2 / 3)
    EXPECT_TRUE(QLPicture::CompareRGB15(0x0000, 0x7FFF));
}

TEST(QLPictureTest, CopiesAreDeepAndSelfCopiesKeepThePixels) {
    QLPicture original;
    SetPixels16(original, 2, 1, {1, 2});
    original.mInfo.musWidth = 9;
    original.mvecSourceSize.x = 5.0f;

    QLPicture assigned;
    assigned = original;
    QLPicture cloned;
    ASSERT_TRUE(cloned.Clone(original));
    // Written after both copies were made, so a shared buffer would show up in them.
    original.mpData[0] = 0x77;
    EXPECT_EQ(Pixels16(assigned), (std::vector<uint16_t>{1, 2}));
    EXPECT_EQ(Pixels16(cloned), (std::vector<uint16_t>{1, 2}));
    EXPECT_EQ(assigned.mInfo.musWidth, 0);  // assignment leaves the info record
    EXPECT_EQ(cloned.mInfo.musWidth, 9);
    EXPECT_EQ(cloned.mvecSourceSize.x, 5.0f);

    // Through a reference the source and the target are the same object. A copy that released its
    // old buffer first would lose the pixels it is about to read.
    QLPicture& same = cloned;
    cloned = same;
    ASSERT_TRUE(cloned.Clone(same));
    EXPECT_EQ(Pixels16(cloned), (std::vector<uint16_t>{1, 2}));
}

}  // namespace
