// Compressed 16-bit bodies unpack straight into the picture's pixels when
// the header's size is in proportion to the body; otherwise into memory
// that grows with what the body really gives: a header that claims a huge
// picture costs nothing before the body has shown it.
#include <bzlib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <thread>

#include "LargestAllocation.h"
#include "LogCapture.h"
#include "PictureSixteenWriter.h"
#include "PictureTestSupport.h"
#include "engine/QLPictureSixteen.h"

namespace {

// Room for the decompressors' own state (bzip2 takes 3.6 MB).
constexpr size_t kSmall = 16 << 20;

class QLPictureSixteenUnpackTest : public PictureFolderTest {
protected:
    bool Load(const Bytes& bytes, QLPictureSixteen& picture) {
        Put("pic.16", bytes);
        return picture.LoadFromFile("pic.16");
    }
    // The body of a written picture, behind a header of our choosing.
    static Bytes Reheaded(const PictureSixteenWriter& writer, uint32_t kind, uint16_t width, uint16_t height) {
        Bytes written;
        EXPECT_TRUE(writer.Build(kind, written));
        Bytes bytes;
        AppendU16(bytes, width);
        AppendU16(bytes, height);
        AppendU32(bytes, kind);
        AppendU32(bytes, static_cast<uint32_t>(written.size() - 12));
        bytes.insert(bytes.end(), written.begin() + 12, written.end());
        return bytes;
    }
};

// Found by fuzzing: 22790 x 53229 pixels over an empty zlib body asked for
// 2.4 GB before the body was looked at.
TEST_F(QLPictureSixteenUnpackTest, HugeHeaderOverAnEmptyBodyIsRefusedCheaply) {
    const Bytes input{0x06, 0x59, 0xed, 0xcf, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    LargestAllocation largest;
    QLPictureSixteen picture;
    EXPECT_FALSE(Load(input, picture));
    EXPECT_FALSE(picture.IsValid());
    if (largest.Available()) {
        EXPECT_LT(largest.Bytes(), kSmall);
    }
}

TEST_F(QLPictureSixteenUnpackTest, BodiesThatDoNotMatchTheHeaderAreRefusedCheaply) {
    PictureSixteenWriter small(4, 4);
    small.FillTestPattern();
    PictureSixteenWriter larger(8, 8);
    larger.FillTestPattern();
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"zlib, huge header", Reheaded(small, PictureSixteenWriter::kZlib, 40000, 40000)},
        {"bzip2, huge header", Reheaded(small, PictureSixteenWriter::kBzip2, 40000, 40000)},
        {"zlib, body too long", Reheaded(larger, PictureSixteenWriter::kZlib, 4, 4)},
        {"bzip2, body too long", Reheaded(larger, PictureSixteenWriter::kBzip2, 4, 4)},
    };
    for (const Case& c : cases) {
        LargestAllocation largest;
        QLPictureSixteen picture;
        EXPECT_FALSE(Load(c.bytes, picture)) << c.what;
        EXPECT_FALSE(picture.IsValid()) << c.what;
        if (largest.Available()) {
            EXPECT_LT(largest.Bytes(), kSmall) << c.what;
        }
    }
}

TEST_F(QLPictureSixteenUnpackTest, LargeCompressedPicturesLoadWhole) {
    PictureSixteenWriter writer(400, 300);
    writer.FillTestPattern();
    for (uint32_t kind : {PictureSixteenWriter::kZlib, PictureSixteenWriter::kBzip2}) {
        QLPictureSixteen picture;
        ASSERT_TRUE(Load(Reheaded(writer, kind, 400, 300), picture)) << kind;
        ASSERT_EQ(picture.musWidth, 400);
        ASSERT_EQ(picture.musHeight, 300);
        const auto* pixels = reinterpret_cast<const uint16_t*>(picture.mpData);
        EXPECT_TRUE(std::equal(writer.Pixels().begin(), writer.Pixels().end(), pixels)) << kind;
    }
}

// A zlib body that inflates in one piece is still checked to the end: a
// wrong checksum or a stream cut before it is refused as zlib reports it,
// and bytes after the stream's end are left alone.
TEST_F(QLPictureSixteenUnpackTest, AWholeZlibBodyIsCheckedToItsEnd) {
    PictureSixteenWriter writer(64, 48);
    writer.FillTestPattern();
    Bytes good;
    ASSERT_TRUE(writer.Build(PictureSixteenWriter::kZlib, good));
    Bytes checksum = good;
    checksum.back() ^= 0x01;
    Bytes cut(good.begin(), good.end() - 2);
    cut[8] = static_cast<uint8_t>(cut.size() - 12);
    cut[9] = static_cast<uint8_t>((cut.size() - 12) >> 8);
    for (const Bytes* bytes : {&checksum, &cut}) {
        LogCapture log;
        QLPictureSixteen picture;
        EXPECT_FALSE(Load(*bytes, picture));
        EXPECT_EQ(log.Count("zlib body is damaged"), 1u) << (bytes == &cut ? "cut" : "checksum");
    }
    Bytes trailing = good;
    trailing.insert(trailing.end(), {0xAB, 0xCD});
    trailing[8] = static_cast<uint8_t>(trailing.size() - 12);
    trailing[9] = static_cast<uint8_t>((trailing.size() - 12) >> 8);
    QLPictureSixteen picture;
    ASSERT_TRUE(Load(trailing, picture));
    const auto* pixels = reinterpret_cast<const uint16_t*>(picture.mpData);
    EXPECT_TRUE(std::equal(writer.Pixels().begin(), writer.Pixels().end(), pixels));
}

