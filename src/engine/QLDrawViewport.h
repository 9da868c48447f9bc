// A locked view of a draw surface, filled by QLDrawManager::GetSurfaceViewport
// and owned by the caller. Destroying it does not unlock the surface.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/QLDrawBox.h"

class QLDrawViewport {
public:
    QLDrawViewport() = default;

    // Address of the pixel under the point (coordinates truncated). Sprite
    // and outline loops walk from it, so it is not bounds-checked.
    template <QLDrawPointLike Point>
    uint16_t* operator[](const Point& p) const {
        return mpPixels + static_cast<uint32_t>(QLDrawTrunc(static_cast<float>(p.y))) * (mulPitch / 2) +
               static_cast<uint32_t>(QLDrawTrunc(static_cast<float>(p.x)));
    }
    // The pixel at (x, y); 0 outside the surface or without pixel access.
    uint16_t GetPixel(uint16_t x, uint16_t y) const;
    // Sets the pixels of the box to 0, clipped to the surface; no box
    // changes nothing.
    int Clear(const QLDrawBox* box);
    template <QLDrawBoxArgument Box>
    int Clear(Box box) {
        const std::optional<QLDrawBox> plain = QLDrawBoxFrom(box);
        return Clear(QLDrawBoxPointer(plain));
    }

    uint32_t mulSurface = 0;
    uint16_t musWidth = 0;
    uint16_t musHeight = 0;
    uint32_t mulPitch = 0;  // bytes from one row to the next
    uint16_t musDepth = 0;
    uint16_t musColorKey = 0;
    uint16_t* mpPixels = nullptr;  // null when the lock asked for no pixel access
    uint8_t mbLocked = 0;
};
