// The firearm skills: the Colt of every selected character with a gun
// (with the sideways roll that uncovers a target), the mounted Gatling's
// continuous fire and Pellam's rifle, each with its click, its drag while
// a quick action is recorded, arming and the cancel; and their pointers.
#include "engine/QLListUnique.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/characters/KRElementActorPC.h"
#include "game/characters/KRPellam.h"
#include "game/level/KRElement.h"
#include "game/level/KREngine.h"
#include "game/level/KRaction.h"
#include "game/level/KRpointer.h"
#include "game/level/KRrawInput.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRElementProjectile.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRLine.h"
#include "game/sprite/KRSprite.h"
#include "geometry/QLGeoSegment2D.h"
#include "ui/input/QLThreadedInput.h"

namespace {

// Turns clicks and drags of the armed firearm skill into short sequences of commands for the
// shooters, and picks the pointer that foretells the result. A click finds a target under the
// pointer or falls back to the ground, then asks CanShoot and launches the shot. While
// mubRecording is set, the same shot is stored as a quick action with a marker instead. The Colt
// serves the whole selection, the Gatling those at a gun, the rifle mpPellam alone. Drags share
// mpDragTarget, so a target is taken once as the pointer enters it, and mbDragFired tells the next
// Colt click that a drag came before it.
constexpr int32_t kStopPriority = 8;

// Shot modes, the first value of the fire command.
constexpr uint16_t kShotNormal = 0;
// Also compared with mulWeaponStance: the Colt passes a character's stance on as the shot mode, so
// the two sets of values must agree.
constexpr uint16_t kShotRolled = 1;
constexpr uint16_t kShotRifle = 3;
constexpr uint16_t kShotGattling = 4;

// The plain marker; the three numbers after it, 27 to 29, belong to Brannock's first, second and
// third gathered shot, so they must stay free for that.
constexpr uint16_t kMarkerShot = 26;
// Brannock gathers this many shots in one quick action.
constexpr uint16_t kGatheredShots = 3;
// The roll's animation, whose length is the roll's.
constexpr uint32_t kRollAnimation = 142;
// How far in front of a shooter a motion line calls for a roll.
constexpr float kRollProbe = 25.0f;
// Pellam's order while the rifle cannot fire.
constexpr uint32_t kOrderRifleBusy = 55;
constexpr uint16_t kBalloonType = 10;

// Written to mfSniperDistance before the rifle is examined, so it remains whenever there is no
// valid shot and while recording.
constexpr float kNoSniperTarget = 1000.0f;

bool HasFirearm(const KRElementActorPC* character) { return character->mpFirearm != nullptr; }

bool IsBrannock(const KRElementActorPC* character) { return character->mulType == KRelementTypeBrannock; }

// The marker of a recorded shot: Brannock's counts the shots he has
// gathered.
uint16_t ShotMarker(const KRElementActorPC* character) {
    // Brannock with 2 gathered shots gets 26 + 2 = 28. A count of 0 or above 3 falls back to 26,
    // which keeps the result within the four marker numbers.
    const uint16_t shots = character->muwQuickActionShots;
    if (IsBrannock(character) && shots >= 1 && shots <= kGatheredShots) return kMarkerShot + shots;
    return kMarkerShot;
}

// One shot at the target, or at the map point without one.
KRSequenceElement* ShotElement(uint16_t step, KRElementActorPC* shooter, KRElement* target, const QLGeoPoint2D& point,
                               const QLGeoPoint3D& ground, uint16_t mode) {
    auto* shot = new KRSequenceElement;
    if (target != nullptr) {
        // With a target the element points at it, and the two place arguments go unused.
        shot->AsInteraction(step, KRcommandFire, shooter, target, mode, 0, 0);
    } else {
        shot->AsPhysicsOperation(step, KRcommandFire, shooter, point, nullptr, mode, 0, 0, 0);
        // The operation above takes the map point; the 3D point is filled in separately
        // afterwards, so an element for a ground shot carries both.
        shot->mPoint3D = QLGeoVector3D(ground.x, ground.y, ground.z);
    }
    return shot;
}

KRSequence* OneShot(KRElementActorPC* shooter, KRElement* target, const QLGeoPoint2D& point,
                    const QLGeoPoint3D& ground, uint16_t mode) {
    auto* sequence = new KRSequence;
    ShotElement(1, shooter, target, point, ground, mode)->AppendToSequence(sequence);
    return sequence;
}

// Starts a sequence with one quick command. With the default step 1, a caller can append a
// following element under step 2, as the recorded rifle shot does after raising the rifle.
KRSequence* Commanded(KRElementActorPC* character, KRcommand command, uint16_t step = 1) {
    auto* sequence = new KRSequence;
    auto* element = new KRSequenceElement;
    element->AsQuickSequence(step, command, character, 0, false, KRSequenceElement::kNoAnimation, false);
    element->AppendToSequence(sequence);
    return sequence;
}

bool RunsCommand(const KRElementActorPC* character, KRcommand command) {
    // A character with nothing running matches no command.
    const KRSequenceElement* running = character->mpRunningElement;
    return running != nullptr && running->meCommand == command;
}

// Drops the height, so the roll can be worked out on the ground plane.
QLGeoVector2D Flat(const QLGeoPoint3D& from, const QLGeoPoint3D& to) { return QLGeoVector2D(to.x - from.x, to.y - from.y); }

// Some point is in the line of fire from `from`.
bool AnyReachable(const KRFastFindGrid& grid, const QLGeoPoint3D& from, const QLGeoPoint3D* points, int count) {
    // One reachable point is enough, so a partly covered target counts as in the line of fire. A
    // count of 0 gives false.
    for (int i = 0; i < count; ++i)
        if (grid.IsReachable(from, points[i], false)) return true;
    return false;
}

// The 3D point under a map point.
QLGeoPoint3D GroundUnder(const KRFastFindGrid* grid, const QLGeoPoint2D& point) {
    // This start value, at height 0, is what the caller gets when there is no grid to convert
    // with.
    QLGeoPoint3D ground(point.x, point.y, 0.0f);
    if (grid != nullptr) grid->Convert2DTo3D(ground, point, 8);
    return ground;
}

// Where a dragged-over target stands.
QLGeoPoint3D PlaceOf(const KRElement& target, const QLGeoPoint2D& point) {
    // A target without a sprite has no position of its own, so the pointer's place at height 0
    // stands in for it.
    if (target.mpSprite == nullptr) return QLGeoPoint3D(point.x, point.y, 0.0f);
    const QLGeoVector3D& p = target.mpSprite->mPosition3D;
    return QLGeoPoint3D(p.x, p.y, p.z);
}

// A shot recorded as the character's quick action, with its marker at the
// target (or at the point), numbered for Brannock's gathered revolver
// shots; the store's answer.
bool RecordShot(KREngine& engine, const KRrawInput& input, KRElementActorPC* character, KRElement* target,
                const QLGeoPoint2D& point, const QLGeoPoint3D& at, uint16_t mode, bool gathered) {
    // The store comes before the marker, so ShotMarker reads the count as it stands after this
    // shot. The marker is added whichever answer the store gives; the caller uses that answer to
    // decide whether recording goes on.
    const bool stored = character->SetQuickActionSequence(OneShot(character, target, point, at, mode));
    engine.mTitbits.AddTitbit(at, engine.muwCursorLayer, KRtitbitQuickAction, target,
                              gathered ? ShotMarker(character) : kMarkerShot, character,
                              KREngine::IsDoubleClick(input), 0);
    return stored;
}

// The target found under the pointer, when a drag reaches it for the
// first time: it becomes the drag target. None when nothing was found
// (the drag target is let go) or when it is the drag target already.
KRElement* NewDragTarget(KREngine& engine, KRElement* target) {
    // Dragging over A, A again, open ground and A once more yields A, null, null, A: leaving a
    // target forgets it, so coming back counts as a first touch again.
    if (target == nullptr) {
        engine.mpDragTarget = nullptr;
        return nullptr;
    }
    if (target == engine.mpDragTarget) return nullptr;
    engine.mpDragTarget = target;
    return target;
}

// A gunner whose gun can fire; a jammed one says so.
bool GunReady(KRElementActorPC* character) {
    // The weapon is asked before the gun, so a character whose weapon is not in order makes the
    // sound, while one merely without a gun is refused silently.
    if (character == nullptr) return false;
    if (!character->IsWeaponOK()) {
        character->PlayJammedSound();
        return false;
    }
    return character->mpGattling != nullptr;
}

}  // namespace

