// Level_02 and Level_03 played through the game loop as a player plays
// them: a character's key selects him, his skill's key arms it, the mouse
// moves over the ground and clicks. Pellam's scarecrow, Quintaro's tequila
// and stone, Tobin's snake, dynamite and keg each act; in Level_02 the
// lookout on the lane turns to where the stone lands, and the gate guard
// to the blast; and sideways gestures of the mouse choose the delay of
// Brannock's watch.
#include <SDL.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "KRGameTestSupport.h"
#include "PlayedLockstep.h"
#include "game/characters/KRBrannock.h"
#include "game/characters/KRElementActorPC.h"
#include "game/characters/KRPellam.h"
#include "game/characters/KRQuintaro.h"
#include "game/characters/KRTobin.h"
#include "game/commands/KRGameInputTranslator.h"
#include "game/level/KRDialogue.h"
#include "game/level/KREngine.h"
#include "game/level/KRaction.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRElementProjectile.h"
#include "game/villain/KRElementActorNPCVillain.h"
#include "game/sprite/KRSprite.h"
#include "geometry/QLGeoVector2D.h"
#include "ui/input/QLInput.h"
#include "ui/input/QLUIMouse.h"

namespace {

// The selection bit of each character button's command (Brannock,
// Pellam, Tobin, Ysolde, Quintaro, Lirae).
constexpr uint16_t kSelectionBits[6] = {1, 2, 4, 8, 16, 64};

// One step of a played scene: what the player does as it begins, and
// what shows it done, within a number of frames.
struct PlayedStep {
    std::string name;
    std::function<void()> begin;
    std::function<bool()> done;
    int frames = 600;
};

class PlayedPlacementsTest : public KRGameTest {
protected:
    static constexpr uint16_t kScreenWidth = 800;
    static constexpr uint16_t kScreenHeight = 600;

    void SetUp() override {
        KRGameTest::SetUp();
        // A small screen: a frame costs less to draw.
        Resolution(kScreenWidth, kScreenHeight);
        mLockstep.emplace();
        mFactor = vardello_mouse_factor;
        vardello_mouse_factor = 1.0f;
    }
    void TearDown() override {
        zarsdlfw_frame_hook = nullptr;
        zarsdlfw_quit = 0;
        mLockstep.reset();
        vardello_mouse_factor = mFactor;
        KRGameTest::TearDown();
    }

    KREngine& Engine() const { return *mpGame->mpEngine; }
    // The pointer on the screen, as the display's mouse has it.
    QLGeoPoint2D Cursor() const {
        QLUIMouse* mouse = mpGame->mUI.GetMouse();
        return mouse != nullptr ? mouse->mpointPosition : QLThreadedInput::mpointPosition;
    }

