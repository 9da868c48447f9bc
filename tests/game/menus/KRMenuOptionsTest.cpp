// The options hub and its graphics, sound and shortcut screens, run
// modally on the started shell at 1024 x 640 and driven as a player
// would: a per-frame hook plays one step a frame once the screen the step
// waits for is up (clicks and keys pushed as SDL events). What the screens
// leave is read from the active profile and the profile archive. Needs a
// display.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "MenuTestSupport.h"
#include "ProfileWriter.h"
#include "ResourceWriter.h"
#include "game/KRglobalOptions.h"
#include "game/menus/KRMenu.h"
#include "game/session/KRPlayerProfile.h"
#include "game/session/KRPlayerProfileManager.h"
#include "engine/QLResourceManager.h"

namespace {

// Builds its own test data (flat-coloured pictures, block fonts, numbered strings, key sets and a
// single profile) and checks the option screens against it. A test calls UseProfile, fills a
// vector of steps and hands it to Run, which opens the modal screen; Frame then consumes the steps
// while that call blocks, and the assertions follow once it returns. The steps share the index
// mNext and the tracked pointer mPointer, so their order matters. UseProfile deletes the archive
// file after loading it, so a file found later means that the menu has saved. Click points belong
// to one screen size and must match the size in force when the step runs.
constexpr uint16_t kWidth = 1024, kHeight = 640;
// InkIn compares pixels for exact equality, so the entry ink must stay different from the
// backdrop, the button ink and the picture colours made in WriteData.
constexpr uint16_t kButtonInk = 0xFFFF, kEntryInk = 0xFFE0, kBackdrop = 0x1082;
// Settle frames once a screen is up, before a step acts on it.
constexpr int kSettle = 3;

// Points of the 640 x 480 design moved by the offset of the screen size.
struct Layout {
    // The defaults centre the design on a 1024 x 640 screen: (1024 - 640) / 2 = 192 and (640 -
    // 480) / 2 = 80.
    float x = 192, y = 80;
    QLGeoPoint2D At(float px, float py) const { return {x + px, y + py}; }
    // Column of text buttons from (467, top) in steps of 35.
    QLGeoPoint2D Button(float top, int k) const { return At(543, top + 13 + 35.0f * static_cast<float>(k)); }
};
const Layout kAt640{192, 80};
// For clicks made after a change to 1024 x 768, where the vertical offset grows to (768 - 480) / 2
// = 144.
const Layout kAt768{192, 144};

constexpr float kHubTop = 334, kOkTop = 404, kShortcutTop = 299;
// The values of both enums are passed as k to Layout::Button, so they must follow the order of the
// buttons from top to bottom.
enum Hub { kGraphics = 0, kSound = 1, kShortcuts = 2, kBack = 3 };
enum Shortcut { kShortcutOk = 0, kPresetOne = 1, kPresetTwo = 2, kOwnSet = 3, kShortcutCancel = 4 };

// The graphics screen: aspect k at y 125 + 35k, toggles at 293 + 42k, all
// 160 x 24 from x 20.
QLGeoPoint2D Aspect(int k) { return kAt640.At(100, 137 + 35.0f * static_cast<float>(k)); }
QLGeoPoint2D ToggleA() { return kAt640.At(100, 305); }
// The sound screen: row k's slider from (20, 270 + 45.5k), 16-pixel steps.
QLGeoPoint2D Slider(int row, int position) {
    return kAt640.At(20 + 16.0f * static_cast<float>(position) + 8, 275 + 45.5f * static_cast<float>(row));
}
// The key list from (25, 12), rows 10 pixels tall.
QLGeoPoint2D KeyRow(int row) { return kAt640.At(100, 17 + 10.0f * static_cast<float>(row)); }

class OptionsTest : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        // The size is set before the menu is made, and the click points of kAt640 hold only for
        // it.
        mManager.SwitchScreen(kWidth, kHeight);
        gGlobalOptions.mstrSavePrefix = mPrefPath;
        // The resource file has to be on disk before it is attached, and the resource manager has
        // to be published before MakeMenu.
        WriteData();
        mResources.emplace();
        ASSERT_TRUE(mResources->AttachResourceFile("Data\\Interface\\default.res"));
        QLThreadedInput::mpResourceManager = &*mResources;
        QLThreadedInput::SetMouseEnabled(true);
        MakeMenu();
        // Set before the hook and only once the menu exists, because Frame and the steps it runs
        // read mMenu.
        gTest = this;
        zarsdlfw_frame_hook = &OptionsTest::OnFrame;
    }
    void TearDown() override {
        // The hook goes first so that no further frame reaches this object, and the menu is
        // destroyed while the resource manager pointer is still set.
        zarsdlfw_frame_hook = nullptr;
        gTest = nullptr;
        mMenu.reset();
        QLThreadedInput::mpResourceManager = nullptr;
        gGlobalOptions.mstrSavePrefix.clear();
        MenuFixture::TearDown();
    }

    // The strings of table 202 run from 0 to `lastString`.
    void WriteData(int lastString = 200) {
        for (int which = 0; which < 2; ++which) {
            Bytes keys;
            KeySetRecord::Preset(which).Append(keys);
            ASSERT_TRUE(WriteFileBytes(which == 0 ? "data/configuration/keyset1.cfg" : "data/configuration/keyset2.cfg",
                                       keys));
        }
        ResourceWriter art;
        for (uint32_t picture : {215u, 243u, 244u}) art.AddPicture(picture, SolidPicture(kWidth, kHeight, kBackdrop));
        art.AddCursor(110, 1, 0, 0, 1, {SolidPicture(8, 8, 0x0001)});
        std::map<uint32_t, PictureSixteenWriter> checks, slider;
        for (uint32_t id = 0; id < 7; ++id) {
            // Every picture id gets a colour of its own, so a pixel count tells which look of a
            // control is drawn. The tests take 0x2001 and 0x2002 as a row's off look and 0x2003 to
            // 0x2006 as its on look.
            checks.emplace(id, SolidPicture(160, 24, static_cast<uint16_t>(0x2000 + id)));
            slider.emplace(id, SolidPicture(16, 10, static_cast<uint16_t>(0x3000 + id)));
        }
        art.AddWidget("RDO ", 216, checks);
        art.AddWidget("RDO ", 261, slider);
        art.AddWidget("SLID", 247,
                      {{0, SolidPicture(8, 4, 0x8410)}, {1, SolidPicture(8, 4, 0x8410)}, {2, SolidPicture(8, 4, 0x8410)},
                       {3, SolidPicture(6, 2, 0x4000)}, {4, SolidPicture(6, 2, 0x4000)}, {5, SolidPicture(6, 2, 0x4000)}});
        std::vector<std::u16string> strings;
        for (int id = 0; id <= lastString; ++id) {
            // String n reads "s" followed by n, such as "s16", so the block fonts below need only
            // that letter, the digits and a few signs.
            const std::string text = "s" + std::to_string(id);
            strings.emplace_back(text.begin(), text.end());
        }
        art.AddStrings(202, strings);
        std::string error;
        ASSERT_TRUE(art.WriteTo("data/interface/default.res", &error)) << error;
        ASSERT_NO_FATAL_FAILURE(WriteBlockFonts(u" s0123456789:", 10, 6,
                                                {{"buttons_0", kButtonInk},
                                                 {"buttons_1", kButtonInk},
                                                 {"buttons_2", kButtonInk},
                                                 {"buttons_3", kButtonInk},
                                                 {"entries_1", kEntryInk},
                                                 {"title", 0xF800},
                                                 {"list_0", 0x07E0},
                                                 {"list_1", 0x07E0},
                                                 {"list_2", 0x07E0}}));
    }

    // One profile in the archive, loaded and active, as `edit` makes it.
    void UseProfile(const std::function<void(ProfileRecord&)>& edit = nullptr) {
        ProfileArchive archive;
        ProfileRecord record;
        record.number = archive.nextProfileNumber++;
        record.name = ProfileRecord::Units("ada");
        record.keys = KeySetRecord::Preset(0);
        record.keysSecond = KeySetRecord::Preset(1);
        record.keysSecond.codes[0] = 0x22;  // the player's own set differs
        record.keysSecond.preset = 1;
        // Runs after the defaults are filled in, so a test can override any field of the record
        // before it is written.
        if (edit) edit(record);
        archive.profiles.push_back(record);
        archive.active = 0;
        ASSERT_TRUE(WriteFileBytes(mPrefPath + "Profiles", archive.Build()));
        ASSERT_TRUE(KRPlayerProfileManager::mInstance.Load());
        // Removing the file once it is loaded makes ArchiveWritten false until something saves
        // again.
        std::filesystem::remove(mPrefPath + "Profiles");
    }
    // Needs an active profile, so UseProfile comes first. The reference shows the live profile; a
    // test that wants the state before a run copies the field out.
    KRPlayerProfile& Profile() { return *KRPlayerProfileManager::mInstance.GetActiveProfile(); }
    bool ArchiveWritten() const { return std::filesystem::exists(mPrefPath + "Profiles"); }

    // ------------------------------------------------------------ driving

    using Step = std::function<bool()>;  // false: try again next frame

    // The frame hook takes a plain function, so this static one passes the call on to the fixture
    // object held in gTest.
    static void OnFrame() {
        if (gTest != nullptr) gTest->Frame();
    }
    void Frame() {
        // A run has a budget of 3000 frames. The next frame pushes a single quit event, and from
        // then on no step is played, so a screen that never appears shows up as steps left undone.
        if (++mFrames > 3000) {
            if (mFrames == 3001) PushEvent(QuitEvent());
            return;
        }
        if (mNext < mSteps.size()) {
            if (mSteps[mNext]()) ++mNext;
        } else if (mNext++ == mSteps.size() + 200) {
            ADD_FAILURE() << "the screen stayed open after the last step";
            PushEvent(QuitEvent());
        }
    }
    template <typename Screen>
    auto Run(std::vector<Step> steps, Screen&& screen) {
        Drain();
        // Several tests call Run more than once, so the quit flag, the step index and the frame
        // count start afresh each time.
        zarsdlfw_quit = 0;
        mSteps = std::move(steps);
        mNext = 0;
        mFrames = 0;
        // Both records of the pointer must agree at the start because Move sends differences. At x
        // 1000 it rests to the right of the design, which spans 192 to 832 on screen.
        mPointer = QLGeoPoint2D(1000, 20);
        QLThreadedInput::mpointPosition = mPointer;
        auto result = RunModal(std::forward<Screen>(screen));
        // Idle frames push mNext beyond the number of steps, so it is capped first; only a script
        // that stopped early fails here.
        EXPECT_EQ(mNext > mSteps.size() ? mSteps.size() : mNext, mSteps.size()) << "steps left undone";
        return result;
    }

    // Waits until `screen` has been up for a few frames.
    Step On(KRMenuScreen screen) {
        // The counter lives behind a shared pointer because the lambda's call is const and copies
        // of the step must count together. Each call of On makes a new one, so a second wait on
        // the same screen lasts its full time again.
        auto seen = std::make_shared<int>(0);
        return [this, screen, seen] {
            if (mMenu->muwScreen != screen) {
                *seen = 0;
                return false;
            }
            // Calls 1 to 3 on the screen answer false and the fourth true. A frame on another
            // screen sets the count back to zero.
            return ++*seen > kSettle;
        };
    }
    Step Move(QLGeoPoint2D to) {
        return [this, to] {
            // The difference is cut to whole pixels while mPointer keeps the fraction. Going down
            // slider rows 0 to 4 sends four moves of 45 for 45.5, so the motions add up to y 535
            // where mPointer says 537, still within the 10-pixel slider.
            PushEvent(MotionEvent(static_cast<int>(to.x - mPointer.x), static_cast<int>(to.y - mPointer.y)));
            mPointer = to;
            return true;
        };
    }
    static Step Button(bool down) {
        return [down] {
            PushEvent(ButtonEvent(down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT));
            return true;
        };
    }
    static Step Key(SDL_Scancode key) {
        return [key] {
            PushEvents(Tap(key));
            return true;
        };
    }
    static Step Do(std::function<void()> what) {
        return [what] {
            what();
            return true;
        };
    }
    // Appends a click at `at` on `screen`.
    void Click(std::vector<Step>& s, KRMenuScreen screen, QLGeoPoint2D at) {
        s.push_back(On(screen));
        s.push_back(Move(at));
        s.push_back(Button(true));
        s.push_back(Button(false));
    }

    // Ink of `colour` in the box of the screen as it is now.
    int InkIn(const QLGeoBoundingBox2D& box, uint16_t colour) {
        const std::vector<uint16_t> pixels = Screen();
        // The width is read from the manager, as it is the row length of the captured pixels.
        const int width = mManager.musScreenWidth;
        int count = 0;
        for (int y = static_cast<int>(box.GetMin().y); y < static_cast<int>(box.GetMax().y); ++y)
            for (int x = static_cast<int>(box.GetMin().x); x < static_cast<int>(box.GetMax().x); ++x)
                count += pixels[static_cast<size_t>(y) * width + static_cast<size_t>(x)] == colour;
        return count;
    }

    // The fixture object whose test is running, or null outside of SetUp to TearDown.
    static inline OptionsTest* gTest = nullptr;
    std::vector<Step> mSteps;
    size_t mNext = 0;
    int mFrames = 0;
    // Where the pointer stands according to the script; Move works out its relative motion from
    // it.
    QLGeoPoint2D mPointer;
};

