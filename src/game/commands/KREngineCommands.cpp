// The engine's commands that sequence elements carry: camera moves and
// jumps, zoom, follow, waits, dialogues, cut-scenes, the user lock, the
// characters' availability, the thunder.
// The engine declares them in level/; they are carried out here, above
// the actors whose elements they end.
#include "game/KRPlaceLog.h"
#include "game/actors/KRElementActor.h"
#include "game/actors/KRSequenceElement.h"
#include "game/characters/KRElementActorPC.h"
#include "game/level/KRChange.h"
#include "game/level/KRElementActorNPCInterface.h"
#include "game/level/KRElementActorPCInterface.h"
#include "game/level/KREngine.h"
#include "game/scripting/KRScript.h"
#include "game/sound/KRSound.h"
#include "game/sound/KRSoundSource.h"
#include "game/spatial/KRposition.h"
#include "game/sprite/KRSprite.h"

namespace {
// The thunder's rumble: heard everywhere, once, then gone.
constexpr uint32_t kThunderSample = 112;
// A sequence camera travel's speed factor.
constexpr float kSequenceCameraFactor = 2.0f;

// Ends an element within the call that executes it; a wait, a dialogue that plays and a camera
// move that travels stay open and are ended later.
void Done(KRSequenceElement* element) { element->SetState(KRsequenceStateDone, 1); }

// The bit LockUser keeps for a character, by its kind code (the type's
// high byte: 1 Brannock, 2 Pellam, 3 Tobin, 4 Ysolde, 5 Quintaro, 6 Lirae).
uint8_t LockBit(const KRElementActorPC* character) {
    // Not in step with the kind code: Pellam (2) has bit 4 and Tobin (3) has bit 2. LockUser
    // writes and reads its mask through this table, so the entries must stay distinct single bits.
    static constexpr uint8_t kBits[7] = {0, 1, 4, 2, 8, 16, 32};
    // Takes the second lowest byte of mulType: 0x0305 gives kind 3, hence Tobin's bit 2. Kind 0
    // and kinds from 7 up give no bit, and such a character would not come back at the unlock.
    const uint32_t kind = (character->mulType >> 8) & 0xFF;
    return kind < 7 ? kBits[kind] : 0;
}
}  // namespace

void KREngine::ExecuteWaitCommand(KRSequenceElement* element) {
    // It stays running; the tick counts its value down and finishes it.
    mlstTimedElements.InsertLast(element);
}

void KREngine::ExecuteThunderCommand(KRSequenceElement* element) {
    // Without active sound the rumble is left out, but the noise below is still made and the
    // element still ends, so the sequence does not hang on the sound system.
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
    // A bang: it deafens the NPCs rather than being heard.
    KRElementActorNPCInterface::MakeNoise(19, KRposition(), 0.0f, nullptr);
    element->SetState(KRsequenceStateDone, 1);
}

