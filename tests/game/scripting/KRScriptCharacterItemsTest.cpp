// The script services on the characters and NPCs, called through their
// natives as a compiled script calls them: the persistent counters,
// postures, freezing, switching off, the action buttons, path walking,
// Brannock's knife and the character slots.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "NativeCallFixture.h"
#include "game/actors/KRSequence.h"
#include "game/characters/KRBrannock.h"
#include "game/characters/KRLirae.h"
#include "game/characters/KRTobin.h"
#include "game/characters/KRYsolde.h"
#include "game/level/KREngine.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementProjectile.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "game/scripting/KRScript.h"
#include "game/sprite/KRSprite.h"

namespace {

// Drives the script natives by number and checks what a script would see: the returned word, the
// reports in the log and the state left in the engine's elements. SetUp builds a cast of four
// player characters, one NPC and one object and enters the characters and the NPC in the engine's
// slots and list. Most tests then hand Run a table of calls. The rows share that cast and play in
// order, so a row may rest on what an earlier one left behind.
enum : int {
    kFreezeAll = 13,
    kSetActorPosture = 28,
    kGetActorPosture = 27,
    kGetBrannock = 29,
    kGetTobin = 30,
    kGetPellam = 31,
    kGetYsolde = 32,
    kGetQuintaro = 33,
    kGetLirae = 34,
    kActivate = 43,
    kDeactivate = 42,
    kSetActionAvailable = 44,
    kIsActionAvailable = 45,
    kSetPersistentProperty = 46,
    kGetPersistentProperty = 47,
    kFreeze = 64,
    kSetPathWalkingStyle = 130,
    kPutSnakeOnMap = 149,
    kPutWatchOnMap = 150,
    kCallKnife = 159,
};

// Adds no state to Placed<T>. The constructor only hands the type value on, so the class and the
// value are chosen separately and the caller must pair them, as SetUp pairs KRTobin with
// KRelementTypeTobin.
template <class T>
class Hero : public Placed<T> {
public:
    explicit Hero(uint32_t type) : Placed<T>(type) {}
};

// The cast leaves out Pellam and Quintaro on purpose of the last test, which expects their slots
// to be empty.
class KRScriptCharacterItemsTest : public NativeCallFixture {
protected:
    // The base goes first, because the elements and the engine slots below are reached through it.
    void SetUp() override {
        NativeCallFixture::SetUp();
        mpTobin = Add<Hero<KRTobin>>(KRelementTypeTobin);
        mpBrannock = Add<Hero<KRBrannock>>(KRelementTypeBrannock);
        mpLirae = Add<Hero<KRLirae>>(KRelementTypeLirae);
        mpYsolde = Add<Hero<KRYsolde>>(KRelementTypeYsolde);
        mpNPC = Add<TestNPC>(KRelementTypeVillain);
        mpObject = Add<TestObject>(KRelementTypeObject);
        // The natives that return a character read these slots: with one set back to null they
        // answer 0, although the element itself still exists.
        mpEngine->mpTobin = mpTobin;
        mpEngine->mpBrannock = mpBrannock;
        mpEngine->mpLirae = mpLirae;
        mpEngine->mpYsolde = mpYsolde;
        // Posture 17 makes the other NPCs of a level notice the fallen one, so an NPC that takes
        // part has to be in this list as well.
        mpEngine->mlistNPC.InsertLast(mpNPC);
        // Drops whatever building the cast may have reported, so that a test starts with an empty
        // log.
        ClearLog();
    }

