// The saved game on a copy of the demo data ("Level_01"): the whole level
// written, played on and read back; damaged files refused without a
// half-read level going on; the display's part of the file alone.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "SavesInPrefsTest.h"
#include "LevelWriter.h"
#include "ProfileWriter.h"
#include "SavedGameDamage.h"
#include "TestBrainNPC.h"
#include "game/npc/KRElementActorNPCCivilian.h"
#include "game/villain/KRElementActorNPCVillain.h"
#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"
#include "game/characters/KRBrannock.h"
#include "game/characters/KRYsolde.h"
#include "game/characters/KRElementActorPC.h"
#include "game/characters/KRQuintaro.h"
#include "game/objects/KRElementObject.h"
#include "game/characters/KRTobin.h"
#include "game/objects/KRElementProjectile.h"
#include "game/objects/KRElementFXMasked.h"
#include "game/objects/KRElementMobile.h"
#include "game/level/KREngine.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRPatch.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/spatial/KRSightObstacle.h"
#include "game/level/KRMinimap.h"
#include "game/level/KRthunder.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "game/npc/KRStimulus.h"
#include "game/KRcommand.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceManager.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRpointTrajectory.h"
#include "game/scripting/KRScript.h"
#include "game/session/KRGame.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/sprite/KRGroundMark.h"
#include "game/sprite/KRSprite.h"
#include "platform/zarsdlfw.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/commands/KRGameInputTranslator.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/level/KRDialogue.h"
#include "game/session/KRCustomSaveGame.h"
#include "game/session/KRGameMenuInterface.h"
#include "game/session/KRPlayerProfile.h"
#include "game/session/KRPlayerProfileManager.h"
#include "game/session/KRQuickSaveGame.h"
#include "ui/input/QLKeyCodes.h"
#include "ui/input/QLThreadedInput.h"
#include "ui/input/QLUIMouse.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// An NPC of the test brain, standing in the level; it draws nothing.
class SavedNPC : public TestBrainNPC {
public:
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
};

// An element's own record at the current version, as the saved game
// writes it.
Bytes Section(KRElement& element) {
    const std::string path = KRGame::SaveFolder() + "section";
    EXPECT_TRUE(QLFile::WriteNamed(path, [&](QLFile& file) {
        file.mlVersion = 295;
        return element.Serialize(file);
    }));
    return ReadAll(path);
}

int64_t FixedNow() { return 5000; }
void NoSleep(int64_t) {}

class KREngineSavedGameTest : public SavesInPrefsTest {
protected:
    void SetUp() override {
        SavesInPrefsTest::SetUp();
        mClock = KRGame::mClock;
        KRGame::mClock = {FixedNow, NoSleep};
    }
    void TearDown() override {
        KRGame::mClock = mClock;
        SavesInPrefsTest::TearDown();
    }

    // Level_01 with a test NPC among its elements, Pellam selected and
    // walking off, the display showing him, the script globals set, a few
    // ticks played.
    KREngine& PlayLevel() {
        KRGame& game = Game("Level_01");
        EXPECT_TRUE(game.mbLevelLoaded) << testing::PrintToString(mLog.Lines());
        KREngine& engine = *game.mpEngine;
        EXPECT_NE(engine.mpPellam, nullptr);
        mNPC = AddNPC(engine);
        engine.StateSelectActor(2);
        game.muwSelection = 2;
        game.SelectAction(2, KRGame::TranslateActionIntoWidgetIndex(1));
        const QLGeoPoint2D start = engine.mpPellam->mpSprite->mPositionMap;
        engine.PerformGroupMove(mRecord, QLGeoPoint2D(start.x - 90.0f, start.y + 40.0f), 3);
        // Two of the test's own after those the level's script keeps, which
        // its periodic events read and write.
        mGlobals = engine.marrayScriptGlobals.Count();
        engine.marrayScriptGlobals.Resize(mGlobals + 2);
        engine.marrayScriptGlobals[mGlobals] = -7;
        engine.marrayScriptGlobals[mGlobals + 1] = 400;
        if (KRMinimap::mpMinimap != nullptr) KRMinimap::mpMinimap->mbOpen = true;
        for (int tick = 0; tick < 12; ++tick) engine.PerformHourglass();
        return engine;
    }

    std::string Path(const std::string& name) const { return KRGame::SaveFolder() + name; }
    // The file as the player finds it in the preferences folder, and as the
    // log names it.
    std::string InPrefs(const std::string& name) const { return Path(name).substr(zarsdlfw_get_pref_path().size()); }

    // The demo levels have no NPC yet: one is read from a level record
    // (Pellam's sprite, in the yard) and placed as the level's last element.
    static SavedNPC* AddNPC(KREngine& engine) {
        LevelWriter::NPC record;
        record.body.file = "pellam";
        record.body.profile = "pellam";
        record.body.x = 360;
        record.body.y = 250;
        record.body.sector = 0;
        record.body.direction = 4;
        const Bytes bytes = LevelWriter::NPCRecord(record);
        QLRecordReader reader(bytes.data(), bytes.size(), "test", "NPC");
        auto* npc = new SavedNPC;
        npc->mulType = KRelementTypeCivilian;
        EXPECT_EQ(npc->LoadStateFromFile(reader), static_cast<int>(bytes.size()));
        EXPECT_EQ(engine.mulLevelElementCount, static_cast<uint32_t>(engine.marrayElements.Count()));
        engine.marrayElements.InsertLast(npc);
        engine.mulLevelElementCount = static_cast<uint32_t>(engine.marrayElements.Count());
        npc->mpSprite->ComputePositionAll();
        npc->mpSprite->ComputeDisplayOrder(nullptr, true);
        return npc;
    }

    SavedNPC* mNPC = nullptr;
    int mGlobals = 0;
    KRrawInput mRecord{};
    KRGame::Clock mClock{};
};

// Saved, played on and read back, the level is as it was saved, and saving
// it again gives the same file but for the time stamp. Two loads of one
// save draw the same random numbers.
TEST_F(KREngineSavedGameTest, ALoadedLevelIsTheSavedOne) {
    KREngine& engine = PlayLevel();
    KRGame& game = *mGame;
    // No hint shown: no hint text is stored, and the one held stays.
    engine.mbHintShown = 0;
    engine.mstrHint = L"kept";
    engine.marrayRainTiles.InsertLast(3);
    // A camera waiter the sequences no longer hold is written as none.
    KRSequenceElement stale;
    engine.mpCameraWaiter = &stale;
    // A read grid recomputes its shadow zones at the next tick.
    engine.mpFastFindGrid->mbShadowZonesChanged = 1;
    // The developers' bad-path marks and strikes go with a save and a load.
    const auto markForDevelopers = [&engine] {
        engine.AddBadBoxToDisplay(QLGeoBoundingBox2D(10.0f, 10.0f, 50.0f, 50.0f));
        engine.mlistThunder.InsertLast(new KRthunder);
    };
    markForDevelopers();
    const uint16_t pannel = game.muwPannel, action = game.muwAction;
    ASSERT_TRUE(engine.WriteSavedGame("first", &mRecord)) << testing::PrintToString(mLog.Lines());
    EXPECT_TRUE(engine.mlistBadPolyLines.IsEmpty());
    EXPECT_TRUE(engine.mlistThunder.IsEmpty());
    EXPECT_EQ(engine.mpCameraWaiter, nullptr);
    EXPECT_TRUE(engine.marrayRainTiles.IsEmpty());
    EXPECT_EQ(engine.mbSavedMessage, 1);
    EXPECT_EQ(engine.muwMessageCountdown, 75);
    const QLGeoPoint2D saved = engine.mpPellam->mpSprite->mPositionMap;
    const uint32_t savedTick = engine.mulTick;

    for (int tick = 0; tick < 30; ++tick) engine.PerformHourglass();
    engine.StateSelectActor(0);
    engine.marrayScriptGlobals.Resize(0);
    game.muwPannel = 0;
    game.muwAction = 0;
    if (KRMinimap::mpMinimap != nullptr) KRMinimap::mpMinimap->mbOpen = false;
    engine.mulFirstTickTime = 77;

    engine.mstrHint = L"kept";
    markForDevelopers();
    ASSERT_TRUE(engine.ReadSavedGame("first", &mRecord, KRReadReason::kInGameList)) << testing::PrintToString(mLog.Lines());
    EXPECT_TRUE(engine.mlistBadPolyLines.IsEmpty());
    EXPECT_TRUE(engine.mlistThunder.IsEmpty());
    EXPECT_EQ(engine.mstrHint, L"kept");
    EXPECT_EQ(engine.mbLoadedMessage, 1);
    EXPECT_EQ(engine.mulFirstTickTime, 0u);
    EXPECT_EQ(engine.mulTick, savedTick);
    EXPECT_EQ(engine.mpPellam->mpSprite->mPositionMap, saved);
    ASSERT_EQ(engine.mlistSelection.Count(), 1);
    EXPECT_EQ(engine.mlistSelection[0], engine.mpPellam);
    ASSERT_EQ(engine.marrayScriptGlobals.Count(), mGlobals + 2);
    EXPECT_EQ(engine.marrayScriptGlobals[mGlobals], -7);
    EXPECT_EQ(engine.marrayScriptGlobals[mGlobals + 1], 400);
    EXPECT_EQ(game.muwSelection, 2);
    EXPECT_EQ(game.muwPannel, pannel);
    EXPECT_EQ(game.muwAction, action);
    if (KRMinimap::mpMinimap != nullptr) { EXPECT_TRUE(KRMinimap::mpMinimap->mbOpen); }
    EXPECT_TRUE(engine.marrayRainTiles.IsEmpty());
    std::vector<int> draws;
    for (int i = 0; i < 4; ++i) draws.push_back(vardrand());

    ASSERT_TRUE(engine.WriteSavedGame("second", &mRecord));
    // The same file but for the thumbnail (read back into the engine, so
    // written again packed) and the time stamp after it.
    const Bytes first = ReadAll(Path("first"));
    const Bytes second = ReadAll(Path("second"));
    const size_t stamp = SavedGameStampOffset(first), stamp2 = SavedGameStampOffset(second);
    ASSERT_NE(stamp, 0u);
    ASSERT_NE(stamp2, 0u);
    const size_t thumbnail = 8 + 2 + first[8];
    EXPECT_TRUE(std::equal(first.begin(), first.begin() + thumbnail, second.begin()));
    const std::string title = "Quick Save";
    ASSERT_EQ(first[stamp + 16], title.size());
    for (size_t i = 0; i < title.size(); ++i) EXPECT_EQ(first[stamp + 18 + 2 * i], title[i]);
    ASSERT_EQ(first.size() - stamp, second.size() - stamp2);
    size_t differ = first.size();
    for (size_t i = stamp + 16; i < first.size() && differ == first.size(); ++i)
        if (first[i] != second[i - stamp + stamp2]) differ = i;
    auto around = [](const Bytes& b, size_t at) {
        std::string hex;
        for (size_t i = at >= 16 ? at - 16 : 0; i < std::min(b.size(), at + 16); ++i) hex += std::to_string(b[i]) + " ";
        return hex;
    };
    EXPECT_EQ(differ, first.size()) << "the second save differs from the first at byte " << differ << ":\n"
                                    << around(first, differ) << "\n"
                                    << around(second, differ - stamp + stamp2);

    ASSERT_TRUE(engine.ReadSavedGame("first", &mRecord, KRReadReason::kInGameList));
    for (int draw : draws) EXPECT_EQ(vardrand(), draw);
    EXPECT_EQ(mLog.CountAtLeast(SDL_LOG_PRIORITY_ERROR), 0u) << testing::PrintToString(mLog.Lines());
}

// Every pixel of a surface as the CPU sees it.
std::vector<uint16_t> SurfacePixelsOf(QLDrawManager& manager, uint32_t surface) {
    QLDrawViewport view;
    EXPECT_TRUE(manager.GetSurfaceViewport(surface, view, QLDrawManager::kLockRead));
    std::vector<uint16_t> pixels(view.mpPixels, view.mpPixels + size_t{view.musWidth} * view.musHeight);
    manager.ReleaseSurfaceViewport(view);
    return pixels;
}

