// Bodies in the air cross the script zones they fly over: knocked flying,
// falling off a lift, thrown off a horse, thrown out of a house, jumping
// onto a horse. Each flight is the order the game gives, ticked by the
// actors' own ticks on a yard with one zone; once it is over, the zone
// lists exactly the bodies that lie, stand or ride inside it, and it never
// heard one leave that it had not seen enter. The flights a demo level can
// play are played too (ScriptZonesPlayedTest); falling off a lift and
// jumping onto a horse are met here only.
// A body knocked from one track to another, or off a ground, is listed by
// the track it lands on alone and treads the ground it lands on.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "PlacedElement.h"
#include "TestBrainNPC.h"
#include "actors/MotionTestSupport.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/characters/KRElementActorPC.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "game/objects/KRElementObject.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/spatial/KRSectorLift.h"
#include "game/spatial/KRSectorMaterial.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "game/spatial/KRSectorRailroad.h"
#include "game/spatial/KRSectorScript.h"
#include "game/sprite/KRposture.h"
#include "spatial/GridTestSupport.h"

namespace flight_crossing {

class Jumper : public Concrete<KRElementActorPC> {
public:
    Jumper() { mulType = KRelementTypePC; }
    uint16_t MyNumberIs() const override { return 0; }
};

class Villager : public Concrete<TestBrainNPC> {
public:
    Villager() { mulType = KRelementTypeCivilian; }
};

// The zone, a rectangle of the yard.
struct Zone {
    float x1, y1, x2, y2;
};

class FlightCrossing;

struct Flight {
    const char* name;
    Zone zone;
    bool landsInside;
    bool lift;  // the yard's middle is a lift's floor
    // Places the actors and gives the flight's order; the body that flies.
    std::function<KRElementActor*(FlightCrossing&)> start;
};

void PrintTo(const Flight& flight, std::ostream* out) { *out << flight.name; }

class FlightCrossing : public MotionFixture, public testing::WithParamInterface<Flight> {
public:
    using MotionFixture::Running;

    void SetUp() override {
        MotionFixture::SetUp();
        KRArtificialIntelligence::mlistStaticStimulusQueue.Destroy();
        KRArtificialIntelligence::mslThinkMethodRecursionDepth = 0;
        KRArtificialIntelligence::mulFrameOfLastThinkCall = 0xFFFFFFFF;
        mpEngine->mpFastFindGrid = mpGrid.get();
        mpYard = GridTest::Rect<KRSectorMotionArea>(GridTest::kMotionArea, 0, 0, 500, 500);
        ASSERT_TRUE(mpGrid->AddSector(mpYard, 0, true));
        if (GetParam().lift) {
            mpLift = GridTest::Rect<KRSectorLift>(GridTest::kLift, 100, 0, 300, 500);
            ASSERT_TRUE(mpGrid->AddSector(mpLift, 0, true));
        }
        const Zone& z = GetParam().zone;
        mpZone = GridTest::Rect<KRSectorScript>(KRsectorTypeScriptArea, z.x1, z.y1, z.x2, z.y2);
        ASSERT_TRUE(mpGrid->AddSector(mpZone, 0, true));
        ASSERT_TRUE(mpGrid->AddSectorLines(mpZone, 0, true));
        Lay();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(mpGrid->Finalize());
    }
    // More areas of the yard, before its grid is finished.
    virtual void Lay() {}
    void TearDown() override {
        mHouse.mlistDoors.Destroy();
        KRArtificialIntelligence::mlistStaticStimulusQueue.Destroy();
        MotionFixture::TearDown();
    }