    // One native call and what it must leave behind. The rows are filled by position, so the order
    // of the fields matters. `after` may be null; otherwise it runs right after the call and sees
    // the state of that moment, not that of the end of the table.
    struct Case {
        const char* name;
        int native;
        std::vector<Arg> args;
        int32_t result;
        std::function<bool()> after;
        const char* message;  // null: no report
    };
    // Plays the rows in order without resetting the actors between them. The checks are EXPECTs,
    // so a failing row is named and the rest still run. The log is cleared before a row, which
    // keeps one row's report from satisfying the next, but the last row's report stays in the log
    // after Run returns.
    void Run(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            ClearLog();
            EXPECT_EQ(Native(c.native, c.args), c.result) << c.name;
            if (c.after) { EXPECT_TRUE(c.after()) << c.name; }
            if (c.message != nullptr) {
                EXPECT_TRUE(Logged(c.message)) << c.name << ": " << (mLog.empty() ? "nothing" : mLog.front());
            } else {
                // gtest evaluates the streamed text only when the check fails, that is when the
                // log has an entry, so front() is not taken of an empty log.
                EXPECT_TRUE(mLog.empty()) << c.name << ": " << mLog.front();
            }
        }
    }
    // Makes a native's argument of an element. Results are plain integers and are compared with
    // Word directly.
    static Arg W(const KRElement* element) { return I(Word(element)); }
    // A script point on the ground of the level.
    int32_t PointOnGround(float x, float y) {
        const int32_t handle = Point(x, y);
        // back() is the point that Point has just added, so no other point may be made between the
        // two lines. The sector is what makes the location acceptable to the natives that set
        // things down; a bare Point is refused.
        mPoints.back()->mpSector = &mGround;
        return handle;
    }
    template <class T>
    static bool Posture(const T* human, uint32_t posture, uint32_t idle) {
        // Compares the sprite's posture value, not the script's number: script postures 17 and 2
        // both end as KRpostureLying with idle 211.
        return human->mpSprite->mulPosture == posture && human->meIdleAnimation == idle;
    }
    // Both must be zero. Being knocked out sets the flag to 1 and the concussion to 300, and a
    // posture that wakes him has to clear the two together.
    static bool Awake(const KRElementActorHuman* human) {
        return human->mbUnconscious == 0 && human->muwConcussion == 0;
    }

    // Points and placed items refer to it by address, and the tests compare that address. As a
    // member it outlasts the body of a test.
    KRSectorMotionArea mGround;

    // Filled by SetUp for each test; the tests use these pointers but do not delete them.
    KRTobin* mpTobin = nullptr;
    KRBrannock* mpBrannock = nullptr;
    KRLirae* mpLirae = nullptr;
    KRYsolde* mpYsolde = nullptr;
    TestNPC* mpNPC = nullptr;
    TestObject* mpObject = nullptr;
};

