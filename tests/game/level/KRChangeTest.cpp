/*
 * Checks that a change record carries one request at a time and can be linked to further records.
 * The setters answer whether the record held no request before, so true means new and false means
 * that an earlier one was replaced; Clear makes the next one new again. A rectangle travels beside
 * the request and leaves the kind as it was. Links are plain pointers, and a reader follows
 * GetNextElement until it gets null.
 */
#include "game/level/KRChange.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Only a distinct address to store and compare: there is no sound source behind it, so nothing may
// dereference the result.
KRSoundSource* Source(int& stand_in) { return reinterpret_cast<KRSoundSource*>(&stand_in); }

TEST(KRChangeTest, TheFirstRequestOnAnEmptyRecordIsNewAndASecondReplacesIt) {
    int source = 0;
    const KRChange next;
    struct Setter {
        const char* name;
        std::function<bool(KRChange&)> set;
        uint32_t kind;
    };
    const Setter setters[] = {
        {"pointer", [&](KRChange& c) { return c.SetAsMouseChange(110, 9, &next); }, KRChange::kKindPointer},
        {"sound at a point",
         [&](KRChange& c) { return c.SetAsSound(33, QLGeoPoint2D(4.0f, 5.0f), KRmaterialWater, &next); },
         KRChange::kKindSoundStart},
        {"sound source", [&](KRChange& c) { return c.SetAsSound(Source(source), &next); }, KRChange::kKindSoundStart},
        {"sound stop", [&](KRChange& c) { return c.SetAsSoundStop(Source(source), &next); }, KRChange::kKindSoundStop},
    };
    // All 16 ordered pairs run, each setter with itself included, so repeating the same kind also
    // counts as replacing.
    for (const Setter& first : setters) {
        for (const Setter& second : setters) {
            SCOPED_TRACE(testing::Message() << first.name << " then " << second.name);
            KRChange change;
            EXPECT_TRUE(first.set(change));
            EXPECT_EQ(change.mulKind, first.kind);
            EXPECT_EQ(change.GetNextElement(), &next);
            EXPECT_FALSE(second.set(change));
            EXPECT_EQ(change.mulKind, second.kind);
            change.Clear();
            EXPECT_EQ(change.mulKind, KRChange::kKindNone);
            EXPECT_EQ(change.GetNextElement(), nullptr);
            EXPECT_TRUE(second.set(change));
        }
    }
}

TEST(KRChangeTest, RequestsKeepTheirData) {
    int source = 0;
    KRChange change;
    change.SetAsSound(33, QLGeoPoint2D(4.0f, 5.0f), KRmaterialWater, nullptr);
    EXPECT_EQ(change.mbAtPoint, 1);
    EXPECT_EQ(change.muwSound, 33);
    EXPECT_EQ(change.mulMaterial, KRmaterialWater);
    EXPECT_EQ(change.mpointSound.x, 4.0f);
    EXPECT_EQ(change.mpointSound.y, 5.0f);
    // The record is reused without Clear, so this shows that a stop request resets the at-point
    // flag the sound before it had set.
    change.SetAsSoundStop(Source(source), nullptr);
    EXPECT_EQ(change.mbAtPoint, 0);
    EXPECT_EQ(change.mpSoundSource, Source(source));
    change.SetAsMouseChange(147, 0x10, nullptr);
    EXPECT_EQ(change.muwPointer, 147);
    EXPECT_EQ(change.mulPointerValue, 0x10u);
}

TEST(KRChangeTest, ARectangleKeepsTheKind) {
    const KRChange next;
    KRChange empty;
    // True although the kind stays none: the answer tells whether a request was there before, as
    // the pointer case below shows by giving false.
    EXPECT_TRUE(empty.SetAsRectangle(QLGeoBoundingBox2D(1.0f, 2.0f, 3.0f, 4.0f), &next));
    EXPECT_EQ(empty.mulKind, KRChange::kKindNone);
    EXPECT_EQ(empty.GetNextElement(), &next);
    EXPECT_EQ(empty.mboxRectangle.GetMax().y, 4.0f);
    KRChange pointer;
    pointer.SetAsMouseChange(110, 0, nullptr);
    EXPECT_FALSE(pointer.SetAsRectangle(QLGeoBoundingBox2D(1.0f, 2.0f, 3.0f, 4.0f), nullptr));
    EXPECT_EQ(pointer.mulKind, KRChange::kKindPointer);
}

TEST(KRChangeTest, RecordsChainUntilANullLink) {
    KRChange a, b, c, other;
    EXPECT_TRUE(a.AddLinkedElement(&other));
    // A second link replaces the first and answers false. The walk below therefore goes a, b, c
    // and never meets other.
    EXPECT_FALSE(a.AddLinkedElement(&b));
    EXPECT_TRUE(b.AddLinkedElement(&c));
    std::vector<const KRChange*> walked;
    for (const KRChange* record = &a; record != nullptr; record = record->GetNextElement()) walked.push_back(record);
    EXPECT_EQ(walked, (std::vector<const KRChange*>{&a, &b, &c}));
}

}  // namespace
