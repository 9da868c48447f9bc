// The right-click cancels of the skills that have no cancel of their own:
// the skill's character stops (not while a quick action is recorded) or
// puts its tool away, a throw's preview stays off until the pointer moves,
// and the skill is disarmed.
#include "game/characters/KRElementActorPC.h"
#include "game/level/KREngine.h"
#include "game/level/KRrawInput.h"

namespace {
constexpr int32_t kPlayerStopPriority = 8;
}  // namespace

// During recording the character is left alone, because the skill is then only being noted down
// and not carried out. A null character is allowed and means there is nobody to stop; the mode
// ends in either case. The flag is read before EndActionMode is handed the input.
int KREngine::CancelWithStop(KRrawInput& input, KRElementActorPC* character) {
    if (input.mubRecording == 0 && character != nullptr) character->Stop(kPlayerStopPriority, false);
    EndActionMode(input);
    return 0;
}

// Touches no character: it hides the preview and marks the hover as consumed, then ends the mode.
int KREngine::CancelThrow(KRrawInput& input) {
    mbPreviewShown = 0;
    mbHoverConsumed = 1;
    EndActionMode(input);
    return 0;
}

// The seven throws from here on share one path and ignore the pointer position, so a change to
// CancelThrow reaches all of them, and the watch cancel too.
int KREngine::ManageInputUnActionDynamite(KRrawInput& input, const QLGeoPoint2D&) { return CancelThrow(input); }
int KREngine::ManageInputUnActionFlask(KRrawInput& input, const QLGeoPoint2D&) { return CancelThrow(input); }
int KREngine::ManageInputUnActionBalloon(KRrawInput& input, const QLGeoPoint2D&) { return CancelThrow(input); }
int KREngine::ManageInputUnActionQueen(KRrawInput& input, const QLGeoPoint2D&) { return CancelThrow(input); }
int KREngine::ManageInputUnActionLumina(KRrawInput& input, const QLGeoPoint2D&) { return CancelThrow(input); }
int KREngine::ManageInputUnActionPeanuts(KRrawInput& input, const QLGeoPoint2D&) { return CancelThrow(input); }
int KREngine::ManageInputUnActionStone(KRrawInput& input, const QLGeoPoint2D&) { return CancelThrow(input); }

// The character is tied to the skill, not taken from the selection, so the stop reaches mpBrannock
// even if someone else is selected. The pointer may be null, which CancelWithStop checks; the same
// holds for the similar cancels below.
int KREngine::ManageInputUnActionHit(KRrawInput& input, const QLGeoPoint2D&) {
    return CancelWithStop(input, mpBrannock);
}
int KREngine::ManageInputUnActionKnife(KRrawInput& input, const QLGeoPoint2D&) {
    return CancelWithStop(input, mpBrannock);
}
int KREngine::ManageInputUnActionHeal(KRrawInput& input, const QLGeoPoint2D&) {
    return CancelWithStop(input, mpPellam);
}
int KREngine::ManageInputUnActionScareCrow(KRrawInput& input, const QLGeoPoint2D&) {
    return CancelWithStop(input, mpPellam);
}
int KREngine::ManageInputUnActionTequila(KRrawInput& input, const QLGeoPoint2D&) {
    return CancelWithStop(input, mpQuintaro);
}
int KREngine::ManageInputUnActionSnake(KRrawInput& input, const QLGeoPoint2D&) {
    return CancelWithStop(input, mpTobin);
}
int KREngine::ManageInputUnActionTie(KRrawInput& input, const QLGeoPoint2D&) { return CancelWithStop(input, mpTobin); }
int KREngine::ManageInputUnActionTNT(KRrawInput& input, const QLGeoPoint2D&) { return CancelWithStop(input, mpTobin); }
int KREngine::ManageInputUnActionKicking(KRrawInput& input, const QLGeoPoint2D&) {
    return CancelWithStop(input, mpYsolde);
}
// Passing null means no character is stopped here; the call only ends the action mode. The whistle
// does the same.
int KREngine::ManageInputUnActionTurnHit(KRrawInput& input, const QLGeoPoint2D&) {
    return CancelWithStop(input, nullptr);
}
int KREngine::ManageInputUnActionWhistle(KRrawInput& input, const QLGeoPoint2D&) {
    return CancelWithStop(input, nullptr);
}

// Needs both the stop and the preview reset. The stop is written out here because calling
// CancelWithStop and then CancelThrow would run EndActionMode twice. The watch mode is cleared
// before the input reaches EndActionMode.
int KREngine::ManageInputUnActionWatch(KRrawInput& input, const QLGeoPoint2D&) {
    if (input.mubRecording == 0 && mpBrannock != nullptr) mpBrannock->Stop(kPlayerStopPriority, false);
    input.mubWatchMode = 0;
    return CancelThrow(input);
}

// The rifle is put away by a command of its own instead of Stop, launched before the mode ends.
int KREngine::ManageInputUnActionSniper(KRrawInput& input, const QLGeoPoint2D&) {
    LaunchQuickCommand(mpPellam, KRcommandLowerRifle);
    EndActionMode(input);
    return 0;
}

// Counterpart of ManageInputPreActionMirror, which launches the raise when the skill is armed;
// without this command the cancel would end the mode with no order to lower the mirror.
int KREngine::ManageInputUnActionMirror(KRrawInput& input, const QLGeoPoint2D&) {
    LaunchQuickCommand(mpYsolde, KRcommandLowerMirror);
    EndActionMode(input);
    return 0;
}
