// The level view of one frame: what the camera left to do (scroll, redraw,
// zoom transition or nothing), the element pass over the background, the
// listening point, the multi-selection rectangle, the weather and the text
// panels; and the wide snapshot that draws the whole level view by view.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>

#include "engine/QLDrawManager.h"
#include "engine/QLPicture.h"
#include "engine/QLResourceManager.h"
#include "game/level/KRDrawManager.h"
#include "game/level/KRElement.h"
#include "game/level/KRElementActorNPCInterface.h"
#include "game/level/KRElementActorPCInterface.h"
#include "game/level/KRElementFXInterface.h"
#include "game/level/KREngine.h"
#include "game/spatial/KRMobileInterface.h"
#include "game/sound/KRSound.h"
#include "game/spatial/KRActorInterface.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRElementInterface.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRPatch.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/spatial/KRSectorDoor.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "game/sprite/KRSprite.h"
#include "ui/fonts/QLFont.h"
#include "ui/fonts/QLFontRenderer.h"

namespace {

// Draws one frame of the level into surface 0, the screen, from two kept pictures: the level
// picture and a view surface holding the bare background of the current view. Draw picks the work
// from mubScrollState, renews or reuses the view surface, then runs the element pass on the
// screen, so a still view needs no new background. A zoom step plays over eight frames between two
// surfaces and refreshes no live elements until the last one. mpointView and mfZoom turn map units
// into screen units throughout. The wide snapshot drives Draw view by view and then restores the
// view.
constexpr uint32_t kSelectedFlag = 0x80000000u;
constexpr uint32_t kPostureNoMark = 8;
constexpr uint16_t kDoorColour = 0xFDA0;
constexpr uint16_t kDoorSectorColour = 0x60D0;
constexpr uint32_t kDoorSectorAlpha = 96;
constexpr uint32_t kMessageTable = 202;
constexpr uint32_t kSavedMessage = 151;
constexpr uint32_t kLoadedMessage = 152;

// At zoom 0.5 the view point stays on even map units.
void ApplyEvenRule(QLGeoPoint2D& point, float zoom) {
    // 0.5 is exact in binary, so the plain comparison works. An odd whole part loses one unit and
    // keeps its fraction: 7.4 becomes 6.4, and -3 becomes -4, since fmod keeps the sign and the
    // test is against zero.
    if (zoom != 0.5f) return;
    if (std::fmod(std::trunc(point.x), 2.0f) != 0.0f) point.x -= 1.0f;
    if (std::fmod(std::trunc(point.y), 2.0f) != 0.0f) point.y -= 1.0f;
}

// Cuts a segment to a box; false when nothing of it lies inside.
bool ClipSegment(float& x0, float& y0, float& x1, float& y1, float minX, float minY, float maxX, float maxY) {
    // The segment is taken as start + t * (dx, dy) with t from 0 to 1, and each side of the box
    // narrows that range. For (-10, 5) to (30, 5) in a box from 0 to 20, the left side gives t0 =
    // 0.25 and the right side t1 = 0.75, so the ends become x = 0 and x = 20.
    float t0 = 0.0f, t1 = 1.0f;
    const float dx = x1 - x0, dy = y1 - y0;
    const float p[4] = {-dx, dx, -dy, dy};
    const float q[4] = {x0 - minX, maxX - x0, y0 - minY, maxY - y0};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this side, so there is no crossing to divide for. It is
        // either wholly outside this side or not limited by it. A segment of no length passes here
        // four times and comes back unchanged if it lies in the box.
        if (p[i] == 0.0f) {
            if (q[i] < 0.0f) return false;
            continue;
        }
        const float t = q[i] / p[i];
        // A negative p means the segment enters through this side, which can only raise the start.
        // A positive p means it leaves, which can only lower the end.
        if (p[i] < 0.0f)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    // The start is kept aside because x0 and y0 are overwritten before the new end is worked out
    // from the same start.
    const float sx = x0, sy = y0;
    x0 = sx + t0 * dx;
    y0 = sy + t0 * dy;
    x1 = sx + t1 * dx;
    y1 = sy + t1 * dy;
    return true;
}

}  // namespace

// A flash needs a storm, and then either the request flag or one of the two planned ticks. The
// test changes nothing, so Draw can ask twice in one frame. Draw clears mbFlashNow itself once it
// has acted on it.
bool KREngine::FlashDue() const {
    return mbThunderStorm != 0 && (mbFlashNow != 0 || mulTick == mulFlashTick1 || mulTick == mulFlashTick2);
}

