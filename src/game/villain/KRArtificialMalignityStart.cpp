// The villain's level attributes, its start at level begin, its ambush
// points, and the friend checks of its waypoint commands.
#include <algorithm>
#include <cmath>

#include "engine/QLError.h"
#include "engine/QLRecordReader.h"
#include "game/KRglobalOptions.h"
#include "game/characters/KRCharacterProfile.h"
#include "game/characters/KRPsychoanalyst.h"
#include "game/level/KREngine.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRArmsTrader.h"
#include "game/objects/KRElementObject.h"
#include "game/spatial/KRAmbushPoint.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRWaypoint.h"
#include "game/sprite/KRSprite.h"
#include "game/villain/KRArtificialMalignity.h"

namespace {
// Passed to QLError as the source name of each report below, next to __LINE__.
const char* const kSource = "game/villain/KRArtificialMalignityStart";
constexpr uint32_t kGatlingIdle = 68;
constexpr uint16_t kNoWaypoint = 65535;
constexpr uint32_t kDead = 14;

// A null sector counts as outdoors. Only the building bit is tested, so other type bits in the
// same mask make no difference.
bool InHouse(const KRSector* sector) { return sector != nullptr && (sector->mulType & KRsectorTypeBuilding) != 0; }

// The length test must come first: a sprite whose row table has 68 entries or fewer has no entry
// 68 to read, and one that is long enough can still mark the row as absent with kNoRow.
bool CanManGatling(const KRElementActorNPC& npc) {
    const QLArray<uint16_t>& rows = npc.mpSprite->marrayRowOfAnimation;
    return rows.Count() > static_cast<int>(kGatlingIdle) && rows[kGatlingIdle] != KRSprite::kNoRow;
}

// The map position lifted to its ground: (x, y + h, h).
QLGeoPoint3D Ground(const KRElementActorNPC& npc, const KRposition& position) {
    // Without a grid the height is taken as 0, so the point is the plain map position.
    const KRFastFindGrid* grid = npc.GetGrid();
    return grid != nullptr ? grid->PositionToPoint3D(position) : QLGeoPoint3D(position.mfX, position.mfY, 0.0f);
}

// Lifts a ground point by 15. Both y and z must grow, because y already contains the height:
// ground (100, 220, 20), which is map y 200 at height 20, becomes (100, 235, 35) and still maps
// back to y 200.
QLGeoPoint3D Raised(const QLGeoPoint3D& point) { return QLGeoPoint3D(point.x, point.y + 15.0f, point.z + 15.0f); }

// Goes through int32_t because converting a negative float straight to an unsigned type is
// undefined. A coordinate of -1.0 is thus printed as 65535. Used for report texts only.
unsigned U16(float value) { return static_cast<uint16_t>(static_cast<int32_t>(value)); }
}  // namespace

