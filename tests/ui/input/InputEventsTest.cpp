// SDL events through the shell's event hook into the queue, and the
// characters of keys under the X server's layout. Needs a display: the
// shell is started by the shared test environment.
#include <SDL.h>

#include <gtest/gtest.h>

#include "ui/input/QLInput.h"
#include "ui/input/QLThreadedInput.h"
#include "UITestSupport.h"
#include "platform/zarsdlfw.h"
#include "platform/zarsdlfw_boot.h"

namespace {

// Each test starts with an empty SDL queue and gets the boot mode it sets undone afterwards, since
// that mode is a global shared with other tests.
class InputEventsTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        mBootMode = vardello_boot_mode;
        // Pumping first brings pending system events into SDL's queue, so that the flush removes
        // them too; a stray mouse movement would upset the counts below.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        vardello_boot_mode = mBootMode;
        InputTest::TearDown();
    }

    // SDL_PushEvent() returns 1 when the event was queued and 0 when a filter dropped it, so the
    // check asks for 1 and not just for no error.
    static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
    // The frame step that pumps events, without presenting.
    static void Pump() { zarsdlfw_sdl_frame(zarsdlfw_render_target_t{}, nullptr, false); }

    int32_t mBootMode = 0;
};

TEST_F(InputEventsTest, PushedEventsReachTheQueueThroughTheShellInOrder) {
    vardello_boot_mode = 1;
    QLThreadedInput::mpointPosition = QLGeoPoint2D(100, 100);
    Push(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_RETURN));
    Push(MotionEvent(12, -7));
    Push(ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT));
    Push(WheelEvent(0, 2));
    Push(ButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT));
    Push(KeyEvent(SDL_KEYUP, SDL_SCANCODE_RETURN));
    Pump();

    ASSERT_EQ(QLThreadedInput::GetNumberOfInputs(), 6);
    EXPECT_EQ(QLThreadedInput::mpointPosition, QLGeoPoint2D(112, 93)) << "the cursor moved at once";

    QLInputMouseState mouse;
    QLInputKeyboardState keys;
    // These are SDL's own event numbers in the order pushed: key down, motion, button down, wheel,
    // button up, key up.
    const uint32_t types[] = {768, 1024, 1025, 1027, 1026, 769};
    for (uint32_t type : types) {
        // The type is read from the head of the queue before PopInput() removes that entry and
        // applies it to the two states.
        ASSERT_EQ(QLThreadedInput::mlistInput[0].mulType, type);
        ASSERT_TRUE(QLThreadedInput::PopInput(mouse, keys));
        switch (type) {
        case 768: EXPECT_EQ(keys[0x1C], 1); break;
        case 1024: EXPECT_EQ(mouse.mswX, 12); EXPECT_EQ(mouse.mswY, -7); break;
        case 1025: EXPECT_EQ(mouse.mubLeft, 1); break;
        case 1027: EXPECT_EQ(mouse.mswWheel, 2); break;
        case 1026: EXPECT_EQ(mouse.mubLeft, 0); break;
        case 769: EXPECT_EQ(keys[0x1C], 0); break;
        }
    }
    EXPECT_FALSE(QLThreadedInput::PopInput(mouse, keys));
}

TEST_F(InputEventsTest, TheBootMenuKeepsEventsFromTheQueue) {
    vardello_boot_mode = 0;
    Push(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_RETURN));
    Push(MotionEvent(1, 1));
    Pump();
    EXPECT_EQ(QLThreadedInput::GetNumberOfInputs(), 0);
}

TEST_F(InputEventsTest, KeysWithACharacterGiveTheUnshiftedOneAndTypedLettersTakeShiftAndCapsLock) {
    // Codes without a character must leave the buffer as it was, which the '#' put there
    // beforehand shows. 256 lies one past the 256-entry key table.
    struct Case {
        unsigned code;
        bool has;
        wchar_t character;
    } cases[] = {
        {0x1E, true, L'a'},  {0x02, true, L'1'}, {0x39, true, L' '}, {0x3B, false, 0},
        {0x2A, false, 0},    {0x00, false, 0},   {0x54, false, 0},   {256, false, 0},
    };
    for (const Case& c : cases) {
        wchar_t out[2] = {L'#', 0};
        EXPECT_EQ(QLInput::Scan2Unicode(c.code, out, 2, QLInput::ShiftFromState), c.has) << "code " << c.code;
        EXPECT_EQ(out[0], c.has ? c.character : L'#') << "code " << c.code;
        // With no key held, the form that takes a key table must agree with the form that does
        // not.
        unsigned char held[256] = {};
        wchar_t other[2] = {L'#', 0};
        EXPECT_EQ(QLInput::Scan2Unicode(c.code, other, held, 2), c.has) << "code " << c.code;
        EXPECT_EQ(other[0], out[0]) << "no shift";
    }
    // Typed text: Shift (either one) or Caps Lock, not both, capitalises a
    // letter; a digit stays as it is.
    struct Typed {
        unsigned shiftKey;  // 0: none
        bool capsLock;
        wchar_t letter, digit;
    } typed[] = {
        {0x2A, false, L'A', L'1'}, {0x36, false, L'A', L'1'}, {0, true, L'A', L'1'}, {0x2A, true, L'a', L'1'},
    };
    const SDL_Keymod before = SDL_GetModState();
    for (const Typed& t : typed) {
        // The two modifiers come from different places: Caps Lock from SDL's modifier state, Shift
        // from the table of held keys. Together they cancel out, so the last case expects 'a'.
        SDL_SetModState(t.capsLock ? KMOD_CAPS : KMOD_NONE);
        unsigned char held[256] = {};
        if (t.shiftKey != 0) held[t.shiftKey] = 1;
        wchar_t letter = 0, digit = 0;
        EXPECT_TRUE(QLInput::Scan2Unicode(0x1E, &letter, held, 2));
        EXPECT_TRUE(QLInput::Scan2Unicode(0x02, &digit, held, 2));
        EXPECT_EQ(letter, t.letter) << "shift key " << t.shiftKey << ", caps lock " << t.capsLock;
        EXPECT_EQ(digit, t.digit);
        // Key names stay unshifted.
        wchar_t name = 0;
        EXPECT_TRUE(QLInput::Scan2Unicode(0x1E, &name, 2, QLInput::ShiftFromState));
        EXPECT_EQ(name, L'a');
    }
    // The modifier state belongs to SDL as a whole, so it is put back for later tests.
    SDL_SetModState(before);
}

}  // namespace
