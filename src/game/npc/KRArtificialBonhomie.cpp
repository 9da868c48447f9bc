// The civilian brain's life outside its thinks: construction, the state
// change, the level record and the saved block, the level start, the
// 16-frame upkeep and the way back to duty.
#include "game/npc/KRArtificialBonhomie.h"


#include "engine/QLError.h"
#include "engine/QLFieldTransfer.h"
#include "engine/QLRecordReader.h"
#include "game/KRglobalOptions.h"
#include "game/level/KREngine.h"
#include "game/npc/KRAISaveForms.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/scripting/KRScript.h"
#include "game/spatial/KRWaypoint.h"
#include "game/sprite/KRSprite.h"
#include "platform/zarsdlfw.h"
#include "geometry/QLGeoVector2D.h"

namespace {
// Sets up a civilian from its level record, then keeps it busy. InitOneAI sizes the per-character
// tables and starts the patrol or the wait at the post; The16thFrame watches for a civilian that
// has stopped doing anything and sends it back through ReturnToDutyStandardProcedure, which picks
// a waypoint or the post. State changes go through SetState, because leaving state 9 can have a
// side effect on another NPC. The owner must be set before the level start, the upkeep or the
// return to duty runs, since they use it unchecked.
const char* const kSource = "game/npc/KRArtificialBonhomie";
constexpr uint32_t kPostureDead = 14;

// Substates the idle watchdog leaves alone.
bool WatchdogExempt(KRsubstate substate) {
    switch (substate) {
        case 6: case 37: case 38: case 39: case 116: case 128: case 130: case 139: case 149: case 194: case 206:
        case 215:
            return true;
        default: return false;
    }
}
}  // namespace

// Reaction type 2 is not among the values the level record can give, so it remains when the
// record's reaction byte is out of range.
KRArtificialBonhomie::KRArtificialBonhomie() {
    mulAIState = 2;
    mslReactionType = 2;
}

void KRArtificialBonhomie::SetState(KRaIState state, KRsubstate substate) {
    // The menacer thinks before the new state is stored, so it still finds this civilian in state
    // 9. Whatever its reaction does to this brain's state, the two assignments below have the last
    // word.
    if (mulAIState == 9 && state != 9 && mpOwner != nullptr) {
        KRElementActorNPC* menacer = mpOwner->mpMenacer;
        if (menacer != nullptr && menacer->mulAIState == 5) {
            KRStimulus stimulus(18);
            menacer->Think(stimulus);
        }
    }
    mulAIState = state;
    mulSubstate = substate;
}

int KRArtificialBonhomie::LoadAttributesFromFile(QLRecordReader& reader) {
    uint32_t speech = 0;
    uint8_t reaction = 0;
    uint8_t alcohol = 0;
    // A record cut short fails the level rather than counting as read.
    if (!reader.Read(speech) || !reader.Read(reaction) || !reader.Read(alcohol)) return -1;
    mulSpeechID = speech;
    static constexpr int32_t kReactions[4] = {0, 1, 3, 4};
    // The top bit is ignored: 0x82 becomes 2 and gives reaction 3. A masked value of 4 or more
    // keeps the present reaction.
    if ((reaction & 0x7F) < 4) mslReactionType = kReactions[reaction & 0x7F];
    if (mpOwner != nullptr) mpOwner->SetBloodAlcohol(alcohol);
    mubBloodAlcohol = alcohol;
    // The bytes consumed: four for the speech id and one each for reaction and alcohol.
    return 6;
}

bool KRArtificialBonhomie::SerializeExactlyThisAI(QLFile& file) {
    // The same calls serve reading and writing, so their order is the layout of the saved block;
    // changing it breaks existing saves.
    QLFieldTransfer t(file, "civilian");
    if (!t.Field(mbSociable)) return false;
    // The serializer takes a reference to a KRElement pointer, which the NPC pointer member cannot
    // bind to, so a local stands in. The member is replaced only on reading.
    KRElement* partner = mpChatPartner;
    if (!KREngine::SerializeElementPointer(t.Pause(), partner)) {
        QLError(false, kSource, __LINE__, "Serialization failed");
        return false;
    }
    if (t.Reading()) mpChatPartner = KRElementActorNPCOf(partner);
    if (!t.Field(mbMayGoAway)) return false;
    // A shifted record fails, as the framework's own blocks do.
    return KRAISaveForms::Marker(t);
}

