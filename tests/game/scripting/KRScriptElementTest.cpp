// The script services over elements and locations: kind tests, effects
// switched on and off, locations handed out and taken back, sending
// elements away and back, directions, postures, distances, zones, what an
// actor does, and stopping, hurting and activating actors.
#include "game/scripting/KRScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LevelWriter.h"
#include "ScriptServiceFixture.h"
#include "engine/QLRecordReader.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRLineScript.h"
#include "game/spatial/KRPointScript.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "game/spatial/KRSectorScript.h"
#include "game/sprite/KRSprite.h"
#include "script/VMHandleRegistry.h"

namespace {

// Calls the static services of KRScript directly and checks their answers, their reports and the
// elements they change. Elements go in as the words Word gives; places go in as handles, which
// Location gets by entering a script object in the fixture's grid and asking for its index. Many
// refusals answer with a value that is also a valid result, such as 0, so the log decides. It
// keeps growing until ClearLog, which is why silent calls are checked before reporting ones.
class KRScriptElementTest : public ScriptServiceFixture {
protected:
    // The grid is made anew for each test, so location ids start at 0 again.
    void SetUp() override {
        ScriptServiceFixture::SetUp();
        mpGrid = std::make_unique<KRFastFindGrid>();
    }
    // The grid goes before the base is torn down. Its table may still hold addresses of points
    // that were local to the test body and have ended by now, so nothing here may read them.
    void TearDown() override {
        mpGrid.reset();
        ScriptServiceFixture::TearDown();
    }

    // A script point of the level at (x, y), entered in the grid's table;
    // its handle as GetLocation gives it.
    int32_t ScriptPoint(KRPointScript& point, float x, float y, KRSector* sector = nullptr, uint16_t level = 0) {
        // The grid takes the point's address, so the caller's point must live as long as its
        // handle is used. Without a sector the point lies on no motion area, which some tests
        // want.
        point.x = x;
        point.y = y;
        point.mpSector = sector;
        point.muwLevel = level;
        return Location(point);
    }
    // A location id is an index into the grid's table. InsertLast puts the object at the end, so
    // its id is the count less one: 0 for the first object of a test.
    int32_t Location(KRObjectScript& location) {
        mpGrid->mArrayScriptObjects.InsertLast(&location);
        return KRScript::GetLocation(mpGrid->mArrayScriptObjects.Count() - 1);
    }

    // Writes the sprite's fields directly, past the script services, so it reports nothing and
    // leaves mbInPlay as it is.
    static void Place(KRElement* element, float x, float y, KRSector* sector, uint16_t level) {
        element->mpSprite->mPositionMap = QLGeoPoint2D(x, y);
        element->mpSprite->mpSector = sector;
        element->mpSprite->muwLevel = level;
    }

