// One person's psychology profile: its firearm, its voice, seven character
// properties and eight hobbies. A plain record of the compendium.
#pragma once

#include <cstdint>

#include "game/characters/KRcharacterHobbies.h"
#include "game/characters/KRcharacterProperties.h"

class QLRecordReader;

class KRCharacterProfile {
public:
    static constexpr int kProperties = 7;
    static constexpr int kHobbies = 8;
    // Size of a compendium record.
    static constexpr uint32_t kRecordSize = 41;

    // Neither checks the index.
    uint8_t operator[](KRcharacterProperties property) const { return maubProperties[property]; }
    uint8_t operator[](KRcharacterHobbies hobby) const { return maubHobbies[hobby]; }

    // One compendium record (its fields in file order differ from these);
    // true when every field was read. A record cut short keeps what was
    // read and the defaults for the rest.
    bool LoadStateFromFile(QLRecordReader& reader);

    uint32_t mulID = 0;  // the playable characters use -2 to -7
    int32_t mlWeaponID = -1;
    uint16_t muwSpeechID = 0;
    uint8_t maubProperties[kProperties] = {};
    uint8_t maubHobbies[kHobbies] = {};
};
