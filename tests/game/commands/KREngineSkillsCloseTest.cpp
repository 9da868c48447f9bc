// The close-contact skills' handlers, by the sequences they build: the
// stab, punch and kick in reach or after a walk, the knife at a horse,
// the healing of a stunned character, the rope that needs room, Lirae's
// animal called back, and the skills a character works on itself.
#include "SkillHandlerTest.h"
#include "game/actors/KRElementActorAnimal.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/characters/KRLirae.h"
#include "game/characters/KRYsolde.h"

namespace {

// Adds Ysolde and Lirae to the characters of the base fixture. A test arms a skill, places what
// will be clicked, calls the engine's handler directly or goes through Frame, and then compares
// command numbers. Launched() gives one inner list per sequence and covers only what was launched
// since the previous call, so several tests call it just to clear the way for the next check.
class CloseSkills : public SkillHandlerTest {
protected:
    CloseSkills() {
        mpYsolde = Place(new Gunner<KRYsolde>, {140, 300, 0});
        mpLirae = Place(new Gunner<KRLirae>, {440, 300, 0});
        // The engine's own character pointers must name the same objects the tests inspect, or the
        // handlers would act on other characters than the ones checked.
        mpEngine->mpYsolde = mpYsolde;
        mpEngine->mpLirae = mpLirae;
        // Brannock is only the default selection. The tie, recall and one-command tests leave it
        // as it is and still expect Tobin, Lirae, Ysolde or Quintaro to act, so those handlers do
        // not take their character from the selection.
        Select({mpBrannock});
    }
    // Sets the action on both sides, as a handler called directly skips the frame's input, which
    // otherwise carries the record's action over to the engine.
    void Arm(uint16_t action) {
        mpEngine->muwCurrentAction = action;
        mRecord.muwAction = action;
    }
    // Besides being placed, the victim is entered in the engine's actor list. The horses in these
    // tests are placed only and made focusable by hand.
    SkillTarget* Victim(QLGeoVector3D at) {
        auto* victim = Place(new SkillTarget, at);
        mpEngine->marrayActors.InsertLast(victim);
        return victim;
    }
    // A null sequence gives an empty list, so a sequence that was never stored fails the
    // comparison instead of crashing the test. It also means that a null and an empty sequence
    // look alike here.
    static std::vector<uint32_t> CommandsOf(const KRSequence* sequence) {
        std::vector<uint32_t> commands;
        if (sequence != nullptr)
            for (const KRSequenceElement* e : sequence->mlstElements) commands.push_back(e->meCommand);
        return commands;
    }

