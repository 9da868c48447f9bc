// The NPC's detection: the sight tests of humans, objects, animals and
// points, each with the speed at which the thing raises suspicion, and the
// per-tick pass that turns what the NPC perceives into suspect levels,
// detection levels and stimuli.
#include <algorithm>
#include <cmath>

#include "engine/QLError.h"
#include "game/KRglobalOptions.h"
#include "game/actors/KRElementActorAnimal.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KRSequenceElement.h"
#include "game/characters/KRElementActorPC.h"
#include "game/level/KREngine.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRPowderMark.h"
#include "game/scripting/KRScript.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSector.h"
#include "game/sprite/KRSprite.h"

namespace {

constexpr uint32_t kPostureDead = 14;
constexpr uint32_t kPostureCrouched = 3;
// The value at which a suspect level is full. The alert statuses are told apart by which levels
// stand at it and which stay below.
constexpr uint16_t kFull = 8192;
// 6656 is thirteen sixteenths of a full level. GrowSuspicion triples its steps above it.
constexpr uint16_t kTripleAbove = 6656;
constexpr float kSpeedMax = 65535.0f;
// Stored in an unsigned tick field, so it wraps to a huge number there. SoldierSeen and
// LookAtWatchedSoldiers replace it with a real tick when they move the entry.
constexpr int32_t kSoldierOutOfView = -1000;
// Ysolde's action state in her seduction stance.
constexpr uint32_t kYsoldeSeducing = 7;

// Candidate kinds of one pass.
enum : uint8_t { kCandidateCharacter, kCandidateComrade, kCandidateObject, kCandidateSnake, kCandidateMonkey,
                 kCandidateSoldier, kCandidateTrail };
// Sighting modes of one pass.
enum : uint8_t { kModeYsolde, kModeYsoldeState7, kModeCharacter, kModeNothing };

// How much faster a human doing this is noticed: `command` is the running
// command, else the idle one; `running` what GetCommand answers (27 idle).
float CommandFactor(uint32_t command, uint32_t running) {
    // Factors above 1 make the human more noticeable, those below 1 less. Commands 48 to 63 share
    // 2.0 through the default, and anything unlisted keeps 1.0.
    switch (command) {
        case 3: case 4: case 8: case 10: case 11: case 14: case 25: case 26: case 28: case 29: case 31: case 32:
        case 35: case 36: case 44: case 45: case 65: case 70: case 71: case 72: case 82: case 83: case 85: case 86:
        case 87: case 91: case 92: case 95: case 96: case 97: case 98: case 100: case 101: case 102: case 266:
            return 2.0f;
        case 16: case 17: return 2.5f;
        case 68: case 69: return 3.0f;
        case 15: case 18: case 20: case 41: case 42: case 43: case 64: case 88: case 89: case 90: return 3.5f;
        case 5: case 12: case 21: case 46: case 47: case 194: return 4.0f;
        case 19: case 119: return 5.0f;
        case 84: return 0.6f;
        // Command 9 as a mere idle stance, with nothing running, is noticed least of all.
        case 9: return running == KRcommandIdle ? 0.25f : 0.4f;
        default: return command >= 48 && command <= 63 ? 2.0f : 1.0f;
    }
}

// Computed in float and capped before the cast: 60000 times 3 gives 65535 and not the remainder of
// an overflow.
uint16_t Scaled(uint16_t speed, float factor) {
    return static_cast<uint16_t>(std::min(kSpeedMax, static_cast<float>(speed) * factor));
}

float SquareDistance(const QLGeoPoint3D& a, const QLGeoVector3D& b) {
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return dx * dx + dy * dy + dz * dz;
}

// An element without a sprite or a sector counts as being outdoors.
bool InInterior(const KRElement* element) {
    const KRSector* sector = element->mpSprite != nullptr ? element->mpSprite->mpSector : nullptr;
    return sector != nullptr && (sector->mulType & KRsectorTypeBuilding) != 0;
}

bool Seeable(const KRElement* element) { return element->mbShown != 0 && !InInterior(element); }

// What an actor runs: its running element's command, else its idle one
// (a stance held, an animal at its play).
uint32_t CurrentCommandOf(const KRElementActor* actor) {
    return actor->mpRunningElement != nullptr ? static_cast<uint32_t>(actor->mpRunningElement->meCommand)
                                              : actor->meIdleAnimation;
}

// Subtracts without passing zero: 100 less 256 is 0, where plain unsigned arithmetic would jump to
// a nearly full level.
uint16_t Less(uint16_t level, uint16_t by) { return level > by ? static_cast<uint16_t>(level - by) : 0; }

}  // namespace

// Indexed by the sixteenth in which the NPC stands, counted from the way Ysolde faces, so entry 0
// is straight before her. StayInLove multiplies the entry by 8; small values make the spell last
// longer.
const float KRElementActorNPC::marraySeductionEffect[16] = {0.25f, 0.25f, 0.1f, 0.1f, 0.2f, 0.3f, 0.5f, 0.7f,
                                                            0.7f,  0.7f,  0.7f, 0.7f, 0.6f, 0.5f, 0.3f, 0.25f};

// --- speed and gates ------------------------------------------------------------------

uint16_t KRElementActorNPC::CalculateDetectionSpeed(float x) {
    // x is the squared distance as a share of the squared reach, 0 at the eye and 1 at the limit,
    // where the speed falls to 0. Below a quarter the speed gets an extra boost that starts at
    // exactly 1, so the curve has no jump. With IQ 100 the speed is 2100 at x = 0 and 393 at x =
    // 0.25.
    x = std::clamp(x, 0.0f, 1.0f);
    float a = (1.0f - x) * (1.0f - x);
    if (x < 0.25f) a *= (0.25f - x) * 8.0f + 1.0f;
    return static_cast<uint16_t>(static_cast<float>(GetIQ() * 3 + 400) * a);
}

uint16_t KRElementActorNPC::SpeedAt(float squareDistance) {
    // A reach of 0 would divide by zero. It counts as the far limit instead and gives a speed of
    // 0.
    const float reach = static_cast<float>(mView.muwMaxRadius);
    return CalculateDetectionSpeed(reach > 0.0f ? squareDistance / (reach * reach) : 1.0f);
}

// A target in no shadow zone can be seen from anywhere. One inside a zone is seen just by an NPC
// standing in the same zone.
bool KRElementActorNPC::ShadowAdmits(KRElement* target) {
    const uint32_t zone = target->GetShadowZone();
    return zone == KRElement::kNoShadowZone || zone == GetShadowZone();
}

// The product is negative for more than a quarter turn from the gaze, so a target exactly to the
// side isn't behind.
bool KRElementActorNPC::IsBehind(const QLGeoVector2D& d) const { return d * mView.mViewDirection < 0.0f; }

// --- sight tests ----------------------------------------------------------------------

