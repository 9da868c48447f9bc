// One level's game object: it owns the level's key translator, script,
// game draw manager and engine, and the heads-up display (HUD) with its
// windows and widgets, all members so that declaration order gives the
// teardown order; GameLoop runs the level frame by frame. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "game/KRReadReason.h"
#include "game/level/KRMinimap.h"
#include "game/level/QLFramePannelFX.h"
#include "game/level/KRrawInput.h"
#include "game/session/KRConsole.h"
#include "game/session/KRUIRendererAlphaConstantCustom.h"
#include "game/session/KRUIRendererCustom.h"
#include "game/session/KRWidgetButtonTwin.h"
#include "geometry/QLGeoPoint2D.h"
#include "ui/input/QLInputKeyboardState.h"
#include "ui/input/QLInputMouseState.h"
#include "ui/widgets/QLFrameWnd.h"
#include "ui/widgets/QLUI.h"
#include "ui/widgets/QLUIMsg.h"
#include "ui/widgets/QLUIRendererAlphaConstant.h"
#include "ui/widgets/QLUIRendererBitmap.h"
#include "ui/widgets/QLUIRendererShadow.h"
#include "ui/widgets/QLWidgetButton.h"
#include "ui/widgets/QLWidgetMultiPicture.h"
#include "ui/widgets/QLWidgetPicture.h"
#include "ui/widgets/QLWidgetRadioButton.h"
#include "ui/widgets/QLWidgetState.h"
#include "ui/widgets/QLWidgetToggleButton.h"

class KRDrawManager;
class KRDynamicSaveGame;
class QLFile;
class KREngine;
class KRGameInputTranslator;
class KRSound;
class QLDrawManager;
class QLFont;
class QLFontRenderer;
class QLResourceManager;
class QLThreadedInput;

class KRGame {
public:
    // Results of GameLoop, as the outer loop reads them.
    static constexpr uint32_t kRestart = 1;
    static constexpr uint32_t kWon = 2;
    static constexpr uint32_t kToMenus = 5;
    static constexpr uint32_t kLoadOtherLevel = 6;

    // The characters' selection bits in the display's order: Brannock,
    // Pellam, Tobin, Ysolde, Quintaro, Lirae.
    static constexpr uint16_t kCharacterBits[6] = {1, 2, 4, 8, 16, 64};

    // The frame's length in milliseconds.
    static constexpr int64_t kFrameMilliseconds = 40;

    // The game object of the running level; null between levels.
    static KRGame* mpInstance;

    // The clock the frame pacing reads (milliseconds) and sleeps on; tests
    // put their own in.
    struct Clock {
        int64_t (*now)();
        void (*sleep)(int64_t milliseconds);
    };
    static Clock mClock;

    // The frame's timed parts, for a profiler that times them apart: the
    // loop calls the hook as each part starts and ends. Null: no calls.
    enum class LoopMark : uint8_t {
        TickStart, TickEnd, DrawStart, DrawEnd, DisplayStart, DisplayEnd, PresentStart, PresentEnd
    };
    static void (*mpfnLoopMark)(LoopMark mark);

    // Builds the level run: translator, script, draw manager, engine with
    // its level file, the HUD. A level that fails to load leaves the engine
    // as far as it got; GameLoop then reports it and returns 5.
    KRGame(std::string levelName, QLThreadedInput* input, KRSound* sound, QLResourceManager* resources);
    // The members only; no window, engine or translator.
    KRGame();
    virtual ~KRGame();
    KRGame(const KRGame&) = delete;
    KRGame& operator=(const KRGame&) = delete;

    // Any length; the conversion follows the process locale.
    static std::wstring Convert(const char* text);

    uint32_t ResetInput(KRrawInput* record, QLInputMouseState* mouse, QLInputKeyboardState* keys);
    // As ResetInput, but a quick action being recorded goes on.
    uint32_t ResetInputMild(KRrawInput* record, QLInputMouseState* mouse, QLInputKeyboardState* keys);

    // The HUD's screen-edge widgets laid out for the screen size; always 1.
    uint16_t ChangeResolution(uint16_t width, uint16_t height);
    // Where edge scrolling must not start: beside the bottom corners.
    static void GenerateDeadZoneForMouseInput();
    // The widgets' keys from the translator's bindings; always 1.
    uint16_t SetGUIAccelerator(KRGameInputTranslator& translator);

