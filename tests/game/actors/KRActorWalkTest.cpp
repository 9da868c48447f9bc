// Actors walking through the walk level: its legs, a walk from room A to
// room B through the sequence manager, door by door, and a rider's walk.
#include <gtest/gtest.h>

#include "ActorWalkFixture.h"
#include "LogCapture.h"
#include "PlacedElement.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/objects/KRElementObject.h"
#include "game/scripting/KRScript.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRSightObstacle.h"

namespace {

using MotionTest::Commands;

// Walks actors and riders through the fixture's level of two rooms joined by a corridor.
// AppendMoveToSequence breaks a move into elements, LaunchSequence hands them to the manager, the
// manager's Hourglass gives them to the actor, and the actor's own Hourglass moves its sprite.
// Some tests check only the planned elements, while others tick the manager and actors by hand
// until the sequence is marked for deletion. A finished sequence stays readable until
// FridayEveningCleanUp, which is why its elements can be checked after the walk.
class ActorWalk : public ActorWalkFixture {};

TEST_F(ActorWalk, FromRoomAToRoomBTheLegPassesBothDoors) {
    MotionActor* walker = Walker(100, 100, 0);
    ASSERT_EQ(walker->mpSprite->mpSector, mpGrid->GetSector(0));
    // Kept on the stack and never launched: only the planned elements are checked, and the walker
    // does not move.
    KRSequence sequence;
    uint16_t step = 1;
    ASSERT_TRUE(sequence.AppendMoveToSequence(step, walker, 3, {100, 100}, mpGrid->GetSector(0), 0, {500, 100},
                                              mpGrid->GetSector(2), 0, nullptr, 0.0f, false, false));
    // Three walks (23) with a door passage (22) between each two, and a 2 ahead of every one of
    // them. The passages are thus elements 3 and 7, and the corridor's walk is element 5.
    EXPECT_EQ(Commands(sequence), (std::vector<uint32_t>{2, 23, 2, 22, 2, 23, 2, 22, 2, 23}));
    EXPECT_EQ(sequence.mlstElements[3]->mpDoor, mpGrid->mArrayDoors[0]);
    EXPECT_EQ(sequence.mlstElements[7]->mpDoor, mpGrid->mArrayDoors[1]);
    EXPECT_EQ(sequence.mlstElements[5]->mPoint, QLGeoPoint2D(390, 100));
}

TEST_F(ActorWalk, AlongTheCorridorTheStepAndTheZoneAreCrossedOnce) {
    MotionActor* walker = Walker(210, 100, 1);
    ASSERT_EQ(walker->mpSprite->mpSightObstacle, nullptr) << "on the ground";
    // The obstacle the sprite must stand on while it is over the step, for x between 270 and 330.
    KRSightObstacle* step = mpGrid->mArrayProjectionAreas[1];
    KRSequenceElement* leg = nullptr;
    {
        auto* sequence = new KRSequence;
        leg = new KRSequenceElement;
        leg->AsGenericMove(1, KRcommandMove, walker, {390, 100}, 3, nullptr, 0.0f, false, false);
        leg->AppendToSequence(sequence);
        leg->InsertOrderAsLast(MotionTest::Order(3, {390, 100}));
        mpManager->LaunchSequence(sequence);
        // The manager's Hourglass is not called in this test, so the leg is set running and given
        // to the walker by hand; the walker's own Hourglass then does the rest.
        leg->SetState(KRsequenceStateRunning, 1);
        walker->mpRunningElement = leg;
    }
    bool stepped = false;
    // The limit keeps a walk that never ends from hanging the test; the state check after the loop
    // then fails.
    for (int tick = 0; tick < 200 && leg->meState == KRsequenceStateRunning; ++tick) {
        walker->Hourglass();
        const float x = walker->mpSprite->mPositionMap.x;
        if (x > 270 && x < 330) {
            // Shows that at least one tick fell on the step. Without it, a walker that jumped over
            // the step would pass, since the check below would never run.
            stepped = true;
            EXPECT_EQ(walker->mpSprite->mpSightObstacle, step) << "at x = " << x;
        }
    }
    EXPECT_EQ(leg->meState, KRsequenceStateDone);
    EXPECT_TRUE(stepped);
    EXPECT_EQ(walker->mpSprite->mPositionMap, QLGeoPoint2D(390, 100));
    EXPECT_EQ(walker->mpSprite->mpSightObstacle, nullptr) << "down again";
    // The word by which scripts know the walker. The zone's class keeps the one it was given on
    // entry and on exit, to be compared with this.
    const int32_t handle = KRScript::ElementWord(walker, "test");
    // The zone spans x 280 to 320, so the straight walk from 210 to 390 crosses its border twice:
    // one entry and one exit.
    EXPECT_EQ(ZoneMember("Entered"), 1);
    EXPECT_EQ(ZoneMember("EnteredBy"), handle);
    EXPECT_EQ(ZoneMember("Exited"), 1);
    EXPECT_EQ(ZoneMember("ExitedBy"), handle);
    EXPECT_TRUE(mpZone->mlistOccupants.IsEmpty());
}

TEST_F(ActorWalk, FromRoomAToRoomBThroughTheSequenceManager) {
    MotionActor* walker = Walker(100, 100, 0);
    KRSector* roomA = mpGrid->GetSector(0);
    KRSector* corridor = mpGrid->GetSector(1);
    KRSector* roomB = mpGrid->GetSector(2);
    KRSightObstacle* step = mpGrid->mArrayProjectionAreas[1];
    auto* sequence = new KRSequence;
    uint16_t counter = 1;
    ASSERT_TRUE(sequence->AppendMoveToSequence(counter, walker, 3, {100, 100}, roomA, 0, {500, 120}, roomB, 0,
                                               nullptr, 0.0f, false, false));
    mpManager->LaunchSequence(sequence);
    // One step of the manager before the loop, so that a walker that got no element fails here at
    // once and not after 1000 ticks.
    mpManager->Hourglass();
    ASSERT_NE(walker->mpRunningElement, nullptr) << "the actor took no element";

    // Begins with the starting sector and grows only when the sector changes, so a step back into
    // an earlier sector would add an entry and break the comparison below.
    std::vector<KRSector*> sectors{walker->mpSprite->mpSector};
    std::vector<KRDoor*> doors;
    bool onStep = false;
    int tick = 0;
    for (; tick < 1000 && !sequence->IsToBeDeleted(); ++tick) {
        // No game loop runs here, so the test advances the engine's tick itself, ahead of the
        // manager and the walker.
        ++mpEngine->mulTick;
        mpManager->Hourglass();
        walker->Hourglass();
        KRSprite& sprite = *walker->mpSprite;
        if (sprite.mpSector != sectors.back()) sectors.push_back(sprite.mpSector);
        // The sprite has a door only for part of the walk. Null is skipped, and a door held over
        // several ticks is noted once.
        if (sprite.mpDoor != nullptr && (doors.empty() || doors.back() != sprite.mpDoor)) doors.push_back(sprite.mpDoor);
        if (sprite.mPositionMap.x > 270 && sprite.mPositionMap.x < 330) {
            onStep = true;
            EXPECT_EQ(sprite.mpSightObstacle, step) << "at x = " << sprite.mPositionMap.x;
        }
    }
    ASSERT_TRUE(sequence->IsToBeDeleted()) << "still walking after " << tick << " ticks";
    // A sequence can be over without each of its elements having succeeded, so the states are
    // checked one by one.
    for (const KRSequenceElement* element : sequence->mlstElements)
        EXPECT_EQ(element->meState, KRsequenceStateDone) << "command " << element->meCommand;
    EXPECT_EQ(sectors, (std::vector<KRSector*>{roomA, corridor, roomB}));
    EXPECT_EQ(doors, (std::vector<KRDoor*>{mpGrid->mArrayDoors[0], mpGrid->mArrayDoors[1]}));
    EXPECT_TRUE(onStep);
    EXPECT_EQ(walker->mpSprite->mpSightObstacle, nullptr) << "down from the step";
    EXPECT_EQ(walker->mpSprite->mPositionMap, QLGeoPoint2D(500, 120));
    const int32_t handle = KRScript::ElementWord(walker, "test");
    EXPECT_EQ(ZoneMember("Entered"), 1);
    EXPECT_EQ(ZoneMember("EnteredBy"), handle);
    EXPECT_EQ(ZoneMember("Exited"), 1);
    EXPECT_EQ(ZoneMember("ExitedBy"), handle);

    // The next clean-up takes the finished sequence away.
    mpManager->FridayEveningCleanUp();
    EXPECT_TRUE(mpManager->mlstSequences.IsEmpty());
    // The elements go with their sequence, so the walker must not keep a pointer to one.
    EXPECT_EQ(walker->mpRunningElement, nullptr);
}

}  // namespace

