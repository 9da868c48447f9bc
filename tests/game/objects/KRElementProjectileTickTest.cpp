// The projectile's tick: following the path, coming to rest, the fuse and
// the blast, splashes, the knife's hit, the balloon's drift and the stone's
// hop to a recorded shadow.
#include <gtest/gtest.h>

#include <vector>

#include "ObjectTestSupport.h"
#include "PlacedCharacter.h"
#include "TestBrainNPC.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/objects/KRElementProjectile.h"
#include "game/objects/KRElementTarget.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/spatial/KRSectorLift.h"
#include "game/spatial/KRSectorMaterial.h"
#include "spatial/GridTestSupport.h"

namespace {

using Step = KRpointTrajectory;

using ObjectTest::Launched;

// A person that keeps the knife that killed it.
class Victim : public Concrete<KRElementActorHuman> {
public:
    // The victim's own tick does nothing but keep it in play, so whatever changes on it comes from
    // the knife.
    bool Hourglass() override { return true; }
    void SetKnife(KRElementProjectile* knife) override { mpKnife = knife; }
    KRElementProjectile* mpKnife = nullptr;
};

// An NPC that keeps the types of the noises it hears.
class Ears : public TestBrainNPC {
public:
    bool Think(KRStimulus& stimulus) override {
        // The noise part of a stimulus is read for kind 3 alone. The types are kept in the order
        // heard, so comparing the whole list also catches a noise made twice.
        if (stimulus.mulKind == 3) mHeard.push_back(stimulus.mnoise.mulType);
        return true;
    }
    bool Knows(const KRElementObject* object) const { return mlistKnownObjects.Find(const_cast<KRElementObject*>(object)) >= 0; }
    std::vector<uint32_t> mHeard;
};

class ProjectileTick : public ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        // The ground ends at x 300 and the pond begins at 400, so a landing between them is in no
        // sector at all.
        mpGround = GridTest::Rect<KRSectorMotionArea>(GridTest::kMotionArea, 0, 0, 300, 511);
        ASSERT_TRUE(mpGrid->AddSector(mpGround, 0, true));
        auto* pond = GridTest::Rect<KRSectorMaterial>(KRsectorTypeMaterialBits, 400, 400, 500, 500);
        pond->mulMaterial = 5;
        ASSERT_TRUE(mpGrid->AddSector(pond, 0, true));
        // A tall wall in the wind's way.
        ASSERT_TRUE(mpGrid->AddObstacle(ObjectTest::Prism(200, 300, 210, 360, 0, 400), 0, true));
        ASSERT_TRUE(mpGrid->Finalize());
    }
    // A projectile of the type at a 3D point with the given path.
    KRElementProjectile* Flying(uint16_t type, QLGeoVector3D at, std::vector<Step> path,
                                uint16_t counter = KRElementProjectile::kInFlight) {
        // The map position takes the height off y: (100, 100, 20) is at (100, 80) on the map. The
        // 3D position is then written directly and marked as the one valid form, so the others
        // have to be worked out from it.
        auto* projectile = Make<KRElementProjectile>(type, {at.x, at.y - at.z});
        projectile->mpSprite->mPosition3D = at;
        projectile->mpSprite->mulPositionValidity = KRPositionInterface::kValid3D;
        // The list holds pointers, so each step is copied into an object of its own. Nothing is
        // checked against the grid, which lets a test state any path it needs.
        for (const Step& step : path) projectile->mlistTrajectory.InsertLast(new Step(step));
        projectile->muwFlightCounter = counter;
        return projectile;
    }
    PlacedCharacter* Person(QLGeoVector3D at) {
        auto* character = new PlacedCharacter;
        mpEngine->marrayElements.InsertLast(character);
        mpEngine->mlistPC.InsertLast(character);
        character->mpSequenceManager = mpManager.get();
        character->mpSprite->mPosition3D = at;
        character->mpSprite->mPositionMap = QLGeoPoint2D(at.x, at.y);
        return character;
    }
    // Ticks until it rests (or the limit); the ticks taken.
    int UntilAtRest(KRElementProjectile& projectile, int limit = 300) {
        // A path of k ticks takes k + 1 calls, since the call after the last point is the one that
        // brings the projectile to rest. A result equal to the limit can mean that it is still
        // moving.
        int ticks = 0;
        while (projectile.muwFlightCounter != 0 && ticks < limit) {
            projectile.Hourglass();
            ++ticks;
        }
        return ticks;
    }

    // An NPC within hearing of everything at the point.
    Ears* Listener(QLGeoVector3D at) {
        auto* npc = new Ears;  // joins the engine's NPCs
        mpEngine->marrayElements.InsertLast(npc);
        npc->mpSprite->mPosition3D = at;
        npc->mpSprite->mPositionMap = QLGeoPoint2D(at.x, at.y - at.z);
        return npc;
    }

    KRSectorMotionArea* mpGround = nullptr;
};

