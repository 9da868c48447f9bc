// The movie menu and the campaign map screen, run modally on the started
// shell at 1024 x 768. A per-frame hook drives them: once the screen's
// background is up it plays one scripted step per frame (key presses and
// clicks pushed as SDL events). Films are named but absent, so a film
// that plays shows as the player's "Unable to access cinematic" report.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CampaignWriter.h"
#include "FontWriter.h"
#include "game/session/KRCampaign.h"
#include "game/session/KRCustomSaveGame.h"
#include "game/level/KRDialogue.h"
#include "game/menus/KRMenu.h"
#include "LogCapture.h"
#include "ui/input/QLKeyCodes.h"
#include "game/session/KRPlayerProfileManager.h"
#include "MenuPoints.h"
#include "MenuTestSupport.h"
#include "PictureSixteenWriter.h"
#include "engine/QLResourceManager.h"
#include "ResourceWriter.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr uint16_t kMovieColour = 0x18E3, kMapColour = 0x3A07, kSavesColour = 0x4A49;
constexpr uint16_t kDisabledInk = 0xF800, kNormalInk = 0x07E0, kFocusedInk = 0x001F, kPushedInk = 0xFFE0;
constexpr uint16_t kMarkerInk = 0xFFFF;
constexpr uint16_t kPanelInk = 0x8410, kFrameInk = 0xC618, kLevelColour = 0x2104;
// The objective fonts' inks: open (list_0) and done (list_2).
constexpr uint16_t kOpenInk = 0xF81F, kDoneInk = 0x07FF;
constexpr uint32_t kSentenceTable = 300;
constexpr int kMarkerSize = 8;
// Steps wait this many frames after the background shows, past the build.
constexpr int kSettleFrames = 3;
// With nothing left to do, a screen still open after this many frames is
// closed so that the test fails instead of hanging.
constexpr int kIdleFrames = 300;

// A design point of the played tests' table, on this 1024 x 768 screen: the
// 640 x 480 layout moved by (192, 144).
QLGeoPoint2D OnScreen(played::DesignPoint p) { return QLGeoPoint2D(p.x + 192.0f, p.y + 144.0f); }
// The column's design box (467, 264 + 35k)-(620, 290 + 35k) moved likewise,
// for the ink of a button.
QLGeoBoundingBox2D ButtonBox(int k) { return QLGeoBoundingBox2D(659.0f, 408.0f + 35 * k, 812.0f, 434.0f + 35 * k); }
// The movie menu's list box lands at (212, 209); its rows are 10 pixels.
QLGeoPoint2D MovieRow(int row) { return QLGeoPoint2D(300.0f, 214.0f + 10.0f * row); }
QLGeoPoint2D MoviePlay() { return OnScreen(played::kMoviesPlay); }
QLGeoPoint2D MovieBack() { return OnScreen(played::kMoviesBack); }
QLGeoBoundingBox2D MoviePlayBox() { return QLGeoBoundingBox2D(659.0f, 548.0f, 812.0f, 574.0f); }

