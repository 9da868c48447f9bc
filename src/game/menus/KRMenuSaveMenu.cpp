// The save screen: the current episode's own saves, a title field, the
// thumbnail of the selected save, of the one under the pointer or of the
// running game; saving, replacing and deleting.
#include <cstdint>
#include <string>

#include "engine/QLDrawManager.h"
#include "engine/QLError.h"
#include "engine/QLPictureSixteen.h"
#include "engine/QLResourceManager.h"
#include "game/level/KREngine.h"
#include "game/menus/KRMenu.h"
#include "game/menus/KRMenuSaveListScreen.h"
#include "game/menus/KRWidgetInputField.h"
#include "game/session/KRCustomSaveGame.h"
#include "game/session/KRPlayerProfile.h"
#include "game/session/KRPlayerProfileManager.h"
#include "ui/fonts/QLFontRenderer.h"
#include "ui/widgets/QLUIMsg.h"
#include "ui/widgets/QLUIRendererInputField.h"

namespace {

constexpr const char* kSource = "game/menus/KRMenuSaveMenu";
constexpr uint32_t kFieldLook = 201;
// Strings of table 202: 20 to 22 the buttons, 159 asks to replace.
constexpr uint32_t kCaptions[3] = {20, 21, 22};
constexpr uint32_t kAskReplace = 159;

using TitleField = KRWidgetInputField<QLUIRendererInputField>;

}  // namespace

// The base class supplies the list, the buttons and the fonts; this class adds the title field,
// the snapshot surface and the saving itself. The constructor builds everything, OnReport then
// turns widget events into changes of selection, title and button state, and Save or the back
// button sets mFinished. The screen owns only the surface; the entries in the list belong to the
// profile.
class KRMenu::SaveMenuScreen : public KRMenu::SaveListScreen {
public:
    SaveMenuScreen(KRMenu& menu, KRPlayerProfile& profile, KRrawInput* rawInput)
        : SaveListScreen(menu, profile, KRMenuScreenSaveMenu,
                         {{kListFonts[2], QLFontRenderer::kNoAlpha},
                          {kListFonts[1], QLFontRenderer::kNoAlpha},
                          {kListFonts[0], QLFontRenderer::kNoAlpha}}),
          mpRawInput(rawInput) {
        MakeThumbnail();
        AddTitleField();
        AddList(240, 165, false);
        AddButtons(kCaptions);
        // A level without a save collection gives null here, which leaves the list empty and makes
        // every save a new one.
        if (const QLList<KRCustomSaveGame*>* saves = mProfile.GetCustomSaveGames(mProfile.mulCurrentLevel))
            for (KRCustomSaveGame* save : *saves) AddSaveRow(save, 0);
        FinishSetUp();
    }

    ~SaveMenuScreen() override {
        // mThumbnail is 0 whenever MakeThumbnail got no usable surface, so there is nothing to
        // delete then.
        if (QLDrawManager* draw = mMenu.mpDrawManager; draw != nullptr && mThumbnail != 0)
            draw->DeleteSurface(mThumbnail);
    }

private:
    // The running game's last snapshot, which the save will store.
    void MakeThumbnail() {
        QLDrawManager* draw = mMenu.mpDrawManager;
        KREngine* engine = KREngine::mpEngine;
        if (draw == nullptr || engine == nullptr) return;
        QLPictureSixteen& picture = engine->mpictureThumbnail;
        // An engine that holds no snapshot has a picture of size zero. No surface is made for it,
        // and DrawOverlay then draws nothing in its place.
        if (picture.GetWidth() == 0 || picture.GetHeight() == 0) return;
        mThumbnail = draw->CreateSurface(picture.GetWidth(), picture.GetHeight(), 16);
        // A surface that could not be filled is dropped and the handle reset to 0, so that
        // DrawOverlay does not blit it and the destructor does not delete it a second time.
        if (mThumbnail != 0 && !picture.SaveToSurface(draw, mThumbnail)) {
            draw->DeleteSurface(mThumbnail);
            mThumbnail = 0;
        }
    }

    // Typing at once: the field starts in its editing state, empty.
    void AddTitleField() {
        // The same pair is given for both corners, so this sets a position without an extent. The
        // field's size is read back from mboxWidget after Create.
        const QLGeoBoundingBox2D corner = mLayout.Box(20, 445, 20, 445);
        mField.Create(L"", corner, 0, kFieldLook, mMenu.mpResourceManager);
        mField.mRenderer.mvectorCaretOffset = QLGeoVector2D(0, -3);
        mField.mText.mpFont = mFonts.Font(kList0);
        mField.mText.mpFontDisabled = mFonts.Font(kList0);
        mField.mRenderer.AttachToInputFieldText(&mField.mText);
        const QLGeoBoundingBox2D& box = mField.mboxWidget;
        const float w = box.GetMax().x - box.GetMin().x;
        const float h = box.GetMax().y - box.GetMin().y;
        // The text box is relative to the widget and leaves 13 units free on each side: a field
        // 300 wide keeps its text between 13 and 287.
        mField.mRenderer.SetTextFieldBox(QLGeoBoundingBox2D(13, 0, w - 13, h));
        mField.mbEnabled = true;
        mField.mText.SetText(std::wstring());
        mField.mulState = TitleField::QLWidgetStateEditing;
        mField.mText.ShowCaret(true);
        mField.mText.SaveChanges();
        mWindow.AddWidget(&mField);
    }