    Gunner<KRYsolde>* mpYsolde = nullptr;
    Gunner<KRLirae>* mpLirae = nullptr;
};

// In reach there is no seek: one sequence holds both steps, first command 27 on the victim with 5
// as its value, then 89 on Brannock with the victim as its target.
TEST_F(CloseSkills, AKnifeClickInReachStabsAtOnceWithTheVictimHeldFiveTicks) {
    Arm(KRactionKnife);
    SkillTarget* victim = Victim({203, 300, 0});
    mpEngine->ManageInputActionKnife(mRecord, {203, 300});
    ASSERT_EQ(Launched(), (Commands{{27, 89}}));
    const KRSequence& stab = LastLaunched();
    EXPECT_EQ(stab.mlstElements[0]->mpSubject, victim);
    EXPECT_EQ(stab.mlstElements[0]->mulValue, 5u);
    EXPECT_EQ(stab.mlstElements[1]->mpSubject, mpBrannock);
    EXPECT_EQ(stab.mlstElements[1]->mpTarget, victim);
    EXPECT_TRUE(mpBrannock->mLines.empty()) << "no acknowledgement";
    EXPECT_EQ(mpEngine->mpRememberedTarget, victim);
}

TEST_F(CloseSkills, AKnifeClickOutOfReachSeeksWithTheStabForTheArrivalOrRecordsIt) {
    Arm(KRactionKnife);
    SkillTarget* victim = Victim({300, 300, 0});
    mpEngine->ManageInputActionKnife(mRecord, {300, 300});
    ASSERT_EQ(Launched(), (Commands{{81}}));
    EXPECT_EQ(CommandsOf(mpBrannock->mpPostSeekSequence), (std::vector<uint32_t>{27, 89}));
    EXPECT_EQ(mpBrannock->mLines, std::vector<uint16_t>{1});

    // Recording fills a second pair of sequences: the seek goes to the quick action and the stab
    // to its own post-seek sequence, with nothing launched. The handler then clears the recording
    // flag and disarms the skill, so a further recording has to set both again.
    mRecord.mubRecording = 1;
    mpEngine->ManageInputActionKnife(mRecord, {300, 300});
    EXPECT_EQ(Launched(), Commands{});
    EXPECT_EQ(CommandsOf(mpBrannock->mpQuickActionSequence), std::vector<uint32_t>{81});
    EXPECT_EQ(CommandsOf(mpBrannock->mpPostQuickSeekSequence), (std::vector<uint32_t>{27, 89}));
    EXPECT_EQ(Markers(), std::vector<uint16_t>{5});
    EXPECT_EQ(mRecord.mubRecording, 0);
    EXPECT_EQ(mpEngine->muwCurrentAction, KRactionNone);
    (void)victim;
}

// Through the frame's input, the knife armed through the record.
TEST_F(CloseSkills, NothingUnderTheKnifeForgetsTheTargetsAndADoubleClickOnlyRuns) {
    // This test arms through Frame instead of Arm, so Brannock first gets a knife that he carries
    // and that is not in play.
    auto* knife = Place(new KRElementProjectile, {0, 0, 0});
    knife->SetObjectType(KRElementObject::kTypeKnife);
    knife->mbInPlay = 0;
    mpBrannock->mpKnife = knife;
    mpBrannock->mubHasKnife = 1;
    // The engine starts with no action and only the record names the knife, so the assert after
    // the frame proves that the input carried it over.
    mpEngine->muwCurrentAction = KRactionNone;
    mRecord.muwAction = KRactionKnife;
    mRecord.muwClicks = 0;
    Frame({250, 250});
    ASSERT_EQ(mpEngine->muwCurrentAction, KRactionKnife);
    // A click on the victim remembers him; a press held on him makes him
    // the press's target.
    SkillTarget* victim = Victim({203, 300, 0});
    // The last argument spaces the clicks: 1000 keeps this one a click of its own, while the 100
    // near the end of the test turns the second click into a double click.
    Frame({203, 300}, KRrawInput::kClickLeft, 1000);
    EXPECT_EQ(Launched(), (Commands{{27, 89}}));
    EXPECT_EQ(mpEngine->mpRememberedTarget, victim);
    Frame({203, 300}, KRrawInput::kClickLeftHeld, 1000);
    Frame({203, 300}, KRrawInput::kClickLeftHeld, 150);
    ASSERT_EQ(mpEngine->mpDragTarget, victim);
    Frame({203, 300}, KRrawInput::kClickLeft);
    // Drops whatever the press and its closing click launched, so that the next check sees the
    // click on nothing alone.
    Launched();
    // A click on nothing forgets both (the test's victim takes the focus
    // anywhere while focusable).
    victim->mbFocusable = false;
    Frame({10, 10}, KRrawInput::kClickLeft, 1000);
    EXPECT_EQ(Launched(), Commands{});
    EXPECT_EQ(mpEngine->mpRememberedTarget, nullptr);
    EXPECT_EQ(mpEngine->mpDragTarget, nullptr);
    // The double click's second click makes him run and stabs nothing more.
    victim->mbFocusable = true;
    Frame({203, 300}, KRrawInput::kClickLeft, 1000);
    // The first click may stab as usual. Its sequence is taken away here so that the check below
    // judges the second click only.
    Launched();
    Frame({203, 300}, KRrawInput::kClickLeft, 100);
    EXPECT_EQ(Launched(), Commands{}) << "Brannock only runs";
}

TEST_F(CloseSkills, AKnifeClickOnAHorseWalksToItWithCommand98AndSetsItsWaitingFlag) {
    Arm(KRactionKnife);
    auto* horse = Place(new EngineTestActor<KRElementActorHorse>(KRelementTypeHorse), {300, 300, 0});
    horse->mbFocusable = true;
    mpEngine->ManageInputActionKnife(mRecord, {300, 300});
    const Commands launched = Launched();
    ASSERT_EQ(launched.size(), 1u);
    // Only the closing command is pinned down; what leads up to it in the same sequence is left
    // open.
    EXPECT_EQ(launched[0].back(), 98u);
    EXPECT_EQ(horse->mbWaiting, 1);
    EXPECT_EQ(mpBrannock->mLines, std::vector<uint16_t>{1});

    horse->mbWaiting = 0;
    mRecord.mubRecording = 1;
    mpEngine->ManageInputActionKnife(mRecord, {300, 300});
    EXPECT_EQ(CommandsOf(mpBrannock->mpQuickActionSequence), std::vector<uint32_t>{81});
    ASSERT_EQ(CommandsOf(mpBrannock->mpPostQuickSeekSequence), (std::vector<uint32_t>{27, 98}));
    // The horse is held for 10, twice the 5 a person gets from the same knife.
    EXPECT_EQ(mpBrannock->mpPostQuickSeekSequence->mlstElements[0]->mulValue, 10u);
    EXPECT_EQ(Markers(), std::vector<uint16_t>{5});
    EXPECT_EQ(mpEngine->muwCurrentAction, KRactionNone);
}

TEST_F(CloseSkills, HitStopsThirtyFromARiderOrHorseAndTwentyFromALyingTargetAndNeverPunchesItAtOnce) {
    Arm(KRactionHit);
    SkillTarget* standing = Victim({203, 300, 0});
    mpEngine->ManageInputActionHit(mRecord, {203, 300});
    ASSERT_EQ(Launched(), (Commands{{44}})) << "in reach: at once";
    // The punch thrown at once carries 0 here, while the one stored for after a walk carries 5 and
    // 20.
    EXPECT_EQ(LastLaunched().mlstElements[0]->muwParameter1, 0);

    // The target stays at the same spot, in reach. Only the posture changes, and that alone turns
    // the immediate punch into a seek with a stopping distance of 20.
    standing->mpSprite->mulPosture = KRpostureLying;
    mpEngine->ManageInputActionHit(mRecord, {203, 300});
    ASSERT_EQ(Launched(), (Commands{{81}})) << "a lying target is walked up to";
    EXPECT_FLOAT_EQ(LastLaunched().mlstElements[0]->mfDistance, 20.0f);
    ASSERT_EQ(CommandsOf(mpBrannock->mpPostSeekSequence), std::vector<uint32_t>{44});
    const KRSequenceElement& punch = *mpBrannock->mpPostSeekSequence->mlstElements[0];
    EXPECT_EQ(punch.muwParameter1, 5);
    EXPECT_EQ(punch.muwParameter2, 20);
    // The horse is about to stand on the very same point, so the victim must stop taking the focus
    // for the click to reach it.
    standing->mbFocusable = false;

    auto* horse = Place(new EngineTestActor<KRElementActorHorse>(KRelementTypeHorse), {203, 300, 0});
    horse->mbFocusable = true;
    mpEngine->ManageInputActionHit(mRecord, {203, 300});
    ASSERT_EQ(Launched(), (Commands{{44}})) << "a horse in reach is punched at once";
    // Moving the horse's map position from 203 to 300 puts it out of reach, which brings out the
    // seek and its stopping distance of 30.
    horse->mpSprite->mPositionMap = QLGeoPoint2D(300, 300);
    mpEngine->ManageInputActionHit(mRecord, {300, 300});
    ASSERT_EQ(Launched(), (Commands{{81}}));
    EXPECT_FLOAT_EQ(LastLaunched().mlstElements[0]->mfDistance, 30.0f);

    // Another striker punches harder and longer.
    Select({mpPellam});
    mpEngine->ManageInputActionHit(mRecord, {300, 300});
    ASSERT_EQ(CommandsOf(mpPellam->mpPostSeekSequence), std::vector<uint32_t>{44});
    EXPECT_EQ(mpPellam->mpPostSeekSequence->mlstElements[0]->muwParameter1, 10);
    EXPECT_EQ(mpPellam->mpPostSeekSequence->mlstElements[0]->muwParameter2, 25);
}

TEST_F(CloseSkills, HealingAStunnedCharacterAddsItsStandingUpAndADeadOneIsIgnored) {
    Arm(KRactionHeal);
    Select({mpPellam});
    // Tobin must be focusable for the click to find him as the patient.
    mpTobin->mbFocusable = true;
    mpTobin->mswLifePoints = 40;
    mpTobin->mbUnconscious = 1;
    mpEngine->ManageInputActionHeal(mRecord, {320, 300});
    ASSERT_EQ(Launched(), (Commands{{81}}));
    ASSERT_EQ(CommandsOf(mpPellam->mpPostSeekSequence), (std::vector<uint32_t>{27, 115, 70}));
    const auto& after = mpPellam->mpPostSeekSequence->mlstElements;
    EXPECT_EQ(after[0]->mulValue, 20u);
    EXPECT_EQ(after[0]->muwStep, 1);
    // Command 70 has Tobin as its subject, not the healer, and sits in step 2, after the hold of
    // step 1.
    EXPECT_EQ(after[2]->muwStep, 2);
    EXPECT_EQ(after[2]->mpSubject, mpTobin);
    EXPECT_EQ(mpPellam->mLines, std::vector<uint16_t>{1});

    mpTobin->mbUnconscious = 0;
    mpEngine->ManageInputActionHeal(mRecord, {320, 300});
    // The result is not compared, but it has to be taken, or the check for the dead character
    // below would see this seek.
    Launched();
    EXPECT_EQ(CommandsOf(mpPellam->mpPostSeekSequence), (std::vector<uint32_t>{27, 115}));
    mpTobin->mswLifePoints = 0;
    mpEngine->ManageInputActionHeal(mRecord, {320, 300});
    EXPECT_EQ(Launched(), Commands{});
}

TEST_F(CloseSkills, TieWithoutRoomBesideTheTargetRefusesAndLaunchesOrStoresNothing) {
    Arm(KRactionTie);
    SkillTarget* npc = Victim({330, 300, 0});
    // The target goes into the NPC list as well as the actor list. The entry is taken out again at
    // the end of the test, before the fixture is torn down.
    mpEngine->mlistNPC.InsertLast(npc);
    // Tobin's box has no extent yet: nowhere he may stand.
    mpTobin->mpSprite->mMoveBox = QLGeoBoundingBox2D();
    // The refusal has to be the same live and recorded: no sequence, no stored quick action and no
    // marker.
    for (uint8_t recording : {0, 1}) {
        mRecord.mubRecording = recording;
        mpEngine->ManageInputActionTie(mRecord, {330, 300});
        EXPECT_EQ(Launched(), Commands{});
        EXPECT_EQ(mpTobin->mpQuickActionSequence, nullptr);
        EXPECT_TRUE(Markers().empty());
    }
    EXPECT_EQ(mpTobin->mLines, (std::vector<uint16_t>{5, 5}));

    // A box of 12 by 8 units is the only thing that changes for the target and the click, and the
    // tie now goes through. The recording flag is reset because the loop ended with it set.
    mpTobin->mpSprite->mMoveBox = QLGeoBoundingBox2D(-6, -4, 6, 4);
    mRecord.mubRecording = 0;
    mpEngine->ManageInputActionTie(mRecord, {330, 300});
    const Commands launched = Launched();
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].back(), 102u);
    mpEngine->mlistNPC.Delete(0, 0);
}

