// What a brain knows of the characters: the detection level of each with
// the stimuli a change raises, the heard marks, the last known places, the
// hint a civilian passes on; and the considerations that its random
// decisions read.
#include <algorithm>

#include "game/characters/KRElementActorPC.h"
#include "game/level/KREngine.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementObject.h"
#include "game/sprite/KRSprite.h"
#include "platform/zarsdlfw.h"

namespace {

constexpr uint32_t kPostureDead = 14;
// Stimulus kinds handed to Think. UpdateDetection raises the first three, UpdateHearing the
// fourth.
constexpr uint32_t kKindSeen = 0;
constexpr uint32_t kKindIdentified = 1;
constexpr uint32_t kKindLost = 2;
constexpr uint32_t kKindHeard = 3;
constexpr uint32_t kKindScarecrow = 22;
constexpr uint32_t kSubstateWaiting = 150;

// Grows the vector up to the index, with value-initialised entries: index 4 in a vector of 2
// resizes it to 5. Growth can move the storage, so don't hold a returned reference across another
// call that may grow the same vector.
template <class T>
T& Entry(std::vector<T>& vector, size_t index) {
    if (vector.size() <= index) vector.resize(index + 1);
    return vector[index];
}

// Without an element or a sprite the caller gets a default-constructed position, so the result
// needs no null test but may name no real place.
KRposition PositionOf(const KRElement* element) {
    KRposition position;
    if (element != nullptr && element->mpSprite != nullptr) element->mpSprite->GetPosition(position);
    return position;
}

}  // namespace

// --- the characters -------------------------------------------------------------------

uint8_t KRArtificialIntelligence::GetNumberOfPC() {
    const KREngine* engine = KREngine::mpEngine;
    return engine != nullptr ? static_cast<uint8_t>(engine->mlistPC.Count()) : 0;
}

// An index past the list, or no engine, yields mpTheScareCrow instead of a character, so a result
// is no proof that the index was valid.
KRElement* KRArtificialIntelligence::GetPC(uint8_t index) {
    const KREngine* engine = KREngine::mpEngine;
    if (engine == nullptr || index >= engine->mlistPC.Count()) return mpTheScareCrow;
    return engine->mlistPC[index];
}

// With others set the test is inverted. For levels 0, 2, 2 and level 2 the count is 2, with others
// it is 1.
uint8_t KRArtificialIntelligence::GetNumberOfPCWithThisDetection(KRdetection level, bool others) {
    uint8_t count = 0;
    const uint8_t characters = GetNumberOfPC();
    for (uint8_t i = 0; i < characters; ++i) {
        // A character without an entry counts as not detected; reading it here does not grow the
        // vector.
        const KRdetection at = i < mvectorDetection.size() ? mvectorDetection[i] : kNotDetected;
        if ((at == level) != others) ++count;
    }
    return count;
}

// When no character matches, the index falls back to 0 and the first character comes back. Ask
// GetNumberOfPCWithThisDetection first where that difference matters.
KRElement* KRArtificialIntelligence::GetPCWithThisDetection(KRdetection level, uint8_t n) {
    if (GetNumberOfPC() == 0) return mpTheScareCrow;
    return GetPC(GetPCIndexWithThisDetection(level, n));
}

uint8_t KRArtificialIntelligence::GetPCIndexWithThisDetection(KRdetection level, uint8_t n) {
    const uint8_t characters = GetNumberOfPC();
    for (uint8_t i = 0; i < characters; ++i) {
        const KRdetection at = i < mvectorDetection.size() ? mvectorDetection[i] : kNotDetected;
        // n drops only on a match, because the level test comes first. For levels 2, 1, 2 with
        // level 2 and n 1, index 0 uses up the 1 and index 2 is returned.
        if (at == level && n-- == 0) return i;
    }
    return 0;
}

KRdetection& KRArtificialIntelligence::DetectionOf(uint8_t index) { return Entry(mvectorDetection, index); }

