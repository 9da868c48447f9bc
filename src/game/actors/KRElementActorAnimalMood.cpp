// The animals' mood machine: stimuli, the staggered 16-tick tests of
// neighbours, wandering inside the home box, startle runs, restless cries
// and flights. Every random number is drawn in the order written here, so
// that a seeded run plays the same.
#include <algorithm>
#include <cmath>

#include "game/IsOneOf.h"
#include "game/actors/KRElementActorAnimal.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/actors/KRsequenceState.h"
#include "game/level/KRElementActorNPCInterface.h"
#include "game/level/KREngine.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSeekPoint.h"
#include "game/sprite/KRSprite.h"
#include "geometry/QLGeoVector2D.h"
#include "platform/zarsdlfw.h"

namespace {

// Drives mulMood from two sides: Hourglass runs the periodic tests, while Think and
// SendCondolationCard bring in events. Reactions that move the animal launch a sequence, whose end
// returns through SendCondolationCard to MoveEnded, which settles the mood or starts the next
// move. mpointDanger and muwDangerRadius tell a flight where to run from and how far. muwCountdown
// belongs to the mood stored in mulCountdownMood, so CountdownRule has to follow a mood change to
// cancel a countdown left from the old mood.
constexpr uint16_t kMoodGoToRun = 1;
constexpr uint16_t kMoodGoToStraight = 16;
constexpr uint16_t kMoodGoToCreep = 8;
// Both sets contain the straight bit (20 = 16 + 4, 21 = 16 + 4 + 1), so GoTo refuses them when the
// straight line is blocked; the run adds bit 1.
constexpr uint16_t kMoodWalkFlags = 20;
constexpr uint16_t kMoodRunFlags = 21;
constexpr uint16_t kMoodFleeTries = 20;

// The element's own grid wins over the engine's. The result can be null, which callers have to
// check.
KRFastFindGrid* MoodGrid(const KRElement& element) {
    if (element.mpFastFindGrid != nullptr) return element.mpFastFindGrid;
    KREngine* engine = KREngine::mpEngine;
    return engine != nullptr ? engine->mpFastFindGrid : nullptr;
}

// The mask lets callers pass sums outside 0 to 15: -1 becomes 15.
QLGeoVector2D MoodSectorVector(int sector) {
    QLGeoVector2D v(0.0f, 0.0f);
    v.SetSector0to15(static_cast<uint8_t>(sector & 15), 1.0f);
    return v;
}

// The count is tested first, since an animation number past the table must not be used as an
// index.
bool MoodHasRow(const KRSprite& sprite, uint32_t animation) {
    return animation < static_cast<uint32_t>(sprite.marrayRowOfAnimation.Count()) &&
           sprite.marrayRowOfAnimation[static_cast<int>(animation)] != KRSprite::kNoRow;
}

}  // namespace

// How far the sprite's special point of the animation, in its current
// direction, lies from its map point; 0 when the sprite has no such row.
float KRElementActorAnimal::SpecialPointDistance(const KRSprite& sprite, uint32_t animation) {
    if (!MoodHasRow(sprite, animation)) return 0.0f;
    // An animation's rows lie one after another by direction: a first row of 32 and direction 5
    // give row 37.
    const int row = sprite.marrayRowOfAnimation[static_cast<int>(animation)] + (sprite.muwDirection & 15);
    if (row >= sprite.GetRows().Count()) return 0.0f;
    // The row's point is an offset from the sprite position, so it is made absolute before it is
    // measured against the map point.
    const QLGeoPoint2D point = sprite.mPositionSprite + QLGeoVector2D(sprite.GetPoint(static_cast<uint16_t>(row)));
    return (point - sprite.mPositionMap).Norm();
}

namespace {

void MoodLaunch(KRSequence* sequence) {
    if (KRSequenceManager::mpInstance != nullptr)
        KRSequenceManager::mpInstance->LaunchSequence(sequence);
    else
        delete sequence;
}

}  // namespace

