// The script services over doors, buildings, zones, patches and horses,
// called as a compiled script calls them (through their natives) or
// directly, on a level with a row of doors, two buildings, a zone, a patch
// and horses; and the whole natives table.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "NativeCallFixture.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KROrder.h"
#include "game/objects/KRElementMobile.h"
#include "game/scripting/KRScript.h"
#include "game/scripting/VMCoreCustom.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRPatch.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/spatial/KRSectorDoor.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "game/spatial/KRSectorScript.h"
#include "game/sprite/KRSprite.h"
#include "script/VMCore.h"
#include "script/VMNativeTable.h"

namespace {

using TestHorse = Placed<KRElementActorHorse>;

// The natives' numbers.
enum : int {
    // Each number is the index the fixture's Native call uses to pick a native. The table test at
    // the end of the file ties indices to names, so kWorldZoom = 4 is "ISetZoomLevel" and
    // kWorldSetUserInput = 199 is the last entry, "ISetUserInputPossibleForHorse". If the table
    // order changes, these numbers must change with it.
    kWorldZoom = 4,
    kWorldGetBrannock = 29,
    kWorldIsInsideBuilding = 38,
    kWorldGetTheRider = 65,
    kWorldIsPatchApplied = 69,
    kWorldApplyPatch = 70,
    kWorldLockForPCs = 120,
    kWorldLockForVillains = 121,
    kWorldPutActorInBuilding = 165,
    kWorldSetBuildingActive = 166,
    kWorldDoorState = 194,
    kWorldSetUserInput = 199,
};

// Fixture that builds the small level each test needs. The helpers append to the grid's lists, and
// scripts name buildings and patches by their position there, so the order of the calls in a test
// decides which number means what.
class KRScriptWorldTest : public NativeCallFixture {
protected:
    void SetUp() override {
        NativeCallFixture::SetUp();
        // The base set-up has to come first, since this line already uses both the engine and the
        // grid. The engine gets a plain pointer, and mpGrid goes on owning the grid.
        mpEngine->mpFastFindGrid = mpGrid.get();
    }

    // The middle point is the one given, and the second point lies 30 further along y. A door at
    // (100, 100) thus has its second point at (100, 130), which lets a test tell which of the two
    // a service used.
    KRDoor* AddDoor(float x, float y) {
        auto* door = new KRDoor;
        door->mMiddlePoint = QLGeoPoint2D(x, y);
        door->mSecondPoint = QLGeoPoint2D(x, y + 30.0f);
        mpGrid->mArrayDoors.InsertLast(door);
        return door;
    }
    // The building goes into the sector list and the building list alike. Its index in the
    // building list is the number scripts use: the first call in a test makes building 0, the next
    // building 1. The doors keep the order of the braces, which matters because an actor put
    // inside is placed at the first one.
    KRSectorBuilding* AddBuilding(std::initializer_list<KRDoor*> doors) {
        auto* building = new KRSectorBuilding;
        mpGrid->mArraySectors.InsertLast(building);
        mpGrid->mArrayBuildings.InsertLast(building);
        for (KRDoor* door : doors) building->AddDoor(door, false);
        return building;
    }
    // Lists a zone that the caller owns and gives back the location word a script would hold for
    // it. The grid stores only the address, so the zone must live as long as the test uses the
    // word. The word is made from the last index, so the zone must be inserted before it is asked
    // for.
    int32_t Zone(KRSectorScript& zone) {
        mpGrid->mArrayScriptObjects.InsertLast(&zone);
        return KRScript::GetLocation(mpGrid->mArrayScriptObjects.Count() - 1);
    }
    // The rider's running order, of that kind.
    void RunOrder(KRElementActorHuman* human, uint32_t kind) {
        // The actor gets only a raw pointer, and mOrders keeps the order alive. Calling this again
        // for the same actor replaces his order but leaves the earlier one allocated until the
        // fixture goes.
        mOrders.push_back(std::make_unique<KROrder>());
        mOrders.back()->meKind = kind;
        human->mpCurrentOrder = mOrders.back().get();
    }
    void TearDown() override {
        // The orders belong to mOrders and not to the actors, so the actors must let go of them
        // before the base tear-down deals with the elements. The cast passes over elements that
        // are not actors and have no current order.
        for (KRElement* element : mpEngine->marrayElements)
            if (auto* actor = dynamic_cast<KRElementActor*>(element)) actor->mpCurrentOrder = nullptr;
        NativeCallFixture::TearDown();
    }

