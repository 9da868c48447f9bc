// The menu object: layout helpers, pan-picture backgrounds, the
// confirmation box, colourising, the objective list with its saved-game
// record, and the main menu driven through pushed SDL events. Needs a
// display.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FontWriter.h"
#include "game/session/KRCampaign.h"
#include "game/menus/KRMenu.h"
#include "game/session/KRPlayerProfileManager.h"
#include "game/KRglobalOptions.h"
#include "MenuTestSupport.h"
#include "PictureSixteenWriter.h"
#include "engine/QLResourceManager.h"
#include "ResourceWriter.h"

namespace {

// The tests recognise what was drawn by comparing exact 16-bit pixels, so the colours of pictures
// and fonts have to differ from one another. White is the exception: the normal button font and
// the cursor picture share 0xFFFF.
constexpr uint16_t kBackgroundColour = 0x4208;
constexpr uint16_t kBoxColour = 0xF800;
constexpr uint16_t kMessageBoxColour = 0x07E0;
constexpr uint16_t kFontColours[4] = {0x8410, 0xFFFF, 0xFFE0, 0x07FF};  // disabled, normal, focused, pushed
constexpr uint16_t kEntriesColour = 0xF81F;

// ---------------------------------------------------------------- no display

TEST(MenuColours, RgbToHsvAndBack) {
    // The outputs start at -1, outside the range of real results, so a value the conversion failed
    // to write would show. Black has no hue, and the function marks that with 360 rather than 0.
    float h = -1, s = -1, v = -1;
    KRMenu::RGB_To_HSV(0, 0, 0, h, s, v);
    EXPECT_EQ(h, 360.0f);
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(v, 0.0f);

    struct Case {
        float r, g, b, h, s, v;
    };
    // The last case worked through: the largest part is 0.5, so v = 0.5; the spread is 0.25, so s
    // = 0.25 / 0.5 = 0.5; red leads with green and blue equal, so the hue is 0. Magenta must come
    // out as 300, not -60.
    for (const Case& c : {Case{1, 0, 0, 0, 1, 1}, Case{0, 0.5f, 0, 120, 1, 0.5f}, Case{0, 0, 1, 240, 1, 1},
                          Case{1, 0, 1, 300, 1, 1}, Case{0.5f, 0.25f, 0.25f, 0, 0.5f, 0.5f}}) {
        SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
        KRMenu::RGB_To_HSV(c.r, c.g, c.b, h, s, v);
        EXPECT_FLOAT_EQ(h, c.h);
        EXPECT_FLOAT_EQ(s, c.s);
        EXPECT_FLOAT_EQ(v, c.v);
        float r = -1, g = -1, b = -1;
        KRMenu::HSV_To_RGB(h, s, v, r, g, b);
        EXPECT_FLOAT_EQ(r, c.r);
        EXPECT_FLOAT_EQ(g, c.g);
        EXPECT_FLOAT_EQ(b, c.b);
    }
    // Grey has no hue; a hue of 360 or more leaves the outputs alone.
    float r = 7, g = 7, b = 7;
    KRMenu::HSV_To_RGB(123, 0, 0.25f, r, g, b);
    EXPECT_EQ(r, 0.25f);
    EXPECT_EQ(b, 0.25f);
    // The sevens are put back because the grey conversion has just overwritten them; only then
    // does an unchanged 7 prove that hue 360 writes nothing.
    r = g = b = 7;
    KRMenu::HSV_To_RGB(360, 1, 1, r, g, b);
    EXPECT_EQ(r, 7.0f);
    EXPECT_EQ(g, 7.0f);
}

TEST(MenuSummary, FormatsLevelsReachedAndMinutes) {
    const std::array<std::wstring, 5> labels = {L"Name", L"Level", L"Reached", L"Time", L"Campaign done"};
    KRPlayerProfile profile(1, L"Ann");
    profile.mulLevelReached = 5;
    profile.mulPlayMinutes = 125;
    struct Case {
        uint32_t current;
        size_t episodes;
        const wchar_t* expected;
    };
    // The stored level counts from zero and is shown plus one, so 2 reads as "Level : 3". Once it
    // is no longer below the number of episodes, as with 4 of 4 or 0 of 0, the level line gives
    // way to the campaign-done label.
    for (const Case& c : {
             Case{2, 4, L"Name : Ann\nLevel : 3\nReached : 5\nTime : 125 min"},
             Case{0, 1, L"Name : Ann\nLevel : 1\nReached : 5\nTime : 125 min"},
             Case{4, 4, L"Name : Ann\nCampaign done\nReached : 5\nTime : 125 min"},
             Case{0, 0, L"Name : Ann\nCampaign done\nReached : 5\nTime : 125 min"},
         }) {
        profile.mulCurrentLevel = c.current;
        EXPECT_EQ(KRMenu::FormatProfileSummary(profile, c.episodes, labels), c.expected);
    }
    profile.mwstrName.assign(2000, L'x');
    EXPECT_EQ(KRMenu::FormatProfileSummary(profile, 4, labels).size(), 1023u) << "cut to the text buffer";
}

// ---------------------------------------------------------------- objectives

using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;

class MenuObjectivesTest : public DataFolderTest {
protected:
    // Flattens the list to (done, id) pairs in list order, the same order in which the saved
    // record holds the two numbers.
    Pairs Records() const {
        Pairs records;
        for (const KRMenuSentence* s : mMenu.mlistSentences) records.emplace_back(s->mulDone, s->mulSentenceId);
        return records;
    }
    // Serialize handles both directions and takes the direction from the mode the file was opened
    // in, so Write and Read differ only in that flag.
    bool Write(const std::string& name) {
        QLFile file(name, QLFile::kWrite);
        return mMenu.Serialize(file);
    }
    bool Read(const std::string& name) {
        QLFile file(name, QLFile::kRead);
        return mMenu.Serialize(file);
    }
    KRMenu mMenu{nullptr};
    LogCapture mLog;
};

TEST_F(MenuObjectivesTest, DoneMarksEveryObjectiveOfTheIdAndClearEmptiesTheList) {
    mMenu.AddSentence(4);
    mMenu.AddSentence(9);
    mMenu.AddSentence(4);
    // Cleared by hand so that the next check sees only what DoneSentence does, not what the
    // additions before it left.
    mMenu.mbSentencesChanged = false;
    mMenu.DoneSentence(77);
    EXPECT_FALSE(mMenu.mbSentencesChanged) << "an unknown id changes nothing";
    mMenu.DoneSentence(4);
    // Both entries with id 4 are marked, the 9 between them is untouched, and the order stays as
    // added.
    EXPECT_EQ(Records(), (Pairs{{1, 4}, {0, 9}, {1, 4}}));
    EXPECT_TRUE(mMenu.mbSentencesChanged);

    mMenu.mbSentencesChanged = false;
    mMenu.ClearSentences();
    EXPECT_TRUE(mMenu.mlistSentences.IsEmpty());
    EXPECT_TRUE(mMenu.mbSentencesChanged);
}

TEST_F(MenuObjectivesTest, TheSavedRecordRoundTripsAndAnEmptyListIsItsCountOnly) {
    mMenu.AddSentence(3);
    mMenu.AddSentence(0x01020304);
    mMenu.DoneSentence(3);
    ASSERT_TRUE(Write("objectives.bin"));
    // The record is a two-byte count, then four bytes of done flag and four of id for each
    // objective, low byte first: 2 + 2 * 8 = 18 bytes. The length is passed explicitly because the
    // data holds zero bytes, at which a plain literal would end.
    EXPECT_EQ(ReadFile("objectives.bin"),
              std::string("\x02\x00" "\x01\x00\x00\x00" "\x03\x00\x00\x00" "\x00\x00\x00\x00" "\x04\x03\x02\x01", 18));

    mMenu.ClearSentences();
    mMenu.AddSentence(55);  // replaced by the read
    ASSERT_TRUE(Read("objectives.bin"));
    EXPECT_EQ(Records(), (Pairs{{1, 3}, {0, 0x01020304}}));

    mMenu.ClearSentences();
    ASSERT_TRUE(Write("empty.bin"));
    EXPECT_EQ(ReadFile("empty.bin"), std::string("\x00\x00", 2));
    // An entry is added first so that reading a count of zero has something to remove; an empty
    // list beforehand would prove nothing.
    mMenu.AddSentence(1);
    ASSERT_TRUE(Read("empty.bin"));
    EXPECT_TRUE(mMenu.mlistSentences.IsEmpty());
}

TEST_F(MenuObjectivesTest, ATruncatedRecordFailsWithAReportAndKeepsWhatWasRead) {
    // Three records announced, one and a half present.
    WriteFile("short.bin", std::string("\x03\x00" "\x01\x00\x00\x00" "\x07\x00\x00\x00" "\x00\x00\x00\x00", 14));
    // The 14 bytes are the count (2), one whole record (8) and the done flag of the second (4).
    // Reading its id fails at offset 14, so the half-read record is not added, while the old entry
    // 99 is gone even though the read failed.
    mMenu.AddSentence(99);
    EXPECT_FALSE(Read("short.bin"));
    EXPECT_EQ(Records(), (Pairs{{1, 7}}));
    EXPECT_EQ(mLog.Count("short.bin, file, offset 14: 4 bytes wanted, 0 left"), 1u);

    // One byte is not enough for the two-byte count, so the read fails before any record; the list
    // left from the previous read is emptied all the same.
    WriteFile("none.bin", std::string("\x05", 1));
    EXPECT_FALSE(Read("none.bin"));
    EXPECT_TRUE(mMenu.mlistSentences.IsEmpty());
}

// ---------------------------------------------------------------- screens

// A screen, a resource file with the menus' pictures, cursor and labels,
// the menu fonts, and a per-frame hook the test drives the screens from.
class MenuScreenTest : public ScreenFolderTest {
protected:
    static constexpr uint16_t kPictureHeight = 300;

