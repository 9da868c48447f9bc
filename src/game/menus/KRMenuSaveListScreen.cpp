/*
 * Keeps a list of saves on screen and turns reports from the list and buttons into calls of the
 * derived screen's OnReport. Each row is one index shared by three lists: text, save pointer and
 * flags. The pointers mpSelected and mpHighlighted decide which summary DrawSummary shows, and
 * summaries are made on first showing and destroyed on deletion or with the screen. Widgets must
 * be added and FinishSetUp called before Run, which blocks until mFinished is set.
 */
#include "game/level/KRpointer.h"
#include "game/menus/KRMenuSaveListScreen.h"

#include "engine/QLDrawManager.h"
#include "game/session/KRCustomSaveGame.h"
#include "game/session/KRDynamicSaveGame.h"
#include "game/session/KRPlayerProfile.h"
#include "game/session/KRPlayerProfileManager.h"
#include "game/session/KRSaveGame.h"
#include "ui/fonts/QLFontRenderer.h"
#include "ui/input/QLThreadedInput.h"
#include "ui/widgets/QLUIEvent.h"
#include "ui/widgets/QLUIMsg.h"
#include "ui/widgets/QLUIRendererText.h"

namespace {

constexpr uint32_t kPanPicture = 248;
constexpr uint32_t kListLook = 247;
// String 158 of table 202 asks to delete.
constexpr uint32_t kAskDelete = 158;
// String 192: what a save that cannot be loaded shows for its time.
constexpr uint32_t kDamaged = 192;

}  // namespace

KRMenu::SaveListScreen::SaveListScreen(KRMenu& menu, KRPlayerProfile& profile, KRMenuScreen screen,
                                       std::initializer_list<FontFile> fonts)
    : mMenu(menu), mProfile(profile), mLayout(&profile), mFonts(fonts), mScreen(screen) {
    mMenu.OpenScreenWindow(mUi, mWindow, mLayout.resolution, mMouse, mKeyboard);
    mBackground = mMenu.CreateBackgroundFromPanPicture(kPanPicture);
    mMenu.ShowScreenBackground(mUi, mBackground);
}

KRMenu::SaveListScreen::~SaveListScreen() {
    // The list holds plain pointers, so only the summaries go here, not the saves. DestroySummary
    // is called on every row, shown before or not, so AddRow must never be given a null entry.
    for (int i = 0; i < mList.mlistValues.Count(); ++i) mList.mlistValues[i]->DestroySummary();
    // The surface number is taken out of mUi before the surface is deleted, so that mUi never
    // refers to a deleted one.
    mUi.mulBackgroundSurface = 0;
    if (mMenu.mpDrawManager != nullptr && mBackground != 0) mMenu.mpDrawManager->DeleteSurface(mBackground);
}

void KRMenu::SaveListScreen::AddList(float titleWidth, float timeWidth, bool focusable) {
    mList.Create(L"", mLayout.Box(20, 12, 449, 431), 0, kListLook);
    mList.mRenderer.SetFont(mFonts.Renderer(kList2), mFonts.Renderer(kList1), mFonts.Renderer(kList0));
    mList.mRenderer.AddColumn(titleWidth, KRUIRendererColumnListBox::ColumnAlignLeft);
    mList.mRenderer.AddColumn(timeWidth, KRUIRendererColumnListBox::ColumnAlignRight);
    if (focusable) mWindow.AddFocusableWidget(&mList);
    else mWindow.AddWidget(&mList);
}

void KRMenu::SaveListScreen::AddButtons(std::span<const uint32_t, kButtons> captions) {
    mMenu.AddButtonColumn(mButtons, captions, mLayout.Box(467, 299, 620, 325) + QLGeoVector2D(0.0f, 2 * kButtonStep),
                          mWindow, mFonts);
    mButtons[kActionButton].mbEnabled = false;
    mButtons[kDeleteButton].mbEnabled = false;
}

void KRMenu::SaveListScreen::AddRow(const std::wstring& text, KRSaveGame* entry, uint32_t flags) {
    mList.mlistTexts.InsertLast(text);
    mList.mlistValues.InsertLast(entry);
    mList.mlistFlags.InsertLast(flags);
}

std::wstring KRMenu::SaveListScreen::SaveRowText(const KRDynamicSaveGame& save) const {
    // The bar parts the two columns AddList sets up: a damaged save titled Harbour gives
    // "Harbour|Damaged".
    return save.ShownTitle() + L"|" + (save.IsDamaged() ? mMenu.Label(kDamaged) : save.GetTimeWideString());
}

void KRMenu::SaveListScreen::AddSaveRow(KRDynamicSaveGame* save, uint32_t flags) {
    AddRow(SaveRowText(*save), save, flags);
}

void KRMenu::SaveListScreen::FinishSetUp() {
    // The cursor is set first because the next call copies it into mUi.
    QLThreadedInput::SetCursor(KRpointerArrow, true);
    CopyCursorIntoUi(mUi);
    QLThreadedInput::CleanUpInputs();
}

