// The key translator: releases against the previous frame, the toggles,
// the user lock, edge scrolling with dead zones, the wheel, the display's
// key values and the shell's focus hook.
#include "game/commands/KRGameInputTranslator.h"

#include <gtest/gtest.h>

#include <memory>

#include "game/commands/KRKeyConfig.h"
#include "game/commands/KRPlayerProfileInputInterface.h"
#include "game/level/KREngine.h"
#include "platform/zarsdlfw.h"

namespace {

// Slot s is bound to scan code 0x10 + s.
uint16_t Code(uint16_t slot) { return static_cast<uint16_t>(0x10 + slot); }

// Supplies the bindings and the screen size that the translator asks for. The members are public
// so that a test can rebind a key or switch the profile off between frames.
class Profiles : public KRPlayerProfileInputInterface {
public:
    Profiles() : mKeys(5) {  // no such preset: no file is read
        // Every slot gets its own code, so a flag that reacts to the wrong slot is noticed: slot
        // 11 is 0x1B and slot 20 is 0x24.
        for (uint16_t slot = 0; slot < KRKeyConfig::kKeyCount; ++slot) mKeys[slot] = Code(slot);
    }
    // Hands out the address of mKeys and not a copy, so a binding changed by a test is seen at the
    // next reflection. Null stands for having no active profile.
    const KRKeyConfig* GetActiveKeyConfig() const override { return mActive ? &mKeys : nullptr; }
    bool GetActiveResolution(QLGeoVector2D& resolution) const override {
        // Without an active profile the caller's value is left untouched and the result is false.
        if (mActive) resolution = mResolution;
        return mActive;
    }

    KRKeyConfig mKeys;
    // Puts the last column at x 1023 and the last row at y 575, which the edge tests count from.
    QLGeoVector2D mResolution{1024.0f, 576.0f};
    bool mActive = true;
};

class KRGameInputTranslatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The global pointer is saved before the profile exists. The profile comes before the
        // translator, which takes the bindings when it is built: the tests press keys without
        // reflecting them first.
        mPrevious = KRPlayerProfileInputInterface::mpProfileInput;
        mProfiles = std::make_unique<Profiles>();
        mTranslator = std::make_unique<KRGameInputTranslator>();
    }
    void TearDown() override {
        // Taken down in reverse, the translator before the profile it reads. The pointer is put
        // back last, so the saved value stands whatever the profile's end leaves there.
        mTranslator.reset();
        mProfiles.reset();
        KRPlayerProfileInputInterface::mpProfileInput = mPrevious;
    }

    // One frame with the slots' keys held and nothing else.
    KRrawInput& Frame(std::initializer_list<uint16_t> slots = {}) {
        // Each call passes the complete keyboard, so a slot left out is a key that is up. Frame()
        // with no slots is therefore how the tests release everything.
        QLInputKeyboardState keys;
        for (uint16_t slot : slots) keys[static_cast<uint8_t>(Code(slot))] = 1;
        return mTranslator->TranslateKeyboardInput(keys);
    }
    // The same for raw scan codes, for keys such as the arrows that have no slot.
    KRrawInput& Codes(std::initializer_list<uint16_t> codes) {
        QLInputKeyboardState keys;
        for (uint16_t code : codes) keys[static_cast<uint8_t>(code)] = 1;
        return mTranslator->TranslateKeyboardInput(keys);
    }

    KRPlayerProfileInputInterface* mPrevious = nullptr;
    std::unique_ptr<Profiles> mProfiles;
    std::unique_ptr<KRGameInputTranslator> mTranslator;
};

