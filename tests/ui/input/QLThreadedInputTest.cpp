// The input queue: records, folding, the cursor's motion, mouse lock, key codes.
#include <gtest/gtest.h>

#include <set>

#include "ui/input/QLInput.h"
#include "ui/input/QLKeyCodes.h"
#include "ui/input/QLThreadedInput.h"
#include "UITestSupport.h"

namespace {

using ThreadedInputTest = InputTest;

// Key events go through the same path as the rest of the input: OnSDLEvent appends a record to a
// class-wide queue, and each PopInput takes the oldest record and folds it into structures owned
// by the caller. The count is asserted before indexing, because reading mlistInput[0] of an empty
// queue would be invalid.
TEST_F(ThreadedInputTest, KeyPressAndReleaseQueueTwoRecordsThatFoldIntoTheKeyState) {
    QLThreadedInput::OnSDLEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_A));
    QLThreadedInput::OnSDLEvent(KeyEvent(SDL_KEYUP, SDL_SCANCODE_A));
    ASSERT_EQ(QLThreadedInput::GetNumberOfInputs(), 2);
    const QLThreadedInputElement& down = QLThreadedInput::mlistInput[0];
    // The record type is SDL's own event number, 768 being SDL_KEYDOWN (0x300) and 769 SDL_KEYUP.
    // The first value is the translated key code, not the SDL scancode.
    EXPECT_EQ(down.mulType, 768u);
    EXPECT_EQ(down.mlValue1, 0x1E);
    EXPECT_EQ(down.mlValue2, KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_A).key.keysym.sym) << "the symbol is kept";
    EXPECT_EQ(QLThreadedInput::mlistInput[1].mulType, 769u);

    // The same keys object goes through both pops, since a fold only applies one record to what is
    // already there: the press sets entry 0x1E to 1 and the release sets it back to 0. The third
    // pop finds the queue empty and returns false.
    QLInputMouseState mouse;
    QLInputKeyboardState keys;
    ASSERT_TRUE(QLThreadedInput::PopInput(mouse, keys));
    EXPECT_EQ(keys[0x1E], 1);
    ASSERT_TRUE(QLThreadedInput::PopInput(mouse, keys));
    EXPECT_EQ(keys[0x1E], 0);
    EXPECT_FALSE(QLThreadedInput::PopInput(mouse, keys));
    EXPECT_EQ(QLThreadedInput::keyboardStateLocal[0x1E], 0) << "keys never reach the cursor's fold";
}

// Translation yields 0 for a scancode without a key code, and OnSDLEvent then queues nothing, so a
// consumer never sees a key record with code 0 from these cases. Both SYSREQ and PRINTSCREEN give
// 0xB7. As the table holds a single scancode per code, the second one needs handling outside the
// table.
TEST_F(ThreadedInputTest, ScancodesBecomeKeyCodesOrAreDropped) {
    struct Case {
        SDL_Scancode scancode;
        uint8_t code;  // 0: nothing queued
    } cases[] = {
        {SDL_SCANCODE_A, 0x1E},       {SDL_SCANCODE_F12, 0x58},      {SDL_SCANCODE_ESCAPE, 0x01},
        {SDL_SCANCODE_KP_DECIMAL, 0x53}, {SDL_SCANCODE_KP_PERIOD, 0}, {SDL_SCANCODE_SLEEP, 0xDF},
        {SDL_SCANCODE_UNKNOWN, 0},    {SDL_SCANCODE_F24, 0},
        // The screenshot key: the table's system request, and Print Screen as X11 sends it.
        {SDL_SCANCODE_SYSREQ, 0xB7},  {SDL_SCANCODE_PRINTSCREEN, 0xB7},
    };
    for (const Case& c : cases) {
        // The queue outlives each case, so it is emptied first. Otherwise the count would grow
        // past 1 and index 0 would still hold the record of an earlier case.
        QLThreadedInput::CleanUpInputs();
        QLThreadedInput::OnSDLEvent(KeyEvent(SDL_KEYDOWN, c.scancode));
        EXPECT_EQ(sdlscan_to_dik(c.scancode), c.code) << "scancode " << c.scancode;
        if (c.code == 0) {
            EXPECT_EQ(QLThreadedInput::GetNumberOfInputs(), 0) << "scancode " << c.scancode;
        } else {
            ASSERT_EQ(QLThreadedInput::GetNumberOfInputs(), 1) << "scancode " << c.scancode;
            EXPECT_EQ(QLThreadedInput::mlistInput[0].mlValue1, c.code);
        }
    }
}

