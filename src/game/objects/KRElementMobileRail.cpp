/*
 * Gives a rail vehicle its track, its drawing order and its response to the pointer. The railroad
 * sector and its two display order lines are built from the vehicle's path, sprite position and
 * moving outline, so those must be set up first. That step also stores the front, rear and stop
 * points which the debug drawing shows later. Train doors are drawn on request, through a flag
 * that one method sets and another clears. A click for the Quintaro actor either records a walk
 * and a push as a quick action or launches both as one sequence.
 */
#include "engine/QLDrawManager.h"
#include "game/KRheroRemark.h"
#include "game/actors/KRElementActor.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/level/KREngine.h"
#include "game/level/KRElementActorPCInterface.h"
#include "game/level/KRrawInput.h"
#include "game/objects/KRClickSteps.h"
#include "game/objects/KRElementMobile.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRLineDisplayOrder.h"
#include "game/spatial/KRPath.h"
#include "game/spatial/KRSectorDoor.h"
#include "game/spatial/KRSectorRailroad.h"
#include "game/spatial/KRWaypoint.h"
#include "game/sprite/KRSprite.h"
#include "geometry/QLGeoIntersection2D.h"
#include "geometry/QLGeoLine2D.h"
#include "geometry/QLGeoSegment2D.h"

namespace {
// Scales the y part of the track normal in CreateRailroadSector, which turns the normal towards
// the x axis.
constexpr float kRailFlatFactor = 0.57357645f;
// The quick action's icon over a pushed vehicle.
constexpr uint16_t kRailPushIcon = 17;
constexpr uint32_t kRailDoorColour = 0x60D0;
constexpr uint32_t kRailDoorAlpha = 96;
}  // namespace

// --- the railroad sector ------------------------------------------------------------

