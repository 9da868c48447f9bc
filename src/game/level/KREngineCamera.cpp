// The engine's camera: where the view stands on the map, how it is kept on
// the map, and how it moves from frame to frame (key scrolling with its
// ramp, centring, follow mode, camera travel and zoom steps). The update
// decides; the view drawing carries out mubScrollState and sets it back
// to 5.
#include <cmath>

#include "game/KRglobalOptions.h"
#include "game/level/KRSequenceElementInterface.h"
#include "game/level/KRSimulatorInterface.h"
#include "game/level/KREngine.h"
#include "game/level/KRElement.h"
#include "game/level/KRElementActorPCInterface.h"
#include "game/level/KRrawInput.h"
#include "game/spatial/KRActorInterface.h"
#include "game/spatial/KRElementInterface.h"
#include "game/sprite/KRposture.h"
#include "game/sprite/KRSprite.h"

namespace {
// Gives null when the actor offers no element interface, so callers need to test only the returned
// element.
KRElement* ElementOf(KRElementActor* actor) {
    KRElementInterface* element = KRElementInterfaceOf(actor);
    return element != nullptr ? element->GetElement() : nullptr;
}

// FollowCamera and the update share this test: a key first makes FollowCamera give up the frame,
// and the update then ends follow mode in the same frame.
bool AnyScrollOrZoom(const KRrawInput& input) {
    return input.mubScrollUp || input.mubScrollDown || input.mubScrollLeft || input.mubScrollRight ||
           input.mubZoomIn || input.mubZoomOut;
}
}  // namespace

// At zoom 0.5 one screen pixel covers two map units, so the view has to start on an even
// coordinate. The test looks at the whole part and the fraction survives: 101.5 becomes 100.5, -3
// becomes -4, and 100 stays. Other zooms leave the view alone.
void KREngine::KeepViewEven() {
    if (mfZoom != 0.5f) return;
    for (float* c : {&mpointView.x, &mpointView.y})
        if (static_cast<int64_t>(std::trunc(*c)) % 2 != 0) *c -= 1.0f;
}

// The point is taken without being held to the map; a caller that needs that must clip it first.
void KREngine::SetPointView(const QLGeoPoint2D& point) {
    mpointView = point;
    KeepViewEven();
}

// Brings a proposed top-left corner onto the map. With a map 1000 wide and a view 640 wide, x =
// 500 becomes 360. The result tells only whether a coordinate was negative, so that far-edge
// correction still returns false.
bool KREngine::ClipPoint(QLGeoPoint2D& point) const {
    const bool negativeX = point.x < 0.0f;
    const bool negativeY = point.y < 0.0f;
    if (negativeX) point.x = 0.0f;
    if (negativeY) point.y = 0.0f;
    if (point.x + ViewWidth() > mvMapSize.x) {
        // An x just raised to 0 that still overshoots means the map is narrower than the view, and
        // the whole point, y included, goes to the origin.
        if (negativeX)
            point = QLGeoPoint2D(0.0f, 0.0f);
        else
            point.x = mvMapSize.x - ViewWidth();
    }
    if (point.y + ViewHeight() > mvMapSize.y) {
        if (negativeY)
            point = QLGeoPoint2D(0.0f, 0.0f);
        else
            point.y = mvMapSize.y - ViewHeight();
    }
    return negativeX || negativeY;
}

