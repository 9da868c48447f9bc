// Thrown objects kept in a save and read back as a player reads them,
// through the whole game (PlayedGameTest.h) in lockstep: Lirae's lumina
// lying on the railway yard's track when the quick-load key reads the quick
// save back, while the evening train runs, then a second throw; a lumina
// thrown at the passing train, broken on the engine or lying on the rails
// under it; and a quick save whose thrown flask's record is damaged, refused
// without costing the level's other reads.
#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "LevelReferences.h"
#include "PlayedGameTest.h"
#include "PlayedLevelInput.h"
#include "SavedGameDamage.h"
#include "game/characters/KRElementActorPC.h"
#include "game/level/KREngine.h"
#include "game/objects/KRElementMobile.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRElementProjectile.h"
#include "game/session/KRGame.h"
#include "game/session/KRSavedGameWatch.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSectorRailroad.h"
#include "game/sprite/KRSprite.h"
#include "script/VMHandleRegistry.h"

namespace thrown_reads {

using namespace played;

// Lirae's lumina and Pellam's flask: their skill buttons.
constexpr uint16_t kLuminaSkill = 2;
constexpr uint16_t kFlaskSkill = 2;

// The objects made in play, from a template, in the level's elements.
std::vector<const KRElementObject*> MadeObjects() {
    std::vector<const KRElementObject*> made;
    for (const KRElement* element : KREngine::mpEngine->marrayElements)
        if (const auto* object = dynamic_cast<const KRElementObject*>(element))
            if (object->mpTemplate != nullptr) made.push_back(object);
    return made;
}

// What the railway tracks list as standing on them.
std::vector<const KRElement*> OnTheTracks() {
    std::vector<const KRElement*> occupants;
    const KRFastFindGrid* grid = KREngine::mpEngine->mpFastFindGrid;
    if (grid == nullptr) return occupants;
    for (const KRSector* sector : grid->mArraySectors)
        if (const auto* track = dynamic_cast<const KRSectorRailroad*>(sector))
            for (const KRElement* element : track->mlistOccupants) occupants.push_back(element);
    return occupants;
}

// The creation number of a made object lying on a track, else 0.
uint32_t MadeLyingOnTheTrack() {
    if (ThrownInFlight()) return 0;
    const std::vector<const KRElement*> occupants = OnTheTracks();
    for (const KRElementObject* object : MadeObjects())
        for (const KRElement* occupant : occupants)
            if (occupant == object) return object->mulCreationID;
    return 0;
}

std::vector<std::string> Gone() {
    std::vector<std::string> gone;
    for (const std::string& line : LevelReferences(*KREngine::mpEngine))
        if (line.ends_with(": gone")) gone.push_back(line);
    return gone;
}

// The evening train: the vehicle on the main track.
const KRElementMobile* Train() {
    for (const KRElementMobile* mobile : KREngine::mpEngine->marrayMobiles)
        if (mobile != nullptr && mobile->mpRailroadSector != nullptr) return mobile;
    return nullptr;
}

// Each made object's script handle names it, by its own number.
std::vector<std::string> HandlesAmiss() {
    std::vector<std::string> amiss;
    for (const KRElementObject* object : MadeObjects()) {
        const uint32_t handle = VMHandleRegistry::MakeHandle(VMhandleKind::Element, object->mulCreationID);
        if (VMHandleRegistry::Resolve(handle, VMhandleKind::Element) != object ||
            VMHandleRegistry::GetHandle(VMhandleKind::Element, object) != handle)
            amiss.push_back("object " + std::to_string(object->mulCreationID));
    }
    return amiss;
}

// What `qlksave dump` prints of a save read into its level, and what it
// says on its error stream.
std::string Dumped(const std::string& save) {
    const std::string command =
        std::string(VARDELLO_QLKSAVE) + " dump '" + save + "' '" + VARDELLO_DEMO_DATA + "' 2>&1";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;) out.append(buffer, n);
        if (pclose(pipe) != 0) out += "\n(the tool failed)";
    }
    return out;
}

// A quick-save or quick-load key, pressed and let go.
std::vector<Step> SlotKey(const std::string& what, uint16_t slot, std::function<void()> before = {}) {
    return {AfterFrames(what, 3,
                        [slot, before = std::move(before)] {
                            if (before) before();
                            PushEvent(KeyDown(KeyOfSlot(slot)));
                        }),
            AfterFrames(what + ": let go", 2, [slot] { PushEvent(KeyEvent(SDL_KEYUP, KeyOfSlot(slot))); })};
}