KRposition& KRArtificialIntelligence::LastKnownOf(uint8_t index) { return Entry(mvectorLastKnownPositions, index); }

void KRArtificialIntelligence::ThinkOnElement(uint32_t kind, KRElement* element, uint32_t payloadType) {
    KRStimulus stimulus(kind, payloadType);
    stimulus.mpElement = element;
    Think(stimulus);
}

// Filters the new level, stores it, then raises stimuli for the change: seen on leaving
// kNotDetected, identified on reaching 2, lost on falling back to kNotDetected. An unchanged level
// normally raises none.
void KRArtificialIntelligence::UpdateDetection(uint8_t index, KRdetection level) {
    KRdetection old = Entry(mvectorDetection, index);
    // Death is final here: no later level replaces it and no stimulus follows.
    if (old == kDetectedDead) return;
    // A dazzled NPC does not lose sight.
    if (mubDazzleRequest != 0 && level == kNotDetected && old != kNotDetected) return;
    // An identified character stays at 2 when level 1 is reported; only a full loss lowers it. The
    // tests below still go by the reported level, so such a report ends in the heard mark. The
    // store comes before the stimuli, so that a query made while thinking reads the new level.
    mvectorDetection[index] = old == 2 && level == 1 ? 2 : level;
    KRElement* character = GetPC(index);
    if (level != kNotDetected) {
        // Stamped before the test for an unchanged level, so a character held in view keeps the
        // hint's frame fresh.
        mulHintFrame = Frame();
        // Treating the old level as undetected makes an obviously hostile character count as newly
        // seen on each update, even at an unchanged level.
        if (mslReactionType == 3 && character != nullptr && character->IsObviouslyHostile()) old = kNotDetected;
    }
    if (level == old) return;
    // A jump from kNotDetected straight to 2 raises two stimuli, seen first and identified second.
    if (old == kNotDetected) ThinkOnElement(kKindSeen, character);
    if (level == 2) ThinkOnElement(kKindIdentified, character);
    if (level == kNotDetected) {
        // The view target is dropped before the stimulus, so a target chosen while thinking about
        // the loss is not thrown away again.
        if (mpOwner != nullptr) mpOwner->LoseViewTarget(character);
        ThinkOnElement(kKindLost, character);
    } else {
        // A detected character counts as heard already. After a loss, the same ongoing footsteps
        // raise no heard stimulus until a silent update clears the mark.
        HeardMark(index) = 1;
    }
}

// Pads the list with zeros up to the index, so a character not reported before starts as unheard.
uint8_t& KRArtificialIntelligence::HeardMark(uint8_t index) {
    while (mlistHeardMarks.Count() <= index) mlistHeardMarks.InsertLast(0);
    return mlistHeardMarks[index];
}

// Raises the heard stimulus only on the step from silence to sound, and only for an undetected
// character. Volumes 0, 40, 60, 0, 40 raise it at both 40s; the 60 merely continues the noise.
void KRArtificialIntelligence::UpdateHearing(uint8_t index, uint16_t volume) {
    if (mpOwner != nullptr && mpOwner->mpSprite != nullptr && mpOwner->mpSprite->mulPosture == kPostureDead) return;
    uint8_t& mark = HeardMark(index);
    const bool wasHeard = mark != 0;
    // Written before the early return below: silence has to clear the mark even though it raises
    // nothing, or the next footsteps would pass unnoticed.
    mark = volume != 0 ? 1 : 0;
    if (wasHeard || volume == 0 || Entry(mvectorDetection, index) != kNotDetected) return;
    KRStimulus stimulus(kKindHeard, KRStimulus::kNoise);
    stimulus.mnoise.mposition = PositionOf(GetPC(index));
    stimulus.mnoise.mulType = KRnoise::kFootsteps;
    stimulus.mnoise.muwVolume = volume;
    stimulus.mnoise.muwSourceIndex = index;
    stimulus.mnoise.muwValue = 0;
    Think(stimulus);
}

