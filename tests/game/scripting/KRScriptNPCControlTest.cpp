// The script services that steer the NPCs, called through their natives as
// a compiled script calls them: alert, state, attitude and levels, view
// cones, stares, the script lock, battle decisions, the level's alert
// figures, armies and sight lists, animal alerts and noises; each refusal
// with its report.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "NativeCallFixture.h"
#include "game/KRglobalOptions.h"
#include "game/level/KREngine.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/scripting/KRScript.h"
#include "game/sprite/KRSprite.h"
#include "game/villain/KRElementActorNPCVillain.h"

namespace {

// A villain whose area searches are noted rather than walked.
class SeekingVillain : public Placed<KRElementActorNPCVillain> {
public:
    explicit SeekingVillain(uint32_t type) : Placed<KRElementActorNPCVillain>(type) {}
    // Doesn't call the base, so no search starts and the villain's state stays as the native left
    // it. Every argument becomes a float so that one call can be compared as a plain vector in the
    // order x, y, radius, flags, limit.
    void SeekArea(KRposition centre, uint16_t radius, uint16_t flags, uint16_t limit) override {
        mSearches.push_back({centre.mfX, centre.mfY, static_cast<float>(radius), static_cast<float>(flags),
                             static_cast<float>(limit)});
    }
    // One entry for each call and never cleared, so its size also counts the searches since the
    // villain was made.
    std::vector<std::vector<float>> mSearches;
};

// An animal that notes what it is told to think.
class NotingAnimal : public TestAnimal {
public:
    explicit NotingAnimal(uint32_t type) : TestAnimal(type) {}
    // Takes the place of the animal's own reaction: the stimulus is kept and nothing else follows
    // from it.
    void Think(uint32_t stimulus) override { mThought.push_back(stimulus); }
    // In order of arrival. The unlock case compares the whole vector, so an extra thought from the
    // lock call before it would fail there as well.
    std::vector<uint32_t> mThought;
};

// The natives' numbers.
enum : int {
    // These go to Native() as plain integers. A wrong number would still compile and call a
    // different service, so the values have to follow the numbers the scripts are compiled
    // against.
    kIsAnyCivilianDead = 9,
    kIsAnyEnemyDead = 10,
    kOverallEnemy = 11,
    kOverallCivilian = 12,
    kSetAlert = 48,
    kGetAlert = 49,
    kSetState = 50,
    kGetState = 51,
    kSetAttitude = 52,
    kGetAttitude = 53,
    kSetLevel = 54,
    kSetViewCone = 55,
    kStareActor = 56,
    kStareLocation = 57,
    kAssignPath = 58,
    kAssignPost = 59,
    kLockAI = 60,
    kUnlockAI = 61,
    kForceDecision = 62,
    kMakeNoise = 63,
    kJoinArmy = 135,
    kDeclareWar = 136,
    kGetArmy = 137,
    kSoldierSeesSoldier = 138,
    kSoldierSeesArmy = 139,
    kArmySeesSoldier = 140,
    kArmySeesArmy = 141,
    kVisibleCount = 142,
    kVisibleSoldier = 143,
    kNearestVisible = 144,
    kCreateRecentList = 145,
    kRecentCount = 146,
    kRecentSoldier = 147,
    kNearestRecent = 148,
    kDefineAnimalAlert = 163,
    kEnableViewCone = 183,
};

// gtest makes a new fixture object for each test, so alerts, locks and armies left on these
// elements don't carry over. Static members of KRScript do outlive a test.
class KRScriptNPCControlTest : public NativeCallFixture {
protected:
    // Adds one element of each kind the services tell apart: a villain, a civilian, a PC and an
    // object that is no actor. Most refusals are provoked by passing the wrong one of the four, so
    // their types matter more than their places.
    void SetUp() override {
        NativeCallFixture::SetUp();
        mpVillain = Add<SeekingVillain>(KRelementTypeVillain);
        mpCivilian = Add<TestNPC>(KRelementTypeCivilian);
        mpPellam = Add<TestPC>(KRelementTypePellam);
        mpObject = Add<TestObject>(KRelementTypeObject);
    }