// Returns 8 on success and -1 on any failure. The reads must keep their order, since each takes
// the next value of the record: id, house order, awareness, blood alcohol. A failure part of the
// way through leaves the members assigned before it as they are, so a caller must not go on with a
// villain that returned -1.
int KRArtificialMalignity::LoadAttributesFromFile(QLRecordReader& reader) {
    KRElementActorNPC& npc = *mpOwner;
    uint32_t id = 0;
    if (!reader.Read(id)) return -1;
    const KRPsychoanalyst* analyst = KRPsychoanalyst::mpTheOnlyPsychoanalistInTown;
    KRCharacterProfile* profile = analyst != nullptr ? analyst->GetCharacterFromCompendium(id) : nullptr;
    // Without its profile the villain has no character at all.
    if (profile == nullptr) return reader.Fail("villain profile %u is not in the compendium", static_cast<unsigned>(id)), -1;
    mulCharacterID = id;
    mpProfile = profile;
    if (!reader.Read(muwHouseOrder)) return -1;
    // The order of this table is the mapping: entry i receives maubProperties[i] of the profile.
    // The same table serves again at the end for the lower bound, so a property added here gets
    // both steps.
    uint8_t* copies[7] = {&mubEnergy, &mubCourage, &mubIQ, &mubFitness, &mubLaziness, &mubAggressiveness, &mubShootingSkill};
    for (int i = 0; i < 7; ++i) *copies[i] = profile->maubProperties[i];
    mubHobby = profile->maubHobbies[7];
    const KRArmsTrader* trader = KRArmsTrader::mpTheOnlyArmstraderInTown;
    npc.mpFirearm = trader != nullptr ? trader->GetFirearmFromCatalog(static_cast<uint32_t>(profile->mlWeaponID)) : nullptr;
    // The start and return to duty load its magazine.
    if (npc.mpFirearm == nullptr)
        return reader.Fail("villain profile %u: no firearm %d in the catalogue", static_cast<unsigned>(id),
                           static_cast<int>(profile->mlWeaponID)),
               -1;
    npc.mswLifePoints = mubEnergy;
    uint8_t awareness = 0;
    if (!reader.Read(awareness) || !reader.Read(mubBloodAlcohol)) return -1;
    // The top bit is ignored and the number becomes a single bit: 1, 2, 3 turn into 1, 2, 4. A
    // stored 0x83 is masked to 3 and gives 4. Any other number leaves mulAwareness as it was.
    switch (awareness & 0x7F) {
        case 1: mulAwareness = 1; break;
        case 2: mulAwareness = 2; break;
        case 3: mulAwareness = 4; break;
        default: break;
    }
    // No copied property stays at 0; the profile itself is not changed. Life points were taken
    // from mubEnergy before this step.
    for (uint8_t* copy : copies) *copy = std::max<uint8_t>(*copy, 1);
    return 8;
}


