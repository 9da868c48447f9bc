/*
 * Builds one playing session around a level, adjusts it while it runs and takes it down again. The
 * full constructor takes the screen size, loads the level into the engine, creates the HUD's
 * widgets and hands them to the windows that the display refreshes. Afterwards other calls bind
 * keys, clear input, re-place the widgets for another screen size and add up playing time. The
 * steps share the engine, the translator and the display held as members, so the level must be
 * loaded before the windows are filled. The destructor stops the engine's worker first and frees
 * the engine before the objects made ahead of it.
 */
#include "game/session/KRGame.h"

#include <cstdlib>
#include <ctime>
#include <thread>
#include <utility>
#include <vector>

#include "engine/QLDrawManager.h"
#include "engine/QLError.h"
#include "engine/QLPictureTarga.h"
#include "engine/QLVideo.h"
#include "game/KRPlaceLog.h"
#include "game/KRglobalOptions.h"
#include "game/Toolbox.h"
#include "game/commands/KRGameInputTranslator.h"
#include "game/level/KRDialogue.h"
#include "game/level/KRDrawManager.h"
#include "game/level/KREngine.h"
#include "game/session/KRCampaign.h"
#include "game/session/KRGameMenuInterface.h"
#include "game/session/KRPlayerProfileManager.h"
#include "game/sound/KRSound.h"
#include "platform/zarsdlfw.h"
#include "script/QLSimpleVirtualMachine.h"
#include "ui/fonts/QLFont.h"
#include "ui/fonts/QLFontRenderer.h"
#include "ui/input/QLThreadedInput.h"
#include "ui/input/QLUIMouse.h"

KRGame* KRGame::mpInstance = nullptr;
// The menu's instance pointer is defined here although it belongs to another class; a second
// definition elsewhere would break the link.
KRGameMenuInterface* KRGameMenuInterface::mpGameMenu = nullptr;

