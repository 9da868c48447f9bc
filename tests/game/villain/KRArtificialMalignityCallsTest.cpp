// Calls between villains: the hint's time, the hey call in a building,
// the look-there call sent to comrades close by, and the answers to the
// questions of an alarm or of the villain's own think.
#include <gtest/gtest.h>

#include <string>

#include "VillainDutyTestSupport.h"
#include "game/objects/KRElementObject.h"
#include "game/spatial/KRSectorBuilding.h"

namespace {

using AI = KRArtificialIntelligence;

class KRArtificialMalignityCallsTest : public VillainDutyTest {};

TEST_F(KRArtificialMalignityCallsTest, AHintAsNewAsTheLastIsTakenAndAnOlderOneIsDropped) {
    TestVillain* v = Guard(100, 100);
    // The last hint's frame is 100. A hint of frame 100 still counts, one of 99 does not, and one
    // of 101 does, so of two hints in the same frame the later call wins.
    v->mulHintFrame = 100;
    KRhint hint{Where(300, 100), 100, nullptr, 1, 8};
    v->CallHintStandardProcedure(hint);
    EXPECT_EQ(v->mposInterest.mfX, 300.0f);
    hint.mposition = Where(500, 100);
    hint.mulFrame = 99;
    v->CallHintStandardProcedure(hint);
    EXPECT_EQ(v->mposInterest.mfX, 300.0f);
    // A dropped hint must leave the frame alone as well as the place. Were 99 stored, hints older
    // than the one he follows would get through afterwards.
    EXPECT_EQ(v->mulHintFrame, 100u);
    hint.mulFrame = 101;
    v->CallHintStandardProcedure(hint);
    EXPECT_EQ(v->mposInterest.mfX, 500.0f);
    EXPECT_EQ(v->mulHintFrame, 101u);
}

TEST_F(KRArtificialMalignityCallsTest, AHeyCallInABuildingTakesItsFirstPointOrNoneWhenItHasNone) {
    KRSectorBuilding house;
    KRSectorBuilding other;
    TestVillain* v = Guard(100, 100);
    TestVillain* caller = Guard(120, 100);
    v->mpSprite->mpSector = &house;
    v->mpBuilding = &house;
    // A target from before, so that the null expected below shows the call clearing it and not
    // merely leaving it unset.
    v->mpHouseTargetBuilding = &other;
    v->CallHeyStandardProcedure(caller);
    EXPECT_EQ(v->mulAIState, 3u);
    EXPECT_EQ(v->mulSubstate, 62u);
    EXPECT_EQ(v->mpComradeOfInterest, caller);
    EXPECT_EQ(v->mpHouseTargetBuilding, nullptr) << "no point to take";
    EXPECT_EQ(Timer(v), 10u);

    // With two points in the list, 130 rather than 150 shows that the first is taken.
    house.mlistPoints.InsertLast(Where(130, 140));
    house.mlistPoints.InsertLast(Where(150, 140));
    v->CallHeyStandardProcedure(caller);
    EXPECT_EQ(v->mpHouseTargetBuilding, &house);
    EXPECT_EQ(v->mposHouseTarget.mfX, 130.0f);
    // The houses live on the stack, so the sprite's sector and the villain's building are put back
    // before they are destroyed.
    v->mpSprite->mpSector = &mSector;
    v->mpBuilding = nullptr;
}

TEST_F(KRArtificialMalignityCallsTest, LookThereReachesCalmComradesWithin100InSpaceWhateverIsBetween) {
    struct Case {
        float x, y, z;
        KRaIState state;
        bool called;
    };
    TestVillain* v = Guard(100, 100);
    v->mpSprite->mPosition3D = QLGeoVector3D(0, 0, 0);
    // The height counts: (50, 0, 80) is about 94 away and is reached, (0, 0, 101) is not. The
    // limit itself is outside, as 99 is called and 100 is not. The last two stand only 30 away,
    // but states 3 and 4 are no longer calm.
    const std::vector<Case> cases = {{50, 0, 80, 2, true},  {0, 60, 60, 1, true},   {0, 0, 101, 1, false},
                                     {99, 0, 0, 2, true},   {100, 0, 0, 2, false},  {30, 0, 0, 3, false},
                                     {30, 0, 0, 4, false}};
    std::vector<TestVillain*> comrades;
    for (const Case& c : cases) {
        // All are made at one map position and only their position in space is changed, so the
        // outcome hangs on that and on the state.
        TestVillain* comrade = Guard(200, 200);
        comrade->mulAIState = c.state;
        comrade->mulSubstate = c.state == 2 ? 128 : 6;
        comrade->mpSprite->mPosition3D = QLGeoVector3D(c.x, c.y, c.z);
        comrades.push_back(comrade);
    }
    v->HeyFolksLookThere(Where(400, 100));
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::string at = std::to_string(c.x) + ", " + std::to_string(c.y) + ", " + std::to_string(c.z);
        // The whole list is compared, so a comrade called twice would fail too.
        EXPECT_EQ(comrades[i]->mThought == std::vector<uint32_t>{46}, c.called) << at;
        if (!c.called) continue;
        EXPECT_EQ(comrades[i]->mulAIState, 4u) << at;
        EXPECT_EQ(comrades[i]->mulSubstate, 118u) << at;
        EXPECT_EQ(comrades[i]->mposInterest.mfX, 400.0f) << at;
    }
    // At distance 0 from himself he is within reach, so the call has to leave out the caller.
    EXPECT_TRUE(v->mThought.empty()) << "not himself";
}

