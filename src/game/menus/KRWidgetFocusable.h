// A widget that takes the keyboard over while the menu window gives it the
// focus (the menu list boxes).
#pragma once

#include "ui/widgets/QLUIEvent.h"

class KRFrameWnd;
class QLWidget;

class KRWidgetFocusable {
public:
    virtual QLWidget* GetWidget() = 0;
    virtual QLUIEvent* SetFocusableActive(bool active) = 0;

    KRFrameWnd* mpOwnerWindow = nullptr;  // set when added to a window
    bool mbActive = false;
    bool mbFocusable = true;

protected:
    ~KRWidgetFocusable() = default;
};
