/*
 * Holds one bitmap in memory and converts, resizes, crops, filters and copies it, and moves it to
 * and from draw surfaces and files. Work that needs a differently sized buffer fills a zeroed new
 * one from the old pixels and then hands it to TakePixels, which frees the old one, so all reading
 * must come first. mulSize is the real length of the pixel buffer, and most loops are bounded by
 * it as well as by width and height. musPitch counts bytes after a repack or crop but pixels after
 * a resize or a surface load. Loads from a stream go through LoadFromRecord, which leaves no
 * pixels behind when reading fails.
 */
#include "engine/QLPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "engine/QLColor.h"
#include "engine/QLDrawManager.h"
#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLRecordReader.h"

namespace {

// Pixels are 16-bit values in native order inside a byte buffer.
uint16_t Load16(const uint8_t* base, uint64_t index) {
    // The index counts pixels, not bytes. Copying through memcpy keeps the access valid whatever
    // the alignment of the byte buffer.
    uint16_t value;
    std::memcpy(&value, base + index * 2, 2);
    return value;
}

void Store16(uint8_t* base, uint64_t index, uint16_t value) { std::memcpy(base + index * 2, &value, 2); }

// A zeroed buffer, or null for no bytes.
uint8_t* NewBuffer(uint64_t size) { return size == 0 ? nullptr : new uint8_t[size](); }

// Sizes that truncate to 0..65535; NaN is refused too.
bool UsableSize(float value) { return value > -1.0f && value < 65536.0f; }

// The caller must have ruled out values of 65536 and above, through UsableSize or ClipRectangle,
// because converting those to 16 bits is undefined.
uint16_t Truncated16(float value) { return value <= 0.0f ? 0 : static_cast<uint16_t>(value); }

// trunc(width x height), computed in double so it is exact for every size.
uint64_t TruncatedArea(float width, float height) {
    // Two floats carry 24 significant bits each, so their product needs at most 48 and fits the 53
    // of a double.
    double area = static_cast<double>(width) * static_cast<double>(height);
    return area <= 0.0 ? 0 : static_cast<uint64_t>(area);
}

// TakePixels takes a 32-bit size, so conversions and resizes refuse a larger buffer before
// allocating it.
constexpr uint64_t kMaxBuffer = std::numeric_limits<uint32_t>::max();

const char* const kSource = "engine/QLPicture";

}  // namespace

QLPicture::QLPicture()
    : mePixelFormat(QLPicturePixel::None),
      mInfo(),
      mpData(nullptr),
      mpPalette(nullptr),
      mulSize(0),
      musWidth(0),
      musHeight(0),
      musPitch(0),
      mvecSourceSize() {}

QLPicture::QLPicture(QLDrawManager* draw, uint32_t surface) : QLPicture() { LoadFromSurface(draw, surface); }

QLPicture::~QLPicture() {
    // The picture owns both arrays; they must come from new[] to match these deletes.
    delete[] mpData;
    delete[] mpPalette;
}

// Drops the pixels only. Format, width, height, pitch and palette stay, so it is the zero mulSize
// that tells later code there is nothing to read.
void QLPicture::Erase() {
    delete[] mpData;
    mpData = nullptr;
    mulSize = 0;
}

// Takes ownership of data, which must come from new[]. The old buffer dies here, so a caller has
// to finish reading mpData before the call. A size of zero always ends with mpData null.
void QLPicture::TakePixels(uint8_t* data, uint32_t size) {
    delete[] mpData;
    if (size == 0) {
        delete[] data;
        data = nullptr;
    }
    mpData = data;
    mulSize = size;
}

// No file is touched here: the caller gets the mInfo already held. The pointer is to a member, so
// it must not be deleted, and a later ReadInfo on this picture changes what it points to.
QLPictureInfo* QLPicture::GetInfoFromFile(const std::string&) { return &mInfo; }
bool QLPicture::LoadFromFile(const std::string&) { return false; }
bool QLPicture::ReadRecord(QLRecordReader&, const std::string&) { return false; }

bool QLPicture::LoadFromStream(QLFile& file) {
    QLRecordReader reader(file, "file");
    return LoadFromRecord(reader);
}

bool QLPicture::LoadFromRecord(QLRecordReader& reader, const std::string& name) {
    // Frees the old pixels before reading. The second Erase below removes whatever a failed read
    // had stored, so false always means no pixels; the other fields are not restored.
    Erase();
    if (ReadRecord(reader, name)) return true;
    Erase();
    return false;
}

