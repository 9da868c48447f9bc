// Widget renderers on a real draw manager and resource file: sizing from
// the resource, what each renderer draws and records for the refresh
// protocol, the pixel hit test, the alpha slide and the cross-fade, and
// captions. Needs a display.
#include <gtest/gtest.h>

#include <vector>

#include "FontWriter.h"
#include "ui/fonts/QLFont.h"
#include "ui/fonts/QLFontRenderer.h"
#include "ui/widgets/QLUIRendererAlphaConstant.h"
#include "ui/widgets/QLUIRendererBitmap.h"
#include "ui/widgets/QLUIRendererShadow.h"
#include "ui/widgets/QLUIRendererText.h"
#include "ui/widgets/QLWidgetButton.h"
#include "ui/widgets/QLWidgetLabel.h"
#include "ui/widgets/QLWidgetMultiPicture.h"
#include "ui/widgets/QLWidgetRadioButton.h"
#include "WidgetTestSupport.h"

namespace {

using namespace widgets;

// Checks widget renderers by comparing screen pixels with what each renderer records about its
// last drawing. The fixture writes a resource file whose pictures differ in colour, so one pixel
// tells which state or resource was drawn. Make creates a widget on that file and attaches it to
// the display; a test then calls Render directly, or goes through Restore, ProbeRefresh and
// Refresh. The record is mulLastRendered, with one slot for each parity of the frame number, and a
// probe's answer depends on it. The caption tests add a block font on top of the same fixture.
constexpr uint32_t kButton = 10;      // 20 x 10, four states, left 4 columns transparent
constexpr uint32_t kOnlyFocused = 11; // a button with its focused picture only
constexpr uint32_t kShadowed = 12;    // 10 x 10: left half the shadow key, right half red
constexpr uint32_t kRadioRed = 13;    // 16 x 8, seven states, all red
constexpr uint32_t kRadioBlue = 14;   // 16 x 8, seven states, all blue
constexpr uint32_t kNone = QLUIRenderer::kNoResource;

// Columns 0 to 3 get the transparent key and the rest keep the colour, so drawing and the pixel
// hit test can both be checked on either side of column 4.
PictureSixteenWriter Holed(uint16_t colour) {
    PictureSixteenWriter picture = Plain(20, 10, colour);
    for (uint16_t y = 0; y < 10; ++y)
        for (uint16_t x = 0; x < 4; ++x) picture.Set(x, y, kKey);
    return picture;
}

// Keys run from 0 to count - 1, one picture for each state. The same colour throughout means a
// radio button's pixel tells which resource was drawn, whatever its state.
std::map<uint32_t, PictureSixteenWriter> States(uint32_t count, uint16_t width, uint16_t height, uint16_t colour) {
    std::map<uint32_t, PictureSixteenWriter> states;
    for (uint32_t state = 0; state < count; ++state) states.emplace(state, Plain(width, height, colour));
    return states;
}

class RendererTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        ResourceWriter writer;
        // A different colour for each state lets a single pixel name the picture used: the pushed
        // state, for example, must show picture 3, cyan.
        writer.AddWidget("BTTN", kButton,
                         {{0, Holed(kGrey)}, {1, Holed(kRed)}, {2, Holed(kYellow)}, {3, Holed(kCyan)}});
        // Pictures 0, 1 and 3 are left out on purpose, for the tests of missing states and of the
        // hit test's fallback.
        writer.AddWidget("BTTN", kOnlyFocused, {{2, Plain(20, 10, kMagenta)}});
        PictureSixteenWriter shadowed = Plain(10, 10, kRed);
        // Columns 0 to 4 hold the blue that the shadow renderer treats as its key; columns 5 to 9
        // stay red and are drawn as they are.
        for (uint16_t y = 0; y < 10; ++y)
            for (uint16_t x = 0; x < 5; ++x) shadowed.Set(x, y, kBlue);
        writer.AddPicture(kShadowed, shadowed);
        writer.AddWidget("RDO", kRadioRed, States(7, 16, 8, kRed));
        writer.AddWidget("RDO", kRadioBlue, States(7, 16, 8, kBlue));
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test goes on
        // to create widgets without its pictures.
        ASSERT_TRUE(Attach(writer));
    }

    template <class Widget>
    void Make(Widget& widget, float x, float y, uint32_t resource, uint32_t id = 0) {
        // Minimum and maximum are the same point, so the box has no width and the renderer takes
        // its size from the resource. The default id of 0 is even, which keeps the widget from
        // cross-fading.
        widget.Create(L"w", QLGeoBoundingBox2D(x, y, x, y), id, resource, &*mResources);
        widget.AttachToDisplay(0);
    }
};