bool KRElementActorAnimal::Hourglass() {
    if (!KRElementActor::Hourglass()) return false;
    const uint32_t tick = mpUniversalFrameCounter != nullptr ? *mpUniversalFrameCounter : 0;
    // The factor 3 spreads the herd over the ticks: number 0 is tested at ticks 7, 23 and 39,
    // number 1 at 10 and 26. As 3 is odd, sixteen consecutive numbers fall on sixteen different
    // ticks. Unsigned wrap-around does no harm, because only the low four bits count.
    if (mbInPlay && ((tick - 3u * muwRegisterNumber) & 15u) == 7u) The16thFrame(0);
    return true;
}

// Alarms are counted before the early return, so each one needs its own all-clear. A second alarm
// replaces the radius but does not restart the countdown: 200 followed by 400 leaves a count of 2,
// radius 400 and the first countdown running.
void KRElementActorAnimal::Alarm(uint16_t radius, uint16_t countdown) {
    ++muwAlarmCount;
    muwDangerRadius = radius;
    if (mulMood == kAlarmed) return;
    mulMood = kAlarmed;
    muwCountdown = countdown;
    mulCountdownMood = kAlarmed;
}

void KRElementActorAnimal::AllClear() {
    --muwAlarmCount;
    // The mood changes only when the last open alarm is cleared.
    if (muwAlarmCount != 0) return;
    mulMood = kCalm;
    muwCountdown = 5;
    mulCountdownMood = kCalm;
}

// Countdowns are in steps of The16thFrame: 5 starts the flight at the fifth step, within 80 ticks,
// and 2 at the second, within 32.
void KRElementActorAnimal::DynamiteStandardProcedure() { Alarm(200, 5); }
void KRElementActorAnimal::TNTStandardProcedure() { Alarm(400, 2); }
void KRElementActorAnimal::AllClearStandardProcedure() { AllClear(); }

void KRElementActorAnimal::MoveEnded() {
    switch (mulMood) {
        case kRestless:
            // mbRestless holds the result of the latest neighbour test, so the animal keeps moving
            // as long as someone is still close.
            if (mbRestless)
                WalkSomewhere();
            else
                mulMood = kCalm;
            break;
        case kWandering:
        case kStartled: mulMood = kCalm; break;
        case kAlarmed:
        case kFleeing:
            // Other species flee again after each move. The chain ends when Flee finds them
            // outside the danger radius; their mood then stays at fleeing until an all-clear.
            if (mulSpecies == 0 || mulSpecies == kCompanion)
                mulMood = kCalm;
            else
                Flee(false);
            break;
        default: break;
    }
}

void KRElementActorAnimal::Think(uint32_t stimulus) {
    if (mbAILocked) return;
    // Relies on the numeric order of the moods: 0 to 3 may be interrupted by a startle or
    // restlessness, while alarm and flight may not. The flee stimulus works the other way round.
    const bool early = mulMood <= kStartled;
    switch (stimulus) {
        case kMoveEnded:
            if (mulMood != kCalm) MoveEnded();
            break;
        case kNewHome: ThisIsYourNewHome(); break;
        case kSmallAlarm: Alarm(200, 5); break;
        case kLargeAlarm: Alarm(400, 2); break;
        case kAllClear: AllClear(); break;
        case kWalkSomewhere:
            if (mulMood == kCalm || mulMood == kRestless) WalkSomewhere();
            break;
        case kStartle:
            if (early) Startle();
            break;
        case kGetRestless:
            if (early) GetRestless();
            break;
        case kFlee:
            if (!early) {
                mulMood = kFleeing;
                Flee(false);
            }
            break;
        default: break;
    }
    // If the stimulus moved the animal out of the mood that started the countdown, this cancels
    // it; an alarm that just set both is left running.
    CountdownRule();
}

