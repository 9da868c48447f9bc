// Walk legs: the elements a walk becomes, door by door.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "MotionTestSupport.h"
#include "spatial/GridTestSupport.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/spatial/KRSectorDoor.h"
#include "game/spatial/KRSectorLift.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "game/spatial/KRdoorLink.h"

namespace {

using MotionTest::Commands;

// Each test lays out sectors and doors, asks AppendMoveToSequence for a walk and compares the
// appended commands: 2 is a checkpoint, 22 a door passage, 23 a move. The sequence and the step
// counter last for the whole test, so a second Walk appends behind the first.
class Legs : public MotionFixture {
protected:
    void TearDown() override {
        // The links stand in a global list that outlives the fixture; leftovers would reach the
        // next test.
        for (KRdoorLink* link : glistAllDoorLinks) delete link;
        glistAllDoorLinks.Destroy();
        MotionFixture::TearDown();
    }
    template <class Sector = KRSectorMotionArea>
    Sector* Area() {
        auto sector = std::make_unique<Sector>();
        Sector* raw = sector.get();
        areas.push_back(std::move(sector));
        return raw;
    }
    // A door from `first` (at `a`) into `second` (at `b`), linked with the
    // doors made before it; the grid owns it.
    KRDoor* Door(KRSectorMotionArea* first, QLGeoPoint2D a, KRSectorMotionArea* second, QLGeoPoint2D b) {
        return GridTest::AddLinkedDoor(*mpGrid, first, a, second, b);
    }
    // Gait 3, distance 7 and a set first flag are fixed here; tests that need other values call
    // AppendMoveToSequence themselves. `step` comes back as the next free step.
    bool Walk(KRElementActor* actor, KRSector* from, QLGeoPoint2D start, KRSector* to, QLGeoPoint2D goal,
              bool second = false) {
        return sequence.AppendMoveToSequence(step, actor, 3, start, from, 0, goal, to, 0, nullptr, 7.0f, true, second);
    }
    const KRSequenceElement& At(int i) const { return *sequence.mlstElements[i]; }

