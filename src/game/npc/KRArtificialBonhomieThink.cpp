// The civilian brain's thinks: the dispatch by state and kind, and the
// reactions the states share (sightings, noises, objects, bodies, big
// brothers), the patrol's waypoint programs, the chat and the flight.
#include <cmath>
#include <cstring>

#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/level/KREngine.h"
#include "game/npc/KRArtificialBonhomie.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementObject.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRRallyPoint.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/spatial/KRSeekPoint.h"
#include "game/spatial/KRWaypoint.h"
#include "game/sprite/KRSprite.h"
#include "platform/zarsdlfw.h"

namespace {
// Separates a dead body from one that may recover in ThinkSeeking, and keeps ChatStep from
// choosing a dead partner.
constexpr uint32_t kPostureDead = 14;

// Scales to length 1, so (3, 4) becomes (0.6, 0.8). A zero vector comes back unchanged, which
// avoids a division by zero when two positions coincide.
QLGeoVector2D Unit(QLGeoVector2D v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    if (length > 0.0f) v = QLGeoVector2D(v.x / length, v.y / length);
    return v;
}

QLGeoVector2D Sum(const QLGeoVector2D& a, const QLGeoVector2D& b) { return QLGeoVector2D(a.x + b.x, a.y + b.y); }

// The mask keeps the result within the sixteen directions 0 to 15.
uint16_t SectorOf(const QLGeoVector2D& v) { return static_cast<uint16_t>(v.GetSector0to15(1.0f) & 15); }

// Reads the low byte first, whatever the byte order of the machine. The bytes FE FF give -2 here
// but 65534 in U16, which is why counts are tested for negative values and offsets are not.
int16_t S16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
}  // namespace

// Yields 0 to n - 1, so n must not be zero; ChatStep checks its candidate count before drawing.
uint32_t KRArtificialBonhomie::R(uint32_t n) { return static_cast<uint32_t>(vardrand()) % n; }

KRposition KRArtificialBonhomie::PositionOf(const KRElement* element) {
    KRposition position;
    // A null element or one without a sprite leaves the position as its constructor made it, so
    // callers needn't test first.
    if (element != nullptr && element->mpSprite != nullptr) element->mpSprite->GetPosition(position);
    return position;
}

void KRArtificialBonhomie::GetUp() {
    if (mpSequenceManager == nullptr) return;
    auto* sequence = new KRSequence;
    auto* element = new KRSequenceElement;
    element->AsQuickSequence(1, KRcommandGetUp, mpOwner, 0, false, KRSequenceElement::kNoAnimation, false);
    element->AppendToSequence(sequence);
    mpSequenceManager->LaunchSequence(sequence);
}

// --- the dispatch ----------------------------------------------------------------------------

bool KRArtificialBonhomie::Think(KRStimulus& given) {
    // Handlers work on a copy, so changes to the stimulus itself don't reach the caller's object.
    KRStimulus stimulus = given;
    // Each way out of this method passes through EndThink, even when StartThink refuses. A new
    // early return has to keep that pairing.
    if (!StartThink(stimulus)) {
        EndThink();
        return true;
    }
    // Recorded before the activity test, so an inactive brain still keeps its history.
    RecordInHistory(stimulus.mulKind);
    if (mbAIActive == 0) {
        EndThink();
        return true;
    }
    bool early = false;
    // The state is read once. A handler that changes it doesn't cause a second dispatch; the new
    // state takes effect with the next think.
    switch (mulAIState) {
        case 0: ThinkAsleep(stimulus, early); break;
        case 1:
            if (stimulus.mulKind == 11) EventSeesObjectStandardProcedure(dynamic_cast<KRElementObject*>(stimulus.mpElement));
            break;
        case 2: ThinkOnDuty(stimulus); break;
        case 3: ThinkSeeking(stimulus); break;
        case 4: ThinkAlerted(stimulus); break;
        case 6: ThinkLookingForHelp(stimulus); break;
        case 8: ThinkPanicking(stimulus, early); break;
        case 9: ThinkPrisoner(stimulus); break;
        default: break;
    }
    EndThink();
    return early;
}

