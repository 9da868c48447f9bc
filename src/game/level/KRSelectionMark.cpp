#include "game/level/KRSelectionMark.h"

#include "engine/QLArray.h"
#include "engine/QLDrawManager.h"
#include "game/sprite/KRFrameHolder.h"
#include "game/sprite/KRSprite.h"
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
    if (mpFrameHolder == nullptr) mpFrameHolder = KRFrameHolder::mpFrameHolder;
    if (mpFrameHolder == nullptr || resources == nullptr) return 0;
    QLArray<QLGeoVector2D> offsets;
    uint16_t count = 0;
    muwFirstFrame = mpFrameHolder->AddRowFromResource(resources, kCollection, count, offsets);
    muwFrameCount = count;
    if (count == 0 || mpDrawManager == nullptr) return 0;
    const uint16_t width = mpFrameHolder->GetSpriteWidth(muwFirstFrame);
    const uint16_t height = mpFrameHolder->GetSpriteHeight(muwFirstFrame);
    if (mulColourSurface != 0) mpDrawManager->DeleteSurface(mulColourSurface);
    if (mulOpacitySurface != 0) mpDrawManager->DeleteSurface(mulOpacitySurface);
    mulColourSurface = mpDrawManager->CreateSurface(width, height, 16);
    mulOpacitySurface = mpDrawManager->CreateSurface(width, height, 16);
    const float halfX = width * 0.5f;
    const float halfY = height * 0.5f;
    mpSprite->mboxScreen = QLGeoBoundingBox2D(-halfX, -halfY, halfX, halfY);
    return 0;
}