TEST_F(KRArtificialMalignityCallsTest, QuestionsAreAnsweredByDrinkPlaceAndTraits) {
    // Y yes, N no, ? a draw; questions 0 to 17.
    struct Case {
        const char* who;
        uint8_t alcohol;
        bool alarm;
        // The place in the string is the question's number: in the first row the Y at index 8 is
        // the answer to question 8.
        const char* answers;
    };
    // The two drunk rows are equal: with 60 of alcohol it makes no difference who asks. Sober, the
    // alarm gets a yes to many questions that his own think does not.
    for (const Case& c : {Case{"sober, asked by his think", 0, false, "NNNNNNNNYNNNNYN?YN"},
                          Case{"sober, asked by the alarm", 0, true, "NYNNNNYYYYNYYYYYYN"},
                          Case{"drunk, asked by his think", 60, false, "NNNYYNNNNNYNNNNNYY"},
                          Case{"drunk, asked by the alarm", 60, true, "NNNYYNNNNNYNNNNNYY"}}) {
        for (KRquestion q = 0; q <= 17; ++q) {
            if (c.answers[q] == '?') continue;
            // A new villain for each question, since an answer can change him: question 8 starts a
            // cooldown.
            TestVillain* v = Guard(100, 100);
            // Indoors, with a task above the new one, on duty.
            v->mbShown = 0;
            v->mubBloodAlcohol = c.alcohol;
            v->mubIQ = 95;
            v->mubStress = 95;
            v->mubHobby = 40;
            v->muwTaskPriority = 9;
            v->muwNewTaskPriority = 5;
            mProfile.maubHobbies[0] = 0;
            mProfile.maubHobbies[1] = 0;
            mProfile.maubHobbies[2] = 60;
            mProfile.maubHobbies[3] = 40;
            mProfile.maubHobbies[4] = 60;
            mProfile.maubHobbies[5] = 40;
            mProfile.maubHobbies[6] = 60;
            EXPECT_EQ(v->AnswerQuestion(q, c.alarm), c.answers[q] == 'Y') << c.who << ", question " << q;
        }
    }
}

// Asked by the alarm about a target that is an object (the scarecrow),
// questions 11 and 12 go by the hobby and the IQ: a home-lover says no, any
// other only when dull; about a man, by the hobby alone.
TEST_F(KRArtificialMalignityCallsTest, QuestionsElevenAndTwelveAboutAnObjectGoByHobbyAndIQ) {
    struct Case {
        bool object;
        uint8_t hobby, iq;
        bool yes;
    };
    // The second and third cases set the limit for dull: IQ 19 says yes, 20 no. The first shows
    // that the hobby outweighs even an IQ of 10, and the fourth that about a man an IQ of 95 does
    // not hinder a yes.
    for (const Case& c : {Case{true, 60, 10, false}, Case{true, 40, 19, true}, Case{true, 40, 20, false},
                          Case{false, 40, 95, true}, Case{false, 60, 10, false}}) {
        TestVillain* v = Guard(100, 100);
        auto* object = Make<Placed<KRElementObject>>(KRelementTypeObject);
        // The cast gives both branches of the conditional a common type. The man is only created
        // in the cases that need him.
        v->mpCounterpart = c.object ? static_cast<KRElement*>(object) : Character(300, 100);
        v->mubHobby = c.hobby;
        v->mubIQ = c.iq;
        for (KRquestion q : {11u, 12u})
            EXPECT_EQ(v->AnswerQuestion(q, true), c.yes)
                << (c.object ? "object" : "man") << " hobby " << int(c.hobby) << " IQ " << int(c.iq) << " q " << q;
        // Takes the man of this case off the engine's list, so that the next case starts without
        // him.
        mpEngine->mlistPC.Destroy();
    }
}

TEST_F(KRArtificialMalignityCallsTest, Question8WithinTheCooldownIsNoAndTheFirstStartsIt) {
    struct Case {
        uint16_t houseOrder;
        bool first;
    };
    for (const Case& c : {Case{0, true}, Case{1, false}}) {
        TestVillain* v = Guard(100, 100);
        v->mbShown = 0;
        v->muwHouseOrder = c.houseOrder;
        EXPECT_EQ(v->AnswerQuestion(8, false), c.first) << c.houseOrder;
        // A no starts the cooldown just as a yes does, and the house order is used up in either
        // case.
        EXPECT_EQ(v->muwQuestionCooldown, 20);
        EXPECT_EQ(v->muwHouseOrder, 0);
        // The order is 0 by now, as in the case that was answered yes, so this no comes from the
        // cooldown.
        EXPECT_FALSE(v->AnswerQuestion(8, false)) << c.houseOrder;
    }
}

}  // namespace