    // An actor standing in the yard at the point, facing the direction,
    // with three-frame rows (the middle frame the action's) for the
    // animations.
    template <class T>
    T* Put(T* actor, QLGeoPoint2D at, uint16_t direction, std::initializer_list<uint32_t> animations) {
        mpEngine->marrayElements.InsertLast(actor);
        actor->mpFastFindGrid = mpGrid.get();
        static_cast<KRElement*>(actor)->mpSequenceManager = mpManager.get();
        KRSprite& sprite = *actor->mpSprite;
        sprite.mpFastFindGrid = mpGrid.get();
        MotionTest::AddActionRows(sprite, animations);
        sprite.mMoveBox = QLGeoBoundingBox2D(-4, -4, 4, 4);
        sprite.mAlternateMoveBox = QLGeoBoundingBox2D(-8, -4, 8, 4);
        sprite.mulPosture = KRpostureStanding;
        sprite.mpSector = mpYard;
        sprite.muwDirection = sprite.muwDesiredDirection = direction;
        sprite.SetPositionMap(at);
        sprite.ComputePositionAll();
        return actor;
    }
    Concrete<KRElementActorHuman>* Human(QLGeoPoint2D at, uint16_t direction) {
        auto* human = Put(new Concrete<KRElementActorHuman>, at, direction, {0, 7, 21, 32});
        human->mulType = KRelementTypeHuman;
        return human;
    }
    // A saddled horse that stays where it is led.
    KRElementActorHorse* Horse(QLGeoPoint2D at, uint16_t direction) {
        auto* horse = Put(new KRElementActorHorse, at, direction, {0, 3, 5, 130, 131});
        auto* saddle = new KRElementObject;
        mpEngine->marrayElements.InsertLast(saddle);
        horse->mpAttachedObject = saddle;
        horse->InitAnimal();
        horse->muwWaitCounter = 1000;
        return horse;
    }
    // The actor's order, ticked by every actor's tick until it is done.
    void Walk(KRElementActor* actor, QLGeoPoint2D to) {
        Running(actor, {MotionTest::Order(3, to)});
        for (int tick = 0; tick < 100 && actor->mpRunningElement != nullptr; ++tick) Tick();
        ASSERT_EQ(actor->GetMapPoint(), to);
    }
    // Every actor's tick, in the engine's order.
    void Tick() {
        for (int i = 0; i < mpEngine->marrayElements.Count(); ++i)
            if (KRElementActor* actor = mpEngine->marrayElements[i]->AsActor()) actor->Hourglass();
    }
    // 200 ticks: the body must take to the air in them, and be down again.
    void FlyAndLand(const KRElementActor* body) {
        bool flew = false;
        for (int tick = 0; tick < 200; ++tick) {
            Tick();
            flew = flew || body->GetPosture() == KRpostureInTheAir;
        }
        ASSERT_TRUE(flew);
        ASSERT_NE(body->GetPosture(), static_cast<uint32_t>(KRpostureInTheAir)) << "landed";
    }
    bool Listed(const KRElementActor* actor) const {
        return mpZone->mlistOccupants.Find(const_cast<KRElementActor*>(actor)) >= 0;
    }
    bool Inside(const KRElementActor* actor) const { return mpZone->IsInside_p(actor->GetMapPoint()); }

