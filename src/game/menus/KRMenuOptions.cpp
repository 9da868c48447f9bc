// The options hub (graphics, sound, shortcuts, save and back) and the
// graphics screen: the screen aspect and the four display flags of the
// active profile.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/QLDrawManager.h"
#include "engine/QLError.h"
#include "engine/QLResourceManager.h"
#include "game/menus/KRFrameWnd.h"
#include "game/menus/KRMenu.h"
#include "game/menus/KRWidgetMenuTextButton.h"
#include "game/menus/KRWidgetRadioButton.h"
#include "game/menus/KRWidgetToggleButton.h"
#include "game/session/KRPlayerProfile.h"
#include "game/session/KRPlayerProfileManager.h"
#include "ui/fonts/QLFont.h"
#include "ui/fonts/QLFontRenderer.h"
#include "ui/input/QLInputKeyboardState.h"
#include "ui/input/QLInputMouseState.h"
#include "ui/input/QLKeyCodes.h"
#include "ui/input/QLThreadedInput.h"
#include "ui/widgets/QLUI.h"
#include "ui/widgets/QLUIMsg.h"
#include "ui/widgets/QLUIRendererText.h"
#include "ui/widgets/QLWidgetLabel.h"
#include "platform/zarsdlfw.h"

namespace {

constexpr const char* kSource = "game/menus/KRMenuOptions";
constexpr uint32_t kHubBackground = 215;
constexpr uint32_t kGraphicsBackground = 243;
constexpr uint32_t kCheckBoxes = 216;
// The captions of the check plaques start this far in from their left end.
constexpr float kPlaqueTextIndent = 10.0f;
constexpr uint32_t kSliderButtons = 261;
constexpr uint32_t kHubTitle = 108;
constexpr uint32_t kGraphicsTitle = 112;
// The aspect rows' heading, in the player's language; a string table
// without it heads them in English.
constexpr uint32_t kAspectHeading = 210;
constexpr const wchar_t* kAspectHeadingText = L"SCREEN ASPECT RATIO";

// Indexes mButtons of the hub and follows the order of the captions 5 to 8 given to
// AddTextButtons.
enum HubButton { kGraphics = 0, kSound = 1, kShortcuts = 2, kBack = 3, kHubButtons = 4 };

// The three screen aspects, by resolution height.
struct Aspect {
    const wchar_t* label;
    float width;
    float height;
};
// The width is 1024 throughout, so the height alone tells the aspects apart, and ShowConfig
// compares nothing else. The rows pair by index with the radio buttons and their y positions in
// AddSettings.
constexpr std::array<Aspect, 3> kAspects = {{{L"16:9", 1024, 576}, {L"16:10", 1024, 640}, {L"4:3", 1024, 768}}};

}  // namespace

// ---------------------------------------------------------------- shared steps

void KRMenu::AddTextButtons(std::span<TextButton> buttons, std::initializer_list<uint32_t> strings,
                            QLGeoBoundingBox2D first, KRFrameWnd& window, const ScreenFonts& fonts) const {
    // Buttons and strings are paired in order. With fewer strings than buttons the rest get label
    // 0, and surplus strings are ignored. The window is given the buttons' addresses, so the
    // caller must keep them in place for as long as the window uses them.
    const uint32_t* string = strings.begin();
    for (TextButton& button : buttons) {
        const uint32_t id = string != strings.end() ? *string++ : 0;
        button.Create(Label(id), first, 0, QLUIRenderer::kNoResource, mpResourceManager);
        fonts.SetButtonFonts(button.mRenderer);
        window.AddGroupableWidget(&button);
        // The box was passed by value, so stepping it down for the next button leaves the caller's
        // box alone.
        first += QLGeoVector2D(0.0f, kButtonStep);
    }
}

void KRMenu::DrawOptionsTitle(QLFontRenderer* font, const std::wstring& text, unsigned surface,
                              const QLGeoVector2D& offset) {
    if (font == nullptr) return;
    // Centres the text by hand in a column 416 wide that starts at x 20. A title 200 wide starts
    // at 20 + 216 / 2 = 128. One of 500 gives 20 - 42 = -22, so a title too wide sticks out evenly
    // on both sides. The layout's offset is added afterwards.
    const int width = static_cast<int>(font->GetWidth(text));
    QLGeoPoint2D at(static_cast<float>(20 + (416 - width) / 2), 10.0f);
    at += offset;
    font->Render(text, surface, at);
}

