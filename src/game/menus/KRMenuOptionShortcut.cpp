// The shortcut options: the 31 game actions with their keys, the two
// preset key sets and the player's own set. OK stores the keys shown as
// the bindings in use, and an edited set also as the player's own.
#include <array>
#include <string>

#include "engine/QLDrawManager.h"
#include "engine/QLResourceManager.h"
#include "game/commands/KRKeyConfig.h"
#include "game/menus/KRFrameWnd.h"
#include "game/menus/KRMenu.h"
#include "game/menus/KRWidgetKeyConfigListBox.h"
#include "game/menus/KRWidgetMenuTextButton.h"
#include "game/session/KRPlayerProfile.h"
#include "ui/fonts/QLFontRenderer.h"
#include "ui/input/QLInputKeyboardState.h"
#include "ui/input/QLInputMouseState.h"
#include "ui/widgets/QLUI.h"
#include "ui/widgets/QLUIMsg.h"
#include "ui/widgets/QLUIRendererText.h"

namespace {

constexpr uint32_t kShortcutBackground = 244;
constexpr uint32_t kListLook = 247;
constexpr uint32_t kMenuTable = 202;
constexpr uint32_t kFirstActionName = 26;

enum ShortcutButton { kOk = 0, kPresetOne = 1, kPresetTwo = 2, kOwnSet = 3, kCancel = 4, kShortcutButtons = 5 };
enum FontIndex { kList0 = 0, kList1 = 1, kList2 = 2, kEntries = 3 };

// The label naming where the keys shown came from; 0 for an edited set.
uint32_t PresetLabel(uint16_t preset) {
    // The numbers returned are the captions the constructor gives the set buttons, so the label
    // repeats the words of a button. They do not follow the button order: preset 1 gives 18, the
    // caption of kOwnSet, 2 gives 16, that of kPresetOne, and 3 gives 17, that of kPresetTwo.
    switch (preset) {
        case 1: return 18;
        case 2: return 16;
        case 3: return 17;
        default: return 0;
    }
}

}  // namespace

// Works on mKeys, a copy of the bindings in use, and writes to the profile on OK alone. The list
// holds the address of mKeys, so a set is changed by overwriting mKeys in place and telling the
// list to reflect it.
class KRMenu::ShortcutOptionsScreen {
public:
    ShortcutOptionsScreen(KRMenu& menu, const ScreenFonts& fonts, KRPlayerProfile& profile)
        : mMenu(menu),
          mDraw(*menu.mpDrawManager),
          mFonts(fonts),
          mProfile(profile),
          mLayout(&profile),
          mKeys(profile.mKeyConfig),
          mList(menu.mpResourceManager, kMenuTable, kFirstActionName) {
        mLabelBox = mLayout.Box(460, 12, 630, 400);
        mMenu.OpenScreenWindow(mUi, mWindow, mLayout.resolution, mMouse, mKeyboard);
        mBackground = mMenu.CreateBackgroundFromPanPicture(kShortcutBackground);
        // What lies under the label, to draw a changed label on.
        const QLGeoVector2D size = mLabelBox.GetMax() - mLabelBox.GetMin();
        mLabelSize = QLGeoBoundingBox2D(0.0f, 0.0f, size.x, size.y);
        // The copy holds just the patch under the label, so mLabelSize is mLabelBox moved to 0,0.
        // In the coordinates given to Box that is 170 by 388.
        mLabelCopy = mDraw.CreateSurface(static_cast<uint16_t>(size.x), static_cast<uint16_t>(size.y), 16);
        mDraw.Blit(mBackground, &mLabelBox, mLabelCopy, &mLabelSize, 0);
        mMenu.ShowScreenBackground(mUi, mBackground);
        // The five captions follow the order of ShortcutButton; IsFrom relies on it when it
        // indexes mButtons.
        mMenu.AddTextButtons(mButtons, {15, 16, 17, 18, 19}, mLayout.Box(467, 299, 620, 325), mWindow, mFonts);
        mList.Create(L"Key bindings", mLayout.Box(25, 12, 449, 468), 0, kListLook);
        mList.mpResourceManager = mMenu.mpResourceManager;
        mList.mRenderer.SetFont(mFonts.Renderer(kList2), mFonts.Renderer(kList0), mFonts.Renderer(kList1));
        mWindow.AddFocusableWidget(&mList);
        mList.SetKeyConfig(&mKeys);
        mMenu.BeginScreenInput(mUi);
        mUi.Restore();
    }

    ~ShortcutOptionsScreen() {
        mUi.RemoveWindow(nullptr);
        // Cleared before the surfaces go, as mUi outlives this body and would otherwise hold the
        // number of a deleted one.
        mUi.mulBackgroundSurface = 0;
        mDraw.DeleteSurface(mLabelCopy);
        mDraw.DeleteSurface(mBackground);
    }

