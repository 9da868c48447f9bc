// The upper panel: which requests change what it shows, the fades and
// cross-fades with the widgets on it, the hurt flash, the skipped frame,
// the talking portrait's mouth and its saved record. Needs a display.
#include "game/level/QLFramePannelFX.h"

#include <gtest/gtest.h>

#include <vector>

#include "WidgetTestSupport.h"
#include "engine/QLFile.h"
#include "ui/widgets/QLUIRendererAlphaConstant.h"
#include "ui/widgets/QLWidgetPicture.h"

namespace {

using namespace widgets;
using Picture = QLWidgetPicture<QLUIRendererAlphaConstant>;

// Puts one panel through requests, refreshes and input, then reads the outcome from its public
// fields and from single pixels of the screen. SetUp writes resources made of solid-colour
// pictures, so the pixel at (2, 2) tells which picture was drawn, and creates the panel on them. A
// request such as SelectPannel only starts a fade; each Refresh carries it on, and Settle repeats
// Refresh until the fade is over. The widgets laid on the panel fade by their own renderers, whose
// alpha and delay are checked apart from the panel's level.
constexpr uint32_t kPanels = 1;
// Reaches up to id 42 because the four multi-weapon looks, 39 to 42, are the last ids of the
// collection.
constexpr int kPanelCount = 42;
constexpr uint16_t kFrameColour = kGrey;
constexpr uint16_t kHurtColour = kMagenta;

// Panel p shows the colour p, easy to tell from the others.
uint16_t PanelColour(int p) { return static_cast<uint16_t>(0x0841 * p); }

class QLFramePannelFXTest : public WidgetTest {
protected:
    // The resources must be attached before Create, which fetches its pictures through them. A
    // failed ASSERT here makes gtest skip the test body, so no test runs on a half-made panel.
    void SetUp() override {
        WidgetTest::SetUp();
        ResourceWriter writer;
        std::vector<PictureSixteenWriter> panels;
        // Picture p lands at position p - 1, yet panel 2 is expected to show PanelColour(2): panel
        // ids count from 1, and 0 stands for no panel.
        for (int p = 1; p <= kPanelCount; ++p) panels.push_back(Plain(8, 8, PanelColour(p)));
        writer.AddCollection(kPanels, panels);
        writer.AddCollection(95, {Plain(8, 8, kFrameColour)});
        // All six pictures have the same colour, so the hurt check holds whichever of them is
        // drawn.
        writer.AddCollection(249, std::vector<PictureSixteenWriter>(6, Plain(8, 8, kHurtColour)));
        // One colour for each mouth from 0 to 4, so a pixel names the mouth: red is mouth 0, blue
        // is mouth 2.
        writer.AddCollection(195, {Plain(8, 8, kRed), Plain(8, 8, kGreen), Plain(8, 8, kBlue), Plain(8, 8, kWhite),
                                   Plain(8, 8, kYellow)});
        writer.AddCollection(300, {Plain(4, 4, kCyan)});
        ASSERT_TRUE(Attach(writer));
        ASSERT_TRUE(mPanel.Create(L"Upper Pannel", QLGeoBoundingBox2D(0, 0, 180, 118), 0, kPanels, &*mResources));
        mPanel.AttachToDisplay(0);
    }

    // Lays the widgets in a row, 4 wide and 5 apart, so they do not overlap: widget 2 spans x 30
    // to 34. A failed ASSERT leaves only this helper, and the calling test goes on with fewer
    // widgets.
    void AddWidgets(int count) {
        for (int i = 0; i < count; ++i) {
            mWidgets.push_back(std::make_unique<Picture>());
            mWidgets.back()->Create(L"", QLGeoBoundingBox2D(20.0f + 5 * i, 20, 24.0f + 5 * i, 24), 2 * i, 300,
                                    &*mResources);
            // The expected result is 0 for each widget added, not the widget's index.
            ASSERT_EQ(mPanel.AddWidget(mWidgets.back().get()), 0);
        }
    }
    QLUIRendererAlphaConstant& Renderer(int i) { return mWidgets[i]->GetRenderer(); }