// ------------------------------------------------------------ graphics

TEST_F(OptionsTest, FourToThreeAndOkSwitchesTheScreenAndStoresTheOffset) {
    UseProfile();
    std::vector<Step> s;
    Click(s, KRMenuScreenOptionGraphics, Aspect(2));
    Click(s, KRMenuScreenOptionGraphics, kAt640.Button(kOkTop, 0));
    // Cancel answers true as well, so the answer alone does not prove that OK worked; the
    // resolution, offset and screen height below do.
    EXPECT_TRUE(Run(s, [this] { return mMenu->DisplayOptionGraphics(); }));
    EXPECT_EQ(Profile().mGraphicConfig.mvectorResolution, QLGeoVector2D(1024, 768));
    EXPECT_EQ(Profile().mGraphicConfig.mvectorOffset, QLGeoVector2D(192, 144));
    EXPECT_EQ(mManager.musScreenHeight, 768);
    EXPECT_FALSE(ArchiveWritten()) << "only the hub saves";
}

// A click on an aspect row leaves the row on screen in its on look, under
// the pointer and after it has left, and the row it replaced in its off
// look; each row's caption stands inside its plaque, level with it.
TEST_F(OptionsTest, AClickedAspectRowStaysShownOnWithItsCaptionLevel) {
    UseProfile();
    const auto row = [](int k) {
        const QLGeoPoint2D at = Aspect(k);
        // A 120 x 16 box inside the 160 x 24 plaque, 1920 pixels in all. The threshold of 500 used
        // below leaves room for the caption drawn over the picture.
        return QLGeoBoundingBox2D(at.x - 70, at.y - 8, at.x + 50, at.y + 8);
    };
    const auto picture = [this, &row](int k, uint16_t first, uint16_t last) {
        int ink = 0;
        for (uint16_t colour = first; colour <= last; ++colour) ink += InkIn(row(k), colour);
        return ink;
    };
    int onUnderPointer = 0, onAfter = 0, labelAfter = 0, offBefore = 0;
    // The first row's plaque, 160 x 24 from (20, 125), and its caption's ink.
    const QLGeoBoundingBox2D plaque(kAt640.At(20, 125), kAt640.At(180, 149));
    // Start values beyond any pixel. If no ink is found, inkBottom stays -1 and the ASSERT_GE
    // below stops the test before the positions are used.
    int inkTop = 10000, inkBottom = -1, inkLeft = 10000;
    std::vector<Step> s;
    Click(s, KRMenuScreenOptionGraphics, Aspect(2));
    s.push_back(On(KRMenuScreenOptionGraphics));
    s.push_back(Do([&] { onUnderPointer = picture(2, 0x2003, 0x2006); }));
    // A point to the right of the plaques, which end at x 180, so the row is drawn without the
    // pointer over it.
    s.push_back(Move(kAt640.At(300, 440)));
    s.push_back(On(KRMenuScreenOptionGraphics));
    s.push_back(Do([&] {
        onAfter = picture(2, 0x2003, 0x2006);
        labelAfter = InkIn(row(2), kEntryInk);
        offBefore = picture(1, 0x2001, 0x2002);
        const std::vector<uint16_t> pixels = Screen();
        for (int y = static_cast<int>(plaque.GetMin().y); y < static_cast<int>(plaque.GetMax().y); ++y)
            for (int x = static_cast<int>(plaque.GetMin().x); x < static_cast<int>(plaque.GetMax().x); ++x)
                if (pixels[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)] == kEntryInk) {
                    inkTop = std::min(inkTop, y);
                    inkBottom = std::max(inkBottom, y);
                    inkLeft = std::min(inkLeft, x);
                }
    }));
    s.push_back(Key(SDL_SCANCODE_ESCAPE));
    EXPECT_TRUE(Run(s, [this] { return mMenu->DisplayOptionGraphics(); }));
    EXPECT_GT(onUnderPointer, 500) << "the clicked row under the pointer";
    EXPECT_GT(onAfter, 500) << "the clicked row once the pointer left";
    EXPECT_GT(labelAfter, 0) << "its label";
    EXPECT_GT(offBefore, 500) << "16:10, no longer chosen";
    ASSERT_GE(inkBottom, 0) << "the first row's caption";
    const float middle = (plaque.GetMin().y + plaque.GetMax().y) / 2.0f;
    // The + 1 turns the last inked row into a lower edge. The plaque runs from y 205 to 229,
    // middle 217; a caption inked on rows 212 to 221 gives (212 + 221 + 1) / 2 = 217.
    EXPECT_NEAR((inkTop + inkBottom + 1) / 2.0f, middle, 2.0f) << "level with its plaque";
    EXPECT_GE(inkLeft, plaque.GetMin().x + 6) << "clear of the plaque's left end";
}

