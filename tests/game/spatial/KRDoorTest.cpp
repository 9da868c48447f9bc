// Doors, lifts and buildings: who may pass, the animations, the links of
// the door graph, the lift's turns, the occupants and the saved sections.
#include "game/spatial/KRDoor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogCapture.h"
#include "DataFolderTest.h"
#include "engine/QLFile.h"
#include "game/actors/KRElementActor.h"
#include "game/level/KREngine.h"
#include "game/objects/KRElementProjectile.h"
#include "game/spatial/KRDrawManagerInterface.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/spatial/KRSectorDoor.h"
#include "game/spatial/KRSectorLift.h"
#include "game/spatial/KRdoorLink.h"
#include "game/spatial/KRposition.h"
#include "game/sprite/KRSprite.h"
#include "geometry/QLGeoPolygon2DList.h"

namespace {

// Stands in for a person or an animal at a door. The input, drawing and loading overrides give
// fixed answers, because the tests tell actors apart by type, species and the three body flags
// alone.
class TestActor : public KRElementActor {
public:
    // Both values are set straight into the base fields, and a species of 0 does for all but the
    // animals, whose admission can turn on it.
    explicit TestActor(uint32_t type, uint32_t species = 0) {
        mulType = type;
        mulSpecies = species;
    }
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    bool Hourglass() override { return true; }
    int LoadStateFromFile(QLRecordReader&) override { return 0; }
    // What a building reads of a body inside.
    bool IsConcussed() const override { return mbConcussed; }
    bool HasCorpseInBuildingFlag() const override { return mbCorpseLetIn; }
    bool HasKnifeStuck() const override { return mbKnifeIn; }

    // All false describes a body with nothing special about it. The tests set these directly, so a
    // state can be tried without playing out the blow or the knife that leads to it.
    bool mbConcussed = false, mbCorpseLetIn = false, mbKnifeIn = false;
};

// Each test gets a new fixture, hence a new engine with no elements left from another test. Save
// and Restore pass bytes through a file in the test's data folder.
class KRDoorTest : public DataFolderTest {
protected:
    // The actor is handed to the engine's element array and no test deletes one. Being listed
    // there also matters to the saved sections, which must give back the same actor when read.
    TestActor* Actor(uint32_t type, uint32_t species = 0) {
        auto* actor = new TestActor(type, species);
        engine.marrayElements.InsertLast(actor);
        return actor;
    }

    // Writes a section and reads it back into another object.
    template <class T>
    std::string Save(T& object, int32_t version = 295) {
        // Failures are reported with EXPECT because an ASSERT can only stand in a function that
        // returns void, and this one returns the bytes.
        QLFile file;
        EXPECT_EQ(file.Open("section.sav", QLFile::kWriteNew), QLFile::kNoError);
        // The version is set by hand before Serialize, since the layout depends on it: a lift
        // takes 10 bytes at 295 but 8 at 284.
        file.mlVersion = version;
        EXPECT_TRUE(object.Serialize(file));
        // Closed before the bytes are read back, so that nothing written is still held in the open
        // file.
        file.Close();
        return ReadFile("section.sav");
    }
    template <class T>
    bool Restore(T& object, const std::string& bytes, int32_t version = 295) {
        // The section is read by the same Serialize that wrote it; only the mode the file is
        // opened in differs. The caller may alter the bytes first, to try a damaged section.
        WriteFile("section.sav", bytes);
        QLFile file("section.sav", QLFile::kRead);
        file.mlVersion = version;
        return object.Serialize(file);
    }

