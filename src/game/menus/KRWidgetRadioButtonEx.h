// The buttons of the menus' pseudo sliders: a radio button that lights
// when clicked and unlights the others of its ring (linked through mpNext
// by the slider). Its hit test is the box alone, so that a slider's
// buttons tile their row without gaps.
#pragma once

#include "engine/QLResourceWidgetID.h"
#include "ui/input/QLUIMouse.h"
#include "ui/widgets/QLUIMsg.h"
#include "ui/widgets/QLWidgetRendered.h"

template <class R>
class KRWidgetRadioButtonEx : public QLWidgetRendered<R> {
public:
    // States.
    static constexpr uint32_t kIdle = 0;
    static constexpr uint32_t kFocused = 1;
    static constexpr uint32_t kPushedOutside = 2;  // set only from outside
    static constexpr uint32_t kPushed = 3;

    KRWidgetRadioButtonEx() = default;
    ~KRWidgetRadioButtonEx() override = default;

    QLUIEvent* ProcessInput(const QLUIInput& input) override {
        if (!this->mbEnabled) return nullptr;
        const bool hit = this->mboxWidget.IsBoxed(input.mpointPosition);
        const bool held = (input.muwClickFlags & QLUIMouse::LeftHeld) != 0;
        // A quick second click comes up as a double click.
        const bool click = (input.muwClickFlags & (QLUIMouse::LeftClick | QLUIMouse::LeftDoubleClick)) != 0;
        switch (this->mulState) {
            case kIdle:
                if (!hit) return nullptr;
                this->mulState = held ? kPushed : kFocused;
                return this->Report(QLUIMsgFocus, 0);
            case kFocused:
                if (!hit)
                    this->mulState = kIdle;
                else if (held)
                    this->mulState = kPushed;
                return nullptr;
            case kPushedOutside:
                if (hit)
                    this->mulState = kPushed;
                else if (click)
                    this->mulState = kIdle;
                return nullptr;
            case kPushed:
                if (!hit) {
                    this->mulState = kIdle;
                    return nullptr;
                }
                if (!click) return nullptr;
                this->mulState = kFocused;
                mbSelected = true;
                // The slider links its buttons into a full ring.
                for (KRWidgetRadioButtonEx* other = mpNext; other != nullptr && other != this; other = other->mpNext)
                    other->mbSelected = false;
                return this->Report(QLUIMsgClick, 0);
            default: return nullptr;
        }
    }

    QLResourceWidgetID TransformStateIntoID() override {
        if (!this->mbEnabled) return QLResourceWidgetIDDisabled;
        switch (this->mulState) {
            case kIdle:
                if (mbSelected) return QLResourceWidgetIDSelected;
                break;
            case kFocused:
            case kPushedOutside: return mbSelected ? QLResourceWidgetIDSelectedFocused : QLResourceWidgetIDFocused;
            case kPushed: return mbSelected ? QLResourceWidgetIDSelectedPushed : QLResourceWidgetIDPushed;
            default: break;
        }
        return this->mbVisible ? QLResourceWidgetIDNormal : QLResourceWidgetIDNone;
    }

    KRWidgetRadioButtonEx* mpNext = nullptr;
    bool mbSelected = false;
};