// --- the roll ----------------------------------------------------------------------

namespace {

// Both forms: the points to uncover, and the map point the shooter faces
// after the roll.
bool RollFor(const KRFastFindGrid* grid, KRElementActorPC* shooter, const QLGeoPoint3D* points, int count,
             const QLGeoPoint2D& aim, QLGeoPoint2D& rollPoint, int16_t& direction, bool& side) {
    // The three results are written just before returning true, so a caller must not read them
    // after false. Without a grid, a shooter with a sprite or a point to uncover there is nothing
    // to work out.
    if (grid == nullptr || shooter == nullptr || shooter->mpSprite == nullptr || count == 0) return false;
    const KRSprite& sprite = *shooter->mpSprite;
    const QLGeoPoint2D at = sprite.mPositionMap;
    const uint16_t layer = sprite.muwLevel;
    // Only a motion line right in front of the shooter calls for a roll.
    QLGeoVector2D ahead;
    // The mask keeps the direction within the 16 sectors, 0 to 15, and length 1 lets kRollProbe
    // set the reach of the probe in map units.
    ahead.SetSector0to15(static_cast<uint8_t>(sprite.muwDirection & 15), 1.0f);
    QLListUnique<KRLine*> lines;
    grid->GetLines(lines, layer, QLGeoSegment2D(at, at + ahead * kRollProbe), kLineMotion);
    if (lines.Count() == 0) return false;
    QLGeoPoint3D muzzle;
    shooter->ComputeFirearmPoint(muzzle);
    // One visible point already allows a shot, so no roll is called for.
    if (AnyReachable(*grid, muzzle, points, count)) return false;
    // The roll runs at right angles to the line from the muzzle to the first point; the other
    // points serve the visibility tests alone. With the muzzle at (0, 0), the point at (100, 0)
    // and an animation that covers 40, the shooter would move 40 up or down the y axis.
    // Normalizing comes before the scaling, or the distance to the target would lengthen the roll.
    QLGeoVector2D roll = Flat(muzzle, points[0]).GetNormal(true);
    roll.Normalize();
    roll = roll * sprite.GetDistanceForAnimation(kRollAnimation);
    // The box of the present posture is used to test the landing place; without one that test is
    // left out.
    const QLGeoBoundingBox2D* box = sprite.GetMoveBox(sprite.mulPosture);
    // Side 1 first, then side 0.
    for (const bool sideOne : {true, false}) {
        // The second side is the same step reversed, so both are equally long. The first side that
        // passes the tests wins, even if the other would pass too.
        const QLGeoVector2D step = sideOne ? roll : roll * -1.0f;
        const QLGeoPoint2D to = at + step;
        // The way to the landing place must be open as well as the place itself, or the roll would
        // pass through an obstacle.
        if (!grid->IsReachable(at, to, layer)) continue;
        if (box != nullptr && !grid->IsPositionAutorized(*box + QLGeoVector2D(to), layer)) continue;
        // The muzzle is shifted by the same step at an unchanged height, which asks whether the
        // shot would be possible after the roll and not from where the shooter is now.
        const QLGeoPoint3D moved(muzzle.x + step.x, muzzle.y + step.y, muzzle.z);
        if (!AnyReachable(*grid, moved, points, count)) continue;
        rollPoint = to;
        // Measured from the landing place, since the roll changes the angle to the aim: landing at
        // (100, 140) with the aim at (200, 140) gives the vector (100, 0), whatever the angle was
        // before.
        direction = static_cast<int16_t>(QLGeoVector2D(aim.x - to.x, aim.y - to.y).GetSector0to15(1.0f));
        side = sideOne;
        return true;
    }
    return false;
}

}  // namespace

