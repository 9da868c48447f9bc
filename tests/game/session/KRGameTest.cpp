// The game object on a copy of the demo data: the heads-up display's
// layout, dead zones and keys, the input resets, and the game loop's ways
// out (a level that fails to load, the window closed while away, the menu
// key after the focus returns), its screenshots, its frame pacing and the
// clock that times clicks.
#include <SDL.h>

#include <gtest/gtest.h>

#include <cstring>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../level/EngineTestActor.h"
#include "FileBytes.h"
#include "KRGameTestSupport.h"
#include "LogCapture.h"
#include "MenuTestSupport.h"
#include "engine/QLDrawManager.h"
#include "engine/QLResourceManager.h"
#include "game/KRglobalOptions.h"
#include "game/VardelloWinMain.h"
#include "game/characters/KRBrannock.h"
#include "game/characters/KRPellam.h"
#include "game/level/KRaction.h"
#include "game/level/KRDialogue.h"
#include "game/objects/KRElementMobile.h"
#include "game/objects/KRElementTarget.h"
#include "game/scripting/KRScript.h"
#include "game/sound/KRSoundSourceManager.h"
#include "game/sprite/KRSprite.h"
#include "ui/input/QLUIMouse.h"
#include "engine/QLPictureTarga.h"
#include "engine/QLVideo.h"
#include "game/commands/KRGameInputTranslator.h"
#include "game/level/KREngine.h"
#include "game/level/KRManagerFactory.h"
#include "game/menus/KRMenu.h"
#include "game/session/KRGame.h"
#include "game/session/KRGameMenuInterface.h"
#include "ui/input/QLKeyCodes.h"
#include "game/session/KRPlayerProfileManager.h"
#include "game/sound/KRSound.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRPathFinder.h"
#include "game/spatial/KRSectorScript.h"
#include "platform/RMIX.h"
#include "platform/zarsdlfw.h"
#include "platform/zarsdlfw_boot.h"
#include "platform/zarsdlfw_pace.h"

namespace {

namespace fs = std::filesystem;

QLGeoPoint2D TopLeft(const QLWidget& widget) { return widget.mboxWidget.GetMin(); }

TEST_F(KRGameTest, TheBottomBarIsLaidOutFromTheScreenSize) {
    struct Case {
        uint16_t width, height;
        QLGeoPoint2D locker, brannock;
    };
    for (const Case& c : {Case{1024, 768, {931, 716}, {80, 710}}, Case{1024, 576, {931, 524}, {80, 518}}}) {
        SCOPED_TRACE(c.height);
        mGame.reset();
        Resolution(c.width, c.height);
        KRGame& game = Game();
        EXPECT_EQ(TopLeft(game.mtoggleLocker), c.locker);
        EXPECT_EQ(TopLeft(game.mradioBrannock), c.brannock);
        EXPECT_EQ(game.mMinimap.GetOrigin(), QLGeoPoint2D(c.width - 67, c.height - 82));
        // The bar covers the bottom 41 rows; the quick buttons, placed from
        // the row H - 58, lie above it.
        EXPECT_EQ(game.mwndCharacterSelection.GetOrigin(), QLGeoPoint2D(0, c.height - 41));
        EXPECT_EQ(TopLeft(game.mbuttonQuickBrannock), QLGeoPoint2D(106, c.height - 58 - 16));

        // A change to the same size, twice, gives the layout of construction.
        auto layout = [&game] {
            std::vector<float> corners;
            for (int i = 0; i < game.mwndCharacterSelection.GetNumberOfWidgets(); ++i) {
                const QLGeoBoundingBox2D& box = game.mwndCharacterSelection.GetWidget(i)->mboxWidget;
                for (float v : {box.GetMin().x, box.GetMin().y, box.GetMax().x, box.GetMax().y}) corners.push_back(v);
            }
            return corners;
        };
        const auto built = layout();
        EXPECT_EQ(game.ChangeResolution(c.width, c.height), 1);
        const auto once = layout();
        game.ChangeResolution(c.width, c.height);
        EXPECT_EQ(layout(), once);
        EXPECT_EQ(once, built);
        EXPECT_EQ(game.mwndCharacterSelection.GetOrigin(), QLGeoPoint2D(0, c.height - 58))
            << "after a change the bar keeps its 58 rows";
    }
}

// With the demo's art, every widget of the bar and the minimap's button lie
// inside the screen at each resolution a profile may take.
TEST_F(KRGameTest, TheWholeBottomBarShowsOnTheScreen) {
    for (const uint16_t height : {768, 640, 576}) {
        SCOPED_TRACE(height);
        mGame.reset();
        Resolution(1024, height);
        KRGame& game = Game();
        std::vector<QLGeoBoundingBox2D> boxes{game.mMinimap.mButtonBox};
        for (int i = 0; i < game.mwndCharacterSelection.GetNumberOfWidgets(); ++i)
            boxes.push_back(game.mwndCharacterSelection.GetWidget(i)->mboxWidget);
        for (const QLGeoBoundingBox2D& box : boxes) {
            EXPECT_GT(box.GetMax().y, box.GetMin().y) << "a picture";
            EXPECT_GE(box.GetMin().x, 0.0f);
            EXPECT_LE(box.GetMax().x, 1024.0f);
            EXPECT_LE(box.GetMax().y, static_cast<float>(height))
                << "widget at " << box.GetMin().x << "," << box.GetMin().y;
        }
    }
}

// The demo level holds only Pellam: every other portrait is disabled, and
// each stays in its ring and its window.
TEST_F(KRGameTest, AbsentCharactersKeepDisabledButtonsInTheRing) {
    KRGame& game = Game();
    ASSERT_TRUE(game.mbLevelLoaded);
    QLWidgetRadioButton<KRUIRendererCustom>* ring[] = {&game.mradioBrannock, &game.mradioPellam,
                                                       &game.mradioTobin,    &game.mradioYsolde,
                                                       &game.mradioQuintaro, &game.mradioLirae};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(ring[i]->mbEnabled, i == 1) << i;
        EXPECT_EQ(ring[i]->mpNextRadio, ring[(i + 1) % 6]) << i;
        EXPECT_EQ(ring[i]->GetWindow(), &game.mwndCharacterSelection) << i;
        EXPECT_EQ(ring[i]->mRenderer.mulSecondResource, ring[i]->mRenderer.mulResource + 1) << i;
    }
    EXPECT_EQ(game.mwndCharacterSelection.GetNumberOfWidgets(), 26);
    EXPECT_EQ(game.mUI.GetNumberOfWindows(), 5) << "minimap, panel, bar, reload panel, dialogue";
    EXPECT_FALSE(game.mwndReloadPannel.IsEnabled());
    EXPECT_TRUE(game.mwndReloadPannel.IsExcluded(&game.mmultiReloadActivator));
    EXPECT_FALSE(game.mbuttonQuickStart.mbEnabled);
}

// A portrait shows its dead picture (the two swapped) until a load brings
// its character back: only a character in the level with no life left
// gets its living picture again.
TEST_F(KRGameTest, RestoringTheInterfaceBringsBackLivingPortraits) {
    KRGame& game = Game();
    auto brannock = std::make_unique<EngineTestCharacter<KRBrannock>>();
    game.mpEngine->mpBrannock = brannock.get();
    auto dead = [](QLWidgetRadioButton<KRUIRendererCustom>& portrait) {
        std::swap(portrait.mRenderer.mulResource, portrait.mRenderer.mulSecondResource);
    };
    struct Case {
        int16_t life;
        uint32_t brannockShown;
    };
    for (const Case& c : {Case{100, 3}, Case{0, 2}}) {
        game.mradioBrannock.mRenderer.mulResource = 2;
        game.mradioBrannock.mRenderer.mulSecondResource = 3;
        game.mradioTobin.mRenderer.mulResource = 6;
        game.mradioTobin.mRenderer.mulSecondResource = 7;
        dead(game.mradioBrannock);
        dead(game.mradioTobin);
        KRrawInput record;
        for (int16_t& life : record.mawHealth) life = c.life;
        game.RestoreInterfaceForDead(record);
        EXPECT_EQ(game.mradioBrannock.mRenderer.mulResource, c.brannockShown) << c.life;
        EXPECT_EQ(game.mradioTobin.mRenderer.mulResource, 7u) << "Tobin is not in the level";
        // Restoring twice changes nothing more.
        game.RestoreInterfaceForDead(record);
        EXPECT_EQ(game.mradioBrannock.mRenderer.mulResource, c.brannockShown) << c.life;
    }
    game.mpEngine->mpBrannock = nullptr;
}

