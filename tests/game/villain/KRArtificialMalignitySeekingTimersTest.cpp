// The seeking villain's timer steps: the search for a missed comrade, the
// monkey chase by IQ, the card trail decision, the woman's onlookers and
// the walk along a squad's trail.
#include <gtest/gtest.h>

#include "VillainSeekingTestSupport.h"
#include "game/objects/KRElementObject.h"

namespace {

using AI = KRArtificialIntelligence;

class KRArtificialMalignitySeekingTimersTest : public VillainSeekingTest {
protected:
    void TearDown() override {
        AI::mlistCardsHeap.Destroy();
        VillainSeekingTest::TearDown();
    }
    KRElementObject* Card(float x, float y, float value) {
        auto* card = Make<KRElementObject>();
        card->mpSprite->SetPositionMap(QLGeoPoint2D(x, y));
        card->mpSprite->mpSector = &mSector;
        card->mpSprite->ComputePositionAll();
        card->mfTrailValue = value;
        return card;
    }
};

TEST_F(KRArtificialMalignitySeekingTimersTest, AComradeSearchedThreeTimesIsSearchedOnceMoreThenAroundHim) {
    SearchingVillain* v = Seeker(3, 11);
    TestVillain* comrade = Seeker(2, 128, 500, 300);
    comrade->muwSearchers = 3;
    v->mpComradeOfInterest = comrade;
    v->mposInterest = Where(480, 300);
    Expire(v);
    EXPECT_EQ(comrade->muwSearchers, 4);
    EXPECT_EQ(v->mulSubstate, 9u);
    EXPECT_EQ(v->mposGotoTarget.mfX, 480.0f);
    EXPECT_TRUE(v->mSearches.empty());
    v->mulSubstate = 11;
    Expire(v);
    ASSERT_EQ(v->mSearches.size(), 1u);
    EXPECT_EQ(v->mSearches[0].centre.mfX, 500.0f);
    EXPECT_EQ(v->mSearches[0].radius, 300);
    EXPECT_EQ(v->mSearches[0].flags, 24);
    EXPECT_EQ(v->mSearches[0].direction, 666);
    EXPECT_EQ(comrade->muwSearchers, 4);
}

TEST_F(KRArtificialMalignitySeekingTimersTest, IQ75GivesTheMonkeyUpAnd74ChasesIt) {
    Walls({});
    for (uint8_t iq : {75, 74}) {
        SearchingVillain* v = Seeker(3, 71);
        Monkey(400, 300);
        v->mubIQ = iq;
        v->mposMonkey = Where(400, 300);
        Expire(v);
        if (iq == 75) {
            EXPECT_EQ(v->mulAIState, 2u);
        } else {
            EXPECT_EQ(v->mulAIState, 3u);
            EXPECT_EQ(v->mulSubstate, 72u);
            EXPECT_EQ(Timer(v), 10u);
            EXPECT_NEAR(v->mposGotoTarget.mfX, 400.0f, 1.0f) << "he goes where the monkey was seen";
        }
    }
}

TEST_F(KRArtificialMalignitySeekingTimersTest, Hobby3Of50NeverFollowsCardsAnd51DoesWhenSober) {
    struct Case {
        uint8_t hobby;
        uint8_t alcohol;
        bool follows;
    };
    for (const Case& c : {Case{50, 0, false}, Case{51, 0, true}, Case{51, 51, false}, Case{100, 50, true}}) {
        mProfile.maubHobbies[3] = c.hobby;
        SearchingVillain* v = Seeker(3, 28);
        v->mubBloodAlcohol = c.alcohol;
        KRElementObject* card = Card(300, 200, 10);
        v->mpStimulusSource = card;
        v->InsertSeenCard(card);
        Expire(v);
        EXPECT_EQ(v->mulAIState, c.follows ? 3u : 2u) << int(c.hobby) << " " << int(c.alcohol);
        if (c.follows) {
            EXPECT_EQ(v->mulSubstate, 29u);
            EXPECT_GE(v->mubCardsToFollow, 1);
            EXPECT_LE(v->mubCardsToFollow, 6);
            EXPECT_EQ(v->mposGotoTarget.mfX, 300.0f);
        } else {
            EXPECT_TRUE(v->mlistSeenCards.IsEmpty()) << "the cards to follow are forgotten";
        }
    }
}

TEST_F(KRArtificialMalignitySeekingTimersTest, TheCardTrailRunsTowardWhereMoreCardsLie) {
    mProfile.maubHobbies[3] = 80;
    struct Case {
        std::vector<float> others;
        uint8_t direction;
    };
    for (const Case& c : {Case{{0, 20, 30}, 1}, Case{{0, 5, 30}, 0}, Case{{5, 30}, 1}}) {
        SearchingVillain* v = Seeker(3, 28);
        KRElementObject* card = Card(300, 200, 10);
        v->mpStimulusSource = card;
        for (size_t i = 0; i < c.others.size(); ++i) {
            KRElementObject* other = Card(320 + 20 * static_cast<float>(i), 200, c.others[i]);
            // The first lies on the heap, the others were seen.
            if (i == 0) AI::PutCardOnHeap(other);
            else v->InsertSeenCard(other);
        }
        Expire(v);
        EXPECT_EQ(v->mbTrailDirection, c.direction) << c.others.size();
        AI::mlistCardsHeap.Destroy();
    }
}

TEST_F(KRArtificialMalignitySeekingTimersTest, TheOnlookersOfTheWomanStartWithTheVillain) {
    PlacedCharacter* woman = Character(600, 600);
    SearchingVillain* v = Seeker(3, 26);
    Seeker(2, 128, 120, 100);
    v->mpCounterpart = woman;
    v->mlistUs.InsertLast(nullptr);
    Expire(v);
    ASSERT_FALSE(v->mlistUs.IsEmpty());
    EXPECT_EQ(v->mlistUs[0], v);
    EXPECT_EQ(Timer(v), 20u);
}

TEST_F(KRArtificialMalignitySeekingTimersTest, TheSquadWalksItsTrailAndLooksAroundAtItsEnd) {
    SearchingVillain* v = Seeker(3, 48);
    v->mposInterest = Where(700, 700);
    v->mlistTrail.InsertLast(new KRposition(Where(300, 100)));
    Expire(v);
    EXPECT_EQ(v->mulSubstate, 44u);
    EXPECT_EQ(v->muwTaskPriority, 6);
    EXPECT_TRUE(v->mlistTrail.IsEmpty());
    v->muwTrailWait = 25;
    Think(v, 4);
    EXPECT_EQ(v->mulSubstate, 47u) << "the trail is walked";
    EXPECT_EQ(Timer(v), 25u);
    Expire(v);
    EXPECT_EQ(v->mulSubstate, 49u);
    EXPECT_EQ(v->mposGotoTarget.mfX, 700.0f);
    v->mvLostTargetDirection = QLGeoVector2D(1.0f, 0.0f);
    Think(v, 4);
    ASSERT_EQ(v->mSearches.size(), 1u);
    EXPECT_EQ(v->mSearches[0].radius, 300);
    EXPECT_EQ(v->mSearches[0].direction, QLGeoVector2D(1.0f, 0.0f).GetSector0to15(0.57357645f));
}

TEST_F(KRArtificialMalignitySeekingTimersTest, AStepWhoseComradeTargetOrFindIsGoneEndsInDuty) {
    for (KRsubstate from : {11u, 15u, 22u, 24u, 35u, 39u, 58u, 62u, 75u}) {
        SearchingVillain* v = Seeker(3, from);
        Expire(v);
        EXPECT_EQ(v->mulAIState, 2u) << from;
    }
}

}  // namespace
