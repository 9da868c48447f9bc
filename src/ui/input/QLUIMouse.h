// Turns successive folded mouse states into a pointer position and click
// flags (held, click, double click per button). It can hold animated
// cursors of its own; the UI manager never lets it draw them.
#pragma once

#include <cstdint>

#include "engine/QLArray.h"
#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoVector2D.h"
#include "ui/input/QLInputMouseState.h"
#include "engine/QLList.h"
#include "ui/input/QLUIMouseCursor.h"

class QLDrawManager;

class QLUIMouse {
public:
    // Click flags of one input pass.
    static constexpr uint16_t LeftClick = 0x0001;
    static constexpr uint16_t RightClick = 0x0002;
    static constexpr uint16_t MiddleClick = 0x0004;
    static constexpr uint16_t LeftDoubleClick = 0x0008;
    static constexpr uint16_t RightDoubleClick = 0x0010;
    static constexpr uint16_t MiddleDoubleClick = 0x0020;
    static constexpr uint16_t LeftHeld = 0x0040;
    static constexpr uint16_t RightHeld = 0x0080;
    static constexpr uint16_t MiddlePressed = 0x0100;

    QLUIMouse();
    virtual ~QLUIMouse() = default;

    bool Create(const QLGeoPoint2D& position, const QLGeoVector2D& hotSpot);
    // Keeps the draw manager and the surface; the pointer is confined to
    // the screen.
    bool AttachToDisplay(unsigned surface);
    // One input pass: moves the pointer and sets the click flags.
    bool InputLoop(const QLInputMouseState& state);
    bool CalculatePosition();
    // Clears the click flags and the double-click countdowns.
    void Reset();

    bool AddNormalCursor(QLList<unsigned int> surfaces, unsigned int frameLength);
    bool AddNormalCursor(QLList<unsigned int> surfaces, QLList<unsigned int> frameLengths);
    bool AddShadowCursor(QLList<unsigned int> surfaces, unsigned int frameLength, unsigned short shadowKey,
                         unsigned short shadowLevel);
    bool AddShadowCursor(QLList<unsigned int> surfaces, QLList<unsigned int> frameLengths, unsigned short shadowKey,
                         unsigned short shadowLevel);

    // Draws the current frame of the current cursor, then steps it.
    bool Refresh();
    // Each frame lasts its own length in refreshes.
    bool CalculateFrame();

    uint16_t GetClickFlags() const { return muwClickFlags; }
    const QLGeoBoundingBox2D& GetClippingBox() const { return mboxClipping; }
    void SetClippingBox(const QLGeoBoundingBox2D& box) { mboxClipping = box; }
    uint16_t GetCurrentCursor() const { return muwCurrentCursor; }
    uint16_t GetCurrentFrame() const { return muwCurrentFrame; }
    int GetNumberOfCursors() const { return marrayCursors.Count(); }

    // Callers copy the software cursor's position in here when they start
    // or resume taking input.
    QLGeoPoint2D mpointPosition;

private:
    bool AddCursor(uint32_t kind, const QLList<unsigned int>& surfaces, const QLList<unsigned int>* frameLengths,
                   unsigned int frameLength, unsigned short shadowKey, unsigned short shadowLevel);
    // A countdown and its window for one button.
    struct Countdown {
        uint16_t muwLeft = 0;
        uint16_t muwWindow = 15;
    };
    static uint16_t Release(Countdown& countdown, uint16_t click, uint16_t doubleClick);

    uint16_t muwCurrentCursor = 0;
    uint16_t muwCurrentFrame = 0;
    uint16_t muwFrameCounter = 0;
    QLArray<QLUIMouseCursor> marrayCursors;
    QLGeoVector2D mvectorHotSpot;
    QLGeoBoundingBox2D mboxClipping;
    uint16_t muwClickFlags = 0;
    QLDrawManager* mpDrawManager = nullptr;
    uint32_t mulTargetSurface = 0;
    QLInputMouseState mLastState;
    Countdown mLeft;
    Countdown mRight;
    Countdown mMiddle;
};