// ---------------------------------------------------------------- hub

class KRMenu::OptionHubScreen {
public:
    // The layout is worked out once, from the profile as it stands now. A hub therefore fits just
    // the resolution it was built for, and a change of resolution calls for a new hub rather than
    // an update of this one.
    OptionHubScreen(KRMenu& menu, const ScreenFonts& fonts, const KRPlayerProfile& profile)
        : mMenu(menu), mFonts(fonts), mLayout(&profile) {
        mMenu.OpenScreenWindow(mUi, mWindow, mLayout.resolution, mMouse, mKeys);
        mBackground = mMenu.CreateBackgroundFromPanPicture(kHubBackground);
        // Drawn into the background surface before it is shown, so the title is part of the
        // picture and needs no widget of its own.
        if (QLFontRenderer* title = mFonts.Renderer(1))
            title->Render_b(mMenu.Label(kHubTitle), mBackground, mLayout.Box(70, 10, 400, 400),
                            QLFontRenderer::AlignCenter, 0);
        mMenu.ShowScreenBackground(mUi, mBackground);
        mMenu.AddTextButtons(mButtons, {5, 6, 7, 8}, mLayout.Box(467, 334, 620, 360), mWindow, mFonts);
        mButtons[kBack].muwShortcutKey = kKeyReturn;
        mMenu.BeginScreenInput(mUi);
        mUi.Restore();
    }

    ~OptionHubScreen() {
        mUi.RemoveWindow(nullptr);
        // mUi is destroyed after this body, so it must let go of the surface number before the
        // surface is deleted.
        mUi.mulBackgroundSurface = 0;
        if (mMenu.mpDrawManager != nullptr && mBackground != 0) mMenu.mpDrawManager->DeleteSurface(mBackground);
    }

    OptionHubScreen(const OptionHubScreen&) = delete;
    OptionHubScreen& operator=(const OptionHubScreen&) = delete;

    void Run() {
        mMenu.RunScreenLoop(KRMenuScreenOptions, mUi, mMouse, mKeys, mFinished,
                            {.onReport = [this](const QLUIEvent& event) {
                                 // True lets the drain go on to the next report, so other messages
                                 // pass by without effect.
                                 if (event.mulMessage != QLUIMsgClick) return true;
                                 // After a sub-screen the rest of the drain is stale.
                                 return OnClick(event.mpSource) && !mFinished;
                             }});
    }

    // The graphics screen changed the screen: build the hub again.
    bool Rebuild() const { return mbRebuild; }

private:
    bool IsFrom(const void* source, HubButton button) const {
        // The buttons are all created with the same id, 0, so the address is what tells them
        // apart.
        return source == static_cast<const QLWidget*>(&mButtons[button]);
    }

    // False when a sub-screen ran.
    bool OnClick(const void* source) {
        if (IsFrom(source, kGraphics)) {
            // True ends this hub, and DisplayOptionMenu builds another for the resolution now in
            // the profile. False keeps this hub, whose layout still fits, and it only has to take
            // the screen and the input back.
            if (mMenu.DisplayOptionGraphics()) {
                mbRebuild = true;
                mFinished = true;
            } else {
                mMenu.ResumeScreenAfterSubScreen(mUi);
            }
            return false;
        }
        if (IsFrom(source, kSound) || IsFrom(source, kShortcuts)) {
            if (IsFrom(source, kSound))
                mMenu.DisplayOptionSound();
            else
                mMenu.DisplayOptionShortcut();
            // These two screens leave the resolution alone, so the hub can carry on with its
            // present layout whatever the player chose there.
            mMenu.ResumeScreenAfterSubScreen(mUi);
            return false;
        }
        if (IsFrom(source, kBack)) {
            // The sub-screens change the profile in memory; this is where the hub has it saved. A
            // loop that ends in another way, such as for a rebuild, does not come through here,
            // and after a rebuild the next hub's Back button does the saving.
            KRPlayerProfileManager::mInstance.Save();
            mFinished = true;
        }
        return true;
    }

    KRMenu& mMenu;
    const ScreenFonts& mFonts;
    const ScreenLayout mLayout;
    // Torn down backwards: the buttons before the window and the UI.
    QLUI mUi;
    QLInputMouseState mMouse{};
    QLInputKeyboardState mKeys{};
    KRFrameWnd mWindow{KRFrameWnd::GroupOrientationVertical};
    std::array<TextButton, kHubButtons> mButtons;
    unsigned mBackground = 0;
    bool mFinished = false;
    bool mbRebuild = false;
};

