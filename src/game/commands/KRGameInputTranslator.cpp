/*
 * Builds one persistent input record per frame in two steps. The keyboard step clears the
 * momentary flags, sets them again from the bound and fixed keys, and saves the key state for the
 * next frame's release tests. The mouse step must follow it, because it adds edge scrolling and
 * wheel zoom to the flags the keyboard step has just set. Both steps hand back the same record,
 * and while the engine reports the user as locked most commands are held back. Latches and toggles
 * in the record outlive the frame and are also switched from outside through SetState.
 */
#include "game/commands/KRGameInputTranslator.h"

#include "engine/QLDrawManager.h"
#include "game/KRglobalOptions.h"
#include "game/commands/KRKeyConfig.h"
#include "game/commands/KRPlayerProfileInputInterface.h"
#include "game/level/KREngine.h"
#include "platform/zarsdlfw.h"

KRGameInputTranslator* KRGameInputTranslator::mpInstance = nullptr;

namespace {

// The screen size without a profile: the screen's, else the window's.
QLGeoVector2D ScreenSize() {
    QLGeoVector2D size(1024.0f, 768.0f);
    const KRPlayerProfileInputInterface* profiles = KRPlayerProfileInputInterface::mpProfileInput;
    if (profiles != nullptr && profiles->GetActiveResolution(size)) return size;
    const QLDrawManager* draw = QLDrawManager::mpDrawManager;
    // A width of 0 counts as no screen yet, which leaves the 1024 by 768 default in place.
    if (draw != nullptr && draw->musScreenWidth != 0) return QLGeoVector2D(draw->musScreenWidth, draw->musScreenHeight);
    return size;
}

}  // namespace

KRGameInputTranslator::KRGameInputTranslator() {
    mpInstance = this;
    zarsdlfw_focus_gained_hook = &FocusGained;
    const QLGeoVector2D size = ScreenSize();
    // The box starts at the origin, so its maximum corner equals the screen size;
    // TranslateMouseInput relies on that.
    mboxScreen = QLGeoBoundingBox2D(0.0f, 0.0f, size.x, size.y);
    ReflectKeysFromActiveProfile();
    mRawInput = KRrawInput{};
    mkeysPrevious = QLInputKeyboardState{};
}

KRGameInputTranslator::~KRGameInputTranslator() {
    // If a later translator has taken over mpInstance, this one leaves both the pointer and the
    // hook to it.
    if (mpInstance != this) return;
    mpInstance = nullptr;
    if (zarsdlfw_focus_gained_hook == &FocusGained) zarsdlfw_focus_gained_hook = nullptr;
}

void KRGameInputTranslator::FocusGained() {
    if (mpInstance != nullptr) mpInstance->ResetState();
}

void KRGameInputTranslator::ReflectKeysFromActiveProfile() {
    const KRPlayerProfileInputInterface* profiles = KRPlayerProfileInputInterface::mpProfileInput;
    const KRKeyConfig* keys = profiles != nullptr ? profiles->GetActiveKeyConfig() : nullptr;
    // The codes are copied, so a binding changed in the profile has no effect here until this runs
    // again.
    for (uint16_t slot = 0; slot < kKeySlots; ++slot) mauwKeys[slot] = keys != nullptr ? (*keys)[slot] : 0;
}

bool KRGameInputTranslator::IsUserLocked() {
    return KREngine::mpEngine != nullptr && KREngine::mpEngine->mbUserLocked != 0;
}

// An unbound slot (code 0) is never down, nor a code past the key state.
bool KRGameInputTranslator::Down(const QLInputKeyboardState& keys, uint16_t code) {
    // The range test has to come before the cast: code 286 would otherwise wrap to 30 and read a
    // different key.
    return code != 0 && code <= 0xFF && keys[static_cast<uint8_t>(code)] != 0;
}

// True for one frame per key press, the first in which the key is up again, provided mkeysPrevious
// holds the frame just before.
bool KRGameInputTranslator::Released(const QLInputKeyboardState& keys, uint16_t code) const {
    return !Down(keys, code) && Down(mkeysPrevious, code);
}

