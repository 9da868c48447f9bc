// The player character's layer: what it is built with, its level record
// and start action, the action flags, hits, knock-outs and death, its
// saved record, the weapon's heat, the shooting level, the footstep noise
// and turning.
#include "TestBrainNPC.h"
#include "game/characters/KRElementActorPC.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CatalogWriter.h"
#include "LevelWriter.h"
#include "LogCapture.h"
#include "ActorWalkLevel.h"
#include "actors/PipelineTestSupport.h"
#include "engine/QLDrawManager.h"
#include "engine/QLRecordReader.h"
#include "game/KRglobalOptions.h"
#include "game/characters/KRBrannock.h"
#include "game/characters/KRCharacterProfile.h"
#include "game/characters/KRLirae.h"
#include "game/characters/KRPellam.h"
#include "game/characters/KRPsychoanalyst.h"
#include "game/characters/KRQuintaro.h"
#include "game/characters/KRTobin.h"
#include "game/characters/KRYsolde.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRArmsTrader.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRFirearm.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/spatial/KRSectorShadow.h"
#include "game/spatial/KRTitbitsInterface.h"
#include "game/sprite/KRSprite.h"
#include "spatial/GridTestSupport.h"

namespace {

// A character class made drawable; it records the concussion levels it is
// handed.
template <class Base>
class Hero : public Base {
public:
    // None of these handlers does anything, so a character in these tests changes only through the
    // calls a test makes itself.
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    // The level is noted before it goes on to Base, so mLevels holds what the caller handed over,
    // in order, whatever Base then makes of it. An empty list proves that no call came.
    void SetConcussionOfTheBrain(uint16_t level, bool forcing) override {
        mLevels.push_back(level);
        Base::SetConcussionOfTheBrain(level, forcing);
    }
    // Replaces the answer of Base with a plain switch, so that the footstep test can turn creeping
    // on without bringing the character into that state.
    bool IsReallyCreeping() override { return mbCreeping; }
    std::vector<uint16_t> mLevels;
    bool mbCreeping = false;
};
using Brannock = Hero<KRBrannock>;

// An NPC joins the engine's list when made. Tests that keep one on the stack therefore empty
// mlistNPC before it goes out of scope, or the list would hold a dangling pointer.
class NPC : public TestBrainNPC {
public:
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    int LoadStateFromFile(QLRecordReader&) override { return 0; }
};

// The characters' profiles -2 to -7 with weapon 3 (magazine 8, shooting
// skill 66), and Lirae's -7 with weapon 9, which the catalogue lacks.
constexpr const char* kWeapons = "weapons\nfirearm 3 Revolver magazine=8 maxheat=300 heatup=50 cooling=40\n";
// Profiles -2 to -6 are written here, each with weapon 3. Only Brannock's gives properties, and
// the last of them, 66, is what his shooting skill is read from.
constexpr const char* kCharacters =
    "characters\n"
    "character -2 Brannock weapon=3 properties=1,2,3,4,5,6,66\n"
    "character -3 Tobin weapon=3\ncharacter -4 Pellam weapon=3\ncharacter -5 Ysolde weapon=3\n"
    "character -6 Quintaro weapon=3\n";

class KRElementActorPCTest : public PipelineTest {
protected:
    // The catalogues must be in place before a character is made, because its constructor looks up
    // profile and firearm there. The options are saved before the folders are changed, and the
    // sprite file written last is the one that Record names.
    void SetUp() override {
        PipelineTest::SetUp();
        mSavedOptions = gGlobalOptions;
        gGlobalOptions.mstrConfigurationFolder = "Data\\Configuration";
        gGlobalOptions.mstrCharactersFolder = "Data\\Characters";
        Catalogues(kWeapons, kCharacters);
        std::string level = "level";
        QLFile none;
        mpEngine->mFrameHolder.InitializeSpriteBank(level, none);
        std::filesystem::create_directories("data/characters");
        const Bytes walker = ActorWalkerSprite();
        ASSERT_TRUE(WriteFileBytes("data/characters/walker.krf", walker));
    }
    // Restoring the options here also undoes changes made by a single test, such as the mbPCFlag
    // set in the construction test.
    void TearDown() override {
        mpCompendium.reset();
        mpCatalog.reset();
        gGlobalOptions = mSavedOptions;
        PipelineTest::TearDown();
    }

    // The configuration folder's two files, read by a new catalogue and
    // compendium.
    void Catalogues(const char* weapons, const char* characters) {
        // The text is parsed and built into the binary files that the game's loaders read, so each
        // test can state its own weapons and profiles. A character made earlier does not look them
        // up again; call this before Make.
        std::filesystem::create_directories("data/configuration");
        CatalogFile file;
        ASSERT_TRUE(CatalogFile::Parse(weapons, file, nullptr));
        ASSERT_TRUE(WriteFileBytes("data/configuration/weapons.dat", file.Build()));
        CatalogFile profiles;
        ASSERT_TRUE(CatalogFile::Parse(characters, profiles, nullptr));
        ASSERT_TRUE(WriteFileBytes("data/configuration/characters.dat", profiles.Build()));
        // Both old objects are destroyed before a new one is made. Assigning the new ones directly
        // would construct each while its predecessor still existed.
        mpCompendium.reset();
        mpCatalog.reset();
        mpCatalog = std::make_unique<KRArmsTrader>();
        mpCompendium = std::make_unique<KRPsychoanalyst>();
        ASSERT_TRUE(mpCatalog->LoadWeaponCatalogFromFile());
        ASSERT_TRUE(mpCompendium->LoadCompendiumOfPsychologyFromFile());
    }

    // Hands the new character to the engine's element array and returns the raw pointer for the
    // test to use. The tests do not delete it themselves.
    template <class T = Brannock>
    T* Make() {
        auto* character = new T;
        mpEngine->marrayElements.InsertLast(character);
        return character;
    }

    // The skipped bytes are filled with 0xEE and not with zeros, so a reader that took them for
    // the start action would get a striking value instead of a plausible 0.
    static LevelWriter::Character Record(uint16_t action = 0, uint16_t skipped = 3) {
        LevelWriter::Character c;
        c.file = "walker";
        c.profile = "walk";
        c.x = 120;
        c.y = 90;
        c.skipped.assign(skipped, 0xEE);
        c.action = action;
        return c;
    }
    // LoadStateFromFile on the bytes; its answer and what the reader took.
    int Load(KRElementActorPC& character, const Bytes& bytes, uint64_t* consumed = nullptr) {
        // The file's name matters beyond this helper: the damage test looks for "record.bin" in
        // the log to see that an error names its file.
        EXPECT_TRUE(WriteFileBytes("record.bin", bytes));
        QLFile file("record.bin", QLFile::kRead);
        QLRecordReader reader(file, "element 0");
        const int result = character.LoadStateFromFile(reader);
        // Set for a failed load as well, since the reader's position is taken before the result is
        // looked at.
        if (consumed != nullptr) *consumed = reader.Consumed();
        return result;
    }

