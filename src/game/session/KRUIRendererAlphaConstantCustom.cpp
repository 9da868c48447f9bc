/*
 * Draws the two-picture gauge with opacity. Render advances the sliding opacity, splits the box at
 * the lost share and then takes one of two ways: straight to the target surface, or, during a
 * cross-fade, through the mixing surface, where old and new pictures are combined first.
 */
#include "game/session/KRUIRendererAlphaConstantCustom.h"

#include "game/session/KRUIRendererCustom.h"
#include "engine/QLDrawManager.h"
#include "engine/QLError.h"
#include "geometry/QLGeoVector2D.h"

namespace {

const char* const kSource = "game/session/KRUIRendererAlphaConstantCustom";

}  // namespace

bool KRUIRendererAlphaConstantCustom::Render(QLResourceWidgetID id) {
    mCurrentID = id;
    const uint16_t alpha = IncrementSliding();
    if (!PrepareMixSurface()) return false;
    const float lost = KRUIRendererCustom::LostFraction(mfValue, mfMaximum);

    uint32_t main = 0;
    uint32_t second = 0;
    if (!Picture(mulResource, id, main) || !Picture(mulSecondResource, id, second)) {
        QLError(false, kSource, __LINE__, "Unable to retrieve a resource for the custom renderer");
        return false;
    }
    if (mpDrawManager == nullptr) return true;
    QLGeoBoundingBox2D top, bottom;
    // The widget's own picture takes the top part and the second the bottom. At 25 of 100 in a box
    // 40 high, the cut lies at 30: the second picture fills only the lowest 10.
    KRUIRendererCustom::Parts(mBox, lost, top, bottom);
    // Blends the part of a picture into `target` moved by `at`; a part
    // without height, or a state without a picture (surface 0 would stand
    // for the screen), is left out.
    auto blend = [&](uint32_t surface, const QLGeoBoundingBox2D& part, uint32_t target, const QLGeoVector2D& at,
                     uint16_t opacity) {
        if (surface == 0 || !(part.GetMax().y - part.GetMin().y > 0.0f)) return;
        // The unmoved part selects the source area, so the same strip of the picture lands at its
        // own height in the target.
        const QLGeoBoundingBox2D to = part + at;
        mpDrawManager->BlitAlphaConstant(surface, &part, target, &to, opacity, QLDrawManager::kBlitColorKey);
    };

    if (!mbMixing || mulMixSurface == kNoSurface) {
        const QLGeoVector2D at(mBox.GetMin().x, mBox.GetMin().y);
        blend(second, bottom, mulSurface, at, alpha);
        blend(main, top, mulSurface, at, alpha);
        return true;
    }
    uint32_t previous = 0;
    if (!Picture(mulPreviousResource, id, previous)) {
        QLError(false, kSource, __LINE__, "Failed to get resource id = %d", static_cast<int>(mulResource));
        return false;
    }
    if (previous != 0) mpDrawManager->Blit(previous, nullptr, mulMixSurface, nullptr, 0);
    // The new picture's weight grows as the mix level falls: level 30 gives 70. The cap keeps a
    // level above 100 from turning the unsigned result into a huge weight.
    const uint16_t weight = static_cast<uint16_t>(100 - (muwMixLevel > 100 ? 100 : muwMixLevel));
    blend(second, bottom, mulMixSurface, QLGeoVector2D(0.0f, 0.0f), weight);
    blend(main, top, mulMixSurface, QLGeoVector2D(0.0f, 0.0f), weight);
    // The sliding opacity is applied only here, to the finished mixture, so it does not disturb
    // the weights inside it.
    mpDrawManager->BlitAlphaConstant(mulMixSurface, nullptr, mulSurface, &mBox, alpha, QLDrawManager::kBlitColorKey);
    // At level 0 the new parts went in at full weight, so later calls can draw directly.
    if (muwMixLevel == 0) mbMixing = false;
    return true;
}