// Level_02's wall patch blown, saved, reset and loaded: the blown wall's
// picture is back in the background, the wall's sight obstacle off, the
// patch applied and, irreversible, unusable.
TEST_F(KREngineSavedGameTest, ABlownWallStaysBlownThroughASave) {
    KRGame& game = Game("Level_02");
    ASSERT_TRUE(game.mbLevelLoaded) << testing::PrintToString(mLog.Lines());
    KREngine& engine = *game.mpEngine;
    // The back wall's patch first, the lever's wall second.
    ASSERT_EQ(engine.mpFastFindGrid->mArrayPatches.Count(), 2);
    KRPatch* patch = engine.mpFastFindGrid->mArrayPatches[0];
    ASSERT_EQ(patch->mlistObstaclesUnapplied.Count(), 1);
    patch->Apply();
    for (int tick = 0; tick < 100 && !patch->mbApplied; ++tick) engine.PerformHourglass();
    ASSERT_EQ(patch->mbApplied, 1);
    const std::vector<uint16_t> blown = SurfacePixelsOf(mManager, engine.mulLevelPictureSurface);
    ASSERT_TRUE(engine.WriteSavedGame("wall", &mRecord)) << testing::PrintToString(mLog.Lines());

    patch->ForceReset();
    EXPECT_NE(SurfacePixelsOf(mManager, engine.mulLevelPictureSurface), blown);
    ASSERT_TRUE(engine.ReadSavedGame("wall", &mRecord, KRReadReason::kInGameList)) << testing::PrintToString(mLog.Lines());
    ASSERT_EQ(engine.mpFastFindGrid->mArrayPatches.Count(), 2);
    patch = engine.mpFastFindGrid->mArrayPatches[0];
    EXPECT_EQ(patch->mbApplied, 1);
    EXPECT_EQ(patch->mbUsable, 0);
    EXPECT_EQ(patch->mbTransitionPending, 0);
    EXPECT_EQ(patch->mlistObstaclesUnapplied[0]->mbActive, 0);
    EXPECT_EQ(SurfacePixelsOf(mManager, engine.mulLevelPictureSurface), blown);
}

// Cut, altered and other levels' files are refused; a damaged file never
// leaves a half-read level running: the restart point takes its place.
TEST_F(KREngineSavedGameTest, DamagedFilesAreRefused) {
    KREngine& engine = PlayLevel();
    KRGame& game = *mGame;
    ASSERT_TRUE(engine.WriteSavedGame(KRGame::RestartPointName(), nullptr));
    const QLGeoPoint2D restart = engine.mpPellam->mpSprite->mPositionMap;
    for (int tick = 0; tick < 20; ++tick) engine.PerformHourglass();
    ASSERT_TRUE(engine.WriteSavedGame("good", &mRecord));
    const Bytes good = ReadAll(Path("good"));
    const auto variants = DamagedSavedGames(good);
    ASSERT_GT(variants.size(), 10u);
    for (const auto& [what, bytes] : variants) {
        SCOPED_TRACE(what);
        WriteAll(Path("bad"), bytes);
        EXPECT_FALSE(engine.ReadSavedGame("bad", &mRecord, KRReadReason::kInGameList));
    }

    // Another level's file: nothing of it is read.
    Bytes other = good;
    const std::string level = "Level_01";
    const auto at = std::search(other.begin(), other.end(), level.begin(), level.end());
    ASSERT_NE(at, other.end());
    at[7] = '2';
    WriteAll(Path("other"), other);
    engine.mbSavedMessage = 1;
    const uint32_t tick = engine.mulTick;
    EXPECT_FALSE(engine.ReadSavedGame("other", &mRecord, KRReadReason::kInGameList));
    EXPECT_EQ(engine.mulTick, tick);
    EXPECT_EQ(engine.mbSavedMessage, 0);

    // A damaged quick save read from the game gives the restart point.
    WriteAll(Path(KRGame::kQuickSave), Bytes(good.begin(), good.begin() + good.size() / 2));
    mLog.Clear();
    EXPECT_TRUE(game.LoadSavedGame(KRGame::kQuickSave, KRReadReason::kQuickLoad, &mRecord, "STRENG VERBOTEN : QuickSave failed !"));
    EXPECT_EQ(engine.mpPellam->mpSprite->mPositionMap, restart);
    EXPECT_EQ(mLog.Count("STRENG VERBOTEN : QuickSave failed !"), 1u);
    // Named as the player knows it.
    EXPECT_EQ(game.mwstrLoadNotice,
              L"The saved game \"Quick Save\" is damaged or cut short. The level starts again from its beginning.");
    // Another level's file is named as such, and the level goes on as it was.
    EXPECT_TRUE(game.LoadSavedGame("other", KRReadReason::kInGameList, &mRecord, "STRENG VERBOTEN : Load failed !"));
    EXPECT_EQ(engine.mpPellam->mpSprite->mPositionMap, restart);
    EXPECT_EQ(game.mwstrLoadNotice, L"The saved game \"other\" belongs to another level and was not loaded.");
    EXPECT_EQ(mLog.Count("Load failed ! ('" + InPrefs("other") + "' belongs to another level)"), 1u)
        << testing::PrintToString(mLog.Lines());
    // Neither readable: the game says so and goes back to the menus.
    WriteAll(Path(KRGame::RestartPointName()), Bytes(good.begin(), good.begin() + 40));
    EXPECT_FALSE(game.LoadSavedGame(KRGame::kQuickSave, KRReadReason::kQuickLoad, &mRecord, "STRENG VERBOTEN : QuickSave failed !"));
    EXPECT_EQ(game.mwstrLoadFailure, L"The saved game \"Quick Save\" could not be loaded, and the level could not be "
                                     L"started again from its beginning.");
    EXPECT_EQ(mLog.Count("The saved game \"" + InPrefs(KRGame::kQuickSave) +
                         "\" could not be loaded, nor the level's restart point"),
              1u);
    // The restart point itself: the level is named.
    EXPECT_FALSE(game.LoadSavedGame(KRGame::RestartPointName(), KRReadReason::kRestart, nullptr, "STRENG VERBOTEN : Load failed !"));
    EXPECT_EQ(game.mwstrLoadFailure, L"The level \"Level_01\" could not be started again from its beginning.");
}

// The header's start (magic, version, level name) as each of its readers
// takes it: the engine's read, the game's load and the save catalogue. A
// file of another level, an empty name being no level's, is refused after
// its name and the level goes on as it was; every version is read, an older
// one with a warning; a field cut short, or another magic, makes the file
// damaged, refused before it changed the level, which goes on as it was. A
// newer version's file that fails past its header gives way to the restart
// point, and the catalogue passes it over for the run as it does a damaged
// one.
TEST_F(KREngineSavedGameTest, EveryReaderTakesTheHeadersStartAlike) {
    KREngine& engine = PlayLevel();
    KRGame& game = *mGame;
    ASSERT_TRUE(engine.WriteSavedGame(KRGame::RestartPointName(), nullptr));
    const uint32_t restart = engine.mulTick;
    for (int tick = 0; tick < 20; ++tick) engine.PerformHourglass();
    ASSERT_TRUE(engine.WriteSavedGame("good", &mRecord));
    const uint32_t saved = engine.mulTick;
    const Bytes good = ReadAll(Path("good"));
    // The magic, the version, the name's length 9, "Level_01" and its zero.
    ASSERT_EQ(std::string(good.begin() + 10, good.begin() + 18), "Level_01");
    const auto version = [&good](uint32_t v) {
        Bytes bytes = good;
        PutU32(bytes, 4, v);
        return bytes;
    };
    const auto named = [&good](const std::string& name) {
        Bytes bytes(good.begin(), good.begin() + 8);
        AppendU16(bytes, static_cast<uint16_t>(name.size()));
        AppendText(bytes, name);
        bytes.insert(bytes.end(), good.begin() + 19, good.end());
        return bytes;
    };
    // Past the title "Quick Save" and the marker.
    const size_t body = SavedGameStampOffset(good) + 16 + 2 + 2 * 10 + 2;
    Bytes notSave = good;
    notSave[0] = 'X';

    // The quick save is named alike whether its header can be read or not.
    const std::wstring otherLevel = L"The saved game \"Quick Save\" belongs to another level and was not loaded.";
    const std::wstring restarts = L" The level starts again from its beginning.";
    const std::wstring damaged = L"The saved game \"Quick Save\" is damaged or cut short.";
    const std::wstring newer =
        L"The saved game \"Quick Save\" was made by a newer version of the game and could not be read." + restarts;
    enum Load { kLoaded, kGoesOn, kRestarted };
    const struct {
        const char* what;
        Bytes bytes;
        bool engineReads;
        bool warned;  // the engine's warning of an older version
        Load load;    // the game's load
        std::wstring notice;
        bool listedDamaged;  // the catalogue's entry, after the game's load
        std::string listedLevel;
        bool thumbnail;
    } cases[] = {
        {"good", good, true, false, kLoaded, L"", false, "Level_01", true},
        {"an empty level name", named(""), false, false, kGoesOn, otherLevel, false, "", true},
        {"another level", named("Level_02"), false, false, kGoesOn, otherLevel, false, "Level_02", true},
        {"an older version", version(294), true, true, kLoaded, L"", false, "Level_01", true},
        {"a newer version", version(296), true, false, kLoaded, L"", false, "Level_01", true},
        {"a newer version cut in its body", Truncated(version(296), body + 50), false, false, kRestarted, newer,
         true, "Level_01", true},
        {"not a saved game", notSave, false, false, kGoesOn, damaged, true, "before", false},
        {"cut in the magic", Truncated(good, 2), false, false, kGoesOn, damaged, true, "before", false},
        {"cut in the version", Truncated(good, 6), false, false, kGoesOn, damaged, true, "before", false},
        {"cut in the name's length", Truncated(good, 9), false, false, kGoesOn, damaged, true, "before", false},
        {"cut in the level name", Truncated(good, 12), false, false, kGoesOn, damaged, true, "before", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll(Path(KRGame::kQuickSave), c.bytes);
        // The saved level, played on a little.
        const auto played = [&engine, this] {
            ASSERT_TRUE(engine.ReadSavedGame("good", &mRecord, KRReadReason::kInGameList)) << testing::PrintToString(mLog.Lines());
            for (int tick = 0; tick < 3; ++tick) engine.PerformHourglass();
            mLog.Clear();
        };
        played();
        EXPECT_EQ(engine.ReadSavedGame(KRGame::kQuickSave, &mRecord, KRReadReason::kQuickLoad), c.engineReads);
        EXPECT_EQ(engine.mulTick, c.engineReads ? saved : saved + 3) << "refused before the level's rows";
        EXPECT_EQ(mLog.Count("older version number 294"), c.warned ? 1u : 0u);

        played();
        game.mwstrLoadNotice.clear();
        EXPECT_TRUE(game.LoadSavedGame(KRGame::kQuickSave, KRReadReason::kQuickLoad, &mRecord, "STRENG VERBOTEN : QuickSave failed !"));
        EXPECT_EQ(engine.mulTick, c.load == kLoaded ? saved : c.load == kGoesOn ? saved + 3 : restart);
        EXPECT_EQ(game.mwstrLoadNotice, c.notice);

        KRQuickSaveGame& quick = *mProfile->GetQuickSaveGame();
        quick.mstrLevelName = "before";
        quick.ReflectFromSaveGameFile();
        EXPECT_EQ(quick.IsDamaged(), c.listedDamaged);
        EXPECT_EQ(quick.mstrLevelName, c.listedLevel);
        EXPECT_EQ(quick.CreateSummary(nullptr), c.thumbnail);
        quick.DestroySummary();
    }

    // A level lost by the tick cannot go on: a file refused at its header
    // gives way to the restart point there, whose read clears the verdict.
    WriteAll(Path(KRGame::kQuickSave), Truncated(good, 9));
    ASSERT_TRUE(engine.ReadSavedGame("good", &mRecord, KRReadReason::kInGameList));
    engine.mbLostNow = 1;
    ASSERT_EQ(engine.PerformHourglass(), 1) << "lost";
    game.mwstrLoadNotice.clear();
    EXPECT_TRUE(game.LoadSavedGame(KRGame::kQuickSave, KRReadReason::kQuickLoad, &mRecord, "STRENG VERBOTEN : Load failed !"));
    EXPECT_EQ(engine.mulTick, restart);
    EXPECT_EQ(game.mwstrLoadNotice, damaged + restarts);
    EXPECT_EQ(engine.PerformHourglass(), 0) << "the level goes on from its start";
}

// The game's own saves live in the profile's save folder only: a quick
// save and a restart point of the same names lying in the data folder
// (which may be read-only, and is every profile's) are neither overwritten
// nor read in their place.
TEST_F(KREngineSavedGameTest, OwnSavesStayInTheProfilesFolder) {
    const Bytes stranger = {'G', 'S', 'R', 'K', 1, 2, 3};
    // The data folder is the working folder; the file layer names its
    // files in lower case.
    for (const char* name : {"quicksave", "briefing_restart"}) WriteAll(name, stranger);
    KREngine& engine = PlayLevel();
    KRGame& game = *mGame;
    ASSERT_TRUE(engine.WriteSavedGame(KRGame::RestartPointName(), nullptr)) << testing::PrintToString(mLog.Lines());
    const uint32_t restart = engine.mulTick;
    for (int tick = 0; tick < 5; ++tick) engine.PerformHourglass();
    ASSERT_TRUE(engine.WriteSavedGame(KRGame::kQuickSave, &mRecord)) << testing::PrintToString(mLog.Lines());
    const uint32_t quick = engine.mulTick;
    ASSERT_NE(quick, restart);
    for (int tick = 0; tick < 5; ++tick) engine.PerformHourglass();

    EXPECT_TRUE(std::filesystem::exists(Path(KRGame::kQuickSave)));
    EXPECT_TRUE(std::filesystem::exists(Path(KRGame::RestartPointName())));
    EXPECT_TRUE(game.LoadSavedGame(KRGame::kQuickSave, KRReadReason::kQuickLoad, &mRecord, "STRENG VERBOTEN : QuickSave failed !"))
        << testing::PrintToString(mLog.Lines());
    EXPECT_EQ(engine.mulTick, quick);
    EXPECT_TRUE(engine.ReadSavedGame(KRGame::RestartPointName(), nullptr, KRReadReason::kRestart)) << testing::PrintToString(mLog.Lines());
    EXPECT_EQ(engine.mulTick, restart);
    for (const char* name : {"quicksave", "briefing_restart"}) EXPECT_EQ(ReadAll(name), stranger) << name;
}

// The display's part alone: versions without the quick buttons' blink
// states, play time in old minutes, the wide snapshot's action 0, the
// quick-action bytes, a selection of bit 32.
TEST_F(KREngineSavedGameTest, TheDisplaysPartReadsEveryVersion) {
    auto write = [](KRGame& game, int32_t version, KRrawInput* input) {
        const std::string path = KRGame::SaveFolder() + "part";
        EXPECT_TRUE(QLFile::WriteNamed(path, [&](QLFile& file) {
            file.mlVersion = version;
            return game.Serialize(file, input);
        }));
        return ReadAll(path);
    };
    auto read = [](KRGame& game, int32_t version, const Bytes& bytes) {
        const std::string path = KRGame::SaveFolder() + "part";
        WriteAll(path, bytes);
        return QLFile::ReadNamed(path, [&](QLFile& file) {
            file.mlVersion = version;
            return game.Serialize(file, nullptr);
        });
    };
    KRGame writer;
    writer.muwAction = 9;
    writer.muwSelection = 32;
    writer.muwQuickBlink[3] = 4;
    writer.mulPlayTime = 61000;
    KRrawInput wide{};
    wide.mubSuspendAction = 1;
    const Bytes current = write(writer, 295, &wide);
    const Bytes old = write(writer, 260, nullptr);

    KRGame reader;
    reader.muwQuickBlink[3] = 2;
    reader.mbuttonQuickPellam.mbEnabled = true;
    ASSERT_TRUE(read(reader, 295, current));
    EXPECT_EQ(reader.muwAction, 0) << "saved during a wide snapshot";
    EXPECT_EQ(reader.muwSelection, 32) << "bit 32 names nobody to clear";
    EXPECT_EQ(reader.muwQuickBlink[3], 4);
    EXPECT_EQ(reader.mulPlayTime, 61000u);
    EXPECT_EQ(reader.muwPlayMinutes, 1);
    EXPECT_FALSE(reader.mbuttonQuickPellam.mbEnabled) << "no quick action saved";

    reader.muwQuickBlink[3] = 2;
    ASSERT_TRUE(read(reader, 260, old));
    EXPECT_EQ(reader.muwAction, 9);
    EXPECT_EQ(reader.muwQuickBlink[3], 2) << "kept";

    // Whole minutes in place of the marker and the milliseconds; 30583 is
    // the marker itself.
    const size_t minutes = 9 * 2 + 24 + 3 + 6;
    for (const auto& [stored, time, shown] :
         {std::tuple<uint16_t, uint32_t, uint16_t>{90, 5400000, 90}, {30583, 61000, 1}}) {
        SCOPED_TRACE(stored);
        Bytes bytes = current;
        if (stored != 30583) bytes.erase(bytes.begin() + minutes + 2, bytes.begin() + minutes + 6);
        bytes[minutes] = static_cast<uint8_t>(stored);
        bytes[minutes + 1] = static_cast<uint8_t>(stored >> 8);
        ASSERT_TRUE(read(reader, 295, bytes));
        EXPECT_EQ(reader.mulPlayTime, time);
        EXPECT_EQ(reader.muwPlayMinutes, shown);
    }
}

}  // namespace

