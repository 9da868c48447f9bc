// The villain's surround ways (open and closed rings, stand points, the
// length, bad indices), the trail made of a way, the nearest element under
// its filters, and the Gatling gun's bursts, test and taking.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "VillainTestSupport.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/objects/KRElementObject.h"
#include "game/spatial/KRSectorSurround.h"

namespace {

using Gun = Placed<KRElementObject>;

// A villain whose menace the test decides.
class MenacingVillain : public TestVillain {
public:
    // Replaces the real judgement with a switch, so the filter of the nearest search can be tested
    // without building a situation that makes somebody dangerous.
    bool IsDangerousAsMenacer(KRElementActor*) override { return mbDangerous; }
    bool mbDangerous = false;
};

class KRArtificialMalignitySurroundTest : public VillainTest {
protected:
    void TearDown() override {
        // The surround sectors are static and outlive a test, so they are destroyed here before
        // the base fixture takes its engine down.
        KRArtificialMalignity::marraySectorsSurround.Destroy();
        VillainTest::TearDown();
    }
    // A ring through the points (x, 0) with the flags; its distances as
    // the reader makes them, the last entry closing a closed ring.
    static std::unique_ptr<KRSectorSurround> Ring(const std::vector<float>& xs, const std::vector<uint8_t>& flags,
                                                  bool closed, uint16_t total = 0) {
        // Builds the sector by hand with nonzero flags marking stand points. Distances count from
        // the first point, so xs need not start at 0 but must not fall below its first value, as
        // they are stored unsigned in 16 bits.
        auto sector = std::make_unique<KRSectorSurround>();
        for (size_t i = 0; i < xs.size(); ++i) {
            sector->marrayPositions.InsertLast(KRposition{xs[i], 0, nullptr, 0});
            sector->marrayFlags.InsertLast(flags[i]);
            sector->marrayDistances.InsertLast(static_cast<uint16_t>(xs[i] - xs[0]));
        }
        // A closed ring has one distance more than it has points: the entry at the end is the full
        // way round, back to the first point.
        if (closed) sector->marrayDistances.InsertLast(total);
        sector->mbClosed = closed ? 1 : 0;
        return sector;
    }
    static std::vector<float> Xs(const QLList<KRposition*>* way) {
        std::vector<float> xs;
        for (const KRposition* position : *way) xs.push_back(position->mfX);
        return xs;
    }
    // The sector and the computed positions must follow the move, or the gun would still be placed
    // where it was made.
    Gun* GunAt(float x, float y) {
        auto* gun = Make<Gun>(KRelementTypeObject);
        gun->SetObjectType(KRElementObject::kTypeGatling);
        gun->meAnimation = 0;
        gun->mpSprite->SetPositionMap(QLGeoPoint2D(x, y));
        gun->mpSprite->mpSector = &mSector;
        gun->mpSprite->ComputePositionAll();
        return gun;
    }
    // A villain manning a gun beside him with that many shots left.
    TestVillain* Gunner(uint16_t shots) {
        // Villain and gun are tied together directly in both directions, without the taking
        // itself, so the burst tests depend only on the number of shots and on row 68.
        TestVillain* v = At(100, 100);
        GiveRow(v, 68);
        Gun* gun = GunAt(110, 100);
        gun->muwCount = shots;
        gun->mpHolder = v;
        v->mpGattlingServed = gun;
        return v;
    }
    KRSequence* LastSequence() const {
        // Returns null for an empty manager, so a test should check the count before it looks
        // inside the sequence.
        return mpManager->mlstSequences.IsEmpty() ? nullptr : mpManager->mlstSequences[mpManager->mlstSequences.Count() - 1];
    }
};

TEST_F(KRArtificialMalignitySurroundTest, AnOpenWaySkipsStandPointsBetweenItsEndsEitherWay) {
    TestVillain* v = At(100, 100);
    // Points 2, 3 and 5 are stand points (200, 300 and 500). Between the ends such a point is left
    // out, but an end is kept even if it is one: from 2 to 5 the way holds 200, skips 300 and goes
    // on with 400 and 500.
    auto ring = Ring({0, 100, 200, 300, 400, 500, 600}, {0, 0, 1, 1, 0, 1, 0}, false);
    uint16_t length = 0;
    // The caller owns the returned list and has to delete it, but not the positions in it, which
    // belong to the sector and must outlive the way.
    std::unique_ptr<QLList<KRposition*>> way(v->GetWayOnSurroundPath(ring.get(), 2, 5, length));
    ASSERT_NE(way, nullptr);
    EXPECT_EQ(Xs(way.get()), (std::vector<float>{200, 400, 500}));
    // 300 × 0.167 = 50.1, then the last leg of 100.
    EXPECT_EQ(length, 150);
    EXPECT_EQ((*way)[0], &ring->marrayPositions[2]);  // the sector's own positions
    way.reset(v->GetWayOnSurroundPath(ring.get(), 5, 2, length));
    EXPECT_EQ(Xs(way.get()), (std::vector<float>{500, 400, 200}));
    // The last leg is the one before the reversal: 400 to 500.
    EXPECT_EQ(length, 150);

    // Start and end are the same stand point. It appears once, and with no leg to walk the length
    // is 0.
    way.reset(v->GetWayOnSurroundPath(ring.get(), 3, 3, length));
    EXPECT_EQ(Xs(way.get()), (std::vector<float>{300}));
    EXPECT_EQ(length, 0);
}

TEST_F(KRArtificialMalignitySurroundTest, AClosedRingGoesTheShorterWayRoundAndForwardAtExactlyHalf) {
    TestVillain* v = At(100, 100);
    // Way points at 0, 100, 400, 700, 900 on a ring of 1000; 900 is a stand point.
    auto ring = Ring({0, 100, 400, 700, 900}, {0, 0, 0, 0, 1}, true, 1000);
    uint16_t length = 0;
    // Forward from 100 to 700 is 600, and 2 × 600 is above 1000, so the way goes backward over
    // 400. It passes 900, which is left out as a stand point, and 0.
    std::unique_ptr<QLList<KRposition*>> way(v->GetWayOnSurroundPath(ring.get(), 1, 3, length));
    ASSERT_NE(way, nullptr);
    EXPECT_EQ(Xs(way.get()), (std::vector<float>{100, 0, 700}));
    // e = 400: 66 (of 66.8), plus the straight leg from 0 to 700.
    EXPECT_EQ(length, 66 + 700);
    // Swapping the ends gives the same points in reverse and the same length: the last leg is
    // still the 700 between 0 and 700, not the 100 at the end of the turned list.
    way.reset(v->GetWayOnSurroundPath(ring.get(), 3, 1, length));
    EXPECT_EQ(Xs(way.get()), (std::vector<float>{700, 0, 100}));
    EXPECT_EQ(length, 66 + 700);

    // 2 × 500 is not above 1000: forward.
    auto half = Ring({0, 100, 400, 600, 900}, {0, 0, 0, 0, 0}, true, 1000);
    // Forward is 600 - 100 = 500, exactly half the ring, and the tie goes forward. The length is
    // 500 × 0.167 = 83.5, cut to 83, plus the last leg of 200 from 400 to 600.
    way.reset(v->GetWayOnSurroundPath(half.get(), 1, 3, length));
    EXPECT_EQ(Xs(way.get()), (std::vector<float>{100, 400, 600}));
    EXPECT_EQ(length, 83 + 200);
}

TEST_F(KRArtificialMalignitySurroundTest, AnIndexPastTheWayPointsGivesNoWayAndTheTrailIsOnlyEmptied) {
    TestVillain* v = At(100, 100);
    auto ring = Ring({0, 100, 200}, {0, 0, 0}, false);
    // The preset 77 shows that a refused way still writes the length, setting it to 0, instead of
    // leaving the caller with an old value.
    uint16_t length = 77;
    // Three points allow the indices 0 to 2, so 3 is the first one past the end. The next calls
    // try a bad start index and no sector at all.
    EXPECT_EQ(v->GetWayOnSurroundPath(ring.get(), 0, 3, length), nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(v->GetWayOnSurroundPath(ring.get(), 65535, 1, length), nullptr);
    EXPECT_EQ(v->GetWayOnSurroundPath(nullptr, 0, 1, length), nullptr);

    std::unique_ptr<QLList<KRposition*>> way(v->GetWayOnSurroundPath(ring.get(), 0, 2, length));
    // The trail gets copies of the positions, so the way and its sector can go away while the
    // villain is still walking. The way itself stays whole and still belongs to the test.
    v->InstructSurroundWay(way.get(), 12);
    EXPECT_EQ(v->muwTrailWait, 12);
    ASSERT_EQ(v->mlistTrail.Count(), 3);
    EXPECT_NE(v->mlistTrail[0], &ring->marrayPositions[0]);  // copies, owned by the trail
    EXPECT_EQ(v->mlistTrail[2]->mfX, 200.0f);
    EXPECT_EQ(way->Count(), 3);

    // Without a way the old trail is emptied all the same, but the new wait of 40 is not taken
    // over and 12 remains.
    v->InstructSurroundWay(nullptr, 40);
    EXPECT_TRUE(v->mlistTrail.IsEmpty());
    EXPECT_EQ(v->muwTrailWait, 12);
}

TEST_F(KRArtificialMalignitySurroundTest, TheSectorThatHoldsAPointIsTheFirstInArrayOrder) {
    // Both sectors start at (0, 0) and are 200 high; the first is 200 wide and the second 300. So
    // x = 100 lies in both, 250 only in the second and 350 in neither, and the first answer
    // depends on array order alone.
    for (int i = 0; i < 2; ++i) {
        auto* sector = new KRSectorSurround;
        sector->AddLast(QLGeoPoint2D(0, 0));
        sector->AddLast(QLGeoPoint2D(200.0f + 100.0f * i, 0));
        sector->AddLast(QLGeoPoint2D(200.0f + 100.0f * i, 200));
        sector->AddLast(QLGeoPoint2D(0, 200));
        KRArtificialMalignity::marraySectorsSurround.InsertLast(sector);
    }
    EXPECT_EQ(KRArtificialMalignity::LookForSectorSurround(QLGeoPoint2D(100, 100)),
              KRArtificialMalignity::marraySectorsSurround[0]);
    EXPECT_EQ(KRArtificialMalignity::LookForSectorSurround(QLGeoPoint2D(250, 100)),
              KRArtificialMalignity::marraySectorsSurround[1]);
    EXPECT_EQ(KRArtificialMalignity::LookForSectorSurround(QLGeoPoint2D(350, 100)), nullptr);
}

TEST_F(KRArtificialMalignitySurroundTest, TheNearestElementKeepsTheFirstOfEqualsAndPassesWhatItsFilterRefuses) {
    TestVillain* v = At(100, 100);
    QLList<KRElement*> list;
    // 65535 stands for no element, both for an empty list and for one whose entries are all
    // refused.
    EXPECT_EQ(v->GetIndexOfNearestElement(&list, v, 0), 65535);

    auto* far = Make<MenacingVillain>();
    // The search starts from a best distance of 54321 and takes only what is nearer, with
    // fractions cut off first. An element at exactly that distance is therefore never found, while
    // one half a unit nearer is.
    far->mpSprite->SetPositionMap(QLGeoPoint2D(100, 54421));  // 54321 away: never
    list.InsertLast(far);
    EXPECT_EQ(v->GetIndexOfNearestElement(&list, v, 0), 65535);
    far->mpSprite->SetPositionMap(QLGeoPoint2D(100, 54420.5f));  // 54320.5 drops to 54320
    EXPECT_EQ(v->GetIndexOfNearestElement(&list, v, 0), 0);

    auto* east = Make<MenacingVillain>();
    east->mpSprite->SetPositionMap(QLGeoPoint2D(130, 140));  // 50 away, 40 by the max norm
    auto* west = Make<MenacingVillain>();
    west->mpSprite->SetPositionMap(QLGeoPoint2D(60, 100));  // 40 either way
    auto* twin = Make<MenacingVillain>();
    twin->mpSprite->SetPositionMap(QLGeoPoint2D(140, 100));
    // The indices expected below follow this order: far 0, east 1, west 2, twin 3.
    for (KRElement* e : {static_cast<KRElement*>(east), static_cast<KRElement*>(west), static_cast<KRElement*>(twin)})
        list.InsertLast(e);
    EXPECT_EQ(v->GetIndexOfNearestElement(&list, v, 0), 2);  // west; twin is only as near
    // Flag 1 measures by the larger of the two coordinate differences. East at (30, 40) from the
    // villain drops from 50 to 40, equal to west and the twin, and wins by coming first.
    EXPECT_EQ(v->GetIndexOfNearestElement(&list, v, 1), 1);  // east is as near by the max norm, and first

    // Flags 4: only a menacer counts.
    EXPECT_EQ(v->GetIndexOfNearestElement(&list, v, 4), 65535);
    east->mbDangerous = true;
    EXPECT_EQ(v->GetIndexOfNearestElement(&list, v, 4), 1);

    // Flags 2 over 4: the gun's arc decides, and no gun gives none.
    EXPECT_EQ(v->GetIndexOfNearestElement(&list, v, 6), 65535);
    Gun* gun = GunAt(100, 100);
    v->mpGattlingServed = gun;
    // Directions 12 and 4 are opposite, west and east. An arc with equal ends covers that single
    // direction, so the villain to the west is chosen even though he is no menacer.
    gun->muwArcStart = 12;
    gun->muwArcEnd = 12;  // west only
    EXPECT_EQ(v->GetIndexOfNearestElement(&list, v, 6), 2);
    gun->muwArcStart = 4;
    gun->muwArcEnd = 4;  // east: the twin, not the menacer south-east of him
    EXPECT_EQ(v->GetIndexOfNearestElement(&list, v, 6), 3);
}

TEST_F(KRArtificialMalignitySurroundTest, ABurstFiresTheShotsLeftUpToItsMaximum) {
    TestVillain* v = Gunner(3);
    TestVillain* target = At(300, 100);
    const int before = mpManager->mlstSequences.Count();
    // Ten are asked for but three are left, so the burst is three elements long.
    v->FireGattlingAt(target, 10);
    ASSERT_EQ(mpManager->mlstSequences.Count(), before + 1);
    KRSequence* burst = LastSequence();
    ASSERT_EQ(burst->mlstElements.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        const KRSequenceElement* shot = burst->mlstElements[i];
        // Steps count from 1 and rise by one, so the shots come one after another and not
        // together.
        EXPECT_EQ(shot->muwStep, i + 1);
        EXPECT_EQ(shot->meCommand, 50u);
        EXPECT_EQ(shot->mpSubject, v);
        EXPECT_EQ(shot->mpTarget, target);
    }
    QLGeoPoint2D point(300, 200);
    // The version with a point instead of a target. Here the maximum of 2 is below the 3 shots
    // left and sets the length.
    v->FireGattlingAt(point, 2);
    ASSERT_EQ(LastSequence()->mlstElements.Count(), 2);
    EXPECT_EQ(LastSequence()->mlstElements[1]->mPoint.y, 200.0f);
    // A maximum of 0 still launches a sequence, only with nothing in it; that is why the count has
    // risen by three after three calls.
    v->FireGattlingAt(target, 0);
    EXPECT_EQ(mpManager->mlstSequences.Count(), before + 3);
    EXPECT_TRUE(LastSequence()->mlstElements.IsEmpty());
    EXPECT_EQ(v->mpGattlingServed->muwCount, 3);  // the shots themselves use it up

    // A sprite that cannot man a gun fires nothing.
    v->mpSprite->marrayRowOfAnimation[68] = KRSprite::kNoRow;
    v->FireGattlingAt(target, 10);
    EXPECT_EQ(mpManager->mlstSequences.Count(), before + 3);
}

TEST_F(KRArtificialMalignitySurroundTest, AnEmptyGunIsLeftWithCommand62) {
    TestVillain* v = Gunner(0);
    // The pointer is kept here because the call clears the villain's own link, and the gun has to
    // be checked afterwards.
    KRElementObject* gun = v->mpGattlingServed;
    const int before = mpManager->mlstSequences.Count();
    v->FireGattlingAt(At(300, 100), 10);
    // Leaving unties both sides at once and remembers the villain as the previous holder. The only
    // sequence launched holds the leaving and no shot.
    EXPECT_EQ(v->mpGattlingServed, nullptr);
    EXPECT_EQ(gun->mpHolder, nullptr);
    EXPECT_EQ(gun->mpPreviousHolder, v);
    ASSERT_EQ(mpManager->mlstSequences.Count(), before + 1);
    ASSERT_EQ(LastSequence()->mlstElements.Count(), 1);
    const KRSequenceElement* leave = LastSequence()->mlstElements[0];
    EXPECT_EQ(leave->meCommand, 62u);
    EXPECT_EQ(leave->mpSubject, v);
}

TEST_F(KRArtificialMalignitySurroundTest, StandingAtTheGunNeedsOneOfItsSubstates) {
    TestVillain* v = Gunner(10);
    ASSERT_TRUE(v->OwnsGattling());
    // Owning the gun is not enough: the villain must also be in one of these substates. 183 is
    // tried afterwards as the direct neighbour of 182.
    for (KRsubstate s : {98u, 139u, 180u, 181u, 182u, 218u, 223u}) {
        v->mulSubstate = s;
        EXPECT_TRUE(v->IsStandingAtGattling()) << s;
    }
    v->mulSubstate = 183;
    EXPECT_FALSE(v->IsStandingAtGattling());
    // Back to a substate that passes, so that only the gun's animation can be the reason for the
    // refusal.
    v->mulSubstate = 180;
    v->mpGattlingServed->meAnimation = 2;
    EXPECT_FALSE(v->IsStandingAtGattling());
}

TEST_F(KRArtificialMalignitySurroundTest, ConfiscatingAGunMakesTheVillainItsUserAndHidesItFromTheOthers) {
    TestVillain* v = At(100, 100);
    TestVillain* other = At(200, 100);
    Gun* gun = GunAt(150, 100);
    // The gun starts with another holder who also knows of it, so the taking has three things to
    // change: the holder, the previous holder and the other villain's list of known objects.
    gun->mpHolder = other;
    other->mlistKnownObjects.InsertLast(gun);
    EXPECT_EQ(v->ConfiscateGattling(gun), gun);
    EXPECT_EQ(v->mpGattlingServed, gun);
    EXPECT_EQ(gun->mpHolder, v);
    EXPECT_EQ(gun->mpPreviousHolder, other);
    // The gun must leave the others' lists, or the comrade could still go for one that is now in
    // use.
    EXPECT_TRUE(other->mlistKnownObjects.IsEmpty());
}

}  // namespace