    // One script call: what it returns, what it leaves and what it reports.
    struct Case {
        const char* name;
        int native;
        std::vector<Arg> args;
        // Natives that answer with an element return its word, so such cases put Word(element)
        // here. For many commands 0 is returned on success and on refusal alike; there only the
        // state check and the log tell the two apart.
        int32_t result;
        // Left null when there is nothing to look at. The lambdas capture the test's locals by
        // reference, so a table must be run inside the test that builds it.
        std::function<bool()> after;
        const char* message;  // null: no report
    };
    // Runs the cases in table order on the same elements, without resetting anything between them.
    // Many cases rely on what an earlier one left, such as reading back an alert just set, so
    // moving or removing a row can break a later one.
    void Run(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            // Cleared for each case, so a report found below belongs to this call and a silent
            // case isn't failed by the refusal before it.
            ClearLog();
            EXPECT_EQ(Native(c.native, c.args), c.result) << c.name;
            // Calling an empty std::function throws, hence the test before the call.
            if (c.after) { EXPECT_TRUE(c.after()) << c.name; }
            if (c.message != nullptr) {
                EXPECT_TRUE(Logged(c.message)) << c.name << ": " << (mLog.empty() ? "nothing" : mLog.front());
            } else {
                // The streamed text is only evaluated when the expectation fails, which means the
                // log holds something, so front() isn't reached on an empty log.
                EXPECT_TRUE(mLog.empty()) << c.name << ": " << mLog.front();
            }
        }
    }

    SeekingVillain* mpVillain = nullptr;
    TestNPC* mpCivilian = nullptr;
    TestPC* mpPellam = nullptr;
    TestObject* mpObject = nullptr;
};

