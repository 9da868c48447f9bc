// The end of a level and the pause: the debriefing over a sepia copy of the
// last game picture (the episode's picture, the headline, how the level
// ended, the time played; after a defeat load, restart and give up), and
// the pause screen over a blue copy until the pause key comes again.
#include <array>
#include <string>

#include "engine/QLDrawManager.h"
#include "engine/QLError.h"
#include "engine/QLPictureSixteen.h"
#include "engine/QLResourceManager.h"
#include "game/KRPlaceLog.h"
#include "game/Toolbox.h"
#include "game/commands/KRGameInputTranslator.h"
#include "game/level/KRDialogue.h"
#include "game/level/KREngine.h"
#include "game/level/KRpointer.h"
#include "game/menus/KRFrameWnd.h"
#include "game/menus/KRMenu.h"
#include "game/menus/KRWidgetMenuTextButton.h"
#include "game/session/KRCampaign.h"
#include "game/session/KRGame.h"
#include "game/session/KRPlayerProfile.h"
#include "game/session/KRPlayerProfileManager.h"
#include "game/sprite/KRTitbits.h"
#include "ui/fonts/QLFontRenderer.h"
#include "ui/input/QLInputKeyboardState.h"
#include "ui/input/QLInputMouseState.h"
#include "ui/input/QLThreadedInput.h"
#include "ui/widgets/QLUI.h"
#include "ui/widgets/QLUIMsg.h"
#include "ui/widgets/QLUIRendererText.h"

namespace {

// Paints the end-of-level screen and the pause screen into a tinted copy of the last game picture.
// The DebriefingScreen constructor draws picture, headline, ending text and play time once into
// mSurface, which then serves as the UI's background, so Run only has to deal with input. Clicks
// reach OnClick and keys reach KeyEnds; both report through mFinished and mResult. The texts come
// from the level's KRDialogue list. The pause screen uses no QLUI: it shows its copy, waits for
// one key and returns.
constexpr const char* kSource = "game/menus/KRMenuDebriefing";
constexpr uint32_t kPanelPicture = 241;
constexpr uint16_t kShadowKey = 31;
constexpr uint16_t kPictureOpacity = 60;
constexpr uint16_t kQuickLoadCommand = 15;
constexpr uint16_t kPauseCommand = 17;
// String 191 of table 202.
constexpr uint32_t kPauseText = 191;
// A debriefing list entry that names no text.
constexpr uint32_t kNoText = 0xFFFFFFFF;

// The order must match the caption list in AddDefeatButtons, since IsFrom uses these values as
// indices into mButtons.
enum ButtonIndex { kLoad = 0, kRestart = 1, kGiveUp = 2, kButtons = 3 };

// The renderer belongs to KRTitbits and may be null, so each caller checks it before drawing.
QLFontRenderer* TooltipRenderer() {
    const KRTitbits* titbits = KRTitbits::mpTitbitsManager;
    return titbits != nullptr ? titbits->mpTooltipRenderer : nullptr;
}

uint16_t KeyOfCommand(uint16_t command) {
    const KRGameInputTranslator* translator = KRGameInputTranslator::mpInstance;
    return translator != nullptr ? translator->GetKeyValue(command) : 0;
}

// A copy of the screen in one hue; 0 without a draw manager.
uint32_t TintedCopyOfScreen(KRMenu& menu, const QLGeoVector2D& resolution, unsigned short hue, float factor) {
    QLDrawManager* draw = menu.mpDrawManager;
    if (draw == nullptr) return 0;
    // The screen is copied first and only the copy is coloured, so the screen itself stays as it
    // was. The caller owns the surface and has to delete it.
    const uint32_t surface =
        draw->CreateSurface(static_cast<uint16_t>(resolution.x), static_cast<uint16_t>(resolution.y), 16);
    if (surface == 0) return 0;
    draw->Blit(0, nullptr, surface, nullptr, 0);
    menu.ColorizeSurface(surface, hue, factor);
    return surface;
}

}  // namespace

