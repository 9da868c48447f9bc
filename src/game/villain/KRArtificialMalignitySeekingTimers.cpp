// The seeking villain's timer steps: a search is a chain of short steps,
// each started by a timer whose expiry moves him on, often with a walk
// whose arrival closes the step. Also the monkey chase.
#include <algorithm>
#include <cmath>

#include "game/actors/KRElementActor.h"
#include "game/actors/KRElementActorAnimal.h"
#include "game/level/KREngine.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRPowderMark.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRRallyPoint.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRWaypoint.h"
#include "game/sprite/KRSprite.h"
#include "game/villain/KRArtificialMalignity.h"

namespace seeking_timers {
// The command of a running walk.
constexpr uint32_t kWalkCommand = 5;

// Tests one bit of the sector type, so other bits may be set beside it. Without a sprite or a
// sector he counts as not in a house.
bool StandsOnHouseFloor(const KRElementActorNPC& npc) {
    const KRSector* sector = npc.mpSprite != nullptr ? npc.mpSprite->mpSector : nullptr;
    return sector != nullptr && (sector->mulType & KRsectorTypeBuilding) != 0;
}
}  // namespace seeking_timers

// Dispatches an expired timer by substate. A step that starts a walk sets the substate for its
// arrival first: 11 runs GoToMissedComrade, which sets 9, and SeekingArrival then answers 9 with
// ArriveAtComrade. A substate without a case lets the timer lapse.
void KRArtificialMalignity::SeekingTimer() {
    switch (mulSubstate) {
        case 11: GoToMissedComrade(); break;
        case 13: GoToComradeInTrouble(); break;
        case 15: WalkTowardSighting(); break;
        // The expiry is turned into the end of a move, so both ways out of substate 18 share the
        // arrival step.
        case 18: ThinkOn(kMoveDone); break;
        case 19: RunToNoise(); break;
        case 20: RunNearNoise(); break;
        case 21: RunToCharacterNoise(); break;
        case 22: GoToSleepingComrade(); break;
        case 24: GoToComradeForHelp(); break;
        case 26: KeepUpWithWoman(); break;
        case 28: StartOnCardTrail(); break;
        case 31: GoToWatchSound(); break;
        case 35: GoToAlertingVillain(); break;
        case 38: PointOutInterest(); break;
        case 39: LookAtComradeOfInterest(); break;
        case 40: PointSquadToInterest(); break;
        case 41: FaceSquad(); break;
        case 42: GiveFirstOrders(); break;
        case 45: PointAlongTrail(); break;
        case 47: WalkToTrailEnd(); break;
        case 48: WalkNextTrailLeg(); break;
        case 50: GoToSeenSnake(); break;
        case 53: GoToSnake(); break;
        case 56: WatchMonkeyPlay(); break;
        case 57: AskWhatsUp(); break;
        case 58:
            // Looks again every 10 for as long as the comrade stays in substate 211; the substate
            // here remains 58 meanwhile. Once the comrade leaves 211, or there is none, the errand
            // is over.
            if (mpComradeOfInterest != nullptr && mpComradeOfInterest->mulSubstate == 211) LaunchTimer(10);
            else ReturnToDutyStandardProcedure();
            break;
        case 59: case 60: ActOnHint(); break;
        case 61: ReturnToDutyStandardProcedure(); break;
        case 62: StepPastWaypoint(); break;
        case 63: Say(KRremarkWhatsUp, 0); break;
        case 67: DistributeHorses(); break;
        case 71: case 72: ChaseMonkey(); break;
        case 75: GoToKeg(); break;
        case 76: GoToBurningTrail(); break;
        default: break;
    }
}

void KRArtificialMalignity::GoToMissedComrade() {
    KRElementActorNPC& npc = *mpOwner;
    KRElementActorNPC* comrade = mpComradeOfInterest;
    if (comrade == nullptr) {
        // The count is tested before it is raised: at 3 he still joins as the fourth searcher, at
        // 4 he searches the area round the comrade instead. That search uses the comrade's present
        // position, while the walk below goes to the stored mposInterest.
        ReturnToDutyStandardProcedure();
    } else if (comrade->muwSearchers > 3) {
        SeekArea(Position(comrade, false), 300, 24, 666);
    } else {
        ++comrade->muwSearchers;
        npc.SetViewCone(9);
        SetState(3, 9);
        GoNear(mposInterest, 30, kGoRun);
    }
}

