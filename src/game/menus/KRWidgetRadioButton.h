// The menu's radio button: a toggle that a click on it cannot switch off,
// and that switches the other buttons of its group off when selected.
#pragma once

#include <vector>

#include "game/menus/KRWidgetToggleButton.h"

template <class R>
class KRWidgetRadioButton : public KRWidgetToggleButton<R> {
public:
    KRWidgetRadioButton() = default;
    ~KRWidgetRadioButton() override = default;

    QLUIEvent* ProcessInput(const QLUIInput& input) override {
        QLUIEvent* report = this->Dispatch(input);
        this->ProcessEvents2MakeNoise(report);
        if (this->mulState != QLWidgetStateSelectedSecond || !HasClick(report)) return report;
        // A mis-linked group that never comes back here is walked once.
        std::vector<const KRWidgetRadioButton*> seen{this};
        for (KRWidgetRadioButton* radio = mpNextRadio; radio != nullptr; radio = radio->mpNextRadio) {
            bool again = false;
            for (const KRWidgetRadioButton* visited : seen) again = again || visited == radio;
            if (again) break;
            seen.push_back(radio);
            if (radio->mulState == QLWidgetStateSelectedSecond) {
                radio->mulState = QLWidgetStateSelectedFirst;
                radio->mbOn = false;
            }
        }
        return report;
    }

    // A click on the selected button keeps it on.
    QLUIEvent* ProcessInputPushedSecond(const QLUIInput& input) override {
        QLUIEvent* report = KRWidgetToggleButton<R>::ProcessInputPushedSecond(input);
        if (this->mulState == QLWidgetStateSelectedFirst) {
            this->mulState = QLWidgetStateSelectedSecond;
            this->mbOn = true;
        }
        return report;
    }

    KRWidgetRadioButton* mpNextRadio = nullptr;

private:
    static bool HasClick(const QLUIEvent* chain) {
        for (const QLUIEvent* e = chain; e != nullptr; e = e->mpNext)
            if (e->mulMessage == QLUIMsgClick) return true;
        return false;
    }
};
