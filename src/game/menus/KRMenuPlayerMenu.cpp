// The player menu: ten profile slots shown as input fields, with buttons
// to choose, create, rename and delete a profile. Every change goes to the
// profile manager at once; the archive is written when a profile is chosen
// and when a typed name is confirmed.
#include <array>
#include <string>
#include <utility>

#include "game/menus/KRFrameWnd.h"
#include "game/menus/KRMenu.h"
#include "game/menus/KRWidgetInputField.h"
#include "game/menus/KRWidgetMenuTextButton.h"
#include "game/session/KRCampaign.h"
#include "game/level/KRGraphicConfig.h"
#include "game/session/KRPlayerProfile.h"
#include "game/session/KRPlayerProfileManager.h"
#include "engine/QLDrawManager.h"
#include "ui/fonts/QLFontRenderer.h"
#include "ui/input/QLInputKeyboardState.h"
#include "ui/input/QLInputMouseState.h"
#include "ui/input/QLThreadedInput.h"
#include "ui/widgets/QLUI.h"
#include "ui/widgets/QLUIMsg.h"
#include "ui/widgets/QLUIRendererText.h"

namespace {

using Field = KRWidgetInputField<QLUIRendererInputField>;
using Button = KRWidgetMenuTextButton<QLUIRendererText>;

constexpr uint16_t kNone = 0xFFFF;
constexpr unsigned kSlots = 10;
constexpr int32_t kNameLimit = 22;  // so that 21 characters can be typed
constexpr uint32_t kBackground = 203;
constexpr uint32_t kFieldResource = 201;
constexpr const wchar_t* kDefaultName = L"Cade Brannock";

enum ButtonIndex { kChoose = 0, kNew = 1, kRename = 2, kDelete = 3, kButtons = 4 };
// The screen's fonts beside the button looks.
enum FontIndex { kEntries, kEntriesDisabled, kTitle };

// Pointed at, selected, pressed or being edited: the bits of 0x100B over
// state - 1.
bool IsActiveState(uint32_t state) { return state >= 1 && state <= 32 && ((0x100Bu >> (state - 1)) & 1u) != 0; }

// String 193: the word before the level's number, in the player's language.
constexpr uint32_t kLevelWord = 193;

std::wstring LevelLine(const KRPlayerProfile& profile, const std::wstring& level) {
    return (level.empty() ? std::wstring(L"Level") : level) + L" " + std::to_wstring(static_cast<int>(profile.mulCurrentLevel + 1)) + L" - " +
           std::to_wstring(static_cast<int>(profile.mulPlayMinutes)) + L" min";
}

// A campaign finished shows only the play time. Without a campaign nothing
// counts as finished.
std::wstring ProgressLine(const KRPlayerProfile& profile, const KRCampaign* campaign, const std::wstring& level) {
    if (campaign != nullptr && profile.mulLevelReached >= campaign->mvectorEpisodes.size())
        return std::to_wstring(static_cast<int>(profile.mulPlayMinutes)) + L" min";
    return LevelLine(profile, level);
}

std::wstring TrimSpaces(const std::wstring& text) {
    const size_t first = text.find_first_not_of(L' ');
    if (first == std::wstring::npos) return std::wstring();
    return text.substr(first, text.find_last_not_of(L' ') - first + 1);
}

// Shows slot `profile` (null: a free slot) in its field.
void Fill(Field& field, const KRPlayerProfile* profile, const KRCampaign* campaign, const std::wstring& level) {
    field.mText.mlCharacterLimit = kNameLimit;
    field.mbEnabled = profile != nullptr;
    field.mText.SetText(profile != nullptr ? profile->GetName() : std::wstring());
    field.mRenderer.mstrSecondText = profile != nullptr ? ProgressLine(*profile, campaign, level) : std::wstring();
    field.mRenderer.mbSecondTextShown = profile != nullptr;
}

// Selects `slot` as a click on a ring member would.
void Select(std::array<Field, kSlots>& fields, unsigned slot) {
    for (unsigned i = 0; i < kSlots; ++i) {
        if (i == slot) continue;
        if (fields[i].mulState == QLWidgetStateClicked || fields[i].mulState == Field::QLWidgetStateEditing) {
            fields[i].mText.ShowCaret(false);
            fields[i].mulState = QLWidgetStateNormal;
        }
    }
    if (slot < kSlots) fields[slot].mulState = QLWidgetStateClicked;
}

void SetButtons(std::array<Button, kButtons>& buttons, unsigned count) {
    buttons[kNew].mbEnabled = count < kSlots;
    buttons[kChoose].mbEnabled = buttons[kRename].mbEnabled = buttons[kDelete].mbEnabled = count >= 1;
}

bool IsFrom(const void* source, const QLWidget& widget) { return source == static_cast<const void*>(&widget); }

// The slot of a profile field, or kNone for any other source.
uint16_t SlotOf(const std::array<Field, kSlots>& fields, const void* source) {
    for (unsigned i = 0; i < kSlots; ++i)
        if (IsFrom(source, fields[i])) return static_cast<uint16_t>(i);
    return kNone;
}

}  // namespace

