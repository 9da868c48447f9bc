// Orders: identifiers, the fresh and copied states, the 52-byte record.
#include <memory>

#include "LogCapture.h"
#include "PipelineTestSupport.h"

namespace {

using KROrderTest = PipelineTest;

// Identifiers come from one rising counter, whatever asks for one. If first starts at n, second
// gets n + 1, NewID moves first past that, and the copy made last stands above both. A copy
// therefore takes over the field values but never the identity of its source.
TEST_F(KROrderTest, FreshOrdersTakeConsecutiveIdentifiersAndCopiesANewOne) {
    KROrder first;
    KROrder second;
    EXPECT_EQ(first.meKind, KROrder::kNoOrder);
    EXPECT_EQ(first.mbFirstTick, 1);
    EXPECT_EQ(first.mbCompleted, 0);
    EXPECT_EQ(second.mulID, first.mulID + 1);
    first.NewID();
    EXPECT_GT(first.mulID, second.mulID);
    EXPECT_EQ(first.GetOrderID(), first.mulID);

    second.meKind = 3;
    second.mPoint = QLGeoPoint2D(4, 5);
    second.mbOption5 = 1;
    // Set by hand so that the copy has a mark to drop; with a clear source the later check would
    // prove nothing.
    second.mbCompleted = 1;
    KROrder copy(second);
    EXPECT_EQ(copy.meKind, 3u);
    EXPECT_EQ(copy.mPoint, QLGeoPoint2D(4, 5));
    EXPECT_EQ(copy.mbOption5, 1);
    EXPECT_EQ(copy.mbCompleted, 0) << "a copy's completion mark starts clear";
    EXPECT_GT(copy.mulID, first.mulID);
}

// Each option byte gets its own value so that swapped fields show up: mbOption2 holds 4 and is
// expected after mbOption4, not after mbOption1. The record is 4 + 6 + 4 + 4 bytes up to the
// identifier, 28 for seven floats, 4 for the target's creation identifier and 2 for the marker, 52
// in all.
TEST_F(KROrderTest, RecordIsFieldByFieldAndALoadedOrderHasItsOwner) {
    PipelineActor* target = Actor();
    KROrder order;
    order.meKind = 267;
    order.mbOption1 = 1;
    order.mbFirstTick = 0;
    order.mbOption3 = 2;
    order.mbOption4 = 3;
    order.mbOption2 = 4;
    order.mbOption5 = 5;
    order.mfParameter = 1.5f;
    order.mPoint = QLGeoPoint2D(10, 20);
    order.mVector3D = QLGeoVector3D(1, 2, 3);
    order.mVector = QLGeoVector2D(-1, -2);
    order.mpTarget = target;
    order.mbCompleted = 1;
    LittleEndianWriter expected;
    expected.U32(267).U8(1).U8(0).U8(2).U8(3).U8(4).U8(5).F32(1.5f).U32(order.mulID);
    expected.F32(10).F32(20).F32(1).F32(2).F32(3).F32(-1).F32(-2).U32(target->mulCreationID).U16(0x7777);
    const Bytes bytes = Written([&](QLFile& f) { return order.Serialize(f, nullptr); });
    EXPECT_EQ(bytes.size(), static_cast<size_t>(KROrder::kRecordSize));
    EXPECT_EQ(bytes, expected.bytes());

    KRSequenceElement owner;
    KROrder loaded;
    // The mark is not part of the record, so loading has to clear it itself.
    loaded.mbCompleted = 1;
    uint32_t consumed = 0;
    ASSERT_TRUE(ReadBack(bytes, [&](QLFile& f) { return loaded.Serialize(f, &owner); }, kVersion, &consumed));
    EXPECT_EQ(consumed, bytes.size());
    EXPECT_EQ(loaded.mpOwner, &owner);
    EXPECT_EQ(loaded.mbCompleted, 0);
    EXPECT_EQ(loaded.mulID, order.mulID);
    EXPECT_EQ(loaded.mpTarget, target);
    EXPECT_EQ(loaded.mVector3D.z, 3.0f);
    EXPECT_EQ(mpManager->mlstLoadedOrders.Count(), 1);
}

TEST_F(KROrderTest, ShiftedOrShortRecordsAreRefused) {
    KROrder order;
    Bytes bytes = Written([&](QLFile& f) { return order.Serialize(f, nullptr); });
    LogCapture log;
    Bytes shifted = bytes;
    // The marker 0x7777 ends the record in little-endian order, so changing the last byte makes it
    // read 0x7677.
    shifted.back() = 0x76;
    KROrder loaded;
    EXPECT_FALSE(ReadBack(shifted, [&](QLFile& f) { return loaded.Serialize(f, nullptr); }));
    EXPECT_EQ(log.Count("Read error: File has shifted."), 1u);
    // Shortens the intact bytes to 51, so this refusal comes from the missing byte and not from a
    // wrong marker.
    bytes.pop_back();
    EXPECT_FALSE(ReadBack(bytes, [&](QLFile& f) { return loaded.Serialize(f, nullptr); }));
    EXPECT_EQ(mpManager->mlstLoadedOrders.Count(), 0);
}

TEST_F(KROrderTest, CounterIsSavedAndRestored) {
    const uint32_t saved = KROrder::mulNextID;
    const Bytes bytes = Written(KROrder::SerializeStaticStuff);
    EXPECT_EQ(bytes, LittleEndianWriter().U32(saved).bytes());
    // Moves the counter away first, so that only the read can bring it back.
    KROrder::mulNextID = 7;
    ASSERT_TRUE(ReadBack(bytes, KROrder::SerializeStaticStuff));
    EXPECT_EQ(KROrder::mulNextID, saved);
}

}  // namespace