KRrawInput& KRGameInputTranslator::TranslateKeyboardInput(const QLInputKeyboardState& keys) {
    KRrawInput& r = mRawInput;
    // Only momentary flags are cleared here. The latch, recording, reload and follow flags and the
    // toggles must carry over from frame to frame.
    r.mubZoomOut = r.mubZoomIn = r.mubTeleport = r.mubViewMode = r.mubSuspendAction = r.mubModifier = 0;
    r.mubNextCandidate = r.mubDebugToggle = r.mubKey12Released = r.mubKey30Released = 0;
    r.mubScrollUp = r.mubScrollDown = r.mubScrollRight = r.mubScrollLeft = 0;

    if (Down(keys, mauwKeys[26])) {
        r.mubKey26Held = 1;
    } else {
        // Key 26 flips its toggle on release, not on press, so holding it down does not flip it
        // every frame. It sits outside the lock test and works while the user is locked.
        if (Down(mkeysPrevious, mauwKeys[26])) r.mubKey26Toggle = r.mubKey26Toggle != 0 ? 0 : 1;
        r.mubKey26Held = 0;
    }
    if (Released(keys, mauwKeys[30])) r.mubKey30Released = 1;
    if (Released(keys, kKeyDebug)) {
        mubDebugToggle = mubDebugToggle != 0 ? 0 : 1;
        if (gGlobalOptions.mbDebugOverlay != 0) r.mubDebugKeyState = mubDebugToggle;
    }

    if (!IsUserLocked()) {
        if (Released(keys, mauwKeys[20])) {
            mubKey20Toggle = mubKey20Toggle != 0 ? 0 : 1;
            r.mubKey20Toggle = mubKey20Toggle;
        }
        if (Down(keys, mauwKeys[22])) r.mubModifier = 1;
        if (Released(keys, kKeyAIDebug)) r.mubDebugToggle = 1;
        r.mubKey16Released = Released(keys, mauwKeys[16]) ? 1 : 0;
        r.mubKey27Released = Released(keys, mauwKeys[27]) ? 1 : 0;
        r.mubKey28Released = Released(keys, mauwKeys[28]) ? 1 : 0;
        r.mubKey17Released = Released(keys, mauwKeys[17]) ? 1 : 0;
        r.mubScreenshotKey = Released(keys, kKeyScreenshot) ? 1 : 0;
        r.mubNextCandidate = Released(keys, mauwKeys[19]) ? 1 : 0;
        r.mubKey12Released = Released(keys, mauwKeys[12]) ? 1 : 0;
        r.mubKey11Released = Released(keys, mauwKeys[11]) ? 1 : 0;
        r.mubReserved25 = mubSpare;
        // The latch set through SetState keeps view mode on with no key held.
        if (Down(keys, mauwKeys[18]) || r.mubViewModeLatch != 0) r.mubViewMode = 1;
        if (Down(keys, mauwKeys[21])) r.mubSuspendAction = 1;
        if (Down(keys, kKeyLeft)) r.mubScrollLeft = 1;
        if (Down(keys, kKeyRight)) r.mubScrollRight = 1;
        if (Down(keys, kKeyUp)) r.mubScrollUp = 1;
        if (Down(keys, kKeyDown)) r.mubScrollDown = 1;
        // Tells TranslateMouseInput whether a key owns the zoom flags, so that an idle wheel does
        // not clear them.
        mubZoomKeyHeld = 0;
        if (Down(keys, mauwKeys[25])) r.mubZoomOut = mubZoomKeyHeld = 1;
        if (Down(keys, mauwKeys[24])) r.mubZoomIn = mubZoomKeyHeld = 1;
    } else {
        // A release seen before the lock must not act on every frame of it
        // (a quick save each frame): the lock lets no release through.
        r.mubKey16Released = r.mubKey27Released = r.mubKey28Released = r.mubKey17Released = 0;
        r.mubScreenshotKey = r.mubKey11Released = 0;
    }

    // This must stay after all release tests, which compare against the old state. It also runs
    // under the lock, so a key let go during the lock is not reported as released afterwards.
    mkeysPrevious = keys;
    return r;
}

