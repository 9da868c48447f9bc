// The software mouse cursor of QLThreadedInput: drawn into a 16-bit surface
// once per frame, as a plain copy, a shadow that can pulse, a blurred
// sniper view or a magnifying scope that comes into focus step by step.
// The rest of the class (the input queue) lives in QLThreadedInput.cpp.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/QLColor.h"
#include "engine/QLDrawManager.h"
#include "engine/QLDrawViewport.h"
#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLResourceManager.h"
#include "ui/fonts/QLTextSpliter.h"
#include "ui/input/QLThreadedInput.h"
#include "ui/input/QLUIClock.h"
#include "platform/zarsdlfw.h"

namespace {

const char* const kSource = "ui/input/QLThreadedInputCursor";

constexpr uint32_t kLockRead = QLDrawManager::kLockRead;
constexpr uint32_t kLockWrite = QLDrawManager::kLockWrite;
// The work surfaces' size: cursor pictures are drawn up to this size.
constexpr float kWorkSize = 50.0f;
// Green 62 with red and blue at 0 in RGB565, the highest green that Split produces once the lowest
// green bit is cleared.
constexpr uint16_t kPureGreen = 0x07C0;

// One pixel taken apart: RGB565 keeps the six-bit green with its lowest
// bit cleared (0 to 62); RGB555 its five-bit green.
struct Channels {
    uint32_t r, g, b;
};

// Both formats go through the same arithmetic later, so the caller has to pass the same `fifteen`
// to Split and Join; mixing them would read the green bits at the wrong place.
Channels Split(uint16_t p, bool fifteen) {
    if (fifteen) return {QLColor::Red555(p), QLColor::Green555(p), QLColor::Blue555(p)};
    return {QLColor::Red565(p), QLColor::Green565(p) & 0x3Eu, QLColor::Blue565(p)};
}

uint16_t Join(uint32_t r, uint32_t g, uint32_t b, bool fifteen) {
    return fifteen ? QLColor::Join555(r, g, b) : QLColor::Join565(r, g, b);
}

// An integer rectangle of an effect routine: origin and size.
struct Area {
    int32_t x = 0, y = 0, w = 0, h = 0;
};

// Width and height are converted after the subtraction, not taken from the converted corners, so
// the fractions of the origin do not enter the size separately.
Area AreaOf(const QLGeoBoundingBox2D& box) {
    const int32_t x = QLDrawTrunc(box.GetMin().x);
    const int32_t y = QLDrawTrunc(box.GetMin().y);
    return {x, y, QLDrawTrunc(box.GetMax().x - box.GetMin().x), QLDrawTrunc(box.GetMax().y - box.GetMin().y)};
}

// Keeps a w x h walk from `area`'s origin inside the viewport: the walk
// shrinks to fit, and an origin outside gives nothing to walk. The effect
// routines address their surfaces through these areas only.
void Fit(const Area& area, const QLDrawViewport& view, int32_t& w, int32_t& h) {
    // With a viewport 50 wide, an origin at x = 40 and w = 20, the walk becomes 10 columns. A
    // negative origin is not shifted to the edge but empties the walk, so callers need boxes
    // already clipped to the surface.
    if (area.x < 0 || area.y < 0 || area.x >= view.musWidth || area.y >= view.musHeight) {
        w = h = 0;
        return;
    }
    w = std::min(w, static_cast<int32_t>(view.musWidth) - area.x);
    h = std::min(h, static_cast<int32_t>(view.musHeight) - area.y);
}

// The pitch is in bytes and a pixel takes two, hence the division. Nothing is checked here and a
// negative coordinate would wrap in the cast, so x and y must come from a walk that Fit has
// limited.
uint16_t* PixelAt(const QLDrawViewport& view, int32_t x, int32_t y) {
    return view.mpPixels + static_cast<size_t>(y) * (view.mulPitch / 2) + static_cast<size_t>(x);
}

// Two locked surfaces, released on every path.
class LockPair {
public:
    // The target is locked only after the source lock has succeeded. The two flags record what was
    // really locked, so the destructor releases exactly that, even when the second lock fails.
    LockPair(QLDrawManager* manager, uint32_t source, uint32_t sourceFlags, uint32_t target, uint32_t targetFlags)
        : mpManager(manager) {
        if (manager == nullptr) return;
        mbSource = manager->GetSurfaceViewport(source, mSource, sourceFlags);
        if (!mbSource) return;
        mbTarget = manager->GetSurfaceViewport(target, mTarget, targetFlags);
    }
    // Releases in the reverse order of locking. mpManager needs no null test, because neither flag
    // can be set without a manager.
    ~LockPair() {
        if (mbTarget) mpManager->ReleaseSurfaceViewport(mTarget);
        if (mbSource) mpManager->ReleaseSurfaceViewport(mSource);
    }
    // A copy would release the same two viewports a second time.
    LockPair(const LockPair&) = delete;
    LockPair& operator=(const LockPair&) = delete;
    // A lock that succeeds but yields no pixel pointer also counts as a failure here, yet the
    // destructor still releases it.
    bool Ok() const { return mbSource && mbTarget && mSource.mpPixels != nullptr && mTarget.mpPixels != nullptr; }

