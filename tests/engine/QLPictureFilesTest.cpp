// TGA (with screenshots), JPEG and BMP pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "PictureTestSupport.h"
#include "engine/QLPictureBitmap.h"
#include "engine/QLPictureJpeg.h"
#include "engine/QLPictureTarga.h"

namespace {

using P = QLPicturePixel;

// The BMP inputs are laid out by hand, so that the reader is tested against the file format and
// not only against its own writer. The JPEG inputs are saved by the class under test and then
// damaged.
class QLPictureFilesTest : public PictureFolderTest {
protected:
    // A smooth RGB24 picture, which JPEG keeps close.
    static void Gradient(QLPicture& picture, uint16_t width, uint16_t height) {
        // Red grows with x and green with y, while blue stays fixed, so swapped channels, rows or
        // columns change the bytes. At width 40 the red values run from 0 to 39 * 255 / 40 = 248.
        std::vector<uint8_t> bytes;
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) {
                bytes.push_back(static_cast<uint8_t>(x * 255 / width));
                bytes.push_back(static_cast<uint8_t>(y * 255 / height));
                bytes.push_back(128);
            }
        SetBytes(picture, width, height, static_cast<uint16_t>(width * 3), bytes, P::RGB24);
    }
    // Checks with EXPECT because a gtest ASSERT can't be used in a function that returns a value.
    // If the save fails, the test is marked as failed but goes on with whatever Get returns.
    Bytes JpegBytes(uint16_t width = 40, uint16_t height = 24) {
        QLPictureJpeg picture;
        Gradient(picture, width, height);
        EXPECT_TRUE(picture.SaveToFile("made.jpg"));
        return Get("made.jpg");
    }
    // Writes the 14-byte file header and the 40-byte info header, 54 bytes together. A picture
    // without a palette therefore has its data at offset 54, a 1-bit one with two 4-byte colours
    // at 62, and an 8-bit one with 256 colours at 1078. The file size field stays 0, and files
    // made this way still have to load.
    static Bytes BmpHeaders(int32_t width, int32_t height, uint16_t bits, uint32_t dataOffset, uint32_t compression = 0) {
        Bytes bytes;
        AppendText(bytes, "BM");
        AppendU32(bytes, 0);
        AppendU32(bytes, 0);
        AppendU32(bytes, dataOffset);
        AppendU32(bytes, 40);
        AppendU32(bytes, static_cast<uint32_t>(width));
        AppendU32(bytes, static_cast<uint32_t>(height));
        AppendU16(bytes, 1);
        AppendU16(bytes, bits);
        AppendU32(bytes, compression);
        // The image size, both resolutions and both colour counts are left at 0; these 20 bytes
        // complete the 40 of the info header.
        for (int i = 0; i < 5; ++i) AppendU32(bytes, 0);
        return bytes;
    }
};

// ---------------------------------------------------------------- TGA

TEST_F(QLPictureFilesTest, ScreenshotOf640x480IsAnOpaque16BitTopDownTga) {
    QLPictureTarga screen;
    std::vector<uint16_t> values = Ramp(640 * 480);
    SetPixels16(screen, 640, 480, values);
    // A 16-bit row of 640 pixels takes 1280 bytes, so this pitch does not match the pixels. The
    // value checked in row 479 below shows that each row is still found at its place.
    screen.musPitch = 640;  // taken from a surface
    std::string name;
    ASSERT_TRUE(screen.SaveScreenshot(false, &name));
    EXPECT_EQ(name, mPrefPath + "screen000.tga") << "in the preferences folder";
    EXPECT_FALSE(std::filesystem::exists("screen000.tga")) << "not in the data folder";

    const Bytes file = Get(mPrefPath + "screen000.tga");
    // An 18-byte header and 640 * 480 * 2 = 614400 bytes of pixels, with nothing after them.
    ASSERT_EQ(file.size(), 614418u);
    EXPECT_EQ(file[0], 0);    // no ID field
    EXPECT_EQ(file[1], 0);    // no colour map
    EXPECT_EQ(file[2], 2);    // uncompressed true colour
    EXPECT_EQ(file[12] | file[13] << 8, 640);
    EXPECT_EQ(file[14] | file[15] << 8, 480);
    EXPECT_EQ(file[16], 16);
    EXPECT_EQ(file[17], 0x21) << "the top-left origin and one attribute bit";
    // The first row in the file is the screen's first, in 5-5-5 colour with
    // the attribute bit set: opaque.
    for (const size_t at : {size_t{0}, size_t{479 * 640 + 17}}) {
        const uint16_t value = values[at];
        // Turns 5-6-5 into 5-5-5: blue stays in place, while red and green move down one bit and
        // green loses its lowest. Pure red 0xF800 becomes 0x7C00, and 0xFC00 with the attribute
        // bit.
        const uint16_t expected = static_cast<uint16_t>(0x8000 | (value & 0x1F) | ((value >> 1) & 0x7FE0));
        EXPECT_EQ(file[18 + 2 * at] | file[19 + 2 * at] << 8, expected) << at;
    }
    // Saving converts the picture itself and not a copy, so whoever uses it afterwards finds 5-5-5
    // pixels.
    EXPECT_EQ(screen.GetPixelFormat(), P::RGB15);

    ASSERT_TRUE(screen.SaveScreenshot(false, &name));
    EXPECT_EQ(name, mPrefPath + "screen001.tga");
}

