// The menu's text button: a caption that the mouse or the menu window's
// keyboard navigation activates, with the menu button sounds.
#pragma once

#include "game/menus/KRFrameWnd.h"
#include "game/menus/KRWidgetGroupable.h"
#include "game/menus/KRWidgetNoisy.h"
#include "ui/widgets/QLUI.h"
#include "ui/widgets/QLWidgetRendered.h"

// Runs a caption button from two independent sources. The mouse drives mulState through normal,
// focused and pushed, with the UI's modal widget set from the press to the release; the window's
// keyboard navigation sets the two group flags and calls Activate. Both end in the same Click
// report and sound, and TransformStateIntoID merges them into one picture, with the group flags
// taking precedence over the mouse state.
template <class R>
class KRWidgetMenuTextButton : public QLWidgetRendered<R>, public KRWidgetNoisy, public KRWidgetGroupable {
public:
    // 2: pushed with the pointer outside; 3: pushed with it inside.
    KRWidgetMenuTextButton() : KRWidgetNoisy(KRWidgetNoisyIDButton) {
        mmapSounds[QLUIMsgFocus] = KRWidgetNoisyEventFocus;
        mmapSounds[QLUIMsgClick] = KRWidgetNoisyEventActivate;
    }
    ~KRWidgetMenuTextButton() override = default;

    QLUIEvent* ProcessInput(const QLUIInput& input) override {
        if (!this->mbEnabled) return nullptr;
        // A shortcut key acts as a click when it is let go, unless the
        // window's keyboard navigation has a button in hand: the same key
        // then activates that one.
        if (this->ShortcutState(input) == QLUIKeyboard::KeyReleased && !NavigationHolds()) {
            QLUIEvent* report = this->Report(QLUIMsgClick, 0);
            ProcessEvents2MakeNoise(report);
            return report;
        }
        const bool hit = this->mboxWidget.IsBoxed(input.mpointPosition);
        const bool held = (input.muwClickFlags & 0x40) != 0;
        // A release can arrive under either flag, so both count as a click when the pointer is
        // inside.
        const bool released = (input.muwClickFlags & (0x01 | 0x08)) != 0;
        QLUIEvent* report = nullptr;
        switch (this->mulState) {
            case QLWidgetStateNormal:
                // A button already held when the pointer arrives does not focus the widget, so a
                // press begun elsewhere and dragged here cannot click it.
                if (hit && !held) {
                    this->mulState = QLWidgetStateFocused;
                    report = this->Report(QLUIMsgFocus, 0);
                }
                break;
            case QLWidgetStateFocused:
                if (!hit) {
                    this->mulState = QLWidgetStateNormal;
                } else if (held) {
                    this->mulState = QLWidgetStatePushed;
                    // The press is held as modal while the state moves between pushed and clicked;
                    // the two release branches below give it up.
                    SetModal(input, true);
                }
                break;
            case QLWidgetStateClicked:
                if (hit) {
                    this->mulState = QLWidgetStatePushed;
                } else if (input.muwClickFlags & 0x01) {
                    // Letting go outside cancels the press: back to normal, with no report and no
                    // sound.
                    SetModal(input, false);
                    this->mulState = QLWidgetStateNormal;
                }
                break;
            case QLWidgetStatePushed:
                if (!hit) {
                    this->mulState = QLWidgetStateClicked;
                } else if (released) {
                    SetModal(input, false);
                    this->mulState = QLWidgetStateFocused;
                    report = this->Report(QLUIMsgClick, 0);
                }
                break;
            default: break;
        }
        ProcessEvents2MakeNoise(report);
        return report;
    }

    QLResourceWidgetID TransformStateIntoID() override {
        if (!this->mbEnabled) return QLResourceWidgetIDDisabled;
        // The order decides the picture: a group-selected button looks pushed even while mulState
        // is normal, and a disabled one looks disabled whatever the flags say.
        if (mbGroupSelected) return QLResourceWidgetIDPushed;
        if (mbGroupFocused) return QLResourceWidgetIDFocused;
        switch (this->mulState) {
            case QLWidgetStateNormal: return QLResourceWidgetIDNormal;
            case QLWidgetStatePushed: return QLResourceWidgetIDPushed;
            // Covers focused and also the press whose pointer has moved outside, which therefore
            // looks focused until the pointer returns.
            default: return QLResourceWidgetIDFocused;
        }
    }

    QLUIEvent* Activate() override {
        if (!this->mbEnabled) return nullptr;
        QLUIEvent* report = this->Report(QLUIMsgClick, 0);
        ProcessEvents2MakeNoise(report);
        return report;
    }
    QLWidget* GetWidget() override { return this; }
    bool IsSleeping() const override { return this->mulState == QLWidgetStateNormal; }
    QLUIEvent* SetGroupFocused(bool focused) override {
        // The flag is stored even for a disabled button, but only an enabled one that gains the
        // focus reports and sounds.
        mbGroupFocused = focused;
        if (!focused || !this->mbEnabled) return nullptr;
        QLUIEvent* report = this->Report(QLUIMsgFocus, 0);
        ProcessEvents2MakeNoise(report);
        return report;
    }
    QLUIEvent* SetGroupSelected(bool selected) override {
        // Selection only changes the picture; the click itself comes from Activate.
        mbGroupSelected = selected;
        return nullptr;
    }

    bool mbGroupFocused = false;
    bool mbGroupSelected = false;

private:
    bool NavigationHolds() const {
        // The cast gives null when the button has no window or sits in another kind of window; the
        // shortcut then works without this check.
        const auto* window = dynamic_cast<const KRFrameWnd*>(this->GetWindow());
        return window != nullptr && window->GetFocusedGroupable() != KRFrameWnd::kNoFocus;
    }
    void SetModal(const QLUIInput& input, bool modal) {
        if (input.mpUI != nullptr) input.mpUI->mpModalWidget = modal ? this : nullptr;
    }
};