std::string QLPicture::PartName(const std::string& name, const char* part) {
    // With the name "a.bmp" and the part "palette" this gives "a.bmp palette"; with no name it
    // gives just "palette".
    return name.empty() ? std::string(part) : name + " " + part;
}
bool QLPicture::SaveToFile(const std::string&) { return false; }
bool QLPicture::SaveToStream(QLFile&) { return false; }

uint16_t QLPicture::BitsPerPixel(QLPicturePixel format) {
    switch (format) {
        case QLPicturePixel::Bits1: return 1;
        case QLPicturePixel::Indexed8: return 8;
        // RGB15 pixels also occupy a full 16-bit word, so both layouts share one size.
        case QLPicturePixel::RGB15:
        case QLPicturePixel::RGB16: return 16;
        case QLPicturePixel::RGB24: return 24;
        case QLPicturePixel::Bits32: return 32;
        // A format without a known size counts as zero bits, which makes a crop of it come out
        // with an empty buffer.
        default: return 0;
    }
}

// ---------------------------------------------------------------- formats

bool QLPicture::SetPixelFormat(QLPicturePixel format, QLPictureConversionHint hint) {
    using P = QLPicturePixel;
    // Only the six pairs below convert. Any other request, including the format already held,
    // returns false and changes nothing.
    const P from = mePixelFormat;
    if (from == P::RGB16 && format == P::RGB15) return ConvertRGB16ToRGB15(hint);
    if (from == P::RGB15 && format == P::RGB16) return ConvertRGB15ToRGB16(hint);
    if (from == P::RGB16 && format == P::RGB24) return ConvertRGB16ToRGB24(hint);
    if (from == P::RGB15 && format == P::RGB24) return ConvertRGB15ToRGB24(hint);
    if (from == P::RGB24 && format == P::RGB16) return ConvertRGB24ToRGB16(hint);
    if (from == P::RGB24 && format == P::RGB15) return ConvertRGB24ToRGB15(hint);
    return false;
}

// Works in place, so size and pitch stay. Blue keeps its bits while red and green move down by
// one, and the mask drops green's lowest bit: full green 0x07E0 shifts to 0x03F0 and is masked to
// 0x03E0.
bool QLPicture::ConvertRGB16ToRGB15(QLPictureConversionHint) {
    for (uint32_t i = 0; i < mulSize / 2; ++i) {
        uint16_t value = Load16(mpData, i);
        Store16(mpData, i, static_cast<uint16_t>((value & 0x1F) | ((value >> 1) & 0x7FE0)));
    }
    mePixelFormat = QLPicturePixel::RGB15;
    return true;
}

// The reverse move, also in place. Red and green go up by one and green's new lowest bit is zero,
// so full green 0x03E0 becomes 0x07C0, not 0x07E0.
bool QLPicture::ConvertRGB15ToRGB16(QLPictureConversionHint) {
    for (uint32_t i = 0; i < mulSize / 2; ++i) {
        uint16_t value = Load16(mpData, i);
        Store16(mpData, i, static_cast<uint16_t>(((value >> 5) << 6) | (value & 0x1F)));
    }
    mePixelFormat = QLPicturePixel::RGB16;
    return true;
}

// The buffer is sized from width x height; only as many source pixels as
// both buffers hold are converted, the rest stays black.
template <class Convert>
bool QLPicture::Repack(uint32_t inBytes, uint32_t outBytes, QLPicturePixel format, Convert convert) {
    // Counted in 64 bits so the size test below cannot wrap. A refusal comes before any field or
    // buffer is touched.
    const uint64_t count = uint64_t{musWidth} * musHeight;
    if (count * outBytes > kMaxBuffer) return false;
    uint8_t* out = NewBuffer(count * outBytes);
    // mulSize may hold fewer pixels than width x height. An empty picture gives a walk of zero, so
    // the null mpData is never read. Source pixels are taken one after another, without regard to
    // musPitch.
    const uint64_t walk = std::min<uint64_t>(mulSize / inBytes, count);
    for (uint64_t i = 0; i < walk; ++i) convert(mpData + i * inBytes, out + i * outBytes);
    TakePixels(out, static_cast<uint32_t>(count * outBytes));
    // The pitch is in bytes from here on: 100 pixels repacked to three bytes each give 300.
    musPitch = static_cast<uint16_t>(musWidth * outBytes);
    mePixelFormat = format;
    return true;
}

namespace {

// One 16-bit pixel of either layout to three bytes R, G, B.
template <QLColor::Rgb8 (*Widen)(uint16_t)>
void WidenTo24(const uint8_t* in, uint8_t* out) {
    // The widening function is a template argument, so each 16-bit layout gets its own plain
    // function to pass to Repack.
    const QLColor::Rgb8 c = Widen(Load16(in, 0));
    out[0] = static_cast<uint8_t>(c.r);
    out[1] = static_cast<uint8_t>(c.g);
    out[2] = static_cast<uint8_t>(c.b);
}

}  // namespace

