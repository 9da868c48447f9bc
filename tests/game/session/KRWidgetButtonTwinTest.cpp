// Twin buttons: joined sets, the shared look and leaving the set. Needs a
// display (the hit test reads the pictures' pixels).
#include "game/session/KRWidgetButtonTwin.h"

#include <gtest/gtest.h>

#include <memory>

#include "WidgetTestSupport.h"
#include "ui/widgets/QLUIRendererBitmap.h"

// Instantiated whole, so that members no test calls are compiled too. Joined twins share one set:
// a twin whose own state changes gives its new look to all of them, while each keeps its own state
// for its own input.
template class KRWidgetButtonTwin<QLUIRendererBitmap>;

namespace {

using namespace widgets;

constexpr uint32_t kBeacon = 59;  // 20 x 10, four states

using Twin = KRWidgetButtonTwin<QLUIRendererBitmap>;

// The four states have four colours, so one pixel tells which state a twin shows.
class TwinTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        ResourceWriter writer;
        writer.AddWidget("BTTN", kBeacon,
                         {{0, Plain(20, 10, kGrey)}, {1, Plain(20, 10, kRed)}, {2, Plain(20, 10, kYellow)},
                          {3, Plain(20, 10, kCyan)}});
        ASSERT_TRUE(Attach(writer));
    }
    void Make(Twin& twin, float x) {
        twin.Create(L"Beacon", QLGeoBoundingBox2D(x, 100, x, 100), 0, kBeacon, &*mResources);
        twin.AttachToDisplay(0);
    }
};

TEST_F(TwinTest, EveryTwinShowsTheStateAnyOfThemLastMovedTo) {
    Twin left, right;
    Make(left, 100);
    Make(right, 200);
    left.AddTwin(&right);
    EXPECT_EQ(left.mpTwins, right.mpTwins);
    EXPECT_EQ(left.mpTwins->size(), 2u);

    EXPECT_EQ(left.ProcessInput(At(110, 105))->mulMessage, QLUIMsgFocus);
    // The pointer is outside the right twin, whose state stays as it was. Were it to broadcast all
    // the same, it would wipe out the focus the left one has just shared.
    EXPECT_EQ(right.ProcessInput(At(110, 105)), nullptr) << "right stays normal: no change, no broadcast";
    EXPECT_EQ(left.TransformStateIntoID(), QLResourceWidgetIDFocused);
    EXPECT_EQ(right.TransformStateIntoID(), QLResourceWidgetIDFocused);

    right.ProcessInput(At(210, 105, QLUIMouse::LeftHeld));
    // The left twin loses the pointer and broadcasts normal after the right one has broadcast
    // pushed. The right twin then looks normal although its own state is still pushed.
    left.ProcessInput(At(210, 105, QLUIMouse::LeftHeld));  // left leaves: normal
    EXPECT_EQ(right.TransformStateIntoID(), QLResourceWidgetIDNormal) << "the last change wins";
    EXPECT_EQ(right.mulState, QLWidgetStatePushed);

    // Either twin's picture follows through the refresh protocol.
    right.ProcessInput(At(210, 105, QLUIMouse::LeftClick));
    left.Refresh();
    // This pixel belongs to the left twin, though the click was on the right one.
    EXPECT_EQ(ScreenAt(110, 105), kCyan);
}

TEST_F(TwinTest, SetsJoinOnceAndTheLastMemberFreesThem) {
    Twin a, b, c;
    b.AddTwin(&c);
    // Joining b brings in c as well, which b had joined before: whole sets are merged, not single
    // buttons.
    a.AddTwin(&b);
    EXPECT_EQ(a.mpTwins->size(), 3u);
    EXPECT_EQ(c.mpTwins, a.mpTwins);
    a.AddTwin(&c);  // already together
    a.AddTwin(nullptr);
    EXPECT_EQ(a.mpTwins->size(), 3u);
    {
        auto d = std::make_unique<Twin>();
        d->AddTwin(&a);
        EXPECT_EQ(a.mpTwins->size(), 4u);
        EXPECT_EQ(a.mpTwins, d->mpTwins);
    }
    // The inner block has destroyed d, which must take its own pointer out of the shared set, or
    // the others would go on to use a deleted twin.
    EXPECT_EQ(a.mpTwins->size(), 3u) << "a twin leaves its set when deleted";
    EXPECT_EQ(a.mpTwins->count(&a), 1u);
}

}  // namespace
