// The villain's surround paths and the Gatling gun: the stretch of a
// surround sector's ring between two of its way points and the trail made
// of it, the nearest element under a filter, and the gun's bursts.
#include <algorithm>
#include <cmath>

#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementObject.h"
#include "game/spatial/KRSectorSurround.h"
#include "game/sprite/KRSprite.h"
#include "game/villain/KRArtificialMalignity.h"

namespace {
// The row a sprite needs to man a gun.
constexpr uint32_t kSurroundGatlingRow = 68;
constexpr float kSurroundFlattening = 0.57357645f;
// A way's walking length is measured in ticks of a walk.
constexpr double kSurroundTicksPerUnit = 0.167;

// The same test as for taking a gun at level start: the table must reach the row, and the row must
// not be marked as absent.
bool SurroundCanManGun(const KRElementActorNPC& npc) {
    const QLArray<uint16_t>& rows = npc.mpSprite->marrayRowOfAnimation;
    return rows.Count() > static_cast<int>(kSurroundGatlingRow) && rows[kSurroundGatlingRow] != KRSprite::kNoRow;
}

// The villain's own manager goes before the shared one. The result can still be null, and callers
// check for that.
KRSequenceManager* SurroundManager(KRSequenceManager* own) {
    return own != nullptr ? own : KRSequenceManager::mpInstance;
}
}  // namespace

// Where sectors overlap, the first in the array wins.
KRSectorSurround* KRArtificialMalignity::LookForSectorSurround(QLGeoPoint2D point) {
    for (KRSectorSurround* sector : marraySectorsSurround)
        if (sector != nullptr && sector->IsInside_p(point)) return sector;
    return nullptr;
}

// Returns the index in the list, counting null entries too, or 65535 when the list is empty or
// nothing passes. Bit 1 of flags picks the kind of distance, bit 2 asks for a place the served gun
// accepts, and bit 4 asks for an element dangerous to the villain; with both 2 and 4 set only the
// gun test is made.
uint16_t KRArtificialMalignity::GetIndexOfNearestElement(QLList<KRElement*>* list, KRElementActor* from,
                                                         uint16_t flags) {
    if (list == nullptr || list->IsEmpty() || from == nullptr) return 65535;
    const KRposition reference = Position(from, false);
    uint16_t best = 54321;
    uint16_t result = 65535;
    uint16_t index = 0;
    for (KRElement* element : *list) {
        const uint16_t i = index++;
        if (element == nullptr) continue;
        QLGeoVector2D v = Position(element, false) - reference;
        const float norm = (flags & 1) != 0 ? v.MaxNorm() : std::hypot(v.x, v.y);
        // Beyond 16 bits counts as none rather than wrapping round to near.
        const auto d = static_cast<uint16_t>(std::min(norm, 65535.0f));
        // Distances are cut to whole numbers and ties keep the earlier element: 10.9 followed by
        // 10.2 compare as 10 and 10, and the first stays. The starting value also shuts out
        // anything at 54321 or more. Standing before the filters, this test spares them for
        // elements that could not win.
        if (d >= best) continue;
        if ((flags & 2) != 0) {
            if (mpGattlingServed == nullptr) continue;
            // Flattens x before the direction is taken, so the sector differs from that of the
            // plain offset. The distance was computed before this and is not affected.
            v.x *= kSurroundFlattening;
            auto sector = static_cast<int16_t>(v.GetSector0to15(1.0f));
            if (!mpGattlingServed->CheckAndSetValidPositionForGattling(sector)) continue;
        } else if ((flags & 4) != 0) {
            if (!element->IsDangerousAsMenacer(mpOwner)) continue;
        }
        result = i;
        best = d;
    }
    return result;
}

// Gives a new list which the caller must delete. Its entries point into the sector's own
// positions, so they must not be deleted and are valid only as long as that array is.
QLList<KRposition*>* KRArtificialMalignity::GetWayOnSurroundPath(KRSectorSurround* sector, uint16_t first,
                                                                 uint16_t last, uint16_t& length) {
    length = 0;
    // Both ends must name way points; anything else gives no way.
    if (sector == nullptr) return nullptr;
    const int n = sector->marrayPositions.Count();
    if (first >= n || last >= n || sector->marrayDistances.Count() < n || sector->marrayFlags.Count() < n)
        return nullptr;
    // The stretch is always built from the lower index to the higher and turned round at the end
    // if it was asked for the other way.
    const bool reversed = first > last;
    const int a = std::min(first, last);
    const int b = std::max(first, last);
    const QLArray<uint16_t>& cum = sector->marrayDistances;
    const auto d = static_cast<uint16_t>(cum[b] - cum[a]);
    const uint16_t t = cum[cum.Count() - 1];
    auto* way = new QLList<KRposition*>;
    auto add = [&](int i) { way->InsertLast(&sector->marrayPositions[i]); };
    uint16_t e = d;
    // On a closed ring the way through index 0 is taken when the direct one is longer than half.
    // With a total of 1000 and the ends at 100 and 800, d is 700, so the other way of 300 is used.
    // At exactly half the direct way stays.
    if (sector->mbClosed != 0 && 2 * static_cast<uint32_t>(d) > t) {
        add(a);
        // Walks down from a to 0 and on from the last point to b. With 6 points and ends 1 and 4
        // that is 1, 0, 5, 4. Points with a flag are left out between the ends, but the ends
        // themselves are always in.
        for (int i = a - 1; i >= 0; --i)
            if (sector->marrayFlags[i] == 0) add(i);
        for (int i = n - 1; i > b; --i)
            if (sector->marrayFlags[i] == 0) add(i);
        add(b);
        e = static_cast<uint16_t>(t - d);
    } else {
        for (int i = a; i <= b; ++i)
            if (i == a || i == b || sector->marrayFlags[i] == 0) add(i);
    }
    // Only whole ticks count: 300 units give 50.1 and so 50.
    double walk = std::floor(e * kSurroundTicksPerUnit);
    if (way->Count() >= 2) {
        const KRposition& end = *(*way)[way->Count() - 1];
        const KRposition& before = *(*way)[way->Count() - 2];
        walk += std::hypot(double{end.mfX} - before.mfX, double{end.mfY} - before.mfY);
    }
    length = static_cast<uint16_t>(static_cast<uint32_t>(walk));
    if (reversed) {
        auto* back = new QLList<KRposition*>;
        for (KRposition* position : *way) back->InsertFirst(position);
        // Deletes only the list; the positions move on to the new one by pointer.
        delete way;
        way = back;
    }
    return way;
}