// Returns true when the normal frame was not drawn (fast forward or a flash) and false after a
// full frame. On the early returns Draw itself leaves the scroll state and the one-time hiding
// flags as they are, so they still hold at the next call.
bool KREngine::Draw(KRrawInput& input) {
    // During fast forward one tick in 32 is drawn: ticks 0, 32, 64 and so on.
    if (mbFastForward && (mulTick & 0x1F) != 0) return true;
    // An invalid view surface overrides whatever was asked for, a zoom included, because state 5
    // and the scroll would build on a background that is not there.
    if (!mbViewValid) mubScrollState = 2;
    // The zoom states are left out, since a step under way counts its own frames. A flash that
    // falls due during a zoom is handled further down, after the zoom frame has been drawn.
    if (mubScrollState != 3 && mubScrollState != 4 && FlashDue()) {
        mbFlashNow = 0;
        DrawThunder(input);
        return true;
    }
    switch (mubScrollState) {
        case 1:
            // Floor keeps the step on whole map units and rounds towards the upper left: 0.7
            // becomes 0 and -0.3 becomes -1. The even rule then applies to the moved point, and
            // the redraw below shows the result.
            mvScrollStep = QLGeoVector2D(std::floor(mvScrollStep.x), std::floor(mvScrollStep.y));
            mpointView = QLGeoPoint2D(mpointView.x + mvScrollStep.x, mpointView.y + mvScrollStep.y);
            ApplyEvenRule(mpointView, mfZoom);
            [[fallthrough]];
        case 2:
            // The background goes to the view surface first and is copied to the screen from
            // there. The elements are then drawn on the screen alone, so the view surface stays
            // bare and state 5 can use it again. A failed copy leaves mbViewValid at 0, and the
            // next frame starts over.
            DrawBackground(mulViewSurface);
            mbViewValid = mpDrawManager != nullptr && mulViewSurface != 0 &&
                          mpDrawManager->Blit(mulViewSurface, nullptr, 0, nullptr, 0) != 0;
            mpointViewPrevious = mpointView;
            mfZoomPrevious = mfZoom;
            PerformRefreshAllElements(0, input);
            break;
        case 3:
            // The setup and the first picture of the zoom share one frame. If no step is possible,
            // StartZoomStep clears both pending flags, and RunZoomFrame then does a plain redraw.
            StartZoomStep(input);
            [[fallthrough]];
        case 4:
            RunZoomFrame(input);
            break;
        case 5:
            // Nothing moved: the kept background wipes last frame's elements off the screen before
            // they are drawn afresh.
            if (mpDrawManager != nullptr && mulViewSurface != 0) mpDrawManager->Blit(mulViewSurface, nullptr, 0, nullptr, 0);
            mbViewValid = 1;
            mpointViewPrevious = mpointView;
            mfZoomPrevious = mfZoom;
            PerformRefreshAllElements(0, input);
            break;
        default:
            // An unknown state draws no background, but the invalid view turns the next frame into
            // a redraw.
            mbViewValid = 0;
            break;
    }
    KRSound* sound = mpSound != nullptr ? mpSound : KRSound::mpSound;
    // The sound is heard from the middle of the visible map, without the lowest 40 rows. With a
    // view of 1024 x 768 at zoom 1 and the view point at (100, 200), that is (612, 564).
    if (sound != nullptr)
        sound->SetListenPoint(QLGeoPoint2D(mpointView.x + mvViewSize.x / 2.0f / mfZoom,
                                           mpointView.y + (mvViewSize.y - 40.0f) / 2.0f / mfZoom),
                              mfZoom);
    if (mbMultiSelectShown) DrawMultiSelect();
    // The flag is read and cleared before the storm is looked at, so it hides rain and flash for a
    // single full frame, whether a storm is running or not.
    const bool stormHidden = mbStormHiddenOnce != 0;
    mbStormHiddenOnce = 0;
    if (mbThunderStorm && !stormHidden) {
        if (FlashDue()) {
            DisplayStormFrame();
            mbFlashNow = 0;
        } else {
            DrawRain();
        }
    }
    if (mbTextPanelsHiddenOnce == 0) DrawTextPanels();
    mbTextPanelsHiddenOnce = 0;
    // Each full frame ends by falling back to the still view. A running zoom therefore goes on
    // only if the state is set to 4 again before the next call, and a scroll has to be asked for
    // anew.
    mubScrollState = 5;
    return false;
}

bool KREngine::DrawBackground(uint32_t surface) {
    if (mpDrawManager == nullptr || mulLevelPictureSurface == 0) return true;
    const float w = mvViewSize.x, h = mvViewSize.y - 40.0f;
    // The source box is in map units and the destination in screen units. At zoom 0.5 a view of
    // 1024 x 728 takes 2048 x 1456 units of the level picture. The box is not clipped here, so
    // keeping mpointView inside the map is up to those who move it.
    const QLGeoBoundingBox2D source(mpointView.x, mpointView.y, mpointView.x + w / mfZoom, mpointView.y + h / mfZoom);
    const QLGeoBoundingBox2D destination(0.0f, 0.0f, w, h);
    mpDrawManager->Blit(mulLevelPictureSurface, &source, surface, &destination, 0);
    return true;
}

// Renews screen and view surface after a move by reusing what is still in view. The view surface
// must hold the background for mpointViewPrevious at the present zoom, because the shift is worked
// out with mfZoom alone. Both surfaces are left without elements.
void KREngine::DrawScrolling() {
    if (mpDrawManager == nullptr || mulViewSurface == 0) return;
    const float w = mvViewSize.x, h = mvViewSize.y - 40.0f;
    // The shift is rounded to whole screen units, so that the moved picture is copied one to one
    // and not resampled.
    const float sx = std::round((mpointView.x - mpointViewPrevious.x) * mfZoom);
    const float sy = std::round((mpointView.y - mpointViewPrevious.y) * mfZoom);
    // What stays in view moves by the shift. A surface is not drawn onto
    // itself: the screen takes the moved picture, then gives it back.
    const float left = std::max(0.0f, sx), top = std::max(0.0f, sy);
    // For a move of 10 to the right, the part from 10 to w goes to 0 to w - 10, and the strip from
    // w - 10 to w is filled below. A move wider than the view leaves right <= left: nothing is
    // copied, and the clamped strip covers the whole view.
    const float right = std::min(w, w + sx), bottom = std::min(h, h + sy);
    if (right > left && bottom > top) {
        const QLGeoBoundingBox2D from(left, top, right, bottom);
        const QLGeoBoundingBox2D to(left - sx, top - sy, right - sx, bottom - sy);
        mpDrawManager->Blit(mulViewSurface, &from, 0, &to, 0);
    }
    // The strips the move uncovered come from the level picture.
    const auto strip = [&](float x0, float y0, float x1, float y1) {
        // The clamp keeps a strip inside the view when the shift is larger than the view itself.
        x0 = std::max(x0, 0.0f), y0 = std::max(y0, 0.0f), x1 = std::min(x1, w), y1 = std::min(y1, h);
        if (x1 <= x0 || y1 <= y0 || mulLevelPictureSurface == 0) return;
        const QLGeoBoundingBox2D source(mpointView.x + x0 / mfZoom, mpointView.y + y0 / mfZoom,
                                        mpointView.x + x1 / mfZoom, mpointView.y + y1 / mfZoom);
        const QLGeoBoundingBox2D destination(x0, y0, x1, y1);
        mpDrawManager->Blit(mulLevelPictureSurface, &source, 0, &destination, 0);
    };
    // On a diagonal move the two strips overlap in one corner, which is painted twice with the
    // same part of the level picture.
    if (sy < 0.0f) strip(0.0f, 0.0f, w, -sy);
    if (sy > 0.0f) strip(0.0f, h - sy, w, h);
    if (sx < 0.0f) strip(0.0f, 0.0f, -sx, h);
    if (sx > 0.0f) strip(w - sx, 0.0f, w, h);
    const QLGeoBoundingBox2D area(0.0f, 0.0f, w, h);
    // This copy must come after the strips, or the view surface would keep holes where the screen
    // has been filled.
    mpDrawManager->Blit(0, &area, mulViewSurface, &area, 0);
    // The view surface holds this view now.
    mpointViewPrevious = mpointView;
    mfZoomPrevious = mfZoom;
}