class GameMenuTest : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        mManager.SwitchScreen(kWidth, kHeight);

        WriteFonts();
        WriteInterface();
        mResources.emplace();
        ASSERT_TRUE(mResources->AttachResourceFile("Data\\Interface\\default.res"));

        mProfile.mGraphicConfig.SetScreenResolution(QLGeoVector2D(kWidth, kHeight));
        KRPlayerProfileManager::mInstance.SetActiveProfile(&mProfile);

        MakeMenu();

        // Far from every widget; the cursor is not drawn without Run.
        mPointer = QLGeoPoint2D(1000.0f, 20.0f);
        QLThreadedInput::mpointPosition = mPointer;
        gTest = this;
        zarsdlfw_frame_hook = &GameMenuTest::OnFrame;
    }
    void TearDown() override {
        zarsdlfw_frame_hook = nullptr;
        gTest = nullptr;
        mMenu.reset();
        KRPlayerProfileManager::mInstance.SetActiveProfile(static_cast<KRPlayerProfile*>(nullptr));
        MenuFixture::TearDown();
    }

    void WriteFonts() {
        WriteBlockFonts(u" abcdefghijklmnopqrstuvwxyz0123456789", 10, 6,
                        {{"buttons_0", kDisabledInk}, {"buttons_1", kNormalInk}, {"buttons_2", kFocusedInk},
                         {"buttons_3", kPushedInk}, {"list_0", 0xFFFF}, {"list_1", 0xFFFF}, {"list_2", 0xFFFF},
                         {"title", 0xFFFF}});
    }

    // A 1024 x 640 background, black but for its marker block.
    static PictureSixteenWriter Background(uint16_t colour) { return MarkedPicture(1024, 640, 0, colour); }

    void WriteInterface() {
        ResourceWriter writer;
        writer.SetPictureKind(PictureSixteenWriter::kZlib);
        // Every id its own text ("s<id>"); 157 is wider than a button.
        std::vector<std::u16string> strings;
        for (int id = 0; id <= 200; ++id) {
            std::string text = id == 157   ? "s157 the whole campaign is complete"
                               : id == 140 ? "s140 really quit now"
                                           : "s" + std::to_string(id);
            strings.emplace_back(text.begin(), text.end());
        }
        writer.AddStrings(202, strings);
        writer.AddCursor(110, 1, 0, 0, 1, {SolidPicture(8, 8, 0xFFFF)});
        writer.AddPicture(243, Background(kMovieColour));
        writer.AddPicture(248, Background(kSavesColour));
        writer.AddPicture(213, SolidPicture(kMarkerSize, kMarkerSize, kMarkerInk));
        // The level menu's panel and the objective frame's seven pieces.
        writer.AddPicture(241, SolidPicture(170, 240, mPanelFill));
        writer.AddCollection(251, std::vector<PictureSixteenWriter>(7, SolidPicture(10, 10, kFrameInk)));
        // The sentence table of the level's texts: 10 to 12.
        std::vector<std::u16string> sentences(13);
        sentences[10] = u"alpha";
        sentences[11] = std::u16string(90, u'l') + u" " + std::u16string(90, u'm') + u" " + std::u16string(90, u'n');
        sentences[12] = u"gamma";
        writer.AddStrings(kSentenceTable, sentences);
        writer.AddWidget("SLID", 247,
                         {{0, SolidPicture(8, 4, 0x8410)}, {1, SolidPicture(8, 4, 0x8410)}, {2, SolidPicture(8, 4, 0x8410)},
                          {3, SolidPicture(6, 2, 0xFFFF)}, {4, SolidPicture(6, 2, 0xFFFF)}, {5, SolidPicture(6, 2, 0xFFFF)}});
        std::string error;
        ASSERT_TRUE(writer.WriteTo((mRoot / "data/interface/default.res").string(), &error)) << error;
        ASSERT_TRUE(Background(kMapColour).WriteTo((mRoot / "data/interface/maps/map.p16").string(),
                                                   PictureSixteenWriter::kZlib, &error))
            << error;
    }

    // One episode per title (empty: untitled), each with a film of its own
    // and the marker at (100, 50) of map.p16.
    void WriteCampaign(const std::vector<std::string>& titles) {
        mCampaign.mvectorEpisodes.clear();
        CampaignWriter writer;
        for (size_t i = 0; i < titles.size(); ++i) {
            writer.Section("E" + std::to_string(i))
                .Key("level", "level" + std::to_string(i))
                .Key("cinematic", "film" + std::to_string(i) + ".bik")
                .Key("map", "map.p16")
                .Key("Xposition", "100")
                .Key("Yposition", "50");
            if (!titles[i].empty()) writer.Key("title", titles[i]);
        }
        writer.Section("Final").Key("title", "the end").Key("outro", "outro.bik");
        WriteFile("demo.cpg", writer.Text());
        ASSERT_TRUE(mCampaign.AttachCampaignFile("demo.cpg"));
    }

    // ------------------------------------------------------------ driving

    static void OnFrame() {
        if (gTest != nullptr) gTest->Frame();
    }
    void Frame() {
        ++mFrames;
        if (mWatchColour == 0 || ScreenAt(4, kHeight / 2) != mWatchColour) {
            mVisible = 0;
            return;
        }
        if (++mVisible < kSettleFrames) return;
        if (mNext < mSteps.size()) {
            mSteps[mNext++]();
            mIdle = 0;
        } else if (++mIdle == kIdleFrames) {
            ADD_FAILURE() << "the screen stayed open after the last step";
            PushEvent(QuitEvent());
        }
    }
    // Runs the steps on the screen whose background shows `colour`.
    void Script(uint16_t colour, std::vector<std::function<void()>> steps) {
        mWatchColour = colour;
        mSteps = std::move(steps);
        mNext = 0;
        mVisible = 0;
        mIdle = 0;
    }
    bool AllStepsRan() const { return mNext == mSteps.size(); }

    bool RunMovies() {
        return RunModal([this] { return mMenu->DisplayMovieMenu(); });
    }
    bool RunMap() {
        return RunModal([this] { return mMenu->DisplayGameMenu(KRInGameMenuCodeCampaignMap, nullptr, false); });
    }

    // Moves the pointer there and clicks (twice for a double click).
    std::function<void()> Click(QLGeoPoint2D at, int clicks = 1) {
        return [this, at, clicks] {
            Push(MotionEvent(static_cast<int>(at.x - mPointer.x), static_cast<int>(at.y - mPointer.y)));
            mPointer = at;
            for (int i = 0; i < clicks; ++i) {
                Push(ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT));
                Push(ButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT));
            }
        };
    }
    static std::function<void()> Press(SDL_Scancode key) {
        return [key] { PushEvents(Tap(key)); };
    }
    // A double click's window is 15 input passes, at least one a frame.
    static void Wait(std::vector<std::function<void()>>& steps, int frames = 20) {
        for (int i = 0; i < frames; ++i) steps.push_back([] {});
    }
    static std::function<void()> Quit() {
        return [] { PushEvent(QuitEvent()); };
    }

    uint16_t ScreenAt(int x, int y) {
        QLDrawViewport view;
        if (!mManager.GetSurfaceViewport(0, view, QLDrawManager::kLockRead)) return 0;
        const uint16_t pixel = view.mpPixels[size_t(y) * view.musWidth + size_t(x)];
        mManager.ReleaseSurfaceViewport(view);
        return pixel;
    }
    // How many pixels of the box hold `colour`, and the columns they span.
    struct Ink {
        int count = 0;
        int span = 0;
    };
    Ink InkIn(const QLGeoBoundingBox2D& box, uint16_t colour) {
        const std::vector<uint16_t> screen = Screen();
        Ink ink;
        int left = kWidth, right = -1;
        for (int y = int(box.GetMin().y); y < int(box.GetMax().y); ++y)
            for (int x = int(box.GetMin().x); x < int(box.GetMax().x); ++x)
                if (screen[size_t(y) * kWidth + size_t(x)] == colour) {
                    ++ink.count;
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        ink.span = right < left ? 0 : right - left + 1;
        return ink;
    }

    static inline GameMenuTest* gTest = nullptr;
    // The level menu's panel: opaque, or the shadow key, which its blend
    // lays translucent over what the screen shows.
    uint16_t mPanelFill = kPanelInk;
    KRPlayerProfile mProfile{0, L"tester"};
    QLGeoPoint2D mPointer;
    std::vector<std::function<void()>> mSteps;
    size_t mNext = 0;
    uint16_t mWatchColour = 0;
    int mVisible = 0;
    int mIdle = 0;
    int mFrames = 0;
};