// The aspect rows' heading is string 210 of the player's language; a table
// without it (older data) heads them in English.
TEST_F(OptionsTest, TheAspectHeadingIsString210OrTheEnglishWords) {
    UseProfile();
    const QLGeoBoundingBox2D heading(kAt640.At(20, 90), kAt640.At(180, 114));
    struct Case {
        const char* name;
        int lastString;
        int glyphs;  // of 6 x 10 pixels
    };
    // Spaces leave no ink: the English words have 6 + 6 + 5 = 17 letters. At 60 pixels a glyph the
    // cases expect 240 and 1020 pixels.
    for (const Case& c : {Case{"s210", 210, 4}, Case{"SCREEN ASPECT RATIO", 200, 17}}) {
        SCOPED_TRACE(c.name);
        // The menu is dropped before the resources it was made with, and both before the files are
        // rewritten; the lines after that repeat the order of SetUp.
        mMenu.reset();
        mResources.reset();
        WriteData(c.lastString);
        // Has to follow WriteData, which writes entries_1 without capitals. This version adds the
        // letters of the English heading.
        ASSERT_NO_FATAL_FAILURE(WriteBlockFonts(u" s0123456789:ACEINOPRST", 10, 6, {{"entries_1", kEntryInk}}));
        mResources.emplace();
        ASSERT_TRUE(mResources->AttachResourceFile("Data\\Interface\\default.res"));
        QLThreadedInput::mpResourceManager = &*mResources;
        MakeMenu();
        int ink = -1;
        std::vector<Step> s;
        s.push_back(On(KRMenuScreenOptionGraphics));
        s.push_back(Do([&] { ink = InkIn(heading, kEntryInk); }));
        s.push_back(Key(SDL_SCANCODE_ESCAPE));
        EXPECT_TRUE(Run(s, [this] { return mMenu->DisplayOptionGraphics(); }));
        EXPECT_EQ(ink, c.glyphs * 60);
    }
}