bool QLPicture::ConvertRGB16ToRGB24(QLPictureConversionHint) {
    return Repack(2, 3, QLPicturePixel::RGB24, WidenTo24<QLColor::Widen565>);
}

bool QLPicture::ConvertRGB15ToRGB24(QLPictureConversionHint) {
    return Repack(2, 3, QLPicturePixel::RGB24, WidenTo24<QLColor::Widen555>);
}

bool QLPicture::ConvertRGB24ToRGB16(QLPictureConversionHint) {
    // Red is the first byte, the same order WidenTo24 writes, so a round trip keeps the channels
    // in place.
    return Repack(3, 2, QLPicturePixel::RGB16, [](const uint8_t* rgb, uint8_t* out) {
        Store16(out, 0, QLColor::Pack565(rgb[0], rgb[1], rgb[2]));
    });
}

bool QLPicture::ConvertRGB24ToRGB15(QLPictureConversionHint) {
    return Repack(3, 2, QLPicturePixel::RGB15, [](const uint8_t* rgb, uint8_t* out) {
        Store16(out, 0, QLColor::Pack555(rgb[0], rgb[1], rgb[2]));
    });
}

// ---------------------------------------------------------------- resize

bool QLPicture::OperatorSetSize(float width, float height, QLPictureReSizeHint hint) {
    // Only the two 16-bit layouts can be resized. Fast copies single pixels and Nice averages
    // blocks; any other format or hint returns false with the picture unchanged.
    const bool sixteen = mePixelFormat == QLPicturePixel::RGB16;
    if (!sixteen && mePixelFormat != QLPicturePixel::RGB15) return false;
    if (hint == QLPictureReSizeHint::Fast) return ResizeRGB1615(width, height);
    if (hint == QLPictureReSizeHint::Nice) return sixteen ? ResizeRGB16Nice(width, height) : ResizeRGB15Nice(width, height);
    return false;
}

// Maps source pixels forward onto the new grid (the source stride is read
// as pixels). Writes that would land past the new buffer are dropped.
bool QLPicture::ResizeRGB1615(float width, float height) {
    if (!UsableSize(width) || !UsableSize(height)) return false;
    // The area uses the untruncated sizes, so for fractional input it can exceed the product of
    // the stored width and height.
    const uint64_t count = TruncatedArea(width, height);
    if (count * 2 > kMaxBuffer) return false;
    const uint16_t newWidth = Truncated16(width);
    uint8_t* out = NewBuffer(count * 2);
    // Besides skipping needless work, this keeps the two step divisions below away from zero.
    if (count != 0 && musWidth != 0 && musHeight != 0) {
        const uint64_t sourceCount = mulSize / 2;
        // The steps are destination pixels per source pixel. Shrinking 8 columns to 4 gives 0.5,
        // so source columns 0 and 1 both land on column 0 and the later one wins.
        const float xStep = width / musWidth;
        const float yStep = height / musHeight;
        float yAcc = 0.0f;
        for (uint32_t i = 0; i < musHeight; ++i) {
            float xAcc = 0.0f;
            for (uint32_t j = 0; j < musWidth; ++j) {
                const uint64_t target = static_cast<uint64_t>(xAcc) + uint64_t{newWidth} * static_cast<uint64_t>(yAcc);
                const uint64_t source = uint64_t{i} * musPitch + j;
                // Both tests are needed: the target comes from running float sums that can round
                // past the end, and the source offset depends on a pitch that may reach beyond the
                // buffer.
                if (target < count && source < sourceCount) Store16(out, target, Load16(mpData, source));
                xAcc += xStep;
            }
            yAcc += yStep;
        }
    }
    TakePixels(out, static_cast<uint32_t>(count * 2));
    // Set only after the loops, which still need the old width, height and pitch. The pitch is now
    // a count of pixels.
    musWidth = musPitch = newWidth;
    musHeight = Truncated16(height);
    return true;
}

bool QLPicture::ResizeRGB16Nice(float width, float height) { return ResizeNice(width, height, true); }
bool QLPicture::ResizeRGB15Nice(float width, float height) { return ResizeNice(width, height, false); }

