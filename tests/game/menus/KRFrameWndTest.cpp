// The menu window's keyboard navigation: the arrows through the group of
// text buttons and through the list boxes, Return pressed and released,
// and the mouse taking over. Needs a display (the shell's draw manager).
#include "game/menus/KRFrameWnd.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "WidgetTestSupport.h"
#include "FontWriter.h"
#include "game/KRglobalOptions.h"
#include "game/sound/KRSound.h"
#include "SoundTestSupport.h"
#include "game/menus/KRWidgetListBox.h"
#include "game/menus/KRWidgetMenuTextButton.h"
#include "ui/fonts/QLFont.h"
#include "ui/fonts/QLFontRenderer.h"
#include "ui/input/QLKeyCodes.h"
#include "ui/widgets/QLUIRendererListbox.h"
#include "ui/widgets/QLUIRendererText.h"

namespace {

using namespace widgets;

using Button = KRWidgetMenuTextButton<QLUIRendererText>;
using List = KRWidgetListBox<QLUIRendererListbox, int>;

// Feeds a menu window one input pass at a time and checks which button or list box holds the
// keyboard and which messages come back. Build gives the window three stacked buttons, Strike sets
// a key's state and runs one pass, and Tap adds the released passes that let the next key count as
// a new press. The window tracks a highlighted button and an active list box by separate indices,
// each kNoFocus when there is none. The fixture keeps a mixer and a sound object alive because
// activating a button sounds a menu channel.
constexpr uint32_t kButtonActivate = 0x00020000;

class NavigationTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        soundtest::WriteMenuBank({2});
        gGlobalOptions.mstrSoundsFolder = "Data\\Sounds";
        mMixer.emplace();
        ASSERT_TRUE(mMixer->IsOpen());
        mSound.emplace(0);
    }
    // The sound object goes before the mixer, the reverse of their creation, so it does not
    // outlive the mixer.
    void TearDown() override {
        mSound.reset();
        mMixer.reset();
        WidgetTest::TearDown();
    }
    // The buttons belong to the caller; the window only gets their addresses. Button i covers y
    // 100 + 20i to 110 + 20i, so button 1 spans 120 to 130, where the mouse test points.
    void Build(KRFrameWnd& window, Button (&buttons)[3]) {
        ASSERT_TRUE(window.Create(L"menu", QLGeoBoundingBox2D(0, 0, 640, 480), 0, 0, &*mResources));
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(buttons[i].Create(L"b", QLGeoBoundingBox2D(100, 100 + 20.0f * i, 200, 110 + 20.0f * i), i,
                                          QLUIRenderer::kNoResource, &*mResources));
            ASSERT_TRUE(window.AddGroupableWidget(&buttons[i]));
        }
    }
    // One pass with `key` struck, the pointer away from every widget; the
    // messages are read before the next pass reuses the records.
    std::vector<int> Strike(KRFrameWnd& window, uint8_t key, bool down = true) {
        Key(key, down, 600);
        std::vector<int> messages;
        // QLUIMsgWindow is left out, so an empty result means that no other message was sent.
        for (const QLUIEvent* e = window.ProcessInput(At(600, 400)); e != nullptr; e = e->mpNext)
            if (e->mulMessage != QLUIMsgWindow) messages.push_back(static_cast<int>(e->mulMessage));
        return messages;
    }
    // Two released passes follow because the first still reads as just released. Only the messages
    // of the press are returned, so Return, which acts on its release, is tested with Strike
    // instead.
    std::vector<int> Tap(KRFrameWnd& window, uint8_t key) {
        std::vector<int> messages = Strike(window, key);
        Strike(window, key, false);
        Strike(window, key, false);
        return messages;
    }

    std::optional<soundtest::Mixer> mMixer;
    std::optional<KRSound> mSound;
};

