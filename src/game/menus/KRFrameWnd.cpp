/*
 * Adds keyboard navigation to a menu window on top of the base window's own input handling.
 * ProcessInput runs the base class first. Then it either drops the keyboard focus, when a report
 * came from somewhere other than the focused list box, or turns one key into a move or an
 * activation. Two indices hold the state, one into the group of buttons and one into the list
 * boxes, with kNoFocus for none. Methods that change a widget's look return event chains, and
 * LinkEvents joins these so that the caller gets a single list of reports.
 */
#include "game/menus/KRFrameWnd.h"

#include <algorithm>

#include "game/menus/KRWidgetFocusable.h"
#include "game/menus/KRWidgetGroupable.h"
#include "ui/input/QLKeyCodes.h"
#include "ui/input/QLUIKeyboard.h"
#include "ui/widgets/QLUIMsg.h"
#include "ui/widgets/QLWidget.h"

KRFrameWnd::KRFrameWnd(GroupOrientation orientation) {
    // A vertical group is walked with Up and Down, which leaves Left and Right for stepping
    // through the list boxes; a horizontal group swaps the two pairs.
    const bool vertical = orientation != GroupOrientationHorizontal;
    mulGroupPreviousKey = vertical ? KeyUp : KeyLeft;
    mulGroupNextKey = vertical ? KeyDown : KeyRight;
    mulFocusablePreviousKey = vertical ? KeyLeft : KeyUp;
    mulFocusableNextKey = vertical ? KeyRight : KeyDown;
}

KRFrameWnd::~KRFrameWnd() {
    mvectorGroup.clear();
    mvectorFocusables.clear();
}

bool KRFrameWnd::AddGroupableWidget(KRWidgetGroupable* widget) {
    if (widget == nullptr) return false;
    mvectorGroup.push_back(widget);
    // AddWidget answers with a number, and zero counts as success here.
    return AddWidget(widget->GetWidget()) == 0;
}

bool KRFrameWnd::AddFocusableWidget(KRWidgetFocusable* widget) {
    if (widget == nullptr) return false;
    mvectorFocusables.push_back(widget);
    widget->mpOwnerWindow = this;
    return AddWidget(widget->GetWidget()) == 0;
}

bool KRFrameWnd::ClearGroup() {
    mvectorGroup.clear();
    // The index goes together with the list, as it would otherwise point into an empty vector.
    miFocusedGroupable = kNoFocus;
    return DeleteWidget(nullptr);
}

bool KRFrameWnd::HasGroupableWidget(const KRWidgetGroupable* widget) const {
    return std::find(mvectorGroup.begin(), mvectorGroup.end(), widget) != mvectorGroup.end();
}

bool KRFrameWnd::HasFocusableWidget(const KRWidgetFocusable* widget) const {
    return std::find(mvectorFocusables.begin(), mvectorFocusables.end(), widget) != mvectorFocusables.end();
}

bool KRFrameWnd::HasWidget(const QLWidget* widget) const {
    return std::any_of(mvectorGroup.begin(), mvectorGroup.end(),
                       [widget](KRWidgetGroupable* member) { return member->GetWidget() == widget; });
}

int KRFrameWnd::FindWidget(const QLWidget* widget) {
    for (size_t i = 0; i < mvectorGroup.size(); ++i)
        if (mvectorGroup[i]->GetWidget() == widget) return static_cast<int>(i);
    // The group size means not found, so a caller must compare with it before using the result as
    // an index.
    return static_cast<int>(mvectorGroup.size());
}

bool KRFrameWnd::HasNonSleepingGroupableWidget() const {
    return std::any_of(mvectorGroup.begin(), mvectorGroup.end(),
                       [](const KRWidgetGroupable* member) { return !member->IsSleeping(); });
}

// Walks a to its last record, appends b there and returns the head of the joined chain. Either
// argument may be null: a null a gives b, and a null b leaves a as it was.
QLUIEvent* KRFrameWnd::LinkEvents(QLUIEvent* a, QLUIEvent* b) const {
    if (a == nullptr) return b;
    QLUIEvent* last = a;
    for (;;) {
        // Widgets reuse their records: one already in chain a is not linked
        // again, which would close a loop.
        if (last == b) return a;
        if (last->mpNext == nullptr) break;
        last = last->mpNext;
    }
    last->mpNext = b;
    return a;
}

