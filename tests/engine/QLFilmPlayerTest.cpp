// Films on the started shell, with the mixer on SDL's dummy audio driver.
// Films are authored by the film writer into a fresh working folder; the
// stop request stands in for the player's input and ends a film that runs
// past its deadline, which fails the test.
#include "engine/QLFilmPlayer.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "DataFolderTest.h"
#include "FilmWriter.h"
#include "LogCapture.h"
#include "ZarsdlfwTestSupport.h"
#include "engine/QLDrawManager.h"
#include "platform/RMIX.h"
#include "platform/zarsdlfw.h"
#include "platform/zarsdlfw_pace.h"

namespace {

// Test programs running side by side on one display take the focus from
// each other, and a lost focus pauses the film.
int NoFocusChanges(void*, SDL_Event* event) {
    return !(event->type == SDL_WINDOWEVENT && (event->window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                                                event->window.event == SDL_WINDOWEVENT_FOCUS_LOST));
}

// A stop request that counts its asks and stops the film after `seconds`
// or after `asks` asks, whichever comes first.
class StopAfter {
public:
    explicit StopAfter(int seconds, int asks = -1)
        : mDeadline(std::chrono::steady_clock::now() + std::chrono::seconds(seconds)), mStopAt(asks) {}
    QLFilmPlayer::StopRequest Request() {
        return [this] {
            ++mAsks;
            if (mAsks == mStopAt) return true;
            mTimedOut = std::chrono::steady_clock::now() > mDeadline;
            return mTimedOut;
        };
    }
    bool TimedOut() const { return mTimedOut; }
    int Asks() const { return mAsks; }

private:
    std::chrono::steady_clock::time_point mDeadline;
    int mStopAt;
    int mAsks = 0;
    bool mTimedOut = false;
};

class QLFilmPlayerTest : public DataFolderTest {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(RMIX_init(nullptr, nullptr, nullptr), 0) << "SDL_AUDIODRIVER=dummy?"; }
    static void TearDownTestSuite() { RMIX_exit(); }

    void SetUp() override {
        DataFolderTest::SetUp();
        SDL_SetEventFilter(NoFocusChanges, nullptr);
        mManager.OpenScreen(640, 480, 1);
        zarsdlfw_sdl_frame(zarsdlfw_render_target_t{}, nullptr, false);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        active = 1;
    }
    void TearDown() override {
        zarsdlfw_quit = 0;
        active = 1;
        SDL_SetEventFilter(nullptr, nullptr);
        DataFolderTest::TearDown();
    }

    void Film(const std::string& name, const FilmOptions& options) {
        std::string error;
        ASSERT_TRUE(FilmWriter::WriteTo(name, options, &error)) << error;
    }

    static bool AnyChannelHeld() {
        for (int i = 0; i < RMIX_MAX_CHANNELS; ++i)
            if (RMIX_channel_is_valid(RMIX_channel_get_channel(i))) return true;
        return false;
    }

    uint16_t ScreenPixel() {
        QLDrawViewport view;
        EXPECT_TRUE(mManager.GetSurfaceViewport(0, view, QLDrawManager::kLockRead));
        const uint16_t pixel = view.mpPixels[1000];
        mManager.ReleaseSurfaceViewport(view);
        return pixel;
    }

    QLDrawManager mManager;
};

