// Shared pieces of the campaign tests: the lines QLError logs, a working
// folder with a screen and an input queue on the started shell, and a
// watchdog that closes the window when a modal loop runs too long.
#pragma once

#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "UITestSupport.h"
#include "LogCapture.h"
#include "DataFolderTest.h"
#include "FileBytes.h"
#include "engine/QLDrawManager.h"
#include "ui/input/QLThreadedInput.h"
#include "platform/zarsdlfw.h"
#include "platform/zarsdlfw_boot.h"


inline SDL_Event QuitEvent() {
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_QUIT;
    return event;
}

// Pushes a quit request after `seconds` unless destroyed first, so a loop
// that never ends fails its test instead of hanging it. With `setQuitFlag`
// it also sets the shell's quit flag, which ends a loop that no longer
// pumps events at its next check.
class Watchdog {
public:
    explicit Watchdog(int seconds, bool setQuitFlag = false)
        : mThread([this, seconds, setQuitFlag] {
              std::unique_lock<std::mutex> lock(mMutex);
              if (mDone.wait_for(lock, std::chrono::seconds(seconds), [this] { return mCancelled; })) return;
              mFired = true;
              SDL_Event quit = QuitEvent();
              SDL_PushEvent(&quit);
              if (setQuitFlag) std::atomic_ref<uint8_t>(zarsdlfw_quit).store(1);
          }) {}
    ~Watchdog() { Cancel(); }
    // True when it had to close the window.
    bool Cancel() {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mCancelled = true;
        }
        mDone.notify_all();
        if (mThread.joinable()) mThread.join();
        return mFired;
    }

private:
    std::mutex mMutex;
    std::condition_variable mDone;
    bool mCancelled = false;
    bool mFired = false;
    std::thread mThread;
};

inline SDL_Event KeyDown(SDL_Scancode scancode) { return KeyEvent(SDL_KEYDOWN, scancode); }

// Lets every surface of the draw manager go: textures belong to the
// shell's context, which outlives the test.
inline void DeleteEverySurface(QLDrawManager& draw) {
    std::vector<uint32_t> numbers;
    for (const auto& entry : draw.mmapSurfaces) numbers.push_back(entry.first);
    for (uint32_t number : numbers)
        if (number != 0) draw.DeleteSurface(number);
}

// An SDL event filter that drops focus changes: test programs running side
// by side on one display take the focus from each other, and a focus
// change would pause films and push Escape.
inline int NoFocusChanges(void*, SDL_Event* event) {
    return !(event->type == SDL_WINDOWEVENT && (event->window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                                                event->window.event == SDL_WINDOWEVENT_FOCUS_LOST));
}

// A fresh working folder, a screen (640 x 480 unless the fixture asks for
// another size) and an input queue fed by the shell, with no event left
// over from earlier tests and no focus changes.
class ScreenFolderTest : public DataFolderTest {
protected:
    ScreenFolderTest() = default;
    ScreenFolderTest(uint16_t width, uint16_t height) : mScreenWidth(width), mScreenHeight(height) {}

    void SetUp() override {
        DataFolderTest::SetUp();
        SDL_SetEventFilter(NoFocusChanges, nullptr);
        mBootMode = vardello_boot_mode;
        vardello_boot_mode = 1;
        mManager.OpenScreen(mScreenWidth, mScreenHeight, 1);
        Drain();
        active = 1;
    }
    void TearDown() override {
        Drain();
        zarsdlfw_quit = 0;
        active = 1;
        DeleteEverySurface(mManager);
        vardello_boot_mode = mBootMode;
        SDL_SetEventFilter(nullptr, nullptr);
        DataFolderTest::TearDown();
    }

    // Events waiting in SDL (a focus change pushes Escape) and the queue.
    static void Drain() {
        zarsdlfw_sdl_frame(zarsdlfw_render_target_t{}, nullptr, false);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        QLThreadedInput::CleanUpInputs();
    }
    static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

    void Put(const std::string& path, const Bytes& bytes) { WriteFile(path, std::string(bytes.begin(), bytes.end())); }

    // The whole screen surface as the CPU sees it.
    std::vector<uint16_t> Screen() {
        QLDrawViewport view;
        EXPECT_TRUE(mManager.GetSurfaceViewport(0, view, QLDrawManager::kLockRead));
        std::vector<uint16_t> pixels(view.mpPixels, view.mpPixels + size_t{view.musWidth} * view.musHeight);
        mManager.ReleaseSurfaceViewport(view);
        return pixels;
    }

    uint16_t mScreenWidth = 640, mScreenHeight = 480;
    QLDrawManager mManager;
    QLThreadedInput mInput;
    int32_t mBootMode = 0;
};
