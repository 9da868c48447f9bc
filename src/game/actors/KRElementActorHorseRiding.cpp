// The horse's order execution: it moves, and its rider and the object on
// its back take its place, drawing order and frame each tick; the throw of
// a rider; the walk into a parking place and the turn on the spot that
// ends it; the seek step kept in step the same way.
#include "engine/QLError.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRexecuteResult.h"
#include "game/level/KRElementObjectInterface.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRHorseParking.h"
#include "game/spatial/KRParkingAttendant.h"
#include "game/spatial/KRTitbitsInterface.h"
#include "game/sprite/KRSprite.h"
#include "geometry/QLGeoVector2D.h"

namespace {

const char* const kRideSource = "game/actors/KRElementActorHorseRiding";

// These numbers do double duty: Execute compares them with an order's kind, and the Ride helpers
// use them as animation numbers that index a sprite's row table. Changing one therefore changes
// both which orders are handled here and which rows are shown.
constexpr uint32_t kRideStand = 0;
constexpr uint32_t kRideWalk = 3;
constexpr uint32_t kRideGallop = 5;
constexpr uint32_t kRideSeated = 16;
constexpr uint32_t kRideAtWalk = 18;
constexpr uint32_t kRideAtGallop = 19;
constexpr uint32_t kRideFalling = 21;
constexpr uint32_t kRideThrow = 130;
constexpr uint32_t kRideSecond = 131;
constexpr uint32_t kRideEnterParking = 215;
constexpr uint32_t kRideTurnOnSpot = 224;
constexpr uint32_t kRideMounting = 15;
constexpr uint32_t kRideSeekWalk = 195;
constexpr uint32_t kRideSeekRun = 196;
// A posture compared with mulPosture, not an animation like the numbers above it.
constexpr uint32_t kRideSaddle = 1;
// The whole length of a throw on the map; ExecuteThrow divides it by the frame count to get the
// step per frame.
constexpr float kRideThrowLength = 60.0f;

KRframeProgression RideProgression(uint32_t value) { return static_cast<KRframeProgression>(value); }
KRmotionMethod RideMethod(uint32_t value) { return static_cast<KRmotionMethod>(value); }

// The first row of an animation; kNoRow without one.
uint16_t RideFirstRow(const KRSprite& sprite, uint32_t animation) {
    // A table that ends before the animation number counts as having no row, so a high number such
    // as 130 can be asked of a sprite with a short table.
    if (animation >= static_cast<uint32_t>(sprite.marrayRowOfAnimation.Count())) return KRSprite::kNoRow;
    return sprite.marrayRowOfAnimation[static_cast<int>(animation)];
}

// The row of an animation in the sprite's direction, when the sprite has it.
bool RideRow(const KRSprite& sprite, uint32_t animation, uint16_t& row) {
    const uint16_t first = RideFirstRow(sprite, animation);
    if (first == KRSprite::kNoRow) return false;
    // The sixteen directions lie in consecutive rows: with a first row of 40 and direction 5 the
    // row is 45. The mask keeps the offset within 0 to 15.
    const int r = first + (sprite.muwDirection & 15);
    // The sum is checked as an int before it is narrowed to 16 bits. On failure the caller's row
    // stays as it was.
    if (r >= sprite.GetRows().Count()) return false;
    row = static_cast<uint16_t>(r);
    return true;
}

// Zero stands for a missing row as well as for an empty one. ExecuteThrow relies on that to avoid
// a division by zero.
uint16_t RideFrameCount(const KRSprite& sprite, uint32_t animation) {
    uint16_t row = 0;
    return RideRow(sprite, animation, row) ? sprite.GetNumberOfFrameForSprite(row) : 0;
}

// The sprite shows that animation's row at the frame of the leader.
void RideTakeFrame(KRSprite& sprite, uint32_t animation, const KRSprite& leader) {
    uint16_t row = 0;
    // A sprite without the row keeps its former row, animation and frame.
    if (!RideRow(sprite, animation, row)) return;
    sprite.muwRow = row;
    sprite.mulAnimation = animation;
    const uint16_t frames = sprite.GetNumberOfFrameForSprite(row);
    // The leader may have more frames than this sprite. Leader frame 9 on a row of 6 frames gives
    // frame 5, the last one; an empty row gives 0, since frames - 1 would wrap to 65535.
    sprite.muwFrame = frames == 0 ? 0 : static_cast<uint16_t>(leader.muwFrame < frames ? leader.muwFrame : frames - 1);
    sprite.muwWait = leader.muwWait;
}

// The horse can hold a rider whose sprite is not in the saddle posture. Such a rider is left out
// of most of the synchronising below.
bool RideInSaddle(const KRElementActorHuman* rider) {
    return rider != nullptr && rider->mpSprite->mulPosture == kRideSaddle;
}

}  // namespace

