// The plain mouse handlers on test characters over the two-layer grid
// fixture: the pointer off the map, over the ground, lifts and doors, the
// listening gauge of a building door, selecting by clicks, the right click
// that stops or deselects, the double click that only runs, the teleport,
// the beacon's view mode and the characters facing the cursor.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "LevelDescription.h"
#include "TwoLayerGridLevel.h"
#include "engine/QLRecordReader.h"
#include "engine/QLResourceManager.h"
#include "game/actors/KRElementActorAnimal.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/characters/KRBrannock.h"
#include "game/characters/KRLirae.h"
#include "game/characters/KRPellam.h"
#include "game/characters/KRTobin.h"
#include "game/level/KRChange.h"
#include "game/level/KREngine.h"
#include "game/level/KRManagerFactory.h"
#include "game/objects/KRPowderMark.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRGridHunks.h"
#include "game/spatial/KRPatch.h"
#include "game/spatial/KRSectorPatch.h"
#include "game/spatial/KRPathFinder.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/spatial/KRSectorDoor.h"
#include "game/spatial/KRSectorLift.h"
#include "game/sprite/KRSprite.h"
#include "level/EngineTestActor.h"
#include "ui/input/QLThreadedInput.h"

namespace {

// A character whose shooting level the test sets, and which asks for
// pointer 111 when it takes the focus, keeping who focused it.
template <class T>
class Character : public EngineTestCharacter<T> {
public:
    // The arguments are ignored, so a test decides the level outright through mLevel.
    uint16_t CalculateShootingLevel(KRElement*, const QLGeoPoint2D&, uint16_t, bool) override { return mLevel; }
    // The focuser may be null, and it is recorded as it comes. The returned change is the member
    // mChange, which is set anew on each call, so the pointer stays valid as long as the character
    // does.
    const KRChange* MouseFocus(KRElement* focuser) override {
        mFocusers.push_back(focuser);
        mChange.SetAsMouseChange(111, 0, nullptr);
        return &mChange;
    }
    uint16_t mLevel = 0;
    std::vector<KRElement*> mFocusers;
    KRChange mChange;
};

// Something to use: it keeps who clicked it.
class Usable : public EngineTestActor<KRElementActorHuman> {
public:
    // It begins as a civilian, but a test may change mulType afterwards to see how the click rules
    // treat another kind.
    Usable() : EngineTestActor<KRElementActorHuman>(KRelementTypeCivilian) {}
    // Returning null reports no change to the caller; the record of who clicked, in order, is all
    // that the tests need.
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement* clicker) override {
        mClickers.push_back(clicker);
        return nullptr;
    }
    std::vector<KRElement*> mClickers;
};

// The input's clock, which the frames advance.
int64_t gNow = 0;

// Gives each test a fresh engine, grid and input. Tests either call one handler directly or go
// through Frame, which runs the whole input evaluation and moves the clock. The helpers below put
// characters into the engine's lists and read back pointer, selection and launched commands.
class KREngineInputMouseTest : public ::testing::Test {
protected:
    // `doors`: a level text whose hunks are read once the patch is filed,
    // for doors that name it.
    explicit KREngineInputMouseTest(const char* doors = nullptr) {
        // Eight cells each way make a map of 512 units, as the test of the map's edge shows, so a
        // cell is 64 units wide.
        mGrid.SizeMap(8, 8);
        ReadLevel(kTwoLayerGridLevel);
        // A patch's walkable area over area 2, naming sector 2 of layer 0.
        mPatch = new KRPatch;
        auto* area = new KRSectorPatch;
        area->mulType = 0x44;
        for (const QLGeoPoint2D& p : {QLGeoPoint2D(400, 180), QLGeoPoint2D(400, 220), QLGeoPoint2D(440, 220),
                                      QLGeoPoint2D(440, 180)}) {
            // The bounding box is grown by hand with each corner and ends up as x 400 to 440 and y
            // 180 to 220.
            area->AddLast(p);
            area->mBoundingBox.Expand(p);
        }
        // Area and patch are linked both ways before the patch is filed: the area leads from the
        // cursor to the patch, and the patch lists the area among its unapplied sectors.
        area->mpPatch = mPatch;
        mPatch->mpSectorUnapplied = area;
        mPatch->mlistSectorsUnapplied.InsertLast(area);
        // The number of the sector that the patch stands for. Focusing the patch's area reports
        // this 2 as the focused sector.
        mPatch->muwParameter = 2;
        EXPECT_TRUE(mGrid.AddPatch(mPatch, 0, true));
        if (doors != nullptr) ReadLevel(doors);
        // Finalizing comes last, once the level's sectors, the patch and the optional doors are
        // all in the grid.
        EXPECT_TRUE(mGrid.Finalize());
        mEngine.mpFastFindGrid = &mGrid;
        // Every test starts with the one listening count at 0.
        mEngine.ChooseMousePointerForDoor(mInput, nullptr);
        gNow = 100000;
        // The clock is a plain function pointer, which a lambda with a capture cannot become, so
        // the time is kept in a global and set again for each test.
        mEngine.mpfnNow = [] { return gNow; };
        mEngine.mpointView = QLGeoPoint2D(0, 0);
    }
    // Turns the level text into bytes in memory and feeds them hunk by hunk to the grid until the
    // reader reports the end or a failure. The byte buffer has to outlive the reader, which works
    // on its data.
    void ReadLevel(const char* text) {
        Bytes bytes;
        std::string error;
        EXPECT_TRUE(LevelDescription::Parse(text, bytes, &error)) << error;
        QLRecordReader file(bytes.data(), bytes.size(), "fixture.krd", "level");
        for (;;) {
            uint32_t tag = 0;
            int consumed = 0;
            const KRGridHunks::Result result = KRGridHunks::ReadHunk(file, mGrid, mEngine.marrayElements, tag, consumed);
            if (result == KRGridHunks::kEnd || result == KRGridHunks::kFailed) break;
        }
    }
    // One frame of input with the cursor at a screen point (the view's
    // corner is the map's), 100 ms after the last.
    void Frame(QLGeoPoint2D cursor, uint16_t clicks = 0) {
        mInput.mCursor = cursor;
        mInput.muwClicks = clicks;
        mEngine.PerformEvaluateInput(mInput);
        // The clock moves after the evaluation, so two successive frames are 100 ms apart and two
        // clicks in a row count as a double click. A test that wants a new single click adds 1000
        // ms first.
        gNow += 100;
    }