bool KRMenu::DisplayOptionMenu() {
    if (mpDrawManager == nullptr) return false;
    // Fonts: the button looks, entries_1, the title.
    const ScreenFonts fonts({{kEntriesFont, 0}, {kTitleFont, 0}});
    // Becomes true once a hub has asked to be rebuilt, and stays so. If the first hub asks for it
    // and the player then leaves the second with Back, the result is true although the last pass
    // asked for nothing.
    bool result = false;
    for (;;) {
        // Looked up again on each pass, since the hub built below takes its layout from the
        // profile and the graphics screen may have changed the resolution in it.
        KRPlayerProfile* profile = FindActiveProfile();
        if (profile == nullptr) {
            QLError(false, kSource, __LINE__, "The options need an active player profile");
            return result;
        }
        OptionHubScreen hub(*this, fonts, *profile);
        hub.Run();
        // When the program is quitting no new hub is built, even if one was asked for. The old hub
        // is destroyed at the end of the pass, before the next one opens its window.
        if (!hub.Rebuild() || zarsdlfw_quit) break;
        result = true;
    }
    return result;
}

// ---------------------------------------------------------------- graphics

class KRMenu::GraphicsOptionsScreen {
public:
    using Label = QLWidgetLabel<QLUIRendererText>;
    using Radio = KRWidgetRadioButton<QLUIRendererText>;
    using Toggle = KRWidgetToggleButton<QLUIRendererText>;
    // Pairs the toggles with the captions 145 to 148, with their y positions and with the four
    // flags in ShowConfig and OnClick. A change of order has to be made in all of these.
    enum ToggleIndex { kToggleA = 0, kToggleB = 1, kToggleC = 2, kToggleD = 3, kToggles = 4 };

    // The player edits mConfig and the widgets; the profile keeps its old values until OnClick
    // copies mConfig back.
    GraphicsOptionsScreen(KRMenu& menu, const ScreenFonts& fonts, KRPlayerProfile& profile)
        : mMenu(menu), mFonts(fonts), mProfile(profile), mLayout(&profile), mConfig(profile.mGraphicConfig) {
        mMenu.OpenScreenWindow(mUi, mWindow, mLayout.resolution, mMouse, mKeys);
        mBackground = mMenu.CreateBackgroundFromPanPicture(kGraphicsBackground);
        DrawOptionsTitle(mFonts.Renderer(1), mMenu.Label(kGraphicsTitle), mBackground, mLayout.offset);
        mMenu.ShowScreenBackground(mUi, mBackground);
        mMenu.AddTextButtons(mButtons, {122, 123}, mLayout.Box(467, 404, 620, 430), mWindow, mFonts);
        mButtons[0].muwShortcutKey = kKeyReturn;
        mButtons[1].muwShortcutKey = kKeyEscape;
        // The widgets must be created before ShowConfig, which sets the look each of them
        // currently has to match the profile's flags.
        AddSettings();
        ShowConfig();
        mMenu.BeginScreenInput(mUi);
        mUi.Restore();
    }

    ~GraphicsOptionsScreen() {
        mUi.RemoveWindow(nullptr);
        mUi.mulBackgroundSurface = 0;
        if (mMenu.mpResourceManager != nullptr) {
            mMenu.mpResourceManager->DismissResource(kCheckBoxes);
            mMenu.mpResourceManager->DismissResource(kSliderButtons);
        }
        if (mMenu.mpDrawManager != nullptr && mBackground != 0) mMenu.mpDrawManager->DeleteSurface(mBackground);
    }

    GraphicsOptionsScreen(const GraphicsOptionsScreen&) = delete;
    GraphicsOptionsScreen& operator=(const GraphicsOptionsScreen&) = delete;

