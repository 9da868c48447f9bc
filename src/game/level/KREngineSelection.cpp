// The selection: which characters the player commands, the action chosen
// for them and each character's remembered action, the group's firearm,
// reloading and the switch between standing and crawling. The characters
// are read through KRElementActorPCInterface; what they are told to do
// goes through the sequence manager as one-element sequences.
#include "game/KRcommand.h"
#include "game/KRheroRemark.h"
#include "game/level/KRElement.h"
#include "game/level/KRElementActorPCInterface.h"
#include "game/level/KREngine.h"
#include "game/level/KRrawInput.h"
#include "game/level/KRSequenceManagerEngineInterface.h"
#include "game/spatial/KRtitbitKind.h"
#include "game/sprite/KRSprite.h"

namespace {
// Compared with muwCurrentAction. StateNormalizeActions() makes this the group's action when all
// the selected characters hold their firearm.
constexpr uint16_t kActionColt = 1;
constexpr uint16_t kActionSniper = 10;
// The action state of a character holding its firearm.
constexpr uint32_t kFirearmState = 4;
constexpr int32_t kPlayerStopPriority = 8;
// The quick-action icons of a stored crawl and a stored stand-up.
constexpr uint16_t kIconCrawl = 35;
constexpr uint16_t kIconStandUp = 36;
constexpr uint32_t kSwitchCrawl = 1;
constexpr uint32_t kSwitchStandUp = 2;

// Dereferences the element and its sprite without a test, so the caller must rule out a null
// character first, as StateIsStanding() does.
uint32_t PostureOf(KRElementActorPC* character) { return KRElementOf(character)->mpSprite->mulPosture; }

bool IsReloading(uint32_t activity) { return activity >= 136 && activity <= 138; }
}  // namespace

// Mask 0 empties the selection. Any other mask adds to it, so replacing a selection takes a call
// with 0 first. The result is the action now in force.
uint16_t KREngine::StateSelectActor(uint16_t bits) {
    if (bits == 0) {
        // Must come before the list is emptied, because it walks mlistSelection to store the
        // action with each character.
        StateSaveActions();
        while (!mlistSelection.IsEmpty()) mlistSelection.DeleteFirst();
        muwCurrentAction = 0;
    }
    for (uint16_t bit : kCharacterBits) {
        // Absent, dead, unconscious or inactive characters are skipped without an error, so the
        // selection can end up smaller than the mask asks for. The test also keeps character from
        // being null below.
        if ((bits & bit) == 0 || !StateIsSelectable(bit)) continue;
        KRElementActorPC* character = GetCharacter(bit);
        if (!IsSelected(character)) mlistSelection.InsertLast(character);
        mpointPress = QLGeoPoint2D(0.0f, 0.0f);
        // Stands outside the membership test, so a character that was already selected speaks
        // again when kSpeakOnSelect is set.
        if ((bits & kSpeakOnSelect) != 0) KRElementActorPCInterfaceOf(character)->HeroSpeaking(KRheroRemarkSelected, 0, 255);
    }
    // A group shares one action, worked out from what its members hold, while a lone character
    // gets back the one stored with it. If nobody is selected, muwCurrentAction keeps its value,
    // which is 0 after a call with mask 0.
    if (mlistSelection.Count() >= 2) {
        mbMultiSelection = 1;
        StateNormalizeActions();
    } else if (mlistSelection.Count() == 1) {
        mbMultiSelection = 0;
        muwCurrentAction = KRElementActorPCInterfaceOf(mlistSelection[0])->GetSavedAction();
        PerformInitializeTrajectory();
    } else {
        mbMultiSelection = 0;
    }
    mbPreviewShown = 0;
    return muwCurrentAction;
}

// GetCharacter() may give null for a bit; the overload for a single character ignores that. Both
// flags are refreshed at the end even when the mask is 0.
void KREngine::StateUnSelectActor(uint16_t bits) {
    for (uint16_t bit : kCharacterBits)
        if ((bits & bit) != 0) StateUnSelectActor(GetCharacter(bit));
    mbMultiSelection = mlistSelection.Count() > 1 ? 1 : 0;
    mbPreviewShown = 0;
}

void KREngine::StateUnSelectActor(KRElementActorPC* character) {
    // Runs backwards so that Delete(i) does not shift entries that are still to be visited.
    for (int i = mlistSelection.Count() - 1; i >= 0; --i) {
        if (character == nullptr || mlistSelection[i] != character) continue;
        KRElementActorPCInterface* facts = KRElementActorPCInterfaceOf(character);
        // The action has to be stored before the entry goes, since StateSelectActor() reads it
        // back through GetSavedAction() when this character is next selected alone.
        facts->SetSavedAction(muwCurrentAction);
        if (StateIsClimbingOrInBuilding(character)) facts->DisableAllActions();
        mlistSelection.Delete(i);
    }
    mbMultiSelection = mlistSelection.Count() > 1 ? 1 : 0;
    mbPreviewShown = 0;
}

