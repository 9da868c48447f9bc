// The in-game menu and the campaign map in English and in French, with the
// demo's fonts, pictures and texts found through the language's folders as
// the game finds them, at 1024 x 768: every caption stands whole on one
// line inside the frame painted round the button column. And the menu
// opened over the mill yard while its hint shows lays its panel over the
// level without the hint's line. Driven through pushed SDL events from the
// shell's per-frame hook once the screen asked for has held a few frames.
#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../session/KRGameTestSupport.h"
#include "MenuTestSupport.h"
#include "PngWriter.h"
#include "engine/QLDrawManager.h"
#include "engine/QLFile.h"
#include "engine/QLResourceManager.h"
#include "game/VardelloWinMain.h"
#include "game/characters/KRBrannock.h"
#include "game/level/KREngine.h"
#include "game/menus/KRMenu.h"
#include "game/session/KRCampaign.h"
#include "game/session/KRGame.h"
#include "game/session/KRPlayerProfile.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSectorScript.h"
#include "platform/zarsdlfw.h"
#include "ui/fonts/QLFont.h"
#include "ui/fonts/QLFontRenderer.h"
#include "ui/input/QLThreadedInput.h"

namespace {

// The level view under the in-game menu: one grey, so that the panel's
// blend over it is one colour.
constexpr uint16_t kLevelGrey = 0x8410;
constexpr uint32_t kPanelPicture = 241;
constexpr int32_t kEnglish = 1, kFrench = 2;
// How far either side of the button column's middle a caption or the frame
// round the column is looked for: short of the objective frame, which
// ends 17 pixels left of the panel.
constexpr int kReach = 95;

// RGB565 to a brightness of 0 to 255.
int Brightness(uint16_t pixel) {
    const int r = (pixel >> 11) * 255 / 31, g = ((pixel >> 5) & 63) * 255 / 63, b = (pixel & 31) * 255 / 31;
    return (r * 30 + g * 59 + b * 11) / 100;
}

class MenuLanguagesTest : public KRGameTest {
protected:
    void SetUp() override {
        KRGameTest::SetUp();
        mProfile->mGraphicConfig.SetScreenResolution(QLGeoVector2D(1024, 768));
        mFactor = vardello_mouse_factor;
        vardello_mouse_factor = 1.0f;
        gTest = this;
        zarsdlfw_frame_hook = [] { gTest->Frame(); };
    }
    void TearDown() override {
        zarsdlfw_frame_hook = nullptr;
        gTest = nullptr;
        vardello_mouse_factor = mFactor;
        mMenu.reset();
        mCampaign.reset();
        mLanguageResources.reset();
        KRGameTest::TearDown();
    }

    // The language's folders before the English ones, its resource files
    // with the English texts behind, its campaign, and a menu on them, as
    // the game starts in that language.
    void UseLanguage(int32_t language) {
        mMenu.reset();
        mCampaign.reset();
        mLanguageResources.reset();
        mLanguage = language == kFrench ? "french" : "english";
        QLFile::mvectorAlternatePath.clear();
        VardelloAddLocalisationPaths(2, language);
        mLanguageResources = std::make_unique<QLResourceManager>();
        ASSERT_TRUE(mLanguageResources->AttachResourceFile("Data\\Interface\\default.res"));
        ASSERT_TRUE(mLanguageResources->AttachResourceFile("Data\\Interface\\Texts.res"));
        ASSERT_TRUE(mLanguageResources->AttachFallbackStrings("Data\\Interface\\Texts.res"));
        mCampaign = std::make_unique<KRCampaign>();
        ASSERT_TRUE(mCampaign->AttachCampaignFile("Data\\Configuration\\demo.cpg"));
        mMenu.emplace(&mInput);
        mMenu->mpDrawManager = &mManager;
        mMenu->mpResourceManager = mLanguageResources.get();
        mMenu->mpCampaignManager = mCampaign.get();
    }

    void Frame() {
        if (mOnFrame) mOnFrame();
        mScript.Frame();
    }
    // A screen run; the watchdog only catches a hang, so it leaves a slow,
    // loaded machine its time.
    template <typename Screen>
    static bool RunScreen(Screen&& screen) {
        return RunModal(std::forward<Screen>(screen), 300);
    }

