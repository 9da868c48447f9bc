// The level view drawn frame by frame on a block-coloured level picture:
// the scroll states, the zoom transition with its edge clamp and pointer
// shift, the even view point at half zoom, lightning, the storm frame and
// the rain, the listening point, the multi-selection rectangle and the
// text panels; the element pass (ground effects first, the beacon at its
// depth, selection marks, shot traces) and the wide snapshot.
// Needs a display.
#include "game/level/KREngine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../../ui/FontTestSupport.h"
#include "../../ui/WidgetTestSupport.h"
#include "LogCapture.h"
#include "PlacedCharacter.h"
#include "PlacedElement.h"
#include "TestElement.h"
#include "spatial/GridTestSupport.h"
#include "engine/QLPictureSixteen.h"
#include "game/actors/KRSequenceElement.h"
#include "game/characters/KRElementActorPC.h"
#include "game/level/KRGraphicConfig.h"
#include "game/level/KRElementActorNPCInterface.h"
#include "game/level/KRElementFXInterface.h"
#include "game/sound/KRPlayerProfileManagerInterface.h"
#include "game/sound/KRSound.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRPatch.h"
#include "game/spatial/KRSectorPatch.h"
#include "game/sprite/KRSprite.h"
#include "ui/fonts/QLFontRenderer.h"

namespace {

using namespace widgets;

constexpr float kBlock = 64.0f;
// 2048 x 1536 is 32 x 24 blocks, so the block numbers fit the bits that BlockColour gives them.
constexpr uint16_t kMapWidth = 2048;
constexpr uint16_t kMapHeight = 1536;
constexpr uint32_t kDialogueTable = 300;
// The picture index is also the index here, so a pixel of rain tells which tile was laid there.
const uint16_t kRainColours[5] = {kRed, kGreen, kBlue, kYellow, kCyan};

// The level picture: one colour per 64 x 64 block, never near white.
uint16_t BlockColour(float x, float y) {
    // Red carries the column and green twice the row, so no two blocks of the map share a colour:
    // (300, 200) is block (4, 3) with red 4 and green 6. Blue is fixed at 10, which keeps every
    // block below NearWhite's limit of 28.
    const int bx = static_cast<int>(x / kBlock), by = static_cast<int>(y / kBlock);
    return static_cast<uint16_t>(((bx & 31) << 11) | (((by * 2) & 63) << 5) | 10);
}

// Near white is enough, since the soft edges of text are not fully white; each channel has to
// reach about nine tenths of its range.
bool NearWhite(uint16_t pixel) { return (pixel >> 11) >= 28 && ((pixel >> 5) & 63) >= 56 && (pixel & 31) >= 28; }

// Draws a level whose picture encodes its own coordinates, so a screen pixel tells which part of
// the map it shows. Tests set mubScrollState as the camera would (1 scroll, 2 full redraw, 3 start
// a zoom, 4 continue it), call Draw, and compare surface 1 with the expected view point and zoom.
// Draw usually leaves state 5, an idle frame.
class KREngineDrawTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        ResourceWriter writer;
        // The selection mark is loaded from this collection; its second picture is the magenta
        // that the selection test counts.
        writer.AddCollection(81, {Plain(20, 20, kWhite), Plain(20, 20, kMagenta)});
        std::vector<PictureSixteenWriter> rain;
        for (uint16_t colour : kRainColours) rain.push_back(Plain(64, 64, colour));
        writer.AddCollection(200, rain);
        // The two messages are looked up by index, so the list needs 153 entries, though the
        // others stay empty.
        std::vector<std::u16string> messages(153);
        messages[151] = u"Game saved";
        messages[152] = u"Game loaded";
        writer.AddStrings(202, messages);
        writer.AddStrings(kDialogueTable, {u"WON", u"LOST", u"SHOT DOWN", u"HINT ONE"});
        ASSERT_TRUE(Attach(writer));
        Bytes font;
        std::string error;
        ASSERT_TRUE(TextFont().Build(font, PictureSixteenWriter::kBzip2, &error)) << error;
        ASSERT_TRUE(WriteFileBytes("hud.fnt", font));
        ASSERT_TRUE(mFont.LoadFromFile("hud.fnt"));
        mRenderer = std::make_unique<QLFontRenderer>(&mFont, 0);
        mSound.emplace(0);
        // The engine comes last, because it is given pointers to the resources, the font renderer
        // and the sound made above.
        MakeEngine();
    }
    // The level's engine on its picture of blocks.
    void MakeEngine() {
        mEngine.emplace(&mManager, &*mSound);
        KREngine& engine = *mEngine;
        engine.mpLevelResources = &*mResources;
        engine.mpHudFontRenderer = mRenderer.get();
        engine.mvMapSize = QLGeoVector2D(kMapWidth, kMapHeight);
        // The test creates the level picture, but the engine lets it go: the mid-zoom test finds
        // the surface count back at its old value once the engine is destroyed.
        engine.mulLevelPictureSurface = mManager.CreateSurface(kMapWidth, kMapHeight, 16);
        std::vector<uint16_t> pixels(static_cast<size_t>(kMapWidth) * kMapHeight);
        for (int y = 0; y < kMapHeight; ++y)
            for (int x = 0; x < kMapWidth; ++x) pixels[static_cast<size_t>(y) * kMapWidth + x] = BlockColour(x, y);
        Write(engine.mulLevelPictureSurface, pixels);
        engine.mpointView = QLGeoPoint2D(300.0f, 200.0f);
        engine.mSelectionMark.LoadFromResource(&*mResources);
    }
    // Asks for a zoom step in or out, as the zoom keys do.
    static void AskZoomStep(KREngine& engine, bool in) {
        if (in) {
            engine.mbZoomInPending = 1;
            ++engine.muwZoomIndex;
        } else {
            engine.mbZoomOutPending = 1;
            --engine.muwZoomIndex;
        }
    }
    // A zoom step in or out, three frames into its run.
    void StartZoomStep(KREngine& engine, bool in) {
        AskZoomStep(engine, in);
        mInput.mCursor = QLGeoPoint2D(320, 220);
        // State 3 starts the transition and state 4 continues it. It has to be set again after
        // each frame because Draw puts the state back to 5.
        engine.mubScrollState = 3;
        for (int frame = 0; frame < 3; ++frame) {
            engine.Draw(mInput);
            engine.mubScrollState = 4;
        }
    }
    void TearDown() override {
        // The engine holds plain pointers to the sound and the renderer, so it is destroyed first.
        mEngine.reset();
        mSound.reset();
        mRenderer.reset();
        WidgetTest::TearDown();
    }

    // How many sampled screen points of the level area do not show the
    // map through this framing; points near a block's edge are skipped.
    int Mismatches(const QLGeoPoint2D& view, float zoom, int* checked = nullptr) {
        const std::vector<uint16_t> screen = Read(1);
        const int width = mManager.GetWidth(1);
        int wrong = 0, count = 0;
        // Steps of 23 and 29 do not divide 64, so the samples fall at changing places within the
        // blocks. Rows stop at 440, since the bottom 40 belong to the display and not to the
        // level.
        for (int sy = 3; sy < 440; sy += 23)
            for (int sx = 3; sx < 640; sx += 29) {
                const float mx = view.x + sx / zoom, my = view.y + sy / zoom;
                const float ix = std::fmod(mx, kBlock), iy = std::fmod(my, kBlock);
                // Within 6 map units of a block's edge, rounding or blending may show the
                // neighbour's colour, so such a sample says nothing about the framing.
                if (ix < 6 || ix > kBlock - 6 || iy < 6 || iy > kBlock - 6) continue;
                ++count;
                const uint16_t want = BlockColour(mx, my);
                if (!Near565(screen[static_cast<size_t>(sy) * width + sx], want >> 11, (want >> 5) & 63, want & 31))
                    ++wrong;
            }
        if (checked != nullptr) *checked = count;
        return wrong;
    }
    void ExpectFraming(const QLGeoPoint2D& view, float zoom, const char* what) {
        int checked = 0;
        EXPECT_EQ(Mismatches(view, zoom, &checked), 0) << what;
        // Guards against an empty proof: without enough samples left after the skipping, zero
        // mismatches would mean nothing.
        EXPECT_GT(checked, 100) << what;
    }
    // Lines on whole coordinates may fall on either side of them.
    bool AroundIs(int x, int y, uint16_t colour) {
        // Looks at the 3 x 3 pixels around the point, so the point has to lie at least one pixel
        // inside the screen.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (Pixel(1, x + dx, y + dy) == colour) return true;
        return false;
    }
    int WhiteIn(int x0, int y0, int x1, int y1) {
        // Counts in a box cut to the screen, with its right and bottom sides left out. Boxes that
        // touch therefore do not count a pixel twice.
        const std::vector<uint16_t> screen = Read(1);
        int white = 0;
        for (int y = std::max(y0, 0); y < std::min(y1, 480); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, 640); ++x) white += NearWhite(screen[y * 640 + x]) ? 1 : 0;
        return white;
    }

    // Frames of a zoom step as the camera leaves them: the start, then
    // the running transition until it ends.
    void RunZoom(bool in, const QLGeoPoint2D& pointer, bool overDisplay) {
        KREngine& engine = *mEngine;
        AskZoomStep(engine, in);
        mInput.mCursor = pointer;
        mInput.mubOverDisplay = overDisplay ? 1 : 0;
        engine.mubScrollState = 3;
        for (int frame = 0; frame < 8; ++frame) {
            EXPECT_FALSE(engine.Draw(mInput));
            // The transition clears mbZoomRunning in the frame that completes it, which ends the
            // loop early; 8 frames are the most it is given.
            if (!engine.mbZoomRunning) return;
            engine.mubScrollState = 4;
        }
    }

    QLFont mFont;
    std::unique_ptr<QLFontRenderer> mRenderer;
    std::optional<KRSound> mSound;
    std::optional<KREngine> mEngine;
    KRrawInput mInput;
    LogCapture mLog;
};

