// What the villain does with his own senses: a character or another man
// in view, a character identified, a noise, a comrade he can call, and
// the comrade a waypoint check waits for. Each decides between a glance,
// an investigation, a call for help and a fight, by state and traits.
#include <algorithm>
#include <cmath>

#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/characters/KRCharacterProfile.h"
#include "game/characters/KRElementActorPC.h"
#include "game/level/KREngine.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementObject.h"
#include "game/spatial/KRSector.h"
#include "game/sprite/KRSprite.h"
#include "game/villain/KRArtificialMalignity.h"

namespace {
// Both low type bits must be set before the cast is tried; null and other elements give null,
// which callers use as their test for an actor.
KRElementActor* ActorOf(KRElement* element) {
    return element != nullptr && (element->mulType & 3) == 3 ? dynamic_cast<KRElementActor*>(element) : nullptr;
}

// The actor's running command, else its own; none for other elements.
uint32_t CommandOf(KRElement* element) { return KRArtificialMalignity::CurrentCommandOf(ActorOf(element), 0); }

bool IsOneOf(uint32_t value, std::initializer_list<uint32_t> values) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// All four low type bits are set for a character, so each character also passes ActorOf's two-bit
// test.
bool IsCharacter(const KRElement* element) { return element != nullptr && (element->mulType & 0xF) == 0xF; }

// The element turned toward the villain: its sprite's direction is the one from it to him.
bool FacesTowards(KRElement* element, const KRElementActorNPC& villain) {
    if (element == nullptr || element->mpSprite == nullptr) return false;
    const QLGeoVector2D toVillain = villain.mpSprite->mPositionMap - element->mpSprite->mPositionMap;
    return toVillain.GetSector0to15(1.0f) == element->mpSprite->muwDirection;
}

// Left squared to save the root, so callers compare with squares: 900 stands for 30 units, 2500
// for 50.
float SquareDistance(const KRElementActorNPC& npc, const KRposition& at) {
    const QLGeoVector2D d = QLGeoPoint2D(at.mfX, at.mfY) - npc.mpSprite->mPositionMap;
    return d.SquareNorm();
}

// A missing profile reads as 0, which puts the man on the low side of the callers' thresholds
// around 50.
uint8_t HobbyOf(const KRCharacterProfile* profile, KRcharacterHobbies hobby) {
    return profile != nullptr ? (*profile)[hobby] : 0;
}
}  // namespace

// A man who is not shown counts as indoors; one who is shown but has no sector counts as outdoors.
bool KRArtificialMalignity::IsOutdoors() const {
    const KRElementActorNPC& npc = *mpOwner;
    const KRSector* sector = npc.mpSprite != nullptr ? npc.mpSprite->mpSector : nullptr;
    return npc.mbShown != 0 && (sector == nullptr || (sector->mulType & KRsectorTypeBuilding) == 0);
}

// Decides whether a new event may displace the current task. A lower priority is turned away with
// a glance only in states 3 and 4, or outdoors on a duty that has a priority of its own; equal
// priority passes. With task 5 and event 3, state 3 refuses. In state 1 with duty priority 0 the
// event passes and the task priority drops to 3. Callers must stop on false.
bool KRArtificialMalignity::PriorityGate(const KRposition& at) {
    if (muwNewTaskPriority < muwTaskPriority &&
        (mulAIState == 3 || mulAIState == 4 || (IsOutdoors() && muwDutyTaskPriority != 0))) {
        mpOwner->GlanceAt(at, 20);
        return false;
    }
    muwTaskPriority = muwNewTaskPriority;
    return true;
}

// Files the object in view among the known ones, once, and clears the slot so that it no longer
// competes with the new event.
void KRArtificialMalignity::FlushObject() {
    if (mpObjectSeen == nullptr) return;
    if (mlistKnownObjects.Find(mpObjectSeen) < 0) mlistKnownObjects.InsertLast(mpObjectSeen);
    mpObjectSeen = nullptr;
}

