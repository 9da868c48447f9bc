// The placement skills played through the frame's input evaluation: armed
// as the display arms them, the pointer moved over the ground and a
// click, which walks the character there and places its thing, or records
// that with the marker (the tequila staying armed); the sector under the
// pointer is the pointer step's. The watch's two clicks and its duration;
// the keg only on the ground a patch may open, where it leads the powder
// trail.
#include "SkillHandlerTest.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRPowderMark.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRSectorMotionArea.h"

namespace {

int64_t gPlacementNow = 0;

class PlacementSkills : public SkillHandlerTest {
protected:
    PlacementSkills() {
        KRPowderMark::RegisterEngineCreator();
        mpEngine->mpPowderMark.Make();
        mpEngine->mpfnNow = [] { return gPlacementNow; };
        mpEngine->mpointView = QLGeoPoint2D(0.0f, 0.0f);
        mpEngine->mfZoom = 1.0f;
        gPlacementNow = 100000;
        mpGround = GridTest::Rect<KRSectorMotionArea>(GridTest::kMotionArea, 0, 0, 510, 410);
        EXPECT_TRUE(mGrid.AddSector(mpGround, 0, true));
        // Ground a patch may open: a triangle, and a square flagged as
        // not for the keg.
        mpPatch = GridTest::Make<KRSector>(KRsectorTypePatch, {{100, 100}, {200, 100}, {100, 200}});
        EXPECT_TRUE(mGrid.AddSector(mpPatch, 0, true));
        EXPECT_TRUE(mGrid.AddSector(
            GridTest::Rect<KRSector>(KRsectorTypePatch | KRsectorTypeExtra, 300, 100, 380, 180), 0, true));
        EXPECT_TRUE(mGrid.Finalize());
        for (KRElementActorPC* c : {static_cast<KRElementActorPC*>(mpBrannock), static_cast<KRElementActorPC*>(mpPellam),
                                    static_cast<KRElementActorPC*>(mpTobin), static_cast<KRElementActorPC*>(mpQuintaro)}) {
            c->mpSprite->mpSector = mpGround;
            c->mpSprite->mMoveBox = QLGeoBoundingBox2D(-4, -4, 4, 4);
        }
        // Nothing armed yet; each character carries what his skill sets down.
        mpEngine->muwCurrentAction = KRactionNone;
        mRecord.muwAction = KRactionNone;
        mRecord.muwClicks = 0;
        mpKeg = Item(KRElementObject::kTypeKeg);
        mpTobin->mpTNT = mpKeg;
        mpTobin->mubHasTNT = 1;
        mpTobin->mpSnake = Item(KRElementObject::kTypeSnake);
        mpTobin->mubHasSnake = 1;
        mpPellam->mpScarecrow = Item(KRElementObject::kTypeScarecrow);
        mpPellam->mbHasScarecrow = 1;
        mpQuintaro->mswBottleCount = 3;
        auto* watch = Item(KRElementObject::kTypeWatch);
        mpBrannock->mpWatch = watch;
        mpBrannock->mubHasWatch = 1;
    }
    KRElementObject* Item(uint16_t type) {
        auto* item = new KRElementObject;
        item->SetObjectType(type);
        item->mbInPlay = 0;
        mpEngine->marrayElements.InsertLast(item);
        return item;
    }
    // One frame of input, the pointer at a map point (the view's origin is
    // the map's), a second after the last click so that no two make a
    // double click.
    void Frame(QLGeoPoint2D at, uint16_t clicks = 0) {
        gPlacementNow += clicks != 0 ? 1000 : 20;
        mRecord.mCursor = at;
        mRecord.muwClicks = clicks;
        mpEngine->PerformEvaluateInput(mRecord);
    }
    // The character alone selected and his skill armed, as the display arms
    // it, with the pointer elsewhere; then the pointer moved over the spot
    // and a click, and the frame after.
    void ArmAndClick(KRElementActorPC* character, uint16_t action, QLGeoPoint2D at, bool recording = false) {
        Select({character});
        mRecord.muwAction = action;
        mRecord.mubRecording = recording ? 1 : 0;
        Frame(QLGeoPoint2D(at.x + 40.0f, at.y + 30.0f));
        Frame(at);
        Frame(at, KRrawInput::kClickLeft);
        Frame(at);
    }
    uint32_t LastCommand() const {
        const KRSequence& sequence = LastLaunched();
        return sequence.mlstElements[sequence.mlstElements.Count() - 1]->meCommand;
    }
    const KRSequenceElement& LastElement() const {
        const KRSequence& sequence = LastLaunched();
        return *sequence.mlstElements[sequence.mlstElements.Count() - 1];
    }

