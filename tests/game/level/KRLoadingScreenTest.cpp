// The loading screen: the sand reveal on synthetic surfaces, the height
// field from a sand picture, loading pictures of other sizes than the
// screen, and a whole load from "Data\Interface\Loading.pak".
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CampaignTestSupport.h"
#include "game/level/KRLoadingScreen.h"
#include "PictureSixteenWriter.h"
#include "engine/QLFile.h"
#include "SlideShowWriter.h"

namespace {

// The two ends of a 16-bit 5-6-5 pixel: all five red bits and all five blue bits. Neither touches
// green, so a mix of them is easy to compute.
constexpr uint16_t kRed = 0xF800;
constexpr uint16_t kBlue = 0x001F;

// Tests use the screen in two ways. Some call Prepare and fill in surfaces and the global
// gpHeightField by hand to call RenderSand or a single reading step; others write a file with
// Pictures and go through Initialize, Refresh and Close.
class LoadingScreenTest : public ScreenFolderTest {
protected:
    void TearDown() override {
        // Closed before the base class tears down, because the screen's surfaces belong to
        // mManager. Closing also lets go of the height field that tests allocate with new[].
        mScreen.Close();
        ScreenFolderTest::TearDown();
    }

    // A loading screen on the test's 640 x 480 screen without a file.
    void Prepare() {
        mScreen.mpManager = &mManager;
        mScreen.mulWidth = 640;
        mScreen.mulHeight = 480;
    }

    uint32_t Solid(uint16_t colour) {
        const uint32_t surface = mManager.CreateSurface(640, 480, 16);
        QLDrawViewport view;
        // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot stand in a
        // function that returns one.
        EXPECT_TRUE(mManager.GetSurfaceViewport(surface, view, QLDrawManager::kLockWrite));
        // Fills the surface as one run, which takes its rows to lie without gaps at 640 pixels
        // each.
        std::fill(view.mpPixels, view.mpPixels + 640 * 480, colour);
        mManager.ReleaseSurfaceViewport(view);
        return surface;
    }

    // Pictures written back to back and opened as the screen reads them.
    void Pictures(const std::vector<PictureSixteenWriter>& pictures) {
        SlideShowWriter file;
        for (const PictureSixteenWriter& picture : pictures) ASSERT_TRUE(file.Add(picture));
        // The tests open this file as Data\Interface\Loading.pak, so they count on both spellings
        // reaching the same file.
        Put("data/interface/loading.pak", file.Build());
    }

    std::vector<uint16_t> Surface(uint32_t surface) {
        QLDrawViewport view;
        EXPECT_TRUE(mManager.GetSurfaceViewport(surface, view, QLDrawManager::kLockRead));
        // Copied out while the surface is locked, since the viewport's pixels may not be used
        // after its release.
        std::vector<uint16_t> pixels(view.mpPixels, view.mpPixels + size_t{view.musWidth} * view.musHeight);
        mManager.ReleaseSurfaceViewport(view);
        return pixels;
    }

