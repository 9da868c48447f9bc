// The save screen: the current episode's own saves, a title field, the
// thumbnail of the selected save, of the one under the pointer or of the
// running game; saving, replacing and deleting.
#include <array>
#include <string>

#include "engine/QLDrawManager.h"
#include "engine/QLError.h"
#include "engine/QLPictureSixteen.h"
#include "engine/QLResourceManager.h"
#include "game/level/KREngine.h"
#include "game/menus/KRFrameWnd.h"
#include "game/menus/KRMenu.h"
#include "game/menus/KRUIRendererColumnListBox.h"
#include "game/menus/KRWidgetInputField.h"
#include "game/menus/KRWidgetListBox.h"
#include "game/menus/KRWidgetMenuTextButton.h"
#include "game/session/KRCustomSaveGame.h"
#include "game/session/KRPlayerProfile.h"
#include "game/session/KRPlayerProfileManager.h"
#include "ui/fonts/QLFontRenderer.h"
#include "ui/input/QLInputKeyboardState.h"
#include "ui/input/QLInputMouseState.h"
#include "ui/input/QLThreadedInput.h"
#include "ui/widgets/QLUI.h"
#include "ui/widgets/QLUIMsg.h"
#include "ui/widgets/QLUIRendererInputField.h"
#include "ui/widgets/QLUIRendererText.h"

namespace {

constexpr uint32_t kPanPicture = 248;
constexpr uint32_t kListLook = 247;
constexpr uint32_t kFieldLook = 201;
// Strings of table 202: 20 to 22 the buttons, 158 asks to delete, 159 to
// replace.
constexpr uint32_t kAskDelete = 158;
constexpr uint32_t kAskReplace = 159;

using SaveList = KRWidgetListBox<KRUIRendererColumnListBox, KRCustomSaveGame*>;
using TitleField = KRWidgetInputField<QLUIRendererInputField>;

enum ButtonIndex { kSaveButton = 0, kDeleteButton = 1, kBackButton = 2, kButtons = 3 };
enum FontIndex { kList2 = 0, kList1 = 1, kList0 = 2 };

}  // namespace

class KRMenu::SaveMenuScreen {
public:
    SaveMenuScreen(KRMenu& menu, KRPlayerProfile& profile, KRrawInput* rawInput)
        : mMenu(menu),
          mProfile(profile),
          mpRawInput(rawInput),
          mLayout(&profile),
          mFonts({{kListFonts[2], QLFontRenderer::kNoAlpha},
                  {kListFonts[1], QLFontRenderer::kNoAlpha},
                  {kListFonts[0], QLFontRenderer::kNoAlpha}}) {
        mMenu.OpenScreenWindow(mUi, mWindow, mLayout.resolution, mMouse, mKeyboard);
        mBackground = mMenu.CreateBackgroundFromPanPicture(kPanPicture);
        mMenu.ShowScreenBackground(mUi, mBackground);
        MakeThumbnail();
        AddTitleField();
        mList.Create(L"", mLayout.Box(20, 12, 449, 431), 0, kListLook);
        mList.mRenderer.SetFont(mFonts.Renderer(kList2), mFonts.Renderer(kList1), mFonts.Renderer(kList0));
        mList.mRenderer.AddColumn(240, KRUIRendererColumnListBox::ColumnAlignLeft);
        mList.mRenderer.AddColumn(165, KRUIRendererColumnListBox::ColumnAlignRight);
        mWindow.AddWidget(&mList);
        static constexpr uint32_t kCaptions[kButtons] = {20, 21, 22};
        mMenu.AddButtonColumn(mButtons, kCaptions,
                              mLayout.Box(467, 299, 620, 325) + QLGeoVector2D(0.0f, 2 * kButtonStep), mWindow,
                              mFonts);
        mButtons[kSaveButton].mbEnabled = false;
        mButtons[kDeleteButton].mbEnabled = false;
        if (const QLList<KRCustomSaveGame*>* saves = mProfile.GetCustomSaveGames(mProfile.mulCurrentLevel))
            for (KRCustomSaveGame* save : *saves) {
                mList.mlistTexts.InsertLast(save->mwstrTitle + L"|" + save->GetTimeWideString());
                mList.mlistValues.InsertLast(save);
                mList.mlistFlags.InsertLast(0);
            }
        QLThreadedInput::SetCursor(110, true);
        CopyCursorIntoUi(mUi);
        QLThreadedInput::CleanUpInputs();
    }