// --- keeping in step ------------------------------------------------------------------

void KRElementActorHorse::SyncObject(uint32_t animation) {
    // The object is ordered against the horse's sprite here, and the rider is ordered against the
    // object in SyncRider. Where both are called, this one goes first.
    KRElement* object = KRElementOf(mpAttachedObject);
    if (object == nullptr) return;
    object->CopyPositionMapEtc(this, false);
    object->mpSprite->ComputeDisplayOrder(mpSprite, false);
    if (KRElementObjectInterface* its = KRElementObjectInterfaceOf(mpAttachedObject))
        its->SetObjectAnimation(animation);
    // Taken after SetObjectAnimation, so that the horse's current frame has the last word on the
    // object's sprite.
    RideTakeFrame(*object->mpSprite, animation, *mpSprite);
}

void KRElementActorHorse::SyncRider(uint32_t animation) {
    KRElementActorHuman* rider = mpRider;
    if (rider == nullptr) return;
    rider->CopyPositionMapEtc(this, false);
    const KRElement* object = KRElementOf(mpAttachedObject);
    // An object on the back takes the horse's place as the reference for the rider. Without one
    // this call passes no sprite and sets the second argument, while the parking, turning and seek
    // methods pass the horse's own sprite.
    rider->mpSprite->ComputeDisplayOrder(object != nullptr ? object->mpSprite : nullptr, object == nullptr);
    // A rider still mounting follows the horse's position and drawing order but plays its own
    // frames; a riding frame would overwrite the mounting animation.
    if (rider->GetCurrentAction() == kRideMounting) return;
    RideTakeFrame(*rider->mpSprite, animation, *mpSprite);
}

// Compares and reports, and changes nothing. With 8 horse frames and 6 rider frames the rider is
// held on frame 5 by RideTakeFrame while the horse shows 6 and 7. A row missing on one side counts
// as 0 frames and is reported too.
void KRElementActorHorse::CheckRiderFrames(uint32_t horseAnimation, uint32_t riderAnimation, bool gallop) {
    if (mpRider == nullptr) return;
    const uint16_t mine = RideFrameCount(*mpSprite, horseAnimation);
    const uint16_t its = RideFrameCount(*mpRider->mpSprite, riderAnimation);
    if (mine == its) return;
    // Play goes on with the horse's frames.
    QLError(false, kRideSource, __LINE__,
            gallop ? "Synchronisation of horse gallop failed: Horse anim has %u frames, anim of rider '%s' has %u frames."
                   : "Synchronisation of horse walk failed: Horse anim has %u frames, anim of rider '%s' has %u frames.",
            static_cast<unsigned>(mine), mpRider->mpSprite->mstrFileName.c_str(), static_cast<unsigned>(its));
}

void KRElementActorHorse::MaybeLeaveMarker() {
    const KRSprite& sprite = *mpSprite;
    // A horse that did not move since its previous position leaves nothing, and neither does one
    // on a material other than 0.
    if (sprite.mPositionMap == sprite.mPreviousPositionMap || sprite.mulMaterial != 0) return;
    if (KRTitbitsInterface* titbits = KRTitbitsInterface::mpTitbitsInterface) {
        const QLGeoVector3D& at = sprite.mPosition3D;
        titbits->AddTitbit(QLGeoPoint3D(at.x, at.y, at.z), sprite.muwLevel, KRtitbitHorsePuff, this,
                           sprite.muwObjectValue, nullptr, false, 0);
    }
}

// --- execution ------------------------------------------------------------------------

