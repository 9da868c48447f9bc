// Shooting: a trigger pull is decided, not simulated. The line of fire and
// the range say whether a shot can hit; one draw per bullet against the
// hit chance decides each bullet; a hit becomes damage at once, a miss
// flies on as a stray that may strike someone near its path and leaves an
// impact marker where it lands.
#include <cmath>

#include "game/actors/KRElementActorHuman.h"
#include "game/actors/KRFirearmInterface.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/actors/KRWeaponCatalogInterface.h"
#include "game/level/KRElementActorNPCInterface.h"
#include "game/level/KRElementObjectInterface.h"
#include "game/level/KREngine.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRTitbitsInterface.h"
#include "game/sprite/KRSprite.h"
#include "game/sprite/KRposture.h"
#include "platform/zarsdlfw.h"

namespace {

// Distances between shooter and target count a map y as 1.33.
constexpr float kIsometricY = 1.33f;
// A stray flies this far past what it was aimed at.
constexpr float kStrayOvershoot = 50.0f;
// The Gatling gun's catalogue firearm.
constexpr int32_t kGatlingFirearm = -3;

QLGeoVector3D Difference(const QLGeoPoint3D& from, const QLGeoPoint3D& to) {
    return QLGeoVector3D(to.x - from.x, to.y - from.y, to.z - from.z);
}
// The y stretch comes before the root: the offset (30, 40, 0) counts y as 53.2 and measures about
// 61, not 50.
float IsometricLength(const QLGeoVector3D& v) {
    const float y = v.y * kIsometricY;
    return std::sqrt(v.x * v.x + y * y + v.z * v.z);
}
float IsometricDistance(const QLGeoPoint3D& from, const QLGeoPoint3D& to) {
    return IsometricLength(Difference(from, to));
}
QLGeoPoint3D At(const QLGeoVector3D& p) { return QLGeoPoint3D(p.x, p.y, p.z); }
QLGeoPoint3D Moved(const QLGeoPoint3D& p, const QLGeoVector3D& v) { return QLGeoPoint3D(p.x + v.x, p.y + v.y, p.z + v.z); }
QLGeoVector3D Scaled(const QLGeoVector3D& v, float f) { return QLGeoVector3D(v.x * f, v.y * f, v.z * f); }

// The max-norm of the way from the point to the line through a and b.
float MaxNormToLine(const QLGeoPoint3D& p, const QLGeoPoint3D& a, const QLGeoPoint3D& b) {
    const QLGeoVector3D line = Difference(a, b);
    const QLGeoVector3D toPoint = Difference(a, p);
    // The product of two vectors is their dot product, so this is the squared length of the way
    // from a to b. When the two points coincide t stays 0, which avoids a division by zero and
    // measures the way to a itself.
    const float length2 = line * line;
    const float t = length2 > 0.0f ? (toPoint * line) / length2 : 0.0f;
    // As t is not held between 0 and 1, the line runs on endlessly past a and b.
    // CheckForBulletVictim therefore bounds its candidates with a box of its own.
    return (toPoint - Scaled(line, t)).MaxNorm();
}

// Postures 2, 3, 5, 7 and 10 show little of the body.
bool IsHardToHit(uint32_t posture) {
    return posture == KRpostureLying || posture == KRpostureInBarrel || posture == KRpostureCrouching ||
           posture == KRpostureHeldPose || posture == KRpostureKneeling;
}

// Null passes through, so callers can ask for the interface first and test one pointer afterwards.
const KRFirearmInterface* Of(const KRFirearm* firearm) {
    return firearm != nullptr ? KRFirearmInterfaceOf(firearm) : nullptr;
}
// No firearm counts as 0 bullets, so the loops over bullets simply do not run.
uint16_t BulletsOf(const KRFirearm* firearm) {
    const KRFirearmInterface* f = Of(firearm);
    return f != nullptr ? f->GetBulletsPerShot() : 0;
}
// No firearm counts as range 0, which the shooting methods read as no chance to hit.
int32_t RangeOf(const KRFirearm* firearm) {
    const KRFirearmInterface* f = Of(firearm);
    return f != nullptr ? f->GetRange() : 0;
}

bool IsNight() { return KREngine::mpEngine != nullptr && KREngine::mpEngine->mbNight != 0; }

// The villain's side of its own shot; none for another shooter.
KRElementActorNPCInterface* VillainShooter(KRElementActorHuman* shooter) {
    if ((shooter->mulType & 0x1F) != KRelementTypeVillain) return nullptr;
    return KRElementActorNPCInterfaceOf(KRElementActorNPCOf(shooter));
}

// Told by the engine's flag for alternate body points, not by a level number.
bool IsLevel25() { return KREngine::mpEngine != nullptr && KREngine::mpEngine->mbAlternateBodyPoints != 0; }

// A draw in [-1, 1) for the scatter.
float ScatterDraw() { return static_cast<float>(vardrand() & 255) / 128.0f - 1.0f; }

// The hit-chance knots: distance percentage, then skill 0 easy and hard,
// skill 100 easy and hard. The last row closes the last band.
struct Knot {
    int d;
    int low[2];
    int high[2];
};
// The rows must stay sorted by rising distance, since the band search walks up them and stops at
// the first knot beyond d.
constexpr Knot kKnots[] = {
    {0, {100, 100}, {100, 100}}, {12, {95, 90}, {100, 100}}, {25, {90, 80}, {100, 100}},
    {37, {70, 50}, {100, 100}},  {50, {40, 20}, {100, 100}}, {62, {20, 10}, {100, 90}},
    {75, {10, 5}, {100, 80}},    {87, {0, 0}, {90, 50}},     {100, {0, 0}, {0, 0}},
};
// One less than the number of rows: the calculation reads row band + 1, so a larger value would
// run off the table.
constexpr int kBands = 8;

}  // namespace

