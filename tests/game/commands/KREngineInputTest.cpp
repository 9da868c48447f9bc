// The engine's evaluation of one frame's input on test characters: the
// double click by time and distance, the locked user, the squad's health
// and heat in the record, the watch's duration pointers, the throwing
// knife's gauge and its colour, the keg's patch under the cursor, what
// changing the skill mode stops, the skills' right-click cancels, and
// Lirae's animal's pointer with the minimap's mark.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "LogCapture.h"
#include "TestBrainNPC.h"
#include "level/EngineTestActor.h"
#include "spatial/GridTestSupport.h"
#include "game/actors/KRElementActorAnimal.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/actors/KRSequenceElement.h"
#include "game/characters/KRBrannock.h"
#include "game/characters/KRLirae.h"
#include "game/characters/KRPellam.h"
#include "game/characters/KRQuintaro.h"
#include "game/characters/KRTobin.h"
#include "game/characters/KRYsolde.h"
#include "game/level/KREngine.h"
#include "game/level/KRMinimap.h"
#include "game/level/KRaction.h"
#include "game/objects/KRFirearm.h"
#include "game/sprite/KRSprite.h"

namespace {

int64_t gNow = 0;

template <class T>
using Character = EngineTestCharacter<T>;

// A character with every skill's stock, so that no mode is dropped for
// want of it.
template <class T>
class Stocked : public EngineTestCharacter<T> {
public:
    Stocked() { this->mbInPlay = 1; }
    uint16_t GetStock(KRpersistentProperty) const override { return 1; }
    bool HasSkillObject(KRskillItem) const override { return true; }
    bool IsSkillItemCarried(KRskillItem) const override { return true; }
};

class KREngineInputTest : public ::testing::Test {
protected:
    KREngineInputTest() {
        mEngine.mpfnNow = [] { return gNow; };
        mEngine.mpointView = QLGeoPoint2D(0.0f, 0.0f);
        mEngine.mfZoom = 1.0f;
        gNow = 100000;
        // A plain map of 512 x 512 units: off it every mode shows the
        // no-way pointer.
        GridTest::Prepare(mGrid, 8, 8, 1);
        EXPECT_TRUE(mGrid.Finalize());
        mEngine.mpFastFindGrid = &mGrid;
    }
    ~KREngineInputTest() override { mEngine.mpFastFindGrid = nullptr; }
    template <class T>
    T* Add(T* element) {
        mEngine.marrayElements.InsertLast(element);
        return element;
    }
    KRPellam& AddPellam(bool selected = true) {
        mEngine.mpPellam = Add(new Character<KRPellam>);
        if (selected) mEngine.mlistSelection.InsertLast(mEngine.mpPellam);
        return *static_cast<KRPellam*>(mEngine.mpPellam);
    }
    // With his watch and his knife in his pockets.
    KRBrannock& AddBrannock() {
        auto* brannock = Add(new Character<KRBrannock>);
        mEngine.mpBrannock = brannock;
        mEngine.mlistSelection.InsertLast(brannock);
        // Stand-ins only their presence is asked of.
        brannock->mpWatch = reinterpret_cast<KRElementObject*>(&mItemStandIn);
        brannock->mpKnife = reinterpret_cast<KRElementProjectile*>(&mItemStandIn);
        brannock->mubHasWatch = brannock->mubHasKnife = 1;
        brannock->mpSprite->mPositionMap = QLGeoPoint2D(0.0f, 0.0f);
        return *brannock;
    }
    // One frame with the cursor at a level point.
    bool Frame(float x, float y, uint16_t clicks = 0) {
        mRecord.mCursor = QLGeoPoint2D(x, y);
        mRecord.muwClicks = clicks;
        return mEngine.PerformEvaluateInput(mRecord);
    }

