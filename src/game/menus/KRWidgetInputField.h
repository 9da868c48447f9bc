// The menu's input field: the engine field with the input-field sounds.
#pragma once

#include "game/menus/KRWidgetNoisy.h"
#include "ui/widgets/QLWidgetInputField.h"

// The constructor maps two messages to noise events. ProcessInput lets the engine field work
// first, since the sounds are chosen from the events it reports, and then hands that same report
// on to the caller.
template <class R>
class KRWidgetInputField : public QLWidgetInputField<R>, public KRWidgetNoisy {
public:
    KRWidgetInputField() : KRWidgetNoisy(KRWidgetNoisyIDInputField) {
        mmapSounds[QLUIMsgFocus] = KRWidgetNoisyEventFocus;
        mmapSounds[QLUIMsgClick] = KRWidgetNoisyEventActivate;
    }
    ~KRWidgetInputField() override = default;

    QLUIEvent* ProcessInput(const QLUIInput& input) override {
        QLUIEvent* report = QLWidgetInputField<R>::ProcessInput(input);
        ProcessEvents2MakeNoise(report);
        return report;
    }
};