// Each destination pixel is the average of a block of source pixels
// (stride read as pixels). The sums are 32-bit: 16-bit ones wrapped for
// blocks of more than 1057 pixels. A block reaching past the picture (only
// for fractional sizes) averages the pixels it does cover.
bool QLPicture::ResizeNice(float width, float height, bool sixteen) {
    if (!UsableSize(width) || !UsableSize(height)) return false;
    const uint64_t count = TruncatedArea(width, height);
    if (count * 2 > kMaxBuffer) return false;
    uint8_t* out = NewBuffer(count * 2);
    // A nonzero count also proves both sizes positive, since two sizes between -1 and 0 multiply
    // to less than 1. The divisions below therefore have usable divisors.
    if (count != 0) {
        const uint64_t sourceCount = mulSize / 2;
        // Here the steps are source pixels per destination pixel, the inverse of those in
        // ResizeRGB1615.
        const float yStep = musHeight / height;
        const float xStep = musWidth / width;
        // The block is the truncated step, but at least one pixel. Shrinking 10 columns to 4 gives
        // a step of 2.5 and blocks of 2 starting at columns 0, 2, 5 and 7; enlarging 4 to 8 gives
        // a step of 0.5 and blocks of 1, so each source column is used twice.
        const uint32_t blockRows = std::max<uint32_t>(1, static_cast<uint32_t>(yStep));
        const uint32_t blockColumns = std::max<uint32_t>(1, static_cast<uint32_t>(xStep));
        uint64_t written = 0;
        float yAcc = 0.0f;
        // The bound on written protects the buffer for fractional sizes: 10.5 x 10 would visit 11
        // columns in 10 rows, 110 pixels, while count is 105.
        for (uint32_t i = 0; static_cast<float>(i) < height && written < count; ++i) {
            const uint32_t sy = static_cast<uint32_t>(yAcc);
            float xAcc = 0.0f;
            for (uint32_t j = 0; static_cast<float>(j) < width && written < count; ++j) {
                const uint32_t sx = static_cast<uint32_t>(xAcc);
                uint32_t red = 0, green = 0, blue = 0, summed = 0;
                for (uint32_t row = sy; row < sy + blockRows && row < musHeight; ++row) {
                    for (uint32_t column = sx; column < sx + blockColumns && column < musWidth; ++column) {
                        const uint64_t at = uint64_t{row} * musPitch + column;
                        // Pixels beyond the buffer are left out of summed too, so they do not
                        // darken the average.
                        if (at >= sourceCount) continue;
                        const uint16_t value = Load16(mpData, at);
                        // Green keeps five bits in either layout.
                        if (sixteen) {
                            red += QLColor::Red565(value);
                            green += QLColor::Green565(value) & 0x3E;
                        } else {
                            red += QLColor::Red555(value);
                            green += QLColor::Green555(value);
                        }
                        blue += QLColor::Blue565(value);
                        ++summed;
                    }
                }
                uint16_t value = 0;
                // A block that covered no source pixel stays black, and the division by zero is
                // avoided.
                if (summed != 0) {
                    // Integer division rounds down: reds of 3 and 4 average to 3.
                    red /= summed;
                    green /= summed;
                    blue /= summed;
                    value = sixteen ? QLColor::Join565(red, green, blue) : QLColor::Join555(red, green, blue);
                }
                Store16(out, written++, value);
                xAcc += xStep;
            }
            yAcc += yStep;
        }
    }
    // The size is the buffer's: trunc(W x H x 2) could name one byte more.
    TakePixels(out, static_cast<uint32_t>(count * 2));
    // As in ResizeRGB1615, the pitch becomes a count of pixels.
    musWidth = musPitch = Truncated16(width);
    musHeight = Truncated16(height);
    return true;
}

namespace {

// 565 green without its lowest bit.
constexpr unsigned EvenGreen565(uint16_t pixel) { return QLColor::Green565(pixel) & 0x3Eu; }

// The block average of one 16-bit layout, given its channels.
template <unsigned (*Red)(uint16_t), unsigned (*Green)(uint16_t), unsigned (*Blue)(uint16_t),
          uint16_t (*Join)(unsigned, unsigned, unsigned)>
uint16_t BlockAverage(const void* pixels, uint32_t stride, uint16_t width, uint16_t height) {
    const uint32_t n = uint32_t{width} * height;
    // An empty block yields black instead of dividing by zero.
    if (n == 0) return 0;
    // Nothing here knows the buffer's length, so the caller must guarantee it. The stride counts
    // pixels: a 16 x 16 block with a stride of 640 reads up to pixel 15 x 640 + 15 = 9615, so 9616
    // pixels must be there.
    const auto* base = static_cast<const uint8_t*>(pixels);
    uint32_t red = 0, green = 0, blue = 0;
    for (uint32_t row = 0; row < height; ++row)
        for (uint32_t column = 0; column < width; ++column) {
            const uint16_t value = Load16(base, uint64_t{row} * stride + column);
            red += Red(value);
            green += Green(value);
            blue += Blue(value);
        }
    return Join(red / n, green / n, blue / n);
}

}  // namespace

