/*
 * Turns SDL events into queued records and keeps the software cursor in step with them. The event
 * hook appends a record and, if it came from the mouse, folds it at once into the cursor's own
 * states and moves the pointer. Callers later pop the same records, oldest first, into states of
 * their own. Nothing here takes a lock, so the hook and the callers have to share one thread.
 */
#include "ui/input/QLThreadedInput.h"

#include "engine/QLError.h"
#include "platform/zarsdlfw.h"
#include "platform/zarsdlfw_input.h"
#include "ui/input/QLInput.h"

QLList<QLThreadedInputElement> QLThreadedInput::mlistInput;
bool QLThreadedInput::mbMouseEnabled = true;
bool QLThreadedInput::mbMouseLocked = false;
int16_t QLThreadedInput::mswCalculus = 0;
QLGeoPoint2D QLThreadedInput::mpointPosition;
QLGeoVector2D QLThreadedInput::mvectorDisplace;
QLGeoBoundingBox2D QLThreadedInput::mboxClipping;
QLInputMouseState QLThreadedInput::mouseStateLocal;
QLInputKeyboardState QLThreadedInput::keyboardStateLocal;

namespace {

// The locked sideways sum must go beyond this either way; exactly 20 still counts as no direction.
constexpr int kDirectionThreshold = 20;

// The upper bound is exclusive, so a pointer at the far edge lands one unit inside: between 0 and
// 640, 640 becomes 639, while 639.5 passes unchanged.
float Clamp(float value, float low, float high) {
    if (value < low) return low;
    if (value >= high) return high - 1.0f;
    return value;
}

}  // namespace

// The state is class-wide, so a new instance clears what an earlier one left. The hook is set
// after the resets, so the first event finds fresh state.
QLThreadedInput::QLThreadedInput() {
    mlistInput.Destroy();
    mbMouseEnabled = true;
    mbMouseLocked = false;
    mswCalculus = 0;
    mpointPosition = QLGeoPoint2D();
    mvectorDisplace = QLGeoVector2D();
    mboxClipping = QLGeoBoundingBox2D();
    mouseStateLocal = QLInputMouseState();
    keyboardStateLocal = QLInputKeyboardState();
    ResetCursor();
    zarsdlfw_input_hook = &QLThreadedInput::OnSDLEvent;
}

QLThreadedInput::~QLThreadedInput() {
    DeleteCursorSurfaces();
    // Cleared only while it is still this class's own, so a hook that has since replaced it
    // survives.
    if (zarsdlfw_input_hook == &QLThreadedInput::OnSDLEvent) zarsdlfw_input_hook = nullptr;
}

void QLThreadedInput::OnSDLEvent(const SDL_Event& event) {
    zarsdlfw_input_event_t in;
    zarsdlfw_read_input_event(event, &in);
    QLThreadedInputElement record;
    record.mulType = in.type;
    switch (in.type) {
    case TypeKeyDown:
    case TypeKeyUp: {
        const uint8_t code = sdlscan_to_dik(in.scancode);
        // Code 0 means the scancode names no known key; dropping it keeps entry 0 of the keyboard
        // states unset.
        if (code == 0) return;
        record.mlValue1 = code;
        record.mlValue2 = in.sym;
        mlistInput.InsertLast(record);
        return;  // keys never move the cursor
    }
    case TypeMouseMotion:
    case TypeMouseWheel:
        record.mlValue1 = in.x;
        record.mlValue2 = in.y;
        break;
    case TypeMouseButtonDown:
    case TypeMouseButtonUp:
        record.mlValue1 = static_cast<int32_t>(in.button);
        record.mlValue2 = 0;
        break;
    default:
        return;
    }
    // The record has to be queued first, because the cursor step reads it back from the end of the
    // list.
    mlistInput.InsertLast(record);
    MoveCursorWithNewest();
}

void QLThreadedInput::MoveCursorWithNewest() {
    // With the mouse off, the record stays queued for PopInput but moves no cursor and, under
    // mouse lock, adds nothing to mswCalculus.
    if (mbMouseEnabled) {
        Fold(mlistInput[mlistInput.Count() - 1], mouseStateLocal, keyboardStateLocal, false);
        InputLoop(mouseStateLocal);
    }
    // The cursor's fold keeps button levels only; motion is used once.
    mouseStateLocal.mswX = 0;
    mouseStateLocal.mswY = 0;
    mouseStateLocal.mswWheel = 0;
}

void QLThreadedInput::MouseEventAdded() {
    // On an empty queue the newest index, Count() - 1, would be -1.
    if (mlistInput.IsEmpty()) return;
    MoveCursorWithNewest();
}