// Does nothing outside states 1 and 2, so callers may use it without testing the state themselves.
void KRArtificialMalignity::CallForHelp(KRquestion question, const KRposition& from) {
    if (mulAIState != 1 && mulAIState != 2) return;
    CreateListOfBigBrothersYouCanAlert(from, Frame(), question, false);
    SetAlertStatus(1, false);
    InitSODWatching();
}

void KRArtificialMalignity::Target(KRElement* element) { mpCounterpart = element; }

// Gives -1 for anything that is not tracked, so callers must test the sign before indexing. The
// scarecrow's index equals the number of characters, which is why arrays kept per character need
// an upper bound check as well.
int KRArtificialMalignity::DetectionIndexOf(const KRElement* element) {
    if (IsCharacter(element)) return element->GetListIndex();
    // The scarecrow takes the index past the characters.
    if (element != nullptr && element == mpTheScareCrow) return GetNumberOfPC();
    return -1;
}

// Reacts to someone seen but not yet identified. The outcome depends on mulAwareness: at 1 or 2 he
// glances, investigates or remarks on a sleeper, while at 4 he mostly passes the sighting on to
// detection. It takes over the event's priority without asking PriorityGate.
bool KRArtificialMalignity::EventViewStandardProcedure(KRElement* seen) {
    if (seen == nullptr) return false;
    KRElementActorNPC& npc = *mpOwner;
    muwTaskPriority = muwNewTaskPriority;
    FlushObject();
    const uint32_t command = CommandOf(seen);
    const bool held = IsPrisoner(seen);
    if (!held && ActorOf(seen) != nullptr && command != 0) mbMenaceDisturbed = 1;
    const int index = DetectionIndexOf(seen);
    // A prisoner already marked for this character needs no reaction. Leaving before BreakMacro
    // lets the current macro run on.
    if (held && index >= 0 && index < marrPerPC.Count() && marrPerPC[index] != 0) return true;
    BreakMacro();
    if (mbSeekingLostTarget != 0 && seen == mpLostTarget) mbSeekingLostTarget = 0;
    // Someone turned toward him during one of these commands raises awareness from 2 to 4 at once,
    // so the switch below takes the stronger branch.
    if (mulAwareness == 2 && IsOneOf(command, {5, 35, 70, 196}) && FacesTowards(seen, npc)) mulAwareness = 4;

    // A sleeper is noticed as such by a drunk man anywhere, but by a sober one only outdoors and
    // with an IQ of at most 89.
    const bool sleeper = IsCharacter(seen) && command == 84 && (IsDrunk() || (IsOutdoors() && mubIQ <= 89));
    const bool gatling = OwnsGattling();
    auto glance = [&] {
        npc.GlanceAt(Position(seen, false), 30);
        // Ysolde at her command 74 catches any glance.
        if (seen->mulType == KRelementTypeYsolde && command == kDistractingPose) SetAlertStatus(1, false);
    };
    switch (mulAwareness) {
        case 1: case 2:
            // The order counts: a man at a gatling does no more than glance, even at a sleeper,
            // and a drunk one glances unless it is a sleeper. The rest investigate when indoors,
            // when mubHobby is below 51 or when they started in the house, and glance otherwise.
            if (sleeper && !gatling) Shout(seen);
            else if (gatling) npc.GlanceAt(Position(seen, false), 30);
            else if (IsDrunk()) glance();
            else if (!IsOutdoors() || mubHobby < 51 || mbInHouseAtStart != 0) InvestigateSighting(seen);
            else glance();
            break;
        case 4: {
            auto* human = dynamic_cast<KRElementActorHuman*>(seen);
            uint16_t speed = 0;
            uint32_t unused = 0;
            if (sleeper) {
                if (gatling) npc.GlanceAt(Position(seen, false), 30);
                else Shout(seen);
            } else if (seen->mulType == KRelementTypeYsolde && mbYsoldeByCharm != 0 && human != nullptr &&
                       npc.IsDetecting(human, speed, unused, 0) == 0) {
                if (gatling) npc.GlanceAt(Position(seen, false), 30);
                else InvestigateSighting(seen);
            } else {
                SetAlertStatus(1, false);
                // The scarecrow has an index as well and is registered here; other elements only
                // raise the alert.
                if (index >= 0) UpdateDetection(static_cast<uint8_t>(index), 2);
            }
            break;
        }
        default: break;
    }
    return true;
}