// With no highlight Down takes the first button, and past the last it wraps to the first.
TEST_F(NavigationTest, DownAndUpCycleThroughTheEnabledButtons) {
    KRFrameWnd window(KRFrameWnd::GroupOrientationVertical);
    Button buttons[3];
    Build(window, buttons);
    EXPECT_EQ(Tap(window, kKeyDown), std::vector<int>{QLUIMsgFocus});
    EXPECT_EQ(window.GetFocusedGroupable(), 0);
    EXPECT_TRUE(buttons[0].mbGroupFocused);
    Tap(window, kKeyDown);
    Tap(window, kKeyDown);
    EXPECT_EQ(window.GetFocusedGroupable(), 2);
    EXPECT_FALSE(buttons[1].mbGroupFocused);
    Tap(window, kKeyDown);
    EXPECT_EQ(window.GetFocusedGroupable(), 0) << "around to the first";

    // With button 1 disabled, Down goes from 0 to 2 and Up goes from 2 back to 0.
    buttons[1].mbEnabled = false;
    Tap(window, kKeyDown);
    EXPECT_EQ(window.GetFocusedGroupable(), 2) << "the disabled one is skipped";
    Tap(window, kKeyUp);
    EXPECT_EQ(window.GetFocusedGroupable(), 0);

    // A new window is needed, because the first one already has a highlight and Up would move from
    // there.
    KRFrameWnd fresh(KRFrameWnd::GroupOrientationVertical);
    Button others[3];
    Build(fresh, others);
    Tap(fresh, kKeyUp);
    EXPECT_EQ(fresh.GetFocusedGroupable(), 2) << "Up with no highlight takes the last";
}

// No released pass comes between the strikes, so the key stays down: the first pass highlights
// button 0, the second does nothing and the third moves on to button 1.
TEST_F(NavigationTest, HoldingDownRepeatsTheMove) {
    KRFrameWnd window(KRFrameWnd::GroupOrientationVertical);
    Button buttons[3];
    Build(window, buttons);
    Strike(window, kKeyDown);
    EXPECT_EQ(window.GetFocusedGroupable(), 0);
    Strike(window, kKeyDown);  // held, before the first repeat
    EXPECT_EQ(window.GetFocusedGroupable(), 0);
    Strike(window, kKeyDown);  // the first repeat tick
    EXPECT_EQ(window.GetFocusedGroupable(), 1);
}

// The press only changes the button's look. The click comes on the second released pass, and with
// it the highlight is dropped, so a further released pass finds nothing to activate.
TEST_F(NavigationTest, ReturnPressShowsPushedAndReleaseActivatesOnce) {
    KRFrameWnd window(KRFrameWnd::GroupOrientationVertical);
    Button buttons[3];
    Build(window, buttons);
    Tap(window, kKeyDown);
    // Takes away the channels sounded by the Down key, so that the later check sees the activation
    // alone.
    soundtest::TakeMenuChannels({2});
    EXPECT_TRUE(Strike(window, kKeyReturn).empty());
    EXPECT_EQ(buttons[0].TransformStateIntoID(), QLResourceWidgetIDPushed);
    EXPECT_TRUE(Strike(window, kKeyReturn).empty()) << "held: no repeat";
    Strike(window, kKeyReturn);
    EXPECT_TRUE(Strike(window, kKeyReturn, false).empty()) << "just released";
    EXPECT_EQ(Strike(window, kKeyReturn, false), std::vector<int>{QLUIMsgClick});
    EXPECT_EQ(soundtest::TakeMenuChannels({2}), std::vector<uint32_t>{kButtonActivate}) << "a menu-bank channel";
    EXPECT_EQ(window.GetFocusedGroupable(), KRFrameWnd::kNoFocus);
    EXPECT_FALSE(buttons[0].mbGroupFocused);
    EXPECT_FALSE(buttons[0].mbGroupSelected);
    EXPECT_TRUE(Strike(window, kKeyReturn, false).empty()) << "once";
}

TEST_F(NavigationTest, TheMouseWins) {
    KRFrameWnd window(KRFrameWnd::GroupOrientationVertical);
    Button buttons[3];
    Build(window, buttons);
    Tap(window, kKeyDown);
    ASSERT_TRUE(buttons[0].mbGroupFocused);
    const QLUIEvent* chain = window.ProcessInput(At(150, 125));  // onto the second button
    EXPECT_FALSE(buttons[0].mbGroupFocused) << "dropped in the same pass";
    EXPECT_EQ(window.GetFocusedGroupable(), KRFrameWnd::kNoFocus);
    bool focus = false;
    // Focus may stand anywhere among the messages of the pass, so the whole chain is searched.
    for (const QLUIEvent* e = chain; e != nullptr; e = e->mpNext) focus = focus || e->mulMessage == QLUIMsgFocus;
    EXPECT_TRUE(focus);
    // Key is called directly, since Strike would move the pointer to (600, 400), off the button.
    Key(kKeyDown, true, 600);
    window.ProcessInput(At(150, 125));
    EXPECT_EQ(window.GetFocusedGroupable(), KRFrameWnd::kNoFocus) << "a button under the pointer stops the keys";
}

