// Repulsive lines and points: where they push, and the steps they give in
// place of a step that comes too near.
#include <gtest/gtest.h>

#include <cmath>

#include "game/spatial/KRRepulsiveLine.h"
#include "game/spatial/KRRepulsivePoint.h"

namespace {

constexpr float kBody = 4.0f;

// The grid's default line along x from (0, 0) to (100, 0): inner distance
// 0, width 5; without bit 0x1 its normal points to -y.
struct DefaultLine : KRRepulsiveLine {
    explicit DefaultLine(uint32_t extraType = 0) : KRRepulsiveLine(QLGeoPoint2D(0, 0), QLGeoPoint2D(100, 0), 0.0f, 5.0f) {
        mulType |= extraType;
        InitializeNormal();
    }
};

TEST(KRRepulsiveLineTest, DeviatesOnlyOnItsSideWithinRangeAndExtent) {
    const DefaultLine line;
    EXPECT_EQ(line.mNormal, QLGeoVector2D(0, -1));
    struct Case {
        const char* name;
        QLGeoPoint2D p;
        bool deviating;
    } cases[] = {
        {"inside the range", {50, -4.9f}, true},
        {"on the line", {50, 0}, true},
        {"at the range", {50, -5}, false},
        {"the far side, however close", {50, 0.01f}, false},
        {"before the first end", {-0.1f, -1}, false},
        {"past the second end", {100.1f, -1}, false},
        {"at the second end", {100, -1}, true},
    };
    for (const Case& c : cases) {
        float distance = 0;
        EXPECT_EQ(line.IsDeviating(c.p, distance), c.deviating) << c.name;
        EXPECT_FLOAT_EQ(distance, -c.p.y) << c.name;
    }
    float distance = 0;
    EXPECT_TRUE(DefaultLine(kLineTwoSided).IsDeviating(QLGeoPoint2D(50, 2), distance)) << "bit 0x100: both sides";
    EXPECT_FLOAT_EQ(distance, -2.0f);
    const DefaultLine flipped(kLineNormalSide);
    EXPECT_EQ(flipped.mNormal, QLGeoVector2D(0, 1));
}

TEST(KRRepulsiveLineTest, StepsSlideAlongTheLineOutOfTheHardZone) {
    const DefaultLine line;
    const float step = 2.0f;
    const QLGeoVector2D along(1, 0.5f), back(-1, 0.5f);
    struct Case {
        const char* name;
        float currentDistance;
        float candidateDistance;
        QLGeoVector2D displacement;
        bool deviates;
        QLGeoVector2D expected;
    };
    const float root3 = std::sqrt(3.0f);
    const Case cases[] = {
        // Outside the hard zone (4 for a body of radius 4): stop on its edge.
        {"stop on the edge", 5, 3.5f, along, true, {root3, 1}},
        // Inside already: out at 95 % of the step.
        {"pushed out", 2, 1.5f, along, true, {std::sqrt(4 - 1.9f * 1.9f), -1.9f}},
        {"pushed out, going back", 2, 1.5f, back, true, {-std::sqrt(4 - 1.9f * 1.9f), -1.9f}},
        // At the edge the ramp starts at 0: the whole step along the line.
        {"at the edge", 6, 4, along, true, {2, 0}},
        {"at the edge, going back", 6, 4, back, true, {-2, 0}},
        // The edge is farther than a step: none.
        {"too far to stop", 10, 3, along, false, {}},
        {"beyond range and body", 12, 9, along, false, {}},
    };
    for (const Case& c : cases) {
        const QLGeoPoint2D current(50, -c.currentDistance);
        const QLGeoPoint2D candidate(50, -c.candidateDistance);
        QLGeoVector2D deviation(99, 99);
        ASSERT_EQ(line.ComputeDeviation(deviation, c.displacement, current, candidate, step, c.candidateDistance,
                                        kBody),
                  c.deviates)
            << c.name;
        if (!c.deviates) continue;
        EXPECT_NEAR(deviation.x, c.expected.x, 1e-5) << c.name;
        EXPECT_NEAR(deviation.y, c.expected.y, 1e-5) << c.name;
    }
}

TEST(KRRepulsivePointTest, RepelsEverywhereUntilItGetsAnActionField) {
    KRRepulsivePoint point(2.0f, 6.0f);
    float distance = 0;
    for (int d = 0; d < 16; ++d) {
        QLGeoVector2D direction;
        direction.SetSector0to15(static_cast<uint8_t>(d), 1.0f);
        EXPECT_TRUE(point.IsDeviating(QLGeoPoint2D(0, 0) + 5.0f * direction, distance)) << d;
        EXPECT_NEAR(distance, 5.0f, 1e-5);
        EXPECT_FALSE(point.IsDeviating(QLGeoPoint2D(0, 0) + 8.5f * direction, distance)) << d;
    }
    // A corner's field between two normals: one quadrant...
    point.SetActionField(QLGeoVector2D(1, 0), QLGeoVector2D(0, 1));
    EXPECT_FALSE(point.mbReflexField);
    EXPECT_TRUE(point.IsDeviating(QLGeoPoint2D(3, 3), distance));
    EXPECT_FALSE(point.IsDeviating(QLGeoPoint2D(-3, 3), distance));
    EXPECT_FALSE(point.IsDeviating(QLGeoPoint2D(3, -3), distance));
    EXPECT_FALSE(point.IsDeviating(QLGeoPoint2D(-3, -3), distance));
    // ...or, reflex, the other three.
    point.SetActionField(QLGeoVector2D(0, 1), QLGeoVector2D(1, 0));
    EXPECT_TRUE(point.mbReflexField);
    EXPECT_FALSE(point.IsDeviating(QLGeoPoint2D(3, 3), distance));
    EXPECT_TRUE(point.IsDeviating(QLGeoPoint2D(-3, 3), distance));
    EXPECT_TRUE(point.IsDeviating(QLGeoPoint2D(3, -3), distance));
    EXPECT_TRUE(point.IsDeviating(QLGeoPoint2D(-3, -3), distance));
    EXPECT_FALSE(point.IsDeviating(QLGeoPoint2D(-9, -3), distance)) << "still within its range only";
}

TEST(KRRepulsivePointTest, AStepInTheRampKeepsTheCurrentDistance) {
    QLGeoPoint2D centre(10, 10);
    KRRepulsivePoint point(centre, 2.0f, 6.0f);
    // Radius 1: the ramp starts at 3 from the point, where t is 0.
    const QLGeoPoint2D current(6, 10), candidate(7, 10);
    QLGeoVector2D deviation;
    ASSERT_TRUE(point.ComputeDeviation(deviation, QLGeoVector2D(1, 0), current, candidate, 1.0f, 3.0f, 1.0f));
    EXPECT_NEAR(deviation.Norm(), 1.0f, 1e-5);
    EXPECT_NEAR(((current + deviation) - centre).Norm(), 4.0f, 1e-4);
    EXPECT_GT(deviation.y, 0.0f) << "turning the way the step turned (none: the default side)";
    // From afar straight into the hard zone: the edge is not one step away.
    EXPECT_FALSE(point.ComputeDeviation(deviation, QLGeoVector2D(1, 0), QLGeoPoint2D(0, 10), QLGeoPoint2D(1, 10),
                                        1.0f, 2.0f, 1.0f));
}

// Whatever the geometry, a deviation is a step of the same length.
TEST(KRRepulsionTest, EveryDeviationHasTheLengthOfTheStep) {
    const DefaultLine line(kLineTwoSided);
    QLGeoPoint2D centre(50, 0);
    KRRepulsivePoint point(centre, 2.0f, 5.0f);
    int given = 0;
    for (float step : {0.5f, 2.0f, 6.0f}) {
        for (float y = -12; y <= 12; y += 0.75f) {
            for (float dx : {-1.0f, 0.3f, 1.0f}) {
                for (float dy : {-1.0f, 0.0f, 0.7f}) {
                    QLGeoVector2D displacement(dx, dy);
                    displacement = step * displacement.GetNormalized();
                    const QLGeoPoint2D current(47, y);
                    const QLGeoPoint2D candidate = current + displacement;
                    QLGeoVector2D deviation;
                    float c = 0;
                    if (line.IsDeviating(candidate, c) &&
                        line.ComputeDeviation(deviation, displacement, current, candidate, step, c, kBody)) {
                        EXPECT_NEAR(deviation.Norm(), step, 1e-4 * step) << "line " << y << " " << dx << " " << dy;
                        ++given;
                    }
                    if (point.IsDeviating(candidate, c) &&
                        point.ComputeDeviation(deviation, displacement, current, candidate, step, c, 1.0f)) {
                        EXPECT_NEAR(deviation.Norm(), step, 1e-4 * step) << "point " << y << " " << dx << " " << dy;
                        ++given;
                    }
                }
            }
        }
    }
    EXPECT_GT(given, 50);
}

}  // namespace