    KRSectorMotionArea* mpYard = nullptr;  // the grid owns it
    KRSectorScript* mpZone = nullptr;      // the grid owns it
    KRSectorLift* mpLift = nullptr;        // the grid owns it
    KRSectorBuilding mHouse;
    KRDoor mDoor;
};

// The house's door: its inside point at (100, 100), its outside point 20
// below, on the yard.
KRElementActor* ThrowOutOfTheHouse(FlightCrossing& f) {
    f.mHouse.mswNumber = 3;
    f.mDoor.mpFirstSector = f.mpYard;
    f.mDoor.mpSecondSector = &f.mHouse;
    f.mDoor.mFirstPoint = QLGeoPoint2D(100, 120);
    f.mDoor.mMiddlePoint = QLGeoPoint2D(100, 110);
    f.mDoor.mSecondPoint = QLGeoPoint2D(100, 100);
    f.mHouse.mlistDoors.InsertLast(&f.mDoor);
    Villager* villager = f.Put(new Villager, {100, 90}, 0, {0, 32});
    villager->mpSprite->mpSector = &f.mHouse;
    f.mHouse.Enter(villager);
    f.Running(villager, {MotionTest::Order(204)}, KRcommandThrownOut);
    return villager;
}

const Flight kFlights[] = {
    // Knocked 40 to the right, over the zone's left side.
    {"KnockedFlying", {150, 0, 250, 500}, true, false,
     [](FlightCrossing& f) -> KRElementActor* {
         auto* human = f.Human({130, 100}, 0);
         KRSequenceElement* blow = f.Running(human, {MotionTest::Order(32)}, KRcommandBlast);
         blow->muwParameter2 = 40;
         blow->muwParameter3 = 4;
         return human;
     }},
    // Hurt on a lift 80 up, facing left: he falls 40 backwards onto its
    // floor.
    {"FallingOffALift", {150, 0, 250, 500}, true, true,
     [](FlightCrossing& f) -> KRElementActor* {
         auto* human = f.Human({130, 100}, 12);
         KRSprite& sprite = *human->mpSprite;
         sprite.mpSector = f.mpLift;
         sprite.mPosition3D = QLGeoVector3D(130.0f, 180.0f, 80.0f);
         sprite.mulPositionValidity = KRPositionInterface::kValid3D;
         sprite.ComputePositionAll();
         f.mpLift->SetOccupiedUpwards(human, true);
         f.Running(human, {MotionTest::Order(226)}, KRcommandHit);
         return human;
     }},
    // A horse facing left rears and throws its rider 60 behind it, into
    // the zone, a step at each of its throw's frames but the first two and
    // the last. The rider ticks first, as riders come before horses in a
    // level's elements.
    {"ThrownOffAHorse", {150, 0, 250, 500}, true, false,
     [](FlightCrossing& f) -> KRElementActor* {
         auto* rider = f.Human({130, 100}, 12);
         KRElementActorHorse* horse = f.Horse({130, 100}, 12);
         horse->mpRider = rider;
         rider->mpHorse = horse;
         rider->mpSprite->mulPosture = KRpostureRiding;
         MotionTest::AddRows(*horse->mpSprite, 130, 10);
         MotionTest::AddRows(*rider->mpSprite, 21, 10);
         f.Running(horse, {MotionTest::Order(130)}, KRcommandHorseRears);
         return rider;
     }},
    // Out of the door and flung 10 to 107 further, into the zone beyond
    // the doorstep.
    {"ThrownOutOfAHouseIntoTheYard", {0, 125, 200, 300}, true, false, ThrowOutOfTheHouse},
    // The same flight out of a zone that takes in the doorstep.
    {"ThrownOutOfAHouseOffItsDoorstep", {0, 112, 200, 124}, false, false, ThrowOutOfTheHouse},
    // A horse led into the zone; a jump from outside it into the saddle.
    {"JumpingOntoAHorse", {150, 0, 250, 500}, true, false,
     [](FlightCrossing& f) -> KRElementActor* {
         KRElementActorHorse* horse = f.Horse({130, 100}, 4);
         f.Walk(horse, {190, 100});
         Jumper* jumper = f.Put(new Jumper, {100, 100}, 4, {0, 16, 119});
         auto* jump = MotionTest::Order(119, horse->GetMapPoint());
         jump->mpTarget = horse;
         jump->mVector3D = QLGeoVector3D(190.0f, 100.0f, 20.0f);
         f.Running(jumper, {jump}, static_cast<KRcommand>(84))->mpTarget = horse;
         return jumper;
     }},
};

TEST_P(FlightCrossing, TheZoneListsWhoeverLandsInIt) {
    LogCapture log;
    KRElementActor* body = GetParam().start(*this);
    ASSERT_FALSE(HasFatalFailure());
    FlyAndLand(body);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(Inside(body), GetParam().landsInside) << body->GetMapPoint().x << "," << body->GetMapPoint().y;
    for (int i = 0; i < mpEngine->marrayElements.Count(); ++i) {
        if (const KRElementActor* actor = mpEngine->marrayElements[i]->AsActor()) {
            EXPECT_EQ(Listed(actor), Inside(actor)) << "the actor at " << actor->GetMapPoint().x << ","
                                                    << actor->GetMapPoint().y;
        }
    }
    EXPECT_EQ(log.Count("game/spatial/KRSectorScript"), 0u) << testing::PrintToString(log.Lines());
}

INSTANTIATE_TEST_SUITE_P(Flights, FlightCrossing, testing::ValuesIn(kFlights),
                         [](const testing::TestParamInfo<Flight>& info) { return std::string(info.param.name); });

// The yard with two tracks: a west one, and an east one over the zone that
// is also a ground of its own.
class FlightOverTracks : public FlightCrossing {
public:
    static constexpr uint32_t kGround = 7;

