// The human layer: its fields, the concussion clock, carrying, doors, the
// priorities and transitions of its commands, their translation into
// orders, and its saved record.
#include <memory>
#include <vector>

#include "LogCapture.h"
#include "PipelineTestSupport.h"
#include "PlacedElement.h"
#include "TestBrainNPC.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/characters/KRElementActorPC.h"
#include "game/objects/KRElementObject.h"
#include "game/spatial/KRDoor.h"
#include "game/objects/KRFirearm.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/spatial/KRTitbitsInterface.h"
#include "game/sprite/KRSprite.h"

namespace {

// A human (or character) of the given type bits that records what the
// human layer tells it.
template <class Base>
class Recording : public Base {
public:
    // Keeps the type bits the base constructor set; the test of a new human's values relies on
    // this to see the base's own 7.
    Recording() = default;
    // Overwrites the type bits after the base constructor has run, so whatever that constructor
    // derived from the type was derived from its own bits, not from the ones passed here.
    explicit Recording(uint32_t type) { this->mulType = type; }
    // This and the next overrides, down to the state loader, answer inertly: no change, no focus,
    // zero. The tests drive the human layer by direct calls and through its commands, never by way
    // of the mouse.
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    int LoadStateFromFile(QLRecordReader&) override { return 0; }

    // Answers from a plain field, so a test can switch immortality on halfway, as the one on
    // deadly shots does between two priorities of the same human.
    bool IsImmortal() const override { return mbImmortal; }
    bool IsDoubleTransporting() const override { return mbDoubleTransporting; }
    // Counts and does not pass the call on to the base. Whatever a test sees change at a death,
    // such as posture 14 or a life of 0, was therefore done outside this method.
    void Kill() override { ++mKills; }
    // Keeps the damage and drops the attacker. An empty list after a blow is meaningful too: the
    // tests of deadly blows expect that no hit is reported.
    void GotHit(uint16_t damage, KRElementActor*, bool) override { mHits.push_back(damage); }
    // Keeps the first argument alone. The tests check it as 3 after a deadly shot and as 10 after
    // a blow from certain characters.
    void HeroSpeaking(uint16_t remark, uint16_t, uint16_t) override { mRemarks.push_back(remark); }

    bool mbImmortal = false;
    bool mbDoubleTransporting = false;
    int mKills = 0;
    std::vector<uint16_t> mHits;
    std::vector<uint16_t> mRemarks;
};
using TestHuman = Recording<KRElementActorHuman>;
// A player character made concrete.
class TestCharacter : public Recording<KRElementActorPC> {
public:
    using Recording<KRElementActorPC>::Recording;
    // A fixed number is enough here: the tests tell characters apart by their type bits and by
    // pointer.
    uint16_t MyNumberIs() const override { return 0; }
};

// Adds nothing to its base. The record tests use it as an element that is neither a character nor
// a horse, so that a reference of the wrong class can be tried.
class TestObject : public KRElementObject {};

// The markers added, as the marker manager is asked for them.
class RecordingTitbits : public KRTitbitsInterface {
public:
    // The element is a borrowed pointer, compared with the expected human and never deleted here.
    struct Added {
        QLGeoPoint3D point;
        KRtitbitKind kind;
        KRElement* element;
        uint16_t value;
    };
    // Records each request without judging it and reports success. The unnamed arguments are
    // dropped, so no test can check them through this recorder.
    bool AddTitbit(const QLGeoPoint3D& point, uint16_t, KRtitbitKind kind, KRElement* element, uint16_t value,
                   KRElementActorPC*, bool, int) override {
        mAdded.push_back({point, kind, element, value});
        return true;
    }
    // Filters by kind and keeps the order of arrival, so stars added by a knockout in the same
    // test don't disturb the damage numbers being checked.
    std::vector<uint16_t> Numbers() const {
        std::vector<uint16_t> values;
        for (const Added& a : mAdded)
            if (a.kind == KRtitbitNumber) values.push_back(a.value);
        return values;
    }
    size_t Stars() const {
        size_t count = 0;
        for (const Added& a : mAdded) count += a.kind == KRtitbitStars ? 1 : 0;
        return count;
    }
    std::vector<Added> mAdded;
};

class KRElementActorHumanTest : public PipelineTest {
protected:
    // The recorder is built after the base has set up. No test hands it to a human or to the
    // engine: constructing it is enough for the human layer to reach it.
    void SetUp() override {
        PipelineTest::SetUp();
        mpTitbits = std::make_unique<RecordingTitbits>();
    }
    // Undoes the set-up in reverse, so the recorder is gone before the base layer takes its own
    // state down.
    void TearDown() override {
        mpTitbits.reset();
        PipelineTest::TearDown();
    }

    // Builds an element with the given type bits and enters it in the engine's list, where code
    // that searches the elements can find it. No test deletes the pointer it gets back. T needs a
    // constructor that takes the type bits.
    template <class T = TestHuman>
    T* Make(uint32_t type = KRelementTypeHuman) {
        auto* element = new T(type);
        mpEngine->marrayElements.InsertLast(element);
        return element;
    }

    // A command of the human with damage p1 from `source`, handed over in
    // the human's current posture.
    std::unique_ptr<KRSequenceElement> Command(KRElementActorHuman* human, uint32_t command, uint16_t p1 = 0,
                                               KRElement* source = nullptr) {
        // The zeros after p1 are the further parameters of the physics operation. Tests that need
        // them, such as those of the blast, build their element themselves.
        auto element = std::make_unique<KRSequenceElement>();
        element->AsPhysicsOperation(1, static_cast<KRcommand>(command), human, QLGeoPoint2D(0.0f, 0.0f), source, p1, 0,
                                    0, 0);
        // Posture and action state are copied now, not looked up later. A test must therefore set
        // both on the human before it calls this helper, or the element would carry the old ones.
        element->meSubjectPosture = human->GetPosture();
        element->meSubjectActionState = human->meActionState;
        return element;
    }

    // Lists the kinds from the first order to the last, so comparing with a vector checks the
    // sequence as well: {85, 36} is not the same as {36, 85}.
    static std::vector<uint32_t> Kinds(const KRSequenceElement& element) {
        std::vector<uint32_t> kinds;
        for (const KROrder* order : element.mlstOrders) kinds.push_back(order->meKind);
        return kinds;
    }

    // Sets the map point first and then has the sprite compute its positions, so that directions
    // and distances measured afterwards rest on the new point.
    static void Place(KRElement* element, float x, float y) {
        element->mpSprite->SetPositionMap(QLGeoPoint2D(x, y));
        element->mpSprite->ComputePositionAll();
    }