void KRArtificialMalignity::GoToComradeInTrouble() {
    KRElementActorNPC& npc = *mpOwner;
    npc.SetViewTarget(mposInterest, false);
    npc.SetViewCone(8);
    // Must come before GoNear: should the arrival come at once, it would otherwise be looked up
    // under 13, which has no arrival step.
    SetState(3, 12);
    GoNear(mposInterest, 50, kGoRun);
}

// The substate stays 15, so the arrival goes to WalkOnTowardSighting, which adds further
// stretches. Each stretch aims at where the counterpart is at that moment, not at the first
// sighting.
void KRArtificialMalignity::WalkTowardSighting() {
    KRElementActorNPC& npc = *mpOwner;
    if (mpCounterpart == nullptr) {
        ReturnToDutyStandardProcedure();
        return;
    }
    npc.SetViewTarget(mpCounterpart, false);
    npc.SetViewCone(8);
    GoSomeStepsToward(Position(mpCounterpart, false), 200, false);
}

void KRArtificialMalignity::RunToNoise() {
    KRElementActorNPC& npc = *mpOwner;
    npc.SetViewCone(0);
    SetState(3, 16);
    mbRunningSearch = 1;
    // With mbHearFlag set he makes for the exact spot, otherwise for somewhere near it at a random
    // distance. A negative random value is raised to 0 before the cast, since -5 would turn into
    // 65531 as an unsigned 16-bit number.
    if (mbHearFlag != 0) GoTo(mposInterest, kGoRun | kGoMayBorrowHorse);
    else
        GoNear(mposInterest, static_cast<uint16_t>(std::max<int16_t>(RandomValue(0, 0, 100), 0)),
               kGoRun | kGoMayBorrowHorse);
}

void KRArtificialMalignity::RunNearNoise() {
    KRElementActorNPC& npc = *mpOwner;
    npc.SetViewCone(0);
    SetState(3, 17);
    mbRunningSearch = 1;
    GoNear(mposInterest, 10, 0);
}

void KRArtificialMalignity::RunToCharacterNoise() {
    KRElementActorNPC& npc = *mpOwner;
    npc.SetViewCone(0);
    SetState(3, 18);
    mbRunningSearch = 1;
    GoTo(mposInterest, 0);
    // Puts a limit on the walk: if he has not arrived when it runs out, the timer step of substate
    // 18 ends it and he searches from wherever he has got to.
    LaunchTimer(200);
}

void KRArtificialMalignity::GoToSleepingComrade() {
    if (mpCounterpart == nullptr) {
        ReturnToDutyStandardProcedure();
        return;
    }
    SetState(3, 23);
    GoNear(Position(mpCounterpart, false), 30, 0);
}

// Two others matter here: he walks to mpComradeOfInterest but keeps his eyes on mpCounterpart, so
// the lack of either ends the errand.
void KRArtificialMalignity::GoToComradeForHelp() {
    KRElementActorNPC& npc = *mpOwner;
    if (mpCounterpart == nullptr || mpComradeOfInterest == nullptr) {
        ReturnToDutyStandardProcedure();
        return;
    }
    SetState(3, 25);
    npc.SetViewTarget(mpCounterpart, false);
    npc.SetViewCone(8);
    SetAlertStatus(1, false);
    GoNear(Position(mpComradeOfInterest, false), 20, 0);
}

void KRArtificialMalignity::KeepUpWithWoman() {
    KRElementActorNPC& npc = *mpOwner;
    KRElement* woman = mpCounterpart;
    // While his own command still waits for a path no new walk is ordered, or the pending request
    // could be replaced on every expiry.
    if (woman != nullptr && RunningCommandOf(&npc) != KRcommandMoveAwaitPath) {
        const KRposition her = Position(woman, false);
        // He changes his aim only when she has moved more than 5 from the last one and he detects
        // her. If she slips out of sight, mposInterest keeps the last place he saw her.
        if ((her - mposInterest).MaxNorm() > 5.0f && MyIsDetecting(woman)) {
            mposInterest = her;
            GoNear(mposInterest, 15, 0);
        }
    }
    // Who watches him with her: the villains about who see him.
    GatherWatchers();
    // Started again on each expiry, even without a woman or a new walk, so that watchers go on
    // being gathered while he is in this substate.
    LaunchTimer(20);
}

