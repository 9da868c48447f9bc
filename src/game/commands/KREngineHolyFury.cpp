// The debugging strike: in the view mode, with the debug option and the
// strike mode on, lightning strikes the actor under the pointer.
#include "game/actors/KRElementActor.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/level/KREngine.h"
#include "game/level/KRthunder.h"
#include "game/sound/KRSound.h"
#include "game/sound/KRSoundSource.h"
#include "game/sprite/KRSprite.h"

namespace {
constexpr uint32_t kHolyFuryDeadPosture = 14;
constexpr uint16_t kHolyFuryBlow = 1000;
constexpr uint32_t kHolyFuryThunderSample = 112;
constexpr uint16_t kHolyFuryNearRadius = 300;
constexpr uint16_t kHolyFuryFarRadius = 1500;
}  // namespace

void KREngine::ThouShaltFeelTheHolyFuryOfThyLord(KRElementActor* actor) {
    // The sprite supplies both the posture and the point, so an actor without one cannot be
    // struck.
    if (actor == nullptr || actor->mpSprite == nullptr) return;
    if (actor->mpSprite->mulPosture == kHolyFuryDeadPosture || (actor->mulType & 0x1F) == 7 ||
        actor == mpLastStruck)
        return;
    // Remembering the actor stops a repeat on every call while the pointer rests on it. Striking
    // another actor makes the first one eligible again.
    mpLastStruck = actor;
    // One copy of the position serves the flash, the blow and the thunder, so all three share the
    // same place.
    const QLGeoPoint2D point = actor->mpSprite->mPositionMap;
    auto* flash = new KRthunder;
    flash->mPoint = point;
    mlistThunder.InsertLast(flash);
    // Without a manager the flash still appears, but no blow lands.
    if (KRSequenceManager* manager = mpSequenceManager.get()) {
        auto* blow = new KRSequenceElement;
        blow->AsPhysicsOperation(1, KRcommandBullet, actor, point, nullptr, kHolyFuryBlow,
                                 kHolyFuryBlow, 0, 0);
        manager->LaunchSequenceElement(blow);
    }
    if (mpSound != nullptr && mpSound->mbActive) {
        auto* thunder = new KRSoundSource;
        thunder->mulKind = KRsoundSourceOnceThenDeleted;
        thunder->mulSampleID = kHolyFuryThunderSample;
        thunder->mvectorPoints.push_back(point);
        // The volume is full for the near radius of 300 and zero for the far radius of 1500.
        thunder->muwNearRadius = kHolyFuryNearRadius;
        thunder->muwFarRadius = kHolyFuryFarRadius;
        thunder->muwNearVolume = KRSoundSource::kMaxVolume;
        thunder->muwFarVolume = 0;
        // The source is filled in completely, then registered, and only then activated.
        mpSound->CreateSoundSource(thunder);
        mpSound->ActivateSoundSource(thunder);
    }
}