TEST_F(OptionsTest, OkWithoutAnAspectChangeAnswersFalseAndKeepsTheFlags) {
    // Toggle A is on while the view-cone flag is clear: a click turns it
    // over, whichever way it started.
    for (bool viewCone : {false, true}) {
        SCOPED_TRACE(viewCone);
        UseProfile([viewCone](ProfileRecord& r) { r.viewConeOption = viewCone; });
        // A copy, since OK writes to the profile's own configuration and the untouched flags are
        // compared with their earlier values.
        const KRGraphicConfig before = Profile().mGraphicConfig;
        std::vector<Step> s;
        Click(s, KRMenuScreenOptionGraphics, ToggleA());
        s.push_back(On(KRMenuScreenOptionGraphics));
        // Return acts as OK here: the turned flag is stored, while Escape in the cancel test
        // discards the same click.
        s.push_back(Key(SDL_SCANCODE_RETURN));
        EXPECT_FALSE(Run(s, [this] { return mMenu->DisplayOptionGraphics(); }));
        const KRGraphicConfig& after = Profile().mGraphicConfig;
        EXPECT_EQ(after.mbViewConeOption, !viewCone);
        EXPECT_EQ(after.mbEffectsOption, before.mbEffectsOption);
        EXPECT_EQ(after.mbTitbitOption, before.mbTitbitOption);
        EXPECT_EQ(after.mbAlphaKeyingOption, before.mbAlphaKeyingOption);
        EXPECT_EQ(after.mvectorResolution, QLGeoVector2D(1024, 640)) << "16:10 came up selected";
        EXPECT_EQ(mManager.musScreenHeight, 640);
    }
}

