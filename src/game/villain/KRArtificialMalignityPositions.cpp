// Where the villain stands in a fight: out of cover, clear of his
// comrades, and firing from cover.
#include <algorithm>
#include <cmath>
#include <vector>

#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/objects/KRFirearm.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/spatial/KRCombatPoint.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRHotCorner.h"
#include "game/sprite/KRSprite.h"
#include "game/villain/KRArtificialMalignity.h"
#include "geometry/QLGeoVector2D.h"
#include "platform/zarsdlfw.h"

namespace {
constexpr uint32_t kCoverWalkAnimation = 214;
// Applied to the x difference only, before the facing sector is computed in ShootFromCoverAt, so
// the sector is taken from squeezed map axes and not from raw map coordinates.
constexpr float kCoverIsometric = 0.57357645f;
// Comrades nearer than this (in the larger of the two axes) stand in the way.
constexpr float kCoverClearance = 10.0f;

void CoverQuick(KRSequence* sequence, uint16_t step, KRcommand command, KRElement* subject, uint32_t value) {
    auto* element = new KRSequenceElement;
    element->AsQuickSequence(step, command, subject, value, false,
                             KRSequenceElement::kNoAnimation, false);
    element->AppendToSequence(sequence);
}

// The direction to face is not an argument of the move; it travels in mulValue, set once the move
// itself has been described.
void CoverWalk(KRSequence* sequence, uint16_t step, KRElement* subject, const KRposition& to, uint16_t direction) {
    auto* element = new KRSequenceElement;
    element->AsGenericMove(step, KRcommandMove, subject, QLGeoPoint2D(to.mfX, to.mfY),
                           kCoverWalkAnimation, nullptr, 0.0f, false, false);
    element->mulValue = direction;
    element->AppendToSequence(sequence);
}

// Takes over the sequence in either case: it goes to the villain's own manager, else to the shared
// instance, and with neither, or with no elements in it, it is deleted here. Callers must not
// touch the sequence afterwards.
void CoverLaunch(KRSequenceManager* own, KRSequence* sequence) {
    KRSequenceManager* manager = own != nullptr ? own : KRSequenceManager::mpInstance;
    if (manager == nullptr || sequence->mlstElements.Count() == 0) {
        delete sequence;
        return;
    }
    manager->LaunchSequence(sequence);
}

// A shot at the aimed character, else at the point.
KRSequenceElement* CoverShot(uint16_t step, KRElement* subject, KRElement* aimed, const QLGeoPoint2D& point) {
    // The element is handed back unattached; the caller has to append it to a sequence.
    auto* element = new KRSequenceElement;
    if (aimed != nullptr) element->AsInteraction(step, KRcommandFire, subject, aimed, 0, 0, 0);
    else element->AsPhysicsOperation(step, KRcommandFire, subject, point, nullptr, 0, 0, 0, 0);
    return element;
}
}  // namespace

// Builds one sequence: an optional reload, then either the walk out to the corner or getting up on
// the spot. Only the reload advances the step, so with it the walk and the closing command are
// steps 2 and 3, without it 1 and 2.
void KRArtificialMalignity::Uncover() {
    KRElementActorNPC& npc = *mpOwner;
    auto* sequence = new KRSequence;
    uint16_t step = 1;
    // No firearm gives a magazine of 0, so a count of 0 is then not below it and no reload is
    // queued.
    const auto magazine = static_cast<int16_t>(npc.mpFirearm != nullptr ? npc.mpFirearm->GetMagazineSize() : 0);
    if (mubCartridgesLeft < magazine) {
        CoverQuick(sequence, step++, KRcommandReload, &npc, 0);
        // The count is filled as soon as the reload is queued, not when it has been played.
        mubCartridgesLeft = static_cast<int8_t>(magazine & 0xFF);
    }
    // The cast gives null both for no cover point and for one of another kind, so both end in the
    // kneeling branch.
    auto* corner = dynamic_cast<KRHotCorner*>(mpCoverPoint);
    if (corner != nullptr && corner->IsHotCorner()) {
        const KRposition threat = mpCounterpart != nullptr ? Position(mpCounterpart, false) : mposInterest;
        CoverWalk(sequence, step, &npc, corner->mCornerPosition, corner->GetFireDirection(threat));
        CoverQuick(sequence, static_cast<uint16_t>(step + 1), KRcommandActionDone, &npc, 0);
    } else {
        // Any other combat point, or none held: he stands up where he is.
        CoverQuick(sequence, step, KRcommandRiseFromKneeling, &npc, 0);
    }
    CoverLaunch(mpSequenceManager, sequence);
}