    // Refreshes until the fade is over; the number of refreshes it took.
    int Settle() {
        int refreshes = 0;
        // The cap ends the loop when a fade never finishes, so the caller fails on its own checks
        // instead of hanging. With no fade under way the result is 0.
        while (mPanel.mbInTransition && refreshes < 1000) {
            mPanel.Refresh();
            ++refreshes;
        }
        return refreshes;
    }

    QLFramePannelFX mPanel;
    // The panel is handed raw pointers. Holding each widget by unique_ptr keeps its address fixed
    // when the vector grows.
    std::vector<std::unique_ptr<Picture>> mWidgets;
};

// 38 and 43 are the neighbours just outside the multi-weapon range, so both of its ends are
// pinned.
TEST_F(QLFramePannelFXTest, CreationFetchesTheFrameAndFindsTheMultiWeaponIds) {
    EXPECT_EQ(QLFramePannelFX::mpPannelFX, &mPanel);
    EXPECT_NE(mPanel.mulFrameSurface, 0u);
    EXPECT_FALSE(mPanel.IsMultiWeaponPannel(38));
    for (uint32_t id : {39u, 40u, 41u, 42u}) EXPECT_TRUE(mPanel.IsMultiWeaponPannel(id)) << id;
    EXPECT_FALSE(mPanel.IsMultiWeaponPannel(43));

    QLFramePannelFX bare;
    LogCapture log;
    // Without a resource manager Create has to fail with a single report.
    EXPECT_FALSE(bare.Create(L"x", QLGeoBoundingBox2D(0, 0, 10, 10), 0, 2, nullptr));
    EXPECT_EQ(log.Count("Unable to retrieve the decoration frame"), 1u);
}

// SelectPannel answers true when the request changes the panel that will finally be shown. During
// a cross-fade mulCurrentPannel is the leaving panel and mulNextPannel the arriving one, with
// mbPendingChange set; in a plain fade in or out there is no pending change.
TEST_F(QLFramePannelFXTest, RequestsChangeOnlyWhatWillBeShown) {
    EXPECT_TRUE(mPanel.SelectPannel(3));
    EXPECT_TRUE(mPanel.mbInTransition);
    EXPECT_FALSE(mPanel.mbPendingChange);
    EXPECT_FALSE(mPanel.SelectPannel(3)) << "already arriving";
    // The exact length is left open; more than 10 refreshes shows that the fade is gradual.
    EXPECT_GT(Settle(), 10);
    EXPECT_EQ(mPanel.mulCurrentPannel, 3u);
    EXPECT_EQ(mPanel.mfFadeLevel, 256.0f);
    EXPECT_FALSE(mPanel.SelectPannel(3)) << "already shown";

    // Cross-fade from 3 to 4, then a request for 5 makes 4 the leaving one.
    EXPECT_TRUE(mPanel.SelectPannel(4));
    EXPECT_TRUE(mPanel.mbPendingChange);
    EXPECT_EQ(mPanel.mulNextPannel, 4u);
    EXPECT_FALSE(mPanel.SelectPannel(4));
    mPanel.Refresh();
    mPanel.Refresh();
    const float level = mPanel.mfFadeLevel;
    EXPECT_LT(level, 256.0f);
    EXPECT_TRUE(mPanel.SelectPannel(5));
    EXPECT_EQ(mPanel.mulCurrentPannel, 4u);
    EXPECT_EQ(mPanel.mulNextPannel, 5u);
    EXPECT_EQ(mPanel.mfFadeLevel, level) << "the fade goes on";
    Settle();
    EXPECT_EQ(mPanel.mulCurrentPannel, 5u);
    EXPECT_FALSE(mPanel.mbPendingChange);

    // Fading away, then a request rises the same level again.
    EXPECT_TRUE(mPanel.SelectPannel(0));
    EXPECT_EQ(mPanel.mfFadeStep, 10.0f);
    mPanel.Refresh();
    const float leaving = mPanel.mfFadeLevel;
    EXPECT_TRUE(mPanel.SelectPannel(6));
    // Panel 5 was already on its way out to nothing, so 6 takes its place as the current panel at
    // once and no cross-fade is set up.
    EXPECT_FALSE(mPanel.mbPendingChange);
    EXPECT_EQ(mPanel.mulCurrentPannel, 6u);
    mPanel.Refresh();
    EXPECT_GT(mPanel.mfFadeLevel, leaving);
    Settle();

    // Between multi-weapon looks only input moves.
    EXPECT_TRUE(mPanel.SelectPannel(39));
    Settle();
    EXPECT_FALSE(mPanel.SelectPannel(40));
    EXPECT_EQ(mPanel.mulCurrentPannel, 39u);
}

TEST_F(QLFramePannelFXTest, APanelFadesAwayToNothing) {
    mPanel.SelectPannel(2);
    Settle();
    mPanel.SelectPannel(0);
    Settle();
    EXPECT_EQ(mPanel.mulCurrentPannel, 0u);
    // Wipes the pixels left by the fade. Without this the check below could not tell a new drawing
    // from an old one.
    mManager.Fill(1, nullptr, 0, 0);
    mPanel.Refresh();
    EXPECT_EQ(ScreenAt(2, 2), 0) << "nothing drawn without a panel";
}

TEST_F(QLFramePannelFXTest, TheHurtFlashLastsTenFullRefreshes) {
    mPanel.SelectPannel(2);
    EXPECT_FALSE(mPanel.Hurt(3)) << "not the current panel";
    EXPECT_EQ(mPanel.mulHurtCountdown, 0u);
    // Accepted although the panel is still fading in: it counts as the current one from the
    // request on.
    EXPECT_TRUE(mPanel.Hurt(2));
    Settle();
    EXPECT_EQ(mPanel.mulHurtCountdown, 10u) << "refreshes during the fade do not count";
    // A countdown of 10 gives ten refreshes in the hurt colour; the eleventh, after the loop,
    // shows the panel's own picture again.
    for (int i = 0; i < 10; ++i) {
        mPanel.Refresh();
        EXPECT_EQ(ScreenAt(2, 2), kHurtColour) << i;
    }
    mPanel.Refresh();
    EXPECT_EQ(ScreenAt(2, 2), PanelColour(2));

    mPanel.Hurt(2);
    mPanel.SelectPannel(4);
    EXPECT_EQ(mPanel.mulHurtCountdown, 0u) << "a new panel cancels the flash";
}

TEST_F(QLFramePannelFXTest, TheMouthFollowsTheLoudness) {
    // Silence: closed and barely open by turns, never wider.
    for (int i = 0; i < 6; ++i) {
        mPanel.SelectDialoguePannel(1, 0.0f, 0);
        EXPECT_LE(mPanel.mulMouth, 1u);
    }
    // 0.025 is already loud: wide open, half open every seventh sample.
    std::vector<uint32_t> mouths;
    // Two rounds of seven samples: six wide open, then one half open. The first 3 comes at the
    // seventh loud sample, so the silent samples before have not shifted the rhythm.
    for (int i = 0; i < 14; ++i) {
        mPanel.SelectDialoguePannel(1, 0.025f, 0);
        mouths.push_back(mPanel.mulMouth);
    }
    EXPECT_EQ(mouths, (std::vector<uint32_t>{4, 4, 4, 4, 4, 4, 3, 4, 4, 4, 4, 4, 4, 3}));
    struct Case {
        float loudness;
        uint32_t mouth;
    };
    // Steps of loudness below 0.025, each opening the mouth one picture wider. The comma
    // expression makes the call first and then compares the mouth it left.
    for (const Case& c : {Case{0.001f, 1}, Case{0.01f, 2}, Case{0.02f, 3}})
        EXPECT_EQ((mPanel.SelectDialoguePannel(1, c.loudness, 0), mPanel.mulMouth), c.mouth) << c.loudness;
}

TEST_F(QLFramePannelFXTest, ThePortraitCrossFadesBetweenMouths) {
    // The fields are set by hand rather than through SelectDialoguePannel, so that both mouths and
    // the step of the cross-fade are known exactly.
    mPanel.mbDialogueMode = true;
    mPanel.mulSpeaker = 1;  // resource 195: red, green, blue, white, yellow
    mPanel.mulPreviousMouth = 2;
    mPanel.mulMouth = 0;
    mPanel.mulDialogueStep = 3;
    mPanel.Refresh();
    EXPECT_EQ(ScreenAt(2, 2), kRed) << "step 3: the new mouth at 100 %";
    mPanel.mulDialogueStep = 0;
    mPanel.Refresh();
    const uint16_t mixed = ScreenAt(2, 2);
    EXPECT_NE(mixed, kRed);
    EXPECT_NE(mixed, kBlue) << "step 0: 33 % of the new mouth over the old";
    // Compares the blue of the 5-6-5 pixel (low five bits) with its red (top five). A third of red
    // over blue gives about 10 red against 21 blue, out of 31.
    EXPECT_GT(mixed & 0x001F, mixed >> 11) << "mostly the old one";
    // Old and new mouth are now the same, so the pixel must be plain red whatever the step.
    mPanel.mulPreviousMouth = 0;
    mPanel.Refresh();
    EXPECT_EQ(ScreenAt(2, 2), kRed);
    EXPECT_EQ(QLFramePannelFX::GetID(13), 194u);
    EXPECT_EQ(QLFramePannelFX::GetID(24), 255u);
    EXPECT_EQ(QLFramePannelFX::GetID(99), 194u);
}

TEST_F(QLFramePannelFXTest, WidgetsFadeInWithAPanelAndOutLastFirst) {
    AddWidgets(3);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Renderer(i).mbSlideDone) << "at rest";
    mPanel.SelectPannel(2);
    mPanel.SetWidget(true, 1);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(Renderer(i).mbSlideDone);
    Settle();
    // The widgets start with staggered delays and may still be fading when the panel has arrived,
    // hence the extra refreshes.
    for (int i = 0; i < 20; ++i) mPanel.Refresh();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Renderer(i).mbSlideDone) << i;
        EXPECT_EQ(Renderer(i).mwAlphaCurrent, 100) << i;
    }

    mPanel.SetWidget(false, 0);
    // The delays run backwards through the widgets: the last starts at once, the first waits 4.
    EXPECT_EQ(Renderer(0).mwSlideDelay, 4);
    EXPECT_EQ(Renderer(2).mwSlideDelay, 0) << "the last widget leaves first";

    // From rest at 0, a forced show fades them in again.
    for (int i = 0; i < 40; ++i) mPanel.Refresh();
    EXPECT_TRUE(mPanel.SetWidget(true, 1));
    mPanel.Refresh();
    EXPECT_GT(Renderer(1).mwAlphaCurrent, 0);

    // Leaving for nothing: the widgets finish their fade with no panel.
    mPanel.SelectPannel(0);
    Settle();
    // Refresh must go on serving the widgets when the current panel is 0. If it stopped there,
    // they would stay half faded and mbSlideDone would not come true.
    for (int i = 0; i < 40; ++i) mPanel.Refresh();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Renderer(i).mbSlideDone);
    EXPECT_EQ(Renderer(0).mwAlphaCurrent, 0);
}

