// The software cursor on a real draw manager: what it saves and draws for
// each effect kind, its frame, pulse and scope sequences, and the effect
// routines' pixel arithmetic. Needs a display.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>

#include "DrawTestSupport.h"
#include "engine/QLFile.h"
#include "engine/QLResourceManager.h"
#include "ui/input/QLThreadedInput.h"
#include "ui/input/QLUIClock.h"

namespace {

// Colours are RGB565: five bits of red, six of green, five of blue. Red is 31 << 11, and the grey
// is 16, 32, 16, about half of each channel.
constexpr uint16_t kRed = 0xF800;
constexpr uint16_t kBlue = 0x001F;  // also the shadow colour 31
constexpr uint16_t kWhite = 0xFFFF;
constexpr uint16_t kGrey = 0x8410;

// The time the cursor code sees, in milliseconds. It moves only when a test changes it, so
// animation steps do not depend on how fast the test runs.
uint32_t gNow = 0;
uint32_t FakeClock() { return gNow; }

// Drives the cursor through its static state with a real draw manager, a private resource manager
// and the fake clock. Surface 1 is the screen the tests read back, filled grey so that drawn and
// untouched pixels can be told apart.
class CursorTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        gNow = 1000;
        QLUIClock::SetSource(FakeClock);
        // The resource manager is made before the input object, and TearDown() destroys them in
        // the opposite order, so the cursor's resources are there for as long as the input object
        // is.
        mResources.emplace();
        mInput.emplace();
        QLThreadedInput::AttachToDisplay(0);
        ASSERT_TRUE(mInput->Run());
        mManager.Fill(1, nullptr, kGrey, 0);
    }
    void TearDown() override {
        mInput.reset();
        mResources.reset();
        // Takes the fake clock out again, so that later tests do not run on a time that stands
        // still.
        QLUIClock::SetSource(nullptr);
        DrawTest::TearDown();
    }

    // A cursor resource of the given frames, as a resource file makes it.
    void AddCursor(uint32_t id, uint16_t kind, std::vector<uint32_t> frames, float hotX = 0, float hotY = 0,
                   uint16_t frameLength = 4) {
        QLArray<uint32_t> set;
        for (uint32_t frame : frames) set.InsertLast(frame);
        // A cursor is two entries under the same id: the list of its frame surfaces and the record
        // with hot spot, effect kind and frame length. Both are needed for a usable cursor.
        mResources->mmapSurfaces[id] = set;
        QLResourceMouseEntry entry;
        entry.mpointHotSpot = {hotX, hotY};
        entry.muwFlags = kind;
        entry.muwFrameLength = frameLength;
        mResources->mmapMouse[id] = entry;
    }
    // Selects a cursor of one w x h frame of `colour` and puts the pointer
    // at (x, y).
    uint32_t UseCursor(uint16_t kind, uint16_t w, uint16_t h, uint16_t colour, float x, float y) {
        const uint32_t frame = Solid(w, h, colour);
        // The id follows from the kind, 101 for kind 1 and so on, so cursors of different kinds do
        // not replace one another and a test can find the entry again.
        AddCursor(100 + kind, kind, {frame});
        QLThreadedInput::SetCursor(static_cast<unsigned short>(100 + kind), true);
        QLThreadedInput::mpointPosition = QLGeoPoint2D(x, y);
        return frame;
    }
    uint16_t ScreenAt(const std::vector<uint16_t>& screen, int x, int y) {
        // The screen is read back as one run of 640-pixel rows, so (x, y) is at y * 640 + x.
        return screen[static_cast<size_t>(y) * 640 + static_cast<size_t>(x)];
    }

    std::optional<QLResourceManager> mResources;
    std::optional<QLThreadedInput> mInput;
};

