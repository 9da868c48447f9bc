// The skeleton the load and save screens share: the pan picture behind a
// list of saves with two columns (title, date and time), a column of three
// buttons whose first two wait for a choice, the summary box of the chosen
// save or of the one under the pointer, deleting a save after a yes, and
// the teardown of the summaries and the background.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

#include "game/menus/KRFrameWnd.h"
#include "game/menus/KRMenu.h"
#include "game/menus/KRUIRendererColumnListBox.h"
#include "game/menus/KRWidgetListBox.h"
#include "game/menus/KRWidgetMenuTextButton.h"
#include "ui/input/QLInputKeyboardState.h"
#include "ui/input/QLInputMouseState.h"
#include "ui/widgets/QLUI.h"
#include "ui/widgets/QLUIRendererText.h"

class KRDynamicSaveGame;
class KRSaveGame;
struct QLUIEvent;

class KRMenu::SaveListScreen {
public:
    SaveListScreen(const SaveListScreen&) = delete;
    SaveListScreen& operator=(const SaveListScreen&) = delete;

    // The screen's loop until it is finished; the result its steps set.
    bool Run();

protected:
    // The first button acts (load or save), the second deletes, the third
    // goes back.
    enum ButtonIndex { kActionButton = 0, kDeleteButton = 1, kBackButton = 2, kButtons = 3 };
    // `fonts` begins with the list's (normal, selected, highlighted row),
    // the screen's own follow.
    enum FontIndex { kList2 = 0, kList1 = 1, kList0 = 2 };

    // Opens the window and shows the pan picture; the screen then adds its
    // widgets (AddList, AddButtons and its own) in its order, and ends with
    // FinishSetUp.
    SaveListScreen(KRMenu& menu, KRPlayerProfile& profile, KRMenuScreen screen, std::initializer_list<FontFile> fonts);
    virtual ~SaveListScreen();

    void AddList(float titleWidth, float timeWidth, bool focusable);
    // The three buttons captioned by strings of the menus' table; the first
    // two disabled until a save is chosen.
    void AddButtons(std::span<const uint32_t, kButtons> captions);
    void AddRow(const std::wstring& text, KRSaveGame* entry, uint32_t flags);
    // A save's row: the name it is shown by, and its time, or string 192,
    // "Damaged", for a damaged one.
    void AddSaveRow(KRDynamicSaveGame* save, uint32_t flags);
    std::wstring SaveRowText(const KRDynamicSaveGame& save) const;
    void FinishSetUp();

    virtual void OnReport(const QLUIEvent& event) = 0;
    // Draws the summary of the chosen save, else of the one under the
    // pointer, created with `font`; false when there is neither (the box
    // then shows the pan picture).
    bool DrawSummary(QLFontRenderer* font);
    // A save found damaged as its summary was made (cut after the list was
    // made): its row shows it, and the screen does what else it must.
    void ShowDamaged(KRSaveGame* save);
    virtual void FoundDamaged(KRSaveGame* save) {}
    QLGeoBoundingBox2D SummaryBox() const { return mLayout.Box(465, 12, 625, 132); }
    virtual void DrawOverlay() = 0;

    // For a click from the list: true when it acts on the selected row.
    // A double click whose first click fell elsewhere (another row, or a
    // button just before) reaches the list as a click on the old
    // selection; the row under the pointer is selected instead, as a
    // click selects it, and false.
    bool ListClickActs();
    KRSaveGame* EntryAt(uint32_t row) const;
    bool IsFrom(const void* source, ButtonIndex button) const;
    bool IsFromList(const void* source) const;
    // After a yes to string 158: the selected save leaves the list, the
    // profile (with its file) and the archive; false when nothing went.
    bool DeleteSelected();

    KRMenu& mMenu;
    KRPlayerProfile& mProfile;
    const ScreenLayout mLayout;
    const ScreenFonts mFonts;
    QLUI mUi;
    KRFrameWnd mWindow{KRFrameWnd::GroupOrientationVertical};
    QLInputMouseState mMouse{};
    QLInputKeyboardState mKeyboard{};
    unsigned mBackground = 0;
    std::array<TextButton, kButtons> mButtons;
    KRWidgetListBox<KRUIRendererColumnListBox, KRSaveGame*> mList;
    KRSaveGame* mpSelected = nullptr;
    KRSaveGame* mpHighlighted = nullptr;
    bool mFinished = false;
    bool mResult = false;

private:
    const KRMenuScreen mScreen;
};
