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
#include "game/sprite/KRposture.h"

namespace {

// Adds two throwers and a patch of ground to what the base fixture supplies. The tests drive the
// engine in two ways: through Frame and Rest, where arming, hover and click run as in play, or by
// calling one handler directly with mRecord, where none of the frame's own steps take place.
class ThrowSkills : public SkillHandlerTest {
protected:
    ThrowSkills() {
        mpYsolde = Place(new Gunner<KRYsolde>, {140, 300, 0});
        mpLirae = Place(new Gunner<KRLirae>, {440, 300, 0});
        mpEngine->mpYsolde = mpYsolde;
        mpEngine->mpLirae = mpLirae;
        // Walkable ground, and a doorway below it.
        EXPECT_TRUE(mGrid.AddSector(GridTest::Rect<KRSectorMotionArea>(GridTest::kMotionArea, 0, 0, 510, 410), 0, true));
        // The door bit is added to the motion area's type, so the two sectors differ in that bit
        // and in place. The doorway starts at y 420, below the ground's edge at 410: (40, 460)
        // lies in the doorway alone and (40, 200) on the ground alone.
        EXPECT_TRUE(mGrid.AddSector(
            GridTest::Rect<KRSectorMotionArea>(GridTest::kMotionArea | KRsectorTypeDoor, 0, 420, 90, 510), 0, true));
        EXPECT_TRUE(mGrid.Finalize());
    }
    // Sets the engine's copy of the action and the record's together, so a handler called directly
    // finds the mode already armed. No frame runs, and so nothing that arming would launch is
    // launched.
    void Arm(uint16_t action) {
        mpEngine->muwCurrentAction = action;
        mRecord.muwAction = action;
    }
    KRElementProjectile* Item(uint16_t type) {
        auto* item = Place(new KRElementProjectile, {0, 0, 0});
        item->SetObjectType(type);
        item->mbInPlay = 0;
        return item;
    }
    // Everyone carries what his throws need.
    void Stock() {
        // The count matters as much as the item: the last test of this fixture ends a mode by
        // clearing the count or the knife flag while the item's pointer stays set.
        mpTobin->mpDynamite = Item(KRElementObject::kTypeDynamite);
        mpTobin->mswDynamiteCount = 5;
        mpPellam->mpFlaskTemplate = Item(KRElementObject::kTypeFlask);
        mpPellam->mswFlasks = 5;
        mpLirae->mpLuminaTemplate = Item(KRElementObject::kTypeLumina);
        mpLirae->muwLuminaDoses = 5;
        mpLirae->mpPeanutTemplate = Item(KRElementObject::kTypePeanuts);
        mpLirae->muwPeanuts = 5;
        mpYsolde->mpCardTemplate = Item(KRElementObject::kTypeCard);
        mpYsolde->mswCardCount = 5;
        mpQuintaro->mpStone = Item(KRElementObject::kTypeStone);
        mpQuintaro->mswStoneCount = 5;
        mpBrannock->mpKnife = Item(KRElementObject::kTypeKnife);
        mpBrannock->mubHasKnife = 1;
    }
    // The character selected and the skill armed through the record, the
    // cursor arriving at a point.
    void ArmThroughTheRecord(KRElementActorPC* character, uint16_t action, QLGeoPoint2D at) {
        // Only the record gets the action here; the frame carries it into the engine, with
        // whatever arming launches. The closing Launched() reads those commands off, so that the
        // next check sees only what its own frames launched. Recording is cleared first, because a
        // click while recording is stored instead of thrown.
        Select({character});
        mRecord.mubRecording = 0;
        mRecord.muwAction = action;
        Frame(at);
        Launched();
    }
    // Reads the first element of the latest launched sequence. It stays readable after Launched()
    // has taken the command numbers, and the tests use the two in that order.
    const KRSequenceElement& LastElement() const { return *LastLaunched().mlstElements[0]; }