    // Owned by the fixture and fresh for each test. Tests that loop over cases clear its list
    // themselves where they count markers per case.
    std::unique_ptr<RecordingTitbits> mpTitbits;
};

// --- data and concussion -----------------------------------------------------------

TEST_F(KRElementActorHumanTest, ANewHumanStartsWithItsTableOfValues) {
    TestHuman* human = Make();
    // Lives on the stack and is not entered in the engine. It is needed beside the first human
    // because that one had its type bits replaced.
    TestHuman plain;  // the constructor's own type bits
    EXPECT_EQ(plain.mulType, 7u);
    EXPECT_EQ(human->mswLifePoints, 666);
    EXPECT_EQ(human->muwConcussionHealing, 4);
    EXPECT_EQ(human->mbHorseUseEnabled, 1);
    EXPECT_EQ(human->mbHulkFading, 1);
    EXPECT_FLOAT_EQ(human->mfHulkDuration, 1.0f);
    EXPECT_FLOAT_EQ(human->mpSprite->mfRadius, 4.0f);
    EXPECT_FLOAT_EQ(human->mpSprite->mfNominalRadius, 4.0f);
    // The expected range and inner radius come from the same SetForce call with radius 4, so this
    // test fixes the two inputs and leaves the formula to the repulsive point.
    KRRepulsivePoint expected;
    expected.SetForce(4.0f, 15.0f);
    EXPECT_FLOAT_EQ(human->mrepulsivePoint.mfRange, expected.mfRange);
    EXPECT_FLOAT_EQ(human->mrepulsivePoint.mfInnerRadius, expected.mfInnerRadius);
    EXPECT_EQ(human->mpHorse, nullptr);
    EXPECT_EQ(human->mpGattling, nullptr);
    EXPECT_EQ(human->mpCarrier, nullptr);
}

// Stored levels lie between 0 and 300, and the floor rises to 30 for a body in posture 6 or in
// action state 6.
TEST_F(KRElementActorHumanTest, ConcussionIsClampedAndACarriedBodyKeepsItsFloor) {
    struct Case {
        uint16_t level;
        uint32_t posture, actionState;
        uint16_t stored;
    };
    // Rows give level, posture, action state and stored level. 301 is cut to 300. 0x8000 and
    // 0xFFFF are negative when read as signed 16 bits and become 0. With the floor of 30, levels
    // 10 and 29 are raised to it, while 45 passes unchanged.
    const Case cases[] = {
        {301, 0, 0, 300}, {0xFFFF, 0, 0, 0}, {0x8000, 0, 0, 0}, {40, 0, 0, 40},
        {10, 6, 0, 30},   {10, 2, 6, 30},    {29, 6, 0, 30},    {45, 6, 0, 45},
    };
    for (const Case& c : cases) {
        // A new human for each row, since the first row's 300 also knocks its human out and would
        // affect the rows after it.
        TestHuman* human = Make();
        human->mpSprite->mulPosture = c.posture;
        human->meActionState = c.actionState;
        human->SetConcussionOfTheBrain(c.level, false);
        EXPECT_EQ(human->muwConcussion, c.stored) << c.level << " in posture " << c.posture;
    }
}

TEST_F(KRElementActorHumanTest, SeventyKnocksOutWithStarsThoughTheForecastWantsMore) {
    TestHuman* human = Make();
    // 69 is one below the knockout level. It also makes the two forecasts easy to follow: 69 + 1 =
    // 70 is not yet enough for a forecast, 69 + 2 = 71 is.
    human->SetConcussionOfTheBrain(69, false);
    EXPECT_EQ(human->mbUnconscious, 0);
    EXPECT_EQ(mpTitbits->Stars(), 0u);
    EXPECT_FALSE(human->WillLoseConsciousnessFrom(1)) << "a sum of exactly 70";
    EXPECT_TRUE(human->WillLoseConsciousnessFrom(2));
    // The setter itself knocks out at 70, the very sum the forecast above still denied, and adds
    // one star marker tied to this human.
    human->SetConcussionOfTheBrain(70, false);
    EXPECT_EQ(human->mbUnconscious, 1);
    ASSERT_EQ(mpTitbits->Stars(), 1u);
    EXPECT_EQ(mpTitbits->mAdded.back().element, human);
    EXPECT_TRUE(human->IsConcussed());
    // The countdown equals the stored concussion level.
    EXPECT_EQ(human->GetStunCountdown(), 70);
    // A forecast is about losing consciousness, so it is false for someone who has none left to
    // lose, however large the blow.
    EXPECT_FALSE(human->WillLoseConsciousnessFrom(200)) << "already out";
}

TEST_F(KRElementActorHumanTest, AnUnconsciousHumanWakesAt29UnlessCarriedOrLyingAsABody) {
    struct Case {
        uint32_t idle;
        uint16_t level;
        bool wakes;
        uint16_t stored;
    };
    // Rows give idle animation, new level, whether the human wakes, and the stored level. With
    // idle 211 the border lies between 29 and 30. With 139, 108, 272 or 243 even a level of 0 is
    // raised to 30 and the human stays out.
    const Case cases[] = {{211, 20, true, 20}, {211, 29, true, 29}, {211, 30, false, 30}, {139, 20, false, 30},
                          {108, 5, false, 30}, {272, 0, false, 30}, {243, 29, false, 30}};
    for (const Case& c : cases) {
        TestHuman* human = Make();
        // 100 is above the knockout level of 70, so the second call meets a human that is already
        // unconscious and tests waking.
        human->SetConcussionOfTheBrain(100, false);
        // Set after the knockout, so that nothing done during it can replace the idle animation
        // under test.
        human->meIdleAnimation = c.idle;
        human->SetConcussionOfTheBrain(c.level, false);
        EXPECT_EQ(human->mbUnconscious == 0, c.wakes) << c.idle << " at " << c.level;
        EXPECT_EQ(human->muwConcussion, c.stored) << c.idle << " at " << c.level;
    }
}

TEST_F(KRElementActorHumanTest, HealingFallsOnceEvery64TicksByTheRate) {
    struct Case {
        uint16_t rate, fall;
    };
    // Pairs of rate and fall. The fall is a quarter of the rate, rounded down, but at least 1
    // unless the rate is 0: 7 gives 1, 8 gives 2, and 1 still gives 1.
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{3, 1}, Case{4, 1}, Case{7, 1}, Case{8, 2}}) {
        TestHuman* human = Make();
        human->muwConcussionHealing = c.rate;
        // Written straight to the field, past the setter. 60 is below the knockout level, so the
        // human heals while conscious.
        human->muwConcussion = 60;
        // Ticks 1 to 128 hold two healings, hence twice the fall: rate 8 ends at 60 - 2 * 2 = 56.
        // The engine's tick must advance along with the calls, because healing is timed by it.
        for (uint32_t tick = 1; tick <= 128; ++tick) {
            mpEngine->mulTick = tick;
            ASSERT_TRUE(human->Hourglass());
        }
        EXPECT_EQ(human->muwConcussion, 60 - 2 * c.fall) << "rate " << c.rate;
    }
}

TEST_F(KRElementActorHumanTest, ACarriedBodyHealsNoLowerThan30) {
    TestHuman* human = Make();
    human->muwConcussionHealing = 40;  // 10 a healing
    human->SetConcussionOfTheBrain(120, false);
    human->SetPosture(static_cast<KRposture>(6));
    // Twenty healings of 10 would take off 200, more than the 120 there is. The level reaches 30
    // after nine of them and the remaining ones leave it there. As waking needs 29 or less, the
    // body stays unconscious.
    for (uint32_t tick = 1; tick <= 64 * 20; ++tick) {
        mpEngine->mulTick = tick;
        human->Hourglass();
    }
    EXPECT_EQ(human->muwConcussion, 30);
    EXPECT_EQ(human->mbUnconscious, 1);
}

TEST_F(KRElementActorHumanTest, AnUnconsciousHumanWithoutOrderOrIdleLiesDown) {
    TestHuman* human = Make();
    // Sets the flag alone, past the setter, so the idle animation is still 0 when the clock runs
    // and the clock has to supply one.
    human->mbUnconscious = 1;
    human->Hourglass();
    EXPECT_EQ(human->meIdleAnimation, 211u);
    human->meIdleAnimation = 16;
    human->Hourglass();
    EXPECT_EQ(human->meIdleAnimation, 16u) << "only an idle animation of 0 is replaced";
}

TEST_F(KRElementActorHumanTest, StarsShowOverLyingAndHitActionsAndCarriedButNotAsABody) {
    TestHuman* human = Make();
    // These animations allow stars whatever the action state; the three tried next depend on it.
    for (uint32_t action : {26u, 84u, 99u, 211u, 243u, 266u, 271u}) {
        human->meIdleAnimation = action;
        EXPECT_TRUE(human->CanHaveUnconsciousStars()) << action;
    }
    // The same three animations are given to a body when it is picked up. Stars show over them in
    // action state 0 but not in state 6.
    for (uint32_t action : {108u, 109u, 110u}) {
        human->meIdleAnimation = action;
        human->meActionState = 0;
        EXPECT_TRUE(human->CanHaveUnconsciousStars()) << action;
        human->meActionState = 6;
        EXPECT_FALSE(human->CanHaveUnconsciousStars()) << action << " as a body";
    }
    human->meIdleAnimation = 211;
    KROrder order;
    order.meKind = 3;
    human->mpCurrentOrder = &order;
    EXPECT_FALSE(human->CanHaveUnconsciousStars()) << "the order's kind is the current action";
    // The order is a local and the human stays in the engine's list after this test body ends, so
    // the pointer must be cleared before the order goes out of scope.
    human->mpCurrentOrder = nullptr;
}

// --- carrying, doors, menace --------------------------------------------------------