TEST_F(CloseSkills, YsoldesKickInReachHoldsTheVictimAndSheAcknowledges) {
    Select({mpYsolde});
    Arm(KRactionKicking);
    // Ysolde stands at x 140, so 142 is 2 units away and in reach. The later move to 240 makes it
    // 100 and forces the seek.
    SkillTarget* victim = Victim({142, 300, 0});
    mpEngine->ManageInputActionKicking(mRecord, {142, 300});
    ASSERT_EQ(Launched(), (Commands{{27, 107}}));
    EXPECT_EQ(LastLaunched().mlstElements[0]->mpSubject, victim);
    EXPECT_EQ(mpYsolde->mLines, std::vector<uint16_t>{1});
    victim->mpSprite->mPositionMap = QLGeoPoint2D(240, 300);
    mRecord.mubRecording = 1;
    mpEngine->ManageInputActionKicking(mRecord, {240, 300});
    EXPECT_EQ(CommandsOf(mpYsolde->mpQuickActionSequence), std::vector<uint32_t>{81});
    EXPECT_EQ(CommandsOf(mpYsolde->mpPostQuickSeekSequence), (std::vector<uint32_t>{27, 107}));
    EXPECT_EQ(Markers(), std::vector<uint16_t>{15});
}

TEST_F(CloseSkills, ARecordedTieSeeksTheTargetWithTheRopeForTheArrival) {
    Arm(KRactionTie);
    SkillTarget* npc = Victim({330, 300, 0});
    mpEngine->mlistNPC.InsertLast(npc);
    mpTobin->mpSprite->mMoveBox = QLGeoBoundingBox2D(-6, -4, 6, 4);
    mRecord.mubRecording = 1;
    mpEngine->ManageInputActionTie(mRecord, {330, 300});
    EXPECT_EQ(Launched(), Commands{});
    EXPECT_EQ(CommandsOf(mpTobin->mpQuickActionSequence), std::vector<uint32_t>{81});
    // The rope waits alone for the arrival, without the hold, 27, that the knife and the kick put
    // first.
    EXPECT_EQ(CommandsOf(mpTobin->mpPostQuickSeekSequence), std::vector<uint32_t>{102});
    EXPECT_EQ(Markers(), std::vector<uint16_t>{34});
    EXPECT_EQ(mpEngine->muwCurrentAction, KRactionNone);
    mpEngine->mlistNPC.Delete(0, 0);
}

