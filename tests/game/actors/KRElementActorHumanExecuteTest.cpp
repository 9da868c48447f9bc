// The human's orders tick by tick: walking and the door it hands over,
// lifts and ladders, firing and the jammed weapon, crouching, the slap,
// staying beside a body, the hidden outline, flights and falls.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "PlacedElement.h"
#include "LogCapture.h"
#include "MotionTestSupport.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/characters/KRElementActorPC.h"
#include "game/objects/KRFirearm.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRSectorLift.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "spatial/GridTestSupport.h"

namespace {

// A human of the given type bits with rows for the animations it is
// given; it records what its
// orders ask of the character's speech and the shooting layers.
class ExecHuman : public Concrete<KRElementActorHuman> {
public:
    explicit ExecHuman(uint32_t type) { mulType = type; }

    // Counts the call instead of running the base Kill, so a test can tell a deadly fall from a
    // mere knockdown by mKills alone.
    void Kill() override { ++mKills; }
    void HeroSpeaking(uint16_t speech, uint16_t value, uint16_t variant) override {
        mSpeech.push_back({speech, value, variant});
    }
    // Keeps the target of each shot. A shot at a point leaves this list empty, since that path
    // does not come through here; such a shot has to be checked by its traces and the bullet
    // count.
    bool Shoot(KRElement* target, const KRFirearm*, bool) override {
        mShots.push_back(target);
        return true;
    }
    void IncrementWeaponHeat() override { ++mHeats; }
    // Runs the real order and stores its return code before passing it on unchanged. A typical
    // animated order gives 1 on the tick it starts, 2 while it plays, 0 at its action frame and 3
    // at its end, so the list shows at which tick something happened.
    int32_t Execute(KROrder* order) override {
        const int32_t result = KRElementActorHuman::Execute(order);
        mResults.push_back(result);
        return result;
    }

    struct Speech {
        uint16_t speech, value, variant;
    };
    int mKills = 0;
    int mHeats = 0;
    std::vector<Speech> mSpeech;
    std::vector<KRElement*> mShots;
    std::vector<int32_t> mResults;
};

// A carrier holding its first body on the shoulders.
class Carrier : public Concrete<KRElementActorPC> {
public:
    KRElementActorHuman* GetCarriedBody() override { return mpFirst; }
    uint16_t MyNumberIs() const override { return 0; }
    KRElementActorHuman* mpFirst = nullptr;
};

// Lays down one ground sector for each test. Human then builds the actors, Running gives them an
// element with its orders, and Hourglass plays one tick at a time, alone or through RunOut.
class HumanExecute : public MotionFixture {
protected:
    void SetUp() override {
        MotionFixture::SetUp();
        mpGround = GridTest::Rect<KRSectorMotionArea>(GridTest::kMotionArea, 0, 0, 500, 500);
        // A fatal failure in SetUp keeps the test body from running, so no test has to check that
        // its ground exists.
        ASSERT_TRUE(mpGrid->AddSector(mpGround, 0, true));
    }

    // A standing human at the point, facing up, with rows for `animations`.
    ExecHuman* Human(QLGeoPoint2D at, std::initializer_list<uint32_t> animations, uint32_t type = KRelementTypeHuman) {
        auto* human = new ExecHuman(type);
        // The engine's array gets the human at once, and no test deletes it. The order of the
        // Human calls is also the order in which the engine finds them, which the slap test
        // depends on.
        mpEngine->marrayElements.InsertLast(human);
        human->mpFastFindGrid = mpGrid.get();
        human->mpSequenceManager = mpManager.get();
        KRSprite& sprite = *human->mpSprite;
        sprite.mpFastFindGrid = mpGrid.get();
        // Only the animations listed here get rows. An order that needs another one ends with
        // kNoRowForIt and fails its element, so each test must list the row its order really
        // plays, which can differ from the order's own kind.
        MotionTest::AddActionRows(sprite, animations);
        sprite.mMoveBox = QLGeoBoundingBox2D(-4, -4, 4, 4);
        sprite.mAlternateMoveBox = QLGeoBoundingBox2D(-8, -4, 8, 4);
        sprite.mulPosture = 0;
        // The sector is given by hand rather than looked up from the position. Lift and building
        // tests swap this pointer afterwards, with sectors that are never added to the grid.
        sprite.mpSector = mpGround;
        sprite.SetPositionMap(at);
        // Comes after SetPositionMap because the other positions are worked out from the map
        // point.
        sprite.ComputePositionAll();
        return human;
    }