// Prepares one step between neighbouring zoom levels. muwZoomIndex already names the level to
// reach, so the old level is one below it on the way in and one above it on the way out. The
// function sets the final view point and zoom at once; the frames that follow only animate
// pictures towards them.
void KREngine::StartZoomStep(const KRrawInput& input) {
    const float z0 = mfZoom;
    const QLGeoVector2D u(mvViewSize.x, mvViewSize.y - 40.0f);
    QLGeoVector2D q(0.0f, 0.0f);
    // The distance from the cursor to the middle of the view, in map units at the old zoom. It
    // steers the step towards the cursor. While mubOverDisplay is set it stays zero, and the step
    // goes about the middle.
    if (!input.mubOverDisplay) q = QLGeoVector2D((u.x / 2.0f - input.mCursor.x) / z0, (u.y / 2.0f - input.mCursor.y) / z0);
    const bool zoomIn = mbZoomInPending != 0 && muwZoomIndex >= 1 && muwZoomIndex <= 2;
    const bool zoomOut = !zoomIn && mbZoomOutPending != 0 && muwZoomIndex <= 1;
    if (!zoomIn && !zoomOut) {
        // No step the levels allow: the frame is a plain redraw.
        mbZoomInPending = mbZoomOutPending = 0;
        muwZoomFrame = 0;
        muwZoomFrameCount = 0;
        return;
    }
    if (zoomIn) {
        mfZoom = marrayZoomLevels[muwZoomIndex - 1];
    } else {
        const float oldZoom = marrayZoomLevels[muwZoomIndex + 1];
        const float z1 = marrayZoomLevels[muwZoomIndex];
        mfZoom = z1;
        // This keeps the map point under the cursor in place when the zoom halves. With a view 800
        // wide, going from 2 to 1 with the cursor at 600, q is -100 and the view moves to x - 300.
        // The cursor was over x + 300, and x - 300 + 600 is the same point.
        float v[2] = {mpointView.x + u.x / (2.0f * oldZoom) - u.x / (2.0f * z1) + q.x,
                      mpointView.y + u.y / (2.0f * oldZoom) - u.y / (2.0f * z1) + q.y};
        const float extent[2] = {mvMapSize.x, mvMapSize.y};
        const float span[2] = {u.x / z1, u.y / z1};
        float clamp[2] = {0.0f, 0.0f};
        for (int axis = 0; axis < 2; ++axis) {
            // The wider view may stick out of the map, so it is pushed back inside and the push is
            // remembered. A coordinate of -300 becomes 0 with a clamp of -300.
            // DrawZoomUpBackground needs that value to start from the old picture.
            if (v[axis] < 0.0f) {
                clamp[axis] = v[axis];
                v[axis] = 0.0f;
            }
            if (v[axis] + span[axis] >= extent[axis]) {
                clamp[axis] = v[axis] + span[axis] - extent[axis];
                v[axis] = extent[axis] - span[axis];
            }
        }
        mvZoomShift = q;
        mvZoomClampShift = QLGeoVector2D(clamp[0], clamp[1]);
        mpointView = QLGeoPoint2D(std::floor(v[0]), std::floor(v[1]));
        ApplyEvenRule(mpointView, mfZoom);
    }
    if (mfZoom == mfZoomRequested) mfZoomRequested = -1.0f;
    const uint16_t w = static_cast<uint16_t>(mvViewSize.x), h = static_cast<uint16_t>(mvViewSize.y);
    if (zoomIn) {
        // On the way in, the moving picture is the old view with its elements, painted while
        // mfZoom and mpointView still describe the old level. This must stay ahead of the lines
        // that change them.
        mulZoomSourceSurface = mpDrawManager != nullptr ? mpDrawManager->CreateSurface(w, h, 16) : 0;
        if (mulZoomSourceSurface != 0) {
            DrawBackground(mulZoomSourceSurface);
            PerformRefreshAllElements(mulZoomSourceSurface, const_cast<KRrawInput&>(input));
        }
        // The view point is moved to the middle of the old view and from there to the corner of
        // the new one. With a view 800 wide, zoom 1 to 2 and the cursor at 600, q is -200 and the
        // corner moves by 400 - 200 + 100 = 300. The cursor stays over x + 600. For a cursor
        // inside the view, the smaller view lies within the old one.
        mpointView = QLGeoPoint2D(mpointView.x + u.x / (2.0f * z0), mpointView.y + u.y / (2.0f * z0));
        ApplyEvenRule(mpointView, z0);
        mfZoom = marrayZoomLevels[muwZoomIndex];
        mpointView = QLGeoPoint2D(std::floor(mpointView.x - u.x / (2.0f * mfZoom) - q.x / 2.0f),
                                  std::floor(mpointView.y - u.y / (2.0f * mfZoom) - q.y / 2.0f));
        mvZoomShift = QLGeoVector2D(q.x / 2.0f, q.y / 2.0f);
        // The view surface receives the new background without elements. It is shown when the
        // animation ends and then serves as the ordinary view surface.
        mulZoomFinalSurface = mulViewSurface;
        DrawBackground(mulViewSurface);
    } else {
        // On the way out the roles are swapped: the view surface holds the new, wider view and is
        // the moving picture. Its bare background is copied to the final surface first, because
        // the elements are then painted right onto the view surface.
        mulZoomSourceSurface = mulViewSurface;
        mulZoomFinalSurface = mpDrawManager != nullptr ? mpDrawManager->CreateSurface(w, h, 16) : 0;
        DrawBackground(mulViewSurface);
        if (mulZoomFinalSurface != 0) mpDrawManager->Blit(mulViewSurface, nullptr, mulZoomFinalSurface, nullptr, 0);
        PerformRefreshAllElements(mulViewSurface, const_cast<KRrawInput&>(input));
    }
    // RunZoomFrame is called eight times for a step, with frame numbers 0 to 7, the first time in
    // the same Draw call as this setup.
    muwZoomFrame = 0;
    muwZoomFrameCount = 8;
    mbZoomRunning = 1;
}

