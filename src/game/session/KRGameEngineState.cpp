// The display follows what the engine knows after each input pass: life
// and availability on the portraits, the selection in the portraits and
// the upper panel, the selected character's action buttons, the reload
// gauges, arrows, zoom, triangle, locker and beacon buttons, and the
// quick-action recording; the quick-action buttons' blink.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "game/characters/KRElementActorPC.h"
#include "game/commands/KRGameInputTranslator.h"
#include "game/level/KREngine.h"
#include "game/level/KRstate.h"
#include "game/session/KRGame.h"
#include "game/sprite/KRSprite.h"
#include "game/sprite/KRposture.h"
#include "ui/input/QLThreadedInput.h"

namespace {

// Must equal the constant of the same name beside SelectAction, since muwPannel is set there and
// compared here.
constexpr uint16_t kGroupPannel = 39;
constexpr uint16_t kGatlingPannel = 29;
constexpr uint16_t kTobinPannel = 3;
constexpr float kMaximumHeat = 1200.0f;
// The quick-action buttons' looks.
constexpr uint32_t kQuickNormal = 107;
constexpr uint32_t kQuickRecording = 108;
// The watch beacon's buttons: the candidates' counts and indices.
constexpr uint32_t kBeaconLeftPlain = 59;
constexpr uint32_t kBeaconLeftIndexed = 60;
// The left button's indexed pictures run from 61 to 69, so 70 is free for the right button's plain
// one; the counted pictures of the right run from 72 to 80.
constexpr uint32_t kBeaconRightPlain = 70;
constexpr uint32_t kBeaconRightCounted = 71;
// The locker with and without the selection marks.
constexpr uint32_t kLockerMarks = 53;
constexpr uint32_t kLockerPlain = 54;
// Quintaro's first button with and without the gatling.
constexpr uint32_t kQuintaroGatling = 44;
constexpr uint32_t kQuintaroColt = 39;
// This is a button picture, the first of Tobin's row in kActionPictures; the equal number in
// kGatlingPannel is a panel.
constexpr uint32_t kTobinColt = 29;
// A blink: phases of frames.
constexpr uint16_t kBlinkPhases = 6;
constexpr uint16_t kBlinkFrames = 5;

// Manning the gun: its posture and the aiming state.
bool IsAtGatling(const KRElementActorPC* character) {
    return character != nullptr && character->mpSprite->mulPosture == KRpostureAtGatling &&
           character->meActionState == 4;
}

}  // namespace

// The pictures of Action 1-5 by character, and the action codes that
// enable them (0: always disabled).
const uint32_t KRGame::kActionPictures[6][5] = {
    {18, 19, 20, 21, 22}, {23, 24, 25, 26, 27}, {29, 30, 31, 32, 33},
    {34, 35, 36, 37, 38}, {39, 40, 41, 42, 43}, {45, 46, 47, 48, 49},
};
// Columns follow Action 1-5 as in kActionPictures. Pellam's second entry is 0 because SelectAction
// decides that button from his current form, so ShowCharacterSelection has to preserve its state
// around EnableCharacterActions.
const uint16_t KRGame::kActionCodes[6][5] = {
    {1, 3, 7, 16, 5}, {1, 0, 15, 9, 11}, {1, 6, 17, 13, 14}, {1, 20, 21, 19, 22}, {1, 12, 8, 23, 24}, {1, 25, 26, 27, 28},
};

// Needs an engine and an index from 0 to 5, as does EnableCharacterActions; neither checks them.
// Quintaro's first picture depends on whether he has the gatling at this moment.
void KRGame::ShowCharacterActions(int index) {
    auto buttons = ActionButtons();
    for (int i = 0; i < 5; ++i) {
        uint32_t picture = kActionPictures[index][i];
        if (index == 4 && i == 0 && mpEngine->StateHasGattling(16)) picture = kQuintaroGatling;
        buttons[i]->SetResource(picture);
    }
    EnableCharacterActions(index);
}

void KRGame::EnableCharacterActions(int index) {
    auto buttons = ActionButtons();
    for (int i = 0; i < 5; ++i) {
        const uint16_t code = kActionCodes[index][i];
        buttons[i]->mbEnabled = code != 0 && mpEngine->StateIsActionOk(code);
    }
}