TEST_F(CursorTest, PlainCursorSavesTheBackgroundAndDrawsTheFrame) {
    const uint32_t frame = Solid(10, 10, kRed);
    AddCursor(110, 1, {frame}, 2, 3);
    QLThreadedInput::SetCursor(110, true);
    // The hot spot is the point of the picture that sits on the pointer. With the pointer at (100,
    // 100) the picture starts at (98, 97) and its last pixel is (107, 106), which the corner
    // checks below straddle.
    EXPECT_EQ(QLThreadedInput::mvectorHotSpot, QLGeoVector2D(2, 3));
    QLThreadedInput::mpointPosition = QLGeoPoint2D(100, 100);
    ASSERT_TRUE(QLThreadedInput::Refresh(false));

    const std::vector<uint16_t> screen = Read(1);
    EXPECT_EQ(ScreenAt(screen, 98, 97), kRed);
    EXPECT_EQ(ScreenAt(screen, 107, 106), kRed);
    EXPECT_EQ(ScreenAt(screen, 97, 97), kGrey);
    EXPECT_EQ(ScreenAt(screen, 108, 106), kGrey);
    EXPECT_EQ(QLThreadedInput::mpointScreenPositionSaved, QLGeoPoint2D(98, 97));
    // The saved box is in the save buffer's own coordinates and starts at zero; where it belongs
    // on the screen is held apart in mpointScreenPositionSaved.
    EXPECT_EQ(QLThreadedInput::mboxSaved.GetMax(), QLGeoPoint2D(10, 10));
    // Grey in the buffer shows that the background was saved before the red frame was drawn over
    // it; in the other order it would hold the cursor itself.
    EXPECT_EQ(Pixel(QLThreadedInput::mulSaveBuffer, 0, 0), kGrey);
    EXPECT_EQ(Pixel(QLThreadedInput::mulSaveBuffer, 9, 9), kGrey);
}

TEST_F(CursorTest, EdgeOfTheScreenTrimsBothBoxes) {
    UseCursor(1, 10, 10, kRed, 636, 100);
    ASSERT_TRUE(QLThreadedInput::Refresh(false));
    EXPECT_EQ(QLThreadedInput::mpointScreenPositionSaved, QLGeoPoint2D(636, 100));
    EXPECT_EQ(QLThreadedInput::mboxSaved.GetMin(), QLGeoPoint2D(0, 0));
    // The picture would cover columns 636 to 645, but the screen ends at 639, so four columns are
    // left. The height of 10 is not affected.
    EXPECT_EQ(QLThreadedInput::mboxSaved.GetMax(), QLGeoPoint2D(4, 10));
    EXPECT_EQ(Pixel(1, 639, 105), kRed);
}

TEST_F(CursorTest, NothingIsDrawnWithoutPictureOrWithTheMouseOff) {
    QLThreadedInput::SetCursor(999, true);  // no such resource
    EXPECT_FALSE(QLThreadedInput::Refresh(false));

    UseCursor(1, 10, 10, kRed, 100, 100);
    // Gives the selected cursor a second frame and a frame length of 0, so that any time passed is
    // enough for a step. Frame 0 after the refresh can then only come from the disabled mouse.
    AddCursor(101, 1, {mResources->mmapSurfaces[101][0], Solid(10, 10, kBlue)}, 0, 0, 0);
    QLThreadedInput::SetMouseEnabled(false);
    gNow += 1000;
    // A disabled mouse counts as success although nothing is drawn, unlike the missing cursor
    // above, which makes Refresh() return false.
    EXPECT_TRUE(QLThreadedInput::Refresh(false));
    EXPECT_EQ(Pixel(1, 100, 100), kGrey);
    EXPECT_EQ(QLThreadedInput::muwCurrentFrame, 0) << "the animation does not step either";
    QLThreadedInput::SetMouseEnabled(true);
    EXPECT_TRUE(QLThreadedInput::Refresh(false));
    EXPECT_EQ(QLThreadedInput::muwCurrentFrame, 1);
}