// Needs the attributes already loaded, since stress and health start from them. The order matters:
// the per-character tables are sized first, then InitState picks the state, then the position is
// corrected and stored, and only then may a patrol path or a Gatling replace that state. The
// script is started near the end, so it meets a villain whose tables and state are set up.
void KRArtificialMalignity::InitOneAI() {
    KRElementActorNPC& npc = *mpOwner;
    KREngine* engine = KREngine::mpEngine;
    // The surround sectors are taken while the count of villains is still 0, so the test must
    // stand before the increment; later villains skip it.
    if (muwVillains == 0 && engine != nullptr) TakeSectorsSurround(*engine);
    ++muwVillains;
    std::fill(std::begin(marrCuriosity), std::end(marrCuriosity), 0);
    mubTiredness = mubShownTiredness = 0;
    mubStress = mubAggressiveness;
    mubLastHealth = mubInitialHealth = static_cast<uint8_t>(npc.mswLifePoints & 0xFF);
    // Set for a villain who starts outdoors. One who starts inside a building keeps the flag's
    // present value.
    if (!InHouse(npc.mpSprite->mpSector)) mbLeftHouse = 1;
    muwConfidence = 50;
    npc.mView.muwConeRadius = npc.mView.muwRadius = muwStandardViewPolygonRadius;
    std::fill(std::begin(muwSuspectLevels), std::end(muwSuspectLevels), 0);
    mlistMissingFriends.Destroy();

    // One entry per character and one for the scarecrow.
    const int entries = GetNumberOfPC() + 1;
    // These tables and marrPerPC share one length, so one index is valid in all of them. With 5
    // player characters each has 6 entries.
    mvectorDetection.assign(entries, kNotDetected);
    mvectorLastKnownPositions.assign(entries, KRposition{});
    mvectorPerCharacter.assign(entries, 0);
    marrPerPC.Destroy();
    for (int i = 0; i < entries; ++i) marrPerPC.InsertLast(0);
    // One byte per horse of the level: seen strolling at the last pass.
    mvectorPerHorse.assign(engine != nullptr ? static_cast<size_t>(engine->marrayHorses.Count()) : 0, 0);

    // The answer decides below whether the patrol or Gatling branch may set a state. A villain not
    // on duty still has his path tested and flagged, but keeps the state InitState gave him.
    const bool onDuty = InitState();

    KRFastFindGrid* grid = npc.GetGrid();
    const QLGeoPoint2D at = npc.GetMapPoint();
    // The collision box depends on the posture, so it is asked for after InitState. Without one a
    // 10 by 10 box is used: at map point (200, 300) it spans (195, 295) to (205, 305).
    const QLGeoBoundingBox2D* body = npc.mpSprite->GetMoveBox(npc.GetPosture());
    QLGeoBoundingBox2D box = (body != nullptr ? *body : QLGeoBoundingBox2D(-5, -5, 5, 5)) + QLGeoVector2D(at.x, at.y);
    // The villain is put at the centre of the box as it stands after the search. Without a grid
    // the search counts as failed: the box is handed to the engine for display, the trouble is
    // reported, and he stays where he is.
    if (grid != nullptr && grid->FindAutorizedPosition(box, npc.GetLevel())) {
        npc.mpSprite->SetPositionMap(box.GetCenter());
        npc.mpSprite->ComputePositionAll();
    } else {
        if (engine != nullptr) engine->AddBadBoxToDisplay(box);
        QLError(false, kSource, __LINE__,
                "NPC at position (%u, %u) stuck in obstacle, unable to find a good position for him.", U16(at.x),
                U16(at.y));
    }
    // Must follow the correction above, so that the stored start is the place he really stands on.
    npc.StoreInitialPositionParameters();

    // An empty waypoint list counts as no path and leads to the Gatling branch. A villain with a
    // path takes no gun here.
    if (mPatrolPath.mpWaypoints != nullptr && mPatrolPath.mpWaypoints->Count() > 0) {
        mPatrolPath.TestIfPathIsFine(&npc);
        mbHasPatrolPath = 1;
        npc.mpGattling = nullptr;
        // Saved before SetState, which would otherwise have replaced the substate to be
        // remembered.
        mulPreviousSubstate = mulSubstate;
        if (onDuty) {
            SetState(2, 122);
            ReturnToDutyStandardProcedure();
        }
    } else {
        mbHasPatrolPath = 0;
        // Only a villain on duty with initial action 0 looks for a gun; any other keeps the state
        // he got from InitState.
        if (onDuty && mslInitialAction == 0) {
            npc.mpGattling = nullptr;
            npc.SetViewCone(0);
            // The sprite is checked before the elements are walked, since without the row for
            // manning a gun no gun could be used.
            if (engine != nullptr && CanManGatling(npc)) {
                const QLGeoPoint2D here = npc.GetMapPoint();
                for (int i = 0; i < engine->marrayElements.Count(); ++i) {
                    auto* gun = dynamic_cast<KRElementObject*>(engine->marrayElements[i]);
                    // The null test must be first, as the cast fails for each element that is no
                    // KRElementObject. A gun with a holder is passed over, which keeps two
                    // villains from starting at the same one; level and sector must match too, so
                    // a gun close by on another floor is not taken.
                    if (gun == nullptr || gun->GetObjectType() != KRElementObject::kTypeGatling || gun->mpHolder != nullptr ||
                        gun->GetLevel() != npc.GetLevel() || gun->GetSectorNumber() != npc.GetSectorNumber())
                        continue;
                    const QLGeoPoint2D there = gun->GetMapPoint();
                    const float dx = there.x - here.x;
                    const float dy = there.y - here.y;
                    // Compares squares to spare a root: the reach is under 30 units. An offset of
                    // (18, 24) gives 324 + 576 = 900 and is just too far.
                    if (dx * dx + dy * dy >= 900.0f) continue;
                    // One gun a villain: the first within reach.
                    gun->mpHolder = &npc;
                    // Holder and served gun are both set, so each side knows the other before
                    // UseGattling and SetState run. The start position is then stored again, after
                    // UseGattling, and so replaces the one stored above.
                    mpGattlingServed = gun;
                    npc.UseGattling(gun);
                    npc.StoreInitialPositionParameters();
                    npc.SetViewCone(0);
                    SetState(2, 139);
                    break;
                }
            }
        }
    }

    // The flag says that all statuses are 0, which the refill just below makes true.
    // RefreshAmbushPoints relies on it and on there being one status for each ambush point, at the
    // same index.
    mbAmbushStatusCleared = 1;
    marrAmbushPointStatus.Destroy();
    for (int i = 0; i < marrayAmbushPoints.Count(); ++i) marrAmbushPointStatus.InsertLast(0);
    mulHintFrame = Frame();
    mbAtGoodPosition = mbSurroundOrdered = mbMenaceDisturbed = 0;

    // The script needs both the villain's own binding and the global option. If either is off,
    // neither the initialisation nor the probe event runs.
    const bool scripted = mbScriptBound != 0 && gGlobalOptions.mbScriptOption != 0;
    if (scripted) npc.IActorNPCScript::Initialize(&npc);
    mslDefaultViewCone = mslViewConeType;
    mubCartridgesLeft = static_cast<int8_t>(MagazineSize());
    // The probe names no element; the villain is This while it runs.
    if (scripted && npc.FilterEvent(&npc, nullptr, 99) == 0)
        QLError(false, kSource, __LINE__,
                "******* Warning: NPC at (%u, %u) has a script with blocks all events. Is this intended? *******",
                U16(npc.GetMapPoint().x), U16(npc.GetMapPoint().y));
    npc.ResetDazzlingImmunity();
}

