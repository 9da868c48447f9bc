// How the player uses an object: the pointer over it, the selected
// character's click (a walk to it and the use command, or their record as
// a quick action), and the commands the object itself takes (a shot or a
// knife, the snake's strike).
#include <cmath>

#include "engine/QLError.h"
#include "engine/QLListUnique.h"
#include "game/KRheroRemark.h"
#include "game/actors/KRElementActor.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/actors/KRsequenceState.h"
#include "game/level/KRElementActorNPCInterface.h"
#include "game/level/KRElementActorPCInterface.h"
#include "game/level/KREngine.h"
#include "game/level/KRpointer.h"
#include "game/level/KRrawInput.h"
#include "game/objects/KRClickSteps.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRElementProjectile.h"
#include "game/objects/KRPowderMark.h"
#include "game/sound/KRmaterial.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRSectorMaterial.h"
#include "game/spatial/KRSightObstacle.h"
#include "game/spatial/KRTitbitsInterface.h"
#include "game/sprite/KRSprite.h"

namespace {
const char* const kSource = "game/objects/KRElementObjectUse";
using namespace KRClickSteps;
constexpr uint16_t kUseIcon = 22;
constexpr uint16_t kBarrelIcon = 33;
constexpr uint32_t kWater = 5;

// The use command of each type and the animation whose action distance the
// walk keeps; none for the types that take no click.
struct Use {
    KRcommand command;
    uint32_t animation;
};
// The Gatling gun and the barrel are missing on purpose: MouseClicked handles them before it asks
// here. For the remaining types without an entry, KRcommandNone makes the click do nothing.
Use UseOf(uint16_t type) {
    switch (type) {
        case KRElementObject::kTypeBottle: return {KRcommandPickUpObject, 87};
        case KRElementObject::kTypeWatch: return {KRcommandTakeWatch, 38};
        case KRElementObject::kTypeScarecrow: return {KRcommandTakeScarecrow, 52};
        case KRElementObject::kTypeCard: return {KRcommandPickUpCard, 41};
        case KRElementObject::kTypeKeg: return {KRcommandTakeTNT, 63};
        case KRElementObject::kTypeSnake: return {KRcommandTakeSnake, 61};
        case KRElementObject::kTypeKnife: return {KRcommandPickUpKnife, 40};
        case KRElementObject::kTypeTether: return {KRcommandTakeObject, 40};
        case KRElementObject::kTypeStone: return {KRcommandPickUpStone, 87};
        case KRElementObject::kTypeFlaskSupply: return {KRcommandPickUpFlask, 41};
        case KRElementObject::kTypeDynamiteSupply: return {KRcommandTakeDynamite, 61};
        case KRElementObject::kTypeLuminaSupply: return {KRcommandPickUpLumina, 39};
        case KRElementObject::kTypeHealingSupply: return {KRcommandPickUpHealing, 41};
        case KRElementObject::kTypePeanutSupply: return {KRcommandPickUpPeanuts, 39};
        case KRElementObject::kTypeCartridgeSupply: return {KRcommandPickUpCartridges, 41};
        case KRElementObject::kTypeBottleSupply: return {KRcommandPickUpBottle, 87};
        default: return {KRcommandNone, 0};
    }
}

// The sectors of a type in the block under a point; none off the map.
void SectorsAt(const KRFastFindGrid* grid, const QLGeoPoint2D& point, uint16_t layer, uint32_t type,
               QLListUnique<KRSector*>& sectors) {
    int32_t x = 0, y = 0;
    if (grid == nullptr || !grid->BlockOfPoint(point, x, y)) return;
    grid->GetSectors(sectors, grid->BlockNumber(layer, x, y), type);
}

bool InSector(const KRSector* sector, const QLGeoPoint2D& point) {
    return sector->mBoundingBox.IsInside_p(point) && sector->IsInside_p(point);
}

void Launch(KRElement& by, KRSequence* sequence) {
    // The sequence changes hands here: without a manager it is deleted at once. Callers must
    // therefore not touch it after this call.
    if (KRSequenceManager* manager = KRSequenceManager::Of(by))
        manager->LaunchSequence(sequence);
    else
        delete sequence;
}

// The action point of an animation's row for a direction; (0, 0) when the
// profile lacks the row, whose index the sprite would not check.
QLGeoPoint2D ActionPoint(const KRSprite& sprite, uint32_t animation, uint16_t direction) {
    // The animation number indexes the row table, so it is checked against both the fixed limit
    // and the size of the profile's own table.
    if (animation >= KRSprite::kNumberOfAnimations || static_cast<int>(animation) >= sprite.marrayRowOfAnimation.Count())
        return QLGeoPoint2D(0.0f, 0.0f);
    const uint16_t first = sprite.marrayRowOfAnimation[animation];
    // The mask brings directions of 16 and more back into the circle, as 18 & 15 is 2. With a
    // first row of 40 the point is read from row 42, and that sum must still lie within the
    // sprite's rows.
    if (first == KRSprite::kNoRow || first + (direction & 15) >= sprite.GetRows().Count()) return QLGeoPoint2D(0.0f, 0.0f);
    return sprite.GetPoint(static_cast<uint16_t>(first + (direction & 15)));
}

// Keeps the seek and then the use of the object as the character's quick
// action, with its marker on the object; the recording is over.
void RecordQuickAction(KRrawInput& input, KRElementActor* actor, KRElement* object, KRSequenceElement* seek,
                       KRcommand command, uint16_t icon, bool running) {
    // Takes over the seek element: it ends in the character's sequence or, for an actor that is no
    // playable character, is deleted. In that case nothing is stored and the recording stays on.
    KRElementActorPCInterface* character = KRElementActorPCInterfaceOf(KRElementActorPCOf(actor));
    if (character == nullptr) {
        delete seek;
        return;
    }
    // The action is stored in two parts, the seek and what follows it, so the use is a sequence of
    // its own and starts again at step 1.
    character->SetQuickActionSequence(OneElement(seek));
    auto* use = new KRSequenceElement;
    use->AsInteraction(1, command, actor, object, 0, 0, 0);
    character->SetPostQuickSeekSequence(OneElement(use));
    if (KRTitbitsInterface* titbits = KRTitbitsInterface::mpTitbitsInterface)
        titbits->AddTitbit(QLGeoPoint3D(0.0f, 0.0f, 0.0f), 0, KRtitbitQuickAction, object, icon,
                           KRElementActorPCOf(actor), running, 0);
    input.mubRecording = 0;
}

// The use after the walk, launched, and the character's acknowledgement.
void LaunchUse(KRElement& object, KRElementActor* actor, KRSequence* walk, uint16_t step, KRcommand command) {
    auto* use = new KRSequenceElement;
    use->AsInteraction(step, command, actor, &object, 0, 0, 0);
    // The use has to be in the sequence before the launch, because Launch may hand the sequence on
    // or delete it.
    use->AppendToSequence(walk);
    Launch(object, walk);
    Speak(actor, KRheroRemarkAcknowledged);
}
}  // namespace