int32_t KRElementActorHorse::Execute(KROrder* order) {
    // Without an order the idle animation picks the handler, so the handlers can be entered with a
    // null order.
    const uint32_t kind = order != nullptr ? order->meKind : meIdleAnimation;
    switch (kind) {
        case kRideStand: return ExecuteStand(order);
        case kRideWalk:
        case 198: return ExecuteRide(order, kind, false);
        case kRideGallop:
        case 199:
        case 241: return ExecuteRide(order, kind, true);
        case kRideThrow: return ExecuteThrow(order);
        case kRideSecond: return ExecuteSecondAction(order);
        case kRideEnterParking: return ExecuteEnterParking(order);
        case kRideTurnOnSpot: return ExecuteTurnOnSpot(order);
        case 267: return ExecuteRailroad(order);
        default: return KRElementActorAnimal::Execute(order);
    }
}

int32_t KRElementActorHorse::ExecuteStand(KROrder* order) {
    // With nothing on its back the horse stands as any animal does. The base's result is dropped
    // and the action point is returned in its place; the object and rider steps below are not
    // reached.
    if (mpAttachedObject == nullptr) {
        KRElementActorAnimal::Execute(order);
        return KRexecuteResultActionPoint;
    }
    const int result = mpSprite->PerformAction(order, kRideStand, RideProgression(4), false);
    SyncObject(kRideStand);
    // The states are set on the tick that starts the animation, not on every tick it runs.
    if (result == KRexecuteResultStarted) SetStates(0, 0);
    // The rider gets its place and a seated idle animation, but no frame from the horse: it plays
    // the seated animation by itself.
    if (RideInSaddle(mpRider)) {
        mpRider->CopyPositionMapEtc(this, false);
        mpRider->meActionState = 0;
        mpRider->meIdleAnimation = kRideSeated;
    }
    return result;
}

int32_t KRElementActorHorse::ExecuteRide(KROrder* order, uint32_t kind, bool gallop) {
    const uint32_t riding = gallop ? kRideAtGallop : kRideAtWalk;
    // A fresh order to move unties the horse, undoing what ExecuteEnterParking set on arrival.
    if (mbNewOrder != 0) {
        mbTiedUp = 0;
        if (mpRider != nullptr) mpRider->meIdleAnimation = riding;
    }
    // The base moves the horse first. The calls below copy position and frame from it, so running
    // them earlier would leave object and rider one tick behind.
    const int32_t result = KRElementActorAnimal::Execute(order);
    (void)kind;
    if (gallop) MaybeLeaveMarker();
    SyncObject(riding);
    // Object and rider enter or leave play together with the horse; the rider does so even when it
    // is not in the saddle.
    if (KRElement* object = KRElementOf(mpAttachedObject)) object->mbInPlay = mbInPlay;
    if (mpRider != nullptr) {
        mpRider->mbInPlay = mbInPlay;
        if (RideInSaddle(mpRider)) {
            CheckRiderFrames(gallop ? kRideGallop : kRideWalk, riding, gallop);
            SyncRider(riding);
        }
    }
    return result;
}