    template <class T>
    Character<T>* Add(QLGeoPoint2D at, uint16_t sector = 0) {
        auto* character = new Character<T>;
        mEngine.marrayElements.InsertLast(character);
        mEngine.mlistPC.InsertLast(character);
        KRSprite& sprite = *character->mpSprite;
        sprite.mulPosture = 0;
        sprite.SetPositionMap(at);
        sprite.ComputePositionAll();
        // The sector is the number passed in and is not looked up from the position. Brannock
        // placed at (400, 100) is still filed in sector 0, although that point belongs to sector
        // 2, so a test that depends on the sector must set it.
        sprite.mpSector = mGrid.GetSector(sector);
        sprite.muwLevel = 0;
        return character;
    }
    // A body of 8 x 8 units, which the group move places.
    static void Body(KRElementActorPC* character) {
        KRSprite& sprite = *character->mpSprite;
        sprite.mMoveBox = sprite.mAlternateMoveBox = QLGeoBoundingBox2D(-4, -4, 4, 4);
        // The position is set to itself after the boxes have changed, so that whatever the sprite
        // derives from the two is worked out with the new size.
        sprite.SetPositionMap(sprite.mPositionMap);
    }
    // Besides the lists filled by Add, the character is stored in the engine's own pointer for
    // Pellam, by which rules meant for him alone can find him. The helpers for Brannock and Tobin
    // do the same with theirs.
    Character<KRPellam>* Pellam(QLGeoPoint2D at = {100, 50}) {
        auto* pellam = Add<KRPellam>(at);
        mEngine.mpPellam = pellam;
        return pellam;
    }
    Character<KRBrannock>* Brannock(QLGeoPoint2D at = {50, 250}) {
        auto* brannock = Add<KRBrannock>(at);
        mEngine.mpBrannock = brannock;
        return brannock;
    }
    Character<KRTobin>* Tobin(QLGeoPoint2D at = {60, 250}) {
        auto* tobin = Add<KRTobin>(at);
        mEngine.mpTobin = tobin;
        return tobin;
    }
    // Writes the selection list directly and skips the engine's own selecting. No line is spoken,
    // no remembered action comes back and mpLastSelected stays as it was, and the order given is
    // the order of the list.
    void Select(std::initializer_list<KRElementActorPC*> characters) {
        mEngine.mlistSelection.Destroy();
        for (KRElementActorPC* character : characters) mEngine.mlistSelection.InsertLast(character);
    }
    std::vector<KRElementActorPC*> Selection() const {
        std::vector<KRElementActorPC*> selection;
        for (KRElementActorPC* character : mEngine.mlistSelection) selection.push_back(character);
        return selection;
    }
    // The command of each element waiting to go.
    std::vector<uint32_t> Launched() const {
        // Only elements still waiting in the manager are seen, in their order. A command carried
        // out at launch does not show up here.
        std::vector<uint32_t> commands;
        for (KRSequenceElement* element : mManager.mlstToGo) commands.push_back(element->meCommand);
        return commands;
    }
    uint16_t Focus(QLGeoPoint2D point) {
        // The handler's return value is dropped. If it leaves the pointer alone, the result is the
        // value from before the call, which is why some tests set a different pointer first.
        mEngine.ManageInputMouseFocus(mInput, point);
        return mEngine.muwMousePointer;
    }
    // The casts here and below are unchecked and rest on the fixture's numbering, where 11 is the
    // door's sector and 10 the building's.
    KRDoor* BuildingDoor() { return static_cast<KRSectorDoor*>(mGrid.GetSector(11))->mpDoor; }
    KRSectorBuilding* Building() { return static_cast<KRSectorBuilding*>(mGrid.GetSector(10)); }

    KRPatch* mPatch = nullptr;  // the grid's
    KREngine mEngine;  // first: it restarts the serial numbers
    KRSequenceManager mManager;
    KRPathFinder mPathFinder;
    KRFastFindGrid mGrid;
    KRrawInput mInput;
};

TEST_F(KREngineInputMouseTest, OnePixelOffTheGridShowsNoWayInEveryMode) {
    Pellam();
    for (const bool selected : {false, true}) {
        if (selected) Select({mEngine.mpPellam});
        for (const uint16_t action : {0, 1, 5, 8, 10, 21, 28}) {
            // One point past each of the four edges. The map runs from 0 to 511, so 512 is already
            // outside, while (511, 511) further down still counts as on the map.
            for (const QLGeoPoint2D& off : {QLGeoPoint2D(-1, 100), QLGeoPoint2D(100, -1), QLGeoPoint2D(512, 100),
                                           QLGeoPoint2D(100, 512)}) {
                mEngine.muwCurrentAction = action;
                // Starting from 113 shows that 112 was really set by this call and is not left
                // over from the previous round.
                mEngine.muwMousePointer = 113;
                EXPECT_TRUE(mEngine.ManageInputMouseFocus(mInput, off));
                EXPECT_EQ(mEngine.muwMousePointer, 112) << action << " at " << off.x << "," << off.y;
            }
        }
    }
    // On the map, a skill's pointer is the skill's own.
    mEngine.muwCurrentAction = 1;
    mEngine.muwMousePointer = 113;
    // With an action chosen and the cursor on the map, the handler returns false and does not
    // touch the pointer.
    EXPECT_FALSE(mEngine.ManageInputMouseFocus(mInput, QLGeoPoint2D(511, 511)));
    EXPECT_EQ(mEngine.muwMousePointer, 113);
}

TEST_F(KREngineInputMouseTest, TheGroundSectorsChooseThePointerAndTheTarget) {
    KRElementActorPC* pellam = Pellam({100, 50});
    Select({pellam});
    // The sector is -1 where the ground has none. The modifier changes only the pointer, from 110
    // to 181 on ground that can be reached and from 112 to 182 elsewhere; validity and sector stay
    // the same.
    struct Case {
        const char* what;
        QLGeoPoint2D point;
        uint8_t modifier;
        uint16_t pointer;
        uint8_t valid;
        int16_t sector;
    };
    for (const Case& c : {Case{"his own sector", {80, 80}, 0, 110, 1, 0},
                          Case{"his own sector, modifier", {80, 80}, 1, 181, 1, 0},
                          Case{"another motion area", {400, 100}, 0, 110, 1, 2},
                          Case{"another motion area, modifier", {400, 100}, 1, 181, 1, 2},
                          Case{"no sector", {480, 400}, 0, 112, 0, -1},
                          Case{"no sector, modifier", {480, 400}, 1, 182, 0, -1},
                          Case{"the lift of state 1", {230, 230}, 0, 110, 1, 3}}) {
        mInput.mubModifier = c.modifier;
        // The flag starts as the opposite of what is expected, so a handler that never writes it
        // fails the check.
        mEngine.mbClickTargetValid = 1 - c.valid;
        EXPECT_EQ(Focus(c.point), c.pointer) << c.what;
        EXPECT_EQ(mEngine.mbClickTargetValid, c.valid) << c.what;
        EXPECT_EQ(mEngine.mwFocusedSector, c.sector) << c.what;
    }
    mInput.mubModifier = 0;
    EXPECT_EQ(mEngine.muwCursorLayer, 1) << "the lift's layer";

    // The lift by its state, and who is selected.
    auto* lift = static_cast<KRSectorLift*>(mGrid.GetSector(3));
    KRElementActorPC* brannock = Brannock();
    struct LiftCase {
        uint32_t state;
        KRElementActorPC* who;
        uint16_t pointer;
        uint8_t valid;
    };
    // Kind 4 is only for Brannock, and Pellam is turned away with 112 and an invalid target. Kind
    // 2 lets Pellam use it with the same pointer 114, and kind 1 shows the plain 110.
    for (const LiftCase& c : {LiftCase{4, brannock, 114, 1}, LiftCase{4, pellam, 112, 0}, LiftCase{2, pellam, 114, 1},
                              LiftCase{1, brannock, 110, 1}}) {
        // The kind is changed on the grid's own sector, so it stays in force until the next
        // assignment.
        lift->mulLiftKind = c.state;
        Select({c.who});
        EXPECT_EQ(Focus({230, 230}), c.pointer) << c.state;
        EXPECT_EQ(mEngine.mbClickTargetValid, c.valid) << c.state;
    }
    Select({brannock, pellam});
    lift->mulLiftKind = 4;
    EXPECT_EQ(Focus({230, 230}), 112) << "Brannock, but not alone";

    // A building door: the door's pointer, the last layer, the door sector.
    Select({pellam});
    // The point lies on the building door. The focused sector is then the door's own, 11, and the
    // cursor layer is 1, not the layer of the ground around it.
    EXPECT_EQ(Focus({260, 50}), 154);
    EXPECT_EQ(mEngine.mwFocusedSector, 11);
    EXPECT_EQ(mEngine.muwCursorLayer, 1);
    EXPECT_EQ(mEngine.mbClickTargetValid, 1);
}

