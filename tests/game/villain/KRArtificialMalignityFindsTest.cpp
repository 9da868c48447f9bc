// What a villain finds: a bullet by its shooter, a charge by the courage
// it takes to stay, cards along the trail, a Gatling gun he may take, a
// comrade's body while busy, and the comrades his trouble reaches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "VillainDutyTestSupport.h"
#include "game/objects/KRElementObject.h"
#include "game/spatial/KRSectorBuilding.h"

namespace {

using AI = KRArtificialIntelligence;
using Object = Placed<KRElementObject>;

// Puts guards, objects and characters on a small map, hands a guard one event or stimulus, and
// reads back his state, substate, point of interest and lists. Some tests call the event
// procedures directly, while others go through detection, a cry for help or an expiring timer, so
// that one villain's action reaches another. Tables of cases build a new guard for each row,
// because an event leaves its mark on the one who received it. The log of thoughts shows whom a
// stimulus reached even where his state did not change.
class KRArtificialMalignityFindsTest : public VillainDutyTest {
protected:
    // The sprite gets its position and sector before the derived positions are computed from them.
    // Animation 0 is the neutral start; the Gatling test changes it to make a gun count as
    // released.
    Object* ObjectAt(float x, float y, uint16_t type) {
        auto* object = Make<Object>(KRelementTypeObject);
        object->SetObjectType(type);
        object->meAnimation = 0;
        object->mpSprite->SetPositionMap(QLGeoPoint2D(x, y));
        object->mpSprite->mpSector = &mSector;
        object->mpSprite->ComputePositionAll();
        return object;
    }
    // Looks through the whole log, so a thought from an earlier call still counts. A test that
    // calls twice has to clear mThought in between, as the crowd test does.
    static bool Thought(const TestVillain* v, uint32_t kind) {
        return std::find(v->mThought.begin(), v->mThought.end(), kind) != v->mThought.end();
    }
};

TEST_F(KRArtificialMalignityFindsTest, ABulletFromLiraeRaisesNothingButIsStillLookedInto) {
    struct Case {
        uint32_t shooter;
        uint32_t awareness;
        uint8_t stress;
        KRalert alert;
    };
    // Both shooters send the guard to look, with the same substate, place and timer. Only the rise
    // differs: for Pellam awareness goes from 2 to 4, stress from 10 to 100 and the alert from 0
    // to 1, while for Lirae all three stay as they were set.
    for (const Case& c : {Case{KRelementTypeLirae, 2, 10, 0}, Case{KRelementTypePellam, 4, 100, 1}}) {
        PlacedCharacter* shooter = Character(300, 100, c.shooter);
        TestVillain* v = Guard(100, 100);
        v->mulAwareness = 2;
        v->mubStress = 10;
        v->EventGetBulletStandardProcedure(shooter);
        EXPECT_EQ(v->mulAwareness, c.awareness) << std::hex << c.shooter;
        EXPECT_EQ(v->mubStress, c.stress) << std::hex << c.shooter;
        EXPECT_EQ(v->mulAlertStatus, c.alert) << std::hex << c.shooter;
        EXPECT_EQ(v->mulAIState, 3u);
        EXPECT_EQ(v->mulSubstate, 19u);
        EXPECT_EQ(v->mposInterest, Where(300, 100));
        EXPECT_EQ(Timer(v), 10u);
    }
}

TEST_F(KRArtificialMalignityFindsTest, AChargeIsFledWithinARadiusThatCourageShrinks) {
    struct Case {
        uint8_t courage;
        float distance;
        bool flees;
    };
    // The rows close in on the radius from both sides, one unit in and one unit out. They fit 320
    // less twice the courage: 320 at courage 0, 220 at 50 and 120 at 100.
    for (const Case& c : {Case{100, 119, true}, Case{100, 121, false}, Case{0, 319, true}, Case{0, 321, false},
                          Case{50, 219, true}, Case{50, 221, false}}) {
        TestVillain* v = Guard(100, 100);
        v->mubCourage = c.courage;
        Object* charge = ObjectAt(100 + c.distance, 100, KRElementObject::kTypeDynamite);
        v->EventSeesObjectStandardProcedure(charge);
        const KRaIState state = c.flees ? 8 : 4;
        const KRsubstate substate = c.flees ? 199 : 80;
        EXPECT_EQ(v->mulAIState, state) << int(c.courage) << " at " << c.distance;
        EXPECT_EQ(v->mulSubstate, substate) << int(c.courage) << " at " << c.distance;
        // The danger point is noted whether he flees or stays; the charge becomes his object of
        // interest only when he flees.
        EXPECT_EQ(v->mDangerPoint, QLGeoPoint2D(100 + c.distance, 100));
        EXPECT_EQ(v->ObjectOfInterest(), c.flees ? charge : nullptr);
    }
}

TEST_F(KRArtificialMalignityFindsTest, ACardIsAddedOnlyWhenItLiesFurtherAlongTheTrail) {
    struct Case {
        uint8_t direction;
        float value;
        bool added;
    };
    // The card he holds has the value 5. With direction 0 the trail runs towards smaller values,
    // so 4 is added and 6 is not; with direction 1 it runs towards larger ones, so 6 is added and
    // 4 is not. An equal value, tried with direction 0, is no progress and is left out.
    for (const Case& c : {Case{0, 4, true}, Case{0, 5, false}, Case{0, 6, false}, Case{1, 6, true}, Case{1, 4, false}}) {
        TestVillain* v = Guard(100, 100);
        v->SetState(3, 29);
        v->mbTrailDirection = c.direction;
        Object* held = ObjectAt(150, 100, KRElementObject::kTypeCard);
        held->mfTrailValue = 5;
        // The held card is his stimulus source, and its trail value is what the new card is
        // measured against.
        v->mpStimulusSource = held;
        Object* card = ObjectAt(200, 100, KRElementObject::kTypeCard);
        card->mfTrailValue = c.value;
        v->EventSeesObjectStandardProcedure(card);
        EXPECT_EQ(v->mlistSeenCards.Find(card) >= 0, c.added) << int(c.direction) << " " << c.value;
        EXPECT_EQ(v->mulSubstate, 29u);
    }
    // This guard is on duty and follows no trail, so there is nothing to compare with: the card
    // itself starts the search.
    TestVillain* v = Guard(100, 100);
    Object* card = ObjectAt(200, 100, KRElementObject::kTypeCard);
    v->EventSeesObjectStandardProcedure(card);
    EXPECT_EQ(v->mulAIState, 3u) << "a first card is followed";
    EXPECT_EQ(v->mulSubstate, 28u);
    EXPECT_EQ(v->ObjectOfInterest(), card);
    EXPECT_EQ(v->mulCurrentRemark, KRArtificialMalignity::kWhatsThatThing);
}

TEST_F(KRArtificialMalignityFindsTest, WhileBusyEverySightingOfABodyIsNotedAgain) {
    // In these substates he does not break off. The body goes on the list at each sighting with no
    // check for duplicates, so two sightings of the same man give a count of 2, and the substate
    // stays as it was.
    for (KRsubstate busy : {9u, 10u, 11u, 83u, 85u}) {
        TestVillain* v = Guard(100, 100);
        TestVillain* body = At(200, 100);
        v->SetState(3, busy);
        v->EventSeesBodyStandardProcedure(body);
        v->EventSeesBodyStandardProcedure(body);
        EXPECT_EQ(v->mlistMissedComrades.Count(), 2) << busy;
        EXPECT_EQ(v->mulSubstate, busy);
    }
    // A guard who is not busy goes to the body at once, so nothing is put off to the list. His
    // awareness rises from 2 to 4, and the flag set beforehand is cleared by the find.
    TestVillain* v = Guard(100, 100);
    TestVillain* body = At(200, 100);
    v->mulAwareness = 2;
    v->mbComradeFoundKilled = 1;
    v->EventSeesBodyStandardProcedure(body);
    EXPECT_EQ(v->mlistMissedComrades.Count(), 0);
    EXPECT_EQ(v->mulAIState, 3u);
    EXPECT_EQ(v->mulSubstate, 11u);
    EXPECT_EQ(v->mpComradeOfInterest, body);
    EXPECT_EQ(v->mulAwareness, 4u);
    EXPECT_EQ(v->mbComradeFoundKilled, 0);
    EXPECT_EQ(v->mulCurrentRemark, KRArtificialMalignity::kWoundedManFound);
}

// A comrade a suspicious guard sees lying is among the friends he misses,
// once however often he sees him.
TEST_F(KRArtificialMalignityFindsTest, AComradeSeenLyingIsMissedOnce) {
    TestVillain* v = Guard(100, 100);
    v->mView.muwConeRadius = v->mView.muwRadius = 300;
    v->SetAlertStatus(1, false);
    // The radii and the alert status are set first, so that the refreshed view is built from them.
    // The comrade lies 60 away, well within the radius of 300.
    v->RefreshView();
    TestVillain* comrade = Guard(100, 40);
    comrade->mbUnconscious = 1;
    for (int pass = 0; pass < 2; ++pass) {
        // Detection takes two steps: the comrade offers himself to be seen, then the guard works
        // through what he detects. The second pass repeats both, and the list must still hold one
        // entry.
        comrade->MyDearFriendsPleasePleaseDetectMe();
        v->RefreshDetection();
    }
    ASSERT_EQ(v->mlistMissingFriends.Count(), 1);
    EXPECT_EQ(v->mlistMissingFriends[0], comrade);
    EXPECT_TRUE(Thought(v, 10)) << "he has seen the body";
}

TEST_F(KRArtificialMalignityFindsTest, TroubleReachesNoComradeAsleepOrInsideABuildingHoweverNear) {
    KRSectorBuilding house;
    TestVillain* v = Guard(100, 100);
    TestVillain* awake = Guard(200, 100);
    // The sleeper and the man indoors stand only 20 away, nearer than the awake comrade at 100, so
    // distance cannot be what keeps the call from them. The one at (900, 900) is the case that is
    // simply too far.
    TestVillain* asleep = Guard(120, 100);
    asleep->SetState(0, 0);
    TestVillain* inside = Guard(100, 120);
    inside->mpBuilding = &house;
    TestVillain* far = Guard(900, 900);
    PlacedCharacter* pellam = Character(300, 300);
    v->IAmInTrouble(pellam);
    EXPECT_TRUE(Thought(awake, KRArtificialMalignity::kComradeInTrouble));
    EXPECT_FALSE(Thought(asleep, KRArtificialMalignity::kComradeInTrouble));
    EXPECT_FALSE(Thought(inside, KRArtificialMalignity::kComradeInTrouble));
    EXPECT_FALSE(Thought(far, KRArtificialMalignity::kComradeInTrouble));
    EXPECT_FALSE(Thought(v, KRArtificialMalignity::kComradeInTrouble));
    EXPECT_EQ(awake->mulAIState, 3u) << "off to help";
    EXPECT_EQ(awake->mulSubstate, 13u);
    EXPECT_EQ(awake->mpComradeOfInterest, v);
    EXPECT_EQ(awake->mposInterest, Where(300, 300));
}

// In a crowd of 200 the call reaches exactly the comrades the rule picks
// out of the whole level, the near ones and those far off who see him
// whatever cells lie between, and one placed beside him within the tick.
TEST_F(KRArtificialMalignityFindsTest, TroubleInACrowdReachesWhomTheRuleNamesOutOfTheWholeLevel) {
    mpEngine->mvMapSize = QLGeoVector2D(3000, 3000);
    std::vector<TestVillain*> crowd;
    for (int i = 0; i < 200; ++i) {
        // Twenty to a row, 137 apart across and 211 apart down, up to (2663, 1959), which is why
        // the map is enlarged. Directions and view radii vary with the index, so the far comrades
        // differ in whether they see the caller.
        TestVillain* comrade = Guard(static_cast<float>(60 + (i % 20) * 137), static_cast<float>(60 + (i / 20) * 211));
        comrade->mpSprite->muwDirection = static_cast<uint16_t>((i * 7) % 16);
        comrade->mView.muwMaxRadius = static_cast<uint16_t>(80 + (i * 173) % 700);
        if (i % 13 == 0) comrade->SetState(0, 0);
        crowd.push_back(comrade);
    }
    // He stands at (1430, 1115). Only his neighbours in the row, 137 to each side, come within
    // 150, since the rows above and below are 211 away. Both are awake, as neither 109 nor 111 is
    // a multiple of 13.
    TestVillain* v = crowd[110];
    PlacedCharacter* pellam = Character(2000, 1800);
    const auto callOnce = [&](const char* when) {
        // The expected list is worked out before the call, because the call changes the states
        // that the rule reads. Both lists are filled in crowd order, so they can be compared
        // directly.
        std::vector<TestVillain*> named;
        for (TestVillain* other : crowd) {
            other->mThought.clear();
            if (other == v || other->mulAIState == 0) continue;
            const QLGeoPoint2D a = other->GetMapPoint(), b = v->GetMapPoint();
            if (std::max(std::fabs(a.x - b.x), std::fabs(a.y - b.y)) < 150.0f || other->IsDetecting180Degrees(v))
                named.push_back(other);
        }
        v->IAmInTrouble(pellam);
        std::vector<TestVillain*> reached;
        for (TestVillain* other : crowd)
            if (Thought(other, KRArtificialMalignity::kComradeInTrouble)) reached.push_back(other);
        EXPECT_EQ(reached, named) << when;
        return named.size();
    };
    const size_t first = callOnce("the crowd");
    EXPECT_GT(first, 4u) << "besides the two beside him, some far off who see him";
    TestVillain* farthest = crowd[199];
    // He must not have been reached the first time, or the second call would prove nothing about
    // his move.
    ASSERT_FALSE(Thought(farthest, KRArtificialMalignity::kComradeInTrouble));
    farthest->mpSprite->SetPositionMap(QLGeoPoint2D(v->GetMapPoint().x + 40, v->GetMapPoint().y));
    farthest->mpSprite->ComputePositionAll();
    // Those who were reached are on their way to help. Putting everyone awake back on duty gives
    // the second call the same start as the first; the sleepers stay asleep.
    for (TestVillain* other : crowd)
        if (other != v && other->mulAIState != 0) other->SetState(2, 128);
    callOnce("one placed beside him");
    EXPECT_TRUE(Thought(farthest, KRArtificialMalignity::kComradeInTrouble));
}

TEST_F(KRArtificialMalignityFindsTest, AnAttackerInABuildingIsSoughtAtOneOfItsPointsOrWhereHeStands) {
    KRSectorBuilding house;
    PlacedCharacter* pellam = Character(300, 300);
    pellam->mpBuilding = &house;
    TestVillain* v = Guard(100, 100);
    TestVillain* comrade = Guard(200, 100);
    v->IAmInTrouble(pellam);
    EXPECT_EQ(comrade->mposInterest, Where(300, 300)) << "no points: where he stands";

    house.mlistPoints.InsertLast(Where(310, 320));
    house.mlistPoints.InsertLast(Where(330, 340));
    // The first call sent him off, so his duty state and a task priority of 0 are restored before
    // he is called again.
    comrade->SetState(2, 128);
    comrade->muwTaskPriority = 0;
    v->IAmInTrouble(pellam);
    // Either point will do, so the test does not depend on which one is picked. The attacker's own
    // place at (300, 300) no longer counts once the building has points.
    EXPECT_TRUE(comrade->mposInterest == Where(310, 320) || comrade->mposInterest == Where(330, 340));
    EXPECT_EQ(comrade->mulSubstate, 13u);
}

TEST_F(KRArtificialMalignityFindsTest, AGatlingReleasedOrHiddenIsIgnoredAndATakenOneIsWalkedUpBehind) {
    // One pass has the gun shown but in animation 7, the other has it in animation 0 but not
    // shown. Either alone is enough for him to leave it and stay on duty.
    for (int hidden = 0; hidden < 2; ++hidden) {
        TestVillain* v = Guard(100, 100);
        GiveRow(v, 68);
        Object* gun = ObjectAt(200, 100, KRElementObject::kTypeGatling);
        if (hidden != 0) gun->mbShown = 0;
        else gun->meAnimation = 7;
        v->EventSeesObjectStandardProcedure(gun);
        EXPECT_EQ(v->mulAIState, 2u) << hidden;
        EXPECT_EQ(v->mpGattlingServed, nullptr);
        EXPECT_EQ(gun->mpHolder, nullptr);
    }
    struct Case {
        uint16_t direction;
        QLGeoPoint2D behind;
    };
    // The place behind lies 15 from the gun, against its direction: 0 gives (200, 115) and 4, a
    // quarter turn on, gives (185, 100).
    for (const Case& c : {Case{0, QLGeoPoint2D(200, 115)}, Case{4, QLGeoPoint2D(185, 100)}}) {
        TestVillain* v = Guard(100, 100);
        GiveRow(v, 68);
        TestVillain* other = Guard(300, 300);
        Object* gun = ObjectAt(200, 100, KRElementObject::kTypeGatling);
        gun->mpSprite->muwDirection = c.direction;
        TestVillain* gunner = At(190, 100);
        gun->mpHolder = gunner;
        // The other guard knows of the gun beforehand, so that its removal from his list can be
        // seen once it is taken.
        other->mlistKnownObjects.InsertLast(gun);
        v->EventSeesObjectStandardProcedure(gun);
        EXPECT_EQ(v->mulAIState, 3u);
        EXPECT_EQ(v->mulSubstate, 55u);
        EXPECT_EQ(v->mpGattlingServed, gun);
        // Taking the gun moves the gunner from holder to previous holder, and the villain becomes
        // holder before he has walked there.
        EXPECT_EQ(gun->mpHolder, v);
        EXPECT_EQ(gun->mpPreviousHolder, gunner);
        EXPECT_EQ(other->mlistKnownObjects.Find(gun), -1) << "hidden from the other NPCs";
        EXPECT_FLOAT_EQ(v->mposInterest.mfX, c.behind.x) << c.direction;
        EXPECT_FLOAT_EQ(v->mposInterest.mfY, c.behind.y) << c.direction;
    }
}

TEST_F(KRArtificialMalignityFindsTest, WithoutGatlingRowsAGunIsTakenOnlyBesideItsSleepingGunner) {
    struct Case {
        KRaIState gunnerState;
        float gunnerX;
        bool takes;
    };
    // The gun is at 200, so the gunner lies 40 or 51 away. He must be both near and in state 0:
    // the second row fails on distance alone, the third on state alone.
    for (const Case& c : {Case{0, 240, true}, Case{0, 251, false}, Case{2, 240, false}}) {
        TestVillain* v = Guard(100, 100);
        Object* gun = ObjectAt(200, 100, KRElementObject::kTypeGatling);
        TestVillain* gunner = At(c.gunnerX, 100);
        gunner->mulAIState = c.gunnerState;
        gun->mpPreviousHolder = gunner;
        v->EventSeesObjectStandardProcedure(gun);
        EXPECT_EQ(v->mpGattlingServed, c.takes ? gun : nullptr) << c.gunnerState << " at " << c.gunnerX;
        EXPECT_EQ(v->mulSubstate, c.takes ? 55u : 128u);
    }
}

// A leader holds Pellam, hands up, at gunpoint with the comrades about
// him; a guard coming along who makes Pellam out talks to the member
// nearest to him, not the first.
TEST_F(KRArtificialMalignityFindsTest, AMenacedEnemyMakesTheNearestOtherMemberTheComradeToTalkTo) {
    // The radius is static and shared by all villains, so the old value is kept and put back at
    // the end.
    const uint16_t radius = AI::muwStandardViewPolygonRadius;
    AI::muwStandardViewPolygonRadius = 150;
    PlacedCharacter* pellam = Character(300, 100);
    pellam->mpSprite->mulAnimation = 211;
    TestVillain* v = Guard(100, 100);
    TestVillain* leader = Guard(280, 100);
    TestVillain* farther = Guard(250, 100);
    TestVillain* near = Guard(150, 100);
    for (TestVillain* member : {leader, farther, near}) {
        member->mswLifePoints = 100;
        member->mubEnergy = 100;
        member->mView.muwMaxRadius = 1000;
    }
    // Starting in the watching substate with an enemy made out, the leader decides when his timer
    // expires: he menaces Pellam and gathers the others into mlistUs.
    leader->SetState(10, 168);
    MakesOut(leader, pellam);
    Expire(leader);
    ASSERT_EQ(leader->mpMenacerLeader, leader);
    ASSERT_EQ(pellam->mpMenacer, leader);
    ASSERT_EQ(leader->mlistUs.Count(), 3);
    // The farther man comes before the near one in the list, so choosing by order would give the
    // wrong comrade. Seen from the guard at 100, they are 150 and 50 away.
    ASSERT_EQ(leader->mlistUs[1], farther);

    v->mulAwareness = 4;
    MakesOut(v, pellam);
    EXPECT_EQ(v->marrPerPC[pellam->GetListIndex()], 1);
    EXPECT_EQ(v->mpComradeOfInterest, near);
    EXPECT_EQ(v->mulAIState, 4u);
    EXPECT_EQ(v->mulSubstate, 94u);
    EXPECT_EQ(Timer(v), 50u);
    AI::muwStandardViewPolygonRadius = radius;
}

// A comrade starting to fight the scarecrow calls for help: one who has
// made it out tells him it is a decoy (kind 22) and does not come; he
// drops it from his enemies. One who has not comes to help. And the
// comrade's shot heard (noise 2) draws only the one who has not made it out.
TEST_F(KRArtificialMalignityFindsTest, AComradeFightingTheScarecrowIsToldByOneWhoSawThroughIt) {
    for (bool madeOut : {true, false}) {
        Object* scarecrow = ObjectAt(400, 100, KRElementObject::kTypeScarecrow);
        TestVillain* v = Guard(200, 100);
        v->mubHobby = 20;
        if (madeOut) Think(v, 22);
        // Out of earshot of that, the fighter comes and makes it out as an enemy.
        TestVillain* fighter = Guard(300, 100);
        AI::mpTheScareCrow = scarecrow;  // a new brain forgets it
        fighter->mulAwareness = 4;
        MakesOut(fighter, scarecrow);
        ASSERT_EQ(fighter->mulSubstate, 151u);
        ASSERT_EQ(fighter->mpCounterpart, scarecrow);
        // The shooting's start: he calls for help and looks the fight over.
        Expire(fighter);
        EXPECT_EQ(Thought(fighter, 22), madeOut) << madeOut;
        EXPECT_EQ(fighter->muwSuspectLevels[2], madeOut ? 8192u : 0u);
        EXPECT_EQ(fighter->mlistThem.IsEmpty(), madeOut);
        EXPECT_EQ(v->mulAIState, madeOut ? 2u : 3u) << "comes to help";

        // He is placed after the cry for help, so the shot is the first he learns of this fight.
        TestVillain* w = Guard(200, 200);
        w->mubHobby = 20;
        if (madeOut) Think(w, 22);
        ASSERT_EQ(fighter->mpCounterpart, scarecrow);
        KRStimulus shot(3, KRStimulus::kNoise);
        shot.mnoise.mulType = 2;
        shot.mnoise.muwVolume = 80;
        // The noise names its source by index in the engine's NPC list, so the fighter has to be
        // looked up there.
        shot.mnoise.muwSourceIndex = static_cast<uint16_t>(mpEngine->mlistNPC.Find(fighter));
        shot.mnoise.mposition = Where(300, 100);
        w->Think(shot);
        EXPECT_EQ(w->mulAIState, madeOut ? 2u : 3u) << "the shot " << (madeOut ? "left" : "looked into");
        // All are put to sleep, so nobody from this pass answers the next fighter's call; sleepers
        // are not reached. The shared scarecrow pointer is cleared as well.
        for (KRElementActorNPC* npc : mpEngine->mlistNPC) npc->mulAIState = 0;
        AI::mpTheScareCrow = nullptr;
    }
}

}  // namespace