TEST_F(ProjectileTick, ACardRestsInTheTickAfterItsLastPointAndJoinsTheHeap) {
    KRElementProjectile* card = Flying(KRElementObject::kTypeCard, {100, 100, 20},
                                       {{{120, 100, 10}, 4}, {{140, 100, 0}, 4}});
    // Two segments of four ticks cover 20 in x each, so 5 a tick. After eight calls the card is on
    // its last point, but the counter is not 0 yet and the lifetime, set on coming to rest, has
    // not started.
    for (int tick = 0; tick < 8; ++tick) {
        EXPECT_TRUE(card->Hourglass());
        EXPECT_NE(card->muwFlightCounter, 0) << tick;
    }
    EXPECT_EQ(card->mpSprite->mPosition3D.x, 140.0f);
    EXPECT_EQ(card->muwCardLifetime, 0);
    EXPECT_TRUE(card->Hourglass());
    EXPECT_EQ(card->muwFlightCounter, 0);
    EXPECT_EQ(card->muwCardLifetime, 3000);
    EXPECT_TRUE(card->Hourglass());
    // One lost in water goes out of play in the tick after it rests.
    card->mbLostInWater = 1;
    EXPECT_FALSE(card->Hourglass());
}

TEST_F(ProjectileTick, ADynamiteDropsAPointOfNoTicksAndAStoneWaitsOnIt) {
    struct Case {
        uint16_t type;
        float x;  // after the first tick
    };
    for (const Case c : {Case{KRElementObject::kTypeDynamite, 110}, Case{KRElementObject::kTypeStone, 100}}) {
        KRElementProjectile* projectile = Flying(c.type, {100, 100, 20}, {{{100, 100, 20}, 0}, {{140, 100, 20}, 4}},
                                                 c.type == KRElementObject::kTypeDynamite ? 100 : 0xFFFF);
        // The dynamite drops the 0-tick point and starts the next segment in the same call, moving
        // 40 / 4 = 10 to x 110. The stone spends the call on the point, stays at 100 and moves in
        // the second call.
        projectile->Hourglass();
        EXPECT_FLOAT_EQ(projectile->mpSprite->mPosition3D.x, c.x) << c.type;
        projectile->Hourglass();
        EXPECT_GT(projectile->mpSprite->mPosition3D.x, c.x) << c.type;
    }
    // Flying toward growing x the dynamite shows row 120, back 121.
    KRElementProjectile* back = Flying(KRElementObject::kTypeDynamite, {100, 100, 20}, {{{80, 100, 20}, 4}}, 100);
    back->Hourglass();
    EXPECT_EQ(back->meAnimation, KRElementProjectile::kDynamiteLeftAnimation);
}

TEST_F(ProjectileTick, ADynamiteInWaterStopsItsFuseAndSplashesWithoutABlast) {
    // This person is 5 from the landing place, so an empty launch list means that there was no
    // blast, not that nobody was near.
    Person({455, 450, 0});
    KRElementProjectile* dynamite =
        Flying(KRElementObject::kTypeDynamite, {440, 450, 20}, {{{450, 450, 0}, 4}}, KRElementProjectile::kFuse);
    dynamite->mbLostInWater = 1;
    // Four ticks of path and one to land. The counter started at kFuse, so being at 0 this early
    // shows that the water ended the fuse.
    EXPECT_EQ(UntilAtRest(*dynamite), 5);
    EXPECT_EQ(dynamite->meAnimation, KRElementProjectile::kSplashAnimation);
    EXPECT_TRUE(Launched(*mpManager).empty()) << "no blast";
}