    // The key bound to a display command, as SDL reports it.
    SDL_Scancode KeyOf(uint16_t command) const {
        const uint16_t code = mpGame->mpTranslator->GetKeyValue(command);
        EXPECT_NE(code, 0) << "command " << command << " has a key";
        return static_cast<SDL_Scancode>(dik_to_sdlscan[code & 0xFF]);
    }
    // The character's button key (0 Brannock, 1 Pellam, 2 Tobin, 4
    // Quintaro), then the key of the skill's button.
    void Arm(uint16_t who, uint16_t action) {
        PushEvents(Tap(KeyOf(who)));
        if (action != KRactionNone)
            PushEvents(Tap(KeyOf(static_cast<uint16_t>(5 + KRGame::TranslateActionIntoWidgetIndex(action)))));
    }
    // The view scrolled to show the map point in its upper middle, and the
    // mouse moved there.
    void PointAt(QLGeoPoint2D at) {
        KREngine& engine = Engine();
        const QLGeoVector2D middle(kScreenWidth / 2.0f, kScreenHeight / 3.0f);
        engine.mpointView = at - middle / engine.mfZoom;
        engine.mbViewValid = 0;
        MoveMouse(QLGeoPoint2D(middle.x, middle.y));
    }
    void MoveMouse(QLGeoPoint2D to) {
        const QLGeoPoint2D cursor = Cursor();
        mTarget = to;
        PushEvent(MotionEvent(static_cast<int>(std::lround(to.x - cursor.x)),
                              static_cast<int>(std::lround(to.y - cursor.y))));
    }
    // The pointer over the point and at rest; where the map's edge kept the
    // view from centring on it, the mouse moves on to it.
    bool PointerAt(QLGeoPoint2D at) {
        const KREngine& engine = Engine();
        const QLGeoPoint2D cursor = Cursor();
        if (std::fabs(cursor.x - mTarget.x) >= 1.0f || std::fabs(cursor.y - mTarget.y) >= 1.0f) return false;
        const QLGeoPoint2D over((at.x - engine.mpointView.x) * engine.mfZoom, (at.y - engine.mpointView.y) * engine.mfZoom);
        if (std::fabs(over.x - mTarget.x) >= 1.0f || std::fabs(over.y - mTarget.y) >= 1.0f) {
            MoveMouse(over);
            return false;
        }
        return engine.mlHoverCounter > 3 && std::fabs(engine.mpointCursorPrevious.x - at.x) < 1.0f &&
               std::fabs(engine.mpointCursorPrevious.y - at.y) < 1.0f;
    }
    static void Click() {
        PushEvents({ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT), ButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT)});
    }
    // Arms the skill, points at the spot and clicks once the pointer rests
    // there (and the armed throw has its preview): three steps.
    void ArmPointClick(std::vector<PlayedStep>& steps, const std::string& name, uint16_t who, uint16_t action,
                       QLGeoPoint2D at) {
        steps.push_back({name + ": armed", [this, who, action] { Arm(who, action); },
                         [this, who, action] {
                             const KREngine& engine = Engine();
                             return engine.muwCurrentAction == action && engine.mlistSelection.Count() == 1 &&
                                    engine.mlistSelection[0] == engine.GetCharacter(kSelectionBits[who]);
                         },
                         60});
        steps.push_back({name + ": pointed", [this, at] { PointAt(at); }, [this, at] { return PointerAt(at); }, 60});
        steps.push_back({name + ": clicked", [] { Click(); }, [] { return true; }, 1});
    }

    // Plays the level's intro out (its lines skipped), then the steps, one
    // after another; a step not done within its frames fails the test.
    void Play(const std::string& level, std::vector<PlayedStep> steps) {
        mpGame = &Game(level);
        ASSERT_TRUE(mpGame->mbLevelLoaded) << testing::PrintToString(mLog.Lines());
        steps.insert(steps.begin(), PlayedStep{"the intro",
                                              [] {},
                                              [this] {
                                                  return Engine().mbUserLocked == 0 && Engine().mbCutScene == 0;
                                              },
                                              3000});
        static PlayedPlacementsTest* sTest;
        static std::vector<PlayedStep>* sSteps;
        static size_t sStep;
        static int sFrames;
        static bool sBegun;
        sTest = this;
        sSteps = &steps;
        sStep = 0;
        sFrames = 0;
        sBegun = false;
        mFailed.clear();
        zarsdlfw_frame_hook = [] {
            std::vector<PlayedStep>& all = *sSteps;
            if (sStep >= all.size()) {
                zarsdlfw_quit = 1;
                return;
            }
            PlayedStep& step = all[sStep];
            if (!sBegun) {
                step.begin();
                sBegun = true;
                sFrames = 0;
                return;
            }
            if (step.done()) {
                ++sStep;
                sBegun = false;
                return;
            }
            if (++sFrames > step.frames) {
                sTest->mFailed = step.name;
                zarsdlfw_quit = 1;
            }
        };
        PlayedTimeLimit limit(60);
        EXPECT_EQ(mpGame->GameLoop(), KRGame::kToMenus);
        EXPECT_FALSE(limit.Cancel()) << "the scene ran out of time";
        zarsdlfw_frame_hook = nullptr;
        zarsdlfw_quit = 0;
        EXPECT_EQ(mFailed, "") << "not done in time";
    }

    // The elements of an object type made during play.
    std::vector<KRElementProjectile*> Flown(uint16_t type) const {
        std::vector<KRElementProjectile*> found;
        for (KRElement* element : Engine().marrayElements)
            if (auto* projectile = dynamic_cast<KRElementProjectile*>(element);
                projectile != nullptr && projectile->GetObjectType() == type && projectile->mpTemplate != nullptr)
                found.push_back(projectile);
        return found;
    }
    // The guard's direction (of sixteen) toward the point.
    static uint16_t Toward(const KRElement* guard, QLGeoPoint2D at) {
        const QLGeoPoint2D from = guard->GetMapPoint();
        return static_cast<uint16_t>(QLGeoVector2D(at.x - from.x, at.y - from.y).GetSector0to15(1.0f));
    }
    static bool Faces(const KRElement* guard, QLGeoPoint2D at) {
        return guard->mpSprite->muwDesiredDirection == Toward(guard, at);
    }

    KRGame* mpGame = nullptr;
    QLGeoPoint2D mTarget;
    std::string mFailed;
    float mFactor = 1.0f;
    std::optional<PlayedLockstep> mLockstep;
};

