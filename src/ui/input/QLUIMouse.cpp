/*
 * Moves a pointer by relative mouse motion, turns button states into click flags, and draws an
 * animated cursor at the pointer. InputLoop compares each new state with the one kept from the
 * pass before, and its double-click countdowns run in passes, not in time, so it should be called
 * once per input pass. Drawing is separate: Refresh blits the current frame and then lets
 * CalculateFrame step the animation. Until AttachToDisplay has found a draw manager, Refresh draws
 * nothing, yet still returns true.
 */
#include "ui/input/QLUIMouse.h"

#include "engine/QLDrawManager.h"
#include "engine/QLError.h"
#include "platform/zarsdlfw.h"

namespace {

constexpr uint32_t kScreen = 1;

float Clamp(float value, float low, float high) {
    if (value < low) return low;
    if (value >= high) return high - 1.0f;
    return value;
}

}  // namespace

QLUIMouse::QLUIMouse() = default;

bool QLUIMouse::Create(const QLGeoPoint2D& position, const QLGeoVector2D& hotSpot) {
    mpointPosition = position;
    mvectorHotSpot = hotSpot;
    return true;
}

bool QLUIMouse::AttachToDisplay(unsigned surface) {
    mpDrawManager = QLDrawManager::mpDrawManager;
    mulTargetSurface = surface;
    // Without a draw manager the clipping box keeps its former value, and the call still succeeds.
    if (mpDrawManager != nullptr)
        mboxClipping = QLGeoBoundingBox2D(0.0f, 0.0f, static_cast<float>(mpDrawManager->GetWidth(kScreen)),
                                          static_cast<float>(mpDrawManager->GetHeight(kScreen)));
    return true;
}

bool QLUIMouse::InputLoop(const QLInputMouseState& state) {
    // The state carries motion since the last pass, so it is scaled and added; the position must
    // be confined right after, before anyone reads it.
    mpointPosition += QLGeoVector2D(static_cast<float>(state.mswX), static_cast<float>(state.mswY)) *
                      vardello_mouse_factor;
    CalculatePosition();

    muwClickFlags = 0;
    // The countdowns step before the buttons are looked at. With a window of 15, a click in pass n
    // makes a release up to pass n + 14 a double click; in pass n + 15 the countdown reaches 0 and
    // the release is a single click again.
    for (Countdown* countdown : {&mLeft, &mRight, &mMiddle}) {
        if (countdown->muwLeft != 0) --countdown->muwLeft;
    }

    // The held flag is set in each pass while the button is down; the pass that sees it released
    // carries a click flag instead.
    if (state.mubLeft)
        muwClickFlags = LeftHeld;
    else if (mLastState.mubLeft)
        muwClickFlags = Release(mLeft, LeftClick, LeftDoubleClick);

    if (state.mubRight)
        muwClickFlags |= RightHeld;
    else if (mLastState.mubRight)
        muwClickFlags |= Release(mRight, RightClick, RightDoubleClick);

    // Unlike the other two, the middle button reports only the pass in which it goes down; while
    // it is kept down no flag is set.
    if (state.mubMiddle && !mLastState.mubMiddle)
        muwClickFlags |= MiddlePressed;
    else if (!state.mubMiddle && mLastState.mubMiddle)
        muwClickFlags |= Release(mMiddle, MiddleClick, MiddleDoubleClick);

    // Must come after all three button tests, since they detect a release by comparing with the
    // previous state.
    mLastState = state;
    return true;
}

// A double click does not restart the countdown: further releases before it
// runs out are double clicks too.
uint16_t QLUIMouse::Release(Countdown& countdown, uint16_t click, uint16_t doubleClick) {
    if (countdown.muwLeft != 0) return doubleClick;
    // A window of 0 would leave the countdown at 0, so each release would count as a single click.
    countdown.muwLeft = countdown.muwWindow;
    return click;
}

bool QLUIMouse::CalculatePosition() {
    if (!mboxClipping.IsSomewhere()) return true;
    mpointPosition.x = Clamp(mpointPosition.x, mboxClipping.GetMin().x, mboxClipping.GetMax().x);
    mpointPosition.y = Clamp(mpointPosition.y, mboxClipping.GetMin().y, mboxClipping.GetMax().y);
    return true;
}

// The last state is kept, so a button that was down before the reset still reports its click when
// it is released.
void QLUIMouse::Reset() {
    muwClickFlags = 0;
    mLeft.muwLeft = mRight.muwLeft = mMiddle.muwLeft = 0;
}

