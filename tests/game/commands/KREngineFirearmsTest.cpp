// The firearm skills' handlers on test characters whose line of fire
// the grid's walls decide: arming the Colt, the roll that uncovers a blocked target,
// the cancel, Brannock's gathered shots, the rifle without bullets, and
// a mounted gun's arc.
#include "SkillHandlerTest.h"
#include "objects/ObjectTestSupport.h"
#include "game/actors/KRWeaponCatalogInterface.h"
#include "game/objects/KRElementObject.h"
#include "game/spatial/KRLine.h"
#include "game/sprite/KRspriteScript.h"
#include "ui/input/QLThreadedInput.h"

namespace {

using FirearmSkills = SkillHandlerTest;

// The level's catalogue, as far as a manned gun asks it: the gun's range.
class GunCatalog : public KRWeaponCatalogInterface {
public:
    GunCatalog() { mGun.mlRange = 600; }
    KRFirearm* GetFirearmFromCatalog(uint32_t) const override { return &mGun; }
    KRFirearm* QuickGetSpecialFirearm(int16_t) const override { return nullptr; }
    mutable KRFirearm mGun;
};

TEST_F(FirearmSkills, ArmingTheColtDropsWhoHasNoFirearmAndDrawsTheOthers) {
    ASSERT_TRUE(mGrid.Finalize());
    mpTobin->mpFirearm = nullptr;
    mpPellam->mulWeaponStance = KRElementActorPC::kStanceGattling;  // already aiming
    mpBrannock->mulWeaponStance = KRElementActorPC::kStanceKneeling;
    Select({mpBrannock, mpTobin, mpPellam});
    mRecord.mubRecording = 1;
    mpEngine->ManageInputPreActionColt(mRecord, {});
    EXPECT_EQ(mpEngine->mlistSelection.Count(), 3) << "recording arms nothing";
    mRecord.mubRecording = 0;
    mpEngine->ManageInputPreActionColt(mRecord, {});
    ASSERT_EQ(mpEngine->mlistSelection.Count(), 2);
    EXPECT_EQ(mpEngine->mlistSelection[0], mpBrannock);
    EXPECT_EQ(mpEngine->mlistSelection[1], mpPellam);
    EXPECT_EQ(Launched(), (Commands{{58}})) << "only Brannock draws";
    EXPECT_EQ(mpBrannock->mulWeaponStance, 0u);
    EXPECT_EQ(mpBrannock->mLines, std::vector<uint16_t>{1});
}

TEST_F(FirearmSkills, ABlockedShotRollsToTheSideThatUncoversTheTargetSideOneFirst) {
    // Brannock at (200, 300) faces up the screen at a target 200 ahead; a
    // wall between them stops bullets, and a fence 15 ahead calls for a
    // roll. His roll is 40 long.
    auto* roll = new KRspriteScript;
    roll->Resize(2);
    roll->marraySteps[0] = roll->marraySteps[1] = 20;
    mpBrannock->mpSprite->marrayRows.InsertLast(roll);
    mpBrannock->mpSprite->marrayRowOfAnimation[142] = static_cast<uint16_t>(mpBrannock->mpSprite->marrayRows.Count() - 1);
    mpBrannock->mpSprite->muwDirection = 0;
    mpBrannock->mpSprite->mMoveBox = QLGeoBoundingBox2D(-8, -4, 8, 4);
    auto* fence = new KRLine;
    fence->p1 = QLGeoPoint2D(180, 285);
    fence->p2 = QLGeoPoint2D(220, 285);
    fence->mulType = kLineMotion;
    ASSERT_TRUE(mGrid.AddLine(fence, 0, true));
    KRSightObstacle* wall = ObjectTest::Prism(190, 190, 210, 200, 0, 300);
    ASSERT_TRUE(mGrid.AddObstacle(wall, 0, true));
    KRSightObstacle* rightWall = ObjectTest::Prism(215, 190, 230, 200, 0, 300);
    ASSERT_TRUE(mGrid.AddObstacle(rightWall, 0, true));
    rightWall->mbActive = 0;
    ASSERT_TRUE(mGrid.Finalize());
    auto* target = Place(new SkillTarget, {200, 100, 0});
    Select({mpBrannock});

    struct Case {
        const char* name;
        bool modifier;
        uint32_t stance;
        bool rightWall;
        bool clear;
        Commands launched;
    } cases[] = {
        {"no modifier", false, 0, false, false, {}},
        {"both sides free", true, 0, false, false, {{77, 50}}},
        {"side 1 walled", true, 0, true, false, {{76, 50}}},
        {"rolled already", true, KRElementActorPC::kStanceKneeling, false, false, {}},
        {"a clear shot", true, 0, false, true, {{50}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mRecord.mubModifier = c.modifier ? 1 : 0;
        mpBrannock->mulWeaponStance = c.stance;
        wall->mbActive = c.clear ? 0 : 1;
        rightWall->mbActive = c.rightWall ? 1 : 0;
        mpEngine->ManageInputActionColt(mRecord, {200, 100});
        EXPECT_EQ(Launched(), c.launched);
    }
    // The roll leaves for its point, and the shot goes to the target.
    rightWall->mbActive = 0;
    wall->mbActive = 1;
    mpBrannock->mulWeaponStance = 0;
    mpEngine->ManageInputActionColt(mRecord, {200, 100});
    const KRSequence& rolled = LastLaunched();
    EXPECT_NEAR(rolled.mlstElements[0]->mPoint.x, 240.0f, 1.0f);
    EXPECT_NEAR(rolled.mlstElements[0]->mPoint.y, 300.0f, 1.0f);
    EXPECT_EQ(rolled.mlstElements[1]->mpTarget, target);
    EXPECT_EQ(rolled.mlstElements[1]->muwStep, 2);
}

TEST_F(FirearmSkills, AJammedOrEmptyGunRefusesTheClickWithItsSound) {
    ASSERT_TRUE(mGrid.Finalize());
    Select({mpBrannock, mpPellam});
    mpBrannock->muwNumberOfBullets = 0;
    mpPellam->mbWeaponJammed = 1;
    mpEngine->ManageInputActionColt(mRecord, {150, 150});
    EXPECT_EQ(Launched(), Commands{});
    EXPECT_EQ(mpBrannock->mLines, std::vector<uint16_t>{11});
    EXPECT_EQ(mpPellam->mLines, std::vector<uint16_t>{13});
    mpPellam->mbWeaponJammed = 0;
    mpEngine->ManageInputActionColt(mRecord, {150, 150});
    EXPECT_EQ(Launched(), (Commands{{50}})) << "Pellam fires at the ground; Brannock's empty gun is skipped";
}

TEST_F(FirearmSkills, TheCancelLeavesTheRollWhileAllRolledElseHolsters) {
    ASSERT_TRUE(mGrid.Finalize());
    Select({mpBrannock, mpPellam});
    struct Case {
        const char* name;
        uint32_t brannock, pellam;
        Commands launched;
        uint16_t action;  // after the cancel
    } cases[] = {
        {"all rolled", 1, 1, {{78}, {78}}, KRactionColt},
        {"one rolled", 1, 0, {{78, 75}, {75}}, KRactionNone},
        {"none rolled", 0, 0, {{75}, {75}}, KRactionNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mpEngine->muwCurrentAction = KRactionColt;
        mRecord.muwAction = KRactionColt;
        mpBrannock->mulWeaponStance = c.brannock;
        mpPellam->mulWeaponStance = c.pellam;
        mpEngine->ManageInputUnActionColt(mRecord, {});
        EXPECT_EQ(Launched(), c.launched);
        EXPECT_EQ(mpEngine->muwCurrentAction, c.action);
    }
    // A crouched run is only stopped.
    KRSequenceElement run;
    run.meCommand = static_cast<KRcommand>(68);
    run.mePriority = 8;
    run.meState = KRsequenceStateRunning;
    mpPellam->mpRunningElement = &run;
    mpEngine->muwCurrentAction = KRactionColt;
    mpEngine->ManageInputUnActionColt(mRecord, {});
    EXPECT_EQ(run.meState, KRsequenceStateStopped);
    EXPECT_EQ(Launched(), Commands{});
    EXPECT_EQ(mpEngine->muwCurrentAction, KRactionColt);
    mpPellam->mpRunningElement = nullptr;
}

TEST_F(FirearmSkills, BrannocksDragGathersThreeShotsWithNumberedMarkersAndNoTargetTwice) {
    ASSERT_TRUE(mGrid.Finalize());
    Select({mpBrannock});
    SkillTarget* targets[3] = {Place(new SkillTarget, {100, 100, 0}), Place(new SkillTarget, {150, 100, 0}),
                          Place(new SkillTarget, {200, 100, 0})};
    auto over = [&](int which) {
        for (int i = 0; i < 3; ++i) targets[i]->mbFocusable = i == which;
        mpEngine->ManageInputActionColtDrag(mRecord, {0, 0});
    };
    mRecord.mubRecording = 1;
    mRecord.muwClicks = KRrawInput::kClickLeftHeld;
    over(0);
    over(0);  // held over one target: once
    over(1);
    over(0);  // back over a target already gathered
    EXPECT_EQ(Markers(), (std::vector<uint16_t>{27, 28}));
    EXPECT_EQ(mRecord.mubRecording, 1) << "still gathering";
    over(2);
    EXPECT_EQ(Markers(), (std::vector<uint16_t>{27, 28, 29}));
    ASSERT_NE(mpBrannock->mpQuickActionSequence, nullptr);
    EXPECT_EQ(mpBrannock->mpQuickActionSequence->mlstElements.Count(), 3);
    EXPECT_EQ(mRecord.mubRecording, 0) << "three shots end the recording";
    EXPECT_EQ(mpEngine->muwCurrentAction, KRactionNone);
    EXPECT_EQ(mpEngine->mbSwallowClick, 1);
    EXPECT_EQ(Launched(), (Commands{{75}})) << "the cancel holsters; nothing fires";
}

TEST_F(FirearmSkills, PellamWithoutSniperBulletsIgnoresClicksButRecordsTheShot) {
    ASSERT_TRUE(mGrid.Finalize());
    Select({mpPellam});
    mpEngine->muwCurrentAction = KRactionSniper;
    mRecord.muwAction = KRactionSniper;
    QLThreadedInput::mulFilter = 0;  // the view is settled
    auto* target = Place(new SkillTarget, {260, 100, 0});
    mpPellam->mswSniperCartridges = 0;
    mpEngine->ManageInputActionSniper(mRecord, {260, 100});
    EXPECT_EQ(Launched(), Commands{});
    mRecord.mubRecording = 1;
    mpEngine->ManageInputActionSniper(mRecord, {260, 100});
    EXPECT_EQ(Launched(), (Commands{{119}})) << "the rifle is lowered at once";
    ASSERT_NE(mpPellam->mpQuickActionSequence, nullptr);
    const auto& stored = mpPellam->mpQuickActionSequence->mlstElements;
    ASSERT_EQ(stored.Count(), 2);
    EXPECT_EQ(stored[0]->meCommand, 118);
    EXPECT_EQ(stored[1]->meCommand, 50);
    EXPECT_EQ(stored[1]->mpTarget, target);
    EXPECT_EQ(stored[1]->muwParameter1, 3) << "the rifle's shot mode";
    EXPECT_EQ(Markers(), std::vector<uint16_t>{26});
    EXPECT_EQ(mpEngine->muwCurrentAction, KRactionNone);
    EXPECT_EQ(mRecord.mubRecording, 0);

    mpPellam->mswSniperCartridges = 2;
    mpEngine->muwCurrentAction = KRactionSniper;
    mpEngine->ManageInputActionSniper(mRecord, {260, 100});
    ASSERT_EQ(Launched(), (Commands{{50}}));
    EXPECT_EQ(LastLaunched().mlstElements[0]->mpTarget, target);
    // An unsettled view shoots at the ground.
    QLThreadedInput::mulFilter = 5;
    mpEngine->ManageInputActionSniper(mRecord, {260, 100});
    ASSERT_EQ(Launched(), (Commands{{50}}));
    EXPECT_EQ(LastLaunched().mlstElements[0]->mpTarget, nullptr);
    QLThreadedInput::mulFilter = 0;
}

TEST_F(FirearmSkills, AGunnersShotOutsideTheGunsArcIsDroppedButQuintaroSwingsIt) {
    ASSERT_TRUE(mGrid.Finalize());
    GunCatalog catalog;
    KRWeaponCatalogInterface::mpWeaponCatalog = &catalog;
    // Both man guns that turn from sector 2 to 6 (right of the screen's up).
    KRElementObject tobinsGun, quintarosGun;
    for (KRElementObject* gun : {&tobinsGun, &quintarosGun}) {
        gun->muwArcStart = 2;
        gun->muwArcEnd = 6;
    }
    mpTobin->mpGattling = &tobinsGun;
    mpQuintaro->mpGattling = &quintarosGun;
    mpTobin->mulWeaponStance = mpQuintaro->mulWeaponStance = KRElementActorPC::kStanceGattling;
    Select({mpTobin, mpQuintaro});
    mpEngine->muwCurrentAction = KRactionGattling;
    // Straight left of both: sector 12.
    mpEngine->ManageInputActionGattling(mRecord, {0, 300});
    EXPECT_EQ(Launched(), (Commands{{50}})) << "only Quintaro fires";
    EXPECT_EQ(LastLaunched().mlstElements[0]->mpSubject, mpQuintaro);
    EXPECT_EQ(LastLaunched().mlstElements[0]->muwParameter1, 4);
    EXPECT_EQ(mRecord.mubGatlingFired, 1);
    // Right of both: within the arc.
    mpEngine->ManageInputActionGattling(mRecord, {500, 300});
    EXPECT_EQ(Launched(), (Commands{{50}, {50}}));
    // The cancel: Tobin leaves his gun, Quintaro lowers his.
    mpEngine->ManageInputUnActionGattling(mRecord, {});
    EXPECT_EQ(Launched(), (Commands{{62}}));
    EXPECT_EQ(mpQuintaro->mulWeaponStance, 0u);
    EXPECT_EQ(mpEngine->muwCurrentAction, KRactionNone);
    mpTobin->mpGattling = mpQuintaro->mpGattling = nullptr;
    KRWeaponCatalogInterface::mpWeaponCatalog = nullptr;
}

TEST_F(FirearmSkills, ThePointerTellsAShotFromARollAndFromNone) {
    // A wall across Brannock's line to (150, 150), one across Pellam's to
    // (260, 200); both down at first.
    KRSightObstacle* brannocksWall = ObjectTest::Prism(165, 220, 185, 230, 0, 300);
    KRSightObstacle* pellamsWall = ObjectTest::Prism(250, 245, 270, 255, 0, 300);
    ASSERT_TRUE(mGrid.AddObstacle(brannocksWall, 0, true));
    ASSERT_TRUE(mGrid.AddObstacle(pellamsWall, 0, true));
    brannocksWall->mbActive = pellamsWall->mbActive = 0;
    ASSERT_TRUE(mGrid.Finalize());
    Select({mpBrannock});
    mpEngine->ChooseFirearmPointer(mRecord, {150, 150});
    EXPECT_EQ(mpEngine->muwMousePointer, 113);
    brannocksWall->mbActive = 1;
    mpEngine->ChooseFirearmPointer(mRecord, {150, 150});
    EXPECT_EQ(mpEngine->muwMousePointer, 176);
    mRecord.mubRecording = 1;
    mpEngine->ChooseFirearmPointer(mRecord, {150, 150});
    EXPECT_EQ(mpEngine->muwMousePointer, 207);
    // The rifle: its distance while it can shoot, else 1000.
    mRecord.mubRecording = 0;
    mpEngine->muwCurrentAction = KRactionSniper;
    mpEngine->ChooseFirearmPointer(mRecord, {260, 200});
    EXPECT_EQ(mpEngine->muwMousePointer, 117);
    EXPECT_FLOAT_EQ(mRecord.mfSniperDistance, 100.0f);
    pellamsWall->mbActive = 1;
    mpEngine->ChooseFirearmPointer(mRecord, {260, 200});
    EXPECT_EQ(mpEngine->muwMousePointer, 180);
    EXPECT_FLOAT_EQ(mRecord.mfSniperDistance, 1000.0f);
    // Nobody selected: the Colt falls back to no skill.
    mpEngine->muwCurrentAction = KRactionColt;
    Select({});
    mpEngine->ChooseFirearmPointer(mRecord, {150, 150});
    EXPECT_EQ(mpEngine->muwCurrentAction, KRactionNone);
}


// The NPC under the pointer is outlined for the frame when a selected
// character can shoot him, and while a quick action is recorded.
TEST_F(FirearmSkills, TheNPCUnderThePointerIsOutlinedWhenHeCanBeShot) {
    KRSightObstacle* wall = ObjectTest::Prism(165, 220, 185, 230, 0, 300);
    ASSERT_TRUE(mGrid.AddObstacle(wall, 0, true));
    wall->mbActive = 0;
    ASSERT_TRUE(mGrid.Finalize());
    auto* target = Place(new SkillTarget, {150, 150, 0});
    Select({mpBrannock});
    mpEngine->ChooseFirearmPointer(mRecord, {150, 150});
    EXPECT_EQ(mpEngine->muwMousePointer, 113);
    EXPECT_EQ(target->mbMarkedForDeath, 1);
    target->mbMarkedForDeath = 0;
    wall->mbActive = 1;
    mpEngine->ChooseFirearmPointer(mRecord, {150, 150});
    EXPECT_NE(mpEngine->muwMousePointer, 113);
    EXPECT_EQ(target->mbMarkedForDeath, 0) << "nobody can shoot him";
    mRecord.mubRecording = 1;
    mpEngine->ChooseFirearmPointer(mRecord, {150, 150});
    EXPECT_EQ(mpEngine->muwMousePointer, 207);
    EXPECT_EQ(target->mbMarkedForDeath, 1);
}

// Through the frame's input, outside recording: the rifle's target is
// outlined once the scope has come to focus on it, not while the view is
// still blurred from a move.
TEST_F(FirearmSkills, TheRiflesTargetIsOutlinedOnceTheScopeIsInFocus) {
    ASSERT_TRUE(mGrid.Finalize());
    auto* target = Place(new SkillTarget, {260, 100, 0});
    Select({mpPellam});
    mpEngine->mpointView = QLGeoPoint2D(0, 0);
    mRecord.muwAction = KRactionSniper;
    mRecord.muwClicks = 0;
    mRecord.mCursor = QLGeoPoint2D(260, 100);
    for (uint32_t filter : {6u, 1u}) {
        QLThreadedInput::mulFilter = filter;
        target->mbMarkedForDeath = 0;
        mpEngine->PerformEvaluateInput(mRecord);
        EXPECT_EQ(mpEngine->muwMousePointer, 117) << filter;
        EXPECT_EQ(target->mbMarkedForDeath, filter < 2 ? 1 : 0) << filter;
    }
    QLThreadedInput::mulFilter = 0;
}

// Through the frame's input while a quick action is recorded: the Colt's
// and the rifle's pointer outline the NPC the recorded shot aims at, even
// with something else a firearm may aim at drawn over him.
TEST_F(FirearmSkills, ARecordedAimOutlinesTheNPCUnderWhateverLiesOverHim) {
    ASSERT_TRUE(mGrid.Finalize());
    auto* npc = Place(new SkillTarget, {150, 150, 0});
    auto* over = Place(new EngineTestActor<KRElementObject>, {150, 150, 0});
    over->mbFocusable = true;
    Select({mpBrannock, mpPellam});
    mpEngine->mpointView = QLGeoPoint2D(0, 0);
    mRecord.mubRecording = 1;
    mRecord.muwClicks = 0;
    mRecord.mCursor = QLGeoPoint2D(150, 150);
    for (const uint16_t action : {KRactionColt, KRactionSniper}) {
        SCOPED_TRACE(action);
        npc->mbMarkedForDeath = 0;
        mRecord.muwAction = action;
        mpEngine->PerformEvaluateInput(mRecord);
        EXPECT_EQ(mpEngine->muwMousePointer, action == KRactionColt ? 207 : 117);
        EXPECT_EQ(npc->mbMarkedForDeath, 1);
    }
}

}  // namespace
