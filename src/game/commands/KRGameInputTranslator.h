// Turns the frame's key state and cursor into the command flags of the
// frame's input record: the 31 key slots bound by the active profile plus a
// few fixed keys, releases found against the previous frame's keys, a few
// toggles, edge scrolling outside the display's dead zones and the wheel's
// zoom. One translator, made by the game object; mpInstance names it.
#pragma once

#include <cstdint>

#include "engine/QLArray.h"
#include "game/level/KRrawInput.h"
#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoSegment2D.h"
#include "ui/input/QLInputKeyboardState.h"

// The codes of SetState.
enum KRtranslateState : uint16_t {
    KRtranslateStateViewLatchOn = 0,
    KRtranslateStateViewLatchOff = 1,
    KRtranslateStateRecordingOn = 2,
    KRtranslateStateRecordingOff = 3,
    KRtranslateStateKey20ToggleOn = 4,
    KRtranslateStateKey20ToggleOff = 5,
    KRtranslateStateReloadOn = 6,
    KRtranslateStateReloadOff = 7,
    KRtranslateStateKey26ToggleOn = 9,
    KRtranslateStateKey26ToggleOff = 10,
    KRtranslateStateFollowOn = 11,
    KRtranslateStateFollowOff = 12,
};

class KRGameInputTranslator {
public:
    static constexpr uint16_t kKeySlots = 31;
    // The fixed keys (scan codes); code 0 is never down.
    static constexpr uint16_t kKeyUnused = 87;
    static constexpr uint16_t kKeyScreenshot = 183;
    static constexpr uint16_t kKeyLeft = 203;
    static constexpr uint16_t kKeyRight = 205;
    static constexpr uint16_t kKeyUp = 200;
    static constexpr uint16_t kKeyDown = 208;
    static constexpr uint16_t kKeyDebug = 0;
    static constexpr uint16_t kKeyAIDebug = 0;

    // The single translator, or null before a game object makes one.
    static KRGameInputTranslator* mpInstance;

    // Registers the single instance and the shell's focus hook, sizes the
    // screen box from the active profile, reads its key bindings, clears
    // the record and the previous keys; the selection-mark toggle starts
    // at 1.
    KRGameInputTranslator();
    virtual ~KRGameInputTranslator();
    KRGameInputTranslator(const KRGameInputTranslator&) = delete;
    KRGameInputTranslator& operator=(const KRGameInputTranslator&) = delete;

    // Copies the active profile's key bindings in use (all unbound without
    // a profile).
    void ReflectKeysFromActiveProfile();
    // The keys of one frame; the record is returned.
    KRrawInput& TranslateKeyboardInput(const QLInputKeyboardState& keys);
    // Edge scrolling and the wheel, after the keys of the same frame.
    KRrawInput& TranslateMouseInput(const QLGeoPoint2D& cursor, int16_t wheel);
    // Switches a flag the display or the game loop owns; true.
    bool SetState(KRtranslateState state);
    // The key bound to a display command (0 to 17); 0 for any other.
    uint16_t GetKeyValue(uint16_t command) const;
    // Forgets the previous frame's keys, so keys held while the window was
    // away do not count as released, and clears the view-mode and inactive
    // flags.
    void ResetState();
    // Forgets the previous keys and clears the whole record.
    void Reset();
    // The display rebuilds its dead zones whenever its layout changes.
    void ClearDeadZone();
    void AddToDeadZone(const QLGeoPoint2D& a, const QLGeoPoint2D& b);
    bool IsInDeadZone(const QLGeoPoint2D& point) const;

    // The shell's focus hook: resets the translator while there is one.
    static void FocusGained();

    QLInputKeyboardState mkeysPrevious;
    KRrawInput mRawInput;  // the command record
    QLGeoBoundingBox2D mboxScreen;
    QLArray<QLGeoSegment2D> marrayDeadZones;
    uint8_t mbDeadZonesChanged = 0;
    uint8_t mubDebugToggle = 0;
    uint8_t mubKey20Toggle = 1;
    uint8_t mubSpare = 0;  // always 0; copied into the record every frame
    uint8_t mubZoomKeyHeld = 0;
    // Set by the level script to hide the selection outlines.
    uint8_t mbOutlineOff = 0;
    uint16_t mauwKeys[kKeySlots] = {};

private:
    static bool IsUserLocked();
    static bool Down(const QLInputKeyboardState& keys, uint16_t code);
    bool Released(const QLInputKeyboardState& keys, uint16_t code) const;
};
