// Recorded walks on the walking actors' level (room A, a corridor, room B,
// two doors): each walk starts where the actor's last recorded walk ended,
// the steps they leave, and the walks into and out of the map.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <vector>

#include "PlacedCharacter.h"
#include "PlacedElement.h"
#include "TestBrainNPC.h"
#include "actors/ActorWalkFixture.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/characters/KRLirae.h"
#include "game/characters/KRTobin.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRElementProjectile.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/scripting/KRScript.h"
#include "game/spatial/KRPointScript.h"
#include "game/spatial/KRposition.h"
#include "geometry/QLGeoVector2D.h"

namespace {

// The recording lives in static members of KRScript: the sequence, the level new elements are
// added at, and the lists of moving actors and their last ends. The tests read the latest elements
// from the back, since the number of steps a walk takes depends on its route.
class KRScriptRecordedMovesTest : public ActorWalkFixture {
protected:
    void SetUp() override {
        ActorWalkFixture::SetUp();
        // The entries and exits are worked out from this size, 600 wide and 200 high; the expected
        // places beyond the edge only hold with it.
        mpEngine->mvMapSize = QLGeoVector2D(600.0f, 200.0f);
        ClearLog();
    }
    // Undoes the static recording state, which would otherwise reach the next test with pointers
    // to elements that are gone. A test that recorded nothing leaves a null sequence, which delete
    // accepts.
    void TearDown() override {
        delete KRScript::mpSequence;
        KRScript::mpSequence = nullptr;
        KRScript::muwSequenceLevel = 0;
        KRScript::mlistMovingActors.Destroy();
        KRScript::mlistMotionTargets.Destroy();
        // The fixture made these points and frees them itself; the grid's array was only given the
        // pointers.
        for (KRPointScript* point : mPoints) delete point;
        ActorWalkFixture::TearDown();
    }

    // A script point of the level in the sector, as GetLocation hands it.
    int32_t Point(float x, float y, uint16_t sector) {
        auto* point = new KRPointScript;
        point->x = x;
        point->y = y;
        point->mpSector = mpGrid->GetSector(sector);
        mPoints.push_back(point);
        mpGrid->mArrayScriptObjects.InsertLast(point);
        // The point was just added at the end, so its index is the count less one: the fifth entry
        // has index 4.
        return KRScript::GetLocation(mpGrid->mArrayScriptObjects.Count() - 1);
    }
    static int32_t Word(const KRElement* element) { return KRScript::ElementWord(element, "test"); }
    // Needs StartSequenceRecording first, since there may be no sequence before it.
    static KRSequence& Recording() { return *KRScript::mpSequence; }
    static int Recorded() { return Recording().mlstElements.Count(); }
    static KRSequenceElement& At(int index) { return *Recording().mlstElements[index]; }
    // Needs at least one recorded element; with none it would ask for index -1.
    static KRSequenceElement& Last() { return At(Recorded() - 1); }
    // The index is that of the moving actor, so 0 is the only one in tests that move a single
    // actor. The sector is left out and has to be compared separately.
    static QLGeoPoint2D StoredEnd(int index = 0) {
        const KRposition& end = KRScript::mlistMotionTargets[index];
        return QLGeoPoint2D(end.mfX, end.mfY);
    }

    // An object standing at the point of the sector.
    KRElementObject* Object(float x, float y, uint16_t sector) {
        auto* object = new Placed<KRElementObject>(KRelementTypeObject);
        // Recording looks words up among the level's elements, so an object outside this list
        // would be refused like a stale one.
        mpEngine->marrayElements.InsertLast(object);
        object->mpSprite->SetPositionMap(QLGeoPoint2D(x, y));
        object->mpSprite->mpSector = mpGrid->GetSector(sector);
        // Comes last because it works from the place and the sector set just before.
        object->mpSprite->ComputePositionAll();
        return object;
    }
    // A saddled horse standing at the point of the sector.
    KRElementActorHorse* Horse(int16_t x, int16_t y, uint16_t sector) {
        auto* horse = Place(new Placed<KRElementActorHorse>(KRelementTypeHorse), x, y, sector);
        // The load stands where the horse stands, so tests can see whether it is carried along
        // when the horse is put elsewhere.
        horse->mpAttachedObject = Object(x, y, sector);
        return horse;
    }
    static KRposition Position(const KRElement* element) {
        KRposition position;
        element->mpSprite->GetPosition(position);
        return position;
    }