TEST_F(OptionsTest, CancelAnswersTrueAndLeavesTheProfile) {
    struct Case {
        const char* how;
        bool escape;
    };
    for (const Case& c : {Case{"button", false}, Case{"Escape", true}}) {
        SCOPED_TRACE(c.how);
        UseProfile();
        std::vector<Step> s;
        // Both an aspect and a toggle are changed first, so that cancel has something to discard.
        Click(s, KRMenuScreenOptionGraphics, Aspect(0));
        Click(s, KRMenuScreenOptionGraphics, ToggleA());
        if (c.escape) {
            s.push_back(Key(SDL_SCANCODE_ESCAPE));
        } else {
            Click(s, KRMenuScreenOptionGraphics, kAt640.Button(kOkTop, 1));
        }
        EXPECT_TRUE(Run(s, [this] { return mMenu->DisplayOptionGraphics(); }));
        EXPECT_EQ(Profile().mGraphicConfig.mvectorResolution, QLGeoVector2D(1024, 640));
        EXPECT_FALSE(Profile().mGraphicConfig.mbViewConeOption);
        EXPECT_EQ(mManager.musScreenHeight, 640);
    }
}

// ------------------------------------------------------------ hub

TEST_F(OptionsTest, TheHubSavesOnlyByItsFourthButtonAndReturn) {
    UseProfile();
    // They start as true so that the checks for false also fail if the steps reading the archive
    // never ran.
    bool afterSound = true, afterShortcuts = true;
    std::vector<Step> s;
    Click(s, KRMenuScreenOptions, kAt640.Button(kHubTop, kSound));
    Click(s, KRMenuScreenOptionSound, kAt640.Button(kOkTop, 0));
    s.push_back(On(KRMenuScreenOptions));
    s.push_back(Do([&] { afterSound = ArchiveWritten(); }));
    Click(s, KRMenuScreenOptions, kAt640.Button(kHubTop, kShortcuts));
    Click(s, KRMenuScreenOptionShortcut, kAt640.Button(kShortcutTop, kShortcutOk));
    s.push_back(On(KRMenuScreenOptions));
    s.push_back(Do([&] { afterShortcuts = ArchiveWritten(); }));
    // Return is one of the two ways to save; the test after this one leaves by the fourth button.
    s.push_back(Key(SDL_SCANCODE_RETURN));
    EXPECT_FALSE(Run(s, [this] { return mMenu->DisplayOptionMenu(); }));
    EXPECT_FALSE(afterSound);
    EXPECT_FALSE(afterShortcuts);
    EXPECT_TRUE(ArchiveWritten());
}

