// The gunpowder trail: laying marks, the light spot's dwell, the flame
// along the links and across a crossing, its frames, the cut, the points
// the villains read, lighting a mark it has not, and a save mid-burn.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "LogCapture.h"
#include "actors/PipelineTestSupport.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRPowderMark.h"
#include "game/sprite/KRSprite.h"
#include "geometry/QLGeoBoundingBox2D.h"

namespace {

// Lays powder marks, lights them and steps the flame by hand, comparing the marks' states after
// each stage. A state of 0 is a live mark, 1 to 3 are the flame's frames and 4 is burnt. Line lays
// the marks, Start or a long enough run of BurnTest lights one, and each Hourglass call is one
// tick that moves the flame on while mbBurning is set. Every test begins with a fresh trail, and
// those that run several cases replace it between them.
class KRPowderMarkTest : public PipelineTest {
protected:
    void SetUp() override {
        PipelineTest::SetUp();
        mpTrail = std::make_unique<KRPowderMark>();
    }
    void TearDown() override {
        // The trail can point at a keg held by the engine, so it is released before the base
        // fixture is torn down.
        mpTrail.reset();
        PipelineTest::TearDown();
    }
    // Live marks every `step` along a line from the start.
    void Line(float x, float y, float dx, float dy, int count) {
        for (int i = 0; i < count; ++i)
            mpTrail->AddPowderMark(QLGeoPoint3D(x + dx * i, y + dy * i, 0.0f), nullptr, 0, true);
    }
    // One number per mark in laying order, so a whole trail can be compared with a short list.
    std::vector<uint16_t> States() const {
        std::vector<uint16_t> states;
        for (const KRPowderMark::Mark* mark : mpTrail->mlistMarks) states.push_back(mark->muwState);
        return states;
    }
    void BurnOut() {
        // The limit of 1000 ticks keeps a flame that never dies from hanging the run; the checks
        // after it then fail instead.
        for (int tick = 0; tick < 1000 && mpTrail->mbBurning != 0; ++tick) mpTrail->Hourglass();
    }
    std::unique_ptr<KRPowderMark> mpTrail;
};

TEST_F(KRPowderMarkTest, AMarkIsJitteredByUpToTwoAndSeenFromAbove) {
    mpTrail->AddPowderMark(QLGeoPoint3D(100.0f, 200.0f, 30.0f), nullptr, 3, true);
    mpTrail->AddPowderMark(QLGeoPoint3D(100.0f, 200.0f, 0.0f), nullptr, 3, false);
    const KRPowderMark::Mark& mark = *mpTrail->mlistMarks[0];
    EXPECT_GE(mark.mPoint3D.x, 100.0f);
    EXPECT_LE(mark.mPoint3D.x, 102.0f);
    // The map point is the 3D point with its height taken off y: with height 30, a 3D y of 201 is
    // seen at 171.
    EXPECT_FLOAT_EQ(mark.mPoint.y, mark.mPoint3D.y - 30.0f);
    EXPECT_EQ(mark.muwLayer, 3);
    EXPECT_EQ(mpTrail->mlistMarks[1]->muwState, KRPowderMark::kStateBurnt) << "a mark laid not live";
    EXPECT_EQ(mpTrail->mlistMarks[1]->mwIndex, 1);
    EXPECT_EQ(mpTrail->muwEndMark, 1);
}

TEST_F(KRPowderMarkTest, TheLightSpotLightsAMarkAtTheTwentySecondTestOnIt) {
    Line(0.0f, 0.0f, 50.0f, 0.0f, 2);
    const QLGeoPoint2D first = mpTrail->mlistMarks[0]->mPoint;
    const QLGeoPoint2D second = mpTrail->mlistMarks[1]->mPoint;
    // The first test on a mark only selects it with a count of 0, and each later one adds 1. So 21
    // tests leave the count at 20, and the next one lights the mark and resets the count.
    for (int i = 0; i < 21; ++i) EXPECT_TRUE(mpTrail->BurnTest(first));
    EXPECT_EQ(mpTrail->mbBurning, 0) << "21 tests";
    EXPECT_FALSE(mpTrail->BurnTest(QLGeoPoint2D(500.0f, 500.0f))) << "a miss";
    EXPECT_EQ(mpTrail->muwDwellCount, 20) << "a miss keeps the count";
    EXPECT_TRUE(mpTrail->BurnTest(first));
    EXPECT_EQ(mpTrail->mbBurning, 1) << "the 22nd lights it";
    EXPECT_EQ(mpTrail->muwDwellCount, 0);

    KRPowderMark other;
    other.AddPowderMark(QLGeoPoint3D(0.0f, 0.0f, 0.0f), nullptr, 0, true);
    other.AddPowderMark(QLGeoPoint3D(50.0f, 0.0f, 0.0f), nullptr, 0, true);
    // These points come from the other trail, whose marks have their own jitter, so they may be a
    // little off this trail's marks and must still hit them.
    for (int i = 0; i < 15; ++i) other.BurnTest(first);
    other.BurnTest(second);
    EXPECT_EQ(other.mwDwellMark, 1);
    EXPECT_EQ(other.muwDwellCount, 0) << "another mark restarts the count";
}

TEST_F(KRPowderMarkTest, TheFlameRunsOneLinkPerTickCyclingItsFramesAndStopsAtABurntMark) {
    Line(0.0f, 0.0f, 5.0f, 0.0f, 8);
    mpTrail->mlistMarks[6]->muwState = KRPowderMark::kStateBurnt;
    mpTrail->Start(0);
    EXPECT_EQ(States(), (std::vector<uint16_t>{1, 0, 0, 0, 0, 0, 4, 0}));
    mpTrail->Hourglass();
    mpTrail->Hourglass();
    mpTrail->Hourglass();
    // Three ticks carry the flame from mark 0 to mark 3, each mark left behind turning burnt. The
    // frames shown on the way were 1, 2 and 3, so mark 3 begins again at 1.
    EXPECT_EQ(States(), (std::vector<uint16_t>{4, 4, 4, 1, 0, 0, 4, 0})) << "1, 2, 3, then 1 again";
    mpTrail->Hourglass();
    EXPECT_EQ(mpTrail->mlistMarks[4]->muwState, 2);
    BurnOut();
    // Mark 5 is the last to burn. Mark 6 was already burnt, so mark 7 behind it stays live.
    EXPECT_EQ(States(), (std::vector<uint16_t>{4, 4, 4, 4, 4, 4, 4, 0})) << "the burnt mark stops the flame";
    EXPECT_EQ(mpTrail->mbBurning, 0);
    EXPECT_EQ(mpTrail->muwFlameMark, 0);
}

TEST_F(KRPowderMarkTest, TheKegGoesOffOnlyWhenABurningMarkComesWithinTen) {
    struct Case {
        float nearest;  // x of the mark nearest the keg at x 100
        bool explodes;
    };
    // The limit itself is outside: a mark at 110 is exactly 10 from the keg and does nothing,
    // while 109.5 and 90.5 are both 9.5 away, one on each side.
    for (const Case c : {Case{110.0f, false}, Case{109.5f, true}, Case{90.5f, true}}) {
        mpTrail = std::make_unique<KRPowderMark>();
        auto* keg = new KRElementObject;
        keg->SetObjectType(5);
        keg->mbInPlay = 1;
        mpEngine->marrayElements.InsertLast(keg);
        keg->mpSprite->SetPositionMap(QLGeoPoint2D(100.0f, 100.0f));
        mpTrail->SetSourceObject(keg);
        const float step = c.nearest > 100.0f ? 5.0f : -5.0f;
        // Counting down lays the farthest mark first, so the fire runs towards the keg: for 109.5
        // the marks stand at 129.5, 124.5, 119.5, 114.5 and 109.5.
        for (int i = 4; i >= 0; --i) {
            mpTrail->AddPowderMark(QLGeoPoint3D(0.0f, 0.0f, 0.0f), nullptr, 0, true);
            // The point is overwritten because a jitter of up to 2 would blur a limit tested to
            // half a unit.
            mpTrail->mlistMarks[mpTrail->mlistMarks.Count() - 1]->mPoint = QLGeoPoint2D(c.nearest + step * i, 100.0f);
        }
        mpTrail->Start(0);
        BurnOut();
        // Going off shows in two ways: the trail lets go of its source object, and the keg changes
        // to animation 122.
        EXPECT_EQ(mpTrail->mpSourceObject == nullptr, c.explodes) << c.nearest;
        EXPECT_EQ(keg->GetObjectAnimation() == 122u, c.explodes) << c.nearest;
    }
}

TEST_F(KRPowderMarkTest, ALoopedTrailBurnsAcrossItsCrossing) {
    // Across, then a jump, then down through the first part: only the
    // crossing joins the two.
    Line(0.0f, 50.0f, 5.0f, 0.0f, 24);
    // This line runs from y 22.5 to 77.5 and passes between the marks at x 55 and x 60 of the
    // first. The fire enters it in the middle and has to spread to both ends for all 36 marks to
    // burn.
    Line(57.5f, 22.5f, 0.0f, 5.0f, 12);
    mpTrail->Start(0);
    BurnOut();
    for (uint16_t state : States()) EXPECT_EQ(state, KRPowderMark::kStateBurnt);

    KRPowderMark apart;
    apart.AddPowderMark(QLGeoPoint3D(0.0f, 0.0f, 0.0f), nullptr, 0, true);
    apart.AddPowderMark(QLGeoPoint3D(5.0f, 0.0f, 0.0f), nullptr, 0, true);
    apart.AddPowderMark(QLGeoPoint3D(100.0f, 0.0f, 0.0f), nullptr, 0, true);
    apart.AddPowderMark(QLGeoPoint3D(105.0f, 0.0f, 0.0f), nullptr, 0, true);
    apart.Start(0);
    for (int tick = 0; tick < 10; ++tick) apart.Hourglass();
    // The gap from x 5 to x 100 is too wide to pass, so ten ticks leave the far pair unlit.
    EXPECT_EQ(apart.mlistMarks[3]->muwState, 0) << "without a crossing the gap stops it";
}

TEST_F(KRPowderMarkTest, ACutBurnsTheMarkAndUpToTwoBeforeIt) {
    struct Case {
        uint16_t at;
        std::vector<uint16_t> states;
    };
    // A cut at 3 burns marks 1, 2 and 3; at 1 or 0 there are fewer marks before it to take. Index
    // 9 is past the end and burns nothing, though the trail still counts as interrupted.
    for (const Case& c : {Case{0, {4, 0, 0, 0}}, Case{1, {4, 4, 0, 0}}, Case{3, {0, 4, 4, 4}}, Case{9, {0, 0, 0, 0}}}) {
        mpTrail = std::make_unique<KRPowderMark>();
        Line(0.0f, 0.0f, 5.0f, 0.0f, 4);
        mpTrail->Interrupt(c.at);
        EXPECT_EQ(States(), c.states) << "cut at " << c.at;
        EXPECT_EQ(mpTrail->mbInterrupted, 1);
    }
}

TEST_F(KRPowderMarkTest, TheTraceIsGoneOnceOnlyTheStartMarksAreDrawn) {
    auto* keg = new KRElementObject;
    mpEngine->marrayElements.InsertLast(keg);
    keg->mpSprite->SetPositionMap(QLGeoPoint2D(100.0f, 100.0f));
    keg->mbInPlay = 1;
    mpTrail->SetSourceObject(keg);
    EXPECT_EQ(mpTrail->GetSourceObject(), keg);
    mpTrail->DropStartTrail(nullptr);
    EXPECT_EQ(mpTrail->mlistMarks.Count(), 0) << "no character, no start";

    // Laid not live, these marks are burnt from the start and have nothing to show. Drawing then
    // moves the end mark from the last one laid to the last visible one, which is why the answer
    // changes below.
    for (int i = 0; i < 10; ++i)
        mpTrail->AddPowderMark(QLGeoPoint3D(101.0f + i, 100.0f, 0.0f), nullptr, 0, false);
    EXPECT_TRUE(mpTrail->TraceExists()) << "before it is drawn the end mark is the last laid";
    mpTrail->RefreshMark(0, 1.0f, QLGeoBoundingBox2D(0.0f, 0.0f, 640.0f, 480.0f));
    EXPECT_FALSE(mpTrail->TraceExists());
    EXPECT_EQ(mpTrail->GetFlamePoint(), nullptr) << "not lit";
    ASSERT_NE(mpTrail->GetEndOfTracePoint(), nullptr);
}

TEST_F(KRPowderMarkTest, LightingAMarkTheTrailHasNotLightsNothing) {
    LogCapture log;
    Line(0.0f, 0.0f, 5.0f, 0.0f, 3);
    // With three marks, 3 is the first index past the end and 65535 the largest the type can hold.
    // Each is logged once and changes no mark.
    mpTrail->Start(3);
    mpTrail->Start(65535);
    EXPECT_EQ(mpTrail->mbBurning, 0);
    EXPECT_EQ(States(), (std::vector<uint16_t>{0, 0, 0}));
    EXPECT_EQ(log.Count("no mark"), 2u);
    KRPowderMark empty;
    empty.Start(0);
    empty.Hourglass();
    EXPECT_EQ(empty.mbBurning, 0);
}

TEST_F(KRPowderMarkTest, AClickPicksTheLatestVisibleMarkWithinTen) {
    Line(0.0f, 0.0f, 5.0f, 0.0f, 4);
    mpTrail->mlistMarks[3]->muwState = KRPowderMark::kStateBurnt;
    // Starts at a value no mark has, so the check below shows that IsFocused wrote it.
    uint16_t index = 99;
    EXPECT_TRUE(mpTrail->IsFocused(mpTrail->mlistMarks[3]->mPoint, index));
    EXPECT_EQ(index, 2) << "the burnt one is passed over";
    // The last mark is at most at x 17 even with jitter, so 40 is well beyond the reach of 10.
    EXPECT_FALSE(mpTrail->IsFocused(QLGeoPoint2D(40.0f, 0.0f), index));
}

TEST_F(KRPowderMarkTest, ASaveWrittenMidBurnResumesAtItsFront) {
    Line(0.0f, 0.0f, 5.0f, 0.0f, 6);
    mpTrail->Start(0);
    mpTrail->Hourglass();
    mpTrail->Hourglass();
    const Bytes bytes = Written([&](QLFile& file) { return mpTrail->Serialize(file); });
    const std::vector<uint16_t> before = States();
    // The original goes one tick further to give the expected result: from 4, 4, 3 with the rest
    // live to 4, 4, 4, 1. The loaded trail must make the same step, so the save has to carry the
    // flame's place and frame.
    mpTrail->Hourglass();
    const std::vector<uint16_t> expected = States();

    auto loaded = std::make_unique<KRPowderMark>();
    ASSERT_TRUE(ReadBack(bytes, [&](QLFile& file) { return loaded->Serialize(file); }));
    // Swapped in so that States reads the loaded trail; the reset then destroys the original
    // before the loaded one is checked.
    mpTrail.swap(loaded);
    loaded.reset();
    EXPECT_EQ(States(), before);
    EXPECT_EQ(mpTrail->mbBurning, 1);
    mpTrail->Hourglass();
    EXPECT_EQ(States(), expected);
}

}  // namespace