bool KREngine::StateIsRouleBouleNeeded(QLGeoPoint2D& rollPoint, int16_t& direction, bool& side,
                                       KRElementActorPC* shooter, KRElement* target) {
    if (target == nullptr) return false;
    QLGeoPoint3D points[3];
    // Three points of the target are tested, so a roll that uncovers any one of them will do. The
    // shooter then faces the target's map point.
    target->ComputeDetectionPoints(points[0], points[1], points[2]);
    return RollFor(mpFastFindGrid, shooter, points, 3, target->GetMapPoint(), rollPoint, direction, side);
}

bool KREngine::StateIsRouleBouleNeeded(QLGeoPoint2D& rollPoint, int16_t& direction, bool& side,
                                       KRElementActorPC* shooter, const QLGeoPoint3D& target) {
    // The map point is found by taking the height off y: (200, 150, 30) becomes (200, 120). The
    // single 3D point is passed as an array of one.
    return RollFor(mpFastFindGrid, shooter, &target, 1, QLGeoPoint2D(target.x, target.y - target.z), rollPoint,
                   direction, side);
}

// --- Colt ---------------------------------------------------------------------------

int KREngine::ManageInputPreActionColt(KRrawInput& input, const QLGeoPoint2D&) {
    // Nothing is drawn while recording, as the shots will be stored and not fired now.
    if (input.mubRecording) return 0;
    // Who has no firearm leaves the selection.
    for (int i = mlistSelection.Count() - 1; i >= 0; --i)
        if (mlistSelection[i] == nullptr || !HasFirearm(mlistSelection[i])) mlistSelection.Delete(i);
    // Characters may just have left the selection, so the flag is worked out again from what
    // remains.
    mbMultiSelection = mlistSelection.Count() > 1 ? 1 : 0;
    for (KRElementActorPC* character : mlistSelection) {
        const uint32_t posture = character->GetPosture();
        // Someone at a Gatling, lying or on a lift stays selected but does not draw.
        if (character->mulWeaponStance == KRElementActorPC::kStanceGattling || posture == KRpostureLying ||
            posture == KRpostureOnLift)
            continue;
        auto* sequence = new KRSequence;
        auto* draw = new KRSequenceElement;
        draw->AsPhysicsOperation(1, KRcommandDraw, character, QLGeoPoint2D(-1.0f, -1.0f), nullptr,
                                 0, 0, 0, 0);
        draw->AppendToSequence(sequence);
        LaunchSkill(character, sequence, true);
        // Stance 0 is also shot mode 0, so the next Colt click fires a normal shot as long as the
        // stance stays at this value.
        character->mulWeaponStance = kShotNormal;
    }
    return 0;
}