// The select-all key selects every character present, each answering;
// the select-none key empties the selection.
TEST_F(KRGameTest, TheGlobalKeysSelectTheSquadOrNobody) {
    KRGame& game = Game();
    auto brannock = std::make_unique<EngineTestCharacter<KRBrannock>>();
    game.mpEngine->mpBrannock = brannock.get();
    KRrawInput record;
    record.mubKey11Released = 1;
    // Pellam, the level's one character, stands selected from its start:
    // the key adds Brannock after him.
    ASSERT_TRUE(game.mpEngine->StateIsSelected(2));
    EXPECT_TRUE(game.ProcessGlobalKey(record));
    EXPECT_TRUE(game.mpEngine->StateIsSelected(brannock.get()));
    EXPECT_TRUE(game.mpEngine->StateIsSelected(2));
    EXPECT_EQ(game.mpEngine->mlistSelection.Count(), 2);
    EXPECT_EQ(brannock->mLines, std::vector<uint16_t>{0});
    record = KRrawInput{};
    record.mubKey12Released = 1;
    game.ProcessGlobalKey(record);
    EXPECT_TRUE(game.mpEngine->mlistSelection.IsEmpty());
    game.mpEngine->mpBrannock = nullptr;
}

TEST_F(KRGameTest, EdgeScrollingStopsBesideTheBottomCorners) {
    Game();
    KRGameInputTranslator& translator = *KRGameInputTranslator::mpInstance;
    struct Case {
        QLGeoPoint2D cursor;
        bool left, down, right;
    };
    const float H = 768, W = 1024;
    const Case cases[] = {
        {{0, H - 10}, false, false, false}, {{0, H - 2}, true, false, false}, {{0, H - 47}, true, false, false},
        {{20, H - 1}, false, false, false}, {{1, H - 1}, false, true, false}, {{0, H - 1}, true, true, false},  {{W - 1, H - 20}, false, false, false},
        {{W - 20, H - 1}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cursor.x << ", " << c.cursor.y);
        // The keys of the frame come first and clear the scrolling.
        translator.TranslateKeyboardInput(QLInputKeyboardState{});
        const KRrawInput& record = translator.TranslateMouseInput(c.cursor, 0);
        EXPECT_EQ(record.mubScrollLeft != 0, c.left);
        EXPECT_EQ(record.mubScrollDown != 0, c.down);
        EXPECT_EQ(record.mubScrollRight != 0, c.right);
    }
}

TEST_F(KRGameTest, WidgetsTakeTheKeysOfTheirCommands) {
    KRGame& game = Game();
    KRGameInputTranslator& translator = *game.mpTranslator;
    game.SetGUIAccelerator(translator);
    EXPECT_NE(game.mradioBrannock.muwShortcutKey, 0);
    EXPECT_EQ(game.mradioBrannock.muwShortcutKey, translator.GetKeyValue(0));
    EXPECT_EQ(game.mradioAction3.muwShortcutKey, translator.GetKeyValue(8));
    EXPECT_EQ(game.mPannel.muwAccelerator, game.mradioAction1.muwShortcutKey);
    EXPECT_EQ(game.mMinimap.muwAccelerator, translator.GetKeyValue(14));
    // An unbound command gives no key: the widget answers the mouse only.
    translator.mauwKeys[0] = 0;
    translator.mauwKeys[13] = 0;  // command 12
    game.SetGUIAccelerator(translator);
    EXPECT_EQ(game.mradioBrannock.muwShortcutKey, 0);
    EXPECT_EQ(game.mtoggleUpArrow.muwShortcutKey, 0);
}

TEST_F(KRGameTest, TheConsoleSurfaceFollowsTheOption) {
    for (uint8_t option : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(option));
        mGame.reset();
        Resolution(1024, 768);  // a fresh screen, without a console
        gGlobalOptions.mbConsole = option;
        Game();
        EXPECT_EQ(mManager.mulConsoleSurface != 0, option != 0);
    }
}

// Clicks are timed on the game's clock, also one a test puts in after the
// level was built.
TEST_F(KRGameTest, TheEngineTimesClicksOnTheGamesClock) {
    KREngine& engine = *Game().mpEngine;
    const KRGame::Clock saved = KRGame::mClock;
    KRGame::mClock.now = [] { return int64_t{777}; };
    ASSERT_NE(engine.mpfnNow, nullptr);
    EXPECT_EQ(engine.mpfnNow(), 777);
    KRGame::mClock = saved;
}

TEST(KRGameConvertTest, TitlesOfAnyLengthConvertWhole) {
    for (size_t length : {0u, 63u, 64u, 200u}) {
        const std::string text(length, 'x');
        EXPECT_EQ(KRGame::Convert(text.c_str()), std::wstring(length, L'x')) << length;
    }
}

TEST(KRGameResetTest, OnlyTheMildResetKeepsARecording) {
    KRGame game;
    EXPECT_EQ(KRGame::mpInstance, &game);
    for (bool mild : {true, false}) {
        KRrawInput record;
        record.mubRecording = 1;
        record.mubScrollUp = 1;
        record.mubKey26Toggle = 1;
        record.muwClicks = 3;
        QLInputMouseState mouse;
        mouse.mswX = 5;
        QLInputKeyboardState keys;
        keys[30] = 1;
        if (mild) game.ResetInputMild(&record, &mouse, &keys);
        else game.ResetInput(&record, &mouse, &keys);
        EXPECT_EQ(record.mubRecording, mild ? 1 : 0) << mild;
        EXPECT_EQ(record.mubScrollUp, 0);
        EXPECT_EQ(record.mubKey26Toggle, 0);
        EXPECT_EQ(record.muwClicks, 0);
        EXPECT_EQ(mouse.mswX, 0);
        EXPECT_EQ(keys[30], 0);
    }
}

TEST(KRGameInstanceTest, DeletingTheGameClearsTheInstance) {
    { KRGame game; }
    EXPECT_EQ(KRGame::mpInstance, nullptr);
}

// A level that is missing or cut short is reported by name and the loop
// goes back to the menus at once, its worker stopped.
TEST_F(KRGameTest, ALevelThatFailsToLoadLeadsBackToTheMenus) {
    for (bool missing : {true, false}) {
        SCOPED_TRACE(missing ? "missing" : "cut short");
        mGame.reset();
        mLog.Clear();
        ASSERT_TRUE(fs::exists(mRoot / "data/levels/level_00.krd"));
        fs::copy_file(mRoot / "data/levels/level_00.krd", mRoot / "data/levels/level_09.krd",
                      fs::copy_options::overwrite_existing);
        if (missing) fs::remove(mRoot / "data/levels/level_09.krd");
        else fs::resize_file(mRoot / "data/levels/level_09.krd", 3000);
        KRGame& game = Game("Level_09");
        EXPECT_FALSE(game.mbLevelLoaded);
        Watchdog watchdog(20, true);
        EXPECT_EQ(game.GameLoop(), KRGame::kToMenus);
        EXPECT_FALSE(watchdog.Cancel());
        EXPECT_EQ(mLog.Count("The level \"Level_09\" could not be loaded"), 1u);
        EXPECT_FALSE(WorkerRuns());
    }
}