// With the marks cleared, footsteps that never paused can raise the heard stimulus again.
void KRArtificialIntelligence::ResetAcousticalPCDetections() {
    for (uint8_t& mark : mlistHeardMarks) mark = 0;
}

// Characters get the remembered place, not the current one, so the brain does not learn where an
// unseen character went. Other elements get their present position.
KRposition KRArtificialIntelligence::LastKnownPosition(KRElement* element) {
    if (element == nullptr) return KRposition();
    if ((element->mulType & 3) == 3) return Entry(mvectorLastKnownPositions, element->GetListIndex());
    KRposition position = PositionOf(element);
    if (element->mpSprite != nullptr) {
        // Only x and y are replaced by the 3D position's; the rest stays as GetPosition filled it.
        position.mfX = element->mpSprite->mPosition3D.x;
        position.mfY = element->mpSprite->mPosition3D.y;
    }
    return position;
}

// Objects and other humans are tested through the owner's senses at the moment of the call, while
// a character's answer comes from the level UpdateDetection stored last. An element of none of
// these classes counts as undetected.
bool KRArtificialIntelligence::MyIsDetecting(KRElement* element) {
    if (element == nullptr || mpOwner == nullptr) return false;
    if ((element->mulType & 3) == 1) {
        auto* object = dynamic_cast<KRElementObject*>(element);
        uint16_t speed = 0;
        uint32_t unused = 0;
        return object != nullptr && mpOwner->IsDetecting(object, speed, unused) != 0;
    }
    if ((element->mulType & 15) == 15) {
        const uint16_t index = element->GetListIndex();
        return index < mvectorDetection.size() && mvectorDetection[index] != kNotDetected;
    }
    auto* human = dynamic_cast<KRElementActorHuman*>(element);
    uint16_t speed = 0;
    uint32_t unused = 0;
    return human != nullptr && mpOwner->IsDetecting(human, speed, unused, 0) != 0;
}

// Sorts by the low type bits: 15 in the low four gives 0, 1 in the low two gives 2, the rest and
// null give 1. A type of 7 has 3 in its low two bits and so gives 1.
uint8_t KRArtificialIntelligence::GetTargetType(KRElement* element) {
    if (element == nullptr) return 1;
    if ((element->mulType & 15) == 15) return 0;
    if ((element->mulType & 3) == 1) return 2;
    return 1;
}

// --- hints ----------------------------------------------------------------------------

void KRArtificialIntelligence::CreateListOfBigBrothersYouCanAlert(KRposition where, uint32_t frame,
                                                                  KRquestion question, bool force) {
    // Question, frame and list are reset before the checks, so a refused hint leaves nobody to
    // alert from an earlier one.
    mulHintQuestion = question;
    mulHintFrame = frame;
    mlistBigBrothers.Destroy();
    if (where.muwLevel == 0xFFFF || !FindAccessiblePosition(where)) return;
    // Only an NPC on duty, searching, alerted or fighting passes a hint on.
    if (mulAIState != 1 && mulAIState != 2 && mulAIState != 3 && mulAIState != 4 && mulAIState != 10) return;
    mposHint = where;
    const KREngine* engine = KREngine::mpEngine;
    if (engine == nullptr) return;
    for (KRElementActorNPC* npc : engine->mlistNPC) {
        if (npc == nullptr || npc == mpOwner || !npc->IsVillain() || npc->mpSprite == nullptr ||
            npc->mpSprite->mulPosture == kPostureDead)
            continue;
        // With force the question is not put at all. Find keeps an NPC from entering the list
        // twice.
        if ((force || npc->AnswerQuestion(question, true)) && mlistBigBrothers.Find(npc) < 0)
            mlistBigBrothers.InsertLast(npc);
    }
}