void KRArtificialBonhomie::ThinkAsleep(KRStimulus& stimulus, bool& early) {
    KRElementActorNPC& npc = Npc();
    // Waking takes two steps. Kind 15 clears the concussion and starts the rise in substate 4.
    // There kind 8 moves on to the alerted pause 79, while other kinds are swallowed so that
    // nothing interrupts the rise.
    if (mulSubstate == 4) {
        if (stimulus.mulKind == 8) {
            // Old detection levels are wiped before the civilian looks around again, so nobody
            // counts as already noticed from before it was knocked out.
            for (KRdetection& level : mvectorDetection) level = kNotDetected;
            npc.SetViewCone(2);
            SetState(4, 79);
            LaunchTimer(60);
        }
        early = true;
        return;
    }
    if (stimulus.mulKind != 15) return;
    npc.SetConcussionOfTheBrain(0, false);
    npc.SetViewCone(7);
    GetUp();
    SetState(0, 4);
    LaunchTimer(20);
}

// The kinds states 2, 3 and 4 read alike; true when the kind was one of them.
bool KRArtificialBonhomie::ThinkShared(KRStimulus& stimulus) {
    switch (stimulus.mulKind) {
        case 0: EventViewStandardProcedure(stimulus.mpElement); return true;
        case 1: EventIdentifyStandardProcedure(stimulus.mpElement); return true;
        case 2: mposHint = PositionOf(stimulus.mpElement); return true;
        case 3: EventHearStandardProcedure(stimulus.mnoise); return true;
        // An element that is not an object becomes null in the cast, and the handler returns on
        // null.
        case 11: EventSeesObjectStandardProcedure(dynamic_cast<KRElementObject*>(stimulus.mpElement)); return true;
        case 12: EventSeesBigBrotherStandardProcedure(KRElementActorNPCOf(stimulus.mpElement)); return true;
        default: return false;
    }
}

void KRArtificialBonhomie::ThinkOnDuty(KRStimulus& stimulus) {
    const uint32_t kind = stimulus.mulKind;
    if (ThinkShared(stimulus)) return;
    switch (kind) {
        // Substates 122 and 123 act on whatever kind gets past this switch, so these two must
        // leave here or they would push the patrol or the return to the post onwards.
        case 6: case 14: return;
        case 10: EventSeesBodyStandardProcedure(KRElementActorNPCOf(stimulus.mpElement)); return;
        case 32: Panic(8, false, 2); return;
        case 47: Panic(PointOf(PositionOf(stimulus.mpElement)), 8, 2); return;
        default: break;
    }
    switch (mulSubstate) {
        case 122: PatrolStep(kind); break;
        // The way back to the post ends here: the civilian takes up its post facing and idles in
        // 128 for 20 to 59 until ChatStep decides what comes next.
        case 123: {
            KRElementActorNPC& npc = Npc();
            FaceTo(npc.mPostFacing, false);
            npc.SetViewCone(mslDutyViewCone);
            SetState(2, 128);
            LaunchTimer(20 + R(40));
            break;
        }
        case 128: case 132:
            if (kind == 8 || kind == 5) ChatStep();
            break;
        case 131:
            if (kind == 4) {
                KRElementActorNPC& npc = Npc();
                KRElementActorNPC* partner = mpChatPartner;
                // The partner may have left its idle substate during the walk. In that case it is
                // released from the hold ChatStep put on it, and the civilian goes back to its
                // post.
                if (partner != nullptr && partner->mulSubstate == 128) {
                    const QLGeoVector2D toPartner =
                        Unit(partner->mpSprite->mPositionMap - npc.mpSprite->mPositionMap);
                    // Adding the two vectors turns the civilian partly towards the partner and
                    // partly the way the partner faces. A partner at (1, 0) who faces (0, 1) gives
                    // (1, 1), the diagonal between them.
                    FaceTo(SectorOf(Sum(partner->mPostFacing, toPartner)), false);
                    npc.SetViewTarget(partner, false);
                    npc.SetViewCone(7);
                    SetState(2, 132);
                    LaunchTimer(20 + R(40));
                } else {
                    if (partner != nullptr) partner->DontGoAway(false);
                    npc.SetViewCone(13);
                    GoTo(KRposition{npc.mPostPosition.x, npc.mPostPosition.y, npc.mpPostSector, npc.mpSprite->muwLevel},
                         0);
                    SetState(2, 123);
                }
            }
            break;
        case 133:
            if (kind == 8) Npc().SetViewCone(1);
            break;
        default: break;
    }
}