// Quick-action numbers put Tobin before Pellam, unlike the character index: number 1 is Tobin
// here, while index 1 is Pellam. QuickBit uses the same order, so the two must change together.
QLWidgetButton<QLUIRendererShadow>* KRGame::QuickButton(int number) {
    QLWidgetButton<QLUIRendererShadow>* buttons[] = {&mbuttonQuickBrannock, &mbuttonQuickTobin,
                                                     &mbuttonQuickPellam,   &mbuttonQuickYsolde,
                                                     &mbuttonQuickQuintaro, &mbuttonQuickLirae};
    return number >= 0 && number < 6 ? buttons[number] : nullptr;
}

uint16_t KRGame::QuickBit(int number) {
    static constexpr uint16_t kNumberBits[6] = {1, 4, 2, 8, 16, 64};
    return number >= 0 && number < 6 ? kNumberBits[number] : 0;
}

// The engine's answers of one input pass, step by step.
struct KRGame::EngineChangePass {
    // A reference, so flags cleared through it are cleared in the caller's input too.
    KRrawInput& input;
    int selected = 0;
    bool selectionChanged = false;
};

// The order of the steps matters: TakeSelection fills the count and the change flag that later
// steps read, and the base panel is settled before the single characters are shown. The early
// return only skips clearing mbActionSelected, so during a recording with someone selected the
// choice stays marked.
bool KRGame::ProcessChangeFromEngine(KRrawInput& input, KRGameInputTranslator& translator) {
    if (mpEngine == nullptr) return true;
    EngineChangePass pass{input};
    PassBlurToInput(input);
    ShowLifeOnPortraits(input);
    TakeSelection(pass);
    ShowDeadAndUnavailable(input);
    FollowWatchViewAndLock(input, translator);
    FollowSelectionPresence(pass);
    TakeDroppedAction(input);
    StartBeaconBlink(input);
    ShowGroupOrOne(pass);
    for (int i = 0; i < 6; ++i) ShowCharacterSelection(pass, i);
    ShowArrows(pass.selected);
    ShowZoomTriangleAndLocker();
    ShowBeaconButtons();
    // The locker's look follows the selection marks.
    mtoggleLocker.SetResource(input.mubKey20Toggle ? kLockerMarks : kLockerPlain);
    ShowReloadDisplay(pass);
    EnableReloadActivator();
    if (FollowRecording(pass, translator)) return true;
    mbActionSelected = false;
    return true;
}

// The mirror's blur.
void KRGame::PassBlurToInput(const KRrawInput& input) {
    if (input.mpBlurArea != nullptr)
        QLThreadedInput::mpBlurVector = const_cast<unsigned short*>(input.mpBlurArea);
}

// Life on the portraits; a wound flashes the character's panel.
void KRGame::ShowLifeOnPortraits(const KRrawInput& input) {
    for (int i = 0; i < 6; ++i) {
        KRUIRendererCustom& gauge = CharacterButton(i)->mRenderer;
        // The gauge holds the life last shown, so the panel reacts once to a change, in either
        // direction, and not in each pass.
        if (gauge.mfValue != static_cast<float>(input.mawHealth[i])) {
            gauge.mfValue = input.mawHealth[i];
            mPannel.Hurt(static_cast<uint32_t>(i + 1));
        }
    }
}

void KRGame::TakeSelection(EngineChangePass& pass) {
    // The comparison must come before the copy, or no change would ever be seen.
    pass.selectionChanged = muwSelection != pass.input.muwSelection;
    muwSelection = pass.input.muwSelection;
    for (uint16_t bit : kCharacterBits)
        if ((muwSelection & bit) != 0) ++pass.selected;
    // By now muwSelection holds the new value without any character bit, so ResetAction leaves the
    // reload picture as it is.
    if (pass.selected == 0) ResetAction();
}

// The dead and the unavailable.
void KRGame::ShowDeadAndUnavailable(const KRrawInput& input) {
    // The out-of-play flags are in quick-action order, with Tobin before Pellam, so index 1 reads
    // flag 2 and index 2 reads flag 1.
    static constexpr int kOutOfPlayIndex[6] = {0, 2, 1, 3, 4, 5};
    for (int i = 0; i < 6; ++i) {
        auto* portrait = CharacterButton(i);
        // mbEnabled still holds the previous pass's answer, so the two pictures are swapped once,
        // on the pass in which life reaches 0. Updating it first would lose that moment.
        if (portrait->mbEnabled && input.mawHealth[i] == 0)
            std::swap(portrait->mRenderer.mulResource, portrait->mRenderer.mulSecondResource);
        portrait->mbEnabled = input.mawHealth[i] != 0 && input.maubOutOfPlay[kOutOfPlayIndex[i]] == 0;
    }
}