    Gunner<KRYsolde>* mpYsolde = nullptr;
    Gunner<KRLirae>* mpLirae = nullptr;
};

using Handler = int (KREngine::*)(KRrawInput&, const QLGeoPoint2D&);

// Each case runs in one fixed order, since every step relies on the hover state left by the one
// before: arrive, rest out of reach, rest in reach, throw, click again, record.
TEST_F(ThrowSkills, AThrowLeavesOnceWithAValidPreviewInReachOrIsRecordedWithItsMarker) {
    struct Case {
        const char* name;
        uint16_t action;
        KRElementActorPC* thrower;
        // The command is the number the launched or stored element must carry; the marker is the
        // one shown for the recorded throw.
        uint32_t command;
        uint16_t marker;
    } cases[] = {
        {"dynamite", KRactionDynamite, mpTobin, 99, 8},
        {"flask", KRactionFlask, mpPellam, 122, 11},
        {"lumina", KRactionLumina, mpLirae, 136, 10},
        {"card", KRactionQueen, mpYsolde, 108, 3},
        {"peanuts", KRactionPeanuts, mpLirae, 137, 40},
    };
    KREngine& engine = *mpEngine;
    Stock();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QLGeoVector3D& from = c.thrower->mpSprite->mPosition3D;
        // Fifty to the right of the thrower is within reach of all five. For Lirae at (440, 300)
        // it gives (490, 300), still on the ground that ends at x 510, which the recording of her
        // peanuts needs.
        const QLGeoPoint2D near(from.x + 50, from.y);
        // The mode is armed 20 above the point, so the next frame at the point itself is a cursor
        // arriving and not one already at rest.
        ArmThroughTheRecord(c.thrower, c.action, {near.x, near.y - 20});
        ASSERT_EQ(engine.muwCurrentAction, c.action);
        Frame(near, KRrawInput::kClickLeft, 1000);
        EXPECT_EQ(Launched(), Commands{}) << "no preview on the frame the cursor arrives";
        // Here the cursor has rested, so distance is what stops the throw: from Ysolde at (140,
        // 300) the corner is about 331 away, against 50 for the near point.
        Rest({0, 0});
        Frame({0, 0}, KRrawInput::kClickLeft, 1000);
        EXPECT_EQ(Launched(), Commands{}) << "out of reach";
        Rest(near);
        EXPECT_EQ(engine.mbPreviewShown, 1) << "the rest shows the preview";
        Frame(near, KRrawInput::kClickLeft, 1000);
        ASSERT_EQ(Launched(), (Commands{{c.command}}));
        EXPECT_EQ(LastElement().mpSubject, c.thrower);
        EXPECT_FLOAT_EQ(LastElement().mPoint3D.x, near.x);
        // A throw uses up the hover: the counter drops to -100 and the hover is marked consumed.
        // That is why the two frames that follow at the same point bring no new preview and the
        // second click throws nothing.
        EXPECT_EQ(engine.mlHoverCounter, -100);
        EXPECT_EQ(engine.mbHoverConsumed, 1);
        EXPECT_EQ(engine.muwCurrentAction, c.action) << "stays armed";
        Frame(near);
        Frame(near, KRrawInput::kClickLeft, 1000);
        EXPECT_EQ(Launched(), Commands{}) << "the preview waits for a new rest";

        // The preview has not come back at this point, yet the click is recorded: storing a throw
        // does not wait for one. The command goes into the thrower's quick action and nothing is
        // launched.
        mRecord.mubRecording = 1;
        Frame(near, KRrawInput::kClickLeft, 1000);
        EXPECT_EQ(Launched(), Commands{});
        ASSERT_NE(c.thrower->mpQuickActionSequence, nullptr);
        EXPECT_EQ(c.thrower->mpQuickActionSequence->mlstElements[0]->meCommand, c.command);
        EXPECT_EQ(Markers().back(), c.marker);
        EXPECT_EQ(mRecord.mubRecording, 0);
        // Unlike a throw, a recording ends the mode. Both copies of the action must be cleared,
        // since one left in the record would arm the mode again on the next frame.
        EXPECT_EQ(engine.muwCurrentAction, KRactionNone);
        EXPECT_EQ(mRecord.muwAction, KRactionNone);
    }
}

