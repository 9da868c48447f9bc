// The NPC's sight: the view statuses that move its cone, the per-tick
// update of the cone, the cone types the brains choose, the view radius
// over the ground and the obstacles (with the night rule), the cone test
// and the hand-over to the cone renderer.
#include <algorithm>
#include <cmath>

#include "engine/QLListUnique.h"
#include "platform/zarsdlfw.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/level/KREngine.h"
#include "game/level/KRShadowPolygonInterface.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementObject.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRSectorShadow.h"
#include "game/spatial/KRSightObstacle.h"
#include "game/sprite/KRSprite.h"
#include "geometry/QLGeoBoundingBox2D.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kHalfPi = kPi / 2.0f;
constexpr uint32_t kPostureDead = 14;
constexpr uint32_t kPostureLow = 1;
constexpr uint32_t kActionStateLying = 6;
constexpr KRpriority kHaltPriority = 8;
// The opening of a cone after a dazzle, in thousandths of its radius.
constexpr uint16_t kFullyOpen = 1000;
// The least share of the radius that night leaves, where no light reaches.
constexpr float kNightFactor = 0.5f;
// Half the side of the square searched for lights around the middle of the view.
constexpr float kLightSearch = 400.0f;

// Brings an angle into one positive turn. fmod keeps the sign of its input, so a negative rest
// gets a full turn added: -0.5 becomes about 5.78.
float Wrapped(float angle) {
    angle = std::fmod(angle, kTwoPi);
    return angle < 0.0f ? angle + kTwoPi : angle;
}

// A zero vector comes back unchanged, which avoids a division by zero.
QLGeoVector2D Unit(const QLGeoVector2D& v) {
    const float n = v.Norm();
    return n > 0.0f ? v / n : v;
}

// The body direction that faces a map difference: the difference taken
// into the gaze's space (its y stretched back), where the body's sixteen
// directions lie.
uint16_t DirectionTowards(const QLGeoVector2D& d) {
    return KRPositionInterface::DirectionOf(QLGeoVector2D(d.x, d.y * KRElementActorNPC::kUnflatY));
}

// How much a light at `centre` lights a point: full near it, half far off.
float LightAt(const QLGeoPoint2D& point, const QLGeoPoint2D& centre) {
    // The slope meets both limits without a jump: 1.0 at a distance of 10, 0.75 at 60 and 0.5 at
    // 110.
    const float d = QLGeoVector2D(point, centre).Norm();
    if (d < 10.0f) return 1.0f;
    if (d > 110.0f) return 0.5f;
    return 1.05f - 0.005f * d;
}

}  // namespace

// --- the view target ------------------------------------------------------------------

void KRElementActorNPC::SetViewTarget(const QLGeoPoint2D& point, bool turn) {
    // A new target ends a running glance. GlanceAt relies on this order and sets the timer again
    // after its own call.
    mbGlanceTimer = 0;
    mView.mTargetPoint = point;
    // Status 4 moves the gaze alone, status 5 the body too. In the low posture the body is not
    // turned, even when the caller asks for it.
    if (!turn || mpSprite->mulPosture == kPostureLow) {
        mView.mubViewStatus = 4;
        return;
    }
    Halt();
    mpSprite->muwDesiredDirection = DirectionTowards(QLGeoVector2D(mpSprite->mPositionMap, point));
    mView.mubViewStatus = 5;
}

void KRElementActorNPC::SetViewTarget(const KRposition& position, bool turn) {
    QLGeoPoint2D point(position.mfX, position.mfY);
    // Without an engine or a grid the position's own x and y serve as the point.
    if (const KREngine* engine = KREngine::mpEngine; engine != nullptr && engine->mpFastFindGrid != nullptr) {
        const QLGeoPoint3D at = engine->mpFastFindGrid->PositionToPoint3D(position);
        point = QLGeoPoint2D(at.x, at.y);
    }
    SetViewTarget(point, turn);
}

