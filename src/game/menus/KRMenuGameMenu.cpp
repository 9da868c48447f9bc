// The in-game menu over a running level: a copy of the level view under the
// menu panel, the play-time line, in play the objectives, and the column of
// six buttons (resume, load, save, options, restart, quit) whose captions
// and effects follow the situation.
#include <array>
#include <string>

#include "engine/QLDrawManager.h"
#include "engine/QLError.h"
#include "engine/QLResourceManager.h"
#include "game/KRPlaceLog.h"
#include "game/commands/KRGameInputTranslator.h"
#include "game/level/KRDialogue.h"
#include "game/level/KREngine.h"
#include "game/menus/KRFrameWnd.h"
#include "game/menus/KRMenu.h"
#include "game/menus/KRWidgetMenuTextButton.h"
#include "game/session/KRGame.h"
#include "game/session/KRPlayerProfile.h"
#include "game/session/KRPlayerProfileManager.h"
#include "ui/fonts/QLFont.h"
#include "ui/fonts/QLFontRenderer.h"
#include "ui/input/QLInputKeyboardState.h"
#include "ui/input/QLInputMouseState.h"
#include "ui/input/QLThreadedInput.h"
#include "ui/widgets/QLUI.h"
#include "ui/widgets/QLUIMsg.h"
#include "ui/widgets/QLUIRendererText.h"

namespace {

constexpr const char* kSource = "game/menus/KRMenuGameMenu";
constexpr uint32_t kPanelPicture = 241;
constexpr uint32_t kFramePieces = 251;
constexpr uint16_t kShadowKey = 31;
constexpr uint16_t kPanelOpacity = 40;
constexpr uint16_t kFrameOpacity = 70;
// Strings of table 202.
constexpr uint32_t kReallyQuit = 140;
constexpr uint32_t kSkipBriefing = 139;
constexpr uint32_t kRestartBriefing = 141;
// The active profile's key slot of the menu key; the translator's command
// of the quick load.
constexpr uint16_t kMenuKeySlot = 26;
constexpr uint16_t kQuickLoadCommand = 15;

enum ButtonIndex { kResume = 0, kLoad = 1, kSave = 2, kOptions = 3, kRestart = 4, kQuit = 5, kButtons = 6 };
// The screen's fonts beside the button looks: objectives open, then done.
enum FontIndex { kOpen = 0, kDone = 1 };

}  // namespace

class KRMenu::LevelMenuScreen {
public:
    LevelMenuScreen(KRMenu& menu, const ScreenFonts& fonts, KRPlayerProfile* profile, KRInGameMenuCode code,
                    KRrawInput* rawInput, bool showAllSentences)
        : mMenu(menu),
          mFonts(fonts),
          mpProfile(profile),
          mLayout(profile),
          mCode(code),
          mpRawInput(rawInput),
          mDraw(*menu.mpDrawManager) {
        mMenu.OpenScreenWindow(mUi, mWindow, mLayout.resolution, mMouse, mKeyboard);
        QLGeoVector2D panel(0.0f, 0.0f);
        if (mMenu.mpResourceManager != nullptr) mMenu.mpResourceManager->GetDimension(kPanelPicture, panel);
        mPanelBox = mLayout.Box(463, 265, 463 + panel.x, 265 + panel.y);
        static constexpr uint32_t kCaptions[kButtons] = {115, 116, 117, 118, 119, 120};
        mMenu.AddButtonColumn(mButtons, kCaptions, mLayout.Box(467, 299, 620, 325) - QLGeoVector2D(0.0f, kButtonStep),
                              mWindow, mFonts);
        const KREngine* engine = KREngine::mpEngine;
        if (mCode == KRInGameMenuCodeRetry) {
            if (const KRGameInputTranslator* translator = KRGameInputTranslator::mpInstance)
                muwQuickLoadKey = translator->GetKeyValue(kQuickLoadCommand);
            BlendPanel(0);
            mBackground = CopyOfScreen();
            for (ButtonIndex off : {kResume, kSave, kOptions}) mButtons[off].mbEnabled = false;
        } else {
            mBackground = CopyOfScreen();
            BlendPanel(mBackground);
        }
        if (mCode == KRInGameMenuCodePlay) {
            DrawObjectives(showAllSentences);
            const KRDialogue* dialogue = KRDialogue::mpDialogue;
            mButtons[kSave].mbEnabled =
                !(dialogue != nullptr && (dialogue->mbPlaying || dialogue->muwStartCountdown != 0));
        } else if (mCode == KRInGameMenuCodeBriefing) {
            SetCaption(mButtons[kSave], mMenu.Label(kSkipBriefing));
            mButtons[kSave].mbEnabled =
                engine != nullptr && !FindSkipData(engine->mstrSavedText).empty();
            SetCaption(mButtons[kRestart], mMenu.Label(kRestartBriefing));
        }
        mMenu.DrawPlayTime(mBackground, mLayout.resolution);
        mMenu.ShowScreenBackground(mUi, mBackground);
        mMenu.BeginScreenInput(mUi);
        QLThreadedInput::SetInstantRefreshMode(false);
        mUi.Restore();
        ReadMenuKey();
    }