// --- the pointer ------------------------------------------------------------------------

const KRChange* KRElementObject::MouseFocus(KRElement*) {
    // Static so that the returned pointer stays valid after the call. All objects share this one
    // record, so the next focus overwrites it.
    static KRChange change;
    const uint16_t cursor = muwObjectType == kTypeKnife    ? KRpointerTakeKnife
                            : muwObjectType == kTypeBarrel ? KRpointerBarrel
                                                           : KRpointerCarry;
    change.SetAsMouseChange(cursor, 0, nullptr);
    return &change;
}

// --- the click ---------------------------------------------------------------------------

const KRChange* KRElementObject::MouseClicked(KRrawInput& input, const QLGeoPoint2D&, uint16_t clicks,
                                              KRElement* clicker) {
    const auto [actor, speed] = OpenClick(input, clicks, clicker);
    if (actor == nullptr) return nullptr;
    // These two need their own way of approach and have no entry in UseOf, so they branch off
    // first.
    switch (muwObjectType) {
        case kTypeGatling: ClickGatling(input, actor, speed); return nullptr;
        case kTypeBarrel: ClickBarrel(input, actor, speed); return nullptr;
        default: break;
    }
    const Use use = UseOf(muwObjectType);
    if (use.command == 0) return nullptr;
    // The distance belongs to the clicking character's sprite, so the same object may be
    // approached to a different distance by another character.
    const float distance = actor->mpSprite->GetActionDistance(use.animation);
    // Lumina and peanut supplies are reached by the seek itself.
    const bool closeSeek = muwObjectType == kTypeLuminaSupply || muwObjectType == kTypePeanutSupply;
    // The two distances serve different cases: the first ends a walk started now, the second a
    // recorded seek. For Lumina and peanut supplies only the recorded seek goes down to 0; the
    // direct walk still keeps its distance.
    UseByWalking(input, actor, speed, use.command, distance, closeSeek ? 0.0f : distance, kUseIcon);
    return nullptr;
}