    void Lay() override {
        const Zone& z = GetParam().zone;
        mpWest = GridTest::Rect<KRSectorRailroad>(KRsectorTypeRailroadArea, 60, 0, 145, 500);
        mpEast = GridTest::Rect<KRSectorRailroad>(KRsectorTypeRailroadArea, z.x1, z.y1, z.x2, z.y2);
        mpGround = GridTest::Rect<KRSectorMaterial>(KRsectorTypeMaterialBits, z.x1, z.y1, z.x2, z.y2);
        mpGround->mulMaterial = kGround;
        for (KRSector* area : {static_cast<KRSector*>(mpWest), static_cast<KRSector*>(mpEast),
                               static_cast<KRSector*>(mpGround)}) {
            ASSERT_TRUE(mpGrid->AddSector(area, 0, true));
            ASSERT_TRUE(mpGrid->AddSectorLines(area, 0, true));
        }
    }
    // A human walks to the point, and is knocked that far along the
    // direction.
    KRElementActor* Knock(QLGeoPoint2D from, QLGeoPoint2D to, uint16_t length, uint16_t direction) {
        auto* human = Human(from, direction);
        MotionTest::AddActionRows(*human->mpSprite, {3});
        Walk(human, to);
        KRSequenceElement* blow = Running(human, {MotionTest::Order(32)}, KRcommandBlast);
        blow->muwParameter2 = length;
        blow->muwParameter3 = direction;
        return human;
    }
    static int Entries(const KRSectorRailroad* track, const KRElementActor* actor) {
        return GridTest::Entries(track->mlistOccupants, static_cast<const KRElement*>(actor));
    }

    KRSectorRailroad* mpWest = nullptr;  // the grid owns them
    KRSectorRailroad* mpEast = nullptr;
    KRSectorMaterial* mpGround = nullptr;
};

const Flight kTrackFlights[] = {
    // Off the west track, 40 to the right onto the east one.
    {"KnockedFromTrackToTrack", {150, 0, 250, 500}, true, false,
     [](FlightCrossing& f) { return static_cast<FlightOverTracks&>(f).Knock({30, 100}, {130, 100}, 40, 4); }},
    // Off the east track and its ground, 80 to the left onto the west one.
    {"KnockedOffTheGroundOntoATrack", {150, 0, 250, 500}, false, false,
     [](FlightCrossing& f) { return static_cast<FlightOverTracks&>(f).Knock({300, 100}, {200, 100}, 80, 12); }},
};

TEST_P(FlightOverTracks, TheBodyLandsOnTheTrackAndGroundUnderIt) {
    KRElementActor* body = GetParam().start(*this);
    ASSERT_FALSE(HasFatalFailure());
    const bool startedEast = mpEast->IsInside_p(body->GetMapPoint());
    ASSERT_EQ(Entries(startedEast ? mpEast : mpWest, body), 1) << "on its track before the blow";
    ASSERT_EQ(body->mpSprite->mulMaterial, startedEast ? kGround : 0u);
    FlyAndLand(body);
    ASSERT_FALSE(HasFatalFailure());
    const QLGeoPoint2D at = body->GetMapPoint();
    ASSERT_EQ(mpEast->IsInside_p(at), GetParam().landsInside) << at.x << "," << at.y;
    ASSERT_NE(mpWest->IsInside_p(at), GetParam().landsInside) << at.x << "," << at.y;
    EXPECT_EQ(Entries(mpEast, body), GetParam().landsInside ? 1 : 0) << "the east track";
    EXPECT_EQ(Entries(mpWest, body), GetParam().landsInside ? 0 : 1) << "the west track";
    EXPECT_EQ(body->mpSprite->mulMaterial, GetParam().landsInside ? kGround : 0u);
}

INSTANTIATE_TEST_SUITE_P(Flights, FlightOverTracks, testing::ValuesIn(kTrackFlights),
                         [](const testing::TestParamInfo<Flight>& info) { return std::string(info.param.name); });

}  // namespace flight_crossing
