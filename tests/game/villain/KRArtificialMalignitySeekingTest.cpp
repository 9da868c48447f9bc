// The seeking villain's perceptions, calls, failed moves and finished
// actions: what he ignores on his way to a Gatling gun, whom he follows
// when a suspect slips away, the squad's gaze and the trail order.
#include <gtest/gtest.h>

#include "VillainSeekingTestSupport.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRPowderMark.h"

namespace {

class KRArtificialMalignitySeekingTest : public VillainSeekingTest {
protected:
    TestVillain* Seeker(KRsubstate substate, float x = 100, float y = 100) {
        return VillainSeekingTest::Seeker(3, substate, x, y);
    }
};

TEST_F(KRArtificialMalignitySeekingTest, OnHisWayToAGatlingGunMostPerceptionsAndOrdersAreIgnored) {
    PlacedCharacter* pellam = Character(300, 100);
    for (uint32_t kind : {0u, 11u, 23u, 36u, 39u, 41u, 42u, 44u}) {
        TestVillain* v = Seeker(55);
        KRStimulus stimulus(kind, KRStimulus::kElement);
        stimulus.mpElement = kind == 0 ? pellam : nullptr;
        if (kind == 44) {
            stimulus.mulPayloadType = KRStimulus::kHint;
            stimulus.mhint.mposition = Where(600, 600);
            stimulus.mhint.mulFrame = 5;
        }
        v->Think(stimulus);
        EXPECT_EQ(v->mulAIState, 3u) << kind;
        EXPECT_EQ(v->mulSubstate, 55u) << kind;
        EXPECT_EQ(v->mbGeneralTimer, 0) << kind;
        EXPECT_EQ(v->mulHintFrame, 0u) << kind;
        EXPECT_TRUE(CommandsOf(v).empty()) << kind;
    }
    // Elsewhere the same orders are taken.
    TestVillain* trail = Seeker(14);
    Think(trail, 41);
    EXPECT_EQ(trail->mulSubstate, 48u);
    EXPECT_EQ(Timer(trail), 30u);
    TestVillain* back = Seeker(14);
    Think(back, 42);
    EXPECT_EQ(back->mulAIState, 2u);
}

TEST_F(KRArtificialMalignitySeekingTest, LosingASuspectWhileAnotherIsInSightSendsHimToTheOther) {
    PlacedCharacter* lost = Character(300, 100);
    PlacedCharacter* other = Character(500, 400);
    TestVillain* v = Seeker(15);
    v->mulAwareness = 1;  // not alarmed: a sighting is looked into
    // Both are in sight; then the detection pass loses the first.
    for (PlacedCharacter* seen : {lost, other}) v->UpdateDetection(static_cast<uint8_t>(seen->GetListIndex()), 1);
    v->UpdateDetection(static_cast<uint8_t>(lost->GetListIndex()), 0);
    EXPECT_EQ(v->mposGotoTarget.mfX, 500.0f);
    EXPECT_EQ(v->mposGotoTarget.mfY, 400.0f);
    EXPECT_EQ(v->mulSubstate, 15u) << "he goes on with what he was doing";
    EXPECT_EQ(v->mpLostTarget, nullptr);
}

// Seen up ahead by the detection pass, the suspect slips behind the
// villain: he goes to where he saw him last, not where he is.
TEST_F(KRArtificialMalignitySeekingTest, LosingTheOnlySuspectTakesHimToItsLastKnownPlace) {
    PlacedCharacter* lost = Character(100, 40);
    for (KRsubstate from : {15u, 26u}) {
        lost->mpSprite->SetPositionMap(QLGeoPoint2D(100, 40));
        lost->mpSprite->ComputePositionAll();
        TestVillain* v = Seeker(from);
        v->mulAwareness = 1;  // not alarmed, and outdoors he only glances
        v->mubHobby = 100;
        v->mView.muwConeRadius = v->mView.muwRadius = 300;
        v->mulAlertStatus = 1;
        v->RefreshView();
        v->RefreshDetection();
        ASSERT_NE(v->DetectionOf(0), 0) << from;
        lost->mpSprite->SetPositionMap(QLGeoPoint2D(100, 200));
        lost->mpSprite->ComputePositionAll();
        v->RefreshDetection();
        ASSERT_EQ(v->DetectionOf(0), 0) << from;
        EXPECT_EQ(v->mulSubstate, from == 26 ? 27u : 14u);
        EXPECT_EQ(v->mposInterest.mfY, 40.0f);
        EXPECT_EQ(v->mposGotoTarget.mfY, 40.0f);
        EXPECT_EQ(v->mpLostTarget, lost);
        EXPECT_EQ(v->mbSeekingLostTarget, 1);
        v->mulAIState = 0;
    }
}

TEST_F(KRArtificialMalignitySeekingTest, AFailedMoveGoesBySubstate) {
    // In 36-43 he thinks as if he had arrived.
    TestVillain* v = Seeker(36);
    Think(v, 5);
    ASSERT_GE(v->mThought.size(), 2u);
    EXPECT_EQ(v->mThought[1], 4u);
    EXPECT_EQ(v->mulAIState, 2u) << "at the caller who is gone he goes back to duty";

    PlacedCharacter* woman = Character(300, 100);
    struct Case {
        KRsubstate from;
        KRaIState state;
        KRsubstate substate;
        uint32_t timer;
    };
    for (const Case& c : {Case{26, 4, 97, 10}, Case{27, 4, 102, 100}, Case{9, 2, 128, 0}}) {
        TestVillain* s = Seeker(c.from);
        s->mpCounterpart = woman;
        Think(s, 5);
        EXPECT_EQ(s->mulAIState, c.state) << c.from;
        EXPECT_EQ(s->mulSubstate, c.substate) << c.from;
        if (c.timer != 0) { EXPECT_EQ(Timer(s), c.timer) << c.from; }
    }
}

TEST_F(KRArtificialMalignitySeekingTest, ANoiseAtVolumeZeroIsStillHeard) {
    TestVillain* v = Seeker(16);
    v->muwTaskPriority = 0;
    Hear(v, 0, 0, Where(600, 500));
    EXPECT_EQ(v->mposInterest.mfX, 600.0f) << "the hearing procedure took the noise";
}

TEST_F(KRArtificialMalignitySeekingTest, AFormedSquadLooksAtItsLeaderAndHeAtTheNextOne) {
    TestVillain* leader = Seeker(14);
    TestVillain* a = Seeker(14, 200, 100);
    TestVillain* b = Seeker(14, 300, 100);
    for (TestVillain* member : {a, leader, b}) leader->mlistUs.InsertLast(member);
    Think(leader, 40);
    EXPECT_EQ(leader->mulSubstate, 40u);
    EXPECT_EQ(leader->muwTaskPriority, 9);
    EXPECT_EQ(Timer(leader), 45u);
    EXPECT_EQ(leader->mpComradeOfInterest, b);
    for (TestVillain* member : {a, b}) EXPECT_EQ(member->mslViewConeType, 7);
    // The last of the list turns to the first.
    leader->mlistUs.Destroy();
    for (TestVillain* member : {a, b, leader}) leader->mlistUs.InsertLast(member);
    Think(leader, 40);
    EXPECT_EQ(leader->mpComradeOfInterest, a);
}

TEST_F(KRArtificialMalignitySeekingTest, AHintInTheInformantsSubstatesIsTakenAndAnOlderOneElsewhereIsNot) {
    TestVillain* informant = Seeker(211, 200, 100);
    for (uint8_t flag : {0, 1}) {
        TestVillain* v = Seeker(57);
        KRStimulus hint(44, KRStimulus::kHint);
        hint.mhint.mposition = Where(700, 700);
        hint.mhint.mulFrame = 9;
        hint.mhint.mpInformant = informant;
        hint.mhint.mbFlag = flag;
        v->Think(hint);
        EXPECT_EQ(v->mulSubstate, flag != 0 ? 60u : 59u);
        EXPECT_EQ(v->mposInterest.mfX, 700.0f);
        EXPECT_EQ(v->mulHintFrame, 9u);
        EXPECT_EQ(v->mpComradeOfInterest, informant);
        EXPECT_EQ(Timer(v), 30u);
    }
    TestVillain* v = Seeker(14);
    v->mulHintFrame = 10;
    KRStimulus older(44, KRStimulus::kHint);
    older.mhint.mposition = Where(700, 700);
    older.mhint.mulFrame = 9;
    v->Think(older);
    EXPECT_EQ(v->mulHintFrame, 10u);
    EXPECT_NE(v->mposInterest.mfX, 700.0f);
}

TEST_F(KRArtificialMalignitySeekingTest, AnAssignedHorseIsWalkedToAndWithoutOneTheWalkGoesOn) {
    TestVillain* v = Seeker(14);
    TestVillain* horse = At(400, 300);
    Think(v, 45, horse);
    EXPECT_EQ(v->mulSubstate, 68u);
    EXPECT_EQ(v->mpKeptActor, horse);
    EXPECT_EQ(v->mposGotoTarget.mfX, 400.0f);
    EXPECT_EQ(v->muwGotoFlags, 1);
    TestVillain* w = Seeker(14);
    Think(w, 45);
    EXPECT_NE(w->mulSubstate, 68u) << "the kept walk is taken up again";
    EXPECT_EQ(w->mpKeptActor, nullptr);
}

// At the burning trail, his stamping done (74), he cuts it where he stands:
// his mark and the two laid before it are out, the trail is interrupted,
// and he searches around.
TEST_F(KRArtificialMalignitySeekingTest, HisStampingCutsTheTrailAtHisMarkAndTheTwoBefore) {
    KRPowderMark trail;
    for (int i = 0; i < 6; ++i) {
        auto* mark = new KRPowderMark::Mark;
        mark->mwIndex = static_cast<int16_t>(i);
        mark->muwState = i < 5 ? 0 : 2;
        trail.mlistMarks.InsertLast(mark);
    }
    KRPowderMark::mpPowderMark = &trail;
    auto* v = static_cast<SearchingVillain*>(Seeker(74));
    v->mpPowderInfo = trail.mlistMarks[3];
    Think(v, 6);
    std::vector<uint16_t> states;
    for (const KRPowderMark::Mark* mark : trail.mlistMarks) states.push_back(mark->muwState);
    EXPECT_EQ(states, (std::vector<uint16_t>{0, 4, 4, 4, 0, 2}));
    EXPECT_EQ(trail.mbInterrupted, 1);
    ASSERT_EQ(v->mSearches.size(), 1u);
    EXPECT_EQ(v->mSearches[0].radius, 400);
    KRPowderMark::mpPowderMark = nullptr;
}

// A guard who goes to look at the scarecrow he glimpsed (15) and makes it
// out (kind 22) says it was a trick and takes his overview without it.
TEST_F(KRArtificialMalignitySeekingTest, AScarecrowGoneToAndMadeOutIsATrick) {
    auto* scarecrow = Make<Placed<KRElementObject>>(KRelementTypeObject);
    scarecrow->mpSprite->SetPositionMap(QLGeoPoint2D(300, 100));
    scarecrow->mpSprite->mpSector = &mSector;
    scarecrow->mpSprite->ComputePositionAll();
    TestVillain* v = VillainSeekingTest::Seeker(2, 128);
    // Set once the brains are made: each one made forgets it.
    KRArtificialIntelligence::mpTheScareCrow = scarecrow;
    v->mulAwareness = 2;
    v->mubHobby = 20;
    // The detection pass catches sight of it, the index past the characters.
    v->UpdateDetection(static_cast<uint8_t>(mpEngine->mlistPC.Count()), 1);
    ASSERT_EQ(v->mulSubstate, 15u);
    ASSERT_EQ(v->mpCounterpart, scarecrow);
    Think(v, 22);
    EXPECT_EQ(v->muwSuspectLevels[2], 8192u);
    EXPECT_TRUE(v->mlistThem.IsEmpty()) << "seen, but made out: no enemy in the overview";
    EXPECT_EQ(v->mulCurrentRemark, KRremarkItsATrick);
    EXPECT_EQ(v->mulAIState, 10u);
    EXPECT_EQ(v->mulSubstate, 167u);
    KRArtificialIntelligence::mpTheScareCrow = nullptr;
}

}  // namespace