uint16_t QLPicture::ComputeArrayOfPixelRGB16(const void* pixels, uint32_t stride, uint16_t width, uint16_t height) {
    // Green loses its lowest bit before summing, as in ResizeNice: a green of 63 counts as 62.
    return BlockAverage<QLColor::Red565, EvenGreen565, QLColor::Blue565, QLColor::Join565>(pixels, stride, width,
                                                                                           height);
}

uint16_t QLPicture::ComputeArrayOfPixelRGB15(const void* pixels, uint32_t stride, uint16_t width, uint16_t height) {
    return BlockAverage<QLColor::Red555, QLColor::Green555, QLColor::Blue555, QLColor::Join555>(pixels, stride, width,
                                                                                               height);
}

// ---------------------------------------------------------------- crop

void QLPicture::ClipRectangle(float& x, float& y, float& width, float& height) const {
    // NaN fails every comparison below and would pass through unclipped, so any non-finite value
    // empties the rectangle.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) || !std::isfinite(height)) {
        x = y = width = height = 0.0f;
        return;
    }
    // The width shrinks by the part cut off, which keeps the right edge in place: x = -10 with
    // width 50 becomes x = 0 with width 40.
    if (x < 0.0f) {
        width += x;
        x = 0.0f;
    }
    if (y < 0.0f) {
        height += y;
        y = 0.0f;
    }
    // An origin past the far edge is pinned to it first, so the next tests leave nothing: in a
    // picture 100 wide, x = 120 with width 30 becomes x = 100 with width 0.
    if (x > musWidth) x = musWidth;
    if (y > musHeight) y = musHeight;
    if (x + width > musWidth) width = musWidth - x;
    if (y + height > musHeight) height = musHeight - y;
    // Catches rectangles wholly before the origin, such as x = -10 with width 5, which has reached
    // -5 by now, and sizes that were passed in negative.
    if (width < 0.0f) width = 0.0f;
    if (height < 0.0f) height = 0.0f;
}

// Copies the rectangle row by row (the source stride read as bytes); no
// read or write leaves either buffer.
void QLPicture::CopyRectangle(float x, float y, float width, float height, uint8_t* destination,
                              uint32_t destinationSize) const {
    // Expects a rectangle already passed through ClipRectangle, because negative values could not
    // be converted to the unsigned offsets below.
    const uint32_t bits = BitsPerPixel(mePixelFormat);
    const uint64_t rowBytes = static_cast<uint64_t>(static_cast<double>(width) * bits / 8.0);
    // Whole rows down plus whole pixels across, in bytes: with 24 bits, a pitch of 300, x = 10 and
    // y = 2 the copy starts at 600 + 30 = 630.
    const uint64_t start =
        static_cast<uint64_t>(static_cast<double>(musPitch) * y + std::ceil(static_cast<double>(bits) * x / 8.0));
    for (uint32_t row = 0; static_cast<float>(row) < height; ++row) {
        const uint64_t from = start + uint64_t{row} * musPitch;
        const uint64_t to = uint64_t{row} * rowBytes;
        // Neither offset decreases from row to row, so once one has passed its buffer no later row
        // can fit. This test also keeps the subtractions below from wrapping.
        if (from >= mulSize || to >= destinationSize) break;
        // A row that only partly fits is cut short; the bytes not written keep the zeros of
        // NewBuffer.
        const uint64_t bytes = std::min({rowBytes, mulSize - from, destinationSize - to});
        std::memcpy(destination + to, mpData + from, bytes);
    }
}

bool QLPicture::OperatorCrop(float x, float y, float width, float height) {
    // Clipping comes first, so a rectangle outside the picture is no error: it leaves an empty
    // picture and still returns true.
    ClipRectangle(x, y, width, height);
    const uint32_t bits = BitsPerPixel(mePixelFormat);
    const uint64_t size = static_cast<uint64_t>(static_cast<double>(width) * height * bits / 8.0);
    uint8_t* out = NewBuffer(size);
    // Must run before TakePixels and before the new pitch is stored, since it reads the old
    // mpData, mulSize and musPitch.
    if (out != nullptr) CopyRectangle(x, y, width, height, out, static_cast<uint32_t>(size));
    TakePixels(out, static_cast<uint32_t>(size));
    // Same formula as the row length in CopyRectangle, so the pitch matches the rows just written:
    // 40 pixels of 24 bits give 120 bytes.
    musPitch = static_cast<uint16_t>(static_cast<uint64_t>(static_cast<double>(width) * bits / 8.0));
    musWidth = Truncated16(width);
    musHeight = Truncated16(height);
    return true;
}

