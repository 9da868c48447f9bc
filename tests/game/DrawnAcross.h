// The picture the game drew for an element last, read from the element's
// own draw surface: the box of its painted pixels, and whether it lies
// across the view (wider than tall), as a body on the ground and unlike a
// figure standing.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/QLDisBox2D.h"
#include "engine/QLDrawManager.h"
#include "engine/QLDrawViewport.h"
#include "game/level/KRElement.h"
#include "game/sprite/KRFrameHolder.h"
#include "game/sprite/KRSprite.h"

// Empty (no minimum below its maximum) when nothing is drawn.
inline QLDisBox2D DrawnBox(const KRElement* body) {
    QLDisBox2D box;
    QLDrawManager* draw = QLDrawManager::mpDrawManager;
    QLDrawViewport view;
    if (draw == nullptr || body->mulDrawSurface == KRElement::kNoSurface ||
        !draw->GetSurfaceViewport(body->mulDrawSurface, view, QLDrawManager::kLockRead))
        return box;
    const int width = std::min<int>(body->mpSprite->muwMaxWidth, view.musWidth);
    const int height = std::min<int>(body->mpSprite->muwMaxHeight, view.musHeight);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint16_t pixel = view.mpPixels[static_cast<size_t>(y) * (view.mulPitch / 2) + x];
            if (pixel != KRFrameHolder::kTransparent && pixel != KRFrameHolder::kShadowKey) box.Expand(x, y);
        }
    draw->ReleaseSurfaceViewport(view);
    return box;
}

inline bool DrawnAcross(const KRElement* body) {
    const QLDisBox2D box = DrawnBox(body);
    return box.mlMaxX > box.mlMinX && box.mlMaxX - box.mlMinX > box.mlMaxY - box.mlMinY;
}