// Villain and civilian get the same calls with different answers: seeking, for instance, starts a
// search for the villain and is refused for the civilian. The script's numbers aren't the stored
// ones, so cases check the field as well as the value read back: alert 4 is stored as 5 and still
// reads as 4.
TEST_F(KRScriptNPCControlTest, AlertStateAttitudeAndLevels) {
    SeekingVillain& v = *mpVillain;
    TestNPC& c = *mpCivilian;
    // Scripts only handle integers, so an element is passed as its word. The number 4321 in the
    // table stands for no element and is refused as an invalid actor.
    const Arg villain = I(Word(&v));
    const Arg civilian = I(Word(&c));
    // Gives the seek case a known centre: these two numbers must come back as the first two of the
    // noted search.
    v.mpSprite->SetPositionMap(QLGeoPoint2D(120.0f, 80.0f));
    // Several rows pin a conversion. Alert 101 comes after alert 100 has zeroed suspect level 0,
    // so finding that level non-zero shows that the call raised it. Blood alcohol -1 is reported
    // as 4294967295 because the value is printed as unsigned 32 bits. Task priority 0x12345 is
    // stored as 0x2345 because only the low 16 bits are kept. Duty substate 149 sits under AI
    // state 2, which is why state 12 reads back as 2.
    Run({
        {"alert 4 is status 5", kSetAlert, {villain, I(4)}, 1, [&] { return v.mulAlertStatus == 5u; }, nullptr},
        {"which reads back as 4", kGetAlert, {villain}, 4, nullptr, nullptr},
        {"alert 100 is calm with S cleared", kSetAlert, {villain, I(100)}, 1,
         [&] { return v.mulAlertStatus == 0u && v.muwSuspectLevels[0] == 0; }, nullptr},
        {"alert 101 is suspicious with T cleared", kSetAlert, {villain, I(101)}, 1,
         [&] { return v.mulAlertStatus == 1u && v.muwSuspectLevels[1] == 0 && v.muwSuspectLevels[0] != 0; }, nullptr},
        {"an illegal alert", kSetAlert, {villain, I(5)}, 0, nullptr,
         "Script Error: Trying to set an illegal alert state."},
        {"the alert of a PC", kSetAlert, {I(Word(mpPellam)), I(1)}, 0, nullptr,
         "Script Error: Trying to set alert state of a PC."},
        {"the alert of an object", kSetAlert, {I(Word(mpObject)), I(1)}, 0, nullptr,
         "Script Error: Trying to set alert state of a non-NPC."},
        {"the alert of no element", kSetAlert, {I(4321), I(1)}, 0, nullptr,
         "Script Error: Trying to set alert state of an invalid actor element."},
        {"reading an object's alert", kGetAlert, {I(Word(mpObject))}, 0, nullptr,
         "Script Error: Trying to get alert state of a non-NPC."},
        {"a civilian does not seek", kSetState, {civilian, I(3)}, 0, [&] { return c.mulAIState == 0u; },
         "Script Error: Seeking not implemented for civilists"},
        {"a villain seeks around himself", kSetState, {villain, I(3)}, 1,
         [&] {
             // The size is tested first, so an empty list ends the check before it is indexed. The
             // whole numbers are exact as floats, so comparing with == is sound. The script gives
             // only the state; centre, radius 300, flags 0 and limit 666 come from the native.
             return v.mSearches.size() == 1 && v.mSearches[0] == std::vector<float>{120.0f, 80.0f, 300.0f, 0.0f, 666.0f};
         },
         nullptr},
        {"a civilian does not look for help", kSetState, {civilian, I(6)}, 0, nullptr,
         "Script Error: Looking for help not implemented for civilists"},
        {"a civilian does not go berserk", kSetState, {civilian, I(11)}, 0, nullptr,
         "Script Error: Berzerking not implemented for civilists"},
        {"nobody is set menacing", kSetState, {villain, I(5)}, 0, nullptr,
         "Script Error: Menacing state cannot be set by script. (Menace whom?)"},
        {"nor simulating", kSetState, {villain, I(7)}, 0, nullptr, "Script Error: Simulating is not implemented."},
        {"nor surrendering", kSetState, {villain, I(9)}, 0, nullptr,
         "Script Error: Surrendering state cannot be set by script. (Surrender for whom?)"},
        {"nor attacking", kSetState, {villain, I(10)}, 0, nullptr,
         "Script Error: Attacking state cannot be set by script. (Attack whom?)"},
        {"state 13 is no state", kSetState, {villain, I(13)}, 0, nullptr, "Script Error: Illegal AI substate"},
        {"state 12 is duty substate 149", kSetState, {civilian, I(12)}, 1,
         [&] { return c.mulAIState == 2u && c.mulSubstate == 149u; }, nullptr},
        {"which reads back as 2", kGetState, {civilian}, 2, nullptr, nullptr},
        {"a villain is never friendly", kSetAttitude, {villain, I(0)}, 0, nullptr,
         "Script Error: Trying to set attitude of an enemy to 'friendly'. Real bandits are never friendly!"},
        {"nor nervous", kSetAttitude, {villain, I(3)}, 0, nullptr,
         "Script Error: Trying to set attitude of an enemy to 'nervous'. Real bandits are never nervous!"},
        {"a villain may be suspicious", kSetAttitude, {villain, I(2)}, 1, [&] { return v.mulAttitude == 2u; },
         nullptr},
        {"a civilian friendly", kSetAttitude, {civilian, I(0)}, 1, [&] { return c.mulAttitude == 0u; }, nullptr},
        {"but not suspicious", kSetAttitude, {civilian, I(2)}, 0, nullptr,
         "Script Error: Trying to set attitude of a civilist to 'suspicious'. Use 'nervous' instead."},
        {"attitude 5 is none", kSetAttitude, {civilian, I(5)}, 0, nullptr,
         "Script Error: Trying to set illegal attitude."},
        {"the villain's attitude", kGetAttitude, {villain}, 2, nullptr, nullptr},
        {"tiredness 101 is too much", kSetLevel, {villain, I(0), I(101)}, 0, [&] { return v.mubTiredness == 0; },
         "Script Error: Illegal value 101 for tiredness. (Must be in [0;100])"},
        {"tiredness 100", kSetLevel, {villain, I(0), I(100)}, 1, [&] { return v.mubTiredness == 100; }, nullptr},
        {"blood alcohol -1", kSetLevel, {villain, I(1), I(-1)}, 0, nullptr,
         "Script Error: Illegal value 4294967295 for blood alcohol. (Must be in [0;100])"},
        {"256 gulps", kSetLevel, {villain, I(2), I(256)}, 0, nullptr,
         "Script Error: Illegal value 256 for tequila gulps."},
        {"255 gulps", kSetLevel, {villain, I(2), I(255)}, 1, [&] { return v.mubDrinksLeft == 255; }, nullptr},
        {"drunk", kSetLevel, {villain, I(3), I(7)}, 1, [&] { return v.mubHobby == 100; }, nullptr},
        {"the task priority and its copy", kSetLevel, {villain, I(4), I(0x12345)}, 1,
         [&] { return v.muwTaskPriority == 0x2345 && v.muwDutyTaskPriority == 0x2345; }, nullptr},
        {"a rider", kSetLevel, {villain, I(5), I(3)}, 1, [&] { return v.mbMountedPatroller == 1; }, nullptr},
        {"a civilian is never tired", kSetLevel, {civilian, I(0), I(10)}, 0, nullptr,
         "Script Error: Trying to set tiredness for civilists."},
        {"nor drunk", kSetLevel, {civilian, I(2), I(10)}, 0, nullptr,
         "Script Error: Trying to make a civilist drunken."},
        {"nor on a horse", kSetLevel, {civilian, I(5), I(1)}, 0, nullptr,
         "Script Error: Trying to set rider flag of a civilist"},
        {"but forgets what it heard", kSetLevel, {civilian, I(6), I(0)}, 1, nullptr, nullptr},
        {"property 7 is none", kSetLevel, {civilian, I(7), I(0)}, 0, nullptr,
         "Script Error: Illegal ID 7 for AI property"},
    });
}

