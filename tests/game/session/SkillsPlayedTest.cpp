// Every skill of the six characters played as a player plays it, on the
// demo levels through the game loop: the character's key, keys before the
// skill (Page Down to crawl), the skill's key, the pointer moved onto the
// target with mouse motion (the view scrolled with the arrow keys when the
// target is off the screen) and the click, all as SDL events; then the
// frames wait for the effect, read from the level's state. Nothing of the
// game is set by hand. Rows of one run share a level load, in table order,
// where one's effect cannot spoil the next's; the runs are the program's
// cases, which ctest runs side by side in shards.
#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "DrawnAcross.h"
#include "KRGameTestSupport.h"
#include "PlayedLockstep.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/actors/KRSequenceElement.h"
#include "game/characters/KRBrannock.h"
#include "game/characters/KRElementActorPC.h"
#include "game/characters/KRLirae.h"
#include "game/characters/KRPellam.h"
#include "game/characters/KRQuintaro.h"
#include "game/characters/KRTobin.h"
#include "game/characters/KRYsolde.h"
#include "game/level/KRDialogue.h"
#include "game/level/KREngine.h"
#include "game/level/KRfocus.h"
#include "game/level/KRpointer.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRPowderMark.h"
#include "game/sprite/KRSprite.h"
#include "game/villain/KRElementActorNPCVillain.h"
#include "ui/input/QLThreadedInput.h"

namespace {

// The level as the rows read it: the engine, the squad by key, the guards
// in the order of the level's description.
struct Play {
    KRGame* game = nullptr;
    KREngine* engine = nullptr;
    std::vector<KRElementActorNPCVillain*> guards;

