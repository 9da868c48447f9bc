// The stencil under the cone: reset over the areas, then every mask of
// every layer in view written with its layer number, so a slice is not
// drawn over background that stands in front of its plane.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/QLListUnique.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRMask.h"
#include "game/viewcone/KRShadowPolygon.h"

namespace {

// Readies the stencil that the slice spans test before they blend. ApplyMasks fills the part under
// the areas with 255, which reads as -1 in that test and stops no layer, then fetches masks one
// layer at a time and has them written bit by bit by the full or the half size routine. A write
// replaces what is there, so where masks overlap the last one counts and the order of mlistAreas
// matters. Boxes are in level coordinates until the screen's origin is taken off.
constexpr uint8_t kStencilFree = 255;

// The integer part of a box coordinate, kept to what a stencil can hold.
int32_t Whole(float f) {
    // Zero and NaN also come this way and give 0. The clamp must precede the cast, since
    // converting a float that does not fit the integer is undefined.
    if (!(f > 0.0f)) return f < 0.0f ? static_cast<int32_t>(std::max(f, -65536.0f)) : 0;
    return static_cast<int32_t>(std::min(f, 65536.0f));
}

}  // namespace

void KRShadowPolygon::ApplyMasks() {
    if (!mBoxAreas.IsIntersecting(mBoxScreen) || mpubStencil == nullptr) return;
    const auto snap = [](float f) { return static_cast<float>(static_cast<uint16_t>(std::clamp(f, 0.0f, 65535.0f))); };
    // Corners drop to whole pixels and the far ones gain 1, so the end is exclusive yet covers the
    // last pixel: 10.6 to 20.3 becomes 10 to 21. The member itself is changed.
    mBoxAreas = QLGeoBoundingBox2D(snap(mBoxAreas.GetMin().x), snap(mBoxAreas.GetMin().y),
                                   snap(mBoxAreas.GetMax().x) + 1.0f, snap(mBoxAreas.GetMax().y) + 1.0f);
    const QLGeoBoundingBox2D clip = mBoxAreas.Clip(mBoxScreen);
    if (!clip.IsSomewhere()) return;
    const QLGeoVector2D origin(mBoxScreen.GetMin());
    const QLGeoBoundingBox2D r = clip - origin;
    int32_t x0 = Whole(r.GetMin().x), y0 = Whole(r.GetMin().y);
    int32_t x1 = Whole(r.GetMax().x), y1 = Whole(r.GetMax().y);
    if (mfZoom < 1.0f) {
        // Below zoom 1 the stencil is addressed at half size, so column 101 becomes 50.
        x0 = (x0 & ~1) / 2, y0 = (y0 & ~1) / 2;
        x1 = (x1 & ~1) / 2, y1 = (y1 & ~1) / 2;
    }
    // Whole groups of 4 bytes, but never past the row or the buffer.
    x0 = std::max(x0 & ~3, 0);
    x1 = std::min((x1 + 3) & ~3, static_cast<int32_t>(mulStencilPitch));
    y0 = std::max(y0, 0);
    y1 = std::min(y1, static_cast<int32_t>(mulStencilHeight));
    // Testing x0 against x1 keeps a negative width from becoming a huge size_t.
    for (int32_t y = y0; y < y1 && x0 < x1; ++y)
        std::memset(mpubStencil + static_cast<size_t>(y) * mulStencilPitch + x0, kStencilFree,
                    static_cast<size_t>(x1 - x0));
    if (mpGrid == nullptr) return;
    QLListUnique<KRMask*> masks;
    bool first = true;
    uint16_t previous = 0;
    for (KRprojectionArea* area : mlistAreas) {
        const uint16_t layer = LayerOf(area);
        // Only neighbours in the list are compared: layers 3, 3, 5 make two fetches, but 3, 5, 3
        // make three.
        if (!first && layer == previous) continue;
        first = false;
        previous = layer;
        mpGrid->GetMasksAppliedToBox(masks, layer, clip);
        ++mulMaskFetches;
        // Layers past 127 would read as negative in the stencil test.
        const auto value = static_cast<uint8_t>(std::min<uint16_t>(layer, 127));
        for (KRMask* mask : masks) {
            QLGeoBoundingBox2D b = mask->mBoundingBox;
            // Taken before the clip, because the skip is how far the clip cuts into the mask: one
            // starting at 90 and clipped at 100 skips 10 columns.
            const int32_t bx = Whole(b.GetMin().x), by = Whole(b.GetMin().y);
            if (!clip.IsIntersecting(b)) continue;
            b = b.Clip(clip);
            const auto skipX = static_cast<uint16_t>(Whole(b.GetMin().x) - bx);
            const auto skipY = static_cast<uint16_t>(Whole(b.GetMin().y) - by);
            // This must follow the skips, which need both corners in level coordinates. The box is
            // a copy, so the mask keeps its own.
            b -= origin;
            if (mfZoom < 1.0f)
                ApplyMaskToStencilBufferHalf(mask, b, skipX, skipY, value);
            else
                ApplyMaskToStencilBuffer(mask, b, skipX, skipY, value);
        }
        // Emptied so that these masks are not written again under the next layer's number.
        masks.Destroy();
    }
}