    KRglobalOptions mSavedOptions;
    std::unique_ptr<KRArmsTrader> mpCatalog;
    std::unique_ptr<KRPsychoanalyst> mpCompendium;
};

// --- construction ------------------------------------------------------------------

TEST_F(KRElementActorPCTest, EachCharacterIsBuiltWithItsProfileFirearmAndFullMagazine) {
    // The flag has to be set before the characters in the table are made, because it is at
    // construction that they take it over as their immortality.
    gGlobalOptions.mbPCFlag = 1;
    struct Case {
        KRElementActorPC* character;
        uint32_t type;
        uint16_t number;
        uint16_t ownRemark;
    };
    // Type and number do not run in the same order: Tobin has type 0x30F but number 1, Pellam
    // 0x20F but number 2. The last column is the remark that this character may repeat after 12
    // ticks instead of the usual 75.
    const Case cases[] = {
        {Make<Hero<KRBrannock>>(), 0x10F, 0, 11}, {Make<Hero<KRTobin>>(), 0x30F, 1, 10},
        {Make<Hero<KRPellam>>(), 0x20F, 2, 13},   {Make<Hero<KRYsolde>>(), 0x40F, 3, 12},
        {Make<Hero<KRQuintaro>>(), 0x50F, 4, 11},
    };
    for (const Case& c : cases) {
        const KRElementActorPC& pc = *c.character;
        EXPECT_EQ(pc.mulType, c.type);
        EXPECT_EQ(pc.MyNumberIs(), c.number) << c.type;
        EXPECT_TRUE(pc.IsEquipped()) << c.type;
        EXPECT_EQ(pc.muwMagazineSize, 8) << c.type;
        EXPECT_EQ(pc.muwNumberOfBullets, 8) << c.type;
        // Remark 14 is nobody's own remark in the table, so it shows the 75 ticks that hold
        // without an exception.
        EXPECT_EQ(pc.CalculateTimeToForbid(c.ownRemark), 12) << c.type;
        EXPECT_EQ(pc.CalculateTimeToForbid(14), 75) << c.type;
        EXPECT_TRUE(pc.IsImmortal()) << "the global option's flag";
        EXPECT_EQ(pc.mswLifePoints, 100);
        EXPECT_EQ(pc.meIdleAnimation, 0u);
        EXPECT_EQ(pc.mbInPlay, 1);
        EXPECT_EQ(pc.muwMinimapColour1, QLDrawManager::CreateColor(165, 255, 82));
        EXPECT_EQ(pc.muwMinimapColour3, pc.muwMinimapColour1);
        EXPECT_EQ(pc.mnoiseProduced.mulType, 10u);
        EXPECT_EQ(pc.mswCurrentSpeech, -1);
        EXPECT_EQ(pc.mulWeaponStance, 0u);
    }
    // The cast down is valid because the first case was made as this very class.
    auto* brannock = static_cast<Brannock*>(cases[0].character);
    brannock->mubListIndex = 4;
    EXPECT_EQ(brannock->GetListIndex(), 4);
    // Carrying is read from the sprite's posture alone: 11 makes IsTransporting true with no body
    // set, and posture 0 makes it false again.
    brannock->mpSprite->mulPosture = 11;
    EXPECT_TRUE(brannock->IsTransporting()) << "carrying a body";
    EXPECT_FALSE(brannock->IsDoubleTransporting());
    brannock->mpSprite->mulPosture = 0;
    EXPECT_FALSE(brannock->IsTransporting());
    EXPECT_EQ(brannock->GetShootingSkill(), 66);
    EXPECT_EQ(brannock->GetSpecialShootingSkill(), 66);
    // The short time belongs to the character and not to the remark: 11 costs Brannock and
    // Quintaro 12 ticks but Lirae 75. Her class answers this although the compendium has no
    // profile for her.
    EXPECT_EQ(Make<Hero<KRLirae>>()->CalculateTimeToForbid(11), 75);
}

// Lirae's profile names a weapon the catalogue lacks, and with an empty
// catalogue nobody finds one: such a character is refused by the level
// record, naming what is missing. So is one whose profile is missing.
TEST_F(KRElementActorPCTest, ACharacterWithoutProfileOrFirearmIsRefusedNamingIt) {
    // Construction succeeds without a profile or a firearm and leaves the character unequipped;
    // the refusal comes only when the level record is loaded, as -1. The log is cleared between
    // the two steps so that the counted message is known to come from the load.
    LogCapture log;
    const Bytes record = LevelWriter::CharacterRecord(Record());
    Catalogues(kWeapons, "characters\ncharacter -2 Brannock weapon=3\n");
    auto* tobin = Make<Hero<KRTobin>>();
    EXPECT_FALSE(tobin->IsEquipped());
    log.Clear();
    EXPECT_EQ(Load(*tobin, record), -1);
    EXPECT_EQ(log.Count("Tobin: the character compendium has no profile -3"), 1u) << testing::PrintToString(log.Lines());

    // Now the profile exists but its weapon does not. The magazine stays at 0 because its size is
    // taken from the firearm.
    Catalogues("weapons\n", kCharacters);
    auto* brannock = Make();
    EXPECT_FALSE(brannock->IsEquipped());
    EXPECT_EQ(brannock->muwMagazineSize, 0);
    log.Clear();
    EXPECT_EQ(Load(*brannock, record), -1);
    EXPECT_EQ(log.Count("Brannock: the weapon catalogue has no firearm for weapon 3 of profile -2"), 1u)
        << testing::PrintToString(log.Lines());
}

// --- the level record ----------------------------------------------------------------

TEST_F(KRElementActorPCTest, TheLevelRecordIsTheSpriteRecordTheSkippedBytesAndTheStartAction) {
    auto* brannock = Make();
    const Bytes bytes = LevelWriter::CharacterRecord(Record(33, 5));
    uint64_t consumed = 0;
    ASSERT_EQ(Load(*brannock, bytes, &consumed), static_cast<int>(bytes.size()));
    EXPECT_EQ(consumed, bytes.size());
    // The 6 and the 4 are the lengths of "walker" and "walk". The sprite part comes to 45 bytes;
    // the 2-byte count, the 5 skipped bytes and the 2-byte action bring the whole to 54.
    const size_t sprite = 2 + 6 + 2 + 4 + 1 + 30;
    EXPECT_EQ(bytes.size(), sprite + 2 + 5 + 2) << "the sprite record plus n plus 4";
    EXPECT_EQ(brannock->mulInitialAction, 33u);
    EXPECT_FLOAT_EQ(brannock->mpSprite->mPositionSprite.x, 120.0f);

    LogCapture log;
    using Damage = LevelWriter::CharacterDamage;
    // A new character is made for each kind of damage, so that nothing left by one failed load can
    // affect the next.
    for (Damage damage : {Damage::CutInSprite, Damage::CutInSkipped, Damage::NoAction, Damage::LongSkip}) {
        auto* other = Make();
        log.Clear();
        EXPECT_EQ(Load(*other, LevelWriter::DamagedCharacterRecord(Record(33, 5), damage)), -1)
            << static_cast<int>(damage);
        EXPECT_GE(log.Count("record.bin"), 1u) << "the file is named: " << testing::PrintToString(log.Lines());
    }
}

TEST_F(KRElementActorPCTest, TheStartActionIsTakenOnceTheLevelIsLoaded) {
    LogCapture log;
    struct Case {
        uint32_t action;
        uint32_t posture;
        uint32_t idle;
    };
    // Action 7 changes the posture to 2 and stays as the idle animation, while 33 stays without
    // touching the posture. Action 16 looks for a horse; none is there, so the idle animation
    // falls back to 0 and the failure is logged.
    for (const Case& c : {Case{0, 0, 0}, Case{7, 2, 7}, Case{16, 0, 0}, Case{33, 0, 33}}) {
        auto* brannock = Make();
        brannock->mpSprite->mulPosture = 0;
        // The half in 120.5 is there for the message, which prints the position as whole numbers:
        // (120, 90).
        brannock->mpSprite->mPositionMap = QLGeoPoint2D(120.5f, 90.0f);
        brannock->mulInitialAction = c.action;
        log.Clear();
        brannock->LastMinuteInitialization();
        EXPECT_EQ(brannock->mpSprite->mulPosture, c.posture) << c.action;
        EXPECT_EQ(brannock->meIdleAnimation, c.idle) << c.action;
        EXPECT_EQ(brannock->mpHorse, nullptr) << c.action;
        EXPECT_EQ(log.Count("Hero on (120, 90) didn't find a horse !"), c.action == 16 ? 1u : 0u) << c.action;
    }
}

// --- the action flags ----------------------------------------------------------------

TEST_F(KRElementActorPCTest, DisablingTwiceAndReEnablingOnceRestoresTheFirstFlags) {
    // The flags are saved when they are first disabled. If the second call saved them again, it
    // would store the zeros just written, and re-enabling would bring back nothing. Re-enabling
    // without a disable before it must not copy the saved flags either, as they could be stale.
    auto* pc = Make();
    const uint8_t flags[6] = {1, 0, 1, 1, 0, 1};
    std::copy(flags, flags + 6, pc->marrayActionAvailable);
    pc->ReEnableActions();
    EXPECT_TRUE(std::equal(flags, flags + 6, pc->marrayActionAvailable)) << "not disabled: nothing changes";
    pc->DisableAllActions();
    pc->DisableAllActions();
    for (uint8_t flag : pc->marrayActionAvailable) EXPECT_EQ(flag, 0);
    pc->ReEnableActions();
    EXPECT_TRUE(std::equal(flags, flags + 6, pc->marrayActionAvailable));
    EXPECT_EQ(pc->mbActionsDisabled, 0);
}

TEST_F(KRElementActorPCTest, ClimbingOrStandingInABuildingDisablesTheActions) {
    KRSector building(KRsectorTypeBuilding | 1);
    KRSector plain(1);
    struct Case {
        uint32_t posture;
        KRSector* sector;
        bool disabled;
    };
    // Postures 4 and 9 are the climbing ones and count whatever the sector is, even none. With
    // posture 0 the sector's building type decides, and posture 2 with no sector shows that a null
    // sector is accepted.
    for (const Case& c : {Case{4, &plain, true}, Case{9, nullptr, true}, Case{0, &building, true},
                          Case{0, &plain, false}, Case{2, nullptr, false}}) {
        auto* pc = Make();
        pc->mpSprite->mulPosture = c.posture;
        pc->mpSprite->mpSector = c.sector;
        EXPECT_EQ(pc->DisableActionsIfIsClimbingOrInBuilding(), c.disabled) << c.posture;
        EXPECT_EQ(pc->mbActionsDisabled, c.disabled ? 1 : 0) << c.posture;
        // Asking again gives the same answer, so the result tells whether the actions are to be
        // disabled and not whether this call disabled them.
        EXPECT_EQ(pc->DisableActionsIfIsClimbingOrInBuilding(), c.disabled) << "again: " << c.posture;
        // The sectors are locals of this test, while the characters live on in the engine's array,
        // so the pointer must not outlast them.
        pc->mpSprite->mpSector = nullptr;
    }
}

// --- hits, knock-outs and death ------------------------------------------------------

TEST_F(KRElementActorPCTest, AHitAddsDamageAgainstLifePointsToTheConcussion) {
    struct Case {
        uint16_t damage;
        int16_t life;
        uint16_t concussion;
        std::vector<uint16_t> handed;
    };
    // The fourth column lists the levels handed to SetConcussionOfTheBrain. A harmless hit still
    // hands on the old 20, and full damage on 100 life adds 500 to the level already there, giving
    // 510 from 10. In the last two rows damage and life add up to 0 and to -80; there no call is
    // made at all.
    const Case cases[] = {
        {0, 100, 20, {20}},    // nothing changes
        {100, 100, 0, {500}},  // adds 500
        {100, 100, 10, {510}},
        {50, -50, 20, {}},  // no division by 0: the level stays
        {10, -90, 20, {}},
    };
    for (const Case& c : cases) {
        auto* pc = Make();
        pc->mswLifePoints = c.life;
        pc->muwConcussion = c.concussion;
        pc->GotHit(c.damage, nullptr, false);
        EXPECT_EQ(pc->mLevels, c.handed) << c.damage << " on " << c.life;
        if (c.handed.empty()) {
            EXPECT_EQ(pc->muwConcussion, c.concussion);
        }
    }
}

TEST_F(KRElementActorPCTest, AKnockedOutCharacterIsDeselectedAndGetsUpOnWaking) {
    auto* pc = Make();
    auto* other = Make();
    // The other character goes in first, so the check that entry 0 is still the other one shows
    // that the right entry left the list and not simply the first.
    mpEngine->mlistSelection.InsertLast(other);
    mpEngine->mlistSelection.InsertLast(pc);
    pc->SetConcussionOfTheBrain(80, false);
    ASSERT_TRUE(pc->IsUnconscious());
    ASSERT_EQ(mpEngine->mlistSelection.Count(), 1);
    EXPECT_EQ(mpEngine->mlistSelection[0], other);
    // 211 is set by hand as a value that waking must replace. At level 40 the character is still
    // out and the value stays; at 20 it wakes and gets animation 7. So the level for waking lies
    // below the one that knocks out.
    pc->meIdleAnimation = 211;
    pc->SetConcussionOfTheBrain(40, false);
    EXPECT_EQ(pc->meIdleAnimation, 211u) << "still out";
    pc->SetConcussionOfTheBrain(20, false);
    EXPECT_FALSE(pc->IsUnconscious());
    EXPECT_EQ(pc->meIdleAnimation, 7u) << "getting up";
    // Level 20 alone does not start the getting up; it needs a character who was unconscious
    // before the call.
    other->SetConcussionOfTheBrain(20, false);
    EXPECT_EQ(other->meIdleAnimation, 0u) << "was never out";
}

TEST_F(KRElementActorPCTest, DyingTellsEveryNPCsAIOfTheCharactersListPosition) {
    auto* first = Make<Hero<KRTobin>>();
    auto* second = Make();
    // The position in this list is what the NPCs are told, and it is also the index into their
    // detection vector: first is entry 0, second is entry 1.
    mpEngine->mlistPC.InsertLast(first);
    mpEngine->mlistPC.InsertLast(second);
    NPC npcs[2];
    // The first NPC has detected both characters, the second neither. A death turns a detected
    // entry into 3, so {1, 2} becomes {1, 3} and then {3, 3}, while a 0 stays 0.
    npcs[0].mvectorDetection = {1, 2};
    npcs[1].mvectorDetection = {0, 0};
    // Each NPC joined the engine's list when made.
    second->Kill();
    EXPECT_EQ(npcs[0].mvectorDetection, (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(npcs[1].mvectorDetection, (std::vector<uint32_t>{0, 0})) << "never detected: no entry changes";
    first->Kill();
    EXPECT_EQ(npcs[0].mvectorDetection, (std::vector<uint32_t>{3, 3}));
    // The NPCs are about to leave the stack, so the engine's list must let go of them first.
    mpEngine->mlistNPC.Destroy();
}

// A death order sets the dead posture, whose change kills, and then kills
// itself: the NPCs still hear of the death once.
TEST_F(KRElementActorPCTest, TwoKillsOfOneDeathCondoleOnce) {
    // Notes the index and does not pass it on, so each entry in mIndices stands for one message
    // received.
    struct Mourner : NPC {
        void CondoleOn(uint8_t index) override { mIndices.push_back(index); }
        std::vector<uint8_t> mIndices;
    } npc;
    auto* hero = Make();
    mpEngine->mlistPC.InsertLast(hero);
    mpEngine->mulTick = 2;
    // The change of posture already kills, and the explicit Kill that follows finds the character
    // dead. A second message would show as a second 0 in the list.
    hero->SetPosture(KRpostureDead);
    hero->Kill();
    EXPECT_EQ(npc.mIndices, std::vector<uint8_t>{0});
    mpEngine->mlistNPC.Destroy();
}

TEST_F(KRElementActorPCTest, HostilityFollowsTheOrderOrTheDefaultKind) {
    auto* pc = Make();
    // Without a current order the idle animation is judged. The second list takes several
    // neighbours of hostile kinds, such as 58 next to 57 and 61 between 60 and 62, so a test by
    // range in place of single values would fail.
    for (uint32_t kind : {8u, 17u, 27u, 36u, 41u, 57u, 60u, 62u, 66u, 71u, 82u, 95u, 118u, 141u, 147u}) {
        pc->meIdleAnimation = kind;
        EXPECT_TRUE(pc->IsObviouslyHostile()) << kind;
    }
    for (uint32_t kind : {0u, 3u, 5u, 30u, 58u, 61u, 72u, 140u, 148u}) {
        pc->meIdleAnimation = kind;
        EXPECT_FALSE(pc->IsObviouslyHostile()) << kind;
    }
    KROrder order;
    order.meKind = 8;
    // The idle animation is put back to 0, which is not hostile, so a true answer can only come
    // from the order's kind.
    pc->meIdleAnimation = 0;
    pc->mpCurrentOrder = &order;
    EXPECT_TRUE(pc->IsObviouslyHostile()) << "the current order's kind";
    // The order is a local variable and the character outlives it.
    pc->mpCurrentOrder = nullptr;
}

TEST_F(KRElementActorPCTest, TheSkirmishWaitStaysWithinFiftyAndOneHundredSeventyFive) {
    // A fixed seed makes the draws, and with them the checks on their spread, the same in each run
    // with the same C library.
    std::srand(38);
    auto* pc = Make();
    uint16_t low = 0xFFFF, high = 0;
    int shots = 0;
    for (int i = 0; i < 10000; ++i) {
        const uint16_t wait = pc->GetFrameToWaitForSkirmish();
        low = std::min(low, wait);
        high = std::max(high, wait);
        shots += pc->WillShootLiveTarget() ? 1 : 0;
    }
    EXPECT_GE(low, 50);
    EXPECT_LE(high, 175);
    EXPECT_LT(low, 55) << "the whole range is drawn";
    EXPECT_GT(high, 170);
    // For 10000 even draws the standard deviation is 50, so a margin of 300 is six times that and
    // leaves room for another rand sequence.
    EXPECT_NEAR(shots, 5000, 300) << "about half the time";
}

// --- the saved record ----------------------------------------------------------------

class KRElementActorPCRecordTest : public KRElementActorPCTest {
protected:
    // Most numbers are different from each other, so that two fields swapped in the record would
    // show. The two flag arrays also differ, which keeps the current flags apart from the saved
    // ones.
    void Fill(KRElementActorPC* pc) {
        const uint8_t flags[6] = {1, 0, 1, 0, 0, 1}, saved[6] = {0, 1, 1, 0, 1, 0};
        std::copy(flags, flags + 6, pc->marrayActionAvailable);
        std::copy(saved, saved + 6, pc->marraySavedActionAvailable);
        pc->muwSavedCurrentAction = 29;
        pc->mbSelectionShown = pc->mbSeenBelt = pc->mbShowRollGhost = pc->mbSeenFeet = pc->mbSeenEyes = 1;
        pc->mbImmortal = 1;
        pc->mbRollGhostSide = 1;
        pc->mbRollSide = 1;
        pc->mbFrozen = 1;
        pc->mubListIndex = 4;
        pc->muwAfterimageTicks = 20;
        pc->mubJumpPhase = 2;
        pc->muwJumpSegmentTicks = 3;
        pc->muwJumpTicksToApex = 4;
        pc->muwJumpTicksAfterApex = 5;
        pc->muwJumpStepA = 6;
        pc->muwJumpStepB = 7;
        pc->muwJumpStepCountdown = 8;
        pc->mulWeaponStance = 1;
        pc->mulPendingGaitSwitch = 2;
        pc->mpointBeforeRoll = QLGeoPoint2D(1.5f, 2.5f);
        pc->mpointRollGhost = QLGeoPoint2D(3.5f, 4.5f);
        pc->mpointAfterimage = QLGeoPoint2D(5.5f, 6.5f);
        pc->muwQuickActionShots = 3;
        pc->mfWeaponHeat = 1250.5f;
        pc->mbWeaponJammed = 1;
        pc->mbActionsDisabled = 1;
        // This volume and the x below are deliberately not what the sprite would give. The round
        // trip uses them to show that the noise is worked out again after reading and not simply
        // kept.
        pc->mnoiseProduced.muwVolume = 333;
        pc->mnoiseProduced.mposition.mfX = 999.0f;
        pc->mpSprite->mPositionMap = QLGeoPoint2D(120.0f, 90.0f);
        pc->mpSprite->mulMaterial = 5;
        pc->meIdleAnimation = 3;
    }
    // The player character's layer and those under it.
    Bytes Saved(KRElementActorPC* pc, int32_t version = kVersion) {
        // The qualified name switches off virtual dispatch, so for a Pellam or a Tobin the bytes
        // start after the layer of his own class. Comparing this with Whole shows where that layer
        // ends.
        return Written([pc](QLFile& file) { return pc->KRElementActorPC::Serialize(file); }, version);
    }
    // The character's whole record, its own layer first.
    Bytes Whole(KRElementActorPC* pc, int32_t version = kVersion) {
        return Written([pc](QLFile& file) { return pc->Serialize(file); }, version);
    }
    bool ReadWhole(KRElementActorPC* pc, const Bytes& bytes, int32_t version = kVersion) {
        return ReadBack(bytes, [pc](QLFile& file) { return pc->Serialize(file); }, version);
    }
    // Gives the size of everything below the player character's layer, so that the layer's own
    // length can be had by subtraction.
    Bytes HumanLayer(KRElementActorPC* pc, int32_t version = kVersion) {
        return Written([pc](QLFile& file) { return pc->KRElementActorHuman::Serialize(file); }, version);
    }
    bool Read(KRElementActorPC* pc, const Bytes& bytes, int32_t version = kVersion) {
        return ReadBack(bytes, [pc](QLFile& file) { return pc->KRElementActorPC::Serialize(file); }, version);
    }
};

TEST_F(KRElementActorPCRecordTest, TheRecordIs115BytesBeforeTheHumanAnd114AtVersion263) {
    auto* pc = Make();
    Fill(pc);
    // The versions stand on both sides of each limit. From 256 to 263 the byte for the disabled
    // actions is absent and the layer has 114 bytes; at 255 and from 264 on it has 115.
    for (int32_t version : {255, 256, 263, 264, kVersion}) {
        const size_t own = version >= 256 && version <= 263 ? 114 : 115;
        const Bytes record = Saved(pc, version);
        const Bytes human = HumanLayer(pc, version);
        ASSERT_EQ(record.size(), own + human.size()) << version;
        // The two marker bytes close this layer, directly before the human's bytes begin.
        EXPECT_EQ(record[own - 2], 0x77) << version;
        EXPECT_EQ(record[own - 1], 0x77) << version;
    }
    // The noise part: 28 bytes after the 79 before it.
    pc->mnoiseProduced.mposition.mfX = 2.0f;
    pc->mnoiseProduced.mposition.muwLevel = 0x0102;
    pc->mnoiseProduced.muwSourceIndex = 0x0304;
    const Bytes record = Saved(pc);
    // 79 plus 28 is 107, which leaves 8 of the 115 bytes after the noise, the marker included. The
    // offsets hold because Fill sets neither a sequence nor trajectory points, which would make
    // the record longer.
    const Bytes noise(record.begin() + 79, record.begin() + 107);
    // All values are little-endian. 2.0f is 00 00 00 40, the level 0x0102 stands at offset 12 as
    // 02 01, the type 10 at 16, the volume 333, or 0x014D, at 20 as 4D 01, and the source index
    // 0x0304 at 24 as 04 03.
    const Bytes expected = {0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0, 0,    0, 0, 0x02, 0x01,
                            0,    0,    10,   0,    0,    0,    0x4D, 0x01, 0, 0, 0x04, 0x03, 0, 0};
    EXPECT_EQ(noise, expected);
}

TEST_F(KRElementActorPCRecordTest, ARoundTripKeepsTheFlagsStancePointsTrajectoryAndHeat) {
    auto* pc = Make();
    Fill(pc);
    // The second point gets z 60 and 8 ticks, which the checks after reading look for; two points
    // with different values also prove that their order is kept.
    for (float z : {1.0f, 2.0f}) {
        auto* point = new KRpointTrajectory;
        point->mPoint = QLGeoPoint3D(10.0f * z, 20.0f * z, 30.0f * z);
        point->muwTicks = static_cast<uint16_t>(4 * z);
        pc->mlistJumpTrajectory.InsertLast(point);
    }
    pc->mpQuickActionSequence = Sequence({1, 2}, pc);
    const Bytes bytes = Saved(pc);

    // Read back over other values.
    KRElementActorPC* copy = pc;
    std::fill(std::begin(copy->marrayActionAvailable), std::end(copy->marrayActionAvailable), 7);
    std::fill(std::begin(copy->marraySavedActionAvailable), std::end(copy->marraySavedActionAvailable), 7);
    copy->muwSavedCurrentAction = copy->muwAfterimageTicks = copy->muwQuickActionShots = 0;
    copy->mbSelectionShown = copy->mbSeenBelt = copy->mbShowRollGhost = copy->mbSeenFeet = copy->mbSeenEyes = 0;
    copy->mbImmortal = copy->mbRollGhostSide = copy->mbRollSide = copy->mbFrozen = copy->mubListIndex = 0;
    copy->mubJumpPhase = 0;
    copy->muwJumpSegmentTicks = copy->muwJumpTicksToApex = copy->muwJumpTicksAfterApex = 0;
    copy->muwJumpStepA = copy->muwJumpStepB = copy->muwJumpStepCountdown = 0;
    copy->mulWeaponStance = copy->mulPendingGaitSwitch = 0;
    copy->mpointBeforeRoll = copy->mpointRollGhost = copy->mpointAfterimage = QLGeoPoint2D(0.0f, 0.0f);
    copy->mfWeaponHeat = 0.0f;
    copy->mbWeaponJammed = copy->mbActionsDisabled = 0;
    // The list holds plain pointers, so the points are deleted before Destroy empties it.
    for (KRpointTrajectory* point : copy->mlistJumpTrajectory) delete point;
    copy->mlistJumpTrajectory.Destroy();
    // The record was written without such a sequence. Reading must therefore drop the one held
    // here and leave null.
    copy->mpPostQuickSeekSequence = Sequence({1}, copy);
    copy->mnoiseProduced.mulType = 10;
    ASSERT_TRUE(Read(copy, bytes));
    const uint8_t flags[6] = {1, 0, 1, 0, 0, 1}, saved[6] = {0, 1, 1, 0, 1, 0};
    EXPECT_TRUE(std::equal(flags, flags + 6, copy->marrayActionAvailable));
    EXPECT_TRUE(std::equal(saved, saved + 6, copy->marraySavedActionAvailable));
    EXPECT_EQ(copy->muwSavedCurrentAction, 29);
    // With flags of 0 and 1 the sum reaches 5 only if all five came back set.
    EXPECT_EQ(copy->mbSelectionShown + copy->mbSeenBelt + copy->mbShowRollGhost + copy->mbSeenFeet + copy->mbSeenEyes,
              5);
    EXPECT_EQ(copy->mbImmortal + copy->mbRollGhostSide + copy->mbRollSide + copy->mbFrozen, 4);
    EXPECT_EQ(copy->mubListIndex, 4);
    EXPECT_EQ(copy->muwAfterimageTicks, 20);
    EXPECT_EQ(copy->mubJumpPhase, 2);
    EXPECT_EQ(copy->muwJumpSegmentTicks + copy->muwJumpTicksToApex + copy->muwJumpTicksAfterApex + copy->muwJumpStepA +
                  copy->muwJumpStepB + copy->muwJumpStepCountdown,
              3 + 4 + 5 + 6 + 7 + 8);
    EXPECT_EQ(copy->mulWeaponStance, 1u);
    EXPECT_EQ(copy->mulPendingGaitSwitch, 2u);
    EXPECT_FLOAT_EQ(copy->mpointBeforeRoll.y, 2.5f);
    EXPECT_FLOAT_EQ(copy->mpointRollGhost.x, 3.5f);
    EXPECT_FLOAT_EQ(copy->mpointAfterimage.y, 6.5f);
    EXPECT_EQ(copy->muwQuickActionShots, 3);
    ASSERT_NE(copy->mpQuickActionSequence, nullptr);
    EXPECT_EQ(copy->mpQuickActionSequence->mlstElements.Count(), 2);
    EXPECT_EQ(copy->mpPostQuickSeekSequence, nullptr) << "the one held before is gone";
    ASSERT_EQ(copy->mlistJumpTrajectory.Count(), 2);
    EXPECT_EQ(copy->mlistJumpTrajectory[1]->muwTicks, 8);
    EXPECT_FLOAT_EQ(copy->mlistJumpTrajectory[1]->mPoint.z, 60.0f);
    EXPECT_FLOAT_EQ(copy->mfWeaponHeat, 1250.5f);
    EXPECT_EQ(copy->mbWeaponJammed, 1);
    EXPECT_EQ(copy->mbActionsDisabled, 1);
    // The noise follows the sprite: a walk on material 5.
    EXPECT_EQ(copy->mnoiseProduced.muwVolume, 200);
    EXPECT_FLOAT_EQ(copy->mnoiseProduced.mposition.mfX, 120.0f);
    EXPECT_EQ(copy->mnoiseProduced.mulType, 10u);
    // The source index is the character's list index, restored as 4.
    EXPECT_EQ(copy->mnoiseProduced.muwSourceIndex, 4);

    // Version 263 has no disabled-actions byte.
    copy->mbActionsDisabled = 0;
    const Bytes old = Saved(pc, 263);
    ASSERT_TRUE(Read(copy, old, 263));
    EXPECT_EQ(copy->mbActionsDisabled, 0);
    EXPECT_EQ(copy->mbWeaponJammed, 1);
}

TEST_F(KRElementActorPCRecordTest, ACutRecordAWrongMarkerOrTooManyPointsReadAsFalse) {
    auto* pc = Make();
    Fill(pc);
    const Bytes bytes = Saved(pc);
    KRElementActorPC* copy = pc;
    LogCapture log;
    // Every length short of the full 115 bytes is tried, so each field in turn is the one that the
    // end of the file cuts off.
    for (size_t length = 0; length < 115; ++length)
        EXPECT_FALSE(Read(copy, Bytes(bytes.begin(), bytes.begin() + static_cast<long>(length)))) << length;

    Bytes shifted = bytes;
    // 113 is the first of the two marker bytes; one wrong byte is enough for the record to count
    // as shifted.
    shifted[113] = 0x76;
    log.Clear();
    EXPECT_FALSE(Read(copy, shifted));
    EXPECT_EQ(log.Count("Read error: File has shifted."), 1u);

    Bytes many = bytes;
    // Bytes 75 to 78 hold the number of trajectory points. They now read 0x0FFFFFFF, over 268
    // million, which must be refused before a single point is added to the list.
    many[75] = many[76] = many[77] = 0xFF;
    many[78] = 0x0F;
    log.Clear();
    EXPECT_FALSE(Read(copy, many));
    EXPECT_EQ(log.Count("trajectory points"), 1u) << testing::PrintToString(log.Lines());
    EXPECT_EQ(copy->mlistJumpTrajectory.Count(), 0);
}

// Pellam's layer: his four supplies and a marker before the player
// character's; the scarecrow, the flask template and the rifle are bound
// again from the level and the catalogue, not saved.
TEST_F(KRElementActorPCRecordTest, PellamsLayerKeepsHisSuppliesInNineBytesBeforeThePlayerCharacters) {
    auto* pellam = Make<Hero<KRPellam>>();
    Fill(pellam);
    // One flag byte, three 16-bit counts and the two marker bytes make nine. The -1 is stored as
    // FF FF, so a negative count must survive, and 0x0102 as 02 01 shows the byte order.
    pellam->mbHasScarecrow = 1;
    pellam->mswHealCharges = 2;
    pellam->mswFlasks = -1;
    pellam->mswSniperCartridges = 0x0102;
    const Bytes bytes = Whole(pellam);
    const Bytes layer = Written([pellam](QLFile& file) { return pellam->KRElementActorPC::Serialize(file); });
    ASSERT_EQ(bytes.size(), KRPellam::kRecordSize + layer.size());
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 9), (Bytes{1, 2, 0, 0xFF, 0xFF, 0x02, 0x01, 0x77, 0x77}));
    EXPECT_EQ(Bytes(bytes.begin() + 9, bytes.end()), layer);

    // The supplies are changed to values other than the saved ones, and the stance to 0. The
    // stance lies in the next layer, so its return to 1 shows that reading went on to the player
    // character's part.
    pellam->mbHasScarecrow = 0;
    pellam->mswHealCharges = pellam->mswFlasks = pellam->mswSniperCartridges = 3;
    pellam->mulWeaponStance = 0;
    ASSERT_TRUE(ReadWhole(pellam, bytes));
    EXPECT_EQ(pellam->mbHasScarecrow, 1);
    EXPECT_EQ(pellam->mswHealCharges, 2);
    EXPECT_EQ(pellam->mswFlasks, -1);
    EXPECT_EQ(pellam->mswSniperCartridges, 0x0102);
    EXPECT_EQ(pellam->mulWeaponStance, 1u) << "the player character's layer follows";

    // Cut anywhere in his layer, or shifted: false, not read on.
    LogCapture log;
    for (size_t length = 0; length < KRPellam::kRecordSize; ++length)
        EXPECT_FALSE(ReadWhole(pellam, Bytes(bytes.begin(), bytes.begin() + static_cast<long>(length)))) << length;
    Bytes shifted = bytes;
    shifted[8] = 0x76;
    log.Clear();
    // The stance serves as a probe: the record holds 1, so a 0 after the failed read means that
    // nothing behind the marker was taken over.
    pellam->mulWeaponStance = 0;
    EXPECT_FALSE(ReadWhole(pellam, shifted));
    EXPECT_EQ(log.Count("Read error: File has shifted."), 1u);
    EXPECT_EQ(pellam->mulWeaponStance, 0u) << "nothing read past the marker";
}

// Tobin's layer: the three flags and both counts and a marker before the
// player character's; his equipment is bound again from the level.
TEST_F(KRElementActorPCRecordTest, TobinsLayerKeepsHisFlagsAndCountsInNineBytesBeforeThePlayerCharacters) {
    auto* tobin = Make<Hero<KRTobin>>();
    Fill(tobin);
    // The three flags are not all equal, so an exchange of the middle one with a neighbour would
    // show. With two 16-bit counts and the marker the layer again has nine bytes.
    tobin->mubHasSnake = 1;
    tobin->mubHasTNT = 0;
    tobin->mubLayingPowder = 1;
    tobin->mswDynamiteCount = 5;
    tobin->mswPowderLeft = 0x0102;
    const Bytes bytes = Whole(tobin);
    const Bytes layer = Written([tobin](QLFile& file) { return tobin->KRElementActorPC::Serialize(file); });
    ASSERT_EQ(bytes.size(), KRTobin::kRecordSize + layer.size());
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 9), (Bytes{1, 0, 1, 5, 0, 0x02, 0x01, 0x77, 0x77}));

    tobin->mubHasSnake = 0;
    tobin->mubHasTNT = 1;
    tobin->mubLayingPowder = 0;
    tobin->mswDynamiteCount = tobin->mswPowderLeft = 0;
    tobin->mulWeaponStance = 0;
    ASSERT_TRUE(ReadWhole(tobin, bytes));
    EXPECT_EQ(tobin->mubHasSnake, 1);
    EXPECT_EQ(tobin->mubHasTNT, 0);
    EXPECT_EQ(tobin->mubLayingPowder, 1);
    EXPECT_EQ(tobin->mswDynamiteCount, 5);
    EXPECT_EQ(tobin->mswPowderLeft, 0x0102);
    EXPECT_EQ(tobin->mulWeaponStance, 1u) << "the player character's layer follows";

    // Cut anywhere in his layer, or shifted: false, not read on.
    LogCapture log;
    for (size_t length = 0; length < KRTobin::kRecordSize; ++length)
        EXPECT_FALSE(ReadWhole(tobin, Bytes(bytes.begin(), bytes.begin() + static_cast<long>(length)))) << length;
    Bytes shifted = bytes;
    // Here the first marker byte is spoilt, where Pellam's test spoils the second, so between them
    // both halves are seen to be compared.
    shifted[7] = 0x78;
    log.Clear();
    tobin->mulWeaponStance = 0;
    EXPECT_FALSE(ReadWhole(tobin, shifted));
    EXPECT_EQ(log.Count("Read error: File has shifted."), 1u);
    EXPECT_EQ(tobin->mulWeaponStance, 0u) << "nothing read past the marker";
}