    KRElementActorPC* Character(SDL_Scancode key) const {
        switch (key) {
            case SDL_SCANCODE_1: return engine->mpBrannock;
            case SDL_SCANCODE_2: return engine->mpTobin;
            case SDL_SCANCODE_3: return engine->mpPellam;
            case SDL_SCANCODE_4: return engine->mpYsolde;
            case SDL_SCANCODE_5: return engine->mpQuintaro;
            case SDL_SCANCODE_6: return engine->mpLirae;
            default: return nullptr;
        }
    }
    KRElementActorNPCVillain* Guard(size_t i) const { return i < guards.size() ? guards[i] : nullptr; }
    // The screen point of a map point in the view.
    QLGeoPoint2D Screen(const QLGeoPoint2D& map) const {
        return QLGeoPoint2D((map.x - engine->mpointView.x) * engine->mfZoom,
                            (map.y - engine->mpointView.y) * engine->mfZoom);
    }
    // A point of the element's drawn figure that takes the click of the
    // focus mode for the character: where a player puts the pointer.
    std::optional<QLGeoPoint2D> On(KRElement* element, KRElementActorPC* who, KRfocus mode) const {
        if (element == nullptr || element->mpSprite == nullptr) return std::nullopt;
        const QLGeoPoint2D centre = element->mpSprite->mboxScreen.GetCenter();
        for (float dy = 0.0f; dy < 40.0f; dy += 2.0f)
            for (float sign : {1.0f, -1.0f})
                for (float dx = 0.0f; dx < 16.0f; dx += 2.0f)
                    for (float side : {1.0f, -1.0f}) {
                        const QLGeoPoint2D at(centre.x + side * dx, centre.y + sign * dy);
                        if (element->IsFocusable(at, who, mode)) return at;
                    }
        return std::nullopt;
    }
    // The first object of the type in play.
    KRElementObject* Lying(uint16_t type) const {
        for (KRElement* element : engine->marrayElements)
            if (auto* object = dynamic_cast<KRElementObject*>(element))
                if (object->mbInPlay != 0 && object->GetObjectType() == type) return object;
        return nullptr;
    }
};

using Target = std::function<std::optional<QLGeoPoint2D>(const Play&, KRElementActorPC* who)>;

enum class Press {
    kClick,
    kDouble,  // a double click: the character runs
    kLong,    // the button held down for a while
    kTwice,   // two clicks on the spot: placed, then the duration
    kHover,   // no click: the pointer tells what a click would do
    kRight,   // a right click
};

// What the player does for a skill: keys, then the pointer and a press.
struct Act {
    std::vector<SDL_Scancode> keys;  // the skill's key last (after Page Down and the like)
    Target target;
    Press press = Press::kClick;
    // The target is a point of the screen (the display's widgets), not of
    // the map.
    bool screen = false;
    // Before the next act: what the character must have done.
    std::function<bool(const Play&, KRElementActorPC* who)> done = nullptr;
    // Where the pointer goes a moment after the press (a point of the map).
    Target then = nullptr;
};

// The effect: a value read when the skill's click is given and the test
// of the level's state against it.
struct Check {
    std::function<float(const Play&, KRElementActorPC* who)> measure;
    std::function<bool(const Play&, KRElementActorPC* who, float before)> holds;
    // What was seen, for a row that fails.
    std::function<std::string()> seen = nullptr;
};

struct Row {
    const char* skill;
    const char* level;
    int run;          // rows of a run share a level load
    SDL_Scancode who;  // the character's key
    std::vector<Act> acts;
    int16_t pointer;  // the pointer shown before the last press (0: not checked)
    Check effect;
    int frames;  // to wait for the effect
    // The next row goes on from this one's state: no right click between
    // them (one would end Tobin's laying of his trail).
    bool goesOn = false;
    // The character is selected already, as the level starts: no key.
    bool selected = false;
};

// --- targets -----------------------------------------------------------------------

Target GuardAt(size_t guard, KRfocus mode) {
    return [guard, mode](const Play& play, KRElementActorPC* who) { return play.On(play.Guard(guard), who, mode); };
}
// The ground at an offset from the character.
Target Ground(float dx, float dy) {
    return [dx, dy](const Play&, KRElementActorPC* who) -> std::optional<QLGeoPoint2D> {
        const QLGeoPoint2D at = who->mpSprite->mPositionMap;
        return QLGeoPoint2D(at.x + dx, at.y + dy);
    };
}
// A point of the map.
Target Map(float x, float y) {
    return [x, y](const Play&, KRElementActorPC*) -> std::optional<QLGeoPoint2D> { return QLGeoPoint2D(x, y); };
}
// The ground at an offset from a guard's feet.
Target NearGuard(size_t guard, float dx, float dy) {
    return [guard, dx, dy](const Play& play, KRElementActorPC*) -> std::optional<QLGeoPoint2D> {
        const KRElementActorNPCVillain* man = play.Guard(guard);
        if (man == nullptr) return std::nullopt;
        return man->mpSprite->mPositionMap + QLGeoVector2D(dx, dy);
    };
}
Target ObjectOf(uint16_t type, KRfocus mode = KRfocusClick) {
    return [type, mode](const Play& play, KRElementActorPC* who) -> std::optional<QLGeoPoint2D> {
        return play.On(play.Lying(type), who, mode);
    };
}
// The live end of the powder trail: the middle of the mark laid last, as
// it is drawn.
Target TrailEnd() {
    return [](const Play&, KRElementActorPC*) -> std::optional<QLGeoPoint2D> {
        KRPowderMark* trail = KRPowderMark::mpPowderMark;
        if (trail == nullptr || !trail->TraceExists() || trail->muwEndMark >= trail->mlistMarks.Count())
            return std::nullopt;
        const KRSprite& mark = *trail->mpSprite;
        return trail->mlistMarks[trail->muwEndMark]->mPoint +
               QLGeoVector2D(mark.GetCurrentSpriteWidth() * 0.5f, mark.GetCurrentSpriteHeight() * 0.5f);
    };
}

// The middle of a character's drawn figure.
Target FigureOf(SDL_Scancode key) {
    return [key](const Play& play, KRElementActorPC*) -> std::optional<QLGeoPoint2D> {
        const KRElementActorPC* man = play.Character(key);
        if (man == nullptr) return std::nullopt;
        return man->mpSprite->mboxScreen.GetCenter();
    };
}

// The display's crawl arrow, on the screen.
Target CrawlArrow() {
    return [](const Play& play, KRElementActorPC*) -> std::optional<QLGeoPoint2D> {
        return play.game->mtoggleDownArrow.mboxWidget.GetCenter();
    };
}

// One of the squad hurt and alive, for the healer.
Target Wounded() {
    return [](const Play& play, KRElementActorPC* who) -> std::optional<QLGeoPoint2D> {
        for (KRElementActorPC* patient : {play.engine->mpBrannock, play.engine->mpTobin, play.engine->mpYsolde,
                                          play.engine->mpQuintaro, play.engine->mpLirae})
            if (patient != nullptr && patient->mswLifePoints > 0 && patient->mswLifePoints < 100)
                return play.On(patient, who, static_cast<KRfocus>(10));
        return std::nullopt;
    };
}

// --- effects ----------------------------------------------------------------------------

bool Down(const KRElementActorHuman* human) { return human != nullptr && human->mbUnconscious != 0; }
bool Dead(const KRElementActor* actor) { return actor != nullptr && actor->GetPosture() == 14; }
bool Standing(const KRElementActorPC* who) { return who != nullptr && who->mbUnconscious == 0 && who->GetPosture() == 0; }
// Killed and fallen: dead, his fall played out, drawn lying across the view.
bool Fallen(const KRElementActorHuman* man) {
    return Dead(man) && man->meIdleAnimation == 210 && man->mpRunningElement == nullptr && DrawnAcross(man);
}
uint32_t Running(const KRElementActor* actor) {
    return actor != nullptr && actor->mpRunningElement != nullptr ? actor->mpRunningElement->meCommand : KRcommandNone;
}
Check When(std::function<bool(const Play&, KRElementActorPC* who)> holds) {
    return {nullptr, [holds](const Play& play, KRElementActorPC* who, float) { return holds(play, who); }};
}
// What a player sees of a man from the click on: the picture the game
// draws for him each frame, on his feet (its top no more than an eighth of
// his height at the click lower than it was then), going down (lower, yet
// not across the view) or lying across the view; runs of one kind with
// their length in frames.
struct Sighting {
    QLDisBox2D atClick;
    std::vector<std::pair<char, int>> runs;