TEST_F(KREngineDrawTest, EachScrollStateDrawsWhatItSays) {
    KREngine& engine = *mEngine;
    EXPECT_FALSE(engine.Draw(mInput)) << "the first frame is a full redraw";
    ExpectFraming(QLGeoPoint2D(300, 200), 1.0f, "first frame");
    EXPECT_EQ(engine.mubScrollState, 5);
    EXPECT_EQ(engine.mbViewValid, 1);
    // The listening point is the middle of the 640 x 440 level area, (320, 220), added to the view
    // point. At zoom 1 no scaling comes in.
    EXPECT_EQ(mSound->mGeometry.mpointListen, QLGeoPoint2D(300 + 320, 200 + 220)) << "the centre of the level area";

    engine.mvScrollStep = QLGeoVector2D(70.7f, -33.2f);
    engine.mubScrollState = 1;
    engine.Draw(mInput);
    // 300 + 70.7 becomes 370. The step of -33.2 is floored to -34, which gives 166 and not the 167
    // that rounding toward zero would give.
    EXPECT_EQ(engine.mpointView, QLGeoPoint2D(370, 166)) << "the step is floored";
    ExpectFraming(engine.mpointView, 1.0f, "scrolled");
    EXPECT_EQ(engine.mpointViewPrevious, engine.mpointView);

    // An idle frame reuses the view surface: a change of the level picture
    // does not show.
    mManager.Fill(engine.mulLevelPictureSurface, nullptr, kWhite, 0);
    engine.Draw(mInput);
    ExpectFraming(engine.mpointView, 1.0f, "idle");
    engine.mubScrollState = 2;
    engine.Draw(mInput);
    EXPECT_GT(WhiteIn(0, 0, 640, 440), 640 * 400) << "a full redraw shows it";

    engine.mubScrollState = 9;
    engine.Draw(mInput);
    EXPECT_EQ(engine.mbViewValid, 0) << "an unknown state draws nothing";
    EXPECT_EQ(engine.mubScrollState, 5);
    engine.Draw(mInput);
    // State 5 alone would reuse the view surface, but an invalid one turns the idle frame into a
    // full redraw.
    EXPECT_EQ(engine.mbViewValid, 1) << "the next frame redraws";
}

