// Door routing: which doors an actor passes, in which order and direction,
// to reach a sector or a door, over small hand-made door graphs.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "GridTestSupport.h"
#include "game/actors/KRElementActor.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "game/spatial/KRdoorLink.h"

namespace {

class Walker : public KRElementActor {
public:
    Walker() { mulType = 0x17; }  // a villain: default doors let it through
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    bool Hourglass() override { return true; }
    int LoadStateFromFile(QLRecordReader&) override { return 0; }
};

class KRDoorRoutingTest : public ::testing::Test {
protected:
    ~KRDoorRoutingTest() override {
        for (KRdoorLink* link : glistAllDoorLinks) delete link;
        glistAllDoorLinks.Destroy();
    }
    KRSectorMotionArea* Area() {
        areas.push_back(std::make_unique<KRSectorMotionArea>());
        return areas.back().get();
    }
    KRSectorBuilding* Building() {
        auto building = std::make_unique<KRSectorBuilding>();
        KRSectorBuilding* raw = building.get();
        areas.push_back(std::move(building));
        return raw;
    }
    // A door from `first` (at `a`) into `second` (at `b`), linked with
    // every door made before it.
    KRDoor* Door(KRSectorMotionArea* first, QLGeoPoint2D a, KRSectorMotionArea* second, QLGeoPoint2D b) {
        return GridTest::AddLinkedDoor(grid, first, a, second, b);
    }
    static std::vector<KRDoor*> Doors(const QLList<KRDoor*>& list) { return {list.begin(), list.end()}; }

