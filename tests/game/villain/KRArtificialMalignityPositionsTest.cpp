// Where the villain stands in a fight: leaving cover, keeping clear of
// his comrades, finding a free spot, and firing from cover.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "VillainBattleTestSupport.h"
#include "game/objects/KRFirearm.h"
#include "game/spatial/KRHidePoint.h"
#include "game/spatial/KRHotCorner.h"

namespace {

// Puts a villain into a fight by hand and checks the sequence elements he launches and the state
// he is left in. SetUp prepares one firearm, one hot corner and one hide point; InCover ties a new
// villain to the firearm and to the point under test. The tests then call a single method and read
// the result back through Launched and LaunchedCommands. Corner and hide point share the place
// (100, 100), so a different outcome comes from the kind of point and not from where it lies.
class KRArtificialMalignityPositionsTest : public VillainBattleTest {
protected:
    void SetUp() override {
        VillainBattleTest::SetUp();
        mFirearm.muwMagazineSize = 6;
        // The first place is where the villain hides, the second, 20 away in y, where he fires.
        // Uncover walks to the second; ShootFromCoverAt walks there and back to the first.
        mCorner.SetPositions(Where(100, 100), Where(100, 120));
        mHide.mPosition = Where(100, 100);
    }
    // In cover at the point, with a six-shot firearm, the threat to the east.
    TestVillain* InCover(KRCombatPoint* point) {
        // Each call makes a new villain, so the cases of a loop share only the firearm and the
        // points.
        TestVillain* v = Guard(100, 100);
        v->mpFirearm = &mFirearm;
        v->mpCoverPoint = point;
        // Lies 300 off in x and 30 in y. The direction checks pass this same place to the corner,
        // so both must change together.
        v->mposInterest = Where(400, 130);
        return v;
    }

