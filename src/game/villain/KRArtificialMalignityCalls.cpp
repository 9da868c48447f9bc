// Villains talking to each other: the alert, hint, hey, look-there and
// menace calls as the receiver takes them, the look-there call sent to
// comrades close by, and whether a villain takes up a question put to him.
#include "game/characters/KRCharacterProfile.h"
#include "game/characters/KRElementActorPC.h"
#include "game/level/KREngine.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/sprite/KRSprite.h"
#include "game/villain/KRArtificialMalignity.h"

// The receiver's side of AlertFriends. Substate 35 is what the caller looks for as soon as this
// think returns, so it is the sign that the call was taken. Without a caller on record he skips
// the turning and looking but still reacts.
bool KRArtificialMalignity::CallAlertStandardProcedure() {
    KRElementActorNPC& npc = *mpOwner;
    mbAlerted = 1;
    muwTaskPriority = muwNewTaskPriority;
    SetState(3, 35);
    KRElementActorNPC* leader = mpAlertedBy;
    if (leader != nullptr) Face(Position(leader, false), false);
    BreakMacro();
    SetAlertStatus(1, false);
    if (leader != nullptr) npc.SetViewTarget(leader, true);
    npc.SetViewCone(8);
    React(30, false);
    return true;
}

// Takes the newest word on where to look. The place is stored whatever he is doing, but he sets
// off only in states 3 and 4, where a search is already under way. A hint from the same frame as
// the stored one still counts and replaces it.
bool KRArtificialMalignity::CallHintStandardProcedure(KRhint hint) {
    // Only a strictly older hint is dropped.
    if (hint.mulFrame < mulHintFrame) return true;
    mulHintFrame = hint.mulFrame;
    mposInterest = hint.mposition;
    if (mulAIState != 3 && mulAIState != 4) return true;
    KRElementActorNPC& npc = *mpOwner;
    if (hint.mpInformant != nullptr) npc.SetViewTarget(hint.mpInformant, true);
    npc.Halt();
    // Only the run flag is carried over from the former walk; its other flags do not apply to the
    // new goal.
    GoTo(mposInterest, static_cast<uint16_t>(muwGotoFlags & kGoRun));
    return true;
}

// Inside a building he stays where he is and gets a house target. Outside he walks up to a villain
// who calls, but for anybody else he stops and looks at him. Each way launches a timer, and false
// is returned only without a caller.
bool KRArtificialMalignity::CallHeyStandardProcedure(KRElementActorNPC* caller) {
    if (caller == nullptr) return false;
    KRElementActorNPC& npc = *mpOwner;
    const KRSector* sector = npc.mpSprite->mpSector;
    if (sector != nullptr && (sector->mulType & KRsectorTypeBuilding) != 0) {
        mpComradeOfInterest = caller;
        SetState(3, 62);
        KRSectorBuilding* building = npc.mpBuilding;
        // A target already chosen for this same building is kept; it is picked anew only after a
        // change of building or if none was found before.
        if (mpHouseTargetBuilding == nullptr || mpHouseTargetBuilding != building) {
            // A building without points offers no target: none is kept.
            if (building != nullptr && !building->mlistPoints.IsEmpty()) {
                mposHouseTarget = building->mlistPoints[0];
                mpHouseTargetBuilding = building;
            } else {
                // mposHouseTarget keeps its old point here, so the null building is what tells
                // that the point does not count. It also makes the next call try again.
                mpHouseTargetBuilding = nullptr;
            }
        }
        LaunchTimer(10);
        return true;
    }
    if (caller->IsVillain()) {
        npc.SetViewTarget(caller, false);
        npc.SetViewCone(8);
        mpComradeOfInterest = caller;
        npc.Halt();
        BreakMacro();
        SetState(3, 63);
        SetAlertStatus(1, false);
        GoNear(Position(caller, false), 40, 0);
    } else {
        npc.Halt();
        BreakMacro();
        npc.SetViewTarget(caller, true);
        npc.SetViewCone(8);
        mpComradeOfInterest = caller;
        SetState(3, 58);
    }
    LaunchTimer(20);
    return true;
}

// He first looks towards the informant, not at the place meant, which is only kept in
// mposInterest. The view goes to the spot where the informant stands now and does not follow him.
// A villain who owns a Gatling gun does not react at all.
bool KRArtificialMalignity::CallLookThereStandardProcedure(KRElementActorNPC* informant, KRposition& where) {
    if (OwnsGattling()) return true;
    KRElementActorNPC& npc = *mpOwner;
    BreakMacro();
    SetState(4, 118);
    mubLookAroundCounter = 0;
    mposInterest = where;
    if (informant != nullptr) {
        const KRposition at = Position(informant, false);
        Face(at, false);
        npc.SetViewTarget(at, false);
    }
    npc.SetViewCone(8);
    LaunchTimer(10);
    return true;
}

