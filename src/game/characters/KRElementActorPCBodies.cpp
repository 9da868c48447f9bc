// Putting down a carried body, shared by the two carriers: where it may
// lie (a building takes it anywhere; outside, a free place for the lying
// body, else for a crouched one in the smaller standing space), and laying
// it there from the carrier's shoulder, before a command that needs him
// unloaded.
#include "game/actors/KROrder.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRactionState.h"
#include "game/actors/KRsequenceState.h"
#include "game/actors/KRtransitionFlags.h"
#include "game/characters/KRElementActorPC.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSector.h"
#include "game/sprite/KRSprite.h"
#include "geometry/QLGeoBoundingBox2D.h"

namespace {

// Moves the body's box for the posture to the point and lets the grid push
// it to a free place reachable from the carrier; its centre then.
bool PCBodiesFreePlace(const KRFastFindGrid& grid, const KRSprite& body, uint32_t posture, const QLGeoPoint2D& at,
                       const QLGeoPoint2D& from, uint16_t layer, QLGeoPoint2D& centre) {
    QLGeoBoundingBox2D box = *body.GetMoveBox(posture) + QLGeoVector2D(at);
    if (!grid.FindAutorizedPosition(box, layer)) return false;
    const QLGeoPoint2D middle((box.GetMin().x + box.GetMax().x) * 0.5f, (box.GetMin().y + box.GetMax().y) * 0.5f);
    if (!grid.IsReachable(from, middle, layer)) return false;
    centre = middle;
    return true;
}

}  // namespace

bool KRElementActorPC::IsCorpseDroppable(KRElementActorHuman* body, QLGeoPoint2D& point) {
    const KRSprite& sprite = *mpSprite;
    if (sprite.mpSector != nullptr && (sprite.mpSector->mulType & KRsectorTypeBuilding) != 0) return true;
    const KRFastFindGrid* grid = GetGrid();
    if (body != nullptr && grid != nullptr) {
        QLGeoPoint2D centre;
        if (PCBodiesFreePlace(*grid, *body->mpSprite, KRpostureLying, point, sprite.mPositionMap, sprite.muwLevel,
                              centre)) {
            point = centre;
            return true;
        }
        if (PCBodiesFreePlace(*grid, *body->mpSprite, KRpostureStanding, point, sprite.mPositionMap,
                              sprite.muwLevel, centre)) {
            body->mpSprite->mbEmergencyBox = 1;
            point = centre;
            return true;
        }
    }
    point = sprite.mPositionMap;
    return false;
}

void KRElementActorPC::DropCorpse(KRElementActorHuman* body, const QLGeoPoint2D& point, uint16_t turn) {
    if (body == nullptr) return;
    KRSprite& its = *body->mpSprite;
    body->CopyPositionMapEtc(this, true);
    its.SetPositionMap(mpSprite->mPositionMap);
    its.muwDirection = its.muwDesiredDirection = static_cast<uint16_t>((mpSprite->muwDirection + turn) & 15);
    its.ComputePositionAll();
    its.ComputeDisplayOrder(nullptr, false);
    // It slides to its place at its next tick, crossing the lines between.
    body->mbRelocate = 1;
    body->mpointRelocate = point;
    body->SetCarrier(nullptr);
    body->SetPosture(body->mswLifePoints > 0 ? KRpostureLying : KRpostureDead);
    body->DisableAnticollisionIffBlockingDoor();
}

void KRElementActorPC::DropCarriedFirst(uint16_t flags, KRSequenceElement* element) {
    Translate(element, static_cast<KRcommand>(80));
    element->meSubjectPosture = KRpostureStanding;
    // Going in through a door, the drop goes into the building.
    const int count = element->mlstOrders.Count();
    if (KRpostureHasAny(flags, KRtransitionBodyIntoBuilding) && count > 0 &&
        element->mlstOrders[count - 1]->meKind == 43)
        element->mlstOrders[count - 1]->meKind = 269;
}

QLGeoPoint2D KRElementActorPC::CarrierDropPoint() const {
    const KRSprite& sprite = *mpSprite;
    const QLGeoPoint2D corner(sprite.mPositionMap.x - sprite.mHotSpot.x, sprite.mPositionMap.y - sprite.mHotSpot.y);
    const QLArray<KRspriteScript*>& rows = sprite.GetRows();
    // A sprite without the drop row lays the body at his feet.
    if (sprite.marrayRowOfAnimation.Count() <= 43 || rows.IsEmpty()) return sprite.mPositionMap;
    const uint32_t first = sprite.marrayRowOfAnimation[43];
    const uint32_t row = first + sprite.muwDirection;
    const uint32_t count = static_cast<uint32_t>(rows.Count());
    if (first >= count || row >= count || rows[row] == nullptr) return sprite.mPositionMap;
    return corner + QLGeoVector2D(sprite.GetPoint(static_cast<uint16_t>(row)));
}

void KRElementActorPC::TranslateDropBody(KRSequenceElement* element, bool own) {
    QLGeoPoint2D point = CarrierDropPoint();
    KRElementActorHuman* body = GetCarriedBody();
    const bool urgent = element->mePriority >= 1 && element->mePriority <= 5;
    if (body == nullptr || (own && !IsCorpseDroppable(body, point) && !urgent)) {
        element->SetState(KRsequenceStateFailed, 1);
        return;
    }
    AppendOwnOrder(element, 43)->mPoint = point;
}