// Trims mvScrollStep so that the view plus the step stays on the map; it does not take the step.
// An axis that meets an edge also loses its key ramp, so the next scroll on it starts slowly.
// TravelCamera reads false as the end of its way, while following and key scrolling use only the
// trimmed step.
bool KREngine::PerformCheckScroll() {
    bool free = true;
    const float width = std::trunc(ViewWidth());
    const float height = std::trunc(ViewHeight());
    // Reaching the edge exactly counts as a stop too. With the map 2000 wide, the view at 1300 and
    // 640 wide, a step of 70 is cut to 60; a step of 60 keeps its length but still ends the ramp
    // and returns false.
    if (mpointView.x + mvScrollStep.x + width >= mvMapSize.x) {
        mvScrollStep.x = mvMapSize.x - mpointView.x - width;
        muwScrollSpeedX = 0;
        free = false;
    }
    // Tested after the right edge so that the left one wins on a narrow map: 600 wide, view 640
    // wide at 0, the right edge gives -40 and this turns it into 0.
    if (mpointView.x + mvScrollStep.x < 0.0f) {
        mvScrollStep.x = -mpointView.x;
        muwScrollSpeedX = 0;
        free = false;
    }
    // Only the bottom edge passing the map's clamps vertically.
    const float y = std::trunc(mpointView.y);
    if (y + std::trunc(mvScrollStep.y) + height > mvMapSize.y) {
        mvScrollStep.y = mvMapSize.y - height - y;
        muwScrollSpeedY = 0;
        free = false;
    }
    if (mpointView.y + mvScrollStep.y < 0.0f) {
        mvScrollStep.y = -mpointView.y;
        muwScrollSpeedY = 0;
        free = false;
    }
    KeepViewEven();
    return free;
}

// Half the screen divided by the zoom is the distance from the target to the corner in map units.
// For a 640 by 480 screen at zoom 0.5 and a target of (1000, 1000) the corner is (360, 520).
// mbViewValid is left to the callers.
void KREngine::CentreView(const QLGeoPoint2D& target) {
    // The whole screen's height counts here, not the view's.
    QLGeoPoint2D point(std::floor(target.x - mvViewSize.x / (2.0f * mfZoom)),
                       std::floor(target.y - mvViewSize.y / (2.0f * mfZoom)));
    if (point.x < 0.0f) point.x = 0.0f;
    if (point.y < 0.0f) point.y = 0.0f;
    // The far clamp last: on a map smaller than the view the point ends
    // negative.
    const float farX = mvMapSize.x - ViewWidth();
    const float farY = mvMapSize.y - ViewHeight();
    if (point.x >= farX) point.x = farX;
    if (point.y >= farY) point.y = farY;
    mpointView = point;
    KeepViewEven();
}

// Chooses the target by code: a character, the beacon for 128, the watched element for 256,
// otherwise the present centre. Drags are stopped and mbViewValid is cleared before the target is
// looked up, so a call that returns false has done both as well.
bool KREngine::StateCenterOn(uint16_t code) {
    StopRectangleDrags();
    mbViewValid = 0;
    switch (code) {
        case 1:
        case 2:
        case 4:
        case 8:
        case 16:
        case 64: {
            // A character not in the level: nothing to centre on.
            KRElementActorPC* character = GetCharacter(code);
            KRElement* element = character != nullptr ? KRElementOf(character) : nullptr;
            if (element == nullptr) return false;
            // Its outline flashes again, as when it is selected anew.
            KRElementActorPCInterfaceOf(character)->RestartHiddenOutline();
            CentreView(element->GetMapPoint());
            return true;
        }
        case 128:
            if (!mBeacon.IsActive()) return false;
            CentreView(mBeacon.GetPositionMap());
            return true;
        case 256:
            if (mpWatchCandidate == nullptr || mpWatchCandidate->AsActor() == nullptr) return false;
            return StateCenterOn(mpWatchCandidate->AsActor());
        default:
            // Adds the half screen that CentreView takes off again, so the view stays where it is
            // apart from rounding, the map's edges and evenness. At zoom 1 and 640 wide, a view at
            // 100 gives a target of 420 and returns to 100. Therefore mbViewValid can be set
            // again.
            CentreView(QLGeoPoint2D(mpointView.x + mvViewSize.x / (2.0f * mfZoom),
                                    mpointView.y + mvViewSize.y / (2.0f * mfZoom)));
            mbViewValid = 1;
            return true;
    }
}

