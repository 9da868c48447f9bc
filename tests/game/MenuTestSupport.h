// Shared pieces of the front-end screen tests: plain and marked pictures,
// key taps, a modal screen run under a watchdog, actions played on the
// screens a frame hook sees, and a fixture holding a menu object on the
// started shell.
#pragma once

#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "UITestSupport.h"
#include "CampaignTestSupport.h"
#include "FontWriter.h"
#include "game/session/KRCampaign.h"
#include "game/level/KREngine.h"
#include "game/menus/KRMenu.h"
#include "PictureSixteenWriter.h"
#include "engine/QLResourceManager.h"

inline PictureSixteenWriter SolidPicture(uint16_t width, uint16_t height, uint16_t colour) {
    PictureSixteenWriter picture(width, height);
    std::fill(picture.Pixels().begin(), picture.Pixels().end(), colour);
    return picture;
}

// A background with the solid block at x 0..23, rows h/2 - 12 .. h/2 + 12,
// by which a test tells the screens apart at screen pixel (4, H/2).
inline PictureSixteenWriter MarkedPicture(uint16_t width, uint16_t height, uint16_t fill, uint16_t marker) {
    PictureSixteenWriter picture = SolidPicture(width, height, fill);
    for (uint16_t y = height / 2 - 12; y <= height / 2 + 12; ++y)
        for (uint16_t x = 0; x < 24; ++x) picture.Set(x, y, marker);
    return picture;
}

struct FontInk {
    const char* name;
    uint16_t ink;
};

// Block fonts data/interface/fonts/NAME.fnt of the working folder, one a
// colour, so that a test tells the screens' texts apart by their ink.
inline void WriteBlockFonts(const std::u16string& characters, uint16_t height, uint32_t glyphWidth,
                            std::initializer_list<FontInk> fonts, uint32_t kind = PictureSixteenWriter::kZlib) {
    std::filesystem::create_directories("data/interface/fonts");
    for (const FontInk& font : fonts) {
        std::string error;
        ASSERT_TRUE(FontWriter::MakeBlockFont(characters, height, glyphWidth, font.ink)
                        .WriteTo(std::string("data/interface/fonts/") + font.name + ".fnt", kind, &error))
            << error;
    }
}

// A key pressed and let go.
inline std::vector<SDL_Event> Tap(SDL_Scancode scancode) {
    return {KeyEvent(SDL_KEYDOWN, scancode), KeyEvent(SDL_KEYUP, scancode)};
}

inline void PushEvent(SDL_Event event) { EXPECT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

inline void PushEvents(const std::vector<SDL_Event>& events) {
    for (const SDL_Event& event : events) PushEvent(event);
}

// A map point's place on the screen, through the view point and the zoom.
inline QLGeoPoint2D ScreenOf(const QLGeoPoint2D& map) {
    const KREngine& engine = *KREngine::mpEngine;
    return QLGeoPoint2D((map.x - engine.mpointView.x) * engine.mfZoom, (map.y - engine.mpointView.y) * engine.mfZoom);
}

// The cursor to a screen point of the level, without a click.
inline void PointAtScreen(const QLGeoPoint2D& at) {
    PushEvent(MotionEvent(-20000, -20000));
    PushEvent(MotionEvent(static_cast<int>(std::lround(at.x / vardello_mouse_factor)),
                          static_cast<int>(std::lround(at.y / vardello_mouse_factor))));
}

// An action on a menu screen.
struct ScreenAction {
    KRMenuScreen screen;
    std::function<void()> act;
};

// Plays actions one at a time from the shell's per-frame hook: each once
// its screen (the menu's innermost, KRMenu::muwScreen) has held 4 frames.
// With none left, a screen still open after 300 frames is asked to quit,
// so that a test fails instead of hanging.
class ScreenActions {
public:
    void Set(std::vector<ScreenAction> actions) {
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
    // The screen shown at the last frame.
    KRMenuScreen Shown() const { return mShown; }

private:
    std::vector<ScreenAction> mActions;
    size_t mNext = 0;
    int mHeld = 0, mIdle = 0;
    KRMenuScreen mShown = KRMenuScreenNone;
};

// Runs a modal screen; one that does not end by itself within `seconds`
// is closed and fails the test.
template <typename Screen>
auto RunModal(Screen&& screen, int seconds = 30) {
    Watchdog watchdog(seconds);
    auto result = screen();
    EXPECT_FALSE(watchdog.Cancel()) << "the screen did not end by itself";
    return result;
}

// A menu object on the started shell with the pointer's motion unscaled.
// SetUp of a derived test writes its data, fills mResources and then calls
// MakeMenu.
class MenuFixture : public ScreenFolderTest {
protected:
    void SetUp() override {
        ScreenFolderTest::SetUp();
        mFactor = vardello_mouse_factor;
        vardello_mouse_factor = 1.0f;
    }
    void TearDown() override {
        zarsdlfw_frame_hook = nullptr;
        mMenu.reset();
        mResources.reset();
        vardello_mouse_factor = mFactor;
        ScreenFolderTest::TearDown();
    }

    void MakeMenu() {
        mMenu.emplace(&mInput);
        mMenu->mpDrawManager = &mManager;
        mMenu->mpResourceManager = &*mResources;
        mMenu->mpCampaignManager = &mCampaign;
    }

    KRCampaign mCampaign;
    std::optional<QLResourceManager> mResources;
    std::optional<KRMenu> mMenu;
    float mFactor = 1.0f;
};
