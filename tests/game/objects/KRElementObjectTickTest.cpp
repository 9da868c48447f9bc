// What objects do by themselves: the watch's countdown and music, the snake
// lying in wait, the keg's blast with its victims and the chain it sets
// off, the animals warned and given the all clear, shadow zones and
// repulsion.
#include <gtest/gtest.h>

#include <vector>

#include "ObjectTestSupport.h"
#include "PlacedCharacter.h"
#include "TestBrainNPC.h"
#include "game/actors/KRElementActorAnimal.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/characters/KRTobin.h"
#include "game/level/KRWatchMusic.h"
#include "game/objects/KRElementProjectile.h"
#include "game/sound/KRSound.h"
#include "game/sound/KRSoundSourceClock.h"
#include "game/spatial/KRPatch.h"
#include "game/spatial/KRRepulsiveLine.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/spatial/KRSectorPatch.h"
#include "game/spatial/KRTitbitsInterface.h"
#include "spatial/GridTestSupport.h"

namespace {

// Runs what objects do on their own ticks: a test makes an object, sets people, animals or patches
// around it, calls Hourglass, Explode or a warning method by hand, and reads the outcome from the
// object's fields, the launched sequences or what a test double recorded. Launched commands take
// effect when the manager's own Hourglass runs, so a test that follows a blast to its victims
// ticks both the manager and the object. The titbits interface pointer and the watch music's noise
// outlive a single object and are put back when the test ends.
struct Marker {
    KRtitbitKind kind;
    KRElement* element;
    uint16_t value;
    bool twin;
};

class RecordedTitbits : public KRTitbitsInterface {
public:
    // Clears the interface pointer as the recorder goes out of scope, so that it is not left
    // pointing at a destroyed local.
    ~RecordedTitbits() override { mpTitbitsInterface = nullptr; }
    bool AddTitbit(const QLGeoPoint3D&, uint16_t, KRtitbitKind kind, KRElement* element, uint16_t value,
                   KRElementActorPC*, bool twin, int) override {
        mMarkers.push_back({kind, element, value, twin});
        return true;
    }
    std::vector<Marker> mMarkers;
};

// An animal that records what it thinks about.
class Animal : public Placed<KRElementActorAnimal> {
public:
    Animal() : Placed<KRElementActorAnimal>(KRelementTypeAnimal) {}
    // The base reaction is not called, so a warning leaves nothing but its number and the animal
    // stays where the test put it.
    void Think(uint32_t stimulus) override { mStimuli.push_back(stimulus); }
    std::vector<uint32_t> mStimuli;
};

using Tobin = Concrete<KRTobin>;

using ObjectTest::Launched;

class ObjectTick : public ObjectFixture {
protected:
    // A playable character of the engine's list at a 3D point, busy walking.
    template <class Character = PlacedCharacter>
    Character* Person(QLGeoVector3D at, uint32_t type = KRelementTypePC) {
        // The character goes into the general element list and the PC list alike; the caller keeps
        // the pointer for its checks and does not delete it. The map point takes x and y as they
        // are, which fits the 3D point because the tests pass a height of 0.
        auto* character = new Character;
        character->mulType = type;
        mpEngine->marrayElements.InsertLast(character);
        mpEngine->mlistPC.InsertLast(character);
        character->mpSequenceManager = mpManager.get();
        character->mpSprite->mPosition3D = at;
        character->mpSprite->mPositionMap = QLGeoPoint2D(at.x, at.y);
        // 3 is the ordinary case; the snake test gives one person 7 instead to make him lie still.
        character->meIdleAnimation = 3;
        return character;
    }
    Animal* MakeAnimal(QLGeoPoint2D at) {
        auto* animal = new Animal;
        mpEngine->marrayElements.InsertLast(animal);
        animal->mpSprite->mPositionMap = at;
        return animal;
    }
    void TearDown() override {
        // The noise is static, so a test that ended with the watch playing would otherwise hand it
        // on to the next.
        KRWatchMusic::mnoise = KRnoise{};
        ObjectFixture::TearDown();
    }
};

TEST_F(ObjectTick, TheWatchShowsTheSecondsLeftAndStartsItsMusicWhenTheCountdownEnds) {
    RecordedTitbits titbits;
    KRSound sound(0);
    // A reader over no bytes at all: the clock source has to be there even when the record brings
    // nothing.
    QLRecordReader none(nullptr, 0, "test.krd", "SND ");
    sound.LoadSoundSourcesFromFile(none);
    KRSoundSourceClock* clock = sound.GetClockSource();
    ASSERT_NE(clock, nullptr);
    KRElementObject* watch = Make(KRElementObject::kTypeWatch, {100, 120});
    watch->muwCountdown = 60;
    int startedAt = 0;
    // The countdown drops by one a tick: 50 are left at tick 10 and the marker shows 2, 25 are
    // left at tick 35 and it shows 1, and at tick 60 the clock starts. The loop stops at the first
    // tick that finds the clock running, and the 61st round leaves room to tell a late start from
    // none.
    for (int tick = 1; tick <= 61 && startedAt == 0; ++tick) {
        EXPECT_TRUE(watch->Hourglass());
        if (clock->mbRunning) startedAt = tick;
    }
    EXPECT_EQ(startedAt, 60);
    ASSERT_EQ(titbits.mMarkers.size(), 2u) << "at 50 and 25, never at 0";
    EXPECT_EQ(titbits.mMarkers[0].value, 2);
    EXPECT_EQ(titbits.mMarkers[1].value, 1);
    EXPECT_EQ(titbits.mMarkers[0].kind, KRtitbitNumber);
    EXPECT_EQ(titbits.mMarkers[0].element, watch);

    // The music's noise is published while the clock plays, and withdrawn after.
    watch->Hourglass();
    EXPECT_EQ(watch->mbNoiseOn, 1);
    EXPECT_EQ(KRWatchMusic::mnoise.mulType, 13u);
    EXPECT_EQ(KRWatchMusic::mnoise.muwVolume, 250);
    EXPECT_EQ(KRWatchMusic::mnoise.mposition.mfX, 100.0f);
    // The watch is ticked once more after the stop before the noise is read. It then has type 21
    // and volume 0 in place of 13 and 250.
    clock->Stop();
    watch->Hourglass();
    EXPECT_EQ(watch->mbNoiseOn, 0);
    EXPECT_EQ(KRWatchMusic::mnoise.mulType, 21u);
    EXPECT_EQ(KRWatchMusic::mnoise.muwVolume, 0);
}

TEST_F(ObjectTick, TheSnakeStrikesTheFirstInReachThenRestsFiftyTicks) {
    KRElementObject* snake = Make(KRElementObject::kTypeSnake, {100, 100}, 7);
    // Tobin, a rider, a dead body and one lying still are never struck;
    // 29 units away in y is out of reach (29 x 1.7434468 > 30).
    Person({110, 100, 0}, KRelementTypeTobin);
    PlacedCharacter* rider = Person({100, 105, 0});
    Placed<KRElementActorHorse> horse(KRelementTypeHorse);
    rider->mpHorse = &horse;
    Person({95, 100, 0})->mpSprite->mulPosture = KRpostureDead;
    Person({105, 100, 0})->meIdleAnimation = 7;
    Person({100, 129, 0});
    // In x the distance counts unstretched, 29 against a reach of 30. The four people excluded for
    // what they are stand nearer than he does, so a choice by distance alone would take one of
    // them.
    PlacedCharacter* victim = Person({129, 100, 0});
    snake->Hourglass();
    EXPECT_EQ(snake->mpVictim, victim);
    EXPECT_EQ(snake->meAnimation, 125u);
    EXPECT_EQ(snake->muwSnakeRest, 50);

    // The strike ends with command 59 for the victim, then the snake waits.
    for (int i = 0; i < 10 && snake->meAnimation == 125; ++i) snake->Hourglass();
    EXPECT_EQ(snake->meAnimation, 7u);
    const auto launched = Launched(*mpManager);
    ASSERT_FALSE(launched.empty());
    EXPECT_EQ(launched.back()->meCommand, 59u);
    EXPECT_EQ(launched.back()->mpSubject, victim);
    // The victim is cleared by hand so that a new strike would be visible while the same person
    // still stands in reach. The 50 ticks count from the end of the strike: had the strike's own
    // ticks used some of them up, the snake would take him again inside the loop. Tick 51 is the
    // first that may.
    snake->mpVictim = nullptr;
    for (int i = 0; i < 50; ++i) snake->Hourglass();
    EXPECT_EQ(snake->mpVictim, nullptr) << "resting";
    EXPECT_EQ(snake->muwSnakeRest, 0);
    snake->Hourglass();
    EXPECT_EQ(snake->mpVictim, victim);
    // The horse is a local and is gone before the fixture takes down the rider, so the link is cut
    // here.
    rider->mpHorse = nullptr;
}

TEST_F(ObjectTick, AKegBlastHitsThoseStrictlyWithinAndSetsOffTobinsArmedKeg) {
    KRElementObject* keg = Make(KRElementObject::kTypeKeg, {100, 100});
    keg->mpSprite->mPosition3D = QLGeoVector3D(100, 100, 0);
    // 30 across and 40 down make a plain distance of 50, with no stretching in y as there is in
    // the snake's reach. The same 50 is expected in muwParameter4 of the command below.
    PlacedCharacter* near = Person({130, 140, 0});  // 50 away
    Person({300, 100, 0});                          // exactly at the radius 200
    PlacedCharacter* inside = Person({110, 100, 0});
    KRSectorBuilding building;
    // He is only 10 units from the keg, nearer than the one who is hit; being in a building is
    // what spares him.
    inside->mpBuilding = &building;
    // Tobin's own keg, armed, lies within; his snake too.
    Tobin* tobin = Person<Tobin>({900, 900, 0}, KRelementTypeTobin);
    // Tobin himself stands far outside the blast. What it reaches are the things set as his items:
    // the second keg, 150 units away, and the snake, 20 units away.
    mpEngine->mpTobin = tobin;
    KRElementObject* second = Make(KRElementObject::kTypeKeg, {250, 100});
    second->mpSprite->mPosition3D = QLGeoVector3D(250, 100, 0);
    second->mbArmed = 1;
    tobin->SetItem(0x1108, second);
    KRElementObject* snake = Make(KRElementObject::kTypeSnake, {120, 100}, 7);
    snake->mpSprite->mPosition3D = QLGeoVector3D(120, 100, 0);
    tobin->SetItem(0x1104, snake);
    // A guard out of reach and hearing knows the kegs and the snake.
    auto* guard = new TestBrainNPC;  // joins the engine's NPCs
    mpEngine->marrayElements.InsertLast(guard);
    guard->mpSprite->mPosition3D = QLGeoVector3D(5000, 100, 0);
    guard->mpSprite->mPositionMap = QLGeoPoint2D(5000, 100);
    for (KRElementObject* known : {keg, second, snake}) guard->mlistKnownObjects.InsertLast(known);
    // Find gives a negative index for an object that is not in the list.
    auto knows = [guard](KRElementObject* object) { return guard->mlistKnownObjects.Find(object) >= 0; };

    keg->Explode();
    EXPECT_EQ(keg->meAnimation, 122u);
    auto launched = Launched(*mpManager);
    // The count is what proves the others spared: the person exactly at 200 and the one indoors
    // would each add a sequence. The snake and the second keg have only been sent their command 47
    // so far, and their animations are checked after the manager's tick.
    ASSERT_EQ(launched.size(), 3u);
    EXPECT_EQ(launched[0]->meCommand, 69u);
    EXPECT_EQ(launched[0]->mpSubject, near);
    EXPECT_EQ(launched[0]->mpTarget, keg);
    EXPECT_EQ(launched[0]->muwParameter1, 400);
    EXPECT_EQ(launched[0]->muwParameter2, 80);
    EXPECT_EQ(launched[0]->muwParameter3, 200);
    EXPECT_EQ(launched[0]->muwParameter4, 50);
    EXPECT_EQ(launched[1]->meCommand, 47u);
    EXPECT_EQ(launched[1]->mpSubject, snake);
    EXPECT_EQ(launched[2]->meCommand, 47u);
    EXPECT_EQ(launched[2]->mpSubject, second);

    // The shots come due: the snake dies and the second keg goes off in turn.
    mpManager->Hourglass();
    EXPECT_EQ(snake->meAnimation, 33u);
    EXPECT_EQ(second->meAnimation, 122u);
    EXPECT_FALSE(knows(snake)) << "the NPCs forget a shot snake";
    EXPECT_TRUE(knows(keg)) << "while its blast plays";
    // The blast plays out and the keg leaves play, and the NPCs' notice.
    for (int i = 0; i < 5 && keg->mbInPlay; ++i) keg->Hourglass();
    EXPECT_EQ(keg->mbInPlay, 0);
    EXPECT_EQ(keg->meAnimation, 123u);
    EXPECT_FALSE(knows(keg));
    // The second keg has gone off too, but only the first was ticked, so the second one's blast
    // has not played out and it stays known.
    EXPECT_TRUE(knows(second));
    // The building is a local as well and must be let go before it is destroyed.
    inside->mpBuilding = nullptr;
}

// An NPC that may notice objects and keeps the stimuli it is handed.
class Listener : public TestBrainNPC {
public:
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    int LoadStateFromFile(QLRecordReader&) override { return 0; }
    // Answers from a flag, so a test decides who notices the snake without arranging sight or
    // distance.
    bool NoticesObject(KRElement*) override { return mbNotices; }
    void ReceiveStimulus(uint32_t kind) override { mStimuli.push_back(kind); }
    bool mbNotices = true;
    std::vector<uint32_t> mStimuli;
};

TEST_F(ObjectTick, TheSnakesStrikeEndsWithAHissThatTheHostileCharactersNoticingItThinkOf) {
    auto listener = [&](uint32_t type, bool notices) {
        auto* npc = new Listener;
        npc->mulType = type;
        npc->mbNotices = notices;
        mpEngine->marrayElements.InsertLast(npc);
        // Inserted only if the constructor has not done it already; a second entry could hand the
        // listener the hiss twice and break the comparison with exactly one 23.
        if (mpEngine->mlistNPC.Find(npc) < 0) mpEngine->mlistNPC.InsertLast(npc);
        npc->mpSprite->mPosition3D = QLGeoVector3D(600, 600, 0);
        npc->mpSprite->mPositionMap = QLGeoPoint2D(600, 600);
        return npc;
    };
    Listener* guard = listener(KRelementTypeVillain, true);
    Listener* blind = listener(KRelementTypeVillain, false);
    Listener* townsman = listener(KRelementTypeCivilian, true);
    // The snake is made in 125, the animation of its strike, so no victim is needed and the ticks
    // just play the strike to its end.
    KRElementObject* snake = Make(KRElementObject::kTypeSnake, {100, 100}, 125);
    for (int i = 0; i < 10 && snake->meAnimation == 125; ++i) snake->Hourglass();
    EXPECT_EQ(snake->meAnimation, 7u);
    // The three listeners share one spot, so distance cannot separate them: the flag alone sets
    // the blind one apart from the guard, and the type alone the townsman.
    EXPECT_EQ(guard->mStimuli, std::vector<uint32_t>{23});
    EXPECT_TRUE(blind->mStimuli.empty());
    EXPECT_TRUE(townsman->mStimuli.empty());
}

TEST_F(ObjectTick, AKegBlastIsANoiseTheNPCsHear) {
    // While the display is on the engine keeps the noises it is given, which is where the test can
    // read the blast's.
    mpEngine->mbNoiseDisplay = 1;
    KRElementObject* keg = Make(KRElementObject::kTypeKeg, {100, 100});
    keg->mpSprite->mPosition3D = QLGeoVector3D(100, 100, 4);
    keg->Explode();
    ASSERT_EQ(mpEngine->mlistDisplayedNoises.Count(), 1);
    const KRnoise& noise = *mpEngine->mlistDisplayedNoises[0];
    EXPECT_EQ(noise.mulType, 5u);
    EXPECT_EQ(noise.mposition.mfX, 100.0f);
    // The keg's height of 4 is carried here, apart from the position.
    EXPECT_EQ(noise.muwValue, 4);
    mpEngine->mbNoiseDisplay = 0;
}

TEST_F(ObjectTick, AShotAtAnUnarmedKegCompletesWithoutABlast) {
    KRElementObject* keg = Make(KRElementObject::kTypeKeg, {100, 100});
    KRElementObject* card = Make(KRElementObject::kTypeCard, {50, 50});
    for (KRElementObject* object : {keg, card}) {
        auto* shot = new KRSequenceElement;
        shot->AsQuickSequence(0, static_cast<KRcommand>(47), object, 0, false, KRSequenceElement::kNoAnimation, false);
        mpManager->LaunchSequenceElement(shot);
    }
    // Taken before the tick, in launch order: the keg's shot first, the card's second. The states
    // are read through the same pointers afterwards.
    const auto launched = Launched(*mpManager);
    mpManager->Hourglass();
    // The resting animation and not 122, the blast: mbArmed was not set on this keg, whereas the
    // chained keg of the blast test has it at 1. The shot still counts as done.
    EXPECT_EQ(keg->meAnimation, 123u);
    EXPECT_EQ(launched[0]->meState, KRsequenceStateDone);
    EXPECT_EQ(launched[1]->meState, static_cast<KRsequenceState>(5)) << "a card takes no shot";
}

TEST_F(ObjectTick, ExplosivesWarnTheAnimalsAroundWhereTheyWillBlowAndGiveTheAllClearPerWarning) {
    Animal* byTobin = MakeAnimal({100, 100});
    Animal* byLanding = MakeAnimal({400, 300});
    auto* dynamite = Make<KRElementProjectile>(KRElementObject::kTypeDynamite, {100, 100});
    dynamite->mlistTrajectory.InsertLast(new KRpointTrajectory{QLGeoPoint3D(300, 300, 0), 4});
    // The last point is where the dynamite ends up. Its height of 10 is taken off y, so 390, 320
    // becomes the map point 390, 310 that the animal receives as mpointDanger.
    dynamite->mlistTrajectory.InsertLast(new KRpointTrajectory{QLGeoPoint3D(390, 320, 10), 4});
    dynamite->YouWillNotKillAnyAnimalsWillYou();
    EXPECT_TRUE(byTobin->mStimuli.empty()) << "not around the thrower";
    ASSERT_EQ(byLanding->mStimuli, std::vector<uint32_t>{2});
    EXPECT_EQ(byLanding->mpointDanger, QLGeoPoint2D(390, 310));

    KRElementObject* keg = Make(KRElementObject::kTypeKeg, {150, 150});
    keg->YouWillNotKillAnyAnimalsWillYou();
    // Two calls are two warnings, even for the same animal, and the all clear answers them one for
    // one: 3, 3 and then 4, 4. Merging them into one entry per animal would leave a warning
    // unanswered.
    keg->YouWillNotKillAnyAnimalsWillYou();
    EXPECT_EQ(byTobin->mStimuli, (std::vector<uint32_t>{3, 3}));
    keg->GiveAllClearToAllAnimals();
    EXPECT_EQ(byTobin->mStimuli, (std::vector<uint32_t>{3, 3, 4, 4}));
    EXPECT_TRUE(keg->mlistAlertedAnimals.IsEmpty());
}

TEST_F(ObjectTick, AKegBlastAppliesThePatchesWhoseAreasHoldIt) {
    // A patch whose area (no trigger lines) holds the keg, one whose
    // walked-in trigger area does, and one whose area lies beside it.
    KRPatch* patches[3] = {};
    const struct {
        uint32_t type;
        float x;
    } areas[3] = {{0x104, 80}, {0x184, 80}, {0x104, 130}};
    // The first two areas both run from x 80 to 120 around the keg at 100 and differ only in bit
    // 0x80 of the type, so that bit decides between them. The third runs from 130 to 170 and
    // misses the keg.
    for (int i = 0; i < 3; ++i) {
        patches[i] = new KRPatch;
        patches[i]->mbUsable = patches[i]->mbUsableAtStart = 1;
        auto* area = GridTest::Rect<KRSectorPatch>(areas[i].type, areas[i].x, 80, areas[i].x + 40, 120);
        area->mpPatch = patches[i];
        patches[i]->mpTriggerSector = area;
        ASSERT_TRUE(mpGrid->AddPatch(patches[i], 0, true));
    }
    // The grid is finalized once, when the three patches are in and before the blast looks for
    // areas.
    ASSERT_TRUE(mpGrid->Finalize());
    KRElementObject* keg = Make(KRElementObject::kTypeKeg, {100, 100});
    keg->mpSprite->mPosition3D = QLGeoVector3D(100, 100, 0);
    keg->Explode();
    EXPECT_EQ(patches[0]->mbApplied, 1);
    EXPECT_EQ(patches[1]->mbApplied, 0) << "a trigger area is for walking in";
    EXPECT_EQ(patches[2]->mbApplied, 0);
    keg->Explode();
    EXPECT_EQ(patches[0]->mbApplied, 1) << "an applied patch is not taken back";
}

TEST_F(ObjectTick, AnObjectOffTheMapKeepsItsZoneWhileANewZoneIsNone) {
    mpEngine->mbNight = 1;
    KRElementObject* object = Make(KRElementObject::kTypeHealingSupply, {100, 100});
    object->mpFastFindGrid = mpGrid.get();
    EXPECT_EQ(object->InitializeShadowZone(), KRElement::kNoShadowZone) << "no roof";
    // 7 is set by hand to show who writes the field: off the map GetShadowZone answers with no
    // zone and leaves the 7 standing, while InitializeShadowZone stores its answer.
    object->mulShadowZone = 7;
    object->mpSprite->mPosition3D = QLGeoVector3D(-40, 100, 0);
    EXPECT_EQ(object->GetShadowZone(), KRElement::kNoShadowZone);
    EXPECT_EQ(object->mulShadowZone, 7u);
    EXPECT_EQ(object->InitializeShadowZone(), KRElement::kNoShadowZone);
    EXPECT_EQ(object->mulShadowZone, KRElement::kNoShadowZone);
}

TEST_F(ObjectTick, SuppliesAndAStandingGunRepelWalkers) {
    const struct {
        uint16_t type;
        uint32_t animation;
        bool repels;
    } cases[] = {{12, 7, true}, {12, 0, false}, {11, 1, true}, {11, 21, false}, {20, 123, true},
                 {3, 123, true}, {0, 123, false}, {2, 123, false}};
    // For types 12 and 11 the animation decides: 12 repels in 7 and not in 0, 11 in 1 and not in
    // 21. Types 20 and 3 repel in 123, where 0 and 2 do not, so there the type decides.
    for (const auto& c : cases) {
        KRElementObject* object = Make(c.type, {60, 70}, c.animation);
        // Set again after Make, so that the case's animation is in force whatever Make leaves
        // there.
        object->meAnimation = c.animation;
        QLList<KRRepulsivePoint*> points;
        QLList<KRRepulsiveLine*> lines;
        object->GetRepulsiveObjects(points, lines, nullptr);
        ASSERT_EQ(points.Count(), c.repels ? 1 : 0) << "type " << c.type << " animation " << c.animation;
        if (c.repels) { EXPECT_EQ(*points[0], QLGeoPoint2D(60, 70)); }
    }
}

}  // namespace
