// The in-game menu (the menu key after the options, the briefing's skip and
// restart, the retry menu's quick load), the debriefings and the
// briefing's restore over the demo level ("Level_00") with the demo data's
// fonts and pictures
// at 1024 x 768, driven through pushed SDL events from the shell's
// per-frame hook once the screen asked for has held a few frames.
#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../session/KRGameTestSupport.h"
#include "CampaignWriter.h"
#include "FileBytes.h"
#include "LogCapture.h"
#include "PictureSixteenWriter.h"
#include "MenuTestSupport.h"
#include "ProfileWriter.h"
#include "game/commands/KRGameInputTranslator.h"
#include "game/level/KRDialogue.h"
#include "game/level/KRElement.h"
#include "game/level/KRElementActorPCInterface.h"
#include "game/level/KREngine.h"
#include "game/sprite/KRSprite.h"
#include "game/menus/KRMenu.h"
#include "game/session/KRCampaign.h"
#include "game/session/KRCustomSaveGame.h"
#include "game/session/KRGame.h"
#include "game/session/KRPlayerProfile.h"
#include "game/session/KRPlayerProfileManager.h"
#include "game/session/KRQuickSaveGame.h"
#include "platform/zarsdlfw.h"
#include "ui/fonts/QLFont.h"
#include "ui/input/QLKeyCodes.h"
#include "ui/input/QLThreadedInput.h"

namespace {

namespace fs = std::filesystem;


using Action = ScreenAction;

class MenuSavesTest : public KRGameTest {
protected:
    void SetUp() override {
        KRGameTest::SetUp();
        gGlobalOptions.mstrSavePrefix = zarsdlfw_get_pref_path();
        mFactor = vardello_mouse_factor;
        vardello_mouse_factor = 1.0f;
        Game();
        ASSERT_TRUE(mGame->mbLevelLoaded);
        mMenu.emplace(&mInput);
        mMenu->mpDrawManager = &mManager;
        mMenu->mpResourceManager = &*mResources;
        mMenu->mpCampaignManager = nullptr;
        mProfile->mulCurrentLevel = 0;
        gTest = this;
        zarsdlfw_frame_hook = [] { gTest->Frame(); };
    }
    void TearDown() override {
        zarsdlfw_frame_hook = nullptr;
        gTest = nullptr;
        vardello_mouse_factor = mFactor;
        KRGameTest::TearDown();
    }

    // Each action waits for its screen to hold 4 frames, then acts.
    void Script(std::vector<Action> actions) { mScript.Set(std::move(actions)); }
    void Frame() { mScript.Frame(); }
    bool AllRan() const { return mScript.AllRan(); }

    static std::function<void()> Keys(std::vector<SDL_Scancode> keys) {
        return [keys] {
            for (SDL_Scancode key : keys) PushEvents(Tap(key));
        };
    }
    // As the game loop leaves it before the menu: the pointer on, no
    // dialogue holding the save back.
    template <typename Screen>
    bool RunScreen(Screen&& screen) {
        QLThreadedInput::SetMouseEnabled(true);
        if (KRDialogue::mpDialogue != nullptr) KRDialogue::mpDialogue->SkipDialogue();
        return RunModal(std::forward<Screen>(screen), 120);
    }

