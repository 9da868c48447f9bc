// A picture: the single picture of a picture resource, hidden while
// disabled. It reports clicks and hovering but has no look of its own for
// them, and answers its shortcut key only while the pointer is elsewhere.
#pragma once

#include "ui/widgets/QLWidgetRendered.h"

template <class R>
class QLWidgetPicture : public QLWidgetRendered<R> {
public:
    QLWidgetPicture() = default;
    ~QLWidgetPicture() override = default;

    QLUIEvent* ProcessInput(const QLUIInput& input) override {
        if (!this->mbEnabled) return nullptr;
        if (this->IsHit(input)) {
            if (input.muwClickFlags & QLUIMouse::LeftHeld) return nullptr;
            if (input.muwClickFlags & QLUIMouse::LeftClick) return this->Report(this->ActivationMessage(), 0);
            return this->Report(QLUIMsgFocus, 0);
        }
        switch (this->ShortcutState(input)) {
            case QLUIKeyboard::KeyDown: return nullptr;
            case QLUIKeyboard::KeyReleased: return this->Report(this->ActivationMessage(), 0);
            default: this->mulState = QLWidgetStateNormal; return nullptr;
        }
    }

    QLResourceWidgetID TransformStateIntoID() override {
        return this->mbEnabled ? QLResourceWidgetIDDisabled : QLResourceWidgetIDNone;
    }
};
