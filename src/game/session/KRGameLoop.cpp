// The game loop: the preparation, then one frame after another until the
// level ends, the player leaves or the window closes.
#include <cstdlib>
#include <ctime>

#include "engine/QLDrawManager.h"
#include "engine/QLError.h"
#include "engine/QLPictureTarga.h"
#include "game/KRglobalOptions.h"
#include "game/Toolbox.h"
#include "game/commands/KRGameInputTranslator.h"
#include "game/level/KRDialogue.h"
#include "game/level/KREngine.h"
#include "game/session/KRGame.h"
#include "game/session/KRGameMenuInterface.h"
#include "game/session/KRPlayerProfileManager.h"
#include "game/sound/KRSound.h"
#include "platform/zarsdlfw.h"
#include "ui/input/QLThreadedInput.h"
#include "ui/input/QLUIMouse.h"

namespace {

const char* const kSource = "code/Game/KRGame";

constexpr uint16_t kCursorDefault = 110;
constexpr uint16_t kCursorView = 115;
constexpr uint16_t kCursorLock = 258;
// The last millisecond of a frame is spun (yielding) rather than slept.
constexpr int64_t kSpinMilliseconds = 1;

// The loop's working state.
struct LoopState {
    KRrawInput record;
    QLInputMouseState mouse;
    QLInputKeyboardState keys;
    QLPictureTarga screenshot;
    uint32_t tickResult = 0;
    bool paused = false;
    bool menuRequested = false;
    bool menuMayOpen = false;
    bool reloadToReEnable = false;
    bool resyncCursor = false;
    bool suspendedForFocus = false;
};

}  // namespace

void KRGame::PaceFrame(int64_t start) {
    for (;;) {
        const int64_t remaining = start + kFrameMilliseconds - mClock.now();
        if (remaining <= 0) return;
        // One sleep to about a millisecond before the frame's time; a sleep
        // may overrun by a little, so the last millisecond only yields.
        mClock.sleep(remaining > kSpinMilliseconds ? remaining - kSpinMilliseconds : 0);
    }
}

QLGeoPoint2D KRGame::DisplayCursor() const {
    if (QLUIMouse* mouse = mUI.GetMouse()) return mouse->mpointPosition;
    return QLThreadedInput::mpointPosition;
}