TEST_F(KREngineDrawTest, AtHalfZoomTheViewPointStaysEven) {
    KREngine& engine = *mEngine;
    engine.Draw(mInput);
    // The pointer has odd coordinates, so the view point that keeps the map under it would not
    // come out even by itself.
    RunZoom(false, QLGeoPoint2D(117, 93), false);
    EXPECT_EQ(engine.mfZoom, 0.5f);
    EXPECT_EQ(static_cast<int>(engine.mpointView.x) % 2, 0) << engine.mpointView.x;
    EXPECT_EQ(static_cast<int>(engine.mpointView.y) % 2, 0) << engine.mpointView.y;
    // At zoom 0.5 a screen pixel covers two map units. The steps are odd, negative and fractional,
    // so that the evenness has to be restored after each of them.
    for (const QLGeoVector2D& step : {QLGeoVector2D(3, 5), QLGeoVector2D(-7, 1), QLGeoVector2D(9.9f, -3)}) {
        engine.mvScrollStep = step;
        engine.mubScrollState = 1;
        engine.Draw(mInput);
        EXPECT_EQ(static_cast<int>(engine.mpointView.x) % 2, 0) << engine.mpointView.x;
        EXPECT_EQ(static_cast<int>(engine.mpointView.y) % 2, 0) << engine.mpointView.y;
    }
    ExpectFraming(engine.mpointView, 0.5f, "scrolled at half zoom");
}

TEST_F(KREngineDrawTest, AZoomStepKeepsThePointUnderThePointerOrTheCentre) {
    struct Case {
        bool in;
        bool overDisplay;
    };
    const QLGeoPoint2D pointer(120, 90);
    const QLGeoVector2D half(320, 220);
    for (const Case c : {Case{true, false}, Case{true, true}, Case{false, false}, Case{false, true}}) {
        KREngine& engine = *mEngine;
        engine.mfZoom = 1.0f;
        engine.muwZoomIndex = 1;
        engine.mpointView = QLGeoPoint2D(700, 500);
        engine.mubScrollState = 2;
        engine.Draw(mInput);
        // Over the display the pointer is not on the map, so the centre of the level area is held
        // in place instead.
        const QLGeoPoint2D& fixed = c.overDisplay ? QLGeoPoint2D(half.x, half.y) : pointer;
        // The map point to be kept: (700 + 120, 500 + 90) = (820, 590) under the pointer. At zoom
        // 2 that needs a view point near (820 - 60, 590 - 45), at zoom 0.5 one near (820 - 240,
        // 590 - 180).
        const QLGeoPoint2D before(700 + fixed.x, 500 + fixed.y);
        // Counted after a full frame, so that the view surface exists already and a difference can
        // come only from the transition.
        const size_t surfaces = mManager.mmapSurfaces.size();
        RunZoom(c.in, pointer, c.overDisplay);
        const float zoom = c.in ? 2.0f : 0.5f;
        EXPECT_EQ(engine.mfZoom, zoom);
        EXPECT_EQ(engine.mbZoomRunning, 0);
        EXPECT_EQ(engine.mbZoomInPending | engine.mbZoomOutPending, 0);
        EXPECT_EQ(engine.mulZoomSourceSurface | engine.mulZoomFinalSurface, 0u);
        EXPECT_EQ(mManager.mmapSurfaces.size(), surfaces) << "the transition's surface is gone";
        const QLGeoPoint2D after(engine.mpointView.x + fixed.x / zoom, engine.mpointView.y + fixed.y / zoom);
        // Two map units of play cover the rounding and, at half zoom, the even rule.
        EXPECT_NEAR(after.x, before.x, 2.0f) << c.in << c.overDisplay;
        EXPECT_NEAR(after.y, before.y, 2.0f) << c.in << c.overDisplay;
        ExpectFraming(engine.mpointView, zoom, "after the transition");
        engine.Draw(mInput);
        EXPECT_EQ(engine.mbViewValid, 1);
        ExpectFraming(engine.mpointView, zoom, "the frame after");
    }
}

TEST_F(KREngineDrawTest, AZoomOutAtTheMapEdgeIsPulledInsideAndStartsFromTheOldFraming) {
    KREngine& engine = *mEngine;
    engine.mpointView = QLGeoPoint2D(40, 30);
    engine.Draw(mInput);
    engine.mbZoomOutPending = 1;
    engine.muwZoomIndex = 0;
    mInput.mCursor = QLGeoPoint2D(320, 220);
    engine.mubScrollState = 3;
    engine.Draw(mInput);
    EXPECT_EQ(engine.mpointView, QLGeoPoint2D(0, 0)) << "pulled inside the map";
    // Keeping the centre would put the view point at (-280, -190), which lies off the map. The
    // clamp moves it to (0, 0) and records the distance, so the transition can still begin at the
    // old framing.
    EXPECT_EQ(engine.mvZoomClampShift, QLGeoVector2D(40 + 320 - 640, 30 + 220 - 440));
    // The view point already has its new value here, while the screen still shows the old place at
    // the old zoom.
    ExpectFraming(QLGeoPoint2D(40, 30), 1.0f, "the first transition frame");
    for (int frame = 1; frame < 8; ++frame) {
        engine.mubScrollState = 4;
        engine.Draw(mInput);
    }
    EXPECT_EQ(engine.mbZoomRunning, 0);
    ExpectFraming(QLGeoPoint2D(0, 0), 0.5f, "the new framing");
    EXPECT_EQ(engine.mbViewValid, 0) << "the view surface holds elements";
}

// The strip-only redraw after a step of the view: the picture moved, the
// uncovered strips drawn from the level picture, as a full redraw shows
// the new view; the view surface holds it for the idle frame after.
TEST_F(KREngineDrawTest, TheStripRedrawShowsTheMovedView) {
    KREngine& engine = *mEngine;
    struct Case {
        float zoom;
        QLGeoVector2D step;
    };
    // The first two steps have opposite signs on each axis, so between them strips are uncovered
    // on all four sides: right and top, then left and bottom. At zoom 2 a step of (12, 8) moves
    // the picture by (24, 16) pixels.
    for (const Case& c : {Case{1.0f, {37, -23}}, Case{1.0f, {-50, 61}}, Case{2.0f, {12, 8}}}) {
        SCOPED_TRACE(c.zoom);
        engine.mfZoom = c.zoom;
        engine.mpointView = QLGeoPoint2D(600, 500);
        engine.mubScrollState = 2;
        engine.Draw(mInput);
        engine.mpointView = engine.mpointView + c.step;
        // Called directly after moving the view point by hand, so the check is on the strips and
        // not on the choice between them and a full redraw.
        engine.DrawScrolling();
        ExpectFraming(engine.mpointView, c.zoom, "scrolled by strips");
        engine.Draw(mInput);
        ExpectFraming(engine.mpointView, c.zoom, "the idle frame after");
    }
}