    std::vector<std::unique_ptr<KRSector>> areas;
    KRSequence sequence;
    uint16_t step = 1;
};

TEST_F(Legs, WithinOneSectorTheCheckpointIsLeftOutOnlyWhenAsked) {
    MotionActor* actor = Actor({10, 10});
    KRSectorMotionArea* room = Area();
    ASSERT_TRUE(Walk(actor, room, {10, 10}, room, {50, 50}, true));
    EXPECT_EQ(Commands(sequence), std::vector<uint32_t>{23});
    EXPECT_EQ(At(0).mPoint, QLGeoPoint2D(50, 50));
    EXPECT_EQ(At(0).mfDistance, 7.0f);
    EXPECT_EQ(At(0).mbOptionB, 1) << "the first flag";
    // This walk adds elements 1 and 2 behind the first walk's element 0. Three elements took one
    // step each, so `step` goes from 1 to 4.
    ASSERT_TRUE(Walk(actor, room, {10, 10}, room, {50, 50}, false));
    EXPECT_EQ(Commands(sequence), (std::vector<uint32_t>{23, 2, 23}));
    EXPECT_EQ(At(1).mpSector, room);
    EXPECT_EQ(At(1).mpTarget, actor) << "the actor tests itself";
    EXPECT_EQ(step, 4);
}

TEST_F(Legs, OneDoorBetweenTwoOpenSectors) {
    MotionActor* actor = Actor({10, 10});
    KRSectorMotionArea* a = Area();
    KRSectorMotionArea* b = Area();
    // The door's first side lies in b, so a walk from a passes it from second side to first: up to
    // (90, 50), out at (110, 50).
    KRDoor* door = Door(b, {110, 50}, a, {90, 50});  // passed outwards
    ASSERT_TRUE(Walk(actor, a, {10, 10}, b, {150, 50}));
    EXPECT_EQ(Commands(sequence), (std::vector<uint32_t>{2, 23, 2, 22, 2, 23}));
    EXPECT_EQ(step, 7);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(At(i).muwStep, i + 1);
    EXPECT_EQ(At(1).mPoint, QLGeoPoint2D(90, 50)) << "the approach is the side the actor comes from";
    EXPECT_EQ(At(1).mbOptionA, 1);
    // The 7 that Walk passes is not used for the approach to a door.
    EXPECT_EQ(At(1).mfDistance, 0.0f);
    EXPECT_EQ(At(2).mPoint, QLGeoPoint2D(90, 50));
    EXPECT_EQ(At(2).muwParameter1, 10);
    EXPECT_EQ(At(3).mpDoor, door);
    EXPECT_EQ(At(3).meAnimation, 3u);
    EXPECT_EQ(At(4).mPoint, QLGeoPoint2D(110, 50)) << "the exit";
    EXPECT_EQ(At(5).mPoint, QLGeoPoint2D(150, 50));
}

TEST_F(Legs, DoorGaitsAndTheLiftBeforeItsPassage) {
    MotionActor* actor = Actor({10, 10});
    KRSectorMotionArea* a = Area();
    auto* lift = Area<KRSectorLift>();
    lift->mulLiftKind = 2;
    KRDoor* door = Door(a, {90, 50}, lift, {110, 50});
    door->mulKind = KRDoor::kLiftFirst;
    ASSERT_TRUE(sequence.AppendMoveToSequence(step, actor, 241, {10, 10}, a, 0, {120, 50}, lift, 1, nullptr, 0.0f,
                                              false, false));
    // Because the door is marked kLiftFirst, the lift's element 36 comes before the passage 22,
    // after the checkpoint at the door.
    EXPECT_EQ(Commands(sequence), (std::vector<uint32_t>{2, 23, 2, 36, 22, 2, 23}));
    EXPECT_EQ(At(3).mpSector, lift);
    EXPECT_EQ(At(3).mpDoor, door);
    EXPECT_EQ(At(4).meAnimation, 5u) << "gait 241 runs through doors";
}

TEST_F(Legs, FromInsideABuildingTheDoorsAreLeftWithoutMovesAndWaitBetween) {
    MotionActor* actor = Actor({0, 0});
    auto* hall = Area<KRSectorBuilding>();
    auto* cellar = Area<KRSectorBuilding>();
    KRSectorMotionArea* yard = Area();
    // The way to the yard leads through the cellar. The second door is given from the yard's side,
    // so it is passed backwards, from (190, 0) to (200, 0).
    Door(hall, {0, 100}, cellar, {0, 110});
    Door(yard, {200, 0}, cellar, {190, 0});
    ASSERT_TRUE(Walk(actor, hall, {0, 0}, yard, {300, 0}));
    // Inside a building, 28 stands in place of the move to the door and the checkpoint there. The
    // wait 27 comes between the two doors, and the closing move 23 appears because the yard is
    // open.
    EXPECT_EQ(Commands(sequence), (std::vector<uint32_t>{2, 28, 22, 2, 27, 28, 22, 2, 23}));
    EXPECT_EQ(At(1).mPoint, QLGeoPoint2D(0, 100));
    EXPECT_EQ(At(1).muwParameter1, 8) << "facing down the screen, toward the exit";
    EXPECT_EQ(At(1).mpSector, hall);
    EXPECT_EQ(At(4).mulValue, 50u);
    EXPECT_EQ(At(5).muwParameter1, 4) << "facing right, out of the cellar";
    EXPECT_EQ(At(5).mpSector, cellar);
}

TEST_F(Legs, TheLegEndsAtTheDoorOfABuildingOrADoorSector) {
    MotionActor* actor = Actor({0, 0});
    KRSectorMotionArea* yard = Area();
    auto* house = Area<KRSectorBuilding>();
    Door(yard, {100, 0}, house, {110, 0});
    ASSERT_TRUE(Walk(actor, yard, {0, 0}, house, {120, 0}));
    EXPECT_EQ(Commands(sequence), (std::vector<uint32_t>{2, 23, 2, 22, 2})) << "no move inside a building";

    KRSequence toDoor;
    KRSectorMotionArea* street = Area();
    KRDoor* gate = Door(street, {0, 100}, yard, {0, 90});
    auto* gateSector = Area<KRSectorDoor>();
    gateSector->mulType = KRsectorTypeDoorArea;
    // The goal is the gate's own sector, so the walk passes the gate from (0, 90) to (0, 100) and
    // ends there, without a move to the goal (0, 95).
    gate->mpSectorDoor = gateSector;
    step = 1;
    ASSERT_TRUE(toDoor.AppendMoveToSequence(step, actor, 3, {0, 0}, yard, 0, {0, 95}, gateSector, 0, nullptr, 0.0f,
                                            false, false));
    EXPECT_EQ(Commands(toDoor), (std::vector<uint32_t>{2, 23, 2, 22, 2}));
    EXPECT_EQ(toDoor.mlstElements[4]->mPoint, QLGeoPoint2D(0, 100)) << "the gate's exit point";
}

TEST_F(Legs, PellamStopsAtALockedDoorAndNoPathIsRefused) {
    MotionActor* pellam = Actor({0, 0}, 0x20F);
    KRSectorMotionArea* a = Area();
    KRSectorMotionArea* b = Area();
    KRSectorMotionArea* c = Area();
    Door(a, {50, 0}, b, {60, 0});
    KRDoor* locked = Door(b, {100, 0}, c, {110, 0});
    locked->mbLockedForSquad = 1;
    locked->mbLockPickable = 1;
    ASSERT_TRUE(Walk(pellam, a, {0, 0}, c, {200, 0}));
    // The first door is passed as usual; at the locked one, element 10 replaces the passage and
    // ends the sequence short of c.
    EXPECT_EQ(Commands(sequence), (std::vector<uint32_t>{2, 23, 2, 22, 2, 23, 2, 10}));
    EXPECT_EQ(At(7).mpDoor, locked);
    EXPECT_EQ(At(7).meAnimation, 57u);

    // Anyone else finds no way: what was appended stays.
    KRSequence other;
    MotionActor* villain = Actor({0, 0});
    locked->mbLockedForVillains = 1;
    step = 1;
    // The opening checkpoint is appended before the search fails, so a caller that gets false
    // still holds one element.
    EXPECT_FALSE(other.AppendMoveToSequence(step, villain, 3, {0, 0}, a, 0, {200, 0}, c, 0, nullptr, 0.0f, false,
                                            false));
    EXPECT_EQ(Commands(other), std::vector<uint32_t>{2});
}

TEST_F(Legs, AnActorInADoorwayStartsFromItsSide) {
    MotionActor* actor = Actor({100, 0});
    KRSectorMotionArea* a = Area();
    KRSectorMotionArea* b = Area();
    KRDoor* door = Door(a, {90, 0}, b, {110, 0});
    // The sprite's door and direction put the actor on b's side although the walk is asked for
    // from a. Start and goal then share a sector, and the set second flag drops the checkpoint
    // too.
    actor->mpSprite->mpDoor = door;
    actor->mpSprite->mbDoorDirection = 1;  // on its second side
    ASSERT_TRUE(Walk(actor, a, {100, 0}, b, {150, 0}, true));
    EXPECT_EQ(Commands(sequence), std::vector<uint32_t>{23}) << "already in b";
}

}  // namespace