void KRElementActorNPC::SetViewTarget(KRElement* element, bool turn) {
    mbGlanceTimer = 0;
    // With no element the glance is already cancelled, but status and target stay as they were.
    if (element == nullptr) return;
    mView.mpTargetElement = element;
    if (!turn || mpSprite->mulPosture == kPostureLow) {
        mView.mubViewStatus = 6;
        return;
    }
    Halt();
    // An element without a sprite gives no direction to turn to, yet status 7 is still set;
    // TurnToTheTarget then uses the last stored point.
    if (element->mpSprite != nullptr)
        mpSprite->muwDesiredDirection =
            DirectionTowards(QLGeoVector2D(mpSprite->mPositionMap, element->mpSprite->mPositionMap));
    mView.mubViewStatus = 7;
}

// Stops the NPC and its horse before a turn, except while it rummages or reloads, which run on.
// The guard is raised around the stops so that code called from them can tell this halt from
// another.
void KRElementActorNPC::Halt() {
    const uint32_t command = CurrentCommand();
    mbHaltGuard = 1;
    if (command != KRcommandRummage && command != KRcommandReload) {
        KRElementActor::Stop(kHaltPriority, false);
        if (mpHorse != nullptr) mpHorse->Stop(kHaltPriority, false);
        mbGotoPending = 0;
    }
    mbHaltGuard = 0;
}

// Turns a followed element into a fixed point at its last place, so the gaze stays there: status 7
// becomes 5 and 6 becomes 4. Another element, or a status that follows none, changes nothing.
void KRElementActorNPC::LoseViewTarget(KRElement* element) {
    if (element == nullptr || element != mView.mpTargetElement) return;
    if (mView.mubViewStatus != 6 && mView.mubViewStatus != 7) return;
    if (element->mpSprite != nullptr) mView.mTargetPoint = element->mpSprite->mPositionMap;
    mView.mubViewStatus = mView.mubViewStatus == 7 ? 5 : 4;
}

// Keeps the target but frees the body: 5 becomes 4 and 7 becomes 6, the matching statuses that
// move the gaze alone.
void KRElementActorNPC::DontFixDirectionOnViewTarget() {
    if (mView.mubViewStatus == 5) mView.mubViewStatus = 4;
    else if (mView.mubViewStatus == 7) mView.mubViewStatus = 6;
}

void KRElementActorNPC::GlanceAt(const KRposition& position, uint32_t frames) {
    const bool running = mbGlanceTimer != 0;
    mulGlanceTimerEnd = Frame() + frames;
    // Saved only when no glance is running. A second glance just moves the end time; saving again
    // would replace the view to return to with that of the first glance.
    if (!running) mSavedView = mView;
    SetViewTarget(position, false);
    // SetViewTarget has just written status 4, so the glance's status must come after it. While a
    // dazzle is requested, 9 goes into the saved status instead.
    if (mubDazzleRequest != 0) mubSavedViewStatus = 9;
    else mView.mubViewStatus = 9;
    mbGlanceTimer = 1;
}

void KRElementActorNPC::ShakeViewAngle() {
    // The random part runs from -32 to 31 and the factors make 0.0025, so the jitter lies between
    // -0.08 and 0.0775 radians. TurnToTheTarget applies it in substate 181.
    mfViewJitter = static_cast<float>(static_cast<int>(vardrand() & 63) - 32) * 0.08f * 0.03125f;
}

// --- the cone's types -----------------------------------------------------------------