class KRMenu::DebriefingScreen {
public:
    DebriefingScreen(KRMenu& menu, bool victory, const ScreenFonts& fonts)
        : mMenu(menu),
          mbVictory(victory),
          mFonts(fonts),
          mLayout(KRPlayerProfileManager::mInstance.GetActiveProfile()) {
        QLThreadedInput::SetInstantRefreshMode(false);
        QLThreadedInput::SetCursor(KRpointerArrow, true);
        // Taken before anything else, because the drawing below goes into this copy. When it is 0,
        // the picture, headline and ending text are skipped.
        mSurface = TintedCopyOfScreen(mMenu, mLayout.resolution, 30, 0.25f);
        mMenu.OpenScreenWindow(mUi, mWindow, mLayout.resolution, mMouse, mKeyboard);
        const float W = mLayout.resolution.x;
        const KRCampaign* campaign = mMenu.mpCampaignManager;
        std::string pictureFile;
        if (campaign != nullptr) pictureFile = victory ? campaign->GetVictoryScreen() : campaign->GetDefeatScreen();
        const KRDialogue* dialogue = KRDialogue::mpDialogue;
        // The debriefing list holds the victory headline at entry 0 and the defeat headline at
        // entry mulDebriefingSplit.
        const uint32_t split = dialogue != nullptr ? dialogue->mulDebriefingSplit : 0;
        if (!victory) AddDefeatButtons();
        DrawPicture(pictureFile);
        QLFontRenderer* tooltip = TooltipRenderer();
        const std::wstring headline = DebriefingText(victory ? 0 : split);
        if (tooltip != nullptr && mSurface != 0 && !headline.empty()) {
            // Integer division keeps the headline on a whole pixel: a 301 wide text on a 1024 wide
            // screen starts at 361, not 361.5.
            const float x = static_cast<float>((static_cast<int>(W) - static_cast<int>(tooltip->GetWidth(headline))) / 2);
            tooltip->Render(headline, mSurface, QLGeoPoint2D(x, 180.0f));
        }
        DrawConditionText(tooltip);
        mMenu.DrawPlayTime(mSurface, mLayout.resolution);
        mMenu.ShowScreenBackground(mUi, mSurface);
        mMenu.BeginScreenInput(mUi);
        muwQuickLoadKey = KeyOfCommand(kQuickLoadCommand);
    }

    // This body runs before mUi is destroyed, so the UI has to let go of the background before the
    // surface is deleted.
    ~DebriefingScreen() {
        QLThreadedInput::CleanUpInputs();
        mUi.mulBackgroundSurface = 0;
        if (mMenu.mpDrawManager != nullptr && mSurface != 0) mMenu.mpDrawManager->DeleteSurface(mSurface);
    }

    DebriefingScreen(const DebriefingScreen&) = delete;
    DebriefingScreen& operator=(const DebriefingScreen&) = delete;

    bool Run() {
        mMenu.RunScreenLoop(KRMenuScreenDebriefing, mUi, mMouse, mKeyboard, mFinished,
                            {.onReport =
                                 [this](const QLUIEvent& event) {
                                     // A victory has no buttons. Its mouse click is picked up in
                                     // KeyEnds from the mouse state instead.
                                     if (event.mulMessage == QLUIMsgClick && !mbVictory) OnClick(event.mpSource);
                                     return !mFinished;
                                 },
                             .afterPop = [this](const QLInputKeyboardState& keys) { return !KeyEnds(keys); }});
        return mResult;
    }

private:
    void AddDefeatButtons() {
        QLDrawManager* draw = mMenu.mpDrawManager;
        QLResourceManager* resources = mMenu.mpResourceManager;
        uint32_t panel = 0;
        if (draw != nullptr && resources != nullptr && resources->GetSurfaceForResource(kPanelPicture, 0u, panel) &&
            panel != 0) {
            // The part and its target are both 161 by 98, so the panel is not meant to be
            // stretched.
            const QLGeoBoundingBox2D part(0.0f, 0.0f, 161.0f, 98.0f);
            const QLGeoBoundingBox2D to = mLayout.Box(463, 370, 624, 468);
            draw->BlitAlphaKeying(panel, &part, mSurface, &to, kShadowKey, kPictureOpacity, 1);
            // The panel is already blended into mSurface, so its resource is no longer needed.
            resources->DismissResource(kPanelPicture);
        }
        static constexpr uint32_t kCaptions[kButtons] = {116, 119, 120};
        mMenu.AddButtonColumn(mButtons, kCaptions, mLayout.Box(463, 370, 624, 398), mWindow, mFonts);
    }