void KRArtificialMalignity::StartOnCardTrail() {
    using namespace seeking_timers;
    KRElementActorNPC& npc = *mpOwner;
    auto* card = dynamic_cast<KRElementObject*>(mpStimulusSource);
    const bool present = card != nullptr && card->mbShown != 0;
    // One of these is enough to keep him off the trail. The limits are exact: a blood alcohol of
    // 50 still lets him go and 51 does not, while Hobby(3) must be at least 51.
    if (!present || mubBloodAlcohol > 50 || npc.mbShown == 0 || StandsOnHouseFloor(npc) || Hobby(3) < 51) {
        // A card that is no longer shown still has a position to pass on, so the test is on the
        // pointer and not on present.
        if (card != nullptr) CreateListOfBigBrothersYouCanAlert(Position(card, false), Frame(), 0, false);
        mlistSeenCards.Destroy();
        ReturnToDutyStandardProcedure();
        return;
    }
    CleanUpListOfSeenCards();
    int below = 0;
    int others = 0;
    // Sorts the other cards by trail value against this one, which is itself left out; equal
    // values go to others. For a card at 5 with others at 3, 7 and 8, below is 1 and others 2, so
    // the direction is 1. A tie, or no other card, also gives 1.
    auto count = [&](KRElement* element) {
        auto* seen = dynamic_cast<KRElementObject*>(element);
        if (seen == nullptr || seen == card) return;
        if (seen->mfTrailValue < card->mfTrailValue) ++below;
        else ++others;
    };
    for (KRElementObject* seen : mlistSeenCards) count(seen);
    for (KRElement* heaped : mlistCardsHeap) count(heaped);
    // The trail runs on to where more cards lie.
    mbTrailDirection = others >= below ? 1 : 0;
    // Has to follow the counting, since taking cards off the seen list first would change the
    // balance that sets the direction.
    DeleteSeenCardsUpTo(card->mfTrailValue);
    Consider(-10, 1);
    mubCardsToFollow = static_cast<uint8_t>(std::max<int16_t>(RandomValue(3, 1, 6), 0));
    SetState(3, 29);
    npc.SetViewCone(0);
    GoNear(Position(card, false), 15, 0);
}

void KRArtificialMalignity::GoToWatchSound() {
    using namespace seeking_timers;
    KRElementActorNPC& npc = *mpOwner;
    // Much the same conditions as for the card trail, with Hobby(2) in place of Hobby(3). If one
    // fails he stays where he is, takes up substate 79 for 60 with a look-around count of 2, and
    // the position goes into the list of those he can alert.
    if (mubBloodAlcohol <= 50 && npc.mbShown != 0 && !StandsOnHouseFloor(npc) && Hobby(2) > 50) {
        npc.SetViewTarget(mposInterest, false);
        npc.SetViewCone(9);
        SetState(3, 32);
        GoNear(mposInterest, 15, 0);
    } else {
        npc.SetViewCone(0);
        SetState(4, 79);
        mubLookAroundCounter = 2;
        LaunchTimer(60);
        CreateListOfBigBrothersYouCanAlert(mposInterest, Frame(), 1, false);
    }
}

// The walk reports nothing to the caller; that happens on arrival, in ArriveAtAlertingVillain,
// which needs mpAlertedBy to be still valid.
void KRArtificialMalignity::GoToAlertingVillain() {
    if (mpAlertedBy == nullptr) {
        ReturnToDutyStandardProcedure();
        return;
    }
    SetState(3, 36);
    GoNear(Position(mpAlertedBy, false), 40, kGoRun | kGoPatrol | kGoKeepViewDirection);
}

// The first of two gestures: he points, and 30 later LookAtComradeOfInterest turns him to the
// comrade and leaves him waiting in substate 37.
void KRArtificialMalignity::PointOutInterest() {
    PointTo(mposInterest);
    SetState(3, 39);
    LaunchTimer(30);
}

void KRArtificialMalignity::LookAtComradeOfInterest() {
    KRElementActorNPC& npc = *mpOwner;
    if (mpComradeOfInterest == nullptr) {
        ReturnToDutyStandardProcedure();
        return;
    }
    npc.SetViewTarget(mpComradeOfInterest, true);
    npc.SetViewCone(7);
    SetState(3, 37);
    Face(Position(mpComradeOfInterest, false), false);
}