void QLThreadedInput::Fold(const QLThreadedInputElement& record, QLInputMouseState& mouse,
                           QLInputKeyboardState& keys, bool fromPop) {
    switch (record.mulType) {
    case TypeKeyDown:
    case TypeKeyUp:
        // Tested before the narrowing cast, which would turn 256 into key 0.
        if (record.mlValue1 >= 0 && record.mlValue1 <= 255)
            keys[static_cast<uint8_t>(record.mlValue1)] = record.mulType == TypeKeyDown ? 1 : 0;
        return;
    case TypeMouseMotion:
        // A mouse record is folded once on arrival and again when popped. Locked motion is summed
        // only in the first pass, or it would count twice.
        if (!mbMouseLocked) {
            mouse.mswX = static_cast<int16_t>(record.mlValue1);
            mouse.mswY = static_cast<int16_t>(record.mlValue2);
        } else if (!fromPop) {
            // 16-bit wrap-around, computed unsigned so no value overflows.
            const uint32_t sideways = static_cast<uint32_t>(record.mlValue1) - static_cast<uint32_t>(record.mlValue2);
            // Motion of x -15 and y 10 gives -25, so a sum of 0 becomes -25 and GetDirection then
            // answers 1.
            mswCalculus = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(mswCalculus) + sideways));
        }
        return;
    case TypeMouseWheel:
        if (!mbMouseLocked) mouse.mswWheel = static_cast<int16_t>(record.mlValue2);
        return;
    case TypeMouseButtonDown:
        // Exactly the pressed button is down.
        mouse.mubLeft = record.mlValue1 == 1;
        mouse.mubRight = record.mlValue1 == 3;
        mouse.mubMiddle = record.mlValue1 == 2;
        return;
    case TypeMouseButtonUp:
        mouse.mubLeft = mouse.mubRight = mouse.mubMiddle = 0;
        return;
    default:
        return;
    }
}

bool QLThreadedInput::PopInput(QLInputMouseState& mouse, QLInputKeyboardState& keys) {
    if (mlistInput.IsEmpty()) return false;
    // The fold comes before DeleteFirst, while the record is still at index 0.
    Fold(mlistInput[0], mouse, keys, true);
    mlistInput.DeleteFirst();
    return true;
}

bool QLThreadedInput::RetrieveInputUTS(unsigned index, QLInputMouseState& mouse, QLInputKeyboardState& keys,
                                       bool fromPop) {
    if (index >= static_cast<unsigned>(mlistInput.Count())) {
        QLError(false, "ui/input/QLThreadedInput", __LINE__, "No input record %u: %d waiting", index,
                mlistInput.Count());
        return false;
    }
    // The record stays queued, so with fromPop false each call under mouse lock adds its motion to
    // the sum again.
    Fold(mlistInput[static_cast<int>(index)], mouse, keys, fromPop);
    return true;
}

int QLThreadedInput::GetNumberOfInputs() { return mlistInput.Count(); }

int QLThreadedInput::GetNumberOfInputsUTS() { return mlistInput.Count(); }

bool QLThreadedInput::CleanUpInputs() {
    mlistInput.Destroy();
    return true;
}

// Only the change from off to on empties the queue; passing true again keeps the waiting records.
void QLThreadedInput::SetMouseEnabled(bool enabled) {
    // Input given while the mouse was off is stale once it comes back.
    if (enabled && !mbMouseEnabled) CleanUpInputs();
    mbMouseEnabled = enabled;
}

bool QLThreadedInput::InputLoop(const QLInputMouseState& mouse) {
    // The displacement keeps the raw motion; the factor scales only the pointer's step, so at
    // factor 2 a motion of 3 moves it by 6.
    mvectorDisplace = QLGeoVector2D(static_cast<float>(mouse.mswX), static_cast<float>(mouse.mswY));
    mpointPosition += mvectorDisplace * vardello_mouse_factor;
    ClampPosition();
    return true;
}

void QLThreadedInput::ClampPosition() {
    if (!mboxClipping.IsSomewhere()) return;
    const QLGeoPoint2D& low = mboxClipping.GetMin();
    const QLGeoPoint2D& high = mboxClipping.GetMax();
    mpointPosition.x = Clamp(mpointPosition.x, low.x, high.x);
    mpointPosition.y = Clamp(mpointPosition.y, low.y, high.y);
}

// A sum within the threshold is kept, so slow motion builds up across calls: 20 gives 2 and stays,
// and one more unit makes 21, which gives 0 and starts over.
int QLThreadedInput::GetDirection() {
    const int d = mswCalculus;
    if (d > kDirectionThreshold || d < -kDirectionThreshold) {
        mswCalculus = 0;
        return d < 1 ? 1 : 0;
    }
    return 2;
}

int QLThreadedInput::GetChar() { return 0; }

bool QLThreadedInput::Run() {
    MainStart();
    mbRunning = true;
    return true;
}

void QLThreadedInput::Destroy() {
    // Set before the join, because Main's loop ends only once it sees the flag. The joinable test
    // covers the usual case of no thread, where join would throw.
    mbEnd = true;
    if (mthread.joinable()) mthread.join();
}

void QLThreadedInput::Main(void*) {
    // Never started; kept for the thread interface.
    while (!mbEnd) MainUpdate();
}

// The cursor's save and work surfaces.
bool QLThreadedInput::MainStart() { return CreateCursorSurfaces(); }

void QLThreadedInput::MainUpdate() {}
