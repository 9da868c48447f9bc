// The villain's standard procedures: back to duty, flight, the bored
// pastimes, the house battle, the powder mark within reach, Liraetoxine,
// and the predicates the framework asks.
#include <algorithm>
#include <cmath>

#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/characters/KRCharacterProfile.h"
#include "game/level/KREngine.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementObject.h"
#include "game/spatial/KRCombatPoint.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/spatial/KRSeekPoint.h"
#include "game/spatial/KRSiestaPoint.h"
#include "game/spatial/KRWaypoint.h"
#include "game/sprite/KRSprite.h"
#include "game/villain/KRArtificialMalignity.h"
#include "platform/zarsdlfw.h"

namespace {
// The search of the nearest waypoint starts above any real distance.
constexpr float kFarAway = 54321.0f;
constexpr uint32_t kDead = 14;

QLGeoPoint2D PointOf(const KRWaypoint& waypoint) {
    return QLGeoPoint2D(static_cast<float>(waypoint.mswX), static_cast<float>(waypoint.mswY));
}

KRposition PostOf(const KRElementActorNPC& npc) {
    return KRposition{npc.mPostPosition.x, npc.mPostPosition.y, npc.mpPostSector, npc.mpSprite->muwLevel};
}
}  // namespace

// Tidies up what an interruption left behind, then lets WayBack choose the route. An unconscious
// villain, or one whom FetchMissedComrade sends off, leaves before any of the tidying.
void KRArtificialMalignity::ReturnToDutyStandardProcedure() {
    KRElementActorNPC& npc = *mpOwner;
    if (npc.mbUnconscious != 0) return;
    if (FetchMissedComrade()) return;
    // The alert is dropped only once the suspicion ramp has run out; otherwise he goes back still
    // alerted.
    if (muwSuspectLevels[kSuspicionRamp] == 0) SetAlertStatus(0, false);
    if (mulAIState != 2) npc.SetViewCone(1);
    mbRunRemark = 1;
    if (npc.KRElementActorHuman::GetCurrentAction() == 13) npc.meIdleAnimation = 0;
    muwTaskPriority = muwDutyTaskPriority;
    if (mpFriendCheckTarget != nullptr) {
        if (mlistMissingFriends.Find(mpFriendCheckTarget) < 0) mlistMissingFriends.InsertLast(mpFriendCheckTarget);
        mpFriendCheckTarget = nullptr;
    }
    // Drains the errand list into the known objects. Each pass removes the head, so the loop ends;
    // null, hidden or already known objects are simply dropped.
    while (!mlistErrandObjects.IsEmpty()) {
        KRElementObject* object = *mlistErrandObjects.begin();
        mlistErrandObjects.Delete(0);
        if (object != nullptr && object->mbShown != 0 && mlistKnownObjects.Find(object) < 0)
            mlistKnownObjects.InsertLast(object);
    }
    mpLastObject = nullptr;
    // Refilled directly, with no reload command queued as Uncover does.
    mubCartridgesLeft = static_cast<int8_t>(MagazineSize());
    WayBack();
    mbSurroundOrdered = 0;
    mbMenaceDisturbed = 0;
    mbSearchingComrade = 0;
}

