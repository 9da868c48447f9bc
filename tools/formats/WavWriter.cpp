/*
 * Assembles a whole WAVE file in memory before anything reaches the disk: WriteTo passes through
 * Build, which serialises the samples, to BuildRaw, which wraps the bytes in headers.
 */
#include "WavWriter.h"

WavWriter::WavWriter(uint16_t channels, uint32_t rate, uint16_t bitsPerSample, uint16_t formatTag)
    : mChannels(channels), mRate(rate), mBitsPerSample(bitsPerSample), mFormatTag(formatTag) {}

Bytes WavWriter::Build(std::span<const int16_t> samples) const {
    Bytes data;
    data.reserve(samples.size() * 2);
    for (int16_t sample : samples) AppendU16(data, static_cast<uint16_t>(sample));
    return BuildRaw(data);
}

Bytes WavWriter::BuildRaw(std::span<const uint8_t> data) const {
    // Bits round up to whole bytes per channel: two 12-bit channels give 2 * (19 / 8) = 4.
    const uint16_t blockAlign = static_cast<uint16_t>(mChannels * ((mBitsPerSample + 7) / 8));
    Bytes out;
    AppendText(out, "RIFF");
    AppendU32(out, 0);  // patched below
    AppendText(out, "WAVE");

    AppendText(out, "fmt ");
    AppendU32(out, 16);
    AppendU16(out, mFormatTag);
    AppendU16(out, mChannels);
    AppendU32(out, mRate);
    AppendU32(out, mRate * blockAlign);
    AppendU16(out, blockAlign);
    AppendU16(out, mBitsPerSample);

    AppendText(out, "data");
    // The recorded size leaves out the pad byte below, so readers see the true length.
    AppendU32(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() % 2 != 0) out.push_back(0);  // chunks are padded to even sizes

    // Counts everything after this field, pad included: 3 data bytes make a 48-byte file and store
    // 40.
    PutU32(out, 4, static_cast<uint32_t>(out.size() - 8));
    return out;
}

bool WavWriter::WriteTo(const std::string& path, std::span<const int16_t> samples, std::string* error) const {
    return WriteFileBytes(path, Build(samples), error);
}