    KRSectorMotionArea* mpGround = nullptr;  // the grid's
    KRSector* mpPatch = nullptr;             // the grid's
    KRElementObject* mpKeg = nullptr;        // the engine's
};

TEST_F(PlacementSkills, APlacementWalksThereAndPlacesOrIsRecordedWithItsMarker) {
    struct Case {
        const char* name;
        uint16_t action;
        KRElementActorPC* character;
        uint32_t command;
        uint16_t marker;
        uint16_t pointer;
        bool staysArmed;
    } cases[] = {
        {"scarecrow", KRactionScareCrow, mpPellam, 120, 9, 136, false},
        {"tequila", KRactionTequila, mpQuintaro, 127, 0, 145, true},
        {"snake", KRactionSnake, mpTobin, 100, 20, 126, false},
    };
    KREngine& engine = *mpEngine;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QLGeoPoint2D spot(c.character->mpSprite->mPositionMap.x + 20, 250);
        ArmAndClick(c.character, c.action, spot);
        EXPECT_EQ(engine.muwMousePointer, c.pointer);
        EXPECT_EQ(engine.mwFocusedSector, mpGround->mswNumber) << "the pointer step's sector";
        ASSERT_EQ(Launched().size(), 1u);
        EXPECT_EQ(LastCommand(), c.command);
        EXPECT_EQ(LastElement().mpSubject, c.character);
        EXPECT_EQ(engine.muwCurrentAction, c.action) << "a launched placement stays armed";

        engine.mTitbits.mlistTitbits.Destroy();
        ArmAndClick(c.character, c.action, spot, true);
        EXPECT_TRUE(Launched().empty());
        ASSERT_NE(c.character->mpQuickActionSequence, nullptr);
        EXPECT_EQ(c.character->mpQuickActionSequence->mlstElements[0]->meCommand, 81u);
        ASSERT_NE(c.character->mpPostQuickSeekSequence, nullptr);
        EXPECT_EQ(c.character->mpPostQuickSeekSequence->mlstElements[0]->meCommand, c.command);
        EXPECT_EQ(Markers(), std::vector<uint16_t>{c.marker});
        EXPECT_EQ(mRecord.mubRecording, 0);
        EXPECT_EQ(engine.muwCurrentAction == c.action, c.staysArmed);
    }
    // Off every sector the pointer says no and a click does nothing.
    ArmAndClick(mpPellam, KRactionScareCrow, {280, 450});
    EXPECT_EQ(engine.muwMousePointer, 137);
    EXPECT_EQ(engine.mwFocusedSector, -1);
    EXPECT_TRUE(Launched().empty());
}

