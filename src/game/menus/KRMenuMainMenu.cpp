// The main menu: play, the player menu, the movie menu, the credits and
// leave, beside a summary of the active profile.
#include <array>
#include <string>

#include "game/menus/KRFrameWnd.h"
#include "game/menus/KRMenu.h"
#include "game/menus/KRWidgetMenuTextButton.h"
#include "game/session/KRCampaign.h"
#include "game/session/KRPlayerProfile.h"
#include "engine/QLDrawManager.h"
#include "ui/fonts/QLFontRenderer.h"
#include "ui/input/QLInputKeyboardState.h"
#include "ui/input/QLInputMouseState.h"
#include "ui/input/QLThreadedInput.h"
#include "ui/widgets/QLUI.h"
#include "ui/widgets/QLUIMsg.h"
#include "ui/widgets/QLUIRendererText.h"
#include "platform/zarsdlfw.h"
#include "platform/zarsdlfw_boot.h"

namespace {

constexpr uint32_t kMainMenuBackground = 240;

enum ButtonIndex { kPlay = 0, kPlayers = 1, kMovies = 2, kCredits = 3, kLeave = 4, kButtons = 5 };

}  // namespace

// One showing of the main menu at one screen resolution. A resolution
// changed in the player menu ends it, and the menu is built again.
class KRMenu::MainMenuScreen {
public:
    MainMenuScreen(KRMenu& menu, const ScreenFonts& fonts, const std::array<std::wstring, 5>& summaryLabels)
        : mMenu(menu), mDraw(*menu.mpDrawManager), mFonts(fonts), mSummaryLabels(summaryLabels) {
        mMenu.GetScreenResolution(mResolution, mOffset);
        mSummaryBox = QLGeoBoundingBox2D(60.0f, 175.0f, 400.0f, 400.0f) + mOffset;
        mMenu.OpenScreenWindow(mUi, mWindow, mResolution, mMouse, mKeys);

        mBackground = mMenu.CreateBackgroundFromPanPicture(kMainMenuBackground);
        // What lies under the summary, to draw a changed summary on.
        mSummarySize = QLGeoBoundingBox2D(0.0f, 0.0f, mSummaryBox.GetMax().x - mSummaryBox.GetMin().x,
                                          mSummaryBox.GetMax().y - mSummaryBox.GetMin().y);
        mSummaryCopy = mDraw.CreateSurface(static_cast<uint16_t>(mSummarySize.GetMax().x),
                                           static_cast<uint16_t>(mSummarySize.GetMax().y), 16);
        mDraw.Blit(mBackground, &mSummaryBox, mSummaryCopy, &mSummarySize, 0);
        mMenu.ShowScreenBackground(mUi, mBackground);

        AddButtons(QLGeoBoundingBox2D(467.0f, 299.0f, 620.0f, 325.0f) + mOffset);
        mMenu.BeginScreenInput(mUi);
        mUi.Restore();
        // Only the player menu changes the active profile while this screen
        // runs, so it is looked up again only after it.
        mpActive = FindActiveProfile();
    }

    ~MainMenuScreen() {
        mUi.RemoveWindow(nullptr);
        mDraw.DeleteSurface(mSummaryCopy);
        mDraw.DeleteSurface(mBackground);
    }

    MainMenuScreen(const MainMenuScreen&) = delete;
    MainMenuScreen& operator=(const MainMenuScreen&) = delete;

    // True to play; false to leave, and after a change of resolution.
    bool Run() {
        if (!mMenu.mwstrPendingMessage.empty()) {
            // The box stands over the whole menu, drawn as its first frame
            // draws it: the buttons and the profile's summary.
            if (mpActive != nullptr) DrawSummary();
            else mUi.Restore();
            mUi.RefreshLoop(0);
            mMenu.DisplayMessageBox(mMenu.mwstrPendingMessage, &mUi);
            mMenu.mwstrPendingMessage.clear();
            mMenu.ResumeScreenAfterSubScreen(mUi);
        }
        mMenu.RunScreenLoop(KRMenuScreenMainMenu, mUi, mMouse, mKeys, mFinished,
                            {.onReport =
                                 [this](const QLUIEvent& event) {
                                     if (event.mulMessage == QLUIMsgClick) OnClick(event.mpSource);
                                     return !mFinished;
                                 },
                             .beforeFrame =
                                 [this] {
                                     if (mpActive != nullptr && mpActive != mpDrawn) DrawSummary();
                                 }});
        return mResult && !mRestart;
    }

    // The screen resolution changed: build the menu again.
    bool Restart() const { return mRestart; }

private:
    void AddButtons(QLGeoBoundingBox2D box) {
        for (int i = 0; i < kButtons; ++i) {
            mButtons[i].Create(mMenu.Label(static_cast<uint32_t>(i)), box, static_cast<uint32_t>(i),
                               QLUIRenderer::kNoResource, mMenu.mpResourceManager);
            mFonts.SetButtonFonts(mButtons[i].mRenderer);
            mWindow.AddGroupableWidget(&mButtons[i]);
            box += QLGeoVector2D(0.0f, kButtonStep);
        }
        // The demo has neither films nor credits.
        if (vardello_boot_mode == 2) mButtons[kMovies].mbEnabled = mButtons[kCredits].mbEnabled = false;
    }

