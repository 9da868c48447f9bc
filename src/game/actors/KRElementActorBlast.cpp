// The actors' area effects: blasts, the delayed knock-out wave, Quintaro's
// whirl, a flying body knocking people over and a stone at head height.
// Each walks the engine's NPCs, then its playable characters, and sends
// the victims sequence elements (or sets their alert); the victims' own
// classes carry them out.
#include <cmath>

#include "game/KRheroRemark.h"
#include "game/actors/KRElementActor.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/actors/KRProjectileInterface.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/level/KRElementActorNPCInterface.h"
#include "game/level/KRElementActorPCInterface.h"
#include "game/level/KRElementObjectInterface.h"
#include "game/level/KREngine.h"
#include "game/spatial/KRElementInterface.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRSectorMaterial.h"
#include "game/sprite/KRSprite.h"

namespace {
// Postures a whirl reaches: 0, 1, 4, 7, 10, 11, 12, 13.
constexpr uint32_t kWhirlPostures = 0x3C93;
// A map y counts 1 / sin 35 degrees as much as an x.
constexpr float kFlatten = 1.7434468f;

// Left squared so that callers compare it with a squared radius and take a root only for those
// actually reached.
float SquaredDistance(const QLGeoVector3D& a, const QLGeoVector3D& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// An actor whose sprite has no sector counts as outdoors. The building flag is one bit among
// others in mulType, hence the mask and not an equality.
bool InBuildingSector(const KRElementActor* actor) {
    const KRSector* sector = actor->mpSprite->mpSector;
    return sector != nullptr && (sector->mulType & KRsectorTypeBuilding) != 0;
}

// A playable character inside a building is spared; an NPC there is out of
// play and stands in the building's sector.
bool IsSpared(const KRElementActor* actor) {
    // A playable character is judged by the building he has entered, not by his sprite's sector.
    // One that is not a human has no such field and is never spared.
    if (KRElement::IsPCType(actor->mulType)) {
        const auto* human = dynamic_cast<const KRElementActorHuman*>(actor);
        return human != nullptr && human->mpBuilding != nullptr;
    }
    return !actor->mbInPlay || InBuildingSector(actor);
}

// Takes ownership of the element: it goes to the manager, or is deleted here when there is none.
// Callers must not touch it afterwards.
void Launch(KRSequenceElement* element) {
    if (KRSequenceManager* manager = KRSequenceManager::mpInstance)
        manager->LaunchSequenceElement(element);
    else
        delete element;
}

void SendShot(KRElement* object) {
    auto* element = new KRSequenceElement;
    element->AsQuickSequence(0, KRcommandBullet, object, 0, false, KRSequenceElement::kNoAnimation, false);
    Launch(element);
}
}  // namespace

// Appends to the caller's list, which is a separate copy of the pointers, so the loops that launch
// sequences do not walk the engine's own lists. NPCs come first, null entries are dropped, and
// without an engine the list stays as it was.
void KRElementActor::CollectVictims(QLList<KRElementActor*>& victims) {
    const KREngine* engine = KREngine::mpEngine;
    if (engine == nullptr) return;
    for (KRElementActorNPC* npc : engine->mlistNPC)
        if (KRElementActor* actor = KRElementActorOf(npc)) victims.InsertLast(actor);
    for (KRElementActorPC* character : engine->mlistPC)
        if (KRElement* element = KRElementOf(character))
            if (KRElementActor* actor = element->AsActor()) victims.InsertLast(actor);
}

// Hits each unspared actor inside the sphere with a blast element, alerts the animals, then passes
// the blast on to Tobin's snake and keg. A source without an element does nothing at all.
void KRElementActor::Explosion(KRElementObject* source, uint16_t power, uint16_t power2, uint16_t radius) {
    KRElementInterface* sourceInterface = KRElementInterfaceOf(source);
    KRElement* exploding = sourceInterface != nullptr ? sourceInterface->GetElement() : nullptr;
    if (exploding == nullptr) return;
    // Taken by value, so the centre stays put even if the exploding object moves while the effects
    // are sent out.
    const QLGeoVector3D centre = exploding->mpSprite->mPosition3D;
    // Both factors are made float before multiplying, as 65535 * 65535 would overflow a 32-bit
    // int.
    const float limit = static_cast<float>(radius) * static_cast<float>(radius);
    QLList<KRElementActor*> victims;
    CollectVictims(victims);
    for (KRElementActor* victim : victims) {
        if (IsSpared(victim)) continue;
        const float d2 = SquaredDistance(victim->mpSprite->mPosition3D, centre);
        // The edge itself is outside. With radius 100 the limit is 10000: a squared distance of
        // 10000 is skipped, while 9999 is hit and reported as distance 99. Radius 0 therefore
        // reaches nobody.
        if (!(d2 < limit)) continue;
        auto* element = new KRSequenceElement;
        // The blast element carries the centre, both powers, the radius and the victim's own
        // distance cut to a whole number. That distance cannot exceed the radius, so it fits 16
        // bits.
        element->AsPhysicsOperation(1, KRcommandBlast, victim, QLGeoPoint2D(centre.x, centre.y), exploding, power,
                                    power2, radius, static_cast<uint16_t>(std::sqrt(d2)));
        Launch(element);
    }
    KREngine* engine = KREngine::mpEngine;
    engine->ApplyAnimalAlert(QLGeoPoint3D(centre.x, centre.y, centre.z), radius);
    // Tobin's snake and his armed keg go off in turn, wherever he keeps them.
    KRElementActorPCInterface* tobin = KRElementActorPCInterfaceOf(engine->mpTobin);
    if (tobin == nullptr) return;
    auto within = [&](const KRElement* element) {
        return element != nullptr && SquaredDistance(element->mpSprite->mPosition3D, centre) < limit;
    };
    // The snake needs only to be within reach, while the keg must also be armed. Both use the same
    // centre and strict limit as the victims.
    KRElement* snake = tobin->GetSkillObject(KRskillItemSnake);
    if (within(snake)) SendShot(snake);
    KRElement* keg = tobin->GetSkillObject(KRskillItemTNT);
    const KRElementObjectInterface* kegObject = KRElementObjectInterfaceOf(keg);
    if (kegObject != nullptr && kegObject->IsArmed() && within(keg)) SendShot(keg);
}

// Sends no sequence elements: it writes a delay and a strength into each actor reached, the delay
// growing with distance so that the wave travels outwards.
void KRElementActor::ABCAlert(const QLGeoPoint3D& centre, uint16_t radius, uint16_t base, float factor) {
    KREngine* engine = KREngine::mpEngine;
    if (engine == nullptr) return;
    // A wave of no size reaches nobody (and must not divide by zero).
    if (radius != 0) {
        const QLGeoVector3D at(centre.x, centre.y, centre.z);
        // Computed in 64 bits, since a radius above 46340 squared no longer fits a signed 32-bit
        // int.
        const uint64_t limit = static_cast<uint64_t>(radius) * radius;
        QLList<KRElementActor*> victims;
        CollectVictims(victims);
        for (KRElementActor* victim : victims) {
            // Stricter than IsSpared for playable characters: they too must be in play, and the
            // sector is what counts for them here.
            if (!victim->mbInPlay || InBuildingSector(victim)) continue;
            const float exact = SquaredDistance(victim->mpSprite->mPosition3D, at);
            // Tested in float first so that the conversion to 32 bits stays in range. The
            // whole-number test below then settles cases where the float limit was rounded, which
            // keeps radius - d from going negative.
            if (!(exact < static_cast<float>(limit))) continue;
            const auto sq = static_cast<uint32_t>(exact);
            if (sq >= limit) continue;
            const auto d = static_cast<uint16_t>(std::sqrt(static_cast<float>(sq)));
            // With radius 200, base 10 and factor 0.5, a victim at distance 50 gets delay 50 * 0.5
            // + 10 = 35 and strength 150 / 200 * 300 = 225.
            const auto delay = static_cast<uint16_t>(static_cast<float>(d) * factor + static_cast<float>(base));
            const auto strength = static_cast<uint16_t>(static_cast<float>(radius - d) / radius * 300.0f);
            // Zero stands for no alert pending, and otherwise the earlier one wins: a pending 20
            // survives a new 35. The strength is taken from the latest wave in either case.
            if (victim->muwAlertDelay == 0 || victim->muwAlertDelay > delay) victim->muwAlertDelay = delay;
            victim->muwAlertStrength = strength;
        }
    }
    // Outside the radius test, so the animals are told even of a wave of size 0.
    engine->ApplyAnimalAlert(centre, radius);
}

// Each victim in the circle gets his own sequence, a wait followed by a hit. The wait depends on
// his bearing, so that the blows go round with the whirl.
void KRElementActor::WhirlingQuintaroIsBack(KRElementActor* whirler, uint16_t radius, uint16_t value1,
                                            uint16_t value2) {
    if (whirler == nullptr) return;
    const KRSprite& sprite = *whirler->mpSprite;
    const QLGeoPoint2D centre(sprite.mPosition3D.x, sprite.mPosition3D.y);
    // Directions run from 0 to 15 and wrap, so the mask keeps them in range. The NPC Quintaro
    // starts from the opposite side, 8 steps on: 10 becomes 2.
    uint16_t facing = sprite.muwDirection & 15;
    if (whirler->IsQuintaroNPC()) facing = (facing + 8) & 15;
    const float r = radius;
    QLList<KRElementActor*> victims;
    CollectVictims(victims);
    bool found = false;
    for (KRElementActor* victim : victims) {
        const KRSprite& body = *victim->mpSprite;
        // Neither form of Quintaro can be hit, which also keeps such a whirler out of his own
        // circle. Others must be in play, unspared and on his level.
        if (victim->mulType == KRelementTypeQuintaro || !victim->mbInPlay || IsSpared(victim) ||
            victim->IsQuintaroNPC() || body.muwLevel != sprite.muwLevel)
            continue;
        const QLGeoVector2D v(body.mPosition3D.x - centre.x, body.mPosition3D.y - centre.y);
        if (!(std::fabs(v.x) < r && std::fabs(v.y) < r && v.x * v.x + v.y * v.y < r * r)) continue;
        // The bound comes first because shifting a 32-bit value by 32 or more is undefined.
        // Posture 4 finds its bit set, posture 5 does not.
        if (body.mulPosture > 13 || ((kWhirlPostures >> body.mulPosture) & 1) == 0) continue;
        // The victim's bearing from the whirler, used both for the wait and as the direction of
        // the hit.
        const auto s = static_cast<uint16_t>(v.GetSector0to15(1.0f));
        victim->Stop(8, false);
        auto* sequence = new KRSequence;
        auto* wait = new KRSequenceElement;
        // Waits run from 9 to 16. Facing 2 with a victim in sector 14 gives (2 - 14) & 15 = 4, so
        // 9 + 2 = 11; a victim in sector 3 gives 15, so 16.
        wait->AsQuickSequence(1, KRcommandWait, nullptr, 9u + (((facing - s) & 15) / 2), false,
                              KRSequenceElement::kNoAnimation, false);
        wait->AppendToSequence(sequence);
        auto* hit = new KRSequenceElement;
        hit->AsInteraction(2, KRcommandHit, victim, whirler, value1, value2, s);
        hit->AppendToSequence(sequence);
        if (KRSequenceManager* manager = KRSequenceManager::mpInstance)
            manager->LaunchSequence(sequence);
        else
            delete sequence;
        found = true;
    }
    // He speaks once however many he hit, and only if he is a human.
    if (found)
        if (auto* human = dynamic_cast<KRElementActorHuman*>(whirler)) human->HeroSpeaking(KRheroRemarkExclaim, 0, 255);
}

// Called on the moving body itself. It hits actors within 15 units ahead of its last step, leaving
// out the one passed as spared.
void KRElementActor::ApplyDominoEffect(KRElement* spared) {
    const KRSprite& sprite = *mpSprite;
    const QLGeoVector2D motion(sprite.mPositionMap.x - sprite.mPreviousPositionMap.x,
                               sprite.mPositionMap.y - sprite.mPreviousPositionMap.y);
    // A body that has not moved has no direction, so nobody is ahead of it.
    if (motion.x == 0.0f && motion.y == 0.0f) return;
    QLList<KRElementActor*> victims;
    CollectVictims(victims);
    for (KRElementActor* victim : victims) {
        if (victim == spared) continue;
        const QLGeoVector2D v(victim->mpSprite->mPosition3D.x - sprite.mPosition3D.x,
                              victim->mpSprite->mPosition3D.y - sprite.mPosition3D.y);
        // Only those just ahead: the body itself (v zero) is not.
        if (!(std::fabs(v.x) < 15.0f && std::fabs(v.y) < 15.0f && v.x * v.x + v.y * v.y < 225.0f &&
              motion.x * v.x + motion.y * v.y > 0.0f))
            continue;
        auto* hit = new KRSequenceElement;
        // The bearing runs from the body to the victim, so he is struck away from it. Moving by
        // (4, 0) with a victim at (10, 5), the squared distance is 125 and the product 40: a hit.
        // At (-5, 0) the product is -20 and he is passed over.
        hit->AsInteraction(1, KRcommandHit, victim, this, 3, 20, static_cast<uint16_t>(v.GetSector0to15(1.0f)));
        // The body's own manager has precedence; Launch falls back on the global one.
        if (mpSequenceManager != nullptr)
            mpSequenceManager->LaunchSequenceElement(hit);
        else
            Launch(hit);
    }
}

void KRElementActor::CheckForProjectileVictims(KRProjectileInterface* projectile) {
    constexpr uint16_t kStone = 15;
    constexpr uint32_t kKnockOutStimulus = 17;
    KRElement* element = projectile != nullptr ? projectile->AsElement() : nullptr;
    const KRElementObjectInterface* object = KRElementObjectInterfaceOf(element);
    const KREngine* engine = KREngine::mpEngine;
    // Only objects of type 15 count, and only in a level that has a Quintaro.
    if (object == nullptr || object->GetObjectType() != kStone || engine == nullptr || engine->mpQuintaro == nullptr)
        return;
    const QLGeoVector3D& at = element->mpSprite->mPosition3D;
    for (KRElementActorNPC* npc : engine->mlistNPC) {
        KRElementActor* victim = KRElementActorOf(npc);
        if (victim == nullptr) continue;
        const uint32_t kind = victim->GetCurrentKind();
        if (kind == 32 || kind == 44 || kind == 211) continue;
        // The stone strikes at the head: the eyes of the current posture.
        const auto* human = dynamic_cast<const KRElementActorHuman*>(victim);
        if (human == nullptr) continue;
        QLGeoPoint3D eye;
        human->ComputeEyesPoint(eye, victim->GetPosture());
        // A box of 15 each way around the eyes, edges included, not a sphere. The loop goes on
        // after a hit, so one stone can strike several NPCs standing close together.
        if (std::fabs(eye.x - at.x) > 15.0f || std::fabs(eye.y - at.y) > 15.0f || std::fabs(eye.z - at.z) > 15.0f)
            continue;
        auto* hit = new KRSequenceElement;
        // No attacker is named, and the direction is that of the stone's flight.
        hit->AsInteraction(1, KRcommandHit, victim, nullptr, 30, 20, element->mpSprite->muwDirection & 15);
        Launch(hit);
        // The knock-out timer starts in its mind at once.
        if (auto* mind = dynamic_cast<KRElementActorNPCInterface*>(victim)) mind->ReceiveStimulus(kKnockOutStimulus);
    }
}

float KRElementActor::GetDistanceToBoundaryOfMaterialSector() {
    if (mpMaterialSector == nullptr) return 0.0f;
    const QLGeoPoint2D point = mpSprite->mPositionMap;
    // The distance is worked out again only when the actor has left the point of the last check.
    // Exact comparison works because the stored point is a plain copy. Without a material sector
    // the answer is 0 and the stored values stay untouched.
    if (point.x != mMaterialCheckPoint.x || point.y != mMaterialCheckPoint.y) {
        mMaterialCheckPoint = point;
        mfMaterialBoundaryDistance = mpMaterialSector->GetApproximativeDistanceToBoundary(point, kFlatten);
    }
    return mfMaterialBoundaryDistance;
}