// The active profile's screen, as the options leave it.
class ScreenProfile : public KRPlayerProfileManagerInterface {
public:
    // Installs itself as the active profile manager for its own lifetime. The former one is noted
    // before it is replaced and comes back in the destructor, so a ScreenProfile belongs in a
    // block that ends before the test does.
    explicit ScreenProfile(QLGeoVector2D size) : mpSaved(mpProfileManager) {
        mpProfileManager = this;
        mConfig.SetScreenResolution(size);
    }
    ~ScreenProfile() override {
        mpProfileManager = mpSaved;
        mpSaved = nullptr;
    }
    const KRSoundConfig* GetActiveSoundConfig() const override { return nullptr; }
    const KRGraphicConfig* GetActiveGraphicConfig() const override { return &mConfig; }
    bool GetTitbitOption() const override { return true; }
    KRPlayerProfileManagerInterface* mpSaved;
    KRGraphicConfig mConfig;
};

// A level that ends mid zoom (the player leaves, the window closes) lets
// each of its surfaces go once: the zoom's other picture is the view
// surface itself.
TEST_F(KREngineDrawTest, AnEngineGoneMidZoomLetsEachSurfaceGoOnce) {
    for (const bool in : {true, false}) {
        SCOPED_TRACE(in ? "zoom in" : "zoom out");
        // The old engine goes before the count is taken, so the number holds no surface of any
        // level and must be reached again at the end.
        mEngine.reset();
        const size_t surfaces = mManager.mmapSurfaces.size();
        MakeEngine();
        KREngine& engine = *mEngine;
        engine.Draw(mInput);
        StartZoomStep(engine, in);
        ASSERT_EQ(engine.mbZoomRunning, 1);
        // A fresh capture, so that the lines counted come from the destruction alone. Letting a
        // surface go twice would be logged as one that does not exist.
        LogCapture log;
        mEngine.reset();
        EXPECT_EQ(log.Count("does not exist"), 0u) << testing::PrintToString(log.Lines());
        EXPECT_EQ(mManager.mmapSurfaces.size(), surfaces) << "every surface of the level is gone";
    }
    MakeEngine();
}

// A resize between two frames: the next frame shows the level again (the
// new view surface holds nothing), and a zoom step half run is ended at the
// new zoom, its surfaces gone.
TEST_F(KREngineDrawTest, AResizeMidZoomEndsTheStepAndTheNextFrameRedraws) {
    KREngine& engine = *mEngine;
    engine.Draw(mInput);
    EXPECT_TRUE(engine.Resize());
    engine.Draw(mInput);
    ExpectFraming(engine.mpointView, 1.0f, "the frame after a resize");
    // Taken after the first resize and its redraw, when the surfaces of a frame at rest exist
    // again.
    const size_t surfaces = mManager.mmapSurfaces.size();
    for (const bool in : {true, false}) {
        SCOPED_TRACE(in ? "zoom in" : "zoom out");
        StartZoomStep(engine, in);
        ASSERT_EQ(engine.mbZoomRunning, 1);
        engine.mubScrollState = 5;  // as the drawing leaves every frame
        EXPECT_TRUE(engine.Resize());
        EXPECT_EQ(engine.mbZoomRunning, 0);
        EXPECT_EQ(engine.mbZoomInPending | engine.mbZoomOutPending, 0);
        EXPECT_EQ(engine.mulZoomSourceSurface | engine.mulZoomFinalSurface, 0u);
        EXPECT_EQ(mManager.mmapSurfaces.size(), surfaces) << "the transition's surface is gone";
        engine.Draw(mInput);
        // The second round starts where the first ended: the zoom goes from 1 to 2 and then back
        // from 2 to 1, so the expected values are 2 and 1, not 2 and 0.5.
        ExpectFraming(engine.mpointView, in ? 2.0f : 1.0f, "the frame after");
    }
}

// A camera travel under way when the screen changes heads for the centre
// it was asked for, framed for the new screen.
TEST_F(KREngineDrawTest, AResizeMidTravelKeepsTheTravelsCentre) {
    KREngine& engine = *mEngine;
    KRSequenceElement move;
    move.meCommand = KRcommandCameraMove;
    move.mPoint = QLGeoPoint2D(1000, 700);
    move.meState = KRsequenceStateRunning;
    engine.PerformExecuteCommand(&move);
    // The command names the centre, while the target is the view's top left corner: half of 640 x
    // 480 is taken off, which gives (680, 460).
    EXPECT_EQ(engine.mpointCameraTarget, QLGeoPoint2D(1000 - 320, 700 - 240));
    {
        ScreenProfile smaller(QLGeoVector2D(640, 400));
        EXPECT_TRUE(engine.Resize());
        // At 400 rows the half height is 200, so the same centre now needs y = 500. Keeping the
        // old corner would have moved the centre by 40.
        EXPECT_EQ(engine.mpointCameraTarget, QLGeoPoint2D(1000 - 320, 700 - 200));
        // The engine outlives the sequence element, which is a local, so the waiter is dropped
        // before it goes.
        engine.mpCameraWaiter = nullptr;
    }
}

TEST_F(KREngineDrawTest, AFlashReplacesEveryFrameAtItsTickAndForcesARedraw) {
    KREngine& engine = *mEngine;
    engine.Draw(mInput);
    engine.mbThunderStorm = 1;
    // The tick equals the second flash tick, and it is held for two frames to show that each frame
    // at that tick is replaced.
    engine.mulTick = 51;
    engine.mulFlashTick1 = 40;
    engine.mulFlashTick2 = 51;
    engine.mvScrollStep = QLGeoVector2D(64, 0);
    for (int frame = 0; frame < 2; ++frame) {
        engine.mubScrollState = 1;
        EXPECT_TRUE(engine.Draw(mInput)) << frame;
        // After the first flash the view surface is no longer valid, so the
        // frame is made a full redraw before the flash replaces it.
        EXPECT_EQ(engine.mubScrollState, frame == 0 ? 1 : 2) << "left as it was";
        // The step of 64 was due, but the view point has not moved: a flash takes the place of the
        // scroll and does not merely cover it.
        EXPECT_EQ(engine.mpointView, QLGeoPoint2D(300, 200)) << "the frame was not drawn";
        // The block's blue is 10, so v = 2 * 10 + 8 = 28. The shift by 6 puts v into the upper
        // five of the six green bits, which makes a neutral grey.
        const uint16_t v = static_cast<uint16_t>(std::min(2 * (BlockColour(320, 220) & 31) + 8, 31));
        EXPECT_EQ(Pixel(1, 21, 21), (v << 11) | (v << 6) | v) << "grey of the view's blue";
    }
    ++engine.mulTick;
    EXPECT_FALSE(engine.Draw(mInput));
    EXPECT_EQ(engine.mbViewValid, 1) << "a full redraw";
    EXPECT_EQ(engine.mpointView, QLGeoPoint2D(300, 200)) << "redrawn in place";

    // A flash due during a zoom transition lays the storm frame over it.
    engine.mbFlashNow = 1;
    engine.mbZoomInPending = 1;
    engine.muwZoomIndex = 2;
    engine.mubScrollState = 3;
    EXPECT_FALSE(engine.Draw(mInput));
    EXPECT_EQ(engine.mbFlashNow, 0);
    EXPECT_EQ(engine.mbZoomRunning, 1);
    EXPECT_EQ(Pixel(1, 100, 100), kWhite);
    EXPECT_EQ(Pixel(1, 101, 103), kWhite);
    // The storm frame covers just some pixels; between them the zoom picture stays visible.
    EXPECT_NE(Pixel(1, 101, 100), kWhite);
}