// The clicking character's box, in its present posture, is centred on the object's map point by
// offset and shifted to a free place by the grid. `point` is written only on success; an object
// without a layer (0xFFFF) or grid has no approach.
bool KRElementObject::FindApproachPoint(KRElement* actor, QLGeoPoint2D& point) const {
    const KRSprite& own = *mpSprite;
    const KRFastFindGrid* grid = GetGrid();
    if (own.muwLevel == 0xFFFF || grid == nullptr) return false;
    const KRSprite& body = *actor->mpSprite;
    QLGeoBoundingBox2D box = *body.GetMoveBox(body.mulPosture) + QLGeoVector2D(own.mPositionMap);
    if (!grid->FindAutorizedPosition(box, own.muwLevel)) return false;
    point = QLGeoPoint2D((box.GetMin().x + box.GetMax().x) * 0.5f, (box.GetMin().y + box.GetMax().y) * 0.5f);
    return true;
}

void KRElementObject::UseByWalking(KRrawInput& input, KRElementActor* actor, uint32_t speed, KRcommand command,
                                   float distance, float seekDistance, uint16_t icon) {
    QLGeoPoint2D approach;
    // Without a place to stand the click ends silently, in contrast to a failed walk below, where
    // the character speaks.
    if (!FindApproachPoint(actor, approach)) return;
    const KRSprite& own = *mpSprite;
    // A tether lying down is untied from its use point: with G its ground
    // point, M its map point and A its action point, the walk ends at the
    // approach point - ((G - M) + A), and a recorded seek stops |G - (M + A)|
    // away.
    const bool tetherUsePoint = muwObjectType == kTypeTether && meAnimation == 1;
    QLGeoVector2D usePoint;
    QLGeoVector2D seekOffset;
    if (tetherUsePoint) {
        const QLGeoPoint2D action = ActionPoint(own, meAnimation, own.muwDirection);
        const QLGeoPoint2D ground(own.mPosition3D.x, own.mPosition3D.y);
        // With G (100, 200), M (100, 180) and A (5, -4) the use point is (5, 16), so an approach
        // point of (110, 190) becomes a walk to (105, 174). The seek offset is (-5, 24), a
        // distance of about 24.5.
        usePoint = QLGeoVector2D(ground.x - own.mPositionMap.x + action.x, ground.y - own.mPositionMap.y + action.y);
        seekOffset = QLGeoVector2D(ground.x - own.mPositionMap.x - action.x, ground.y - own.mPositionMap.y - action.y);
    }
    // When recording, no path is searched: the seek is aimed at the object itself, so the way is
    // left to the moment the action is played.
    if (input.mubRecording) {
        float seek = seekDistance;
        if (tetherUsePoint) seek = std::sqrt(seekOffset.x * seekOffset.x + seekOffset.y * seekOffset.y);
        auto* element = new KRSequenceElement;
        element->AsSeekSequence(1, KRcommandSeek, actor, this, speed, seek);
        RecordQuickAction(input, actor, this, element, command, icon, speed == kRunning);
        return;
    }
    QLGeoPoint2D destination = approach;
    float walkDistance = distance;
    // The destination is now the exact spot to stand on, so no distance is kept, and the move
    // below gets no target object either.
    if (tetherUsePoint) {
        destination = QLGeoPoint2D(approach.x - usePoint.x, approach.y - usePoint.y);
        walkDistance = 0.0f;
    }
    const KRSprite& from = *actor->mpSprite;
    auto* sequence = new KRSequence;
    uint16_t step = 1;
    // The walk starts from where the character stands now and ends in the object's sector and on
    // its layer, which may differ from the character's own.
    if (!sequence->AppendMoveToSequence(step, actor, speed, from.mPositionMap, from.mpSector, from.muwLevel,
                                        destination, own.mpSector, own.muwLevel, tetherUsePoint ? nullptr : this,
                                        walkDistance, false, false)) {
        Speak(actor, KRheroRemarkNoWay);
        // A sequence that was never launched still belongs to this method and has to be deleted
        // here. On success LaunchUse takes it over.
        delete sequence;
        return;
    }
    LaunchUse(*this, actor, sequence, step, command);
}

