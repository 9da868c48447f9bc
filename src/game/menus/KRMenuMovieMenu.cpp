// The movie menu: the films of the episodes reached, and the closing film
// once the campaign is done.
#include <string>
#include <vector>

#include "game/menus/KRFrameWnd.h"
#include "game/menus/KRMenu.h"
#include "game/menus/KRWidgetListBox.h"
#include "game/menus/KRWidgetMenuTextButton.h"
#include "game/session/KRCampaign.h"
#include "game/session/KRPlayerProfile.h"
#include "game/session/KRPlayerProfileManager.h"
#include "engine/QLDrawManager.h"
#include "ui/fonts/QLFontRenderer.h"
#include "ui/input/QLInputKeyboardState.h"
#include "ui/input/QLInputMouseState.h"
#include "ui/input/QLThreadedInput.h"
#include "ui/widgets/QLUI.h"
#include "ui/widgets/QLUIMsg.h"
#include "ui/widgets/QLUIRendererListbox.h"
#include "ui/widgets/QLUIRendererText.h"
#include "game/Toolbox.h"

namespace {

constexpr uint32_t kMovieBackground = 243;
constexpr uint32_t kListLook = 247;
constexpr uint32_t kRowCentred = 0x200;

using MovieList = KRWidgetListBox<QLUIRendererListbox, int>;

// The list draws colour-keyed with list_2, list_1 and list_0.
enum FontIndex { kList0, kList1, kList2, kTitle };

}  // namespace

class KRMenu::MovieMenuScreen {
public:
    explicit MovieMenuScreen(KRMenu& menu)
        : mMenu(menu),
          mpProfile(KRPlayerProfileManager::mInstance.GetActiveProfile()),
          mLayout(mpProfile),
          mFonts({{kListFonts[0], QLFontRenderer::kNoAlpha},
                  {kListFonts[1], QLFontRenderer::kNoAlpha},
                  {kListFonts[2], QLFontRenderer::kNoAlpha},
                  {kTitleFont, 0}}) {
        mMenu.OpenScreenWindow(mUi, mWindow, mLayout.resolution, mMouse, mKeyboard);
        mBackground = mMenu.CreateBackgroundFromPanPicture(kMovieBackground);
        if (mBackground != 0)
            if (QLFontRenderer* title = mFonts.Renderer(kTitle))
                title->Render_b(mMenu.Label(110), mBackground, mLayout.Box(13, 10, 442, 413),
                                QLFontRenderer::AlignCenter, 0);
        mMenu.ShowScreenBackground(mUi, mBackground);
        AddButtons();
        mList.Create(L"List box movies", mLayout.Box(20, 65, 449, 468), 2, kListLook);
        mList.mRenderer.SetFont(mFonts.Renderer(kList2), mFonts.Renderer(kList1), mFonts.Renderer(kList0));
        mWindow.AddFocusableWidget(&mList);
        FillList();
        mMenu.BeginScreenInput(mUi);
        mUi.Restore();
    }

    ~MovieMenuScreen() {
        mUi.mulBackgroundSurface = 0;
        if (mMenu.mpDrawManager != nullptr && mBackground != 0) mMenu.mpDrawManager->DeleteSurface(mBackground);
    }

    MovieMenuScreen(const MovieMenuScreen&) = delete;
    MovieMenuScreen& operator=(const MovieMenuScreen&) = delete;

    // True when the player goes back.
    bool Run() {
        mMenu.RunScreenLoop(KRMenuScreenMovieMenu, mUi, mMouse, mKeyboard, mFinished, {[this](const QLUIEvent& event) {
                                OnReport(event);
                                return !mFinished;
                            }});
        return mResult;
    }

private:
    // The button column starts three steps below the main menu's first row.
    void AddButtons() {
        QLGeoBoundingBox2D box = mLayout.Box(467, 299, 620, 325) + QLGeoVector2D(0.0f, 3 * kButtonStep);
        TextButton* buttons[] = {&mPlayButton, &mBackButton};
        const uint32_t captions[] = {13, 14};
        for (size_t i = 0; i < 2; ++i) {
            buttons[i]->Create(mMenu.Label(captions[i]), box, static_cast<uint32_t>(i), QLUIRenderer::kNoResource,
                               mMenu.mpResourceManager);
            mFonts.SetButtonFonts(buttons[i]->mRenderer);
            mWindow.AddGroupableWidget(buttons[i]);
            box += QLGeoVector2D(0.0f, kButtonStep);
        }
        mPlayButton.mbEnabled = false;
    }