// Brannock's layer: his two flags, the body on his shoulder and the tether
// in his hand as references, and a marker; the watch and the knife are
// bound again from the level. A shifted marker stops the read.
TEST_F(KRElementActorPCRecordTest, BrannocksLayerKeepsHisFlagsBodyAndTetherBeforeThePlayerCharacters) {
    auto* brannock = Make<Brannock>();
    Fill(brannock);
    // Body and tether both stand in the engine's element array, and the record refers to them
    // instead of holding their contents. After reading, the very same pointers are expected back.
    auto* body = Make<NPC>();
    auto* tether = new KRElementObject;
    tether->SetObjectType(11);
    mpEngine->marrayElements.InsertLast(tether);
    brannock->mubHasKnife = 1;
    brannock->mubHasWatch = 0;
    brannock->mpCarriedBody = body;
    brannock->mpHeldObject = tether;
    const Bytes bytes = Whole(brannock);
    const Bytes layer = Written([brannock](QLFile& file) { return brannock->KRElementActorPC::Serialize(file); });
    // The layer is 12 bytes: two flags, two references of 4 bytes each from offsets 2 and 6, and
    // the marker at 10 and 11.
    ASSERT_EQ(bytes.size(), KRBrannock::kRecordSize + layer.size());
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[10], 0x77);
    EXPECT_EQ(bytes[11], 0x77);
    EXPECT_EQ(Bytes(bytes.begin() + KRBrannock::kRecordSize, bytes.end()), layer);

    brannock->mubHasKnife = 0;
    brannock->mubHasWatch = 1;
    brannock->mpCarriedBody = nullptr;
    brannock->mpHeldObject = nullptr;
    brannock->mulWeaponStance = 0;
    ASSERT_TRUE(ReadWhole(brannock, bytes));
    EXPECT_EQ(brannock->mubHasKnife, 1);
    EXPECT_EQ(brannock->mubHasWatch, 0);
    EXPECT_EQ(brannock->mpCarriedBody, body);
    EXPECT_EQ(brannock->mpHeldObject, static_cast<KRElementObject*>(tether));
    EXPECT_EQ(brannock->mulWeaponStance, 1u) << "the player character's layer follows";

    // A reference naming the wrong class reads as none; cut anywhere in
    // his layer, or shifted: false, nothing read on.
    Bytes swapped = bytes;
    // Exchanging the two references makes the body name the tether object and the held object name
    // the NPC. Each is of the wrong class and becomes null, but the record itself is well formed,
    // so the read still succeeds.
    std::swap_ranges(swapped.begin() + 2, swapped.begin() + 6, swapped.begin() + 6);
    ASSERT_TRUE(ReadWhole(brannock, swapped));
    EXPECT_EQ(brannock->mpCarriedBody, nullptr);
    EXPECT_EQ(brannock->mpHeldObject, nullptr);
    LogCapture log;
    for (size_t length = 0; length < KRBrannock::kRecordSize; ++length)
        EXPECT_FALSE(ReadWhole(brannock, Bytes(bytes.begin(), bytes.begin() + static_cast<long>(length)))) << length;
    Bytes shifted = bytes;
    shifted[11] = 0x76;
    log.Clear();
    brannock->mulWeaponStance = 0;
    EXPECT_FALSE(ReadWhole(brannock, shifted));
    EXPECT_EQ(log.Count("Read error: File has shifted."), 1u);
    EXPECT_EQ(brannock->mulWeaponStance, 0u) << "nothing read past the marker";
}