// Returns true even when the actor has no element; the view then keeps its place, though
// mbViewValid is cleared all the same.
bool KREngine::StateCenterOn(KRElementActor* actor) {
    StopRectangleDrags();
    mbViewValid = 0;
    if (KRElement* element = ElementOf(actor)) CentreView(element->GetMapPoint());
    return true;
}

bool KREngine::StateCenterOn(const QLGeoPoint2D& point) {
    StopRectangleDrags();
    mbViewValid = 0;
    CentreView(point);
    return true;
}

void KREngine::StopRectangleDrags() {
    // A box begun before the view jumped would take in what the jump left.
    mbMultiSelectLeft = 0;
    mbMultiSelectRight = 0;
}

void KREngine::ArriveCamera() {
    mpointCameraTarget = QLGeoPoint2D(-1.0f, -1.0f);
    mfCameraTravelSpeed = 1.0f;
    mbViewValid = 0;
    ReleaseCameraWaiter();
}

void KREngine::ReleaseCameraWaiter() {
    if (mpCameraWaiter == nullptr) return;
    KRSequenceElement* waiter = mpCameraWaiter;
    // Cleared before SetState, so that a waiter registered during that call is not wiped out
    // afterwards.
    mpCameraWaiter = nullptr;
    // Done, so that its sequence goes on to the next step.
    if (KRSequenceElementInterface* element = KRSequenceElementInterfaceOf(waiter)) element->SetState(0, 1);
}

// Plans a step, then repeats it for 15 frames while muwFollowCountdown runs down. True means the
// frame is decided; false lets the update go on to travel, zoom and keys.
bool KREngine::FollowCamera(const KRrawInput& input) {
    KRElement* element = ElementOf(mpFollowed);
    if (element == nullptr) return false;
    // Only NPC types end the follow mode by dying or losing consciousness; an element of another
    // type stays followed.
    if (KRElement::IsNPCType(element->mulType)) {
        const KRActorInterface* body = KRActorInterfaceOf(mpFollowed);
        if (element->mpSprite->mulPosture == KRpostureDead || (body != nullptr && body->IsUnconscious())) {
            mpFollowed = nullptr;
            mbFollow = 0;
            return false;
        }
    }
    if (AnyScrollOrZoom(input)) return false;
    const QLGeoPoint2D map = element->GetMapPoint();
    // Turns the actor's map point into screen pixels from the view's corner: map 500, view 300,
    // zoom 0.5 gives 100. The view is read at each call.
    auto screen = [&] { return QLGeoPoint2D((map.x - mpointView.x) * mfZoom, (map.y - mpointView.y) * mfZoom); };
    if (muwFollowCountdown == 0) {
        const QLGeoPoint2D s = screen();
        QLGeoVector2D offset(s.x - mpointFollowAnchor.x, s.y - mpointFollowAnchor.y);
        const QLGeoVector2D u = element->GetMotionDirection();
        if (u.x != 0.0f || u.y != 0.0f) {
            // Where the actor would stand relative to the anchor after one more unit of its
            // motion. An offset of 20 that would become 19 is closing by itself and is dropped;
            // one that would become 21 needs the camera.
            const QLGeoVector2D p((map.x + u.x - mpointView.x) * mfZoom - mpointFollowAnchor.x,
                                  (map.y + u.y - mpointView.y) * mfZoom - mpointFollowAnchor.y);
            // Already moving back towards the anchor on that axis.
            if (std::fabs(offset.x) > std::fabs(p.x)) offset.x = 0.0f;
            if (std::fabs(offset.y) > std::fabs(p.y)) offset.y = 0.0f;
            if (std::fabs(offset.x) >= 1.0f || std::fabs(offset.y) >= 1.0f) {
                muwFollowCountdown = 15;
                const float speed = element->GetAverageSpeed();
                // The camera then moves at the actor's own average speed, so it keeps pace with
                // the actor instead of jumping to it.
                if (std::fabs(offset.x) > 1.0f) offset.x = offset.x > 0.0f ? speed : -speed;
                if (std::fabs(offset.y) > 1.0f) offset.y = offset.y > 0.0f ? speed : -speed;
            }
        } else {
            // For a standing actor the step is a thirtieth of the offset. At zoom 1, 90 pixels
            // give 3 a frame, so the 15 frames cover 45, half the way, and the next plan takes a
            // smaller step.
            offset.x *= 0.033333335f;
            offset.y *= 0.033333335f;
            muwFollowCountdown = 15;
        }
        mvFollowStep = QLGeoVector2D(std::floor(offset.x), std::floor(offset.y));
        // The countdown is still 0 only for a moving actor with nothing worth correcting. The
        // frame is spent without a scroll, and the next one plans afresh.
        if (muwFollowCountdown == 0) {
            mubScrollState = 5;
            return true;
        }
    }
    const QLGeoPoint2D s = screen();
    --muwFollowCountdown;
    mvScrollStep = mvFollowStep;
    // Checked in each frame, so an axis that reaches the anchor pauses before the 15 frames are
    // over; mvFollowStep itself is kept.
    if (std::floor(mpointFollowAnchor.x) == std::floor(s.x)) mvScrollStep.x = 0.0f;
    if (std::floor(mpointFollowAnchor.y) == std::floor(s.y)) mvScrollStep.y = 0.0f;
    PerformCheckScroll();
    if (mvScrollStep.x == 0.0f && mvScrollStep.y == 0.0f) return false;
    mubScrollState = 1;
    return true;
}