QLPicture* QLPicture::GetCroppedPicture(float x, float y, float width, float height) const {
    ClipRectangle(x, y, width, height);
    // The caller owns the returned picture and must delete it. This picture is not changed.
    auto* cut = new QLPicture;
    cut->mePixelFormat = mePixelFormat;
    cut->mInfo = mInfo;
    cut->musWidth = Truncated16(width);
    cut->musHeight = Truncated16(height);
    cut->musPitch =
        static_cast<uint16_t>(static_cast<uint64_t>(static_cast<double>(width) * BitsPerPixel(mePixelFormat) / 8.0));
    // Built from the truncated pitch and height, unlike OperatorCrop. A 16-bit cut of 10.5 x 4.5
    // has a pitch of 21 and 84 bytes; CopyRectangle would go on to a fifth row, but that row
    // starts at byte 84 and is stopped by the size passed in.
    const uint32_t size = uint32_t{cut->musPitch} * cut->musHeight;
    uint8_t* out = NewBuffer(size);
    if (out != nullptr) CopyRectangle(x, y, width, height, out, size);
    cut->TakePixels(out, size);
    // Remembers the full size of the picture the piece was cut from.
    cut->mvecSourceSize.x = musWidth;
    cut->mvecSourceSize.y = musHeight;
    return cut;
}

// ---------------------------------------------------------------- median

bool QLPicture::CompareRGB16(uint16_t a, uint16_t b) {
    // The key is a rough brightness from five bits each of red and blue and the top four of green;
    // white gives (31 + 31 + 15) / 3 = 25. Comparing whole keys with less-than gives std::sort the
    // strict ordering it requires, with pixels of equal key counting as equivalent.
    auto key = [](uint16_t v) { return ((v >> 11) + (v & 0x1F) + ((v >> 7) & 0xF)) / 3; };
    return key(a) < key(b);
}

bool QLPicture::CompareRGB15(uint16_t a, uint16_t b) {
    // The same idea for 555: the top four bits of green count twice, with all of blue and the top
    // four bits of red. White gives (30 + 31 + 15) / 3 = 25.
    auto key = [](uint16_t v) { return (2 * ((v >> 6) & 0xF) + (v & 0x1F) + ((v >> 11) & 0xF)) / 3; };
    return key(a) < key(b);
}

bool QLPicture::FilterMedian(uint16_t windowWidth, uint16_t windowHeight) {
    if (mePixelFormat == QLPicturePixel::RGB16) return FilterMedianRGB16(windowWidth, windowHeight);
    if (mePixelFormat == QLPicturePixel::RGB15) return FilterMedianRGB15(windowWidth, windowHeight);
    return false;
}

bool QLPicture::FilterMedianRGB16(uint16_t windowWidth, uint16_t windowHeight) {
    return FilterMedianWith(windowWidth, windowHeight, CompareRGB16);
}

bool QLPicture::FilterMedianRGB15(uint16_t windowWidth, uint16_t windowHeight) {
    return FilterMedianWith(windowWidth, windowHeight, CompareRGB15);
}

// Window positions outside the picture count as black. An even window
// spans one row or column less than its size; the median is taken over the
// values gathered. Reads the picture as it was before the filter.
bool QLPicture::FilterMedianWith(uint16_t windowWidth, uint16_t windowHeight, bool (*compare)(uint16_t, uint16_t)) {
    if (windowWidth == 0 || windowHeight == 0) return false;
    const uint32_t width = musWidth, height = musHeight;
    const uint64_t count = uint64_t{width} * height;
    // The filter reads rows packed at musWidth and ignores the pitch, so the buffer must hold at
    // least width x height pixels; otherwise it refuses.
    if (count * 2 > mulSize) return false;
    if (count == 0) return true;
    // Sizes 3 and 4 both give 1, a span of three columns from -1 to 1.
    const int halfColumns = (windowWidth - 1) / 2;
    const int halfRows = (windowHeight - 1) / 2;
    // Allocated once at the full window size and reused for each pixel. A 4 x 4 window fills only
    // 9 of its 16 slots, which is why n is counted separately.
    std::vector<uint16_t> window(uint64_t{windowWidth} * windowHeight);
    uint8_t* out = NewBuffer(count * 2);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            size_t n = 0;
            for (int dy = -halfRows; dy <= halfRows; ++dy) {
                // Signed 64-bit arithmetic makes the row above the picture come out as -1 instead
                // of wrapping to a huge value, so the inside test can catch it.
                const int64_t row = int64_t{y} + dy;
                for (int dx = -halfColumns; dx <= halfColumns; ++dx) {
                    const int64_t column = int64_t{x} + dx;
                    const bool inside = row >= 0 && row < height && column >= 0 && column < width;
                    window[n++] = inside ? Load16(mpData, static_cast<uint64_t>(row) * width + column) : 0;
                }
            }
            // Sorts only the n values gathered for this pixel; the slots after them are unused.
            std::sort(window.begin(), window.begin() + static_cast<std::ptrdiff_t>(n), compare);
            // Both spans are odd, so n is odd and n / 2 is the exact middle: index 4 of the 9
            // values of a 3 x 3 window.
            Store16(out, uint64_t{y} * width + x, window[n / 2]);
        }
    }
    TakePixels(out, static_cast<uint32_t>(count * 2));
    return true;
}