// True comes back even when the call is not taken up, so it says nothing about whether he joined
// in. The gate is asked before anything is changed, so a refused call leaves him as he was.
bool KRArtificialMalignity::CallMenaceStandardProcedure(KRElementActorPC* enemy) {
    if (OwnsGattling() || enemy == nullptr) return true;
    KRElementActorNPC& npc = *mpOwner;
    const KRposition at = Position(enemy, false);
    if (!PriorityGate(at)) return true;
    mpCounterpart = enemy;
    BreakMacro();
    // In 152, the substate of Fight's later shots, he only changes to 195: he takes over the new
    // counterpart but neither turns nor reacts.
    if (mulSubstate == 152) {
        SetState(5, 195);
        return true;
    }
    SetState(5, 189);
    Face(at, false);
    npc.SetViewTarget(enemy, true);
    npc.SetViewCone(11);
    SetAlertStatus(2, false);
    React(10, false);
    return true;
}

void KRArtificialMalignity::HeyFolksLookThere(const KRposition& where) {
    KRElementActorNPC& npc = *mpOwner;
    if (KREngine::mpEngine == nullptr) return;
    const QLGeoVector3D& here = npc.mpSprite->mPosition3D;
    // Walls and floors do not matter: only the distance in space and a calm state.
    for (KRElementActorNPC* other : KREngine::mpEngine->mlistNPC) {
        if (other == nullptr || other == &npc || !other->IsVillain() || other->mpSprite == nullptr) continue;
        if (other->mulAIState != 1 && other->mulAIState != 2) continue;
        const QLGeoVector3D d = other->mpSprite->mPosition3D - here;
        // The limit is 100, compared as a square. An offset of (60, 60, 50) gives 9700 and is
        // close enough, while (60, 60, 60) gives 10800 and is not.
        if (d.x * d.x + d.y * d.y + d.z * d.z >= 10000.0f) continue;
        // The hint carries its frame along because CallHintStandardProcedure uses it to tell older
        // word from newer.
        KRStimulus call(kLookThereCall, KRStimulus::kHint);
        call.mhint.mposition = where;
        call.mhint.mulFrame = Frame();
        call.mhint.mpInformant = &npc;
        other->Think(call);
    }
}

// Decides in three stages, and the first that applies answers: drunkenness for questions up to 15,
// then the rules for a villain indoors, then the general table. A question asked by an alarm skips
// the second stage even indoors.
bool KRArtificialMalignity::AnswerQuestion(KRquestion question, bool askedByAlarm) {
    const bool drunk = IsDrunk();
    if (drunk && question <= 15) return question == 3 || question == 4 || question == 10;
    // Without a profile each hobby reads as 0, so the questions that rest on one are answered with
    // no.
    auto hobby = [this](KRcharacterHobbies which) { return mpProfile != nullptr ? (*mpProfile)[which] : 0; };
    auto tiredAndLazyAgainst = [this] {
        Consider(-50, 1);
        Consider(-60, 1);
        return NoOrYes(50);
    };
    // On equal priority he is not busier, and the new matter can win.
    const bool busier = muwNewTaskPriority < muwTaskPriority;
    const bool searching = mulAIState == 3 || mulAIState == 4;
    if (!askedByAlarm && !IsOutdoors()) {
        switch (question) {
            case 8:
                // The cooldown starts with the first question, whatever the answer.
                if (muwQuestionCooldown != 0) return false;
                muwQuestionCooldown = 20;
                // The house order counts down the refusals. With 2, the first two questions that
                // get past the cooldown are refused, leaving 1 and then 0, and the third is
                // accepted.
                if (muwHouseOrder == 0) return true;
                --muwHouseOrder;
                return false;
            case 13: return true;
            case 15: return tiredAndLazyAgainst();
            case 16: return !(busier && searching);
            default: return question >= 17 ? drunk : false;
        }
    }
    switch (question) {
        case 0: return hobby(KRcharacterHobby3) > 50;
        case 1: return hobby(KRcharacterHobby2) > 50;
        case 2: return hobby(KRcharacterHobby1) != 0;
        case 3: return hobby(KRcharacterHobby0) != 0;
        case 4: return mubIQ < 90;
        case 5: return hobby(KRcharacterHobby5) > 50;
        case 6: return hobby(KRcharacterHobby6) > 50;
        case 7: return hobby(KRcharacterHobby4) > 50;
        case 8: case 9: case 14: return mubHobby < 51;
        case 10: return mubHobby >= 51 && mbInHouseAtStart == 0;
        // Against a target of type 2 a low hobby is not enough: he must also have an IQ below 20.
        // For others the hobby alone decides.
        case 11: case 12:
            if (mpCounterpart != nullptr && GetTargetType(mpCounterpart) == 2) return mubHobby > 50 ? false : mubIQ < 20;
            return mubHobby < 51;
        // The exact opposite of question 10, so a change to one has to be made to the other as
        // well.
        case 13: return mubHobby <= 50 || mbInHouseAtStart != 0;
        // Above 89 the stress settles it, and the two considerations are not made at all. Indoors
        // this shortcut does not exist.
        case 15: return mubStress > 89 || tiredAndLazyAgainst();
        case 16:
            // Stricter than indoors. While busier he refuses during a search and otherwise agrees
            // only if his duty priority is 0; indoors, being busier without a search would still
            // be a yes.
            if (!busier) return true;
            return searching ? false : muwDutyTaskPriority == 0;
        default:
            // Only questions above 15 get here drunk, since the lower ones were answered at the
            // top.
            if (drunk) return true;
            if (!IsOutdoors() || mubHobby < 51) return false;
            return mbInHouseAtStart == 0;
    }
}
