#include "game/objects/KRPowderMark.h"

#include "engine/QLArray.h"
#include "engine/QLDrawManager.h"
#include "game/level/KRManagerFactory.h"
#include "game/sprite/KRFrameHolder.h"
#include "game/sprite/KRSprite.h"

namespace {
// Each mark shows one frame for as long as its state lasts.
constexpr uint16_t kFrameDuration = 2;
constexpr uint16_t kFrameStep = 0;
}  // namespace

KRPowderMark* KRPowderMark::mpPowderMark = nullptr;

KRPowderMark::KRPowderMark()
    : mpSprite(new KRSprite), mpDrawManager(QLDrawManager::mpDrawManager), mpFrameHolder(KRFrameHolder::mpFrameHolder) {
    mpPowderMark = this;
}

KRPowderMark::~KRPowderMark() {
    if (mulDrawSurface != kNoSurface && mpDrawManager != nullptr) mpDrawManager->DeleteSurface(mulDrawSurface);
    delete mpSprite;
    if (mpPowderMark == this) mpPowderMark = nullptr;
}

int KRPowderMark::LoadFromResource(QLResourceManager* resources) {
    if (mpFrameHolder == nullptr) mpFrameHolder = KRFrameHolder::mpFrameHolder;
    if (mpFrameHolder == nullptr || resources == nullptr) return 0;
    QLArray<QLGeoVector2D> offsets;
    uint16_t count = 0;
    const uint16_t first = mpFrameHolder->AddRowFromResource(resources, kCollection, count, offsets);
    if (count == 0) return 0;
    mpSprite->mpFrameHolder = mpFrameHolder;
    mpSprite->InitializeScriptFromLoadedFrame(first, count, kFrameDuration, kFrameStep, offsets);
    if (mpDrawManager != nullptr) {
        if (mulDrawSurface != kNoSurface) mpDrawManager->DeleteSurface(mulDrawSurface);
        const uint32_t surface = mpDrawManager->CreateSurface(mpSprite->muwMaxWidth, mpSprite->muwMaxHeight, 16);
        mulDrawSurface = surface != 0 ? surface : kNoSurface;
    }
    const float halfX = mpFrameHolder->GetSpriteWidth(first) * 0.5f;
    const float halfY = mpFrameHolder->GetSpriteHeight(first) * 0.5f;
    mpSprite->mMoveBox = QLGeoBoundingBox2D(-halfX, -halfY, halfX, halfY);
    mpSprite->mHotSpot = QLGeoVector2D(halfX, halfY);
    return 0;
}

void KRPowderMark::RegisterEngineCreator() { KRManagerFactory::Register<KRPowderMarkInterface, KRPowderMark>(); }
