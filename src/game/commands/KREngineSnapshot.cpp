/*
 * Grabs the drawn surface into the engine's thumbnail picture, shrinks it to 160 by 120 and marks
 * it for zlib packing; it returns false when there is no draw manager or a step fails.
 */
#include "engine/QLDrawManager.h"
#include "engine/QLPictureSixteen.h"
#include "game/level/KREngine.h"

namespace {
constexpr float kThumbnailWidth = 160.0f;
constexpr float kThumbnailHeight = 120.0f;
}  // namespace

bool KREngine::PerformSnapshot() {
    mpictureThumbnail.Erase();
    QLDrawManager* draw = mpDrawManager != nullptr ? mpDrawManager : QLDrawManager::mpDrawManager;
    if (draw == nullptr || !mpictureThumbnail.LoadFromSurface(draw, 0)) return false;
    if (!mpictureThumbnail.OperatorSetSize(kThumbnailWidth, kThumbnailHeight, QLPictureReSizeHint::Nice)) {
        // A failed resize must not leave the full-size picture behind.
        mpictureThumbnail.Erase();
        return false;
    }
    // Saves are written often: a packed thumbnail keeps them small.
    mpictureThumbnail.mulCompression = QLPictureSixteen::kZlib;
    return true;
}