TEST_F(OptionsTest, TheHubIsBuiltAgainAtTheNewSize) {
    UseProfile();
    int hubHeight = 0;
    std::vector<Step> s;
    Click(s, KRMenuScreenOptions, kAt640.Button(kHubTop, kGraphics));
    Click(s, KRMenuScreenOptionGraphics, Aspect(2));
    Click(s, KRMenuScreenOptionGraphics, kAt640.Button(kOkTop, 0));
    s.push_back(On(KRMenuScreenOptions));
    s.push_back(Do([&] { hubHeight = mManager.musScreenHeight; }));
    // The hub's last button now lies at y 452 + 144 = 596 instead of 532, so the click reaches it
    // only if the hub was laid out for the new height.
    Click(s, KRMenuScreenOptions, kAt768.Button(kHubTop, kBack));
    EXPECT_TRUE(Run(s, [this] { return mMenu->DisplayOptionMenu(); }));
    EXPECT_EQ(hubHeight, 768);
    EXPECT_TRUE(ArchiveWritten());
}

// ------------------------------------------------------------ sound

TEST_F(OptionsTest, OkStoresEachRowInItsLevel) {
    UseProfile();
    // Rows 0-3 edit the effects, dialogue, music and speech levels.
    std::vector<Step> s;
    // Each row gets a different position, so levels stored in the wrong place would show. Row 4 is
    // the amount of speaking, which is read separately from the four volumes.
    Click(s, KRMenuScreenOptionSound, Slider(0, 6));
    Click(s, KRMenuScreenOptionSound, Slider(1, 4));
    Click(s, KRMenuScreenOptionSound, Slider(2, 2));
    Click(s, KRMenuScreenOptionSound, Slider(3, 8));
    Click(s, KRMenuScreenOptionSound, Slider(4, 0));
    Click(s, KRMenuScreenOptionSound, kAt640.Button(kOkTop, 0));
    EXPECT_TRUE(Run(s, [this] { return mMenu->DisplayOptionSound(); }));
    uint16_t speech = 0, effects = 0, dialogue = 0, music = 0;
    // The arguments run speech, effects, dialogue, music, which is not the order of the rows on
    // the screen.
    Profile().mSoundConfig.GetVolume(speech, effects, dialogue, music);
    EXPECT_EQ(effects, 6);
    EXPECT_EQ(dialogue, 4);
    EXPECT_EQ(music, 2);
    EXPECT_EQ(speech, 8);
    EXPECT_EQ(Profile().mSoundConfig.GetAmountOfSpeaking(), 0);
}