TEST_F(CursorTest, FramesAdvanceByTimeAndByProgression) {
    std::vector<uint32_t> frames;
    for (int i = 0; i < 8; ++i) frames.push_back(Solid(4, 4, static_cast<uint16_t>(i + 1)));
    AddCursor(120, 1, frames, 0, 0, 4);  // 100 ms a frame
    QLThreadedInput::SetCursor(120, true);
    // A step needs more than the frame time: at exactly 100 ms the frame stays, and one
    // millisecond later it changes.
    gNow += 100;
    QLThreadedInput::Refresh(false);
    EXPECT_EQ(QLThreadedInput::muwCurrentFrame, 0);
    gNow += 1;
    QLThreadedInput::Refresh(false);
    EXPECT_EQ(QLThreadedInput::muwCurrentFrame, 1);
    // The animation stands at frame 1, so seven more steps lead through frame 7 and round to 0.
    // CalculateFrame() steps without drawing.
    for (int i = 0; i < 7; ++i) {
        gNow += 101;
        QLThreadedInput::CalculateFrame();
    }
    EXPECT_EQ(QLThreadedInput::muwCurrentFrame, 0) << "back to the first after the eighth";

    // Progression is a percentage of the way to the last frame: 100 gives index 7, and 50 gives 3,
    // half of 7 rounded down. Values below 0 are held at the first frame.
    QLThreadedInput::SetProgression(100);
    EXPECT_EQ(QLThreadedInput::muwCurrentFrame, 7);
    QLThreadedInput::SetProgression(50);
    EXPECT_EQ(QLThreadedInput::muwCurrentFrame, 3);
    QLThreadedInput::SetProgression(-20);
    EXPECT_EQ(QLThreadedInput::muwCurrentFrame, 0);

    // Selecting the same cursor again changes only the flag.
    QLThreadedInput::SetProgression(50);
    // The second argument says whether the cursor animates by itself. With false the frame set by
    // progression stays, even after a full second.
    QLThreadedInput::SetCursor(120, false);
    EXPECT_EQ(QLThreadedInput::muwCurrentFrame, 3);
    EXPECT_FALSE(QLThreadedInput::mbSelfIncrement);
    gNow += 1000;
    QLThreadedInput::Refresh(false);
    EXPECT_EQ(QLThreadedInput::muwCurrentFrame, 3);
}

// The cursors ask the resource manager that is there now: one made after
// the first is gone is the one read, never the gone one.
TEST_F(CursorTest, TheCursorsAskTheResourceManagerThatIsThere) {
    AddCursor(130, 1, {Solid(4, 4, 1), Solid(4, 4, 2)});
    QLThreadedInput::SetCursor(130, true);
    QLThreadedInput::SetProgression(100);
    EXPECT_EQ(QLThreadedInput::muwCurrentFrame, 1);
    mResources.reset();
    mResources.emplace();
    // The same id now has four frames, so full progression must give 3. A result of 1 would mean
    // the two-frame list of the destroyed manager was still in use.
    AddCursor(130, 1, {Solid(4, 4, 1), Solid(4, 4, 2), Solid(4, 4, 3), Solid(4, 4, 4)});
    QLThreadedInput::SetProgression(100);
    EXPECT_EQ(QLThreadedInput::muwCurrentFrame, 3);
}

TEST_F(CursorTest, ShadowPulsesTenAStep) {
    UseCursor(2, 10, 10, kBlue, 100, 100);
    std::vector<uint16_t> values;
    for (int i = 0; i < 25; ++i) {
        QLThreadedInput::Refresh(false);
        values.push_back(QLThreadedInput::muwValue);
    }
    // The value rises by 10 per refresh, so it reaches 100 on the tenth, is back at 0 on the
    // twentieth and stands at 50 on the twenty-fifth. The direction flag is true while it rises.
    EXPECT_EQ(values[9], 100);
    EXPECT_EQ(values[19], 0);
    EXPECT_EQ(values[24], 50);
    EXPECT_TRUE(QLThreadedInput::mbDirection);
}

// The frame's pure blue pixels are its shadow: black at half opacity, or in
// pulse mode the pulse colour; its colour-key pixels are not drawn.
TEST_F(CursorTest, ShadowAndPulseDrawing) {
    const uint32_t frame = Solid(6, 2, kRed);
    // Three-pixel groups of a plain colour, the shadow blue and the colour key 0x07C0, so one row
    // shows the three treatments side by side.
    Write(frame, {kRed, kBlue, 0x07C0, kRed, kBlue, 0x07C0, kRed, kBlue, 0x07C0, kRed, kBlue, 0x07C0});
    AddCursor(130, 2, {frame});
    QLThreadedInput::SetCursor(130, true);
    QLThreadedInput::mpointPosition = QLGeoPoint2D(200, 200);
    mManager.Fill(1, nullptr, kWhite, 0);
    QLThreadedInput::Refresh(false);
    std::vector<uint16_t> screen = Read(1);
    EXPECT_EQ(ScreenAt(screen, 200, 200), kRed);
    // Half of white is 15, 31, 15 once the 31, 63, 31 of its channels are cut to whole numbers;
    // the tolerance of 1 allows for the blend rounding differently.
    EXPECT_TRUE(Near565(ScreenAt(screen, 201, 200), 15, 31, 15, 1)) << "a shadow over white at 50 %";
    EXPECT_EQ(ScreenAt(screen, 202, 200), kWhite);

    QLThreadedInput::mbPulseMode = true;
    QLThreadedInput::muwValue = 100;
    // The first refresh left the cursor on the screen, so the white has to be restored, or the
    // shadow and key pixels would be judged against the old drawing.
    mManager.Fill(1, nullptr, kWhite, 0);
    QLThreadedInput::Refresh(false);
    screen = Read(1);
    EXPECT_EQ(ScreenAt(screen, 201, 201), 0xFF93);
    EXPECT_EQ(ScreenAt(screen, 200, 201), kRed);
    EXPECT_EQ(ScreenAt(screen, 202, 201), kWhite);
}