TEST_F(RendererTest, AZeroWidthBoxTakesTheSizeOfTheFirstPicture) {
    QLWidgetButton<QLUIRendererBitmap> button;
    Make(button, 5, 6, kButton);
    EXPECT_EQ(button.mRenderer.GetPosition().GetMin(), QLGeoPoint2D(5, 6));
    // The kButton pictures are 20 x 10, so the corner at (5, 6) gives a maximum of (25, 16).
    EXPECT_EQ(button.mRenderer.GetPosition().GetMax(), QLGeoPoint2D(25, 16));
    EXPECT_EQ(button.mboxWidget.GetMax(), QLGeoPoint2D(25, 16)) << "the widget takes the renderer's box";

    // A box with width keeps it, and the picture is stretched into it.
    QLWidgetButton<QLUIRendererBitmap> wide;
    wide.Create(L"w", QLGeoBoundingBox2D(0, 0, 50, 5), 0, kButton, &*mResources);
    EXPECT_EQ(wide.mRenderer.GetPosition().GetMax(), QLGeoPoint2D(50, 5));

    LogCapture log;
    QLWidgetButton<QLUIRendererBitmap> none;
    Make(none, 5, 6, kNone);
    EXPECT_EQ(none.mRenderer.GetPosition().GetMax(), QLGeoPoint2D(5, 6));
    EXPECT_EQ(log.Size(), 0u) << "no resource is not an error";

    // An empty box is not sized; a resource without pictures is reported.
    QLUIRendererBitmap empty;
    // This renderer never got a position. The call fails without logging, which is why the count
    // below is one and not two.
    EXPECT_FALSE(empty.SetResource(kButton));
    QLUIRendererBitmap unknown;
    // Zero width at a real position makes the renderer ask for a size, and resource 999 has no
    // pictures to give one.
    unknown.SetPosition(QLGeoBoundingBox2D(1, 1, 1, 1));
    EXPECT_FALSE(unknown.SetResource(999));
    EXPECT_EQ(log.Count("Unable to retrieve the size of a resource"), 1u);
}

// Render(255) draws nothing, clears the current slot and answers false.
template <class Renderer>
void ExpectRenderNoneClears(Renderer& renderer) {
    // Frame 1 selects slot 1. The 77 planted there makes the clearing visible, since a slot that
    // was already 0 would pass without being touched.
    renderer.mulFrame = 1;
    renderer.mulLastRendered[1] = 77;
    EXPECT_FALSE(renderer.Render(QLResourceWidgetIDNone));
    EXPECT_EQ(renderer.mulLastRendered[1], 0u);
    EXPECT_EQ(renderer.mCurrentID, QLResourceWidgetIDNone);
}

TEST_F(RendererTest, RenderNoneDrawsNothingOnEveryRenderer) {
    QLWidgetButton<QLUIRendererBitmap> bitmap;
    QLWidgetButton<QLUIRendererShadow> shadow;
    QLWidgetLabel<QLUIRendererText> text;
    // The three widgets stand side by side, so that a stray pixel from one of them is not hidden
    // under another.
    Make(bitmap, 10, 10, kButton);
    Make(shadow, 40, 10, kButton);
    Make(text, 70, 10, kButton);
    ExpectRenderNoneClears(bitmap.mRenderer);
    ExpectRenderNoneClears(shadow.mRenderer);
    ExpectRenderNoneClears(text.mRenderer);
    const std::vector<uint16_t> screen = Read(1);
    EXPECT_TRUE(std::all_of(screen.begin(), screen.end(), [](uint16_t p) { return p == 0; }));
}

