// Little-endian byte building and whole-file writing for the format writers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using Bytes = std::vector<uint8_t>;

void AppendU16(Bytes& out, uint16_t value);
void AppendU32(Bytes& out, uint32_t value);
void AppendText(Bytes& out, std::string_view text);
// Text in a fixed-size field, zero-padded; longer text is cut.
void AppendFixedText(Bytes& out, std::string_view text, size_t size);
void PutU32(Bytes& out, size_t at, uint32_t value);

// Writes through a temporary file and a rename, so an existing file is never
// left half-written. Creates missing parent folders.
bool WriteFileBytes(const std::string& path, const Bytes& bytes, std::string* error = nullptr);
bool ReadFileBytes(const std::string& path, Bytes& bytes, std::string* error = nullptr);