    ~SaveMenuScreen() {
        for (int i = 0; i < mList.mlistValues.Count(); ++i) mList.mlistValues[i]->DestroySummary();
        mUi.mulBackgroundSurface = 0;
        if (QLDrawManager* draw = mMenu.mpDrawManager) {
            if (mBackground != 0) draw->DeleteSurface(mBackground);
            if (mThumbnail != 0) draw->DeleteSurface(mThumbnail);
        }
    }

    SaveMenuScreen(const SaveMenuScreen&) = delete;
    SaveMenuScreen& operator=(const SaveMenuScreen&) = delete;

    bool Run() {
        mMenu.RunScreenLoop(KRMenuScreenSaveMenu, mUi, mMouse, mKeyboard, mFinished,
                            {.onReport =
                                 [this](const QLUIEvent& event) {
                                     OnReport(event);
                                     return !mFinished;
                                 },
                             .overlay = [this] { DrawSummary(); }});
        return mResult;
    }

private:
    // The running game's last snapshot, which the save will store.
    void MakeThumbnail() {
        QLDrawManager* draw = mMenu.mpDrawManager;
        KREngine* engine = KREngine::mpEngine;
        if (draw == nullptr || engine == nullptr) return;
        QLPictureSixteen& picture = engine->mpictureThumbnail;
        if (picture.GetWidth() == 0 || picture.GetHeight() == 0) return;
        mThumbnail = draw->CreateSurface(picture.GetWidth(), picture.GetHeight(), 16);
        if (mThumbnail != 0 && !picture.SaveToSurface(draw, mThumbnail)) {
            draw->DeleteSurface(mThumbnail);
            mThumbnail = 0;
        }
    }

    // Typing at once: the field starts in its editing state, empty.
    void AddTitleField() {
        const QLGeoBoundingBox2D corner = mLayout.Box(20, 445, 20, 445);
        mField.Create(L"", corner, 0, kFieldLook, mMenu.mpResourceManager);
        mField.mRenderer.mvectorCaretOffset = QLGeoVector2D(0, -3);
        mField.mText.mpFont = mFonts.Font(kList0);
        mField.mText.mpFontDisabled = mFonts.Font(kList0);
        mField.mRenderer.AttachToInputFieldText(&mField.mText);
        const QLGeoBoundingBox2D& box = mField.mboxWidget;
        const float w = box.GetMax().x - box.GetMin().x;
        const float h = box.GetMax().y - box.GetMin().y;
        mField.mRenderer.SetTextFieldBox(QLGeoBoundingBox2D(13, 0, w - 13, h));
        mField.mbEnabled = true;
        mField.mText.SetText(std::wstring());
        mField.mulState = TitleField::QLWidgetStateEditing;
        mField.mText.ShowCaret(true);
        mField.mText.SaveChanges();
        mWindow.AddWidget(&mField);
    }

    KRCustomSaveGame* SaveAt(uint32_t row) const {
        return row < mList.RowCount() ? mList.mlistValues[static_cast<int>(row)] : nullptr;
    }

    bool IsFrom(const void* source, ButtonIndex button) const {
        return source == static_cast<const QLWidget*>(&mButtons[button]);
    }

    void SetTitle(const std::wstring& title) {
        mField.mText.SetText(title);
        mField.Restore();
    }

    void OnReport(const QLUIEvent& event) {
        const void* source = event.mpSource;
        const bool fromList = source == static_cast<const QLWidget*>(&mList);
        const bool fromField = source == static_cast<const QLWidget*>(&mField);
        switch (event.mulMessage) {
            case QLUIMsgEditEnd:
            case QLUIMsgEditChange:
                if (fromField) mButtons[kSaveButton].mbEnabled = !mField.mText.GetText().empty();
                break;
            case QLUIMsgHighlight:
                if (fromList) mpHighlighted = SaveAt(event.mulValue);
                break;
            case QLUIMsgSelect:
                if (!fromList) break;
                mpSelected = SaveAt(event.mulValue);
                SetTitle(mpSelected != nullptr ? mpSelected->mwstrTitle : std::wstring());
                mButtons[kDeleteButton].mbEnabled = mpSelected != nullptr;
                mButtons[kSaveButton].mbEnabled = !mField.mText.GetText().empty();
                break;
            case QLUIMsgClick:
                if (fromList || fromField || IsFrom(source, kSaveButton)) Save();
                else if (IsFrom(source, kDeleteButton)) Delete();
                else if (IsFrom(source, kBackButton)) mFinished = true;
                break;
            default: break;
        }
    }