TEST_F(ProjectileTick, AFuseThatRunsOutInFlightExplodesInTheAir) {
    PlacedCharacter* near = Person({150, 100, 0});
    std::vector<Step> path;
    // Thirty segments of 4 ticks last 120, longer than the fuse of 100. The fuse therefore runs
    // out after 25 segments, near x 125, at height 50 and with points left on the path.
    for (int i = 1; i <= 30; ++i) path.push_back({{100.0f + i, 100.0f, 50.0f}, 4});
    KRElementProjectile* dynamite = Flying(KRElementObject::kTypeDynamite, {100, 100, 50}, path, 100);
    EXPECT_EQ(UntilAtRest(*dynamite), 100);
    EXPECT_EQ(dynamite->meAnimation, KRElementProjectile::kBurstAnimation);
    EXPECT_EQ(dynamite->mpSprite->mPosition3D.z, 50.0f);
    EXPECT_FALSE(dynamite->mlistTrajectory.IsEmpty());
    const auto launched = Launched(*mpManager);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0]->meCommand, 69u);
    EXPECT_EQ(launched[0]->mpSubject, near);
    // The blast plays out and it leaves play.
    bool going = true;
    // At rest the counter is 0, but the projectile is still in play while its burst runs. The
    // first false from the tick ends the loop, and ten calls bound it.
    for (int i = 0; i < 10 && going; ++i) going = dynamite->Hourglass();
    EXPECT_FALSE(going);
}

TEST_F(ProjectileTick, AFlaskBurstsOrSplashesWhereItsPathEnds) {
    struct Case {
        uint8_t lost;
        uint32_t row;
    };
    for (const Case c : {Case{0, KRElementProjectile::kBurstAnimation}, Case{1, KRElementProjectile::kSplashAnimation}}) {
        KRElementProjectile* flask = Flying(KRElementObject::kTypeFlask, {100, 100, 20}, {{{110, 100, 0}, 4}});
        flask->mbLostInWater = c.lost;
        // The landing call follows the four ticks of the path. The flag for water alone chooses
        // the row; the countdown starts at 5 either way.
        EXPECT_EQ(UntilAtRest(*flask), 5);
        EXPECT_EQ(flask->meAnimation, c.row);
        EXPECT_EQ(flask->mswSegmentCountdown, 5);
    }
}

TEST_F(ProjectileTick, AKnifeOfTheVictimsHealthKillsAWeakerOneDropsBeside) {
    struct Case {
        uint16_t strength;
        bool kills;
    };
    // The victim's life is 50, so strength 50 is the limit and already kills, while 49 does not.
    for (const Case c : {Case{50, true}, Case{49, false}, Case{60, true}}) {
        auto* victim = new Victim;
        victim->mulType = KRelementTypeNPC;
        victim->mswLifePoints = 50;
        victim->mlWaitCounter = 9;
        victim->mpSprite->SetPositionMap({140, 100});
        victim->mpSprite->ComputePositionAll();
        mpEngine->marrayElements.InsertLast(victim);
        // A knife has no path, only a counter and an increment: 5 * 8 = 40 is the distance to the
        // victim. Started at 5 it strikes in the second call; started at 4, as in the next test,
        // in the first.
        KRElementProjectile* knife = Flying(KRElementObject::kTypeKnife, {100, 100, 20}, {}, 5);
        knife->mpKnifeTarget = victim;
        knife->muwKnifeStrength = c.strength;
        knife->mpSprite->mIncrement3D = QLGeoVector3D(8, 0, 0);
        // Launches from earlier passes are still in the manager, so the test counts from here and
        // looks at the last one.
        const size_t before = Launched(*mpManager).size();
        EXPECT_EQ(UntilAtRest(*knife), 2) << c.strength;
        EXPECT_EQ(victim->mpKnife, c.kills ? knife : nullptr) << c.strength;
        EXPECT_EQ(victim->mlWaitCounter, 0);
        if (!c.kills) {
            EXPECT_EQ(knife->mpSprite->mPositionMap, QLGeoPoint2D(140, 100));
            EXPECT_EQ(knife->meAnimation, KRElementObject::kRestingAnimation);
        }
        const auto launched = Launched(*mpManager);
        ASSERT_EQ(launched.size(), before + 1) << c.strength;
        // The victim is told of the hit by command 49 with the knife's strength, whether it is
        // fatal or not. Who ends up with the knife is settled separately.
        EXPECT_EQ(launched.back()->meCommand, 49u);
        EXPECT_EQ(launched.back()->mpSubject, victim);
        EXPECT_EQ(launched.back()->muwParameter1, c.strength);
    }
}