    // A left click at a design point (640 x 480) of the profile's layout:
    // the pointer first into the top-left corner, where it clamps.
    std::function<void()> Click(float x, float y) const {
        return [hover = Hover(x, y)] {
            hover();
            PushEvent(ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT));
            PushEvent(ButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT));
        };
    }
    // The save screen's list row `row` (from design (20, 12), rows of the
    // list font's height) and its buttons (save, delete, back).
    static float RowMiddle(int row) {
        QLFont font;
        const float h = font.LoadFromFile("Data\\interface\\Fonts\\list_2.fnt") ? font.GetHeight() : 1.0f;
        return 12.0f + h * static_cast<float>(row) + h / 2.0f;
    }
    std::function<void()> ClickRow(int row) const { return Click(100.0f, RowMiddle(row)); }
    std::function<void()> ClickButton(int k) const { return Click(543.0f, 382.0f + 35.0f * static_cast<float>(k)); }
    // The in-game menu's button k, from design (467, 264 + 35k)-(620, 290 + 35k).
    std::function<void()> ClickMenuButton(int k) const { return Click(543.0f, 277.0f + 35.0f * static_cast<float>(k)); }
    // The pixels of the in-game menu's button k on the screen now.
    std::vector<uint16_t> MenuButtonPixels(int k) {
        const QLGeoVector2D offset = mProfile->mGraphicConfig.mvectorOffset;
        const std::vector<uint16_t> pixels = Pixels();
        const size_t width = mManager.GetWidth(0);
        std::vector<uint16_t> box;
        for (size_t y = size_t(264 + 35 * k + offset.y); y < size_t(290 + 35 * k + offset.y); ++y)
            for (size_t x = size_t(467 + offset.x); x < size_t(620 + offset.x); ++x)
                if (y * width + x < pixels.size()) box.push_back(pixels[y * width + x]);
        return box;
    }
    bool RunGameMenu(KRInGameMenuCode code) {
        return RunScreen([this, code] { return mMenu->DisplayGameMenu(code, nullptr, false); });
    }
    std::string PathOf(const KRSaveGame* save) const { return mProfile->GetSaveGameDirectory() + save->GetFileName(); }
    // The load screen's row of a save of the first episode: its start is
    // row 0, its saves follow as the profile lists them.
    int LoadRowOf(const KRDynamicSaveGame* save) const {
        const QLList<KRDynamicSaveGame*> saves = mProfile->GetDynamicSaveGames(0);
        for (int i = 0; i < saves.Count(); ++i)
            if (saves[i] == save) return i + 1;
        ADD_FAILURE() << save->GetFileName() << " is not listed";
        return -1;
    }
    bool RunSave() {
        return RunScreen([this] { return mMenu->DisplaySaveMenu(nullptr); });
    }
    bool RunLoad() {
        return RunScreen([this] { return mMenu->DisplayLoadMenu(KRReadReason::kInGameList); });
    }
    // The load screen's script runs whole and asks to load `level` from
    // `file` (empty for an episode start).
    void ExpectLoad(unsigned level, const std::string& file) {
        mMenu->muwRequest = KRMenuRequestNone;
        EXPECT_TRUE(RunLoad());
        EXPECT_TRUE(AllRan());
        EXPECT_EQ(mMenu->muwRequest, KRMenuRequestLoadGame);
        EXPECT_EQ(mMenu->muwRequestedLevel, level);
        EXPECT_EQ(mMenu->mstringSaveGameFile, file);
    }
    // The pointer alone to a design point, or to the middle of a list row.
    std::function<void()> Hover(float x, float y) const {
        const QLGeoVector2D offset = mProfile->mGraphicConfig.mvectorOffset;
        return [x, y, offset] {
            PushEvent(MotionEvent(-20000, -20000));
            PushEvent(MotionEvent(static_cast<int>(x + offset.x), static_cast<int>(y + offset.y)));
        };
    }
    std::function<void()> HoverRow(int row) const { return Hover(100.0f, RowMiddle(row)); }
    // The confirmation's answers by keys: the first button is yes.
    static std::function<void()> Yes() { return Keys({SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN}); }
    static std::function<void()> No() { return Keys({SDL_SCANCODE_RIGHT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN}); }
    // A file in the catalogue's place for `file`, made on 5 June 2024 at
    // `hour`:00 in `levelName`, its thumbnail of the one colour `fill`.
    void WriteSaveFile(const std::string& file, const std::string& levelName, uint16_t hour, uint16_t fill) {
        SaveHeader header;
        header.levelName = levelName;
        header.stamp = {2024, 6, 0, 5, hour, 0, 0, 0};
        header.title = ProfileRecord::Units("At " + std::to_string(hour));
        header.thumbnailFill = fill;
        std::string error;
        ASSERT_TRUE(WriteFileBytes(mProfile->GetSaveGameDirectory() + file, header.Build(), &error)) << error;
    }
    // An own save of `level` with such a file, indexed by its time as the
    // archive's reading indexes it.
    KRCustomSaveGame* OwnSave(unsigned level, uint16_t hour, uint16_t fill) {
        KRCustomSaveGame* save = mProfile->AddCustomSaveGame(level);
        WriteSaveFile(save->GetFileName(), "Level_0" + std::to_string(level + 1), hour, fill);
        mProfile->RemoveCustomSaveGameFromIndex(save);
        save->ReflectFromSaveGameFile();
        mProfile->AddCustomSaveGameToIndex(save);
        return save;
    }
    // The profile archive as the dump tool lists it.
    static std::string ArchiveListing() {
        Bytes bytes;
        std::string text;
        if (!ReadFileBytes(KRPlayerProfileManager::GetArchivePath(), bytes) || !DumpProfileArchive(bytes, text))
            return "(no archive)";
        return text;
    }
    // The screen pixel at the middle of the summary box (465, 12)-(625, 132).
    uint16_t SummaryMiddle() {
        const QLGeoVector2D offset = mProfile->mGraphicConfig.mvectorOffset;
        const std::vector<uint16_t> pixels = Pixels();
        const size_t x = static_cast<size_t>(545 + offset.x), y = static_cast<size_t>(72 + offset.y);
        const size_t width = mManager.GetWidth(0);
        return y * width + x < pixels.size() ? pixels[y * width + x] : 0;
    }
    // The summary box's pixels, to tell a drawn summary from the background.
    std::vector<uint16_t> SummaryBoxPixels() {
        const QLGeoVector2D offset = mProfile->mGraphicConfig.mvectorOffset;
        const std::vector<uint16_t> pixels = Pixels();
        const size_t width = mManager.GetWidth(0);
        std::vector<uint16_t> box;
        for (size_t y = size_t(14 + offset.y); y < size_t(130 + offset.y); ++y)
            for (size_t x = size_t(467 + offset.x); x < size_t(623 + offset.x); ++x)
                if (y * width + x < pixels.size()) box.push_back(pixels[y * width + x]);
        return box;
    }

    // The profile's screen and a screen of that size: the menus lay out
    // by the one and draw and take the pointer on the other.
    void UseScreen(uint16_t width, uint16_t height) {
        mProfile->mGraphicConfig.SetScreenResolution(QLGeoVector2D(width, height));
        mManager.SwitchScreen(1, 1);
        mManager.SwitchScreen(width, height);
    }
    // The screen's pixels row by row.
    std::vector<uint16_t> Pixels() {
        std::vector<uint16_t> pixels;
        QLDrawViewport view;
        if (!mManager.GetSurfaceViewport(0, view, QLDrawManager::kLockRead)) return pixels;
        for (int y = 0; y < view.musHeight; ++y)
            pixels.insert(pixels.end(), view.mpPixels + y * (view.mulPitch / 2),
                          view.mpPixels + y * (view.mulPitch / 2) + view.musWidth);
        mManager.ReleaseSurfaceViewport(view);
        return pixels;
    }
    // Two RGB565 colours differ by more than the tint's rounding in some
    // channel.
    static bool Apart(uint16_t a, uint16_t b) {
        const auto channel = [](uint16_t p, int shift, int mask) { return (p >> shift) & mask; };
        return std::abs(channel(a, 11, 31) - channel(b, 11, 31)) > 3 ||
               std::abs(channel(a, 5, 63) - channel(b, 5, 63)) > 6 || std::abs(channel(a, 0, 31) - channel(b, 0, 31)) > 3;
    }
    // The box (left, top, right, bottom, inclusive) of the pixels of
    // `pixels` within the rows and columns given that stand apart from
    // `ground`.
    static std::array<int, 4> InkBox(const std::vector<uint16_t>& pixels, int width, uint16_t ground, int x0, int y0,
                                     int x1, int y1) {
        std::array<int, 4> box = {x1, y1, -1, -1};
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (Apart(pixels[size_t(y) * size_t(width) + size_t(x)], ground)) {
                    box[0] = std::min(box[0], x);
                    box[1] = std::min(box[1], y);
                    box[2] = std::max(box[2], x);
                    box[3] = std::max(box[3], y);
                }
        return box;
    }

    static inline MenuSavesTest* gTest = nullptr;
    ScreenActions mScript;
    float mFactor = 1.0f;
};