TEST_F(QLFilmPlayerTest, FilmsPlayToTheirEndWithAnySoundOrNone) {
    // Without sound, or at a rate the mixer does not output, the film still
    // keeps time and ends.
    struct Case {
        const char* name;
        bool audio;
        int rate;
        int channels;
    };
    const Case cases[] = {
        {"stereo.ogv", true, 44100, 2},
        {"mono.ogv", true, 22050, 1},
        {"silent.ogv", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FilmOptions options;
        options.frames = 12;
        options.audio = c.audio;
        options.sampleRate = c.rate;
        options.channels = c.channels;
        Film(c.name, options);
        StopAfter stop(20);
        EXPECT_TRUE(QLFilmPlayer::Play(c.name, stop.Request()));
        EXPECT_FALSE(stop.TimedOut()) << "the film did not end by itself";
        EXPECT_GT(stop.Asks(), 0);
        EXPECT_FALSE(AnyChannelHeld()) << "the film's channel was released";
    }
}

// A pacing clock that only the waits move on.
int64_t gPacedMicros = 0;
int64_t PacedNow() { return gPacedMicros; }
void PacedSleepUntil(int64_t micros) { gPacedMicros = std::max(gPacedMicros, micros); }

// With the shell's clock moved on by the waits alone and the mixer mixing a
// 25th of a second at each frame, as the played tests run them, a minute of
// film, with sound or without, plays at once and shows every picture after
// the black screen.
TEST_F(QLFilmPlayerTest, AFilmKeepsTimeWithTheShellsClockAndTheMixersFrames) {
    const ShowEveryFrame shown;  // the count below includes the black screen's frame
    const zarsdlfw_clock_t paced{PacedNow, PacedSleepUntil};
    zarsdlfw_set_clock(&paced);
    RMIX_mix_at_updates(RMIX_OUTPUT_RATE / 25);
    for (bool audio : {true, false}) {
        SCOPED_TRACE(audio ? "with sound" : "without");
        FilmOptions options;
        options.fpsNumerator = 1;
        options.frames = 60;
        options.audio = audio;
        Film("minute.ogv", options);
        const uint64_t presented = zarsdlfw_presented_frames;
        StopAfter stop(20);
        EXPECT_TRUE(QLFilmPlayer::Play("minute.ogv", stop.Request()));
        EXPECT_FALSE(stop.TimedOut()) << "the film waited for the wall clock";
        EXPECT_EQ(zarsdlfw_presented_frames - presented, 61u);
    }
    RMIX_mix_at_updates(0);
    zarsdlfw_set_clock(nullptr);
}

TEST_F(QLFilmPlayerTest, AStopRequestEndsTheFilmAtOnce) {
    FilmOptions options;
    options.fpsNumerator = 1;
    options.frames = 60;  // a minute
    Film("long.ogv", options);
    StopAfter stop(10, 3);
    EXPECT_TRUE(QLFilmPlayer::Play("long.ogv", stop.Request()));
    EXPECT_FALSE(stop.TimedOut());
    EXPECT_EQ(stop.Asks(), 3);
    EXPECT_FALSE(AnyChannelHeld());
}

// The mixer plays the film's sound on the device's thread, looping its
// buffer, while the player refills the half it has left. On a machine
// whose frames take longer than half the buffer (23 ms here) every pass
// finds a half to refill: the film still shows each picture and ends, and
// the refill, late, finds the mixer back in that half and must not write
// under its reads (ThreadSanitizer, scripts/tsan, sees such a write).
TEST_F(QLFilmPlayerTest, AMachineSlowerThanHalfTheSoundBufferStillShowsTheFilmWithoutWritingUnderTheMixer) {
    FilmOptions options;
    options.frames = 6;
    options.sampleRate = 44100;
    Film("late.ogv", options);
    StopAfter stop(30);
    const QLFilmPlayer::StopRequest request = stop.Request();
    const uint64_t presented = zarsdlfw_presented_frames;
    EXPECT_TRUE(QLFilmPlayer::Play("late.ogv", [&request] {
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
        return request();
    }));
    EXPECT_FALSE(stop.TimedOut()) << "the film did not end by itself";
    EXPECT_GE(zarsdlfw_presented_frames - presented, 6u);
    EXPECT_FALSE(AnyChannelHeld());
}

TEST_F(QLFilmPlayerTest, AFileThatIsNoFilmIsReportedAndEndsAtOnce) {
    WriteFile("noise.ogv", std::string(10000, 'x'));
    LogCapture log;
    StopAfter stop(10);
    EXPECT_TRUE(QLFilmPlayer::Play("noise.ogv", stop.Request()));
    EXPECT_FALSE(stop.TimedOut());
    EXPECT_EQ(log.Count("Cinematic noise.ogv holds no Theora picture or Vorbis sound stream"), 1u);
}

TEST_F(QLFilmPlayerTest, AFileThatCannotBeOpenedShowsAndReportsNothing) {
    mManager.Fill(0, nullptr, 0x1234, 0);
    LogCapture log;
    EXPECT_FALSE(QLFilmPlayer::Play("missing.ogv", [] { return false; }));
    EXPECT_EQ(log.Size(), 0u);
    EXPECT_EQ(ScreenPixel(), 0x1234);
}

}  // namespace