// A knife that does not kill falls where its victim was going: on a side
// of the door being passed, into a building's knife slot, into a lift's
// rider; a script target keeps it.
TEST_F(ProjectileTick, AKnifeThatDoesNotKillFallsByTheDoorTheBuildingOrTheLift) {
    KRSectorBuilding building;
    building.mulType = GridTest::kMotionArea | KRsectorTypeBuilding;
    KRSectorLift lift;
    lift.mulType = GridTest::kMotionArea | KRsectorTypeLift;
    lift.mulLiftKind = 2;
    KRSectorMotionArea yard;
    yard.mulType = GridTest::kMotionArea;
    enum Where { kBeside, kFirstSide, kSecondSide, kSlot, kInVictim };
    struct Case {
        const char* name;
        int doorKind;  // -1: no door
        KRSector* second;
        bool inside;
        KRSector* standing;  // without a door
        Where where;
    } cases[] = {
        {"in the open", -1, nullptr, false, mpGround, kBeside},
        {"in a building", -1, nullptr, false, &building, kSlot},
        {"on a lift", -1, nullptr, false, &lift, kInVictim},
        {"inside a house door", 1, &building, true, nullptr, kSlot},
        {"outside a house door", 2, &building, false, nullptr, kFirstSide},
        {"outside a plain door", 0, &yard, false, nullptr, kFirstSide},
        {"inside a plain door", 0, &yard, true, nullptr, kSecondSide},
        {"inside a lift's door", 0, &lift, true, nullptr, kInVictim},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The building outlives a pass, so its slot is emptied first. A knife left from an earlier
        // case would make the null checks fail.
        building.mpKnife = nullptr;
        auto* victim = new Victim;
        victim->mulType = KRelementTypeNPC;
        victim->mswLifePoints = 50;
        victim->mpSprite->SetPositionMap({140, 100});
        victim->mpSprite->ComputePositionAll();
        mpEngine->marrayElements.InsertLast(victim);
        KRDoor door;
        // A kind of -1 means no door. It is stored as 0 so that it does not wrap round in the
        // unsigned field, and the door is then not hooked to the victim.
        door.mulKind = static_cast<uint32_t>(c.doorKind < 0 ? 0 : c.doorKind);
        door.mpFirstSector = mpGround;
        door.mpSecondSector = c.second;
        door.mFirstPoint = QLGeoPoint2D(150, 120);
        door.mSecondPoint = QLGeoPoint2D(160, 90);
        KRSequenceElement passing;
        passing.mpDoor = &door;
        if (c.doorKind >= 0) victim->mpRunningElement = &passing;
        // The victim's sector tells which side of the door it is on: the second sector is inside,
        // the first outside. Without a door the sector it stands in decides alone.
        victim->mpSprite->mpSector = c.doorKind >= 0 ? (c.inside ? c.second : mpGround) : c.standing;
        KRElementProjectile* knife = Flying(KRElementObject::kTypeKnife, {100, 100, 20}, {}, 4);
        knife->mpKnifeTarget = victim;
        knife->muwKnifeStrength = 10;
        knife->Hourglass();
        // The door and the sequence element end with this pass and the other sectors with the
        // test, while the victim stays in the engine's array. Both pointers are taken back so that
        // nothing follows them to dead objects.
        victim->mpRunningElement = nullptr;
        victim->mpSprite->mpSector = mpGround;
        EXPECT_EQ(knife->muwFlightCounter, 0);
        EXPECT_EQ(victim->mpKnife, c.where == kInVictim ? knife : nullptr);
        EXPECT_EQ(building.mpKnife, c.where == kSlot ? knife : nullptr);
        // The knife leaves play in the building's slot and in a victim standing on a lift. A
        // victim passing a lift's door also keeps it, but there it stays in play, hence the test
        // on doorKind.
        EXPECT_EQ(knife->mbInPlay, c.where == kSlot || (c.where == kInVictim && c.doorKind < 0) ? 0 : 1);
        const QLGeoPoint2D at = knife->mpSprite->mPositionMap;
        if (c.where == kBeside) { EXPECT_EQ(at, QLGeoPoint2D(140, 100)); }
        if (c.where == kFirstSide) { EXPECT_EQ(at, door.mFirstPoint); }
        if (c.where == kSecondSide) { EXPECT_EQ(at, door.mSecondPoint); }
        if (c.where == kFirstSide || c.where == kSecondSide || c.where == kBeside) {
            EXPECT_EQ(knife->meAnimation, KRElementObject::kRestingAnimation);
        }
    }
    // A script target keeps it.
    KRElementTarget target;
    target.mulType = KRelementTypeTarget;
    KRElementProjectile* knife = Flying(KRElementObject::kTypeKnife, {100, 100, 20}, {}, 4);
    knife->mpKnifeTarget = &target;
    knife->Hourglass();
    EXPECT_EQ(target.mpKnife, knife);
    EXPECT_EQ(knife->mbInPlay, 0);
    // The target is a local and ends with the test, while the knife stays in the engine's array,
    // so the link is cut here.
    knife->mpKnifeTarget = nullptr;
}

