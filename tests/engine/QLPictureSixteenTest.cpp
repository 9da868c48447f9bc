/*
 * Checks how 16-bit picture files are loaded and saved: a 12-byte little-endian header with width,
 * height, body kind and stored body size, then a body that is raw or packed with zlib or bzip2.
 * Good files come from PictureSixteenWriter, which builds them independently of the class under
 * test, and bad ones from headers written by hand or good files that are patched, cut or have a
 * bit flipped. Tests that go through the fixture's Load also check, without asking, that a refused
 * picture is left empty.
 */
#include "engine/QLPictureSixteen.h"

#include <gtest/gtest.h>

#include "PictureSixteenWriter.h"
#include "PictureTestSupport.h"

namespace {

using P = QLPicturePixel;

class QLPictureSixteenTest : public PictureFolderTest {
protected:
    // The default sizes are odd, so that a mix-up of width, height or pitch shows in the pixels.
    static PictureSixteenWriter Pattern(uint16_t width = 37, uint16_t height = 23) {
        PictureSixteenWriter writer(width, height);
        writer.FillTestPattern();
        return writer;
    }
    static Bytes Build(const PictureSixteenWriter& writer, uint32_t kind) {
        Bytes bytes;
        EXPECT_TRUE(writer.Build(kind, bytes));
        return bytes;
    }
    // Loads the bytes as a file; the picture must be empty when refused.
    bool Load(const Bytes& bytes, QLPictureSixteen& picture) {
        Put("pic.16", bytes);
        const bool loaded = picture.LoadFromFile("pic.16");
        if (!loaded) {
            EXPECT_FALSE(picture.IsValid());
        }
        return loaded;
    }
    // Width is at byte 0, height at 2, kind at 4 and stored size at 8; tests that patch bytes
    // count on these offsets. The stored size is written as given and need not match what follows.
    static Bytes Header(uint16_t width, uint16_t height, uint32_t kind, uint32_t stored) {
        Bytes bytes;
        AppendU16(bytes, width);
        AppendU16(bytes, height);
        AppendU32(bytes, kind);
        AppendU32(bytes, stored);
        return bytes;
    }
};

TEST_F(QLPictureSixteenTest, RawBodyLoadsThePixelsAsTheyStand) {
    Bytes bytes = Header(2, 1, 0, 4);
    AppendU16(bytes, 0xF800);
    AppendU16(bytes, 0x001F);
    QLPictureSixteen picture;
    ASSERT_TRUE(Load(bytes, picture));
    EXPECT_EQ(picture.GetPixelFormat(), P::RGB16);
    EXPECT_EQ(picture.GetWidth(), 2);
    EXPECT_EQ(picture.GetHeight(), 1);
    EXPECT_EQ(picture.GetPitch(), 4);
    EXPECT_EQ(picture.mulStoredSize, 4u);
    EXPECT_EQ(Pixels16(picture), (std::vector<uint16_t>{0xF800, 0x001F}));
}

// Saving and loading agree with the tool's writer byte for byte.
TEST_F(QLPictureSixteenTest, RoundTripsInEveryBodyKind) {
    const PictureSixteenWriter writer = Pattern();
    for (uint32_t kind : {QLPictureSixteen::kRaw, QLPictureSixteen::kZlib, QLPictureSixteen::kBzip2}) {
        SCOPED_TRACE(kind);
        QLPictureSixteen picture;
        ASSERT_TRUE(Load(Build(writer, kind), picture));
        EXPECT_EQ(Pixels16(picture), writer.Pixels());
        // The stored size counts the body alone, without the 12 header bytes.
        EXPECT_EQ(picture.mulStoredSize, Build(writer, kind).size() - 12);

        picture.mulCompression = kind;
        ASSERT_TRUE(picture.SaveToFile("again.16"));
        // Equal bytes require both sides to compress with the same settings; changing a
        // compression level in only one of them fails here although the files would still load.
        EXPECT_EQ(Get("again.16"), Build(writer, kind));
        EXPECT_EQ(picture.mulStoredSize, Build(writer, kind).size() - 12);

        QLPictureSixteen again("again.16");
        EXPECT_EQ(Pixels16(again), writer.Pixels());
    }
}

// The compressors used to get a buffer of the raw size: pictures that do
// not compress failed to save, silently.
TEST_F(QLPictureSixteenTest, IncompressiblePicturesSave) {
    for (uint32_t kind : {QLPictureSixteen::kZlib, QLPictureSixteen::kBzip2}) {
        QLPictureSixteen picture;
        // The kind also serves as Ramp's second argument, so the comparison below must pass the
        // same one to get the same values.
        SetPixels16(picture, 64, 64, Ramp(64 * 64, kind));
        picture.mulCompression = kind;
        ASSERT_TRUE(picture.SaveToFile("noise.16"));
        // A body larger than the 8192 raw bytes proves that the data really did not compress and
        // that the case is reached.
        EXPECT_GT(picture.mulStoredSize, 64u * 64 * 2);
        QLPictureSixteen loaded("noise.16");
        EXPECT_EQ(Pixels16(loaded), Ramp(64 * 64, kind));
    }
}

TEST_F(QLPictureSixteenTest, SavingRefusesWhatItCannotWrite) {
    QLPictureSixteen picture;
    SetPixels16(picture, 2, 1, {1, 2});
    picture.mulCompression = 3;
    EXPECT_FALSE(picture.SaveToFile("unknown.16"));
    EXPECT_TRUE(Get("unknown.16").empty());

    QLPictureSixteen indexed;
    SetBytes(indexed, 2, 1, 2, {1, 2}, P::Indexed8);
    EXPECT_FALSE(indexed.SaveToFile("indexed.16"));

    // Other 15-, 16- and 24-bit pictures are converted first.
    QLPictureSixteen deep;
    // Full red of 255 keeps its top five bits, 31, which move to bit 11 and give 0xF800.
    SetBytes(deep, 1, 1, 3, {255, 0, 0}, P::RGB24);
    deep.mulCompression = QLPictureSixteen::kRaw;
    ASSERT_TRUE(deep.SaveToFile("deep.16"));
    QLPictureSixteen loaded("deep.16");
    EXPECT_EQ(Pixels16(loaded), (std::vector<uint16_t>{0xF800}));
}

TEST_F(QLPictureSixteenTest, InconsistentHeadersAreRefused) {
    const PictureSixteenWriter small = Pattern(4, 4);
    // Claims another size over the unchanged body of 4 * 4 * 2 = 32 bytes: 5 x 4 expects 40, 3 x 4
    // only 24. Writing the low bytes is enough, as the high ones are already 0 for such small
    // sizes.
    auto patched = [&](uint32_t kind, uint16_t width, uint16_t height) {
        Bytes bytes = Build(small, kind);
        bytes[0] = static_cast<uint8_t>(width);
        bytes[2] = static_cast<uint8_t>(height);
        return bytes;
    };
    Bytes larger = Header(2, 1, 0, 6);  // a raw body larger than 2 x 1 x 2
    AppendU32(larger, 0x11111111);
    AppendU16(larger, 0x2222);
    Bytes shorter = Header(2, 1, 0, 2);
    AppendU16(shorter, 0x2222);
    Bytes beyond = Header(1, 1, 1, 1000);
    AppendU32(beyond, 0);
    Bytes damaged = Build(small, QLPictureSixteen::kZlib);
    // Byte 14 follows the 12-byte header and the 2-byte zlib header, so the damage hits the
    // compressed data itself.
    damaged[14] ^= 0x55;

    // The last case claims 65535 * 65535 * 2 bytes, over 8 billion, which does not fit into 32
    // bits; a size calculated there would wrap to a smaller one.
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"kind 3", Header(0, 0, 3, 0)},
        {"raw body larger than the pixels", larger},
        {"raw body shorter than the pixels", shorter},
        {"body beyond the end of the file", beyond},
        {"zlib body unpacks short", patched(1, 5, 4)},
        {"zlib body unpacks long", patched(1, 3, 4)},
        {"bzip2 body unpacks short", patched(2, 4, 5)},
        {"bzip2 body unpacks long", patched(2, 4, 3)},
        {"damaged zlib body", damaged},
        {"header only", Header(4, 4, 2, 0)},
        {"too many pixels", Header(65535, 65535, 2, 0)},
    };
    for (const auto& c : cases) {
        QLPictureSixteen picture;
        // The picture starts with a pixel of its own, so the check in Load shows that a refusal
        // also drops earlier contents.
        SetPixels16(picture, 1, 1, {9});
        EXPECT_FALSE(Load(c.bytes, picture)) << c.what;
    }
}