// The character's skill thrown at a map point.
std::vector<Step> Throw(const std::string& what, QLWidgetRadioButton<KRUIRendererCustom> KRGame::*portrait,
                        uint16_t skill, std::function<QLGeoPoint2D()> where) {
    return {AfterFrames(what + ": the portrait", 3, [portrait] { Select(portrait); }),
            AfterFrames(what + ": the skill's key", 3, [skill] { PushEvent(KeyDown(SkillKey(skill))); }),
            AfterFrames(what + ": let go", 1, [skill] { PushEvent(KeyEvent(SDL_KEYUP, SkillKey(skill))); }),
            AfterFrames(what + ": the aim", 5, [where] { AimAt(where()); }),
            AfterFrames(what + ": a click", 10, LeftClick)};
}

class ThrownReadsPlayedTest : public PlayedGameTest {
protected:
    // The level as it ships as the full game's one episode, its intro over.
    std::vector<Step> Start(const std::string& level) {
        Campaign(1, {{level, "e.bik", Episode::kDemoLevel}});
        Profile(1, 0, 0);
        std::vector<Step> steps = PlayFromMainMenu();
        steps.push_back(Until("the intro ends", 3000, [] { return PlayerHasControl(true); }));
        return steps;
    }
};

// In the railway yard, Lirae's lumina lands on the main track, where the
// track keeps it among what stands on it; quick saved and quick loaded,
// the track names the lumina the read made, the train runs on past it and
// nothing the level holds names what the read deleted. The save tool lists
// the lumina among what the track holds in the quick save, and where the
// vehicles on rails stand and the lumina lies. A second lumina
// thrown after the read takes a number and a script handle of its own, and
// each object's handle names that object.
TEST_F(ThrownReadsPlayedTest, ALuminaOnTheTrackOutlivesAQuickLoad) {
    struct Seen {
        uint32_t lying = 0;  // the lumina on the track, by number
        size_t madeBeforeRead = 0;
        bool read = false;
        bool onTrackAfterRead = false;
        std::vector<std::string> goneAfterRead, goneLater;
        QLGeoPoint2D trainAtRead;
        bool trainMoved = false;
        size_t madeAtEnd = 0;
        std::vector<std::string> handlesAmiss;
    };
    auto seen = std::make_shared<Seen>();
    std::vector<Step> steps = Start("Level_03");
    // On the main track (along y 1100), below Lirae.
    Append(steps, Throw("a lumina onto the track", &KRGame::mradioLirae, kLuminaSkill, [] {
               const QLGeoPoint2D lirae = KREngine::mpEngine->mpLirae->mpSprite->mPositionMap;
               return QLGeoPoint2D(lirae.x + 30.0f, 1100.0f);
           }));
    steps.push_back(Until("lying on the track", 400, [] { return MadeLyingOnTheTrack() != 0; }, [seen] {
        seen->lying = MadeLyingOnTheTrack();
        seen->madeBeforeRead = MadeObjects().size();
    }));
    Append(steps, SlotKey("the quick-save key", kQuickSaveSlot));
    Append(steps, SlotKey("the quick-load key", kQuickLoadSlot));
    steps.push_back(AfterFrames("read", 2, [seen] {
        seen->read = true;
        for (const KRElement* occupant : OnTheTracks())
            for (const KRElementObject* object : MadeObjects())
                if (occupant == object && object->mulCreationID == seen->lying) seen->onTrackAfterRead = true;
        seen->goneAfterRead = Gone();
        if (const KRElementMobile* train = Train()) seen->trainAtRead = train->mpSprite->mPositionMap;
    }));
    // Long enough for the train to set out, or run on, past the lumina.
    steps.push_back(Until("the train runs on", 600, [seen] {
        const KRElementMobile* train = Train();
        return train != nullptr && (train->mpSprite->mPositionMap.x != seen->trainAtRead.x ||
                                    train->mpSprite->mPositionMap.y != seen->trainAtRead.y);
    }, [seen] { seen->trainMoved = true; }));
    steps.push_back(AfterFrames("later", 200, [seen] { seen->goneLater = Gone(); }));
    // A second lumina, beside Lirae.
    Append(steps, Throw("a second lumina", &KRGame::mradioLirae, kLuminaSkill, [] {
               const QLGeoPoint2D lirae = KREngine::mpEngine->mpLirae->mpSprite->mPositionMap;
               return QLGeoPoint2D(lirae.x + 120.0f, lirae.y + 20.0f);
           }));
    steps.push_back(Until("made", 300, [seen] { return MadeObjects().size() > seen->madeBeforeRead; }, [seen] {
        seen->madeAtEnd = MadeObjects().size();
        seen->handlesAmiss = HandlesAmiss();
    }));
    LeaveTheGame(steps);
    // Where the quick load put the vehicles on rails and the objects made in
    // play, as the read ends: where the quick save has them.
    static std::vector<std::string> placed;
    placed.clear();
    KRSavedGameWatch::mpfnReadEnded = [](KREngine& engine, const std::string& path, bool whole) {
        if (!whole || !path.ends_with("quicksave")) return;
        placed.clear();
        char line[160];
        for (const KRElementMobile* mobile : engine.marrayMobiles) {
            if (mobile == nullptr || mobile->mpRailroadSector == nullptr) continue;
            std::snprintf(line, sizeof line, "vehicle on rails: element %u at %.0f,%.0f\n", mobile->mulCreationID,
                          static_cast<double>(mobile->mpSprite->mPositionMap.x),
                          static_cast<double>(mobile->mpSprite->mPositionMap.y));
            placed.push_back(line);
        }
        for (const KRElementObject* object : MadeObjects()) {
            std::snprintf(line, sizeof line, "made in play: element %u (kind %u) at %.0f,%.0f\n",
                          object->mulCreationID, static_cast<unsigned>(object->muwKind),
                          static_cast<double>(object->GetMapPoint().x), static_cast<double>(object->GetMapPoint().y));
            placed.push_back(line);
        }
    };
    Run(1, std::move(steps), 240);
    KRSavedGameWatch::mpfnReadEnded = nullptr;

    ASSERT_NE(seen->lying, 0u) << "no lumina came to lie on the track";
    ASSERT_TRUE(seen->read);
    EXPECT_TRUE(seen->onTrackAfterRead) << "the track names the lumina the read made";
    EXPECT_EQ(seen->goneAfterRead, std::vector<std::string>{});
    EXPECT_TRUE(seen->trainMoved) << "the train runs on";
    EXPECT_EQ(seen->goneLater, std::vector<std::string>{});
    EXPECT_EQ(seen->madeAtEnd, seen->madeBeforeRead + 1) << "the second lumina";
    EXPECT_EQ(seen->handlesAmiss, std::vector<std::string>{});
    EXPECT_EQ(mLog.Count("registered twice"), 0u) << mLog.First("registered twice");
    // The lumina is made from the level's template of kind 0x110E.
    const std::string listed = Dumped(mPrefPath + "Profile_00_quicksave");
    EXPECT_NE(listed.find("on the track: element " + std::to_string(seen->lying) + " (kind " +
                          std::to_string(0x110E) + ")\n"),
              std::string::npos)
        << listed;
    // Where the train stood and the lumina lay, for the soak to throw when
    // the train is clear of its aim and to say what a save held.
    ASSERT_EQ(placed.size(), 3u) << "the train, the gun wagon and the lumina";
    for (const std::string& line : placed) EXPECT_NE(listed.find(line), std::string::npos) << line << listed;
}

