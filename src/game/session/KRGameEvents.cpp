// The display's events of one input pass become selections, actions,
// quick-action commands, zoom and view requests, and changes of the
// display itself; a hover on an action button shows its panel once the
// pointer rests there, and the panel and reload gauges return after it.
#include <algorithm>
#include <cstdint>

#include "game/commands/KRGameInputTranslator.h"
#include "game/level/KREngine.h"
#include "game/session/KRGame.h"
#include "ui/widgets/QLUIMsg.h"

namespace {

// Stands in for a single quick-action bit where a start or deletion is meant for everyone at once.
// In binary, 95 is 64+16+8+4+2+1.
constexpr uint16_t kEverybody = 95;
constexpr uint16_t kCentreOnBeacon = 128;
constexpr uint16_t kCentreOnTriangle = 256;
constexpr uint16_t kGatlingPannel = 29;
// An action value, compared with muwAction. The 30 in kHovers is a panel number and has nothing to
// do with it.
constexpr uint16_t kGatlingAction2 = 30;
// Passes before the upper panel returns after a hover, and of the reload
// display after it; it fades over the last 25 in steps of 4.
constexpr uint32_t kHoverPasses = 13;
// The first 25 of these passes stay at full alpha and only the rest fade.
constexpr uint32_t kReloadPasses = 50;
constexpr uint32_t kReloadFadePasses = 25;
// 25 passes of 4 make exactly 100. A larger product would take the alpha below zero and wrap the
// unsigned value.
constexpr uint16_t kFadeStep = 4;

// The hover panels (panel, reload picture) by character index and button.
struct KRhover {
    uint16_t pannel;
    // 0 means the button has no reload picture, and its hover closes the reload window.
    uint16_t reload;
};
// Rows follow the order of kCharacterBits, and columns are the button number less one.
// ShowHoverPannels replaces some entries at run time, so panels 14 and 29 do not appear here.
constexpr KRhover kHovers[6][5] = {
    {{7, 1}, {8, 0}, {9, 0}, {10, 0}, {11, 0}},
    {{12, 5}, {13, 6}, {15, 7}, {16, 8}, {17, 0}},
    {{18, 2}, {19, 3}, {20, 0}, {21, 0}, {22, 0}},
    {{23, 9}, {24, 10}, {25, 0}, {26, 0}, {27, 0}},
    {{28, 11}, {30, 13}, {31, 0}, {32, 0}, {33, 14}},
    {{34, 15}, {35, 0}, {36, 16}, {37, 17}, {38, 0}},
};

bool From(const QLUIEvent& event, const void* source) { return event.mpSource == source; }

}  // namespace

// The result also indexes kCharacterBits, so both must keep the same order.
int KRGame::PortraitIndexOf(const void* source) {
    for (int i = 0; i < 6; ++i)
        if (source == CharacterButton(i)) return i;
    return -1;
}

int KRGame::QuickIndexOf(const void* source) {
    for (int number = 0; number < 6; ++number)
        if (source == QuickButton(number)) return number;
    return -1;
}

// Numbered from 1, so that 0 can mean none. The two lookups above count from 0 and return -1
// instead.
int KRGame::ActionIndexOf(const void* source) {
    auto buttons = ActionButtons();
    for (int i = 0; i < 5; ++i)
        if (source == buttons[i]) return i + 1;
    return 0;
}

// Target and current are set together, so neither is left to catch up with the other.
void KRGame::SetReloadAlpha(uint16_t alpha) {
    mmultiReloadAction.mRenderer.muwAlphaTarget = alpha;
    mmultiReloadAction.mRenderer.mwAlphaCurrent = static_cast<int16_t>(alpha);
    mmultiReloadGauge.mRenderer.muwAlphaTarget = alpha;
    mmultiReloadGauge.mRenderer.mwAlphaCurrent = static_cast<int16_t>(alpha);
    mmultiReloadCounter.mRenderer.muwAlphaTarget = alpha;
    mmultiReloadCounter.mRenderer.mwAlphaCurrent = static_cast<int16_t>(alpha);
}