TEST_F(KRElementActorHumanTest, PickedUpTheBodyTakesTheCarriersHold) {
    struct Case {
        uint32_t carrierType;
        bool doubleTransporting;
        uint32_t idle;
    };
    // The hold depends on the carrier's type first: KRelementTypeBrannock gives 108 even with a
    // double load. For KRelementTypeQuintaro a double load gives 110 and a single one 109.
    for (const Case& c : {Case{KRelementTypeBrannock, true, 108}, Case{KRelementTypeQuintaro, true, 110},
                          Case{KRelementTypeQuintaro, false, 109}}) {
        TestHuman* body = Make();
        auto* carrier = Make<TestCharacter>(c.carrierType);
        carrier->mbDoubleTransporting = c.doubleTransporting;
        // Raised beforehand, so that the pick-up can be seen to clear it.
        body->mbBodyBlocksDoor = 1;
        body->SetCarrier(carrier);
        EXPECT_EQ(body->GetPosture(), 6u);
        EXPECT_EQ(body->mpCarrier, carrier);
        EXPECT_EQ(body->mbBodyBlocksDoor, 0);
        EXPECT_EQ(body->meIdleAnimation, c.idle);
    }
}

TEST_F(KRElementActorHumanTest, PutDownTheBodyLiesByItsLifeAndState) {
    struct Case {
        int16_t life;
        uint32_t actionState;
        uint32_t posture, state, idle;
    };
    // Rows give life and action state, then the expected posture, state and idle animation. A life
    // of 0 or less wins over the state: posture 14, idle 210. A living body in state 6 keeps that
    // state and lies with idle 139; in another state it drops to state 0 with idle 211.
    for (const Case& c : {Case{0, 0, 14, 0, 210}, Case{-5, 6, 14, 0, 210}, Case{10, 6, 2, 6, 139},
                          Case{10, 1, 2, 0, 211}}) {
        TestHuman* body = Make();
        auto* carrier = Make<TestCharacter>(KRelementTypeTobin);
        carrier->mpSprite->muwDirection = 5;
        body->SetCarrier(carrier);
        // Life and state are set between pick-up and put-down, so the put-down decides on exactly
        // these values and not on what the pick-up left behind.
        body->mswLifePoints = c.life;
        body->meActionState = c.actionState;
        body->SetCarrier(nullptr);
        EXPECT_EQ(body->GetPosture(), c.posture) << c.life;
        EXPECT_EQ(body->meActionState, c.state) << c.life;
        EXPECT_EQ(body->meIdleAnimation, c.idle) << c.life;
        EXPECT_EQ(body->mpCarrier, nullptr);
        // The body is put down to face the way its carrier faces.
        EXPECT_EQ(body->mpSprite->muwDesiredDirection, 5);
    }
    TestHuman* turned = Make();
    auto* carrier = Make<TestCharacter>(KRelementTypeQuintaro);
    carrier->mbDoubleTransporting = true;
    // Chosen to cross the end of the 16 directions: 14 + 3 = 17, which wraps to 1. Direction and
    // desired direction are both set, so the body does not turn any further.
    carrier->mpSprite->muwDirection = 14;
    turned->SetCarrier(carrier);
    turned->SetCarrier(nullptr);
    EXPECT_EQ(turned->mpSprite->muwDirection, 1) << "dropped off a double load: turned by 3";
    EXPECT_EQ(turned->mpSprite->muwDesiredDirection, 1);
}

TEST_F(KRElementActorHumanTest, ABodyBlocksADoorOnlyWhereOneWouldBeBlocked) {
    TestHuman* human = Make();
    human->DisableAnticollisionIffBlockingDoor();
    EXPECT_EQ(human->mbBodyBlocksDoor, 0) << "no grid";

    // Constructing the grid is enough for the human to find it, which is why the call before this
    // line is the one that meets no grid.
    KRFastFindGrid grid;
    human->DisableAnticollisionIffBlockingDoor();
    EXPECT_EQ(human->mbBodyBlocksDoor, 0) << "no doors";

    auto* door = new KRDoor;
    grid.mArrayDoors.InsertLast(door);
    auto* sector = new KRSectorBuilding;
    // Sectors are looked up by their number as index, so the array needs one place more than the
    // number of the sector stored in it.
    grid.mArraySectors.Resize(sector->mswNumber + 1);
    grid.mArraySectors[sector->mswNumber] = sector;
    door->mpFirstSector = sector;
    door->mFirstPoint = QLGeoPoint2D(100.0f, 100.0f);
    // The human has to stand in a sector the door leads to; the distance to the door is then what
    // decides the calls below.
    human->mpSprite->mpSector = sector;
    Place(human, 130.0f, 100.0f);
    human->DisableAnticollisionIffBlockingDoor();
    EXPECT_EQ(human->mbBodyBlocksDoor, 0) << "too far";
    // 10 across and 5 up from the door's point is close enough, while 30 across was not.
    Place(human, 110.0f, 95.0f);
    human->DisableAnticollisionIffBlockingDoor();
    EXPECT_EQ(human->mbBodyBlocksDoor, 1);
    // The same far point that gave 0 before now leaves the flag at 1: this call can raise the flag
    // but does not lower it. Picking the body up is what clears it.
    Place(human, 130.0f, 100.0f);
    human->DisableAnticollisionIffBlockingDoor();
    EXPECT_EQ(human->mbBodyBlocksDoor, 1) << "a flag set stays";
    // The grid is local to this test but the human is not, so the sprite must not keep pointing at
    // a sector that belonged to the grid.
    human->mpSprite->mpSector = nullptr;
}

TEST_F(KRElementActorHumanTest, OnlyAnIdleOrWalkingHumanFacingTheOtherIsDangerous) {
    TestHuman* menacer = Make();
    TestHuman* other = Make();
    Place(menacer, 100.0f, 100.0f);
    Place(other, 100.0f, 50.0f);  // up the screen: direction 0
    // Directions count 16 steps clockwise from up, so 0 looks straight at the other human and 8
    // straight away from it.
    menacer->mpSprite->muwDirection = 0;
    menacer->meIdleAnimation = 27;
    EXPECT_TRUE(menacer->IsDangerousAsMenacer(other));
    menacer->mpSprite->muwDirection = 8;
    EXPECT_FALSE(menacer->IsDangerousAsMenacer(other)) << "turned away";
    menacer->mpSprite->muwDirection = 0;
    // Facing alone is not enough: the direction is right again here, and the lying animation by
    // itself makes the answer false.
    menacer->meIdleAnimation = 211;
    EXPECT_FALSE(menacer->IsDangerousAsMenacer(other)) << "lying";
}

TEST_F(KRElementActorHumanTest, InMotionWhileItsGoalIsElsewhereAndSet) {
    TestHuman* human = Make();
    Place(human, 10.0f, 10.0f);
    // A goal at the origin counts as no goal. Without that rule a human at (10, 10) would seem to
    // be on its way to (0, 0).
    human->mpSprite->mGoalMap = QLGeoPoint2D(0.0f, 0.0f);
    EXPECT_FALSE(human->IsInMotion());
    human->mpSprite->mGoalMap = QLGeoPoint2D(10.0f, 10.0f);
    EXPECT_FALSE(human->IsInMotion());
    human->mpSprite->mGoalMap = QLGeoPoint2D(20.0f, 10.0f);
    EXPECT_TRUE(human->IsInMotion());
    EXPECT_TRUE(human->HasUninterruptableWaitAction() == false);
    // A new human's idle animation of 0 can be interrupted; 21 is one that cannot.
    human->meIdleAnimation = 21;
    EXPECT_TRUE(human->HasUninterruptableWaitAction());
}

// --- priorities and transitions -------------------------------------------------------

TEST_F(KRElementActorHumanTest, ThePriorityTableCoversEveryCommand) {
    TestHuman* human = Make();
    // With a life of 50, the two damages tried, 49 and 50, lie on either side of the border where
    // a blow kills.
    human->mswLifePoints = 50;
    for (uint32_t command = 0; command < 256; ++command) {
        for (uint16_t damage : {uint16_t{49}, uint16_t{50}}) {
            // A new element each time, because a priority once decided is returned as it stands
            // and would hide the answer for the next damage.
            auto element = Command(human, command, damage);
            KRpriority expected = -1;
            // This switch lists the human layer's own decisions. A command absent from it must get
            // what the base layer answers, so a new case in the human layer needs its entry here
            // too.
            switch (command) {
                case 44: case 50: case 55: case 56: case 57: case 58: case 61: case 62: case 63: case 64: case 65:
                case 66: case 67: case 68: case 75: case 128: case 169:
                    expected = 8;
                    break;
                case 45: case 46: case 48: case 69:
                    // A blow that leaves some life gets 3, one that takes the last point gets 2.
                    // The commands in the next group start from 5 but share the 2 for a kill.
                    expected = damage < 50 ? 3 : 2;
                    break;
                case 47: case 49:
                    expected = damage < 50 ? 5 : 2;
                    break;
                case 51: case 52: case 53: case 54:
                    expected = 0;
                    break;
                case 59:
                    expected = 2;
                    break;
                case 60:
                    expected = 3;
                    break;
                case 170:
                    expected = 4;
                    break;
                default:
                    // The qualified call skips the human's override and asks the base layer
                    // directly, so this table need not repeat the base's values.
                    expected = human->KRElementActor::DeterminePriority(element.get());
                    break;
            }
            EXPECT_EQ(human->DeterminePriority(element.get()), expected) << "command " << command << " " << damage;
        }
    }
    auto decided = Command(human, 45, 100);
    decided->mePriority = 7;
    EXPECT_EQ(human->DeterminePriority(decided.get()), 7) << "a decided priority stays";
}

