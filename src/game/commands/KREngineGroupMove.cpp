// Sending the selection to a point: a tight group keeps its shape, a
// scattered one gathers on a small circle around the point. Every place is
// first made legal by the grid; each character's move then becomes a
// launched sequence, or its quick action while one is recorded.
#include <cmath>
#include <vector>

#include "game/KRheroRemark.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/characters/KRElementActorPC.h"
#include "game/characters/KRTobin.h"
#include "game/commands/KRdestinationCandidate.h"
#include "game/level/KREngine.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRSectorDoor.h"
#include "game/sprite/KRSprite.h"
#include "game/sprite/KRposture.h"

namespace {
// A character this close to another belongs to a tight group.
constexpr float kCloseness = 70.0f;
// Neighbours on the circle stand 2 * 23 * sin(pi / n) apart: 46 for two characters, 23 for six.
constexpr float kCircleRadius = 23.0f;
constexpr float kFullTurn = 6.2831855f;

constexpr KRanimation kWalk = 3;
constexpr KRanimation kRun = 5;
constexpr KRanimation kCrawl = 9;
constexpr KRanimation kNoAnimation = KRSequenceElement::kNoAnimation;
// The sight types of the 3D points the quick-action marker stands on.
constexpr uint32_t kSightGround = 4;
constexpr uint32_t kSightDoor = 8;
// The marker collections: a door, a run and a walk.
constexpr uint16_t kMarkerDoor = 7;
constexpr uint16_t kMarkerRun = 24;
constexpr uint16_t kMarkerWalk = 25;

float Distance(const QLGeoPoint2D& a, const QLGeoPoint2D& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// PerformMove hands over the player character behind its actor, which is null for other actors;
// those move without a word.
void Say(KRElementActorPC* character, KRheroRemark remark) {
    if (character != nullptr) character->HeroSpeaking(remark, 0, 255);
}

// A null sector has no type at all, so a move with no sector under the cursor counts as neither
// lift nor door.
bool HasType(const KRSector* sector, uint32_t bits) { return sector != nullptr && (sector->mulType & bits) != 0; }

// A walk of a lying character goes on crawling, for it and those after.
void CrawlIfLying(KRanimation& animation, const KRElementActorPC* character) {
    // Only the plain walk changes; a run or another gait passes through even for a lying
    // character. The gait comes by reference, which is what makes the change last for later
    // characters.
    if (animation == kWalk && character->mpSprite->mulPosture == KRpostureLying) animation = kCrawl;
}

// The working state of one group move.
struct GroupMove {
    KREngine& engine;
    KRrawInput& input;
    const QLGeoPoint2D& destination;
    // A walk turned into a crawl stays so for the characters after.
    KRanimation animation;
    // Null when no sector is focused or there is no grid; it still goes to PerformMove as the
    // target sector.
    KRSector* sector;
    uint16_t layer;
    bool lift;
    bool door;
    std::vector<KRElementActorPC*> group;

    // The box comes back in map coordinates at the character's present position, so callers only
    // add a shift. A rider is measured by the horse, and a lift target uses the sprite's box 0 set
    // at its map position.
    QLGeoBoundingBox2D Body(KRElementActorPC* character) const {
        if (character->mpHorse != nullptr) return character->mpHorse->GetMoveBoxMap();
        const KRSprite& sprite = *character->mpSprite;
        if (lift) return *sprite.GetMoveBox(0) + QLGeoVector2D(sprite.mPositionMap);
        return character->GetMoveBoxMap();
    }
    // The box goes to the grid by reference and callers read its centre only afterwards, so they
    // use whatever place the grid left in it. Without a grid no place is legal and everybody
    // refuses.
    bool Legal(QLGeoBoundingBox2D& box) const {
        return engine.mpFastFindGrid != nullptr && engine.mpFastFindGrid->FindAutorizedPosition(box, destination, layer);
    }
    // The start of the path is read from the sprite at the moment of the call, while the target
    // sector and layer are the same for the whole group.
    void Move(KRElementActorPC* character, KRanimation gait, const QLGeoPoint2D& place) {
        const KRSprite& sprite = *character->mpSprite;
        engine.PerformMove(input, character, gait, sprite.mPositionMap, sprite.mpSector, sprite.muwLevel, place, sector,
                           layer);
    }
};

// Tight when every character has another one close by.
bool IsTightGroup(const std::vector<KRElementActorPC*>& group) {
    // One close neighbour is enough, so the group may be long: three characters at x = 0, 60 and
    // 120 are tight although the outer two are 120 apart. An empty or single selection skips the
    // loop and counts as tight.
    const int n = static_cast<int>(group.size());
    bool tight = true;
    for (int i = 0; i < n && n > 1 && tight; ++i) {
        bool near = false;
        // A character must be kept from matching itself, since its distance of 0 would make every
        // group tight.
        for (int j = 0; j < n && !near; ++j)
            near = j != i && Distance(group[i]->mpSprite->mPositionMap, group[j]->mpSprite->mPositionMap) < kCloseness;
        tight = near;
    }
    return tight;
}

// The group keeps its shape, shifted by the move of its centroid.
void MoveKeepingShape(GroupMove& move) {
    // The group must not be empty, because the centroid divides by its size; PerformGroupMove
    // checks this before calling.
    const int n = static_cast<int>(move.group.size());
    float sumX = 0.0f;
    float sumY = 0.0f;
    for (KRElementActorPC* character : move.group) {
        sumX += character->mpSprite->mPositionMap.x;
        sumY += character->mpSprite->mPositionMap.y;
    }
    const QLGeoPoint2D centroid(sumX / static_cast<float>(n), sumY / static_cast<float>(n));
    // Two characters at (0, 0) and (40, 0) sent to (100, 50) have their centroid at (20, 0), so
    // the shift is (80, 50) and they aim for (80, 50) and (120, 50).
    const QLGeoVector2D shift = move.destination - centroid;
    for (KRElementActorPC* character : move.group) {
        QLGeoBoundingBox2D box = move.Body(character) + shift;
        if (!move.Legal(box)) {
            // A character without a legal place stays where it is; the others keep the same shift,
            // so the shape is not recomputed around the gap.
            Say(character, KRheroRemarkNoWay);
            continue;
        }
        const QLGeoPoint2D place = box.GetCenter();
        CrawlIfLying(move.animation, character);
        move.Move(character, move.animation, place);
        if (!move.door) move.engine.mGroundMark.AddGroundMark(place, move.layer);
    }
}

// One place on the circle per character; one without a legal place is
// served at once and says so.
std::vector<KRdestinationCandidate> PlaceOnCircle(const GroupMove& move, std::vector<uint8_t>& served) {
    // The candidates carry no owner: a place found with one character's body may later go to
    // another, whichever ChooseNearestPlaces and ServeChosenPlaces settle on.
    const int n = static_cast<int>(move.group.size());
    std::vector<KRdestinationCandidate> candidates;
    for (int j = 0; j < n; ++j) {
        const float angle = static_cast<float>(j) * kFullTurn / static_cast<float>(n);
        // With four characters the offsets are (0, -23), (23, 0), (0, 23) and (-23, 0), each a
        // quarter turn after the last.
        const QLGeoVector2D offset(kCircleRadius * std::sin(angle), -kCircleRadius * std::cos(angle));
        const QLGeoPoint2D spot = move.destination + offset;
        QLGeoBoundingBox2D box = move.Body(move.group[j]) + (spot - move.group[j]->mpSprite->mPositionMap);
        if (move.Legal(box)) {
            KRdestinationCandidate candidate;
            candidate.mPlace = box.GetCenter();
            candidates.push_back(candidate);
        } else {
            // Marking it served keeps the number of places equal to the number of characters still
            // waiting, as every other character has added one place.
            served[j] = 1;
            Say(move.group[j], KRheroRemarkNoWay);
        }
    }
    return candidates;
}

// Every character not yet served registers with its nearest place;
// whether any did.
bool ChooseNearestPlaces(const GroupMove& move, std::vector<KRdestinationCandidate>& candidates,
                         const std::vector<uint8_t>& served) {
    const int n = static_cast<int>(move.group.size());
    bool chosen = false;
    // Places left over from the last pass still hold its choosers, so the counts start again from
    // zero.
    for (KRdestinationCandidate& candidate : candidates) candidate.muwChoosers = 0;
    for (int j = 0; j < n; ++j) {
        if (served[j]) continue;
        const QLGeoPoint2D& at = move.group[j]->mpSprite->mPositionMap;
        // Starting at index 0 needs at least one candidate, which the loop in MoveInCircle
        // guarantees. On equal distances the earlier place wins.
        size_t nearest = 0;
        for (size_t c = 1; c < candidates.size(); ++c)
            if (Distance(at, candidates[c].mPlace) < Distance(at, candidates[nearest].mPlace)) nearest = c;
        KRdestinationCandidate& candidate = candidates[nearest];
        // A full place takes no more names, which keeps the index below kMaxChoosers; the
        // character stays unserved and tries again in the next pass.
        if (candidate.muwChoosers >= KRdestinationCandidate::kMaxChoosers) continue;
        candidate.mauwChooser[candidate.muwChoosers] = static_cast<uint16_t>(j);
        candidate.mafDistance[candidate.muwChoosers] = Distance(at, candidate.mPlace);
        ++candidate.muwChoosers;
        chosen = true;
    }
    return chosen;
}

// The chosen places go to their choosers and leave the list.
void ServeChosenPlaces(GroupMove& move, std::vector<KRdestinationCandidate>& candidates,
                       std::vector<uint8_t>& served) {
    for (size_t c = 0; c < candidates.size();) {
        // This must be a copy: the erase below removes the element from the vector while its
        // choosers and place are still needed.
        const KRdestinationCandidate candidate = candidates[c];
        if (candidate.muwChoosers == 0) {
            ++c;
            continue;
        }
        // The farthest chooser takes a contested place; the others
        // choose again in the next pass.
        int winner = 0;
        // With choosers at distances 50, 80 and 20 the second one wins; on a tie the earlier one
        // keeps the place.
        for (int k = 1; k < candidate.muwChoosers; ++k)
            if (candidate.mafDistance[k] > candidate.mafDistance[winner]) winner = k;
        KRElementActorPC* character = move.group[candidate.mauwChooser[winner]];
        served[candidate.mauwChooser[winner]] = 1;
        candidates.erase(candidates.begin() + static_cast<long>(c));
        if (candidate.muwChoosers == 1) {
            move.Move(character, move.animation, candidate.mPlace);
            move.engine.mGroundMark.AddGroundMark(candidate.mPlace, move.layer);
        } else {
            CrawlIfLying(move.animation, character);
            move.Move(character, move.animation, candidate.mPlace);
            if (!move.door) move.engine.mGroundMark.AddGroundMark(candidate.mPlace, move.layer);
            // The scan may restart at the front because places already passed over have no
            // choosers and the remaining ones keep theirs. Each character registers with one place
            // only, so nobody is served twice.
            c = 0;
        }
    }
}

// A scattered group gathers on a small circle around the point.
void MoveInCircle(GroupMove& move) {
    // The flags run parallel to move.group: the index j stored as a chooser addresses both.
    std::vector<uint8_t> served(move.group.size(), 0);
    std::vector<KRdestinationCandidate> candidates = PlaceOnCircle(move, served);
    // Each pass that registers somebody also removes at least one place, so the loop ends.
    while (!candidates.empty()) {
        // Nobody left to place: the remaining places stay free.
        if (!ChooseNearestPlaces(move, candidates, served)) break;
        ServeChosenPlaces(move, candidates, served);
    }
}
}  // namespace

int KREngine::PerformGroupMove(KRrawInput& input, const QLGeoPoint2D& destination, KRanimation animation) {
    // A negative focused sector number means that the cursor is over none.
    KRSector* sector =
        mpFastFindGrid != nullptr && mwFocusedSector >= 0 ? mpFastFindGrid->GetSector(mwFocusedSector) : nullptr;
    GroupMove move{*this,
                   input,
                   destination,
                   animation,
                   sector,
                   muwCursorLayer,
                   HasType(sector, KRsectorTypeLift),
                   HasType(sector, KRsectorTypeDoor),
                   {}};
    for (KRElementActorPC* character : mlistSelection) move.group.push_back(character);

    // An empty selection counts as tight and is then stopped by the second test, so neither kind
    // of move runs.
    const bool tight = IsTightGroup(move.group);
    if (tight && !move.group.empty())
        MoveKeepingShape(move);
    else if (!tight)
        MoveInCircle(move);

    // The flag is cleared only after the whole group has been handled, since PerformMove reads it
    // for each character to choose between recording and launching.
    if (input.mubRecording) {
        for (KRElementActorPC* character : move.group) DisableActionsOfClimbers(input, character);
        input.mubRecording = 0;
    }
    return 1;
}

// True means that a sequence was launched. Recording a quick action also answers false, so the
// result does not tell a stored move from a refused one.
bool KREngine::PerformMove(KRrawInput& input, KRElementActor* actor, KRanimation animation, const QLGeoPoint2D& from,
                           KRSector* fromSector, uint16_t fromLayer, const QLGeoPoint2D& to, KRSector* toSector,
                           uint16_t toLayer) {
    if (actor == nullptr) return false;
    KRElementActorPC* character = KRElementActorPCOf(actor);
    // Tobin laying his powder trail walks with it.
    if (const auto* tobin = dynamic_cast<const KRTobin*>(character); tobin != nullptr && tobin->mubLayingPowder != 0)
        animation = KRTobin::kPowderWalk;
    // Nothing starts moving here. The seek is stored as the character's quick action, and the
    // closing move-done command waits in a second sequence for after it. Only player characters
    // can record.
    if (input.mubRecording) {
        if (character == nullptr) return false;
        auto* seek = new KRSequence;
        auto* element = new KRSequenceElement;
        element->AsSeekSequence(1, KRcommandSeek, actor, to, toLayer, toSector, animation, 0.0f);
        element->AppendToSequence(seek);
        auto* after = new KRSequence;
        auto* done = new KRSequenceElement;
        done->AsQuickSequence(1, KRcommandMoveDone, actor, 0, false, kNoAnimation, false);
        done->AppendToSequence(after);
        character->SetPostQuickSeekSequence(after);
        character->SetQuickActionSequence(seek);
        QLGeoPoint3D at(0.0f, 0.0f, 0.0f);
        uint16_t marker = animation == kRun ? kMarkerRun : kMarkerWalk;
        // The door marker needs all three: the door bit, a sector that really is a KRSectorDoor,
        // and a door attached to it. Otherwise the target is marked like open ground.
        const auto* doorSector = HasType(toSector, KRsectorTypeDoor) ? dynamic_cast<KRSectorDoor*>(toSector) : nullptr;
        const KRDoor* passage = doorSector != nullptr ? doorSector->mpDoor : nullptr;
        if (passage != nullptr) {
            marker = kMarkerDoor;
            // The marker stands at the middle of the door, not at the point asked for.
            if (mpFastFindGrid != nullptr) mpFastFindGrid->Convert2DTo3D(at, passage->mMiddlePoint, kSightDoor);
        } else if (mpFastFindGrid != nullptr) {
            mpFastFindGrid->Convert2DTo3D(at, to, kSightGround);
        } else {
            at = QLGeoPoint3D(to.x, to.y, 0.0f);
        }
        mTitbits.AddTitbit(at, toLayer, KRtitbitQuickAction, nullptr, marker, character, animation == kRun, 0);
        return false;
    }

    auto* sequence = new KRSequence;
    uint16_t step = 1;
    // Without a manager the sequence is not even filled, because it could not be launched.
    bool ok = mpSequenceManager != nullptr && sequence->AppendMoveToSequence(step, actor, animation, from, fromSector,
                                                                              fromLayer, to, toSector, toLayer,
                                                                              nullptr, 0.0f, false, false);
    if (!ok) {
        // The sequence has not been handed to the manager yet, so it still belongs to this method.
        delete sequence;
        Say(character, KRheroRemarkNoWay);
        return false;
    }
    // The closing element is appended after the path so that move-done comes at the end, and it
    // must be in place before the launch.
    auto* done = new KRSequenceElement;
    done->AsQuickSequence(step, KRcommandMoveDone, actor, 0, false, kNoAnimation, false);
    done->AppendToSequence(sequence);
    mpSequenceManager->LaunchSequence(sequence);
    Say(character, KRheroRemarkAcknowledged);
    return true;
}