void KREngine::RunZoomFrame(KRrawInput& input) {
    if (!mbZoomInPending && !mbZoomOutPending) {
        // Nothing to animate (a state left by a step that could not start).
        mbZoomRunning = 0;
        DrawBackground(mulViewSurface);
        mbViewValid = mpDrawManager != nullptr && mulViewSurface != 0 &&
                      mpDrawManager->Blit(mulViewSurface, nullptr, 0, nullptr, 0) != 0;
        mpointViewPrevious = mpointView;
        mfZoomPrevious = mfZoom;
        PerformRefreshAllElements(0, input);
        return;
    }
    // The background routines return true while frames are left, and the elements are then not
    // refreshed: the moving picture shows them as they stood when the step began.
    // mpointViewPrevious and mfZoomPrevious also keep their old values until the end.
    const bool zoomOut = mbZoomOutPending != 0;
    if (zoomOut ? DrawZoomUpBackground(input) : DrawZoomDownBackground(input)) return;
    mbZoomRunning = 0;
    if (!zoomOut) {
        if (mpDrawManager != nullptr) {
            // The last animated picture is covered at once by the final background at its true
            // zoom. The source surface was made by StartZoomStep for this step and is deleted
            // here.
            if (mulZoomFinalSurface != 0) mpDrawManager->Blit(mulZoomFinalSurface, nullptr, 0, nullptr, 0);
            if (mulZoomSourceSurface != 0) mpDrawManager->DeleteSurface(mulZoomSourceSurface);
        }
        mulZoomSourceSurface = 0;
        mulZoomFinalSurface = 0;  // the view surface: not ours to delete
        mbZoomInPending = 0;
        // The view surface holds the bare background of the new view, so the next frame can reuse
        // it.
        mbViewValid = 1;
    } else {
        if (mpDrawManager != nullptr && mulZoomFinalSurface != 0) {
            mpDrawManager->Blit(mulZoomFinalSurface, nullptr, 0, nullptr, 0);
            mpDrawManager->DeleteSurface(mulZoomFinalSurface);
        }
        mulZoomFinalSurface = 0;
        mulZoomSourceSurface = 0;  // the view surface
        mbZoomOutPending = 0;
        // The view surface still has the elements of the animation painted on it, so it cannot
        // serve as a background. The next frame has to redraw it.
        mbViewValid = 0;
    }
    PerformRefreshAllElements(0, input);
    mpointViewPrevious = mpointView;
    mfZoomPrevious = mfZoom;
}

// Shows a shrinking part of the old picture stretched over the whole view. The part goes from the
// full size at frame 0 to 9/16 at frame 7, heading for one half, which fits a step that doubles
// the zoom.
bool KREngine::DrawZoomDownBackground(const KRrawInput&) {
    const float f = muwZoomFrame, n = muwZoomFrameCount;
    const QLGeoVector2D u(mvViewSize.x, mvViewSize.y - 40.0f);
    const float e = 1.0f - f / (2.0f * n);
    // The first term centres the part and the second slides it towards the cursor. At one half,
    // with u.x = 800, mfZoom = 2 and a shift of -100, the offset would be 200 + 100 = 300, which
    // is where the new view begins in the old picture.
    const float ox = (1.0f - e) * u.x / 2.0f - mvZoomShift.x * ((1.0f - e) * mfZoom);
    const float oy = (1.0f - e) * u.y / 2.0f - mvZoomShift.y * ((1.0f - e) * mfZoom);
    const QLGeoBoundingBox2D source(ox, oy, ox + e * u.x, oy + e * u.y);
    const QLGeoBoundingBox2D destination(0.0f, 0.0f, u.x, u.y);
    if (mpDrawManager != nullptr && mulZoomSourceSurface != 0)
        mpDrawManager->Blit(mulZoomSourceSurface, &source, 0, &destination, 0);
    // The frame is counted even when nothing could be drawn, so a missing surface cannot keep the
    // zoom from ending.
    ++muwZoomFrame;
    return muwZoomFrame != muwZoomFrameCount;
}

