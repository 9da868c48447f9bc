// The skills used at arm's length: Brannock's stab and punch, Ysolde's
// kick, Tobin's rope, Pellam's healing, Lirae's animal sent at a target,
// and the skills a character works on itself (Quintaro's siesta and
// turning punch, Ysolde's charm, Lirae's whistle). Each walks its
// character up to the target with the command for the arrival, acts at
// once when the target already stands in reach, or records the lot as
// the owner's quick action.
#include "game/KRheroRemark.h"
#include "game/actors/KRElementActorAnimal.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/characters/KRElementActorPC.h"
#include "game/level/KRElementActorPCInterface.h"
#include "game/level/KRaction.h"
#include "game/level/KRElement.h"
#include "game/level/KREngine.h"
#include "game/level/KRrawInput.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/sprite/KRSprite.h"
#include "game/sprite/KRTitbits.h"

namespace {

// The animations whose reach the walks stop at.
constexpr uint32_t kCloseAnimationStab = 35;
constexpr uint32_t kCloseAnimationPunch = 36;
constexpr uint32_t kCloseAnimationTie = 61;
constexpr uint32_t kCloseAnimationKick = 70;
constexpr uint32_t kCloseAnimationHeal = 111;
constexpr uint32_t kCloseAnimationAnimal = 132;

constexpr uint16_t kCloseMarkerHeal = 1;
constexpr uint16_t kCloseMarkerStab = 5;
constexpr uint16_t kCloseMarkerAnimal = 12;
constexpr uint16_t kCloseMarkerKick = 15;
constexpr uint16_t kCloseMarkerPunch = 16;
constexpr uint16_t kCloseMarkerTie = 34;
constexpr uint16_t kCloseMarkerTurnHit = 41;
constexpr uint16_t kCloseMarkerSiesta = 42;
constexpr uint16_t kCloseMarkerSeduce = 43;

// Ticks the victim of a stab or kick holds still; a horse waits longer,
// a patient longer still.
constexpr uint32_t kCloseHoldVictim = 5;
constexpr uint32_t kCloseHoldHorse = 10;
constexpr uint32_t kClosePatientHold = 20;
// Where a punch stops short of a rider or horse, and of a body lying.
constexpr float kClosePunchRider = 30.0f;
constexpr float kClosePunchLying = 20.0f;
// A character is in reach when its action point lies this near.
constexpr float kCloseReach = 5.0f;
// Given to Stop when an owner is halted after recording and when Lirae's animal is called back.
constexpr int32_t kCloseStopPriority = 8;
// Quintaro asleep, Ysolde charming.
constexpr uint32_t kCloseSiestaKinds[] = {83, 84};
constexpr uint32_t kCloseSeduceKinds[] = {73, 74};

// Converts the sprite's position vector into the point type that the titbits take; the element
// must have a sprite.
QLGeoPoint3D ClosePositionOf(const KRElement& element) {
    const QLGeoVector3D& p = element.mpSprite->mPosition3D;
    return QLGeoPoint3D(p.x, p.y, p.z);
}

// The character's sprite point plus its animation's point in the
// direction of the target; the sprite point alone where the sprite has
// no such row.
QLGeoPoint2D CloseActionPoint(const KRElement& character, const KRElement& target, uint32_t animation) {
    const KRSprite& sprite = *character.mpSprite;
    const QLGeoVector2D toward(target.mpSprite->mPositionMap.x - sprite.mPositionMap.x,
                               target.mpSprite->mPositionMap.y - sprite.mPositionMap.y);
    // The direction serves as a row offset, since the rows of an animation follow one another by
    // direction: with a first row of 40 and direction 3, the point is read from row 43.
    const int direction = toward.GetSector0to15(1.0f);
    const QLArray<uint16_t>& table = sprite.marrayRowOfAnimation;
    // The range test must stand before the lookup, as the animation number indexes the table
    // directly.
    if (animation >= static_cast<uint32_t>(table.Count()) || table[animation] == KRSprite::kNoRow)
        return sprite.mPositionSprite;
    const uint32_t row = table[animation] + static_cast<uint32_t>(direction);
    // A valid first row does not prove that the row for this direction exists, so the sum is
    // checked as well.
    if (row >= static_cast<uint32_t>(sprite.GetRows().Count())) return sprite.mPositionSprite;
    return sprite.mPositionSprite + QLGeoVector2D(sprite.GetPoint(static_cast<uint16_t>(row)));
}

// The sprite's current special point; its map point without a row.
QLGeoPoint2D CloseCurrentPointMap(const KRSprite& sprite) {
    return sprite.muwRow < sprite.GetRows().Count() ? sprite.GetCurrentPointMap() : sprite.mPositionMap;
}

// Measures from where the animation would act to the target's map point. With the action point at
// (103, 204) and the target at (100, 200) the distance is exactly 5 and still in reach; at (104,
// 204) it is about 5.7 and the character has to walk.
bool CloseInPlace(const KRElement& character, const KRElement& target, uint32_t animation) {
    const QLGeoPoint2D at = CloseActionPoint(character, target, animation);
    return (at - target.mpSprite->mPositionMap).Norm() <= kCloseReach;
}

// Appends the element while it is still blank and returns it for the caller to fill in. CloseQuick
// and CloseInteraction do it the other way round, filling first.
KRSequenceElement* CloseAppend(KRSequence* sequence) {
    auto* element = new KRSequenceElement;
    element->AppendToSequence(sequence);
    return element;
}

void CloseQuick(KRSequence* sequence, uint16_t step, KRcommand command, KRElement* subject, uint32_t value = 0) {
    auto* element = new KRSequenceElement;
    element->AsQuickSequence(step, command, subject, value, false, KRSequenceElement::kNoAnimation, false);
    element->AppendToSequence(sequence);
}

void CloseInteraction(KRSequence* sequence, uint16_t step, KRcommand command, KRElement* subject, KRElement* target,
                      uint16_t p1 = 0, uint16_t p2 = 0) {
    auto* element = new KRSequenceElement;
    element->AsInteraction(step, command, subject, target, p1, p2, 0);
    element->AppendToSequence(sequence);
}

// A null character counts as doing neither, so callers can pass a member such as mpQuintaro
// untested.
bool CloseKindIsOneOf(const KRElementActorPC* character, const uint32_t (&kinds)[2]) {
    if (character == nullptr) return false;
    const uint32_t kind = character->GetCurrentAction();
    return kind == kinds[0] || kind == kinds[1];
}

// Only actors can lie; for other elements the sprite is not even looked at.
bool CloseIsLying(KRElement* element) {
    return element->AsActor() != nullptr && element->mpSprite->mulPosture == KRpostureLying;
}

// All four low bits must be set: a type of 31 passes, 30 does not. The healing search uses this as
// its filter.
bool CloseIsSquadMember(const KRElement* element) { return (element->mulType & 15) == 15; }

}  // namespace