// Ysolde's layer: the card count twice around her two creep flags, the
// card template as a reference, and a marker. The second count is the one
// kept; two that differ are reported. A cut or shifted layer reads false.
TEST_F(KRElementActorPCRecordTest, YsoldesLayerKeepsHerCardsCreepFlagsAndTemplateBeforeThePlayerCharacters) {
    auto* ysolde = Make<Hero<KRYsolde>>();
    Fill(ysolde);
    auto* card = new KRElementObject;
    // The template is an element of the level like any other object; the layer stores a reference
    // to it at offsets 6 to 9.
    card->SetObjectType(6);
    mpEngine->marrayElements.InsertLast(card);
    ysolde->mswCardCount = 5;
    ysolde->mbCreepMode = 1;
    ysolde->mbReallyCreeping = 0;
    ysolde->mpCardTemplate = card;
    const Bytes bytes = Whole(ysolde);
    const Bytes layer = Written([ysolde](QLFile& file) { return ysolde->KRElementActorPC::Serialize(file); });
    ASSERT_EQ(bytes.size(), KRYsolde::kRecordSize + layer.size());
    // The count 5 stands at offsets 0 and 4, with creep mode 1 and really creeping 0 between the
    // copies.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 6), (Bytes{5, 0, 1, 0, 5, 0}));
    EXPECT_EQ(Bytes(bytes.begin() + 10, bytes.begin() + 12), (Bytes{0x77, 0x77}));
    EXPECT_EQ(Bytes(bytes.begin() + KRYsolde::kRecordSize, bytes.end()), layer);

    // Each field gets a value opposite to the saved one, so a field left unread cannot pass by
    // chance.
    ysolde->mswCardCount = 0;
    ysolde->mbCreepMode = 0;
    ysolde->mbReallyCreeping = 1;
    ysolde->mpCardTemplate = nullptr;
    ysolde->mulWeaponStance = 0;
    LogCapture log;
    ASSERT_TRUE(ReadWhole(ysolde, bytes));
    EXPECT_EQ(ysolde->mswCardCount, 5);
    EXPECT_EQ(ysolde->mbCreepMode, 1);
    EXPECT_EQ(ysolde->mbReallyCreeping, 0);
    EXPECT_EQ(ysolde->mpCardTemplate, card);
    EXPECT_EQ(ysolde->mulWeaponStance, 1u) << "the player character's layer follows";
    EXPECT_EQ(log.Count("card count"), 0u);

    Bytes differing = bytes;
    // Only the second copy is changed, from 5 to 3. The difference is reported but does not fail
    // the read, unlike a wrong marker.
    differing[4] = 3;
    ASSERT_TRUE(ReadWhole(ysolde, differing));
    EXPECT_EQ(ysolde->mswCardCount, 3) << "the second copy is kept";
    EXPECT_EQ(log.Count("the card count is stored as 5 and 3"), 1u);

    for (size_t length = 0; length < KRYsolde::kRecordSize; ++length)
        EXPECT_FALSE(ReadWhole(ysolde, Bytes(bytes.begin(), bytes.begin() + static_cast<long>(length)))) << length;
    Bytes shifted = bytes;
    shifted[11] = 0x76;
    log.Clear();
    ysolde->mulWeaponStance = 0;
    EXPECT_FALSE(ReadWhole(ysolde, shifted));
    EXPECT_EQ(log.Count("Read error: File has shifted."), 1u);
    EXPECT_EQ(ysolde->mulWeaponStance, 0u) << "nothing read past the marker";
}