// The handlers are called directly with no stock and no selection made here, so the ground under
// the point is what decides.
TEST_F(ThrowSkills, CardsAndPeanutsAreRecordedOnlyOverWalkableGround) {
    const std::pair<uint16_t, Handler> throws[] = {{KRactionQueen, &KREngine::ManageInputActionQueen},
                                                   {KRactionPeanuts, &KREngine::ManageInputActionPeanuts}};
    for (const auto& [action, handler] : throws) {
        SCOPED_TRACE(action);
        // Armed anew on each pass, because the recording that ends the previous pass clears the
        // action.
        Arm(action);
        mRecord.mubRecording = 1;
        (mpEngine.get()->*handler)(mRecord, {40, 460});
        // A refused point leaves recording and action as they were, so the second call succeeds on
        // the ground without arming again.
        EXPECT_EQ(mRecord.mubRecording, 1) << "a doorway";
        EXPECT_EQ(mpEngine->muwCurrentAction, action);
        (mpEngine.get()->*handler)(mRecord, {40, 200});
        EXPECT_EQ(mRecord.mubRecording, 0);
    }
    // One marker for each throw; the two doorway clicks left none.
    EXPECT_EQ(Markers().size(), 2u);
}

TEST_F(ThrowSkills, AStoneNeedsOnlyItsReachAndLeadsTheVillainUnderThePointer) {
    auto* villain = Place(new SkillTarget, {380, 200, 0});
    // He starts out not focusable, so the first throws find nobody. Switching this one flag later
    // shows the target appear and vanish without moving him.
    villain->mulType = KRelementTypeVillain;
    villain->mbFocusable = false;
    mpEngine->marrayActors.InsertLast(villain);
    Stock();
    ArmThroughTheRecord(mpQuintaro, KRactionStone, {300, 300});
    // Each click comes on the frame the cursor arrives: no preview shows.
    Frame({0, 0}, KRrawInput::kClickLeft, 1000);
    EXPECT_EQ(Launched(), Commands{}) << "out of reach";
    // In reach with nobody to aim at, the stone still flies, and its element carries a null
    // target.
    Frame({400, 250}, KRrawInput::kClickLeft, 1000);
    ASSERT_EQ(Launched(), (Commands{{131}}));
    EXPECT_EQ(LastElement().mpTarget, nullptr);
    villain->mbFocusable = true;
    // The same command as before, now aimed: the click falls on the villain's own position and he
    // has become focusable.
    Frame({380, 200}, KRrawInput::kClickLeft, 1000);
    ASSERT_EQ(Launched(), (Commands{{131}}));
    EXPECT_EQ(LastElement().mpTarget, villain);
    EXPECT_EQ(mpEngine->muwCurrentAction, KRactionStone);

    // A long press on him throws at once, once, and disarms.
    Frame({380, 200}, KRrawInput::kClickLeftHeld, 1000);
    EXPECT_EQ(Launched(), Commands{}) << "not long yet";
    // Two more held frames must end in a single command. Whichever of them passes the time limit,
    // the other must not throw again.
    Frame({380, 200}, KRrawInput::kClickLeftHeld);
    Frame({380, 200}, KRrawInput::kClickLeftHeld);
    ASSERT_EQ(Launched(), (Commands{{131}}));
    EXPECT_EQ(LastElement().mpTarget, villain);
    // A click leaves the stone armed, while the long press disarms it in the engine and in the
    // record.
    EXPECT_EQ(mpEngine->muwCurrentAction, KRactionNone);
    EXPECT_EQ(mRecord.muwAction, KRactionNone);
    // The button is still down after the throw. The flag stays set through further held frames and
    // is cleared by the release, which would otherwise count as a click.
    EXPECT_EQ(mpEngine->mbSwallowClick, 1);
    EXPECT_EQ(mpEngine->mbNoDrag, 1);
    Frame({380, 200}, KRrawInput::kClickLeftHeld);
    Frame({380, 200}, KRrawInput::kClickLeft);
    EXPECT_EQ(Launched(), Commands{}) << "the release is swallowed";
    EXPECT_EQ(mpEngine->mbSwallowClick, 0);

    // Armed again, a long press with nobody under the pointer throws
    // nothing and leaves no target.
    villain->mbFocusable = false;
    // The long press disarmed the stone, so it must be armed again before a second press can be
    // tried.
    ArmThroughTheRecord(mpQuintaro, KRactionStone, {380, 200});
    Frame({380, 200}, KRrawInput::kClickLeftHeld, 1000);
    // The knife's long press below throws after a second frame of 150, so 200 is no short press:
    // what is missing here is a villain, not time.
    Frame({380, 200}, KRrawInput::kClickLeftHeld, 200);
    EXPECT_EQ(Launched(), Commands{});
    EXPECT_EQ(mpEngine->mpDragTarget, nullptr) << "nobody under the pointer";
    EXPECT_EQ(mpEngine->muwCurrentAction, KRactionStone);
}