int KRElementActorNPC::IsDetecting(KRElementActorHuman* human, uint16_t& speed, uint32_t&, uint16_t flags) {
    // Returns 0 for unseen, 1 for seen and 2 for identified. The speed is cleared before the first
    // test, so each early refusal reports 0 as well. The order matters: special cases with fixed
    // speeds come before the distance and cone tests that they skip.
    speed = 0;
    if (human == nullptr || human->mpSprite == nullptr || human == this) return 0;
    if (mView.mubViewStatus == 0 || mView.mubViewStatus == 8 || !ShadowAdmits(human)) return 0;
    const bool character = (human->mulType & 15) == 15;
    // Inside a building there is no cone. The NPC identifies at once whoever shares the building,
    // except player characters, the dead and the unconscious.
    if (mpBuilding != nullptr) {
        if (human->mpBuilding != mpBuilding || character || human->mpSprite->mulPosture == kPostureDead ||
            human->mbUnconscious != 0)
            return 0;
        speed = 400;
        return 2;
    }
    if (!Seeable(human)) return 0;
    // A crouching human goes unnoticed until the NPC has learned to look low. LookAtTheCharacters
    // sets that flag when it sees a snake being set down.
    if (human->mpSprite->mulPosture == kPostureCrouched && mbLowPostureSeen == 0) return 0;
    const bool ysolde = human->mulType == KRelementTypeYsolde;
    // In her other profile Ysolde passes unseen unless she is openly hostile, strikes the
    // distracting pose, has already stirred some love, or was recognised before.
    if (ysolde && human->mpSprite->mbAltProfile && !human->IsObviouslyHostile() &&
        CurrentCommandOf(human) != kDistractingPose && muwSuspectLevels[3] == 0 && mbRecognised == 0)
        return 0;
    const QLGeoPoint3D eye = ViewEyePoint();
    QLGeoVector2D d(mpSprite->mPositionMap, human->mpSprite->mPositionMap);
    // Map distances are shortened in y. Stretching them back makes the circle of sight round on
    // the ground, and the comparisons with the reach below rely on it.
    d.y *= kUnflatY;
    // While a mirror's dazzle is pending, Ysolde is seen but not identified, wherever she stands:
    // range, direction and cone are not asked.
    if (ysolde && mubMirrorDazzleRequest != 0) {
        mbSawMirror = 1;
        speed = 250;
        return 1;
    }
    const float reach = static_cast<float>(mView.muwMaxRadius);
    const float d2 = d.SquareNorm();
    // The cheap tests on the widest reach come first, before the obstacle's radius and the cone
    // are worked out.
    if (d2 > reach * reach || IsBehind(d)) return 0;
    // Within 15 units, and not behind, the human is identified without a cone test.
    if (d2 <= 225.0f) {
        speed = 2000;
        return 2;
    }
    // The radius depends on the obstacle the human stands on, so it can differ from the widest
    // reach tested above.
    const float r = ComputeViewRadius(eye, human->mpSprite->mpSightObstacle);
    if (d2 > r * r) return 0;
    const uint32_t command = static_cast<uint32_t>(human->GetCommand());
    // Compared with a squared distance: a quarter of r * r is half the radius, so with a radius of
    // 400 a human is identified within 200. Someone jumping on a horse must be within 50.
    const float identify = command == KRcommandJumpOnHorse ? 2500.0f : r * r / 4.0f;

    QLGeoPoint3D points[3];
    human->ComputeDetectionPoints(points[0], points[1], points[2]);
    auto* watchedCharacter = character ? dynamic_cast<KRElementActorPC*>(human) : nullptr;
    const KREngine* engine = KREngine::mpEngine;
    bool seen = false;
    // The NPC whose cone is shown writes what it sees of the character.
    const bool watched = engine != nullptr && engine->mpWatchCandidate == this;
    // All three points are tested here without stopping early, because each flag has to be
    // written. The other branch may stop at the first point in the cone.
    if (watchedCharacter != nullptr && watched) {
        uint8_t* parts[3] = {&watchedCharacter->mbSeenBelt, &watchedCharacter->mbSeenEyes,
                             &watchedCharacter->mbSeenFeet};
        for (int i = 0; i < 3; ++i) {
            *parts[i] = IsInViewCone(eye, points[i]) ? 1 : 0;
            seen = seen || *parts[i] != 0;
        }
    } else {
        for (const QLGeoPoint3D& point : points)
            if (IsInViewCone(eye, point)) {
                seen = true;
                break;
            }
    }
    if (!seen) return 0;
    // An ordinary sighting replaces the one the mirror gave.
    mbSawMirror = 0;
    speed = SpeedAt(SquareDistance(eye, human->mpSprite->mPosition3D));
    const int level = d2 < identify ? 2 : 1;
    // A comrade lying in that state is hardly noticed.
    if ((flags & 1) != 0 && human->meActionState == 5) speed = Scaled(speed, 0.1f);
    // The speed is held at 16 bits at each step: a wrap would make the
    // fastest sightings slow.
    speed = Scaled(speed, CommandFactor(CurrentCommandOf(human), command));
    // A sniping NPC notices ten times as fast, still capped at 65535.
    if (IsSnipering(false)) speed = Scaled(speed, 10.0f);
    // Scaling can round a small speed down to 0. That counts as unseen, so this test doesn't
    // return a level without a speed.
    return speed == 0 ? 0 : level;
}

bool KRElementActorNPC::NoticesObject(KRElement* object) {
    uint16_t speed = 0;
    uint32_t unused = 0;
    auto* seen = dynamic_cast<KRElementObject*>(object);
    return seen != nullptr && IsDetecting(seen, speed, unused) != 0;
}

int KRElementActorNPC::IsDetecting(KRElementObject* object, uint16_t& speed, uint32_t&) {
    // An NPC inside a building sees no objects at all. Unlike the test of humans, this one may
    // return a level together with a speed of 0.
    speed = 0;
    if (mView.mubViewStatus == 0 || mView.mubViewStatus == 8 || mpBuilding != nullptr) return 0;
    if (object == nullptr || object->mpSprite == nullptr || !Seeable(object) || !ShadowAdmits(object)) return 0;
    const QLGeoVector3D& at = object->mpSprite->mPosition3D;
    // Raising y and z by the same amount lifts the point off the ground while y - z, its place on
    // the flat map, stays the same.
    const QLGeoPoint3D target(at.x, at.y + 1.0f, at.z + 1.0f);
    const QLGeoPoint3D eye = ViewEyePoint();
    const QLGeoVector2D d(target.x - eye.x, target.y - eye.y);
    float reach2 = static_cast<float>(mView.muwMaxRadius) * static_cast<float>(mView.muwMaxRadius);
    const KREngine* engine = KREngine::mpEngine;
    // A quarter of the squared reach is half the distance: a reach of 400 shrinks to 200 at night.
    // The speed below is still worked out on the full reach.
    if (engine != nullptr && engine->IsNight()) reach2 /= 4.0f;
    const float d2 = d.SquareNorm();
    if (d2 > reach2 || IsBehind(d) || !IsInViewCone(eye, target)) return 0;
    speed = SpeedAt(d2);
    int level = 1;
    const uint16_t type = object->GetObjectType();
    // Objects of type 3 are identified within 200 units; the others are merely seen.
    if (type == 3 && d2 < 40000.0f) level = 2;
    // Dynamite flying is noticed, lying still hardly.
    if (type == 6) speed = Scaled(speed, object->MovedThisTick() ? 3.0f : 0.1f);
    return level;
}

int KRElementActorNPC::IsDetecting(KRElementActorAnimal* animal, uint16_t& speed) {
    speed = 0;
    if (mView.mubViewStatus == 0 || mView.mubViewStatus == 8 || mpBuilding != nullptr) return 0;
    if (animal == nullptr || animal->mpSprite == nullptr || !Seeable(animal) || !ShadowAdmits(animal)) return 0;
    const QLGeoVector3D& at = animal->mpSprite->mPosition3D;
    // The point looked at lies higher for an animal of size 2 than for smaller ones, so a low wall
    // hides the small ones sooner.
    const float raise = animal->GetAnimalSize() == 2 ? 15.0f : 3.0f;
    const QLGeoPoint3D target(at.x, at.y + raise, at.z + raise);
    const QLGeoPoint3D eye = ViewEyePoint();
    QLGeoVector2D d(mpSprite->mPositionMap, animal->mpSprite->mPositionMap);
    d.y *= kUnflatY;
    const float r = ComputeViewRadius(eye, animal->mpSprite->mpSightObstacle);
    if (d.SquareNorm() > r * r || IsBehind(d) || !IsInViewCone(eye, target)) return 0;
    speed = SpeedAt(SquareDistance(eye, at));
    return 1;
}

// What the three point tests share: the NPC must be able to see, be shown and be outdoors. They
// ask it first, before any geometry.
bool KRElementActorNPC::PointGates() const {
    return mView.mubViewStatus != 0 && mView.mubViewStatus != 8 && mbShown != 0 && !IsInBuildingInterior() &&
           mpBuilding == nullptr;
}