    QLDrawViewport mSource;
    QLDrawViewport mTarget;

private:
    QLDrawManager* mpManager;
    bool mbSource = false;
    bool mbTarget = false;
};

// The kernel's sum, summed wide: a zero sum has no average.
uint32_t KernelSum(const unsigned short* weights) {
    if (weights == nullptr) return 0;
    // Five 16-bit weights add up to at most 327675, which fits easily in 32 bits.
    uint32_t sum = 0;
    for (int k = 0; k < 5; ++k) sum += weights[k];
    return sum;
}

}  // namespace

// Five-tap kernels indexed by the blur level mulFilter. Row 0 sums to 19 with 15 in the centre and
// changes the picture least; row 5 is nearly flat; row 11 puts most weight on the outer taps. The
// filters divide by each row's own sum, so the rows need no common total, but a new row must not
// sum to 0.
const uint16_t gpFilters[12][5] = {
    {1, 1, 15, 1, 1}, {1, 2, 10, 2, 1}, {2, 3, 8, 3, 2}, {2, 4, 6, 4, 2}, {3, 4, 5, 4, 3}, {4, 5, 5, 5, 4},
    {1, 1, 1, 1, 1},  {2, 3, 2, 3, 2},  {3, 4, 1, 4, 3}, {1, 1, 1, 1, 1}, {2, 3, 2, 3, 2}, {6, 2, 1, 2, 6},
};

QLResourceManager* QLThreadedInput::mpResourceManager = nullptr;
QLDrawManager* QLThreadedInput::mpHardwareSupport = nullptr;
uint32_t QLThreadedInput::mulRenderingSurface = 0;
uint16_t QLThreadedInput::muwCurrentCursor = 0;
uint16_t QLThreadedInput::muwCurrentFrame = 0;
// Tick count of the last frame change, from which CalculateFrame measures how long the frame has
// been shown.
uint32_t QLThreadedInput::mulWait = 0;
bool QLThreadedInput::mbSelfIncrement = true;
QLGeoVector2D QLThreadedInput::mvectorHotSpot;
// Holds the screen pixels under the cursor, taken by Refresh before it draws; the blurred and
// scope modes use them as their input.
uint32_t QLThreadedInput::mulSaveBuffer = 0;
QLGeoBoundingBox2D QLThreadedInput::mboxSaved;
QLGeoPoint2D QLThreadedInput::mpointScreenPositionSaved;
uint32_t QLThreadedInput::mulWorkingSurface = 0;
uint32_t QLThreadedInput::mulWorkingSurface2 = 0;
uint32_t QLThreadedInput::mulAlternateBuffer = 0;
uint32_t QLThreadedInput::mulOddSurface = 0;
uint32_t QLThreadedInput::mulEvenSurface = 0;
// As a 16-bit pixel, 31 is full blue without red or green, in RGB565 and RGB555 alike.
uint16_t QLThreadedInput::muwShadowKey = 31;
uint16_t QLThreadedInput::muwShadowLevel = 50;
bool QLThreadedInput::mbPulseMode = false;
// Pulse level in percent, moved by PulseStep between 0 and 100 in steps of 10.
uint16_t QLThreadedInput::muwValue = 0;
bool QLThreadedInput::mbDirection = true;
unsigned short* QLThreadedInput::mpBlurVector = nullptr;
// Current blur level, a row number of gpFilters; mulDestFilter is the level it settles at.
uint32_t QLThreadedInput::mulFilter = 0;
uint32_t QLThreadedInput::mulDestFilter = 0;
bool QLThreadedInput::mbDestFilterValid = false;
uint32_t QLThreadedInput::mulTimeFilter = 0;
bool QLThreadedInput::mbSniperDirection = false;
float QLThreadedInput::mfDistanceSniper = 0.0f;
bool QLThreadedInput::mbJerkyMode = false;
bool QLThreadedInput::mbInstantRefresh = true;
QLGeoPoint2D QLThreadedInput::mpointPreviousScope;
QLList<QLStroke> QLThreadedInput::mlistScenario;

// The surface handles are only set to 0 here, not deleted. DeleteCursorSurfaces needs their
// values, so surfaces that exist must be deleted before this runs.
void QLThreadedInput::ResetCursor() {
    mpResourceManager = QLResourceManager::mpResourceManager;
    mpHardwareSupport = nullptr;
    mulRenderingSurface = 0;
    muwCurrentCursor = 0;
    muwCurrentFrame = 0;
    mulWait = 0;
    mbSelfIncrement = true;
    mvectorHotSpot = QLGeoVector2D();
    mulSaveBuffer = 0;
    mboxSaved = QLGeoBoundingBox2D();
    mpointScreenPositionSaved = QLGeoPoint2D();
    mulWorkingSurface = mulWorkingSurface2 = mulAlternateBuffer = mulOddSurface = mulEvenSurface = 0;
    muwShadowKey = 31;
    muwShadowLevel = 50;
    mbPulseMode = false;
    muwValue = 0;
    mbDirection = true;
    mpBlurVector = nullptr;
    mulFilter = 0;
    mulDestFilter = 0;
    mbDestFilterValid = false;
    mulTimeFilter = 0;
    mbSniperDirection = false;
    mfDistanceSniper = 0.0f;
    mbJerkyMode = false;
    mbInstantRefresh = true;
    mpointPreviousScope = QLGeoPoint2D();
    mlistScenario.Destroy();
}