uint16_t KRMenu::GetActiveProfile(KRWidgetInputField<QLUIRendererInputField>* fields, unsigned short count) {
    if (fields == nullptr) return kNone;
    for (unsigned short i = 0; i < count; ++i)
        if (fields[i].mbEnabled && IsActiveState(fields[i].mulState)) return i;
    return kNone;
}

uint16_t KRMenu::GetEditProfile(KRWidgetInputField<QLUIRendererInputField>* fields) {
    if (fields == nullptr) return kNone;
    for (unsigned short i = 0; i < kSlots; ++i)
        if (fields[i].mulState == Field::QLWidgetStateEditing) return i;
    return kNone;
}

// The screen's state and the steps of its loop.
class KRMenu::PlayerMenuScreen {
public:
    explicit PlayerMenuScreen(KRMenu& menu)
        : mMenu(menu),
          mProfiles(KRPlayerProfileManager::mInstance),
          mpCampaign(menu.mpCampaignManager),
          mGraphics(ActiveGraphics(mProfiles)),
          mFonts({{kEntriesFont, 0}, {kEntriesDisabledFont, 0}, {kTitleFont, 0}}) {
        mMenu.OpenScreenWindow(mUi, mWindow, mGraphics.mvectorResolution, mMouse, mKeys);
        mBackground = mMenu.CreateBackgroundFromPanPicture(kBackground);
        if (QLFontRenderer* title = mFonts.Renderer(kTitle))
            title->Render_b(mMenu.Label(107), mBackground,
                            QLGeoBoundingBox2D(20, 20, 442, 500) + mGraphics.mvectorOffset,
                            QLFontRenderer::AlignCenter, 0);
        mMenu.ShowScreenBackground(mUi, mBackground);
        AddFields();
        AddButtons();
        mMenu.BeginScreenInput(mUi);
        QLThreadedInput::SetInstantRefreshMode(false);
        mUi.Restore();
    }

    ~PlayerMenuScreen() {
        for (Field& field : mFields) mWindow.DeleteWidget(&field);
        for (Button& button : mButtons) mWindow.DeleteWidget(&button);
        mWindow.ClearGroup();
        mUi.RemoveWindow(nullptr);
        mUi.mulBackgroundSurface = 0;
        if (mMenu.mpDrawManager != nullptr && mBackground != 0) mMenu.mpDrawManager->DeleteSurface(mBackground);
    }

    PlayerMenuScreen(const PlayerMenuScreen&) = delete;
    PlayerMenuScreen& operator=(const PlayerMenuScreen&) = delete;

    // True when a profile was chosen.
    bool Run() {
        mMenu.RunScreenLoop(KRMenuScreenPlayerMenu, mUi, mMouse, mKeys, mFinished,
                            {.onReport =
                                 [this](const QLUIEvent& event) {
                                     OnReport(event);
                                     // Reports queued before the confirmation
                                     // box are stale after it.
                                     return !mFinished && !std::exchange(mResumed, false);
                                 },
                             .afterFrame = [this] { mSelected = mMenu.GetActiveProfile(mFields.data(), kSlots); }});
        return mResult;
    }

private:
    // The layout and what a new profile starts from: the active profile's
    // resolution with the offset the graphic settings give it.
    static KRGraphicConfig ActiveGraphics(KRPlayerProfileManager& profiles) {
        KRGraphicConfig graphics;
        if (profiles.GetProfileCount() != 0)
            if (const KRPlayerProfile* current = profiles.GetActiveProfile())
                graphics.SetScreenResolution(current->mGraphicConfig.mvectorResolution);
        return graphics;
    }