void KRElementActorNPC::SetViewCone(int32_t type) {
    // An unconscious NPC keeps its cone, and the requested type is not remembered either.
    if (mbUnconscious != 0) return;
    // Stored as requested, before type 9 is replaced below, so the field can hold 9 although the
    // values of 8 or 2 are in use.
    mslViewConeType = type;
    mView.mbHalfAngleAnimating = 1;
    if (type < 0 || type > 17) return;
    // Type 9 has no values of its own: an IQ of 29 takes type 8, an IQ of 30 takes type 2.
    if (type == 9) type = GetIQ() < 30 ? 8 : 2;
    const uint16_t standard = muwStandardViewPolygonRadius;
    KRviewParameters& v = mView;
    v.muwIntensity = 154;
    // The half-angle target and the turn speed are written each time; step, amplitude and scan
    // speed only when above 0. AnimateTheHalfAngle then moves the cone to its target over several
    // ticks.
    auto set = [&v](float halfAngle, float step, float amplitude, float scan, float turn) {
        v.mfTargetHalfAngleFactor = halfAngle;
        if (step > 0.0f) v.mfHalfAngleStep = step;
        if (amplitude > 0.0f) v.mfScanAmplitude = amplitude;
        if (scan > 0.0f) v.mfScanSpeed = scan;
        v.mfTurnSpeed = turn;
    };
    // A 0 leaves that value as it is.
    switch (type) {
        case 0:
        case 1: set(0.5f, 0.1f, 0.8f, 0.03927f, 0.19635f); break;
        case 2: set(0.5f, 0.1f, 0.8f, 0.19635f, 0.19635f); break;
        case 3: set(0.8f, 0.3f, 1.5f, 0.3927f, 0.19635f); break;
        case 4: set(0.8f, 0.3f, 0.0f, 0.0f, 0.19635f); break;
        case 5: set(0.8f, 0.1f, 1.5f, 0.15708f, 0.19635f); break;
        case 6: set(0.5f, 0.3f, 1.5f, 0.0f, 0.19635f); break;
        case 7: set(0.5f, 0.0f, 0.8f, 0.03927f, 0.19635f); break;
        case 8: set(0.3f, 0.1f, 1.5f, 0.03927f, 0.7854f); break;
        case 10: set(0.3f, 0.1f, 0.1f, 0.015708f, 0.19635f); break;
        case 11: set(0.15f, 0.1f, 0.8f, 0.03927f, 0.7854f); break;
        case 12: set(0.22f, 0.1f, 0.8f, 0.03927f, 0.7854f); break;
        case 13: set(0.5f, 0.1f, 0.5f, 0.015708f, 0.19635f); break;
        case 14: set(0.5f, 0.1f, 0.8f, 0.006283f, 0.19635f); break;
        case 15: set(0.15f, 0.1f, 1.5f, 0.006283f, 0.19635f); break;
        case 16: set(0.5f, 0.1f, 0.5f, 0.006283f, 0.19635f); break;
        case 17: set(0.5f, 0.1f, 1.0f, 0.10472f, 0.19635f); break;
        default: break;
    }
    // Type 11 can widen the cone's radius but not shorten it. Type 13 takes 60 percent: a standard
    // radius of 400 gives 240.
    switch (type) {
        case 7: v.muwConeRadius = 120; break;
        case 11: v.muwConeRadius = std::max(v.muwConeRadius, standard); break;
        case 13: v.muwConeRadius = static_cast<uint16_t>(0.6f * standard); break;
        default: v.muwConeRadius = standard; break;
    }
    if (type >= 3 && type <= 5) v.mfViewOffset = 0.0f;
    if (type == 15 || type == 16) v.mfRadiusFactor = 2.0f;
    // SizeTheCone multiplies this by the half-angle factor: 0.5 times 0.1 leaves a half-angle of
    // 0.05 radians, with twice the reach.
    if (type == 16) {
        v.mfHalfAngleMultiplier = 0.1f;
        v.mbSnipering = 1;
    }
    // The first group keeps the current status, so a gaze on a target is not broken off. Type 6
    // looks straight ahead and the rest scan.
    switch (type) {
        case 4:
        case 7:
        case 8:
        case 11:
        case 12: break;
        case 6: SetViewStatus(1, false); break;
        default: SetViewStatus(2, false); break;
    }
}

// --- the per-tick update --------------------------------------------------------------

QLGeoPoint3D KRElementActorNPC::ViewEyePoint() const {
    QLGeoPoint3D eye;
    ComputeEyesPoint(eye, mpSprite->mulPosture);
    return eye;
}

bool KRElementActorNPC::IsInBuildingInterior() const {
    // An NPC without a sector counts as outdoors.
    const KRSector* sector = mpSprite->mpSector;
    return sector != nullptr && (sector->mulType & KRsectorTypeBuilding) != 0;
}