    // The order matters: the menu's constructor picks up the resource manager and the campaign, so
    // both must exist before it is built. The frame hook goes in last, once everything it can
    // reach is ready.
    void SetUp() override {
        ScreenFolderTest::SetUp();
        gGlobalOptions.mstrSavePrefix = mPrefPath;
        ResetProfiles();
        ResourceWriter writer;
        PictureSixteenWriter background = SolidPicture(200, kPictureHeight, kBackgroundColour);
        ASSERT_TRUE(writer.AddPicture(240, background));
        // The picture sizes fix where the tests expect the box edges: 200 x 100 puts them 100 and
        // 50 pixels from the centre of the confirmation box, 300 x 120 puts them 150 and 60 from
        // that of the message box.
        ASSERT_TRUE(writer.AddPicture(259, SolidPicture(200, 100, kBoxColour)));
        ASSERT_TRUE(writer.AddPicture(262, SolidPicture(300, 120, kMessageBoxColour)));
        ASSERT_TRUE(writer.AddCursor(110, 1, 0, 0, 1, {SolidPicture(4, 4, 0xFFFF)}));
        // The size makes 190, the highest index filled below, valid; entries not assigned here
        // stay empty.
        std::vector<std::u16string> texts(191);
        const char16_t* labels[] = {u"Play", u"Players", u"Movies", u"Credits", u"Quit"};
        for (int i = 0; i < 5; ++i) texts[static_cast<size_t>(i)] = labels[i];
        texts[125] = u"Yes";
        texts[126] = u"No";
        texts[153] = u"Name";
        texts[154] = u"Level";
        texts[155] = u"Reached";
        texts[156] = u"Time";
        texts[190] = u"Done";
        ASSERT_TRUE(writer.AddStrings(202, texts));
        Bytes bytes;
        std::string error;
        ASSERT_TRUE(writer.Build(bytes, &error)) << error;
        ASSERT_TRUE(WriteFileBytes("menu.res", bytes));
        mResources.emplace();
        ASSERT_TRUE(mResources->AttachResourceFile("menu.res"));

        // Each button state gets a font of its own colour, so a single pixel tells which state a
        // label was drawn in. Glyphs are 12 pixels high and 4 wide.
        ASSERT_NO_FATAL_FAILURE(WriteBlockFonts(u" ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789:", 12,
                                                4,
                                                {{"buttons_0", kFontColours[0]},
                                                 {"buttons_1", kFontColours[1]},
                                                 {"buttons_2", kFontColours[2]},
                                                 {"buttons_3", kFontColours[3]},
                                                 {"entries_1", kEntriesColour}},
                                                PictureSixteenWriter::kBzip2));

        mCampaign.emplace();
        // Four episodes keep a profile at level 0 to 3 within the campaign, so its summary shows a
        // level rather than the campaign-done label.
        mCampaign->mvectorEpisodes.resize(4);
        mMenu.emplace(&mInput);
        // The mouse position is static and would carry over from an earlier test. The corner also
        // keeps the white cursor out of the boxes that are searched for white button text.
        QLThreadedInput::mpointPosition = QLGeoPoint2D(0, 0);
        sCurrent = this;
        zarsdlfw_frame_hook = &Hook;
    }
    // Undoes SetUp backwards. The hook goes first so that no frame can reach a fixture being taken
    // apart, and the menu goes before the campaign and resource manager it holds pointers to.
    void TearDown() override {
        zarsdlfw_frame_hook = nullptr;
        sCurrent = nullptr;
        mMenu.reset();
        mCampaign.reset();
        mResources.reset();
        ResetProfiles();
        gGlobalOptions.mstrSavePrefix.clear();
        ScreenFolderTest::TearDown();
    }