// Stretches y as the sight tests of humans do, but takes the height difference as it is.
float KRElementActorNPC::ScaledSquareDistance(const QLGeoPoint3D& eye, const QLGeoPoint3D& point) {
    const float dx = point.x - eye.x, dy = (point.y - eye.y) * kUnflatY, dz = point.z - eye.z;
    return dx * dx + dy * dy + dz * dz;
}

bool KRElementActorNPC::IsDetecting(const QLGeoPoint3D& point, bool range) {
    if (!PointGates()) return false;
    const QLGeoPoint3D eye = ViewEyePoint();
    const QLGeoVector2D d(point.x - eye.x, point.y - eye.y);
    // Without `range` only the cone decides, and IsInViewCone is the one geometric test made.
    if (range) {
        const float reach = static_cast<float>(mView.muwMaxRadius);
        if (ScaledSquareDistance(eye, point) > reach * reach || IsBehind(d)) return false;
    }
    return IsInViewCone(eye, point);
}

bool KRElementActorNPC::IsDetecting(const QLGeoPoint3D& point, uint16_t) {
    // The unnamed number does nothing but select this overload, the one that halves the reach at
    // night. LookAtThePowderTrail passes a typed zero to reach it.
    if (!PointGates()) return false;
    const QLGeoPoint3D eye = ViewEyePoint();
    float reach2 = static_cast<float>(mView.muwMaxRadius) * static_cast<float>(mView.muwMaxRadius);
    const KREngine* engine = KREngine::mpEngine;
    if (engine != nullptr && engine->IsNight()) reach2 /= 4.0f;
    const QLGeoVector2D d(point.x - eye.x, point.y - eye.y);
    return ScaledSquareDistance(eye, point) <= reach2 && !IsBehind(d) && IsInViewCone(eye, point);
}

bool KRElementActorNPC::IsDetecting(const QLGeoPoint3D& point, KRSightObstacle* obstacle) {
    if (!PointGates()) return false;
    const QLGeoPoint3D eye = ViewEyePoint();
    QLGeoVector2D d(point.x - eye.x, point.y - eye.y);
    QLGeoVector2D scaled(d.x, d.y * kUnflatY);
    const float reach = static_cast<float>(mView.muwMaxRadius);
    const float d2 = scaled.SquareNorm();
    if (d2 > reach * reach || IsBehind(d)) return false;
    // Two radii are tested: the widest reach first, then the one that holds for the given
    // obstacle.
    const float r = ComputeViewRadius(eye, obstacle);
    return d2 <= r * r && IsInViewCone(eye, point);
}

bool KRElementActorNPC::ClearLineToAny(const QLGeoPoint3D& eye, const QLGeoPoint3D (&points)[3]) {
    const KREngine* engine = KREngine::mpEngine;
    // With no engine or grid there is nothing to block the view, so the line counts as clear.
    if (engine == nullptr || engine->mpFastFindGrid == nullptr) return true;
    for (const QLGeoPoint3D& point : points)
        if (engine->mpFastFindGrid->IsReachable(eye, point, true)) return true;
    return false;
}

// Sight without a gaze: neither view status nor direction is asked. The distance is taken to the
// second detection point, while a clear line to any of the three is enough.
bool KRElementActorNPC::IsDetecting360Degrees(KRElementActorHuman* human) {
    if (human == nullptr || human->mpSprite == nullptr) return false;
    if (mbShown == 0 || IsInBuildingInterior() || !Seeable(human)) return false;
    const QLGeoPoint3D eye = ViewEyePoint();
    QLGeoPoint3D points[3];
    human->ComputeDetectionPoints(points[0], points[1], points[2]);
    const float reach = static_cast<float>(mView.muwMaxRadius);
    return ScaledSquareDistance(eye, points[1]) <= reach * reach && ClearLineToAny(eye, points);
}

bool KRElementActorNPC::IsDetecting360Degrees(KRElementActorHorse* horse) {
    if (horse == nullptr || horse->mpSprite == nullptr || mpBuilding != nullptr) return false;
    const QLGeoVector3D& at = horse->mpSprite->mPosition3D;
    const QLGeoPoint3D target(at.x, at.y + 15.0f, at.z + 15.0f);
    const QLGeoPoint3D eye = ViewEyePoint();
    const float reach = static_cast<float>(mView.muwMaxRadius);
    const float dx = target.x - eye.x, dy = target.y - eye.y, dz = target.z - eye.z;
    // The distance is taken to the raised point and without the stretch in y that the tests of
    // humans and points apply.
    if (dx * dx + dy * dy + dz * dz > reach * reach) return false;
    const KREngine* engine = KREngine::mpEngine;
    return engine == nullptr || engine->mpFastFindGrid == nullptr || engine->mpFastFindGrid->IsReachable(eye, target, true);
}

bool KRElementActorNPC::IsDetecting360Degrees(const QLGeoPoint3D& point) {
    if (mpBuilding != nullptr) return false;
    const QLGeoPoint3D eye = ViewEyePoint();
    const float reach = static_cast<float>(mView.muwMaxRadius);
    if (ScaledSquareDistance(eye, point) > reach * reach) return false;
    const KREngine* engine = KREngine::mpEngine;
    return engine == nullptr || engine->mpFastFindGrid == nullptr || engine->mpFastFindGrid->IsReachable(eye, point, true);
}

// Half a circle around the way the body faces, not the gaze, so turning the head doesn't change
// the answer. CheckViolation uses it to find witnesses.
bool KRElementActorNPC::IsDetecting180Degrees(KRElementActorHuman* human) {
    if (human == nullptr || human->mpSprite == nullptr || mpBuilding != nullptr) return false;
    const QLGeoPoint3D eye = ViewEyePoint();
    QLGeoPoint3D points[3];
    human->ComputeDetectionPoints(points[0], points[1], points[2]);
    const QLGeoVector2D d(points[0].x - eye.x, (points[0].y - eye.y) * kUnflatY);
    const float reach = static_cast<float>(mView.muwMaxRadius);
    QLGeoVector2D facing;
    facing.SetSector0to15(static_cast<uint8_t>(mpSprite->muwDirection & 15), 1.0f);
    if (d.SquareNorm() > reach * reach || d * facing < 0.0f) return false;
    const float r = ComputeViewRadius(eye, human->mpSprite->mpSightObstacle);
    return d.SquareNorm() <= r * r && ClearLineToAny(eye, points);
}

// --- suspect levels -------------------------------------------------------------------

void KRElementActorNPC::AdjustSuspectLevels() {
    // Makes the levels fit the status after a pass has changed either. Level 0 belongs to the calm
    // NPC, 1 to suspicion and 3 to love; level 2 is kept for the scarecrow and isn't touched here,
    // and status 4 changes nothing.
    uint16_t& s = muwSuspectLevels[0];
    uint16_t& t = muwSuspectLevels[1];
    uint16_t& u = muwSuspectLevels[3];
    switch (mulAlertStatus) {
        case 0:
            s = std::min<uint16_t>(s, kFull - 1);
            t = u = 0;
            break;
        case 1:
            s = kFull;
            // Suspicion and love must stay below full together, and suspicion gives way: with t =
            // 6000 and u = 3000, t becomes 5191. The floor of 0 covers a love level that is
            // already full.
            if (t + u >= kFull) t = static_cast<uint16_t>(std::max(0, kFull - 1 - u));
            break;
        case 2:
            s = t = kFull;
            u = 0;
            break;
        case 3:
            s = kFull;
            t = std::min<uint16_t>(t, kFull - 1);
            u = 0;
            break;
        case 5:
            s = kFull;
            t = std::min<uint16_t>(t, kFull - 1);
            // In love the two levels always make up a full one, so what suspicion gains love
            // loses: t = 3000 leaves u = 5192.
            u = static_cast<uint16_t>(kFull - t);
            break;
        default: break;
    }
}

// An index past the vector counts as not detected, so the question may be asked before a slot
// exists.
bool KRElementActorNPC::HasDetected(KRElementActorPC* character) {
    if (character == nullptr) return false;
    const uint16_t index = character->GetListIndex();
    return index < mvectorDetection.size() && mvectorDetection[index] != kNotDetected;
}