TEST_F(KRElementActorHumanTest, AShotThatKillsSpeaksToTheHeroUnlessItCannotKill) {
    TestHuman* human = Make();
    human->mswLifePoints = 10;
    auto* hero = Make<TestCharacter>(KRelementTypePellam);
    // Damage equal to the life left already counts as a kill. The remark to the shooter is a side
    // effect of determining the priority: nothing has been translated or has hurt anyone yet.
    EXPECT_EQ(human->DeterminePriority(Command(human, 47, 10, hero).get()), 2);
    EXPECT_EQ(hero->mRemarks, (std::vector<uint16_t>{3}));
    // A dart takes a single point from the 10, whatever the value of the constant, so it is ranked
    // as a shot that is survived.
    EXPECT_EQ(human->DeterminePriority(Command(human, 47, KRElementActorHuman::kDartDamage, hero).get()), 5);
    // An immortal human can't be killed even by 1000, so the priority stays at 5 and the hero
    // hears no second remark.
    human->mbImmortal = true;
    EXPECT_EQ(human->DeterminePriority(Command(human, 49, 1000, hero).get()), 5);
    EXPECT_EQ(hero->mRemarks.size(), 1u);
}

TEST_F(KRElementActorHumanTest, TheTransitionFlagTableCoversEveryCommand) {
    TestHuman* human = Make();
    // A filler put into the three outputs beforehand. Finding it afterwards shows that the human
    // layer left that output alone, which a filler of 0 could not tell from a written 0.
    constexpr uint16_t kKept = 0x0BAD;
    struct Flags {
        uint16_t action, posture, finalAction;
        bool operator==(const Flags&) const = default;
    };
    // Two postures are needed because command 63 writes its posture flags for posture 0 but leaves
    // them alone for posture 5.
    for (uint32_t posture : {0u, 5u}) {
        human->mpSprite->mulPosture = posture;
        for (uint32_t command = 0; command < 256; ++command) {
            auto element = Command(human, command);
            Flags expected{kKept, kKept, kKept};
            switch (command) {
                case 44: case 51: case 56: case 66: case 67: case 68: case 128: case 169:
                    expected = {0x2001, 0x4001, kKept};
                    break;
                case 45: case 46: case 47: case 48: case 49: case 53: case 54: case 59: case 60: case 69: case 170:
                    expected = {kKept, 0x4319, kKept};
                    break;
                case 50:
                    expected = {kKept, 0x4059, 0x8080};
                    break;
                case 52:
                    expected = {0x2001, kKept, kKept};
                    break;
                case 61:
                    expected = {0x2001, 0x4041, kKept};
                    break;
                case 63:
                    expected = {0x2001, posture == 5 ? kKept : uint16_t{0x4001}, kKept};
                    break;
                case 55: case 57: case 62: case 64: case 65:
                    break;
                case 75:
                    expected = {kKept, kKept, 0x8200};
                    break;
                default:
                    // The base layer fills the expectation, starting from the same filler, so
                    // outputs it leaves untouched compare equal as well.
                    human->KRElementActor::GetTransitionFlags(element.get(), expected.action, expected.posture,
                                                              expected.finalAction);
                    break;
            }
            Flags got{kKept, kKept, kKept};
            human->GetTransitionFlags(element.get(), got.action, got.posture, got.finalAction);
            EXPECT_TRUE(got == expected) << "command " << command << " in posture " << posture;
        }
    }
}

TEST_F(KRElementActorHumanTest, PostureTransitionsStandTheHumanUpWhenTheCommandNeedsIt) {
    struct Case {
        uint32_t posture;
        uint16_t flags;
        bool accepted;
        std::vector<uint32_t> kinds;
        uint32_t subjectPosture;
    };
    // Rows give posture, flags, acceptance, orders and the resulting subject posture. Bit 0x0001
    // asks for standing: posture 5 then gets order 85, posture 11 order 43, or 269 with 0x0400.
    // Bits such as 0x4000 or 0x0200 for posture 5 and 0x0002 for posture 11 waive it. Postures 4
    // and 9 have no order for standing up, so the request is refused unless waived.
    const Case cases[] = {
        {5, 0x0001, true, {85}, 0},   {5, 0x4001, true, {}, 5},   {5, 0x0201, true, {}, 5},
        {5, 0x0100, true, {}, 5},     {11, 0x0001, true, {43}, 0}, {11, 0x0401, true, {269}, 0},
        {11, 0x0003, true, {}, 11},   {4, 0x0001, false, {}, 4},  {9, 0x0001, false, {}, 9},
        {4, 0x0101, true, {}, 4},     {9, 0x4001, true, {}, 9},   {4, 0x0000, true, {}, 4},
    };
    for (const Case& c : cases) {
        TestHuman* human = Make();
        human->mpSprite->mulPosture = c.posture;
        auto element = Command(human, 44);
        EXPECT_EQ(human->MakePostureTransition(c.flags, element.get()), c.accepted) << c.posture << " " << c.flags;
        EXPECT_EQ(Kinds(*element), c.kinds) << c.posture << " " << c.flags;
        // When an order is added, the element's subject posture moves to 0 at once, so that what
        // is planned next starts from standing. The human's own posture is not what is checked
        // here.
        EXPECT_EQ(element->meSubjectPosture, c.subjectPosture) << c.posture << " " << c.flags;
        if (!element->mlstOrders.IsEmpty()) { EXPECT_EQ(element->mlstOrders[0]->mbFirstTick, 0); }
    }
}

TEST_F(KRElementActorHumanTest, AScatterWeaponFiredAtAPointAimsSixteenHigher) {
    KRFirearm rifle;
    KRFirearm shotgun;
    // A dispersion above 0 is what sets this one apart from the other firearm, which keeps its
    // constructed value.
    shotgun.mswDispersion = 3;
    // The cast gives the list a single element type; a bare nullptr beside two firearm pointers
    // would not compile.
    for (KRFirearm* firearm : {static_cast<KRFirearm*>(nullptr), &rifle, &shotgun}) {
        TestHuman* human = Make();
        human->mpFirearm = firearm;
        auto element = Command(human, 50);
        element->mPoint = QLGeoPoint2D(100.0f, 200.0f);
        human->Translate(element.get(), KRcommandTranslateOwn);
        ASSERT_FALSE(element->mlstOrders.IsEmpty());
        // The raise goes into both y and z: the point (100, 200) becomes the aim (100, 216, 16).
        // With the first firearm, or with none, it stays at (100, 200, 0).
        const float raise = firearm == &shotgun ? 16.0f : 0.0f;
        const QLGeoVector3D& aim = element->mlstOrders[0]->mVector3D;
        EXPECT_FLOAT_EQ(aim.x, 100.0f);
        EXPECT_FLOAT_EQ(aim.y, 200.0f + raise);
        EXPECT_FLOAT_EQ(aim.z, raise);
    }
}

TEST_F(KRElementActorHumanTest, ACrouchedHumanGivenACommandStandsUpFirst) {
    TestHuman* human = Make();
    TestHuman* target = Make();
    human->SetPosture(static_cast<KRposture>(5));
    // Goes through the manager instead of calling the human directly, so choosing the priority,
    // the transition and the translation run as one chain. The manager takes the element over; the
    // test does not delete it.
    auto* element = new KRSequenceElement;
    element->AsInteraction(1, static_cast<KRcommand>(44), human, target, 0, 0, 0);
    mpManager->LaunchSequenceElement(element);
    mpManager->Hourglass();
    ASSERT_EQ(human->mpRunningElement, element);
    // Both orders sit in the one element, standing up before the command's own order. 36 is the
    // order for a target that stands; a target in posture 5 would give 112.
    EXPECT_EQ(Kinds(*element), (std::vector<uint32_t>{85, 36}));
    EXPECT_EQ(element->meSubjectPosture, 0u);
    EXPECT_EQ(element->mePriority, 8);
}