// The character has to stand at a fixed seat of the gun rather than anywhere near it, so this
// click does not go through UseByWalking. The seat depends on the way the gun faces.
void KRElementObject::ClickGatling(KRrawInput& input, KRElementActor* actor, uint32_t speed) {
    const KRSprite& gun = *mpSprite;
    const KRFastFindGrid* grid = GetGrid();
    const QLGeoPoint2D ground(gun.mPosition3D.x, gun.mPosition3D.y);
    const KRSprite& body = *actor->mpSprite;
    const QLGeoBoundingBox2D& box = *body.GetMoveBox(body.mulPosture);
    auto seat = [&](uint16_t direction) {
        // A seat is the gun's ground point plus the action point of animation 0 for that
        // direction. A gun at (400, 300) with an action point of (-12, 9) is manned from (388,
        // 309).
        const QLGeoPoint2D offset = ActionPoint(gun, 0, direction);
        return QLGeoPoint2D(ground.x + offset.x, ground.y + offset.y);
    };
    const QLGeoPoint2D current = seat(gun.muwDirection);
    // The whole box of the character must fit at the seat, not just its centre. Without a grid the
    // present seat counts as taken.
    const bool currentFree =
        grid != nullptr && grid->IsPositionAutorized(box + QLGeoVector2D(current), gun.muwLevel);
    // If the present seat is blocked, the one for the gun's resting direction is used. It is not
    // tested here; whether it can be reached shows when the walk is built.
    const QLGeoPoint2D point = currentFree ? current : seat(muwRestDirection);
    const KRcommand command = actor->mulType == KRelementTypeTobin ? KRcommandTakeGatling : KRcommandShoulderGatling;
    if (input.mubRecording) {
        auto* seek = new KRSequenceElement;
        // The seek goes to the seat chosen now, as a point, and stops at distance 0. If the gun is
        // turned before the action is played, the recorded point does not follow.
        seek->AsSeekSequence(1, KRcommandSeek, actor, point, gun.muwLevel, gun.mpSector, speed, 0.0f);
        RecordQuickAction(input, actor, this, seek, command, kUseIcon, speed == kRunning);
        return;
    }
    auto* sequence = new KRSequence;
    uint16_t step = 1;
    if (!sequence->AppendMoveToSequence(step, actor, speed, body.mPositionMap, body.mpSector, body.muwLevel, point,
                                        gun.mpSector, gun.muwLevel, nullptr, 0.0f, false, false)) {
        // Reported only when the resting seat fails as well. A free present seat that cannot be
        // reached just earns the character's remark.
        if (!currentFree)
            QLError(false, kSource, __LINE__, "HALT STEHENBLEIBEN ! Gattling is not reachable (%f,%f) !",
                    static_cast<double>(gun.mPositionMap.x), static_cast<double>(gun.mPositionMap.y));
        delete sequence;
        Speak(actor, KRheroRemarkNoWay);
        return;
    }
    LaunchUse(*this, actor, sequence, step, command);
}

