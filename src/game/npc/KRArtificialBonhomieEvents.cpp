// The civilian's reactions that several states share: what it sees, hears
// and finds, and how it reports a suspect, hides and fetches help.
#include <cmath>

#include "game/actors/KRElementActorHuman.h"
#include "game/level/KREngine.h"
#include "game/npc/KRArtificialBonhomie.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementObject.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRRallyPoint.h"
#include "game/spatial/KRSeekPoint.h"
#include "game/sprite/KRSprite.h"
#include "platform/zarsdlfw.h"

namespace {
// EventSeesObjectStandardProcedure reacts to this GetObjectType value alone; objects of other
// types leave the civilian undisturbed.
constexpr uint16_t kDangerousObject = 6;

KRposition At(const QLGeoPoint2D& point, KRSector* sector, uint16_t level) {
    return KRposition{point.x, point.y, sector, level};
}

// Whether the villain perceives the element now.
bool Perceives(KRElementActorNPC& villain, KRElement* element) {
    // Humans go through the villain's own detection. Other elements get the test below, which
    // needs the grid and a sprite, so without either the answer is no.
    if (auto* human = dynamic_cast<KRElementActorHuman*>(element)) return villain.IsDetecting360Degrees(human);
    KRFastFindGrid* grid = KREngine::mpEngine != nullptr ? KREngine::mpEngine->mpFastFindGrid : nullptr;
    if (grid == nullptr || element == nullptr || element->mpSprite == nullptr) return false;
    const QLGeoPoint3D eye = villain.ViewEyePoint();
    const QLGeoVector3D& p = element->mpSprite->mPosition3D;
    const QLGeoPoint3D to(p.x, p.y, p.z);
    const float dx = to.x - eye.x, dy = to.y - eye.y, dz = to.z - eye.z;
    const float radius = villain.mView.muwRadius;
    // Squares are compared, so no root is needed, and the border counts as inside. With a radius
    // of 300, an offset of (200, 200, 100) gives 90000 against 90000 and passes.
    return grid->IsReachable(eye, to, true) && dx * dx + dy * dy + dz * dz <= radius * radius;
}
}  // namespace

void KRArtificialBonhomie::HintBigBrother(const KRposition& where) {
    if (mpBigBrother == nullptr) return;
    KRStimulus hint(44, KRStimulus::kHint);
    GetHintByTelepathy(hint.mhint);
    // The place is written after GetHintByTelepathy has filled the hint, so the caller's position
    // stands whatever that call put there.
    hint.mhint.mposition = where;
    mpBigBrother->Think(hint);
}

void KRArtificialBonhomie::EventViewStandardProcedure(KRElement* element) {
    KRElementActorNPC& npc = Npc();
    if (element == nullptr || GetTargetType(element) == 2) return;
    const KRposition where = PositionOf(element);
    // Stays false for branches that react by themselves. Reaction type 0 sets it and shares the
    // glance at the end, indoors as well as outdoors.
    bool glance = false;
    if (npc.IsInsideBuilding()) {
        if (mslReactionType == 0) glance = true;
        else Panic(8, false, 2);
    } else {
        switch (mslReactionType) {
            case 0: glance = true; break;
            // The first sighting just raises the type. From then on a sighting takes case 4, and
            // EventIdentifyStandardProcedure, which demands type 4, can send the civilian for
            // help.
            case 1: mslReactionType = 4; break;
            case 3:
                if (mulSubstate == 122 && mulAlertStatus == 0) {
                    // A calm patroller turns back on its path.
                    BreakMacro();
                    SetAlertStatus(1, false);
                    // The direction is flipped before the step, so the increment already moves the
                    // other way. The raised alert status keeps a further sighting from turning the
                    // patroller round again until CalmDown has lowered it.
                    mPatrolPath.mbForward = mPatrolPath.mbForward != 0 ? 0 : 1;
                    ++mPatrolPath;
                    const KRPath::Waypoints* waypoints = mPatrolPath.mpWaypoints;
                    if (waypoints != nullptr && mPatrolPath.mubCurrentWaypoint < waypoints->Count())
                        GoTo((*waypoints)[mPatrolPath.mubCurrentWaypoint], kGoKeepSector | kGoPatrol);
                } else if (IsPrisoner(element)) {
                    Panic(PointOf(where), 8, 2);
                } else {
                    npc.GlanceAt(where, 20);
                }
                break;
            case 4:
                SetAlertStatus(1, false);
                BreakMacro();
                UpdateDetection(static_cast<uint8_t>(element->GetListIndex()), 2);
                break;
            default: break;
        }
    }
    if (!glance) return;
    npc.GlanceAt(where, 20);
    // The list is built while it is empty and then kept, so repeated sightings don't rebuild it.
    // RunToYourBigBrother has the same guard and reuses what it finds here.
    if (mlistBigBrothers.Count() == 0) CreateListOfBigBrothersYouCanAlert(where, Frame(), 11, true);
}

