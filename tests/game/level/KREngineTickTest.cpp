// The engine's tick: the decided level, the script's periodic events and
// the statistics line, a pending zoom, the elements' own ticks, timed
// waits, thunder, a dying character, the selection's upkeep, the failed
// path requests and vehicles running people down.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "TestBrainNPC.h"
#include "EngineTestActor.h"
#include "ScriptFixture.h"
#include "game/KRglobalOptions.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/characters/KRBrannock.h"
#include "game/characters/KRPellam.h"
#include "game/level/KREngine.h"
#include "game/level/KRManagerFactory.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementMobile.h"
#include "game/sprite/KRSprite.h"
#include "script/VMCore.h"
#include "script/VMNativeStack.h"

namespace {

// The script text below calls these two slots by literal number, nativecall 198 and 199, so a
// change here must be made there too.
constexpr int kHourGlassNative = 198;
constexpr int kVictoryNative = 199;

// Each entry is one call's argument, in call order. They are globals because a native is a plain
// function that receives just the stack; SetUp empties them so that one test's calls don't show up
// in the next.
std::vector<int32_t> gHourGlasses;
std::vector<int32_t> gVictoryChecks;
// What the victory native returns. The script hands it on unchanged as its own result, so a test
// sets the script's verdict here: 1 wins, 2 loses and 3 lets the level go on.
int32_t gVerdict = 0;

// Argument 0 is the period count that the script fetched with getparam and pushed with
// nativeparam.
int32_t RecordHourGlass(VMNativeStack* stack) {
    gHourGlasses.push_back(stack->GetInt(0));
    return 0;
}
int32_t RecordVictoryCheck(VMNativeStack* stack) {
    gVictoryChecks.push_back(stack->GetInt(0));
    return gVerdict;
}

// The level script: each event hands its period count to a native.
const char* const kLevelScript = R"(
.class StartUp
.function Initialize params 1 retval 4 temp 4
    begin 0 4
    seti T0 0
    retval T0
.function HourGlass params 1 retval 4 temp 4
    begin 0 4
    getparam T0 0
    nativeparam T0
    nativecall 198
    nativegetreturn T0
    retval T0
.function CheckVictoryCondition params 1 retval 4 temp 4
    begin 0 4
    getparam T0 0
    nativeparam T0
    nativecall 199
    nativegetreturn T0
    retval T0
)";

using Character = EngineTestCharacter<KRBrannock>;

