// The villain's save record: written, read into another villain and written
// again; the head by version, the seek points' references, and cut or
// damaged input.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "LogCapture.h"
#include "VillainTestSupport.h"
#include "game/objects/KRPowderMark.h"
#include "game/spatial/KRAmbushPoint.h"
#include "game/spatial/KRSeekPoint.h"

namespace {

using AI = KRArtificialIntelligence;

// Saves a villain to bytes, loads them into another and compares, with reading and writing both
// going through SerializeExactlyThisAI. The record names seek points, ambush points and powder
// marks by index, so SetUp fills the shared lists that those indexes are looked up in. Writer and
// reader must see the same lists; the damage test changes them in between to make the lookup fail.
// Failed loads run under a LogCapture, which also lets a test read the report.
class KRArtificialMalignitySaveTest : public VillainTest {
protected:
    void SetUp() override {
        VillainTest::SetUp();
        for (uint16_t i = 0; i < 3; ++i) {
            auto* point = new KRSeekPoint(KRposition{10.0f * i, 5.0f, nullptr, 0});
            // The index matches the place in the list, since the record stores the index and the
            // reader looks the point up by it.
            point->muwIndex = i;
            AI::marraySeekPoints.InsertLast(point);
        }
        for (int i = 0; i < 2; ++i) AI::marrayAmbushPoints.InsertLast(new KRAmbushPoint);
        mpTrail = std::make_unique<KRPowderMark>();
        for (int i = 0; i < 4; ++i) {
            auto* mark = new KRPowderMark::Mark;
            mark->mwIndex = static_cast<int16_t>(i);
            mpTrail->mlistMarks.InsertLast(mark);
        }
    }
    void TearDown() override {
        mpTrail.reset();
        // The trail is gone at this point, so the static must not go on pointing at it.
        KRPowderMark::mpPowderMark = nullptr;
        AI::marraySeekPoints.Destroy();
        VillainTest::TearDown();
    }
    Bytes Save(TestVillain* v, int32_t version = kVersion) {
        return Written([&](QLFile& file) { return v->SerializeExactlyThisAI(file); }, version);
    }
    bool Load(TestVillain* v, const Bytes& bytes, int32_t version = kVersion) {
        uint32_t consumed = 0;
        const bool done = ReadBack(
            bytes, [&](QLFile& file) { return v->SerializeExactlyThisAI(file); }, version, &consumed);
        // A load that succeeds must have used exactly the bytes given. A failed one may stop
        // anywhere, so its count is not checked.
        EXPECT_TRUE(!done || consumed == bytes.size()) << consumed << " of " << bytes.size();
        return done;
    }
    // A villain with every kind of field set.
    TestVillain* Busy() {
        TestVillain* v = At(100, 100);
        TestVillain* comrade = At(200, 100);
        v->muwMonkeyDirection = 9;
        v->mbMonkeySeen = 1;
        v->mbSleeperRemarkSaid = 1;
        v->mvLostTargetDirection = QLGeoVector2D(0.5f, -1.0f);
        v->mposDisturbance = KRposition{40.0f, 60.0f, nullptr, 1};
        v->mpLostTarget = comrade;
        v->mbMenaceAllowed = 1;
        v->mlistTrail.InsertLast(new KRposition{1.0f, 2.0f, nullptr, 0});
        // A second entry, because a list of one would not show whether the reader goes on past the
        // first.
        v->mlistTrail.InsertLast(new KRposition{3.0f, 4.0f, nullptr, 0});
        v->muwNewTaskPriority = 77;
        v->mpointWatch[2] = QLGeoPoint2D(8.0f, 9.0f);
        v->muwWatchIncrement = 5;
        v->mlistMissingFriends.InsertLast(comrade);
        v->mlistMissedComrades.InsertLast(comrade);
        v->mlistAmbushPoints.InsertLast(AI::marrayAmbushPoints[1]);
        v->mubHobby = 33;
        v->marrCuriosity[7] = 4;
        v->mubStress = 12;
        v->muwConfidence = -20;
        v->mslApproachDistance = 150;
        v->marrPerPC.Resize(1);
        v->muwTrailStopDistance = 30;
        v->mlistPositions.InsertLast(KRposition{5.0f, 6.0f, nullptr, 2});
        v->mvAim = QLGeoVector3D(1.0f, 2.0f, 3.0f);
        v->marrAmbushPointStatus.Resize(2);
        // One status for each of the two ambush points that SetUp creates.
        v->marrAmbushPointStatus[1] = 3;
        v->mubCartridgesLeft = -1;
        v->mposPost = KRposition{100.0f, 100.0f, nullptr, 0};
        v->muwHouseOrder = 2;
        v->mpOwnSeekPointA = new KRSeekPoint(KRposition{50.0f, 50.0f, nullptr, 0});
        // The number 1111 in the record stands for the villain's own point A and not for a level
        // point.
        v->mpOwnSeekPointA->muwIndex = 1111;
        v->mlistSeekPoints.InsertLast(v->mpOwnSeekPointA);
        // A level point next to the own point: the first is restored from the record's contents,
        // the second by looking up its index.
        v->mlistSeekPoints.InsertLast(AI::marraySeekPoints[2]);
        v->mpCurrentSeekPoint = AI::marraySeekPoints[2];
        v->mlistSeekDirections.InsertLast(4);
        v->mposSeekCentre = KRposition{70.0f, 80.0f, nullptr, 0};
        v->mulTactic = 6;
        v->mbRunRemark = 0;
        v->muwAwaitedWaypoint = 3;
        v->mbAlarmAfterSearch = 1;
        v->mpPowderInfo = mpTrail->mlistMarks[2];
        v->mslDefaultViewCone = 16;
        return v;
    }