// Does the stab, the kick and the punch. The striker is the first selected character and performs
// the act; the owner is the one the skill belongs to, who speaks the remarks and keeps the quick
// action. A target in reach is struck where it stands; otherwise the striker seeks it, with the
// strike as the arrival. A stab aimed at a horse branches off early and ends in tying the horse
// instead.
int KREngine::CloseContactStrike(KRrawInput& input, const QLGeoPoint2D& point, KRElementActorPC* owner, KRfocus mode,
                                 uint32_t animation, uint32_t command, uint16_t marker, bool acknowledgeInPlace) {
    KRElementActorPC* striker = FirstSelected();
    if (striker == nullptr) return 0;
    // Stands before the target search, so a double click that only runs leaves the remembered
    // target alone.
    if (SkillOnlyRuns(input, owner)) return 0;
    const bool recording = input.mubRecording != 0;
    const uint32_t gait = SkillGait(input);
    KRElement* target = FindSkillTarget(input, point, mode, true);
    // While the button stays down on one target, only the first call gets past this line, so one
    // press gives one strike.
    if (target == nullptr || IsRepeatedLongPress(input, target)) return 0;
    // The quick action needs somebody to keep it, so the striker stands in when the owner is not
    // there.
    KRElementActorPC* keeper = owner != nullptr ? owner : striker;
    // KREngine declares the command as its number.
    const auto strike = static_cast<KRcommand>(command);
    const bool punch = strike == KRcommandPunch;

    if (strike == KRcommandKnifeStab && target->mulType == KRelementTypeHorse) {
        const float distance = SkillActionDistance(striker, kCloseAnimationStab);
        if (!recording) {
            if (auto* horse = dynamic_cast<KRElementActorHorse*>(target)) horse->mbWaiting = 1;
            const KRSprite &from = *striker->mpSprite, &to = *target->mpSprite;
            auto* sequence = new KRSequence;
            uint16_t step = 1;
            // The walk aims at the horse's current special point, which falls back to its map
            // position when the sprite has no valid row.
            const bool built = sequence->AppendMoveToSequence(step, striker, gait, from.mPositionMap, from.mpSector,
                                                              from.muwLevel, CloseCurrentPointMap(to), to.mpSector,
                                                              to.muwLevel, target, distance, false, false);
            // The tying takes the step number after the move. If no way was found it is left out,
            // and LaunchSkill deletes the empty attempt and refuses.
            if (built) CloseInteraction(sequence, step, KRcommandTieHorse, striker, target);
            LaunchSkill(owner, sequence, built);
            return 0;
        }
        auto* after = new KRSequence;
        // In a recorded order the horse is kept in place by an idle of 10 ticks in the arrival,
        // where the launched order sets mbWaiting on it.
        AppendHoldStill(after, 1, target, kCloseHoldHorse);
        CloseInteraction(after, 1, KRcommandTieHorse, striker, target);
        KRSequence* sequence = BuildSkillSeek(input, striker, target, gait, distance, after, keeper);
        // The disarm flag is false because the owner is to be stopped first; EndActionMode then
        // follows by hand.
        StoreSkillQuickAction(input, keeper, sequence, marker, target, ClosePositionOf(*target),
                              target->mpSprite->muwLevel, false);
        if (owner != nullptr) owner->Stop(kCloseStopPriority, false);
        EndActionMode(input);
        return 0;
    }

    // A punch leaves the target free; a stab or kick holds it still.
    const bool lying = CloseIsLying(target);
    // A lying target is not punched from where the striker stands, even in reach; it takes the
    // walk below with its own stop distance. A recorded strike takes the walk too, since both
    // figures may have moved by the time it is played.
    if (!recording && CloseInPlace(*striker, *target, animation) && !(punch && lying)) {
        auto* sequence = new KRSequence;
        if (!punch) AppendHoldStill(sequence, 1, target, kCloseHoldVictim);
        CloseInteraction(sequence, 1, strike, striker, target);
        // Only the kick asks for a spoken acknowledgement here; stab and punch in reach stay
        // silent.
        LaunchSkill(owner, sequence, true, acknowledgeInPlace);
        return 0;
    }

    auto* after = new KRSequence;
    float distance = SkillActionDistance(striker, animation);
    if (punch) {
        const bool brannock = striker->mulType == KRelementTypeBrannock;
        // The pair of values depends on who strikes, not on who owns the skill: 5 and 20 for
        // Brannock, 10 and 25 for another striker.
        CloseInteraction(after, 1, strike, striker, target, brannock ? 5 : 10, brannock ? 20 : 25);
        // Null for an element that is not an actor, so riding is asked only of actors. Horse and
        // rider are tested before lying and therefore win with 30; a lying body gets 20, and the
        // rest keep the distance of the animation.
        KRElementActor* actor = target->AsActor();
        if (target->mulType == KRelementTypeHorse || (actor != nullptr && actor->IsRiding()))
            distance = kClosePunchRider;
        else if (lying)
            distance = kClosePunchLying;
    } else {
        AppendHoldStill(after, 1, target, kCloseHoldVictim);
        CloseInteraction(after, 1, strike, striker, target);
    }
    // The punch's arrival is the owner's to keep; the stab's and kick's the striker's.
    KRSequence* sequence = BuildSkillSeek(input, striker, target, gait, distance, after, punch ? keeper : striker);
    if (!recording) {
        LaunchSkill(owner, sequence, true);
        return 0;
    }
    StoreSkillQuickAction(input, keeper, sequence, marker, target, ClosePositionOf(*target), target->mpSprite->muwLevel,
                          false);
    if (owner != nullptr) owner->Stop(kCloseStopPriority, false);
    EndActionMode(input);
    return 0;
}