TEST_F(KRElementActorHumanTest, ActionTransitionsPutTheWeaponAwayOrStopComplying) {
    TestHuman* human = Make();
    // Set before the command is built, since the element copies the action state at that moment.
    human->meActionState = 3;
    auto complying = Command(human, 44);
    EXPECT_TRUE(human->MakeActionTransition(0x0001, complying.get()));
    EXPECT_EQ(Kinds(*complying), (std::vector<uint32_t>{23}));
    EXPECT_EQ(complying->meSubjectActionState, 0u);
    auto untouched = Command(human, 44);
    // Without bit 0x0001 nothing is added and the element keeps action state 3, but the call still
    // succeeds: a transition that isn't needed is no refusal.
    EXPECT_TRUE(human->MakeActionTransition(0x0002, untouched.get()));
    EXPECT_TRUE(untouched->mlstOrders.IsEmpty());
    EXPECT_EQ(untouched->meSubjectActionState, 3u);

    human->meActionState = 4;
    struct Case {
        uint32_t command;
        uint16_t flags;
        uint32_t posture;
        bool putAway;
    };
    // The first row is the one that goes to state 0. Each later row changes one thing, and each
    // change is enough to keep state 4: command 58, the extra bit 0x0002, bit 0x0004 in place of
    // 0x0001, or posture 5.
    for (const Case& c : {Case{44, 0x0001, 0, true}, Case{58, 0x0001, 0, false}, Case{44, 0x0003, 0, false},
                          Case{44, 0x0004, 0, false}, Case{44, 0x0001, 5, false}}) {
        human->mpSprite->mulPosture = c.posture;
        auto element = Command(human, c.command);
        EXPECT_TRUE(human->MakeActionTransition(c.flags, element.get()));
        EXPECT_EQ(element->meSubjectActionState, c.putAway ? 0u : 4u) << c.command << " " << c.flags;
    }
}

// --- translation ------------------------------------------------------------------------

TEST_F(KRElementActorHumanTest, ABlowOfNothingFromNobodyDoesNothing) {
    TestHuman* human = Make();
    // Both halves matter: damage 0 and no source. With a source, the same blow of 0 gives an
    // order, a number and a reported hit, as the next test shows.
    auto element = Command(human, 45, 0);
    human->Translate(element.get(), KRcommandTranslateOwn);
    EXPECT_TRUE(element->mlstOrders.IsEmpty());
    EXPECT_TRUE(mpTitbits->mAdded.empty());
    EXPECT_EQ(human->mswLifePoints, 666);
}

TEST_F(KRElementActorHumanTest, ABlowFromSomeoneHurtsAndFacesThem) {
    TestHuman* human = Make();
    TestHuman* striker = Make();
    Place(human, 100.0f, 100.0f);
    Place(striker, 140.0f, 100.0f);  // to the right: direction 4
    auto element = Command(human, 45, 0, striker);
    human->Translate(element.get(), KRcommandTranslateOwn);
    EXPECT_EQ(Kinds(*element), (std::vector<uint32_t>{32}));
    EXPECT_EQ(element->mlstOrders[0]->mbFirstTick, 0);
    // The blow of 0 still shows its number, and the number is 0.
    EXPECT_EQ(mpTitbits->Numbers(), (std::vector<uint16_t>{0}));
    EXPECT_EQ(mpTitbits->mAdded[0].element, human);
    // The marker's point is an offset from its element and not a place on the map: the human
    // stands at y = 100, yet the point's y is -50.
    EXPECT_FLOAT_EQ(mpTitbits->mAdded[0].point.y, -50.0f);
    EXPECT_FLOAT_EQ(mpTitbits->mAdded[0].point.z, 1.0f);
    EXPECT_EQ(human->mpSprite->muwDesiredDirection, 4);
    EXPECT_EQ(human->mHits, (std::vector<uint16_t>{0}));

    auto brannock = Make<TestCharacter>(KRelementTypeBrannock);
    auto hard = Command(human, 45, 66, brannock);
    human->Translate(hard.get(), KRcommandTranslateOwn);
    // 666 - 66 = 600; the earlier blow of 0 took nothing.
    EXPECT_EQ(human->mswLifePoints, 600);
    EXPECT_EQ(brannock->mRemarks, (std::vector<uint16_t>{10}));
}

TEST_F(KRElementActorHumanTest, ABlowOfTheLifeLeftKillsAndShowsNoMore) {
    struct Case {
        uint16_t command, damage;
        uint32_t posture;
        std::vector<uint32_t> kinds;
    };
    // Rows give command, damage, posture and orders. The deadly order is 33, also for posture 5,
    // but 227 for posture 4. In posture 2 there is no order at all.
    const Case cases[] = {{45, 40, 0, {33}},  {48, 90, 5, {33}},  {46, 40, 0, {33}},
                          {45, 40, 4, {227}}, {46, 50, 4, {227}}, {45, 40, 2, {}}};
    for (const Case& c : cases) {
        TestHuman* human = Make();
        human->mswLifePoints = 40;
        human->mpSprite->mulPosture = c.posture;
        mpTitbits->mAdded.clear();
        auto element = Command(human, c.command, c.damage);
        element->mbOptionA = 1;  // the death is excused
        human->Translate(element.get(), KRcommandTranslateOwn);
        EXPECT_EQ(human->mswLifePoints, 0) << c.command;
        // The number shown is the life really taken: a blow of 90 against a life of 40 shows 40,
        // and the life stops at 0 instead of going negative.
        EXPECT_EQ(mpTitbits->Numbers(), (std::vector<uint16_t>{40})) << c.command;
        EXPECT_EQ(Kinds(*element), c.kinds) << c.command << " in posture " << c.posture;
        EXPECT_TRUE(human->mHits.empty());
        // The option on the element is passed on to the human by commands 45 and 48, but not by
        // 46.
        EXPECT_EQ(human->mbDeathExcused, c.command == 46 ? 0 : 1) << c.command;
    }
    TestHuman* lying = Make();
    lying->mswLifePoints = 5;
    lying->mpSprite->mulPosture = 2;
    // 3 + 8 = 11: the body ends up turned right about. As posture 2 gives no order that could
    // finish the death later, the kill, the new posture and the cleared action state happen during
    // the translation.
    lying->mpSprite->muwDirection = 3;
    lying->meActionState = 6;
    auto element = Command(lying, 45, 5);
    lying->Translate(element.get(), KRcommandTranslateOwn);
    EXPECT_EQ(lying->mKills, 1);
    EXPECT_EQ(lying->GetPosture(), 14u);
    EXPECT_EQ(lying->meActionState, 0u);
    EXPECT_EQ(lying->mpSprite->muwDirection, 11);
}

TEST_F(KRElementActorHumanTest, AStrikeHurtsACharacterWithItsOwnOrder) {
    auto* character = Make<TestCharacter>(KRelementTypeTobin);
    auto* ysolde = Make<TestCharacter>(KRelementTypeYsolde);
    auto element = Command(character, 46, 6, ysolde);
    character->Translate(element.get(), KRcommandTranslateOwn);
    // A character plays 30 for a strike it survives; another human plays 32 for the same damage.
    EXPECT_EQ(Kinds(*element), (std::vector<uint32_t>{30}));
    EXPECT_EQ(ysolde->mRemarks, (std::vector<uint16_t>{10}));
    EXPECT_EQ(character->mHits, (std::vector<uint16_t>{6}));
    TestHuman* other = Make();
    auto plain = Command(other, 46, 6);
    other->Translate(plain.get(), KRcommandTranslateOwn);
    EXPECT_EQ(Kinds(*plain), (std::vector<uint32_t>{32}));
    // Even with a source, a strike of 0 is ignored. This sets command 46 apart from 45, where a
    // blow of 0 from someone still has effects.
    auto nothing = Command(other, 46, 0, ysolde);
    other->Translate(nothing.get(), KRcommandTranslateOwn);
    EXPECT_TRUE(nothing->mlstOrders.IsEmpty()) << "a strike of 0 does nothing";
}