// On the double-scale level his firearm loses its point-blank share, for
// every user of the catalogue's entry.
TEST_F(KRElementActorPCTest, BrannockOnTheDoubleScaleLevelTakesThePointBlankShareFromHisFirearm) {
    auto* before = Make<Brannock>();
    ASSERT_NE(before->mpFirearm, nullptr);
    EXPECT_EQ(before->mpFirearm->mswMinRangePercent, 10);
    // The flag is set between the two constructions because it is the constructor that looks at
    // it. Both characters point to the same catalogue entry, so making the second one also changes
    // the first one's value from 10 to 0.
    mpEngine->mbAlternateBodyPoints = 1;
    auto* after = Make<Brannock>();
    EXPECT_EQ(after->mpFirearm, before->mpFirearm);
    EXPECT_EQ(before->mpFirearm->mswMinRangePercent, 0);
}

// His rifle is the catalogue's firearm -2 at range 1500; a catalogue
// without it hands its first firearm and says so.
TEST_F(KRElementActorPCTest, PellamTakesTheCataloguesRifleAndThreeOfEachSupply) {
    // The rifle is listed second and with range 1200. This shows that it is found by its number
    // and not by its place, and that Pellam's constructor sets the range to 1500 himself.
    Catalogues("weapons\nfirearm 3 Revolver magazine=8 range=300\nfirearm -2 Rifle range=1200\n", kCharacters);
    auto* pellam = Make<Hero<KRPellam>>();
    ASSERT_NE(pellam->mpRifle, nullptr);
    EXPECT_EQ(pellam->GetRiffleRange(), 1500);
    EXPECT_NE(pellam->mpRifle, pellam->mpFirearm);
    // Three of each of the three supplies; the scarecrow and the flask template are not there
    // after construction alone.
    EXPECT_EQ(pellam->mswHealCharges + pellam->mswFlasks + pellam->mswSniperCartridges, 9);
    EXPECT_EQ(pellam->mbHasScarecrow, 0);
    EXPECT_EQ(pellam->mpScarecrow, nullptr);
    EXPECT_EQ(pellam->mpFlaskTemplate, nullptr);
    EXPECT_TRUE(pellam->IsSnipering(true));
    EXPECT_FALSE(pellam->IsSnipering(false));

    LogCapture log;
    // Without firearm -2 the lookup hands out the first entry, here the revolver he already
    // carries. The range then reads 100, not 1500, so the change of range does not touch a
    // substitute.
    Catalogues(kWeapons, kCharacters);
    log.Clear();
    auto* without = Make<Hero<KRPellam>>();
    EXPECT_TRUE(without->IsEquipped());
    EXPECT_EQ(without->mpRifle, without->mpFirearm) << "the first firearm";
    EXPECT_EQ(without->GetRiffleRange(), 100);
    EXPECT_EQ(log.Count("Firearm could not be found in catalog."), 1u) << testing::PrintToString(log.Lines());
}