bool KRElementMobile::CreateRailroadSector(uint16_t zones, KRSector*& sectorOut, KRLine*& firstOut,
                                           KRLine*& secondOut) {
    // The outputs are cleared before the first check, so a false return leaves the caller with
    // null pointers and nothing allocated.
    sectorOut = nullptr;
    firstOut = secondOut = nullptr;
    if (!mubNumberOfDisplayZones || mpPath == nullptr || mpPath->mpWaypoints == nullptr ||
        mpPath->mpWaypoints->IsEmpty())
        return false;
    auto* sector = new KRSectorRailroad;
    sector->mpTrain = this;
    // The vehicle keeps the same pointer that the caller receives through sectorOut, and
    // DisplayDebug reads it later.
    mpRailroadSector = sector;

    // The ends of the vehicle along the track through its reference point.
    const KRWaypoint& a = *(*mpPath->mpWaypoints)[0];
    const KRWaypoint& b = *(*mpPath->mpWaypoints)[mpPath->mpWaypoints->Count() - 1];
    const QLGeoPoint2D pa(a.mswX, a.mswY), pb(b.mswX, b.mswY);
    const QLGeoPoint2D at = mpSprite->mPositionMap;
    // The path gives only the direction here. The line itself runs through the sprite's position,
    // so the hits stay correct when the vehicle stands beside the line from first to last
    // waypoint.
    const QLGeoLine2D track(at, pb - pa);
    const QLArray<QLGeoPoint2D>& corners = mSectorMoving.GetPoints();
    const int n = corners.Count();
    int hits = 0;
    QLGeoPoint2D first;
    // Walks the outline's edges, each from a corner to the one before it, with corner 0 joined to
    // the last. Edges that do not meet the track in a single point are skipped, and the search
    // ends at the second hit.
    for (int i = 0; i < n && hits < 2; ++i) {
        const QLGeoSegment2D edge(corners[i], corners[i == 0 ? n - 1 : i - 1]);
        const QLGeoIntersection2D meet = edge ^ track;
        if (meet.GetType() != QLGeoIntersection2D::kPoint) continue;
        const QLGeoPoint2D hit = meet.GetPoint();
        if (++hits == 1) {
            first = hit;
            // Both points take the first hit, so an outline crossed just once still gets a defined
            // front and rear, at the same place.
            mFrontPoint = hit;
            mRearPoint = hit;
            continue;
        }
        // The front is the hit further along the path's x direction. With a path from x 100 to 500
        // and hits at 180 and then 240, the front is 240. With the path reversed it is 180.
        const bool firstIsFront = (pb.x - pa.x > 0.0f) == (first.x > hit.x);
        mFrontPoint = firstIsFront ? first : hit;
        mRearPoint = firstIsFront ? hit : first;
    }

    // The track's ends, direction and normal.
    const QLGeoPoint2D low = pa.x <= pb.x ? pa : pb;
    // The ends are sorted by x, so the track direction does not depend on which way the path was
    // drawn. For a vertical track the path's own order stays.
    const QLGeoPoint2D high = pa.x <= pb.x ? pb : pa;
    QLGeoVector2D d = high - low;
    d.Normalize();
    sector->mTrackDirection = d;
    QLGeoVector2D normal = d.GetNormal(true);
    // Scaling y changes the vector's length, so it has to be normalised a second time.
    normal.y *= kRailFlatFactor;
    normal.Normalize();
    sector->mTrackNormal = normal;
    // This second normal keeps its full y part. The polygon and the two lines are offset with it,
    // not with the flattened one stored in the sector.
    QLGeoVector2D nv = d;
    nv.Normal(true);
    const float w = mfTrackHalfWidth;
    // The sector reaches 20 units beyond the display lines on both sides. With a half width of 30,
    // its edges lie 50 units from the middle of the track.
    const QLGeoPoint2D polygon[4] = {low + nv * (w + 20.0f), low - nv * (w + 20.0f), high - nv * (w + 20.0f),
                                     high + nv * (w + 20.0f)};
    for (const QLGeoPoint2D& corner : polygon) {
        sector->AddLast(corner);
        sector->mBoundingBox.Expand(corner);
    }

    // Where the front and rear come to rest at the stop.
    QLGeoPoint2D stop = high;
    // Without a usable waypoint index the stop remains the end with the greater x. The flag is
    // tested first because an index carrying it is no position in the list.
    if ((muwStopWaypoint & kStopAtEnd) == 0 && muwStopWaypoint < mpPath->mpWaypoints->Count()) {
        const KRWaypoint& s = *(*mpPath->mpWaypoints)[muwStopWaypoint];
        stop = QLGeoPoint2D(s.mswX, s.mswY);
    }
    // The front and rear keep their offsets from the reference point. If the front is 30 units
    // right of it and the stop is at x 500, the front comes to rest at 530.
    mFrontAtStop = stop + (mFrontPoint - at);
    mRearAtStop = stop + (mRearPoint - at);
    sector->mStopPoint = mFrontAtStop;

    // Two drawing steps a track: the vehicle between its two lines.
    const int32_t order = static_cast<int32_t>(zones) - 2 * static_cast<int32_t>(muwRailNumber);
    // With 12 zones and rail number 3 the order is 6: both lines get base 6 and the vehicle bias
    // 7. Rail number 4 gets 4 and 5, so neighbouring tracks do not share a step.
    SetDisplayOrderBiasAll(order + 1);
    auto* line1 = new KRLineDisplayOrder;
    line1->p1 = low + nv * w;
    line1->p2 = high + nv * w;
    line1->mlBase = order;
    line1->mpVehicle = this;
    line1->mbFirstLine = 1;
    auto* line2 = new KRLineDisplayOrder;
    line2->p1 = low - nv * w;
    line2->p2 = high - nv * w;
    line2->mlBase = order;
    line2->mpVehicle = this;
    line2->mbFirstLine = 0;
    sector->mpDisplayOrderLine1 = line1;
    sector->mpDisplayOrderLine2 = line2;
    sectorOut = sector;
    firstOut = line1;
    secondOut = line2;
    return true;
}

