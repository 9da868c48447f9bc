// The Gatling gun from the gunner's side: taking it, bursts of five firing
// ticks until the ammunition ends, the big vehicle's gun that never runs
// dry, being hit at it, waiting and idling at it, and leaving it.
#include <gtest/gtest.h>

#include <vector>

#include "MotionTestSupport.h"
#include "PlacedElement.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/actors/KRWeaponCatalogInterface.h"
#include "game/actors/KRactionState.h"
#include "game/objects/KRElementMobile.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRFirearm.h"

namespace {

// The type decides which jammed remark is spoken; for this one it is 10, as the empty gun's test
// expects.
constexpr uint32_t kTobin = 0x30F;

// The catalogue's two guns: the gun on its stand (-3) and the big
// vehicle's (-4).
class GunCatalog : public KRWeaponCatalogInterface {
public:
    GunCatalog() {
        // A burst fires on five ticks, so ten bullets a shot cost the stand's gun 50 a burst.
        mStand.muwBulletsPerShot = 10;
        mBig.muwBulletsPerShot = 3;
    }
    KRFirearm* GetFirearmFromCatalog(uint32_t) const override { return nullptr; }
    // Any id but the two guns' gives null. The guns are mutable because this const method has to
    // hand out pointers that are not const.
    KRFirearm* QuickGetSpecialFirearm(int16_t id) const override {
        return id == -3 ? &mStand : id == -4 ? &mBig : nullptr;
    }
    mutable KRFirearm mStand;
    mutable KRFirearm mBig;
};

// A gunner that records its shots (by firearm) and what it says.
class Gunner : public Concrete<KRElementActorHuman> {
public:
    explicit Gunner(uint32_t type) { mulType = type; }
    bool Shoot(KRElement* target, const KRFirearm* firearm, bool) override {
        mShots.push_back({target, firearm});
        return true;
    }
    void HeroSpeaking(uint16_t speech, uint16_t, uint16_t) override { mSpeech.push_back(speech); }
    // Keeps only the latest call, so it tells whether the gunner is in the stance now, not how
    // often it changed.
    void SetGatlingStance(bool manning) override { mStance = manning; }
    struct Shot {
        KRElement* target;
        const KRFirearm* firearm;
    };
    std::vector<Shot> mShots;
    std::vector<uint16_t> mSpeech;
    bool mStance = false;
};

class HumanGatling : public MotionFixture {
protected:
    void SetUp() override {
        MotionFixture::SetUp();
        // The catalogue is reached through a static pointer, which must be cleared again in
        // TearDown because mCatalog dies with the fixture.
        KRWeaponCatalogInterface::mpWeaponCatalog = &mCatalog;
        mpGun = new KRElementObject;
        mpGun->muwObjectType = KRElementObject::kTypeGatling;
        mpEngine->marrayElements.InsertLast(mpGun);
        mpGun->mpSprite->SetPositionMap({200, 200});
        mpGun->mpSprite->muwDirection = 3;
        mpGun->mpSprite->ComputePositionAll();
        mpGunner = new Gunner(kTobin);
        mpEngine->marrayElements.InsertLast(mpGunner);
        mpGunner->mpSequenceManager = mpManager.get();
        KRSprite& sprite = *mpGunner->mpSprite;
        // Three frames are enough for these animations; among them are taking the gun (68),
        // leaving it (90) and firing the big one (153). Tests that need another animation add its
        // row themselves.
        for (uint32_t animation : {25u, 68u, 90u, 153u}) MotionTest::AddRows(sprite, animation, 3);
        // A burst's row longer than its five firing ticks.
        MotionTest::AddRows(sprite, 69, 8);
        sprite.SetPositionMap({190, 200});
        sprite.ComputePositionAll();
        mpTarget = new Placed<KRElementActorHuman>(0x17);
        mpEngine->marrayElements.InsertLast(mpTarget);
        mpTarget->mpSprite->SetPositionMap({200, 100});
        mpTarget->mpSprite->ComputePositionAll();
    }
    void TearDown() override {
        // Cleared before the base fixture is torn down, since tests point it at a vehicle of their
        // own.
        mpEngine->mpBigGattling = nullptr;
        KRWeaponCatalogInterface::mpWeaponCatalog = nullptr;
        MotionFixture::TearDown();
    }