// ---------------------------------------------------------------- copies

bool QLPicture::Clone(const QLPicture& other) {
    // Without this test, Erase would free the very pixels about to be copied.
    if (&other == this) return true;
    Erase();
    mePixelFormat = other.mePixelFormat;
    mInfo = other.mInfo;
    musWidth = other.musWidth;
    musHeight = other.musHeight;
    musPitch = other.musPitch;
    // Clone takes over mInfo and mvecSourceSize as well; operator= leaves both as they were in the
    // target.
    mvecSourceSize = other.mvecSourceSize;
    uint8_t* copy = NewBuffer(other.mulSize);
    // An empty source gives a null copy, and memcpy must not be called with null pointers.
    if (copy != nullptr) std::memcpy(copy, other.mpData, other.mulSize);
    TakePixels(copy, other.mulSize);
    return true;
}

QLPicture& QLPicture::operator=(const QLPicture& other) {
    // Needed for the same reason as in Clone: the Erase below would destroy the source.
    if (&other == this) return *this;
    Erase();
    mePixelFormat = other.mePixelFormat;
    musWidth = other.musWidth;
    musHeight = other.musHeight;
    musPitch = other.musPitch;
    uint8_t* copy = NewBuffer(other.mulSize);
    if (copy != nullptr) std::memcpy(copy, other.mpData, other.mulSize);
    TakePixels(copy, other.mulSize);
    return *this;
}

// ---------------------------------------------------------------- surfaces

bool QLPicture::LoadFromSurface(QLDrawManager* draw, uint32_t surface) {
    if (draw == nullptr) {
        QLError(false, kSource, __LINE__, "No draw manager to take surface %u from", surface);
        return false;
    }
    QLDrawViewport view;
    // Fails before Erase, so a surface that cannot be locked leaves the picture as it was.
    if (!draw->GetSurfaceViewport(surface, view, QLDrawManager::kLockRead)) return false;
    Erase();
    delete[] mpPalette;
    // Must be nulled after the delete, because the destructor deletes mpPalette again.
    mpPalette = nullptr;
    mePixelFormat = QLPicturePixel::RGB16;
    musWidth = view.musWidth;
    musHeight = view.musHeight;
    musPitch = musWidth;  // in pixels, as the resizes read it
    const uint64_t rowBytes = uint64_t{musWidth} * 2;
    const uint64_t size = rowBytes * musHeight;
    uint8_t* pixels = NewBuffer(size);
    // When the lock gives no pixel pointer the picture keeps its size but stays black.
    if (pixels != nullptr && view.mpPixels != nullptr) {
        const auto* from = reinterpret_cast<const uint8_t*>(view.mpPixels);
        // Copied row by row because the surface pitch is in bytes and may include padding. A
        // surface 100 pixels wide with a pitch of 256 gives rows of 200 bytes, and the other 56
        // are skipped.
        for (uint32_t row = 0; row < musHeight; ++row)
            std::memcpy(pixels + row * rowBytes, from + uint64_t{row} * view.mulPitch, rowBytes);
    }
    TakePixels(pixels, static_cast<uint32_t>(size));
    draw->ReleaseSurfaceViewport(view);
    return true;
}

