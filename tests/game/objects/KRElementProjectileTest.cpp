// Projectile flight: the initial throw velocity, the flight path of the
// non-bouncing and bouncing types with their landing places and the water
// test, and the save record with its old versions and damaged forms.
#include "game/objects/KRElementProjectile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "LevelWriter.h"
#include "LogCapture.h"
#include "ObjectTestSupport.h"
#include "engine/QLRecordReader.h"
#include "game/spatial/KRSectorMaterial.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "game/spatial/KRSightObstacle.h"
#include "spatial/GridTestSupport.h"

namespace {

using ObjectTest::Prism;

// The path must hold at least one point: on an empty list the index would be -1, so the tests
// assert the count before calling this.
const KRpointTrajectory& Last(const KRElementProjectile& projectile) {
    return *projectile.mlistTrajectory[projectile.mlistTrajectory.Count() - 1];
}

// A 512 x 512 level on two layers: open ground (a motion area over all of
// layer 0), a pond (material 5) at x 300 to 360, y 300 to 360, and a roof
// 40 high at x 100 to 160, y 100 to 160 whose top is the floor of layer 1
// (the motion area drawn where the roof shows on screen).
class Flight : public ObjectFixture {
protected:
    // Sectors and obstacles all go in before Finalize(). Each insertion is asserted, so a level
    // that could not be built fails here instead of showing up later as a wrong landing place.
    void SetUp() override {
        ObjectFixture::SetUp();
        mpGrid = std::make_unique<KRFastFindGrid>();
        GridTest::Prepare(*mpGrid, 8, 8, 2);
        mpGround = GridTest::Rect<KRSectorMotionArea>(GridTest::kMotionArea, 0, 0, 511, 511);
        ASSERT_TRUE(mpGrid->AddSector(mpGround, 0, true));
        auto* pond = GridTest::Rect<KRSectorMaterial>(KRsectorTypeMaterialBits, 300, 300, 360, 360);
        pond->mulMaterial = 5;
        ASSERT_TRUE(mpGrid->AddSector(pond, 0, true));
        // Screen y is map y less the height, so the roof at y 100 to 160 with its top at 40 is
        // drawn at y 60 to 120.
        mpRoofArea = GridTest::Rect<KRSectorMotionArea>(GridTest::kMotionArea, 100, 60, 160, 120);
        ASSERT_TRUE(mpGrid->AddSector(mpRoofArea, 1, true));
        // The roof needs the number of its motion area, so the area is added first. The 1 is the
        // layer the top leads to; the wall below is built without these two arguments, and so its
        // top has no floor.
        mpRoof = Prism(100, 100, 160, 160, 0, 40, 1, static_cast<uint16_t>(mpRoofArea->mswNumber));
        ASSERT_TRUE(mpGrid->AddObstacle(mpRoof, 0, true));
        mpGrid->mArrayProjectionAreas.InsertLast(mpRoof);
        // A wall without a floor.
        mpWall = Prism(200, 100, 210, 160, 0, 40);
        ASSERT_TRUE(mpGrid->AddObstacle(mpWall, 0, true));
        ASSERT_TRUE(mpGrid->Finalize());
    }
    // Makes a projectile that has no path yet. The element and its sprite each hold a grid
    // pointer, so both are set. It goes into the engine's element array, and no test deletes it
    // itself.
    KRElementProjectile* Projectile(uint16_t type) {
        auto* projectile = new KRElementProjectile;
        projectile->mpFastFindGrid = mpGrid.get();
        projectile->mpSprite->mpFastFindGrid = mpGrid.get();
        projectile->mpSequenceManager = mpManager.get();
        projectile->SetObjectType(type);
        mpEngine->marrayElements.InsertLast(projectile);
        return projectile;
    }
    // Throws it from `from` at `aim` as its thrower would.
    KRElementProjectile* Throw(uint16_t type, QLGeoPoint3D from, QLGeoPoint3D aim, float arc, float gravity) {
        KRElementProjectile* projectile = Projectile(type);
        projectile->InitializeAnimation(false);
        const QLGeoVector3D d(aim.x - from.x, aim.y - from.y, aim.z - from.z);
        projectile->ComputeTrajectory(from, projectile->ComputeInitialThrowVelocity(d, arc, gravity, nullptr));
        return projectile;
    }