// Each slot's release flag: held gives nothing, the release one frame.
TEST_F(KRGameInputTranslatorTest, AKeyHeldGivesNoReleaseAndItsReleaseOneFrame) {
    const struct {
        uint16_t slot;
        uint8_t KRrawInput::*flag;
    } cases[] = {
        {11, &KRrawInput::mubKey11Released}, {12, &KRrawInput::mubKey12Released},
        {16, &KRrawInput::mubKey16Released}, {17, &KRrawInput::mubKey17Released},
        {19, &KRrawInput::mubNextCandidate}, {27, &KRrawInput::mubKey27Released},
        {28, &KRrawInput::mubKey28Released}, {30, &KRrawInput::mubKey30Released},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        // Two held frames come first, to show that holding on does not repeat or bring forward the
        // release.
        EXPECT_EQ(Frame({c.slot}).*c.flag, 0);
        EXPECT_EQ(Frame({c.slot}).*c.flag, 0);
        EXPECT_EQ(Frame().*c.flag, 1);
        EXPECT_EQ(Frame().*c.flag, 0);
    }
    // The screenshot key is fixed.
    Codes({KRGameInputTranslator::kKeyScreenshot});
    // Pressed by its code and not through a slot, this key gives its release for one frame as the
    // others do.
    EXPECT_EQ(Frame().mubScreenshotKey, 1);
    EXPECT_EQ(Frame().mubScreenshotKey, 0);
}

TEST_F(KRGameInputTranslatorTest, HeldSlotsAndArrowsSetTheirFlagsOnlyWhileDown) {
    KRrawInput& held = Frame({18, 21, 22, 24});
    EXPECT_EQ(held.mubViewMode, 1);
    EXPECT_EQ(held.mubSuspendAction, 1);
    EXPECT_EQ(held.mubModifier, 1);
    EXPECT_EQ(held.mubZoomIn, 1);
    // Zoom out was not pressed, which guards against one zoom key setting both flags.
    EXPECT_EQ(held.mubZoomOut, 0);
    KRrawInput& arrows = Codes({KRGameInputTranslator::kKeyLeft, KRGameInputTranslator::kKeyDown});
    EXPECT_EQ(arrows.mubScrollLeft, 1);
    EXPECT_EQ(arrows.mubScrollDown, 1);
    // The flags are unsigned, so a sum of zero means each of them is zero. It also shows that the
    // slots held on the frame before have let go.
    EXPECT_EQ(arrows.mubScrollUp + arrows.mubScrollRight + arrows.mubViewMode + arrows.mubZoomIn, 0);
    // The display's view latch holds the view mode without the key.
    mTranslator->SetState(KRtranslateStateViewLatchOn);
    EXPECT_EQ(Frame().mubViewMode, 1);
    mTranslator->SetState(KRtranslateStateViewLatchOff);
    EXPECT_EQ(Frame().mubViewMode, 0);
}

TEST_F(KRGameInputTranslatorTest, TheMenuAndSelectionMarkKeysToggleOnRelease) {
    // The two toggles start apart: this one at 1, so its first release turns it off, and that of
    // slot 26 at 0, so its first release turns it on.
    EXPECT_EQ(mTranslator->mRawInput.mubKey20Toggle, 1);
    Frame({20});
    EXPECT_EQ(Frame().mubKey20Toggle, 0);
    Frame({20});
    EXPECT_EQ(Frame().mubKey20Toggle, 1);

    // Slot 26 drives two flags: one follows the key while it is down, the other waits for the
    // release.
    EXPECT_EQ(Frame({26}).mubKey26Held, 1);
    EXPECT_EQ(Frame({26}).mubKey26Toggle, 0);
    KRrawInput& up = Frame();
    EXPECT_EQ(up.mubKey26Held, 0);
    EXPECT_EQ(up.mubKey26Toggle, 1);
    EXPECT_EQ(Frame().mubKey26Toggle, 1);  // flips once per release
}