// Every demo level loads its speakers' exclamation lists without a report:
// each remark's variants resolve in the wave table the game attaches.
TEST_F(KRGameTest, EachDemoLevelLoadsItsSpeakersRemarks) {
    for (const char* level : {"Level_00", "Level_01", "Level_02", "Level_03"}) {
        SCOPED_TRACE(level);
        mGame.reset();
        mLog.Clear();
        KRGame& game = Game(level);
        ASSERT_TRUE(game.mbLevelLoaded) << testing::PrintToString(mLog.Lines());
        EXPECT_EQ(mLog.Count("exclamation"), 0u) << testing::PrintToString(mLog.Lines());
    }
}

TEST_F(KRGameTest, ClosingTheWindowWhileAwayEndsTheLevel) {
    KRGame& game = Game();
    active = 0;
    Push(QuitEvent());
    Watchdog watchdog(20, true);
    EXPECT_EQ(game.GameLoop(), KRGame::kToMenus);
    EXPECT_FALSE(watchdog.Cancel()) << "the loop did not see the window close";
    EXPECT_FALSE(WorkerRuns());
}

// A level script may destroy any sound source it can name, by its slot;
// those a vehicle plays stay, since the vehicle keeps playing them. The
// train runs on with its sounds after the script's try.
TEST_F(KRGameTest, ALevelScriptCannotDestroyTheSoundsAVehiclePlays) {
    KRGame& game = Game("Level_03");
    ASSERT_TRUE(game.mbLevelLoaded) << testing::PrintToString(mLog.Lines());
    KREngine& engine = *game.mpEngine;
    for (int tick = 0; tick < 25; ++tick) engine.PerformHourglass();
    const KRElementMobile* train = nullptr;
    for (const KRElementMobile* mobile : engine.marrayMobiles)
        if (mobile->mpBrakeSound != nullptr && mobile->mpRunningSoundA != nullptr) train = mobile;
    ASSERT_NE(train, nullptr) << "a vehicle with its sounds";
    const KRSoundSourceManager& sources = *engine.mpSound->mpSourceManager;
    for (const KRSoundSource* sound : {train->mpBrakeSound, train->mpRunningSoundA}) {
        const int16_t slot = sources.GetIDForSoundSource(sound);
        ASSERT_GT(slot, 0);
        // Scripts number the sources from the clock's slot, less one.
        const int32_t word = KRScript::GetSoundSource(slot - 1);
        ASSERT_NE(word, 0);
        mLog.Clear();
        EXPECT_FALSE(KRScript::DestroySoundSource(word));
        EXPECT_EQ(mLog.Count("DestroySoundSource"), 1u) << testing::PrintToString(mLog.Lines());
        EXPECT_EQ(sources.GetSoundSource(static_cast<uint16_t>(slot)), sound);
    }
    for (int tick = 0; tick < 50; ++tick) engine.PerformHourglass();
    EXPECT_GT(sources.GetIDForSoundSource(train->mpBrakeSound), 0);
}

// The screenshot key writes the first free number from 000.
TEST_F(KRGameTest, ScreenshotsAreNumberedFromZero) {
    static int frame;
    static SDL_Scancode key;
    // The system-request key of the key table, then Print Screen as X11 sends it.
    for (const auto& [expected, scancode] : {std::pair{"screen000.tga", SDL_SCANCODE_SYSREQ},
                                            std::pair{"screen001.tga", SDL_SCANCODE_PRINTSCREEN}}) {
        SCOPED_TRACE(expected);
        mGame.reset();
        KRGame& game = Game();
        frame = 0;
        key = scancode;
        zarsdlfw_frame_hook = [] {
            if (++frame == 3) PushEvents(Tap(key));
            if (frame == 10) zarsdlfw_quit = 1;
        };
        Watchdog watchdog(30, true);
        EXPECT_EQ(game.GameLoop(), KRGame::kToMenus);
        EXPECT_FALSE(watchdog.Cancel());
        zarsdlfw_frame_hook = nullptr;
        zarsdlfw_quit = 0;
        EXPECT_TRUE(fs::exists(fs::path(mPrefPath) / expected));
    }
    EXPECT_FALSE(fs::exists(fs::path(mPrefPath) / "screen002.tga"));
}

// A screenshot reads back as the screen showed it, as common viewers read a
// TGA: top row first under the top-left origin bit, every pixel opaque when
// the picture says it carries an attribute bit.
TEST_F(KRGameTest, AScreenshotReadsBackAsTheScreenShowed) {
    static int frame;
    static std::vector<uint16_t> screen;
    static uint16_t width, height;
    frame = 0;
    screen.clear();
    KRGame& game = Game();
    zarsdlfw_frame_hook = [] {
        if (++frame == 3) PushEvents(Tap(SDL_SCANCODE_PRINTSCREEN));
        // The frame that wrote the file: the screen as it was grabbed.
        if (screen.empty() && std::filesystem::exists(zarsdlfw_pref_path + "screen000.tga")) {
            QLDrawViewport view;
            QLDrawManager* draw = QLDrawManager::mpDrawManager;
            if (draw != nullptr && draw->GetSurfaceViewport(0, view, QLDrawManager::kLockRead)) {
                width = view.musWidth;
                height = view.musHeight;
                screen.assign(view.mpPixels, view.mpPixels + size_t{width} * height);
                draw->ReleaseSurfaceViewport(view);
            }
            zarsdlfw_quit = 1;
        }
        if (frame == 40) zarsdlfw_quit = 1;
    };
    Watchdog watchdog(30, true);
    EXPECT_EQ(game.GameLoop(), KRGame::kToMenus);
    EXPECT_FALSE(watchdog.Cancel());
    zarsdlfw_frame_hook = nullptr;
    zarsdlfw_quit = 0;
    ASSERT_FALSE(screen.empty()) << "no screenshot was written";

    Bytes file;
    ASSERT_TRUE(ReadFileBytes((fs::path(mPrefPath) / "screen000.tga").string(), file));
    ASSERT_GE(file.size(), 18u);
    const auto u16 = [&](size_t at) { return static_cast<uint16_t>(file[at] | file[at + 1] << 8); };
    EXPECT_EQ(file[2], 2) << "uncompressed true colour";
    EXPECT_EQ(file[16], 16);
    ASSERT_EQ(u16(12), width);
    ASSERT_EQ(u16(14), height);
    ASSERT_EQ(file.size(), 18u + file[0] + size_t{width} * height * 2);
    // Viewers that ignore the origin bit, or keep a bottom-left file's rows
    // as they come (ImageMagick), show only a top-left file upright.
    const uint8_t descriptor = file[17];
    const bool topDown = (descriptor & 0x20) != 0;
    EXPECT_TRUE(topDown) << "the top-left origin";
    const bool attribute = (descriptor & 0x0F) != 0;
    size_t wrong = 0, transparent = 0;
    for (uint16_t y = 0; y < height; ++y)
        for (uint16_t x = 0; x < width; ++x) {
            const size_t row = topDown ? y : height - 1u - y;
            const uint16_t pixel = u16(18 + file[0] + (row * width + x) * 2);
            const uint16_t shown = screen[size_t{y} * width + x];
            const uint16_t expected = static_cast<uint16_t>((shown & 0x1F) | ((shown >> 1) & 0x7FE0));
            // The pointer is drawn on the screen after the grab.
            const bool pointer = x < 32 && y < 32;
            if ((pixel & 0x7FFF) != expected && !pointer) ++wrong;
            if (attribute && (pixel & 0x8000) == 0) ++transparent;
        }
    EXPECT_EQ(wrong, 0u) << "pixels that differ from the screen's at their place";
    EXPECT_EQ(transparent, 0u) << "pixels a viewer shows transparent";
}