// The last name used to be overwritten once every name was taken.
TEST_F(QLPictureFilesTest, ScreenshotIsSkippedWhenEveryNameIsTaken) {
    // The names run from screen000 to screen998; the checks below rely on 999 never being tried.
    for (int i = 0; i < QLPictureTarga::kScreenshotNames; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "screen%03d.tga", i);
        WriteFile(mPrefPath + name, "old");
    }
    QLPictureTarga screen;
    SetPixels16(screen, 2, 2, {1, 2, 3, 4});
    std::string name;
    EXPECT_FALSE(QLPictureTarga::FindScreenshotName(name));
    EXPECT_FALSE(screen.SaveScreenshot(true));
    EXPECT_EQ(ReadFile(mPrefPath + "screen998.tga"), "old");
    EXPECT_FALSE(std::filesystem::exists(mPrefPath + "screen999.tga"));

    // A gap in the middle has to be found, so the search must try the names from the start and not
    // go on from the highest one.
    std::filesystem::remove(mPrefPath + "screen500.tga");
    ASSERT_TRUE(screen.SaveScreenshot(true, &name));
    EXPECT_EQ(name, mPrefPath + "screen500.tga");
}

TEST_F(QLPictureFilesTest, TgaRoundTripsKeepPixelOrder) {
    QLPictureTarga sixteen;
    // Bit 15 is clear in each value, because the loader drops the attribute bit; a value with it
    // set could not come back equal.
    const std::vector<uint16_t> values = {0x7C00, 0x03E0, 0x001F, 0x7FFF, 0x0000, 0x1234};
    SetPixels16(sixteen, 3, 2, values, P::RGB15);
    ASSERT_TRUE(sixteen.SaveToFile("a.tga"));
    QLPictureTarga loaded("a.tga");
    EXPECT_EQ(loaded.GetPixelFormat(), P::RGB15);
    EXPECT_EQ(loaded.GetPitch(), 6);
    EXPECT_EQ(Pixels16(loaded), values);
    // A bottom-up file, as earlier screenshots were written, reads upright.
    Bytes bottomUp = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 0, 16, 1};
    // The last header byte is 1, without the 0x20 that marks a top-left origin, so 0x801F is the
    // bottom row. Turned upright and without bit 15, the picture reads 0x7C00, then 0x001F.
    for (const uint16_t value : {0x8000 | 0x001F, 0x7C00}) AppendU16(bottomUp, static_cast<uint16_t>(value));
    Put("old.tga", bottomUp);
    ASSERT_TRUE(loaded.LoadFromFile("old.tga"));
    EXPECT_EQ(Pixels16(loaded), (std::vector<uint16_t>{0x7C00, 0x001F})) << "the attribute bit is no colour";

    QLPictureTarga deep;
    Gradient(deep, 5, 3);
    const std::vector<uint8_t> bytes = PixelBytes(deep);
    ASSERT_TRUE(deep.SaveToFile("b.tga"));
    ASSERT_TRUE(loaded.LoadFromFile("b.tga"));
    EXPECT_EQ(loaded.GetPixelFormat(), P::RGB24);
    EXPECT_EQ(loaded.GetSize(), bytes.size());
    const QLPictureInfo* info = loaded.GetInfoFromFile("b.tga");
    EXPECT_EQ(info->musBitsPerPixel, 24);
    // 5 * 3 pixels of 3 bytes; the 18 header bytes are not counted.
    EXPECT_EQ(info->mulByteSize, 45u);

    QLPictureTarga indexed;
    SetBytes(indexed, 2, 1, 2, {1, 2}, P::Indexed8);
    EXPECT_FALSE(indexed.SaveToFile("c.tga"));
}