// Left and Right walk the list boxes by index. Left enters at the last box and stops at the first,
// while Right past the last gives up the focus altogether.
TEST_F(NavigationTest, LeftAndRightMoveThroughTheListBoxes) {
    FontWriter writer = FontWriter::MakeBlockFont(u" a", 10, 5, kWhite);
    std::string error;
    ASSERT_TRUE(writer.WriteTo("rows.fnt", PictureSixteenWriter::kZlib, &error)) << error;
    QLFont font;
    ASSERT_TRUE(font.LoadFromFile("rows.fnt"));
    // The font and its renderer are declared ahead of the lists, so they are destroyed after the
    // lists that use them.
    QLFontRenderer renderer(&font, 0);

    KRFrameWnd window(KRFrameWnd::GroupOrientationVertical);
    Button buttons[3];
    Build(window, buttons);
    List lists[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(lists[i].Create(L"list", QLGeoBoundingBox2D(300, 100 + 60.0f * i, 400, 140 + 60.0f * i), 10,
                                    QLUIRenderer::kNoResource));
        lists[i].mRenderer.SetFont(&renderer, &renderer, &renderer);
        // A row is spread over three parallel lists, value, text and flag, which must stay equally
        // long.
        lists[i].mlistValues.InsertLast(0);
        lists[i].mlistTexts.InsertLast(L"a");
        lists[i].mlistFlags.InsertLast(0);
        ASSERT_TRUE(window.AddFocusableWidget(&lists[i]));
        EXPECT_EQ(lists[i].mpOwnerWindow, &window);
    }
    Tap(window, kKeyDown);
    EXPECT_EQ(Tap(window, kKeyLeft), std::vector<int>{QLUIMsgSelect}) << "the last list box selects its first row";
    EXPECT_TRUE(lists[1].mbActive);
    // Only one side holds the keyboard: activating a list box drops the highlight of the button
    // group.
    EXPECT_EQ(window.GetFocusedGroupable(), KRFrameWnd::kNoFocus);
    EXPECT_FALSE(buttons[0].mbGroupFocused);
    Tap(window, kKeyDown);
    EXPECT_EQ(window.GetFocusedGroupable(), KRFrameWnd::kNoFocus) << "the list box has the keys";
    Tap(window, kKeyLeft);
    EXPECT_TRUE(lists[0].mbActive);
    EXPECT_FALSE(lists[1].mbActive);
    Tap(window, kKeyLeft);
    EXPECT_EQ(window.GetFocusedFocusable(), 0) << "nothing before the first";
    // From box 0 the first Right goes to box 1 and the second leaves the last box, after which
    // neither is active.
    Tap(window, kKeyRight);
    Tap(window, kKeyRight);
    EXPECT_EQ(window.GetFocusedFocusable(), KRFrameWnd::kNoFocus);
    EXPECT_FALSE(lists[0].mbActive || lists[1].mbActive);
}

// In this orientation Left and Right move through the buttons, and Up and Down send no message and
// leave the highlight alone.
TEST_F(NavigationTest, AHorizontalBoxMovesWithLeftAndRight) {
    KRFrameWnd window(KRFrameWnd::GroupOrientationHorizontal);
    Button buttons[3];
    Build(window, buttons);
    Tap(window, kKeyRight);
    Tap(window, kKeyRight);
    EXPECT_EQ(window.GetFocusedGroupable(), 1);
    Tap(window, kKeyLeft);
    EXPECT_EQ(window.GetFocusedGroupable(), 0);
    EXPECT_TRUE(Tap(window, kKeyUp).empty());
    EXPECT_TRUE(Tap(window, kKeyDown).empty());
    EXPECT_EQ(window.GetFocusedGroupable(), 0);
}

// LinkEvents appends the second event to the chain of the first and returns the head; with a null
// first event the second becomes the head.
TEST_F(NavigationTest, LinkingNeverClosesALoop) {
    KRFrameWnd window(KRFrameWnd::GroupOrientationVertical);
    QLUIEvent a, b;
    EXPECT_EQ(window.LinkEvents(nullptr, &b), &b);
    EXPECT_EQ(window.LinkEvents(&a, &b), &a);
    EXPECT_EQ(a.mpNext, &b);
    EXPECT_EQ(window.LinkEvents(&a, &a), &a);
    // Event b ends the chain. Had a been linked behind itself, b would point back to a, and a walk
    // like the one in Strike would not end.
    EXPECT_EQ(b.mpNext, nullptr);
}

}  // namespace