// --- hit chance --------------------------------------------------------------------

uint8_t KRElementActorHuman::GetHitProbability(float relativeDistance, bool hard, bool special) {
    // A sniper's certain hit returns before the table is used and leaves mubHitProbability as it
    // was.
    if (IsSnipering(special)) return 100;
    float x = relativeDistance;
    // Darkness doubles the share of the range: a target at 30 percent of it is judged as if at 60.
    if (IsNight()) x *= 2.0f;
    // A share of the range that is no number counts as beyond it.
    const int d = x >= 0.0f && x < 1.0f ? static_cast<int>(100.0f * x) : (x < 0.0f ? 0 : 100);

    // Example for skill 50, easy, d = 30: the band from 25 to 37 gives i = 5, p = 95 and q = 85.
    // The chance is 95 - 50 * 0.083333, about 90.8, cut to 90.
    int band = 0;
    while (band + 1 < kBands && kKnots[band + 1].d <= d) ++band;
    int i = d - kKnots[band].d;
    // Bands are 12 or 13 wide, and i reaches 13 at d = 100 alone. Held to 12, it brings the chance
    // down to the last knot's 0 rather than past it.
    if (i == 13) i = 12;

    const float s = static_cast<float>(special ? GetSpecialShootingSkill() : GetShootingSkill()) / 100.0f;
    const int column = hard ? 1 : 0;
    // Blends the knot's two skill ends and cuts to a whole number before the blend over distance,
    // so both roundings shape the result.
    auto at = [&](const Knot& knot) {
        const float a = static_cast<float>(knot.low[column]);
        const float b = static_cast<float>(knot.high[column]);
        return static_cast<int>(a + (b - a) * s);
    };
    const int p = at(kKnots[band]);
    const int q = at(kKnots[band + 1]);
    // Not exactly a twelfth: at i = 12 a falling band meets its next knot.
    const auto chance = static_cast<int>(static_cast<float>(p) + static_cast<float>(i * (q - p)) * 0.083333f);
    // The chance is kept in the field as well as returned, and a negative one is raised to 0
    // before the cast, which would otherwise wrap it to a large value.
    mubHitProbability = static_cast<uint8_t>(chance < 0 ? 0 : chance);
    return mubHitProbability;
}

