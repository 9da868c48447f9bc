// The load screen: every episode reached with its saves beneath it, the
// summary of the entry under the pointer or chosen, loading by a request
// for the caller, and deleting the player's own saves.
#include <array>
#include <string>

#include "engine/QLDrawManager.h"
#include "engine/QLResourceManager.h"
#include "game/menus/KRFrameWnd.h"
#include "game/menus/KRMenu.h"
#include "game/menus/KRUIRendererColumnListBox.h"
#include "game/menus/KRWidgetListBox.h"
#include "game/menus/KRWidgetMenuTextButton.h"
#include "game/session/KRCustomSaveGame.h"
#include "game/session/KRDynamicSaveGame.h"
#include "game/session/KRPlayerProfile.h"
#include "game/session/KRPlayerProfileManager.h"
#include "game/session/KRSaveGame.h"
#include "ui/fonts/QLFontRenderer.h"
#include "ui/input/QLInputKeyboardState.h"
#include "ui/input/QLInputMouseState.h"
#include "ui/input/QLThreadedInput.h"
#include "ui/widgets/QLUI.h"
#include "ui/widgets/QLUIMsg.h"
#include "ui/widgets/QLUIRendererText.h"

namespace {

constexpr uint32_t kPanPicture = 248;
constexpr uint32_t kListLook = 247;
// A save's row is indented under its episode's start.
constexpr uint32_t kRowIndented = 0x1000;
// Strings 23 to 25 of table 202 (load, delete, back); 158 asks to delete.
constexpr uint32_t kAskDelete = 158;

using LoadList = KRWidgetListBox<KRUIRendererColumnListBox, KRSaveGame*>;

enum ButtonIndex { kLoadButton = 0, kDeleteButton = 1, kBackButton = 2, kButtons = 3 };
// The list's fonts (normal, selected, highlighted row), then the summaries'.
enum FontIndex { kList2 = 0, kList1 = 1, kList0 = 2, kEntries = 3 };

}  // namespace

class KRMenu::LoadMenuScreen {
public:
    LoadMenuScreen(KRMenu& menu, KRPlayerProfile& profile)
        : mMenu(menu),
          mProfile(profile),
          mLayout(&profile),
          mFonts({{kListFonts[2], QLFontRenderer::kNoAlpha},
                  {kListFonts[1], QLFontRenderer::kNoAlpha},
                  {kListFonts[0], QLFontRenderer::kNoAlpha},
                  {kEntriesFont, 0}}) {
        mMenu.OpenScreenWindow(mUi, mWindow, mLayout.resolution, mMouse, mKeyboard);
        mBackground = mMenu.CreateBackgroundFromPanPicture(kPanPicture);
        mMenu.ShowScreenBackground(mUi, mBackground);
        mList.Create(L"", mLayout.Box(20, 12, 449, 431), 0, kListLook);
        mList.mRenderer.SetFont(mFonts.Renderer(kList2), mFonts.Renderer(kList1), mFonts.Renderer(kList0));
        mList.mRenderer.AddColumn(230, KRUIRendererColumnListBox::ColumnAlignLeft);
        mList.mRenderer.AddColumn(160, KRUIRendererColumnListBox::ColumnAlignRight);
        mWindow.AddFocusableWidget(&mList);
        static constexpr uint32_t kCaptions[kButtons] = {23, 24, 25};
        mMenu.AddButtonColumn(mButtons, kCaptions,
                              mLayout.Box(467, 299, 620, 325) + QLGeoVector2D(0.0f, 2 * kButtonStep), mWindow,
                              mFonts);
        mButtons[kLoadButton].mbEnabled = false;
        mButtons[kDeleteButton].mbEnabled = false;
        FillRows();
        QLThreadedInput::SetCursor(110, true);
        CopyCursorIntoUi(mUi);
        QLThreadedInput::CleanUpInputs();
    }

    ~LoadMenuScreen() {
        for (int i = 0; i < mList.mlistValues.Count(); ++i) mList.mlistValues[i]->DestroySummary();
        mUi.mulBackgroundSurface = 0;
        if (mMenu.mpDrawManager != nullptr && mBackground != 0) mMenu.mpDrawManager->DeleteSurface(mBackground);
    }

    LoadMenuScreen(const LoadMenuScreen&) = delete;
    LoadMenuScreen& operator=(const LoadMenuScreen&) = delete;

    bool Run() {
        mMenu.RunScreenLoop(KRMenuScreenLoadMenu, mUi, mMouse, mKeyboard, mFinished,
                            {.onReport =
                                 [this](const QLUIEvent& event) {
                                     OnReport(event);
                                     return !mFinished;
                                 },
                             .overlay = [this] { DrawSummary(); }});
        return mResult;
    }

private:
    // Each episode start reached, then its quick save and own saves.
    void FillRows() {
        uint32_t episode = 0;
        for (KRSaveGame* start : mProfile.GetDefaultSaveGames()) {
            AddRow(start->mwstrTitle, start, 0);
            for (KRDynamicSaveGame* save : mProfile.GetDynamicSaveGames(episode))
                AddRow(save->mwstrTitle + L"|" + save->GetTimeWideString(), save, kRowIndented);
            ++episode;
        }
    }

