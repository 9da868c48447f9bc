// A toggle button: each click or shortcut release flips it between off
// (its first state) and on (its second).
#pragma once

#include "ui/widgets/QLWidgetButton.h"

// Input handling keeps two members in step: mbOn, the logical value, and mulState, the look.
// TransformStateIntoID reads mulState and never mbOn, so code that changes mbOn must set a
// matching state too, as Flip does.
template <class R>
class QLWidgetToggleButton : public QLWidgetButton<R> {
public:
    QLWidgetToggleButton() { this->mulState = QLWidgetStateSelectedFirst; }
    ~QLWidgetToggleButton() override = default;

    QLUIEvent* ProcessInput(const QLUIInput& input) override {
        if (!this->mbEnabled) return nullptr;
        // The shortcut key is checked before the pointer, so a held key hides a click arriving in
        // the same pass.
        switch (this->ShortcutState(input)) {
            case QLUIKeyboard::KeyDown:
                // mbOn stays as it is until the release. A button that is on goes to PushedFirst
                // and already shows its off picture.
                this->mulState = mbOn ? QLWidgetStatePushedFirst : QLWidgetStatePushedSecond;
                return nullptr;
            case QLUIKeyboard::KeyReleased: return Flip();
            default: break;
        }
        if (this->IsHit(input)) {
            // Tested before LeftClick, so input carrying both flags reports the current value
            // without flipping.
            if (input.muwClickFlags & QLUIMouse::LeftDoubleClick) return this->Report(QLUIMsgClickAgain, mbOn ? 1 : 0);
            if (input.muwClickFlags & QLUIMouse::LeftClick) return Flip();
            if (input.muwClickFlags & QLUIMouse::RightClick) return this->Report(QLUIMsgRightClick, 0);
            if (this->mbFocusHighlight) {
                this->mulState = mbOn ? QLWidgetStateFocusedSecond : QLWidgetStateFocusedFirst;
                return this->Report(QLUIMsgFocus, 0);
            }
        }
        // A hit without click flags also ends up here when focus highlight is off.
        this->LeaveToggleStates();
        return nullptr;
    }

    // A toggle held by its shortcut key shows the picture of the state it
    // will reach.
    QLResourceWidgetID TransformStateIntoID() override {
        if (!this->mbEnabled) return QLResourceWidgetIDDisabled;
        switch (this->mulState) {
            case QLWidgetStateFocusedSecond:
                if (this->mbFocusHighlight) return QLResourceWidgetIDSelected;
                return OnPicture();
            case QLWidgetStateSelectedSecond:
            case QLWidgetStatePushedSecond: return OnPicture();
            case QLWidgetStateFocusedFirst:
                if (this->mbFocusHighlight) return QLResourceWidgetIDFocused;
                return OffPicture();
            default: return OffPicture();
        }
    }

    bool mbOn = false;

protected:
    QLResourceWidgetID OnPicture() const { return this->mbVisible ? QLResourceWidgetIDPushed : QLResourceWidgetIDNone; }
    QLResourceWidgetID OffPicture() const { return this->RestPicture(); }

private:
    QLUIEvent* Flip() {
        mbOn = !mbOn;
        this->mulState = mbOn ? QLWidgetStateSelectedSecond : QLWidgetStateSelectedFirst;
        // The message depends on the last one reported: a click after a focus report gives
        // QLUIMsgClick, a click straight after another gives QLUIMsgClickAgain. The value carries
        // the new mbOn.
        return this->Report(this->ActivationMessage(), mbOn ? 1 : 0);
    }
};