void KRElementActorAnimal::The16thFrame(unsigned char /*unused*/) {
    // The old value is kept so that GetRestless is called when a neighbour comes into the box, not
    // again on each test while it stays there.
    const bool wasRestless = mbRestless != 0;
    mbRestless = 0;
    KRSprite& sprite = *mpSprite;
    KREngine* engine = KREngine::mpEngine;
    // The restless box switches on the whole scan; a startle box alone is not tested.
    if (mboxRestless.IsSomewhere() && engine != nullptr) {
        const QLGeoVector2D here(sprite.mPositionMap);
        // The stored boxes are relative to the map point and are moved to where the animal stands
        // now.
        const QLGeoBoundingBox2D restless = mboxRestless + here;
        const QLGeoBoundingBox2D startle = mboxStartle.IsSomewhere() ? mboxStartle + here : QLGeoBoundingBox2D();
        const bool small = GetAnimalSize() == 0;
        for (int i = 0; i < engine->marrayActors.Count(); ++i) {
            KRElementActor* other = engine->marrayActors[i];
            if (other == nullptr || other == this || other->mpSprite == nullptr) continue;
            const KRSprite& there = *other->mpSprite;
            const bool together = there.mpSector == sprite.mpSector && there.muwLevel == sprite.muwLevel;
            bool stop = false;
            // Sector and level must match, so nobody startles it through a wall or from another
            // floor. An animal of size 0 reacts to actors of any size, others only to those of
            // nonzero size.
            if ((other->mulType & 3) == 3 && together && (small || other->GetAnimalSize() != 0) &&
                startle.IsInside_p(there.mPositionMap)) {
                // The danger point is recorded even while the AI is locked; only the reaction is
                // held back.
                mpointDanger = there.mPositionMap;
                if (!mbAILocked && mulMood <= kStartled) Startle();
                CountdownRule();
                stop = true;
            }
            // Bits 15 include bits 3, so the same actor can pass both tests in one step: the
            // startle comes first, and restlessness then has the last word on the mood.
            if ((other->mulType & 15) == 15 && together && restless.IsInside_p(there.mPositionMap)) {
                mbRestless = 1;
                if (!wasRestless) {
                    mpointDanger = there.mPositionMap;
                    if (!mbAILocked && mulMood <= kStartled) GetRestless();
                    CountdownRule();
                }
                stop = true;
            }
            // The first actor that matches ends the scan, so the order of the engine's array
            // decides, not the distance.
            if (stop) break;
        }
    }
    if (muwCountdown != 0) {
        --muwCountdown;
        // The step from 1 to 0 happens once. If the AI is locked at that moment, the countdown is
        // spent without a flight.
        if (muwCountdown == 0 && !mbAILocked) {
            if (mulMood == kAlarmed || mulMood == kFleeing) {
                mulMood = kFleeing;
                Flee(false);
            }
            CountdownRule();
        }
    }
    if (mulMood == kCalm && !IsTiedUp() && mulSpecies != kCompanion && !HasRider() && !IsClaimed()) {
        // The wait drawn at the start of a walk runs down only here, in the calm mood, so it
        // becomes the pause after the walk. At 0 the next walk is tried on each step until one
        // succeeds.
        if (muwWaitCounter != 0) {
            --muwWaitCounter;
            muwFailedWalks = 0;
        } else if (!mbAILocked) {
            WalkSomewhere();
            CountdownRule();
        }
    }
}

void KRElementActorAnimal::Startle() {
    if (mulSpecies != 1 && mulSpecies != 3 && mulSpecies != 5) return;
    const QLGeoPoint2D here = GetMapPoint();
    QLGeoVector2D away = here - mpointDanger;
    // Standing exactly on the danger point gives no direction, and a zero vector cannot be
    // normalised; the mood stays as it was.
    if (away.x == 0.0f && away.y == 0.0f) return;
    away.Normalize();
    // From (130, 140) with danger at (100, 100), the offset (30, 40) becomes (0.6, 0.8) and is
    // then stretched to the species' walk distance.
    away = away * static_cast<float>(marrWalkDistance[mulSpecies]);
    GoTo(here + away, kMoodRunFlags);
    mulMood = kStartled;
}

// Species other than 1, 3 and 5 leave before anything changes, the mood included.
void KRElementActorAnimal::GetRestless() {
    uint32_t noise = 0;
    switch (mulSpecies) {
        case 1: noise = 16; break;
        case 3: noise = 18; break;
        case 5: noise = 17; break;
        default: return;
    }
    KRposition position;
    mpSprite->GetPosition(position);
    KRElementActorNPCInterface::MakeNoise(noise, position, mpSprite->mPosition3D.z, nullptr);
    // Set before the walk, because WalkSomewhere treats a calm animal differently: it would turn
    // the mood to wandering and draw a wait.
    mulMood = kRestless;
    if (!mbAILocked) {
        // Without a neighbour in the box, as when the stimulus comes through Think, the animal
        // makes its noise and is calm again.
        if (mbRestless)
            WalkSomewhere();
        else
            mulMood = kCalm;
    }
    CountdownRule();
}

