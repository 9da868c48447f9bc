// The confirmation box, a modal yes/no question over whatever screen is up,
// and the message box, a modal notice with one button.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "game/menus/KRFrameWnd.h"
#include "game/menus/KRMenu.h"
#include "game/menus/KRTextCut.h"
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

// Shows modal boxes over the current screen and reports which button was clicked. The confirmation
// and message entries only pick captions, picture and columns; DisplayModalBox does the work for
// both. It paints the box into a copy of the screen, runs a QLUI of its own until a click or a
// quit, then puts the untouched copy back. The mouse and refresh settings it changes are shared by
// all screens, so it restores them before returning. FitMessage shortens names beforehand so that
// a text fits the box.
constexpr uint32_t kConfirmationBoxPicture = 259;
// The message box's picture: the confirmation box's panel with one button
// plate in the middle.
constexpr uint32_t kMessageBoxPicture = 262;
// The button columns from the box's left edge.
constexpr float kConfirmationColumns[2] = {127.0f, 293.0f};
// A button is 87 wide, so this one spans 211 to 298, centred within a pixel of the text area's
// middle at 255.
constexpr float kMessageColumn[1] = {211.0f};
// "OK".
constexpr uint32_t kMessageButtonLabel = 121;
// The text's area within the box, from its top-left corner.
const QLGeoBoundingBox2D kTextArea(131.0f, 15.0f, 131.0f + 248.0f, 15.0f + 81.0f);

}  // namespace

// The box's two screen copies: `under` keeps the screen to put back,
// `shown` is the screen with the box drawn over it.
class KRMenu::ConfirmationBox {
public:
    // Surface 0 is the screen, so this must run before anything of the box is drawn. mUnder's
    // initialiser uses mWidth and mHeight, which therefore have to stay declared ahead of it.
    ConfirmationBox(const KRMenu& menu, QLDrawManager& draw, uint32_t picture)
        : mMenu(menu),
          mDraw(draw),
          mPicture(picture),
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
        if (resources == nullptr || !resources->GetSurfaceForResource(mPicture, 0u, picture))
            picture = 0;
        if (picture != 0) {
            pictureWidth = mDraw.GetWidth(picture);
            pictureHeight = mDraw.GetHeight(picture);
        }
        // Without a picture the box has no size but still gets a position, so the text and buttons
        // are placed from that point. On an 800 by 600 screen the default centre is (400, 275).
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
        // kTextArea is relative to the box, so it moves by the box's top-left corner: a box at
        // (200, 150) puts the text between (331, 165) and (579, 246).
        entries->Render_b(text, mShown, kTextArea + QLGeoVector2D(box.GetMin()), QLFontRenderer::AlignCenter, 0);
    }

    // Needs a caption and a column for each button, as nothing checks the lengths. The buttons
    // must not move in memory afterwards, because WaitForChoice recognises them by address.
    static void AddButtons(KRFrameWnd& window, std::span<TextButton> buttons, std::span<const std::wstring> captions,
                           std::span<const float> columns, const ScreenFonts& fonts, QLResourceManager* resources) {
        for (size_t i = 0; i < buttons.size(); ++i) {
            buttons[i].Create(captions[i], QLGeoBoundingBox2D(columns[i], 121.0f, columns[i] + 87.0f, 121.0f + 28.0f),
                              static_cast<uint32_t>(i), QLUIRenderer::kNoResource, resources);
            fonts.SetButtonFonts(buttons[i].mRenderer);
            window.AddGroupableWidget(&buttons[i]);
        }
    }

    void Show() const { ShowWhole(mShown); }
    uint32_t ShownSurface() const { return mShown; }

    // The index of the button clicked; a quit request answers the last.
    uint16_t WaitForChoice(QLUI& ui, QLInputMouseState& mouse, QLInputKeyboardState& keyboard,
                           std::span<TextButton> buttons) const {
        const auto count = static_cast<uint16_t>(buttons.size());
        // Preset to the last button, so a loop that ends without a click still gives an answer.
        // The span must not be empty, or count - 1 would wrap to 65535.
        uint16_t result = static_cast<uint16_t>(count - 1);
        bool chosen = false;
        mMenu.RunScreenLoop(KRMenuScreenConfirmation, ui, mouse, keyboard, chosen, {[&](const QLUIEvent& event) {
                                if (event.mulMessage != QLUIMsgClick) return true;
                                for (uint16_t i = 0; i < count; ++i) {
                                    if (event.mpSource != static_cast<QLWidget*>(&buttons[i])) continue;
                                    result = i;
                                    chosen = true;
                                }
                                return !chosen;
                            }});
        return result;
    }

    // Call it once, when the choice is made: no destructor frees the two surfaces. The old screen
    // is shown first because that copies from mUnder.
    void PutScreenBack() const {
        ShowWhole(mUnder);
        mDraw.DeleteSurface(mUnder);
        mDraw.DeleteSurface(mShown);
        if (mMenu.mpResourceManager != nullptr) mMenu.mpResourceManager->DismissResource(mPicture);
    }

private:
    // In both buffers.
    void ShowWhole(uint32_t surface) const {
        // Drawn, flipped and drawn again, so that a later flip does not bring back a buffer with
        // the previous picture.
        mDraw.Blit(surface, nullptr, 0, nullptr, 0);
        mDraw.Flip();
        mDraw.Blit(surface, nullptr, 0, nullptr, 0);
    }

    const KRMenu& mMenu;
    QLDrawManager& mDraw;
    const uint32_t mPicture;
    const uint16_t mWidth;
    const uint16_t mHeight;
    const uint32_t mUnder;
    uint32_t mShown = 0;
};

