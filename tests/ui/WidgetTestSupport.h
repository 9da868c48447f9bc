// Shared pieces of the widget tests: a draw manager on the started shell,
// a working folder with a resource file authored by the resource writer,
// its resource manager, a UI keyboard the test presses keys on, and the
// capture of the lines QLError logs.
#pragma once

#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "DrawTestSupport.h"
#include "FileBytes.h"
#include "PictureSixteenWriter.h"
#include "engine/QLFile.h"
#include "ui/input/QLInputKeyboardState.h"
#include "engine/QLResourceManager.h"
#include "ui/input/QLUIClock.h"
#include "ui/widgets/QLUIInput.h"
#include "ui/input/QLUIKeyboard.h"
#include "ResourceWriter.h"

namespace widgets {

constexpr uint16_t kRed = 0xF800;
constexpr uint16_t kGreen = 0x07E0;
constexpr uint16_t kBlue = 0x001F;
constexpr uint16_t kWhite = 0xFFFF;
constexpr uint16_t kYellow = 0xFFE0;
constexpr uint16_t kCyan = 0x07FF;
constexpr uint16_t kMagenta = 0xF81F;
constexpr uint16_t kGrey = 0x8410;
constexpr uint16_t kKey = QLDrawManager::kDefaultColorKey;  // transparent in resource pictures

inline PictureSixteenWriter Plain(uint16_t width, uint16_t height, uint16_t colour) {
    PictureSixteenWriter picture(width, height);
    std::fill(picture.Pixels().begin(), picture.Pixels().end(), colour);
    return picture;
}


// Milliseconds as the test sets them.
struct Clock {
    static inline uint32_t now = 0;
    static uint32_t Read() { return now; }
};

class WidgetTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        namespace fs = std::filesystem;
        std::random_device seed;
        mFolder = fs::temp_directory_path() / ("vardello-widgets-" + std::to_string(seed()));
        fs::create_directories(mFolder);
        // Data paths are relative to the working folder.
        mPrevious = fs::current_path();
        fs::current_path(mFolder);
        QLFile::AddAlternatePath("");
        mManager.Fill(1, nullptr, 0, 0);
        mResources.emplace();
        Clock::now = 100000;
        QLUIClock::SetSource(&Clock::Read);
        mKeyboard.Refresh(mKeys);  // the first snapshot only
    }
    void TearDown() override {
        QLUIClock::SetSource(nullptr);
        mResources.reset();
        QLFile::CloseAllArchives();
        QLFile::mvectorAlternatePath.clear();
        std::filesystem::current_path(mPrevious);
        std::error_code ec;
        std::filesystem::remove_all(mFolder, ec);
        DrawTest::TearDown();
    }

    bool Attach(const ResourceWriter& writer) {
        Bytes bytes;
        std::string error;
        EXPECT_TRUE(writer.Build(bytes, &error)) << error;
        EXPECT_TRUE(WriteFileBytes("widgets.res", bytes));
        return mResources->AttachResourceFile("widgets.res");
    }

    // A pointer at (x, y) with the click flags of one input pass.
    QLUIInput At(float x, float y, uint16_t flags = 0) {
        QLUIInput input;
        input.mpointPosition = QLGeoPoint2D(x, y);
        input.muwClickFlags = flags;
        input.mpKeyboard = &mKeyboard;
        return input;
    }
    // One keyboard pass with the key held or let go, `later` ms on.
    void Key(uint8_t key, bool down, uint32_t later = 100) {
        Clock::now += later;
        mKeys[key] = down ? 1 : 0;
        mKeyboard.Refresh(mKeys);
    }

    uint16_t ScreenAt(int x, int y) { return Pixel(1, x, y); }

    std::filesystem::path mFolder;
    std::filesystem::path mPrevious;
    std::optional<QLResourceManager> mResources;
    QLUIKeyboard mKeyboard{500};
    QLInputKeyboardState mKeys;
};

}  // namespace widgets
