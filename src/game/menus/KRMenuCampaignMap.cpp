// The in-game menu's entry between levels: the campaign map with the
// current episode's marker, and the buttons to go on, start the campaign
// again or leave.
#include <array>
#include <string>

#include "game/menus/KRFrameWnd.h"
#include "game/menus/KRMenu.h"
#include "game/menus/KRWidgetMenuTextButton.h"
#include "game/session/KRCampaign.h"
#include "game/session/KRDynamicSaveGame.h"
#include "game/session/KRPlayerProfile.h"
#include "game/session/KRPlayerProfileManager.h"
#include "engine/QLDrawManager.h"
#include "engine/QLError.h"
#include "engine/QLResourceManager.h"
#include "ui/input/QLInputKeyboardState.h"
#include "ui/input/QLInputMouseState.h"
#include "ui/input/QLThreadedInput.h"
#include "ui/widgets/QLUI.h"
#include "ui/widgets/QLUIMsg.h"
#include "ui/widgets/QLUIRendererText.h"
#include "platform/zarsdlfw.h"

namespace {

constexpr const char* kSource = "game/menus/KRMenuCampaignMap";
constexpr uint32_t kMarkerPicture = 213;
constexpr uint16_t kMarkerKey = 31;
constexpr uint16_t kMarkerOpacity = 40;
constexpr const char* kMapFolder = "Data\\Interface\\Maps\\";

enum ButtonIndex { kResume = 0, kLoad = 1, kSave = 2, kOptions = 3, kRestart = 4, kQuit = 5, kButtons = 6 };

}  // namespace

class KRMenu::CampaignMapScreen {
public:
    CampaignMapScreen(KRMenu& menu, const ScreenFonts& fonts, KRPlayerProfile& profile)
        : mMenu(menu), mFonts(fonts), mProfile(profile), mLayout(&profile) {
        mMenu.OpenScreenWindow(mUi, mWindow, mLayout.resolution, mMouse, mKeyboard);
        AddButtons();
        LoadMap();
        SetButtonStates();
        mMenu.ShowScreenBackground(mUi, mBackground);
        mMenu.BeginScreenInput(mUi);
        QLThreadedInput::SetInstantRefreshMode(false);
        mUi.Restore();
    }

    ~CampaignMapScreen() {
        mUi.mulBackgroundSurface = 0;
        if (mMenu.mpDrawManager != nullptr && mBackground != 0) mMenu.mpDrawManager->DeleteSurface(mBackground);
        // The panel and the objective frame belong to the level's situations.
        if (mMenu.mpResourceManager != nullptr) mMenu.mpResourceManager->DismissResource(kMarkerPicture);
    }

    CampaignMapScreen(const CampaignMapScreen&) = delete;
    CampaignMapScreen& operator=(const CampaignMapScreen&) = delete;

    // The options changed the screen: show the map again.
    bool Rebuild() const { return mbRebuild; }

    // True to play (the menu's request fields say how); false to leave.
    bool Run() {
        mMenu.RunScreenLoop(KRMenuScreenCampaignMap, mUi, mMouse, mKeyboard, mFinished,
                            {.onReport =
                                 [this](const QLUIEvent& event) {
                                     if (event.mulMessage != QLUIMsgClick) return !mFinished;
                                     // After the options the rest of the drain is stale.
                                     const bool options = IsFrom(event.mpSource, kOptions);
                                     OnClick(event.mpSource);
                                     return !mFinished && !options;
                                 },
                             .overlay = [this] { DrawMarker(); }});
        return mResult;
    }

private:
    void AddButtons() {
        static constexpr uint32_t kCaptions[kButtons] = {115, 116, 117, 118, 119, 120};
        mMenu.AddButtonColumn(mButtons, kCaptions, mLayout.Box(467, 299, 620, 325) - QLGeoVector2D(0.0f, kButtonStep),
                              mWindow, mFonts);
    }

    // The current episode's map with its marker; (-1, -1) shows none.
    void LoadMap() {
        std::string mapName;
        QLGeoPoint2D marker(-1.0f, -1.0f);
        bool textAtBottom = false;
        KRCampaign* campaign = mMenu.mpCampaignManager;
        if (campaign == nullptr || !campaign->GetMenuMapInfo(mapName, marker, textAtBottom))
            QLError(false, kSource, __LINE__, "The campaign has no current episode to show on the map");
        mbMarkerShown = !(marker.x == -1.0f && marker.y == -1.0f);
        if (mbMarkerShown) marker += mLayout.offset;
        mBackground = MapBackground(mapName);
        QLGeoVector2D markerSize(0.0f, 0.0f);
        if (mMenu.mpResourceManager != nullptr) mMenu.mpResourceManager->GetDimension(kMarkerPicture, markerSize);
        mMarkerBox = QLGeoBoundingBox2D(0.0f, 0.0f, markerSize.x, markerSize.y) + QLGeoVector2D(marker.x, marker.y);
    }

    // The map picture comes from the campaign: a name that would leave the
    // data folder is refused and the map left empty.
    unsigned MapBackground(const std::string& mapName) const {
        const bool refused = !KRCampaign::IsDataName(mapName);
        if (!refused && !mapName.empty()) return mMenu.CreateBackgroundFromPanPicture(kMapFolder + mapName);
        if (refused)
            QLError(false, kSource, __LINE__,
                    "The campaign map picture '%s' leaves the data folder; the map is left empty", mapName.c_str());
        else
            QLError(false, kSource, __LINE__, "The current episode names no campaign map picture");
        if (mMenu.mpDrawManager == nullptr) return 0;
        return mMenu.mpDrawManager->CreateSurface(static_cast<uint16_t>(mLayout.resolution.x),
                                                  static_cast<uint16_t>(mLayout.resolution.y), 16);
    }