// The first matching case wins: riding to the post, the patrol path, a stationary post, a mounted
// patroller's post, then the plain walk to the post. A patrol path counts only once he has left
// the house.
void KRArtificialMalignity::WayBack() {
    KRElementActorNPC& npc = *mpOwner;
    if (npc.IsRiding() && mbRidesToPost != 0 && mbMountedPatroller == 0) {
        SetState(2, 143);
        GoTo(mposPost, 64);
        return;
    }
    const KRPath::Waypoints* waypoints = mPatrolPath.mpWaypoints;
    if (mbHasPatrolPath != 0 && mbLeftHouse != 0 && waypoints != nullptr && waypoints->Count() > 0) {
        const QLGeoPoint2D here = npc.GetMapPoint();
        float best = kFarAway;
        int nearest = 0;
        for (int i = 0; i < waypoints->Count(); ++i) {
            // The larger axis difference is the distance here; of equally near waypoints the one
            // with the lower index is kept.
            const float d = (PointOf(*(*waypoints)[i]) - here).MaxNorm();
            if (d < best) {
                best = d;
                nearest = i;
            }
        }
        // Must come before the increment and the lookup of the next waypoint, as both start from
        // the current index.
        mPatrolPath.SetCurrentWaypointIndex(static_cast<uint16_t>(nearest));
        // Closer than 10 he counts as already there, so the following waypoint becomes the goal.
        if (best < 10.0f) {
            ++mPatrolPath;
        } else if (const KRWaypoint* next = mPatrolPath.LookupNextWaypoint()) {
            const QLGeoPoint2D at = PointOf(*(*waypoints)[nearest]);
            const QLGeoVector2D toIt(at.x - here.x, at.y - here.y);
            const QLGeoVector2D onward(PointOf(*next).x - at.x, PointOf(*next).y - at.y);
            // A negative product means the nearest waypoint lies behind him as the route runs.
            // Standing at x = 130 with the nearest at 100 and the next at 200 gives -30 * 100, so
            // he skips it and does not double back.
            if (toIt * onward < 0.0f) ++mPatrolPath;
        }
        // The index may have been advanced just above; the clamp keeps it inside the list.
        KRWaypoint* current = (*waypoints)[std::min<int>(mPatrolPath.mubCurrentWaypoint, waypoints->Count() - 1)];
        if (mbMountedPatroller == 0 || npc.IsRiding()) {
            SetState(2, 125);
            GoTo(current, static_cast<uint16_t>(muwPatrolGotoFlags + 64));
        } else {
            // A mounted patroller without his horse gets a substate of his own and only goes near
            // the waypoint.
            SetState(2, 126);
            GoNear(KRposition{PointOf(*current).x, PointOf(*current).y, current->mpSector, current->muwLevel}, 10, 4608);
        }
        return;
    }
    if (mbStationaryPost != 0) {
        // With current action 1 he is left as he is, without a new state or a new order to move.
        if (npc.KRElementActorHuman::GetCurrentAction() == 1) return;
        SetState(2, 123);
        GoTo(PostOf(npc), 32);
        return;
    }
    if (mbMountedPatroller != 0) {
        SetState(2, 124);
        GoNear(PostOf(npc), 10, 4608);
        return;
    }
    SetState(2, 123);
    GoTo(PostOf(npc), 64);
}

// Tries refuges in a fixed order: nearest door, farthest hide point, farthest seek point, and
// panic when there is none. The door is chosen without regard to the danger, and only the hide and
// seek points record the danger point.
void KRArtificialMalignity::FleeStandardProcedure(const KRposition& danger) {
    KRElementActorNPC& npc = *mpOwner;
    KRDoor* door = GetNearestDoor(nullptr);
    Say(KRremarkScream, 0);
    if (door != nullptr) {
        SetState(8, 205);
        npc.SetViewCone(2);
        // The goal is the door's second point, with that side's sector and layer.
        GoTo(KRposition{door->mSecondPoint.x, door->mSecondPoint.y, door->mpSecondSector, door->muwSecondLayer}, 65);
        return;
    }
    const QLGeoPoint2D from(danger.mfX, danger.mfY);
    if (KRCombatPoint* hide = GetFarestHidePoint(from)) {
        mDangerPoint = from;
        mbDangerPointKnown = 1;
        SetState(8, 204);
        npc.SetViewCone(2);
        GoTo(hide->GetPosition(), 65);
        return;
    }
    if (KRSeekPoint* seek = npc.GetFarestSeekPoint(from, 10000)) {
        mDangerPoint = from;
        mbDangerPointKnown = 1;
        SetState(8, 204);
        npc.SetViewCone(2);
        GoTo(seek->mPosition, 65);
        return;
    }
    Panic(from, 8, 2);
}

void KRArtificialMalignity::QuickAction(KRcommand command) {
    KRElementActorNPC& npc = *mpOwner;
    KRSequenceManager* manager = mpSequenceManager != nullptr ? mpSequenceManager : KRSequenceManager::mpInstance;
    // Checked before the element is created, so nothing is left without an owner; the command is
    // then silently dropped.
    if (manager == nullptr) return;
    auto* element = new KRSequenceElement;
    element->AsQuickSequence(1, command, &npc, 0, false, KRSequenceElement::kNoAnimation, false);
    manager->LaunchSequenceElement(element);
}