TEST_F(OptionsTest, TheSlidersShowTheStoredLevelsAndCancelKeepsThem) {
    // A fresh profile is at the top everywhere; a damaged level of 12
    // shows, and is stored, as 9.
    UseProfile([](ProfileRecord& r) {
        r.speech = 1;
        r.effects = 2;
        r.dialogue = 12;
        r.music = 4;
        r.amountOfSpeaking = 5;
    });
    std::vector<Step> s;
    // The cancel run comes first, while the stored level is still 12. The slider is moved to 3, so
    // a stored 3 or a clamped 9 would both be noticed.
    Click(s, KRMenuScreenOptionSound, Slider(1, 3));
    Click(s, KRMenuScreenOptionSound, kAt640.Button(kOkTop, 1));
    EXPECT_TRUE(Run(s, [this] { return mMenu->DisplayOptionSound(); }));
    uint16_t speech = 0, effects = 0, dialogue = 0, music = 0;
    Profile().mSoundConfig.GetVolume(speech, effects, dialogue, music);
    EXPECT_EQ(dialogue, 12) << "cancel";

    // Run worked on a copy, so the old steps are still here and must go before the second script
    // is built.
    s.clear();
    Click(s, KRMenuScreenOptionSound, kAt640.Button(kOkTop, 0));
    EXPECT_TRUE(Run(s, [this] { return mMenu->DisplayOptionSound(); }));
    Profile().mSoundConfig.GetVolume(speech, effects, dialogue, music);
    EXPECT_EQ(speech, 1);
    EXPECT_EQ(effects, 2);
    EXPECT_EQ(dialogue, 9);
    EXPECT_EQ(music, 4);
    EXPECT_EQ(Profile().mSoundConfig.GetAmountOfSpeaking(), 5);
}

// ------------------------------------------------------------ shortcuts

// Where the label of the keys' origin lies, above the buttons.
QLGeoBoundingBox2D LabelBox() { return QLGeoBoundingBox2D(kAt640.At(460, 12), kAt640.At(630, 200)); }

