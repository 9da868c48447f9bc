/*
 * Draws, animates and saves one part on behalf of the vehicle in mpOwner, whose in-play and halted
 * flags it reads but does not change. Drawing unpacks the current frame, masks applied, into
 * mulDrawSurface and then copies the piece inside the view to the target surface, while the tick
 * only advances the frame. The pixel test reads that same draw surface and answers false while
 * there is none.
 */
#include "game/objects/KRElementFXMasked.h"

#include "engine/QLDrawManager.h"
#include "engine/QLFieldTransfer.h"
#include "game/level/KREngine.h"
#include "game/objects/KRElementMobile.h"
#include "game/sprite/KRFrameHolder.h"
#include "game/sprite/KRSprite.h"
#include "game/sprite/KRspriteRenderingInfo.h"

KRElementFXMasked::KRElementFXMasked() {
    mulType = KRelementTypeFXMasked;
    mulBlendMode = kBlendAlphaKey;
    mbInPlay = 1;
}

const KRChange* KRElementFXMasked::Refresh(uint32_t surface, float zoom, const QLGeoBoundingBox2D& view,
                                           const KRrawInput&, uint32_t) {
    if (KRElementMobile::DebugDisplayOn()) return nullptr;
    if (!mbInPlay || !mbShown || (mpOwner != nullptr && !mpOwner->mbInPlay)) return nullptr;
    const KRChange* result = nullptr;
    // The sound is taken before the tests for drawing, so a part outside the view still hands back
    // its change record, and the early returns below give result instead of null.
    if (const uint16_t sound = mpSprite->GetCurrentSoundID()) {
        mChange.SetAsSound(sound, mpSprite->mPositionMap, KRmaterialDefault, nullptr);
        result = &mChange;
    }
    QLDrawManager* draw = DrawManager();
    if (draw == nullptr || mulDrawSurface == kNoSurface || !mpSprite->IsOnScreen(view, zoom)) return result;
    KRspriteRenderingInfo info;
    info.mulSurface = mulDrawSurface;
    info.mbApplyMasks = 1;
    if (!mpSprite->CreateTargetSprite(info)) return result;
    QLGeoBoundingBox2D source, destination;
    if (!mpSprite->GenerateBlitBox(view, zoom, source, destination)) return result;
    if (mulBlendMode == kBlendAlphaKey && mbAlphaKeying) {
        const uint16_t strength = KRFrameHolder::QuickActionStrengthOf(mpFrameHolder);
        draw->BlitAlphaKeying(mulDrawSurface, &source, surface, &destination, muwKeyColour, strength, 1);
    } else {
        draw->Blit(mulDrawSurface, &source, surface, &destination, 1);
    }
    return result;
}

bool KRElementFXMasked::Hourglass() {
    if (mpOwner != nullptr && mpOwner->mbHalted) return true;
    if (mfAnimationFactor != 1.0f)
        mpSprite->PerformIncrementModulated(mfAnimationFactor, KRframeProgressionLoop);
    else
        mpSprite->PerformVirginIncrement(KRframeProgressionLoop);
    return true;
}

bool KRElementFXMasked::Serialize(QLFile& file) {
    QLFieldTransfer transfer(file, "vehicle part " + std::to_string(mulCreationID));
    float factor = mfAnimationFactor;
    if (!transfer.Field(factor)) return false;
    transfer.Pause();
    mfAnimationFactor = factor;
    // Goes straight to the base element and passes over KRElementFX::Serialize, so a part's record
    // holds none of an effect's patch, always-drawn or painted bytes.
    return KRElement::Serialize(file);
}

bool KRElementFXMasked::IsPixelOfSprite(const QLGeoPoint2D& point) const {
    return mulDrawSurface != kNoSurface && mpSprite->IsPixelOfSprite(point, mulDrawSurface);
}