    KRSectorMotionArea* mpGround = nullptr;
    KRSectorMotionArea* mpRoofArea = nullptr;
    KRSightObstacle* mpRoof = nullptr;
    KRSightObstacle* mpWall = nullptr;
};

TEST_F(Flight, TheThrowVelocityReachesTheAimInNPlusOneSteps) {
    KRElementProjectile* projectile = Projectile(KRElementObject::kTypeCard);
    // One step covers twice the velocity, hence the halves below. For the card N = 6, so x is 0.5
    // * 140 / 7 = 10, y is -5 and z is -1 + 8.01 * 0.1 * 6 = 3.806.
    const QLGeoVector3D d(140.0f, -70.0f, -14.0f);
    struct Case {
        float arc, gravity;
        int steps;  // N
    };
    // A card's 0.1 and arc 7: 1.602, 4.806, 9.612 pass 7 at n = 3. No arc,
    // or no gravity (which would never reach one), throws straight.
    for (const Case c : {Case{7.0f, 0.1f, 6}, Case{0.0f, 0.5f, 0}, Case{-5.0f, 0.5f, 0}, Case{60.0f, 0.0f, 0},
                         Case{60.0f, -0.5f, 0}}) {
        const QLGeoVector3D v = projectile->ComputeInitialThrowVelocity(d, c.arc, c.gravity, nullptr);
        // N is twice the n at which the rising sum passes the arc: three steps up, three down, and
        // one more to the aim. A straight throw has N = 0, so the divisor is 1 and the velocity is
        // half the distance.
        const float divisor = static_cast<float>(c.steps + 1);
        EXPECT_FLOAT_EQ(v.x, 0.5f * d.x / divisor) << c.arc << " " << c.gravity;
        EXPECT_FLOAT_EQ(v.y, 0.5f * d.y / divisor) << c.arc << " " << c.gravity;
        const float rise = c.gravity > 0.0f ? 8.01f * c.gravity * static_cast<float>(c.steps) : 0.0f;
        EXPECT_NEAR(v.z, 0.5f * d.z / divisor + rise, 1e-4f) << c.arc << " " << c.gravity;
    }
    // A moving target is led by twice its increment.
    MotionActor* runner = Actor({50, 50});
    // The lead is (2, -4, 1). With no arc the divisor is 1, so it is added to the plain 70, -35
    // and -7.
    runner->mpSprite->mIncrement3D = QLGeoVector3D(1.0f, -2.0f, 0.5f);
    const QLGeoVector3D led = projectile->ComputeInitialThrowVelocity(d, 0.0f, 0.1f, runner);
    EXPECT_FLOAT_EQ(led.x, 70.0f + 2.0f);
    EXPECT_FLOAT_EQ(led.y, -35.0f - 4.0f);
    EXPECT_FLOAT_EQ(led.z, -7.0f + 1.0f);
}

TEST_F(Flight, ACardOverClearGroundEndsAtItsAimAfterFourTicksAStep) {
    const QLGeoPoint3D from(400, 100, 20), aim(260, 170, 0);
    KRElementProjectile* card = Throw(KRElementObject::kTypeCard, from, aim, 7.0f, 0.1f);
    EXPECT_EQ(card->meAnimation, KRElementProjectile::kFlightAnimation);
    EXPECT_EQ(card->muwFlightCounter, KRElementProjectile::kInFlight);
    EXPECT_EQ(card->mswSegmentCountdown, 0);
    // N = 6: the aim is reached after 7 steps; whatever follows (the ground
    // touched in the next step) stays there.
    uint32_t ticks = 0;
    // Each point carries the ticks of its own segment, so the time is a running sum. Seven steps
    // of four ticks make 28; earlier points are passed over, and those at 28 or 29 must lie on the
    // aim.
    for (const KRpointTrajectory* point : card->mlistTrajectory) {
        ticks += point->muwTicks;
        if (ticks < 4u * 7u) continue;
        EXPECT_NEAR(point->mPoint.x, aim.x, 0.01f) << ticks;
        EXPECT_NEAR(point->mPoint.y, aim.y, 0.01f) << ticks;
        EXPECT_NEAR(point->mPoint.z, 0.0f, 0.01f) << ticks;
    }
    // Without this bound a path that ended before tick 28 would pass, since the loop would have
    // skipped every position check.
    EXPECT_GE(ticks, 4u * 7u);
    EXPECT_LE(ticks, 4u * 7u + 1u);
    EXPECT_EQ(card->mThrowOrigin.x, from.x);
    // Thrown toward growing y and shrinking x.
    EXPECT_EQ(card->mswThrowDirection, QLGeoVector2D(-140.0f, 70.0f).GetSector0to15(0.57357645f));
    // It lands on the open ground's motion area.
    EXPECT_EQ(card->mpSprite->mpSector, static_cast<KRSector*>(mpGround));
    EXPECT_EQ(card->mpSprite->muwLevel, 0);
    EXPECT_EQ(card->mbLostInWater, 0);
}

TEST_F(Flight, OnlyTheFlyingTypesComputeAPath) {
    // These types get no point and no layer although the velocity is not zero. The tick tests move
    // knives by a counter and an increment, and balloons by their drift.
    for (uint16_t type : {KRElementObject::kTypeKnife, KRElementObject::kTypeBalloon, KRElementObject::kTypeKeg,
                          KRElementObject::kTypeSnake, KRElementObject::kTypeGatling}) {
        KRElementProjectile* projectile = Projectile(type);
        projectile->ComputeTrajectory(QLGeoPoint3D(50, 50, 10), QLGeoVector3D(5, 0, 1));
        EXPECT_TRUE(projectile->mlistTrajectory.IsEmpty()) << type;
        EXPECT_EQ(projectile->mpSprite->muwLevel, KRElementProjectile::kNoLayer) << type;
    }
    // A zero velocity hits nothing where it stands: a flask falls.
    KRElementProjectile* flask = Projectile(KRElementObject::kTypeFlask);
    flask->ComputeTrajectory(QLGeoPoint3D(50, 50, 10), QLGeoVector3D(0, 0, 0));
    ASSERT_FALSE(flask->mlistTrajectory.IsEmpty());
    EXPECT_NEAR(Last(*flask).mPoint.z, 0.0f, 0.01f);
}

TEST_F(Flight, AnImpactAtTheStepsStartTakesOneTickOnlyForTheNonBouncingTypes) {
    struct Case {
        uint16_t type;
        uint16_t ticks;
    };
    // The flask stands for the types that end on impact, the stone for those that bounce. The tick
    // treats a 0-tick point specially: a stone waits on it, a dynamite drops it.
    for (const Case c : {Case{KRElementObject::kTypeFlask, 1}, Case{KRElementObject::kTypeStone, 0}}) {
        KRElementProjectile* projectile = Projectile(c.type);
        // Against the wall's side at the throw.
        projectile->ComputeTrajectory(QLGeoPoint3D(200, 130, 20), QLGeoVector3D(6, 0, 0));
        ASSERT_FALSE(projectile->mlistTrajectory.IsEmpty()) << c.type;
        const KRpointTrajectory& first = *projectile->mlistTrajectory[0];
        EXPECT_NEAR(first.mPoint.x, 200.0f, 0.01f) << c.type;
        EXPECT_EQ(first.muwTicks, c.ticks) << c.type;
    }
}

TEST_F(Flight, ABouncingThrowStopsOnARoofAndLandsOnItsFloorOnly) {
    struct Case {
        uint16_t type;
        float x;  // over the roof, or the wall without a floor
        bool floored;
    };
    for (const Case c : {Case{KRElementObject::kTypeStone, 130, true}, Case{KRElementObject::kTypeDynamite, 130, true},
                         Case{KRElementObject::kTypeStone, 205, false}}) {
        KRElementProjectile* projectile = Projectile(c.type);
        // Dropped slowly onto the top: the bounce leaves it slower than 5.
        projectile->ComputeTrajectory(QLGeoPoint3D(c.x, 130, 60), QLGeoVector3D(0.5f, 0, -2));
        ASSERT_FALSE(projectile->mlistTrajectory.IsEmpty()) << c.type;
        EXPECT_NEAR(Last(*projectile).mPoint.z, 40.0f, 0.01f) << c.type;
        if (c.floored) {
            EXPECT_EQ(projectile->mpSprite->mpSector, static_cast<KRSector*>(mpRoofArea)) << c.type;
            EXPECT_EQ(projectile->mpSprite->muwLevel, 1) << c.type;
        } else {
            EXPECT_EQ(projectile->mpSprite->mpSector, nullptr) << c.type;
            EXPECT_EQ(projectile->mpSprite->muwLevel, KRElementProjectile::kNoLayer) << c.type;
        }
        // The counter has two uses: for a dynamite it is the fuse, which starts running with the
        // throw, and for a stone it only marks the flight.
        EXPECT_EQ(projectile->muwFlightCounter,
                  c.type == KRElementObject::kTypeDynamite ? KRElementProjectile::kFuse : KRElementProjectile::kInFlight);
    }
}

TEST_F(Flight, AThrowIntoThePondIsLostInWater) {
    struct Case {
        uint16_t type;
        float gravity;  // the thrower's
    };
    for (const Case c : {Case{KRElementObject::kTypeFlask, 0.5f}, Case{KRElementObject::kTypeStone, 0.6f},
                         Case{KRElementObject::kTypeDynamite, 0.25f}}) {
        // The aim is the middle of the pond. With arc 40 the rising sum for gravity 0.5 is 8.01,
        // 24.03, 48.06 and passes at n = 3; for 0.25 it passes at n = 4 with 40.05. So N is 6 for
        // the flask and 8 for the dynamite.
        KRElementProjectile* wet =
            Throw(c.type, QLGeoPoint3D(250, 330, 20), QLGeoPoint3D(330, 330, 0), 40.0f, c.gravity);
        EXPECT_EQ(wet->mbLostInWater, 1) << c.type;
        // Beside the pond it lands.
        KRElementProjectile* dry =
            Throw(c.type, QLGeoPoint3D(250, 250, 20), QLGeoPoint3D(280, 250, 0), 40.0f, c.gravity);
        EXPECT_EQ(dry->mbLostInWater, 0) << c.type;
    }
}

// --- the save record ------------------------------------------------------------

class ProjectileRecord : public Flight {
protected:
    Bytes Write(KRElementProjectile& projectile, int32_t version = 295) {
        {
            // The inner block ends the QLFile before save.bin is read back, so the record is
            // complete. The version is set before Serialize() because the layout depends on it.
            QLFile file("save.bin", QLFile::kWrite);
            file.mlVersion = version;
            EXPECT_TRUE(projectile.Serialize(file));
        }
        const std::string text = ReadFile("save.bin");
        return Bytes(text.begin(), text.end());
    }
    bool Read(KRElementProjectile& projectile, const Bytes& bytes, int32_t version = 295) {
        WriteFile("save.bin", std::string(bytes.begin(), bytes.end()));
        QLFile file("save.bin", QLFile::kRead);
        file.mlVersion = version;
        return projectile.Serialize(file);
    }
    // A stone in flight over the roof with a shadow on it and one on the
    // ground, aimed as a knife at an actor.
    KRElementProjectile* Flying() {
        KRElementProjectile* stone = Throw(KRElementObject::kTypeStone, QLGeoPoint3D(60, 130, 30),
                                           QLGeoPoint3D(250, 200, 0), 40.0f, 0.6f);
        // One shadow has an obstacle and one has none, so both forms are written. The count of 2
        // is built into the byte sizes computed in the tests below.
        stone->RecordShadow(QLGeoPoint3D(130, 130, 40), mpRoof);
        stone->RecordShadow(QLGeoPoint3D(90, 130, 0), nullptr);
        stone->mfFloatingHeight = 180.0f;
        stone->mvDrift = QLGeoVector2D(-2.5f, 1.5f);
        stone->mvSway = QLGeoVector2D(0.0f, 2.0f);
        stone->mbOutline = 1;
        stone->mswSegmentCountdown = 3;
        stone->SetLaunchPosition(QLGeoPoint2D(60, 100), mpGround, 0);
        stone->mpKnifeTarget = Actor({250, 200});
        return stone;
    }
};

TEST_F(ProjectileRecord, TheRecordRoundTripsEveryField) {
    KRElementProjectile* stone = Flying();
    const int points = stone->mlistTrajectory.Count();
    ASSERT_GT(points, 1);
    const Bytes bytes = Write(*stone);
    KRElementProjectile* copy = Projectile(KRElementObject::kTypePlain);
    // The element's layer names the stone's creation number.
    copy->mulCreationID = stone->mulCreationID;
    ASSERT_TRUE(Read(*copy, bytes));
    EXPECT_EQ(copy->muwObjectType, KRElementObject::kTypeStone);
    EXPECT_EQ(copy->mfFloatingHeight, 180.0f);
    ASSERT_EQ(copy->mlistShadows.Count(), 2);
    EXPECT_EQ(copy->mlistShadows[0]->mpObstacle, mpRoof);
    EXPECT_EQ(copy->mlistShadows[1]->mpObstacle, nullptr);
    EXPECT_EQ(copy->mlistShadows[1]->mPoint.x, 90.0f);
    EXPECT_EQ(copy->mpOriginSector, static_cast<KRSector*>(mpGround));
    EXPECT_EQ(copy->mpointOrigin, QLGeoPoint2D(60, 100));
    EXPECT_EQ(copy->mvDrift, QLGeoVector2D(-2.5f, 1.5f));
    EXPECT_EQ(copy->mvSway, QLGeoVector2D(0.0f, 2.0f));
    EXPECT_EQ(copy->mbOutline, 1);
    EXPECT_EQ(copy->mswSegmentCountdown, 3);
    EXPECT_EQ(copy->muwFlightCounter, KRElementProjectile::kInFlight);
    EXPECT_EQ(copy->mswThrowDirection, stone->mswThrowDirection);
    EXPECT_EQ(copy->mThrowOrigin.z, 30.0f);
    EXPECT_EQ(copy->mpKnifeTarget, stone->mpKnifeTarget);
    ASSERT_EQ(copy->mlistTrajectory.Count(), points);
    EXPECT_EQ(Last(*copy).mPoint.x, Last(*stone).mPoint.x);
    EXPECT_EQ(Last(*copy).muwTicks, Last(*stone).muwTicks);
    // Writing the copy again and comparing all bytes also catches fields that have no check of
    // their own above.
    EXPECT_EQ(Write(*copy), bytes);
}

TEST_F(ProjectileRecord, OldVersionsLackTheCeilingAndThenTheShadows) {
    KRElementProjectile* stone = Flying();
    const Bytes current = Write(*stone);
    struct Case {
        int32_t version;
        size_t missing;  // bytes fewer than version 295's
        bool ceiling, shadows;
    };
    // The layout does not simply grow with the version. 290 lacks the ceiling's 4 bytes, 270 also
    // the shadows (4 + 2 for their count + 2 * 14 = 34 bytes), while 255 is as long as 295.
    for (const Case c : {Case{290, 4, false, true}, Case{270, 4 + 2 + 2 * 14, false, false},
                         Case{255, 0, true, true}}) {
        const Bytes old = Write(*stone, c.version);
        EXPECT_EQ(old.size() + c.missing, current.size()) << c.version;
        KRElementProjectile* copy = Projectile(KRElementObject::kTypePlain);
        copy->mulCreationID = stone->mulCreationID;
        // These marks show what the read touched. A field the old record lacks keeps them, so the
        // ceiling stays 7 and the one shadow remains; shadows that are in the record replace the
        // list, giving 2 and not 3.
        copy->mfFloatingHeight = 7.0f;
        copy->RecordShadow(QLGeoPoint3D(1, 2, 3), nullptr);
        ASSERT_TRUE(Read(*copy, old, c.version)) << c.version;
        EXPECT_EQ(copy->mfFloatingHeight, c.ceiling ? 180.0f : 7.0f) << c.version;
        EXPECT_EQ(copy->mlistShadows.Count(), c.shadows ? 2 : 1) << c.version;
        EXPECT_EQ(copy->mlistTrajectory.Count(), stone->mlistTrajectory.Count()) << c.version;
    }
}

TEST_F(ProjectileRecord, ACutShiftedOrOvercountedRecordReadsAsFalse) {
    KRElementProjectile* stone = Flying();
    const Bytes good = Write(*stone);
    // The projectile's layer ends with the marker before the object's.
    const size_t layer = 4 + 2 + 2 * 14 + 1 + 2 + 2 + 16 + 2 + 8 + 8 + 1 + 2 + 12 + 4 + 4 +
                         14 * static_cast<size_t>(stone->mlistTrajectory.Count()) + 2;
    // The marker is stored low byte first. Finding it here proves the sum, so the bytes damaged
    // below are the intended ones.
    ASSERT_EQ(good[layer - 2] | good[layer - 1] << 8, 0x7777);
    LogCapture log;
    KRElementProjectile* copy = Projectile(KRElementObject::kTypePlain);
    copy->mulCreationID = stone->mulCreationID;
    // Every length short of the full one is tried, zero included, and into the same copy. A failed
    // read must therefore leave the object fit for the next one.
    for (size_t cut = 0; cut < good.size(); ++cut)
        EXPECT_FALSE(Read(*copy, Bytes(good.begin(), good.begin() + static_cast<long>(cut)))) << cut;
    Bytes shifted = good;
    shifted[layer - 1] = 0x76;
    EXPECT_FALSE(Read(*copy, shifted));
    EXPECT_GT(log.Count("File has shifted"), 0u);
    // Counts the record cannot hold are refused before anything is made.
    Bytes shadows = good;
    // Bytes 4 and 5 follow the ceiling and hold the shadow count, which becomes 65535.
    shadows[4] = shadows[5] = 0xFF;
    EXPECT_FALSE(Read(*copy, shadows));
    EXPECT_GT(log.Count("shadows"), 0u);
    Bytes points = good;
    // The point count sits just before the points, at 98 - 2 - 4 = 92. A top byte of 0x7F makes it
    // more than two thousand million but still positive as a signed number, so a check for
    // negative counts alone would let it through.
    const size_t count = layer - 2 - 14 * static_cast<size_t>(stone->mlistTrajectory.Count()) - 4;
    points[count + 3] = 0x7F;
    EXPECT_FALSE(Read(*copy, points));
    EXPECT_GT(log.Count("trajectory points"), 0u);
    EXPECT_TRUE(Read(*copy, good));
}

}  // namespace
