// The AI's level start: the tactical data completed from the level (eye
// points, hide points along cover lines, rally points at house doors, seek
// points moved into houses), each NPC's start from its initial action,
// the seed, and the prisoners paired with their menacers.
#include <cmath>
#include <cstdlib>

#include "engine/QLError.h"
#include "game/KRglobalOptions.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/characters/KRBrannock.h"
#include "game/characters/KRElementActorPC.h"
#include "game/characters/KRPellam.h"
#include "game/characters/KRTobin.h"
#include "game/level/KREngine.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementObject.h"
#include "game/spatial/KRAmbushPoint.h"
#include "game/spatial/KRCombatPoint.h"
#include "game/spatial/KRCoverLine.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRHidePoint.h"
#include "game/spatial/KRHotCorner.h"
#include "game/spatial/KRRallyPoint.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/spatial/KRSeekPoint.h"
#include "game/sprite/KRSprite.h"
#include "platform/zarsdlfw.h"

namespace {
const char* const kSource = "game/npc/KRArtificialIntelligenceInit";
// A house's interior, entered through doors.
constexpr uint32_t kSectorHouse = KRsectorTypeBuilding;
// The farthest a horse may stand for a mounted start, squared.
constexpr float kNoHorseSquare = 54321.0f;
constexpr uint32_t kPostureDead = 14;

// Null without an engine, so callers must test it.
KRFastFindGrid* Grid() { return KREngine::mpEngine != nullptr ? KREngine::mpEngine->mpFastFindGrid : nullptr; }

QLGeoVector3D Raised(const QLGeoPoint3D& p, float by) { return QLGeoVector3D(p.x, p.y, p.z + by); }
}  // namespace

// Houses in which an NPC starts, each listed once. StartInAHouse adds them; InitAI empties the
// list first and drains it near its end. The list does not own the houses.
QLList<KRSectorBuilding*> KRArtificialIntelligence::mlistHouses;

// Gives a map position its height. Without a grid or sector the height is 0; outside houses the
// grid answers; inside a house the height is borrowed from the ground before a nearby door.
QLGeoPoint3D KRArtificialIntelligence::PositionToPoint3D(const KRposition& position) {
    KRFastFindGrid* grid = Grid();
    const QLGeoPoint2D point(position.mfX, position.mfY);
    if (grid == nullptr || position.mpSector == nullptr) return QLGeoPoint3D(point.x, point.y, 0.0f);
    if ((position.mpSector->mulType & kSectorHouse) == 0) return grid->PositionToPoint3D(position);
    // A sector entered through doors takes the ground outside its door.
    auto* area = dynamic_cast<KRSectorMotionArea*>(position.mpSector);
    if (area != nullptr) {
        for (KRDoor* door : area->mlistDoors) {
            // Compares with the door's second point, on the inner side. The first door closer than
            // 20 decides.
            if (door == nullptr || (door->mSecondPoint - point).MaxNorm() >= 20.0f) continue;
            const KRposition outside{door->mFirstPoint.x, door->mFirstPoint.y, door->mpFirstSector, door->muwFirstLayer};
            const float h = grid->PositionToPoint3D(outside).z;
            // The height goes into y as well as z: the point (100, 200) with ground at 30 becomes
            // (100, 230, 30).
            return QLGeoPoint3D(point.x, point.y + h, h);
        }
    }
    // No door is near enough to borrow a height from.
    return QLGeoPoint3D(point.x, point.y, 0.0f);
}

