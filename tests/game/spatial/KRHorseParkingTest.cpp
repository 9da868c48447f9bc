// Horse parkings: the strip along the parking line worked out on the
// ground, where a horse is sent and how it turns, and the registry's
// first-in-the-file answer.
#include "game/spatial/KRHorseParking.h"

#include <gtest/gtest.h>

#include "game/spatial/KRParkingAttendant.h"

namespace {

KRposition At(float x, float y, uint16_t level = 0) {
    KRposition position;
    position.mfX = x;
    position.mfY = y;
    position.muwLevel = level;
    return position;
}

TEST(HorseParking, AHorizontalLineParksBelowItFacingUp) {
    KRHorseParking parking;
    ASSERT_TRUE(parking.Init(20, 100, 120, 100, 0xFFFF, 2));
    // The line's y on the ground is whole: 174, back on the map 99.80.
    const float line = 174 * 0.57357645f;
    ASSERT_EQ(parking.mArea.Size(), 4u);
    EXPECT_NEAR(parking.mArea.Get(2).y - line, 40.15f, 0.01f);
    EXPECT_EQ(parking.muwDirection, 0);

    KRposition end = At(70, 110, 2);
    EXPECT_TRUE(parking.IsInside(end));
    const KRposition parked = parking.GetGoodParkingPosition(end);
    EXPECT_NEAR(parked.mfX, 70.0f, 1e-3f);
    EXPECT_NEAR(parked.mfY - line, 20.08f, 0.01f);
    EXPECT_EQ(parked.muwLevel, 2);
    const KRposition centre = parking.GetGoodParkingPosition();
    EXPECT_NEAR(centre.mfX, 70.0f, 1e-3f);

    // Beyond an end: on the prolonged line, outside the area.
    KRposition beyond = At(200, 110, 2);
    KRposition beyondParked = parking.GetGoodParkingPosition(beyond);
    EXPECT_NEAR(beyondParked.mfX, 200.0f, 1e-3f);
    EXPECT_FALSE(parking.IsInside(beyondParked));
    // Another level is never inside.
    KRposition elsewhere = At(70, 110, 1);
    EXPECT_FALSE(parking.IsInside(elsewhere));

    // One step toward the parking's direction.
    EXPECT_EQ(parking.GetGoodParkingDirection(0), 0);
    EXPECT_EQ(parking.GetGoodParkingDirection(5), 1);
    EXPECT_EQ(parking.GetGoodParkingDirection(12), 14);
}

TEST(HorseParking, EndsThatMeetGiveNoParking) {
    KRHorseParking parking;
    EXPECT_FALSE(parking.Init(50, 100, 50, 100, 0xFFFF, 0));
}

TEST(ParkingAttendant, TheFirstParkingInTheFileWins) {
    KRParkingAttendant attendant;
    for (uint16_t x2 : {200, 150}) {
        auto* parking = new KRHorseParking;
        ASSERT_TRUE(parking->Init(0, 100, x2, 100, 0xFFFF, 0));
        attendant.marrayParkings.InsertLast(parking);
    }
    KRposition inBoth = At(100, 115);
    EXPECT_EQ(attendant.GetPossibleHorseParking(inBoth), attendant.marrayParkings[0]);
    KRposition onlySecondLevel = At(100, 115, 3);
    EXPECT_EQ(attendant.GetPossibleHorseParking(onlySecondLevel), nullptr);
    KRposition outside = At(100, 300);
    EXPECT_EQ(attendant.GetPossibleHorseParking(outside), nullptr);
    QLGeoPoint2D point(100, 115);
    EXPECT_TRUE(attendant.MaybeDisplayParking(point, nullptr, 0, QLGeoBoundingBox2D(), 1.0f));
}

}  // namespace
