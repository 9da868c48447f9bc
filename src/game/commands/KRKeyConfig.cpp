/*
 * Holds the 31 key codes of a profile and moves them between memory and file. Presets and saved
 * profiles go through the same Serialize, which picks its direction from the file's mode and also
 * accepts data that ends after the codes. Codes read from a file are checked against the key range
 * before they are stored, as they later index the key state.
 */
#include "game/commands/KRKeyConfig.h"

#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLFileField.h"

namespace {
constexpr const char* kSource = "game/commands/KRKeyConfig";
constexpr uint16_t kLastKeyCode = 255;
}  // namespace

KRKeyConfig::KRKeyConfig() : KRKeyConfig(0) {}

// Preset 0 gets id 2 and preset 1 gets id 3. The codes start at zero, so a missing file leaves
// every slot unbound.
KRKeyConfig::KRKeyConfig(uint16_t preset) : muwPreset(static_cast<uint16_t>(preset + 2)) { SetToPreset(preset); }

const char* KRKeyConfig::PresetFileName(uint16_t preset) {
    if (preset == 0) return "Data\\Configuration\\keyset1.cfg";
    if (preset == 1) return "Data\\Configuration\\keyset2.cfg";
    return nullptr;
}

void KRKeyConfig::SetToPreset(uint16_t preset) {
    const char* name = PresetFileName(preset);
    if (name != nullptr) {
        QLFile file;
        if (file.Open(name, QLFile::kRead) != QLFile::kNoError) {
            QLError(false, kSource, __LINE__, "Unable to locate file %s", name);
        } else {
            Serialize(file);
            file.Close();
        }
    }
    // Set after the load because Serialize overwrites the id with the file's own value, or with 0
    // for older data.
    muwPreset = static_cast<uint16_t>(preset + 2);
}

uint16_t KRKeyConfig::GetKeyIndex(uint16_t code) const {
    // Asking for code 0 finds the first unbound slot.
    for (uint16_t slot = 0; slot < kKeyCount; ++slot)
        if (mauwKeys[slot] == code) return slot;
    return kNoSlot;
}

bool KRKeyConfig::Serialize(QLFile& file) {
    auto fail = [&file]() {
        return file.ReportFailure(kSource, __LINE__);
    };
    if (!file.mbRead) {
        uint16_t count = kKeyCount;
        uint16_t marker = kMarker;
        if (QLSerializeField(file, count) < 0) return fail();
        for (uint16_t& code : mauwKeys)
            if (QLSerializeField(file, code) < 0) return fail();
        if (QLSerializeField(file, marker) < 0 || QLSerializeField(file, muwPreset) < 0) return fail();
        return true;
    }

    uint16_t count = 0;
    if (QLSerializeField(file, count) < 0) return fail();
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t code = 0;
        if (QLSerializeField(file, code) < 0) return fail();
        // Surplus codes are still read so that the file stands at the marker afterwards: with a
        // count of 35, the last four are read and dropped.
        if (i >= kKeyCount) continue;
        if (code > kLastKeyCode) {
            QLError(false, kSource, __LINE__, "Key code %u of slot %u is not a key; the slot is left unbound.",
                    static_cast<unsigned>(code), static_cast<unsigned>(i));
            code = 0;
        }
        mauwKeys[i] = code;
    }
    // A count of 20 leaves slots 20 to 30 unbound.
    for (uint32_t i = count; i < kKeyCount; ++i) mauwKeys[i] = 0;

    uint16_t marker = 0;
    if (QLSerializeField(file, marker) < 0) {
        // Older data ending with the codes: no marker and no preset id.
        muwPreset = 0;
        return true;
    }
    if (marker != kMarker) {
        // Steps back over the two bytes just read, since they belong to whatever follows the key
        // codes.
        file.Skip(-2, 1);
        muwPreset = 0;
        return true;
    }
    if (QLSerializeField(file, muwPreset) < 0) return fail();
    return true;
}

// Print Screen and the arrows are read by the translator whatever the bindings are, so an action
// bound to one of them would fire along with the fixed command.
bool KRKeyConfig::IsKeyReserved(uint16_t code) {
    switch (code) {
        case 59:   // F1
        case 68:   // F10
        case 70:   // Scroll Lock
        case 87:   // F11
        case 156:  // keypad Enter
        case 183:  // Print Screen
        case 199:  // Home
        case 200:  // Up
        case 203:  // Left
        case 205:  // Right
        case 208:  // Down
            return true;
        default: return false;
    }
}
