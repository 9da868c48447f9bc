// The villain in battle: the overview of his enemies (the them list), the
// choice of a near enemy, the shot with its cost in cartridges, tiredness
// and stress, and the fight's first and later shots.
#include <algorithm>

#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementObject.h"
#include "game/sprite/KRSprite.h"
#include "game/villain/KRArtificialMalignity.h"
#include "geometry/QLGeoVector2D.h"
#include "platform/zarsdlfw.h"

namespace {
constexpr uint32_t kBattlePostureKilled = 14;
// Measured against muwSuspectLevels[2]: below it the scarecrow may enter the them list, and from
// it on Fight treats him as a decoy.
constexpr uint16_t kBattleScarecrowMadeOut = 8192;
// Map y differences are ground differences times sin 35 degrees.
constexpr float kBattleIsometric = 0.57357645f;

KRSequenceManager* BattleManager(KRSequenceManager* own) {
    return own != nullptr ? own : KRSequenceManager::mpInstance;
}

// An element without a sprite counts as not killed; the element itself must not be null.
bool BattleKilled(const KRElement* element) {
    return element->mpSprite != nullptr && element->mpSprite->mulPosture == kBattlePostureKilled;
}

// The substates in which a villain fires a Gatling gun he mans.
bool BattleAtGunSubstate(KRsubstate substate) {
    switch (substate) {
        case 98: case 139: case 180: case 181: case 182: case 218: case 223: return true;
        default: return false;
    }
}
}  // namespace

// Adds to the list without emptying it, which is left to the callers. One index serves both the
// detection vector and GetPC, with the scarecrow one past the characters: with 5 of them he is
// number 5. An index beyond the end of the vector counts as not detected.
void KRArtificialMalignity::FillThemList(bool withScarecrow) {
    const uint8_t characters = GetNumberOfPC();
    const int last = characters + (withScarecrow && muwSuspectLevels[2] < kBattleScarecrowMadeOut ? 1 : 0);
    for (int i = 0; i < last; ++i) {
        if (static_cast<size_t>(i) >= mvectorDetection.size() || mvectorDetection[i] == kNotDetected) continue;
        KRElement* element = GetPC(static_cast<uint8_t>(i));
        if (element == nullptr) continue;
        // Target type 2 stays in the list whatever its posture; others are left out once killed or
        // taken prisoner.
        if (GetTargetType(element) != 2 && (BattleKilled(element) || IsPrisoner(element))) continue;
        if (mlistThem.Find(element) < 0) mlistThem.InsertLast(element);
    }
}

// Drops what he was doing, lists his enemies anew and looks around until the timer expires. Fight
// falls back on this when its target is no longer worth a shot.
void KRArtificialMalignity::GetBattleOverview(bool allowMenace) {
    KRElementActorNPC& npc = *mpOwner;
    muwTaskPriority = muwDutyTaskPriority;
    npc.Halt();
    mbAtGoodPosition = 0;
    mlistThem.Destroy();
    FillThemList(true);
    // A surrendering villain stays surrendering.
    const bool surrendering = mulAIState == 9;
    if (surrendering) SetState(9, 217);
    else SetState(10, 167);
    mbMenaceAllowed = allowMenace ? 1 : 0;
    // Callers whose target went missing come without one: no look then.
    if (mpCounterpart != nullptr) npc.SetViewTarget(Position(mpCounterpart, false), true);
    // With a menace allowed, or while surrendering, he looks for 6; otherwise the look lasts three
    // times as long.
    if (allowMenace || surrendering) {
        npc.SetViewCone(4);
        LaunchTimer(6);
    } else {
        npc.SetViewCone(3);
        LaunchTimer(18);
    }
}

// Refreshes the list only. State, view and timer are left alone, and the scarecrow is not
// considered.
void KRArtificialMalignity::GetGattlingBattleOverview() {
    mlistThem.Destroy();
    FillThemList(false);
}