// Returns the ends in path order, unlike the sorted ends in CreateRailroadSector. On false both
// outputs are left untouched.
bool KRElementMobile::GetTrackEnds(QLGeoPoint2D& first, QLGeoPoint2D& last) const {
    if (mpPath == nullptr || mpPath->mpWaypoints == nullptr || mpPath->mpWaypoints->IsEmpty()) return false;
    const KRWaypoint& a = *(*mpPath->mpWaypoints)[0];
    const KRWaypoint& b = *(*mpPath->mpWaypoints)[mpPath->mpWaypoints->Count() - 1];
    first = QLGeoPoint2D(a.mswX, a.mswY);
    last = QLGeoPoint2D(b.mswX, b.mswY);
    return true;
}

// The masked parts have sprites of their own, so each needs the same bias or it would sort apart
// from the vehicle.
void KRElementMobile::SetDisplayOrderBiasAll(int32_t bias) {
    mpSprite->mlDisplayOrderBias = bias;
    for (KRElementFXMasked* part : marrayParts) part->mpSprite->mlDisplayOrderBias = bias;
}

// --- drawing ----------------------------------------------------------------------------

const KRChange* KRElementMobile::Refresh(uint32_t surface, float zoom, const QLGeoBoundingBox2D& view,
                                         const KRrawInput&, uint32_t) {
    if (DebugDisplayOn()) DisplayDebug(surface, zoom, view);
    return nullptr;
}

void KRElementMobile::DisplayDebug(uint32_t surface, float zoom, const QLGeoBoundingBox2D& view) const {
    QLDrawManager* draw = mpDrawManager != nullptr ? mpDrawManager : QLDrawManager::mpDrawManager;
    if (draw == nullptr) return;
    mSectorMoving.Display(draw, surface, view, zoom, 0xFFFF);
    auto square = [&](const QLGeoPoint2D& centre, float half, uint16_t colour) {
        const QLGeoBoundingBox2D box(centre.x - half, centre.y - half, centre.x + half, centre.y + half);
        // A marker that fails the view test is dropped, not clipped. The others are moved by the
        // view's corner to get surface coordinates.
        if (!view.IsInside_b(box)) return;
        const QLGeoVector2D corner(view.GetMin());
        const QLGeoBoundingBox2D onScreen = box - corner;
        draw->Fill(surface, &onScreen, colour, 0);
    };
    square(mFrontAtStop, 4.0f, 0xFFFF);
    square(mRearAtStop, 4.0f, 0xFFFF);
    square(mFrontPoint, 2.0f, 0xFA00);
    square(mRearPoint, 2.0f, 0xFA00);
    if (mpRailroadSector != nullptr) {
        // The track direction points to greater x, so this base point lies 15 units from the rear
        // towards smaller x, whichever way the vehicle faces.
        const QLGeoPoint2D back = mRearPoint - mpRailroadSector->mTrackDirection * 15.0f;
        const QLGeoVector2D& n = mpRailroadSector->mTrackNormal;
        square(back + n * 60.0f, 2.0f, 0xFC00);
        square(back + n * -40.0f, 2.0f, 0xFA00);
        square(back + n * -60.0f, 2.0f, 0xFC00);
        square(back + n * 40.0f, 2.0f, 0xFC00);
    }
    const QLGeoBoundingBox2D& box = mSectorMoving.mBoundingBox;
    if (!box.IsSomewhere()) return;
    const QLGeoPoint2D c[4] = {box.GetMin(), QLGeoPoint2D(box.GetMax().x, box.GetMin().y), box.GetMax(),
                               QLGeoPoint2D(box.GetMin().x, box.GetMax().y)};
    // The modulo joins the last corner back to the first and closes the outline.
    for (int i = 0; i < 4; ++i)
        KRSector::DrawClipped(draw, surface, QLGeoSegment2D(c[i], c[(i + 1) % 4]), view, view, zoom, 0xFFFF);
}