// Advances the view by one tick. The status picks how the gaze moves, then the shared steps give
// the cone its radius, sway and edges.
void KRElementActorNPC::RefreshView() {
    KRviewParameters& view = mView;
    KRSprite& sprite = *mpSprite;
    // Status 8 is spared so that a dying NPC's cone can finish shrinking; FadeTheCone sets 0
    // itself at the end.
    if (view.mubViewStatus != 8 &&
        (mbUnconscious != 0 || meActionState == kActionStateLying || sprite.mulPosture == kPostureDead))
        view.mubViewStatus = 0;

    const uint16_t facing = sprite.muwDirection & 15;
    QLGeoVector2D v;
    v.SetSector0to15(static_cast<uint8_t>(facing), 1.0f);
    // These two run before the early return, so the gaze offset and the half-angle stay current
    // while the NPC is hidden, indoors or has its eyes closed.
    FollowTheBodyTurn(facing, v);
    AnimateTheHalfAngle();
    if (view.mubViewStatus == 0 || mbShown == 0 || IsInBuildingInterior()) return;

    switch (view.mubViewStatus) {
        case 1: LookAlongTheFacing(v); break;
        case 2: ScanAroundTheFacing(v); break;
        case 3:
            // The gaze circles without end: at a turn speed of 0.19635 a full turn takes 32 ticks.
            view.mfViewOffset = Wrapped(view.mfViewOffset + view.mfTurnSpeed);
            view.mViewDirection = v.GetRotated(view.mfViewOffset);
            break;
        case 4:
        case 6:
        case 9: LookTowardTheTarget(v); break;
        case 5:
        case 7: TurnToTheTarget(facing, v); break;
        case 8: FadeTheCone(); break;
        default: break;
    }
    // The order matters: SizeTheCone needs the radius set by OpenTheCone and builds the edges on
    // the direction that SwayTheView may still change.
    OpenTheCone();
    SwayTheView(v);
    SizeTheCone();
}

// The gaze keeps its world direction while the body turns, up to a quarter turn.
void KRElementActorNPC::FollowTheBodyTurn(uint16_t facing, const QLGeoVector2D& v) {
    KRviewParameters& view = mView;
    if (facing == muwLastFacing) return;
    // Takes the shorter way round the sixteen directions. From 15 to 1 gives 2; from 1 to 15 gives
    // 14, which becomes -2.
    int turn = (static_cast<int>(facing) - static_cast<int>(muwLastFacing)) & 15;
    if (turn > 8) turn -= 16;
    // A body step is an eighth of pi, taken off the offset so that the gaze stands still in the
    // world: two steps change it by -0.785. The view direction needs a new value only at the
    // limits.
    view.mfViewOffset -= static_cast<float>(turn) * (kPi / 8.0f);
    if (view.mfViewOffset >= kHalfPi) {
        view.mfViewOffset = kHalfPi;
        view.mViewDirection = v.GetNormal(true);
    } else if (view.mfViewOffset <= -kHalfPi) {
        view.mfViewOffset = -kHalfPi;
        view.mViewDirection = v.GetNormal(false);
    }
    // Tells statuses 1 and 2 to bring the gaze back step by step instead of jumping to the facing.
    view.mbStatusChanged = 1;
    muwLastFacing = facing;
}

// Moves the half-angle factor one step toward its target. A step past the target ends the
// animation and is cut back: from 0.3 to 0.8 in steps of 0.3 gives 0.6, then 0.8 instead of 0.9.
void KRElementActorNPC::AnimateTheHalfAngle() {
    KRviewParameters& view = mView;
    if (view.mbHalfAngleAnimating == 0) return;
    const float target = view.mfTargetHalfAngleFactor;
    if (view.mfHalfAngleFactor < target) {
        view.mfHalfAngleFactor += view.mfHalfAngleStep;
        if (view.mfHalfAngleFactor >= target) view.mbHalfAngleAnimating = 0;
    } else {
        view.mfHalfAngleFactor -= view.mfHalfAngleStep;
        if (view.mfHalfAngleFactor <= target) view.mbHalfAngleAnimating = 0;
    }
    if (view.mbHalfAngleAnimating == 0) view.mfHalfAngleFactor = target;
}

