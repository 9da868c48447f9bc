// The game loop: the preparation, then one frame after another until the
// level ends, the player leaves or the window closes.
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>

#include "engine/QLDrawManager.h"
#include "engine/QLError.h"
#include "engine/QLPictureTarga.h"
#include "engine/QLVideo.h"
#include "game/KRPlaceLog.h"
#include "game/KRglobalOptions.h"
#include "game/Toolbox.h"
#include "game/actors/KRElementActorAnimal.h"
#include "game/commands/KRGameInputTranslator.h"
#include "game/level/KRDialogue.h"
#include "game/level/KREngine.h"
#include "game/level/KRpointer.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "game/session/KRCampaign.h"
#include "game/session/KRGame.h"
#include "game/session/KRGameMenuInterface.h"
#include "game/session/KRPlayerProfile.h"
#include "game/session/KRPlayerProfileManager.h"
#include "game/spatial/KRPathFinder.h"
#include "game/sound/KRSound.h"
#include "platform/zarsdlfw.h"
#include "platform/zarsdlfw_boot.h"
#include "platform/zarsdlfw_present.h"
#include "ui/input/QLThreadedInput.h"
#include "ui/input/QLUIMouse.h"

namespace {

const char* const kSource = "game/session/KRGameLoop";

constexpr uint16_t kCursorDefault = KRpointerArrow;
constexpr uint16_t kCursorView = KRpointerView;
constexpr uint16_t kCursorLock = KRpointerFollowLock;
// The boot's demo edition, which takes no wide snapshots.
constexpr int32_t kDemoBootMode = 2;
// The last millisecond of a frame is spun (yielding) rather than slept.
constexpr int64_t kSpinMilliseconds = 1;

// The player's own play time stops and starts with the level's around the
// menus and at the level's end; the outer loop starts it for the level.
void ProfilePlayTime(bool on) {
    KRPlayerProfileManager& profiles = KRPlayerProfileManager::mInstance;
    KRPlayerProfile* profile = profiles.GetProfileCount() != 0 ? profiles.GetActiveProfile() : nullptr;
    if (profile == nullptr) return;
    if (on)
        profile->StartPlayTimeRecording();
    else
        profile->StopPlayTimeRecording();
}

}  // namespace

// The loop's working state.
struct KRGame::LoopState {
    KRrawInput record;
    QLInputMouseState mouse;
    QLInputKeyboardState keys;
    QLPictureTarga screenshot;
    uint32_t tickResult = 0;
    bool paused = false;
    // The pause key came up in one of the frame's input passes; each pass
    // translates afresh, so a later pass would forget it.
    bool pauseKeyReleased = false;
    bool menuRequested = false;
    bool menuMayOpen = false;
    bool reloadToReEnable = false;
    bool resyncCursor = false;
    bool suspendedForFocus = false;
    // The menu opens again at once (the screen mode changed): no new
    // snapshot of a view the menu covers.
    bool menuReopens = false;
    bool dialogueResizePending = false;
    // The console is taking the typed characters; mouse tracking is off.
    bool consoleTookInput = false;
    // Frames drawn, for the frame capture's interval.
    uint32_t frames = 0;
    // The frame's start, for its pacing.
    int64_t frameStart = 0;
    // Taken once the input passes are over, for the rest of the frame.
    bool consoleOpen = false;
    bool capturing = false;
    bool smooth = false;
};

void KRGame::MarkLoop(LoopMark mark) {
    if (mpfnLoopMark != nullptr) mpfnLoopMark(mark);
}

void KRGame::PaceFrame(int64_t start) {
    for (;;) {
        const int64_t remaining = start + kFrameMilliseconds - mClock.now();
        if (remaining <= 0) return;
        // One sleep to about a millisecond before the frame's time; a sleep
        // may overrun by a little, so the last millisecond only yields.
        mClock.sleep(remaining > kSpinMilliseconds ? remaining - kSpinMilliseconds : 0);
    }
}

void KRGame::PaceSmoothly(int64_t start) {
    int64_t presented = mClock.now();
    QLGeoPoint2D shown = QLThreadedInput::mpointPosition;
    for (;;) {
        const int64_t now = mClock.now();
        const int64_t remaining = start + kFrameMilliseconds - now;
        if (remaining <= 0) return;
        // A quit request ends the level at the next frame.
        if (!zarsdlfw_pump_events()) return;
        const QLGeoPoint2D pointer = QLThreadedInput::mpointPosition;
        const bool moved = pointer.x != shown.x || pointer.y != shown.y;
        if (moved && now - presented >= kSmoothMouseMilliseconds && remaining >= kSmoothMouseMilliseconds &&
            mpDrawManager != nullptr) {
            if (mbCapturePending) CapturePresentedFrame();
            if (mulCaptureSurface == 0) {
                mClock.sleep(std::min(remaining, kPointerPollMilliseconds));
                continue;
            }
            // The frame as it was, the cursor where the pointer is now.
            mpDrawManager->Blit(mulCaptureSurface, nullptr, 0, nullptr, 0);
            QLThreadedInput::Refresh(false);
            mpDrawManager->FlipAgain();
            shown = pointer;
            presented = mClock.now();
            continue;
        }
        mClock.sleep(std::min(remaining, kPointerPollMilliseconds));
    }
}