    // The list holds the player's own saves only.
    KRCustomSaveGame* SaveAt(uint32_t row) const { return static_cast<KRCustomSaveGame*>(EntryAt(row)); }

    void SetTitle(const std::wstring& title) {
        mField.mText.SetText(title);
        mField.Restore();
    }

    void OnReport(const QLUIEvent& event) override {
        const void* source = event.mpSource;
        const bool fromList = IsFromList(source);
        const bool fromField = source == static_cast<const QLWidget*>(&mField);
        switch (event.mulMessage) {
            case QLUIMsgEditEnd:
            case QLUIMsgEditChange:
                // Saving needs a title, so the action button follows whether the field has text,
                // both while typing and at the end of an edit.
                if (fromField) mButtons[kActionButton].mbEnabled = !mField.mText.GetText().empty();
                break;
            case QLUIMsgHighlight:
                if (fromList) mpHighlighted = SaveAt(event.mulValue);
                break;
            case QLUIMsgSelect:
                if (!fromList) break;
                // The row's entry may be null, which clears the title and disables deleting. The
                // action button is set last because it depends on the title just placed in the
                // field.
                mpSelected = SaveAt(event.mulValue);
                SetTitle(mpSelected != nullptr ? mpSelected->mwstrTitle : std::wstring());
                mButtons[kDeleteButton].mbEnabled = mpSelected != nullptr;
                mButtons[kActionButton].mbEnabled = !mField.mText.GetText().empty();
                break;
            case QLUIMsgClick:
                // A click on a row saves only when ListClickActs says so. Clicks from the list and
                // the field do not pass through the action button's enabled state, which is why
                // Save tests for an empty title itself. After a deletion the title is cleared only
                // if DeleteSelected reports success.
                if ((fromList && ListClickActs()) || fromField || IsFrom(source, kActionButton)) Save();
                else if (IsFrom(source, kDeleteButton) && DeleteSelected()) SetTitle(std::wstring());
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
        // The selected row alone decides what is replaced; the title is not compared. With a row
        // selected, a changed title still replaces that save, and with none selected, a title
        // already in use simply gives another save.
        KRCustomSaveGame* replaced = SaveAt(mList.muwSelected);
        if (replaced != nullptr) {
            const uint16_t answer = mMenu.DisplayConfirmationBox(mMenu.Label(kAskReplace), ConfirmationBoxStyleYesNo,
                                                                 &mUi, QLGeoPoint2D(0.0f, 0.0f), &mKeyboard);
            // The screen is resumed before the answer is looked at, so that refusing returns to a
            // working screen. Only answer 0 goes on; any other leaves the title and selection as
            // they were.
            mMenu.ResumeScreenAfterSubScreen(mUi);
            if (answer != 0) return;
        }
        // The entry must exist before the write, since it provides the file name to write to. If
        // the write fails it is taken out of the profile again.
        KRCustomSaveGame* save = mProfile.AddCustomSaveGame(mProfile.mulCurrentLevel);
        // The title does not go to WriteSavedGame as an argument: it is left in the menu together
        // with a request. The request is withdrawn afterwards only if it is still this one, so a
        // request set in the meantime survives.
        mMenu.mwstringSaveTitle = title;
        mMenu.muwRequest = KRMenuRequestSaveTitle;
        KREngine* engine = KREngine::mpEngine;
        // A missing engine counts as a failed write and takes the same path, with the error logged
        // and the new entry removed.
        const bool written = engine != nullptr && engine->WriteSavedGame(save->GetFileName(), mpRawInput);
        if (mMenu.muwRequest == KRMenuRequestSaveTitle) mMenu.muwRequest = KRMenuRequestNone;
        if (!written) {
            QLError(false, kSource, __LINE__, "The game could not be saved as \"%s\"; no save was replaced",
                    save->GetFileName().c_str());
            mProfile.RemoveCustomSaveGame(save);
        } else if (replaced != nullptr) {
            replaced->DestroySummary();
            // The highlight and the list row both refer to the old entry, so they are dropped
            // before the profile removes it.
            if (mpHighlighted == replaced) mpHighlighted = nullptr;
            mList.DeleteItem(replaced);
            mProfile.RemoveCustomSaveGame(replaced);
        }
        mpSelected = nullptr;
        // The profile is saved after either outcome, once the entries are final: with the new save
        // in place of the old one, or without the new one after a failure. The screen closes in
        // both cases, and mResult tells them apart.
        KRPlayerProfileManager::mInstance.Save();
        if (written) save->ReflectFromSaveGameFile();
        mResult = written;
        mFinished = true;
    }

    // The selected save, else the one under the pointer, else the game
    // about to be saved.
    void DrawOverlay() override {
        // A nonzero mThumbnail also implies that the draw manager was there when the surface was
        // made, so mpDrawManager is used below without a test.
        if (DrawSummary(nullptr) || mThumbnail == 0) return;
        const QLGeoBoundingBox2D box = SummaryBox();
        mMenu.mpDrawManager->Blit(mThumbnail, nullptr, 0, &box, 0);
    }

    KRrawInput* mpRawInput;
    unsigned mThumbnail = 0;
    TitleField mField;
};

bool KRMenu::DisplaySaveMenu(KRrawInput* rawInput) {
    KRPlayerProfile* profile = KRPlayerProfileManager::mInstance.GetActiveProfile();
    // Saves belong to a profile, so without an active one the screen is not shown and the result
    // is false.
    if (profile == nullptr) return false;
    SaveMenuScreen screen(*this, *profile, rawInput);
    return screen.Run();
}