// Turns to the sighting and lets the reaction delay run before anything more happens. The view
// target is the element itself and not a point, unlike in the noise handlers.
void KRArtificialMalignity::InvestigateSighting(KRElement* seen) {
    KRElementActorNPC& npc = *mpOwner;
    SetState(3, 15);
    Target(seen);
    SetAlertStatus(1, false);
    Face(Position(seen, false), false);
    npc.SetViewTarget(seen, true);
    npc.SetViewCone(8);
    React(10, true);
}

// Remarks on a sleeper. The flag is set before the remark and is not cleared here, so a second
// sleeper makes this return at once and leaves his state as it was.
void KRArtificialMalignity::Shout(KRElement* seen) {
    // Once per villain: later sleepers get nothing.
    if (mbSleeperRemarkSaid != 0) return;
    KRElementActorNPC& npc = *mpOwner;
    mbSleeperRemarkSaid = 1;
    Say(KRremarkSleepingGuy, 0);
    MakeCurious(2);
    // Drunk, indoors or with the hobby value below 51 he goes to state 4; otherwise to state 3. A
    // man without a profile reads 0 and so lands in state 4.
    if (IsDrunk() || !IsOutdoors() || HobbyOf(mpProfile, KRcharacterHobby5) < 51) {
        SetState(4, 93);
        Target(seen);
        SetAlertStatus(1, false);
        React(200, false);
        mubLookAroundCounter = 0;
    } else {
        SetState(3, 22);
        Target(seen);
        SetAlertStatus(1, false);
        React(20, false);
    }
    Face(Position(seen, false), false);
    npc.SetViewTarget(seen, true);
    npc.SetViewCone(8);
    React(20, false);
}