    // Entry `index` of the level's debriefing list; empty when it has none.
    std::wstring DebriefingText(uint32_t index) const {
        const KRDialogue* dialogue = KRDialogue::mpDialogue;
        std::wstring text;
        if (dialogue == nullptr || index >= static_cast<uint32_t>(dialogue->marrayDebriefing.Count())) return text;
        const uint32_t id = dialogue->marrayDebriefing[static_cast<int>(index)];
        if (id != kNoText && mMenu.mpResourceManager != nullptr)
            mMenu.mpResourceManager->GetStringForResource(dialogue->mulDebriefingTable, id, text);
        return text;
    }

    // The episode's picture, its bottom edge at y 174, centred; a picture
    // that cannot be read leaves the screen without one.
    void DrawPicture(const std::string& file) {
        QLDrawManager* draw = mMenu.mpDrawManager;
        if (draw == nullptr || mSurface == 0 || file.empty()) return;
        QLPictureSixteen picture;
        // A picture with no width or height is treated like one that cannot be read, before a
        // surface is made for it.
        if (!picture.LoadFromFile(file) || picture.GetWidth() == 0 || picture.GetHeight() == 0) return;
        const int w = picture.GetWidth(), h = picture.GetHeight();
        const uint32_t own = draw->CreateSurface(picture.GetWidth(), picture.GetHeight(), 16);
        if (own == 0) return;
        if (picture.SaveToSurface(draw, own)) {
            // On an 800 wide screen a picture of 300 by 120 gets x 250 and covers (250, 54) to
            // (550, 174), just above the headline at y 180.
            const int x = (static_cast<int>(mLayout.resolution.x) - w) / 2;
            const QLGeoBoundingBox2D to(static_cast<float>(x), static_cast<float>(174 - h), static_cast<float>(x + w),
                                        174.0f);
            draw->BlitAlphaKeying(own, nullptr, mSurface, &to, kShadowKey, kPictureOpacity, 1);
        }
        // Also reached when SaveToSurface fails, so the temporary surface is freed either way.
        draw->DeleteSurface(own);
    }

    // How the level ended, as the level's script chose it.
    void DrawConditionText(QLFontRenderer* tooltip) {
        const KREngine* engine = KREngine::mpEngine;
        const KRDialogue* dialogue = KRDialogue::mpDialogue;
        // Without an engine the index becomes kNoText, which no list is long enough to hold, so it
        // ends in the error report below.
        const uint32_t index = engine != nullptr ? engine->mulVictoryDefeatText : kNoText;
        const bool known = dialogue != nullptr && index < static_cast<uint32_t>(dialogue->marrayDebriefing.Count()) &&
                           dialogue->marrayDebriefing[static_cast<int>(index)] != kNoText;
        // Only the ending text is left out; the rest of the screen is still shown.
        if (!known) {
            QLError(false, kSource, __LINE__, "Index is out of range for victory condition");
            return;
        }
        if (tooltip == nullptr || mSurface == 0) return;
        const float W = mLayout.resolution.x;
        // After a defeat the text stops at 350 to keep a gap above the buttons, which are laid out
        // from y 370. A victory has none, so the text may run down to 370.
        const QLGeoBoundingBox2D box(30.0f, 210.0f, W - 30.0f, mbVictory ? 370.0f : 350.0f);
        tooltip->Render_b(DebriefingText(index), mSurface, box, QLFontRenderer::AlignCenter, 0);
    }

    // After a victory any key or the left button ends the screen; after a
    // defeat the quick-load key loads the quick save.
    bool KeyEnds(const QLInputKeyboardState& keys) {
        if (mbVictory) {
            bool pressed = mMouse.mubLeft != 0;
            // Codes 0 and 255 are not looked at. The scan stops at the first key found, and is
            // skipped when the mouse button is already down.
            for (int code = 1; code < 255 && !pressed; ++code) pressed = keys[static_cast<uint8_t>(code)] != 0;
            if (!pressed) return false;
        } else if (!mMenu.RequestQuickLoad(keys, muwQuickLoadKey)) {
            return false;
        }
        // Both ways here count as going on: the victory was acknowledged, or RequestQuickLoad has
        // accepted the quick load.
        mResult = true;
        mFinished = true;
        return true;
    }

