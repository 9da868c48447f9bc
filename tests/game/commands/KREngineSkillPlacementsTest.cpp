// The placement skills' handlers: the walk and the placing launched, or
// recorded with the marker (the tequila staying armed); the watch's two
// clicks and its duration; the keg only on the ground a patch may open,
// where it leads the powder trail.
#include "SkillHandlerTest.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRPowderMark.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRSectorMotionArea.h"

namespace {

using Handler = int (KREngine::*)(KRrawInput&, const QLGeoPoint2D&);

class PlacementSkills : public SkillHandlerTest {
protected:
    PlacementSkills() {
        KRPowderMark::RegisterEngineCreator();
        mpEngine->mpPowderMark.Make();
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
        mpEngine->mwFocusedSector = mpGround->mswNumber;
        mpEngine->muwCursorLayer = 0;
        mpKeg = new KRElementObject;
        mpKeg->SetObjectType(5);
        mpKeg->mbInPlay = 0;
        mpEngine->marrayElements.InsertLast(mpKeg);
        mpTobin->mpTNT = mpKeg;
        mpTobin->mubHasTNT = 1;
    }
    void Arm(uint16_t action) {
        mpEngine->muwCurrentAction = action;
        mRecord.muwAction = action;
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
        Handler handler;
        KRElementActorPC* character;
        uint32_t command;
        uint16_t marker;
        bool staysArmed;
    } cases[] = {
        {"scarecrow", KRactionScareCrow, &KREngine::ManageInputActionScareCrow, mpPellam, 120, 9, false},
        {"tequila", KRactionTequila, &KREngine::ManageInputActionTequila, mpQuintaro, 127, 0, true},
        {"snake", KRactionSnake, &KREngine::ManageInputActionSnake, mpTobin, 100, 20, false},
    };
    KREngine& engine = *mpEngine;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arm(c.action);
        mRecord.mubRecording = 0;
        const QLGeoPoint2D spot(c.character->mpSprite->mPositionMap.x + 20, 250);
        (engine.*c.handler)(mRecord, spot);
        ASSERT_EQ(Launched().size(), 1u);
        EXPECT_EQ(LastCommand(), c.command);
        EXPECT_EQ(LastElement().mpSubject, c.character);
        EXPECT_EQ(engine.muwCurrentAction, c.action) << "a launched placement stays armed";

        mRecord.mubRecording = 1;
        engine.mTitbits.mlistTitbits.Destroy();
        (engine.*c.handler)(mRecord, spot);
        EXPECT_TRUE(Launched().empty());
        ASSERT_NE(c.character->mpQuickActionSequence, nullptr);
        EXPECT_EQ(c.character->mpQuickActionSequence->mlstElements[0]->meCommand, 81u);
        ASSERT_NE(c.character->mpPostQuickSeekSequence, nullptr);
        EXPECT_EQ(c.character->mpPostQuickSeekSequence->mlstElements[0]->meCommand, c.command);
        EXPECT_EQ(Markers(), std::vector<uint16_t>{c.marker});
        EXPECT_EQ(mRecord.mubRecording, 0);
        EXPECT_EQ(engine.muwCurrentAction == c.action, c.staysArmed);
    }
    // Off every sector nothing happens.
    Arm(KRactionScareCrow);
    engine.mwFocusedSector = -1;
    mRecord.mubRecording = 0;
    engine.ManageInputActionScareCrow(mRecord, {280, 250});
    EXPECT_TRUE(Launched().empty());
}

TEST_F(PlacementSkills, TheWatchIsSetAtTheSecondClickWithItsChosenDuration) {
    struct Case {
        int16_t step;
        uint32_t duration;
    };
    KREngine& engine = *mpEngine;
    for (const Case c : {Case{0, 1}, Case{1, 125}, Case{6, 750}}) {
        Arm(KRactionWatch);
        engine.mbWatchAim = 0;
        engine.ManageInputActionWatch(mRecord, {240, 250});
        ASSERT_EQ(engine.mbWatchAim, 1) << c.step;
        EXPECT_EQ(mRecord.mubWatchMode, 1);
        ASSERT_EQ(Launched().size(), 1u) << "he walks to the place";
        engine.mwWatchStep = c.step;
        engine.ManageInputActionWatch(mRecord, {240, 250});
        EXPECT_EQ(engine.mbWatchAim, 0);
        EXPECT_EQ(mRecord.mubWatchMode, 0);
        ASSERT_EQ(Launched().size(), 1u);
        EXPECT_EQ(LastCommand(), 90u);
        EXPECT_EQ(LastElement().mulValue, c.duration) << c.step;
        EXPECT_EQ(LastElement().muwParameter1, c.duration) << c.step;
    }
}

TEST_F(PlacementSkills, TheKegGoesOnlyWhereAPatchMayOpenAndThenLeadsTheTrail) {
    KREngine& engine = *mpEngine;
    auto* trail = dynamic_cast<KRPowderMark*>(engine.mpPowderMark.get());
    ASSERT_NE(trail, nullptr);
    Arm(KRactionTNT);
    struct Case {
        const char* name;
        QLGeoPoint2D point;
    };
    // Inside its box but beside the triangle, on the flagged square, off
    // every patch: nothing.
    for (const Case& c : {Case{"beside", {190, 190}}, Case{"flagged", {340, 140}}, Case{"off", {450, 350}}}) {
        engine.ManageInputActionTNT(mRecord, c.point);
        EXPECT_TRUE(Launched().empty()) << c.name;
        EXPECT_EQ(trail->mpSourceObject, nullptr) << c.name;
    }
    // On the triangle's slanted edge the polygon decides.
    const QLGeoPoint2D edge(150, 150);
    const bool inside = mpPatch->IsInside_p(edge);
    engine.ManageInputActionTNT(mRecord, edge);
    EXPECT_EQ(Launched().size(), inside ? 1u : 0u);
    engine.ManageInputActionTNT(mRecord, {120, 120});
    ASSERT_EQ(Launched().size(), 1u);
    EXPECT_EQ(LastCommand(), 103u);
    EXPECT_EQ(trail->mpSourceObject, mpKeg) << "his keg leads the trail";

    // Without his keg there is nothing to set down.
    trail->mpSourceObject = nullptr;
    mpTobin->mpTNT = nullptr;
    engine.ManageInputActionTNT(mRecord, {120, 120});
    EXPECT_TRUE(Launched().empty());
    mpTobin->mpTNT = mpKeg;
}

}  // namespace
