// A human's body points over postures, facings and the two scales.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>

#include "PlacedElement.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/level/KREngine.h"
#include "game/sprite/KRSprite.h"
#include "game/sprite/KRspriteScript.h"

namespace {

// Stands in for a human in a barrel, because the body point code asks GetHidingBarrel where to
// look. The pointer is borrowed and starts null, so the table rows run as a human with no barrel
// to be seen at.
class BarrelHider : public Concrete<KRElementActorHuman> {
public:
    const KRElement* GetHidingBarrel() const override { return mpBarrel; }
    const KRElement* mpBarrel = nullptr;
};

enum class Point { Eyes, Feet, Belt, Firearm, Hand, Stars, Centre, Head, DetectionFeet };

// The last four fields have defaults and are filled by position, so a row that sets eyesPosture
// must also spell out doubleScale, compact and idle, as the riding eyes row does with false,
// false, 27, 1.
struct Case {
    const char* name;
    uint32_t posture;
    // Facing 0 looks up the map, towards negative y, and 4 looks right, towards positive x. A turn
    // of 8 therefore reverses facing 0, which is why the animation 108 row expects the stars at
    // plus 4.59 in y.
    uint16_t direction;
    Point point;
    float dx, dy, dz;           // from the position (100, 205, 5); the hand from its mark (97, 161)
    bool doubleScale = false;
    bool compact = false;
    // Changes the expected stars point: 108 and 109 swing it round a carried body, while 243 moves
    // it to the hand mark at normal scale but leaves it at the eyes at double scale.
    uint32_t idle = 27;         // the animation played without an order
    // 15 yields the eyes of whatever posture the sprite is in, while a value such as 1 overrides
    // it: a standing human asked for 1 answers 46 up instead of 32.
    uint32_t eyesPosture = 15;  // the posture the eyes are asked for
};

// The lying body's head offset facing right is a full 16 units along x.
const Case kCases[] = {
    {"eyes of the current posture", 0, 0, Point::Eyes, 0, 0, 32},
    {"eyes beyond the postures are the bare position", 0, 0, Point::Eyes, 0, 0, 0, false, false, 27, 16},
    {"eyes asked for riding", 0, 0, Point::Eyes, 0, 0, 46, false, false, 27, 1},
    {"lying eyes at the head", 2, 4, Point::Eyes, 16, 0, 2},
    {"lying feet opposite", 2, 4, Point::Feet, -16, 0, 2},
    {"lying head detection", 2, 4, Point::Head, 16, 0, 2},
    {"lying feet detection", 2, 4, Point::DetectionFeet, -16, 0, 2},
    {"compact crawl halves the head", 2, 4, Point::Eyes, 8, 0, 2, false, true},
    {"compact crawl halves the feet", 2, 4, Point::Feet, -8, 0, 2, false, true},
    {"double scale doubles the head", 2, 4, Point::Eyes, 32, 0, 4, true},
    {"double scale ignores the compact crawl", 2, 4, Point::Feet, -32, 0, 4, true, true},
    {"lying facing up flattens y", 2, 0, Point::Eyes, 0, -9.18f, 2},
    {"dead keeps the lying eyes", 14, 4, Point::Eyes, 16, 0, 2},
    {"dead keeps the lying feet detection", 14, 4, Point::DetectionFeet, -16, 0, 2},
    {"dead fires from 32 up", 14, 4, Point::Firearm, 0, 0, 32},
    {"lying fires from 2 up", 2, 4, Point::Firearm, 0, 0, 2},
    {"riding feet", 1, 0, Point::Feet, 0, 0, 16},
    {"riding detection head", 1, 0, Point::Head, 0, 0, 46},
    {"carried feet", 6, 0, Point::Feet, 0, 0, 20},
    {"carried belt", 6, 0, Point::Belt, 0, 0, 30},
    {"carried detection head below the centre", 6, 0, Point::Head, 0, 0, 25},
    {"crouching belt", 5, 0, Point::Belt, 0, 0, 8},
    {"crouching centre", 5, 0, Point::Centre, 0, 0, 8},
    {"at the Gatling gun fires from 20 up", 13, 0, Point::Firearm, 0, 0, 20},
    {"in a barrel without one", 3, 0, Point::Head, 0, 0, 25},
    {"carried in animation 108 turns the stars by 8", 6, 0, Point::Stars, 0, 4.59f, 32, false, false, 108},
    {"carried in animation 109 turns the stars by 4", 6, 0, Point::Stars, 8, 0, 32, false, false, 109},
    {"standing stars at the eyes", 0, 0, Point::Stars, 0, 0, 32},
    {"double scale standing eyes", 0, 0, Point::Eyes, 0, 0, 64, true},
    {"double scale standing belt", 0, 0, Point::Belt, 0, 0, 32, true},
    {"double scale standing feet", 0, 0, Point::Feet, 0, 0, 4, true},
    {"double scale standing firing point", 0, 0, Point::Firearm, 0, 0, 64, true},
    {"double scale standing centre", 0, 0, Point::Centre, 0, 0, 32, true},
    {"double scale standing head", 0, 0, Point::Head, 0, 0, 64, true},
    {"double scale standing detection feet", 0, 0, Point::DetectionFeet, 0, 0, 4, true},
    {"double scale stars stay at the eyes in animation 243", 0, 0, Point::Stars, 0, 0, 64, true, false, 243},
};

// Serves both the table and the plain tests below. SetUp must not call GetParam, which is only
// available to tests declared with TEST_P.
class BodyPoints : public testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        mEngine = std::make_unique<KREngine>();
        KRSprite& sprite = *mHuman.mpSprite;
        // The world position and the sprite position differ in x and y, so a point built from the
        // wrong one misses its expected value by at least 10 units.
        sprite.mPosition3D = QLGeoVector3D(100.0f, 205.0f, 5.0f);
        sprite.mPositionSprite = QLGeoPoint2D(90.0f, 150.0f);
        auto* row = new KRspriteScript;
        row->mpointSpecial = QLGeoPoint2D(7.0f, 11.0f);
        sprite.marrayRows.InsertLast(row);
        // Selects the row just added by its index, so that row has to be the first in the list for
        // its hand mark to be used.
        sprite.muwRow = 0;
    }
    // Declared before the human, so it is destroyed after it. The human is nevertheless
    // constructed first, since the engine is only made in SetUp.
    std::unique_ptr<KREngine> mEngine;
    BarrelHider mHuman;
};