int KREngine::ManageInputActionColt(KRrawInput& input, const QLGeoPoint2D& point) {
    const bool recording = input.mubRecording != 0;
    if (!recording) {
        // One character able to fire keeps the click alive for all. Each other armed one, jammed
        // or out of bullets, plays the jammed sound. Recording leaves this out, since no bullet is
        // spent now.
        bool usable = false;
        for (KRElementActorPC* character : mlistSelection) {
            if (character == nullptr || !HasFirearm(character)) continue;
            if (character->GetLoadedBullets() > 0 && !character->IsWeaponJammed()) usable = true;
            else character->PlayJammedSound();
        }
        if (!usable) return 0;
    }
    // The click that ends a Colt drag fires nothing.
    if (mbDragFired) {
        mbDragFired = 0;
        return 0;
    }
    // The search is made once, for the first selected character, and its result is shared by all
    // shooters.
    KRElement* target = FindFocusable(point, FirstSelected(), KRfocusGeneral);
    QLGeoPoint3D ground = GroundUnder(mpFastFindGrid, point);
    // The loop runs over a copy, so a launch or the cancel below may change mlistSelection without
    // upsetting it.
    const std::vector<KRElementActorPC*> selection(mlistSelection.begin(), mlistSelection.end());
    bool allStored = true;
    for (KRElementActorPC* character : selection) {
        if (character == nullptr) continue;
        if (target != nullptr && (character->GetPosture() == KRpostureOnLift || character->mpGattling != nullptr))
            continue;
        const uint16_t mode = static_cast<uint16_t>(character->mulWeaponStance);
        if (recording) {
            // RecordShot stands left of the && so that it runs for each character, even after an
            // earlier store has answered false.
            allStored = RecordShot(*this, input, character, target, point, ground, mode, true) && allStored;
            continue;
        }
        if (!character->IsWeaponOK()) continue;
        const float range = character->GetFirearmRange();
        // Whether the shot is possible is asked of each character with his own range, so part of
        // the selection may fire while the rest stays still.
        const bool canShoot = target != nullptr ? character->CanShoot(target, range) : character->CanShoot(ground, range);
        if (canShoot) {
            LaunchSkill(character, OneShot(character, target, point, ground, mode), true, false);
            continue;
        }
        QLGeoPoint2D rollPoint;
        int16_t direction = 0;
        bool side = false;
        // The roll is a second choice, tried after a failed CanShoot, with the modifier held and
        // for someone who is not already rolled.
        if (mode == kShotRolled || !input.mubModifier) continue;
        const bool roll = target != nullptr ? StateIsRouleBouleNeeded(rollPoint, direction, side, character, target)
                                            : StateIsRouleBouleNeeded(rollPoint, direction, side, character, ground);
        if (!roll) continue;
        auto* sequence = new KRSequence;
        auto* rolling = new KRSequenceElement;
        // The roll is step 1 and the shot step 2 of one sequence, so the shot comes from the
        // landing place. Side true is the first side RollFor tries.
        rolling->AsPhysicsOperation(1, side ? KRcommandRollRight : KRcommandRollLeft, character,
                                    rollPoint, nullptr, 0, 0, 0, 0);
        rolling->AppendToSequence(sequence);
        ShotElement(2, character, target, point, ground, mode)->AppendToSequence(sequence);
        LaunchSkill(character, sequence, true, false);
    }
    // Recording goes on in one case: a single character whose store answered false, which lets
    // Brannock gather more shots. With two or more selected one click ends it. The flag is cleared
    // last because ManageInputUnActionColt still reads it.
    if (recording && (selection.size() > 1 || allStored)) {
        for (KRElementActorPC* character : selection) DisableActionsOfClimbers(input, character);
        ManageInputUnActionColt(input, point);
        input.mubRecording = 0;
    }
    return 0;
}