// Picks at random among the three nearest enemies, or among fewer if there are not so many. With
// bit 2 in the flags only those the manned gun can be turned to count. Null means that the list
// was empty or that nobody in it qualified.
KRElement* KRArtificialMalignity::GetNearRandomEnemy(uint16_t flags) {
    if (mlistThem.IsEmpty()) return nullptr;
    const QLGeoPoint2D here = mpOwner->mpSprite->mPositionMap;
    const bool gunArc = (flags & 2) != 0;
    KRElement* held[3] = {};
    int64_t heldDistance[3] = {};
    int count = 0;
    for (KRElement* enemy : mlistThem) {
        if (enemy == nullptr || enemy->mpSprite == nullptr) continue;
        QLGeoVector2D to = enemy->mpSprite->mPositionMap - here;
        if (gunArc) {
            if (mpGattlingServed == nullptr) continue;
            // Shrinking x by the factor that y already carries restores the true angle. A ground
            // offset of (100, 100) shows on the map as about (100, 57.4) and becomes (57.4, 57.4),
            // a real diagonal. The distance below still uses the unshrunk map offset.
            QLGeoVector2D flat = to;
            flat.x *= kBattleIsometric;
            auto direction = static_cast<int16_t>(flat.GetSector0to15(1.0f));
            if (!mpGattlingServed->CheckAndSetValidPositionForGattling(direction)) continue;
        }
        const auto d = static_cast<int64_t>(to.x * to.x + to.y * to.y);
        // Once three are held, a further enemy must be strictly nearer than the third, so on a tie
        // the one listed earlier stays.
        if (count == 3 && d >= heldDistance[2]) continue;
        // After those at an equal distance, before the first farther one.
        int at = 0;
        while (at < count && heldDistance[at] <= d) ++at;
        const int end = std::min(count, 2);
        // Shifts from the back so that nothing is overwritten before it is copied. With 100, 400
        // and 900 held and 250 coming in at place 1, 400 moves to the last place, 900 drops out
        // and 250 fills the gap.
        for (int k = end; k > at; --k) {
            held[k] = held[k - 1];
            heldDistance[k] = heldDistance[k - 1];
        }
        held[at] = enemy;
        heldDistance[at] = d;
        count = std::min(count + 1, 3);
    }
    if (count == 0) return nullptr;
    return held[static_cast<unsigned>(vardrand()) % static_cast<unsigned>(count)];
}

// The row lookup is guarded by the count, and the gun's row must exist in his sprite. Substate and
// ownership must hold as well, since he can own the gun while doing something else.
bool KRArtificialMalignity::AtGattlingToFire() {
    const QLArray<uint16_t>& rows = mpOwner->mpSprite->marrayRowOfAnimation;
    const bool gunRow = rows.Count() > 68 && rows[68] != KRSprite::kNoRow;
    return gunRow && BattleAtGunSubstate(mulSubstate) && OwnsGattling();
}