TEST_F(KRGameInputTranslatorTest, SetStateSwitchesItsFlagsAndIgnoresOtherCodes) {
    const struct {
        KRtranslateState on, off;
        uint8_t KRrawInput::*flag;
    } cases[] = {
        {KRtranslateStateViewLatchOn, KRtranslateStateViewLatchOff, &KRrawInput::mubViewModeLatch},
        {KRtranslateStateRecordingOn, KRtranslateStateRecordingOff, &KRrawInput::mubRecording},
        {KRtranslateStateKey20ToggleOn, KRtranslateStateKey20ToggleOff, &KRrawInput::mubKey20Toggle},
        {KRtranslateStateReloadOn, KRtranslateStateReloadOff, &KRrawInput::mubReload},
        {KRtranslateStateKey26ToggleOn, KRtranslateStateKey26ToggleOff, &KRrawInput::mubKey26Toggle},
        {KRtranslateStateFollowOn, KRtranslateStateFollowOff, &KRrawInput::mubFollowMode},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.on);
        EXPECT_TRUE(mTranslator->SetState(c.on));
        // Read straight from the record with no frame in between: SetState acts at once.
        EXPECT_EQ(mTranslator->mRawInput.*c.flag, 1);
        EXPECT_TRUE(mTranslator->SetState(c.off));
        EXPECT_EQ(mTranslator->mRawInput.*c.flag, 0);
    }
    // The toggle the display set is the one the next release flips.
    mTranslator->SetState(KRtranslateStateKey20ToggleOff);
    Frame({20});
    EXPECT_EQ(Frame().mubKey20Toggle, 1);

    // A copy and not a reference, since the comparison below needs the values from before the
    // call.
    const KRrawInput before = mTranslator->mRawInput;
    // Code 8 belongs to none of the pairs above. It is still answered with true, and the six flags
    // keep their values.
    EXPECT_TRUE(mTranslator->SetState(static_cast<KRtranslateState>(8)));
    for (const auto& c : cases) EXPECT_EQ(mTranslator->mRawInput.*c.flag, before.*c.flag) << c.on;
}

TEST_F(KRGameInputTranslatorTest, ALockedUserKeepsOnlyTheMenuAndPauseKeysAndNoEdgeScroll) {
    // The engine is not handed to the translator; that it exists is enough for its lock to be
    // obeyed.
    KREngine engine;
    Frame({27});
    EXPECT_EQ(Frame().mubKey27Released, 1);  // released the frame before the lock
    engine.mbUserLocked = 1;
    // That release does not act again while locked.
    EXPECT_EQ(Frame().mubKey27Released, 0);

    // Six keys go down and come up together under the lock. The releases of 26 and 30 get through,
    // and that of 16 does not.
    Frame({26, 30, 16, 18, 22, 24});
    KRrawInput& locked = Frame();
    EXPECT_EQ(locked.mubKey26Toggle, 1);
    EXPECT_EQ(locked.mubKey30Released, 1);
    EXPECT_EQ(locked.mubKey16Released, 0);
    Frame({20, 18, 22, 24});
    KRrawInput& held = Frame({18, 22, 24});
    // The toggle of slot 20 began at 1 and its key has just been released, so a 1 here means the
    // lock kept it from flipping.
    EXPECT_EQ(held.mubKey20Toggle, 1);
    EXPECT_EQ(held.mubViewMode + held.mubModifier + held.mubZoomIn, 0);
    Codes({KRGameInputTranslator::kKeyLeft});
    EXPECT_EQ(mTranslator->mRawInput.mubScrollLeft, 0);

    // The top left corner with one wheel step would set three flags. The same call after unlocking
    // sets them all, so the lock alone makes the difference.
    KRrawInput& mouse = mTranslator->TranslateMouseInput(QLGeoPoint2D(0.0f, 0.0f), 1);
    EXPECT_EQ(mouse.mubScrollLeft + mouse.mubScrollUp + mouse.mubZoomIn, 0);

    engine.mbUserLocked = 0;
    KRrawInput& free = mTranslator->TranslateMouseInput(QLGeoPoint2D(0.0f, 0.0f), 1);
    EXPECT_EQ(free.mubScrollLeft, 1);
    EXPECT_EQ(free.mubScrollUp, 1);
    EXPECT_EQ(free.mubZoomIn, 1);
}

