// The throw skills' handlers: each throw leaves once, with a valid preview
// within its reach, or is recorded with its marker; cards and peanuts are
// recorded only over walkable ground; the stone needs no preview and leads
// the villain under the pointer; the balloon takes the level's drift; and
// Brannock's knife is taken in hand, thrown and put away.
#include "SkillHandlerTest.h"
#include "game/characters/KRLirae.h"
#include "game/characters/KRYsolde.h"
#include "game/objects/KRElementProjectile.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRSectorMotionArea.h"

namespace {

class ThrowSkills : public SkillHandlerTest {
protected:
    ThrowSkills() {
        mpYsolde = Place(new Gunner<KRYsolde>, {140, 300, 0});
        mpLirae = Place(new Gunner<KRLirae>, {440, 300, 0});
        mpEngine->mpYsolde = mpYsolde;
        mpEngine->mpLirae = mpLirae;
        // Walkable ground, and a doorway below it.
        EXPECT_TRUE(mGrid.AddSector(GridTest::Rect<KRSectorMotionArea>(GridTest::kMotionArea, 0, 0, 510, 410), 0, true));
        EXPECT_TRUE(mGrid.AddSector(
            GridTest::Rect<KRSectorMotionArea>(GridTest::kMotionArea | KRsectorTypeDoor, 0, 420, 90, 510), 0, true));
        EXPECT_TRUE(mGrid.Finalize());
    }
    void Arm(uint16_t action) {
        mpEngine->muwCurrentAction = action;
        mRecord.muwAction = action;
    }
    const KRSequenceElement& LastElement() const { return *LastLaunched().mlstElements[0]; }

    Gunner<KRYsolde>* mpYsolde = nullptr;
    Gunner<KRLirae>* mpLirae = nullptr;
};

using Handler = int (KREngine::*)(KRrawInput&, const QLGeoPoint2D&);

TEST_F(ThrowSkills, AThrowLeavesOnceWithAValidPreviewInReachOrIsRecordedWithItsMarker) {
    struct Case {
        const char* name;
        uint16_t action;
        Handler handler;
        KRElementActorPC* thrower;
        uint32_t command;
        uint16_t marker;
    } cases[] = {
        {"dynamite", KRactionDynamite, &KREngine::ManageInputActionDynamite, mpTobin, 99, 8},
        {"flask", KRactionFlask, &KREngine::ManageInputActionFlask, mpPellam, 122, 11},
        {"lumina", KRactionLumina, &KREngine::ManageInputActionLumina, mpLirae, 136, 10},
        {"card", KRactionQueen, &KREngine::ManageInputActionQueen, mpYsolde, 108, 3},
        {"peanuts", KRactionPeanuts, &KREngine::ManageInputActionPeanuts, mpLirae, 137, 40},
    };
    KREngine& engine = *mpEngine;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arm(c.action);
        const QLGeoVector3D& from = c.thrower->mpSprite->mPosition3D;
        const QLGeoPoint2D near(from.x + 50, from.y);
        engine.mbPreviewShown = 0;
        (engine.*c.handler)(mRecord, near);
        EXPECT_EQ(Launched(), Commands{}) << "no preview";
        engine.mbPreviewShown = 1;
        (engine.*c.handler)(mRecord, {0, 0});
        EXPECT_EQ(Launched(), Commands{}) << "out of reach";
        (engine.*c.handler)(mRecord, near);
        ASSERT_EQ(Launched(), (Commands{{c.command}}));
        EXPECT_EQ(LastElement().mpSubject, c.thrower);
        EXPECT_FLOAT_EQ(LastElement().mPoint3D.x, near.x);
        EXPECT_EQ(engine.mlHoverCounter, -100);
        EXPECT_EQ(engine.mbHoverConsumed, 1);
        EXPECT_EQ(engine.muwCurrentAction, c.action) << "stays armed";
        (engine.*c.handler)(mRecord, near);
        EXPECT_EQ(Launched(), Commands{}) << "the preview waits for a new rest";

        mRecord.mubRecording = 1;
        (engine.*c.handler)(mRecord, near);
        EXPECT_EQ(Launched(), Commands{});
        ASSERT_NE(c.thrower->mpQuickActionSequence, nullptr);
        EXPECT_EQ(c.thrower->mpQuickActionSequence->mlstElements[0]->meCommand, c.command);
        EXPECT_EQ(Markers().back(), c.marker);
        EXPECT_EQ(mRecord.mubRecording, 0);
        EXPECT_EQ(engine.muwCurrentAction, KRactionNone);
    }
}