// The four looks are 39 at rest, 40 under the pointer, 41 selected and 42 disabled. ProcessInput
// picks the look and reports the change as an event, or returns null when the pointer is
// elsewhere.
TEST_F(QLFramePannelFXTest, TheMultiWeaponPanelIsAFourLookButton) {
    mPanel.SelectPannel(39);
    Settle();
    const QLUIInput over = At(3, 3);
    QLUIEvent* event = mPanel.ProcessInput(over);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->mulMessage, 0u);
    EXPECT_EQ(mPanel.mulCurrentPannel, 40u) << "highlighted";
    event = mPanel.ProcessInput(At(3, 3, 1));
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->mulMessage, 1u);
    EXPECT_TRUE(mPanel.mbSelected);
    EXPECT_EQ(mPanel.mulCurrentPannel, 41u);
    EXPECT_EQ(mPanel.ProcessInput(At(3, 3, 1))->mulMessage, 4u) << "clicked again while selected";
    EXPECT_EQ(mPanel.ProcessInput(At(3, 3, 2))->mulMessage, 3u);
    EXPECT_FALSE(mPanel.mbSelected);
    // (100, 100) lies inside the 180 x 118 box given to Create and still counts as off the button;
    // the panel's picture is only 8 x 8.
    EXPECT_EQ(mPanel.ProcessInput(At(100, 100)), nullptr);
    EXPECT_EQ(mPanel.mulCurrentPannel, 39u);
    mPanel.mbMultiEnabled = false;
    EXPECT_EQ(mPanel.ProcessInput(At(100, 100)), nullptr);
    EXPECT_EQ(mPanel.mulCurrentPannel, 42u) << "disabled look";
    // The result is true although nothing was selected, so only mbSelected tells whether the
    // selection took.
    EXPECT_TRUE(mPanel.SetSelected(true));
    EXPECT_FALSE(mPanel.mbSelected) << "no selection while disabled";
}