std::string Played(const std::string& film) { return "Unable to access cinematic " + film; }

// -------------------------------------------------------------- movie menu

struct MovieRowsCase {
    const char* name;
    uint32_t reached;
    std::vector<std::string> titles;
    std::vector<SDL_Scancode> keys;  // pressed before the last Return
    std::vector<std::string> played;  // in order
};

TEST_F(GameMenuTest, TheMovieListHoldsTheTitledEpisodesReachedAndTheClosingFilm) {
    // Left gives the list the keyboard on its first row; Return plays the
    // selected row; Down stops at the last row.
    const MovieRowsCase cases[] = {
        {"level 2 reached", 2, {"one", "two", "three", "four"},
         {SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN},
         {"film0.bik", "film2.bik"}},
        {"campaign finished, an untitled episode left out", 4, {"one", "", "three", "four"},
         {SDL_SCANCODE_DOWN},  // row 1 is episode 2
         {"film0.bik", "film2.bik"}},
        {"campaign finished, closing title last", 4, {"one", "", "three", "four"},
         {SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN},
         {"film0.bik", "outro.bik"}},
    };
    for (const MovieRowsCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteCampaign(c.titles);
        mProfile.mulLevelReached = c.reached;
        // Away from the buttons: a hovered button holds the keyboard back.
        mPointer = QLThreadedInput::mpointPosition = QLGeoPoint2D(1000.0f, 20.0f);
        std::vector<std::function<void()>> steps = {Press(SDL_SCANCODE_LEFT), Press(SDL_SCANCODE_RETURN)};
        for (SDL_Scancode key : c.keys) steps.push_back(Press(key));
        steps.push_back(Press(SDL_SCANCODE_RETURN));
        steps.push_back(Click(MovieBack()));
        Script(kMovieColour, steps);

        LogCapture log;
        EXPECT_TRUE(RunMovies());
        EXPECT_TRUE(AllStepsRan());
        std::vector<std::string> played;
        for (const std::string& line : log.Lines())
            if (line.find("Unable to access cinematic ") != std::string::npos)
                played.push_back(line.substr(line.find("cinematic ") + 10));
        EXPECT_EQ(played, c.played);
    }
}