// Measures against listed comrades only, skipping himself and those without a sprite; an empty
// list accepts the point. The larger axis counts: an offset of (9, 9) is 9 and blocks, (10, 0) is
// 10 and passes. Walls and reachability are not tested here.
bool KRArtificialMalignity::IsGoodPosition(const QLGeoPoint2D& point) {
    for (KRElementActorNPC* comrade : mlistUs) {
        if (comrade == nullptr || comrade == mpOwner || comrade->mpSprite == nullptr) continue;
        if ((comrade->mpSprite->mPositionMap - point).MaxNorm() < kCoverClearance) return false;
    }
    return true;
}

bool KRArtificialMalignity::IsGoodPosition(const KRposition& position) {
    return IsGoodPosition(QLGeoPoint2D(position.mfX, position.mfY));
}

// Scatters random candidates around the desired spot, strikes out those too close to a comrade,
// and keeps the nearest one he can reach in a straight line. On false the result keeps whatever it
// held before.
bool KRArtificialMalignity::FindGoodPosition(const KRposition& desired, KRposition& result) {
    KRElementActorNPC& npc = *mpOwner;
    // Two tries for each list entry plus one, so an empty list still gives a candidate and 3
    // entries give 7.
    const int count = 2 * mlistUs.Count() + 1;
    std::vector<KRposition> candidates;
    candidates.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        KRposition candidate = desired;
        // Each axis shifts by -32 to 31; sector and level stay those of the desired position.
        candidate.mfX += static_cast<float>((vardrand() & 63) - 32);
        candidate.mfY += static_cast<float>((vardrand() & 63) - 32);
        candidates.push_back(candidate);
    }
    for (KRElementActorNPC* comrade : mlistUs) {
        if (comrade == nullptr || comrade == mpOwner || comrade->mpSprite == nullptr) continue;
        const QLGeoPoint2D at = comrade->mpSprite->mPositionMap;
        if ((at - desired).MaxNorm() > 32.0f) continue;
        // Same clearance as IsGoodPosition. This may empty the list, in which case the loop below
        // never runs and the search fails.
        std::erase_if(candidates, [&](const KRposition& c) { return (at - c).MaxNorm() < kCoverClearance; });
    }
    const KRFastFindGrid* grid = npc.GetGrid();
    KRSprite& sprite = *npc.mpSprite;
    // The box depends on the present posture, so the movement test fits the body as he holds it
    // now.
    const QLGeoBoundingBox2D* box = sprite.GetMoveBox(sprite.mulPosture);
    if (grid == nullptr || box == nullptr) return false;
    const QLGeoPoint2D here = sprite.mPositionMap;
    uint16_t best = 65432;
    bool found = false;
    for (const KRposition& candidate : candidates) {
        const QLGeoPoint2D there(candidate.mfX, candidate.mfY);
        if (!grid->IsStraightMovementAutorized(here, there, sprite.muwLevel, *box)) continue;
        const QLGeoVector2D to = there - here;
        // Capped before the cast because a float beyond the 16-bit range has no defined
        // conversion. Fractions are cut off, and on a tie the earlier candidate stays.
        const auto d = static_cast<uint16_t>(std::min(65535.0f, std::sqrt(to.x * to.x + to.y * to.y)));
        if (d < best) {
            best = d;
            result = candidate;
        }
        found = true;
    }
    return found;
}