    void Look(const KRElement* man) {
        const QLDisBox2D box = DrawnBox(man);
        const int onFeet = atClick.mlMinY + (atClick.mlMaxY - atClick.mlMinY) / 8;
        const char kind = box.mlMaxX <= box.mlMinX ? '-' : DrawnAcross(man) ? 'L' : box.mlMinY <= onFeet ? 'S' : 'F';
        if (runs.empty() || runs.back().first != kind)
            runs.emplace_back(kind, 1);
        else
            ++runs.back().second;
    }
    std::string Kinds() const {
        std::string kinds;
        for (const auto& [kind, frames] : runs) kinds += kind;
        return kinds;
    }
    std::string Told() const {
        std::ostringstream out;
        for (const auto& [kind, frames] : runs)
            out << (kind == 'S' ? " on his feet " : kind == 'F' ? " going down " : kind == 'L' ? " lying " : " not drawn ")
                << frames;
        return out.str();
    }
};
Sighting gSighting;
// The man on his feet until the character's blow, then seen going down,
// then lying for two seconds, dead and his fall played out, and never on
// his feet again; the character back on his.
Check SeenFallen(size_t guard) {
    return {[guard](const Play& play, KRElementActorPC*) {
                gSighting = {DrawnBox(play.Guard(guard)), {}};
                return 0.0f;
            },
            [guard](const Play& play, KRElementActorPC* who, float) {
                const KRElementActorNPCVillain* man = play.Guard(guard);
                gSighting.Look(man);
                return gSighting.Kinds() == "SFL" && gSighting.runs.back().second >= 50 && Fallen(man) &&
                       Standing(who);
            },
            [] { return gSighting.Told(); }};
}
// A stock, read at the click, spent.
Check Spent(std::function<float(const Play&, KRElementActorPC* who)> stock) {
    return {stock, [stock](const Play& play, KRElementActorPC* who, float before) { return stock(play, who) < before; }};
}
// A count, read at the click, grown.
Check Grown(std::function<float(const Play&, KRElementActorPC* who)> count) {
    return {count, [count](const Play& play, KRElementActorPC* who, float before) { return count(play, who) > before; }};
}
float Bullets(const Play&, KRElementActorPC* who) { return who->GetLoadedBullets(); }
template <class Character>
const Character& As(const KRElementActorPC* who) {
    return *static_cast<const Character*>(who);
}
const KRElementActor* AnimalOf(const KRElementActorPC* lirae) {
    return static_cast<const KRElementActor*>(As<KRLirae>(lirae).mpAnimal);
}

// Level_02's guards, in the order of its description; Level_03's outlaws.
constexpr size_t kLookout = 5, kOutlaw = 0;

// Until the outlaw, walking west from the section boss's house, has come
// west of x.
// Whether the cursor shook since the Gatling row's click.
bool gGatlingShook = false;
// Whether Lirae climbed out of her barrel since the row's second click.
bool gLiraeClimbedOut = false;

std::function<bool(const Play&, KRElementActorPC*)> OutlawWestOf(size_t outlaw, float x) {
    return [outlaw, x](const Play& play, KRElementActorPC*) {
        const KRElementActorNPCVillain* man = play.Guard(outlaw);
        return man != nullptr && man->mbInPlay != 0 && man->mpSprite->mPositionMap.x < x;
    };
}
// Object types.
constexpr uint16_t kWatch = 2, kScarecrow = 3, kCard = 4, kKeg = 5, kSnake = 7, kGatling = 12, kPeanuts = 13,
                   kStone = 15, kFlaskSupply = 16, kBarrel = 18, kBottle = 1;
constexpr auto kF1 = SDL_SCANCODE_F1, kF2 = SDL_SCANCODE_F2, kF3 = SDL_SCANCODE_F3, kF4 = SDL_SCANCODE_F4,
               kF5 = SDL_SCANCODE_F5, kCrawl = SDL_SCANCODE_PAGEDOWN;
constexpr auto kBrannock = SDL_SCANCODE_1, kTobin = SDL_SCANCODE_2, kPellam = SDL_SCANCODE_3,
               kYsolde = SDL_SCANCODE_4, kQuintaro = SDL_SCANCODE_5, kLirae = SDL_SCANCODE_6;

const Row kRows[] = {
    // Level_02: the lookout on the lane, knocked out by Brannock crawling
    // up behind him, tied up by Tobin and carried off by Brannock.
    {"Brannock F2 crawls up and punches the lookout", "Level_02", 0, kBrannock,
     {{{kCrawl, kF2}, GuardAt(kLookout, KRfocusGeneral)}}, 124,
     When([](const Play& play, KRElementActorPC* who) { return Down(play.Guard(kLookout)) && Standing(who); }), 600},
    {"Tobin F3 ties the lookout up", "Level_02", 0, kTobin, {{{kF3}, GuardAt(kLookout, KRfocusTie)}}, 183,
     When([](const Play& play, KRElementActorPC*) { return play.Guard(kLookout)->meIdleAnimation == 139; }), 400},
    {"Brannock carries the knocked-out lookout", "Level_02", 0, kBrannock,
     {{{}, GuardAt(kLookout, KRfocusClick)}}, 0,
     When([](const Play& play, KRElementActorPC* who) {
         return who->GetPosture() == 11 && play.Guard(kLookout)->GetPosture() == 6;
     }),
     300},
    // The knife from behind, the pointer left on the lookout after the
    // click: a player sees him fall, and lie. Then his body carried off west
    // and laid down, which leaves it facing north, as a man knifed while he
    // faced north lies: it too lies across the view.
    {"Brannock, down on the display's crawl arrow, F3 crawls up and stabs the lookout", "Level_02", 1, kBrannock,
     {{{}, CrawlArrow(), Press::kClick, true,
       [](const Play&, KRElementActorPC* who) { return who->GetPosture() == 2 && who->mpRunningElement == nullptr; }},
      {{kF3}, GuardAt(kLookout, KRfocusKnifeStab)}}, 130, SeenFallen(kLookout), 700},
    {"Brannock carries the knifed lookout", "Level_02", 1, kBrannock, {{{}, GuardAt(kLookout, KRfocusClick)}}, 0,
     When([](const Play&, KRElementActorPC* who) { return who->GetPosture() == 11 && who->mpRunningElement == nullptr; }),
     300, true},
    {"Brannock carries the knifed lookout west and lays him down across the view", "Level_02", 1, kBrannock,
     {{{}, Ground(-60, 0), Press::kClick, false,
       [](const Play&, KRElementActorPC* who) { return who->mpRunningElement == nullptr; }},
      {{}, Ground(0, 0), Press::kRight}}, 0,
     When([](const Play& play, KRElementActorPC* who) {
         const KRElementActorNPCVillain* body = play.Guard(kLookout);
         // Laid down turned a quarter from Brannock facing west.
         return who->GetPosture() == 0 && body->mpSprite->muwDirection == 0 && Fallen(body);
     }),
     200},
    // The same knife, the pointer moved off the lookout a moment (0.3 s)
    // after the click: onto the lane, or onto Tobin.
    {"Brannock crawls up behind the lookout and stabs him, the pointer moved away", "Level_02", 10, kBrannock,
     {{{kCrawl, kF3}, GuardAt(kLookout, KRfocusKnifeStab), Press::kClick, false, nullptr, NearGuard(kLookout, -90, -60)}},
     130, When([](const Play& play, KRElementActorPC* who) { return Fallen(play.Guard(kLookout)) && Standing(who); }),
     600},
    {"Brannock crawls up behind the lookout and stabs him, the pointer moved onto Tobin", "Level_02", 11, kBrannock,
     {{{kCrawl, kF3}, GuardAt(kLookout, KRfocusKnifeStab), Press::kClick, false, nullptr, FigureOf(kTobin)}}, 130,
     When([](const Play& play, KRElementActorPC* who) { return Fallen(play.Guard(kLookout)) && Standing(who); }), 600},
    {"Brannock F4 throws his knife at the lookout", "Level_02", 2, kBrannock,
     {{{kF4}, GuardAt(kLookout, KRfocusKnifeThrow)}}, 177,
     When([](const Play& play, KRElementActorPC*) { return play.Guard(kLookout)->mswLifePoints < 100; }), 200},
    {"Ysolde F5 kicks the lookout", "Level_02", 3, kYsolde, {{{kF5}, GuardAt(kLookout, KRfocusHit)}}, 142,
     When([](const Play& play, KRElementActorPC* who) { return Down(play.Guard(kLookout)) && Standing(who); }), 600},
    // Level_02: throws at and about the lookout, and their things picked up.
    // Where a skill cannot act, its pointer says so before any click.
    {"Ysolde F2 aimed beyond her throw shows it cannot reach", "Level_02", 4, kYsolde,
     {{{kF2}, Ground(-150, -40), Press::kHover}}, 121,
     When([](const Play& play, KRElementActorPC*) { return play.Lying(kCard) == nullptr; }), 20},
    {"Lirae F5 over the bare lane shows her animal has nothing to go for", "Level_02", 4, kLirae,
     {{{kF5}, Ground(-40, 20), Press::kHover}}, 169,
     When([](const Play&, KRElementActorPC* who) { return AnimalOf(who)->mbInPlay == 0; }), 20},
    {"Lirae F3 flashes a lumina before the lookout", "Level_02", 4, kLirae,
     {{{kF3}, NearGuard(kLookout, -20.0f, -10.0f)}}, 122,
     When([](const Play& play, KRElementActorPC*) { return play.Guard(kLookout)->mbDazzled != 0; }), 200},
    {"Lirae F4 throws peanuts onto the lane", "Level_02", 4, kLirae, {{{kF4}, Ground(-50, -25)}}, 128,
     When([](const Play& play, KRElementActorPC* who) {
         const KRElementObject* peanuts = play.Lying(kPeanuts);
         return peanuts != nullptr && As<KRLirae>(who).muwPeanuts == 4 && peanuts->mpSprite->mPosition3D.z < 1.0f;
     }),
     200},
    {"Lirae F5 sends her animal at the lookout", "Level_02", 4, kLirae,
     {{{kF5}, GuardAt(kLookout, KRfocusMonkey)}}, 168,
     When([](const Play& play, KRElementActorPC* who) {
         // Out of her side and well on its way to him.
         const KRElementActor* animal = AnimalOf(who);
         const QLGeoVector2D away = animal->mpSprite->mPositionMap - who->mpSprite->mPositionMap;
         const QLGeoVector2D to = play.Guard(kLookout)->mpSprite->mPositionMap - who->mpSprite->mPositionMap;
         return animal->mbInPlay != 0 && std::hypot(away.x, away.y) > 40.0f && away * to > 0.0f;
     }),
     300},
    {"Ysolde F2 throws a card onto the lane", "Level_02", 4, kYsolde, {{{kF2}, Ground(-60, 40)}}, 120,
     When([](const Play& play, KRElementActorPC*) {
         // Landed: lying on the ground for its while.
         const KRElementObject* card = play.Lying(kCard);
         return card != nullptr && card->muwCardLifetime != 0;
     }),
     200},
    {"Ysolde picks her card up", "Level_02", 4, kYsolde, {{{}, ObjectOf(kCard)}}, 0,
     When([](const Play& play, KRElementActorPC*) { return play.Lying(kCard) == nullptr; }), 300},
    {"Quintaro F5 throws a stone onto the lane", "Level_02", 4, kQuintaro, {{{kF5}, Ground(-60, 40)}}, 166,
     Spent([](const Play&, KRElementActorPC* who) { return float(As<KRQuintaro>(who).mswStoneCount); }), 200},
    {"Quintaro picks his stone up", "Level_02", 4, kQuintaro, {{{}, ObjectOf(kStone)}}, 0,
     When([](const Play& play, KRElementActorPC*) { return play.Lying(kStone) == nullptr; }), 300},
    {"Tobin F2 throws a stick of dynamite up the lane", "Level_02", 4, kTobin, {{{kF2}, Ground(-150, -75)}}, 134,
     Spent([](const Play&, KRElementActorPC* who) { return float(As<KRTobin>(who).mswDynamiteCount); }), 200},
    // Level_02: what the squad does by itself, Lirae's barrel, and Pellam
    // healing one whom Quintaro's whirling fists hit.
    {"Ysolde F3 takes her seductive stance", "Level_02", 5, kYsolde, {{{kF3}, Ground(-20, -10)}}, 164,
     When([](const Play&, KRElementActorPC* who) { return who->GetActionState() == 7; }), 200},
    {"Lirae F2 whistles", "Level_02", 5, kLirae, {{{kF2}, Ground(-40, -20)}}, 164,
     When([](const Play&, KRElementActorPC* who) { return Running(who) == 134; }), 200},
    // A second click on her barrel brings her out at once (command 146),
    // standing beside it.
    {"Lirae hides in the barrel and a click on it takes her out", "Level_02", 5, kLirae,
     {{{}, ObjectOf(kBarrel), Press::kClick, false,
       [](const Play&, KRElementActorPC* who) { return who->GetPosture() == 3 && who->mpRunningElement == nullptr; }},
      {{}, ObjectOf(kBarrel)}}, 254,
     {[](const Play&, KRElementActorPC*) {
          gLiraeClimbedOut = false;
          return 0.0f;
      },
      [](const Play& play, KRElementActorPC* who, float) {
          gLiraeClimbedOut = gLiraeClimbedOut || Running(who) == 146;
          const KRElementObject* barrel = play.Lying(kBarrel);
          if (!gLiraeClimbedOut || barrel == nullptr || !Standing(who) || who->mpRunningElement != nullptr ||
              As<KRLirae>(who).GetHidingBarrel() != nullptr)
              return false;
          const QLGeoVector2D off = who->mpSprite->mPositionMap - barrel->mpSprite->mPositionMap;
          const float away = std::hypot(off.x, off.y);
          return away > 10.0f && away < 60.0f;
      }},
     400},
    {"Quintaro F4 whirls round with his fists, Tobin beside him", "Level_02", 5, kQuintaro,
     {{{kTobin}, Ground(-25, 5), Press::kClick, false,
       [](const Play& play, KRElementActorPC*) { return play.engine->mpTobin->mpRunningElement == nullptr; }},
      {{kQuintaro, kF4}, Ground(-20, -10)}}, 164,
     When([](const Play& play, KRElementActorPC*) { return play.engine->mpTobin->mswLifePoints < 100; }), 200},
    {"Quintaro F3 takes a siesta", "Level_02", 5, kQuintaro, {{{kF3}, Ground(-20, -10)}}, 164,
     When([](const Play&, KRElementActorPC* who) { return Running(who) == 63 || who->GetCurrentKind() == 84; }), 200},
    {"Pellam F4 heals one of the squad hurt by the whirl", "Level_02", 5, kPellam, {{{kF4}, Wounded()}}, 160,
     Spent([](const Play&, KRElementActorPC* who) { return float(As<KRPellam>(who).mswHealCharges); }), 400},
    // Level_02: what is set down on the lane.
    {"Brannock F5 sets his watch down", "Level_02", 6, kBrannock, {{{kF5}, Ground(-40, 30), Press::kTwice}}, 138,
     When([](const Play& play, KRElementActorPC*) { return play.Lying(kWatch) != nullptr; }), 300},
    {"Quintaro F2 sets a bottle of tequila down", "Level_02", 6, kQuintaro, {{{kF2}, Ground(-40, 30)}}, 145,
     // The well's bottle lies in the level from the start: one more must.
     Grown([](const Play& play, KRElementActorPC*) {
         float bottles = 0.0f;
         for (KRElement* element : play.engine->marrayElements)
             if (auto* object = dynamic_cast<KRElementObject*>(element))
                 bottles += object->mbInPlay != 0 && object->GetObjectType() == kBottle ? 1.0f : 0.0f;
         return bottles;
     }),
     300},
    {"Tobin F4 lets his snake loose", "Level_02", 6, kTobin, {{{kF4}, Ground(-40, 30)}}, 126,
     When([](const Play& play, KRElementActorPC*) { return play.Lying(kSnake) != nullptr; }), 300},
    // Level_03, by day: every firearm, the scarecrow, and Quintaro at the
    // Gatling gun on the platform, firing over the yard east of it past
    // the water tower (the station, the platform's edge and the train at
    // its side hide the ground nearer). Crossing the yard's lookout
    // stretch on his way there brings the section boss's two outlaws out
    // of his house, walking west along the track to the platform's steps.
    {"Brannock F1 fires his Colt", "Level_03", 7, kBrannock, {{{kF1}, Ground(60, -60)}}, 113, Spent(Bullets), 100},
    {"Tobin F1 fires his derringer", "Level_03", 7, kTobin, {{{kF1}, Ground(60, -60)}}, 113, Spent(Bullets), 100},
    {"Pellam F1 fires his revolver", "Level_03", 7, kPellam, {{{kF1}, Ground(60, -60)}}, 113, Spent(Bullets), 100},
    {"Ysolde F1 fires her pistol", "Level_03", 7, kYsolde, {{{kF1}, Ground(60, -60)}}, 113, Spent(Bullets), 100},
    {"Quintaro F1 fires his scattergun", "Level_03", 7, kQuintaro, {{{kF1}, Ground(60, -60)}}, 113, Spent(Bullets), 100},
    {"Lirae F1 slings a dart", "Level_03", 7, kLirae, {{{kF1}, Ground(60, -60)}}, 113, Spent(Bullets), 100},
    {"Pellam F5 sets his scarecrow up", "Level_03", 7, kPellam, {{{kF5}, Ground(50, -50)}}, 136,
     When([](const Play& play, KRElementActorPC*) { return play.Lying(kScarecrow) != nullptr; }), 300},
    {"Quintaro takes up the Gatling gun and fires it", "Level_03", 7, kQuintaro,
     {{{}, ObjectOf(kGatling), Press::kDouble, false,
       [](const Play&, KRElementActorPC* who) { return who->UsesGatling(); }},
      {{kF1}, Ground(650, -85)}}, 113,
     // The cursor shakes in the frames the gun fires, and only then.
     {[](const Play&, KRElementActorPC* who) {
          gGatlingShook = false;
          return float(who->mpGattling->GetQuantity());
      },
      [](const Play&, KRElementActorPC* who, float before) {
          gGatlingShook = gGatlingShook || QLThreadedInput::mbJerkyMode;
          return who->mpGattling != nullptr && who->mpGattling->GetQuantity() < before && gGatlingShook &&
                 !QLThreadedInput::mbJerkyMode;
      }},
     300},
    // Once they come within the gun's reach, past the water tower's east
    // side, he brings them down before they see him.
    {"Quintaro guns down the first outlaw", "Level_03", 7, kQuintaro,
     {{{}, Ground(0, 0), Press::kHover, false, OutlawWestOf(kOutlaw, 1900.0f)},
      {{kF1}, GuardAt(kOutlaw, KRfocusGeneral)}}, 113,
     When([](const Play& play, KRElementActorPC*) { return Dead(play.Guard(kOutlaw)); }), 200},
    {"Quintaro guns down the second outlaw", "Level_03", 7, kQuintaro, {{{kF1}, GuardAt(kOutlaw + 1, KRfocusGeneral)}},
     113, When([](const Play& play, KRElementActorPC*) { return Dead(play.Guard(kOutlaw + 1)); }), 200},
    // Tobin runs to the water tower, the way clear, sets his keg before
    // it, lays the trail away from it and lights its end.
    {"Tobin F5 sets his keg before the water tower", "Level_03", 7, kTobin,
     // A click sends him walking, a double click on the way makes him run.
     {{{}, Map(1700, 1100)},
      {{}, Map(1700, 1100), Press::kDouble, false,
       [](const Play&, KRElementActorPC* who) {
           const QLGeoVector2D left = who->mpSprite->mPositionMap - QLGeoPoint2D(1700.0f, 1100.0f);
           return who->mpRunningElement == nullptr && std::hypot(left.x, left.y) < 60.0f;
       }},
      {{kF5}, Map(1750, 1050)}},
     118,
     When([](const Play& play, KRElementActorPC* who) {
         return play.Lying(kKeg) != nullptr && As<KRTobin>(who).mubLayingPowder != 0;
     }),
     300, true},
    {"Tobin lays the powder trail and lights it", "Level_03", 7, kTobin,
     {{{}, Ground(-120, 40), Press::kClick, false,
       [](const Play&, KRElementActorPC* who) { return who->mpRunningElement == nullptr; }},
      // The right click ends the laying; the trail's end takes the click.
      {{}, Ground(0, -30), Press::kRight},
      {{}, TrailEnd()}},
     132,
     When([](const Play&, KRElementActorPC*) {
         return KRPowderMark::mpPowderMark != nullptr && KRPowderMark::mpPowderMark->mbBurning != 0;
     }),
     300},
    // Level_03 again: Ysolde runs across the yard (her crossing brings the
    // outlaws out) to the ground south of the track before the water
    // tower, in the daylight, and flashes her mirror into the first
    // outlaw's eyes as he walks west towards her.
    {"Ysolde F4 dazzles an outlaw with her mirror", "Level_03", 8, kYsolde,
     {{{}, Map(1500, 1200), Press::kDouble, false,
       [](const Play&, KRElementActorPC* who) { return who->mpRunningElement == nullptr; }},
      {{}, Ground(0, 0), Press::kHover, false, OutlawWestOf(kOutlaw, 1950.0f)},
      {{kF4}, GuardAt(kOutlaw, KRfocusMirror), Press::kLong}}, 165,
     When([](const Play& play, KRElementActorPC*) { return play.Guard(kOutlaw)->mbDazzled != 0; }), 100},
    // Level_01: Pellam's rifle, flasks and healing.
    {"Pellam F1 then F2 fires his sniper rifle", "Level_01", 9, kPellam, {{{kF1, kF2}, Ground(120, 120)}}, 117,
     Spent([](const Play&, KRElementActorPC* who) { return float(As<KRPellam>(who).mswSniperCartridges); }), 200},
    {"Pellam F3 throws a gas flask", "Level_01", 9, kPellam, {{{kF3}, Ground(120, 60)}}, 162,
     Spent([](const Play&, KRElementActorPC* who) { return float(As<KRPellam>(who).mswFlasks); }), 200},
    {"Pellam F3 then F2 sends a gas balloon up", "Level_01", 9, kPellam, {{{kF3, kF2}, Ground(60, 60)}}, 164,
     Spent([](const Play&, KRElementActorPC* who) { return float(As<KRPellam>(who).mswFlasks); }), 200},
    // Level_02: Pellam, crawling, lets his scarecrow go where he lies. It
    // lies in the level with the animation its record never gave it, and
    // the level's ticks play it from then on.
    {"Pellam, crawling, F5 sets his scarecrow down", "Level_02", 12, kPellam, {{{kCrawl, kF5}, Ground(-40, 30)}}, 136,
     When([](const Play& play, KRElementActorPC* who) {
         return play.Lying(kScarecrow) != nullptr && who->mpRunningElement == nullptr && who->GetPosture() == 2;
     }),
     300},
    // Level_01 as a new player meets it: Pellam, its one character, is
    // selected from the start, so the level's first click, on the flask
    // supply, walks him there to pick it up. Then one click on his
    // scarecrow, lying beyond the rock, takes him round the rock to it.
    {"Pellam, alone in Level_01, picks up the flask supply at the level's first click", "Level_01", 13, kPellam,
     {{{}, ObjectOf(kFlaskSupply)}}, KRpointerCarry,
     Grown([](const Play&, KRElementActorPC* who) { return float(As<KRPellam>(who).mswFlasks); }), 600, false, true},
    {"Pellam walks from the flask supply round the rock to his scarecrow at one click", "Level_01", 13, kPellam,
     {{{}, ObjectOf(kScarecrow)}}, KRpointerCarry,
     When([](const Play& play, KRElementActorPC*) { return play.Lying(kScarecrow) == nullptr; }), 900},
};

// One run: its rows played one after the other through the frame hook.
class Runner {
public:
    // A moment after a press, at 25 frames a second: 0.3 s.
    static constexpr int kThenFrames = 8;