// The commands from the view cone display onwards return 0 even when they work, so their rows
// depend on the state check and on the log staying empty. The lock rows form a chain: lock,
// unlock, then a second unlock that is reported because nothing is locked any more.
TEST_F(KRScriptNPCControlTest, ViewConesStaresLocksAndDecisions) {
    SeekingVillain& v = *mpVillain;
    TestNPC& c = *mpCivilian;
    KREngine& engine = *mpEngine;
    const Arg villain = I(Word(&v));
    // An animal keeps its lock in mbAILocked, not in the villain's mbScriptLocked, and unlocking
    // it also makes it think stimulus 6.
    auto* dog = Add<NotingAnimal>(KRelementTypeAnimal);
    // The false leaves this civilian without a level record, so a stare at it is refused as an
    // invalid target although the object itself exists.
    auto* stray = Add<TestNPC>(KRelementTypeCivilian, false);
    // The word of a point, not of an element. Stares at a location and posts accept it, and refuse
    // the civilian's word in the same argument.
    const int32_t well = Point(300.0f, 200.0f);
    // Battle decisions carry two things in one number. Decision 5 sets tactic 4 with the reset
    // flag, and 105 sets the same tactic without it, so adding 100 makes a decision last. The
    // numbers are mapped rather than stored: 2 gives tactic 9 and 99 gives tactic 0. The refused
    // 108 must leave tactic 9 from the row before. In the same way the refused post must keep the
    // well's point, and the refused cone display must keep the villain as candidate until 0 clears
    // it.
    Run({
        {"cone 8 is type 10", kSetViewCone, {villain, I(8)}, 1, [&] { return v.mslViewConeType == 10; }, nullptr},
        {"cone 13 widens the first factor", kSetViewCone, {villain, I(13)}, 1,
         [&] { return v.mfViewConeFactors[0] == 1.3f && v.mbViewConeFactorsSet == 0; }, nullptr},
        {"cone 14 resets both", kSetViewCone, {villain, I(14)}, 1,
         [&] { return v.mfViewConeFactors[0] == 1.0f && v.mbViewConeFactorsSet == 1; }, nullptr},
        {"cone 16 is none", kSetViewCone, {villain, I(16)}, 0, nullptr, "Script Error: Illegal ID 16 for viewcone"},
        {"the villain's cone shows", kEnableViewCone, {villain}, 0,
         [&] { return engine.mpWatchCandidate == &v; }, nullptr},
        {"an object's does not", kEnableViewCone, {I(Word(mpObject))}, 0,
         [&] { return engine.mpWatchCandidate == &v; }, "Script Error: Trying to enable view cone of non-NPC"},
        {"0 shows none", kEnableViewCone, {I(0)}, 0,
         [&] { return engine.mpWatchCandidate == nullptr; }, nullptr},
        {"staring at the civilian", kStareActor, {villain, I(Word(&c)), I(1)}, 0,
         [&] { return v.mView.mpTargetElement == &c; }, nullptr},
        {"at an element of no level record", kStareActor, {villain, I(Word(stray)), I(1)}, 0, nullptr,
         "Script Error: Trying to get stare actor command for an invalid target actor element."},
        {"an object staring", kStareActor, {I(Word(mpObject)), I(Word(&c)), I(1)}, 0, nullptr,
         "Script Error: Trying to stare actor command for a non-NPC."},
        {"staring at the well", kStareLocation, {villain, I(well), I(0)}, 0,
         [&] { return v.mView.mTargetPoint == QLGeoPoint2D(300.0f, 200.0f); }, nullptr},
        {"staring at an element", kStareLocation, {villain, I(Word(&c)), I(0)}, 0, nullptr,
         "Script Error: You tried to stare at an illegal location type"},
        {"locking the villain", kLockAI, {villain, I(1)}, 0,
         [&] { return v.mbScriptLocked == 1 && v.mbKeepWhileLocked == 1; }, nullptr},
        {"unlocking him", kUnlockAI, {villain}, 0, [&] { return v.mbScriptLocked == 0; }, nullptr},
        {"unlocking him again", kUnlockAI, {villain}, 0, nullptr,
         "Script Error: You tried to unlock the AI a NPC which is not locked."},
        {"locking the dog", kLockAI, {I(Word(dog)), I(0)}, 0, [&] { return dog->mbAILocked == 1; }, nullptr},
        {"unlocking it wakes it", kUnlockAI, {I(Word(dog))}, 0,
         [&] { return dog->mbAILocked == 0 && dog->mThought == std::vector<uint32_t>{6}; }, nullptr},
        {"locking Pellam", kLockAI, {I(Word(mpPellam)), I(0)}, 0, nullptr,
         "Script Error: You tried to lock the AI of a PC."},
        {"unlocking nobody", kUnlockAI, {I(99)}, 0, nullptr,
         "Script Error: You tried to unlock the AI of an illegal actor"},
        {"decision 5 once", kForceDecision, {villain, I(5)}, 0,
         [&] { return v.mulTactic == 4u && v.mbResetTactic == 1; }, nullptr},
        {"decision 105 lasting", kForceDecision, {villain, I(105)}, 0,
         [&] { return v.mulTactic == 4u && v.mbResetTactic == 0; }, nullptr},
        {"99 is no tactic once", kForceDecision, {villain, I(99)}, 0,
         [&] { return v.mulTactic == 0u && v.mbResetTactic == 1; }, nullptr},
        {"decision 2 is the rally", kForceDecision, {villain, I(2)}, 0, [&] { return v.mulTactic == 9u; }, nullptr},
        {"108 is none", kForceDecision, {villain, I(108)}, 0, [&] { return v.mulTactic == 9u; },
         "Script Error: Illegal identifier 108 for battle decision."},
        {"a civilian's decision", kForceDecision, {I(Word(&c)), I(1)}, 0, nullptr,
         "Script Error: You tried to force battle decisions of a non-Villain."},
        {"a post at the well", kAssignPost, {villain, I(well), I(4)}, 0,
         [&] { return v.mPostPosition == QLGeoPoint2D(300.0f, 200.0f) && v.mbHasPatrolPath == 0; }, nullptr},
        {"a post at an element", kAssignPost, {villain, I(Word(&c)), I(4)}, 0,
         [&] { return v.mPostPosition == QLGeoPoint2D(300.0f, 200.0f); },
         "Script Error: AssignPost needs a point location."},
        {"an object's post", kAssignPost, {I(Word(mpObject)), I(well), I(4)}, 0, nullptr,
         "Script Error: Trying to set post for non-NPC."},
        {"an object's path", kAssignPath, {I(Word(mpObject)), I(0)}, 0, nullptr,
         "Script Error: Trying to set patrol path for non-NPC."},
    });
}