namespace {

// The level's NPC: its record and the stimulus queued for it are as saved,
// whatever it did after the save.
TEST_F(KREngineSavedGameTest, TheLevelsNPCIsRestoredFieldByField) {
    KREngine& engine = PlayLevel();
    SavedNPC& npc = *mNPC;
    ASSERT_GE(engine.mlistNPC.Find(&npc), 0) << "beside the level's townsfolk";
    npc.mpPartner = nullptr;
    npc.mView.mpTargetElement = engine.mpPellam;
    npc.mView.mslAlertStatus = 2;
    npc.mSavedView.mubViewStatus = 3;
    npc.mPostPosition = QLGeoPoint2D(360.0f, 250.0f);
    npc.mlistWatchedSoldiers.InsertLast({&npc, 12});
    npc.mlistSeenSoldiers.InsertLast({&npc, 14});
    npc.muwDeafness = 20;
    npc.mulDeafnessFrame = engine.mulTick + 40;
    npc.mbCorpseInBuilding = 1;
    npc.mbThrownOut = 1;
    npc.muwArmy = 2;
    KRStimulus hint(44, KRStimulus::kHint);
    hint.mpAddressee = &npc;
    hint.mhint.mposition = KRposition{40.0f, 50.0f, nullptr, 1};
    hint.mhint.mpInformant = &npc;
    hint.mhint.mulFrame = 99;
    KRArtificialIntelligence::mlistStaticStimulusQueue.Destroy();
    KRArtificialIntelligence::QueueStimulus(hint);
    const Bytes saved = Section(npc);
    const QLGeoPoint2D at = npc.mpSprite->mPositionMap;
    ASSERT_TRUE(engine.WriteSavedGame("npc", &mRecord)) << testing::PrintToString(mLog.Lines());

    for (int tick = 0; tick < 20; ++tick) engine.PerformHourglass();
    npc.mView.mpTargetElement = nullptr;
    npc.mView.mslAlertStatus = 0;
    npc.mlistWatchedSoldiers.Destroy();
    npc.mlistSeenSoldiers.Destroy();
    npc.muwDeafness = 0;
    npc.mbCorpseInBuilding = 0;
    npc.muwArmy = 0;
    npc.mpSprite->SetPositionMap(QLGeoPoint2D(300.0f, 300.0f));
    KRArtificialIntelligence::mlistStaticStimulusQueue.Destroy();

    ASSERT_TRUE(engine.ReadSavedGame("npc", &mRecord, KRReadReason::kInGameList)) << testing::PrintToString(mLog.Lines());
    EXPECT_EQ(Section(npc), saved) << "the NPC's record differs after the load";
    EXPECT_EQ(npc.mView.mpTargetElement, engine.mpPellam);
    ASSERT_EQ(npc.mlistWatchedSoldiers.Count(), 1);
    EXPECT_EQ(npc.mlistWatchedSoldiers[0].mpNPC, &npc);
    EXPECT_EQ(npc.muwDeafness, 20);
    EXPECT_EQ(npc.mpSprite->mPositionMap, at);
    ASSERT_EQ(KRArtificialIntelligence::mlistStaticStimulusQueue.Count(), 1);
    const KRStimulus& read = KRArtificialIntelligence::mlistStaticStimulusQueue[0];
    EXPECT_EQ(read.mulKind, 44u);
    EXPECT_EQ(read.mpAddressee, &npc);
    EXPECT_EQ(read.mhint.mpInformant, &npc);
    EXPECT_EQ(read.mhint.mulFrame, 99u);
    KRArtificialIntelligence::mlistStaticStimulusQueue.Destroy();
}

// A save written in an older version's layout reads back whole; rows 21 to
// 33 are read by version (all below 256, none at 256), the display's quick
// blink states not at 256 to 270. What a version lacks keeps the level's
// value (the hint is cleared by every read).
TEST_F(KREngineSavedGameTest, OlderVersionsReadTheirRows) {
    KREngine& engine = PlayLevel();
    KRGame& game = *mGame;
    const struct {
        int32_t version;
        bool hint, watchMode, centre, paths, projectile, failed, minimap, follow, blink;
    } cases[] = {
        {295, true, true, true, true, true, true, true, true, true},
        {294, true, true, true, true, true, true, true, true, true},
        {281, false, true, true, true, true, true, true, true, true},
        {280, false, false, true, true, true, true, true, true, true},
        {277, false, false, false, true, true, true, true, true, true},
        {272, false, false, false, false, true, true, true, true, true},
        {270, false, false, false, false, false, true, true, true, false},
        {268, false, false, false, false, false, true, true, true, false},
        {264, false, false, false, false, false, false, true, true, false},
        {257, false, false, false, false, false, false, false, true, false},
        {256, false, false, false, false, false, false, false, false, false},
        {255, true, true, true, true, true, true, true, true, true},
        {200, true, true, true, true, true, true, true, true, true},
    };
    const QLGeoPoint2D centre(321.0f, 222.0f), otherCentre(1.0f, 2.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        engine.mlSaveVersion = c.version;
        engine.muwHint = 1;
        engine.mulWatchActionMode = 5;
        engine.mpointCameraTargetCentre = centre;
        engine.mbFollow = 1;
        engine.maubCharacterMemory[2] = 9;
        engine.mbTobinGattling = true;
        // A horse jump's preview path of two points.
        engine.DeleteJumpTrajectory();
        engine.mlistJumpTrajectory.InsertLast(new KRpointTrajectory{QLGeoPoint3D(10.0f, 20.0f, 30.0f), 4});
        engine.mlistJumpTrajectory.InsertLast(new KRpointTrajectory{QLGeoPoint3D(15.5f, 21.0f, 0.0f), 6});
        game.muwQuickBlink[3] = 4;
        ASSERT_TRUE(engine.WriteSavedGame("old", &mRecord)) << testing::PrintToString(mLog.Lines());
        engine.mlSaveVersion = 295;
        engine.mulWatchActionMode = 1;
        engine.mpointCameraTargetCentre = otherCentre;
        engine.mbFollow = 0;
        engine.maubCharacterMemory[2] = 0;
        engine.mbTobinGattling = false;
        engine.DeleteJumpTrajectory();
        game.muwQuickBlink[3] = 2;

        std::vector<KREngine::SavedRow> rows;
        engine.mpSavedRows = &rows;
        const bool read = engine.ReadSavedGame("old", &mRecord, KRReadReason::kInGameList);
        engine.mpSavedRows = nullptr;
        ASSERT_TRUE(read) << testing::PrintToString(mLog.Lines());
        const auto has = [&](const char* name) {
            return std::any_of(rows.begin(), rows.end(), [&](const auto& row) { return row.mstrName == name; });
        };
        EXPECT_EQ(engine.mlSavedVersion, c.version);
        EXPECT_EQ(engine.muwHint, c.hint ? 1u : 0u);
        EXPECT_EQ(engine.mulWatchActionMode, c.watchMode ? 5u : 1u);
        EXPECT_EQ(engine.mpointCameraTargetCentre, c.centre ? centre : otherCentre);
        EXPECT_EQ(has("patrol paths"), c.paths);
        EXPECT_EQ(has("trajectory projectile"), c.projectile);
        EXPECT_EQ(has("jump"), c.projectile);
        EXPECT_EQ(has("failed path requests"), c.failed);
        EXPECT_EQ(has("minimap"), c.minimap);
        EXPECT_EQ(engine.mbFollow, c.follow ? 1 : 0);
        EXPECT_EQ(engine.maubCharacterMemory[2], c.follow ? 9 : 0);
        EXPECT_EQ(engine.mbTobinGattling, c.follow) << "Tobin's Gatling memory is the row's fifth byte";
        ASSERT_EQ(engine.mlistJumpTrajectory.Count(), c.projectile ? 2 : 0);
        if (c.projectile) {
            const QLGeoPoint3D& landing = engine.mlistJumpTrajectory[1]->mPoint;
            EXPECT_TRUE(landing.x == 15.5f && landing.y == 21.0f && landing.z == 0.0f);
            EXPECT_EQ(engine.mlistJumpTrajectory[1]->muwTicks, 6);
        }
        EXPECT_EQ(game.muwQuickBlink[3], c.blink ? 4 : 2);
    }
}

// The read map: rows and sections in file order, each beginning where the
// one before it ends, covering the file from its first byte to its last.
TEST_F(KREngineSavedGameTest, TheReadMapCoversTheFile) {
    KREngine& engine = PlayLevel();
    ASSERT_TRUE(engine.WriteSavedGame("mapped", &mRecord));
    std::vector<KREngine::SavedRow> rows;
    engine.mpSavedRows = &rows;
    ASSERT_TRUE(engine.ReadSavedGame("mapped", &mRecord, KRReadReason::kInGameList));
    engine.mpSavedRows = nullptr;
    const uint64_t size = ReadAll(Path("mapped")).size();
    ASSERT_GT(rows.size(), 20u);
    EXPECT_EQ(rows.front().mstrName, "header");
    EXPECT_EQ(rows.front().mullOffset, 0u);
    EXPECT_EQ(rows.back().mstrName, "path finder");
    EXPECT_EQ(rows.back().mullOffset + rows.back().mullLength, size);
    for (size_t i = 1; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].mstrName);
        EXPECT_EQ(rows[i].mullOffset, rows[i - 1].mullOffset + rows[i - 1].mullLength);
    }
    const auto element = std::find_if(rows.begin(), rows.end(), [&](const auto& row) {
        return row.mstrName.rfind("element " + std::to_string(mNPC->mulCreationID) + " ", 0) == 0;
    });
    ASSERT_NE(element, rows.end());
    EXPECT_EQ(element->mullLength, Section(*mNPC).size());
    // A damaged file maps what was read before the fault.
    Bytes cut = ReadAll(Path("mapped"));
    cut.resize(cut.size() / 2);
    WriteAll(Path("cut"), cut);
    rows.clear();
    engine.mpSavedRows = &rows;
    EXPECT_FALSE(engine.ReadSavedGame("cut", &mRecord, KRReadReason::kInGameList));
    engine.mpSavedRows = nullptr;
    ASSERT_FALSE(rows.empty());
    EXPECT_LE(rows.back().mullOffset, cut.size());
}