TEST_F(KRElementActorHumanTest, TheDartTakesOneLifePointAndOnlyMarksTheImmortal) {
    TestHuman* human = Make();
    // With one point left the dart is deadly, which shows that the amount taken is 1 and not the
    // value of the constant.
    human->mswLifePoints = 1;
    auto dart = Command(human, 47, KRElementActorHuman::kDartDamage);
    human->Translate(dart.get(), KRcommandTranslateOwn);
    EXPECT_EQ(human->mswLifePoints, 0);
    EXPECT_EQ(Kinds(*dart), (std::vector<uint32_t>{33}));
    EXPECT_EQ(mpTitbits->Numbers(), (std::vector<uint16_t>{1}));

    TestHuman* immortal = Make();
    // The immortal keeps its point and plays the order for a survived shot, yet the number 1 is
    // still shown.
    immortal->mbImmortal = true;
    immortal->mswLifePoints = 1;
    mpTitbits->mAdded.clear();
    auto again = Command(immortal, 47, KRElementActorHuman::kDartDamage);
    again->mPoint = QLGeoPoint2D(12.0f, 34.0f);
    immortal->Translate(again.get(), KRcommandTranslateOwn);
    EXPECT_EQ(immortal->mswLifePoints, 1);
    EXPECT_EQ(mpTitbits->Numbers(), (std::vector<uint16_t>{1}));
    ASSERT_EQ(Kinds(*again), (std::vector<uint32_t>{25}));
    // The order carries the shot's point along unchanged.
    EXPECT_EQ(again->mlstOrders[0]->mPoint, QLGeoPoint2D(12.0f, 34.0f));
}

TEST_F(KRElementActorHumanTest, AShotPlaysByThePostureAtInstruct) {
    struct Case {
        uint32_t posture;
        uint8_t unconscious;
        uint16_t damage;
        std::vector<uint32_t> kinds;
        int16_t life;
    };
    // Rows give posture, unconsciousness, damage, orders and the life left of 100. 0x9000 is
    // negative as a signed 16-bit value: the order is still played but no life is lost. A damage
    // of 200 stops at a life of 0. Posture 1 has no order, although the shot hurts all the same.
    // Posture 9 survives with 226, posture 4 dies with 227.
    const Case cases[] = {
        {0, 0, 10, {25}, 90},  {11, 0, 100, {33}, 0}, {5, 0, 10, {26}, 90},  {2, 1, 10, {266}, 90},
        {6, 0, 200, {33}, 0},  {9, 0, 10, {226}, 90}, {4, 0, 100, {227}, 0}, {0, 0, 0x9000, {25}, 100},
        {1, 0, 10, {}, 90},
    };
    for (const Case& c : cases) {
        TestHuman* human = Make();
        human->mswLifePoints = 100;
        human->mbUnconscious = c.unconscious;
        human->mpSprite->mulPosture = c.posture;
        auto shot = Command(human, 49, c.damage);
        human->Translate(shot.get(), KRcommandTranslateOwn);
        EXPECT_EQ(Kinds(*shot), c.kinds) << "posture " << c.posture;
        EXPECT_EQ(human->mswLifePoints, c.life) << "posture " << c.posture;
    }
}

// An NPC whose mind records what a shot makes it think.
class ShotMindNPC : public Placed<TestBrainNPC> {
public:
    explicit ShotMindNPC(uint32_t type) : Placed<TestBrainNPC>(type) {}
    // Records the stimulus and reports it as handled without asking the base, so no behaviour of
    // the mind mixes with what is checked. Kind and element are copied out because the stimulus
    // itself is only lent for the call.
    bool Think(KRStimulus& stimulus) override {
        mThinks.push_back({stimulus.mulKind, stimulus.mpElement});
        return true;
    }
    void ApplyLiraetoxine(const QLGeoPoint2D& at) override { mPoisonedAt.push_back(at); }
    std::vector<std::pair<uint32_t, KRElement*>> mThinks;
    std::vector<QLGeoPoint2D> mPoisonedAt;
};

// A bullet that leaves an NPC alive makes it think over who shot (kind 32),
// standing or lying; a dart poisons it at the shooter's point too. A shot
// that kills, or one from nobody known, leaves its mind alone.
TEST_F(KRElementActorHumanTest, ASurvivedShotReachesAnNPCsMind) {
    TestHuman* shooter = Make();
    struct Case {
        uint32_t posture;
        uint16_t damage;
        bool fromShooter;
        bool thinks;
        bool poisoned;
    };
    // Rows give posture, damage, whether a shooter is known, and the two expected effects. The 200
    // is more than the life of 100 and kills, so neither effect follows. In the last row the shot
    // is survived, but there is no one to think about.
    const Case cases[] = {
        {0, 10, true, true, false},  {2, 10, true, true, false},   {0, KRElementActorHuman::kDartDamage, true, true, true},
        {0, 200, true, false, false}, {0, 10, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "posture " << c.posture << " damage " << c.damage);
        auto* npc = Make<ShotMindNPC>(KRelementTypeNPC);
        npc->mswLifePoints = 100;
        npc->mpSprite->mulPosture = c.posture;
        auto shot = Command(npc, 47, c.damage, c.fromShooter ? shooter : nullptr);
        shot->mPoint = QLGeoPoint2D(12.0f, 34.0f);
        npc->Translate(shot.get(), KRcommandTranslateOwn);
        // The expected lists stay empty where nothing should happen, so a single comparison checks
        // the count as well as the content.
        std::vector<std::pair<uint32_t, KRElement*>> thinks;
        if (c.thinks) thinks.emplace_back(32u, shooter);
        std::vector<QLGeoPoint2D> poisoned;
        if (c.poisoned) poisoned.emplace_back(12.0f, 34.0f);
        EXPECT_EQ(npc->mThinks, thinks);
        EXPECT_EQ(npc->mPoisonedAt, poisoned);
    }
}

TEST_F(KRElementActorHumanTest, CommandFiftyNineKillsWhateverTheLife) {
    for (uint32_t posture : {0u, 9u}) {
        TestHuman* human = Make();
        // Immortality and a life of 30000 are both set to show that neither holds this command
        // back.
        human->mbImmortal = true;
        human->mswLifePoints = 30000;
        human->mpSprite->mulPosture = posture;
        human->mpSprite->muwDirection = 14;
        auto element = Command(human, 59);
        human->Translate(element.get(), KRcommandTranslateOwn);
        EXPECT_EQ(human->mswLifePoints, 0);
        EXPECT_EQ(Kinds(*element), (std::vector<uint32_t>{posture == 9 ? 227u : 201u}));
        // A quarter turn past the end of the 16 directions: 14 + 4 = 18, which wraps to 2. It is
        // checked where order 201 is played, not for posture 9.
        if (posture == 0) { EXPECT_EQ(human->mpSprite->muwDesiredDirection, 2); }
    }
}

TEST_F(KRElementActorHumanTest, ConcussionBlowsByThePostureAtInstruct) {
    struct Case {
        uint32_t posture;
        std::vector<uint32_t> kinds;
        uint32_t idle;
        uint16_t level;
    };
    // Rows give posture, orders, idle animation and level. A blow that counts adds 40 to 10 and
    // gives 50, still below the knockout level. Posture 2 answers with idle animation 271 instead
    // of an order. Postures 6 and 14 ignore the blow and stay at 10.
    for (const Case& c : {Case{0, {30}, 0, 50}, Case{8, {30}, 0, 50}, Case{2, {}, 271, 50}, Case{9, {226}, 0, 50},
                          Case{6, {}, 0, 10}, Case{14, {}, 0, 10}}) {
        TestHuman* human = Make();
        human->muwConcussion = 10;
        human->mpSprite->mulPosture = c.posture;
        auto element = Command(human, 60);
        // The strength of this blow travels in the element's value and not in p1, which the helper
        // left at 0.
        element->mulValue = 40;
        element->meSubjectPosture = c.posture;
        human->Translate(element.get(), KRcommandTranslateOwn);
        EXPECT_EQ(Kinds(*element), c.kinds) << c.posture;
        EXPECT_EQ(human->meIdleAnimation, c.idle) << c.posture;
        EXPECT_EQ(human->muwConcussion, c.level) << c.posture;
    }
}