void KRArtificialBonhomie::EventIdentifyStandardProcedure(KRElement* element) {
    if (mslReactionType != 4 || element == nullptr) return;
    SetAlertStatus(1, false);
    BreakMacro();
    // The suspect's place must be stored before the run: it is what the civilian later points at
    // and passes on through HintBigBrother.
    mposHint = PositionOf(element);
    Say(KRremarkHalt, 0);
    RunToYourBigBrother(element, 13);
}

void KRArtificialBonhomie::EventHearStandardProcedure(const KRnoise& noise) {
    KRElementActorNPC& npc = Npc();
    const KRposition& where = noise.mposition;
    const bool inside = npc.IsInsideBuilding();
    auto glanceAndPanic = [&] {
        npc.GlanceAt(where, 20);
        Panic(PointOf(where), 8, 2);
    };
    // Types 0 and 1 depend on the reaction type, 2 to 5 cause panic whatever that type is, and 13
    // makes the civilian look towards the noise. Indoors 13 is the one that still has an effect.
    switch (noise.mulType) {
        case 0: case 1:
            if (inside) return;
            if (mslReactionType == 3 || mslReactionType == 4) {
                auto* human = dynamic_cast<KRElementActorHuman*>(GetPC(static_cast<uint8_t>(noise.muwSourceIndex)));
                // A noise whose source is a PC the civilian detects right now counts as an
                // identification and is reported. Otherwise just the place is known, and the
                // civilian flees from it.
                if (human != nullptr && npc.IsDetecting360Degrees(human)) {
                    mslReactionType = 4;
                    SetAlertStatus(1, false);
                    BreakMacro();
                    mposHint = PositionOf(human);
                    RunToYourBigBrother(human, 13);
                } else {
                    BreakMacro();
                    glanceAndPanic();
                }
            } else if (mslReactionType == 1) {
                glanceAndPanic();
            } else if (mslReactionType == 0) {
                npc.GlanceAt(where, 20);
            }
            return;
        case 2: case 3: case 4: case 5:
            if (inside) return;
            BreakMacro();
            glanceAndPanic();
            return;
        case 13:
            BreakMacro();
            Say(KRremarkHeardSomething, 0);
            // ThinkAlerted ends substate 79 on kind 8 by returning to duty, so without the timer
            // below the civilian would have no such end to its watching.
            SetState(4, 79);
            SetAlertStatus(1, false);
            mposHint = where;
            Face(where, false);
            npc.SetViewTarget(where, false);
            npc.SetViewCone(8);
            LaunchTimer(60);
            return;
        default: return;
    }
}

void KRArtificialBonhomie::EventSeesObjectStandardProcedure(KRElementObject* object) {
    KRElementActorNPC& npc = Npc();
    if (object == nullptr || object->GetObjectType() != kDangerousObject) return;
    BreakMacro();
    const KRposition where = PositionOf(object);
    Face(where, false);
    npc.SetViewTarget(object, true);
    npc.SetViewCone(11);
    // Status 2 is kept; any other value becomes 1, so the sighting can't lower a stronger alert.
    if (mulAlertStatus != 2) SetAlertStatus(1, false);
    const QLGeoVector3D& point = object->mpSprite->mPosition3D;
    // The flight starts later: ThinkPanicking answers kind 8 in substate 199 with a Panic away
    // from this stored point, so it has to be set before the timer runs out.
    mDangerPoint = QLGeoPoint2D(point.x, point.y);
    mpObjectSeen = object;
    SetState(8, 199);
    LaunchTimer(15);
}

void KRArtificialBonhomie::EventSeesBodyStandardProcedure(KRElementActorNPC* body) {
    KRElementActorNPC& npc = Npc();
    if (body == nullptr) return;
    BreakMacro();
    Say(KRremarkWoundedManFound, 0);
    mposHint = PositionOf(body);
    // Begins the inspection that ThinkSeeking carries on: a pause in substate 11, a walk to
    // mposHint in substate 9, then a check of mpBodySeen. Both members must therefore refer to
    // this body.
    SetState(3, 11);
    mpBodySeen = body;
    Face(mposHint, false);
    npc.SetViewTarget(mposHint, false);
    npc.SetViewCone(11);
    SetAlertStatus(1, false);
    LaunchTimer(40);
}