QLResourceManager* QLThreadedInput::Resources() {
    // The one set for the cursors, else the current one: never a copy of an
    // earlier current one, which may be gone.
    return mpResourceManager != nullptr ? mpResourceManager : QLResourceManager::mpResourceManager;
}

// Returns true only when all six surfaces exist. After a partial failure the handles that were
// obtained stay in the members, where DeleteCursorSurfaces finds them.
bool QLThreadedInput::CreateCursorSurfaces() {
    QLDrawManager* draw = mpHardwareSupport != nullptr ? mpHardwareSupport : QLDrawManager::mpDrawManager;
    if (draw == nullptr) return false;
    mulSaveBuffer = draw->CreateSurface(50, 50, 16);
    mulWorkingSurface = draw->CreateSurface(50, 50, 16);
    mulWorkingSurface2 = draw->CreateSurface(50, 50, 16);
    mulAlternateBuffer = draw->CreateSurface(100, 100, 16);
    mulOddSurface = draw->CreateSurface(50, 50, 16);
    mulEvenSurface = draw->CreateSurface(50, 50, 16);
    return mulSaveBuffer != 0 && mulWorkingSurface != 0 && mulWorkingSurface2 != 0 && mulAlternateBuffer != 0 &&
           mulOddSurface != 0 && mulEvenSurface != 0;
}

// Through the draw manager that still exists, if any: the one the cursor
// was attached to may have gone first.
void QLThreadedInput::DeleteCursorSurfaces() {
    QLDrawManager* draw = QLDrawManager::mpDrawManager;
    // The loop goes over pointers to the members so that it can clear the handles themselves. They
    // are cleared even when no draw manager is left, which makes a second call harmless.
    for (uint32_t* surface :
         {&mulSaveBuffer, &mulWorkingSurface, &mulWorkingSurface2, &mulAlternateBuffer, &mulOddSurface, &mulEvenSurface}) {
        // 0 would name the screen.
        if (draw != nullptr && *surface != 0) draw->DeleteSurface(*surface);
        *surface = 0;
    }
}

// The position is stored as given, without ClampPosition; SetClippingBox or CalculatePosition
// applies the limits afterwards.
bool QLThreadedInput::Create(const QLGeoPoint2D& position, const QLGeoVector2D& hotSpot) {
    mpointPosition = position;
    mvectorHotSpot = hotSpot;
    return true;
}

bool QLThreadedInput::SetCursor(unsigned short cursor, bool selfIncrement) {
    mbSelfIncrement = selfIncrement;
    // Asking for the cursor already shown changes mbSelfIncrement only. Callers can repeat the
    // request without restarting the animation at frame 0.
    if (cursor == muwCurrentCursor) return true;
    muwCurrentCursor = cursor;
    muwCurrentFrame = 0;
    // Restarts the frame timer, so the new cursor's first frame gets its full time instead of what
    // was left of the old one's.
    mulWait = QLUIClock::GetTickCount();
    if (QLResourceManager* resources = Resources()) {
        const QLResourceHotSpot& hotSpot = resources->GetHotSpotForMouse(cursor);
        mvectorHotSpot = QLGeoVector2D(hotSpot.x, hotSpot.y);
    }
    return true;
}

// The clipping box takes the size of surface 0, the screen, whichever surface is passed for
// drawing. Without a draw manager the old box stays, and the call still returns true.
bool QLThreadedInput::AttachToDisplay(unsigned surface) {
    mpHardwareSupport = QLDrawManager::mpDrawManager;
    mulRenderingSurface = surface;
    if (mpHardwareSupport != nullptr)
        mboxClipping = QLGeoBoundingBox2D(0.0f, 0.0f, mpHardwareSupport->GetWidth(0), mpHardwareSupport->GetHeight(0));
    return true;
}

void QLThreadedInput::SetClippingBox(const QLGeoBoundingBox2D& box) {
    mboxClipping = box;
    ClampPosition();
}

bool QLThreadedInput::CalculatePosition() {
    ClampPosition();
    return true;
}

void QLThreadedInput::SetInstantRefreshMode(bool instant) { mbInstantRefresh = instant; }

// True at levels 0 and 1. When Scope settles at 2, its target for large distances, this stays
// false.
bool QLThreadedInput::IsSniperFocussed() { return mulFilter < 2; }

bool QLThreadedInput::CalculateFrame() {
    QLResourceManager* resources = Resources();
    if (resources == nullptr) return true;
    const uint32_t now = QLUIClock::GetTickCount();
    // Frame lengths count in units of 25 ms: a length of 4 gives 100 ms, and the frame changes at
    // the first call more than 100 ms after the last change.
    const uint32_t length = 25u * resources->GetFrameLengthForMouse(muwCurrentCursor);
    // The unsigned subtraction stays right when the tick count wraps past 32 bits. A late call
    // still moves one frame only, since the timer restarts at `now` and the excess is dropped.
    if (now - mulWait > length) {
        mulWait = now;
        ++muwCurrentFrame;
        // Wraps to the first picture; a collection without pictures stays at 0 as well.
        if (muwCurrentFrame >= resources->GetNumberOfPictureOfCollection(muwCurrentCursor)) muwCurrentFrame = 0;
    }
    return true;
}