void KRElementMobile::DisplayTrainDoorsWhichShallBeDisplayed() {
    for (KRDoor* door : mlistTrainDoors) {
        if (door == nullptr || !door->mbDisplayRequested) continue;
        if (door->mpSectorDoor != nullptr) door->mpSectorDoor->DisplayAlpha(kRailDoorColour, kRailDoorAlpha, true);
        // The request holds for one drawing. It is cleared even if the door has no sector to draw,
        // so it must be made again for the next one.
        door->mbDisplayRequested = 0;
    }
}

void KRElementMobile::RequestTrainDoorsDisplay() {
    for (KRDoor* door : mlistTrainDoors)
        if (door != nullptr) door->mbDisplayRequested = 1;
}

// --- the pointer and clicks ---------------------------------------------------------------

const KRChange* KRElementMobile::MouseFocus(KRElement* actor) {
    // One change object serves all vehicles, so the next successful call overwrites what the
    // returned pointer shows.
    static KRChange changeMouse;
    if (actor == nullptr || actor->mulType != KRelementTypeQuintaro || actor == mpHookedActor) return nullptr;
    changeMouse.SetAsMouseChange(kQuintaroPointer, 0, nullptr);
    return &changeMouse;
}

bool KRElementMobile::IsFocusable(const QLGeoPoint2D& point, KRElement* actor, KRfocus focus) const {
    if (!mbInPlay || !mbInteractive || !mbHalted || actor == nullptr) return false;
    if (focus != KRfocusUse && focus != KRfocusClick) return false;
    if (actor->mulType != KRelementTypeQuintaro) return false;
    // The hit test goes by the pixels of the masked parts, so a vehicle without parts cannot be
    // focused.
    for (const KRElementFXMasked* part : marrayParts)
        if (part->IsPixelOfSprite(point)) return true;
    return false;
}

const KRChange* KRElementMobile::MouseClicked(KRrawInput& input, const QLGeoPoint2D&, uint16_t clicks,
                                              KRElement* clicker) {
    using namespace KRClickSteps;
    if (!mbInteractive) return nullptr;
    const auto [actor, speed] = OpenClick(input, clicks, clicker);
    if (actor == nullptr || actor->mulType != KRelementTypeQuintaro) return nullptr;
    const KRSprite& own = *mpSprite;
    // While recording, nothing is launched. The walk and the push are stored as two separate
    // sequences, which is why both elements carry step 1.
    if (input.mubRecording) {
        KRElementActorPCInterface* character = KRElementActorPCInterfaceOf(KRElementActorPCOf(actor));
        if (character == nullptr) return nullptr;
        auto* seek = new KRSequenceElement;
        seek->AsSeekSequence(1, KRcommandSeek, actor, mInteractionPoint, own.muwLevel, own.mpSector, speed, 0.0f);
        character->SetQuickActionSequence(OneElement(seek));
        auto* interaction = new KRSequenceElement;
        interaction->AsInteraction(1, KRcommandPushMobile, actor, this, 0, 0, 0);
        character->SetPostQuickSeekSequence(OneElement(interaction));
        MarkQuickAction(this, actor, kRailPushIcon, speed);
        // Ends the recording after one stored action. The early return above, for an actor without
        // the character interface, leaves it on.
        input.mubRecording = 0;
        return nullptr;
    }
    const KRSprite& from = *actor->mpSprite;
    auto* sequence = new KRSequence;
    uint16_t step = 1;
    if (!sequence->AppendMoveToSequence(step, actor, speed, from.mPositionMap, from.mpSector, from.muwLevel,
                                        mInteractionPoint, own.mpSector, own.muwLevel, nullptr, 0.0f, false, false)) {
        // With no route the actor speaks a remark, and the sequence is deleted here because it was
        // not launched.
        Speak(actor, KRheroRemarkNoWay);
        delete sequence;
        return nullptr;
    }
    // The push is appended after the move and numbered from the same step variable, so the actor
    // reaches the interaction point first.
    auto* interaction = new KRSequenceElement;
    interaction->AsInteraction(step, KRcommandPushMobile, actor, this, 0, 0, 0);
    interaction->AppendToSequence(sequence);
    Launch(*this, sequence, actor);
    return nullptr;
}