// Runs a real engine against a small script whose two events land in the recorders above. SetUp
// loads the script and sets the options; the engine itself is made at the first Engine() call. A
// test that needs a fresh one deletes mpEngine and sets it to null, and the next Engine() call
// builds and wires another.
class KREngineTickTest : public ScriptFixture {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        // The options are global and outlive the test, so the whole record is saved before the
        // changes below and put back in TearDown.
        mOptions = gGlobalOptions;
        ASSERT_TRUE(Load(kLevelScript));
        gHourGlasses.clear();
        gVictoryChecks.clear();
        gVerdict = 0;
        gGlobalOptions.mbScriptOption = 1;
        gGlobalOptions.mbFrameCacheStatistics = 1;
        // Left off because a tick with this option set no longer ends in defeat over a dead
        // character, as the end of the dying character's test shows.
        gGlobalOptions.mbHourglass = 0;
        KRSequenceManager::RegisterEngineCreator();
    }
    void TearDown() override {
        // The engine goes first, while the creators are still registered and the recorders still
        // sit in their slots. Deleting null is harmless when no engine is left.
        delete mpEngine;
        KRManagerFactory::UnregisterAll();
        if (VMCore::mparrayNativeFunctions != nullptr) {
            VMCore::mparrayNativeFunctions[kHourGlassNative] = mpPreviousNatives[0];
            VMCore::mparrayNativeFunctions[kVictoryNative] = mpPreviousNatives[1];
        }
        gGlobalOptions = mOptions;
        ScriptFixture::TearDown();
    }

    // Makes the engine at first use, so Engine().field = value is enough to set up a test.
    KREngine& Engine() {
        if (mpEngine == nullptr) {
            mpEngine = new KREngine;
            // The natives' table is there once an engine was made.
            if (mpPreviousNatives[0] == nullptr) {
                mpPreviousNatives[0] = VMCore::mparrayNativeFunctions[kHourGlassNative];
                mpPreviousNatives[1] = VMCore::mparrayNativeFunctions[kVictoryNative];
            }
            // Set after the constructor has run and again for each new engine, so nothing the
            // constructor puts into the table can replace the recorders.
            VMCore::mparrayNativeFunctions[kHourGlassNative] = RecordHourGlass;
            VMCore::mparrayNativeFunctions[kVictoryNative] = RecordVictoryCheck;
            // The camera expectations rest on these sizes. Half the view is 512 by 384, and the
            // map is large enough for a view centred on (2500, 2000) to fit without being pushed
            // back from an edge.
            mpEngine->mvViewSize = QLGeoVector2D(1024.0f, 768.0f);
            mpEngine->mvMapSize = QLGeoVector2D(4000.0f, 3000.0f);
        }
        return *mpEngine;
    }
    // Creates the engine if there is none yet and returns the element with its own type, so tests
    // can write auto* x = Add(new ...). The tests don't delete what they add.
    template <class T>
    T* Add(T* element) {
        Engine().marrayElements.InsertLast(element);
        return element;
    }
    // Stops at the first tick that decides the level and returns its result: 0 while the level
    // goes on, 1 for lost, 2 for won. With a non-zero result fewer than n ticks may have run.
    int Ticks(int n) {
        int result = 0;
        for (int i = 0; i < n && result == 0; ++i) result = Engine().PerformHourglass();
        return result;
    }
    // Closing the file writes out what is still buffered before it is read back, so call this
    // after the last tick that should be counted.
    int StatisticsLines() {
        Engine().mfileCacheStatistics.Close();
        std::ifstream file("cache.csv");
        int lines = 0;
        for (std::string line; std::getline(file, line);) ++lines;
        return lines - 1;  // the header
    }

    // Owned by the fixture. Whoever deletes it in mid-test must also set it to null, or TearDown
    // deletes it twice.
    KREngine* mpEngine = nullptr;
    KRglobalOptions mOptions;
    VMNativeFunction mpPreviousNatives[2] = {};
};

// With both flags set the win is reported, so mbWonNow is looked at before mbLostNow. The counter
// still at 0 and the empty record show that the decision comes ahead of the counting and the
// script.
TEST_F(KREngineTickTest, ADecidedLevelEndsBeforeAnythingRuns) {
    Engine().mbWonNow = 1;
    Engine().mbLostNow = 1;
    EXPECT_EQ(Engine().PerformHourglass(), 2);
    Engine().mbWonNow = 0;
    EXPECT_EQ(Engine().PerformHourglass(), 1);
    EXPECT_EQ(Engine().mulTick, 0u);
    EXPECT_TRUE(gHourGlasses.empty());
}