// Stands in for the menus above the loop: each call takes the next answer
// of its list (none left: leave), and leaves that answer's request.
class ScriptedMenu : public KRGameMenuInterface {
public:
    struct Answer {
        bool result = false;
        uint16_t request = KRMenuRequestNone;
        uint16_t level = 0;
        std::string file{};
        std::function<void()> also = nullptr;
    };
    bool DisplayGameMenu(KRInGameMenuCode code, KRrawInput* record, bool) override {
        NoteProfileRecording();
        codes.push_back(code);
        if (record != nullptr) records.push_back(*record);
        return Take(menuAnswers, menuCalls);
    }
    bool DisplayDebriefing(bool victory) override {
        NoteProfileRecording();
        (victory ? victories : defeats)++;
        workersAtDebriefing.push_back(KRPathFinder::mubStatus.load() != KRPathFinder::kOff);
        return Take(debriefingAnswers, debriefingCalls);
    }
    uint16_t DisplayPauseMenu() override {
        NoteProfileRecording();
        return static_cast<uint16_t>(++pauses);
    }
    void DisplayMessage(const std::wstring&) override {}
    bool SerializeObjectives(QLFile&) override { return true; }
    bool TakeSaveTitle(std::wstring&) override { return false; }
    bool GetLoadRequest(std::string& name) const override {
        name = file;
        return request == KRMenuRequestLoadGame;
    }
    KRReadReason GetLoadReason() const override { return KRReadReason::kInGameList; }
    void ClearLoadRequest() override {
        if (request == KRMenuRequestLoadGame) request = KRMenuRequestNone;
    }
    uint16_t GetRequest(uint16_t& requestedLevel, std::string& requestedFile) const override {
        requestedLevel = level;
        requestedFile = file;
        return request;
    }
    void ClearRequest() override { request = KRMenuRequestNone; }

    std::vector<Answer> menuAnswers, debriefingAnswers;
    size_t menuCalls = 0, debriefingCalls = 0;
    std::vector<KRInGameMenuCode> codes;
    std::vector<KRrawInput> records;  // the frame's record at each opening
    std::vector<bool> workersAtDebriefing;
    std::vector<bool> profileRecording;  // the player's play time ran while a screen showed
    int victories = 0, defeats = 0, pauses = 0;
    uint16_t request = KRMenuRequestNone;
    uint16_t level = 0;
    std::string file;

private:
    void NoteProfileRecording() {
        const KRPlayerProfile* profile = KRPlayerProfileManager::mInstance.GetActiveProfile();
        profileRecording.push_back(profile != nullptr && profile->mbRecording);
    }
    bool Take(const std::vector<Answer>& answers, size_t& calls) {
        if (calls++ >= answers.size()) return false;
        const Answer& answer = answers[calls - 1];
        request = answer.request;
        level = answer.level;
        file = answer.file;
        if (answer.also) answer.also();
        return answer.result;
    }
};

// Coming back to the window resets the translator and asks for the menu;
// leaving there stops the worker.
TEST_F(KRGameTest, RegainingTheFocusRaisesTheMenu) {
    ScriptedMenu menu;
    KRGame& game = Game();
    SDL_SetEventFilter(nullptr, nullptr);
    zarsdlfw_focus_seen = 1;
    static int frame;
    static bool workerRan;
    frame = 0;
    workerRan = false;
    zarsdlfw_frame_hook = [] {
        ++frame;
        if (frame == 3) {
            workerRan = WorkerRuns();
            // A key held while away must not count as released.
            KRGameInputTranslator::mpInstance->mkeysPrevious[30] = 1;
            SDL_Event focus;
            SDL_zero(focus);
            focus.type = SDL_WINDOWEVENT;
            focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
            focus.window.windowID = SDL_GetWindowID(zarsdlfw_sdl_window);
            SDL_PushEvent(&focus);
        }
    };
    Watchdog watchdog(30, true);
    EXPECT_EQ(game.GameLoop(), KRGame::kToMenus);
    EXPECT_FALSE(watchdog.Cancel());
    EXPECT_TRUE(workerRan);
    EXPECT_EQ(menu.menuCalls, 1u);
    EXPECT_EQ(KRGameInputTranslator::mpInstance->mkeysPrevious[30], 0);
    EXPECT_FALSE(WorkerRuns());
}

struct MenuResultCase {
    const char* name;
    std::vector<ScriptedMenu::Answer> answers;
    uint32_t result;
    size_t menus;  // times the menu opened
    uint16_t requestAfter;
    const char* reported;  // a report the loop made, or null
    bool skipData = false;  // the briefing's end saved before the loop
};

// What the loop does with the menu's answer and request; the level being
// played is the profile's level 0. Escape opens the menu every 5 frames.
TEST_F(KRGameTest, TheMenusRequestsDecideHowTheLevelGoesOn) {
    const MenuResultCase cases[] = {
        {"quit", {{false}}, KRGame::kToMenus, 1, KRMenuRequestNone, nullptr},
        {"a save of another level: 6, the request kept for the next level",
         {{true, KRMenuRequestLoadGame, 1, "Save_003.dat"}}, KRGame::kLoadOtherLevel, 1, KRMenuRequestLoadGame,
         nullptr},
        {"a restart of another level: 1", {{true, KRMenuRequestStartLevel, 2}}, KRGame::kRestart, 1,
         KRMenuRequestStartLevel, nullptr},
        {"this level's start, then quit", {{true, KRMenuRequestLoadGame, 0, ""}, {false}}, KRGame::kToMenus, 2,
         KRMenuRequestNone, nullptr},
        {"this level's restart, then quit", {{true, KRMenuRequestStartLevel, 0}, {false}}, KRGame::kToMenus, 2,
         KRMenuRequestNone, nullptr},
        {"skip the briefing without its file", {{true, KRMenuRequestSkipBriefing}, {false}}, KRGame::kToMenus, 2,
         KRMenuRequestNone, "No skip data found, name was Data\\Levels\\Briefing\\none"},
        {"skip the briefing to its saved end", {{true, KRMenuRequestSkipBriefing}, {false}}, KRGame::kToMenus, 2,
         KRMenuRequestNone, nullptr, true},
    };
    for (const MenuResultCase& c : cases) {
        SCOPED_TRACE(c.name);
        mGame.reset();
        mLog.Clear();
        ScriptedMenu menu;
        menu.menuAnswers = c.answers;
        KRGame& game = Game();
        std::string skipData = "Data\\Levels\\Briefing\\none";
        if (c.skipData) {
            KRrawInput record;
            // A bare name is written into the save folder.
            ASSERT_TRUE(game.mpEngine->WriteSavedGame("skipdata", &record));
            skipData = KRGame::SaveFolder() + "skipdata";
            mLog.Clear();
        }
        game.mpEngine->mstrSavedText = skipData;
        static int frame;
        frame = 0;
        zarsdlfw_frame_hook = [] {
            if (++frame % 5 == 0) PushEvents(Tap(SDL_SCANCODE_ESCAPE));
            if (frame == 200) zarsdlfw_quit = 1;
        };
        Watchdog watchdog(60, true);
        EXPECT_EQ(game.GameLoop(), c.result);
        EXPECT_FALSE(watchdog.Cancel());
        zarsdlfw_frame_hook = nullptr;
        zarsdlfw_quit = 0;
        EXPECT_EQ(menu.menuCalls, c.menus);
        EXPECT_EQ(menu.request, c.requestAfter);
        EXPECT_EQ(menu.codes.front(), KRInGameMenuCodePlay);
        if (c.reported != nullptr) { EXPECT_EQ(mLog.Count(c.reported), 1u); }
        if (c.skipData) { EXPECT_EQ(mLog.Count("No skip data"), 0u); }
        EXPECT_EQ(mLog.Count("STRENG VERBOTEN"), 0u) << testing::PrintToString(mLog.Lines());
        EXPECT_FALSE(WorkerRuns());
    }
}