    // Runs the level; 1 restart another level, 2 won, 5 leave, 6 load a
    // saved game of another level.
    uint32_t GameLoop();

    // Waits until the frame begun at `start` has lasted 40 ms: 1 ms sleeps,
    // then a spin for the last 5 ms.
    static void PaceFrame(int64_t start);
    // The same wait with the smooth mouse: the pointer is looked at every
    // few milliseconds, and whenever it moved the captured frame is shown
    // again with the cursor drawn where the pointer is now, at most every
    // kSmoothMouseMilliseconds and not in the frame's last ones.
    void PaceSmoothly(int64_t start);
    static constexpr int64_t kSmoothMouseMilliseconds = 8;
    static constexpr int64_t kPointerPollMilliseconds = 2;
    // Tells the profiler's hook, if any, where the frame stands.
    static void MarkLoop(LoopMark mark);

    void StartPlayTimeRecording();
    void StopPlayTimeRecording();

    // The display's part of a saved game (KRGameSavedGame.cpp): panels,
    // blink states, quick actions, play time, then the upper panel's
    // record. Writing closes and reopens the play-time span and stores
    // action 0 during a wide snapshot; reading rebuilds the selection
    // display before the panel's record. False on a short read or a wrong
    // marker, with nothing rebuilt.
    bool Serialize(QLFile& file, KRrawInput* input);
    // Reads a saved game into the running level. Another level's file is
    // refused after its level name and the level goes on as it was, as it
    // does for a file refused at its header (missing, not a saved game, cut
    // short there) unless `otherSaves` or the level is lost. Any other that
    // fails gives way, with `otherSaves`, to the level's other saves newest
    // first, then to the level's restart point, so no half-read level goes
    // on. A save of the catalogue that fails for itself (damaged, or a
    // newer version's) is marked as failed for the run. The player is told
    // which save failed (by its title) and whether it is another level's, a
    // newer version's or damaged, and what the game goes on from, in
    // sentences of the menus' strings (mwstrLoadNotice, shown once the level
    // has been drawn); the engine's own reason goes to the log only. False,
    // with the sentence in mwstrLoadFailure, when nothing could be read.
    // The place log tells `reason` for the first read, and each save or
    // restart point read in its place as a fallback.
    bool LoadSavedGame(const std::string& name, KRReadReason reason, KRrawInput* record, const char* failure,
                       bool otherSaves = false);
    // The restart point in place of a file of the level's own that failed
    // half read (the briefing's): the player is told the level starts
    // again. False as LoadSavedGame.
    bool RestartInPlaceOfHalfRead(const char* failure);
    // The level's start in play, before its restart point is written: the
    // path finder's worker, the characters' last settings, the AI's start
    // (hide points along the cover lines, the NPCs' brains) and the animals'.
    // What every save of the level holds rests on it, so a reader outside
    // the game starts the level alike before it reads one.
    static void StartLevelPlay(KREngine& engine);
    // The restart point's name and the quick save's.
    static std::string RestartPointName();
    static constexpr const char* kQuickSave = "quicksave";
    // The save folder (SavedGameFolder: the active profile's, else the
    // preferences folder), and the quick save in it.
    static std::string SaveFolder();
    static std::string QuickSavePath() { return SaveFolder() + kQuickSave; }
    void RestoreInterfaceForDead(KRrawInput& record);
    bool ProcessGlobalKey(KRrawInput& record);

    // The display's events and the engine's changes, each in a file of its
    // own; the loop calls them in their place.
    // display events (KRGameEvents.cpp)
    // The display's events of one input pass (null: none): selections,
    // actions, quick actions, zoom, view; the hover's panel and reload
    // display and their return. True.
    bool ProcessEvent(QLUIEvent* events, KRrawInput& record, KRGameInputTranslator& translator);

    // engine state (KRGameEngineState.cpp)
    // After the engine evaluated a pass: the portraits, the selection, the
    // selected character's actions, the gauges, arrows, zoom, triangle,
    // locker, beacon buttons and the recording. True.
    bool ProcessChangeFromEngine(KRrawInput& record, KRGameInputTranslator& translator);
    // Once a frame: a started quick action's button blinks 6 phases of 5
    // frames, ending enabled.
    void UpdateBlinkingWidget(KRrawInput& record);
    // The selected characters' quick-action buttons show the recording
    // (their actions back on while climbing); and back to normal, each
    // enabled when its character has a quick action. The record is not read.
    void StartRecordMacroForSelectedPeople(KRrawInput& record);
    void EndRecordMacroForSelectedPeople(KRrawInput& record);
    // The quick-action buttons after a script removed a quick action.
    void CleanUpQAIcon();

