/*
 * Answers most sound calls with fixed results and computes a real value only for volume fall-off.
 * Theme and band numbers come from running counters, and the property calls record an error code
 * in mlLastError.
 */
#include "geometry/QLSound.h"

// Shares its counter with AddSegmentTheme, so the two never hand out the same number until it
// wraps; the first is 0.
uint32_t QLSound::AddMidiTheme(const std::string&) { return mulThemeCount++; }

uint32_t QLSound::AddSegmentTheme(const std::string&) { return mulThemeCount++; }

uint32_t QLSound::AddBand(const std::string&) { return mulBandCount++; }

int QLSound::DeleteTheme(uint32_t) { return 1; }

int QLSound::PlayTheme(uint32_t) { return 0; }

int QLSound::DeleteSoundSample(uint32_t) { return 1; }

int QLSound::SetSoundProperty(uint32_t, QLSoundProperty, int32_t) {
    mlLastError = kPropertiesUnsupported;
    return 0;
}

// The output argument is left untouched.
int QLSound::GetSoundProperty(uint32_t, QLSoundProperty, int32_t&) {
    mlLastError = kPropertiesUnsupported;
    return 0;
}

int QLSound::IsSoundSamplePlaying(uint32_t) { return 0; }

int QLSound::PlaySoundSample(uint32_t) { return 1; }

int QLSound::PlayLocalizedSoundSample2D(uint32_t, uint16_t, QLGeoPoint2D, uint16_t, uint16_t, uint16_t, uint16_t) {
    return 1;
}

// The point is not stored: CalculateVolume measures from whatever mListener holds.
int QLSound::SetListenerPosition2D(QLGeoPoint2D) { return 1; }

int QLSound::CalculatePan(QLGeoPoint2D) { return 0; }

int64_t QLSound::CalculateVolume(const QLSoundSample2D& sample) {
    const float distance = (sample.mPosition - mListener).Norm();
    // 64-bit: a level times a scale can exceed 32 bits.
    const int64_t scale = sample.musScale;
    if (distance <= sample.musNearDistance) return sample.musNearLevel * scale - 10000;
    if (distance >= sample.musFarDistance) return sample.musFarLevel * scale - 10000;
    const float nearDistance = sample.musNearDistance;
    const float farDistance = sample.musFarDistance;
    const float nearLevel = sample.musNearLevel;
    const float farLevel = sample.musFarLevel;
    // Reached only between the two distances, so the divisor is not zero. Near 10 at level 100,
    // far 110 at level 0, distance 60 and scale 100 give level 50, hence -5000.
    const float level = farLevel + (farDistance - distance) / (farDistance - nearDistance) * (nearLevel - farLevel);
    return static_cast<int64_t>(level * static_cast<float>(sample.musScale) - 10000.0f);
}

int QLSound::SetPositionEnvironment2D(uint16_t environment) {
    // Halves the value, dropping the lowest bit: 5 is kept as 2.
    musPositionEnvironment = static_cast<uint16_t>(environment >> 1);
    return 1;
}