void KRGame::CapturePresentedFrame() {
    mbCapturePending = false;
    if (mpDrawManager == nullptr) return;
    const QLGeoBoundingBox2D& saved = QLThreadedInput::mboxSaved;
    const QLGeoVector2D size = saved.GetMax() - saved.GetMin();
    if (size.x >= 1.0f && size.y >= 1.0f && QLThreadedInput::mulSaveBuffer != 0) {
        const QLGeoBoundingBox2D screen = saved + (QLThreadedInput::mpointScreenPositionSaved - saved.GetMin());
        mpDrawManager->Blit(QLThreadedInput::mulSaveBuffer, &saved, QLThreadedInput::mulRenderingSurface, &screen, 0);
    }
    CaptureFrame();
}

void KRGame::CaptureFrame() {
    if (mpDrawManager == nullptr) return;
    // The back buffer's size: the profile's screen once the screen follows it.
    const uint16_t width = mpDrawManager->GetWidth(0), height = mpDrawManager->GetHeight(0);
    if (width == 0 || height == 0) return;
    if (mulCaptureSurface != 0 && (width != muwCaptureWidth || height != muwCaptureHeight)) {
        mpDrawManager->DeleteSurface(mulCaptureSurface);
        mulCaptureSurface = 0;
    }
    if (mulCaptureSurface == 0) {
        mulCaptureSurface = mpDrawManager->CreateSurface(width, height, 0);
        muwCaptureWidth = width;
        muwCaptureHeight = height;
    }
    if (mulCaptureSurface != 0) mpDrawManager->Blit(0, nullptr, mulCaptureSurface, nullptr, 0);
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
    LoopState s;
    const LoopResult prepared = PrepareLoop(s);
    if (prepared.leave) return LeaveLevel(prepared.result);
    for (;;) {
        const LoopResult frame = RunFrame(s);
        if (frame.leave) return LeaveLevel(frame.result);
    }
}

uint32_t KRGame::LeaveLevel(uint32_t result) const {
    using End = KRPlaceLog::LevelEnd;
    KRPlaceLog::LevelEnds(mstrLevelName, result == kWon              ? End::kWon
                                         : result == kRestart        ? End::kStartsAgain
                                         : result == kLoadOtherLevel ? End::kOtherLevelSave
                                                                     : End::kBackToTheMenus);
    return result;
}

void KRGame::StartLevelPlay(KREngine& engine) {
    engine.TurnPathFinderOn();
    engine.LastMinuteInitializationsPC();
    // The AI's level start; it also seeds the level's random numbers.
    KRArtificialIntelligence::InitAI();
    // The animals take their register numbers and boxes once the AI is set.
    for (int i = 0; i < engine.marrayActors.Count(); ++i) {
        KRElementActor* actor = engine.marrayActors[i];
        if (actor != nullptr && (actor->mulType & 7) == 3)
            if (auto* animal = dynamic_cast<KRElementActorAnimal*>(actor)) animal->InitAnimal();
    }
}

KRGame::LoopResult KRGame::PrepareLoop(LoopState& s) {
    KRGameInputTranslator& translator = *mpTranslator;
    SetGUIAccelerator(translator);
    QLThreadedInput::SetInstantRefreshMode(gGlobalOptions.mbNoInstantRefresh == 0);
    s.record = KRrawInput{};
    for (int16_t& life : s.record.mawHealth) life = 100;
    translator.TranslateKeyboardInput(s.keys);
    mUI.InputLoop(s.mouse, s.keys, false);
    if (QLUIMouse* mouse = mUI.GetMouse()) mouse->mpointPosition = QLThreadedInput::mpointPosition;
    QLThreadedInput::CleanUpInputs();
    mConsole.mpEngine = mpEngine;
    StartLevelPlay(*mpEngine);
    // The restart point, then a save the menus asked to load.
    mpEngine->PerformSnapshot();
    if (!mpEngine->WriteSavedGame(RestartPointName(), nullptr))
        QLError(false, kSource, __LINE__, "The restart point of \"%s\" could not be written", mstrLevelName.c_str());
    // The player did not save: no "Game saved".
    mpEngine->mbSavedMessage = 0;
    if (KRGameMenuInterface* menu = KRGameMenuInterface::mpGameMenu) {
        std::string pending;
        if (menu->GetLoadRequest(pending)) {
            menu->ClearLoadRequest();
            // The restart point holds no input record: it is read without one.
            // A save that fails gives way to the level's next newest one.
            if (!LoadSavedGame(pending.empty() ? RestartPointName() : pending, menu->GetLoadReason(),
                               pending.empty() ? nullptr : &s.record, "STRENG VERBOTEN : Load failed !",
                               !pending.empty()))
                return {true, EndLoop(kToMenus)};
            // The translator takes the toggles the save holds (the
            // selection marks), as after a load in play.
            ResetInput(&s.record, &s.mouse, &s.keys);
        }
    }
    StartPlayTimeRecording();
    return {};
}