// A setter answers 1 when it stored the value and 0 when it did not. A getter answers -1 for what
// it cannot give, with a report for the wrong kind of actor but silently for ids 9 and 99, so the
// rows check result and log together.
TEST_F(KRScriptCharacterItemsTest, PersistentPropertiesBelongToTheirCharacter) {
    // Not zero, so that the 0 read for id 5 shows the doses being withheld while Lirae lacks the
    // lumina.
    mpLirae->muwLuminaDoses = 3;
    // The type has to be set before the row for id 11 runs, which then replaces the count of 9
    // with 40.
    mpObject->SetObjectType(12);
    mpObject->muwCount = 9;
    mpTobin->muwNumberOfBullets = 6;
    // 70000 does not fit into 16 bits: 70000 - 65536 = 4464 is stored, and since that is below
    // 32768 the signed read gives the same number.
    Run({
        {"Tobin's dynamite set", kSetPersistentProperty, {W(mpTobin), I(0), I(5)}, 1, nullptr, nullptr},
        {"and read", kGetPersistentProperty, {W(mpTobin), I(0)}, 5, nullptr, nullptr},
        {"Brannock has no dynamite", kSetPersistentProperty, {W(mpBrannock), I(0), I(5)}, 0, nullptr,
         "Script Error: Trying to set the number of dynamite of a non Tobin character."},
        {"nor to read", kGetPersistentProperty, {W(mpBrannock), I(0)}, -1, nullptr,
         "Script Error: Trying to set the number of dynamite of a non Tobin character."},
        {"Lirae's doses without the lumina", kGetPersistentProperty, {W(mpLirae), I(5)}, 0, nullptr, nullptr},
        {"Ysolde's cards", kSetPersistentProperty, {W(mpYsolde), I(4), I(7)}, 1,
         [this] { return mpYsolde->mswCardCount == 7; }, nullptr},
        {"life points wrap to 16 bits", kSetPersistentProperty, {W(mpNPC), I(10), I(70000)}, 1, nullptr, nullptr},
        {"and read signed", kGetPersistentProperty, {W(mpNPC), I(10)}, 4464, nullptr, nullptr},
        {"no life in an object", kGetPersistentProperty, {W(mpObject), I(10)}, -1, nullptr,
         "Script Error: Trying to get life points of a non-human."},
        {"id 9 reads -1 silently", kGetPersistentProperty, {W(mpTobin), I(9)}, -1, nullptr, nullptr},
        {"an unknown id too", kGetPersistentProperty, {W(mpTobin), I(99)}, -1, nullptr, nullptr},
        {"the Gatling's ammunition", kSetPersistentProperty, {W(mpObject), I(11), I(40)}, 1,
         [this] { return mpObject->muwCount == 40; }, nullptr},
        {"a player character's bullets", kGetPersistentProperty, {W(mpTobin), I(13)}, 6, nullptr, nullptr},
        {"an NPC's are refused", kGetPersistentProperty, {W(mpNPC), I(13)}, -1, nullptr,
         "Script Error: unable to retrieve the amount of bullet from a non NPC."},
        {"setting bullets does nothing", kSetPersistentProperty, {W(mpTobin), I(13), I(3)}, 0,
         [this] { return mpTobin->muwNumberOfBullets == 6; }, nullptr},
        {"an invalid handle", kGetPersistentProperty, {I(0), I(0)}, -1, nullptr,
         "Script Error: Trying to set the property of an invalid actor."},
    });
}

