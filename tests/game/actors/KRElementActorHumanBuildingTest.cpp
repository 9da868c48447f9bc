// Humans inside buildings: entering and leaving through the building, the
// clean-up once a human settles, and the fight it stages between the
// characters and the villains inside.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "MotionTestSupport.h"
#include "PlacedElement.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRSectorBuilding.h"
#include "platform/zarsdlfw.h"

namespace {

constexpr uint32_t kVillain = 0x17;
constexpr uint32_t kCivilian = 0x07;
constexpr uint32_t kBrannock = 0x10F;
constexpr uint32_t kQuintaro = 0x50F;
constexpr uint32_t kYsolde = 0x40F;

// A person inside: records what the clean-up and the building ask of it.
class Inside : public Concrete<KRElementActorHuman> {
public:
    // The type decides which side a person counts for, so it is set at construction, before Person
    // hands the human to the building.
    explicit Inside(uint32_t type) { mulType = type; }
    void SetIndexInHouse(uint16_t index) override { mIndex = index; }
    void ThinkOfIntruder(uint32_t kind, KRElement* who) override { mThoughts.push_back({kind, who}); }
    // Only counts the calls. It does not switch mInBattle, so a staged fight leaves
    // IsInHouseBattle as the test set it.
    void BeginHouseBattle() override { ++mBattles; }
    bool IsInHouseBattle() const override { return mInBattle; }

    struct Thought {
        uint32_t kind;
        KRElement* who;
    };
    // Stays at -1 until an index is given, which no 16-bit index can equal, so a person who was
    // skipped is told apart from the one numbered 0.
    int mIndex = -1;
    std::vector<Thought> mThoughts;
    int mBattles = 0;
    bool mInBattle = false;
};

// Tests fill the building with Person and Door, trigger the clean-up on one occupant, then read
// what the Inside objects recorded and which sequence Staged finds in the manager.
class HumanBuilding : public MotionFixture {
protected:
    void SetUp() override {
        MotionFixture::SetUp();
        mBuilding.mswNumber = 3;
    }
    void TearDown() override {
        // The doors belong to mDoors; the building's list holds the same pointers and must not be
        // walked after this. Humans are in the engine's element list and are not deleted here.
        for (KRDoor* door : mDoors) delete door;
        MotionFixture::TearDown();
    }

    // Entering comes last, once type, life and position are set. The order of the calls matters
    // too, since the tests expect indices and staged villains in the order people entered.
    Inside* Person(uint32_t type, int16_t life = 100, QLGeoPoint2D at = {50, 50}) {
        auto* human = new Inside(type);
        mpEngine->marrayElements.InsertLast(human);
        human->mpSequenceManager = mpManager.get();
        human->mswLifePoints = life;
        human->mpSprite->SetPositionMap(at);
        human->mpSprite->ComputePositionAll();
        mBuilding.Enter(human);
        return human;
    }
    // Only the middle point is set, as the tests choose doors by distance. The order of the calls
    // is the order in the building's list, which decides the door when none is near.
    KRDoor* Door(QLGeoPoint2D middle) {
        auto* door = new KRDoor;
        door->mMiddlePoint = middle;
        mDoors.push_back(door);
        mBuilding.mlistDoors.InsertLast(door);
        return door;
    }
    // The sequence the clean-up launched, none when it built none.
    KRSequence* Staged() const {
        // Takes the newest sequence, so a test that stages several fights reads the latest. Null
        // therefore means that nothing has been launched since the fixture was set up.
        return mpManager->mlstSequences.Count() > 0 ? mpManager->mlstSequences[mpManager->mlstSequences.Count() - 1]
                                                    : nullptr;
    }
    // Copies the list into a vector so that steps can be checked by index. The pointers stay valid
    // only as long as the sequence does.
    static std::vector<const KRSequenceElement*> Elements(const KRSequence& sequence) {
        std::vector<const KRSequenceElement*> elements;
        for (const KRSequenceElement* element : sequence.mlstElements) elements.push_back(element);
        return elements;
    }