void KRGame::FollowWatchViewAndLock(const KRrawInput& input, KRGameInputTranslator& translator) {
    QLThreadedInput::mbMouseLocked = input.mubWatchMode != 0;
    // A clicked view button keeps its state, so that the focus look does not overwrite the click.
    if (input.mubViewMode && mbuttonView.mulState != QLWidgetStateClicked) mbuttonView.mulState = QLWidgetStateFocused;
    if (!input.mubViewModeLatch) translator.SetState(KRtranslateStateViewLatchOff);
    if (!input.mubFollowMode) translator.SetState(KRtranslateStateFollowOff);
}

// The arrows and the action buttons follow whether anyone is selected.
void KRGame::FollowSelectionPresence(const EngineChangePass& pass) {
    if (pass.selected > 0) {
        mtoggleUpArrow.mbEnabled = mtoggleDownArrow.mbEnabled = true;
        // No panel yet means the selection has just begun: ShowFreshlySelected or ShowGroupOrOne
        // sets muwPannel later in the same pass.
        if (muwPannel == 0)
            for (auto* button : ActionButtons()) button->mRenderer.muwAlphaTarget = 0;
        return;
    }
    mwndReloadPannel.SetEnable(false);
    mtoggleUpArrow.mbEnabled = mtoggleDownArrow.mbEnabled = false;
    UnselectAllActions();
    // The panel number serves as a guard: once it is 0, later passes with nobody selected do not
    // choose panel 0 again.
    if (muwPannel != 0) {
        mPannel.SelectPannel(0);
        muwPannel = muwAction = 0;
    }
}

// The engine dropped the action.
void KRGame::TakeDroppedAction(const KRrawInput& input) {
    if (input.mubOverDisplay || input.muwAction != 0) return;
    // The character's or group's panel must come back before ResetAction, which clears the
    // muwAction tested here.
    if (muwAction != 0) mPannel.SelectPannel(muwPannel);
    ResetAction();
}

void KRGame::StartBeaconBlink(KRrawInput& input) {
    if (!input.mubReserved36) return;
    // The request is used up here; left set, it would start the blink over in each pass.
    input.mubReserved36 = 0;
    mbBlinking = mbBlinkOn = true;
    muwBlinkCount = 1;
    muwBlinkFrames = 5;
}

// A group, or one.
void KRGame::ShowGroupOrOne(const EngineChangePass& pass) {
    if (pass.selected >= 2) {
        if (mulReloadFade == 0) mwndReloadPannel.SetEnable(false);
        // The group panel is set up only on the change to it. Whatever action the engine reports
        // at that moment, a group shows it as action 1.
        if (muwPannel != kGroupPannel) {
            mPannel.SelectPannel(kGroupPannel);
            mPannel.SetWidget(false, 0);
            muwPannel = kGroupPannel;
            if (pass.input.muwAction != 0) {
                muwAction = 1;
                mPannel.SetSelected(true);
            }
        }
        if (pass.input.muwAction == 30) mPannel.SetSelected(true);
        mPannel.mbMultiEnabled = mpEngine->StateOneInMultiCanShoot();
    } else if (pass.selected == 1) {
        mPannel.SetWidget(true, 1);
    }
}