// The figures aren't the highest status of a side: villains at 3 and 2 give 2, a lone civilian at
// 4 gives 1, and the villain at 3 gives 1 once the other is dead.
TEST_F(KRScriptNPCControlTest, TheLevelsAlertFiguresAndTheDead) {
    SeekingVillain& v = *mpVillain;
    auto* second = Add<SeekingVillain>(KRelementTypeVillain);
    // Written straight to the fields because the alert native translates its argument; script
    // alert 4, for example, would be stored as 5.
    v.mulAlertStatus = 3;
    second->mulAlertStatus = 2;
    mpCivilian->mulAlertStatus = 4;
    EXPECT_EQ(Native(kOverallEnemy, {}), 2);
    EXPECT_EQ(Native(kOverallCivilian, {}), 1);
    EXPECT_EQ(Native(kIsAnyEnemyDead, {}), 0);
    // Changing the posture alone is enough for both services: the villain drops out of the overall
    // figure and counts as a dead enemy. It has to come after the first figures, which need both
    // villains alive.
    second->mpSprite->mulPosture = 14;
    EXPECT_EQ(Native(kOverallEnemy, {}), 1) << "the dead count for nothing";
    EXPECT_EQ(Native(kIsAnyEnemyDead, {}), 1);
    // The dead villain must not show up in the civilians' answer.
    EXPECT_EQ(Native(kIsAnyCivilianDead, {}), 0);
}