// The first tick works out how far the rider may fly, the following ones play the fall in step
// with the horse, and the last one parts the two and hurts the rider.
int32_t KRElementActorHorse::ExecuteThrow(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    KRElementActorHuman* rider = mpRider;
    if (mbNewOrder != 0) {
        mbTiedUp = 0;
        // Zero is the fallback: when the way back is blocked or cannot be checked, the rider falls
        // where the horse stands.
        mvThrowStep = QLGeoVector2D(0.0f, 0.0f);
        if (rider != nullptr) {
            rider->Stop(0, true);
            rider->meIdleAnimation = kRideFalling;
            rider->CopyPositionMapEtc(this, false);
            QLGeoVector2D back(0.0f, 0.0f);
            // Eight sectors on is the opposite direction, so the rider flies off backwards: a
            // horse facing 3 throws towards 11.
            back.SetSector0to15(static_cast<uint8_t>((sprite.muwDirection + 8) & 15), kRideThrowLength);
            const KRFastFindGrid* grid = GetGrid();
            const KRSprite& body = *rider->mpSprite;
            const QLGeoBoundingBox2D* box = body.GetMoveBox(body.mulPosture);
            const uint16_t frames = RideFrameCount(sprite, kRideThrow);
            // The full length must be free for the rider's own box, or there is no flight at all.
            // The frame count is tested before the division: 12 frames make 60 / 12 = 5 map units
            // a frame.
            if (grid != nullptr && box != nullptr && frames != 0 &&
                grid->IsStraightMovementAutorized(sprite.mPositionMap, sprite.mPositionMap + back, sprite.muwLevel,
                                                  *box))
                mvThrowStep = back * (1.0f / static_cast<float>(frames));
            rider->mpSprite->mIncrementMap = mvThrowStep;
            rider->mpSprite->mulIncrementValidity |= KRPositionInterface::kIncrementMap;
        }
    }
    // A frame may last several ticks. Comparing with the frame before PerformAction makes the
    // rider move once per frame and not once per tick.
    const uint16_t before = sprite.muwFrame;
    const int result = sprite.PerformAction(order, kRideThrow, RideProgression(0), false);
    MaybeLeaveMarker();
    SyncObject(kRideThrow);
    if (rider != nullptr) {
        KRSprite& body = *rider->mpSprite;
        uint16_t row = 0;
        // A rider without a falling row keeps the row it shows; the synchronising call still
        // follows.
        if (RideRow(body, kRideFalling, row)) {
            body.muwRow = row;
            body.mulAnimation = kRideFalling;
        }
        body.SynchronizeHorseFalling(&sprite);
        const uint16_t riderFrames = RideFrameCount(body, kRideFalling);
        // The rider moves on frames 2 up to its own last one. With 10 rider frames, 12 horse
        // frames and a step of 5, frames 2 to 9 give 8 steps, 40 of the 60 units.
        if (sprite.muwFrame != before && sprite.muwFrame > 1 && sprite.muwFrame < riderFrames) {
            // Thrown clear of the saddle, the rider crosses what it flies
            // over itself.
            body.mPreviousPositionMap = body.mPositionMap;
            // The start of the step was stored just above and must be, since MoveMap replaces the
            // current position.
            body.MoveMap(mvThrowStep);
            body.ComputePositionAll();
            rider->CheckForLineCrossing();
        }
        body.ComputePositionAll();
        body.ComputeDisplayOrder(&sprite, false);
    }
    if (result != KRexecuteResultFinished) return result;
    // The link is cut before the hit is dealt, so the horse has no rider any more when GotHit
    // runs; the local pointer keeps the rider within reach.
    mpRider = nullptr;
    mbTiedUp = 0;
    if (rider != nullptr) rider->GotHit(10, nullptr, true);
    return KRexecuteResultFinished;
}

// The object is brought in step by hand, with its drawing order taken after its frame. The rider
// is not touched.
int32_t KRElementActorHorse::ExecuteSecondAction(KROrder* order) {
    const int result = mpSprite->PerformAction(order, kRideSecond, RideProgression(0), false);
    if (KRElement* object = KRElementOf(mpAttachedObject)) {
        object->CopyPositionMapEtc(this, false);
        if (KRElementObjectInterface* its = KRElementObjectInterfaceOf(mpAttachedObject))
            its->SetObjectAnimation(kRideSecond);
        RideTakeFrame(*object->mpSprite, kRideSecond, *mpSprite);
        object->mpSprite->ComputeDisplayOrder(mpSprite, false);
    }
    if (result == KRexecuteResultStarted) SetStates(0, 0);
    return result;
}