// A patch's area under the cursor: the patch is focused with its layer and
// sector, and the pointer is its door's (the plain door without one).
TEST_F(KREngineInputMouseTest, APatchAreaFocusesThePatch) {
    KRElementActorPC* pellam = Pellam({100, 50});
    Select({pellam});
    // The middle of the patch's area. Sector 2 and layer 0 are what the patch was filed with in
    // the constructor.
    EXPECT_EQ(Focus({420, 200}), 154);
    EXPECT_EQ(mEngine.mpFocusedPatch, mPatch);
    EXPECT_EQ(mEngine.mwFocusedSector, 2);
    EXPECT_EQ(mEngine.muwCursorLayer, 0);
    EXPECT_EQ(mEngine.mbClickTargetValid, 1);
    // Still in sector 2 but above the area, which starts at y = 180. The focused patch must be
    // cleared here, or a later click would still be sent to it.
    EXPECT_EQ(Focus({400, 100}), 110);
    EXPECT_EQ(mEngine.mpFocusedPatch, nullptr) << "the plain ground focuses none";
}

// The same level with a free door, locked for the squad, that names the
// patch as the one switching its locks.
constexpr char kDoorSwitchedByThePatch[] = R"(
hunk BUIL
free
door 0 first=290,250,0,0 middle=300,250,0,0 second=310,250,2,0 squad patch=0,0,1
)";

// The door text goes in through the constructor because the door's record has to be read after the
// patch is filed and before the grid is finalized, which is too early for a test body.
class PatchDoorMouseTest : public KREngineInputMouseTest {
protected:
    PatchDoorMouseTest() : KREngineInputMouseTest(kDoorSwitchedByThePatch) {}
};

TEST_F(PatchDoorMouseTest, APatchThatSwitchesADoorShowsTheDoorsPointer) {
    ASSERT_NE(mPatch->mpSwitchedDoor, nullptr) << "the door's record names the patch";
    KRElementActorPC* pellam = Pellam({100, 50});
    Select({pellam});
    // The cursor is on the patch and the door stands elsewhere, around (300, 250). The pointer is
    // therefore found through the patch's link to its door, where a patch without one showed 154.
    Frame({420, 200});
    EXPECT_EQ(mEngine.muwMousePointer, 141) << "a locked door Pellam cannot pick";
    EXPECT_EQ(mEngine.mpFocusedPatch, mPatch);
    Frame({400, 100});
    EXPECT_EQ(mEngine.muwMousePointer, 110);
    EXPECT_EQ(mEngine.mpFocusedPatch, nullptr);
}

// Through the frame's input: a click on a patch's area sends the selection
// to the patch's approach point, not to the cursor, and a recorded double
// click there stores a run to it.
TEST_F(KREngineInputMouseTest, AClickOnAPatchAreaGoesToThePatchsApproachPoint) {
    // This test keeps its own clock in place of the fixture's. It is static because the lambda
    // captures nothing, and it is set again on the next line because a static keeps its value.
    static int64_t sNow;
    sNow = 100000;
    mEngine.mpfnNow = [] { return sNow; };
    mEngine.mpointView = QLGeoPoint2D(0, 0);
    KRElementActorPC* pellam = Pellam({330, 100});
    pellam->mpSprite->mpSector = mGrid.GetSector(2);
    pellam->mpSprite->mMoveBox = pellam->mpSprite->mAlternateMoveBox = QLGeoBoundingBox2D(-4, -4, 4, 4);
    pellam->mpSprite->SetPositionMap(QLGeoPoint2D(330, 100));
    Select({pellam});
    const QLGeoPoint2D approach(350, 250);
    // The approach point is well away from both the cursor at (420, 200) and the patch's area, so
    // the mark tells which of the two the move went to.
    mPatch->mReferencePoint = approach;
    auto frame = [this](uint16_t clicks) {
        mInput.mCursor = QLGeoPoint2D(420, 200);
        mInput.muwClicks = clicks;
        mEngine.PerformEvaluateInput(mInput);
        sNow += 100;
    };
    frame(0);
    EXPECT_EQ(mEngine.mpFocusedPatch, mPatch);
    frame(0x01);
    // The group move marks where it sends him.
    ASSERT_FALSE(mEngine.mGroundMark.mlistMarks.IsEmpty()) << "a walk";
    const QLGeoPoint2D marked = mEngine.mGroundMark.mlistMarks[0].mPoint;
    EXPECT_NEAR(marked.x, approach.x, 1.0f);
    EXPECT_NEAR(marked.y, approach.y, 1.0f);

    frame(0);
    // A full second is let pass so that the next click is not paired with the earlier one as its
    // double click.
    sNow += 1000;
    mInput.mubRecording = 1;
    frame(0x01);
    frame(0x01);
    // Checked after both clicks, so the gait found in the stored action is the one the double
    // click left there.
    ASSERT_NE(pellam->mpQuickActionSequence, nullptr);
    const KRSequenceElement& seek = *pellam->mpQuickActionSequence->mlstElements[0];
    EXPECT_EQ(seek.meAnimation, 5u) << "the double click runs";
    EXPECT_NEAR(seek.mPoint.x, approach.x, 1.0f);
    EXPECT_NEAR(seek.mPoint.y, approach.y, 1.0f);
}