    // action selection (KRGameActions.cpp)
    // The character's (selection bit) action button 1-5, 6 the second form
    // of an action (Pellam's second button, Quintaro's gatling), 0 the
    // character's own panel: the engine's action, the upper panel, the
    // reload display and the selected button. A group shows only its panel.
    void SelectAction(uint16_t bit, uint16_t button);
    // Drops the current action and its button's selection.
    void ResetAction();
    // The button of an action code 1-30; any other value unchanged.
    static uint16_t TranslateActionIntoWidgetIndex(uint16_t action);
    // The engine's stock behind a reload picture 1-17; 0 for another.
    uint16_t GetNumberOfItemForReloadPannel(uint16_t picture) const;
    // The characters' firearm pictures.
    static bool IsReloadable(uint16_t picture);
    // The panel is not one of the character's action panels; false for
    // another bit.
    static bool PannelIsNotFrom(uint16_t bit, uint16_t pannel);
    // The action buttons lose their keys for the rest of the frame, and
    // take their bound keys again.
    void SuspendActionShortcut();
    void RestoreActionShortcut(const KRGameInputTranslator& translator);

    std::string mstrLevelName;
    bool mbLevelLoaded = false;
    // Why the level did not load or went back to the menus, one sentence
    // of the menus' strings for the player (the technical line is logged).
    std::wstring mwstrLoadFailure;
    // A save that could not be read and gave way to the restart point: the
    // message box's text, shown over the next frame drawn, then cleared.
    std::wstring mwstrLoadNotice;