// Takes one step towards mpointCameraTarget. A nonzero muwCameraSpeed gives a steady pace,
// otherwise the speed climbs through the scroll table from frame to frame.
bool KREngine::TravelCamera() {
    if (mpointCameraTarget.x == mpointView.x && mpointCameraTarget.y == mpointView.y) {
        ArriveCamera();
        return false;
    }
    const QLGeoVector2D d(mpointCameraTarget.x - mpointView.x, mpointCameraTarget.y - mpointView.y);
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    const float speed = muwCameraSpeed != 0 ? static_cast<float>(muwCameraSpeed) : mfCameraTravelSpeed;
    // The length cannot be 0, since equal points have returned above. A distance of (30, 40) has
    // length 50, so speed 10 gives a step of (6, 8).
    QLGeoVector2D step(d.x / length * speed, d.y / length * speed);
    // A speed beyond the remaining distance would overshoot, so the rest is taken instead and the
    // equality test above can succeed in a later frame.
    if (speed > length) step = d;
    mvScrollStep = QLGeoVector2D(std::trunc(step.x), std::trunc(step.y));
    // Touching a map edge ends the travel at once: no scroll is requested for the trimmed step,
    // and the waiting sequence is released.
    if (!PerformCheckScroll()) {
        ArriveCamera();
        return false;
    }
    // A travel that starts off 1.0 continues the ramp where the last one
    // left it.
    if (mfCameraTravelSpeed == 1.0f)
        muwCameraRampIndex = 0;
    else if (muwCameraRampIndex < kScrollSpeeds - 1)
        ++muwCameraRampIndex;
    // The added 0.1 turns a table entry of 1.0 into 1.1, so it is not taken for the start value
    // that resets the ramp.
    mfCameraTravelSpeed = marrayScrollSpeedY[muwCameraRampIndex] + 0.1f;
    if (mvScrollStep.x == 0.0f && mvScrollStep.y == 0.0f) return false;
    mubScrollState = 1;
    return true;
}