// With nobody selected, the frame whose box selection ends still takes the
// click on the squad character under the pointer: he alone is selected.
TEST_F(KREngineInputMouseTest, TheFrameThatEndsABoxAlsoTakesTheVirginClick) {
    mEngine.mpointView = QLGeoPoint2D(0, 0);
    auto* pellam = Pellam({100, 50});
    auto* brannock = Brannock({150, 100});
    for (auto* character : {static_cast<KRElementActorPC*>(pellam), static_cast<KRElementActorPC*>(brannock)})
        character->mswLifePoints = 100;
    brannock->mbFocusable = true;
    brannock->mFocusMode = KRfocusSelect;
    // Unlike Frame, this lambda leaves the clock alone, so the three frames share one time.
    auto frame = [this](QLGeoPoint2D at, uint16_t clicks) {
        mInput.mCursor = at;
        mInput.muwClicks = clicks;
        mEngine.PerformEvaluateInput(mInput);
    };
    frame({60, 20}, 0x40);
    // The box from (60, 20) to (160, 110) holds both Pellam at (100, 50) and Brannock at (150,
    // 100). Ending up with Brannock alone therefore shows that the click was handled after the
    // box.
    frame({160, 110}, 0x40);
    EXPECT_TRUE(Selection().empty()) << "still dragging";
    frame({150, 100}, 0x01);
    EXPECT_EQ(Selection(), std::vector<KRElementActorPC*>{brannock});
}

TEST_F(KREngineInputMouseTest, ACharacterUnderTheCursorTakesTheFocusBeforeTheGround) {
    KRElementActorPC* pellam = Pellam();
    auto* brannock = Brannock({400, 100});
    Select({pellam});
    brannock->mbFocusable = true;
    brannock->mFocusMode = KRfocusSelect;
    mEngine.muwMousePointer = 112;
    EXPECT_TRUE(mEngine.ManageInputMouseFocus(mInput, {400, 100}));
    EXPECT_EQ(mEngine.muwMousePointer, 111) << "the squad member's own pointer";
    EXPECT_EQ(mEngine.mwFocusedSector, -1) << "the ground is not looked at";
    // For selecting, the focus is asked for with no focuser at all, even though Pellam is
    // selected. For using, further down, the selected character is passed.
    EXPECT_EQ(brannock->mFocusers, std::vector<KRElement*>{nullptr});
    // Something the one selected character may use is focused for him; not
    // for a group.
    brannock->mFocusMode = KRfocusUse;
    mEngine.muwMousePointer = 112;
    EXPECT_EQ(Focus({400, 100}), 111);
    EXPECT_EQ(brannock->mFocusers.back(), pellam);
    // With two selected, the thing to use is passed over and the ground under it sets the pointer
    // to 110. The count of focusers staying at 2 shows that it was not even asked.
    Select({pellam, Tobin()});
    EXPECT_EQ(Focus({400, 100}), 110);
    EXPECT_EQ(brannock->mFocusers.size(), 2u);
    // The flag puts a test character under the cursor or takes it away without moving it.
    brannock->mbFocusable = false;
    Select({pellam});
    EXPECT_EQ(Focus({400, 100}), 110);
}

TEST_F(KREngineInputMouseTest, ListeningAtABuildingDoorFillsTheGaugeThenShowsWhoIsInside) {
    // The cursor's picture: a frame per percent, so the frame is the gauge.
    QLResourceManager resources;
    // These are static members that outlive the test, and the manager is a local object, so the
    // pointer is set back to null at the end.
    QLThreadedInput::mpResourceManager = &resources;
    QLThreadedInput::muwCurrentCursor = 154;
    resources.mmapSurfaces[154] = QLArray<uint32_t>();
    for (uint32_t frame = 0; frame <= 100; ++frame) resources.mmapSurfaces[154].InsertLast(frame + 1);

    KRElementActorPC* pellam = Pellam({230, 50});  // 30 from the door's middle
    Select({pellam});
    auto* civilian = new EngineTestActor<KRElementActorHuman>(KRelementTypeCivilian);
    mEngine.marrayElements.InsertLast(civilian);
    // One civilian inside decides both results of the listening: the pointer 155 and a marker with
    // the number 1.
    Building()->Enter(civilian);
    // The frame the cursor arrives on the door it has not rested yet.
    Frame({260, 50});
    ASSERT_EQ(KREngine::GetDoorListeningCounter(), 0);
    // One count for each frame that the cursor rests. The gauge fills at 2 percent a frame: 50 at
    // frame 25 and 100 at frame 50. It stays full up to frame 69, and at 70 the pointer for the
    // occupants takes its place.
    for (int frame = 1; frame <= 75; ++frame) {
        // Cleared before each frame, so that a 1 afterwards was set by this frame and a 0 means
        // that the gauge is no longer drawn.
        mInput.mubPointerFlag = 0;
        Frame({260, 50});
        const uint16_t pointer = mEngine.muwMousePointer;
        ASSERT_EQ(KREngine::GetDoorListeningCounter(), frame);
        if (frame < 70) {
            ASSERT_EQ(pointer, 154) << frame;
            ASSERT_EQ(mInput.mubPointerFlag, 1) << frame;
            ASSERT_EQ(QLThreadedInput::muwCurrentFrame, std::min(frame, 50) * 2) << frame;
        } else {
            ASSERT_EQ(pointer, 155) << frame << ": civilians inside";
            ASSERT_EQ(mInput.mubPointerFlag, 0) << frame;
        }
        const int markers = mEngine.mTitbits.mlistTitbits.Count();
        ASSERT_EQ(markers, frame >= 70 ? 1 : 0) << frame << ": the marker comes once, at 70";
    }
    const KRtitbitInfo& marker = mEngine.mTitbits.mlistTitbits[0];
    EXPECT_EQ(marker.mulKind, KRtitbitNumber);
    EXPECT_EQ(marker.muwValue, 1) << "one occupant";

    // The cursor moving a pixel on the door starts again; resting there
    // counts on.
    Frame({261, 50});
    EXPECT_EQ(KREngine::GetDoorListeningCounter(), 0);
    Frame({261, 50});
    EXPECT_EQ(KREngine::GetDoorListeningCounter(), 1);
    // Pellam is now 60 units from the door's middle instead of 30. The cursor has not moved, yet
    // the count falls back to 0, so listening needs both a resting cursor and someone near.
    pellam->mpSprite->SetPositionMap({200, 50});
    Frame({261, 50});
    EXPECT_EQ(mEngine.muwMousePointer, 154);
    EXPECT_EQ(KREngine::GetDoorListeningCounter(), 0) << "nobody near";
    EXPECT_EQ(QLThreadedInput::muwCurrentFrame, 0);
    QLThreadedInput::mpResourceManager = nullptr;
}