TEST_F(QLPictureFilesTest, TgaReaderSkipsTheIdFieldAndRefusesWhatItCannotRead) {
    // Makes the 18 header bytes: the nine zeros cover the colour map fields and the picture's
    // origin, and the last byte is the descriptor.
    auto header = [](uint8_t idLength, uint8_t type, uint8_t bits, uint16_t width, uint16_t height) {
        Bytes bytes = {idLength, 0, type};
        for (int i = 0; i < 9; ++i) bytes.push_back(0);
        AppendU16(bytes, width);
        AppendU16(bytes, height);
        bytes.push_back(bits);
        bytes.push_back(0);
        return bytes;
    };
    // The three ID bytes lie between header and pixels. A reader that did not skip them would
    // return "abc" and 0x44 as the pixel.
    Bytes withId = header(3, 2, 32, 1, 1);
    AppendText(withId, "abc");
    AppendU32(withId, 0x11223344);
    QLPictureTarga picture;
    Put("id.tga", withId);
    ASSERT_TRUE(picture.LoadFromFile("id.tga"));
    EXPECT_EQ(picture.GetPixelFormat(), P::Bits32);
    EXPECT_EQ(PixelBytes(picture), (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11}));

    // In turn: run-length packed data (type 10), a depth of 4 bits, 4 bytes where 4 x 4 pixels
    // need 32, and a header cut after 10 of its 18 bytes.
    Bytes rle = header(0, 10, 24, 1, 1);
    AppendU32(rle, 0);
    Bytes fourBits = header(0, 2, 4, 1, 1);
    AppendU32(fourBits, 0);
    Bytes shortBody = header(0, 2, 16, 4, 4);
    AppendU32(shortBody, 0);
    Bytes shortHeader = header(0, 2, 16, 1, 1);
    shortHeader.resize(10);
    // The same object is used again and still holds the picture loaded above, so the first refusal
    // also shows that a failed load drops the old contents.
    for (const Bytes& bytes : {rle, fourBits, shortBody, shortHeader}) {
        Put("bad.tga", bytes);
        EXPECT_FALSE(picture.LoadFromFile("bad.tga"));
        EXPECT_FALSE(picture.IsValid());
    }
}

// ---------------------------------------------------------------- JPEG

TEST_F(QLPictureFilesTest, JpegRoundTripsCloseToTheOriginal) {
    QLPictureJpeg original;
    Gradient(original, 40, 24);
    const std::vector<uint8_t> before = PixelBytes(original);
    EXPECT_EQ(original.mlQuality, 85);
    ASSERT_TRUE(original.SaveToFile("g.jpg"));

    QLPictureJpeg loaded;
    ASSERT_TRUE(loaded.LoadFromFile("g.jpg"));
    EXPECT_EQ(loaded.GetPixelFormat(), P::RGB24);
    EXPECT_EQ(loaded.GetWidth(), 40);
    EXPECT_EQ(loaded.GetHeight(), 24);
    EXPECT_EQ(loaded.GetPitch(), 120);
    const std::vector<uint8_t> after = PixelBytes(loaded);
    ASSERT_EQ(after.size(), before.size());
    long total = 0;
    // The value is widened to long before subtracting, so that the difference may be negative.
    // There are 40 * 24 * 3 = 2880 bytes, and as the division below truncates, the total must stay
    // under 11520.
    for (size_t i = 0; i < after.size(); ++i) total += std::labs(long{after[i]} - before[i]);
    EXPECT_LT(total / static_cast<long>(after.size()), 4);

    // 16-bit pictures are converted before saving.
    QLPictureJpeg sixteen;
    // 0xF800 is pure red in 5-6-5. The limits below leave room for JPEG's losses but would still
    // catch red and blue changing places.
    SetPixels16(sixteen, 8, 8, std::vector<uint16_t>(64, 0xF800));
    ASSERT_TRUE(sixteen.SaveToFile("red.jpg"));
    ASSERT_TRUE(loaded.LoadFromFile("red.jpg"));
    EXPECT_GT(PixelBytes(loaded)[0], 0xE0);
    EXPECT_LT(PixelBytes(loaded)[1], 0x20);
}

