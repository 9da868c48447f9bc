#include <cmath>
#include <cstdint>

#include "game/level/KREngine.h"

bool KREngine::StateCenterOn(const QLGeoPoint2D& target) {
    mbViewValid = 0;
    // The whole screen's height counts here; the view leaves out the
    // bottom 40 rows.
    QLGeoPoint2D point(std::floor(target.x - mvViewSize.x / (2.0f * mfZoom)),
                       std::floor(target.y - mvViewSize.y / (2.0f * mfZoom)));
    if (point.x < 0.0f) point.x = 0.0f;
    if (point.y < 0.0f) point.y = 0.0f;
    const float farX = mvMapSize.x - mvViewSize.x / mfZoom;
    const float farY = mvMapSize.y - (mvViewSize.y - 40.0f) / mfZoom;
    if (point.x >= farX) point.x = farX;
    if (point.y >= farY) point.y = farY;
    mpointView = point;
    // At half zoom both coordinates are even.
    if (mfZoom == 0.5f)
        for (float* c : {&mpointView.x, &mpointView.y})
            if (static_cast<int64_t>(std::trunc(*c)) % 2 != 0) *c -= 1.0f;
    return true;
}
