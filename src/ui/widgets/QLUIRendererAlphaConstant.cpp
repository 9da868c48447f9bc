/*
 * Draws a widget's picture with a sliding opacity and, while a cross-fade runs, composes the old
 * and new pictures in a mixing surface first. SetSlidingAlphaLevel sets up a slide and each Render
 * advances it by one step. SetResource starts a cross-fade and remembers the old resource; Render
 * then mixes by the current level until it finds that level at 0. The two effects are independent:
 * the mixed picture is drawn at the slide's opacity like an ordinary one.
 */
#include "ui/widgets/QLUIRendererAlphaConstant.h"

#include "engine/QLDrawManager.h"
#include "engine/QLError.h"
#include "engine/QLResourceManager.h"

namespace {

const char* const kSource = "ui/widgets/QLUIRendererAlphaConstant";

constexpr int16_t kStepUp = 9;
constexpr int16_t kStepDown = 7;

}  // namespace

QLUIRendererAlphaConstant::~QLUIRendererAlphaConstant() {
    if (mulMixSurface != kNoSurface && mpDrawManager != nullptr) mpDrawManager->DeleteSurface(mulMixSurface);
    mulMixSurface = kNoSurface;
}

bool QLUIRendererAlphaConstant::SetResource(uint32_t resource) {
    // No resource on either side is nothing to fade from or to.
    const bool had = mulResource != 0 && mulResource != kNoResource;
    const bool gets = resource != 0 && resource != kNoResource;
    // The new resource must differ from the old, so setting the same one again does not restart a
    // fade. The mix level of 100 set below makes the first mixed frame show the old picture alone.
    if (had && gets && mulResource != resource && (mulWidgetID & 1) != 0 && muwAlphaTarget != 0) {
        mulPreviousResource = mulResource;
        mbMixing = true;
        muwMixLevel = 100;
    }
    mulResource = resource;
    if (gets && mpResourceManager != nullptr) mpResourceManager->AddReference(resource);
    if (mBox.GetMax().x - mBox.GetMin().x != 0.0f || !gets) return true;
    return SizeFromResource(resource);
}

bool QLUIRendererAlphaConstant::IsRealPoint(const QLGeoPoint2D& p) const {
    // The target counts, not the current opacity: a widget fading out stops taking the pointer at
    // once, and one fading in takes it from the start.
    return muwAlphaTarget != 0 && QLUIRenderer::IsRealPoint(p);
}

void QLUIRendererAlphaConstant::SetSlidingAlphaLevel(uint16_t target, bool up, int16_t start, int16_t delay) {
    mbSlideDone = false;
    mwAlphaCurrent = start;
    muwAlphaTarget = target;
    mbSlideUp = up;
    mwSlideDelay = delay;
}

uint16_t QLUIRendererAlphaConstant::IncrementSliding() {
    if (mbSlideDone) return muwAlphaTarget;
    // A delay of 3 holds the start value for three calls, and the fourth makes the first step.
    if (mwSlideDelay > 0) {
        --mwSlideDelay;
    } else {
        const int target = muwAlphaTarget;
        const int next = mwAlphaCurrent + (mbSlideUp ? kStepUp : -kStepDown);
        // The slide ends when a step would pass the target, not when it lands on it. Upwards from
        // 0 to 100 it reaches 99 after 11 steps; the twelfth would give 108 and is set to 100.
        // Downwards from 100 to 0 it reaches 2 after 14 steps, and the fifteenth ends at 0. A
        // start already beyond the target in the slide's direction jumps to it on the first step.
        if (mbSlideUp ? next > target : next < target) {
            mwAlphaCurrent = static_cast<int16_t>(target);
            mbSlideDone = true;
        } else {
            mwAlphaCurrent = static_cast<int16_t>(next);
        }
    }
    if (mwAlphaCurrent < 0) return 0;
    return mwAlphaCurrent > 100 ? 100 : static_cast<uint16_t>(mwAlphaCurrent);
}

bool QLUIRendererAlphaConstant::PrepareMixSurface() {
    // An existing surface is kept for later fades and is not resized when the resource changes.
    if (mulPreviousResource == 0 || (mulWidgetID & 1) == 0 || mulMixSurface != kNoSurface) return true;
    if (mpDrawManager == nullptr) return false;
    uint32_t normal = 0;
    Picture(mulResource, QLResourceWidgetIDNormal, normal);
    QLDrawViewport view;
    // The viewport is opened just to learn the picture's size and is released before the result of
    // CreateSurface is examined.
    if (normal == 0 || !mpDrawManager->GetSurfaceViewport(normal, view, 0)) return false;
    const uint32_t mix = mpDrawManager->CreateSurface(view.musWidth, view.musHeight, 1);
    mpDrawManager->ReleaseSurfaceViewport(view);
    if (mix == 0) {
        QLError(false, kSource, __LINE__, "Unable to create a surface for mixing alpha widget");
        return false;
    }
    mulMixSurface = mix;
    return true;
}

bool QLUIRendererAlphaConstant::Render(QLResourceWidgetID id) {
    mCurrentID = id;
    // The slide advances before anything can fail, so a Render that returns false still uses up a
    // step.
    const uint16_t alpha = IncrementSliding();
    if (!PrepareMixSurface()) return false;

    uint32_t picture = 0;
    if (!Picture(mulResource, id, picture)) {
        QLError(false, kSource, __LINE__, "Failed to get resource id = %d", static_cast<int>(mulResource));
        return false;
    }
    if (mbMixing && mulMixSurface != kNoSurface) {
        uint32_t previous = 0;
        if (!Picture(mulPreviousResource, id, previous)) {
            QLError(false, kSource, __LINE__, "Failed to get resource id = %d", static_cast<int>(mulPreviousResource));
            return false;
        }
        // A state without a picture on one side leaves that side out: surface
        // 0 would stand for the screen.
        if (previous != 0) mpDrawManager->Blit(previous, nullptr, mulMixSurface, nullptr, 0);
        // The old picture lies underneath in full, and the new one goes over it at 100 minus the
        // mix level: level 30 draws it at 70 per cent. Capping the level at 100 keeps the
        // subtraction from going negative and wrapping in the cast.
        if (picture != 0)
            mpDrawManager->BlitAlphaConstant(picture, nullptr, mulMixSurface, nullptr,
                                             static_cast<uint16_t>(100 - (muwMixLevel > 100 ? 100 : muwMixLevel)),
                                             QLDrawManager::kBlitColorKey);
        picture = mulMixSurface;
        // Level 0 has just drawn the new picture at 100 per cent, so the next Render can use it
        // directly.
        if (muwMixLevel == 0) mbMixing = false;
    }
    if (picture == 0 || mpDrawManager == nullptr) return true;
    if (alpha > 99) {
        mpDrawManager->Blit(picture, nullptr, mulSurface, &mBox, QLDrawManager::kBlitColorKey);
        CurrentSlot() = picture;
    } else {
        mpDrawManager->BlitAlphaConstant(picture, nullptr, mulSurface, &mBox, alpha, QLDrawManager::kBlitColorKey);
        // Below full opacity the slot never matches a surface, so the widget is drawn again at
        // each refresh, even at a steady 50 per cent.
        CurrentSlot() = kRedrawAlways;
    }
    return true;
}