// The reverse of the zoom in: a growing part of the new, wider picture, from one half at frame 0
// to 15/16 at frame 7. Starting at one half fits a step that halves the zoom.
bool KREngine::DrawZoomUpBackground(const KRrawInput&) {
    const float f = muwZoomFrame, n = muwZoomFrameCount;
    const QLGeoVector2D u(mvViewSize.x, mvViewSize.y - 40.0f);
    const float t = (n + f) / (2.0f * n);
    // At frame 0 this equals mfZoom, so the shifts count in full and the part covers just what the
    // old view showed. It falls towards 0 as the part grows, and the offset fades with it. Leaving
    // out the clamp shift would make the picture jump at the start near the edge of the map.
    const float scale = 2.0f * mfZoom * (1.0f - t);
    const float ox = (1.0f - t) * u.x / 2.0f + (mvZoomClampShift.x - mvZoomShift.x) * scale;
    const float oy = (1.0f - t) * u.y / 2.0f + (mvZoomClampShift.y - mvZoomShift.y) * scale;
    const QLGeoBoundingBox2D source(ox, oy, ox + t * u.x, oy + t * u.y);
    const QLGeoBoundingBox2D destination(0.0f, 0.0f, u.x, u.y);
    if (mpDrawManager != nullptr && mulZoomSourceSurface != 0)
        mpDrawManager->Blit(mulZoomSourceSurface, &source, 0, &destination, 0);
    ++muwZoomFrame;
    return muwZoomFrame != muwZoomFrameCount;
}

void KREngine::DrawMultiSelect() {
    if (mpDrawManager == nullptr) return;
    const QLGeoPoint2D& a = mboxMultiSelect.GetMin();
    const QLGeoPoint2D& b = mboxMultiSelect.GetMax();
    // The corners are taken as screen positions, without view point or zoom. The sides are clipped
    // one by one, so a rectangle that reaches past the screen shows just the sides that lie on it.
    const float edges[4][4] = {{a.x, a.y, b.x, a.y}, {b.x, a.y, b.x, b.y}, {b.x, b.y, a.x, b.y}, {a.x, b.y, a.x, a.y}};
    for (const auto& edge : edges) DrawScreenLine(edge[0], edge[1], edge[2], edge[3], muwMultiSelectColour);
}

void KREngine::DrawScreenLine(float x0, float y0, float x1, float y1, uint16_t colour) {
    if (mpDrawManager == nullptr) return;
    // The ends are the function's own copies, so clipping them does not touch the caller's values.
    // The box is the full view, including the rows below the background.
    if (ClipSegment(x0, y0, x1, y1, 0.0f, 0.0f, mvViewSize.x, mvViewSize.y))
        mpDrawManager->DrawLine(0, x0, y0, x1, y1, colour);
}

// Expects a font renderer; DrawTextPanels has checked it before calling.
void KREngine::DrawBottomText(const std::wstring& text) {
    QLFontRenderer* font = mpHudFontRenderer;
    const float w = mvViewSize.x, h = mvViewSize.y;
    const float lineHeight = font->GetFont() != nullptr ? font->GetFont()->GetHeight() : 0.0f;
    // The line count is an estimate, with a fifth added to the text width. On a screen 1024 wide,
    // a text of 1500 gives 1800 / 864, rounded up to 3 lines. A screen of 160 or less would divide
    // by zero or a negative width and takes one line.
    const float lines = w > 160.0f ? std::ceil(font->GetWidth(text) * 1.2f / (w - 160.0f)) : 1.0f;
    // The lower edge is fixed and the box grows upwards with the number of lines.
    const QLGeoBoundingBox2D box(80.0f, h - 82.0f - lineHeight * lines, w - 80.0f, h - 82.0f);
    font->Render_b(text, 0, box, QLFontRenderer::AlignCenter, 0);
}

void KREngine::DrawTextPanels() {
    QLFontRenderer* font = mpHudFontRenderer;
    if (font == nullptr) return;
    QLResourceManager* resources = mpLevelResources;
    const float w = mvViewSize.x, h = mvViewSize.y;
    const auto item = [&](uint16_t index) {
        // Twelve characters are enough: "Item ", at most five digits for a 16-bit index, and the
        // closing zero make eleven.
        wchar_t label[12];
        std::swprintf(label, 12, L"Item %d", static_cast<int>(index));
        font->Render(std::wstring(label), 0, QLGeoPoint2D(w / 2.0f, 0.0f));
    };
    const auto text = [&](uint32_t table, const QLArray<uint32_t>& ids, uint32_t entry, std::wstring& out) {
        // The shared line is emptied first, and the index is checked before the array is read. A
        // missing resource manager, an index past the end or a failed lookup gives false, and the
        // caller draws nothing.
        out.clear();
        return resources != nullptr && entry < static_cast<uint32_t>(ids.Count()) &&
               resources->GetStringForResource(table, ids[static_cast<int>(entry)], out);
    };
    std::wstring line;
    if (mbShowVictoryTexts) {
        item(muwVictoryTextIndex);
        const QLArray<uint32_t>& ids = mDialogue.marrayDebriefing;
        const uint32_t own = mDialogue.mulDebriefingSplit;
        // The debriefing list holds two groups, and the first entry of each is its heading. With a
        // split of 4, text 2 goes under entry 0 and text 6 under entry 4.
        if (text(mDialogue.mulDebriefingTable, ids, muwVictoryTextIndex < own ? 0 : own, line))
            font->Render(line, 0, QLGeoPoint2D(std::floor((w - static_cast<float>(font->GetWidth(line))) / 2.0f), 240.0f));
        if (text(mDialogue.mulDebriefingTable, ids, muwVictoryTextIndex, line))
            font->Render_b(line, 0, QLGeoBoundingBox2D(160.0f, 280.0f, w - 160.0f, 440.0f), QLFontRenderer::AlignCenter,
                           0);
    }
    if (mbShowHints) {
        // An index past the level's hints shows no hint.
        if (text(mDialogue.mulHintTable, mDialogue.marrayHints, muwHintIndex, line)) DrawBottomText(line);
        item(muwHintIndex);
    } else if (mbHintShown) {
        DrawBottomText(mstrHint);
    }
    const float lineHeight = font->GetFont() != nullptr ? font->GetFont()->GetHeight() : 0.0f;
    const QLGeoBoundingBox2D oneLine(80.0f, h - 82.0f, w - 80.0f, h - 82.0f + lineHeight);
    // The saved and loaded messages share one line of the screen and one countdown. A countdown of
    // 3 shows a single message for three frames. With both flags set it drops twice a frame.
    for (auto [flag, id] : {std::pair<uint8_t*, uint32_t>{&mbSavedMessage, kSavedMessage},
                            std::pair<uint8_t*, uint32_t>{&mbLoadedMessage, kLoadedMessage}}) {
        if (!*flag) continue;
        if (resources != nullptr && resources->GetStringForResource(kMessageTable, id, line))
            font->Render_b(line, 0, oneLine, QLFontRenderer::AlignCenter, 0);
        // The count goes down even if the text could not be found, so the flag is cleared in any
        // case. A countdown that is already 0 still allows one showing.
        if (muwMessageCountdown > 0) --muwMessageCountdown;
        if (muwMessageCountdown == 0) *flag = 0;
    }
}