// --- trigger pulls -----------------------------------------------------------------

void KRElementActorHuman::GiveAwayShadowZone() {
    // The zone is switched off in the grid and then forgotten by the shooter, so later shots
    // return here until he is given a zone again. Without a grid he still loses his own claim to
    // it.
    if (mulShadowZone == kNoShadowZone) return;
    if (KRFastFindGrid* grid = GetGrid()) grid->DisableShadowZone(mulShadowZone, 5);
    SetShadowZone(kNoShadowZone);
}

// Called on the shooter: the element carries the victim, the damage, and the shooter with his map
// point. The damage is not applied here but left to the launched element.
void KRElementActorHuman::LaunchBulletHit(KRElement* victim, uint16_t damage) {
    // With a manager the element is handed over and not touched again; without one nobody would
    // take it, so it is deleted here.
    auto* element = new KRSequenceElement;
    element->AsPhysicsOperation(0, KRcommandBullet, victim, GetMapPoint(), this, damage, 0, 0, 0);
    if (KRSequenceManager* manager = KRSequenceManager::Of(*this))
        manager->LaunchSequenceElement(element);
    else
        delete element;
}

// Returns whether the shot could hit, not whether a bullet did. Range, dispersion and damage come
// from the firearm passed in, while the number of bullets comes from mpFirearm.
bool KRElementActorHuman::Shoot(KRElement* target, const KRFirearm* firearm, bool special) {
    if (target == nullptr) return false;
    // Done before the target is looked at more closely, so a shot at a thing or out of range gives
    // the shooter away too. A null target does not.
    GiveAwayShadowZone();
    QLGeoPoint3D from;
    ComputeFirearmPoint(from);
    KRElementActorHuman* human = AsHuman(target);
    if (human == nullptr) return ShootAtThing(target, firearm, special);

    QLGeoPoint3D centre, head, feet;
    human->ComputeDetectionPoints(centre, head, feet);
    // Chooses the hard column of the hit table; partial cover below sets the same flag.
    bool hard = IsHardToHit(human->GetPosture());
    const float distance = IsometricDistance(from, centre);
    const float range = static_cast<float>(RangeOf(firearm));
    const KRFirearmInterface* gun = Of(firearm);

    KRElementActorNPCInterface* villain = VillainShooter(this);
    if (gun != nullptr && gun->GetDispersion() > 0) {
        // Scatter bullets find their own victims. A villain learns whether
        // his target was in reach with its head in line, and cheers once
        // when any bullet struck; nobody else learns anything.
        bool struck = false;
        for (uint16_t i = 0; i < BulletsOf(mpFirearm); ++i)
            if (ShootSingleBullet(centre, firearm, special, false)) struck = true;
        if (villain == nullptr) return false;
        KRFastFindGrid* grid = GetGrid();
        // The range must exceed the distance, so a target exactly at the range does not count.
        // This test only informs the villain and has no influence on the bullets already fired.
        const bool clear = range > distance && (grid == nullptr || grid->IsReachable(from, head, false));
        villain->SetClearShot(clear);
        if (struck) villain->CheerHit();
        return clear;
    }

    // A sniping NPC is let past the range test here, but cover, darkness and his view can still
    // rule the shot out.
    bool canHit = range > distance || (IsNPCType(mulType) && IsSnipering(true));
    if (canHit) {
        KRFastFindGrid* grid = GetGrid();
        if (grid != nullptr && !grid->IsReachable(from, head, false)) {
            // Partly covered.
            hard = true;
            QLGeoPoint3D impact;
            KRSightObstacle* obstacle = nullptr;
            // The head is already known to be covered. With the centre in line the shot stays
            // possible but hard; it is ruled out when the centre and the feet are blocked as well.
            if (!grid->IsReachable(from, centre, false) && !grid->IsReachableImpact(from, feet, impact, obstacle, 1))
                canHit = false;
        }
    }
    // At night only half the view reaches, but for Pellam's rifle.
    if (IsNight() && !(mulType == KRelementTypePellam && special) &&
        distance > static_cast<float>(KRElementActorNPCInterface::GetStandardViewPolygonRadius() / 2))
        canHit = false;
    // A villain hits nothing beyond his view, and keeps what his shot told
    // him; in level 25 neither.
    if (villain != nullptr && !IsLevel25()) {
        if (distance > static_cast<float>(villain->GetViewDistance())) canHit = false;
        villain->SetClearShot(canHit);
    }

    // Damage is measured between the two sprites' positions, not from the muzzle to the body's
    // centre as the hit chance is, so the two distances can differ.
    const uint32_t damageDistance = static_cast<uint32_t>(
        IsometricDistance(At(mpSprite->mPosition3D), At(target->mpSprite->mPosition3D)));
    // Gathers the damage of all bullets that hit, so that the target receives one blow per trigger
    // pull.
    uint16_t damage = 0;
    // The count is read anew before each bullet.
    for (uint16_t i = 0; i < BulletsOf(mpFirearm); ++i) {
        // A range of 0 gives no chance: strays only.
        bool hit = false;
        // The range test also guards the division below.
        if (canHit && range > 0.0f) {
            // n is below 100, so a chance of 100 cannot miss.
            const int n = vardrand() % 100;
            hit = n < GetHitProbability(distance / range, hard, special);
        }
        if (!hit) {
            // The gun has no dispersion on this path, so the stray looks for no victim and at most
            // leaves its mark where it lands. Its result does not matter here.
            ShootSingleBullet(centre, firearm, special, false);
            continue;
        }
        if (villain != nullptr) villain->CheerHit();
        // The sniper's damage is set, not added: several hits in one pull still do it once.
        if (IsSnipering(special))
            damage = KRElementActorHuman::kSniperDamage;
        else if (gun != nullptr)
            damage = static_cast<uint16_t>(damage + gun->CalculateRandomBulletDamage(
                                                        static_cast<uint32_t>(RangeOf(firearm)), damageDistance));
    }
    if (damage != 0) LaunchBulletHit(target, damage);
    return canHit;
}