// True means that a pastime or the way back has taken over. Substates 123 and 125 are those
// WayBack sets for the walk to post or waypoint, and they must not be interrupted.
bool KRArtificialMalignity::DefaultBoredStandardProcedure() {
    KRElementActorNPC& npc = *mpOwner;
    if (mulSubstate == 123 || mulSubstate == 125 || mulSubstate == 127) return false;
    // Ahead of drinking: a drunken villain without a patrol path who has strayed more than 50 from
    // his post is sent back first.
    if (mubBloodAlcohol != 0 && mbHasPatrolPath == 0 && (npc.GetMapPoint() - npc.mPostPosition).MaxNorm() > 50.0f) {
        ReturnToDutyStandardProcedure();
        return true;
    }
    if (mubDrinksLeft != 0 && mbMayIdle != 0) {
        QuickAction(KRcommandDrink);
        // A supply of 255 is never used up.
        if (mubDrinksLeft != 255) --mubDrinksLeft;
        SetState(2, 137);
        npc.CloseEyes();
        // The16thFrame sets this again on its slower check, which keeps him from emptying the
        // supply in one go.
        mbMayIdle = 0;
        return true;
    }
    if (mubBloodAlcohol == 0) return false;
    Consider(80, 1);
    if (mubBloodAlcohol >= 51 && RandomBool(0, 0, 0, 20, 70)) {
        if (KRSiestaPoint* siesta = GetNearestFreeSiestaPoint()) {
            Say(KRremarkDrunkSleepy, 0);
            // The point is claimed before he sets off, not on arrival.
            siesta->mubOccupied = 1;
            mpSiestaPoint = siesta;
            SetState(1, 7);
            npc.SetViewCone(13);
            GoTo(siesta->mPosition, 0);
            return true;
        }
    }
    if (npc.IsRiding()) return false;
    // A random byte against the alcohol level: at 64 roughly one call in four makes him doze, at 0
    // none would.
    if ((static_cast<uint32_t>(vardrand()) & 0xFF) < mubBloodAlcohol) {
        QuickAction(KRcommandDoze);
        SetState(2, 138);
        npc.CloseEyes();
        LaunchTimer(50);
        return true;
    }
    return false;
}

// Stops the present movement and macro before the battle state is entered.
void KRArtificialMalignity::InitHouseBattle() {
    KRElementActorNPC& npc = *mpOwner;
    npc.Halt();
    BreakMacro();
    SetAlertStatus(2, false);
    SetState(10, 185);
    mbGeneralTimer = 0;
    KRSequenceManager* manager = mpSequenceManager != nullptr ? mpSequenceManager : KRSequenceManager::mpInstance;
    // Halting is not enough: moves still queued would start later and walk him out of the battle
    // state's control.
    if (manager != nullptr) manager->CancelNotYetLaunchedMoveCommands(&npc);
}

// Only leaving matters. It clears his order and marks him as out, which frees those waiting behind
// him in IsInBuildingAndAvailable and lets WayBack use the patrol path.
void KRArtificialMalignity::PassHouseDoor(bool entering) {
    if (entering) return;
    muwHouseOrder = 0;
    mbLeftHouse = 1;
}

// Villains leave by ascending order. With 1, 2 and 3 inside, only 1 is available; once he is out,
// 2 is. Equal orders do not hold each other back.
bool KRArtificialMalignity::IsInBuildingAndAvailable() {
    const KRSectorBuilding* building = mpOwner->mpBuilding;
    if (building == nullptr) return false;
    if (mbLeftHouse != 0 || muwHouseOrder == 0 || building->mlistOccupants.IsEmpty()) return true;
    for (KRElementActor* occupant : building->mlistOccupants) {
        if (occupant == nullptr || (occupant->mulType & 0x1F) != KRelementTypeVillain) continue;
        const auto* other = dynamic_cast<const KRArtificialMalignity*>(occupant);
        // The check for having left is needed because PassHouseDoor resets the order to 0, which
        // would otherwise rank below every waiting villain.
        if (other != nullptr && other->mbLeftHouse == 0 && other->muwHouseOrder < muwHouseOrder) return false;
    }
    return true;
}