    Runner(Play& play, std::vector<const Row*> rows) : mPlay(play), mRows(std::move(rows)) {}

    static void Hook() { mpRunning->Frame(); }
    static Runner* mpRunning;

    std::vector<std::string> mFailures;
    int mFrame = 0;

private:
    enum class Phase { kStart, kCentre, kSelect, kKeys, kAim, kPress, kAfter, kWait, kDone };

    // A key or button goes down on one frame and up on the next, as a
    // player's finger does: events of one frame may reach the game as one
    // input record, in which a press and its release cancel out.
    void Tap(SDL_Scancode key) {
        PushEvent(KeyEvent(SDL_KEYDOWN, key));
        mUps.push_back(KeyEvent(SDL_KEYUP, key));
    }
    void Button(Uint8 button, bool release = true) {
        PushEvent(ButtonEvent(SDL_MOUSEBUTTONDOWN, button));
        if (release) mUps.push_back(ButtonEvent(SDL_MOUSEBUTTONUP, button));
    }
    bool Playing() const {
        const KRDialogue* d = KRDialogue::mpDialogue;
        return mPlay.engine->mbUserLocked == 0 && !(d != nullptr && (d->mbPlaying || d->muwStartCountdown != 0));
    }
    void MoveTo(const QLGeoPoint2D& screen) {
        const QLGeoPoint2D now = QLThreadedInput::mpointPosition;
        PushEvent(MotionEvent(static_cast<int>(std::lround(screen.x - now.x)),
                              static_cast<int>(std::lround(screen.y - now.y))));
    }
    void Scroll(SDL_Scancode key, bool down) {
        const auto held = std::find(mHeld.begin(), mHeld.end(), key);
        if (down == (held != mHeld.end())) return;
        PushEvent(KeyEvent(down ? SDL_KEYDOWN : SDL_KEYUP, key));
        if (down)
            mHeld.push_back(key);
        else
            mHeld.erase(held);
    }
    void Fail(const std::string& why) {
        std::ostringstream out;
        out << mRows[mRow]->skill << ": " << why << " (the pointer at the click " << mPointer << ", the skill armed "
            << mArmed << ")";
        if (mRows[mRow]->effect.seen) out << "; seen:" << mRows[mRow]->effect.seen();
        mFailures.push_back(out.str());
        NextRow();
    }
    // The effect came: with the pointer the skill shows where it acts.
    void Passed(const Row& row) {
        if (row.pointer != 0 && mPointer != row.pointer) {
            Fail("acts, but the pointer showed " + std::to_string(mPointer) + ", not " + std::to_string(row.pointer));
            return;
        }
        mPassed.push_back(row.effect.seen ? std::string(row.skill) + "; seen:" + row.effect.seen() : row.skill);
        NextRow();
    }
    void NextRow() {
        for (SDL_Scancode key : std::vector<SDL_Scancode>(mHeld)) Scroll(key, false);
        // A right click puts the skill down before the next row.
        if (!mRows[mRow]->goesOn) Button(SDL_BUTTON_RIGHT);
        ++mRow;
        mAct = 0;
        Go(mRow < mRows.size() ? Phase::kSelect : Phase::kDone);
    }
    void Go(Phase phase) {
        mPhase = phase;
        mWaited = mScrolled = 0;
    }

