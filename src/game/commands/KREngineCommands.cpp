// The engine's commands that sequence elements carry: camera moves and
// jumps, zoom, waits, dialogues, cut-scenes, the user lock, the thunder.
// The engine declares them in level/; they are carried out here, above
// the actors whose elements they end.
#include "game/actors/KRElementActor.h"
#include "game/actors/KRSequenceElement.h"
#include "game/level/KRChange.h"
#include "game/level/KREngine.h"
#include "game/sound/KRSound.h"
#include "game/sound/KRSoundSource.h"
#include "game/sprite/KRSprite.h"

namespace {
// The thunder's rumble: heard everywhere, once, then gone.
constexpr uint32_t kThunderSample = 112;
}  // namespace

void KREngine::ExecuteWaitCommand(KRSequenceElement* element) {
    // It stays running; the tick counts its value down and finishes it.
    mlstTimedElements.InsertLast(element);
}

void KREngine::ExecuteThunderCommand(KRSequenceElement* element) {
    if (mpSound != nullptr && mpSound->mbActive) {
        auto* source = new KRSoundSource;
        source->mulKind = KRsoundSourceOnceThenDeleted;
        source->mulSampleID = kThunderSample;
        source->mbAmbient = 1;
        source->muwNearVolume = KRSoundSource::kMaxVolume;
        source->muwFarVolume = KRSoundSource::kMaxVolume;
        mpSound->CreateSoundSource(source);
        mpSound->ActivateSoundSource(source);
    }
    // The NPCs' deafness from the thunder comes with their hearing.
    element->SetState(KRsequenceStateDone, 1);
}

void KREngine::PerformExecuteCommand(KRSequenceElement* element) {
    if (element == nullptr) return;
    switch (element->meCommand) {
        case KRcommandWait:
            ExecuteWaitCommand(element);
            break;
        case KRcommandThunder:
            ExecuteThunderCommand(element);
            break;
        default:
            // The other commands come with the player's commands; until
            // then an element keeps its state, as an unknown one does.
            break;
    }
}

bool KREngine::StateChange(KRstate state) {
    switch (state) {
        case KRstateBeaconHidden: mBeacon.SetActive(false); return true;
        case KRstateBeaconNext: mpWatchCandidate = mBeacon.GetNextCandidate(); return true;
        case KRstateBeaconPrevious: mpWatchCandidate = mBeacon.GetPreviousCandidate(); return true;
        case KRstateFollowing: SelectFollowElement(mpLastFollowed); return true;
        case KRstateFollowOff: mbFollow = 0; return true;
        case KRstateNothing: return true;
        case KRstateClearBeaconAndFollow:
            mpWatchCandidate = nullptr;
            mbFollow = 0;
            return true;
        case KRstateClearWatchPlaced: mbWatchAim = 0; return true;
        default: return false;
    }
}

void KREngine::SelectFollowElement(KRElementActor* actor) {
    if (actor == nullptr) {
        mbFollow = 0;
        return;
    }
    const KRSprite* sprite = actor->mpSprite;
    if (sprite == nullptr || sprite->mulPosture == KRpostureDead || actor->IsUnconscious()) return;
    const QLGeoPoint2D view = mpointView;
    const QLGeoBoundingBox2D box(view, QLGeoPoint2D(view.x + mvViewSize.x / mfZoom,
                                                    view.y + (mvViewSize.y - kBottomBand) / mfZoom));
    mpFollowed = actor;
    mTitbits.AddTitbit(QLGeoPoint3D(sprite->mPosition3D.x, sprite->mPosition3D.y, sprite->mPosition3D.z),
                       sprite->muwLevel, KRtitbitLock, actor, 0, nullptr, false, 0);
    mpLastFollowed = actor;
    const QLGeoPoint2D map = actor->GetMapPoint();
    if (!box.IsInside_p(map)) StateCenterOn(actor);
    mpointFollowAnchor = QLGeoPoint2D((map.x - mpointView.x) * mfZoom, (map.y - mpointView.y) * mfZoom);
    mbFollow = 1;
    muwFollowCountdown = 0;
}

uint16_t KREngine::PerformProcessChange(const KRChange* chain, const QLGeoBoundingBox2D&, const KRrawInput&, float) {
    KRSound* sound = mpSound != nullptr ? mpSound : KRSound::mpSound;
    uint16_t walked = 0;
    for (const KRChange* change = chain; change != nullptr; change = change->GetNextElement()) {
        ++walked;
        switch (change->mulKind) {
            case KRChange::kKindPointer:
                muwMousePointer = change->muwPointer;
                break;
            case KRChange::kKindSoundStart:
                if (sound == nullptr) break;
                if (change->mbAtPoint) {
                    sound->PlayFx(change->muwSound, change->mpointSound, change->mulMaterial);
                } else if (change->mpSoundSource != nullptr) {
                    sound->CreateSoundSource(change->mpSoundSource);
                    sound->ActivateSoundSource(change->mpSoundSource);
                }
                break;
            case KRChange::kKindSoundStop:
                if (sound != nullptr && !change->mbAtPoint && change->mpSoundSource != nullptr)
                    sound->DeleteSoundSource(change->mpSoundSource);
                break;
            default:
                break;
        }
    }
    return walked;
}