    // The element's orders run tick by tick until it ends.
    void RunOut(KRSequenceElement* element, int limit = 40) {
        for (int tick = 0; tick < limit && element->meState == KRsequenceStateRunning; ++tick) mpGunner->Hourglass();
    }
    // Does by hand what the game does over several steps: builds and launches a sequence of one
    // element, lets the gunner translate the command into orders, then makes the element run with
    // its first order. The current order is null if the translation gave none.
    KRSequenceElement* Command(uint32_t command, KRElement* target = nullptr) {
        auto* sequence = new KRSequence;
        auto* element = new KRSequenceElement;
        element->AsInteraction(1, static_cast<KRcommand>(command), mpGunner, target, 0, 0, 0);
        element->AppendToSequence(sequence);
        mpManager->LaunchSequence(sequence);
        // Has to come before Translate, so that the orders are chosen for the posture the gunner
        // is in now. The same firing command gives other orders away from the gun.
        element->meSubjectPosture = mpGunner->GetPosture();
        mpGunner->Translate(element, KRcommandTranslateOwn);
        element->SetState(KRsequenceStateRunning, 1);
        mpGunner->mpRunningElement = element;
        mpGunner->mpCurrentOrder = element->mlstOrders.Count() > 0 ? element->mlstOrders[0] : nullptr;
        mpGunner->mbNewOrder = 1;
        return element;
    }
    // Plays the whole of order 68, so the gunner ends up manning the gun. A test that needs him
    // there calls this before anything else at the gun.
    void TakeGun() {
        KRSequenceElement* take = Command(61, mpGun);
        ASSERT_EQ(take->mlstOrders.Count(), 1);
        EXPECT_EQ(take->mlstOrders[0]->meKind, 68u);
        RunOut(take);
    }

