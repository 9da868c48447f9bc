// Map positions: what equality compares and what the moves keep.
#include "game/spatial/KRposition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

// Makes a distinct non-null address for n, such as 0x2000 for 2. There is no sector behind it, so
// it may be compared and copied but not followed.
KRSector* Sector(int n) { return reinterpret_cast<KRSector*>(static_cast<uintptr_t>(0x1000 * n)); }

TEST(KRpositionTest, EqualityComparesPointSectorAndLevel) {
    const KRposition a{10.0f, 20.0f, Sector(1), 2};
    struct Case {
        const char* name;
        KRposition other;
        bool equal;
    };
    const Case cases[] = {
        {"the same", {10.0f, 20.0f, Sector(1), 2}, true},
        {"another sector", {10.0f, 20.0f, Sector(2), 2}, false},
        {"another level", {10.0f, 20.0f, Sector(1), 3}, false},
        {"another point", {10.0f, 20.5f, Sector(1), 2}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(a == c.other, c.equal) << c.name;
        // Differences ignore sector and level.
        EXPECT_EQ((a - c.other).x, a.mfX - c.other.mfX) << c.name;
    }
    const KRposition zero{0.0f, 0.0f, nullptr, 0};
    // Equality goes by float values and not by bytes: 0 and -0 differ in their sign bit yet count
    // as equal, while a NaN differs even from its own copy.
    EXPECT_TRUE(zero == (KRposition{-0.0f, 0.0f, nullptr, 0}));

    const KRposition nan{NAN, 20.0f, Sector(1), 2};
    EXPECT_FALSE(nan == nan) << "a NaN position equals nothing, itself included";
    EXPECT_FALSE((KRposition{10.0f, NAN, Sector(1), 2}) == a);
}

TEST(KRpositionTest, MovesKeepTheSectorAndLevelOfThePosition) {
    const KRposition a{10.0f, 20.0f, Sector(1), 2};
    // The move is pure arithmetic: even 500 units away the sector and level are carried over and
    // not looked up again.
    const KRposition moved = a + QLGeoPoint2D(500.0f, -5.0f);
    EXPECT_TRUE(moved == (KRposition{510.0f, 15.0f, Sector(1), 2}));
    EXPECT_TRUE((QLGeoPoint2D(1.0f, 1.0f) + a) == (KRposition{11.0f, 21.0f, Sector(1), 2}));
    EXPECT_TRUE((a - QLGeoVector2D(10.0f, 20.0f)) == (KRposition{0.0f, 0.0f, Sector(1), 2}));
    EXPECT_EQ(QLGeoPoint2D(12.0f, 25.0f) - a, QLGeoVector2D(2.0f, 5.0f));
    EXPECT_EQ(a - QLGeoPoint2D(12.0f, 25.0f), QLGeoVector2D(-2.0f, -5.0f));
    // Both corners shift by the position: (4, 3) + (10, 20) = (14, 23).
    const QLGeoBoundingBox2D box = QLGeoBoundingBox2D(0.0f, 0.0f, 4.0f, 3.0f) + a;
    EXPECT_EQ(box.GetMin(), QLGeoPoint2D(10.0f, 20.0f));
    EXPECT_EQ(box.GetMax(), QLGeoPoint2D(14.0f, 23.0f));
}

}  // namespace
