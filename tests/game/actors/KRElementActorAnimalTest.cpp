// Animals: the species tables and boxes, the companion's walk and peanuts,
// their own commands, the saved record and its damaged forms, and the mood
// machine driven by stimuli and the 16-tick tests, with seeded draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "ActorTestSupport.h"
#include "LogCapture.h"
#include "MotionTestSupport.h"
#include "game/actors/KRElementActorAnimal.h"
#include "game/actors/KRexecuteResult.h"
#include "game/actors/KRsequenceState.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "game/spatial/KRSeekPoint.h"
#include "geometry/QLGeoVector2D.h"
#include "platform/zarsdlfw.h"

namespace {

// Exercises KRElementActorAnimal on a 512 by 512 map by placing animals and neighbours, then
// calling one step of the behaviour directly and checking the fields and launched sequences it
// leaves. The fixture puts each animal in the engine's element and actor lists with a sprite, a
// position and a home, so a test can go straight to Think, The16thFrame, GoTo or Serialize.
// Movement is judged by the command 23 elements found in the manager's sequences. Where behaviour
// is drawn at random, the test seeds std::srand, makes the same draws itself, seeds again and
// compares. Static state such as the register counter, the seek points and the frame counter
// pointer outlives a test, so it is reset or put back.
class AnimalTest : public ActorTest {
protected:
    void SetUp() override {
        ActorTest::SetUp();
        mpEngine->mvMapSize = QLGeoVector2D(512, 512);
        // The counter is static and would carry on from the animals of an earlier test. Tests that
        // expect numbers 0, 1 or 2 rely on starting here from 0.
        KRElementActorAnimal::muwRegisterNumberCounter = 0;
    }