int KREngine::ManageInputActionKnife(KRrawInput& input, const QLGeoPoint2D& point) {
    return CloseContactStrike(input, point, mpBrannock, KRfocusKnifeStab, kCloseAnimationStab, KRcommandKnifeStab,
                              kCloseMarkerStab, false);
}

int KREngine::ManageInputActionKicking(KRrawInput& input, const QLGeoPoint2D& point) {
    return CloseContactStrike(input, point, mpYsolde, KRfocusHit, kCloseAnimationKick, KRcommandKick,
                              kCloseMarkerKick, true);
}

int KREngine::ManageInputActionHit(KRrawInput& input, const QLGeoPoint2D& point) {
    return CloseContactStrike(input, point, mpBrannock, KRfocusGeneral, kCloseAnimationPunch, KRcommandPunch,
                              kCloseMarkerPunch, false);
}

// The first selected character does the healing, while Pellam, if present, speaks and keeps the
// quick action. The arrival holds the patient still, heals, and gets an unconscious patient up.
int KREngine::ManageInputActionHeal(KRrawInput& input, const QLGeoPoint2D& point) {
    KRElementActorPC* healer = FirstSelected();
    if (healer == nullptr) return 0;
    if (SkillOnlyRuns(input, mpPellam)) return 0;
    const bool recording = input.mubRecording != 0;
    const uint32_t gait = SkillGait(input);
    KRElement* found = nullptr;
    // The same rule as in FindSkillTarget, repeated here because this search needs the squad
    // filter: the second click of a recorded double click keeps the patient of the first.
    if (recording && IsDoubleClick(input) && mpRememberedTarget != nullptr)
        found = mpRememberedTarget;
    else
        found = FindFocusable(point, healer, static_cast<KRfocus>(recording ? 16 : 10), &CloseIsSquadMember);
    KRElementActorPC* patient = KRElementActorPCOf(found);
    if (patient == nullptr) {
        // Both memories go, so neither a later double click nor a long press is matched against an
        // earlier patient.
        ForgetSkillTargets();
        return 0;
    }
    mpRememberedTarget = found;
    if (IsRepeatedLongPress(input, found)) return 0;
    // A patient without life points is turned away only when the healing would start now. It can
    // still be recorded, as the patient's state may change before it is played.
    if (!recording && patient->mswLifePoints < 1) return 0;
    // Healing Pellam at once needs neither a walk nor a hold. When recording, he goes through the
    // seek below like the other patients.
    if (!recording && patient == mpPellam) {
        auto* sequence = new KRSequence;
        CloseInteraction(sequence, 1, KRcommandHeal, healer, mpPellam);
        LaunchSkill(mpPellam, sequence, true, false);
        return 0;
    }
    auto* after = new KRSequence;
    AppendHoldStill(after, 1, patient, kClosePatientHold);
    CloseInteraction(after, 1, KRcommandHeal, healer, patient);
    // Step 2 puts the standing up after the healing in step 1. The flag is read when the order is
    // given, not on arrival.
    if (patient->mbUnconscious) CloseQuick(after, 2, KRcommandStandUp, patient);
    KRElementActorPC* keeper = mpPellam != nullptr ? mpPellam : healer;
    KRSequence* sequence =
        BuildSkillSeek(input, healer, patient, gait, SkillActionDistance(healer, kCloseAnimationHeal), after, keeper);
    if (!recording) {
        LaunchSkill(mpPellam, sequence, true);
        return 0;
    }
    StoreSkillQuickAction(input, keeper, sequence, kCloseMarkerHeal, patient, ClosePositionOf(*patient),
                          patient->mpSprite->muwLevel, false);
    if (mpPellam != nullptr) mpPellam->Stop(kCloseStopPriority, false);
    EndActionMode(input);
    return 0;
}