KRGame::LoopResult KRGame::RunFrame(LoopState& s) {
    if (zarsdlfw_quit) return {true, EndLoop(kToMenus)};
    if (const LoopResult away = WaitForFocus(s); away.leave) return away;
    // After a screen or a read, the level's frames go on.
    KRPlaceLog::Play(mstrLevelName);
    StartFrame(s);
    if (const LoopResult input = RunInputPasses(s); input.leave) return input;
    ShowActionKeys();
    TakeMenuRequest(s);
    s.consoleOpen = s.record.mubConsoleOpen != 0;
    TrackMouse(s);
    if (const LoopResult ended = EndLevel(s); ended.leave) return ended;
    Tick(s);
    TakePauseKey(s);
    DrawFrame(s);
    BlinkBeacon();
    RefreshDisplay(s);
    CaptureVideo(s);
    ShowLoadNotice(s);
    TakeScreenshot(s);
    if (mpDrawManager != nullptr) mpDrawManager->DisplayConsole(s.consoleOpen);
    // The smooth mouse keeps the frame without its cursor, once the pointer
    // moves before the next frame.
    s.smooth = vardello_smooth_mouse != 0;
    mbCapturePending = s.smooth;
    if (mpSound != nullptr) mpSound->Hourglass();
    DrawCursor(s);
    PresentAndPace(s);
    s.menuMayOpen = s.menuMayOpen && active != 0;
    s.record.mubGatlingFired = 0;
    return {};
}

// Away from the window: sound off until the focus returns.
KRGame::LoopResult KRGame::WaitForFocus(LoopState& s) {
    if (!active || s.record.mubInactive) {
        if (mpSound != nullptr) mpSound->SuspendSound();
        s.record.mubInactive = 0;
        active = 0;
        s.suspendedForFocus = true;
        while (!active) {
            if (zarsdlfw_quit) return {true, EndLoop(kToMenus)};
            Toolbox::WaitAndProcessMessage();
        }
    }
    if (s.suspendedForFocus) {
        mpTranslator->ResetState();
        s.keys = QLInputKeyboardState{};
        if (mpSound != nullptr) mpSound->ResumeSound();
        s.suspendedForFocus = false;
    }
    return {};
}

void KRGame::StartFrame(LoopState& s) {
    s.frameStart = mClock.now();
    if (s.resyncCursor) {
        if (QLUIMouse* mouse = mUI.GetMouse()) mouse->mpointPosition = QLThreadedInput::mpointPosition;
        QLThreadedInput::CleanUpInputs();
        s.resyncCursor = false;
    }
}

KRGame::LoopResult KRGame::RunInputPasses(LoopState& s) {
    bool passed = false;
    for (;;) {
        // The open console takes the typed characters and nothing else.
        if (s.record.mubConsoleOpen) {
            FeedConsole(s);
            return {};
        }
        if (s.consoleTookInput) {
            QLThreadedInput::SetMouseEnabled(true);
            s.resyncCursor = true;
            s.consoleTookInput = false;
        }
        const bool popped = QLThreadedInput::PopInput(s.mouse, s.keys);
        if (passed && !popped) return {};
        passed = true;
        if (const LoopResult pass = RunInputPass(s, popped); pass.leave) return pass;
        if (!popped) return {};
    }
}

void KRGame::FeedConsole(LoopState& s) {
    if (!s.consoleTookInput) {
        QLThreadedInput::CleanUpInputs();
        QLThreadedInput::SetMouseEnabled(false);
        s.consoleTookInput = true;
    }
    if (!mConsole.HandleCharacter(static_cast<char>(QLThreadedInput::GetChar()))) {
        s.record.mubConsoleOpen = 0;
        mpTranslator->mRawInput.mubConsoleOpen = 0;
    }
}