// Setting a posture, freezing and choosing a path style answer 0 whether they work or are refused,
// so for these rows only the log and the `after` check tell the two apart.
TEST_F(KRScriptCharacterItemsTest, PosturesFreezingAndSwitchingOff) {
    // The number read back need not be the one set: 5 gives Tobin idle 84 and reads back as 2. The
    // refused posture 3 and style 4 are checked against the values the rows before them left, 2
    // and 8192, so those rows must keep their order.
    Run({
        {"posture 7", kSetActorPosture, {W(mpNPC), I(7)}, 0, nullptr, nullptr},
        {"reads back 7", kGetActorPosture, {W(mpNPC)}, 7, nullptr, nullptr},
        {"posture 5", kSetActorPosture, {W(mpTobin), I(5)}, 0,
         [this] { return mpTobin->meIdleAnimation == 84; }, nullptr},
        {"reads back 2", kGetActorPosture, {W(mpTobin)}, 2, nullptr, nullptr},
        {"posture 3 changes nothing", kSetActorPosture, {W(mpTobin), I(3)}, 0,
         [this] { return mpTobin->mpSprite->mulPosture == 2; }, "Script Error: Actually you cannot set posture 3"},
        {"posture 18", kSetActorPosture, {W(mpTobin), I(18)}, 0, nullptr,
         "Script Error: Illegal ID 18 for setting posture"},
        {"freeze an NPC", kFreeze, {W(mpNPC), I(1)}, 0, [this] { return mpNPC->mbFrozen == 1; }, nullptr},
        {"no object freezes", kFreeze, {W(mpObject), I(1)}, 0, nullptr,
         "Script Error: Trying to freeze a non-human. (Fried chicken not allowed)"},
        {"path style 3", kSetPathWalkingStyle, {W(mpNPC), I(3)}, 0,
         [this] { return mpNPC->muwPathWalkingStyle == 8192; }, nullptr},
        {"style 4 is refused and kept", kSetPathWalkingStyle, {W(mpNPC), I(4)}, 0,
         [this] { return mpNPC->muwPathWalkingStyle == 8192; }, "which is no style"},
        {"style of a non-NPC", kSetPathWalkingStyle, {W(mpTobin), I(1)}, 0, nullptr,
         "Script Error: Trying to set path walking style of a non-NPC."},
        {"mirror greyed", kSetActionAvailable, {W(mpYsolde), I(4), I(0)}, 1,
         [this] { return mpYsolde->marrayActionAvailable[4] == 0 && mpEngine->mbActionAvailabilityChanged == 1; },
         nullptr},
        {"reads back", kIsActionAvailable, {W(mpYsolde), I(4)}, 0, nullptr, nullptr},
        {"action 6 does not exist", kSetActionAvailable, {W(mpYsolde), I(6), I(1)}, 0, nullptr,
         "Script Error: Trying to set the availability of an action that doesn't exist"},
        {"an NPC has no buttons", kIsActionAvailable, {W(mpNPC), I(1)}, 0, nullptr,
         "Script Error: Trying to set the availability of an actor who is not a playable one"},
    });

    // FreezeAll reports once for each element that is no human.
    ClearLog();
    // Of the cast only mpObject is no human, hence a single report. Another such element in SetUp
    // would raise the count. The log had to be cleared first because the table's last row leaves a
    // report of its own.
    Native(kFreezeAll, {I(1)});
    EXPECT_EQ(mLog.size(), 1u);
    EXPECT_TRUE(Logged("Fried chicken"));
    EXPECT_EQ(mpTobin->mbFrozen, 1);

    // Deactivate drops the quick action, which Activate does not bring back.
    mpYsolde->SetQuickActionSequence(new KRSequence);
    // Makes sure the sequence was taken, so that the null found after Deactivate is the work of
    // Deactivate.
    ASSERT_NE(mpYsolde->mpQuickActionSequence, nullptr);
    EXPECT_EQ(Native(kDeactivate, {W(mpYsolde)}), 1);
    EXPECT_EQ(mpYsolde->mbSelectable, 0);
    EXPECT_EQ(mpYsolde->mpQuickActionSequence, nullptr);
    EXPECT_EQ(Native(kActivate, {W(mpYsolde)}), 1);
    EXPECT_EQ(mpYsolde->mbSelectable, 1);
    EXPECT_EQ(mpYsolde->mpQuickActionSequence, nullptr);
    // The same native acts on a different flag here: a character loses mbSelectable, an object
    // mbInPlay.
    EXPECT_EQ(Native(kDeactivate, {W(mpObject)}), 1);
    EXPECT_EQ(mpObject->mbInPlay, 0);
}