    // Ticks until the running element has ended (or `limit` ticks).
    static int RunOut(ExecHuman* human, int limit = 20) {
        // Also stops when the human drops its running element. The limit keeps an order that never
        // ends from hanging the test; the element is then still running, and the caller's check
        // for Done reports it.
        int ticks = 0;
        while (human->mpRunningElement != nullptr && human->mpRunningElement->meState == KRsequenceStateRunning &&
               ticks < limit) {
            human->Hourglass();
            ++ticks;
        }
        return ticks;
    }

    KRSectorMotionArea* mpGround = nullptr;  // the grid owns it
};

// Walks ten units down the map twice, first with no door and then standing at one. Both runs must
// go from action state 1 back to 0; they differ in what the last tick does.
TEST_F(HumanExecute, AWalkSetsItsStatesAndHandsOverAtItsEnd) {
    KRSectorMotionArea inner;
    KRDoor door;
    door.mpFirstSector = mpGround;
    door.mpSecondSector = &inner;
    for (bool atDoor : {false, true}) {
        ExecHuman* human = Human({100, 100}, {4});
        KRSequenceElement* element = Running(human, {MotionTest::Order(4, {100, 110})}, KRcommandPassDoor);
        human->Hourglass();
        EXPECT_EQ(human->mResults.back(), KRSprite::kStarted) << atDoor;
        EXPECT_EQ(human->GetPosture(), 0u) << atDoor;
        EXPECT_EQ(human->meActionState, 1u) << atDoor;
        // Cleared after the first tick, so that a 1 at the end can only have been set by the
        // walk's last order.
        human->mpSprite->mbAntiCollision = 0;
        if (atDoor) {
            // The door joins the ground to the inner sector, and direction 1 takes the human from
            // the first to the second. The walk's end must therefore change the sprite's sector
            // from mpGround to inner.
            human->mpSprite->mpDoor = &door;
            human->mpSprite->mbDoorDirection = 1;
        }
        RunOut(human);
        EXPECT_EQ(human->mResults.back(), KRSprite::kEnded) << atDoor;
        EXPECT_EQ(element->meState, KRsequenceStateDone) << atDoor;
        EXPECT_EQ(human->meActionState, 0u) << atDoor;
        if (atDoor) {
            EXPECT_EQ(human->mpSprite->mpSector, &inner) << "passes the door it is at";
        } else {
            EXPECT_EQ(human->mpSprite->mbAntiCollision, 1) << "the last order of a walk arrives";
        }
    }
}

TEST_F(HumanExecute, TheJammedRemarkIsTheCharactersOwn) {
    struct Case {
        uint32_t type;
        int remark;  // -1: says nothing
    };
    // Two different types share remark 11, while 10, 12 and 13 belong to one type each. The three
    // rows with -1 make sure that a type without a remark of its own stays silent instead of
    // falling back on somebody else's.
    const Case cases[] = {{KRelementTypeBrannock, 11}, {0x50F, 11}, {KRelementTypePellam, 13}, {0x40F, 12},
                          {KRelementTypeTobin, 10},    {0x60F, -1}, {KRelementTypeVillain, -1}, {KRelementTypePC, -1}};
    for (const Case& c : cases) {
        ExecHuman* human = Human({100, 100}, {}, c.type);
        human->PlayJammedSound();
        if (c.remark < 0) {
            EXPECT_TRUE(human->mSpeech.empty()) << c.type;
            continue;
        }
        ASSERT_EQ(human->mSpeech.size(), 1u) << c.type;
        EXPECT_EQ(human->mSpeech[0].speech, c.remark) << c.type;
        EXPECT_EQ(human->mSpeech[0].value, 2) << c.type;
        EXPECT_EQ(human->mSpeech[0].variant, 255) << c.type;
    }
}

// The ammunition is checked before the animation starts: the only result is kEnded, with no
// kStarted before it. So the remark is made, but no shot is fired and no heat is added, although
// row 28 is there to be played.
TEST_F(HumanExecute, ACharacterWithoutBulletsJamsAndTheStandingShotEndsAtOnce) {
    ExecHuman* human = Human({100, 100}, {28}, KRelementTypeBrannock);
    ExecHuman* target = Human({150, 100}, {});
    KROrder* order = MotionTest::Order(28);
    order->mpTarget = target;
    KRSequenceElement* element = Running(human, {order}, static_cast<KRcommand>(50));
    human->Hourglass();
    EXPECT_EQ(human->mResults, std::vector<int32_t>{KRSprite::kEnded});
    EXPECT_EQ(element->meState, KRsequenceStateDone);
    ASSERT_EQ(human->mSpeech.size(), 1u);
    EXPECT_EQ(human->mSpeech[0].speech, 11);
    EXPECT_TRUE(human->mShots.empty());
    EXPECT_EQ(human->mHeats, 0);
}

TEST_F(HumanExecute, TheStandingShotAimsAndFiresAtItsActionFrame) {
    KRFirearm trail;  // the firearm whose shots leave a trail
    trail.InitDamages("42,40,30,20,10", "30,25,20,15,10", "20,15,10,5,42", "trail");
    // A character goes from 3 bullets to 2 and heats the weapon once. A villain also pays one
    // bullet but adds no heat. With 0 bullets the villain still fires and the count must stay 0;
    // taking one from a uint16_t zero would give 65535.
    struct Case {
        const char* name;
        uint32_t type;
        bool target;
        uint16_t bullets, bulletsAfter;
        int heats;
    };
    const Case cases[] = {
        {"a character at a human", KRelementTypePellam, true, 3, 2, 1},
        {"a villain at a point", KRelementTypeVillain, false, 3, 2, 0},
        {"a villain with an empty weapon still fires", KRelementTypeVillain, true, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The cases share one engine, and each expects exactly one trace in either list, so the
        // traces of the case before have to go first.
        mpEngine->mlistShotTraces.Destroy();
        mpEngine->mlistNextShotTraces.Destroy();
        ExecHuman* human = Human({100, 100}, {28}, c.type);
        human->muwNumberOfBullets = c.bullets;
        human->mpFirearm = &trail;
        human->SetShadowZone(3);
        ExecHuman* target = Human({150, 100}, {});
        KROrder* order = MotionTest::Order(28);
        // With no target the order's own point is used. It is the spot where the target human
        // stands, so both kinds of shot must turn the shooter the same way.
        if (c.target)
            order->mpTarget = target;
        else
            order->mVector3D = QLGeoVector3D(QLGeoPoint2D(150, 100), 0.0f);
        KRSequenceElement* element = Running(human, {order}, static_cast<KRcommand>(50));
        human->Hourglass();
        EXPECT_EQ(human->mResults[0], KRSprite::kStarted) << c.name;
        EXPECT_EQ(human->meActionState, 4u) << c.name;
        // Directions run from 0 to 15 with 0 facing up, so a target 50 units to the right gives 4.
        // The next check wants the current direction to be there already on the first tick, not
        // only the desired one.
        EXPECT_EQ(human->mpSprite->muwDesiredDirection, 4) << c.name << ": aims to the right";
        EXPECT_EQ(human->mpSprite->muwDirection, 4) << c.name << ": turns fast";
        RunOut(human);
        // One pass through the animation with a single 0 in it: the shot, the bullet and the
        // traces belong to that one tick.
        EXPECT_EQ(human->mResults, (std::vector<int32_t>{1, 2, 0, 3})) << c.name;
        EXPECT_EQ(element->meState, KRsequenceStateDone) << c.name;
        EXPECT_EQ(human->mShots, c.target ? std::vector<KRElement*>{target} : std::vector<KRElement*>{}) << c.name;
        EXPECT_EQ(human->mHeats, c.heats) << c.name;
        EXPECT_EQ(human->muwNumberOfBullets, c.bulletsAfter) << c.name;
        EXPECT_EQ(human->mulShadowZone, c.target ? 3u : KRElement::kNoShadowZone)
            << c.name << ": a shot at a point gives the zone away";
        EXPECT_EQ(mpEngine->mlistShotTraces.Count(), 1) << c.name;
        EXPECT_EQ(mpEngine->mlistNextShotTraces.Count(), 1) << c.name;
        EXPECT_EQ(human->meIdleAnimation, 28u) << c.name;
    }
}

// Each run breaks just one condition: the first human is out of play on open ground, the second is
// in play inside a building. The order ends in its first tick, yet the aiming state and idle 28
// are still set, and the five bullets are untouched.
TEST_F(HumanExecute, NoShotFromAnInactiveHumanOrInsideABuilding) {
    KRSectorMotionArea house;
    house.mulType = KRsectorTypeBuilding | GridTest::kMotionArea;
    for (bool inside : {false, true}) {
        ExecHuman* human = Human({100, 100}, {28}, KRelementTypeVillain);
        human->muwNumberOfBullets = 5;
        if (inside)
            human->mpSprite->mpSector = &house;
        else
            human->mbInPlay = 0;
        KRSequenceElement* element = Running(human, {MotionTest::Order(28)}, static_cast<KRcommand>(50));
        human->Hourglass();
        EXPECT_EQ(element->meState, KRsequenceStateDone) << inside;
        EXPECT_EQ(human->meActionState, 4u) << inside;
        EXPECT_EQ(human->meIdleAnimation, 28u) << inside;
        EXPECT_EQ(human->muwNumberOfBullets, 5) << inside;
    }
}

TEST_F(HumanExecute, CrouchingAndStandingUpTakeTheirIdleAtTheActionFrame) {
    struct Case {
        uint32_t kind, idle, posture;
    };
    // Kind 83 leads to posture 5 with idle 84, and kind 85 to posture 0 with idle 0. The posture
    // must hold from the first tick, while the idle is looked at after the third, when the action
    // frame has come.
    for (const Case& c : {Case{83, 84, 5}, Case{85, 0, 0}}) {
        ExecHuman* human = Human({100, 100}, {c.kind});
        Running(human, {MotionTest::Order(c.kind)}, static_cast<KRcommand>(63));
        human->Hourglass();
        EXPECT_EQ(human->GetPosture(), c.posture) << c.kind;
        human->Hourglass();
        human->Hourglass();
        EXPECT_EQ(human->mResults, (std::vector<int32_t>{1, 2, 0})) << c.kind;
        EXPECT_EQ(human->meIdleAnimation, c.idle) << c.kind;
    }
}

// The order is 233, but the row it plays is 36. The blow comes at the action frame, on the third
// tick, as a new element queued with the sequence manager for the human struck.
TEST_F(HumanExecute, TheSlapStrikesTheFirstHumanInReachStraightAhead) {
    ExecHuman* slapper = Human({100, 100}, {36});
    slapper->mpSprite->muwDirection = 4;  // facing right
    // Seen from the slapper at x 100, the others stand at -30, 45, 30, 20 and 10. The first is
    // behind, the second too far and the last out of play. That leaves 30 and 20, and the one at
    // 30 wins because it was created earlier.
    ExecHuman* behind = Human({70, 100}, {});
    ExecHuman* far = Human({145, 100}, {});
    ExecHuman* first = Human({130, 100}, {});
    ExecHuman* second = Human({120, 100}, {});
    ExecHuman* asleep = Human({110, 100}, {});
    asleep->mbInPlay = 0;
    KRSequenceElement* element = Running(slapper, {MotionTest::Order(233)}, static_cast<KRcommand>(169));
    // Wider than 16 bits on purpose: the blow carries it in a 16-bit parameter, so 0x12345 arrives
    // as 0x2345.
    element->mulValue = 0x12345;
    // Running may already have queued something, so the blow is looked for at this index and not
    // at 0.
    const int queued = mpManager->mlstToGo.Count();
    for (int tick = 0; tick < 3; ++tick) slapper->Hourglass();
    EXPECT_EQ(slapper->mResults, (std::vector<int32_t>{1, 2, 0}));
    ASSERT_EQ(mpManager->mlstToGo.Count(), queued + 1) << "one human struck";
    const KRSequenceElement* blow = mpManager->mlstToGo[queued];
    EXPECT_EQ(blow->mpSubject, first) << "the first in the engine's order, not the nearest";
    EXPECT_EQ(blow->meCommand, KRcommandHit);
    EXPECT_EQ(blow->mpTarget, slapper);
    EXPECT_EQ(blow->mPoint, QLGeoPoint2D(100, 100));
    EXPECT_EQ(blow->muwParameter1, 0x2345);
    EXPECT_EQ(blow->muwParameter2, 20);
    // The slapper's own direction, 4 for right, goes along so that the one struck can be moved
    // along the blow.
    EXPECT_EQ(blow->muwParameter3, 4);
    EXPECT_EQ(blow->muwParameter4, 0);
    (void)behind;
    (void)far;
    (void)second;
}

TEST_F(HumanExecute, StayingBesideTheTargetEndsAsItLeavesAction112) {
    ExecHuman* human = Human({100, 100}, {34});
    ExecHuman* target = Human({130, 100}, {});
    // The target is never ticked in this test. Its current order changes only where the test sets
    // it, and that is what the human watches.
    KROrder* kneeling = MotionTest::Order(112);
    Running(target, {kneeling});
    KROrder* order = MotionTest::Order(243);
    KRSequenceElement* element = Running(human, {order}, static_cast<KRcommand>(170));
    element->mpTarget = target;
    element->mbOptionA = 1;  // lying: no getting down to skip
    target->mpCurrentOrder = kneeling;
    human->Hourglass();
    EXPECT_EQ(order->meKind, 243u);
    EXPECT_EQ(human->mpSprite->muwDesiredDirection, 4) << "facing the target";
    const uint32_t id = order->mulID;
    // Neither an order nor an idle of kind 112 is left on the target, so the next tick must end
    // the stay. The human's order is rewritten in place from 243 to 272 and takes a fresh id,
    // which is why the old id is saved first.
    target->mpCurrentOrder = nullptr;
    target->meIdleAnimation = 0;
    human->Hourglass();
    EXPECT_EQ(order->meKind, 272u);
    EXPECT_NE(order->mulID, id) << "a new order for the tick";
}

// 2.5 times 20 gives 50 ticks. The order itself is done after a single tick and the outline runs
// on without it; the full 50 are still left at that point.
TEST_F(HumanExecute, TheOutlineShowsForTheParameterTimesTwentyTicks) {
    ExecHuman* human = Human({100, 100}, {});
    KROrder* order = MotionTest::Order(216);
    order->mfParameter = 2.5f;
    order->mbFirstTick = 0;
    KRSequenceElement* element = Running(human, {order});
    human->Hourglass();
    EXPECT_EQ(element->meState, KRsequenceStateDone);
    EXPECT_EQ(human->mbHulkFading, 0);
    EXPECT_FLOAT_EQ(human->mfHulkDuration, 2.5f);
    EXPECT_EQ(human->mslHulkTicksLeft, 50);
    EXPECT_EQ(human->mulHulkTicksTotal, 50u);
}

TEST_F(HumanExecute, BlownAwayAndKnockedDownTheBodyFliesAlongThePush) {
    struct Case {
        uint32_t kind;
        uint16_t push;  // the element's push for 32; the order's for 222 and 223
        uint32_t posture, idle;
        int kills;
    };
    // Each body starts at x 100 and is pushed by 30, so it lands at 130 with y unchanged. Only 223
    // kills, and it differs from the other two in posture and idle as well: 14 and 210 instead of
    // 2 and 211.
    for (const Case& c : {Case{222, 30, 2, 211, 0}, Case{223, 30, 14, 210, 1}, Case{32, 30, 2, 211, 0}}) {
        ExecHuman* human = Human({100, 100}, {32, 33});
        KROrder* order = MotionTest::Order(c.kind);
        KRSequenceElement* element = Running(human, {order}, KRcommandBlast);
        // Kind 32 takes its push as a length and a direction from the element, while 222 and 223
        // take a ready vector from the order. Direction 4 with length 30 is the same push as the
        // vector (30, 0).
        if (c.kind == 32) {
            element->muwParameter2 = c.push;
            element->muwParameter3 = 4;  // to the right
        } else {
            order->mVector = QLGeoVector2D(c.push, 0);
        }
        human->Hourglass();
        // The body turns towards where the blow came from, half a circle from the push: 4 + 8 =
        // 12.
        if (c.kind == 32) { EXPECT_EQ(human->mpSprite->muwDirection, 12) << "facing the blow"; }
        RunOut(human);
        EXPECT_EQ(element->meState, KRsequenceStateDone) << c.kind;
        EXPECT_NEAR(human->mpSprite->mPositionMap.x, 130.0f, 0.01f) << c.kind;
        EXPECT_NEAR(human->mpSprite->mPositionMap.y, 100.0f, 0.01f) << c.kind;
        EXPECT_EQ(human->GetPosture(), c.posture) << c.kind;
        EXPECT_EQ(human->meIdleAnimation, c.idle) << c.kind;
        EXPECT_EQ(human->mKills, c.kills) << c.kind;
    }
}

TEST_F(HumanExecute, LiftOrdersOutsideALiftEndAtOnceAndOnItEndInPosture4) {
    struct Off {
        uint32_t kind, posture;
    };
    // On plain ground there is no lift to fall from, so the end state is set in one tick without
    // an animation. Kind 227 leaves posture 14 and asks for relocation; 226 leaves posture 2 and
    // does not.
    for (const Off& c : {Off{226, 2}, Off{227, 14}}) {
        ExecHuman* human = Human({100, 100}, {32, 33});
        KRSequenceElement* element = Running(human, {MotionTest::Order(c.kind)}, KRcommandHit);
        human->Hourglass();
        EXPECT_EQ(human->mResults, std::vector<int32_t>{KRSprite::kEnded}) << c.kind;
        EXPECT_EQ(element->meState, KRsequenceStateDone) << c.kind;
        EXPECT_EQ(human->GetPosture(), c.posture) << c.kind;
        EXPECT_EQ(human->mbRelocate, c.kind == 227 ? 1 : 0) << c.kind;
    }

    KRSectorLift lift;
    lift.muwDirection = 6;
    struct On {
        uint32_t kind;
        KRcommand command;
    };
    // Two orders under two commands that must end alike. The goal is ten units up the map, and the
    // human takes direction 6 from the lift instead of from its path.
    for (const On& c : {On{194, KRcommandPassDoor}, On{11, KRcommandRideLift}}) {
        ExecHuman* human = Human({100, 100}, {11, 12});
        human->mpSprite->mpSector = &lift;
        KRSequenceElement* element = Running(human, {MotionTest::Order(c.kind, {100, 90})}, c.command);
        human->Hourglass();
        EXPECT_EQ(human->mpSprite->muwDirection, 6) << c.kind << ": the lift's direction";
        RunOut(human);
        EXPECT_EQ(element->meState, KRsequenceStateDone) << c.kind;
        EXPECT_EQ(human->GetPosture(), 4u) << c.kind;
        EXPECT_EQ(human->meActionState, 0u) << c.kind;
    }
}

TEST_F(HumanExecute, HurtInALiftTheBodyFallsOffAndFreesTheLift) {
    KRSectorLift lift;
    lift.mulType = KRsectorTypeLiftArea;
    ExecHuman* human = Human({100, 100}, {32});
    human->mpSprite->mpSector = &lift;
    // Entered by hand, as the human did not ride in. Without it the occupant count would be 0 from
    // the start, and the check after the fall would prove nothing.
    lift.SetOccupiedUpwards(human, true);
    KRSequenceElement* element = Running(human, {MotionTest::Order(226)}, KRcommandHit);
    RunOut(human);
    EXPECT_EQ(lift.muwOccupants, 0);
    EXPECT_EQ(element->meState, KRsequenceStateDone);
    EXPECT_EQ(human->GetPosture(), 2u);
}

// The gait comes from the element's meAnimation, while the order is kind 11 both times. Gait 3
// climbs one step a tick and gait 5 climbs three.
TEST_F(HumanExecute, ARunningGaitClimbsThreeStepsATick) {
    KRSectorLift lift;
    float moved[2] = {};
    for (uint32_t gait : {3u, 5u}) {
        ExecHuman* human = Human({100, 200}, {11});
        human->mpSprite->mpSector = &lift;
        KRSequenceElement* element = Running(human, {MotionTest::Order(11, {100, 100})}, KRcommandRideLift);
        element->meAnimation = gait;
        human->Hourglass();
        // Measured from the second tick on, since the first one starts the animation. Climbing
        // lowers y, so the distance is before minus after.
        const float before = human->mpSprite->mPositionMap.y;
        human->Hourglass();
        moved[gait == 5 ? 1 : 0] = before - human->mpSprite->mPositionMap.y;
    }
    // Guards the comparison below, which would also hold if neither human had moved: 3 times 0 is
    // 0.
    EXPECT_GT(moved[0], 0.0f);
    EXPECT_FLOAT_EQ(moved[1], 3 * moved[0]);
}

TEST_F(HumanExecute, TheSecondCarriedBodyIsDrawnAfterTheFirst) {
    auto* carrier = new Carrier;
    mpEngine->marrayElements.InsertLast(carrier);
    ExecHuman* first = Human({100, 100}, {109});
    ExecHuman* second = Human({100, 100}, {110});
    carrier->mpFirst = first;
    first->mpSprite->mfDisplayOrder = 40.0f;
    second->mpCarrier = carrier;
    // There is no running element here, so the tick plays the idle animation, and the idle must be
    // the one for a carried second body.
    second->meIdleAnimation = 110;
    second->Hourglass();
    EXPECT_EQ(second->mResults, std::vector<int32_t>{KRSprite::kStarted});
    EXPECT_EQ(second->GetPosture(), 6u);
    // The body comes just behind the first one's 40 in drawing order, by less than 0.01, which
    // leaves little room for anything else to be drawn between the two.
    EXPECT_GT(second->mpSprite->mfDisplayOrder, 40.0f);
    EXPECT_LT(second->mpSprite->mfDisplayOrder, 40.01f);
}

// The element has to end as failed and not as done, so that whatever waits for it can tell the
// difference, and the log names the animation once. The capture is set up before the tick that
// writes the message.
TEST_F(HumanExecute, AMissingAnimationFailsTheElement) {
    LogCapture log;
    ExecHuman* human = Human({100, 100}, {});
    KRSequenceElement* element = Running(human, {MotionTest::Order(31)}, KRcommandHit);
    human->Hourglass();
    EXPECT_EQ(human->mResults, std::vector<int32_t>{KRSprite::kNoRowForIt});
    EXPECT_EQ(element->meState, KRsequenceStateFailed);
    EXPECT_EQ(log.Count("non-existing animation 31"), 1u);
}

}  // namespace