    GunCatalog mCatalog;
    KRElementObject* mpGun = nullptr;
    Gunner* mpGunner = nullptr;
    KRElementActorHuman* mpTarget = nullptr;
};

TEST_F(HumanGatling, TakingTheGunPutsItOutOfPlayAndTheGunnerInItsPlace) {
    TakeGun();
    EXPECT_EQ(mpGunner->mpGattling, mpGun);
    EXPECT_EQ(mpGun->mbInPlay, 0);
    EXPECT_TRUE(mpGunner->mStance);
    // He started ten units to the left, at (190, 200), and has been moved onto the gun's own spot.
    EXPECT_EQ(mpGunner->mpSprite->mPositionMap, mpGun->mpSprite->mPositionMap);
    EXPECT_EQ(mpGunner->GetPosture(), static_cast<uint32_t>(KRpostureAtGatling));
    EXPECT_EQ(mpGunner->meActionState, static_cast<uint32_t>(KRactionStateAiming));
    EXPECT_EQ(mpGunner->meIdleAnimation, 68u);
}

TEST_F(HumanGatling, BurstsFireFiveTicksEachUntilTheAmmunitionEndsWithTheJammedRemark) {
    TakeGun();
    mpGun->SetQuantity(120);
    // 120 - 50 = 70 and 70 - 50 = 20. The third burst wants 50 but finds 20, so the count stops at
    // 0. It still fires all five shots: ammunition is checked when a burst begins, not at each
    // tick.
    const std::vector<uint16_t> left = {70, 20, 0};
    for (uint16_t expected : left) {
        // Emptied for each burst, so that five means five in this burst and not the sum so far.
        mpGunner->mShots.clear();
        KRSequenceElement* fire = Command(50, mpTarget);
        ASSERT_EQ(fire->mlstOrders.Count(), 1);
        EXPECT_EQ(fire->mlstOrders[0]->meKind, 69u);
        RunOut(fire);
        EXPECT_EQ(fire->meState, KRsequenceStateDone);
        ASSERT_EQ(mpGunner->mShots.size(), 5u) << "five firing ticks of eight";
        EXPECT_EQ(mpGunner->mShots[0].target, mpTarget);
        EXPECT_EQ(mpGunner->mShots[0].firearm, &mCatalog.mStand);
        EXPECT_EQ(mpGun->GetQuantity(), expected);
        EXPECT_EQ(mpGunner->GetPosture(), static_cast<uint32_t>(KRpostureAtGatling));
    }
    EXPECT_TRUE(mpGunner->mSpeech.empty());
    mpGunner->mShots.clear();
    KRSequenceElement* dry = Command(50, mpTarget);
    mpGunner->Hourglass();
    EXPECT_EQ(dry->meState, KRsequenceStateDone) << "an empty gun ends the order at once";
    EXPECT_TRUE(mpGunner->mShots.empty());
    EXPECT_EQ(mpGunner->mSpeech, std::vector<uint16_t>{10}) << "Tobin's jammed remark";
}

TEST_F(HumanGatling, TheBigVehiclesGunFiresEveryTickWithoutAmmunition) {
    TakeGun();
    // An empty stand gun would end the order with the jammed remark. With the big vehicle set, the
    // same command turns into order 153 and this count plays no part.
    mpGun->SetQuantity(0);
    alignas(8) static unsigned char vehicle[8];
    mpEngine->mpBigGattling = reinterpret_cast<KRElementMobile*>(vehicle);
    KRSequenceElement* fire = Command(50, mpTarget);
    ASSERT_EQ(fire->mlstOrders.Count(), 1);
    EXPECT_EQ(fire->mlstOrders[0]->meKind, 153u);
    int ticks = 0;
    for (; ticks < 40 && fire->meState == KRsequenceStateRunning; ++ticks) mpGunner->Hourglass();
    EXPECT_EQ(fire->meState, KRsequenceStateDone);
    // The row has three frames, so the order takes at least three ticks. The shots are compared
    // with the ticks counted, not with a fixed number, and the idle afterwards is 154.
    EXPECT_GE(ticks, 3);
    EXPECT_EQ(mpGunner->mShots.size(), static_cast<size_t>(ticks)) << "it fires on every tick of the order";
    EXPECT_EQ(mpGunner->mShots[0].firearm, &mCatalog.mBig);
    EXPECT_EQ(mpGunner->meIdleAnimation, 154u);
    EXPECT_TRUE(mpGunner->mSpeech.empty());
}

// Struck down at the big vehicle's gun, the gunner falls beside the
// vehicle, which shows on its own again; at the plain gun he falls where
// he stands.
TEST_F(HumanGatling, StruckDownAtTheBigVehiclesGunTheGunnerFallsBesideIt) {
    MotionTest::AddRows(*mpGunner->mpSprite, 32, 3);
    TakeGun();
    // No big vehicle is set for this first hit, so the gunner must still be on this spot after the
    // tick that starts his fall.
    const QLGeoPoint2D seat = mpGunner->mpSprite->mPositionMap;
    KRSequenceElement* plain = Command(45, mpTarget);
    ASSERT_EQ(plain->mlstOrders[0]->meKind, 32u);
    mpGunner->Hourglass();
    EXPECT_EQ(mpGunner->mpSprite->mPositionMap, seat);
    RunOut(plain);

    auto* vehicle = new Placed<KRElementMobile>(2);
    mpEngine->marrayElements.InsertLast(vehicle);
    vehicle->mpSprite->SetPositionMap({300, 260});
    vehicle->mbInPlay = 0;
    mpEngine->mpBigGattling = vehicle;
    // The first hit took him out of his posture at the gun, so he is put back before the second.
    mpGunner->SetStates(KRpostureAtGatling, KRactionStateAiming);
    KRSequenceElement* hit = Command(45, mpTarget);
    ASSERT_EQ(hit->mlstOrders[0]->meKind, 32u);
    mpGunner->Hourglass();
    EXPECT_EQ(vehicle->mbInPlay, 1);
    // Ten units to the right of the vehicle at (300, 260), and nowhere near the gun at (200, 200).
    EXPECT_EQ(mpGunner->mpSprite->mPositionMap, QLGeoPoint2D(310, 260));
    EXPECT_EQ(mpGunner->mpSprite->muwDirection, 1);
}

// The gunner steps off to the gun's seat for his facing, measured from
// the gun's foot, not from its drawn corner.
TEST_F(HumanGatling, LeavingTheGunLeavesItWhereTheGunnerStood) {
    // Without a gun nothing happens.
    mpGunner->SetStates(KRpostureAtGatling, KRactionStateAiming);
    mpGunner->StopGattlingUse();
    EXPECT_EQ(mpGunner->GetPosture(), static_cast<uint32_t>(KRpostureAtGatling));
    // The gun's sprite as its file gives it: a hot spot, and a seat point
    // a direction in its standing rows, the one shown facing 3.
    KRSprite& gun = *mpGun->mpSprite;
    MotionTest::AddRows(gun, 0, 1);
    // Each facing gets a seat point of its own, (d, -3d), so the place where the gunner lands
    // tells which facing was looked up.
    for (uint16_t d = 0; d < 16; ++d) gun.GetPoint(0u, static_cast<int16_t>(d)) = QLGeoPoint2D(d, -3.0f * d);
    gun.mHotSpot = QLGeoVector2D(20.0f, 22.0f);
    gun.muwRow = static_cast<uint16_t>(gun.marrayRowOfAnimation[0] + 3);
    gun.ComputePositionAll();
    TakeGun();
    // Turned away from the gun's 3 before leaving. The gun must take over this facing, and the
    // seat must be read for 6; for 3 he would land at (203, 191).
    mpGunner->mpSprite->muwDirection = 6;
    mpGunner->StopGattlingUse();
    EXPECT_EQ(mpGunner->mpGattling, nullptr);
    EXPECT_EQ(mpGun->mbInPlay, 1);
    EXPECT_EQ(mpGun->mpSprite->muwDirection, 6);
    EXPECT_EQ(mpGun->mpSprite->mPositionMap, QLGeoPoint2D(200, 200)) << "the gun stays";
    // The gun's foot at (200, 200) plus the seat point (6, -18). The hot spot of (20, 22) must not
    // enter the sum.
    EXPECT_EQ(mpGunner->mpSprite->mPositionMap, QLGeoPoint2D(206, 182)) << "the seat for facing 6";
    EXPECT_EQ(mpGunner->GetPosture(), static_cast<uint32_t>(KRpostureStanding));
    EXPECT_EQ(mpGunner->meActionState, static_cast<uint32_t>(KRactionStateEmptyHanded));
    EXPECT_EQ(mpGunner->meIdleAnimation, 0u);
}

TEST_F(HumanGatling, AnyCommandButTheGunsLeavesItFirst) {
    TakeGun();
    auto element = std::make_unique<KRSequenceElement>();
    element->AsQuickSequence(1, static_cast<KRcommand>(22), mpGunner, 0, false, 185, false);
    // The masks differ in one bit: with 0x0040 the command may be carried out at the gun. The
    // calls share one element, so the two that must add nothing come before the one that adds
    // order 90.
    EXPECT_TRUE(mpGunner->MakePostureTransition(0x0041, element.get()));
    EXPECT_EQ(element->mlstOrders.Count(), 0) << "a command that may stay at the gun";
    EXPECT_TRUE(mpGunner->MakePostureTransition(0x4001, element.get()));
    EXPECT_EQ(element->mlstOrders.Count(), 0) << "the bit 0x4000 keeps any posture";
    EXPECT_TRUE(mpGunner->MakePostureTransition(0x0001, element.get()));
    ASSERT_EQ(element->mlstOrders.Count(), 1);
    EXPECT_EQ(element->mlstOrders[0]->meKind, 90u);
    // The element now counts on a standing gunner, so whatever is translated after this starts
    // from there.
    EXPECT_EQ(element->meSubjectPosture, static_cast<uint32_t>(KRpostureStanding));
}

TEST_F(HumanGatling, AHitAtTheGunReelsAndMansItAgain) {
    TakeGun();
    KRSequenceElement* hit = Command(47);
    // The translated orders are replaced by the one under test. The gunner's current order pointed
    // at one of them, so it has to be set again to the new order.
    hit->mlstOrders.Destroy();
    hit->InsertOrderAsLast(MotionTest::Order(91));
    mpGunner->mpCurrentOrder = hit->mlstOrders[0];
    mpGunner->Hourglass();
    EXPECT_EQ(mpGun->mbInPlay, 1) << "the gun stands while he reels";
    RunOut(hit);
    EXPECT_EQ(mpGun->mbInPlay, 0);
    EXPECT_EQ(mpGunner->mpGattling, mpGun);
    EXPECT_EQ(mpGunner->GetPosture(), static_cast<uint32_t>(KRpostureAtGatling));
    EXPECT_EQ(mpGunner->meActionState, static_cast<uint32_t>(KRactionStateAiming));
    // Without a gun the order ends at once.
    mpGunner->mpGattling = nullptr;
    KRSequenceElement* again = Command(47);
    again->mlstOrders.Destroy();
    again->InsertOrderAsLast(MotionTest::Order(91));
    mpGunner->mpCurrentOrder = again->mlstOrders[0];
    mpGunner->Hourglass();
    EXPECT_EQ(again->meState, KRsequenceStateDone);
    EXPECT_EQ(mpGunner->GetPosture(), static_cast<uint32_t>(KRpostureStanding));
}

TEST_F(HumanGatling, WaitingAtTheGunCountsItsTicksAndTheIdleTurnsTheGun) {
    TakeGun();
    KRSequenceElement* wait = Command(47);
    wait->mlstOrders.Destroy();
    wait->InsertOrderAsLast(MotionTest::Order(229));
    mpGunner->mpCurrentOrder = wait->mlstOrders[0];
    // The order runs for exactly as many ticks as the counter holds, here four. The limit of 20 in
    // the loop only guards against a wait that never ends.
    mpGunner->mlWaitCounter = 4;
    int ticks = 0;
    while (wait->meState == KRsequenceStateRunning && ticks < 20) {
        mpGunner->Hourglass();
        ++ticks;
    }
    EXPECT_EQ(ticks, 4);
    // With neither an element nor an order left, Execute gets null and plays idle 224, which turns
    // the gunner towards his desired direction.
    mpGunner->mpRunningElement = nullptr;
    mpGunner->mpCurrentOrder = nullptr;
    mpGunner->meIdleAnimation = 224;
    mpGunner->mpSprite->muwDesiredDirection = 9;
    // Sixteen calls, one for each direction there is, leave enough time to reach 9 even at one
    // step a call.
    for (int tick = 0; tick < 16; ++tick) mpGunner->Execute(nullptr);
    EXPECT_EQ(mpGunner->mpSprite->muwDirection, 9);
    EXPECT_EQ(mpGun->mpSprite->muwDirection, 9) << "the gun turns with its gunner";
}

}  // namespace