// Leaves two dots for a shot, one for the next drawing of the traces and one for the drawing after
// it. For a shot from x = 0 to x = 100 they lie at 30 and 70, so the shot seems to travel.
void KREngine::AddShotTrace(const QLGeoPoint3D& from, const QLGeoPoint3D& to) {
    const auto along = [&](float share) {
        return QLGeoPoint3D(from.x + (to.x - from.x) * share, from.y + (to.y - from.y) * share,
                            from.z + (to.z - from.z) * share);
    };
    mlistShotTraces.InsertLast(along(0.3f));
    mlistNextShotTraces.InsertLast(along(0.7f));
}

void KREngine::RefreshElement(KRElement* element, uint32_t surface, const QLGeoBoundingBox2D& viewBox,
                              const KRrawInput& input, uint32_t flags) {
    // Refreshing an element can yield a chain of changes. It is processed at once, before the
    // caller goes on to the next element.
    const KRChange* chain = element->Refresh(surface, mfZoom, viewBox, input, flags);
    if (chain != nullptr) PerformProcessChange(chain, viewBox, input, mfZoom);
}

void KREngine::UpdateBeacon(uint32_t surface, const QLGeoBoundingBox2D& viewBox) {
    // The candidate is replaced only when the beacon reports an element; otherwise the former one
    // stays. The pass draws the view cone before it updates the beacon, so a watcher found here
    // gets its cone in the next pass at the earliest.
    if (KRElement* watcher = mBeacon.Update(surface, mfZoom, viewBox, marrayElements)) mpWatchCandidate = watcher;
}

void KREngine::DisplaySelectionAndDoors(uint32_t surface, const QLGeoBoundingBox2D& viewBox, const KRrawInput& input) {
    for (KRElementActorPC* character : mlistSelection) {
        KRElement* element = KRElementOf(character);
        if (element == nullptr || element->mpSprite == nullptr) continue;
        const KRSprite& sprite = *element->mpSprite;
        // The type bit is tested first because the static cast relies on it. A selected character
        // inside a building is shown through the building's doors, and one outside by the mark at
        // his feet, unless his posture excludes it.
        if (sprite.mpSector != nullptr && (sprite.mpSector->mulType & KRsectorTypeBuilding) != 0)
            static_cast<KRSectorBuilding*>(sprite.mpSector)
                ->DisplayDoors(mpDrawManager, surface, viewBox, mfZoom, kDoorColour);
        else if (sprite.mulPosture != kPostureNoMark)
            mSelectionMark.DrawAt(surface, mfZoom, viewBox, sprite.mPositionMap, sprite.muwLevel,
                                  input.mubKey20Toggle != 0);
    }
    // Showing all doors replaces the highlights of the focused door and the focused patch.
    if (input.mubShowAllDoors != 0) {
        DisplayAllDoors(surface, viewBox, mfZoom);
        return;
    }
    DisplayFocusedDoor(surface, viewBox);
    // The focused patch is highlighted by its effect this pass, with the
    // doors of the side its door leads to.
    if (mpFocusedPatch == nullptr) return;
    mpFocusedPatch->mbHighlight = 1;
    const KRDoor* door = mpFocusedPatch->mpSwitchedDoor;
    if (door == nullptr) return;
    // Picks the side of the door that is not under focus: the second sector, unless it is the
    // focused one. With 12 as first sector, 15 as second and 15 in focus, the doors of 12 are
    // shown. The dynamic cast below also copes with a side that is null.
    KRSector* side = door->mpSecondSector;
    if (side != nullptr && side->mswNumber == mwFocusedSector) side = door->mpFirstSector;
    if (auto* area = dynamic_cast<KRSectorMotionArea*>(side))
        area->DisplayDoors(mpDrawManager, surface, viewBox, mfZoom, kDoorColour);
}

