/*
 * Sizes the per-frame arrays and derives the average speed from them, so ComputeAverageSpeed has
 * to run again after steps, durations or the frame count change.
 */
#include "game/sprite/KRspriteScript.h"

void KRspriteScript::Resize(uint16_t frames) {
    marrayFrameIDs.Resize(frames);
    marrayDurations.Resize(frames);
    marraySteps.Resize(frames);
    marrayOffsets.Resize(frames);
    marraySoundIDs.Resize(frames);
}

void KRspriteScript::ComputeAverageSpeed() {
    float steps = 0.0f;
    uint16_t durations = 0;
    for (int i = 0; i < marrayFrameIDs.Count(); ++i) {
        steps += static_cast<float>(marraySteps[i]);
        durations = static_cast<uint16_t>(durations + (marrayDurations[i] == 0 ? 1 : marrayDurations[i]));
    }
    // Steps 4 and 6 with durations 0 and 4 give 10 / (1 + 4) = 2.
    mfAverageSpeed = durations == 0 ? 0.0f : steps / static_cast<float>(durations);
}