    // One row per titled episode reached, then the closing film once the
    // whole campaign is done.
    void FillList() {
        const KRCampaign* campaign = mMenu.mpCampaignManager;
        if (campaign == nullptr || mpProfile == nullptr) return;
        const std::vector<KRCampaignInfo>& episodes = campaign->mvectorEpisodes;
        const uint32_t reached = mpProfile->mulLevelReached;
        for (uint32_t i = 0; i <= reached && i < episodes.size(); ++i)
            if (!episodes[i].mstrTitle.empty()) AddRow(episodes[i].mstrTitle, static_cast<int>(i));
        if (reached >= episodes.size()) AddRow(campaign->mstrTitle, -1);
    }

    void AddRow(const std::string& title, int value) {
        mList.mlistTexts.InsertLast(Toolbox::Convert(title));
        mList.mlistValues.InsertLast(value);
        mList.mlistFlags.InsertLast(kRowCentred);
    }

    void OnReport(const QLUIEvent& event) {
        const bool fromList = event.mpSource == static_cast<QLWidget*>(&mList);
        // The mouse counts a quick second release anywhere as a double click,
        // and the list keeps its selection for one: a double click on
        // another row selects that row rather than playing the old one.
        if (event.mulMessage == QLUIMsgClick && fromList && mList.muwHighlighted != MovieList::kNone &&
            mList.muwHighlighted != mList.muwSelected) {
            mList.muwSelected = mList.muwHighlighted;
            mPlayButton.mbEnabled = true;
            return;
        }
        if (event.mulMessage == QLUIMsgClick && (event.mpSource == static_cast<QLWidget*>(&mPlayButton) || fromList)) {
            PlaySelected();
        } else if (event.mulMessage == QLUIMsgClick && event.mpSource == static_cast<QLWidget*>(&mBackButton)) {
            mResult = true;
            mFinished = true;
        } else if (event.mulMessage == QLUIMsgSelect && fromList) {
            mPlayButton.mbEnabled = mList.muwSelected != MovieList::kNone;
        }
    }

    // Only a row plays: a report with no row selected (a double click below
    // the last row) does nothing.
    void PlaySelected() {
        KRCampaign* campaign = mMenu.mpCampaignManager;
        const uint16_t row = mList.muwSelected;
        if (row == MovieList::kNone || row >= mList.RowCount() || campaign == nullptr) return;
        QLThreadedInput::SetMouseEnabled(false);
        const int value = mList.mlistValues[row];
        if (value == -1)
            campaign->PlayOutro();
        else
            campaign->PlayCinematic(static_cast<uint32_t>(value));
        mKeyboard = QLInputKeyboardState{};
        QLThreadedInput::SetMouseEnabled(true);
        mMenu.ResumeScreenAfterSubScreen(mUi);
    }

    KRMenu& mMenu;
    KRPlayerProfile* mpProfile;
    const ScreenLayout mLayout;
    // Torn down backwards: the widgets before the window and their fonts.
    const ScreenFonts mFonts;
    QLUI mUi;
    KRFrameWnd mWindow{KRFrameWnd::GroupOrientationVertical};
    QLInputMouseState mMouse{};
    QLInputKeyboardState mKeyboard{};
    unsigned mBackground = 0;
    TextButton mPlayButton;
    TextButton mBackButton;
    MovieList mList;
    bool mFinished = false;
    bool mResult = false;
};

bool KRMenu::DisplayMovieMenu() {
    MovieMenuScreen screen(*this);
    return screen.Run();
}