// The rows listing of a save whose made-in-play element names a template
// this level lacks: it says what it could not place, reads that element's
// record into another object of the level, and goes on to the end.
TEST_F(KREngineSavedGameTest, TheRowsListingGoesOnPastAnElementItCannotPlace) {
    KRGame& game = Game("Level_02");
    ASSERT_TRUE(game.mbLevelLoaded) << testing::PrintToString(mLog.Lines());
    KREngine& engine = *game.mpEngine;
    // A stick of Tobin's in flight: an element made in play from his template.
    auto* tobin = dynamic_cast<KRTobin*>(KRElementOf(engine.mpTobin));
    ASSERT_NE(tobin, nullptr);
    const QLGeoVector3D& from = tobin->mpSprite->mPosition3D;
    tobin->ThrowDynamite(QLGeoPoint3D(from.x + 120.0f, from.y + 40.0f, from.z));
    ASSERT_TRUE(engine.WriteSavedGame("unplaced", &mRecord)) << testing::PrintToString(mLog.Lines());
    std::vector<KREngine::SavedRow> rows;
    engine.mpSavedRows = &rows;
    ASSERT_TRUE(engine.ReadSavedGame("unplaced", &mRecord, KRReadReason::kInGameList)) << testing::PrintToString(mLog.Lines());
    const auto created = std::find_if(rows.begin(), rows.end(),
                                      [](const auto& row) { return row.mstrName == "created elements"; });
    ASSERT_NE(created, rows.end());
    Bytes bytes = ReadAll(Path("unplaced"));
    const size_t at = static_cast<size_t>(created->mullOffset);
    ASSERT_LE(at + 14, bytes.size());
    const uint32_t count = bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
    ASSERT_GT(count, engine.mulLevelElementCount);
    // The first entry's template: a creation number no element has.
    for (int i = 0; i < 4; ++i) bytes[at + 4 + 6 + i] = 0xF0;
    WriteAll(Path("unplaced"), bytes);

    rows.clear();
    const bool read = engine.ReadSavedGame("unplaced", &mRecord, KRReadReason::kInGameList);
    engine.mpSavedRows = nullptr;
    EXPECT_TRUE(read);
    const auto note = std::find_if(rows.begin(), rows.end(), [](const auto& row) {
        return row.mstrName.find("not placed: no template in this level") != std::string::npos;
    });
    EXPECT_NE(note, rows.end());
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().mstrName, "path finder");
    // The game itself refuses the file.
    EXPECT_FALSE(engine.ReadSavedGame("unplaced", &mRecord, KRReadReason::kInGameList));
}

// Level_02's scarecrow, out of the level in Pellam's kit, in a file that
// holds no animation for it (185), as files were written before objects
// out of the level took their fallback: read, it takes that fallback, its
// profile's resting row, as the level's load gives it, not the animation an
// earlier read (or play) left it.
TEST_F(KREngineSavedGameTest, AnObjectOutOfTheLevelSavedWithNoAnimationTakesItsFallback) {
    KRGame& game = Game("Level_02");
    ASSERT_TRUE(game.mbLevelLoaded) << testing::PrintToString(mLog.Lines());
    KREngine& engine = *game.mpEngine;
    KRElementObject* scarecrow = nullptr;
    for (KRElement* element : engine.marrayElements)
        if (auto* object = dynamic_cast<KRElementObject*>(element); object != nullptr && object->muwKind == 0x1102)
            scarecrow = object;
    ASSERT_NE(scarecrow, nullptr);
    ASSERT_FALSE(scarecrow->IsInPlay());
    ASSERT_TRUE(engine.WriteSavedGame("no animation", &mRecord)) << testing::PrintToString(mLog.Lines());
    std::vector<KREngine::SavedRow> rows;
    engine.mpSavedRows = &rows;
    ASSERT_TRUE(engine.ReadSavedGame("no animation", &mRecord, KRReadReason::kInGameList)) << testing::PrintToString(mLog.Lines());
    engine.mpSavedRows = nullptr;
    const std::string name = "element " + std::to_string(scarecrow->mulCreationID) + " ";
    const auto row =
        std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.mstrName.rfind(name, 0) == 0; });
    ASSERT_NE(row, rows.end());
    // The object's layer: four flags, the trail's float, six words and a
    // long before the animation.
    const size_t at = static_cast<size_t>(row->mullOffset) + 24;
    Bytes bytes = ReadAll(Path("no animation"));
    ASSERT_LE(at + 4, bytes.size());
    uint32_t written = 0;
    std::memcpy(&written, &bytes[at], 4);
    ASSERT_EQ(written, scarecrow->GetObjectAnimation());
    ASSERT_EQ(written, 123u) << "the load's fallback";
    // First a save that leaves it another animation, then one with none.
    const uint32_t other = 7;
    std::memcpy(&bytes[at], &other, 4);
    WriteAll(Path("no animation"), bytes);
    ASSERT_TRUE(engine.ReadSavedGame("no animation", &mRecord, KRReadReason::kInGameList)) << testing::PrintToString(mLog.Lines());
    ASSERT_EQ(scarecrow->GetObjectAnimation(), other);
    const uint32_t none = KRSprite::kNoAnimation;
    std::memcpy(&bytes[at], &none, 4);
    WriteAll(Path("no animation"), bytes);

    ASSERT_TRUE(engine.ReadSavedGame("no animation", &mRecord, KRReadReason::kInGameList)) << testing::PrintToString(mLog.Lines());
    EXPECT_EQ(scarecrow->GetObjectAnimation(), 123u);
}

// AI save blocks: a civilian and a villain of the yard keep their
// framework fields and their own blocks through a save and a load.
template <class Base>
class SavedBrain : public Base {
public:
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
};

// The record read into the brain, which joins the level's elements.
template <class T>
T* AddBrain(KREngine& engine, const Bytes& record) {
    QLRecordReader reader(record.data(), record.size(), "test", "brain");
    auto* npc = new SavedBrain<T>;
    EXPECT_EQ(npc->LoadStateFromFile(reader), static_cast<int>(record.size()));
    // Nothing made in play yet: the level's own elements stay ahead of such.
    EXPECT_EQ(engine.mulLevelElementCount, static_cast<uint32_t>(engine.marrayElements.Count()));
    engine.marrayElements.InsertLast(npc);
    engine.mulLevelElementCount = static_cast<uint32_t>(engine.marrayElements.Count());
    npc->mpSprite->ComputePositionAll();
    return npc;
}

TEST_F(KREngineSavedGameTest, ACivilianAndAVillainKeepTheirAIThroughALoad) {
    KREngine& engine = PlayLevel();
    LevelWriter::NPC body;
    body.body.file = "pellam";
    body.body.profile = "pellam";
    body.body.x = 380;
    body.body.y = 260;
    auto* civilian = AddBrain<KRElementActorNPCCivilian>(engine, LevelWriter::CivilianRecord(body, 3, 1, 20));
    LevelWriter::Villain line;
    line.npc = body;
    line.npc.body.x = 420;
    line.profile = 101;
    auto* villain = AddBrain<KRElementActorNPCVillain>(engine, LevelWriter::VillainRecord(line));
    civilian->mulAIState = 2;
    civilian->mulSubstate = 131;
    civilian->mpChatPartner = mNPC;
    civilian->mbSociable = 1;
    civilian->mlistBigBrothers.InsertLast(villain);
    civilian->mpCounterpart = engine.mpPellam;
    civilian->DetectionOf(0) = 2;
    civilian->mposHint = KRposition{200.0f, 150.0f, nullptr, 0};
    civilian->muwSuspectLevels[0] = 900;
    villain->mpLostTarget = engine.mpPellam;
    villain->mlistMissingFriends.InsertLast(mNPC);
    villain->mlistThem.InsertLast(engine.mpPellam);
    villain->muwTaskPriority = 40;
    villain->mposPost = KRposition{420.0f, 260.0f, nullptr, 0};
    villain->mlistTrail.InsertLast(new KRposition{300.0f, 200.0f, nullptr, 0});
    villain->mubTiredness = 60;
    ASSERT_TRUE(engine.WriteSavedGame("brains", &mRecord)) << testing::PrintToString(mLog.Lines());
    // The AI names elements by their place in the engine's list, which the
    // save leaves in the engine's order, as the load does.
    const Bytes civilianSaved = Section(*civilian);
    const Bytes villainSaved = Section(*villain);

    for (int tick = 0; tick < 20; ++tick) engine.PerformHourglass();
    civilian->mulSubstate = 0;
    civilian->mpChatPartner = nullptr;
    civilian->mbSociable = 0;
    civilian->mlistBigBrothers.Destroy();
    civilian->mpCounterpart = nullptr;
    civilian->DetectionOf(0) = 0;
    civilian->muwSuspectLevels[0] = 0;
    villain->mpLostTarget = nullptr;
    villain->mlistMissingFriends.Destroy();
    villain->mlistThem.Destroy();
    villain->muwTaskPriority = 0;
    villain->mubTiredness = 0;

    ASSERT_TRUE(engine.ReadSavedGame("brains", &mRecord, KRReadReason::kInGameList)) << testing::PrintToString(mLog.Lines());
    EXPECT_EQ(Section(*civilian), civilianSaved) << "the civilian's record differs after the load";
    EXPECT_EQ(Section(*villain), villainSaved) << "the villain's record differs after the load";
    EXPECT_EQ(civilian->mulSubstate, 131u);
    EXPECT_EQ(civilian->mpChatPartner, mNPC);
    ASSERT_EQ(civilian->mlistBigBrothers.Count(), 1);
    EXPECT_EQ(civilian->mlistBigBrothers[0], villain);
    EXPECT_EQ(civilian->mpCounterpart, engine.mpPellam);
    EXPECT_EQ(civilian->DetectionOf(0), 2u);
    EXPECT_EQ(villain->mpLostTarget, engine.mpPellam);
    ASSERT_EQ(villain->mlistThem.Count(), 1);
    EXPECT_EQ(villain->mlistThem[0], engine.mpPellam);
    ASSERT_EQ(villain->mlistMissingFriends.Count(), 1);
    EXPECT_EQ(villain->mlistMissingFriends[0], mNPC);
    EXPECT_EQ(villain->mubTiredness, 60);
}