    ShortcutOptionsScreen(const ShortcutOptionsScreen&) = delete;
    ShortcutOptionsScreen& operator=(const ShortcutOptionsScreen&) = delete;

    void Run() {
        mMenu.RunScreenLoop(KRMenuScreenOptionShortcut, mUi, mMouse, mKeyboard, mFinished,
                            {.onReport =
                                 [this](const QLUIEvent& event) {
                                     // An ended edit makes the set an edited one: preset 0 has no
                                     // label, so the next DrawLabel restores the patch and stops
                                     // there.
                                     if (event.mulMessage == QLUIMsgEditEnd)
                                         mKeys.muwPreset = 0;
                                     else if (event.mulMessage == QLUIMsgClick)
                                         OnClick(event.mpSource);
                                     return !mFinished;
                                 },
                             .beforeFrame = [this] { DrawLabel(); }});
    }

private:
    // On the screen, every frame: the label of the keys' origin, gone once
    // a key is bound.
    void DrawLabel() {
        // The patch is restored even when no label follows, or the old words would stay on the
        // screen and a new label would be drawn over them.
        mDraw.Blit(mLabelCopy, &mLabelSize, 0, &mLabelBox, 0);
        const uint32_t label = PresetLabel(mKeys.muwPreset);
        if (label == 0) return;
        if (QLFontRenderer* entries = mFonts.Renderer(kEntries))
            entries->Render_b(mMenu.Label(label), 0, mLabelBox, QLFontRenderer::AlignCenter, 0);
    }

    bool IsFrom(const void* source, ShortcutButton button) const {
        // The source arrives as an untyped pointer to a QLWidget, so the button is cast to that
        // base before the addresses are compared.
        return source == static_cast<const QLWidget*>(&mButtons[button]);
    }

    // A set chosen whole replaces the edits: OK then stores it as it is.
    void Show(const KRKeyConfig& keys) {
        mKeys = keys;
        mList.ReflectKeyConfig();
        // With the flag clear, OK leaves the player's own set as it was and changes the bindings
        // in use alone.
        mList.mbModified = false;
    }

    void OnClick(const void* source) {
        if (IsFrom(source, kOk)) {
            if (mList.mbModified) {
                // Numbered before both copies are taken, so that the own set and the bindings in
                // use agree. A key edited on preset 2 leaves 0 here; it is stored as 1, and the
                // screen next opens with label 18.
                mKeys.muwPreset = 1;
                mProfile.mKeyConfigSecond = mKeys;
            }
            mProfile.mKeyConfig = mKeys;
            mFinished = true;
        } else if (IsFrom(source, kPresetOne) || IsFrom(source, kPresetTwo)) {
            KRKeyConfig preset = mKeys;
            preset.SetToPreset(IsFrom(source, kPresetOne) ? 0 : 1);
            Show(preset);
        } else if (IsFrom(source, kOwnSet)) {
            KRKeyConfig own = mProfile.mKeyConfigSecond;
            // Whatever number was stored with the own set, it is shown under label 18.
            own.muwPreset = 1;
            Show(own);
        } else if (IsFrom(source, kCancel)) {
            // The edits lived in mKeys, so leaving without a copy back discards them.
            mFinished = true;
        }
    }

    KRMenu& mMenu;
    QLDrawManager& mDraw;
    const ScreenFonts& mFonts;
    KRPlayerProfile& mProfile;
    const ScreenLayout mLayout;
    KRKeyConfig mKeys;
    QLGeoBoundingBox2D mLabelBox;
    QLGeoBoundingBox2D mLabelSize;
    // Torn down backwards: the widgets before the window and the UI.
    QLUI mUi;
    QLInputMouseState mMouse{};
    QLInputKeyboardState mKeyboard{};
    KRFrameWnd mWindow{KRFrameWnd::GroupOrientationVertical};
    std::array<TextButton, kShortcutButtons> mButtons;
    KRWidgetKeyConfigListBox mList;
    uint32_t mBackground = 0;
    uint32_t mLabelCopy = 0;
    bool mFinished = false;
};

void KRMenu::DisplayOptionShortcut() {
    KRPlayerProfile* profile = FindActiveProfile();
    // The screen's constructor dereferences the draw manager and binds the profile by reference,
    // so neither may be null past this point.
    if (mpDrawManager == nullptr || profile == nullptr) return;
    // The order must match FontIndex. The screen keeps a reference to these fonts, so they are
    // declared before it and destroyed after it.
    const ScreenFonts fonts({{kListFonts[0], QLFontRenderer::kNoAlpha},
                             {kListFonts[1], QLFontRenderer::kNoAlpha},
                             {kListFonts[2], QLFontRenderer::kNoAlpha},
                             {kEntriesFont, 0}});
    ShortcutOptionsScreen screen(*this, fonts, *profile);
    screen.Run();
}