    void AddRow(const std::wstring& text, KRSaveGame* entry, uint32_t flags) {
        mList.mlistTexts.InsertLast(text);
        mList.mlistValues.InsertLast(entry);
        mList.mlistFlags.InsertLast(flags);
    }

    KRSaveGame* EntryAt(uint32_t row) const {
        return row < mList.RowCount() ? mList.mlistValues[static_cast<int>(row)] : nullptr;
    }

    bool IsFrom(const void* source, ButtonIndex button) const {
        return source == static_cast<const QLWidget*>(&mButtons[button]);
    }

    void OnReport(const QLUIEvent& event) {
        const bool fromList = event.mpSource == static_cast<const QLWidget*>(&mList);
        switch (event.mulMessage) {
            case QLUIMsgHighlight:
                if (fromList) mpHighlighted = EntryAt(event.mulValue);
                break;
            case QLUIMsgSelect:
                if (!fromList) break;
                mpSelected = EntryAt(event.mulValue);
                mButtons[kLoadButton].mbEnabled = mpSelected != nullptr;
                mButtons[kDeleteButton].mbEnabled = mpSelected != nullptr && mpSelected->IsDeletable();
                break;
            case QLUIMsgClick:
                if (fromList || IsFrom(event.mpSource, kLoadButton)) Load();
                else if (IsFrom(event.mpSource, kDeleteButton)) Delete();
                else if (IsFrom(event.mpSource, kBackButton)) mFinished = true;
                break;
            default: break;
        }
    }

    void Load() {
        const KRSaveGame* entry = EntryAt(mList.muwSelected);
        if (entry == nullptr) return;
        QLThreadedInput::SetMouseEnabled(false);
        mMenu.muwRequestedLevel = static_cast<uint16_t>(entry->mulLevel & 0xFFFF);
        mMenu.mstringSaveGameFile = entry->GetFileName();
        mMenu.muwRequest = KRMenuRequestLoadGame;
        mResult = true;
        mFinished = true;
    }

    // Only the player's own saves go, after a yes: file, list and archive.
    void Delete() {
        KRSaveGame* entry = EntryAt(mList.muwSelected);
        if (entry == nullptr || !entry->IsDeletable()) return;
        const uint16_t answer = mMenu.DisplayConfirmationBox(mMenu.Label(kAskDelete), ConfirmationBoxStyleYesNo, &mUi,
                                                             QLGeoPoint2D(0.0f, 0.0f), nullptr);
        mMenu.ResumeScreenAfterSubScreen(mUi);
        if (answer != 0) return;
        entry->DestroySummary();
        if (mpHighlighted == entry) mpHighlighted = nullptr;
        mList.DeleteItem(entry);
        mProfile.RemoveCustomSaveGame(static_cast<KRCustomSaveGame*>(entry));
        KRPlayerProfileManager::mInstance.Save();
        mButtons[kLoadButton].mbEnabled = false;
        mButtons[kDeleteButton].mbEnabled = false;
        mpSelected = nullptr;
    }

    // The chosen entry's summary, else the one under the pointer's.
    void DrawSummary() {
        QLDrawManager* draw = mMenu.mpDrawManager;
        if (draw == nullptr) return;
        const QLGeoBoundingBox2D box = mLayout.Box(465, 12, 625, 132);
        draw->Blit(mBackground, &box, 0, &box, 0);
        KRSaveGame* shown = mpSelected != nullptr ? mpSelected : mpHighlighted;
        if (shown == nullptr) return;
        if (!shown->mbSummaryCreated) shown->CreateSummary(mFonts.Renderer(kEntries));
        shown->RenderSummary(0, box);
    }

    KRMenu& mMenu;
    KRPlayerProfile& mProfile;
    const ScreenLayout mLayout;
    const ScreenFonts mFonts;
    QLUI mUi;
    KRFrameWnd mWindow{KRFrameWnd::GroupOrientationVertical};
    QLInputMouseState mMouse{};
    QLInputKeyboardState mKeyboard{};
    unsigned mBackground = 0;
    std::array<TextButton, kButtons> mButtons;
    LoadList mList;
    KRSaveGame* mpSelected = nullptr;
    KRSaveGame* mpHighlighted = nullptr;
    bool mFinished = false;
    bool mResult = false;
};

bool KRMenu::DisplayLoadMenu() {
    KRPlayerProfile* profile = KRPlayerProfileManager::mInstance.GetActiveProfile();
    if (profile == nullptr) return false;
    LoadMenuScreen screen(*this, *profile);
    return screen.Run();
}