void KREngine::DisplayFocusedDoor(uint32_t surface, const QLGeoBoundingBox2D& viewBox) {
    // A negative number means that no sector is in focus.
    if (mwFocusedSector < 0 || mpFastFindGrid == nullptr) return;
    KRSector* sector = mpFastFindGrid->GetSector(static_cast<uint16_t>(mwFocusedSector));
    if (sector == nullptr || (sector->mulType & KRsectorTypeDoor) == 0) return;
    const KRDoor* door = static_cast<KRSectorDoor*>(sector)->mpDoor;
    if (door == nullptr) return;
    const auto isBuilding = [](const KRSector* side) {
        return side != nullptr && (side->mulType & KRsectorTypeBuilding) != 0;
    };
    // For these two kinds the building behind the door shows its doors, the second sector being
    // asked before the first. If neither is a building nothing is drawn. For the other kinds the
    // door's own sector is tinted.
    if (door->mulKind == 1 || door->mulKind == 2) {
        if (isBuilding(door->mpSecondSector))
            static_cast<KRSectorBuilding*>(door->mpSecondSector)
                ->DisplayDoors(mpDrawManager, surface, viewBox, mfZoom, kDoorColour);
        else if (isBuilding(door->mpFirstSector))
            static_cast<KRSectorMotionArea*>(door->mpFirstSector)
                ->DisplayDoors(mpDrawManager, surface, viewBox, mfZoom, kDoorColour);
    } else {
        sector->DisplayAlpha(kDoorSectorColour, kDoorSectorAlpha, false);
    }
}

void KREngine::MaybeDisplayParking(uint32_t surface, const QLGeoBoundingBox2D& viewBox, const KRrawInput& input) {
    if (input.muwAction != 0 || muwMousePointer != kParkingPointer) return;
    bool riding = false;
    // One rider in the selection is enough. Characters without an element or actor interface are
    // passed over.
    for (KRElementActorPC* character : mlistSelection)
        if (KRElementInterface* element = KRElementInterfaceOf(KRElementOf(character)))
            if (const KRActorInterface* actor = KRActorInterfaceOf(element->AsActor()))
                riding = riding || actor->IsRiding();
    if (!riding) return;
    // Screen to map: with the view at (400, 300), zoom 0.5 and the cursor at (100, 50), the
    // pointer is at (600, 400).
    QLGeoPoint2D pointer(mpointView.x + input.mCursor.x / mfZoom, mpointView.y + input.mCursor.y / mfZoom);
    mParkingAttendant.MaybeDisplayParking(pointer, mpDrawManager, surface, viewBox, mfZoom);
}

void KREngine::DrawShotTraces(const QLGeoBoundingBox2D& viewBox) {
    for (const QLGeoPoint3D& point : mlistShotTraces) {
        // Height is taken off y, so a higher point appears further up the screen. The dot is
        // tested against the view in these flattened map units and only then scaled.
        const QLGeoPoint2D screen(point.x, point.y - point.z);
        if (mpDrawManager == nullptr || !viewBox.IsInside_p(screen)) continue;
        const float sx = (screen.x - viewBox.GetMin().x) * mfZoom;
        const float sy = (screen.y - viewBox.GetMin().y) * mfZoom;
        mpDrawManager->DrawLine(0, sx - 1.0f, sy, sx + 1.0f, sy, 0);
    }
    // The current dots go, whether they were in view or not, and the waiting ones take their place
    // for the next call. The waiting list must be emptied last, after it has been copied.
    mlistShotTraces.Destroy();
    for (const QLGeoPoint3D& point : mlistNextShotTraces) mlistShotTraces.InsertLast(point);
    mlistNextShotTraces.Destroy();
}