bool KRElementActorNPC::IsMoreAlertedThan(KRElementActorNPC* other) {
    if (other == nullptr) return true;
    auto suspicious = [](KRalert alert) { return alert == 1 || alert == 3 || alert == 4 || alert == 5; };
    const KRalert mine = mulAlertStatus;
    const KRalert theirs = other->mulAlertStatus;
    // Two calm NPCs compare their first level and two suspicious ones their second, since the
    // first is already full for them. Equal levels answer false.
    if (mine == 0 && theirs == 0) return muwSuspectLevels[0] > other->muwSuspectLevels[0];
    if (suspicious(mine) && suspicious(theirs)) return muwSuspectLevels[1] > other->muwSuspectLevels[1];
    if (suspicious(mine) && theirs == 0) return true;
    return mine == 2;
}

// --- soldiers watched for a script -------------------------------------------------------

void KRElementActorNPC::SetSoldierSeesSoldier(KRElementActorNPC* a, KRElementActorNPC* b, bool sees) {
    // An NPC doesn't watch itself. That also lets the army methods below pair every soldier with
    // every other without sorting out the same one.
    if (a == nullptr || b == nullptr || a == b) return;
    const KRsoldierInfo entry{b, static_cast<uint32_t>(kSoldierOutOfView)};
    if (sees) {
        // A new entry starts among the seen. If the soldier isn't in sight, a later pass moves it
        // to the watched list and sends event 501.
        if (a->mlistSeenSoldiers.Find(entry) < 0) a->mlistSeenSoldiers.InsertLast(entry);
        return;
    }
    // To stop watching, the entry is looked for in both lists, as the pass may have moved it to
    // either.
    const int at = a->mlistWatchedSoldiers.Find(entry);
    if (at >= 0) {
        a->mlistWatchedSoldiers.Delete(at);
        return;
    }
    const int seen = a->mlistSeenSoldiers.Find(entry);
    if (seen >= 0) a->mlistSeenSoldiers.Delete(seen);
}

void KRElementActorNPC::SetSoldierSeesArmy(KRElementActorNPC* a, uint16_t army, bool sees) {
    if (KREngine::mpEngine == nullptr) return;
    for (KRElementActorNPC* b : KREngine::mpEngine->mlistNPC)
        if (b != nullptr && b->muwArmy == army) SetSoldierSeesSoldier(a, b, sees);
}

void KRElementActorNPC::SetArmySeesSoldier(uint16_t army, KRElementActorNPC* b, bool sees) {
    if (KREngine::mpEngine == nullptr) return;
    for (KRElementActorNPC* a : KREngine::mpEngine->mlistNPC)
        if (a != nullptr && a->muwArmy == army) SetSoldierSeesSoldier(a, b, sees);
}

void KRElementActorNPC::SetArmySeesArmy(uint16_t first, uint16_t second, bool sees) {
    if (KREngine::mpEngine == nullptr) return;
    for (KRElementActorNPC* a : KREngine::mpEngine->mlistNPC)
        if (a != nullptr && a->muwArmy == first) SetSoldierSeesArmy(a, second, sees);
}

void KRElementActorNPC::SoldierEvent(KRElementActorNPC* soldier, int32_t code) {
    // Without scripts or a virtual machine the event is dropped, though the lists have already
    // changed.
    if (gGlobalOptions.mbScriptOption != 0 && mpVirtualMachine != nullptr) FilterEvent(this, soldier, code);
}

// --- the pass -------------------------------------------------------------------------

void KRElementActorNPC::RaiseAlertFlash() {
    // The latch lets one cause flash once. RefreshDetection clears the flash on its next run, but
    // the latch stays until a reaction finds the cause gone, so a level that keeps touching full
    // doesn't flicker.
    if (mbAlertLatch != 0) return;
    mbAlertFlash = mbAlertLatch = 1;
}

void KRElementActorNPC::GrowSuspicion(uint16_t speed) {
    uint16_t& s = muwSuspectLevels[0];
    // The sum is made in 32 bits and capped, so a fast sighting can't wrap the level. At 6700 a
    // speed of 400 counts as 1200 and gives 7900; the next one reaches 8192.
    const uint32_t grown = s + static_cast<uint32_t>(speed) * (s > kTripleAbove ? 3u : 1u);
    s = static_cast<uint16_t>(std::min<uint32_t>(grown, kFull));
}

// The working state of one detection pass: the thing seen fastest, the
// sighting mode, the identification increment, and what the steps share.
struct KRElementActorNPC::DetectionPass {
    // Remembers the fastest sighting. What `index` means depends on `kind`: a character's slot, or
    // a place in the comrade, object or soldier list.
    struct Candidate {
        uint16_t speed = 0;
        int level = 0;
        int index = 0;
        uint8_t kind = kCandidateCharacter;
        void Offer(uint16_t s, int l, int i, uint8_t k) {
            // Strictly faster wins, so the first of two equal sightings stays and a speed of 0 is
            // refused. With nothing seen, the default kind with speed 0 remains.
            if (s <= speed) return;
            speed = s;
            level = l;
            index = i;
            kind = k;
        }
    } best;
    uint8_t mode = kModeNothing;
    bool seenAny = false;
    // Adds up over all identified characters, the scarecrow and the snake, so several sightings
    // raise suspicion together.
    uint32_t increment = 0;
    KRalert alert = 0;
    uint8_t iq = 0;
    uint8_t characters = 0;
    KRElementActorAnimal* monkey = nullptr;
    KRPowderMark* trail = nullptr;
    bool burning = false;

    // A thing other than a character seen: Ysolde is no longer all there is.
    void OtherSeen() {
        // When no character was seen the mode stays at nothing. A suspicious NPC that sees just an
        // object therefore still calms down.
        seenAny = true;
        if (mode == kModeYsolde || mode == kModeYsoldeState7) mode = kModeCharacter;
    }
};

// One pass in three parts: hearing, then the looks that fill `pass`, then one reaction chosen by
// the alert status. The looks must come first, because the reactions depend on the fastest
// sighting and the mode they leave behind.
void KRElementActorNPC::RefreshDetection() {
    // The dead and the unconscious neither hear nor see, and their levels stay as they are.
    if (mpSprite->mulPosture == kPostureDead || mbUnconscious != 0) return;
    if (KREngine::mpEngine == nullptr) return;

    DetectionPass pass;
    pass.characters = GetNumberOfPC();
    HearTheCharacters(pass);
    HearTheWatchMusic();

    mView.mslAlertStatus = 0;
    // Cleared on each pass, so a flash lasts until the next one.
    mbAlertFlash = 0;
    // Taken after the hearing and kept for the whole pass. A thought that changes the live status
    // midway can't split the pass between two sets of rules.
    pass.alert = mulAlertStatus;
    pass.iq = GetIQ();

    LookAtTheCharacters(pass);
    LookAtTheScarecrow(pass);
    if (mulAIState != 11) LookAtLyingComrades(pass);
    if (mbScriptBound != 0 && !IsVeryVeryBusy()) LookAtWatchedSoldiers(pass);
    LookAtTheMonkey(pass);
    LookAtThePowderTrail(pass);
    LookAtKnownObjects(pass);
    LookAtBigBrothers();
    LookForTheSoughtTarget();
    LookAtTheSnake(pass);
    if (IsVillain() && mbScriptLocked == 0) LookAtStrollingHorses();

    muwBestSpeed = pass.best.speed;
    // Asked again after the looks. An NPC that can't love treats Ysolde like any other character,
    // and a leftover love level is removed.
    if (!CanFallInLove()) {
        muwSuspectLevels[3] = 0;
        if (pass.mode == kModeYsolde || pass.mode == kModeYsoldeState7) pass.mode = kModeCharacter;
    }
    switch (pass.alert) {
        case 0: ReactWhileCalm(pass); break;
        case 1:
        case 3:
        case 4: ReactWhileSuspicious(pass); break;
        case 5: ReactWhileInLove(pass); break;
        default: break;
    }
    // Uses the live status and not the copy, because the reaction may just have changed it. The
    // levels are brought in line with the new one.
    if (mulAlertStatus != 2) AdjustSuspectLevels();
    // Stored after the looks and reactions, so that NoticeTheMonkey compares with the state of the
    // pass before and catches the moment the stealing begins.
    if (pass.monkey != nullptr) mbMonkeySteals = CurrentCommandOf(pass.monkey) == kDistractingPose ? 1 : 0;
    // Hands the final status to the view, which GetAlertColor reads for the cone's colour. It was
    // reset to 0 while the pass ran.
    mView.mslAlertStatus = static_cast<int32_t>(mulAlertStatus);
}