// A character's portrait, and the one selected's actions.
void KRGame::ShowCharacterSelection(const EngineChangePass& pass, int i) {
    KREngine& engine = *mpEngine;
    auto* portrait = CharacterButton(i);
    const uint16_t bit = kCharacterBits[i];
    if ((muwSelection & bit) == 0) {
        UnselectToggle(*portrait);
        return;
    }
    SelectToggle(*portrait);
    if (bit == 1 && engine.StateCanReload()) mwndReloadPannel.IncludeWidget(&mmultiReloadActivator);
    const uint16_t firearm = FirearmPictureOf(i);
    // Quintaro's firearm picture is 11: with reload mode 11 and nothing hovered his heat shows,
    // while hovering picture 12 sets the value to 0. Lirae's heat shows in either case.
    const bool heat = (muwReloadMode == firearm && muwReloadHover == 0) || muwReloadHover == firearm || bit == 64;
    const float value = heat ? static_cast<float>(pass.input.mauwWeaponHeat[i]) : 0.0f;
    // Both gauges are shared by the characters, so with several selected the last one in index
    // order leaves its value.
    mmultiReloadAction.mRenderer.mfValue = mmultiReloadGauge.mRenderer.mfValue = value;
    mmultiReloadAction.mRenderer.mfMaximum = mmultiReloadGauge.mRenderer.mfMaximum = kMaximumHeat;

    // A choice made through SelectAction since the last pass has set mbActionSelected, and the
    // fresh set-up would overwrite it.
    if (pass.selected == 1 && pass.selectionChanged && !mbActionSelected) ShowFreshlySelected(pass, i);
    if (bit == 2) {
        // The table's 0 would switch off Pellam's second button, so the state that SelectAction
        // gave it is put back.
        const bool second = mradioAction2.mbEnabled;
        EnableCharacterActions(i);
        mradioAction2.mbEnabled = second;
    } else {
        EnableCharacterActions(i);
    }
    if (bit == 4 && pass.selected == 1) ShowTobinAtGatling();
    if (bit == 16 && engine.StateGattlingStateChange(16)) {
        mradioAction1.SetResource(engine.StateHasGattling(16) ? kQuintaroGatling : kQuintaroColt);
        mradioAction1.mRenderer.ClearMixing();
        // Goes through the table again for button 1, which replaces action 29 by action 1 with
        // panel 28 and reload picture 11.
        if (muwAction == 29) SelectAction(16, 1);
    }
    // The fifth button is left out; its action 28 is the one that ShowFreshlySelected picks for
    // the same engine answer.
    if (bit == 64 && engine.StateRetrieveAction(64) == 1)
        for (auto* button : {&mradioAction1, &mradioAction2, &mradioAction3, &mradioAction4})
            button->mbEnabled = false;
}

// One character just selected alone: his buttons, panel and action.
void KRGame::ShowFreshlySelected(const EngineChangePass& pass, int i) {
    const uint16_t bit = kCharacterBits[i];
    ShowCharacterActions(i);
    UnselectAllActions();
    mwndReloadPannel.SetEnable(false);
    // The character's panel is recorded before an action is chosen, because ChooseOwnAction does
    // not touch muwPannel and a dropped action returns to it.
    muwPannel = static_cast<uint16_t>(i + 1);
    mPannel.SelectPannel(muwPannel);
    mmultiReloadAction.SelectPicture(FirearmPictureOf(i));
    muwReloadMode = 0;
    muwAction = pass.input.muwAction;
    // These engine codes, such as 73 or 84, are not the display's 1-30, so the special cases map
    // them by hand.
    const uint16_t running = mpEngine->StateRetrieveAction(bit);
    if (bit == 8 && (running == 73 || running == 74)) {
        ChooseOwnAction(21, 25, mradioAction3);
        // Code 21 translates to button 3, whose entry in kChoices is again action 21 with panel
        // 25. Going through SelectAction also closes the reload window and sets mbActionSelected.
        SelectAction(bit, TranslateActionIntoWidgetIndex(muwAction));
    } else if (bit == 16 && running == 84) {
        ChooseOwnAction(8, 31, mradioAction3);
    } else if (bit == 64 && running == 1) {
        ChooseOwnAction(28, 38, mradioAction5);
    } else {
        // The engine gives an action code; the selection takes a button.
        SelectAction(bit, TranslateActionIntoWidgetIndex(muwAction));
    }
    // Runs after SelectAction and overrides what it set: Pellam's second button is off when he is
    // freshly selected.
    mradioAction2.mbEnabled = bit == 2 ? false : mradioAction2.mbEnabled;
}