// Picks the frame that matches a percentage: with 11 pictures, 50 percent gives 10 * 50 / 100 =
// frame 5. Only values from 0 to 100 are sure to stay inside the collection. SetCursor should have
// turned self-increment off, or Refresh moves the frame on with time.
void QLThreadedInput::SetProgression(float percent) {
    QLResourceManager* resources = Resources();
    if (resources == nullptr) return;
    const uint32_t count = resources->GetNumberOfPictureOfCollection(muwCurrentCursor);
    // A collection without pictures, or a percentage out of range, would
    // make a frame number no 16-bit value holds.
    const float frame = count == 0 ? 0.0f : static_cast<float>(count - 1) * percent / 100.0f;
    muwCurrentFrame = static_cast<uint16_t>(std::clamp(frame, 0.0f, 65535.0f));
}

// Shakes the pointer by a small random step on each axis. The step is applied to the position
// directly and also queued as a motion record, so readers of the queue see the same movement.
void QLThreadedInput::ApplyJerky() {
    if (!mbJerkyMode) return;
    for (int axis = 0; axis < 2; ++axis) {
        const int r = vardrand();
        // Integer division makes most steps small: r up to 16383 gives 0, 16384 to 32766 gives 1,
        // and 32767 gives 2.
        int offset = (2 * r) / 32767;
        // The sign is drawn even when the offset is 0, so each axis uses two random numbers
        // whatever the outcome.
        if (vardrand() % 2 == 0) offset = -offset;
        if (offset == 0) continue;
        QLThreadedInputElement record;
        // One record per axis, with the other axis at 0, in the layout of a real mouse motion.
        record.mulType = TypeMouseMotion;
        record.mlValue1 = axis == 0 ? offset : 0;
        record.mlValue2 = axis == 0 ? 0 : offset;
        mlistInput.InsertLast(record);
        // The shake is in screen pixels: no mouse factor.
        if (axis == 0) mpointPosition.x += static_cast<float>(offset);
        else mpointPosition.y += static_cast<float>(offset);
    }
    // Clamped once after both axes, because the shake may push the pointer over the clipping box.
    ClampPosition();
}

// The frame's box and where it goes on the screen, both trimmed by what
// sticks out of the screen. Pictures larger than the 50 x 50 work surfaces
// are drawn up to that size: the effects would run past those surfaces.
bool QLThreadedInput::CursorBoxes(uint32_t frame, QLGeoBoundingBox2D& source, QLGeoBoundingBox2D& screen) {
    // mpHardwareSupport must not be null here; both callers test it first.
    const float width = std::min<float>(mpHardwareSupport->GetWidth(frame), kWorkSize);
    const float height = std::min<float>(mpHardwareSupport->GetHeight(frame), kWorkSize);
    source = QLGeoBoundingBox2D(0.0f, 0.0f, width, height);
    // The hot spot is the point of the picture that sits on the mouse position. At x = 5 with a
    // hot spot at 16, a 32-pixel picture runs from -11 to 21 on the screen; clipping leaves 0 to
    // 21 there and 11 to 32 in the picture.
    const QLGeoVector2D shift = mpointPosition - QLGeoPoint2D(mvectorHotSpot.x, mvectorHotSpot.y);
    screen = source + shift;
    mpHardwareSupport->ClipForBlit(screen, source);
    // Less than one whole pixel in either direction counts as not visible, and the callers then
    // save no background.
    return screen.GetMax().x - screen.GetMin().x >= 1.0f && screen.GetMax().y - screen.GetMin().y >= 1.0f;
}