// Starts a chain run by timers: pointing lasts 30, then FaceSquad turns him round, and 5 later
// GiveFirstOrders follows.
void KRArtificialMalignity::PointSquadToInterest() {
    KRElementActorNPC& npc = *mpOwner;
    PointTo(mposInterest);
    npc.SetViewCone(8);
    SetState(3, 41);
    LaunchTimer(30);
}

void KRArtificialMalignity::FaceSquad() {
    KRElementActorNPC& npc = *mpOwner;
    // He turns to the last of the list. The test for an empty list comes first because Count() - 1
    // would then index before its start. With nobody to face he skips the turn, but the orders
    // still follow.
    if (!mlistUs.IsEmpty() && mlistUs[mlistUs.Count() - 1] != nullptr)
        Face(Position(mlistUs[mlistUs.Count() - 1], false), false);
    npc.SetViewCone(7);
    SetState(3, 42);
    LaunchTimer(5);
}

// Carries on what ArriveAtSurroundPost began. The list itself is the counter, so one position must
// go on each pass, or he would point for good and never walk on.
void KRArtificialMalignity::PointAlongTrail() {
    if (!mlistPositions.IsEmpty()) {
        PointTo(mlistPositions[0]);
        mlistPositions.Delete(0);
        LaunchTimer(30);
    } else {
        WalkTrailOn(mbBattleAlarm != 0 ? kGoRun | kGoKeepSector | kGoPatrol : kGoRun | kGoPatrol);
    }
}

void KRArtificialMalignity::WalkToTrailEnd() {
    KRElementActorNPC& npc = *mpOwner;
    SetState(3, 49);
    // Cleared so that a direction left from an earlier loss does not steer the search:
    // ArriveAtTrailEnd reads this vector to choose its sector.
    mvLostTargetDirection = QLGeoVector2D(0.0f, 0.0f);
    npc.SetViewCone(2);
    GoNear(mposInterest, 80, kGoRun | kGoPatrol);
}

// While the trail has positions he walks it under substate 44. Once it is empty he makes for
// mposInterest itself under 49, whose arrival opens the area search.
void KRArtificialMalignity::WalkNextTrailLeg() {
    KRElementActorNPC& npc = *mpOwner;
    if (!mlistTrail.IsEmpty()) {
        SetState(3, 44);
        npc.SetViewCone(0);
        muwTaskPriority = 6;
        TakeTrailPosition(mbBattleAlarm != 0 ? 0 : 50, kGoRun | kGoPatrol | kGoMayBorrowHorse);
    } else {
        SetState(3, 49);
        mvLostTargetDirection = QLGeoVector2D(0.0f, 0.0f);
        npc.SetViewCone(2);
        GoNear(mposInterest, 80, kGoRun | kGoPatrol | kGoMayBorrowHorse);
    }
}

void KRArtificialMalignity::GoToSeenSnake() {
    KRElementActorNPC& npc = *mpOwner;
    npc.SetViewTarget(mposInterest, false);
    npc.SetViewCone(8);
    SetState(3, 51);
    GoNear(mposInterest, 60, 0);
}

void KRArtificialMalignity::GoToSnake() {
    KRElementActorNPC& npc = *mpOwner;
    if (mpTheSnake == nullptr || IsDown(mpTheSnake)) {
        ReturnToDutyStandardProcedure();
        return;
    }
    npc.SetViewTarget(mposInterest, false);
    npc.SetViewCone(8);
    SetState(3, 54);
    // At 60 or less no walk is needed, so the end of the move is posted directly. Substate 54 is
    // already set at that point, which is what brings ArriveAtSnake on.
    if ((mposInterest - OwnPosition()).MaxNorm() > 60.0f) GoNear(mposInterest, 60, kGoRun);
    else ThinkOn(kMoveDone);
}

// Checks the monkey every 20 while he walks to it. As long as it poses the walk is left running;
// once it stops he halts on the spot and takes the same substate 113 and timer of 200 as in
// ArriveAtMonkey.
void KRArtificialMalignity::WatchMonkeyPlay() {
    KRElementActorNPC& npc = *mpOwner;
    if (mpTheMonkey == nullptr) {
        ReturnToDutyStandardProcedure();
    } else if (RunningCommandOf(mpTheMonkey) == kDistractingPose) {
        LaunchTimer(20);
    } else {
        npc.Halt();
        npc.SetViewTarget(mpTheMonkey, true);
        npc.SetViewCone(9);
        SetState(4, 113);
        LaunchTimer(200);
    }
}