// Tracks for each ambush point whether the villain is in its box and has had a free line to it.
// Status 0 means outside, 1 inside with the line blocked, 2 inside with the line free. A villain
// with an IQ of 70 or less who is not searching a comrade does nothing here, and his statuses are
// not reset either.
void KRArtificialMalignity::RefreshAmbushPoints() {
    KRElementActorNPC& npc = *mpOwner;
    if (mubIQ <= 70 && mbSearchingComrade == 0) return;
    // The tracking runs in these four states. In others the statuses are set to 0 once, and the
    // flag spares the loop on later calls until a status changes again.
    switch (mulAIState) {
        case 2: case 3: case 4: case 7: break;
        default:
            if (mbAmbushStatusCleared == 0) {
                for (int i = 0; i < marrAmbushPointStatus.Count(); ++i) marrAmbushPointStatus[i] = 0;
                mbAmbushStatusCleared = 1;
            }
            return;
    }
    const KRFastFindGrid* grid = npc.GetGrid();
    const QLGeoPoint2D here = npc.GetMapPoint();
    // Two arrays are walked with one index, so the shorter one sets the limit.
    const int count = std::min(marrayAmbushPoints.Count(), marrAmbushPointStatus.Count());
    for (int i = 0; i < count; ++i) {
        const KRAmbushPoint* point = marrayAmbushPoints[i];
        KRambushPointStatus& status = marrAmbushPointStatus[i];
        // A null point is never inside. The cases below call reachable only when inside is true,
        // which is what makes its use of point valid.
        const bool inside = point != nullptr && point->mPosition.mpSector == npc.mpSprite->mpSector &&
                            point->mPosition.muwLevel == npc.GetLevel() && point->mBox.IsInside_p(here);
        // Kept as a lambda so that the line from the eyes to the point is tested only where a case
        // needs it: on entering the box, and while the line is still blocked. Without a grid the
        // point counts as not reachable.
        auto reachable = [&]() {
            QLGeoPoint3D eyes;
            npc.ComputeEyesPoint(eyes, 15);
            const QLGeoPoint3D target(point->mPoint3D.x, point->mPoint3D.y, point->mPoint3D.z);
            return grid != nullptr && grid->IsReachable(eyes, target, true);
        };
        switch (status) {
            case 0:
                if (inside) {
                    // A point in free line on entering goes straight to 2 without a glance. The
                    // glance is kept for a point that was blocked at first.
                    status = reachable() ? 2 : 1;
                    mbAmbushStatusCleared = 0;
                }
                break;
            case 1:
                if (!inside) {
                    status = 0;
                } else if (reachable()) {
                    // With a glance timer still running no new glance starts, but the status moves
                    // to 2 all the same, so this glance is not made up for later.
                    if (mbGlanceTimer == 0) npc.GlanceAt(point->mPosition, 20);
                    status = 2;
                }
                break;
            default:
                // Once at 2 the status stays until he leaves the box; coming back starts again
                // from 0.
                if (!inside) status = 0;
                break;
        }
    }
}

// The common way out of a friend check. The paths that report an error or have nothing to wait for
// call it, and their callers must then return without touching the check again, because the next
// command may already have set a new state.
void KRArtificialMalignity::NextWaypointCommand() {
    SetState(2, 133);
    ExecuteNextMacroCommand(false);
}