    // Go on from the current episode while the campaign has one there;
    // once the campaign has been finished it may also start again. A save
    // of an earlier episode loaded after the end makes that episode the
    // current one again, so the campaign goes on from it.
    void SetButtonStates() {
        mButtons[kSave].mbEnabled = false;
        const KRCampaign* campaign = mMenu.mpCampaignManager;
        const uint16_t episodes = campaign == nullptr ? 0 : static_cast<uint16_t>(campaign->mvectorEpisodes.size());
        if (mProfile.mulCurrentLevel < episodes) {
            SetCaption(mButtons[kResume], mMenu.Label(138));
        } else {
            SetCaption(mButtons[kResume], mMenu.Label(157));
            mButtons[kResume].mbEnabled = false;
        }
        mButtons[kRestart].mbEnabled = mProfile.mulLevelReached >= episodes;
    }

    // Blended over what the screen holds, every frame.
    void DrawMarker() const {
        QLResourceManager* resources = mMenu.mpResourceManager;
        uint32_t markerSurface = 0;
        if (mbMarkerShown && mMenu.mpDrawManager != nullptr && resources != nullptr &&
            resources->GetSurfaceForResource(kMarkerPicture, 0u, markerSurface) && markerSurface != 0)
            mMenu.mpDrawManager->BlitAlphaKeying(markerSurface, nullptr, 0, &mMarkerBox, kMarkerKey, kMarkerOpacity, 1);
    }

    bool IsFrom(const void* source, ButtonIndex button) const {
        return source == static_cast<const QLWidget*>(&mButtons[button]);
    }

    void OnClick(const void* source) {
        if (IsFrom(source, kResume)) {
            mFinished = true;
            mResult = true;
            // Go on from the newest save when it belongs to the current
            // level; otherwise the level starts afresh.
            const KRDynamicSaveGame* latest = mProfile.GetLatestDynamicSaveGame();
            if (latest != nullptr && latest->mulLevel == mProfile.mulCurrentLevel) {
                mMenu.muwRequestedLevel = static_cast<uint16_t>(latest->mulLevel);
                mMenu.mstringSaveGameFile = latest->GetFileName();
                mMenu.muwRequest = KRMenuRequestLoadGame;
                mMenu.mLoadReason = KRReadReason::kPlayEpisode;
            }
        } else if (IsFrom(source, kOptions)) {
            // A new screen size builds the map again at that size.
            if (mMenu.DisplayOptionMenu()) {
                mbRebuild = true;
                mFinished = true;
            } else {
                mMenu.ResumeScreenAfterSubScreen(mUi);
            }
        } else if (IsFrom(source, kQuit)) {
            mFinished = true;
            mResult = false;
        } else if (IsFrom(source, kLoad)) {
            const bool chosen = mMenu.DisplayLoadMenu(KRReadReason::kMapList);
            mMenu.CopyCursorIntoUi(mUi);
            QLThreadedInput::CleanUpInputs();
            if (mMenu.mpThreadedInput != nullptr) mMenu.mpThreadedInput->ClearBackgroundStack();
            if (chosen) {
                if (mMenu.mpDrawManager != nullptr) mMenu.mpDrawManager->Fill(0, nullptr, 0, 0);
                mFinished = true;
                mResult = true;
            } else {
                mUi.Restore();
            }
        } else if (IsFrom(source, kRestart)) {
            // The campaign is done: start it again from episode 0.
            mProfile.SetCurrentLevel(0);
            mMenu.muwRequestedLevel = static_cast<uint16_t>(mProfile.mulCurrentLevel);
            mMenu.mstringSaveGameFile.clear();
            mMenu.muwRequest = KRMenuRequestStartLevel;
            mFinished = true;
            mResult = true;
        }
    }

    KRMenu& mMenu;
    const ScreenFonts& mFonts;
    KRPlayerProfile& mProfile;
    const ScreenLayout mLayout;
    // Torn down backwards: the UI and the window before the buttons.
    std::array<TextButton, kButtons> mButtons;
    QLUI mUi;
    KRFrameWnd mWindow{KRFrameWnd::GroupOrientationVertical};
    QLInputMouseState mMouse{};
    QLInputKeyboardState mKeyboard{};
    unsigned mBackground = 0;
    bool mbMarkerShown = false;
    QLGeoBoundingBox2D mMarkerBox;
    bool mFinished = false;
    bool mResult = false;
    bool mbRebuild = false;
};

// The in-game menu; its entry code 0 is the campaign map shown between
// levels, the others serve a running level (KRMenuGameMenu.cpp).
bool KRMenu::DisplayGameMenu(KRInGameMenuCode code, KRrawInput* rawInput, bool showAllSentences) {
    in_game_menu = 1;
    bool result = false;
    if (code != KRInGameMenuCodeCampaignMap) {
        result = DisplayLevelMenu(code, rawInput, showAllSentences);
    } else {
        const ScreenFonts fonts({});
        // Without an active profile (reported) back to the main menu.
        if (KRPlayerProfile* profile = KRPlayerProfileManager::mInstance.GetActiveProfile()) {
            for (;;) {
                CampaignMapScreen map(*this, fonts, *profile);
                result = map.Run();
                if (!map.Rebuild() || zarsdlfw_quit) break;
            }
        }
    }
    in_game_menu = 0;
    return result;
}