TEST_F(CloseSkills, LiraeSendsHerAnimalWithTheActionForAPersonOrAThing) {
    auto* animal = Place(new EngineTestActor<KRElementActorAnimal>, {420, 200, 0});
    Select({mpLirae});
    Arm(KRactionSorrel);
    SkillTarget* person = Victim({300, 250, 0});
    mpEngine->ManageInputActionSorrel(mRecord, {300, 250});
    EXPECT_EQ(Launched(), Commands{}) << "the animal is not with her";
    mpLirae->SetAnimal(animal);
    mpEngine->ManageInputActionSorrel(mRecord, {300, 250});
    ASSERT_EQ(Launched(), (Commands{{138, 81}}));
    EXPECT_EQ(LastLaunched().mlstElements[1]->mpSubject, animal);
    EXPECT_EQ(LastLaunched().mlstElements[1]->muwStep, 2);
    // Live, the action for the arrival is stored on the animal, as it is the one that seeks. When
    // recorded, it is stored on Lirae instead. The command differs with the target: 148 for the
    // person, 147 for the horse.
    EXPECT_EQ(CommandsOf(animal->mpPostSeekSequence), std::vector<uint32_t>{148});
    EXPECT_EQ(mpLirae->mLines, std::vector<uint16_t>{1});

    // Person and horse share the point 300, 250, so the person has to give up the focus first.
    person->mbFocusable = false;
    auto* horse = Place(new EngineTestActor<KRElementActorHorse>(KRelementTypeHorse), {300, 250, 0});
    horse->mbFocusable = true;
    mRecord.mubRecording = 1;
    mpEngine->ManageInputActionSorrel(mRecord, {300, 250});
    EXPECT_EQ(Launched(), Commands{});
    EXPECT_EQ(CommandsOf(mpLirae->mpQuickActionSequence), (std::vector<uint32_t>{138, 81}));
    EXPECT_EQ(CommandsOf(mpLirae->mpPostQuickSeekSequence), std::vector<uint32_t>{147});
    EXPECT_EQ(Markers(), std::vector<uint16_t>{12});
    EXPECT_EQ(mpEngine->muwCurrentAction, KRactionNone);
}