// Numbers under 501 name a waypoint directly. Larger ones are an offset around 1000 from the
// villain's own current waypoint: standing at 5, 1002 gives 7 and 998 gives 3.
uint16_t KRArtificialMalignity::AwaitedWaypoint(uint16_t waypoint) const {
    if (waypoint < 501) return waypoint;
    return static_cast<uint16_t>(waypoint + mPatrolPath.mubCurrentWaypoint - 1000);
}

// Compares with muwAwaitedWaypoint, which must have been set from the same waypoint argument
// beforehand.
bool KRArtificialMalignity::HasReachedAwaited(KRElementActorNPC& comrade, uint16_t waypoint) const {
    int index = -1;
    // While his macro runs the comrade is at his current waypoint; in substate 122 the last one he
    // reached is the previous one. In any other case his place on the path is unknown and he
    // counts as not there yet.
    if (comrade.mbMacroRunning != 0)
        index = comrade.mPatrolPath.mubCurrentWaypoint;
    else if (comrade.mulSubstate == 122)
        index = comrade.mPatrolPath.mubPreviousWaypoint;
    if (index < 0) return false;
    // A direct number asks for exactly that waypoint. A relative one is also met when the comrade
    // has gone past it in the shared direction: with 7 awaited, index 8 is enough going forward
    // and 6 going back. If the two walk in opposite directions, the villain's own direction alone
    // decides.
    if (waypoint <= 499) return index == muwAwaitedWaypoint;
    if (comrade.mPatrolPath.mbForward != mPatrolPath.mbForward) return mPatrolPath.mbForward != 0;
    return mPatrolPath.mbForward != 0 ? index >= muwAwaitedWaypoint : index <= muwAwaitedWaypoint;
}

// Runs one check command in one of two forms. A duration of 0 with a waypoint only waits for the
// comrade; anything else turns the villain to look for him, along his path if he has one and
// otherwise at his post. The helpers that fail have already gone on to the next command, so this
// method just returns.
void KRArtificialMalignity::InitializeFriendCheck(uint16_t comradeIndex, uint16_t duration, uint16_t waypoint) {
    KRElementActorNPC* comrade = FriendCheckComrade(comradeIndex);
    if (comrade == nullptr) return;
    // A comrade already known to be missing is not looked for again.
    if (mlistMissingFriends.Find(comrade) >= 0) {
        mpFriendCheckTarget = nullptr;
        NextWaypointCommand();
        return;
    }
    if (duration == 0 && waypoint != kNoWaypoint) {
        FriendCheckWaits(*comrade, waypoint);
        return;
    }
    FriendCheckPoints points;
    if (comrade->mbHasPatrolPath != 0 && comrade->mPatrolPath.mpWaypoints != nullptr) {
        if (!FriendCheckPathPoints(*comrade, points)) return;
    } else {
        FriendCheckPostPoints(*comrade, waypoint, points);
    }
    FriendCheckLooks(*comrade, duration, waypoint, points);
}

// The actor to check, made the friend-check target; none (the check
// reported and abandoned) for an actor that does not exist or is no NPC.
KRElementActorNPC* KRArtificialMalignity::FriendCheckComrade(uint16_t comradeIndex) {
    KRElementActorNPC& npc = *mpOwner;
    const QLGeoPoint2D p = npc.GetMapPoint();
    KREngine* engine = KREngine::mpEngine;
    const int actors = engine != nullptr ? engine->marrayActors.Count() : 0;
    // Without an engine the count is 0, so every index is refused before the array is read.
    if (comradeIndex >= actors) {
        QLError(true, kSource, __LINE__, "Waypoint command 'CheckFor' at (%u, %u): Illegal ID for guy to check.", U16(p.x),
                U16(p.y));
        NextWaypointCommand();
        return nullptr;
    }
    // The type is tested on the low four bits before the cast; another kind of actor gives null
    // and is reported below.
    auto* comrade = (engine->marrayActors[comradeIndex]->mulType & 0xF) == KRelementTypeNPC
                        ? dynamic_cast<KRElementActorNPC*>(engine->marrayActors[comradeIndex])
                        : nullptr;
    if (comrade == nullptr) {
        QLError(true, kSource, __LINE__, "Waypoint command 'CheckFor' at (%u, %u): Can only check NPCs!", U16(p.x), U16(p.y));
        NextWaypointCommand();
        return nullptr;
    }
    mpFriendCheckTarget = comrade;
    // A check on himself is reported but not abandoned.
    if (comrade == &npc)
        QLError(true, kSource, __LINE__, "CheckFor at (%u, %u) applied on yourself? Funny idea... ", U16(p.x), U16(p.y));
    return comrade;
}