TEST_F(KREngineDrawTest, AFlashOfAnOddWidthWritesNothingBeyondTheRow) {
    KREngine& engine = *mEngine;
    mManager.DeleteSurface(engine.mulViewSurface);
    // An odd width of 63 leaves one column over when pixels are handled in pairs. The former view
    // surface is deleted first, as its number is about to be overwritten.
    engine.mulViewSurface = Solid(63, 8, 0x0010);
    // Red marks every pixel that the flash must leave alone: the column right of the surface and
    // the row below it.
    Write(1, std::vector<uint16_t>(640 * 480, kRed));
    EXPECT_TRUE(engine.DrawThunder(mInput));
    // Blue 16 gives 2 * 16 + 8 = 40, which is held at 31; without the limit the value would run
    // into the next channel's bits.
    EXPECT_EQ(Pixel(1, 62, 3), (31 << 11) | (31 << 6) | 31) << "the last single column";
    EXPECT_EQ(Pixel(1, 63, 3), kRed);
    EXPECT_EQ(Pixel(1, 10, 8), kRed);
    EXPECT_EQ(engine.mbViewValid, 0);
}

TEST_F(KREngineDrawTest, RainTilesChangeAtEveryRenewalAndAreRebuiltAfterAResize) {
    KREngine& engine = *mEngine;
    // A fixed seed makes the choice of tiles repeatable.
    std::srand(7);
    engine.mbThunderStorm = 1;
    engine.mulTick = 11;  // odd: renewed only because the tiles are new
    // Both flash ticks lie far ahead, so that no flash replaces the frames whose rain is read.
    engine.mulFlashTick1 = engine.mulFlashTick2 = 1000;
    engine.Draw(mInput);
    // One column and one row more than fit whole: 11 x 8 = 88 tiles. The extra ones fill the rest
    // of the edges, including what the upward offset uncovers.
    const int count = (640 / 64 + 1) * (480 / 64 + 1);
    ASSERT_EQ(engine.marrayRainTiles.Count(), count);
    std::vector<uint16_t> tiles(engine.marrayRainTiles.begin(), engine.marrayRainTiles.end());
    // New tiles start at 0 and a renewal changes every one, so a 0 left over would mean that it
    // had not taken place.
    for (uint16_t tile : tiles) EXPECT_NE(tile, 0) << "renewed at once";
    EXPECT_EQ(Pixel(1, 5, 5), kRainColours[tiles[0]]);
    // The tiles are stored row by row, 11 to a row, so row 2 and column 3 is index 25. The whole
    // pattern is shifted up by the rain offset, which is taken off y.
    EXPECT_EQ(Pixel(1, 64 * 3 + 5, 64 * 2 + 5 - engine.muwRainOffset), kRainColours[tiles[2 * 11 + 3]]);

    engine.mulTick = 13;
    engine.Draw(mInput);
    EXPECT_TRUE(std::equal(tiles.begin(), tiles.end(), engine.marrayRainTiles.begin())) << "odd tick";
    for (uint32_t tick : {14u, 16u, 18u}) {
        engine.mulTick = tick;
        engine.Draw(mInput);
        // A renewal must give each tile another picture than it had; one drawn freely from five
        // would repeat now and then and fail here.
        for (int i = 0; i < count; ++i) EXPECT_NE(engine.marrayRainTiles[i], tiles[i]) << i;
        tiles.assign(engine.marrayRainTiles.begin(), engine.marrayRainTiles.end());
    }
    EXPECT_TRUE(engine.Resize());
    EXPECT_EQ(engine.marrayRainTiles.Count(), 0);
    // An odd tick again, so that the tiles are filled because they were rebuilt and not because a
    // renewal was due.
    engine.mulTick = 19;
    engine.Draw(mInput);
    ASSERT_EQ(engine.marrayRainTiles.Count(), count);
    for (int i = 0; i < count; ++i) EXPECT_NE(engine.marrayRainTiles[i], 0) << i;
}