    uint16_t muwScreenWidth = 0;
    uint16_t muwScreenHeight = 0;
    QLThreadedInput* mpInput = nullptr;
    QLDrawManager* mpDrawManager = nullptr;
    QLResourceManager* mpResourceManager = nullptr;
    KREngine* mpEngine = nullptr;
    KRSound* mpSound = nullptr;
    KRDrawManager* mpGameDrawManager = nullptr;
    KRGameInputTranslator* mpTranslator = nullptr;
    bool mbRecordingQuickAction = false;
    bool mbActionSelected = false;
    bool mbTimeless = false;
    // The level's console; the loop binds it to the engine.
    KRConsole mConsole;
    uint16_t muwReloadMode = 1;
    uint16_t muwReloadHover = 0;
    uint16_t muwPannel = 0;
    uint16_t muwAction = 0;
    uint16_t muwSelection = 0;
    uint16_t muwHoverPannel = 0;
    uint16_t muwActionPannel = 0;
    QLGeoPoint2D mpointCursor;
    bool mbCursorMoved = false;
    QLUI mUI;
    QLFrameWnd mwndCharacterSelection;
    QLFrameWnd mwndReloadPannel;
    QLWidgetRadioButton<KRUIRendererCustom> mradioBrannock;
    QLWidgetRadioButton<KRUIRendererCustom> mradioPellam;
    QLWidgetRadioButton<KRUIRendererCustom> mradioTobin;
    QLWidgetRadioButton<KRUIRendererCustom> mradioYsolde;
    QLWidgetRadioButton<KRUIRendererCustom> mradioQuintaro;
    QLWidgetRadioButton<KRUIRendererCustom> mradioLirae;
    QLWidgetButton<QLUIRendererShadow> mbuttonQuickBrannock;
    QLWidgetButton<QLUIRendererShadow> mbuttonQuickTobin;
    QLWidgetButton<QLUIRendererShadow> mbuttonQuickPellam;
    QLWidgetButton<QLUIRendererShadow> mbuttonQuickYsolde;
    QLWidgetButton<QLUIRendererShadow> mbuttonQuickQuintaro;
    QLWidgetButton<QLUIRendererShadow> mbuttonQuickLirae;
    QLWidgetButton<QLUIRendererBitmap> mbuttonQuickStart;
    QLWidgetPicture<QLUIRendererBitmap> mpictureGapFiller;
    QLWidgetPicture<QLUIRendererBitmap> mpictureClockFrame;
    QLWidgetMultiPicture<KRUIRendererAlphaConstantCustom> mmultiReloadAction;
    QLWidgetMultiPicture<KRUIRendererAlphaConstantCustom> mmultiReloadGauge;
    QLWidgetMultiPicture<QLUIRendererAlphaConstant> mmultiReloadCounter;
    QLWidgetMultiPicture<QLUIRendererAlphaConstant> mmultiReloadActivator;
    QLWidgetButton<QLUIRendererBitmap> mbuttonView;
    QLWidgetButton<QLUIRendererBitmap> mbuttonClock;
    QLWidgetPicture<QLUIRendererBitmap> mpictureZoomFrame;
    QLWidgetButton<QLUIRendererBitmap> mbuttonZoomIn;
    QLWidgetButton<QLUIRendererBitmap> mbuttonZoomOut;
    QLWidgetButton<QLUIRendererBitmap> mbuttonTriangle;
    KRWidgetButtonTwin<QLUIRendererBitmap> mtwinBeaconL;
    KRWidgetButtonTwin<QLUIRendererBitmap> mtwinBeaconR;
    QLWidgetToggleButton<QLUIRendererBitmap> mtoggleUpArrow;
    QLWidgetToggleButton<QLUIRendererBitmap> mtoggleDownArrow;
    QLWidgetToggleButton<QLUIRendererBitmap> mtoggleLocker;
    uint32_t mulHoverCountdown = 0;
    uint32_t mulReloadFade = 0;
    QLFramePannelFX mPannel;
    QLWidgetRadioButton<QLUIRendererAlphaConstant> mradioAction1;
    QLWidgetRadioButton<QLUIRendererAlphaConstant> mradioAction2;
    QLWidgetRadioButton<QLUIRendererAlphaConstant> mradioAction3;
    QLWidgetRadioButton<QLUIRendererAlphaConstant> mradioAction4;
    QLWidgetRadioButton<QLUIRendererAlphaConstant> mradioAction5;
    KRMinimap mMinimap;
    bool mbBlinking = false;
    bool mbBlinkOn = false;
    uint16_t muwBlinkCount = 0;
    uint16_t muwBlinkFrames = 0;
    uint16_t muwPlayMinutes = 0;
    uint32_t mulPlayTime = 0;
    uint32_t mulPlayTimeStart = 0xFFFFFFFF;
    uint16_t muwQuickBlink[6] = {};
    uint16_t muwQuickBlinkFrames[6] = {};

    // The frame as presented but for the cursor, kept for the smooth
    // mouse's presents between frames, and the screen size it was made
    // for; 0 while there is none.
    uint32_t mulCaptureSurface = 0;
    uint16_t muwCaptureWidth = 0;
    uint16_t muwCaptureHeight = 0;
    // Set while the frame presented last has not been copied into the
    // capture surface: it is copied only when the pointer moves before the
    // next one, so a still pointer costs no copy.
    bool mbCapturePending = false;