TEST_F(GameMenuTest, PlayWaitsForASelectedRowAndADoubleClickPlaysAtOnce) {
    WriteCampaign({"one", "two", "three"});
    mProfile.mulLevelReached = 2;
    std::optional<Ink> before, after;
    std::vector<std::function<void()>> steps = {
        Click(MoviePlay()),  // disabled: nothing plays
        [&] { before = InkIn(MoviePlayBox(), kDisabledInk); },
    };
    Wait(steps);
    steps.push_back(Click(MovieRow(1), 2));
    Wait(steps);
    steps.push_back(Click(MovieRow(0)));
    Wait(steps);
    steps.push_back([&] { after = InkIn(MoviePlayBox(), kDisabledInk); });
    steps.push_back(Click(MoviePlay()));
    Wait(steps);
    steps.push_back(Click(MovieBack()));
    Script(kMovieColour, steps);
    LogCapture log;
    EXPECT_TRUE(RunMovies());
    ASSERT_TRUE(AllStepsRan());
    EXPECT_GT(before->count, 0) << "the play caption is drawn disabled";
    EXPECT_EQ(after->count, 0) << "a selected row enables play";
    EXPECT_EQ(log.Count("Unable to access cinematic "), 2u);
    EXPECT_EQ(log.Count(Played("film1.bik")), 1u) << "the double-clicked row";
    EXPECT_EQ(log.Count(Played("film0.bik")), 1u) << "the row selected for the play button";
}

// A click on one row, then a quick double click on another: the second
// row plays, never the first.
TEST_F(GameMenuTest, AQuickDoubleClickOnAnotherRowPlaysThatRow) {
    WriteCampaign({"one", "two", "three"});
    mProfile.mulLevelReached = 2;
    std::vector<std::function<void()>> steps = {Click(MovieRow(0))};
    steps.push_back(Click(MovieRow(1), 2));
    Wait(steps);
    steps.push_back(Click(MovieBack()));
    Script(kMovieColour, steps);
    LogCapture log;
    EXPECT_TRUE(RunMovies());
    ASSERT_TRUE(AllStepsRan());
    EXPECT_EQ(log.Count(Played("film1.bik")), 1u) << "the row double-clicked";
    EXPECT_EQ(log.Count(Played("film0.bik")), 0u) << "the row clicked before";
}

// ------------------------------------------------------- campaign map

TEST_F(GameMenuTest, QuitOnTheMapEndsAtOnceWithFalse) {
    WriteCampaign({"one", "two"});
    Script(kMapColour, {Click(OnScreen(played::kMapQuit))});
    mMenu->muwRequest = KRMenuRequestNone;
    EXPECT_FALSE(RunMap());
    EXPECT_EQ(mMenu->muwRequest, KRMenuRequestNone);
    EXPECT_EQ(in_game_menu, 0);
}

struct ResumeCase {
    const char* name;
    std::vector<uint32_t> saveLevels;  // oldest first
    bool load;
};

TEST_F(GameMenuTest, TheFirstButtonLoadsTheNewestSaveOnlyWhenItIsOfTheCurrentLevel) {
    WriteCampaign({"one", "two", "three"});
    const ResumeCase cases[] = {
        {"no save", {}, false},
        {"newest of the current level", {0, 1}, true},
        {"newest of another level", {1, 0}, false},
    };
    for (const ResumeCase& c : cases) {
        SCOPED_TRACE(c.name);
        KRPlayerProfile profile(1, L"saver");
        profile.mGraphicConfig.SetScreenResolution(QLGeoVector2D(kWidth, kHeight));
        profile.mulLevelReached = 1;
        profile.mulCurrentLevel = 1;
        uint16_t minute = 0;
        std::string newest;
        for (uint32_t level : c.saveLevels) {
            KRCustomSaveGame* save = profile.AddCustomSaveGame(level);
            save->mTimeStamp = SYSTEMTIME_SUBST{2026, 12, 6, 12, 10, ++minute, 0, 0};
            newest = save->GetFileName();
        }
        KRPlayerProfileManager::mInstance.SetActiveProfile(&profile);
        mMenu->muwRequest = KRMenuRequestNone;
        mMenu->mstringSaveGameFile.clear();
        // Restart is disabled while episodes remain: its click does nothing.
        Script(kMapColour, {Click(OnScreen(played::kMapRestart)), Click(OnScreen(played::kMapFirst))});

        EXPECT_TRUE(RunMap());
        EXPECT_TRUE(AllStepsRan());
        if (c.load) {
            EXPECT_EQ(mMenu->muwRequest, KRMenuRequestLoadGame);
            EXPECT_EQ(mMenu->muwRequestedLevel, 1);
            EXPECT_EQ(mMenu->mstringSaveGameFile, newest);
        } else {
            EXPECT_EQ(mMenu->muwRequest, KRMenuRequestNone);
            EXPECT_EQ(mMenu->mstringSaveGameFile, "");
        }
        EXPECT_EQ(profile.mulCurrentLevel, 1u);
        KRPlayerProfileManager::mInstance.SetActiveProfile(&mProfile);
    }
}