TEST_F(ThrowSkills, CardsAndPeanutsAreRecordedOnlyOverWalkableGround) {
    const std::pair<uint16_t, Handler> throws[] = {{KRactionQueen, &KREngine::ManageInputActionQueen},
                                                   {KRactionPeanuts, &KREngine::ManageInputActionPeanuts}};
    for (const auto& [action, handler] : throws) {
        SCOPED_TRACE(action);
        Arm(action);
        mRecord.mubRecording = 1;
        (mpEngine.get()->*handler)(mRecord, {40, 460});
        EXPECT_EQ(mRecord.mubRecording, 1) << "a doorway";
        EXPECT_EQ(mpEngine->muwCurrentAction, action);
        (mpEngine.get()->*handler)(mRecord, {40, 200});
        EXPECT_EQ(mRecord.mubRecording, 0);
    }
    EXPECT_EQ(Markers().size(), 2u);
}

TEST_F(ThrowSkills, AStoneNeedsOnlyItsReachAndLeadsTheVillainUnderThePointer) {
    auto* villain = Place(new SkillTarget, {380, 200, 0});
    villain->mulType = KRelementTypeVillain;
    villain->mbFocusable = false;
    mpEngine->marrayActors.InsertLast(villain);
    Arm(KRactionStone);
    mpEngine->mbPreviewShown = 0;
    mpEngine->ManageInputActionStone(mRecord, {0, 0});
    EXPECT_EQ(Launched(), Commands{}) << "out of reach";
    mpEngine->ManageInputActionStone(mRecord, {400, 250});
    ASSERT_EQ(Launched(), (Commands{{131}}));
    EXPECT_EQ(LastElement().mpTarget, nullptr);
    villain->mbFocusable = true;
    mpEngine->ManageInputActionStone(mRecord, {380, 200});
    ASSERT_EQ(Launched(), (Commands{{131}}));
    EXPECT_EQ(LastElement().mpTarget, villain);
    EXPECT_EQ(mpEngine->muwCurrentAction, KRactionStone);

    // A long press on him throws at once, once, and disarms.
    mRecord.muwClicks = KRrawInput::kClickLeftHeld;
    mpEngine->ManageInputActionStoneDrag(mRecord, {380, 200});
    ASSERT_EQ(Launched(), (Commands{{131}}));
    EXPECT_EQ(LastElement().mpTarget, villain);
    EXPECT_EQ(mpEngine->muwCurrentAction, KRactionNone);
    EXPECT_EQ(mpEngine->mbSwallowClick, 1);
    EXPECT_EQ(mpEngine->mbNoDrag, 1);
    mpEngine->ManageInputActionStoneDrag(mRecord, {380, 200});
    EXPECT_EQ(Launched(), Commands{});
    villain->mbFocusable = false;
    mpEngine->ManageInputActionStoneDrag(mRecord, {380, 200});
    EXPECT_EQ(mpEngine->mpDragTarget, nullptr) << "nobody under the pointer";
}

TEST_F(ThrowSkills, TheBalloonTakesTheLevelsDrift) {
    Arm(KRactionBalloon);
    mpEngine->mvBalloonDrift = QLGeoVector2D(3.0f, -1.0f);
    mpEngine->ManageInputActionBalloon(mRecord, {100, 100});
    ASSERT_EQ(Launched(), (Commands{{123}}));
    EXPECT_FLOAT_EQ(LastElement().mPoint.x, 3.0f);
    EXPECT_FLOAT_EQ(LastElement().mPoint.y, -1.0f);
    EXPECT_EQ(mpEngine->mlHoverCounter, -100);
    EXPECT_EQ(mpEngine->muwCurrentAction, KRactionBalloon);
    mRecord.mubRecording = 1;
    mpEngine->ManageInputActionBalloon(mRecord, {100, 100});
    EXPECT_EQ(Launched(), Commands{});
    ASSERT_NE(mpPellam->mpQuickActionSequence, nullptr);
    EXPECT_EQ(mpEngine->muwCurrentAction, KRactionNone);
}

TEST_F(ThrowSkills, BrannocksKnifeIsTakenInHandThrownAtItsTargetAndPutAway) {
    Arm(KRactionThrowingKnife);
    mpEngine->ManageInputPreActionThrowingKnife(mRecord, {});
    EXPECT_EQ(Launched(), (Commands{{92}}));
    mpBrannock->mulWeaponStance = 5;  // already in hand
    mpEngine->ManageInputPreActionThrowingKnife(mRecord, {});
    EXPECT_EQ(Launched(), Commands{});
    mpBrannock->mulWeaponStance = 0;

    auto* target = Place(new SkillTarget, {200, 200, 0});
    mpEngine->mbPreviewShown = 0;
    mpEngine->ManageInputActionThrowingKnife(mRecord, {200, 200});
    EXPECT_EQ(Launched(), Commands{}) << "no preview";
    mpEngine->mbPreviewShown = 1;
    mpEngine->ManageInputActionThrowingKnife(mRecord, {200, 200});
    ASSERT_EQ(Launched(), (Commands{{94}}));
    EXPECT_EQ(LastElement().mpTarget, target);
    EXPECT_EQ(mpEngine->mlHoverCounter, -100);
    EXPECT_EQ(mpEngine->muwCurrentAction, KRactionThrowingKnife);

    // Recorded: stored with its marker on the person, then put away.
    mRecord.mubRecording = 1;
    mpEngine->ManageInputActionThrowingKnife(mRecord, {200, 200});
    EXPECT_EQ(Launched(), (Commands{{93}}));
    ASSERT_NE(mpBrannock->mpQuickActionSequence, nullptr);
    EXPECT_EQ(mpBrannock->mpQuickActionSequence->mlstElements[0]->meCommand, 94);
    EXPECT_EQ(Markers(), std::vector<uint16_t>{6});
    EXPECT_EQ(mRecord.mubRecording, 0);
    EXPECT_EQ(mpEngine->muwCurrentAction, KRactionNone);

    target->mbFocusable = false;
    mpEngine->mpDragTarget = target;
    mpEngine->mbPreviewShown = 1;
    mpEngine->ManageInputActionThrowingKnife(mRecord, {200, 200});
    EXPECT_EQ(Launched(), Commands{});
    EXPECT_EQ(mpEngine->mpDragTarget, nullptr) << "nothing to throw at";
}