TEST_F(QLPictureSixteenTest, TruncatedFilesAreRefusedAtEveryLength) {
    const PictureSixteenWriter writer = Pattern(9, 7);
    for (uint32_t kind : {QLPictureSixteen::kRaw, QLPictureSixteen::kZlib, QLPictureSixteen::kBzip2}) {
        const Bytes whole = Build(writer, kind);
        // Lengths under 12 cut the header, the others the body. The picture is small because each
        // length is written to disk and loaded.
        for (size_t length = 0; length < whole.size(); ++length) {
            QLPictureSixteen picture;
            EXPECT_FALSE(Load(Bytes(whole.begin(), whole.begin() + static_cast<long>(length)), picture))
                << "kind " << kind << ", " << length << " bytes";
        }
    }
}

// Every header bit is covered by the sizes. zlib and bzip2 check their
// data, so a flipped body bit is refused or (in padding bits and the like)
// changes nothing; a raw body has no check but stays whole.
TEST_F(QLPictureSixteenTest, FlippedBitsAreRefusedOrHarmless) {
    const PictureSixteenWriter writer = Pattern(9, 7);
    for (uint32_t kind : {QLPictureSixteen::kRaw, QLPictureSixteen::kZlib, QLPictureSixteen::kBzip2}) {
        const Bytes whole = Build(writer, kind);
        int refused = 0;
        for (size_t bit = 0; bit < whole.size() * 8; ++bit) {
            Bytes bytes = whole;
            bytes[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
            QLPictureSixteen picture;
            const bool loaded = Load(bytes, picture);
            refused += !loaded;
            // The first 96 bits are the header. Flipping one changes the kind, the stored size or
            // the expected pixel count, and each of these must be noticed.
            if (bit < 12 * 8) {
                EXPECT_FALSE(loaded) << "kind " << kind << ", header bit " << bit;
            } else if (loaded && kind != QLPictureSixteen::kRaw) {
                EXPECT_EQ(Pixels16(picture), writer.Pixels()) << "kind " << kind << ", bit " << bit;
            } else if (loaded) {
                EXPECT_EQ(picture.GetSize(), 9u * 7 * 2);
            }
        }
        if (kind != QLPictureSixteen::kRaw) {
            // Harmless flips have to be the exception: for a file of 100 bytes, more than 720 of
            // the 800 flips must be refused.
            EXPECT_GT(refused, static_cast<int>(whole.size() * 8 * 9 / 10));
        }
    }
}

TEST_F(QLPictureSixteenTest, StreamsHoldPicturesBackToBack) {
    const PictureSixteenWriter first = Pattern(5, 3), second = Pattern(2, 8);
    Bytes bytes = Build(first, QLPictureSixteen::kBzip2);
    const Bytes more = Build(second, QLPictureSixteen::kZlib);
    bytes.insert(bytes.end(), more.begin(), more.end());
    AppendU32(bytes, 0xDEADBEEF);
    Put("two.bin", bytes);

    QLFile file("two.bin", QLFile::kRead);
    // Both read from the file's current position, so their order matters: the first must stop
    // exactly at the end of its body or the second starts on the wrong bytes. The marker read
    // afterwards checks the same for the second.
    QLPictureSixteen a(file);
    QLPictureSixteen b(file);
    EXPECT_EQ(Pixels16(a), first.Pixels());
    EXPECT_EQ(Pixels16(b), second.Pixels());
    uint32_t tail = 0;
    ASSERT_EQ(file.Serialize(&tail, 4), 0);
    EXPECT_EQ(tail, 0xDEADBEEFu);
}

TEST_F(QLPictureSixteenTest, InfoReadsOnlyTheHeader) {
    // The header promises 99 body bytes that are not there; the answer must come without looking
    // for them.
    Put("info.16", Header(320, 200, 2, 99));
    QLPictureSixteen picture;
    const QLPictureInfo* info = picture.GetInfoFromFile("info.16");
    EXPECT_EQ(info->musWidth, 320);
    EXPECT_EQ(info->musHeight, 200);
    EXPECT_EQ(info->musBitsPerPixel, 16);
    EXPECT_EQ(info->mulByteSize, 320u * 200 * 2);
    // The same object answered for a good file just before, so the zeros show that a failed query
    // does not leave the old 320 x 200 in place.
    info = picture.GetInfoFromFile("missing.16");
    EXPECT_EQ(info->musWidth, 0);
    EXPECT_EQ(info->mulByteSize, 0u);
    EXPECT_FALSE(picture.LoadFromFile("missing.16"));
}

}  // namespace