TEST_F(CloseSkills, RecallingTheAnimalAlreadyWithLiraeOnlyDisarmsAndOneOutIsCalledBack) {
    auto* animal = Place(new EngineTestActor<KRElementActorAnimal>, {400, 200, 0});
    mpLirae->SetAnimal(animal);
    Arm(KRactionSorrel);
    mpEngine->ManageInputUnActionSorrel(mRecord, {0, 0});
    EXPECT_EQ(Launched(), Commands{});
    EXPECT_EQ(mpEngine->muwCurrentAction, KRactionNone);
    EXPECT_EQ(animal->mbFleeing, 0);

    // Only the flag is cleared. Lirae keeps her link to the animal, which now counts as out and
    // can be called back.
    mpLirae->mbHasAnimal = 0;
    Arm(KRactionSorrel);
    mpEngine->ManageInputUnActionSorrel(mRecord, {0, 0});
    const Commands launched = Launched();
    ASSERT_EQ(launched.size(), 1u);
    // The first and last commands are fixed, 140 and 139; anything between them is left open.
    EXPECT_EQ(launched[0].front(), 140u);
    EXPECT_EQ(launched[0].back(), 139u);
    EXPECT_EQ(animal->mbFleeing, 1);
    EXPECT_EQ(mpEngine->muwCurrentAction, KRactionNone);
}