TEST_F(GameMenuTest, AFinishedCampaignOffersOnlyARestartFromEpisodeZero) {
    WriteCampaign({"one", "two", "three"});
    mProfile.mulLevelReached = 3;
    mProfile.mulCurrentLevel = 3;
    Ink caption, inButton;
    // The button's row and room either side of it: the caption is wider
    // than the button.
    const QLGeoBoundingBox2D row(ButtonBox(0).GetMin().x - 60.0f, ButtonBox(0).GetMin().y, ButtonBox(0).GetMax().x + 60.0f,
                                 ButtonBox(0).GetMax().y);
    Script(kMapColour, {
                           [&] {
                               caption = InkIn(row, kDisabledInk);
                               inButton = InkIn(ButtonBox(0), kDisabledInk);
                           },
                           Click(OnScreen(played::kMapFirst)),  // disabled: the map stays
                           Click(OnScreen(played::kMapRestart)),
                       });
    mMenu->mstringSaveGameFile = "Save_001.dat";
    EXPECT_TRUE(RunMap());
    EXPECT_TRUE(AllStepsRan());
    // "s157 the whole campaign is complete" is 35 glyphs of 6 pixels, wider
    // than the button: it stays in the button's box, where the panel
    // around the column leaves it room, and is cut there.
    EXPECT_GT(caption.count, 0) << "button 0 shows caption 157, disabled";
    EXPECT_EQ(inButton.count, caption.count) << "no ink beside the button";
    EXPECT_LE(caption.span, 153);
    EXPECT_EQ(mMenu->muwRequest, KRMenuRequestStartLevel);
    EXPECT_EQ(mMenu->muwRequestedLevel, 0);
    EXPECT_EQ(mMenu->mstringSaveGameFile, "");
    EXPECT_EQ(mProfile.mulCurrentLevel, 0u);
}

// A finished campaign whose current episode is an earlier one again (a save
// of it was loaded): the first button goes on from that episode, and the
// campaign may still start again.
TEST_F(GameMenuTest, AFinishedCampaignGoesOnFromAnEarlierEpisodeMadeCurrent) {
    WriteCampaign({"one", "two", "three"});
    mProfile.mulLevelReached = 3;
    mProfile.mulCurrentLevel = 1;
    Ink disabled;
    Script(kMapColour, {
                           [&] { disabled = InkIn(ButtonBox(0), kDisabledInk); },
                           Click(OnScreen(played::kMapFirst)),
                       });
    mMenu->muwRequest = KRMenuRequestNone;
    mMenu->mstringSaveGameFile.clear();
    EXPECT_TRUE(RunMap());
    EXPECT_TRUE(AllStepsRan());
    EXPECT_EQ(disabled.span, 0) << "button 0 shows caption 138, enabled";
    EXPECT_EQ(mMenu->muwRequest, KRMenuRequestNone) << "the current episode from its start";
    EXPECT_EQ(mProfile.mulCurrentLevel, 1u);
    // The restart stays offered.
    Script(kMapColour, {Click(OnScreen(played::kMapRestart))});
    EXPECT_TRUE(RunMap());
    EXPECT_EQ(mMenu->muwRequest, KRMenuRequestStartLevel);
    EXPECT_EQ(mProfile.mulCurrentLevel, 0u);
}

TEST_F(GameMenuTest, TheMarkerStandsAtTheCampaignPointMovedByTheViewOffset) {
    WriteCampaign({"one"});
    // Point (100, 50) + offset (192, 144).
    const int x = 292, y = 194;
    std::vector<uint16_t> screen;
    Script(kMapColour, {[&] { screen = Screen(); }, Click(OnScreen(played::kMapQuit))});
    EXPECT_FALSE(RunMap());
    ASSERT_EQ(screen.size(), size_t(kWidth) * kHeight);
    auto at = [&](int px, int py) { return screen[size_t(py) * kWidth + size_t(px)]; };
    for (int py = y; py < y + kMarkerSize; ++py)
        for (int px = x; px < x + kMarkerSize; ++px) ASSERT_NE(at(px, py), 0) << px << ", " << py;
    for (auto [px, py] : {std::pair{x - 1, y}, {x + kMarkerSize, y}, {x, y - 1}, {x, y + kMarkerSize}})
        EXPECT_EQ(at(px, py), 0) << "outside the marker at " << px << ", " << py;
}

TEST_F(GameMenuTest, AMapNameLeavingTheDataFolderIsRefusedAndTheMapLeftEmpty) {
    // ".." would reach a real picture beside the maps folder; an absolute
    // name is refused as well.
    ASSERT_TRUE(Background(kMapColour).WriteTo((mRoot / "data/interface/secret.p16").string(),
                                               PictureSixteenWriter::kZlib));
    WriteCampaign({"one"});
    for (const std::string& name : {std::string("..\\secret.p16"), (mRoot / "data/interface/secret.p16").string()}) {
        SCOPED_TRACE(name);
        mCampaign.mvectorEpisodes[0].mstrMap = name;
        uint16_t marker = 0xDEAD;
        // The empty map has no block to wait for: act on the fifth frame.
        int frames = 0;
        static std::function<void()> sTick;
        sTick = [&] {
            if (++frames == 5) {
                marker = ScreenAt(4, kHeight / 2);
                Click(OnScreen(played::kMapQuit))();
            }
        };
        zarsdlfw_frame_hook = [] { sTick(); };
        LogCapture log;
        EXPECT_FALSE(RunMap());
        EXPECT_EQ(marker, 0) << "nothing of the refused picture is shown";
        EXPECT_EQ(log.Count("leaves the data folder"), 1u);
        zarsdlfw_frame_hook = &GameMenuTest::OnFrame;
    }
}