// Leaves mlistSelection as it is. With several bits set, StateCenterOn() runs once per character
// present, in the order of kCharacterBits. The result is true even if no character matched.
bool KREngine::StateReSelectActor(uint16_t bits) {
    for (uint16_t bit : kCharacterBits) {
        if ((bits & bit) == 0) continue;
        KRElementActorPC* character = GetCharacter(bit);
        if (character == nullptr) continue;
        KRElementActorPCInterfaceOf(character)->RestartHiddenOutline();
        StateCenterOn(bit);
    }
    mbMultiSelection = mlistSelection.Count() > 1 ? 1 : 0;
    return true;
}

// Asks for membership anywhere in the selection. The overload taking a bit is stricter and accepts
// just the first entry: with A and then B selected, B gives true here and false there.
bool KREngine::StateIsSelected(KRElementActorPC* character) const {
    return character != nullptr && IsSelected(character);
}

bool KREngine::StateIsSelected(uint16_t bit) const {
    KRElementActorPC* character = GetCharacter(bit);
    return character != nullptr && FirstSelected() == character;
}

bool KREngine::StateIsSelectable(uint16_t bit) const {
    const KRElementActorPCInterface* facts = KRElementActorPCInterfaceOf(GetCharacter(bit));
    return facts != nullptr && facts->GetLifePoints() > 0 && !facts->IsUnconscious() && facts->IsActive();
}

bool KREngine::StateOneInMultiCanShoot() const {
    for (KRElementActorPC* character : mlistSelection)
        if (KRElementActorPCInterfaceOf(character)->GetActionFlag(0)) return true;
    return false;
}

// Gives every selected character the same action and leaves both the selection and
// muwCurrentAction alone. Characters that are climbing or in a building also have their actions
// disabled.
void KREngine::StateSaveActions() {
    // A recorded click must not leave its action behind.
    const uint16_t action = mbRecording ? 0 : muwCurrentAction;
    for (KRElementActorPC* character : mlistSelection) {
        KRElementActorPCInterface* facts = KRElementActorPCInterfaceOf(character);
        facts->SetSavedAction(action);
        if (StateIsClimbingOrInBuilding(character)) facts->DisableAllActions();
    }
    mbPreviewShown = 0;
}

void KREngine::StateSaveActions(KRElementActorPC* character) {
    KRElementActorPCInterface* facts = KRElementActorPCInterfaceOf(character);
    if (facts != nullptr) {
        facts->SetSavedAction(muwCurrentAction);
        if (StateIsClimbingOrInBuilding(character)) facts->DisableAllActions();
    }
    mbPreviewShown = 0;
}

// Brings a group to one common action. If all hold the firearm, it stays out and the action is
// kActionColt; otherwise those holding it put it away and the action is 0. With action states 4, 4
// and 0, the first two get a put-away sequence.
void KREngine::StateNormalizeActions() {
    // Stays true for an empty list, which would choose kActionColt. StateSelectActor() calls this
    // with at least two characters selected.
    bool allArmed = true;
    for (KRElementActorPC* character : mlistSelection)
        if (KRElementActorPCInterfaceOf(character)->GetActionState() != kFirearmState) allArmed = false;
    if (allArmed) {
        muwCurrentAction = kActionColt;
        return;
    }
    KRSequenceManagerEngineInterface* pipeline = GetSequencePipeline();
    for (KRElementActorPC* character : mlistSelection) {
        // Without a sequence manager nobody is told to put the firearm away, yet the action still
        // becomes 0.
        if (pipeline == nullptr || KRElementActorPCInterfaceOf(character)->GetActionState() != kFirearmState)
            continue;
        pipeline->LaunchSequenceElement(pipeline->CreateQuickSequence(1, KRcommandPutAwayFirearm,
                                                                      KRElementOf(character), 0, false,
                                                                      KRSprite::kNoAnimation, false));
    }
    muwCurrentAction = 0;
}

// Returns true if at least one selected character has a weapon that is not full, even when no new
// reload is started because one is already running or the sequence manager is absent.
bool KREngine::PerformReloadWeapon(KRrawInput&) {
    bool someone = false;
    KRSequenceManagerEngineInterface* pipeline = GetSequencePipeline();
    const int count = mlistSelection.Count();
    // The stored count leaves out entries appended during the loop, and the fresh Count() keeps
    // the index valid should the list shrink while sequences are launched.
    for (int i = 0; i < count && i < mlistSelection.Count(); ++i) {
        KRElementActorPC* character = mlistSelection[i];
        const KRElementActorPCInterface* facts = KRElementActorPCInterfaceOf(character);
        if (facts->GetLoadedBullets() == facts->GetWeaponCapacity()) continue;
        someone = true;
        // Activities 136 to 138 mean a reload is under way; launching another would queue a second
        // one for the same character.
        if (IsReloading(facts->GetCurrentActivity()) || pipeline == nullptr) continue;
        pipeline->LaunchSequenceElement(pipeline->CreateQuickSequence(1, KRcommandReload, KRElementOf(character), 0,
                                                                      false, KRSprite::kNoAnimation, false));
    }
    return someone;
}