TEST_F(KREngineInputMouseTest, DoorPointersByKindLockAndWhoIsSelected) {
    KRElementActorPC* pellam = Pellam({20, 20});
    KRElementActorPC* brannock = Brannock({20, 30});
    // A door that is not in the grid, given two sectors as its sides: 0 is outside and 2 inside
    // for the checks on the way through.
    KRDoor door;
    door.mpFirstSector = mGrid.GetSector(0);
    door.mpSecondSector = mGrid.GetSector(2);
    struct Case {
        const char* what;
        uint32_t kind;
        uint8_t locked, pickable;
        std::vector<KRElementActorPC*> selection;
        int16_t pointer;
    };
    // An open door shows its kind, 154 or 206 for a special one. A locked door shows 171 or 205,
    // unless Pellam is among those selected; then the kind no longer matters and the pickable flag
    // chooses between 140 and 141.
    const std::vector<Case> cases = {
        {"open", 0, 0, 0, {brannock}, 154},
        {"locked", 0, 1, 0, {brannock}, 171},
        {"locked, Pellam can pick it", 0, 1, 1, {brannock, pellam}, 140},
        {"locked, Pellam cannot pick it", 0, 1, 0, {pellam}, 141},
        {"special, open", 3, 0, 0, {brannock}, 206},
        {"special, locked", 3, 1, 1, {brannock}, 205},
        {"special, locked, Pellam can pick it", 3, 1, 1, {pellam}, 140},
        {"special, locked, Pellam cannot pick it", 3, 1, 0, {pellam}, 141},
        {"building door, locked, Pellam", 1, 1, 1, {pellam}, 140},
        {"building door, nobody near", 2, 0, 0, {brannock}, 154},
        {"building door locked, nobody near", 2, 1, 0, {brannock}, 171},
    };
    for (const Case& c : cases) {
        door.mulKind = c.kind;
        door.mbLockedForSquad = c.locked;
        door.mbLockPickable = c.pickable;
        // Select takes a braced list and not a vector, so it only clears here and the characters
        // are inserted one by one.
        Select({});
        for (KRElementActorPC* character : c.selection) mEngine.mlistSelection.InsertLast(character);
        EXPECT_EQ(mEngine.ChooseMousePointerForDoor(mInput, &door), c.pointer) << c.what;
        EXPECT_EQ(mEngine.muwDoorPointer, c.pointer) << c.what << ": kept for the saved game";
    }
    // Without a door the plain pointer is returned, and it also replaces the stored one.
    EXPECT_EQ(mEngine.ChooseMousePointerForDoor(mInput, nullptr), 154);
    EXPECT_EQ(mEngine.muwDoorPointer, 154);

    // Special authorisations: by the side stood on and the way through.
    door.mulKind = 0;
    door.mbLockedForSquad = 1;
    // The flag gives the direction that is allowed: true is from the first sector to the second.
    // It overrides the squad's lock only for Brannock and only from the side he stands on.
    door.SpecialAutorisation(brannock, true);
    Select({});
    EXPECT_EQ(mEngine.ChooseMousePointerForDoor(mInput, &door), 205) << "nobody selected";
    Select({pellam, brannock});
    EXPECT_EQ(mEngine.ChooseMousePointerForDoor(mInput, &door), 206) << "Brannock outside, may go in";
    // Now he stands in the second sector. His permission covers the way in only, so the locked
    // pointer returns until the other direction is granted too.
    brannock->mpSprite->mpSector = mGrid.GetSector(2);
    EXPECT_EQ(mEngine.ChooseMousePointerForDoor(mInput, &door), 205) << "inside, he may not go out";
    door.SpecialAutorisation(brannock, false);
    EXPECT_EQ(mEngine.ChooseMousePointerForDoor(mInput, &door), 206);

    // A selected character inside the building knows who is there.
    KRDoor* buildingDoor = BuildingDoor();
    // Someone inside needs no listening: a single call gives the answer, 157 for an empty building
    // and 156 once the villain has entered.
    pellam->mpSprite->mpSector = Building();
    Select({pellam});
    EXPECT_EQ(mEngine.ChooseMousePointerForDoor(mInput, buildingDoor), 157) << "empty";
    auto* villain = new EngineTestActor<KRElementActorHuman>(KRelementTypeVillain);
    mEngine.marrayElements.InsertLast(villain);
    Building()->Enter(villain);
    EXPECT_EQ(mEngine.ChooseMousePointerForDoor(mInput, buildingDoor), 156);
    // The lock now comes into play as well. For Pellam it hides who is inside, while Brannock gets
    // 173, a pointer of its own for a locked door with that villain behind it.
    buildingDoor->mbLockedForSquad = 1;
    EXPECT_EQ(mEngine.ChooseMousePointerForDoor(mInput, buildingDoor), 141) << "Pellam sees the lock first";
    brannock->mpSprite->mpSector = Building();
    Select({brannock});
    EXPECT_EQ(mEngine.ChooseMousePointerForDoor(mInput, buildingDoor), 173);
}

TEST_F(KREngineInputMouseTest, TheVirginClickSelectsTheCharacterUnderTheCursor) {
    KRElementActorPC* pellam = Pellam();
    auto* brannock = Brannock();
    brannock->mbFocusable = true;
    brannock->mFocusMode = KRfocusSelect;
    // Value 0x02 is the right button and 0x01 the left. The handler must refuse the right click
    // although Brannock is under the cursor.
    mInput.muwClicks = 0x02;
    EXPECT_FALSE(mEngine.ManageInputProcessLeftVirginClick(mInput, {50, 250})) << "a right click";
    mInput.muwClicks = 0x01;
    EXPECT_TRUE(mEngine.ManageInputProcessLeftVirginClick(mInput, {50, 250}));
    EXPECT_EQ(Selection(), std::vector<KRElementActorPC*>{brannock});
    EXPECT_EQ(mEngine.mpLastSelected, brannock);
    // With the modifier the character joins whoever is selected.
    Select({pellam});
    // Brannock is added behind Pellam, so the one already selected stays first in the list.
    mInput.mubModifier = 1;
    EXPECT_TRUE(mEngine.ManageInputProcessLeftVirginClick(mInput, {50, 250}));
    EXPECT_EQ(Selection(), (std::vector<KRElementActorPC*>{pellam, brannock}));
    brannock->mbFocusable = false;
    // With nobody under the cursor the handler returns false, which leaves the click for others to
    // handle.
    EXPECT_FALSE(mEngine.ManageInputProcessLeftVirginClick(mInput, {50, 250}));
}

TEST_F(KREngineInputMouseTest, AClickOnACharacterAddsOrReplacesAndRestoresItsAction) {
    auto* pellam = Pellam();
    auto* brannock = Brannock();
    brannock->mbFocusable = true;
    brannock->mFocusMode = KRfocusSelect;
    // The action that comes back when he is selected alone. The current action is set to 9 below,
    // so that 7 can only be his.
    brannock->SetSavedAction(7);
    mInput.muwClicks = 0x01;
    mInput.mubRecording = 1;

    Select({pellam});
    mEngine.muwCurrentAction = 9;
    mInput.mubModifier = 1;
    // The handler returns false even though it changed the selection, unlike the virgin click,
    // which returns true when it selects someone.
    EXPECT_FALSE(mEngine.ManageInputProcessLeftSimpleClick(mInput, {50, 250}));
    EXPECT_EQ(Selection(), (std::vector<KRElementActorPC*>{pellam, brannock}));
    EXPECT_EQ(mEngine.mbMultiSelection, 1);
    EXPECT_EQ(mInput.mubRecording, 0);
    EXPECT_EQ(brannock->mLines, std::vector<uint16_t>{0}) << "he answers";
    EXPECT_EQ(mEngine.mpLastSelected, brannock);

    Select({pellam});
    // Set by hand so that the click has something to clear: replacing the selection with one
    // character must also end the multi-selection.
    mEngine.mbMultiSelection = 1;
    mInput.mubModifier = 0;
    EXPECT_FALSE(mEngine.ManageInputProcessLeftSimpleClick(mInput, {50, 250}));
    EXPECT_EQ(Selection(), std::vector<KRElementActorPC*>{brannock});
    EXPECT_EQ(mEngine.mbMultiSelection, 0);
    EXPECT_EQ(mEngine.muwCurrentAction, 7) << "his remembered action";

    // Nothing happens while multi-selection is not allowed.
    Select({pellam});
    // The modifier is off here, so the switch blocks a plain replacing click too and not just the
    // adding of characters.
    mEngine.mbMultiSelectAllowed = 0;
    EXPECT_FALSE(mEngine.ManageInputProcessLeftSimpleClick(mInput, {50, 250}));
    EXPECT_EQ(Selection(), std::vector<KRElementActorPC*>{pellam});
}

