// Whether the picture the game drew for an element last lies across the
// view: its painted pixels wider than tall, as a body on the ground and
// unlike a figure standing. Read from the element's own draw surface.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/QLDrawManager.h"
#include "engine/QLDrawViewport.h"
#include "game/level/KRElement.h"
#include "game/sprite/KRFrameHolder.h"
#include "game/sprite/KRSprite.h"

inline bool DrawnAcross(const KRElement* body) {
    QLDrawManager* draw = QLDrawManager::mpDrawManager;
    QLDrawViewport view;
    if (draw == nullptr || body->mulDrawSurface == KRElement::kNoSurface ||
        !draw->GetSurfaceViewport(body->mulDrawSurface, view, QLDrawManager::kLockRead))
        return false;
    const int width = std::min<int>(body->mpSprite->muwMaxWidth, view.musWidth);
    const int height = std::min<int>(body->mpSprite->muwMaxHeight, view.musHeight);
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint16_t pixel = view.mpPixels[static_cast<size_t>(y) * (view.mulPitch / 2) + x];
            if (pixel == KRFrameHolder::kTransparent || pixel == KRFrameHolder::kShadowKey) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    draw->ReleaseSurfaceViewport(view);
    return right >= left && right - left > bottom - top;
}
