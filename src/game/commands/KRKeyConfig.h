// A profile's key bindings: one key code (DirectInput scan code, 0..255,
// an index into the 256-byte key state) for each of the 31 key slots of the
// input translator, and the id of the preset they came from. Two presets
// ship as "data\configuration\keyset1.cfg" and "keyset2.cfg".
#pragma once

#include <array>
#include <cstdint>

class QLFile;

class KRKeyConfig {
public:
    static constexpr uint16_t kKeyCount = 31;
    static constexpr uint16_t kMarker = 0x7777;
    static constexpr uint32_t kDiskSize = 2 + 2 * kKeyCount + 2 + 2;  // 68 bytes
    static constexpr uint16_t kNoSlot = 0xFFFF;

    KRKeyConfig();
    explicit KRKeyConfig(uint16_t preset);
    KRKeyConfig(const KRKeyConfig& other) = default;
    KRKeyConfig& operator=(const KRKeyConfig& other) = default;

    // Loads preset 0 or 1 from its file; the preset id is preset + 2 in
    // every case, and slots a missing or short file does not give keep
    // their codes.
    void SetToPreset(uint16_t preset);
    // The lowest slot bound to the code, kNoSlot when none.
    uint16_t GetKeyIndex(uint16_t code) const;
    uint16_t operator[](uint16_t slot) const { return mauwKeys[slot]; }
    uint16_t& operator[](uint16_t slot) { return mauwKeys[slot]; }

    // Writes u16 31, the 31 codes, the marker and the preset id. Reads a
    // count n, min(n, 31) codes (zeros for the rest, the surplus dropped),
    // then the marker and preset id; data without the marker is older and
    // is left unread (preset id 0). A stored code above 255 would index past
    // the key state: it is refused and the slot left unbound (0). False, with
    // a report, at the first failed access.
    bool Serialize(QLFile& file);

    static const char* PresetFileName(uint16_t preset);
    // Keys the game keeps for itself, which no action may take: F1, F10,
    // Scroll Lock, F11, keypad Enter, Print Screen, Home and the arrows.
    static bool IsKeyReserved(uint16_t code);

    std::array<uint16_t, kKeyCount> mauwKeys{};
    uint16_t muwPreset = 2;
};
