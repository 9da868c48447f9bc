// The engine's state queries on test characters: the numbered states,
// which skills can be chosen, the stocks, the zoom limits, the focus
// searches (the knife throw's range by day and by night), climbing and
// standing in a building, the level hint and the commands 11 and 176.
#include <gtest/gtest.h>

#include "TestBrainNPC.h"
#include "EngineTestActor.h"
#include "spatial/GridTestSupport.h"
#include "LogCapture.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRSequenceElement.h"
#include "game/characters/KRBrannock.h"
#include "game/characters/KRLirae.h"
#include "game/characters/KRPellam.h"
#include "game/characters/KRQuintaro.h"
#include "game/characters/KRTobin.h"
#include "game/characters/KRYsolde.h"
#include "game/level/KREngine.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/spatial/KRSectorShadow.h"
#include "game/sprite/KRSprite.h"

namespace {

template <class T>
using Character = EngineTestCharacter<T>;

// The test framework builds a new fixture for each test, so every test starts with a fresh engine.
// mLog is declared before mEngine, so it is constructed first and destroyed last and covers what
// the engine logs in its constructor and its destructor.
class KREngineStateTest : public ::testing::Test {
protected:
    // Returns the pointer with its own type, so that one expression can both append the element
    // and assign it to one of the engine's character pointers. The order of the calls matters to
    // the focus test, where the element added later has to win.
    template <class T>
    T* Add(T* element) {
        mEngine.marrayElements.InsertLast(element);
        return element;
    }
    // Every character present; Brannock selected.
    void AddSquad() {
        mEngine.mpBrannock = Add(new Character<KRBrannock>);
        mEngine.mpPellam = Add(new Character<KRPellam>);
        mEngine.mpTobin = Add(new Character<KRTobin>);
        mEngine.mpYsolde = Add(new Character<KRYsolde>);
        mEngine.mpQuintaro = Add(new Character<KRQuintaro>);
        mEngine.mpLirae = Add(new Character<KRLirae>);
        mEngine.mlistSelection.InsertLast(mEngine.mpBrannock);
    }
    // The engine's pointer has a more general type than KRPellam, hence the cast. It is null until
    // AddSquad has run, so this may only be called after it.
    KRPellam& Pellam() { return *static_cast<KRPellam*>(mEngine.mpPellam); }