TEST_F(QLPictureFilesTest, JpegReadFromMidStreamLeavesTheStreamAfterItsEndMarker) {
    QLPictureJpeg noisy;  // noise makes it longer than the 4096-byte read-ahead
    const std::vector<uint16_t> ramp = Ramp(96 * 64 * 3);
    // Copying into bytes keeps the low half of each 16-bit value.
    const std::vector<uint8_t> noise(ramp.begin(), ramp.end());
    SetBytes(noisy, 96, 64, 96 * 3, noise, P::RGB24);
    ASSERT_TRUE(noisy.SaveToFile("noisy.jpg"));
    const Bytes jpeg = Get("noisy.jpg");
    // A shorter file would fit into a single read-ahead and leave the refilling untested.
    ASSERT_GT(jpeg.size(), 4096u);
    ASSERT_EQ(jpeg[jpeg.size() - 2], 0xFF);
    ASSERT_EQ(jpeg[jpeg.size() - 1], 0xD9);
    Bytes stream;
    AppendText(stream, "HEAD");
    stream.insert(stream.end(), jpeg.begin(), jpeg.end());
    AppendText(stream, "TAIL and more bytes after the picture");
    Put("level.bin", stream);

    QLFile file("level.bin", QLFile::kRead);
    char head[4];
    ASSERT_EQ(file.Serialize(head, 4), 0);
    QLPictureJpeg patch;
    ASSERT_TRUE(patch.LoadFromStream(file));
    EXPECT_EQ(patch.GetWidth(), 96);
    // The reader fetches in blocks and so runs past the end marker; it has to move the file
    // position back to the first byte it did not use.
    EXPECT_EQ(file.Tell(), static_cast<int>(4 + jpeg.size()));
    char tail[4];
    ASSERT_EQ(file.Serialize(tail, 4), 0);
    EXPECT_EQ(std::string(tail, 4), "TAIL");
}

// The library's own error handler ends the process: these must answer
// false and leave the test running.
TEST_F(QLPictureFilesTest, DamagedJpegsAnswerFalse) {
    const Bytes good = JpegBytes();
    Bytes noMagic = good;
    noMagic[1] = 0x00;
    Bytes badFrame = good;
    // 0xFF 0xC0 opens the baseline frame header. Counted from the 0xFF, the length is at 2, the
    // precision at 4, the height at 5, the width at 7 and the number of components at 9.
    for (size_t i = 2; i + 1 < badFrame.size(); ++i)
        if (badFrame[i] == 0xFF && badFrame[i + 1] == 0xC0) {
            badFrame[i + 5] = badFrame[i + 6] = 0;  // height 0
            badFrame[i + 9] = 7;                    // seven components
            break;
        }
    Bytes noTables = good;
    // There is no break here, since an encoder may write several table segments and one left
    // intact would weaken the case. The segment lengths stay right, so a decoder can step over the
    // comments.
    for (size_t i = 2; i + 1 < noTables.size(); ++i)
        if (noTables[i] == 0xFF && noTables[i + 1] == 0xDB) noTables[i + 1] = 0xFE;  // quantisation tables become comments

    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty", Bytes()},
        {"not a JPEG", Bytes{'h', 'e', 'l', 'l', 'o'}},
        {"no start marker", noMagic},
        {"broken frame header", badFrame},
        {"no quantisation tables", noTables},
        {"cut in the header", Bytes(good.begin(), good.begin() + 100)},
        {"cut in the data", Bytes(good.begin(), good.end() - 40)},
        {"cut before the end marker", Bytes(good.begin(), good.end() - 2)},
    };
    for (const auto& c : cases) {
        Put("bad.jpg", c.bytes);
        QLPictureJpeg picture;
        EXPECT_FALSE(picture.LoadFromFile("bad.jpg")) << c.what;
        EXPECT_FALSE(picture.IsValid()) << c.what;
    }
    // The undamaged source must load, or the refusals above would prove nothing about the damage.
    // It also shows that loading still works after a run of errors.
    QLPictureJpeg picture;
    Put("good.jpg", good);
    EXPECT_TRUE(picture.LoadFromFile("good.jpg"));
}