// Fires at the target and then books what the shot costs him. Callers must have checked that the
// target has a sprite. False is returned only for a missing target.
bool KRArtificialMalignity::ShootAt(KRElement* target, uint16_t shots) {
    if (target == nullptr) return false;
    KRElementActorNPC& npc = *mpOwner;
    KRSequenceManager* manager = BattleManager(mpSequenceManager);
    const bool atGun = AtGattlingToFire();
    if (atGun) shots = static_cast<uint16_t>(RandomValue(0, 3, 15));
    // The comrades nearby hear of the fight (their thinks nest here).
    IAmInTrouble(target);
    // Read after the comrades' nested thinks, so the aim uses the place where the target stands by
    // then.
    const QLGeoPoint2D targetPoint = target->mpSprite->mPositionMap;
    // This type of target is fired at as a point on the map, with one fire element per step from 1
    // up to shots. Other targets get a single fire element away from the gun, whatever shots says.
    if (GetTargetType(target) == 2) {
        auto* sequence = new KRSequence;
        for (uint16_t i = 1; i <= shots; ++i) {
            auto* element = new KRSequenceElement;
            element->AsPhysicsOperation(i, KRcommandFire, &npc, targetPoint, nullptr, 0, 0, 0, 0);
            element->AppendToSequence(sequence);
        }
        if (manager != nullptr && sequence->mlstElements.Count() > 0) manager->LaunchSequence(sequence);
        else delete sequence;
    } else {
        const uint8_t alcohol = mubBloodAlcohol;
        // Alcohol serves as a percentage. At 40, rolls of 0 to 39 miss, and the aim moves by 40 *
        // 0.3 = 12 map units in one of sixteen directions. A sober villain is never thrown off and
        // does not even roll.
        const bool aimedOff = alcohol != 0 && static_cast<unsigned>(vardrand()) % 100u < alcohol;
        if (aimedOff) {
            QLGeoVector2D off;
            off.SetSector0to15(static_cast<uint8_t>(vardrand() & 15), kBattleIsometric);
            // Brings the direction to length 1, so that reach alone sets how far off the shot
            // goes.
            off.Normalize();
            const float reach = static_cast<float>(alcohol) * 0.3f;
            QLGeoPoint2D aim(targetPoint.x + off.x * reach, targetPoint.y + off.y * reach);
            if (atGun) {
                FireGattlingAt(aim, shots);
            } else if (manager != nullptr) {
                auto* element = new KRSequenceElement;
                element->AsPhysicsOperation(1, KRcommandFire, &npc, aim, nullptr, 0, 0, 0, 0);
                manager->LaunchSequenceElement(element);
            }
        } else if (atGun) {
            FireGattlingAt(target, shots);
        } else if (manager != nullptr) {
            auto* element = new KRSequenceElement;
            element->AsInteraction(1, KRcommandFire, &npc, target, 0, 0, 0);
            manager->LaunchSequenceElement(element);
        }
    }
    // Fire from the Gatling gun costs him no cartridge; otherwise one is taken per call, not per
    // shot.
    if (!atGun) mubCartridgesLeft = static_cast<int8_t>(mubCartridgesLeft - 1);
    // Worked in single precision: tiredness 0 at fitness 80 stays 0.
    Tire(5);
    // Shooting relieves stress, but not below his aggressiveness: 12 falls to 7 and, with an
    // aggressiveness of 10, is lifted back to 10. Below 5 nothing is taken off, which keeps the
    // unsigned value from wrapping round.
    if (mubStress >= 5) mubStress = static_cast<uint8_t>(mubStress - 5);
    if (mubStress < mubAggressiveness) mubStress = mubAggressiveness;
    return true;
}

void KRArtificialMalignity::DeleteFromThemList(KRElement* element) {
    const int at = mlistThem.Find(element);
    if (at >= 0) mlistThem.Delete(at);
}

// Each call ends either in one shot and a timer of 20 or in a new overview. The old timer is
// killed first, so that it cannot interrupt whichever way is taken. The first shot also clears the
// approach values and comes with a warning.
void KRArtificialMalignity::Fight(bool first, bool allowMenace) {
    KRElementActorNPC& npc = *mpOwner;
    npc.KillTimer(false);
    KRElement* target = mpCounterpart;
    if (first) {
        mslApproachDistance = 0;
        mbApproachForced = 0;
        if (target == nullptr || BattleKilled(target) || !MyIsDetecting(target)) {
            GetBattleOverview(allowMenace);
            return;
        }
        npc.Halt();
        SetState(10, 154);
        Say(KRremarkIHaveWarnedYou, 0);
    } else {
        // A scarecrow he has made out is no enemy any more: closing in when
        // he saw through it, he does not fire on.
        const bool decoy = target == mpTheScareCrow && muwSuspectLevels[2] >= kBattleScarecrowMadeOut;
        // Target type 2 needs neither detection nor cartridges. For others the four conditions
        // must hold together, and the null test has to stay in front because the rest read the
        // target.
        const bool goesOn =
            target != nullptr && !decoy &&
            (GetTargetType(target) == 2 ||
             (!IsPrisoner(target) && !BattleKilled(target) && MyIsDetecting(target) && mubCartridgesLeft != 0));
        if (!goesOn) {
            GetBattleOverview(allowMenace);
            return;
        }
        // CallMenaceStandardProcedure looks for this substate: a villain found in it goes to 195
        // instead of turning and reacting.
        SetState(10, 152);
    }
    npc.SetViewTarget(target, true);
    npc.SetViewCone(11);
    ShootAt(target, 1);
    LaunchTimer(20);
}