    bool IsFrom(const void* source, ButtonIndex button) const {
        return source == static_cast<const QLWidget*>(&mButtons[button]);
    }

    void OnClick(const void* source) {
        if (IsFrom(source, kPlay)) {
            mResult = true;
            mFinished = true;
        } else if (IsFrom(source, kLeave)) {
            mResult = false;
            mFinished = true;
        } else if (IsFrom(source, kCredits)) {
            if (mMenu.mpCampaignManager != nullptr) mMenu.mpCampaignManager->PlayCredits();
            mMenu.ResumeScreenAfterSubScreen(mUi);
        } else if (IsFrom(source, kMovies)) {
            mMenu.DisplayMovieMenu();
            mMenu.ResumeScreenAfterSubScreen(mUi);
        } else if (IsFrom(source, kPlayers)) {
            OpenPlayerMenu();
        }
    }

    // The player menu may choose a profile of another resolution: the
    // screen is switched and this showing ends.
    void OpenPlayerMenu() {
        QLGeoVector2D before, unused;
        mMenu.GetScreenResolution(before, unused);
        mMenu.DisplayPlayerMenu();
        CopyCursorIntoUi(mUi);
        QLThreadedInput::CleanUpInputs();
        mpActive = FindActiveProfile();
        mpDrawn = nullptr;
        QLGeoVector2D after;
        mMenu.GetScreenResolution(after, unused);
        if (static_cast<int>(after.x) == static_cast<int>(before.x) &&
            static_cast<int>(after.y) == static_cast<int>(before.y)) {
            mUi.Restore();
            if (mMenu.mpThreadedInput != nullptr) mMenu.mpThreadedInput->ClearBackgroundStack();
        } else {
            mDraw.SwitchScreen(static_cast<uint16_t>(after.x), static_cast<uint16_t>(after.y));
            QLThreadedInput::SetClippingBox(QLGeoBoundingBox2D(0.0f, 0.0f, after.x, after.y));
            mRestart = true;
            mFinished = true;
        }
    }

    void DrawSummary() {
        mDraw.Blit(mSummaryCopy, &mSummarySize, mBackground, &mSummaryBox, 0);
        const KRCampaign* campaign = mMenu.mpCampaignManager;
        const size_t episodes = campaign != nullptr ? campaign->mvectorEpisodes.size() : 0;
        if (QLFontRenderer* entries = mFonts.Renderer(0))
            entries->Render_b(FormatProfileSummary(*mpActive, episodes, mSummaryLabels), mBackground, mSummaryBox,
                              QLFontRenderer::AlignCenter, 0);
        mUi.Restore();
        mpDrawn = mpActive;
    }

    KRMenu& mMenu;
    QLDrawManager& mDraw;
    const ScreenFonts& mFonts;
    const std::array<std::wstring, 5>& mSummaryLabels;
    QLGeoVector2D mResolution, mOffset;
    QLGeoBoundingBox2D mSummaryBox;
    QLGeoBoundingBox2D mSummarySize;
    // Torn down backwards: the buttons before the window and the UI.
    QLUI mUi;
    QLInputMouseState mMouse;
    QLInputKeyboardState mKeys;
    KRFrameWnd mWindow{KRFrameWnd::GroupOrientationVertical};
    uint32_t mBackground = 0;
    uint32_t mSummaryCopy = 0;
    TextButton mButtons[kButtons];
    KRPlayerProfile* mpActive = nullptr;
    const KRPlayerProfile* mpDrawn = nullptr;
    bool mFinished = false;
    bool mResult = false;
    bool mRestart = false;
};

std::wstring KRMenu::FormatProfileSummary(const KRPlayerProfile& profile, size_t episodeCount,
                                          const std::array<std::wstring, 5>& labels) {
    std::wstring text = labels[0] + L" : " + profile.GetName() + L"\n";
    if (profile.mulCurrentLevel < episodeCount)
        text += labels[1] + L" : " + std::to_wstring(profile.mulCurrentLevel + 1ull) + L"\n";
    else
        text += labels[4] + L"\n";
    text += labels[2] + L" : " + std::to_wstring(profile.mulLevelReached) + L"\n";
    text += labels[3] + L" : " + std::to_wstring(profile.mulPlayMinutes) + L" min";
    // The text buffer holds 1023 characters and the terminator.
    if (text.size() > 1023) text.resize(1023);
    return text;
}

bool KRMenu::DisplayMainMenu() {
    if (mpDrawManager == nullptr) return false;
    QLThreadedInput::SetInstantRefreshMode(false);
    const ScreenFonts fonts({{kEntriesFont, 0}});
    std::array<std::wstring, 5> summaryLabels;
    const uint32_t summaryIds[5] = {153, 154, 155, 156, 190};
    for (size_t i = 0; i < summaryLabels.size(); ++i) summaryLabels[i] = Label(summaryIds[i]);

    bool result = false;
    bool restart = false;
    do {
        MainMenuScreen screen(*this, fonts, summaryLabels);
        result = screen.Run();
        restart = screen.Restart();
    } while (restart && !zarsdlfw_quit);
    return result;
}