// Spreads hide points evenly along the line, both ends included. The new points belong to
// marrayCombatPoints from then on; the line itself is only read, and InitAI deletes it.
void KRArtificialIntelligence::CreateHidePointsOn(KRCoverLine& line) {
    const QLGeoPoint2D a = line.p1;
    const QLGeoVector2D d = line.p2 - line.p1;
    // One point for each full 10 units plus one. A length of 45 gives 5 points, 11.25 apart; a
    // length of 8 gives a single point at p1.
    const int n = static_cast<int>(std::sqrt(d.x * d.x + d.y * d.y) / 10.0f) + 1;
    // A single point has no spacing, and n - 1 would divide by zero.
    const QLGeoVector2D step = n > 1 ? QLGeoVector2D(d.x / static_cast<float>(n - 1), d.y / static_cast<float>(n - 1))
                                     : QLGeoVector2D(0, 0);
    for (int i = 0; i < n; ++i) {
        const QLGeoPoint2D at = a + QLGeoVector2D(step.x * static_cast<float>(i), step.y * static_cast<float>(i));
        const KRposition position{at.x, at.y, line.mpSector, line.muwLevel};
        const QLGeoPoint3D q = PositionToPoint3D(position);
        if (q.z == 65432.0f) continue;
        auto* point = new KRHidePoint;
        point->mPosition = position;
        point->mFirePoint = Raised(q, 32.0f);
        // InitAI raises the hide points already in the array to 12 before it makes these, so the 5
        // set here is not overwritten.
        point->mHidePoint = Raised(q, 5.0f);
        marrayCombatPoints.InsertLast(point);
    }
}

// Chooses the start by place first and initial action second. It returns true for a start on
// normal duty, that is actions 0, 2 and 16, and false for the rest. The owner and his sprite must
// exist.
bool KRArtificialIntelligence::InitState() {
    KRSprite& sprite = *mpOwner->mpSprite;
    mpOwnHorse = nullptr;
    mbAlwaysMove = 0;
    mbInHouseAtStart = 0;
    mbHidesAtStart = 0;
    KRSector* sector = sprite.mpSector;
    // Inside a house the initial action is not looked at.
    if (sector != nullptr && (sector->mulType & kSectorHouse) != 0) {
        StartInAHouse(sector);
        return false;
    }
    switch (mslInitialAction) {
        case 0:
        case 1:
        case 2: return StartAtThePost();
        case 7:
        case 117: StartAtAHidePoint(); return false;
        case 16: StartOnAHorse(); return true;
        case 22: StartAsAPrisoner(); return false;
        case 27: StartAsAMenacer(); return false;
        case 30:
        case 31:
        case 32: StartUnconscious(); return false;
        case 33: StartDead(); return false;
        case 84: StartAsleep(); return false;
        // An unknown action is reported and the NPC gets no start state here.
        default: {
            const QLGeoPoint2D here = sprite.mPositionMap;
            QLError(false, kSource, __LINE__, "Actor at (%f, %f): Initial action %u not supported by AI.",
                    static_cast<double>(here.x), static_cast<double>(here.y),
                    static_cast<unsigned>(mslInitialAction));
            return false;
        }
    }
}

// The random wait of 30 to 99 keeps NPCs that start together from all running out their timers at
// once.
void KRArtificialIntelligence::LaunchStartTimer() { LaunchTimer(30 + static_cast<uint32_t>(vardrand()) % 70); }

void KRArtificialIntelligence::StartInAHouse(KRSector* sector) {
    mbInHouseAtStart = 1;
    // The cast can fail. The NPC then still takes the house state but has no building and puts
    // nothing in the list.
    auto* house = dynamic_cast<KRSectorBuilding*>(sector);
    mpOwner->mpBuilding = house;
    SetState(2, 130);
    if (house != nullptr && mlistHouses.Find(house) < 0) mlistHouses.InsertLast(house);
}

// Actions 0, 1 and 2: on duty at the post; only 1 starts with an animation
// and in no normal duty.
bool KRArtificialIntelligence::StartAtThePost() {
    KRElementActorNPC& npc = *mpOwner;
    SetState(2, 128);
    switch (mslInitialAction) {
        case 0:
            LaunchStartTimer();
            npc.SetViewCone(0);
            return true;
        case 1:
            LaunchStartTimer();
            npc.SetInitialAnimation(1);
            // InitState clears this beforehand, so it holds only for action 1.
            mbAlwaysMove = 1;
            return false;
        default:
            npc.SetViewCone(1);
            LaunchStartTimer();
            return true;
    }
}

