/*
 * Tracks the elements standing on a stretch of railway, sets their display order against the
 * train, and answers whether the track is free for the train or for an actor. CheckInside and
 * Leave maintain the occupant list, and IsFreeForTrain also prunes it while checking. The
 * geometric tests share the stop point, the track's direction and normal, and the two display
 * order lines. Serialize keeps only the occupants, closed by a marker.
 */
#include "game/spatial/KRSectorRailroad.h"

#include <string>

#include "engine/QLError.h"
#include "engine/QLFieldTransfer.h"
#include "game/spatial/KRElementInterface.h"
#include "game/spatial/KREngineInterface.h"
#include "game/spatial/KRLineDisplayOrder.h"
#include "game/spatial/KRMobileInterface.h"

namespace {
const char* const kRailSource = "game/spatial/KRSectorRailroad";
constexpr uint16_t kRailMarker = 0x7777;

QLGeoVector2D RailDirectionOf(const KRLineDisplayOrder* line) {
    // A missing line yields the zero vector, whose determinant with any point is 0. Both side
    // tests accept 0, so a missing line excludes nobody.
    return line != nullptr ? QLGeoVector2D(line->p2.x - line->p1.x, line->p2.y - line->p1.y) : QLGeoVector2D(0, 0);
}

// The side of the line a point lies on, measured from the line itself: the
// two lines run the same way on either side of the track, so measured from
// one point (the stop) both tests together would hold only on the track's
// middle line. Without a line, from the stop point.
float RailSideOf(const KRLineDisplayOrder* line, const QLGeoPoint2D& at, const QLGeoPoint2D& stop) {
    return RailDirectionOf(line).Det(at - (line != nullptr ? line->p1 : stop));
}
}  // namespace

void KRSectorRailroad::Leave(KRElement* element) {
    const int index = mlistOccupants.Find(element);
    if (index >= 0) mlistOccupants.Delete(index, index);
}

void KRSectorRailroad::CheckInside(KRElement* element) {
    const KRElementInterface* inside = KRElementInterfaceOf(element);
    // The search keeps an element from being listed twice, which matters because Leave removes a
    // single entry.
    if (inside == nullptr || mlistOccupants.Find(element) >= 0) return;
    if (IsInside_p(inside->GetMapPoint())) mlistOccupants.InsertLast(element);
}

void KRSectorRailroad::AdjustOccupantsDisplayOrder() {
    if (mpTrain == nullptr) return;
    // One below the train's own bias: a train at 5 gives its occupants 4.
    const int32_t bias = mpTrain->GetMobileDisplayOrderBias() - 1;
    QLGeoVector2D ahead;
    // The mask keeps the direction within the sixteen sectors, so 17 becomes 1.
    ahead.SetSector0to15(static_cast<uint8_t>(mpTrain->GetMobileDirection() & 15), 1.0f);
    const QLGeoPoint2D front = mpTrain->GetFrontPoint();
    for (KRElement* element : mlistOccupants) {
        KRElementInterface* occupant = KRElementInterfaceOf(element);
        if (occupant == nullptr) continue;
        const uint32_t animation = occupant->GetSpriteAnimation();
        // Elements in these two animations take the bias wherever they are, without the position
        // tests below.
        if (animation == kLyingAnimation || animation == kLowAnimation) {
            occupant->SetDisplayOrderBias(bias);
            continue;
        }
        const QLGeoPoint2D at = occupant->GetMapPoint();
        // A negative product means the element is behind the train's front; its bias is left as it
        // is.
        if (ahead * (at - front) < 0.0f) continue;
        if (RailSideOf(mpDisplayOrderLine1, at, mStopPoint) <= 0.0f &&
            RailSideOf(mpDisplayOrderLine2, at, mStopPoint) >= 0.0f)
            occupant->SetDisplayOrderBias(bias);
    }
}

bool KRSectorRailroad::IsFreeForTrain() {
    // The index advances only when an entry is kept, because a deletion moves the next entry into
    // the same place.
    for (int i = 0; i < mlistOccupants.Count();) {
        const KRElementInterface* occupant = KRElementInterfaceOf(mlistOccupants[i]);
        // Only elements with both low type bits set can block the train or be pruned; others stay
        // listed.
        if (occupant == nullptr || (occupant->GetTypeBits() & 3) != 3) {
            ++i;
            continue;
        }
        const QLGeoPoint2D at = occupant->GetMapPoint();
        if (occupant->GetSpriteAnimation() != kLyingAnimation && IsInside_p(at)) {
            // Zero counts as blocking too. Returning here leaves the entries further on unpruned
            // until a later call.
            if (mTrackNormal.Det(at - mStopPoint) <= 0.0f) return false;
            ++i;
            continue;
        }
        // Reached by those who have left the polygon and by those lying down, even when they lie
        // inside it.
        mlistOccupants.Delete(i, i);
    }
    return true;
}

bool KRSectorRailroad::IsFreeForActor(const QLGeoPoint2D& p) const {
    if (mpTrain == nullptr) return true;
    const QLGeoVector2D& d = mTrackDirection;
    // Whatever is behind the train's rear is free, whether the train moves or stands.
    if ((p - mpTrain->GetRearPoint()) * d < 0.0f) return true;
    if (mpTrain->GetMobileSpeed() != 0.0f) {
        const float x = mpTrain->GetMobileMapPoint().x;
        const float ahead = (p - mpTrain->GetFrontAtStop()) * d;
        if (d.x > 0.0f && x < mStopPoint.x) return ahead > 0.0f;
        if (d.x <= 0.0f && x > mStopPoint.x) return ahead < 0.0f;
        // Once a moving train has reached or passed the stop point, only the ground behind its
        // rear is free.
        return false;
    }
    const float ahead = (p - mpTrain->GetFrontPoint()) * d;
    return d.x > 0.0f ? ahead > 0.0f : ahead < 0.0f;
}

bool KRSectorRailroad::Serialize(QLFile& file) {
    KREngineInterface* engine = KREngineInterface::mpEngineInterface;
    if (engine == nullptr) {
        QLError(false, kRailSource, __LINE__, "Railroad sector %d: its occupants are saved without a level engine.",
                mswNumber);
        return false;
    }
    QLFieldTransfer transfer(file, "railroad sector " + std::to_string(mswNumber));
    uint16_t count = static_cast<uint16_t>(mlistOccupants.Count());
    if (!transfer.Count(count, 4)) return false;
    if (transfer.Reading()) {
        // An occupant may be an object made in play, which the saved game
        // makes again after this row: each is taken once it exists.
        mlistOccupants.Destroy();
        // The callbacks hold this sector's pointer, so it must outlive the deferred references. An
        // element that resolves to null is not listed.
        for (unsigned i = 0; i < count; ++i)
            if (!engine->ReadElementReferenceLater(transfer.Reader(), [this](KRElement* element) {
                    if (element != nullptr) mlistOccupants.InsertLast(element);
                }))
                return false;
    } else {
        int written = 0;
        for (KRElement* element : mlistOccupants) {
            // Writes no more references than the count announced. A list of 65537 would wrap to a
            // count of 1, and one reference would follow it.
            if (written++ == count) break;
            if (!engine->WriteElementReference(transfer.Pause(), element)) return false;
        }
    }
    // Saving leaves this value unchanged, so the warning below can arise only when loading.
    uint16_t marker = kRailMarker;
    if (!transfer.Field(marker)) return false;
    // The occupants are read; the load goes on after the report.
    if (marker != kRailMarker) transfer.Reader().Warn("Read error: File has shifted.");
    return true;
}
