// Marker icons without drawing: the rules of adding, the lifetimes of each
// kind, the removals, the order of a drawing pass and the saved section by
// version, which refuses a damaged file.
#include "game/sprite/KRTitbits.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "DataFolderTest.h"
#include "LogCapture.h"
#include "MarkerTestSupport.h"
#include "engine/QLFile.h"
#include "game/level/KREngine.h"
#include "game/sound/KRPlayerProfileManagerInterface.h"
#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoPoint3D.h"

namespace {

// The active profile's display flag, in place of the profile manager.
class Profiles : public KRPlayerProfileManagerInterface {
public:
    explicit Profiles(bool option) : mbOption(option) {}
    ~Profiles() override { mpProfileManager = mpPrevious; }
    const KRSoundConfig* GetActiveSoundConfig() const override { return nullptr; }
    const KRGraphicConfig* GetActiveGraphicConfig() const override { return nullptr; }
    bool GetTitbitOption() const override { return mbOption; }
    bool mbOption;

private:
    // Read after the base constructor has run and before this class's own constructor body. It
    // keeps the pointer current at that moment, which the destructor writes back.
    KRPlayerProfileManagerInterface* mpPrevious = mpProfileManager;
};

class KRTitbitsTest : public DataFolderTest {
protected:
    // The engine sits in an optional so that it can be built after the base fixture's SetUp and
    // destroyed before its TearDown. Place hands each element to the engine's element array as a
    // raw pointer, and the fixture itself never deletes one.
    void SetUp() override {
        DataFolderTest::SetUp();
        mEngine.emplace();
        mHuman = Place(new MarkerHuman(KRelementTypeNPC));
        mCharacter = static_cast<MarkerCharacter*>(Place(new MarkerCharacter(KRelementTypePC)));
        mOther = static_cast<MarkerCharacter*>(Place(new MarkerCharacter(KRelementTypePC)));
    }
    void TearDown() override {
        // This undoes SetUp in reverse. The element pointers of the fixture must not be used after
        // this line.
        mEngine.reset();
        DataFolderTest::TearDown();
    }
    template <class T>
    T* Place(T* element) {
        mEngine->marrayElements.InsertLast(element);
        return element;
    }