void KRGame::ShowTobinAtGatling() {
    // Having the gun is not enough: Tobin must also be in its posture and aiming.
    const bool atGatling = mpEngine->StateHasGattling(4) && IsAtGatling(mpEngine->GetCharacter(4));
    if (atGatling) {
        if (muwReloadHover == kGatlingPannel || muwReloadHover == 0) {
            mPannel.SelectPannel(kGatlingPannel);
            mmultiReloadAction.SelectPicture(4);
            if (muwHoverPannel == 0) mwndReloadPannel.IncludeWidget(&mmultiReloadCounter);
        }
        // Reload picture 4 makes ShowReloadCounter, later in the pass, read the gatling bullets.
        muwReloadMode = 4;
        muwActionPannel = kGatlingPannel;
        mradioAction1.SetResource(kQuintaroGatling);
        SelectToggle(mradioAction1);
        mradioAction1.ReleaseOthers();
        mwndReloadPannel.SetEnable(true);
        // Code 30 marks that the gun's display is up. The branch below tests it to undo the
        // display once, and ShowReloadCounter uses it to count in tens.
        muwAction = 30;
    } else if (muwAction == 30) {
        mradioAction1.SetResource(kTobinColt);
        muwAction = 0;
        mPannel.SelectPannel(kTobinPannel);
        muwActionPannel = kTobinPannel;
        UnselectToggle(mradioAction1);
    }
}

void KRGame::ShowZoomTriangleAndLocker() {
    KREngine& engine = *mpEngine;
    mbuttonZoomIn.mbEnabled = engine.StateIsZoomUpPossible();
    mbuttonZoomOut.mbEnabled = engine.StateIsZoomDownPossible();
    if (!mbuttonZoomIn.mbEnabled) ForgetClick(mbuttonZoomIn);
    if (!mbuttonZoomOut.mbEnabled) ForgetClick(mbuttonZoomOut);
    // Must follow the checks above: while a zoom runs its button stays pushed and enabled, even if
    // no further step is possible.
    for (auto [button, state] : {std::pair{&mbuttonZoomIn, KRstateZoomingIn}, std::pair{&mbuttonZoomOut, KRstateZoomingOut}})
        if (engine.StateGet(state) != 0) {
            ForgetClick(*button);
            button->mulState = QLWidgetStatePushed;
            button->mbEnabled = true;
        }
    mbuttonTriangle.mbEnabled = engine.StateIsTriangleActivationPossible();
    if (!mbuttonTriangle.mbEnabled) ForgetClick(mbuttonTriangle);
    if (engine.StateGet(KRstateFollowing) != 0)
        SelectToggle(mtoggleLocker);
    else
        UnselectToggle(mtoggleLocker);
}

// The reload counter, and the activator while the shown picture reloads.
void KRGame::ShowReloadDisplay(const EngineChangePass& pass) {
    if (pass.selected > 0) ShowReloadCounter();
    // A hovered reload picture takes precedence over the chosen one. This comes after the
    // characters are shown, so its answer replaces the activator added for a selected character
    // there.
    const uint16_t shown = muwReloadHover != 0 ? muwReloadHover : muwReloadMode;
    if (IsReloadable(shown) && mpEngine->StateCanReload())
        mwndReloadPannel.IncludeWidget(&mmultiReloadActivator);
    else
        mwndReloadPannel.ExcludeWidget(&mmultiReloadActivator);
}

// The reload activator: plain while "Action 1" shows state 5 or 8, in its
// other look while a reload runs or can start, else disabled.
void KRGame::EnableReloadActivator() {
    if (mradioAction1.mulState == QLWidgetStateFocusedFirst || mradioAction1.mulState == QLWidgetStateFocusedSecond) {
        mmultiReloadActivator.mbEnabled = true;
        mmultiReloadActivator.mbAlternateLook = false;
    } else if (mpEngine->StateGet(KRstateLeaderReloading) == 1 || mpEngine->StateCanReload()) {
        mmultiReloadActivator.mbEnabled = true;
        mmultiReloadActivator.mbAlternateLook = true;
    } else {
        mmultiReloadActivator.mbEnabled = false;
    }
}

// Recording; true when a selection keeps the pass's action choice.
bool KRGame::FollowRecording(EngineChangePass& pass, KRGameInputTranslator& translator) {
    KRrawInput& input = pass.input;
    if (input.mubRecording) {
        ForgetClick(mbuttonClock);
        mbuttonClock.mulState = QLWidgetStatePushed;
        return pass.selected > 0;
    }
    // Reached when the input no longer records but the display still believes it does. Clearing
    // the flag makes the ending run only once.
    if (mbRecordingQuickAction) {
        translator.SetState(KRtranslateStateRecordingOff);
        input.mubRecording = 0;
        mbRecordingQuickAction = false;
        EndRecordMacroForSelectedPeople(input);
    }
    return false;
}

