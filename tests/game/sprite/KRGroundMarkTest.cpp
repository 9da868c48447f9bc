// Ground marks without drawing: fading by drawn frames, on screen or not,
// newest first, and the saved section, which refuses a damaged file.
#include "game/sprite/KRGroundMark.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DataFolderTest.h"
#include "LogCapture.h"
#include "engine/QLFile.h"
#include "geometry/QLGeoBoundingBox2D.h"

namespace {

// These tests work on the mark list directly: AddGroundMark puts a mark in front with strength 75,
// each RefreshMark takes 5 from every mark and drops those that reach 0. Saving and loading share
// one Serialize, whose direction depends on how the file was opened. The list is public, so a test
// can also set up marks that AddGroundMark would not make.
class KRGroundMarkTest : public DataFolderTest {
protected:
    std::vector<int> Strengths() {
        std::vector<int> strengths;
        for (const KRGroundInfo& mark : mMarks.mlistMarks) strengths.push_back(mark.muwAlpha);
        return strengths;
    }
    bool Serialize(const char* name, bool read) {
        QLFile file;
        EXPECT_EQ(file.Open(name, read ? QLFile::kRead : QLFile::kWriteNew), QLFile::kNoError);
        return mMarks.Serialize(file);
    }
    static std::string Bytes(const char* name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    KRGroundMark mMarks;
    const QLGeoBoundingBox2D mView{0.0f, 0.0f, 640.0f, 480.0f};
};

TEST_F(KRGroundMarkTest, AMarkFadesOverFifteenDrawingsOnScreenOrNot) {
    for (const QLGeoPoint2D& point : {QLGeoPoint2D(100.0f, 100.0f), QLGeoPoint2D(5000.0f, 5000.0f)}) {
        mMarks.AddGroundMark(point, 1);
        // After 14 drawings 75 - 5 * 14 = 5 is left; the fifteenth brings it to 0 and removes the
        // mark.
        for (int drawn = 1; drawn <= 14; ++drawn) {
            mMarks.RefreshMark(1, 1.0f, mView);
            ASSERT_EQ(Strengths(), std::vector<int>{75 - 5 * drawn}) << point.x;
        }
        mMarks.RefreshMark(1, 1.0f, mView);
        EXPECT_TRUE(mMarks.mlistMarks.IsEmpty()) << point.x;
    }
}

TEST_F(KRGroundMarkTest, MarksAreKeptNewestFirst) {
    mMarks.AddGroundMark(QLGeoPoint2D(10.0f, 10.0f), 0);
    mMarks.RefreshMark(1, 1.0f, mView);
    mMarks.AddGroundMark(QLGeoPoint2D(20.0f, 10.0f), 2);
    EXPECT_EQ(Strengths(), (std::vector<int>{75, 70}));
    EXPECT_EQ(mMarks.mlistMarks[0].muwLevel, 2);
}

TEST_F(KRGroundMarkTest, TheSectionRoundTripsAndRefusesDamage) {
    // The coordinates are exact in a float, so the loaded point can be compared for equality.
    mMarks.AddGroundMark(QLGeoPoint2D(10.5f, 12.0f), 0);
    mMarks.RefreshMark(1, 1.0f, mView);
    mMarks.AddGroundMark(QLGeoPoint2D(-3.0f, 400.25f), 3);
    mMarks.mlistMarks[1].muwFrame = 2;
    ASSERT_TRUE(Serialize("marks.sav", false));
    const std::string good = Bytes("marks.sav");
    // 4 bytes in front, 14 for each of the two marks and 2 at the end make 34.
    ASSERT_EQ(good.size(), 4u + 2 * 14 + 2);
    // Emptied first, so that what is checked below can only have come from the file.
    mMarks.mlistMarks.Destroy();
    ASSERT_TRUE(Serialize("marks.sav", true));
    ASSERT_EQ(mMarks.mlistMarks.Count(), 2);
    EXPECT_EQ(Strengths(), (std::vector<int>{75, 70}));
    EXPECT_EQ(mMarks.mlistMarks[0].muwLevel, 3);
    EXPECT_EQ(mMarks.mlistMarks[1].muwFrame, 2);
    EXPECT_EQ(mMarks.mlistMarks[0].mPoint, QLGeoPoint2D(-3.0f, 400.25f));
    ASSERT_TRUE(Serialize("again.sav", false));
    EXPECT_EQ(Bytes("again.sav"), good);

    std::string shifted = good;
    shifted.back() = 0x76;
    std::string huge = good;
    // Byte 3 is the highest of the four in front of the marks.
    huge[3] = 0x10;
    // The cut at 20 bytes falls inside the second mark, which starts at 4 + 14 = 18.
    for (const std::string& bad : {shifted, good.substr(0, 20), huge}) {
        // The temporary stream closes at the end of this statement, before Serialize opens the
        // file.
        std::ofstream("bad.sav", std::ios::binary) << bad;
        LogCapture log;
        EXPECT_FALSE(Serialize("bad.sav", true));
        // The two marks are those of the good load above, so a failed read must not have touched
        // the list.
        EXPECT_EQ(mMarks.mlistMarks.Count(), 2) << "a refused section changes nothing";
        EXPECT_GE(log.Size(), 1u);
    }
}

TEST_F(KRGroundMarkTest, AWeakMarkFromASaveIsDrawnOnceMore) {
    for (int16_t strength : {5, 0, -40}) {
        KRGroundInfo mark;
        // -40 is stored as 65496. Fading has to treat the strength as signed, or this mark would
        // stay for thousands of drawings.
        mark.muwAlpha = static_cast<uint16_t>(strength);
        mMarks.mlistMarks.InsertLast(mark);
        mMarks.RefreshMark(1, 1.0f, mView);
        EXPECT_TRUE(mMarks.mlistMarks.IsEmpty()) << strength;
    }
}

}  // namespace