bool QLPicture::SaveToSurface(QLDrawManager* draw, uint32_t surface) {
    if (draw == nullptr) {
        QLError(false, kSource, __LINE__, "No draw manager to hold surface %u", surface);
        return false;
    }
    // Nothing is scaled here: the picture must match the surface exactly in both directions.
    if (musWidth != draw->GetWidth(surface) || musHeight != draw->GetHeight(surface)) return false;
    // Converts this picture itself, so it remains RGB16 afterwards, even when the save is refused
    // further down.
    if (mePixelFormat == QLPicturePixel::RGB24) ConvertRGB24ToRGB16();
    if (mePixelFormat == QLPicturePixel::RGB15) ConvertRGB15ToRGB16();
    // Other formats go over as they are, but never from past the buffer.
    const uint64_t rowBytes = uint64_t{musWidth} * 2;
    // The format is still RGB24 only when the conversion above refused. The size test guards the
    // row copies below, which read mpData as packed rows of two bytes per pixel.
    if (mePixelFormat == QLPicturePixel::RGB24 || rowBytes * musHeight > mulSize) {
        QLError(false, kSource, __LINE__, "A %u x %u picture of %u bytes cannot fill surface %u", musWidth, musHeight,
                mulSize, surface);
        return false;
    }
    QLDrawViewport view;
    if (!draw->GetSurfaceViewport(surface, view, QLDrawManager::kLockWrite)) return false;
    if (view.mpPixels != nullptr && rowBytes != 0) {
        auto* to = reinterpret_cast<uint8_t*>(view.mpPixels);
        for (uint32_t row = 0; row < musHeight; ++row)
            std::memcpy(to + uint64_t{row} * view.mulPitch, mpData + row * rowBytes, rowBytes);
    }
    // Each successful GetSurfaceViewport is paired with this release, which must come after the
    // last access to view.mpPixels.
    draw->ReleaseSurfaceViewport(view);
    return true;
}

// ---------------------------------------------------------------- file helpers

QLPictureInfo* QLPicture::ReadInfo(const std::string& name, uint32_t headerSize,
                                   const std::function<bool(QLRecordReader&, QLPictureInfo&)>& read) {
    // Cleared first, so every failure below returns an empty record, not that of an earlier file.
    mInfo = QLPictureInfo();
    QLFile file;
    if (file.Open(name, QLFile::kRead) != QLFile::kNoError) return &mInfo;
    QLRecordReader reader(file);
    // Read into a local, so a header that fails halfway never reaches mInfo.
    QLPictureInfo info;
    // A file shorter than its header gives an empty record, as one that
    // does not open.
    if (reader.Left() >= headerSize && read(reader, info)) {
        // Multiplied in 64 bits before dividing, then capped to the 32-bit field. A header of 640
        // x 480 with 24 bits gives 921600 bytes.
        const uint64_t bytes = uint64_t{info.musWidth} * info.musHeight * info.musBitsPerPixel / 8;
        info.mulByteSize = static_cast<uint32_t>(std::min<uint64_t>(bytes, std::numeric_limits<uint32_t>::max()));
        mInfo = info;
    }
    file.Close();
    return &mInfo;
}

bool QLPicture::LoadNamed(const std::string& name) {
    // The opened file goes through LoadFromStream, so a named load erases and fails in the same
    // way as a load from a stream.
    return QLFile::ReadNamed(name, [&](QLFile& file) { return LoadFromStream(file); });
}

bool QLPicture::SaveNamed(const std::string& name) {
    return QLFile::WriteNamed(name, [&](QLFile& file) { return SaveToStream(file); });
}

bool QLPicture::WriteU8(QLFile& file, uint8_t value) { return file.Serialize(&value, 1) == QLFile::kNoError; }

bool QLPicture::WriteU16(QLFile& file, uint16_t value) {
    // The low byte goes first whatever the processor's own order: 0x1234 is written as 34 12.
    uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    return file.Serialize(bytes, 2) == QLFile::kNoError;
}

bool QLPicture::WriteU32(QLFile& file, uint32_t value) {
    // Low byte first again: 0x12345678 is written as 78 56 34 12.
    uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                        static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return file.Serialize(bytes, 4) == QLFile::kNoError;
}

// The stream moves at most 1 GiB per call.
constexpr uint64_t kChunk = 1u << 30;

bool QLPicture::WriteBytes(QLFile& file, const void* buffer, uint64_t count) {
    // Serialize moves bytes in the stream's direction; writing leaves them
    // as they are.
    auto* bytes = static_cast<uint8_t*>(const_cast<void*>(buffer));
    // With 2.5 GiB to write, the steps are 1, 1 and 0.5 GiB; a count of zero writes nothing and
    // succeeds.
    for (uint64_t done = 0; done < count;) {
        const uint64_t step = std::min(kChunk, count - done);
        // A step is at most 2^30, so it fits the int parameter. After a failure the earlier steps
        // have already gone to the file.
        if (file.Serialize(bytes + done, static_cast<int>(step)) != QLFile::kNoError) return false;
        done += step;
    }
    return true;
}