// The events look at the counter before it advances, so the first tick sees 0. After 151 ticks the
// values 0 to 150 have been seen. Seven of them divide by 25 and give the counts 0 to 6; 0, 75 and
// 150 also divide by 75, and the victory check gets the same counts there, 0, 3 and 6. The
// statistics write one line for each 25-tick event.
TEST_F(KREngineTickTest, TheScriptsEventsRunEvery25And75TicksFromTheFirst) {
    EXPECT_EQ(Ticks(1), 0);
    EXPECT_EQ(gHourGlasses, std::vector<int32_t>{0});
    EXPECT_EQ(gVictoryChecks, std::vector<int32_t>{0}) << "before the counter became 1";
    EXPECT_EQ(Engine().mulTick, 1u);
    EXPECT_EQ(Ticks(150), 0);
    EXPECT_EQ(gHourGlasses, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(gVictoryChecks, (std::vector<int32_t>{0, 3, 6})) << "at 0, 75 and 150";
    EXPECT_EQ(StatisticsLines(), 7);
}

// After two ticks the counter stands at 2, and the next 24 ticks see 2 to 25. The last of them is
// the boundary, where the check runs with count 1 instead of waiting for 75. The request is
// cleared there, so it brings one extra check.
TEST_F(KREngineTickTest, AVictoryCheckRequestedRunsAtTheNext25TickBoundary) {
    Ticks(2);
    Engine().mbVictoryCheckRequested = 1;
    Ticks(24);
    EXPECT_EQ(gVictoryChecks, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(Engine().mbVictoryCheckRequested, 0);
}

// The script's numbers and the tick's are crossed: verdict 1 becomes result 2, a win, and verdict
// 2 becomes result 1, a defeat. Another value such as 3 leaves the level running.
TEST_F(KREngineTickTest, TheScriptsVerdictWinsOrLosesTheLevel) {
    for (const auto& [verdict, result] : {std::pair{1, 2}, std::pair{2, 1}, std::pair{3, 0}}) {
        gVerdict = verdict;
        // A new engine starts at tick 0, where the victory check is due, so a single tick reaches
        // the verdict.
        delete mpEngine;
        mpEngine = nullptr;
        Engine().mbHintShown = 1;
        EXPECT_EQ(Engine().PerformHourglass(), result) << verdict;
        EXPECT_EQ(Engine().mbHintShown, result == 0 ? 1 : 0) << "the hint goes with the level";
    }
}

// 51 ticks see the counter values 0 to 50, so the boundaries 0, 25 and 50 give three lines
// although no script event ran.
TEST_F(KREngineTickTest, WithoutTheScriptOptionOnlyTheStatisticsRun) {
    gGlobalOptions.mbScriptOption = 0;
    Ticks(51);
    EXPECT_TRUE(gHourGlasses.empty());
    EXPECT_TRUE(gVictoryChecks.empty());
    EXPECT_EQ(StatisticsLines(), 3);
}

// mulTick grows to 3 while the element's own count stays at 0, so whatever is measured against
// mulTick sees time pass during the zoom. Once the flag is cleared, the next tick reaches the
// element.
TEST_F(KREngineTickTest, APendingZoomCountsTheTickAndMovesNothing) {
    auto* element = Add(new EngineTestActor<TestBrainNPC>(KRelementTypeCivilian));
    Engine().mbZoomInPending = 1;
    Ticks(3);
    EXPECT_EQ(Engine().mulTick, 3u);
    EXPECT_EQ(element->mTicks, 0);
    Engine().mbZoomInPending = 0;
    Ticks(1);
    EXPECT_EQ(element->mTicks, 1);
}

// The engine may neither unlist nor delete such an element: the test still reads it after the
// tick, and other code may hold a pointer to it. It is just marked as out of play.
TEST_F(KREngineTickTest, AnElementWhoseTickFailsStaysListedOutOfPlay) {
    auto* element = Add(new EngineTestActor<TestBrainNPC>(KRelementTypeCivilian));
    element->mbStaysInPlay = false;
    Ticks(1);
    EXPECT_EQ(Engine().marrayElements.Count(), 1);
    EXPECT_EQ(element->mbInPlay, 0);
}

// For a wait of 5, five ticks leave it unfinished and the sixth completes it; a wait of 0 skips
// the inner loop and finishes on the first tick. The element leaves the timed list in the tick
// that completes it.
TEST_F(KREngineTickTest, AWaitOfNFinishesOnTheNPlusFirstTick) {
    for (uint32_t n : {0u, 1u, 5u}) {
        auto* wait = new KRSequenceElement;
        wait->AsQuickSequence(1, KRcommandWait, nullptr, n, false, KRSequenceElement::kNoAnimation, false);
        Engine().mpSequenceManager->LaunchSequenceElement(wait);
        ASSERT_EQ(Engine().mlstTimedElements.Count(), 1) << "the wait command waits in the timed list";
        for (uint32_t t = 1; t <= n; ++t) {
            Ticks(1);
            EXPECT_NE(wait->meState, KRsequenceStateDone) << n << " after " << t;
        }
        Ticks(1);
        EXPECT_EQ(wait->meState, KRsequenceStateDone) << n;
        EXPECT_EQ(Engine().mlstTimedElements.Count(), 0);
    }
}

TEST_F(KREngineTickTest, ThunderFlashesAFewTicksAheadAndRumblesAbout41TicksLater) {
    // A fixed seed makes a run repeatable with the same library. The checks below are ranges, so
    // they don't depend on the numbers this seed yields.
    std::srand(7);
    Engine().mbThunderStorm = 1;
    Engine().muwStormMinTicks = 20;
    Engine().muwStormMaxTicks = 60;
    uint32_t thunderTick = 0;
    // The limit of 200 is well past the latest tick expected, 61, and stops the loop if no thunder
    // comes.
    for (int i = 0; i < 200 && thunderTick == 0; ++i) {
        Ticks(1);
        // mulTick has already advanced when it is read here, so a minimum of 20 shows as 21 at the
        // earliest and a maximum of 60 as 61 at the latest.
        if (Engine().mbFlashNow) thunderTick = Engine().mulTick;
    }
    ASSERT_NE(thunderTick, 0u);
    EXPECT_GE(thunderTick, 21u) << "not before the minimum interval";
    EXPECT_LE(thunderTick, 61u);
    EXPECT_GE(Engine().mulFlashTick1, thunderTick + 3);
    EXPECT_LE(Engine().mulFlashTick1, thunderTick + 7);
    EXPECT_GE(Engine().mulFlashTick2, Engine().mulFlashTick1 + 1);
    EXPECT_LE(Engine().mulFlashTick2, Engine().mulFlashTick1 + 3);
    EXPECT_EQ(Engine().mulTicksSinceThunder, 0u);

    // The test launches nothing itself, so the first sequence is taken to be the storm's; its
    // second element is the rumble.
    const KRSequence* storm = Engine().mpSequenceManager->mlstSequences[0];
    ASSERT_EQ(storm->mlstElements.Count(), 2);
    const KRSequenceElement* rumble = storm->mlstElements[1];
    EXPECT_EQ(rumble->meCommand, KRcommandThunder);
    // No new thunder may start while the rumble is being timed. The sequence already launched runs
    // on without the flag.
    Engine().mbThunderStorm = 0;
    int ticks = 0;
    while (rumble->meState != KRsequenceStateDone && ticks < 100) {
        Ticks(1);
        ++ticks;
    }
    EXPECT_GE(ticks, 39);
    EXPECT_LE(ticks, 41);
}

// Equal limits leave one possible moment: 10 and 10 thunder at tick 11, 0 and 0 at tick 1. With
// the minimum above the maximum, as in 10 and 9, no thunder comes; the test takes 300 ticks
// without one as never.
TEST_F(KREngineTickTest, EqualIntervalsThunderOneTickAfterTheMinimumAndAnInvertedPairNever) {
    struct Case {
        uint16_t min, max;
        uint32_t thunderAt;  // 0: never
    };
    for (const Case c : {Case{10, 10, 11}, Case{0, 0, 1}, Case{10, 9, 0}}) {
        delete mpEngine;
        mpEngine = nullptr;
        std::srand(1);
        Engine().mbThunderStorm = 1;
        Engine().muwStormMinTicks = c.min;
        Engine().muwStormMaxTicks = c.max;
        uint32_t at = 0;
        for (int i = 0; i < 300 && at == 0; ++i) {
            Ticks(1);
            // The flash counts just in a tick that also set mulTicksSinceThunder back to 0.
            // Otherwise at stays 0 and the loop goes on.
            if (Engine().mbFlashNow) at = Engine().mulTicksSinceThunder == 0 ? Engine().mulTick : 0;
        }
        EXPECT_EQ(at, c.thunderAt) << c.min << " " << c.max;
    }
}

TEST_F(KREngineTickTest, ADyingCharacterPullsTheCameraAndItsBodyLosesTheLevel) {
    auto* brannock = Add(new Character);
    Engine().mpBrannock = brannock;
    // The defeat texts expected are 5 here and 6 in the civilian's test, one and two above this
    // value.
    Engine().mDialogue.mulDebriefingSplit = 4;
    brannock->mpSprite->mPositionMap = QLGeoPoint2D(2500.0f, 2000.0f);
    brannock->mpSprite->mulPosture = KRpostureDead;
    brannock->mpSprite->mulAnimation = 100;  // still falling
    EXPECT_EQ(Ticks(1), 0);
    // The view's corner is the character's position less half the view, here (1988, 1616). The
    // camera moves already while he falls, before the defeat.
    EXPECT_EQ(Engine().mpointView.x, 2500.0f - 512.0f);
    EXPECT_EQ(Engine().mpointView.y, 2000.0f - 384.0f);
    // Both animations count as a body on the ground, where 100 above did not. The hint is set
    // again each time because every defeat clears it.
    for (uint32_t animation : {210u, 239u}) {
        brannock->mpSprite->mulAnimation = animation;
        Engine().mbHintShown = 1;
        EXPECT_EQ(Ticks(1), 1) << animation;
        EXPECT_EQ(Engine().mulVictoryDefeatText, 5u);
        EXPECT_EQ(Engine().mbHintShown, 0);
    }
    // The no-defeat option.
    gGlobalOptions.mbHourglass = 1;
    // The same body brings no defeat now. It also shows that the defeats above did not leave
    // mbLostNow set, since that flag would end the tick with 1 before anything else ran.
    EXPECT_EQ(Ticks(1), 0);
}

// Just the first case loses: a civilian whose death is not excused. An excused civilian and a
// villain lie dead without ending the level.
TEST_F(KREngineTickTest, ACivilianDeadAgainstOrdersLosesTheLevel) {
    const struct {
        uint32_t type;
        uint8_t killedOnOrder;
        int result;
    } cases[] = {{KRelementTypeCivilian, 0, 1}, {KRelementTypeCivilian, 1, 0}, {KRelementTypeVillain, 0, 0}};
    Engine().mDialogue.mulDebriefingSplit = 4;
    for (const auto& c : cases) {
        auto* npc = Add(new EngineTestActor<TestBrainNPC>(c.type));
        npc->mpSprite->mPositionMap = QLGeoPoint2D(2500.0f, 2000.0f);
        npc->mpSprite->mulPosture = KRpostureDead;
        npc->mbDeathExcused = c.killedOnOrder;
        // Moved away from the body, so that the expected corner can come from this tick alone.
        Engine().mpointView = QLGeoPoint2D(0.0f, 0.0f);
        EXPECT_EQ(Ticks(1), c.result) << c.type << " " << int{c.killedOnOrder};
        if (c.result == 1) {
            EXPECT_EQ(Engine().mulVictoryDefeatText, 6u);
            EXPECT_EQ(Engine().mpointView.x, 2500.0f - 512.0f);
        }
        // The actor stays in the engine's list for the later cases. Left lying, the first civilian
        // would lose those ticks too.
        npc->mpSprite->mulPosture = KRpostureStanding;
    }
}

TEST_F(KREngineTickTest, TheDownAndTheKnockedOutLeaveTheSelection) {
    auto* brannock = Add(new Character);
    auto* pellam = Add(new EngineTestCharacter<KRPellam>);
    auto* other = Add(new Character);
    for (KRElementActorPC* pc : {static_cast<KRElementActorPC*>(brannock), static_cast<KRElementActorPC*>(pellam),
                                 static_cast<KRElementActorPC*>(other)}) {
        // A value other than 0 on all three makes the reset visible: the two who leave the
        // selection drop to 0 and the one who stays keeps 9.
        pc->muwSavedCurrentAction = 9;
        Engine().mlistSelection.InsertLast(pc);
    }
    // The two who must go stand next to each other at the head of the selection and leave for
    // different reasons. A loop that skipped the entry after a removed one would miss Pellam.
    brannock->mswLifePoints = 0;
    pellam->mbUnconscious = 1;
    Ticks(1);
    ASSERT_EQ(Engine().mlistSelection.Count(), 1);
    EXPECT_EQ(Engine().mlistSelection[0], other);
    EXPECT_EQ(brannock->muwSavedCurrentAction, 0);
    EXPECT_EQ(pellam->muwSavedCurrentAction, 0);
    EXPECT_EQ(other->muwSavedCurrentAction, 9);
    EXPECT_EQ(Engine().marrayElements.Count(), 3) << "the characters stay";
}

// The request fails at tick 5. A hundred ticks later it is still listed, and the next one settles
// it, leaving mulTick at 106. Settling makes the character speak and turns the waiting move into a
// failed KRcommandMovePathIn, so its sequence is not left waiting for a path.
TEST_F(KREngineTickTest, AFailedPathRequestIsSettledAfter100Ticks) {
    auto* brannock = Add(new Character);
    Ticks(5);
    auto* move = new KRSequenceElement;
    move->AsQuickSequence(1, KRcommandMoveAwaitPath, brannock, 0, false, KRSequenceElement::kNoAnimation, false);
    KRSequence* sequence = new KRSequence;
    move->AppendToSequence(sequence);
    // The sequence is put into the manager's list by hand and the move marked as running, instead
    // of being launched. The move thus already waits for its path, and the request made below is
    // the one that failed.
    Engine().mpSequenceManager->mlstSequences.InsertLast(sequence);
    move->meState = KRsequenceStateRunning;
    auto* request = new KRpathRequest;
    request->mpActor = brannock;
    request->mpSequenceElement = move;
    request->mulFailureTick = Engine().mulTick;  // as the hand-back stores it
    Engine().mlstFailedPathRequests.InsertLast(request);
    // Kept as the base for the expected tick and for the loop's limit of 200 ticks, which ends the
    // test if the request is never settled.
    const uint32_t failed = Engine().mulTick;
    while (Engine().mlstFailedPathRequests.Count() > 0 && Engine().mulTick < failed + 200) Ticks(1);
    EXPECT_EQ(Engine().mulTick, failed + 101);
    EXPECT_EQ(brannock->mLines, std::vector<uint16_t>{5}) << "he says no way";
    EXPECT_EQ(move->meCommand, KRcommandMovePathIn);
    EXPECT_EQ(move->meState, KRsequenceStateFailed);
}

// The footprint spans x 100 to 200 and y 100 to 150. The person at (160, 140) is inside it; the
// one at (300, 140) is level with him but past the right edge.
TEST_F(KREngineTickTest, AVehicleRunsDownThePersonOnItsFootprint) {
    auto* cart = Add(new KRElementMobile);
    for (const QLGeoPoint2D& corner : {QLGeoPoint2D(100, 100), QLGeoPoint2D(200, 100), QLGeoPoint2D(200, 150),
                                       QLGeoPoint2D(100, 150)})
        cart->mSectorMoving.AddLast(corner);
    // Set by hand to enclose exactly the corners added above; keep the two in step when changing
    // the footprint.
    cart->mSectorMoving.mBoundingBox = QLGeoBoundingBox2D(100, 100, 200, 150);
    cart->mpSprite->mPositionMap = QLGeoPoint2D(150, 125);
    // The step from here to the present position, (4, 0), is the cart's movement. It gives both
    // the sign that the cart moved and the direction of the hit.
    cart->mpSprite->mPreviousPositionMap = QLGeoPoint2D(146, 125);  // moving right
    cart->mpSprite->mlDisplayOrderBias = 20;
    auto* person = Add(new EngineTestActor<TestBrainNPC>(KRelementTypeVillain));
    person->mpSprite->mPositionMap = QLGeoPoint2D(160, 140);  // below the track
    auto* clear = Add(new EngineTestActor<TestBrainNPC>(KRelementTypeVillain));
    clear->mpSprite->mPositionMap = QLGeoPoint2D(300, 140);

    // Called directly, without a tick, so no element's own tick can change the positions set
    // above.
    Engine().CheckForCollision();
    ASSERT_EQ(Engine().mpSequenceManager->mlstSequences.Count(), 1) << "one person on the footprint";
    const KRSequenceElement* hit = Engine().mpSequenceManager->mlstSequences[0]->mlstElements[0];
    EXPECT_EQ(hit->meCommand, KRcommandHit);
    EXPECT_EQ(hit->mpSubject, person);
    EXPECT_EQ(hit->muwParameter1, 50) << "the cart moved";
    EXPECT_EQ(hit->mbOptionA, 1);
    const uint16_t ahead = static_cast<uint16_t>(QLGeoVector2D(4, 0).GetSector0to15(1.0f));
    // Directions run from 0 to 15, so adding 4 is a quarter turn from the cart's course, towards
    // the person's side of the track. The modulo wraps it: 14 would become 2.
    EXPECT_EQ(hit->muwParameter3, (ahead + 4) % 16);
    EXPECT_EQ(person->mpSprite->mlDisplayOrderBias, 19) << "drawn behind the cart";

    cart->mbHalted = 1;
    Engine().CheckForCollision();
    // The first hit is still listed, so an unchanged count of 1 means that no second one was
    // launched, although the person still stands on the footprint.
    EXPECT_EQ(Engine().mpSequenceManager->mlstSequences.Count(), 1) << "a frozen vehicle hits nobody";
}

}  // namespace