// Chooses the fight once someone is identified. The tests run from special cases to general ones:
// prisoner, gatling, fist, gun, and last a state that waits on a timer. Each branch sets state 10
// or hands over to another procedure and returns, so a new case must go before the wider one that
// would catch it.
bool KRArtificialMalignity::EventIdentifyStandardProcedure(KRElement* seen) {
    if (seen == nullptr) return false;
    KRElementActorNPC& npc = *mpOwner;
    mbMayCommentSearch = 0;
    const KRposition where = Position(seen, false);
    // A refused event has already earned its glance inside the gate, so it counts as handled.
    if (!PriorityGate(where)) return true;
    const uint32_t command = CommandOf(seen);
    const int index = DetectionIndexOf(seen);
    bool prisoner = false;
    if (GetTargetType(seen) != 2 && IsPrisoner(seen)) {
        // The scarecrow's index may lie past the end of this array, hence the upper bound.
        if (index >= 0 && index < marrPerPC.Count() && marrPerPC[index] != 0) return true;
        prisoner = true;
    }
    // Ysolde is spared the alarm while the suspicion ramp runs or she holds her distracting pose,
    // provided he can fall in love. The alert is raised from 0 but not changed if it is higher
    // already.
    if (seen->mulType == KRelementTypeYsolde &&
        (muwSuspectLevels[kSuspicionRamp] != 0 || command == kDistractingPose) && CanFallInLove()) {
        if (mulAlertStatus == 0) SetAlertStatus(1, false);
        return true;
    }
    BreakMacro();
    // The macro is broken off even when awareness is too low for him to go on.
    if (mulAwareness != 2 && mulAwareness != 4) return true;
    SetAlertStatus(2, false);
    if (seen->mulType == 0x50F && mulSubstate == 92) Say(KRremarkNotOneOfUs, 0);
    else if (!prisoner) Say(KRremarkHalt, 0);
    npc.SetViewTarget(seen, true);
    npc.SetViewCone(11);
    Stress(20);
    const bool faces = IsOneOf(command, {5, 35, 36, 70, 196}) && ActorOf(seen) != nullptr && FacesTowards(seen, npc);
    // Being faced adds to the stress given just above, and both come before the branches below
    // read mubStress.
    if (faces) Stress(40);
    // Comrades are told before he picks his own action, so they hear of it whichever branch
    // returns.
    HeyFolksLookThere(where);
    const float d2 = SquareDistance(npc, where);

    // In these two substates he surveys the battle and picks no single opponent here.
    if (mulSubstate == 92 || mulSubstate == 23) {
        GetBattleOverview(true);
        return true;
    }
    if (prisoner) {
        DiscoversMenacedEnemyStandardProcedure(dynamic_cast<KRElementActorPC*>(seen));
        return true;
    }
    KRSequenceManager* manager = mpSequenceManager != nullptr ? mpSequenceManager : KRSequenceManager::mpInstance;
    auto interact = [&](KRcommand command, KRElement* target) {
        if (manager == nullptr) return;
        auto* element = new KRSequenceElement;
        element->AsInteraction(1, command, &npc, target, 0, 0, 0);
        manager->LaunchSequenceElement(element);
    };
    // A man who serves a gatling takes it whatever the distance, so this stands before the range
    // tests.
    if (OwnsGattling()) {
        GetGattlingBattleOverview();
        npc.SetViewTarget(seen, true);
        Target(seen);
        npc.SetViewCone(8);
        interact(KRcommandTakeGatling, mpGattlingServed);
        SetState(10, 180);
        if (ActorOf(seen) != nullptr && (command == 5 || command == 19)) {
            LaunchTimer(3);
        } else {
            Consider(50, 1);
            Consider(60, 1);
            Consider(-10, 3);
            // RandomValue may come out negative; unclamped, -1 would turn into a timer of
            // 4294967295 ticks.
            LaunchTimer(static_cast<uint32_t>(std::max<int16_t>(RandomValue(1, 0, 10), 0)));
        }
        return true;
    }
    // He strikes within 50 units at someone facing him, within 30 at anyone. A man 40 units off
    // who looks away fails both and falls to the next test, whose limit of 80 units he meets.
    if ((d2 < 2500.0f && faces) || d2 < 900.0f) {
        SetState(10, 178);
        Face(where, false);
        Target(seen);
        interact(KRcommandPunch, seen);
        return true;
    }
    // He shoots when sniping, within 80 units (6400 is 80 squared) or at a stress of 85 and more,
    // but only at actors outside these two commands. From stress 93 on ShootAt gets 2 in place of
    // 1.
    if ((npc.IsSnipering(false) || d2 < 6400.0f || mubStress >= 85) && ActorOf(seen) != nullptr && command != 211 &&
        command != 271) {
        SetState(10, 153);
        Face(where, false);
        Target(seen);
        IAmInTrouble(seen);
        ShootAt(seen, mubStress < 93 ? 1 : 2);
        return true;
    }
    SetState(10, 151);
    Face(where, false);
    Target(seen);
    if (ActorOf(seen) != nullptr) LaunchTimer(3);
    else React(10, true);
    return true;
}

