// A radio button: selecting it turns off the other buttons of its ring,
// which the owner links through mpNextRadio (the last back to the first;
// null for a button alone). A right click turns a selected button off
// without selecting another.
#pragma once

#include "engine/QLError.h"
#include "ui/widgets/QLWidgetToggleButton.h"

template <class R>
class QLWidgetRadioButton : public QLWidgetToggleButton<R> {
public:
    QLWidgetRadioButton() = default;
    ~QLWidgetRadioButton() override = default;

    // The message tells only whether the button was already on.
    QLUIEvent* ProcessInput(const QLUIInput& input) override {
        if (!this->mbEnabled) return this->IsHit(input) ? this->Report(QLUIMsgDisabled, 0) : nullptr;
        if (this->ShortcutState(input) == QLUIKeyboard::KeyReleased) {
            this->mbOn = true;
            return Select();
        }
        if (this->IsHit(input)) {
            if (input.muwClickFlags & QLUIMouse::LeftClick) {
                if (this->mbOn) {
                    ReleaseOthers();
                    return this->Report(QLUIMsgClickAgain, 0);
                }
                this->mbOn = true;
                this->mulState = QLWidgetStateSelectedSecond;
                ReleaseOthers();
                return this->Report(QLUIMsgClick, 0);
            }
            if (input.muwClickFlags & QLUIMouse::LeftDoubleClick) {
                this->mbOn = true;
                return Select();
            }
            if ((input.muwClickFlags & QLUIMouse::RightClick) && this->mbOn) {
                this->mbOn = false;
                this->mulState = QLWidgetStateSelectedFirst;
                return this->Report(QLUIMsgRightClick, 0);
            }
            if (!this->mbFocusHighlight) return this->Report(QLUIMsgDisabled, 0);
            this->mulState = this->mbOn ? QLWidgetStateFocusedSecond : QLWidgetStateFocusedFirst;
            return this->Report(QLUIMsgFocus, 0);
        }
        this->LeaveToggleStates();
        return nullptr;
    }

    QLResourceWidgetID TransformStateIntoID() override {
        if (!this->mbEnabled) return QLResourceWidgetIDDisabled;
        switch (this->mulState) {
            case QLWidgetStateSelectedSecond:
            case QLWidgetStatePushedSecond: return this->OnPicture();
            case QLWidgetStateFocusedFirst:
            case QLWidgetStateFocusedSecond:
                if (this->mbFocusHighlight) return QLResourceWidgetIDFocused;
                return this->mbOn ? this->OnPicture() : this->OffPicture();
            default: return this->OffPicture();
        }
    }

    // Turns off every other button of the ring. A ring that does not come
    // back to this button (mis-linked by its owner) is released once round
    // its loop and reported, not walked forever.
    void ReleaseOthers() {
        QLWidgetRadioButton* slow = mpNextRadio;
        QLWidgetRadioButton* fast = mpNextRadio;
        while (slow != nullptr && slow != this) {
            slow->TurnOff();
            slow = slow->mpNextRadio;
            // Two steps for one: meeting the slow walk means a loop that
            // never reaches this button.
            for (int step = 0; step < 2 && fast != nullptr && fast != this; ++step) fast = fast->mpNextRadio;
            if (fast != nullptr && fast != this && fast == slow) {
                QLWidgetRadioButton* each = slow;
                do {
                    each->TurnOff();
                    each = each->mpNextRadio;
                } while (each != slow);
                QLError(false, "ui/widgets/QLWidgetRadioButton", __LINE__,
                        "The radio ring of widget %u does not come back to it", this->mulID);
                return;
            }
        }
    }

    QLWidgetRadioButton* mpNextRadio = nullptr;

private:
    // A selected look becomes the matching unselected one.
    void TurnOff() {
        if (!this->mbOn) return;
        this->mbOn = false;
        if (this->mulState == QLWidgetStateFocusedSecond)
            this->mulState = QLWidgetStateFocusedFirst;
        else if (this->mulState == QLWidgetStateSelectedSecond)
            this->mulState = QLWidgetStateSelectedFirst;
    }
    // As a shortcut release: a button already at rest on repeats, any
    // other is selected.
    QLUIEvent* Select() {
        ReleaseOthers();
        if (this->mulState == QLWidgetStateSelectedSecond) return this->Report(QLUIMsgClickAgain, 0);
        this->mulState = QLWidgetStateSelectedSecond;
        return this->Report(QLUIMsgClick, 0);
    }
};