    // The HUD's font, handed to the engine for its text panels; owned.
    QLFont* mpHudFont = nullptr;
    QLFontRenderer* mpHudFontRenderer = nullptr;

private:
    // 0-5 in the order Brannock, Pellam, Tobin, Ysolde, Quintaro, Lirae
    // for one selection bit; -1 for anything else.
    static int CharacterIndexOf(uint16_t bit);
    // The "Reload Action" picture of a character's firearm, by that index.
    static uint16_t FirearmPictureOf(int index);
    // A radio or toggle button selected, or unselected with its last click
    // forgotten (its next click counts as a first one); the pointer-over
    // look is kept.
    template <class W>
    static void SelectToggle(W& button) {
        button.mbOn = true;
        if (button.mulState == QLWidgetStateFocusedFirst) button.mulState = QLWidgetStateFocusedSecond;
        if (button.mulState == QLWidgetStateSelectedFirst) button.mulState = QLWidgetStateSelectedSecond;
    }
    template <class W>
    static void UnselectToggle(W& button) {
        button.mbOn = false;
        ForgetClick(button);
        if (button.mulState == QLWidgetStateFocusedSecond) button.mulState = QLWidgetStateFocusedFirst;
        if (button.mulState == QLWidgetStateSelectedSecond) button.mulState = QLWidgetStateSelectedFirst;
    }
    static void ForgetClick(QLWidget& widget) { widget.mUIEvent.mulMessage = QLUIMsgRightClick; }
    std::array<QLWidgetRadioButton<QLUIRendererAlphaConstant>*, 5> ActionButtons();
    // The character's (index) pictures on the action buttons, and their
    // enabled flags from the engine.
    void ShowCharacterActions(int index);
    void EnableCharacterActions(int index);
    void ChooseOwnAction(uint16_t action, uint16_t pannel, QLWidgetRadioButton<QLUIRendererAlphaConstant>& button);
    // The steps of ProcessChangeFromEngine in their order.
    struct EngineChangePass;
    void PassBlurToInput(const KRrawInput& input);
    void ShowLifeOnPortraits(const KRrawInput& input);
    void TakeSelection(EngineChangePass& pass);
    void ShowDeadAndUnavailable(const KRrawInput& input);
    void FollowWatchViewAndLock(const KRrawInput& input, KRGameInputTranslator& translator);
    void FollowSelectionPresence(const EngineChangePass& pass);
    void TakeDroppedAction(const KRrawInput& input);
    void StartBeaconBlink(KRrawInput& input);
    void ShowGroupOrOne(const EngineChangePass& pass);
    void ShowCharacterSelection(const EngineChangePass& pass, int index);
    void ShowFreshlySelected(const EngineChangePass& pass, int index);
    void ShowTobinAtGatling();
    void ShowZoomTriangleAndLocker();
    void ShowReloadDisplay(const EngineChangePass& pass);
    void EnableReloadActivator();
    bool FollowRecording(EngineChangePass& pass, KRGameInputTranslator& translator);
    void ShowArrows(int selected);
    void ShowBeaconButtons();
    void ShowReloadCounter();
    // The quick-action buttons by character number (Brannock, Tobin,
    // Pellam, Ysolde, Quintaro, Lirae) and their selection bits.
    QLWidgetButton<QLUIRendererShadow>* QuickButton(int number);
    static uint16_t QuickBit(int number);
    // What an event's source is: a portrait (index), a quick-action
    // button (number), an action button (1-5); -1 or 0 when none.
    int PortraitIndexOf(const void* source);
    int QuickIndexOf(const void* source);
    int ActionIndexOf(const void* source);
    // The three reload gauges at once.
    void SetReloadAlpha(uint16_t alpha);
    // "Quick Start": ends a recording, else starts everybody's quick action.
    void ClickQuickStart(KRrawInput& input, KRGameInputTranslator& translator);
    // A pass without a hover: the reload display fades and the upper panel
    // returns.
    void CloseHover();
    // The display's events by message.
    struct HudEvent;
    void HandleClickAgain(const HudEvent& e, KRrawInput& input, KRGameInputTranslator& translator);
    void HandleClick(const HudEvent& e, KRrawInput& input, KRGameInputTranslator& translator);
    void ClickPortrait(const HudEvent& e, KRrawInput& input, KRGameInputTranslator& translator);
    void ClickActionButton(int action);
    bool HandlePointerOver(const HudEvent& e);
    void ShowHoverPannels(int action);
    void HandleDoubleClick(const HudEvent& e, KRrawInput& input);
    bool HandleRightClick(const HudEvent& e, KRrawInput& input);

public:
    // By character index: the pictures of "Action 1" to "Action 5" and the
    // action codes that enable them (0: never).
    static const uint32_t kActionPictures[6][5];
    static const uint16_t kActionCodes[6][5];

private:
    void UnselectAllActions();
    // The six character buttons by selection bit 1, 2, 4, 8, 16, 64.
    QLWidgetRadioButton<KRUIRendererCustom>* CharacterButton(int index);
    // The level constructor's steps in their order.
    void TakeScreenSize();
    void StartCaptureAndConsole();
    void LoadLevel();
    // The running level as the player knows it: its episode's title, else
    // its name.
    std::wstring LevelTitle() const;
    // String `id` of the menus' table (202) with `name` in place of its one
    // "%s"; the English text when the table has none, or a text whose '%'
    // marks differ from the English's.
    static std::wstring Sentence(uint32_t id, const wchar_t* english, const std::wstring& name = {});
    // Why the engine refused a saved game, as its header's start tells.
    enum class SaveRefusal { kDamaged, kOtherLevel, kNewer };
    // A saved game the engine could not read: logged with `failure`, and a
    // damaged one of the catalogue marked as failed for the run.
    SaveRefusal RefuseSavedGame(const std::string& name, const char* failure);
    // The running level's other loadable saves (but `failed`), newest
    // first, until one is read; null when none is. `refused` counts those
    // that could not be read.
    KRDynamicSaveGame* LoadOtherSavedGame(const std::string& failed, KRrawInput* record, const char* failure,
                                          unsigned& refused);
    void CreateBottomBar(QLResourceManager* resources);
    void CreatePanelsAndButtons(QLResourceManager* resources);
    void LinkRadioRings();
    void FillWindows(QLResourceManager* resources);
    void LoadHudFont();
    // Tells the log that the level ends, and why; returns the result.
    uint32_t LeaveLevel(uint32_t result) const;
    // Stops the path finder's worker, ends a frame capture and lets the
    // smooth mouse's frame go: every way out of the loop does.
    uint32_t EndLoop(uint32_t result);
    QLGeoPoint2D DisplayCursor() const;