// Walks all 256 codes and checks that the reverse lookup returns to the code it started from. Two
// codes sharing a scancode would break this, because the reverse lookup can return only one of
// them.
TEST_F(ThreadedInputTest, KeyTableIsOneToOneAndComplete) {
    std::set<uint32_t> scancodes;
    int listed = 0;
    for (unsigned code = 0; code < 256; ++code) {
        const uint32_t scancode = dik_to_sdlscan[code];
        // A zero entry, which is SDL_SCANCODE_UNKNOWN, marks a code with no key. Such entries
        // repeat, so they must be skipped before the duplicate check.
        if (scancode == 0) continue;
        ++listed;
        EXPECT_TRUE(scancodes.insert(scancode).second) << "code " << code << " shares scancode " << scancode;
        EXPECT_EQ(sdlscan_to_dik(scancode), code);
    }
    // Adding or removing a table entry changes this count, so it must be updated along with the
    // table. Code 0 has to stay unused because the reverse lookup returns 0 to mean that there is
    // no key.
    EXPECT_EQ(listed, 119);
    EXPECT_EQ(dik_to_sdlscan[0], 0u);
    EXPECT_EQ(dik_to_sdlscan[255], 0u);
}

// The names the program tests keys by name the key they say.
TEST_F(ThreadedInputTest, NamedKeyCodesNameTheirKeys) {
    const struct {
        uint8_t code;
        SDL_Scancode scancode;
    } names[] = {
        {kKeyEscape, SDL_SCANCODE_ESCAPE}, {kKeyDigit1, SDL_SCANCODE_1},       {kKeyDigit0, SDL_SCANCODE_0},
        {kKeyBackspace, SDL_SCANCODE_BACKSPACE}, {kKeyTab, SDL_SCANCODE_TAB},  {kKeyW, SDL_SCANCODE_W},
        {kKeyR, SDL_SCANCODE_R},           {kKeyReturn, SDL_SCANCODE_RETURN},  {kKeyControl, SDL_SCANCODE_LCTRL},
        {kKeyLeftShift, SDL_SCANCODE_LSHIFT}, {kKeyRightShift, SDL_SCANCODE_RSHIFT}, {kKeyAlt, SDL_SCANCODE_LALT},
        {kKeySpace, SDL_SCANCODE_SPACE},   {kKeyPadEnter, SDL_SCANCODE_KP_ENTER}, {kKeyRightControl, SDL_SCANCODE_RCTRL},
        {kKeyRightAlt, SDL_SCANCODE_RALT}, {kKeyHome, SDL_SCANCODE_HOME},      {kKeyUp, SDL_SCANCODE_UP},
        {kKeyLeft, SDL_SCANCODE_LEFT},     {kKeyRight, SDL_SCANCODE_RIGHT},    {kKeyEnd, SDL_SCANCODE_END},
        {kKeyDown, SDL_SCANCODE_DOWN},     {kKeyDelete, SDL_SCANCODE_DELETE},
    };
    // The int conversion makes a failure print the code as a number; a uint8_t would be streamed
    // as a character.
    for (const auto& name : names) EXPECT_EQ(dik_to_sdlscan[name.code], uint32_t{name.scancode}) << int{name.code};
}