    KREngine engine;
};

// The three squad members share the low byte 0x0F and differ in the byte above: 271 is 0x10F, 527
// is 0x20F and 783 is 0x30F. The horse, 0x103, and Lirae's animal, 0x203, extend the plain
// animal's 0x03 in the same way.
constexpr uint32_t kBrannock = 271, kPellam = 527, kTobin = 783, kVillain = 0x17, kCivilian = 0x7, kHorse = 259,
                   kLiraeAnimal = 515, kAnimal = 0x3;

// Goes from the weakest right to the strongest: a locked door, then one that can be picked, then
// one with named authorisations. The same door is used throughout, so each step builds on the
// flags set before it.
TEST_F(KRDoorTest, TheSquadLockAndSpecialAuthorisations) {
    TestActor* tobin = Actor(kTobin);
    TestActor* pellam = Actor(kPellam);
    TestActor* brannock = Actor(kBrannock);
    KRDoor door;
    door.mbLockedForSquad = 1;
    EXPECT_FALSE(door.IsActorAutorized(true, pellam)) << "locked, not pickable";
    // Picking takes both this flag and the right person. The squad lock stays set, which is why
    // Brannock is still refused.
    door.mbLockPickable = 1;
    EXPECT_TRUE(door.IsActorAutorized(true, pellam)) << "Pellam picks the lock";
    EXPECT_FALSE(door.IsActorAutorized(true, brannock));

    // The call returns the door itself. Rights are kept apart for the two directions, so Tobin may
    // now go in but not out.
    EXPECT_EQ(door.SpecialAutorisation(tobin, true), &door);
    EXPECT_EQ(door.muwSpecialAutorisationsIn, 2);
    EXPECT_TRUE(door.IsActorAutorized(true, tobin));
    EXPECT_FALSE(door.IsActorAutorized(false, tobin)) << "inwards only";
    EXPECT_FALSE(door.IsActorAutorized(true, pellam)) << "the authorisations decide for everyone of the squad";
    EXPECT_FALSE(door.IsActorAutorized(true, brannock));

    // This door is disabled but has no squad lock. Tobin's authorisation is recorded all the same,
    // yet it does not get him through.
    KRDoor disabled;
    disabled.mbEnabled = 0;
    disabled.SpecialAutorisation(tobin, true);
    EXPECT_FALSE(disabled.IsActorAutorized(true, tobin)) << "not locked: the disabled door refuses";
    // The value stays at the 2 that Tobin's authorisation left, so a villain adds nothing to the
    // squad's authorisations.
    disabled.SpecialAutorisation(Actor(kVillain), true);
    EXPECT_EQ(disabled.muwSpecialAutorisationsIn, 2) << "a villain only sets the flag";
}

// One building and a new door for each row. The rows vary the door's kind, the actor, the
// direction, the two locks and whether the building is full, to show which of them count for which
// kind.
TEST_F(KRDoorTest, TheKindTable) {
    KRSectorBuilding building;
    building.muwCapacity = KRSectorBuilding::kCapacity;
    struct Case {
        uint32_t kind;
        uint32_t type;
        uint32_t species;
        bool inwards;
        uint8_t lockedVillains, lockedOthers;
        bool full;
        bool admitted;
    };
    // Rows worth reading in pairs: with kind 1 a full building stops a villain going in but not
    // coming out. With kind 2 it stops a villain but not Tobin. Kind 6 admits an animal of species
    // 2 in spite of both locks and a full building.
    const Case cases[] = {
        {0, kVillain, 0, true, 0, 0, false, true},
        {0, kVillain, 0, true, 1, 0, false, false},
        {0, kCivilian, 0, true, 0, 1, false, false},
        {0, kHorse, 0, true, 0, 0, false, true},
        {0, kAnimal, 3, true, 0, 0, false, false},
        {3, kLiraeAnimal, 7, true, 0, 0, false, true},
        {3, kLiraeAnimal, 7, true, 0, 1, false, false},
        {1, kVillain, 0, true, 0, 0, false, true},
        {1, kVillain, 0, true, 0, 0, true, false},
        {1, kVillain, 0, false, 0, 0, true, true},
        {1, kCivilian, 0, true, 0, 0, true, false},
        {1, kCivilian, 0, false, 0, 0, true, true},
        {1, kCivilian, 0, false, 0, 1, false, false},
        {1, kHorse, 0, false, 0, 0, false, false},
        {2, kVillain, 0, true, 0, 0, false, true},
        {2, kVillain, 0, true, 0, 0, true, false},
        {2, kCivilian, 0, true, 0, 0, false, false},
        {2, kTobin, 0, true, 0, 0, true, true},
        {6, kAnimal, 2, true, 1, 1, true, true},
    };
    for (const Case& c : cases) {
        building.mlistOccupants.Destroy();
        // Only the number of occupants matters here, so null entries will do. With 99 there is
        // room for one more; with 100 the building is full.
        for (int i = 0; i < (c.full ? 100 : 99); ++i) building.mlistOccupants.InsertLast(nullptr);
        KRDoor door;
        door.SetKind(c.kind);
        // Set again after SetKind, so that the check sees exactly the kind of the row, whatever
        // SetKind has made of it.
        door.mulKind = c.kind;
        door.mpSecondSector = &building;
        door.mbLockedForVillains = c.lockedVillains;
        door.mbLockedForOthers = c.lockedOthers;
        EXPECT_EQ(door.IsActorAutorized(c.inwards, Actor(c.type, c.species)), c.admitted)
            << "kind " << c.kind << ", type " << c.type << (c.inwards ? " in" : " out") << (c.full ? ", full" : "");
    }
}

// Each row is asked twice, through a door leading into the lift and of the lift itself, and both
// must give the same answer. A change to one rule without the other fails here.
TEST_F(KRDoorTest, LiftDoorsFollowTheLiftKind) {
    struct Case {
        uint32_t liftKind;
        uint32_t type;
        uint32_t species;
        bool admitted;
    };
    // Species matters as well as type: lift kind 1 refuses an animal of species 3 but takes one of
    // species 1. Lirae's animal is admitted by each of the kinds 1, 2 and 4, while kind 4 takes
    // Brannock and not Pellam.
    const Case cases[] = {
        {1, kVillain, 0, true},      {1, kAnimal, 3, false},    {1, kAnimal, 1, true},     {1, kLiraeAnimal, 7, true},
        {2, kCivilian, 0, false},    {2, kVillain, 0, true},    {2, kPellam, 0, true},     {2, kLiraeAnimal, 7, true},
        {2, kHorse, 0, false},       {4, kBrannock, 0, true},   {4, kPellam, 0, false},    {4, kLiraeAnimal, 7, true},
        {0, kHorse, 0, true},
    };
    for (const Case& c : cases) {
        KRSectorLift lift;
        lift.mulLiftKind = c.liftKind;
        KRDoor door;
        door.mulKind = KRDoor::kLiftSecond;
        door.mpSecondSector = &lift;
        TestActor* actor = Actor(c.type, c.species);
        EXPECT_EQ(door.IsActorAutorized(true, actor), c.admitted) << c.liftKind << ", " << c.type;
        EXPECT_EQ(lift.IsActorAutorized(actor), c.admitted) << c.liftKind << ", " << c.type;
    }
}

// Covers two separate things: how a door turns the actor's current action into the ones for
// passing it, and how near to a door a body must be to block it.
TEST_F(KRDoorTest, ActionsAndTheBlockingBody) {
    KRDoor plain;
    plain.SetKind(0);
    KRDoor building;
    building.SetKind(2);
    EXPECT_EQ(plain.GetAction1(true, 9), 9u) << "crawling through a plain door";
    EXPECT_EQ(plain.GetAction1(true, 196), 5u);
    EXPECT_EQ(plain.GetAction2(true, 199), 3u) << "199 turns only the first action";
    EXPECT_EQ(building.GetAction1(true, 9), 3u);
    EXPECT_EQ(building.GetAction2(true, 0), 194u);
    EXPECT_EQ(building.GetAction1(false, 5), 12u) << "only 3 and 4 turn into 5";

    KRSectorBuilding inside;
    KRSectorBuilding outside;
    plain.mpFirstSector = &outside;
    plain.mpSecondSector = &inside;
    // The two points lie 100 apart, so a position near one is far from the other and the cases
    // show which point was used.
    plain.mFirstPoint = QLGeoPoint2D(100, 100);
    plain.mSecondPoint = QLGeoPoint2D(200, 100);
    struct Case {
        KRposition position;
        bool blocks;
    };
    // The limit is 12 on each axis, taken separately and inclusive. At (212, 88) the body is 12
    // off both ways from (200, 100) and blocks, though it is about 17 away in a straight line; at
    // 212.01 it no longer does. The sector chooses the point: standing on the inner point but in
    // the outer sector blocks nothing, nor does having no sector.
    const Case cases[] = {
        {{212.0f, 88.0f, &inside, 0}, true},
        {{212.01f, 100.0f, &inside, 0}, false},
        {{100.0f, 112.0f, &outside, 0}, true},
        {{200.0f, 100.0f, &outside, 0}, false},
        {{100.0f, 100.0f, nullptr, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plain.ABodyThereWouldBlockThisDoor(c.position), c.blocks) << c.position.mfX << "," << c.position.mfY;
}

// Doors a and b have two sectors in common and get one link for each, while c shares none with a
// and gets no link. That makes the two links counted below.
TEST_F(KRDoorTest, LinksJoinDoorsOfACommonSector) {
    KRFastFindGrid grid;  // deletes the links
    KRSectorBuilding building;
    building.mulType = KRsectorTypeBuildingArea;
    KRSectorMotionArea area, other;
    KRDoor a, b, c;
    a.mpFirstSector = &area;
    a.mFirstPoint = QLGeoPoint2D(0, 0);
    a.mpSecondSector = &building;
    b.mpFirstSector = &area;
    // Set 30 and 40 away from a's point, for a distance of exactly 50 in the shared area. The
    // building link costs 500 whatever the points are.
    b.mFirstPoint = QLGeoPoint2D(30, 40);
    b.mpSecondSector = &building;
    c.mpFirstSector = &other;
    c.mpSecondSector = &other;
    a.Link(&b);
    a.Link(&c);
    ASSERT_EQ(glistAllDoorLinks.Count(), 2);
    ASSERT_EQ(a.mlistLinksSecondSide.Count(), 1);
    EXPECT_EQ(a.mlistLinksSecondSide[0]->mfCost, 500.0f) << "every two doors of a building";
    EXPECT_EQ(a.mlistLinksSecondSide[0]->mpOtherDoor, &b);
    EXPECT_EQ(a.mlistLinksSecondSide[0]->mpThisDoor, &a);
    ASSERT_EQ(b.mlistLinksFirstSide.Count(), 1);
    EXPECT_EQ(b.mlistLinksFirstSide[0]->mfCost, 50.0f) << "the distance between the points";
    EXPECT_EQ(b.mlistLinksFirstSide[0]->mpCommonSector, &area);
    EXPECT_TRUE(c.mlistLinksFirstSide.IsEmpty());
}

// Follows one rider up and then down. The order matters, as each step relies on the wait and the
// occupants left by the one before.
TEST_F(KRDoorTest, TheLiftMakesRidersWait) {
    TestActor* rider = Actor(kTobin);
    KRSectorLift lift;
    EXPECT_TRUE(lift.IsAutorizedUpwards());
    lift.SetOccupiedUpwards(rider, true);
    EXPECT_EQ(lift.muwSquadOccupants, 1);
    // Asking is what runs the wait down: nothing else happens between the polls, and the first one
    // after kWaitUpwards refusals succeeds. An extra call anywhere before this loop would shift
    // the count.
    for (int poll = 0; poll < KRSectorLift::kWaitUpwards; ++poll) ASSERT_FALSE(lift.IsAutorizedUpwards()) << poll;
    EXPECT_TRUE(lift.IsAutorizedUpwards()) << "going the same way";
    EXPECT_FALSE(lift.IsAutorizedDownwards()) << "not the other way while anyone rides";
    lift.SetOccupiedUpwards(rider, false);
    EXPECT_TRUE(lift.IsAutorizedDownwards());

    // Entering starts the wait for this direction. It is not polled away this time, so the zero
    // after the rider leaves can only come from his leaving.
    lift.SetOccupiedDownwards(rider, true);
    EXPECT_EQ(lift.mslWait, KRSectorLift::kWaitDownwards);
    lift.SetOccupiedDownwards(rider, false);
    EXPECT_EQ(lift.mslWait, 0) << "emptying the lift clears the wait at once";
    EXPECT_TRUE(lift.IsAutorizedUpwards());

    // Lift kind 2 gives actions of its own, while kind 1 keeps a 5 as it is and turns a 0 into 4.
    lift.mulLiftKind = 2;
    EXPECT_EQ(lift.GetActionUpwards(0), 11u);
    EXPECT_EQ(lift.GetActionDownwards(0), 14u);
    EXPECT_EQ(lift.GetActionEntryHigh1(7), 194u);
    lift.mulLiftKind = 1;
    EXPECT_EQ(lift.GetActionUpwards(5), 5u);
    EXPECT_EQ(lift.GetActionUpwards(0), 4u);
}

TEST_F(KRDoorTest, BuildingsCountTheirOccupants) {
    KRSectorBuilding building;
    // An arbitrary value that shows whether the call writes to it. A caller must look at the
    // returned kind before using the count.
    uint16_t count = 77;
    EXPECT_EQ(building.GetKindOfOccupants(count), KRSectorBuilding::kNobody);
    EXPECT_EQ(count, 77) << "not written for an empty building";
    TestActor* civilian = Actor(kCivilian);
    building.Enter(civilian);
    // Brannock is inside too but is not counted: the answer is one civilian.
    building.Enter(Actor(kBrannock));
    EXPECT_EQ(building.GetKindOfOccupants(count), KRSectorBuilding::kCivilians);
    EXPECT_EQ(count, 1);
    // Villains take precedence over the civilian still inside, and the count covers the villains
    // alone, so it is 2 and not 3.
    building.Enter(Actor(kVillain));
    building.Enter(Actor(kVillain));
    EXPECT_EQ(building.GetKindOfOccupants(count), KRSectorBuilding::kVillains);
    EXPECT_EQ(count, 2);

    // Quintaro leaving while Brannock, though listed, stands elsewhere
    // hides the others again.
    TestActor* quintaro = Actor(1295);
    building.Enter(quintaro);
    // Shown by hand, so that the 0 found after Quintaro has left must come from Leave.
    civilian->mbShown = 1;
    building.Leave(quintaro);
    EXPECT_EQ(building.mlistOccupants.Find(quintaro), -1);
    EXPECT_EQ(civilian->mbShown, 0);

    // An occupant hidden inside shows again once out of the door.
    building.Leave(civilian);
    EXPECT_EQ(building.mlistOccupants.Find(civilian), -1);
    EXPECT_EQ(civilian->mbShown, 1);
}

// Who shows inside a building: Brannock walking in sees the bodies; after a
// load, whatever the level's start left of the flags, the occupants are
// hidden but for the same bodies while Brannock or Quintaro stands inside,
// not merely listed.
TEST_F(KRDoorTest, BodiesInsideShowWhileBrannockOrQuintaroStandsThere) {
    KRSectorBuilding building;
    building.mswNumber = 21;
    struct Occupant {
        const char* what;
        uint32_t type;
        bool concussed, corpseLetIn, knifeIn;
        uint32_t actionState;
        bool seen;
    };
    // The last column says whether the body is seen while Brannock or Quintaro stands inside. In
    // action state 6 being knocked out is not enough: the body must be a corpse let in or have a
    // knife in it. For Pellam the corpse flag does not count either.
    const Occupant table[] = {
        {"a villain knocked out", kVillain, true, false, false, 0, true},
        {"a knocked-out villain lying as a body", kVillain, true, false, false, 6, false},
        {"a villain on his feet", kVillain, false, false, false, 0, false},
        {"a corpse the script lets in", kCivilian, false, true, false, 6, true},
        {"a villain with a knife in him", kVillain, false, false, true, 6, true},
        {"Pellam knocked out", kPellam, true, false, false, 0, true},
        {"Pellam lying as a body: no NPC corpse", kPellam, false, true, false, 6, false},
    };
    // Filled in the order of the table, so that index i means the same occupant in both.
    std::vector<TestActor*> inside;
    for (const Occupant& row : table) {
        TestActor* actor = Actor(row.type);
        actor->mbConcussed = row.concussed;
        actor->mbCorpseLetIn = row.corpseLetIn;
        actor->mbKnifeIn = row.knifeIn;
        actor->meActionState = row.actionState;
        // Entering puts an actor on the list, but where he stands is read from his sprite's
        // sector, so the test has to set both.
        actor->mpSprite->mpSector = &building;
        building.Enter(actor);
        // Hidden as the level's building record hides its occupants.
        actor->mbShown = 0;
        inside.push_back(actor);
    }
    // Checks all occupants at once. Those never seen must stay hidden even with Brannock inside,
    // and with nobody to see them all must be hidden.
    const auto expectShown = [&](const char* when, bool carrierInside) {
        for (size_t i = 0; i < inside.size(); ++i)
            EXPECT_EQ(inside[i]->mbShown, carrierInside && table[i].seen ? 1 : 0) << when << ": " << table[i].what;
    };
    // Showing everyone first is the worst start a load can leave. ShowOccupantsAsEntered then has
    // to hide the right ones and cannot pass by leaving the flags alone.
    const auto asLoaded = [&] {
        for (TestActor* actor : inside) actor->mbShown = 1;
        building.ShowOccupantsAsEntered();
    };
    TestActor* brannock = Actor(kBrannock);
    // Set before he enters, because entering is what shows the bodies and it depends on his
    // standing inside.
    brannock->mpSprite->mpSector = &building;
    building.Enter(brannock);
    expectShown("Brannock walked in", true);
    asLoaded();
    expectShown("loaded with Brannock inside", true);
    building.Leave(brannock);
    expectShown("Brannock walked out", false);
    asLoaded();
    expectShown("loaded with nobody to see them", false);
    // Quintaro listed but standing elsewhere sees nothing; inside, he does.
    TestActor* quintaro = Actor(1295);
    // Put on the list directly and not through Enter, so that he is listed without having walked
    // in. Only the change of sector further down makes him see the bodies.
    building.mlistOccupants.InsertLast(quintaro);
    asLoaded();
    expectShown("loaded with Quintaro outside", false);
    quintaro->mpSprite->mpSector = &building;
    asLoaded();
    expectShown("loaded with Quintaro inside", true);

    // Those who leave play as they go in. Brannock carries a body in and
    // walks out without it: it shows while he stands there and is hidden as
    // he goes, and so again after a load. A guard who walks in after him
    // keeps the flag entering left him.
    KRSectorBuilding house;
    house.mswNumber = 22;
    TestActor* carrier = Actor(kBrannock);
    TestActor* carried = Actor(kVillain);
    carried->mbConcussed = true;
    // The body goes in first, so it is already listed when its carrier enters and his entry can
    // show it. Both are taken out of play, as for anyone who goes through the door.
    for (TestActor* actor : {carried, carrier}) {
        actor->mpSprite->mpSector = &house;
        actor->mbInPlay = 0;
        house.Enter(actor);
    }
    EXPECT_EQ(carried->mbShown, 1) << "carried in, Brannock inside";
    house.Leave(carrier);
    carrier->mbInPlay = 1;
    EXPECT_EQ(carried->mbShown, 0) << "carried in, Brannock walked out";
    // Conscious, and entering after Brannock has gone. Out of play, he stays shown through a load,
    // unlike the villain on his feet in the table above, whose mbInPlay the test leaves alone.
    TestActor* walker = Actor(kVillain);
    walker->mpSprite->mpSector = &house;
    walker->mbInPlay = 0;
    house.Enter(walker);
    EXPECT_EQ(walker->mbShown, 1) << "walked in";
    // Both start shown, so the load has to tell them apart: the one who walked in stays shown and
    // the one carried in is hidden again.
    for (TestActor* actor : {walker, carried}) actor->mbShown = 1;
    house.ShowOccupantsAsEntered();
    EXPECT_EQ(walker->mbShown, 1) << "loaded: walked in";
    EXPECT_EQ(carried->mbShown, 0) << "loaded: carried in, Brannock walked out";
}

// Counts the translucent fills the doors ask for.
class CountingDrawing : public KRDrawManagerInterface {
public:
    // Keeps the colour and alpha of the latest call only, which is enough as long as the count is
    // one.
    void DrawAlphaConstantPolygon(const QLGeoPolygon2DList& polygon, unsigned colour, unsigned alpha, bool) override {
        ++mCalls;
        mColour = colour;
        mAlpha = alpha;
    }
    int mCalls = 0;
    unsigned mColour = 0, mAlpha = 0;
};

TEST_F(KRDoorTest, AreasFillTheirEnabledDoorsAndMarkTrainDoors) {
    // Never passed to the building, yet its counter moves: making the object is enough for the
    // fills to reach it. It must therefore exist before DisplayDoors is called.
    CountingDrawing drawing;
    KRSectorBuilding building;
    KRDoor doors[4];
    KRSectorDoor sectors[4];
    for (int i = 0; i < 4; ++i) {
        for (const QLGeoPoint2D& p : {QLGeoPoint2D(0, 0), QLGeoPoint2D(0, 10), QLGeoPoint2D(10, 10)})
            sectors[i].AddLast(p);
        doors[i].mpSectorDoor = &sectors[i];
        building.AddDoor(&doors[i], false);
    }
    // Doors 1, 2 and 3 each have one reason not to be filled, and door 0 has none. The train door
    // is marked for later drawing, while the disabled one is not even marked.
    doors[1].mbEnabled = 0;
    doors[2].mbTrainDoor = 1;
    sectors[3].mbActive = 0;
    building.DisplayDoors(nullptr, 0, QLGeoBoundingBox2D(0, 0, 100, 100), 1.0f, 0);
    EXPECT_EQ(drawing.mCalls, 1) << "only the enabled, active door of no train";
    EXPECT_EQ(drawing.mColour, 0x60D0u);
    EXPECT_EQ(drawing.mAlpha, 96u);
    EXPECT_EQ(doors[2].mbDisplayRequested, 1) << "the train draws its own doors";
    EXPECT_EQ(doors[1].mbDisplayRequested, 0);
}

// Saves a door, a lift and a building, and reads each back into a new object. The sizes are
// checked as well, since a field added or dropped would make older saved sections unreadable.
TEST_F(KRDoorTest, SavedSectionsRoundTrip) {
    KRDoor door;
    door.mbLockedForSquad = 1;
    door.mbLockPickable = 1;
    door.SpecialAutorisation(Actor(kTobin), false);
    door.mbTrainDoor = 1;
    const std::string doorBytes = Save(door);
    EXPECT_EQ(doorBytes.size(), 13u);
    KRDoor restored;
    ASSERT_TRUE(Restore(restored, doorBytes));
    EXPECT_EQ(restored.mbLockedForSquad, 1);
    EXPECT_EQ(restored.muwSpecialAutorisationsOut, 2);
    EXPECT_EQ(restored.mbTrainDoor, 1);
    {
        LogCapture log;
        std::string shifted = doorBytes;
        // The marker ends the section, so changing the last byte spoils it and leaves the fields
        // before it as they were.
        shifted.back() = 0;
        EXPECT_FALSE(Restore(restored, shifted)) << "a wrong marker is no success";
        EXPECT_EQ(log.Count("Read error: File has shifted."), 1u);
    }

    KRSectorLift lift;
    // No one asks the lift for leave before it is saved, so the full upward wait is still there to
    // be compared after reading.
    lift.SetOccupiedUpwards(Actor(kTobin), true);
    EXPECT_EQ(Save(lift).size(), 10u);
    EXPECT_EQ(Save(lift, 284).size(), 8u) << "no squad count before version 285";
    KRSectorLift back;
    ASSERT_TRUE(Restore(back, Save(lift)));
    EXPECT_EQ(back.muwSquadOccupants, 1);
    EXPECT_EQ(back.mslWait, KRSectorLift::kWaitUpwards);

    KRSectorBuilding building;
    TestActor* inside = Actor(kVillain);
    building.Enter(inside);
    auto* knife = new KRElementProjectile;
    // Listed with the engine before saving, as Actor does for the villain. Reading must give back
    // these very objects and not copies, which the pointer comparisons below check.
    engine.marrayElements.InsertLast(knife);
    building.mpKnife = knife;
    const std::string buildingBytes = Save(building);
    EXPECT_EQ(buildingBytes.size(), 2u + 4u + 4u + 2u);
    KRSectorBuilding again;
    ASSERT_TRUE(Restore(again, buildingBytes));
    ASSERT_EQ(again.mlistOccupants.Count(), 1);
    EXPECT_EQ(again.mlistOccupants[0], inside);
    EXPECT_EQ(again.mpKnife, knife);
}

}  // namespace