    void Frame() {
        ++mFrame;
        ++mWaited;
        for (const SDL_Event& up : mUps) PushEvent(up);
        mUps.clear();
        switch (mPhase) {
            case Phase::kDone:
                if (mWaited > 2) zarsdlfw_quit = 1;
                return;
            case Phase::kStart: {
                // The intro's lines are skipped as a player skips them.
                const KRDialogue* d = KRDialogue::mpDialogue;
                if (d != nullptr && d->mbPlaying && mWaited % 8 == 0) Tap(SDL_SCANCODE_SPACE);
                if (Playing()) {
                    Go(Phase::kCentre);
                } else if (mWaited > 1500) {
                    mFailures.push_back("the level never handed over to the player");
                    Go(Phase::kDone);
                }
                return;
            }
            case Phase::kCentre:
                // The mouse comes back a few frames after the intro.
                if (mWaited < 4) return;
                MoveTo(QLGeoPoint2D(512.0f, 340.0f));
                Go(Phase::kSelect);
                return;
            default: break;
        }
        const Row& row = *mRows[mRow];
        const Act& act = row.acts[mAct];
        KRElementActorPC* who = mPlay.Character(row.who);
        if (who == nullptr) {
            Fail("the character is not in the level");
            return;
        }
        switch (mPhase) {
            case Phase::kSelect:
                if (mWaited < 3) return;
                if (!row.selected) Tap(row.who);
                mKey = 0;
                Go(Phase::kKeys);
                return;
            case Phase::kKeys:
                // Each key's change settles first (lying down takes a moment).
                if (mWaited < 3 || (who->mpRunningElement != nullptr && mWaited < 80)) return;
                if (mKey < act.keys.size()) {
                    Tap(act.keys[mKey++]);
                    mWaited = 0;
                    return;
                }
                Go(Phase::kAim);
                return;
            case Phase::kAim: {
                const std::optional<QLGeoPoint2D> aim = act.target(mPlay, who);
                if (!aim) {
                    if (mWaited > 200) Fail("no target to aim at");
                    return;
                }
                const QLGeoPoint2D at = act.screen ? *aim : mPlay.Screen(*aim);
                // Off the screen, or under the display's bar: the view
                // scrolls with the arrows.
                const bool map = !act.screen;
                const bool left = map && at.x < 40.0f, right = map && at.x > 984.0f, up = map && at.y < 40.0f,
                           down = map && at.y > 700.0f;
                Scroll(SDL_SCANCODE_LEFT, left);
                Scroll(SDL_SCANCODE_RIGHT, right);
                Scroll(SDL_SCANCODE_UP, up);
                Scroll(SDL_SCANCODE_DOWN, down);
                if (left || right || up || down) {
                    if (mWaited > 400) Fail("the view never reached the target");
                    mScrolled = mWaited;
                    return;
                }
                const QLGeoPoint2D cursor = QLThreadedInput::mpointPosition;
                if (std::fabs(cursor.x - at.x) > 1.0f || std::fabs(cursor.y - at.y) > 1.0f) {
                    // Counted from the arrows' stop: a target left near the
                    // screen's edge scrolls the view on under the pointer.
                    if (mWaited - mScrolled > 60)
                        Fail("the pointer does not reach the target");
                    else
                        MoveTo(at);
                    return;
                }
                Go(Phase::kPress);
                return;
            }
            case Phase::kPress:
                // A frame for the pointer to show what the click will do.
                if (mWaited < 2) return;
                mPointer = mPlay.engine->muwMousePointer;
                mArmed = mPlay.engine->muwCurrentAction;
                if (mAct + 1 == row.acts.size() && row.effect.measure) mBefore = row.effect.measure(mPlay, who);
                if (act.press == Press::kRight)
                    Button(SDL_BUTTON_RIGHT);
                else if (act.press != Press::kHover)
                    Button(SDL_BUTTON_LEFT, act.press != Press::kLong);
                Go(Phase::kAfter);
                return;
            case Phase::kAfter:
                if (act.then && mWaited == kThenFrames)
                    if (const std::optional<QLGeoPoint2D> then = act.then(mPlay, who)) MoveTo(mPlay.Screen(*then));
                // The press's second half: the second click, the release.
                if (act.press == Press::kDouble && mWaited == 2) Button(SDL_BUTTON_LEFT);
                // Later than a double click's delay: a second click of its own.
                if (act.press == Press::kTwice && mWaited == 25) Button(SDL_BUTTON_LEFT);
                if (act.press == Press::kLong && mWaited == 12) PushEvent(ButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT));
                if (mAct + 1 == row.acts.size() && row.effect.holds(mPlay, who, mBefore)) {
                    Passed(row);
                    return;
                }
                if (mWaited < (act.press == Press::kTwice ? 26 : 12)) return;
                if (mAct + 1 < row.acts.size()) {
                    if (act.done && !act.done(mPlay, who)) {
                        if (mWaited > 800) Fail("a step before the last never ended");
                        return;
                    }
                    ++mAct;
                    mKey = 0;
                    Go(Phase::kKeys);
                    return;
                }
                Go(Phase::kWait);
                [[fallthrough]];
            case Phase::kWait:
                if (row.effect.holds(mPlay, who, mBefore)) {
                    Passed(row);
                } else if (mWaited > row.frames) {
                    Fail("no effect within " + std::to_string(row.frames) + " frames");
                }
                return;
            default: return;
        }
    }