    // One field a slot, linked in a ring, the active profile's selected.
    void AddFields() {
        QLResourceManager* resources = mMenu.mpResourceManager;
        uint16_t remembered = kNone;
        const KRPlayerProfile* current = mProfiles.GetProfileCount() != 0 ? mProfiles.GetActiveProfile() : nullptr;
        for (unsigned i = 0; i < kSlots; ++i) {
            Field& field = mFields[i];
            const QLGeoBoundingBox2D box =
                QLGeoBoundingBox2D(20, 152 + 32.0f * i, 442, 179 + 32.0f * i) + mGraphics.mvectorOffset;
            field.Create(L"Profile", box, 0, kFieldResource, resources);
            field.mRenderer.mvectorCaretOffset = QLGeoVector2D(0, -3);
            field.mText.mpFont = mFonts.Font(kEntries);
            field.mText.mpFontDisabled = mFonts.Font(kEntriesDisabled);
            field.mRenderer.AttachToInputFieldText(&field.mText);
            const float w = box.GetMax().x - box.GetMin().x;
            const float h = box.GetMax().y - box.GetMin().y;
            field.mRenderer.SetTextFieldBox(QLGeoBoundingBox2D(13, 0, w - 13, h));
            const KRPlayerProfile* profile = mProfiles.GetProfile(i);
            Fill(field, profile, mpCampaign, mMenu.Label(kLevelWord));
            if (profile != nullptr && profile == current) remembered = static_cast<uint16_t>(i);
            mWindow.AddWidget(&field);
        }
        for (unsigned i = 0; i < kSlots; ++i) mFields[i].mpLink = &mFields[(i + 1) % kSlots];
        Select(mFields, remembered);
    }

    void AddButtons() {
        QLResourceManager* resources = mMenu.mpResourceManager;
        QLGeoBoundingBox2D box = QLGeoBoundingBox2D(467, 334, 620, 365) + mGraphics.mvectorOffset;
        for (unsigned i = 0; i < kButtons; ++i) {
            mButtons[i].Create(mMenu.Label(9 + i), box, i, QLUIRenderer::kNoResource, resources);
            mFonts.SetButtonFonts(mButtons[i].mRenderer);
            mWindow.AddGroupableWidget(&mButtons[i]);
            box += QLGeoVector2D(0, kButtonStep);
        }
        mButtons[kNew].mbEnabled = mProfiles.GetProfileCount() < kSlots;
    }

    void OnReport(const QLUIEvent& event) {
        const void* source = event.mpSource;
        const uint16_t slot = SlotOf(mFields, source);
        switch (event.mulMessage) {
            case QLUIMsgClick:
                if (IsFrom(source, mButtons[kDelete]))
                    DeleteSelected();
                else if (IsFrom(source, mButtons[kNew]))
                    AddProfile();
                else if (IsFrom(source, mButtons[kRename]))
                    RenameSelected();
                else if (IsFrom(source, mButtons[kChoose]) || slot != kNone)
                    ChooseClicked(slot);
                break;
            case QLUIMsgDoubleClick:
                if (slot == kNone || !mFields[slot].mbEnabled || !IsActiveState(mFields[slot].mulState)) break;
                Choose(slot);
                Finish(true);
                break;
            case QLUIMsgClickAgain:
                if (slot != kNone) Finish(true);
                break;
            case QLUIMsgEditEnd:
                if (slot != kNone) EndEdit(slot);
                break;
            default: break;
        }
    }