TEST_F(ProjectileTick, ABalloonDriftsOutOfTheLevelOrFallsOnTouchingAnObstacle) {
    KRElementProjectile* balloon = Flying(KRElementObject::kTypeBalloon, {500, 300, 200}, {}, 0);
    // Height and ceiling are both 200, so there is nothing to climb. The counter of 0, which means
    // rest for a thrown object, does not keep a balloon from drifting.
    balloon->mfFloatingHeight = 200.0f;
    balloon->mvDrift = QLGeoVector2D(5.0f, 0.0f);
    bool inside = true;
    int ticks = 0;
    for (; ticks < 100 && inside; ++ticks) inside = balloon->Hourglass();
    EXPECT_FALSE(inside);
    EXPECT_GT(balloon->mpSprite->mPosition3D.x, 511.0f);
    // Blown against the wall it asks to fall and stays where it is.
    KRElementProjectile* stopped = Flying(KRElementObject::kTypeBalloon, {197, 330, 200}, {}, 0);
    stopped->mfFloatingHeight = 200.0f;
    stopped->mvDrift = QLGeoVector2D(5.0f, 0.0f);
    EXPECT_TRUE(stopped->Hourglass());
    EXPECT_EQ(stopped->mpSprite->mPosition3D.x, 197.0f);
    const auto launched = Launched(*mpManager);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0]->meCommand, 47u);
    EXPECT_EQ(launched[0]->mpSubject, stopped);
    // A ceiling of 0 (a damaged record) keeps its height.
    KRElementProjectile* still = Flying(KRElementObject::kTypeBalloon, {100, 100, 50}, {}, 0);
    still->Hourglass();
    EXPECT_EQ(still->mpSprite->mPosition3D.z, 50.0f);
}

