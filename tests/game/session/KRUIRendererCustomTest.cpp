// The game's two gauge renderers as the heads-up display uses them: the
// character buttons (opaque, on radio buttons) and the reload gauges (at
// the sliding opacity, on multi-pictures). Needs a display.
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "game/session/KRUIRendererAlphaConstantCustom.h"
#include "game/session/KRUIRendererCustom.h"
#include "ui/widgets/QLWidgetMultiPicture.h"
#include "ui/widgets/QLWidgetRadioButton.h"

// The heads-up display's gauge instances, compiled whole.
template class QLWidgetRadioButton<KRUIRendererCustom>;
// Explicit instantiation compiles the members no test calls as well, so one that does not fit this
// renderer breaks the build here.
template class QLWidgetMultiPicture<KRUIRendererAlphaConstantCustom>;

namespace {

using namespace widgets;

// As the heads-up display numbers them: a character's button and the
// picture of its lost part; the reload gauge and its second picture.
constexpr uint32_t kCharacter = 2;   // 10 x 20, red
constexpr uint32_t kLost = 3;        // 10 x 20, blue
constexpr uint32_t kReload = 100;    // three 10 x 20 pictures, green
constexpr uint32_t kReloadFill = 209;  // three 10 x 20 pictures, yellow
// The picture the cross-fade test switches to; the other gauges do not use it.
constexpr uint32_t kOther = 101;     // three 10 x 20 pictures, white

using CharacterButton = QLWidgetRadioButton<KRUIRendererCustom>;
using ReloadGauge = QLWidgetMultiPicture<KRUIRendererAlphaConstantCustom>;

// Each resource is one plain colour, so a pixel read back from the screen tells which picture was
// drawn there. The tests set the renderer's value and maximum directly, draw, and compare four
// pixels of the gauge.
class GaugeTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        ResourceWriter writer;
        std::map<uint32_t, PictureSixteenWriter> red, blue;
        // All seven states of a button share one colour: a difference on the screen then comes
        // from the gauge's level or its rule for the disabled state, not from the state's own
        // picture.
        for (uint32_t state = 0; state < 7; ++state) {
            red.emplace(state, Plain(10, 20, kRed));
            blue.emplace(state, Plain(10, 20, kBlue));
        }
        writer.AddWidget("RDO", kCharacter, red);
        writer.AddWidget("RDO", kLost, blue);
        writer.AddCollection(kReload, std::vector<PictureSixteenWriter>(3, Plain(10, 20, kGreen)));
        writer.AddCollection(kReloadFill, std::vector<PictureSixteenWriter>(3, Plain(10, 20, kYellow)));
        writer.AddCollection(kOther, std::vector<PictureSixteenWriter>(3, Plain(10, 20, kWhite)));
        ASSERT_TRUE(Attach(writer));
    }

    template <class Widget>
    void Make(Widget& widget, uint32_t resource, uint32_t second, uint32_t id = 0) {
        widget.Create(L"gauge", QLGeoBoundingBox2D(100, 100, 100, 100), id, resource, &*mResources);
        widget.AttachToDisplay(0);
        // Creation takes only the main resource; the second one is the renderer's own field and
        // must be set before the first drawing, which fails without it.
        widget.mRenderer.mulSecondResource = second;
    }

    // The colours down the gauge's column 5, at its first and last rows
    // and either side of the middle.
    std::vector<uint16_t> Column() {
        const std::vector<uint16_t> screen = Read(1);
        std::vector<uint16_t> column;
        // The gauge covers x 100 to 109 and y 100 to 119 of a screen 640 pixels wide, so its
        // column 5 is x 105. Rows 109 and 110 lie on either side of the middle, where a half-full
        // gauge changes picture.
        for (int y : {100, 109, 110, 119}) column.push_back(screen[static_cast<size_t>(y) * 640 + 105]);
        return column;
    }
};

TEST_F(GaugeTest, ACharacterButtonFillsFromTheBottomWithItsOwnPicture) {
    CharacterButton button;
    Make(button, kCharacter, kLost);
    // A new renderer is a full gauge, 100 of 100, until it is told otherwise.
    EXPECT_EQ(button.mRenderer.mfValue, 100.0f);
    EXPECT_EQ(button.mRenderer.mfMaximum, 100.0f);
    struct Case {
        float value;
        float maximum;
        QLResourceWidgetID id;
        std::vector<uint16_t> column;
    };
    const Case cases[] = {
        {100, 100, QLResourceWidgetIDNormal, {kRed, kRed, kRed, kRed}},
        {0, 100, QLResourceWidgetIDNormal, {kBlue, kBlue, kBlue, kBlue}},
        {50, 100, QLResourceWidgetIDNormal, {kBlue, kBlue, kRed, kRed}},
        {0, 100, QLResourceWidgetIDDisabled, {kRed, kRed, kRed, kRed}},  // disabled: always whole
        // Out of range: clamped to an empty or a full gauge.
        {-30, 100, QLResourceWidgetIDNormal, {kBlue, kBlue, kBlue, kBlue}},
        {250, 100, QLResourceWidgetIDNormal, {kRed, kRed, kRed, kRed}},
        {10, 0, QLResourceWidgetIDNormal, {kRed, kRed, kRed, kRed}},
    };
    // At 50 of 100 half of the 20 rows are filled: 110 to 119 show the button's own red, 100 to
    // 109 the blue of the lost part. A maximum of 0 counts as full, whatever the value.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Blanks the screen between cases, so that pixels left by the previous case cannot pass
        // for this one's.
        mManager.Fill(1, nullptr, 0, 0);
        button.mRenderer.mfValue = c.value;
        button.mRenderer.mfMaximum = c.maximum;
        EXPECT_TRUE(button.mRenderer.Render(c.id));
        EXPECT_EQ(Column(), c.column);
    }
}