int KREngine::ManageInputActionColtDrag(KRrawInput& input, const QLGeoPoint2D& point) {
    // Null here means open ground or a target already dealt with, so holding the pointer still
    // over someone does not record him again and again.
    KRElement* target = NewDragTarget(*this, FindFocusable(point, FirstSelected(), KRfocusGeneral));
    if (target == nullptr) return 0;
    const std::vector<KRElementActorPC*> selection(mlistSelection.begin(), mlistSelection.end());
    bool allStored = true;
    for (KRElementActorPC* character : selection) {
        if (character == nullptr) continue;
        // A target already in the stored shots is not taken twice.
        if (mbDragFired && character->mpQuickActionSequence != nullptr &&
            character->mpQuickActionSequence->HasAntagonist(target)) {
            // A skipped target counts as not stored, so for a single character the recording stays
            // open for another one.
            allStored = false;
            continue;
        }
        // The marker goes to the target's own place, not to the point where the pointer happened
        // to touch it.
        allStored = RecordShot(*this, input, character, target, point, PlaceOf(*target, point),
                               static_cast<uint16_t>(character->mulWeaponStance), true) &&
                    allStored;
    }
    if (input.mubRecording && (selection.size() > 1 || allStored)) {
        mbSwallowClick = 1;
        mbNoDrag = 1;
        ManageInputUnActionColt(input, point);
        input.mubRecording = 0;
    }
    // Makes the next Colt click return without firing, and switches on the check for stored
    // targets in later drags.
    mbDragFired = 1;
    return 0;
}

int KREngine::ManageInputUnActionColt(KRrawInput& input, const QLGeoPoint2D&) {
    const std::vector<KRElementActorPC*> selection(mlistSelection.begin(), mlistSelection.end());
    // A crouched run is interrupted first; nothing else happens.
    bool running = false;
    // The test looks for KRcommandReload as the running command. One such character is enough to
    // hold back the cancel for the whole selection, though only those running it are stopped; a
    // second cancel then goes further.
    for (KRElementActorPC* character : selection)
        if (character != nullptr && RunsCommand(character, KRcommandReload)) running = true;
    if (running) {
        for (KRElementActorPC* character : selection)
            if (character != nullptr && RunsCommand(character, KRcommandReload))
                character->Stop(kStopPriority, false);
        return 0;
    }
    // An empty selection starts as false, so it passes on to the end of the skill instead of
    // stopping at the roll.
    bool allRolled = !selection.empty();
    for (KRElementActorPC* character : selection)
        if (character != nullptr && character->mulWeaponStance != kShotRolled) allRolled = false;
    if (allRolled) {
        // Out of the roll, still aiming.
        for (KRElementActorPC* character : selection) LaunchQuickCommand(character, KRcommandRollBack);
        return 0;
    }
    // Reached when the stances are mixed or nobody is rolled. With stances 1 and 0, the first
    // character rolls back and puts his gun away, while the second just puts it away.
    for (KRElementActorPC* character : selection) {
        if (character == nullptr) continue;
        if (character->mulWeaponStance == kShotRolled) {
            KRSequence* sequence = Commanded(character, KRcommandRollBack);
            auto* holster = new KRSequenceElement;
            // Step 2 of the sequence begun by the roll back, so the gun is put away after that
            // movement and not during it.
            holster->AsQuickSequence(2, KRcommandPutAwayFirearm, character, 0, false,
                                     KRSequenceElement::kNoAnimation, false);
            holster->AppendToSequence(sequence);
            LaunchSkill(character, sequence, true, false);
        } else if (character->mpGattling == nullptr) {
            LaunchQuickCommand(character, KRcommandPutAwayFirearm);
        }
    }
    EndActionMode(input);
    // Brannock's gathered shots end with the cancel.
    if (input.mubRecording && selection.size() == 1 && selection[0] != nullptr && IsBrannock(selection[0])) {
        KRElementActorPC* brannock = selection[0];
        const KRSequence* stored = brannock->mpQuickActionSequence;
        // The count is checked before the first element is read. A stored sequence that starts
        // with a shot is what marks gathered shots; without one this block leaves the recording
        // flag alone.
        if (stored != nullptr && stored->mlstElements.Count() > 0 &&
            stored->mlstElements[0]->meCommand == KRcommandFire) {
            if (StateIsClimbingOrInBuilding(brannock)) brannock->DisableAllActions();
            input.mubRecording = 0;
        }
    }
    return 0;
}