    bool Run() {
        mMenu.RunScreenLoop(KRMenuScreenOptionGraphics, mUi, mMouse, mKeys, mFinished,
                            {.onReport = [this](const QLUIEvent& event) {
                                 if (event.mulMessage == QLUIMsgClick) OnClick(event.mpSource);
                                 return !mFinished;
                             }});
        return mResult;
    }

private:
    // The column of settings at x 20, every look in entries_1.
    void AddSettings() {
        QLFontRenderer* entries = mFonts.Renderer(0);
        const auto place = [&](auto& widget, const std::wstring& text, float y, uint32_t resource) {
            // The box is a bare point that gives the corner. The height used below is therefore
            // read from the widget after Create, not from this box.
            QLGeoBoundingBox2D box = mLayout.Box(20, y, 20, y);
            widget.Create(text, box, 0, resource, mMenu.mpResourceManager);
            widget.mRenderer.SetFont(entries, entries, entries, entries);
            widget.mRenderer.mulAlignment = QLFontRenderer::AlignLeft;
            // The caption sits inside the plaque, level with its box.
            const float height = widget.mboxWidget.GetMax().y - widget.mboxWidget.GetMin().y;
            // Without a font the line counts as high as the plaque, which makes the vertical
            // margin below 0.
            const float line = entries != nullptr && entries->GetFont() != nullptr
                                   ? static_cast<float>(entries->GetFont()->GetHeight())
                                   : height;
            // Half of the spare height goes above the caption, rounded down to a whole pixel: a
            // plaque 30 high with a line of 17 gives 6.5, so 6. A line taller than the plaque
            // would give a negative margin and is held at 0.
            widget.mRenderer.mvectorTextMargin =
                QLGeoVector2D(kPlaqueTextIndent, std::max(0.0f, std::floor((height - line) / 2.0f)));
        };
        const float aspectY[3] = {125, 160, 195};
        for (size_t i = 0; i < mAspects.size(); ++i) place(mAspects[i], kAspects[i].label, aspectY[i], kCheckBoxes);
        // Links the three into a ring, 0 to 2, 2 to 1 and 1 to 0, so that every aspect button can
        // be reached from any other. The ring must be closed again if a fourth aspect is added, as
        // the 3 and the step of 2 are fixed here.
        for (size_t i = 0; i < mAspects.size(); ++i) mAspects[i].mpNextRadio = &mAspects[(i + 2) % 3];
        const float toggleY[kToggles] = {293, 335, 377, 419};
        for (size_t i = 0; i < mToggles.size(); ++i)
            place(mToggles[i], mMenu.Label(145 + static_cast<uint32_t>(i)), toggleY[i], kCheckBoxes);
        // The headings take the first aspect button's size at their corner.
        const QLGeoBoundingBox2D& first = mAspects[0].mboxWidget;
        // Read after the aspect buttons have been placed, as their size is not known before.
        const QLGeoVector2D size = first.GetMax() - first.GetMin();
        const auto heading = [&](Label& label, const std::wstring& text, float y) {
            QLGeoBoundingBox2D box = mLayout.Box(20, y, 20 + size.x, y + size.y);
            label.Create(text, box, 0, QLUIRenderer::kNoResource, mMenu.mpResourceManager);
            label.mRenderer.SetFont(entries, entries, entries, entries);
            label.mRenderer.mulAlignment = QLFontRenderer::AlignCenter;
        };
        const std::wstring aspect = mMenu.Label(kAspectHeading);
        heading(mAspectHeading, aspect.empty() ? std::wstring(kAspectHeadingText) : aspect, 90);
        heading(mFlagsHeading, mMenu.Label(150), 254.5f);
        mWindow.AddWidget(&mAspectHeading);
        for (Radio& radio : mAspects) mWindow.AddWidget(&radio);
        mWindow.AddWidget(&mFlagsHeading);
        for (Toggle& toggle : mToggles) mWindow.AddWidget(&toggle);
    }

    // A toggle or radio button shows `on`, keeping its hover or rest look.
    template <class W>
    static void SetOn(W& widget, bool on) {
        // The First states are the looks when off and the Second ones those when on. A widget in
        // some other state keeps it and changes its flag alone. At most one of the two tests in a
        // branch applies, since neither produces the state the other looks for.
        widget.mbOn = on;
        if (on) {
            if (widget.mulState == QLWidgetStateSelectedFirst) widget.mulState = QLWidgetStateSelectedSecond;
            if (widget.mulState == QLWidgetStateFocusedFirst) widget.mulState = QLWidgetStateFocusedSecond;
            return;
        }
        if (widget.mulState == QLWidgetStateSelectedSecond) widget.mulState = QLWidgetStateSelectedFirst;
        if (widget.mulState == QLWidgetStateFocusedSecond) widget.mulState = QLWidgetStateFocusedFirst;
        // Turning a widget off also clears the value its next event would carry; turning it on
        // leaves that value as it is.
        widget.mUIEvent.mulValue = 0;
    }