// No item is stocked and no preview is shown, and the direct call still launches the balloon.
TEST_F(ThrowSkills, TheBalloonTakesTheLevelsDrift) {
    Arm(KRactionBalloon);
    // The two parts differ in size and sign, so a swap or a lost sign would show. The element's
    // mPoint must hold (3, -1) and not the clicked (100, 100).
    mpEngine->mvBalloonDrift = QLGeoVector2D(3.0f, -1.0f);
    mpEngine->ManageInputActionBalloon(mRecord, {100, 100});
    ASSERT_EQ(Launched(), (Commands{{123}}));
    EXPECT_FLOAT_EQ(LastElement().mPoint.x, 3.0f);
    EXPECT_FLOAT_EQ(LastElement().mPoint.y, -1.0f);
    EXPECT_EQ(mpEngine->mlHoverCounter, -100);
    EXPECT_EQ(mpEngine->muwCurrentAction, KRactionBalloon);
    mRecord.mubRecording = 1;
    mpEngine->ManageInputActionBalloon(mRecord, {100, 100});
    // The recorded balloon is stored on Pellam instead of being launched, and that ends the mode
    // which the throw had left armed.
    EXPECT_EQ(Launched(), Commands{});
    ASSERT_NE(mpPellam->mpQuickActionSequence, nullptr);
    EXPECT_EQ(mpEngine->muwCurrentAction, KRactionNone);
}

