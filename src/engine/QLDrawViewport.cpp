/*
 * Reads single pixels of a locked surface and clears boxes in it, bounds-checked in both.
 */
#include "engine/QLDrawViewport.h"

#include <algorithm>

#include "engine/QLDrawRect.h"

uint16_t QLDrawViewport::GetPixel(uint16_t x, uint16_t y) const {
    if (mpPixels == nullptr || x >= musWidth || y >= musHeight) return 0;
    // The pitch counts bytes and a pixel takes two, so a pitch of 1280 moves 640 pixels a row.
    return mpPixels[x + static_cast<uint32_t>(y) * (mulPitch / 2)];
}

int QLDrawViewport::Clear(const QLDrawBox* box) {
    if (box == nullptr || mpPixels == nullptr) return 1;
    const QLDrawRect rect = QLDrawRect::FromBox(*box);
    const int32_t left = std::max(rect.left, 0);
    const int32_t top = std::max(rect.top, 0);
    const int32_t right = std::min(rect.right, static_cast<int32_t>(musWidth));
    const int32_t bottom = std::min(rect.bottom, static_cast<int32_t>(musHeight));
    // A box wholly outside leaves an empty range, and no pixel is touched.
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x) mpPixels[x + static_cast<uint32_t>(y) * (mulPitch / 2)] = 0;
    return 1;
}