// Works down a list of priorities, and the first that takes the frame returns. The input is
// altered on the way: the simulator may act on it, CycleWatcher clears its key and RequestZoom
// overwrites the zoom keys that StepZoom reads.
void KREngine::PerformManageKeyScrolling(KRrawInput& input) {
    if (gGlobalOptions.mbSimulate)
        if (KRSimulatorInterface* simulator = KRSimulatorInterface::GetRunning())
            simulator->SimulateForPerformManageKeyScrolling(input);
    if (mDialogue.mbPlaying || mDialogue.muwStartCountdown != 0) return;
    if (BrowseWithSideKeys(input)) return;
    CycleWatcher(input);
    // Following comes before the test for an undrawn decision, so it can set a new step whatever
    // mubScrollState holds.
    if (mbFollow && mpFollowed != nullptr && FollowCamera(input)) return;
    if (mbFollow && AnyScrollOrZoom(input)) mbFollow = 0;
    // The last decision has not been drawn yet.
    if (mubScrollState != 5) return;
    RequestZoom(input);
    if (mpointCameraTarget.x != -1.0f && TravelCamera()) return;
    // A zoom step already begun holds back further zooms and key scrolling until its pending flag
    // is cleared.
    if (mbZoomInPending || mbZoomOutPending) {
        mubScrollState = mbZoomRunning ? 4 : 3;
        return;
    }
    // Zooming in is tried first and wins if both are asked. While the view still scrolls both
    // calls return false, and ScrollWithKeys below can run the ramp down.
    if (StepZoom(input.mubZoomIn != 0, mbZoomInDeferred, mbZoomInPending, +1)) return;
    if (StepZoom(input.mubZoomOut != 0, mbZoomOutDeferred, mbZoomOutPending, -1)) return;
    ScrollWithKeys(input);
}

// The console's browsers take the side keys.
bool KREngine::BrowseWithSideKeys(const KRrawInput& input) {
    if (mbShowHints) {
        const int count = mDialogue.marrayHints.Count();
        // Wraps at both ends: with 5 hints, left from 0 gives 4 and right from 4 gives 0. An empty
        // list keeps the index at 0.
        if (input.mubScrollLeft) muwHintIndex = muwHintIndex == 0 ? static_cast<uint16_t>(count > 0 ? count - 1 : 0)
                                                                   : static_cast<uint16_t>(muwHintIndex - 1);
        if (input.mubScrollRight)
            muwHintIndex = muwHintIndex + 1 >= count ? 0 : static_cast<uint16_t>(muwHintIndex + 1);
        return true;
    }
    if (mbShowVictoryTexts) {
        StepVictoryTextIndex(input.mubScrollLeft != 0, input.mubScrollRight != 0);
        return true;
    }
    return false;
}

void KREngine::CycleWatcher(KRrawInput& input) {
    if (mBeacon.GetNumberOfCandidates() == 0 || !input.mubNextCandidate) return;
    // Cleared so that one press moves on by one candidate.
    input.mubNextCandidate = 0;
    KRElement* candidate = input.mubModifier ? mBeacon.GetPreviousCandidate() : mBeacon.GetNextCandidate();
    mpWatchCandidate = candidate;
    // A candidate that is not an actor is still watched, but the view and the followed element
    // stay as they are.
    if (KRElementActor* actor = candidate != nullptr ? candidate->AsActor() : nullptr) {
        StateCenterOn(actor);
        SelectFollowElement(actor);
    }
}

// A zoom a script or a sequence asked for becomes the frame's zoom key,
// unfiltered.
void KREngine::RequestZoom(KRrawInput& input) {
    if (mfZoomRequested == -1.0f) return;
    // The request stays until the zoom equals it, so a distant one is met by single steps over
    // several frames.
    if (mfZoomRequested == mfZoom) {
        mfZoomRequested = -1.0f;
        return;
    }
    // The player's zoom keys are dropped as long as a request is open, even while a step is
    // running.
    input.mubZoomIn = input.mubZoomOut = 0;
    if (mbZoomRunning) return;
    if (mfZoomRequested > mfZoom)
        input.mubZoomIn = 1;
    else
        input.mubZoomOut = 1;
}