    // The magazine size sits on the firearm, which several villains may share, while the
    // cartridges left are counted on each villain.
    KRFirearm mFirearm;
    KRHotCorner mCorner;
    KRHidePoint mHide;
};

// Crosses the kind of point with the state of the magazine. Command 68 appears exactly where fewer
// than 6 cartridges are left; after it come 23 and 164 for the hot corner, or a single 150 for the
// hide point and for no point at all.
TEST_F(KRArtificialMalignityPositionsTest, UncoverReloadsANotFullMagazineThenLeavesCoverByThePlace) {
    struct Case {
        const char* name;
        KRCombatPoint* point;
        int8_t cartridges;
        std::vector<uint32_t> commands;
    };
    const std::vector<Case> cases = {
        {"full, hot corner", &mCorner, 6, {23, 164}}, {"full, hide point", &mHide, 6, {150}},
        {"two left, hot corner", &mCorner, 2, {68, 23, 164}}, {"two left, hide point", &mHide, 2, {68, 150}},
        // No combat point held: only the reload and standing up.
        {"full, no point", nullptr, 6, {150}}, {"empty, no point", nullptr, 0, {68, 150}}};
    for (const Case& c : cases) {
        TestVillain* v = InCover(c.point);
        v->mubCartridgesLeft = c.cartridges;
        v->Uncover();
        EXPECT_EQ(LaunchedCommands(v), c.commands) << c.name;
        // Uncover has already refilled the count when it returns: 2 and 0 both become 6, and a
        // full 6 stays.
        EXPECT_EQ(v->mubCartridgesLeft, c.cartridges < 6 ? 6 : c.cartridges) << c.name;
        const std::vector<KRSequenceElement*> steps = Launched(v);
        // Step numbers run from 1 without a gap or a repeat, so no two elements share a step.
        for (size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(steps[i]->muwStep, i + 1) << c.name;
        if (c.point == &mCorner) {
            // The walk is second from the end with or without a reload: index 0 of {23, 164},
            // index 1 of {68, 23, 164}.
            const KRSequenceElement* walk = steps[steps.size() - 2];
            EXPECT_EQ(walk->mPoint, QLGeoPoint2D(100, 120)) << c.name;
            EXPECT_EQ(walk->meAnimation, 214u) << c.name;
            EXPECT_EQ(walk->mulValue, mCorner.GetFireDirection(Where(400, 130))) << c.name;
        }
    }
}

// A comrade spoils a position only if it lies less than 10 from him on both axes, so the forbidden
// area is a square and not a circle.
TEST_F(KRArtificialMalignityPositionsTest, APositionIsGoodWithNoComradeNearerThanTenOnEitherAxis) {
    TestVillain* v = Guard(100, 100);
    EXPECT_TRUE(v->IsGoodPosition(QLGeoPoint2D(100, 100)));  // no us list
    v->mlistUs.InsertLast(v);
    TestVillain* comrade = Guard(200, 200);
    v->mlistUs.InsertLast(comrade);
    EXPECT_TRUE(v->IsGoodPosition(QLGeoPoint2D(100, 100))) << "the villain himself does not count";
    struct Case {
        float x, y;
        bool good;
    };
    // The comrade stands at (200, 200). (210, 205) is good because the x gap is exactly 10
    // although the y gap is 5; (209.99, 209.99) is bad although it is about 14 away in a straight
    // line.
    for (const Case& c : {Case{210, 200, true}, Case{209.99f, 200, false}, Case{200, 190, true},
                          Case{200, 190.01f, false}, Case{209.99f, 209.99f, false}, Case{210, 205, true}}) {
        EXPECT_EQ(v->IsGoodPosition(QLGeoPoint2D(c.x, c.y)), c.good) << c.x << ", " << c.y;
        // The overload that takes a full position must agree with the one that takes a bare point.
        EXPECT_EQ(v->IsGoodPosition(Where(c.x, c.y)), c.good) << c.x << ", " << c.y;
    }
}

// Counts random draws by replaying the generator. After the call the next number is kept; the same
// seed is then run on by six draws, and the number after those must be equal. An extra or missing
// draw inside FindGoodPosition breaks the match.
TEST_F(KRArtificialMalignityPositionsTest, FindGoodPositionAloneDrawsThreeCandidatesAndTakesAWalkableOne) {
    TestVillain* v = Guard(100, 100);
    v->mlistUs.InsertLast(v);
    KRposition desired = Where(200, 150);
    desired.muwLevel = 0;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::srand(seed);
        KRposition result{};
        ASSERT_TRUE(v->FindGoodPosition(desired, result)) << seed;
        const int next = std::rand();
        // Three candidates of two draws each.
        std::srand(seed);
        for (int i = 0; i < 6; ++i) std::rand();
        EXPECT_EQ(next, std::rand()) << seed;
        // Each coordinate lies from 32 below to 31 above the desired one: 200 gives 168 to 231,
        // and 150 gives 118 to 181.
        EXPECT_GE(result.mfX, 168);
        EXPECT_LE(result.mfX, 231);
        EXPECT_GE(result.mfY, 118);
        EXPECT_LE(result.mfY, 181);
        EXPECT_EQ(result.mpSector, &mSector);
    }
    // Five candidates with a comrade, none of them by him.
    TestVillain* comrade = Guard(200, 150);
    v->mlistUs.InsertLast(comrade);
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::srand(seed);
        // The -1 marks an untouched result, since no candidate around 200 can have that x. Failure
        // is allowed here, because candidates may fall too near the comrade.
        KRposition result = Where(-1, -1);
        if (v->FindGoodPosition(desired, result)) {
            EXPECT_FALSE(std::fabs(result.mfX - 200) < 10 && std::fabs(result.mfY - 150) < 10) << seed;
        } else {
            EXPECT_EQ(result.mfX, -1) << seed;
        }
    }
}

TEST_F(KRArtificialMalignityPositionsTest, FindGoodPositionBehindAWallFindsNoneAndKeepsTheResult) {
    // The wall runs along x = 150, between the villain at 100 and the first desired place.
    Walls({{150, 0, 150, 1000}});
    TestVillain* v = Guard(100, 100);
    v->mlistUs.InsertLast(v);
    KRposition result = Where(-1, -1);
    // Candidates around 300 have x from 268 to 331, so the wall cuts off each of them, whatever
    // the draws.
    EXPECT_FALSE(v->FindGoodPosition(Where(300, 100), result));
    EXPECT_EQ(result.mfX, -1);
    // Around 60 they range from 28 to 91, all on the villain's own side.
    EXPECT_TRUE(v->FindGoodPosition(Where(60, 100), result));
}