bool QLThreadedInput::Refresh(bool) {
    QLResourceManager* resources = Resources();
    uint32_t frame = 0;
    // Handle 0 stands for the screen, so a frame that resolves to 0 is refused rather than blitted
    // as a picture.
    if (resources == nullptr || !resources->GetSurfaceForResource(muwCurrentCursor, muwCurrentFrame, frame) ||
        frame == 0)
        return false;
    // A disabled mouse is no error, but the animation stands still as well, since CalculateFrame
    // is not reached.
    if (!mbMouseEnabled) return true;
    if (mpHardwareSupport == nullptr) return true;
    QLDrawManager& draw = *mpHardwareSupport;

    QLGeoBoundingBox2D source, screen;
    const bool visible = CursorBoxes(frame, source, screen);
    // Both boxes are recorded even when nothing is visible, so they describe this refresh and not
    // an earlier one.
    mpointScreenPositionSaved = screen.GetMin();
    mboxSaved = source;
    if (visible) {
        // This must come before any drawing: afterwards the rendering surface already contains the
        // cursor, and the blur and scope modes would take it in as background.
        draw.Blit(mulRenderingSurface, &screen, mulSaveBuffer, &source, 0);
        // The low four bits of the cursor's flags choose the drawing mode; with a value other than
        // 1 to 4 the background is saved but no cursor is drawn.
        switch (resources->GetFlagsForMouse(muwCurrentCursor) & 0xF) {
            case 1:
                draw.Blit(frame, &source, mulRenderingSurface, &screen, 0);
                break;
            case 2:
                // The shadow is mixed with the background on a work surface, and only the finished
                // picture goes to the rendering surface.
                draw.Blit(mulRenderingSurface, &screen, mulWorkingSurface, &source, 0);
                if (mbPulseMode) {
                    // The picture is laid over the background first, with its shadow pixels still
                    // at 31; ChangeShadowIntoPulse then recolours them in place.
                    draw.Blit(frame, &source, mulWorkingSurface, &source, 1);
                    ChangeShadowIntoPulse(mulWorkingSurface, source, muwValue);
                } else {
                    draw.BlitAlphaKeying(frame, &source, mulWorkingSurface, &source, muwShadowKey, muwShadowLevel, 1);
                }
                draw.Blit(mulWorkingSurface, &source, mulRenderingSurface, &screen, 1);
                // The level moves on even when mbPulseMode is off, so switching the mode on picks
                // up the pulse wherever it stands.
                PulseStep();
                break;
            case 3:
                if (mpBlurVector != nullptr) {
                    // The background is blurred twice, the second pass reading the first one's
                    // result, which spreads each pixel further than one kernel reaches. BlitBlind
                    // then combines it with the cursor picture.
                    BlitBlur(mulSaveBuffer, source, mulWorkingSurface, source, 0, mpBlurVector);
                    BlitBlur(mulWorkingSurface, source, mulWorkingSurface2, source, 0, mpBlurVector);
                    BlitBlind(frame, source, mulWorkingSurface2, source, 0);
                    draw.Blit(mulWorkingSurface2, &source, mulRenderingSurface, &screen, 1);
                    // BlitBlur leaves a border two pixels wide unwritten, yet its vertical pass
                    // reads the rows there. Filling both surfaces with 0 keeps an earlier picture
                    // from bleeding into the next refresh.
                    draw.Fill(mulWorkingSurface, nullptr, 0, 0);
                    draw.Fill(mulWorkingSurface2, nullptr, 0, 0);
                }
                break;
            case 4:
                Scope(frame, source, screen);
                break;
            default:
                break;
        }
    }
    // Runs after the drawing, so a new frame shows at the next refresh; it also runs while the
    // cursor is off the screen, which keeps the animation in time.
    if (mbSelfIncrement) CalculateFrame();
    return true;
}

// Climbs from 0 to 100 and back in steps of 10, so a full pulse takes 20 refreshes.
void QLThreadedInput::PulseStep() {
    if (mbDirection) {
        muwValue = static_cast<uint16_t>(muwValue + 10);
        if (muwValue >= 100) mbDirection = false;
    } else {
        // The test keeps the unsigned value from wrapping below 0 when it is not a multiple of 10:
        // 5 goes to 0.
        muwValue = muwValue >= 10 ? static_cast<uint16_t>(muwValue - 10) : 0;
        if (muwValue == 0) mbDirection = true;
    }
}

// After a movement the view is blurred (level 6); once the mouse stays
// still the level climbs to 11, turns at 12 into 10 and falls to the
// target, one step every third refresh.
void QLThreadedInput::Scope(uint32_t frame, const QLGeoBoundingBox2D& source, const QLGeoBoundingBox2D& screen) {
    const float dx = std::abs(mpointPosition.x - mpointPreviousScope.x);
    const float dy = std::abs(mpointPosition.y - mpointPreviousScope.y);
    // More than 3 pixels on one axis since the last refresh counts as movement. Each such refresh
    // puts the level back to 6 and discards the target, so focusing starts over.
    if (std::max(dx, dy) > 3.0f) {
        mulFilter = 6;
        mbDestFilterValid = false;
        mbSniperDirection = true;
    } else if (!mbDestFilterValid) {
        // The first still refresh only chooses the target and arms the counter. From level 6 it
        // then takes 16 steps to reach 0 (five up to 11, one to 10, ten down), which is 48
        // refreshes; a target of 2 takes 42.
        mulDestFilter = mfDistanceSniper < 500000.0f ? 0 : 2;
        mulTimeFilter = 2;
        mbDestFilterValid = true;
    } else if (mulFilter != mulDestFilter) {
        if (mulTimeFilter > 0) {
            --mulTimeFilter;
        } else {
            if (mbSniperDirection) {
                if (++mulFilter == 12) {
                    mulFilter = 10;
                    mbSniperDirection = false;
                }
            } else if (mulFilter > 0) {
                // The enclosing test for a level above 0 keeps the unsigned level from wrapping.
                --mulFilter;
            }
            mulTimeFilter = 2;
        }
    }
    // Stored on every refresh, so movement is measured from one refresh to the next, and a slow
    // drift of up to 3 pixels each time does not blur the view.
    mpointPreviousScope = mpointPosition;

    QLDrawManager& draw = *mpHardwareSupport;
    // BlitDouble reads an area half as wide and high as the cursor; starting a quarter in keeps it
    // centred. For a 48-pixel cursor it reads columns 12 to 35.
    const QLGeoVector2D quarter((source.GetMax().x - source.GetMin().x) / 4.0f,
                                (source.GetMax().y - source.GetMin().y) / 4.0f);
    // The cast only satisfies the filters' parameter type: BlitFilter takes the weights as const,
    // so the table is not written. The limit of 11 keeps the index inside the table's 12 rows.
    unsigned short* kernel = const_cast<unsigned short*>(gpFilters[std::min<uint32_t>(mulFilter, 11)]);
    BlitDouble(mulSaveBuffer, source + quarter, mulWorkingSurface, source);
    // The vertical and the horizontal pass together weigh a 5 x 5 neighbourhood with ten reads per
    // pixel instead of 25. A second surface is needed so that a pass does not read pixels it has
    // already averaged.
    BlitFilterY(mulWorkingSurface, source, mulWorkingSurface2, source, 0, kernel);
    BlitFilterX(mulWorkingSurface2, source, mulWorkingSurface, source, 0, kernel);
    draw.BlitAlphaKeying(frame, &source, mulWorkingSurface, &source, muwShadowKey, 0, 0);
    draw.Blit(mulWorkingSurface, &source, mulRenderingSurface, &screen, 1);
}