    void ShowConfig() {
        // An exact comparison works here because the heights are whole numbers that a float holds
        // exactly. A profile with a height outside the table, such as 600, shows no aspect as
        // chosen.
        for (size_t i = 0; i < mAspects.size(); ++i)
            SetOn(mAspects[i], mConfig.mvectorResolution.y == kAspects[i].height);
        // Toggle A shows the plain view cones: on while their flag is clear.
        SetOn(mToggles[kToggleA], !mConfig.mbViewConeOption);
        SetOn(mToggles[kToggleB], mConfig.mbAlphaKeyingOption);
        SetOn(mToggles[kToggleC], mConfig.mbTitbitOption);
        SetOn(mToggles[kToggleD], mConfig.mbEffectsOption);
    }

    void OnClick(const void* source) {
        if (source == static_cast<const QLWidget*>(&mButtons[0])) {
            // Inverted, to mirror ShowConfig: a clear flag turns the toggle on, and a toggle still
            // on stores a clear flag again.
            mConfig.mbViewConeOption = !mToggles[kToggleA].mbOn;
            mConfig.mbAlphaKeyingOption = mToggles[kToggleB].mbOn;
            mConfig.mbTitbitOption = mToggles[kToggleC].mbOn;
            mConfig.mbEffectsOption = mToggles[kToggleD].mbOn;
            // If no aspect is on, mConfig keeps the resolution it was copied with, so OK does not
            // force an unlisted size into one of the three.
            for (size_t i = 0; i < mAspects.size(); ++i)
                if (mAspects[i].mbOn)
                    mConfig.SetScreenResolution(QLGeoVector2D(kAspects[i].width, kAspects[i].height));
            // A reference into the profile, not a copy. The comparison has to come before the
            // profile is overwritten, or both sides would be the new resolution and no change
            // would ever be found. Going from 1024 by 576 to 1024 by 768 differs in y and gives
            // true.
            const QLGeoVector2D& before = mProfile.mGraphicConfig.mvectorResolution;
            mResult = mConfig.mvectorResolution.x != before.x || mConfig.mvectorResolution.y != before.y;
            mProfile.mGraphicConfig = mConfig;
            mFinished = true;
        } else if (source == static_cast<const QLWidget*>(&mButtons[1])) {
            mResult = true;
            mFinished = true;
        }
    }

    KRMenu& mMenu;
    const ScreenFonts& mFonts;
    KRPlayerProfile& mProfile;
    const ScreenLayout mLayout;
    // The working copy; it starts with the profile's settings, so whatever this screen does not
    // edit is stored back unchanged.
    KRGraphicConfig mConfig;
    // Torn down backwards: the widgets before the window and the UI.
    QLUI mUi;
    QLInputMouseState mMouse{};
    QLInputKeyboardState mKeys{};
    KRFrameWnd mWindow{KRFrameWnd::GroupOrientationVertical};
    // Index 0 is the button that stores the settings, with caption 122 and the Return key; index 1
    // has caption 123 and the Escape key.
    std::array<TextButton, 2> mButtons;
    Label mAspectHeading;
    Label mFlagsHeading;
    std::array<Radio, 3> mAspects;
    std::array<Toggle, kToggles> mToggles;
    unsigned mBackground = 0;
    bool mFinished = false;
    bool mResult = false;
};

bool KRMenu::DisplayOptionGraphics() {
    KRPlayerProfile* profile = FindActiveProfile();
    if (mpDrawManager == nullptr || profile == nullptr) return false;
    bool result = false;
    {
        // The block destroys the screen and then its fonts before the resolution is switched, so
        // the window and the background made for the old size are gone by then.
        const ScreenFonts fonts({{kEntriesFont, 0}, {kTitleFont, 0}});
        GraphicsOptionsScreen screen(*this, fonts, *profile);
        result = screen.Run();
    }
    if (result) {
        // The same size switches nothing.
        const QLGeoVector2D& resolution = profile->mGraphicConfig.mvectorResolution;
        // The size comes from the profile, not from the destroyed screen. The three aspects, at
        // most 1024 by 768, fit the 16 bits of the casts.
        mpDrawManager->SwitchScreen(static_cast<uint16_t>(resolution.x), static_cast<uint16_t>(resolution.y));
        // The mouse is confined to the same area as the screen, from 0,0 to the resolution; the
        // two calls belong together whenever the size changes.
        QLThreadedInput::SetClippingBox(QLGeoBoundingBox2D(0.0f, 0.0f, resolution.x, resolution.y));
    }
    return result;
}
