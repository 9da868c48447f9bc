// The debriefings and the briefing's restore over the demo level ("Level_00") with the demo data's fonts and pictures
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
#include "LogCapture.h"
#include "PictureSixteenWriter.h"
#include "MenuTestSupport.h"
#include "game/commands/KRGameInputTranslator.h"
#include "game/level/KRDialogue.h"
#include "game/level/KREngine.h"
#include "game/menus/KRMenu.h"
#include "game/session/KRCampaign.h"
#include "game/session/KRCustomSaveGame.h"
#include "game/session/KRGame.h"
#include "game/session/KRPlayerProfileManager.h"
#include "platform/zarsdlfw.h"
#include "ui/fonts/QLFont.h"
#include "ui/input/QLKeyCodes.h"
#include "ui/input/QLThreadedInput.h"

namespace {

namespace fs = std::filesystem;


struct Action {
    KRMenuScreen screen;
    std::function<void()> act;
};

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
    void Script(std::vector<Action> actions) {
        mActions = std::move(actions);
        mNext = 0;
        mHeld = 0;
        mShown = KRMenuScreenNone;
    }
    void Frame() {
        const auto screen =
            static_cast<KRMenuScreen>(KRMenu::mpInstance != nullptr ? KRMenu::mpInstance->muwScreen : 0);
        mHeld = screen == mShown ? mHeld + 1 : 0;
        mShown = screen;
        if (mNext >= mActions.size()) {
            if (++mIdle == 300) PushEvent(QuitEvent());
            return;
        }
        if (screen != mActions[mNext].screen || mHeld < 4) return;
        mHeld = 0;
        mIdle = 0;
        mActions[mNext++].act();
    }
    bool AllRan() const { return mNext == mActions.size(); }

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
        const QLGeoVector2D offset = mProfile->mGraphicConfig.mvectorOffset;
        return [x, y, offset] {
            PushEvent(MotionEvent(-20000, -20000));
            PushEvent(MotionEvent(static_cast<int>(x + offset.x), static_cast<int>(y + offset.y)));
            PushEvent(ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT));
            PushEvent(ButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT));
        };
    }
    // The save screen's list row `row` (from design (20, 12), rows of the
    // list font's height) and its buttons (save, delete, back).
    std::function<void()> ClickRow(int row) const {
        QLFont font;
        const float h = font.LoadFromFile("Data\\interface\\Fonts\\list_2.fnt") ? font.GetHeight() : 1.0f;
        return Click(100.0f, 12.0f + h * static_cast<float>(row) + h / 2.0f);
    }
    std::function<void()> ClickButton(int k) const { return Click(543.0f, 382.0f + 35.0f * static_cast<float>(k)); }
    std::string PathOf(const KRSaveGame* save) const { return mProfile->GetSaveGameDirectory() + save->GetFileName(); }
    bool RunSave() {
        return RunScreen([this] { return mMenu->DisplaySaveMenu(nullptr); });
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
    std::vector<Action> mActions;
    size_t mNext = 0;
    int mHeld = 0, mIdle = 0;
    KRMenuScreen mShown = KRMenuScreenNone;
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
    ASSERT_TRUE(mGame->mpEngine->Serialize("quicksave", nullptr, true));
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
    ASSERT_TRUE(mGame->mpEngine->Serialize(GetBriefingDirectory() + "Restart", nullptr, true));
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