TEST_F(RendererTest, AStateWithoutAPictureDrawsNothingAndRecordsZero) {
    QLWidgetButton<QLUIRendererBitmap> button;
    Make(button, 10, 10, kOnlyFocused);
    button.mRenderer.mulLastRendered[0] = 77;
    // A state that merely lacks a picture counts as success: Render answers true and overwrites
    // the planted 77 with 0. A resource that cannot be fetched is a failure instead, as the next
    // test shows.
    EXPECT_TRUE(button.mRenderer.Render(QLResourceWidgetIDNormal));
    EXPECT_EQ(button.mRenderer.mulLastRendered[0], 0u);
    EXPECT_EQ(ScreenAt(15, 15), 0);
    EXPECT_TRUE(button.mRenderer.Render(QLResourceWidgetIDFocused));
    EXPECT_NE(button.mRenderer.mulLastRendered[0], 0u);
    EXPECT_EQ(ScreenAt(15, 15), kMagenta);
}

TEST_F(RendererTest, TheBitmapRendererDrawsColourKeyedAndRecordsItsSurface) {
    // A green screen tells a transparent pixel, which leaves the green, from one drawn in the
    // wrong colour.
    mManager.Fill(1, nullptr, kGreen, 0);
    QLWidgetButton<QLUIRendererBitmap> button;
    // The button covers columns 100 to 119 and rows 100 to 109. Columns 100 to 103 are
    // transparent, 104 is the first one drawn and 120 is already outside.
    Make(button, 100, 100, kButton);
    button.mRenderer.mulFrame = 1;
    EXPECT_TRUE(button.mRenderer.Render(QLResourceWidgetIDPushed));
    // The recorded value has to equal what GetWillBeRendered gives for the same state. If the two
    // differed for an unchanged picture, a probe would keep asking for a redraw.
    EXPECT_EQ(button.mRenderer.mulLastRendered[1], button.mRenderer.GetWillBeRendered(QLResourceWidgetIDPushed));
    EXPECT_EQ(button.mRenderer.mulLastRendered[0], 0u) << "only the current parity's slot";
    EXPECT_EQ(ScreenAt(103, 105), kGreen) << "transparent column";
    EXPECT_EQ(ScreenAt(104, 105), kCyan);
    EXPECT_EQ(ScreenAt(119, 109), kCyan);
    EXPECT_EQ(ScreenAt(120, 105), kGreen);

    // A resource the manager cannot give is reported; the slot stays.
    LogCapture log;
    // Writing the field directly goes round SetResource and its sizing, so the failure happens
    // inside Render.
    button.mRenderer.mulResource = 999;
    EXPECT_FALSE(button.mRenderer.Render(QLResourceWidgetIDNormal));
    EXPECT_EQ(log.Count("Unable to retrieve a resource for the bitmap renderer"), 1u);
    // The slot still holds the surface of the pushed picture drawn above, because a failed fetch
    // leaves the record alone.
    EXPECT_NE(button.mRenderer.mulLastRendered[1], 0u);
}