// One turn-speed step back to the body facing; true once there.
bool KRElementActorNPC::ReturnTheViewToTheFacing(const QLGeoVector2D& v) {
    KRviewParameters& view = mView;
    // Tested before stepping, so the last step lands on zero and cannot swing past it. From 0.5 at
    // a speed of 0.19635 the offsets are 0.304, 0.107 and 0.
    if (std::fabs(view.mfViewOffset) <= view.mfTurnSpeed) {
        view.mfViewOffset = 0.0f;
        view.mfScanPhase = 0.0f;
        view.mViewDirection = v;
        view.mbStatusChanged = 0;
        return true;
    }
    view.mfViewOffset += view.mfViewOffset > 0.0f ? -view.mfTurnSpeed : view.mfTurnSpeed;
    view.mViewDirection = v.GetRotated(view.mfViewOffset);
    return false;
}

void KRElementActorNPC::LookAlongTheFacing(const QLGeoVector2D& v) {
    if (mView.mbStatusChanged != 0)
        ReturnTheViewToTheFacing(v);
    else
        mView.mViewDirection = v;
}

void KRElementActorNPC::ScanAroundTheFacing(const QLGeoVector2D& v) {
    KRviewParameters& view = mView;
    if (view.mbStatusChanged != 0) {
        // The side must be read before the call, which clears the offset. Starting the phase at pi
        // lets a gaze that came from the positive side carry on to the negative one.
        const bool positive = view.mfViewOffset > 0.0f;
        if (ReturnTheViewToTheFacing(v)) view.mfScanPhase = positive ? kPi : 0.0f;
        return;
    }
    // A nervosity of 0 leaves the scan speed as it is, and 1 triples it. A suspect level of about
    // 4915 doubles the step again.
    float step = (2.0f * GetViewConeNervosity() + 1.0f) * view.mfScanSpeed;
    if (muwSuspectLevels[4] != 0) step *= 1.0f + static_cast<float>(muwSuspectLevels[4]) * 0.00020345053f;
    view.mfScanPhase = Wrapped(view.mfScanPhase + step);
    // Tiredness narrows the sweep; at 1 the gaze stays on the facing.
    view.mfViewOffset = view.mfScanAmplitude * (1.0f - GetViewConeTiredness()) * std::sin(view.mfScanPhase);
    view.mViewDirection = v.GetRotated(view.mfViewOffset);
}

// Statuses 4, 6 and 9: the gaze steps toward the target without the body.
void KRElementActorNPC::LookTowardTheTarget(const QLGeoVector2D& v) {
    KRviewParameters& view = mView;
    const uint8_t status = view.mubViewStatus;
    // Status 6 follows the element as it moves. Statuses 4 and 9 keep the point stored when they
    // were set.
    if (status == 6 && view.mpTargetElement != nullptr && view.mpTargetElement->mpSprite != nullptr)
        view.mTargetPoint = view.mpTargetElement->mpSprite->mPositionMap;
    QLGeoVector2D d(mpSprite->mPositionMap, view.mTargetPoint);
    // On the target's own spot there is no direction to take, so the facing stands in.
    if (d.x == 0.0f && d.y == 0.0f) d = v;
    d.y *= kUnflatY;
    float limit = view.mfScanAmplitude;
    float step = view.mfTurnSpeed;
    // A glance may reach a quarter turn to either side, at 45 degrees a tick, whatever cone type
    // is set. It also skips the test for a target behind the body, which sends the other statuses
    // back to the facing.
    if (status == 9) {
        limit = kHalfPi;
        step = kHalfPi / 2.0f;
    } else if (v * d < 0.0f) {
        ReturnTheViewToTheFacing(v);
        return;
    }
    const bool rightwards = view.mViewDirection.Det(d) <= 0.0f;
    if (rightwards) {
        // The limit is checked before the step, so the offset can pass it by less than one step.
        if (view.mfViewOffset > -limit) view.mfViewOffset -= step;
    } else if (view.mfViewOffset < limit) {
        view.mfViewOffset += step;
    }
    view.mViewDirection = v.GetRotated(view.mfViewOffset);
    const bool nowRightwards = view.mViewDirection.Det(d) <= 0.0f;
    // The view passed the target: it rests on it.
    if (nowRightwards != rightwards && view.mViewDirection * d > 0.0f) {
        view.mViewDirection = Unit(d);
        view.mfViewOffset = d.Angle(v);
    }
}