TEST_F(ProjectileTick, AStoneWithoutAFloorHopsToARecordedShadowWithinReach) {
    mpEngine->mpQuintaro = Person({0, 0, 0});
    struct Case {
        float shadowX;
        bool hops;
    };
    // Reach is sqrt(600), about 24.5.
    for (const Case c : {Case{120, true}, Case{130, false}}) {
        // From the landing at x 105 the shadow at 120 is 15 away, 225 against 600 when squared,
        // and in reach. The one at 130 is 25 away, 625, and just out of it.
        KRElementProjectile* stone = Flying(KRElementObject::kTypeStone, {100, 100, 4}, {{{105, 100, 0}, 4}});
        stone->mpSprite->mMoveBox = QLGeoBoundingBox2D(-2, -2, 2, 2);
        // ComputeTrajectory() leaves this state after a landing without a floor. The path here is
        // written by hand, so the state is too.
        stone->mpSprite->muwLevel = KRElementProjectile::kNoLayer;
        stone->RecordShadow(QLGeoPoint3D(c.shadowX, 100, 0), nullptr);
        // Four ticks of path, and in the fifth the stone lands and tries the shadows. The list is
        // emptied whether it hops or not, so each shadow gets one try.
        for (int tick = 0; tick < 5; ++tick) stone->Hourglass();
        EXPECT_TRUE(stone->mlistShadows.IsEmpty());
        if (c.hops) {
            EXPECT_EQ(stone->muwFlightCounter, KRElementProjectile::kInFlight);
            ASSERT_EQ(stone->mlistTrajectory.Count(), 1);
            EXPECT_NEAR(stone->mlistTrajectory[0]->mPoint.x, 120.0f, 0.01f);
            EXPECT_EQ(stone->mlistTrajectory[0]->muwTicks, 4);
            // The layer and sector of the goal are set as the hop begins, so the second landing
            // has a floor and the stone comes to rest.
            EXPECT_EQ(stone->mpSprite->muwLevel, 0);
            EXPECT_EQ(stone->mpSprite->mpSector, static_cast<KRSector*>(mpGround));
            EXPECT_EQ(UntilAtRest(*stone), 5);
            EXPECT_NEAR(stone->mpSprite->mPosition3D.x, 120.0f, 0.01f);
        } else {
            // It lands once more where it is in the next tick.
            EXPECT_TRUE(stone->mlistTrajectory.IsEmpty());
            EXPECT_EQ(UntilAtRest(*stone), 1);
            EXPECT_EQ(stone->mpSprite->mPosition3D.x, 105.0f);
        }
    }
    mpEngine->mpQuintaro = nullptr;
}