TEST_F(KREngineInputMouseTest, AClickOnSomethingToUseClearsTheActionAndClicksForEverySelectedCharacter) {
    auto* pellam = Pellam();
    auto* tobin = Tobin();
    auto* used = new Usable;
    mEngine.marrayElements.InsertLast(used);
    // The object is never given a position. This flag alone places it under the cursor, wherever
    // the click is.
    used->mbFocusable = true;
    used->mFocusMode = KRfocusClick;
    Body(pellam);
    Body(tobin);
    Select({pellam, tobin});
    // The hit armed, then put aside with the suspend key held.
    mInput.muwAction = 3;
    mInput.mubSuspendAction = 1;
    // A frame without a click comes first, so that the suspended action moves from current to
    // saved. The click then has to clear it in two places, the input and the saved action.
    Frame({80, 80});
    ASSERT_EQ(mEngine.muwSavedAction, 3);
    ASSERT_EQ(mEngine.muwCurrentAction, 0);
    Frame({80, 80}, 0x01);
    EXPECT_EQ(mInput.muwAction, 0);
    EXPECT_EQ(mEngine.muwSavedAction, 0);
    EXPECT_EQ(Selection(), (std::vector<KRElementActorPC*>{pellam, tobin})) << "the selection stays";
    // One click reaches the object once for each selected character, in the order of the
    // selection.
    EXPECT_EQ(used->mClickers, (std::vector<KRElement*>{pellam, tobin}));
    EXPECT_TRUE(mEngine.mGroundMark.mlistMarks.IsEmpty()) << "nobody walks";

    // A horse takes one rider: with two selected it is passed over, and
    // the click is the ground's.
    used->mulType = KRelementTypeHorse;
    mInput.muwAction = 3;
    // Enough time for the next click to count as a single one again.
    gNow += 1000;
    Frame({80, 80});
    ASSERT_EQ(mEngine.muwSavedAction, 3);
    Frame({80, 80}, 0x01);
    EXPECT_EQ(mInput.muwAction, 3) << "the action stays";
    // Still 2, so the horse was not clicked by either of them.
    EXPECT_EQ(used->mClickers.size(), 2u);
    EXPECT_FALSE(mEngine.mGroundMark.mlistMarks.IsEmpty()) << "the group walks there";

    // A double click goes to everything usable under the cursor, for the
    // leader alone, after its first click went for everybody.
    used->mulType = KRelementTypeCivilian;
    gNow += 1000;
    Frame({80, 80});
    Frame({80, 80}, 0x01);
    // The single click adds one for each of the two selected, from 2 to 4. The double click that
    // follows adds just one more, for Pellam, who is first in the selection.
    EXPECT_EQ(used->mClickers.size(), 4u);
    Frame({80, 80}, 0x01);
    EXPECT_EQ(used->mClickers.size(), 5u);
    EXPECT_EQ(used->mClickers.back(), pellam);
}

// Lirae alone, waiting for her animal out on an errand, calls it back: the
// animal stops and turns home, and she stays selected. Waiting for
// nothing, the click deselects her as anybody.
TEST_F(KREngineInputMouseTest, ARightClickOnLiraeWaitingForHerAnimalCallsItBack) {
    auto* lirae = Add<KRLirae>({100, 50});
    mEngine.mpLirae = lirae;
    auto* animal = new KRElementActorAnimal(KRElementActorAnimal::kCompanion);
    mEngine.marrayElements.InsertLast(animal);
    animal->mpSprite->SetPositionMap(QLGeoPoint2D(300, 50));
    animal->mpSprite->ComputePositionAll();
    lirae->SetAnimal(animal);
    // Together these two flags describe the errand: Lirae does not have the animal with her, and
    // it is in play on the map.
    lirae->mbHasAnimal = 0;
    animal->mbInPlay = 1;
    // Animation 1 is what makes her count as waiting. The second half sets it to 0 with the animal
    // still out, and the same click then deselects her.
    lirae->mpSprite->mulAnimation = 1;
    Select({lirae});
    mInput.muwClicks = 0x02;
    EXPECT_TRUE(mEngine.ManageInputProcessRightClick(mInput, {10, 10}));
    EXPECT_EQ(Selection(), std::vector<KRElementActorPC*>{lirae});
    EXPECT_EQ(animal->mbFleeing, 1) << "called home";

    // Cleared by hand, since the first click set it and the last check has to show that the second
    // one does not.
    animal->mbFleeing = 0;
    lirae->mpSprite->mulAnimation = 0;
    EXPECT_TRUE(mEngine.ManageInputProcessRightClick(mInput, {10, 10}));
    EXPECT_TRUE(Selection().empty());
    EXPECT_EQ(animal->mbFleeing, 0);
}

TEST_F(KREngineInputMouseTest, ARightClickStopsWhoMovesElseDeselectsEverybody) {
    auto* pellam = Pellam({100, 50});
    auto* tobin = Tobin({60, 250});
    Select({pellam, tobin});
    mInput.muwClicks = 0x02;
    EXPECT_TRUE(mEngine.ManageInputProcessRightClick(mInput, {10, 10}));
    EXPECT_TRUE(Selection().empty()) << "nothing moving, nothing special";

    // Someone moving is stopped, and the selection stays.
    Select({pellam, tobin});
    // A goal other than the place where he stands makes Pellam count as moving. One mover is
    // enough to keep the whole selection, with Tobin in it.
    pellam->mpSprite->mGoalMap = QLGeoPoint2D(200, 50);
    EXPECT_TRUE(mEngine.ManageInputProcessRightClick(mInput, {10, 10}));
    EXPECT_EQ(Selection().size(), 2u);

    // Standing in a special posture: the one-element way out of it.
    pellam->mpSprite->mGoalMap = QLGeoPoint2D(0, 0);
    struct Case {
        uint32_t posture;
        std::vector<uint32_t> launched;
    };
    // Posture 11 is left with command 80 and 12 with command 97, and Tobin stays selected. For 13
    // nothing is launched, and the click falls through to deselecting him.
    for (const Case& c : {Case{11, {80}}, Case{12, {97}}, Case{13, {}}}) {
        // Elements from the round before would still be waiting, so the list is emptied to leave
        // only what this click launches.
        mManager.mlstToGo.Destroy();
        Select({tobin});
        tobin->mpSprite->mulPosture = c.posture;
        EXPECT_TRUE(mEngine.ManageInputProcessRightClick(mInput, {10, 10}));
        EXPECT_EQ(Launched(), c.launched) << c.posture;
        EXPECT_EQ(Selection().size(), c.launched.empty() ? 0u : 1u) << c.posture << ": only Quintaro leaves a gun so";
    }
    mManager.mlstToGo.Destroy();

    // While recording the click only ends the recording; climbers lose
    // their actions.
    Select({tobin});
    tobin->mpSprite->mulPosture = 4;
    // Set to available first, so that the 0 afterwards is the work of the click. Posture 4 is the
    // climbing one.
    tobin->marrayActionAvailable[2] = 1;
    mInput.mubRecording = 1;
    EXPECT_TRUE(mEngine.ManageInputProcessRightClick(mInput, {10, 10}));
    EXPECT_EQ(mInput.mubRecording, 0);
    EXPECT_EQ(tobin->marrayActionAvailable[2], 0);
    EXPECT_EQ(Selection().size(), 1u);
}