// Shared by the quick-start button and its key. During a recording it ends the recording;
// otherwise it starts everybody's quick actions.
void KRGame::ClickQuickStart(KRrawInput& input, KRGameInputTranslator& translator) {
    if (input.mubRecording) {
        translator.SetState(KRtranslateStateRecordingOff);
        input.mubRecording = 0;
        mbRecordingQuickAction = false;
    } else {
        mpEngine->StateStartQuickAction(kEverybody, input);
    }
    EndRecordMacroForSelectedPeople(input);
}

// An event and what its source is among the display's widgets.
struct KRGame::HudEvent {
    // A reference into the event list, so a HudEvent must not outlive the event it describes.
    const QLUIEvent& event;
    int portrait;          // index, -1 when not a portrait
    uint16_t portraitBit;  // its selection bit, 0 when none
    int quick;             // quick-action button number, -1 when none
    int action;            // action button 1-5, 0 when none
    bool reloadGauge;      // "Reload Action" or the "Reload Counter" gauge
    bool From(const void* source) const { return event.mpSource == source; }
};

bool KRGame::ProcessEvent(QLUIEvent* events, KRrawInput& input, KRGameInputTranslator& translator) {
    // The handlers use mpEngine without a test of their own, so this check covers them too.
    if (mpEngine == nullptr) return true;
    // Any event counts here, even one whose message no case below handles.
    input.mubOverDisplay = events != nullptr ? 1 : 0;
    bool hovered = false;
    for (QLUIEvent* event = events; event != nullptr; event = event->mpNext) {
        const int portrait = PortraitIndexOf(event->mpSource);
        const HudEvent e{*event,
                         portrait,
                         portrait >= 0 ? kCharacterBits[portrait] : uint16_t{0},
                         QuickIndexOf(event->mpSource),
                         ActionIndexOf(event->mpSource),
                         From(*event, &mmultiReloadAction) || From(*event, &mmultiReloadGauge)};
        bool resetAfter = false;
        switch (event->mulMessage) {
            case QLUIMsgClickAgain: HandleClickAgain(e, input, translator); break;
            case QLUIMsgClick: HandleClick(e, input, translator); break;
            // The call stands left of the || so that it runs for every focus event, even after one
            // has already counted as a hover.
            case QLUIMsgFocus: hovered = HandlePointerOver(e) || hovered; break;
            case QLUIMsgDoubleClick: HandleDoubleClick(e, input); break;
            case QLUIMsgRightClick: resetAfter = HandleRightClick(e, input); break;
            default: break;
        }
        // The panel is chosen before ResetAction, since the choice depends on the action still
        // being set.
        if (resetAfter) {
            if (muwAction != 0) mPannel.SelectPannel(muwPannel);
            ResetAction();
        }
        // Each hovered pass refills both counters, so they run from the last pass with the pointer
        // on a button.
        if (hovered) {
            mulHoverCountdown = kHoverPasses;
            mulReloadFade = kReloadPasses;
            SetReloadAlpha(100);
        }
    }

    // Runs once per pass without a hover. A frame can hold several input passes, so the counters
    // measure passes, not frames.
    if (!hovered && muwPannel != 0) CloseHover();
    if (input.mubKey16Released) ClickQuickStart(input, translator);
    return true;
}

void KRGame::HandleClickAgain(const HudEvent& e, KRrawInput& input, KRGameInputTranslator& translator) {
    KREngine& engine = *mpEngine;
    if (e.From(&mPannel) || e.From(&mradioAction1)) input.mubReload = 1;
    if (e.portrait >= 0) {
        if (input.mubModifier) {
            engine.StateUnSelectActor(e.portraitBit);
        } else if (engine.mlistSelection.Count() >= 2) {
            // The same call with 0 precedes an unmodified selection in ClickPortrait; here it
            // reduces a group to the one clicked again.
            engine.StateSelectActor(0);
            engine.StateSelectActor(e.portraitBit);
        } else {
            engine.StateReSelectActor(e.portraitBit);
        }
    }
    if (e.From(&mtoggleLocker)) {
        engine.StateChange(KRstateFollowing);
        input.mubFollowMode = 0;
        translator.SetState(KRtranslateStateFollowOff);
    }
}

