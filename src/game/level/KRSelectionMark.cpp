/*
 * Draws an animated mark's picture into the level through an alpha blit. LoadFromResource loads
 * the frames and creates two work surfaces of the first frame's size; DrawAt renders frame 1 into
 * the colour surface and frame 0 into the opacity surface, then blends both onto the target.
 * Loading has to come first, since DrawAt draws nothing without the surfaces. Both return 0
 * whether or not they succeed.
 */
#include "game/level/KRSelectionMark.h"

#include "engine/QLArray.h"
#include "engine/QLDrawManager.h"
#include "game/sprite/KRFrameHolder.h"
#include "game/sprite/KRSprite.h"
#include "game/sprite/KRspriteRenderingInfo.h"
#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoVector2D.h"

namespace {
constexpr unsigned kCollection = 81;
}  // namespace

KRSelectionMark::KRSelectionMark()
    : mpSprite(new KRSprite()), mpDrawManager(QLDrawManager::mpDrawManager), mpFrameHolder(KRFrameHolder::mpFrameHolder) {}

KRSelectionMark::~KRSelectionMark() {
    if (mulColourSurface != 0 && mpDrawManager != nullptr) {
        mpDrawManager->DeleteSurface(mulColourSurface);
        if (mulOpacitySurface != 0) mpDrawManager->DeleteSurface(mulOpacitySurface);
    }
    delete mpSprite;
}

int KRSelectionMark::LoadFromResource(QLResourceManager* resources) {
    // Looked up again because the frame holder may not have existed when the mark was constructed.
    if (mpFrameHolder == nullptr) mpFrameHolder = KRFrameHolder::mpFrameHolder;
    if (mpFrameHolder == nullptr || resources == nullptr) return 0;
    QLArray<QLGeoVector2D> offsets;
    uint16_t count = 0;
    muwFirstFrame = mpFrameHolder->AddRowFromResource(resources, kCollection, count, offsets);
    muwFrameCount = count;
    if (count == 0 || mpDrawManager == nullptr) return 0;
    const uint16_t width = mpFrameHolder->GetSpriteWidth(muwFirstFrame);
    const uint16_t height = mpFrameHolder->GetSpriteHeight(muwFirstFrame);
    // A repeated load replaces the surfaces, so the earlier pair is deleted first.
    if (mulColourSurface != 0) mpDrawManager->DeleteSurface(mulColourSurface);
    if (mulOpacitySurface != 0) mpDrawManager->DeleteSurface(mulOpacitySurface);
    mulColourSurface = mpDrawManager->CreateSurface(width, height, 16);
    mulOpacitySurface = mpDrawManager->CreateSurface(width, height, 16);
    const float halfX = width * 0.5f;
    const float halfY = height * 0.5f;
    // The box is centred on the sprite's position: a 40 by 20 frame gives (-20, -10) to (20, 10)
    // with the hot spot at (20, 10).
    mpSprite->mboxScreen = QLGeoBoundingBox2D(-halfX, -halfY, halfX, halfY);
    mpSprite->mMoveBox = mpSprite->mboxScreen;
    mpSprite->mHotSpot = QLGeoVector2D(halfX, halfY);
    mpSprite->InitializeScriptFromLoadedFrame(muwFirstFrame, count, 2, 0, offsets);
    return 0;
}

int KRSelectionMark::DrawAt(unsigned surface, float zoom, const QLGeoBoundingBox2D& view, const QLGeoPoint2D& mapPoint,
                            uint16_t layer, bool) {
    KRSprite& sprite = *mpSprite;
    // Two frames are needed, one for colour and one for opacity.
    if (mpDrawManager == nullptr || mulColourSurface == 0 || mulOpacitySurface == 0 || muwFrameCount < 2) return 0;
    sprite.mPositionMap = mapPoint;
    // One sprite serves each draw, so its position, layer, row and frame are set afresh before the
    // screen test uses them.
    sprite.mulPositionValidity = KRSprite::kValidMap;
    sprite.ComputePositionSprite();
    sprite.muwLevel = layer;
    sprite.muwRow = 0;
    sprite.muwFrame = 0;
    if (!sprite.IsOnScreen(view, zoom)) return 0;
    sprite.ComputePositionAll();
    KRspriteRenderingInfo info;
    info.mbApplyMasks = 1;
    info.mulMaskQuery = KRspriteRenderingInfo::kMasksOfCharacter;
    info.muwMaskColour = 0;
    // The colour frame is frame 1; the masks are placed by frame 0, the
    // same size.
    info.mulSurface = mulColourSurface;
    info.mulFlags = KRspriteRenderingInfo::kNextFrame;
    sprite.CreateTargetSprite(info);
    // The same info is reused, so both surfaces get the same mask settings and only the target and
    // frame differ.
    info.mulSurface = mulOpacitySurface;
    info.mulFlags = 0;
    sprite.CreateTargetSprite(info);
    QLGeoBoundingBox2D source, destination;
    if (sprite.GenerateBlitBox(view, zoom, source, destination))
        mpDrawManager->BlitAlpha(mulColourSurface, &source, surface, &destination, mulOpacitySurface, 0x101);
    return 0;
}