// --- weapon heat ---------------------------------------------------------------------

class KRElementActorPCHeatTest : public KRElementActorPCTest {
protected:
    // Puts the fixture's own firearm in place of the catalogue's, so the heat values can be chosen
    // without altering an entry that others share. There is one such firearm per test: a second
    // call changes the values for the character of the first call as well.
    KRElementActorPC* Armed(uint16_t maxHeat, uint16_t increment, uint16_t decrement) {
        mFirearm.muwMaxHeat = maxHeat;
        mFirearm.muwHeatIncrement = increment;
        mFirearm.muwHeatDecrement = decrement;
        auto* pc = Make();
        pc->mpFirearm = &mFirearm;
        return pc;
    }
    KRFirearm mFirearm;
};

TEST_F(KRElementActorPCHeatTest, AWeaponJamsAbove1200AndWorksAgainBelowItsMaximumHeat) {
    // Maximum 1500: unjammed on the first cooling tick.
    KRElementActorPC* pc = Armed(1500, 300, 100);
    // Four shots of 300 give exactly 1200, which is still allowed. The fifth gives 1500 and jams;
    // one cooling tick brings 1400, below the maximum of 1500, and frees the weapon at once.
    for (int shot = 0; shot < 4; ++shot) pc->IncrementWeaponHeat();
    EXPECT_FALSE(pc->IsWeaponJammed()) << "1200 is not above 1200";
    pc->IncrementWeaponHeat();
    EXPECT_TRUE(pc->IsWeaponJammed());
    pc->DecrementWeaponHeat();
    EXPECT_FALSE(pc->IsWeaponJammed());
    EXPECT_FLOAT_EQ(pc->mfWeaponHeat, 1400.0f);

    // Maximum 800: jammed until below 800.
    pc = Armed(800, 300, 100);
    // Again 1500 after five shots, but the limit for working again is now 800. Seven ticks reach
    // exactly 800, which is not below it, so it takes the eighth, at 700.
    for (int shot = 0; shot < 5; ++shot) pc->IncrementWeaponHeat();
    int ticks = 0;
    while (pc->IsWeaponJammed()) {
        pc->DecrementWeaponHeat();
        ++ticks;
    }
    EXPECT_EQ(ticks, 8);
    EXPECT_FLOAT_EQ(pc->mfWeaponHeat, 700.0f);
    // Seven of these 20 ticks use up the 700 that are left; the others must not push the heat
    // under 0.
    for (int tick = 0; tick < 20; ++tick) pc->DecrementWeaponHeat();
    EXPECT_FLOAT_EQ(pc->mfWeaponHeat, 0.0f) << "never below 0";

    // The cooling looks at the heat as a whole number. Half a degree counts as 0, so nothing is
    // subtracted and the fraction stays.
    pc->mfWeaponHeat = 0.5f;
    pc->DecrementWeaponHeat();
    EXPECT_FLOAT_EQ(pc->mfWeaponHeat, 0.5f) << "truncates to 0: never cooled";
}