// The script postures an NPC is set to one after the other: knocked out
// (17), which has the others notice him; raised (0), which tells those who
// missed him; lying, kneeling, held and at the gun (2, 10, 16, 14) awake
// with the idle of the posture; at the gun with the big Gatling gun's cart
// in the level that cart's idle. A carrier set to 0 lets his body down at
// once.
TEST_F(KRScriptCharacterItemsTest, ScriptPosturesSetTheBodyItsIdleAndItsConcussion) {
    // A second NPC is needed because the effects on others are kept in the others' own lists,
    // mlistComradesToNotice and mlistMissedComrades.
    auto* comrade = Add<TestNPC>(KRelementTypeVillain);
    mpEngine->mlistNPC.InsertLast(comrade);
    TestNPC* npc = mpNPC;
    Run({
        {"17 knocks him out", kSetActorPosture, {W(npc), I(17)}, 0,
         [&] {
             // Find gives an index, so 0 or more means the fallen NPC was entered.
             return Posture(npc, KRpostureLying, 211) && npc->mbUnconscious == 1 && npc->muwConcussion == 300 &&
                    comrade->mlistComradesToNotice.Find(npc) >= 0;
         },
         nullptr},
    });
    // This has to come between the two tables: the next row must find an entry to remove, or its
    // IsEmpty check would prove nothing.
    comrade->mlistMissedComrades.InsertLast(npc);
    // A row starts from the posture of the one before. Row 2 gives the same posture and idle as 17
    // did, so Awake is what separates lying down from being knocked out.
    Run({
        {"0 raises him and tells who missed him", kSetActorPosture, {W(npc), I(0)}, 0,
         [&] { return Posture(npc, KRpostureStanding, 0) && Awake(npc) && comrade->mlistMissedComrades.IsEmpty(); },
         nullptr},
        {"2 lays him down awake", kSetActorPosture, {W(npc), I(2)}, 0,
         [&] { return Posture(npc, KRpostureLying, 211) && Awake(npc); }, nullptr},
        {"10 kneels", kSetActorPosture, {W(npc), I(10)}, 0, [&] { return Posture(npc, 10, 117) && Awake(npc); },
         nullptr},
        {"16 holds a pose", kSetActorPosture, {W(npc), I(16)}, 0,
         [&] { return Posture(npc, KRpostureHeldPose, 1) && Awake(npc); }, nullptr},
        {"14 at the gun", kSetActorPosture, {W(npc), I(14)}, 0,
         [&] { return Posture(npc, KRpostureAtGatling, 67) && Awake(npc); }, nullptr},
        {"the plain 0", kSetActorPosture, {W(npc), I(0)}, 0,
         [&] { return Posture(npc, KRpostureStanding, 0) && Awake(npc); }, nullptr},
    });
    // A cart or a train in the level leaves 14 as it is; the cart that
    // carries the big Gatling gun makes it the gun cart's idle.
    TestCart* cart = Add<TestCart>(2);
    mpEngine->marrayMobiles.InsertLast(cart);
    Run({{"14 beside a plain cart", kSetActorPosture, {W(npc), I(14)}, 0,
          [&] { return Posture(npc, KRpostureAtGatling, 67); }, nullptr}});
    // The cart was already among the mobiles in the call before, so the change of idle from 67 to
    // 154 comes from this pointer alone.
    mpEngine->mpBigGattling = cart;
    Run({{"14 with the gun cart", kSetActorPosture, {W(npc), I(14)}, 0,
          [&] { return Posture(npc, KRpostureAtGatling, 154); }, nullptr}});
    // Takes the cart out of both places again, so that the rows below run in a level without one.
    mpEngine->mpBigGattling = nullptr;
    mpEngine->marrayMobiles.Destroy();

    auto* body = Add<TestHuman>(KRelementTypeVillain);
    // Carrying is recorded in three places, the body's carrier, the carrier's body and his
    // posture, and all three must agree before the call.
    body->SetCarrier(mpBrannock);
    mpBrannock->mpCarriedBody = body;
    mpBrannock->SetStates(KRpostureCarrying, 0);
    Run({{"0 lets a carried body down", kSetActorPosture, {W(mpBrannock), I(0)}, 0,
          [&] {
              // Both ends of the link must be cleared; one left set would have a body or a carrier
              // pointing to a partner who has let go.
              return mpBrannock->mpCarriedBody == nullptr && body->mpCarrier == nullptr &&
                     mpBrannock->mpSprite->mulPosture == KRpostureStanding;
          },
          nullptr},
         {"a player character frozen", kFreeze, {W(mpBrannock), I(1)}, 0, [&] { return mpBrannock->mbFrozen == 1; },
          nullptr}});
}