// Puts the NPC on the nearest free hide point around him. If there is none he hides where he
// stands, with the same state, view cone and animation.
void KRArtificialIntelligence::StartAtAHidePoint() {
    KRElementActorNPC& npc = *mpOwner;
    KRSprite& sprite = *npc.mpSprite;
    const QLGeoPoint2D here = sprite.mPositionMap;
    mbHidesAtStart = 1;
    KRCombatPoint* best = nullptr;
    // A squared distance, so the search reaches about 7 units. An offset of (5, 4) gives 41 and
    // fits; (5, 5) gives 50 and is too far, as the test is strict.
    float bestSquare = 50.0f;
    for (int i = 0; i < marrayCombatPoints.Count(); ++i) {
        KRCombatPoint* point = marrayCombatPoints[i];
        if (point->mbOccupied != 0 || point->IsHotCorner()) continue;
        const KRposition at = point->GetPosition();
        // A point close on the map may lie on another level or in another sector, and moving the
        // sprite there by map coordinates alone would be wrong.
        if (at.muwLevel != sprite.muwLevel || at.mpSector != sprite.mpSector) continue;
        const float dx = at.mfX - here.x, dy = at.mfY - here.y;
        if (dx * dx + dy * dy < bestSquare) {
            bestSquare = dx * dx + dy * dy;
            best = point;
        }
    }
    if (best != nullptr) {
        // Held as his cover, so that he frees it when he leaves.
        mpCoverPoint = mpHidePointB = best;
        // Taken at once, so that another NPC starting beside him finds the point occupied and
        // looks for a different one.
        best->mbOccupied = 1;
        const KRposition at = best->GetPosition();
        sprite.SetPositionMap(QLGeoPoint2D(at.mfX, at.mfY));
    }
    SetState(2, 129);
    npc.SetViewCone(0);
    npc.SetInitialAnimation(117);
    LaunchStartTimer();
}

// The nearest horse nobody rides; the first found wins a tie. Without one
// the NPC patrols on foot.
void KRArtificialIntelligence::StartOnAHorse() {
    KRElementActorNPC& npc = *mpOwner;
    KRSprite& sprite = *npc.mpSprite;
    KRElementActorHorse* nearest = nullptr;
    // Starting the search at the limit also enforces it: a horse must be nearer than about 233
    // units, the root of 54321.
    float best = kNoHorseSquare;
    if (KREngine* engine = KREngine::mpEngine) {
        const QLGeoVector3D& at = sprite.mPosition3D;
        for (KRElementActorHorse* horse : engine->marrayHorses) {
            // A horse that already has a rider is passed over, so it cannot be given to a second
            // NPC.
            if (horse == nullptr || horse->mpRider != nullptr) continue;
            const QLGeoVector3D d = horse->mpSprite->mPosition3D - at;
            const float square = d.x * d.x + d.y * d.y + d.z * d.z;
            if (square < best) {
                best = square;
                nearest = horse;
            }
        }
    }
    mpOwnHorse = nearest;
    if (nearest != nullptr) {
        npc.SitOnHorse(nearest);
    } else {
        const QLGeoPoint2D here = sprite.mPositionMap;
        QLError(false, kSource, __LINE__,
                npc.IsVillain() ? "Villain on (%u, %u) didn't find a horse !" : "Civilist on (%u, %u) didn't find a horse !",
                static_cast<unsigned>(here.x), static_cast<unsigned>(here.y));
    }
    SetState(2, 128);
    npc.SetViewCone(0);
    mbMountedPatroller = 1;
    LaunchStartTimer();
}

// Only enters the NPC in the list. He gets his menacer later, when PairPrisonersWithMenacers runs
// over the complete lists, and Pair then replaces view cone 10 with 8.
void KRArtificialIntelligence::StartAsAPrisoner() {
    KRElementActorNPC& npc = *mpOwner;
    if (mlistPrisoners.Find(&npc) < 0) mlistPrisoners.InsertLast(&npc);
    mbRethinkOnPartner = 1;
    npc.SetViewCone(10);
    SetState(9, 216);
}