TEST_F(KRGameInputTranslatorTest, EdgesScrollOutsideTheDeadZonesOfTheProfilesScreen) {
    const float w = 1024.0f, h = 576.0f;
    // The display's four corner segments.
    mTranslator->ClearDeadZone();
    // With this screen the left segment covers y 530 to 573 at x 0, and the first bottom one x 2
    // to 46 at y 575. The corner pixels between them stay outside both.
    mTranslator->AddToDeadZone(QLGeoPoint2D(0, h - 46), QLGeoPoint2D(0, h - 3));
    mTranslator->AddToDeadZone(QLGeoPoint2D(2, h - 1), QLGeoPoint2D(46, h - 1));
    mTranslator->AddToDeadZone(QLGeoPoint2D(w - 46, h - 1), QLGeoPoint2D(w - 3, h - 1));
    // Given from the lower end to the upper, unlike the left one: the ends may come in either
    // order, as the case at (1023, 556) checks.
    mTranslator->AddToDeadZone(QLGeoPoint2D(w - 1, h - 3), QLGeoPoint2D(w - 1, h - 46));
    EXPECT_EQ(mTranslator->mbDeadZonesChanged, 1);
    // The cases sit on both sides of the segments' ends. At x 0, y 529 is just above the segment
    // and scrolls left, 566 is inside and does nothing, and 574 is just below and scrolls left
    // again.
    const struct {
        float x, y;
        uint8_t up, down, left, right;
    } cases[] = {
        {500, 300, 0, 0, 0, 0},    {500, 0, 1, 0, 0, 0},        {0, 0, 1, 0, 1, 0},
        {w - 1, 300, 0, 0, 0, 1},  {500, h - 1, 0, 1, 0, 0},    {20, h - 1, 0, 0, 0, 0},
        {1, h - 1, 0, 1, 0, 0},    {w - 2, h - 1, 0, 1, 0, 0},  {w - 20, h - 1, 0, 0, 0, 0},
        {0, h - 10, 0, 0, 0, 0},   {0, h - 2, 0, 0, 1, 0},      {0, h - 47, 0, 0, 1, 0},
        {w - 1, h - 20, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        // A keyboard frame without keys comes first, so that scrolling from the case before cannot
        // linger in the flags.
        Frame();
        KRrawInput& r = mTranslator->TranslateMouseInput(QLGeoPoint2D(c.x, c.y), 0);
        EXPECT_EQ(r.mubScrollUp, c.up);
        EXPECT_EQ(r.mubScrollDown, c.down);
        EXPECT_EQ(r.mubScrollLeft, c.left);
        EXPECT_EQ(r.mubScrollRight, c.right);
    }
    EXPECT_TRUE(mTranslator->IsInDeadZone(QLGeoPoint2D(20, h - 1)));
    // Once the zones are cleared, the point that was dead a moment ago scrolls down.
    mTranslator->ClearDeadZone();
    EXPECT_FALSE(mTranslator->IsInDeadZone(QLGeoPoint2D(20, h - 1)));
    Frame();
    EXPECT_EQ(mTranslator->TranslateMouseInput(QLGeoPoint2D(20, h - 1), 0).mubScrollDown, 1);
}

TEST_F(KRGameInputTranslatorTest, TheWheelZoomsBesideTheZoomKeys) {
    // The wheel adds to the keys and cancels nothing: slot 25 held with a wheel of 1 sets both
    // zoom flags. Only the sign counts, as 3 gives the same flag value of 1 as a single step
    // would.
    const struct {
        int slot;  // the zoom key held, -1 none
        int16_t wheel;
        uint8_t in, out;
    } cases[] = {
        {-1, 0, 0, 0},  {-1, 3, 1, 0},  {-1, -2, 0, 1}, {25, 1, 1, 1},
        {24, -1, 1, 1}, {25, 0, 0, 1},  {24, 0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.slot << " " << c.wheel);
        if (c.slot < 0)
            Frame();
        else
            Frame({static_cast<uint16_t>(c.slot)});
        // The keyboard is translated before the mouse, so the wheel is laid over the zoom flags
        // the keys have just set.
        KRrawInput& r = mTranslator->TranslateMouseInput(QLGeoPoint2D(500, 300), c.wheel);
        EXPECT_EQ(r.mubZoomIn, c.in);
        EXPECT_EQ(r.mubZoomOut, c.out);
    }
}

TEST_F(KRGameInputTranslatorTest, KeyValuesOfTheDisplayCommandsFollowTheProfile) {
    // Indexed by command, holding the slot. The order is not straight: commands 1 and 2 are
    // crossed, as are 11 and 12, and command 14 jumps to slot 23, whose code is 0x27.
    const uint16_t slots[18] = {0, 2, 1, 3, 4, 5, 6, 7, 8, 9, 10, 14, 13, 15, 23, 28, 29, 30};
    for (uint16_t command = 0; command < 18; ++command)
        EXPECT_EQ(mTranslator->GetKeyValue(command), Code(slots[command])) << command;
    // Numbers past the last command give 0, the same answer as for a command with no key.
    EXPECT_EQ(mTranslator->GetKeyValue(18), 0);
    EXPECT_EQ(mTranslator->GetKeyValue(0xFFFF), 0);

    // New bindings take effect when reflected; without a profile nothing is
    // bound and no key acts.
    mProfiles->mKeys[23] = 0x42;
    // The translator works from its own copy of the bindings: command 14 still answers 0x27 until
    // the profile is reflected, and 0x42 after that.
    EXPECT_EQ(mTranslator->GetKeyValue(14), Code(23));
    mTranslator->ReflectKeysFromActiveProfile();
    EXPECT_EQ(mTranslator->GetKeyValue(14), 0x42);
    mProfiles->mActive = false;
    mTranslator->ReflectKeysFromActiveProfile();
    EXPECT_EQ(mTranslator->GetKeyValue(14), 0);
    QLInputKeyboardState none;
    mTranslator->TranslateKeyboardInput(none);
    // Two frames with no key down and no bindings: an unbound slot must not be taken for a key
    // that was just released.
    EXPECT_EQ(mTranslator->TranslateKeyboardInput(none).mubKey11Released, 0);
}

TEST_F(KRGameInputTranslatorTest, ResetsForgetTheKeysAndTheFocusHookResetsWhileATranslatorExists) {
    ASSERT_EQ(KRGameInputTranslator::mpInstance, mTranslator.get());
    ASSERT_NE(zarsdlfw_focus_gained_hook, nullptr);
    Frame({27, 18});
    // Set by hand, as if the window had lost the focus, so the hook has something to clear besides
    // the held keys.
    mTranslator->mRawInput.mubInactive = 1;
    zarsdlfw_focus_gained_hook();
    EXPECT_EQ(mTranslator->mRawInput.mubViewMode, 0);
    EXPECT_EQ(mTranslator->mRawInput.mubInactive, 0);
    // The key held while away does not count as released.
    EXPECT_EQ(Frame().mubKey27Released, 0);

    mTranslator->SetState(KRtranslateStateRecordingOn);
    Frame({28});
    // Reset also drops what SetState had switched on, and it forgets that slot 28 was down, so the
    // next frame reports no release.
    mTranslator->Reset();
    EXPECT_EQ(mTranslator->mRawInput.mubRecording, 0);
    EXPECT_EQ(Frame().mubKey28Released, 0);

    // The hook has to go together with the translator, or the next gain of focus would reach an
    // object that no longer exists.
    mTranslator.reset();
    EXPECT_EQ(KRGameInputTranslator::mpInstance, nullptr);
    EXPECT_EQ(zarsdlfw_focus_gained_hook, nullptr);
}

}  // namespace