TEST_F(GameMenuTest, AQuitRequestEndsEitherScreenWithFalseEvenWhileInactive) {
    WriteCampaign({"one", "two"});
    mProfile.mulLevelReached = 1;
    struct Case {
        const char* name;
        bool movies;
        bool inactive;
    };
    for (const Case& c : {Case{"movies", true, false}, Case{"map", false, false}, Case{"movies, inactive", true, true},
                          Case{"map, inactive", false, true}}) {
        SCOPED_TRACE(c.name);
        zarsdlfw_quit = 0;
        active = 1;
        Drain();
        int waits = 0;
        Script(c.movies ? kMovieColour : kMapColour, {c.inactive ? std::function<void()>([] { active = 0; }) : Quit()});
        // While inactive the screen pumps without presenting; the quit
        // comes in the first wait. Focus comes back after 50 waits so that
        // a wait that ignores the quit fails the test instead of hanging it.
        static std::function<void()> sInactive;
        sInactive = [&] {
            if (active) return OnFrame();
            if (++waits == 1) Quit()();
            if (waits > 50) active = 1;
        };
        zarsdlfw_frame_hook = [] { sInactive(); };
        const bool result = c.movies ? RunMovies() : RunMap();
        EXPECT_FALSE(result);
        if (c.inactive) {
            EXPECT_LE(waits, 3) << "the wait for the focus saw the quit";
        }
        zarsdlfw_frame_hook = &GameMenuTest::OnFrame;
    }
    zarsdlfw_quit = 0;
    active = 1;
}

// ------------------------------------------------------- over a level

// The menu over a level whose view is one colour, with the first marker
// block at (4, H/2) (the objective frame leaves that strip alone).
class LevelMenuTest : public GameMenuTest {
protected:
    void SetUp() override {
        GameMenuTest::SetUp();
        // The objectives' fonts with a glyph strip of 20 pixels.
        WriteBlockFonts(u" abcdefghijklmnopqrstuvwxyz0123456789", 20, 6, {{"list_0", kOpenInk}, {"list_2", kDoneInk}});
        mProfile.mKeyConfig[26] = kKeyEscape;
        mDialogue.emplace();
        mDialogue->mulMenuTextTable = kSentenceTable;
        for (uint32_t id : {10u, 11u, 12u}) mDialogue->marrayMenuTexts.InsertLast(id);
    }
    void TearDown() override {
        mDialogue.reset();
        GameMenuTest::TearDown();
    }
    bool RunLevelMenu(KRInGameMenuCode code, bool showAll = false) {
        mManager.Fill(0, nullptr, kLevelColour, 0);
        Script(kLevelColour, mLevelSteps);
        return RunModal([this, code, showAll] { return mMenu->DisplayGameMenu(code, nullptr, showAll); });
    }
    // Pixels of the box that are neither `ink` nor the colour at its left
    // edge, the panel's under the button.
    int Ghost(const QLGeoBoundingBox2D& box, uint16_t ink) {
        const std::vector<uint16_t> screen = Screen();
        const int top = int(box.GetMin().y), left = int(box.GetMin().x);
        const uint16_t panel = screen[size_t(top + 1) * kWidth + size_t(left)];
        int count = 0;
        for (int y = top; y < int(box.GetMax().y); ++y)
            for (int x = left; x < int(box.GetMax().x); ++x) {
                const uint16_t pixel = screen[size_t(y) * kWidth + size_t(x)];
                if (pixel != ink && pixel != panel) ++count;
            }
        return count;
    }
    // First and last rows of the objective frame holding `ink`, and the
    // first row after a gap.
    std::vector<int> InkRows(const std::vector<uint16_t>& screen, uint16_t ink) const {
        std::vector<int> rows;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < 638; ++x)
                if (screen[size_t(y) * kWidth + size_t(x)] == ink) {
                    rows.push_back(y);
                    break;
                }
        return rows;
    }
    std::optional<KRDialogue> mDialogue;
    std::vector<std::function<void()>> mLevelSteps;
};

struct QuitCase {
    const char* name;
    KRInGameMenuCode code;
};