// --- Gatling ------------------------------------------------------------------------

int KREngine::ManageInputActionGattling(KRrawInput& input, const QLGeoPoint2D& point) {
    KRElement* target = FindFocusable(point, FirstSelected(), KRfocusGeneral);
    QLGeoPoint3D ground = GroundUnder(mpFastFindGrid, point);
    const std::vector<KRElementActorPC*> selection(mlistSelection.begin(), mlistSelection.end());
    for (KRElementActorPC* character : selection) {
        if (!GunReady(character)) continue;
        if (input.mubRecording) {
            // The store's answer is not needed, because recording ends after this click in any
            // case.
            RecordShot(*this, input, character, target, point, ground, kShotGattling, false);
            continue;
        }
        // Quintaro swings the gun any way; another gunner keeps to its arc.
        const QLGeoPoint2D aim = target != nullptr ? target->GetMapPoint() : point;
        int16_t direction = static_cast<int16_t>(
            QLGeoVector2D(aim.x - character->mpSprite->mPositionMap.x, aim.y - character->mpSprite->mPositionMap.y)
                .GetSector0to15(1.0f));
        // Quintaro is tested first, so the arc check is never called for him. For another gunner
        // it has to pass before the range and the line of fire are asked about.
        if (character != mpQuintaro && !character->mpGattling->CheckAndSetValidPositionForGattling(direction))
            continue;
        const float range = character->GetFirearmRange();
        const bool canShoot = target != nullptr ? character->CanShoot(target, range) : character->CanShoot(ground, range);
        if (!canShoot) continue;
        LaunchSkill(character, OneShot(character, target, point, ground, kShotGattling), true, false);
        // Set when at least one gunner has really launched a shot, not for a click that was
        // refused.
        input.mubGatlingFired = 1;
    }
    input.mubRecording = 0;
    return 0;
}

int KREngine::ManageInputActionGattlingDrag(KRrawInput& input, const QLGeoPoint2D& point) {
    // Outside recording a Gatling drag does nothing but forget its target, so the next recorded
    // drag can take the same one afresh.
    if (!input.mubRecording) {
        mpDragTarget = nullptr;
        return 0;
    }
    KRElement* target = NewDragTarget(*this, FindFocusable(point, FirstSelected(), KRfocusGeneral));
    if (target == nullptr) return 0;
    const std::vector<KRElementActorPC*> selection(mlistSelection.begin(), mlistSelection.end());
    for (KRElementActorPC* character : selection)
        if (GunReady(character))
            RecordShot(*this, input, character, target, point, PlaceOf(*target, point), kShotGattling, false);
    // The first new target closes the recording, whether or not a gunner was ready; a Gatling
    // quick action gathers no series as Brannock's does.
    mbSwallowClick = 1;
    mbNoDrag = 1;
    input.mubRecording = 0;
    return 0;
}

int KREngine::ManageInputUnActionGattling(KRrawInput& input, const QLGeoPoint2D&) {
    for (KRElementActorPC* character : mlistSelection) {
        if (character == nullptr || character->mpGattling == nullptr) continue;
        // Tobin is sent away from the gun, while Quintaro keeps it and goes back to stance 0.
        // Another gunner gets neither.
        if (character == mpTobin) LaunchQuickCommand(character, KRcommandLeaveGatling);
        else if (character == mpQuintaro) character->mulWeaponStance = kShotNormal;
    }
    EndActionMode(input);
    return 0;
}

// --- Sniper -------------------------------------------------------------------------

namespace {

float RifleRange(KRElementActorPC* pellam) {
    // The cast gives null for a null pointer as well as for another class, so callers may pass
    // mpPellam unchecked; the range is then 0.
    const auto* rifleman = dynamic_cast<const KRPellam*>(pellam);
    return rifleman != nullptr ? static_cast<float>(rifleman->GetRiffleRange()) : 0.0f;
}

// Pellam cannot fire the rifle now: no bullets left, or busy.
bool RifleRefused(KRElementActorPC* pellam) {
    return pellam->GetStock(KRpropertySniperBullets) == 0 || pellam->GetCurrentAction() == kOrderRifleBusy;
}

}  // namespace