    LogCapture mLog;
    KRFastFindGrid mGrid;
    KREngine mEngine;
    KRrawInput mRecord;
    int mItemStandIn = 0;
    KRElement* const mItem = reinterpret_cast<KRElement*>(&mItemStandIn);
};

TEST_F(KREngineInputTest, TwoLeftClicksCloseInTimeAndPlaceMakeADoubleClick) {
    struct Case {
        uint32_t milliseconds;
        float distance;
        bool doubleClick;
    };
    for (const Case& c : {Case{499, 9.0f, true}, Case{500, 9.0f, false}, Case{499, 10.0f, false},
                          Case{0, 9.99f, true}}) {
        SCOPED_TRACE(testing::Message() << c.milliseconds << " ms, " << c.distance << " units");
        KREngine& engine = mEngine;
        engine.mbClickPending = 0;
        if (engine.mpPellam == nullptr) AddPellam();
        ASSERT_TRUE(Frame(100.0f, 100.0f, 0x01));
        EXPECT_EQ(mRecord.muwClicks, 0x01);
        EXPECT_EQ(engine.mbClickPending, 1);
        Frame(100.0f, 100.0f);
        gNow += c.milliseconds;
        // The distance counts by the larger coordinate difference.
        Frame(100.0f + c.distance, 100.0f - c.distance / 2.0f, 0x01);
        if (c.doubleClick) {
            EXPECT_EQ(mRecord.muwClicks, 0x08);
            EXPECT_EQ(engine.mbClickPending, 0);
            EXPECT_EQ(engine.mpointCursorPrevious.x, 100.0f) << "the double click lies at the first click";
        } else {
            EXPECT_EQ(mRecord.muwClicks, 0x01);
            EXPECT_EQ(engine.mbClickPending, 1) << "the second click waits for a third";
            EXPECT_EQ(engine.mpointPendingClick.x, 100.0f + c.distance);
        }
        Frame(0.0f, 0.0f);
        gNow += 1000;
    }
}

TEST_F(KREngineInputTest, ALockedUserGetsTheEnginesPointerAndNothingElse) {
    KRPellam& pellam = AddPellam();
    pellam.mswLifePoints = 60;
    mEngine.mbUserLocked = 1;
    mEngine.muwMousePointer = 252;
    mEngine.mbPreviewShown = 1;
    mRecord.muwAction = KRactionHeal;
    mRecord.muwSelection = 0xABCD;
    mRecord.mubReload = 1;
    EXPECT_FALSE(Frame(100.0f, 100.0f, 0x01));
    EXPECT_EQ(mRecord.mwPointer, 252);
    EXPECT_EQ(mEngine.mbPreviewShown, 0);
    EXPECT_EQ(mEngine.muwCurrentAction, 0) << "the mode is not switched";
    EXPECT_EQ(mRecord.muwAction, KRactionHeal);
    EXPECT_EQ(mRecord.muwSelection, 0xABCD);
    EXPECT_EQ(mRecord.mubReload, 1);
    EXPECT_EQ(mEngine.mbClickPending, 0) << "the click is not taken";
    EXPECT_EQ(mRecord.mawHealth[1], 60) << "the health comes first, locked or not";

    mEngine.mbUserLocked = 0;
    EXPECT_TRUE(Frame(100.0f, 100.0f));
    EXPECT_EQ(mRecord.muwSelection, 2);
}

TEST_F(KREngineInputTest, PellamsHealthAndHeatReachTheRecord) {
    KRPellam& pellam = AddPellam();
    pellam.mswLifePoints = 42;
    pellam.mfWeaponHeat = 300.0f;
    ASSERT_GT(pellam.GetWeaponHeat(), 0);
    Frame(0.0f, 0.0f);
    EXPECT_EQ(mRecord.mawHealth[1], 42);
    EXPECT_EQ(mRecord.mauwWeaponHeat[1], pellam.GetWeaponHeat());
    for (int other : {0, 2, 3, 4, 5}) {
        EXPECT_EQ(mRecord.mawHealth[other], 0) << "absent characters leave their entries";
        EXPECT_EQ(mRecord.mauwWeaponHeat[other], 0);
    }
    EXPECT_EQ(mRecord.maubOutOfPlay[2], 0) << "Pellam is the third of the out-of-play entries";

    pellam.mswLifePoints = -12;
    pellam.mbInPlay = 0;
    Frame(0.0f, 0.0f);
    EXPECT_EQ(mRecord.mawHealth[1], 0) << "below 0 shows as 0";
    EXPECT_EQ(mRecord.maubOutOfPlay[2], 1);
    EXPECT_EQ(mRecord.maubOutOfPlay[1], 0);
    EXPECT_EQ(mEngine.mlistSelection.Count(), 0) << "out of play leaves the selection";
    EXPECT_EQ(mRecord.muwSelection, 0);
}

TEST_F(KREngineInputTest, TheWatchsDurationStepStaysBetween0And6) {
    // Walkable ground to put the watch on.
    KRFastFindGrid grid;
    GridTest::Prepare(grid, 8, 8, 1);
    ASSERT_TRUE(grid.AddSector(GridTest::Rect<KRSectorMotionArea>(GridTest::kMotionArea, 0, 0, 500, 500), 0, true));
    ASSERT_TRUE(grid.Finalize());
    mEngine.mpFastFindGrid = &grid;
    AddBrannock().mpSprite->mMoveBox = QLGeoBoundingBox2D(-4, -4, 4, 4);
    mRecord.muwAction = KRactionWatch;
    Frame(50.0f, 50.0f);
    ASSERT_EQ(mEngine.muwCurrentAction, KRactionWatch);
    EXPECT_EQ(mEngine.mwWatchStep, 1) << "a new watch mode starts at step 1";
    EXPECT_EQ(mRecord.mubWatchMode, 0) << "not placed yet";

    // Its first click, recorded, chooses the place; the duration follows.
    mRecord.mubRecording = 1;
    Frame(50.0f, 50.0f, KRrawInput::kClickLeft);
    ASSERT_EQ(mEngine.mbWatchAim, 1);
    mRecord.mubRecording = 0;
    gNow += 1000;
    Frame(50.0f, 50.0f);
    EXPECT_EQ(mRecord.mubWatchMode, 1);
    EXPECT_EQ(mEngine.muwMousePointer, 148);
    mRecord.mubWheelForward = 1;
    for (int frame = 0; frame < 8; ++frame) Frame(50.0f, 50.0f);
    EXPECT_EQ(mEngine.mwWatchStep, 6);
    EXPECT_EQ(mEngine.muwMousePointer, 153);
    mRecord.mubWheelForward = 0;
    mRecord.mubWheelBack = 1;
    for (int frame = 0; frame < 8; ++frame) Frame(50.0f, 50.0f);
    EXPECT_EQ(mEngine.mwWatchStep, 0);
    EXPECT_EQ(mEngine.muwMousePointer, 147);
    mRecord.mubWheelForward = 1;  // both turns in one frame: up, then down
    Frame(50.0f, 50.0f);
    EXPECT_EQ(mEngine.mwWatchStep, 0);

    // Without the watch in his pocket the mode ends and the placing is
    // forgotten.
    mEngine.mpBrannock->SetItemCarried(0x1105, false);
    Frame(50.0f, 50.0f);
    EXPECT_EQ(mEngine.muwCurrentAction, 0);
    EXPECT_EQ(mRecord.muwAction, 0);
    EXPECT_EQ(mEngine.mbWatchAim, 0);
    EXPECT_EQ(mRecord.mubWatchMode, 0);
    mEngine.mpFastFindGrid = &mGrid;
}

TEST_F(KREngineInputTest, TheThrowingKnifesGaugeAndItsColour) {
    AddBrannock();
    mRecord.muwAction = KRactionThrowingKnife;
    struct Case {
        bool shadowZone;
        float distance;
        uint16_t gauge;
        uint16_t colour;
    };
    for (const Case& c : {Case{false, 230.0f, 0, 0xF800}, Case{false, 300.0f, 60, 0x6000},
                          Case{false, 400.0f, 100, 0x0000}, Case{true, 110.0f, 0, 0xF800},
                          Case{true, 150.0f, 60, 0x6000}, Case{true, 200.0f, 100, 0x0000}}) {
        SCOPED_TRACE(testing::Message() << c.distance << (c.shadowZone ? " on a shadow-zone level" : ""));
        mEngine.mbNight = c.shadowZone ? 1 : 0;
        Frame(c.distance, 0.0f);
        EXPECT_EQ(mEngine.muwMousePointer, 178) << "no throw path yet";
        EXPECT_EQ(mRecord.muwGauge, c.gauge);
        EXPECT_EQ(mRecord.muwGaugeColour, c.colour);
        EXPECT_EQ(mRecord.muwGaugeColour, (100 - c.gauge) * 0xF800 / 100 & 0xF800);
    }
    // The vertical screen axis counts 1.33 times.
    mEngine.mbNight = 0;
    Frame(0.0f, 300.0f / 1.33f);
    EXPECT_EQ(mRecord.muwGauge, 60);

    mRecord.muwAction = KRactionNone;
    mEngine.muwMousePointer = 110;
    mEngine.mwIdleGauge = 7;
    Frame(0.0f, 0.0f);
    EXPECT_EQ(mRecord.muwGaugeColour, 70) << "any other pointer";
    EXPECT_EQ(mRecord.muwGauge, 7);
}

TEST_F(KREngineInputTest, LeavingAThrowStopsTheSelectionLeavingTheColtTheGatlingOrSuspendingDoesNot) {
    KRPellam& pellam = AddPellam();
    pellam.mpFlaskTemplate = mItem;
    // Arming the Colt keeps only those with a firearm.
    KRFirearm revolver;
    pellam.mpFirearm = &revolver;
    KRSequenceElement walk;
    walk.mePriority = 8;
    auto leave = [&](uint16_t from, bool suspend) {
        mRecord.muwAction = from;
        Frame(0.0f, 0.0f);
        EXPECT_EQ(mEngine.muwCurrentAction, from);
        walk.meState = KRsequenceStateRunning;
        pellam.mpRunningElement = &walk;
        mRecord.mubSuspendAction = suspend ? 1 : 0;
        if (!suspend) mRecord.muwAction = KRactionNone;
        Frame(0.0f, 0.0f);
        pellam.mpRunningElement = nullptr;
        return walk.meState == KRsequenceStateStopped;
    };
    EXPECT_TRUE(leave(KRactionFlask, false));
    EXPECT_EQ(mEngine.muwCurrentAction, 0);
    EXPECT_FALSE(leave(KRactionColt, false));
    EXPECT_FALSE(leave(KRactionGattling, false));

    // Held, the suspend key drops the mode but stops nothing, and the
    // display still shows the mode.
    EXPECT_FALSE(leave(KRactionFlask, true));
    EXPECT_EQ(mEngine.muwCurrentAction, 0);
    EXPECT_EQ(mRecord.muwAction, KRactionFlask);
    mRecord.mubSuspendAction = 0;
    Frame(0.0f, 0.0f);
    EXPECT_EQ(mEngine.muwCurrentAction, KRactionFlask) << "released, the mode is back";
}

// Through the frame's input: each skill armed through the record, the
// pointer resting, then the right click.
TEST_F(KREngineInputTest, EachSkillCancelStopsItsCharacterOrFreezesThePreviewAndDisarms) {
    KRFastFindGrid grid;
    GridTest::Prepare(grid, 8, 8, 1);
    ASSERT_TRUE(grid.AddSector(GridTest::Rect<KRSectorMotionArea>(GridTest::kMotionArea, 0, 0, 500, 500), 0, true));
    ASSERT_TRUE(grid.Finalize());
    mEngine.mpFastFindGrid = &grid;
    mEngine.mpBrannock = Add(new Stocked<KRBrannock>);
    mEngine.mpPellam = Add(new Stocked<KRPellam>);
    mEngine.mpTobin = Add(new Stocked<KRTobin>);
    mEngine.mpYsolde = Add(new Stocked<KRYsolde>);
    mEngine.mpQuintaro = Add(new Stocked<KRQuintaro>);
    mEngine.mpLirae = Add(new Stocked<KRLirae>);
    enum Stopper { kNobody, kBrannock, kPellam, kTobin, kYsolde, kQuintaro };
    struct Case {
        uint16_t action;
        KRElementActorPC* selected;
        Stopper stopper;
        bool frozen;
    };
    KRElementActorPC* const characters[] = {nullptr,          mEngine.mpBrannock, mEngine.mpPellam,
                                            mEngine.mpTobin,  mEngine.mpYsolde,   mEngine.mpQuintaro};
    const Case cases[] = {
        {KRactionDynamite, mEngine.mpTobin, kNobody, true},
        {KRactionFlask, mEngine.mpPellam, kNobody, true},
        {KRactionBalloon, mEngine.mpPellam, kNobody, true},
        {KRactionQueen, mEngine.mpYsolde, kNobody, true},
        {KRactionLumina, mEngine.mpLirae, kNobody, true},
        {KRactionPeanuts, mEngine.mpLirae, kNobody, true},
        {KRactionStone, mEngine.mpQuintaro, kNobody, true},
        {KRactionHit, mEngine.mpBrannock, kBrannock, false},
        {KRactionKnife, mEngine.mpBrannock, kBrannock, false},
        {KRactionWatch, mEngine.mpBrannock, kBrannock, true},
        {KRactionHeal, mEngine.mpPellam, kPellam, false},
        {KRactionScareCrow, mEngine.mpPellam, kPellam, false},
        {KRactionTequila, mEngine.mpQuintaro, kQuintaro, false},
        {KRactionSnake, mEngine.mpTobin, kTobin, false},
        {KRactionTie, mEngine.mpTobin, kTobin, false},
        {KRactionTNT, mEngine.mpTobin, kTobin, false},
        {KRactionKicking, mEngine.mpYsolde, kYsolde, false},
        {KRactionTurnHit, mEngine.mpQuintaro, kNobody, false},
        {KRactionWhistle, mEngine.mpBrannock, kNobody, false},
        {KRactionSniper, mEngine.mpPellam, kNobody, false},
        {KRactionMirror, mEngine.mpYsolde, kNobody, false},
    };
    for (bool recording : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.action * 10 + recording);
            while (!mEngine.mlistSelection.IsEmpty()) mEngine.mlistSelection.DeleteFirst();
            mEngine.mlistSelection.InsertLast(c.selected);
            mRecord = KRrawInput{};
            mRecord.muwAction = c.action;
            mRecord.mubRecording = recording ? 1 : 0;
            Frame(80.0f, 40.0f);
            ASSERT_EQ(mEngine.muwCurrentAction, c.action);
            for (int frame = 0; frame < 3; ++frame) Frame(60.0f, 40.0f);
            std::vector<KRSequenceElement> walks(6);
            for (int i = 1; i < 6; ++i) {
                walks[i].mePriority = 8;
                walks[i].meState = KRsequenceStateRunning;
                characters[i]->mpRunningElement = &walks[i];
            }
            gNow += 1000;
            Frame(60.0f, 40.0f, KRrawInput::kClickRight);
            EXPECT_EQ(mEngine.muwCurrentAction, 0) << "disarmed";
            EXPECT_EQ(mRecord.muwAction, 0);
            for (int i = 1; i < 6; ++i) {
                EXPECT_EQ(walks[i].meState == KRsequenceStateStopped, i == c.stopper && !recording) << i;
                characters[i]->mpRunningElement = nullptr;
            }
            EXPECT_EQ(mEngine.mbHoverConsumed, c.frozen ? 1 : 0);
            if (c.frozen) { EXPECT_EQ(mEngine.mbPreviewShown, 0); }
            EXPECT_EQ(mRecord.mubWatchMode, 0);
        }
    }
    mEngine.mpFastFindGrid = &mGrid;
}

