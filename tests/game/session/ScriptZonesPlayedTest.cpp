// Script zones met as a player meets them, through the whole game
// (PlayedGameTest.h) in lockstep: a body in the air crosses the zones it
// flies over. Each flight plays in a demo level whose script counts one
// zone's EnterZone and ExitZone events in two globals (the level's other
// script classes do nothing); the zone lists exactly the bodies inside it
// when the flight lands and at the end, its events add up to them, and it
// never hears one leave that it had not seen enter.
#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "PlayedGameTest.h"
#include "PlayedLevelInput.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/characters/KRElementActorPC.h"
#include "game/level/KRElementActorNPCInterface.h"
#include "game/level/KREngine.h"
#include "game/level/KRfocus.h"
#include "game/scripting/KRScript.h"
#include "game/session/KRGame.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRLineScript.h"
#include "game/spatial/KRSectorScript.h"
#include "game/sprite/KRSprite.h"
#include "game/sprite/KRposture.h"

namespace script_zones {

using namespace played;

// Quintaro's whirl and Pellam's healing: their skill buttons (F4), and the
// pointer's mode on the one healed.
constexpr uint16_t kWhirlSkill = 3;
constexpr uint16_t kHealSkill = 3;
constexpr KRfocus kHealFocus = static_cast<KRfocus>(10);
// Level_02's mill patroller, the fourth of its guards, inside the mill
// from the start; its free horse, the third, grazing before the mill.
constexpr int kMillPatroller = 3;
constexpr int kFreeHorse = 2;

// A level's script: no intro, a level that never ends, the counted zone's
// events counted (EnterZone in global 0, ExitZone in global 1) and a class
// that does nothing for each other script name of the level.
std::string CountingScript(const std::string& counted, const std::vector<std::string>& others) {
    const std::string zero = "    begin 0 4\n    seti T0 0\n    retval T0\n";
    auto count = [](const char* event, int global) {
        return std::string(".function ") + event + " params 1 retval 4 temp 12\n    begin 0 12\n    seti T0 " +
               std::to_string(global) +
               "\n    nativeparam T0\n    nativecall 109\n    nativegetreturn T4\n    seti T8 1\n"
               "    add T4 T4 T8\n    nativeparam T0\n    nativeparam T4\n    nativecall 108\n"
               "    seti T0 0\n    retval T0\n";
    };
    std::string script =
        ".class StartUp\n.function Initialize params 1 retval 4 temp 4\n" + zero +
        ".function Briefing params 0 retval 4 temp 8\n    begin 0 8\n    seti T0 0\n    seti T4 1\n"
        "    nativeparam T0\n    nativeparam T0\n    nativecall 107\n"
        "    nativeparam T4\n    nativeparam T0\n    nativecall 107\n    seti T0 0\n    retval T0\n"
        ".function CheckVictoryCondition params 1 retval 4 temp 4\n" + zero +
        ".function HourGlass params 1 retval 4 temp 4\n" + zero + ".class " + counted +
        "\n.function Initialize retval 4 temp 4\n" + zero + count("EnterZone", 0) + count("ExitZone", 1);
    for (const std::string& other : others)
        script += ".class " + other + "\n.function Initialize retval 4 temp 4\n" + zero;
    return script;
}

const KRSectorScript* Zone(const std::string& name) {
    for (const KRObjectScript* script : KREngine::mpEngine->mpFastFindGrid->mArrayScriptObjects)
        if (script != nullptr && script->mulObjectKind == KRObjectScript::kKindSector &&
            script->mpszScriptName != nullptr && name == script->mpszScriptName)
            return static_cast<const KRSectorScript*>(script);
    return nullptr;
}

QLGeoPoint2D Feet(const KRElement* element) { return element->mpSprite->mPositionMap; }
// In the air, or being thrown off a horse: the rider's order is then the
// throw's, and he stays seated through it when his horse comes before him
// in the engine's order.
constexpr uint32_t kThrownOff = 21;
bool Flying(const KRElementActor* actor) {
    return actor->GetPosture() == KRpostureInTheAir || actor->GetCurrentKind() == kThrownOff;
}
bool Idle(const KRElementActor* actor) { return actor->mpRunningElement == nullptr; }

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

using Portrait = QLWidgetRadioButton<KRUIRendererCustom> KRGame::*;
using Member = KRElementActorPC* KREngine::*;

// The character's portrait, then a click on the map point; done once he
// (or the horse he rides) stands there.
std::vector<Step> WalkTo(const std::string& what, Portrait portrait, Member who, QLGeoPoint2D to) {
    return {AfterFrames(what + ": the portrait", 3, [portrait] { Select(portrait); }),
            AfterFrames(what + ": the aim", 3, [to] { AimAt(to); }),
            AfterFrames(what + ": a click", 10, LeftClick),
            Until(what + ": there", 1500, [who, to] {
                const KRElementActorPC* walker = KREngine::mpEngine->*who;
                const KRElementActor* mover = walker;
                if (walker->mpHorse != nullptr) mover = walker->mpHorse;
                const QLGeoVector2D off = Feet(mover) - to;
                return Idle(mover) && off.x * off.x + off.y * off.y < 4.0f;
            })};
}

// Quintaro's whirling fists: the key, then a click beside him.
std::vector<Step> Whirl() {
    return {AfterFrames("the whirl's key", 3, [] { PushEvent(KeyDown(SkillKey(kWhirlSkill))); }),
            AfterFrames("let go", 1, [] { PushEvent(KeyEvent(SDL_KEYUP, SkillKey(kWhirlSkill))); }),
            AfterFrames("the whirl: a click beside him", 5, [] {
                AimAt(Feet(KREngine::mpEngine->mpQuintaro) + QLGeoVector2D(-20.0f, 10.0f));
                LeftClick();
            })};
}

// Set down by the game's own teleport where a player brings them by
// stealth: walked up the lane in the open, they are shot by its lookout
// before they reach the gate.
Step SetDown(const std::string& what, std::vector<std::pair<Member, QLGeoPoint2D>> places) {
    return AfterFrames(what, 3, [places] {
        for (const auto& [who, at] : places) (KREngine::mpEngine->*who)->Teleport(at);
    });
}

// --- the flights ---------------------------------------------------------------------

// Level_03's railway yard, the "Lookout" stretch (x 560 to 640 across the
// yard): Tobin stands just east of it, Quintaro a step further east, whose
// whirl knocks Tobin flying west onto it. Pellam heals him, and he walks
// east off it.
std::vector<Step> KnockedFlying() {
    std::vector<Step> steps;
    Append(steps, WalkTo("Tobin east of the stretch", &KRGame::mradioTobin, &KREngine::mpTobin, {680.0f, 950.0f}));
    Append(steps, WalkTo("Quintaro east of Tobin", &KRGame::mradioQuintaro, &KREngine::mpQuintaro, {720.0f, 950.0f}));
    Append(steps, Whirl());
    return steps;
}
std::vector<Step> HealedAndWalksOff() {
    std::vector<Step> steps = {
        AfterFrames("Pellam: the portrait", 3, [] { Select(&KRGame::mradioPellam); }),
        AfterFrames("Pellam: the healing key", 3, [] { PushEvent(KeyDown(SkillKey(kHealSkill))); }),
        AfterFrames("let go", 1, [] { PushEvent(KeyEvent(SDL_KEYUP, SkillKey(kHealSkill))); }),
        AfterFrames("the pointer on Tobin", 5,
                    [] {
                        if (auto at = OnFigure(KREngine::mpEngine->mpTobin, KREngine::mpEngine->mpPellam, kHealFocus))
                            AimAt(*at);
                    }),
        AfterFrames("a click", 10, LeftClick),
        Until("Tobin comes round", 1500,
              [] { return static_cast<const KRElementActorHuman*>(KREngine::mpEngine->mpTobin)->mbUnconscious == 0; })};
    Append(steps, WalkTo("Tobin up and east again", &KRGame::mradioTobin, &KREngine::mpTobin, {760.0f, 950.0f}));
    return steps;
}

// Level_02's mill: its door's outside point lies inside the "MillDoor"
// zone on the porch, its middle point outside it. Quintaro, set down below
// the porch's west end, goes in by the door and throws the patroller
// inside out: over the doorstep, then flung on.
std::vector<Step> ThrownOutOfTheMill() {
    return {SetDown("Quintaro on the porch", {{&KREngine::mpQuintaro, {640.0f, 580.0f}}}),
            AfterFrames("Quintaro: the portrait", 3, [] { Select(&KRGame::mradioQuintaro); }),
            AfterFrames("the aim at the mill's door", 3, [] { AimAt({675.0f, 480.0f}); }),
            AfterFrames("a click", 10, LeftClick)};
}

// Level_02's free horse, ridden by Tobin from the west into the
// "MillDoor" zone's west corner; there Quintaro's whirl hits him and the
// horse throws him off behind it, back out of the zone.
std::vector<Step> ThrownOffTheHorse() {
    std::vector<Step> steps = {
        SetDown("Tobin by the free horse, Quintaro west of it",
                {{&KREngine::mpTobin, {660.0f, 800.0f}}, {&KREngine::mpQuintaro, {520.0f, 700.0f}}}),
        AfterFrames("Tobin: the portrait", 3, [] { Select(&KRGame::mradioTobin); }),
        AfterFrames("the view on the horse", 3,
                    [] { KREngine::mpEngine->StateCenterOn(Feet(KREngine::mpEngine->marrayHorses[kFreeHorse])); }),
        AfterFrames("the pointer on the horse", 3,
                    [] {
                        KREngine* engine = KREngine::mpEngine;
                        if (auto at = OnFigure(engine->marrayHorses[kFreeHorse], engine->mpTobin, KRfocusClick))
                            AimAt(*at);
                    }),
        AfterFrames("a click", 10, LeftClick),
        Until("Tobin in the saddle", 600, [] {
            const KRElementActorPC* tobin = KREngine::mpEngine->mpTobin;
            return tobin->GetPosture() == KRpostureRiding && Idle(tobin);
        })};
    Append(steps, WalkTo("west of the porch", &KRGame::mradioTobin, &KREngine::mpTobin, {560.0f, 640.0f}));
    Append(steps, WalkTo("into the zone's corner", &KRGame::mradioTobin, &KREngine::mpTobin, {678.0f, 556.0f}));
    Append(steps, WalkTo("Quintaro beside the horse", &KRGame::mradioQuintaro, &KREngine::mpQuintaro,
                         {670.0f, 585.0f}));
    Append(steps, Whirl());
    return steps;
}

KRElementActor* Tobin() { return KREngine::mpEngine->mpTobin; }
KRElementActor* MillPatroller() { return KRElementActorOf(KREngine::mpEngine->mlistNPC[kMillPatroller]); }

// Three of the five flights play in the demo levels. Falling off a lift
// and jumping onto a horse stay with FlightCrossingTest's yard: the demo's
// one lift, Level_00's, has no one but Pellam by it and nothing that could
// strike him there; its one leap onto a horse, from Level_02's gate-tower
// balcony, has no way up to the balcony and no zone, track or ground
// under it.
struct Flight {
    const char* name;
    const char* level;
    const char* zone;                 // the counted zone's script class
    std::vector<std::string> others;  // the level's other script classes
    bool startsInside;                // the body is in the zone as it sets off
    int entersInFlight;               // EnterZone events the flight raises
    std::optional<bool> landsInside;  // where it lands, where the flight says
    KRElementActor* (*body)();
    std::vector<Step> (*play)();   // the player's moves, up to the flight
    std::vector<Step> (*after)();  // after its landing
    // Where the random numbers start, when not where a fresh game's do:
    // the draws before the level seeds its own (the menus, the load, the
    // guards' start timers), and so how the play runs up to the flight.
    unsigned seed = 0;
    // The most of the zone's borders one frame's move of the flight goes
    // over, at least.
    int bordersInOneMove = 0;
};

void PrintTo(const Flight& flight, std::ostream* out) { *out << flight.name; }

const std::vector<std::string> kLevel02Others = {"Gate", "Cellar", "Gravel", "Loft", "Lever"};

const Flight kFlights[] = {
    {"KnockedFlyingOntoTheStretch", "Level_03", "Lookout", {"Platform"}, false, 1, true, Tobin, KnockedFlying,
     HealedAndWalksOff},
    // Over the doorstep he enters the zone; the flight says whether he
    // leaves it again.
    {"ThrownOutOfTheMillOverItsDoorstep", "Level_02", "MillDoor", kLevel02Others, false, 1, std::nullopt,
     MillPatroller, ThrownOutOfTheMill, nullptr},
    // With other draws the patroller is flung off the porch over the zone's
    // corner: one move over two of its borders.
    {"ThrownOutOfTheMillOverTheZonesCorner", "Level_02", "MillDoor", kLevel02Others, false, 1, std::nullopt,
     MillPatroller, ThrownOutOfTheMill, nullptr, 120632, 2},
    {"ThrownOffAHorseOutOfTheZone", "Level_02", "MillDoor", kLevel02Others, true, 0, false, Tobin, ThrownOffTheHorse,
     nullptr},
};

// What the frames saw of the body and the zone.
struct Watched {
    bool flew = false, landed = false;
    QLGeoPoint2D last;
    int mostBorders = 0;  // of the zone, crossed by one frame's move in flight
    // The frame before it took off, and the frame it landed.
    bool listedBefore = false;
    int enteredBefore = 0, leftBefore = 0;
    QLGeoPoint2D at;
    bool listed = false, inside = false;
    int entered = 0, left = 0;
    // At the end.
    bool listedAtEnd = false, insideAtEnd = false;
    int enteredAtEnd = -1, leftAtEnd = -1, occupants = -2;
};

class ScriptZonesPlayedTest : public PlayedGameTest, public testing::WithParamInterface<Flight> {};

TEST_P(ScriptZonesPlayedTest, TheZoneListsWhoeverLandsInIt) {
    const Flight& flight = GetParam();
    Campaign(1, {{flight.level, "e.bik", Episode::kDemoLevel}});
    std::string lower = flight.level;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ScbWriter writer;
    std::string message;
    ASSERT_TRUE(ScbAssembler::Assemble(CountingScript(flight.zone, flight.others), writer, &message) &&
                writer.WriteTo((mRoot / ("data/levels/" + lower + ".scb")).string(), &message))
        << message;
    Profile(1, 0, 0);

    auto seen = std::make_shared<Watched>();
    const std::string zone = flight.zone;
    KRElementActor* (*body)() = flight.body;
    auto listed = [zone](const KRElementActor* actor) {
        const KRSectorScript* counted = Zone(zone);
        return counted != nullptr && counted->mlistOccupants.Find(const_cast<KRElementActor*>(actor)) >= 0;
    };
    auto inside = [zone](const KRElementActor* actor) {
        const KRSectorScript* counted = Zone(zone);
        return counted != nullptr && counted->IsInside_p(Feet(actor));
    };
    mScript.watch = [seen, body, listed, inside, zone](const Frame& frame) {
        if (!frame.inLevel || KREngine::mpEngine == nullptr || seen->landed) return;
        const KRElementActor* flyer = body();
        const bool inTheAir = Flying(flyer);
        if (!seen->flew && !inTheAir) {
            seen->listedBefore = listed(flyer);
            seen->enteredBefore = KRScript::GetGlobal(0);
            seen->leftBefore = KRScript::GetGlobal(1);
        }
        if (seen->flew) {
            QLListUnique<KRLine*> lines;
            KREngine::mpEngine->mpFastFindGrid->GetLines(lines, flyer->mpSprite->muwLevel,
                                                         QLGeoSegment2D(seen->last, Feet(flyer)), kLineScript);
            const KRSectorScript* counted = Zone(zone);
            int borders = 0;
            for (const KRLine* line : lines) {
                const auto* border = dynamic_cast<const KRLineScript*>(line);
                borders += border != nullptr && border->mpSectorScript == counted ? 1 : 0;
            }
            seen->mostBorders = std::max(seen->mostBorders, borders);
        }
        seen->last = Feet(flyer);
        seen->flew = seen->flew || inTheAir;
        if (seen->flew && !inTheAir) {
            seen->landed = true;
            seen->at = Feet(flyer);
            seen->listed = listed(flyer);
            seen->inside = inside(flyer);
            seen->entered = KRScript::GetGlobal(0);
            seen->left = KRScript::GetGlobal(1);
        }
    };

    std::vector<Step> steps = PlayFromMainMenu();
    steps.push_back(Until("the level plays", 500, [] { return PlayerHasControl(false); }));
    Append(steps, flight.play());
    steps.push_back(Until("the body flies and lands", 600, [seen] { return seen->landed; }));
    if (flight.after != nullptr) Append(steps, flight.after());
    steps.push_back(AfterFrames("later", 5, [seen, body, listed, inside, zone] {
        seen->listedAtEnd = listed(body());
        seen->insideAtEnd = inside(body());
        seen->enteredAtEnd = KRScript::GetGlobal(0);
        seen->leftAtEnd = KRScript::GetGlobal(1);
        seen->occupants = Zone(zone)->mlistOccupants.Count();
    }));
    LeaveTheGame(steps);
    if (flight.seed != 0) std::srand(flight.seed);
    Run(1, std::move(steps), 300);

    ASSERT_TRUE(seen->landed) << "the body flew and landed";
    EXPECT_EQ(seen->listedBefore, flight.startsInside) << "as it set off";
    EXPECT_GE(seen->mostBorders, flight.bordersInOneMove) << "landed at " << seen->at.x << "," << seen->at.y;
    if (flight.landsInside) {
        EXPECT_EQ(seen->inside, *flight.landsInside) << "landed at " << seen->at.x << "," << seen->at.y;
    }
    EXPECT_EQ(seen->listed, seen->inside) << "landed at " << seen->at.x << "," << seen->at.y;
    // Only the body moved in the flight: what the zone heard is its way in
    // and out.
    const int entered = seen->entered - seen->enteredBefore, left = seen->left - seen->leftBefore;
    EXPECT_EQ(entered, flight.entersInFlight) << "EnterZone raised in flight";
    EXPECT_EQ(left, entered + (flight.startsInside ? 1 : 0) - (seen->inside ? 1 : 0)) << "ExitZone raised in flight";
    EXPECT_EQ(seen->listedAtEnd, seen->insideAtEnd) << "at the end";
    EXPECT_EQ(seen->enteredAtEnd - seen->leftAtEnd, seen->occupants);
    EXPECT_EQ(mLog.Count("game/spatial/KRSectorScript"), 0u) << testing::PrintToString(mLog.Lines());
}

INSTANTIATE_TEST_SUITE_P(Flights, ScriptZonesPlayedTest, testing::ValuesIn(kFlights),
                         [](const testing::TestParamInfo<Flight>& info) { return std::string(info.param.name); });

}  // namespace script_zones