// Where a projectile's flight ends the NPCs hear it: the dynamite's blast
// (4), every splash in water (8), a stone's landing (9); and what ends
// there (the dynamite, a flask or lumina flask bursting or splashing, a
// balloon coming down, a stone in water) leaves the NPCs' known objects.
// A card at rest joins them.
TEST_F(ProjectileTick, AProjectilesEndIsHeardAndTheNPCsForgetWhatEnded) {
    // The factor is a static member shared by all NPCs, so its value is kept here and put back at
    // the end for later tests.
    const float saved = KRElementActorNPC::mfHearingFactor;
    KRElementActorNPC::mfHearingFactor = 1.0f;
    mpEngine->mpQuintaro = Person({0, 0, 0});
    Ears* npc = Listener({200, 150, 0});
    struct Case {
        const char* name;
        uint16_t type;
        QLGeoVector3D from;
        QLGeoPoint3D to;
        uint8_t lost;
        std::vector<uint32_t> heard;
        bool forgotten;
    };
    const Case cases[] = {
        {"dynamite", KRElementObject::kTypeDynamite, {100, 100, 20}, {120, 100, 0}, 0, {4}, true},
        {"dynamite in water", KRElementObject::kTypeDynamite, {440, 450, 20}, {450, 450, 0}, 1, {8}, true},
        {"flask", KRElementObject::kTypeFlask, {100, 100, 20}, {120, 100, 0}, 0, {}, true},
        {"flask in water", KRElementObject::kTypeFlask, {440, 450, 20}, {450, 450, 0}, 1, {8}, true},
        {"lumina in water", KRElementObject::kTypeLumina, {440, 450, 20}, {450, 450, 0}, 1, {8}, true},
        {"stone", KRElementObject::kTypeStone, {100, 100, 20}, {120, 100, 0}, 0, {9}, false},
        {"stone in water", KRElementObject::kTypeStone, {440, 450, 20}, {450, 450, 0}, 1, {8}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        npc->mHeard.clear();
        // Within the hearing of a splash (300).
        npc->mpSprite->mPosition3D = QLGeoVector3D(c.to.x + 40.0f, c.to.y, 0.0f);
        const bool dynamite = c.type == KRElementObject::kTypeDynamite;
        KRElementProjectile* projectile =
            Flying(c.type, c.from, {{c.to, 4}}, dynamite ? KRElementProjectile::kFuse : KRElementProjectile::kInFlight);
        projectile->mbLostInWater = c.lost;
        // Thrown, it became known.
        npc->mlistKnownObjects.InsertLast(projectile);
        // The others rest within 5 ticks, but a dynamite on land lies there until its fuse runs
        // out, so the limit has to cover the fuse.
        UntilAtRest(*projectile, 120);
        ASSERT_EQ(projectile->muwFlightCounter, 0);
        EXPECT_EQ(npc->mHeard, c.heard);
        EXPECT_EQ(npc->Knows(projectile), !c.forgotten);
    }

    // A balloon shot down over the pond lands in the water.
    npc->mHeard.clear();
    npc->mpSprite->mPosition3D = QLGeoVector3D(490, 450, 0);
    // At height 40, y 490 is 450 on the map, so the balloon hangs over (450, 450), inside the
    // pond's 400 to 500.
    KRElementProjectile* balloon = Flying(KRElementObject::kTypeBalloon, {450, 490, 40}, {});
    npc->mlistKnownObjects.InsertLast(balloon);
    KRSequenceElement shot;
    shot.AsPhysicsOperation(1, static_cast<KRcommand>(47), balloon, QLGeoPoint2D(450, 450), nullptr, 0, 0, 0, 0);
    balloon->Instruct(&shot);
    // The place where the fall ends is known as soon as it is ordered, so the flag is already set
    // before the first tick.
    ASSERT_EQ(balloon->mbLostInWater, 1);
    // A balloon that lands becomes a flask, so the change of type marks the landing. Twenty ticks
    // bound the wait.
    for (int tick = 0; tick < 20 && balloon->GetObjectType() == KRElementObject::kTypeBalloon; ++tick)
        balloon->Hourglass();
    EXPECT_EQ(balloon->GetObjectType(), KRElementObject::kTypeFlask) << "landed";
    EXPECT_EQ(npc->mHeard, std::vector<uint32_t>{8});
    EXPECT_FALSE(npc->Knows(balloon));

    // A card thrown onto the ground becomes known when it comes to rest;
    // one that comes to rest off every sector does not.
    auto thrown = [&](QLGeoPoint3D from, QLGeoPoint3D aim) {
        KRElementProjectile* card = Flying(KRElementObject::kTypeCard, {from.x, from.y, from.z}, {});
        const QLGeoVector3D d(aim.x - from.x, aim.y - from.y, aim.z - from.z);
        // The real path is needed here, because computing it also finds the sector the card lands
        // in, and the checks below turn on that sector.
        card->ComputeTrajectory(from, card->ComputeInitialThrowVelocity(d, 7.0f, 0.1f, nullptr));
        UntilAtRest(*card);
        return card;
    };
    EXPECT_TRUE(npc->Knows(thrown({100, 100, 20}, {150, 100, 0})));
    // The aim at x 350 lies past the ground's edge at 300 and short of the pond at 400. The card
    // still comes to rest, but no NPC gets to know it.
    KRElementProjectile* astray = thrown({250, 100, 20}, {350, 100, 0});
    ASSERT_EQ(astray->muwFlightCounter, 0);
    EXPECT_FALSE(npc->Knows(astray));
    mpEngine->mpQuintaro = nullptr;
    KRElementActorNPC::mfHearingFactor = saved;
}

}  // namespace