// A change of the screen mode in the options: the menu opens again at once,
// the display and the engine's view at the profile's new resolution.
TEST_F(KRGameTest, AGraphicsChangeLaysOutTheDisplayAgainAndReopensTheMenu) {
    ScriptedMenu menu;
    KRPlayerProfile* profile = mProfile;
    menu.menuAnswers = {{true, KRMenuRequestGraphicsChanged, 0, "", [profile] {
                             profile->mGraphicConfig.mvectorResolution = QLGeoVector2D(1024, 640);
                         }},
                        {false}};
    KRGame& game = Game();
    static int frame;
    frame = 0;
    zarsdlfw_frame_hook = [] {
        if (++frame == 3) PushEvents(Tap(SDL_SCANCODE_ESCAPE));
        if (frame == 100) zarsdlfw_quit = 1;
    };
    const QLGeoBoundingBox2D before = game.mradioBrannock.mboxWidget;
    Watchdog watchdog(30, true);
    EXPECT_EQ(game.GameLoop(), KRGame::kToMenus);
    EXPECT_FALSE(watchdog.Cancel());
    zarsdlfw_frame_hook = nullptr;
    zarsdlfw_quit = 0;
    EXPECT_EQ(menu.menuCalls, 2u) << "opened again without another key";
    EXPECT_EQ(game.muwScreenHeight, 640);
    EXPECT_EQ(game.mpEngine->mvViewSize.y, 640.0f);
    EXPECT_EQ(before.GetMin().y, 768.0f - 58.0f);
    EXPECT_EQ(game.mradioBrannock.mboxWidget.GetMin().y, 640.0f - 58.0f) << "the bottom bar follows";
}

struct EndCase {
    const char* name;
    bool won;
    std::vector<ScriptedMenu::Answer> answers;
    uint32_t result;
    int debriefings;
};

// The level's end: a victory shows its debriefing and returns 2; a defeat
// shows its own, where giving up returns 5 and a restart of this level plays
// on (the screen has read the restart point, which clears the defeat).
TEST_F(KRGameTest, TheDebriefingsEndTheLevelOrLetItGoOn) {
    const EndCase cases[] = {
        {"won", true, {}, KRGame::kWon, 1},
        {"lost, given up", false, {{false}}, KRGame::kToMenus, 1},
        {"lost, restarted here, then the window closes", false,
         {{true, KRMenuRequestNone, 0, "", [] { KREngine::mpEngine->mbLostNow = 0; }}}, KRGame::kToMenus, 1},
        {"lost, a save of another level", false, {{true, KRMenuRequestLoadGame, 1, "quicksave"}},
         KRGame::kLoadOtherLevel, 1},
        {"lost, this level's start loaded, then the window closes", false, {{true, KRMenuRequestLoadGame, 0, ""}},
         KRGame::kToMenus, 1},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        mGame.reset();
        ScriptedMenu menu;
        menu.debriefingAnswers = c.answers;
        Game();
        static int frame;
        static bool won;
        frame = 0;
        won = c.won;
        zarsdlfw_frame_hook = [] {
            // The player has hidden the selection marks.
            if (++frame == 2) KRGameInputTranslator::mpInstance->SetState(KRtranslateStateKey20ToggleOff);
            if (frame == 3) (won ? KREngine::mpEngine->mbWonNow : KREngine::mpEngine->mbLostNow) = 1;
            if (frame == 60) zarsdlfw_quit = 1;
        };
        Watchdog watchdog(30, true);
        EXPECT_EQ(mGame->GameLoop(), c.result);
        EXPECT_FALSE(watchdog.Cancel());
        zarsdlfw_frame_hook = nullptr;
        zarsdlfw_quit = 0;
        EXPECT_EQ(c.won ? menu.victories : menu.defeats, c.debriefings);
        EXPECT_EQ(c.won ? menu.defeats : menu.victories, 0);
        EXPECT_FALSE(WorkerRuns());
        for (bool worker : menu.workersAtDebriefing) EXPECT_FALSE(worker) << "no route sought behind the debriefing";
        if (!c.won && !c.answers.empty() && c.answers[0].request == KRMenuRequestLoadGame && c.answers[0].level == 0) {
            EXPECT_EQ(KRGameInputTranslator::mpInstance->mRawInput.mubKey20Toggle, 1) << "the marks show again";
        }
    }
}

// The menu key opens the menu over a level whose frames are captured,
// with the watch aimed: the capture ends and the aim does not outlast the
// menu. Until then each frame is sampled, half size, the bottom row first.
TEST_F(KRGameTest, TheMenuEndsTheFrameCaptureAndTheAimedWatch) {
    gGlobalOptions.mbCapture = 1;
    gGlobalOptions.muwCaptureReduction = 2;
    static bool atMenu[3];
    ScriptedMenu menu;
    menu.menuAnswers = {{false, KRMenuRequestNone, 0, "", [] {
                             atMenu[0] = gpVideo->mpBuffer == nullptr;
                             atMenu[1] = KREngine::mpEngine->mbWatchAim == 0;
                             atMenu[2] = !QLThreadedInput::mbMouseLocked;
                         }}};
    KRGame& game = Game();
    ASSERT_NE(gpVideo->mpBuffer, nullptr) << "the game starts the capture";
    EXPECT_EQ(gpVideo->GetBufferWidth(), mManager.GetWidth(0) / 2);
    EXPECT_EQ(gpVideo->GetBufferHeight(), mManager.GetHeight(0) / 2);
    static int frame;
    static uint16_t sample, screen;
    frame = 0;
    zarsdlfw_frame_hook = [] {
        if (++frame == 3) {
            // The frame just sampled: its bottom-left pixel.
            QLDrawViewport view;
            ASSERT_TRUE(QLDrawManager::mpDrawManager->GetSurfaceViewport(1, view, QLDrawManager::kLockRead));
            const uint16_t v = view.mpPixels[static_cast<size_t>(view.musHeight - 1) * (view.mulPitch / 2)];
            QLDrawManager::mpDrawManager->ReleaseSurfaceViewport(view);
            screen = static_cast<uint16_t>((v & 0x1F) | ((v >> 1) & 0x7FC0));
            sample = gpVideo->mpBuffer != nullptr ? gpVideo->mpBuffer[0] : 0xFFFF;
            // The watch aimed, the pointer locked to it.
            KREngine::mpEngine->mbWatchAim = 1;
            QLThreadedInput::mbMouseLocked = true;
            PushEvents(Tap(SDL_SCANCODE_ESCAPE));
        }
        if (frame == 30) zarsdlfw_quit = 1;
    };
    Watchdog watchdog(30, true);
    EXPECT_EQ(game.GameLoop(), KRGame::kToMenus);
    EXPECT_FALSE(watchdog.Cancel());
    zarsdlfw_frame_hook = nullptr;
    zarsdlfw_quit = 0;
    EXPECT_EQ(sample, screen) << "the sample is the frame's";
    ASSERT_EQ(menu.menuCalls, 1u);
    EXPECT_TRUE(atMenu[0]) << "the capture ended";
    EXPECT_TRUE(atMenu[1]) << "the watch's aim dropped";
    EXPECT_TRUE(atMenu[2]) << "the pointer let go";
    ASSERT_EQ(menu.records.size(), 1u);
    EXPECT_EQ(menu.records[0].mubWatchMode, 0);
}

// A restart from the menu starts the level as it began: the selection
// marks the player had hidden show again.
TEST_F(KRGameTest, ARestartShowsTheSelectionMarksAgain) {
    ScriptedMenu menu;
    menu.menuAnswers = {{true, KRMenuRequestStartLevel, 0}, {false}};
    KRGame& game = Game();
    static int frame;
    frame = 0;
    zarsdlfw_frame_hook = [] {
        if (++frame == 2) KRGameInputTranslator::mpInstance->SetState(KRtranslateStateKey20ToggleOff);
        if (frame == 4 || frame == 12) PushEvents(Tap(SDL_SCANCODE_ESCAPE));
        if (frame == 60) zarsdlfw_quit = 1;
    };
    Watchdog watchdog(30, true);
    EXPECT_EQ(game.GameLoop(), KRGame::kToMenus);
    EXPECT_FALSE(watchdog.Cancel());
    zarsdlfw_frame_hook = nullptr;
    zarsdlfw_quit = 0;
    ASSERT_EQ(menu.records.size(), 2u);
    EXPECT_EQ(menu.records[0].mubKey20Toggle, 0) << "hidden before";
    EXPECT_EQ(menu.records[1].mubKey20Toggle, 1) << "shown after the restart";
}