// Flipped bits may still decode (JPEG data carries no check); what matters
// is that nothing crashes and an accepted picture is whole.
TEST_F(QLPictureFilesTest, JpegWithFlippedBitsNeverCrashes) {
    const Bytes good = JpegBytes(16, 16);
    // As 3 and 8 share no factor, the step reaches each of the eight bit positions in turn: bits
    // 0, 3 and 6 of the first byte, 1, 4 and 7 of the second, 2 and 5 of the third. That saves two
    // thirds of the loads.
    for (size_t bit = 0; bit < good.size() * 8; bit += 3) {
        Bytes bytes = good;
        bytes[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
        Put("flip.jpg", bytes);
        QLPictureJpeg picture;
        if (picture.LoadFromFile("flip.jpg")) {
            // A flip in the frame header can change the width or height, so the size is compared
            // with the loaded picture's own dimensions and not with 16 x 16.
            EXPECT_EQ(picture.GetSize(), uint32_t{picture.GetWidth()} * picture.GetHeight() * 3);
        }
    }
}

// ---------------------------------------------------------------- BMP

TEST_F(QLPictureFilesTest, OneBitBmpReadsTopDownWithoutPaddingOrStrayBits) {
    Bytes bytes = BmpHeaders(10, 2, 1, 62);
    AppendU32(bytes, 0x00FFFFFF);
    AppendU32(bytes, 0);
    // Bottom row first, each padded to 4 bytes; stray bits past pixel 10.
    for (uint8_t b : {0xFF, 0xFF, 0xAA, 0xAA, 0x80, 0x7F, 0xBB, 0xBB}) bytes.push_back(b);
    Put("one.bmp", bytes);
    QLPictureBitmap picture("one.bmp");
    ASSERT_TRUE(picture.IsValid());
    EXPECT_EQ(picture.GetPixelFormat(), P::Bits1);
    EXPECT_EQ(picture.GetPitch(), 2);
    // The file's second row comes first. Ten pixels use two bits of the second byte, so 0x7F is
    // masked with 0xC0 to 0x40, and 0xFF to 0xC0.
    EXPECT_EQ(PixelBytes(picture), (std::vector<uint8_t>{0x80, 0x40, 0xFF, 0xC0}));

    ASSERT_TRUE(picture.SaveToFile("again.bmp"));
    const Bytes saved = Get("again.bmp");
    // Each 2-byte row is padded to 4 again on saving, which gives 8 bytes after the 62 of headers
    // and palette.
    EXPECT_EQ(saved.size(), 62u + 8);
    EXPECT_EQ(saved[10], 62);
    QLPictureBitmap again("again.bmp");
    EXPECT_EQ(PixelBytes(again), PixelBytes(picture));
}

TEST_F(QLPictureFilesTest, EightAndThirtyTwoBitBmpsSkipThePaletteAndPadding) {
    Bytes eight = BmpHeaders(3, 2, 8, 54 + 1024);
    for (int i = 0; i < 256; ++i) AppendU32(eight, 0xABCDEF);
    for (uint8_t b : {4, 5, 6, 0, 1, 2, 3, 0}) eight.push_back(b);  // bottom row first
    Put("eight.bmp", eight);
    QLPictureBitmap picture("eight.bmp");
    ASSERT_TRUE(picture.IsValid());
    EXPECT_EQ(picture.GetPixelFormat(), P::Indexed8);
    EXPECT_EQ(picture.GetPitch(), 3);
    EXPECT_EQ(PixelBytes(picture), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));

    // Rows of 32-bit pixels always fill whole groups of 4 bytes, so only the row order matters
    // here: the 0x22 row is stored first and is the bottom one.
    Bytes deep = BmpHeaders(1, 2, 32, 54);
    AppendU32(deep, 0x22222222);
    AppendU32(deep, 0x11111111);
    Put("deep.bmp", deep);
    ASSERT_TRUE(picture.LoadFromFile("deep.bmp"));
    EXPECT_EQ(picture.GetPixelFormat(), P::Bits32);
    EXPECT_EQ(picture.GetPitch(), 4);
    EXPECT_EQ(PixelBytes(picture), (std::vector<uint8_t>{0x11, 0x11, 0x11, 0x11, 0x22, 0x22, 0x22, 0x22}));
    const QLPictureInfo* info = picture.GetInfoFromFile("deep.bmp");
    EXPECT_EQ(info->musBitsPerPixel, 32);
    EXPECT_EQ(info->mulByteSize, 8u);
}