TEST_F(KREngineInputTest, TheKegGoesOnAnOpenPatchUnderTheCursorAndNeverOffTheMap) {
    KRFastFindGrid grid;
    GridTest::Prepare(grid, 2, 2, 1);  // 128 x 128 units
    ASSERT_TRUE(grid.AddSector(GridTest::Rect(KRsectorTypePatch, 10, 10, 60, 60), 0, true));
    ASSERT_TRUE(grid.AddSector(GridTest::Rect(KRsectorTypePatch | KRsectorTypeExtra, 70, 10, 120, 60), 0, true));
    ASSERT_TRUE(grid.Finalize());
    mEngine.mpFastFindGrid = &grid;
    auto* tobin = Add(new Character<KRTobin>);
    mEngine.mpTobin = tobin;
    mEngine.mlistSelection.InsertLast(tobin);
    tobin->mpTNT = mItem;
    tobin->mubHasTNT = 1;
    mRecord.muwAction = KRactionTNT;
    struct Case {
        float x, y;
        uint16_t pointer;
    };
    // Off the map the action is invalid, and the no-way pointer shows.
    for (const Case& c : {Case{30, 30, 118}, Case{90, 30, 119}, Case{30, 100, 119}, Case{-20, 30, 112},
                          Case{30, -20, 112}, Case{130, 30, 112}, Case{30, 300, 112}, Case{-70, -70, 112}}) {
        Frame(c.x, c.y);
        EXPECT_EQ(mEngine.muwMousePointer, c.pointer) << c.x << ", " << c.y;
    }
    mEngine.mpFastFindGrid = &mGrid;
}