void KRArtificialBonhomie::ThinkSeeking(KRStimulus& stimulus) {
    KRElementActorNPC& npc = Npc();
    if (ThinkShared(stimulus)) return;
    const uint32_t kind = stimulus.mulKind;
    // Either kind abandons the inspection, whichever of its substates is running.
    if (kind == 5 || kind == 20) {
        ReturnToDutyStandardProcedure();
    } else if (kind == 8 && mulSubstate == 11) {
        npc.SetViewCone(8);
        SetState(3, 9);
        GoNear(mposHint, 30, 0);
    } else if (kind == 4 && mulSubstate == 9) {
        KRElementActorNPC* body = mpBodySeen;
        if (body == nullptr) {
            ReturnToDutyStandardProcedure();
            return;
        }
        const QLGeoVector3D d = body->mpSprite->mPosition3D - npc.mpSprite->mPosition3D;
        // The largest difference along one axis counts, not the straight line. An offset of (50,
        // 40, 10) measures 50 and passes, though its length is about 65; exactly 60 passes too.
        const float distance = std::max({std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)});
        if (distance > 60.0f) {
            ReturnToDutyStandardProcedure();
            return;
        }
        // Death leads to 83, which ThinkAlerted ends in panic, and a body in substate 2 leads to
        // 84, which ends in a return to duty. Any other body needs no attention, so duty resumes
        // at once.
        if (body->GetPosture() == kPostureDead) {
            Say(KRremarkComradeKilled, 0);
            SetState(4, 83);
        } else if (body->mulSubstate == 2) {
            SetState(4, 84);
        } else {
            ReturnToDutyStandardProcedure();
            return;
        }
        npc.SetViewTarget(body, true);
        npc.SetViewCone(7);
        LaunchTimer(60);
    }
}

void KRArtificialBonhomie::ThinkAlerted(KRStimulus& stimulus) {
    if (ThinkShared(stimulus)) return;
    switch (stimulus.mulKind) {
        case 10: EventSeesBodyStandardProcedure(KRElementActorNPCOf(stimulus.mpElement)); break;
        case 47: Panic(PointOf(PositionOf(stimulus.mpElement)), 8, 2); break;
        case 8:
            // Substates 79 and 84 are mere pauses, while 83 follows the discovery of a dead body
            // and turns into flight.
            if (mulSubstate == 79 || mulSubstate == 84) ReturnToDutyStandardProcedure();
            else if (mulSubstate == 83) Panic(5, false, 2);
            break;
        default: break;
    }
}