int32_t KRElementActorHorse::ExecuteEnterParking(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    const KRSequenceElement* element = order != nullptr ? order->mpOwner : nullptr;
    // PostProcessPath left the direction of the parking place in the element. An order without an
    // owner keeps the horse's present direction.
    const uint16_t parking = static_cast<uint16_t>((element != nullptr ? element->muwReserved1 : sprite.muwDirection) & 15);
    if (mbNewOrder != 0) {
        if (RideInSaddle(mpRider)) mpRider->meIdleAnimation = kRideAtWalk;
        // The aim is one sector short of the parking direction, on the side the horse comes from.
        // Facing 6 with parking 2 gives d = 4 and aim 3; facing 14 gives d = 12 and aim 1. The end
        // of the walk closes the last sector.
        const int d = (sprite.muwDirection - parking) & 15;
        const int aim = d == 0 ? parking : d <= 8 ? parking + 1 : parking - 1;
        // The mask wraps an aim of -1 to 15 and one of 16 to 0.
        sprite.muwDesiredDirection = static_cast<uint16_t>(aim & 15);
    }
    // Kept over PerformMotion and put back, so that the next tick turns towards the same aim
    // whatever the motion did to it.
    const uint16_t desired = sprite.muwDesiredDirection;
    const bool turning = sprite.TurnSlow(2);
    const int result = sprite.PerformMotion(order, NextOrder(), kRideWalk, RideMethod(1), RideProgression(0), false);
    sprite.muwDesiredDirection = desired;
    SyncObject(kRideAtWalk);
    if (KRElementActorHuman* rider = mpRider) {
        rider->CopyPositionMapEtc(this, false);
        const KRElement* object = KRElementOf(mpAttachedObject);
        rider->mpSprite->ComputeDisplayOrder(object != nullptr ? object->mpSprite : &sprite, false);
        RideTakeFrame(*rider->mpSprite, kRideAtWalk, sprite);
    }
    if (result == KRexecuteResultStarted) SetStates(0, 1);
    if (result != KRexecuteResultFinished) return result;
    // Tied as soon as the walk is over, so the horse is already tied during a turn that follows.
    mbTiedUp = 1;
    if (turning && sprite.muwDirection != sprite.muwDesiredDirection) {
        // The order is rewritten in place with a new id. Returning Running keeps it alive, and the
        // next Execute sends it to ExecuteTurnOnSpot.
        order->meKind = kRideTurnOnSpot;
        order->NewID();
        return KRexecuteResultRunning;
    }
    SetStates(0, 0);
    // Direction and desired direction are set together; setting just one would leave the sprite
    // with a turn still to make.
    sprite.muwDirection = sprite.muwDesiredDirection = parking;
    if (KRElement* object = KRElementOf(mpAttachedObject))
        object->mpSprite->muwDirection = object->mpSprite->muwDesiredDirection = parking;
    if (mpRider != nullptr) mpRider->mpSprite->muwDirection = mpRider->mpSprite->muwDesiredDirection = parking;
    return KRexecuteResultFinished;
}

// Steps on the spot with the walk animation while TurnSlow turns the sprite. The end of the turn
// ends the order, whatever the animation reports.
int32_t KRElementActorHorse::ExecuteTurnOnSpot(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    if (mbNewOrder != 0 && RideInSaddle(mpRider)) mpRider->meIdleAnimation = kRideAtWalk;
    const bool turning = sprite.TurnSlow(2);
    const int result = sprite.PerformAction(order, kRideWalk, RideProgression(1), false);
    SyncObject(kRideAtWalk);
    if (RideInSaddle(mpRider)) {
        mpRider->CopyPositionMapEtc(this, false);
        const KRElement* object = KRElementOf(mpAttachedObject);
        mpRider->mpSprite->ComputeDisplayOrder(object != nullptr ? object->mpSprite : &sprite, false);
        // A rider without an order of its own passes this test through the idle animation set
        // above. One busy with another order keeps its own frames.
        if (mpRider->GetCurrentAction() == kRideAtWalk) RideTakeFrame(*mpRider->mpSprite, kRideAtWalk, sprite);
    }
    if (!turning) {
        // The turn is over: every part faces the same way.
        if (KRElement* object = KRElementOf(mpAttachedObject))
            object->mpSprite->muwDirection = object->mpSprite->muwDesiredDirection = sprite.muwDirection;
        if (mpRider != nullptr)
            mpRider->mpSprite->muwDirection = mpRider->mpSprite->muwDesiredDirection = sprite.muwDirection;
        return KRexecuteResultFinished;
    }
    return result;
}

int32_t KRElementActorHorse::ExecuteRailroad(KROrder* order) {
    const int32_t result = KRElementActorAnimal::Execute(order);
    // The gait comes from the order queued behind the first one: 195 or 3 gives the walk animation
    // 18, 196 or 5 the gallop animation 19.
    const KROrder* second = mpRunningElement != nullptr && mpRunningElement->mlstOrders.Count() > 1
                                ? mpRunningElement->mlstOrders[1]
                                : nullptr;
    const uint32_t g = second != nullptr ? second->meKind : 16;
    SyncObject(g == kRideSeekWalk || g == kRideWalk ? kRideAtWalk : kRideAtGallop);
    if (RideInSaddle(mpRider)) {
        const bool gallop = g == kRideSeekRun || g == kRideGallop;
        const uint32_t riding = gallop ? kRideAtGallop : kRideAtWalk;
        CheckRiderFrames(gallop ? kRideGallop : kRideWalk, riding, true);
        mpRider->meIdleAnimation = riding;
        SyncRider(riding);
    }
    return result;
}

// --- the parking and the seek ----------------------------------------------------------

