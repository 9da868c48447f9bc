// The menus' pseudo slider: the engine's row of buttons with the slider
// sounds (focus and slide the focus sound, the click the activate sound).
#pragma once

#include "game/menus/KRWidgetNoisy.h"
#include "ui/widgets/QLWidgetPseudoSlider.h"

template <class W>
class KRWidgetPseudoSlider : public QLWidgetPseudoSlider<W>, public KRWidgetNoisy {
public:
    KRWidgetPseudoSlider() : KRWidgetNoisy(KRWidgetNoisyIDSlider) {
        mmapSounds[QLUIMsgFocus] = KRWidgetNoisyEventFocus;
        mmapSounds[QLUIMsgSlide] = KRWidgetNoisyEventFocus;
        mmapSounds[QLUIMsgClick] = KRWidgetNoisyEventActivate;
    }
    ~KRWidgetPseudoSlider() override = default;

    QLUIEvent* ProcessInput(const QLUIInput& input) override {
        QLUIEvent* report = QLWidgetPseudoSlider<W>::ProcessInput(input);
        ProcessEvents2MakeNoise(report);
        return report;
    }
};