    // The manager is the program's one instance: each test starts with no
    // profile at all.
    static void ResetProfiles() {
        // The instance is rebuilt in place, so its address stays the same. The second step must
        // follow the first, since the program will destroy this static object once more at exit.
        std::destroy_at(&KRPlayerProfileManager::mInstance);
        std::construct_at(&KRPlayerProfileManager::mInstance);
    }
    // Sets only the resolution stored in the profile, not the real screen; tests that need the
    // screen at that size call SwitchScreen as well. The profile is returned so that a test can go
    // on changing it.
    KRPlayerProfile* ActiveProfile(float width, float height) {
        KRPlayerProfile* profile = KRPlayerProfileManager::mInstance.AddProfile(L"Ann");
        profile->mGraphicConfig.SetScreenResolution(QLGeoVector2D(width, height));
        KRPlayerProfileManager::mInstance.SetActiveProfile(profile);
        return profile;
    }

    // `events[n]` is pushed at the n-th presented frame; `inspect`, when
    // set, sees every frame before its events go.
    void Script(std::vector<std::vector<SDL_Event>> events) { mEvents = std::move(events); }
    bool RunMainMenu(int seconds = 20) {
        return RunModal([this] { return mMenu->DisplayMainMenu(); }, seconds);
    }
    // Static because the hook is a plain function pointer; it finds the running fixture through
    // sCurrent. Inspection comes before the events, so a check at frame n sees the screen without
    // the effect of that frame's input.
    static void Hook() {
        MenuScreenTest& self = *sCurrent;
        const size_t frame = self.mFrame++;
        if (self.mInspect) self.mInspect(frame);
        if (frame < self.mEvents.size())
            PushEvents(self.mEvents[frame]);
    }

