// The menu window: a frame window with keyboard navigation. The arrow keys
// move a highlight through the group of buttons and into and out of the
// list boxes; Return pressed shows the highlighted button pushed and its
// release activates it. Any report from the mouse drops the highlight.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/widgets/QLFrameWnd.h"

class KRWidgetFocusable;
class KRWidgetGroupable;

class KRFrameWnd : public QLFrameWnd {
public:
    enum GroupOrientation { GroupOrientationVertical = 0, GroupOrientationHorizontal = 1 };
    enum NavigationKey : uint32_t {
        KeyNone = 0,
        KeyLeft = 1,
        KeyUp = 2,
        KeyRight = 3,
        KeyDown = 4,
        KeyReturnPressed = 5,
        KeyReturnReleased = 6,
    };
    static constexpr int kNoFocus = -1;

    explicit KRFrameWnd(GroupOrientation orientation);
    ~KRFrameWnd() override;

    bool AddGroupableWidget(KRWidgetGroupable* widget);
    bool AddFocusableWidget(KRWidgetFocusable* widget);
    bool ClearGroup();
    bool HasGroupableWidget(const KRWidgetGroupable* widget) const;
    bool HasFocusableWidget(const KRWidgetFocusable* widget) const;
    bool HasWidget(const QLWidget* widget) const;
    // The group position of the member showing `widget`, or the group size.
    int FindWidget(const QLWidget* widget);
    bool HasNonSleepingGroupableWidget() const;
    QLUIEvent* LinkEvents(QLUIEvent* a, QLUIEvent* b) const;
    NavigationKey GetKey(const QLUIInput& input) const;

    QLUIEvent* ProcessInput(const QLUIInput& input) override;
    QLUIEvent* ProcessInputForNavigation(const QLUIInput& input);
    QLUIEvent* MoveGroupFocusDown();
    QLUIEvent* MoveGroupFocusUp();
    QLUIEvent* MoveFocusableFocusNext();
    QLUIEvent* MoveFocusableFocusPrevious();
    QLUIEvent* FocusGroupable(KRWidgetGroupable* widget);
    QLUIEvent* ResetFocusedWidgets();
    QLUIEvent* ResetFocusedFocusableWidget();
    QLUIEvent* ResetFocusedGroupableWidget();

    int GetFocusedGroupable() const { return miFocusedGroupable; }
    int GetFocusedFocusable() const { return miFocusedFocusable; }
    // The keyboard navigation; a key capture switches it off.
    void SetNavigationEnabled(bool on) { mbNavigationEnabled = on; }

protected:
    uint32_t mulGroupPreviousKey;
    uint32_t mulGroupNextKey;
    uint32_t mulFocusablePreviousKey;
    uint32_t mulFocusableNextKey;
    std::vector<KRWidgetGroupable*> mvectorGroup;          // not owned
    std::vector<KRWidgetFocusable*> mvectorFocusables;     // not owned
    int miFocusedGroupable = kNoFocus;
    int miFocusedFocusable = kNoFocus;
    bool mbNavigationEnabled = true;

private:
    // Removes the highlight and pushed look of the focused member.
    QLUIEvent* DropGroupHighlight();
    // The walk of MoveGroupFocusDown and MoveGroupFocusUp.
    QLUIEvent* MoveGroupFocus(int step);
};
