// Ysolde's mirror skill: the recorded flash aimed at a trail mark, a
// villain or the ground; the live reflection's pointer in and out of a
// shadow, and a light held on a mark lighting the trail.
#include "SkillHandlerTest.h"
#include "game/characters/KRYsolde.h"
#include "game/objects/KRPowderMark.h"
#include "game/spatial/KRSectorShadow.h"
#include "spatial/GridTestSupport.h"

namespace {

class MirrorSkills : public SkillHandlerTest {
protected:
    MirrorSkills() {
        KRPowderMark::RegisterEngineCreator();
        mpEngine->mpPowderMark.Make();
        mpTrail = dynamic_cast<KRPowderMark*>(mpEngine->mpPowderMark.get());
        mpYsolde = Place(new Gunner<KRYsolde>, {200, 200, 0});
        mpYsolde->mpFastFindGrid = &mGrid;
        mpEngine->mpYsolde = mpYsolde;
        Select({mpYsolde});
        mpEngine->muwCurrentAction = KRactionMirror;
        mRecord.muwAction = KRactionMirror;
        mpVillain = Place(new SkillTarget, {500, 200, 0});
        mpVillain->mulType = KRelementTypeVillain;
        mpEngine->mlistNPC.InsertLast(mpVillain);
    }
    // The stored quick action's commands, and its flash.
    std::vector<uint32_t> Stored() const {
        std::vector<uint32_t> commands;
        if (mpYsolde->mpQuickActionSequence == nullptr) return commands;
        for (const KRSequenceElement* e : mpYsolde->mpQuickActionSequence->mlstElements)
            commands.push_back(e->meCommand);
        return commands;
    }
    const KRSequenceElement& Flash() const { return *mpYsolde->mpQuickActionSequence->mlstElements[1]; }