// A briefing never saved in this level cannot be restored.
TEST_F(MenuSavesTest, RestoringABriefingNeverSavedAnswersFalse) {
    EXPECT_FALSE(mGame->mpEngine->RestoreBriefing());
    EXPECT_TRUE(mGame->mpEngine->SaveStateBeforeBriefing());
    EXPECT_TRUE(mGame->mpEngine->RestoreBriefing());
}

// A victory whose condition text the level never chose reports it and ends
// with any key; on the defeat screen the quick-load key, with a quick save,
// asks for it in the profile's level.
TEST_F(MenuSavesTest, TheDebriefingsEndByKeyOrByTheQuickLoad) {
    mGame->mpEngine->mulVictoryDefeatText = 0xFFFF;
    {
        LogCapture log;
        Script({{KRMenuScreenDebriefing, Keys({SDL_SCANCODE_SPACE})}});
        EXPECT_TRUE(RunScreen([this] { return mMenu->DisplayDebriefing(true); }));
        EXPECT_EQ(log.Count("Index is out of range for victory condition"), 1u);
    }
    ASSERT_TRUE(mGame->mpEngine->WriteSavedGame("quicksave", nullptr));
    KRGameInputTranslator::mpInstance->mauwKeys[28] = kKeyP;
    mProfile->mulCurrentLevel = 0;
    mMenu->muwRequest = KRMenuRequestNone;
    Script({{KRMenuScreenDebriefing, Keys({SDL_SCANCODE_P})}});
    EXPECT_TRUE(RunScreen([this] { return mMenu->DisplayDebriefing(false); }));
    EXPECT_EQ(mMenu->muwRequest, KRMenuRequestLoadGame);
    EXPECT_EQ(mMenu->mstringSaveGameFile, "quicksave");
    EXPECT_EQ(mMenu->muwRequestedLevel, 0);
}

// The save screen: Return with an empty title does nothing; a typed title
// and Return write Save_000.dat; a save chosen in the list and a yes write
// the next number and only then remove the old one; only the current
// episode's saves are listed, and deleting the last one leaves none.
TEST_F(MenuSavesTest, TheSaveScreenNumbersReplacesAndDeletesTheEpisodesSaves) {
    UseScreen(1024, 768);
    const std::string folder = mProfile->GetSaveGameDirectory();
    Script({{KRMenuScreenSaveMenu, Keys({SDL_SCANCODE_RETURN})}, {KRMenuScreenSaveMenu, ClickButton(2)}});
    EXPECT_FALSE(RunSave());
    EXPECT_TRUE(AllRan());
    EXPECT_EQ(mProfile->GetCustomSaveGameCount(), 0u) << "an empty title saves nothing";

    Script({{KRMenuScreenSaveMenu, Keys({SDL_SCANCODE_A, SDL_SCANCODE_B, SDL_SCANCODE_C, SDL_SCANCODE_RETURN})}});
    EXPECT_TRUE(RunSave());
    EXPECT_TRUE(AllRan());
    ASSERT_EQ(mProfile->GetCustomSaveGameCount(), 1u);
    KRCustomSaveGame* first = mProfile->GetCustomSaveGame(0);
    EXPECT_EQ(first->GetFileName(), "Save_000.dat");
    EXPECT_EQ(first->mwstrTitle, L"abc");
    EXPECT_TRUE(fs::exists(folder + "Save_000.dat"));

    Script({{KRMenuScreenSaveMenu, ClickRow(0)},
            {KRMenuScreenSaveMenu, ClickButton(0)},
            {KRMenuScreenConfirmation, Keys({SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN})}});
    EXPECT_TRUE(RunSave());
    EXPECT_TRUE(AllRan());
    ASSERT_EQ(mProfile->GetCustomSaveGameCount(), 1u);
    EXPECT_EQ(mProfile->GetCustomSaveGame(0)->GetFileName(), "Save_001.dat");
    EXPECT_EQ(mProfile->GetCustomSaveGame(0)->mwstrTitle, L"abc");
    EXPECT_TRUE(fs::exists(folder + "Save_001.dat"));
    EXPECT_FALSE(fs::exists(folder + "Save_000.dat")) << "the replaced save";

    // Another episode's save stays out of the list: its only row is this
    // episode's, which goes.
    KRCustomSaveGame* other = mProfile->AddCustomSaveGame(1);
    Script({{KRMenuScreenSaveMenu, ClickRow(0)},
            {KRMenuScreenSaveMenu, ClickButton(1)},
            {KRMenuScreenConfirmation, Keys({SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN})},
            {KRMenuScreenSaveMenu, ClickRow(0)},
            {KRMenuScreenSaveMenu, ClickButton(1)},
            {KRMenuScreenSaveMenu, ClickButton(2)}});
    EXPECT_FALSE(RunSave());
    EXPECT_TRUE(AllRan());
    EXPECT_FALSE(fs::exists(folder + "Save_001.dat"));
    ASSERT_EQ(mProfile->GetCustomSaveGameCount(), 1u);
    EXPECT_EQ(mProfile->GetCustomSaveGame(0), other);
    EXPECT_EQ(mProfile->GetCustomSaveGames(0) == nullptr || mProfile->GetCustomSaveGames(0)->Count() == 0, true);
}

// A new profile lists the first episode's start alone: a click under it
// selects nothing and load does nothing; the start chosen loads level 0
// from no file.
TEST_F(MenuSavesTest, ANewProfileLoadsTheFirstEpisodesStartAlone) {
    UseScreen(1024, 768);
    mProfile->mulLevelReached = 0;
    Script({{KRMenuScreenLoadMenu, ClickButton(0)},
            {KRMenuScreenLoadMenu, ClickRow(1)},
            {KRMenuScreenLoadMenu, ClickButton(0)},
            {KRMenuScreenLoadMenu, ClickRow(0)},
            {KRMenuScreenLoadMenu, ClickButton(0)}});
    ExpectLoad(0, "");
}