// A button record replaces all three flags instead of changing one. Pressing right and then left
// leaves 1, 0, 0, with right no longer set, and releasing left clears right as well. An X1 press
// matches none of the three flags, so it leaves them all at 0.
TEST_F(ThreadedInputTest, ButtonRecordsSetExactlyThePressedButtonAndAnyReleaseClearsAll) {
    struct Step {
        Uint32 type;
        Uint8 button;
        uint8_t left, right, middle;
    } steps[] = {
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 0, 1, 0},
        {SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 0, 0, 0},
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 0, 1, 0},
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 0, 0},
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 0, 0, 1},
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 0, 0, 0},
    };
    // One mouse state is carried through all the steps, so a flag left over from the step before
    // would show up as a failure.
    QLInputMouseState mouse;
    QLInputKeyboardState keys;
    for (const Step& s : steps) {
        QLThreadedInput::OnSDLEvent(ButtonEvent(s.type, s.button));
        ASSERT_TRUE(QLThreadedInput::PopInput(mouse, keys));
        EXPECT_EQ(mouse.mubLeft, s.left) << "button " << int(s.button);
        EXPECT_EQ(mouse.mubRight, s.right) << "button " << int(s.button);
        EXPECT_EQ(mouse.mubMiddle, s.middle) << "button " << int(s.button);
    }
    EXPECT_EQ(QLThreadedInput::mouseStateLocal.mubLeft, 0);
}

// The pointer moves by the motion times the factor and is then held inside the box, whose far edge
// is exclusive. With factor 0.5, 100 + 10 * 0.5 gives 105 and 100 - 5 * 0.5 gives 97.5. With
// factor 2, 1000 + 24 reaches 1024 and ends at 1023. A pointer at 1023.4 stays there under zero
// motion, but one more unit brings it back to 1023.
TEST_F(ThreadedInputTest, MotionMovesThePointerScaledAndConfined) {
    QLThreadedInput::mboxClipping = QLGeoBoundingBox2D(0, 0, 1024, 768);
    struct Case {
        float factor, startX, startY;
        int dx, dy;
        float x, y;
    } cases[] = {
        {0.5f, 100, 100, 10, -5, 105, 97.5f},
        {1.0f, 1023.4f, 10, 0, 0, 1023.4f, 10},
        {1.0f, 1023.4f, 10, 1, 0, 1023, 10},
        {2.0f, 1000, 10, 12, 0, 1023, 10},
        {1.0f, 5, 5, -20, -20, 0, 0},
        {1.0f, 5, 760, 0, 8, 5, 767},
    };
    for (const Case& c : cases) {
        vardello_mouse_factor = c.factor;
        QLThreadedInput::mpointPosition = QLGeoPoint2D(c.startX, c.startY);
        QLThreadedInput::OnSDLEvent(MotionEvent(c.dx, c.dy));
        EXPECT_FLOAT_EQ(QLThreadedInput::mpointPosition.x, c.x) << "from " << c.startX << " by " << c.dx;
        EXPECT_FLOAT_EQ(QLThreadedInput::mpointPosition.y, c.y) << "from " << c.startY << " by " << c.dy;
        // The displacement keeps the raw motion, before scaling and confinement: the first case
        // stores 10, -5 although the pointer moved by only 5, -2.5.
        EXPECT_EQ(QLThreadedInput::mvectorDisplace, QLGeoVector2D(float(c.dx), float(c.dy)));
    }
    EXPECT_EQ(QLThreadedInput::mouseStateLocal.mswX, 0) << "motion is used once";
}

TEST_F(ThreadedInputTest, AnEmptyClippingBoxLeavesThePointerFree) {
    QLThreadedInput::mpointPosition = QLGeoPoint2D(3, 4);
    // With no box to hold it, the pointer may go negative: 3 - 10 is -7 and 4 + 2000 is 2004.
    // These figures need a mouse factor of 1.
    QLThreadedInput::OnSDLEvent(MotionEvent(-10, 2000));
    EXPECT_EQ(QLThreadedInput::mpointPosition, QLGeoPoint2D(-7, 2004));
}

