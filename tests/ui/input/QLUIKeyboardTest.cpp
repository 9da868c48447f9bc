// The UI keyboard: press and release states, double presses, auto-repeat.
#include <gtest/gtest.h>

#include <vector>

#include "ui/input/QLUIKeyboard.h"
#include "UITestSupport.h"

namespace {

constexpr uint8_t kKey = 0x1E;

// Drives the keyboard with hand-made snapshots and a clock that moves only when a test advances
// it. The states read back are 0 for idle, 1 for held, 2 for a release and 3 for a release that
// completes a double press; 2 and 3 last for a single refresh. SetUp uses up the first refresh,
// which returns false, so Step can insist on true.
class UIKeyboardTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        EXPECT_FALSE(mKeyboard.Refresh(mKeys)) << "the first refresh only takes the snapshot";
    }

    // Sets the key, lets `ms` pass first, and refreshes.
    int32_t Step(uint32_t ms, uint8_t down) {
        // The clock must move before Refresh, so that the change of the key is seen at the new
        // time.
        TestClock::now += ms;
        mKeys[kKey] = down;
        EXPECT_TRUE(mKeyboard.Refresh(mKeys));
        return mKeyboard.GetStateOfKey(kKey);
    }

    QLUIKeyboard mKeyboard{500};
    QLInputKeyboardState mKeys;
};

// The delay is measured from release to release and includes its limit: with a delay of 500, a gap
// of 500 gives 3 and a gap of 501 gives 2.
TEST_F(UIKeyboardTest, TwoTapsAreADoublePressOnlyWithinTheDelay) {
    struct Case {
        uint32_t gap;  // ms between the two releases
        std::vector<int32_t> states;
    } cases[] = {
        {300, {1, 2, 0, 1, 3, 0}},
        {500, {1, 2, 0, 1, 3, 0}},
        {501, {1, 2, 0, 1, 2, 0}},
        {600, {1, 2, 0, 1, 2, 0}},
    };
    for (const Case& c : cases) {
        // A new keyboard for each case keeps the release times of the case before from counting
        // towards a double press.
        QLUIKeyboard keyboard(500);
        QLInputKeyboardState keys;
        keyboard.Refresh(keys);
        std::vector<int32_t> seen;
        const uint8_t levels[] = {1, 0, 0, 1, 0, 0};
        // The second tap's release comes `gap` after the first one's.
        const uint32_t times[] = {0, 20, 40, c.gap, c.gap + 20, c.gap + 40};
        const uint32_t start = TestClock::now;
        for (int i = 0; i < 6; ++i) {
            TestClock::now = start + times[i];
            keys[kKey] = levels[i];
            keyboard.Refresh(keys);
            seen.push_back(keyboard.GetStateOfKey(kKey));
        }
        EXPECT_EQ(seen, c.states) << "gap " << c.gap;
        TestClock::now = start + 10000;
    }
}

// A double press does not use up the release before it. Releases at 40, 80 and 120 ms give 2, 3
// and 3. The last one comes 620 ms after its predecessor, beyond the delay of 500, and is a plain
// 2 again.
TEST_F(UIKeyboardTest, AThirdReleaseWithinTheDelayOfTheFirstIsADoublePressAgain) {
    EXPECT_EQ(Step(20, 1), 1);
    EXPECT_EQ(Step(20, 0), 2);
    EXPECT_EQ(Step(20, 1), 1);
    EXPECT_EQ(Step(20, 0), 3);
    EXPECT_EQ(Step(20, 1), 1);
    EXPECT_EQ(Step(20, 0), 3);
    EXPECT_EQ(Step(600, 1), 1);
    EXPECT_EQ(Step(20, 0), 2);
}

// Refresh compares key levels between snapshots, so a tap that starts and ends between two of them
// leaves no trace.
TEST_F(UIKeyboardTest, APressAndReleaseBetweenSnapshotsChangesNothing) {
    EXPECT_EQ(Step(20, 0), 0);
    EXPECT_FALSE(mKeyboard.HasChanged());
    EXPECT_FALSE(mKeyboard.HasKeyChanged(kKey));
    EXPECT_EQ(Step(20, 1), 1);
    EXPECT_TRUE(mKeyboard.HasChanged());
    EXPECT_TRUE(mKeyboard.HasKeyChanged(kKey));
}