void KRGame::HandleClick(const HudEvent& e, KRrawInput& input, KRGameInputTranslator& translator) {
    KREngine& engine = *mpEngine;
    // Must come first: the locker and view branches below set these flags again for their own
    // clicks.
    input.mubViewModeLatch = input.mubFollowMode = 0;
    if (e.From(&mbuttonQuickStart)) ClickQuickStart(input, translator);
    if (e.quick >= 0 && !input.mubRecording) {
        const uint16_t bit = QuickBit(e.quick);
        engine.StateStartQuickAction(bit, input);
        // Asked after the start: once the bit has no quick action left, its button is disabled.
        if (!engine.StateHasQuickAction(bit)) {
            ForgetClick(*QuickButton(e.quick));
            QuickButton(e.quick)->mbEnabled = false;
        }
    }
    if (e.From(&mbuttonClock) && !engine.mlistSelection.IsEmpty()) {
        translator.SetState(KRtranslateStateRecordingOn);
        StartRecordMacroForSelectedPeople(input);
        input.mubRecording = 1;
        mbRecordingQuickAction = true;
    }
    // While action 1 is current, a click on the gauge works as a reload request and turns the
    // action's button on if it was off.
    if (e.reloadGauge && muwAction == 1) {
        input.mubReload = 1;
        if (!mradioAction1.mbOn) {
            SelectToggle(mradioAction1);
            mradioAction1.ReleaseOthers();
        }
    }
    if (e.From(&mtoggleLocker)) {
        translator.SetState(e.event.mulValue == 1 ? KRtranslateStateFollowOn : KRtranslateStateFollowOff);
        input.mubFollowMode = 1;
        SelectAction(muwSelection, 0);
        if (e.event.mulValue == 0) engine.StateChange(KRstateFollowOff);
    }
    if (e.From(&mbuttonTriangle)) {
        engine.StateChange(KRstateNothing);
        engine.StateCenterOn(kCentreOnTriangle);
    }
    if (e.From(&mtoggleUpArrow)) engine.StateSwitchStandUp(input, false);
    if (e.From(&mtoggleDownArrow)) {
        engine.StateSwitchStandUp(input, true);
        SelectAction(muwSelection, input.muwAction);
    }
    // Only a request: ScrollAndZoom drops it when the engine cannot zoom that way, and clears it
    // after use.
    if (e.From(&mbuttonZoomIn)) input.mubZoomIn = 1;
    if (e.From(&mbuttonZoomOut)) input.mubZoomOut = 1;
    if (e.portrait >= 0 && engine.StateIsSelectable(e.portraitBit)) ClickPortrait(e, input, translator);
    if (e.From(&mPannel)) muwAction = 1;
    // Button 1 is refused while action 30 is current; buttons 2 to 5 are not. ShowActionKeys sets
    // the shortcut keys again each frame, after the input passes.
    if (e.action > 0 && muwPannel != 0 && mradioAction1.muwShortcutKey != 0 &&
        (e.action != 1 || muwAction != kGatlingAction2))
        ClickActionButton(e.action);
    if (e.From(&mbuttonView)) {
        translator.SetState(KRtranslateStateViewLatchOn);
        input.mubViewMode = input.mubViewModeLatch = 1;
        SelectAction(muwSelection, 0);
    }
    if (e.From(&mtwinBeaconL) || e.From(&mtwinBeaconR))
        engine.StateChange(input.mubModifier ? KRstateBeaconPrevious : KRstateBeaconNext);
}

void KRGame::ClickPortrait(const HudEvent& e, KRrawInput& input, KRGameInputTranslator& translator) {
    KREngine& engine = *mpEngine;
    // Without the modifier the clicked character replaces the selection; with it, the character
    // joins.
    if (!input.mubModifier) engine.StateSelectActor(0);
    muwAction = engine.StateSelectActor(KREngine::kSpeakOnSelect + e.portraitBit);
    translator.SetState(KRtranslateStateRecordingOff);
    mbRecordingQuickAction = false;
    EndRecordMacroForSelectedPeople(input);
    ShowCharacterActions(e.portrait);
    if (e.portraitBit == 2) mradioAction2.mbEnabled = false;
    // muwAction holds the engine's action value, while SelectAction takes a button number, hence
    // the translation.
    if (e.portraitBit != 4) SelectAction(e.portraitBit, TranslateActionIntoWidgetIndex(muwAction));
}

