// Pellam's orders tick by tick: pick-ups, heals and waking, the scarecrow
// set down and taken back, the rifle taken, raised, fired and put away, a
// lock picked, and the flask and the balloon leaving his hand; and his walk
// through a door locked for the squad whose lock he may pick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

#include "PlacedElement.h"
#include "TestBrainNPC.h"
#include "actors/ActorWalkFixture.h"
#include "actors/MotionTestSupport.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/actors/KRProjectileInterface.h"
#include "game/characters/KRPellam.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRElementProjectile.h"
#include "game/npc/KRStimulus.h"
#include "game/objects/KRFirearm.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "spatial/GridTestSupport.h"

namespace {

// One recorded call of either Shoot overload. A shot at a target leaves the point at its default,
// and a shot at a point leaves the target null.
struct Shot {
    KRElement* target;
    QLGeoPoint3D point;
    const KRFirearm* firearm;
    bool special;
};

// Pellam recording what he says and shoots and what each tick answered.
// `mForcedValidity` replaces his validity test when set (0 invalid, 1 valid).
class TestPellam : public KRPellam {
public:
    // Mouse, focus and drawing are answered with nothing, so the orders under test are the only
    // thing that moves him.
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    // Keeps the first argument only; the jammed rifle is recognised by it.
    void HeroSpeaking(uint16_t remark, uint16_t, uint16_t) override { mRemarks.push_back(remark); }
    // Reports success without firing, so the one aimed at loses no life and the test sees just the
    // request.
    bool Shoot(KRElement* target, const KRFirearm* firearm, bool special) override {
        mShots.push_back({target, {}, firearm, special});
        return true;
    }
    bool Shoot(const QLGeoPoint3D& point, const KRFirearm* firearm, bool special) override {
        mShots.push_back({nullptr, point, firearm, special});
        return true;
    }
    bool CheckSequenceElementValidity(KRSequenceElement* element, bool strict) override {
        ++mChecks;
        // A negative value falls through to the real test. Setting 0 or 1 between two ticks lets a
        // test change the answer while an order is already playing.
        if (mForcedValidity >= 0) return mForcedValidity != 0;
        return KRPellam::CheckSequenceElementValidity(element, strict);
    }
    // Passes the real answer on unchanged and keeps a copy, so tests can tell on which tick
    // something happened by the last entry.
    int32_t Execute(KROrder* order) override {
        const int32_t result = KRPellam::Execute(order);
        mResults.push_back(result);
        return result;
    }
    std::vector<uint16_t> mRemarks;
    std::vector<Shot> mShots;
    std::vector<int32_t> mResults;
    int mForcedValidity = -1;
    int mChecks = 0;
};

using Patient = Concrete<KRElementActorHuman>;

// A projectile that records how it was launched.
struct Launch {
    // Taken from the velocity computation, as are arc and gravity; the start comes from the
    // trajectory call and the balloon flag from the animation's set-up.
    QLGeoVector3D displacement{0, 0, 0};
    float arc = 0.0f, gravity = 0.0f;
    QLGeoPoint3D start;
    bool balloon = false;
};
// Global because the throw creates the projectile itself through mpMaker. Tests that throw in a
// loop clear it after each case.
std::vector<Launch> gLaunches;

// Records a launch in three steps that fill the same entry: InitializeAnimation adds it, and the
// velocity and trajectory calls complete it. The order matters, since the later two write to
// back().
class RecordedProjectile : public KRElementProjectile {
public:
    void InitializeAnimation(bool balloon) override {
        gLaunches.emplace_back();
        gLaunches.back().balloon = balloon;
    }
    QLGeoVector3D ComputeInitialThrowVelocity(const QLGeoVector3D& displacement, float arc, float gravity,
                                             KRElementActor*) const override {
        gLaunches.back().displacement = displacement;
        gLaunches.back().arc = arc;
        gLaunches.back().gravity = gravity;
        // The velocity is a dummy, as the trajectory below is not computed from it.
        return QLGeoVector3D(1, 2, 3);
    }
    // Notes the start and adds no points, so the projectile has no path to follow; the test of the
    // real flight installs the real class instead.
    void ComputeTrajectory(const QLGeoPoint3D& start, const QLGeoVector3D&) override { gLaunches.back().start = start; }
};

// Puts Pellam, patients and objects on one flat square of ground and runs single orders without
// planning a sequence. Each test gets the recording projectile unless it sets another maker.
class PellamOrders : public MotionFixture {
protected:
    void SetUp() override {
        MotionFixture::SetUp();
        mpGround = GridTest::Rect<KRSectorMotionArea>(GridTest::kMotionArea, 0, 0, 500, 500);
        ASSERT_TRUE(mpGrid->AddSector(mpGround, 0, true));
        // The records are global, so launches left by an earlier test would spoil the size checks.
        gLaunches.clear();
        KRProjectileInterface::mpMaker = []() -> KRProjectileInterface* { return new RecordedProjectile; };
    }
    void TearDown() override {
        // The maker is static; cleared here, it cannot hand the recording projectile to other
        // tests.
        KRProjectileInterface::mpMaker = nullptr;
        MotionFixture::TearDown();
    }