// The selection-marks key switches the locker between its two looks, the
// marks-off one as well as the other painted in the demo's resources, so
// no frame asks for a picture that is not there.
TEST_F(KRGameTest, TheMarksKeySwitchesTheLockerBetweenItsTwoPaintedLooks) {
    KRGame& game = Game();
    static KRGame* running;
    static std::vector<uint32_t> looks;
    static int frame;
    running = &game;
    looks.clear();
    frame = 0;
    zarsdlfw_frame_hook = [] {
        ++frame;
        if (frame == 3 || frame == 13) PushEvents(Tap(SDL_SCANCODE_O));
        if (frame == 10 || frame == 20) looks.push_back(running->mtoggleLocker.mRenderer.mulResource);
        if (frame == 22) zarsdlfw_quit = 1;
    };
    mLog.Clear();
    Watchdog watchdog(30, true);
    EXPECT_EQ(game.GameLoop(), KRGame::kToMenus);
    EXPECT_FALSE(watchdog.Cancel());
    zarsdlfw_frame_hook = nullptr;
    zarsdlfw_quit = 0;
    EXPECT_EQ(looks, (std::vector<uint32_t>{54, 53})) << "marks off, then on again";
    EXPECT_EQ(mLog.Count("unknown id"), 0u) << testing::PrintToString(mLog.Lines());
    for (const uint32_t look : {53u, 54u}) {
        uint32_t surface = 0;
        EXPECT_TRUE(mResources->GetSurfaceForResource(look, 1u, surface) && surface != 0) << look;
    }
}

// A hint the level's script shows in play carries its text from the
// resources the level's load hands the engine (it reads no others): on the
// mill yard's lane below the gate, Brannock is told of the gunner on the
// loft.
TEST_F(KRGameTest, AHintShownInPlayReadsItsText) {
    KRGame& game = Game("Level_02");
    static KRGame* running;
    static std::wstring shown;
    static int frame;
    running = &game;
    shown.clear();
    frame = 0;
    zarsdlfw_frame_hook = [] {
        ++frame;
        KREngine* engine = running->mpEngine;
        if (frame == 3) {
            auto* lane = static_cast<KRSectorScript*>(engine->mpFastFindGrid->mArrayScriptObjects[6]);
            lane->Enter(engine->mpBrannock);
        }
        if (frame == 5 && engine->mbHintShown != 0) shown = engine->mstrHint;
        if (frame == 6) zarsdlfw_quit = 1;
    };
    Watchdog watchdog(60, true);
    EXPECT_EQ(game.GameLoop(), KRGame::kToMenus);
    EXPECT_FALSE(watchdog.Cancel());
    zarsdlfw_frame_hook = nullptr;
    zarsdlfw_quit = 0;
    EXPECT_EQ(shown, L"A gunner mans the Gatling on the mill's loft: it sweeps the yard, the gate and the lane. "
                     L"Keep out of his sight.");
}

// The screenshot key with the wide-snapshot key held writes the whole
// level, except in the demo edition, where nothing is written.
TEST_F(KRGameTest, TheWideSnapshotWritesTheWholeLevelButNotInTheDemo) {
    const int32_t boot = vardello_boot_mode;
    // The profile's screen as the window is, as in play.
    Resolution(640, 480);
    for (const int32_t mode : {1, 2}) {
        SCOPED_TRACE(mode);
        mGame.reset();
        KRGame& game = Game();
        vardello_boot_mode = mode;
        KRGameInputTranslator::mpInstance->mauwKeys[21] = kKeyF11;
        static int frame;
        frame = 0;
        zarsdlfw_frame_hook = [] {
            ++frame;
            if (frame == 3) {
                PushEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_F11));
                PushEvents(Tap(SDL_SCANCODE_PRINTSCREEN));
            }
            if (frame == 6) PushEvent(KeyEvent(SDL_KEYUP, SDL_SCANCODE_F11));
            if (frame == 9) zarsdlfw_quit = 1;
        };
        Watchdog watchdog(60, true);
        EXPECT_EQ(game.GameLoop(), KRGame::kToMenus);
        EXPECT_FALSE(watchdog.Cancel());
        zarsdlfw_frame_hook = nullptr;
        zarsdlfw_quit = 0;
        vardello_boot_mode = boot;
        if (mode == 2) {
            EXPECT_FALSE(fs::exists(fs::path(mPrefPath) / "screen000.tga"));
            continue;
        }
        ASSERT_TRUE(fs::exists(fs::path(mPrefPath) / "screen000.tga"));
        QLPictureTarga picture;
        ASSERT_TRUE(picture.LoadFromFile(mPrefPath + "screen000.tga"));
        EXPECT_EQ(picture.GetWidth(), game.mpEngine->mvMapSize.x);
        EXPECT_EQ(picture.GetHeight(), game.mpEngine->mvMapSize.y);
        fs::remove(fs::path(mPrefPath) / "screen000.tga");
    }
}

// The screenshot key with the selection key held writes the frame through
// a 3 x 3 median filter: the file is the frame's picture filtered, but
// where the cursor was drawn after the grab.
TEST_F(KRGameTest, TheSelectionKeyFiltersTheScreenshot) {
    KRGame& game = Game();
    KRGameInputTranslator::mpInstance->mauwKeys[22] = kKeyF12;
    static int frame;
    static QLGeoPoint2D pointer;
    frame = 0;
    zarsdlfw_frame_hook = [] {
        ++frame;
        if (frame == 3) {
            PushEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_F12));
            PushEvents(Tap(SDL_SCANCODE_PRINTSCREEN));
        }
        if (frame == 4) {
            // The frame the screenshot was taken of, as it is and filtered.
            QLPictureTarga shown, filtered;
            ASSERT_TRUE(shown.LoadFromSurface(QLDrawManager::mpDrawManager, 0));
            ASSERT_TRUE(shown.SaveToFile("shown.tga"));
            ASSERT_TRUE(filtered.LoadFromSurface(QLDrawManager::mpDrawManager, 0));
            ASSERT_TRUE(filtered.FilterMedian(3, 3));
            ASSERT_TRUE(filtered.SaveToFile("filtered.tga"));
            pointer = QLThreadedInput::mpointPosition;
            PushEvent(KeyEvent(SDL_KEYUP, SDL_SCANCODE_F12));
        }
        if (frame == 6) zarsdlfw_quit = 1;
    };
    Watchdog watchdog(30, true);
    EXPECT_EQ(game.GameLoop(), KRGame::kToMenus);
    EXPECT_FALSE(watchdog.Cancel());
    zarsdlfw_frame_hook = nullptr;
    zarsdlfw_quit = 0;
    QLPictureTarga written, shown, filtered;
    ASSERT_TRUE(written.LoadFromFile(mPrefPath + "screen000.tga"));
    ASSERT_TRUE(shown.LoadFromFile("shown.tga"));
    ASSERT_TRUE(filtered.LoadFromFile("filtered.tga"));
    ASSERT_EQ(written.GetWidth(), filtered.GetWidth());
    ASSERT_EQ(written.GetHeight(), filtered.GetHeight());
    ASSERT_EQ(written.GetPitch(), filtered.GetPitch());
    const int bytes = written.GetPitch() / written.GetWidth();
    int same = 0, differ = 0, unfiltered = 0;
    for (int y = 0; y < written.GetHeight(); ++y)
        for (int x = 0; x < written.GetWidth(); ++x) {
            if (std::abs(x - pointer.x) < 72 && std::abs(y - pointer.y) < 72) continue;
            const size_t at = static_cast<size_t>(y) * written.GetPitch() + static_cast<size_t>(x) * bytes;
            const bool equal = std::memcmp(written.GetDataPointer() + at, filtered.GetDataPointer() + at, bytes) == 0;
            (equal ? same : differ) += 1;
            unfiltered += std::memcmp(written.GetDataPointer() + at, shown.GetDataPointer() + at, bytes) != 0;
        }
    EXPECT_EQ(differ, 0) << same << " pixels as filtered";
    EXPECT_GT(unfiltered, 1000) << "the filter changed the picture";
    for (const char* name : {"shown.tga", "filtered.tga"}) fs::remove(mRoot / name);
    fs::remove(fs::path(mPrefPath) / "screen000.tga");
}