    QLGeoVector2D Offset() const { return mProfile->mGraphicConfig.mvectorOffset; }
    // The pointer to a design point, from the top-left corner where it clamps.
    std::function<void()> Hover(float x, float y) const {
        const QLGeoVector2D offset = Offset();
        return [x, y, offset] {
            PushEvent(MotionEvent(-20000, -20000));
            PushEvent(MotionEvent(static_cast<int>(x + offset.x), static_cast<int>(y + offset.y)));
        };
    }
    // Quit, the column's sixth button, clicked; the pointer then parks in
    // the screen's corner, away from every caption.
    std::function<void()> ClickQuit() const {
        return [hover = Hover(543.0f, 277.0f + 35.0f * 5)] {
            hover();
            PushEvent(ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT));
            PushEvent(ButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT));
        };
    }
    static std::function<void()> Park() {
        return [] { PushEvent(MotionEvent(-20000, -20000)); };
    }

    // With VARDELLO_SCREENSHOTS naming a folder, the screen as it is now
    // goes there as LANGUAGE_NAME.png, for a reader to look at.
    void KeepScreenshot(const std::string& name) {
        const char* folder = std::getenv("VARDELLO_SCREENSHOTS");
        if (folder == nullptr) return;
        const std::vector<uint16_t> screen = Screen();
        PngImage image(mManager.GetWidth(0), mManager.GetHeight(0), 3);
        for (size_t i = 0; i < screen.size(); ++i) {
            image.pixels[3 * i] = static_cast<uint8_t>((screen[i] >> 11) * 255 / 31);
            image.pixels[3 * i + 1] = static_cast<uint8_t>(((screen[i] >> 5) & 63) * 255 / 63);
            image.pixels[3 * i + 2] = static_cast<uint8_t>((screen[i] & 31) * 255 / 31);
        }
        std::string file = mLanguage + "_" + name;
        file.erase(std::remove(file.begin(), file.end(), ','), file.end());
        std::replace(file.begin(), file.end(), ' ', '_');
        std::string error;
        EXPECT_TRUE(WritePng(std::string(folder) + "/" + file + ".png", image, &error)) << error;
    }

    std::vector<uint16_t> Pixels(uint32_t surface) {
        QLDrawViewport view;
        std::vector<uint16_t> pixels;
        if (!mManager.GetSurfaceViewport(surface, view, QLDrawManager::kLockRead)) return pixels;
        for (int y = 0; y < view.musHeight; ++y)
            pixels.insert(pixels.end(), view.mpPixels + static_cast<size_t>(y) * (view.mulPitch / 2),
                          view.mpPixels + static_cast<size_t>(y) * (view.mulPitch / 2) + view.musWidth);
        mManager.ReleaseSurfaceViewport(view);
        return pixels;
    }

    // The screen under the in-game menu's captions: the grey level with the
    // panel blended over it once, or twice once quit asks again.
    std::vector<uint16_t> LevelMenuBackground(int blends) {
        QLGeoVector2D size(0.0f, 0.0f);
        mLanguageResources->GetDimension(kPanelPicture, size);
        const QLGeoBoundingBox2D panel = QLGeoBoundingBox2D(463, 265, 463 + size.x, 265 + size.y) + Offset();
        const uint32_t surface = mManager.CreateSurface(mManager.GetWidth(0), mManager.GetHeight(0), 16);
        mManager.Fill(surface, nullptr, kLevelGrey, 0);
        uint32_t picture = 0;
        EXPECT_TRUE(mLanguageResources->GetSurfaceForResource(kPanelPicture, 0u, picture));
        for (int i = 0; i < blends; ++i) mManager.BlitAlphaKeying(picture, nullptr, surface, &panel, 31, 40, 1);
        std::vector<uint16_t> pixels = Pixels(surface);
        mManager.DeleteSurface(surface);
        return pixels;
    }
    // The campaign map's background, as the screen makes it.
    std::vector<uint16_t> MapBackground() {
        std::string map;
        QLGeoPoint2D marker;
        bool bottom = false;
        EXPECT_TRUE(mCampaign->GetMenuMapInfo(map, marker, bottom));
        const uint32_t surface = mMenu->CreateBackgroundFromPanPicture("Data\\Interface\\Maps\\" + map);
        std::vector<uint16_t> pixels = Pixels(surface);
        mManager.DeleteSurface(surface);
        return pixels;
    }

    // Each button's caption on the screen now, against the screen's
    // background without captions: whole on one line (as wide as the
    // button font lays out string `captions[k]`) and clear of the frame,
    // the first bright line either side of the column's middle in the
    // background between the first two buttons.
    void ExpectCaptionsInsideTheFrame(const std::vector<uint16_t>& background, const std::vector<uint32_t>& captions,
                                      const char* where) {
        SCOPED_TRACE(where);
        KeepScreenshot(where);
        const std::vector<uint16_t> screen = Screen();
        const int width = mManager.GetWidth(0);
        ASSERT_EQ(screen.size(), background.size());
        const QLGeoVector2D offset = Offset();
        const auto at = [&](const std::vector<uint16_t>& pixels, int x, int y) {
            return pixels[static_cast<size_t>(y) * width + static_cast<size_t>(x)];
        };
        const int middle = static_cast<int>(543 + offset.x), gap = static_cast<int>(294 + offset.y);
        const int inside = Brightness(at(background, middle, gap));
        int frameLeft = middle, frameRight = middle;
        const auto plain = [&](int x) { return Brightness(at(background, x, gap)) < inside + 40; };
        while (frameLeft > middle - kReach && plain(frameLeft - 1)) --frameLeft;
        while (frameRight < middle + kReach && plain(frameRight + 1)) ++frameRight;
        ASSERT_GT(frameLeft, middle - kReach) << "a frame left of the column";
        ASSERT_LT(frameRight, middle + kReach) << "a frame right of the column";

        QLFont font;
        ASSERT_TRUE(font.LoadFromFile("Data\\Interface\\Fonts\\buttons_1.fnt"));
        QLFontRenderer layout(&font, 0);
        for (size_t k = 0; k < captions.size(); ++k) {
            std::wstring caption;
            mLanguageResources->GetStringForResource(202, captions[k], caption);
            SCOPED_TRACE(testing::Message() << "string " << captions[k]);
            const int top = static_cast<int>(264 + 35 * k + offset.y);
            int left = width, right = -1;
            for (int y = top; y < top + 35; ++y)
                for (int x = middle - kReach; x < middle + kReach; ++x)
                    if (at(screen, x, y) != at(background, x, y)) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            ASSERT_GE(right, left) << "the caption is drawn";
            const int span = right - left + 1, laidOut = static_cast<int>(layout.GetWidth(caption));
            EXPECT_GE(span, laidOut - 6) << "whole on one line";
            EXPECT_GT(left, frameLeft) << "clear of the frame's left line at " << frameLeft - 1;
            EXPECT_LT(right, frameRight) << "clear of the frame's right line at " << frameRight + 1;
        }
    }

    static inline MenuLanguagesTest* gTest = nullptr;
    float mFactor = 1.0f;
    std::unique_ptr<QLResourceManager> mLanguageResources;
    std::unique_ptr<KRCampaign> mCampaign;
    std::function<void()> mOnFrame;
    std::string mLanguage = "english";
    ScreenActions mScript;
};