void KRElementObject::ClickBarrel(KRrawInput& input, KRElementActor* actor, uint32_t speed) {
    KRElementActorPCInterface* character = KRElementActorPCInterfaceOf(KRElementActorPCOf(actor));
    // Only the very barrel the character hides in is left this way. A click on another one, or by
    // an actor without the character interface, goes on to the walk below.
    if (character != nullptr && character->GetHidingBarrel() == this) {
        // Out of the barrel she is in: at once, without a word.
        auto* out = new KRSequenceElement;
        out->AsInteraction(1, KRcommandLeaveBarrel, actor, this, 0, 0, 0);
        // Leaving needs no walk, so the recorded action is this one element, with no seek and no
        // following sequence.
        if (input.mubRecording) {
            character->SetQuickActionSequence(OneElement(out));
            if (KRTitbitsInterface* titbits = KRTitbitsInterface::mpTitbitsInterface)
                titbits->AddTitbit(QLGeoPoint3D(0.0f, 0.0f, 0.0f), 0, KRtitbitQuickAction, this, kBarrelIcon,
                                   KRElementActorPCOf(actor), false, 0);
            input.mubRecording = 0;
        } else {
            // Launch takes over the new sequence and the element in it, so nothing is left to free
            // here.
            Launch(*this, OneElement(out));
        }
        return;
    }
    const float distance = actor->mpSprite->GetDistanceForAnimation(99);
    // The walk and the recorded seek stop at the same distance, the one of the character's
    // entering animation row 99.
    UseByWalking(input, actor, speed, KRcommandEnterBarrel, distance, distance, kBarrelIcon);
}

// --- commands aimed at the object ------------------------------------------------------

int KRElementObject::Instruct(KRSequenceElement* element) {
    // Each command is settled at once: the element leaves this call either done or failed, and the
    // result repeats that as 1 or 0. Longer effects are played by the later ticks of the object.
    const uint32_t command = element->GetCommand();
    bool done = false;
    if (command == KRcommandStrike) {
        // Only the row is set. HourglassSnake plays it and, at its end, lets the bite go to the
        // victim held in mpVictim.
        SetObjectAnimation(kSnakeStrikingAnimation);
        done = true;
    } else if (command == KRcommandBullet || command == KRcommandKnifeHit) {
        switch (muwObjectType) {
            case kTypeKeg:
                // An unarmed keg, or one already in its blast row, takes the hit without effect,
                // yet the command counts as done. So a second bullet during the blast cannot set
                // off another explosion.
                if (mbArmed && meAnimation != kBlastAnimation) {
                    Explode();
                    // A flame that later reaches its place must not set it off again.
                    if (KRPowderMark* trail = KRPowderMark::mpPowderMark; trail != nullptr && trail->mpSourceObject == this)
                        trail->mpSourceObject = nullptr;
                }
                done = true;
                break;
            case kTypeSnake:
                // The next ticks of HourglassSnake play this row and give the snake its dead
                // posture; from then on it no longer looks for victims.
                SetObjectAnimation(kSnakeDyingAnimation);
                // The NPCs forget it: a dead snake is nothing to react to.
                KRElementActorNPCInterface::DeleteObjectForAllNPC(this);
                done = true;
                break;
            case kTypeBalloon:
                FallAsBalloon();
                done = true;
                break;
            default: break;
        }
    }
    element->SetState(done ? KRsequenceStateDone : KRsequenceStateFailed, 1);
    return done ? 1 : 0;
}