TEST_F(RendererTest, TheShadowRendererLaysTheKeyAsAHalfStrengthShadow) {
    mManager.Fill(1, nullptr, kWhite, 0);
    QLWidgetButton<QLUIRendererShadow> picture;
    Make(picture, 20, 20, kShadowed);
    EXPECT_TRUE(picture.mRenderer.Render(QLResourceWidgetIDDisabled));
    // The picture starts at column 20, so column 22 is in the blue half and 27 in the red one.
    // White is 31, 63, 31 in 565; half of it is about 16, 32, 16, and the last argument allows a
    // difference of 2 for rounding.
    EXPECT_TRUE(Near565(ScreenAt(22, 25), 16, 32, 16, 2)) << "blue key: black over white at 50 per cent";
    EXPECT_EQ(ScreenAt(27, 25), kRed);
    EXPECT_EQ(ScreenAt(30, 25), kWhite);

    // Without a resource it draws nothing.
    QLUIRendererShadow none;
    none.mulLastRendered[0] = 5;
    EXPECT_FALSE(none.Render(QLResourceWidgetIDNormal));
    EXPECT_EQ(none.mulLastRendered[0], 0u);
}

TEST_F(RendererTest, ThePixelTestFallsBackToPicturesOneToThreeAndMissesOutsideThePicture) {
    QLWidgetButton<QLUIRendererBitmap> button;
    // The 40 x 40 box is larger than the 20 x 10 picture, so (30, 5) lies inside the box but
    // beyond the picture. That separates the pixel test from a plain box test.
    button.Create(L"w", QLGeoBoundingBox2D(0, 0, 40, 40), 0, kOnlyFocused, &*mResources);
    button.AttachToDisplay(0);
    // Picture 0 (the current id) and 1 are missing: picture 2 is tested.
    EXPECT_TRUE(button.mRenderer.IsRealPoint(QLGeoPoint2D(1, 1)));
    EXPECT_FALSE(button.mRenderer.IsRealPoint(QLGeoPoint2D(30, 5))) << "beyond the 20-pixel picture";
    EXPECT_FALSE(button.mRenderer.IsRealPoint(QLGeoPoint2D(-1, 5)));

    QLWidgetButton<QLUIRendererBitmap> holed;
    Make(holed, 0, 0, kButton);
    // The coordinate must be cut down to column 3, which is transparent. Rounding 3.9 to 4 would
    // hit the first opaque column and answer true.
    EXPECT_FALSE(holed.mRenderer.IsRealPoint(QLGeoPoint2D(3.9f, 5))) << "a transparent pixel";
    EXPECT_TRUE(holed.mRenderer.IsRealPoint(QLGeoPoint2D(4, 5)));

    QLUIRendererBitmap nothing;
    // Attached but without a resource, the renderer has no picture to test, so no point is real.
    nothing.AttachHardware(0);
    EXPECT_FALSE(nothing.IsRealPoint(QLGeoPoint2D(0, 0)));
}

TEST_F(RendererTest, TheAlphaSlideStepsByNineUpAndSevenDown) {
    QLUIRendererAlphaConstant renderer;
    EXPECT_EQ(renderer.IncrementSliding(), 100) << "no slide: the target";

    // The arguments act as target, direction, start and the number of calls that hold the start.
    // Here two calls return 0 before the first step of 9.
    renderer.SetSlidingAlphaLevel(100, true, 0, 2);
    std::vector<uint16_t> up;
    for (int i = 0; i < 15; ++i) up.push_back(renderer.IncrementSliding());
    // After the two held zeros, eleven steps of 9 reach 99. The next would give 108 and stops at
    // the target of 100, which further calls repeat.
    const std::vector<uint16_t> expectedUp = {0, 0, 9, 18, 27, 36, 45, 54, 63, 72, 81, 90, 99, 100, 100};
    EXPECT_EQ(up, expectedUp);
    EXPECT_TRUE(renderer.mbSlideDone);

    renderer.SetSlidingAlphaLevel(0, false, 100, 0);
    std::vector<uint16_t> down;
    for (int i = 0; i < 16; ++i) down.push_back(renderer.IncrementSliding());
    // Nothing is held, so the first call already gives 100 - 7 = 93. Fourteen steps reach 2; the
    // next would give -5 and stops at 0.
    const std::vector<uint16_t> expectedDown = {93, 86, 79, 72, 65, 58, 51, 44, 37, 30, 23, 16, 9, 2, 0, 0};
    EXPECT_EQ(down, expectedDown);

    // A start outside 0-100 is clamped in what is returned.
    renderer.SetSlidingAlphaLevel(100, true, -20, 1);
    EXPECT_EQ(renderer.IncrementSliding(), 0);
    // The one held call returns 0 while the stored level stays at -20. The clamp applies to the
    // answer and not to the state, so code that reads the field must expect values outside 0 to
    // 100.
    EXPECT_EQ(renderer.mwAlphaCurrent, -20);
}