void KRElementActorNPC::HearTheCharacters(const DetectionPass& pass) {
    const KREngine* engine = KREngine::mpEngine;
    for (uint8_t i = 0; i < pass.characters; ++i) {
        KRElementActorPC* character = engine->mlistPC[i];
        // Each character's noise is reduced to the volume that reaches this NPC before it is
        // stored.
        if (character != nullptr) UpdateHearing(i, GetHearVolume(character->GetNoiseProduced()));
    }
}

void KRElementActorNPC::HearTheWatchMusic() {
    const uint16_t music = GetHearVolume(&mnoiseWatchMusic);
    // Thinks of the music when it becomes audible and not while it goes on. Once it has fallen
    // silent it can be noticed anew. The stimulus carries the volume as heard.
    if (music != 0 && mbHeardWatchMusic == 0) {
        KRStimulus stimulus(3, KRStimulus::kNoise);
        stimulus.mnoise = mnoiseWatchMusic;
        stimulus.mnoise.muwVolume = music;
        Think(stimulus);
    }
    mbHeardWatchMusic = music != 0 ? 1 : 0;
}

// A level as the alert status reports it; the calm NPC only grows suspicious.
void KRElementActorNPC::ReportSighting(DetectionPass& pass, uint8_t index, int level, uint16_t speed,
                                       uint32_t command) {
    // A calm NPC records no detection, whatever it sees; the sighting goes into its suspicion
    // instead.
    if (pass.alert == 0) {
        if (level != 0) GrowSuspicion(speed);
        UpdateDetection(index, 0);
    } else if ((pass.alert == 1 || pass.alert == 5) && level == 2) {
        // With IQ 100 an identified character adds 800 + 200 = 1000 for each pass, so suspicion
        // fills from 0 in nine. Someone jumping on a horse adds just 60 + 10 = 70.
        pass.increment +=
            command == KRcommandJumpOnHorse ? static_cast<uint32_t>(60 + 0.1f * pass.iq) : 800u + 2u * pass.iq;
        // Recorded as seen rather than identified. ReactWhileSuspicious writes the real level when
        // suspicion is full.
        UpdateDetection(index, 1);
    } else {
        UpdateDetection(index, static_cast<KRdetection>(level));
    }
    pass.best.Offer(speed, level, index, kCandidateCharacter);
}

void KRElementActorNPC::LookAtTheCharacters(DetectionPass& pass) {
    const KREngine* engine = KREngine::mpEngine;
    // In test mode the loop starts at its end, so no character is looked at.
    for (uint8_t i = mbDetectionTestMode ? pass.characters : 0; i < pass.characters; ++i) {
        KRElementActorPC* character = engine->mlistPC[i];
        if (character == nullptr || character->mpSprite == nullptr) continue;
        const bool ysolde = character->mulType == KRelementTypeYsolde;
        // Seducing, or loved, Ysolde is always looked at.
        const bool seducing = ysolde && character->meActionState == kYsoldeSeducing;
        bool looked = seducing || (ysolde && muwSuspectLevels[3] != 0);
        // The dead and the ignored are passed over. With reaction type 1, villains look just at
        // openly hostile characters and other NPCs at none.
        if (!looked && character->mpSprite->mulPosture != kPostureDead && !character->IsIgnored())
            looked = mslReactionType != 1 || (IsVillain() && character->IsObviouslyHostile());
        if (!looked) continue;
        uint16_t speed = 0;
        uint32_t unused = 0;
        int level = IsDetecting(character, speed, unused, 0);
        const uint32_t command = static_cast<uint32_t>(character->GetCommand());
        // A character following on horseback in this state is treated as unseen, and the speed is
        // cleared too so that it can't win the pass.
        if (level != 0 && command == KRcommandHorseFollow && character->meActionState == 1) {
            level = 0;
            speed = 0;
        }
        if (level != 0) {
            pass.seenAny = true;
            // Keeps the place of the latest sighting, whether or not the NPC reacts to it.
            character->mpSprite->GetPosition(LastKnownOf(i));
            // Seeing open hostility moves types 1 to 3 to 4 at once, in time for the characters
            // still to come in this loop.
            if (character->IsObviouslyHostile() && mslReactionType >= 1 && mslReactionType <= 3) mslReactionType = 4;
            // The mode stays with Ysolde just while she is the one thing seen. A character before
            // her has already set the mode, and one after her overwrites it.
            if (ysolde && pass.mode == kModeNothing && CanFallInLove())
                pass.mode = seducing ? kModeYsoldeState7 : kModeYsolde;
            else
                pass.mode = kModeCharacter;
            // Fills the scarecrow's level, after which LookAtTheScarecrow returns at once.
            if (command == KRcommandMount || command == KRcommandDismount) muwSuspectLevels[2] = kFull;
            if (command == KRcommandSetSnake || command == 238) mbLowPostureSeen = 1;
            if (ysolde && character->mpSprite->mbAltProfile && character->IsObviouslyHostile()) mbRecognised = 1;
        }
        ReportSighting(pass, i, level, speed, command);
    }
}

// The scarecrow takes the index past the characters.
void KRElementActorNPC::LookAtTheScarecrow(DetectionPass& pass) {
    auto* scarecrow = dynamic_cast<KRElementObject*>(mpTheScareCrow);
    if (scarecrow == nullptr || muwSuspectLevels[2] >= kFull || mslReactionType == 1) return;
    uint16_t speed = 0;
    uint32_t unused = 0;
    const int level = IsDetecting(scarecrow, speed, unused);
    if (level != 0) {
        pass.seenAny = true;
        pass.mode = kModeCharacter;
        if (pass.alert != 0) {
            // Grows with IQ and speed: IQ 100 at speed 400 adds 200 for each pass. Once the level
            // is full the scarecrow is no longer looked at, so the thought and the yell come once.
            const float grown = muwSuspectLevels[2] + static_cast<float>(pass.iq) * speed * 0.005f;
            muwSuspectLevels[2] = static_cast<uint16_t>(std::min(grown, static_cast<float>(kFull)));
            if (muwSuspectLevels[2] >= kFull) {
                ThinkOn(22);
                YellHeyItsOnlyAScarecrow();
            }
        }
    }
    ReportSighting(pass, pass.characters, level, speed, 0);
}

// Takes the comrade off the list, so one body is noticed once. The list shrinks, so a loop calling
// this must not advance its index.
void KRElementActorNPC::NoticeComrade(KRElementActorNPC* comrade) {
    const int at = mlistComradesToNotice.Find(comrade);
    if (at >= 0) mlistComradesToNotice.Delete(at);
    if (IsVillain()) AddMissingFriend(comrade);
    ThinkOnElement(10, comrade);
}

