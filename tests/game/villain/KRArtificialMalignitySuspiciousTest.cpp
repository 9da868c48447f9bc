// The suspicious villain: the look-around and its end by substate, the
// watch points, hints, the monkey shot at, the charmed villain and the
// card trail.
#include <gtest/gtest.h>

#include "VillainSeekingTestSupport.h"
#include "game/objects/KRElementObject.h"

namespace {

using AI = KRArtificialIntelligence;

class KRArtificialMalignitySuspiciousTest : public VillainSeekingTest {
protected:
    // State 4 is the suspicious state that the tests of this class start from; the substate picks
    // the situation within it.
    SearchingVillain* Suspect(KRsubstate substate, float x = 100, float y = 100) {
        return Seeker(4, substate, x, y);
    }
    // The direction of the villain's last queued turn; 99 for none.
    uint32_t LastTurn(const KRElement* v) const {
        // The whole queue is walked and later turns overwrite earlier ones, so after several
        // expiries the newest turn is the one returned.
        uint32_t direction = 99;
        for (KRSequenceElement* element : Queue())
            if (element->mpSubject == v && element->meCommand == 29) direction = element->mulValue;
        return direction;
    }
    KRElementObject* Card(float x, float value) {
        auto* card = Make<KRElementObject>();
        card->mpSprite->SetPositionMap(QLGeoPoint2D(x, 300));
        card->mpSprite->mpSector = &mSector;
        card->mpSprite->ComputePositionAll();
        // The trail value gives the card its place in the trail. It is independent of the
        // position, so walking order and distance can be told apart.
        card->mfTrailValue = value;
        return card;
    }
};

TEST_F(KRArtificialMalignitySuspiciousTest, SevenLooksBackAndForthThenBackToDuty) {
    SearchingVillain* v = Suspect(79);
    v->mubLookAroundCounter = 7;
    v->mubLookDirection = 3;
    // Each expiry turns him by 8 directions, from 3 to 11 and back, so even steps look to 11 and
    // odd ones to 3. The next look is due after a random 10 to 19.
    for (int step = 0; step < 7; ++step) {
        Expire(v);
        EXPECT_EQ(v->mulAIState, 4u) << step;
        EXPECT_EQ(v->mubLookDirection, step % 2 == 0 ? 11 : 3) << step;
        EXPECT_EQ(LastTurn(v), v->mubLookDirection) << step;
        EXPECT_GE(Timer(v), 10u) << step;
        EXPECT_LE(Timer(v), 19u) << step;
    }
    EXPECT_EQ(v->mubLookAroundCounter, 0);
    // The counter reached 0 with the seventh look but he was still suspicious; it takes one more
    // expiry to send him back to duty.
    Expire(v);
    EXPECT_EQ(v->mulAIState, 2u);
}

TEST_F(KRArtificialMalignitySuspiciousTest, WatchPointsArePickedAQuarterOfTheTimeAtFirstAndTheOddsStopAtCertainty) {
    SearchingVillain* v = Suspect(116);
    v->mpointWatch[0] = QLGeoPoint2D(100, 400);
    v->mubWatchPointCount = 1;
    // With no increment the probability stays at 0, so what is measured is the fixed base chance
    // alone.
    v->muwWatchIncrement = 0;
    int picked = 0;
    const int tries = 4000;
    for (int i = 0; i < tries; ++i) {
        // Both are set again in every round: the counter so that the look-around never runs out,
        // and the direction to 99 so that a pick can be noticed.
        v->mubLookAroundCounter = 5;
        v->mubLastWatchDirection = 99;
        Expire(v);
        if (v->mubLastWatchDirection != 99) ++picked;
        EXPECT_EQ(v->muwWatchProbability, 0);
    }
    // The base chance is 2048 of 8192, a quarter. Over 4000 tries the spread is about 0.007, so a
    // tolerance of 0.03 leaves more than four times that before chance alone fails the test.
    EXPECT_NEAR(static_cast<double>(picked) / tries, 2048.0 / 8192.0, 0.03);
    EXPECT_EQ(Timer(v), 10u);
    v->muwWatchIncrement = 5000;
    // The first expiry gives 0 + 5000. The second would give 10000 and is held at 8192, where the
    // odds are certain, and the third stays there.
    for (uint16_t expected : {5000, 8192, 8192}) {
        v->mubLookAroundCounter = 5;
        Expire(v);
        EXPECT_EQ(v->muwWatchProbability, expected);
    }
}

TEST_F(KRArtificialMalignitySuspiciousTest, WithoutWatchPointsTheWatchOnlyRaisesTheOdds) {
    SearchingVillain* v = Suspect(116);
    v->mubWatchPointCount = 0;
    v->muwWatchIncrement = 100;
    v->mubLastWatchDirection = 99;
    for (int i = 0; i < 50; ++i) {
        v->mubLookAroundCounter = 5;
        Expire(v);
    }
    // 50 expiries of 100 each add up to 5000. With no point to pick, the direction keeps its 99
    // and the substate does not change.
    EXPECT_EQ(v->muwWatchProbability, 5000);
    EXPECT_EQ(v->mubLastWatchDirection, 99);
    EXPECT_EQ(Timer(v), 10u);
    EXPECT_EQ(v->mulSubstate, 116u);
}

TEST_F(KRArtificialMalignitySuspiciousTest, AnOlderHintChangesNothingAndAnEqualOneIsTaken) {
    // Frame 19 is one older than the hint he already has and is dropped. Frame 20 is equal and
    // counts as news, so he takes its place as his interest and sets out for it.
    for (uint32_t frame : {19u, 20u}) {
        SearchingVillain* v = Suspect(79);
        v->mulHintFrame = 20;
        v->mposInterest = Where(200, 200);
        KRStimulus hint(44, KRStimulus::kHint);
        hint.mhint.mposition = Where(700, 600);
        hint.mhint.mulFrame = frame;
        v->Think(hint);
        EXPECT_EQ(v->mposInterest.mfX, frame == 20 ? 700.0f : 200.0f) << frame;
        EXPECT_EQ(v->mulHintFrame, 20u);
        EXPECT_EQ(v->mposGotoTarget.mfX, frame == 20 ? 700.0f : 0.0f) << frame;
    }
}

TEST_F(KRArtificialMalignitySuspiciousTest, TheMonkeyFleesWhenTheCartridgesReachThree) {
    // Two shots go from 5 to 4 and from 4 to 3. The monkey must stay for the first and flee on the
    // second, and the single entry in its list shows that it was told just once.
    SearchingVillain* v = Suspect(112);
    TestMonkey* monkey = Monkey(300, 100);
    v->mbMonkeyFlag = 1;
    v->mubCartridgesLeft = 5;
    Think(v, 6);
    EXPECT_EQ(v->mubCartridgesLeft, 4);
    EXPECT_TRUE(monkey->mFled.empty());
    EXPECT_EQ(CommandsOf(v), std::vector<uint32_t>{50});
    Think(v, 6);
    EXPECT_EQ(v->mubCartridgesLeft, 3);
    EXPECT_EQ(monkey->mFled, std::vector<bool>{false});
    // Out of cartridges he only watches it.
    v->mubCartridgesLeft = 0;
    Think(v, 6);
    EXPECT_EQ(v->mulSubstate, 113u);
    EXPECT_EQ(Timer(v), 200u);
}

TEST_F(KRArtificialMalignitySuspiciousTest, ACharmedVillainCannotFallInLoveAgain) {
    PlacedCharacter* woman = Character(600, 300);
    // In 97 to 101 the second charm leaves state and substate alone and starts no walk. Only 102
    // answers it, by going over to state 3.
    for (KRsubstate s : {97u, 98u, 99u, 100u, 101u, 102u}) {
        SearchingVillain* v = Suspect(s);
        v->mpCounterpart = woman;
        Think(v, 35, woman);
        if (s == 102) {
            EXPECT_EQ(v->mulAIState, 3u);
            EXPECT_EQ(v->mulSubstate, 26u);
        } else {
            EXPECT_EQ(v->mulAIState, 4u) << s;
            EXPECT_EQ(v->mulSubstate, s) << s;
            EXPECT_EQ(v->mbGotoPending, 0) << s;
        }
    }
}

// A charmed villain gathers the comrades who watch with him (99): with one
// beside him he stays at alert 1 and his suspicion ramp, high from the
// sight of her, is cleared for the watch.
TEST_F(KRArtificialMalignitySuspiciousTest, GatheringWatchersClearsTheSuspicionRamp) {
    const uint16_t radius = AI::muwStandardViewPolygonRadius;
    // The radius is static, so it is narrowed for this test and put back at the end.
    AI::muwStandardViewPolygonRadius = 300;
    for (bool comrade : {true, false}) {
        SearchingVillain* v = Suspect(99);
        v->mView.muwMaxRadius = 1000;
        // The comrade stands about 51 from him, well inside the radius of 300, and is on duty in
        // state 2.
        if (comrade) Seeker(2, 128, 150, 110);
        v->SetAlertStatus(1, false);
        v->muwSuspectLevels[AI::kSuspicionRamp] = 4000;
        Expire(v);
        EXPECT_EQ(v->mulSubstate, 100u) << comrade;
        // The list of watchers contains the villain himself, so it holds 2 with the comrade and 1
        // without. Both rounds go on to substate 100; only the one with company clears the ramp.
        EXPECT_EQ(v->mlistUs.Count(), comrade ? 2 : 1);
        EXPECT_EQ(v->mulAlertStatus, 1u);
        EXPECT_EQ(v->muwSuspectLevels[AI::kSuspicionRamp], comrade ? 0u : 4000u);
        // Nobody is removed between the rounds, so state 0 keeps the first round's NPCs from being
        // gathered in the second.
        for (KRElementActorNPC* npc : mpEngine->mlistNPC) npc->mulAIState = 0;
    }
    AI::muwStandardViewPolygonRadius = radius;
}

TEST_F(KRArtificialMalignitySuspiciousTest, TheCardTrailIsWalkedInTrailOrderBothWays) {
    for (uint8_t direction : {1, 0}) {
        SearchingVillain* v = Suspect(103);
        KRElementObject* cards[3] = {Card(200, 0), Card(300, 10), Card(400, 20)};
        for (KRElementObject* card : cards) v->InsertSeenCard(card);
        v->mbTrailDirection = direction;
        // Five is more than the trail has left, so it is the end of the trail that stops him and
        // not the count.
        v->mubCardsToFollow = 5;
        // He starts at the end he walks away from: value 0 when the direction is 1, value 20 when
        // it is 0. The first card is not walked to again, which leaves two targets out of three
        // cards.
        KRElementObject* first = direction != 0 ? cards[0] : cards[2];
        v->mpStimulusSource = first;
        std::vector<float> walked;
        for (int step = 0; step < 3; ++step) {
            v->mubLookAroundCounter = 0;
            Expire(v);
            // The third expiry finds no further card, so he does not start to walk and the loop
            // ends before a third target is noted.
            if (v->mulAIState != 3) break;
            walked.push_back(v->mposGotoTarget.mfX);
            EXPECT_EQ(v->mulSubstate, 30u);
            // He reaches the card and looks around it.
            Think(v, 4);
            EXPECT_EQ(v->mulSubstate, 103u);
        }
        EXPECT_EQ(walked, direction != 0 ? (std::vector<float>{300, 400}) : (std::vector<float>{300, 200}));
        // At the trail's end he wonders who dropped them, then searches.
        EXPECT_EQ(v->mulSubstate, 104u);
        EXPECT_EQ(v->mubLookAroundCounter, 4);
        v->mubLookAroundCounter = 0;
        Expire(v);
        ASSERT_EQ(v->mSearches.size(), 1u);
        EXPECT_EQ(v->mSearches[0].radius, 200);
        EXPECT_EQ(v->mSearches[0].flags, 6);
    }
}

TEST_F(KRArtificialMalignitySuspiciousTest, WithNoCardsLeftToFollowHeGoesStraightToTheLast) {
    SearchingVillain* v = Suspect(103);
    KRElementObject* cards[3] = {Card(200, 0), Card(300, 10), Card(400, 20)};
    for (KRElementObject* card : cards) v->InsertSeenCard(card);
    v->mbTrailDirection = 1;
    v->mubCardsToFollow = 0;
    v->mpStimulusSource = cards[0];
    // The count is already 0, so the card in the middle is skipped: he heads for the last one in
    // his direction, and the list of seen cards is given up.
    Expire(v);
    EXPECT_EQ(v->mulSubstate, 33u);
    EXPECT_EQ(v->mpStimulusSource, cards[2]);
    EXPECT_TRUE(v->mlistSeenCards.IsEmpty());
}

TEST_F(KRArtificialMalignitySuspiciousTest, TheCountsEndByWhatTheSubstateWaitsFor) {
    struct Case {
        KRsubstate from;
        KRaIState state;
        KRsubstate substate;
        uint16_t radius;  // of the search started; 0 for none
    };
    // The first three start a search around the interest and stay in their substate, 118 falls
    // back to the plain look-around 79, and the rest end on duty in 2 and 128.
    for (const Case& c : {Case{83, 4, 83, 300}, Case{108, 4, 108, 200}, Case{115, 4, 115, 200},
                          Case{118, 4, 79, 0}, Case{117, 2, 128, 0}, Case{79, 2, 128, 0},
                          // A comrade, object, gun or target gone: back to duty.
                          Case{84, 2, 128, 0}, Case{87, 2, 128, 0}, Case{94, 2, 128, 0}, Case{95, 2, 128, 0},
                          Case{97, 2, 128, 0}, Case{100, 2, 128, 0}, Case{103, 2, 128, 0}, Case{105, 2, 128, 0}}) {
        SearchingVillain* v = Suspect(c.from);
        v->mposInterest = Where(500, 500);
        Expire(v);
        EXPECT_EQ(v->mulAIState, c.state) << c.from;
        EXPECT_EQ(v->mulSubstate, c.substate) << c.from;
        EXPECT_EQ(v->mSearches.empty() ? 0 : v->mSearches[0].radius, c.radius) << c.from;
    }
}

TEST_F(KRArtificialMalignitySuspiciousTest, TheDrinkRaisesTheAlcoholInSinglePrecision) {
    struct Case {
        uint8_t hobby;
        uint8_t before;
        uint8_t after;
    };
    // 5 x 0.19999999 is just below 1 and truncates to 0, where a fifth would give 1.
    for (const Case& c : {Case{5, 0, 0}, Case{10, 0, 1}, Case{100, 90, 100}, Case{255, 0, 50}}) {
        // The profile is shared by the villains of this test, so it is changed before the drink is
        // taken.
        mProfile.maubHobbies[0] = c.hobby;
        SearchingVillain* v = Suspect(107);
        v->mubBloodAlcohol = c.before;
        Think(v, 6);
        EXPECT_EQ(v->mubBloodAlcohol, c.after) << int(c.hobby);
        EXPECT_EQ(v->mulAIState, 2u);
    }
}

}  // namespace