TEST_F(OptionsTest, APresetIsStoredAsTheBindingsInUseOnly) {
    // Edits made before the preset was chosen do not make it the
    // player's own set.
    for (bool editedFirst : {false, true}) {
        SCOPED_TRACE(editedFirst);
        UseProfile();
        const KRKeyConfig second = Profile().mKeyConfigSecond;
        int labelInk = 0;
        std::vector<Step> s;
        if (editedFirst) {
            // Clicking a key row and then pressing a key binds that key to the row; this is the
            // edit that the preset must override.
            Click(s, KRMenuScreenOptionShortcut, KeyRow(3));
            s.push_back(Key(SDL_SCANCODE_G));
        }
        Click(s, KRMenuScreenOptionShortcut, kAt640.Button(kShortcutTop, kPresetTwo));
        s.push_back(On(KRMenuScreenOptionShortcut));
        s.push_back(Do([&] { labelInk = InkIn(LabelBox(), kEntryInk); }));
        Click(s, KRMenuScreenOptionShortcut, kAt640.Button(kShortcutTop, kShortcutOk));
        // Run needs a returned value, so the lambda supplies one that the test ignores.
        Run(s, [this] {
            mMenu->DisplayOptionShortcut();
            return true;
        });
        EXPECT_GT(labelInk, 0) << "string 17 names the preset";
        KRKeyConfig preset;
        preset.SetToPreset(1);
        EXPECT_EQ(Profile().mKeyConfig.mauwKeys, preset.mauwKeys);
        // The checks in these tests show the marker's values: 1 for the player's own set, 2 for
        // preset 0 and 3 for preset 1.
        EXPECT_EQ(Profile().mKeyConfig.muwPreset, 3);
        EXPECT_EQ(Profile().mKeyConfigSecond.mauwKeys, second.mauwKeys);
        EXPECT_EQ(Profile().mKeyConfigSecond.muwPreset, second.muwPreset);
    }
}

TEST_F(OptionsTest, ABoundKeyDropsTheLabelAndOkStoresTheSetAsThePlayersOwn) {
    UseProfile();
    int labelBefore = 0, labelAfter = 0;
    std::vector<Step> s;
    s.push_back(On(KRMenuScreenOptionShortcut));
    // Measured before the edit so that the zero afterwards means the label was dropped, not that
    // it was never drawn.
    s.push_back(Do([&] { labelBefore = InkIn(LabelBox(), kEntryInk); }));
    Click(s, KRMenuScreenOptionShortcut, KeyRow(3));
    s.push_back(Key(SDL_SCANCODE_G));
    s.push_back(On(KRMenuScreenOptionShortcut));
    s.push_back(Do([&] { labelAfter = InkIn(LabelBox(), kEntryInk); }));
    Click(s, KRMenuScreenOptionShortcut, kAt640.Button(kShortcutTop, kShortcutOk));
    Run(s, [this] {
        mMenu->DisplayOptionShortcut();
        return true;
    });
    EXPECT_GT(labelBefore, 0) << "string 16 names preset 0";
    EXPECT_EQ(labelAfter, 0);
    EXPECT_EQ(Profile().mKeyConfig[3], 0x22) << "G";
    EXPECT_EQ(Profile().mKeyConfig.muwPreset, 1);
    // The profile's second set began as preset 1 with one code changed, so equality here shows
    // that OK replaced it with the edited bindings.
    EXPECT_EQ(Profile().mKeyConfigSecond.mauwKeys, Profile().mKeyConfig.mauwKeys);
    EXPECT_EQ(Profile().mKeyConfigSecond.muwPreset, 1);
}

TEST_F(OptionsTest, TheOwnSetButtonShowsTheSecondBindingsAndCancelKeepsTheProfile) {
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "cancel");
        UseProfile();
        const KRKeyConfig inUse = Profile().mKeyConfig;
        // UseProfile gives the two sets different keys, so the comparison below can tell which one
        // ended up in use.
        const KRKeyConfig second = Profile().mKeyConfigSecond;
        std::vector<Step> s;
        Click(s, KRMenuScreenOptionShortcut, kAt640.Button(kShortcutTop, kOwnSet));
        Click(s, KRMenuScreenOptionShortcut, kAt640.Button(kShortcutTop, ok ? kShortcutOk : kShortcutCancel));
        Run(s, [this] {
            mMenu->DisplayOptionShortcut();
            return true;
        });
        const KRKeyConfig& expected = ok ? second : inUse;
        EXPECT_EQ(Profile().mKeyConfig.mauwKeys, expected.mauwKeys);
        // OK takes over the second set together with its marker 1; cancel leaves preset 0 in use
        // with marker 2.
        EXPECT_EQ(Profile().mKeyConfig.muwPreset, ok ? 1 : 2);
        EXPECT_EQ(Profile().mKeyConfigSecond.mauwKeys, second.mauwKeys);
    }
}

}  // namespace