    // Pellam standing at the point facing direction 4, with rows of three
    // frames (the action frame the middle one) in both profiles.
    TestPellam* MakePellam(QLGeoPoint2D at, std::initializer_list<uint32_t> animations) {
        auto* pellam = new TestPellam;
        // Set to 0 in line with the other actors under test, so that his life can change.
        pellam->mbImmortal = 0;
        Place(*pellam, at);
        KRSprite& sprite = *pellam->mpSprite;
        MotionTest::AddActionRows(sprite, animations);
        // Setting the scarecrow down or taking it back switches his profile, and orders must find
        // their rows afterwards too. Each row is copied, so the two arrays share no row objects.
        for (const KRspriteScript* row : sprite.marrayRows) sprite.marrayAltRows.InsertLast(new KRspriteScript(*row));
        // The same index map serves both profiles because the copies were inserted in the order of
        // the originals.
        sprite.marrayRowOfAnimationOther = sprite.marrayRowOfAnimation;
        return pellam;
    }
    // The life given is the point of the heal tests: it decides whether the gain of 75 runs into
    // the cap.
    Patient* MakePatient(QLGeoPoint2D at, int16_t life) {
        auto* patient = new Patient;
        patient->mswLifePoints = life;
        Place(*patient, at);
        return patient;
    }
    // An object of the type at the point, in play.
    KRElementObject* MakeObject(QLGeoPoint2D at, uint16_t type, uint16_t quantity = 0) {
        auto* object = new KRElementObject;
        object->SetObjectType(type);
        // How many units a supply is worth when it is picked up; 0 where the test does not care.
        object->muwCount = quantity;
        object->mbInPlay = 1;
        mpEngine->marrayElements.InsertLast(object);
        object->mpSprite->SetPositionMap(at);
        object->mpSprite->ComputePositionAll();
        return object;
    }
    // Pellam's flask template, kept with the engine's templates.
    KRElementObject* FlaskTemplate(TestPellam& pellam) {
        auto* flask = new KRElementObject;
        // Checked again on the thrown flask, which must take over its template's kind.
        flask->muwKind = 0x1109;
        flask->SetObjectType(9);
        mpEngine->marrayTemplates.InsertLast(flask);
        pellam.mpFlaskTemplate = flask;
        return flask;
    }
    // Enters the actor in the engine's list and connects it to grid and sequence manager, then
    // sets sector, direction and position on its sprite.
    template <class T>
    void Place(T& actor, QLGeoPoint2D at) {
        mpEngine->marrayElements.InsertLast(&actor);
        actor.mpFastFindGrid = mpGrid.get();
        actor.mpSequenceManager = mpManager.get();
        KRSprite& sprite = *actor.mpSprite;
        sprite.mpFastFindGrid = mpGrid.get();
        sprite.mMoveBox = QLGeoBoundingBox2D(-4, -4, 4, 4);
        sprite.mulPosture = 0;
        // Facing east with no turn pending, so a later change of direction must come from the
        // order.
        sprite.muwDirection = sprite.muwDesiredDirection = 4;
        sprite.mpSector = mpGround;
        sprite.SetPositionMap(at);
        sprite.ComputePositionAll();
    }
    // One order of the command, the element's target the given one.
    KRSequenceElement* Order(TestPellam& pellam, uint32_t command, uint32_t kind, KRElement* target = nullptr,
                             QLGeoPoint2D point = {}) {
        KROrder* order = MotionTest::Order(kind, point);
        order->mpTarget = target;
        // Makes the order the one he is running at once, with no sequence translated from a
        // command. Tests can therefore pair a command and an order kind freely.
        KRSequenceElement* element = Running(&pellam, {order}, static_cast<KRcommand>(command));
        // Target and point are put on the element as well as on the order, so that code reading
        // either of them finds the same values.
        element->mpTarget = target;
        element->mPoint = point;
        return element;
    }
    // Ticks until the running element has ended (or `limit` ticks).
    static int RunOut(KRElementActor& actor, int limit = 100) {
        // Stops when the element has ended, when none is running or at the limit. Reaching the
        // limit is not reported, so callers check the element's state or the effect themselves.
        int ticks = 0;
        while (actor.mpRunningElement != nullptr && actor.mpRunningElement->meState == KRsequenceStateRunning &&
               ticks < limit) {
            actor.Hourglass();
            ++ticks;
        }
        return ticks;
    }
    // Ticks until an order answers its action frame (or `limit` ticks).
    static void UntilActionFrame(TestPellam& pellam, int limit = 10) {
        // Runs at least one tick before looking at the results, so an action frame answered
        // earlier does not count by itself.
        for (int tick = 0; tick < limit; ++tick) {
            pellam.Hourglass();
            if (!pellam.mResults.empty() && pellam.mResults.back() == KRSprite::kActionPoint) return;
        }
        // FAIL returns only from this helper, not from the test that called it, so the checks
        // after the call still run.
        FAIL() << "no action frame";
    }