    // Owns the orders handed out by RunOrder. Holding them by pointer keeps their addresses fixed
    // when the vector grows, so an actor's mpCurrentOrder stays valid after further orders are
    // added.
    std::vector<std::unique_ptr<KROrder>> mOrders;
};

TEST_F(KRScriptWorldTest, TheNearestDoorIsTheFirstOfEqualsAndLiesWithin300) {
    KRDoor* first = AddDoor(100.0f, 100.0f);
    KRDoor* second = AddDoor(300.0f, 100.0f);
    // Both 100 away: the first listed is locked.
    EXPECT_EQ(Native(kWorldLockForPCs, {I(Point(200.0f, 100.0f)), I(1)}), 0);
    EXPECT_EQ(first->mbLockedForSquad, 1);
    EXPECT_EQ(second->mbLockedForSquad, 0);
    // 299 away is found, 300 away is not.
    KRScript::LockNearestDoorForVillains(Point(399.0f, 100.0f), true);
    EXPECT_EQ(second->mbLockedForVillains, 1);
    ClearLog();
    // The first door's middle point is exactly 300 away and the second door's about 360, so
    // neither is found: the limit itself is outside. The first door's second point, (100, 130), is
    // only 270 away, so the distance is evidently measured to the middle point.
    KRScript::LockNearestDoorForCivilians(Point(100.0f, 400.0f), true);
    EXPECT_EQ(first->mbLockedForOthers, 0);
    EXPECT_TRUE(Logged("no door found in a radius of 300 points around (100, 400)"));
}

TEST_F(KRScriptWorldTest, LockingKeepsPassageAndUnlockingOpensIt) {
    KRDoor* door = AddDoor(100.0f, 100.0f);
    const int32_t at = Point(100.0f, 100.0f);
    // Passage is switched off beforehand to show that locking leaves mbEnabled as it was, while
    // the unlocking further down sets it to 1.
    door->mbEnabled = 0;
    KRScript::LockNearestDoorForPCs(at, true);
    EXPECT_EQ(door->mbEnabled, 0);
    // The door state for the squad is 2 when the door is locked, 1 when it is locked but pickable,
    // and 0 when it is not locked. This test walks through the three in that order on one door.
    EXPECT_EQ(Native(kWorldDoorState, {I(at)}), 2);
    KRScript::SetNearestDoorPellamLockPickable(at, true);
    EXPECT_EQ(KRScript::GetDoorStateForPC(at), 1);
    // Truth 2 reaches the service as true.
    EXPECT_EQ(Native(kWorldLockForVillains, {I(at), I(2)}), 0);
    EXPECT_EQ(door->mbLockedForVillains, 1);
    KRScript::LockNearestDoorForPCs(at, false);
    EXPECT_EQ(door->mbLockedForSquad, 0);
    EXPECT_EQ(door->mbEnabled, 1);
    // The state is 0 although the door is still pickable and still locked for villains. Only the
    // squad's own lock counts here, and the pickable mark matters only while that lock is on.
    EXPECT_EQ(KRScript::GetDoorStateForPC(at), 0);
}

TEST_F(KRScriptWorldTest, AuthorisationAndMouseSectorTakeTheDoorWithin20) {
    KRDoor* door = AddDoor(100.0f, 100.0f);
    KRSectorDoor mouse;
    TestPC* pellam = Add<TestPC>(KRelementTypePellam);
    // The point is 19 off on both axes, about 26.9 in a straight line, and still matches. So the
    // limit of 20 holds for each axis by itself, not for the distance. The next call is off by
    // exactly 20 on x alone and finds nothing, so the limit is exclusive.
    KRScript::SpecialAutorisation(Word(pellam), true, Point(119.0f, 119.0f));
    EXPECT_EQ(door->mbHasSpecialAutorisations, 1);
    EXPECT_NE(door->muwSpecialAutorisationsIn, 0);
    // Cleared by hand, as the first call has set it. Otherwise the check after the second call
    // could not show that the call left the door alone.
    door->mbHasSpecialAutorisations = 0;
    KRScript::SpecialAutorisation(Word(pellam), true, Point(120.0f, 100.0f));
    EXPECT_EQ(door->mbHasSpecialAutorisations, 0);
    EXPECT_TRUE(Logged("Door for special autorisation not found !"));
    // Only a door with a mouse sector is switched.
    ClearLog();
    // The point is right on the door, but the door has no mouse sector yet, so it is passed over
    // and the report is the same as if no door were there.
    KRScript::ActivateDoorMouseSector(false, Point(100.0f, 100.0f));
    EXPECT_TRUE(Logged("Door for activation not found !"));
    door->mpSectorDoor = &mouse;
    KRScript::ActivateDoorMouseSector(false, Point(110.0f, 90.0f));
    EXPECT_EQ(mouse.mbActive, 0);
    // The mouse sector is a local of this test while the door stays in the grid, so the link is
    // cut before the local goes out of scope.
    door->mpSectorDoor = nullptr;
}

TEST_F(KRScriptWorldTest, BuildingsTakeActorsAndSwitchTheirDoors) {
    KRDoor* front = AddDoor(100.0f, 100.0f);
    KRDoor* back = AddDoor(200.0f, 100.0f);
    KRSectorBuilding* house = AddBuilding({front, back});
    // This makes building 1, which exists but does not hold the man. It lets the checks below tell
    // "in another building" (1) from "no such building" (2), both of which answer false.
    AddBuilding({AddDoor(500.0f, 500.0f)});
    TestHuman* man = Add<TestHuman>(KRelementTypeHuman);
    // With -1 the question is whether he is in any building at all; a number from 0 up asks about
    // that one building.
    EXPECT_EQ(Native(kWorldIsInsideBuilding, {I(Word(man)), I(-1)}), 0);
    EXPECT_EQ(Native(kWorldPutActorInBuilding, {I(Word(man)), I(0)}), 0);
    // Hidden inside as a walk through the door leaves him: out of play.
    EXPECT_EQ(man->mbInPlay, 0);
    EXPECT_EQ(man->mpSprite->mpSector, house);
    // He is put at the second point of the building's first door, (100, 130). The back door would
    // have given (200, 130), so the order in which the doors were added decides the spot.
    EXPECT_EQ(man->mpSprite->mPositionMap.x, front->mSecondPoint.x);
    EXPECT_EQ(man->mpSprite->mPositionMap.y, front->mSecondPoint.y);
    // Find gives the position in the list, so 0 means he is the first occupant; -1, as checked
    // further down, means he is not listed.
    EXPECT_EQ(house->mlistOccupants.Find(man), 0);
    EXPECT_EQ(Native(kWorldIsInsideBuilding, {I(Word(man)), I(-1)}), 1);
    EXPECT_TRUE(KRScript::IsInsideBuilding(Word(man), 0));
    EXPECT_FALSE(KRScript::IsInsideBuilding(Word(man), 1));
    // A building beyond the list is refused with 0.
    EXPECT_FALSE(KRScript::IsInsideBuilding(Word(man), 2));
    // Switching a building also switches each of its doors. Both are checked here, so a service
    // that reached only the first door would fail.
    EXPECT_EQ(Native(kWorldSetBuildingActive, {I(0), I(0)}), 0);
    EXPECT_EQ(house->mbActive, 0);
    EXPECT_EQ(front->mbEnabled, 0);
    EXPECT_EQ(back->mbEnabled, 0);
    KRScript::SetBuildingActive(0, true);
    EXPECT_EQ(front->mbEnabled, 1);
    // Moved by hand: the building lets him leave and enter.
    EXPECT_TRUE(KRScript::CleanFromHisBuildingBeforeTeleport(Word(man)));
    EXPECT_EQ(house->mlistOccupants.Find(man), -1);
    EXPECT_TRUE(KRScript::AddToHisNewBuildingAfterTeleport(Word(man)));
    EXPECT_EQ(house->mlistOccupants.Find(man), 0);
}

// A building without a door has no inside to put anyone at.
TEST_F(KRScriptWorldTest, ABuildingWithoutADoorTakesNobody) {
    AddBuilding({});
    TestHuman* man = Add<TestHuman>(KRelementTypeHuman);
    KRSector* outside = man->mpSprite->mpSector;
    // Building 0 is in the list, so the number is accepted and the missing door is what stops the
    // call. The refusal must come before anything is changed: the man keeps his sector and stays
    // in play.
    KRScript::PutActorInBulding(Word(man), 0);
    EXPECT_TRUE(Logged("Building 0 has no door to put an actor in !"));
    EXPECT_EQ(man->mpSprite->mpSector, outside);
    EXPECT_EQ(man->mbInPlay, 1);
}

TEST_F(KRScriptWorldTest, TrainWaggonDoorsAreBoundOnlyWhileTheLevelStarts) {
    KRDoor* door = AddDoor(100.0f, 100.0f);
    AddBuilding({door});
    // Takes element index 0, so that the waggon added next gets index 1. The first call below then
    // names an element that is no waggon and is refused, and the second names the waggon itself.
    Add<TestEffect>(KRelementTypeElement);
    auto* waggon = Add<TestCart>(2);
    KRScript::SetBuildingAsTrainWaggon(0, 0);
    EXPECT_TRUE(Logged("Script Error: Illegal building for SetBuildingAsTrainWaggon"));
    EXPECT_EQ(door->mbTrainDoor, 0);
    // A tick of 1 still counts as the start of the level and 2 no longer does, so these two values
    // stand on either side of the limit.
    mpEngine->mulTick = 1;
    KRScript::SetBuildingAsTrainWaggon(0, 1);
    EXPECT_EQ(door->mbTrainDoor, 1);
    EXPECT_EQ(waggon->mlistTrainDoors.Count(), 1);
    mpEngine->mulTick = 2;
    KRScript::SetBuildingAsTrainWaggon(0, 1);
    EXPECT_TRUE(Logged("Script Error: SetBuildingAsTrainWaggon can only be called during initialization"));
    // The late call names the same valid building and waggon as the accepted one. The count
    // staying at 1 shows that the refusal added nothing.
    EXPECT_EQ(waggon->mlistTrainDoors.Count(), 1);
}

TEST_F(KRScriptWorldTest, ZonesTakeBackOnlyActorsTheyList) {
    KRSectorScript zone;
    const int32_t word = Zone(zone);
    TestHuman* man = Add<TestHuman>(KRelementTypeHuman);
    // The zone's list is still empty. Despite its name the service does not enter a newcomer: it
    // accepts only an actor the zone already lists, which is why the man is inserted by hand
    // before the next step.
    EXPECT_FALSE(KRScript::AddToScriptZoneAfterTeleport(Word(man), word));
    EXPECT_TRUE(Logged("Script Error: You tried to add an actor to a script zone who wasn't inside"));
    zone.mlistOccupants.InsertLast(man);
    EXPECT_TRUE(KRScript::CleanFromScriptZoneBeforeTeleport(Word(man), word));
    EXPECT_TRUE(zone.mlistOccupants.IsEmpty());
    // Zone 0 gives 0 without a report.
    ClearLog();
    EXPECT_FALSE(KRScript::CleanFromScriptZoneBeforeTeleport(Word(man), 0));
    EXPECT_TRUE(mLog.empty());
}

TEST_F(KRScriptWorldTest, PatchesApplyAndResetAndRedrawTheView) {
    auto* patch = new KRPatch;
    mpGrid->mArrayPatches.InsertLast(patch);
    // Set to 1 so that the drop to 0 can be seen as the work of the service. The same is done
    // again before the reset, because applying has already cleared it.
    mpEngine->mbViewValid = 1;
    EXPECT_EQ(Native(kWorldIsPatchApplied, {I(0)}), 0);
    // Patch 0 is the one applied, although the word is 0x50000. Its low 16 bits are 0 and the 5
    // sits above them, so the upper half plays no part in naming the patch.
    EXPECT_EQ(Native(kWorldApplyPatch, {I(0x50000)}), 1);
    EXPECT_EQ(patch->mbApplied, 1);
    EXPECT_EQ(mpEngine->mbViewValid, 0);
    EXPECT_TRUE(KRScript::IsPatchApplied(0));
    mpEngine->mbViewValid = 1;
    EXPECT_TRUE(KRScript::ResetPatch(0));
    EXPECT_EQ(patch->mbApplied, 0);
    EXPECT_EQ(mpEngine->mbViewValid, 0);
    // A number naming no patch is refused with 0.
    EXPECT_EQ(Native(kWorldApplyPatch, {I(1)}), 0);
    EXPECT_FALSE(KRScript::ResetPatch(7));
}

TEST_F(KRScriptWorldTest, HorsesAndRidersAreLinkedOnlyWhileNotMounting) {
    auto* horse = Add<TestHorse>(KRelementTypeHorse);
    TestHuman* rider = Add<TestHuman>(KRelementTypeHuman);
    EXPECT_EQ(Native(kWorldGetTheRider, {I(Word(horse))}), 0);
    // The link has two sides, and the test sets both, since it asks for the rider from the horse
    // and for the horse from the rider.
    horse->mpRider = rider;
    rider->mpHorse = horse;
    EXPECT_EQ(KRScript::GetTheRider(Word(horse)), Word(rider));
    EXPECT_EQ(KRScript::GetTheHorse(Word(rider)), Word(horse));
    EXPECT_TRUE(KRScript::IsHorseUsed(Word(horse)));
    // While the rider runs an order of one of these kinds, both lookups give 0 and the horse
    // counts as unused, even though the two pointers still stand. A caller therefore cannot take 0
    // to mean that the link is gone.
    for (uint32_t busy : {15u, 20u, 21u}) {
        RunOrder(rider, busy);
        EXPECT_EQ(KRScript::GetTheRider(Word(horse)), 0) << busy;
        EXPECT_EQ(KRScript::GetTheHorse(Word(rider)), 0) << busy;
        EXPECT_FALSE(KRScript::IsHorseUsed(Word(horse))) << busy;
    }
    // The order is removed first, so that the refusal below can come only from the idle animation.
    // Value 20 there hides the rider just as the busy orders did.
    rider->mpCurrentOrder = nullptr;
    rider->meIdleAnimation = 20;
    EXPECT_EQ(KRScript::GetTheRider(Word(horse)), 0);
    rider->meIdleAnimation = 0;
    EXPECT_TRUE(KRScript::EnableHorseUseFor(Word(rider), false));
    EXPECT_EQ(rider->mbHorseUseEnabled, 0);
    // Any non-null follower serves here; the horse itself is at hand. Turning the will on must
    // drop the follower as well as set the flag.
    horse->mpFollower = horse;
    EXPECT_TRUE(KRScript::SetUltimateWillOnHorse(Word(horse), true));
    EXPECT_EQ(horse->mbUltimateWill, 1);
    EXPECT_EQ(horse->mpFollower, nullptr);
    EXPECT_TRUE(KRScript::ForbidHorseForAI(Word(horse), true));
    EXPECT_EQ(horse->mbForbiddenForAI, 1);
    EXPECT_EQ(Native(kWorldSetUserInput, {I(Word(horse)), I(0)}), 0);
    EXPECT_EQ(horse->mbUserInputPossible, 0);
    // Both sides are undone, so that neither element still points at the other when the fixture
    // takes the level down.
    horse->mpRider = nullptr;
    rider->mpHorse = nullptr;
}

// Each refusal with its report; the words that name nothing are the
// forged and the stale ones a script file may hold.
TEST_F(KRScriptWorldTest, EveryRefusalReportsItsMessageOnce) {
    // One building with one door, so building 1 is the first number that does not exist. The door
    // at (100, 100) is the only one, which settles what the points below can reach.
    AddBuilding({AddDoor(100.0f, 100.0f)});
    TestHuman* man = Add<TestHuman>(KRelementTypeHuman);
    TestNPC* npc = Add<TestNPC>(KRelementTypeVillain);
    TestEffect* thing = Add<TestEffect>(KRelementTypeElement);
    auto* stray = Add<TestHuman>(KRelementTypeHuman, false);  // not of the level file
    KRSectorScript zone;
    const int32_t zoneWord = Zone(zone);
    // About 1131 from the only door, so it is out of reach both for the searches within 300 and
    // for those within 20. It is still a valid location, so the report is about the missing door
    // and not about the location type.
    const int32_t far = Point(900.0f, 900.0f);
    // Names neither an actor nor a location, so the table uses it in both roles. It is not 0, as
    // zone 0 is turned down without any report.
    const int32_t forged = 0x7ABC1234;
    TestPC* pellam = Add<TestPC>(KRelementTypePellam);
    // A valid point that is neither a script zone nor a motion area. It also lies on the door, so
    // the authorisation for the NPC can fail only because of the actor.
    const int32_t plainPoint = Point(100.0f, 100.0f);
    // The call is kept as a function so that it runs only in the loop below, after the log is
    // cleared. Where a service returns something, the expected value is checked inside the call.
    struct Refusal {
        std::function<void()> call;
        const char* message;
    };
    // All entries share one level, so each relies on the ones before it having changed nothing.
    // The "open air" entries, for example, need the man still outside, which holds only because
    // putting him in building 1 was refused. A new entry must leave the level as it found it.
    const std::vector<Refusal> refusals = {
        {[&] { KRScript::LockNearestDoorForPCs(zoneWord, true); },
         "Script Error: Trying to open a door using a wrong location type."},
        {[&] { KRScript::LockNearestDoorForVillains(far, true); },
         "Script Error: Trying to open a door, but no door found in a radius of 300 points around (900, 900)"},
        {[&] { KRScript::SetNearestDoorPellamLockPickable(forged, true); },
         "Script Error: Trying to make a door pellamlockpickable using a wrong location type."},
        {[&] { KRScript::SetNearestDoorPellamLockPickable(far, true); },
         "Script Error: Trying to make a door pellamlockpickable, but no door found in a radius of 300 points "
         "around (900, 900)"},
        {[&] { EXPECT_EQ(KRScript::GetDoorStateForPC(forged), 0); },
         "Script Error: Trying to ask door state for PC using a wrong location type."},
        {[&] { EXPECT_EQ(KRScript::GetDoorStateForPC(far), 0); },
         "Script Error: Trying to ask door state for PC, but no door found in a radius of 300 points around (900, "
         "900)"},
        {[&] { KRScript::SpecialAutorisation(Word(npc), true, plainPoint); },
         "Special door autorisation for a non PC !"},
        {[&] { KRScript::SpecialAutorisation(Word(pellam), true, far); },
         "Door for special autorisation not found !"},
        {[&] { KRScript::ActivateDoorMouseSector(true, forged); }, "Door for activation not found !"},
        {[&] { KRScript::PutActorInBulding(Word(man), 1); }, "Building 1 does not exist !"},
        {[&] { KRScript::SetBuildingActive(-1, true); }, "Building -1 does not exist !"},
        {[&] { KRScript::SetCorpseExistsInBuilding(Word(man)); },
         "Trying to give special 'can take in building even dead' authorization to non NPC"},
        {[&] { KRScript::ForceEmergencyBoxForMotionArea(plainPoint); },
         "ICH GLAUB, ICH TRÄUM : Trying to force emergency box on a sector that is not a motion area !"},
        {[&] { EXPECT_FALSE(KRScript::CleanFromHisBuildingBeforeTeleport(Word(stray))); },
         "Script Error: You tried to clean an illegal actor from a building"},
        {[&] { EXPECT_FALSE(KRScript::CleanFromHisBuildingBeforeTeleport(Word(man))); },
         "Script Error: You tried to clean an actor from a building who was on open air"},
        {[&] { EXPECT_FALSE(KRScript::AddToHisNewBuildingAfterTeleport(Word(thing))); },
         "Script Error: You tried to add an illegal actor to a building"},
        {[&] { EXPECT_FALSE(KRScript::AddToHisNewBuildingAfterTeleport(Word(man))); },
         "Script Error: You tried to add an actor to a building who was on open air"},
        {[&] { EXPECT_FALSE(KRScript::CleanFromScriptZoneBeforeTeleport(Word(man), plainPoint)); },
         "Script Error: You tried to clean an actor from an illegal script zone"},
        {[&] { EXPECT_FALSE(KRScript::CleanFromScriptZoneBeforeTeleport(forged, zoneWord)); },
         "Script Error: You tried to clean an illegal actor from a script zone"},
        {[&] { EXPECT_FALSE(KRScript::CleanFromScriptZoneBeforeTeleport(Word(man), zoneWord)); },
         "Script Error: You tried to clean an actor from a script zone who wasn't inside"},
        {[&] { EXPECT_FALSE(KRScript::AddToScriptZoneAfterTeleport(Word(man), forged)); },
         "Script Error: You tried to add an actor to an illegal script zone"},
        {[&] { EXPECT_FALSE(KRScript::AddToScriptZoneAfterTeleport(Word(thing), zoneWord)); },
         "Script Error: You tried to add an illegal actor to a script zone"},
        {[&] { EXPECT_FALSE(KRScript::AddToScriptZoneAfterTeleport(Word(man), zoneWord)); },
         "Script Error: You tried to add an actor to a script zone who wasn't inside"},
        {[&] { EXPECT_FALSE(KRScript::EnableHorseUseFor(forged, true)); },
         "Script Error: EnableHorseUseFor, wrong parameters"},
        {[&] { EXPECT_FALSE(KRScript::IsHorseUsed(Word(stray))); },
         "Script Error: Trying to get the location of an invalid actor."},
        {[&] { EXPECT_FALSE(KRScript::IsHorseUsed(Word(man))); }, "Script Error: You made a IsHorseUsed on a non-horse."},
        {[&] { EXPECT_EQ(KRScript::GetTheRider(forged), 0); }, "Script Error: Trying to get rider of an invalid actor."},
        {[&] { EXPECT_EQ(KRScript::GetTheRider(Word(man)), 0); }, "Script Error: You can only get rider of a non-horse."},
        {[&] { EXPECT_EQ(KRScript::GetTheHorse(forged), 0); }, "Script Error: Trying to get horse of an invalid actor."},
        {[&] { EXPECT_EQ(KRScript::GetTheHorse(Word(thing)), 0); },
         "Script Error: You can only get horse of a non-human."},
        {[&] { EXPECT_FALSE(KRScript::SetUltimateWillOnHorse(forged, true)); },
         "Script Error: Trying to set the will of an invalid actor."},
        {[&] { EXPECT_FALSE(KRScript::SetUltimateWillOnHorse(Word(man), true)); },
         "Script Error: You can only set the will of a horse."},
        {[&] { EXPECT_FALSE(KRScript::ForbidHorseForAI(forged, true)); },
         "Script Error: Trying to forbid horse which is an invalid actor."},
        {[&] { EXPECT_FALSE(KRScript::ForbidHorseForAI(Word(npc), true)); },
         "Script Error: You can only forbid a horse which is really a horse."},
        {[&] { KRScript::SetUserInputPossibleForHorse(forged, true); },
         "Script Error : trying to change user input for horse on something that is not an horse"},
        // The services without a message of their own.
        {[&] { EXPECT_FALSE(KRScript::IsInsideBuilding(forged, -1)); }, "Script Error: wrong handle"},
        {[&] { KRScript::PutActorInBulding(forged, 0); }, "Script Error: wrong handle"},
        {[&] { KRScript::ForceEmergencyBoxForMotionArea(forged); }, "Script Error: wrong handle"},
    };
    for (const Refusal& refusal : refusals) {
        // Without this, a message left by an earlier entry would be counted again; the report
        // about the missing activation door or the wrong handle, for instance, could then come
        // from another call.
        ClearLog();
        refusal.call();
        int count = 0;
        // A line counts when it contains the message, so text around it does no harm. The count
        // must be exactly 1: 0 is a silent refusal, 2 is the same refusal reported at two levels.
        for (const std::string& line : mLog)
            if (line.find(refusal.message) != std::string::npos) ++count;
        EXPECT_EQ(count, 1) << refusal.message;
    }
    // The corpse entry above was called for the man, who is no NPC. The one NPC in the level must
    // not have received the mark in his place.
    EXPECT_EQ(npc->mbCorpseInBuilding, 0);
}

TEST_F(KRScriptWorldTest, TheWholeTableIsBoundUnderItsNames) {
    // The position in the list is the native's number. The names are compared letter by letter, so
    // "IPutActorInBulding" and "ISpecialAutorisation" keep their spelling here. With fewer than
    // 200 names the rest would be null and fail the comparison; with more the array would not
    // compile.
    static constexpr std::array<const char*, 200> kNames = {
"IStartDialog", "ISetCameraScrollTo", "ISetCameraScrollSlowlyTo", "ISetCameraJumpTo", 
"ISetZoomLevel", "IDisplayMap", "IPrintConsole", "IDisplayConsole", 
"IIsActorEqual", "IIsAnyCivilianDead", "IIsAnyEnemyDead", "IGetOverallEnemyAlert", 
"IGetOverallCivilianAlert", "IFreezeAll", "IInflictPain", "IGetNumberOfActorsInEngine", 
"IGetActor", "IGetLocation", "IIsActorAnimation", "IIsActorObject", 
"IIsActorCharacter", "IIsActorPC", "IIsActorNPC", "IIsActorEnemy", 
"IIsActorCivilian", "IIsActorAnimal", "IIsNull", "IGetActorPosture", 
"ISetActorPosture", "IGetBrannock", "IGetTobin", "IGetPellam", 
"IGetYsolde", "IGetQuintaro", "IGetLirae", "IGetActorLocation", 
"ISetActorLocation", "IIsInside", "IIsInsideBuilding", "IGetAnyActorInside", 
"ISwitchProfile", "IGetMovementStyle", "IDeactivate", "IActivate", 
"ISetActionAvailable", "IIsActionAvailable", "ISetPersistentProperty", "IGetPersistentProperty", 
"ISetAIAlertStatus", "IGetAIAlertStatus", "ISetAIState", "IGetAIState", 
"ISetAIAttitude", "IGetAIAttitude", "ISetAILevel", "ISetViewCone", 
"IStareActor", "IStareLocation", "IAssignPath", "IAssignPost", 
"ILockAI", "IUnlockAI", "IForceBattleDecision", "IMakeNoise", 
"IFreeze", "IGetTheRider", "IGetTheHorse", "IIsAnimationActive", 
"ISetAnimationState", "IIsPatchApplied", "IApplyPatch", "IIsHorseUsed", 
"IStartSequenceRecording", "IEndSequenceRecording", "IIncrementSequenceLevel", "IStart", 
"IThanx", "IThen", "IRecordCameraScrollTo", "IRecordCameraJumpTo", 
"IRecordSetZoom", "IRecordDisplayMap", "IRecordStartBriefing", "IRecordEndBriefing", 
"IRecordActionAvailable", "IRecordCharacterAvailable", "IRecordLockCameraOn", "IRecordClearCameraLock", 
"IRecordPlayDialog", "IRecordMove", "IRecordLeaveGame", "IRecordTurnTo", 
"IRecordMountHorse", "IRecordDismountHorse", "IRecordFireAt", "IRecordPlayAnim", 
"IRecordPlayAnimLoop", "IRecordPlayAnimFreeze", "IRecordLockAI", "IRecordUnlockAI", 
"IRecordLockUser", "IRecordUnLockUser", "IRecordTimer", "IRecordSeekActor", 
"IRecordStopSeek", "IRecordSendCustomEvent", "IRecordAction", "IInitGlobal", 
"ISetGlobal", "IGetGlobal", "ISuspendAllSoundSources", "IResumeAllSoundSources", 
"IGetSoundSource", "IActivateSoundSource", "IDeactivateSoundSource", "IDestroySoundSource", 
"ICleanFromHisBuildingBeforeTeleport", "IAddToHisNewBuildingAfterTeleport", "ICleanFromScriptZoneBeforeTeleport", "IAddToScriptZoneAfterTeleport", 
"ILockNearestDoorForPCs", "ILockNearestDoorForVillains", "ILockNearestDoorForCivilians", "IThis", 
"IGetActorDirection", "ISetActorDirection", "IStopActor", "IGetDistance", 
"IGetCurrentAction", "IIsActorCart", "ISetPathWalkingStyle", "IRecordReplaceAnim", 
"IRecordRestoreAnim", "ISees", "IGetActorIndex", "IJoinArmy", 
"IDeclareWar", "IGetArmy", "ISetSoldierSeesSoldier", "ISetSoldierSeesArmy", 
"ISetArmySeesSoldier", "ISetArmySeesArmy", "IGetNumberOfVisibleSoldiers", "IGetVisibleSoldier", 
"IGetNearestVisibleSoldier", "ICreateListOfRecentlySeenSoldiers", "IGetNumberOfRecentlySeenSoldiers", "IGetRecentlySeenSoldier", 
"IGetNearestRecentlySeenSoldier", "IPutSnakeOnMap", "IPutWatchOnMap", "IRecordTakeCorpse", 
"IRecordMoveIntoBuilding", "IRecordCameraMoveTo", "IRecordEnterBarrel", "IRecordLeaveBarrel", 
"IRecordEnterGame", "IRecordLeaveCorpse", "ISetUltimateWillOnHorse", "ICallKnife", 
"IResetAnim", "IRecordJumpOnHorse", "IEnableHorseUseFor", "IDefineAnimalAlert", 
"IRecordTieCorpse", "IPutActorInBulding", "ISetBuildingActive", "IRecordStartMobileElement", 
"IRecordStopMobileElement", "ISetNearestDoorPellamLockPickable", "IDisplayHint", "IHideHint", 
"IPutActorInBarrel", "ISetSkipData", "IForbidHorseForAI", "IRecordSpeak", 
"IRecordFireLocation", "IRand", "IResetPatch", "IPrototypeFilterEvent", 
"IAddSentence", "IDoneSentence", "IChooseVictoryDefeatText", "IEnableViewCone", 
"ISetPCAsUnwantedFor", "ISpecialAutorisation", "IRecordSpeakPC", "ISelectPC", 
"ISetBuildingAsTrainWaggon", "IRecordSeekActorCustomEvent", "IActivateDoorMouseSector", "IGetOutlineDisplay", 
"ISetOutlineDisplay", "ICustomizeMinimapDisplay", "IGetDoorStateForPC", "IRecordLeaveGameDirectionnal", 
"ISetCorpseExistsInBuilding", "IForceCheckVictory", "IForceEmergencyBoxForMotionArea", "ISetUserInputPossibleForHorse", 
    };
    // One native is called before the table is looked at, so the checks see it in the state in
    // which a native call uses it.
    Native(kWorldGetBrannock, {});
    // This stops the test on a wrong count, because the loop below reads 200 entries and would run
    // past the end of a shorter table.
    ASSERT_EQ(VMCore::mslNativeFunctionsCount, 200);
    EXPECT_FALSE(Logged("not registered"));
    for (int index = 0; index < 200; ++index) {
        EXPECT_NE(VMCore::mparrayNativeFunctions[index], nullptr) << index;
        const char* name = VMNativeTable::GetName(index);
        // A missing name ends the test at that index, whereas a null function or a wrong name is
        // only noted and the loop goes on to show the rest.
        ASSERT_NE(name, nullptr) << index;
        EXPECT_STREQ(name, kNames[static_cast<size_t>(index)]) << index;
    }
}

TEST_F(KRScriptWorldTest, NativesPassWordsAsTheirServicesTakeThem) {
    // Native 29 gives 0 in a level without Brannock, his handle with him.
    EXPECT_EQ(Native(kWorldGetBrannock, {}), 0);
    TestPC* brannock = Add<TestPC>(KRelementTypeBrannock);
    mpEngine->mpBrannock = brannock;
    EXPECT_EQ(Native(kWorldGetBrannock, {}), Word(brannock));
    mpEngine->mpBrannock = nullptr;
    // A float word passes bit for bit: 0x3F800000 is zoom 1.0.
    mpEngine->mfZoom = 0.5f;
    EXPECT_EQ(Native(kWorldZoom, {I(0x3F800000)}), 1);
    EXPECT_EQ(mpEngine->mfZoomRequested, 1.0f);
    // A service returning nothing leaves 0 (the script's variable held -99).
    AddDoor(0.0f, 0.0f);
    // The door at the same point makes this a successful lock, so the 0 is what a service without
    // a result gives and not the mark of a refusal.
    EXPECT_EQ(Native(kWorldLockForPCs, {I(Point(0.0f, 0.0f)), I(1)}), 0);
}

}  // namespace