    uint16_t ScreenPixel(int x, int y) { return Pixel(0, x, y); }
    // Surface 0 is the screen. The pixel is copied out before the lock is released, because the
    // viewport must not be used after that.
    uint16_t Pixel(uint32_t surface, int x, int y) {
        QLDrawViewport view;
        EXPECT_TRUE(mManager.GetSurfaceViewport(surface, view, QLDrawManager::kLockRead));
        const uint16_t pixel = view.GetPixel(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
        mManager.ReleaseSurfaceViewport(view);
        return pixel;
    }
    // Whether a pixel of the colour lies in the screen box.
    bool ScreenHas(const QLGeoBoundingBox2D& box, uint16_t colour) {
        QLDrawViewport view;
        EXPECT_TRUE(mManager.GetSurfaceViewport(0, view, QLDrawManager::kLockRead));
        bool found = false;
        // The minimum edges are included and the maximum edges are not, so a box 0 to 200 covers
        // columns 0 to 199. Both loops stop through their condition instead of a return, so the
        // release below is reached either way.
        for (int y = static_cast<int>(box.GetMin().y); y < static_cast<int>(box.GetMax().y) && !found; ++y)
            for (int x = static_cast<int>(box.GetMin().x); x < static_cast<int>(box.GetMax().x) && !found; ++x)
                found = view.GetPixel(static_cast<uint16_t>(x), static_cast<uint16_t>(y)) == colour;
        mManager.ReleaseSurfaceViewport(view);
        return found;
    }

    static inline MenuScreenTest* sCurrent = nullptr;
    std::vector<std::vector<SDL_Event>> mEvents;
    std::function<void(size_t)> mInspect;
    // Counts presented frames and indexes mEvents. A test that runs several modal screens must set
    // it back to 0 before each, or the next script would be taken as already played.
    size_t mFrame = 0;
    // These three are optional so that SetUp can build them after the base fixture is ready,
    // TearDown can fix the order they go in, and a test can destroy the menu early.
    std::optional<QLResourceManager> mResources;
    std::optional<KRCampaign> mCampaign;
    std::optional<KRMenu> mMenu;
    LogCapture mLog;
};

TEST_F(MenuScreenTest, TheConstructorTakesTheSingletonsAndRegistersTheInGameMenuHook) {
    EXPECT_EQ(KRMenu::mpInstance, &*mMenu);
    EXPECT_EQ(mMenu->mpDrawManager, &mManager);
    EXPECT_EQ(mMenu->mpResourceManager, &*mResources);
    EXPECT_EQ(mMenu->mpCampaignManager, &*mCampaign);
    EXPECT_EQ(mMenu->muwRequest, KRMenuRequestNone);
    ASSERT_NE(zarsdlfw_in_game_menu_hook, nullptr);
    // The hook reports the state of this global, so both values are tried while the menu is alive.
    in_game_menu = 1;
    EXPECT_TRUE(zarsdlfw_in_game_menu_hook());
    in_game_menu = 0;
    EXPECT_FALSE(zarsdlfw_in_game_menu_hook());
    // Destroying the menu must clear both the hook and the instance pointer. The later reset in
    // TearDown then finds an empty optional and does nothing.
    mMenu.reset();
    EXPECT_EQ(zarsdlfw_in_game_menu_hook, nullptr);
    EXPECT_EQ(KRMenu::mpInstance, nullptr);
}

TEST_F(MenuScreenTest, LayoutMovesByTheActiveProfilesOffsetOrTheScreensWithoutOne) {
    QLGeoBoundingBox2D box(467, 299, 620, 325);
    mMenu->AdjustToResolution(box);
    EXPECT_EQ(box.GetMin(), QLGeoPoint2D(467, 299)) << "no profile: the 640 x 480 screen";

    // Layouts are written for 640 x 480 and moved by half the extra size: (1024 - 640) / 2 = 192
    // and (768 - 480) / 2 = 144, so the corner (467, 299) goes to (659, 443).
    ActiveProfile(1024, 768);
    box = QLGeoBoundingBox2D(467, 299, 620, 325);
    EXPECT_EQ(&mMenu->AdjustToResolution(box), &box);
    EXPECT_EQ(box.GetMin(), QLGeoPoint2D(659, 443));
    EXPECT_EQ(box.GetMax(), QLGeoPoint2D(812, 469));
    QLGeoPoint2D point(1, 2);
    EXPECT_EQ(mMenu->AdjustToResolution(point), QLGeoPoint2D(193, 146));
    QLGeoVector2D vector(0, 0);
    mMenu->AdjustToResolution(vector);
    EXPECT_EQ(vector.x, 192.0f);
    EXPECT_EQ(vector.y, 144.0f);

    // Centring keeps the size and replaces the position: 200 x 100 around (100, 100) runs from (0,
    // 50) to (200, 150).
    box = QLGeoBoundingBox2D(0, 0, 200, 100);
    mMenu->CenterBoxOnPoint(box, QLGeoPoint2D(100, 100));
    EXPECT_EQ(box.GetMin(), QLGeoPoint2D(0, 50));
    EXPECT_EQ(box.GetMax(), QLGeoPoint2D(200, 150));
}

TEST_F(MenuScreenTest, APanPictureSpansTheWidthCentredAtItsHeight) {
    ActiveProfile(1024, 640);
    // The unsigned argument selects the overload that takes a resource id; a std::string, as
    // further down, selects the one that takes a file name. The surface gets the profile's 1024 x
    // 640 although the screen was not switched.
    const unsigned background = mMenu->CreateBackgroundFromPanPicture(240u);
    ASSERT_NE(background, 0u);
    EXPECT_EQ(mManager.GetWidth(background), 1024);
    EXPECT_EQ(mManager.GetHeight(background), 640);
    // The picture is 300 high on a 640 high surface, so it starts at (640 - 300) / 2 = 170 and its
    // last row is 469. It is only 200 wide, so the middle and right columns prove that the whole
    // width is covered.
    for (int x : {0, 512, 1023}) {
        SCOPED_TRACE(x);
        EXPECT_NE(Pixel(background, x, 169), kBackgroundColour);
        EXPECT_EQ(Pixel(background, x, 170), kBackgroundColour);
        EXPECT_EQ(Pixel(background, x, 469), kBackgroundColour);
        EXPECT_NE(Pixel(background, x, 470), kBackgroundColour);
    }

    // The same from a picture file.
    ASSERT_TRUE(SolidPicture(64, kPictureHeight, kBoxColour).WriteTo("pan.tsf", PictureSixteenWriter::kZlib));
    const unsigned fromFile = mMenu->CreateBackgroundFromPanPicture(std::string("pan.tsf"));
    EXPECT_EQ(Pixel(fromFile, 1023, 170), kBoxColour);
    EXPECT_NE(Pixel(fromFile, 1023, 470), kBoxColour);
    EXPECT_EQ(mLog.Count("background"), 0u);
}

TEST_F(MenuScreenTest, AMissingPanPictureIsReportedAndLeavesAnEmptyScreenSizedSurface) {
    // A failed load still yields a usable surface number, and the caller can go on; the picture
    // area simply stays at 0.
    const unsigned missing = mMenu->CreateBackgroundFromPanPicture(999u);
    ASSERT_NE(missing, 0u);
    EXPECT_EQ(mManager.GetWidth(missing), 640) << "the screen's size without a profile";
    EXPECT_EQ(Pixel(missing, 320, 240), 0);
    EXPECT_EQ(mLog.Count("unknown id 999"), 1u) << "the resource manager's report";
    mMenu->CreateBackgroundFromPanPicture(999u);
    EXPECT_EQ(mLog.Count("999"), 1u) << "once, however often it is asked for";

    const unsigned noFile = mMenu->CreateBackgroundFromPanPicture(std::string("Data\\nothing.tsf"));
    EXPECT_NE(noFile, 0u);
    EXPECT_EQ(mLog.Count("Unable to load the background picture 'Data\\nothing.tsf' for the menu."), 1u);
}

TEST_F(MenuScreenTest, ColourisingFollowsTheHueWithRedWeighingTwice) {
    const unsigned surface = mManager.CreateSurface(4, 1, 16);
    // Writes the pixels into the first row, colourises the surface and reads the same pixels back.
    // The surface is 4 x 1, so at most four may be passed. The lock is released before
    // ColorizeSurface gets the surface.
    auto colourise = [&](unsigned short hue, std::initializer_list<uint16_t> pixels) {
        QLDrawViewport view;
        EXPECT_TRUE(mManager.GetSurfaceViewport(surface, view, QLDrawManager::kLockWrite | QLDrawManager::kLockRead));
        int x = 0;
        for (uint16_t p : pixels) view.mpPixels[x++] = p;
        mManager.ReleaseSurfaceViewport(view);
        EXPECT_TRUE(mMenu->ColorizeSurface(surface, hue, 0.35f));
        std::vector<uint16_t> out;
        for (int i = 0; i < static_cast<int>(pixels.size()); ++i) out.push_back(Pixel(surface, i, 0));
        return out;
    };
    // Packs 5, 6 and 5 bits, so green 32 stands level with 16 in the others. With red doubled, (8,
    // 32, 16) is even and stays grey: 16 * 0.35 = 5.6, kept as 5. White becomes uneven, two parts
    // red to one of each other, and so takes on half the tint.
    auto rgb = [](int r, int g, int b) { return static_cast<uint16_t>(r << 11 | g << 5 | b); };
    // Black, white, pure blue, and a grey that stays grey only when red is
    // twice the others.
    EXPECT_EQ(colourise(210, {0x0000, 0xFFFF, 0x001F, rgb(8, 32, 16)}),
              (std::vector<uint16_t>{0, rgb(10, 32, 21), rgb(0, 10, 10), rgb(5, 11, 5)}));
    // Hue 0 moves the whole brightness of pure blue into red: 31 * 0.35 = 10.85, stored as 10.
    EXPECT_EQ(colourise(0, {0x001F}), (std::vector<uint16_t>{rgb(10, 0, 0)}));
    EXPECT_FALSE(mMenu->ColorizeSurface(12345, 0, 1.0f));
}

TEST_F(MenuScreenTest, TheConfirmationBoxIsCentredAndAnswersByItsButtons) {
    mManager.SwitchScreen(1024, 768);
    // A colour found in no picture or font, so that finding it again after the box has closed
    // proves the screen was restored.
    mManager.Fill(0, nullptr, 0x1234, 0);
    struct Case {
        QLGeoPoint2D centre;
        SDL_Scancode key;  // Right reaches the first button, Left the last
        uint16_t answer;
    };
    for (const Case& c : {Case{QLGeoPoint2D(0, 0), SDL_SCANCODE_RIGHT, 0},
                          Case{QLGeoPoint2D(100, 100), SDL_SCANCODE_LEFT, 1}}) {
        SCOPED_TRACE(c.answer);
        // A centre of (0, 0) does not mean the corner but asks for the default place, which is
        // (512, 359) on this screen.
        const QLGeoPoint2D expected = c.centre == QLGeoPoint2D(0, 0) ? QLGeoPoint2D(512, 359) : c.centre;
        const int left = static_cast<int>(expected.x) - 100, top = static_cast<int>(expected.y) - 50;
        mFrame = 0;
        std::vector<SDL_Event> keys = Tap(c.key);
        for (SDL_Event e : Tap(SDL_SCANCODE_RETURN)) keys.push_back(e);
        // The keys wait until the third frame because a screen empties the event queue as it
        // opens, and earlier keys would be lost.
        Script({{}, {}, keys});
        mInspect = [&](size_t frame) {
            if (frame != 0) return;
            // Checks two opposite corners inside the box and the pixels just outside it; the box
            // covers left to left + 199 and top to top + 99.
            EXPECT_EQ(ScreenPixel(left, top), kBoxColour);
            EXPECT_EQ(ScreenPixel(left + 199, top + 99), kBoxColour);
            EXPECT_NE(ScreenPixel(left - 1, top), kBoxColour);
            EXPECT_NE(ScreenPixel(left, top + 100), kBoxColour);
        };
        EXPECT_EQ(RunModal(
                      [&] {
                          return mMenu->DisplayConfirmationBox(L"Sure", ConfirmationBoxStyleYesNo, nullptr, c.centre,
                                                               nullptr);
                      },
                      20),
                  c.answer);
        EXPECT_EQ(ScreenPixel(left, top), 0x1234) << "the screen under the box comes back";
        EXPECT_GE(mFrame, 3u);
    }
}

TEST_F(MenuScreenTest, ClosingTheWindowAnswersTheSafeChoice) {
    Script({{}, {QuitEvent()}});
    QLInputKeyboardState keys;
    // Marked as pressed beforehand so that the clearing can be seen afterwards.
    keys[28] = 1;
    EXPECT_EQ(RunModal(
                  [&] {
                      return mMenu->DisplayConfirmationBox(L"Delete?", ConfirmationBoxStyleYesNo, nullptr,
                                                           QLGeoPoint2D(0, 0), &keys);
                  },
                  20),
              1);
    EXPECT_EQ(keys[28], 0) << "the caller's keyboard state is cleared";
}

// ---------------------------------------------------------------- main menu

// Why a level did not load: shown in the message box when the main menu
// comes up, once; its one button closes it and the menu goes on.
TEST_F(MenuScreenTest, APendingMessageShowsInABoxBeforeTheMainMenu) {
    mManager.SwitchScreen(1024, 768);
    mManager.Fill(0, nullptr, 0x1234, 0);
    mMenu->mwstrPendingMessage = L"Unable to locate state file";
    // The message picture is 300 x 120 around the default centre (512, 359), so its corner pixels
    // are (362, 299) and (661, 418), the two tested below.
    const QLGeoBoundingBox2D box(512 - 150, 359 - 60, 512 + 150, 359 + 60);
    std::vector<SDL_Event> answer = Tap(SDL_SCANCODE_RIGHT);
    for (SDL_Event e : Tap(SDL_SCANCODE_RETURN)) answer.push_back(e);
    // The box is looked for in frames 0 to 3, answered in frame 4 and checked as gone in frame 9;
    // the quit event in frame 10 then ends the main menu.
    Script({{}, {}, {}, {}, answer, {}, {}, {}, {}, {}, {QuitEvent()}});
    bool boxShown = false, textShown = false, boxGone = false;
    mInspect = [&](size_t frame) {
        if (frame < 4 && !boxShown &&
            ScreenPixel(362, 299) == kMessageBoxColour && ScreenPixel(661, 418) == kMessageBoxColour) {
            boxShown = true;
            textShown = ScreenHas(box, kEntriesColour);
        }
        if (frame == 9) boxGone = !ScreenHas(box, kMessageBoxColour);
    };
    EXPECT_FALSE(RunMainMenu());
    EXPECT_TRUE(boxShown);
    EXPECT_TRUE(textShown);
    EXPECT_TRUE(boxGone) << "the button closed the box";
    EXPECT_TRUE(mMenu->mwstrPendingMessage.empty());
    zarsdlfw_quit = 0;
}

// A save's title too long for the message box is cut after a whole word
// where it has one before the box's edge, without the spaces and marks
// that stood before the next word; a title of one word too wide loses
// letters, never ending on a mark. Block letters 8 pixels wide and 41 high
// leave the box's text area (248 x 81) one line of 31 letters: 20 for the
// title and its ellipsis in the sentence below.
TEST_F(MenuScreenTest, AMessageCutsALongTitleAfterAWholeWordWithoutAMarkBeforeTheEllipsis) {
    std::u16string letters;
    for (char16_t c = u' '; c <= u'~'; ++c) letters += c;
    ASSERT_NO_FATAL_FAILURE(WriteBlockFonts(letters + u"\u00e0\u00e9\u2026", 41, 8, {{"entries_1", kEntriesColour}}));
    // The sentence adds 11 letters to the title: two quotation marks and the nine of " is lost.".
    // From a line of 31 that leaves 20, or 19 letters and the ellipsis for a title that is cut.
    const KRMenu::Composer sentence = [](const std::vector<std::wstring>& names) {
        return L"\"" + names[0] + L"\" is lost.";
    };
    struct Case {
        const wchar_t* title;
        const wchar_t* shown;
    };
    // The first 19 letters of the second title are "Behind the grain st", so it falls back to
    // "Behind the grain". In the last one that would leave a lone "A", so the long second word is
    // cut by letters instead. A comma at the cut is dropped, which makes "Grainstoreofthefar" 18
    // letters long.
    for (const Case& c : {
             Case{L"By the gate", L"By the gate"},
             Case{L"Behind the grain store at noon", L"Behind the grain\u2026"},
             Case{L"Au bord de l'eau, le soir", L"Au bord de l'eau\u2026"},
             Case{L"Cach\u00e9 au nord \u00e0 l'ouest", L"Cach\u00e9 au nord \u00e0\u2026"},
             Case{L"Grainstoreofthefarmyardwest", L"Grainstoreofthefarm\u2026"},
             Case{L"Grainstoreofthefar,myard", L"Grainstoreofthefar\u2026"},
             Case{L"A Verylongsecondwordofthetitle", L"A Verylongsecondwor\u2026"},
         }) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.title)));
        EXPECT_EQ(mMenu->FitMessage(sentence, {c.title}), sentence({c.shown}));
    }
}