    std::unique_ptr<KRPowderMark> mpTrail;
};

// Writes, reads and writes again. Equal bytes show that what was written was also read, without a
// list of fields to keep up to date; a few values are then checked directly, above all the
// pointers.
TEST_F(KRArtificialMalignitySaveTest, ARoundTripKeepsEveryFieldAndEveryCutFails) {
    TestVillain* v = Busy();
    const Bytes bytes = Save(v);
    TestVillain* read = At(300, 300);
    ASSERT_TRUE(Load(read, bytes));
    EXPECT_EQ(Save(read), bytes) << "a field was not read";
    ASSERT_EQ(read->mlistTrail.Count(), 2);
    EXPECT_EQ(read->mlistTrail[1]->mfY, 4.0f);
    // The same object as before and not a copy, since only the index travels.
    EXPECT_EQ(read->mlistAmbushPoints[0], AI::marrayAmbushPoints[1]);
    ASSERT_EQ(read->mlistSeekPoints.Count(), 2);
    EXPECT_EQ(read->mlistSeekPoints[0], read->mpOwnSeekPointA) << "the own point A goes first";
    EXPECT_EQ(read->mlistSeekPoints[1], AI::marraySeekPoints[2]);
    EXPECT_EQ(read->mpCurrentSeekPoint, AI::marraySeekPoints[2]);
    EXPECT_EQ(read->mpPowderInfo, mpTrail->mlistMarks[2]);
    EXPECT_EQ(read->mbRunRemark, 0);

    // Tries every shorter length, from no bytes to all but the last. The same villain is used
    // throughout, so he also carries whatever an earlier failed load left in him.
    for (size_t length = 0; length < bytes.size(); ++length) {
        LogCapture capture;
        EXPECT_FALSE(Load(read, Bytes(bytes.begin(), bytes.begin() + length))) << length;
    }
}

// The record begins with up to four bytes that depend on the version; the rest keeps its length.
// Version 282 has none of them, so its size is the base the other versions are measured against.
TEST_F(KRArtificialMalignitySaveTest, TheHeadDependsOnTheVersion) {
    TestVillain* v = At(100, 100);
    // Two different bytes make the order visible: 0x0102 is written as 2, 1, low byte first.
    v->muwMonkeyDirection = 0x0102;
    v->mbMonkeySeen = 3;
    v->mbSleeperRemarkSaid = 4;
    const size_t bare = Save(v, 282).size();
    const struct {
        int32_t version;
        Bytes head;
    } cases[] = {{287, {4}}, {290, {3, 4}}, {292, {2, 1, 3, 4}}, {255, {2, 1, 3, 4}}};
    // 287 holds only the remark flag, 290 puts the monkey flag before it and 292 the direction
    // before both. 255 has the full head again although it is lower than 282, so the head does not
    // simply grow with the number.
    for (const auto& c : cases) {
        const Bytes bytes = Save(v, c.version);
        ASSERT_EQ(bytes.size(), bare + c.head.size()) << c.version;
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(c.head.size())), c.head) << c.version;
        TestVillain* read = At(0, 0);
        ASSERT_TRUE(Load(read, bytes, c.version)) << c.version;
        // The remark flag is the last byte of each head, so it must survive in all four versions.
        EXPECT_EQ(read->mbSleeperRemarkSaid, 4) << c.version;
    }
}