    KRLoadingScreen mScreen;
};

// The level is 256 times the square of the share still to load: 50 of 100 gives 256 * 0.25 = 64,
// and 75 of 100 gives 16. Progress outside the range is held to 0 or 256. A total of 0 or less
// gives 0, the whole second picture, without a division.
TEST(SandLevel, TheRevealRunsWithTheSquareOfWhatIsLeft) {
    const struct {
        float progress, total;
        uint32_t level;
    } cases[] = {
        {0, 100, 256}, {50, 100, 64}, {100, 100, 0}, {75, 100, 16},
        {150, 100, 0},  // a loader that adds too much
        {-5, 100, 256},
        {0, 0, 0},  // nothing to load
        {3, 0, 0},   {0, -1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KRLoadingScreen::SandLevel(c.progress, c.total), c.level) << c.progress << " of " << c.total;
}

// The level is a threshold in the sand: heights well below it show the first picture, heights well
// above it the second, with a narrow mixed band between. At level 64 heights up to 60 are red,
// those from 69 on blue, and 61 to 68 mixed.
TEST_F(LoadingScreenTest, TheSandRevealsTheSecondPictureByHeight) {
    Prepare();
    mScreen.mulSurfaceFirst = Solid(kRed);
    mScreen.mulSurfaceSecond = Solid(kBlue);
    // Heights 0 to 255 along each row.
    gpHeightField = new uint8_t[640 * 480];
    // The first 256 columns of a row hold the heights 0 to 255, so the loop below can use the
    // height as the column.
    for (size_t i = 0; i < 640 * 480; ++i) gpHeightField[i] = static_cast<uint8_t>(i % 640 % 256);

    for (uint32_t level : {256u, 64u, 0u}) {
        SCOPED_TRACE(level);
        // Green is in neither picture, so a pixel that RenderSand leaves out can't pass for red or
        // blue.
        mManager.Fill(0, nullptr, 0x07E0, 0);
        mScreen.RenderSand(level);
        const std::vector<uint16_t> screen = Screen();
        // Held to what a byte can store. At level 0 this makes height 0 still count as the first
        // picture; at level 256 the mixed band ends at 255.
        const int lo = std::max<int>(static_cast<int>(level) - 4, 0);
        const int hi = std::min<int>(static_cast<int>(level) + 4, 255);
        for (int h = 0; h < 256; ++h) {
            const uint16_t pixel = screen[size_t{640} * 7 + static_cast<size_t>(h)];
            if (h <= lo) {
                ASSERT_EQ(pixel, kRed) << "height " << h;
            } else if (h > hi) {
                ASSERT_EQ(pixel, kBlue) << "height " << h;
            } else {
                // Red 248 and blue 248 mixed by 128 -/+ 32 per step of height.
                const int shift = h - static_cast<int>(level);
                // At the level itself both weights are 128, so red and blue become 248 * 128 >> 8
                // = 124 each. Four steps higher red has weight 0 and blue 256, which is the pure
                // second picture.
                const int red = (248 * (128 - 32 * shift)) >> 8;
                const int blue = (248 * (128 + 32 * shift)) >> 8;
                ASSERT_EQ(pixel, (red >> 3) << 11 | (blue >> 3)) << "height " << h;
            }
        }
        EXPECT_EQ(screen[size_t{640} * 479 + 300], screen[size_t{640} * 7 + 300]) << "every row alike";
    }
}

// The reveal of two scattered pictures over a scattered sand, at several
// levels and both depths, hashed: the values were taken from the reveal's
// first form, which widened and packed every pixel.
TEST_F(LoadingScreenTest, TheRevealOfScatteredPicturesKeepsItsPixels) {
    Prepare();
    uint32_t seed = 12345;
    auto next = [&seed] {
        // An own generator gives the same pixels on each platform, which the fixed hashes need;
        // unsigned overflow wraps by definition. The shift drops the low bits, which repeat
        // quickly in a generator of this kind.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    auto scattered = [&] {
        const uint32_t surface = mManager.CreateSurface(640, 480, 16);
        QLDrawViewport view;
        EXPECT_TRUE(mManager.GetSurfaceViewport(surface, view, QLDrawManager::kLockWrite));
        for (size_t i = 0; i < size_t{640} * 480; ++i) view.mpPixels[i] = static_cast<uint16_t>(next());
        mManager.ReleaseSurfaceViewport(view);
        return surface;
    };
    // The first picture, the second and the sand draw from one stream of numbers, so changing the
    // order of these steps changes each hash below.
    mScreen.mulSurfaceFirst = scattered();
    mScreen.mulSurfaceSecond = scattered();
    gpHeightField = new uint8_t[640 * 480];
    for (size_t i = 0; i < 640 * 480; ++i) gpHeightField[i] = static_cast<uint8_t>(next());

    std::string hashes;
    for (uint16_t depth : {16, 15}) {
        // The same surfaces are now taken as pixels of the other depth; nothing is created again.
        mManager.musDepth = depth;
        for (uint32_t level : {256u, 200u, 128u, 37u, 3u, 0u}) {
            mManager.Fill(0, nullptr, 0x07E0, 0);
            mScreen.RenderSand(level);
            uint64_t hash = 1469598103934665603ull;
            // Xor and then multiply makes the order of the pixels count as well as their values.
            // The 64-bit product wraps.
            for (uint16_t pixel : Screen()) hash = (hash ^ pixel) * 1099511628211ull;
            hashes += std::to_string(hash % 1000000007ull) + " ";
        }
    }
    mManager.musDepth = 16;
    // Six hashes for depth 16 and then six for depth 15, each in the order of the levels above.
    EXPECT_EQ(hashes, "648880286 899105232 905001989 736028160 81218278 347597039 828067913 985864905 383615575 "
                      "502563446 928434114 327641265 ");
}

// A load refreshes the reveal again and again: one drawn after others, at
// levels going down and back up, and after a picture or the sand changed
// in place, shows what a screen that never drew one shows.
TEST_F(LoadingScreenTest, ARevealAfterOthersShowsWhatAFirstOneShows) {
    Prepare();
    uint32_t seed = 777;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<uint16_t>(seed >> 12);
    };
    auto scatter = [&](uint32_t surface) {
        QLDrawViewport view;
        EXPECT_TRUE(mManager.GetSurfaceViewport(surface, view, QLDrawManager::kLockWrite));
        for (size_t i = 0; i < size_t{640} * 480; ++i) view.mpPixels[i] = next();
        mManager.ReleaseSurfaceViewport(view);
    };
    // Solid serves just to create the surfaces here; scatter then overwrites them.
    mScreen.mulSurfaceFirst = Solid(kRed);
    mScreen.mulSurfaceSecond = Solid(kBlue);
    scatter(mScreen.mulSurfaceFirst);
    scatter(mScreen.mulSurfaceSecond);
    gpHeightField = new uint8_t[640 * 480];
    for (size_t i = 0; i < 640 * 480; ++i) gpHeightField[i] = static_cast<uint8_t>(next());

    // The screen is wiped before each reveal, so a screen that redraws just what changed since its
    // last reveal would leave green behind.
    const auto drawn = [this](KRLoadingScreen& screen, uint32_t level) {
        mManager.Fill(0, nullptr, 0x07E0, 0);
        screen.RenderSand(level);
        return Screen();
    };
    // The reference: a new screen with no earlier reveal, working on the same two surfaces and the
    // same global sand. It borrows them and is not closed, because the later comparisons still
    // need them.
    const auto afresh = [&](uint32_t level) {
        KRLoadingScreen fresh;
        fresh.mpManager = &mManager;
        fresh.mulWidth = 640;
        fresh.mulHeight = 480;
        fresh.mulSurfaceFirst = mScreen.mulSurfaceFirst;
        fresh.mulSurfaceSecond = mScreen.mulSurfaceSecond;
        return drawn(fresh, level);
    };
    // Small steps and large ones, the same level twice, a step back up, the mixed band at both
    // ends, and a return to the start.
    for (uint32_t level : {256u, 250u, 249u, 130u, 130u, 131u, 200u, 7u, 3u, 0u, 5u, 256u}) {
        SCOPED_TRACE(level);
        const std::vector<uint16_t> seen = drawn(mScreen, level);
        ASSERT_EQ(seen, afresh(level));
    }
    // The first picture, then the sand, changed where they are.
    mScreen.RenderSand(100);
    // The surface number and the level stay the same, so the change shows in the pixels alone. A
    // reveal kept from before must not be shown again.
    scatter(mScreen.mulSurfaceFirst);
    ASSERT_EQ(drawn(mScreen, 100), afresh(100)) << "a picture changed";
    // Changes each height it touches, since no whole number equals 255 minus itself. Two of three
    // heights stay as they were, so a check of a few places could miss the change.
    for (size_t i = 0; i < 640 * 480; i += 3) gpHeightField[i] = static_cast<uint8_t>(255 - gpHeightField[i]);
    ASSERT_EQ(drawn(mScreen, 100), afresh(100)) << "the sand changed";
    ASSERT_EQ(drawn(mScreen, 90), afresh(90));
}

TEST_F(LoadingScreenTest, NothingIsDrawnWhenAPictureIsMissing) {
    Prepare();
    mScreen.mulSurfaceFirst = KRLoadingScreen::kNoSurface;
    mScreen.mulSurfaceSecond = Solid(kBlue);
    // The parentheses set the heights to 0. Height 0 shows the first picture even at level 0, so
    // each pixel here would need the missing one.
    gpHeightField = new uint8_t[640 * 480]();
    mManager.Fill(0, nullptr, 0x07E0, 0);
    LogCapture log;
    mScreen.RenderSand(0);
    EXPECT_EQ(Screen().at(0), 0x07E0);
}

// The ramp runs from grey 40 to 199, so reaching 0 and about 255 proves the stretching. The
// uniform picture has no range to stretch by, and its heights become 0 instead of being divided by
// nothing.
TEST_F(LoadingScreenTest, TheSandPictureIsStretchedToTheFullRangeAndAUniformOneGivesZeros) {
    Prepare();
    PictureSixteenWriter ramp(640, 480);
    for (uint16_t y = 0; y < 480; ++y)
        for (uint16_t x = 0; x < 640; ++x)
            ramp.Set(x, y, PictureSixteenWriter::Rgb565(static_cast<uint8_t>(x / 4 + 40), static_cast<uint8_t>(x / 4 + 40),
                                                        static_cast<uint8_t>(x / 4 + 40)));
    PictureSixteenWriter uniform(640, 480);
    std::fill(uniform.Pixels().begin(), uniform.Pixels().end(), PictureSixteenWriter::Rgb565(200, 180, 90));
    Pictures({ramp, uniform});

    QLFile file("Data\\Interface\\Loading.pak", QLFile::kRead);
    mScreen.GenerateSand(file);
    ASSERT_NE(gpHeightField, nullptr);
    EXPECT_EQ(gpHeightField[0], 0);
    // One step is left for rounding, as the greys lose their low bits in a 16-bit pixel.
    EXPECT_GE(gpHeightField[639], 254);
    EXPECT_LT(gpHeightField[320], gpHeightField[480]);
    EXPECT_EQ(gpHeightField[640 * 479 + 639], gpHeightField[639]);

    // The file stands after the first picture, so this call reads the uniform one. The heights it
    // makes take the place of the ramp's.
    mScreen.GenerateSand(file);
    for (size_t i = 0; i < 640 * 480; ++i) ASSERT_EQ(gpHeightField[i], 0) << i;
    EXPECT_EQ(mManager.mmapSurfaces.size(), 2u) << "the sand surfaces were deleted";
}

TEST_F(LoadingScreenTest, PicturesOfOtherSizesAreCutAroundTheirCentreOrLeftOut) {
    Prepare();
    // A picture whose pixels give their own position.
    auto positional = [](uint16_t width, uint16_t height) {
        PictureSixteenWriter picture(width, height);
        for (uint16_t y = 0; y < height; ++y)
            for (uint16_t x = 0; x < width; ++x) picture.Set(x, y, static_cast<uint16_t>((y & 0x3F) << 10 | (x & 0x3FF)));
        return picture;
    };
    // Each call below reads the next picture, so the calls must keep this order.
    Pictures({positional(700, 500), positional(700, 400), positional(600, 500), positional(640, 480),
              positional(100, 100)});
    QLFile file("Data\\Interface\\Loading.pak", QLFile::kRead);

    // Larger both ways: the corner of the cut is ((701 - 640) / 2, (501 - 480) / 2).
    const uint32_t both = mScreen.CreateSurfaceForPicture(file);
    EXPECT_EQ(Surface(both).at(0), 10 << 10 | 30);
    // The last pixel comes from column 30 + 639 = 669 and row 10 + 479 = 489, of which the low six
    // bits are 41.
    EXPECT_EQ(Surface(both).at(640 * 479 + 639), (489 & 0x3F) << 10 | 669);
    // Larger one way and smaller the other: nothing read outside the picture,
    // and like any picture that does not fill the screen, left out.
    for (int i = 0; i < 2; ++i) {
        // 700 x 400 is too low and 600 x 500 too narrow. Both still get a surface, which stays
        // black, so the caller has a valid number to draw.
        const uint32_t one = mScreen.CreateSurfaceForPicture(file);
        ASSERT_NE(one, KRLoadingScreen::kNoSurface);
        EXPECT_EQ(Surface(one), std::vector<uint16_t>(640 * 480, 0));
    }
    const uint32_t same = mScreen.CreateSurfaceForPicture(file);
    EXPECT_EQ(Surface(same).at(640 * 2 + 5), 2 << 10 | 5);
    const uint32_t smaller = mScreen.CreateSurfaceForPicture(file);
    EXPECT_EQ(Surface(smaller), std::vector<uint16_t>(640 * 480, 0));

    LogCapture log;
    // The sixth call finds no picture left. Unlike a picture of the wrong size, a failed read
    // gives no surface and is logged.
    EXPECT_EQ(mScreen.CreateSurfaceForPicture(file), KRLoadingScreen::kNoSurface);
    EXPECT_EQ(log.Count("Unable to load picture from pak file"), 1u);
}

TEST_F(LoadingScreenTest, ALoadShowsTheFirstPictureAndEndsOnTheSecond) {
    PictureSixteenWriter first(640, 480), second(640, 480), sand(640, 480);
    std::fill(first.Pixels().begin(), first.Pixels().end(), kRed);
    std::fill(second.Pixels().begin(), second.Pixels().end(), kBlue);
    for (uint16_t y = 0; y < 480; ++y)
        for (uint16_t x = 0; x < 640; ++x) {
            // Greys from 0 at the left edge to 255 at the right, so the column decides when a
            // pixel changes over. Column 300 has a grey of 119, between the two ends.
            const uint8_t grey = static_cast<uint8_t>(x * 255 / 639);
            sand.Set(x, y, PictureSixteenWriter::Rgb565(grey, grey, grey));
        }
    Pictures({first, second, sand});

    ASSERT_EQ(mScreen.Initialize(10.0f), 1);
    ASSERT_NE(gpHeightField, nullptr);
    ASSERT_EQ(mScreen.Refresh(), 1);
    std::vector<uint16_t> screen = Screen();
    EXPECT_EQ(screen.at(640 * 200), kRed) << "at the start only the first picture shows";
    EXPECT_EQ(screen.at(640 * 200 + 300), kRed);

    // The total given to Initialize is 10, so this is the end of the load, level 0.
    mScreen.mfProgress = 10.0f;
    ASSERT_EQ(mScreen.Refresh(), 1);
    screen = Screen();
    EXPECT_EQ(screen.at(640 * 200 + 300), kBlue) << "at the end the second picture shows";
    // The left column has height 0, which keeps the first picture even at level 0.
    EXPECT_EQ(screen.at(640 * 200), kRed) << "but for the lowest sand";

    mScreen.mfTotal = 0.0f;
    ASSERT_EQ(mScreen.Refresh(), 1) << "a load of no weight";
    EXPECT_EQ(Screen().at(640 * 200 + 300), kBlue);

    const size_t surfaces = mManager.mmapSurfaces.size();
    ASSERT_EQ(mScreen.Close(), 1);
    EXPECT_EQ(gpHeightField, nullptr);
    // The two pictures' surfaces go. The sand's surface is not among them, since it was deleted
    // once its heights were made.
    EXPECT_EQ(mManager.mmapSurfaces.size(), surfaces - 2);
}

// What one load made: both pictures' surfaces, the sand and the surface
// numbers it spent.
struct LoadResult {
    std::vector<uint16_t> first, second;
    std::vector<uint8_t> sand;
    uint32_t firstNumber = 0, numbersSpent = 0;
};

// Goes through whole loads on one mScreen. What it decoded stays in mpDecoded after Close, which
// lets a later load be compared with the first; resetting mpDecoded forces a new decoding.
class LoadingScreenKeptTest : public LoadingScreenTest {
protected:
    static PictureSixteenWriter Patterned(uint16_t width, uint16_t height, int seed) {
        PictureSixteenWriter picture(width, height);
        for (uint16_t y = 0; y < height; ++y)
            for (uint16_t x = 0; x < width; ++x)
                picture.Set(x, y, static_cast<uint16_t>((x * 7 + y * 13 + seed) * 2654435761u >> 16));
        return picture;
    }