// Replaces the trail. The trail owns its positions, so the old ones are deleted and the new ones
// are copies, and the caller may delete the way afterwards. The way must not be the trail itself,
// whose entries are gone by then. A null way just empties the trail and leaves the wait unchanged.
void KRArtificialMalignity::InstructSurroundWay(QLList<KRposition*>* way, uint16_t wait) {
    for (KRposition* position : mlistTrail) delete position;
    mlistTrail.Destroy();
    if (way == nullptr) return;
    muwTrailWait = wait;
    for (KRposition* position : *way)
        if (position != nullptr) mlistTrail.InsertLast(new KRposition(*position));
}

// Returns true only when the gun was empty and has been given up, which tells the callers to look
// for something else to do. A launched burst and a villain who cannot fire both give false.
bool KRArtificialMalignity::FireGattlingBurst(KRElement* target, const QLGeoPoint2D* point, uint16_t maxShots) {
    KRElementActorNPC& npc = *mpOwner;
    KRElementObject* gun = mpGattlingServed;
    if (!SurroundCanManGun(npc) || gun == nullptr) return false;
    KRSequenceManager* manager = SurroundManager(mpSequenceManager);
    if (gun->muwCount > 0) {
        if (manager == nullptr) return false;
        // The burst ends with the ammunition: 5 rounds and a limit of 3 give steps 1, 2 and 3,
        // while 2 rounds give two steps. The count is only read here.
        const uint16_t k = std::min(gun->muwCount, maxShots);
        auto* sequence = new KRSequence;
        for (uint16_t step = 1; step <= k; ++step) {
            auto* element = new KRSequenceElement;
            // A given point goes before the target, so a caller passes one and null for the other.
            if (point != nullptr)
                element->AsPhysicsOperation(step, KRcommandFire, &npc, *point, nullptr, 0, 0,
                                            0, 0);
            else
                element->AsInteraction(step, KRcommandFire, &npc, target, 0, 0, 0);
            element->AppendToSequence(sequence);
        }
        manager->LaunchSequence(sequence);
        return false;
    }
    // The gun is given up even without a manager; only the command to leave it then falls away.
    npc.LoseGattling(false);
    if (manager != nullptr) {
        auto* element = new KRSequenceElement;
        element->AsQuickSequence(0, KRcommandLeaveGatling, &npc, 0, false, KRSequenceElement::kNoAnimation,
                                 false);
        manager->LaunchSequenceElement(element);
    }
    return true;
}

void KRArtificialMalignity::FireGattlingAt(KRElement* target, uint16_t maxShots) {
    // In state 11 the empty gun does not lead to a new overview of the battle; the form that fires
    // at a point has no such exception.
    if (FireGattlingBurst(target, nullptr, maxShots) && mulAIState != 11) GetBattleOverview(true);
}

void KRArtificialMalignity::FireGattlingAt(QLGeoPoint2D& point, uint16_t maxShots) {
    if (FireGattlingBurst(nullptr, &point, maxShots)) GetBattleOverview(true);
}

// Needs three things together: the sprite's row, one of these substates, and the gun still being
// his. Substate 139 is the one InitOneAI sets for a villain who starts at a gun.
bool KRArtificialMalignity::IsStandingAtGattling() {
    if (!SurroundCanManGun(*mpOwner)) return false;
    switch (mulSubstate) {
        case 98: case 139: case 180: case 181: case 182: case 218: case 223: return OwnsGattling();
        default: return false;
    }
}

// The served gun is set even when null, which clears it. For a real gun the call for all NPCs
// comes before the new holder is entered, and a former holder is remembered first because the next
// line overwrites him. If nobody held it, the earlier mpPreviousHolder stays.
KRElementObject* KRArtificialMalignity::ConfiscateGattling(KRElementObject* gun) {
    mpGattlingServed = gun;
    if (gun == nullptr) return nullptr;
    KRElementActorNPC::DeleteObjectForAllNPC(gun);
    if (gun->mpHolder != nullptr) gun->mpPreviousHolder = gun->mpHolder;
    gun->mpHolder = mpOwner;
    return gun;
}