// Sends a noise to its handler by kind. A man at a gatling leaves before PriorityGate, so noises
// cost him a glance and do not change his task priority.
bool KRArtificialMalignity::EventHearStandardProcedure(KRnoise& noise) {
    // He hears nothing while he calls or points for a big brother, the 140 and 142 set by
    // EventSeesBigBrotherStandardProcedure, so that exchange is not cut short.
    if (mulSubstate >= 140 && mulSubstate <= 142) return true;
    KRElementActorNPC& npc = *mpOwner;
    const KRposition where = noise.mposition;
    const uint32_t type = noise.mulType;
    if (OwnsGattling()) {
        if (type <= 5 || (type >= 8 && type <= 10) || (type >= 13 && type <= 15) || type == 20) npc.GlanceAt(where, 20);
        return true;
    }
    // Must be read before PriorityGate overwrites it; HeardInGeneral needs the old value to tell a
    // more urgent noise from an equal one.
    const uint16_t priorityBefore = muwTaskPriority;
    if (!PriorityGate(where)) return true;
    FlushObject();
    // The NPC that made a noise of kind 2 or 3.
    KRElementActorNPC* maker = nullptr;
    // The source index counts in the NPC list only for these two kinds, and is checked against the
    // list's length before use. For other kinds maker stays null.
    if ((type == 2 || type == 3) && KREngine::mpEngine != nullptr &&
        noise.muwSourceIndex < KREngine::mpEngine->mlistNPC.Count())
        maker = KREngine::mpEngine->mlistNPC[noise.muwSourceIndex];
    switch (type) {
        case 2:
            if (mulSubstate == 13) break;
            // A comrade's noise of kind 2 is ignored if his target is of type 2 and the matching
            // suspicion already stands at 8192. Otherwise it falls through to the general
            // handling.
            if (maker != nullptr && maker->GetAITarget() != nullptr &&
                GetTargetType(const_cast<KRElement*>(maker->GetAITarget())) == 2 && muwSuspectLevels[2] == 8192)
                break;
            [[fallthrough]];
        case 0: case 1: case 4: case 5: HeardInGeneral(noise, where, priorityBefore, maker); break;
        case 3: HearComradeNoise(maker, where); break;
        case 7: case 8: case 9: HearAlarmingNoise(where); break;
        case 10: HearCharacterNoise(noise, where); break;
        case 13: HearNoiseToSeeAtOnce(where); break;
        case 14: HearNoiseToInvestigate(where); break;
        case 15:
            SetAlertStatus(1, false);
            HearLookAround(where, false, 5, 8, 60);
            break;
        case 16: case 17: case 18: case 20: HearCuriousNoise(type, where); break;
        default: break;
    }
    return true;
}

// Alarmed: a remark, then stand looking toward the point.
void KRArtificialMalignity::HearLookAround(const KRposition& where, bool remark, uint8_t counter, int32_t cone,
                                           uint32_t timer) {
    BreakMacro();
    if (remark) Say(KRremarkHeardSomething, 0);
    SetState(4, 79);
    mubLookAroundCounter = counter;
    mposInterest = where;
    Face(where, false);
    mpOwner->SetViewTarget(where, false);
    mpOwner->SetViewCone(cone);
    LaunchTimer(timer);
}

// Off to see what it was.
void KRArtificialMalignity::HearSeekThere(const KRposition& where, KRsubstate substate, int32_t cone) {
    SetState(3, substate);
    mposInterest = where;
    Face(where, false);
    mpOwner->SetViewTarget(where, false);
    mpOwner->SetViewCone(cone);
}

void KRArtificialMalignity::HearComradeNoise(KRElementActorNPC* maker, const KRposition& where) {
    KRElementActorNPC& npc = *mpOwner;
    mpComradeOfInterest = maker;
    if (mulAIState == 1 || mulAIState == 2) Say(KRremarkWhoMakesNoise, 0);
    // A comrade gone berserk is met with a full alert only within 500 units (250000 is 500
    // squared) and if he is detected in any direction. Otherwise this ends in a glance, at the
    // noise's own position if the maker is unknown.
    if (maker != nullptr && maker->mbBerserkFlag != 0 && SquareDistance(npc, Position(maker, false)) < 250000.0f &&
        npc.IsDetecting360Degrees(maker)) {
        BreakMacro();
        Face(Position(maker, false), false);
        npc.SetViewTarget(maker, true);
        npc.SetViewCone(8);
        SetAlertStatus(2, false);
        SetState(10, 183);
        React(300, false);
    } else {
        npc.GlanceAt(maker != nullptr ? Position(maker, false) : where, 20);
    }
}

// The stress comes in any state, the look around only in states 1 and 2.
void KRArtificialMalignity::HearAlarmingNoise(const KRposition& where) {
    Stress(10);
    if (mulAIState == 1 || mulAIState == 2) HearLookAround(where, true, 0, 9, 20);
}

