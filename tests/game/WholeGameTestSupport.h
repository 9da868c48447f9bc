// Shared pieces of the tests that start the whole game (VardelloWinMain) on
// a copy of the demo data and play it through the shell's per-frame hook:
// the working folder, a click at a design point of the menus, a profile
// archive of one active profile, and the message box's measure.
#pragma once

#include <SDL.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "CampaignTestSupport.h"
#include "FolderCopy.h"
#include "MenuTestSupport.h"
#include "ProfileWriter.h"
#include "engine/QLFile.h"
#include "game/session/KRPlayerProfile.h"
#include "game/session/KRPlayerProfileManager.h"
#include "platform/RMIX.h"
#include "platform/zarsdlfw.h"
#include "platform/zarsdlfw_boot.h"
#include "ui/fonts/QLFont.h"
#include "ui/fonts/QLFontRenderer.h"

// A fresh working folder holding a copy of the demo data without its films
// (their names reach the log when asked for), the mixer on SDL's dummy
// driver, no focus changes, and the edition and language put back after
// the test.
class WholeGameTest : public DataFolderTest {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(RMIX_init(nullptr, nullptr, nullptr), 0) << "SDL_AUDIODRIVER=dummy?"; }
    static void TearDownTestSuite() { RMIX_exit(); }

    void SetUp() override {
        DataFolderTest::SetUp();
        // Start-up adds the search prefixes itself.
        QLFile::mvectorAlternatePath.clear();
        CopyFolderTree(VARDELLO_DEMO_DATA, mRoot);
        std::filesystem::remove_all(mRoot / "data/cinematics");
        // Test programs side by side on one display take the focus from
        // each other; a focus change would push Escape into the menus.
        SDL_SetEventFilter(NoFocusChanges, nullptr);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        mBootMode = vardello_boot_mode;
        mLanguage = boot_language;
        active = 1;
        zarsdlfw_quit = 0;
    }

    void TearDown() override {
        zarsdlfw_frame_hook = nullptr;
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        zarsdlfw_quit = 0;
        active = 1;
        vardello_boot_mode = mBootMode;
        boot_language = mLanguage;
        SDL_SetEventFilter(nullptr, nullptr);
        DataFolderTest::TearDown();
    }

    // The archive of the edition (1 the full game, 2 the demo) with one
    // profile, active, at the given campaign position, listing its own
    // saves (level, file name).
    void WriteOneProfile(int32_t edition, uint32_t currentLevel, uint32_t levelReached,
                         const std::vector<std::pair<uint32_t, std::string>>& saves = {}) {
        ProfileRecord record;
        record.currentLevel = currentLevel;
        record.levelReached = levelReached;
        record.saves = saves;
        record.nextSaveNumber = static_cast<uint32_t>(saves.size());
        record.name = ProfileRecord::Units("Cade Brannock");
        record.keys = KeySetRecord::Preset(1);
        ProfileArchive archive;
        archive.profiles.push_back(record);
        archive.nextProfileNumber = 1;
        archive.active = 0;
        ASSERT_TRUE(WriteFileBytes(mPrefPath + (edition == 2 ? "Demo_" : "") + "Profiles", archive.Build()));
    }

    int32_t mBootMode = 0;
    uint8_t mLanguage = 0;
};

// A left click at a point of the menus' 640 x 480 design space: the cursor
// is first pushed into the top-left corner, where the cursor and the
// screen's own pointer agree, then moved (motion is scaled by the mouse
// factor) by the active profile's view offset and the point.
inline void ClickDesignPoint(float x, float y) {
    QLGeoVector2D offset(192.0f, 80.0f);
    if (const KRPlayerProfile* profile = KRPlayerProfileManager::mInstance.PeekActiveProfile())
        offset = profile->mGraphicConfig.mvectorOffset;
    PushEvent(MotionEvent(-20000, -20000));
    PushEvent(MotionEvent(static_cast<int>(std::lround((x + offset.x) / vardello_mouse_factor)),
                          static_cast<int>(std::lround((y + offset.y) / vardello_mouse_factor))));
    PushEvent(ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT));
    PushEvent(ButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT));
}

// A text laid out in the message box's text area, 248 x 81, in its font:
// every line within it, no word wider than it.
inline void ExpectFitsTheMessageBox(const std::wstring& text) {
    QLFont font;
    ASSERT_TRUE(font.LoadFromFile("Data\\Interface\\Fonts\\entries_1.fnt"));
    QLFontRenderer renderer(&font, 0);
    const unsigned lines =
        renderer.Render_b(text, 0, QLGeoBoundingBox2D(0.0f, 0.0f, 248.0f, 81.0f), QLFontRenderer::AlignCenter, 0);
    EXPECT_LE(lines * font.GetHeight(), 81u) << lines << " lines";
    std::wistringstream words(text);
    for (std::wstring word; words >> word;) EXPECT_LE(renderer.GetWidth(word), 248u) << word;
}