// Things get the same draw per bullet as people, but with the easy column and without damage. The
// result tells whether the line was free; the range does not enter into it.
bool KRElementActorHuman::ShootAtThing(KRElement* target, const KRFirearm* firearm, bool special) {
    const bool scriptTarget = (target->mulType & 0xF) == KRelementTypeTarget;
    QLGeoPoint3D from;
    ComputeFirearmPoint(from);
    QLGeoPoint3D aim = At(target->mpSprite->mPosition3D);
    // Other things are aimed at 3 units above their position, a script target at its position
    // itself.
    if (!scriptTarget) aim.z += 3.0f;
    KRFastFindGrid* grid = GetGrid();
    const float distance = IsometricDistance(from, aim);
    bool reachable = grid == nullptr || grid->IsReachable(from, aim, false);
    if (scriptTarget && IsNight() && !(mulType == KRelementTypePellam && special) &&
        distance > static_cast<float>(KRElementActorNPCInterface::GetStandardViewPolygonRadius() / 2))
        reachable = false;

    const float range = static_cast<float>(RangeOf(firearm));
    bool anyHit = false;
    for (uint16_t i = 0; i < BulletsOf(mpFirearm); ++i) {
        bool hit = false;
        if (reachable && range > 0.0f) {
            const int n = vardrand() % 100;
            hit = n < GetHitProbability(distance / range, false, special);
        }
        if (hit)
            anyHit = true;
        else
            ShootSingleBullet(aim, firearm, special, false);
    }
    if (anyHit) {
        bool reacts = scriptTarget;
        if (!reacts)
            if (const KRElementObjectInterface* object = KRElementObjectInterfaceOf(target)) {
                const uint16_t type = object->GetObjectType();
                reacts = type == 5 || type == 7 || type == 10;
            }
        // A hit with damage 0 is still launched, as the blow itself is what the thing reacts to.
        // However many bullets hit, it is sent once.
        if (reacts) LaunchBulletHit(target, 0);
    }
    return reachable;
}