// Works on surface 0 directly, not on mulRenderingSurface. There is room for one background only:
// a second push overwrites mulOddSurface and both boxes.
bool QLThreadedInput::PushMouseBackground() {
    QLResourceManager* resources = Resources();
    uint32_t frame = 0;
    if (mpHardwareSupport == nullptr || resources == nullptr ||
        !resources->GetSurfaceForResource(muwCurrentCursor, muwCurrentFrame, frame) || frame == 0)
        return false;
    QLDrawManager& draw = *mpHardwareSupport;
    QLGeoBoundingBox2D source, screen;
    const bool visible = CursorBoxes(frame, source, screen);
    // Stored even when the cursor is not visible, so that PopMouseBackground judges by this push
    // and not by an earlier one.
    mboxMenuScreen = screen;
    mboxMenuSource = source;
    if (visible) draw.Blit(0, &screen, mulOddSurface, &source, 0);
    return draw.BlitAlphaKeying(frame, &source, 0, &screen, 31, 50, 1);
}

bool QLThreadedInput::PopMouseBackground() {
    if (!mboxMenuScreen.IsSomewhere()) return false;
    const float width = mboxMenuScreen.GetMax().x - mboxMenuScreen.GetMin().x;
    const float height = mboxMenuScreen.GetMax().y - mboxMenuScreen.GetMin().y;
    // An empty box means the push saved no pixels, so there is nothing to put back and that counts
    // as success.
    if (width <= 0.0f || height <= 0.0f || mpHardwareSupport == nullptr) return true;
    // The box stays set after the blit, so another pop would restore the same pixels again.
    return mpHardwareSupport->Blit(mulOddSurface, &mboxMenuSource, 0, &mboxMenuScreen, 0) != 0;
}

void QLThreadedInput::ClearBackgroundStack() { mboxMenuScreen.Reset(); }

bool QLThreadedInput::ChangeShadowIntoPulse(unsigned surface, const QLGeoBoundingBox2D& box, unsigned short value) {
    if (mpHardwareSupport == nullptr) return false;
    QLDrawViewport view;
    if (!mpHardwareSupport->GetSurfaceViewport(surface, view, kLockRead | kLockWrite)) return false;
    const uint32_t v = std::min<uint32_t>(value, 100);
    const bool fifteen = view.musDepth == 15;
    // The colour scales with the level from black to its full tone. At v = 50 the RGB565 channels
    // are 15, 30 and 9, and the RGB555 ones 15, 15 and 11; RGB565 green runs on the six-bit scale.
    const uint16_t colour = fifteen ? Join(31 * v / 100, 30 * v / 100, 23 * v / 100, true)
                                    : Join(31 * v / 100, 60 * v / 100, 19 * v / 100, false);
    const Area area = AreaOf(box);
    int32_t w = area.w, h = area.h;
    Fit(area, view, w, h);
    if (view.mpPixels != nullptr) {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                uint16_t* p = PixelAt(view, area.x + x, area.y + y);
                // The test is for the fixed value 31 and does not follow muwShadowKey.
                if (*p == 31) *p = colour;
            }
    }
    // Reached without pixels too: the lock succeeded, so it has to be released.
    mpHardwareSupport->ReleaseSurfaceViewport(view);
    return true;
}