TEST_F(RendererTest, TheAlphaRendererDrawsAtTheSlidingOpacity) {
    mManager.Fill(1, nullptr, kWhite, 0);
    QLWidgetRadioButton<QLUIRendererAlphaConstant> radio;
    Make(radio, 10, 10, kRadioRed);
    // Render takes one step of the slide before it draws: 41 + 9 = 50, the opacity the pixel check
    // expects.
    radio.mRenderer.SetSlidingAlphaLevel(100, true, 41, 0);
    EXPECT_TRUE(radio.mRenderer.Render(QLResourceWidgetIDNormal));
    EXPECT_EQ(radio.mRenderer.mulLastRendered[0], QLUIRenderer::kRedrawAlways) << "translucent: redraw every time";
    EXPECT_TRUE(Near565(ScreenAt(12, 12), 31, 31, 15, 2)) << "red over white at 50 per cent";
    EXPECT_EQ(radio.ProbeRefresh(0)->mulKind, QLUIRefreshRecord::KindRedraw);

    // Starting at the target makes the picture opaque at once. Render then records a real surface
    // in place of kRedrawAlways, and the probe can answer that nothing is needed.
    radio.mRenderer.SetSlidingAlphaLevel(100, true, 100, 0);
    EXPECT_TRUE(radio.mRenderer.Render(QLResourceWidgetIDNormal));
    EXPECT_EQ(ScreenAt(12, 12), kRed);
    EXPECT_EQ(radio.ProbeRefresh(0)->mulKind, QLUIRefreshRecord::KindNothing) << "opaque: recorded";
}

TEST_F(RendererTest, ATargetOfZeroLetsThePointerThrough) {
    QLWidgetRadioButton<QLUIRendererAlphaConstant> radio;
    Make(radio, 10, 10, kRadioRed);
    EXPECT_NE(radio.ProcessInput(At(12, 12)), nullptr);
    // No Render follows, so the slide is still at its start of 100. The pointer already passes
    // through because the hit test goes by the target, not by the opacity reached so far.
    radio.mRenderer.SetSlidingAlphaLevel(0, false, 100, 0);
    EXPECT_FALSE(radio.mRenderer.IsRealPoint(QLGeoPoint2D(2, 2)));
    EXPECT_EQ(radio.ProcessInput(At(12, 12, QLUIMouse::LeftClick)), nullptr);
    // The click never reached the button, so it has not switched on.
    EXPECT_FALSE(radio.mbOn);
}

TEST_F(RendererTest, OnlyAnOddWidgetWithATargetCrossFades) {
    struct Case {
        uint32_t id;
        uint16_t target;
        bool fades;
    };
    // Each case varies one condition: an even id, a target of 0, then two odd ids with non-zero
    // targets. The target of 40 shows that a fade does not need full opacity.
    for (const Case& c : {Case{2, 100, false}, Case{1, 0, false}, Case{1, 100, true}, Case{3, 40, true}}) {
        SCOPED_TRACE(c.id);
        QLWidgetRadioButton<QLUIRendererAlphaConstant> radio;
        Make(radio, 10, 10, kRadioRed, c.id);
        EXPECT_FALSE(radio.mRenderer.mbMixing) << "the first resource never fades in";
        // The target is set after Make, so it affects the change of resource below and not the
        // first one.
        radio.mRenderer.muwAlphaTarget = c.target;
        EXPECT_TRUE(radio.SetResource(kRadioBlue));
        EXPECT_EQ(radio.mRenderer.mbMixing, c.fades);
        // The old resource is kept only for a fade, which needs both pictures. The mix level is
        // the share of the old one, so a fade starts at 100.
        EXPECT_EQ(radio.mRenderer.mulPreviousResource, c.fades ? kRadioRed : 0u);
        EXPECT_EQ(radio.mRenderer.mulResource, kRadioBlue);
        EXPECT_EQ(radio.mRenderer.muwMixLevel, c.fades ? 100 : 0);
        // The same resource again starts nothing.
        radio.mRenderer.ClearMixing();
        // ClearMixing came first, so a flag found set afterwards could come only from this call.
        radio.SetResource(kRadioBlue);
        EXPECT_FALSE(radio.mRenderer.mbMixing);
    }
}