    LoadResult Load() {
        LoadResult result;
        const uint32_t next = mManager.mulNextSurface;
        EXPECT_EQ(mScreen.Initialize(4.0f), 1);
        result.firstNumber = mScreen.mulSurfaceFirst;
        // Counts the surface numbers handed out during Initialize, including those of surfaces
        // already deleted again.
        result.numbersSpent = mManager.mulNextSurface - next;
        result.first = Surface(mScreen.mulSurfaceFirst);
        result.second = Surface(mScreen.mulSurfaceSecond);
        // Copied before Close, which lets go of the sand and both pictures. Without a height field
        // the vector stays empty, which differs from a field of zeros.
        if (gpHeightField != nullptr) result.sand.assign(gpHeightField, gpHeightField + 640 * 480);
        mScreen.Close();
        return result;
    }
};

TEST_F(LoadingScreenKeptTest, ALaterLoadOfTheSameFileShowsWhatTheFirstDecoded) {
    // The second picture does not fill the screen: its surface stays black.
    Pictures({Patterned(640, 480, 1), Patterned(320, 240, 2), Patterned(640, 480, 3)});
    const LoadResult decoded = Load();
    ASSERT_NE(mScreen.mpDecoded, nullptr) << "all three pictures read: kept";
    // The address identifies the decoded set: if it is the same after another load, nothing was
    // decoded in its place.
    const auto* kept = mScreen.mpDecoded.get();
    EXPECT_EQ(decoded.second, std::vector<uint16_t>(640 * 480, 0));

    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        const LoadResult again = Load();
        EXPECT_EQ(mScreen.mpDecoded.get(), kept) << "the kept pictures were taken, not decoded again";
        EXPECT_TRUE(again.first == decoded.first);
        EXPECT_TRUE(again.second == decoded.second);
        EXPECT_TRUE(again.sand == decoded.sand);
        // Taking the kept pictures must spend as many surface numbers as decoding them, the sand's
        // passing surface included. Otherwise the surfaces created after a later load would get
        // other numbers than after the first.
        EXPECT_EQ(again.numbersSpent, decoded.numbersSpent) << "the level's surfaces are numbered alike";
        // If a load spends 3 numbers, the next two start 3 and 6 above the first.
        EXPECT_EQ(again.firstNumber, decoded.firstNumber + (load + 1) * decoded.numbersSpent);
    }
    // The reveal drawn from them.
    ASSERT_EQ(mScreen.Initialize(4.0f), 1);
    // 2 of 4 is half the load, level 64, where both pictures and the mixed band are in view.
    mScreen.mfProgress = 2.0f;
    mScreen.Refresh();
    const std::vector<uint16_t> kept2 = Screen();
    mScreen.Close();
    // Forces the next Initialize to read the file again, so the reveal from kept pictures is
    // compared with one from decoded ones.
    mScreen.mpDecoded.reset();
    ASSERT_EQ(mScreen.Initialize(4.0f), 1);
    mScreen.mfProgress = 2.0f;
    mScreen.Refresh();
    EXPECT_TRUE(Screen() == kept2);
}