    Play& mPlay;
    std::vector<const Row*> mRows;
    size_t mRow = 0, mAct = 0, mKey = 0;
    Phase mPhase = Phase::kStart;
    int mWaited = 0;
    int mScrolled = 0;  // mWaited when the arrows last scrolled the view
    uint16_t mPointer = 0, mArmed = 0;
    float mBefore = 0.0f;
    std::vector<SDL_Scancode> mHeld;
    std::vector<SDL_Event> mUps;

public:
    std::vector<std::string> mPassed;
    // The rows the run never came to: the level ended before them.
    std::vector<std::string> Unplayed() const {
        std::vector<std::string> left;
        for (size_t i = mPhase == Phase::kDone ? mRows.size() : mRow; i < mRows.size(); ++i)
            left.push_back(mRows[i]->skill);
        return left;
    }
};
Runner* Runner::mpRunning = nullptr;

int RunCount() {
    int runs = 0;
    for (const Row& row : kRows) runs = std::max(runs, row.run + 1);
    return runs;
}

class SkillsPlayedTest : public KRGameTest, public testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        KRGameTest::SetUp();
        mFactor = vardello_mouse_factor;
        vardello_mouse_factor = 1.0f;
        mLockstep.emplace();
    }
    void TearDown() override {
        zarsdlfw_frame_hook = nullptr;
        Runner::mpRunning = nullptr;
        mLockstep.reset();
        vardello_mouse_factor = mFactor;
        KRGameTest::TearDown();
    }
    float mFactor = 1.0f;
    std::optional<PlayedLockstep> mLockstep;
};