TEST_F(CursorTest, ChangeShadowIntoPulse) {
    struct Case {
        unsigned short value;
        uint16_t colour;
    };
    // The pulse colour scales with the value and stops growing at 100, so 150 gives the same
    // result. At full strength the channels are 31, 60, 19; at 50 they are 15, 30, 9, which is
    // 0x7BC9.
    for (const Case& c : {Case{100, 0xFF93}, Case{150, 0xFF93}, Case{0, 0x0000}, Case{50, 0x7BC9}}) {
        SCOPED_TRACE(c.value);
        const uint32_t surface = Solid(4, 1, kBlue);
        Write(surface, {kBlue, kRed, kBlue, kBlue});
        // The box ends before the fourth pixel, which is blue as well and must keep its colour,
        // while red inside the box shows that only the shadow colour is replaced.
        ASSERT_TRUE(QLThreadedInput::ChangeShadowIntoPulse(surface, QLGeoBoundingBox2D(0, 0, 3, 1), c.value));
        EXPECT_EQ(Read(surface), (std::vector<uint16_t>{c.colour, kRed, c.colour, kBlue}));
    }
    EXPECT_FALSE(QLThreadedInput::ChangeShadowIntoPulse(9999, QLGeoBoundingBox2D(0, 0, 3, 1), 100));
}

TEST_F(CursorTest, SniperBlurNeedsAKernel) {
    UseCursor(3, 10, 10, kWhite, 100, 100);
    // Without a kernel the refresh still succeeds and saves the background; only the drawing is
    // left out.
    EXPECT_TRUE(QLThreadedInput::Refresh(false));
    EXPECT_EQ(Pixel(1, 100, 100), kGrey) << "nothing drawn";
    EXPECT_EQ(Pixel(QLThreadedInput::mulSaveBuffer, 5, 5), kGrey) << "the background is still saved";

    static unsigned short kernel[5] = {1, 2, 4, 2, 1};
    QLThreadedInput::mpBlurVector = kernel;
    EXPECT_TRUE(QLThreadedInput::Refresh(false));
    // Blurred grey under a white frame, well inside: the frame brightens it.
    EXPECT_NE(Pixel(1, 105, 105), kGrey);
    // The work surfaces are cleared afterwards.
    EXPECT_EQ(Pixel(QLThreadedInput::mulWorkingSurface2, 5, 5), 0);
}