// Where the save tool says the quick save puts a made object, in whole
// units; false when it does not list the object.
bool SavedPlace(const std::string& listed, uint32_t element, QLGeoPoint2D& place) {
    const std::string line = "made in play: element " + std::to_string(element) + " (kind ";
    const size_t at = listed.find(line);
    unsigned kind = 0;
    float x = 0.0f, y = 0.0f;
    if (at == std::string::npos || std::sscanf(listed.c_str() + at + line.size(), "%u) at %f,%f", &kind, &x, &y) != 3)
        return false;
    place = QLGeoPoint2D(x, y);
    return true;
}

// Lirae's lumina thrown onto the main track as the evening train passes its
// aim: its flight, computed as she lets go, meets the engine where the
// engine stands then. With the engine's front past the aim the flask breaks
// on the engine's side, in the air, its flash drawn on the engine, and the
// track does not hold it; with the engine short of the aim the flask flies
// on and lands on the rails under it, and the track holds it. Either way
// the quick save puts it where it broke, the save tool says the same, and
// the quick load reads it back there, at the same height and level, held by
// the track as before. On every frame from the break until well after the
// read, the flash is drawn where the save puts it, held by the track while
// drawn on the rails and never when broken in the air, and once the flash
// has played nothing of the lumina is drawn.
TEST_F(ThrownReadsPlayedTest, ALuminaThrownAtThePassingEngine) {
    struct Case {
        const char* name;
        float engineAhead;  // the engine's front past the aim at the click
        bool onTheRails;
    };
    const Case kCases[] = {
        {"the engine's front past the aim: it breaks on the engine", 40.0f, false},
        {"the engine short of the aim: it lands under the engine", -20.0f, true},
    };
    // The lumina as a frame left it.
    struct Sight {
        int frame;
        bool afterRead;
        bool drawn;  // in play: the level's draw draws it
        uint32_t animation;
        QLGeoPoint2D corner;  // the drawn frame's top-left corner on the map
        QLGeoVector2D offset, hotSpot;
        bool held;
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        mScript = Script();
        mLog.Clear();
        // Each case plays the level's intro again: the skip the first
        // one saved would start the level with the train further on.
        for (const auto& file : std::filesystem::directory_iterator(mPrefPath)) std::filesystem::remove(file.path());
        struct Seen {
            QLGeoPoint2D aim;
            uint32_t lumina = 0;
            float height = -1.0f, heightAfterRead = -1.0f;
            uint16_t level = 0, levelAfterRead = 0;
            QLGeoPoint2D place, placeAfterRead;
            bool held = false, heldAfterRead = false, read = false;
            bool flashOnTheEngine = false;
            bool watching = true;
            size_t logAtLoad = SIZE_MAX;
            std::vector<Sight> sights;
        };
        auto seen = std::make_shared<Seen>();
        // The lumina made in play, and whether a track holds it.
        auto lumina = [] { return MadeObjects().empty() ? nullptr : MadeObjects().front(); };
        auto held = [](const KRElement* element) {
            const std::vector<const KRElement*> occupants = OnTheTracks();
            return std::find(occupants.begin(), occupants.end(), element) != occupants.end();
        };
        // Every frame from the break until the watch ends: what the draw
        // took for the lumina.
        mScript.watch = [this, seen, lumina, held](const Frame& f) {
            if (!f.inLevel || !seen->watching || KREngine::mpEngine == nullptr) return;
            const auto* thrown = dynamic_cast<const KRElementProjectile*>(lumina());
            if (thrown == nullptr || thrown->muwFlightCounter != 0) return;
            bool afterRead = false;
            for (size_t i = seen->logAtLoad; i < mLog.Lines().size(); ++i)
                afterRead = afterRead || mLog.Lines()[i].find("was read whole.") != std::string::npos;
            const KRSprite& sprite = *thrown->mpSprite;
            seen->sights.push_back({f.levelFrames, afterRead, thrown->mbInPlay != 0,
                                    static_cast<uint32_t>(thrown->meAnimation), sprite.mboxScreen.GetMin(),
                                    sprite.GetOffset(sprite.muwRow, sprite.muwFrame), sprite.mHotSpot,
                                    held(thrown)});
        };
        std::vector<Step> steps = Start("Level_03");
        // On the main track (along y 1100), below Lirae; the click waits
        // for the engine.
        Append(steps, Throw("a lumina at the train", &KRGame::mradioLirae, kLuminaSkill, [seen] {
                   const QLGeoPoint2D lirae = KREngine::mpEngine->mpLirae->mpSprite->mPositionMap;
                   seen->aim = QLGeoPoint2D(lirae.x + 30.0f, 1100.0f);
                   return seen->aim;
               }));
        steps.back() = Until("the engine at the aim", 3000, [seen, &c] {
            const KRElementMobile* train = Train();
            return train != nullptr && train->GetFrontPoint().x >= seen->aim.x + c.engineAhead;
        }, LeftClick);
        steps.push_back(Until("broken", 400, [lumina] {
            const auto* thrown = dynamic_cast<const KRElementProjectile*>(lumina());
            return thrown != nullptr && thrown->muwFlightCounter == 0;
        }, [seen, lumina, held] {
            const KRElementObject* thrown = lumina();
            if (thrown == nullptr) return;
            const KRSprite& sprite = *thrown->mpSprite;
            seen->lumina = thrown->mulCreationID;
            seen->height = sprite.mPosition3D.z;
            seen->level = sprite.muwLevel;
            seen->place = sprite.mPositionMap;
            seen->held = held(thrown);
            const KRElementMobile* train = Train();
            seen->flashOnTheEngine = train != nullptr && !train->marrayParts.IsEmpty() &&
                                     sprite.mboxScreen.IsIntersecting(train->marrayParts[0]->mpSprite->mboxScreen);
        }));
        Append(steps, SlotKey("the quick-save key", kQuickSaveSlot));
        Append(steps, SlotKey("the quick-load key", kQuickLoadSlot, [this, seen] { seen->logAtLoad = mLog.Size(); }));
        steps.push_back(AfterFrames("read", 2, [seen, held] {
            for (const KRElementObject* object : MadeObjects())
                if (object->mulCreationID == seen->lumina) {
                    seen->read = true;
                    seen->placeAfterRead = object->mpSprite->mPositionMap;
                    seen->heldAfterRead = held(object);
                    seen->heightAfterRead = object->mpSprite->mPosition3D.z;
                    seen->levelAfterRead = object->mpSprite->muwLevel;
                }
        }));
        // Long after the flash the read brought back has played.
        steps.push_back(AfterFrames("the flash long over", 60, [seen] { seen->watching = false; }));
        LeaveTheGame(steps);
        Run(1, std::move(steps), 240);

        ASSERT_NE(seen->lumina, 0u) << "no lumina was thrown";
        // Lying on the rails is lying on the ground there; broken on the
        // engine's side it is up in the air, its flash on the engine.
        EXPECT_EQ(seen->height == 0.0f, c.onTheRails) << "height " << seen->height;
        EXPECT_EQ(seen->level == 0, c.onTheRails) << "level " << seen->level;
        if (!c.onTheRails) {
            EXPECT_TRUE(seen->flashOnTheEngine);
        }
        EXPECT_EQ(seen->held, c.onTheRails) << "the track holds it exactly when it lies on the rails";
        char line[96];
        std::snprintf(line, sizeof line, "made in play: element %u (kind %u) at %.0f,%.0f\n", seen->lumina, 0x110Eu,
                      static_cast<double>(seen->place.x), static_cast<double>(seen->place.y));
        const std::string listed = Dumped(mPrefPath + "Profile_00_quicksave");
        EXPECT_NE(listed.find(line), std::string::npos) << "the save puts it where it broke: " << line << listed;
        EXPECT_EQ(listed.find("on the track: element " + std::to_string(seen->lumina) + " ") != std::string::npos,
                  c.onTheRails)
            << listed;
        ASSERT_TRUE(seen->read) << "the quick load made it again";
        EXPECT_EQ(seen->placeAfterRead.x, seen->place.x);
        EXPECT_EQ(seen->placeAfterRead.y, seen->place.y);
        EXPECT_EQ(seen->heightAfterRead, seen->height);
        EXPECT_EQ(seen->levelAfterRead, seen->level);
        EXPECT_EQ(seen->heldAfterRead, c.onTheRails);

        // What the frames drew. The save tool gives whole units, so the
        // corner the game would draw from the saved place may differ by
        // one from the drawn one; a flash drawn on the ground under where
        // it broke in the air would be tens of units off. The track holds
        // the lumina while its flash is drawn on the rails, never one
        // broken in the air; what it holds once the flash has played is
        // not drawn.
        QLGeoPoint2D saved;
        ASSERT_TRUE(SavedPlace(listed, seen->lumina, saved)) << listed;
        struct Fault {
            int first, last;  // the frames it held on, one after another
            std::string what;
        };
        std::vector<Fault> faults;
        const auto tell = [&faults](const Sight& sight, const std::string& what) {
            if (!faults.empty() && faults.back().what == what)
                faults.back().last = sight.frame;
            else
                faults.push_back({sight.frame, sight.frame, what});
        };
        bool spent[2] = {false, false};  // before the read, after it
        bool drawnAfterRead = false;
        char text[160];
        for (const Sight& sight : seen->sights) {
            bool& over = spent[sight.afterRead ? 1 : 0];
            drawnAfterRead = drawnAfterRead || (sight.afterRead && sight.drawn);
            if (sight.held != c.onTheRails && (sight.drawn || sight.held))
                tell(sight, std::string(sight.held ? "held by the track" : "drawn, not held by the track") +
                                (sight.afterRead ? " after the read" : ""));
            if (!sight.drawn) {
                over = true;
                continue;
            }
            const QLGeoPoint2D expected(std::floor(saved.x - sight.hotSpot.x) + sight.offset.x,
                                        std::floor(saved.y - sight.hotSpot.y) + sight.offset.y);
            if (over || sight.animation != KRElementProjectile::kBurstAnimation ||
                std::fabs(sight.corner.x - expected.x) > 1.0f || std::fabs(sight.corner.y - expected.y) > 1.0f) {
                std::snprintf(text, sizeof text, "drawn%s%s, animation %u, corner %.0f,%.0f; from the save %.0f,%.0f",
                              over ? " after its flash" : "", sight.afterRead ? " after the read" : "",
                              sight.animation, static_cast<double>(sight.corner.x),
                              static_cast<double>(sight.corner.y), static_cast<double>(expected.x),
                              static_cast<double>(expected.y));
                tell(sight, text);
            }
        }
        std::vector<std::string> amiss;
        for (const Fault& fault : faults)
            amiss.push_back("frames " + std::to_string(fault.first) + "-" + std::to_string(fault.last) + ": " +
                            fault.what);
        EXPECT_EQ(amiss, std::vector<std::string>{});
        ASSERT_FALSE(seen->sights.empty());
        EXPECT_TRUE(seen->sights.front().drawn) << "the flash is drawn as it breaks";
        EXPECT_TRUE(drawnAfterRead) << "saved in its flash, the read plays the flash on";
        EXPECT_TRUE(seen->sights.back().afterRead && !seen->sights.back().drawn)
            << "nothing is drawn once the flash has played";
    }
}