TEST_P(BodyPoints, LieWhereThePostureAndFacingPutThem) {
    const Case& c = GetParam();
    // The scale is a switch on the engine and not on the human, so it is set for each case before
    // any point is computed.
    mEngine->mbAlternateBodyPoints = c.doubleScale ? 1 : 0;
    KRSprite& sprite = *mHuman.mpSprite;
    sprite.mulPosture = c.posture;
    sprite.muwDirection = c.direction;
    // Halves the lying offsets from 16 to 8 at normal scale only. With double scale on, the feet
    // are expected at 32 and not at 16.
    sprite.mbEmergencyBox = c.compact ? 1 : 0;
    mHuman.meIdleAnimation = c.idle;

    QLGeoPoint3D p, unused1, unused2;
    switch (c.point) {
        // Only the eyes are given a posture by the case. The other calls leave it to the posture
        // set on the sprite above.
        case Point::Eyes: mHuman.ComputeEyesPoint(p, c.eyesPosture); break;
        case Point::Feet: mHuman.ComputeFeetPoint(p); break;
        case Point::Belt: mHuman.ComputeBeltPoint(p); break;
        case Point::Firearm: mHuman.ComputeFirearmPoint(p); break;
        case Point::Hand: mHuman.ComputeHandPoint(p); break;
        case Point::Stars: mHuman.ComputeStarsPoint(p); break;
        // One call fills centre, head and feet in that order, so p takes the slot under test and
        // the other two results are dropped.
        case Point::Centre: mHuman.ComputeDetectionPoints(p, unused1, unused2); break;
        case Point::Head: mHuman.ComputeDetectionPoints(unused1, p, unused2); break;
        case Point::DetectionFeet: mHuman.ComputeDetectionPoints(unused1, unused2, p); break;
    }
    // The tolerance covers offsets written to two decimals, such as 9.18 for 16 units flattened
    // along y and 4.59 for 8.
    EXPECT_NEAR(p.x, 100.0f + c.dx, 0.01f);
    EXPECT_NEAR(p.y, 205.0f + c.dy, 0.01f);
    EXPECT_NEAR(p.z, 5.0f + c.dz, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Table, BodyPoints, testing::ValuesIn(kCases), [](const auto& info) {
    // Test names may hold only letters, digits and underscores and must be unique, so two rows
    // differing only in spaces or punctuation would clash.
    std::string name;
    for (const char* c = info.param.name; *c != 0; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    return name;
});

// The hand and the stars that come from the frame's hand mark: (90, 150)
// plus (7, 11), lifted by the height 5.
TEST_F(BodyPoints, HandFollowsTheMarkAndKeepsTheCallersHeightWhenCarried) {
    // 777 marks the height as untouched. Standing, it is overwritten with 25, which is 20 above
    // the base height of 5; carried, it must survive.
    QLGeoPoint3D hand(0.0f, 0.0f, 777.0f);
    mHuman.ComputeHandPoint(hand);
    EXPECT_FLOAT_EQ(hand.x, 97.0f);
    EXPECT_FLOAT_EQ(hand.y, 166.0f);
    EXPECT_FLOAT_EQ(hand.z, 25.0f);

    mHuman.mpSprite->mulPosture = 6;
    // The first call left 25 in z, so the marker has to be put back before the next check can tell
    // kept from written.
    hand = QLGeoPoint3D(0.0f, 0.0f, 777.0f);
    mHuman.ComputeHandPoint(hand);
    EXPECT_FLOAT_EQ(hand.x, 97.0f);
    EXPECT_FLOAT_EQ(hand.z, 777.0f);

    // A posture beyond the body's: the same.
    hand = QLGeoPoint3D(0.0f, 0.0f, 777.0f);
    mHuman.ComputeHandPoint(hand, 0, 0, 17);
    EXPECT_FLOAT_EQ(hand.z, 777.0f);

    mHuman.mpSprite->mulPosture = 0;
    mHuman.ComputeHandPointLevel25(hand);
    // 20 above the 25 of the plain standing hand, and no longer the 777 left by the call before.
    EXPECT_FLOAT_EQ(hand.z, 45.0f);

    QLGeoPoint3D stars;
    mHuman.meIdleAnimation = 243;
    mHuman.ComputeStarsPoint(stars);
    EXPECT_FLOAT_EQ(stars.x, 97.0f);
    EXPECT_FLOAT_EQ(stars.y, 166.0f);
    // The bare height with no lift added, whereas stars placed at the standing eyes would be at
    // 37.
    EXPECT_FLOAT_EQ(stars.z, 5.0f);
}

TEST_F(BodyPoints, BarrelHiderIsSeenAtItsBarrel) {
    Concrete<KRElementActorHuman> barrel;
    // The barrel's height of 0 differs from the human's 5, so the expected 25 can only be counted
    // from the barrel; from the human it would be 30.
    barrel.mpSprite->mPosition3D = QLGeoVector3D(300.0f, 400.0f, 0.0f);
    mHuman.mpBarrel = &barrel;
    mHuman.mpSprite->mulPosture = 3;
    QLGeoPoint3D centre, head, feet;
    mHuman.ComputeDetectionPoints(centre, head, feet);
    for (const QLGeoPoint3D& p : {centre, head, feet}) {
        EXPECT_FLOAT_EQ(p.x, 300.0f);
        EXPECT_FLOAT_EQ(p.y, 400.0f);
        EXPECT_FLOAT_EQ(p.z, 25.0f);
    }
}

}  // namespace