// The rain laid on the screen's pixels gives, pixel for pixel, what each
// tile's keyed blit gives: tiles with texels of the key anywhere in a row
// (at its ends, alone, every other one, whole rows), clipped at the top by
// the offset and at the screen's right and bottom edges.
TEST_F(KREngineDrawTest, TheRainGivesWhatEachTilesKeyedBlitGives) {
    KREngine& engine = *mEngine;
    uint32_t pictures[5] = {};
    // Tells which texels of a tile are see-through. The five patterns give runs of different
    // kinds: every other texel, the two ends, slanted singles, a lone opaque texel at the end, and
    // whole rows with a gap of 39 in the others.
    const auto keyAt = [](uint32_t tile, int x, int y) {
        switch (tile) {
            case 0: return x % 2 == 0;
            case 1: return x == 0 || x == 63;
            case 2: return (x + y) % 7 == 0;
            case 3: return x != 63;
            default: return y % 3 == 0 || (x > 10 && x < 50);
        }
    };
    for (uint32_t i = 0; i < 5; ++i) {
        ASSERT_TRUE(mResources->GetSurfaceForResource(200, i, pictures[i]));
        std::vector<uint16_t> pixels(64 * 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                uint16_t colour = static_cast<uint16_t>(0x1234 * (i + 1) + 97 * x + 31 * y);
                // An opaque texel that happens to equal the key would be see-through; flipping its
                // lowest bit keeps the pattern exact.
                if (colour == kKey) colour ^= 1;
                pixels[y * 64 + x] = keyAt(i, x, y) ? kKey : colour;
            }
        Write(pictures[i], pixels);
    }
    // Builds the reference picture: the level without rain, then each tile by its own keyed blit.
    // It uses the tiles and the offset left by the last storm frame, so it has to run after that
    // frame, and it switches the storm on again before returning.
    const auto tilesOneByOne = [&] {
        engine.mbThunderStorm = 0;
        engine.mbViewValid = 0;
        engine.Draw(mInput);
        const int cols = 640 / 64 + 1, rows = 480 / 64 + 1;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                const float top = 64.0f * r - engine.muwRainOffset;
                QLDrawBox destination(64.0f * c, top, 64.0f * c + 64.0f, top + 64.0f);
                QLDrawBox source(0.0f, 0.0f, 64.0f, 64.0f);
                // Cuts the destination to the screen and the source along with it, so that a tile
                // half above the top edge shows its lower part and is not squeezed.
                mManager.ClipForBlit(destination, source);
                mManager.Blit(pictures[engine.marrayRainTiles[r * cols + c]], &source, 0, &destination,
                              QLDrawManager::kBlitColorKey);
            }
        engine.mbThunderStorm = 1;
        return Read(1);
    };
    engine.mulFlashTick1 = engine.mulFlashTick2 = 1000;
    for (uint32_t tick : {2u, 3u, 4u}) {
        engine.mulTick = tick;
        engine.mbThunderStorm = 1;
        // Forces the level to be drawn afresh beneath the rain, as the reference does, so that no
        // rain of an earlier tick remains.
        engine.mbViewValid = 0;
        std::srand(tick);
        engine.Draw(mInput);
        // Read before the reference is made, because that draws over the same screen.
        const std::vector<uint16_t> laid = Read(1);
        ASSERT_EQ(laid.size(), 640u * 480u);
        EXPECT_TRUE(laid == tilesOneByOne()) << "tick " << tick << ", offset " << engine.muwRainOffset;
    }
}

TEST_F(KREngineDrawTest, TheMultiSelectionRectangleIsClippedToTheScreen) {
    KREngine& engine = *mEngine;
    engine.mbMultiSelectShown = 1;
    // The box is in screen pixels, not map units: with the view point at (300, 200) its corner
    // still shows at (100, 100).
    engine.mboxMultiSelect = QLGeoBoundingBox2D(100, 100, 900, 300);
    engine.muwMultiSelectColour = kWhite;
    engine.Draw(mInput);
    EXPECT_TRUE(AroundIs(400, 100, kWhite));
    EXPECT_TRUE(AroundIs(100, 200, kWhite));
    EXPECT_TRUE(AroundIs(600, 300, kWhite));
    EXPECT_FALSE(AroundIs(400, 200, kWhite));
    // Clipping has to cut the lines off at the screen's edge. If the box itself were shrunk to the
    // screen, a false right side would appear at about 639.
    EXPECT_FALSE(AroundIs(638, 200, kWhite)) << "the right edge lies off the screen";
}

TEST_F(KREngineDrawTest, TheMessagesShowWhileTheirCountdownRuns) {
    KREngine& engine = *mEngine;
    engine.mbSavedMessage = 1;
    // The countdown falls by one with each drawn frame, and the frame that brings it to 0 still
    // shows the text; it is the frame after that has none.
    engine.muwMessageCountdown = 2;
    engine.Draw(mInput);
    const int box[4] = {80, 480 - 82, 560, 480 - 82 + 12};
    EXPECT_GT(WhiteIn(box[0], box[1], box[2], box[3]), 20) << "\"Game saved\"";
    EXPECT_EQ(engine.mbSavedMessage, 1);
    engine.Draw(mInput);
    EXPECT_EQ(engine.mbSavedMessage, 0) << "cleared when the countdown reaches 0";
    // Blackens the whole screen, so that white found after the next frame was drawn by it.
    mManager.Fill(1, nullptr, 0, 0);
    engine.Draw(mInput);
    EXPECT_EQ(WhiteIn(box[0], box[1], box[2], box[3]), 0);
}

TEST_F(KREngineDrawTest, TheBrowsersShowNoTextPastTheirLists) {
    KREngine& engine = *mEngine;
    KRDialogue& dialogue = engine.mDialogue;
    // The arrays hold indices into the string table, and the split of 1 says that the first entry
    // is a victory text and those after it are defeat texts.
    dialogue.mulDebriefingTable = kDialogueTable;
    dialogue.marrayDebriefing.InsertLast(0);  // the level's one victory text
    dialogue.marrayDebriefing.InsertLast(1);  // the defeat text
    dialogue.mulDebriefingSplit = 1;
    dialogue.mulHintTable = kDialogueTable;
    dialogue.marrayHints.InsertLast(3);
    engine.mbShowVictoryTexts = 1;
    const auto textBox = [&] { return WhiteIn(160, 280, 480, 440); };
    const auto headingRow = [&] { return WhiteIn(0, 240, 640, 252); };
    engine.muwVictoryTextIndex = 1;
    engine.Draw(mInput);
    EXPECT_GT(headingRow(), 0);
    EXPECT_GT(textBox(), 0);
    EXPECT_GT(WhiteIn(320, 0, 640, 12), 0) << "the item number";
    // Two texts have the indices 0 and 1, so 2 is the first past the end. The heading is still
    // drawn, but no text is fetched.
    engine.muwVictoryTextIndex = 2;
    // A full redraw, so that white in the boxes comes from this frame and not from the text shown
    // before.
    engine.mubScrollState = 2;
    engine.Draw(mInput);
    EXPECT_GT(headingRow(), 0) << "the defeat heading";
    EXPECT_EQ(textBox(), 0) << "no text past the list";
    engine.mbShowVictoryTexts = 0;

    engine.mbShowHints = 1;
    const auto bottomBox = [&] { return WhiteIn(80, 300, 560, 480 - 82); };
    engine.mubScrollState = 2;
    engine.Draw(mInput);
    EXPECT_GT(bottomBox(), 0) << "hint 0";
    // One hint makes 1 the first index past the list; 500 shows that the check is against the
    // length and not for that single value.
    for (uint16_t index : {1, 500}) {
        engine.muwHintIndex = index;
        engine.mubScrollState = 2;
        engine.Draw(mInput);
        EXPECT_EQ(bottomBox(), 0) << "no hint past the level's: " << index;
    }
}