// Searches the NPC list itself, then demands a free place for Tobin beside the target before it
// launches or records. A launched order walks to that place and ties there; a recorded one seeks
// the target and ties on arrival.
int KREngine::ManageInputActionTie(KRrawInput& input, const QLGeoPoint2D& point) {
    KRElementActorPC* tobin = mpTobin;
    if (tobin == nullptr) return 0;
    if (SkillOnlyRuns(input, tobin)) return 0;
    const bool recording = input.mubRecording != 0;
    const uint32_t gait = SkillGait(input);
    KRElement* target = nullptr;
    // Goes from the end of the list and stops at the first match, so of several NPCs under the
    // pointer the one furthest back in the list is taken.
    for (int i = mlistNPC.Count() - 1; i >= 0 && target == nullptr; --i) {
        KRElement* npc = mlistNPC[i];
        if (npc == nullptr) continue;
        if (recording ? npc->IsFocusable(point, FirstSelected(), static_cast<KRfocus>(0))
                      : npc->IsFocusable(point, nullptr, KRfocusTie))
            target = npc;
    }
    if (target == nullptr) {
        mpDragTarget = nullptr;
        return 0;
    }
    // Tobin must find room for himself beside the one he ties; without it
    // nothing is launched or recorded.
    const KRSprite& at = *target->mpSprite;
    // It is Tobin's box, not the target's, that is moved to the target's map point, because the
    // room is needed for him.
    const QLGeoBoundingBox2D* own = tobin->mpSprite->GetMoveBox(tobin->mpSprite->mulPosture);
    QLGeoBoundingBox2D box = (own != nullptr ? *own : QLGeoBoundingBox2D(0.0f, 0.0f)) + QLGeoVector2D(at.mPositionMap);
    if (mpFastFindGrid == nullptr || !mpFastFindGrid->FindAutorizedPosition(box, at.mPositionMap, at.muwLevel)) {
        tobin->HeroSpeaking(KRheroRemarkNoWay, 0, 255);
        return 0;
    }
    // Only the launched walk uses this spot. The recorded seek follows the target itself, though
    // it too depends on room being found now.
    const QLGeoPoint2D spot = box.GetCenter();
    // Standing after the room test, this stores only a target that Tobin can get next to.
    if (IsRepeatedLongPress(input, target)) return 0;
    const float distance = SkillActionDistance(tobin, kCloseAnimationTie);
    if (recording) {
        auto* after = new KRSequence;
        CloseInteraction(after, 1, KRcommandTieUp, tobin, target);
        // No keeper is named, as Tobin both walks and owns the skill; the arrival is therefore
        // left with him.
        tobin->SetQuickActionSequence(BuildSkillSeek(input, tobin, target, gait, distance, after));
        mTitbits.AddTitbit(ClosePositionOf(*target), at.muwLevel, KRtitbitQuickAction, target, kCloseMarkerTie, tobin,
                           IsDoubleClick(input), 0);
        input.mubRecording = 0;
        EndActionMode(input);
        return 0;
    }
    const KRSprite& from = *tobin->mpSprite;
    auto* sequence = new KRSequence;
    uint16_t step = 1;
    const bool built = sequence->AppendMoveToSequence(step, tobin, gait, from.mPositionMap, from.mpSector, from.muwLevel,
                                                      spot, at.mpSector, at.muwLevel, target, distance, false, false);
    if (built) CloseInteraction(sequence, step, KRcommandTieUp, tobin, target);
    LaunchSkill(tobin, sequence, built);
    return 0;
}