KRFrameWnd::NavigationKey KRFrameWnd::GetKey(const QLUIInput& input) const {
    const QLUIKeyboard* keyboard = input.mpKeyboard;
    if (keyboard == nullptr) return KeyNone;
    // Codes are tried in rising order and the first that yields a key wins, so one call reports a
    // single key even when several are down.
    for (unsigned short code = 0; code < 256; ++code) {
        const int32_t state = keyboard->GetStateOfKey(code);
        if (state == QLUIKeyboard::KeyDown) {
            const int32_t phase = keyboard->GetRepeatPhase(code);
            // A key that is down counts only in repeat phases 0 and 2. Return is stricter and
            // counts in phase 0 alone, so phase 2 does not report a second press.
            if (phase != 0 && phase != 2) continue;
            switch (code) {
                case kKeyReturn:
                    if (phase == 0) return KeyReturnPressed;
                    break;
                case kKeyUp: return KeyUp;
                case kKeyLeft: return KeyLeft;
                case kKeyRight: return KeyRight;
                case kKeyDown: return KeyDown;
                default: break;
            }
        } else if (state == QLUIKeyboard::KeyUp) {
            // Up is the normal state of a key at rest, so a release is reported only if the key
            // has also changed.
            if (code == kKeyReturn && keyboard->HasKeyChanged(code)) return KeyReturnReleased;
        }
    }
    return KeyNone;
}

QLUIEvent* KRFrameWnd::ProcessInput(const QLUIInput& input) {
    QLUIEvent* chain = QLFrameWnd::ProcessInput(input);
    const QLWidget* focused =
        miFocusedFocusable == kNoFocus ? nullptr : mvectorFocusables[static_cast<size_t>(miFocusedFocusable)]->GetWidget();
    bool mouse = false;
    // Window messages and reports from the focused list box do not cancel the keyboard focus; a
    // report from another source does, and the search stops at the first one.
    for (const QLUIEvent* e = chain; e != nullptr && !mouse; e = e->mpNext)
        mouse = e->mulMessage != QLUIMsgWindow && (focused == nullptr || e->mpSource != focused);
    if (mouse) return LinkEvents(chain, ResetFocusedWidgets());
    return LinkEvents(chain, ProcessInputForNavigation(input));
}

QLUIEvent* KRFrameWnd::ProcessInputForNavigation(const QLUIInput& input) {
    // Keys are ignored when the group is empty, even if there are list boxes, and for as long as a
    // group member is not sleeping.
    if (!mbNavigationEnabled || mvectorGroup.empty() || HasNonSleepingGroupableWidget()) return nullptr;
    const NavigationKey key = GetKey(input);
    if (key == KeyNone) return nullptr;
    // While a list box has the focus, the keys along the group do not move a button highlight as
    // well.
    if (key == mulGroupNextKey) return miFocusedFocusable == kNoFocus ? MoveGroupFocusDown() : nullptr;
    if (key == mulGroupPreviousKey) return miFocusedFocusable == kNoFocus ? MoveGroupFocusUp() : nullptr;
    if (key == mulFocusablePreviousKey) return MoveFocusableFocusPrevious();
    if (key == mulFocusableNextKey) return MoveFocusableFocusNext();
    if (miFocusedGroupable == kNoFocus) return nullptr;
    KRWidgetGroupable* member = mvectorGroup[static_cast<size_t>(miFocusedGroupable)];
    if (key == KeyReturnPressed) return member->SetGroupSelected(true);
    if (key == KeyReturnReleased) {
        // The focus is dropped completely before Activate runs, looks first and then the index.
        // The reports of Activate come last in the chain, and another Return does nothing until a
        // member is focused again.
        QLUIEvent* chain = member->SetGroupFocused(false);
        chain = LinkEvents(chain, member->SetGroupSelected(false));
        miFocusedGroupable = kNoFocus;
        return LinkEvents(chain, member->Activate());
    }
    return nullptr;
}

// Changes only the looks. The index stays because MoveGroupFocus still needs it to find the
// neighbour; callers that end the focus reset it themselves.
QLUIEvent* KRFrameWnd::DropGroupHighlight() {
    if (miFocusedGroupable == kNoFocus) return nullptr;
    KRWidgetGroupable* member = mvectorGroup[static_cast<size_t>(miFocusedGroupable)];
    return LinkEvents(member->SetGroupFocused(false), member->SetGroupSelected(false));
}