bool QLUIMouse::AddCursor(uint32_t kind, const QLList<unsigned int>& surfaces,
                          const QLList<unsigned int>* frameLengths, unsigned int frameLength,
                          unsigned short shadowKey, unsigned short shadowLevel) {
    // Refused before anything is stored, because the loop below reads one length per surface.
    // Surplus lengths are accepted and ignored.
    if (frameLengths != nullptr && frameLengths->Count() < surfaces.Count()) {
        QLError(false, "ui/input/QLUIMouse", __LINE__, "Mouse cursor of %d frames given %d frame lengths",
                surfaces.Count(), frameLengths->Count());
        return false;
    }
    QLUIMouseCursor cursor;
    cursor.mulKind = kind;
    cursor.muwShadowKey = shadowKey;
    cursor.muwShadowLevel = shadowLevel;
    for (unsigned int surface : surfaces) cursor.marraySurfaces.InsertLast(surface);
    // Writes exactly one length per surface, as CalculateFrame indexes the lengths with a frame
    // number checked only against the surfaces.
    for (int i = 0; i < surfaces.Count(); ++i)
        cursor.marrayFrameLengths.InsertLast(frameLengths != nullptr ? (*frameLengths)[i] : frameLength);
    marrayCursors.InsertLast(cursor);
    return true;
}

bool QLUIMouse::AddNormalCursor(QLList<unsigned int> surfaces, unsigned int frameLength) {
    return AddCursor(QLUIMouseCursor::KindNormal, surfaces, nullptr, frameLength, 0, 0);
}

bool QLUIMouse::AddNormalCursor(QLList<unsigned int> surfaces, QLList<unsigned int> frameLengths) {
    return AddCursor(QLUIMouseCursor::KindNormal, surfaces, &frameLengths, 0, 0, 0);
}

bool QLUIMouse::AddShadowCursor(QLList<unsigned int> surfaces, unsigned int frameLength, unsigned short shadowKey,
                                unsigned short shadowLevel) {
    return AddCursor(QLUIMouseCursor::KindShadow, surfaces, nullptr, frameLength, shadowKey, shadowLevel);
}

bool QLUIMouse::AddShadowCursor(QLList<unsigned int> surfaces, QLList<unsigned int> frameLengths,
                                unsigned short shadowKey, unsigned short shadowLevel) {
    return AddCursor(QLUIMouseCursor::KindShadow, surfaces, &frameLengths, 0, shadowKey, shadowLevel);
}

bool QLUIMouse::CalculateFrame() {
    // Nothing to animate until a cursor exists.
    if (muwCurrentCursor >= marrayCursors.Count()) return true;
    const QLUIMouseCursor& cursor = marrayCursors[muwCurrentCursor];
    const int frames = cursor.marraySurfaces.Count();
    if (frames == 0) return true;
    // Brings the frame back into range before it is used as an index, for instance when the
    // current cursor has fewer frames than the one before.
    if (muwCurrentFrame >= frames) muwCurrentFrame = 0;
    ++muwFrameCounter;
    // For a length of 3 the counter goes 1, 2, 3 and the third call moves on. Lengths 0 and 1 both
    // move on at each call, and the last frame leads back to frame 0.
    if (muwFrameCounter >= cursor.marrayFrameLengths[muwCurrentFrame]) {
        muwFrameCounter = 0;
        muwCurrentFrame = static_cast<uint16_t>(muwCurrentFrame + 1 < frames ? muwCurrentFrame + 1 : 0);
    }
    return true;
}

bool QLUIMouse::Refresh() {
    if (mpDrawManager == nullptr || muwCurrentCursor >= marrayCursors.Count()) return true;
    const QLUIMouseCursor& cursor = marrayCursors[muwCurrentCursor];
    if (muwCurrentFrame >= cursor.marraySurfaces.Count()) return true;
    const uint32_t surface = cursor.marraySurfaces[muwCurrentFrame];
    QLGeoBoundingBox2D source(0.0f, 0.0f, static_cast<float>(mpDrawManager->GetWidth(surface)),
                              static_cast<float>(mpDrawManager->GetHeight(surface)));
    // Shifts the surface's box so that the hot spot lies on the pointer: a pointer at (100, 50)
    // with hot spot (4, 2) puts the corner at (96, 48). Near the left or top edge the corner can
    // be negative, hence the clipping step before the blit.
    QLGeoBoundingBox2D destination = source + QLGeoVector2D(mpointPosition - mvectorHotSpot);
    mpDrawManager->ClipForBlit(destination, source);
    // Only the low four bits choose the blit, so higher bits in the kind do not affect it.
    if ((cursor.mulKind & 0xF) == QLUIMouseCursor::KindShadow)
        mpDrawManager->BlitAlphaKeying(surface, &source, mulTargetSurface, &destination, cursor.muwShadowKey,
                                       cursor.muwShadowLevel, QLDrawManager::kBlitColorKey);
    else
        mpDrawManager->Blit(surface, &source, mulTargetSurface, &destination, 0);
    // Stepping after the blit lets a new cursor show its first frame before the animation moves.
    return CalculateFrame();
}