// Nothing is decided by hit chance here: all bullets fly at the point itself, with no overshoot.
// True means that a scatter bullet struck someone or that the firearm is a blank one.
bool KRElementActorHuman::Shoot(const QLGeoPoint3D& point, const KRFirearm* firearm, bool special) {
    GiveAwayShadowZone();
    bool struck = false;
    for (uint16_t i = 0; i < BulletsOf(firearm); ++i)
        if (ShootSingleBullet(point, firearm, special, true)) struck = true;
    return struck;
}

// --- one bullet --------------------------------------------------------------------

bool KRElementActorHuman::ShootSingleBullet(const QLGeoPoint3D& aim, const KRFirearm* firearm, bool special,
                                            bool exact) {
    const KRFirearmInterface* gun = Of(firearm);
    if (gun == nullptr) return false;
    // A blank firearm shows nothing.
    if (gun->LeavesShotTrail()) return true;
    QLGeoPoint3D from;
    ComputeFirearmPoint(from);
    QLGeoVector3D v = Difference(from, aim);
    const float h = IsometricLength(v);
    // Aimed at the muzzle itself: no way to fly, no trace.
    if (!(h > 0.0f)) return false;
    // With h = 200 the way is stretched by 250 / 200 = 1.25. h itself keeps the distance to the
    // aim, which the scatter and the range test below go by.
    if (!exact) v = Scaled(v, (kStrayOvershoot + h) / h);

    const bool scatter = gun->GetDispersion() > 0;
    float horizontal = 0.0f;
    float vertical = 0.0f;
    if (scatter) {
        // The cut to a whole number matters: dispersion 100 at h = 310 gives 15, but dispersion 10
        // at h = 100 gives 0.5, cut to 0, and the bullet flies straight.
        const auto s = static_cast<uint16_t>(static_cast<float>(gun->GetDispersion()) * h * 0.0005f);
        horizontal = vertical = s;
    } else {
        const KRWeaponCatalogInterface* catalog = KRWeaponCatalogInterface::mpWeaponCatalog;
        // The catalogue's special firearm -2 keeps both spreads at 0 and so shoots exactly where
        // it is aimed.
        const bool rifle = catalog != nullptr && catalog->QuickGetSpecialFirearm(-2) == firearm;
        if (!rifle) {
            // Skill 60 at h = 200 leaves f = 0.4, a spread of up to 24 sideways and 12 in height;
            // skill 100 leaves none.
            const float skill = special ? GetSpecialShootingSkill() : GetShootingSkill();
            const float f = (100.0f - skill) * 0.01f;
            horizontal = 0.3f * h * f;
            vertical = 0.15f * h * f;
        }
    }
    // Three separate draws are taken even when the spread is 0, so the number of random values
    // used per bullet stays the same.
    v.x += ScatterDraw() * horizontal;
    v.y += ScatterDraw() * horizontal;
    v.z += ScatterDraw() * vertical;

    const auto range = static_cast<float>(gun->GetRange());
    // Beyond its range the bullet is cut short: h = 400 with range 300 keeps three quarters of the
    // way. It then falls as a spent one, even when aimed at an exact point.
    if (h > range) {
        v = Scaled(v, range / h);
        exact = false;
    }

    KRFastFindGrid* grid = GetGrid();
    QLGeoPoint3D impact;
    KRSightObstacle* obstacle = nullptr;
    if (scatter) {
        QLGeoPoint3D end = Moved(from, v);
        // The way is cut at the first obstacle before victims are sought, so nobody behind a wall
        // is struck.
        if (grid != nullptr && !grid->IsReachableImpact(from, end, impact, obstacle, 1)) end = impact;
        if (KRElementActorHuman* victim = CheckForBulletVictim(from, end)) {
            const auto distance = static_cast<uint32_t>(
                IsometricDistance(At(mpSprite->mPosition3D), At(victim->mpSprite->mPosition3D)));
            const uint16_t damage = gun->CalculateRandomBulletDamage(static_cast<uint32_t>(gun->GetRange()), distance);
            if (damage != 0) LaunchBulletHit(victim, damage);
            // A bullet that found a body leaves no mark, and it counts as a strike even if its
            // damage came to 0.
            return true;
        }
    }

    QLGeoPoint3D end;
    if (exact) {
        // Carried a tenth further than the aim so that a surface at the point lies on the way and
        // stops the bullet, instead of the way ending just before it.
        end = Moved(from, Scaled(v, 1.1f));
    } else {
        // The spent bullet drops to the ground; one that would land far
        // from where it dropped leaves no trace.
        const QLGeoPoint3D drop = Moved(from, v);
        end = QLGeoPoint3D(drop.x, drop.y, -1.0f);
        if (grid != nullptr && !grid->IsReachableImpactFall(drop, -1.0f, impact, obstacle)) end = impact;
        const QLGeoVector3D fall = Difference(drop, end);
        // 2500 is the square of 50, the furthest a drop may lie from its landing point.
        if (fall * fall > 2500.0f) return false;
    }
    QLGeoPoint3D hitPoint = end;
    // The flight is tested once more from the muzzle to the landing point, so a wall in between
    // takes the mark.
    if (grid != nullptr && !grid->IsReachableImpact(from, end, impact, obstacle, 1)) hitPoint = impact;
    if (KRTitbitsInterface* titbits = KRTitbitsInterface::mpTitbitsInterface)
        titbits->AddTitbit(hitPoint, 0, KRtitbitImpact, nullptr, 0, nullptr, false, 0);
    // Animals are alerted where the bullet lands, so a blank, a traceless shot or one that struck
    // a body does not reach this.
    if (KREngine::mpEngine != nullptr) KREngine::mpEngine->ApplyAnimalAlert(hitPoint, 20);
    return false;
}