TEST_F(ThreadedInputTest, WheelStaysInThePoppedStateUntilTheCallerClearsIt) {
    // Only the second argument, -3, reaches mswWheel; the 1 does not show up there.
    QLThreadedInput::OnSDLEvent(WheelEvent(1, -3));
    QLThreadedInput::OnSDLEvent(MotionEvent(4, 6));
    QLInputMouseState mouse;
    QLInputKeyboardState keys;
    ASSERT_TRUE(QLThreadedInput::PopInput(mouse, keys));
    EXPECT_EQ(mouse.mswWheel, -3);
    // This pop folds the motion record and leaves the wheel value alone. A caller that reuses its
    // state must zero mswWheel after using it, or the same turn counts again.
    ASSERT_TRUE(QLThreadedInput::PopInput(mouse, keys));
    EXPECT_EQ(mouse.mswWheel, -3);
    EXPECT_EQ(mouse.mswX, 4);
    EXPECT_EQ(mouse.mswY, 6);
}

TEST_F(ThreadedInputTest, MotionIsCutTo16Bits) {
    // Both values lie outside the int16_t range and wrap instead of saturating: 70000 - 65536 is
    // 4464, and -70000 + 65536 is -4464.
    QLThreadedInput::OnSDLEvent(MotionEvent(70000, -70000));
    QLInputMouseState mouse;
    QLInputKeyboardState keys;
    ASSERT_TRUE(QLThreadedInput::PopInput(mouse, keys));
    EXPECT_EQ(mouse.mswX, static_cast<int16_t>(70000));
    EXPECT_EQ(mouse.mswY, static_cast<int16_t>(-70000));
}

TEST_F(ThreadedInputTest, MouseLockKeepsMotionFromPoppedStatesAndSumsItForTheDirection) {
    QLThreadedInput::mbMouseLocked = true;
    QLInputMouseState mouse;
    // Nonzero starting values reveal both an overwrite by the motion of 25 and a reset to zero.
    mouse.mswX = 7;
    mouse.mswY = 8;
    QLInputKeyboardState keys;

    QLThreadedInput::OnSDLEvent(MotionEvent(25, 0));
    QLThreadedInput::OnSDLEvent(WheelEvent(0, 2));
    while (QLThreadedInput::PopInput(mouse, keys)) {
    }
    EXPECT_EQ(mouse.mswX, 7);
    EXPECT_EQ(mouse.mswY, 8);
    // The lock holds back the wheel too: the queued turn of 2 does not reach the popped state.
    EXPECT_EQ(mouse.mswWheel, 0);
    // Reading a direction uses up the sum. The motion of 25 yields 0 once, and the next call
    // returns 2, the answer when the sum is not large enough either way.
    EXPECT_EQ(QLThreadedInput::GetDirection(), 0);
    EXPECT_EQ(QLThreadedInput::GetDirection(), 2);

    // Upward motion counts as leftward; 20 units are not enough.
    QLThreadedInput::OnSDLEvent(MotionEvent(-10, 10));
    EXPECT_EQ(QLThreadedInput::GetDirection(), 2);
    QLThreadedInput::OnSDLEvent(MotionEvent(-1, 0));
    EXPECT_EQ(QLThreadedInput::GetDirection(), 1);
    EXPECT_EQ(QLThreadedInput::mswCalculus, 0);

    // Only the cursor's own fold sums: a disabled mouse sums nothing.
    QLThreadedInput::SetMouseEnabled(false);
    QLThreadedInput::OnSDLEvent(MotionEvent(100, 0));
    EXPECT_EQ(QLThreadedInput::GetDirection(), 2);
}

// Disabling the mouse stops the pointer but not the queue, so both records still arrive. Only the
// change from off to on empties the queue, and it drops the waiting key press along with the
// motion. Repeating the current setting, off or on, leaves the queue as it is.
TEST_F(ThreadedInputTest, SwitchingTheMouseBackOnDiscardsWhatWaits) {
    QLThreadedInput::SetMouseEnabled(false);
    QLThreadedInput::mpointPosition = QLGeoPoint2D(50, 50);
    QLThreadedInput::OnSDLEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_B));
    QLThreadedInput::OnSDLEvent(MotionEvent(5, 5));
    EXPECT_EQ(QLThreadedInput::mpointPosition, QLGeoPoint2D(50, 50)) << "a disabled mouse does not move";
    EXPECT_EQ(QLThreadedInput::GetNumberOfInputs(), 2);

    QLThreadedInput::SetMouseEnabled(false);
    EXPECT_EQ(QLThreadedInput::GetNumberOfInputs(), 2);
    QLThreadedInput::SetMouseEnabled(true);
    EXPECT_EQ(QLThreadedInput::GetNumberOfInputs(), 0);

    QLThreadedInput::OnSDLEvent(MotionEvent(5, 5));
    QLThreadedInput::SetMouseEnabled(true);
    EXPECT_EQ(QLThreadedInput::GetNumberOfInputs(), 1) << "on to on changes nothing";
    EXPECT_EQ(QLThreadedInput::mpointPosition, QLGeoPoint2D(55, 55));
}

