// The menu widgets' sounds: a sound group and the reports that make a
// sound. The menu sample of a report is group x 65536 + sound event.
#pragma once

#include <cstdint>
#include <map>

#include "ui/widgets/QLUIEvent.h"
#include "ui/widgets/QLUIMsg.h"

enum KRWidgetNoisyID : uint32_t {
    KRWidgetNoisyIDButton = 2,
    KRWidgetNoisyIDSlider = 11,
    KRWidgetNoisyIDListBox = 20,
    KRWidgetNoisyIDInputField = 42,
};

enum KRWidgetNoisyEvent : uint32_t {
    KRWidgetNoisyEventActivate = 0,
    KRWidgetNoisyEventFocus = 1,
};

class KRWidgetNoisy {
public:
    explicit KRWidgetNoisy(KRWidgetNoisyID id) : mID(id) {}
    virtual ~KRWidgetNoisy() = default;

    // The sound of the first mapped record of the chain, at most one per
    // call; false when none is mapped or the sound cannot play.
    bool ProcessEvents2MakeNoise(const QLUIEvent* chain) const;

    KRWidgetNoisyID mID;
    std::map<QLUIMsg, KRWidgetNoisyEvent> mmapSounds;
};