// Statuses 5 and 7: the body turns to the target and the gaze with it.
void KRElementActorNPC::TurnToTheTarget(uint16_t facing, const QLGeoVector2D& v) {
    KRviewParameters& view = mView;
    KRSprite& sprite = *mpSprite;
    if (view.mubViewStatus == 7 && view.mpTargetElement != nullptr && view.mpTargetElement->mpSprite != nullptr)
        view.mTargetPoint = view.mpTargetElement->mpSprite->mPositionMap;
    QLGeoVector2D d(sprite.mPositionMap, view.mTargetPoint);
    // The jitter turns the aim before the body direction is chosen, so in substate 181 it can
    // affect body and gaze alike.
    if (mulSubstate == 181) d.Rotate(mfViewJitter);
    // A zero difference has no direction, so the body keeps its facing.
    uint16_t toward = (d.x != 0.0f || d.y != 0.0f) ? DirectionTowards(d) : facing;
    // A gunner turns within his gun's arc.
    if (mpGattlingServed != nullptr && mpGattling == mpGattlingServed && HasAnimation(68)) {
        auto arc = static_cast<int16_t>(toward);
        // The call may change arc, which is passed as a signed value; the mask brings the result
        // back to 0 to 15, so -1 would become 15.
        mpGattlingServed->CheckAndSetValidPositionForGattling(arc);
        toward = static_cast<uint16_t>(arc & 15);
    }
    sprite.muwDesiredDirection = toward;
    sprite.Turn();
    if (d.x == 0.0f && d.y == 0.0f) d = v;
    d.y *= kUnflatY;
    // The gaze is put on the target at once, while Turn deals with the body. The offset is cleared
    // each tick because FollowTheBodyTurn changes it whenever the body moves.
    view.mfViewOffset = 0.0f;
    view.mViewDirection = Unit(d);
}

// Status 8: the cone of the dying shrinks by a growing step, then the eyes close.
void KRElementActorNPC::FadeTheCone() {
    KRviewParameters& view = mView;
    view.mfHalfAngleFactor *= 0.95f;
    view.muwIntensity = view.muwIntensity > 5 ? static_cast<uint16_t>(view.muwIntensity - 5) : 0;
    // Worked out in signed 32 bits so that falling below zero can be seen. From a radius of 100
    // and a step of 0 it runs 100, 95, 85, 70, 50, 25, and the seventh tick closes the eyes.
    const int32_t radius = static_cast<int32_t>(view.muwConeRadius) - view.mswFadeStep;
    view.mswFadeStep = static_cast<int16_t>(view.mswFadeStep + 5);
    if (radius < 0) {
        view.muwConeRadius = 0;
        view.mubViewStatus = 0;
        SetAlertStatus(0, false);
    } else {
        view.muwConeRadius = static_cast<uint16_t>(radius);
    }
}

void KRElementActorNPC::OpenTheCone() {
    KRviewParameters& view = mView;
    if (view.muwOpening >= kFullyOpen) {
        view.muwRadius = view.muwConeRadius;
        return;
    }
    // The product needs 32 bits. An opening of 500 with a cone radius of 400 gives 200.
    view.muwRadius = static_cast<uint16_t>(static_cast<uint32_t>(view.muwOpening) * view.muwConeRadius / kFullyOpen);
    // The cone stays as it is while a dazzle is requested. After that it opens by 5 a tick up to
    // 150, then by 2: from 0 this takes 30 and then 425 ticks.
    if (mubDazzleRequest == 0)
        view.muwOpening = std::min<uint16_t>(kFullyOpen, view.muwOpening + (view.muwOpening < 150 ? 5 : 2));
}