void KRElementActorNPC::LookAtLyingComrades(DetectionPass& pass) {
    for (int at = 0; at < mlistComradesToNotice.Count();) {
        KRElementActorNPC* comrade = mlistComradesToNotice[at];
        // A null entry or a missing sprite gives posture 0. A null entry then fails the test below
        // and is dropped from the list.
        const uint32_t posture = comrade != nullptr && comrade->mpSprite != nullptr ? comrade->mpSprite->mulPosture : 0;
        const bool down = comrade != nullptr && (posture == 2 || posture == 6 || posture == 8 ||
                                                 posture == kPostureDead || comrade->mbUnconscious != 0 ||
                                                 comrade->mswLifePoints <= 0);
        // A comrade back on its feet needs no notice and leaves the list.
        if (!down) {
            mlistComradesToNotice.Delete(at);
            continue;
        }
        uint16_t speed = 0;
        uint32_t unused = 0;
        if (IsDetecting(comrade, speed, unused, 1) != 0) {
            pass.OtherSeen();
            // A calm NPC leaves the comrade on the list and offers its place as a candidate.
            // ReactWhileCalm notices it when suspicion is full and the comrade is the fastest
            // sighting.
            if (pass.alert == 0) {
                GrowSuspicion(speed);
                pass.best.Offer(speed, 1, at, kCandidateComrade);
            } else {
                NoticeComrade(comrade);
                continue;
            }
        }
        ++at;
    }
}

void KRElementActorNPC::SoldierSeen(int at) {
    // Copied before the deletion, since the entry in the list is gone afterwards.
    KRsoldierInfo info = mlistWatchedSoldiers[at];
    mlistWatchedSoldiers.Delete(at);
    info.mulTick = KREngine::mpEngine->mulTick;
    mlistSeenSoldiers.InsertLast(info);
    SoldierEvent(info.mpNPC, 500);
}

void KRElementActorNPC::LookAtWatchedSoldiers(DetectionPass& pass) {
    for (int at = 0; at < mlistWatchedSoldiers.Count();) {
        uint16_t speed = 0;
        uint32_t unused = 0;
        if (IsDetecting(mlistWatchedSoldiers[at].mpNPC, speed, unused, 0) != 0) {
            pass.OtherSeen();
            if (pass.alert == 0) {
                GrowSuspicion(speed);
                pass.best.Offer(speed, 1, at, kCandidateSoldier);
            } else {
                SoldierSeen(at);
                continue;
            }
        }
        ++at;
    }
    // While a watched soldier leads the pass, the check for those who went out of sight waits for
    // a later one.
    if (pass.best.kind == kCandidateSoldier && pass.best.speed != 0) return;
    // The opposite way: seen soldiers no longer in sight return to the watched list with event
    // 501, so each crossing is told once. The index moves on just when the entry stays.
    for (int at = 0; at < mlistSeenSoldiers.Count();) {
        uint16_t speed = 0;
        uint32_t unused = 0;
        if (IsDetecting(mlistSeenSoldiers[at].mpNPC, speed, unused, 0) == 0) {
            KRsoldierInfo info = mlistSeenSoldiers[at];
            mlistSeenSoldiers.Delete(at);
            info.mulTick = KREngine::mpEngine->mulTick;
            mlistWatchedSoldiers.InsertLast(info);
            SoldierEvent(info.mpNPC, 501);
            continue;
        }
        ++at;
    }
}

// Lirae's animal: noticed when it comes into sight, again when it starts
// stealing, and missed when it goes.
void KRElementActorNPC::NoticeTheMonkey(const DetectionPass& pass) {
    // The calm NPC gets here through ReactWhileCalm, so the animal counts as noticed when
    // suspicion has filled, not at first glance.
    if (mbMonkeyNoticed == 0) {
        mbMonkeyNoticed = 1;
        ThinkOn(13);
    } else if (mbMonkeySteals == 0 && CurrentCommandOf(pass.monkey) == kDistractingPose) {
        ThinkOn(13);
    }
}

void KRElementActorNPC::LookAtTheMonkey(DetectionPass& pass) {
    pass.monkey = dynamic_cast<KRElementActorAnimal*>(mpTheMonkey);
    // A hidden animal leaves the noticed flag as it is, so hiding doesn't raise event 25.
    if (pass.monkey == nullptr || pass.monkey->mbShown == 0) return;
    uint16_t speed = 0;
    if (IsDetecting(pass.monkey, speed) != 0) {
        pass.OtherSeen();
        if (pass.alert == 0) {
            GrowSuspicion(speed);
            pass.best.Offer(speed, 1, 0, kCandidateMonkey);
        } else {
            NoticeTheMonkey(pass);
        }
    } else if (mbMonkeyNoticed != 0) {
        // Resets the flag with the one notice of its leaving, so the next sighting counts as new.
        mbMonkeyNoticed = 0;
        ThinkOn(25);
    }
}

void KRElementActorNPC::NoticeThePowderTrail(const DetectionPass& pass) {
    // One thought for each time the trail is in view. The reported flag outlasts the sighting and
    // stops the quiet trail from being looked for again.
    if (mbTrailSeen != 0) return;
    mbTrailSeen = mbTrailReported = 1;
    if (pass.burning)
        ThinkOn(31);
    else
        ThinkOnElement(11, pass.trail->mpSourceObject, KRStimulus::kObject);
}

// The gunpowder trail: where it ends until it has been reported, then its
// flame while it burns.
void KRElementActorNPC::LookAtThePowderTrail(DetectionPass& pass) {
    KRPowderMark* trail = KRPowderMark::mpPowderMark;
    pass.trail = trail;
    pass.burning = trail != nullptr && trail->mbBurning != 0;
    const QLGeoPoint3D* trailPoint = nullptr;
    if (pass.burning)
        trailPoint = trail->GetFlamePoint();
    else if (trail != nullptr && mbTrailReported == 0 && trail->TraceExists())
        trailPoint = trail->GetEndOfTracePoint();
    if (trailPoint == nullptr || !IsDetecting(*trailPoint, uint16_t{0})) {
        // Clearing this also when there is no point to look at matters: after the quiet end was
        // reported, a flame lit later still gets its own thought.
        mbTrailSeen = 0;
        return;
    }
    pass.OtherSeen();
    if (pass.alert == 0) {
        // The point test gives no speed: the curve at its distance.
        const uint16_t speed = SpeedAt(ScaledSquareDistance(ViewEyePoint(), *trailPoint));
        GrowSuspicion(speed);
        pass.best.Offer(speed, 1, 0, kCandidateTrail);
    } else {
        NoticeThePowderTrail(pass);
    }
}

void KRElementActorNPC::LookAtKnownObjects(DetectionPass& pass) {
    for (int at = 0; at < mlistKnownObjects.Count();) {
        KRElementObject* object = mlistKnownObjects[at];
        uint16_t speed = 0;
        uint32_t unused = 0;
        if (IsDetecting(object, speed, unused) != 0) {
            pass.OtherSeen();
            if (pass.alert == 0) {
                GrowSuspicion(speed);
                pass.best.Offer(speed, 1, at, kCandidateObject);
            } else {
                // Taken off the list before the AI thinks of it, so the same object isn't reported
                // twice.
                mlistKnownObjects.Delete(at);
                ThinkOnElement(11, object, KRStimulus::kObject);
                continue;
            }
        }
        ++at;
    }
}

// Big brothers to alert.
void KRElementActorNPC::LookAtBigBrothers() {
    // Works the same at every alert status and adds no suspicion: a brother in sight is thought of
    // at once and leaves the list.
    for (int at = 0; at < mlistBigBrothers.Count();) {
        KRElementActorNPC* brother = mlistBigBrothers[at];
        uint16_t speed = 0;
        uint32_t unused = 0;
        if (IsDetecting(brother, speed, unused, 0) != 0) {
            mlistBigBrothers.Delete(at);
            ThinkOnElement(12, brother, KRStimulus::kActor);
            continue;
        }
        ++at;
    }
}

// The sought target: the schedule thinks it, from this NPC.
void KRElementActorNPC::LookForTheSoughtTarget() {
    // A target still waiting on the comrade list is left to that list, which prevents a double
    // notice.
    if (mpSoughtTarget == nullptr || mlistComradesToNotice.Find(dynamic_cast<KRElementActorNPC*>(mpSoughtTarget)) >= 0)
        return;
    uint16_t speed = 0;
    uint32_t unused = 0;
    if (IsDetecting(mpSoughtTarget, speed, unused, 0) == 0) return;
    KRStimulus stimulus(27, KRStimulus::kActor);
    stimulus.mpElement = mpSoughtTarget;
    stimulus.mpAddressee = this;
    // Queued for the schedule and not thought at once. Clearing the target afterwards makes this a
    // single report.
    QueueStimulus(stimulus);
    RaiseAlertFlash();
    mpSoughtTarget = nullptr;
}