    // The loop's working state (KRGameLoop.cpp).
    struct LoopState;
    // What a step of the loop decided: go on, or leave with a result.
    struct LoopResult {
        bool leave = false;
        uint32_t result = 0;
    };
    // The loop's preparation, then its frame's steps in their order.
    LoopResult PrepareLoop(LoopState& s);
    LoopResult RunFrame(LoopState& s);
    LoopResult WaitForFocus(LoopState& s);
    void StartFrame(LoopState& s);
    // Input passes until the queue is empty, at least one a frame.
    LoopResult RunInputPasses(LoopState& s);
    void FeedConsole(LoopState& s);
    LoopResult RunInputPass(LoopState& s, bool popped);
    void TranslateInput(LoopState& s, bool popped);
    LoopResult SaveSkipData(LoopState& s);
    void QuickSave(LoopState& s, bool zooming);
    LoopResult QuickLoad(LoopState& s, bool zooming);
    // Returns whether the user is not locked out.
    bool ShowHudWindows();
    QLUIEvent* RunDisplayInput(LoopState& s, bool unlocked);
    void ScrollAndZoom(LoopState& s);
    void SetEngineCursor(LoopState& s);
    void ShowActionKeys();
    void TakeMenuRequest(LoopState& s);
    void TrackMouse(LoopState& s);
    LoopResult EndLevel(LoopState& s);
    void Tick(LoopState& s);
    void TakePauseKey(LoopState& s);
    void DrawFrame(LoopState& s);
    void BlinkBeacon();
    void RefreshDisplay(LoopState& s);
    void CaptureVideo(LoopState& s);
    void ShowLoadNotice(LoopState& s);
    void TakeScreenshot(LoopState& s);
    void DrawCursor(LoopState& s);
    void PresentAndPace(LoopState& s);
    // The in-game menu and what its request asks.
    LoopResult RunGameMenu(LoopState& s);
    // The defeat debriefing: give up, or go on by its request.
    LoopResult RunDefeat(LoopState& s);
    // A load or a restart in this level, or the result that leaves for
    // another one; a skip of the briefing. After the defeat screen a load
    // shows the selection marks again, after the menu a restart does.
    LoopResult ActOnMenuRequest(LoopState& s, uint16_t episode, bool defeat);
    // Keeps the frame (without the cursor) for the smooth mouse, made
    // again when the screen's size changed.
    void CaptureFrame();
    // The presented frame kept at last: the cursor drawn on it taken away
    // (its saved background put back), then the frame copied.
    void CapturePresentedFrame();
    // The episode being played: the campaign's, else the profile's level.
    static uint16_t RunningEpisode();
    // After the screen mode changed: the display, the dead zones and the
    // engine's view at the profile's resolution.
    void FollowProfileResolution(LoopState& s);
};

// Where a saved game of that name is read and written: the save folder,
// except for names already there or in the data folder.
std::string SavedGamePath(const std::string& name);
// A saved game as every line of its read names it: the file the player
// finds in the preferences folder by its name there ("Profile_00_quicksave"),
// as the file layer's and the record reader's lines show it, a file of the
// data folder by its name there.
std::string SavedGameLogName(const std::string& name);
