// One frame of translated input and the engine's answers to the display.
// The key translator keeps one as its command record; the game loop copies
// it whole every frame, sets the cursor, clicks, action and wheel, and hands
// it by reference to the display's event handling, the key scrolling and
// the input evaluation, then reads their answers from it. Byte fields are
// flags 0/1 unless said otherwise. A plain value: `KRrawInput{}` is the
// record at its start, every field 0 but the selection-mark toggle.
#pragma once

#include <cstdint>

#include "geometry/QLGeoPoint2D.h"

class KRrawInput {
public:
    uint8_t mubKey26Held = 0;         // the menu key is down
    uint8_t mubKey26Toggle = 0;       // flips at each release of the menu key
    uint8_t mubScrollUp = 0;          // top edge or up arrow
    uint8_t mubScrollDown = 0;        // bottom edge or down arrow
    uint8_t mubScrollRight = 0;       // right edge or right arrow
    uint8_t mubScrollLeft = 0;        // left edge or left arrow
    uint8_t mubReserved7 = 0;         // cleared by the translator's reset; nothing sets it
    uint8_t mubKey27Released = 0;     // quick save
    uint8_t mubKey28Released = 0;     // quick load
    uint8_t mubConsoleOpen = 0;
    uint8_t mubScreenshotKey = 0;     // the fixed screenshot key went up
    uint8_t mubModifier = 0;          // slot 22 held
    uint8_t mubViewMode = 0;          // slot 18 held, or the latch below
    uint8_t mubViewModeLatch = 0;     // the display's view button
    uint8_t mubFollowMode = 0;        // the display's follow button
    uint8_t mubSuspendAction = 0;     // slot 21 held; with the screenshot key, the wide snapshot
    uint8_t mubNextCandidate = 0;     // slot 19 went up
    uint8_t mubDebugToggle = 0;       // the AI debug key went up
    uint8_t mubReload = 0;
    uint8_t mubZoomIn = 0;
    uint8_t mubZoomOut = 0;
    uint8_t mubKey20Toggle = 1;       // the selection-mark toggle, shown at first
    uint8_t mubShowAllDoors = 0;      // the element pass highlights every door
    uint8_t mubTeleport = 0;          // cleared every frame; nothing sets it
    uint8_t mubReserved25 = 0;        // copied from the translator's spare byte
    uint8_t mubRecording = 0;         // a quick action is being recorded
    uint8_t mubKey16Released = 0;     // start the quick actions, or end recording
    uint8_t mubGatlingFired = 0;
    uint8_t mubOverDisplay = 0;       // the display took the cursor event
    uint8_t mubReserved30 = 0;        // cleared by the game loop
    uint8_t mubKey17Released = 0;     // delete the selected character's quick action
    uint16_t muwAction = 0;           // in: the display's action; out: the action to show
    uint16_t muwSelection = 0;        // out: selection bits
    uint8_t mubKey12Released = 0;     // deselect everybody
    uint8_t mubKey11Released = 0;     // select the whole squad
    uint8_t mubReserved36 = 0;        // cleared by the game's processing of engine changes
    uint8_t mubWatchMode = 0;
    uint8_t mubWheelForward = 0;
    uint8_t mubWheelBack = 0;
    uint8_t mubInactive = 0;          // the application lost the focus
    uint8_t mubDebugKeyState = 0;
    uint8_t mubKey30Released = 0;     // pause
    QLGeoPoint2D mCursor;             // view pixels
    // The bits of muwClicks.
    static constexpr uint16_t kClickLeft = 0x01;
    static constexpr uint16_t kClickRight = 0x02;
    static constexpr uint16_t kClickLeftDouble = 0x08;
    static constexpr uint16_t kClickRightDouble = 0x10;
    static constexpr uint16_t kClickLeftHeld = 0x40;
    static constexpr uint16_t kClickRightHeld = 0x80;
    uint16_t muwClicks = 0;
    const uint16_t* mpBlurArea = nullptr;  // out: the mirror's five blur weights, none when null
    int16_t mawHealth[6] = {};             // out: Brannock, Pellam, Tobin, Ysolde, Quintaro, Lirae
    uint16_t mauwWeaponHeat[6] = {};       // out: same order
    uint8_t maubOutOfPlay[6] = {};         // out: Brannock, Tobin, Pellam, Ysolde, Quintaro, Lirae
    uint8_t maubQuickActionStarted[6] = {};  // out: same order as maubOutOfPlay
    uint8_t maubQuickActionFailed[6] = {};   // out: a quick action could not start; same order
    uint16_t muwGaugeColour = 0;           // out: RGB565
    int16_t mwPointer = 0;                 // out: mouse pointer number
    uint16_t muwGauge = 0;                 // out
    uint8_t mubPointerFlag = 0;            // out: the pointer is not animated
    float mfSniperDistance = 0.0f;         // out: 1000 when there is no target
};