// The frame can be later than the one given with the hint, since UpdateDetection overwrites
// mulHintFrame whenever it reports a character as detected.
void KRArtificialIntelligence::GetHintByTelepathy(KRhint& hint) {
    hint.mposition = mposHint;
    hint.mulFrame = mulHintFrame;
    hint.mpInformant = mpOwner;
    hint.mbFlag = 0;
    hint.mulQuestion = mulHintQuestion;
}

void KRArtificialIntelligence::YellHeyItsOnlyAScarecrow() {
    const KREngine* engine = KREngine::mpEngine;
    if (engine == nullptr || mpOwner == nullptr || mpOwner->mpSprite == nullptr) return;
    const QLGeoPoint2D& at = mpOwner->mpSprite->mPositionMap;
    for (KRElementActorNPC* npc : engine->mlistNPC) {
        if (npc == nullptr || npc == mpOwner || !npc->IsVillain() || npc->mpSprite == nullptr) continue;
        const QLGeoVector2D d(at, npc->mpSprite->mPositionMap);
        // The reach is a circle of radius 500, as 250000 is 500 squared; the first test cheaply
        // discards far NPCs. An offset of (400, 400) passes it but fails the second with 320000.
        if (d.MaxNorm() < 500.0f && d.SquareNorm() < 250000.0f) npc->ThinkOn(kKindScarecrow);
    }
}

// Follows the chain of NPCs waiting for one another. maxLinks 0 tests just the one this NPC waits
// for, 1 also the one that NPC waits for. The limit ends the walk if they wait in a ring.
bool KRArtificialIntelligence::IsIndirectlyWaitingForMe(KRElementActorNPC* npc, uint16_t maxLinks) {
    KRArtificialIntelligence* current = this;
    for (uint32_t links = 0; links <= maxLinks; ++links) {
        if (current->mulSubstate != kSubstateWaiting || current->mpWaitingFor == nullptr) return false;
        if (current->mpWaitingFor == npc) return true;
        current = current->mpWaitingFor;
    }
    return false;
}

// --- decisions ------------------------------------------------------------------------

void KRArtificialIntelligence::ConsiderValue(bool positive, uint8_t value, uint8_t weight, uint8_t threshold) {
    // Without a threshold the value joins a weighted mean, a negative one mirrored: 80 with weight
    // 3 adds 240, or 60 if negative. Values are expected within 0 to 100.
    if (threshold == 0) {
        muwSumOfValuesToConsider = static_cast<uint16_t>(muwSumOfValuesToConsider +
                                                         weight * (positive ? value : 100 - value));
        muwSumOfWeights = static_cast<uint16_t>(muwSumOfWeights + weight);
        return;
    }
    // With a threshold only the excess counts: 70 over 50 with weight 2 adds or subtracts 40. At
    // or below the threshold neither sum nor weight changes.
    if (value > threshold) {
        const int32_t excess = (value - threshold) * weight;
        mswSumOfTresholdValuesToConsider =
            static_cast<int16_t>(mswSumOfTresholdValuesToConsider + (positive ? excess : -excess));
        muwSumOfTresholdWeights = static_cast<uint16_t>(muwSumOfTresholdWeights + weight);
    }
    // Set even when the threshold was not passed, because EvaluateConsiderations picks its base
    // from these flags when no plain value was given.
    if (positive) mbPositiveTresholdValues = true;
    else mbNegativeTresholdValues = true;
}