void KRElementActorHorse::PostProcessPath(KRSequenceElement* element) {
    if (mpRider == nullptr || element == nullptr || element->mlstOrders.IsEmpty()) return;
    KROrder* last = element->mlstOrders[element->mlstOrders.Count() - 1];
    // A path that ends in a seek step gets no parking.
    if (last->meKind == kRideSeekWalk || last->meKind == kRideSeekRun) return;
    // When the next element belongs to this horse too, it is going on from here and does not park.
    if (element->mpNext != nullptr && element->mpNext->mpSubject == this) return;
    const KRParkingAttendant* attendant = KRParkingAttendant::mpInstance;
    if (attendant == nullptr) return;
    KRposition position;
    // The search starts from where the path ends, not from where the horse is now; the level is
    // the sprite's present one.
    position.mfX = last->mPoint.x;
    position.mfY = last->mPoint.y;
    position.mpSector = element->mpSector;
    position.muwLevel = mpSprite->muwLevel;
    KRHorseParking* parking = attendant->GetPossibleHorseParking(position);
    if (parking == nullptr) return;
    const KRposition place = parking->GetGoodParkingPosition(position);
    // A copy of the last order carries over its other fields; kind, goal and first-tick flag are
    // then replaced.
    auto* enter = new KROrder(*last);
    enter->meKind = kRideEnterParking;
    enter->mPoint = QLGeoPoint2D(place.mfX, place.mfY);
    enter->mbFirstTick = 0;
    // ExecuteEnterParking reads this back through the order's owner.
    element->muwReserved1 = parking->muwDirection;
    element->InsertOrderAsLast(enter);
}

int32_t KRElementActorHorse::PerformSeekAction(KROrder* order, KROrder* next, uint32_t kind) {
    const int32_t result = KRElementActorAnimal::PerformSeekAction(order, next, kind);
    const KRSprite& sprite = *mpSprite;
    // The base decides what is played, so the carried parts follow the animation the sprite really
    // shows rather than the requested kind. A horse that stopped during a run order has its rider
    // seated.
    const uint32_t now = sprite.mulAnimation;
    if (now == kRideGallop) MaybeLeaveMarker();
    if (mpAttachedObject != nullptr) {
        // Gallop 5 maps to 19 and walk 3 to 18; anything else makes the object stand.
        const uint32_t objectAnimation = now == kRideGallop ? kRideAtGallop : now == kRideWalk ? kRideAtWalk : kRideStand;
        SyncObject(objectAnimation);
    }
    if (RideInSaddle(mpRider)) {
        const bool run = kind == kRideSeekRun;
        CheckRiderFrames(run ? kRideGallop : kRideWalk, run ? kRideAtGallop : kRideAtWalk, run);
        mpRider->CopyPositionMapEtc(this, false);
        const KRElement* object = KRElementOf(mpAttachedObject);
        mpRider->mpSprite->ComputeDisplayOrder(object != nullptr ? object->mpSprite : mpSprite, false);
        if (mpRider->GetCurrentAction() != kRideMounting) {
            // A standing horse changes the idle animation alone, while the two gaits also hand
            // over their frame. With any other animation the rider keeps what it had.
            if (now == kRideStand) {
                mpRider->meIdleAnimation = kRideSeated;
            } else if (now == kRideGallop) {
                mpRider->meIdleAnimation = kRideAtGallop;
                RideTakeFrame(*mpRider->mpSprite, kRideAtGallop, sprite);
            } else if (now == kRideWalk) {
                mpRider->meIdleAnimation = kRideAtWalk;
                RideTakeFrame(*mpRider->mpSprite, kRideAtWalk, sprite);
            }
        }
    }
    return result;
}

int32_t KRElementActorHorse::PerformSeekWaitAction(KROrder* order, KROrder* next, uint32_t kind) {
    const int32_t result = KRElementActorAnimal::PerformSeekWaitAction(order, next, kind);
    // A follower waiting at its leader stands: what it carries stands with
    // it, rather than keeping the gait it had when it arrived.
    if (mpAttachedObject != nullptr) SyncObject(kRideStand);
    // A mounting rider is skipped altogether here, whereas PerformSeekAction still gives it
    // position and drawing order.
    if (RideInSaddle(mpRider) && mpRider->GetCurrentAction() != kRideMounting) {
        mpRider->CopyPositionMapEtc(this, false);
        mpRider->meIdleAnimation = kRideSeated;
    }
    return result;
}