void KRGame::ClickActionButton(int action) {
    KREngine& engine = *mpEngine;
    SuspendActionShortcut();
    // Action 1 opens the reload window and offers the activator only if a reload is possible. The
    // other actions just remove the activator.
    if (action == 1) {
        mwndReloadPannel.SetEnable(true);
        mwndReloadPannel.ExcludeWidget(&mmultiReloadCounter);
        if (engine.StateCanReload()) mwndReloadPannel.IncludeWidget(&mmultiReloadActivator);
    } else {
        mwndReloadPannel.ExcludeWidget(&mmultiReloadActivator);
    }
    // Kept from before the loop, so that SelectAction for one character cannot affect the test for
    // a later one.
    const uint16_t previous = muwAction;
    for (int i = 0; i < 6; ++i) {
        if (!engine.StateIsSelected(engine.GetCharacter(kCharacterBits[i]))) continue;
        uint16_t button = static_cast<uint16_t>(action);
        // 6 lies outside the five buttons and selects a variant. For bit 2, button 2 becomes 6
        // after action 1 or 10, but stays 2 after action 18.
        if (kCharacterBits[i] == 16 && action == 1 && engine.StateHasGattling(16)) button = 6;
        if (kCharacterBits[i] == 2 && action == 2 && (previous == 10 || previous == 1)) button = 6;
        SelectAction(kCharacterBits[i], button);
    }
}

// The pointer over a widget; true when it rests on an action button (a
// hover).
bool KRGame::HandlePointerOver(const HudEvent& e) {
    if (muwPannel == 0) return false;
    // Lights action 1's button for a pointer on the gauge, without making that a hover.
    if (e.reloadGauge && muwAction == 1)
        mradioAction1.mulState = mradioAction1.mbOn ? QLWidgetStateSelectedSecond : QLWidgetStateSelectedFirst;
    if (e.action == 0) return false;
    // A moving pointer still counts as a hover and refills the counters, but the panel waits for a
    // pass in which the cursor stayed put.
    if (!mbCursorMoved) ShowHoverPannels(e.action);
    return true;
}

// Needs an action from 1 to 5, which picks the table column. With several characters selected, the
// last in kCharacterBits order ends up shown.
void KRGame::ShowHoverPannels(int action) {
    KREngine& engine = *mpEngine;
    for (int i = 0; i < 6; ++i) {
        if (!engine.StateIsSelected(engine.GetCharacter(kCharacterBits[i]))) continue;
        KRhover hover = kHovers[i][action - 1];
        if ((kCharacterBits[i] == 4 && action == 1 && engine.StateHasGattling(4)) ||
            (kCharacterBits[i] == 16 && action == 1 && engine.StateHasGattling(16)))
            hover = {kGatlingPannel, 12};
        // Overrides the table by the current action: 15 or 18 gives panel 14 with picture 7,
        // others panel 13 with picture 6.
        if (kCharacterBits[i] == 2 && action == 2)
            hover = muwAction == 18 || muwAction == 15 ? KRhover{14, 7} : KRhover{13, 6};
        // Resting on the same button does not select the panel again.
        if (muwHoverPannel == hover.pannel) continue;
        mPannel.SelectPannel(hover.pannel);
        muwHoverPannel = hover.pannel;
        // Kept for CloseHover, which reads a nonzero value as a reload display to put back or fade
        // out.
        muwReloadHover = hover.reload;
        if (hover.reload != 0) {
            mmultiReloadAction.SelectPicture(hover.reload);
            mwndReloadPannel.SetEnable(true);
            if (hover.pannel == kGatlingPannel)
                mwndReloadPannel.IncludeWidget(&mmultiReloadCounter);
            else
                mwndReloadPannel.ExcludeWidget(&mmultiReloadCounter);
        } else {
            mwndReloadPannel.SetEnable(false);
        }
    }
}

