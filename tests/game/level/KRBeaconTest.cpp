// The watch beacon: placing and hiding it, gathering the NPCs that see its
// spot as it is drawn, stepping through them and its saved record, which
// refuses a cut or shifted file.
#include "game/level/KRBeacon.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "DataFolderTest.h"
#include "LittleEndianWriter.h"
#include "LogCapture.h"
#include "TestWatcher.h"
#include "engine/QLFile.h"
#include "game/level/KREngine.h"
#include "game/sprite/KRSprite.h"

namespace {

// The record of a beacon's sprite at rest, as its own section writes it.
std::string SpriteRecord() {
    // A fresh beacon supplies the sprite, so the bytes also match the sprite of any beacon whose
    // sprite has not been changed. The size check and the hand-written records rely on that.
    KRBeacon beacon;
    {
        // The inner scope ends the QLFile before the stream below opens the same name, so the
        // whole record can be read back.
        QLFile file;
        EXPECT_EQ(file.Open("sprite.sav", QLFile::kWriteNew), QLFile::kNoError);
        EXPECT_TRUE(beacon.mpSprite->Serialize(file));
    }
    std::ifstream in("sprite.sav", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Fixture with a running engine that lists four watchers, and one beacon outside that list. The
// tests steer what each watcher sees and drive the beacon's Update directly, without an engine
// tick.
class KRBeaconTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        mpEngine = new KREngine;
        for (TestWatcher*& npc : mNPCs) {
            npc = new TestWatcher(false);
            // The order of insertion matters: the tests expect candidate i to be mNPCs[i], so a
            // different order here would break the checks on who is handed out.
            mpEngine->marrayElements.InsertLast(npc);
        }
    }
    void TearDown() override {
        // The watchers are not deleted one by one here; the fixture frees only the engine. mBeacon
        // is a member, so it is destroyed after this and outlives the engine and its list.
        delete mpEngine;
        DataFolderTest::TearDown();
    }

    // The first `count` NPCs see the spot; the beacon's part of the element
    // pass gathers them and hands out the newest.
    KRElement* Gather(int count) {
        // All four flags are written on each call, so a smaller count makes earlier watchers look
        // away: Gather(0) after Gather(2) turns both off.
        for (int i = 0; i < 4; ++i) mNPCs[i]->mbSees = i < count;
        return mBeacon.Update(0, 1.0f, QLGeoBoundingBox2D(0, 0, 640, 480), mpEngine->marrayElements);
    }
    // Places the beacon and checks the first gathering. Move drops earlier candidates, so the
    // number held afterwards is exactly count, and with count 3 the one handed out is mNPCs[2].
    void Watched(int count) {
        mBeacon.Move(QLGeoVector3D(100, 200, 10), 1, nullptr);
        EXPECT_EQ(Gather(count), count > 0 ? mNPCs[count - 1] : nullptr);
        EXPECT_EQ(mBeacon.GetNumberOfCandidates(), count);
    }

    bool Write(const char* name) {
        QLFile file;
        EXPECT_EQ(file.Open(name, QLFile::kWriteNew), QLFile::kNoError);
        return mBeacon.Serialize(file);
    }
    // Serialize works in both directions; the mode the file was opened with decides, here kRead
    // and in Write kWriteNew.
    bool ReadInto(KRBeacon& beacon, const char* name) {
        QLFile file;
        EXPECT_EQ(file.Open(name, QLFile::kRead), QLFile::kNoError);
        return beacon.Serialize(file);
    }

    KREngine* mpEngine = nullptr;
    TestWatcher* mNPCs[4] = {};
    KRBeacon mBeacon;
};

TEST_F(KRBeaconTest, PlacingActivatesAndHidingForgetsTheWatchers) {
    EXPECT_FALSE(mBeacon.IsActive());
    Watched(2);
    EXPECT_TRUE(mBeacon.IsActive());
    EXPECT_EQ(mBeacon.GetPositionMap().y, 190.0f) << "drawn at y - z";
    // The reach to the side ends between 39 and 40 from the spot, and it is measured from the
    // drawn height 190, not from the map's y of 200.
    EXPECT_TRUE(mBeacon.IsFocused(QLGeoPoint2D(100 + 39, 190)));
    EXPECT_FALSE(mBeacon.IsFocused(QLGeoPoint2D(100 + 40, 190)));
    EXPECT_EQ(mBeacon.GetPriorityOrder(), 210);
    // This index counts from 1, so 2 means mNPCs[1]. The value 0 is kept for nothing handed out.
    EXPECT_EQ(mBeacon.GetIndexOfLastReturnedCandidate(), 2) << "the newest watcher is handed out";
    EXPECT_EQ(Gather(2), nullptr) << "a watcher is held once";
    EXPECT_EQ(mBeacon.GetNumberOfCandidates(), 2);
    EXPECT_EQ(Gather(0), nullptr) << "a watcher looking away stays one";
    EXPECT_EQ(mBeacon.GetNumberOfCandidates(), 2);
    EXPECT_EQ(mBeacon.muwCurrentRow, 2);
    // Steps once so that hiding has a handed-out candidate to forget; the index must then fall
    // back to 0 together with the count.
    mBeacon.GetNextCandidate();
    EXPECT_TRUE(mBeacon.SetActive(false));
    EXPECT_EQ(mBeacon.GetNumberOfCandidates(), 0);
    EXPECT_EQ(mBeacon.GetIndexOfLastReturnedCandidate(), 0);
    EXPECT_EQ(Gather(3), nullptr) << "a hidden beacon gathers nobody";
    // Placing the beacon again also wakes it after SetActive(false), otherwise nothing would be
    // gathered here.
    Watched(1);
    mBeacon.GetNextCandidate();
    mBeacon.Move(QLGeoVector3D(300, 200, 10), 1, nullptr);
    EXPECT_EQ(mBeacon.GetNumberOfCandidates(), 0);
    EXPECT_EQ(mBeacon.GetIndexOfLastReturnedCandidate(), 0) << "moving forgets what was handed out";
}

TEST_F(KRBeaconTest, SteppingWrapsAroundTheWatchers) {
    // A planted 5 tells an index left alone from one reset to 0. The getter still answers 0,
    // because without candidates the stored index refers to nobody.
    mBeacon.muwLastReturned = 5;
    EXPECT_EQ(mBeacon.GetNextCandidate(), nullptr);
    EXPECT_EQ(mBeacon.GetPreviousCandidate(), nullptr);
    EXPECT_EQ(mBeacon.muwLastReturned, 5) << "no candidate: the index is left alone";
    EXPECT_EQ(mBeacon.GetIndexOfLastReturnedCandidate(), 0);

    Watched(3);
    // With three candidates, cursor 2 is the last one, so the next step wraps to 0 and reports
    // index 1.
    mBeacon.muwCursor = 2;
    EXPECT_EQ(mBeacon.GetNextCandidate(), mNPCs[0]);
    EXPECT_EQ(mBeacon.GetIndexOfLastReturnedCandidate(), 1);
    EXPECT_EQ(mBeacon.GetPreviousCandidate(), mNPCs[2]) << "from cursor 0 to the last";
    EXPECT_EQ(mBeacon.GetIndexOfLastReturnedCandidate(), 3);
    EXPECT_EQ(mBeacon.GetPreviousCandidate(), mNPCs[1]);
    mBeacon.muwCursor = 7;  // past the count: restarts from 0
    EXPECT_EQ(mBeacon.GetPreviousCandidate(), mNPCs[2]);
}

TEST_F(KRBeaconTest, TheRecordRoundTrips) {
    Watched(3);
    mBeacon.GetNextCandidate();
    ASSERT_TRUE(Write("beacon.sav"));
    // 13 is the active byte, four 16-bit fields and the 32-bit count (1 + 8 + 4); 12 is three
    // references of 4 bytes; 1 is the candidate-returned byte and 2 the marker.
    EXPECT_EQ(std::filesystem::file_size("beacon.sav"), 13u + 12u + 1u + SpriteRecord().size() + 2u);

    KRBeacon back;
    ASSERT_TRUE(ReadInto(back, "beacon.sav"));
    EXPECT_TRUE(back.IsActive());
    ASSERT_EQ(back.GetNumberOfCandidates(), 3);
    // The same pointers come back because the references are resolved to NPCs that the fixture's
    // engine still holds.
    EXPECT_EQ(back.mlistCandidates[0], mNPCs[0]);
    EXPECT_EQ(back.mlistCandidates[2], mNPCs[2]);
    EXPECT_EQ(back.muwCursor, mBeacon.muwCursor);
    EXPECT_EQ(back.GetIndexOfLastReturnedCandidate(), mBeacon.GetIndexOfLastReturnedCandidate());
}

// Records written by hand: active, reserved, reserved, cursor, last, N, the
// references, candidate returned, the sprite's record, marker.
std::string Record(uint16_t cursor, uint16_t last, uint32_t count, std::initializer_list<uint32_t> references,
                   uint16_t marker) {
    LittleEndianWriter w;
    w.U8(1);
    w.U16(0);
    w.U16(0);
    w.U16(cursor);
    w.U16(last);
    w.U32(count);
    for (uint32_t reference : references) w.U32(reference);
    w.U8(1);
    std::string bytes(w.bytes().begin(), w.bytes().end());
    bytes += SpriteRecord();
    // The marker goes low byte first, like the writer's fields: 0x7776 becomes 0x76, 0x77.
    bytes += char(marker & 0xFF);
    bytes += char(marker >> 8);
    return bytes;
}

TEST_F(KRBeaconTest, ABadRecordReadsAsFalse) {
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
    };
    // References are creation ids. Taking them from live watchers lets the well formed case
    // resolve, so the other cases fail only for the damage named.
    const uint32_t first = mNPCs[0]->mulCreationID;
    const uint32_t second = mNPCs[1]->mulCreationID;
    // The count 0x40000000 times 4 bytes is 2^32, which wraps to 0 in 32 bits, so a check on such
    // a product would pass it. Cutting at 17 leaves the 13 leading bytes and one of two
    // references; cutting at 18 ends after the candidate-returned byte, with neither sprite nor
    // marker.
    const Case cases[] = {
        {"well formed", Record(1, 1, 2, {first, second}, 0x7777), true},
        {"wrong marker", Record(1, 1, 2, {first, second}, 0x7776), false},
        {"a count past the bytes left", Record(0, 0, 0x40000000, {first}, 0x7777), false},
        {"cut in the references", Record(0, 0, 2, {first, second}, 0x7777).substr(0, 17), false},
        {"cut before the marker", Record(0, 0, 1, {first}, 0x7777).substr(0, 18), false},
    };
    for (const Case& c : cases) {
        WriteFile("cut.sav", c.bytes);
        KRBeacon beacon;
        LogCapture log;
        EXPECT_EQ(ReadInto(beacon, "cut.sav"), c.ok) << c.what;
    }
}

TEST_F(KRBeaconTest, IndicesReadPastTheCountAreClamped) {
    // With two candidates the highest index is 1, so both 9 and 40 become 1, and the next step
    // wraps to the first watcher.
    WriteFile("far.sav", Record(9, 40, 2, {mNPCs[0]->mulCreationID, mNPCs[1]->mulCreationID}, 0x7777));
    KRBeacon beacon;
    ASSERT_TRUE(ReadInto(beacon, "far.sav"));
    EXPECT_EQ(beacon.muwCursor, 1);
    EXPECT_EQ(beacon.muwLastReturned, 1);
    EXPECT_EQ(beacon.GetNextCandidate(), mNPCs[0]);
    // With no candidates the clamp must give 0; count - 1 would wrap around in unsigned
    // arithmetic.
    WriteFile("none.sav", Record(3, 3, 0, {}, 0x7777));
    KRBeacon empty;
    ASSERT_TRUE(ReadInto(empty, "none.sav"));
    EXPECT_EQ(empty.muwCursor, 0);
    EXPECT_EQ(empty.muwLastReturned, 0);
}

}  // namespace