KRGame::LoopResult KRGame::RunInputPass(LoopState& s, bool popped) {
    TranslateInput(s, popped);
    if (const LoopResult skip = SaveSkipData(s); skip.leave) return skip;
    if (s.menuRequested && s.menuMayOpen) {
        const LoopResult menu = RunGameMenu(s);
        if (menu.leave) return {true, EndLoop(menu.result)};
    }
    const bool zooming =
        mpEngine->StateGet(KRstateZoomingIn) != 0 || mpEngine->StateGet(KRstateZoomingOut) != 0;
    QuickSave(s, zooming);
    if (const LoopResult load = QuickLoad(s, zooming); load.leave) return load;
    const bool unlocked = ShowHudWindows();
    ProcessGlobalKey(s.record);
    QLUIEvent* events = RunDisplayInput(s, unlocked);
    ProcessEvent(events, s.record, *mpTranslator);
    mpTranslator->SetState(s.record.mubKey20Toggle ? KRtranslateStateKey20ToggleOn : KRtranslateStateKey20ToggleOff);
    if (events != nullptr) {
        s.record.muwClicks = 0;
        QLThreadedInput::SetCursor(kCursorDefault);
    }
    s.record.muwAction = muwAction;
    ScrollAndZoom(s);
    // A sideways gesture of the locked mouse (while the watch's delay is
    // chosen): right steps it up, left down.
    const int gesture = QLThreadedInput::GetDirection();
    s.record.mubWheelForward = gesture == 0 ? 1 : 0;
    s.record.mubWheelBack = gesture == 1 ? 1 : 0;
    mpEngine->PerformEvaluateInput(s.record);
    ProcessChangeFromEngine(s.record, *mpTranslator);
    if (events == nullptr) SetEngineCursor(s);
    return {};
}

void KRGame::TranslateInput(LoopState& s, bool popped) {
    if (popped && gGlobalOptions.mbMouseTrace && mpDrawManager != nullptr) {
        if (s.mouse.mswX != 0) mpDrawManager->PrintConsole("Mouse X change %d", s.mouse.mswX);
        if (s.mouse.mswY != 0) mpDrawManager->PrintConsole("Mouse Y change %d", s.mouse.mswY);
        if (s.mouse.mswWheel != 0) mpDrawManager->PrintConsole("Mouse Z change %d", s.mouse.mswWheel);
    }
    s.record = mpTranslator->TranslateKeyboardInput(s.keys);
    s.record = mpTranslator->TranslateMouseInput(DisplayCursor(), s.mouse.mswWheel);
    if (s.record.mubKey30Released) s.pauseKeyReleased = true;
}

// A cut-scene with skip data has ended: its end is saved as the skip data,
// which the briefing menu's skip loads next time; a run that only generates
// it stops here. The save runs between two pops of the queue, so no input
// comes meanwhile and tracking stays as it is: switching it on here would
// throw away a click the player gave as the cut-scene ended.
KRGame::LoopResult KRGame::SaveSkipData(LoopState& s) {
    if (!mpEngine->mbCutSceneEnded || mpEngine->mstrSavedText.empty()) return {};
    const std::string skipData = mpEngine->mstrSavedText;
    // Saved without the name: a skip lands past the cut-scene.
    mpEngine->mstrSavedText.clear();
    mpEngine->PerformSnapshot();
    // A generating run writes the data folder's copy; a player's goes to the
    // save folder, as the restart point does.
    const std::string written = gGlobalOptions.mbGenerateSkipData ? skipData : SkipDataSaveName(skipData);
    if (!mpEngine->WriteSavedGame(written, &s.record))
        QLError(false, kSource, __LINE__, "The skip data \"%s\" could not be written", skipData.c_str());
    mpEngine->mbSavedMessage = 0;
    if (QLUIMouse* mouse = mUI.GetMouse()) mouse->mpointPosition = QLThreadedInput::mpointPosition;
    // The path finder keeps running for the generating run.
    if (gGlobalOptions.mbGenerateSkipData) return {true, kToMenus};
    return {};
}

// Not while a dialogue plays or the zoom changes; a refused request is
// dropped.
void KRGame::QuickSave(LoopState& s, bool zooming) {
    const KRDialogue* speaking = KRDialogue::mpDialogue;
    const bool dialogueOn = speaking != nullptr && (speaking->mbPlaying || speaking->muwStartCountdown != 0);
    if (!s.record.mubKey27Released) return;
    s.record.mubKey27Released = 0;
    if (dialogueOn || zooming) return;
    mpEngine->PerformSnapshot();
    if (!mpEngine->WriteSavedGame(kQuickSave, &s.record))
        QLError(false, kSource, __LINE__, "STRENG VERBOTEN : QuickSave failed !");
}

// From the key or once from the command line.
KRGame::LoopResult KRGame::QuickLoad(LoopState& s, bool zooming) {
    const bool quickLoadKey = s.record.mubKey28Released != 0 && !zooming;
    if (!quickLoadKey && !gGlobalOptions.mbQuickLoad) return {};
    s.record.mubKey28Released = 0;
    const bool commandLine = !quickLoadKey;
    gGlobalOptions.mbQuickLoad = 0;
    if (!commandLine && !QLFile::Exists(QuickSavePath())) return {};
    RestoreInterfaceForDead(s.record);
    if (!LoadSavedGame(kQuickSave, KRReadReason::kQuickLoad, &s.record,
                       commandLine ? "STRENG VERBOTEN : Command line QuickLoad failed !"
                                   : "STRENG VERBOTEN : QuickSave failed !"))
        return {true, EndLoop(kToMenus)};
    mUI.Reset();
    ResetInput(&s.record, &s.mouse, &s.keys);
    return {};
}