void KRGame::HandleDoubleClick(const HudEvent& e, KRrawInput& input) {
    KREngine& engine = *mpEngine;
    // Only the first four portraits centre the view; indices 4 and 5 do nothing here.
    if (e.portrait >= 0 && e.portrait <= 3) engine.StateCenterOn(e.portraitBit);
    if (e.From(&mtwinBeaconL) || e.From(&mtwinBeaconR)) {
        engine.StateCenterOn(kCentreOnBeacon);
        input.mubViewMode = input.mubViewModeLatch = 0;
    }
    if (e.From(&mbuttonView)) {
        // RunInputPass hands this toggle to the translator right after the events, so the next
        // translation keeps it.
        input.mubKey20Toggle = input.mubKey20Toggle ? 0 : 1;
        input.mubViewMode = input.mubViewModeLatch = 0;
    }
    if (e.From(&mbuttonTriangle)) engine.StateCenterOn(kCentreOnTriangle);
}

// True when the action is reset after the event (an action button).
bool KRGame::HandleRightClick(const HudEvent& e, KRrawInput& input) {
    KREngine& engine = *mpEngine;
    bool resetAfter = false;
    if (e.action > 0) {
        mwndReloadPannel.SetEnable(false);
        // ProcessEvent does the reset once this handler has returned.
        resetAfter = true;
    }
    if (e.From(&mbuttonView)) input.mubViewMode = input.mubViewModeLatch = 0;
    if (e.From(&mbuttonQuickStart) || e.From(&mbuttonClock)) {
        engine.StateDeleteQuickAction(kEverybody);
        EndRecordMacroForSelectedPeople(input);
    }
    if (e.quick >= 0) {
        engine.StateDeleteQuickAction(QuickBit(e.quick));
        EndRecordMacroForSelectedPeople(input);
    }
    if (e.From(&mtoggleLocker)) engine.StateChange(KRstateFollowOff);
    if (e.From(&mtwinBeaconL) || e.From(&mtwinBeaconR)) engine.StateChange(KRstateBeaconHidden);
    if (e.From(&mbuttonTriangle)) engine.StateChange(KRstateClearBeaconAndFollow);
    if (e.portrait >= 0) engine.StateUnSelectActor(e.portraitBit);
    return resetAfter;
}

void KRGame::CloseHover() {
    // Puts the current action's own reload picture back at full alpha and cancels a fade in
    // progress.
    auto showActionReload = [this] {
        mulReloadFade = 0;
        mwndReloadPannel.SetEnable(true);
        if (muwAction == 29 || muwAction == kGatlingAction2) mwndReloadPannel.IncludeWidget(&mmultiReloadCounter);
        mmultiReloadAction.SelectPicture(muwReloadMode);
        SetReloadAlpha(100);
        muwReloadHover = 0;
    };
    if (muwReloadHover != 0) {
        if (muwAction != 0 && muwReloadMode != 0) {
            showActionReload();
        } else if (mulReloadFade == 0) {
            // Reached one pass after the fade has brought the alpha to 0.
            mwndReloadPannel.SetEnable(false);
            muwReloadHover = 0;
        } else {
            --mulReloadFade;
            // From 50, the count of 49 is capped to 25 and gives alpha 100; 24 gives 96, 1 gives 4
            // and 0 gives 0.
            const auto left = static_cast<uint16_t>(std::min<uint32_t>(mulReloadFade, kReloadFadePasses));
            SetReloadAlpha(static_cast<uint16_t>(100 - kFadeStep * (kReloadFadePasses - left)));
        }
    } else if (muwAction != 0 && muwReloadMode != 0) {
        showActionReload();
    } else {
        muwReloadHover = 0;
    }
    if (muwHoverPannel == 0) return;
    // With an action current, its panel returns at once; the countdown applies only when there is
    // none.
    if (muwAction != 0) {
        if (muwActionPannel != muwHoverPannel) mPannel.SelectPannel(muwActionPannel);
        muwHoverPannel = 0;
        return;
    }
    if (mulHoverCountdown > 0) --mulHoverCountdown;
    // Set to 13 by the last hover, the count reaches 0 on the thirteenth pass without one, and
    // muwPannel returns.
    if (mulHoverCountdown == 0) {
        mPannel.SelectPannel(muwPannel);
        muwHoverPannel = 0;
    }
}