    // After the player confirms in the box.
    void DeleteSelected() {
        if (mSelected == kNone) return;
        const uint16_t answer = mMenu.DisplayConfirmationBox(mMenu.Label(124), ConfirmationBoxStyleYesNo, &mUi,
                                                             QLGeoPoint2D(0, 0), nullptr);
        mMenu.ResumeScreenAfterSubScreen(mUi);
        mResumed = true;
        if (answer != 0) return;
        mProfiles.DeleteProfile(mSelected);
        for (unsigned i = 0; i < kSlots; ++i) Fill(mFields[i], mProfiles.GetProfile(i), mpCampaign, mMenu.Label(kLevelWord));
        if (mProfiles.GetProfileCount() != 0) {
            mProfiles.SetActiveProfile(0u);
            Select(mFields, 0);
        }
        SetButtons(mButtons, mProfiles.GetProfileCount());
    }

    // A new profile in the first free slot, its name being typed.
    void AddProfile() {
        if (mProfiles.GetProfileCount() >= kSlots) return;
        KRPlayerProfile* profile = mProfiles.AddProfile(std::wstring());
        profile->mGraphicConfig = mGraphics;
        const unsigned index = mProfiles.GetProfileCount() - 1;
        Field& field = mFields[index];
        field.mText.mlCharacterLimit = kNameLimit;
        field.mText.SetText(std::wstring());
        field.mRenderer.mstrSecondText = LevelLine(*profile, mMenu.Label(kLevelWord));
        field.mRenderer.mbSecondTextShown = true;
        field.mbEnabled = true;
        Select(mFields, index);
        StartEditing(field);
        SetButtons(mButtons, mProfiles.GetProfileCount());
        mUi.Restore();
    }

    void RenameSelected() {
        if (mSelected != kNone) StartEditing(mFields[mSelected]);
    }

    static void StartEditing(Field& field) {
        field.mulState = Field::QLWidgetStateEditing;
        field.mText.SaveChanges();
        field.mText.ShowCaret(true);
    }

    // The choose button, or a click on a field (`slot`).
    void ChooseClicked(uint16_t slot) {
        // Return after a typed name chooses the field it came from, even
        // while the pointer rests on another.
        uint16_t chosen = mMenu.GetActiveProfile(mFields.data(), kSlots);
        if (slot != kNone && mFields[slot].mbEnabled && IsActiveState(mFields[slot].mulState)) chosen = slot;
        if (chosen == kNone) return;
        Choose(chosen);
        Finish(true);
    }

    // A typed name is confirmed: blanks trimmed, the default for none.
    void EndEdit(uint16_t slot) {
        KRPlayerProfile* profile = mProfiles.GetProfile(slot);
        if (profile == nullptr) return;
        const std::wstring name = TrimSpaces(mFields[slot].mText.GetText());
        profile->SetName(name.empty() ? std::wstring(kDefaultName) : name);
        mFields[slot].mText.SetText(profile->GetName());
        mFields[slot].mRenderer.mstrSecondText = LevelLine(*profile, mMenu.Label(kLevelWord));
        Choose(slot);
        mResult = false;
        mUi.Restore();
    }

    void Choose(uint16_t slot) {
        mProfiles.SetActiveProfile(slot);
        mProfiles.Save();
    }

    void Finish(bool result) {
        mResult = result;
        mFinished = true;
    }

    KRMenu& mMenu;
    KRPlayerProfileManager& mProfiles;
    const KRCampaign* mpCampaign;
    const KRGraphicConfig mGraphics;
    // Declared in the order they may be torn down backwards: widgets
    // before the window and the fonts their renderers draw with.
    const ScreenFonts mFonts;
    QLUI mUi;
    KRFrameWnd mWindow{KRFrameWnd::GroupOrientationVertical};
    std::array<Field, kSlots> mFields;
    std::array<Button, kButtons> mButtons;
    QLInputMouseState mMouse;
    QLInputKeyboardState mKeys;
    unsigned mBackground = 0;
    uint16_t mSelected = kNone;
    bool mResult = false;
    bool mFinished = false;
    bool mResumed = false;
};

bool KRMenu::DisplayPlayerMenu() {
    PlayerMenuScreen screen(*this);
    return screen.Run();
}