// Answers 0 for the left button and 1 for the right one. A quit or a missing draw manager also
// gives 1, so callers should act only on 0.
uint16_t KRMenu::DisplayConfirmationBox(const std::wstring& text, ConfirmationBoxStyle style, QLUI* callerUi,
                                        const QLGeoPoint2D& centre, QLInputKeyboardState* keyboard) const {
    const std::wstring captions[2] = {Label(style == ConfirmationBoxStyleYesNo ? 125 : 121),
                                      Label(style == ConfirmationBoxStyleYesNo ? 126 : 123)};
    return DisplayModalBox(kConfirmationBoxPicture, text, captions, kConfirmationColumns, callerUi, centre, keyboard);
}

// With a single button the answer is always 0 and is dropped. The centre (0, 0) asks DrawPicture
// for its default place.
void KRMenu::DisplayMessageBox(const std::wstring& text, QLUI* callerUi) const {
    const std::wstring captions[1] = {Label(kMessageButtonLabel)};
    DisplayModalBox(kMessageBoxPicture, text, captions, kMessageColumn, callerUi, QLGeoPoint2D(0.0f, 0.0f), nullptr);
}

// mwstrShownMessage holds the text just while the box is up, as DisplayMessageBox returns only
// after the box has gone.
void KRMenu::DisplayMessage(const std::wstring& text) {
    mwstrShownMessage = text;
    DisplayMessageBox(text, nullptr);
    mwstrShownMessage.clear();
}

// Composes the text, measures it against the box's text area and cuts one name a little more each
// round until it fits. Without a renderer the full text comes back; when no name has letters left,
// the text is returned even if it is still too long.
std::wstring KRMenu::FitMessage(const Composer& compose, const std::vector<std::wstring>& names) const {
    const ScreenFonts fonts({{kEntriesFont, 0}});
    const QLFontRenderer* entries = fonts.Renderer(0);
    std::vector<std::wstring> shown = names;
    std::vector<size_t> kept;
    for (const std::wstring& name : names) kept.push_back(name.size());
    std::wstring text = compose(shown);
    while (entries != nullptr && !entries->Holds_b(text, kTextArea, 0)) {
        // The widest name that has letters left.
        size_t i = names.size();
        // The strict comparison keeps the first of equally wide names: with widths 120, 200 and
        // 200 the second is cut, and next round the third is the widest.
        for (size_t k = 0; k < names.size(); ++k)
            if (kept[k] > 0 && (i == names.size() || entries->GetWidth(shown[k]) > entries->GetWidth(shown[i]))) i = k;
        if (i == names.size()) break;
        // The cut is made from the full name and not from the shortened one, so cuts do not pile
        // up. The loop relies on the count getting smaller each time.
        kept[i] = KRTextCut::ShorterCut(names[i], kept[i]);
        shown[i] = KRTextCut::Shown(names[i], kept[i]);
        text = compose(shown);
    }
    return text;
}

uint16_t KRMenu::DisplayModalBox(uint32_t picture, const std::wstring& text, std::span<const std::wstring> captions,
                                 std::span<const float> columns, QLUI* callerUi, const QLGeoPoint2D& centre,
                                 QLInputKeyboardState* keyboard) const {
    // The same answer as a quit: 1 for two captions, 0 for one.
    if (mpDrawManager == nullptr) return static_cast<uint16_t>(captions.size() - 1);

    ConfirmationBox box(*this, *mpDrawManager, picture);
    const QLGeoBoundingBox2D area = box.DrawPicture(centre);
    const ScreenFonts fonts({{kEntriesFont, 0}});
    box.DrawText(fonts, text, area);

    KRFrameWnd window(KRFrameWnd::GroupOrientationHorizontal);
    window.Create(L"Main Window", area, 0, 0, mpResourceManager);
    // Sized once, before the window is given the buttons' addresses; growing it later would move
    // them.
    std::vector<TextButton> buttons(captions.size());
    ConfirmationBox::AddButtons(window, buttons, captions, columns, fonts, mpResourceManager);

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
    // Read before the two calls below overwrite them, so the caller's screen gets its own settings
    // back.
    const bool mouseEnabled = QLThreadedInput::mbMouseEnabled;
    const bool instantRefresh = QLThreadedInput::mbInstantRefresh;
    QLThreadedInput::SetMouseEnabled(true);
    QLThreadedInput::SetInstantRefreshMode(false);

    // Closing the window answers the safe choice, the last button.
    const uint16_t result = box.WaitForChoice(ui, mouse, *keyboard, buttons);

    ui.RemoveWindow(nullptr);
    box.PutScreenBack();
    QLThreadedInput::SetMouseEnabled(mouseEnabled);
    QLThreadedInput::SetInstantRefreshMode(instantRefresh);
    QLThreadedInput::CleanUpInputs();
    if (mpThreadedInput != nullptr) mpThreadedInput->ClearBackgroundStack();
    // The box ran on its own QLUI, so the caller's still has the cursor from before the box
    // opened.
    if (callerUi != nullptr) CopyCursorIntoUi(*callerUi);
    return result;
}