// The counterpart of StartAsAPrisoner: the menacer waits in his list until the pairing, which also
// decides whether he leads a group.
void KRArtificialIntelligence::StartAsAMenacer() {
    KRElementActorNPC& npc = *mpOwner;
    if (mlistMenacers.Find(&npc) < 0) mlistMenacers.InsertLast(&npc);
    npc.SetViewCone(10);
    SetState(5, 194);
}

// Actions 30, 31 and 32: knocked out for 200, 300 or 150 frames.
void KRArtificialIntelligence::StartUnconscious() {
    KRElementActorNPC& npc = *mpOwner;
    static constexpr uint16_t kFrames[3] = {200, 300, 150};
    static constexpr uint32_t kAnimations[3] = {211, 211, 32};
    // Indexes both tables, so this method may only run for actions 30 to 32, as the switch in
    // InitState ensures. Action 32 gives index 2.
    const int i = mslInitialAction - 30;
    SetState(0, 2);
    npc.SetViewStatus(8, false);
    npc.SetConcussionOfTheBrain(kFrames[i], false);
    npc.CloseEyes();
    npc.SetInitialAnimation(kAnimations[i]);
}

void KRArtificialIntelligence::StartDead() {
    KRElementActorNPC& npc = *mpOwner;
    SetState(0, 2);
    npc.CloseEyes();
    npc.mswLifePoints = 0;
    npc.meIdleAnimation = 210;
    // UpdateHearing and CreateListOfBigBrothersYouCanAlert tell the dead by this posture, not by
    // life points, so both are set.
    npc.SetStates(kPostureDead, 0);
}

void KRArtificialIntelligence::StartAsleep() {
    KRElementActorNPC& npc = *mpOwner;
    SetState(0, 1);
    npc.SetViewStatus(8, false);
    muwSuspectLevels[0] = muwSuspectLevels[1] = 0;
    npc.CloseEyes();
    npc.SetInitialAnimation(84);
}