TEST_F(CursorTest, BlurAveragesWithWideSums) {
    // A uniform picture stays itself however large the weights: sums in
    // 16 bits wrapped for these.
    const uint16_t colour = (31 << 11) | (62 << 5) | 31;
    // Red alone adds up to 5 x 1000 x 31 = 155000, well past the 65535 that 16 bits hold. Green is
    // 62 and not 63 because the filters drop its lowest bit, and 63 would not come back unchanged.
    unsigned short heavy[5] = {1000, 1000, 1000, 1000, 1000};
    const uint32_t src = Solid(12, 12, colour);
    // Starts black, which makes the unwritten border both checkable and a known quantity for the
    // rows that take it in.
    const uint32_t dst = Solid(12, 12, 0);
    ASSERT_TRUE(QLThreadedInput::BlitBlur(src, QLGeoBoundingBox2D(0, 0, 12, 12), dst, QLGeoBoundingBox2D(0, 0, 12, 12),
                                          0, heavy));
    // The last inner row keeps the horizontal pass's result.
    EXPECT_EQ(Pixel(dst, 2, 9), colour);
    EXPECT_EQ(Pixel(dst, 9, 9), colour);
    // The vertical pass runs in place from the top, so the first inner row
    // takes in the two black border rows above it: 3 x 31 / 5.
    EXPECT_EQ(Pixel(dst, 2, 2), (18 << 11) | (37 << 5) | 18);
    EXPECT_EQ(Pixel(dst, 1, 5), 0) << "the two-pixel border is not written";

    // A kernel summing to zero has no average: nothing is drawn.
    unsigned short zero[5] = {0, 0, 0, 0, 0};
    // The red surface has to stay red: both the combined blur and the single pass must refuse a
    // zero sum before they write, as they would otherwise divide by zero.
    const uint32_t untouched = Solid(12, 12, kRed);
    EXPECT_FALSE(QLThreadedInput::BlitBlur(src, QLGeoBoundingBox2D(0, 0, 12, 12), untouched,
                                           QLGeoBoundingBox2D(0, 0, 12, 12), 0, zero));
    EXPECT_FALSE(QLThreadedInput::BlitFilterX(src, QLGeoBoundingBox2D(0, 0, 12, 12), untouched,
                                              QLGeoBoundingBox2D(0, 0, 12, 12), 0, zero));
    EXPECT_EQ(Pixel(untouched, 5, 5), kRed);
}

TEST_F(CursorTest, FiltersSpreadOneDirectionEach) {
    // One red column at x = 4 of an otherwise black picture.
    std::vector<uint16_t> pixels(10 * 6, 0);
    // The lone column makes the direction visible: a horizontal filter widens it, a vertical one
    // only averages it with itself.
    for (int y = 0; y < 6; ++y) pixels[static_cast<size_t>(y) * 10 + 4] = 31 << 11;
    const uint32_t src = Solid(10, 6, 0);
    Write(src, pixels);
    unsigned short kernel[5] = {1, 1, 1, 1, 1};  // red 31 spreads as 6 over five columns
    const QLGeoBoundingBox2D box(0, 0, 10, 6);

    // Blue occurs neither in the source nor in the result, so a blue pixel afterwards is one the
    // filter did not write.
    const uint32_t across = Solid(10, 6, kBlue);
    ASSERT_TRUE(QLThreadedInput::BlitFilterX(src, box, across, box, 0, kernel));
    EXPECT_EQ(Pixel(across, 2, 0), 6 << 11);
    // Rows 0 and 5 are filtered too: the horizontal pass leaves out columns at the sides but no
    // rows at the top or bottom. The vertical pass below does the reverse and skips row 1.
    EXPECT_EQ(Pixel(across, 6, 5), 6 << 11);
    EXPECT_EQ(Pixel(across, 7, 3), 0);
    EXPECT_EQ(Pixel(across, 1, 3), kBlue) << "two columns each side are left alone";

    const uint32_t down = Solid(10, 6, kBlue);
    ASSERT_TRUE(QLThreadedInput::BlitFilterY(src, box, down, box, 0, kernel));
    EXPECT_EQ(Pixel(down, 4, 2), 31 << 11) << "a column filtered along itself";
    EXPECT_EQ(Pixel(down, 3, 2), 0);
    EXPECT_EQ(Pixel(down, 4, 1), kBlue);
}