int KREngine::ManageInputPreActionSniper(KRrawInput& input, const QLGeoPoint2D&) {
    if (input.mubRecording || mpPellam == nullptr) return 0;
    LaunchSkill(mpPellam, Commanded(mpPellam, KRcommandRaiseRifle), true);
    return 0;
}

// The rifle raised, then the shot: Pellam's recorded quick action; the
// rifle is lowered at once, and the skill disarmed.
bool KREngine::StoreRifleShot(KRrawInput& input, KRElement* target, const QLGeoPoint2D& point,
                              const QLGeoPoint3D& ground) {
    // Needs mpPellam, which both callers check first. Raising is step 1 and the shot step 2,
    // because a replayed quick action cannot count on the rifle being up already.
    KRSequence* sequence = Commanded(mpPellam, KRcommandRaiseRifle);
    ShotElement(2, mpPellam, target, point, ground, kShotRifle)->AppendToSequence(sequence);
    // A refused store changes nothing further: no marker, the rifle stays up and recording goes
    // on. This differs from RecordShot, which adds its marker either way.
    if (!mpPellam->SetQuickActionSequence(sequence)) return false;
    mTitbits.AddTitbit(ground, muwCursorLayer, KRtitbitQuickAction, target, kMarkerShot, mpPellam,
                       IsDoubleClick(input), 0);
    LaunchQuickCommand(mpPellam, KRcommandLowerRifle);
    EndActionMode(input);
    input.mubRecording = 0;
    return true;
}

int KREngine::ManageInputActionSniper(KRrawInput& input, const QLGeoPoint2D& point) {
    if (mpPellam == nullptr) return 0;
    const bool recording = input.mubRecording != 0;
    // Stays true for a recorded click, which looks for a target without waiting for the scope to
    // settle.
    bool search = true;
    if (!recording) {
        if (RifleRefused(mpPellam)) return 0;
        // An unsettled view shoots at the ground.
        search = QLThreadedInput::IsSniperFocussed();
    }
    KRElement* target = search ? FindFocusable(point, FirstSelected(), KRfocusGeneral) : nullptr;
    QLGeoPoint3D ground = GroundUnder(mpFastFindGrid, point);
    if (recording) {
        // The marker and the stored place follow the target itself, not the spot under the
        // pointer.
        if (target != nullptr) ground = PlaceOf(*target, point);
        StoreRifleShot(input, target, point, ground);
        return 0;
    }
    const float range = RifleRange(mpPellam);
    const bool canShoot = target != nullptr ? mpPellam->CanShoot(target, range) : mpPellam->CanShoot(ground, range);
    if (canShoot) LaunchSkill(mpPellam, OneShot(mpPellam, target, point, ground, kShotRifle), true, false);
    return 0;
}

int KREngine::ManageInputActionSniperDrag(KRrawInput& input, const QLGeoPoint2D& point) {
    if (mpPellam == nullptr) return 0;
    if (!input.mubRecording) {
        if (RifleRefused(mpPellam)) return 0;
        // Forgetting the target while the scope is unsettled lets the same one count as new once
        // the scope has settled over it.
        if (!QLThreadedInput::IsSniperFocussed()) {
            mpDragTarget = nullptr;
            return 0;
        }
    }
    KRElement* target = NewDragTarget(*this, FindFocusable(point, FirstSelected(), KRfocusGeneral));
    if (target == nullptr) return 0;
    // After a refused store the target is still the drag target, so it is not tried again until
    // the pointer has left it.
    if (!StoreRifleShot(input, target, point, PlaceOf(*target, point))) return 0;
    mbSwallowClick = 1;
    mbNoDrag = 1;
    return 0;
}

// --- pointers -----------------------------------------------------------------------

namespace {

// A recorded shot is aimed at an NPC, whatever else lies over him: the
// topmost one a firearm may aim at under the pointer is outlined.
void MarkNPCUnderPointer(const KREngine& engine, const QLGeoPoint2D& point) {
    KRElementActorNPC* npc = nullptr;
    // The NPC comes from a search of its own, not from FindFocusable, so an object lying over him
    // does not hide him.
    if (engine.StateIsNPCFocusable(point, KRfocusGeneral, &npc) && npc != nullptr) npc->MarkForDeath();
}

}  // namespace