namespace {

// No part names the HUD's font; the dialogue font reads well over the
// level.
const char* const kHudFont = "Data\\Interface\\Fonts\\dialog.fnt";

// The menus' sentence (table 202) for a level that could not be loaded.
constexpr uint32_t kLevelFailedLabel = 202;

// The version line's 0xFF4488 in the screen's RGB565.
constexpr uint16_t kVersionColour = 0xFA31;

// Zero-size boxes: the renderer takes the size of its resource.
QLGeoBoundingBox2D At(float x, float y) { return QLGeoBoundingBox2D(x, y, x, y); }

int64_t SteadyNow() { return GetTickCountSUBST(); }
// Waits in milliseconds. A wait of zero or less gives up the thread's turn instead of sleeping, so
// a caller that is already late still lets other threads run.
void SteadySleep(int64_t milliseconds) {
    if (milliseconds <= 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// The HUD's key bindings by game command.
constexpr uint16_t kCommandAction1 = 6;
constexpr uint16_t kCommandDownArrow = 11;
constexpr uint16_t kCommandUpArrow = 12;
constexpr uint16_t kCommandClock = 13;
constexpr uint16_t kCommandMinimap = 14;
constexpr uint16_t kCommandNextLine = 16;

}  // namespace

// One pair of functions serves all games, as the member is static. The engine's click timer looks
// the pair up at each call, so a clock put in after the level has loaded still takes effect there.
KRGame::Clock KRGame::mClock{&SteadyNow, &SteadySleep};
void (*KRGame::mpfnLoopMark)(KRGame::LoopMark) = nullptr;

// Only registers the instance: no engine, translator or widgets are made here. Methods such as
// ProcessGlobalKey and ResetInputMild therefore test their pointers before use.
KRGame::KRGame() { mpInstance = this; }

// The order matters. The instance is registered before the level loads because the script services
// look for the game there; the screen size comes before anything is placed; LoadLevel comes before
// FillWindows, which asks the engine who is available. The input, sound and resource objects are
// borrowed and are not deleted by the destructor.
KRGame::KRGame(std::string levelName, QLThreadedInput* input, KRSound* sound, QLResourceManager* resources)
    : mstrLevelName(std::move(levelName)) {
    muwPlayMinutes = 0;
    mpInstance = this;
    mpDrawManager = QLDrawManager::mpDrawManager;
    mpInput = input;
    mpSound = sound;
    mpResourceManager = resources;

    mpTranslator = new KRGameInputTranslator;
    TakeScreenSize();
    StartCaptureAndConsole();
    LoadLevel();
    mUI.AttachToDisplay(0);
    CreateBottomBar(resources);
    CreatePanelsAndButtons(resources);
    LinkRadioRings();
    FillWindows(resources);

    muwPannel = muwAction = muwHoverPannel = 0;
    muwReloadMode = 1;
    muwReloadHover = 0;

    mpEngine->LoadStaticElementFromResource(resources);
    // Loading is over, so the console that LoadLevel printed into is put away.
    if (mpDrawManager != nullptr) mpDrawManager->DisplayConsole(false);
    if (mpSound != nullptr) mpSound->Activate();
    mpEngine->InitializeElementSoundSources();
    LoadHudFont();

    muwPlayMinutes = 0;
    mulPlayTime = 0;
    // 0xFFFFFFFF means that no playing time is being counted; StartPlayTimeRecording replaces it
    // only when it finds this value.
    mulPlayTimeStart = 0xFFFFFFFF;
    GenerateDeadZoneForMouseInput();
}

// The active profile's screen, else the draw manager's.
void KRGame::TakeScreenSize() {
    // The cast goes through int32_t, which drops any fraction and keeps the conversion defined for
    // values too large for 16 bits. With neither a profile nor a draw manager both members keep
    // what they had.
    if (const KRPlayerProfile* profile = KRPlayerProfileManager::mInstance.GetActiveProfile()) {
        muwScreenWidth = static_cast<uint16_t>(static_cast<int32_t>(profile->mGraphicConfig.mvectorResolution.x));
        muwScreenHeight = static_cast<uint16_t>(static_cast<int32_t>(profile->mGraphicConfig.mvectorResolution.y));
    } else if (mpDrawManager != nullptr) {
        muwScreenWidth = mpDrawManager->musScreenWidth;
        muwScreenHeight = mpDrawManager->musScreenHeight;
    }
}

// Needs the screen size already taken, because the console covers the whole screen. The input is
// attached to the display whether or not capture and console are switched on.
void KRGame::StartCaptureAndConsole() {
    const float W = muwScreenWidth;
    const float H = muwScreenHeight;
    if (gGlobalOptions.mbCapture)
        gpVideo->InitializeVideoStream("Vardello.avi", QLVideoCompressionMode::Default, 0,
                                       gGlobalOptions.muwCaptureReduction);
    QLThreadedInput::AttachToDisplay(0);
    if (gGlobalOptions.mbConsole && mpDrawManager != nullptr) {
        mpDrawManager->InitConsole(QLGeoBoundingBox2D(0.0f, 0.0f, W, H));
        // The colour keeps the top 5, 6 and 5 bits of red, green and blue: 0xFF, 0x44 and 0x88
        // become 31, 17 and 17, packed as 0xFA31. The build number is padded to three digits, so
        // version 1, 2 and build 7 print as v1.2.007.
        mpDrawManager->PrintNiceColored(kVersionColour, "Vardello engine v%d.%d.%03d (%s)", gGlobalOptions.muwMajorVersion,
                                        gGlobalOptions.muwMinorVersion, gGlobalOptions.muwBuildNumber,
                                        gGlobalOptions.mstrVersion.c_str());
    }
}

// The level's script, the game's drawing layer and the engine with its
// level file; the mouse is off while the level loads.
void KRGame::LoadLevel() {
    // A failed load does not stop construction: the engine still exists and the HUD is still built
    // around it. The outcome is left in mbLevelLoaded, with the player's sentence in
    // mwstrLoadFailure.
    KRPlaceLog::LevelLoading(mstrLevelName);
    QLSimpleVirtualMachine::Initialize(gGlobalOptions.mstrLevelsFolder + "\\" + mstrLevelName);
    mpGameDrawManager = new KRDrawManager(mpDrawManager);
    QLThreadedInput::SetMouseEnabled(false);
    mpEngine = new KREngine(mpDrawManager, mpSound);
    // Clicks are timed on the game's clock, which tests replace.
    mpEngine->mpfnNow = [] { return mClock.now(); };
    if (mpDrawManager != nullptr) mpDrawManager->Print("Using state file named %s", mstrLevelName.c_str());
    // The engine logs why; the player is told in one sentence.
    mbLevelLoaded = mpEngine->LoadStateFromFile(mstrLevelName);
    KRPlaceLog::LevelLoaded(mstrLevelName, mbLevelLoaded);
    if (!mbLevelLoaded)
        mwstrLoadFailure = Sentence(kLevelFailedLabel,
                                    L"The level \"%s\" could not be loaded: its file is missing or damaged.", LevelTitle());
    // Reached whether the load succeeded or failed, so the mouse is not left switched off behind
    // the failure sentence.
    QLThreadedInput::SetMouseEnabled(true);
}

// Prefers the title of the campaign episode that holds this level. The level's own name is used
// when there is no campaign, when the search gives a negative index or when the episode's title is
// empty.
std::wstring KRGame::LevelTitle() const {
    if (const KRCampaign* campaign = KRCampaign::mpCampaignManager)
        if (const int episode = campaign->FindEpisodeOfLevel(mstrLevelName);
            episode >= 0 && !campaign->mvectorEpisodes[static_cast<size_t>(episode)].mstrTitle.empty())
            return Toolbox::Convert(campaign->mvectorEpisodes[static_cast<size_t>(episode)].mstrTitle);
    return Toolbox::Convert(mstrLevelName);
}

// The offsets used here and in CreatePanelsAndButtons for the bar's widgets are repeated in
// ChangeResolution. Change both places together, or a widget will jump when the resolution
// changes.
void KRGame::CreateBottomBar(QLResourceManager* resources) {
    const float W = muwScreenWidth;
    const float H = muwScreenHeight;
    // The bottom bar and its widgets, placed from the row H - 58.
    mwndCharacterSelection.Create(Convert("Character Selection"), QLGeoBoundingBox2D(0.0f, H - 58.0f, W, H), 0, 14,
                                  resources);
    mwndCharacterSelection.AttachToDisplay(0);
    struct Portrait {
        QLWidgetRadioButton<KRUIRendererCustom>* button;
        const char* title;
        uint32_t resource;
        float x;
    };
    const Portrait portraits[] = {
        {&mradioBrannock, "Brannock", 2, 80},  {&mradioPellam, "Pellam", 4, 184},
        {&mradioTobin, "Tobin", 6, 132},       {&mradioYsolde, "Ysolde", 8, 236},
        {&mradioQuintaro, "Quintaro", 10, 288}, {&mradioLirae, "Lirae", 12, 340},
    };
    for (const Portrait& p : portraits) {
        p.button->Create(Convert(p.title), At(p.x, 0.0f), 0, p.resource, resources);
        // Each portrait owns two neighbouring pictures: Brannock is created with 2 and gets 3 as
        // the second and the remembered one. Second and remembered must start equal, since
        // RestoreInterfaceForDead takes a difference between them as the sign that the two
        // pictures have been swapped.
        p.button->mRenderer.mulSecondResource = p.resource + 1;
        p.button->mRenderer.mulRememberedResource = p.resource + 1;
    }
    struct Quick {
        QLWidgetButton<QLUIRendererShadow>* button;
        const char* title;
        float x, y;
    };
    const Quick quicks[] = {
        {&mbuttonQuickBrannock, "Quick Brannock", 106, -16}, {&mbuttonQuickTobin, "Quick Tobin", 162, -11},
        {&mbuttonQuickPellam, "Quick Pellam", 213, -12},     {&mbuttonQuickYsolde, "Quick Ysolde", 266, -12},
        {&mbuttonQuickQuintaro, "Quick Quintaro", 316, -13}, {&mbuttonQuickLirae, "Quick Lirae", 373, -10},
    };
    // The six share one picture and differ in place only. A negative y puts the button above the
    // row H - 58: at a height of 768 the row is 710, and Brannock's button starts at 694.
    for (const Quick& q : quicks) q.button->Create(Convert(q.title), At(q.x, q.y), 0, 107, resources);
    mbuttonQuickStart.Create(Convert("Quick Start"), At(69, -6), 0, 170, resources);
    for (QLWidget* w : std::initializer_list<QLWidget*>{&mbuttonQuickBrannock, &mbuttonQuickTobin, &mbuttonQuickPellam,
                                                        &mbuttonQuickYsolde, &mbuttonQuickQuintaro, &mbuttonQuickLirae,
                                                        &mbuttonQuickStart}) {
        w->mbEnabled = false;
        // So that the next left click reports a click, not a repeat.
        w->mUIEvent.mulMessage = QLUIMsgRightClick;
    }
}

// The upper and reload panels, the action buttons, the reload widgets and
// the bar's other buttons.
void KRGame::CreatePanelsAndButtons(QLResourceManager* resources) {
    const float W = muwScreenWidth;
    mpictureGapFiller.Create(Convert("Gap Filler"), At(392, 17), 0, 17, resources);
    mPannel.Create(Convert("Upper Pannel"), QLGeoBoundingBox2D(0.0f, 0.0f, 180.0f, 118.0f), 0, 1, resources);
    mwndReloadPannel.Create(Convert("Reload Pannel"), QLGeoBoundingBox2D(133.0f, 0.0f, 197.0f, 27.0f), 0, 0,
                            resources);
    struct Action {
        QLWidgetRadioButton<QLUIRendererAlphaConstant>* button;
        const char* title;
        uint32_t resource;
        float x, y;
    };
    // The places follow a rough quarter circle about the panel's top left corner: (99, 0) is 99
    // pixels away, (66, 67) about 94 and (0, 103) is 103.
    const Action actions[] = {
        {&mradioAction1, "Action 1", 18, 99, 0},  {&mradioAction2, "Action 2", 19, 87, 35},
        {&mradioAction3, "Action 3", 20, 66, 67}, {&mradioAction4, "Action 4", 21, 35, 90},
        {&mradioAction5, "Action 5", 22, 0, 103},
    };
    for (const Action& a : actions) a.button->Create(Convert(a.title), At(a.x, a.y), 1, a.resource, resources);
    mmultiReloadAction.Create(Convert("Reload Action"), At(0, 0), 0, 100, resources);
    // Second and remembered picture are set to the same value, as for the portraits, so the widget
    // starts with the pair unswapped.
    mmultiReloadAction.mRenderer.mulSecondResource = mmultiReloadAction.mRenderer.mulRememberedResource = 209;
    mmultiReloadGauge.Create(Convert("Reload Counter"), At(32, 0), 0, 99, resources);
    mmultiReloadGauge.mRenderer.mulSecondResource = mmultiReloadGauge.mRenderer.mulRememberedResource = 210;
    mmultiReloadActivator.Create(Convert("Reload Activator"), At(0, 0), 0, 101, resources);
    mmultiReloadCounter.Create(Convert("Reload Counter"), At(46, 0), 0, 221, resources);
    // Counts 0-20, then the same counts half a step up.
    mmultiReloadCounter.mulHalfStepPictures = 21;
    mpictureClockFrame.Create(Convert("Clock Frame"), At(0, 9), 0, 14, resources);
    mbuttonClock.Create(Convert("Clock"), At(35, 17), 0, 50, resources);
    mtoggleDownArrow.Create(Convert("Down Arrow"), At(0, 40), 0, 51, resources);
    mtoggleUpArrow.Create(Convert("Up Arrow"), At(0, 9), 0, 52, resources);
    // From here on the widgets hang on the right edge, so their x depends on the width: at 1024
    // the locker stands at 931. A change of resolution has to work these out anew.
    mtoggleLocker.Create(Convert("Locker"), At(W - 93, 6), 0, 53, resources);
    mbuttonView.Create(Convert("View"), At(W - 113, -6), 0, 96, resources);
    mpictureZoomFrame.Create(Convert("ZoomFrame"), At(W - 35, 9), 0, 55, resources);
    mbuttonZoomIn.Create(Convert("Zoom+"), At(W - 32, 12), 0, 56, resources);
    mbuttonZoomOut.Create(Convert("Zoom-"), At(W - 32, 34), 0, 57, resources);
    mbuttonTriangle.Create(Convert("Triangle"), At(W - 160, 38), 0, 58, resources);
    mtwinBeaconL.Create(Convert("BeaconL"), At(W - 146, 21), 0, 59, resources);
    mtwinBeaconR.Create(Convert("BeaconR"), At(W - 129, 25), 0, 70, resources);
}

void KRGame::LinkRadioRings() {
    // The two rings: the portraits in member order, the actions.
    QLWidgetRadioButton<KRUIRendererCustom>* ring[] = {&mradioBrannock, &mradioPellam,   &mradioTobin,
                                                       &mradioYsolde,   &mradioQuintaro, &mradioLirae};
    // The remainder closes the ring: index 5, Lirae, points back to index 0, Brannock. Starting
    // from any portrait, a walk along mpNextRadio therefore meets the other five and returns.
    for (int i = 0; i < 6; ++i) {
        ring[i]->mpNextRadio = ring[(i + 1) % 6];
        ring[i]->mbFocusHighlight = false;
    }
    QLWidgetRadioButton<QLUIRendererAlphaConstant>* actionRing[] = {&mradioAction1, &mradioAction2, &mradioAction3,
                                                                    &mradioAction4, &mradioAction5};
    for (int i = 0; i < 5; ++i) actionRing[i]->mpNextRadio = actionRing[(i + 1) % 5];
}

// The widgets into their windows, the minimap, and the windows into the
// display in the order it refreshes them.
void KRGame::FillWindows(QLResourceManager* resources) {
    const float W = muwScreenWidth;
    const float H = muwScreenHeight;
    // On screen the portraits stand Brannock, Tobin, Pellam, Ysolde,
    // Quintaro, Lirae.
    for (QLWidget* w : std::initializer_list<QLWidget*>{&mradioBrannock, &mradioTobin, &mradioPellam, &mradioYsolde,
                                                        &mradioQuintaro, &mradioLirae, &mbuttonQuickBrannock,
                                                        &mbuttonQuickTobin, &mbuttonQuickPellam, &mbuttonQuickYsolde,
                                                        &mbuttonQuickQuintaro, &mbuttonQuickLirae})
        mwndCharacterSelection.AddWidget(w);
    // Index i must mean the same character in kCharacterBits and in CharacterButton. A character
    // the level does not offer keeps a portrait in the bar, but a disabled one.
    for (int i = 0; i < 6; ++i)
        if (!mpEngine->StateIsAvailable(kCharacterBits[i])) CharacterButton(i)->mbEnabled = false;
    for (QLWidget* w : std::initializer_list<QLWidget*>{&mpictureGapFiller, &mpictureClockFrame, &mbuttonClock,
                                                        &mtoggleDownArrow, &mtoggleUpArrow, &mpictureZoomFrame,
                                                        &mbuttonZoomIn, &mbuttonZoomOut, &mbuttonView, &mtoggleLocker,
                                                        &mbuttonTriangle, &mtwinBeaconL, &mtwinBeaconR,
                                                        &mbuttonQuickStart})
        mwndCharacterSelection.AddWidget(w);

    for (QLWidget* w : ActionButtons()) mPannel.AddWidget(w);
    for (QLWidget* w : std::initializer_list<QLWidget*>{&mmultiReloadAction, &mmultiReloadGauge,
                                                        &mmultiReloadActivator, &mmultiReloadCounter})
        mwndReloadPannel.AddWidget(w);

    // The minimap is a window of its own rather than a widget of the bar, so it is attached to the
    // display and placed by screen coordinates. ChangeResolution repeats the same 67 and 82.
    mMinimap.Create("Minimap", At(W - 67, H - 82), 0, resources);
    mMinimap.AttachToDisplay(0);

    mUI.AddWindow(&mMinimap);
    mUI.AddWindow(&mPannel);
    mUI.AddWindow(&mwndCharacterSelection);
    mUI.AddWindow(&mwndReloadPannel);
    // The display holds a pointer to a window it does not own. The destructor has to remove it
    // before the engine is deleted, or the display would keep a dangling pointer.
    if (KRDialogue::mpDialogue != nullptr) mUI.AddWindow(KRDialogue::mpDialogue);

    mwndReloadPannel.ExcludeWidget(&mmultiReloadActivator);
    mwndReloadPannel.SetEnable(false);
    // The widgets stay placed from H - 58; the bar takes only the bottom
    // 41 rows.
    mwndCharacterSelection.SetCustomBox(QLGeoBoundingBox2D(0.0f, H - 41.0f, W, H));
}

void KRGame::LoadHudFont() {
    // The engine's text panels write with the HUD's font.
    mpHudFont = new QLFont;
    // When the font cannot be loaded no renderer is made and the engine's pointer is left as it
    // was. The font object stays in mpHudFont all the same and is freed by the destructor.
    if (mpHudFont->LoadFromFile(kHudFont)) {
        mpHudFontRenderer = new QLFontRenderer(mpHudFont, 0);
        mpEngine->mpHudFontRenderer = mpHudFontRenderer;
    }
}

// Takes things down in dependency order. The instance pointer is cleared last, and only if it
// still names this object: when another game has been constructed meanwhile, that game has
// registered itself and must stay reachable.
KRGame::~KRGame() {
    if (mpEngine != nullptr) {
        // The worker never outlives the level, whatever ended it.
        mpEngine->TurnPathFinderOff();
        if (mpSound != nullptr) mpSound->Deactivate(true);
        QLSimpleVirtualMachine::Destroy();
        // The dialogue window is the engine's: the display lets go first.
        if (KRDialogue::mpDialogue != nullptr) mUI.RemoveWindow(KRDialogue::mpDialogue);
        // Engine, drawing layer and translator go in the reverse of the order in which they were
        // made.
        delete mpEngine;
        mpEngine = nullptr;
        delete mpGameDrawManager;
        mpGameDrawManager = nullptr;
        delete mpTranslator;
        mpTranslator = nullptr;
    }
    // The engine, which was given this renderer, is already gone. The renderer goes before the
    // font it was built on.
    delete mpHudFontRenderer;
    delete mpHudFont;
    // The script services reach the game through the instance.
    if (mpInstance == this) mpInstance = nullptr;
}

std::wstring KRGame::Convert(const char* text) {
    // Building a std::string from a null pointer is undefined, so null gives an empty title
    // instead.
    if (text == nullptr) return {};
    return Toolbox::Convert(std::string(text));
}

// The index follows the order of the character bits, not the order on screen: Tobin is index 2
// although his portrait stands second from the left. An index outside 0 to 5 gives nullptr; the
// loops in this class stay within the range and use the result untested.
QLWidgetRadioButton<KRUIRendererCustom>* KRGame::CharacterButton(int index) {
    QLWidgetRadioButton<KRUIRendererCustom>* buttons[] = {&mradioBrannock, &mradioPellam,   &mradioTobin,
                                                          &mradioYsolde,   &mradioQuintaro, &mradioLirae};
    return index >= 0 && index < 6 ? buttons[index] : nullptr;
}

// Clears held keys, clicks and one-shot requests while keeping the rest of the record, including
// the recording flag and the key 20 toggle. Each argument may be null and is then skipped, but the
// interface is reset in any case. The result is the engine's watch state, or 0 without a record or
// an engine.
uint32_t KRGame::ResetInputMild(KRrawInput* record, QLInputMouseState* mouse, QLInputKeyboardState* keys) {
    mUI.Reset();
    if (mouse != nullptr) *mouse = QLInputMouseState{};
    if (keys != nullptr) *keys = QLInputKeyboardState{};
    uint32_t state = 0;
    if (record != nullptr) {
        KRrawInput& r = *record;
        r.mubKey26Held = r.mubKey26Toggle = 0;
        r.mubScrollUp = r.mubScrollDown = r.mubScrollRight = r.mubScrollLeft = 0;
        r.mubKey27Released = r.mubKey28Released = 0;
        r.mubConsoleOpen = r.mubScreenshotKey = r.mubModifier = 0;
        r.mubViewMode = r.mubViewModeLatch = r.mubFollowMode = 0;
        r.mubSuspendAction = r.mubNextCandidate = r.mubDebugToggle = 0;
        r.mubReserved30 = 0;
        // The toggle survives the reset, so the translator is told its value again; otherwise the
        // two could disagree about whether it is on.
        if (mpTranslator != nullptr)
            mpTranslator->SetState(r.mubKey20Toggle ? KRtranslateStateKey20ToggleOn : KRtranslateStateKey20ToggleOff);
        state = mpEngine != nullptr ? mpEngine->StateGet(KRstateWatchPlaced) : 0;
        // Only state 1 counts as watch mode. A state of 2 would be returned as 2 while
        // mubWatchMode becomes 0.
        r.mubWatchMode = state == 1 ? 1 : 0;
        r.muwClicks = 0;
    }
    return state;
}

// Differs from the mild reset in one point: it also ends the recording flag.
uint32_t KRGame::ResetInput(KRrawInput* record, QLInputMouseState* mouse, QLInputKeyboardState* keys) {
    if (record != nullptr) record->mubRecording = 0;
    return ResetInputMild(record, mouse, keys);
}

// Moves the existing widgets instead of creating them again, so their enabled state and key
// bindings are left alone. The upper and reload panels are not touched, because their places
// depend on neither width nor height. The result is 1 in all cases.
uint16_t KRGame::ChangeResolution(uint16_t width, uint16_t height) {
    const float W = width;
    const float H = height;
    mUI.AttachToDisplay(0);
    mMinimap.SetCustomBox(At(W - 67, H - 82));
    mwndCharacterSelection.SetCustomBox(QLGeoBoundingBox2D(0.0f, H - 58.0f, W, H));
    // The bar's origin, to which the offsets below are added. At 1024 by 768 it is (0, 710), which
    // puts the locker at (931, 716).
    const QLGeoPoint2D v(0.0f, H - 58.0f);
    struct Place {
        QLWidget* widget;
        QLUIRenderer* renderer;
        float x, y;
    };
    // The renderer is listed beside its widget because the table holds plain QLWidget pointers,
    // while mRenderer is reached through each button's own type.
    const Place places[] = {
        {&mtoggleLocker, &mtoggleLocker.mRenderer, W - 93, 6},
        {&mbuttonView, &mbuttonView.mRenderer, W - 113, -6},
        {&mpictureZoomFrame, &mpictureZoomFrame.mRenderer, W - 35, 9},
        {&mbuttonZoomIn, &mbuttonZoomIn.mRenderer, W - 32, 12},
        {&mbuttonZoomOut, &mbuttonZoomOut.mRenderer, W - 32, 34},
        {&mbuttonTriangle, &mbuttonTriangle.mRenderer, W - 160, 38},
        {&mtwinBeaconL, &mtwinBeaconL.mRenderer, W - 146, 21},
        {&mtwinBeaconR, &mtwinBeaconR.mRenderer, W - 129, 25},
        {&mbuttonQuickBrannock, &mbuttonQuickBrannock.mRenderer, 106, -16},
        {&mbuttonQuickTobin, &mbuttonQuickTobin.mRenderer, 162, -11},
        {&mbuttonQuickPellam, &mbuttonQuickPellam.mRenderer, 213, -12},
        {&mbuttonQuickYsolde, &mbuttonQuickYsolde.mRenderer, 266, -12},
        {&mbuttonQuickQuintaro, &mbuttonQuickQuintaro.mRenderer, 316, -13},
        {&mbuttonQuickLirae, &mbuttonQuickLirae.mRenderer, 373, -10},
        {&mbuttonQuickStart, &mbuttonQuickStart.mRenderer, 69, -6},
        {&mpictureGapFiller, &mpictureGapFiller.mRenderer, 392, 17},
        {&mpictureClockFrame, &mpictureClockFrame.mRenderer, 0, 9},
        {&mbuttonClock, &mbuttonClock.mRenderer, 35, 17},
        {&mtoggleDownArrow, &mtoggleDownArrow.mRenderer, 0, 40},
        {&mtoggleUpArrow, &mtoggleUpArrow.mRenderer, 0, 9},
        {&mradioBrannock, &mradioBrannock.mRenderer, 80, 0},
        {&mradioPellam, &mradioPellam.mRenderer, 184, 0},
        {&mradioTobin, &mradioTobin.mRenderer, 132, 0},
        {&mradioYsolde, &mradioYsolde.mRenderer, 236, 0},
        {&mradioQuintaro, &mradioQuintaro.mRenderer, 288, 0},
        {&mradioLirae, &mradioLirae.mRenderer, 340, 0},
    };
    for (const Place& p : places) {
        // The picture is set before the position because the box handed over has no size and the
        // renderer takes its size from the picture.
        if (p.widget == &mpictureGapFiller) p.renderer->SetResource(17);
        p.renderer->SetPosition(At(v.x + p.x, v.y + p.y));
        // The widget's box is read back from the renderer after the move. Copying the box from At
        // instead would give the widget an area of zero size.
        p.widget->mboxWidget = p.renderer->GetPosition();
    }
    // The dead zone is worked out from the active profile or the draw manager, not from width and
    // height, so the new size has to be stored there before this call.
    GenerateDeadZoneForMouseInput();
    return 1;
}

// Marks four strips along the screen's edge, two beside each lower corner. At 1024 by 768 the left
// ones run from (0, 722) to (0, 765) and from (2, 767) to (46, 767), and the right ones mirror
// them. The corner pixels themselves, such as (0, 767), belong to no strip.
void KRGame::GenerateDeadZoneForMouseInput() {
    KRGameInputTranslator* translator = KRGameInputTranslator::mpInstance;
    if (translator == nullptr) return;
    float W = 0.0f, H = 0.0f;
    if (const KRPlayerProfile* profile = KRPlayerProfileManager::mInstance.GetActiveProfile()) {
        W = profile->mGraphicConfig.mvectorResolution.x;
        H = profile->mGraphicConfig.mvectorResolution.y;
    } else if (QLDrawManager::mpDrawManager != nullptr) {
        W = QLDrawManager::mpDrawManager->musScreenWidth;
        H = QLDrawManager::mpDrawManager->musScreenHeight;
    }
    // The constructor and each change of resolution come through here, so the old strips are
    // dropped first; without this, those of the former size would remain.
    translator->ClearDeadZone();
    translator->AddToDeadZone(QLGeoPoint2D(0, H - 46), QLGeoPoint2D(0, H - 3));
    translator->AddToDeadZone(QLGeoPoint2D(2, H - 1), QLGeoPoint2D(46, H - 1));
    translator->AddToDeadZone(QLGeoPoint2D(W - 46, H - 1), QLGeoPoint2D(W - 3, H - 1));
    translator->AddToDeadZone(QLGeoPoint2D(W - 1, H - 3), QLGeoPoint2D(W - 1, H - 46));
}

// Copies the player's keys from the translator into the widgets. The widgets hold copies, so this
// must run again after a key is bound differently.
uint16_t KRGame::SetGUIAccelerator(KRGameInputTranslator& translator) {
    // The loop counter is both portrait index and command number: commands 0 to 5 select the
    // characters in the order of CharacterButton.
    for (uint16_t i = 0; i < 6; ++i) CharacterButton(i)->muwShortcutKey = translator.GetKeyValue(i);
    mtoggleUpArrow.muwShortcutKey = translator.GetKeyValue(kCommandUpArrow);
    mtoggleDownArrow.muwShortcutKey = translator.GetKeyValue(kCommandDownArrow);
    mPannel.muwAccelerator = translator.GetKeyValue(kCommandAction1);
    RestoreActionShortcut(translator);
    mbuttonClock.muwShortcutKey = translator.GetKeyValue(kCommandClock);
    if (KRDialogue::mpDialogue != nullptr) KRDialogue::mpDialogue->muwNextKey = translator.GetKeyValue(kCommandNextLine);
    mMinimap.muwAccelerator = translator.GetKeyValue(kCommandMinimap);
    return 1;
}

void KRGame::StartPlayTimeRecording() {
    // A second start without a stop between them is ignored, so the time since the first start is
    // not lost.
    if (mulPlayTimeStart == 0xFFFFFFFF) mulPlayTimeStart = static_cast<uint32_t>(mClock.now());
}

void KRGame::StopPlayTimeRecording() {
    if (mulPlayTimeStart == 0xFFFFFFFF) return;
    // The unsigned difference stays right when the 32-bit millisecond count wraps: a start at
    // 0xFFFFFFF0 and a stop at 0x10 give 32 ms.
    mulPlayTime += static_cast<uint32_t>(mClock.now()) - mulPlayTimeStart;
    // Minutes come from the whole sum rather than being added piece by piece, so remainders are
    // kept: two stretches of 40 seconds make 80000 ms and count as 1 minute.
    muwPlayMinutes = static_cast<uint16_t>(mulPlayTime / 60000);
    mulPlayTimeStart = 0xFFFFFFFF;
}

// Gives the portraits of dead characters their original picture order back. Each row carries its
// own character bit and index into mawHealth, so the order of the rows does not matter.
void KRGame::RestoreInterfaceForDead(KRrawInput& record) {
    if (mpEngine == nullptr) return;
    struct Portrait {
        QLWidgetRadioButton<KRUIRendererCustom>* button;
        uint16_t bit;
        int life;
    };
    const Portrait portraits[] = {{&mradioBrannock, 1, 0}, {&mradioPellam, 2, 1},   {&mradioTobin, 4, 2},
                                  {&mradioYsolde, 8, 3},   {&mradioLirae, 64, 5},   {&mradioQuintaro, 16, 4}};
    for (const Portrait& p : portraits) {
        KRUIRendererCustom& renderer = p.button->mRenderer;
        if (record.mawHealth[p.life] != 0 || !mpEngine->StateIsAvailable(p.bit)) continue;
        // Equal values mean the pair is in its original order. A swapped Brannock has 3 as first
        // and 2 as second against a remembered 3; the swap below restores 2 and 3, and a further
        // call then changes nothing.
        if (renderer.mulSecondResource == renderer.mulRememberedResource) continue;
        std::swap(renderer.mulResource, renderer.mulSecondResource);
    }
}

// The keys are handled in sequence, not as alternatives: if 12 and 11 are released together, the
// selection is first emptied and then set to all six. The result is true in all cases, also
// without an engine.
bool KRGame::ProcessGlobalKey(KRrawInput& record) {
    if (mpEngine == nullptr) return true;
    if (record.mubKey12Released) {
        mpEngine->StateSelectActor(0);
        ResetAction();
    }
    // 95 is the sum of the six character bits 1, 2, 4, 8, 16 and 64; bit 32 belongs to none of the
    // portraits. The speak flag is added to the same number.
    if (record.mubKey11Released) {
        // The six characters, each saying it is ready.
        mpEngine->StateSelectActor(95 | KREngine::kSpeakOnSelect);
        ResetAction();
    }
    if (record.mubKey17Released) {
        mpEngine->StateDeleteQuickAction(muwSelection);
        EndRecordMacroForSelectedPeople(record);
    }
    return true;
}


// Ends what the loop may have left running and passes the result through unchanged, so a caller
// can leave the loop with it in one statement. The surface number is set to 0 afterwards, which
// keeps a second call from deleting the same surface again.
uint32_t KRGame::EndLoop(uint32_t result) {
    if (mpEngine != nullptr) mpEngine->TurnPathFinderOff();
    if (gpVideo->mpBuffer != nullptr) gpVideo->EndVideoStream();
    if (mulCaptureSurface != 0 && mpDrawManager != nullptr) mpDrawManager->DeleteSurface(mulCaptureSurface);
    mulCaptureSurface = 0;
    return result;
}
