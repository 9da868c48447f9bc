// A member of a menu window's keyboard-navigable group (the text buttons).
#pragma once

#include "ui/widgets/QLUIEvent.h"

class QLWidget;

class KRWidgetGroupable {
public:
    // Acts as if clicked.
    virtual QLUIEvent* Activate() = 0;
    virtual QLWidget* GetWidget() = 0;
    // Idle for the mouse: neither hovered nor pushed.
    virtual bool IsSleeping() const = 0;
    virtual QLUIEvent* SetGroupFocused(bool focused) = 0;
    // The pushed look of a keyboard press.
    virtual QLUIEvent* SetGroupSelected(bool selected) = 0;

protected:
    ~KRWidgetGroupable() = default;
};