TEST_F(RendererTest, ACrossFadeRunsUntilTheOwnerBringsTheMixLevelToZero) {
    // Counted before the widget exists, so that the later check for one more surface accounts for
    // the mix surface alone.
    const size_t surfaces = mManager.mmapSurfaces.size();
    uint32_t mix = 0;
    {
        // The inner block ends the renderer's life before the last check, which looks for the mix
        // surface once its owner is gone.
        QLWidgetRadioButton<QLUIRendererAlphaConstant> radio;
        Make(radio, 10, 10, kRadioRed, 1);
        radio.SetResource(kRadioBlue);

        // Mix level 100: all of the previous picture.
        EXPECT_TRUE(radio.mRenderer.Render(QLResourceWidgetIDNormal));
        mix = radio.mRenderer.mulMixSurface;
        ASSERT_NE(mix, QLUIRendererAlphaConstant::kNoSurface);
        EXPECT_EQ(mManager.GetWidth(mix), 16);
        EXPECT_EQ(ScreenAt(12, 12), kRed);
        EXPECT_TRUE(radio.mRenderer.mbMixing) << "the renderer never lowers the level";

        // The test plays the owner here. Render reads the level but does not change it, so a fade
        // whose owner never lowers the level would not end.
        radio.mRenderer.muwMixLevel = 50;
        EXPECT_TRUE(radio.mRenderer.Render(QLResourceWidgetIDNormal));
        // Half of red's 31 and half of blue's 31 give about 16, 0, 15.
        EXPECT_TRUE(Near565(ScreenAt(12, 12), 16, 0, 15, 2)) << "half red, half blue";

        // The Render that finds level 0 draws the new picture and also ends the fade. Setting the
        // level alone does not clear mbMixing.
        radio.mRenderer.muwMixLevel = 0;
        EXPECT_TRUE(radio.mRenderer.Render(QLResourceWidgetIDNormal));
        EXPECT_EQ(ScreenAt(12, 12), kBlue);
        EXPECT_FALSE(radio.mRenderer.mbMixing);
        EXPECT_EQ(radio.mRenderer.mulMixSurface, mix) << "made once, kept";
        EXPECT_EQ(mManager.mmapSurfaces.size(), surfaces + 1);
    }
    EXPECT_EQ(mManager.FindSurface(mix), nullptr) << "deleted with the renderer";
}