// Armies are numbered 1 and 2, and 0 means none. The sight services fill each soldier's own seen
// list, which the later rows read by index and by distance.
TEST_F(KRScriptNPCControlTest, ArmiesAndWhoSeesWhom) {
    SeekingVillain& first = *mpVillain;
    auto* second = Add<SeekingVillain>(KRelementTypeVillain);
    auto* third = Add<SeekingVillain>(KRelementTypeVillain);
    // The third stands 30 from the first and the second 50, while the second comes earlier in the
    // list. The nearest soldier is therefore not the one at index 0, and a search that just took
    // the first entry would be caught.
    first.mpSprite->SetPositionMap(QLGeoPoint2D(0.0f, 0.0f));
    second->mpSprite->SetPositionMap(QLGeoPoint2D(50.0f, 0.0f));
    third->mpSprite->SetPositionMap(QLGeoPoint2D(30.0f, 0.0f));
    const Arg a = I(Word(&first));
    const Arg c = I(Word(mpCivilian));
    // A fixed tick for the recent lists further down, which compare it with the tick at which a
    // soldier was lost.
    mpEngine->mulTick = 500;
    // Declaring war puts the other villains in army 2 and leaves the declarer at 0 until it joins
    // one. On an empty seen list, asking for an index is reported, while asking for the nearest
    // just answers 0. After the first sees army 2 its list holds two, so indices 0 and 1 are legal
    // and 2 is refused. An army that sees a soldier gives each of its members an entry, hence one
    // each for the second and the third.
    Run({
        {"war from the first villain", kDeclareWar, {a}, 0,
         [&] { return first.muwArmy == 0 && second->muwArmy == 2 && third->muwArmy == 2; }, nullptr},
        {"army 3", kJoinArmy, {a, I(3)}, 0, [&] { return first.muwArmy == 0; },
         "Script Error in method JoinArmy: Integer is 3, must be between 1 and 2."},
        {"army 0", kJoinArmy, {a, I(0)}, 0, nullptr,
         "Script Error in method JoinArmy: Integer is 0, must be between 1 and 2."},
        {"army 1", kJoinArmy, {a, I(1)}, 0, [&] { return first.muwArmy == 1; }, nullptr},
        {"an object's army", kGetArmy, {I(Word(mpObject))}, 0, nullptr,
         "Script Error in method GetArmy: Actor must be NPC."},
        {"the second's army", kGetArmy, {I(Word(second))}, 2, nullptr, nullptr},
        {"no soldier seen yet", kVisibleSoldier, {a, I(0)}, 0, nullptr,
         "Script Error in method GetVisibleSoldier: No possible integer value. (Empty list?)"},
        {"none nearest", kNearestVisible, {a}, 0, nullptr, nullptr},
        {"the first sees army 2", kSoldierSeesArmy, {a, I(2), I(1)}, 0,
         [&] { return first.mlistSeenSoldiers.Count() == 2; }, nullptr},
        {"two seen", kVisibleCount, {a}, 2, nullptr, nullptr},
        {"the second of them", kVisibleSoldier, {a, I(1)}, Word(third), nullptr, nullptr},
        {"past the list", kVisibleSoldier, {a, I(2)}, 0, nullptr,
         "Script Error in method GetVisibleSoldier: Integer is 2, must be between 0 and 1."},
        {"the nearest", kNearestVisible, {a}, Word(third), nullptr, nullptr},
        {"army 1 sees the civilian's army", kArmySeesArmy, {I(1), I(3), I(1)}, 0, nullptr,
         "Script Error in method SetArmySeesArmy (argument 2): Integer is 3, must be between 1 and 2."},
        {"a civilian sees", kSoldierSeesSoldier, {c, I(Word(mpObject)), I(1)}, 0, nullptr,
         "Script Error in method SetSoldierSeesSoldier (argument 2): Actor must be NPC."},
        {"army 2 sees the first", kArmySeesSoldier, {I(2), a, I(1)}, 0,
         [&] { return second->mlistSeenSoldiers.Count() == 1 && third->mlistSeenSoldiers.Count() == 1; }, nullptr},
    });

    // The third is lost now, the second was lost at tick 499: a window of 0
    // keeps what is seen now and what was lost this tick.
    first.mlistSeenSoldiers.Destroy();
    // The entry's tick is 0 although the level is at 500, and it still counts with a window of 0:
    // whoever is in the seen list is taken whatever the tick says.
    first.mlistSeenSoldiers.InsertLast({third, 0});
    // Lost 500 - 499 = 1 tick ago: outside a window of 0, inside a window of 1.
    first.mlistWatchedSoldiers.InsertLast({second, 499});
    // Lost 500 - 500 = 0 ticks ago, so inside both windows.
    first.mlistWatchedSoldiers.InsertLast({mpCivilian, 500});
    Native(kCreateRecentList, {a, I(0)});
    EXPECT_EQ(Native(kRecentCount, {}), 2);
    // Soldiers seen now come before those lost, so the third has index 0 and the civilian index 1.
    EXPECT_EQ(Native(kRecentSoldier, {I(1)}), Word(mpCivilian));
    // The recent list is shared by all scripts, and its services take no actor. The one it was
    // made for is kept here, and the nearest is measured from it.
    EXPECT_EQ(KRScript::mpRecentlySeeingActor, &first);
    Native(kCreateRecentList, {a, I(1)});
    // One seen now and two lost within the window of 1.
    EXPECT_EQ(Native(kRecentCount, {}), 3);
    // At distance 0 the civilian beats the third at 30 and the second at 50, though it isn't first
    // in the list.
    EXPECT_EQ(Native(kNearestRecent, {}), Word(mpCivilian)) << "the civilian stands where the first does";
    ClearLog();
    Native(kCreateRecentList, {I(Word(mpObject)), I(1)});
    // The actor is checked before the old list is dropped, so the three entries stay and the legal
    // indices below are still 0 to 2.
    EXPECT_EQ(Native(kRecentCount, {}), 3) << "a refusal leaves the list";
    EXPECT_TRUE(Logged("Script Error in method CreateListOfRecentlySeenSoldiers: Actor must be NPC."));
    EXPECT_EQ(Native(kRecentSoldier, {I(3)}), 0);
    EXPECT_TRUE(Logged("Script Error in method GetRecentlySeenSoldier: Integer is 3, must be between 0 and 2."));
}