void KRElementActorNPC::SwayTheView(const QLGeoVector2D& v) {
    KRviewParameters& view = mView;
    if (mubSwayStrength == 0) return;
    view.mfSwayPhase = Wrapped(view.mfSwayPhase + view.mfSwaySpeed);
    // The sway is added to the offset itself, and the hundredth makes a strength of 100 the full
    // amplitude.
    view.mfViewOffset += static_cast<float>(mubSwayStrength) * view.mfSwayAmplitude * std::sin(view.mfSwayPhase) * 0.01f;
    view.mViewDirection = v.GetRotated(view.mfViewOffset);
}

// The effective half-angle and reach, breathing with drink, and the edges.
void KRElementActorNPC::SizeTheCone() {
    KRviewParameters& view = mView;
    view.mfHalfAngle = view.mfHalfAngleFactor * view.mfHalfAngleMultiplier;
    float radius = static_cast<float>(view.muwRadius) * view.mfRadiusFactor;
    if (mubBloodAlcohol != 0) {
        // Scales the drink to a share, 100 being 1. At that level the reach swings between 0 and
        // 1.2 times its value, and the half-angle between 0.1 and 1.3 times, capped at 0.95.
        const float t = static_cast<float>(mubBloodAlcohol) * 0.01f;
        float* phase = view.mfDrunkennessPhases;
        // Four different speeds keep the swings of reach and half-angle from running in step with
        // each other.
        static constexpr float kPhaseSteps[4] = {0.1f, 0.07634f, 0.12321f, 0.04546f};
        for (int i = 0; i < 4; ++i) phase[i] = Wrapped(phase[i] + kPhaseSteps[i]);
        radius *= 1.0f - (std::sin(phase[1]) * 0.3f + std::cos(phase[0]) * 0.3f + 0.4f) * t;
        view.mfHalfAngle = std::min(
            0.95f, view.mfHalfAngle * (1.0f - (std::cos(phase[3]) * 0.3f + std::sin(phase[2]) * 0.3f + 0.3f) * t));
    }
    // Clamped first, because converting a float outside the 16-bit range is undefined.
    view.muwMaxRadius = static_cast<uint16_t>(std::clamp(radius, 0.0f, 65535.0f));
    muwLargestViewRadius = std::max(muwLargestViewRadius, view.muwMaxRadius);

    // The edges are rotated in the gaze's space and flattened only afterwards, since a rotation
    // after flattening would give wrong angles. The view direction itself stays unflattened.
    view.mFirstEdge = view.mViewDirection.GetRotated(-view.mfHalfAngle);
    view.mSecondEdge = view.mViewDirection.GetRotated(view.mfHalfAngle);
    view.mFirstEdge.y *= kFlatY;
    view.mSecondEdge.y *= kFlatY;
}

// --- the view radius and the cone test --------------------------------------------------