    KRSectorBuilding mBuilding;
    std::vector<KRDoor*> mDoors;
};

TEST_F(HumanBuilding, EnteringAndLeavingGoThroughTheBuilding) {
    Inside* villain = Person(kVillain);
    // Set before Brannock comes in, so the single thought found after he leaves also shows that
    // his entering sent none.
    villain->mInBattle = true;
    Inside* idle = Person(kVillain);
    Inside* brannock = Person(kBrannock);
    EXPECT_EQ(brannock->mpBuilding, &mBuilding);
    EXPECT_EQ(brannock->mbBuildingCleaned, 0);
    mBuilding.Leave(brannock);
    EXPECT_EQ(brannock->mpBuilding, nullptr);
    ASSERT_EQ(villain->mThoughts.size(), 1u) << "the villain in the house battle hears of it";
    EXPECT_EQ(villain->mThoughts[0].kind, 2u);
    EXPECT_EQ(villain->mThoughts[0].who, brannock);
    EXPECT_TRUE(idle->mThoughts.empty());
    // A villain leaving tells nobody.
    mBuilding.Leave(idle);
    EXPECT_EQ(villain->mThoughts.size(), 1u);
    EXPECT_EQ(idle->mpBuilding, nullptr);
}

TEST_F(HumanBuilding, ACharacterAloneWithACivilianStopsAndNoFightIsStaged) {
    Inside* civilian = Person(kCivilian);
    Inside* brannock = Person(kBrannock);
    // True does not promise a fight: here the civilian is numbered and told of Brannock, yet no
    // sequence is launched.
    EXPECT_TRUE(brannock->MaybeCleanBuilding());
    EXPECT_EQ(brannock->mbBuildingCleaned, 1);
    ASSERT_EQ(civilian->mThoughts.size(), 1u);
    EXPECT_EQ(civilian->mThoughts[0].kind, 0u);
    EXPECT_EQ(civilian->mThoughts[0].who, brannock);
    EXPECT_EQ(civilian->mIndex, 0);
    EXPECT_EQ(Staged(), nullptr);
    // Once cleaned, the building is left alone until it is entered again.
    EXPECT_FALSE(brannock->MaybeCleanBuilding());
    mBuilding.Leave(brannock);
    mBuilding.Enter(brannock);
    EXPECT_TRUE(brannock->MaybeCleanBuilding()) << "re-entering cleans again";
    EXPECT_EQ(civilian->mThoughts.size(), 2u);
}

TEST_F(HumanBuilding, NothingHappensWithoutBothSides) {
    Inside* brannock = Person(kBrannock);
    EXPECT_FALSE(brannock->CleanBuilding()) << "no NPC inside";
    // The flag is set even though the clean-up found nobody and returned false, so a failed
    // attempt still counts as done.
    EXPECT_EQ(brannock->mbBuildingCleaned, 1);
    Inside* dead = Person(kVillain);
    dead->mpSprite->mulPosture = KRpostureDead;
    EXPECT_FALSE(brannock->CleanBuilding()) << "the dead do not count";
    EXPECT_EQ(dead->mIndex, -1);
    // Ysolde in her disguise is not taken for a character.
    Inside* ysolde = Person(kYsolde);
    ysolde->mpSprite->mbAltProfile = true;
    Inside* villain = Person(kVillain);
    // Brannock has to go first, otherwise the villain would have a real character to fight and the
    // disguise would prove nothing.
    mBuilding.Leave(brannock);
    EXPECT_FALSE(villain->CleanBuilding());
    EXPECT_EQ(villain->mBattles, 0);
}

TEST_F(HumanBuilding, AWalkerCleansOnlyAfterTheWalk) {
    Person(kCivilian);
    Inside* brannock = Person(kBrannock);
    Running(brannock, {MotionTest::Order(4, {60, 60})}, KRcommandPassDoor);
    EXPECT_FALSE(brannock->MaybeCleanBuilding());
    // Unlike a clean-up that finds nobody, one put off by a running order leaves the flag clear,
    // so it can be tried again when the walk ends.
    EXPECT_EQ(brannock->mbBuildingCleaned, 0);
    brannock->mpRunningElement = nullptr;
    EXPECT_TRUE(brannock->MaybeCleanBuilding());
}

TEST_F(HumanBuilding, WithoutQuintaroTheVillainsShootEveryCharacterDown) {
    // The villains the game's random numbers pick, replayed from the seed.
    for (unsigned seed : {1u, 7u, 42u}) {
        SCOPED_TRACE(seed);
        // Empties the building of the previous seed's people; otherwise they would count as
        // further villains and characters and shift the indices.
        mBuilding.mlistOccupants.Destroy();
        std::vector<Inside*> villains = {Person(kVillain), Person(kVillain)};
        Inside* civilian = Person(kCivilian);
        Inside* character = Person(kBrannock, 100);
        std::srand(seed);
        // The draws must be replayed in the order the clean-up makes them: the opening villain
        // first, then a shooter and a wait for each shot.
        const int first = vardrand() % 2;
        std::vector<int> shooters;
        std::vector<uint32_t> waits;
        // Each shot costs 30 life points, so 100 take four: three would leave 10.
        for (int shot = 0; shot < 4; ++shot) {
            shooters.push_back(vardrand() % 2);
            // Gives a wait from 0 to 31; a draw of 15, for example, becomes 35 and wraps to 3.
            waits.push_back(static_cast<uint32_t>((vardrand() + 20) % 32));
        }
        // Reseeding rewinds to the same numbers. Nothing may draw between here and the clean-up,
        // or each prediction would be off.
        std::srand(seed);
        EXPECT_TRUE(character->CleanBuilding());
        EXPECT_EQ(villains[0]->mIndex, 0);
        EXPECT_EQ(villains[1]->mIndex, 1);
        EXPECT_EQ(civilian->mIndex, 2);
        EXPECT_EQ(villains[0]->mBattles, 1);
        KRSequence* staged = Staged();
        ASSERT_NE(staged, nullptr);
        const auto elements = Elements(*staged);
        // Step 1, four rounds of shot, villain and wait, then each villain's end.
        ASSERT_EQ(elements.size(), 1u + 4u * 3u + 2u);
        EXPECT_EQ(elements[0]->meCommand, 171u);
        EXPECT_EQ(elements[0]->muwStep, 1);
        EXPECT_EQ(elements[0]->mpSubject, villains[first]);
        EXPECT_EQ(elements[0]->mulValue, 21u);
        EXPECT_EQ(elements[0]->mbOptionA, 1);
        for (int shot = 0; shot < 4; ++shot) {
            // Each round takes three elements after the opening one. For shot 2 they are elements
            // 7, 8 and 9, with the bullet on step 8 and the villain on step 9.
            const KRSequenceElement* bullet = elements[1 + shot * 3];
            const KRSequenceElement* villain = elements[2 + shot * 3];
            const KRSequenceElement* wait = elements[3 + shot * 3];
            EXPECT_EQ(bullet->meCommand, 47u) << shot;
            // The one hit is the subject and the target stays null; the shooter appears only in
            // the element that follows.
            EXPECT_EQ(bullet->mpSubject, character) << shot;
            EXPECT_EQ(bullet->muwParameter1, 30) << shot;
            EXPECT_EQ(bullet->mpTarget, nullptr) << shot;
            EXPECT_EQ(bullet->muwStep, 2 + shot * 3) << shot;
            EXPECT_EQ(villain->meCommand, 171u) << shot;
            EXPECT_EQ(villain->mulValue, 49u) << shot;
            EXPECT_EQ(villain->mpSubject, villains[shooters[shot]]) << shot;
            EXPECT_EQ(villain->muwStep, 3 + shot * 3) << shot;
            EXPECT_EQ(wait->meCommand, 27u) << shot;
            EXPECT_EQ(wait->mpSubject, character) << shot;
            EXPECT_EQ(wait->mulValue, waits[shot]) << shot;
            EXPECT_EQ(wait->mbOptionA, 0) << shot;
        }
        EXPECT_EQ(elements[13]->meCommand, 164u);
        EXPECT_EQ(elements[13]->mpSubject, villains[0]);
        EXPECT_EQ(elements[13]->muwStep, 14);
        EXPECT_EQ(elements[14]->mpSubject, villains[1]);
        EXPECT_EQ(elements[14]->muwStep, 15);
    }
}

TEST_F(HumanBuilding, QuintaroAgainstFourVillainsIsShotLikeAnyone) {
    std::vector<Inside*> villains;
    for (int i = 0; i < 4; ++i) villains.push_back(Person(kVillain));
    Inside* quintaro = Person(kQuintaro, 40);
    // A door lies two units away, so it is the number of villains and not the want of a door that
    // keeps Quintaro from throwing them out.
    Door({50, 52});
    EXPECT_TRUE(quintaro->CleanBuilding());
    KRSequence* staged = Staged();
    ASSERT_NE(staged, nullptr);
    std::vector<uint32_t> commands = MotionTest::Commands(*staged);
    // One opening element, two rounds of three and an ending for each of the four villains make
    // eleven. After the first shot 10 life points remain, hence the second.
    EXPECT_EQ(commands, (std::vector<uint32_t>{171, 47, 171, 27, 47, 171, 27, 164, 164, 164, 164}))
        << "40 life points take two shots";
}

TEST_F(HumanBuilding, QuintaroThrowsUpToThreeVillainsOutByTheNearestDoor) {
    std::vector<Inside*> villains = {Person(kVillain), Person(kVillain)};
    Inside* knocked = Person(kVillain);
    knocked->mbUnconscious = 1;
    Inside* quintaro = Person(kQuintaro, 100, {200, 200});
    Door({100, 100});
    // About 7 units from Quintaro, against about 141 for the other two. It stands between them in
    // the list, so taking simply the first or the last door would fail.
    KRDoor* near = Door({205, 195});
    Door({300, 300});
    std::srand(5);
    // Throwing out draws no opening villain, so the first random number is already the first wait,
    // from 10 to 73.
    const uint32_t firstWait = static_cast<uint32_t>(vardrand() % 64 + 10);
    std::srand(5);
    EXPECT_TRUE(quintaro->CleanBuilding());
    EXPECT_EQ(knocked->mBattles, 0) << "an unconscious villain is no villain";
    KRSequence* staged = Staged();
    ASSERT_NE(staged, nullptr);
    const auto elements = Elements(*staged);
    ASSERT_EQ(elements.size(), 6u);
    // Each villain takes three steps: an order of Quintaro's on himself, a wait, then the one that
    // names the villain and the door. The second villain's begin at step 4.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(elements[i * 3]->meCommand, 2u);
        EXPECT_EQ(elements[i * 3]->mpSubject, quintaro);
        EXPECT_EQ(elements[i * 3]->mpTarget, quintaro);
        EXPECT_EQ(elements[i * 3]->muwStep, 1 + i * 3);
        EXPECT_EQ(elements[i * 3 + 1]->meCommand, 27u);
        EXPECT_EQ(elements[i * 3 + 2]->meCommand, 177u);
        EXPECT_EQ(elements[i * 3 + 2]->mpTarget, villains[i]);
        EXPECT_EQ(elements[i * 3 + 2]->mpDoor, near);
        EXPECT_EQ(elements[i * 3 + 2]->muwStep, 3 + i * 3);
    }
    EXPECT_EQ(elements[1]->mulValue, firstWait);
}

TEST_F(HumanBuilding, QuintaroFarFromEveryDoorTakesTheLastAndWithoutDoorsNobodyIsThrownOut) {
    Inside* villain = Person(kVillain);
    Inside* quintaro = Person(kQuintaro, 100, {200, 200});
    // Without a door no villain is sent out by none.
    EXPECT_TRUE(quintaro->CleanBuilding());
    EXPECT_EQ(Staged(), nullptr);
    // The villain still begins the house battle although no sequence follows, so the two are
    // separate results of one clean-up.
    EXPECT_EQ(villain->mBattles, 1);
    Door({100, 100});
    KRDoor* last = Door({300, 300});
    // Works a second time without re-entering, because CleanBuilding does not heed the cleaned
    // flag; only MaybeCleanBuilding does. Both doors are about 141 units away, and the one added
    // last is expected.
    EXPECT_TRUE(quintaro->CleanBuilding());
    KRSequence* staged = Staged();
    ASSERT_NE(staged, nullptr);
    EXPECT_EQ(Elements(*staged).back()->mpDoor, last);
}

}  // namespace