void KRArtificialMalignity::HearCharacterNoise(const KRnoise& noise, const KRposition& where) {
    // For this kind the source index counts characters. One out of range gives null, and the noise
    // is then treated like that of an unknown character.
    KRElement* character =
        noise.muwSourceIndex < GetNumberOfPC() ? GetPC(static_cast<uint8_t>(noise.muwSourceIndex)) : nullptr;
    if (character != nullptr && character->mulType == KRelementTypeYsolde) {
        auto* ysolde = dynamic_cast<KRElementActorPC*>(character);
        // Ysolde's noise is let pass while she creeps unnoticed or while suspicion of her is
        // already building.
        if (ysolde != nullptr && ysolde->IsReallyCreeping() && mbYsoldeCreepingNoticed == 0) return;
        if (muwSuspectLevels[kSuspicionRamp] != 0) return;
    }
    if ((mulAwareness != 4 && mulAwareness != 2) || marrCuriosity[3] >= 31) return;
    BreakMacro();
    Say(KRremarkHeardSomething, 0);
    if (mulAIState == 3) {
        // Already in state 3, he is redirected almost at once by a timer of 1. A man who has yet
        // to be roused gets an alert and a reaction delay instead.
        HearSeekThere(where, 21, 2);
        LaunchTimer(1);
    } else if (!IsDrunk() && IsOutdoors() && mubHobby <= 50) {
        SetAlertStatus(1, false);
        HearSeekThere(where, 21, 8);
        React(20, false);
    } else {
        // Drunk, indoors or with mubHobby above 50 he asks others. Outside states 1 and 2 that
        // call does nothing, and the remark is all that follows.
        CallForHelp(9, where);
    }
}

void KRArtificialMalignity::HearNoiseToSeeAtOnce(const KRposition& where) {
    Stress(25);
    if (mulAIState != 1 && mulAIState != 2) return;
    BreakMacro();
    Say(KRremarkHeardSomething, 0);
    HearSeekThere(where, 31, 9);
    SetAlertStatus(1, false);
    LaunchTimer(10);
}

void KRArtificialMalignity::HearNoiseToInvestigate(const KRposition& where) {
    Stress(10);
    // In states 5 to 11 the noise adds stress and nothing else; in 3 and 4 it also earns a glance.
    if (mulAIState >= 5 && mulAIState <= 11) return;
    if (mulAIState == 3 || mulAIState == 4) {
        mpOwner->GlanceAt(where, 30);
        return;
    }
    // Sober, outdoors and with this hobby above 50 he goes to look. Otherwise he stays and looks
    // around, which brings its own remark and ends the macro itself.
    if (!IsDrunk() && IsOutdoors() && HobbyOf(mpProfile, KRcharacterHobby6) > 50) {
        BreakMacro();
        Say(KRremarkHeardSomething, 0);
        SetAlertStatus(1, false);
        HearSeekThere(where, 20, 9);
        React(20, false);
    } else {
        SetAlertStatus(1, false);
        HearLookAround(where, true, 0, 9, 60);
    }
}

void KRArtificialMalignity::HearCuriousNoise(uint32_t type, const KRposition& where) {
    // Kind 20 reaches further than its siblings and draws a glance in states 5 and 6 too, but it
    // is taken without a remark. In states not named here the noise is dropped.
    if (mulAIState == 3 || mulAIState == 4 || (type == 20 && (mulAIState == 5 || mulAIState == 6))) {
        mpOwner->GlanceAt(where, 20);
    } else if (mulAIState == 1 || mulAIState == 2) {
        if (marrCuriosity[7] < 31) HearLookAround(where, type != 20, 0, 9, 20);
        else mpOwner->GlanceAt(where, 20);
    }
}

