// The confirmation box: a modal yes/no question over whatever screen is up.
#include <memory>
#include <string>

#include "game/menus/KRFrameWnd.h"
#include "game/menus/KRMenu.h"
#include "game/menus/KRWidgetMenuTextButton.h"
#include "engine/QLDrawManager.h"
#include "engine/QLResourceManager.h"
#include "ui/fonts/QLFontRenderer.h"
#include "ui/input/QLInputKeyboardState.h"
#include "ui/input/QLInputMouseState.h"
#include "ui/input/QLThreadedInput.h"
#include "ui/widgets/QLUI.h"
#include "ui/widgets/QLUIMsg.h"
#include "ui/widgets/QLUIRendererText.h"

namespace {

constexpr uint32_t kConfirmationBoxPicture = 259;

}  // namespace

// The box's two screen copies: `under` keeps the screen to put back,
// `shown` is the screen with the box drawn over it.
class KRMenu::ConfirmationBox {
public:
    ConfirmationBox(const KRMenu& menu, QLDrawManager& draw)
        : mMenu(menu),
          mDraw(draw),
          mWidth(draw.musScreenWidth),
          mHeight(draw.musScreenHeight),
          mUnder(draw.CreateSurface(mWidth, mHeight, 16)) {
        mDraw.Blit(0, nullptr, mUnder, nullptr, 0);
        mShown = mDraw.CreateSurface(mWidth, mHeight, 16);
        mDraw.Blit(mUnder, nullptr, mShown, nullptr, 0);
    }

    // Draws the box's picture centred on `centre`, or a little above the
    // screen's centre when it is (0, 0); returns the box.
    QLGeoBoundingBox2D DrawPicture(const QLGeoPoint2D& centre) const {
        QLResourceManager* resources = mMenu.mpResourceManager;
        uint32_t picture = 0;
        float pictureWidth = 0.0f, pictureHeight = 0.0f;
        if (resources == nullptr || !resources->GetSurfaceForResource(kConfirmationBoxPicture, 0u, picture))
            picture = 0;
        if (picture != 0) {
            pictureWidth = mDraw.GetWidth(picture);
            pictureHeight = mDraw.GetHeight(picture);
        }
        QLGeoBoundingBox2D box(0.0f, 0.0f, pictureWidth, pictureHeight);
        if (centre.x != 0.0f || centre.y != 0.0f)
            mMenu.CenterBoxOnPoint(box, centre);
        else
            mMenu.CenterBoxOnPoint(
                box, QLGeoPoint2D(static_cast<float>(mWidth / 2), static_cast<float>(mHeight / 2) - 25.0f));
        if (picture != 0) mDraw.Blit(picture, nullptr, mShown, &box, 0);
        return box;
    }

    void DrawText(const ScreenFonts& fonts, const std::wstring& text, const QLGeoBoundingBox2D& box) const {
        QLFontRenderer* entries = fonts.Renderer(0);
        if (entries == nullptr) return;
        const QLGeoBoundingBox2D textBox =
            QLGeoBoundingBox2D(0.0f, 0.0f, 248.0f, 81.0f) + QLGeoVector2D(131.0f, 15.0f) + QLGeoVector2D(box.GetMin());
        entries->Render_b(text, mShown, textBox, QLFontRenderer::AlignCenter, 0);
    }

    static void AddButtons(KRFrameWnd& window, TextButton (&buttons)[2], const std::wstring (&captions)[2],
                           const ScreenFonts& fonts, QLResourceManager* resources) {
        const float columns[2] = {127.0f, 293.0f};
        for (int i = 0; i < 2; ++i) {
            buttons[i].Create(captions[i], QLGeoBoundingBox2D(columns[i], 121.0f, columns[i] + 87.0f, 121.0f + 28.0f),
                              static_cast<uint32_t>(i), QLUIRenderer::kNoResource, resources);
            fonts.SetButtonFonts(buttons[i].mRenderer);
            window.AddGroupableWidget(&buttons[i]);
        }
    }

    void Show() const { ShowWhole(mShown); }
    uint32_t ShownSurface() const { return mShown; }