TEST_F(RendererTest, RestoreThenProbeRedrawsEveryDrawingWidgetOnce) {
    // A renderer that always asks for a full redraw.
    struct AlwaysRenderer : QLUIRendererBitmap {
        // The button holds its renderer as the template type, so this version hides the base one
        // and is the one the button uses.
        uint32_t GetWillBeRendered(QLResourceWidgetID) { return kRedrawAlways; }
    };
    QLWidgetButton<QLUIRendererBitmap> drawing;
    QLWidgetButton<QLUIRendererBitmap> hidden;
    QLWidgetButton<AlwaysRenderer> always;
    Make(drawing, 10, 10, kButton);
    Make(hidden, 40, 10, kButton);
    Make(always, 70, 10, kButton);
    // An invisible widget still has to be erased from the screen, hence a restore without a redraw
    // in its row below.
    hidden.mbVisible = false;

    struct Row {
        QLWidget* widget;
        uint32_t afterRestore;
        uint32_t afterRedraw;
    };
    const Row rows[] = {{&drawing, QLUIRefreshRecord::KindRedraw, QLUIRefreshRecord::KindNothing},
                        {&hidden, QLUIRefreshRecord::KindRestore, QLUIRefreshRecord::KindNothing},
                        {&always, QLUIRefreshRecord::KindRestoreAndRedraw, QLUIRefreshRecord::KindRestoreAndRedraw}};
    for (const Row& row : rows) {
        EXPECT_TRUE(row.widget->Restore());
        // Frames 4 and 5 cover both parities. Restore makes both slots out of date, and Refresh
        // brings up to date only the slot of the frame just probed, so each parity needs its own
        // redraw.
        for (unsigned frame : {4u, 5u}) {
            QLUIRefreshRecord* record = row.widget->ProbeRefresh(frame);
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->mulKind, row.afterRestore) << frame;
            EXPECT_EQ(record->mpWidget, row.widget);
            row.widget->Refresh();
        }
        // Frames 6 and 7 return to the same two slots. Drawn or erased widgets have settled by
        // now, while the renderer that answers kRedrawAlways never does.
        EXPECT_EQ(row.widget->ProbeRefresh(6)->mulKind, row.afterRedraw);
        EXPECT_EQ(row.widget->ProbeRefresh(7)->mulKind, row.afterRedraw);
    }
    // The 20 x 10 picture placed at (10, 10) ends at (30, 20).
    EXPECT_EQ(drawing.ProbeRefresh(0)->mboxArea.GetMax(), QLGeoPoint2D(30, 20)) << "the renderer's box";

    // A new state draws another surface: redraw at the next probe.
    drawing.mulState = QLWidgetStatePushed;
    // Slot 0 still holds the surface drawn for the earlier state, which no longer matches the
    // pushed picture.
    EXPECT_EQ(drawing.ProbeRefresh(0)->mulKind, QLUIRefreshRecord::KindRedraw);
}

// Adds a font of solid white blocks to the fixture, so a caption's position can be read from
// single pixels. Glyphs are 5 wide and 12 high, and the spacing of 1 makes each advance 6.
class CaptionTest : public RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        FontWriter writer = FontWriter::MakeBlockFont(u" ab", 12, 5, kWhite);
        writer.mSpacing = 1;
        std::string error;
        ASSERT_TRUE(writer.WriteTo("caption.fnt", PictureSixteenWriter::kZlib, &error)) << error;
        ASSERT_TRUE(mFont.LoadFromFile("caption.fnt"));
        mRenderer.emplace(&mFont, 0);
    }
    void TearDown() override {
        // The renderer was built last and on the display, so it goes before the base fixture is
        // torn down.
        mRenderer.reset();
        RendererTest::TearDown();
    }
    // Declared before the renderer, which is given its address: members are destroyed in reverse
    // order, so the font outlives it.
    QLFont mFont;
    std::optional<QLFontRenderer> mRenderer;
};

TEST_F(CaptionTest, AZeroWidthCaptionIsAnchoredByItsAlignment) {
    // "ab" is 12 pixels wide (two 5-pixel glyphs, 1 pixel of spacing each).
    struct Case {
        uint32_t alignment;
        int firstColumn;
    };
    // With 12 pixels of text at x = 100, alignment 0 starts there, 1 centres it at 100 - 6 = 94
    // and 3 ends it there, starting at 100 - 12 = 88.
    for (const Case& c : {Case{0, 100}, Case{1, 94}, Case{3, 88}}) {
        SCOPED_TRACE(c.alignment);
        // Clears the caption of the previous case, whose pixels would overlap the next one.
        mManager.Fill(1, nullptr, 0, 0);
        QLWidgetLabel<QLUIRendererText> label;
        label.Create(L"ab", QLGeoBoundingBox2D(100, 50, 100, 50), 0, kNone, &*mResources);
        label.AttachToDisplay(0);
        // The second argument is the font for the normal state, the one rendered below.
        label.mRenderer.SetFont(nullptr, &*mRenderer, nullptr, nullptr);
        label.mRenderer.mulAlignment = c.alignment;
        EXPECT_TRUE(label.mRenderer.Render(QLResourceWidgetIDNormal));
        EXPECT_EQ(ScreenAt(c.firstColumn - 1, 55), 0);
        EXPECT_EQ(ScreenAt(c.firstColumn, 55), kWhite);
        // The second glyph covers offsets 6 to 10, so offset 10 is the last white column and 11 is
        // its trailing spacing.
        EXPECT_EQ(ScreenAt(c.firstColumn + 10, 55), kWhite);
        EXPECT_EQ(ScreenAt(c.firstColumn + 11, 55), 0);
    }
}