// Handles the common noises in two parts. A man moving in state 3 is either drawn to the new point
// or keeps to his search; anyone else goes to look himself or calls for help, depending on drink,
// place and mubHobby. Awareness and mposInterest are updated up front, even if only a glance
// follows.
void KRArtificialMalignity::HeardInGeneral(const KRnoise& noise, const KRposition& where, uint16_t priorityBefore,
                                           KRElementActorNPC* maker) {
    KRElementActorNPC& npc = *mpOwner;
    mulAwareness = 4;
    mposInterest = where;
    if (mulAIState == 3 && (mbGotoPending != 0 || mbMoving != 0)) {
        // PriorityGate has stored the new priority by now and turned lower ones away in state 3,
        // so this means an equal one. A more urgent noise skips the distance test.
        if (muwTaskPriority <= priorityBefore) {
            // Only a nearer noise well away from the search draws him off it.
            const float toNoise = SquareDistance(npc, where);
            const float toCentre = SquareDistance(npc, mposSeekCentre);
            const float apart = (where - mposSeekCentre).MaxNorm();
            // With the noise 100 units away, the search centre 300 away and 200 between the two,
            // he changes over. At 120 between them he would glance and search on.
            if (!(toNoise < toCentre && apart > 150.0f)) {
                npc.GlanceAt(where, 20);
                return;
            }
        }
        SetState(3, 19);
        const KRElement* makersTarget = maker != nullptr ? maker->GetAITarget() : nullptr;
        // If he can detect the comrade who made a noise of kind 2, he heads for that comrade's
        // target and not for the noise itself.
        if (noise.mulType == 2 && maker != nullptr && makersTarget != nullptr && npc.IsDetecting360Degrees(maker))
            mposInterest = Position(const_cast<KRElement*>(makersTarget), false);
        npc.SetViewTarget(mposInterest, false);
        npc.SetViewCone(2);
        BreakMacro();
        Face(mposInterest, false);
        LaunchTimer(1);
        return;
    }
    const bool calm = mulAIState == 1 || mulAIState == 2;
    auto callForHelp = [&] {
        if (!calm) return;
        Say(KRremarkWhoMakesNoise, 0);
        CallForHelp(8, mposInterest);
    };
    if (!IsDrunk() && !IsOutdoors()) {
        // Another noise before the cooldown has run out does not move him from the house. He at
        // most calls for help, and leaves the house order untouched.
        if (muwQuestionCooldown != 0) {
            callForHelp();
            return;
        }
        muwQuestionCooldown = 20;
        // The men in a house go out in turn. With an order of 2, the first two noises that find
        // the cooldown at 0 bring calls for help and count it down, and the third sends him to
        // look.
        if (muwHouseOrder != 0) {
            --muwHouseOrder;
            callForHelp();
            return;
        }
        if (calm) Say(KRremarkWhoMakesNoise, 0);
        InvestigateNoise(noise, where);
    } else if (!IsDrunk()) {
        if (mubHobby < 51) {
            if (calm) Say(KRremarkWhoMakesNoise, 0);
            InvestigateNoise(noise, where);
        } else {
            callForHelp();
        }
    } else {
        callForHelp();
    }
}

void KRArtificialMalignity::InvestigateNoise(const KRnoise& noise, const KRposition& where) {
    KRElementActorNPC& npc = *mpOwner;
    SetAlertStatus(1, false);
    SetState(3, 19);
    mposInterest = where;
    mbHearFlag = noise.mbInShadow;
    npc.SetViewTarget(where, false);
    npc.SetViewCone(2);
    BreakMacro();
    Face(where, false);
    // Men in a building start one after another: index 0 waits 10 ticks, index 3 waits 40. Outside
    // a building the wait is 10.
    LaunchTimer(npc.mpBuilding != nullptr ? muwIndexInHouse * 10u + 10u : 10u);
}

// Records who is there without starting a reaction, for states in which he has other worries. The
// lost target and the disturbed menace are updated at any awareness, detection and mlistThem only
// at 4.
bool KRArtificialMalignity::EventViewAnotherGuyStandardProcedure(KRElement* seen) {
    if (seen == nullptr) return false;
    if (mbSeekingLostTarget != 0 && seen == mpLostTarget) mbSeekingLostTarget = 0;
    if (!IsPrisoner(seen) && ActorOf(seen) != nullptr && CommandOf(seen) != 0) mbMenaceDisturbed = 1;
    if (mulAwareness != 4) return true;
    // Known for what he is at once, without a think.
    if (const int index = DetectionIndexOf(seen); index >= 0) DetectionOf(static_cast<uint8_t>(index)) = 2;
    if (mlistThem.Find(seen) < 0) mlistThem.InsertLast(seen);
    return true;
}