TEST_F(PlacementSkills, TheWatchIsSetAtTheSecondClickWithTheDurationTheWheelChose) {
    struct Case {
        int forward, back;
        uint32_t duration;
    };
    KREngine& engine = *mpEngine;
    const QLGeoPoint2D spot(240, 250);
    // Armed at step 1; the wheel turned back once, not at all, and past the
    // last step.
    for (const Case c : {Case{0, 1, 1}, Case{0, 0, 125}, Case{7, 0, 750}}) {
        SCOPED_TRACE(testing::Message() << c.forward << " forward, " << c.back << " back");
        ArmAndClick(mpBrannock, KRactionWatch, spot);
        ASSERT_EQ(engine.mbWatchAim, 1);
        EXPECT_EQ(mRecord.mubWatchMode, 1);
        ASSERT_EQ(Launched().size(), 1u) << "he walks to the place";
        for (int i = 0; i < c.forward + c.back; ++i) {
            mRecord.mubWheelForward = i < c.forward ? 1 : 0;
            mRecord.mubWheelBack = i < c.forward ? 0 : 1;
            Frame(spot);
        }
        mRecord.mubWheelForward = mRecord.mubWheelBack = 0;
        EXPECT_EQ(engine.muwMousePointer, 147 + c.duration / 125) << "the duration's pointer";
        Frame(spot, KRrawInput::kClickLeft);
        EXPECT_EQ(engine.mbWatchAim, 0);
        EXPECT_EQ(mRecord.mubWatchMode, 0);
        ASSERT_EQ(Launched().size(), 1u);
        EXPECT_EQ(LastCommand(), 90u);
        EXPECT_EQ(LastElement().mulValue, c.duration);
        EXPECT_EQ(LastElement().muwParameter1, c.duration);
        // A right click puts the watch away; the next arming starts at 1.
        Frame(spot, KRrawInput::kClickRight);
        EXPECT_EQ(engine.muwCurrentAction, KRactionNone);
    }
}

// The watch no longer his while it waits for its second click: on the
// next frame the mode ends and no longer waits, nor locks the mouse.
TEST_F(PlacementSkills, AWatchHeNoLongerCarriesEndsTheModeAndItsWait) {
    KREngine& engine = *mpEngine;
    ArmAndClick(mpBrannock, KRactionWatch, {240, 250});
    ASSERT_EQ(engine.mbWatchAim, 1);
    ASSERT_EQ(mRecord.mubWatchMode, 1);
    mpBrannock->mubHasWatch = 0;
    Frame({240, 250});
    EXPECT_EQ(engine.muwCurrentAction, KRactionNone);
    EXPECT_EQ(mRecord.muwAction, KRactionNone);
    EXPECT_EQ(engine.mbWatchAim, 0);
    EXPECT_EQ(mRecord.mubWatchMode, 0);
}

TEST_F(PlacementSkills, TheKegGoesOnlyWhereAPatchMayOpenAndThenLeadsTheTrail) {
    KREngine& engine = *mpEngine;
    auto* trail = dynamic_cast<KRPowderMark*>(engine.mpPowderMark.get());
    ASSERT_NE(trail, nullptr);
    struct Case {
        const char* name;
        QLGeoPoint2D point;
    };
    // Inside its box but beside the triangle, on the flagged square, off
    // every patch: the pointer says no and a click does nothing.
    for (const Case& c : {Case{"beside", {190, 190}}, Case{"flagged", {340, 140}}, Case{"off", {450, 350}}}) {
        ArmAndClick(mpTobin, KRactionTNT, c.point);
        EXPECT_EQ(engine.muwMousePointer, 119) << c.name;
        EXPECT_TRUE(Launched().empty()) << c.name;
        EXPECT_EQ(trail->mpSourceObject, nullptr) << c.name;
    }
    // On the triangle's slanted edge the polygon decides.
    const QLGeoPoint2D edge(150, 150);
    const bool inside = mpPatch->IsInside_p(edge);
    ArmAndClick(mpTobin, KRactionTNT, edge);
    EXPECT_EQ(Launched().size(), inside ? 1u : 0u);
    trail->mpSourceObject = nullptr;
    ArmAndClick(mpTobin, KRactionTNT, {120, 120});
    EXPECT_EQ(engine.muwMousePointer, 118);
    ASSERT_EQ(Launched().size(), 1u);
    EXPECT_EQ(LastCommand(), 103u);
    EXPECT_EQ(trail->mpSourceObject, mpKeg) << "his keg leads the trail";

    // Without his keg there is nothing to set down.
    trail->mpSourceObject = nullptr;
    mpTobin->mpTNT = nullptr;
    ArmAndClick(mpTobin, KRactionTNT, {120, 120});
    EXPECT_TRUE(Launched().empty());
    mpTobin->mpTNT = mpKeg;
}

}  // namespace