namespace {
using AI = KRArtificialIntelligence;

// The element must have a sprite; it is not tested here.
QLGeoPoint2D MapPoint(const KRElement* element) { return element->mpSprite->mPositionMap; }

// False for a menacer that is no NPC, as only an NPC can be asked what he detects.
bool Sees(KRElementActorHuman* menacer, KRElementActorHuman* other) {
    KRElementActorNPC* npc = KRElementActorNPCOf(menacer);
    return npc != nullptr && other != nullptr && npc->IsDetecting360Degrees(other);
}

// One group: W menaces the prisoner, which takes W as its menacer.
void Pair(KRElementActorNPC* w, KRElementActorHuman* prisoner, KRElementActorNPC* leader) {
    // With more menacers than prisoners this runs several times for one prisoner. Each menacer
    // keeps his own counterpart, while the prisoner's mpMenacer ends up as the last one paired.
    w->mpCounterpart = prisoner;
    w->mpMenacerLeader = leader;
    w->mbMenacerLeader = w == leader ? 1 : 0;
    w->SetViewTarget(prisoner, true);
    w->SetViewCone(8);
    w->SetAlertStatus(4, false);
    w->SetInitialAnimation(27);
    prisoner->mbMenaced = 0;
    prisoner->mbMenaceObeyed = 1;
    prisoner->mpMenacer = w;
    // An NPC as prisoner looks back at his menacer and is alerted like him. A player character
    // gets just the menace fields above and the animation below.
    if (KRElementActorNPC* npc = KRElementActorNPCOf(prisoner)) {
        npc->mpCounterpart = w;
        npc->SetViewTarget(w, true);
        npc->SetViewCone(8);
        npc->SetAlertStatus(4, false);
        if (npc->IsVillain()) npc->LaunchTimer(200);
    }
    prisoner->SetInitialAnimation(22);
}

// Forms groups of menacers around leaders, hands each group the prisoners its leader detects, and
// pairs them by distance. It uses up both static lists, so it has to run after all NPCs have
// entered themselves. Mismatches are reported but do not stop it.
void PairPrisonersWithMenacers() {
    QLList<KRElementActorHuman*>& menacers = AI::mlistMenacers;
    QLList<KRElementActorHuman*>& prisoners = AI::mlistPrisoners;
    if (KREngine* engine = KREngine::mpEngine) {
        // Player characters do not enter themselves as prisoners; one that a menacer detects is
        // added here, once, even if several detect him.
        for (KRElementActorHuman* menacer : menacers)
            for (KRElementActorPC* character : engine->mlistPC)
                if (Sees(menacer, character) && prisoners.Find(character) < 0) prisoners.InsertLast(character);
    }
    const unsigned m = static_cast<unsigned>(menacers.Count()), p = static_cast<unsigned>(prisoners.Count());
    if (m == 0 && p != 0) QLError(false, kSource, __LINE__, "There are %u prisoners, but no menacers", p);
    if (p == 0 && m != 0) QLError(false, kSource, __LINE__, "There are %u menacers, but no prisoners", m);
    if (m != 0 && m < p) QLError(false, kSource, __LINE__, "More prisoners (%u) than menacers (%u).", p, m);

    while (menacers.Count() > 0) {
        KRElementActorNPC* leader = KRElementActorNPCOf(menacers[0]);
        // Removed before the search below, or the leader could find himself in the list and join
        // his own group twice.
        menacers.Delete(0);
        if (leader == nullptr) continue;
        leader->mbMenacerLeader = 1;
        leader->mlistUs.Destroy();
        leader->mlistUs.InsertLast(leader);
        QLList<KRElementActorHuman*> groupPrisoners;
        // i moves on only when nothing is deleted, since Delete brings the next entry to the same
        // index. Only those the leader himself detects join him, not those a member detects.
        for (int i = 0; i < menacers.Count();) {
            KRElementActorNPC* other = KRElementActorNPCOf(menacers[i]);
            if (other != nullptr && leader->IsDetecting360Degrees(other)) {
                menacers.Delete(i);
                other->mpMenacerLeader = leader;
                other->mbMenacerLeader = 0;
                leader->mlistUs.InsertLast(other);
            } else {
                ++i;
            }
        }
        // A prisoner goes to the first leader who detects him and is gone from the list for later
        // groups.
        for (int i = 0; i < prisoners.Count();) {
            if (leader->IsDetecting360Degrees(prisoners[i])) {
                groupPrisoners.InsertLast(prisoners[i]);
                prisoners.Delete(i);
            } else {
                ++i;
            }
        }
        const QLGeoPoint2D at = MapPoint(leader);
        // Only reported. The loop below ends once the menacers run out, so the surplus prisoners
        // of this group stay unpaired.
        if (groupPrisoners.Count() > leader->mlistUs.Count())
            QLError(false, kSource, __LINE__, "Prisoner distribution failed near point (%u, %u): Too much prisoners.",
                    static_cast<unsigned>(at.x), static_cast<unsigned>(at.y));
        // Without prisoners the ring below would index an empty list and take a remainder by 0.
        if (groupPrisoners.Count() == 0) continue;
        // A copy, because pairing removes entries while the leader's mlistUs must keep the whole
        // group.
        QLList<KRElementActorNPC*> unpaired = leader->mlistUs;
        // Goes round the prisoners until each menacer has one. Three menacers and two prisoners
        // give the rings 0, 1, 0, so the first prisoner gets two.
        for (int ring = 0; unpaired.Count() > 0; ring = (ring + 1) % groupPrisoners.Count()) {
            KRElementActorHuman* prisoner = groupPrisoners[ring];
            const QLGeoPoint2D there = MapPoint(prisoner);
            int chosen = -1;
            uint32_t best = 0;
            for (int i = 0; i < unpaired.Count(); ++i) {
                if (!unpaired[i]->IsDetecting360Degrees(prisoner)) continue;
                // Cut to whole units, so 10.2 and 10.9 count as equal, and the earlier menacer
                // wins.
                const auto distance = static_cast<uint32_t>((MapPoint(unpaired[i]) - there).MaxNorm());
                if (chosen < 0 || distance < best) {
                    chosen = i;
                    best = distance;
                }
            }
            if (chosen < 0) {
                QLError(false, kSource, __LINE__, "Prisoner at point (%u, %u) couldn't find a menacer.",
                        static_cast<unsigned>(there.x), static_cast<unsigned>(there.y));
                // Some menacer must be taken on every round, or the loop would never end. When
                // none detects the prisoner it is the first one left.
                chosen = 0;
            }
            Pair(unpaired[chosen], prisoner, leader);
            unpaired.Delete(chosen);
        }
    }
    // Those left were detected by no leader. Only the first is named in the report.
    if (prisoners.Count() > 0) {
        const QLGeoPoint2D at = MapPoint(prisoners[0]);
        QLError(false, kSource, __LINE__, "Prisoner at point (%u, %u) has no menacer", static_cast<unsigned>(at.x),
                static_cast<unsigned>(at.y));
    }
}
}  // namespace