// Through the frame's input: an armed mode ends on the frame its character
// runs out of what it needs, with what it had begun: the rifle lowered,
// the knife put away, a throw's preview dropped and frozen; and while the
// suspend key is held a character that starts to climb keeps the mode from
// coming back.
TEST_F(ThrowSkills, AnArmedModeEndsWhenItsStockRunsOutOrItsCharacterClimbsWhileSuspended) {
    KREngine& engine = *mpEngine;
    engine.mpointView = QLGeoPoint2D(0, 0);
    auto* stick = Place(new KRElementProjectile, {0, 0, 0});
    stick->SetObjectType(KRElementObject::kTypeDynamite);
    stick->mbInPlay = 0;
    mpTobin->mpDynamite = stick;
    mpTobin->mswDynamiteCount = 1;
    mpPellam->mswSniperCartridges = 1;
    auto* knife = Place(new KRElementProjectile, {0, 0, 0});
    knife->SetObjectType(KRElementObject::kTypeKnife);
    knife->mbInPlay = 0;
    mpBrannock->mpKnife = knife;
    mpBrannock->mubHasKnife = 1;
    auto frame = [&] {
        mRecord.mCursor = QLGeoPoint2D(300, 250);
        mRecord.muwClicks = 0;
        engine.PerformEvaluateInput(mRecord);
    };
    struct Case {
        const char* name;
        KRElementActorPC* character;
        uint16_t action;
        Commands leaving;
        bool frozen;
    };
    const Case cases[] = {
        {"the rifle", mpPellam, KRactionSniper, {{119}}, false},
        {"the throwing knife", mpBrannock, KRactionThrowingKnife, {{93}}, true},
        {"the dynamite", mpTobin, KRactionDynamite, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select({c.character});
        mRecord.muwAction = c.action;
        frame();
        ASSERT_EQ(engine.muwCurrentAction, c.action);
        Launched();
        engine.mbPreviewShown = 1;
        engine.mbHoverConsumed = 0;
        frame();
        EXPECT_EQ(engine.muwCurrentAction, c.action) << "stocked, it stays";
        EXPECT_EQ(Launched(), Commands{});
        mpPellam->mswSniperCartridges = 0;
        mpBrannock->mubHasKnife = 0;
        mpTobin->mswDynamiteCount = 0;
        engine.mbPreviewShown = 1;
        frame();
        EXPECT_EQ(engine.muwCurrentAction, KRactionNone);
        EXPECT_EQ(mRecord.muwAction, KRactionNone);
        EXPECT_EQ(Launched(), c.leaving);
        if (c.frozen) {
            EXPECT_EQ(engine.mbPreviewShown, 0);
            EXPECT_EQ(engine.mbHoverConsumed, 1);
        }
        mpPellam->mswSniperCartridges = 1;
        mpBrannock->mubHasKnife = 1;
        mpTobin->mswDynamiteCount = 1;
    }

    Select({mpTobin});
    mRecord.muwAction = KRactionDynamite;
    frame();
    ASSERT_EQ(engine.muwCurrentAction, KRactionDynamite);
    mRecord.mubSuspendAction = 1;
    frame();
    EXPECT_EQ(engine.muwCurrentAction, KRactionNone) << "suspended";
    EXPECT_EQ(mRecord.muwAction, KRactionDynamite) << "the display still shows it";
    mpTobin->mpSprite->mulPosture = 4;  // on a ladder
    mRecord.mubSuspendAction = 0;
    frame();
    EXPECT_EQ(engine.muwCurrentAction, KRactionNone);
    EXPECT_EQ(mRecord.muwAction, KRactionNone) << "released while he climbs, the mode is dropped";
    mpTobin->mpSprite->mulPosture = 0;
}

}  // namespace