void KRArtificialMalignity::AskWhatsUp() {
    Say(KRremarkWhatsUp, 0);
    SetState(3, 58);
    LaunchTimer(10);
}

void KRArtificialMalignity::ActOnHint() {
    using namespace seeking_timers;
    KRElementActorNPC& npc = *mpOwner;
    // Read now because SetState below replaces the substate; 60 sends him straight to the spot, 59
    // by way of a rally point if there is one.
    const bool straightThere = mulSubstate == 60;
    const bool hidden = npc.mbShown == 0 || StandsOnHouseFloor(npc) || mubHobby < 51 || mbInHouseAtStart != 0;
    // To act himself he needs all three: a blood alcohol of 50 at most, one of the four conditions
    // above, and a yes from AnswerQuestion. Otherwise he stays, faces the spot and the hint is
    // passed on.
    if (mubBloodAlcohol <= 50 && hidden && AnswerQuestion(mulHintQuestion, false)) {
        SetAlertStatus(1, false);
        npc.SetViewCone(2);
        if (straightThere) {
            SetState(3, 65);
            GoTo(mposInterest, 0);
            return;
        }
        bool inside = false;
        // The call also fills in inside. If that is set he only takes a few steps toward the
        // point, otherwise he walks to within the point's own muwValue of it. With no rally point
        // he heads for the spot, running only if question 15 is answered with yes.
        if (KRRallyPoint* rally = GetNearestRallyPoint(inside, true, 0)) {
            SetState(6, 208);
            if (inside) GoSomeStepsToward(rally->mPosition, 10, false);
            else GoNear(rally->mPosition, rally->muwValue, kGoRun | kGoPatrol | kGoKeepViewDirection);
        } else {
            npc.SetViewCone(2);
            SetState(3, 14);
            GoTo(mposInterest, AnswerQuestion(15, false) ? kGoRun : 0);
        }
        return;
    }
    Face(mposInterest, true);
    SetAlertStatus(1, false);
    npc.SetViewCone(9);
    SetState(3, 61);
    LaunchTimer(50);
    // Passes on the frame and question of the hint he was given, not the current Frame(), so the
    // news keeps its original time.
    CreateListOfBigBrothersYouCanAlert(mposInterest, mulHintFrame, mulHintQuestion, false);
}

void KRArtificialMalignity::StepPastWaypoint() {
    // The waypoint record is where the call took him off his round:
    // the waypoint he was walking to and the one he came from. He
    // steps just past it, on along his round.
    const KRPath::Waypoints* waypoints = mbHasPatrolPath != 0 ? mPatrolPath.mpWaypoints : nullptr;
    // Both indexes are checked against the list before use; one out of range, or no patrol path at
    // all, leaves a null waypoint and so a zero vector below.
    const int first = mPatrolPath.mubCurrentWaypoint, second = mPatrolPath.mubPreviousWaypoint;
    const KRWaypoint* at = waypoints != nullptr && first < waypoints->Count() ? (*waypoints)[first] : nullptr;
    const KRWaypoint* from =
        waypoints != nullptr && second < waypoints->Count() ? (*waypoints)[second] : nullptr;
    QLGeoVector2D on = at != nullptr && from != nullptr
                           ? QLGeoVector2D(static_cast<float>(at->mswX - from->mswX),
                                           static_cast<float>(at->mswY - from->mswY))
                           : QLGeoVector2D(0.0f, 0.0f);
    // A zero vector, from a missing waypoint or two at the same place, has no direction and cannot
    // be normalized.
    if (on.x == 0.0f && on.y == 0.0f) {
        ReturnToDutyStandardProcedure();
        return;
    }
    on.Normalize();
    // One unit beyond the waypoint: coming from (100, 200) to (130, 240) the step (30, 40) has
    // length 50 and becomes (0.6, 0.8), so the goal is (130.6, 240.8). The pointer at cannot be
    // null here, as the vector is non-zero only when both waypoints were found.
    GoTo(KRposition{at->mswX + on.x, at->mswY + on.y, at->mpSector, at->muwLevel}, 0);
}

void KRArtificialMalignity::GoToKeg() {
    if (mpStimulusSource == nullptr) {
        ReturnToDutyStandardProcedure();
        return;
    }
    SetState(3, 76);
    GoNear(Position(mpStimulusSource, false), 30, 0);
}