// The launched sequence is the walk out (23), a run of shots (50), the walk back (23) and 164. The
// number of shots is left open between one and the cartridges held, so the test derives it from
// the length of the sequence.
TEST_F(KRArtificialMalignityPositionsTest, FromAHotCornerTheShotsAreBoundByTheCartridgesAndElevenCountsAsOne) {
    for (int8_t cartridges : {11, 0, 2, 3, -1}) {
        TestVillain* v = InCover(&mCorner);
        v->mubCartridgesLeft = cartridges;
        v->ShootFromCoverAt(Where(400, 130));
        const std::vector<uint32_t> commands = LaunchedCommands(v);
        ASSERT_GE(commands.size(), 3u);
        // Three of the commands are not shots: the two walks and the closing 164.
        const auto shots = static_cast<int>(commands.size() - 3);
        std::vector<uint32_t> expected{23};
        expected.insert(expected.end(), static_cast<size_t>(shots), 50u);
        expected.insert(expected.end(), {23, 164});
        EXPECT_EQ(commands, expected) << int(cartridges);
        // A count above 10 (read unsigned) is one; the shots never exceed it.
        const int count = static_cast<uint8_t>(cartridges) > 10 ? 1 : cartridges;
        EXPECT_LE(shots, count);
        EXPECT_GE(shots, count > 0 ? 1 : 0);
        // Each shot costs one cartridge, taken from the corrected count: 11 becomes 1, one shot is
        // fired and 0 are left, not 10.
        EXPECT_EQ(shots + v->mubCartridgesLeft, count) << int(cartridges);
        const std::vector<KRSequenceElement*> steps = Launched(v);
        EXPECT_EQ(steps.front()->mPoint, QLGeoPoint2D(100, 120));
        EXPECT_EQ(steps[steps.size() - 2]->mPoint, QLGeoPoint2D(100, 100));
        EXPECT_EQ(steps[steps.size() - 2]->mulValue, mCorner.GetHideDirection(Where(400, 130)));
    }
}

// From a hide point there is no walk, just one shot. The characters stand 6, 4 and 4 from the
// point aimed at, so the tie at 4 goes to the one created earlier.
TEST_F(KRArtificialMalignityPositionsTest, ElsewhereOneShotAtTheNearestCharacterWithinTenOrAtThePoint) {
    TestVillain* v = InCover(&mHide);
    v->mubCartridgesLeft = 5;
    PlacedCharacter* far = Character(406, 130);
    PlacedCharacter* near = Character(396, 130);
    PlacedCharacter* alsoNear = Character(404, 130);
    (void)far;
    (void)alsoNear;
    v->ShootFromCoverAt(Where(400, 130));
    std::vector<KRSequenceElement*> shots = Launched(v);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0]->meCommand, 50u);
    EXPECT_EQ(shots[0]->mpTarget, near) << "the first of equal distances";
    EXPECT_EQ(v->mubCartridgesLeft, 4);
    // Aims at the chosen character at x = 396 and not at the point at 400, hence 396 - 100 = 296.
    // The x part is scaled before the sector is taken, giving about 169.8 by 30.
    QLGeoVector2D toward(296 * 0.57357645f, 30);
    EXPECT_EQ(v->mpSprite->muwDirection, toward.GetSector0to15(1.0f));
    // Actual and desired direction are equal, so he has no turn left to make.
    EXPECT_EQ(v->mpSprite->muwDesiredDirection, v->mpSprite->muwDirection);

    // No character within 10: the shot goes at the point.
    v->ShootFromCoverAt(Where(100, 400));
    shots = Launched(v);
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[1]->mpTarget, nullptr);
    EXPECT_EQ(shots[1]->mPoint, QLGeoPoint2D(100, 400));
    EXPECT_EQ(v->mubCartridgesLeft, 3);
}

}  // namespace