TEST_F(CursorTest, BlindAndDouble) {
    const uint32_t frame = Solid(3, 1, 0);
    Write(frame, {0x0000, (31 << 11) | (63 << 5) | 31, (8 << 11) | (16 << 5) | 8});
    const uint32_t dst = Solid(3, 1, 0);
    // Green has six bits here and the effect works on five, so 8 and 16 count as 4 and 8. The last
    // pixel then gives 8 * 8 >> 2 = 16 for red and 8 * 8 >> 1 = 32 for green.
    Write(dst, {kWhite, (4 << 11) | (8 << 5) | 4, (8 << 11) | (16 << 5) | 8});
    ASSERT_TRUE(QLThreadedInput::BlitBlind(frame, QLGeoBoundingBox2D(0, 0, 3, 1), dst, QLGeoBoundingBox2D(0, 0, 3, 1), 0));
    // Dark frame pixels turn green; others multiply: R = 31 * 4 >> 2,
    // G = (31 * 4) >> 1 of the five-bit greens, B as R; then 8 * 8 >> 2.
    EXPECT_EQ(Read(dst), (std::vector<uint16_t>{0x07C0, static_cast<uint16_t>((31 << 11) | (62 << 5) | 31),
                                                static_cast<uint16_t>((16 << 11) | (32 << 5) | 16)}));

    const uint32_t small = Solid(2, 2, 0);
    Write(small, {1, 2, 3, 4});
    // Doubling 2 x 2 pixels fills 4 x 4 of the target. The fifth column stays blue, which shows
    // that the source sets the extent and not the larger target box.
    const uint32_t big = Solid(5, 5, kBlue);
    ASSERT_TRUE(QLThreadedInput::BlitDouble(small, QLGeoBoundingBox2D(0, 0, 2, 2), big, QLGeoBoundingBox2D(0, 0, 5, 5)));
    const std::vector<uint16_t> out = Read(big);
    EXPECT_EQ(std::vector<uint16_t>(out.begin(), out.begin() + 5), (std::vector<uint16_t>{1, 1, 2, 2, kBlue}));
    EXPECT_EQ(std::vector<uint16_t>(out.begin() + 15, out.begin() + 20), (std::vector<uint16_t>{3, 3, 4, 4, kBlue}));
}

// After a movement the scope blurs (level 6); once still it climbs to 11,
// turns and falls, one step every third refresh.
TEST_F(CursorTest, ScopeComesIntoFocus) {
    UseCursor(4, 20, 20, kRed, 100, 100);
    QLThreadedInput::mfDistanceSniper = 1000.0f;
    // Ten pixels are enough to count as a movement, so the refresh puts the blur at level 6, where
    // the sequence below starts.
    QLThreadedInput::mpointPosition = QLGeoPoint2D(110, 100);
    QLThreadedInput::Refresh(false);
    EXPECT_EQ(QLThreadedInput::mulFilter, 6u);
    EXPECT_FALSE(QLThreadedInput::IsSniperFocussed());

    std::vector<uint32_t> levels;
    // Three refreshes for each level from 6 up to 11 and down to 1 make 48; the last four show
    // that the scope then rests at 0, the focused level.
    for (int i = 1; i <= 52; ++i) {
        QLThreadedInput::Refresh(false);
        levels.push_back(QLThreadedInput::mulFilter);
    }
    const uint32_t expected[] = {6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10, 10, 11, 11, 11, 10, 10, 10, 9, 9, 9, 8, 8,
                                 8, 7, 7, 7, 6, 6, 6, 5, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 1, 1, 1, 0, 0, 0, 0};
    EXPECT_EQ(levels, std::vector<uint32_t>(std::begin(expected), std::end(expected)));

    // A small movement keeps the focus; a larger one loses it.
    QLThreadedInput::mpointPosition = QLGeoPoint2D(113, 97);
    QLThreadedInput::Refresh(false);
    // Three pixels on both axes do not disturb the focus; the four further pixels to the right
    // that follow do.
    EXPECT_TRUE(QLThreadedInput::IsSniperFocussed());
    QLThreadedInput::mpointPosition = QLGeoPoint2D(117, 97);
    QLThreadedInput::Refresh(false);
    EXPECT_FALSE(QLThreadedInput::IsSniperFocussed());

    // Far targets stop at level 2: never focused.
    QLThreadedInput::mfDistanceSniper = 500000.0f;
    // More refreshes than the 48 the near target needed to reach 0, so level 2 is where the scope
    // settles and not a point on its way.
    for (int i = 0; i < 80; ++i) QLThreadedInput::Refresh(false);
    EXPECT_EQ(QLThreadedInput::mulFilter, 2u);
    EXPECT_FALSE(QLThreadedInput::IsSniperFocussed());
}