// Sets the action without kChoices: the reload display, the base panel and mbActionSelected stay
// as they were, so the caller handles those.
void KRGame::ChooseOwnAction(uint16_t action, uint16_t pannel, QLWidgetRadioButton<QLUIRendererAlphaConstant>& button) {
    muwAction = action;
    mPannel.SelectPannel(pannel);
    muwActionPannel = pannel;
    SelectToggle(button);
    button.ReleaseOthers();
}

void KRGame::ShowArrows(int selected) {
    // The arrow of the leader's posture is lit, the other one shows only
    // under the pointer; a group in mixed postures dims both. Whether they
    // take input is the selection's business (step 6).
    struct Look {
        // In order: the other look, visibility, and whether the toggle is pressed in.
        bool alternate, shown, selected;
    };
    // With nobody selected these defaults stand, and both arrows are hidden and released.
    Look up{false, false, false}, down{false, false, false};
    if (selected > 0) {
        const bool switching = mpEngine->StateIsSwitching();
        const bool standing = mpEngine->StateIsStanding();
        // A posture change in progress is tested first and wins over the mixed group. It gives the
        // same looks as the settled posture, except that the lit arrow is also pressed in.
        if (switching && standing) {
            up = {false, true, true};
            down = {true, false, false};
        } else if (switching) {
            up = {true, false, false};
            down = {false, true, true};
        } else if (selected > 1 && mpEngine->StateIsMultiStand()) {
            up = {true, true, false};
            down = {true, true, false};
        } else if (standing) {
            up = {false, true, false};
            down = {true, false, false};
        } else {
            up = {true, false, false};
            down = {false, true, false};
        }
    }
    for (auto [button, look] : {std::pair{&mtoggleUpArrow, up}, std::pair{&mtoggleDownArrow, down}}) {
        button->mbAlternateLook = look.alternate;
        button->mbVisible = look.shown;
        if (look.selected)
            SelectToggle(*button);
        else
            UnselectToggle(*button);
    }
}

void KRGame::ShowBeaconButtons() {
    const uint32_t candidates = mpEngine->StateGet(KRstateBeaconCandidateCount);
    if (candidates == 0) {
        // Without candidates the buttons are either both off and separated, or both on and joined
        // as twins with their plain pictures.
        if (mpEngine->StateGet(KRstateBeaconHidden) == 1) {
            ForgetClick(mtwinBeaconL);
            ForgetClick(mtwinBeaconR);
            mtwinBeaconL.mbEnabled = mtwinBeaconR.mbEnabled = false;
            mtwinBeaconL.LeaveTwins();
        } else {
            mtwinBeaconL.mbEnabled = mtwinBeaconR.mbEnabled = true;
            mtwinBeaconL.AddTwin(&mtwinBeaconR);
            mtwinBeaconL.SetResource(kBeaconLeftPlain);
            mtwinBeaconR.SetResource(kBeaconRightPlain);
        }
        return;
    }
    // Three candidates give picture 74; more than nine fall back to 71, since only the numbers 1
    // to 9 have pictures. The left button does the same with the index: 2 gives 62, while 0 or 10
    // gives 60.
    mtwinBeaconR.SetResource(candidates <= 9 ? kBeaconRightCounted + candidates : kBeaconRightCounted);
    mtwinBeaconL.mbEnabled = true;
    const uint32_t index = mpEngine->StateGet(KRstateBeaconLastCandidate);
    mtwinBeaconL.SetResource(index >= 1 && index <= 9 ? kBeaconLeftIndexed + index : kBeaconLeftIndexed);
}

void KRGame::ShowReloadCounter() {
    const bool hovering = muwReloadHover != 0;
    const uint16_t picture = hovering ? muwReloadHover : muwReloadMode;
    mmultiReloadAction.SelectPicture(picture);
    const uint16_t n = GetNumberOfItemForReloadPannel(picture);
    // In tenths, 27 rounds shows picture 2 with the half step, because the remainder 7 is above 4,
    // while 24 shows picture 2 without it. Otherwise the picture is the count itself.
    auto show = [this, n](bool tenths) {
        mmultiReloadCounter.SelectPicture(tenths ? n / 10 : n);
        mmultiReloadCounter.mbHalfStep = tenths && n % 10 > 4;
    };
    if (hovering) {
        // With no panel hovered, only the reload picture changes and the counter keeps its last
        // value.
        if (muwHoverPannel == 0) return;
        show(muwHoverPannel == kGatlingPannel);
    } else if (muwAction == 29 || muwAction == 30) {
        mwndReloadPannel.IncludeWidget(&mmultiReloadCounter);
        show(true);
    } else if (muwAction != 0) {
        show(false);
    }
}