// The smooth mouse, on a clock of the test's own whose every wait moves
// the pointer to and fro: between two frames the frame is presented again
// as the pointer moves, the cursor where the pointer is now and the
// picture otherwise the frame's; with the pointer still, or the option
// off, a frame is presented once at most.
int64_t gSmoothNow = 0;
bool gSmoothMoving = false;
int gSmoothSleeps = 0;
uint64_t gSmoothSeen = 0;
int gSmoothChecked = 0, gSmoothWrong = 0;
KRGame* gSmoothGame = nullptr;

// After a present between frames: the screen against the kept frame. The
// frame is kept only once the pointer moves; until then the present was
// the frame's own.
void CheckSmoothPresent() {
    if (gSmoothGame->mbCapturePending) return;
    QLDrawManager& draw = *QLDrawManager::mpDrawManager;
    QLDrawViewport screen, kept;
    if (gSmoothGame->mulCaptureSurface == 0 || !draw.GetSurfaceViewport(1, screen, QLDrawManager::kLockRead)) {
        ++gSmoothWrong;
        return;
    }
    std::vector<uint16_t> shown;
    for (int y = 0; y < screen.musHeight; ++y)
        shown.insert(shown.end(), screen.mpPixels + y * (screen.mulPitch / 2),
                     screen.mpPixels + y * (screen.mulPitch / 2) + screen.musWidth);
    const int width = screen.musWidth;
    draw.ReleaseSurfaceViewport(screen);
    if (!draw.GetSurfaceViewport(gSmoothGame->mulCaptureSurface, kept, QLDrawManager::kLockRead)) {
        ++gSmoothWrong;
        return;
    }
    const QLGeoPoint2D pointer = QLThreadedInput::mpointPosition;
    int near = 0, far = 0;
    for (int y = 0; y < kept.musHeight; ++y)
        for (int x = 0; x < kept.musWidth; ++x) {
            if (kept.mpPixels[y * (kept.mulPitch / 2) + x] == shown[static_cast<size_t>(y) * width + x]) continue;
            (std::abs(x - pointer.x) <= 50 && std::abs(y - pointer.y) <= 50 ? near : far) += 1;
        }
    draw.ReleaseSurfaceViewport(kept);
    ++gSmoothChecked;
    if (near == 0 || far != 0) ++gSmoothWrong;
}

