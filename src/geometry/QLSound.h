// The engine's older sound interface: music themes and bands, samples with
// properties, and positional samples heard from a listener. Only the volume
// fall-off does anything; the game's sound is its own subsystem over the
// software mixer, and nothing here plays. It lives beside the geometry
// because its positions are plane points.
#pragma once

#include <cstdint>
#include <string>

#include "geometry/QLGeoPoint2D.h"
#include "engine/QLList.h"
#include "geometry/QLSoundSample2D.h"

// The kind of a sample property; no operation looks at it.
enum QLSoundProperty : int32_t {};

class QLSound {
public:
    // What the property operations leave in mlLastError.
    static constexpr int kPropertiesUnsupported = -20;

    QLSound() = default;
    virtual ~QLSound() = default;

    uint32_t AddMidiTheme(const std::string& fileName);
    uint32_t AddSegmentTheme(const std::string& fileName);
    uint32_t AddBand(const std::string& fileName);
    int DeleteTheme(uint32_t theme);
    int PlayTheme(uint32_t theme);

    int DeleteSoundSample(uint32_t sample);
    int SetSoundProperty(uint32_t sample, QLSoundProperty property, int32_t value);
    int GetSoundProperty(uint32_t sample, QLSoundProperty property, int32_t& value);
    int IsSoundSamplePlaying(uint32_t sample);
    int PlaySoundSample(uint32_t sample);
    int PlayLocalizedSoundSample2D(uint32_t sample, uint16_t scale, QLGeoPoint2D position, uint16_t nearDistance,
                                   uint16_t nearLevel, uint16_t farDistance, uint16_t farLevel);

    int SetListenerPosition2D(QLGeoPoint2D position);
    int CalculatePan(QLGeoPoint2D position);
    // Hundredths of a decibel: with levels 0-100 and a scale of 100, from
    // -10000 (silent) to 0 (full volume).
    int64_t CalculateVolume(const QLSoundSample2D& sample);
    int SetPositionEnvironment2D(uint16_t environment);

    QLList<QLSoundSample2D> mlistSamples;
    uint32_t mulThemeCount = 0;
    uint32_t mulBandCount = 0;
    int mlLastError = 0;
    uint16_t musPositionEnvironment = 0;
    QLGeoPoint2D mListener;
};