// Over a level the first click on quit asks (caption 140) and the second
// leaves; the shell injects no menu key meanwhile. The panel is translucent:
// the old caption under it goes before the new one is drawn.
TEST_F(LevelMenuTest, QuitOverALevelAsksWithItsCaptionThenEndsWithFalse) {
    mPanelFill = 31;
    mMenu.reset();
    mResources.reset();
    ASSERT_NO_FATAL_FAILURE(WriteInterface());
    mResources.emplace();
    ASSERT_TRUE(mResources->AttachResourceFile("Data\\Interface\\default.res"));
    MakeMenu();
    for (const QuitCase& c : {QuitCase{"play", KRInGameMenuCodePlay}, QuitCase{"briefing", KRInGameMenuCodeBriefing},
                              QuitCase{"retry", KRInGameMenuCodeRetry}}) {
        SCOPED_TRACE(c.name);
        Ink before, after;
        int ghost = -1;
        uint8_t inMenu = 0;
        uint16_t screenAfterFirst = 0;
        mLevelSteps = {[&] { before = InkIn(ButtonBox(5), kNormalInk); }, Click(OnScreen(played::kLevelQuit))};
        Wait(mLevelSteps, 3);
        mLevelSteps.push_back([&] {
            // Away from the button: its caption in the normal look.
            Click(QLGeoPoint2D(1000.0f, 20.0f), 0)();
        });
        Wait(mLevelSteps, 3);
        mLevelSteps.push_back([&] {
            after = InkIn(ButtonBox(5), kNormalInk);
            ghost = Ghost(ButtonBox(5), kNormalInk);
            inMenu = in_game_menu;
            screenAfterFirst = mMenu->muwScreen;
        });
        mLevelSteps.push_back(Click(OnScreen(played::kLevelQuit)));
        mMenu->muwRequest = KRMenuRequestNone;
        EXPECT_FALSE(RunLevelMenu(c.code));
        EXPECT_TRUE(AllStepsRan());
        EXPECT_EQ(screenAfterFirst, KRMenuScreenGameMenu) << "the first click keeps the menu open";
        EXPECT_GT(after.span, before.span + 50) << "\"s140 really quit now\" replaces \"s120\"";
        // "s120" lay under the new caption's second space: the darker panel
        // shows there, not the old caption.
        EXPECT_EQ(ghost, 0) << "pixels of neither the new caption nor the panel";
        EXPECT_EQ(inMenu, 1);
        EXPECT_EQ(in_game_menu, 0);
        EXPECT_EQ(mMenu->muwRequest, KRMenuRequestNone);
    }
}

struct MenuKeyCase {
    const char* name;
    KRInGameMenuCode code;
    bool closes;
};

TEST_F(LevelMenuTest, TheMenuKeyResumesInPlayAndInTheBriefingOnly) {
    WriteCampaign({"one", "two"});
    const MenuKeyCase cases[] = {{"play", KRInGameMenuCodePlay, true},
                                 {"briefing", KRInGameMenuCodeBriefing, true},
                                 {"retry", KRInGameMenuCodeRetry, false},
                                 {"campaign map", KRInGameMenuCodeCampaignMap, false}};
    for (const MenuKeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        bool stayed = false;
        mLevelSteps = {Press(SDL_SCANCODE_ESCAPE)};
        Wait(mLevelSteps, 5);
        // Still open: quit ends it (twice over a level).
        mLevelSteps.push_back([&] { stayed = true; });
        mLevelSteps.push_back(Click(OnScreen(played::kLevelQuit)));
        if (c.code != KRInGameMenuCodeCampaignMap) {
            Wait(mLevelSteps, 3);
            mLevelSteps.push_back(Click(OnScreen(played::kLevelQuit)));
        }
        mMenu->muwRequest = KRMenuRequestNone;
        bool result = false;
        if (c.code == KRInGameMenuCodeCampaignMap) {
            Script(kMapColour, mLevelSteps);
            result = RunMap();
        } else {
            result = RunLevelMenu(c.code);
        }
        EXPECT_EQ(result, c.closes);
        EXPECT_EQ(stayed, !c.closes);
        EXPECT_EQ(mMenu->muwRequest, KRMenuRequestNone);
    }
}

