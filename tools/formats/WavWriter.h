// Authors RIFF/WAVE files: a "fmt " chunk and a "data" chunk. Sixteen-bit
// PCM by default; the format fields can be set to author files the game
// must refuse (more channels, other sample sizes).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "FileBytes.h"

class WavWriter {
public:
    WavWriter(uint16_t channels, uint32_t rate, uint16_t bitsPerSample = 16, uint16_t formatTag = 1);

    // Interleaved 16-bit samples.
    Bytes Build(std::span<const int16_t> samples) const;
    // The data chunk as given, for sample formats other than 16-bit.
    Bytes BuildRaw(std::span<const uint8_t> data) const;
    bool WriteTo(const std::string& path, std::span<const int16_t> samples, std::string* error = nullptr) const;

private:
    uint16_t mChannels;
    uint32_t mRate;
    uint16_t mBitsPerSample;
    uint16_t mFormatTag;
};