// Returns the character's current activity cut to 16 bits, not the action stored by
// SetSavedAction().
uint16_t KREngine::StateRetrieveAction(uint16_t bit) const {
    const KRElementActorPCInterface* facts = KRElementActorPCInterfaceOf(GetCharacter(bit));
    return facts != nullptr ? static_cast<uint16_t>(facts->GetCurrentActivity()) : 0;
}

bool KREngine::StateIsSwitching() const {
    const KRElementActorPCInterface* leader = KRElementActorPCInterfaceOf(FirstSelected());
    if (leader == nullptr) return false;
    const uint32_t activity = leader->GetCurrentActivity();
    return activity == 6 || activity == 10;
}

// Judges the first selected character alone. Postures other than 2, 5 and 10 count as standing,
// including the climbing postures 4 and 9. False can also mean that nothing is selected.
bool KREngine::StateIsStanding() const {
    KRElementActorPC* leader = FirstSelected();
    if (leader == nullptr) return false;
    const uint32_t posture = PostureOf(leader);
    return posture != 2 && posture != 5 && posture != 10;
}

bool KREngine::StateIsMultiStand() const { return false; }

// Despite the name it works both ways: down true means crawl, false means stand up. While
// recording, the characters do not move; the switch is stored with each of them and shown as an
// icon.
void KREngine::StateSwitchStandUp(KRrawInput& input, bool down) {
    const bool recording = input.mubRecording != 0;
    for (KRElementActorPC* character : mlistSelection) {
        KRElementActorPCInterface* facts = KRElementActorPCInterfaceOf(character);
        if (recording) {
            facts->SetStoredGaitSwitch(down ? kSwitchCrawl : kSwitchStandUp);
            facts->DisableActionsIfIsClimbingOrInBuilding();
            mTitbits.AddTitbit(QLGeoPoint3D(0.0f, 0.0f, 0.0f), 0, KRtitbitQuickAction, KRElementOf(character),
                               down ? kIconCrawl : kIconStandUp, character, false, 0);
        } else if (down) {
            // The argument true goes with the firearm action, which is also written back to input
            // so that it stays chosen through the change of posture.
            if (muwCurrentAction == kActionColt) {
                input.muwAction = kActionColt;
                facts->SwitchToCrawling(true);
            } else {
                // The sniper's aim does not survive lying down.
                if (muwCurrentAction == kActionSniper) {
                    facts->StopForPlayer(kPlayerStopPriority);
                    muwCurrentAction = 0;
                    input.muwAction = 0;
                }
                facts->SwitchToCrawling(false);
            }
        } else if (muwCurrentAction == kActionColt) {
            input.muwAction = kActionColt;
            facts->SwitchToWalking(true);
        } else {
            facts->SwitchToWalking(false);
        }
    }
    // Cleared after the loop on every path, so one recording request covers the whole selection
    // and does not carry over to the next input.
    input.mubRecording = 0;
}

bool KREngine::StateHasGattling(uint16_t bit) const {
    if (bit != 4 && bit != 16) return false;
    const KRElementActorPCInterface* facts = KRElementActorPCInterfaceOf(GetCharacter(bit));
    return facts != nullptr && facts->UsesGatling();
}

// Reports a change once. If the remembered value is false and the character now uses the gatling,
// the first call returns true and stores it, and the next returns false.
bool KREngine::StateGattlingStateChange(uint16_t bit) {
    if (bit != 4 && bit != 16) return false;
    // A reference, so the assignment below updates the engine's own member for that character.
    bool& remembered = bit == 4 ? mbTobinGattling : mbQuintaroGattling;
    const bool now = StateHasGattling(bit);
    if (now == remembered) return false;
    remembered = now;
    return true;
}

bool KREngine::StateHasQuickAction(uint16_t bit) const {
    const KRElementActorPCInterface* facts = KRElementActorPCInterfaceOf(GetCharacter(bit));
    return facts != nullptr && facts->HasQuickAction();
}

// Characters without a stored quick action are passed over. The watch mode is ended only if at
// least one was started, while the recording and preview flags are cleared regardless.
bool KREngine::StateStartQuickAction(uint16_t bits, KRrawInput& input) {
    for (uint16_t bit : kCharacterBits) {
        if ((bits & bit) == 0 || !StateHasQuickAction(bit)) continue;
        KRElementActorPC* character = GetCharacter(bit);
        KRElementActorPCInterface* facts = KRElementActorPCInterfaceOf(character);
        if (input.mubRecording && StateIsClimbingOrInBuilding(character)) facts->DisableAllActions();
        facts->StartQuickAction(input);
        input.mubWatchMode = 0;
        mbWatchAim = 0;
    }
    // Has to wait until the loop is done, because the recording flag is tested for each character
    // in turn.
    input.mubRecording = 0;
    mbPreviewShown = 0;
    return true;
}

bool KREngine::StateDeleteQuickAction(uint16_t bits) {
    for (uint16_t bit : kCharacterBits) {
        if ((bits & bit) == 0 || !StateHasQuickAction(bit)) continue;
        KRElementActorPCInterfaceOf(GetCharacter(bit))->AbortQuickAction();
    }
    return true;
}