void KRArtificialBonhomie::ThinkLookingForHelp(KRStimulus& stimulus) {
    KRElementActorNPC& npc = Npc();
    // ThinkShared is not used here, so kinds 0 and 1 are dropped and a new sighting doesn't
    // restart the run for help. Just kind 4 gets past this switch to the arrival steps.
    switch (stimulus.mulKind) {
        case 2: mposHint = PositionOf(stimulus.mpElement); return;
        case 3: EventHearStandardProcedure(stimulus.mnoise); return;
        case 11: EventSeesObjectStandardProcedure(dynamic_cast<KRElementObject*>(stimulus.mpElement)); return;
        case 12: EventSeesBigBrotherStandardProcedure(KRElementActorNPCOf(stimulus.mpElement)); return;
        case 4: break;
        case 8:
            // The report ends in a chain: 212 points at the hint, 213 waits for 20 and then hides.
            // Substate 214 comes from a hint given on sight and leads back to duty.
            if (mulSubstate == 212) {
                Say(KRremarkThere, 0);
                PointTo(mposHint);
                SetState(6, 213);
                LaunchTimer(20);
            } else if (mulSubstate == 213) {
                HideInAHouse();
            } else if (mulSubstate == 214) {
                ReturnToDutyStandardProcedure();
            }
            return;
        default: return;
    }
    switch (mulSubstate) {
        case 208: ReturnToDutyStandardProcedure(); break;
        case 209: {
            mlistBigBrothers.Destroy();
            KRSector* sector = npc.mpSprite->mpSector;
            // The type flag is tested before the cast, and both must agree. If the run ended
            // anywhere but in a building, there are no occupants to ask and the civilian panics.
            auto* house = sector != nullptr && (sector->mulType & KRsectorTypeBuilding) != 0
                              ? dynamic_cast<KRSectorBuilding*>(sector)
                              : nullptr;
            if (house == nullptr) {
                Panic(5, false, 2);
                break;
            }
            // Cleared first, so that null after the loop means no helper was found. The first
            // occupant able to help is taken, and the civilian itself is skipped.
            mpBigBrother = nullptr;
            for (KRElementActor* element : house->mlistOccupants) {
                KRElementActorNPC* other = KRElementActorNPCOf(element);
                if (other != nullptr && other != &npc && other->IsAbleToHelp()) {
                    mpBigBrother = other;
                    break;
                }
            }
            if (mpBigBrother == nullptr) {
                // Nobody can help, so the house serves as a hiding place: substate 206 waits 500
                // to 999 and then returns to duty.
                SetState(8, 206);
                SetAlertStatus(0, false);
                LaunchTimer(500 + R(500));
                break;
            }
            // Hint and door are handed over before the call, because the helper's Think may need
            // them while it handles kind 43.
            mpBigBrother->mposHint = mposHint;
            mpBigBrother->mpHouseDoor = mpHouseDoor;
            KRStimulus call(43, KRStimulus::kActor);
            call.mpElement = &npc;
            mpBigBrother->Think(call);
            SetState(6, 210);
            if (KRDoor* door = mpHouseDoor) {
                QLGeoVector2D k = door->mFirstPoint - door->mSecondPoint;
                const float norm = k.MaxNorm();
                // Scales the way out of the door so that its larger component is 20: (6, -8)
                // becomes (15, -20). If both door points coincide, the vector stays zero and the
                // target is the first point itself.
                if (norm > 0.0f) k = QLGeoVector2D(k.x * 20.0f / norm, k.y * 20.0f / norm);
                const QLGeoPoint2D out = door->mFirstPoint + k;
                KRFastFindGrid* grid = KREngine::mpEngine != nullptr ? KREngine::mpEngine->mpFastFindGrid : nullptr;
                const bool straight = grid != nullptr && grid->IsStraightMovementAutorized(
                                                             door->mFirstPoint, out, door->muwFirstLayer,
                                                             npc.mpSprite->mMoveBox);
                // When the full step is blocked or there is no grid to ask, a twentieth of it is
                // used. For (15, -20) that is (0.75, -1), just outside the door.
                const QLGeoPoint2D target =
                    straight ? out : door->mFirstPoint + QLGeoVector2D(k.x / 20.0f, k.y / 20.0f);
                GoTo(KRposition{target.x, target.y, door->mpFirstSector, door->muwFirstLayer}, 0);
            }
            break;
        }
        case 210:
            // Once outside, the civilian passes straight on to the pointing step. It gives no hint
            // of its own here, since the helper already received mposHint in the house.
            SetState(6, 212);
            LaunchTimer(1);
            break;
        case 211:
            if (mpBigBrother != nullptr) npc.SetViewTarget(mpBigBrother, true);
            npc.SetViewCone(7);
            // The call that brought this villain named just the caller, so the place is passed on
            // now that the civilian has reached it.
            HintBigBrother(mposHint);
            SetState(6, 212);
            LaunchTimer(15);
            break;
        default: break;
    }
}

void KRArtificialBonhomie::ThinkPanicking(KRStimulus& stimulus, bool& early) {
    KRElementActorNPC& npc = Npc();
    const uint32_t kind = stimulus.mulKind;
    // Substates 176 and 197 swallow all kinds and report an early end, so no sighting or noise can
    // break into them. The first waits for kind 6; the second uses it to start a timer whose kind
    // 8 makes the civilian get up.
    if (mulSubstate == 176) {
        if (kind == 6) {
            if (mpCounterpart != nullptr) Panic(npc.mpSprite->mPositionMap, 5, 2);
            else Panic(5, false, 2);
        }
        early = true;
        return;
    }
    if (mulSubstate == 197) {
        if (kind == 8) {
            SetState(8, 198);
            GetUp();
        } else if (kind == 6) {
            LaunchTimer(50 + R(50));
        }
        early = true;
        return;
    }
    switch (kind) {
        case 0:
            // During flight outdoors further sightings are ignored; indoors they can start a new
            // panic.
            if (npc.IsInsideBuilding()) EventViewStandardProcedure(stimulus.mpElement);
            break;
        case 2: mposHint = PositionOf(stimulus.mpElement); break;
        case 3: EventHearStandardProcedure(stimulus.mnoise); break;
        // Cuts or extends the flight to one more step, after which FleeStep lets the civilian
        // settle down.
        case 10: mubFleeStepsLeft = 1; break;
        case 12: EventSeesBigBrotherStandardProcedure(KRElementActorNPCOf(stimulus.mpElement)); break;
        case 8:
            if (mulSubstate == 199) {
                Panic(mDangerPoint, 8, 2);
            } else if (mulSubstate == 207) {
                // One step is granted before kind 4 is raised; with a count of zero, FleeStep
                // would settle the civilian on the spot.
                mubFleeStepsLeft = 1;
                ThinkOn(4);
            } else if (mulSubstate == 206) {
                ReturnToDutyStandardProcedure();
            }
            break;
        case 4: case 5:
            // Kind 5 continues the flight as well, but is passed on as not reached, which makes a
            // later step break away sideways.
            if (mulSubstate == 200 || mulSubstate == 205 || mulSubstate == 207) FleeStep(kind == 4);
            break;
        default: break;
    }
}