// Prepares the AI for a level in a fixed order. Combat points come first, because a start at a
// hide point searches them. The NPCs' starts follow and fill the lists of prisoners, menacers and
// houses, which the pairing and the house loop then consume.
void KRArtificialIntelligence::InitAI() {
    KREngine* engine = KREngine::mpEngine;
    muwVillainsNotInDefaultState = 0;
    muwVillains = 0;
    mulClockTicksIn16FramesUsedForAM = mulClockTicksIn16FramesUsedForAB = 0;
    mslThinkMethodRecursionDepth = 0;
    // The frame counter of a new level or a load may meet the last level's
    // frame: its think count must not eat the first frame's budget.
    mulFrameOfLastThinkCall = 0;
    muwThinkTimeThisFrame = 0;
    mubThinkCallsThisFrame = 0;
    for (int i = 0; i < 10; ++i) mfPercentageOfTimeUsedForAM[i] = mfPercentageOfTimeUsedForAB[i] = 0.0f;
    mlistHouses.Destroy();
    if (engine != nullptr) engine->mHikingGuide.BeamDoorWaypointsIntoHouses();

    for (int i = 0; i < marrayCombatPoints.Count(); ++i) {
        KRCombatPoint* point = marrayCombatPoints[i];
        // A hot corner is fired from its corner but hidden at from its own position, so it gets
        // two places. Other points keep the fire point they have.
        if (auto* corner = dynamic_cast<KRHotCorner*>(point))
            point->mFirePoint = Raised(PositionToPoint3D(corner->mCornerPosition), 12.0f);
        point->mHidePoint = Raised(PositionToPoint3D(point->GetPosition()), 12.0f);
    }
    // The lines serve only to make points: each is taken off the list, converted and freed, so
    // none is left afterwards.
    while (mlistCoverLines.Count() > 0) {
        KRCoverLine* line = mlistCoverLines[0];
        mlistCoverLines.DeleteFirst();
        CreateHidePointsOn(*line);
        delete line;
    }

    if (engine != nullptr) {
        for (KRElementActorNPC* npc : engine->mlistNPC) npc->InitOneAI();
        for (int i = 0; i < engine->mlistPC.Count(); ++i) {
            KRElementActorPC* character = engine->mlistPC[i];
            // Matches the place in mlistPC, the order by which GetPC looks a character up.
            character->mubListIndex = static_cast<uint8_t>(i);
            if (character->mulType == KRelementTypeBrannock)
                mpTheMusicalWatch = static_cast<KRBrannock*>(character)->mpWatch;
            // The same pointer is what GetPC falls back on. The casts rest on the exact type
            // compared just before.
            if (character->mulType == KRelementTypePellam)
                mpTheScareCrow = static_cast<KRPellam*>(character)->mpScarecrow;
            if (character->mulType == KRelementTypeTobin) mpTheSnake = static_cast<KRTobin*>(character)->mpSnake;
            if (character->mulType == KRelementTypeLirae) mpTheMonkey = character->mpAnimal;
        }
    }
    // Once per level; a saved game read afterwards puts its own seed back.
    std::srand(mpfnSeedClock());
    // Leftovers from before the level start would otherwise weigh on the first decision.
    muwSumOfValuesToConsider = muwSumOfWeights = 0;
    mswSumOfTresholdValuesToConsider = 0;
    muwSumOfTresholdWeights = 0;
    mbPositiveTresholdValues = mbNegativeTresholdValues = false;
    mCurrentOverallAlertStatus = mCurrentOverallVillainAlertStatus = 0;
    // Each display hangs on its own bit: a setting of 3 turns on both debug and hide point
    // display, 2 only the latter.
    mbDebugDisplay = (gGlobalOptions.mubAISettings[0] & 1) != 0 ? 1 : 0;
    mbHidePointDisplay = (gGlobalOptions.mubAISettings[0] & 2) != 0;
    mbBlackboardDisplay = false;
    mbDetectionTestMode = (gGlobalOptions.mubAISettings[1] & 1) != 0;
    mnoiseWatchMusic.mulType = 21;
    mnoiseWatchMusic.mposition.mpSector = nullptr;
    for (int i = 0; i < marrayAmbushPoints.Count(); ++i) {
        KRAmbushPoint* point = marrayAmbushPoints[i];
        const QLGeoPoint3D eye = PositionToPoint3D(point->mPosition);
        point->mPoint3D = Raised(eye, 32.0f);
    }
    // Has to follow the InitOneAI loop, as the lists are incomplete until the last NPC has
    // started.
    PairPrisonersWithMenacers();

    while (mlistHouses.Count() > 0) {
        KRSectorBuilding* house = mlistHouses[0];
        mlistHouses.Delete(0);
        // Counts NPCs only, from 0 without gaps; other occupants use up no number.
        uint16_t number = 0;
        for (KRElementActor* occupant : house->mlistOccupants)
            if (KRElementActorNPC* npc = KRElementActorNPCOf(occupant)) npc->muwIndexInHouse = number++;
        // Each door gets a rally point at its first point, outside the house. As a house is listed
        // once, no door gets two from here. Houses where no NPC starts get none.
        for (KRDoor* door : house->mlistDoors) {
            auto* rally = new KRRallyPoint(
                KRposition{door->mFirstPoint.x, door->mFirstPoint.y, door->mpFirstSector, door->muwFirstLayer}, 100);
            rally->mpDoor = door;
            marrayRallyPoints.InsertLast(rally);
        }
    }
    KRFastFindGrid* grid = Grid();
    // Without a grid there are no doors to search, and the seek points stay where they are.
    if (grid == nullptr) return;
    for (int i = 0; i < marraySeekPoints.Count(); ++i) {
        KRSeekPoint* point = marraySeekPoints[i];
        const QLGeoPoint2D at(point->mPosition.mfX, point->mPosition.mfY);
        for (int d = 0; d < grid->mArrayDoors.Count(); ++d) {
            KRDoor* door = grid->mArrayDoors[d];
            // A seek point within 10 of a door's outer point, 10 included, is moved to the inner
            // one with that side's sector and layer. One 5 units away moves, one 11 away stays.
            if (door == nullptr || door->mulKind != 1 || (door->mFirstPoint - at).MaxNorm() > 10.0f) continue;
            point->mPosition = KRposition{door->mSecondPoint.x, door->mSecondPoint.y, door->mpSecondSector,
                                          door->muwSecondLayer};
            // The point is moved at most once; the first fitting door decides.
            break;
        }
    }
}
