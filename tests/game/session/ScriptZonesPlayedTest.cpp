// Script zones met as a player meets them, through the whole game
// (PlayedGameTest.h) in lockstep: the railway yard's "Lookout" stretch (x
// 560 to 640 across the yard), whose script counts its EnterZone and
// ExitZone events in two globals.
#include <SDL.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PlayedGameTest.h"
#include "PlayedLevelInput.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/characters/KRElementActorPC.h"
#include "game/level/KREngine.h"
#include "game/level/KRfocus.h"
#include "game/scripting/KRScript.h"
#include "game/session/KRGame.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSectorScript.h"
#include "game/sprite/KRSprite.h"

namespace script_zones {

using namespace played;

// The stretch's sides, and the skill button of Quintaro's whirl (F4).
constexpr float kLookoutWest = 560.0f;
constexpr float kLookoutEast = 640.0f;
constexpr uint16_t kWhirlSkill = 3;
// Pellam's healing: its skill button (F4) and the pointer's mode on the
// one healed.
constexpr uint16_t kHealSkill = 3;
constexpr KRfocus kHealFocus = static_cast<KRfocus>(10);

// The yard's script: no intro, a level that never ends, and the stretch
// counting its events (EnterZone in global 0, ExitZone in global 1).
std::string CountingScript() {
    const std::string zero = "    begin 0 4\n    seti T0 0\n    retval T0\n";
    auto count = [](const char* event, int global) {
        return std::string(".function ") + event + " params 1 retval 4 temp 12\n    begin 0 12\n    seti T0 " +
               std::to_string(global) +
               "\n    nativeparam T0\n    nativecall 109\n    nativegetreturn T4\n    seti T8 1\n"
               "    add T4 T4 T8\n    nativeparam T0\n    nativeparam T4\n    nativecall 108\n"
               "    seti T0 0\n    retval T0\n";
    };
    return ".class StartUp\n.function Initialize params 1 retval 4 temp 4\n" + zero +
           ".function Briefing params 0 retval 4 temp 8\n    begin 0 8\n    seti T0 0\n    seti T4 1\n"
           "    nativeparam T0\n    nativeparam T0\n    nativecall 107\n"
           "    nativeparam T4\n    nativeparam T0\n    nativecall 107\n    seti T0 0\n    retval T0\n"
           ".function CheckVictoryCondition params 1 retval 4 temp 4\n" + zero +
           ".function HourGlass params 1 retval 4 temp 4\n" + zero +
           ".class Platform\n.function Initialize retval 4 temp 4\n" + zero +
           ".class Lookout\n.function Initialize retval 4 temp 4\n" + zero + count("EnterZone", 0) +
           count("ExitZone", 1);
}

const KRSectorScript* Lookout() {
    for (const KRObjectScript* script : KREngine::mpEngine->mpFastFindGrid->mArrayScriptObjects)
        if (script != nullptr && script->mulObjectKind == KRObjectScript::kKindSector &&
            script->mpszScriptName != nullptr && std::string(script->mpszScriptName) == "Lookout")
            return static_cast<const KRSectorScript*>(script);
    return nullptr;
}

bool Listed(const KRElementActor* actor) {
    const KRSectorScript* zone = Lookout();
    return zone != nullptr && zone->mlistOccupants.Find(const_cast<KRElementActor*>(actor)) >= 0;
}

// A point of the element's drawn figure that takes the click of the
// pointer's mode for the character, searched out from the figure's middle.
std::optional<QLGeoPoint2D> OnFigure(KRElement* element, KRElementActorPC* who, KRfocus mode) {
    const QLGeoPoint2D centre = element->mpSprite->mboxScreen.GetCenter();
    for (float dy = 0.0f; dy < 40.0f; dy += 2.0f)
        for (float dx = 0.0f; dx < 16.0f; dx += 2.0f)
            for (const QLGeoVector2D& side : {QLGeoVector2D(dx, dy), QLGeoVector2D(-dx, dy), QLGeoVector2D(dx, -dy),
                                             QLGeoVector2D(-dx, -dy)})
                if (element->IsFocusable(centre + side, who, mode)) return centre + side;
    return std::nullopt;
}

QLGeoPoint2D Feet(const KRElementActorPC* who) { return who->mpSprite->mPositionMap; }
bool Idle(const KRElementActorPC* who) { return who->mpRunningElement == nullptr; }

class ScriptZonesPlayedTest : public PlayedGameTest {
protected:
    // Level_03 as it ships, with the counting script.
    std::vector<Step> Start() {
        Campaign(1, {{"Level_03", "e.bik", Episode::kDemoLevel}});
        ScbWriter writer;
        std::string message;
        EXPECT_TRUE(ScbAssembler::Assemble(CountingScript(), writer, &message) &&
                    writer.WriteTo((mRoot / "data/levels/level_03.scb").string(), &message))
            << message;
        Profile(1, 0, 0);
        std::vector<Step> steps = PlayFromMainMenu();
        steps.push_back(Until("the yard plays", 500, [] { return PlayerHasControl(false); }));
        return steps;
    }
    // The character's portrait, then a click on the map point; done once
    // the walk is over.
    static std::vector<Step> WalkTo(const std::string& what, QLWidgetRadioButton<KRUIRendererCustom> KRGame::*portrait,
                                    KRElementActorPC* KREngine::*who, QLGeoPoint2D to) {
        return {AfterFrames(what + ": the portrait", 3, [portrait] { Select(portrait); }),
                AfterFrames(what + ": the aim", 3, [to] { AimAt(to); }),
                AfterFrames(what + ": a click", 10, LeftClick),
                Until(what + ": there", 1500, [who, to] {
                    const KRElementActorPC* walker = KREngine::mpEngine->*who;
                    const QLGeoVector2D off = Feet(walker) - to;
                    return Idle(walker) && off.x * off.x + off.y * off.y < 4.0f;
                })};
    }
};

// Tobin stands just east of the stretch, Quintaro a step further east;
// Quintaro's whirling fists knock Tobin flying west, onto the stretch.
// Lying there, he is among its occupants, its EnterZone raised once. Pellam
// comes onto the stretch to heal him, and Tobin walks east off it: he is
// no longer listed, no complaint reaches the log, and the EnterZone events
// less the ExitZone events are the occupants left (Pellam).
TEST_F(ScriptZonesPlayedTest, ABodyKnockedOntoTheStretchEntersItAndLeavesIt) {
    struct Seen {
        QLGeoPoint2D before, landed;
        int enteredBefore = -1;
        bool listedLying = false;
        int enteredLying = -1;
        bool tobinListedAtEnd = true;
        int entered = -1, left = -1, occupants = -1;
    };
    auto seen = std::make_shared<Seen>();
    std::vector<Step> steps = Start();
    Append(steps, WalkTo("Tobin east of the stretch", &KRGame::mradioTobin, &KREngine::mpTobin, {680.0f, 950.0f}));
    Append(steps, WalkTo("Quintaro east of Tobin", &KRGame::mradioQuintaro, &KREngine::mpQuintaro, {720.0f, 950.0f}));
    steps.push_back(AfterFrames("the whirl's key", 3, [seen] {
        seen->before = Feet(KREngine::mpEngine->mpTobin);
        seen->enteredBefore = KRScript::GetGlobal(0);
        PushEvent(KeyDown(SkillKey(kWhirlSkill)));
    }));
    steps.push_back(AfterFrames("let go", 1, [] { PushEvent(KeyEvent(SDL_KEYUP, SkillKey(kWhirlSkill))); }));
    steps.push_back(AfterFrames("the whirl: a click beside him", 5, [] {
        AimAt(Feet(KREngine::mpEngine->mpQuintaro) + QLGeoVector2D(-20.0f, -10.0f));
        LeftClick();
    }));
    steps.push_back(Until("Tobin knocked down and lying", 400, [] {
        const KRElementActorPC* tobin = KREngine::mpEngine->mpTobin;
        return tobin->GetPosture() == 2 && Feet(tobin).x < kLookoutEast - 5.0f;
    }, [seen] {
        const KRElementActorPC* tobin = KREngine::mpEngine->mpTobin;
        seen->landed = Feet(tobin);
        seen->listedLying = Listed(tobin);
        seen->enteredLying = KRScript::GetGlobal(0);
    }));
    // Pellam's healing (F4) brings him round.
    steps.push_back(AfterFrames("Pellam: the portrait", 3, [] { Select(&KRGame::mradioPellam); }));
    steps.push_back(AfterFrames("Pellam: the healing key", 3, [] { PushEvent(KeyDown(SkillKey(kHealSkill))); }));
    steps.push_back(AfterFrames("let go", 1, [] { PushEvent(KeyEvent(SDL_KEYUP, SkillKey(kHealSkill))); }));
    steps.push_back(AfterFrames("the pointer on Tobin", 5, [] {
        if (auto at = OnFigure(KREngine::mpEngine->mpTobin, KREngine::mpEngine->mpPellam, kHealFocus)) AimAt(*at);
    }));
    steps.push_back(AfterFrames("a click", 10, LeftClick));
    steps.push_back(Until("Tobin comes round", 1500, [] {
        return static_cast<const KRElementActorHuman*>(KREngine::mpEngine->mpTobin)->mbUnconscious == 0;
    }));
    Append(steps, WalkTo("Tobin up and east again", &KRGame::mradioTobin, &KREngine::mpTobin, {760.0f, 950.0f}));
    steps.push_back(AfterFrames("later", 5, [seen] {
        seen->tobinListedAtEnd = Listed(KREngine::mpEngine->mpTobin);
        seen->occupants = Lookout()->mlistOccupants.Count();
        seen->entered = KRScript::GetGlobal(0);
        seen->left = KRScript::GetGlobal(1);
    }));
    LeaveTheGame(steps);
    Run(1, std::move(steps), 300);

    ASSERT_GT(seen->before.x, kLookoutEast) << "Tobin stood east of the stretch";
    ASSERT_GT(seen->landed.x, kLookoutWest);
    ASSERT_LT(seen->landed.x, kLookoutEast) << "and lies on it";
    EXPECT_TRUE(seen->listedLying) << "the stretch lists the body knocked onto it";
    EXPECT_EQ(seen->enteredLying, seen->enteredBefore + 1) << "its EnterZone raised once";
    EXPECT_FALSE(seen->tobinListedAtEnd) << "east of the stretch again";
    EXPECT_EQ(seen->entered - seen->left, seen->occupants);
    EXPECT_EQ(mLog.Count("game/spatial/KRSectorScript"), 0u) << testing::PrintToString(mLog.Lines());
}

}  // namespace script_zones