TEST_F(LoadingScreenKeptTest, OtherBytesOrAnotherScreenAreDecodedAfresh) {
    Pictures({Patterned(640, 480, 1), Patterned(640, 480, 2), Patterned(640, 480, 3)});
    const LoadResult before = Load();
    // Same sizes, other pixels.
    Pictures({Patterned(640, 480, 4), Patterned(640, 480, 2), Patterned(640, 480, 5)});
    const LoadResult changed = Load();
    EXPECT_FALSE(changed.first == before.first);
    EXPECT_TRUE(changed.second == before.second);
    // The reference for the changed file: decoded with nothing kept, so it can't be the earlier
    // file's pictures.
    mScreen.mpDecoded.reset();
    const LoadResult fresh = Load();
    EXPECT_TRUE(changed.first == fresh.first);
    EXPECT_TRUE(changed.sand == fresh.sand);

    // A screen of another size cuts the pictures otherwise.
    ASSERT_EQ(mManager.SwitchScreen(320, 240), 1);
    const uint32_t next = mManager.mulNextSurface;
    ASSERT_EQ(mScreen.Initialize(4.0f), 1);
    EXPECT_EQ(mManager.GetWidth(mScreen.mulSurfaceFirst), 320);
    // The cut is centred: (640 - 320) / 2 = 160 columns and (480 - 240) / 2 = 120 rows into the
    // picture with seed 4.
    EXPECT_EQ(Surface(mScreen.mulSurfaceFirst).at(0), Patterned(640, 480, 4).Pixels().at(size_t{640} * 120 + 160));
    // One number for each picture and one for the sand.
    EXPECT_EQ(mManager.mulNextSurface - next, 3u);
    mScreen.Close();
}