float KRElementActorNPC::ComputeViewRadius(const QLGeoPoint3D& eye, KRSightObstacle* obstacle) {
    // Gives how far the NPC sees on the ground, or on an obstacle's top plane, and stores the
    // result per surface so that repeated queries are cheap.
    const float reach = static_cast<float>(mView.muwMaxRadius);
    const float cached = obstacle == nullptr ? KRSightObstacle::GetLastViewedRadiusGround(this)
                                             : obstacle->GetLastViewedRadius(this);
    // Zero means nothing is stored, so a surface out of reach is worked out again on each query.
    if (cached != 0.0f) return cached;
    // An eye as high above the ground or plane as the reach sees none of it.
    float h = eye.z;
    if (obstacle != nullptr) {
        const QLGeoVector3D& normal = obstacle->mTopPlane.GetNormal();
        const QLGeoPoint3D& p = obstacle->mTopPlane.p0;
        // The eye's distance from the plane, measured along its normal.
        h = (eye.x - p.x) * normal.x + (eye.y - p.y) * normal.y + (eye.z - p.z) * normal.z;
    }
    if (std::fabs(h) >= reach) return 0.0f;
    // The reach is a sphere around the eye and the surface cuts a circle from it: a reach of 500
    // at a height of 300 leaves 400.
    float r = std::sqrt(reach * reach - h * h);

    const KREngine* engine = KREngine::mpEngine;
    const KRFastFindGrid* grid = engine != nullptr ? engine->mpFastFindGrid : nullptr;
    if (engine != nullptr && engine->IsNight() && grid != nullptr) {
        const QLGeoPoint2D eye2(eye.x, eye.y);
        // Light is sampled at three points: halfway along the gaze and at the far end of either
        // edge.
        QLGeoPoint2D points[3] = {eye2 + mView.mViewDirection * (r / 2.0f), eye2 + mView.mFirstEdge * r,
                                  eye2 + mView.mSecondEdge * r};
        if (obstacle != nullptr)
            for (QLGeoPoint2D& p : points) {
                const float height = obstacle->mTopPlane.ComputeZ(p.x, p.y);
                // Moves the sample to where the raised plane appears on the map. A plane with no
                // finite height there leaves the point alone.
                if (std::isfinite(height)) p.y -= height;
            }
        const uint16_t layer = obstacle != nullptr && obstacle->muwProjectionLayer != KRSightObstacle::kNone
                                   ? obstacle->muwProjectionLayer
                                   : 0;
        QLListUnique<KRSector*> lights;
        const QLGeoBoundingBox2D box(points[0].x - kLightSearch, points[0].y - kLightSearch,
                                     points[0].x + kLightSearch, points[0].y + kLightSearch);
        grid->GetSectors(lights, layer, box, KRsectorTypeShadowArea);
        // The brightest light at any sample decides and lights do not add up. One at a distance of
        // 60 gives 0.75, so a radius of 400 becomes 300.
        float factor = kNightFactor;
        for (KRSector* sector : lights) {
            const auto* light = dynamic_cast<const KRSectorShadow*>(sector);
            if (light == nullptr) continue;
            const QLGeoPoint3D from(light->mPosition3D.x, light->mPosition3D.y, light->mPosition3D.z);
            // A light counts only if the grid finds the way from it to the eye open.
            if (!grid->IsReachable(from, eye, true)) continue;
            for (const QLGeoPoint2D& p : points) factor = std::max(factor, LightAt(p, light->mCenter));
        }
        r *= factor;
    }

    if (obstacle == nullptr) KRSightObstacle::SetLastViewedRadiusGround(this, r);
    else obstacle->SetLastViewedRadius(this, r);
    return r;
}

bool KRElementActorNPC::IsInViewCone(const QLGeoPoint3D& eye, const QLGeoPoint3D& point) const {
    const QLGeoVector2D d(point.x - eye.x, point.y - eye.y);
    // A point exactly on an edge is inside. The two tests describe one wedge only while the cone
    // is narrower than half a turn. Distance is not tested here; ComputeViewRadius supplies the
    // reach.
    if (mView.mFirstEdge.Det(d) < 0.0f || mView.mSecondEdge.Det(d) > 0.0f) return false;
    const KREngine* engine = KREngine::mpEngine;
    // Without an engine or a grid the angles alone decide.
    return engine == nullptr || engine->mpFastFindGrid == nullptr || engine->mpFastFindGrid->IsReachable(eye, point, true);
}

// --- drawing ---------------------------------------------------------------------------

void KRElementActorNPC::ShowDetectionPolygon(QLGeoBoundingBox2D& box, float zoom, uint32_t value, bool,
                                             QLArray<KRElement*>&) {
    KRShadowPolygonInterface* renderer = mpViewConeRenderer;
    if (renderer == nullptr || mpSprite->mulPosture == kPostureDead) return;
    // The closed and the fading cone are not drawn, nor that of an NPC that RefreshView skips
    // because it is hidden or indoors.
    if (mView.mubViewStatus == 0 || mView.mubViewStatus == 8 || mbShown == 0 || IsInBuildingInterior()) return;
    QLGeoPoint3D eye = ViewEyePoint();
    if (eye.z < 0.0f) return;
    // The cone shows how alert the NPC is.
    uint8_t r = 0, g = 0, b = 0;
    GetAlertColor(r, g, b);
    renderer->muwRed = r;
    renderer->muwGreen = g;
    renderer->muwBlue = b;
    renderer->DisplayDebug(box, zoom, this, eye, mView, value);
}