// An element of the pass that notes when it is refreshed and, as an NPC,
// when the beacon asks whether it sees it.
class Noted : public TestElement, public KRElementActorNPCInterface {
public:
    Noted(std::string name, std::vector<std::string>& log, uint32_t type = KRelementTypeElement)
        : TestElement(type), mName(std::move(name)), mLog(log) {}
    // Hands back its change only when a test has set one; null tells the engine that nothing is to
    // be carried out.
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t flags) override {
        mLog.push_back(mName);
        mulFlags = flags;
        return mChange.mulKind != KRChange::kKindNone ? &mChange : nullptr;
    }
    // The question is asked while the beacon is handled, so this entry in the log marks the
    // beacon's place among the refreshed elements. The answer true makes this NPC the new watcher.
    bool IsDetecting(const QLGeoPoint3D&, KRSightObstacle*) override {
        mLog.push_back("beacon");
        return true;
    }
    uint32_t GetAIState() const override { return 0; }
    uint32_t GetAISubstate() const override { return 0; }
    const KRElement* GetAITarget() const override { return nullptr; }
    void CondoleOn(uint8_t) override {}
    bool IsCivilianKilledAgainstOrders() const override { return false; }
    std::string mName;
    std::vector<std::string>& mLog;
    uint32_t mulFlags = 0;
};

TEST_F(KREngineDrawTest, GroundEffectsComeFirstAndTheBeaconAtItsDepth) {
    KREngine& engine = *mEngine;
    std::vector<std::string> log;
    // Each placed at a depth down the screen, its drawing depth its own.
    const auto add = [&](const std::string& name, uint32_t type, float depth) {
        auto* element = new Noted(name, log, type);
        element->mpSprite->mPosition3D = QLGeoVector3D(500, depth, 0);
        // The 3D position is marked as valid before the others are computed from it, and the
        // display order comes last because it depends on them.
        element->mpSprite->mulPositionValidity = KRSprite::kValid3D;
        element->mpSprite->ComputePositionAll();
        element->mpSprite->ComputeDisplayOrder(nullptr, false);
        engine.marrayElements.InsertLast(element);
        return element;
    };
    add("plain", KRelementTypeElement, 10);
    // The type alone does not make an effect: the kind has to match as well for the engine to
    // treat the element through the effect interface.
    add("raised effect", KRelementTypeFX, 20)->muwKind = KRElementFXInterface::kKind;
    Noted* ground = add("ground effect", KRelementTypeFX, 30);
    ground->muwKind = KRElementFXInterface::kKind;
    Noted* npc = add("npc", KRelementTypeNPC, 40);
    npc->mChange.SetAsMouseChange(131, 0, nullptr);
    // Raised after its display order was computed, so it keeps the depth of 20 and merely stops
    // counting as an effect on the ground.
    engine.marrayElements[1]->mpSprite->mPosition3D.z = 12.0f;

    // The beacon planted at a spot takes the depth of its own point: one
    // before the NPC is drawn under it, one beyond everything after all.
    struct Case {
        float y;
        std::vector<std::string> order;
    };
    // The ground effect comes first although its depth of 30 is greater than those of two others.
    // The beacon at 25 falls between the raised effect at 20 and the NPC at 40; at 1000 it falls
    // behind them all.
    for (const Case& c : {Case{25, {"ground effect", "plain", "raised effect", "beacon", "npc"}},
                          Case{1000, {"ground effect", "plain", "raised effect", "npc", "beacon"}}}) {
        log.clear();
        // Cleared for each case, so that the second one has to find its watcher anew.
        engine.mpWatchCandidate = nullptr;
        engine.mBeacon.Move(QLGeoVector3D(500, c.y, 0), 0, nullptr);
        engine.PerformRefreshAllElements(0, mInput);
        EXPECT_EQ(log, c.order) << c.y;
        EXPECT_EQ(engine.mpWatchCandidate, npc) << "the new watcher is watched";
        EXPECT_EQ(engine.muwMousePointer, 131) << "the element's change chain is carried out";
    }
}

TEST_F(KREngineDrawTest, SelectionMarksGoUnderSelectedCharactersNotInPostureEight) {
    KREngine& engine = *mEngine;
    auto* character = new PlacedCharacter(KRelementTypeBrannock);
    engine.marrayElements.InsertLast(character);
    character->mpSprite->mPositionMap = QLGeoPoint2D(500, 400);
    const auto magenta = [&] {
        // The element pass does not draw the level picture, so the screen is blackened first and
        // the magenta counted belongs to this pass.
        mManager.Fill(1, nullptr, 0, 0);
        engine.PerformRefreshAllElements(0, mInput);
        const std::vector<uint16_t> screen = Read(1);
        return std::count(screen.begin(), screen.end(), kMagenta);
    };
    EXPECT_EQ(magenta(), 0) << "nothing selected";
    engine.mlistSelection.InsertLast(character);
    EXPECT_GT(magenta(), 100) << "the mark under the selected character";
    character->mpSprite->mulPosture = 8;
    EXPECT_EQ(magenta(), 0) << "posture 8";
}

// An element that notes, as it is drawn, whether a patch is highlighted.
class HighlightWatcher : public TestElement {
public:
    explicit HighlightWatcher(const KRPatch& patch) : TestElement(KRelementTypeElement), mPatch(patch) {}
    // Runs in the middle of the pass, the one moment when the highlight is set; a look after the
    // pass would find it cleared again.
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        mvectorSeen.push_back(mPatch.mbHighlight);
        return nullptr;
    }
    const KRPatch& mPatch;
    std::vector<uint8_t> mvectorSeen;
};