QLGeoBoundingBox2D KRElementActorAnimal::OwnMoveBox() const {
    // Shifted to the origin because the grid's straight-line test is given the start point
    // separately.
    return GetMoveBoxMap() - QLGeoVector2D(mpSprite->mPositionMap);
}

// An unloaded horse uses the extra row 8 and a loaded one row 0. A species past the tables also
// falls back to row 0.
uint32_t KRElementActorAnimal::WanderRow() const {
    if (mulSpecies == 0 && !HasAttachedObject()) return kHorseWithoutLoad;
    return mulSpecies < kSpecies ? mulSpecies : 0;
}

void KRElementActorAnimal::WalkSomewhere() {
    const uint32_t t = WanderRow();
    const QLGeoPoint2D here = GetMapPoint();
    if (!mboxTerritory.IsInside_p(here)) {
        // Flags 0 skip the straight-line test, so the way home may lead round obstacles. No
        // direction is drawn in this case.
        GoTo(mboxTerritory.GetCenter(), 0);
        mulMood = kWandering;
        muwWaitCounter = static_cast<uint16_t>(vardrand() % marrWaitTime[t]);
        return;
    }
    // Each failed walk widens the possible turn by one direction on either side, so a cornered
    // animal gradually looks further round.
    const int s = marrMaxTurnAngle[t] + muwFailedWalks;
    const int r1 = vardrand();
    // The remainder minus s lies between -s and s. With s = 2, a remainder of 4 turns by +2, and
    // direction 15 becomes 17 & 15 = 1.
    const int direction = (mpSprite->muwDirection + r1 % (2 * s + 1) - s) & 15;
    const int d = marrWalkDistance[t];
    const int r2 = vardrand();
    // For a walk distance of 100 this gives 20 to 119, and a run adds another 100. The distance
    // and wait entries must not be 0, as both are used as divisors.
    int length = r2 % d + d / 5;
    bool run = mbRestless != 0;
    // A restless animal runs without drawing a number. Drawing one anyway would shift the random
    // numbers that follow.
    if (!run) run = vardrand() % 100 < marrRunProbability[t];
    uint16_t flags = kMoodWalkFlags;
    if (run) {
        length += d;
        flags = kMoodRunFlags;
    }
    const QLGeoPoint2D target = here + MoodSectorVector(direction) * static_cast<float>(length);
    if (!GoTo(target, flags)) {
        // The failure count stops at 8. A zero wait makes a calm animal try again on its next
        // step.
        if (muwFailedWalks <= 7) {
            ++muwFailedWalks;
            muwWaitCounter = 0;
        }
        return;
    }
    if (mulMood == kCalm) {
        mulMood = kWandering;
        muwWaitCounter = static_cast<uint16_t>(vardrand() % marrWaitTime[t]);
    } else {
        muwFailedWalks = 0;
    }
}

// True means that the checks passed and a move was passed on, not that the target was reached.
bool KRElementActorAnimal::GoTo(const QLGeoPoint2D& target, uint16_t flags) {
    const KREngine* engine = KREngine::mpEngine;
    const QLGeoVector2D size = engine != nullptr ? engine->mvMapSize : QLGeoVector2D(0.0f, 0.0f);
    // The map's edges are excluded. Without an engine the size is 0, so every target is refused.
    if (!(target.x > 0.0f && target.x < size.x && target.y > 0.0f && target.y < size.y)) return false;
    KRSprite& sprite = *mpSprite;
    if ((flags & kMoodGoToStraight) != 0) {
        const KRFastFindGrid* grid = MoodGrid(*this);
        if (grid == nullptr || !grid->IsStraightMovementAutorized(sprite.mPositionMap, target, sprite.muwLevel,
                                                                  OwnMoveBox()))
            return false;
    }
    // Creeping takes precedence over running, and a sprite without rows for animation 5 walks
    // instead.
    uint32_t animation = 3;
    if ((flags & kMoodGoToCreep) != 0)
        animation = 133;
    else if ((flags & kMoodGoToRun) != 0 && MoodHasRow(sprite, 5))
        animation = 5;
    // A ridden horse is moved through its living rider, whose walks the
    // horse carries out.
    KRElementActor* subject = this;
    if (KRElementActor* rider = GetRider(); rider != nullptr && rider->mpSprite->mulPosture != 14) subject = rider;
    auto* sequence = new KRSequence;
    auto* element = new KRSequenceElement;
    element->AsGenericMove(1, KRcommandMove, subject, target, animation, nullptr, 0.0f,
                           false, false);
    element->AppendToSequence(sequence);
    MoodLaunch(sequence);
    return true;
}