bool KRMenu::SaveListScreen::Run() {
    // These point into this screen's own list, so they are reset after the loop, before the screen
    // can be destroyed.
    mMenu.mpShownRows = &mList.mlistTexts;
    mMenu.mpDrawnRows = &mList.mRenderer.mvectorDrawnRows;
    mMenu.RunScreenLoop(mScreen, mUi, mMouse, mKeyboard, mFinished,
                        {.onReport =
                             [this](const QLUIEvent& event) {
                                 OnReport(event);
                                 // False once finished, so that reports still queued are not
                                 // handled by a screen that is closing.
                                 return !mFinished;
                             },
                         .overlay = [this] { DrawOverlay(); }});
    mMenu.mpShownRows = nullptr;
    mMenu.mpDrawnRows = nullptr;
    return mResult;
}

KRSaveGame* KRMenu::SaveListScreen::EntryAt(uint32_t row) const {
    // A row outside the list gives null, which DeleteSelected relies on when it passes the
    // selection in unchecked.
    return row < mList.RowCount() ? mList.mlistValues[static_cast<int>(row)] : nullptr;
}

bool KRMenu::SaveListScreen::ListClickActs() {
    const uint16_t under = mList.muwHighlighted;
    // With row 2 selected and the pointer on row 5, row 5 becomes selected and false is returned;
    // with the pointer on row 2 or on no row, the click acts.
    if (under == mList.kNone || under == mList.muwSelected) return true;
    mList.muwSelected = under;
    QLUIEvent select;
    select.mulMessage = QLUIMsgSelect;
    select.mpSource = static_cast<QLWidget*>(&mList);
    select.mulValue = under;
    // Handled at once, not queued, so the screen has taken in the new selection when this returns.
    OnReport(select);
    return false;
}

bool KRMenu::SaveListScreen::IsFrom(const void* source, ButtonIndex button) const {
    return source == static_cast<const QLWidget*>(&mButtons[button]);
}

bool KRMenu::SaveListScreen::IsFromList(const void* source) const {
    return source == static_cast<const QLWidget*>(&mList);
}

// Only the player's own saves can go; starts and the quick save are never
// offered.
bool KRMenu::SaveListScreen::DeleteSelected() {
    KRSaveGame* entry = EntryAt(mList.muwSelected);
    if (entry == nullptr || !entry->IsDeletable()) return false;
    const uint16_t answer = mMenu.DisplayConfirmationBox(mMenu.Label(kAskDelete), ConfirmationBoxStyleYesNo, &mUi,
                                                         QLGeoPoint2D(0.0f, 0.0f), nullptr);
    // Comes before the answer is looked at, since the screen goes on after a no as well.
    mMenu.ResumeScreenAfterSubScreen(mUi);
    if (answer != 0) return false;
    entry->DestroySummary();
    if (mpHighlighted == entry) mpHighlighted = nullptr;
    mList.DeleteItem(entry);
    // The cast is unchecked and rests on IsDeletable above. It comes after the summary,
    // mpHighlighted and the list have let go of the entry, which is not used again.
    mProfile.RemoveCustomSaveGame(static_cast<KRCustomSaveGame*>(entry));
    KRPlayerProfileManager::mInstance.Save();
    mButtons[kActionButton].mbEnabled = false;
    mButtons[kDeleteButton].mbEnabled = false;
    mpSelected = nullptr;
    return true;
}

bool KRMenu::SaveListScreen::DrawSummary(QLFontRenderer* font) {
    QLDrawManager* draw = mMenu.mpDrawManager;
    if (draw == nullptr) return true;
    const QLGeoBoundingBox2D box = SummaryBox();
    // Copies the background over the box first, wiping the summary drawn before.
    draw->Blit(mBackground, &box, 0, &box, 0);
    KRSaveGame* shown = mpSelected != nullptr ? mpSelected : mpHighlighted;
    if (shown == nullptr) return false;
    if (!shown->mbSummaryCreated) {
        // Making the summary can itself reveal damage, so the state is compared before and after;
        // a save already damaged when listed has the right row text.
        const bool damaged = shown->IsDamaged();
        shown->CreateSummary(font);
        // Cut since the list was made: its row says so from now on.
        if (!damaged && shown->IsDamaged()) ShowDamaged(shown);
    }
    shown->RenderSummary(0, box);
    return true;
}

void KRMenu::SaveListScreen::ShowDamaged(KRSaveGame* save) {
    auto* dynamicSave = dynamic_cast<KRDynamicSaveGame*>(save);
    if (dynamicSave == nullptr) return;
    const std::wstring text = SaveRowText(*dynamicSave);
    // Matches by pointer and doesn't stop at the first hit, so every row holding this save is
    // updated.
    for (int row = 0; row < mList.mlistValues.Count(); ++row)
        if (mList.mlistValues[row] == save) mList.mlistTexts[row] = text;
    FoundDamaged(save);
}