// Episode 1 reached, with its quick save and own saves of 10:00 and 11:00:
// the rows are the two starts, then the quick save, 11:00 and 10:00. Each
// row chosen loads its own entry; delete asks only for own saves, no keeps
// the save, yes removes its row, file and archive line.
TEST_F(MenuSavesTest, TheLoadScreenListsEachEpisodesSavesNewestFirstAndDeletesOwnSavesOnly) {
    UseScreen(1024, 768);
    mProfile->mulLevelReached = 1;
    KRCustomSaveGame* ten = OwnSave(1, 10, 0x001F);
    KRCustomSaveGame* eleven = OwnSave(1, 11, 0xF800);
    WriteSaveFile("quicksave", "Level_02", 12, 0x07E0);
    const std::string tenFile = ten->GetFileName(), elevenFile = eleven->GetFileName();
    ASSERT_TRUE(KRPlayerProfileManager::mInstance.Save());
    ASSERT_NE(ArchiveListing().find(tenFile), std::string::npos) << ArchiveListing();

    struct Row {
        int row;
        unsigned level;
        std::string file;
        bool deletable;
    };
    const Row rows[] = {{0, 0, "", false},
                        {1, 1, "", false},
                        {2, 1, "quicksave", false},
                        {3, 1, elevenFile, true},
                        {4, 1, tenFile, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE("row " + std::to_string(row.row));
        // Delete offers no confirmation for a start or the quick save; for an
        // own save, no keeps it. Either way load then takes the row.
        std::vector<Action> steps = {{KRMenuScreenLoadMenu, ClickRow(row.row)},
                                     {KRMenuScreenLoadMenu, ClickButton(1)}};
        if (row.deletable) steps.push_back({KRMenuScreenConfirmation, No()});
        steps.push_back({KRMenuScreenLoadMenu, ClickButton(0)});
        Script(std::move(steps));
        ExpectLoad(row.level, row.file);
    }
    EXPECT_TRUE(fs::exists(PathOf(ten)));

    // Yes on the 10:00 save: its row goes (the row below it is empty), and
    // the back button ends without a request.
    Script({{KRMenuScreenLoadMenu, ClickRow(4)},
            {KRMenuScreenLoadMenu, ClickButton(1)},
            {KRMenuScreenConfirmation, Yes()},
            {KRMenuScreenLoadMenu, ClickRow(4)},
            {KRMenuScreenLoadMenu, ClickButton(0)},
            {KRMenuScreenLoadMenu, ClickButton(2)}});
    mMenu->muwRequest = KRMenuRequestNone;
    EXPECT_FALSE(RunLoad());
    EXPECT_TRUE(AllRan());
    EXPECT_EQ(mMenu->muwRequest, KRMenuRequestNone);
    EXPECT_FALSE(fs::exists(mProfile->GetSaveGameDirectory() + tenFile));
    ASSERT_EQ(mProfile->GetCustomSaveGameCount(), 1u);
    EXPECT_EQ(mProfile->GetCustomSaveGame(0), eleven);
    EXPECT_EQ(ArchiveListing().find(tenFile), std::string::npos) << ArchiveListing();
    EXPECT_NE(ArchiveListing().find(elevenFile), std::string::npos) << ArchiveListing();
}

// A double click on a row loads that row, also right after a click on
// another row or a button.
TEST_F(MenuSavesTest, ADoubleClickLoadsTheRowUnderThePointer) {
    UseScreen(1024, 768);
    mProfile->mulLevelReached = 1;
    const auto twice = [this](int row) {
        const std::function<void()> click = ClickRow(row);
        return [click] {
            click();
            click();
        };
    };
    struct Case {
        std::vector<Action> before;
        int row;
        unsigned level;
    };
    const Case cases[] = {{{}, 1, 1},
                          {{{KRMenuScreenLoadMenu, ClickRow(0)}}, 1, 1},
                          {{{KRMenuScreenLoadMenu, ClickRow(1)}}, 0, 0},
                          {{{KRMenuScreenLoadMenu, ClickButton(0)}}, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row) + " after " + std::to_string(c.before.size()) + " click");
        std::vector<Action> steps = c.before;
        steps.push_back({KRMenuScreenLoadMenu, twice(c.row)});
        Script(std::move(steps));
        ExpectLoad(c.level, "");
    }
}

// The summary box: the background until the pointer rests on a row, then
// that row's summary (an own save's thumbnail, an episode start's label);
// a selected row's summary stays wherever the pointer goes.
TEST_F(MenuSavesTest, TheLoadScreensSummaryFollowsThePointerUntilARowIsChosen) {
    UseScreen(1024, 768);
    mProfile->mulLevelReached = 0;
    OwnSave(0, 10, 0x001F);
    OwnSave(0, 11, 0xF800);
    std::vector<uint16_t> empty, start, afterStart;
    std::vector<uint16_t> middles;
    const auto middle = [&] { middles.push_back(SummaryMiddle()); };
    Script({{KRMenuScreenLoadMenu, [&] { empty = SummaryBoxPixels(); }},
            {KRMenuScreenLoadMenu, HoverRow(1)},
            {KRMenuScreenLoadMenu, middle},
            {KRMenuScreenLoadMenu, HoverRow(2)},
            {KRMenuScreenLoadMenu, middle},
            {KRMenuScreenLoadMenu, HoverRow(0)},
            {KRMenuScreenLoadMenu, [&] { start = SummaryBoxPixels(); }},
            {KRMenuScreenLoadMenu, ClickRow(2)},
            {KRMenuScreenLoadMenu, HoverRow(1)},
            {KRMenuScreenLoadMenu, middle},
            {KRMenuScreenLoadMenu, Hover(300, 460)},
            {KRMenuScreenLoadMenu, middle},
            {KRMenuScreenLoadMenu, ClickButton(2)}});
    EXPECT_FALSE(RunLoad());
    EXPECT_TRUE(AllRan());
    EXPECT_EQ(middles, (std::vector<uint16_t>{0xF800, 0x001F, 0x001F, 0x001F}));
    EXPECT_NE(start, empty) << "the start's label";
    EXPECT_FALSE(start.empty());
}

