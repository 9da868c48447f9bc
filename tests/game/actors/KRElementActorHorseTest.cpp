// Horses on a small grid with test riders: the thrown rider, the snake,
// followers and the will, the saved record and its damaged forms, the
// gallop's marks, the rider kept in step, the parking turn, the throw by a
// wall, the parking order of a ridden path, the balcony jump test and the
// pointer and clicks.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "FileBytes.h"
#include "LogCapture.h"
#include "MotionTestSupport.h"
#include "spatial/GridTestSupport.h"
#include "engine/QLFile.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/actors/KRexecuteResult.h"
#include "game/actors/KRsequenceState.h"
#include "game/characters/KRElementActorPC.h"
#include "game/level/KRrawInput.h"
#include "game/objects/KRElementObject.h"
#include "game/spatial/KRHorseParking.h"
#include "game/spatial/KRLine.h"
#include "game/spatial/KRLineJump.h"
#include "game/spatial/KRParkingAttendant.h"
#include "game/spatial/KRSectorJump.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "game/spatial/KRTitbitsInterface.h"
#include "geometry/QLGeoPoint3D.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A human that records the hits it takes.
class Rider : public KRElementActorHuman {
public:
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    int LoadStateFromFile(QLRecordReader&) override { return 0; }
    // Does nothing on the rider's own tick, so any movement seen in a test comes from the horse.
    bool Hourglass() override { return true; }
    // Records the call without passing it to the base class, so a hit has no further effect on the
    // rider. A test can then read position and links as the horse left them.
    void GotHit(uint16_t damage, KRElementActor* hitter, bool flag) override {
        mHits.push_back(damage);
        mbHitterNone = hitter == nullptr;
        mbFlag = flag;
    }
    std::vector<uint16_t> mHits;
    bool mbHitterNone = false;
    bool mbFlag = false;
};

// A playable character of the given type bits that records its remarks.
class HorseCharacter : public KRElementActorPC {
public:
    explicit HorseCharacter(uint32_t type) { mulType = type; }
    uint16_t MyNumberIs() const override { return 0; }
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    void HeroSpeaking(uint16_t remark, uint16_t, uint16_t) override { mRemarks.push_back(remark); }
    // Answers for the snake alone, and with null until a test sets one. The knife below is
    // likewise the only item he can be said to carry.
    KRElement* GetSkillObject(KRskillItem item) const override { return item == KRskillItemSnake ? mpSnake : nullptr; }
    bool IsSkillItemCarried(KRskillItem item) const override { return item == KRskillItemKnife && mbKnife; }
    std::vector<uint16_t> mRemarks;
    KRElement* mpSnake = nullptr;
    bool mbKnife = false;
};

// Takes the place of the game's receiver of marks. Each call adds one entry to all three lists, so
// the same index in each describes the same mark.
class HorseMarks : public KRTitbitsInterface {
public:
    // Clears the shared pointer, because the tests keep this object on their stack and a later
    // mark would otherwise reach a destroyed one.
    ~HorseMarks() override { mpTitbitsInterface = nullptr; }
    bool AddTitbit(const QLGeoPoint3D&, uint16_t, KRtitbitKind kind, KRElement*, uint16_t value, KRElementActorPC*,
                   bool twin, int) override {
        mKinds.push_back(kind);
        mValues.push_back(value);
        mTwins.push_back(twin);
        return true;
    }
    std::vector<KRtitbitKind> mKinds;
    std::vector<uint16_t> mValues;
    std::vector<bool> mTwins;
};

class HorseTest : public MotionFixture {
protected:
    void SetUp() override {
        MotionFixture::SetUp();
        mpEngine->mvMapSize = QLGeoVector2D(512, 512);
        mpEngine->mpFastFindGrid = mpGrid.get();
        // The counter is shared by all animals and would carry on from test to test, so each test
        // starts it at 0.
        KRElementActorAnimal::muwRegisterNumberCounter = 0;
    }
    void TearDown() override {
        // Goes before the base class takes down the fixture's own objects. Deleting null is
        // harmless, so tests that made no attendant need no special case.
        delete mpAttendant;
        mpAttendant = nullptr;
        MotionFixture::TearDown();
    }