void KRGame::StartRecordMacroForSelectedPeople(KRrawInput&) {
    QLThreadedInput::mbPulseMode = true;
    for (int number = 0; number < 6; ++number) {
        const uint16_t bit = QuickBit(number);
        // The engine test must stay first, since the call after it needs an engine; without one
        // the loop changes no button.
        if (mpEngine == nullptr || !mpEngine->StateIsSelected(mpEngine->GetCharacter(bit))) continue;
        QLWidgetButton<QLUIRendererShadow>* button = QuickButton(number);
        button->SetResource(kQuickRecording);
        ForgetClick(*button);
        button->mbEnabled = false;
        // Only a selected character who is climbing or inside a building has the actions enabled
        // again; for the others only the quick button changes.
        if (!mpEngine->StateIsClimbingOrInBuilding(bit)) continue;
        mpEngine->GetCharacter(bit)->ReEnableActions();
        EnableCharacterActions(CharacterIndexOf(bit));
        if (bit == 2) mradioAction2.mbEnabled = false;
    }
}

void KRGame::EndRecordMacroForSelectedPeople(KRrawInput&) {
    QLThreadedInput::mbPulseMode = false;
    ForgetClick(mbuttonClock);
    // A clock button under the pointer keeps its focus; any other state, such as the pushed one
    // set during recording, returns to normal.
    mbuttonClock.mulState = mbuttonClock.mulState == QLWidgetStateFocused ? QLWidgetStateFocused : QLWidgetStateNormal;
    CleanUpQAIcon();
}

void KRGame::CleanUpQAIcon() {
    bool any = false;
    for (int number = 0; number < 6; ++number) {
        QLWidgetButton<QLUIRendererShadow>* button = QuickButton(number);
        const bool has = mpEngine != nullptr && mpEngine->StateHasQuickAction(QuickBit(number));
        button->SetResource(kQuickNormal);
        button->mbEnabled = has;
        // Only buttons without a stored quick action lose their blink; clearing both counters
        // stops UpdateBlinkingWidget from enabling them again. A blink on a button that has one
        // runs on.
        if (!has) {
            ForgetClick(*button);
            muwQuickBlink[number] = muwQuickBlinkFrames[number] = 0;
        }
        any = any || has;
    }
    mbuttonQuickStart.mbEnabled = any;
    if (!any) ForgetClick(mbuttonQuickStart);
}

// Meant to be called once per frame, as it counts frames by its calls. A start request sets 6
// phases of 5 frames, so a blink lasts 30 calls: on in phases 6, 4 and 2, off in 5, 3 and 1.
void KRGame::UpdateBlinkingWidget(KRrawInput& input) {
    for (int number = 0; number < 6; ++number) {
        QLWidgetButton<QLUIRendererShadow>* button = QuickButton(number);
        if (input.maubQuickActionStarted[number] != 0) {
            // The start flag is cleared in the input so that the blink begins once; a new request
            // during a blink starts it over.
            input.maubQuickActionStarted[number] = 0;
            muwQuickBlink[number] = kBlinkPhases;
            muwQuickBlinkFrames[number] = kBlinkFrames;
            mbuttonQuickStart.mbEnabled = true;
        }
        uint16_t& count = muwQuickBlink[number];
        uint16_t& frames = muwQuickBlinkFrames[number];
        if (count == 0) continue;
        // A full frame count marks the first call of a phase, so the button is switched once per
        // phase and left alone in between.
        if (frames == kBlinkFrames) {
            if (count % 2 == 1) {
                button->mbEnabled = false;
                ForgetClick(*button);
            } else {
                button->mbEnabled = true;
            }
        }
        if (frames > 0) --frames;
        if (frames == 0) {
            --count;
            frames = count > 0 ? kBlinkFrames : 0;
            // The last phase, 1, is an off phase, so the button must be enabled again when the
            // count reaches 0.
            if (count == 0) button->mbEnabled = true;
        }
    }
}