// Level_02 with Brannock carrying a guard and holding the bottle, his
// knife thrown and his watch in his pocket: the load gives him back the
// body, the bottle and both flags, and the level's knife and watch stay
// his.
TEST_F(KREngineSavedGameTest, BrannockKeepsHisBodyHeldObjectAndFlagsThroughALoad) {
    KRGame& game = Game("Level_02");
    ASSERT_TRUE(game.mbLevelLoaded) << testing::PrintToString(mLog.Lines());
    KREngine& engine = *game.mpEngine;
    auto* brannock = dynamic_cast<KRBrannock*>(KRElementOf(engine.mpBrannock));
    ASSERT_NE(brannock, nullptr);
    KRElementProjectile* knife = brannock->mpKnife;
    KRElementObject* watch = brannock->mpWatch;
    ASSERT_NE(knife, nullptr);
    ASSERT_NE(watch, nullptr);
    KRElementActorNPCVillain* guard = nullptr;
    KRElementObject* bottle = nullptr;
    for (KRElement* element : engine.marrayElements) {
        if (guard == nullptr) guard = dynamic_cast<KRElementActorNPCVillain*>(element);
        if (auto* object = dynamic_cast<KRElementObject*>(element); object != nullptr && object->muwKind == 0x1103)
            bottle = object;
    }
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(bottle, nullptr);
    guard->SetConcussionOfTheBrain(200, true);
    guard->SetCarrier(engine.mpBrannock);
    brannock->mpCarriedBody = guard;
    brannock->mpHeldObject = bottle;
    brannock->mubHasKnife = 0;
    ASSERT_TRUE(engine.WriteSavedGame("brannock", &mRecord)) << testing::PrintToString(mLog.Lines());
    const Bytes saved = Section(*brannock);

    brannock->mpCarriedBody = nullptr;
    brannock->mpHeldObject = nullptr;
    brannock->mubHasKnife = 1;
    brannock->mubHasWatch = 0;
    ASSERT_TRUE(engine.ReadSavedGame("brannock", &mRecord, KRReadReason::kInGameList)) << testing::PrintToString(mLog.Lines());
    // His own layer comes back byte for byte (the player character's
    // noise part follows his sprite once read).
    const Bytes loaded = Section(*brannock);
    ASSERT_GE(loaded.size(), static_cast<size_t>(KRBrannock::kRecordSize));
    EXPECT_TRUE(std::equal(loaded.begin(), loaded.begin() + KRBrannock::kRecordSize, saved.begin()));
    EXPECT_EQ(brannock->mpCarriedBody, guard);
    EXPECT_EQ(brannock->mpHeldObject, bottle);
    EXPECT_EQ(brannock->mubHasKnife, 0);
    EXPECT_EQ(brannock->mubHasWatch, 1);
    EXPECT_EQ(brannock->mpKnife, knife);
    EXPECT_EQ(brannock->mpWatch, watch);
}

// Level_02 with Ysolde down to two cards, creeping: the load gives her
// back her count and flags, and her card template stays the level's.
TEST_F(KREngineSavedGameTest, YsoldeKeepsHerCardsAndCreepingThroughALoad) {
    KRGame& game = Game("Level_02");
    ASSERT_TRUE(game.mbLevelLoaded) << testing::PrintToString(mLog.Lines());
    KREngine& engine = *game.mpEngine;
    auto* ysolde = dynamic_cast<KRYsolde*>(KRElementOf(engine.mpYsolde));
    ASSERT_NE(ysolde, nullptr);
    KRElement* card = ysolde->mpCardTemplate;
    ASSERT_NE(card, nullptr);
    ysolde->mswCardCount = 2;
    ysolde->mbReallyCreeping = 1;
    ASSERT_TRUE(engine.WriteSavedGame("ysolde", &mRecord)) << testing::PrintToString(mLog.Lines());
    const Bytes saved = Section(*ysolde);

    ysolde->mswCardCount = 5;
    ysolde->mbReallyCreeping = 0;
    ysolde->mbCreepMode = 0;
    ASSERT_TRUE(engine.ReadSavedGame("ysolde", &mRecord, KRReadReason::kInGameList)) << testing::PrintToString(mLog.Lines());
    const Bytes loaded = Section(*ysolde);
    ASSERT_GE(loaded.size(), static_cast<size_t>(KRYsolde::kRecordSize));
    EXPECT_TRUE(std::equal(loaded.begin(), loaded.begin() + KRYsolde::kRecordSize, saved.begin()));
    EXPECT_EQ(ysolde->mswCardCount, 2);
    EXPECT_EQ(ysolde->mbReallyCreeping, 1);
    EXPECT_EQ(ysolde->mbCreepMode, 1);
    EXPECT_EQ(ysolde->mpCardTemplate, card);
}

// Level_02 with Quintaro carrying two knocked-out guards: the load gives
// him back both bodies in their places, his stones and his tequila, and
// his templates stay the level's.
TEST_F(KREngineSavedGameTest, QuintaroKeepsHisTwoBodiesAndStocksThroughALoad) {
    KRGame& game = Game("Level_02");
    ASSERT_TRUE(game.mbLevelLoaded) << testing::PrintToString(mLog.Lines());
    KREngine& engine = *game.mpEngine;
    auto* quintaro = dynamic_cast<KRQuintaro*>(KRElementOf(engine.mpQuintaro));
    ASSERT_NE(quintaro, nullptr);
    KRElementObject* bottle = quintaro->mpBottle;
    KRElementProjectile* stone = quintaro->mpStone;
    ASSERT_NE(bottle, nullptr);
    ASSERT_NE(stone, nullptr);
    std::vector<KRElementActorNPCVillain*> guards;
    for (KRElement* element : engine.marrayElements)
        if (auto* guard = dynamic_cast<KRElementActorNPCVillain*>(element); guard != nullptr && guards.size() < 2)
            guards.push_back(guard);
    ASSERT_EQ(guards.size(), 2u);
    for (KRElementActorNPCVillain* guard : guards) {
        guard->SetConcussionOfTheBrain(200, true);
        guard->SetCarrier(engine.mpQuintaro);
    }
    quintaro->mpCarriedBody = guards[0];
    quintaro->mpSecondBody = guards[1];
    quintaro->mswStoneCount = 3;
    quintaro->mswBottleCount = 1;
    ASSERT_TRUE(engine.WriteSavedGame("quintaro", &mRecord)) << testing::PrintToString(mLog.Lines());
    const Bytes saved = Section(*quintaro);

    quintaro->mpCarriedBody = nullptr;
    quintaro->mpSecondBody = nullptr;
    quintaro->mswStoneCount = 0;
    quintaro->mswBottleCount = 0;
    ASSERT_TRUE(engine.ReadSavedGame("quintaro", &mRecord, KRReadReason::kInGameList)) << testing::PrintToString(mLog.Lines());
    const Bytes loaded = Section(*quintaro);
    ASSERT_GE(loaded.size(), static_cast<size_t>(KRQuintaro::kRecordSize));
    EXPECT_TRUE(std::equal(loaded.begin(), loaded.begin() + KRQuintaro::kRecordSize, saved.begin()));
    EXPECT_EQ(quintaro->mpCarriedBody, guards[0]);
    EXPECT_EQ(quintaro->mpSecondBody, guards[1]);
    EXPECT_TRUE(quintaro->IsDoubleTransporting());
    EXPECT_EQ(quintaro->mswStoneCount, 3);
    EXPECT_EQ(quintaro->mswBottleCount, 1);
    EXPECT_EQ(quintaro->mpBottle, bottle);
    EXPECT_EQ(quintaro->mpStone, stone);
}

}  // namespace

namespace {

// A train of two parts (the flag effect's sprite) along Level_01's patrol
// path 0, placed as the level's last elements.
KRElementMobile* AddTrain(KREngine& engine) {
    LevelWriter::Vehicle record;
    for (int16_t x : {0, -40}) {
        LevelWriter::Effect part;
        part.file = "fx_flag";
        part.profile = "play";
        part.x = x;
        part.height = 20;
        record.parts.push_back(part);
    }
    record.sector = {{-60, -10}, {20, -10}, {20, 10}, {-60, 10}};
    record.locomotive = true;
    record.jolting = true;
    const Bytes bytes = LevelWriter::VehicleRecord(record);
    QLRecordReader reader(bytes.data(), bytes.size(), "test", "vehicle");
    auto* train = new KRElementMobile;
    EXPECT_EQ(train->LoadStateFromFile(reader), static_cast<int>(bytes.size()));
    // Nothing made in play yet: the level's own elements stay ahead of such.
    EXPECT_EQ(engine.mulLevelElementCount, static_cast<uint32_t>(engine.marrayElements.Count()));
    engine.marrayElements.InsertLast(train);
    engine.marrayMobiles.InsertLast(train);
    for (KRElementFXMasked* part : train->marrayParts) engine.marrayElements.InsertLast(part);
    engine.mulLevelElementCount = static_cast<uint32_t>(engine.marrayElements.Count());
    return train;
}

// A quick save while a train runs and a load put it back at the same
// place and speed, with its parts, its carried sector and its program.
TEST_F(KREngineSavedGameTest, ARunningTrainComesBackWhereItWas) {
    KREngine& engine = PlayLevel();
    KRElementMobile* train = AddTrain(engine);
    ASSERT_NE(train->mpPath, nullptr);
    train->mfSpeed = 3.0f;
    for (int tick = 0; tick < 20; ++tick) engine.PerformHourglass();
    const QLGeoPoint2D at = train->mpSprite->mPositionMap;
    const QLGeoPoint2D part = train->marrayParts[1]->mpSprite->mPositionMap;
    const QLGeoVector2D jolt = train->marrayJoltOffsets[1];
    const QLGeoBoundingBox2D box = train->mSectorMoving.mBoundingBox;
    ASSERT_NE(at, QLGeoPoint2D(300, 300));
    ASSERT_TRUE(engine.WriteSavedGame("train", &mRecord)) << testing::PrintToString(mLog.Lines());

    for (int tick = 0; tick < 20; ++tick) engine.PerformHourglass();
    train->mfSpeed = 7.0f;
    ASSERT_NE(train->mpSprite->mPositionMap, at);
    ASSERT_TRUE(engine.ReadSavedGame("train", &mRecord, KRReadReason::kInGameList)) << testing::PrintToString(mLog.Lines());
    EXPECT_EQ(train->mpSprite->mPositionMap, at);
    EXPECT_EQ(train->marrayParts[1]->mpSprite->mPositionMap, part);
    EXPECT_EQ(train->marrayJoltOffsets[1].x, jolt.x);
    EXPECT_EQ(train->mfSpeed, 3.0f);
    EXPECT_EQ(train->mSectorMoving.mBoundingBox.GetMin(), box.GetMin());
    for (int tick = 0; tick < 5; ++tick) engine.PerformHourglass();
    EXPECT_NE(train->mpSprite->mPositionMap, at) << "and runs on";
}

// Level_02 with Pellam in the saddle of the first horse, the second
// following it: a quick save and load keeps rider and horse together, the
// follower, the saddlebag and the horse's own flags.
TEST_F(KREngineSavedGameTest, ARiderAndHisHorseStayTogetherThroughALoad) {
    KRGame& game = Game("Level_02");
    ASSERT_TRUE(game.mbLevelLoaded) << testing::PrintToString(mLog.Lines());
    KREngine& engine = *game.mpEngine;
    ASSERT_EQ(engine.marrayHorses.Count(), 3);
    KRElementActorHorse* horse = engine.marrayHorses[0];
    KRElementActorHorse* follower = engine.marrayHorses[1];
    KRElementObject* bag = horse->mpAttachedObject;
    ASSERT_NE(bag, nullptr);
    auto* pellam = static_cast<KRElementActorHuman*>(engine.mpPellam);
    ASSERT_NE(pellam, nullptr);
    horse->mpRider = pellam;
    pellam->mpHorse = horse;
    horse->mpFollower = follower;
    horse->mpAwaitedRider = pellam;
    horse->mbUserInputPossible = 0;
    horse->muwFleeCooldown = 40;
    ASSERT_TRUE(engine.WriteSavedGame("horse", &mRecord)) << testing::PrintToString(mLog.Lines());
    const Bytes saved = Section(*horse);

    horse->mpRider = nullptr;
    pellam->mpHorse = nullptr;
    horse->mpFollower = nullptr;
    horse->mpAttachedObject = nullptr;
    horse->mpAwaitedRider = nullptr;
    horse->mbUserInputPossible = 1;
    horse->muwFleeCooldown = 0;
    ASSERT_TRUE(engine.ReadSavedGame("horse", &mRecord, KRReadReason::kInGameList)) << testing::PrintToString(mLog.Lines());
    // The horse's layer comes back byte for byte, to its end marker.
    constexpr size_t kHorseLayer = 5 + 16 + 1 + 4 + 2 + 2 + 16 + 2;
    const Bytes loaded = Section(*horse);
    ASSERT_GE(loaded.size(), kHorseLayer);
    EXPECT_TRUE(std::equal(loaded.begin(), loaded.begin() + kHorseLayer, saved.begin()));
    EXPECT_EQ(horse->mpRider, pellam);
    EXPECT_EQ(pellam->mpHorse, horse);
    EXPECT_EQ(horse->mpFollower, follower);
    EXPECT_EQ(horse->mpAttachedObject, bag);
    EXPECT_EQ(horse->mpAwaitedRider, pellam);
    EXPECT_EQ(horse->mbUserInputPossible, 0);
    EXPECT_EQ(horse->muwFleeCooldown, 40);

    // A damaged save names the other two horses each other's follower: the
    // load cuts the circle, so Pellam, riding the first, may let one of
    // them follow him (order 232), which walks the line of followers.
    KRElementActorHorse* third = engine.marrayHorses[2];
    horse->mpFollower = nullptr;
    follower->mpFollower = third;
    third->mpFollower = follower;
    ASSERT_TRUE(engine.WriteSavedGame("circle", &mRecord)) << testing::PrintToString(mLog.Lines());
    ASSERT_TRUE(engine.ReadSavedGame("circle", &mRecord, KRReadReason::kInGameList)) << testing::PrintToString(mLog.Lines());
    EXPECT_TRUE(follower->mpFollower == nullptr || third->mpFollower == nullptr) << "no circle is read";
    EXPECT_TRUE(follower->mpFollower == third || third->mpFollower == follower) << "the rest of the line stays";
    ASSERT_EQ(pellam->mpHorse, horse);
    KROrder follow;
    follow.meKind = 232;
    follow.mpTarget = follower;
    pellam->Execute(&follow);
    EXPECT_EQ(horse->mpFollower, follower);
}

}  // namespace