    // Builds a horse that can tick without any loaded data. It is put in the element array only;
    // its entry in the horse array is its own doing, as the first test checks.
    KRElementActorHorse* Horse(QLGeoPoint2D at = {200, 200}, uint16_t direction = 0) {
        auto* horse = new KRElementActorHorse;
        mpEngine->marrayElements.InsertLast(horse);
        horse->mpFastFindGrid = mpGrid.get();
        horse->mpSequenceManager = mpManager.get();
        KRSprite& sprite = *horse->mpSprite;
        sprite.mMoveBox = QLGeoBoundingBox2D(-8, -4, 8, 4);
        sprite.mulPosture = 0;
        // The animations the tests reach: 0 for standing, 3 and 5 for walk and gallop, 130 for the
        // throw and 131 for the order of command 42. A test that uses another order needs rows for
        // it here.
        for (uint32_t animation : {0u, 3u, 5u, 130u, 131u}) MotionTest::AddRows(sprite, animation, 4, 2);
        // Both directions are set alike, so a new horse has no turn pending.
        sprite.muwDirection = sprite.muwDesiredDirection = direction;
        sprite.SetPositionMap(at);
        sprite.ComputePositionAll();
        horse->InitAnimal();
        horse->muwWaitCounter = 1000;
        return horse;
    }
    // The extra arguments go to the constructor: a Rider takes none, a HorseCharacter its type
    // bits. The body is given a smaller move box than the horse's, 8 by 8 against 16 by 8.
    template <class T = Rider, class... Args>
    T* Human(QLGeoPoint2D at, Args... args) {
        auto* human = new T(args...);
        mpEngine->marrayElements.InsertLast(human);
        human->mpFastFindGrid = mpGrid.get();
        human->mpSequenceManager = mpManager.get();
        KRSprite& sprite = *human->mpSprite;
        MotionTest::AddBody(sprite);
        for (uint32_t animation : {16u, 18u, 19u, 21u}) MotionTest::AddRows(sprite, animation, 4, 2);
        sprite.mMoveBox = QLGeoBoundingBox2D(-4, -4, 4, 4);
        sprite.mulPosture = 0;
        sprite.SetPositionMap(at);
        sprite.ComputePositionAll();
        return human;
    }
    // The rider seated on the horse.
    static void Seat(KRElementActorHorse* horse, KRElementActorHuman* rider) {
        // Links the two in both directions, as the horse moves its rider and the rider's orders
        // need the horse. The fields are set directly, so no mounting order runs, and the last
        // call puts the rider at the horse's place.
        horse->mpRider = rider;
        rider->mpHorse = horse;
        rider->mpSprite->mulPosture = 1;
        rider->CopyPositionMapEtc(horse, false);
    }
    KRElementObject* Saddlebag(KRElementActorHorse* horse) {
        auto* bag = new KRElementObject;
        mpEngine->marrayElements.InsertLast(bag);
        // The type is set before the object is attached, so the horse is given a finished tether.
        bag->SetObjectType(KRElementObject::kTypeTether);
        horse->AttachObject(bag);
        return bag;
    }
    // How many sequences launched so far hold an element of the command.
    int Launched(uint32_t command) const {
        // Counts elements, so a sequence that holds the command twice adds two. Earlier launches
        // still count, which is why some tests compare with a number taken before.
        int count = 0;
        for (const KRSequence* sequence : mpManager->mlstSequences)
            for (const KRSequenceElement* element : sequence->mlstElements)
                if (element->meCommand == command) ++count;
        return count;
    }
    void Walk(KRElementActor* actor, std::vector<KROrder*> orders) { Running(actor, std::move(orders)); }
    Bytes Written(KRElementActorHorse* horse, int32_t version) {
        {
            // The inner block closes the file before its bytes are read back. The version is set
            // by hand because it decides which fields are written.
            QLFile file("out.bin", QLFile::kWriteNew);
            file.mlVersion = version;
            EXPECT_TRUE(horse->Serialize(file));
        }
        Bytes bytes;
        EXPECT_TRUE(ReadFileBytes("out.bin", bytes));
        return bytes;
    }
    // Runs the same Serialize on a file opened for reading. Its result is returned unchecked,
    // since a damaged record is expected to give false.
    bool Read(KRElementActorHorse* horse, const Bytes& bytes, int32_t version) {
        EXPECT_TRUE(WriteFileBytes("in.bin", bytes));
        QLFile file("in.bin", QLFile::kRead);
        file.mlVersion = version;
        return horse->Serialize(file);
    }
    static void PutU32(Bytes& bytes, size_t at, uint32_t value) {
        // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }

    KRParkingAttendant* mpAttendant = nullptr;
};

// --- data and the tick ----------------------------------------------------------------

TEST_F(HorseTest, AHorseJoinsTheHorseListAndOnlyItLeavesIt) {
    KRElementActorHorse* first = Horse();
    KRElementActorHorse* second = Horse({300, 200});
    EXPECT_EQ(first->mulType, 259u);
    EXPECT_EQ(first->mulSpecies, 0u);
    EXPECT_EQ(first->mbUserInputPossible, 1);
    // The helper never touches this array, so both entries were made by the horses themselves.
    EXPECT_EQ(mpEngine->marrayHorses.Count(), 2);
    first->SetFollower(second);
    // The horse must leave the element array before it is deleted, or the array would keep a
    // pointer to freed memory. Going backwards keeps the remaining indices valid after a removal.
    for (int i = mpEngine->marrayElements.Count() - 1; i >= 0; --i)
        if (mpEngine->marrayElements[i] == second) mpEngine->marrayElements.Delete(i);
    delete second;
    ASSERT_EQ(mpEngine->marrayHorses.Count(), 1);
    EXPECT_EQ(mpEngine->marrayHorses[0], first);
    EXPECT_EQ(first->mpFollower, nullptr) << "a deleted follower is forgotten";
}

TEST_F(HorseTest, AReleasedSaddlebagThrowsTheRiderOnTheNextTick) {
    KRElementActorHorse* horse = Horse();
    Rider* rider = Human({200, 200});
    Seat(horse, rider);
    KRElementObject* bag = Saddlebag(horse);
    horse->Hourglass();
    EXPECT_TRUE(rider->mHits.empty()) << "a knot not yet released throws nobody";
    // The set flag is what marks the knot as released: the tick before it leaves the rider seated,
    // the tick after it throws him.
    bag->SetKnotted(true);
    horse->Hourglass();
    // Exactly one hit, of damage 0 and with no hitter. The throw by order 130, tested further
    // down, costs 10 instead.
    ASSERT_EQ(rider->mHits, std::vector<uint16_t>{0});
    EXPECT_TRUE(rider->mbHitterNone);
    EXPECT_TRUE(rider->mbFlag);
    EXPECT_EQ(horse->mpRider, nullptr);
    EXPECT_EQ(horse->mpAttachedObject, nullptr);
    EXPECT_EQ(bag->meAnimation, 21u);
}

TEST_F(HorseTest, TheSnakeInFrontMakesTheHorseFleeOnceAHundredTicks) {
    KRElementActorHorse* horse = Horse({200, 200}, 4);
    auto* tobin = Human<HorseCharacter>({50, 50}, KRelementTypeTobin);
    // The horse finds the snake through this character, whose GetSkillObject returns it, and not
    // by searching the element list.
    mpEngine->mpTobin = tobin;
    auto* snake = new KRElementObject;
    mpEngine->marrayElements.InsertLast(snake);
    snake->SetObjectType(KRElementObject::kTypeSnake);
    snake->mbInPlay = 1;
    tobin->mpSnake = snake;
    QLGeoVector2D facing(0.0f, 0.0f);
    // Turns direction 4 into a vector of length 1, so the number given to the helper below is the
    // distance ahead, or behind when negative.
    facing.SetSector0to15(4, 1.0f);
    auto place = [&](float along) {
        snake->mpSprite->SetPositionMap(horse->GetMapPoint() + facing * along);
        snake->mpSprite->ComputePositionAll();
    };
    // Nearer than the 99 used next, so it is the side and not the distance that makes the horse
    // ignore it.
    place(-60.0f);
    horse->Hourglass();
    EXPECT_EQ(Launched(43), 0) << "a snake behind is ignored";
    place(99.0f);
    horse->Hourglass();
    EXPECT_EQ(Launched(43), 1);
    EXPECT_EQ(horse->muwFleeCooldown, 100);
    // The cooldown falls by one a tick, so 99 ticks take it from 100 to 1. The next tick brings it
    // to 0 and tests for the snake in that same tick.
    for (int i = 0; i < 99; ++i) horse->Hourglass();
    EXPECT_EQ(Launched(43), 1) << "no test while the cooldown runs";
    horse->Hourglass();
    EXPECT_EQ(Launched(43), 2) << "the test comes back a hundred ticks later";
    snake->mpSprite->mulPosture = 14;
    // Without this the running cooldown would hide the effect of the posture.
    horse->muwFleeCooldown = 0;
    horse->Hourglass();
    EXPECT_EQ(Launched(43), 2) << "a snake in posture 14 frightens nobody";
}

TEST_F(HorseTest, TheWillDropsTheFollowerAndAFollowerNeverClosesACircle) {
    KRElementActorHorse* leader = Horse();
    KRElementActorHorse* follower = Horse({250, 200});
    KRElementActorHorse* third = Horse({300, 200});
    leader->SetFollower(follower);
    EXPECT_EQ(leader->mpFollower, follower);
    // Linking a follower also ties it up, so it stands until its leader moves.
    EXPECT_EQ(follower->mbTiedUp, 1);
    leader->SetUltimateWill(true);
    EXPECT_EQ(leader->mpFollower, nullptr);
    EXPECT_EQ(follower->mbTiedUp, 1) << "the will stops nobody";
    leader->mpFollower = follower;  // as a saved game might hold it
    // Under the will the call still unties the old follower, but it neither replaces the link nor
    // ties up the new horse.
    leader->SetFollower(third);
    EXPECT_EQ(leader->mpFollower, follower) << "the will links nothing";
    EXPECT_EQ(follower->mbTiedUp, 0) << "but the old follower is untied";
    EXPECT_EQ(third->mbTiedUp, 0);
    // A circle: follower follows third, third would follow follower's leader.
    follower->SetFollower(third);
    // The link just made runs from follower to third. The reverse link would close a ring of two,
    // and anything walking along the followers would never reach an end.
    third->SetFollower(follower);
    EXPECT_EQ(third->mpFollower, nullptr);
    // The smallest ring, a horse linked to itself, is refused as well.
    third->SetFollower(third);
    EXPECT_EQ(third->mpFollower, nullptr);
}

TEST_F(HorseTest, CommandsFortyTwoAndFortyThreeBecomeTheirOrders) {
    KRElementActorHorse* horse = Horse();
    auto* element = new KRSequenceElement;
    element->AsQuickSequence(1, static_cast<KRcommand>(42), horse, 0, false, KRSequenceElement::kNoAnimation, false);
    EXPECT_EQ(horse->DeterminePriority(element), 5);
    // Translate turns the element's command into orders and appends them to its list; nothing is
    // carried out here.
    horse->Translate(element, KRcommandTranslateOwn);
    ASSERT_EQ(element->mlstOrders.Count(), 1);
    EXPECT_EQ(element->mlstOrders[0]->meKind, 131u);
    // The same element is used again with its first order still in the list, so the new order is
    // found at index 1.
    element->meCommand = static_cast<KRcommand>(43);
    EXPECT_EQ(horse->DeterminePriority(element), 0);
    horse->Translate(element, KRcommandTranslateOwn);
    EXPECT_EQ(element->mlstOrders[1]->meKind, 130u);
    // With the throw's animation already showing, command 43 adds no order and ends its element,
    // so a second fright does not start the throw again.
    horse->mpSprite->mulAnimation = 130;
    auto* again = new KRSequenceElement;
    again->AsQuickSequence(1, static_cast<KRcommand>(43), horse, 0, false, KRSequenceElement::kNoAnimation, false);
    horse->Translate(again, KRcommandTranslateOwn);
    EXPECT_EQ(again->mlstOrders.Count(), 0);
    EXPECT_EQ(again->meState, KRsequenceStateDone) << "a horse already throwing is done at once";
    // These elements were never handed to the manager, so the test has to delete them.
    delete element;
    delete again;
}

// The four walls make a closed box from (180, 185) to (220, 215) around the horse at (200, 200).
// Its move box covers 192 to 208 by 196 to 204, so it fits inside but cannot leave.
TEST_F(HorseTest, AHorseWithNowhereToRunThrowsInPlaceAndStaysFleeing) {
    // Boxed in: no seek point and no free straight line in any direction.
    for (const auto& w : {std::array<float, 4>{180, 185, 220, 185}, std::array<float, 4>{220, 185, 220, 215},
                          std::array<float, 4>{220, 215, 180, 215}, std::array<float, 4>{180, 215, 180, 185}}) {
        auto* wall = new KRLine;
        wall->p1 = QLGeoPoint2D(w[0], w[1]);
        wall->p2 = QLGeoPoint2D(w[2], w[3]);
        wall->mulType = kLineMotion;
        ASSERT_TRUE(mpGrid->AddLine(wall, 0, true));
    }
    ASSERT_TRUE(mpGrid->Finalize());
    KRElementActorHorse* horse = Horse({200, 200});
    // The danger lies 50 to the left, so in open country the horse would have somewhere to run
    // from.
    horse->mpointDanger = QLGeoPoint2D(150, 200);
    const QLGeoPoint2D start = horse->GetMapPoint();
    horse->Flee(false);
    EXPECT_EQ(horse->mulMood, KRElementActorAnimal::kFleeing);
    // One sequence holding only command 43, so no move was tried first. The mood is still fleeing
    // although the horse stays where it is.
    ASSERT_EQ(mpManager->mlstSequences.Count(), 1);
    EXPECT_EQ(MotionTest::Commands(*mpManager->mlstSequences[0]), std::vector<uint32_t>{43});
    KRSequenceElement* thrower = mpManager->mlstSequences[0]->mlstElements[0];
    horse->Translate(thrower, KRcommandTranslateOwn);
    ASSERT_EQ(thrower->mlstOrders.Count(), 1);
    EXPECT_EQ(thrower->mlstOrders[0]->meKind, 130u);
    EXPECT_EQ(horse->GetMapPoint(), start);
}

TEST_F(HorseTest, AMoveOfTheLeaderSendsItsFollowerAfterIt) {
    KRElementActorHorse* leader = Horse();
    KRElementActorHorse* follower = Horse({250, 250});
    leader->SetFollower(follower);
    ASSERT_EQ(follower->mbTiedUp, 1);
    auto* move = new KRSequenceElement;
    move->AsGenericMove(1, static_cast<KRcommand>(23), leader, QLGeoPoint2D(300, 200), 5, nullptr, 0.0f, false, false);
    // Translating the leader's move is enough to start the follower; the leader need not have
    // taken a step.
    leader->Translate(move, KRcommandTranslateOwn);
    EXPECT_EQ(follower->mbTiedUp, 0);
    ASSERT_EQ(Launched(81), 1);
    // The follower seeks the leader himself, not the move's goal, so it keeps up if the leader
    // changes course. It uses the move's animation 5 and a distance of 50.
    const KRSequenceElement* seek = mpManager->mlstSequences[0]->mlstElements[0];
    EXPECT_EQ(seek->mpSubject, follower);
    EXPECT_EQ(seek->mpTarget, leader);
    EXPECT_EQ(seek->meAnimation, 5u);
    EXPECT_EQ(seek->mfDistance, 50.0f);
    delete move;
}

// A ridden horse sent walking (the script's stimulus 6, here back to its
// territory) moves through its living rider, whose walks the horse
// carries out; under a dead rider it moves itself.
TEST_F(HorseTest, ARiddenHorseIsSentWalkingThroughItsLivingRider) {
    for (const bool dead : {false, true}) {
        SCOPED_TRACE(dead ? "dead rider" : "rider");
        KRElementActorHorse* horse = Horse();
        Rider* rider = Human({200, 200});
        Seat(horse, rider);
        if (dead) rider->mpSprite->mulPosture = 14;
        // The horse at (200, 200) is outside this box, so stimulus 6 sends it to the middle: (300
        // + 400) / 2 = 350 on both axes.
        horse->mboxTerritory = QLGeoBoundingBox2D(300, 300, 400, 400);
        // The second pass finds the first one's sequence still in the list, so only the difference
        // counts, and the newest sequence is the last.
        const int before = Launched(23);
        horse->Think(6);
        ASSERT_EQ(Launched(23), before + 1);
        const KRSequence& sequence = *mpManager->mlstSequences[mpManager->mlstSequences.Count() - 1];
        const KRSequenceElement& walk = *sequence.mlstElements[0];
        // Rider and horse are different classes, so both are cast to their common base to give the
        // choice one type.
        EXPECT_EQ(walk.mpSubject, dead ? static_cast<KRElement*>(horse) : static_cast<KRElement*>(rider));
        EXPECT_EQ(walk.mPoint, QLGeoPoint2D(350, 350));
    }
}

TEST_F(HorseTest, TheHorseRepelsByItsBodyAndItsOwnRiderByAnActionField) {
    KRElementActorHorse* horse = Horse({200, 200}, 4);
    Rider* lying = Human({100, 100});
    // Posture 2 gets this asker two points spread along the horse's length. The askers below get
    // both points at the middle of the body.
    lying->mpSprite->mulPosture = 2;
    QLList<KRRepulsivePoint*> points;
    QLList<KRRepulsiveLine*> lines;
    horse->GetRepulsiveObjects(points, lines, lying->mpSprite);
    ASSERT_EQ(points.Count(), 2);
    // Facing right: the front point 19.5 ahead, the rear 17 behind.
    EXPECT_NEAR(points[0]->x, 219.5f, 1e-3);
    EXPECT_NEAR(points[1]->x, 183.0f, 1e-3);
    for (KRRepulsivePoint* point : points) EXPECT_NE(point->mulType & kPointEverywhere, 0u);
    for (KRPositionInterface* asker : {static_cast<KRPositionInterface*>(Human({100, 100})->mpSprite),
                                       static_cast<KRPositionInterface*>(horse->mpSprite)}) {
        QLList<KRRepulsivePoint*> more;
        horse->GetRepulsiveObjects(more, lines, asker);
        ASSERT_EQ(more.Count(), 2);
        // Both at the middle of the body, 4 ahead of the map point.
        EXPECT_NEAR(more[0]->x, 204.0f, 1e-3);
        EXPECT_NEAR(more[1]->x, 204.0f, 1e-3);
        // For the horse's own sprite the second point lacks the everywhere bit. With it, the horse
        // would be pushed away by its own body wherever it stood.
        const bool own = asker == horse->mpSprite;
        EXPECT_EQ((more[1]->mulType & kPointEverywhere) != 0, !own) << "its own body gets an action field";
    }
}

// --- records ----------------------------------------------------------------------------

TEST_F(HorseTest, TheUserInputByteAndTheAwaitedRiderFollowTheVersion) {
    KRElementActorHorse* horse = Horse();
    Rider* rider = Human({200, 200});
    horse->mpAwaitedRider = rider;
    horse->mbUltimateWill = 1;
    horse->mbUserInputPossible = 0;
    horse->muwFleeCooldown = 33;
    // The same horse is written in three layouts, so any difference in length comes from the
    // version alone. User input is set to 0 above because the default is 1, which makes a lost
    // byte visible on reading.
    const Bytes v295 = Written(horse, 295);
    const Bytes v280 = Written(horse, 280);
    const Bytes v260 = Written(horse, 260);
    // The horse layer's end marker: 280 has no user-input byte, and before
    // 270 four bytes stand for the awaited rider.
    for (const auto& [bytes, at] : {std::pair{&v295, 46}, std::pair{&v280, 45}, std::pair{&v260, 45}}) {
        EXPECT_EQ((*bytes)[at], 0x77) << at;
        EXPECT_EQ((*bytes)[at + 1], 0x77) << at;
    }
    // The parking's sector word is written as 0.
    for (size_t i = 13; i < 17; ++i) EXPECT_EQ(v295[i], 0) << i;

    KRElementActorHorse* back = Horse({100, 100});
    back->mulCreationID = horse->mulCreationID;
    ASSERT_TRUE(Read(back, v295, 295));
    // These values differ from those of a new horse, so they can only have come from the record.
    EXPECT_EQ(back->mbUserInputPossible, 0);
    EXPECT_EQ(back->mbUltimateWill, 1);
    EXPECT_EQ(back->muwFleeCooldown, 33);
    EXPECT_EQ(back->mpAwaitedRider, rider);
    KRElementActorHorse* old = Horse({100, 100});
    old->mulCreationID = horse->mulCreationID;
    ASSERT_TRUE(Read(old, v280, 280));
    EXPECT_EQ(old->mbUserInputPossible, 1) << "an old game keeps the default";
    // Read into the same horse as the version 280 record, which already holds the awaited rider's
    // link. The older record must therefore clear it, not just leave it alone.
    ASSERT_TRUE(Read(old, v260, 260));
    EXPECT_EQ(old->mpAwaitedRider, nullptr);
}

TEST_F(HorseTest, DamagedLinksReadAsNoneAndAShiftedMarkerAsFalse) {
    KRElementActorHorse* horse = Horse();
    KRElementActorHorse* other = Horse({300, 300});
    Rider* rider = Human({200, 200});
    Seat(horse, rider);
    KRElementObject* bag = Saddlebag(horse);
    horse->mpFollower = other;
    const Bytes bytes = Written(horse, 295);
    // The links after the fields, the cooldown and the grid's sector word.
    constexpr size_t kRiderAt = 5 + 16 + 1 + 4 + 2 + 2;
    // With the rider's link at 30, the object's is at 34, the follower's at 42 and the marker at
    // 46, the same place the test above finds it for version 295. A new field in the record moves
    // all of these.
    constexpr size_t kObjectAt = kRiderAt + 4, kFollowerAt = kRiderAt + 12, kMarkerAt = kRiderAt + 16;
    KRElementActorHorse* back = Horse({100, 100});
    back->mulCreationID = horse->mulCreationID;
    ASSERT_TRUE(Read(back, bytes, 295));
    EXPECT_EQ(back->mpRider, rider);
    EXPECT_EQ(back->mpAttachedObject, bag);
    EXPECT_EQ(back->mpFollower, other);

    Bytes wrong = bytes;
    // The numbers put in belong to real elements of the wrong kind. Each lookup therefore
    // succeeds, and it is the check of what was found that has to refuse it.
    PutU32(wrong, kRiderAt, bag->mulCreationID);
    PutU32(wrong, kObjectAt, rider->mulCreationID);
    PutU32(wrong, kFollowerAt, horse->mulCreationID);
    // The record is read into the horse that still has all three links, so null shows that a
    // refused link is cleared. The read itself succeeds, as a bad link does not spoil the rest.
    ASSERT_TRUE(Read(horse, wrong, 295));
    EXPECT_EQ(horse->mpRider, nullptr) << "an object is no rider";
    EXPECT_EQ(horse->mpAttachedObject, nullptr) << "a human is no attached object";
    EXPECT_EQ(horse->mpFollower, nullptr) << "a horse does not follow itself";

    Bytes shifted = bytes;
    // One less than the 0x77 that closes the layer. Unlike a bad link, a wrong marker means the
    // bytes no longer line up, so the read fails and logs it once.
    shifted[kMarkerAt] = 0x76;
    LogCapture log;
    EXPECT_FALSE(Read(back, shifted, 295));
    EXPECT_EQ(log.Count("File has shifted"), 1u);
}

// --- riding -----------------------------------------------------------------------------

TEST_F(HorseTest, AGallopOnBareGroundMarksEachMovingTickAndAWalkNone) {
    HorseMarks marks;
    // Both passes differ only in the order's kind, 5 for the gallop and 3 for the walk, so the
    // marks depend on nothing else.
    for (const uint32_t kind : {5u, 3u}) {
        KRElementActorHorse* horse = Horse({100, 200}, 4);
        horse->mpSprite->mulMaterial = 0;
        Walk(horse, {MotionTest::Order(kind, {300, 200})});
        marks.mKinds.clear();
        int moved = 0;
        for (int i = 0; i < 6; ++i) {
            horse->Hourglass();
            // The previous position is the one before this tick, so a difference means the horse
            // really moved. Ticks without a step must leave no mark, hence the exact match below.
            if (!(horse->mpSprite->mPositionMap == horse->mpSprite->mPreviousPositionMap)) ++moved;
        }
        if (kind == 5) {
            EXPECT_GT(moved, 0);
            EXPECT_EQ(static_cast<int>(marks.mKinds.size()), moved);
            for (KRtitbitKind k : marks.mKinds) EXPECT_EQ(k, KRtitbitHorsePuff);
        } else {
            EXPECT_TRUE(marks.mKinds.empty());
        }
        EXPECT_EQ(horse->mbTiedUp, 0);
    }
}

TEST_F(HorseTest, ARiderMountingKeepsItsRowButMovesWithTheHorse) {
    for (const bool mounting : {false, true}) {
        KRElementActorHorse* horse = Horse({100, 200}, 4);
        Rider* rider = Human({100, 200});
        Seat(horse, rider);
        KROrder* mount = MotionTest::Order(15);
        // Order 15 is the mounting. In the first pass the rider has no current order and takes the
        // riding row; in the second the horse must leave his animation alone.
        if (mounting) rider->mpCurrentOrder = mount;
        rider->mpSprite->muwRow = 0;
        Walk(horse, {MotionTest::Order(3, {300, 200})});
        for (int i = 0; i < 3; ++i) horse->Hourglass();
        EXPECT_EQ(rider->GetMapPoint(), horse->GetMapPoint()) << mounting;
        // A row is the first row of an animation plus the direction, here the riding animation 18
        // and direction 4.
        const uint16_t riding = rider->mpSprite->marrayRowOfAnimation[18] + 4;
        if (mounting) {
            EXPECT_EQ(rider->mpSprite->muwRow, 0);
        } else {
            EXPECT_EQ(rider->mpSprite->muwRow, riding);
        }
        // The order belongs to no element, so the test deletes it, and the rider must let go of it
        // first.
        rider->mpCurrentOrder = nullptr;
        delete mount;
    }
}

// A follower that reached its leader waits there standing; its saddlebag,
// left in the walk's row by the last step, stands with it, in step frame
// by frame, whatever its own tick does after the horse's.
TEST_F(HorseTest, AFollowerWaitingAtItsLeaderKeepsItsSaddlebagStandingInStep) {
    KRElementActorHorse* horse = Horse({100, 200}, 4);
    KRElementObject* bag = Saddlebag(horse);
    KRSprite& carried = *bag->mpSprite;
    // The saddlebag picks rows from its own sprite, so it needs the standing and moving animations
    // as well as the horse.
    for (uint32_t animation : {0u, 18u, 19u}) MotionTest::AddRows(carried, animation, 4, 2);
    carried.muwDirection = 4;
    Walk(horse, {MotionTest::Order(3, {300, 200})});
    for (int i = 0; i < 3; ++i) {
        // The horse ticks first and sets the saddlebag's row; the saddlebag's own tick then runs
        // on that. The loop below keeps the same order.
        horse->Hourglass();
        bag->Hourglass();
    }
    ASSERT_EQ(carried.mulAnimation, 18u) << "walking";
    for (int i = 0; i < 9; ++i) {
        horse->PerformSeekWaitAction(nullptr, nullptr, 195);
        bag->Hourglass();
        const KRSprite& own = *horse->mpSprite;
        ASSERT_EQ(own.mulAnimation, 0u);
        EXPECT_EQ(carried.mulAnimation, 0u) << i;
        EXPECT_EQ(carried.muwRow, carried.marrayRowOfAnimation[0] + 4) << i;
        // Frame and wait are both compared after the saddlebag's own tick. If that tick advanced
        // them a second time, the two would drift apart within the nine rounds.
        EXPECT_EQ(carried.muwFrame, own.muwFrame) << i;
        EXPECT_EQ(carried.muwWait, own.muwWait) << i;
    }
}

TEST_F(HorseTest, EnteringAParkingFromThreeClockwiseAimsOneOffAndEndsTurnedAndTied) {
    KRElementActorHorse* horse = Horse({100, 200}, 7);
    KRElementObject* bag = Saddlebag(horse);
    // Cleared so that the tie at the end can only come from the parking.
    horse->mbTiedUp = 0;
    KRSequenceElement* element = Running(horse, {MotionTest::Order(215, {104, 200})});
    // The parking's direction travels in this field. The horse faces 7, three past 4, so it aims
    // for 4 + 1 = 5 and stays there rather than turning fully to 4.
    element->muwReserved1 = 4;
    horse->Hourglass();
    EXPECT_EQ(horse->mpSprite->muwDesiredDirection, 5) << "one sixteenth off the parking's direction";
    bool turnedOnSpot = false;
    // Order 224 is the turn on the spot. It is looked for before each tick, because the element
    // may end during the tick, and 40 ticks bound the loop if it never does.
    for (int i = 0; i < 40 && horse->mpRunningElement == element; ++i) {
        if (horse->mpCurrentOrder != nullptr && horse->mpCurrentOrder->meKind == 224) turnedOnSpot = true;
        horse->Hourglass();
    }
    EXPECT_TRUE(turnedOnSpot);
    EXPECT_EQ(horse->mpSprite->muwDirection, 5);
    EXPECT_EQ(bag->mpSprite->muwDirection, 5);
    EXPECT_EQ(horse->mbTiedUp, 1);
}

TEST_F(HorseTest, AThrowLeavesTheRiderInPlaceByAWallAndPushesItBackOnOpenGround) {
    auto* yard = GridTest::Rect<KRSectorMotionArea>(GridTest::kMotionArea, 0, 0, 500, 500);
    ASSERT_TRUE(mpGrid->AddSector(yard, 0, true));
    auto* wall = new KRLine;
    wall->p1 = QLGeoPoint2D(300, 150);
    wall->p2 = QLGeoPoint2D(300, 250);
    wall->mulType = kLineMotion;
    ASSERT_TRUE(mpGrid->AddLine(wall, 0, true));
    ASSERT_TRUE(mpGrid->Finalize());
    for (const bool byTheWall : {true, false}) {
        // Facing left (12), the rider falls to the right.
        KRElementActorHorse* horse = Horse({byTheWall ? 280.0f : 100.0f, 200}, 12);
        // The sector is set by hand for both horse and rider, as they are placed directly and did
        // not walk into the yard.
        horse->mpSprite->mpSector = yard;
        Rider* rider = Human(horse->GetMapPoint());
        rider->mpSprite->mpSector = yard;
        Seat(horse, rider);
        const QLGeoPoint2D start = horse->GetMapPoint();
        Running(horse, {MotionTest::Order(130)});
        // Stops as soon as the horse has let go of its rider. The wall at x 300 is 20 from the
        // first horse and 200 from the second, so only the second leaves room to push him back.
        for (int i = 0; i < 20 && horse->mpRider != nullptr; ++i) horse->Hourglass();
        EXPECT_EQ(horse->mpRider, nullptr) << byTheWall;
        EXPECT_EQ(rider->mHits, std::vector<uint16_t>{10}) << byTheWall;
        if (byTheWall) {
            EXPECT_EQ(rider->GetMapPoint(), start);
        } else {
            EXPECT_GT(rider->GetMapPoint().x, start.x);
        }
    }
}

TEST_F(HorseTest, ARiddenPathEndingInAParkingGetsTheParkingOrderUnlessASeekOrTheSameHorseGoesOn) {
    mpAttendant = new KRParkingAttendant;
    auto* parking = new KRHorseParking;
    ASSERT_TRUE(parking->Init(100, 100, 300, 100, 0xFFFF, 0));
    mpAttendant->marrayParkings.InsertLast(parking);
    KRElementActorHorse* horse = Horse({200, 300});
    Rider* rider = Human({200, 300});
    const KRposition middle = parking->GetGoodParkingPosition();
    const QLGeoPoint2D inside(middle.mfX, middle.mfY);
    ASSERT_TRUE(parking->Contains(inside));
    // Makes an unlaunched element whose single order ends inside the parking, so each case below
    // differs only in the order's kind, the rider or what follows.
    auto element = [&](uint32_t kind) {
        auto* e = new KRSequenceElement;
        e->AsQuickSequence(1, KRcommandMove, horse, 0, false, KRSequenceElement::kNoAnimation, false);
        e->InsertOrderAsLast(MotionTest::Order(kind, inside));
        return e;
    };
    KRSequenceElement* alone = element(3);
    horse->PostProcessPath(alone);
    EXPECT_EQ(alone->mlstOrders.Count(), 1) << "no rider, no parking";
    Seat(horse, rider);
    // The element refused a moment ago is processed again and now gets its second order, so the
    // rider alone made the difference.
    horse->PostProcessPath(alone);
    ASSERT_EQ(alone->mlstOrders.Count(), 2);
    EXPECT_EQ(alone->mlstOrders[1]->meKind, 215u);
    EXPECT_EQ(alone->mlstOrders[1]->mbFirstTick, 0);
    // Puts the parking's direction where order 215 reads it when the horse enters, the same field
    // the test of the parking turn fills by hand.
    EXPECT_EQ(alone->muwReserved1, parking->muwDirection);
    for (uint32_t kind : {195u, 196u}) {
        KRSequenceElement* seek = element(kind);
        horse->PostProcessPath(seek);
        EXPECT_EQ(seek->mlstOrders.Count(), 1) << kind;
        delete seek;
    }
    KRSequenceElement* first = element(3);
    KRSequenceElement* next = element(3);
    // The next element is for the same horse, so this path's end is only a point on the way and
    // must not park it.
    first->mpNext = next;
    horse->PostProcessPath(first);
    EXPECT_EQ(first->mlstOrders.Count(), 1) << "the same horse moves on";
    auto* empty = new KRSequenceElement;
    empty->AsQuickSequence(1, KRcommandMove, horse, 0, false, KRSequenceElement::kNoAnimation, false);
    // With no orders there is no last point to compare with the parking, and the element must come
    // back unchanged.
    horse->PostProcessPath(empty);
    EXPECT_EQ(empty->mlstOrders.Count(), 0);
    for (KRSequenceElement* e : {alone, first, next, empty}) delete e;
}

// --- the jump test ------------------------------------------------------------------------

class HorseJumpTest : public HorseTest {
protected:
    // Balcony and yard lie apart, with the square jump sector from 150 to 250 between them. A
    // horse can be jumped onto only while it stands in that square.
    void SetUp() override {
        HorseTest::SetUp();
        mpBalcony = GridTest::Rect<KRSectorMotionArea>(GridTest::kMotionArea, 0, 0, 500, 60);
        mpYard = GridTest::Rect<KRSectorMotionArea>(GridTest::kMotionArea, 0, 300, 500, 500);
        mpJump = GridTest::Rect<KRSectorJump>(KRsectorTypeJumpArea, 150, 150, 250, 250);
    }
    KRLineJump* Line(QLGeoPoint2D p1, QLGeoPoint2D p2, float b1 = 20, float b2 = 20, KRSector* from = nullptr) {
        auto* line = new KRLineJump;
        line->p1 = p1;
        line->p2 = p2;
        line->mfStartBalconyHeight = b1;
        line->mfEndBalconyHeight = b2;
        line->mfStartValue = 0;
        // The two values run along the line like the balcony heights and give the landing's z: 0
        // at the start, 10 at the end. Both are read at the same fraction of the line.
        line->mfEndValue = 10;
        line->mpSectorJump = mpJump;
        // The line belongs to one sector, and only a character in that sector may jump from it.
        line->mpMotionArea = from != nullptr ? from : mpBalcony;
        mpJump->marrayJumpLines.InsertLast(line);
        return line;
    }
    void Finish() {
        ASSERT_TRUE(mpGrid->AddSector(mpBalcony, 0, true));
        ASSERT_TRUE(mpGrid->AddSector(mpYard, 0, true));
        ASSERT_TRUE(mpGrid->AddSector(mpJump, 0, true));
        ASSERT_TRUE(mpGrid->Finalize());
    }
    Rider* Jumper(QLGeoPoint2D at) {
        Rider* rider = Human(at);
        // Set by hand, because the tests put jumpers at points such as (150, 95), outside the
        // balcony's rectangle. The sector and not the position decides which lines are open to
        // him.
        rider->mpSprite->mpSector = mpBalcony;
        return rider;
    }
    KRSectorMotionArea* mpBalcony = nullptr;
    KRSectorMotionArea* mpYard = nullptr;
    KRSectorJump* mpJump = nullptr;
};

TEST_F(HorseJumpTest, TheCrossingWithinSixtyIsTakenAtOnceOnASlopingEdge) {
    // A line giving a closer circle point comes first; the crossing wins.
    Line({100, 120}, {150, 120});
    // The way to the jumper passes y 120 at x 161.9, beyond the end of the first line. That line
    // offers only its circle point at x 140, about 27 from him, while the crossing here is about
    // 50 away and still wins.
    Line({100, 140}, {300, 140}, 10, 30);
    Finish();
    KRElementActorHorse* horse = Horse({200, 200});
    ASSERT_EQ(horse->mpSprite->mPosition3D.y, 200.0f);
    Rider* jumper = Jumper({150, 95});
    QLGeoPoint2D takeOff;
    QLGeoPoint3D landing;
    ASSERT_TRUE(horse->IsJumpable(jumper, takeOff, landing));
    // The way from (200, 200) through (150, 95) crosses y 140 at x 171.43.
    const float kx = 200.0f - 50.0f * 60.0f / 105.0f;
    // About 0.357 of the way along the line. The balcony height there is 10 + 7.14 = 17.14, so the
    // take-off has y 122.86. The landing lies halfway between crossing and horse, at z 3.57.
    const float r = (kx - 100.0f) / 200.0f;
    EXPECT_NEAR(takeOff.x, kx, 1e-3);
    EXPECT_NEAR(takeOff.y, 140.0f - (10.0f + r * 20.0f), 1e-3);
    EXPECT_NEAR(landing.x, (kx + 200.0f) / 2, 1e-3);
    EXPECT_NEAR(landing.y, 170.0f, 1e-3);
    EXPECT_NEAR(landing.z, r * 10.0f, 1e-3);
}

TEST_F(HorseJumpTest, BeyondAHundredTheCirclePointNearerTheCharacterWins) {
    Line({100, 120}, {300, 120}, 10, 30);
    Finish();
    KRElementActorHorse* horse = Horse({200, 200});
    // The crossing lies 120 from the horse, at x 289.4.
    Rider* jumper = Jumper({200.0f + 1.5f * 89.4427f, 80});
    QLGeoPoint2D takeOff;
    QLGeoPoint3D landing;
    ASSERT_TRUE(horse->IsJumpable(jumper, takeOff, landing));
    // The circle meets y 120 at x 140 and 260; 260 is nearer.
    EXPECT_NEAR(takeOff.x, 260.0f, 1e-2);
    // x 260 is 0.8 of the way from 100 to 300, so the balcony is 10 + 16 = 26 high there and the
    // take-off has y 94. The landing is again halfway to the horse.
    EXPECT_NEAR(takeOff.y, 120.0f - (10.0f + 0.8f * 20.0f), 1e-2);
    EXPECT_NEAR(landing.x, 230.0f, 1e-2);
    EXPECT_NEAR(landing.y, 160.0f, 1e-2);
    EXPECT_NEAR(landing.z, 8.0f, 1e-2);
}

TEST_F(HorseJumpTest, NoJumpWhereNothingFits) {
    Line({300, 120}, {400, 120});  // both circle points lie before its start
    // The way straight up from the horse would cross this line at (200, 140), so only the jumper's
    // sector rules it out.
    Line({100, 140}, {300, 140}, 20, 20, mpYard);  // jumped from the yard only
    Line({200, 100}, {200, 30});  // no slope, nowhere crossed
    Finish();
    QLGeoPoint2D takeOff(-1, -1);
    QLGeoPoint3D landing;
    KRElementActorHorse* horse = Horse({200, 200});
    EXPECT_FALSE(horse->IsJumpable(Jumper({200, 50}), takeOff, landing));
    KRElementActorHorse* outside = Horse({400, 400});
    Rider* fromYard = Human({200, 50});
    fromYard->mpSprite->mpSector = mpYard;
    // The same horse and the same point as in the refusal above, with only the sector changed.
    // This shows that the refusal came from the sector and not from the geometry.
    EXPECT_TRUE(horse->IsJumpable(fromYard, takeOff, landing)) << "the yard's line is crossed at 60";
    // Puts back marked values, so the last check can show that a refused jump leaves the caller's
    // point as it was.
    takeOff = QLGeoPoint2D(-1, -1);
    EXPECT_FALSE(outside->IsJumpable(fromYard, takeOff, landing)) << "outside every jump sector";
    EXPECT_EQ(takeOff, QLGeoPoint2D(-1, -1));
}

// --- the pointer and the clicks -------------------------------------------------------------

class HorseMouseTest : public HorseTest {
protected:
    HorseCharacter* Character(uint32_t type, QLGeoPoint2D at) {
        auto* character = Human<HorseCharacter>(at, type);
        return character;
    }
    KRrawInput mInput;
};

TEST_F(HorseMouseTest, TheScriptsFlagAndTheKnifeDecideTheFocus) {
    KRElementActorHorse* horse = Horse();
    Saddlebag(horse);
    HorseCharacter* pellam = Character(KRelementTypePellam, {150, 200});
    HorseCharacter* brannock = Character(KRelementTypeBrannock, {150, 200});
    const QLGeoPoint2D point = horse->GetMapPoint();
    // The test sprite has no picture: the pixel test decides last, so
    // only the refusals before it can be seen.
    horse->mbUserInputPossible = 0;
    for (KRfocus focus : {static_cast<KRfocus>(1), static_cast<KRfocus>(2), static_cast<KRfocus>(5)})
        EXPECT_FALSE(horse->IsFocusable(point, pellam, focus));
    // Has no saddlebag, so here the pointer depends on the knife alone: 256 without it, 253 with
    // it.
    KRElementActorHorse* bare = Horse({300, 200});
    EXPECT_EQ(bare->MouseFocus(brannock)->muwPointer, 256) << "without his knife";
    brannock->mbKnife = true;
    EXPECT_EQ(bare->MouseFocus(brannock)->muwPointer, 253);
    // He still carries the knife, so having it is not enough for the 253 that he got at the bare
    // horse.
    EXPECT_EQ(horse->MouseFocus(brannock)->muwPointer, 256) << "a loaded horse";
    Seat(bare, pellam);
    EXPECT_EQ(horse->MouseFocus(pellam)->muwPointer, 187) << "riding another horse";
    // With no character selected there is no pointer to choose, and null is returned.
    EXPECT_EQ(horse->MouseFocus(nullptr), nullptr);
}

TEST_F(HorseMouseTest, ADoubleClickOnlyRunsAndAClickSendsTheCharacterToMount) {
    KRElementActorHorse* horse = Horse();
    Saddlebag(horse);
    horse->mbTiedUp = 0;
    HorseCharacter* pellam = Character(KRelementTypePellam, {150, 200});
    // The 8 marks the click as a double one. It must neither start a second approach nor change
    // whom the horse waits for.
    horse->MouseClicked(mInput, horse->GetMapPoint(), 8, pellam);
    EXPECT_EQ(Launched(81), 0);
    EXPECT_EQ(horse->mpAwaitedRider, nullptr);
    // A plain click launches the seek, ties the horse up so that it stays put, and notes the
    // character as the awaited rider.
    horse->MouseClicked(mInput, horse->GetMapPoint(), 0, pellam);
    EXPECT_EQ(Launched(81), 1);
    EXPECT_EQ(horse->mbTiedUp, 1);
    EXPECT_EQ(horse->mpAwaitedRider, pellam);
    ASSERT_NE(pellam->mpPostSeekSequence, nullptr);
    // The mount waits in the character's own sequence until the seek is over. It is therefore not
    // among the manager's launched elements yet.
    EXPECT_EQ(pellam->mpPostSeekSequence->mlstElements[0]->meCommand, 51u);
    EXPECT_EQ(pellam->mRemarks, std::vector<uint16_t>{1});
}

TEST_F(HorseMouseTest, AClickFromABalconyTriesTheJumpBeforeTheMount) {
    // The balcony ends at y 140, where the jump line runs, and the yard begins just below. Horse
    // and character share x 200, so the way between them crosses the line at (200, 140), 60 from
    // the horse.
    auto* balcony = GridTest::Rect<KRSectorMotionArea>(GridTest::kMotionArea, 0, 0, 500, 140);
    auto* yard = GridTest::Rect<KRSectorMotionArea>(GridTest::kMotionArea, 0, 141, 500, 500);
    auto* jump = GridTest::Rect<KRSectorJump>(KRsectorTypeJumpArea, 150, 150, 250, 250);
    auto* line = new KRLineJump;
    line->p1 = QLGeoPoint2D(100, 140);
    line->p2 = QLGeoPoint2D(300, 140);
    line->mpSectorJump = jump;
    line->mpMotionArea = balcony;
    jump->marrayJumpLines.InsertLast(line);
    ASSERT_TRUE(mpGrid->AddSector(balcony, 0, true));
    ASSERT_TRUE(mpGrid->AddSector(yard, 0, true));
    ASSERT_TRUE(mpGrid->AddSector(jump, 0, true));
    ASSERT_TRUE(mpGrid->Finalize());
    KRElementActorHorse* horse = Horse();
    Saddlebag(horse);
    horse->mpSprite->mpSector = yard;
    HorseCharacter* brannock = Character(KRelementTypeBrannock, {200, 100});
    brannock->mpSprite->mpSector = balcony;
    horse->MouseClicked(mInput, horse->GetMapPoint(), 0, brannock);
    EXPECT_EQ(Launched(84), 1) << "the jump, not the mount";
    // Shows that the click chose one of the two ways and did not launch the mount besides the
    // jump.
    EXPECT_EQ(Launched(51), 0);
    EXPECT_EQ(horse->mpAwaitedRider, brannock);
    // The run ends 3 inside the balcony's edge, which bounds its floor, on
    // the way back toward him from the take-off point.
    QLGeoPoint2D takeOff;
    QLGeoPoint3D landing;
    // Asks again for the take-off point. Neither of them has moved since the click, so it is the
    // point the click used.
    ASSERT_TRUE(horse->IsJumpable(brannock, takeOff, landing));
    const KRSequence* jumpSequence = mpManager->mlstSequences[mpManager->mlstSequences.Count() - 1];
    const int elements = jumpSequence->mlstElements.Count();
    ASSERT_GE(elements, 3);
    ASSERT_EQ(jumpSequence->mlstElements[elements - 1]->meCommand, 84u);
    // The jump is the last element, and the run is found two before it. An element added at the
    // end of this sequence would shift both indices.
    const QLGeoPoint2D runTo = jumpSequence->mlstElements[elements - 3]->mPoint;
    EXPECT_NEAR(std::hypot(runTo.x - takeOff.x, runTo.y - takeOff.y), 3.0f, 0.01f);
    EXPECT_LT(runTo.y, 140.0f) << "on the balcony's floor";
    // From a sector no line names, the click sends him to mount.
    brannock->mpSprite->mpSector = yard;
    // Nothing but the sector has changed since the first click, so the jump count stays at 1 and
    // the seek count rises to 1.
    horse->MouseClicked(mInput, horse->GetMapPoint(), 0, brannock);
    EXPECT_EQ(Launched(84), 1);
    EXPECT_EQ(Launched(81), 1);
}

TEST_F(HorseMouseTest, RecordingLaunchesNothingAndEndsTheRecording) {
    KRElementActorHorse* horse = Horse();
    Saddlebag(horse);
    HorseMarks marks;
    HorseCharacter* pellam = Character(KRelementTypePellam, {150, 200});
    // While this is set, a click is stored as the character's quick action and shown by an icon,
    // and nothing is launched.
    mInput.mubRecording = 1;
    horse->MouseClicked(mInput, horse->GetMapPoint(), 8, pellam);
    EXPECT_EQ(mInput.mubRecording, 0);
    EXPECT_TRUE(mpManager->mlstSequences.IsEmpty());
    EXPECT_TRUE(pellam->HasQuickAction());
    ASSERT_EQ(marks.mValues, std::vector<uint16_t>{38});
    EXPECT_TRUE(marks.mTwins[0]) << "a double click records a run";
    // Riding another horse: a follow order, icon 18.
    KRElementActorHorse* own = Horse({300, 200});
    Seat(own, pellam);
    // Has to be set again, since the first recorded click ended the recording.
    mInput.mubRecording = 1;
    horse->MouseClicked(mInput, horse->GetMapPoint(), 0, pellam);
    EXPECT_EQ(mInput.mubRecording, 0);
    // Still empty after both clicks, so neither the mount nor the follow order was carried out
    // while being recorded.
    EXPECT_TRUE(mpManager->mlstSequences.IsEmpty());
    EXPECT_EQ(marks.mValues.back(), 18);
}

}  // namespace