// Turns the collected values into a score from 0 to 100 and clears them, so each decision may call
// it once. A second call finds nothing and returns 50.
uint8_t KRArtificialIntelligence::EvaluateConsiderations() {
    const uint16_t weights = muwSumOfWeights;
    int32_t base;
    // Plain values give their mean. With thresholds alone the score starts at 0 if they are all
    // positive, at 100 if all negative, and at 50 if mixed.
    if (weights != 0) base = muwSumOfValuesToConsider / weights;
    else if (mbPositiveTresholdValues == mbNegativeTresholdValues) base = 50;
    else base = mbPositiveTresholdValues ? 0 : 100;
    int32_t score = base;
    if (muwSumOfTresholdWeights != 0) {
        // Each threshold weight counts as base plus excess. A plain 60 with weight 2 and a
        // positive excess of 20 with weight 2 give (120 + 120 + 40) / 4 = 70. The sum must fit 16
        // signed bits.
        const auto sum = static_cast<int16_t>(static_cast<uint16_t>(base * muwSumOfTresholdWeights + muwSumOfValuesToConsider +
                                                                    mswSumOfTresholdValuesToConsider));
        score = sum / static_cast<int32_t>(weights + muwSumOfTresholdWeights);
    }
    muwSumOfValuesToConsider = muwSumOfWeights = muwSumOfTresholdWeights = 0;
    mswSumOfTresholdValuesToConsider = 0;
    mbPositiveTresholdValues = mbNegativeTresholdValues = false;
    return static_cast<uint8_t>(std::clamp(score, 0, 100));
}

// The five chances belong to scores 0, 25, 50, 75 and 100, with straight lines between. For 0, 10,
// 40, 80, 100 and score 60 the chance is 40 + 10 * 40 / 25 = 56.
bool KRArtificialIntelligence::RandomBool(uint16_t p0, uint16_t p25, uint16_t p50, uint16_t p75, uint16_t p100) {
    const int32_t s = EvaluateConsiderations();
    const uint16_t anchors[5] = {p0, p25, p50, p75, p100};
    // Score 100 would give band 4 and read past the last anchor; held at 3 it still reaches
    // exactly p100.
    const int32_t band = std::min(s / 25, 3);
    const int32_t low = anchors[band];
    const int32_t high = anchors[band + 1];
    const auto p = static_cast<uint8_t>(low + (s - band * 25) * (high - low) / 25);
    return vardrand() % 100 < p;
}

// One straight line from pmin to pmax, which may also fall: from 80 to 20 a score of 25 gives 65.
bool KRArtificialIntelligence::RandomBool(uint16_t pmin, uint16_t pmax) {
    const int32_t s = EvaluateConsiderations();
    const auto p = static_cast<uint8_t>(pmin + (static_cast<int32_t>(pmax) - pmin) * s / 100);
    return vardrand() % 100 < p;
}

// Involves no chance: the same considerations give the same answer. Threshold 0 is always met, one
// above 100 never.
bool KRArtificialIntelligence::NoOrYes(uint8_t threshold) { return EvaluateConsiderations() >= threshold; }

// The score is taken even for distribution 0, which ignores it, so the considerations are used up
// in every case.
int16_t KRArtificialIntelligence::RandomValue(uint32_t distribution, int16_t min, int16_t max) {
    const int32_t s = EvaluateConsiderations();
    const int32_t d = max - min;
    const int32_t r = s * d / 100;
    // Adds three draws, which cluster around the middle, then shifts them back by the offset. For
    // 0 to 100 at score 50, distribution 1 spans 25 to 70 and distribution 2 spans 0 to 96.
    auto spread = [&](float width, float offset) {
        const auto n = static_cast<int32_t>(width * static_cast<float>(d));
        int32_t draws = 0;
        // A small range rounds n down to 0, and a remainder by 0 must not be taken. With d 5 and
        // width 0.166 no draw is made.
        if (n > 0)
            for (int i = 0; i < 3; ++i) draws += vardrand() % n;
        const auto value =
            static_cast<int16_t>(min + r + draws - static_cast<int32_t>(offset * static_cast<float>(d)));
        // std::clamp requires min not to exceed max, so distributions 1 and 2 need an ordered
        // range.
        return std::clamp(value, min, max);
    };
    switch (distribution) {
        // max itself is never drawn; an empty or reversed range gives min instead of a remainder
        // by 0 or less.
        case 0: return min == max || d <= 0 ? min : static_cast<int16_t>(min + vardrand() % d);
        case 1: return spread(0.166f, 0.25f);
        case 2: return spread(0.333f, 0.5f);
        case 3: return static_cast<int16_t>(min + r);
        default: return 0;
    }
}