// The whole fall is worked out at the moment of the hit: where the balloon will land, and whether
// that is in water. The landing point is then left in the sprite for the flight.
void KRElementObject::FallAsBalloon() {
    StartAnimation(KRElementProjectile::kFallingAnimation);
    KRSprite& sprite = *mpSprite;
    const KRFastFindGrid* grid = GetGrid();
    // The default is the ground straight below, at height 0, and it stands when there is no grid
    // to search: from (300, 400, 80) the landing is (300, 400, 0). Otherwise the grid may name an
    // obstacle that catches the fall.
    QLGeoPoint3D impact(sprite.mPosition3D.x, sprite.mPosition3D.y, 0.0f);
    KRSightObstacle* obstacle = nullptr;
    if (grid != nullptr)
        grid->IsReachableImpactFall(QLGeoPoint3D(sprite.mPosition3D.x, sprite.mPosition3D.y, sprite.mPosition3D.z),
                                    0.0f, impact, obstacle);
    const bool lost = IsLostInWater(grid, impact, obstacle);
    // Only a projectile has this flag. The method belongs to the base class, so the cast may find
    // none and the result is dropped.
    if (auto* projectile = dynamic_cast<KRElementProjectile*>(this)) projectile->mbLostInWater = lost ? 1 : 0;
    sprite.mFlightLanding3D = QLGeoVector3D(impact.x, impact.y, impact.z);
    sprite.ComputePositionAll();
    sprite.InitializeDisplayOrder(false);
}

// Row, frame and wait are written straight into the sprite, so the animation begins at its first
// frame even if the same one was already playing.
void KRElementObject::StartAnimation(uint32_t animation) {
    SetObjectAnimation(animation);
    KRSprite& sprite = *mpSprite;
    // If the profile has no row for the animation, the sprite keeps its old row while animation
    // number and frame are still set. Checking the count first keeps the index within the table.
    if (animation < static_cast<uint32_t>(sprite.marrayRowOfAnimation.Count()) &&
        sprite.marrayRowOfAnimation[animation] != KRSprite::kNoRow)
        sprite.muwRow = sprite.marrayRowOfAnimation[animation];
    sprite.mulAnimation = animation;
    sprite.muwFrame = 0;
    sprite.muwWait = 0;
}

bool KRElementObject::IsLostInWater(const KRFastFindGrid* grid, const QLGeoPoint3D& impact,
                                    const KRSightObstacle* obstacle) {
    // Decides by what was hit. On an obstacle its own material sectors count, on the ground those
    // of the grid; in both cases the exact spot is what matters, not the surroundings.
    if (obstacle != nullptr) {
        // The sectors are map areas, so the height comes off y: an impact at (300, 500, 40) is
        // tested at (300, 460). The ground case below uses y as it is.
        const QLGeoPoint2D test(impact.x, impact.y - impact.z);
        // A water obstacle keeps what lands on one of its own sectors.
        if (obstacle->mulMaterial == kWater) {
            for (const KRSectorMaterial* sector : obstacle->mlistMaterialSectors)
                if (InSector(sector, test)) return false;
            return true;
        }
        // The reverse case: on an obstacle of another material, only a water sector under the
        // impact swallows the object, and everywhere else it stays.
        for (const KRSectorMaterial* sector : obstacle->mlistMaterialSectors)
            if (sector->mulMaterial == kWater && InSector(sector, test)) return true;
        return false;
    }
    const QLGeoPoint2D test(impact.x, impact.y);
    QLListUnique<KRSector*> sectors;
    // Off the map no sector is found.
    SectorsAt(grid, test, 0, KRsectorTypeMaterial, sectors);
    for (const KRSector* sector : sectors) {
        const auto* material = dynamic_cast<const KRSectorMaterial*>(sector);
        // The cast yields null for a sector that is no material sector, which is then passed over.
        // If none fits, the ground counts as dry.
        if (material != nullptr && material->mulMaterial == kWater && InSector(sector, test)) return true;
    }
    return false;
}