// Tobin's snake, to a suspicious NPC: rattling it is unmistakable, lying
// dead it is nothing.
void KRElementActorNPC::LookAtTheSnake(DetectionPass& pass) {
    auto* snake = dynamic_cast<KRElementObject*>(mpTheSnake);
    if (pass.alert != 1 || snake == nullptr || snake->mbShown == 0) return;
    uint16_t seen = 0;
    uint32_t unused = 0;
    if (IsDetecting(snake, seen, unused) == 0) return;
    const uint32_t animation = snake->GetObjectAnimation();
    // The ordinary speed depends on IQ alone, not on distance: IQ 100 gives 220.
    uint16_t speed = static_cast<uint16_t>((pass.iq + 10) * 2);
    if (animation == 125 || animation == 126)
        speed = kFull;
    else if (animation == 33)
        speed = 0;
    pass.OtherSeen();
    pass.increment += speed;
    pass.best.Offer(speed, 1, 0, kCandidateSnake);
}

// Horses strolling loose, to a villain: each one as it comes into sight.
void KRElementActorNPC::LookAtStrollingHorses() {
    const QLArray<KRElementActorHorse*>& horses = KREngine::mpEngine->marrayHorses;
    // The flags grow with the number of horses, and new ones start as unseen. They are matched by
    // position in the engine's array.
    if (mvectorPerHorse.size() < static_cast<size_t>(horses.Count())) mvectorPerHorse.resize(horses.Count(), 0);
    for (int h = 0; h < horses.Count(); ++h) {
        KRElementActorHorse* horse = horses[h];
        if (horse == nullptr || horse->mbStrolling == 0) continue;
        uint16_t speed = 0;
        const uint8_t seen = IsDetecting(horse, speed) != 0 ? 1 : 0;
        // Only the change from unseen to seen counts, so a horse that stays in view is thought of
        // once.
        const bool comes = seen != 0 && mvectorPerHorse[h] == 0;
        mvectorPerHorse[h] = seen;
        if (comes) ThinkOnElement(29, horse, KRStimulus::kHorse);
    }
}

// Calm: the fastest thing seen triggers once suspicion is full; else it
// rises while anything is seen and ebbs while nothing is.
void KRElementActorNPC::ReactWhileCalm(DetectionPass& pass) {
    uint16_t& s = muwSuspectLevels[0];
    if (s < kFull) {
        // Below full the latch opens, so the next time suspicion fills it may flash again.
        mbAlertLatch = 0;
        if (pass.seenAny)
            mbSuspicionRising = 1;
        else if (s < 9)
            s = 0;
        else
            s = Less(s, s <= 4096 ? 8 : 3);
        return;
    }
    // Held one below full, as the calm status demands. The next sighting fills it again, while the
    // latch keeps that from flashing.
    s = kFull - 1;
    RaiseAlertFlash();
    const auto& best = pass.best;
    switch (best.kind) {
        case kCandidateCharacter:
            UpdateDetection(static_cast<uint8_t>(best.index), static_cast<KRdetection>(best.level));
            break;
        case kCandidateComrade:
            if (best.index < mlistComradesToNotice.Count()) NoticeComrade(mlistComradesToNotice[best.index]);
            break;
        case kCandidateObject:
            if (best.index < mlistKnownObjects.Count()) {
                KRElementObject* object = mlistKnownObjects[best.index];
                mlistKnownObjects.Delete(best.index);
                // Once the trail has been reported, an object of type 5 is dropped without a
                // thought. It has left the list either way.
                if (!(object->GetObjectType() == 5 && mbTrailReported != 0)) {
                    ThinkOnElement(11, object, KRStimulus::kObject);
                    mbTrailReported = 1;
                }
            }
            break;
        case kCandidateSoldier:
            if (best.index < mlistWatchedSoldiers.Count()) SoldierSeen(best.index);
            break;
        case kCandidateMonkey: NoticeTheMonkey(pass); break;
        case kCandidateTrail: NoticeThePowderTrail(pass); break;
        default: break;
    }
}

void KRElementActorNPC::ReactWhileSuspicious(DetectionPass& pass) {
    // The branches follow what the pass saw. A snake as the fastest sighting comes first, whatever
    // the mode, and just wears down love.
    uint16_t& t = muwSuspectLevels[1];
    uint16_t& u = muwSuspectLevels[3];
    if (pass.best.kind == kCandidateSnake) {
        if (u != 0) {
            u = Less(u, 256);
            mbAlertLatch = 0;
        }
    } else if (pass.mode == kModeNothing) {
        mbAlertLatch = 0;
        // With nobody in sight both levels ebb by 20 for each pass. Suspicion of 8191 needs 410
        // passes to fade, and the test for 21 clears the rest.
        t = t < 21 ? 0 : static_cast<uint16_t>(t - 20);
        u = u < 21 ? 0 : static_cast<uint16_t>(u - 20);
    } else if (pass.mode == kModeCharacter) {
        // Love has to wear off before suspicion may grow. At 256 for each pass, a love level of
        // 2048 shields the characters for eight passes.
        if (u != 0) {
            u = Less(u, 256);
            mbAlertLatch = 0;
            return;
        }
        t = static_cast<uint16_t>(std::min<uint32_t>(t + pass.increment, kFull));
        if (t >= kFull) {
            // Stays one below full, since the status is still suspicious. The detection now
            // written carries the level that ReportSighting held back.
            t = kFull - 1;
            RaiseAlertFlash();
            UpdateDetection(static_cast<uint8_t>(pass.best.index), static_cast<KRdetection>(pass.best.level));
        } else {
            mbAlertLatch = 0;
        }
    } else if (pass.mode == kModeYsolde) {
        FallForYsolde(pass.best.index, pass.best.level, pass.increment);
    } else {
        FallForSeducingYsolde(pass.best.index, pass.best.level);
    }
}

void KRElementActorNPC::ReactWhileInLove(DetectionPass& pass) {
    if (pass.mode == kModeCharacter) {
        // Anyone or anything else in sight breaks the spell down to suspicion at once. The
        // remaining love then wears off in ReactWhileSuspicious.
        SetAlertStatus(1, false);
        muwSuspectLevels[3] = Less(muwSuspectLevels[3], 256);
        mbAlertLatch = 0;
    } else if (pass.mode == kModeNothing) {
        if (!MustStayInPinkMode()) SetAlertStatus(1, false);
    } else {
        StayInLove(pass.best.index, pass.best.level, pass.mode == kModeYsoldeState7);
    }
}

bool KRElementActorNPC::YsoldeHidden(uint8_t index) {
    KRElement* ysolde = GetPC(index);
    return ysolde != nullptr && ysolde->mpSprite != nullptr && ysolde->mpSprite->mbAltProfile && mbRecognised == 0;
}

void KRElementActorNPC::FallForYsolde(int index, int level, uint32_t increment) {
    // Toward a hidden Ysolde, or with reaction type 1, suspicion doesn't grow, but love still may.
    if (mslReactionType == 1 || YsoldeHidden(static_cast<uint8_t>(index))) increment = 0;
    uint16_t& t = muwSuspectLevels[1];
    uint16_t& u = muwSuspectLevels[3];
    const uint32_t tt = t + increment;
    // Plain sight feeds love that is already there and doesn't start it; that takes
    // FallForSeducingYsolde. With t = 2000 and u = 4096, an increment of 1000 gives 3000 and 6144,
    // more than full together, and the NPC falls in love.
    const uint32_t uu = u != 0 ? u + 2048u : 0u;
    // Suspicion is judged before love, so an NPC that identifies her in the same pass doesn't fall
    // for her.
    if (tt >= kFull) {
        RaiseAlertFlash();
        SetConsciousLevels(kFull - 1, 0);
        UpdateDetection(static_cast<uint8_t>(index), static_cast<KRdetection>(level));
    } else if (tt + uu < kFull) {
        SetConsciousLevels(static_cast<uint16_t>(tt), static_cast<uint16_t>(uu));
        mbAlertLatch = 0;
    } else {
        // Love gets the room suspicion leaves. tt is below full here, so the difference can't go
        // negative.
        SetConsciousLevels(static_cast<uint16_t>(tt), static_cast<uint16_t>(kFull - 1 - tt));
        DetectionOf(static_cast<uint8_t>(index)) = static_cast<KRdetection>(level);
        SetAlertStatus(5, false);
        ThinkOnElement(35, GetPC(static_cast<uint8_t>(index)), KRStimulus::kActor);
        mbQuickDisenchant = 0;
        mbAlertLatch = 0;
    }
}

