#include "game/characters/KRCharacterProfile.h"

#include "engine/QLRecordReader.h"

bool KRCharacterProfile::LoadStateFromFile(QLRecordReader& reader) {
    if (!reader.Read(mulID) || !reader.Skip(16)) return false;
    for (uint8_t& property : maubProperties)
        if (!reader.Read(property)) return false;
    if (!reader.Read(muwSpeechID) || !reader.Read(mlWeaponID)) return false;
    for (uint8_t& hobby : maubHobbies)
        if (!reader.Read(hobby)) return false;
    return true;
}
