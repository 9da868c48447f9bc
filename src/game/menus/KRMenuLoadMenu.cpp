// The load screen: every episode reached with its saves beneath it, the
// summary of the entry under the pointer or chosen, loading by a request
// for the caller, and deleting the player's own saves.
#include <cstdint>
#include <string>

#include "game/menus/KRMenu.h"
#include "game/menus/KRMenuSaveListScreen.h"
#include "game/session/KRDynamicSaveGame.h"
#include "game/session/KRPlayerProfile.h"
#include "game/session/KRPlayerProfileManager.h"
#include "game/session/KRSaveGame.h"
#include "ui/fonts/QLFontRenderer.h"
#include "ui/input/QLThreadedInput.h"
#include "ui/widgets/QLUIMsg.h"

namespace {

// A save's row is indented under its episode's start.
constexpr uint32_t kRowIndented = 0x1000;
// Strings 23 to 25 of table 202: load, delete, back.
constexpr uint32_t kCaptions[3] = {23, 24, 25};
// The summaries' font, after the list's.
constexpr size_t kEntries = 3;

}  // namespace

class KRMenu::LoadMenuScreen : public KRMenu::SaveListScreen {
public:
    LoadMenuScreen(KRMenu& menu, KRPlayerProfile& profile, KRReadReason why)
        : SaveListScreen(menu, profile, KRMenuScreenLoadMenu,
                         {{kListFonts[2], QLFontRenderer::kNoAlpha},
                          {kListFonts[1], QLFontRenderer::kNoAlpha},
                          {kListFonts[0], QLFontRenderer::kNoAlpha},
                          {kEntriesFont, 0}}),
          mWhy(why) {
        AddList(230, 160, true);
        AddButtons(kCaptions);
        FillRows();
        FinishSetUp();
    }

private:
    // Each episode start reached, then its quick save and own saves.
    void FillRows() {
        uint32_t episode = 0;
        for (KRSaveGame* start : mProfile.GetDefaultSaveGames()) {
            AddRow(start->mwstrTitle, start, 0);
            for (KRDynamicSaveGame* save : mProfile.GetDynamicSaveGames(episode)) AddSaveRow(save, kRowIndented);
            ++episode;
        }
    }

    void OnReport(const QLUIEvent& event) override {
        const bool fromList = IsFromList(event.mpSource);
        switch (event.mulMessage) {
            case QLUIMsgHighlight:
                if (fromList) mpHighlighted = EntryAt(event.mulValue);
                break;
            case QLUIMsgSelect:
                if (!fromList) break;
                mpSelected = EntryAt(event.mulValue);
                // A damaged save can only be deleted.
                mButtons[kActionButton].mbEnabled = mpSelected != nullptr && !mpSelected->IsDamaged();
                mButtons[kDeleteButton].mbEnabled = mpSelected != nullptr && mpSelected->IsDeletable();
                break;
            case QLUIMsgClick:
                if ((fromList && ListClickActs()) || IsFrom(event.mpSource, kActionButton)) Load();
                else if (IsFrom(event.mpSource, kDeleteButton)) DeleteSelected();
                else if (IsFrom(event.mpSource, kBackButton)) mFinished = true;
                break;
            default: break;
        }
    }

    // Only deleted from now on, as when the list found it damaged.
    void FoundDamaged(KRSaveGame* save) override {
        if (save == mpSelected) mButtons[kActionButton].mbEnabled = false;
    }

    void Load() {
        const KRSaveGame* entry = EntryAt(mList.muwSelected);
        if (entry == nullptr || entry->IsDamaged()) return;
        QLThreadedInput::SetMouseEnabled(false);
        mMenu.muwRequestedLevel = static_cast<uint16_t>(entry->mulLevel & 0xFFFF);
        mMenu.mstringSaveGameFile = entry->GetFileName();
        mMenu.muwRequest = KRMenuRequestLoadGame;
        mMenu.mLoadReason = mWhy;
        mResult = true;
        mFinished = true;
    }

    void DrawOverlay() override { DrawSummary(mFonts.Renderer(kEntries)); }

    const KRReadReason mWhy;
};

bool KRMenu::DisplayLoadMenu(KRReadReason why) {
    KRPlayerProfile* profile = KRPlayerProfileManager::mInstance.GetActiveProfile();
    if (profile == nullptr) return false;
    LoadMenuScreen screen(*this, *profile, why);
    return screen.Run();
}