// A damage to the thrown flask's own record in a quick save: what is
// written over the four bytes at `field` from its template reference, and
// the reason the read gives, which the flask's number completes.
struct Damage {
    const char* name;
    uint64_t field;
    uint32_t (*change)(uint32_t value);
    std::string (*reason)(uint32_t flask);
};

const Damage kDamages[] = {
    // One bit: the reference names no element.
    {"the template reference names no element", 0, [](uint32_t value) { return value | 0x100000u; },
     [](uint32_t flask) { return "created element " + std::to_string(flask) + ": its record names no template"; }},
    // The record's marker, the last two of the four bytes at 22: its high
    // byte changed.
    {"the record's marker shifted", 22, [](uint32_t value) { return value ^ 0x01000000u; },
     [](uint32_t flask) { return "object " + std::to_string(flask) + ", offset"; }},
};

// In the farmyard, Pellam's flask thrown and landed, then quick saved; the
// quick save damaged in the flask's own record: the quick-load key refuses
// it, the restart point takes its place whole and the level goes on;
// "Restart" starts the level again, and a new quick save made then reads
// whole.
TEST_F(ThrownReadsPlayedTest, ADamagedThrownObjectCostsOnlyItsSave) {
    for (const Damage& damage : kDamages) {
        SCOPED_TRACE(damage.name);
        mScript = Script();
        mLog.Clear();
        struct Seen {
            uint64_t damagedAt = 0;
            uint32_t flask = 0;
            size_t logAtDamagedLoad = 0, logAfterBox = 0;
            bool boxAfterDamage = false;
            std::string levelAfterBox;
            bool restarted = false;
            size_t logAtLastLoad = 0;
            int boxesAtLastLoad = 0;
            bool lastReadWhole = false;
            size_t madeAfterLastLoad = 0;
        };
        auto seen = std::make_shared<Seen>();
        std::vector<Step> steps = Start("Level_01");
        Append(steps, Throw("a flask", &KRGame::mradioPellam, kFlaskSkill, [] {
                   const QLGeoPoint2D pellam = KREngine::mpEngine->mpPellam->mpSprite->mPositionMap;
                   return QLGeoPoint2D(pellam.x + 110.0f, pellam.y + 40.0f);
               }));
        steps.push_back(Until("landed", 400, [] { return !MadeObjects().empty() && !ThrownInFlight(); }));
        Append(steps, SlotKey("the quick-save key", kQuickSaveSlot));
        steps.push_back(AfterFrames("saved: damaged", 3, [seen, &damage] {
            Bytes save;
            if (MadeObjects().empty() || !ReadFileBytes(QuickSavePath(), save)) return;

            const KRElementObject& flask = *MadeObjects().front();
            const uint64_t at = MadeObjectTemplateReference(save, flask.muwKind, flask.mulCreationID,
                                                            flask.mpTemplate->mulCreationID);
            if (at == 0) return;
            const uint64_t field = at + damage.field;
            uint32_t value = static_cast<uint32_t>(save[field]) | static_cast<uint32_t>(save[field + 1]) << 8 |
                             static_cast<uint32_t>(save[field + 2]) << 16 |
                             static_cast<uint32_t>(save[field + 3]) << 24;
            value = damage.change(value);
            for (int i = 0; i < 4; ++i) save[field + i] = static_cast<uint8_t>(value >> (8 * i));
            if (WriteFileBytes(QuickSavePath(), save)) seen->damagedAt = field;
            seen->flask = flask.mulCreationID;
        }));
        Append(steps, SlotKey("the quick-load key", kQuickLoadSlot, [this, seen] { seen->logAtDamagedLoad = mLog.Size(); }));
        steps.push_back(OnScreen("the box", kConfirmation, [seen] {
            seen->boxAfterDamage = true;
            CloseTheBox();
        }));
        steps.push_back(AfterFrames("the level goes on", 20, [this, seen] {
            seen->levelAfterBox = KRGame::mpInstance != nullptr ? KRGame::mpInstance->mstrLevelName : "";
            seen->logAfterBox = mLog.Size();
        }));
        steps.push_back(AfterFrames("the menu key", 3, [] { PushKey(SDL_SCANCODE_ESCAPE); }));
        steps.push_back(ClickOn("restart", kGameMenu, kLevelRestart));
        steps.push_back(Until("the intro ends again", 3000, [] { return PlayerHasControl(true); },
                              [seen] { seen->restarted = true; }));
        Append(steps, SlotKey("a new quick save", kQuickSaveSlot));
        Append(steps, SlotKey("its quick load", kQuickLoadSlot, [this, seen] {
                   seen->logAtLastLoad = mLog.Size();
                   seen->boxesAtLastLoad = gPlayedScript->Now().boxes;
               }));
        steps.push_back(AfterFrames("read", 5, [this, seen] {
            for (size_t i = seen->logAtLastLoad; i < mLog.Lines().size(); ++i)
                if (mLog.Lines()[i].find("was read whole.") != std::string::npos) seen->lastReadWhole = true;
            seen->lastReadWhole = seen->lastReadWhole && gPlayedScript->Now().boxes == seen->boxesAtLastLoad;
            seen->madeAfterLastLoad = MadeObjects().size();
        }));
        LeaveTheGame(steps);
        Run(1, std::move(steps), 240);

        ASSERT_NE(seen->damagedAt, 0u) << "the flask's record in the quick save";
        EXPECT_TRUE(seen->boxAfterDamage) << "the damaged quick save is refused";
        // Refused for the damage done, the restart point read whole in its
        // place, and nothing sent back to the menus.
        const std::vector<std::string> since(
            mLog.Lines().begin() + static_cast<std::ptrdiff_t>(std::min(seen->logAtDamagedLoad, mLog.Lines().size())),
            mLog.Lines().begin() + static_cast<std::ptrdiff_t>(std::min(seen->logAfterBox, mLog.Lines().size())));
        const auto told = [&since](const std::string& part) {
            return std::count_if(since.begin(), since.end(),
                                 [&part](const std::string& line) { return line.find(part) != std::string::npos; });
        };
        EXPECT_GE(told(damage.reason(seen->flask)), 1) << testing::PrintToString(since);
        EXPECT_GE(told("was read whole."), 1) << testing::PrintToString(since);
        EXPECT_EQ(told("back to the menus"), 0) << testing::PrintToString(since);
        EXPECT_EQ(seen->levelAfterBox, "Level_01") << "the restart point takes its place, not the menus";
        EXPECT_TRUE(seen->restarted);
        EXPECT_TRUE(seen->lastReadWhole) << "a quick save made after it reads whole";
        EXPECT_EQ(seen->madeAfterLastLoad, 0u) << "restarted: nothing thrown since";
    }
}

}  // namespace thrown_reads