namespace {

namespace qsfs = std::filesystem;

// What a load must give back of a level: the people's places, postures,
// minds and carriers, the script's globals, the vehicles, the horses'
// riders and the camera.
struct LevelPicture {
    struct Person {
        QLGeoPoint2D at;
        uint32_t posture = 0;
        uint32_t ai = 0;
        const void* carrier = nullptr;
        const void* carried = nullptr;
        const void* horse = nullptr;
        bool operator==(const Person&) const = default;
    };
    struct Vehicle {
        QLGeoPoint2D at;
        float speed = 0.0f;
        uint8_t halted = 0;
        bool operator==(const Vehicle&) const = default;
    };
    uint32_t tick = 0;
    std::vector<Person> people;
    std::vector<int> globals;
    std::vector<Vehicle> vehicles;
    std::vector<const void*> riders;
    QLGeoPoint2D view;
    float zoom = 0.0f;

    static LevelPicture Of(const KREngine& engine) {
        LevelPicture picture;
        picture.tick = engine.mulTick;
        for (int i = 0; i < engine.marrayActors.Count(); ++i) {
            const KRElementActor* actor = engine.marrayActors[i];
            Person person;
            if (actor != nullptr) {
                if (actor->mpSprite != nullptr) person.at = actor->mpSprite->mPositionMap;
                person.posture = actor->GetPosture();
                if (const auto* npc = dynamic_cast<const KRElementActorNPC*>(actor)) person.ai = npc->GetAIState();
                if (auto* human = dynamic_cast<KRElementActorHuman*>(const_cast<KRElementActor*>(actor))) {
                    person.carrier = human->mpCarrier;
                    person.carried = human->GetCarriedBody();
                    person.horse = human->mpHorse;
                }
            }
            picture.people.push_back(person);
        }
        for (int i = 0; i < engine.marrayScriptGlobals.Count(); ++i)
            picture.globals.push_back(engine.marrayScriptGlobals[i]);
        for (int i = 0; i < engine.marrayMobiles.Count(); ++i) {
            const KRElementMobile* mobile = engine.marrayMobiles[i];
            picture.vehicles.push_back({mobile->mpSprite->mPositionMap, mobile->mfSpeed, mobile->mbHalted});
        }
        for (int i = 0; i < engine.marrayHorses.Count(); ++i) picture.riders.push_back(engine.marrayHorses[i]->mpRider);
        picture.view = engine.mpointView;
        picture.zoom = engine.mfZoom;
        return picture;
    }
};

void ExpectSamePicture(const LevelPicture& expected, const LevelPicture& actual, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(actual.tick, expected.tick);
    ASSERT_EQ(actual.people.size(), expected.people.size());
    for (size_t i = 0; i < expected.people.size(); ++i) {
        const LevelPicture::Person& e = expected.people[i];
        const LevelPicture::Person& a = actual.people[i];
        EXPECT_EQ(a.at, e.at) << "actor " << i;
        EXPECT_EQ(a.posture, e.posture) << "actor " << i;
        EXPECT_EQ(a.ai, e.ai) << "actor " << i;
        EXPECT_EQ(a.carrier, e.carrier) << "actor " << i;
        EXPECT_EQ(a.carried, e.carried) << "actor " << i;
        EXPECT_EQ(a.horse, e.horse) << "actor " << i;
    }
    EXPECT_EQ(actual.globals, expected.globals);
    ASSERT_EQ(actual.vehicles.size(), expected.vehicles.size());
    for (size_t i = 0; i < expected.vehicles.size(); ++i) {
        EXPECT_EQ(actual.vehicles[i].at, expected.vehicles[i].at) << "vehicle " << i;
        EXPECT_EQ(actual.vehicles[i].speed, expected.vehicles[i].speed) << "vehicle " << i;
        EXPECT_EQ(actual.vehicles[i].halted, expected.vehicles[i].halted) << "vehicle " << i;
    }
    EXPECT_EQ(actual.riders, expected.riders);
    EXPECT_EQ(actual.view, expected.view);
    EXPECT_EQ(actual.zoom, expected.zoom);
}

// The rows of a save, read back into the engine (the same level each time).
std::vector<KREngine::SavedRow> SavedRowsOf(KREngine& engine, KRrawInput* record, const std::string& name) {
    std::vector<KREngine::SavedRow> rows;
    engine.mpSavedRows = &rows;
    EXPECT_TRUE(engine.ReadSavedGame(name, record, KRReadReason::kInGameList)) << name;
    engine.mpSavedRows = nullptr;
    return rows;
}

// The rows where a second save of the level differs from the first. The
// header (title, time stamp, thumbnail), the display's part (its play
// time) and the sound's (its music's place and levels) run on with the
// frames while the tick is halted, and are left out.
std::set<std::string> DifferingRows(KREngine& engine, KRrawInput* record, const std::string& first,
                                    const std::string& second) {
    const auto path = [](const std::string& name) {
        return qsfs::exists(name) ? name : KRGame::SaveFolder() + name;
    };
    const Bytes firstBytes = ReadAll(path(first)), secondBytes = ReadAll(path(second));
    const std::vector<KREngine::SavedRow> firstRows = SavedRowsOf(engine, record, first);
    const std::vector<KREngine::SavedRow> secondRows = SavedRowsOf(engine, record, second);
    if (firstRows.size() != secondRows.size()) return {"the row counts"};
    std::set<std::string> rows;
    for (size_t r = 0; r < firstRows.size(); ++r) {
        const KREngine::SavedRow& a = firstRows[r];
        const KREngine::SavedRow& b = secondRows[r];
        if (a.mstrName == "header" || a.mstrName == "game" || a.mstrName == "sound") continue;
        if (a.mstrName != b.mstrName || a.mullLength != b.mullLength) {
            rows.insert(a.mstrName);
            continue;
        }
        for (uint64_t i = 0; i < a.mullLength; ++i)
            if (a.mullOffset + i >= firstBytes.size() || b.mullOffset + i >= secondBytes.size() ||
                firstBytes[a.mullOffset + i] != secondBytes[b.mullOffset + i]) {
                rows.insert(a.mstrName);
                break;
            }
    }
    return rows;
}

// What every drawn frame moves on by itself, the tick halted or not, as the
// drawing pass is meant to: the squad's selection fade (each character's
// `Refresh` counts `mslHulkTicksLeft` down by one per frame drawn and sets
// `mswHulkAlpha` from it; the afterimage and the roll preview age there too),
// the ground marks (`RefreshMark` fades each mark by 5 per frame drawn: a
// paused game that draws its view keeps fading them) and the rain
// (`DrawRain` renews `muwRainOffset` in every frame drawn on an even tick;
// the drawing clears `mbFlashNow`). So two saves made while halted differ in
// the selected characters' rows, in "ground mark" and in "weather".
struct DrawnFrameState {
    struct Fade {
        KRElementActorPC* who = nullptr;
        int32_t left = 0;
        uint32_t total = 0;
        int16_t alpha = 0;
        uint8_t fading = 0, shown = 0, rollGhost = 0;
        float duration = 0.0f;
        uint16_t afterimage = 0;
    };
    std::vector<Fade> fades;
    QLList<KRGroundInfo> marks;
    uint8_t flash = 0;
    uint16_t rain = 0;

    static DrawnFrameState Of(KREngine& engine) {
        DrawnFrameState state;
        for (KRElement* element : engine.marrayElements)
            if (auto* pc = dynamic_cast<KRElementActorPC*>(element)) {
                state.fades.push_back({pc, pc->mslHulkTicksLeft, pc->mulHulkTicksTotal, pc->mswHulkAlpha,
                                       pc->mbHulkFading, pc->mbSelectionShown, pc->mbShowRollGhost,
                                       pc->mfHulkDuration, pc->muwAfterimageTicks});
            }
        state.marks = engine.mGroundMark.mlistMarks;
        state.flash = engine.mbFlashNow;
        state.rain = engine.muwRainOffset;
        return state;
    }
    // Trades the held values with the engine's: a second call puts the
    // engine's back.
    void Swap(KREngine& engine) {
        for (Fade& fade : fades) {
            KRElementActorPC& pc = *fade.who;
            std::swap(pc.mslHulkTicksLeft, fade.left);
            std::swap(pc.mulHulkTicksTotal, fade.total);
            std::swap(pc.mswHulkAlpha, fade.alpha);
            std::swap(pc.mbHulkFading, fade.fading);
            std::swap(pc.mbSelectionShown, fade.shown);
            std::swap(pc.mbShowRollGhost, fade.rollGhost);
            std::swap(pc.mfHulkDuration, fade.duration);
            std::swap(pc.muwAfterimageTicks, fade.afterimage);
        }
        std::swap(engine.mGroundMark.mlistMarks, marks);
        std::swap(engine.mbFlashNow, flash);
        std::swap(engine.muwRainOffset, rain);
    }
};

// The rows of `found` not in `allowed`.
std::set<std::string> RowsBeyond(const std::set<std::string>& found, const std::set<std::string>& allowed) {
    std::set<std::string> beyond;
    std::set_difference(found.begin(), found.end(), allowed.begin(), allowed.end(),
                        std::inserter(beyond, beyond.begin()));
    return beyond;
}

// The menus above the loop, each opening running the next of its answers:
// an answer may save as the save screen does and leaves its request.
class QuickSaveMenu : public KRGameMenuInterface {
public:
    struct Answer {
        uint16_t request = KRMenuRequestNone;
        std::function<void(KRrawInput*)> act = nullptr;
    };
    bool DisplayGameMenu(KRInGameMenuCode, KRrawInput* record, bool) override {
        if (calls >= answers.size()) return false;
        const Answer& answer = answers[calls++];
        request = answer.request;
        if (answer.act) answer.act(record);
        return true;
    }
    bool DisplayDebriefing(bool) override { return false; }
    uint16_t DisplayPauseMenu() override { return 0; }
    void DisplayMessage(const std::wstring&) override {}
    bool SerializeObjectives(QLFile&) override { return true; }
    bool TakeSaveTitle(std::wstring& title) override {
        title = L"Before the gate";
        return true;
    }
    // Asked once the restart point is written, before the first tick.
    bool GetLoadRequest(std::string& name) const override {
        if (atStart) atStart();
        name = file;
        return false;
    }
    KRReadReason GetLoadReason() const override { return KRReadReason::kInGameList; }
    void ClearLoadRequest() override {}
    uint16_t GetRequest(uint16_t& requestedLevel, std::string& requestedFile) const override {
        requestedLevel = 0;  // the profile's level: the one being played
        requestedFile = file;
        return request;
    }
    void ClearRequest() override { request = KRMenuRequestNone; }