    KRSectorMotionArea* mpGround = nullptr;  // the grid owns it
};

TEST_F(PellamOrders, AHealRaisesLifeByUpTo75AndWakesThePatient) {
    struct Case {
        int16_t before, after;
    };
    // Life becomes the smaller of old life + 75 and 100: 20 gives 95, 40 would give 115 and stops
    // at 100, and so does 90.
    for (const Case c : {Case{20, 95}, Case{40, 100}, Case{90, 100}}) {
        TestPellam* pellam = MakePellam({100, 100}, {111});
        Patient* patient = MakePatient({110, 110}, c.before);
        // Knocks the patient out first, so that the heal also has to wake him.
        patient->SetConcussionOfTheBrain(100, false);
        ASSERT_TRUE(patient->IsUnconscious());
        KRSequenceElement* element = Order(*pellam, 115, 111, patient);
        RunOut(*pellam);
        EXPECT_EQ(element->meState, KRsequenceStateDone) << c.before;
        EXPECT_EQ(patient->mswLifePoints, c.after) << c.before;
        EXPECT_FALSE(patient->IsUnconscious()) << c.before;
        // He starts with 3 charges, and a heal costs one even when the cap cuts the gain short, as
        // with 90.
        EXPECT_EQ(pellam->mswHealCharges, 2) << c.before;
    }
    // On himself (order 53).
    TestPellam* pellam = MakePellam({100, 100}, {53});
    // 10 + 75 = 85 stays below the cap, so the full gain shows.
    pellam->mswLifePoints = 10;
    Order(*pellam, 115, 53, pellam);
    RunOut(*pellam);
    EXPECT_EQ(pellam->mswLifePoints, 85);
    EXPECT_EQ(pellam->mswHealCharges, 2);
}

TEST_F(PellamOrders, APatientThatMovedOutOfReachOrIsCarriedKeepsTheCharge) {
    struct Case {
        const char* name;
        float moved;  // x offset from Pellam once the animation runs
        uint32_t action;
        bool healed;
    };
    // 29 is still in reach and 30 is not, on either side of him. The carried patient is only 10
    // away, so distance cannot be what spares the charge there.
    const Case cases[] = {
        {"29 away", 29, 0, true},
        {"30 away", 30, 0, false},
        {"30 away on the other side", -30, 0, false},
        {"carried", 10, 109, false},
    };
    for (const Case& c : cases) {
        TestPellam* pellam = MakePellam({100, 100}, {111});
        Patient* patient = MakePatient({105, 100}, 50);
        // A patient whose idle animation is 109 counts as carried; 0 is the ordinary case.
        patient->meIdleAnimation = c.action;
        Order(*pellam, 115, 111, patient);
        // The first tick runs with the patient 5 away. Moving him only afterwards shows that reach
        // is checked again later, and not just at the start.
        pellam->Hourglass();  // started
        patient->mpSprite->SetPositionMap({100 + c.moved, 100});
        patient->mpSprite->ComputePositionAll();
        RunOut(*pellam);
        // A heal takes 50 to the cap of 100; otherwise nothing is gained and the 3 charges stay.
        EXPECT_EQ(patient->mswLifePoints, c.healed ? 100 : 50) << c.name;
        EXPECT_EQ(pellam->mswHealCharges, c.healed ? 2 : 3) << c.name;
    }
}

TEST_F(PellamOrders, AnInvalidElementEndsTheOrderOnItsFirstTick) {
    // Standing and lying variants of his orders all follow the same rule, so a new order that
    // checks validity belongs in this list.
    for (uint32_t kind : {41u, 183u, 49u, 50u, 51u, 245u, 52u, 244u, 53u, 111u, 80u}) {
        // 244 and 245 play the lying row 183.
        TestPellam* pellam = MakePellam({100, 100}, {kind < 185 ? kind : 183u});
        // Invalid from the very first tick, before the order can have had an effect.
        pellam->mForcedValidity = 0;
        // Orders 51 and 245 would set the scarecrow down, so the flag must survive them.
        pellam->mbHasScarecrow = 1;
        KRSequenceElement* element = Order(*pellam, 0, kind);
        pellam->Hourglass();
        // Comparing the whole list requires exactly one answer: the order neither starts nor plays
        // on.
        EXPECT_EQ(pellam->mResults, std::vector<int32_t>{KRSprite::kEnded}) << kind;
        // The element counts as done, not as failed, so what follows it in a sequence is not
        // treated as broken off.
        EXPECT_EQ(element->meState, KRsequenceStateDone) << kind;
        EXPECT_EQ(pellam->mbHasScarecrow, 1) << kind;
    }
}

TEST_F(PellamOrders, SuppliesPickedUpJoinHisStocksAndLeaveTheLevel) {
    struct Case {
        uint16_t type;
        int16_t heals, flasks, cartridges;
        bool taken;
    };
    // Each stock starts at 3 and the supply holds 2, so the one that matches the type rises to 5.
    // Type 3 is no supply: the stocks stay and the object remains in play.
    const Case cases[] = {
        {20, 5, 3, 3, true},
        {16, 3, 5, 3, true},
        {22, 3, 3, 5, true},
        {3, 3, 3, 3, false},
    };
    for (const Case& c : cases) {
        // 41 is the pick-up standing and 183 the one lying, which leaves him in posture 2.
        for (uint32_t kind : {41u, 183u}) {
            TestPellam* pellam = MakePellam({100, 100}, {kind});
            KRElementObject* supply = MakeObject({110, 100}, c.type, 2);
            Order(*pellam, 124, kind, supply);
            RunOut(*pellam);
            EXPECT_EQ(pellam->mswHealCharges, c.heals) << c.type << " " << kind;
            EXPECT_EQ(pellam->mswFlasks, c.flasks) << c.type << " " << kind;
            EXPECT_EQ(pellam->mswSniperCartridges, c.cartridges) << c.type << " " << kind;
            EXPECT_EQ(supply->IsInPlay(), !c.taken) << c.type << " " << kind;
            EXPECT_EQ(pellam->GetPosture(), kind == 183 ? 2u : 0u) << kind;
        }
    }
    // Turned invalid by the action frame (taken by someone else): nothing.
    TestPellam* pellam = MakePellam({100, 100}, {41});
    KRElementObject* supply = MakeObject({110, 100}, 20, 2);
    Order(*pellam, 124, 41, supply);
    pellam->Hourglass();
    // Changed between the first tick and the action frame. The order has started, so only a second
    // check at the action frame can keep the stocks as they are.
    pellam->mForcedValidity = 0;
    RunOut(*pellam);
    EXPECT_EQ(pellam->mswHealCharges, 3);
    EXPECT_TRUE(supply->IsInPlay());
}

TEST_F(PellamOrders, TheScarecrowIsSetDownAtTheEndStandingAndAtTheActionFrameLying) {
    struct Case {
        uint32_t kind;
        int placedAt;  // the result after which it stands in the level
    };
    // The two kinds place it at different moments: 51 when the animation ends, 245 already in the
    // middle, at the action frame.
    for (const Case c : {Case{51, KRSprite::kEnded}, Case{245, KRSprite::kActionPoint}}) {
        // Order 245 has no row of its own here and plays the lying row 183, so both rows are
        // provided.
        TestPellam* pellam = MakePellam({100, 100}, {51, 183});
        KRElementObject* scarecrow = MakeObject({0, 0}, 3);
        // Carried, so it is not in play; the loop below watches for the tick that changes this.
        scarecrow->mbInPlay = 0;
        scarecrow->SetObjectAnimation(108);  // on his back
        pellam->mpScarecrow = scarecrow;
        pellam->mbHasScarecrow = 1;
        KRSequenceElement* element = Order(*pellam, 120, c.kind, nullptr, {160, 100});
        // The count of results bounds the loop, so an order that never ends fails the state check
        // instead of hanging.
        while (element->meState == KRsequenceStateRunning && pellam->mResults.size() < 20) {
            const bool before = scarecrow->IsInPlay();
            pellam->Hourglass();
            const int32_t result = pellam->mResults.back();
            // True on the one tick that places it, and the answer of that same tick is compared
            // with the expected moment.
            if (!before && scarecrow->IsInPlay()) {
                EXPECT_EQ(result, c.placedAt) << c.kind;
            }
        }
        EXPECT_EQ(element->meState, KRsequenceStateDone) << c.kind;
        ASSERT_TRUE(scarecrow->IsInPlay()) << c.kind;
        EXPECT_EQ(scarecrow->mpSprite->mPositionMap, QLGeoPoint2D(160, 100)) << c.kind;
        // He faced the point (east is 4) and it faces his way.
        EXPECT_EQ(scarecrow->mpSprite->muwDirection, pellam->mpSprite->muwDirection) << c.kind;
        EXPECT_EQ(scarecrow->mpSprite->muwDesiredDirection, pellam->mpSprite->muwDirection) << c.kind;
        // Set down standing it changes to animation 123; set down lying it keeps the 108 it had on
        // his back.
        EXPECT_EQ(scarecrow->GetObjectAnimation(), c.kind == 51 ? 123u : 108u) << c.kind;
        EXPECT_EQ(pellam->mbHasScarecrow, 0) << c.kind;
        // Without the scarecrow he shows the alternate profile.
        EXPECT_TRUE(pellam->mpSprite->mbAltProfile) << c.kind;
        EXPECT_EQ(pellam->GetPosture(), c.kind == 245 ? 2u : 0u) << c.kind;
    }
    // A level without a scarecrow: the order plays and nothing is placed.
    TestPellam* pellam = MakePellam({100, 100}, {51});
    pellam->mbHasScarecrow = 1;
    KRSequenceElement* element = Order(*pellam, 120, 51, nullptr, {160, 100});
    RunOut(*pellam);
    EXPECT_EQ(element->meState, KRsequenceStateDone);
    // With no scarecrow to place, the flag stays set and the profile does not switch, so he is
    // still taken to have it.
    EXPECT_EQ(pellam->mbHasScarecrow, 1);
    EXPECT_FALSE(pellam->mpSprite->mbAltProfile);
}

TEST_F(PellamOrders, TakingTheScarecrowBackHappensOnTheFirstTick) {
    for (uint32_t kind : {52u, 244u}) {
        TestPellam* pellam = MakePellam({100, 100}, {52, 183});
        KRElementObject* scarecrow = MakeObject({110, 100}, 3);
        pellam->mpScarecrow = scarecrow;
        Order(*pellam, 121, kind, scarecrow);
        // A single tick, so that what follows must already have happened at the start of the
        // animation.
        pellam->Hourglass();
        EXPECT_EQ(pellam->mResults, std::vector<int32_t>{KRSprite::kStarted}) << kind;
        EXPECT_EQ(pellam->mbHasScarecrow, 1) << kind;
        EXPECT_FALSE(scarecrow->IsInPlay()) << kind;
        EXPECT_TRUE(pellam->mpSprite->mbAltProfile) << kind;
        EXPECT_EQ(pellam->GetPosture(), kind == 244 ? 2u : 0u) << kind;
        // The effect comes first but the animation still plays to its end.
        RunOut(*pellam);
        EXPECT_EQ(pellam->mResults.back(), KRSprite::kEnded) << kind;
    }
}

TEST_F(PellamOrders, WakingAtTheActionFrameWhenStillValid) {
    for (bool valid : {true, false}) {
        TestPellam* pellam = MakePellam({100, 100}, {80});
        Patient* sleeper = MakePatient({110, 100}, 60);
        sleeper->SetConcussionOfTheBrain(100, false);
        KRSequenceElement* element = Order(*pellam, 116, 80, sleeper);
        // Forced valid for the first tick in both cases, so that the order starts even where it
        // turns invalid afterwards.
        pellam->mForcedValidity = 1;
        pellam->Hourglass();
        pellam->mForcedValidity = valid ? 1 : 0;
        RunOut(*pellam);
        // Done either way: losing the sleeper on the way only drops the effect.
        EXPECT_EQ(element->meState, KRsequenceStateDone) << valid;
        EXPECT_EQ(sleeper->IsUnconscious(), !valid) << valid;
    }
}

TEST_F(PellamOrders, TheRifleIsTakenRaisedAndPutAway) {
    // Rows for taking, firing and putting away are given, but none for 212, the idle animation he
    // holds with the rifle raised.
    TestPellam* pellam = MakePellam({100, 100}, {54, 55, 56});
    Order(*pellam, 118, 54);
    RunOut(*pellam);
    EXPECT_EQ(pellam->mulWeaponStance, KRElementActorPC::kStanceSniper);
    EXPECT_EQ(pellam->meActionState, 4u);
    EXPECT_EQ(pellam->meIdleAnimation, 212u);
    // Idle with the rifle raised, he holds the shot's row: no missing 212.
    pellam->mResults.clear();
    // No element is running now, so these ticks are idle ones.
    for (int tick = 0; tick < 3; ++tick) pellam->Hourglass();
    for (int32_t result : pellam->mResults) EXPECT_NE(result, KRSprite::kNoRowForIt);
    EXPECT_EQ(pellam->meActionState, 4u);

    Order(*pellam, 119, 56);
    // One tick is enough: stance and action state go back at the start of the order, not at its
    // end.
    pellam->Hourglass();
    EXPECT_EQ(pellam->mulWeaponStance, KRElementActorPC::kStanceFirearm);
    EXPECT_EQ(pellam->meActionState, 0u);
}

TEST_F(PellamOrders, TheRifleShotFiresASniperShotOrJams) {
    // Kept on the stack and compared by address, to show that the shot is made with his rifle and
    // no other firearm.
    KRFirearm rifle;
    for (bool target : {true, false}) {
        TestPellam* pellam = MakePellam({100, 100}, {55});
        pellam->mpRifle = &rifle;
        Patient* foe = MakePatient({300, 100}, 100);
        KRSequenceElement* element = Order(*pellam, 50, 55, target ? foe : nullptr);
        // The point aimed at when there is no target, straight south of him. With a target it must
        // be ignored, which the direction check below shows.
        element->mlstOrders[0]->mVector3D = QLGeoVector3D(100, 300, 0);
        RunOut(*pellam);
        ASSERT_EQ(pellam->mShots.size(), 1u) << target;
        EXPECT_EQ(pellam->mShots[0].target, target ? foe : nullptr);
        EXPECT_EQ(pellam->mShots[0].firearm, &rifle);
        // The special flag is what marks the shot as a sniper's.
        EXPECT_TRUE(pellam->mShots[0].special);
        if (!target) {
            EXPECT_FLOAT_EQ(pellam->mShots[0].point.y, 300.0f);
        }
        // Aimed: east at the target, south at the point.
        EXPECT_EQ(pellam->mpSprite->muwDesiredDirection, target ? 4u : 8u) << target;
        EXPECT_EQ(pellam->mswSniperCartridges, 2);
        EXPECT_EQ(pellam->meIdleAnimation, 212u);
        EXPECT_EQ(pellam->meActionState, 4u);
    }
    // Without cartridges he says his jammed remark and the order ends.
    TestPellam* pellam = MakePellam({100, 100}, {55});
    // The order must end on its first tick, without a shot, when nothing is loaded.
    pellam->mswSniperCartridges = 0;
    Order(*pellam, 50, 55);
    pellam->Hourglass();
    EXPECT_EQ(pellam->mResults, std::vector<int32_t>{KRSprite::kEnded});
    EXPECT_EQ(pellam->mRemarks, std::vector<uint16_t>{13});
    EXPECT_TRUE(pellam->mShots.empty());
}

// The rifle's report (noise 1) is heard and names Pellam.
TEST_F(PellamOrders, TheRifleShotIsHeardNamingHim) {
    // Listens by taking over the brain's thinking: it keeps the noise of each stimulus of kind 3
    // and ignores the others, so unrelated stimuli do not upset the count.
    class Ear : public TestBrainNPC {
    public:
        bool Think(KRStimulus& stimulus) override {
            if (stimulus.mulKind == 3) mHeard.push_back(stimulus.mnoise);
            return true;
        }
        std::vector<KRnoise> mHeard;
    };
    auto* ear = new Ear;
    mpEngine->marrayElements.InsertLast(ear);
    // 150 south of Pellam, where the report must still be heard.
    ear->mpSprite->SetPositionMap({100, 250});
    ear->mpSprite->ComputePositionAll();
    KRFirearm rifle;
    TestPellam* pellam = MakePellam({100, 100}, {55});
    pellam->mpRifle = &rifle;
    // The noise names its source by this index, so a value other than 0 tells it from a default.
    pellam->mubListIndex = 2;
    Order(*pellam, 50, 55);
    RunOut(*pellam);
    ASSERT_EQ(pellam->mShots.size(), 1u);
    ASSERT_EQ(ear->mHeard.size(), 1u);
    EXPECT_EQ(ear->mHeard[0].mulType, 1u);
    EXPECT_EQ(ear->mHeard[0].muwSourceIndex, 2u);
}

TEST_F(PellamOrders, PickingALockClearsItsLocksAtTheActionFrameFacingTheDoor) {
    TestPellam* pellam = MakePellam({100, 100}, {57});
    KRDoor door;
    door.mMiddlePoint = QLGeoPoint2D(100, 60);  // north of him
    // Locked for all three groups at once, because picking has to clear each of the three flags.
    door.mbLockedForSquad = door.mbLockedForVillains = door.mbLockedForOthers = door.mbLockPickable = 1;
    KRSequenceElement* element = Order(*pellam, 10, 57);
    // The door travels on the element, not on the order, so it has to be set before the first
    // tick.
    element->mpDoor = &door;
    // On the first tick he is turned from 4 to 0, current and desired direction together, and the
    // door is still locked.
    pellam->Hourglass();
    EXPECT_EQ(pellam->mpSprite->muwDirection, 0u);
    EXPECT_EQ(pellam->mpSprite->muwDesiredDirection, 0u);
    EXPECT_EQ(door.mbLockedForSquad, 1);
    UntilActionFrame(*pellam);
    EXPECT_EQ(door.mbLockedForSquad, 0);
    EXPECT_EQ(door.mbLockedForVillains, 0);
    EXPECT_EQ(door.mbLockedForOthers, 0);
    // The lock is opened but not destroyed: it can be picked again if the door is locked later.
    EXPECT_EQ(door.mbLockPickable, 1);
    RunOut(*pellam);
    EXPECT_EQ(element->meState, KRsequenceStateDone);
}

TEST_F(PellamOrders, Order134LaysHimDead) {
    TestPellam* pellam = MakePellam({100, 100}, {134});
    Order(*pellam, 0, 134);
    // One tick suffices; posture 14 is taken on at once and not at the end of the row.
    pellam->Hourglass();
    EXPECT_EQ(pellam->GetPosture(), 14u);
    EXPECT_EQ(pellam->meActionState, 0u);
}

TEST_F(PellamOrders, AFlaskLeavesHisHandWithAnArcByDistance) {
    struct Case {
        float distance;
        float arc;
    };
    // The flask leaves his hand, 20 above his feet: 139 along the ground
    // is still near, 141 no longer.
    for (const Case c : {Case{100, 60}, Case{139, 60}, Case{141, 40}, Case{150, 40}}) {
        TestPellam* pellam = MakePellam({100, 100}, {49});
        KRElementObject* flask = FlaskTemplate(*pellam);
        // An unusual value, looked for again on the thrown flask, which must be drawn in the same
        // order as he is.
        pellam->mpSprite->mlDisplayOrderBias = 7;
        // The number of elements before the throw is also the index at which the new projectile
        // will stand.
        const int elements = mpEngine->marrayElements.Count();
        // Straight down the screen: the y component counts 1.33 times.
        const QLGeoVector3D& at = pellam->mpSprite->mPosition3D;
        KRSequenceElement* element = Order(*pellam, 122, 49);
        // Dividing by 1.33 makes up for the weight of y: 100 becomes about 75.2 on the map and is
        // measured as 100 again.
        element->mPoint3D = QLGeoVector3D(at.x, at.y + c.distance / 1.33f, at.z);
        RunOut(*pellam);
        ASSERT_EQ(gLaunches.size(), 1u) << c.distance;
        EXPECT_FALSE(gLaunches[0].balloon);
        EXPECT_FLOAT_EQ(gLaunches[0].arc, c.arc) << c.distance;
        EXPECT_FLOAT_EQ(gLaunches[0].gravity, 0.5f);
        EXPECT_FLOAT_EQ(gLaunches[0].start.x, at.x);
        // The displacement is handed over as it is on the map, without the factor 1.33, which
        // serves only to choose the arc.
        EXPECT_FLOAT_EQ(gLaunches[0].displacement.y, c.distance / 1.33f);
        EXPECT_EQ(pellam->mswFlasks, 2);
        // Facing the aim, south on the screen.
        EXPECT_EQ(pellam->mpSprite->muwDesiredDirection, 8u);
        ASSERT_EQ(mpEngine->marrayElements.Count(), elements + 1);
        auto* thrown = dynamic_cast<KRElementProjectile*>(mpEngine->marrayElements[elements]);
        ASSERT_NE(thrown, nullptr);
        EXPECT_EQ(thrown->mpTemplate, flask);
        EXPECT_EQ(thrown->muwKind, 0x1109);
        EXPECT_TRUE(thrown->IsInPlay());
        EXPECT_EQ(thrown->mpSprite->mlDisplayOrderBias, 7);
        // The flask remembers where it was thrown from: his place on the map and the sector he
        // stands in.
        EXPECT_EQ(thrown->mpointOrigin, pellam->mpSprite->mPositionMap);
        EXPECT_EQ(thrown->mpOriginSector, static_cast<KRSector*>(mpGround));
        // The next case again expects exactly one launch.
        gLaunches.clear();
    }
}

TEST_F(PellamOrders, HisFlaskFliesToTheAimAndHisBalloonRisesWithTheLevelsDrift) {
    // Uses the real projectile, so velocity and path are computed for once instead of recorded.
    KRProjectileInterface::mpMaker = []() -> KRProjectileInterface* { return new KRElementProjectile; };
    mpEngine->mvBalloonDrift = QLGeoVector2D(1.5f, -0.5f);
    TestPellam* pellam = MakePellam({100, 100}, {49});
    FlaskTemplate(*pellam);
    const int elements = mpEngine->marrayElements.Count();
    QLGeoPoint3D hand;
    pellam->ComputeHandPoint(hand);
    // 100 away: the near arc of 60 with gravity 0.5 takes 9 steps.
    const QLGeoPoint3D aim(hand.x, hand.y + 100.0f, 0.0f);
    // Called directly, without an order, since only the flight matters here.
    pellam->ThrowFlask(aim);
    ASSERT_EQ(mpEngine->marrayElements.Count(), elements + 1);
    auto* flask = dynamic_cast<KRElementProjectile*>(mpEngine->marrayElements[elements]);
    ASSERT_NE(flask, nullptr);
    // Thrown, it has taken its first step of 4 ticks off the path; the aim
    // comes 36 ticks after the throw.
    uint32_t ticks = 4;
    // Starts at 4 for the step already taken: nine steps of 4 ticks make the 36 expected below, of
    // which eight are still on the path.
    bool reached = false;
    // Adds up the ticks point by point and stops at the aim, so what the path holds after it does
    // not count.
    for (const KRpointTrajectory* point : flask->mlistTrajectory) {
        ticks += point->muwTicks;
        const QLGeoPoint3D& p = point->mPoint;
        reached = std::fabs(p.x - aim.x) < 0.01f && std::fabs(p.y - aim.y) < 0.01f && std::fabs(p.z - aim.z) < 0.01f;
        if (reached) break;
    }
    EXPECT_TRUE(reached);
    EXPECT_EQ(ticks, 36u);

    pellam->LauchBalloon();
    ASSERT_EQ(mpEngine->marrayElements.Count(), elements + 2);
    auto* balloon = dynamic_cast<KRElementProjectile*>(mpEngine->marrayElements[elements + 1]);
    ASSERT_NE(balloon, nullptr);
    EXPECT_EQ(balloon->muwObjectType, KRElementObject::kTypeBalloon);
    // A copy, so that it keeps the starting place while the balloon moves on.
    const QLGeoVector3D launched = balloon->mpSprite->mPosition3D;
    for (int tick = 0; tick < 40; ++tick) balloon->Hourglass();
    EXPECT_GT(balloon->mpSprite->mPosition3D.z, launched.z);
    EXPECT_GT(balloon->mpSprite->mPosition3D.x, launched.x);
    // The sway is taken out of y, as it could hide the slow drift of -0.5; what is left must have
    // gone up the screen.
    EXPECT_LT(balloon->mpSprite->mPosition3D.y - balloon->mvSway.y, launched.y);
}

TEST_F(PellamOrders, WithoutAFlaskTemplateNeitherThrowDoesAnything) {
    // No rows are needed, because both throws are called directly and not through orders.
    TestPellam* pellam = MakePellam({100, 100}, {});
    const int elements = mpEngine->marrayElements.Count();
    pellam->ThrowFlask(QLGeoPoint3D(150, 100, 0));
    pellam->LauchBalloon();
    // The flask must not be spent when there is no template to make it from.
    EXPECT_EQ(pellam->mswFlasks, 3);
    EXPECT_TRUE(gLaunches.empty());
    EXPECT_EQ(mpEngine->marrayElements.Count(), elements);
    // With a template but no flask left, no balloon either.
    FlaskTemplate(*pellam);
    // Now the template exists, so the empty stock is the only reason left, and it must not drop
    // below 0.
    pellam->mswFlasks = 0;
    pellam->LauchBalloon();
    EXPECT_TRUE(gLaunches.empty());
    EXPECT_EQ(pellam->mswFlasks, 0);
}

TEST_F(PellamOrders, ABalloonFloatsAbove180AndDriftsWithTheLevel) {
    mpEngine->mvBalloonDrift = QLGeoVector2D(0.5f, -0.3f);
    struct Case {
        float height, floating;
    };
    // From a height of 20 the balloon floats at the lower bound of 180. From 200 that bound would
    // lie below him, and it floats at 250, which is 50 above his feet.
    for (const Case c : {Case{20, 180}, Case{200, 250}}) {
        TestPellam* pellam = MakePellam({100, 100}, {50});
        FlaskTemplate(*pellam);
        // Only his height in space is raised; the floating height has to be worked out from it.
        pellam->mpSprite->mPosition3D.z = c.height;
        const int elements = mpEngine->marrayElements.Count();
        Order(*pellam, 123, 50);
        RunOut(*pellam);
        ASSERT_EQ(gLaunches.size(), 1u) << c.height;
        EXPECT_TRUE(gLaunches[0].balloon);
        EXPECT_EQ(pellam->mswFlasks, 2);
        ASSERT_EQ(mpEngine->marrayElements.Count(), elements + 1);
        auto* balloon = dynamic_cast<KRElementProjectile*>(mpEngine->marrayElements[elements]);
        ASSERT_NE(balloon, nullptr);
        EXPECT_FLOAT_EQ(balloon->mfFloatingHeight, c.floating) << c.height;
        // The level's drift is copied to the balloon at launch, with both signs kept.
        EXPECT_EQ(balloon->mvDrift, QLGeoVector2D(0.5f, -0.3f));
        // It starts in his hand, 20 above his feet.
        EXPECT_FLOAT_EQ(balloon->mpSprite->mPosition3D.z, c.height + 20.0f);
        // Its position counts as given in space, so the map position has to be derived from it and
        // not the other way round.
        EXPECT_EQ(balloon->mpSprite->mulPositionValidity, KRPositionInterface::kValid3D);
        gLaunches.clear();
    }
}

// Pellam walking the walk level from room A to room B, the first door
// locked for the squad with a pickable lock.
class PellamWalk : public ActorWalkFixture {
protected:
    // Walks him to room B; the sequence's commands and the orders he played.
    std::vector<uint32_t> WalkToRoomB(TestPellam& pellam, std::vector<uint32_t>& kinds) {
        auto* sequence = new KRSequence;
        uint16_t counter = 1;
        // The walk starts from where he stands now, so a second call carries on from where the
        // first one left him.
        const QLGeoPoint2D at = pellam.mpSprite->mPositionMap;
        EXPECT_TRUE(sequence->AppendMoveToSequence(counter, &pellam, 3, at, pellam.mpSprite->mpSector, 0, {500, 120},
                                                   mpGrid->GetSector(2), 0, nullptr, 0.0f, false, false));
        // Read before the launch, so the list shows the walk as planned and not what is left of
        // it.
        const std::vector<uint32_t> commands = MotionTest::Commands(*sequence);
        mpManager->LaunchSequence(sequence);
        pellam.mResults.clear();
        // Ends on the tick that marks the sequence as finished; 1000 ticks are the guard against a
        // walk that gets stuck.
        for (int tick = 0; tick < 1000 && !sequence->IsToBeDeleted(); ++tick) {
            // The engine's tick advances first, then the manager hands out work, then he acts on
            // it.
            ++mpEngine->mulTick;
            mpManager->Hourglass();
            pellam.Hourglass();
            // Notes a kind only when it differs from the last one noted, so an order that plays
            // over many ticks appears once.
            if (pellam.mpCurrentOrder != nullptr &&
                (kinds.empty() || kinds.back() != pellam.mpCurrentOrder->meKind))
                kinds.push_back(pellam.mpCurrentOrder->meKind);
        }
        EXPECT_TRUE(sequence->IsToBeDeleted()) << "still walking";
        // Read straight after the loop, before the manager gets another turn with the finished
        // sequence.
        for (const KRSequenceElement* element : sequence->mlstElements)
            EXPECT_EQ(element->meState, KRsequenceStateDone) << "command " << element->meCommand;
        return commands;
    }
};

TEST_F(PellamWalk, HePicksTheLockOfADoorLockedForTheSquadAndPasses) {
    KRDoor* door = mpGrid->mArrayDoors[0];
    // Both flags are needed: locked for the squad, so that the door stops him, and pickable, so
    // that he has a way through.
    door->mbLockedForSquad = 1;
    door->mbLockPickable = 1;
    auto* pellam = new TestPellam;
    pellam->mbImmortal = 0;
    Place(pellam, 100, 100, 0);
    // The lock picking's row.
    MotionTest::AddRows(*pellam->mpSprite, 57, 3);

    // The walk stops at the door with command 10, which picks the lock.
    std::vector<uint32_t> kinds;
    // The plan ends at the lock instead of going on to room B, so the goal takes a second walk.
    const std::vector<uint32_t> first = WalkToRoomB(*pellam, kinds);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.back(), 10u);
    // The row shows that he really played the lock picking and did not just have the door opened
    // by the command.
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), 57u), kinds.end());
    EXPECT_EQ(door->mbLockedForSquad, 0);
    // He is still in the first room: picking the lock does not carry him through the door.
    EXPECT_EQ(pellam->mpSprite->mpSector, mpGrid->GetSector(0));

    // Unlocked, the same walk passes both doors to its goal.
    kinds.clear();
    const std::vector<uint32_t> second = WalkToRoomB(*pellam, kinds);
    // With the lock gone, the same call must plan no picking at all.
    EXPECT_EQ(std::count(second.begin(), second.end(), 10u), 0);
    EXPECT_EQ(pellam->mpSprite->mpSector, mpGrid->GetSector(2));
    EXPECT_EQ(pellam->mpSprite->mPositionMap, QLGeoPoint2D(500, 120));
}

}  // namespace