TEST_F(MenuScreenTest, TheMainMenuEndsWithPlayOrQuit) {
    ActiveProfile(640, 480);
    struct Case {
        std::vector<SDL_Event> events;
        bool result;
    };
    // With no button focused yet, Down reaches the first one, Play, and Up wraps to the last,
    // Quit; Return then presses it.
    std::vector<SDL_Event> play = Tap(SDL_SCANCODE_DOWN), quit = Tap(SDL_SCANCODE_UP);
    for (SDL_Event e : Tap(SDL_SCANCODE_RETURN)) play.push_back(e), quit.push_back(e);
    for (const Case& c : {Case{play, true}, Case{quit, false}, Case{{QuitEvent()}, false}}) {
        mFrame = 0;
        Script({{}, {}, c.events});
        EXPECT_EQ(RunMainMenu(), c.result);
        EXPECT_GE(mFrame, 3u);
        // The quit flag is global, so it is cleared before the next case runs its own menu.
        zarsdlfw_quit = 0;
    }
}

TEST_F(MenuScreenTest, TheMainMenuLaysOutForTheProfilesScreenAndShowsItsSummary) {
    mManager.SwitchScreen(1024, 768);
    KRPlayerProfile* profile = ActiveProfile(1024, 768);
    profile->mulCurrentLevel = 1;
    // A click on the first button where the column starts at 1024 x 768.
    QLThreadedInput::mpointPosition = QLGeoPoint2D(665, 450);
    // Press and release come in separate frames, so the menu sees the button held before it is let
    // go. The point (665, 450) lies in the first button's box, 659 to 812 by 443 to 469.
    Script({{}, {}, {ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT)}, {ButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT)}});
    bool summary = false, background = false;
    mInspect = [&](size_t frame) {
        if (frame != 2) return;
        // This is the summary area (60, 175) to (400, 400) of the 640 x 480 layout, moved by 192
        // and 144.
        summary = ScreenHas(QLGeoBoundingBox2D(252, 319, 592, 544), kEntriesColour);
        background = ScreenPixel(4, 384) == kBackgroundColour;
    };
    EXPECT_TRUE(RunMainMenu());
    EXPECT_TRUE(summary);
    EXPECT_TRUE(background);
}