TEST_F(KREngineInputMouseTest, ARightClickLetsARidersFollowingHorseGo) {
    auto* pellam = Pellam({100, 50});
    auto* horse = new KRElementActorHorse;
    mEngine.marrayElements.InsertLast(horse);
    auto* follower = new KRElementActorHorse;
    mEngine.marrayElements.InsertLast(follower);
    pellam->SitOnHorse(horse);
    // Setting the follower ties it up, which the next line confirms, so the later check on the
    // same flag shows a real change.
    horse->SetFollower(follower);
    ASSERT_EQ(follower->mbTiedUp, 1);
    Select({pellam});
    mInput.muwClicks = 0x02;
    EXPECT_TRUE(mEngine.ManageInputProcessRightClick(mInput, {10, 10}));
    EXPECT_EQ(horse->mpFollower, nullptr);
    EXPECT_EQ(follower->mbTiedUp, 0) << "the follower is free again";
    // Each right click does one thing: this one frees the follower and goes no further, and only
    // the next one deselects.
    EXPECT_EQ(Selection().size(), 1u) << "letting the follower go was the click";
    // With no follower left, the click deselects as for anyone standing.
    EXPECT_TRUE(mEngine.ManageInputProcessRightClick(mInput, {10, 10}));
    EXPECT_TRUE(Selection().empty());
}

TEST_F(KREngineInputMouseTest, ADoubleClickOnTheGroundOnlyMakesTheSelectionRun) {
    auto* pellam = Pellam();
    Select({pellam});
    pellam->mpSprite->mulPosture = 1;  // crouching: running shows in the idle animation
    // The group move needs a body to find a place for him; without this the first click could not
    // be counted on to walk.
    Body(pellam);
    Frame({80, 80});
    Frame({80, 80}, 0x01);
    ASSERT_EQ(mEngine.mGroundMark.mlistMarks.Count(), 1) << "the first click walks";
    EXPECT_NE(pellam->meIdleAnimation, 19u);
    Frame({80, 80}, 0x01);
    EXPECT_EQ(pellam->meIdleAnimation, 19u);
    // Still the mark of the first click. The second click only changes the gait of the walk
    // already ordered.
    EXPECT_EQ(mEngine.mGroundMark.mlistMarks.Count(), 1) << "no new move";
    EXPECT_TRUE(Launched().empty());

    // Off every sector neither click goes anywhere.
    pellam->meIdleAnimation = 0;
    // Both the idle animation and the clock are set back, so the next two clicks form a new pair
    // and any sign of running would come from them.
    gNow += 1000;
    Frame({480, 400});
    Frame({480, 400}, 0x01);
    Frame({480, 400}, 0x01);
    EXPECT_EQ(pellam->meIdleAnimation, 0u);
    // The one mark is still that of the first half, so neither click off the sectors has added
    // any.
    EXPECT_EQ(mEngine.mGroundMark.mlistMarks.Count(), 1);
}

TEST_F(KREngineInputMouseTest, TheTeleportMovesTheSelectionKeepingItsShape) {
    auto* pellam = Pellam({100, 50});
    auto* tobin = Tobin({110, 70});
    Select({pellam, tobin});
    // Without the teleport flag the handler refuses and nobody is moved.
    EXPECT_FALSE(mEngine.ManageInputProcessTeleport(mInput, {200, 200}));
    mInput.mubTeleport = 1;
    EXPECT_TRUE(mEngine.ManageInputProcessTeleport(mInput, {200, 200}));
    // The teleport is carried out as it is launched.
    EXPECT_EQ(pellam->mpSprite->mPositionMap, QLGeoPoint2D(200, 200));
    EXPECT_EQ(tobin->mpSprite->mPositionMap, QLGeoPoint2D(210, 220));
    EXPECT_EQ(tobin->mLines, (std::vector<uint16_t>{4, 4})) << "everybody speaks after each";
}

TEST_F(KREngineInputMouseTest, TheViewModePlacesHidesAndChoosesTheBeacon) {
    mInput.mubViewMode = 1;
    // The latch makes the view mode last for a single click: placing the beacon clears both flags,
    // so the mode has to be switched on again below.
    mInput.mubViewModeLatch = 1;
    mInput.muwClicks = 0x01;
    mEngine.ManageInputView(mInput, {400, 100});
    EXPECT_TRUE(mEngine.mBeacon.IsActive());
    const QLGeoVector3D& at = mEngine.mBeacon.GetPosition();
    EXPECT_EQ(at.x, 400.0f);
    EXPECT_EQ(at.y, 100.0f);
    EXPECT_EQ(at.z, 0.0f) << "no roof: on the ground";
    EXPECT_EQ(mInput.mubViewMode, 0) << "the latch ends the mode";
    EXPECT_EQ(mInput.mubViewModeLatch, 0);
    EXPECT_EQ(mEngine.mbBeaconHighlight, 1) << "the cursor is on it";

    mInput.mubViewMode = 1;
    // The left click is still set from before. Clicking where there is no sector takes the beacon
    // away instead of moving it.
    mEngine.ManageInputView(mInput, {480, 400});
    EXPECT_FALSE(mEngine.mBeacon.IsActive()) << "no sector";

    // Hovering makes the first watch candidate of the list the target; a
    // right click chooses it.
    auto* first = new EngineTestActor<KRElementActorHuman>(KRelementTypeVillain);
    auto* second = new EngineTestActor<KRElementActorHuman>(KRelementTypeVillain);
    // Neither gets a position; being focusable puts both under the cursor at once, so only their
    // order in the element list decides.
    for (auto* npc : {first, second}) {
        mEngine.marrayElements.InsertLast(npc);
        npc->mbFocusable = true;
        npc->mFocusMode = KRfocusWatch;
    }
    mInput.muwClicks = 0;
    mEngine.ManageInputView(mInput, {100, 100});
    EXPECT_EQ(mEngine.mpBeaconTarget, first);
    mInput.muwClicks = 0x02;
    mEngine.ManageInputView(mInput, {100, 100});
    EXPECT_EQ(mEngine.mpWatchCandidate, first);
    // Choosing moves the villain from target to candidate, so he is not held as both.
    EXPECT_EQ(mEngine.mpBeaconTarget, nullptr);
    EXPECT_EQ(mEngine.mbBeaconCandidateChosen, 1);
    // Only the chosen one leaves. The second villain is still under the cursor, but he does not
    // keep the choice alive.
    first->mbFocusable = false;
    mInput.muwClicks = 0;
    mEngine.ManageInputView(mInput, {100, 100});
    EXPECT_EQ(mEngine.mbBeaconCandidateChosen, 0) << "the chosen one left the cursor";
}