void KRArtificialBonhomie::ThinkPrisoner(KRStimulus& stimulus) {
    KRElementActorNPC& npc = Npc();
    switch (stimulus.mulKind) {
        case 0:
            if (stimulus.mpElement != nullptr) npc.SetViewTarget(stimulus.mpElement, false);
            break;
        case 2:
            mposHint = PositionOf(stimulus.mpElement);
            // The hint follows the sighted element, yet the eyes go back to the menacer as long as
            // there is one.
            if (npc.mpMenacer != nullptr) npc.SetViewTarget(npc.mpMenacer, false);
            break;
        case 11: EventSeesObjectStandardProcedure(dynamic_cast<KRElementObject*>(stimulus.mpElement)); break;
        case 19:
            // With a menacer the flight leads away from that person's place; without one, Panic
            // gets no point to flee from.
            if (npc.mpMenacer != nullptr) Panic(npc.mpMenacer->mpSprite->mPositionMap, 10, 1);
            else Panic(10, false, 1);
            break;
        default: break;
    }
}

// --- the patrol ------------------------------------------------------------------------------

bool KRArtificialBonhomie::ChooseWaypointCommands(const KRWaypoint& waypoint, const uint8_t*& commands,
                                                  int16_t& length) {
    const uint8_t* block = waypoint.mpData;
    const int size = waypoint.muwDataSize;
    if (block == nullptr || size < 2) return false;
    // Every count, offset and length stays inside the waypoint's block.
    auto fits = [size](int at, int bytes) { return at >= 0 && bytes >= 0 && at + bytes <= size; };
    // The block holds a count and three-byte entries, each a direction byte and an offset to a
    // choice table. A table holds a count and three-byte choices, each a weight and an offset to a
    // command list, which starts with its length. Offsets run from the start of the block.
    const int16_t entries = S16(block);
    if (entries < 1 || !fits(2, entries * 3)) return false;
    int entry = -1;
    // The first matching entry wins. Byte 5 opens the second entry, after the two-byte count and
    // three bytes of the first, and is read just when the count is two.
    if (mPatrolPath.HasRightDirection(block[2])) entry = 0;
    else if (entries == 2 && mPatrolPath.HasRightDirection(block[5])) entry = 1;
    if (entry < 0) return false;
    const int table = U16(block + 2 + entry * 3 + 1);
    if (!fits(table, 2)) return false;
    const int16_t choices = S16(block + table);
    if (choices < 0 || !fits(table + 2, choices * 3)) return false;
    // Draws 1 to 100 and uses up the weights in turn. With weights 30 and 70, a draw of 30 takes
    // the first list, while 31 leaves 1 and takes the second. A weight of 0 can't win, and a sum
    // below 100 leaves a chance of no list at all.
    int r = static_cast<int>(R(100)) + 1;
    for (int i = 0; i < choices; ++i) {
        const uint8_t* choice = block + table + 2 + i * 3;
        if (choice[0] < r) {
            r -= choice[0];
            continue;
        }
        const int list = U16(choice + 1);
        if (!fits(list, 2)) return false;
        const int16_t bytes = S16(block + list);
        if (bytes < 0 || !fits(list + 2, bytes)) return false;
        // The result points into the waypoint's own block and is not copied, so that data has to
        // stay in place while the program runs.
        commands = block + list + 2;
        length = bytes;
        return true;
    }
    return false;
}