TEST_F(ThreadedInputTest, RetrieveFoldsWithoutRemovingAndRefusesMissingRecords) {
    QLThreadedInput::OnSDLEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_C));
    QLThreadedInput::OnSDLEvent(MotionEvent(3, 4));
    QLInputMouseState mouse;
    QLInputKeyboardState keys;
    // Only the record at the given index is folded, not those before it. Index 1 is the motion, so
    // the press of C at index 0 leaves keys[0x2E] at 0.
    EXPECT_TRUE(QLThreadedInput::RetrieveInputUTS(1, mouse, keys, false));
    EXPECT_EQ(mouse.mswX, 3);
    EXPECT_EQ(keys[0x2E], 0);
    EXPECT_EQ(QLThreadedInput::GetNumberOfInputsUTS(), 2);

    // Clearing the 3 left by the first call lets the later check for 0 show that a refused call
    // writes no motion.
    mouse = QLInputMouseState();
    EXPECT_FALSE(QLThreadedInput::RetrieveInputUTS(2, mouse, keys, false));
    // This index would be -1 if it were compared as a signed number and would then pass a test
    // against the count of 2.
    EXPECT_FALSE(QLThreadedInput::RetrieveInputUTS(0xFFFFFFFFu, mouse, keys, true));
    EXPECT_EQ(mouse.mswX, 0);
    EXPECT_EQ(QLThreadedInput::GetNumberOfInputs(), 2);

    EXPECT_TRUE(QLThreadedInput::CleanUpInputs());
    EXPECT_FALSE(QLThreadedInput::RetrieveInputUTS(0, mouse, keys, false));
}

TEST_F(ThreadedInputTest, OtherEventsAreIgnoredAndNoCharacterIsServed) {
    SDL_Event event;
    // Only the type is set per pass, so the other fields are zeroed to avoid handing over
    // indeterminate values.
    SDL_zero(event);
    for (Uint32 type : {Uint32(SDL_TEXTINPUT), Uint32(SDL_QUIT), Uint32(SDL_USEREVENT), Uint32(SDL_JOYAXISMOTION)}) {
        event.type = type;
        QLThreadedInput::OnSDLEvent(event);
    }
    EXPECT_EQ(QLThreadedInput::GetNumberOfInputs(), 0);
    EXPECT_EQ(QLThreadedInput::GetChar(), 0);
}

TEST_F(ThreadedInputTest, TheObjectHoldsTheShellsInputHookForItsLifetime) {
    EXPECT_EQ(zarsdlfw_input_hook, &QLThreadedInput::OnSDLEvent);
    {
        // Gives the pointer and the queue something to lose, so that the reset by the constructor
        // below can be seen.
        QLThreadedInput::mpointPosition = QLGeoPoint2D(9, 9);
        QLThreadedInput::OnSDLEvent(MotionEvent(1, 1));
        // The state is static, so constructing a second object wipes what the first one had
        // gathered. The hook is a single pointer as well: once this object has gone it is null,
        // and an earlier holder is not put back.
        QLThreadedInput second;
        EXPECT_EQ(QLThreadedInput::GetNumberOfInputs(), 0) << "construction resets the class-wide state";
        EXPECT_EQ(QLThreadedInput::mpointPosition, QLGeoPoint2D(0, 0));
        EXPECT_TRUE(second.Run());
        second.Destroy();
    }
    EXPECT_EQ(zarsdlfw_input_hook, nullptr);
}

}  // namespace