    KRTitbits& Markers() { return mEngine->mTitbits; }
    int Count() { return Markers().mlistTitbits.Count(); }
    // Returns a reference into the live list, so a test can also overwrite a field, as the
    // round-trip test does with row, frame and wait. An index is good only until the next sort or
    // removal.
    KRtitbitInfo& At(int i) { return Markers().mlistTitbits[i]; }
    // Puts the arguments a test varies first and gives the rest defaults: no element, no
    // character, no twin, order 0. The second argument of AddTitbit is fixed at 3.
    bool Add(KRtitbitKind kind, uint16_t value, KRElement* element = nullptr, KRElementActorPC* character = nullptr,
             bool twin = false, QLGeoPoint3D point = QLGeoPoint3D(100.0f, 200.0f, 5.0f), int order = 0) {
        return Markers().AddTitbit(point, 3, kind, element, value, character, twin, order);
    }
    void Updates(int n) {
        for (int i = 0; i < n; ++i) Markers().Update();
    }
    // Serialize both writes and reads, and the mode given to Open decides which. The version has
    // to be set before the call because it selects the layout. The file object is local, so it is
    // gone before a test reads the bytes back.
    bool Save(const char* name, int32_t version) {
        QLFile file;
        EXPECT_EQ(file.Open(name, QLFile::kWriteNew), QLFile::kNoError);
        file.mlVersion = version;
        return Markers().Serialize(file);
    }
    bool Load(const char* name, int32_t version) {
        QLFile file;
        EXPECT_EQ(file.Open(name, QLFile::kRead), QLFile::kNoError);
        file.mlVersion = version;
        return Markers().Serialize(file);
    }
    static std::string Bytes(const char* name) {
        // Binary mode keeps the bytes unchanged on platforms that translate line ends. A file that
        // can't be opened gives an empty string, not an error.
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void WriteFile(const char* name, const std::string& bytes) {
        // Opening this way empties an existing file first. The temporary stream closes at the end
        // of the statement, so a Load on the next line sees the whole content.
        std::ofstream(name, std::ios::binary) << bytes;
    }

    std::optional<KREngine> mEngine;
    MarkerHuman* mHuman = nullptr;
    MarkerCharacter* mCharacter = nullptr;
    MarkerCharacter* mOther = nullptr;
};

TEST_F(KRTitbitsTest, AnImpactShowsSixFramesAndSitsJustAboveItsPoint) {
    ASSERT_TRUE(Add(KRtitbitImpact, 0));
    EXPECT_FLOAT_EQ(At(0).mPoint3D.z, 5.1f);
    // An impact uses its value as a frame counter. It starts at 0, five updates take it to 5, and
    // the sixth removes the marker, which makes six frames shown.
    for (uint16_t frame = 1; frame <= 5; ++frame) {
        Markers().Update();
        ASSERT_EQ(Count(), 1);
        EXPECT_EQ(At(0).muwValue, frame);
    }
    Markers().Update();
    EXPECT_EQ(Count(), 0);
}

TEST_F(KRTitbitsTest, StarsAtAPointLastTheirValueInTicks) {
    struct Case {
        uint16_t value;
        int ticks;  // Updates that keep them
    };
    // The value counts ticks down and the marker goes on the update that uses up the last one, so
    // 3 survives two updates and 1 survives none. A value of 0 must also end at the first update.
    // A bare decrement of the 16-bit number would wrap to 65535 and keep the stars.
    for (const Case& c : {Case{1, 0}, Case{3, 2}, Case{0, 0}}) {
        // A case that fails can leave its marker behind, because EXPECT carries on. Emptying the
        // list keeps that from spoiling the next count.
        Markers().mlistTitbits.Destroy();
        ASSERT_TRUE(Add(KRtitbitStars, c.value));
        Updates(c.ticks);
        EXPECT_EQ(Count(), 1) << c.value;
        Markers().Update();
        EXPECT_EQ(Count(), 0) << c.value;
    }
}

TEST_F(KRTitbitsTest, StarsOnAPersonLastWhileItIsKnockedOutAndAlive) {
    mHuman->mbUnconscious = 1;
    ASSERT_TRUE(Add(KRtitbitStars, 0, mHuman));
    // The value is 0 here, which would end stars at a point on the first update. Stars on a person
    // ignore it and look at the person's state instead.
    Updates(40);
    EXPECT_EQ(Count(), 1);
    mHuman->mbUnconscious = 0;
    Markers().Update();
    EXPECT_EQ(Count(), 0);

    // The flag stays at 1 in this half, so the dead posture alone has to end the stars.
    mHuman->mbUnconscious = 1;
    ASSERT_TRUE(Add(KRtitbitStars, 0, mHuman));
    mHuman->mpSprite->mulPosture = KRpostureDead;
    Markers().Update();
    EXPECT_EQ(Count(), 0);
}

TEST_F(KRTitbitsTest, NewStarsReplaceTheMarkersOfTheirElement) {
    mHuman->mbUnconscious = 1;
    ASSERT_TRUE(Add(KRtitbitStars, 0, mHuman));
    ASSERT_TRUE(Add(KRtitbitNumber, 12, mHuman));
    ASSERT_TRUE(Add(KRtitbitStars, 5));
    // This call removes the person's earlier stars and its number alike, since the rule goes by
    // element and not by kind. The stars placed at a point have no element and stay, now first in
    // the list.
    ASSERT_TRUE(Add(KRtitbitStars, 0, mHuman));
    ASSERT_EQ(Count(), 2);
    EXPECT_EQ(At(0).mpElement, nullptr);
    EXPECT_EQ(At(1).mulKind, KRtitbitStars);
    EXPECT_EQ(At(1).mpElement, mHuman);
}

TEST_F(KRTitbitsTest, AnOrderIconReplacesTheCharactersIconsButAimingOnesDoNot) {
    struct Case {
        uint16_t second;
        std::vector<uint16_t> left;
    };
    // Each row gives the second icon and what the character then has. Icon 6 pushes out icon 5,
    // while 28 and 29 join it. The values are collected in list order, so the order of adding is
    // checked as well.
    const Case cases[] = {{6, {6}}, {28, {5, 28}}, {29, {5, 29}}};
    for (const Case& c : cases) {
        Markers().mlistTitbits.Destroy();
        ASSERT_TRUE(Add(KRtitbitQuickAction, 5, nullptr, mCharacter));
        ASSERT_TRUE(Add(KRtitbitQuickAction, 9, nullptr, mOther));
        ASSERT_TRUE(Add(KRtitbitQuickAction, c.second, nullptr, mCharacter));
        std::vector<uint16_t> left;
        for (const KRtitbitInfo& m : Markers().mlistTitbits)
            if (m.mpCharacter == mCharacter) left.push_back(m.muwValue);
        EXPECT_EQ(left, c.left) << c.second;
        EXPECT_EQ(Count(), static_cast<int>(c.left.size()) + 1) << "the other character's icon stays";
    }
    // Impacts, stars and locks end the character's icons too; numbers do not.
    EXPECT_TRUE(Add(KRtitbitNumber, 4, nullptr, mCharacter));
    // The last case left 5 and 29 for this character and 9 for the other one. The number makes
    // four and removes nothing.
    EXPECT_EQ(Count(), 4);
    EXPECT_TRUE(Add(KRtitbitImpact, 0, nullptr, mCharacter));
    // The impact takes away all three markers of the character, 5, 29 and the number. What remains
    // is the other character's 9 and the impact itself.
    EXPECT_EQ(Count(), 2);
}

TEST_F(KRTitbitsTest, ATwinIsDrawnJustAfterItsFirst) {
    // One call with the twin flag adds two entries, which is why three calls give a count of four.
    ASSERT_TRUE(Add(KRtitbitQuickAction, 12, nullptr, mCharacter, true, QLGeoPoint3D(10.0f, 50.0f, 0.0f)));
    ASSERT_TRUE(Add(KRtitbitImpact, 0, nullptr, nullptr, false, QLGeoPoint3D(10.0f, 60.0f, 0.0f)));
    ASSERT_TRUE(Add(KRtitbitImpact, 0, nullptr, nullptr, false, QLGeoPoint3D(10.0f, 40.0f, 0.0f)));
    ASSERT_EQ(Count(), 4);
    // The pass sorts by depth, which for these markers follows y: 40, then the pair at 50, then
    // 60. The twin needs a slightly greater depth than its first, or the sort could not be relied
    // on to keep the two in order.
    Markers().PrepareRefresh();
    EXPECT_EQ(At(1).muwValue, 12);
    EXPECT_EQ(At(2).muwValue, KRTitbits::kTwinValue);
    EXPECT_EQ(At(2).mpCharacter, mCharacter);
    EXPECT_GT(At(2).mfDepth, At(1).mfDepth);
}

TEST_F(KRTitbitsTest, ANumberZeroIsRefusedAndPuffsWaitForTheDisplayFlag) {
    EXPECT_FALSE(Add(KRtitbitNumber, 0));
    EXPECT_EQ(Count(), 0);
    {
        // With the flag off, Add still returns true but leaves the list empty, so true does not
        // promise a new marker. The braces end this override before the next one is built.
        Profiles off(false);
        for (KRtitbitKind kind : {KRtitbitMobilePuff, KRtitbitHorsePuff, KRtitbitMovePuff}) EXPECT_TRUE(Add(kind, 0));
        EXPECT_EQ(Count(), 0);
    }
    Profiles on(true);
    for (KRtitbitKind kind : {KRtitbitMobilePuff, KRtitbitHorsePuff, KRtitbitMovePuff}) EXPECT_TRUE(Add(kind, 0));
    EXPECT_EQ(Count(), 3);
}

TEST_F(KRTitbitsTest, ANumberRisesForTwentyFiveTicks) {
    ASSERT_TRUE(Add(KRtitbitNumber, 250, mHuman, nullptr, false, QLGeoPoint3D(0.0f, -4.0f, 2.0f)));
    // The lifetime runs in muwFrame and does not depend on the value of 250. Frame 25 is the last
    // one kept, and the 26th update removes the number.
    Updates(25);
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(At(0).muwFrame, 25);
    Markers().Update();
    EXPECT_EQ(Count(), 0);
}

TEST_F(KRTitbitsTest, PuffsWithoutIconsEndAtOnce) {
    // With no frames in their rows a puff has nothing to show.
    Profiles on(true);
    // The flag must be on here. With it off, Add would also return true but add nothing, and the
    // zero count below would say nothing about the puff's end.
    ASSERT_TRUE(Add(KRtitbitMovePuff, 0));
    Markers().Update();
    EXPECT_EQ(Count(), 0);
}

TEST_F(KRTitbitsTest, TheLockLastsWhileTheViewFollowsItsElement) {
    mEngine->mpFollowed = mHuman;
    mEngine->mbFollow = 1;
    ASSERT_TRUE(Add(KRtitbitLock, 0, mHuman));
    Updates(3);
    EXPECT_EQ(Count(), 1);
    mEngine->mpFollowed = mCharacter;
    // Following stays switched on, so the change of the followed element alone must end the lock.
    mEngine->mbFollow = 1;
    Markers().Update();
    EXPECT_EQ(Count(), 0);
}

TEST_F(KRTitbitsTest, TheRemovalsTellWhetherTheyRemovedAny) {
    ASSERT_TRUE(Add(KRtitbitQuickAction, 3, mHuman, mCharacter));
    ASSERT_TRUE(Add(KRtitbitLock, 0, mOther));
    ASSERT_TRUE(Add(KRtitbitImpact, 0));
    // The other character has only a lock, and as its element. This removal looks for order icons
    // by character, so it finds none.
    EXPECT_FALSE(Markers().RemoveQuickActionTitbitsFor(mOther));
    // This returns true although the person has no stars. The order icon on it is removed, because
    // the call matches the element and not the kind.
    EXPECT_TRUE(Markers().RemoveUnconsciousStarsIf(mHuman));
    EXPECT_FALSE(Markers().RemoveUnconsciousStarsIf(mHuman));
    EXPECT_TRUE(Markers().RemoveLock());
    EXPECT_FALSE(Markers().RemoveLock());
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(At(0).mulKind, KRtitbitImpact);
}

TEST_F(KRTitbitsTest, APassDrawsInOrderAndStopsAtTheFirstMarkerBeyondItsBounds) {
    // Sorting goes by order first and depth second. The four markers therefore end up at depths of
    // about 5, 10 and 2,000,000 with order 0, and last the one of order 1001, although its depth
    // is only about 5.
    ASSERT_TRUE(Add(KRtitbitImpact, 0, nullptr, nullptr, false, QLGeoPoint3D(0.0f, 10.0f, 0.0f)));
    ASSERT_TRUE(Add(KRtitbitImpact, 0, nullptr, nullptr, false, QLGeoPoint3D(0.0f, 5.0f, 0.0f), 1001));
    ASSERT_TRUE(Add(KRtitbitImpact, 0, nullptr, nullptr, false, QLGeoPoint3D(0.0f, 2.0e6f, 0.0f)));
    ASSERT_TRUE(Add(KRtitbitImpact, 0, nullptr, nullptr, false, QLGeoPoint3D(0.0f, 5.0f, 0.0f)));
    KRTitbits& m = Markers();
    m.PrepareRefresh();
    EXPECT_FLOAT_EQ(At(0).mfDepth, 5.01f);
    EXPECT_FLOAT_EQ(At(3).mfOrder, 1001.0f);
    const QLGeoBoundingBox2D view(0.0f, 0.0f, 640.0f, 480.0f);
    // Successive calls share one pass: muwNextToDraw remembers where the previous call stopped. A
    // bound of 7 lets the marker near depth 5 through and stops at the one near 10.
    m.Refresh(1, 1.0f, view, 7.0f, 0);
    EXPECT_EQ(m.muwNextToDraw, 1);
    m.Refresh(1, 1.0f, view, 1.0e6f, 1000);
    EXPECT_EQ(m.muwNextToDraw, 2) << "the marker at depth 2,000,000 stops the final call";
    m.Refresh(1, 1.0f, view, 1.0e7f, 1000);
    EXPECT_EQ(m.muwNextToDraw, 3) << "the marker of order 1001 stops it";
}

TEST_F(KRTitbitsTest, MarkersOnElementsTakeTheirPlaceFromTheElement) {
    mHuman->mpSprite->mfDisplayOrder = 300.0f;
    mHuman->mpSprite->mlDisplayOrderBias = 4;
    mHuman->mpSprite->muwLevel = 2;
    mHuman->mbUnconscious = 1;
    ASSERT_TRUE(Add(KRtitbitStars, 0, mHuman));
    ASSERT_TRUE(Add(KRtitbitQuickAction, 26, mHuman, mCharacter));
    ASSERT_TRUE(Add(KRtitbitQuickAction, 7, mHuman, mOther));
    ASSERT_TRUE(Add(KRtitbitNumber, 8, mHuman));
    EXPECT_EQ(At(0).muwLevel, 2);
    // The base is the sprite's display order of 300 with bias 4. Stars and icon 26 lie 0.01 behind
    // it in the order, icon 7 lies 0.01 before it, and a number gets 1000 more in both depth and
    // order.
    const float depths[] = {300.01f, 300.01f, 299.99f, 1300.1f};
    const float orders[] = {4.0f, 4.0f, 4.0f, 1004.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(At(i).mfDepth, depths[i]) << i;
        EXPECT_FLOAT_EQ(At(i).mfOrder, orders[i]) << i;
    }
    mHuman->mpSprite->mfDisplayOrder = 50.0f;
    // The depth is taken anew from the element before sorting. Moving the element to 50 gives icon
    // 7 a depth of 49.99, which puts it first in the list.
    Markers().PrepareRefresh();
    EXPECT_FLOAT_EQ(At(0).mfDepth, 49.99f) << "the order icon moved before its element";
}

TEST_F(KRTitbitsTest, TheSectionRoundTripsAtEachLayout) {
    mHuman->mbUnconscious = 1;
    mEngine->mpFollowed = mHuman;
    mEngine->mbFollow = 1;
    ASSERT_TRUE(Add(KRtitbitStars, 0, mHuman));
    ASSERT_TRUE(Add(KRtitbitQuickAction, 11, nullptr, mCharacter, false, QLGeoPoint3D(1.5f, 2.5f, 3.5f), 7));
    ASSERT_TRUE(Add(KRtitbitLock, 0, mHuman));
    At(0).muwRow = 4;
    At(0).muwFrame = 2;
    At(0).muwWait = 1;
    // Each version stands for one layout: 295 keeps order, depth and level, 270 lacks the order,
    // and 262 lacks all three. The versions run from new to old because each load drops fields
    // from the live markers for good.
    for (int32_t version : {295, 270, 262}) {
        ASSERT_TRUE(Save("titbits.sav", version)) << version;
        // Copied on every round, so the comparison is with the markers as they were just saved and
        // not with those first added.
        const std::vector<KRtitbitInfo> saved(Markers().mlistTitbits.begin(), Markers().mlistTitbits.end());
        // Emptied so that the three markers counted below can come only from the file.
        Markers().mlistTitbits.Destroy();
        ASSERT_TRUE(Load("titbits.sav", version)) << version;
        ASSERT_EQ(Count(), 3);
        for (int i = 0; i < 3; ++i) {
            const KRtitbitInfo& a = saved[static_cast<size_t>(i)];
            const KRtitbitInfo& b = At(i);
            EXPECT_EQ(b.mulKind, a.mulKind);
            EXPECT_EQ(b.muwValue, a.muwValue);
            EXPECT_EQ(b.muwRow, a.muwRow);
            EXPECT_EQ(b.muwFrame, a.muwFrame);
            EXPECT_EQ(b.muwWait, a.muwWait);
            EXPECT_EQ(b.mpElement, a.mpElement);
            EXPECT_EQ(b.mpCharacter, a.mpCharacter);
            EXPECT_EQ(b.mPoint3D.x, a.mPoint3D.x);
            EXPECT_EQ(b.mPoint3D.z, a.mPoint3D.z);
            EXPECT_EQ(b.mfOrder, version >= 274 ? a.mfOrder : 0.0f) << version;
            EXPECT_EQ(b.mfDepth, version >= 263 ? a.mfDepth : 0.0f) << version;
            EXPECT_EQ(b.muwLevel, version >= 263 ? a.muwLevel : 0) << version;
        }
        Save("again.sav", version);
        EXPECT_EQ(Bytes("again.sav"), Bytes("titbits.sav")) << version;
    }
}

TEST_F(KRTitbitsTest, ADamagedSectionIsRefusedAndChangesNothing) {
    ASSERT_TRUE(Add(KRtitbitQuickAction, 11, nullptr, mCharacter));
    ASSERT_TRUE(Add(KRtitbitImpact, 0));
    ASSERT_TRUE(Save("good.sav", 295));
    const std::string good = Bytes("good.sav");
    std::string shifted = good;
    // The section ends with a marker, and changing its last byte is enough to have the whole
    // section refused.
    shifted[shifted.size() - 1] = 0x76;
    std::string huge = good;
    // The count fills the first four bytes, lowest first. A 0x40 in the highest turns 2 into
    // 1,073,741,826 entries, far more than the file can hold.
    huge[3] = 0x40;
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {{"wrong marker", shifted}, {"cut short", good.substr(0, good.size() - 9)}, {"count past the end", huge}};
    for (const auto& c : cases) {
        WriteFile("bad.sav", c.bytes);
        // A fresh capture for each case, so each damaged file has to produce its own log line.
        LogCapture log;
        EXPECT_FALSE(Load("bad.sav", 295)) << c.what;
        // The two markers in memory must survive a refusal, so a load may not replace the list
        // until the section has proved good.
        EXPECT_EQ(Count(), 2) << c.what;
        EXPECT_GE(log.Size(), 1u) << c.what;
    }
}

TEST_F(KRTitbitsTest, ALockThatNamesNoElementIsDropped) {
    mEngine->mpFollowed = mHuman;
    mEngine->mbFollow = 1;
    ASSERT_TRUE(Add(KRtitbitLock, 0, mHuman));
    ASSERT_TRUE(Add(KRtitbitImpact, 0));
    ASSERT_TRUE(Save("lock.sav", 295));
    // The lock's element reference (after kind, four words, order, depth
    // and level) names no element.
    std::string bytes = Bytes("lock.sav");
    // The sum is the four-byte count, the four-byte kind, four words in 8 bytes, then order, depth
    // and level in 10. That reaches byte 26 of the file. It works because the lock was added first
    // and so is the first entry.
    for (int i = 0; i < 4; ++i) bytes[4 + 4 + 8 + 10 + i] = static_cast<char>(0xFF);
    WriteFile("lock.sav", bytes);
    ASSERT_TRUE(Load("lock.sav", 295));
    // The load still succeeds and keeps the entry after the lock. It also replaces the two markers
    // in memory, as appending would give three.
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(At(0).mulKind, KRtitbitImpact);
}

}  // namespace