// One zoom step in (+1) or out (-1); it waits until the scroll has run
// down. True when the frame's decision is taken.
bool KREngine::StepZoom(bool asked, uint8_t& deferred, uint8_t& pending, int direction) {
    if (!asked && !deferred) return false;
    deferred = 0;
    // The deferred flag remembers the wish after the key is released. A scroll key held down can
    // keep the ramp up and so keep the zoom waiting.
    if (muwScrollSpeedX != 0 || muwScrollSpeedY != 0) {
        deferred = 1;
        return false;
    }
    // The index runs from 0 to 2: in is possible from 0 and 1, out from 1 and 2. At the limit the
    // key still uses up the frame, without a zoom.
    const bool possible = direction > 0 ? muwZoomIndex <= 1 : muwZoomIndex != 0;
    if (possible) {
        muwZoomIndex = static_cast<uint16_t>(muwZoomIndex + direction);
        pending = 1;
        mubScrollState = 3;
    } else {
        mubScrollState = 5;
    }
    return true;
}

void KREngine::ScrollWithKeys(const KRrawInput& input) {
    const bool left = input.mubScrollLeft != 0;
    const bool right = input.mubScrollRight != 0;
    const bool up = input.mubScrollUp != 0;
    const bool down = input.mubScrollDown != 0;
    if (!left && !right && !up && !down && muwScrollSpeedX == 0 && muwScrollSpeedY == 0) {
        mubScrollState = 5;
        return;
    }
    StepScrollAxis(left, right, mbScrollingLeft, muwScrollSpeedX);
    StepScrollAxis(up, down, mbScrollingUp, muwScrollSpeedY);
    if (muwScrollSpeedX == 0 && muwScrollSpeedY == 0) {
        mubScrollState = 5;
        return;
    }
    // The table holds screen speeds, so dividing by the zoom keeps the visible pace: an entry of
    // 10 at zoom 0.5 moves 20 map units. An axis at rest reads entry 0 while the other one moves.
    mvScrollStep = QLGeoVector2D(marrayScrollSpeedX[muwScrollSpeedX] / mfZoom,
                                 marrayScrollSpeedY[muwScrollSpeedY] / mfZoom);
    if (mbScrollingLeft) mvScrollStep.x = -mvScrollStep.x;
    if (mbScrollingUp) mvScrollStep.y = -mvScrollStep.y;
    PerformCheckScroll();
    mubScrollState = 1;
}

// One axis: towards smaller coordinates with `back`. Turning round stops the
// axis for a frame; both keys keep it stopped.
void KREngine::StepScrollAxis(bool back, bool forth, uint8_t& backwards, uint16_t& speed) {
    // Released keys let the speed fall by one index a frame in the old direction, so the view
    // glides to a stop.
    if (!back && !forth && speed != 0) --speed;
    if (back) {
        if (backwards) {
            // The last step up ends at kScrollSpeeds - 1, the highest index the table is read
            // with.
            if (speed <= kScrollSpeeds - 2) ++speed;
        } else {
            speed = 0;
            backwards = 1;
        }
    }
    if (forth) {
        if (backwards) {
            speed = 0;
            backwards = 0;
        } else if (speed <= kScrollSpeeds - 2) {
            ++speed;
        }
    }
}

void KREngine::StepVictoryTextIndex(bool back, bool forth) {
    // Entries 1 .. count-1, round the ends, past the current condition's.
    const int count = mDialogue.marrayDebriefing.Count();
    // Both keys together cancel out, and fewer than two entries leave nothing to step to, since
    // entry 0 is not offered.
    if (count < 2 || back == forth) return;
    const auto skipped = static_cast<int>(mDialogue.mulDebriefingSplit);
    int index = muwVictoryTextIndex;
    // With 5 entries and 3 skipped, forward from 2 gives 4, and from 4 gives 1. The limit on tries
    // ends the loop when the skipped entry is the only one, as with 2 entries and 1 skipped.
    for (int tries = 0; tries < count; ++tries) {
        index += back ? -1 : 1;
        if (index < 1) index = count - 1;
        if (index > count - 1) index = 1;
        if (index != skipped) break;
    }
    muwVictoryTextIndex = static_cast<uint16_t>(index);
}