// Step 1 has Lirae send the animal, step 2 has the animal seek the target, and a separate sequence
// says what it does on arrival. A human target makes it act; for another target it eats.
int KREngine::ManageInputActionSorrel(KRrawInput& input, const QLGeoPoint2D& point) {
    KRElementActorPC* lirae = mpLirae;
    // The animal must be with her: once it is out, mbHasAnimal is false and a further click sends
    // nothing.
    if (lirae == nullptr || !lirae->mbHasAnimal || lirae->mpAnimal == nullptr || mlistSelection.Count() == 0) {
        mpDragTarget = nullptr;
        return 0;
    }
    KRElement* target = FindFocusable(point, FirstSelected(), KRfocusMonkey);
    if (target == nullptr) {
        mpDragTarget = nullptr;
        return 0;
    }
    if (IsRepeatedLongPress(input, target)) return 0;
    KRElement* animal = lirae->mpAnimal;
    const bool human = KRElementActorHuman::AsHuman(target) != nullptr;
    auto* sequence = new KRSequence;
    CloseAppend(sequence)->AsPhysicsOperation(1, KRcommandSendAnimal, lirae, point, target,
                                              0, 0, 0, 0);
    // For a human the animal stops at the reach of its animation; for another target the distance
    // is 0, so it goes right up to it.
    CloseAppend(sequence)->AsSeekSequence(2, KRcommandSeek, animal, target, kGaitWalk,
                                          human ? SkillActionDistance(animal, kCloseAnimationAnimal) : 0.0f);
    auto* after = new KRSequence;
    CloseInteraction(after, 1, human ? KRcommandAnimalAct : KRcommandAnimalEat, animal, target);
    if (!input.mubRecording) {
        // The arrival belongs to the animal, which does the walking. If it is no actor nobody can
        // take the sequence, so it is freed here.
        if (KRElementActor* actor = animal->AsActor()) actor->SetPostSeekSequence(after);
        else delete after;
        LaunchSkill(lirae, sequence, true);
        return 0;
    }
    // When recording, the arrival stays with Lirae, who keeps the quick action, and not with the
    // animal.
    lirae->SetPostQuickSeekSequence(after);
    // The titbit is tied to a human target. Otherwise it gets no element and is set at the clicked
    // point, converted to 3D when there is a grid.
    if (human) {
        StoreSkillQuickAction(input, lirae, sequence, kCloseMarkerAnimal, target, ClosePositionOf(*target),
                              target->mpSprite->muwLevel);
        return 0;
    }
    QLGeoPoint3D at;
    if (mpFastFindGrid != nullptr) mpFastFindGrid->Convert2DTo3D(at, point, 4);
    StoreSkillQuickAction(input, lirae, sequence, kCloseMarkerAnimal, nullptr, at, target->mpSprite->muwLevel);
    return 0;
}

