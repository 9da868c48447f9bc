// Points and vectors: the sixteen facings, angles, rotation, rounding and
// the point's record on disk.
#include "geometry/QLGeoVector2D.h"

#include <gtest/gtest.h>

#include <cmath>

#include "GeometryTestUtil.h"
#include "engine/QLFile.h"
#include "geometry/QLGeoPoint2D.h"
#include "DataFolderTest.h"

namespace {

// The literal rounds to the nearest float, the same value as the 3.1415927f expected further down.
constexpr float kPi = 3.14159265358979f;

// Writing a sector and reading it back must give the same number, so the table and the borders
// used by GetSector0to15 have to change together.
TEST(QLGeoVector2D, EverySectorDirectionReadsBackAsItsOwnSector) {
    for (int k = 0; k < 16; ++k) {
        QLGeoVector2D v;
        v.SetSector0to15(static_cast<uint8_t>(k), 1.0f);
        EXPECT_EQ(v.x, QLGeoVector2D::marraySectorX[k]);
        EXPECT_EQ(v.y, QLGeoVector2D::marraySectorY[k]);
        EXPECT_EQ(v.GetSector0to15(1.0f), k) << "sector " << k;
        // The table is (sin(k*22.5 deg), -cos(k*22.5 deg)) to the nearest float.
        const double a = k * 22.5 * 3.14159265358979323846 / 180.0;
        // The tolerance covers the rounding of the table to float and the tiny residue that sin
        // and cos leave where the true value is 0, as at k = 8.
        EXPECT_NEAR(v.x, std::sin(a), 1e-7);
        EXPECT_NEAR(v.y, -std::cos(a), 1e-7);
    }
}

// With y pointing down, sector 0 is up and the numbers run clockwise as seen: 4 right, 8 down, 12
// left.
TEST(QLGeoVector2D, SectorsOfAxesZeroAndScaledDirections) {
    EXPECT_EQ(QLGeoVector2D(0, -1).GetSector0to15(1), 0);
    EXPECT_EQ(QLGeoVector2D(1, 0).GetSector0to15(1), 4);
    EXPECT_EQ(QLGeoVector2D(0, 1).GetSector0to15(1), 8);
    EXPECT_EQ(QLGeoVector2D(-1, 0).GetSector0to15(1), 12);
    // The zero vector has no direction but still gives 0, so a caller can't tell it from "up" by
    // the sector alone.
    EXPECT_EQ(QLGeoVector2D(0, 0).GetSector0to15(1), 0);
    // Just either side of the border between sectors 0 and 1 (11.25 deg).
    EXPECT_EQ(QLGeoVector2D(std::sin(0.19f), -std::cos(0.19f)).GetSector0to15(1), 0);
    // 0.19 rad is about 10.89 degrees and 0.20 rad about 11.46, so the pair straddles the border
    // closely.
    EXPECT_EQ(QLGeoVector2D(std::sin(0.20f), -std::cos(0.20f)).GetSector0to15(1), 1);

    QLGeoVector2D v;
    // 20 & 15 is 4, the sector that points right.
    v.SetSector0to15(20, 1.0f);  // only the low four bits count
    EXPECT_EQ(v, QLGeoVector2D(1, 0));
    // Sector 2 is (0.7071, -0.7071); the factor 0.5 halves x alone.
    v.SetSector0to15(2, 0.5f);  // y is not scaled
    EXPECT_EQ(v.x, 0.35355338f);
    EXPECT_EQ(v.y, -0.70710677f);
}

// The sign follows from the order: (1, 0).Angle((0, 1)) is -pi/2, because (0, 1) must turn back a
// quarter to reach (1, 0).
TEST(QLGeoVector2D, AngleIsWhatTurnsTheArgumentOntoThisVector) {
    struct Case {
        QLGeoVector2D a, b;
        float expected;
    } cases[] = {
        {{1, 0}, {0, 1}, -kPi / 2}, {{0, 1}, {1, 0}, kPi / 2}, {{2, 2}, {1, 1}, 0.0f},
        {{1, 0}, {-3, 0}, kPi},     {{0, 0}, {1, 0}, 0.0f},    {{1, 0}, {0, 0}, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(c.a.Angle(c.b), c.expected) << c.a.x << "," << c.a.y << " / " << c.b.x << "," << c.b.y;
        const QLGeoVector2D turned = c.b.GetRotated(c.a.Angle(c.b));
        // A zero vector would make Det 0 and pass without proving anything, so those rows check
        // the angle only.
        if (c.a.Norm() > 0 && c.b.Norm() > 0) {
            // Det is also near 0 for opposite vectors; the expected angle checked above is what
            // tells the two apart.
            EXPECT_NEAR(turned.GetNormalized().Det(c.a.GetNormalized()), 0.0f, 1e-6f);
        }
    }
    // A half turn is reported as +pi, not -pi, and exactly.
    EXPECT_EQ(QLGeoVector2D(1, 0).Angle(QLGeoVector2D(-1, 0)), 3.1415927f);
}

TEST(QLGeoVector2D, RotationComputesInDoubleAndRoundsOnce) {
    // 1.5707964f lies slightly above pi/2, so the cosine is a small negative number. Snapping it
    // to 0, or using a coarser pi, would fail here.
    const QLGeoVector2D v = QLGeoVector2D(1, 0).GetRotated(1.5707964f);
    EXPECT_FLOAT_EQ(v.x, -4.371139e-08f);
    EXPECT_NE(v.x, 0.0f);
    EXPECT_EQ(v.y, 1.0f);

    // The point turns about a centre; the flag changes nothing.
    QLGeoPoint2D p(3, 2);
    // Relative to the centre the point is (1, 0); a quarter turn makes it (0, 1), and adding the
    // centre back gives (2, 3).
    p.Rotate(QLGeoPoint2D(2, 2), 1.5707964f, true);
    EXPECT_FLOAT_EQ(p.x, 2.0f);
    EXPECT_FLOAT_EQ(p.y, 3.0f);
    // The copying form gets the opposite flag and must still match the in-place result exactly.
    EXPECT_EQ(QLGeoPoint2D(3, 2).GetRotated(QLGeoPoint2D(2, 2), 1.5707964f, false), p);
}

TEST(QLGeoVector2D, NormalsNormsAndNormalization) {
    // true gives the quarter turn in the positive direction of GetRotated, false the opposite one.
    EXPECT_EQ(QLGeoVector2D(1, 0).GetNormal(true), QLGeoVector2D(0, 1));
    EXPECT_EQ(QLGeoVector2D(1, 0).GetNormal(false), QLGeoVector2D(0, -1));
    EXPECT_GT(QLGeoVector2D(1, 0).Det(QLGeoVector2D(0, 1)), 0.0f);  // clockwise as seen

    const QLGeoVector2D v(3, -4);
    EXPECT_EQ(v.Norm(), 5.0f);
    EXPECT_EQ(v.SquareNorm(), 25.0f);
    // MaxNorm takes the largest absolute component, so -4 counts as 4; OneNorm adds the absolute
    // values, 3 + 4.
    EXPECT_EQ(v.MaxNorm(), 4.0f);
    EXPECT_EQ(v.OneNorm(), 7.0f);
    // Between two vectors * is the dot product: 3 - 4 = -1.
    EXPECT_EQ(v * QLGeoVector2D(1, 1), -1.0f);
    EXPECT_FLOAT_EQ(v.GetNormalized().x, 0.6f);
    EXPECT_FLOAT_EQ(v.GetNormalized().y, -0.8f);
}

// Dividing by a norm of 0 would give NaN, so zero needs a case of its own; negative zero has to
// take it too.
TEST(QLGeoVector2D, NormalizingTheZeroVectorGivesTheZeroVector) {
    QLGeoVector2D zero;
    zero.Normalize();
    EXPECT_EQ(zero, QLGeoVector2D(0, 0));
    const QLGeoVector2D got = QLGeoVector2D(0, -0.0f).GetNormalized();
    EXPECT_FALSE(std::isnan(got.x) || std::isnan(got.y));
    // Nothing downstream turns into NaN either.
    EXPECT_EQ(QLGeoPoint2D(1, 1) + got * 10.0f, QLGeoPoint2D(1, 1));
}

TEST(QLGeoPoint2D, ArithmeticRoundingAndNearness) {
    // Rounding goes towards minus infinity: -0.5 becomes -1, where a cast to int would give 0.
    EXPECT_TRUE(SamePoint(QLGeoPoint2D(-0.5f, 2.9f).GetDiscretized(), -1, 2));
    QLGeoPoint2D p(-0.5f, 2.9f);
    p.Floor();
    EXPECT_EQ(p, QLGeoPoint2D(-0.5f, 2.9f).GetFloored());
    EXPECT_TRUE(SamePoint(p, -1, 2));

    EXPECT_TRUE(QLGeoPoint2D(0, 0).IsNear(QLGeoPoint2D(0.999f, 0), 1));
    // The radius is a strict bound: distance 1 isn't near at radius 1, and a point isn't even near
    // itself at radius 0.
    EXPECT_FALSE(QLGeoPoint2D(0, 0).IsNear(QLGeoPoint2D(1, 0), 1));
    EXPECT_FALSE(QLGeoPoint2D(0, 0).IsNear(QLGeoPoint2D(0, 0), 0));

    EXPECT_EQ(QLGeoPoint2D(5, 7) - QLGeoPoint2D(2, 3), QLGeoVector2D(3, 4));
    EXPECT_EQ(QLGeoVector2D(QLGeoPoint2D(2, 3), QLGeoPoint2D(5, 7)), QLGeoVector2D(3, 4));
    EXPECT_TRUE(SamePoint(2.0f * QLGeoPoint2D(1, 2) / 4.0f, 0.5f, 1));
    // Negation flips the sign bit, giving -0, which 0 - x would not. signbit is needed because -0
    // == 0.
    EXPECT_TRUE(std::signbit((-QLGeoPoint2D(0, 1)).x));
    const float nan = std::nanf("");
    // NaN differs from itself, so equality must compare floats and not bytes.
    EXPECT_NE(QLGeoPoint2D(nan, 0), QLGeoPoint2D(nan, 0));
}

// A suite of its own is needed because googletest doesn't let TEST and TEST_F share a suite name,
// and QLGeoPoint2D already uses TEST.
class QLGeoPoint2DFile : public DataFolderTest {};

TEST_F(QLGeoPoint2DFile, WritesTwoLittleEndianFloatsAndReadsThemBack) {
    {
        // The block destroys the writer before the file is read back.
        QLFile out("point.bin", QLFile::kWrite);
        QLGeoPoint2D p(1.5f, -2.0f);
        // The same Serialize writes or reads according to the file's mode, which is why p isn't
        // const.
        EXPECT_TRUE(p.Serialize(out));
    }
    // 1.5f is 0x3FC00000 and -2.0f is 0xC0000000, low byte first. The length 8 is given because
    // the literal holds zero bytes.
    EXPECT_EQ(ReadFile("point.bin"), std::string("\x00\x00\xc0\x3f\x00\x00\x00\xc0", 8));
    QLFile in("point.bin", QLFile::kRead);
    QLGeoPoint2D q;
    EXPECT_TRUE(q.Serialize(in));
    EXPECT_TRUE(SamePoint(q, 1.5f, -2.0f));
}

TEST_F(QLGeoPoint2DFile, ATruncatedRecordIsReportedAtTheFieldThatFailed) {
    WriteFile("empty.bin", "");
    // These four bytes are 1.0f, so x is complete and y is missing.
    WriteFile("half.bin", std::string("\x00\x00\x80\x3f", 4));
    {
        // The block ends this capture before the second case starts its own, so each counts its
        // own lines.
        LogCapture log;
        QLFile in("empty.bin", QLFile::kRead);
        QLGeoPoint2D p(7, 8);
        EXPECT_FALSE(p.Serialize(in));
        EXPECT_TRUE(SamePoint(p, 7, 8));  // y was not attempted
        // ASSERT stops the test here, as the next line indexes the first entry.
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_NE(log.Lines()[0].find("empty.bin, file, offset 0: 4 bytes wanted, 0 left"), std::string::npos)
            << log.Lines()[0];
    }
    LogCapture log;
    QLFile in("half.bin", QLFile::kRead);
    QLGeoPoint2D p(7, 8);
    EXPECT_FALSE(p.Serialize(in));
    // A failed read can leave the point half changed: x is already 1 while y keeps 8. Callers have
    // to go by the return value.
    EXPECT_TRUE(SamePoint(p, 1, 8));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("half.bin, file, offset 4: 4 bytes wanted, 0 left"), std::string::npos)
        << log.Lines()[0];
}

}  // namespace