// The mill yard: the squad at the lane's end behind the lookout, every
// guard but him and the gate guard held at his post. Pellam, Quintaro and
// Tobin set their things down on the lane; Quintaro's stone lands below
// the lookout, who turns to it; Tobin's stick bursts on the lane before
// the gate, and the gate guard turns to the blast; then Tobin, by the back
// wall, sets his keg before it.
TEST_F(PlayedPlacementsTest, InTheMillYardEachPlacementAndThrowActsAndTheGuardsTurnToTheNoises) {
    std::vector<PlayedStep> steps;
    KRPellam* pellam = nullptr;
    KRQuintaro* quintaro = nullptr;
    KRTobin* tobin = nullptr;
    KRElementActorNPCVillain* lookout = nullptr;
    KRElementActorNPCVillain* gateGuard = nullptr;
    int16_t bottles = 0, stones = 0, sticks = 0;
    // Below the lookout (his feet about 1860,1110) on the lane's lower
    // side, and up the lane before him, out of the blast's reach.
    const QLGeoPoint2D stoneSpot(1800.0f, 1140.0f), blastSpot(1720.0f, 1090.0f);
    // Where the stone came down and the stick burst (a throw may bounce).
    QLGeoPoint2D landedAt, burstAt;
    // Where each guard looked before.
    uint16_t lookoutBefore = 0, gateGuardBefore = 0;
    steps.push_back({"the squad", [&] {
                         KREngine& engine = Engine();
                         pellam = dynamic_cast<KRPellam*>(engine.mpPellam);
                         quintaro = dynamic_cast<KRQuintaro*>(engine.mpQuintaro);
                         tobin = dynamic_cast<KRTobin*>(engine.mpTobin);
                         // The lookout stands alone on the lane, the gate
                         // guard inside the gate; the others keep their posts.
                         for (KRElementActorNPC* npc : engine.mlistNPC) {
                             auto* guard = dynamic_cast<KRElementActorNPCVillain*>(npc);
                             if (guard == nullptr) continue;
                             const QLGeoPoint2D at = guard->GetMapPoint();
                             if (at.x > 1700.0f)
                                 lookout = guard;
                             else if (std::fabs(at.x - 1450.0f) < 60.0f && std::fabs(at.y - 920.0f) < 60.0f)
                                 gateGuard = guard;
                             else
                                 guard->ScriptLockAI(false);
                         }
                         for (KRElementActorPC* c : {engine.mpPellam, engine.mpQuintaro, engine.mpTobin})
                             if (c != nullptr) c->mbImmortal = 1;
                     },
                     [&] {
                         return pellam != nullptr && quintaro != nullptr && tobin != nullptr && lookout != nullptr &&
                                gateGuard != nullptr;
                     },
                     1});
    ArmPointClick(steps, "the scarecrow", 1, KRactionScareCrow, {1960.0f, 1180.0f});
    steps.push_back({"the scarecrow: set down", [] {}, [&] { return pellam->mbHasScarecrow == 0; }});
    steps.push_back({"the tequila", [&] { bottles = quintaro->mswBottleCount; }, [] { return true; }, 1});
    ArmPointClick(steps, "the tequila", 4, KRactionTequila, {2040.0f, 1200.0f});
    steps.push_back({"the tequila: set down", [] {}, [&] { return quintaro->mswBottleCount == bottles - 1; }});
    ArmPointClick(steps, "the snake", 2, KRactionSnake, {1990.0f, 1215.0f});
    steps.push_back({"the snake: set down", [] {}, [&] { return tobin->mubHasSnake == 0; }});

    steps.push_back({"the stone",
                     [&] {
                         stones = quintaro->mswStoneCount;
                         lookoutBefore = lookout->mpSprite->muwDesiredDirection;
                     },
                     [] { return true; }, 1});
    ArmPointClick(steps, "the stone", 4, KRactionStone, stoneSpot);
    steps.push_back({"the stone: landed", [] {},
                     [&] {
                         const std::vector<KRElementProjectile*> thrown = Flown(KRElementObject::kTypeStone);
                         if (quintaro->mswStoneCount != stones - 1 || thrown.empty() ||
                             thrown.back()->muwFlightCounter != 0)
                             return false;
                         landedAt = thrown.back()->GetMapPoint();
                         return true;
                     }});
    steps.push_back({"the stone: the lookout turns to it", [] {}, [&] { return Faces(lookout, landedAt) && Toward(lookout, landedAt) != lookoutBefore; }, 100});

    // Tobin walks up the lane behind the lookout, within a throw of the
    // spot.
    const QLGeoPoint2D throwFrom(1960.0f, 1170.0f);
    ArmPointClick(steps, "the walk", 2, KRactionNone, throwFrom);
    steps.push_back({"the walk: there", [] {},
                     [&] { return (tobin->GetMapPoint() - throwFrom).Norm() < 12.0f && !tobin->IsInMotion(); }});
    steps.push_back({"the dynamite",
                     [&] {
                         sticks = tobin->mswDynamiteCount;
                         gateGuardBefore = gateGuard->mpSprite->muwDesiredDirection;
                     },
                     [] { return true; }, 1});
    ArmPointClick(steps, "the dynamite", 2, KRactionDynamite, blastSpot);
    steps.push_back({"the dynamite: thrown", [] {}, [&] { return tobin->mswDynamiteCount == sticks - 1; }});
    steps.push_back({"the dynamite: burst", [] {},
                     [&] {
                         const std::vector<KRElementProjectile*> thrown = Flown(KRElementObject::kTypeDynamite);
                         if (thrown.empty() || thrown.back()->meAnimation != KRElementProjectile::kBurstAnimation)
                             return false;
                         burstAt = thrown.back()->GetMapPoint();
                         return true;
                     }});
    steps.push_back({"the dynamite: the gate guard turns to it", [] {}, [&] { return Faces(gateGuard, burstAt) && Toward(gateGuard, burstAt) != gateGuardBefore; }, 100});

    // Walked up to the back wall's passage (as far as the demo's own walk
    // takes him), Tobin sets his keg before the wall.
    steps.push_back({"the keg: by the wall", [&] { tobin->Teleport(QLGeoPoint2D(1400.0f, 680.0f)); },
                     [] { return true; }, 1});
    ArmPointClick(steps, "the keg", 2, KRactionTNT, {1345.0f, 595.0f});
    steps.push_back({"the keg: set down", [] {}, [&] { return tobin->mubHasTNT == 0 && tobin->mpTNT->mbInPlay != 0; }});

    // Brannock's watch: the first click sends him to its place; while it
    // waits for the second the mouse is locked, and two gestures to the
    // right raise its delay from the first step to the third (the pointer
    // shows it); the second click sets it, for 375 ticks.
    KRBrannock* brannock = nullptr;
    steps.push_back({"the watch", [&] { brannock = dynamic_cast<KRBrannock*>(Engine().mpBrannock); },
                     [&] { return brannock != nullptr; }, 1});
    const QLGeoPoint2D watchSpot(1925.0f, 1150.0f);
    ArmPointClick(steps, "the watch", 0, KRactionWatch, watchSpot);
    steps.push_back({"the watch: placed", [] {}, [&] { return Engine().mbWatchAim != 0; }, 10});
    for (int gesture = 2; gesture <= 3; ++gesture)
        steps.push_back({"the watch: a gesture", [] { PushEvent(MotionEvent(25, 0)); },
                         [this, gesture] { return Engine().mwWatchStep == gesture; }, 10});
    steps.push_back({"the watch: its pointer", [] {}, [this] { return Engine().muwMousePointer == 150; }, 2});
    // A moment, so that the second click makes no double click.
    int waited = 0;
    steps.push_back({"the watch: a moment", [&] { waited = 0; }, [&] { return ++waited > 15; }, 20});
    steps.push_back({"the watch: set", [] { Click(); },
                     [&] {
                         const KRElementObject* watch = brannock->mpWatch;
                         return brannock->mubHasWatch == 0 && watch->mbInPlay != 0 && watch->muwCountdown > 300 &&
                                watch->muwCountdown <= 375;
                     }});
    Play("Level_02", std::move(steps));
}