    std::vector<KRPointScript*> mPoints;
};

// The second walk must start from the stored end in room B. Started from where the walker really
// stands, in room A, it would pass the doors again and add more than one element.
TEST_F(KRScriptRecordedMovesTest, ASecondMoveStartsWhereTheFirstEnded) {
    MotionActor* walker = Walker(100, 100, 0);
    const QLGeoPoint2D stands = walker->mpSprite->mPositionMap;
    const int32_t inRoomB = Point(500, 100, 2);
    const int32_t furtherInRoomB = Point(550, 150, 2);
    KRScript::StartSequenceRecording();
    ASSERT_TRUE(KRScript::RecordMove(Word(walker), inRoomB, 0));
    const int first = Recorded();
    ASSERT_GT(first, 1) << "room A to room B passes the doors";
    EXPECT_EQ(KRScript::muwSequenceLevel, Last().muwStep) << "the level is the step of the move's last element";
    ASSERT_TRUE(KRScript::RecordMove(Word(walker), furtherInRoomB, 1));
    // From room B's point: one move within the room, none of the doors.
    ASSERT_EQ(Recorded(), first + 1);
    EXPECT_EQ(Last().meCommand, KRcommandMove);
    EXPECT_EQ(Last().mPoint, QLGeoPoint2D(550, 150));
    EXPECT_EQ(Last().meAnimation, 5u) << "style 1 runs";
    // The new move shares the step of the first move's last element, because that step is the
    // level it was recorded at.
    EXPECT_EQ(Last().muwStep, At(first - 1).muwStep);
    // The actor's stored end is replaced, not added to, so it is still at index 0.
    EXPECT_EQ(StoredEnd(), QLGeoPoint2D(550, 150));
    EXPECT_EQ(walker->mpSprite->mPositionMap, stands) << "recording moves nobody";
}

// The end is stored before the style is checked. After the refusal the sequence is empty and the
// level still 1, yet the next recorded move of this actor would start from (150, 150).
TEST_F(KRScriptRecordedMovesTest, ARefusedStyleStillMovesTheStoredEnd) {
    MotionActor* walker = Walker(100, 100, 0);
    KRScript::StartSequenceRecording();
    EXPECT_FALSE(KRScript::RecordMove(Word(walker), Point(150, 150, 0), 7));
    EXPECT_TRUE(Logged("Script Error: You tried to create a move sequence with an illegal style"));
    EXPECT_EQ(Recorded(), 0);
    ASSERT_EQ(KRScript::mlistMotionTargets.Count(), 1);
    EXPECT_EQ(StoredEnd(), QLGeoPoint2D(150, 150));
    EXPECT_EQ(KRScript::muwSequenceLevel, 1);

    // Location 0 counts as no location and gets a report of its own.
    EXPECT_FALSE(KRScript::RecordMove(Word(walker), 0, 0));
    EXPECT_TRUE(Logged("with a location that was NULL"));
}

// The walk to the body starts from the last recorded move's end, (500, 100) in room B, so no doors
// are recorded again. The pick-up doesn't store a new end.
TEST_F(KRScriptRecordedMovesTest, ATakenBodyIsReachedFromTheLastMoveAndTheEndStays) {
    auto* brannock = Place(new PlacedCharacter(KRelementTypeBrannock), 100, 100, 0);
    MotionActor* body = Walker(560, 100, 2);
    KRScript::StartSequenceRecording();
    ASSERT_TRUE(KRScript::RecordMove(Word(brannock), Point(500, 100, 2), 0));
    const int moved = Recorded();
    // Kept from before the pick-up, since recording it moves the level on.
    const uint16_t level = KRScript::muwSequenceLevel;
    ASSERT_TRUE(KRScript::RecordTakeCorpse(Word(brannock), Word(body), false));
    // From the move's end in room B: the checkpoint, the walk, the pick-up.
    ASSERT_EQ(Recorded(), moved + 3);
    // The checkpoint is recorded at the level the move left, before the walk begins.
    EXPECT_EQ(At(moved).muwStep, level);
    EXPECT_EQ(At(moved + 1).mPoint, body->mpSprite->mPositionMap);
    EXPECT_EQ(Last().meCommand, 79u);
    EXPECT_EQ(Last().mpTarget, body);
    EXPECT_EQ(Last().muwParameter1, 0);
    // The pick-up stands one step past the level, so Then has to raise the level before anything
    // can follow it.
    EXPECT_EQ(Last().muwStep, KRScript::muwSequenceLevel + 1) << "Then gives the next element the pick-up's step";
    EXPECT_EQ(StoredEnd(), QLGeoPoint2D(500, 100));

    // The two are swapped: a plain walker is refused as the taker.
    EXPECT_FALSE(KRScript::RecordTakeCorpse(Word(body), Word(brannock), false));
    EXPECT_TRUE(Logged("Script Error: In RecordTakeCorpse, the taker is not a valid actor"));
}

// A knife stuck in the body is carried off with it: the pick-up's value
// says so.
TEST_F(KRScriptRecordedMovesTest, AKnifedBodyIsTakenWithItsKnife) {
    auto* brannock = Place(new PlacedCharacter(KRelementTypeBrannock), 100, 100, 0);
    auto* body = Place(new Placed<TestBrainNPC>(KRelementTypeVillain), 150, 120, 0);
    // A local that the body only borrows. The pointer is cleared further down, while the knife
    // still exists, because the body outlives this function until the teardown.
    KRElementProjectile knife;
    body->mpKnife = &knife;
    KRScript::StartSequenceRecording();
    ASSERT_TRUE(KRScript::RecordTakeCorpse(Word(brannock), Word(body), false));
    EXPECT_EQ(Last().meCommand, 79u);
    // The largest value 16 bits can hold marks a body with a knife, and 0 one without.
    EXPECT_EQ(Last().muwParameter1, 65535);
    body->mpKnife = nullptr;
    // Recorded into the same sequence, so only the last element tells the two pick-ups apart.
    ASSERT_TRUE(KRScript::RecordTakeCorpse(Word(brannock), Word(body), false));
    EXPECT_EQ(Last().muwParameter1, 0) << "no knife in it";
}

// A mount walks up to the horse (which waits for its rider), checks it is
// still near, and mounts it facing its way, one step later.
TEST_F(KRScriptRecordedMovesTest, AMountWalksUpChecksTheHorseAndMountsIt) {
    auto* rider = Place(new Placed<KRElementActorHuman>(KRelementTypeVillain), 100, 100, 0);
    KRElementActorHorse* horse = Horse(160, 130, 0);
    // A direction other than 0, so the mount's parameter can only match if it was copied from the
    // horse.
    horse->mpSprite->muwDirection = 6;
    const QLGeoPoint2D stands = horse->mpSprite->mPositionMap;
    KRScript::StartSequenceRecording();
    ASSERT_TRUE(KRScript::RecordMountHorse(Word(rider), Word(horse)));
    // Set while recording, before anything is played.
    EXPECT_EQ(horse->mbRiderApproach, 1);
    // The walk may take several elements, so the last three are counted from the back: the walk's
    // end, the check and the mount.
    ASSERT_GE(Recorded(), 3);
    const KRSequenceElement& walk = At(Recorded() - 3);
    EXPECT_EQ(walk.mpSubject, rider);
    EXPECT_EQ(walk.meAnimation, 3u) << "walking";
    const KRSequenceElement& check = At(Recorded() - 2);
    EXPECT_EQ(check.meCommand, 2u);
    EXPECT_EQ(check.mPoint, stands);
    EXPECT_EQ(check.mpTarget, horse);
    EXPECT_EQ(check.muwParameter1, 10);
    EXPECT_EQ(Last().meCommand, 51u);
    EXPECT_EQ(Last().mpTarget, horse);
    EXPECT_EQ(Last().muwParameter1, 6) << "the horse's direction";
    EXPECT_EQ(Last().muwStep, check.muwStep + 1);
    // Here the level is left on the interaction's own step, whereas picking up a body leaves it
    // one below.
    EXPECT_EQ(KRScript::muwSequenceLevel, Last().muwStep);
    // Unlike a pick-up, mounting makes the horse's place the start of the rider's next recorded
    // walk.
    EXPECT_EQ(StoredEnd(), stands);

    const int recorded = Recorded();
    // Horse and rider are swapped, which is refused before anything is added.
    EXPECT_FALSE(KRScript::RecordMountHorse(Word(horse), Word(rider)));
    EXPECT_TRUE(Logged("Script Error: You tried to create a mount sequence with an illegal actor"));
    EXPECT_EQ(Recorded(), recorded);
}

// Lirae walks to her barrel and gets in, Tobin to his man and ties him:
// each walk ends in the interaction, one step on, and the level is left
// on the walk's last step. Others are refused with their messages; the
// immediate counterpart puts her in the barrel at once.
TEST_F(KRScriptRecordedMovesTest, BarrelsAndTiesEndTheirWalksInTheirInteraction) {
    auto* lirae = Place(new Placed<KRLirae>(KRelementTypeLirae), 100, 100, 0);
    auto* tobin = Place(new Placed<KRTobin>(KRelementTypeTobin), 100, 140, 0);
    KRElementObject* barrel = Object(170, 100, 0);
    auto* guard = Place(new Placed<TestBrainNPC>(KRelementTypeVillain), 170, 150, 0);
    KRScript::StartSequenceRecording();
    struct Case {
        const char* name;
        // The barrel's recording gives a result to check. The tie's is not used, so its lambda
        // returns true and the case rests on the elements alone.
        std::function<bool()> record;
        KRElement* actor;
        KRElement* other;
        uint32_t command;
        uint32_t animation;
    };
    const Case cases[] = {
        {"into the barrel, running", [&] { return KRScript::RecordEnterBarrel(Word(lirae), Word(barrel), true); },
         lirae, barrel, 145, 5},
        {"tying the guard", [&] {
             KRScript::RecordTieCorpse(Word(tobin), Word(guard), false);
             return true;
         },
         tobin, guard, 102, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = Recorded();
        ASSERT_TRUE(c.record());
        // At least the last step of the walk and the interaction, however many elements the route
        // takes.
        ASSERT_GE(Recorded(), before + 2);
        const KRSequenceElement& walk = At(Recorded() - 2);
        EXPECT_EQ(walk.mpSubject, c.actor);
        EXPECT_EQ(walk.meAnimation, c.animation);
        EXPECT_EQ(Last().meCommand, c.command);
        EXPECT_EQ(Last().mpSubject, c.actor);
        EXPECT_EQ(Last().mpTarget, c.other);
        EXPECT_EQ(Last().muwStep, walk.muwStep + 1);
        // The interaction is one step past the level, so whatever is recorded next without Then
        // would share the walk's last step.
        EXPECT_EQ(KRScript::muwSequenceLevel, walk.muwStep);
    }
    struct Refusal {
        std::function<void()> record;
        const char* message;
    };
    // Each service is refused twice, once for the wrong actor with a good target and once for the
    // right actor with a wrong target, so each message belongs to one argument.
    const Refusal refusals[] = {
        {[&] { KRScript::RecordEnterBarrel(Word(tobin), Word(barrel), false); },
         "Script Error: In RecordEnterBarrel, where is Lirae ?"},
        {[&] { KRScript::RecordEnterBarrel(Word(lirae), Word(guard), false); },
         "Script Error: In RecordEnterBarrel, the barrel is not valid"},
        {[&] { KRScript::RecordTieCorpse(Word(lirae), Word(guard), false); },
         "Script Error: In RecordTieCorpse, it would be better that Tobin is used"},
        {[&] { KRScript::RecordTieCorpse(Word(tobin), Word(barrel), false); },
         "Script Error: In RecordTieCorpse, target not valid"},
        {[&] { KRScript::PutActorInBarrel(Word(tobin), Word(barrel)); },
         "Script Error: In PutActorInBarrel, where is Lirae ?"},
        {[&] { KRScript::PutActorInBarrel(Word(lirae), Word(guard)); },
         "Script Error: In PutActorInBarrel, the barrel is not valid"},
    };
    const int recorded = Recorded();
    for (const Refusal& r : refusals) {
        // Cleared for each refusal, since several messages are alike and an earlier one must not
        // answer for a later call.
        ClearLog();
        r.record();
        EXPECT_TRUE(Logged(r.message)) << r.message;
    }
    EXPECT_EQ(Recorded(), recorded);
    // Recording her walk into the barrel did not put her in it, and neither did the refusals. Only
    // the immediate call below does.
    EXPECT_EQ(lirae->mpBarrel, nullptr);

    KRScript::PutActorInBarrel(Word(lirae), Word(barrel));
    EXPECT_EQ(lirae->mpBarrel, barrel);
    EXPECT_EQ(lirae->GetPosture(), 3u) << "hidden in it";
}

// A villain riding in comes from beyond the edge by the rider's box, his
// horse and its load with him.
TEST_F(KRScriptRecordedMovesTest, AMountedVillainEntersWithHisHorseAndItsLoad) {
    auto* villain = Place(new Placed<KRElementActorHuman>(KRelementTypeVillain), 100, 100, 0);
    KRElementActorHorse* horse = Horse(100, 100, 0);
    // Has to come before the entry is recorded, since the rider's box decides how far back he is
    // put.
    villain->SitOnHorse(horse);
    KRScript::StartSequenceRecording();
    // The result is false although the element is recorded, so the count and the log show whether
    // an entry worked.
    EXPECT_FALSE(KRScript::RecordEnterGame(Word(villain), Point(30, 100, 0), Point(100, 100, 0), 0));
    ASSERT_EQ(Recorded(), 1);
    EXPECT_EQ(Last().mpSubject, villain);
    // Off the map by the rider's box, (-40, -60) to (40, 15): two steps of 70.
    EXPECT_EQ(villain->mpSprite->mPositionMap, QLGeoPoint2D(-110, 100));
    EXPECT_EQ(horse->mpSprite->mPositionMap, QLGeoPoint2D(-110, 100));
    EXPECT_EQ(horse->mpAttachedObject->mpSprite->mPositionMap, QLGeoPoint2D(-110, 100));
}

// A horse sent off the map with its rider comes back into play with the
// rider and its load, all at its place beyond the edge.
TEST_F(KRScriptRecordedMovesTest, AHorseSentOffTheMapComesBackWithItsRiderAndLoad) {
    // Rider and horse are both taken off the map, but only the horse is named in the recorded
    // entry. The rider and the load must come back because they belong to it.
    auto* rider = Place(new Placed<TestBrainNPC>(KRelementTypeVillain), 500, 100, 2);
    KRElementActorHorse* horse = Horse(500, 100, 2);
    rider->SitOnHorse(horse);
    rider->ScriptLockAI(false);
    // Location 0 sends an actor off the map. Each of the two is sent by its own call, and the load
    // leaves with the horse.
    for (KRElement* gone : std::initializer_list<KRElement*>{rider, horse})
        ASSERT_TRUE(KRScript::SetActorLocation(Word(gone), 0));
    ASSERT_EQ(horse->mbOutOfGame, 1);
    ASSERT_EQ(horse->mpAttachedObject->mbInPlay, 0);
    KRScript::StartSequenceRecording();
    KRScript::RecordEnterGame(Word(horse), Point(570, 100, 2), Point(500, 100, 2), 1);
    ASSERT_EQ(Recorded(), 1);
    EXPECT_EQ(Last().meAnimation, 5u);
    for (KRElement* back : std::initializer_list<KRElement*>{horse, rider}) {
        EXPECT_EQ(back->mbOutOfGame, 0);
        EXPECT_EQ(back->mbInPlay, 1);
    }
    EXPECT_EQ(horse->mpAttachedObject->mbInPlay, 1);
    // Steps of 70 until the horse's box clears the 600 wide map (touching
    // its edge is still on it).
    EXPECT_EQ(horse->mpSprite->mPositionMap, QLGeoPoint2D(710, 100));
    EXPECT_EQ(rider->mpSprite->mPositionMap, QLGeoPoint2D(710, 100));
    EXPECT_EQ(horse->mpAttachedObject->mpSprite->mPositionMap, QLGeoPoint2D(710, 100));
    // The rider gets the sector of the entry point back too, not just the place.
    EXPECT_EQ(rider->mpSprite->mpSector, mpGrid->GetSector(2));
}

// Entering acts at once in part: the actor is moved beyond the edge while recording, and only the
// walk in to (100, 100) waits to be played.
TEST_F(KRScriptRecordedMovesTest, AnActorEnteringIsPutBeyondTheEdgeAtOnce) {
    MotionActor* walker = Walker(100, 100, 0);
    KRScript::StartSequenceRecording();
    EXPECT_FALSE(KRScript::RecordEnterGame(Word(walker), Point(10, 100, 0), Point(100, 100, 0), 1));
    ASSERT_EQ(Recorded(), 1);
    EXPECT_EQ(Last().meCommand, 26u);
    EXPECT_EQ(Last().mPoint, QLGeoPoint2D(100, 100));
    EXPECT_EQ(Last().meAnimation, 5u);
    EXPECT_EQ(KRScript::muwSequenceLevel, 1);
    // Stepped back by the entry's distance until its box is off the map.
    EXPECT_EQ(walker->mpSprite->mPositionMap, QLGeoPoint2D(-80, 100));

    ClearLog();
    // With both points the same there is no direction and no step length to go back by, so the
    // call is refused and no second element is added.
    EXPECT_FALSE(KRScript::RecordEnterGame(Word(walker), Point(10, 100, 0), Point(10, 100, 0), 0));
    EXPECT_TRUE(Logged("Script Error: You cannot use two identical points for a RecordEnterGame"));
    EXPECT_EQ(Recorded(), 1);
}

// Each edge weighs its distance from the goal times the map's other side. For the goal (20, 100)
// the left edge weighs 200 x 20 = 4000 against 600 x 100 = 60000 for the top, so left wins. The
// walk is carried on along its line to 100 units beyond the chosen edge.
TEST_F(KRScriptRecordedMovesTest, LeavingTakesTheNearestEdgeTheEarlierOnTies) {
    struct Case {
        const char* name;
        QLGeoPoint2D stand, goal, exit;
    };
    // Left edge: the goal is 20 from it, far from the others. The top and
    // the left edge weigh the same (600 x 50 = 200 x 150): the top wins.
    const Case cases[] = {
        {"left", {100, 100}, {20, 100}, {-100, 100}},
        {"tie", {150, 150}, {150, 50}, {150, -100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MotionActor* walker = Walker(static_cast<int16_t>(c.stand.x), static_cast<int16_t>(c.stand.y), 0);
        // Set again after placing, so that the line from the stand through the goal starts exactly
        // at the case's point.
        walker->mpSprite->mPositionMap = c.stand;
        KRScript::StartSequenceRecording();
        ASSERT_TRUE(KRScript::RecordLeaveGame(Word(walker), Point(c.goal.x, c.goal.y, 0), 0));
        EXPECT_EQ(Last().meCommand, 26u);
        // The exit is computed in floats along the line, hence a tolerance instead of equality.
        EXPECT_NEAR(Last().mPoint.x, c.exit.x, 1e-3);
        EXPECT_NEAR(Last().mPoint.y, c.exit.y, 1e-3);
        EXPECT_EQ(KRScript::muwSequenceLevel, Last().muwStep);
    }
}

// No goal is given, only a direction from 0 to 15. The expected point is built with the same
// sector function, so the test fixes the length of 500 and not which way 4 points.
TEST_F(KRScriptRecordedMovesTest, LeavingInADirectionWalks500Units) {
    MotionActor* walker = Walker(300, 100, 1);
    walker->mpSprite->mPositionMap = QLGeoPoint2D(300, 100);
    KRScript::StartSequenceRecording();
    ASSERT_TRUE(KRScript::RecordLeaveGameDirectionnal(Word(walker), 4, 0));
    QLGeoVector2D unit;
    unit.SetSector0to15(4, 1.0f);
    ASSERT_EQ(Recorded(), 1);
    EXPECT_NEAR(Last().mPoint.x, 300 + 500 * unit.x, 1e-3);
    EXPECT_NEAR(Last().mPoint.y, 100 + 500 * unit.y, 1e-3);
    EXPECT_EQ(Last().meAnimation, 3u);
    // The level ends one past the walk's step, while leaving by a goal point leaves it on that
    // step.
    EXPECT_EQ(KRScript::muwSequenceLevel, Last().muwStep + 1);
}

// The point only serves to find the door. The walk ends on the door's far side, in the corridor's
// sector, and not at (190, 150) where it was asked for.
TEST_F(KRScriptRecordedMovesTest, IntoABuildingWalksThroughTheNearestDoor) {
    MotionActor* walker = Walker(100, 100, 0);
    KRScript::StartSequenceRecording();
    ASSERT_TRUE(KRScript::RecordMoveIntoBuilding(Word(walker), Point(190, 150, 0), 0));
    EXPECT_EQ(StoredEnd(), QLGeoPoint2D(210, 100)) << "the first door's second side";
    EXPECT_EQ(KRScript::mlistMotionTargets[0].mpSector, mpGrid->GetSector(1));

    // The point lies about 350 below the first door, outside the search radius of 300. The report
    // cuts the fractions off: 150.75 and 450.5 become 150 and 450.
    EXPECT_FALSE(KRScript::RecordMoveIntoBuilding(Word(walker), Point(150.75f, 450.5f, 0), 0));
    EXPECT_TRUE(Logged("no door found in a radius of 300 points around (150, 450)"));
}

// The word has to be looked up among the level's elements before it is used as a pointer, because
// the memory behind it is already freed here.
TEST_F(KRScriptRecordedMovesTest, AStaleActorIsRefusedWithoutReadingIt) {
    MotionActor* gone = Walker(100, 100, 0);
    // Taken while the actor still exists, as a script would have kept it.
    const int32_t stale = Word(gone);
    // Taken out of the list before it is deleted, so the level never holds a pointer to freed
    // memory.
    mpEngine->marrayElements.Delete(mpEngine->marrayElements.Find(gone));
    delete gone;
    KRScript::StartSequenceRecording();
    EXPECT_FALSE(KRScript::RecordMove(stale, Point(150, 150, 0), 0));
    EXPECT_TRUE(Logged("Script Error: You tried to create a move sequence with an illegal actor"));
    EXPECT_FALSE(KRScript::RecordLeaveGameDirectionnal(stale, 4, 0));
    EXPECT_EQ(Recorded(), 0);
    // An illegal actor is refused before anything is stored, unlike an illegal style, which leaves
    // the actor's end behind.
    EXPECT_EQ(KRScript::mlistMovingActors.Count(), 0);
}

}  // namespace
