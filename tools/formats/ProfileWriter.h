// Authors the player-profile archive ("Profiles"), key-set files
// ("keyset1.cfg") and the header of save files, byte for byte, plus damaged
// variants (cut short, one bit flipped) for tests.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "FileBytes.h"

struct KeySetRecord {
    std::vector<uint16_t> codes = std::vector<uint16_t>(31, 0);  // any count; 31 as the game writes
    bool marker = true;  // false: older data without marker and preset id
    uint16_t preset = 2;
    void Append(Bytes& out) const;
    // The two shipped presets: distinct scan codes for the 31 slots, Escape
    // on the menu slot 26, the zoom on 24 and 25.
    static KeySetRecord Preset(int which);
};

struct ProfileRecord {
    uint32_t number = 0;
    uint32_t currentLevel = 0;
    uint32_t levelReached = 0;
    uint32_t playMilliseconds = 0;
    KeySetRecord keys;
    KeySetRecord keysSecond;
    uint8_t soundFlags[2] = {0, 0};
    uint16_t dialogue = 9, speech = 9, effects = 9, music = 9, amountOfSpeaking = 9;
    uint8_t effectsOption = 1, alphaKeyingOption = 1, titbitOption = 1, viewConeOption = 0;
    float width = 1024.0f, height = 640.0f;
    std::vector<uint16_t> name;  // UTF-16 units as stored, no terminator
    uint32_t nextSaveNumber = 0;
    std::vector<std::pair<uint32_t, std::string>> saves;  // level, file name
    void Append(Bytes& out) const;
    static std::vector<uint16_t> Units(const std::string& ascii);
};

struct ProfileArchive {
    uint32_t magic = 0x50524F46;
    uint32_t version = 773;
    uint32_t nextProfileNumber = 0;
    std::vector<ProfileRecord> profiles;
    int32_t active = -1;
    Bytes Build() const;
};

struct SaveHeader {
    uint32_t magic = 0x4B525347;  // "KRSG"
    uint32_t version = 295;
    std::string levelName = "Level_01";
    uint16_t thumbnailWidth = 160, thumbnailHeight = 120;
    // year, month, day of week, day, hour, minute, second, milliseconds
    std::array<uint16_t, 8> stamp = {2024, 1, 1, 1, 12, 0, 0, 0};
    std::vector<uint16_t> title;
    // The thumbnail's one colour (RGB565); a pattern when negative.
    int32_t thumbnailFill = -1;
    // The header, a raw thumbnail of the stated size, the marker 0x7777
    // and a few bytes standing for the level's state.
    Bytes Build() const;
};

// Damaged copies.
Bytes Truncated(const Bytes& bytes, size_t size);
Bytes BitFlipped(const Bytes& bytes, size_t bit);

// Readable listings for the dump tool; false (with a reason) when the
// bytes are not such a file or end early.
bool DumpProfileArchive(const Bytes& bytes, std::string& text);
bool DumpSaveHeader(const Bytes& bytes, std::string& text);
bool DumpKeySet(const Bytes& bytes, std::string& text);
