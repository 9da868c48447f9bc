/*
 * Runs input and redraw passes over an ordered list of windows. An input pass updates the keyboard
 * and mouse, packs their state into one QLUIInput and joins the event chains that come back. A
 * refresh pass walks the windows' refresh records, copying background and redrawing widgets as
 * each record asks. A window and its input flag sit at the same index of two arrays, so both
 * arrays must change together. The mouse does not exist before the first input pass, so the other
 * methods test for it.
 */
#include "ui/widgets/QLUI.h"

#include "engine/QLDrawManager.h"
#include "ui/widgets/QLFrameWnd.h"
#include "ui/widgets/QLUIInput.h"
#include "ui/input/QLUIMouse.h"
#include "ui/widgets/QLUIRefreshRecord.h"
#include "ui/widgets/QLWidget.h"

namespace {

constexpr unsigned kDoublePressDelay = 500;  // ms
constexpr uint32_t kScreen = 0;

}  // namespace

QLUI::QLUI() : mKeyboard(kDoublePressDelay) {}

QLUI::~QLUI() { delete mpMouse; }

bool QLUI::AddWindow(QLFrameWnd* window) {
    if (window == nullptr || marrayWindows.Find(window) >= 0) return false;
    marrayWindows.InsertLast(window);
    marrayInputFlags.InsertLast(1);
    // Before the UI's own AttachToDisplay this passes surface 0; that call later attaches the
    // windows already in the list again.
    window->AttachToDisplay(mulSurface);
    return true;
}

bool QLUI::RemoveWindow(QLFrameWnd* window) {
    if (window == nullptr) {
        marrayWindows.Destroy();
        marrayInputFlags.Destroy();
        return true;
    }
    const int index = marrayWindows.Find(window);
    if (index < 0) return false;
    marrayWindows.Delete(index);
    marrayInputFlags.Delete(index);
    return true;
}

bool QLUI::SetInputOnWindow(QLFrameWnd* window, bool input) {
    const int index = marrayWindows.Find(window);
    if (index < 0) return false;
    // The flag is read by InputLoop alone: a window with its input off is still refreshed and
    // restored.
    marrayInputFlags[index] = input ? 1 : 0;
    return true;
}

bool QLUI::AttachToDisplay(unsigned surface) {
    mpDrawManager = QLDrawManager::mpDrawManager;
    mulSurface = surface;
    for (QLFrameWnd* window : marrayWindows) window->AttachToDisplay(surface);
    if (mpMouse != nullptr) mpMouse->AttachToDisplay(surface);
    return true;
}

QLUIEvent* QLUI::InputLoop(QLInputMouseState& mouse, QLInputKeyboardState& keys, bool keyboardOnly) {
    mKeyboard.Refresh(keys);
    if (mpMouse == nullptr) {
        mpMouse = new QLUIMouse();
        mpMouse->Create(QLGeoPoint2D(0.0f, 0.0f), QLGeoVector2D(0.0f, 0.0f));
        mpMouse->AttachToDisplay(kScreen);
    }
    mpMouse->InputLoop(mouse);

    QLUIInput input;
    input.mpointPosition = mpMouse->mpointPosition;
    input.mswWheel = mouse.mswWheel;
    input.muwClickFlags = mpMouse->GetClickFlags();
    input.mpKeyboard = &mKeyboard;
    input.mpUI = this;

    // This test comes after both devices are updated, so that their state keeps up with the
    // records even when no window is asked.
    if (keyboardOnly) return nullptr;
    // The modal widget is called directly, whatever the input flag of its window.
    if (mpModalWidget != nullptr) return mpModalWidget->ProcessInput(input);

    QLUIEvent* head = nullptr;
    QLUIEvent* tail = nullptr;
    for (int i = 0; i < marrayWindows.Count(); ++i) {
        if (marrayInputFlags[i] != 1) continue;
        QLUIEvent* chain = marrayWindows[i]->ProcessInput(input);
        if (chain == nullptr) continue;
        if (tail == nullptr)
            head = chain;
        else
            tail->mpNext = chain;
        // The tail moves to the end of the chain just added, ready for the next one. With chains
        // A-B, null and C from three windows, it stops at B, skips the second window and links C,
        // giving A-B-C. A chain must end in null or this walk would not finish.
        tail = chain;
        while (tail->mpNext != nullptr) tail = tail->mpNext;
    }
    return head;
}

void QLUI::RefreshLoop(unsigned frame) {
    if (mulBackgroundSurface == 0) {
        // Nothing to restore from: every widget draws itself.
        for (QLFrameWnd* window : marrayWindows)
            if (window->IsShown()) window->Refresh();
        return;
    }
    for (QLFrameWnd* window : marrayWindows) {
        if (!window->IsShown()) continue;
        // The next link is read after the widget's Refresh, so Refresh must leave its record's
        // mpNext intact.
        for (QLUIRefreshRecord* record = window->ProbeRefresh(frame); record != nullptr; record = record->mpNext) {
            const bool restore = record->mulKind == QLUIRefreshRecord::KindRestore ||
                                 record->mulKind == QLUIRefreshRecord::KindRestoreAndRedraw;
            const bool redraw = record->mulKind == QLUIRefreshRecord::KindRedraw ||
                                record->mulKind == QLUIRefreshRecord::KindRestoreAndRedraw;
            if (restore && mpDrawManager != nullptr) {
                // Source and target are the same rectangle, so the background must be laid out in
                // screen coordinates. The copy comes before the redraw, or it would cover the
                // widget.
                QLGeoBoundingBox2D source(record->mboxArea);
                QLGeoBoundingBox2D target(record->mboxArea);
                mpDrawManager->Blit(mulBackgroundSurface, &source, kScreen, &target, 0);
            }
            if (redraw && record->mpWidget != nullptr) record->mpWidget->Refresh();
        }
    }
}

bool QLUI::Restore() {
    // Both buffers of the double-buffered screen get the background.
    if (mpDrawManager != nullptr && mulBackgroundSurface != 0) {
        mpDrawManager->Blit(mulBackgroundSurface, nullptr, kScreen, nullptr, 0);
        // The flip brings the other buffer up for drawing, so the second copy reaches the one the
        // first missed.
        mpDrawManager->Flip();
        mpDrawManager->Blit(mulBackgroundSurface, nullptr, kScreen, nullptr, 0);
    }
    for (QLFrameWnd* window : marrayWindows) window->Restore();
    return true;
}

void QLUI::Reset() {
    mKeyboard.Reset();
    if (mpMouse != nullptr) mpMouse->Reset();
}

QLFrameWnd* QLUI::GetWindow(int index) const {
    return index >= 0 && index < marrayWindows.Count() ? marrayWindows[index] : nullptr;
}