TEST_F(ThrowSkills, BrannocksKnifeIsTakenInHandThrownAtItsTargetAndPutAway) {
    Stock();
    // Armed with no action, this selects him and settles the cursor, so the frames that follow
    // differ in posture and action alone.
    ArmThroughTheRecord(mpBrannock, KRactionNone, {200, 250});
    // On a ladder he does not take it: the mode is dropped.
    mpBrannock->mpSprite->mulPosture = KRpostureOnLift;
    mRecord.muwAction = KRactionThrowingKnife;
    Frame({200, 250});
    EXPECT_EQ(mpEngine->muwCurrentAction, KRactionNone);
    EXPECT_EQ(Launched(), Commands{});
    mpBrannock->mpSprite->mulPosture = 0;
    // The action is asked for again, since the refusal on the ladder dropped it.
    mRecord.muwAction = KRactionThrowingKnife;
    Frame({200, 250});
    EXPECT_EQ(Launched(), (Commands{{92}})) << "armed, he takes it in hand";

    auto* target = Place(new SkillTarget, {200, 200, 0});
    // Walking he shows no preview, and the click throws nothing.
    mpBrannock->mpSprite->mGoalMap = QLGeoPoint2D(260, 300);
    // A goal of (260, 300) away from his position is what makes him count as walking. The cursor
    // is on the target, so the walk is what holds the preview back.
    Frame({200, 200}, KRrawInput::kClickLeft, 1000);
    EXPECT_EQ(mpEngine->mbPreviewShown, 0);
    EXPECT_EQ(Launched(), Commands{}) << "no preview";
    // Standing, the knife's preview comes without a rest.
    mpBrannock->mpSprite->mGoalMap = mpBrannock->mpSprite->mPositionMap;
    // With goal and position equal again, the preview appears and the click is accepted within one
    // frame, whereas the dynamite or the cards first need a rest.
    Frame({200, 200}, KRrawInput::kClickLeft, 1000);
    ASSERT_EQ(Launched(), (Commands{{94}}));
    EXPECT_EQ(LastElement().mpTarget, target);
    EXPECT_EQ(mpEngine->mlHoverCounter, -100);
    EXPECT_EQ(mpEngine->muwCurrentAction, KRactionThrowingKnife);

    // Recorded: stored with its marker on the person, then put away.
    mRecord.mubRecording = 1;
    // The counter still stands at -100 from the throw, and the click is recorded all the same.
    Frame({200, 200}, KRrawInput::kClickLeft, 1000);
    // The launched 93 is the putting away. The throw, 94, is kept in the quick action sequence, so
    // it must not show up among the launched commands.
    EXPECT_EQ(Launched(), (Commands{{93}}));
    ASSERT_NE(mpBrannock->mpQuickActionSequence, nullptr);
    EXPECT_EQ(mpBrannock->mpQuickActionSequence->mlstElements[0]->meCommand, 94);
    EXPECT_EQ(Markers(), std::vector<uint16_t>{6});
    EXPECT_EQ(mRecord.mubRecording, 0);
    EXPECT_EQ(mpEngine->muwCurrentAction, KRactionNone);

    // A long press throws once at the target it finds.
    mRecord.muwAction = KRactionThrowingKnife;
    // Put away after the recording, the knife has to be taken in hand again, hence a second 92.
    Frame({200, 200});
    EXPECT_EQ(Launched(), (Commands{{92}}));
    Frame({200, 200}, KRrawInput::kClickLeftHeld, 1000);
    Frame({200, 200}, KRrawInput::kClickLeftHeld, 150);
    ASSERT_EQ(Launched(), (Commands{{94}}));
    // The press leaves the target it found in mpDragTarget; the last check of this test expects
    // null there when nothing is found.
    EXPECT_EQ(mpEngine->mpDragTarget, target);
    Frame({200, 200}, KRrawInput::kClickLeftHeld);
    Frame({200, 200}, KRrawInput::kClickLeft);
    EXPECT_EQ(Launched(), Commands{}) << "once, and the release is swallowed";

    // Recorded with nothing under the pointer: nothing to throw at.
    target->mbFocusable = false;
    // Nothing is armed again before this click: unlike the stone, the knife is still in hand after
    // a long press. With no target there is neither a 94 to store nor a 93 to put it away.
    mRecord.mubRecording = 1;
    Frame({200, 200}, KRrawInput::kClickLeft, 1000);
    EXPECT_EQ(Launched(), Commands{});
    EXPECT_EQ(mpEngine->mpDragTarget, nullptr) << "nothing to throw at";
    EXPECT_EQ(mpEngine->muwCurrentAction, KRactionThrowingKnife) << "still armed";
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
    // Something to throw the knife at, so that its preview shows.
    Place(new SkillTarget, {300, 250, 0});
    auto frame = [&] { Frame({300, 250}); };
    struct Case {
        const char* name;
        KRElementActorPC* character;
        uint16_t action;
        // The commands expected on the frame the mode ends; frozen marks the modes whose preview
        // must vanish and stay away.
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
        Frame({300, 240});
        ASSERT_EQ(engine.muwCurrentAction, c.action);
        // Drops what arming launched, such as the 92 of the knife, so the rest below can be
        // checked for launching nothing.
        Launched();
        Rest({300, 250});
        EXPECT_EQ(engine.muwCurrentAction, c.action) << "stocked, it stays";
        EXPECT_EQ(Launched(), Commands{});
        if (c.frozen) { EXPECT_EQ(engine.mbPreviewShown, 1) << "the preview shows by itself"; }
        // All three stocks are emptied whichever case runs, since one mode is armed at a time, and
        // they are filled again at the end of the pass for the next character.
        mpPellam->mswSniperCartridges = 0;
        mpBrannock->mubHasKnife = 0;
        mpTobin->mswDynamiteCount = 0;
        // A plain frame without a click: the missing stock alone ends the mode.
        frame();
        EXPECT_EQ(engine.muwCurrentAction, KRactionNone);
        EXPECT_EQ(mRecord.muwAction, KRactionNone);
        EXPECT_EQ(Launched(), c.leaving);
        if (c.frozen) {
            // The cursor has not moved, so dropping the preview is not enough: the hover is also
            // marked consumed.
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
    // Suspending clears the engine's action and leaves the record's, from which the mode could
    // return once the key is let go.
    mRecord.mubSuspendAction = 1;
    frame();
    EXPECT_EQ(engine.muwCurrentAction, KRactionNone) << "suspended";
    EXPECT_EQ(mRecord.muwAction, KRactionDynamite) << "the display still shows it";
    mpTobin->mpSprite->mulPosture = 4;  // on a ladder
    // The key is released while the posture is still the ladder's. Instead of restoring the
    // dynamite, the frame clears the record's copy too.
    mRecord.mubSuspendAction = 0;
    frame();
    EXPECT_EQ(engine.muwCurrentAction, KRactionNone);
    EXPECT_EQ(mRecord.muwAction, KRactionNone) << "released while he climbs, the mode is dropped";
    mpTobin->mpSprite->mulPosture = 0;
}

}  // namespace