// The railway yard: the squad at the west end. Pellam, Quintaro and Tobin
// set their things down and throw; Tobin, come up to the water tower,
// sets his keg before it.
TEST_F(PlayedPlacementsTest, InTheRailwayYardEachPlacementAndThrowActs) {
    std::vector<PlayedStep> steps;
    KRPellam* pellam = nullptr;
    KRQuintaro* quintaro = nullptr;
    KRTobin* tobin = nullptr;
    int16_t bottles = 0, stones = 0, sticks = 0;
    steps.push_back({"the squad", [&] {
                         KREngine& engine = Engine();
                         pellam = dynamic_cast<KRPellam*>(engine.mpPellam);
                         quintaro = dynamic_cast<KRQuintaro*>(engine.mpQuintaro);
                         tobin = dynamic_cast<KRTobin*>(engine.mpTobin);
                         for (KRElementActorPC* c : {engine.mpPellam, engine.mpQuintaro, engine.mpTobin})
                             if (c != nullptr) c->mbImmortal = 1;
                     },
                     [&] { return pellam != nullptr && quintaro != nullptr && tobin != nullptr; }, 1});
    ArmPointClick(steps, "the scarecrow", 1, KRactionScareCrow, {300.0f, 1040.0f});
    steps.push_back({"the scarecrow: set down", [] {}, [&] { return pellam->mbHasScarecrow == 0; }});
    steps.push_back({"the tequila", [&] { bottles = quintaro->mswBottleCount; }, [] { return true; }, 1});
    ArmPointClick(steps, "the tequila", 4, KRactionTequila, {400.0f, 720.0f});
    steps.push_back({"the tequila: set down", [] {}, [&] { return quintaro->mswBottleCount == bottles - 1; }});
    steps.push_back({"the stone", [&] { stones = quintaro->mswStoneCount; }, [] { return true; }, 1});
    ArmPointClick(steps, "the stone", 4, KRactionStone, {600.0f, 760.0f});
    steps.push_back({"the stone: landed", [] {},
                     [&] {
                         const std::vector<KRElementProjectile*> thrown = Flown(KRElementObject::kTypeStone);
                         return quintaro->mswStoneCount == stones - 1 && !thrown.empty() &&
                                thrown.back()->muwFlightCounter == 0;
                     }});
    ArmPointClick(steps, "the snake", 2, KRactionSnake, {350.0f, 960.0f});
    steps.push_back({"the snake: set down", [] {}, [&] { return tobin->mubHasSnake == 0; }});
    steps.push_back({"the dynamite", [&] { sticks = tobin->mswDynamiteCount; }, [] { return true; }, 1});
    ArmPointClick(steps, "the dynamite", 2, KRactionDynamite, {500.0f, 900.0f});
    steps.push_back({"the dynamite: burst", [] {},
                     [&] {
                         const std::vector<KRElementProjectile*> thrown = Flown(KRElementObject::kTypeDynamite);
                         return tobin->mswDynamiteCount == sticks - 1 && !thrown.empty() &&
                                thrown.back()->meAnimation == KRElementProjectile::kBurstAnimation;
                     }});
    steps.push_back({"the keg: by the tower", [&] { tobin->Teleport(QLGeoPoint2D(1680.0f, 1050.0f)); },
                     [] { return true; }, 1});
    ArmPointClick(steps, "the keg", 2, KRactionTNT, {1750.0f, 1048.0f});
    steps.push_back({"the keg: set down", [] {}, [&] { return tobin->mubHasTNT == 0 && tobin->mpTNT->mbInPlay != 0; }});
    Play("Level_03", std::move(steps));
}

}  // namespace