void KRElementActorNPC::FallForSeducingYsolde(int index, int level) {
    const uint16_t t = muwSuspectLevels[1];
    const uint16_t u = muwSuspectLevels[3];
    // Each pass adds 2048 even from zero. With no suspicion the NPC falls in love on the fourth
    // pass, when the sum reaches 8192; suspicion already there makes it sooner.
    if (t + u + 2048u < kFull) {
        SetConsciousLevels(t, static_cast<uint16_t>(u + 2048));
        mbAlertLatch = 0;
        return;
    }
    RaiseAlertFlash();
    mbQuickDisenchant = 0;
    DetectionOf(static_cast<uint8_t>(index)) = static_cast<KRdetection>(level);
    // The levels aren't written here. Once the status is 5, AdjustSuspectLevels gives love all
    // that suspicion leaves of a full level.
    SetAlertStatus(5, false);
    ThinkOnElement(35, GetPC(static_cast<uint8_t>(index)), KRStimulus::kActor);
}

void KRElementActorNPC::StayInLove(int index, int level, bool seducing) {
    // Moves `wear` from love to suspicion on every pass she is seen, and ends the spell when love
    // can't pay it. The cases below choose the wear, starting from 8, and the factors after them
    // scale it.
    DetectionOf(static_cast<uint8_t>(index)) = static_cast<KRdetection>(level);
    KRElement* ysolde = GetPC(static_cast<uint8_t>(index));
    auto* actor = dynamic_cast<KRElementActor*>(ysolde);
    const int gathering = mlistUs.Count();
    float wear = 8.0f;
    bool quick = false;
    if (mslReactionType == 1 || YsoldeHidden(static_cast<uint8_t>(index))) {
        wear = 0.0f;
    } else if (mbQuickDisenchant != 0) {
        // Love of 8192 lasts 32 passes at this rate.
        wear = 256.0f;
        quick = true;
    } else if (actor != nullptr && actor->mpSprite != nullptr) {
        const uint16_t herDirection = actor->mpSprite->muwDirection & 15;
        if (seducing) {
            // Her look works by where the NPC stands seen from her.
            QLGeoVector2D toNPC(actor->mpSprite->mPositionMap, mpSprite->mPositionMap);
            toNPC.y *= kUnflatY;
            const uint16_t seen = KRPositionInterface::DirectionOf(toNPC);
            // The difference of directions is taken in sixteenths, with 32 added to keep it
            // positive: seen at 2 while she faces 14 gives 20 & 15 = 4, entry 0.2 and a wear of
            // 1.6. With two or more gathered the wear stays at 8 and is multiplied below.
            if (gathering < 2) wear = marraySeductionEffect[(seen + 32 - herDirection) & 15] * 8.0f;
        } else {
            // Her gait is the order she carries out: 5 a run, 3 a walk.
            auto* human = dynamic_cast<KRElementActorHuman*>(actor);
            const uint32_t gait = human != nullptr ? human->GetCurrentAction() : 0;
            QLGeoVector2D facing;
            facing.SetSector0to15(static_cast<uint8_t>(herDirection), 1.0f);
            const QLGeoVector2D away(mpSprite->mPositionMap, actor->mpSprite->mPositionMap);
            // Running wears the spell fastest. Walking counts just when she heads away from the
            // NPC; walking toward it keeps the 8.
            if (gait == 5) wear = 112.0f;
            else if (gait == 3 && facing * away > 0.0f) wear = 21.0f;
        }
    }
    // The others gathered round her wear the spell off together.
    if (gathering > 1 && !(quick && !seducing)) wear *= static_cast<float>(gathering);
    // Reaction type 2 halves the result, after the crowd has counted: a run before three NPCs
    // gives 112 * 3 / 2 = 168.
    if (mslReactionType == 2) wear /= 2.0f;
    const uint16_t t = muwSuspectLevels[1];
    const uint16_t u = muwSuspectLevels[3];
    if (wear < static_cast<float>(u)) {
        SetConsciousLevels(static_cast<uint16_t>(static_cast<float>(t) + wear),
                           static_cast<uint16_t>(static_cast<float>(u) - wear));
        return;
    }
    // Love is used up: the NPC goes to status 2 with full suspicion. If she was in her other
    // profile it now recognises her, so YsoldeHidden no longer protects her.
    SetAlertStatus(2, false);
    SetConsciousLevels(kFull, 0);
    if (ysolde != nullptr && ysolde->mpSprite != nullptr && ysolde->mpSprite->mbAltProfile) mbRecognised = 1;
    ThinkOn(36);
}

// --- the script's question --------------------------------------------------------------

int32_t KRElementActorNPC::Sees(int32_t npc, int32_t other) {
    static const char* const kSource = "game/npc/KRElementActorNPCDetection";
    // Both elements are checked before use, and each failure writes its own error and answers 0,
    // so a script can't tell it from not seeing.
    KRElement* first = KRScript::FindElement(npc);
    if (first == nullptr) {
        QLError(false, kSource, __LINE__, "Script Error: Trying to test if an invalid actor element sees another actor.");
        return 0;
    }
    auto* watcher = dynamic_cast<KRElementActorNPC*>(first);
    if (watcher == nullptr) {
        QLError(false, kSource, __LINE__, "Script Error: Trying to test if a non-NPC element sees another actor.");
        return 0;
    }
    KRElement* second = KRScript::FindElement(other);
    if (second == nullptr) {
        QLError(false, kSource, __LINE__, "Script Error: Trying to test if a NPC sees an invalid actor element.");
        return 0;
    }
    auto* human = dynamic_cast<KRElementActorHuman*>(second);
    if (human == nullptr || (second->mulType & 7) != 7) {
        QLError(false, kSource, __LINE__, "Script Error: Trying to test if a NPC sees an non-human.");
        return 0;
    }
    uint16_t speed = 0;
    uint32_t level = 0;
    // The same test as in the pass, so the question can leave traces: it may set mbSawMirror and
    // the seen flags of a watched character.
    return watcher->IsDetecting(human, speed, level, 0) != 0 ? 1 : 0;
}

// --- attacks on civilians ---------------------------------------------------------------

void KRElementActorNPCInterface::CheckViolation(KRElement* striker, KRElement* victim) {
    const KREngine* engine = KREngine::mpEngine;
    auto* human = dynamic_cast<KRElementActorHuman*>(striker);
    if (engine != nullptr && human != nullptr && victim != nullptr && (victim->mulType & 0x1F) == KRelementTypeCivilian &&
        KRElement::IsPCType(striker->mulType)) {
        // When a player character strikes a civilian, each civilian facing the striker in its
        // front half circle becomes a witness: it takes reaction type 4 and thinks 47.
        for (KRElementActorNPC* npc : engine->mlistNPC) {
            if (npc == nullptr || (npc->mulType & 0x1F) != KRelementTypeCivilian) continue;
            if (!npc->IsDetecting180Degrees(human)) continue;
            npc->mslReactionType = 4;
            npc->ThinkOnElement(47, striker, KRStimulus::kActor);
        }
    }
    // The victim, if an NPC, takes type 4 whoever struck it and whether or not there was a
    // witness.
    if (auto* npc = dynamic_cast<KRElementActorNPC*>(victim)) npc->mslReactionType = 4;
}