void KREngine::ChooseFirearmPointer(KRrawInput& input, const QLGeoPoint2D& point) {
    const uint16_t action = muwCurrentAction;
    KRElement* target = FindFocusable(point, FirstSelected(), KRfocusGeneral);
    QLGeoPoint3D ground = GroundUnder(mpFastFindGrid, point);
    // A balloon in the line of fire is outlined as a target.
    auto outlineBalloon = [target] {
        auto* balloon = dynamic_cast<KRElementProjectile*>(target);
        if (balloon != nullptr && balloon->muwObjectType == kBalloonType) balloon->mbOutline = 1;
    };
    if (action == KRactionSniper) {
        // Reset on each call, so a distance from an earlier pointer position cannot linger when
        // the shot is no longer valid.
        input.mfSniperDistance = kNoSniperTarget;
        if (input.mubRecording) {
            muwMousePointer = KRpointerRifle;
            MarkNPCUnderPointer(*this, point);
            return;
        }
        const float range = RifleRange(mpPellam);
        // The null test comes first, so a missing Pellam gives an invalid shot instead of a call
        // on null.
        const bool valid = mpPellam != nullptr &&
                           (target != nullptr ? mpPellam->CanShoot(target, range) : mpPellam->CanShoot(ground, range));
        muwMousePointer = static_cast<uint16_t>(valid ? KRpointerRifle : KRpointerRifleNone);
        // The target shows once the scope has come to focus on it.
        if (QLThreadedInput::IsSniperFocussed()) KRElementActorNPC::MarkForDeathIfNPC(target);
        if (valid) {
            const QLGeoPoint2D from = mpPellam->GetMapPoint();
            // The distance on the map from Pellam to the pointer, not to the target's centre: from
            // (100, 100) to (400, 500) the vector is (300, 400) and its length 500.
            input.mfSniperDistance = QLGeoVector2D(point.x - from.x, point.y - from.y).Norm();
        }
        return;
    }
    // With nobody left to shoot the skill has no meaning, so it is disarmed here.
    if (mlistSelection.Count() == 0) {
        EndActionMode(input);
        return;
    }
    // A recorded shot is not tested for range or line of fire, so one pointer serves for every
    // place.
    if (input.mubRecording) {
        muwMousePointer = KRpointerShotRecorded;
        MarkNPCUnderPointer(*this, point);
        return;
    }
    bool canShoot = false;
    bool rollNoted = false;
    for (KRElementActorPC* character : mlistSelection) {
        if (character == nullptr || !HasFirearm(character) || !character->IsWeaponOK()) continue;
        if (action == KRactionColt) {
            QLGeoPoint2D rollPoint;
            int16_t direction = 0;
            bool side = false;
            // The same roll search as the click makes, limited here to someone standing. It runs
            // before CanShoot, and whoever needs a roll is not asked about a direct shot.
            const bool roll = character->GetPosture() == KRpostureStanding &&
                              (target != nullptr ? StateIsRouleBouleNeeded(rollPoint, direction, side, character, target)
                                                 : StateIsRouleBouleNeeded(rollPoint, direction, side, character, ground));
            if (roll) {
                rollNoted = true;
                // The ghost needs the same modifier as the click needs for the roll, so it shows
                // the landing place and the side that a click would choose.
                if (input.mubModifier) {
                    character->mbShowRollGhost = 1;
                    character->muwRollGhostDirection = static_cast<uint16_t>(direction);
                    character->mbRollGhostSide = side ? 1 : 0;
                    character->mpointRollGhost = rollPoint;
                    KRElementActorNPC::MarkForDeathIfNPC(target);
                }
                continue;
            }
        } else {
            // At the gun: its gunner, Quintaro, or one facing the target
            // within the gun's arc.
            int16_t direction = static_cast<int16_t>(
                QLGeoVector2D(point.x - character->mpSprite->mPositionMap.x,
                              point.y - character->mpSprite->mPositionMap.y)
                    .GetSector0to15(1.0f));
            // The posture and Quintaro are tested first, so the arc check runs for the remaining
            // characters alone, and then only if they have a gun.
            const bool placed = character->GetPosture() == KRpostureAtGatling || character == mpQuintaro ||
                                (character->mpGattling != nullptr &&
                                 character->mpGattling->CheckAndSetValidPositionForGattling(direction));
            if (!placed) continue;
        }
        // One shooter settles the pointer. The loop still goes on, because later characters may
        // need a roll and have their ghost set.
        if (canShoot) continue;
        const float range = character->GetFirearmRange();
        canShoot = target != nullptr ? character->CanShoot(target, range) : character->CanShoot(ground, range);
        if (canShoot) {
            KRElementActorNPC::MarkForDeathIfNPC(target);
            outlineBalloon();
        }
    }
    // The roll takes precedence: if one character can shoot and another needs a roll, the rolling
    // pointer shows.
    if (rollNoted) muwMousePointer = KRpointerShootRolling;
    else muwMousePointer = static_cast<uint16_t>(canShoot ? KRpointerShoot : KRpointerShootNone);
}