TEST_F(KRElementActorPCHeatTest, TheGaugeAndTheWeaponsReadiness) {
    KRElementActorPC* pc = Armed(800, 10, 10);
    struct Gauge {
        float heat;
        uint16_t shown;
    };
    // The gauge cuts off the fraction, so 99.9 shows 99. It stops at 1200 for greater heat and
    // shows 0 for a negative value.
    for (const Gauge& g : {Gauge{1350.7f, 1200}, Gauge{99.9f, 99}, Gauge{0.0f, 0}, Gauge{-3.0f, 0}}) {
        pc->mfWeaponHeat = g.heat;
        EXPECT_EQ(pc->GetWeaponHeat(), g.shown) << g.heat;
    }

    struct Ready {
        uint32_t stance;
        uint16_t bullets;
        uint8_t jammed;
        bool ok;
    };
    // Stances 0 to 2 depend on the bullets and on the jam. Stances 3 to 5 are refused for this
    // character despite three bullets: he has no sniper cartridges and mans no gun.
    for (const Ready& r : {Ready{0, 3, 0, true}, Ready{1, 3, 0, true}, Ready{2, 3, 0, true}, Ready{0, 0, 0, false},
                           Ready{0, 3, 1, false}, Ready{3, 3, 0, false}, Ready{4, 3, 0, false},
                           Ready{5, 3, 0, false}}) {
        pc->mulWeaponStance = r.stance;
        pc->muwNumberOfBullets = r.bullets;
        pc->mbWeaponJammed = r.jammed;
        EXPECT_EQ(pc->IsWeaponOK(), r.ok) << r.stance << " " << r.bullets << " " << int(r.jammed);
    }
    // The same stance 3 that was refused above is accepted for Pellam, whose constructor gave him
    // three cartridges, and refused again once they are used up.
    auto* pellam = Make<Hero<KRPellam>>();
    pellam->mulWeaponStance = 3;
    EXPECT_TRUE(pellam->IsWeaponOK()) << "his sniper cartridges";
    pellam->mswSniperCartridges = 0;
    EXPECT_FALSE(pellam->IsWeaponOK());

    // At the Gatling gun the gun's own ammunition counts, not the revolver's.
    KRElementObject gun;
    gun.muwCount = 40;
    pc->mulWeaponStance = 4;
    // With the revolver empty, a true answer can come only from the gun's count. The last row of
    // the table left the weapon unjammed, so a jam does not disturb the check.
    pc->muwNumberOfBullets = 0;
    EXPECT_EQ(pc->GetGatlingBullets(), 0) << "no gun manned";
    pc->mpGattling = &gun;
    EXPECT_EQ(pc->GetGatlingBullets(), 40);
    EXPECT_TRUE(pc->IsWeaponOK());
    gun.muwCount = 0;
    EXPECT_FALSE(pc->IsWeaponOK());
    // The gun is a local object and must not stay referenced by a character that the engine keeps.
    pc->mpGattling = nullptr;
}

// --- the shooting level --------------------------------------------------------------

class KRElementActorPCLevelTest : public KRElementActorPCTest {
protected:
    void SetUp() override {
        KRElementActorPCTest::SetUp();
        // The radius is a static shared with all other tests, so it is saved here and written back
        // in TearDown. The value 400 is the one from which the expected levels are calculated.
        mSavedRadius = KRArtificialIntelligence::muwStandardViewPolygonRadius;
        KRArtificialIntelligence::muwStandardViewPolygonRadius = 400;
        // The grid is prepared but not finalized. Each test that uses it as it stands calls
        // Finalize itself; the others bring a grid with their own sectors.
        GridTest::Prepare(mGrid, 16, 16, 1);
        mpEngine->mpFastFindGrid = &mGrid;
        mpPC = Make();
        mpPC->mpFastFindGrid = &mGrid;
        mpPC->mpSprite->mPositionMap = QLGeoPoint2D(100.0f, 500.0f);
        mpTarget = Make();
    }
    void TearDown() override {
        KRArtificialIntelligence::muwStandardViewPolygonRadius = mSavedRadius;
        KRElementActorPCTest::TearDown();
    }
    // Aiming at a target d to the right of the character (along x, so no
    // scaling of y), on layer 0.
    uint16_t At(float d, bool detailed, uint16_t action = 1) {
        // With a target given, its position is the aim and the point argument does not matter, so
        // (0, 0) is passed. The last check of the plain levels hands in null and aims by the point
        // instead.
        mpTarget->mpSprite->mPositionMap = QLGeoPoint2D(100.0f + d, 500.0f);
        return mpPC->CalculateShootingLevel(mpTarget, QLGeoPoint2D(0.0f, 0.0f), action, detailed);
    }

    KRFastFindGrid mGrid;
    KRElementActorPC* mpPC = nullptr;
    KRElementActorPC* mpTarget = nullptr;
    uint16_t mSavedRadius = 0;
};

TEST_F(KRElementActorPCLevelTest, PlainLevelsRiseFromAQuarterOfTheRadiusToTheRadius) {
    ASSERT_TRUE(mGrid.Finalize());
    struct Case {
        float d;
        uint16_t level;
    };
    // The level is (d - 100) * 100 / (400 - 100), cut to a whole number and held between 0 and
    // 100. At 250 that is 15000 / 300 = 50, and at 399 it is 99.67, so 99.
    for (const Case& c : {Case{50, 0}, Case{99, 0}, Case{100, 0}, Case{250, 50}, Case{399, 99}, Case{400, 100},
                          Case{401, 100}}) {
        EXPECT_EQ(At(c.d, false), c.level) << c.d;
        EXPECT_EQ(At(c.d, false, 29), c.level) << c.d;
    }
    EXPECT_EQ(At(10, false, 10), 100) << "action 10 is always 100";
    // y counts 1.33 times: 300 up the screen is 399 away.
    EXPECT_EQ(mpPC->CalculateShootingLevel(nullptr, QLGeoPoint2D(100.0f, 200.0f), 1, false), 99);
}

TEST_F(KRElementActorPCLevelTest, AReachableShadowNearTheAimHoldsTheDetailedLevelBack) {
    ASSERT_TRUE(mGrid.Finalize());
    // Without a shadow, 100 at half the radius.
    EXPECT_EQ(At(40, true), 0);
    EXPECT_EQ(At(125, true), 50);
    EXPECT_EQ(At(200, true), 100);
    EXPECT_EQ(At(400, true), 100);

    // A shadow whose centre lies within 10 of the aimed point (its
    // centre and reference set here: day levels leave them as read).
    KRFastFindGrid grid;
    GridTest::Prepare(grid, 16, 16, 1);
    // The rectangle spans the aimed points from x 300 to x 500, that is d from 200 to 400, so the
    // aim lies in the shadow in each case below.
    auto* shadow = GridTest::Rect<KRSectorShadow>(KRsectorTypeShadowArea, 290.0f, 490.0f, 510.0f, 510.0f);
    ASSERT_TRUE(grid.AddSector(shadow, 0, true));
    ASSERT_TRUE(grid.Finalize());
    mpPC->mpFastFindGrid = &grid;
    struct Case {
        float d;
        uint16_t level;
    };
    // With the shadow the full level moves from 200 out to the whole radius of 400. At 200 the
    // result is 15000 / 350 = 42.86, so 42 where it was 100 before, and at 300 it is 25000 / 350 =
    // 71.4, so 71.
    for (const Case& c : {Case{200, 42}, Case{300, 71}, Case{399, 99}, Case{400, 100}}) {
        // The centre moves along with the aim and stays 4 to its right. Both the flat centre and
        // the spatial reference are set, so they agree.
        shadow->mCenter = QLGeoPoint2D(104.0f + c.d, 500.0f);
        shadow->mPosition3D = QLGeoVector3D(104.0f + c.d, 500.0f, 0.0f);
        EXPECT_EQ(At(c.d, true), c.level) << "(d - 50) * 100 / (400 - 50) at " << c.d;
    }
    // Farther than 110 from the aim it counts as no shadow.
    shadow->mCenter = QLGeoPoint2D(300.0f + 120.0f, 500.0f);
    EXPECT_EQ(At(200, true), 100);
    // The grid with the shadow is a local variable, so the character gets the fixture's grid back.
    mpPC->mpFastFindGrid = &mGrid;
}

// --- the footstep noise --------------------------------------------------------------