// The focused patch is highlighted while the elements are drawn, and every
// patch's highlight is cleared after the pass.
TEST_F(KREngineDrawTest, TheFocusedPatchIsHighlightedForOnePass) {
    KREngine& engine = *mEngine;
    // Two patches, each with its walkable area on the ground.
    KRFastFindGrid grid;
    GridTest::Prepare(grid, 8, 8, 1);
    // Makes a patch with a walkable area 40 units square. Area and patch have to point at each
    // other before AddPatch, and the patches have to be in the grid before Finalize.
    const auto patch = [&](float x) {
        auto* made = new KRPatch;
        auto* area = GridTest::Rect<KRSectorPatch>(0x44, x, 180, x + 40, 220);
        area->mpPatch = made;
        made->mpSectorUnapplied = area;
        made->mlistSectorsUnapplied.InsertLast(area);
        EXPECT_TRUE(grid.AddPatch(made, 0, true));
        return made;
    };
    KRPatch* focused = patch(400);
    KRPatch* other = patch(300);
    ASSERT_TRUE(grid.Finalize());
    engine.mpFastFindGrid = &grid;
    auto* watcher = new HighlightWatcher(*focused);
    engine.marrayElements.InsertLast(watcher);
    auto* leader = new PlacedCharacter(KRelementTypeBrannock);
    engine.marrayElements.InsertLast(leader);
    leader->mpSprite->mPositionMap = QLGeoPoint2D(100, 50);
    // The pointer is judged with a selected character, who stands away from both patches and both
    // pointer positions so that he is not under the pointer himself.
    engine.mlistSelection.InsertLast(leader);
    // With this view point and zoom the cursor is also the map point: (420, 200) lies in the
    // focused patch, which covers x 400 to 440 and y 180 to 220, and (100, 400) lies in neither.
    engine.mpointView = QLGeoPoint2D(0, 0);
    engine.mfZoom = 1.0f;
    // The pointer over the patch's area for a frame, then off it.
    for (const QLGeoPoint2D& at : {QLGeoPoint2D(420, 200), QLGeoPoint2D(100, 400)}) {
        mInput.mCursor = at;
        // Finds the patch under the pointer; the element pass after it turns that focus into the
        // highlight, so the two calls have to come in this order.
        engine.PerformEvaluateInput(mInput);
        EXPECT_EQ(engine.mpFocusedPatch, at.x == 420 ? focused : nullptr);
        engine.PerformRefreshAllElements(0, mInput);
        EXPECT_EQ(other->mbHighlight, 0);
    }
    EXPECT_EQ(watcher->mvectorSeen, (std::vector<uint8_t>{1, 0}));
    EXPECT_EQ(focused->mbHighlight, 0);
    // Selection and grid are taken back before the test ends, because the grid is a local that the
    // engine would outlive.
    engine.mlistSelection.Destroy();
    engine.mpFastFindGrid = nullptr;
}

// A character that notes its refresh and its selection outline.
class NotedCharacter : public PlacedCharacter {
public:
    NotedCharacter(std::string name, std::vector<std::string>& log)
        : PlacedCharacter(KRelementTypeBrannock), mName(std::move(name)), mLog(log) {}
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        mLog.push_back(mName);
        return nullptr;
    }
    // Logged under a name of its own, so that the order of outlines and refreshes can be read from
    // one list.
    void ShowSelection(const QLGeoBoundingBox2D&, float) override { mLog.push_back(mName + " outline"); }
    std::string mName;
    std::vector<std::string>& mLog;
};

TEST_F(KREngineDrawTest, TheSelectedCharactersOutlinesComeAfterEveryElement) {
    KREngine& engine = *mEngine;
    std::vector<std::string> log;
    auto* first = new NotedCharacter("first", log);
    auto* second = new NotedCharacter("second", log);
    auto* third = new NotedCharacter("third", log);
    for (NotedCharacter* character : {first, second, third}) engine.marrayElements.InsertLast(character);
    // Selected in another order than the array's, which shows that the outlines follow the
    // selection; the second character is not selected and gets none.
    engine.mlistSelection.InsertLast(third);
    engine.mlistSelection.InsertLast(first);
    engine.PerformRefreshAllElements(0, mInput);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "third", "third outline", "first outline"}));
}

TEST_F(KREngineDrawTest, AShotTraceShowsOnceAtEachOfItsPoints) {
    KREngine& engine = *mEngine;
    // From (400, 300) at height 0 to (500, 300) at height 100.
    engine.AddShotTrace(QLGeoPoint3D(400, 300, 0), QLGeoPoint3D(500, 300, 100));
    engine.AddShotTrace(QLGeoPoint3D(400, 300, 0), QLGeoPoint3D(500, 300, 100));
    const auto dashAt = [&](float mx, float my) {
        // Takes off the view point, here (300, 200) at zoom 1; the first dash at (430, 270) is
        // looked for at screen (130, 70).
        const int sx = static_cast<int>(mx - 300), sy = static_cast<int>(my - 200);
        return AroundIs(sx, sy, 0);
    };
    for (int pass = 0; pass < 3; ++pass) {
        mManager.Fill(1, nullptr, kWhite, 0);
        engine.PerformRefreshAllElements(0, mInput);
        // The trace moves on by one of its points with each pass, and by the third it shows at
        // neither place. Two equal traces are added, and both have to advance together for these
        // checks to hold.
        EXPECT_EQ(dashAt(430, 300 - 30), pass == 0) << pass;
        EXPECT_EQ(dashAt(470, 300 - 70), pass == 1) << pass;
    }
}

TEST_F(KREngineDrawTest, TheWideSnapshotCoversTheMapAndRestoresTheView) {
    KREngine& engine = *mEngine;
    struct Case {
        float width, height;
    };
    // The first map is smaller than the screen on both sides and the second larger, so the
    // snapshot cannot simply be what one screen shows.
    for (const Case c : {Case{500, 300}, Case{1000, 500}}) {
        engine.mvMapSize = QLGeoVector2D(c.width, c.height);
        engine.mpointView = QLGeoPoint2D(10, 20);
        // A zoom other than 1 and a view point off the corner, so that forgetting to put either
        // back would be seen.
        engine.mfZoom = 2.0f;
        engine.mbViewValid = 1;
        QLPictureSixteen picture;
        EXPECT_TRUE(engine.PerformWideSnapshot(picture, mInput));
        EXPECT_EQ(engine.mpointView, QLGeoPoint2D(10, 20));
        EXPECT_EQ(engine.mfZoom, 2.0f);
        EXPECT_EQ(engine.mbViewValid, 0) << "the next frame redraws";
        ASSERT_EQ(picture.GetWidth(), c.width);
        ASSERT_EQ(picture.GetHeight(), c.height);
        const auto* pixels = reinterpret_cast<const uint16_t*>(picture.GetDataPointer());
        // The pitch is used as a count of 16-bit pixels per row, which may differ from the width.
        const int pitch = picture.GetPitch();
        int wrong = 0;
        // Samples the centres of the blocks, where (32, 32) is the first, each compared with the
        // colour of its own map coordinates; a shift or a scaling of the picture would show as
        // wrong pixels.
        for (int y = 32; y < c.height; y += 64)
            for (int x = 32; x < c.width; x += 64) wrong += pixels[y * pitch + x] != BlockColour(x, y) ? 1 : 0;
        EXPECT_EQ(wrong, 0) << c.width;
    }
}

}  // namespace