// A save whose header is cut: listed as damaged, no thumbnail drawn (the
// box keeps the ground, nothing is blitted from a surface that is not
// there) and nothing to load; the good save beside it still loads.
TEST_F(MenuSavesTest, ASaveWithACutHeaderIsListedAsDamagedAndCannotBeLoaded) {
    UseScreen(1024, 768);
    mProfile->mulLevelReached = 0;
    KRCustomSaveGame* good = OwnSave(0, 10, 0x001F);
    KRCustomSaveGame* cut = OwnSave(0, 11, 0xF800);
    const std::string cutPath = PathOf(cut);
    fs::resize_file(cutPath, 20);
    mProfile->RemoveCustomSaveGameFromIndex(cut);
    cut->ReflectFromSaveGameFile();
    mProfile->AddCustomSaveGameToIndex(cut);
    ASSERT_TRUE(cut->IsDamaged());
    ASSERT_FALSE(good->IsDamaged());
    ASSERT_EQ(mProfile->GetDynamicSaveGames(0).Count(), 2);
    const int cutRow = LoadRowOf(cut);
    const int goodRow = LoadRowOf(good);

    mLog.Clear();
    std::vector<uint16_t> empty, shown;
    Script({{KRMenuScreenLoadMenu, [&] { empty = SummaryBoxPixels(); }},
            {KRMenuScreenLoadMenu, ClickRow(cutRow)},
            {KRMenuScreenLoadMenu, [&] { shown = SummaryBoxPixels(); }},
            {KRMenuScreenLoadMenu, ClickButton(0)},
            {KRMenuScreenLoadMenu, ClickRow(goodRow)},
            {KRMenuScreenLoadMenu, ClickButton(0)}});
    ExpectLoad(0, good->GetFileName());
    EXPECT_EQ(shown, empty) << "no thumbnail";
    EXPECT_EQ(mLog.Count("Invalid surface"), 0u) << testing::PrintToString(mLog.Lines());
    EXPECT_TRUE(fs::exists(cutPath)) << "kept until the player deletes it";
}

// A save cut inside its thumbnail while the load screen is open, after its
// rows were made: chosen, it shows no thumbnail, its row comes to say
// "Damaged" and the load button does nothing for it; the good one loads.
TEST_F(MenuSavesTest, ASaveCutWhileTheLoadScreenIsOpenIsShownDamagedOnceChosen) {
    UseScreen(1024, 768);
    mProfile->mulLevelReached = 0;
    KRCustomSaveGame* good = OwnSave(0, 10, 0x001F);
    KRCustomSaveGame* cut = OwnSave(0, 11, 0xF800);
    ASSERT_EQ(mProfile->GetDynamicSaveGames(0).Count(), 2);
    const int cutRow = LoadRowOf(cut);
    const int goodRow = LoadRowOf(good);
    const auto row = [cutRow] { return (*KRMenu::mpInstance->mpShownRows)[cutRow]; };
    std::wstring before, after;
    Script({{KRMenuScreenLoadMenu,
             [&] {
                 before = row();
                 fs::resize_file(PathOf(cut), 1000);
             }},
            {KRMenuScreenLoadMenu, ClickRow(cutRow)},
            {KRMenuScreenLoadMenu, [&] { after = row(); }},
            {KRMenuScreenLoadMenu, ClickButton(0)},
            {KRMenuScreenLoadMenu, ClickRow(goodRow)},
            {KRMenuScreenLoadMenu, ClickButton(0)}});
    ExpectLoad(0, good->GetFileName());
    EXPECT_EQ(before.find(L"Damaged"), std::wstring::npos) << before;
    EXPECT_NE(after.find(L"Damaged"), std::wstring::npos) << after;
    EXPECT_TRUE(cut->IsDamaged());
}

// A quick save cut inside its thumbnail still names its level: the load
// screen lists it under that episode as damaged, with nothing to load and
// no thumbnail, rather than dropping the player's quick save from the list.
TEST_F(MenuSavesTest, AQuickSaveWithACutHeaderIsListedAsDamaged) {
    UseScreen(1024, 768);
    mProfile->mulLevelReached = 0;
    WriteSaveFile("quicksave", "Level_01", 12, 0x07E0);
    const std::string path = mProfile->GetSaveGameDirectory() + "quicksave";
    fs::resize_file(path, 40);
    const QLList<KRDynamicSaveGame*> saves = mProfile->GetDynamicSaveGames(0);
    ASSERT_EQ(saves.Count(), 1) << "the quick save listed under its level's episode";
    EXPECT_TRUE(saves[0]->IsDamaged());
    // Its line names it as its reads do, by its name in the preferences
    // folder, where its thumbnail ran out of the 40 bytes.
    EXPECT_NE(mLog.Count(zarsdlfw_log_text(path) + ", thumbnail, offset 31: ", "(9 bytes left)"), 0u)
        << testing::PrintToString(mLog.Lines());

    // The rows' ink: the episode's start, the quick save, an empty row.
    const auto rowInk = [this](int row) {
        const QLGeoVector2D offset = mProfile->mGraphicConfig.mvectorOffset;
        const std::vector<uint16_t> pixels = Pixels();
        const size_t width = mManager.GetWidth(0);
        const float middle = RowMiddle(row);
        const auto ground = pixels[size_t(middle + offset.y) * width + size_t(30 + offset.x)];
        int ink = 0;
        for (size_t y = size_t(middle - 4 + offset.y); y < size_t(middle + 4 + offset.y); ++y)
            for (size_t x = size_t(30 + offset.x); x < size_t(430 + offset.x); ++x)
                ink += Apart(pixels[y * width + x], ground) ? 1 : 0;
        return ink;
    };
    int quickInk = 0, emptyInk = 0;
    std::vector<uint16_t> empty, shown;
    mLog.Clear();
    Script({{KRMenuScreenLoadMenu,
             [&] {
                 empty = SummaryBoxPixels();
                 quickInk = rowInk(1);
                 emptyInk = rowInk(2);
             }},
            {KRMenuScreenLoadMenu, ClickRow(1)},
            {KRMenuScreenLoadMenu, [&] { shown = SummaryBoxPixels(); }},
            {KRMenuScreenLoadMenu, ClickButton(0)},
            {KRMenuScreenLoadMenu, ClickRow(0)},
            {KRMenuScreenLoadMenu, ClickButton(0)}});
    ExpectLoad(0, "");
    EXPECT_GT(quickInk, emptyInk + 20) << "the quick save's row is written";
    EXPECT_EQ(shown, empty) << "no thumbnail";
    EXPECT_EQ(mLog.Count("Invalid surface"), 0u) << testing::PrintToString(mLog.Lines());
}