// Looks back from the flame's mark for the nearest one with enough distance from the flame, and
// offers it only if the grid can reach it. The flame must share his layer and sector.
KRPowderMark::Mark* KRArtificialMalignity::GetNearestReachablePowderInfo() {
    const KRPowderMark* trail = KRPowderMark::mpPowderMark;
    KRElementActorNPC& npc = *mpOwner;
    // An empty trail, or an index past its marks, offers no mark.
    if (trail == nullptr || trail->muwFlameMark >= trail->mlistMarks.Count()) return nullptr;
    const int n = trail->muwFlameMark;
    const KRPowderMark::Mark* flame = trail->mlistMarks[n];
    if (flame == nullptr || flame->muwLayer != npc.GetLevel() || flame->mpSector != npc.mpSprite->mpSector) return nullptr;
    if (n < 4) return nullptr;
    const QLGeoPoint2D here = npc.GetMapPoint();
    KRPowderMark::Mark* kept = nullptr;
    uint16_t best = 65432;
    int k = 0;
    for (int i = n - 1; i >= 3; --i) {
        // Counts marks back from the flame, null ones included, so k equals n - i.
        ++k;
        KRPowderMark::Mark* mark = trail->mlistMarks[i];
        if (mark == nullptr) continue;
        const QLGeoVector2D v(mark->mPoint.x - here.x, (mark->mPoint.y - here.y) * 1.7434468f);
        const auto d = static_cast<uint16_t>(static_cast<uint32_t>(v.Norm()));
        // The farther the mark is from him, the farther it must be from the flame: at distance 60
        // the bound is 30.02, so k must be at least 31. Even at distance 0 it takes 21, so with n
        // below 24 no mark qualifies.
        if (k > d * 0.167 + 20 && d < best) {
            best = d;
            kept = mark;
        }
    }
    if (kept == nullptr) return nullptr;
    const KRFastFindGrid* grid = npc.GetGrid();
    // Only the nearest qualifying mark is tested; if it cannot be reached the answer is null, with
    // no second choice.
    return grid != nullptr && grid->IsReachable(here, kept->mPoint, kept->muwLayer) ? kept : nullptr;
}

KRposition* KRArtificialMalignity::GetHidingPlace(KRposition /*position*/) { return nullptr; }

uint16_t KRArtificialMalignity::GetSpeechID() { return mpProfile != nullptr ? mpProfile->muwSpeechID : 0; }

void KRArtificialMalignity::ApplyLiraetoxine(const QLGeoPoint2D& from) {
    KRElementActorNPC& npc = *mpOwner;
    // Own level and no sector are the fallback, kept when there is no grid or it finds no sector
    // at the point.
    KRposition where{from.x, from.y, nullptr, npc.GetLevel()};
    if (const KRFastFindGrid* grid = npc.GetGrid()) {
        KRSector* sector = nullptr;
        uint16_t layer = 0;
        if (grid->GetSectorScreenAccessible(from, sector, layer) >= 0) {
            where.mpSector = sector;
            where.muwLevel = layer;
        }
    }
    // Starts the berserk count, unless it is already running. PeriodicBerserkSequence adds 20 a
    // call: 21, 41, 61, 81, and the fifth call passes 100 and sets him off.
    if (mubBerserkCounter == 0) mubBerserkCounter = 1;
    npc.GlanceAt(where, 20);
}

// Decided by state, and in states 3 and 4 by substate as well. Substates 70, 78 and 91 qualify
// only while the suspicion ramp is above 0.
bool KRArtificialMalignity::CanFallInLove() {
    const KRsubstate s = mulSubstate;
    const bool suspicious = muwSuspectLevels[kSuspicionRamp] != 0;
    switch (mulAIState) {
        case 1: case 2: case 7: return true;
        case 3:
            return s == 15 || (s >= 17 && s <= 23) || (s >= 26 && s <= 34) || s == 56 || s == 67 || s == 68 ||
                   s == 71 || s == 72 || (s == 70 && suspicious);
        case 4:
            return s == 81 || s == 82 || (s >= 96 && s <= 108) || s == 110 || s == 111 || s == 113 || s == 114 ||
                   s == 118 || ((s == 78 || s == 91) && suspicious);
        default: return mulAIState > 11;
    }
}

bool KRArtificialMalignity::MustStayInPinkMode() { return mulSubstate == 99 || mulSubstate == 100; }

bool KRArtificialMalignity::IsAbleToFight() {
    if (mpOwner->GetPosture() == kDead) return false;
    // State 10 is the one InitHouseBattle enters; its substate 185 can fight, the three listed
    // here cannot.
    if (mulAIState == 10) return mulSubstate != 175 && mulSubstate != 176 && mulSubstate != 178;
    return (mulAIState >= 1 && mulAIState <= 5) || mulAIState == 7;
}

// Not the same set as IsAbleToFight: state 6 may help but not fight, while 3, 4, 5 and 10 may
// fight but not help.
bool KRArtificialMalignity::IsAbleToHelp() {
    if (mpOwner->GetPosture() == kDead) return false;
    return mulAIState == 1 || mulAIState == 2 || mulAIState == 6 || mulAIState == 7;
}