// An immediate command ends its element before returning. A travelling camera leaves it in
// mpCameraWaiter, a wait in mlstTimedElements and a dialogue in mDialogue; an element left open
// has to stay reachable from one of these, or nothing could end it and its sequence would stall.
void KREngine::PerformExecuteCommand(KRSequenceElement* element) {
    if (element == nullptr) return;
    switch (static_cast<uint32_t>(element->meCommand)) {
        case KRcommandLockUser:
            LockUser(true);
            Done(element);
            break;
        case KRcommandUnlockUser:
            LockUser(false);
            Done(element);
            break;
        case KRcommandCameraMove: {
            // mpCameraWaiter has room for one element, so the element of an earlier move is
            // released before a new command takes over the camera. The other camera commands below
            // begin the same way.
            ReleaseCameraWaiter();
            const QLGeoPoint2D goal = KRScript::CheckLocationIsValidForCamera(element->mPoint);
            if (mbSkip) {
                // A skipped cut-scene does not wait for its camera.
                mpointView = goal;
                mbViewValid = 0;
                Done(element);
                break;
            }
            mbFollow = 0;
            // The centre keeps the element's own point, while the travel goal is the point after
            // the camera check; the two differ whenever that check alters it.
            mpointCameraTargetCentre = element->mPoint;
            mpointCameraTarget = goal;
            muwCameraSpeed = element->muwParameter1;
            mfCameraTravelSpeed = kSequenceCameraFactor;
            mpCameraWaiter = element;
            break;
        }
        case KRcommandCameraJump:
            ReleaseCameraWaiter();
            mbFollow = 0;
            mpointView = KRScript::CheckLocationIsValidForCamera(element->mPoint);
            mbViewValid = 0;
            Done(element);
            break;
        case KRcommandZoom:
            ReleaseCameraWaiter();
            mfZoomRequested = element->mfDistance;
            Done(element);
            break;
        case KRcommandWait:
            ExecuteWaitCommand(element);
            break;
        case KRcommandDialogue:
            ExecuteDialogueCommand(element);
            break;
        case KRcommandBriefingStart:
            // The lock comes first, so the selection is already emptied and kept as bits in
            // mubLockedSelection when the snapshot and the saved state are made.
            LockUser(true);
            mbCutScene = 1;
            mbDisplayEnabled = 0;
            Done(element);
            PerformSnapshot();
            SaveStateBeforeBriefing();
            KRPlaceLog::Briefing(mstrLevelName, true);
            break;
        case KRcommandBriefingEnd:
            // The selection comes back as it was before the cut-scene.
            mbViewValid = 0;
            mbSkip = 0;
            LockUser(false);
            mbCutScene = 0;
            mbDisplayEnabled = 1;
            mbCutSceneEnded = 1;
            Done(element);
            KRPlaceLog::Briefing(mstrLevelName, false);
            break;
        case KRcommandCameraFollow:
            ReleaseCameraWaiter();
            // A command without a target passes null, which switches the follow off instead of
            // choosing an actor.
            SelectFollowElement(element->mpTarget != nullptr ? element->mpTarget->AsActor() : nullptr);
            // SelectFollowElement adds a lock titbit to the actor it follows, so the removal has
            // to come after it.
            mTitbits.RemoveLock();
            Done(element);
            break;
        case KRcommandCameraFree:
            ReleaseCameraWaiter();
            mbFollow = 0;
            Done(element);
            break;
        case KRcommandActionAvailable: {
            // The byte of a skill the game has (0 to 5); another changes
            // nothing.
            auto* character = dynamic_cast<KRElementActorPC*>(element->mpSubject);
            // The cast gives null for a missing subject or one that is no player character; the
            // element is done all the same.
            if (character != nullptr && element->mulValue < KRElementActorPC::kActions)
                character->marrayActionAvailable[element->mulValue] = element->mbOptionA;
            Done(element);
            break;
        }
        case KRcommandCharacterAvailable:
            if (element->mpSubject != nullptr) element->mpSubject->mbInPlay = element->mbOptionA;
            Done(element);
            break;
        case KRcommandThunder:
            ExecuteThunderCommand(element);
            break;
        default:
            // Another command keeps its state.
            break;
    }
}

void KREngine::ExecuteDialogueCommand(KRSequenceElement* element) {
    if (mbSkip) {
        Done(element);
        return;
    }
    if (!mDialogue.PreparePlayDialogue(element->mulValue)) {
        // Reported; a dialogue that cannot play must not hold up the
        // cut-scene.
        Done(element);
        return;
    }
    // An element still held by a dialogue replaced now is over.
    if (KRSequenceElementInterface* previous = mDialogue.mpSequenceElement) {
        // The slot is emptied before the old element ends, so code run by that state change no
        // longer finds it there.
        mDialogue.mpSequenceElement = nullptr;
        previous->SetState(KRsequenceStateDone, 1);
    }
    mDialogue.mpSequenceElement = element;
}