// Sums are held in 32 bits: in 16 they wrapped for kernels summing past
// about a thousand.
bool QLThreadedInput::BlitBlur(unsigned src, const QLGeoBoundingBox2D& srcBox, unsigned dst,
                               const QLGeoBoundingBox2D& dstBox, unsigned, unsigned short* weights) {
    const uint32_t W = KernelSum(weights);
    if (W == 0) return false;  // no average to take
    LockPair lock(mpHardwareSupport, src, kLockRead, dst, kLockRead | kLockWrite);
    if (!lock.Ok()) return false;
    // The target's depth decides how both surfaces are read, so they must share one pixel format.
    const bool fifteen = lock.mTarget.musDepth == 15;
    const uint32_t greenTop = fifteen ? 31 : 62;

    const Area s = AreaOf(srcBox), d = AreaOf(dstBox);
    int32_t w = std::min(s.w, d.w), h = std::min(s.h, d.h);
    Fit(s, lock.mSource, w, h);
    Fit(d, lock.mTarget, w, h);
    Fit(s, lock.mTarget, w, h);  // the vertical pass addresses the target with the source's box
    // The kernel reaches two pixels to each side, so a border of two stays out: a width of 50
    // leaves 46 columns, 2 to 47. Boxes of four pixels or fewer in one direction are left
    // untouched, which still counts as success.
    const int32_t iw = w - 4, ih = h - 4;
    if (iw <= 0 || ih <= 0) return true;

    for (int32_t y = 0; y < ih; ++y) {
        for (int32_t x = 0; x < iw; ++x) {
            uint32_t r = 0, g = 0, b = 0;
            for (int32_t k = 0; k < 5; ++k) {
                const Channels c = Split(*PixelAt(lock.mSource, s.x + 2 + x - 2 + k, s.y + 2 + y), fifteen);
                r += weights[k] * c.r;
                g += weights[k] * c.g;
                b += weights[k] * c.b;
            }
            *PixelAt(lock.mTarget, d.x + 2 + x, d.y + 2 + y) =
                Join(std::min(r / W, 31u), std::min(g / W, greenTop), std::min(b / W, 31u), fifteen);
        }
    }
    // In place, top down: the two rows above are already this pass's.
    for (int32_t x = 0; x < iw; ++x) {
        for (int32_t y = 0; y + 1 < ih; ++y) {
            uint32_t r = 0, g = 0, b = 0;
            for (int32_t k = 0; k < 5; ++k) {
                const Channels c = Split(*PixelAt(lock.mTarget, s.x + 2 + x, s.y + 2 + y - 2 + k), fifteen);
                r += weights[k] * c.r;
                g += weights[k] * c.g;
                b += weights[k] * c.b;
            }
            *PixelAt(lock.mTarget, s.x + 2 + x, s.y + 2 + y) =
                Join(std::min(r / W, 31u), std::min(g / W, greenTop), std::min(b / W, 31u), fifteen);
        }
    }
    return true;
}

// Runs one five-tap pass along either axis. Source and target have to be different surfaces, since
// each output would otherwise feed into the next pixel's sum.
bool QLThreadedInput::BlitFilter(unsigned src, const QLGeoBoundingBox2D& srcBox, unsigned dst,
                                 const QLGeoBoundingBox2D& dstBox, const unsigned short* weights, bool vertical) {
    const uint32_t W = KernelSum(weights);
    if (W == 0) return false;
    LockPair lock(mpHardwareSupport, src, kLockRead, dst, kLockRead | kLockWrite);
    if (!lock.Ok()) return false;
    const bool fifteen = lock.mTarget.musDepth == 15;

    const Area s = AreaOf(srcBox), d = AreaOf(dstBox);
    int32_t w = std::min(s.w, d.w), h = std::min(s.h, d.h);
    Fit(s, lock.mSource, w, h);
    Fit(d, lock.mTarget, w, h);
    // A unit step along the filtered axis, so the taps lie at -2 to +2 in that direction and the
    // other coordinate stays fixed.
    const int32_t dx = vertical ? 0 : 1, dy = vertical ? 1 : 0;
    // Two pixels are skipped at both ends of the filtered axis only; the target keeps its earlier
    // contents there.
    for (int32_t y = 2 * dy; y < h - 2 * dy; ++y) {
        for (int32_t x = 2 * dx; x < w - 2 * dx; ++x) {
            // An average cannot exceed its largest input, so the results need no limit before
            // Join. With the kernel 1 1 15 1 1, a lone red of 31 among zeros becomes 465 / 19 =
            // 24, and its neighbours 1.
            uint32_t r = 0, g = 0, b = 0;
            for (int32_t k = 0; k < 5; ++k) {
                const Channels c =
                    Split(*PixelAt(lock.mSource, s.x + x + (k - 2) * dx, s.y + y + (k - 2) * dy), fifteen);
                r += weights[k] * c.r;
                g += weights[k] * c.g;
                b += weights[k] * c.b;
            }
            *PixelAt(lock.mTarget, d.x + x, d.y + y) = Join(r / W, g / W, b / W, fifteen);
        }
    }
    return true;
}

bool QLThreadedInput::BlitFilterY(unsigned src, const QLGeoBoundingBox2D& srcBox, unsigned dst,
                                  const QLGeoBoundingBox2D& dstBox, unsigned, unsigned short* weights) {
    return BlitFilter(src, srcBox, dst, dstBox, weights, true);
}

bool QLThreadedInput::BlitFilterX(unsigned src, const QLGeoBoundingBox2D& srcBox, unsigned dst,
                                  const QLGeoBoundingBox2D& dstBox, unsigned, unsigned short* weights) {
    return BlitFilter(src, srcBox, dst, dstBox, weights, false);
}

