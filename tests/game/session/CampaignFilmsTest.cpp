// The campaign's films, slide shows and logos on the started shell, with
// the mixer on SDL's dummy audio driver: which film a name or an episode
// plays, the player's input that ends it, and the slide-show player. Films
// are authored by the film writer, slide shows by the slide-show writer,
// into a fresh working folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "CampaignTestSupport.h"
#include "CampaignWriter.h"
#include "FilmWriter.h"
#include "game/session/KRCampaign.h"
#include "PictureSixteenWriter.h"
#include "platform/RMIX.h"
#include "platform/zarsdlfw_pace.h"
#include "platform/zarsdlfw_present.h"
#include "SlideShowWriter.h"

namespace {

// Drives KRCampaign's film and slide-show playback through one fixture: a test writes its media
// and campaign file into the working folder, calls a Play method, then checks the result, the log
// and the screen. The Play calls return only when the show is over, so input is queued before the
// call and a Watchdog bounds the wait; Cancel() returning false means it never fired.
// SlideShowTest builds on the same fixture, sharing the campaign object and the mixer set-up.
class CampaignFilmTest : public ScreenFolderTest {
protected:
    // SlideShowTest inherits this static pair, so the mixer is opened and closed once for each of
    // the two suites, not for each test.
    static void SetUpTestSuite() { ASSERT_EQ(RMIX_init(nullptr, nullptr, nullptr), 0) << "SDL_AUDIODRIVER=dummy?"; }
    static void TearDownTestSuite() { RMIX_exit(); }

    // The film is written as .ogv, while the tests ask for it as .bik. A failed ASSERT leaves only
    // this helper, and the calling test runs on.
    void Film(const std::string& name, const FilmOptions& options) {
        std::string error;
        ASSERT_TRUE(FilmWriter::WriteTo((mRoot / "data/cinematics" / (name + ".ogv")).string(), options, &error))
            << error;
    }

    // Looks through the mixer's channels by index and stops at the first valid one; after a film
    // it tells whether a channel was left occupied.
    static bool AnyChannelHeld() {
        for (int i = 0; i < RMIX_MAX_CHANNELS; ++i)
            if (RMIX_channel_is_valid(RMIX_channel_get_channel(i))) return true;
        return false;
    }