// The waiting form: on at once when the comrade has passed the waypoint
// (or is off duty), else wait for it.
void KRArtificialMalignity::FriendCheckWaits(KRElementActorNPC& comrade, uint16_t waypoint) {
    // Must come before HasReachedAwaited, which reads this member.
    muwAwaitedWaypoint = AwaitedWaypoint(waypoint);
    mpWaitingFor = &comrade;
    mpFriendCheckTarget = nullptr;
    const bool available = comrade.mulAIState == 2 && comrade.GetPosture() != kDead;
    if (!available || HasReachedAwaited(comrade, waypoint)) {
        NextWaypointCommand();
        return;
    }
    // Registered once only, even if the command is repeated while he still waits. The comrade's
    // list holds the bare pointer.
    if (comrade.mlistWaitingComrades.Find(mpOwner) < 0) comrade.mlistWaitingComrades.InsertLast(mpOwner);
    SetState(2, 150);
}

// The visible waypoints farthest left and right of the villain's facing and
// the one most straight ahead; false (reported) when none is visible.
bool KRArtificialMalignity::FriendCheckPathPoints(const KRElementActorNPC& comrade, FriendCheckPoints& points) {
    KRElementActorNPC& npc = *mpOwner;
    const QLGeoPoint2D p = npc.GetMapPoint();
    const KRPath::Waypoints* waypoints = comrade.mPatrolPath.mpWaypoints;
    QLGeoVector2D facing;
    // The sprite's direction, one of 16 sectors, becomes a vector of length 1. The product of its
    // normal with an offset is then the signed sideways distance from the line of sight.
    facing.SetSector0to15(npc.mpSprite->muwDirection & 15, 1.0f);
    const QLGeoVector2D v = facing.GetNormal(true);
    bool any = false;
    float dLeft = 0, dRight = 0, dMiddle = 0;
    for (int i = 0; i < waypoints->Count(); ++i) {
        const KRWaypoint* w = (*waypoints)[i];
        const QLGeoPoint3D raised = Raised(Ground(npc, KRposition{static_cast<float>(w->mswX), static_cast<float>(w->mswY), w->mpSector, w->muwLevel}));
        // Facing plays no part in this test, so a waypoint behind him can count as visible.
        // Waypoints that are not visible take no part in the choice.
        if (!npc.IsDetecting360Degrees(raised)) continue;
        const QLGeoPoint2D at(static_cast<float>(w->mswX), static_cast<float>(w->mswY));
        const float d = QLGeoVector2D(at.x - p.x, at.y - p.y) * v;
        // The first visible waypoint starts all three choices. If it stays the only one, the three
        // points are equal and FriendCheckLooks reduces them to a single look.
        if (!any) {
            points.left = points.middle = points.right = at;
            dLeft = dRight = d;
            dMiddle = std::abs(d);
            any = true;
            continue;
        }
        // Smallest, largest and nearest to zero are kept separately. Distances of -40, 5 and 60
        // make the first waypoint left, the second middle and the third right.
        if (d < dLeft) dLeft = d, points.left = at;
        if (d > dRight) dRight = d, points.right = at;
        if (std::abs(d) < dMiddle) dMiddle = std::abs(d), points.middle = at;
    }
    if (!any) {
        const KRWaypoint* first = waypoints->Count() > 0 ? (*waypoints)[0] : nullptr;
        QLError(true, kSource, __LINE__,
                "Waypoint command 'CheckFor' at (%u, %u): No waypoint of the other guy's path is visible. Path begins at (%d, %d).",
                U16(p.x), U16(p.y), first != nullptr ? first->mswX : 0, first != nullptr ? first->mswY : 0);
        NextWaypointCommand();
        return false;
    }
    return true;
}