    KRFastFindGrid grid;
    std::vector<std::unique_ptr<KRSectorMotionArea>> areas;
    Walker walker;
    QLList<KRDoor*> path;
};

TEST_F(KRDoorRoutingTest, NoPassableDoorFailsAtOnce) {
    KRSectorMotionArea* a = Area();
    KRSectorMotionArea* b = Area();
    EXPECT_FALSE(grid.FindPathDoors(path, &walker, {0, 0}, a, 0, {50, 0}, b, 0));
    KRDoor* door = Door(a, {10, 0}, b, {20, 0});
    door->mbLockedForVillains = 1;
    EXPECT_FALSE(grid.FindPathDoors(path, &walker, {0, 0}, a, 0, {50, 0}, b, 0));
    EXPECT_FALSE(grid.FindPathToDoor(path, &walker, {0, 0}, a, 0, door));
    EXPECT_TRUE(path.IsEmpty());
    EXPECT_TRUE(grid.mListOpenDoors.IsEmpty());
}

TEST_F(KRDoorRoutingTest, OneDoorIntoTheGoalSectorInEitherDirection) {
    KRSectorMotionArea* a = Area();
    KRSectorMotionArea* b = Area();
    KRDoor* door = Door(a, {10, 0}, b, {20, 0});
    ASSERT_TRUE(grid.FindPathDoors(path, &walker, {0, 0}, a, 0, {50, 0}, b, 0));
    EXPECT_EQ(Doors(path), std::vector<KRDoor*>{door});
    EXPECT_EQ(door->mbInwards, 1);
    EXPECT_FLOAT_EQ(door->mfPathCost, 10.0f);  // to the first-side point
    EXPECT_FLOAT_EQ(door->mfEstimate, 30.0f);  // from the second-side point
    path.Destroy();
    ASSERT_TRUE(grid.FindPathDoors(path, &walker, {50, 0}, b, 0, {0, 0}, a, 0));
    EXPECT_EQ(Doors(path), std::vector<KRDoor*>{door});
    EXPECT_EQ(door->mbInwards, 0);
    EXPECT_FLOAT_EQ(door->mfPathCost, 30.0f);
}

TEST_F(KRDoorRoutingTest, ThroughSeveralSectorsInPassingOrder) {
    // a -> b -> c, with a locked shortcut a -> c and a dead end b -> d.
    KRSectorMotionArea* a = Area();
    KRSectorMotionArea* b = Area();
    KRSectorMotionArea* c = Area();
    KRSectorMotionArea* d = Area();
    KRDoor* ab = Door(a, {10, 0}, b, {20, 0});
    KRDoor* shortcut = Door(a, {5, 5}, c, {6, 6});
    shortcut->mbEnabled = 0;
    KRDoor* bd = Door(b, {30, 10}, d, {30, 20});
    KRDoor* cb = Door(c, {60, 0}, b, {50, 0});  // passed outwards, from b into c
    ASSERT_TRUE(grid.FindPathDoors(path, &walker, {0, 0}, a, 0, {80, 0}, c, 0));
    EXPECT_EQ(Doors(path), (std::vector<KRDoor*>{ab, cb}));
    EXPECT_EQ(ab->mbInwards, 1);
    EXPECT_EQ(cb->mbInwards, 0);
    EXPECT_FLOAT_EQ(cb->mfPathCost, 10.0f + 30.0f);
    (void)bd;
    // A door of the start sector as target is the whole path.
    path.Destroy();
    ASSERT_TRUE(grid.FindPathToDoor(path, &walker, {0, 0}, a, 0, ab));
    EXPECT_EQ(Doors(path), std::vector<KRDoor*>{ab});
    // A door further on ends the path.
    path.Destroy();
    ASSERT_TRUE(grid.FindPathToDoor(path, &walker, {0, 0}, a, 0, bd));
    EXPECT_EQ(Doors(path), (std::vector<KRDoor*>{ab, bd}));
    // The locked shortcut is no target.
    path.Destroy();
    EXPECT_FALSE(grid.FindPathToDoor(path, &walker, {0, 0}, a, 0, shortcut));
}

TEST_F(KRDoorRoutingTest, ASecondPathGoesInFrontOfTheCallersList) {
    KRSectorMotionArea* a = Area();
    KRSectorMotionArea* b = Area();
    KRSectorMotionArea* c = Area();
    KRDoor* ab = Door(a, {10, 0}, b, {20, 0});
    KRDoor* bc = Door(b, {40, 0}, c, {50, 0});
    ASSERT_TRUE(grid.FindPathDoors(path, &walker, {60, 0}, c, 0, {30, 0}, b, 0));
    ASSERT_TRUE(grid.FindPathDoors(path, &walker, {0, 0}, a, 0, {60, 0}, c, 0));
    EXPECT_EQ(Doors(path), (std::vector<KRDoor*>{ab, bc, bc}));
}

TEST_F(KRDoorRoutingTest, BuildingsCostAHundredToLeaveAndFiveHundredInside) {
    KRSectorBuilding* house = Building();
    KRSectorMotionArea* yard = Area();
    KRSectorMotionArea* street = Area();
    KRDoor* back = Door(yard, {0, 100}, house, {0, 90});
    KRDoor* front = Door(street, {300, 0}, house, {290, 0});
    // Leaving the building costs 100 to each of its doors, far or near.
    ASSERT_TRUE(grid.FindPathDoors(path, &walker, {0, 0}, house, 0, {0, 120}, yard, 0));
    EXPECT_EQ(Doors(path), std::vector<KRDoor*>{back});
    EXPECT_FLOAT_EQ(back->mfPathCost, 100.0f);
    EXPECT_FLOAT_EQ(front->mfPathCost, 100.0f);
    // Crossing it costs 500 between its doors.
    path.Destroy();
    ASSERT_TRUE(grid.FindPathDoors(path, &walker, {0, 110}, yard, 0, {320, 0}, street, 0));
    EXPECT_EQ(Doors(path), (std::vector<KRDoor*>{back, front}));
    EXPECT_FLOAT_EQ(front->mfPathCost, 10.0f + 500.0f);
}

TEST_F(KRDoorRoutingTest, OfEqualTotalsTheLaterSeededIsTriedFirst) {
    KRSectorMotionArea* a = Area();
    KRSectorMotionArea* b = Area();
    // Two doors at the same costs into the goal sector.
    KRDoor* first = Door(a, {0, 10}, b, {0, 20});
    KRDoor* second = Door(a, {0, -10}, b, {0, -20});
    ASSERT_TRUE(grid.FindPathDoors(path, &walker, {0, 0}, a, 0, {100, 0}, b, 0));
    EXPECT_FLOAT_EQ(first->mfTotalCost, second->mfTotalCost);
    EXPECT_EQ(Doors(path), std::vector<KRDoor*>{second});
}

TEST_F(KRDoorRoutingTest, TheOpenListStaysSortedAndTakesARequeuedDoorAhead) {
    KRDoor doors[4];
    const float totals[4] = {5, 1, 3, 3};
    for (int i = 0; i < 4; ++i) {
        doors[i].mfTotalCost = totals[i];
        grid.AddToListOpenDoors(&doors[i]);
    }
    EXPECT_EQ(Doors(grid.mListOpenDoors), (std::vector<KRDoor*>{&doors[1], &doors[3], &doors[2], &doors[0]}));
    // An improved door is queued again ahead of its old entry; one that
    // would go behind its own entry is not queued twice.
    doors[0].mfTotalCost = 2;
    grid.AddToListOpenDoors(&doors[0]);
    EXPECT_EQ(grid.mListOpenDoors[1], &doors[0]);
    EXPECT_EQ(grid.mListOpenDoors.Count(), 5);
    doors[2].mfTotalCost = 4;
    grid.AddToListOpenDoors(&doors[2]);
    EXPECT_EQ(grid.mListOpenDoors.Count(), 5);
    grid.ResetGraphDoors();
    EXPECT_TRUE(grid.mListOpenDoors.IsEmpty());
}

}  // namespace