void KRArtificialBonhomie::EventSeesBigBrotherStandardProcedure(KRElementActorNPC* villain) {
    KRElementActorNPC& npc = Npc();
    if (villain == nullptr) return;
    mpBigBrother = villain;
    const KRaIState state = villain->mulAIState;
    if (mslReactionType != 0) {
        // A villain in one of these states gets the hint at once, and the civilian merely points.
        // One in state 1 or 2 is first called over, and the hint follows when the civilian reaches
        // it in substate 211.
        if (state == 3 || state == 4 || state == 7) {
            Say(KRremarkThere, 0);
            HintBigBrother(mposHint);
            BreakMacro();
            SetState(6, 214);
            PointTo(mposHint);
            LaunchTimer(30);
        } else if (state == 1 || state == 2) {
            // The search is over, so the list is dropped and a later sighting can build a fresh
            // one.
            mlistBigBrothers.Destroy();
            Say(KRremarkHeyYou, 0);
            KRStimulus call(43, KRStimulus::kActor);
            call.mpElement = &npc;
            villain->Think(call);
            npc.SetViewTarget(villain, false);
            npc.SetViewCone(8);
            BreakMacro();
            SetState(6, 211);
            GoNear(PositionOf(villain), 40, kGoRun);
        }
        return;
    }
    if (state != 3 && state != 4) return;
    // The seek point within 800 that lies furthest along the flight.
    const QLGeoPoint2D here = npc.mpSprite->mPositionMap;
    // The vector runs from mposHint to the civilian, so a high score lies away from the hint. With
    // a flight of (100, 0), an offset of (300, 50) scores 30000, while (-200, 0) scores -20000 and
    // can't beat the starting 0.
    const QLGeoVector2D flight = here - PointOf(mposHint);
    KRSeekPoint* chosen = nullptr;
    float best = 0.0f;
    for (int i = 0; i < marraySeekPoints.Count(); ++i) {
        KRSeekPoint* point = marraySeekPoints[i];
        const QLGeoVector2D offset = PointOf(point->mPosition) - here;
        if (std::sqrt(offset.x * offset.x + offset.y * offset.y) >= 800.0f) continue;
        const float along = offset.x * flight.x + offset.y * flight.y;
        if (along > best) {
            best = along;
            chosen = point;
        }
    }
    // With no seek point on that side and in range, the civilian says nothing and keeps its state.
    if (chosen == nullptr) return;
    Say(KRremarkThere, 0);
    HintBigBrother(chosen->mPosition);
    BreakMacro();
    SetState(6, 214);
    PointTo(chosen->mPosition);
    LaunchTimer(30);
}

void KRArtificialBonhomie::RunToYourBigBrother(KRElement* element, KRquestion question) {
    KRElementActorNPC& npc = Npc();
    mulHintQuestion = question;
    bool alreadyThere = false;
    KRRallyPoint* rally = GetNearestRallyPoint(alreadyThere, false, 1);
    npc.SetViewCone(2);
    const KRposition where = PositionOf(element);
    if (mlistBigBrothers.Count() == 0) CreateListOfBigBrothersYouCanAlert(where, Frame(), question, true);
    for (KRElementActorNPC* villain : mlistBigBrothers) {
        if (villain != nullptr && Perceives(*villain, element)) {
            // The villain knows already: hiding is wiser than reporting.
            mlistBigBrothers.Destroy();
            HideInAHouse();
            return;
        }
    }
    if (rally == nullptr) {
        Panic(PointOf(where), 8, 2);
        return;
    }
    // A rally point with a door leads into a house. Substate 209 then looks for a helper among the
    // occupants and needs mpHouseDoor to lead the way out again. Without a door, arrival in
    // substate 208 simply ends in a return to duty.
    if (KRDoor* door = rally->mpDoor) {
        SetState(6, 209);
        mpHouseDoor = door;
        GoTo(At(door->mSecondPoint, door->mpSecondSector, door->muwSecondLayer), kGoRun);
    } else {
        SetState(6, 208);
        GoTo(rally->mPosition, kGoRun);
    }
}

void KRArtificialBonhomie::HideInAHouse() {
    KRElementActorNPC& npc = Npc();
    if (KRDoor* door = GetNearestDoor(nullptr)) {
        SetState(8, 205);
        npc.SetViewCone(2);
        // With no steps left, the FleeStep that follows arrival settles the civilian into substate
        // 206 instead of sending it on another run.
        mubFleeStepsLeft = 0;
        GoTo(At(door->mSecondPoint, door->mpSecondSector, door->muwSecondLayer), kGoRun);
        return;
    }
    // With no door to run to, the civilian hides where it stands for 500 to 999, after which
    // ThinkPanicking returns it to duty.
    SetState(8, 206);
    npc.SetViewCone(1);
    SetAlertStatus(1, false);
    LaunchTimer(500 + R(500));
}