// A comrade without a path is looked for at his post.
void KRArtificialMalignity::FriendCheckPostPoints(const KRElementActorNPC& comrade, uint16_t waypoint,
                                                  FriendCheckPoints& points) {
    KRElementActorNPC& npc = *mpOwner;
    const QLGeoPoint2D p = npc.GetMapPoint();
    const QLGeoPoint2D post = comrade.mPostPosition;
    const QLGeoPoint3D ground = Ground(npc, KRposition{post.x, post.y, comrade.mpPostSector, comrade.GetLevel()});
    const QLGeoPoint3D raised = Raised(ground);
    // Seeing either the ground or the point 15 above it is enough. A hidden post is only reported,
    // and he looks toward it anyway.
    if (!npc.IsDetecting360Degrees(ground) && !npc.IsDetecting360Degrees(raised))
        QLError(true, kSource, __LINE__, "Waypoint command 'CheckFor' at (%u, %u): The other guy's post at (%u, %u) is not visible.",
                U16(p.x), U16(p.y), U16(post.x), U16(post.y));
    points.left = points.middle = points.right = post;
    if (waypoint != kNoWaypoint)
        QLError(true, kSource, __LINE__,
                "Waypoint command 'CheckForSynch' at (%u, %u): Hey, Quorrin, you cannot synchronize with the path pf someone who has no path!",
                U16(p.x), U16(p.y));
}

// The look points, the comrade waited for, the look count and step; then
// the look around starts toward the first point.
void KRArtificialMalignity::FriendCheckLooks(KRElementActorNPC& comrade, uint16_t duration, uint16_t waypoint,
                                             const FriendCheckPoints& points) {
    const QLGeoPoint2D p = mpOwner->GetMapPoint();
    auto same = [](const QLGeoPoint2D& a, const QLGeoPoint2D& b) { return a.x == b.x && a.y == b.y; };
    // Keeps one to three different points in the order left, middle, right. Exact comparison works
    // because equal points are copies of the same coordinates.
    mubWatchPointCount = 0;
    mpointWatch[mubWatchPointCount++] = points.left;
    if (!same(points.middle, points.left)) mpointWatch[mubWatchPointCount++] = points.middle;
    if (!same(points.right, points.left) && !same(points.right, points.middle))
        mpointWatch[mubWatchPointCount++] = points.right;

    if (waypoint != kNoWaypoint) {
        mpWaitingFor = &comrade;
        muwAwaitedWaypoint = AwaitedWaypoint(waypoint);
    } else {
        mpWaitingFor = nullptr;
        muwAwaitedWaypoint = kNoWaypoint;
    }
    // A longer duration gives more looks and a smaller step. A duration of 25 gives 25 / 10 + 1 =
    // 3 looks and a step of 8192 / 3 = 2730; a duration of 0 gives one look and the full 8192.
    mubLookAroundCounter = static_cast<uint8_t>(duration / 10 + 1);
    muwWatchIncrement = static_cast<uint16_t>(8192 / mubLookAroundCounter);
    SetState(4, 116);
    // The sector from the villain toward the first point, the same one he is turned to on the next
    // line.
    mubLastWatchDirection =
        static_cast<uint8_t>(QLGeoVector2D(mpointWatch[0].x - p.x, mpointWatch[0].y - p.y).GetSector0to15(1.0f));
    Face(mpointWatch[0], false);
    mpOwner->SetViewCone(1);
    LaunchTimer(10);
}

void KRArtificialMalignity::AddMissingFriend(KRElementActorNPC* comrade) {
    // Null and known comrades are ignored, so each is listed once.
    if (comrade != nullptr && mlistMissingFriends.Find(comrade) < 0) mlistMissingFriends.InsertLast(comrade);
}

void KRArtificialMalignity::InformThatNoMoreMissed(KRElementActorNPC* comrade) {
    // Searches again after each deletion, because the indices behind the deleted entry shift.
    for (int at = mlistMissingFriends.Find(comrade); at >= 0; at = mlistMissingFriends.Find(comrade))
        mlistMissingFriends.Delete(at);
}