// The save screen's summary box: the running game's thumbnail with no save
// chosen, a listed save's thumbnail under the pointer, and the selected
// save's wherever the pointer goes.
TEST_F(MenuSavesTest, TheSaveScreenShowsTheGamesThumbnailUntilASaveIsPointedAtOrChosen) {
    UseScreen(1024, 768);
    const uint32_t game = mManager.CreateSurface(160, 120, 16);
    ASSERT_NE(game, 0u);
    mManager.Fill(game, nullptr, 0x07E0, 0);
    ASSERT_TRUE(mGame->mpEngine->mpictureThumbnail.LoadFromSurface(&mManager, game));
    mManager.DeleteSurface(game);
    OwnSave(0, 10, 0x001F);
    OwnSave(0, 11, 0xF800);
    std::vector<uint16_t> middles;
    const auto middle = [&] { middles.push_back(SummaryMiddle()); };
    Script({{KRMenuScreenSaveMenu, middle},
            {KRMenuScreenSaveMenu, HoverRow(0)},
            {KRMenuScreenSaveMenu, middle},
            {KRMenuScreenSaveMenu, HoverRow(1)},
            {KRMenuScreenSaveMenu, middle},
            {KRMenuScreenSaveMenu, Hover(300, 460)},
            {KRMenuScreenSaveMenu, middle},
            {KRMenuScreenSaveMenu, ClickRow(0)},
            {KRMenuScreenSaveMenu, HoverRow(1)},
            {KRMenuScreenSaveMenu, middle},
            {KRMenuScreenSaveMenu, ClickButton(2)}});
    EXPECT_FALSE(RunSave());
    EXPECT_TRUE(AllRan());
    EXPECT_EQ(middles, (std::vector<uint16_t>{0x07E0, 0xF800, 0x001F, 0x07E0, 0xF800}));
}

// Over a level the menu key is read again after the options: a key bound
// there to the menu closes it, the old one no longer does.
TEST_F(MenuSavesTest, AMenuKeyReboundInTheOptionsClosesTheMenu) {
    UseScreen(1024, 768);
    mProfile->mKeyConfig[26] = kKeyEscape;
    mMenu->muwRequest = KRMenuRequestNone;
    Script({{KRMenuScreenGameMenu, ClickMenuButton(3)},
            // What the key screen stores as the player binds M to the menu;
            // then back out of the options.
            {KRMenuScreenOptions,
             [this] {
                 mProfile->mKeyConfig[26] = kKeyM;
                 PushEvents(Tap(SDL_SCANCODE_RETURN));
             }},
            {KRMenuScreenGameMenu, Keys({SDL_SCANCODE_ESCAPE})},
            {KRMenuScreenGameMenu, Keys({SDL_SCANCODE_M})}});
    EXPECT_TRUE(RunGameMenu(KRInGameMenuCodePlay));
    EXPECT_TRUE(AllRan()) << "the old key closed the menu";
    EXPECT_EQ(mMenu->muwRequest, KRMenuRequestNone);
}

// The menu over the briefing: its third button skips it (caption 139 for
// the play menu's save), clickable only while the level has skip data, and
// its fifth (caption 141 for restart) loads at once the game saved as the
// briefing began.
TEST_F(MenuSavesTest, TheBriefingMenuSkipsWithSkipDataAndRestartsTheBriefing) {
    UseScreen(1024, 768);
    KREngine& engine = *mGame->mpEngine;
    std::vector<uint16_t> playSave, playRestart, skip, restart;
    Script({{KRMenuScreenGameMenu,
             [&] {
                 playSave = MenuButtonPixels(2);
                 playRestart = MenuButtonPixels(4);
                 ClickMenuButton(0)();
             }}});
    ASSERT_TRUE(RunGameMenu(KRInGameMenuCodePlay));

    // No skip data: the click on skip does nothing; resume closes.
    engine.mstrSavedText = "Data\\Levels\\Briefing\\Test_Intro";
    ASSERT_TRUE(FindSkipData(engine.mstrSavedText).empty());
    mMenu->muwRequest = KRMenuRequestNone;
    Script({{KRMenuScreenGameMenu, ClickMenuButton(2)}, {KRMenuScreenGameMenu, ClickMenuButton(0)}});
    EXPECT_TRUE(RunGameMenu(KRInGameMenuCodeBriefing));
    EXPECT_TRUE(AllRan()) << "a disabled skip closed the menu";
    EXPECT_EQ(mMenu->muwRequest, KRMenuRequestNone);

    // With the skip data the game loop writes: the skip asks for it.
    ASSERT_TRUE(engine.WriteSavedGame(SkipDataSaveName(engine.mstrSavedText), nullptr));
    ASSERT_FALSE(FindSkipData(engine.mstrSavedText).empty());
    Script({{KRMenuScreenGameMenu,
             [&] {
                 skip = MenuButtonPixels(2);
                 restart = MenuButtonPixels(4);
                 ClickMenuButton(2)();
             }}});
    EXPECT_TRUE(RunGameMenu(KRInGameMenuCodeBriefing));
    EXPECT_EQ(mMenu->muwRequest, KRMenuRequestSkipBriefing);
    ASSERT_FALSE(skip.empty());
    EXPECT_NE(skip, playSave) << "caption 139, not the save's";
    EXPECT_NE(restart, playRestart) << "caption 141, not the restart's";

    // Restart: Pellam, moved since the briefing began, is back where he was.
    KRElement* pellam = KRElementOf(engine.mpPellam);
    ASSERT_NE(pellam, nullptr);
    const QLGeoPoint2D began = pellam->mpSprite->mPositionMap;
    ASSERT_TRUE(engine.SaveStateBeforeBriefing());
    pellam->mpSprite->SetPositionMap(began + QLGeoVector2D(40.0f, 0.0f));
    pellam->mpSprite->ComputePositionAll();
    mMenu->muwRequest = KRMenuRequestNone;
    Script({{KRMenuScreenGameMenu, ClickMenuButton(4)}});
    EXPECT_TRUE(RunGameMenu(KRInGameMenuCodeBriefing));
    EXPECT_EQ(mMenu->muwRequest, KRMenuRequestNone);
    EXPECT_EQ(KRElementOf(engine.mpPellam)->mpSprite->mPositionMap, began);
}