TEST_F(KREngineInputMouseTest, TheShootingGaugeIsTheBestLevelOfTheSelection) {
    auto* pellam = Pellam();
    auto* tobin = Tobin();
    Select({pellam, tobin});
    pellam->mLevel = 40;
    tobin->mLevel = 65;
    mEngine.muwCurrentAction = 1;
    EXPECT_TRUE(mEngine.PerformOrientation(mInput, {200, 200}));
    EXPECT_EQ(mEngine.muwThrowGauge, 65);
    mInput.mubOverDisplay = 1;
    // A fresh calculation would now give 40, Pellam's level. The gauge staying at 65 shows that it
    // was not worked out again.
    tobin->mLevel = 10;
    mEngine.PerformOrientation(mInput, {200, 200});
    EXPECT_EQ(mEngine.muwThrowGauge, 65) << "not over the display";
    mInput.mubOverDisplay = 0;
    mInput.mubRecording = 1;
    EXPECT_FALSE(mEngine.PerformOrientation(mInput, {200, 200}));
    mInput.mubRecording = 0;
    mEngine.muwCurrentAction = 0;
    mEngine.muwMousePointer = 110;
    // With no action and the plain walking pointer nobody is turned to the cursor, and the handler
    // reports that with false.
    EXPECT_FALSE(mEngine.PerformOrientation(mInput, {200, 200})) << "moving, with the plain pointer";
}

// Tobin alone and his gunpowder trail: the pointer over a mark, the click
// that sends him to light it, and while he lays it his powder walk and the
// right click that stops it.
class TobinTrailMouseTest : public KREngineInputMouseTest {
protected:
    TobinTrailMouseTest() {
        // The creator has to be registered before Make, which builds the object through it. The
        // registry is shared by all tests, so the destructor empties it again.
        KRPowderMark::RegisterEngineCreator();
        mEngine.mpPowderMark.Make();
        // The cast gives null if another class was made, which the test checks before it uses the
        // trail.
        mpTrail = dynamic_cast<KRPowderMark*>(mEngine.mpPowderMark.get());
    }
    ~TobinTrailMouseTest() override { KRManagerFactory::UnregisterAll(); }
    KRPowderMark* mpTrail = nullptr;
};

TEST_F(TobinTrailMouseTest, TobinAloneSeesTheTrailsPointerAndIsSentToLightIt) {
    auto* tobin = Tobin({60, 250});
    auto* pellam = Pellam();
    ASSERT_NE(mpTrail, nullptr);
    mpTrail->AddPowderMark(QLGeoPoint3D(90, 250, 0), tobin->mpSprite->mpSector, 0, true);
    // The point is read back from the stored mark, so the test aims at where the mark really is,
    // whatever adding it did to the coordinates.
    const QLGeoPoint2D mark = mpTrail->mlistMarks[0]->mPoint;
    struct Case {
        const char* who;
        std::vector<KRElementActorPC*> selection;
        uint8_t laying;
        bool trailPointer;
    };
    // The trail's pointer needs three things together: Tobin selected, nobody with him, and no
    // powder being laid. Each of the other cases breaks one of them.
    for (const Case& c : {Case{"Tobin", {tobin}, 0, true}, Case{"Tobin laying", {tobin}, 1, false},
                          Case{"Tobin and Pellam", {tobin, pellam}, 0, false}, Case{"Pellam", {pellam}, 0, false}}) {
        mEngine.mlistSelection.Destroy();
        for (KRElementActorPC* who : c.selection) mEngine.mlistSelection.InsertLast(who);
        tobin->mubLayingPowder = c.laying;
        EXPECT_EQ(Focus(mark) == 132, c.trailPointer) << c.who;
    }
    tobin->mubLayingPowder = 0;
    Select({tobin});
    mInput.muwClicks = 0x01;
    EXPECT_TRUE(mEngine.ManageInputProcessLeftSimpleClick(mInput, mark));
    ASSERT_FALSE(mManager.mlstSequences.IsEmpty());
    // The newest sequence is the one this click launched, and its last element is what he does on
    // arriving.
    const KRSequence& walk = *mManager.mlstSequences[mManager.mlstSequences.Count() - 1];
    const KRSequenceElement& light = *walk.mlstElements[walk.mlstElements.Count() - 1];
    EXPECT_EQ(light.meCommand, 105u) << "he walks there and lights it";
    EXPECT_EQ(light.mulValue, 0u) << "the mark's index";
    EXPECT_EQ(light.mpSubject, tobin);
}

TEST_F(TobinTrailMouseTest, WhileLayingHisClicksWalkOnWithPowderAndTheRightClickStopsIt) {
    auto* tobin = Tobin({60, 250});
    Body(tobin);
    Select({tobin});
    tobin->mubLayingPowder = 1;
    // The clicks are his, not the plain ones: each walks him on laying
    // powder (the single click with his line), none makes him run.
    Frame({80, 80});
    Frame({80, 80}, 0x01);
    EXPECT_EQ(mEngine.mGroundMark.mlistMarks.Count(), 1);
    EXPECT_EQ(std::count(tobin->mLines.begin(), tobin->mLines.end(), 1u), 1) << "the single click's line";
    EXPECT_NE(tobin->meIdleAnimation, 19u);
    // Remembers how many lines he has spoken so far, so the count after the double click covers
    // only the new ones.
    const size_t lines = tobin->mLines.size();
    Frame({80, 80}, 0x01);
    // For others a double click adds no mark and only makes them run. Here it is a second walk, so
    // a second mark appears.
    EXPECT_EQ(mEngine.mGroundMark.mlistMarks.Count(), 2) << "the double click walks on too";
    EXPECT_NE(tobin->meIdleAnimation, 19u) << "not made to run";
    EXPECT_EQ(std::count(tobin->mLines.begin() + static_cast<long>(lines), tobin->mLines.end(), 1u), 0)
        << "no line for the double click";
    EXPECT_EQ(tobin->mubLayingPowder, 1);

    tobin->mpSprite->muwDirection = 3;
    tobin->mpSprite->muwDesiredDirection = 5;
    Frame({80, 80}, 0x02);
    EXPECT_EQ(tobin->mubLayingPowder, 0);
    // Stopping adds 8 to both directions, 3 to 11 and 5 to 13, so the difference between the
    // facing and the desired one stays 2.
    EXPECT_EQ(tobin->mpSprite->muwDirection, 11);
    EXPECT_EQ(tobin->mpSprite->muwDesiredDirection, 13);
    EXPECT_EQ(Selection(), std::vector<KRElementActorPC*>{tobin}) << "he stays selected";
}

}  // namespace