TEST_F(CloseSkills, SiestaWhileQuintaroSleepsIsAPlainClickAndDisarms) {
    Select({mpQuintaro});
    Arm(KRactionSiesta);
    mpEngine->ManageInputActionSiesta(mRecord, {380, 300});
    ASSERT_EQ(Launched(), (Commands{{63}}));
    EXPECT_EQ(mpQuintaro->mLines, std::vector<uint16_t>{1});
    EXPECT_EQ(mpEngine->muwCurrentAction, KRactionSiesta) << "stays armed";

    // Idle animation 83 is what marks Quintaro as asleep for the handlers.
    mpQuintaro->meIdleAnimation = 83;
    mpEngine->ManageInputActionSiesta(mRecord, {380, 300});
    // A plain click may launch something of its own, so the check is only that no sequence is the
    // siesta's 63 alone.
    for (const auto& commands : Launched()) EXPECT_NE(commands, std::vector<uint32_t>{63});
    EXPECT_EQ(mpEngine->muwCurrentAction, KRactionNone);
    Arm(KRactionSiesta);
    mpEngine->ManageInputUnActionSiesta(mRecord, {0, 0});
    EXPECT_EQ(Launched(), (Commands{{64}})) << "the cancel wakes him";
    EXPECT_EQ(mpEngine->muwCurrentAction, KRactionNone);
}

TEST_F(CloseSkills, TheOneCommandSkillsLaunchOrRecordWithTheirMarkers) {
    using Handler = int (KREngine::*)(KRrawInput&, const QLGeoPoint2D&);
    const struct {
        const char* name;
        KRaction action;
        Handler handler;
        KRElementActorPC* character;
        uint32_t command;
        uint16_t marker;  // 0: none
        // Disarmed describes the live launch only: seducing stays armed after it. Recording
        // disarms all three skills.
        bool acknowledged, disarmed;
        // The spoken lines are handed over separately, because the characters are of different
        // Gunner types and the table holds them as plain KRElementActorPC pointers.
        std::vector<uint16_t>* lines;
    } cases[] = {
        {"seducing", KRactionSeducing, &KREngine::ManageInputActionSeducing, mpYsolde, 110, 43, true, false,
         &mpYsolde->mLines},
        {"turn-hit", KRactionTurnHit, &KREngine::ManageInputActionTurnHit, mpQuintaro, 128, 41, true, true,
         &mpQuintaro->mLines},
        {"whistle", KRactionWhistle, &KREngine::ManageInputActionWhistle, mpLirae, 134, 0, false, true,
         &mpLirae->mLines},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint16_t>& lines = *c.lines;
        lines.clear();
        Arm(c.action);
        mRecord.mubRecording = 0;
        (mpEngine.get()->*c.handler)(mRecord, {100, 100});
        ASSERT_EQ(Launched(), (Commands{{c.command}}));
        EXPECT_EQ(LastLaunched().mlstElements[0]->mpSubject, c.character);
        EXPECT_EQ(lines, c.acknowledged ? std::vector<uint16_t>{1} : std::vector<uint16_t>{});
        EXPECT_EQ(mpEngine->muwCurrentAction, c.disarmed ? KRactionNone : c.action);

        // Armed again, since the live run may just have disarmed the skill.
        Arm(c.action);
        // Counted before the recorded run, because earlier cases may have left markers behind. The
        // whistle comes after skills that set 43 and 41, and the unchanged count shows that it
        // adds none.
        const size_t markers = Markers().size();
        mRecord.mubRecording = 1;
        (mpEngine.get()->*c.handler)(mRecord, {100, 100});
        EXPECT_EQ(Launched(), Commands{});
        EXPECT_EQ(CommandsOf(c.character->mpQuickActionSequence), std::vector<uint32_t>{c.command});
        if (c.marker != 0) {
            EXPECT_EQ(Markers().back(), c.marker);
        } else {
            EXPECT_EQ(Markers().size(), markers);
        }
        EXPECT_EQ(mRecord.mubRecording, 0);
        EXPECT_EQ(mpEngine->muwCurrentAction, KRactionNone);
    }
    // Ysolde already charming: a plain click, the skill disarmed, and
    // the cancel ends the charm.
    mpYsolde->meIdleAnimation = 73;
    Arm(KRactionSeducing);
    mRecord.mubRecording = 0;
    mpEngine->ManageInputActionSeducing(mRecord, {100, 100});
    for (const auto& commands : Launched()) EXPECT_NE(commands, std::vector<uint32_t>{110});
    EXPECT_EQ(mpEngine->muwCurrentAction, KRactionNone);
    // The click above disarmed the skill, so it is armed once more to show that the cancel both
    // works and launches 111.
    Arm(KRactionSeducing);
    mpEngine->ManageInputUnActionSeducing(mRecord, {0, 0});
    EXPECT_EQ(Launched(), (Commands{{111}}));
}

}  // namespace