    LogCapture mLog;
    KREngine mEngine;
    // A non-null pointer for fields that the queries only compare with null. It points at an int,
    // so nothing may read an element through it.
    KRElement* const mObject = reinterpret_cast<KRElement*>(&mObjectStandIn);
    int mObjectStandIn = 0;
};

TEST_F(KREngineStateTest, TheNumberedStates) {
    EXPECT_EQ(mEngine.StateGet(KRstateBeaconHidden), 1u) << "before the beacon is first placed";
    EXPECT_EQ(mEngine.StateGet(KRstateLeaderReloading), 0u) << "nothing selected";
    AddSquad();
    // The engine gets the address of this local, while the fixture's engine outlives the test
    // body. The pointer is therefore reset before the test ends.
    KROrder reload;
    mEngine.mpBrannock->mpCurrentOrder = &reload;
    // While an order is present, its kind decides. 136 and 138 count as reloading, and their outer
    // neighbours 135 and 139 show that the range ends there.
    for (const auto& [kind, reloading] : {std::pair{135u, 0u}, std::pair{136u, 1u}, std::pair{138u, 1u},
                                          std::pair{139u, 0u}}) {
        reload.meKind = kind;
        EXPECT_EQ(mEngine.StateGet(KRstateLeaderReloading), reloading) << kind;
    }
    // With the order gone the query falls back on the sprite's animation number, where 137 lies
    // inside the same range.
    mEngine.mpBrannock->mpCurrentOrder = nullptr;
    mEngine.mpBrannock->mpSprite->mulAnimation = 137;
    EXPECT_EQ(mEngine.StateGet(KRstateLeaderReloading), 1u) << "without an order, the animation";
    mEngine.mbZoomOutPending = 1;
    EXPECT_EQ(mEngine.StateGet(KRstateZoomingOut), 1u);
    EXPECT_EQ(mEngine.StateGet(KRstateZoomingIn), 0u);
    for (KRstate unanswered : {KRstateBeaconNext, KRstateFollowOff, KRstateUnused10})
        EXPECT_EQ(mEngine.StateGet(unanswered), 0u);
}

TEST_F(KREngineStateTest, SkillsNeedASelectionTheirFlagsAndTheirStocks) {
    EXPECT_FALSE(mEngine.StateIsActionOk(1)) << "nothing selected";
    AddSquad();
    EXPECT_TRUE(mEngine.StateIsActionOk(1));
    EXPECT_TRUE(mEngine.StateIsActionOk(19)) << "the mirror by day";
    // Only the night flag changes between the two calls for skill 19, so the refusal comes from it
    // alone.
    mEngine.mbNight = 1;
    EXPECT_FALSE(mEngine.StateIsActionOk(19)) << "never at night";

    // The balloon: flask stock, flask template, flags 3 and 2.
    Pellam().mpFlaskTemplate = mObject;
    EXPECT_TRUE(mEngine.StateIsActionOk(18));
    // Each flag is cleared alone and restored before the next turn. With flag 3 cleared, skills 18
    // and 15 are both refused; with flag 2 cleared, 18 is refused but 15 is still allowed, as the
    // expected value 2 != 3 says.
    for (int flag : {3, 2}) {
        Pellam().marrayActionAvailable[flag] = 0;
        EXPECT_FALSE(mEngine.StateIsActionOk(18)) << flag;
        EXPECT_EQ(mEngine.StateIsActionOk(15), flag != 3) << "the flask needs flag 3 only";
        Pellam().marrayActionAvailable[flag] = 1;
    }
    // Both flags are back at 1 and the template is still set, so the empty stock alone makes the
    // difference.
    Pellam().mswFlasks = 0;
    EXPECT_FALSE(mEngine.StateIsActionOk(18));
    EXPECT_FALSE(mEngine.StateIsActionOk(2)) << "the Gatling is decided elsewhere";

    // An absent character's skills are never available.
    mEngine.mpLirae = nullptr;
    // Lirae's element is still in marrayElements. Clearing mpLirae is enough, so the engine's
    // character pointer decides who is present.
    EXPECT_FALSE(mEngine.StateIsActionOk(25));
}

TEST_F(KREngineStateTest, StocksAreReadAndSetOnTheirCharacter) {
    // For an absent character a read gives 0 and a write reports failure, and neither follows the
    // null pointer.
    EXPECT_EQ(mEngine.StateGetProperty(KRpropertyHeal), 0) << "Pellam absent";
    EXPECT_FALSE(mEngine.StateSetProperty(KRpropertyHeal, 5));
    AddSquad();
    EXPECT_EQ(mEngine.StateGetProperty(KRpropertySniperBullets), 3);
    EXPECT_TRUE(mEngine.StateSetProperty(KRpropertyDynamite, 7));
    EXPECT_EQ(mEngine.StateGetProperty(KRpropertyDynamite), 7);
    EXPECT_FALSE(mEngine.StateSetProperty(KRpropertyLoadedBullets, 7)) << "read only";
    auto& lirae = *static_cast<KRLirae*>(mEngine.mpLirae);
    // The doses are set before the template, so the first read shows that a stock of 4 counts as 0
    // while there is no template.
    lirae.muwLuminaDoses = 4;
    EXPECT_EQ(mEngine.StateGetProperty(KRpropertyLumina), 0) << "no lumina object";
    lirae.mpLuminaTemplate = mObject;
    EXPECT_EQ(mEngine.StateGetProperty(KRpropertyLumina), 4);
    // 5 rounds in a magazine of 6 leave room for one, so reloading is possible; at 6 of 6 it is
    // refused.
    mEngine.mpBrannock->muwNumberOfBullets = 5;
    mEngine.mpBrannock->muwMagazineSize = 6;
    EXPECT_EQ(mEngine.StateGetProperty(KRpropertyLoadedBullets), 5);
    EXPECT_TRUE(mEngine.StateCanReload());
    mEngine.mpBrannock->muwNumberOfBullets = 6;
    EXPECT_FALSE(mEngine.StateCanReload());
}

TEST_F(KREngineStateTest, ZoomingDownNeedsAMapTwiceTheView) {
    mEngine.mvViewSize = QLGeoVector2D(1024.0f, 768.0f);
    struct Case {
        float width, height;
        bool possible;
    };
    // The first map lies exactly on both limits and passes; the others are one unit short in one
    // dimension each. The width limit 2048 is twice the view's 1024, while the height limit 1456
    // is 80 less than twice 768.
    for (const Case c : {Case{2048, 1456, true}, Case{2047, 1456, false}, Case{2048, 1455, false}}) {
        mEngine.mvMapSize = QLGeoVector2D(c.width, c.height);
        EXPECT_EQ(mEngine.StateIsZoomDownPossible(), c.possible) << c.width << " x " << c.height;
    }
    mEngine.mfZoom = 0.5f;
    EXPECT_FALSE(mEngine.StateIsZoomDownPossible());
    EXPECT_TRUE(mEngine.StateIsZoomUpPossible());
    mEngine.mfZoom = 2.0f;
    EXPECT_FALSE(mEngine.StateIsZoomUpPossible());
}

TEST_F(KREngineStateTest, TheFocusSearchFindsTheElementDrawnOnTop) {
    auto* below = Add(new EngineTestActor<TestBrainNPC>(KRelementTypeVillain));
    auto* above = Add(new EngineTestActor<TestBrainNPC>(KRelementTypeVillain));
    // Both can take the focus at the same point, so only their order in the element array can
    // decide between them.
    below->mbFocusable = above->mbFocusable = true;
    KRElement* found = nullptr;
    // A value other than 0, so that the reset done by the failing search can be seen.
    mEngine.muwCurrentAction = 3;
    EXPECT_FALSE(mEngine.StateIsElementFocusable(QLGeoPoint2D(), &found)) << "nothing selected";
    EXPECT_EQ(mEngine.muwCurrentAction, 0);
    AddSquad();
    EXPECT_TRUE(mEngine.StateIsElementFocusable(QLGeoPoint2D(), &found));
    EXPECT_EQ(found, above);
    above->mbFocusable = false;
    KRElementActorNPC* npc = nullptr;
    // The NPC searches need the actors in marrayActors, which Add does not fill. With the upper
    // one no longer focusable, the search has to pass over it and return the lower one.
    mEngine.marrayActors.InsertLast(below);
    mEngine.marrayActors.InsertLast(above);
    EXPECT_TRUE(mEngine.StateIsNPCFocusableTie(QLGeoPoint2D(), &npc));
    EXPECT_EQ(npc, below);
    // The limit itself is excluded: 1000 units are too far and 999 are accepted.
    below->mpSprite->mPosition3D = QLGeoVector3D(1000.0f, 0.0f, 0.0f);
    EXPECT_FALSE(mEngine.StateIsNPCFocusableStone(QLGeoPoint2D(), &npc)) << "1000 units from Quintaro";
    below->mpSprite->mPosition3D = QLGeoVector3D(999.0f, 0.0f, 0.0f);
    EXPECT_TRUE(mEngine.StateIsNPCFocusableStone(QLGeoPoint2D(), &npc));
}

TEST_F(KREngineStateTest, AKnifeThrowsFurtherByDayOrIntoAShadow) {
    KRFastFindGrid grid;
    GridTest::Prepare(grid, 16, 16, 1);
    // The grid is a local that is destroyed before the fixture's engine, so the engine must not
    // keep its address beyond this test.
    mEngine.mpFastFindGrid = &grid;
    auto* brannock = Add(new Character<KRBrannock>);
    mEngine.mpBrannock = brannock;
    // Nobody is selected in this test; Brannock's pointer and position are enough for the knife
    // query. He and the target share y 100, so they stand 300 - 100 = 200 units apart on the
    // ground.
    brannock->mpSprite->mPosition3D = QLGeoVector3D(100.0f, 100.0f, 0.0f);
    auto* target = Add(new EngineTestActor<TestBrainNPC>(KRelementTypeVillain));
    target->mbFocusable = true;
    target->mFocusMode = KRfocusKnifeThrow;
    target->mpSprite->mulPosture = 0;
    target->mpSprite->mPosition3D = QLGeoVector3D(300.0f, 100.0f, 32.0f);
    // The map position is the ground position moved up by the height: 100 - 32 = 68.
    target->mpSprite->mPositionMap = QLGeoPoint2D(300.0f, 68.0f);
    bool unused = false;
    KRElement* found = nullptr;
    EXPECT_TRUE(mEngine.StateIsFocusableKnifeThrow(QLGeoPoint2D(), unused, &found)) << "200 units by day";
    EXPECT_EQ(found, target);
    mEngine.mbNight = 1;
    EXPECT_FALSE(mEngine.StateIsFocusableKnifeThrow(QLGeoPoint2D(), unused)) << "at night in the open";
    // The rectangle from 250, 50 to 350, 150 holds both the target's ground point 300, 100 and its
    // map point 300, 68. The sector is added before Finalize, and the search is repeated only
    // after that has succeeded.
    grid.AddSector(GridTest::Rect<KRSectorShadow>(KRsectorTypeShadowArea, 250, 50, 350, 150), 0, true);
    ASSERT_TRUE(grid.Finalize());
    EXPECT_TRUE(mEngine.StateIsFocusableKnifeThrow(QLGeoPoint2D(), unused)) << "at night in a shadow";
    mEngine.mpFastFindGrid = nullptr;
}

TEST_F(KREngineStateTest, ClimbingAndStandingInABuilding) {
    EXPECT_FALSE(mEngine.StateIsClimbingOrInBuilding(static_cast<uint16_t>(4))) << "Tobin absent";
    AddSquad();
    // Posture 9 counts as climbing. The uint16_t overloads pick the character by a bit, where 4
    // stands for Tobin and 32 matches nobody; the overload without an argument looks at the
    // selection, which holds only Brannock.
    mEngine.mpTobin->mpSprite->mulPosture = 9;
    EXPECT_TRUE(mEngine.StateIsClimbingOrInBuilding(static_cast<uint16_t>(4)));
    EXPECT_TRUE(mEngine.StateIsClimbing(static_cast<uint16_t>(4)));
    EXPECT_FALSE(mEngine.StateIsClimbing()) << "Tobin is not selected";
    EXPECT_FALSE(mEngine.StateIsClimbing(static_cast<uint16_t>(32))) << "no character's bit";
    KRSectorBuilding building;
    // Being in a building satisfies the combined query but not the climbing one. The sector is a
    // local, so the sprite's pointer to it is cleared at the end.
    mEngine.mpPellam->mpSprite->mpSector = &building;
    EXPECT_TRUE(mEngine.StateIsClimbingOrInBuilding(mEngine.mpPellam));
    EXPECT_FALSE(mEngine.StateIsClimbing(mEngine.mpPellam));
    mEngine.mpPellam->mpSprite->mpSector = nullptr;
}

TEST_F(KREngineStateTest, TheWaitCommandJoinsTheTimedListAndTheThunderEndsAtOnce) {
    KRSequenceElement wait;
    wait.meCommand = KRcommandWait;
    mEngine.PerformExecuteCommand(&wait);
    EXPECT_EQ(mEngine.mlstTimedElements.Count(), 1);
    // The list holds the address of a local element, and the engine outlives it, so the list is
    // emptied while the element still exists.
    mEngine.mlstTimedElements.Destroy();

    KRSequenceElement thunder;
    thunder.meCommand = KRcommandThunder;
    // The element starts out as running, so the state Done can only have been written by the
    // command.
    thunder.meState = KRsequenceStateRunning;
    mEngine.PerformExecuteCommand(&thunder);
    EXPECT_EQ(thunder.meState, KRsequenceStateDone) << "without a sound manager, no source";
}

}  // namespace