TEST_F(MenuScreenTest, WithoutAnActiveProfileTheMainMenuKeepsTheScreenAndShowsNoSummary) {
    // Starts as true, so the test fails if frame 2 is never inspected.
    bool summary = true;
    mInspect = [&](size_t frame) {
        if (frame != 2) return;
        summary = ScreenHas(QLGeoBoundingBox2D(60, 175, 400, 400), kEntriesColour);
        EXPECT_EQ(ScreenPixel(4, 240), kBackgroundColour);
    };
    Script({{}, {}, {QuitEvent()}});
    EXPECT_FALSE(RunMainMenu());
    EXPECT_FALSE(summary);
    EXPECT_EQ(mManager.musScreenWidth, 640);
}

TEST_F(MenuScreenTest, TheDemoDisablesMoviesAndCredits) {
    ActiveProfile(640, 480);
    vardello_boot_mode = 2;
    // Buttons 1 to 3 in design space; 640 x 480 has no offset.
    auto button = [](int i) { return QLGeoBoundingBox2D(467, 299 + 35.0f * i, 620, 325 + 35.0f * i); };
    std::vector<bool> disabled;
    mInspect = [&](size_t frame) {
        if (frame != 4) return;
        // The disabled font's colour inside a button's box shows its state. The buttons are 35
        // pixels apart, so number 2 starts at 299 + 70 = 369. If frame 4 never came, the list
        // would stay empty and the comparison would fail.
        for (int i : {1, 2, 3}) disabled.push_back(ScreenHas(button(i), kFontColours[0]));
    };
    // Down from the second button skips to quit.
    std::vector<SDL_Event> keys;
    // Three Downs go to Play, Players and then Quit, since the disabled Movies and Credits are
    // passed over. Without the skipping the third would stop on Movies.
    for (int i = 0; i < 3; ++i)
        for (SDL_Event e : Tap(SDL_SCANCODE_DOWN)) keys.push_back(e);
    for (SDL_Event e : Tap(SDL_SCANCODE_RETURN)) keys.push_back(e);
    Script({{}, {}, {}, {}, {}, keys});
    EXPECT_FALSE(RunMainMenu());
    EXPECT_EQ(disabled, (std::vector<bool>{false, true, true}));
}

}  // namespace