void KRElementActorAnimal::ForgetElements(const std::unordered_set<const KRElement*>& gone) {
    KRElementActor::ForgetElements(gone);
    // Runs backwards so that a deletion does not shift entries still to be checked.
    for (int i = mlistPeanuts.Count() - 1; i >= 0; --i)
        if (gone.count(mlistPeanuts[i]) != 0) mlistPeanuts.Delete(i);
}

void KRElementActorAnimal::SendCondolationCard(KRSequenceElement* element) {
    // Taken before the actor's handler runs, so that the comparison uses the element that was
    // running when the card arrived, whatever the handler does to the field.
    KRSequenceElement* running = mpRunningElement;
    KRElementActor::SendCondolationCard(element);
    if (element == nullptr || element != running || HasRider()) return;
    const uint32_t command = element->meCommand;
    if (!IsBetween(command, KRcommandFirstMove, KRcommandMovePathIn)) return;
    // A move that was broken off makes the present spot the centre of its territory, instead of
    // sending the animal back towards a place it may not reach.
    if (element->meState != KRsequenceStateDone) {
        Think(kNewHome);
        return;
    }
    if (mbAILocked) return;
    MoveEnded();
    CountdownRule();
}

// For a horse this only finds a target, because Flee places the move behind the rearing in one
// sequence; for others GoTo launches the move at once. reached is written only on success.
bool KRElementActorAnimal::TryRunAway(bool horse, QLGeoPoint2D& reached) {
    const QLGeoPoint2D here = GetMapPoint();
    int direction = (here - mpointDanger).GetSector0to15(1.0f) & 15;
    const KRFastFindGrid* grid = MoodGrid(*this);
    for (uint16_t i = 0; i < kMoodFleeTries; ++i) {
        // Starts directly away from the danger, then each try shifts the previous direction by -1,
        // 0 or 1. The shifts add up, so repeated failures can lead well off the first line. The
        // length is 50 to 99.
        direction = (direction + vardrand() % 3 - 1) & 15;
        const int length = 50 + vardrand() % 50;
        const QLGeoPoint2D target = here + MoodSectorVector(direction) * static_cast<float>(length);
        if (horse) {
            if (grid != nullptr &&
                grid->IsStraightMovementAutorized(here, target, mpSprite->muwLevel, OwnMoveBox())) {
                reached = target;
                return true;
            }
        } else if (GoTo(target, kMoodRunFlags)) {
            reached = target;
            return true;
        }
    }
    return false;
}