void KRArtificialBonhomie::CalmDown() {
    // PatrolStep calls this before a waypoint program or the next leg, so an alerted patroller
    // gets its chance to calm down at a waypoint. Status 0 also allows EventViewStandardProcedure
    // to turn it round again.
    if (mulAlertStatus != 0 && GetNumberOfPCWithThisDetection(kNotDetected, true) == 0) SetAlertStatus(0, false);
}

void KRArtificialBonhomie::PatrolStep(uint32_t kind) {
    KRElementActorNPC& npc = Npc();
    const KRPath::Waypoints* waypoints = mPatrolPath.mpWaypoints;
    KRWaypoint* current = waypoints != nullptr && mPatrolPath.mubCurrentWaypoint < waypoints->Count()
                              ? (*waypoints)[mPatrolPath.mubCurrentWaypoint]
                              : nullptr;
    // Kind 5 skips the waypoint's program and goes straight to the next leg. Where a script is
    // running, it takes precedence over the data block.
    if (kind != 5 && current != nullptr && current->muwDataSize > 0 &&
        (current->mpData != nullptr || current->HasRunningScript())) {
        if (current->HasRunningScript()) {
            ExecuteWaypointScript(current);
            return;
        }
        CalmDown();
        const uint8_t* commands = nullptr;
        int16_t length = 0;
        // A block that names no list for this direction, or whose numbers
        // run past it, lets the NPC walk on.
        if (!ChooseWaypointCommands(*current, commands, length)) {
            ProceedOnPath();
            return;
        }
        // Length and cursor must be in place before ExecuteNextMacroCommand. Substate 133 keeps
        // later thinks out of PatrolStep, so the program isn't started afresh while it runs.
        mswMacroBytesLeft = length;
        mpMacroCursor = commands;
        SetState(2, 133);
        mbKeepViewCone = 0;
        mbSinglePointMacroRestart = 1;
        ExecuteNextMacroCommand(false);
        return;
    }
    CalmDown();
    if (waypoints == nullptr || waypoints->Count() == 0) return;
    // A path of one waypoint ends once the civilian stands less than 5 from it. The spot becomes
    // its post, and the patrol flag is cleared so that it stays there.
    if (waypoints->Count() == 1 && current != nullptr &&
        (QLGeoPoint2D(current->mswX, current->mswY) - npc.mpSprite->mPositionMap).MaxNorm() < 5.0f) {
        mbHasPatrolPath = 0;
        npc.StoreInitialPositionParameters();
        ReturnToDutyStandardProcedure();
        return;
    }
    ++mPatrolPath;
    GoTo((*waypoints)[mPatrolPath.mubCurrentWaypoint], static_cast<uint16_t>(muwPatrolGotoFlags | 0x44));
}

// --- the chat --------------------------------------------------------------------------------