    // An animal of the species at the point, set up as at level start, its
    // wait long enough that it does not wander by itself.
    KRElementActorAnimal* Animal(uint32_t species, QLGeoPoint2D at = {200, 200}) {
        auto* animal = new KRElementActorAnimal(species);
        mpEngine->marrayElements.InsertLast(animal);
        mpEngine->marrayActors.InsertLast(animal);
        animal->mpFastFindGrid = &mGrid;
        KRSprite& sprite = *animal->mpSprite;
        sprite.mMoveBox = QLGeoBoundingBox2D(-3, -3, 3, 3);
        sprite.mulPosture = 0;
        // Rows are needed for animations 3 and 5, the two that GoTo picks for a walk and a run.
        for (uint32_t animation : {3u, 5u}) MotionTest::AddRows(sprite, animation);
        // The position has to be set before ThisIsYourNewHome, because the territory is laid
        // around the place where the animal stands at that moment.
        sprite.SetPositionMap(at);
        sprite.ComputePositionAll();
        animal->InitAnimal();
        animal->ThisIsYourNewHome();
        animal->muwWaitCounter = 1000;
        return animal;
    }
    // A neighbour of those type bits at the point.
    TestActor* Neighbour(uint32_t type, QLGeoPoint2D at) {
        auto* actor = Make<TestActor>(type);
        actor->mpSprite->SetPositionMap(at);
        actor->mpSprite->ComputePositionAll();
        mpEngine->marrayActors.InsertLast(actor);
        return actor;
    }
    // The moves launched so far, in order.
    std::vector<KRSequenceElement*> Moves() const {
        // The returned pointers refer to the elements still held by the sequences, not to copies.
        // Elements with other commands, such as the eating at the end of a peanut sequence, are
        // left out, so the size counts launched moves alone.
        std::vector<KRSequenceElement*> moves;
        for (KRSequence* sequence : mpManager->mlstSequences)
            for (KRSequenceElement* element : sequence->mlstElements)
                if (element->meCommand == 23) moves.push_back(element);
        return moves;
    }
};

// --- tables and boxes ----------------------------------------------------------------

TEST_F(AnimalTest, TheTerritoryIsLimitedOnlyWhereItsEdgeIsShort) {
    struct Case {
        uint32_t species;
        float half;  // how far either side reaches
    };
    // The edge itself belongs to the territory. For species 3 at (200, 200) with a reach of 40,
    // the corner (240, 160) is inside and (241, 200) is outside.
    for (const Case c : {Case{3, 40}, Case{2, 100}, Case{4, 25}, Case{6, 25}, Case{0, 32716}, Case{1, 32716},
                         Case{5, 32716}, Case{7, 32716}, Case{8, 32716}}) {
        KRElementActorAnimal* animal = Animal(c.species, {200, 200});
        EXPECT_TRUE(animal->mboxTerritory.IsInside_p(QLGeoPoint2D(200 + c.half, 200 - c.half))) << c.species;
        EXPECT_FALSE(animal->mboxTerritory.IsInside_p(QLGeoPoint2D(200 + c.half + 1, 200))) << c.species;
    }
}

TEST_F(AnimalTest, AStartleOrRestlessEdgeOfNothingGivesABoxThatHoldsNothing) {
    // An empty box must not collapse to a single point at the origin: IsInside_p has to refuse
    // even (0, 0), or an actor on the very same spot would count as inside.
    for (uint32_t species : {0u, 2u, 6u, 7u, 8u}) {
        KRElementActorAnimal* animal = Animal(species);
        EXPECT_FALSE(animal->mboxStartle.IsSomewhere()) << species;
        EXPECT_FALSE(animal->mboxRestless.IsSomewhere()) << species;
        EXPECT_FALSE(animal->mboxRestless.IsInside_p(QLGeoPoint2D(0, 0))) << species;
    }
    // Species 3: 30 wide, flattened by the view.
    KRElementActorAnimal* small = Animal(3);
    // These boxes are relative to the animal, unlike the territory: the animal stands at (200,
    // 200), yet the points tested are small offsets. Half of the width of 30 gives 15 to the side,
    // while the height reaches at least 8.5 but less than 9.
    EXPECT_TRUE(small->mboxStartle.IsInside_p(QLGeoPoint2D(15, 8.5f)));
    EXPECT_FALSE(small->mboxStartle.IsInside_p(QLGeoPoint2D(0, 9)));
    EXPECT_EQ(small->mpSprite->mfRadius, 2.0f);
    EXPECT_EQ(Animal(2)->mpSprite->mfRadius, 15.0f);
    EXPECT_EQ(Animal(1)->mpSprite->mfRadius, 6.0f);
}

TEST_F(AnimalTest, RegisterNumbersCountUpAndGoingBackToZeroWithAnyAnimal) {
    KRElementActorAnimal* first = Animal(1);
    KRElementActorAnimal* second = Animal(3);
    EXPECT_EQ(first->muwRegisterNumber, 0);
    EXPECT_EQ(second->muwRegisterNumber, 1);
    EXPECT_EQ(first->GetAnimalSize(), 1);
    EXPECT_EQ(second->GetAnimalSize(), 0);
    EXPECT_EQ(first->mulType, 3u);
    // 515 is the 3 of the other animals plus the bit 512, so species 7 still answers to a test for
    // the ordinary animal bits.
    EXPECT_EQ(Animal(7)->mulType, 515u);
    // Destroying one animal sets the shared counter to 0 although three others are still alive, so
    // numbers given out afterwards can repeat those in use.
    delete new KRElementActorAnimal(2);
    EXPECT_EQ(KRElementActorAnimal::muwRegisterNumberCounter, 0);
}

// --- commands ------------------------------------------------------------------------

TEST_F(AnimalTest, EatingAndActingOnAPersonGetPriorityEightAndNoTransition) {
    KRElementActorAnimal* animal = Animal(7, {200, 200});
    TestActor* person = Neighbour(KRelementTypeActor, {200, 100});
    for (uint32_t command : {147u, 148u}) {
        KRSequenceElement* element = Command(animal, command);
        element->mpTarget = person;
        EXPECT_EQ(animal->DeterminePriority(element), 8) << command;
        // Three different marker values go in, so a write to one of the flags, or a mix-up between
        // them, would show. For these two commands GetTransitionFlags has to leave its arguments
        // as they came.
        uint16_t action = 0x1111, posture = 0x2222, final = 0x3333;
        animal->GetTransitionFlags(element, action, posture, final);
        EXPECT_EQ(action, 0x1111);
        EXPECT_EQ(posture, 0x2222);
        EXPECT_EQ(final, 0x3333);
        // The direction is put back to 5 in each round, so that a turn to 0 can be told from a
        // direction that was never touched. The person is at y 100, above the animal at y 200,
        // which is direction 0.
        animal->mpSprite->muwDirection = 5;
        animal->Translate(element, KRcommandTranslateOwn);
        ASSERT_EQ(element->mlstOrders.Count(), 1);
        EXPECT_EQ(element->mlstOrders[0]->meKind, command == 147 ? 93u : 132u);
        EXPECT_EQ(element->mlstOrders[0]->mpTarget, person);
        EXPECT_EQ(element->mlstOrders[0]->mbFirstTick, 0);
        // Acting on a person turns it to face them (up the screen) at once.
        EXPECT_EQ(animal->mpSprite->muwDirection, command == 148 ? 0 : 5);
        delete element;
    }
}

TEST_F(AnimalTest, LockingAndUnlockingAreDoneAtOnceAndUnlockingMovesTheHome) {
    KRElementActorAnimal* animal = Animal(3, {200, 200});
    KRSequenceElement* lock = Launched(animal, 166);
    animal->ExecuteImmediately(lock);
    EXPECT_EQ(animal->mbAILocked, 1);
    EXPECT_EQ(lock->meState, KRsequenceStateDone);
    // The sprite is moved while the animal is locked, so the unlock has a new place to take as
    // home. With a reach of 40 the territory then spans 260 to 340, which takes in 330 and leaves
    // the old home at 200 outside.
    animal->mpSprite->SetPositionMap(QLGeoPoint2D(300, 300));
    KRSequenceElement* unlock = Launched(animal, 167);
    animal->ExecuteImmediately(unlock);
    EXPECT_EQ(animal->mbAILocked, 0);
    EXPECT_TRUE(animal->mboxTerritory.IsInside_p(QLGeoPoint2D(330, 330)));
    EXPECT_FALSE(animal->mboxTerritory.IsInside_p(QLGeoPoint2D(200, 200)));
}

TEST_F(AnimalTest, TheCompanionWalksWithItsWalkWhateverTheMovementOrder) {
    for (uint32_t kind : {3u, 4u, 11u, 12u, 14u, 46u, 194u}) {
        KRElementActorAnimal* animal = Animal(7, {100, 100});
        KROrder* order = MotionTest::Order(kind, QLGeoPoint2D(100, 160));
        KRSequenceElement* element = Launched(animal, 23);
        element->InsertOrderAsLast(order);
        element->SetState(KRsequenceStateRunning, 1);
        // The test sets up by hand what Execute relies on: the element is already running, it is
        // the animal's current one, and its order is marked as new.
        animal->mpRunningElement = element;
        animal->mbNewOrder = 1;
        EXPECT_EQ(animal->Execute(order), KRexecuteResultStarted) << kind;
        EXPECT_EQ(animal->mpSprite->mulAnimation, 3u) << kind;
    }
}

TEST_F(AnimalTest, OfTwoPeanutsEquallyNearTheEarlierIsTaken) {
    KRElementActorAnimal* animal = Animal(7, {200, 200});
    EXPECT_FALSE(animal->FindTheNearestPeanut()) << "no peanut";
    TestActor* far = Neighbour(KRelementTypeActor, {300, 200});
    TestActor* first = Neighbour(KRelementTypeActor, {200, 240});
    TestActor* second = Neighbour(KRelementTypeActor, {240, 200});
    // The far peanut, 100 away, goes in first, so merely taking the head of the list would fail.
    // The other two are both 40 away, and the tie goes to the one inserted earlier, which means a
    // later peanut must be strictly nearer to replace it.
    for (TestActor* peanut : {far, first, second}) animal->mlistPeanuts.InsertLast(peanut);
    ASSERT_TRUE(animal->FindTheNearestPeanut());
    ASSERT_EQ(mpManager->mlstSequences.Count(), 1);
    // The eating is looked up as the last element, since the sequence may hold the walk to the
    // peanut before it.
    const KRSequenceElement* eat = mpManager->mlstSequences[0]->mlstElements[mpManager->mlstSequences[0]->mlstElements.Count() - 1];
    EXPECT_EQ(eat->meCommand, 147u);
    EXPECT_EQ(eat->mpTarget, first);
    EXPECT_EQ(eat->mpSubject, animal);
}

// --- saved record --------------------------------------------------------------------

class AnimalRecordTest : public AnimalTest {
protected:
    // Everything set but the peanuts.
    KRElementActorAnimal* Filled() {
        // The numbers set below all differ from one another, so two fields swapped between writing
        // and reading would be noticed. Species 3 at (120, 80) also gives a territory from (80,
        // 40) to (160, 120), whose far corner is checked after reading.
        KRElementActorAnimal* a = Animal(3, {120, 80});
        a->mpointDanger = QLGeoPoint2D(7.5f, -2);
        a->muwCountdown = 3;
        a->mulCountdownMood = 4;
        a->muwDangerRadius = 400;
        a->muwAlarmCount = 2;
        a->mbFleeing = 1;
        a->mulMood = 5;
        a->muwWaitCounter = 9;
        a->muwFailedWalks = 6;
        a->mbRestless = 1;
        a->mbAILocked = 1;
        return a;
    }
    bool Read(KRElementActorAnimal* animal, const Bytes& bytes) {
        return ReadBack(bytes, [animal](QLFile& file) { return animal->Serialize(file); });
    }
    static void PutU32(Bytes& bytes, size_t at, uint32_t value) {
        // The record holds its numbers with the lowest byte first: 0x10000000 is stored as 00 00
        // 00 10.
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
    static uint32_t U32(const Bytes& bytes, size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | bytes[at + i];
        return v;
    }
    // The twelve fields, the three boxes and the two flags.
    static constexpr size_t kPeanutCountAt = 33 + 48 + 2;
    // The widths of the fields in front of the species add up to 19. Both offsets follow the order
    // and the sizes in which Serialize writes, so a change to the record must be carried over
    // here, or the damage below lands in the wrong field.
    static constexpr size_t kSpeciesAt = 4 + 4 + 2 + 4 + 2 + 2 + 1;
};

TEST_F(AnimalRecordTest, TwoPeanutsAreWrittenAfterTheBoxesAndBeforeTheMarkerAndReadBack) {
    KRElementActorAnimal* animal = Filled();
    TestActor* p1 = Neighbour(KRelementTypeActor, {10, 10});
    TestActor* p2 = Neighbour(KRelementTypeActor, {20, 20});
    animal->mlistPeanuts.InsertLast(p1);
    animal->mlistPeanuts.InsertLast(p2);
    const Bytes bytes = Written([animal](QLFile& file) { return animal->Serialize(file); });
    // The count takes 4 bytes, the two peanuts 8 and the marker 2, which makes 14. The record has
    // to be longer still, as more data follows the marker.
    ASSERT_GT(bytes.size(), kPeanutCountAt + 14);
    EXPECT_EQ(U32(bytes, kPeanutCountAt), 2u);
    EXPECT_EQ(U32(bytes, kPeanutCountAt + 4), p1->mulCreationID);
    EXPECT_EQ(U32(bytes, kPeanutCountAt + 8), p2->mulCreationID);
    EXPECT_EQ(bytes[kPeanutCountAt + 12], 0x77);
    EXPECT_EQ(bytes[kPeanutCountAt + 13], 0x77);

    KRElementActorAnimal* back = Animal(1, {0, 0});
    back->mulCreationID = animal->mulCreationID;
    ASSERT_TRUE(Read(back, bytes));
    EXPECT_EQ(back->mulSpecies, 3u);
    EXPECT_EQ(back->mulMood, 5u);
    EXPECT_EQ(back->mpointDanger, QLGeoPoint2D(7.5f, -2));
    EXPECT_EQ(back->muwCountdown, 3);
    EXPECT_EQ(back->mulCountdownMood, 4u);
    EXPECT_EQ(back->muwDangerRadius, 400);
    EXPECT_EQ(back->muwAlarmCount, 2);
    EXPECT_EQ(back->mbFleeing, 1);
    EXPECT_EQ(back->muwWaitCounter, 9);
    EXPECT_EQ(back->muwFailedWalks, 6);
    EXPECT_EQ(back->mbRestless, 1);
    EXPECT_EQ(back->mbAILocked, 1);
    EXPECT_TRUE(back->mboxTerritory.IsInside_p(QLGeoPoint2D(160, 120)));
    EXPECT_TRUE(back->mboxStartle.IsInside_p(QLGeoPoint2D(15, 0)));
    ASSERT_EQ(back->mlistPeanuts.Count(), 2);
    // Peanuts are stored as creation IDs, yet the same pointers come back, so reading looks the
    // actors up among those that exist now. Their order in the list is kept.
    EXPECT_EQ(back->mlistPeanuts[0], p1);
    EXPECT_EQ(back->mlistPeanuts[1], p2);
    // A box that held nothing stays empty.
    KRElementActorAnimal* plain = Animal(2);
    plain->mulCreationID = animal->mulCreationID;
    const Bytes empty = Written([plain](QLFile& file) { return plain->Serialize(file); });
    // The animal still holds two peanuts and a filled startle box from the first read. Reading has
    // to replace both with the empty ones from the record, not add to what is there.
    ASSERT_TRUE(Read(back, empty));
    EXPECT_FALSE(back->mboxStartle.IsSomewhere());
    EXPECT_EQ(back->mlistPeanuts.Count(), 0);
}

TEST_F(AnimalRecordTest, DamagedRecordsReadAsFalseWithAMessage) {
    KRElementActorAnimal* animal = Filled();
    TestActor* peanut = Neighbour(KRelementTypeActor, {10, 10});
    animal->mlistPeanuts.InsertLast(peanut);
    const Bytes bytes = Written([animal](QLFile& file) { return animal->Serialize(file); });
    KRElementActorAnimal* back = Animal(1);
    back->mulCreationID = animal->mulCreationID;
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
        const char* message;
    };
    // Species run from 0 to 8, so 9 is the first number past the table. A count of 0xFFFFFFFF is
    // read as signed and gives -1, while 0x10000000 is positive but asks for far more entries than
    // the bytes left in the record.
    for (const Case c : {Case{"species 9", kSpeciesAt, 9, "species 9"},
                         Case{"negative count", kPeanutCountAt, 0xFFFFFFFFu, "peanut count -1"},
                         Case{"count past the end", kPeanutCountAt, 0x10000000u, "peanut count"}}) {
        Bytes damaged = bytes;
        PutU32(damaged, c.at, c.value);
        LogCapture log;
        EXPECT_FALSE(Read(back, damaged)) << c.what;
        EXPECT_EQ(log.Count(c.message), 1u) << c.what;
        // The count comes later in the record than the species, and still the species stays 1 when
        // the count is bad. The values read must therefore be held back until the checks have
        // passed.
        EXPECT_EQ(back->mulSpecies, 1u) << c.what << ": nothing is taken";
    }
    Bytes shifted = bytes;
    // With one peanut, the count and its ID fill 8 bytes, so this is the first byte of the marker,
    // changed from 0x77 to 0x76.
    shifted[kPeanutCountAt + 8] = 0x76;
    {
        LogCapture log;
        EXPECT_FALSE(Read(back, shifted));
        EXPECT_EQ(log.Count("File has shifted"), 1u);
    }
    // The marker ends 10 bytes after the start of the count, at 93. The lengths run 0, 7, 14 up to
    // 91, so each cut falls before the marker is complete.
    for (size_t length = 0; length < kPeanutCountAt + 10; length += 7) {
        const Bytes cut(bytes.begin(), bytes.begin() + static_cast<long>(length));
        EXPECT_FALSE(Read(back, cut)) << length;
    }
    // A peanut eaten since reads as none and is dropped.
    Bytes gone = bytes;
    // The ID 0xFFFFFFFF stands for no actor. The read still succeeds, and the list must come back
    // without a null entry in it.
    PutU32(gone, kPeanutCountAt + 4, 0xFFFFFFFFu);
    ASSERT_TRUE(Read(back, gone));
    EXPECT_EQ(back->mlistPeanuts.Count(), 0);
}

// --- the mood machine ----------------------------------------------------------------

TEST_F(AnimalTest, AlarmsStackAndTwoAllClearsCalmItDown) {
    KRElementActorAnimal* animal = Animal(2);
    // Each alarm adds one to the alarm count, and each all clear takes one away. After the first
    // all clear one alarm is left and the mood stays at 4; the second brings the count to 0 and
    // the mood with it.
    animal->Think(KRElementActorAnimal::kSmallAlarm);
    animal->Think(KRElementActorAnimal::kLargeAlarm);
    EXPECT_EQ(animal->mulMood, 4u);
    EXPECT_EQ(animal->muwDangerRadius, 400);
    EXPECT_EQ(animal->muwAlarmCount, 2);
    EXPECT_EQ(animal->muwCountdown, 5);
    animal->Think(KRElementActorAnimal::kAllClear);
    EXPECT_EQ(animal->mulMood, 4u);
    animal->Think(KRElementActorAnimal::kAllClear);
    EXPECT_EQ(animal->mulMood, 0u);
    EXPECT_EQ(animal->muwAlarmCount, 0);
}

TEST_F(AnimalTest, AfterALargeAlarmTheFlightStartsAtTheSecondStep) {
    KRElementActorAnimal* animal = Animal(2, {200, 200});
    animal->mpointDanger = QLGeoPoint2D(190, 200);
    animal->Think(KRElementActorAnimal::kLargeAlarm);
    animal->The16thFrame(0);
    EXPECT_EQ(animal->mulMood, 4u);
    EXPECT_TRUE(Moves().empty());
    // The seed is set just before the step that launches the flight, because the target is partly
    // drawn at random. The danger lies 10 to the west, so the flight has to end east of x 200.
    std::srand(7);
    animal->The16thFrame(0);
    EXPECT_EQ(animal->mulMood, 5u);
    ASSERT_EQ(Moves().size(), 1u) << "one try starts";
    EXPECT_GT(Moves()[0]->mPoint.x, 200.0f) << "away from the danger";
}

TEST_F(AnimalTest, StimuliTheTableIgnores) {
    KRElementActorAnimal* animal = Animal(1);
    // Calm, crying, wandering and startled animals have no entry for kFlee, so the stimulus must
    // leave the mood as it is. It takes an alarm first to make an animal flee, as the tests around
    // this one do.
    for (uint32_t mood : {0u, 1u, 2u, 3u}) {
        animal->mulMood = mood;
        animal->Think(KRElementActorAnimal::kFlee);
        EXPECT_EQ(animal->mulMood, mood);
    }
    animal->mulMood = 5;
    for (uint32_t stimulus : {6u, 7u, 8u, 5u}) {
        animal->Think(stimulus);
        EXPECT_EQ(animal->mulMood, 5u) << stimulus;
    }
    // The lock is checked before the stimulus is used at all: even the alarm count stays at 0, so
    // no alarm is waiting when the animal is unlocked.
    animal->mbAILocked = 1;
    animal->Think(KRElementActorAnimal::kLargeAlarm);
    EXPECT_EQ(animal->muwAlarmCount, 0) << "locked";
    EXPECT_TRUE(Moves().empty());
}

TEST_F(AnimalTest, AFleeingAnimalBeyondItsRadiusStaysStill) {
    KRElementActorAnimal* animal = Animal(1, {200, 200});
    // The danger is 250 away, more than a small alarm's radius. The mood still changes to 5, but
    // no move is launched, so mood 5 alone does not mean that the animal is running.
    animal->mpointDanger = QLGeoPoint2D(200, 450);
    animal->Think(KRElementActorAnimal::kSmallAlarm);
    animal->Think(KRElementActorAnimal::kFlee);
    EXPECT_EQ(animal->mulMood, 5u);
    EXPECT_TRUE(Moves().empty());
}

TEST_F(AnimalTest, StartlingDependsOnSizesAndSpecies) {
    struct Case {
        uint32_t species;
        uint32_t neighbourType;
        uint32_t neighbourSpecies;  // for an animal neighbour
        bool startles;
    };
    const Case cases[] = {
        {3, KRelementTypeActor, 0, true},   // small: any actor
        {3, 3, 3, true},                    // small: even a small animal
        {1, KRelementTypeActor, 0, true},   // medium: a person
        {1, 3, 3, false},                   // medium: not a small animal
        {2, KRelementTypeActor, 0, false},  // no boxes at all
    };
    for (const Case& c : cases) {
        // The animals and neighbours of the earlier cases stand on the same spots. Without
        // emptying the list, they would startle the animal of the next case.
        mpEngine->marrayActors.Destroy();
        KRElementActorAnimal* animal = Animal(c.species, {200, 200});
        if (c.neighbourType == 3) {
            Animal(c.neighbourSpecies, {204, 201});
        } else {
            Neighbour(c.neighbourType, {204, 201});
        }
        animal->The16thFrame(0);
        EXPECT_EQ(animal->mulMood == 3, c.startles) << c.species << " near " << c.neighbourType;
        // The neighbour's own position is kept as the danger, so a later flight knows what to move
        // away from.
        if (c.startles) { EXPECT_EQ(animal->mpointDanger, QLGeoPoint2D(204, 201)); }
    }
}

TEST_F(AnimalTest, ACharacterInTheRestlessBoxIsReactedToOnceUntilNobodyIsFound) {
    KRElementActorAnimal* animal = Animal(1, {200, 200});
    TestActor* hero = Neighbour(KRelementTypeLirae, {260, 200});
    animal->The16thFrame(0);
    EXPECT_EQ(animal->mbRestless, 1);
    EXPECT_EQ(animal->mpointDanger, QLGeoPoint2D(260, 200));
    EXPECT_NE(animal->mulMood, 0u);
    // The character is now 50 to the west, still within the box. While mbRestless is set the step
    // does not react again, so the danger keeps the old position of 260.
    hero->mpSprite->SetPositionMap(QLGeoPoint2D(150, 200));
    animal->The16thFrame(0);
    EXPECT_EQ(animal->mpointDanger, QLGeoPoint2D(260, 200)) << "no second reaction";
    // At (500, 500) the character is outside the box. A step that finds nobody clears the flag,
    // and only then can the next approach set a new danger.
    hero->mpSprite->SetPositionMap(QLGeoPoint2D(500, 500));
    animal->The16thFrame(0);
    EXPECT_EQ(animal->mbRestless, 0);
    hero->mpSprite->SetPositionMap(QLGeoPoint2D(150, 200));
    animal->The16thFrame(0);
    EXPECT_EQ(animal->mpointDanger, QLGeoPoint2D(150, 200)) << "reacts again";
}

TEST_F(AnimalTest, SpeciesFourNeverCriesButRunsEveryStepWhileACharacterStaysClose) {
    KRElementActorAnimal* animal = Animal(4, {200, 200});
    Neighbour(KRelementTypeLirae, {210, 200});
    for (int step = 0; step < 6; ++step) {
        std::srand(100 + step);
        animal->mulMood = 0;
        animal->muwWaitCounter = 0;
        // The home of species 4 reaches just 25 to either side. It is opened to the whole map, and
        // mood and wait are cleared, so that nothing left from the previous step decides whether a
        // run starts. The restless flag is not cleared: species 4 has to run in spite of it.
        animal->mboxTerritory = QLGeoBoundingBox2D(0, 0, 512, 512);
        const size_t before = Moves().size();
        animal->The16thFrame(0);
        EXPECT_NE(animal->mulMood, 1u) << "no cry";
        ASSERT_EQ(Moves().size(), before + 1) << step;
        EXPECT_EQ(Moves().back()->meAnimation, 5u) << "a run at step " << step;
    }
}

TEST_F(AnimalTest, FailedWanderStepsWidenTheTurnUpToEight) {
    KRElementActorAnimal* animal = Animal(2, {200, 200});
    mpEngine->mvMapSize = QLGeoVector2D(0, 0);  // every target off the map
    for (int i = 0; i < 12; ++i) {
        // A wait of 5 shows whether the step wrote to it. The first eight failures set it to 0, so
        // the animal tries again without a pause; from the ninth on it stays at 5 and the failure
        // count stays at 8.
        animal->muwWaitCounter = 5;
        animal->WalkSomewhere();
        // At eight the counter and the wait are left alone.
        EXPECT_EQ(animal->muwWaitCounter, i < 8 ? 0 : 5) << i;
        EXPECT_EQ(animal->muwFailedWalks, std::min(i + 1, 8)) << i;
    }
    EXPECT_TRUE(Moves().empty());
}

TEST_F(AnimalTest, ATargetOnTheMapEdgeIsRefused) {
    KRElementActorAnimal* animal = Animal(2, {200, 200});
    // A target has to lie strictly inside the map: 0 and 512 are both refused, while (4, 508)
    // below is accepted.
    for (QLGeoPoint2D edge : {QLGeoPoint2D(0, 100), QLGeoPoint2D(512, 100), QLGeoPoint2D(100, 0),
                              QLGeoPoint2D(100, 512), QLGeoPoint2D(-5, 100)})
        EXPECT_FALSE(animal->GoTo(edge, 20)) << edge.x << ", " << edge.y;
    EXPECT_TRUE(Moves().empty());
    EXPECT_TRUE(animal->GoTo(QLGeoPoint2D(4, 508), 20));
    ASSERT_EQ(Moves().size(), 1u);
    EXPECT_EQ(Moves()[0]->meAnimation, 3u);
    // The second argument picks the gait: 20 still gives the walk, animation 3, and 21 is the
    // first value to give the run, animation 5. The low value 8 gives animation 133.
    EXPECT_TRUE(animal->GoTo(QLGeoPoint2D(100, 100), 21));
    EXPECT_EQ(Moves()[1]->meAnimation, 5u);
    EXPECT_TRUE(animal->GoTo(QLGeoPoint2D(100, 100), 8));
    EXPECT_EQ(Moves()[2]->meAnimation, 133u);
}

TEST_F(AnimalTest, SeededWanderStepsDrawTurnLengthAndGaitInThatOrder) {
    for (unsigned seed : {1u, 2u, 77u, 4242u}) {
        for (uint32_t species : {1u, 3u, 5u}) {
            KRElementActorAnimal* animal = Animal(species, {250, 250});
            animal->mpSprite->muwDirection = 4;
            animal->mulMood = 0;
            const uint32_t t = species;
            // The draws the step makes, taken here in the same order.
            std::srand(seed);
            const int s = KRElementActorAnimal::marrMaxTurnAngle[t];
            // The draw is spread evenly from -s to s around the current direction. With s at 2 the
            // draws 0 to 4 lead from direction 2 to 6, and the mask wraps the result into the 16
            // sectors, so -1 becomes 15.
            const int direction = (4 + vardrand() % (2 * s + 1) - s) & 15;
            const int d = KRElementActorAnimal::marrWalkDistance[t];
            // With d at 50 a walk is 10 to 59 long, and a run adds another 50, giving 60 to 109.
            // The fifth of d keeps a step from having no length.
            int length = vardrand() % d + d / 5;
            const bool run = vardrand() % 100 < KRElementActorAnimal::marrRunProbability[t];
            if (run) length += d;
            const int wait = vardrand() % KRElementActorAnimal::marrWaitTime[t];
            QLGeoVector2D unit(0, 0);
            unit.SetSector0to15(static_cast<uint8_t>(direction), 1.0f);

            // The same seed replays the same numbers. An extra draw in WalkSomewhere, or two draws
            // in another order, shifts the numbers after it and makes the comparisons below fail.
            std::srand(seed);
            const size_t before = Moves().size();
            animal->WalkSomewhere();
            ASSERT_EQ(Moves().size(), before + 1) << seed << " species " << species;
            const KRSequenceElement* move = Moves().back();
            EXPECT_FLOAT_EQ(move->mPoint.x, 250 + unit.x * length) << seed << " species " << species;
            EXPECT_FLOAT_EQ(move->mPoint.y, 250 + unit.y * length) << seed << " species " << species;
            EXPECT_EQ(move->meAnimation, run ? 5u : 3u);
            EXPECT_EQ(animal->mulMood, 2u);
            EXPECT_EQ(animal->muwWaitCounter, wait);
        }
    }
}

TEST_F(AnimalTest, SeededSeekPointsAreMeasuredFromASpreadOrigin) {
    auto& points = KRArtificialIntelligence::marraySeekPoints;
    // The seek points are static and shared by the whole program, so the list is emptied before
    // the test and again at its end.
    points.Destroy();
    KRElementActorAnimal* animal = Animal(1, {200, 200});
    EXPECT_EQ(animal->GetNearestSeekPoint(50), nullptr) << "no seek points";
    // West and east of the animal: the spread origin decides.
    for (float x : {170.0f, 230.0f}) {
        auto* point = new KRSeekPoint;
        point->mPosition.mfX = x;
        point->mPosition.mfY = 200;
        points.InsertLast(point);
    }
    for (unsigned seed : {1u, 5u, 9u, 123u, 999u}) {
        std::srand(seed);
        // The draw gives -50 to 49, so the origin lies between 150 and 249 on each axis. The x
        // draw must come before the y draw, as in the method.
        const float ox = 200.0f + static_cast<float>(vardrand() % 100 - 50);
        const float oy = 200.0f + static_cast<float>(vardrand() % 100 - 50);
        // The distance is the larger of the two axis differences, not the straight line. From an
        // origin of (210, 230) the west point is 40 away and the east point 30, so the east one is
        // expected.
        auto norm = [&](float x) { return std::max(std::fabs(ox - x), std::fabs(oy - 200.0f)); };
        // On a tie the first point wins. From (205, 245) both are 45 away, since the y difference
        // is the larger one for each, and the west point is expected although the east one is
        // nearer in x.
        KRSeekPoint* expected = norm(230) < norm(170) ? points[1] : points[0];
        std::srand(seed);
        EXPECT_EQ(animal->GetNearestSeekPoint(50), expected) << seed;
    }
    points.Destroy();
}

TEST_F(AnimalTest, TheSixteenTickStepFallsOnEachAnimalsOwnPhase) {
    uint32_t tick = 0;
    // The pointer is static and is turned to a local variable for this test. It must be put back
    // at the end, or later animals would read a variable that no longer exists.
    uint32_t* saved = KRElementActorAnimal::mpUniversalFrameCounter;
    KRElementActorAnimal::mpUniversalFrameCounter = &tick;
    Animal(2);
    Animal(2);
    KRElementActorAnimal* third = Animal(2);  // register number 2: ticks 13, 29, ...
    std::vector<uint32_t> steps;
    for (tick = 0; tick < 40; ++tick) {
        // The countdown serves as a probe: it is set to 9 before each tick, and the 16-tick step
        // lowers it by one, so an 8 afterwards marks a tick on which the step ran.
        third->muwCountdown = 9;
        third->Hourglass();
        if (third->muwCountdown == 8) steps.push_back(tick);
    }
    EXPECT_EQ(steps, (std::vector<uint32_t>{13, 29}));
    third->mbInPlay = 0;
    // Tick 13 is one on which this animal's step is known to fall, so an unchanged countdown can
    // only come from mbInPlay being 0.
    tick = 13;
    third->muwCountdown = 9;
    third->Hourglass();
    EXPECT_EQ(third->muwCountdown, 9) << "an inactive animal waits";
    KRElementActorAnimal::mpUniversalFrameCounter = saved;
}

TEST_F(AnimalTest, AMoveThatFailedMakesItsPlaceTheNewHome) {
    KRElementActorAnimal* animal = Animal(3, {200, 200});
    animal->mulMood = 2;
    KRSequenceElement* move = Launched(animal, 23);
    move->SetState(KRsequenceStateRunning, 1);
    animal->mpRunningElement = move;
    animal->mpSprite->SetPositionMap(QLGeoPoint2D(300, 300));
    // The state is written straight into the field, and the animal learns of the outcome through
    // the explicit SendCondolationCard call. The sprite was moved beforehand, so the new home is
    // centred on (300, 300) and reaches to 340.
    move->meState = KRsequenceStateFailed;
    animal->SendCondolationCard(move);
    EXPECT_TRUE(animal->mboxTerritory.IsInside_p(QLGeoPoint2D(330, 330)));
    EXPECT_EQ(animal->mulMood, 2u) << "the mood is left";

    KRElementActorAnimal* done = Animal(3, {200, 200});
    // Mood 3 is the startled one. Its run ending as done brings the animal back to 0, whereas the
    // failed move above left the mood alone and changed the home.
    done->mulMood = 3;
    KRSequenceElement* run = Launched(done, 23);
    run->SetState(KRsequenceStateRunning, 1);
    done->mpRunningElement = run;
    run->meState = KRsequenceStateDone;
    done->SendCondolationCard(run);
    EXPECT_EQ(done->mulMood, 0u) << "a startle run that ended calms it";
}

}  // namespace