// A press needs a change from up to down between two snapshots. A key already down in the first
// one stays at state 0 while held, and its release gives neither 2 nor 3.
TEST_F(UIKeyboardTest, AKeyHeldAtTheFirstSnapshotNeverReportsAPress) {
    QLUIKeyboard keyboard(500);
    QLInputKeyboardState keys;
    keys[kKey] = 1;
    EXPECT_FALSE(keyboard.Refresh(keys));
    EXPECT_TRUE(keyboard.Refresh(keys));
    EXPECT_EQ(keyboard.GetStateOfKey(kKey), 0);
    keys[kKey] = 0;
    keyboard.Refresh(keys);
    EXPECT_EQ(keyboard.GetStateOfKey(kKey), 0) << "a release of a key never seen down is not a tap";
}

TEST_F(UIKeyboardTest, AHeldKeyIsStruckAtThePressAfter401MsAndThenEvery60Ms) {
    std::vector<uint32_t> struck;
    for (uint32_t t = 0; t <= 1000; t += 20) {
        // The first step adds no time, so t counts from the press itself.
        Step(t == 0 ? 0 : 20, 1);
        const int32_t phase = mKeyboard.GetRepeatPhase(kKey);
        // A caller should act on a held key when its state is 1 and its phase is 0, the press, or
        // 2, a repeat.
        if (mKeyboard.GetStateOfKey(kKey) == 1 && (phase == 0 || phase == 2)) struck.push_back(t);
    }
    std::vector<uint32_t> expected = {0};
    // Refreshes come every 20 ms, so the 401 ms wait is first seen to be over at 420, not at 400.
    // Strikes then follow at 480, 540 and so on up to 960.
    for (uint32_t t = 420; t <= 1000; t += 60) expected.push_back(t);
    EXPECT_EQ(struck, expected);
    Step(20, 0);
    EXPECT_EQ(mKeyboard.GetStateOfKey(kKey), 2);
    Step(20, 0);
    EXPECT_EQ(mKeyboard.GetRepeatPhase(kKey), 0);
}

TEST_F(UIKeyboardTest, KeysBeyondTheTableAreUpAndUnchanged) {
    mKeys[0xFF] = 1;
    mKeyboard.Refresh(mKeys);
    EXPECT_EQ(mKeyboard.GetStateOfKey(0xFF), 1);
    // The parameter type can hold values far past the 256 entries, so the getters must check the
    // range before indexing. 256 is the first value outside; 0xFF above is the last one inside.
    for (unsigned short key : {256, 300, 0xFFFF}) {
        EXPECT_EQ(mKeyboard.GetStateOfKey(key), 0) << key;
        EXPECT_FALSE(mKeyboard.HasKeyChanged(key)) << key;
        EXPECT_EQ(mKeyboard.GetRepeatPhase(key), 0) << key;
    }
}

TEST_F(UIKeyboardTest, ResetForgetsReleaseTimesButKeepsStates) {
    EXPECT_EQ(Step(20, 1), 1);
    EXPECT_EQ(Step(20, 0), 2);
    EXPECT_EQ(Step(20, 1), 1);
    // Reset comes in the middle of a press. The key stays at state 1, but the release 40 ms before
    // the next one is forgotten, so that next release gives 2 where it would otherwise give 3.
    mKeyboard.Reset();
    EXPECT_TRUE(mKeyboard.HasChanged());
    EXPECT_EQ(mKeyboard.GetStateOfKey(kKey), 1);
    EXPECT_EQ(Step(20, 0), 2) << "the earlier release is forgotten";
    mKeyboard.SetDoublePressDelay(100);
    EXPECT_EQ(mKeyboard.GetDoublePressDelay(), 100u);
}

}  // namespace