// Pictures larger than the 50 x 50 work surfaces are drawn up to that size
// by every effect, never past the surfaces.
TEST_F(CursorTest, LargePicturesAreCutToTheWorkSurfaces) {
    // Static: the input keeps the pointer past this test.
    static unsigned short kernel[5] = {1, 2, 4, 2, 1};
    QLThreadedInput::mpBlurVector = kernel;
    for (uint16_t kind : {1, 2, 3, 4}) {
        SCOPED_TRACE(kind);
        // Wipes what the previous kind drew, so a changed pixel outside the work size can only
        // come from the present one.
        mManager.Fill(1, nullptr, kGrey, 0);
        UseCursor(kind, 80, 70, kWhite, 0, 0);
        ASSERT_TRUE(QLThreadedInput::Refresh(false));
        EXPECT_EQ(QLThreadedInput::mboxSaved.GetMax(), QLGeoPoint2D(50, 50));
        // Column 50 is the first beyond the 50 columns drawn, and the next check does the same for
        // row 50. The frame is 80 x 70, so both pixels would be covered if it were not cut.
        EXPECT_EQ(Pixel(1, 50, 10), kGrey);
        EXPECT_EQ(Pixel(1, 10, 50), kGrey);
    }
}

TEST_F(CursorTest, MenuCursorRestoresTheBackground) {
    std::vector<uint16_t> background(640 * 480);
    // Neighbouring pixels and rows differ, so a background put back one pixel off would not
    // compare equal; the value simply wraps at 16 bits.
    for (size_t i = 0; i < background.size(); ++i) background[i] = static_cast<uint16_t>(i * 7);
    Write(1, background);
    UseCursor(1, 16, 16, kRed, 300, 200);

    ASSERT_TRUE(mInput->PushMouseBackground());
    EXPECT_EQ(Pixel(1, 305, 205), kRed);
    // The pop has to use the position stored with the push. Restoring at the pointer's new place
    // would leave the cursor on the screen and damage another spot.
    QLThreadedInput::mpointPosition = QLGeoPoint2D(320, 210);  // the pointer moves on
    EXPECT_TRUE(mInput->PopMouseBackground());
    EXPECT_EQ(Read(1), background);

    // At the screen's corner only the visible part is saved and restored.
    QLThreadedInput::mpointPosition = QLGeoPoint2D(632, 476);
    ASSERT_TRUE(mInput->PushMouseBackground());
    EXPECT_EQ(Pixel(1, 639, 479), kRed);
    EXPECT_TRUE(mInput->PopMouseBackground());
    EXPECT_EQ(Read(1), background);

    mInput->ClearBackgroundStack();
    EXPECT_FALSE(mInput->PopMouseBackground());
}

TEST_F(CursorTest, JerkyModeShakesThroughTheQueue) {
    QLThreadedInput::SetClippingBox(QLGeoBoundingBox2D(0, 0, 640, 480));
    QLThreadedInput::mpointPosition = QLGeoPoint2D(100, 100);
    // Empties the queue so that the counts below are those of the shake alone.
    QLThreadedInput::CleanUpInputs();
    QLThreadedInput::ApplyJerky();
    EXPECT_EQ(QLThreadedInput::GetNumberOfInputs(), 0) << "not in jerky mode";

    QLThreadedInput::mbJerkyMode = true;
    float x = 100, y = 100;
    int records = 0;
    for (unsigned seed = 1; seed < 200; ++seed) {
        // The same draws the shake makes: offset, then sign, per axis.
        std::srand(seed);
        int expected[2];
        for (int& offset : expected) {
            // The division turns a draw into a small whole offset: a draw of 20000 gives 40000 /
            // 32767 = 1, and one of 10000 gives 0. The sign is drawn even for an offset of 0,
            // which keeps the sequence in step with the shake.
            offset = (2 * vardrand()) / 32767;
            if (vardrand() % 2 == 0) offset = -offset;
        }
        // Seeding again with the same number makes ApplyJerky() see the draws just used for the
        // expectation.
        std::srand(seed);
        QLThreadedInput::ApplyJerky();
        x += static_cast<float>(expected[0]);
        y += static_cast<float>(expected[1]);
        // An axis that moves queues one record and an axis with offset 0 queues none, so a call
        // adds between zero and two.
        records += (expected[0] != 0) + (expected[1] != 0);
    }
    EXPECT_EQ(QLThreadedInput::mpointPosition, QLGeoPoint2D(x, y));
    EXPECT_EQ(QLThreadedInput::GetNumberOfInputs(), records);

    // Far enough outside that the shake cannot bring the pointer back in, so the result depends on
    // the clipping alone: 0 on the left, and 479, the last row inside a box ending at 480.
    QLThreadedInput::mpointPosition = QLGeoPoint2D(-5, 900);
    QLThreadedInput::ApplyJerky();
    EXPECT_EQ(QLThreadedInput::mpointPosition, QLGeoPoint2D(0, 479));
}