KRElementActorHuman* KRElementActorHuman::CheckForBulletVictim(const QLGeoPoint3D& start, const QLGeoPoint3D& end) {
    // The box reaches 10 units past both ends of the flight. It keeps out bodies that lie near the
    // endless line but before the muzzle or beyond the impact.
    const float minX = std::fmin(start.x, end.x) - 10.0f;
    const float maxX = std::fmax(start.x, end.x) + 10.0f;
    const float minY = std::fmin(start.y, end.y) - 10.0f;
    const float maxY = std::fmax(start.y, end.y) + 10.0f;
    // A character's bullets strike anyone, and so do a berserking NPC's;
    // other shooters' only the characters.
    bool anyone = IsPCType(mulType);
    if (!anyone && IsNPCType(mulType)) {
        const KRElementActorNPCInterface* ai = KRElementActorNPCInterfaceOf(KRElementActorNPCOf(this));
        anyone = ai != nullptr && ai->GetAIState() == 11;
    }
    // Five of the eight values scan the list from its end. The direction settles ties, since the
    // first of two equally near bodies is kept.
    const bool backwards = (vardrand() & 7) < 5;
    if (KREngine::mpEngine == nullptr) return nullptr;
    const QLArray<KRElement*>& elements = KREngine::mpEngine->marrayElements;
    const int count = elements.Count();

    KRElementActorHuman* winner = nullptr;
    float best = 65432.0f;
    for (int k = 0; k < count; ++k) {
        KRElementActorHuman* candidate = AsHuman(elements[backwards ? count - 1 - k : k]);
        if (candidate == nullptr || candidate == this || candidate->mbInPlay == 0) continue;
        const KRSector* sector = candidate->mpSprite->mpSector;
        // People inside buildings cannot be struck from the street.
        if (sector != nullptr && (sector->mulType & KRsectorTypeBuilding) != 0) continue;
        if (!anyone && !IsPCType(candidate->mulType)) continue;
        QLGeoPoint3D centre, head, feet;
        candidate->ComputeDetectionPoints(centre, head, feet);
        if (centre.x < minX || centre.x > maxX || centre.y < minY || centre.y > maxY) continue;
        // One of the three body points within 10 units of the line is enough.
        if (MaxNormToLine(centre, start, end) > 10.0f && MaxNormToLine(head, start, end) > 10.0f &&
            MaxNormToLine(feet, start, end) > 10.0f)
            continue;
        // Nearness to the muzzle uses the plain max-norm, without the stretched y.
        const float distance = Difference(start, centre).MaxNorm();
        if (distance < best) {
            best = distance;
            winner = candidate;
        }
    }
    return winner;
}