// Draws what lies over the background onto the given surface, from the bottom up, so the order of
// the calls is the order of the layers. It also changes state as it goes: changes are processed,
// the patch highlights reset and the shot traces moved on.
void KREngine::PerformRefreshAllElements(uint32_t surface, KRrawInput& input) {
    // The elements set up their shadow zones again only when the grid reports a change, and before
    // one of them is drawn.
    if (mpFastFindGrid != nullptr && mpFastFindGrid->UpdateShadowZones())
        for (KRElement* element : marrayElements)
            if (element != nullptr) element->InitializeShadowZone();
    const float w = mvViewSize.x, h = mvViewSize.y;
    const QLGeoBoundingBox2D viewBox(mpointView.x, mpointView.y, mpointView.x + w / mfZoom,
                                     mpointView.y + (h - 40.0f) / mfZoom);
    if (KRDrawManager* layer = KRDrawManager::mpDrawManager) {
        // The layer keeps the box, surface and zoom of the pass before until they are set here, so
        // this has to come ahead of the first element. Its box is one screen unit narrower and one
        // taller than viewBox.
        layer->mViewBox = QLGeoBoundingBox2D(mpointView.x, mpointView.y, mpointView.x + (w - 1.0f) / mfZoom,
                                             mpointView.y + (h - 39.0f) / mfZoom);
        layer->mulTargetSurface = surface;
        layer->mfZoom = mfZoom;
    }
    mTitbits.PrepareRefresh();
    // The same test selects the elements of the first loop and leaves them out of the main loop,
    // so the two share the array between them. The height must be exactly 0; an effect above the
    // ground is drawn among the other elements.
    const auto isGroundEffect = [](const KRElement* element) {
        return element->muwKind == KRElementFXInterface::kKind && element->mpSprite != nullptr &&
               element->mpSprite->mPosition3D.z == 0.0f;
    };
    // Effects on the ground lie under everything else.
    for (KRElement* element : marrayElements)
        if (element != nullptr && isGroundEffect(element)) RefreshElement(element, surface, viewBox, input, 0);
    // The watched NPC's view cone lies under the marks and the elements.
    if (mbFreeViewCone) DisplayFreeShadowPolygon(viewBox, mfZoom);
    else if (auto* watched = dynamic_cast<KRElementActorNPCInterface*>(mpWatchCandidate)) {
        QLGeoBoundingBox2D coneBox(viewBox);
        watched->ShowDetectionPolygon(coneBox, mfZoom, surface, true, marrayElements);
    }
    DisplaySelectionAndDoors(surface, viewBox, input);
    MaybeDisplayParking(surface, viewBox, input);
    mGroundMark.RefreshMark(surface, mfZoom, viewBox);
    if (mpPowderMark) mpPowderMark->RefreshMark(surface, mfZoom, viewBox);
    bool beaconDrawn = false;
    // The elements are drawn in array order. Before each one the titbits are refreshed with its
    // depth and bias, which lets them come between elements.
    for (KRElement* element : marrayElements) {
        if (element == nullptr || isGroundEffect(element)) continue;
        const float depth = element->mpSprite != nullptr ? element->mpSprite->mfDisplayOrder : 0.0f;
        const int order = element->mpSprite != nullptr ? element->mpSprite->mlDisplayOrderBias : 0;
        mTitbits.Refresh(surface, mfZoom, viewBox, depth, order);
        // The beacon comes just before the first element deeper than itself, which relies on the
        // array running in rising display order. With elements at 10, 40 and 90 and the beacon at
        // 50, it is updated before the one at 90.
        if (!beaconDrawn && depth > mBeacon.GetDisplayOrder()) {
            UpdateBeacon(surface, viewBox);
            beaconDrawn = true;
        }
        uint32_t flags = 0;
        if (KRElement::IsPCType(element->mulType)) {
            const KRSprite* sprite = element->mpSprite;
            // A player character inside a building gets the flag even when not selected; elements
            // of other types are refreshed without it.
            const bool inBuilding = sprite != nullptr && sprite->mpSector != nullptr &&
                                    (sprite->mpSector->mulType & KRsectorTypeBuilding) != 0;
            if (inBuilding || IsSelected(KRElementActorPCOf(element))) flags = kSelectedFlag;
        }
        RefreshElement(element, surface, viewBox, input, flags);
    }
    // The very large depth lets the remaining titbits follow the last element. A beacon that found
    // no deeper element, or an empty array, gets its update here.
    mTitbits.Refresh(surface, mfZoom, viewBox, 1000000.0f, 1000);
    if (!beaconDrawn) UpdateBeacon(surface, viewBox);
    // A highlighted wagon door shows over its wagon.
    for (int i = 0; i < GetNumberOfMobiles(); ++i)
        if (KRMobileInterface* mobile = GetMobile(i)) mobile->DisplayTrainDoorsWhichShallBeDisplayed();
    // Over everything: the selected characters' outlines.
    for (KRElementActorPC* character : mlistSelection)
        if (KRElementActorPCInterface* selected = KRElementActorPCInterfaceOf(character))
            selected->ShowSelection(viewBox, mfZoom);
    // The preview of the aimed throw, then the noise display.
    if (mbPreviewShown) DisplayTrajectory(surface, viewBox, mfZoom);
    DisplayCards(viewBox, mfZoom);
    DisplayHidePoints(viewBox, mfZoom);
    DisplayNoises(viewBox, mfZoom);
    if (KRElementActorNPCInterface::IsAttributeDisplayOn()) KRElementActorNPCInterface::SetDebugView(viewBox, mfZoom);
    // A patch is highlighted for one pass only.
    if (mpFastFindGrid != nullptr)
        for (KRPatch* patch : mpFastFindGrid->mArrayPatches) patch->mbHighlight = 0;
    DrawShotTraces(viewBox);
    DisplayDebugOverlays(surface, viewBox, mfZoom);
}

// Covers the map with views at zoom 1, where a map unit is a screen unit, and copies each one from
// the screen to its place in a surface as large as the map. The picture is loaded from that
// surface at the end.
bool KREngine::PerformWideSnapshot(QLPicture& picture, KRrawInput& input) {
    if (mpDrawManager == nullptr) return true;
    const float mapW = mvMapSize.x, mapH = mvMapSize.y;
    const float w = mvViewSize.x, h = mvViewSize.y - 40.0f;
    const uint32_t snapshot = mpDrawManager->CreateSurface(static_cast<uint16_t>(mapW), static_cast<uint16_t>(mapH), 16);
    const QLGeoPoint2D savedView = mpointView;
    const float savedZoom = mfZoom;
    mfZoom = 1.0f;
    // The size tests keep the loops from running forever when the view has no extent, since x and
    // y would then not advance.
    for (float y = 0.0f; y < mapH && h > 0.0f; y += h) {
        for (float x = 0.0f; x < mapW && w > 0.0f; x += w) {
            // The last column and row are pulled back inside the map; a map
            // smaller than the view would be pulled below 0.
            QLGeoPoint2D view(x, y);
            ClipPoint(view);
            mpointView = QLGeoPoint2D(std::max(0.0f, view.x), std::max(0.0f, view.y));
            // Makes Draw take its full redraw whatever state was waiting; a reused background
            // would belong to the tile before.
            mbViewValid = 0;
            Draw(input);
            // What lies inside the map, unscaled.
            const float cw = std::min(w, mapW - mpointView.x), ch = std::min(h, mapH - mpointView.y);
            const QLGeoBoundingBox2D source(0.0f, 0.0f, cw, ch);
            const QLGeoBoundingBox2D destination(mpointView.x, mpointView.y, mpointView.x + cw, mpointView.y + ch);
            if (snapshot != 0) mpDrawManager->Blit(0, &source, snapshot, &destination, 0);
        }
    }
    // The view surface now holds the last tile, so it is marked invalid and the next frame redraws
    // the restored view.
    mpointView = savedView;
    mfZoom = savedZoom;
    mbViewValid = 0;
    if (snapshot != 0) {
        picture.LoadFromSurface(mpDrawManager, snapshot);
        mpDrawManager->DeleteSurface(snapshot);
    }
    return true;
}