// The campaign map on an episode and once the campaign is won; the menu in
// play and in the briefing, before and after the first click on quit.
TEST_F(MenuLanguagesTest, EveryCaptionStandsInsideItsPanelsFrameInBothLanguages) {
    for (const int32_t language : {kEnglish, kFrench}) {
        SCOPED_TRACE(language == kEnglish ? "English" : "French");
        ASSERT_NO_FATAL_FAILURE(UseLanguage(language));
        const uint32_t episodes = static_cast<uint32_t>(mCampaign->mvectorEpisodes.size());
        struct MapCase {
            const char* name;
            uint32_t current, reached, first;
        };
        for (const MapCase& c : {MapCase{"the map on an episode", 1, 2, 138},
                                 MapCase{"the map of a won campaign", episodes, episodes, 157}}) {
            mProfile->mulCurrentLevel = c.current;
            mProfile->mulLevelReached = c.reached;
            const std::vector<uint16_t> background = MapBackground();
            mScript.Set({{KRMenuScreenCampaignMap, Park()},
                    {KRMenuScreenCampaignMap,
                     [&] { ExpectCaptionsInsideTheFrame(background, {c.first, 116, 117, 118, 119, 120}, c.name); }},
                    {KRMenuScreenCampaignMap, ClickQuit()}});
            EXPECT_FALSE(RunScreen([this] {
                return mMenu->DisplayGameMenu(KRInGameMenuCodeCampaignMap, nullptr, false);
            }));
            EXPECT_TRUE(mScript.AllRan()) << c.name;
        }
        struct LevelCase {
            const char* name;
            const char* asking;  // once quit asks again
            KRInGameMenuCode code;
            std::vector<uint32_t> captions;
        };
        const LevelCase levelCases[] = {
            {"in play", "in play, quit asking", KRInGameMenuCodePlay, {115, 116, 117, 118, 119, 120}},
            {"in the briefing", "in the briefing, quit asking", KRInGameMenuCodeBriefing,
             {115, 116, 139, 118, 141, 120}}};
        for (const LevelCase& c : levelCases) {
            const std::vector<uint16_t> once = LevelMenuBackground(1), twice = LevelMenuBackground(2);
            std::vector<uint32_t> asking = c.captions;
            asking[5] = 140;
            mScript.Set({{KRMenuScreenGameMenu, Park()},
                    {KRMenuScreenGameMenu, [&] { ExpectCaptionsInsideTheFrame(once, c.captions, c.name); }},
                    {KRMenuScreenGameMenu, ClickQuit()},
                    {KRMenuScreenGameMenu, Park()},
                    {KRMenuScreenGameMenu, [&] { ExpectCaptionsInsideTheFrame(twice, asking, c.asking); }},
                    {KRMenuScreenGameMenu, ClickQuit()}});
            mManager.Fill(0, nullptr, kLevelGrey, 0);
            EXPECT_FALSE(RunScreen([this, &c] { return mMenu->DisplayGameMenu(c.code, nullptr, false); }));
            EXPECT_TRUE(mScript.AllRan()) << c.name;
        }
    }
}