uint32_t KRGame::GameLoop() {
    if (mpEngine == nullptr || mpTranslator == nullptr) return kToMenus;
    if (!mbLevelLoaded) {
        QLError(false, kSource, __LINE__, "The level \"%s\" could not be loaded: back to the menus",
                mstrLevelName.c_str());
        return EndLoop(kToMenus);
    }
    KRGameInputTranslator& translator = *mpTranslator;
    LoopState s;

    // Preparation.
    SetGUIAccelerator(translator);
    QLThreadedInput::SetInstantRefreshMode(gGlobalOptions.mbNoInstantRefresh == 0);
    s.record = KRrawInput{};
    for (int16_t& life : s.record.mawHealth) life = 100;
    translator.TranslateKeyboardInput(s.keys);
    mUI.InputLoop(s.mouse, s.keys, false);
    if (QLUIMouse* mouse = mUI.GetMouse()) mouse->mpointPosition = QLThreadedInput::mpointPosition;
    QLThreadedInput::CleanUpInputs();
    mpEngine->TurnPathFinderOn();
    mpEngine->LastMinuteInitializationsPC();
    // Each level draws its random numbers afresh.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    // The restart point, then a save the menus asked to load.
    mpEngine->PerformSnapshot();
    if (!mpEngine->Serialize(RestartPointName(), nullptr, true))
        QLError(false, kSource, __LINE__, "The restart point of \"%s\" could not be written", mstrLevelName.c_str());
    if (KRGameMenuInterface* menu = KRGameMenuInterface::mpGameMenu) {
        std::string pending;
        if (menu->GetLoadRequest(pending)) {
            menu->ClearLoadRequest();
            if (!LoadSavedGame(pending.empty() ? RestartPointName() : pending, &s.record,
                               "STRENG VERBOTEN : Load failed !"))
                return EndLoop(kToMenus);
        }
    }
    StartPlayTimeRecording();

    for (;;) {
        // 1. The window closed.
        if (zarsdlfw_quit) return EndLoop(kToMenus);

        // 2. Away from the window: sound off until the focus returns.
        if (!active || s.record.mubInactive) {
            if (mpSound != nullptr) mpSound->SuspendSound();
            s.record.mubInactive = 0;
            active = 0;
            s.suspendedForFocus = true;
            while (!active) {
                if (zarsdlfw_quit) return EndLoop(kToMenus);
                Toolbox::WaitAndProcessMessage();
            }
        }
        if (s.suspendedForFocus) {
            translator.ResetState();
            s.keys = QLInputKeyboardState{};
            if (mpSound != nullptr) mpSound->ResumeSound();
            s.suspendedForFocus = false;
        }

        // 3. The frame starts.
        const int64_t start = mClock.now();
        if (s.resyncCursor) {
            if (QLUIMouse* mouse = mUI.GetMouse()) mouse->mpointPosition = QLThreadedInput::mpointPosition;
            QLThreadedInput::CleanUpInputs();
            s.resyncCursor = false;
        }

        // 4. Input passes until the queue is empty.
        bool passed = false;
        for (;;) {
            const bool popped = QLThreadedInput::PopInput(s.mouse, s.keys);
            if (passed && !popped) break;
            passed = true;
            s.record = translator.TranslateKeyboardInput(s.keys);
            s.record = translator.TranslateMouseInput(DisplayCursor(), s.mouse.mswWheel);

            // A cut-scene with skip data has ended: its end is the picture
            // of the skip data, and a run that only generates it stops here.
            if (mpEngine->mbCutSceneEnded && !mpEngine->mstrSavedText.empty()) {
                QLThreadedInput::SetMouseEnabled(false);
                mpEngine->PerformSnapshot();
                mpEngine->mstrSavedText.clear();
                if (QLUIMouse* mouse = mUI.GetMouse()) mouse->mpointPosition = QLThreadedInput::mpointPosition;
                QLThreadedInput::SetMouseEnabled(true);
                // The path finder keeps running for the generating run.
                if (gGlobalOptions.mbGenerateSkipData) return kToMenus;
            }

            // The in-game menu.
            if (s.menuRequested && s.menuMayOpen) {
                s.record.mubKey26Toggle = 0;
                translator.SetState(KRtranslateStateKey26ToggleOff);
                QLThreadedInput::mbMouseLocked = false;
                QLThreadedInput::SetMouseEnabled(true);
                if (mpSound != nullptr) mpSound->SuspendSound();
                QLThreadedInput::SetInstantRefreshMode(false);
                StopPlayTimeRecording();
                KRGameMenuInterface* menu = KRGameMenuInterface::mpGameMenu;
                const bool stay = menu != nullptr &&
                                  menu->DisplayGameMenu(mpEngine->mbCutScene ? KRInGameMenuCodeBriefing
                                                                               : KRInGameMenuCodePlay,
                                                        &s.record, mpEngine->mbShowAllBriefings != 0);
                StartPlayTimeRecording();
                if (!stay) return EndLoop(kToMenus);
                if (mpSound != nullptr) mpSound->ResumeSound();
                s.menuRequested = false;
                if (s.reloadToReEnable) mwndReloadPannel.SetEnable(true);
                s.reloadToReEnable = false;
                translator.ReflectKeysFromActiveProfile();
                mpEngine->ChangeDetailLevel();
                mUI.AttachToDisplay(0);
                if (QLUIMouse* mouse = mUI.GetMouse()) mouse->mpointPosition = QLThreadedInput::mpointPosition;
                QLThreadedInput::CleanUpInputs();
                SetGUIAccelerator(translator);
                QLThreadedInput::SetInstantRefreshMode(gGlobalOptions.mbNoInstantRefresh == 0);
            }

            // Quick save, not while a dialogue plays or the zoom changes; a
            // refused request is dropped.
            const KRDialogue* speaking = KRDialogue::mpDialogue;
            const bool dialogueOn = speaking != nullptr && (speaking->mbPlaying || speaking->muwStartCountdown != 0);
            const bool zooming = mpEngine->StateGet(KRstateZoomingIn) != 0 ||
                                 mpEngine->StateGet(KRstateZoomingOut) != 0;
            if (s.record.mubKey27Released) {
                s.record.mubKey27Released = 0;
                if (!dialogueOn && !zooming) {
                    mpEngine->PerformSnapshot();
                    if (!mpEngine->Serialize(kQuickSave, &s.record, true))
                        QLError(false, kSource, __LINE__, "STRENG VERBOTEN : QuickSave failed !");
                }
            }
            // Quick load, from the key or once from the command line.
            const bool quickLoadKey = s.record.mubKey28Released != 0 && !zooming;
            if (quickLoadKey || gGlobalOptions.mbQuickLoad) {
                s.record.mubKey28Released = 0;
                if (quickLoadKey && KRDialogue::mpDialogue != nullptr) KRDialogue::mpDialogue->SkipDialogue();
                const bool commandLine = !quickLoadKey;
                gGlobalOptions.mbQuickLoad = 0;
                if (commandLine || QLFile::Exists(QuickSavePath())) {
                    RestoreInterfaceForDead(s.record);
                    if (!LoadSavedGame(kQuickSave, &s.record,
                                       commandLine ? "STRENG VERBOTEN : Command line QuickLoad failed !"
                                                   : "STRENG VERBOTEN : QuickSave failed !"))
                        return EndLoop(kToMenus);
                    mUI.Reset();
                    ResetInput(&s.record, &s.mouse, &s.keys);
                }
            }

            // The HUD's windows take input while the user is not locked out.
            const bool unlocked = mpEngine->mbUserLocked == 0;
            mUI.SetInputOnWindow(&mwndCharacterSelection, unlocked);
            mUI.SetInputOnWindow(&mwndReloadPannel, unlocked);
            mUI.SetInputOnWindow(&mPannel, unlocked);
            mMinimap.SetInputFlag(unlocked);

            ProcessGlobalKey(s.record);
            QLUIEvent* events = mUI.InputLoop(s.mouse, s.keys, mpEngine->mbMultiSelectShown != 0);
            s.mouse.mswX = s.mouse.mswY = s.mouse.mswWheel = 0;

            const QLGeoPoint2D cursor = DisplayCursor();
            s.record.mCursor = cursor;
            QLUIMouse* uiMouse = mUI.GetMouse();
            s.record.muwClicks = uiMouse != nullptr && unlocked ? uiMouse->GetClickFlags() : 0;
            mbCursorMoved = cursor.x != mpointCursor.x || cursor.y != mpointCursor.y;
            mpointCursor = cursor;

            ProcessEvent(events, s.record, translator);
            translator.SetState(s.record.mubKey20Toggle ? KRtranslateStateKey20ToggleOn
                                                        : KRtranslateStateKey20ToggleOff);
            if (events != nullptr) {
                s.record.muwClicks = 0;
                QLThreadedInput::SetCursor(kCursorDefault);
            }
            s.record.muwAction = muwAction;

            if (s.record.mubZoomIn && !mpEngine->StateIsZoomUpPossible()) s.record.mubZoomIn = 0;
            if (s.record.mubZoomOut && !mpEngine->StateIsZoomDownPossible()) s.record.mubZoomOut = 0;
            mpEngine->PerformManageKeyScrolling(s.record);
            s.record.mubZoomIn = s.record.mubZoomOut = 0;

            mpEngine->PerformEvaluateInput(s.record);
            ProcessChangeFromEngine(s.record, translator);
            if (events == nullptr) {
                if (s.record.mubViewMode == 1) QLThreadedInput::SetCursor(kCursorView);
                else if (s.record.mubFollowMode == 1) QLThreadedInput::SetCursor(kCursorLock);
                else QLThreadedInput::SetCursor(mpEngine->muwMousePointer, s.record.mubPointerFlag == 0);
                s.record.mubPointerFlag = 0;
            }
            if (!popped) break;
        }

        // 5. The action buttons show the keys of commands 6 to 10.
        QLWidget* actions[] = {&mradioAction1, &mradioAction2, &mradioAction3, &mradioAction4, &mradioAction5};
        for (uint16_t i = 0; i < 5; ++i) actions[i]->muwShortcutKey = translator.GetKeyValue(6 + i);

        // 6. A menu request waits for a frame drawn while active.
        if (s.record.mubKey26Toggle || (s.menuRequested && !s.menuMayOpen)) {
            if (s.record.mubKey26Toggle) {
                s.record.mubKey26Toggle = 0;
                translator.SetState(KRtranslateStateKey26ToggleOff);
            }
            s.menuRequested = true;
            mPannel.mbSkipNextRefresh = true;
            if (KRDialogue::mpDialogue != nullptr) KRDialogue::mpDialogue->mbSkipNextRefresh = true;
            QLThreadedInput::SetInstantRefreshMode(false);
            if (mwndReloadPannel.IsEnabled()) {
                mwndReloadPannel.SetEnable(false);
                s.reloadToReEnable = true;
            }
        }

        // 7. No mouse during a cut-scene.
        if (mpEngine->mbUserLocked) {
            QLThreadedInput::SetMouseEnabled(false);
        } else if (!QLThreadedInput::mbMouseEnabled) {
            QLThreadedInput::SetMouseEnabled(true);
            if (QLUIMouse* mouse = mUI.GetMouse()) mouse->mpointPosition = QLThreadedInput::mpointPosition;
        }

        // 8. The previous frame's tick ended the level. The debriefings
        // come with their screens.
        if (s.tickResult == 2) {
            if (mpSound != nullptr) mpSound->SuspendSound();
            StopPlayTimeRecording();
            QLThreadedInput::SetMouseEnabled(true);
            QLThreadedInput::SetCursor(kCursorDefault);
            return EndLoop(kWon);
        }
        if (s.tickResult == 1) {
            QLThreadedInput::SetMouseEnabled(true);
            RestoreInterfaceForDead(s.record);
            StopPlayTimeRecording();
            if (mpSound != nullptr) mpSound->SuspendSound();
            return EndLoop(kToMenus);
        }

        // 9. The tick, unless a dialogue plays or is about to.
        const KRDialogue* dialogue = KRDialogue::mpDialogue;
        const bool talking = dialogue != nullptr && (dialogue->mbPlaying || dialogue->muwStartCountdown != 0);
        if (!talking && !s.paused) {
            s.tickResult = static_cast<uint32_t>(mpEngine->PerformHourglass());
            if (s.tickResult == 1 || s.tickResult == 2) {
                mwndReloadPannel.SetEnable(false);
                mPannel.mbSkipNextRefresh = true;
            }
        }

        // 10. The pause key halts the tick in timeless mode; the pause
        // screen comes with the menus.
        if (s.record.mubKey30Released && mbTimeless) s.paused = !s.paused;

        // 11. Draw.
        const bool activeBefore = active != 0;
        mpEngine->Draw(s.record);
        s.menuMayOpen = activeBefore && active != 0;

        // 12. The beacon button's blink.
        if (mbBlinking) {
            if (mbBlinkOn && mtwinBeaconL.mulState != 2) mtwinBeaconL.mulState = 1;
            if (++muwBlinkFrames >= 5) {
                muwBlinkFrames = 0;
                if (!mbBlinkOn && muwBlinkCount > 0) --muwBlinkCount;
                mbBlinkOn = !mbBlinkOn;
                if (muwBlinkCount == 0) mbBlinking = false;
            }
        }

        // 13. The display.
        UpdateBlinkingWidget(s.record);
        mUI.RefreshLoop(0);

        // 15. Screenshots: the first free number; none left is reported.
        if (s.record.mubScreenshotKey) {
            s.record.mubScreenshotKey = 0;
            if (s.screenshot.LoadFromSurface(mpDrawManager, 0)) s.screenshot.SaveScreenshot(false);
            s.screenshot.Erase();
        }

        // 16. Console display.
        if (mpDrawManager != nullptr) mpDrawManager->DisplayConsole(false);

        // 18. Sound.
        if (mpSound != nullptr) mpSound->Hourglass();

        // 19. The software cursor.
        QLThreadedInput::mfDistanceSniper = s.record.mfSniperDistance;
        if (mpEngine->mbFastForward == 0 && !s.menuRequested && s.tickResult == 0) QLThreadedInput::Refresh(false);

        // 20. Present, then 21. wait out the frame.
        if (mpDrawManager != nullptr) mpDrawManager->Flip();
        if (mpEngine->mbFastForward == 0) PaceFrame(start);

        // 22.
        s.menuMayOpen = s.menuMayOpen && active != 0;
    }
}