// Refused calls must leave the level's lists as they were: the alert count stays at 1 after Pellam
// is refused, and the noise count stays at 0 until the one good noise.
TEST_F(KRScriptNPCControlTest, AnimalAlertsAndNoises) {
    auto* dog = Add<NotingAnimal>(KRelementTypeAnimal);
    const int32_t well = Point(300.0f, 200.0f);
    mpEngine->mbNoiseDisplay = 1;  // the noises made are kept for the display
    // Counts what the display list holds, which only grows while mbNoiseDisplay is set. Each
    // refused noise expects 0 here, so a noise made in spite of its report would be noticed.
    const auto madeNoise = [&](int types) {
        return mpEngine->mlistDisplayedNoises.Count() == types;
    };
    Run({
        {"the dog alerts the villain", kDefineAnimalAlert, {I(Word(dog)), I(Word(mpVillain)), I(700)}, 0,
         [&] {
             // The count comes first in the chain, so entry 0 is only read when it exists.
             return mpEngine->mlstAnimalAlerts.Count() == 1 && mpEngine->mlstAnimalAlerts[0]->mpNPC == mpVillain &&
                    mpEngine->mlstAnimalAlerts[0]->muwValue == 700;
         },
         nullptr},
        {"an object alerts", kDefineAnimalAlert, {I(Word(mpObject)), I(Word(mpVillain)), I(700)}, 0, nullptr,
         "Script Error: Trying to define animal alert with non-animal."},
        {"the dog alerts Pellam", kDefineAnimalAlert, {I(Word(dog)), I(Word(mpPellam)), I(700)}, 0,
         [&] { return mpEngine->mlstAnimalAlerts.Count() == 1; },
         "Script Error: Trying to define animal alert with non-NPC master."},
        {"a noise past the table", kMakeNoise, {I(well), I(15)}, 0, [&] { return madeNoise(0); },
         "Illegal noise ID 15"},
        {"a noise at an element", kMakeNoise, {I(Word(mpVillain)), I(6)}, 0, [&] { return madeNoise(0); },
         "Script Error: MakeNoise needs a point location."},
        {"noise 6 at the well is type 8", kMakeNoise, {I(well), I(6)}, 0,
         [&] {
             // Run carries on after a failed case, so a missing noise has to turn into a null
             // pointer and a failed check rather than a read of an empty list.
             const KRnoise* noise = madeNoise(1) ? mpEngine->mlistDisplayedNoises[0] : nullptr;
             // The script's noise ID is looked up rather than used as the type: 6 becomes 8, and
             // ID 15 lies past the table.
             return noise != nullptr && noise->mulType == 8u && noise->mposition.mfX == 300.0f &&
                    noise->mposition.mfY == 200.0f;
         },
         nullptr},
    });
}

