/*
 * Copies a thinned-out picture of a draw surface into a buffer that the object owns.
 * InitializeVideoStream fixes the surface, the factor and the buffer size; CompressFrame and
 * FilterAndCompressFrame then both run Sample, which locks the surface, fills the buffer and
 * releases the lock. Without a running stream mpBuffer is null and Sample does nothing.
 */
#include "engine/QLVideo.h"

#include <algorithm>

#include "engine/QLColor.h"
#include "engine/QLDrawManager.h"
#include "engine/QLError.h"

namespace {

const char* const kSource = "engine/QLVideo";

// RGB565 to the 15-bit layout: red 10-14, the top four bits of green in
// 6-9 with bit 5 clear, blue 0-4.
uint16_t To15(uint16_t v) { return static_cast<uint16_t>((v & 0x1F) | ((v >> 1) & 0x7FC0)); }

// Averages four RGB565 pixels into the layout To15 produces. Green is left as a sum: four values
// of at most 62 give up to 248, whose top four bits, shifted left by 2, land in bits 6-9. Four
// white pixels give 0x7FDF, the same as To15(0xFFFF).
uint16_t Average15(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    using namespace QLColor;
    const uint32_t red = (Red565(a) + Red565(b) + Red565(c) + Red565(d)) / 4;
    const uint32_t green = (Green565(a) & 0x3E) + (Green565(b) & 0x3E) + (Green565(c) & 0x3E) + (Green565(d) & 0x3E);
    const uint32_t blue = (Blue565(a) + Blue565(b) + Blue565(c) + Blue565(d)) / 4;
    return static_cast<uint16_t>((red << 10) | ((green & 0xF0) << 2) | blue);
}

QLVideo gVideo;

}  // namespace

QLVideo* gpVideo = &gVideo;

QLVideo::QLVideo() = default;

QLVideo::~QLVideo() { EndVideoStream(); }

int QLVideo::InitializeVideoStream(const std::string&, QLVideoCompressionMode, uint32_t surface, uint16_t factor) {
    // A stream started twice would otherwise lose the first buffer.
    EndVideoStream();
    mulSurface = surface;
    musFactor = std::max<uint16_t>(factor, 1);
    QLDrawManager* manager = QLDrawManager::mpDrawManager;
    QLDrawViewport view;
    if (manager == nullptr || !manager->GetSurfaceViewport(surface, view, 0)) {
        QLError(false, kSource, __LINE__, "Video capture of surface %u: no such surface", surface);
        return 1;
    }
    manager->ReleaseSurfaceViewport(view);
    musBufferWidth = static_cast<uint16_t>(view.musWidth / musFactor);
    musBufferHeight = static_cast<uint16_t>(view.musHeight / musFactor);
    // Both sizes round down: 640 x 480 with factor 3 gives 213 x 160. The cast keeps the product
    // of two 16-bit sizes from overflowing int, and the trailing parentheses zero the buffer.
    mpBuffer = new uint16_t[static_cast<size_t>(musBufferWidth) * musBufferHeight]();
    return 1;
}

int QLVideo::EndVideoStream() {
    delete[] mpBuffer;
    mpBuffer = nullptr;
    musBufferWidth = 0;
    musBufferHeight = 0;
    return 1;
}

int QLVideo::CompressFrame() { return Sample(false); }

int QLVideo::FilterAndCompressFrame() { return Sample(true); }

int QLVideo::Sample(bool filter) {
    QLDrawManager* manager = QLDrawManager::mpDrawManager;
    if (manager == nullptr || mpBuffer == nullptr) return 1;
    QLDrawViewport view;
    if (!manager->GetSurfaceViewport(mulSurface, view, QLDrawManager::kLockRead)) return 1;
    if (view.mpPixels != nullptr) {
        const uint32_t factor = musFactor;
        const uint32_t width = view.musWidth;
        const uint32_t height = view.musHeight;
        // The pitch is in bytes, while the row pointers step in 16-bit values.
        const uint32_t stride = view.mulPitch / 2;
        // The buffer holds the floored counts: walk only those, and only what
        // the surface still has should it have shrunk since the start.
        const uint32_t rows = std::min<uint32_t>(musBufferHeight, height / factor);
        const uint32_t columns = std::min<uint32_t>(musBufferWidth, width / factor);
        for (uint32_t r = 0; r < rows; ++r) {
            // Counts up from the bottom row. r stays below height / factor, so this cannot drop
            // below zero: with height 480 and factor 4 the last r is 119 and y is 3. Row 0 is
            // reached only with factor 1.
            const uint32_t y = height - 1 - r * factor;
            const uint16_t* row = view.mpPixels + static_cast<size_t>(y) * stride;
            // The row above, or this one at the top edge.
            const uint16_t* above = y > 0 ? row - stride : row;
            uint16_t* out = mpBuffer + static_cast<size_t>(r) * musBufferWidth;
            for (uint32_t c = 0; c < columns; ++c) {
                const uint32_t x = c * factor;
                const uint16_t v = row[x];
                // Pixels of a surface that is not 16 bits deep are copied unconverted, and the
                // filter has no effect on them.
                if (view.musDepth != 16) {
                    out[c] = v;
                } else if (!filter) {
                    out[c] = To15(v);
                } else {
                    const uint32_t right = x + 1 < width ? x + 1 : x;
                    out[c] = Average15(v, row[right], above[x], above[right]);
                }
            }
        }
    }
    // Pairs with the successful lock above, so it is reached even when the view has no pixels.
    manager->ReleaseSurfaceViewport(view);
    return 1;
}