// Snaps the aim to a character standing close to it, then fires in one of two ways: a single shot
// from where he stands, or from a hot corner a whole sortie of stepping out, firing and hiding
// again.
void KRArtificialMalignity::ShootFromCoverAt(KRposition aim) {
    KRElementActorNPC& npc = *mpOwner;
    KRElement* aimed = nullptr;
    // Serves as both search radius and best distance so far: a character 9.9 away counts as 9 and
    // is taken, one at 10.0 is not.
    uint16_t nearest = 10;
    const uint8_t characters = GetNumberOfPC();
    for (uint8_t i = 0; i < characters; ++i) {
        KRElement* character = GetPC(i);
        if (character == nullptr || character->mpSprite == nullptr) continue;
        const QLGeoVector2D to = character->mpSprite->mPositionMap - aim;
        const auto d = static_cast<uint16_t>(std::min(65535.0f, std::sqrt(to.x * to.x + to.y * to.y)));
        if (d < nearest) {
            nearest = d;
            aimed = character;
        }
    }
    const QLGeoPoint2D point = aimed != nullptr ? aimed->mpSprite->mPositionMap : QLGeoPoint2D(aim.mfX, aim.mfY);
    auto* corner = dynamic_cast<KRHotCorner*>(mpCoverPoint);
    if (corner == nullptr || !corner->IsHotCorner()) {
        mubCartridgesLeft = static_cast<int8_t>(mubCartridgesLeft - 1);
        QLGeoVector2D to = point - npc.mpSprite->mPositionMap;
        to.x *= kCoverIsometric;
        const auto direction = static_cast<uint16_t>(to.GetSector0to15(1.0f));
        // Both directions are set, so no older desired direction is left to turn him away from the
        // shot.
        npc.mpSprite->muwDirection = direction;
        npc.mpSprite->muwDesiredDirection = direction;
        auto* sequence = new KRSequence;
        CoverShot(1, &npc, aimed, point)->AppendToSequence(sequence);
        CoverLaunch(mpSequenceManager, sequence);
        return;
    }
    Consider(20, 1);
    const int16_t r = RandomValue(1, 1, 4);
    int count = static_cast<uint8_t>(mubCartridgesLeft);
    // A stored -1 reads as 255 in the line above, and anything over 10 is treated as a single
    // cartridge.
    if (count > 10) count = 1;
    // Shots never exceed the cartridges: with r = 3 and 2 left he fires 2 and the count ends at 0.
    // With none left he still steps out and back, without firing.
    const int shots = std::max(0, std::min<int>(r, count));
    count = std::max(0, count - r);
    mubCartridgesLeft = static_cast<int8_t>(count);
    const KRposition threat = mpCounterpart != nullptr ? Position(mpCounterpart, false) : mposInterest;
    auto* sequence = new KRSequence;
    // Steps are numbered around the shots. With 2 shots: out is 1, the shots 2 and 3, back 4, done
    // 5. Both facings come from the threat's position now, not from where it is when he arrives.
    CoverWalk(sequence, 1, &npc, corner->mCornerPosition, corner->GetFireDirection(threat));
    for (int i = 0; i < shots; ++i) CoverShot(static_cast<uint16_t>(2 + i), &npc, aimed, point)->AppendToSequence(sequence);
    CoverWalk(sequence, static_cast<uint16_t>(shots + 2), &npc, corner->GetPosition(), corner->GetHideDirection(threat));
    CoverQuick(sequence, static_cast<uint16_t>(shots + 3), KRcommandActionDone, &npc, 0);
    CoverLaunch(mpSequenceManager, sequence);
}

// Uses the target's position at this moment, and the other overload may still pick a nearer
// character there. True only says that there was a target.
bool KRArtificialMalignity::ShootFromCoverAt(KRElement* target) {
    if (target == nullptr) return false;
    ShootFromCoverAt(Position(target, false));
    return true;
}