void KRArtificialBonhomie::InitOneAI() {
    KRElementActorNPC& npc = Npc();
    KRSprite& sprite = *npc.mpSprite;
    npc.muwLastFacing = sprite.muwDirection;
    npc.mView.muwConeRadius = muwStandardViewPolygonRadius;
    npc.mView.muwRadius = muwStandardViewPolygonRadius;
    for (uint16_t& level : muwSuspectLevels) level = 0;
    npc.mswLifePoints = 100;

    // One entry per character and one for the scarecrow.
    const size_t entries = static_cast<size_t>(GetNumberOfPC()) + 1;
    mvectorDetection.assign(entries, kNotDetected);
    mvectorLastKnownPositions.assign(entries, KRposition{});
    mvectorPerCharacter.assign(entries, 0);
    mlistHeardMarks.Destroy();
    for (size_t i = 0; i < entries; ++i) mlistHeardMarks.InsertLast(0);

    const bool onDuty = InitState();
    mbSociable = mslInitialAction == 2 ? 1 : 0;
    npc.StoreInitialPositionParameters();

    if (mPatrolPath.mpWaypoints != nullptr && mPatrolPath.mpWaypoints->Count() >= 1) {
        mPatrolPath.TestIfPathIsFine(&npc);
        mbHasPatrolPath = 1;
        // Saved before the return to duty, which sets substate 122 and would otherwise be what is
        // remembered.
        mulDutySubstate = mulSubstate;
        if (onDuty) ReturnToDutyStandardProcedure();
    } else {
        mbHasPatrolPath = 0;
        if (onDuty) {
            // A wait of 20 to 59, drawn at random so that civilians do not all act at once.
            LaunchTimer(20 + R(40));
            SetState(2, 128);
            mulDutySubstate = 128;
        }
    }
    mulHintFrame = Frame();
    if (mbScriptBound != 0 && gGlobalOptions.mbScriptOption != 0) {
        // The scope makes this NPC the script's current object for the length of the call and ends
        // with the block.
        KRScript::ThisScope scope(&npc);
        npc.IActorNPCScript::Initialize(&npc);
    }
    // Taken after the script has run, so a cone type it changes is the one remembered for duty.
    mslDutyViewCone = mslViewConeType;
    npc.ResetDazzlingImmunity();
}

void KRArtificialBonhomie::The16thFrame(uint8_t phase) {
    KRElementActorNPC& npc = Npc();
    // Stands before the death check, so the measuring goes on even when the NPC with that index is
    // dead.
    if ((npc.muwListIndex & 0xFF) == 0) MeasureTime();
    if (npc.GetPosture() == kPostureDead) return;
    if (npc.mbUnconscious != 0) SetState(0, 2);
    // What the body plays: its order's kind, else its idle (0 standing).
    const uint32_t animation = npc.KRElementActorHuman::GetCurrentAction();
    const bool dazzled = animation == 207 || animation == 208 || animation == 105;
    // The dazzle lock lasts only as long as one of the three animations plays.
    if (!dazzled) mubLockFlags &= static_cast<uint8_t>(~kLockDazzled);
    // Immunity grows at phases 0, 64, 128 and 192; everything after the next line runs at phase 0
    // alone.
    if (phase % 64 == 0 && dazzled) npc.IncreaseDazzlingImmunity();
    if (phase != 0) return;
    ++muwAIIdleCounter;
    if (mbFreeze || mulAIState == 0 || animation != 0 || mbGeneralTimer != 0 || mbMacroTimer != 0) return;
    // An idle pass counts twice and a busy one once. From 0, idle passes give 2, 4, 6, 8, 10 and
    // 12, so the sixth sends the civilian back to duty.
    ++muwAIIdleCounter;
    // In an exempt substate the counter is not reset, so the return can follow on the first idle
    // pass after that substate ends.
    if (muwAIIdleCounter >= 11 && !WatchdogExempt(mulSubstate)) {
        muwAIIdleCounter = 0;
        ReturnToDutyStandardProcedure();
    }
}

void KRArtificialBonhomie::ReturnToDutyStandardProcedure() {
    KRElementActorNPC& npc = Npc();
    SetAlertStatus(0, false);
    npc.SetViewCone(1);
    const KRPath::Waypoints* waypoints = mPatrolPath.mpWaypoints;
    if (mbHasPatrolPath != 0 && waypoints != nullptr && waypoints->Count() > 0) {
        const QLGeoPoint2D here = npc.mpSprite->mPositionMap;
        auto distance = [&](const KRWaypoint* w) {
            return QLGeoVector2D(w->mswX - here.x, w->mswY - here.y).MaxNorm();
        };
        // The nearest waypoint; a later one wins only when strictly nearer.
        int nearest = 0;
        float best = distance((*waypoints)[0]);
        for (int i = 1; i < waypoints->Count() && i < 256; ++i) {
            const float d = distance((*waypoints)[i]);
            if (d < best) {
                best = d;
                nearest = i;
            }
        }
        mPatrolPath.SetCurrentWaypointIndex(static_cast<uint16_t>(nearest));
        const KRWaypoint* current = (*waypoints)[nearest];
        // Closer than 10 counts as already there, so the walk aims at the following waypoint.
        if (best < 10.0f) {
            ++mPatrolPath;
        } else if (const KRWaypoint* next = mPatrolPath.LookupNextWaypoint()) {
            // A waypoint behind the NPC is skipped.
            const float ax = current->mswX - here.x, ay = current->mswY - here.y;
            const float bx = static_cast<float>(next->mswX - current->mswX);
            const float by = static_cast<float>(next->mswY - current->mswY);
            // A negative dot product means going to the nearest waypoint would lead away from the
            // next one. From (100,100) with nearest (80,100) and next (200,100) it is -20 * 120 =
            // -2400, so the nearest is skipped; with nearest (150,100) it is 50 * 50 = 2500 and it
            // is kept.
            if (ax * bx + ay * by < 0.0f) ++mPatrolPath;
        }
        // Reads the path's own index, not nearest, because the steps above may have advanced it.
        GoTo((*waypoints)[mPatrolPath.mubCurrentWaypoint], static_cast<uint16_t>(muwPatrolGotoFlags | kGoPatrol));
        SetState(2, 122);
        return;
    }
    // Without a usable path the goal is the post, with its stored sector but the level the sprite
    // is on now.
    GoTo(KRposition{npc.mPostPosition.x, npc.mPostPosition.y, npc.mpPostSector, npc.mpSprite->muwLevel}, 0);
    SetState(2, 123);
    mbMayGoAway = 1;
}