    bool IsFrom(const void* source, ButtonIndex button) const {
        // The event source is compared as a QLWidget address, so the button is converted to that
        // base first; the address of the derived object could differ.
        return source == static_cast<const QLWidget*>(&mButtons[button]);
    }

    void OnClick(const void* source) {
        if (IsFrom(source, kLoad)) {
            // True means a game was chosen, so the screen ends and play goes on. Otherwise the
            // load menu has replaced this screen, which must be resumed.
            if (mMenu.DisplayLoadMenu(KRReadReason::kInGameList)) {
                mResult = mFinished = true;
                return;
            }
            mMenu.ResumeScreenAfterSubScreen(mUi);
        } else if (IsFrom(source, kRestart)) {
            // The restart point is the level's last resort: when it cannot
            // be read, the level ends for the menus, which say why.
            KRGame* game = KRGame::mpInstance;
            // The load's own success is the answer: false sends the player to the menus, just as
            // giving up does.
            mResult = game != nullptr &&
                      game->LoadSavedGame(KRGame::RestartPointName(), KRReadReason::kRestart, nullptr,
                                          "STRENG VERBOTEN : Load failed !");
            mFinished = true;
        } else if (IsFrom(source, kGiveUp)) {
            mResult = false;
            mFinished = true;
        }
    }

    KRMenu& mMenu;
    const bool mbVictory;
    // Only a reference, so the fonts must outlive the screen; DisplayDebriefing declares them
    // first for that reason.
    const ScreenFonts& mFonts;
    const ScreenLayout mLayout;
    // Torn down backwards: the UI and the window before the buttons.
    std::array<TextButton, kButtons> mButtons;
    QLUI mUi;
    KRFrameWnd mWindow{KRFrameWnd::GroupOrientationVertical};
    QLInputMouseState mMouse{};
    QLInputKeyboardState mKeyboard{};
    uint32_t mSurface = 0;
    uint16_t muwQuickLoadKey = 0;
    bool mFinished = false;
    // Starts true, so a loop that ends with neither a button nor a key deciding still answers
    // true. Only giving up or a failed restart makes it false.
    bool mResult = true;
};

bool KRMenu::DisplayDebriefing(bool victory) {
    const ScreenFonts fonts({});
    DebriefingScreen screen(*this, victory, fonts);
    const bool result = screen.Run();
    // Whatever the player did, a victory ends the level as won.
    return victory || result;
}

// Blocks until the wait for the pause key is over and answers 1 in every case, even when no copy
// of the screen could be made.
uint16_t KRMenu::DisplayPauseMenu() {
    QLGeoVector2D resolution, offset;
    GetScreenResolution(resolution, offset);
    const uint32_t surface = TintedCopyOfScreen(*this, resolution, 210, 0.35f);
    // Also covers a missing draw manager, for which the copy is 0; that is why mpDrawManager is
    // used unchecked below.
    if (surface == 0) return 1;
    if (QLFontRenderer* tooltip = TooltipRenderer()) {
        const std::wstring text = Label(kPauseText);
        const float x = (resolution.x - static_cast<float>(tooltip->GetWidth(text))) * 0.5f;
        tooltip->Render(text, surface, QLGeoPoint2D(x, resolution.y * 0.5f));
    }
    mpDrawManager->Blit(surface, nullptr, 0, nullptr, 0);
    // The pause can come up over another screen, so the current screen number is kept and put back
    // after the wait.
    const uint16_t before = muwScreen;
    muwScreen = KRMenuScreenPause;
    KRPlaceLog::Screen(ScreenName(KRMenuScreenPause));
    Toolbox::WaitForKey(static_cast<uint8_t>(KeyOfCommand(kPauseCommand)), surface);
    muwScreen = before;
    // Deleted only now, because WaitForKey is given the surface to work with while it waits.
    mpDrawManager->DeleteSurface(surface);
    return 1;
}