TEST_P(SkillsPlayedTest, EachSkillActs) {
    std::vector<const Row*> rows;
    for (const Row& row : kRows)
        if (row.run == GetParam()) rows.push_back(&row);
    ASSERT_FALSE(rows.empty());
    KRGame& game = Game(rows.front()->level);
    ASSERT_TRUE(game.mbLevelLoaded) << testing::PrintToString(mLog.Lines());
    Play play;
    play.game = &game;
    play.engine = game.mpEngine;
    for (KRElement* element : play.engine->marrayElements)
        if (auto* guard = dynamic_cast<KRElementActorNPCVillain*>(element)) play.guards.push_back(guard);
    std::sort(play.guards.begin(), play.guards.end(),
              [](const KRElement* a, const KRElement* b) { return a->mulCreationID < b->mulCreationID; });
    Runner runner(play, rows);
    Runner::mpRunning = &runner;
    zarsdlfw_frame_hook = Runner::Hook;
    PlayedTimeLimit limit(120);
    game.GameLoop();
    EXPECT_FALSE(limit.Cancel()) << "the run did not end";
    zarsdlfw_frame_hook = nullptr;
    zarsdlfw_quit = 0;
    for (const std::string& skill : runner.mPassed) std::printf("  acts: %s\n", skill.c_str());
    for (const std::string& failure : runner.mFailures) ADD_FAILURE() << failure;
    for (const std::string& skill : runner.Unplayed()) ADD_FAILURE() << skill << ": not played, the level ended first";
    // Each row the skills played on a figure or an object was in its
    // sprite, for the way it faced.
    for (const char* missing : {"non-existing animation", "has no row for direction"})
        EXPECT_EQ(mLog.Count(missing), 0u) << mLog.First(missing);
}

INSTANTIATE_TEST_SUITE_P(Runs, SkillsPlayedTest, testing::Range(0, RunCount()));

}  // namespace