// The restarts over a file that fails past its header leave no half-read
// level going on. The briefing menu's restart: the restart point in the
// briefing's place, and when that fails too the level ends for the menus,
// which say why; a briefing never saved leaves the level as it is. The
// defeat screen's restart, whose file is the restart point: the menus.
TEST_F(MenuSavesTest, ARestartWhoseFileFailsHalfReadFallsBackOrEndsTheLevel) {
    UseScreen(1024, 640);
    KREngine& engine = *mGame->mpEngine;
    KRElement* pellam = KRElementOf(engine.mpPellam);
    ASSERT_NE(pellam, nullptr);
    const QLGeoPoint2D start = pellam->mpSprite->mPositionMap;
    const auto moveBy = [&](float dx) {
        pellam->mpSprite->SetPositionMap(start + QLGeoVector2D(dx, 0.0f));
        pellam->mpSprite->ComputePositionAll();
    };
    const std::string restart = SavedGamePath(KRGame::RestartPointName());
    const std::string current = SavedGamePath(GetBriefingDirectory() + "Current");
    ASSERT_TRUE(engine.WriteSavedGame(KRGame::RestartPointName(), nullptr));
    moveBy(20.0f);
    ASSERT_TRUE(engine.SaveStateBeforeBriefing());
    Bytes restartBytes, currentBytes;
    ASSERT_TRUE(ReadFileBytes(restart, restartBytes));
    ASSERT_TRUE(ReadFileBytes(current, currentBytes));
    // Short by its last bytes: read up to the path finder's part.
    const auto cut = [](const Bytes& bytes) { return Bytes(bytes.begin(), bytes.end() - 8); };

    struct Case {
        const char* what;
        bool briefingSaved;
        bool briefingCut;
        bool restartCut;
        bool stays;
        float at;  // Pellam's place after it, from the restart point's
        const wchar_t* notice;  // the box over the level that goes on
    };
    for (const Case& c :
         {Case{"the briefing cut: the restart point", true, true, false, true, 0.0f,
               L"The level starts again from its beginning."},
          Case{"never saved: the level as it is", false, false, false, true, 40.0f, L""},
          Case{"both cut: the menus", true, true, true, false, 0.0f, L""}}) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteFileBytes(restart, c.restartCut ? cut(restartBytes) : restartBytes));
        if (c.briefingSaved) {
            ASSERT_TRUE(WriteFileBytes(current, c.briefingCut ? cut(currentBytes) : currentBytes));
        } else {
            fs::remove(current);
        }
        moveBy(40.0f);
        mGame->mwstrLoadFailure.clear();
        mGame->mwstrLoadNotice.clear();
        mMenu->muwRequest = KRMenuRequestNone;
        Script({{KRMenuScreenGameMenu, ClickMenuButton(4)}});
        EXPECT_EQ(RunGameMenu(KRInGameMenuCodeBriefing), c.stays);
        EXPECT_TRUE(AllRan());
        if (c.stays) { EXPECT_EQ(pellam->mpSprite->mPositionMap, start + QLGeoVector2D(c.at, 0.0f)); }
        EXPECT_EQ(mGame->mwstrLoadFailure.empty(), c.stays);
        EXPECT_EQ(mGame->mwstrLoadNotice, c.notice);
    }

    // The defeat screen's restart button (655, 485), as at 1024 x 640.
    mGame->mwstrLoadFailure.clear();
    Script({{KRMenuScreenDebriefing, [] {
                 PushEvent(MotionEvent(-20000, -20000));
                 PushEvent(MotionEvent(656, 486));
                 PushEvent(ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT));
                 PushEvent(ButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT));
             }}});
    EXPECT_FALSE(RunScreen([this] { return mMenu->DisplayDebriefing(false); }));
    EXPECT_TRUE(AllRan());
    EXPECT_NE(mGame->mwstrLoadFailure.find(L"could not be started again from its beginning"), std::wstring::npos);
}

// The menu that offers only load, restart and quit: its quick-load key
// asks for the quick save when there is one, else does nothing.
TEST_F(MenuSavesTest, TheRetryMenusQuickLoadKeyLoadsTheQuickSave) {
    UseScreen(1024, 768);
    KRGameInputTranslator::mpInstance->mauwKeys[28] = kKeyP;
    mProfile->mulCurrentLevel = 0;
    mMenu->muwRequest = KRMenuRequestNone;
    Script({{KRMenuScreenGameMenu, Keys({SDL_SCANCODE_P})},
            {KRMenuScreenGameMenu, ClickMenuButton(5)},
            {KRMenuScreenGameMenu, ClickMenuButton(5)}});
    EXPECT_FALSE(RunGameMenu(KRInGameMenuCodeRetry)) << "no quick save: quit, asked twice";
    EXPECT_TRUE(AllRan());
    EXPECT_EQ(mMenu->muwRequest, KRMenuRequestNone);

    ASSERT_TRUE(mGame->mpEngine->WriteSavedGame("quicksave", nullptr));
    Script({{KRMenuScreenGameMenu, Keys({SDL_SCANCODE_P})}});
    EXPECT_TRUE(RunGameMenu(KRInGameMenuCodeRetry));
    EXPECT_EQ(mMenu->muwRequest, KRMenuRequestLoadGame);
    EXPECT_EQ(mMenu->mstringSaveGameFile, "quicksave");
    EXPECT_EQ(mMenu->muwRequestedLevel, 0);
}