void KREngine::LockUser(bool lock) {
    // A repeated lock must stop here: the selection is empty by then, and a second pass would
    // reset the mask to 0 and lose who was selected.
    if ((mbUserLocked != 0) == lock) return;
    if (lock) {
        mubLockedSelection = 0;
        // The loop ends because StateUnSelectActor takes the character out of mlistSelection. The
        // bit is noted before that call: Pellam and Tobin selected give 4 | 2 = 6.
        while (!mlistSelection.IsEmpty()) {
            KRElementActorPC* character = mlistSelection[0];
            mubLockedSelection |= LockBit(character);
            StateUnSelectActor(character);
        }
        mbUserLocked = 1;
        return;
    }
    while (!mlistSelection.IsEmpty()) mlistSelection.DeleteFirst();
    // Rebuilds in this fixed order, not in the order of selection: with mask 6 Pellam comes first,
    // then Tobin, who also becomes mpLastSelected. With mask 0 mpLastSelected keeps its value.
    for (KRElementActorPC* character : {mpBrannock, mpPellam, mpTobin, mpYsolde, mpQuintaro, mpLirae})
        if (character != nullptr && (mubLockedSelection & LockBit(character)) != 0) {
            mlistSelection.InsertLast(character);
            mpLastSelected = character;
        }
    mbMultiSelection = mlistSelection.Count() > 1 ? 1 : 0;
    mbUserLocked = 0;
}

void KREngine::StateRestituteActions(KRElementActorPC* character) {
    if (const KRElementActorPCInterface* facts = KRElementActorPCInterfaceOf(character))
        muwCurrentAction = facts->GetSavedAction();
}

bool KREngine::StateChange(KRstate state) {
    // The result tells whether the state is one handled here; KRstateNothing changes nothing and
    // still counts as handled.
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
    // An actor that is dead, unconscious or without a sprite is refused and the present follow
    // goes on, unlike null above, which ends it.
    if (sprite == nullptr || sprite->mulPosture == KRpostureDead || actor->IsUnconscious()) return;
    const QLGeoPoint2D view = mpointView;
    // The visible part of the map is the screen size divided by the zoom, less the band at the
    // bottom: a width of 800 at zoom 2 covers 400 map units.
    const QLGeoBoundingBox2D box(view, QLGeoPoint2D(view.x + mvViewSize.x / mfZoom,
                                                    view.y + (mvViewSize.y - kBottomBand) / mfZoom));
    mpFollowed = actor;
    mTitbits.AddTitbit(QLGeoPoint3D(sprite->mPosition3D.x, sprite->mPosition3D.y, sprite->mPosition3D.z),
                       sprite->muwLevel, KRtitbitLock, actor, 0, nullptr, false, 0);
    mpLastFollowed = actor;
    const QLGeoPoint2D map = actor->GetMapPoint();
    if (!box.IsInside_p(map)) StateCenterOn(actor);
    // The actor's place on the screen, taken from mpointView after StateCenterOn has had its turn,
    // not from the copy made above. With the actor at x 500, the view at x 300 and zoom 2, the
    // anchor's x is (500 - 300) * 2 = 400.
    mpointFollowAnchor = QLGeoPoint2D((map.x - mpointView.x) * mfZoom, (map.y - mpointView.y) * mfZoom);
    mbFollow = 1;
    muwFollowCountdown = 0;
}

uint16_t KREngine::PerformProcessChange(const KRChange* chain, const QLGeoBoundingBox2D&, const KRrawInput&, float) {
    KRSound* sound = mpSound != nullptr ? mpSound : KRSound::mpSound;
    uint16_t walked = 0;
    for (const KRChange* change = chain; change != nullptr; change = change->GetNextElement()) {
        // Counted before the kind is looked at, so unknown kinds are in the result too: two
        // pointer changes and an unknown one return 3, and the later pointer is the one that
        // stays.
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
                // A change at a point started a one-off effect and names no source, so a stop acts
                // on changes that carry a source.
                if (sound != nullptr && !change->mbAtPoint && change->mpSoundSource != nullptr)
                    sound->DeleteSoundSource(change->mpSoundSource, "A sound-stop change");
                break;
            default:
                break;
        }
    }
    return walked;
}