TEST_F(GaugeTest, AGaugeRecordsNothingAndRedrawsAtEveryRefresh) {
    CharacterButton button;
    Make(button, kCharacter, kLost);
    for (unsigned frame = 0; frame < 4; ++frame) {
        // The kind is a redraw even when nothing changed since the last refresh. The value is a
        // plain field of the renderer, so a change to it does not show in the widget's state.
        EXPECT_EQ(button.ProbeRefresh(frame)->mulKind, QLUIRefreshRecord::KindRedraw) << frame;
        button.Refresh();
    }
}

TEST_F(GaugeTest, AGaugeWithoutItsSecondResourceReportsAndDrawsNothing) {
    CharacterButton button;
    Make(button, kCharacter, kLost);
    button.mRenderer.mulSecondResource = KRUIRendererCustom().mulSecondResource;
    EXPECT_EQ(button.mRenderer.mulSecondResource, QLUIRenderer::kNoResource) << "set at construction";
    LogCapture log;
    EXPECT_FALSE(button.mRenderer.Render(QLResourceWidgetIDNormal));
    EXPECT_EQ(log.Count("Unable to retrieve a resource for the custom renderer"), 1u);
    // The main picture is there, yet it is not drawn alone: the pixel keeps its 0.
    EXPECT_EQ(ScreenAt(105, 105), 0);

    ReloadGauge gauge;
    // This id is set but names nothing in the attached resource. It is reported like an id never
    // set, and the disabled state does not get round it.
    Make(gauge, kReload, 999);
    EXPECT_FALSE(gauge.mRenderer.Render(QLResourceWidgetIDDisabled));
    EXPECT_EQ(log.Count("Unable to retrieve a resource for the custom renderer"), 2u);
}

TEST_F(GaugeTest, AReloadGaugeFillsFromTheBottomWithItsSecondPicture) {
    ReloadGauge gauge;
    Make(gauge, kReload, kReloadFill);
    gauge.mRenderer.mfMaximum = 1200.0f;
    struct Case {
        float value;
        std::vector<uint16_t> column;
    };
    // The roles are the reverse of the character button's: here the second picture is the filled
    // part and the main one the empty part. 600 of 1200 fills the lower 10 of the 20 rows.
    for (const Case& c : {Case{0, {kGreen, kGreen, kGreen, kGreen}}, Case{1200, {kYellow, kYellow, kYellow, kYellow}},
                          Case{600, {kGreen, kGreen, kYellow, kYellow}}}) {
        SCOPED_TRACE(c.value);
        mManager.Fill(1, nullptr, 0, 0);
        gauge.mRenderer.mfValue = c.value;
        gauge.SelectPicture(1);
        gauge.Refresh();
        EXPECT_EQ(Column(), c.column);
    }

    // At the slide's opacity: half green or yellow over white.
    mManager.Fill(1, nullptr, kWhite, 0);
    // The value is still 600 from the last case, so the top is green and the bottom yellow. Half
    // of green (0, 63, 0) over white (31, 63, 31) gives about (15, 63, 15), and half of yellow
    // (31, 63, 0) gives (31, 63, 15); the tolerance of 2 allows for rounding.
    gauge.mRenderer.muwAlphaTarget = 50;
    EXPECT_TRUE(gauge.mRenderer.Render(QLResourceWidgetIDNormal));
    const std::vector<uint16_t> column = Column();
    EXPECT_TRUE(Near565(column[0], 15, 63, 15, 2));
    EXPECT_TRUE(Near565(column[3], 31, 63, 15, 2));
}

TEST_F(GaugeTest, AnOddReloadGaugeCrossFadesAndFreesItsMixingSurfaceOnce) {
    uint32_t mix = 0;
    LogCapture log;
    {
        // The gauge lives in this inner block so that its destructor runs before the checks on the
        // surface. Its id is 1, the odd case of the test's name.
        ReloadGauge gauge;
        Make(gauge, kReload, kReloadFill, 1);
        gauge.mRenderer.mfMaximum = 1200.0f;
        gauge.mRenderer.mfValue = 0.0f;  // all of the main picture
        // The surface is made only when a mixed picture is first drawn, not with the gauge.
        EXPECT_EQ(gauge.mRenderer.mulMixSurface, QLUIRendererAlphaConstant::kNoSurface);
        gauge.mRenderer.SetResource(kOther);
        EXPECT_TRUE(gauge.mRenderer.mbMixing);

        EXPECT_TRUE(gauge.mRenderer.Render(QLResourceWidgetIDNormal));
        mix = gauge.mRenderer.mulMixSurface;
        ASSERT_NE(mix, QLUIRendererAlphaConstant::kNoSurface);
        EXPECT_EQ(Column(), std::vector<uint16_t>(4, kGreen)) << "mix level 100: the previous picture";

        // The level runs down from 100, the previous picture, to 0, the new one. Drawing at 0 ends
        // the mixing, but the surface stays with the renderer.
        gauge.mRenderer.muwMixLevel = 0;
        EXPECT_TRUE(gauge.mRenderer.Render(QLResourceWidgetIDNormal));
        EXPECT_EQ(Column(), std::vector<uint16_t>(4, kWhite));
        EXPECT_FALSE(gauge.mRenderer.mbMixing);
        EXPECT_EQ(gauge.mRenderer.mulMixSurface, mix);
    }
    EXPECT_EQ(mManager.FindSurface(mix), nullptr);
    // Deleting a surface that is already gone would be logged with these words.
    EXPECT_EQ(log.Count("does not exist"), 0u) << "deleted once";
}

}  // namespace