    // GetLocation is static and is handed only an id, yet looks in this grid's table, so the grid
    // must exist before the first call of Location.
    std::unique_ptr<KRFastFindGrid> mpGrid;
};

// The kinds overlap: a villain is a character, an NPC and an enemy at once, a projectile counts as
// an object and a script target as an animation.
TEST_F(KRScriptElementTest, KindTestsReadTheTypeBits) {
    struct Case {
        const char* name;
        KRElement* element;
        // Animation, character, object, cart, PC, animal, NPC, enemy, civilian.
        std::vector<bool> kinds;
    };
    const Case cases[] = {
        {"effect", Add<TestEffect>(KRelementTypeFX), {1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"script target", Add<TestEffect>(KRelementTypeTarget), {1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"object", Add<TestObject>(KRelementTypeObject), {0, 0, 1, 0, 0, 0, 0, 0, 0}},
        {"projectile", Add<TestObject>(KRelementTypeProjectile), {0, 0, 1, 0, 0, 0, 0, 0, 0}},
        {"cart", Add<TestCart>(KRelementTypeMobile), {0, 0, 0, 1, 0, 0, 0, 0, 0}},
        {"animal", Add<TestAnimal>(KRelementTypeAnimal), {0, 1, 0, 0, 0, 1, 0, 0, 0}},
        {"horse", Add<TestAnimal>(KRelementTypeHorse), {0, 1, 0, 0, 0, 1, 0, 0, 0}},
        {"civilian", Add<TestNPC>(KRelementTypeCivilian), {0, 1, 0, 0, 0, 0, 1, 0, 1}},
        {"villain", Add<TestNPC>(KRelementTypeVillain), {0, 1, 0, 0, 0, 0, 1, 1, 0}},
        {"Brannock", Add<TestPC>(KRelementTypeBrannock), {0, 1, 0, 0, 1, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const int32_t h = Word(c.element);
        // The calls must stand in the order of the columns in the table. Comparing the whole row
        // shows all nine answers when one is wrong.
        const std::vector<bool> kinds = {KRScript::IsActorAnimation(h), KRScript::IsActorCharacter(h),
                                         KRScript::IsActorObject(h),    KRScript::IsActorCart(h),
                                         KRScript::IsActorPC(h),        KRScript::IsActorAnimal(h),
                                         KRScript::IsActorNPC(h),       KRScript::IsActorEnemy(h),
                                         KRScript::IsActorCivilian(h)};
        EXPECT_EQ(kinds, c.kinds) << c.name;
    }
    // Asking a valid element about a kind it is not is no error, so ninety questions leave the log
    // empty.
    EXPECT_TRUE(mLog.empty());

    // An unknown word: two tests answer 0 silently, the others report.
    const int32_t unknown = static_cast<int32_t>(VMHandleRegistry::MakeHandle(VMhandleKind::Element, 4242));
    // The handle is of the right kind but names no element. The two silent tests have to come
    // first, as the report of IsActorNPC would end the empty log.
    EXPECT_FALSE(KRScript::IsActorPC(unknown));
    EXPECT_FALSE(KRScript::IsActorAnimation(unknown));
    EXPECT_TRUE(mLog.empty());
    EXPECT_FALSE(KRScript::IsActorNPC(unknown));
    EXPECT_TRUE(Logged("Script Error: Trying to test an invalid actor element."));
}

// Effects can be switched off and on and restarted; the same calls on an actor or on no element
// must be refused and change nothing.
TEST_F(KRScriptElementTest, EffectsAreSwitchedAndRestartedOnlyAsEffects) {
    TestEffect* fire = Add<TestEffect>(KRelementTypeFX);
    TestHuman* actor = Add<TestHuman>(KRelementTypeHuman);
    const int32_t h = Word(fire);
    EXPECT_TRUE(KRScript::IsAnimationActive(h));
    EXPECT_TRUE(KRScript::SetAnimationState(h, false));
    EXPECT_EQ(fire->mbInPlay, 0);
    EXPECT_FALSE(KRScript::IsAnimationActive(h));
    EXPECT_TRUE(KRScript::SetAnimationState(h, true));
    EXPECT_TRUE(KRScript::IsAnimationActive(h));
    // Moves the row off its first frame, so that the 0 after ResetAnim shows a restart.
    fire->mpSprite->muwFrame = 3;
    EXPECT_TRUE(KRScript::ResetAnim(h));
    EXPECT_EQ(fire->mpSprite->muwFrame, 0);
    EXPECT_TRUE(mLog.empty());

    struct Case {
        const char* name;
        bool result;
        const char* message;
    };
    // The five calls run while this array is being filled, in the order written. The loop below
    // only compares the stored answers and looks for the messages in the log they left together.
    const Case refused[] = {
        {"IsAnimationActive of an actor", KRScript::IsAnimationActive(Word(actor)),
         "Script Error: You can't do a IsAnimationActive on a non FX element."},
        {"SetAnimationState of an actor", KRScript::SetAnimationState(Word(actor), false),
         "Script Error: You can't do a SetAnimationState on a non FX element."},
        {"ResetAnim of an actor", KRScript::ResetAnim(Word(actor)),
         "Script Error: You can't do a SetAnimationState on a non FX element."},
        {"IsAnimationActive of none", KRScript::IsAnimationActive(0), "Script Error: Invalid Actor."},
        {"SwitchProfile of none", KRScript::SwitchProfile(0),
         "Script Error: Trying to switch a profile for a non actor."},
    };
    for (const Case& c : refused) {
        EXPECT_FALSE(c.result) << c.name;
        EXPECT_TRUE(Logged(c.message)) << c.name;
    }
    // The refused SetAnimationState asked for off, so an actor still in play shows that it did
    // nothing.
    EXPECT_EQ(actor->mbInPlay, 1);

    // The service toggles, so the check is against the earlier value and not against a fixed one.
    const bool alternate = actor->mpSprite->mbAltProfile;
    EXPECT_TRUE(KRScript::SwitchProfile(Word(actor)));
    EXPECT_NE(actor->mpSprite->mbAltProfile, alternate);
}

// The point returned is a copy made for the script and held in mlistLocationStorage, unlike the
// grid's own script objects.
TEST_F(KRScriptElementTest, GetActorLocationMakesAPointWhereTheElementStands) {
    KRSectorMotionArea area;
    TestObject* box = Add<TestObject>(KRelementTypeObject);
    Place(box, 12.5f, 30.0f, &area, 2);
    const int32_t location = KRScript::GetActorLocation(Word(box));
    KRObjectScript* found = KRScript::FindLocation(location);
    ASSERT_NE(found, nullptr);
    // The kind must be certain before the static_cast, which checks nothing itself.
    ASSERT_EQ(found->mulObjectKind, KRObjectScript::kKindPoint);
    const auto* point = static_cast<KRPointScript*>(found);
    EXPECT_EQ(QLGeoPoint2D(*point), QLGeoPoint2D(12.5f, 30.0f));
    EXPECT_EQ(point->mpSector, &area);
    EXPECT_EQ(point->muwLevel, 2);
    EXPECT_EQ(point->mulType, kPointScript);

    // An effect has no place to give: 0, and the point is kept all the same.
    EXPECT_EQ(KRScript::GetActorLocation(Word(Add<TestEffect>(KRelementTypeFX))), 0);
    EXPECT_TRUE(Logged("Script Error: Unable to retrieve location information, trying to query an uncompatible "
                       "object (ask Orvelle)"));
    // One point for the box and one for the effect that was refused. The effect's is made before
    // the element's kind turns it down, while the unknown actor below is refused before any is
    // made.
    EXPECT_EQ(KRScript::mlistLocationStorage.Count(), 2);
    // An unknown element makes none.
    EXPECT_EQ(KRScript::GetActorLocation(0), 0);
    EXPECT_TRUE(Logged("Script Error: Trying to get the location of an invalid actor."));
    EXPECT_EQ(KRScript::mlistLocationStorage.Count(), 2);
}

TEST_F(KRScriptElementTest, TheOldestOfTooManyLocationsIsGivenBackAndItsHandleRefused) {
    const int32_t actor = Word(Add<TestHuman>(KRelementTypeHuman));
    const int32_t first = KRScript::GetActorLocation(actor);
    const int32_t second = KRScript::GetActorLocation(actor);
    // Starts at 2 because two locations are stored already, so the storage is exactly full
    // afterwards and nothing has been given back yet.
    for (int i = 2; i < KRScript::kMaxStoredLocations; ++i) KRScript::GetActorLocation(actor);
    // Both points lie in the same place, so 0 is the true distance. A refused handle would give 0
    // too, and the empty log rules that out.
    EXPECT_EQ(KRScript::GetDistance(first, second), 0);
    EXPECT_TRUE(mLog.empty());

    const int32_t last = KRScript::GetActorLocation(actor);  // the 1,025th
    // At the limit a new location pushes out a single old one: the count stays, `first` is gone
    // and `second`, the next oldest, is still found.
    EXPECT_EQ(KRScript::mlistLocationStorage.Count(), KRScript::kMaxStoredLocations);
    EXPECT_EQ(KRScript::FindLocation(first), nullptr);
    // The script still holds the old word. It must be refused with a report and not reach the
    // point that was given back.
    EXPECT_EQ(KRScript::GetDistance(first, last), 0);
    EXPECT_TRUE(Logged("Script Error: 1st argument of GetDistance is no point"));
    EXPECT_EQ(KRScript::SetActorLocation(actor, first), false);
    EXPECT_TRUE(Logged("Script Error: Trying to set the actor position using a wrong location type."));
    EXPECT_NE(KRScript::FindLocation(second), nullptr);
}

// Location 0 stands for away: the element goes out of play and out of the game. A point brings it
// back and gives it the point's position, sector and level.
TEST_F(KRScriptElementTest, SetActorLocationSendsElementsAwayAndBringsThemBack) {
    KRSectorMotionArea area;
    KRPointScript spot;
    const int32_t there = ScriptPoint(spot, 40.0f, 60.0f, &area, 1);
    TestHuman* human = Add<TestHuman>(KRelementTypeHuman);
    const int32_t h = Word(human);

    // An ordinary human has neither of the two conditions tested further down, so he goes without
    // a report.
    EXPECT_TRUE(KRScript::SetActorLocation(h, 0));
    EXPECT_EQ(human->mbInPlay, 0);
    EXPECT_EQ(human->mbOutOfGame, 1);
    EXPECT_TRUE(KRScript::SetActorLocation(h, there));
    EXPECT_EQ(human->mbInPlay, 1);
    EXPECT_EQ(human->mbOutOfGame, 0);
    EXPECT_EQ(human->GetMapPoint(), QLGeoPoint2D(40.0f, 60.0f));
    EXPECT_EQ(human->mpSprite->mpSector, &area);
    EXPECT_EQ(human->mpSprite->muwLevel, 1);
    EXPECT_TRUE(mLog.empty());

    // A character the player can select stays: it is hidden, but refused.
    TestPC* pc = Add<TestPC>(KRelementTypeTobin);
    // The answer is false, yet mbOutOfGame is set: the element is taken out before the rule about
    // selectable characters is applied. A caller cannot read false as nothing done.
    EXPECT_FALSE(KRScript::SetActorLocation(Word(pc), 0));
    EXPECT_TRUE(Logged("Script Error: Trying to send an enabled PC to Honolulu, this is VERBOTEN!"));
    EXPECT_EQ(pc->mbOutOfGame, 1);
    // The same call passes once the character is no longer selectable, so this flag alone made the
    // difference. The log is cleared because the first report would still be in it.
    pc->mbSelectable = 0;
    ClearLog();
    EXPECT_TRUE(KRScript::SetActorLocation(Word(pc), 0));
    EXPECT_TRUE(mLog.empty());

    // So does an NPC whose AI the script has not locked.
    TestNPC* npc = Add<TestNPC>(KRelementTypeVillain);
    ClearLog();
    EXPECT_FALSE(KRScript::SetActorLocation(Word(npc), 0));
    EXPECT_TRUE(Logged("Script Error: Trying to send an NPC with unlocked AI to Honolulu, this is VERBOTEN!"));
    EXPECT_EQ(npc->mbOutOfGame, 1);
    // For an NPC mbScriptLocked plays the part that mbSelectable plays for a player character,
    // with the opposite value: it must be set.
    npc->mbScriptLocked = 1;
    ClearLog();
    EXPECT_TRUE(KRScript::SetActorLocation(Word(npc), 0));
    EXPECT_TRUE(mLog.empty());

    // A zone is no place to stand: the element comes back where it was.
    KRSectorScript zone;
    // The character is still away from the call above, which gives this check its meaning: the
    // flags are restored before the kind of location is looked at.
    EXPECT_FALSE(KRScript::SetActorLocation(Word(pc), Location(zone)));
    EXPECT_TRUE(Logged("Script Error: Trying to set the actor position using a wrong location type."));
    EXPECT_EQ(pc->mbInPlay, 1);
    EXPECT_EQ(pc->mbOutOfGame, 0);

    // An effect is refused even with a valid point, and word 0 is refused as no actor at all, each
    // with its own message.
    EXPECT_FALSE(KRScript::SetActorLocation(Word(Add<TestEffect>(KRelementTypeFX)), there));
    EXPECT_TRUE(Logged("Script Error: Unable to set a location, trying to use an uncompatible object (ask Orvelle)"));
    EXPECT_FALSE(KRScript::SetActorLocation(0, there));
    EXPECT_TRUE(Logged("Script Error: Trying to set the location of an invalid actor."));
}

TEST_F(KRScriptElementTest, AHorseSentAwayTakesItsLoadAlongAndBack) {
    KRSectorMotionArea area;
    KRPointScript spot;
    const int32_t there = ScriptPoint(spot, 40.0f, 60.0f, &area, 1);
    auto* horse = Add<Placed<KRElementActorHorse>>(KRelementTypeHorse);
    TestObject* saddlebag = Add<TestObject>(KRelementTypeObject);
    // This link is all that ties the two together. The test names only the horse in its calls, so
    // a change of the saddlebag's mbInPlay has to come through the horse.
    horse->mpAttachedObject = saddlebag;
    EXPECT_TRUE(KRScript::SetActorLocation(Word(horse), 0));
    EXPECT_EQ(horse->mbInPlay, 0);
    EXPECT_EQ(saddlebag->mbInPlay, 0);
    EXPECT_TRUE(KRScript::SetActorLocation(Word(horse), there));
    EXPECT_EQ(horse->mbInPlay, 1);
    // Coming back has to undo the sending away for the load too, or the horse would return without
    // it.
    EXPECT_EQ(saddlebag->mbInPlay, 1);
    EXPECT_EQ(horse->GetMapPoint(), QLGeoPoint2D(40.0f, 60.0f));
}

// A bad sector is reported but does not stop the move: the answer is true and the element stands
// at the point, with no sight obstacle under it.
TEST_F(KRScriptElementTest, APointOffTheMotionAreasIsReportedAndAsksNoProjectionArea) {
    KRSector plain;                                    // not a motion area
    KRSector lookalike(KRsectorTypeMotionArea);        // motion-area bits, but no such area
    struct Case {
        const char* name;
        KRSector* sector;
    };
    // The second case matters most: its type bits say motion area but the object is a plain
    // KRSector, so a check of the bits alone would treat it as a class it is not.
    const Case cases[] = {{"another kind of sector", &plain}, {"motion bits alone", &lookalike}, {"none", nullptr}};
    TestObject* box = Add<TestObject>(KRelementTypeObject);
    for (const Case& c : cases) {
        KRPointScript spot;
        const int32_t there = ScriptPoint(spot, 10.0f, 20.0f, c.sector);
        // All three cases expect the same text, so without this the report of the first would
        // satisfy the others.
        ClearLog();
        EXPECT_TRUE(KRScript::SetActorLocation(Word(box), there)) << c.name;
        // The coordinates are printed with six decimals, so 10 and 20 must appear as 10.000000 and
        // 20.000000.
        EXPECT_TRUE(Logged("VERBOTEN SCRIPT : Character not lying on motion area (10.000000,20.000000) !")) << c.name;
        EXPECT_EQ(box->mpSprite->mpSightObstacle, nullptr) << c.name;
        EXPECT_EQ(box->GetMapPoint(), QLGeoPoint2D(10.0f, 20.0f)) << c.name;
        // The table holds the address of `spot`, which ends with this pass of the loop. Emptying
        // it drops that address and lets the next point take index 0 again.
        mpGrid->mArrayScriptObjects.Destroy();
    }
}

// There are 16 directions, and larger numbers wrap: 19 = 16 + 3 gives 3, and 33 = 2 * 16 + 1 gives
// 1.
TEST_F(KRScriptElementTest, DirectionsTurnByTheirLowFourBits) {
    TestHuman* actor = Add<TestHuman>(KRelementTypeHuman);
    EXPECT_TRUE(KRScript::SetActorDirection(Word(actor), 19));
    EXPECT_EQ(actor->mpSprite->muwDirection, 3);
    // The desired direction must follow the current one, or the actor would have a turn left to
    // make.
    EXPECT_EQ(actor->mpSprite->muwDesiredDirection, 3);
    EXPECT_EQ(KRScript::GetActorDirection(Word(actor)), 3);

    // A vehicle turns every part of it.
    TestCart* cart = Add<TestCart>(KRelementTypeMobile);
    KRElementFXMasked part;
    cart->marrayParts.InsertLast(&part);
    // A frame other than 0, so that the restart of the part's row can be seen.
    part.mpSprite->muwFrame = 2;
    EXPECT_TRUE(KRScript::SetActorDirection(Word(cart), 33));
    EXPECT_EQ(part.mpSprite->muwDirection, 1);
    EXPECT_EQ(part.mpSprite->muwFrame, 0) << "the vehicle's rows restart";
    // Takes the local part out of the cart, which would otherwise keep its address after the test
    // body ends.
    cart->marrayParts.Destroy();
    EXPECT_TRUE(mLog.empty());

    EXPECT_FALSE(KRScript::SetActorDirection(0, 1));
    EXPECT_TRUE(Logged("Script Error: Trying to set the direction of an invalid actor."));
    // 0 is a direction too, so only the report tells a script's author that the actor was invalid.
    EXPECT_EQ(KRScript::GetActorDirection(0), 0);
    EXPECT_TRUE(Logged("Script Error: Trying to get the direction of an invalid actor."));
}

TEST_F(KRScriptElementTest, ScriptPosturesFollowTheActorPostureAndTheHumansState) {
    // The first four fields are the villain's state, `script` the number a script must read for
    // it.
    struct Case {
        uint32_t posture, actionState;
        uint8_t unconscious;
        int16_t life;
        int32_t script;
    };
    // The posture alone does not decide. Posture 2 reads 2 awake, 17 when unconscious, and 7 when
    // the action state is 6, even with the unconscious flag set. Posture 6 reads 6 with life left
    // but 15 at zero life points. Others are merely renumbered, such as 7 to 16 and 12 to 13.
    const Case cases[] = {
        {0, 0, 0, 100, 0},  {5, 0, 0, 100, 5},  {11, 0, 0, 100, 11}, {2, 6, 1, 100, 7},   {2, 0, 1, 100, 17},
        {2, 0, 0, 100, 2},  {6, 0, 0, 0, 15},   {6, 6, 0, 100, 7},   {6, 0, 0, 100, 6},   {7, 0, 0, 100, 16},
        {12, 0, 0, 100, 13}, {13, 0, 0, 100, 14}, {14, 0, 0, 0, 15},  {15, 0, 0, 100, 666},
    };
    TestNPC* villain = Add<TestNPC>(KRelementTypeVillain);
    // One villain serves all the rows, so every pass writes all four fields and takes nothing over
    // from the last.
    for (const Case& c : cases) {
        villain->mpSprite->mulPosture = c.posture;
        villain->meActionState = c.actionState;
        villain->mbUnconscious = c.unconscious;
        villain->mswLifePoints = c.life;
        EXPECT_EQ(KRScript::GetActorPosture(Word(villain)), c.script) << "posture " << c.posture;
    }
    // A horse is an actor but no human. It gets the same -1 as an invalid word, with a different
    // report.
    EXPECT_EQ(KRScript::GetActorPosture(Word(Add<TestAnimal>(KRelementTypeHorse))), -1);
    EXPECT_TRUE(Logged("Script Error: You can only get the posture of a human."));
    EXPECT_EQ(KRScript::GetActorPosture(0), -1);
    EXPECT_TRUE(Logged("Script Error: Trying to get the posture of an invalid actor."));
}

// From (1, 1) to (1, 4.9) is 3.9, which gives 3 and not the rounded 4. From (1, 1) to (4, 5) the
// sides are 3 and 4, which gives exactly 5.
TEST_F(KRScriptElementTest, DistancesAreBetweenPointsTruncated) {
    KRPointScript a, b, c;
    KRLineScript line;
    const int32_t ha = ScriptPoint(a, 1.0f, 1.0f);
    const int32_t hb = ScriptPoint(b, 1.0f, 4.9f);
    const int32_t hc = ScriptPoint(c, 4.0f, 5.0f);
    const int32_t hl = Location(line);
    EXPECT_EQ(KRScript::GetDistance(ha, ha), 0);
    EXPECT_EQ(KRScript::GetDistance(ha, hb), 3);
    EXPECT_EQ(KRScript::GetDistance(ha, hc), 5);
    EXPECT_TRUE(mLog.empty());
    // A line is a valid location but no point. The 0 is the same as for two equal points, and the
    // message says which argument was wrong.
    EXPECT_EQ(KRScript::GetDistance(ha, hl), 0);
    EXPECT_TRUE(Logged("Script Error: 2nd argument of GetDistance is no point"));
    const int32_t actor = Word(Add<TestHuman>(KRelementTypeHuman));
    EXPECT_EQ(KRScript::GetDistance(actor, ha), 0) << "an element is no location";
    EXPECT_TRUE(Logged("Script Error: 1st argument of GetDistance is no point"));
}

TEST_F(KRScriptElementTest, LocationIdsNameTheGridsScriptObjects) {
    KRPointScript point;
    const int32_t first = ScriptPoint(point, 0.0f, 0.0f);
    // Index 1 now exists but holds nothing, which must be refused like an index past the end.
    mpGrid->mArrayScriptObjects.InsertLast(nullptr);
    EXPECT_NE(first, 0);
    EXPECT_EQ(KRScript::GetLocation(0), first) << "the same handle every time";
    // 0x10000 has only zeros in its low 16 bits, so it names entry 0.
    EXPECT_EQ(KRScript::GetLocation(0x10000), first) << "the id's low 16 bits";
    // -1 is an answer of its own: 0 without a report. Its low 16 bits alone would be 65535, far
    // outside this table, and would have been reported.
    EXPECT_EQ(KRScript::GetLocation(-1), 0);
    EXPECT_TRUE(mLog.empty());
    // The empty entry, the first index past the table's two entries, and one far beyond.
    for (int32_t id : {1, 2, 500}) {
        ClearLog();
        EXPECT_EQ(KRScript::GetLocation(id), 0) << id;
        EXPECT_TRUE(Logged("Script Error: Trying to acces an invalid location ID.")) << id;
    }
    // A location that is gone is refused, though a script kept its word.
    auto* gone = new KRPointScript;
    const int32_t stale = ScriptPoint(*gone, 0.0f, 0.0f);
    // The point was inserted last, so the count less one is its index. It leaves the table before
    // it is deleted, so that the grid keeps no address of freed memory; `stale` is then the one
    // thing left of it.
    mpGrid->mArrayScriptObjects.Delete(mpGrid->mArrayScriptObjects.Count() - 1);
    delete gone;
    ClearLog();
    EXPECT_EQ(KRScript::GetDistance(first, stale), 0);
    EXPECT_TRUE(Logged("Script Error: 2nd argument of GetDistance is no point"));
}

TEST_F(KRScriptElementTest, ZonesHoldTheActiveElementsStandingInThem) {
    KRSectorScript zone;
    // The zone is a square from (0, 0) to (100, 100) on level 2 in sector 7. It is written as a
    // level record and read back, so the test goes through the loader a level uses.
    LevelWriter::ScriptZone record;
    record.polygon = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    record.level = 2;
    record.sector = 7;
    const Bytes bytes = LevelWriter::Zone(record);
    QLRecordReader reader(bytes.data(), bytes.size(), "level.krd", "SCRP");
    ASSERT_GT(zone.LoadFromFile(reader), 0);
    const int32_t zoneWord = Location(zone);
    KRSector area;
    // The area carries the sector number of the record, and both elements are placed on level 2.
    // That leaves the position as the difference: x = 50 lies inside the square, x = 150 outside.
    area.mswNumber = 7;
    TestObject* box = Add<TestObject>(KRelementTypeObject);
    TestHuman* human = Add<TestHuman>(KRelementTypeHuman);
    Place(box, 50, 50, &area, 2);
    box->mbInPlay = 1;  // an object starts out of play until its level or maker puts it in
    Place(human, 150, 50, &area, 2);

    EXPECT_TRUE(KRScript::IsInside(Word(box), zoneWord));
    box->mbInPlay = 0;
    EXPECT_FALSE(KRScript::IsInside(Word(box), zoneWord)) << "an inactive object is not inside";
    EXPECT_FALSE(KRScript::IsInside(Word(human), zoneWord));
    // Word 0 for the element or the zone is answered quietly, while a location of the wrong kind,
    // further down, is reported.
    EXPECT_FALSE(KRScript::IsInside(Word(human), 0));
    EXPECT_FALSE(KRScript::IsInside(0, zoneWord));
    EXPECT_EQ(KRScript::GetAnyActorInside(zoneWord), 0);
    EXPECT_EQ(KRScript::GetAnyActorInside(0), 0);
    // GetAnyActorInside goes by the zone's list of occupants and not by positions: the human
    // stands at x = 150, outside the square, and is returned as soon as he is listed.
    zone.mlistOccupants.InsertLast(human);
    EXPECT_EQ(KRScript::GetAnyActorInside(zoneWord), Word(human));
    EXPECT_TRUE(mLog.empty());

    KRPointScript point;
    const int32_t pointWord = ScriptPoint(point, 50, 50);
    // The point lies at (50, 50), but only a zone can hold anyone, so the kind of location is
    // refused before any position counts.
    EXPECT_FALSE(KRScript::IsInside(Word(human), pointWord));
    EXPECT_TRUE(Logged(
        "Script Error: trying to check if a character is inside a location which is not a sector."));
    EXPECT_EQ(KRScript::GetAnyActorInside(pointWord), 0);
    EXPECT_TRUE(Logged(
        "Script Error: trying to check if any character is inside a location which is not a sector."));
}

TEST_F(KRScriptElementTest, WhatAnElementDoes) {
    TestHuman* runner = Add<TestHuman>(KRelementTypeHuman);
    // Action state 2 reads as movement style 1, and state 1, set further down, as 0.
    runner->meActionState = 2;
    runner->meIdleAnimation = 84;
    EXPECT_EQ(KRScript::GetMovementStyle(Word(runner)), 1);
    EXPECT_EQ(KRScript::GetCurrentAction(Word(runner)), 84);
    KROrder order;
    order.meKind = 5;
    // An order goes before the idle animation: the answer changes from 84 to the order's kind, 5,
    // while meIdleAnimation stays the same.
    runner->mpCurrentOrder = &order;
    EXPECT_EQ(KRScript::GetCurrentAction(Word(runner)), 5);
    // The order is local to the test, so the runner must let go of it before it ends.
    runner->mpCurrentOrder = nullptr;
    runner->meActionState = 1;
    EXPECT_EQ(KRScript::GetMovementStyle(Word(runner)), 0);
    TestObject* box = Add<TestObject>(KRelementTypeObject);
    // The test sets nothing on the box, so 123 is what a fresh TestObject answers.
    EXPECT_EQ(KRScript::GetCurrentAction(Word(box)), 123);
    EXPECT_EQ(KRScript::GetMovementStyle(Word(box)), 0);
    EXPECT_TRUE(mLog.empty());

    EXPECT_EQ(KRScript::GetCurrentAction(Word(Add<TestEffect>(KRelementTypeFX))), 0);
    EXPECT_TRUE(Logged("Script Error: GetAction only available for real actors."));
    EXPECT_EQ(KRScript::GetCurrentAction(0), 0);
    EXPECT_TRUE(Logged("Script Error: Trying to get animation of an invalid actor element."));
    EXPECT_EQ(KRScript::GetMovementStyle(0), 0);
    EXPECT_TRUE(Logged("Script Error: Trying to get the movement style of an invalid actor."));
}

// The animal comes first, as its success must leave the log empty. An object is a valid element
// but no actor, so it gets a message other than that for word 0.
TEST_F(KRScriptElementTest, StopActorStopsOnlyActors) {
    EXPECT_TRUE(KRScript::StopActor(Word(Add<TestAnimal>(KRelementTypeAnimal))));
    EXPECT_TRUE(mLog.empty());
    EXPECT_FALSE(KRScript::StopActor(Word(Add<TestObject>(KRelementTypeObject))));
    EXPECT_TRUE(Logged("Script Error: Trying to stop an 'actor' who has no legs."));
    EXPECT_FALSE(KRScript::StopActor(0));
    EXPECT_TRUE(Logged("Script Error: Trying to stop an invalid actor."));
}

// The single commands launched, each in a sequence of its own.
std::vector<KRSequenceElement*> Launched(const KRSequenceManager& manager) {
    // Goes through the sequences in the manager's order, so index 0 is the first command launched.
    // The elements still belong to the manager and must not be used after it is gone.
    std::vector<KRSequenceElement*> launched;
    for (const KRSequence* sequence : manager.mlstSequences)
        for (KRSequenceElement* element : sequence->mlstElements) launched.push_back(element);
    return launched;
}

TEST_F(KRScriptElementTest, InflictPainLaunchesOneDamageCommandForAnActorOfTheLevelFile) {
    // InflictPain is handed no manager, yet its commands arrive in this one, so it has to be made
    // before the calls.
    KRSequenceManager manager;
    TestNPC* villain = Add<TestNPC>(KRelementTypeVillain);
    Place(villain, 8.0f, 9.0f, nullptr, 0);
    KRScript::InflictPain(Word(villain), 30, false);
    KRScript::InflictPain(Word(villain), 70000, true);
    // An ASSERT, because the loop below takes entries 0 and 1.
    ASSERT_EQ(Launched(manager).size(), 2u);
    struct Expected {
        uint32_t command;
        uint16_t amount;
    };
    // The last argument of InflictPain chooses the command: false gives 47, true gives 45. The
    // amount is kept in 16 bits, so 70000 arrives as 70000 - 65536 = 4464.
    const Expected expected[] = {{47, 30}, {45, 70000 & 0xFFFF}};
    for (size_t i = 0; i < 2; ++i) {
        const KRSequenceElement& pain = *Launched(manager)[i];
        EXPECT_EQ(pain.meCommand, expected[i].command);
        EXPECT_EQ(pain.muwParameter1, expected[i].amount);
        // The victim is the subject of the command, which also carries his position; there is no
        // target.
        EXPECT_EQ(pain.mpSubject, villain);
        EXPECT_EQ(pain.mPoint, QLGeoPoint2D(8.0f, 9.0f));
        EXPECT_EQ(pain.mpTarget, nullptr);
        EXPECT_EQ(pain.muwStep, 1) << "launched alone";
    }
    EXPECT_TRUE(mLog.empty());

    // Only the level file's actors: not one made during play, not an object.
    for (KRElement* other : {static_cast<KRElement*>(Add<TestNPC>(KRelementTypeVillain, false)),
                             static_cast<KRElement*>(Add<TestObject>(KRelementTypeObject))}) {
        // Both elements expect the same text, so the log is cleared to make the second one report
        // for itself.
        ClearLog();
        KRScript::InflictPain(Word(other), 10, false);
        EXPECT_TRUE(Logged("Script Error: You can only inflict pain to actor"));
    }
    // Still the two commands from before: a refused call launches nothing.
    EXPECT_EQ(Launched(manager).size(), 2u);
}

// Which flag is switched depends on the element: an actor gets mbSelectable, an effect mbInPlay.
TEST_F(KRScriptElementTest, ActivateEnablesActorsAndSwitchesOtherElementsOn) {
    TestPC* pc = Add<TestPC>(KRelementTypePellam);
    TestEffect* water = Add<TestEffect>(KRelementTypeFX);
    // Both flags start at 0, so the checks show which one Activate touches and that it leaves the
    // other alone.
    pc->mbSelectable = 0;
    pc->mbInPlay = 0;
    water->mbInPlay = 0;
    EXPECT_TRUE(KRScript::Activate(Word(pc)));
    EXPECT_TRUE(KRScript::Activate(Word(water)));
    EXPECT_EQ(pc->mbSelectable, 1);
    EXPECT_EQ(pc->mbInPlay, 0) << "an actor's enabled flag alone";
    EXPECT_EQ(water->mbInPlay, 1);
    EXPECT_FALSE(KRScript::Activate(0));
    EXPECT_TRUE(Logged("Script Error: You tried to activate an illegal actor"));
}

}  // namespace