    KRCampaign mCampaign;
};

TEST_F(CampaignFilmTest, EscapeOrAClickEndsAFilmEarly) {
    FilmOptions options;
    // 60 frames at 1 a second last 60 seconds, far past the 10-second watchdog, so a return in
    // time must come from the input.
    options.fpsNumerator = 1;
    options.frames = 60;  // a minute
    options.sampleRate = 22050;
    Film("long", options);
    // The click is built by a lambda called on the spot; SDL_Event is a union, so it is zeroed
    // before its few fields are set.
    const SDL_Event enders[] = {KeyDown(SDL_SCANCODE_ESCAPE), [] {
                                    SDL_Event click;
                                    SDL_zero(click);
                                    click.type = SDL_MOUSEBUTTONDOWN;
                                    click.button.button = SDL_BUTTON_LEFT;
                                    return click;
                                }()};
    for (const SDL_Event& ender : enders) {
        // Events left from the round before could end the film in place of the ender under test,
        // so the queue is emptied first.
        Drain();
        Push(ender);
        Watchdog watchdog(10);
        EXPECT_TRUE(mCampaign.PlayCinematic("long.bik", false));
        EXPECT_FALSE(watchdog.Cancel());
        EXPECT_FALSE(AnyChannelHeld());
    }
}

TEST_F(CampaignFilmTest, AFilmThatCannotBeFoundLeavesTheScreenAlone) {
    mManager.Fill(0, nullptr, 0x1234, 0);
    const std::vector<uint16_t> before = Screen();
    ASSERT_EQ(before.front(), 0x1234);
    // This file does exist, so the third name below points at something real and must still be
    // reported like a missing film.
    WriteFile("data/cinematics/elsewhere.ogv", "");
    for (const char* name : {"missing.bik", "", "..\\data\\cinematics\\elsewhere.bik"}) {
        SCOPED_TRACE(name);
        LogCapture log;
        EXPECT_FALSE(mCampaign.PlayCinematic(name, false));
        EXPECT_EQ(log.Count(std::string("Unable to access cinematic ") + name), 1u);
    }
    EXPECT_EQ(Screen(), before);
}

TEST_F(CampaignFilmTest, CampaignFilmsAreFoundByTheirBinkNames) {
    FilmOptions options;
    options.frames = 3;
    Film("intro", options);
    WriteFile("demo.cpg", CampaignWriter()
                              .Section("E").Key("cinematic", "intro.bik")
                              .Section("Quiet")
                              .Section("Final").Key("halvorne", "intro.bik").Key("outro", "gone.bik")
                              .Text());
    ASSERT_TRUE(mCampaign.AttachCampaignFile("demo.cpg"));
    LogCapture log;
    Watchdog watchdog(20);
    // An unsigned argument picks the film by episode index, here section "E"; the call with a name
    // takes the file directly.
    EXPECT_TRUE(mCampaign.PlayCinematic(0u));
    EXPECT_TRUE(mCampaign.IfAnyCinematicPlayIt());
    EXPECT_TRUE(mCampaign.PlayLogoHalvorne());
    EXPECT_TRUE(mCampaign.PlayCinematic(1u)) << "an episode without a film";
    EXPECT_TRUE(mCampaign.PlayRollingDemo()) << "no film named";
    EXPECT_TRUE(mCampaign.PlayOutro()) << "a missing film is reported, not an error of the wrapper";
    EXPECT_FALSE(watchdog.Cancel());
    // Only the outro names a file that does not exist; the episode and the rolling demo without a
    // film must log nothing.
    EXPECT_EQ(log.Count("Unable to access cinematic"), 1u);
}

// ------------------------------------------------------------ slide shows

class SlideShowTest : public CampaignFilmTest {
protected:
    // Pictures of the screen's size, each one colour.
    static PictureSixteenWriter Solid(uint16_t colour) {
        PictureSixteenWriter picture(640, 480);
        std::fill(picture.Pixels().begin(), picture.Pixels().end(), colour);
        return picture;
    }
    // `tail` goes in unchecked after the whole pictures, which lets a test end the file with a
    // broken one.
    void Show(const std::string& name, std::initializer_list<uint16_t> colours, const Bytes& tail = {}) {
        SlideShowWriter slides;
        for (uint16_t colour : colours) ASSERT_TRUE(slides.Add(Solid(colour)));
        slides.AddRaw(tail);
        Put("data/interface/" + name, slides.Build());
    }
    // Any pixel would do, as each picture is one colour; in rows of 640, index 1000 is row 1,
    // column 360.
    uint16_t ScreenColour() { return Screen().at(1000); }
};

TEST_F(SlideShowTest, PicturesFollowEachOtherAndTheShowReturnsTrue) {
    Show("three.pak", {0xF800, 0x07E0, 0x001F});
    Watchdog watchdog(20);
    EXPECT_TRUE(mCampaign.PlaySlide("three.pak", 0));
    EXPECT_FALSE(watchdog.Cancel());
    EXPECT_EQ(ScreenColour(), 0x001F) << "the last picture stays on the screen";
}

TEST_F(SlideShowTest, EscapeEndsTheShowAndOtherKeysEndEachPicture) {
    Show("long.pak", {0xF800, 0x07E0, 0x001F});
    // `last` is the colour left on the screen: Escape stops at the first picture, 0xF800, while A
    // goes through to the third, 0x001F.
    struct Case {
        SDL_Scancode key;
        uint16_t last;
    };
    // A held key ends every picture it is held over.
    for (const Case& c : {Case{SDL_SCANCODE_ESCAPE, 0xF800}, Case{SDL_SCANCODE_A, 0x001F}}) {
        Drain();
        Push(KeyDown(c.key));
        Watchdog watchdog(10);
        // Three pictures at 60 seconds each would take 180 seconds, so only the key can bring the
        // show in under the watchdog's 10.
        EXPECT_TRUE(mCampaign.PlaySlide("long.pak", 60));
        EXPECT_FALSE(watchdog.Cancel());
        EXPECT_EQ(ScreenColour(), c.last);
    }
}

TEST_F(SlideShowTest, AShowThatCannotBeReadEndsWithFalse) {
    // The second picture is cut after its header.
    PictureSixteenWriter cut = Solid(0x07E0);
    Bytes bytes;
    ASSERT_TRUE(cut.Build(PictureSixteenWriter::kRaw, bytes));
    // The raw pixels alone would take 640 * 480 * 2 = 614400 bytes, so 40 bytes leave the picture
    // far short.
    bytes.resize(40);
    Show("cut.pak", {0xF800}, bytes);
    {
        LogCapture log;
        Watchdog watchdog(10);
        EXPECT_FALSE(mCampaign.PlaySlide("cut.pak", 0));
        EXPECT_FALSE(watchdog.Cancel());
        // Pictures are counted from 1 in the log; the first is whole, so it is shown and stays on
        // the screen after the failure.
        EXPECT_EQ(log.Count("picture 2 cannot be read"), 1u);
        EXPECT_EQ(ScreenColour(), 0xF800);
    }
    // cut.pak lies in the interface folder, so opening the second name without its "..\\" would
    // log the unreadable picture instead of this message.
    for (const char* name : {"missing.pak", "..\\cut.pak"}) {
        SCOPED_TRACE(name);
        LogCapture log;
        EXPECT_FALSE(mCampaign.PlaySlide(name, 0));
        EXPECT_EQ(log.Count("Unable to open the specified slide show file"), 1u);
    }
    EXPECT_FALSE(mCampaign.PlaySlide("", 0));
}

// A slide stays its delay on the shell's pacing clock, not on the wall
// clock: with a clock that only the frames' waits move on, as the played
// tests run it, two seconds are 120 frames at the shell's 60 a second
// (frames that show nothing new are rested, not presented).
int64_t gPacedMicros = 0;
TEST_F(SlideShowTest, ASlideStaysItsDelayOnTheShellsClock) {
    Show("one.pak", {0xF800});
    // The first function tells the time, the second moves it on to a given moment; max keeps it
    // from running backwards when that moment has passed. Neither lambda captures, so the time
    // lives in a global.
    const zarsdlfw_clock_t paced{[] { return gPacedMicros; },
                                 [](int64_t micros) { gPacedMicros = std::max(gPacedMicros, micros); }};
    zarsdlfw_set_clock(&paced);
    // Both counters are summed because a frame that waits on an unchanged slide counts as skipped,
    // not presented.
    const auto frames = [] { return zarsdlfw_presented_frames + zarsdlfw_skipped_presents; };
    const uint64_t before = frames();
    Watchdog watchdog(10);
    EXPECT_TRUE(mCampaign.PlaySlide("one.pak", 2));
    EXPECT_FALSE(watchdog.Cancel());
    // Takes the paced clock off before later tests run; the checks above are EXPECTs, so a failed
    // one still reaches this line.
    zarsdlfw_set_clock(nullptr);
    // 2 seconds at 60 frames give 120, and the tolerance accepts 119 to 123.
    EXPECT_NEAR(static_cast<double>(frames() - before), 121.0, 2.0);
}

TEST_F(SlideShowTest, TheEpisodeSlideShowUsesItsDelay) {
    Show("ep.pak", {0x07E0});
    // Here the delay comes from the episode's own "slidedelay" key, not from an argument; 0 keeps
    // the show short.
    WriteFile("c.cpg", CampaignWriter().Section("E").Key("slide", "ep.pak").Key("slidedelay", "0").Text());
    ASSERT_TRUE(mCampaign.AttachCampaignFile("c.cpg"));
    Watchdog watchdog(10);
    EXPECT_TRUE(mCampaign.IfAnySlidePlayIt());
    EXPECT_FALSE(watchdog.Cancel());
    EXPECT_EQ(ScreenColour(), 0x07E0);
}

}  // namespace