void KRArtificialBonhomie::ChatStep() {
    KRElementActorNPC& npc = Npc();
    const QLGeoPoint2D here = npc.mpSprite->mPositionMap;
    KRElementActorNPC* p = nullptr;
    // R(100) gives 0 to 99, so a sociable civilian looks for a partner half the time. Otherwise p
    // stays null and any chat under way comes to an end.
    if (mbSociable != 0 && R(100) <= 49 && KREngine::mpEngine != nullptr) {
        QLList<KRElementActorNPC*> candidates;
        for (KRElementActorNPC* other : KREngine::mpEngine->mlistNPC) {
            if (other == nullptr || other == &npc || other->mulSubstate != 128 || other->mpSprite == nullptr) continue;
            const uint16_t toMe = SectorOf(here - other->mpSprite->mPositionMap);
            // Skips those with their back turned, whose direction differs from the one towards
            // this civilian by 7, 8 or 9. With toMe 0, direction 8 gives 1 and is skipped, while
            // direction 2 gives 11 and stays.
            if (((other->mpSprite->muwDirection - toMe - 7) & 15) < 3) continue;
            // Measured from the post, not from where the civilian stands now, so one chat after
            // another can't draw it further and further away.
            if ((other->mpSprite->mPositionMap - npc.mPostPosition).MaxNorm() > 80.0f) continue;
            if (other->GetPosture() == kPostureDead) continue;
            candidates.InsertLast(other);
        }
        if (candidates.Count() > 0) p = candidates[static_cast<int>(R(static_cast<uint32_t>(candidates.Count())))];
    }
    // The old partner is released before a branch is chosen, so none of them can leave it held; a
    // walk to a partner sets the hold anew.
    if (mpChatPartner != nullptr) mpChatPartner->DontGoAway(false);
    const KRposition post{npc.mPostPosition.x, npc.mPostPosition.y, npc.mpPostSector, npc.mpSprite->muwLevel};
    // Also true when there is neither an old nor a new partner; the civilian then just waits for
    // the next try.
    if (p == mpChatPartner) {
        LaunchTimer(30);
    } else if (p != nullptr && (p->mpSprite->mPositionMap - here).MaxNorm() > 30.0f) {
        if (mbMayGoAway != 0) {
            SetState(2, 131);
            // The hold keeps the partner in place during the walk. Substate 131 checks on arrival
            // whether it is still idle.
            p->DontGoAway(true);
            KRposition at;
            p->mpSprite->GetPosition(at);
            GoNear(at, 20, 0);
        } else {
            LaunchTimer(30);
        }
    } else if (p != nullptr) {
        // A partner within 30 needs no walk: an idle civilian turns to it where it stands. One
        // that is already away from its post in 132 goes back first, if it may move.
        if (mulSubstate == 128) {
            npc.mpSprite->muwDirection = SectorOf(Sum(npc.mPostFacing, Unit(p->mpSprite->mPositionMap - here)));
            npc.SetViewTarget(p, false);
            npc.SetViewCone(7);
            LaunchTimer(20 + R(40));
        } else if (mbMayGoAway != 0) {
            npc.SetViewCone(13);
            DontGoAway(true);
            GoTo(post, 0);
            SetState(2, 123);
        } else {
            LaunchTimer(30);
        }
    } else {
        if (mulSubstate == 128) {
            npc.mpSprite->muwDirection = SectorOf(npc.mPostFacing);
        } else if ((vardrand() & 1) != 0) {
            if (mpChatPartner != nullptr) npc.mpSprite->muwDirection = SectorOf(mpChatPartner->mPostFacing);
        } else {
            GoTo(post, 0);
            SetState(2, 123);
        }
        npc.SetViewCone(mbSociable != 0 ? 13 : 10);
        LaunchTimer(20 + R(40));
    }
    // Stored last, because the branches above compare with the old partner and read its facing.
    mpChatPartner = p;
}

// --- the flight ------------------------------------------------------------------------------

void KRArtificialBonhomie::FleeStep(bool reached) {
    KRElementActorNPC& npc = Npc();
    const QLGeoPoint2D here = npc.mpSprite->mPositionMap;
    // The flight is over. The civilian settles in 206, facing the danger if it is known and a
    // random direction if not, until kind 8 returns it to duty.
    if (mubFleeStepsLeft == 0) {
        SetState(8, 206);
        if (mbDangerPointKnown != 0) Face(mDangerPoint, false);
        else FaceTo(static_cast<uint16_t>(R(16)), false);
        npc.SetViewCone(1);
        SetAlertStatus(1, false);
        LaunchTimer(500 + R(500));
        return;
    }
    --mubFleeStepsLeft;
    int a = vardrand();
    if (mbDangerPointKnown != 0) {
        const int z = SectorOf(here - mDangerPoint);
        // z points away from the danger. After a step that was reached, the next one strays from
        // it by at most 2 directions. Otherwise it turns a quarter to one side, give or take 3:
        // with z = 2, an odd index gives 3 to 9 and an even one 11 to 17, which wraps to 1.
        if (mbLastFleeStepReached != 0) a = z + static_cast<int>(R(5)) - 2;
        // Even and odd NPCs break to different sides.
        else a = z + ((npc.muwListIndex & 1) == 0 ? 12 : 4) + static_cast<int>(R(7)) - 3;
    }
    QLGeoVector2D step;
    // The mask wraps sums outside 0 to 15 and also turns the plain random number, used when no
    // danger point is known, into a direction.
    step.SetSector0to15(static_cast<uint8_t>(a & 15), 1.0f);
    // Each step covers 30 to 129, so fleeing civilians don't move in equal strides.
    const float length = 30.0f + static_cast<float>(R(100));
    step = QLGeoVector2D(step.x * length, step.y * length);
    // Stored after the direction has been chosen, so the outcome passed in now shapes the next
    // step, while this one rested on the value kept from before.
    mbLastFleeStepReached = reached ? 1 : 0;
    const QLGeoPoint2D to = here + step;
    GoTo(KRposition{to.x, to.y, npc.mpSprite->mpSector, npc.mpSprite->muwLevel}, 21);
}
