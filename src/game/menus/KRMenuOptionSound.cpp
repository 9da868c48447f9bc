// The sound options: four volume levels and the amount of speaking of the
// active profile, each a pseudo slider of ten positions. The screen only
// edits the profile; the sound system takes the new levels when it is
// next resumed.
#include <algorithm>
#include <array>
#include <string>

#include "engine/QLDrawManager.h"
#include "engine/QLResourceManager.h"
#include "game/menus/KRFrameWnd.h"
#include "game/menus/KRMenu.h"
#include "game/menus/KRWidgetMenuTextButton.h"
#include "game/menus/KRWidgetPseudoSlider.h"
#include "game/menus/KRWidgetRadioButtonEx.h"
#include "game/session/KRPlayerProfile.h"
#include "game/sound/KRSoundConfig.h"
#include "ui/fonts/QLFontRenderer.h"
#include "ui/input/QLInputKeyboardState.h"
#include "ui/input/QLInputMouseState.h"
#include "ui/widgets/QLUI.h"
#include "ui/widgets/QLUIMsg.h"
#include "ui/widgets/QLUIRendererShadow.h"
#include "ui/widgets/QLUIRendererText.h"
#include "ui/widgets/QLWidgetLabel.h"

namespace {

constexpr uint32_t kSoundBackground = 243;
constexpr uint32_t kSliderButtons = 261;
constexpr uint32_t kSoundTitle = 111;
constexpr uint32_t kPositions = 10;
constexpr uint16_t kTopLevel = kPositions - 1;
constexpr int kRows = 5;

}  // namespace

class KRMenu::SoundOptionsScreen {
public:
    using Slider = KRWidgetPseudoSlider<KRWidgetRadioButtonEx<QLUIRendererShadow>>;
    using Label = QLWidgetLabel<QLUIRendererText>;

    SoundOptionsScreen(KRMenu& menu, const ScreenFonts& fonts, KRPlayerProfile& profile)
        : mMenu(menu), mFonts(fonts), mProfile(profile), mLayout(&profile), mConfig(profile.mSoundConfig) {
        mMenu.OpenScreenWindow(mUi, mWindow, mLayout.resolution, mMouse, mKeys);
        mBackground = mMenu.CreateBackgroundFromPanPicture(kSoundBackground);
        // Drawn into the background, so that every restore keeps it.
        DrawOptionsTitle(mFonts.Renderer(1), mMenu.Label(kSoundTitle), mBackground, mLayout.offset);
        mMenu.ShowScreenBackground(mUi, mBackground);
        mMenu.AddTextButtons(mButtons, {122, 123}, mLayout.Box(467, 404, 620, 430), mWindow, mFonts);
        AddRows();
        ShowConfig();
        mMenu.BeginScreenInput(mUi);
        mUi.Restore();
    }

    ~SoundOptionsScreen() {
        mUi.RemoveWindow(nullptr);
        mUi.mulBackgroundSurface = 0;
        if (mMenu.mpDrawManager != nullptr && mBackground != 0) mMenu.mpDrawManager->DeleteSurface(mBackground);
        if (mMenu.mpResourceManager != nullptr) mMenu.mpResourceManager->DismissResource(kSliderButtons);
    }

    SoundOptionsScreen(const SoundOptionsScreen&) = delete;
    SoundOptionsScreen& operator=(const SoundOptionsScreen&) = delete;

    bool Run() {
        mMenu.RunScreenLoop(KRMenuScreenOptionSound, mUi, mMouse, mKeys, mFinished,
                            {.onReport = [this](const QLUIEvent& event) {
                                 if (event.mulMessage == QLUIMsgClick) OnClick(event.mpSource);
                                 return !mFinished;
                             }});
        return mResult;
    }

private:
    // Each row: its name above the middle, the minimum and maximum words
    // above the ends, the slider below.
    void AddRows() {
        QLFontRenderer* entries = mFonts.Renderer(0);
        const auto label = [&](Label& widget, const std::wstring& text, QLGeoPoint2D at, uint32_t alignment) {
            widget.Create(text, QLGeoBoundingBox2D(at, at), 0, QLUIRenderer::kNoResource, mMenu.mpResourceManager);
            widget.mRenderer.SetFont(entries, entries, entries, entries);
            widget.mRenderer.mulAlignment = alignment;
            mWindow.AddWidget(&widget);
        };
        const std::wstring least = mMenu.Label(132), most = mMenu.Label(133);
        for (int k = 0; k < kRows; ++k) {
            QLGeoPoint2D corner(20.0f, 270.0f + 45.5f * static_cast<float>(k));
            corner += mLayout.offset;
            mSliders[k].Create(L"Slider", QLGeoBoundingBox2D(corner, corner), 0, kSliderButtons,
                               mMenu.mpResourceManager, kPositions);
            mWindow.AddWidget(&mSliders[k]);
            Row& row = mRows[k];
            label(row.name, mMenu.Label(127 + static_cast<uint32_t>(k)), corner + QLGeoVector2D(208, -26),
                  QLFontRenderer::AlignCenter);
            label(row.least, least, corner + QLGeoVector2D(0, -26), QLFontRenderer::AlignLeft);
            label(row.most, most, corner + QLGeoVector2D(416, -26), QLFontRenderer::AlignRight);
        }
    }

    // Rows 0-3 edit the effects, dialogue, music and speech levels, row 4
    // the amount of speaking. A damaged profile's level past the top shows
    // at the top, so that OK never stores a level without a position.
    void ShowConfig() {
        uint16_t speech = 0, effects = 0, dialogue = 0, music = 0;
        mConfig.GetVolume(speech, effects, dialogue, music);
        const uint16_t levels[kRows] = {effects, dialogue, music, speech, mConfig.GetAmountOfSpeaking()};
        for (int k = 0; k < kRows; ++k) mSliders[k].SelectPosition(std::min(levels[k], kTopLevel));
    }

    uint16_t Level(int row) const { return static_cast<uint16_t>(mSliders[row].SelectedPosition()); }

    void OnClick(const void* source) {
        if (source == static_cast<const QLWidget*>(&mButtons[0])) {
            mConfig.SetVolume(Level(3), Level(0), Level(1), Level(2));
            mConfig.SetAmountOfSpeaking(Level(4));
            mProfile.mSoundConfig = mConfig;
        } else if (source != static_cast<const QLWidget*>(&mButtons[1])) {
            return;
        }
        mResult = true;
        mFinished = true;
    }

    struct Row {
        Label name, least, most;
    };

    KRMenu& mMenu;
    const ScreenFonts& mFonts;
    KRPlayerProfile& mProfile;
    const ScreenLayout mLayout;
    KRSoundConfig mConfig;
    // Torn down backwards: the widgets before the window and the UI.
    QLUI mUi;
    QLInputMouseState mMouse{};
    QLInputKeyboardState mKeys{};
    KRFrameWnd mWindow{KRFrameWnd::GroupOrientationVertical};
    std::array<TextButton, 2> mButtons;
    std::array<Slider, kRows> mSliders;
    std::array<Row, kRows> mRows;
    unsigned mBackground = 0;
    bool mFinished = false;
    bool mResult = false;
};

bool KRMenu::DisplayOptionSound() {
    KRPlayerProfile* profile = FindActiveProfile();
    if (mpDrawManager == nullptr || profile == nullptr) return false;
    const ScreenFonts fonts({{kEntriesFont, 0}, {kTitleFont, 0}});
    SoundOptionsScreen screen(*this, fonts, *profile);
    return screen.Run();
}