// Multiplies the target by the source picture. Both are read as RGB565 whatever the surface depth,
// and `flags` is added to the target's lock flags.
bool QLThreadedInput::BlitBlind(unsigned src, const QLGeoBoundingBox2D& srcBox, unsigned dst,
                                const QLGeoBoundingBox2D& dstBox, unsigned flags) {
    LockPair lock(mpHardwareSupport, src, kLockRead, dst, kLockRead | kLockWrite | flags);
    if (!lock.Ok()) return false;
    const Area s = AreaOf(srcBox), d = AreaOf(dstBox);
    int32_t w = d.w, h = d.h;
    Fit(s, lock.mSource, w, h);
    Fit(d, lock.mTarget, w, h);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const uint16_t f = *PixelAt(lock.mSource, s.x + x, s.y + y);
            uint16_t* p = PixelAt(lock.mTarget, d.x + x, d.y + y);
            const Channels fc = Split(f, false);
            // One dark channel is enough to mark the pixel. Green runs to 62 here, so its limit of
            // 6 is about half as strict as that of red and blue.
            if (fc.r < 6 || fc.b < 6 || fc.g < 6) {
                *p = kPureGreen;
                continue;
            }
            const Channels dc = Split(*p, false);
            // Green is multiplied on the five-bit scale and shifted by one instead of two, which
            // gives the six-bit result. Factors 8 and 10 give 80 >> 2 = 20 for red and 80 >> 1 =
            // 40 for green, the same share of full scale.
            const uint32_t gf = (f >> 6) & 0x1F, gd = (*p >> 6) & 0x1F;
            *p = Join(std::min(31u, (fc.r * dc.r) >> 2), std::min(62u, (gf * gd) >> 1),
                      std::min(31u, (fc.b * dc.b) >> 2), false);
        }
    }
    return true;
}

bool QLThreadedInput::BlitDouble(unsigned src, const QLGeoBoundingBox2D& srcBox, unsigned dst,
                                 const QLGeoBoundingBox2D& dstBox) {
    LockPair lock(mpHardwareSupport, src, kLockRead, dst, kLockRead | kLockWrite);
    if (!lock.Ok()) return false;
    const Area s = AreaOf(srcBox), d = AreaOf(dstBox);
    int32_t w = d.w, h = d.h;
    Fit(d, lock.mTarget, w, h);
    // Each source pixel fills a 2 x 2 block, so an odd target size leaves its last column or row
    // unwritten: 49 columns give 24 source pixels and 48 written ones.
    int32_t halfW = w / 2, halfH = h / 2;
    // Only the halved walk has to fit into the source. Scope passes a box moved by a quarter whose
    // full size may stick out of the surface.
    Fit(s, lock.mSource, halfW, halfH);
    for (int32_t i = 0; i < halfH; ++i) {
        for (int32_t j = 0; j < halfW; ++j) {
            const uint16_t p = *PixelAt(lock.mSource, s.x + j, s.y + i);
            *PixelAt(lock.mTarget, d.x + 2 * j, d.y + 2 * i) = p;
            *PixelAt(lock.mTarget, d.x + 2 * j + 1, d.y + 2 * i) = p;
            *PixelAt(lock.mTarget, d.x + 2 * j, d.y + 2 * i + 1) = p;
            *PixelAt(lock.mTarget, d.x + 2 * j + 1, d.y + 2 * i + 1) = p;
        }
    }
    return true;
}

// The sums are 16 bits wide: with green up to 62 they hold as long as the weights added up do not
// pass 1057.
void QLThreadedInput::AccumulateColor16(unsigned short& r, unsigned short& g, unsigned short& b,
                                        unsigned short pixel, unsigned short weight) {
    r = static_cast<unsigned short>(r + weight * QLColor::Red565(pixel));
    g = static_cast<unsigned short>(g + weight * (QLColor::Green565(pixel) & 0x3E));
    b = static_cast<unsigned short>(b + weight * QLColor::Blue565(pixel));
}

// Five-bit channels leave more room than in AccumulateColor16: the weights may add up to 2114.
void QLThreadedInput::AccumulateColor15(unsigned short& r, unsigned short& g, unsigned short& b,
                                        unsigned short pixel, unsigned short weight) {
    r = static_cast<unsigned short>(r + weight * QLColor::Red555(pixel));
    g = static_cast<unsigned short>(g + weight * QLColor::Green555(pixel));
    b = static_cast<unsigned short>(b + weight * QLColor::Blue555(pixel));
}

bool QLThreadedInput::LoadScenarioFile(std::string& path) {
    QLFile file;
    if (file.Open(path, QLFile::kRead) != QLFile::kNoError) return false;
    std::string line;
    QLTextSpliter<char> words;
    while (file.mulPosition < file.mulSize) {
        file.ReadLine(line);
        if (line.empty()) break;  // nothing more could be read
        words.Split(line, " \t\r\n");
        // The list is not emptied before loading, and strokes added before a line with fewer than
        // two words stay in it when the load fails.
        if (words.GetWords().size() < 2) {
            QLError(false, kSource, __LINE__, "Inconsistant scenario file for the threaded input.");
            return false;
        }
        mlistScenario.InsertLast(QLStroke());
    }
    return true;
}

int QLThreadedInput::TranslateScenarioCommand(const std::vector<std::string>&, QLStroke&) { return 0; }

int QLThreadedInput::PlayScenario() { return 0; }