// A guard's script that keeps what its FilterEvent was given and who This
// was, and blocks every event.
const char* const kProbedGuard = R"(
.class Guard size 8
.function Initialize retval 4 temp 4
    begin 0 4
    seti T0 0
    retval T0
.function FilterEvent params 2 retval 4 temp 4
    begin 0 4
    getparam T0 0
    mov H0 T0
    nativecall 123
    nativegetreturn T0
    mov H4 T0
    seti T0 0
    retval T0
.function Element retval 4
    begin 0 0
    retval H0
.function This retval 4
    begin 0 0
    retval H4
)";

// The villain's AI start asks its script once with no element and the
// villain as This, and warns when the script blocks that probe.
TEST_F(KRScriptNPCControlTest, TheVillainsStartProbesItsScriptWithNoElementAndItselfAsThis) {
    // FilterEvent keeps its first parameter in H0 and the answer of native 123 in H4; Element and
    // This hand the two back afterwards. Returning 0 is what blocks the event.
    ASSERT_TRUE(Load(kProbedGuard));
    // The option is global to the whole test program, so the old value is kept and put back.
    const uint8_t scripts = gGlobalOptions.mbScriptOption;
    gGlobalOptions.mbScriptOption = 1;
    SeekingVillain& v = *mpVillain;
    ASSERT_TRUE(v.Bind("Guard"));
    // Binding is finished by hand: the villain is marked as bound and made its own virtual
    // machine, so that its AI start finds the Guard script.
    v.mbScriptBound = 1;
    v.mpVirtualMachine = &v;
    // Something other than null and other than the villain, so that the check at the end can tell
    // a restored This from one that was cleared or left on the villain.
    KRScript::pScriptThis = mpCivilian;
    // The warning looked for below must come from the AI start, not from loading or binding.
    ClearLog();
    v.InitOneAI();
    gGlobalOptions.mbScriptOption = scripts;
    // Calls a function of the bound script by name. The value starts at -1, so a call that returns
    // nothing fails the check for 0 instead of passing by accident.
    const auto asked = [&v](const char* function) {
        int32_t value = -1;
        v.Call(function);
        v.GetReturnValue(value);
        return value;
    };
    EXPECT_EQ(asked("Element"), 0) << "the probe names no element";
    // Also shows that FilterEvent really ran, so that the 0 in H0 is what the probe passed.
    EXPECT_EQ(asked("This"), Word(&v));
    EXPECT_EQ(KRScript::pScriptThis, mpCivilian) << "This is given back after the probe";
    EXPECT_TRUE(Logged("has a script with blocks all events. Is this intended?"));
    // A static pointer that outlives the fixture, so it is cleared before the civilian goes.
    KRScript::pScriptThis = nullptr;
}

}  // namespace