// With the animal at her side this only ends the action mode. With it out, the animal is first
// stopped and sent back; if no way can be built, the handler leaves early and the mode stays on.
int KREngine::ManageInputUnActionSorrel(KRrawInput& input, const QLGeoPoint2D&) {
    KRElementActorPC* lirae = mpLirae;
    KRElement* animal = lirae != nullptr ? lirae->mpAnimal : nullptr;
    KRElementActor* actor = animal != nullptr ? animal->AsActor() : nullptr;
    if (lirae != nullptr && !lirae->mbHasAnimal && actor != nullptr) {
        // Out with a target: called back to her side.
        if (auto* beast = dynamic_cast<KRElementActorAnimal*>(actor)) beast->mbFleeing = 1;
        actor->Stop(kCloseStopPriority, false);
        const KRSprite &from = *animal->mpSprite, &to = *lirae->mpSprite;
        auto* sequence = new KRSequence;
        CloseQuick(sequence, 1, KRcommandCallAnimal, lirae);
        // Starts at 1 again, so the way back shares the first step with Lirae's call, while the
        // closing command takes the step the move leaves.
        uint16_t step = 1;
        // The animal stops as far from Lirae as her special point lies from her map point: an
        // offset of (3, 4) gives 5. Without a valid row both points are the same and the distance
        // is 0.
        const float distance = (CloseCurrentPointMap(to) - to.mPositionMap).Norm();
        const bool built = sequence->AppendMoveToSequence(step, actor, kGaitWalk, from.mPositionMap, from.mpSector,
                                                          from.muwLevel, to.mPositionMap, to.mpSector, to.muwLevel,
                                                          nullptr, distance, false, false);
        if (built) CloseQuick(sequence, step, KRcommandCallAnimalBack, lirae);
        if (!LaunchSkill(lirae, sequence, built, false)) return 0;
    }
    EndActionMode(input);
    return 0;
}

// Finishes the skills that involve no target. The acknowledge and disarm flags count only when
// launching.
void KREngine::CloseContactSingle(KRrawInput& input, KRElementActorPC* character, KRSequence* sequence, uint16_t marker,
                                  bool acknowledge, bool disarm) {
    if (!input.mubRecording) {
        LaunchSkill(character, sequence, true, acknowledge);
        if (disarm) EndActionMode(input);
        return;
    }
    // A marker of 0 means that no titbit is wanted. The steps StoreSkillQuickAction would
    // otherwise take are then done by hand below: keep the sequence, end the recording, end the
    // action mode.
    if (marker != 0) {
        StoreSkillQuickAction(input, character, sequence, marker, character, ClosePositionOf(*character),
                              character->mpSprite->muwLevel);
        return;
    }
    character->SetQuickActionSequence(sequence);
    input.mubRecording = 0;
    EndActionMode(input);
}