    std::vector<Answer> answers;
    std::function<void()> atStart = nullptr;
    size_t calls = 0;
    uint16_t request = KRMenuRequestNone;
    std::string file;
};

// The loop driven frame by frame from its hook: each step waits for its
// condition, then acts; a step that waits too long ends the loop.
struct LoopScript {
    struct Step {
        const char* name;
        std::function<bool()> ready;
        std::function<void()> act;
    };
    std::vector<Step> steps;
    size_t next = 0;
    int frame = 0, waited = 0;
    uint32_t lastTick = 0;
    bool stillTick = false;  // no tick since the previous frame
    std::string stalled;

    static LoopScript* mpRunning;
    void Run(KRGame& game);
    static void Hook() {
        LoopScript& s = *mpRunning;
        ++s.frame;
        const uint32_t tick = KREngine::mpEngine != nullptr ? KREngine::mpEngine->mulTick : 0;
        s.stillTick = s.frame > 1 && tick == s.lastTick;
        s.lastTick = tick;
        if (s.next >= s.steps.size()) {
            zarsdlfw_quit = 1;
            return;
        }
        Step& step = s.steps[s.next];
        if (step.ready()) {
            step.act();
            ++s.next;
            s.waited = 0;
        } else if (++s.waited > 1500) {
            s.stalled = step.name;
            if (const KRDialogue* dialogue = KRDialogue::mpDialogue)
                s.stalled += dialogue->mbPlaying || dialogue->muwStartCountdown != 0 ? " (a dialogue plays)" : "";
            if (KREngine::mpEngine != nullptr && KREngine::mpEngine->mbUserLocked)
                s.stalled += " (the player is locked out)";
            zarsdlfw_quit = 1;
        }
    }
};
LoopScript* LoopScript::mpRunning = nullptr;

// Plays the level's loop, the script acting at each frame, until it leaves
// for the menus.
void LoopScript::Run(KRGame& game) {
    mpRunning = this;
    zarsdlfw_frame_hook = Hook;
    Watchdog watchdog(240, true);
    EXPECT_EQ(game.GameLoop(), KRGame::kToMenus);
    EXPECT_FALSE(watchdog.Cancel());
    zarsdlfw_frame_hook = nullptr;
    zarsdlfw_quit = 0;
    mpRunning = nullptr;
}

// A clock that each wait moves on, so that frames pace without waiting.
int64_t gQuickSaveNow = 0;
int64_t QuickSaveNow() { return gQuickSaveNow; }
void QuickSaveSleep(int64_t ms) { gQuickSaveNow += ms > 0 ? ms : 1; }

struct QuickSaveLevel {
    const char* level;
    bool train;
    bool bodyAndHorse;  // Brannock carries a guard, Pellam rides
};

// In each demo level, played through the game loop in timeless mode (the
// pause key halts the tick, so that a picture taken while halted is the
// one a save or load in the next frame sees): a quick save while the squad
// walks, played on, the quick load gives the saved level back; a named
// save written as the save screen writes it and loaded through the menu's
// request; the menu's restart gives the level's start. Each save, written
// again after its load, matches it in every row but those that halted
// frames change as well (the squad's animation, the ground marks, the
// weather).
TEST_F(KREngineSavedGameTest, EveryDemoLevelComesBackFromItsSavesAndRestartPoint) {
    const QuickSaveLevel levels[] = {{"Level_00", false, false}, {"Level_01", false, false},
                                     {"Level_02", false, true}, {"Level_03", true, false}};
    for (const QuickSaveLevel& row : levels) {
        SCOPED_TRACE(row.level);
        mGame.reset();
        mLog.Clear();
        QuickSaveMenu menu;
        KRGame::mClock = {QuickSaveNow, QuickSaveSleep};
        KRGame& game = Game(row.level);
        ASSERT_TRUE(game.mbLevelLoaded) << testing::PrintToString(mLog.Lines());
        KREngine& engine = *game.mpEngine;
        game.mbTimeless = true;
        KRGameInputTranslator& translator = *KRGameInputTranslator::mpInstance;
        translator.mauwKeys[27] = kKeyF1 + 4;  // F5
        translator.mauwKeys[28] = kKeyF1 + 8;  // F9
        translator.mauwKeys[30] = kKeyP;
        qsfs::remove(KRGame::QuickSavePath());
        // The level's start: as the restart point holds it.
        LevelPicture start;
        menu.atStart = [&start, &engine] { start = LevelPicture::Of(engine); };
        if (row.train) { ASSERT_FALSE(engine.marrayMobiles.IsEmpty()); }

        LevelPicture quickSaved, playedOn, quickLoaded, named, namedLoaded, restarted;
        std::string namedFile;
        LoopScript script;
        KRrawInput order{};
        auto walk = [&engine, &order](float dx, float dy) {
            engine.StateSelectActor(0);
            engine.StateSelectActor(1 | 2 | 4 | 8 | 16 | 64);
            if (engine.mlistSelection.IsEmpty()) return;
            const QLGeoPoint2D from = engine.mlistSelection[0]->mpSprite->mPositionMap;
            engine.PerformGroupMove(order, QLGeoPoint2D(from.x + dx, from.y + dy), 3);
        };
        // A guard knocked out on Brannock's shoulder and Pellam in the first
        // horse's saddle, or both let go.
        int globals = 0;
        auto carry = [&engine](bool on) {
            auto* brannock = dynamic_cast<KRBrannock*>(KRElementOf(engine.mpBrannock));
            auto* pellam = static_cast<KRElementActorHuman*>(engine.mpPellam);
            KRElementActorNPCVillain* guard = nullptr;
            for (KRElement* element : engine.marrayElements)
                if (guard == nullptr) guard = dynamic_cast<KRElementActorNPCVillain*>(element);
            ASSERT_NE(brannock, nullptr);
            ASSERT_NE(pellam, nullptr);
            ASSERT_NE(guard, nullptr);
            ASSERT_FALSE(engine.marrayHorses.IsEmpty());
            KRElementActorHorse* horse = engine.marrayHorses[0];
            if (on) {
                guard->SetConcussionOfTheBrain(2000, true);
                guard->SetCarrier(engine.mpBrannock);
                brannock->mpCarriedBody = guard;
                horse->mpRider = pellam;
                pellam->mpHorse = horse;
            } else {
                guard->mpCarrier = nullptr;
                brannock->mpCarriedBody = nullptr;
                horse->mpRider = nullptr;
                pellam->mpHorse = nullptr;
            }
        };
        auto tap = [](SDL_Scancode key) { return [key] { PushEvents(Tap(key)); }; };
        auto after = [&script](int frames) { return [&script, frames] { return script.frame >= frames; }; };
        // Played: the intro over, the player in charge and no one speaking.
        auto playing = [&engine] {
            const KRDialogue* dialogue = KRDialogue::mpDialogue;
            const bool talking = dialogue != nullptr && (dialogue->mbPlaying || dialogue->muwStartCountdown != 0);
            return engine.mbUserLocked == 0 && !talking;
        };
        auto halted = [&script, playing] { return script.stillTick && playing(); };
        uint32_t mark = 0;
        auto ticked = [&engine, &mark](uint32_t count) {
            return [&engine, &mark, count] { return engine.mulTick >= mark + count; };
        };
        auto atTick = [&engine](const uint32_t& tick) { return [&engine, &tick] { return engine.mulTick == tick; }; };
        auto always = [] { return true; };
        // The menu: a named save as the save screen writes it, its load,
        // then the restart.
        std::set<std::string> changing, quickDifference{"not compared"}, namedDifference{"not compared"};
        std::set<std::string> beyondDrawing{"not compared"};
        DrawnFrameState drawnAtSave;
        menu.answers = {
            {KRMenuRequestNone,
             [&engine, &quickDifference](KRrawInput* record) {
                 ASSERT_TRUE(engine.WriteSavedGame("again", record));
                 quickDifference = DifferingRows(engine, record, KRGame::kQuickSave, "again");
             }},
            {KRMenuRequestNone,
             [&menu, &engine, &namedFile](KRrawInput* record) {
                 KRPlayerProfile* profile = KRPlayerProfileManager::mInstance.GetActiveProfile();
                 KRCustomSaveGame* save = profile->AddCustomSaveGame(profile->mulCurrentLevel);
                 namedFile = save->GetFileName();
                 EXPECT_TRUE(engine.WriteSavedGame(namedFile, record));
                 menu.file.clear();
             }},
            {KRMenuRequestLoadGame, [&menu, &namedFile](KRrawInput*) { menu.file = namedFile; }},
            {KRMenuRequestNone,
             [&engine, &namedFile, &namedDifference](KRrawInput* record) {
                 ASSERT_TRUE(engine.WriteSavedGame("again", record));
                 namedDifference = DifferingRows(engine, record, namedFile, "again");
             }},
            {KRMenuRequestStartLevel, [&menu](KRrawInput*) { menu.file.clear(); }},
        };
        script.steps = {
            // The pointer in the middle of the screen, where it scrolls nothing.
            {"centre the pointer", after(1),
             [&game] {
                 QLThreadedInput::mpointPosition = QLGeoPoint2D(512.0f, 384.0f);
                 if (QLUIMouse* mouse = game.mUI.GetMouse()) mouse->mpointPosition = QLThreadedInput::mpointPosition;
             }},
            {"order a walk", [&script, playing] { return script.frame >= 2 && playing(); },
             [&] {
                 mark = engine.mulTick;
                 walk(-90.0f, 40.0f);
                 for (int i = 0; i < engine.marrayMobiles.Count(); ++i) engine.marrayMobiles[i]->mbHalted = 0;
             }},
            {"halt", ticked(12), tap(SDL_SCANCODE_P)},
            {"quick save", halted,
             [&] {
                 if (row.bodyAndHorse) carry(true);
                 globals = engine.marrayScriptGlobals.Count();
                 engine.marrayScriptGlobals.Resize(globals + 1);
                 engine.marrayScriptGlobals[globals] = 41;
                 quickSaved = LevelPicture::Of(engine);
                 // No frame is drawn between here and the save.
                 drawnAtSave = DrawnFrameState::Of(engine);
                 PushEvents(Tap(SDL_SCANCODE_F5));
             }},
            {"go on", [] { return QLFile::Exists(KRGame::QuickSavePath()); },
             [&] {
                 // What changes over the halted frames alone, with no load:
                 // only what the drawing pass moves (see DrawnFrameState).
                 KRrawInput control{};
                 ASSERT_TRUE(engine.WriteSavedGame("control", &control));
                 // With the drawn frames' state as it was at the save, not
                 // a byte of the game has moved: the tick is halted.
                 drawnAtSave.Swap(engine);
                 const bool written = engine.WriteSavedGame("still", &control);
                 drawnAtSave.Swap(engine);
                 ASSERT_TRUE(written);
                 // Comparing reads the saves back into the engine, and a read
                 // marks the grid's shadow zones changed until the next tick:
                 // so both are written first, and the control is read last,
                 // the state the game goes on from.
                 beyondDrawing = DifferingRows(engine, &control, KRGame::kQuickSave, "still");
                 changing = DifferingRows(engine, &control, KRGame::kQuickSave, "control");
                 mark = engine.mulTick;
                 PushEvents(Tap(SDL_SCANCODE_P));
             }},
            {"walk elsewhere", ticked(8),
             [&] {
                 walk(60.0f, -50.0f);
                 if (row.bodyAndHorse) carry(false);
                 engine.marrayScriptGlobals[globals] = -3;
             }},
            {"halt again", ticked(30), tap(SDL_SCANCODE_P)},
            {"quick load", halted,
             [&] {
                 playedOn = LevelPicture::Of(engine);
                 PushEvents(Tap(SDL_SCANCODE_F9));
             }},
            {"loaded", atTick(quickSaved.tick),
             [&] {
                 quickLoaded = LevelPicture::Of(engine);
                 PushEvents(Tap(SDL_SCANCODE_ESCAPE));
             }},
            {"saved again", [&menu] { return menu.calls == 1; },
             [&] {
                 mark = engine.mulTick;
                 PushEvents(Tap(SDL_SCANCODE_P));
             }},
            {"halt for the named save", ticked(15), tap(SDL_SCANCODE_P)},
            {"named save", halted,
             [&] {
                 named = LevelPicture::Of(engine);
                 PushEvents(Tap(SDL_SCANCODE_ESCAPE));
             }},
            {"go on after the save", [&menu] { return menu.calls == 2; },
             [&] {
                 mark = engine.mulTick;
                 PushEvents(Tap(SDL_SCANCODE_P));
             }},
            {"halt for the named load", ticked(15), tap(SDL_SCANCODE_P)},
            {"named load", halted, tap(SDL_SCANCODE_ESCAPE)},
            {"named loaded", [&] { return menu.calls == 3 && engine.mulTick == named.tick; },
             [&] {
                 namedLoaded = LevelPicture::Of(engine);
                 PushEvents(Tap(SDL_SCANCODE_ESCAPE));
             }},
            {"named saved again", [&menu] { return menu.calls == 4; }, tap(SDL_SCANCODE_ESCAPE)},
            {"restarted", [&] { return menu.calls == 5 && engine.mulTick == start.tick; },
             [&] { restarted = LevelPicture::Of(engine); }},
            {"leave", always, [] {}},
        };
        script.Run(game);
        ASSERT_TRUE(script.stalled.empty()) << "stalled at \"" << script.stalled << "\", frame " << script.frame;
        ASSERT_EQ(script.next, script.steps.size());

        EXPECT_NE(playedOn.tick, quickSaved.tick);
        EXPECT_NE(playedOn.people, quickSaved.people) << "people moved or let go after the save";
        EXPECT_NE(playedOn.globals, quickSaved.globals);
        EXPECT_EQ(beyondDrawing, std::set<std::string>{}) << "rows the halted frames changed beyond the drawing";
        // Written again after its load, a save differs only where halted
        // frames change it too: the drawing's own state.
        EXPECT_EQ(RowsBeyond(quickDifference, changing), std::set<std::string>{}) << "the quick save";
        EXPECT_EQ(RowsBeyond(namedDifference, changing), std::set<std::string>{}) << "the named save";
        ExpectSamePicture(quickSaved, quickLoaded, "the quick load");
        ExpectSamePicture(named, namedLoaded, "the named load");
        ExpectSamePicture(start, restarted, "the restart");
        if (row.train) {
            EXPECT_NE(playedOn.vehicles[0].at, quickSaved.vehicles[0].at) << "the train ran on after the save";
        }
        EXPECT_EQ(mLog.Count("STRENG VERBOTEN"), 0u) << testing::PrintToString(mLog.Lines());
    }
}

// What a load must give back of each element, by creation number: in play
// and shown (drawn, seeing and seen, clickable), where it stands, the
// building it is in, its life and its AI's state.
struct ElementState {
    bool animal = false;
    uint8_t inPlay = 0, shown = 0;
    int sector = -1;
    uint16_t level = 0;
    QLGeoPoint2D at;
    int building = -1;
    int16_t life = 0;
    uint32_t ai = 0, substate = 0;
};

std::map<uint32_t, ElementState> ElementStatesOf(const KREngine& engine) {
    std::map<uint32_t, ElementState> states;
    for (const KRElement* element : engine.marrayElements) {
        if (element == nullptr) continue;
        ElementState& state = states[element->mulCreationID];
        state.animal = (element->mulType & 7) == KRelementTypeAnimal;
        state.inPlay = element->mbInPlay;
        state.shown = element->mbShown;
        if (const KRSprite* sprite = element->mpSprite) {
            state.sector = sprite->mpSector != nullptr ? sprite->mpSector->mswNumber : -1;
            state.level = sprite->muwLevel;
            state.at = sprite->mPositionMap;
        }
        if (const auto* human = dynamic_cast<const KRElementActorHuman*>(element)) {
            if (human->mpBuilding != nullptr) state.building = human->mpBuilding->mswNumber;
            state.life = human->mswLifePoints;
        }
        if (const auto* npc = dynamic_cast<const KRElementActorNPC*>(element)) {
            state.ai = npc->GetAIState();
            state.substate = npc->GetAISubstate();
        }
    }
    return states;
}

bool InBuilding(const KRElement* element) {
    const KRSector* sector = element->mpSprite != nullptr ? element->mpSprite->mpSector : nullptr;
    return sector != nullptr && (sector->mulType & KRsectorTypeBuilding) != 0;
}

// The campaign map's load: the menus ask for a saved game before the level
// loaded afresh plays its first frame.
class CampaignMapMenu : public QuickSaveMenu {
public:
    bool GetLoadRequest(std::string& name) const override {
        name = file;
        return true;
    }
    KRReadReason GetLoadReason() const override { return KRReadReason::kMapList; }
    void ClearLoadRequest() override { taken = true; }
    bool taken = false;
};

// The loop reads the clock as each frame starts, before its tick: what a
// read sees once the save is loaded is the level before anything moved.
std::function<void()> gOnClockRead;
int64_t WatchedNow() {
    if (gOnClockRead) gOnClockRead();
    return QuickSaveNow();
}

struct CampaignLoadLevel {
    const char* level;
    // The actor the level's script sets seeking (AI state 3) as Pellam
    // steps onto the mill's porch, which brings the mill patroller out;
    // -1 for none.
    int32_t seeker;
    // Where Pellam walks: across the yard's lookout stretch, which brings
    // the outlaws out (x negative: he stays).
    QLGeoPoint2D walkTo;
    // Sticks Brannock's knife in one who came out, alive.
    bool knifeInTheLiving;
    // Saved while those the level starts inside are still there.
    bool savedInside = false;
};

// Played until those the level's start put in a building (by the level's
// building record or by its script) have walked out, then quick-saved; the
// save loaded as the campaign map loads it, into the level loaded afresh,
// gives every element back as it was saved, shown or hidden alike.
TEST_F(KREngineSavedGameTest, ALevelLoadedFromTheCampaignMapIsTheSavedOne) {
    const CampaignLoadLevel levels[] = {{"Level_02", 8, {-1.0f, 0.0f}, false},
                                        {"Level_03", -1, {700.0f, 1000.0f}, true},
                                        {"Level_03", -1, {-1.0f, 0.0f}, false, true}};
    for (const CampaignLoadLevel& row : levels) {
        SCOPED_TRACE(std::string(row.level) + (row.savedInside ? ", saved with the outlaws inside" : ""));
        mGame.reset();
        mLog.Clear();
        std::map<uint32_t, ElementState> saved, loaded;
        std::vector<uint32_t> cameOut;
        uint32_t savedTick = 0;
        {
            QuickSaveMenu menu;
            KRGame::mClock = {QuickSaveNow, QuickSaveSleep};
            KRGame& game = Game(row.level);
            ASSERT_TRUE(game.mbLevelLoaded) << testing::PrintToString(mLog.Lines());
            KREngine& engine = *game.mpEngine;
            game.mbTimeless = true;
            KRGameInputTranslator& translator = *KRGameInputTranslator::mpInstance;
            translator.mauwKeys[27] = kKeyF1 + 4;  // F5
            translator.mauwKeys[30] = kKeyP;
            qsfs::remove(KRGame::QuickSavePath());
            std::vector<KRElementActor*> inside;
            LoopScript script;
            auto playing = [&engine] {
                const KRDialogue* dialogue = KRDialogue::mpDialogue;
                const bool talking = dialogue != nullptr && (dialogue->mbPlaying || dialogue->muwStartCountdown != 0);
                return engine.mbUserLocked == 0 && !talking;
            };
            auto tap = [](SDL_Scancode key) { return [key] { PushEvents(Tap(key)); }; };
            uint32_t outAt = 0;
            script.steps = {
                {"the player in charge", [&script, playing] { return script.frame >= 2 && playing(); },
                 [&] {
                     for (KRElementActor* actor : engine.marrayActors)
                         if (actor != nullptr && InBuilding(actor)) inside.push_back(actor);
                     if (row.seeker >= 0) {
                         ASSERT_TRUE(KRScript::SetAIState(KRScript::GetActor(row.seeker), 3));
                     }
                     if (row.walkTo.x < 0.0f) return;
                     KRElement* pellam = KRElementOf(engine.mpPellam);
                     ASSERT_NE(pellam, nullptr);
                     auto* move = new KRSequenceElement;
                     move->AsGenericMove(1, KRcommandMove, pellam, row.walkTo, 3, nullptr, 0.0f, false, false);
                     auto* sequence = new KRSequence;
                     move->AppendToSequence(sequence);
                     engine.mpSequenceManager->LaunchSequence(sequence);
                 }},
                {"out of the building",
                 [&] {
                     return row.savedInside ||
                            std::none_of(inside.begin(), inside.end(), [](KRElementActor* a) { return InBuilding(a); });
                 },
                 [&] { outAt = engine.mulTick; }},
                {"a few steps further", [&] { return engine.mulTick >= outAt + 10; }, tap(SDL_SCANCODE_P)},
                {"quick save", [&script, playing] { return script.stillTick && playing(); },
                 [&] {
                     if (row.knifeInTheLiving) {
                         auto* brannock = dynamic_cast<KRBrannock*>(KRElementOf(engine.mpBrannock));
                         auto* outlaw = dynamic_cast<KRElementActorNPC*>(inside.front());
                         ASSERT_NE(brannock, nullptr);
                         ASSERT_NE(brannock->mpKnife, nullptr);
                         ASSERT_NE(outlaw, nullptr);
                         outlaw->SetKnife(brannock->mpKnife);
                     }
                     saved = ElementStatesOf(engine);
                     savedTick = engine.mulTick;
                     PushEvents(Tap(SDL_SCANCODE_F5));
                 }},
                {"saved", [] { return QLFile::Exists(KRGame::QuickSavePath()); }, [] {}},
            };
            script.Run(game);
            ASSERT_TRUE(script.stalled.empty()) << "stalled at \"" << script.stalled << "\", frame " << script.frame;
            ASSERT_EQ(script.next, script.steps.size()) << "frame " << script.frame;
            ASSERT_FALSE(inside.empty()) << "someone starts in a building";
            for (KRElementActor* actor : inside) cameOut.push_back(actor->mulCreationID);
        }
        mGame.reset();
        {
            CampaignMapMenu menu;
            menu.file = KRGame::kQuickSave;
            KRGame::mClock = {WatchedNow, QuickSaveSleep};
            KRGame& game = Game(row.level);
            ASSERT_TRUE(game.mbLevelLoaded) << testing::PrintToString(mLog.Lines());
            KREngine& engine = *game.mpEngine;
            bool captured = false, ticked = false;
            gOnClockRead = [&] {
                if (!menu.taken || ticked) return;
                if (engine.mulTick == savedTick) {
                    loaded = ElementStatesOf(engine);
                    captured = true;
                } else if (captured) {
                    ticked = true;
                }
            };
            LoopScript script;
            script.steps = {{"a frame played", [] { return true; }, [] {}}};
            script.Run(game);
            gOnClockRead = nullptr;
            ASSERT_TRUE(captured) << "the saved tick read back, before the next";
        }
        ASSERT_EQ(loaded.size(), saved.size());
        if (!row.savedInside) {
            for (uint32_t id : cameOut) EXPECT_EQ(saved[id].shown, 1) << "element " << id << " came out in view";
        }
        for (const auto& [id, state] : saved) {
            const ElementState& back = loaded[id];
            EXPECT_EQ(back.inPlay, state.inPlay) << "element " << id;
            // An animal's drawing sets its own from its in-play flag.
            if (!state.animal) { EXPECT_EQ(back.shown, state.shown) << "element " << id; }
            EXPECT_EQ(back.sector, state.sector) << "element " << id;
            EXPECT_EQ(back.level, state.level) << "element " << id;
            EXPECT_EQ(back.at, state.at) << "element " << id;
            EXPECT_EQ(back.building, state.building) << "element " << id;
            EXPECT_EQ(back.life, state.life) << "element " << id;
            EXPECT_EQ(back.ai, state.ai) << "element " << id;
            EXPECT_EQ(back.substate, state.substate) << "element " << id;
        }
        EXPECT_EQ(mLog.Count("STRENG VERBOTEN"), 0u) << testing::PrintToString(mLog.Lines());
    }
}

}  // namespace