TEST_F(CaptionTest, ACaptionWithABoxWrapsInsideIt) {
    QLWidgetLabel<QLUIRendererText> label;
    // The box is 20 pixels wide. One word takes 12 and two take at least 24, so the second has to
    // wrap.
    label.Create(L"ab ab", QLGeoBoundingBox2D(100, 50, 120, 100), 0, kNone, &*mResources);
    label.AttachToDisplay(0);
    label.mRenderer.SetFont(nullptr, &*mRenderer, nullptr, nullptr);
    label.mRenderer.mulAlignment = 0;
    EXPECT_TRUE(label.mRenderer.Render(QLResourceWidgetIDNormal));
    EXPECT_EQ(ScreenAt(100, 55), kWhite);
    // Lines are 12 pixels high: the first covers rows 50 to 61 and row 67 lies in the second,
    // which starts again at column 100.
    EXPECT_EQ(ScreenAt(100, 67), kWhite) << "the second line";
    EXPECT_EQ(ScreenAt(113, 55), 0);
}

TEST_F(CaptionTest, ACaptionWithAFontRedrawsAtEveryProbe) {
    QLWidgetLabel<QLUIRendererText> label;
    label.Create(L"ab", QLGeoBoundingBox2D(10, 10, 10, 10), 0, kNone, &*mResources);
    label.AttachToDisplay(0);
    EXPECT_EQ(label.ProbeRefresh(0)->mulKind, QLUIRefreshRecord::KindNothing) << "no font: nothing to draw";
    EXPECT_TRUE(label.mRenderer.Render(QLResourceWidgetIDNormal)) << "a state without a font draws nothing";

    // Fonts are given for the normal and pushed states only. Disabled has none and answers 0,
    // while selected borrows the normal font.
    label.mRenderer.SetFont(nullptr, &*mRenderer, nullptr, &*mRenderer);
    EXPECT_EQ(label.mRenderer.GetWillBeRendered(QLResourceWidgetIDNormal), 2u);
    EXPECT_EQ(label.mRenderer.GetWillBeRendered(QLResourceWidgetIDPushed), 4u);
    EXPECT_EQ(label.mRenderer.GetWillBeRendered(QLResourceWidgetIDDisabled), 0u);
    EXPECT_EQ(label.mRenderer.GetWillBeRendered(QLResourceWidgetIDSelected), 5u) << "the normal font's";
    // Refresh runs after each probe, yet the next still asks for a redraw. A bitmap would have
    // settled once both parities were drawn.
    for (unsigned frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(label.ProbeRefresh(frame)->mulKind, QLUIRefreshRecord::KindRedraw);
        label.Refresh();
    }
    // No font was set for the disabled state, so there is nothing to draw, and the click below
    // finds no widget either.
    label.mbEnabled = false;
    EXPECT_EQ(label.ProbeRefresh(0)->mulKind, QLUIRefreshRecord::KindNothing) << "a disabled caption is hidden";
    EXPECT_EQ(label.ProcessInput(At(10, 10, QLUIMouse::LeftClick)), nullptr);
}

}  // namespace