// The selected character is the one who crouches, while the remark and the quick action go to
// Quintaro when he is there.
int KREngine::ManageInputActionSiesta(KRrawInput& input, const QLGeoPoint2D& point) {
    KRElementActorPC* sleeper = FirstSelected();
    if (sleeper == nullptr) return 0;
    if (!input.mubRecording && CloseKindIsOneOf(mpQuintaro, kCloseSiestaKinds)) {
        // Already asleep: the click is an ordinary one.
        EndActionMode(input);
        // Cleared before the click is passed on, so that it is handled as an ordinary click with
        // no action pending.
        muwPendingClickAction = KRactionNone;
        ManageInputProcessLeftSimpleClick(input, point);
        return 0;
    }
    auto* sequence = new KRSequence;
    CloseQuick(sequence, 1, KRcommandCrouch, sleeper);
    KRElementActorPC* owner = mpQuintaro != nullptr ? mpQuintaro : sleeper;
    if (!input.mubRecording) {
        LaunchSkill(owner, sequence, true);
        return 0;
    }
    StoreSkillQuickAction(input, owner, sequence, kCloseMarkerSiesta, owner, ClosePositionOf(*owner),
                          owner->mpSprite->muwLevel);
    return 0;
}

int KREngine::ManageInputActionSeducing(KRrawInput& input, const QLGeoPoint2D& point) {
    KRElementActorPC* ysolde = mpYsolde;
    if (ysolde == nullptr) return 0;
    // Unlike the siesta, this is asked while recording too. The click then still passes as an
    // ordinary one, but the action mode and the pending action are left as they are.
    if (CloseKindIsOneOf(ysolde, kCloseSeduceKinds)) {
        if (!input.mubRecording) {
            EndActionMode(input);
            muwPendingClickAction = KRactionNone;
        }
        ManageInputProcessLeftSimpleClick(input, point);
        return 0;
    }
    auto* sequence = new KRSequence;
    CloseQuick(sequence, 1, KRcommandSeduceStart, ysolde);
    // Without disarming, the action mode outlasts the launch, so the next click can find her
    // charming and take the branch above.
    CloseContactSingle(input, ysolde, sequence, kCloseMarkerSeduce, true, false);
    return 0;
}

int KREngine::ManageInputActionTurnHit(KRrawInput& input, const QLGeoPoint2D&) {
    if (mpQuintaro == nullptr) return 0;
    auto* sequence = new KRSequence;
    CloseQuick(sequence, 1, KRcommandWhirl, mpQuintaro);
    // The mode ends right after the launch, so each turning punch has to be armed anew.
    CloseContactSingle(input, mpQuintaro, sequence, kCloseMarkerTurnHit, true, true);
    return 0;
}

int KREngine::ManageInputActionWhistle(KRrawInput& input, const QLGeoPoint2D& point) {
    if (mpLirae == nullptr) return 0;
    auto* sequence = new KRSequence;
    CloseAppend(sequence)->AsPhysicsOperation(1, KRcommandWhistle, mpLirae, point, nullptr,
                                              0, 0, 0, 0);
    // With marker 0 a recorded whistle leaves no titbit, and a launched one is not acknowledged
    // aloud, but the mode ends either way.
    CloseContactSingle(input, mpLirae, sequence, 0, false, true);
    return 0;
}

// Quintaro is told to rise only if he is in one of the siesta actions. The action mode ends
// regardless, even when he is not there.
int KREngine::ManageInputUnActionSiesta(KRrawInput& input, const QLGeoPoint2D&) {
    if (CloseKindIsOneOf(mpQuintaro, kCloseSiestaKinds)) {
        auto* sequence = new KRSequence;
        CloseQuick(sequence, 1, KRcommandRiseFromCrouch, mpQuintaro);
        LaunchSkill(mpQuintaro, sequence, true, false);
    }
    EndActionMode(input);
    return 0;
}

int KREngine::ManageInputUnActionSeducing(KRrawInput& input, const QLGeoPoint2D&) {
    // Tested against her current action, so that the closing command is not sent to a Ysolde who
    // was armed but never began to charm.
    if (CloseKindIsOneOf(mpYsolde, kCloseSeduceKinds)) {
        auto* sequence = new KRSequence;
        CloseQuick(sequence, 1, KRcommandSeduceEnd, mpYsolde);
        LaunchSkill(mpYsolde, sequence, true, false);
    }
    EndActionMode(input);
    return 0;
}