    ~LevelMenuScreen() {
        mUi.mulBackgroundSurface = 0;
        if (mBackground != 0) mDraw.DeleteSurface(mBackground);
        if (mMenu.mpResourceManager != nullptr) {
            mMenu.mpResourceManager->DismissResource(kPanelPicture);
            mMenu.mpResourceManager->DismissResource(kFramePieces);
        }
    }

    LevelMenuScreen(const LevelMenuScreen&) = delete;
    LevelMenuScreen& operator=(const LevelMenuScreen&) = delete;

    bool Run() {
        mMenu.RunScreenLoop(KRMenuScreenGameMenu, mUi, mMouse, mKeyboard, mFinished,
                            {.onReport =
                                 [this](const QLUIEvent& event) {
                                     if (event.mulMessage == QLUIMsgClick) OnClick(event.mpSource);
                                     return !mFinished;
                                 },
                             .afterPop =
                                 [this](const QLInputKeyboardState& keys) {
                                     return !(MenuKeyCloses(keys) || QuickLoads(keys));
                                 }});
        return mResult;
    }

private:
    uint32_t CopyOfScreen() {
        const uint32_t surface = mDraw.CreateSurface(static_cast<uint16_t>(mLayout.resolution.x),
                                                     static_cast<uint16_t>(mLayout.resolution.y), 16);
        if (surface != 0) mDraw.Blit(0, nullptr, surface, nullptr, 0);
        return surface;
    }

    // The panel picture blended over its box; a missing picture draws nothing.
    void BlendPanel(uint32_t target) {
        uint32_t picture = 0;
        if (mMenu.mpResourceManager != nullptr &&
            mMenu.mpResourceManager->GetSurfaceForResource(kPanelPicture, 0u, picture) && picture != 0)
            mDraw.BlitAlphaKeying(picture, nullptr, target, &mPanelBox, kShadowKey, kPanelOpacity, 1);
    }

    // The frame of pieces 0-6 of resource 251 left of the panel, with the
    // objectives (or every sentence of the level) in it.
    void DrawObjectives(bool showAllSentences) {
        const int W = static_cast<int>(mPanelBox.GetMin().x) - 17;
        const int H = static_cast<int>(mLayout.resolution.y) - 70;
        if (W <= 0 || H <= 0 || mBackground == 0) return;
        const uint32_t frame = mDraw.CreateSurface(static_cast<uint16_t>(W), static_cast<uint16_t>(H), 16);
        if (frame == 0) return;
        // The strips filled with the screen's colour key stay out of the blend.
        const uint16_t key = mDraw.GetColorKeyingForSurface(0);
        mDraw.SetColorKeyingForSurface(frame, key);
        mDraw.Fill(frame, nullptr, kShadowKey, 0);
        std::array<uint32_t, 7> piece{};
        std::array<int, 7> w{}, h{};
        for (uint32_t n = 0; n < piece.size(); ++n) {
            if (mMenu.mpResourceManager == nullptr ||
                !mMenu.mpResourceManager->GetSurfaceForResource(kFramePieces, n, piece[n]))
                piece[n] = 0;
            if (piece[n] == 0) continue;
            w[n] = mDraw.GetWidth(piece[n]);
            h[n] = mDraw.GetHeight(piece[n]);
        }
        auto put = [&](int n, int x, int y) {
            if (piece[n] == 0) return;
            const QLGeoBoundingBox2D to(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + w[n]),
                                        static_cast<float>(y + h[n]));
            mDraw.Blit(piece[n], nullptr, frame, &to, 0);
        };
        put(3, 0, 0);
        put(6, W - w[6], 9);
        put(5, 16, H - h[5]);
        put(4, W - w[4], H - h[4]);
        const QLGeoBoundingBox2D leftStrip(0.0f, static_cast<float>(h[3]), 16.0f, static_cast<float>(H));
        mDraw.Fill(frame, &leftStrip, key, 0);
        for (int y = h[6]; y < H - 9 - h[4]; ++y) {
            put(1, W - w[1], y + 9);
            if (y > h[3] - 10) put(0, 16, y + 9);
        }
        const QLGeoBoundingBox2D topStrip(static_cast<float>(w[3]), 0.0f, static_cast<float>(W), 9.0f);
        mDraw.Fill(frame, &topStrip, key, 0);
        for (int x = w[5]; x < W - 16 - w[4]; ++x) {
            put(2, x + 16, H - h[2]);
            if (x > w[3] - 17) put(2, x + 16, 9);
        }
        const QLGeoBoundingBox2D frameBox(0.0f, 0.0f, static_cast<float>(W), static_cast<float>(H));
        mDraw.BlitAlphaKeying(frame, nullptr, mBackground, &frameBox, kShadowKey, kFrameOpacity, 1);
        mDraw.DeleteSurface(frame);