// The mill yard's hint names the gunner on the loft in a line across the
// bottom of the view, through the in-game menu's column at 16:10. The menu
// opened while it shows lays its panel over the level without it: right of
// the panel, where the level shows as it is, none of the hint's white ink
// over the dark yard.
TEST_F(MenuLanguagesTest, TheMenuOverTheMillYardShowsNoHintUnderItsPanel) {
    Resolution(1024, 640);
    mProfile->mGraphicConfig.SetScreenResolution(QLGeoVector2D(1024, 640));
    KRGame& game = Game("Level_02");
    ASSERT_TRUE(game.mbLevelLoaded);
    mMenu.emplace(&mInput);
    mMenu->mpDrawManager = &mManager;
    mMenu->mpResourceManager = &*mResources;
    mMenu->mpCampaignManager = nullptr;
    // Right of the panel (design x 624 on) to the hint's right end, over
    // the hint's rows above the bottom bar.
    const int width = mManager.GetWidth(0), height = mManager.GetHeight(0);
    const int left = static_cast<int>(624 + Offset().x) + 4, right = width - 80;
    const int top = height - 82 - 60, bottom = height - 78;
    const auto hintInk = [this, left, right, top, bottom, width] {
        const std::vector<uint16_t> screen = Screen();
        int ink = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) ink += Brightness(screen[static_cast<size_t>(y) * width + x]) > 200;
        return ink;
    };
    int frame = 0, inPlay = -1, onMenu = -1;
    mOnFrame = [&] {
        KREngine* engine = game.mpEngine;
        if (++frame == 3) {
            auto* lane = static_cast<KRSectorScript*>(engine->mpFastFindGrid->mArrayScriptObjects[6]);
            lane->Enter(engine->mpBrannock);
        }
        if (inPlay < 0 && frame > 3 && engine->mbHintShown != 0 && mScript.Shown() == KRMenuScreenNone) {
            inPlay = hintInk();
            KeepScreenshot("mill yard hint in play");
            PushEvents(Tap(SDL_SCANCODE_ESCAPE));
        }
    };
    mScript.Set({{KRMenuScreenGameMenu, [&] {
                 onMenu = hintInk();
                 KeepScreenshot("mill yard menu over the hint");
                 PushEvent(QuitEvent());
             }}});
    Watchdog watchdog(300, true);
    EXPECT_EQ(game.GameLoop(), KRGame::kToMenus);
    EXPECT_FALSE(watchdog.Cancel());
    zarsdlfw_quit = 0;
    mOnFrame = nullptr;
    EXPECT_TRUE(mScript.AllRan());
    EXPECT_GT(inPlay, 30) << "the hint's line in play";
    EXPECT_EQ(onMenu, 0) << "none under the menu";
}

}  // namespace