// Brannock's knife, in a guard, comes back to his hand; Tobin's snake and
// Brannock's watch go to a point on the ground.
TEST_F(KRScriptCharacterItemsTest, TheKnifeComesBackAndTheSnakeAndTheWatchAreSetDown) {
    auto* knife = Add<Placed<KRElementProjectile>>(KRelementTypeObject);
    mpBrannock->mpKnife = knife;
    mpBrannock->mubHasKnife = 0;
    // The same projectile is Brannock's knife and the one in the guard, so the call must undo both
    // links and take the knife out of play.
    mpNPC->mpKnife = knife;
    auto* snake = Add<TestObject>(KRelementTypeObject);
    // Out of play at first, so that `placed` can tell that the native put it on the map.
    snake->mbInPlay = 0;
    mpTobin->mpSnake = snake;
    mpTobin->mubHasSnake = 1;
    auto* watch = Add<TestObject>(KRelementTypeObject);
    watch->mbInPlay = 0;
    mpBrannock->mpWatch = watch;
    mpBrannock->mubHasWatch = 1;
    const int32_t ground = PointOnGround(300, 240);
    // The sector is checked as well as the position, since it has to be taken over from the script
    // point.
    const auto placed = [&](const KRElement* item) {
        return item->mbInPlay == 1 && item->mpSprite->mPositionMap == QLGeoPoint2D(300, 240) &&
               item->mpSprite->mpSector == &mGround;
    };
    Run({
        {"the knife called back", kCallKnife, {}, 1,
         [&] { return knife->mbInPlay == 0 && mpBrannock->mubHasKnife == 1 && !mpNPC->HasKnifeStuck(); }, nullptr},
        {"the snake set down", kPutSnakeOnMap, {I(ground)}, 1, [&] { return placed(snake) && mpTobin->mubHasSnake == 0; },
         nullptr},
        {"the watch set down", kPutWatchOnMap, {I(ground)}, 1,
         [&] { return placed(watch) && mpBrannock->mubHasWatch == 0; }, nullptr},
        {"no place for the watch", kPutWatchOnMap, {I(Point(10, 10))}, 0, nullptr,
         "Script Error: In PutWatchOnMap you supplied a wrong kind of location"},
    });
}

// An empty slot answers 0 and reports the character by name, so a script can test the word it
// gets.
TEST_F(KRScriptCharacterItemsTest, TheCharacterSlotsTheKnifeAndTheSnake) {
    EXPECT_EQ(Native(kGetTobin, {}), Word(mpTobin));
    EXPECT_EQ(Native(kGetYsolde, {}), Word(mpYsolde));
    struct Missing {
        int native;
        const char* message;
    };
    for (const Missing& m : {Missing{kGetPellam, "Script Error: Pellam is not present in this level, you cannot get him"},
                             Missing{kGetQuintaro,
                                     "Script Error: Quintaro is not present in this level, you cannot get him"}}) {
        ClearLog();
        EXPECT_EQ(Native(m.native, {}), 0) << m.message;
        EXPECT_TRUE(Logged(m.message));
    }
    // Only the slots are emptied; both elements stay in the level. The natives must not find them
    // there by another way.
    mpEngine->mpBrannock = nullptr;
    mpEngine->mpLirae = nullptr;
    ClearLog();
    EXPECT_EQ(Native(kGetBrannock, {}), 0);
    EXPECT_TRUE(Logged("Script Error: Brannock is not present in this level, you cannot get him"));
    EXPECT_EQ(Native(kGetLirae, {}), 0);
    EXPECT_TRUE(Logged("Script Error: Lirae is not present in this level, you cannot get her"));
    // Without Brannock there is nobody to whom the knife could return, so the call answers 0.
    EXPECT_EQ(Native(kCallKnife, {}), 0) << "no Brannock";

    // A point on no ground is no place for the snake.
    auto* snake = Add<TestObject>(KRelementTypeObject);
    snake->mbInPlay = 0;
    mpTobin->mpSnake = snake;
    mpTobin->mubHasSnake = 1;
    ClearLog();
    EXPECT_EQ(Native(kPutSnakeOnMap, {I(Point(100, 80))}), 0);
    EXPECT_TRUE(Logged("Script Error: In PutSnakeOnMap you supplied a wrong kind of location"));
    // A refused place must leave both sides as they were: Tobin keeps the snake and it stays out
    // of play.
    EXPECT_EQ(mpTobin->mubHasSnake, 1);
    EXPECT_EQ(snake->mbInPlay, 0);
}

}  // namespace
