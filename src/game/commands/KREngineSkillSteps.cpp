// The steps that the skills' handlers share: the gait of the click, the
// target under the pointer and the remembered one, the long press that
// must issue once, the seek with its post-seek sequence, and launching or
// storing the result as a quick action.
#include "game/KRheroRemark.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/characters/KRElementActorPC.h"
#include "game/level/KRElement.h"
#include "game/level/KREngine.h"
#include "game/level/KRrawInput.h"
#include "game/sprite/KRSprite.h"

namespace {
// Frames of rest the next preview waits for after a throw.
constexpr int32_t kHoverAfterThrow = -100;
}  // namespace

bool KREngine::IsDoubleClick(const KRrawInput& input) { return (input.muwClicks & KRrawInput::kClickLeftDouble) != 0; }

bool KREngine::IsLongPress(const KRrawInput& input) { return (input.muwClicks & KRrawInput::kClickLeftHeld) != 0; }

uint32_t KREngine::SkillGait(const KRrawInput& input) { return IsDoubleClick(input) ? kGaitRun : kGaitWalk; }

// True tells the handler to stop, because the double click did no more than make the character
// run. While recording it answers false, so the double click goes on as an order with kGaitRun.
bool KREngine::SkillOnlyRuns(const KRrawInput& input, KRElementActorPC* character) {
    if (!IsDoubleClick(input) || input.mubRecording) return false;
    if (character != nullptr) character->MakeRunning();
    return true;
}

KRElement* KREngine::FindSkillTarget(const KRrawInput& input, const QLGeoPoint2D& point, KRfocus mode,
                                     bool remember) {
    // The second click of a recorded double click keeps the target the first one found, even if
    // the pointer or the target has moved since.
    if (remember && input.mubRecording && IsDoubleClick(input) && mpRememberedTarget != nullptr)
        return mpRememberedTarget;
    KRElement* target = FindFocusable(point, FirstSelected(), mode);
    if (target == nullptr) {
        // With this cleared, a later long press on the former target counts as new.
        mpDragTarget = nullptr;
        if (remember) mpRememberedTarget = nullptr;
        return nullptr;
    }
    if (remember) mpRememberedTarget = target;
    return target;
}

void KREngine::ForgetSkillTargets() {
    mpDragTarget = nullptr;
    mpRememberedTarget = nullptr;
}

// Lets a held button act once per target. The first call on A stores A and answers false, the next
// on A answers true, and moving to B answers false again. Without a long press nothing is stored.
bool KREngine::IsRepeatedLongPress(const KRrawInput& input, KRElement* target) {
    if (!IsLongPress(input)) return false;
    if (target == mpDragTarget) return true;
    mpDragTarget = target;
    mbSwallowClick = 1;
    if (input.mubRecording) mbNoDrag = 1;
    return false;
}

// A missing character or sprite gives 0, so callers need no test of their own.
float KREngine::SkillActionDistance(const KRElement* character, uint32_t animation) {
    if (character == nullptr || character->mpSprite == nullptr) return 0.0f;
    return character->mpSprite->GetActionDistance(animation);
}

// The handlers give this idle and the act that follows the same step number, so the target is held
// while it is acted on.
void KREngine::AppendHoldStill(KRSequence* sequence, uint16_t step, KRElement* target, uint32_t count) {
    auto* hold = new KRSequenceElement;
    hold->AsQuickSequence(step, KRcommandIdle, target, count, false, KRSequenceElement::kNoAnimation, false);
    hold->AppendToSequence(sequence);
}

// Returns a sequence with the seek alone; what happens on arrival is handed to a character
// separately. That is the keeper when recording, if one is given, and otherwise the walker.
// Without recording the keeper is ignored.
KRSequence* KREngine::BuildSkillSeek(const KRrawInput& input, KRElementActorPC* character, KRElement* target,
                                     uint32_t gait, float distance, KRSequence* postSeek,
                                     KRElementActorPC* keeper) {
    auto* sequence = new KRSequence;
    auto* seek = new KRSequenceElement;
    seek->AsSeekSequence(1, KRcommandSeek, character, target, gait, distance);
    seek->AppendToSequence(sequence);
    if (input.mubRecording) (keeper != nullptr ? keeper : character)->SetPostQuickSeekSequence(postSeek);
    else character->SetPostSeekSequence(postSeek);
    return sequence;
}

// Takes over the sequence on both outcomes: it is launched or deleted, so callers must not use it
// afterwards. The acknowledge flag silences only the remark of success; a refusal is spoken
// whenever there is a character.
bool KREngine::LaunchSkill(KRElementActorPC* character, KRSequence* sequence, bool built, bool acknowledge) {
    if (!built || mpSequenceManager.get() == nullptr) {
        delete sequence;
        if (character != nullptr) character->HeroSpeaking(KRheroRemarkNoWay, 0, 255);
        return false;
    }
    mpSequenceManager->LaunchSequence(sequence);
    if (acknowledge && character != nullptr) character->HeroSpeaking(KRheroRemarkAcknowledged, 0, 255);
    return true;
}

// Takes the run flag from the current click. A skill whose gait was chosen by an earlier click,
// like the watch, must use the longer form.
bool KREngine::StoreSkillQuickAction(KRrawInput& input, KRElementActorPC* character, KRSequence* sequence,
                                     uint16_t marker, KRElement* element, const QLGeoPoint3D& point, uint16_t layer,
                                     bool disarm) {
    return StoreSkillQuickAction(input, character, sequence, marker, element, point, layer, disarm,
                                 IsDoubleClick(input));
}

bool KREngine::StoreSkillQuickAction(KRrawInput& input, KRElementActorPC* character, KRSequence* sequence,
                                     uint16_t marker, KRElement* element, const QLGeoPoint3D& point, uint16_t layer,
                                     bool disarm, bool running) {
    const bool stored = character->SetQuickActionSequence(sequence);
    mTitbits.AddTitbit(point, layer, KRtitbitQuickAction, element, marker, character, running, 0);
    // Recording is over before EndActionMode runs, so that call already finds the flag cleared.
    input.mubRecording = 0;
    if (disarm) EndActionMode(input);
    return stored;
}

void KREngine::FreezePreviewAfterThrow() {
    mbPreviewShown = 0;
    mbHoverConsumed = 1;
    mlHoverCounter = kHoverAfterThrow;
}

// Only a climber or someone in a building loses the actions, and not on a double click.
void KREngine::DisableActionsOfClimbers(const KRrawInput& input, KRElementActorPC* character) {
    if (IsDoubleClick(input) || character == nullptr) return;
    if (StateIsClimbingOrInBuilding(character)) character->DisableAllActions();
}