KRrawInput& KRGameInputTranslator::TranslateMouseInput(const QLGeoPoint2D& cursor, int16_t wheel) {
    KRrawInput& r = mRawInput;
    if (IsUserLocked()) return r;
    const QLGeoPoint2D size = mboxScreen.GetMax();
    const bool free = !IsInDeadZone(cursor);
    if (free) {
        if (cursor.x <= 0.0f) r.mubScrollLeft = 1;
        // On a screen 1024 wide the last pixel column is 1023, so scrolling right starts at x =
        // 1023.
        if (cursor.x >= size.x - 1.0f) r.mubScrollRight = 1;
        if (cursor.y <= 0.0f) r.mubScrollUp = 1;
        if (cursor.y >= size.y - 1.0f) r.mubScrollDown = 1;
    }
    // With the wheel at rest and no zoom key held, both zoom flags end at 0; with a zoom key held
    // they stay as the keyboard step left them.
    if (wheel > 0)
        r.mubZoomIn = 1;
    else if (mubZoomKeyHeld == 0)
        r.mubZoomIn = 0;
    if (wheel < 0) {
        r.mubZoomOut = 1;
        return r;
    }
    if (mubZoomKeyHeld == 0) r.mubZoomOut = 0;
    return r;
}

bool KRGameInputTranslator::SetState(KRtranslateState state) {
    KRrawInput& r = mRawInput;
    switch (state) {
        case KRtranslateStateViewLatchOn: r.mubViewModeLatch = 1; break;
        case KRtranslateStateViewLatchOff: r.mubViewModeLatch = 0; break;
        case KRtranslateStateRecordingOn: r.mubRecording = 1; break;
        case KRtranslateStateRecordingOff: r.mubRecording = 0; break;
        // Member and record are written together; the next release of key 20 flips the member, and
        // a stale one would flip the wrong way.
        case KRtranslateStateKey20ToggleOn: mubKey20Toggle = r.mubKey20Toggle = 1; break;
        case KRtranslateStateKey20ToggleOff: mubKey20Toggle = r.mubKey20Toggle = 0; break;
        case KRtranslateStateReloadOn: r.mubReload = 1; break;
        case KRtranslateStateReloadOff: r.mubReload = 0; break;
        case KRtranslateStateKey26ToggleOn: r.mubKey26Toggle = 1; break;
        case KRtranslateStateKey26ToggleOff: r.mubKey26Toggle = 0; break;
        case KRtranslateStateFollowOn: r.mubFollowMode = 1; break;
        case KRtranslateStateFollowOff: r.mubFollowMode = 0; break;
        // A code without a case, such as 8, changes nothing and still yields true.
        default: break;
    }
    return true;
}

uint16_t KRGameInputTranslator::GetKeyValue(uint16_t command) const {
    // The slot of each display command 0 to 17.
    static constexpr uint16_t kSlots[18] = {0, 2, 1, 3, 4, 5, 6, 7, 8, 9, 10, 14, 13, 15, 23, 28, 29, 30};
    // Display order differs from slot order: command 1 reads slot 2 and command 14 reads slot 23.
    // A result of 0 can also mean that the slot is unbound.
    return command < 18 ? mauwKeys[kSlots[command]] : 0;
}

void KRGameInputTranslator::ResetState() {
    // With no key recorded as down, Released stays false for a key until a later frame has seen it
    // pressed. Toggles and latches are kept.
    mkeysPrevious = QLInputKeyboardState{};
    mRawInput.mubViewMode = 0;
    mRawInput.mubInactive = 0;
}

void KRGameInputTranslator::Reset() {
    mkeysPrevious = QLInputKeyboardState{};
    mRawInput = KRrawInput{};
    mRawInput.mubKey20Toggle = 0;
}

void KRGameInputTranslator::ClearDeadZone() {
    marrayDeadZones.Destroy();
    mbDeadZonesChanged = 1;
}

void KRGameInputTranslator::AddToDeadZone(const QLGeoPoint2D& a, const QLGeoPoint2D& b) {
    marrayDeadZones.InsertLast(QLGeoSegment2D(a, b));
    mbDeadZonesChanged = 1;
}

bool KRGameInputTranslator::IsInDeadZone(const QLGeoPoint2D& point) const {
    for (const QLGeoSegment2D& segment : marrayDeadZones)
        if (segment.IsIntersecting(point)) return true;
    // An empty list makes no point dead, so edge scrolling then works along the whole border.
    return false;
}