    // 0 or 1 by the button clicked; a quit request answers 1.
    uint16_t WaitForChoice(QLUI& ui, QLInputMouseState& mouse, QLInputKeyboardState& keyboard,
                           TextButton (&buttons)[2]) const {
        uint16_t result = 1;
        bool chosen = false;
        mMenu.RunScreenLoop(KRMenuScreenConfirmation, ui, mouse, keyboard, chosen, {[&](const QLUIEvent& event) {
                                if (event.mulMessage != QLUIMsgClick) return true;
                                for (uint16_t i = 0; i < 2; ++i) {
                                    if (event.mpSource != static_cast<QLWidget*>(&buttons[i])) continue;
                                    result = i;
                                    chosen = true;
                                }
                                return !chosen;
                            }});
        return result;
    }

    void PutScreenBack() const {
        ShowWhole(mUnder);
        mDraw.DeleteSurface(mUnder);
        mDraw.DeleteSurface(mShown);
        if (mMenu.mpResourceManager != nullptr) mMenu.mpResourceManager->DismissResource(kConfirmationBoxPicture);
    }

private:
    // In both buffers.
    void ShowWhole(uint32_t surface) const {
        mDraw.Blit(surface, nullptr, 0, nullptr, 0);
        mDraw.Flip();
        mDraw.Blit(surface, nullptr, 0, nullptr, 0);
    }

    const KRMenu& mMenu;
    QLDrawManager& mDraw;
    const uint16_t mWidth;
    const uint16_t mHeight;
    const uint32_t mUnder;
    uint32_t mShown = 0;
};

uint16_t KRMenu::DisplayConfirmationBox(const std::wstring& text, ConfirmationBoxStyle style, QLUI* callerUi,
                                        const QLGeoPoint2D& centre, QLInputKeyboardState* keyboard) const {
    if (mpDrawManager == nullptr) return 1;
    const std::wstring captions[2] = {Label(style == ConfirmationBoxStyleYesNo ? 125 : 121),
                                      Label(style == ConfirmationBoxStyleYesNo ? 126 : 123)};

    ConfirmationBox box(*this, *mpDrawManager);
    const QLGeoBoundingBox2D area = box.DrawPicture(centre);
    const ScreenFonts fonts({{kEntriesFont, 0}});
    box.DrawText(fonts, text, area);

    KRFrameWnd window(KRFrameWnd::GroupOrientationHorizontal);
    window.Create(L"Main Window", area, 0, 0, mpResourceManager);
    TextButton buttons[2];
    ConfirmationBox::AddButtons(window, buttons, captions, fonts, mpResourceManager);

    box.Show();
    if (mpThreadedInput != nullptr) mpThreadedInput->ClearBackgroundStack();

    std::unique_ptr<QLInputKeyboardState> ownKeyboard;
    if (keyboard == nullptr) {
        ownKeyboard = std::make_unique<QLInputKeyboardState>();
        keyboard = ownKeyboard.get();
    }
    *keyboard = QLInputKeyboardState{};
    QLInputMouseState mouse;
    QLUI ui;
    ui.AttachToDisplay(0);
    ui.mulBackgroundSurface = box.ShownSurface();
    ui.InputLoop(mouse, *keyboard, true);
    ui.AddWindow(&window);
    BeginScreenInput(ui);
    const bool mouseEnabled = QLThreadedInput::mbMouseEnabled;
    const bool instantRefresh = QLThreadedInput::mbInstantRefresh;
    QLThreadedInput::SetMouseEnabled(true);
    QLThreadedInput::SetInstantRefreshMode(false);

    // Closing the window answers the safe choice, the second button.
    const uint16_t result = box.WaitForChoice(ui, mouse, *keyboard, buttons);

    ui.RemoveWindow(nullptr);
    box.PutScreenBack();
    QLThreadedInput::SetMouseEnabled(mouseEnabled);
    QLThreadedInput::SetInstantRefreshMode(instantRefresh);
    QLThreadedInput::CleanUpInputs();
    if (mpThreadedInput != nullptr) mpThreadedInput->ClearBackgroundStack();
    if (callerUi != nullptr) CopyCursorIntoUi(*callerUi);
    return result;
}