        QLGeoBoundingBox2D box(static_cast<float>(w[3] + 10), static_cast<float>(h[2] + 19),
                               static_cast<float>(W - w[6]), static_cast<float>(H - 10 - h[2]));
        const KRDialogue* dialogue = KRDialogue::mpDialogue;
        if (dialogue == nullptr) return;
        const QLArray<uint32_t>& table = dialogue->marrayMenuTexts;
        const uint32_t count = static_cast<uint32_t>(table.Count());
        if (showAllSentences) {
            for (uint32_t i = 0; i < count; ++i) DrawSentence(table[static_cast<int>(i)], kDone, box);
            return;
        }
        for (const KRMenuSentence* sentence : mMenu.mlistSentences) {
            // The level's script names the sentence: one past its table is
            // skipped rather than read from beyond it.
            if (sentence->mulSentenceId >= count) {
                QLError(false, kSource, __LINE__, "Objective %u is beyond the level's %u sentences; it is skipped",
                        sentence->mulSentenceId, count);
                continue;
            }
            DrawSentence(table[static_cast<int>(sentence->mulSentenceId)], sentence->mulDone != 0 ? kDone : kOpen,
                         box);
        }
    }

    // One text at the box's top; the box's top moves below it.
    void DrawSentence(uint32_t stringId, FontIndex font, QLGeoBoundingBox2D& box) {
        QLFontRenderer* renderer = mFonts.Renderer(font);
        const QLFont* face = mFonts.Font(font);
        const KRDialogue* dialogue = KRDialogue::mpDialogue;
        if (renderer == nullptr || face == nullptr || dialogue == nullptr) return;
        std::wstring text;
        if (mMenu.mpResourceManager != nullptr)
            mMenu.mpResourceManager->GetStringForResource(dialogue->mulMenuTextTable, stringId, text);
        const unsigned short lines = renderer->Render_b(text, mBackground, box, QLFontRenderer::AlignLeft, 4);
        const float advance = static_cast<float>(lines) * (static_cast<float>(face->GetHeight()) - 4.0f) + 5.0f;
        box = QLGeoBoundingBox2D(box.GetMin().x, box.GetMin().y + advance, box.GetMax().x, box.GetMax().y);
    }

    // The active profile's menu key: when the screen is built, and again
    // after the options, where the player may have bound another.
    void ReadMenuKey() {
        if (mpProfile != nullptr) muwMenuKey = mpProfile->mKeyConfig[kMenuKeySlot];
    }

    // In play and in the briefing the menu key closes the menu.
    bool MenuKeyCloses(const QLInputKeyboardState& keys) {
        if (mCode != KRInGameMenuCodePlay && mCode != KRInGameMenuCodeBriefing) return false;
        if (muwMenuKey == 0 || muwMenuKey > 255 || keys[static_cast<uint8_t>(muwMenuKey)] == 0) return false;
        Finish(true);
        return true;
    }

    // In the retry menu the quick-load key loads the quick save.
    bool QuickLoads(const QLInputKeyboardState& keys) {
        if (mCode != KRInGameMenuCodeRetry || !mMenu.RequestQuickLoad(keys, muwQuickLoadKey)) return false;
        Finish(true);
        return true;
    }

    bool IsFrom(const void* source, ButtonIndex button) const {
        return source == static_cast<const QLWidget*>(&mButtons[button]);
    }

    void Finish(bool result) {
        mFinished = true;
        mResult = result;
    }

    void OnClick(const void* source) {
        if (IsFrom(source, kResume)) {
            Finish(true);
        } else if (IsFrom(source, kQuit)) {
            if (mbQuitShown) Finish(false);
            else ShowQuitConfirmation();
        } else if (IsFrom(source, kLoad)) {
            const bool chosen = mMenu.DisplayLoadMenu(KRReadReason::kInGameList);
            CopyCursorIntoUi(mUi);
            QLThreadedInput::CleanUpInputs();
            if (mMenu.mpThreadedInput != nullptr) mMenu.mpThreadedInput->ClearBackgroundStack();
            if (chosen) {
                mDraw.Fill(0, nullptr, 0, 0);
                Finish(true);
            } else {
                mUi.Restore();
            }
        } else if (IsFrom(source, kSave)) {
            if (mCode == KRInGameMenuCodeBriefing) {
                mMenu.muwRequest = KRMenuRequestSkipBriefing;
                Finish(true);
                return;
            }
            // The menu stays open whatever the save screen did.
            mMenu.DisplaySaveMenu(mpRawInput);
            mMenu.ResumeScreenAfterSubScreen(mUi);
        } else if (IsFrom(source, kOptions)) {
            // A new screen size ends the menu: the loop lays the level out
            // again at that size and opens the menu once more.
            const bool graphicsChanged = mMenu.DisplayOptionMenu();
            ReadMenuKey();
            if (graphicsChanged) {
                mMenu.muwRequest = KRMenuRequestGraphicsChanged;
                Finish(true);
            } else {
                mMenu.ResumeScreenAfterSubScreen(mUi);
            }
        } else if (IsFrom(source, kRestart)) {
            if (mCode == KRInGameMenuCodeBriefing) {
                // A briefing never saved leaves the level as it is; one that
                // failed half read gives way to the restart point, with a
                // box that says so, and when that fails too the level ends
                // for the menus, which say why.
                KREngine* engine = KREngine::mpEngine;
                KRGame* game = KRGame::mpInstance;
                const bool restored = engine == nullptr || engine->RestoreBriefing();
                const bool halfRead = !restored && engine->mbLevelHalfRead;
                if (!restored && !halfRead) KRPlaceLog::GoesOnAsItWas();
                Finish(!halfRead ||
                       (game != nullptr && game->RestartInPlaceOfHalfRead("STRENG VERBOTEN : Load failed !")));
                return;
            }
            mMenu.muwRequestedLevel = static_cast<uint16_t>(mpProfile != nullptr ? mpProfile->mulCurrentLevel : 0);
            mMenu.mstringSaveGameFile.clear();
            mMenu.muwRequest = KRMenuRequestStartLevel;
            Finish(true);
        }
    }

    // The panel darkens once more and quit asks to be clicked again. The
    // screen takes the darker background in both buffers, without the old
    // captions, so the new caption is not drawn over the old one.
    void ShowQuitConfirmation() {
        BlendPanel(mBackground);
        SetCaption(mButtons[kQuit], mMenu.Label(kReallyQuit));
        mUi.Restore();
        mbQuitShown = true;
    }

    KRMenu& mMenu;
    const ScreenFonts& mFonts;
    KRPlayerProfile* mpProfile;
    const ScreenLayout mLayout;
    const KRInGameMenuCode mCode;
    KRrawInput* mpRawInput;
    QLDrawManager& mDraw;
    // Torn down backwards: the UI and the window before the buttons.
    std::array<TextButton, kButtons> mButtons;
    QLUI mUi;
    KRFrameWnd mWindow{KRFrameWnd::GroupOrientationVertical};
    QLInputMouseState mMouse{};
    QLInputKeyboardState mKeyboard{};
    QLGeoBoundingBox2D mPanelBox;
    unsigned mBackground = 0;
    uint16_t muwMenuKey = 0;
    uint16_t muwQuickLoadKey = 0;
    bool mbQuitShown = false;
    bool mFinished = false;
    bool mResult = false;
};

bool KRMenu::DisplayLevelMenu(KRInGameMenuCode code, KRrawInput* rawInput, bool showAllSentences) {
    if (mpDrawManager == nullptr) return true;
    mLevelMenuCode = code;
    const ScreenFonts fonts({{kListFonts[0], 0}, {kListFonts[2], 0}});
    LevelMenuScreen screen(*this, fonts, KRPlayerProfileManager::mInstance.GetActiveProfile(), code, rawInput,
                           showAllSentences);
    const bool result = screen.Run();
    if (result) QLThreadedInput::SetInstantRefreshMode(true);
    return result;
}