TEST_F(KRElementActorHumanTest, CrouchingTwiceFinishesTheOwnCommandButNotAnInsertedOne) {
    TestHuman* human = Make();
    auto down = Command(human, 63);
    human->Translate(down.get(), KRcommandTranslateOwn);
    EXPECT_EQ(Kinds(*down), (std::vector<uint32_t>{83}));

    human->mpSprite->mulPosture = 5;
    auto again = Command(human, 63);
    // Marked as running, so that a change to done can be told apart from the state the element had
    // before.
    again->meState = KRsequenceStateRunning;
    human->Translate(again.get(), KRcommandTranslateOwn);
    EXPECT_TRUE(again->mlstOrders.IsEmpty());
    EXPECT_EQ(again->meState, KRsequenceStateDone);

    auto other = Command(human, 44);
    other->meState = KRsequenceStateRunning;
    // The element's own command is 44 and 63 is only inserted for it. As crouching has nothing to
    // do here, no order is added, but the element must stay running: finishing it would drop
    // command 44 before it had been carried out.
    human->Translate(other.get(), static_cast<KRcommand>(63));
    EXPECT_TRUE(other->mlstOrders.IsEmpty());
    EXPECT_EQ(other->meState, KRsequenceStateRunning);

    // The human is still in posture 5, so standing up has work to do. Once it stands, the same
    // command finishes at once.
    auto up = Command(human, 64);
    human->Translate(up.get(), KRcommandTranslateOwn);
    EXPECT_EQ(Kinds(*up), (std::vector<uint32_t>{85}));
    human->mpSprite->mulPosture = 0;
    auto standing = Command(human, 64);
    standing->meState = KRsequenceStateRunning;
    human->Translate(standing.get(), KRcommandTranslateOwn);
    EXPECT_EQ(standing->meState, KRsequenceStateDone);
}

TEST_F(KRElementActorHumanTest, TheSimpleCommandsGiveTheirOneOrder) {
    struct Case {
        uint32_t command, posture;
        std::vector<uint32_t> kinds;
        bool done;
    };
    // Rows give command, posture, orders and whether the element finishes at once. Having no order
    // does not mean being done: 55 gives none and keeps running, while 65 in posture 0 gives none
    // and finishes. Command 50 plays 28 standing but 8 in postures 2 and 10.
    const Case cases[] = {{44, 0, {36}, false},  {55, 0, {}, false},  {56, 0, {22}, false}, {57, 0, {23}, false},
                          {65, 2, {34}, false},  {65, 0, {}, true},   {66, 0, {87}, false}, {128, 0, {82}, false},
                          {169, 0, {233}, false}, {170, 2, {243}, false}, {50, 0, {28}, false}, {50, 2, {8}, false},
                          {50, 10, {8}, false}};
    TestHuman* target = Make();
    target->mpSprite->mulPosture = 5;
    for (const Case& c : cases) {
        TestHuman* human = Make();
        human->mpSprite->mulPosture = c.posture;
        // Raised for each row so that getting up by command 65 can be seen to clear it.
        human->mbBodyBlocksDoor = 1;
        auto element = Command(human, c.command, 0, target);
        element->meState = KRsequenceStateRunning;
        human->Translate(element.get(), KRcommandTranslateOwn);
        std::vector<uint32_t> kinds = c.kinds;
        if (c.command == 44) kinds = {112};  // the target crouches
        EXPECT_EQ(Kinds(*element), kinds) << c.command << " in posture " << c.posture;
        EXPECT_EQ(element->meState == KRsequenceStateDone, c.done) << c.command;
        if (c.command == 170) { EXPECT_EQ(element->mbOptionA, 1); }
        if (c.command == 65 && !c.done) { EXPECT_EQ(human->mbBodyBlocksDoor, 0); }
        if (c.command == 169 || c.command == 44 || c.command == 50) {
            EXPECT_EQ(element->mlstOrders[0]->mpTarget, target) << c.command;
        }
    }
}

TEST_F(KRElementActorHumanTest, ABlastAtItsCentrePushesByItsWholeStrengthAndFacesTheBlast) {
    TestHuman* human = Make();
    Place(human, 100.0f, 100.0f);
    human->mswLifePoints = 100;
    auto element = std::make_unique<KRSequenceElement>();
    // The blast 30 units to the left: pushed right, facing left.
    element->AsPhysicsOperation(1, KRcommandBlast, human, QLGeoPoint2D(70.0f, 100.0f), nullptr, 40, 12, 100, 0);
    human->Translate(element.get(), KRcommandTranslateOwn);
    ASSERT_EQ(Kinds(*element), (std::vector<uint32_t>{222}));
    // At distance 0 the whole strength counts: 12 * (100 - 0) / 100 = 12, pointing away from the
    // blast. The damage is whole as well, leaving 100 - 40 = 60.
    EXPECT_FLOAT_EQ(element->mlstOrders[0]->mVector.x, 12.0f);
    EXPECT_FLOAT_EQ(element->mlstOrders[0]->mVector.y, 0.0f);
    EXPECT_EQ(human->mswLifePoints, 60);
    EXPECT_EQ(human->mpSprite->muwDirection, 12);
    EXPECT_EQ(human->mpSprite->muwDesiredDirection, 12);
    EXPECT_EQ(human->mHits, (std::vector<uint16_t>{40}));

    auto half = std::make_unique<KRSequenceElement>();
    // Distance 50 of a radius of 100 halves both effects: a push of 6, upwards because the blast
    // lies below, and a damage of 20, leaving 60 - 20 = 40. The distance is taken from the last
    // parameter, not from the points, which are 30 apart.
    half->AsPhysicsOperation(1, KRcommandBlast, human, QLGeoPoint2D(100.0f, 130.0f), nullptr, 40, 12, 100, 50);
    human->Translate(half.get(), KRcommandTranslateOwn);
    EXPECT_FLOAT_EQ(half->mlstOrders[0]->mVector.y, -6.0f);
    EXPECT_EQ(human->mswLifePoints, 40);

    auto beyond = std::make_unique<KRSequenceElement>();
    beyond->AsPhysicsOperation(1, KRcommandBlast, human, QLGeoPoint2D(100.0f, 130.0f), nullptr, 40, 12, 0, 50);
    human->Translate(beyond.get(), KRcommandTranslateOwn);
    EXPECT_EQ(human->mswLifePoints, 40) << "no radius: no harm";
}

// --- saved record -----------------------------------------------------------------------

class KRElementActorHumanRecordTest : public KRElementActorHumanTest {
protected:
    void SetUp() override {
        KRElementActorHumanTest::SetUp();
        mpGrid = std::make_unique<KRFastFindGrid>();
        mpBuilding = new KRSectorBuilding;
        // The record stores the building as a sector number, so it must be found under that number
        // when the record is read back.
        mpGrid->mArraySectors.Resize(mpBuilding->mswNumber + 1);
        mpGrid->mArraySectors[mpBuilding->mswNumber] = mpBuilding;
        mpHuman = Make();
        mpCarrier = Make<TestCharacter>(KRelementTypeBrannock);
        mpGun = new TestObject;
        // References are stored as creation numbers and looked up again among the engine's
        // elements, so the gun has to be entered there like the others.
        mpEngine->marrayElements.InsertLast(mpGun);
        mpHorse = Make<Placed<KRElementActorHorse>>(KRelementTypeHorse);
    }
    void TearDown() override {
        mpGrid.reset();
        KRElementActorHumanTest::TearDown();
    }

    // Gives the saved fields values unlike the constructed ones, for instance a healing rate of 9
    // instead of 4. Negative numbers go into signed fields, so that a sign lost on the way would
    // show.
    void Fill(KRElementActorHuman* h) {
        h->muwConcussionHealing = 9;
        h->mbHorseUseEnabled = 0;
        h->mbBuildingCleaned = 1;
        h->mbUnconscious = 1;
        h->mswLifePoints = -12;
        h->muwConcussion = 250;
        h->muwNumberOfBullets = 17;
        h->mubGattlingBurstTicks = 3;
        h->mbDeathExcused = 1;
        h->mslHulkTicksLeft = -4;
        h->mulHulkTicksTotal = 80;
        h->mswHulkAlpha = 66;
        h->mbHulkFading = 0;
        h->mfHulkDuration = 2.5f;
        h->mpCarrier = mpCarrier;
        h->mpGattling = mpGun;
        h->mpHorse = mpHorse;
        h->mrepulsivePoint.x = 12.5f;
        h->mrepulsivePoint.y = -3.0f;
        h->mpBuilding = mpBuilding;
    }