TEST_F(QLFramePannelFXTest, TheRecordRoundTripsAndOldRecordsCarryTwoMoreFields) {
    mPanel.SelectPannel(7);
    // One refresh leaves the fade part-way, so the level in the record is not a resting value.
    mPanel.Refresh();
    mPanel.mbDialogueMode = true;
    mPanel.mulSpeaker = 9;
    mPanel.mulMouth = 3;
    mPanel.mulPreviousMouth = 2;
    mPanel.mulHurtCountdown = 4;
    for (int32_t version : {295, 268}) {
        QLFile out;
        ASSERT_EQ(out.Open("pannel.sav", QLFile::kWriteNew), QLFile::kNoError);
        // The version decides the layout and must be set before Serialize, on writing and on
        // reading alike. The two additional fields take 6 bytes: 55 at version 268 against 49 at
        // 295.
        out.mlVersion = version;
        ASSERT_TRUE(mPanel.Serialize(out));
        // Closed before its size is asked, so that all bytes have reached the disk.
        out.Close();
        EXPECT_EQ(std::filesystem::file_size("pannel.sav"), version == 268 ? 55u : 49u);

        QLFramePannelFX back;
        QLFile in;
        ASSERT_EQ(in.Open("pannel.sav", QLFile::kRead), QLFile::kNoError);
        in.mlVersion = version;
        ASSERT_TRUE(back.Serialize(in));
        EXPECT_EQ(back.mulCurrentPannel, 7u);
        EXPECT_EQ(back.mfFadeLevel, mPanel.mfFadeLevel);
        EXPECT_EQ(back.mfFadeStep, mPanel.mfFadeStep);
        EXPECT_TRUE(back.mbDialogueMode);
        EXPECT_TRUE(back.mbInTransition);
        EXPECT_EQ(back.mulSpeaker, 9u);
        EXPECT_EQ(back.mulMouth, 3u);
        EXPECT_EQ(back.mulPreviousMouth, 2u);
        EXPECT_EQ(back.mulMouthHold, 6u);
        EXPECT_EQ(back.mulHurtCountdown, 4u);
        in.Close();
    }
    // A cut record reads as false.
    std::filesystem::resize_file("pannel.sav", 30);
    QLFramePannelFX cut;
    QLFile in;
    ASSERT_EQ(in.Open("pannel.sav", QLFile::kRead), QLFile::kNoError);
    in.mlVersion = 295;
    EXPECT_FALSE(cut.Serialize(in));
}

TEST_F(QLFramePannelFXTest, ASkippedRefreshDrawsNothingAndHoldsTheFade) {
    mPanel.SelectPannel(2);
    mPanel.Refresh();
    const float level = mPanel.mfFadeLevel;
    mManager.Fill(1, nullptr, 0, 0);
    // The flag serves for one refresh: that call clears it, and the next draws and fades as usual.
    mPanel.mbSkipNextRefresh = true;
    mPanel.Refresh();
    EXPECT_FALSE(mPanel.mbSkipNextRefresh);
    EXPECT_EQ(mPanel.mfFadeLevel, level);
    EXPECT_EQ(ScreenAt(2, 2), 0);
    mPanel.Refresh();
    EXPECT_GT(mPanel.mfFadeLevel, level);
    EXPECT_NE(ScreenAt(2, 2), 0);
}

}  // namespace
