// The menu's toggle: on with a click (with the click sound), off with the
// next click (without one). The mouse press is held modal until release.
#pragma once

#include "game/menus/KRWidgetNoisy.h"
#include "ui/widgets/QLUI.h"
#include "ui/widgets/QLWidgetToggleButton.h"

// Keeps a two-position switch as a state machine with a resting, a focused and a pushed state for
// each position: the First states are off, the Second states are on. Dispatch hands each input to
// the handler of the current state, and that handler alone moves mulState, keeps mbOn in step and
// returns the report. ProcessInput adds the sound afterwards, so a subclass can call Dispatch, or
// override a single handler, and still decide itself when the sound is made.
template <class R>
class KRWidgetToggleButton : public QLWidgetToggleButton<R>, public KRWidgetNoisy {
public:
    KRWidgetToggleButton() : KRWidgetNoisy(KRWidgetNoisyIDButton) {
        this->mulState = QLWidgetStateSelectedFirst;
        this->mbOn = false;
        // ClickAgain and DoubleClick have no entry here, which is what keeps switching off silent.
        mmapSounds[QLUIMsgFocus] = KRWidgetNoisyEventFocus;
        mmapSounds[QLUIMsgClick] = KRWidgetNoisyEventActivate;
    }
    ~KRWidgetToggleButton() override = default;

    QLUIEvent* ProcessInput(const QLUIInput& input) override {
        QLUIEvent* report = Dispatch(input);
        ProcessEvents2MakeNoise(report);
        return report;
    }

    virtual QLUIEvent* ProcessInputSelectedFirst(const QLUIInput& input) {
        // Focus needs a free pointer: one that arrives with the button already held is ignored
        // until it is let go.
        if (this->mbEnabled && this->IsHit(input) && !Held(input)) {
            this->mulState = QLWidgetStateFocusedFirst;
            return this->Report(QLUIMsgFocus, 0);
        }
        return nullptr;
    }
    virtual QLUIEvent* ProcessInputFocusedFirst(const QLUIInput& input) {
        Hover(input, QLWidgetStatePushedFirst, QLWidgetStateSelectedFirst, false);
        return nullptr;
    }
    virtual QLUIEvent* ProcessInputPushedFirst(const QLUIInput& input) {
        const bool hit = this->IsHit(input);
        if (hit && Released(input)) {
            // The state goes to rest, not to focused, so if the pointer stays on the widget with
            // nothing held, the next input focuses it again and sends another Focus report.
            this->mulState = QLWidgetStateSelectedSecond;
            this->mbOn = true;
            SetModal(input, false);
            return this->Report(QLUIMsgClick, 0);
        }
        // Dragging out while holding falls back to focused without ending the modal hold. Hover
        // then pushes again if the pointer returns, or goes to rest without a click once the
        // button is let go outside.
        if (!hit && Held(input)) this->mulState = QLWidgetStateFocusedFirst;
        return nullptr;
    }
    virtual QLUIEvent* ProcessInputSelectedSecond(const QLUIInput& input) {
        if (this->mbEnabled && this->IsHit(input) && !Held(input)) {
            this->mulState = QLWidgetStateFocusedSecond;
            return this->Report(QLUIMsgFocus, 0);
        }
        return nullptr;
    }
    virtual QLUIEvent* ProcessInputFocusedSecond(const QLUIInput& input) {
        Hover(input, QLWidgetStatePushedSecond, QLWidgetStateSelectedSecond, true);
        return nullptr;
    }
    virtual QLUIEvent* ProcessInputPushedSecond(const QLUIInput& input) {
        const bool hit = this->IsHit(input);
        if (hit && Released(input)) {
            // Only the plain click flag switches off. With flags 0x01 the toggle goes off; with
            // 0x08 alone it stays on, and the report still says ClickAgain.
            if (input.muwClickFlags & kClick) {
                this->mulState = QLWidgetStateSelectedFirst;
                this->mbOn = false;
            } else {
                this->mulState = QLWidgetStateSelectedSecond;
                this->mbOn = true;
            }
            SetModal(input, false);
            QLUIEvent* report = this->Report(QLUIMsgClickAgain, 0);
            // The double click travels as a second record behind ClickAgain, so it needs storage
            // of its own; the null mpNext ends the chain.
            if (input.muwClickFlags & kDoubleClick) {
                mUIEventSecond.mulMessage = QLUIMsgDoubleClick;
                mUIEventSecond.mpSource = this;
                mUIEventSecond.mulValue = 0;
                mUIEventSecond.mpNext = nullptr;
                report->mpNext = &mUIEventSecond;
            }
            return report;
        }
        if (!hit && Held(input)) this->mulState = QLWidgetStateFocusedSecond;
        return nullptr;
    }

    // Overwritten by each double click, so the chained record must be read before the next one.
    QLUIEvent mUIEventSecond;

protected:
    static constexpr uint16_t kClick = 0x01;
    static constexpr uint16_t kDoubleClick = 0x08;
    static constexpr uint16_t kHeld = 0x40;

    static bool Held(const QLUIInput& input) { return (input.muwClickFlags & kHeld) != 0; }
    static bool Released(const QLUIInput& input) { return (input.muwClickFlags & (kClick | kDoubleClick)) != 0; }
    void SetModal(const QLUIInput& input, bool modal) {
        if (input.mpUI != nullptr) input.mpUI->mpModalWidget = modal ? this : nullptr;
    }
    QLUIEvent* Dispatch(const QLUIInput& input) {
        switch (this->mulState) {
            case QLWidgetStateFocusedFirst: return ProcessInputFocusedFirst(input);
            case QLWidgetStateSelectedFirst: return ProcessInputSelectedFirst(input);
            case QLWidgetStatePushedFirst: return ProcessInputPushedFirst(input);
            case QLWidgetStateFocusedSecond: return ProcessInputFocusedSecond(input);
            case QLWidgetStateSelectedSecond: return ProcessInputSelectedSecond(input);
            case QLWidgetStatePushedSecond: return ProcessInputPushedSecond(input);
            default: return nullptr;
        }
    }

private:
    // Under the pointer: a press pushes; leaving goes back to rest.
    void Hover(const QLUIInput& input, uint32_t pushed, uint32_t rest, bool on) {
        if (this->IsHit(input)) {
            if (Held(input)) {
                this->mulState = pushed;
                SetModal(input, true);
            }
            return;
        }
        // While the button is held outside, the state stays focused, so the drag can still come
        // back.
        if (!Held(input)) {
            this->mulState = rest;
            this->mbOn = on;
            if (Released(input)) SetModal(input, false);
        }
    }
};