// A saved game holds no verdict: a level won or lost before a load (or a
// restart from the defeat screen) plays on after it.
TEST_F(MenuSavesTest, ALoadClearsTheVerdictGivenBeforeIt) {
    KREngine& engine = *mGame->mpEngine;
    ASSERT_TRUE(engine.SaveStateBeforeBriefing());
    for (uint8_t KREngine::*verdict : {&KREngine::mbWonNow, &KREngine::mbLostNow}) {
        engine.*verdict = 1;
        ASSERT_TRUE(engine.RestoreBriefing());
        EXPECT_EQ(engine.mbWonNow, 0);
        EXPECT_EQ(engine.mbLostNow, 0);
    }
}

// At 1024 x 768 the episode's victory picture of 200 x 120 lies centred
// with its bottom edge at 174: (412, 54)-(612, 174).
TEST_F(MenuSavesTest, TheVictoryPictureStandsCentredAboveTheHeadline) {
    std::string error;
    ASSERT_TRUE(SolidPicture(200, 120, 0xFFFF)
                    .WriteTo((mRoot / "data/interface/debriefing/won.sxt").string(), PictureSixteenWriter::kRaw, &error))
        << error;
    CampaignWriter writer;
    writer.Section("E0").Key("level", "Level_00").Key("victory", "won");
    writer.Section("Final").Key("title", "the end");
    WriteFile("test.cpg", writer.Text());
    KRCampaign campaign;
    ASSERT_TRUE(campaign.AttachCampaignFile("test.cpg"));
    mMenu->mpCampaignManager = &campaign;
    UseScreen(1024, 768);
    mManager.Fill(0, nullptr, 0, 0);
    std::vector<uint16_t> shown;
    Script({{KRMenuScreenDebriefing, [&] {
                 shown = Pixels();
                 PushEvents(Tap(SDL_SCANCODE_SPACE));
             }}});
    EXPECT_TRUE(RunScreen([this] { return mMenu->DisplayDebriefing(true); }));
    mMenu->mpCampaignManager = nullptr;
    ASSERT_EQ(shown.size(), size_t(1024) * 768);
    // Above the headline (pen at y 180), away from the time line's corner
    // and the pointer's at the top left.
    const std::array<int, 4> box = InkBox(shown, 1024, shown[100 * 1024 + 100], 200, 0, 800, 178);
    EXPECT_EQ(box, (std::array<int, 4>{412, 54, 611, 173}));
}

// After a defeat at 1024 x 640 (offset (192, 80)) the load, restart and
// give-up buttons stand at (655, 450), (655, 485) and (655, 520), 161 x 28:
// a click just inside each corner acts, one just outside does nothing.
TEST_F(MenuSavesTest, TheDefeatButtonsStandAtTheirBoxesAt1024By640) {
    UseScreen(1024, 640);
    const auto at = [](float x, float y) {
        return [x, y] {
            PushEvent(MotionEvent(-20000, -20000));
            PushEvent(MotionEvent(static_cast<int>(x), static_cast<int>(y)));
            PushEvent(ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT));
            PushEvent(ButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT));
        };
    };
    // Outside: above the first, left of the second, between the last two,
    // right of the last; then the load screen from the first's top-left
    // corner, back, and give up at the last's bottom-right corner.
    Script({{KRMenuScreenDebriefing, at(700, 448)},
            {KRMenuScreenDebriefing, at(653, 490)},
            {KRMenuScreenDebriefing, at(700, 516)},
            {KRMenuScreenDebriefing, at(819, 530)},
            {KRMenuScreenDebriefing, at(656, 451)},
            {KRMenuScreenLoadMenu, Click(543, 452)},
            {KRMenuScreenDebriefing, at(815, 547)}});
    EXPECT_FALSE(RunScreen([this] { return mMenu->DisplayDebriefing(false); }));
    EXPECT_TRUE(AllRan());
    // The restart button's corner: the level reloads from its restart point.
    mMenu->muwRequest = KRMenuRequestNone;
    ASSERT_TRUE(mGame->mpEngine->WriteSavedGame(GetBriefingDirectory() + "Restart", nullptr));
    Script({{KRMenuScreenDebriefing, at(656, 486)}});
    EXPECT_TRUE(RunScreen([this] { return mMenu->DisplayDebriefing(false); }));
    EXPECT_TRUE(AllRan());
    EXPECT_EQ(mMenu->muwRequest, KRMenuRequestNone);
}

// The pause text centred on the screen's width, its pen on the middle row:
// at 1024 x 640 its ink is as far from either side and starts below row 320.
TEST_F(MenuSavesTest, ThePauseTextIsCentredOnTheMiddleRowUntilThePauseKeyComesAgain) {
    UseScreen(1024, 640);
    mManager.Fill(0, nullptr, 0x8410, 0);
    KRGameInputTranslator::mpInstance->mauwKeys[30] = kKeyP;
    std::vector<uint16_t> shown;
    Script({{KRMenuScreenPause, [&] {
                 shown = Pixels();
                 PushEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_P));
             }}});
    EXPECT_EQ(RunScreen([this] { return mMenu->DisplayPauseMenu() == 1; }), true);
    EXPECT_TRUE(AllRan());
    EXPECT_NE(mMenu->muwScreen, KRMenuScreenPause);
    PushEvent(KeyEvent(SDL_KEYUP, SDL_SCANCODE_P));
    ASSERT_EQ(shown.size(), size_t(1024) * 640);
    const std::array<int, 4> box = InkBox(shown, 1024, shown[0], 0, 0, 1024, 640);
    ASSERT_GE(box[2], box[0]) << "no pause text";
    EXPECT_NEAR(box[0], 1023 - box[2], 2) << "centred: ink from " << box[0] << " to " << box[2];
    EXPECT_GE(box[1], 320);
    EXPECT_LT(box[3], 360);
}

}  // namespace