// --- queries -----------------------------------------------------------------------

uint16_t KRElementActorHuman::CalculateRandomColtDamage(KRElement* target, const KRFirearm* firearm) {
    const KRFirearmInterface* gun = Of(firearm);
    if (gun == nullptr || target == nullptr) return 0;
    // Measured between the sprites, as Shoot does for its damage.
    const auto distance =
        static_cast<uint32_t>(IsometricDistance(At(mpSprite->mPosition3D), At(target->mpSprite->mPosition3D)));
    return gun->CalculateRandomBulletDamage(static_cast<uint32_t>(gun->GetRange()), distance);
}

// Asks about reach and line of fire alone: night, view distance and skill do not count, so a yes
// here is no promise that Shoot can hit.
bool KRElementActorHuman::CanShoot(KRElement* target, float range) {
    if (target == nullptr) return false;
    QLGeoPoint3D from;
    ComputeFirearmPoint(from);
    KRFastFindGrid* grid = GetGrid();
    auto reaches = [&](const QLGeoPoint3D& to) { return grid == nullptr || grid->IsReachable(from, to, false); };
    auto inRange = [&](const QLGeoPoint3D& to) {
        const float d = IsometricDistance(from, to);
        // Squares are compared, and a distance equal to the range passes, unlike in Shoot.
        return !(range * range < d * d);
    };
    if (KRElementActorHuman* human = AsHuman(target)) {
        QLGeoPoint3D centre, head, feet;
        human->ComputeDetectionPoints(centre, head, feet);
        // The range is judged by the head alone, while one free line to head, centre or feet is
        // enough after that.
        if (!inRange(head)) return false;
        return reaches(head) || reaches(centre) || reaches(feet);
    }
    const uint32_t type = target->mulType;
    if ((type & 3) != 1 && (type & 0xF) != KRelementTypeTarget) return false;
    QLGeoPoint3D aim = At(target->mpSprite->mPosition3D);
    // Raised by 1 unit above the thing's position, for the distance as well as for the line of
    // fire.
    aim.z += 1.0f;
    return inRange(aim) && reaches(aim);
}

bool KRElementActorHuman::CanShoot(const QLGeoPoint3D& point, float range) {
    QLGeoPoint3D from;
    ComputeFirearmPoint(from);
    const float d = IsometricDistance(from, point);
    // The range is measured to the full point, not to the shortened one used for the line of fire.
    if (range * range < d * d) return false;
    KRFastFindGrid* grid = GetGrid();
    if (grid == nullptr) return true;
    // Tested to just short of the point, which may lie on a wall.
    const QLGeoPoint3D shortOf = Moved(point, Scaled(Difference(from, point), -0.01f));
    return grid->IsReachable(from, shortOf, false);
}

int16_t KRElementActorHuman::GetFirearmRange() const {
    // A shooter at a Gatling gun has that gun's range whatever he carries; without a catalogue it
    // is 0.
    if (mpGattling != nullptr) {
        const KRWeaponCatalogInterface* catalog = KRWeaponCatalogInterface::mpWeaponCatalog;
        KRFirearm* gun = catalog != nullptr ? catalog->GetFirearmFromCatalog(static_cast<uint32_t>(kGatlingFirearm))
                                            : nullptr;
        return static_cast<int16_t>(RangeOf(gun));
    }
    return static_cast<int16_t>(RangeOf(mpFirearm));
}