    KRPowderMark* mpTrail = nullptr;
    Gunner<KRYsolde>* mpYsolde = nullptr;
    SkillTarget* mpVillain = nullptr;
};

TEST_F(MirrorSkills, TheRecordedFlashAimsAtAMarkAVillainOrTheGround) {
    ASSERT_TRUE(mGrid.Finalize());
    mpTrail->AddPowderMark(QLGeoPoint3D(300, 250, 0), nullptr, 0, true);
    const QLGeoPoint2D mark = mpTrail->mlistMarks[0]->mPoint;

    // Not recording: a click does nothing.
    mRecord.mubRecording = 0;
    mpEngine->ManageInputActionMirror(mRecord, mark);
    EXPECT_TRUE(Stored().empty());

    mRecord.mubRecording = 1;
    mpEngine->ManageInputActionMirror(mRecord, mark);
    ASSERT_EQ(Stored(), (std::vector<uint32_t>{112, 114, 113}));
    EXPECT_EQ(Flash().muwParameter1, 40);
    EXPECT_EQ(Flash().muwParameter2, 0) << "the mark's index";
    EXPECT_EQ(Flash().mpTarget, nullptr);
    EXPECT_EQ(Markers(), std::vector<uint16_t>{37});
    EXPECT_EQ(mRecord.mubRecording, 0);

    mpVillain->mbFocusable = true;
    mRecord.mubRecording = 1;
    mpEngine->ManageInputActionMirror(mRecord, {500, 190});
    ASSERT_EQ(Stored(), (std::vector<uint32_t>{112, 114, 113}));
    EXPECT_EQ(Flash().mpTarget, mpVillain);
    EXPECT_EQ(Flash().muwParameter2, 0xFFFF);

    mpVillain->mbFocusable = false;
    mRecord.mubRecording = 1;
    mpEngine->ManageInputActionMirror(mRecord, {420, 120});
    EXPECT_EQ(Flash().mpTarget, nullptr);
    EXPECT_EQ(Flash().muwParameter2, 0xFFFF);
    EXPECT_EQ(Flash().mPoint, QLGeoPoint2D(420, 120)) << "the ground point";

    // A long press on a villain swallows the click and takes no drag; the
    // same villain again adds nothing.
    mpVillain->mbFocusable = true;
    mRecord.mubRecording = 1;
    mpEngine->mpDragTarget = nullptr;
    mpEngine->ManageInputActionMirrorDrag(mRecord, {500, 190});
    EXPECT_EQ(Flash().mpTarget, mpVillain);
    EXPECT_EQ(mpEngine->mbSwallowClick, 1);
    EXPECT_EQ(mpEngine->mbNoDrag, 1);
    const size_t markers = Markers().size();
    mRecord.mubRecording = 1;
    mpEngine->ManageInputActionMirrorDrag(mRecord, {500, 190});
    EXPECT_EQ(Markers().size(), markers);
}

// Through the frame's input: the recorded flash aimed at a trail mark
// leaves its marker on the mark, at its 3D point and on its layer.
TEST_F(MirrorSkills, TheRecordedFlashAtAMarkPutsItsMarkerOnTheMark) {
    ASSERT_TRUE(mGrid.Finalize());
    mpTrail->AddPowderMark(QLGeoPoint3D(300, 270, 20), nullptr, 1, true);
    const KRPowderMark::Mark& mark = *mpTrail->mlistMarks[0];
    mpEngine->mpointView = QLGeoPoint2D(0, 0);
    mRecord.mubRecording = 1;
    mRecord.mCursor = mark.mPoint;
    mRecord.muwClicks = KRrawInput::kClickLeft;
    mpEngine->PerformEvaluateInput(mRecord);
    ASSERT_EQ(Stored(), (std::vector<uint32_t>{112, 114, 113}));
    ASSERT_EQ(Markers(), std::vector<uint16_t>{37});
    const KRtitbitInfo& marker = *mpEngine->mTitbits.mlistTitbits.begin();
    EXPECT_EQ(marker.mPoint3D.x, mark.mPoint3D.x);
    EXPECT_EQ(marker.mPoint3D.y, mark.mPoint3D.y);
    EXPECT_EQ(marker.mPoint3D.z, 20.0f) << "the mark's height, not the ground's";
    EXPECT_EQ(marker.muwLevel, 1);
}

TEST_F(MirrorSkills, InAShadowTheLiveMirrorIsBlockedElsewhereItReflects) {
    mRecord.mubRecording = 0;
    auto* shadow = GridTest::Rect<KRSectorShadow>(KRsectorTypeShadowArea, 150, 150, 250, 250);
    ASSERT_TRUE(mGrid.AddSector(shadow, 0, true));
    ASSERT_TRUE(mGrid.Finalize());
    mpTrail->AddPowderMark(QLGeoPoint3D(300, 250, 0), nullptr, 0, true);
    const QLGeoPoint2D mark = mpTrail->mlistMarks[0]->mPoint;
    for (int frame = 0; frame < 30; ++frame) {
        mRecord.mpBlurArea = nullptr;
        EXPECT_EQ(mpEngine->ReflectMirror(mRecord, mark), 175);
        EXPECT_EQ(mRecord.mpBlurArea, nullptr);
    }
    EXPECT_EQ(mpTrail->mbBurning, 0) << "no light, no fire";

    // Out of the shadow, held 22 frames on the mark, the light lights it.
    mpYsolde->mpSprite->mPositionMap = QLGeoPoint2D(350, 300);
    mpYsolde->mpSprite->mPosition3D = QLGeoVector3D(350, 300, 0);
    for (int frame = 0; frame < 22; ++frame) EXPECT_EQ(mpEngine->ReflectMirror(mRecord, mark), 165) << frame;
    ASSERT_NE(mRecord.mpBlurArea, nullptr);
    EXPECT_EQ(mRecord.mpBlurArea[2], 64);
    EXPECT_EQ(mpTrail->mbBurning, 1);

    // Beyond the mirror's reach.
    EXPECT_EQ(mpEngine->ReflectMirror(mRecord, {350 + 1300, 300}), 175);
}

}  // namespace