TEST_F(CursorTest, DisplayAndClipping) {
    EXPECT_EQ(QLThreadedInput::mboxClipping.GetMax(), QLGeoPoint2D(640, 480));
    EXPECT_EQ(QLThreadedInput::mpHardwareSupport, &mManager);
    QLThreadedInput::Create(QLGeoPoint2D(700, -3), QLGeoVector2D(1, 2));
    EXPECT_EQ(QLThreadedInput::mvectorHotSpot, QLGeoVector2D(1, 2));
    // Create() takes the position as given; the clipping happens here. The maximum of the box is
    // exclusive, so x 700 becomes 639.
    QLThreadedInput::CalculatePosition();
    EXPECT_EQ(QLThreadedInput::mpointPosition, QLGeoPoint2D(639, 0));
    // A new box takes effect at once, without a call to CalculatePosition(): 639 becomes 199 and 0
    // becomes 100.
    QLThreadedInput::SetClippingBox(QLGeoBoundingBox2D(100, 100, 200, 200));
    EXPECT_EQ(QLThreadedInput::mpointPosition, QLGeoPoint2D(199, 100));
    QLThreadedInput::SetInstantRefreshMode(false);
    EXPECT_FALSE(QLThreadedInput::mbInstantRefresh);
    EXPECT_NE(QLThreadedInput::mulAlternateBuffer, 0u);
    EXPECT_EQ(mManager.GetWidth(QLThreadedInput::mulAlternateBuffer), 100);
}

TEST_F(CursorTest, ScenarioFilesAreCheckedLineByLine) {
    namespace fs = std::filesystem;
    const fs::path previous = fs::current_path();
    // The random number in the name keeps test runs at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("vardello-scenario-" + std::to_string(std::random_device()()));
    fs::create_directories(folder);
    fs::current_path(folder);
    QLFile::AddAlternatePath("");
    std::ofstream("good.txt") << "move 10 20\nclick\tleft\n";
    // Both commands lack an argument that the good file has: the second coordinate and the button.
    std::ofstream("bad.txt") << "move 10\nclick\n";
    std::string good = "good.txt", bad = "bad.txt", absent = "absent.txt";
    EXPECT_TRUE(QLThreadedInput::LoadScenarioFile(good));
    EXPECT_EQ(QLThreadedInput::mlistScenario.Count(), 2);
    EXPECT_FALSE(QLThreadedInput::LoadScenarioFile(bad));
    EXPECT_FALSE(QLThreadedInput::LoadScenarioFile(absent));
    QLStroke stroke;
    EXPECT_EQ(QLThreadedInput::TranslateScenarioCommand({"a", "b"}, stroke), 0);
    EXPECT_EQ(QLThreadedInput::PlayScenario(), 0);
    QLFile::mvectorAlternatePath.clear();
    // The working directory is left before it is deleted, since some systems refuse to remove a
    // directory in use.
    fs::current_path(previous);
    fs::remove_all(folder);
}

TEST(QLThreadedInputCursor, AccumulateColour) {
    unsigned short r = 1, g = 2, b = 3;
    // The channel times its weight is added to what is already there, hence the starting values 1,
    // 2 and 3. Green 63 loses its lowest bit and counts as 62, so it adds 2 x 62 = 124.
    QLThreadedInput::AccumulateColor16(r, g, b, (31 << 11) | (63 << 5) | 7, 2);
    EXPECT_EQ(r, 1 + 62);
    EXPECT_EQ(g, 2 + 2 * 62);
    EXPECT_EQ(b, 3 + 14);
    r = g = b = 0;
    // In the 15-bit form green has five bits and is taken as it is: 7 x 3 = 21.
    QLThreadedInput::AccumulateColor15(r, g, b, (31 << 10) | (7 << 5) | 1, 3);
    EXPECT_EQ(r, 93);
    EXPECT_EQ(g, 21);
    EXPECT_EQ(b, 3);
    EXPECT_EQ(gpFilters[0][2], 15);
    EXPECT_EQ(gpFilters[11][0], 6);
}

}  // namespace