// With her animal at her side, something it may go for under the cursor
// gives pointer 168 and the minimap's mark there, flagged changed when the
// point moved; nothing to go for, or the animal away, gives 169 and hides
// the mark.
TEST_F(KREngineInputTest, LiraesAnimalPointsAtWhatItMayGoForAndTheMinimapMarksIt) {
    KRMinimap minimap;
    auto* lirae = Add(new Character<KRLirae>);
    mEngine.mpLirae = lirae;
    mEngine.mlistSelection.InsertLast(lirae);
    auto* animal = Add(new KRElementActorAnimal(KRElementActorAnimal::kCompanion));
    lirae->SetAnimal(animal);
    auto* guard = Add(new EngineTestActor<KRElementActorHuman>(KRelementTypeHuman));
    guard->mbFocusable = true;
    guard->mFocusMode = KRfocusMonkey;
    mRecord.muwAction = KRactionSorrel;
    Frame(50.0f, 50.0f);
    ASSERT_EQ(mEngine.muwCurrentAction, KRactionSorrel);
    EXPECT_EQ(mEngine.muwMousePointer, 168);
    EXPECT_EQ(minimap.mbTargetMark, 1);
    EXPECT_EQ(minimap.mTargetPoint, QLGeoPoint2D(50.0f, 50.0f));
    EXPECT_EQ(minimap.mbTargetChanged, 1);
    minimap.mbTargetChanged = 0;
    Frame(50.0f, 50.0f);
    EXPECT_EQ(minimap.mbTargetChanged, 0) << "the same point";
    Frame(60.0f, 50.0f);
    EXPECT_EQ(minimap.mbTargetChanged, 1) << "moved";
    EXPECT_EQ(minimap.mTargetPoint, QLGeoPoint2D(60.0f, 50.0f));

    guard->mbFocusable = false;
    Frame(60.0f, 50.0f);
    EXPECT_EQ(mEngine.muwMousePointer, 169) << "nothing to go for";
    EXPECT_EQ(minimap.mbTargetMark, 0);

    guard->mbFocusable = true;
    lirae->mbHasAnimal = 0;
    Frame(60.0f, 50.0f);
    EXPECT_EQ(mEngine.muwMousePointer, 169) << "away";
    EXPECT_EQ(minimap.mbTargetMark, 0);
}


// The NPC a blow, a stab or the rope would take is outlined for the frame;
// a blow at a person who is no NPC outlines nobody.
TEST_F(KREngineInputTest, TheNPCABlowAStabOrTheRopeWouldTakeIsOutlined) {
    AddBrannock();
    auto* npc = Add(new EngineTestActor<TestBrainNPC>(KRelementTypeVillain));
    mEngine.marrayActors.InsertLast(npc);
    npc->mbFocusable = true;
    for (uint16_t action : {KRactionHit, KRactionKnife, KRactionTie}) {
        npc->mbMarkedForDeath = 0;
        mRecord.muwAction = action;
        Frame(50.0f, 50.0f);
        ASSERT_EQ(mEngine.muwCurrentAction, action);
        EXPECT_EQ(npc->mbMarkedForDeath, 1) << action;
    }
    npc->mbFocusable = false;
    auto* person = Add(new EngineTestActor<KRElementActorHuman>(KRelementTypeHuman));
    person->mbFocusable = true;
    npc->mbMarkedForDeath = 0;
    mRecord.muwAction = KRactionHit;
    Frame(50.0f, 50.0f);
    EXPECT_EQ(npc->mbMarkedForDeath, 0);
}

}  // namespace