TEST_F(LoadingScreenKeptTest, ADamagedFileIsReportedAtEveryLoad) {
    SlideShowWriter file;
    ASSERT_TRUE(file.Add(Patterned(640, 480, 1)));
    ASSERT_TRUE(file.Add(Patterned(640, 480, 2)));
    Bytes bytes = file.Build();
    // The third picture is missing.
    Put("data/interface/loading.pak", bytes);
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        LogCapture log;
        const LoadResult result = Load();
        EXPECT_EQ(log.Count("Unable to load picture from pak file"), 1u);
        // A set with a picture missing is not kept, so the next load reads the file again and
        // reports the error again.
        EXPECT_EQ(mScreen.mpDecoded, nullptr);
        // The sand is there but flat: a height field of zeros, not a missing one.
        EXPECT_EQ(result.sand, std::vector<uint8_t>(640 * 480, 0));
    }
}

// A missing file does not stop the load: Initialize and Refresh still return 1. Refresh paints the
// screen black instead of leaving the green drawn before it.
TEST_F(LoadingScreenTest, WithoutItsPicturesTheScreenStaysBlack) {
    LogCapture log;
    ASSERT_EQ(mScreen.Initialize(1.0f), 1);
    EXPECT_EQ(log.Count("Loading.pak"), 1u);
    mManager.Fill(0, nullptr, 0x07E0, 0);
    ASSERT_EQ(mScreen.Refresh(), 1);
    EXPECT_EQ(Screen().at(640 * 240 + 320), 0);
}

}  // namespace