// Delivers the alarm to the big brother he was looking for. One in state 1, 2 or 7 is hailed
// first; one in 3 or 4 gets the hint directly, unless his substate is 63. In any other case he is
// merely remembered in mpBigBrother and the list stays, so the search can go on.
bool KRArtificialMalignity::EventSeesBigBrotherStandardProcedure(KRElementActorNPC* brother) {
    if (brother == nullptr) return false;
    KRElementActorNPC& npc = *mpOwner;
    mpBigBrother = brother;
    const KRaIState state = brother->mulAIState;
    if (state == 1 || state == 2 || state == 7) {
        mlistBigBrothers.Destroy();
        Say(KRremarkHeyYou, 0);
        KRStimulus hey(kHeyCall, KRStimulus::kActor);
        hey.mpElement = &npc;
        // The brother thinks at once, inside this call, before the caller halts and takes up his
        // own new substate.
        brother->Think(hey);
        npc.Halt();
        BreakMacro();
        SetState(2, 140);
        npc.SetViewTarget(brother, true);
        npc.SetViewCone(8);
        LaunchTimer(10);
    } else if ((state == 3 || state == 4) && brother->mulSubstate != 63) {
        mlistBigBrothers.Destroy();
        Say(KRremarkThere, 0);
        KRStimulus hint(kHint, KRStimulus::kHint);
        // The hint passes on the point, frame and question kept from the original event, with
        // himself as its source.
        hint.mhint = KRhint{mposInterest, mulHintFrame, &npc, 1, mulHintQuestion};
        brother->Think(hint);
        npc.Halt();
        BreakMacro();
        SetState(2, 142);
        PointTo(mposInterest);
        LaunchTimer(30);
    }
    return true;
}

// Handles the sight of a comrade in two ways: as the one a waypoint check of his macro waits for,
// or as one whose search is over. The check applies only with a waypoint set (0xFFFF means none),
// a man to wait for and a running macro.
bool KRArtificialMalignity::EventSeesCharlyStandardProcedure(KRElementActorNPC* comrade) {
    KRElementActorNPC& npc = *mpOwner;
    if (mulAIState == 3) Say(KRremarkThereYouAre, 0);
    KRElementActorNPC* awaited = mpWaitingFor;
    if (muwAwaitedWaypoint != 0xFFFF && awaited != nullptr && mbMacroRunning != 0) {
        const KRPath& path = awaited->mPatrolPath;
        // A man who has left state 2 passes. In state 2 with his macro running he must be at the
        // awaited waypoint; without it he must be in substate 122, having just come from there.
        // Awaiting 4, a running macro at waypoint 3 fails.
        const bool inOrder = awaited->mulAIState != 2 ||
                             (awaited->mbMacroRunning != 0 ? path.mubCurrentWaypoint == muwAwaitedWaypoint
                                                           : awaited->mulSubstate == 122 &&
                                                                 path.mubPreviousWaypoint == muwAwaitedWaypoint);
        if (inOrder) {
            SetState(2, 133);
            ExecuteNextMacroCommand(false);
        } else {
            // Puts himself on the other's waiting list, once however often the check repeats, and
            // waits 20 ticks.
            if (awaited->mlistWaitingComrades.Find(&npc) < 0) awaited->mlistWaitingComrades.InsertLast(&npc);
            SetState(2, 150);
            LaunchTimer(20);
        }
        return true;
    }
    if (comrade != nullptr) npc.SetViewTarget(comrade, true);
    npc.SetViewCone(11);
    npc.Halt();
    // With the comrade found the alert goes down to 0 and the suspicion kept in slot 3 is cleared,
    // before he stops to look around for 50 ticks.
    SetAlertStatus(0, false);
    muwSuspectLevels[3] = 0;
    mubLookAroundCounter = 0;
    SetState(4, 117);
    LaunchTimer(50);
    return true;
}