// Horses rear and then run, the companion goes back to its owner, and the rest make for a seek
// point or take one short run away from the danger.
void KRElementActorAnimal::Flee(bool toSeekPoint) {
    if (!mbInPlay) return;
    KRSprite& sprite = *mpSprite;
    const QLGeoPoint2D here = sprite.mPositionMap;
    if (mulSpecies == 0) {
        KRSeekPoint* point = nullptr;
        int r = 0;
        if (toSeekPoint) {
            point = GetNearestSeekPoint(50);
        } else {
            r = vardrand();
            point = GetFarestSeekPoint(mpointDanger, static_cast<uint16_t>((r + 50) & 1000));
        }
        mbFleeing = 1;
        auto* sequence = new KRSequence;
        mulMood = kFleeing;
        // The rearing is step 1 and the run step 2, so the horse rears before it moves.
        auto* thrower = new KRSequenceElement;
        thrower->AsQuickSequence(1, KRcommandHorseRears, this, 0, false, KRSequenceElement::kNoAnimation, false);
        thrower->AppendToSequence(sequence);
        uint16_t step = 2;
        if (point != nullptr) {
            const QLGeoVector2D toDanger = here - mpointDanger;
            // The stop is a random distance below about half of that to the danger: 200 gives a
            // bound of 101 and so a stop of 0 to 100.
            const int bound = static_cast<int>(toDanger.MaxNorm() * 0.5f + 1.0f);
            const int stop = bound > 0 ? vardrand() % bound : 0;
            const KRposition& at = point->mPosition;
            if (!sequence->AppendMoveToSequence(step, this, 5, here, sprite.mpSector, sprite.muwLevel,
                                                QLGeoPoint2D(at.mfX, at.mfY), at.mpSector, at.muwLevel, nullptr,
                                                static_cast<float>(stop), false, false)) {
                delete sequence;
                return;
            }
        } else {
            QLGeoPoint2D target;
            // If all tries fail, the sequence is still launched and the horse only rears.
            if (TryRunAway(true, target)) {
                auto* move = new KRSequenceElement;
                move->AsGenericMove(step, KRcommandMove, this, target, 5, nullptr, 0.0f,
                                    true, false);
                move->AppendToSequence(sequence);
            }
        }
        MoodLaunch(sequence);
        return;
    }
    if (mulSpecies == kCompanion) {
        // Once the flag is set, further calls do not launch a second walk home.
        if (mbFleeing) return;
        mbFleeing = 1;
        KRElementActor* owner = FindOwner();
        if (owner == nullptr) return;
        ReturnToOwner(SpecialPointDistance(*owner->mpSprite, 97));
        return;
    }
    if (toSeekPoint) {
        KRSeekPoint* point = GetNearestSeekPoint(50);
        mbFleeing = 1;
        mulMood = kFleeing;
        if (point == nullptr) return;
        auto* sequence = new KRSequence;
        uint16_t step = 1;
        const KRposition& at = point->mPosition;
        if (!sequence->AppendMoveToSequence(step, this, 5, here, sprite.mpSector, sprite.muwLevel,
                                            QLGeoPoint2D(at.mfX, at.mfY), at.mpSector, at.muwLevel, nullptr, 0.0f,
                                            false, false)) {
            delete sequence;
            return;
        }
        MoodLaunch(sequence);
        return;
    }
    mulMood = kFleeing;
    // Far enough away, no move is ordered and so no finished move calls Flee again. With radius
    // 200 and a start 60 away, runs of at most 99 need at least two rounds.
    if ((here - mpointDanger).MaxNorm() > static_cast<float>(muwDangerRadius)) return;
    QLGeoPoint2D reached;
    TryRunAway(false, reached);
}

KRSeekPoint* KRElementActorAnimal::GetNearestSeekPoint(uint16_t spread) {
    // Both numbers are drawn even for a spread of 0, so the spread does not change how many random
    // numbers are used.
    const int r1 = vardrand();
    const int r2 = vardrand();
    const int width = 2 * spread;
    QLGeoPoint2D origin = GetMapPoint();
    if (width > 0) {
        // A spread of 50 shifts each coordinate by -50 to 49, so animals standing together need
        // not choose the same point.
        origin.x += static_cast<float>(r1 % width - spread);
        origin.y += static_cast<float>(r2 % width - spread);
    }
    const QLArrayAutoDelete<KRSeekPoint*>& points = KREngine::SeekPoints();
    KRFastFindGrid* grid = MoodGrid(*this);
    const KRSprite& sprite = *mpSprite;
    KRSeekPoint* best = nullptr;
    float bestDistance = 65432.0f;
    for (int i = 0; i < points.Count(); ++i) {
        KRSeekPoint* point = points[i];
        const KRposition& at = point->mPosition;
        const float d = (origin - at).MaxNorm();
        // The cheap distance test comes before the path search, which then runs only for points
        // that could win. Equal distances keep the earlier point.
        if (d >= bestDistance) continue;
        // A point in the same sector is taken without a search; another sector needs a path
        // through doors. The door list is discarded, as only the answer counts. Without a grid,
        // only the animal's own sector qualifies.
        bool accepted = at.mpSector == sprite.mpSector;
        if (!accepted && grid != nullptr) {
            QLList<KRDoor*> doors;
            accepted = grid->FindPathDoors(doors, this, sprite.mPositionMap, sprite.mpSector, sprite.muwLevel,
                                           QLGeoPoint2D(at.mfX, at.mfY), at.mpSector, at.muwLevel);
        }
        if (!accepted) continue;
        best = point;
        bestDistance = d;
    }
    return best;
}