    // A selected save asks to be replaced. The new save is written first
    // and the old one removed only once the new one is there, so that a
    // failed write loses neither.
    void Save() {
        const std::wstring title = mField.mText.GetText();
        if (title.empty()) return;
        KRCustomSaveGame* replaced = SaveAt(mList.muwSelected);
        if (replaced != nullptr) {
            const uint16_t answer = mMenu.DisplayConfirmationBox(mMenu.Label(kAskReplace), ConfirmationBoxStyleYesNo,
                                                                 &mUi, QLGeoPoint2D(0.0f, 0.0f), &mKeyboard);
            mMenu.ResumeScreenAfterSubScreen(mUi);
            if (answer != 0) return;
        }
        KRCustomSaveGame* save = mProfile.AddCustomSaveGame(mProfile.mulCurrentLevel);
        mMenu.mwstringSaveTitle = title;
        mMenu.muwRequest = KRMenuRequestSaveTitle;
        KREngine* engine = KREngine::mpEngine;
        const bool written = engine != nullptr && engine->Serialize(save->GetFileName(), mpRawInput, true);
        if (mMenu.muwRequest == KRMenuRequestSaveTitle) mMenu.muwRequest = KRMenuRequestNone;
        if (!written) {
            QLError(false, kSource, __LINE__, "The game could not be saved as \"%s\"; no save was replaced",
                    save->GetFileName().c_str());
            mProfile.RemoveCustomSaveGame(save);
        } else if (replaced != nullptr) {
            replaced->DestroySummary();
            if (mpHighlighted == replaced) mpHighlighted = nullptr;
            mList.DeleteItem(replaced);
            mProfile.RemoveCustomSaveGame(replaced);
        }
        mpSelected = nullptr;
        KRPlayerProfileManager::mInstance.Save();
        if (written) save->ReflectFromSaveGameFile();
        mResult = written;
        mFinished = true;
    }

    void Delete() {
        KRCustomSaveGame* save = SaveAt(mList.muwSelected);
        if (save == nullptr) return;
        const uint16_t answer = mMenu.DisplayConfirmationBox(mMenu.Label(kAskDelete), ConfirmationBoxStyleYesNo, &mUi,
                                                             QLGeoPoint2D(0.0f, 0.0f), nullptr);
        mMenu.ResumeScreenAfterSubScreen(mUi);
        if (answer != 0) return;
        save->DestroySummary();
        if (mpHighlighted == save) mpHighlighted = nullptr;
        mProfile.RemoveCustomSaveGame(save);
        mList.DeleteItem(save);
        KRPlayerProfileManager::mInstance.Save();
        mButtons[kSaveButton].mbEnabled = false;
        mButtons[kDeleteButton].mbEnabled = false;
        SetTitle(std::wstring());
        mpSelected = nullptr;
    }

    // The selected save, else the one under the pointer, else the game
    // about to be saved.
    void DrawSummary() {
        QLDrawManager* draw = mMenu.mpDrawManager;
        if (draw == nullptr) return;
        const QLGeoBoundingBox2D box = mLayout.Box(465, 12, 625, 132);
        draw->Blit(mBackground, &box, 0, &box, 0);
        KRCustomSaveGame* shown = mpSelected != nullptr ? mpSelected : mpHighlighted;
        if (shown != nullptr) {
            if (!shown->mbSummaryCreated) shown->CreateSummary(nullptr);
            shown->RenderSummary(0, box);
        } else if (mThumbnail != 0) {
            draw->Blit(mThumbnail, nullptr, 0, &box, 0);
        }
    }

    KRMenu& mMenu;
    KRPlayerProfile& mProfile;
    KRrawInput* mpRawInput;
    const ScreenLayout mLayout;
    const ScreenFonts mFonts;
    QLUI mUi;
    KRFrameWnd mWindow{KRFrameWnd::GroupOrientationVertical};
    QLInputMouseState mMouse{};
    QLInputKeyboardState mKeyboard{};
    unsigned mBackground = 0;
    unsigned mThumbnail = 0;
    TitleField mField;
    SaveList mList;
    std::array<TextButton, kButtons> mButtons;
    KRCustomSaveGame* mpSelected = nullptr;
    KRCustomSaveGame* mpHighlighted = nullptr;
    bool mFinished = false;
    bool mResult = false;
};

bool KRMenu::DisplaySaveMenu(KRrawInput* rawInput) {
    KRPlayerProfile* profile = KRPlayerProfileManager::mInstance.GetActiveProfile();
    if (profile == nullptr) return false;
    SaveMenuScreen screen(*this, *profile, rawInput);
    return screen.Run();
}