void KRShadowPolygon::ApplyMaskToStencilBuffer(KRMask* mask, QLGeoBoundingBox2D& box, uint16_t skipX,
                                               uint16_t skipY, uint8_t layer) {
    if (mpubStencil == nullptr || !box.IsSomewhere()) return;
    const int32_t rows = Whole(box.GetMax().y - box.GetMin().y);
    const int32_t columns = Whole(box.GetMax().x - box.GetMin().x);
    const int32_t row0 = Whole(box.GetMin().y), column0 = Whole(box.GetMin().x);
    for (int32_t r = 0; r < rows; ++r) {
        const int32_t sy = row0 + r;
        // A row outside the stencil is passed over, whereas one that fails to decode ends the
        // mask.
        if (sy < 0 || sy >= static_cast<int32_t>(mulStencilHeight)) continue;
        if (!mask->DecodeRow(static_cast<uint32_t>(skipY + r), mRowBytes)) break;
        uint8_t* out = mpubStencil + static_cast<size_t>(sy) * mulStencilPitch;
        for (int32_t c = 0; c < columns; ++c) {
            const uint32_t pixel = static_cast<uint32_t>(skipX + c);
            const uint32_t index = pixel >> 3;
            if (index >= mRowBytes.size()) break;
            const uint8_t bits = mRowBytes[index];
            if (bits == 0) {  // an empty group: on to the next
                // The loop's own increment adds the last step: at pixel 10, c grows by 5 and then
                // 1, reaching pixel 16, where the next byte begins.
                c += static_cast<int32_t>(7 - (pixel & 7));
                continue;
            }
            const int32_t sx = column0 + c;
            // The leftmost pixel is the top bit, so pixel 10 is bit 0x20 of byte 1. A clear bit
            // leaves the stencil as it was, and earlier masks stay visible there.
            if ((bits & (0x80u >> (pixel & 7))) != 0 && sx >= 0 && sx < static_cast<int32_t>(mulStencilPitch))
                out[sx] = layer;
        }
    }
}

void KRShadowPolygon::ApplyMaskToStencilBufferHalf(KRMask* mask, QLGeoBoundingBox2D& box, uint16_t skipX,
                                                   uint16_t skipY, uint8_t layer) {
    if (mpubStencil == nullptr || !box.IsSomewhere()) return;
    const int32_t x0 = Whole(box.GetMin().x), y0 = Whole(box.GetMin().y);
    const int32_t x1 = Whole(box.GetMax().x), y1 = Whole(box.GetMax().y);
    if (x0 == x1 || y0 == y1) return;
    // Even screen rows are sampled. With y0 5 and y1 10 the first is row 6, mask row skipY + 1,
    // and rows 6 and 8 land in stencil rows 3 and 4.
    int32_t sy = (y0 + (y0 & 1)) / 2;
    const int32_t sx0 = (x0 + (x0 & 1)) / 2;
    const int32_t rowSpan = y1 - y0 - (y0 & 1);
    const int32_t pixelSpan = x1 - x0 - (x0 & 1);
    // An odd x0 moves the first bit on by one, to match the even screen column that sx0 stands
    // for.
    const uint32_t firstPixel = static_cast<uint32_t>(skipX + (x0 & 1));
    for (int32_t stepped = 0; stepped < rowSpan; stepped += 2, ++sy) {
        // Both sy and stepped still advance on a skipped row, so mask and stencil stay in line.
        if (sy < 0 || sy >= static_cast<int32_t>(mulStencilHeight)) continue;
        if (!mask->DecodeRow(static_cast<uint32_t>(skipY + (y0 & 1) + stepped), mRowBytes)) break;
        uint8_t* out = mpubStencil + static_cast<size_t>(sy) * mulStencilPitch;
        int32_t sx = sx0;
        // One bit in two is read; a bit under an odd screen column does not reach the stencil.
        for (int32_t j = 0; j < pixelSpan; j += 2, ++sx) {
            const uint32_t pixel = firstPixel + static_cast<uint32_t>(j);
            const uint32_t index = pixel >> 3;
            if (index >= mRowBytes.size()) break;
            if ((mRowBytes[index] & (0x80u >> (pixel & 7))) != 0 && sx >= 0 &&
                sx < static_cast<int32_t>(mulStencilPitch))
                out[sx] = layer;
        }
    }
}