// The list is filled in the order B, null, level point, A. The reader rebuilds it as A, level
// point, B, so the place of the own points is fixed and not taken from the writer's list.
TEST_F(KRArtificialMalignitySaveTest, OwnSeekPointsComeBackAFirstAndBLast) {
    TestVillain* v = At(100, 100);
    v->mpOwnSeekPointA = new KRSeekPoint(KRposition{1.0f, 1.0f, nullptr, 0});
    v->mpOwnSeekPointB = new KRSeekPoint(KRposition{2.0f, 2.0f, nullptr, 0});
    v->mlistSeekPoints.InsertLast(v->mpOwnSeekPointB);
    v->mlistSeekPoints.InsertLast(nullptr);
    v->mlistSeekPoints.InsertLast(AI::marraySeekPoints[1]);
    v->mlistSeekPoints.InsertLast(v->mpOwnSeekPointA);
    for (uint16_t direction : {1, 5, 9}) v->mlistSeekDirections.InsertLast(direction);
    const Bytes bytes = Save(v);
    // Saving changes the villain being saved: his own list goes from four entries to three.
    EXPECT_EQ(v->mlistSeekPoints.Count(), 3) << "the null entry is dropped";

    TestVillain* read = At(0, 0);
    // Given a current point beforehand, so that a record without one has to clear it.
    read->mpCurrentSeekPoint = AI::marraySeekPoints[0];
    ASSERT_TRUE(Load(read, bytes));
    ASSERT_EQ(read->mlistSeekPoints.Count(), 3);
    EXPECT_EQ(read->mlistSeekPoints[0], read->mpOwnSeekPointA);
    EXPECT_EQ(read->mlistSeekPoints[1], AI::marraySeekPoints[1]);
    EXPECT_EQ(read->mlistSeekPoints[2], read->mpOwnSeekPointB);
    // Own points are in no level list, so their contents travel in the record itself.
    EXPECT_EQ(read->mpOwnSeekPointA->mPosition.mfX, 1.0f);
    EXPECT_EQ(read->mpCurrentSeekPoint, nullptr) << "6666 reads as none";
    // Although the directions are stored twice, the reader ends up with three and not six.
    EXPECT_EQ(read->mlistSeekDirections.Count(), 3);

    // The directions go twice: three of them add 2 × (4 + 3 × 2) bytes to none.
    v->mlistSeekDirections.Destroy();
    // Two copies of three directions take 2 × 10 = 20 bytes, and two empty ones take 2 × 4 = 8.
    EXPECT_EQ(bytes.size(), Save(v).size() + 12);
}

// Each case saves a sound record and then alters the shared lists, so the bytes are intact but a
// reference in them no longer leads anywhere. SetUp runs once for all the cases, so the removals
// add up from case to case.
TEST_F(KRArtificialMalignitySaveTest, DamagedReferencesAndMarkersAreRefused) {
    const struct {
        const char* what;
        std::function<void(TestVillain*)> write;
        // Runs between saving and loading; it is empty where the record is already inconsistent as
        // written.
        std::function<void()> beforeReading;
    } cases[] = {
        {"an ambush point past the level's",
         [](TestVillain* v) { v->mlistAmbushPoints.InsertLast(AI::marrayAmbushPoints[1]); },
         [] { AI::marrayAmbushPoints.Delete(1); }},
        {"a current seek point past the level's",
         [](TestVillain* v) { v->mpCurrentSeekPoint = AI::marraySeekPoints[2]; },
         [] { AI::marraySeekPoints.Delete(2); }},
        {"a powder mark past the trail", [this](TestVillain* v) { v->mpPowderInfo = mpTrail->mlistMarks[3]; },
         [this] {
             // The mark itself is freed before its entry is taken out of the list. Marks 0 to 2
             // remain, and the record asks for 3.
             delete mpTrail->mlistMarks[3];
             mpTrail->mlistMarks.Delete(3, 3);
         }},
        // A level point whose index reads as the own point A, which the
        // record then does not hold.
        {"an own seek point named but absent",
         [](TestVillain* v) {
             auto* stranger = new KRSeekPoint;
             stranger->muwIndex = 1111;
             AI::marraySeekPoints.InsertLast(stranger);
             // The villain has no own point A, so the index 1111 goes into the list without the
             // contents that should accompany it.
             v->mlistSeekPoints.InsertLast(stranger);
         },
         [] {}},
    };
    for (const auto& c : cases) {
        TestVillain* v = At(100, 100);
        c.write(v);
        const Bytes bytes = Save(v);
        c.beforeReading();
        LogCapture capture;
        EXPECT_FALSE(Load(At(0, 0), bytes)) << c.what;
        // Refusing is not enough: the reader must also report the reason.
        EXPECT_FALSE(capture.FirstReport().empty()) << c.what;
    }

    TestVillain* v = At(100, 100);
    Bytes bytes = Save(v);
    // Changes one bit in the closing marker. The expected offset equals the full length, so the
    // mismatch is noticed only after the last byte has been read.
    bytes.back() ^= 1;
    LogCapture capture;
    EXPECT_FALSE(Load(At(0, 0), bytes));
    EXPECT_EQ(capture.FirstReport(),
              "in.bin, villain, offset " + std::to_string(bytes.size()) + ": Read error: File has shifted.");
}

}  // namespace