namespace {

TEST_F(MenuScreenTest, ANewResolutionFromThePlayerMenuRebuildsTheMainMenu) {
    mManager.SwitchScreen(1024, 640);
    KRPlayerProfile* profile = ActiveProfile(1024, 640);
    // Two Downs and Return open the second button, Players; one Down and Return then choose the
    // first entry of the player menu.
    std::vector<SDL_Event> players = Tap(SDL_SCANCODE_DOWN), choose = Tap(SDL_SCANCODE_DOWN);
    for (SDL_Event e : Tap(SDL_SCANCODE_DOWN)) players.push_back(e);
    for (SDL_Event e : Tap(SDL_SCANCODE_RETURN)) players.push_back(e), choose.push_back(e);
    std::vector<SDL_Event> quit = Tap(SDL_SCANCODE_UP);
    for (SDL_Event e : Tap(SDL_SCANCODE_RETURN)) quit.push_back(e);

    // Each step waits a few frames into its screen, so that its keys come
    // after the screen has emptied the queue.
    enum { MainMenu, PlayerMenu, Rebuilt, Done } phase = MainMenu;
    int framesInPhase = 0;
    bool firstButtonAtNewPlace = false;
    // The frame number is ignored: how many frames each screen takes to appear is not fixed, so
    // the steps follow what is visible instead of a script.
    mInspect = [&](size_t) {
        // The main menu's picture fills the left edge at mid-height, so this pixel tells it from
        // the player menu. The height is read each time because it changes during the test.
        const bool mainMenuUp = ScreenPixel(4, mManager.musScreenHeight / 2) == kBackgroundColour;
        // Pushes the keys and moves to the next phase with its frame count at zero, so the wait
        // starts again for each screen.
        auto go = [&](auto next, const std::vector<SDL_Event>& events) {
            PushEvents(events);
            phase = next;
            framesInPhase = 0;
        };
        ++framesInPhase;
        if (phase == MainMenu && mainMenuUp && framesInPhase >= 4) {
            go(PlayerMenu, players);
        } else if (phase == PlayerMenu && !mainMenuUp && framesInPhase >= 4) {
            // The profile is changed directly while the player menu is open; choosing the entry
            // afterwards is what must bring the new size to the screen and rebuild the main menu.
            profile->mGraphicConfig.SetScreenResolution(QLGeoVector2D(1024, 768));
            go(Rebuilt, choose);
        } else if (phase == Rebuilt && mainMenuUp && mManager.musScreenHeight == 768 && framesInPhase >= 6) {
            // Not where the 1024 x 640 offset would put it.
            firstButtonAtNewPlace = ScreenHas(QLGeoBoundingBox2D(659, 443, 812, 469), kFontColours[1]) &&
                                    !ScreenHas(QLGeoBoundingBox2D(659, 379, 812, 405), kFontColours[1]);
            go(Done, quit);
        }
    };
    EXPECT_FALSE(RunMainMenu(30));
    // A false result alone could come from an early end; reaching Done proves that the quit keys
    // were sent from the rebuilt menu.
    EXPECT_EQ(phase, Done);
    EXPECT_EQ(mManager.GetWidth(1), 1024);
    EXPECT_EQ(mManager.GetHeight(1), 768);
    EXPECT_TRUE(firstButtonAtNewPlace);
}

}  // namespace