TEST_F(QLPictureFilesTest, TwentyFourBitBmpIsOneRunOfBytes) {
    QLPictureBitmap picture;
    Gradient(picture, 5, 3);
    const std::vector<uint8_t> bytes = PixelBytes(picture);
    ASSERT_TRUE(picture.SaveToFile("deep.bmp"));
    const Bytes saved = Get("deep.bmp");
    // Rows of this depth are written without padding and in memory order: 3 rows of 15 bytes make
    // 45, where padded ones would take 48. Reader and writer have to agree on this.
    ASSERT_EQ(saved.size(), 54u + 45);
    EXPECT_EQ(saved[28], 24);
    EXPECT_EQ(saved[38], 0x12);  // 2834 pixels per metre
    EXPECT_EQ(saved[39], 0x0B);
    EXPECT_EQ(std::vector<uint8_t>(saved.begin() + 54, saved.end()), bytes);
    QLPictureBitmap loaded("deep.bmp");
    EXPECT_EQ(loaded.GetPixelFormat(), P::RGB24);
    EXPECT_EQ(PixelBytes(loaded), bytes);
}

TEST_F(QLPictureFilesTest, DamagedBmpsAreRefused) {
    Bytes notBmp = BmpHeaders(1, 1, 24, 54);
    notBmp[0] = 'X';
    // Four bytes are enough for one pixel at each depth used here, so the 1 x 1 files are not
    // refused merely for being short. The 8 x 8 file is, as it needs 192.
    AppendU32(notBmp, 0);
    Bytes rle = BmpHeaders(1, 1, 8, 54, 1);
    AppendU32(rle, 0);
    Bytes fourBits = BmpHeaders(1, 1, 4, 54);
    AppendU32(fourBits, 0);
    Bytes topDown = BmpHeaders(1, -1, 24, 54);
    AppendU32(topDown, 0);
    Bytes offsetOutside = BmpHeaders(1, 1, 8, 5000);
    AppendU32(offsetOutside, 0);
    Bytes shortRows = BmpHeaders(8, 8, 24, 54);
    AppendU32(shortRows, 0);
    for (const Bytes& bytes : {notBmp, rle, fourBits, topDown, offsetOutside, shortRows, Bytes(notBmp.begin(), notBmp.begin() + 30)}) {
        Put("bad.bmp", bytes);
        QLPictureBitmap picture;
        EXPECT_FALSE(picture.LoadFromFile("bad.bmp"));
        EXPECT_FALSE(picture.IsValid());
    }

    // Every truncation of a valid 1-bit file is refused too.
    QLPictureBitmap one;
    SetBytes(one, 9, 3, 2, {0xFF, 0x80, 0x00, 0x00, 0xAA, 0x80}, P::Bits1);
    ASSERT_TRUE(one.SaveToFile("one.bmp"));
    const Bytes whole = Get("one.bmp");
    // The file has 62 + 3 * 4 = 74 bytes and the longest cut tried is 70, which lacks the whole
    // last row. From 72 bytes on, only padding would be missing.
    for (size_t length = 0; length + 3 < whole.size(); ++length) {
        Put("cut.bmp", Bytes(whole.begin(), whole.begin() + static_cast<long>(length)));
        QLPictureBitmap picture;
        EXPECT_FALSE(picture.LoadFromFile("cut.bmp")) << length;
    }
}

}  // namespace