// The HUD's windows show and take input while the user is not locked out;
// the upper panel stays while it holds the speaker's face of a cut-scene's
// dialogue.
bool KRGame::ShowHudWindows() {
    const bool unlocked = mpEngine->mbUserLocked == 0;
    mUI.SetInputOnWindow(&mwndCharacterSelection, unlocked);
    mUI.SetInputOnWindow(&mwndReloadPannel, unlocked);
    mUI.SetInputOnWindow(&mPannel, unlocked);
    mMinimap.SetInputFlag(unlocked);
    mwndCharacterSelection.SetShown(unlocked);
    mwndReloadPannel.SetShown(unlocked);
    mPannel.SetShown(unlocked || mPannel.mbDialogueMode);
    mMinimap.SetShown(unlocked);
    return unlocked;
}

// The display's widgets take the pass's input; the record takes the
// display's cursor and buttons.
QLUIEvent* KRGame::RunDisplayInput(LoopState& s, bool unlocked) {
    QLUIEvent* events = mUI.InputLoop(s.mouse, s.keys, mpEngine->mbMultiSelectShown != 0);
    s.mouse.mswX = s.mouse.mswY = s.mouse.mswWheel = 0;
    const QLGeoPoint2D cursor = DisplayCursor();
    s.record.mCursor = cursor;
    QLUIMouse* uiMouse = mUI.GetMouse();
    s.record.muwClicks = uiMouse != nullptr && unlocked ? uiMouse->GetClickFlags() : 0;
    mbCursorMoved = cursor.x != mpointCursor.x || cursor.y != mpointCursor.y;
    mpointCursor = cursor;
    return events;
}

void KRGame::ScrollAndZoom(LoopState& s) {
    if (s.record.mubZoomIn && !mpEngine->StateIsZoomUpPossible()) s.record.mubZoomIn = 0;
    if (s.record.mubZoomOut && !mpEngine->StateIsZoomDownPossible()) s.record.mubZoomOut = 0;
    if (mpEngine->mbFreeViewCone)
        mpEngine->UpdateFreeShadowPolygon(s.record);
    else
        mpEngine->PerformManageKeyScrolling(s.record);
    s.record.mubZoomIn = s.record.mubZoomOut = 0;
}

void KRGame::SetEngineCursor(LoopState& s) {
    if (s.record.mubViewMode == 1)
        QLThreadedInput::SetCursor(kCursorView);
    else if (s.record.mubFollowMode == 1)
        QLThreadedInput::SetCursor(kCursorLock);
    else
        QLThreadedInput::SetCursor(mpEngine->muwMousePointer, s.record.mubPointerFlag == 0);
    s.record.mubPointerFlag = 0;
}

// The action buttons show the keys of commands 6 to 10.
void KRGame::ShowActionKeys() {
    QLWidget* actions[] = {&mradioAction1, &mradioAction2, &mradioAction3, &mradioAction4, &mradioAction5};
    for (uint16_t i = 0; i < 5; ++i) actions[i]->muwShortcutKey = mpTranslator->GetKeyValue(6 + i);
}