// One colour packs tightly: 4.5 MB from a few kilobytes, beyond what is
// allocated before the body shows it, so the picture grows block by block.
TEST_F(QLPictureSixteenUnpackTest, LargePicturesOverTinyBodiesLoadWhole) {
    PictureSixteenWriter writer(1600, 1400);
    std::fill(writer.Pixels().begin(), writer.Pixels().end(), uint16_t{0x1234});
    for (uint32_t kind : {PictureSixteenWriter::kZlib, PictureSixteenWriter::kBzip2}) {
        Bytes bytes;
        ASSERT_TRUE(writer.Build(kind, bytes));
        ASSERT_LT((bytes.size() - 12) * 64, writer.Pixels().size() * 2) << "a body this small grows in blocks";
        QLPictureSixteen picture;
        ASSERT_TRUE(Load(bytes, picture)) << kind;
        ASSERT_EQ(picture.GetSize(), writer.Pixels().size() * 2);
        const auto* pixels = reinterpret_cast<const uint16_t*>(picture.mpData);
        EXPECT_TRUE(std::equal(writer.Pixels().begin(), writer.Pixels().end(), pixels)) << kind;

        // The same body under a header one row short or one row long.
        for (uint16_t height : {uint16_t{1399}, uint16_t{1401}}) {
            Bytes wrongHeight = bytes;
            wrongHeight[2] = static_cast<uint8_t>(height);
            wrongHeight[3] = static_cast<uint8_t>(height >> 8);
            QLPictureSixteen wrong;
            EXPECT_FALSE(Load(wrongHeight, wrong)) << kind << ", " << height;
        }
    }
}

// The bzip2 decompressor's block store is kept between pictures: bodies of
// the smallest and the largest block size, one after another, beside
// another thread's and after a damaged one, each unpack whole.
TEST_F(QLPictureSixteenUnpackTest, BzipBodiesOfEitherBlockSizeLoadOneAfterAnother) {
    PictureSixteenWriter writer(160, 120);
    writer.FillTestPattern();
    auto packed = [&](int blockSize) {
        Bytes raw;
        for (uint16_t pixel : writer.Pixels()) AppendU16(raw, pixel);
        Bytes body(raw.size() + raw.size() / 100 + 601);
        auto length = static_cast<unsigned int>(body.size());
        EXPECT_EQ(BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(body.data()), &length,
                                           reinterpret_cast<char*>(raw.data()), static_cast<unsigned int>(raw.size()),
                                           blockSize, 0, 0),
                  BZ_OK);
        body.resize(length);
        Bytes bytes;
        AppendU16(bytes, 160);
        AppendU16(bytes, 120);
        AppendU32(bytes, PictureSixteenWriter::kBzip2);
        AppendU32(bytes, length);
        bytes.insert(bytes.end(), body.begin(), body.end());
        return bytes;
    };
    const Bytes smallest = packed(1);
    const Bytes largest = packed(9);
    Bytes damaged = largest;
    damaged[damaged.size() / 2] ^= 0xFF;
    auto same = [&](const QLPictureSixteen& picture) {
        const auto* pixels = reinterpret_cast<const uint16_t*>(picture.mpData);
        return picture.GetSize() == writer.Pixels().size() * 2 &&
               std::equal(writer.Pixels().begin(), writer.Pixels().end(), pixels);
    };

    Put("other.16", largest);
    bool otherLoaded = false;
    std::thread other([&] {
        for (int i = 0; i < 3; ++i) {
            QLPictureSixteen picture;
            otherLoaded = picture.LoadFromFile("other.16") && same(picture);
            if (!otherLoaded) return;
        }
    });
    const struct {
        const char* what;
        const Bytes* bytes;
        bool loads;
    } cases[] = {
        {"smallest", &smallest, true}, {"largest", &largest, true},   {"damaged", &damaged, false},
        {"largest", &largest, true},   {"smallest", &smallest, true}, {"largest", &largest, true},
    };
    // Checked once the other thread is joined: an assertion that returns
    // while it runs ends the program.
    struct Result {
        bool loaded = false;
        bool whole = false;
    } results[std::size(cases)];
    for (size_t i = 0; i < std::size(cases); ++i) {
        LogCapture log;
        QLPictureSixteen picture;
        results[i].loaded = Load(*cases[i].bytes, picture);
        results[i].whole = results[i].loaded && same(picture);
    }
    other.join();
    EXPECT_TRUE(otherLoaded);
    for (size_t i = 0; i < std::size(cases); ++i) {
        ASSERT_EQ(results[i].loaded, cases[i].loads) << cases[i].what;
        if (cases[i].loads) { EXPECT_TRUE(results[i].whole) << cases[i].what; }
    }
}

}  // namespace