void KRArtificialMalignity::GoToBurningTrail() {
    KRElementActorNPC& npc = *mpOwner;
    KRPowderMark* trail = KRPowderMark::mpPowderMark;
    // The flame mark is used as an index into mlistMarks, so it must lie below Count(); a value at
    // or past the end sends him back to duty.
    const int burning = trail != nullptr ? trail->muwFlameMark : -1;
    if (trail == nullptr || burning < 0 || burning >= trail->mlistMarks.Count()) {
        ReturnToDutyStandardProcedure();
        return;
    }
    npc.SetViewCone(0);
    SetState(3, 77);
    // Taken once, as the flame stands now: the walk goes to this mark and does not follow the fire
    // as it burns on.
    mpPowderInfo = trail->mlistMarks[burning];
    KRposition at{mpPowderInfo->mPoint.x, mpPowderInfo->mPoint.y, mpPowderInfo->mpSector, mpPowderInfo->muwLayer};
    GoNear(at, 10, kGoRun);
}

void KRArtificialMalignity::ChaseMonkey() {
    using namespace seeking_timers;
    KRElementActorNPC& npc = *mpOwner;
    KRElement* monkey = mpTheMonkey;
    // Tested on each pass, so a villain with an IQ of 75 or more never sets out, and a monkey that
    // is gone ends a chase already running.
    if (mubIQ > 74 || monkey == nullptr) {
        ReturnToDutyStandardProcedure();
        return;
    }
    uint16_t speed = 0;
    auto* animal = dynamic_cast<KRElementActorAnimal*>(monkey);
    const bool seen = animal != nullptr && npc.IsDetecting(animal, speed) != 0;
    // Out of sight, he goes by the stored mposMonkey instead of the monkey's real position.
    KRposition goal = seen ? Position(monkey, false) : mposMonkey;
    const bool runs = RunningCommandOf(monkey) == kDistractingPose;
    const float far = (goal - OwnPosition()).MaxNorm();
    bool moved = false;
    KRFastFindGrid* grid = KREngine::mpEngine != nullptr ? KREngine::mpEngine->mpFastFindGrid : nullptr;
    // In sight of the monkey, 25 is near enough. Otherwise he goes on to within 5 of the stored
    // place. At a distance of 15 he therefore walks only if he does not see it.
    if ((far > 25.0f || (far > 5.0f && !seen)) && grid != nullptr) {
        // His move box is placed on the goal and handed to the grid, and the centre of the box it
        // allows becomes the new goal. If the grid allows none, moved stays false and the end of
        // the method decides.
        QLGeoBoundingBox2D box = npc.mpSprite->mMoveBox + QLGeoVector2D(goal.mfX, goal.mfY);
        if (grid->FindAutorizedPosition(box, npc.mpSprite->muwLevel)) {
            const QLGeoPoint2D centre = box.GetCenter();
            goal.mfX = centre.x;
            goal.mfY = centre.y;
            moved = true;
            // A walk already under way to within 1 of this goal is left alone; without this the
            // timer of 10 would restart it on every pass.
            const bool already = RunningCommandOf(&npc) == kWalkCommand && (mposGotoTarget - goal).MaxNorm() <= 1.0f;
            if (!already) {
                if (runs) GoNear(goal, 20, kGoRun);
                else GoTo(goal, kGoRun);
            }
            if (seen) {
                npc.SetViewTarget(monkey, true);
            } else {
                // With nothing to look at, he looks 10 beyond the goal in the monkey's stored
                // direction; the mask keeps that within 0 to 15.
                QLGeoVector2D along;
                along.SetSector0to15(static_cast<uint8_t>(muwMonkeyDirection & 15), 1.0f);
                npc.SetViewTarget(QLGeoPoint2D(goal.mfX + along.x * 10.0f, goal.mfY + along.y * 10.0f), true);
            }
            npc.SetViewCone(8);
            if (mbMonkeyFlag != 0) Say(KRremarkChaseMonkey, 0);
            SetState(3, 72);
            LaunchTimer(10);
        }
    }
    if (moved) return;
    // Reached when he is close enough, or when no walk could be started. A posing monkey in sight
    // is handed to ArriveAtMonkey through substate 56 and kMoveDone; in any other case the chase
    // is over.
    if (seen && runs) {
        SetState(3, 56);
        ThinkOn(kMoveDone);
    } else {
        ReturnToDutyStandardProcedure();
    }
}