QLUIEvent* KRFrameWnd::MoveGroupFocus(int step) {
    const int count = static_cast<int>(mvectorGroup.size());
    if (count == 0) return nullptr;
    QLUIEvent* chain = DropGroupHighlight();
    // Without a focus the walk enters at the first member going down and at the last going up.
    // Otherwise adding count keeps the remainder from going negative: with 3 members, focus 0 and
    // step -1, (0 - 1 + 3) % 3 gives 2.
    int start;
    if (miFocusedGroupable == kNoFocus)
        start = step > 0 ? 0 : count - 1;
    else
        start = (miFocusedGroupable + step + count) % count;
    // Makes at most one full round and skips members whose widget is null or disabled. The present
    // member is tried last, so a lone enabled button gets its highlight back.
    for (int i = 0, at = start; i < count; ++i, at = (at + step + count) % count) {
        KRWidgetGroupable* member = mvectorGroup[static_cast<size_t>(at)];
        const QLWidget* widget = member->GetWidget();
        if (widget != nullptr && widget->mbEnabled) {
            miFocusedGroupable = at;
            return LinkEvents(chain, member->SetGroupFocused(true));
        }
    }
    return chain;
}

QLUIEvent* KRFrameWnd::MoveGroupFocusDown() { return MoveGroupFocus(1); }

QLUIEvent* KRFrameWnd::MoveGroupFocusUp() { return MoveGroupFocus(-1); }

QLUIEvent* KRFrameWnd::FocusGroupable(KRWidgetGroupable* widget) {
    QLUIEvent* chain = DropGroupHighlight();
    const auto found = std::find(mvectorGroup.begin(), mvectorGroup.end(), widget);
    if (found == mvectorGroup.end()) return chain;
    miFocusedGroupable = static_cast<int>(found - mvectorGroup.begin());
    return LinkEvents(chain, widget->SetGroupFocused(true));
}

QLUIEvent* KRFrameWnd::MoveFocusableFocusPrevious() {
    if (mvectorFocusables.empty()) return nullptr;
    // The first step takes the highlight off the group and enters the list boxes at the last one.
    // With two boxes, repeated steps give index 1, then 0, and then stay there.
    if (miFocusedFocusable == kNoFocus) {
        QLUIEvent* chain = DropGroupHighlight();
        miFocusedGroupable = kNoFocus;
        miFocusedFocusable = static_cast<int>(mvectorFocusables.size()) - 1;
        return LinkEvents(chain, mvectorFocusables.back()->SetFocusableActive(true));
    }
    if (miFocusedFocusable == 0) return nullptr;
    QLUIEvent* chain = mvectorFocusables[static_cast<size_t>(miFocusedFocusable)]->SetFocusableActive(false);
    --miFocusedFocusable;
    return LinkEvents(chain, mvectorFocusables[static_cast<size_t>(miFocusedFocusable)]->SetFocusableActive(true));
}

QLUIEvent* KRFrameWnd::MoveFocusableFocusNext() {
    if (mvectorFocusables.empty() || miFocusedFocusable == kNoFocus) return nullptr;
    QLUIEvent* chain = mvectorFocusables[static_cast<size_t>(miFocusedFocusable)]->SetFocusableActive(false);
    ++miFocusedFocusable;
    // Stepping past the last box leaves the list boxes. The group keys work again, but this step
    // highlights no button.
    if (miFocusedFocusable >= static_cast<int>(mvectorFocusables.size())) {
        miFocusedFocusable = kNoFocus;
        return chain;
    }
    return LinkEvents(chain, mvectorFocusables[static_cast<size_t>(miFocusedFocusable)]->SetFocusableActive(true));
}

// Acts on the group: it drops the button highlight and its index, and leaves the list boxes alone.
QLUIEvent* KRFrameWnd::ResetFocusedFocusableWidget() {
    QLUIEvent* chain = DropGroupHighlight();
    miFocusedGroupable = kNoFocus;
    return chain;
}

// Acts on the list boxes: it deactivates the focused one, if there is one, and leaves the group
// index alone.
QLUIEvent* KRFrameWnd::ResetFocusedGroupableWidget() {
    if (miFocusedFocusable == kNoFocus) return nullptr;
    QLUIEvent* chain = mvectorFocusables[static_cast<size_t>(miFocusedFocusable)]->SetFocusableActive(false);
    miFocusedFocusable = kNoFocus;
    return chain;
}

QLUIEvent* KRFrameWnd::ResetFocusedWidgets() {
    QLUIEvent* chain = ResetFocusedFocusableWidget();
    return LinkEvents(chain, ResetFocusedGroupableWidget());
}
