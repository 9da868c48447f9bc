// Authors the sound's files: the effect and menu banks ("vardello.fxg",
// "menu.fxg"), the sound bank ("vardello.sbk"), the speakers' exclamation
// lists ("XET01.dat" ...), and the bodies of the level's hunks "FXBK",
// "MSIC" and "SND " (after the hunk header the level writer adds). Every
// field the game reads can be set, so damaged variants are authored by
// changing a magic, a version or a count, or by cutting the bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FileBytes.h"

struct EffectBankRecord {
    static constexpr uint32_t kMaterial = 0, kRandom = 1, kSingle = 2;
    uint32_t type = kSingle;
    uint32_t id = 0;
    uint16_t silentSlots = 0;
    // Groups: the members' names; a single sample: its name; other types:
    // nothing.
    std::vector<std::string> names;
};

// The effect bank and the menu bank share this layout.
struct EffectBank {
    std::string magic = "FXBK";
    std::vector<EffectBankRecord> records;
    // The record count as stored; by default every record and member.
    std::optional<uint32_t> recordCount;

    EffectBank& Single(uint32_t id, std::string name);
    EffectBank& Group(uint32_t type, uint32_t id, uint16_t silentSlots, std::vector<std::string> members);
    uint32_t CountRecords() const;
    Bytes Build() const;
};

struct SoundBank {
    std::string magic = "VSBK";
    uint32_t version = 1;
    std::vector<std::pair<int32_t, std::string>> records;  // ascending ids
    Bytes Build() const;
};

struct ExclamationList {
    std::string magic = "FUEN";
    uint32_t version = 1;
    uint32_t waveTable = 1;
    // Per exclamation, its variants' indices into the wave table.
    std::vector<std::vector<uint32_t>> exclamations;
    Bytes Build() const;
};

// The body of the level's "FXBK" hunk.
struct SoundListHunk {
    uint32_t version = 3;
    std::vector<uint16_t> effects;
    std::vector<uint32_t> sounds;  // ascending
    std::vector<uint16_t> villains, civilians, players;
    Bytes Build() const;
};

// The body of the level's "MSIC" hunk: quiet, alert and fight loops.
struct MusicHunk {
    uint32_t version = 1;
    std::vector<std::string> pools[3];
    Bytes Build() const;
};

struct SoundSourceRecord {
    uint32_t sample = 0;
    uint8_t switchedOn = 1;
    uint8_t kind = 1;  // 0 once, 1 continuous, 2 repeating, 3 once then deleted
    uint16_t shortestDelay = 0, longestDelay = 0, delayStep = 1;  // kind 2
    uint8_t ambient = 0;
    uint16_t nearRadius = 100, farRadius = 400;
    std::vector<std::pair<uint16_t, uint16_t>> points;
    uint16_t nearVolume = 255, farVolume = 0, noiseCovering = 0;
    uint8_t altitude = 3;
    void Append(Bytes& out) const;
};

// The body of the level's "SND " hunk.
struct SoundSourceHunk {
    uint32_t version = 7;
    std::vector<SoundSourceRecord> sources;
    std::optional<uint16_t> count;  // as stored; by default the records'
    Bytes Build() const;
};

// A name as the banks and hunks store it: a 16-bit length and the bytes.
void AppendSoundName(Bytes& out, const std::string& name);