// A menu request waits for a frame drawn while active.
void KRGame::TakeMenuRequest(LoopState& s) {
    if (!s.record.mubKey26Toggle && !(s.menuRequested && !s.menuMayOpen)) return;
    if (s.record.mubKey26Toggle) {
        s.record.mubKey26Toggle = 0;
        mpTranslator->SetState(KRtranslateStateKey26ToggleOff);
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

// No mouse during a cut-scene; the console keeps it off until it closes.
void KRGame::TrackMouse(LoopState& s) {
    if (s.consoleOpen) return;
    if (mpEngine->mbUserLocked) {
        QLThreadedInput::SetMouseEnabled(false);
    } else if (!QLThreadedInput::mbMouseEnabled) {
        QLThreadedInput::SetMouseEnabled(true);
        if (QLUIMouse* mouse = mUI.GetMouse()) mouse->mpointPosition = QLThreadedInput::mpointPosition;
    }
}

// The previous frame's tick ended the level.
KRGame::LoopResult KRGame::EndLevel(LoopState& s) {
    if (s.tickResult == 2) {
        EndLoop(kWon);
        if (mpSound != nullptr) mpSound->SuspendSound();
        StopPlayTimeRecording();
        ProfilePlayTime(false);
        QLThreadedInput::SetMouseEnabled(true);
        QLThreadedInput::SetCursor(kCursorDefault);
        if (KRGameMenuInterface* menu = KRGameMenuInterface::mpGameMenu) menu->DisplayDebriefing(true);
        return {true, kWon};
    }
    if (s.tickResult == 1) {
        const LoopResult defeat = RunDefeat(s);
        if (defeat.leave) return {true, EndLoop(defeat.result)};
    }
    return {};
}

// The tick, unless the console is open, a dialogue plays or is about to, or
// the game is paused.
void KRGame::Tick(LoopState& s) {
    const KRDialogue* dialogue = KRDialogue::mpDialogue;
    const bool talking = dialogue != nullptr && (dialogue->mbPlaying || dialogue->muwStartCountdown != 0);
    if (s.consoleOpen || talking || s.paused) return;
    MarkLoop(LoopMark::TickStart);
    s.tickResult = static_cast<uint32_t>(mpEngine->PerformHourglass());
    MarkLoop(LoopMark::TickEnd);
    if (s.tickResult == 1 || s.tickResult == 2) {
        mwndReloadPannel.SetEnable(false);
        mPannel.mbSkipNextRefresh = true;
    }
}

// The pause key halts the tick in timeless mode, else shows the pause
// screen.
void KRGame::TakePauseKey(LoopState& s) {
    if (!s.pauseKeyReleased) return;
    s.pauseKeyReleased = false;
    s.record.mubKey30Released = 0;
    if (mbTimeless) {
        s.paused = !s.paused;
        return;
    }
    KRGameMenuInterface* menu = KRGameMenuInterface::mpGameMenu;
    if (menu == nullptr) return;
    if (mpSound != nullptr) mpSound->SuspendSound();
    QLThreadedInput::SetMouseEnabled(false);
    StopPlayTimeRecording();
    ProfilePlayTime(false);
    menu->DisplayPauseMenu();
    StartPlayTimeRecording();
    ProfilePlayTime(true);
    QLThreadedInput::SetMouseEnabled(true);
    if (mpSound != nullptr) mpSound->ResumeSound();
    s.resyncCursor = true;
}

void KRGame::DrawFrame(LoopState& s) {
    const bool activeBefore = active != 0;
    if (!s.consoleOpen) {
        // The menu's backdrop is this frame: without the rain, which would
        // stand still over the menu, nor the hint's line, which would run
        // through its buttons.
        if (s.menuRequested) {
            mpEngine->mbStormHiddenOnce = 1;
            mpEngine->mbTextPanelsHiddenOnce = 1;
        }
        MarkLoop(LoopMark::DrawStart);
        mpEngine->Draw(s.record);
        MarkLoop(LoopMark::DrawEnd);
    }
    s.menuMayOpen = activeBefore && active != 0;
    ++s.frames;
}

// The beacon button's blink.
void KRGame::BlinkBeacon() {
    if (!mbBlinking) return;
    if (mbBlinkOn && mtwinBeaconL.mulState != 2) mtwinBeaconL.mulState = 1;
    if (++muwBlinkFrames >= 5) {
        muwBlinkFrames = 0;
        if (!mbBlinkOn && muwBlinkCount > 0) --muwBlinkCount;
        mbBlinkOn = !mbBlinkOn;
        if (muwBlinkCount == 0) mbBlinking = false;
    }
}

void KRGame::RefreshDisplay(LoopState& s) {
    MarkLoop(LoopMark::DisplayStart);
    UpdateBlinkingWidget(s.record);
    mUI.RefreshLoop(0);
    MarkLoop(LoopMark::DisplayEnd);
}

// The frame capture samples every few frames.
void KRGame::CaptureVideo(LoopState& s) {
    s.capturing = gpVideo->mpBuffer != nullptr;
    if (!s.capturing || s.frames % std::max<uint16_t>(gGlobalOptions.muwCaptureInterval, 1) != 0) return;
    if (gGlobalOptions.mbCaptureFilter)
        gpVideo->FilterAndCompressFrame();
    else
        gpVideo->CompressFrame();
}

// A save that could not be loaded is named to the player over the level
// that goes on.
void KRGame::ShowLoadNotice(LoopState& s) {
    if (mwstrLoadNotice.empty()) return;
    const std::wstring notice = std::move(mwstrLoadNotice);
    mwstrLoadNotice.clear();
    KRGameMenuInterface* menu = KRGameMenuInterface::mpGameMenu;
    if (menu == nullptr) return;
    if (mpSound != nullptr) mpSound->SuspendSound();
    StopPlayTimeRecording();
    menu->DisplayMessage(notice);
    StartPlayTimeRecording();
    if (mpSound != nullptr) mpSound->ResumeSound();
    s.resyncCursor = true;
}

// The first free number; none left is reported. With the wide-snapshot key,
// the whole level (not in the demo); with the selection key, a median
// filter.
void KRGame::TakeScreenshot(LoopState& s) {
    if (!s.record.mubScreenshotKey) return;
    s.record.mubScreenshotKey = 0;
    bool grabbed = false;
    if (s.record.mubSuspendAction)
        grabbed = vardello_boot_mode != kDemoBootMode && mpEngine->PerformWideSnapshot(s.screenshot, s.record);
    else
        grabbed = s.screenshot.LoadFromSurface(mpDrawManager, 0);
    if (grabbed) s.screenshot.SaveScreenshot(s.record.mubModifier != 0);
    s.screenshot.Erase();
}

// The software cursor, shaken while a Gatling fires.
void KRGame::DrawCursor(LoopState& s) {
    QLThreadedInput::mbJerkyMode = s.record.mubGatlingFired != 0;
    QLThreadedInput::mfDistanceSniper = s.record.mfSniperDistance;
    // The cursor's saved box tells whether it was drawn on this frame.
    QLThreadedInput::mboxSaved = QLGeoBoundingBox2D();
    if (mpEngine->mbFastForward == 0 && !s.menuRequested && s.tickResult == 0) {
        QLThreadedInput::ApplyJerky();
        QLThreadedInput::Refresh(false);
    }
}

// Present, then wait out the frame: not while capturing, with the console
// open or fast forwarding.
void KRGame::PresentAndPace(LoopState& s) {
    MarkLoop(LoopMark::PresentStart);
    if (mpDrawManager != nullptr) mpDrawManager->Flip();
    MarkLoop(LoopMark::PresentEnd);
    if (mpEngine->mbFastForward != 0 || s.consoleOpen || s.capturing) return;
    if (s.smooth && s.tickResult == 0 && !s.menuRequested)
        PaceSmoothly(s.frameStart);
    else
        PaceFrame(s.frameStart);
}

uint16_t KRGame::RunningEpisode() {
    if (const KRCampaign* campaign = KRCampaign::mpCampaignManager)
        return static_cast<uint16_t>(campaign->mulCurrentEpisode);
    KRPlayerProfileManager& profiles = KRPlayerProfileManager::mInstance;
    const KRPlayerProfile* profile = profiles.GetProfileCount() != 0 ? profiles.GetActiveProfile() : nullptr;
    return static_cast<uint16_t>(profile != nullptr ? profile->mulCurrentLevel : 0);
}

void KRGame::FollowProfileResolution(LoopState& s) {
    KRPlayerProfileManager& profiles = KRPlayerProfileManager::mInstance;
    const KRPlayerProfile* profile = profiles.GetProfileCount() != 0 ? profiles.GetActiveProfile() : nullptr;
    if (profile == nullptr) return;
    const auto width = static_cast<uint16_t>(static_cast<int32_t>(profile->mGraphicConfig.mvectorResolution.x));
    const auto height = static_cast<uint16_t>(static_cast<int32_t>(profile->mGraphicConfig.mvectorResolution.y));
    if (width == muwScreenWidth && height == muwScreenHeight) return;
    muwScreenWidth = width;
    muwScreenHeight = height;
    // The display's edges and the dead zones beside its corners, then the
    // engine's view; the dialogue's panel follows at the next opening.
    ChangeResolution(width, height);
    mpEngine->Resize();
    s.dialogueResizePending = true;
}

KRGame::LoopResult KRGame::RunGameMenu(LoopState& s) {
    KRGameInputTranslator& translator = *mpTranslator;
    s.record.mubKey26Toggle = 0;
    translator.SetState(KRtranslateStateKey26ToggleOff);
    // The save screen shows, and a save stores, the view as it was.
    if (!s.menuReopens) mpEngine->PerformSnapshot();
    // An aimed watch does not outlast the menu.
    mpEngine->StateChange(KRstateClearWatchPlaced);
    s.record.mubWatchMode = 0;
    QLThreadedInput::mbMouseLocked = false;
    QLThreadedInput::SetMouseEnabled(true);
    if (s.dialogueResizePending && KRDialogue::mpDialogue != nullptr && KRDialogue::mpDialogue->IsEnabled()) {
        KRDialogue::mpDialogue->ApplyResize();
        s.dialogueResizePending = false;
    }
    gpVideo->EndVideoStream();
    if (mpSound != nullptr) mpSound->SuspendSound();
    QLThreadedInput::SetInstantRefreshMode(false);
    const uint16_t episode = RunningEpisode();
    StopPlayTimeRecording();
    ProfilePlayTime(false);
    KRGameMenuInterface* menu = KRGameMenuInterface::mpGameMenu;
    const bool stay =
        menu != nullptr && menu->DisplayGameMenu(mpEngine->mbCutScene ? KRInGameMenuCodeBriefing
                                                                          : KRInGameMenuCodePlay,
                                                 &s.record, mpEngine->mbShowAllBriefings != 0);
    StartPlayTimeRecording();
    ProfilePlayTime(true);
    uint16_t level = 0;
    std::string file;
    if (menu != nullptr && menu->GetRequest(level, file) == KRMenuRequestGraphicsChanged) {
        // The menu comes again at the new size, over the same snapshot.
        menu->ClearRequest();
        mPannel.mbSkipNextRefresh = true;
        if (KRDialogue::mpDialogue != nullptr) KRDialogue::mpDialogue->mbSkipNextRefresh = true;
        s.menuReopens = true;
    } else {
        if (mpSound != nullptr) mpSound->ResumeSound();
        s.menuRequested = false;
        s.menuReopens = false;
    }
    if (!stay) return {true, kToMenus};
    if (s.reloadToReEnable && !s.menuRequested) {
        mwndReloadPannel.SetEnable(true);
        s.reloadToReEnable = false;
    }
    translator.ReflectKeysFromActiveProfile();
    FollowProfileResolution(s);
    mpEngine->ChangeDetailLevel();
    mUI.AttachToDisplay(0);
    if (QLUIMouse* mouse = mUI.GetMouse()) mouse->mpointPosition = QLThreadedInput::mpointPosition;
    QLThreadedInput::CleanUpInputs();
    const LoopResult result = ActOnMenuRequest(s, episode, false);
    SetGUIAccelerator(translator);
    QLThreadedInput::SetInstantRefreshMode(gGlobalOptions.mbNoInstantRefresh == 0);
    QLThreadedInput::SetMouseEnabled(true);
    return result;
}

KRGame::LoopResult KRGame::RunDefeat(LoopState& s) {
    // No route is sought behind the debriefing; a load or a restart starts
    // the worker again.
    mpEngine->TurnPathFinderOff();
    QLThreadedInput::SetMouseEnabled(true);
    RestoreInterfaceForDead(s.record);
    StopPlayTimeRecording();
    ProfilePlayTime(false);
    if (mpSound != nullptr) mpSound->SuspendSound();
    const uint16_t episode = RunningEpisode();
    KRGameMenuInterface* menu = KRGameMenuInterface::mpGameMenu;
    if (menu == nullptr || !menu->DisplayDebriefing(false)) return {true, kToMenus};
    // With no request the screen has read the restart point already.
    const LoopResult result = ActOnMenuRequest(s, episode, true);
    if (result.leave) return result;
    if (KRPathFinder::mubStatus.load() == KRPathFinder::kOff) mpEngine->TurnPathFinderOn();
    s.tickResult = 0;
    mwndReloadPannel.SetEnable(true);
    if (mpSound != nullptr) mpSound->ResumeSound();
    StartPlayTimeRecording();
    ProfilePlayTime(true);
    if (QLUIMouse* mouse = mUI.GetMouse()) mouse->mpointPosition = QLThreadedInput::mpointPosition;
    QLThreadedInput::CleanUpInputs();
    return {};
}

KRGame::LoopResult KRGame::ActOnMenuRequest(LoopState& s, uint16_t episode, bool defeat) {
    KRGameMenuInterface* menu = KRGameMenuInterface::mpGameMenu;
    if (menu == nullptr) return {};
    uint16_t level = 0;
    std::string file;
    const uint16_t request = menu->GetRequest(level, file);
    KRDialogue* dialogue = KRDialogue::mpDialogue;
    switch (request) {
        case KRMenuRequestLoadGame:
        case KRMenuRequestStartLevel: {
            RestoreInterfaceForDead(s.record);
            const bool load = request == KRMenuRequestLoadGame;
            // Another level: the outer loop goes there with the request.
            if (level != episode) {
                if (dialogue != nullptr) dialogue->SkipDialogue();
                if (mpSound != nullptr) mpSound->SuspendSound();
                return {true, load ? kLoadOtherLevel : kRestart};
            }
            // A load is read for the reason its request tells, an episode's
            // start chosen in a list too; the restart point holds no input
            // record: it is read without one.
            const bool named = load && !file.empty();
            const KRReadReason why = load ? menu->GetLoadReason() : KRReadReason::kRestart;
            menu->ClearRequest();
            if (!LoadSavedGame(named ? file : RestartPointName(), why, named ? &s.record : nullptr,
                               "STRENG VERBOTEN : Load failed !"))
                return {true, kToMenus};
            // The selection marks show again after a restart, and after a
            // load from the defeat screen.
            if (!load || defeat) s.record.mubKey20Toggle = 1;
            mUI.Reset();
            ResetInput(&s.record, &s.mouse, &s.keys);
            break;
        }
        case KRMenuRequestSkipBriefing: {
            menu->ClearRequest();
            const std::string skipData = FindSkipData(mpEngine->mstrSavedText);
            if (skipData.empty()) {
                QLError(false, kSource, __LINE__, "No skip data found, name was %s", mpEngine->mstrSavedText.c_str());
                break;
            }
            if (!LoadSavedGame(skipData, KRReadReason::kSkipBriefing, &s.record, "STRENG VERBOTEN : Load failed !"))
                return {true, kToMenus};
            ResetInput(&s.record, &s.mouse, &s.keys);
            s.resyncCursor = true;
            break;
        }
        default: break;
    }
    return {};
}