namespace {

// A rider walking the first room on a horse, through the sequence manager.
class MountedWalk : public ActorWalkFixture {
protected:
    using Rider = Concrete<KRElementActorHuman>;
};

// Plans the same move for a mounted rider with three kinds of first door; only kind 1 stops the
// horse. Nothing is launched, so the rider is still mounted in each round and the dismount exists
// only in the plan.
TEST_F(MountedWalk, ARiderGetsOffBeforeAGateAHorseCannotPass) {
    auto* rider = Place(new Rider, 100, 100, 0);
    rider->mulType = KRelementTypeHuman;
    auto* horse = Place(new KRElementActorHorse, 100, 100, 0);
    rider->SitOnHorse(horse);
    for (uint32_t kind : {0u, 3u, 1u}) {
        mpGrid->mArrayDoors[0]->mulKind = kind;
        KRSequence sequence;
        uint16_t step = 1;
        ASSERT_TRUE(sequence.AppendMoveToSequence(step, rider, 3, {100, 100}, mpGrid->GetSector(0), 0, {500, 100},
                                                  mpGrid->GetSector(2), 0, nullptr, 0.0f, false, false));
        const std::vector<uint32_t> mounted{2, 23, 2, 22, 2, 23, 2, 22, 2, 23};
        // Two elements more than the mounted plan: after the ridden walk comes 52, the dismount,
        // then a second walk (23) on foot before the first door. From there on both plans are the
        // same.
        const std::vector<uint32_t> offFirst{2, 23, 52, 23, 2, 22, 2, 23, 2, 22, 2, 23};
        EXPECT_EQ(Commands(sequence), kind == 1 ? offFirst : mounted) << "door kind " << kind;
        if (kind == 1) {
            // Element 1 is the ridden walk, which carries a distance of 30 for the dismount;
            // element 3 is the walk on foot, which goes to the point of element 4, just ahead of
            // the door passage.
            EXPECT_FLOAT_EQ(sequence.mlstElements[1]->mfDistance, 30.0f);
            EXPECT_EQ(sequence.mlstElements[3]->mPoint, sequence.mlstElements[4]->mPoint) << "then to the gate on foot";
        }
    }
}

TEST_F(MountedWalk, TheRidersWalkGoesToTheHorseAndADismountLeavesItStanding) {
    auto* rider = Place(new Rider, 100, 100, 0);
    rider->mulType = KRelementTypeHuman;
    MotionTest::AddRows(*rider->mpSprite, 16, 3);
    MotionTest::AddRows(*rider->mpSprite, 20, 3);
    auto* horse = Place(new KRElementActorHorse, 100, 100, 0);
    horse->mbTiedUp = 1;  // no stroll of its own
    // The saddle is placed among the engine's elements and attached to the horse before the rider
    // sits down.
    auto* saddle = new KRElementObject;
    mpEngine->marrayElements.InsertLast(saddle);
    horse->mpAttachedObject = saddle;
    rider->SitOnHorse(horse);
    KRSector* roomA = mpGrid->GetSector(0);

    auto* sequence = new KRSequence;
    uint16_t counter = 1;
    ASSERT_TRUE(sequence->AppendMoveToSequence(counter, rider, 3, {100, 100}, roomA, 0, {160, 120}, roomA, 0, nullptr,
                                               0.0f, false, false));
    // Start and goal lie in the same room, so there is no door to pass and a single walk is
    // enough.
    EXPECT_EQ(Commands(*sequence), (std::vector<uint32_t>{2, 23}));
    // Taken before the launch to follow the same element through the ride. It stays valid after
    // the loop because no clean-up runs in this test.
    KRSequenceElement* walk = sequence->mlstElements[1];
    mpManager->LaunchSequence(sequence);
    for (int tick = 0; tick < 600 && !sequence->IsToBeDeleted(); ++tick) {
        ++mpEngine->mulTick;
        mpManager->Hourglass();
        horse->Hourglass();
        rider->Hourglass();
    }
    ASSERT_TRUE(sequence->IsToBeDeleted()) << "the horse never arrived";
    // The move was planned for the rider, but its subject is the horse: the horse's Hourglass does
    // the walking and the rider is carried along.
    EXPECT_EQ(walk->mpSubject, horse) << "the rider's walk is the horse's";
    EXPECT_EQ(walk->meState, KRsequenceStateDone);
    EXPECT_EQ(horse->mpSprite->mPositionMap, QLGeoPoint2D(160, 120));
    EXPECT_EQ(rider->mpHorse, horse) << "still in the saddle";

    // Off the horse: the rider stands on its own feet.
    auto* off = new KRSequence;
    auto* dismount = new KRSequenceElement;
    // 52 is the dismount command, the same one that the plan for a kind 1 door contains.
    dismount->AsQuickSequence(1, static_cast<KRcommand>(52), rider, 0, false, KRSequenceElement::kNoAnimation, false);
    dismount->AppendToSequence(off);
    mpManager->LaunchSequence(off);
    for (int tick = 0; tick < 100 && !off->IsToBeDeleted(); ++tick) {
        ++mpEngine->mulTick;
        mpManager->Hourglass();
        horse->Hourglass();
        rider->Hourglass();
    }
    ASSERT_TRUE(off->IsToBeDeleted());
    EXPECT_EQ(dismount->meState, KRsequenceStateDone);
    EXPECT_EQ(rider->GetPosture(), KRpostureStanding);
    // Rider and horse point to each other, so the dismount has to clear both ends.
    EXPECT_EQ(rider->mpHorse, nullptr);
    EXPECT_EQ(horse->mpRider, nullptr);
}

// A mounted walk through the sequence manager, the rider's walk row with
// the frames given and the horse's walk and gallop rows with four: the
// ticks on which rider and horse stood apart or showed other frames.
class MountedFrames : public MountedWalk {
protected:
    // What one ride showed: apart and unequal count ticks, not distances or frames. The actors are
    // in the engine's elements and can be read until the fixture is torn down.
    struct Ride {
        KRElementActorHuman* rider;
        KRElementActorHorse* horse;
        int apart = 0, unequal = 0, ticks = 0;
        bool arrived = false;
    };
    // Seats a rider whose walk row has riderFrames frames on a horse with four, then rides from
    // (100, 100) to (160, 120) within one room. Row 18 is the only one that differs between calls,
    // so a changed result comes from its length.
    Ride RideWith(uint16_t riderFrames) {
        auto* rider = Place(new Rider, 100, 100, 0);
        rider->mulType = KRelementTypeHuman;
        MotionTest::AddRows(*rider->mpSprite, 16, 4);
        MotionTest::AddRows(*rider->mpSprite, 18, riderFrames);
        MotionTest::AddRows(*rider->mpSprite, 19, 4);
        MotionTest::AddRows(*rider->mpSprite, 20, 3);
        auto* horse = Place(new KRElementActorHorse, 100, 100, 0);
        horse->mbTiedUp = 1;
        KRSprite& body = *horse->mpSprite;
        MotionTest::AddRows(body, 3, 4);
        MotionTest::AddRows(body, 5, 4);
        auto* saddle = new KRElementObject;
        mpEngine->marrayElements.InsertLast(saddle);
        horse->mpAttachedObject = saddle;
        rider->SitOnHorse(horse);
        Ride ride{rider, horse};
        auto* sequence = new KRSequence;
        uint16_t counter = 1;
        EXPECT_TRUE(sequence->AppendMoveToSequence(counter, rider, 3, {100, 100}, mpGrid->GetSector(0), 0, {160, 120},
                                                   mpGrid->GetSector(0), 0, nullptr, 0.0f, false, false));
        mpManager->LaunchSequence(sequence);
        for (; ride.ticks < 600 && !sequence->IsToBeDeleted(); ++ride.ticks) {
            ++mpEngine->mulTick;
            mpManager->Hourglass();
            horse->Hourglass();
            rider->Hourglass();
            // Compared once both have moved. Between the two Hourglass calls the horse may already
            // be a step ahead, which would be counted as apart.
            if (rider->mpSprite->mPositionMap != body.mPositionMap) ++ride.apart;
            // Frames are compared only while the horse shows row 3, its walk; ticks with any other
            // animation are left out of the count.
            if (body.mulAnimation == 3 && rider->mpSprite->muwFrame != body.muwFrame) ++ride.unequal;
        }
        // False when the limit of 600 ticks ended the loop first.
        ride.arrived = sequence->IsToBeDeleted();
        return ride;
    }
};

// The rider's walk row has the horse's four frames: the two step frame for
// frame all the way and arrive together, with no report.
TEST_F(MountedFrames, RiderAndHorseArriveTogetherWithEqualFrames) {
    // Made before the ride, so that it catches a report from any tick of it.
    LogCapture log;
    const Ride ride = RideWith(4);
    ASSERT_TRUE(ride.arrived);
    // Zero ticks apart would prove nothing if the ride ended at once, so it must have lasted a
    // while.
    EXPECT_GT(ride.ticks, 10);
    EXPECT_EQ(ride.horse->mpSprite->mPositionMap, QLGeoPoint2D(160, 120));
    EXPECT_EQ(ride.rider->mpSprite->mPositionMap, ride.horse->mpSprite->mPositionMap) << "they arrive together";
    EXPECT_EQ(ride.apart, 0);
    EXPECT_EQ(ride.unequal, 0);
    EXPECT_EQ(ride.rider->mpSprite->muwFrame, ride.horse->mpSprite->muwFrame);
    EXPECT_EQ(ride.rider->mpHorse, ride.horse);
    EXPECT_EQ(log.Count("Synchronisation of horse"), 0u) << testing::PrintToString(log.Lines());
}

// A rider's walk row of another length is reported; the ride goes on with
// the horse's frames and still arrives with the rider in step.
TEST_F(MountedFrames, ARiderRowOfAnotherLengthIsReportedAndTheRideGoesOn) {
    LogCapture log;
    // Three frames against the horse's four. The frames cannot match one for one, so the checks
    // below look at the positions and the report and leave ride.unequal out.
    const Ride ride = RideWith(3);
    ASSERT_TRUE(ride.arrived);
    EXPECT_EQ(ride.horse->mpSprite->mPositionMap, QLGeoPoint2D(160, 120));
    EXPECT_EQ(ride.apart, 0);
    // One report is enough and more are accepted; the second text ties it to the row of three
    // frames.
    EXPECT_GT(log.Count("Synchronisation of horse walk failed", "has 3 frames"), 0u)
        << testing::PrintToString(log.Lines());
}

}  // namespace