    // Clears what the method above filled in. A level of 250 or a carrier found after reading can
    // then only have come from the bytes.
    static void Blank(KRElementActorHuman* h) {
        h->muwConcussionHealing = h->muwConcussion = h->muwNumberOfBullets = 0;
        h->mbHorseUseEnabled = h->mbBuildingCleaned = h->mbUnconscious = h->mubGattlingBurstTicks = 0;
        h->mbDeathExcused = h->mbHulkFading = 0;
        h->mswLifePoints = h->mswHulkAlpha = 0;
        h->mslHulkTicksLeft = 0;
        h->mulHulkTicksTotal = 0;
        h->mfHulkDuration = 0.0f;
        h->mpCarrier = nullptr;
        h->mpGattling = nullptr;
        h->mpHorse = nullptr;
        h->mpBuilding = nullptr;
        h->mrepulsivePoint.x = h->mrepulsivePoint.y = 0.0f;
    }

    Bytes Record(KRElementActorHuman* human, int32_t version = kVersion) {
        return Written([human](QLFile& file) { return human->Serialize(file); }, version);
    }
    // What the layers below write.
    Bytes BaseRecord(KRElementActorHuman* human, int32_t version = kVersion) {
        // The qualified call skips the human's own part, so its bytes can be compared with the
        // tail of a full record.
        return Written([human](QLFile& file) { return human->KRElementActor::Serialize(file); }, version);
    }

    // Counts the two marker bytes at the end, and holds for versions that store the healing rate.
    static constexpr size_t kOwnBytes = 52;
    std::unique_ptr<KRFastFindGrid> mpGrid;
    KRSectorBuilding* mpBuilding = nullptr;
    TestHuman* mpHuman = nullptr;
    TestCharacter* mpCarrier = nullptr;
    TestObject* mpGun = nullptr;
    Placed<KRElementActorHorse>* mpHorse = nullptr;
};

TEST_F(KRElementActorHumanRecordTest, FiftyTwoBytesPrecedeTheActorsAndFiftyWithoutTheHealingRate) {
    Fill(mpHuman);
    for (int32_t version : {255, 256, 257, 258, 259, 295}) {
        // Versions 256 to 258 lack the two bytes of the healing rate. The list tries both
        // neighbours, 255 and 259, to fix the borders on each side.
        const size_t own = version >= 256 && version <= 258 ? 50 : 52;
        const Bytes record = Record(mpHuman, version);
        const Bytes base = BaseRecord(mpHuman, version);
        ASSERT_EQ(record.size(), own + base.size()) << version;
        // The own part ends with two marker bytes of 0x77, by which a reader can tell that it is
        // still in step.
        EXPECT_EQ(record[own - 2], 0x77) << version;
        EXPECT_EQ(record[own - 1], 0x77) << version;
        EXPECT_TRUE(std::equal(base.begin(), base.end(), record.begin() + static_cast<long>(own))) << version;
    }
    const Bytes old = Record(mpHuman, 257);
    // Put back to the constructed value, because the fill had left 9 here. The old record holds no
    // rate, so reading must leave the 4 alone, while the concussion is read as usual.
    mpHuman->muwConcussionHealing = 4;
    mpHuman->muwConcussion = 0;
    ASSERT_TRUE(ReadBack(old, [this](QLFile& file) { return mpHuman->Serialize(file); }, 257));
    EXPECT_EQ(mpHuman->muwConcussionHealing, 4) << "the constructed rate";
    EXPECT_EQ(mpHuman->muwConcussion, 250);
}

TEST_F(KRElementActorHumanRecordTest, ARoundTripKeepsEveryFieldAndTheReferences) {
    Fill(mpHuman);
    const Bytes bytes = Record(mpHuman);
    Blank(mpHuman);
    uint32_t consumed = 0;
    ASSERT_TRUE(ReadBack(bytes, [this](QLFile& file) { return mpHuman->Serialize(file); }, kVersion, &consumed));
    // Reading must use up exactly what was written. A leftover or missing byte would shift
    // whatever follows this human in a larger file.
    EXPECT_EQ(consumed, bytes.size());
    const KRElementActorHuman* copy = mpHuman;
    EXPECT_EQ(copy->muwConcussionHealing, 9);
    EXPECT_EQ(copy->mbHorseUseEnabled, 0);
    EXPECT_EQ(copy->mbBuildingCleaned, 1);
    EXPECT_EQ(copy->mbUnconscious, 1);
    EXPECT_EQ(copy->mswLifePoints, -12);
    EXPECT_EQ(copy->muwConcussion, 250);
    EXPECT_EQ(copy->muwNumberOfBullets, 17);
    EXPECT_EQ(copy->mubGattlingBurstTicks, 3);
    EXPECT_EQ(copy->mbDeathExcused, 1);
    EXPECT_EQ(copy->mslHulkTicksLeft, -4);
    EXPECT_EQ(copy->mulHulkTicksTotal, 80u);
    EXPECT_EQ(copy->mswHulkAlpha, 66);
    EXPECT_EQ(copy->mbHulkFading, 0);
    EXPECT_FLOAT_EQ(copy->mfHulkDuration, 2.5f);
    EXPECT_EQ(copy->mpCarrier, mpCarrier);
    EXPECT_EQ(copy->mpGattling, mpGun);
    EXPECT_EQ(copy->mpHorse, mpHorse);
    EXPECT_FLOAT_EQ(copy->mrepulsivePoint.x, 12.5f);
    EXPECT_FLOAT_EQ(copy->mrepulsivePoint.y, -3.0f);
    EXPECT_EQ(copy->mpBuilding, mpBuilding);
}

TEST_F(KRElementActorHumanRecordTest, ACutRecordOrAWrongMarkerReadsAsFalse) {
    Fill(mpHuman);
    const Bytes bytes = Record(mpHuman);
    LogCapture log;
    // Tries each length short of the full record, including an empty one.
    for (size_t length = 0; length < bytes.size(); ++length) {
        mpHuman->mswLifePoints = 666;
        const Bytes cut(bytes.begin(), bytes.begin() + static_cast<long>(length));
        EXPECT_FALSE(ReadBack(cut, [this](QLFile& file) { return mpHuman->Serialize(file); })) << length;
        // The human's part is taken over only once it is complete, so a cut within the first 52
        // bytes leaves the fields as they were. With a later cut the failure lies in the layers
        // below, and this check no longer applies.
        if (length < kOwnBytes) {
            EXPECT_EQ(mpHuman->mswLifePoints, 666) << "nothing of a cut record is taken, at " << length;
        }
    }
    Bytes shifted = bytes;
    shifted[kOwnBytes - 2] = 0x76;
    // The many cut reads before may have logged messages of their own; clearing makes the count of
    // 1 belong to the changed marker.
    log.Clear();
    EXPECT_FALSE(ReadBack(shifted, [this](QLFile& file) { return mpHuman->Serialize(file); }));
    EXPECT_EQ(log.Count("Read error: File has shifted."), 1u);
}

TEST_F(KRElementActorHumanRecordTest, AReferenceToTheWrongClassReadsAsNone) {
    Fill(mpHuman);
    Bytes bytes = Record(mpHuman);
    // The carrier, the gun and the horse (bytes 28, 32 and 36) all name the
    // gun: only the gun's own reference keeps it.
    for (size_t at : {28u, 32u, 36u})
        for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(mpGun->mulCreationID >> (8 * i));
    // The building names a sector that is none.
    bytes[48] = bytes[49] = 0xFF;
    Blank(mpHuman);
    LogCapture log;
    // Reading succeeds although three references lead nowhere: an unusable reference becomes null
    // and does not spoil the rest of the record.
    ASSERT_TRUE(ReadBack(bytes, [this](QLFile& file) { return mpHuman->Serialize(file); }));
    EXPECT_EQ(mpHuman->mpCarrier, nullptr);
    // The gun's field accepts the object, which shows that the number was found and that the
    // carrier and the horse were turned down for their class.
    EXPECT_EQ(mpHuman->mpGattling, mpGun);
    EXPECT_EQ(mpHuman->mpHorse, nullptr);
    EXPECT_EQ(mpHuman->mpBuilding, nullptr);
}

}  // namespace