TEST_F(KRGameTest, TheSmoothMouseShowsThePointerMovingBetweenFrames) {
    const KRGame::Clock saved = KRGame::mClock;
    const uint8_t option = vardello_smooth_mouse;
    const struct {
        const char* name;
        bool smooth, moving;
    } cases[] = {{"moving", true, true}, {"still", true, false}, {"moving, the option off", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mGame.reset();
        gSmoothGame = &Game();
        vardello_smooth_mouse = c.smooth ? 1 : 0;
        gSmoothMoving = c.moving;
        gSmoothNow = 0;
        gSmoothSleeps = 0;
        gSmoothChecked = gSmoothWrong = 0;
        gSmoothSeen = zarsdlfw_presented_frames;
        KRGame::mClock = {[] { return gSmoothNow; },
                          [](int64_t ms) {
                              if (zarsdlfw_presented_frames != gSmoothSeen && gSmoothChecked < 6 &&
                                  vardello_smooth_mouse != 0)
                                  CheckSmoothPresent();
                              gSmoothSeen = zarsdlfw_presented_frames;
                              gSmoothNow += std::max<int64_t>(ms, 1);
                              if (gSmoothMoving)
                                  PushEvent(++gSmoothSleeps % 2 != 0 ? MotionEvent(3, 2) : MotionEvent(-3, -2));
                          }};
        static std::vector<uint64_t> presents;
        presents.clear();
        zarsdlfw_frame_hook = [] {
            presents.push_back(zarsdlfw_presented_frames);
            gSmoothSeen = zarsdlfw_presented_frames;
            if (presents.size() == 8) zarsdlfw_quit = 1;
        };
        Watchdog watchdog(60, true);
        EXPECT_EQ(gSmoothGame->GameLoop(), KRGame::kToMenus);
        EXPECT_FALSE(watchdog.Cancel());
        zarsdlfw_frame_hook = nullptr;
        zarsdlfw_quit = 0;
        KRGame::mClock = saved;
        vardello_smooth_mouse = option;
        ASSERT_EQ(presents.size(), 8u);
        // The frames after the first two, each with its presents.
        for (size_t i = 3; i < presents.size(); ++i) {
            const uint64_t count = presents[i] - presents[i - 1];
            if (c.smooth && c.moving) {
                EXPECT_GE(count, 3u) << "frame " << i;
            } else {
                EXPECT_LE(count, 1u) << "frame " << i;
            }
        }
        if (c.smooth && c.moving) { EXPECT_GT(gSmoothChecked, 0); }
        EXPECT_EQ(gSmoothWrong, 0) << "of " << gSmoothChecked << " presents between frames";
    }
}

// A profiler's hook hears each frame's timed parts in the loop's order: the
// tick, the drawing, the display and the present, each begun and ended.
TEST_F(KRGameTest, EachFrameMarksItsTimedPartsInOrder) {
    using Mark = KRGame::LoopMark;
    static std::vector<Mark> marks;
    static int frame;
    marks.clear();
    frame = 0;
    KRGame& game = Game();
    KRGame::mpfnLoopMark = [](Mark mark) { marks.push_back(mark); };
    zarsdlfw_frame_hook = [] {
        if (++frame == 4) zarsdlfw_quit = 1;
    };
    Watchdog watchdog(30, true);
    EXPECT_EQ(game.GameLoop(), KRGame::kToMenus);
    EXPECT_FALSE(watchdog.Cancel());
    zarsdlfw_frame_hook = nullptr;
    zarsdlfw_quit = 0;
    KRGame::mpfnLoopMark = nullptr;
    const std::vector<Mark> one = {Mark::TickStart,    Mark::TickEnd,    Mark::DrawStart,    Mark::DrawEnd,
                                   Mark::DisplayStart, Mark::DisplayEnd, Mark::PresentStart, Mark::PresentEnd};
    ASSERT_EQ(marks.size(), one.size() * 4);
    for (size_t i = 0; i < marks.size(); ++i) EXPECT_EQ(marks[i], one[i % one.size()]) << i;
}

// The pause key shows the pause screen; in timeless mode it only halts the
// tick. A slow frame may take in the key's release with later input (a move
// of the mouse): the release still counts.
TEST_F(KRGameTest, ThePauseKeyShowsThePauseScreenOutsideTimelessMode) {
    static std::vector<SDL_Event> input;
    const std::vector<SDL_Event> tap = Tap(SDL_SCANCODE_P);
    std::vector<SDL_Event> tapThenMove = tap;
    tapThenMove.push_back(MotionEvent(3, 2));
    for (const auto& [events, what] : {std::pair{tap, "the tap alone"}, std::pair{tapThenMove, "a move after it"}})
        for (bool timeless : {false, true}) {
            SCOPED_TRACE(testing::Message() << what << (timeless ? ", timeless" : ", normal"));
            mGame.reset();
            ScriptedMenu menu;
            KRGame& game = Game();
            game.mbTimeless = timeless;
            KRGameInputTranslator::mpInstance->mauwKeys[30] = kKeyP;
            input = events;
            static int frame;
            frame = 0;
            zarsdlfw_frame_hook = [] {
                if (++frame == 3) PushEvents(input);
                if (frame == 20) zarsdlfw_quit = 1;
            };
            Watchdog watchdog(30, true);
            EXPECT_EQ(game.GameLoop(), KRGame::kToMenus);
            EXPECT_FALSE(watchdog.Cancel());
            zarsdlfw_frame_hook = nullptr;
            zarsdlfw_quit = 0;
            EXPECT_EQ(menu.pauses, timeless ? 0 : 1);
        }
}

// The player's profile counts play time only while the level plays: its
// recording stops while the in-game menu, the pause screen or the defeat
// debriefing shows, and runs again once the level goes on.
TEST_F(KRGameTest, TheProfilesPlayTimeStopsWhileAScreenShows) {
    ScriptedMenu menu;
    menu.menuAnswers = {{true}};
    KRGame& game = Game();
    KRGameInputTranslator::mpInstance->mauwKeys[30] = kKeyP;
    // As the outer loop starts it for the level.
    mProfile->StartPlayTimeRecording();
    static int frame;
    static std::vector<bool> between;
    frame = 0;
    between.clear();
    zarsdlfw_frame_hook = [] {
        ++frame;
        if (frame == 3) PushEvents(Tap(SDL_SCANCODE_ESCAPE));
        if (frame == 10) PushEvents(Tap(SDL_SCANCODE_P));
        if (frame == 8 || frame == 16) between.push_back(KRPlayerProfileManager::mInstance.GetActiveProfile()->mbRecording);
        if (frame == 18) KREngine::mpEngine->mbLostNow = 1;
        if (frame == 60) zarsdlfw_quit = 1;
    };
    Watchdog watchdog(30, true);
    EXPECT_EQ(game.GameLoop(), KRGame::kToMenus);
    EXPECT_FALSE(watchdog.Cancel());
    zarsdlfw_frame_hook = nullptr;
    zarsdlfw_quit = 0;
    EXPECT_EQ(menu.menuCalls, 1u);
    EXPECT_EQ(menu.pauses, 1);
    EXPECT_EQ(menu.defeats, 1);
    EXPECT_EQ(menu.profileRecording, (std::vector<bool>{false, false, false})) << "menu, pause, debriefing";
    EXPECT_EQ(between, (std::vector<bool>{true, true})) << "after the menu and after the pause";
    mProfile->StopPlayTimeRecording();
}

// With a clock of the test's own: each sleep moves it on.
int64_t gNow = 0;
std::vector<int64_t> gSleeps;
TEST(KRGamePaceTest, AFrameSleepsUntilItsLastMillisecondThenSpins) {
    const KRGame::Clock saved = KRGame::mClock;
    KRGame::mClock = {[] { return gNow; },
                      [](int64_t ms) {
                          gSleeps.push_back(ms);
                          gNow += ms == 0 ? 1 : ms;
                      }};
    struct Case {
        int64_t start, now;
        size_t sleeps;
    };
    // Started 12 ms ago: one sleep of 27 ms, then one spin of the last
    // millisecond; started 50 ms ago: no wait; just started: 39 ms, a spin.
    for (const Case& c : {Case{1000, 1012, 2}, Case{1000, 1050, 0}, Case{1000, 1000, 2}}) {
        gNow = c.now;
        gSleeps.clear();
        KRGame::PaceFrame(c.start);
        EXPECT_EQ(gNow, std::max<int64_t>(c.now, c.start + 40));
        ASSERT_EQ(gSleeps.size(), c.sleeps);
        if (c.sleeps == 0) continue;
        EXPECT_EQ(gSleeps[0], c.start + 40 - c.now - 1);
        EXPECT_EQ(gSleeps[1], 0);
    }
    KRGame::mClock = saved;
}

// Level_01 played through the game loop: Pellam, his Colt armed, clicks the
// bottle on the fence post once, the button pressed and let go within one
// frame as a quick click gives it: one bullet is spent.
TEST_F(KRGameTest, AQuickClickOfTheColtFiresOneShot) {
    static KRGame* game;
    static int frame;
    static int clickFrame;
    static uint16_t loaded;
    static uint16_t after;
    game = &Game("Level_01");
    ASSERT_TRUE(game->mbLevelLoaded);
    frame = 0;
    clickFrame = -1;
    loaded = after = 0;
    zarsdlfw_frame_hook = [] {
        KREngine& engine = *game->mpEngine;
        auto* pellam = dynamic_cast<KRPellam*>(KRElementOf(engine.mpPellam));
        ++frame;
        if (pellam == nullptr || frame > 400) {
            zarsdlfw_quit = 1;
            return;
        }
        KRElementTarget* bottle = nullptr;
        for (KRElement* element : engine.marrayElements)
            if (auto* target = dynamic_cast<KRElementTarget*>(element)) bottle = target;
        // The opening's camera scroll and lines are cut short: the player
        // takes over.
        if (clickFrame < 0) {
            engine.mbUserLocked = 0;
            if (KRDialogue* dialogue = KRDialogue::mpDialogue; dialogue != nullptr && dialogue->IsPlaying())
                dialogue->SkipDialogue();
            if (KRDialogue* dialogue = KRDialogue::mpDialogue) dialogue->muwStartCountdown = 0;
        }
        if (frame == 3) {
            pellam->Teleport(QLGeoPoint2D(520.0f, 290.0f));
            for (uint16_t bit : {1, 2, 4, 8, 16, 64})
                if (engine.GetCharacter(bit) == engine.mpPellam) {
                    engine.StateSelectActor(0);
                    engine.StateSelectActor(bit);
                }
            game->muwAction = KRactionColt;
        }
        if (frame >= 3 && clickFrame < 0 && bottle != nullptr) {
            engine.mpointView = bottle->mpSprite->mPositionMap - QLGeoVector2D(400.0f, 300.0f) / engine.mfZoom;
            engine.mbViewValid = 0;
        }
        if (frame == 40 && bottle != nullptr) {
            loaded = pellam->GetLoadedBullets();
            const QLGeoBoundingBox2D& box = bottle->mpSprite->mboxScreen;
            for (float y = box.GetMin().y; y <= box.GetMax().y && clickFrame < 0; y += 1.0f)
                for (float x = box.GetMin().x; x <= box.GetMax().x && clickFrame < 0; x += 1.0f)
                    if (bottle->IsFocusable(QLGeoPoint2D(x, y), pellam, KRfocusGeneral)) {
                        if (QLUIMouse* mouse = game->mUI.GetMouse())
                            mouse->mpointPosition = QLGeoPoint2D((x - engine.mpointView.x) * engine.mfZoom,
                                                                 (y - engine.mpointView.y) * engine.mfZoom);
                        clickFrame = frame;
                    }
        }
        if (clickFrame > 0 && frame == clickFrame + 1)
            PushEvents({ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT), ButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT)});
        if (clickFrame > 0 && frame == clickFrame + 80) {
            after = pellam->GetLoadedBullets();
            zarsdlfw_quit = 1;
        }
    };
    Watchdog watchdog(120, true);
    EXPECT_EQ(game->GameLoop(), KRGame::kToMenus);
    EXPECT_FALSE(watchdog.Cancel());
    zarsdlfw_frame_hook = nullptr;
    zarsdlfw_quit = 0;
    ASSERT_GT(clickFrame, 0) << "the bottle under the pointer";
    ASSERT_GT(loaded, 1);
    EXPECT_EQ(after, loaded - 1) << "one click, one shot";
}

}  // namespace