// At 1024 x 768 (offset (192, 144)) the 170 x 240 panel lies at
// (655, 409)-(825, 649) and the objective frame covers (0, 0)-(638, 698);
// restart (the fifth button) asks for the current level afresh.
TEST_F(LevelMenuTest, ThePanelAndTheObjectiveFrameStandAtTheirBoxes) {
    mProfile.mulCurrentLevel = 1;
    std::vector<uint16_t> screen;
    mLevelSteps = {[&] { screen = Screen(); }, Click(OnScreen(played::kLevelRestart))};
    mMenu->mstringSaveGameFile = "Save_004.dat";
    EXPECT_TRUE(RunLevelMenu(KRInGameMenuCodePlay));
    EXPECT_EQ(mMenu->muwRequest, KRMenuRequestStartLevel);
    EXPECT_EQ(mMenu->muwRequestedLevel, 1);
    EXPECT_EQ(mMenu->mstringSaveGameFile, "");
    ASSERT_EQ(screen.size(), size_t(kWidth) * kHeight);
    auto at = [&](int x, int y) { return screen[size_t(y) * kWidth + size_t(x)]; };
    for (auto [x, y] : {std::pair{655, 645}, {824, 645}, {824, 500}, {660, 440}})
        EXPECT_NE(at(x, y), kLevelColour) << "panel at " << x << ", " << y;
    for (auto [x, y] : {std::pair{654, 645}, {825, 645}, {700, 649}, {830, 420}})
        EXPECT_EQ(at(x, y), kLevelColour) << "beside the panel at " << x << ", " << y;
    for (auto [x, y] : {std::pair{637, 300}, {300, 697}, {300, 12}, {100, 300}})
        EXPECT_NE(at(x, y), kLevelColour) << "frame at " << x << ", " << y;
    for (auto [x, y] : {std::pair{638, 300}, {300, 698}, {639, 700}})
        EXPECT_EQ(at(x, y), kLevelColour) << "beside the frame at " << x << ", " << y;
}

// Done objectives in list_2, open ones in list_0, in list order; each moves
// the next down by lines x (20 - 4) + 5; an id beyond the level's table is
// skipped with a report; all sentences lists the whole table in list_2.
TEST_F(LevelMenuTest, ObjectivesStackByTheirLinesAndAnIdBeyondTheTableIsSkipped) {
    mMenu->AddSentence(0);
    mMenu->AddSentence(1);
    mMenu->DoneSentence(1);
    mMenu->AddSentence(7);
    mMenu->AddSentence(2);
    for (bool showAll : {false, true}) {
        SCOPED_TRACE(showAll ? "every sentence" : "objectives");
        std::vector<uint16_t> screen;
        mLevelSteps = {[&] { screen = Screen(); }, Press(SDL_SCANCODE_ESCAPE)};
        LogCapture log;
        EXPECT_TRUE(RunLevelMenu(KRInGameMenuCodePlay, showAll));
        const std::vector<int> open = InkRows(screen, kOpenInk), done = InkRows(screen, kDoneInk);
        if (showAll) {
            EXPECT_TRUE(open.empty());
            ASSERT_FALSE(done.empty());
            EXPECT_EQ(done.back() - done.front() + 1, 21 + 53 + 20) << "three sentences, one of three lines";
            EXPECT_EQ(log.Count("beyond the level's"), 0u);
            continue;
        }
        ASSERT_FALSE(open.empty());
        ASSERT_FALSE(done.empty());
        EXPECT_EQ(done.front() - open.front(), 21) << "one line: 1 x 16 + 5";
        const auto gamma = std::find_if(open.begin(), open.end(), [&](int y) { return y > done.front(); });
        ASSERT_NE(gamma, open.end());
        EXPECT_EQ(*gamma - done.front(), 53) << "three lines: 3 x 16 + 5";
        EXPECT_EQ(log.Count("Objective 7 is beyond the level's 3 sentences"), 1u);
    }
}

// Replacing a save writes the new one first: when that write fails (here
// no level runs to be written) the old save, its file and its row stay.
TEST_F(GameMenuTest, AReplacementWhoseWriteFailsKeepsTheOldSave) {
    KRCustomSaveGame* old = mProfile.AddCustomSaveGame(0);
    old->mwstrTitle = L"yard";
    const std::string oldFile = mProfile.GetSaveGameDirectory() + old->GetFileName();
    WriteFile(oldFile, "old");
    // The list's first row, 10 pixels from (212, 156); save; yes.
    Script(kSavesColour, {Click(QLGeoPoint2D(300.0f, 160.0f)), Click(QLGeoPoint2D(735.0f, 526.0f)),
                          [] {}, [] {}, [] {}, [] {}, [] {}, [] {},
                          [] {}});
    static bool sAnswered;
    sAnswered = false;
    zarsdlfw_frame_hook = [] {
        if (!sAnswered && KRMenu::mpInstance->muwScreen == KRMenuScreenConfirmation) {
            sAnswered = true;
            PushEvents(Tap(SDL_SCANCODE_RIGHT));
            PushEvents(Tap(SDL_SCANCODE_RETURN));
            return;
        }
        OnFrame();
    };
    LogCapture log;
    EXPECT_FALSE(RunModal([this] { return mMenu->DisplaySaveMenu(nullptr); }));
    zarsdlfw_frame_hook = &GameMenuTest::OnFrame;
    EXPECT_TRUE(sAnswered) << "a selected save asks to be replaced";
    EXPECT_EQ(log.Count("no save was replaced"), 1u);
    EXPECT_TRUE(std::filesystem::exists(oldFile));
    ASSERT_EQ(mProfile.GetCustomSaveGameCount(), 1u);
    EXPECT_EQ(mProfile.GetCustomSaveGame(0), old);
}

}  // namespace