TEST_F(KRElementActorPCTest, FootstepsFollowTheOrderKindAndTheGround) {
    auto* pc = Make();
    pc->mpSprite->mPositionMap = QLGeoPoint2D(64.0f, 32.0f);
    // The height 8.9 goes into the noise as 8, and the list index 2 set below becomes the noise's
    // source index.
    pc->mpSprite->mPosition3D = QLGeoVector3D(64.0f, 40.0f, 8.9f);
    pc->mubListIndex = 2;
    struct Case {
        uint32_t kind;
        uint32_t material;
        uint16_t volume;
    };
    // The columns are order kind, ground material and expected volume. The same ground gives 200
    // for kind 3 and 400 for kind 5, so each gait has a table of its own; kinds that make no steps
    // give 0.
    const Case cases[] = {
        {3, 5, 200}, {4, 0, 40},  {12, 1, 150}, {5, 5, 400}, {21, 3, 80},  {18, 3, 120},
        {19, 6, 380}, {43, 4, 75}, {0, 2, 15},   {9, 5, 0},   {197, 5, 0}, {200, 5, 0},
        {195, 5, 0},  // walking to a sought target that is gone
    };
    for (const Case& c : cases) {
        pc->meIdleAnimation = c.kind;
        pc->mpSprite->mulMaterial = c.material;
        pc->RefreshProducedNoise();
        EXPECT_EQ(pc->mnoiseProduced.muwVolume, c.volume) << c.kind << " on " << c.material;
    }
    EXPECT_FLOAT_EQ(pc->mnoiseProduced.mposition.mfX, 64.0f);
    EXPECT_EQ(pc->mnoiseProduced.muwValue, 8) << "the height, truncated";
    EXPECT_EQ(pc->mnoiseProduced.muwSourceIndex, 2);
    EXPECT_EQ(pc->mnoiseProduced.mulType, 10u);

    pc->meIdleAnimation = 195;
    // Kind 195 gave 0 in the table for want of a target. Any target will do to bring it to the
    // walking table, so the character itself is used; the material is still 5 from the last row.
    pc->mpSeekTarget = pc;
    pc->RefreshProducedNoise();
    EXPECT_EQ(pc->mnoiseProduced.muwVolume, 200) << "seeking: the walking table";
    pc->mbCreeping = true;
    pc->RefreshProducedNoise();
    EXPECT_EQ(pc->mnoiseProduced.muwVolume, 0) << "creeping";
    pc->mpSeekTarget = nullptr;

    pc->meIdleAnimation = 5;
    pc->mpSprite->mulMaterial = 9;
    // 77 is in none of the expected volumes, so finding it again proves that nothing was written.
    // GetWalkVolume differs here: for the unknown ground it answers 0.
    pc->mnoiseProduced.muwVolume = 77;
    pc->RefreshProducedNoise();
    EXPECT_EQ(pc->mnoiseProduced.muwVolume, 77) << "an unknown ground keeps the volume";
    EXPECT_EQ(pc->GetWalkVolume(), 0);
    pc->mpSprite->mulMaterial = 5;
    // The creeping switch is still on, so GetWalkVolume gives the table's value for the ground
    // without regard to creeping.
    EXPECT_EQ(pc->GetWalkVolume(), 200);

    KRSectorBuilding building;
    pc->mpBuilding = &building;
    pc->RefreshProducedNoise();
    EXPECT_EQ(pc->mnoiseProduced.muwVolume, 0) << "inside a building";
    // The building is a local object, so the pointer is cleared before it goes.
    pc->mpBuilding = nullptr;
}

// --- turning -------------------------------------------------------------------------

TEST_F(KRElementActorPCTest, LookingAtAPointTurnsOneSectorTheShorterWay) {
    auto* pc = Make();
    pc->mpSprite->mPositionMap = QLGeoPoint2D(100.0f, 100.0f);
    struct Case {
        uint16_t facing;
        QLGeoPoint2D point;
        uint16_t after;
    };
    // Directions run clockwise in 16 sectors: 0 is up, 4 right and 8 down, with y growing
    // downwards. One call moves by one sector at most. From 4 to 0 the shorter way is back to 3.
    // From 0 to 8 both ways are equally long, and the turn goes backwards, where 0 - 1 wraps to
    // 15.
    const Case cases[] = {
        {0, {100, 50}, 0},    // already facing up
        {0, {150, 100}, 1},   // right: clockwise
        {4, {100, 50}, 3},    // up from the right: counter-clockwise
        {0, {100, 150}, 15},  // exactly opposite: a - 1
        {8, {100, 50}, 7},
        {3, {100, 100}, 3},  // its own point: no direction
    };
    for (const Case& c : cases) {
        pc->mpSprite->muwDirection = pc->mpSprite->muwDesiredDirection = c.facing;
        // The answer is true even when there is nothing to turn, as for the character's own point.
        // The desired direction ends equal to the actual one, so no further turning is left
        // pending.
        EXPECT_TRUE(pc->LookAt(c.point));
        EXPECT_EQ(pc->mpSprite->muwDirection, c.after) << c.facing;
        EXPECT_EQ(pc->mpSprite->muwDesiredDirection, c.after) << c.facing;
    }
}

// --- teleport --------------------------------------------------------------------

// Records the markers asked for, in order.
class SparkleRecorder : public KRTitbitsInterface {
public:
    struct Added {
        QLGeoPoint3D point;
        uint16_t level;
        KRtitbitKind kind;
        KRElement* element;
        uint16_t delay;
    };
    bool AddTitbit(const QLGeoPoint3D& point, uint16_t level, KRtitbitKind kind, KRElement* element,
                   uint16_t value, KRElementActorPC*, bool, int) override {
        mAdded.push_back({point, level, kind, element, value});
        return true;
    }
    std::vector<Added> mAdded;
};

TEST_F(KRElementActorPCLevelTest, ATeleportLeavesAnAfterimageAndSparklesAtBothPlaces) {
    KRFastFindGrid grid;
    GridTest::Prepare(grid, 16, 16, 1);
    // The motion area covers 600 by 600, so the jump targets at (300, 200) and (350, 250) both lie
    // on ground of layer 0.
    ASSERT_TRUE(grid.AddSector(GridTest::Rect(GridTest::kMotionArea, 0, 0, 600, 600), 0, true));
    ASSERT_TRUE(grid.Finalize());
    mpEngine->mpFastFindGrid = &grid;
    mpPC->mpFastFindGrid = &grid;
    // The recorder is not handed to anyone; its being made is enough for Teleport to reach it
    // through the interface.
    SparkleRecorder recorder;
    // A copy taken before the jump, since the sprite's position is about to change and the
    // afterimage has to stand at the old one.
    const QLGeoPoint2D from = mpPC->mpSprite->mPositionMap;

    mpPC->Teleport(QLGeoPoint2D(300.0f, 200.0f));
    EXPECT_EQ(mpPC->mpSprite->mPositionMap, QLGeoPoint2D(300.0f, 200.0f));
    EXPECT_EQ(mpPC->mpointAfterimage, from);
    EXPECT_EQ(mpPC->muwAfterimageTicks, 20);
    EXPECT_EQ(mpPC->muwAfterimageDuration, 20);
    ASSERT_EQ(recorder.mAdded.size(), 10u) << "five at the old place, five at the new";
    // The delays are symmetrical around the middle star and repeat for the second place: entries 0
    // to 4 belong to the old position, 5 to 9 to the new one.
    const uint16_t delays[5] = {4, 12, 20, 12, 4};
    for (size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const auto& added = recorder.mAdded[i];
        EXPECT_EQ(added.kind, KRtitbitStars);
        EXPECT_EQ(added.element, nullptr) << "stars at a point";
        EXPECT_EQ(added.delay, delays[i % 5]);
    }
    // From beside the feet up to the eyes, on the character's layer.
    QLGeoPoint3D feet, eyes;
    // Both points are computed after the jump, so they describe the new place and are compared
    // with entries 5 to 9. The row starts 4 left of and 4 above the feet, passes half the height
    // at entry 7 and ends at eye level at entry 9.
    mpPC->ComputeFeetPoint(feet);
    mpPC->ComputeEyesPoint(eyes, mpPC->GetPosture());
    EXPECT_FLOAT_EQ(recorder.mAdded[5].point.x, feet.x - 4.0f);
    EXPECT_FLOAT_EQ(recorder.mAdded[5].point.y, feet.y - 4.0f);
    EXPECT_FLOAT_EQ(recorder.mAdded[9].point.z, eyes.z);
    EXPECT_FLOAT_EQ(recorder.mAdded[7].point.z, (feet.z + eyes.z) / 2.0f);
    EXPECT_EQ(recorder.mAdded[9].level, mpPC->mpSprite->muwLevel);

    // While the afterimage shows, a second jump moves it without sparkles;
    // a jump onto the point it stands on leaves none either.
    recorder.mAdded.clear();
    mpPC->Teleport(QLGeoPoint2D(350.0f, 250.0f));
    EXPECT_EQ(mpPC->mpointAfterimage, QLGeoPoint2D(300.0f, 200.0f));
    EXPECT_TRUE(recorder.mAdded.empty());
    // The afterimage is ended by hand, so that the missing sparkles of the next jump are due to
    // its unchanged position and not to an image still showing. The count staying at 0 shows that
    // no new image was started either.
    mpPC->muwAfterimageTicks = 0;
    mpPC->Teleport(QLGeoPoint2D(350.0f, 250.0f));
    EXPECT_TRUE(recorder.mAdded.empty());
    EXPECT_EQ(mpPC->muwAfterimageTicks, 0);

    // An NPC leaves neither.
    auto* npc = new NPC;
    mpEngine->marrayElements.InsertLast(npc);
    npc->mpFastFindGrid = &grid;
    npc->mpSprite->mPositionMap = QLGeoPoint2D(100.0f, 100.0f);
    npc->Teleport(QLGeoPoint2D(200.0f, 100.0f));
    EXPECT_EQ(npc->mpSprite->mPositionMap, QLGeoPoint2D(200.0f, 100.0f));
    EXPECT_TRUE(recorder.mAdded.empty());
    // The engine outlives the local grid and so gets the fixture's grid back.
    mpEngine->mpFastFindGrid = &mGrid;
}

}  // namespace
