// A push button: pushed while the left button or its shortcut key is held
// on it, clicked when released there, focused under the pointer.
#pragma once

#include "ui/widgets/QLWidgetRendered.h"

template <class R>
class QLWidgetButton : public QLWidgetRendered<R> {
public:
    QLWidgetButton() = default;
    ~QLWidgetButton() override = default;

    QLUIEvent* ProcessInput(const QLUIInput& input) override {
        if (!this->mbEnabled) return nullptr;
        switch (this->ShortcutState(input)) {
            case QLUIKeyboard::KeyDown:
                this->mulState = QLWidgetStatePushed;
                return nullptr;
            case QLUIKeyboard::KeyReleased:
                this->mulState = QLWidgetStateClicked;
                return this->Report(this->ActivationMessage(), 0);
            default: break;
        }
        if (!this->IsHit(input)) {
            this->mulState = QLWidgetStateNormal;
            return nullptr;
        }
        if (input.muwClickFlags & QLUIMouse::LeftHeld) {
            this->mulState = QLWidgetStatePushed;
            return nullptr;
        }
        if (input.muwClickFlags & QLUIMouse::LeftClick) {
            this->mulState = QLWidgetStateClicked;
            return this->Report(this->ActivationMessage(), 0);
        }
        if (input.muwClickFlags & QLUIMouse::RightClick) {
            this->mulState = QLWidgetStateNormal;
            return this->Report(QLUIMsgRightClick, 0);
        }
        if (this->mbFocusHighlight) this->mulState = QLWidgetStateFocused;
        return this->Report(QLUIMsgFocus, 0);
    }

    // A clicked button keeps its pushed picture until the pointer moves on
    // it or leaves it.
    QLResourceWidgetID TransformStateIntoID() override { return ButtonID(this->mulState); }

    // Changes the pictures at run time; an alpha-constant renderer may
    // cross-fade to them.
    virtual bool SetResource(uint32_t resource) { return this->mRenderer.SetResource(resource); }

protected:
    QLResourceWidgetID ButtonID(uint32_t state) const {
        if (!this->mbEnabled) return QLResourceWidgetIDDisabled;
        switch (state) {
            case QLWidgetStateFocused: return QLResourceWidgetIDFocused;
            case QLWidgetStateClicked:
            case QLWidgetStatePushed: return QLResourceWidgetIDPushed;
            default: return this->RestPicture();
        }
    }
};
